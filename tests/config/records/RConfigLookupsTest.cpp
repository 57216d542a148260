/*
 * Exercises the lookups on RConfig's lists. It covers matching file names to interfaces, templates
 * and scripts, lookups by name with and without the & mnemonic, deep copying, sorted insertion and
 * unique naming. It also covers the recent-use order of syntaxes, syntax id allocation and a few
 * settings conversions. The helpers build records and append them to an RConfig or a bare RList.
 * Items put on a standalone RList are deleted by the test itself at its end.
 */
#include "config/RConfig.h"
#include "config/RDefaultLists.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "config/records/RSyntax.h"

#include <gtest/gtest.h>

namespace {

// Appends a new template entry built from Latin-1 strings. Empty idBytes and category are the
// defaults.
RTemplateEntry *AddTemplate(RList &list, const char *name, const char *masks,
                            const char *idBytes = "", const char *category = "")
{
    RTemplateEntry *t = new RTemplateEntry;
    t->name = QString::fromLatin1(name);
    t->fileMasks = QString::fromLatin1(masks);
    t->idBytes = QString::fromLatin1(idBytes);
    t->category = QString::fromLatin1(category);
    list.Append(t);
    return t;
}

// Stores order in LegacyKind, which the syntax tests treat as a recent-use rank. Rank 1 is the
// most recently used, and 0 is outside the ranking.
RSyntax *AddSyntax(RConfig &c, const char *menu, int32_t id, int32_t order, int32_t pinned = 0)
{
    RSyntax *s = new RSyntax;
    s->MenuText = QString::fromLatin1(menu);
    s->Id = id;
    s->LegacyKind = order;
    s->KeepOnTop = pinned;
    c.Syntaxes.Append(s);
    return s;
}

// Collects the interface names in list order, so two lists can be compared by content.
QStringList InterfaceNames(const RList &list)
{
    QStringList names;
    for (int i = 0; i < list.Count; ++i)
        names << list.At<RFileInterface>(i)->name;
    return names;
}

} // namespace

TEST(RConfigLookupsTest, InterfaceForFileSearchesFromTheEnd)
{
    RConfig c;
    // An empty list is refilled with the defaults and the first is returned.
    RFileInterface *first = c.FindInterfaceForFile(QStringLiteral("/d/x.txt"), true);
    // The default set holds 12 interfaces.
    ASSERT_EQ(c.FileInterfaces.Count, 12);
    EXPECT_EQ(first, c.FileInterfaces.Items[0]);

    // Lookups by mask. .bt and .1sc go to the template and script interfaces, and X.BIN matches
    // regardless of case. A "Drive ...:" name goes to id 4. With the flag true, an unmatched name
    // yields null.
    EXPECT_EQ(c.FindInterfaceForFile(QStringLiteral("/d/x.bt"), true), c.FindTemplateInterface());
    EXPECT_EQ(c.FindInterfaceForFile(QStringLiteral("/dir/x.1sc"), true), c.FindScriptInterface());
    EXPECT_EQ(c.FindInterfaceForFile(QStringLiteral("/d/X.BIN"), true), c.FindInterface(1));
    EXPECT_EQ(c.FindInterfaceForFile(QStringLiteral("Drive /mnt:"), true), c.FindInterface(4));
    EXPECT_EQ(c.FindInterfaceForFile(QStringLiteral("/d/x.unknown"), true), nullptr);
    // With the flag false, the same unmatched name falls back to the first interface.
    EXPECT_EQ(c.FindInterfaceForFile(QStringLiteral("/d/x.unknown"), false), first);

    // "*.*" later in the list beats the Template interface's "*.bt".
    RFileInterface *all = new RFileInterface;
    all->name = QStringLiteral("All");
    all->fileMasks = QStringLiteral("*.*");
    all->id = 500;
    c.FileInterfaces.Append(all);
    EXPECT_EQ(c.FindInterfaceForFile(QStringLiteral("x.bt"), true), all);

    // A mask written as a full path matches only in the first pass.
    all->fileMasks = QStringLiteral("/only/here/*.q");
    EXPECT_EQ(c.FindInterfaceForFile(QStringLiteral("/only/here/a.q"), true), all);
    // The same file name in another folder is not matched by the path mask.
    EXPECT_EQ(c.FindInterfaceForFile(QStringLiteral("/else/a.q"), true), nullptr);

    // A free name is returned unchanged. A taken name gets the lowest numeric suffix not yet used,
    // counting from 1: "&Hex" gives "&Hex1", and once "&Hex1" exists it gives "&Hex2".
    EXPECT_EQ(c.MakeUniqueInterfaceName(QStringLiteral("New")), QStringLiteral("New"));
    EXPECT_EQ(c.MakeUniqueInterfaceName(QStringLiteral("&Hex")), QStringLiteral("&Hex1"));
    all->name = QStringLiteral("&Hex1");
    EXPECT_EQ(c.MakeUniqueInterfaceName(QStringLiteral("&Hex")), QStringLiteral("&Hex2"));
}

TEST(RConfigLookupsTest, InterfaceByNameTriesTheExactNameFirst)
{
    RConfig c;
    // A new RConfig starts with no interfaces, so the defaults are loaded explicitly.
    c.SetDefaultInterfaces(c.FileInterfaces);
    RFileInterface *hex = c.FindInterfaceByName(QStringLiteral("&Hex"));
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->name, QStringLiteral("&Hex"));
    // Without the mnemonic mark the same interface answers.
    EXPECT_EQ(c.FindInterfaceByName(QStringLiteral("Hex")), hex);
    // An interface named exactly so wins, though it comes later.
    RFileInterface *plain = new RFileInterface;
    plain->name = QStringLiteral("Hex");
    c.FileInterfaces.Append(plain);
    EXPECT_EQ(c.FindInterfaceByName(QStringLiteral("Hex")), plain);
    EXPECT_EQ(c.FindInterfaceByName(QStringLiteral("&Hex")), hex);
    // Matching is case sensitive, and an empty name finds nothing.
    EXPECT_EQ(c.FindInterfaceByName(QStringLiteral("hex")), nullptr);
    EXPECT_EQ(c.FindInterfaceByName(QString()), nullptr);
}

TEST(RConfigLookupsTest, CopiedInterfacesAreDeep)
{
    RConfig c;
    c.SetDefaultInterfaces(c.FileInterfaces);
    // A highlight added to the first interface checks that nested data is copied too.
    c.FileInterfaces.At<RFileInterface>(0)->AddHighlight(3);
    RList copy;
    RConfig::CopyInterfaces(copy, c.FileInterfaces);
    ASSERT_EQ(copy.Count, c.FileInterfaces.Count);
    // Distinct pointers show that the copy holds new objects.
    EXPECT_NE(copy.Items[0], c.FileInterfaces.Items[0]);
    EXPECT_EQ(InterfaceNames(copy), InterfaceNames(c.FileInterfaces));
    EXPECT_EQ(copy.At<RFileInterface>(0)->GetHighlightCount(), 1);
    // Copying again replaces what the target held.
    RConfig::CopyInterfaces(copy, c.FileInterfaces);
    EXPECT_EQ(copy.Count, c.FileInterfaces.Count);
    // Copying back into the source list replaces its contents rather than appending, so the count
    // stays at 12.
    RConfig::CopyInterfaces(c.FileInterfaces, copy);
    EXPECT_EQ(c.FileInterfaces.Count, 12);
    // copy is a bare RList, so the test deletes its items itself.
    for (int i = 0; i < copy.Count; ++i)
        delete copy.At<RFileInterface>(i);
}

TEST(RConfigLookupsTest, TemplateForFileChecksIdBytesWhenGiven)
{
    RConfig c;
    AddTemplate(c.Templates, "NoMasks", "");
    RTemplateEntry *exe = AddTemplate(c.Templates, "EXE", "*.exe,*.dll", "4D 5A");
    RTemplateEntry *any = AddTemplate(c.Templates, "Any", "*.dll");
    RTemplateEntry *path = AddTemplate(c.Templates, "Path", "/fixed/*.bin");

    const uint8_t mz[] = {0x4D, 0x5A, 0x00};
    const uint8_t elf[] = {0x7F, 0x45, 0x4C};
    // When a template has id bytes and data is given, the data must begin with them. The elf
    // buffer skips EXE and falls through to Any for .dll. For .exe it finds nothing.
    EXPECT_EQ(c.FindTemplateForFile(QStringLiteral("/a/b.dll"), mz, 3), exe);
    EXPECT_EQ(c.FindTemplateForFile(QStringLiteral("/a/b.dll"), elf, 3), any);
    EXPECT_EQ(c.FindTemplateForFile(QStringLiteral("/a/b.exe"), elf, 3), nullptr);
    // With no data at all, EXE matches on its mask alone.
    EXPECT_EQ(c.FindTemplateForFile(QStringLiteral("/a/b.exe"), nullptr, 0), exe);
    // Clearing idBytesRequired lets a mismatching start through.
    exe->idBytesRequired = 0;
    EXPECT_EQ(c.FindTemplateForFile(QStringLiteral("/a/b.exe"), elf, 3), exe);
    // A mask written with a folder matches only files in that folder.
    EXPECT_EQ(c.FindTemplateForFile(QStringLiteral("/fixed/x.bin"), nullptr, 0), path);
    EXPECT_EQ(c.FindTemplateForFile(QStringLiteral("/other/x.bin"), nullptr, 0), nullptr);
}

TEST(RConfigLookupsTest, TemplatesAndScriptsByFile)
{
    RConfig c;
    RScriptRecord *s = new RScriptRecord;
    s->name = QStringLiteral("Split");
    s->fileName = QStringLiteral("($SCRIPTDIR)/x.1sc");
    c.Scripts.Append(s);
    RScriptRecord *masked = new RScriptRecord;
    masked->fileMasks = QStringLiteral("*.log");
    masked->repositoryId = 9;
    masked->fileName = QStringLiteral("/r/y.1sc");
    c.Scripts.Append(masked);

    // The short name finds s only when both flags are false; either flag set rejects it. The full
    // path of masked finds it with both flags set.
    EXPECT_EQ(c.FindScript(QStringLiteral("x.1sc"), false, false), s);
    EXPECT_EQ(c.FindScript(QStringLiteral("x.1sc"), true, false), nullptr);
    EXPECT_EQ(c.FindScript(QStringLiteral("x.1sc"), false, true), nullptr);
    EXPECT_EQ(c.FindScript(QStringLiteral("/r/y.1sc"), true, true), masked);
    EXPECT_EQ(c.FindScriptByRepositoryId(9), masked);
    // Name lookup is case sensitive, so "split" misses "Split".
    EXPECT_EQ(c.FindScriptByName(QStringLiteral("split")), nullptr);
    // Empty masks never match; the file-name part is tried second.
    EXPECT_EQ(c.FindScriptForFile(QStringLiteral("/var/a.LOG")), masked);
    EXPECT_EQ(c.FindScriptForFile(QStringLiteral("/var/a.txt")), nullptr);

    // RemoveScript reports whether the record was in the list. A record never added changes
    // nothing, so one script remains.
    EXPECT_TRUE(c.RemoveScript(s));
    RScriptRecord stranger;
    EXPECT_FALSE(c.RemoveScript(&stranger));
    EXPECT_EQ(c.Scripts.Count, 1);
}

TEST(RConfigLookupsTest, SortedInsertAndUniqueNames)
{
    // The sort key is category, then name, both compared without regard to case. Archive/zip,
    // archive/ZIP and ARCHIVE/Zip are therefore equal keys.
    RList list;
    AddTemplate(list, "zip", "", "", "Archive");
    AddTemplate(list, "ZIP", "", "", "archive");
    AddTemplate(list, "BMP", "", "", "Image");
    RTemplateEntry *t = new RTemplateEntry;
    t->name = QStringLiteral("Zip");
    t->category = QStringLiteral("ARCHIVE");
    EXPECT_EQ(RConfig::InsertTemplateSorted(list, t), 2); // after both equal keys
    RTemplateEntry *a = new RTemplateEntry;
    a->name = QStringLiteral("7z");
    a->category = QStringLiteral("Archive");
    // "7z" sorts before "zip" within Archive, so it goes to the front.
    EXPECT_EQ(RConfig::InsertTemplateSorted(list, a), 0);
    RTemplateEntry *z = new RTemplateEntry;
    z->category = QStringLiteral("Video");
    // Video sorts after Archive and Image, so the empty-named entry goes to the end, index 5 of
    // the five items present.
    EXPECT_EQ(RConfig::InsertTemplateSorted(list, z), 5);

    // A taken name gets " (n)", starting at 2. With "Zip (2)" also taken, the next is "Zip (3)",
    // and an unused name comes back as is.
    EXPECT_EQ(RConfig::MakeUniqueTemplateName(list, QStringLiteral("Zip")),
              QStringLiteral("Zip (2)"));
    AddTemplate(list, "Zip (2)", "");
    EXPECT_EQ(RConfig::MakeUniqueTemplateName(list, QStringLiteral("Zip")),
              QStringLiteral("Zip (3)"));
    EXPECT_EQ(RConfig::MakeUniqueTemplateName(list, QStringLiteral("Tar")), QStringLiteral("Tar"));
    for (int i = 0; i < list.Count; ++i)
        delete list.At<RTemplateEntry>(i);
}

TEST(RConfigLookupsTest, SyntaxOrdersAndNames)
{
    RConfig c;
    RSyntax *a = AddSyntax(c, "&Alpha", 10, 1);
    RSyntax *b = AddSyntax(c, "&Beta", 11, 2);
    RSyntax *g = AddSyntax(c, "&Gamma", 12, 3);
    RSyntax *d = AddSyntax(c, "&Delta", 13, 4);
    RSyntax *e = AddSyntax(c, "&Eps", 14, 0);

    // Marking Gamma, rank 3, moves it to 1 and shifts the ranks below it up by one: Alpha goes 1
    // to 2 and Beta 2 to 3. Delta, at 4, stays. Marking Eps, which is unranked, shifts every
    // ranked syntax: Gamma goes 1 to 2 and Delta 4 to 5.
    c.MarkSyntaxUsed(g);
    EXPECT_EQ(a->LegacyKind, 2);
    EXPECT_EQ(b->LegacyKind, 3);
    EXPECT_EQ(g->LegacyKind, 1);
    EXPECT_EQ(d->LegacyKind, 4);
    c.MarkSyntaxUsed(e);
    EXPECT_EQ(e->LegacyKind, 1);
    EXPECT_EQ(g->LegacyKind, 2);
    EXPECT_EQ(d->LegacyKind, 5);

    // Orders 1 and 2 (Eps, Gamma) and the pinned Delta qualify; at most two,
    // in list order.
    d->KeepOnTop = 1;
    EXPECT_EQ(c.GetRecentSyntaxNames(true, 2),
              (QStringList{QStringLiteral("Gamma"), QStringLiteral("Delta")}));
    // The count sets both the rank cut-off and the cap. With 3, Alpha at rank 3 joins Eps, Gamma
    // and the pinned Delta, and list order gives Alpha, Gamma, Delta. A false flag keeps the &
    // marks.
    EXPECT_EQ(c.GetRecentSyntaxNames(false, 3),
              (QStringList{QStringLiteral("&Alpha"), QStringLiteral("&Gamma"),
                           QStringLiteral("&Delta")}));

    // Name lookup accepts the menu text with or without the &, and is case sensitive.
    EXPECT_EQ(c.FindSyntaxByName(QStringLiteral("&Beta")), b);
    EXPECT_EQ(c.FindSyntaxByName(QStringLiteral("Beta")), b);
    EXPECT_EQ(c.FindSyntaxByName(QStringLiteral("beta")), nullptr);
    e->InjectionName = QStringLiteral("eps");
    // Language lookup matches InjectionName and returns that syntax's Id, or 0 when no syntax
    // matches.
    EXPECT_EQ(c.GetSyntaxIdByLanguage(QStringLiteral("eps")), 14);
    EXPECT_EQ(c.GetSyntaxIdByLanguage(QStringLiteral("none")), 0);

    RSyntax *n = new RSyntax;
    n->MenuText = QStringLiteral("&Charlie");
    RList sorted;
    for (RSyntax *s : {a, b, d})
        sorted.Append(s);
    // Sorting by menu text puts &Charlie between &Beta and &Delta, at index 2.
    EXPECT_EQ(RConfig::InsertSyntaxSorted(sorted, n), 2);
    // n was never added to c's list, so the test deletes it.
    delete n;

    // Ids are handed out from NextSyntaxId upward. At 1000 only a range is checked; at 2000 the
    // next id is exactly 2001.
    c.NextSyntaxId = 1000;
    const int32_t id = c.MakeSyntaxId();
    EXPECT_GE(id, 1000);
    EXPECT_LE(id, 10999);
    c.NextSyntaxId = 2000;
    EXPECT_EQ(c.MakeSyntaxId(), 2001);
}

TEST(RConfigLookupsTest, SettingsTranslations)
{
    // Actions 0 to 4 translate to an index and back unchanged. Action 3 sits at index 2, an
    // unknown action gives -1, and an unknown index maps to action 0.
    for (int action = 0; action < 5; ++action)
        EXPECT_EQ(RConfig::IndexToStartupAction(RConfig::StartupActionToIndex(action)), action);
    EXPECT_EQ(RConfig::StartupActionToIndex(3), 2);
    EXPECT_EQ(RConfig::StartupActionToIndex(5), -1);
    EXPECT_EQ(RConfig::IndexToStartupAction(5), 0);

    RConfig c;
    // Warning 0 reports enabled even with an empty mask. Warning 8 follows the mask, and setting
    // then clearing it returns the mask to 0.
    c.WarningMask = 0;
    EXPECT_TRUE(c.IsWarningEnabled(0));
    EXPECT_FALSE(c.IsWarningEnabled(8));
    c.SetWarningEnabled(8, true);
    EXPECT_TRUE(c.IsWarningEnabled(8));
    c.SetWarningEnabled(8, false);
    EXPECT_EQ(c.WarningMask, 0u);

    // ImportByte is stored as decimal text and parsed when read.
    c.ImportByte = QStringLiteral("255");
    EXPECT_EQ(c.GetImportByte(), 255);

    // The "Template" and "New File Type" prefixes are stripped case-sensitively. Lower-case
    // "template" is not recognised and gives an empty name.
    EXPECT_EQ(GetCommandItemName(QStringLiteral("Template/t/ZIP.bt")), QStringLiteral("/t/ZIP.bt"));
    EXPECT_EQ(GetCommandItemName(QStringLiteral("New File TypeNew &Hex File")),
              QStringLiteral("New &Hex File"));
    EXPECT_TRUE(GetCommandItemName(QStringLiteral("template/t/ZIP.bt")).isEmpty());

    // Adding the same file twice keeps one entry. IsMergeConflictFile returns the file's index, or
    // -1 once it has been removed.
    c.AddMergeConflictFile(QStringLiteral("/r/a"));
    c.AddMergeConflictFile(QStringLiteral("/r/a"));
    EXPECT_EQ(c.RepositoryMergeConflictFiles.size(), 1);
    EXPECT_EQ(c.IsMergeConflictFile(QStringLiteral("/r/a")), 0);
    c.RemoveMergeConflictFile(QStringLiteral("/r/a"));
    EXPECT_EQ(c.IsMergeConflictFile(QStringLiteral("/r/a")), -1);
}
