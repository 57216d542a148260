/*
 * Checks the default contents built by RConfig's SetDefault methods. That covers the count of
 * every list, the preset fields of each file interface, highlights, syntaxes, shortcuts, new-file
 * types, converters and external tools. It also covers the toolbars, menus and repository installs
 * that come from hooks. ProgramsOnPath controls which external programs appear installed, because
 * the external-tool defaults depend on what PATH finds. Tests that set an RDefaultListHooks
 * function clear it again once the lists are built.
 */
#include "config/RDefaultLists.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "config/records/RConverter.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RHighlight.h"
#include "config/records/RSyntax.h"
#include "config/records/RToolBarInfo.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QKeySequence>
#include <QObject>
#include <QTemporaryDir>

namespace {

// PATH names one folder that holds stand-ins of the given programs, for as
// long as the object lives.
class ProgramsOnPath
{
public:
    // Saves PATH before replacing it. Each file is an owner-executable script holding only a
    // shebang line, which is enough for it to be found as a program.
    explicit ProgramsOnPath(const QStringList &programs) : saved(qgetenv("PATH"))
    {
        for (const QString &name : programs) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write("#!/bin/sh\n");
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        // PATH is replaced, not extended, so only the given programs can be found.
        qputenv("PATH", dir.path().toLocal8Bit());
    }
    // Restores the saved PATH when the object goes out of scope, before the temporary folder
    // member is destroyed.
    ~ProgramsOnPath() { qputenv("PATH", saved); }

private:
    QTemporaryDir dir;
    QByteArray saved;
};

} // namespace

TEST(RDefaultListsTest, SetDefaultListsFillsEveryListAndClearsFolders)
{
    // Two programs on PATH, so the external-tool default produces entries.
    ProgramsOnPath programs({QStringLiteral("xdg-open"), QStringLiteral("gedit")});
    RConfig c;
    c.TemplateDirectory = QStringLiteral("/t");
    c.ScriptDirectory = QStringLiteral("/s");
    c.TemplateRepositoryDirectory = QStringLiteral("/tr");
    c.ScriptRepositoryDirectory = QStringLiteral("/sr");
    c.SyntaxDirectory = QStringLiteral("/sy");
    c.SyntaxLibraryDirectory = QStringLiteral("/sl");
    // A template that the reset must drop.
    RTemplateEntry *stale = new RTemplateEntry;
    c.Templates.Append(stale);
    c.SetDefaultLists();

    for (const QString *folder :
         {&c.TemplateDirectory, &c.ScriptDirectory, &c.TemplateRepositoryDirectory,
          &c.ScriptRepositoryDirectory, &c.SyntaxDirectory, &c.SyntaxLibraryDirectory})
        EXPECT_TRUE(folder->isEmpty());
    // No repository object: the template and script lists end empty.
    EXPECT_EQ(c.Templates.Count, 0);
    EXPECT_EQ(c.Scripts.Count, 0);
    EXPECT_EQ(c.Highlights.Count, 5);
    EXPECT_EQ(c.Syntaxes.Count, 47);
    EXPECT_EQ(c.FileInterfaces.Count, 12);
    EXPECT_EQ(c.Converters.Count, 4);
    EXPECT_EQ(c.ExternalTools.Count, 2);
    EXPECT_EQ(c.Shortcuts.Count, 2);
    EXPECT_EQ(c.CustomMenus.Count, 1);
    EXPECT_EQ(c.CustomMenus.At<RCustomMenu>(0)->name, QStringLiteral("Editor Right-Click Menu"));
    EXPECT_EQ(c.NewFileTypes.Count, 8);
    EXPECT_EQ(c.TemplatePermissions.Count, 0);

    // Calling it again replaces rather than appends.
    c.SetDefaultLists();
    EXPECT_EQ(c.Highlights.Count, 5);
    EXPECT_EQ(c.FileInterfaces.Count, 12);
    EXPECT_EQ(c.NewFileTypes.Count, 8);
}

TEST(RDefaultListsTest, InterfacesInTheirOrderWithTheirPresets)
{
    RConfig c;
    // Distinct linefeed defaults show which interface takes which value. Text-like interfaces get
    // the ASCII value 1, EBCDIC gets 5 and Unicode gets 7. Hex-style interfaces get 2 whatever is
    // set here.
    c.DefaultLinefeedAscii = 1;
    c.DefaultLinefeedEbcdic = 5;
    c.DefaultLinefeedUnicode = 7;
    c.SetDefaultInterfaces(c.FileInterfaces);
    // Expected fields of the 12 defaults in list order. Ids are not sequential: Script and
    // Template use -100 and -200, and UTF-8 (7) comes before Drive (4).
    struct Row
    {
        const char *name;
        int32_t id, textMode, charSet, standard, legacyKind, linefeeds;
    } rows[] = {
        {"&Text", 0, 1, 20, 1, 0, 1},        {"&Hex", 1, 0, 1, 1, 0, 2},
        {"B&inary", 8, 0, 1, 0, 0, 2},       {"&Script", -100, 1, 20, 0, 2, 1},
        {"&Template", -200, 1, 20, 0, 2, 1}, {"E&BCDIC", 2, 1, 3, 0, 0, 5},
        {"&Unicode", 3, 1, 4, 1, 0, 7},      {"UTF-&8", 7, 1, 20, 1, 0, 1},
        {"D&rive", 4, 0, 1, 0, 0, 2},        {"&Process", 5, 0, 1, 0, 0, 2},
        {"&Code", 6, 1, 20, 1, 1, 1},        {"Ta&gged", 11, 1, 20, 1, 5, 1},
    };
    ASSERT_EQ(c.FileInterfaces.Count, 12);
    for (int i = 0; i < 12; ++i) {
        const RFileInterface *fi = c.FileInterfaces.At<RFileInterface>(i);
        const Row &r = rows[i];
        EXPECT_EQ(fi->name, QString::fromLatin1(r.name)) << i;
        EXPECT_EQ(fi->id, r.id) << r.name;
        EXPECT_EQ(fi->textMode, r.textMode) << r.name;
        EXPECT_EQ(fi->charSet, r.charSet) << r.name;
        EXPECT_EQ(fi->standard, r.standard) << r.name;
        EXPECT_EQ(fi->legacyKind, r.legacyKind) << r.name;
        EXPECT_EQ(fi->defaultLinefeeds, r.linefeeds) << r.name;
        if (r.textMode) { // text preset
            EXPECT_EQ(fi->addressFormat, R_FORMAT_LINE) << r.name;
            EXPECT_EQ(fi->rightArea, -1) << r.name;
            EXPECT_EQ(fi->rulerLabels, 0) << r.name;
            EXPECT_EQ(fi->miniMapWidth, 50) << r.name;
            EXPECT_EQ(fi->font, GetDefaultMonospaceFont(false)) << r.name;
        } else { // hex preset
            EXPECT_EQ(fi->rulerLabels, 1) << r.name;
            EXPECT_EQ(fi->highlightAuto, 0) << r.name;
            EXPECT_EQ(fi->font, GetDefaultEditorFont(false)) << r.name;
        }
    }
    // Index 2 is the Binary interface, the one with 8 bytes per line.
    const RFileInterface *binary = c.FileInterfaces.At<RFileInterface>(2);
    EXPECT_EQ(binary->bytesPerLine, 8);
    EXPECT_EQ(binary->leftArea, 3);
    EXPECT_EQ(c.FindInterface(0)->wordWrapMode, 0);
    EXPECT_EQ(c.FindInterface(4)->sectorLinesShown, 1);
    const RFileInterface *tagged = c.FindInterface(11);
    EXPECT_EQ(tagged->beautifierIndex, 7);
    EXPECT_EQ(tagged->tabSize, 2);
    EXPECT_EQ(tagged->indentSize, 2);

    // The upgrade helpers alone on an old list: appended when the anchors are missing.
    RList old;
    c.AddUtf8AndBinaryInterfaces(old);
    c.AddTaggedInterface(old);
    // With none of their anchors present, the helpers append UTF-8 (7), Binary (8) and then Tagged
    // (11).
    ASSERT_EQ(old.Count, 3);
    EXPECT_EQ(old.At<RFileInterface>(0)->id, 7);
    EXPECT_EQ(old.At<RFileInterface>(1)->id, 8);
    EXPECT_EQ(old.At<RFileInterface>(2)->id, 11);
    for (int i = 0; i < old.Count; ++i)
        delete old.At<RFileInterface>(i);
}

TEST(RDefaultListsTest, HighlightsAndTheZerosRule)
{
    // Each theme colour comes back as the requested slot paired with 0x123456, so the test can see
    // which slot a highlight asked for.
    RDefaultListHooks::ThemeColorPair = [](int slot) { return RColor(slot, 0x123456); };
    RConfig c;
    c.SetDefaultHighlights(c.Highlights);
    // Cleared right after building so the hook does not reach other tests.
    RDefaultListHooks::ThemeColorPair = nullptr;
    ASSERT_EQ(c.Highlights.Count, 5);
    const RHighlight *lf = c.Highlights.At<RHighlight>(0);
    EXPECT_EQ(lf->name, QStringLiteral("&Linefeed Characters"));
    ASSERT_EQ(lf->entries.size(), 1u);
    EXPECT_EQ(lf->entries[0].text, QStringLiteral("'\\r', '\\n'"));
    EXPECT_EQ(lf->entries[0].color, RColor(R_DEFAULT_HIGHLIGHT_SLOT, 0x123456));
    const RHighlight *zeros = c.Highlights.At<RHighlight>(4);
    EXPECT_EQ(zeros->name, QStringLiteral("&Zeros"));
    EXPECT_EQ(zeros->id, 5);
    EXPECT_EQ(zeros->entries[0].text, QStringLiteral("0"));

    // Renamed to "&Zero", the fifth highlight still counts as present and nothing is added.
    // Renamed to "zeros", it does not, and a sixth highlight is appended.
    c.Highlights.At<RHighlight>(4)->name = QStringLiteral("&Zero");
    RConfig::AddZerosHighlight(c.Highlights);
    EXPECT_EQ(c.Highlights.Count, 5);
    c.Highlights.At<RHighlight>(4)->name = QStringLiteral("zeros");
    RConfig::AddZerosHighlight(c.Highlights);
    EXPECT_EQ(c.Highlights.Count, 6);
}

TEST(RDefaultListsTest, SyntaxRows)
{
    RConfig c;
    c.SetDefaultSyntaxes(c.Syntaxes);
    ASSERT_EQ(c.Syntaxes.Count, 47);
    const RSyntax *orvo = c.Syntaxes.At<RSyntax>(0);
    EXPECT_EQ(orvo->MenuText, QStringLiteral("&Orvo"));
    // The program's own language parses with the C/C++ grammar.
    EXPECT_EQ(orvo->LibraryFile, QStringLiteral("($SYNTAX_DLL_DIR)/libtree-sitter-cpp.so"));
    EXPECT_EQ(orvo->SyntaxFile, QStringLiteral("($SYNTAX_DIR)/orvo.syntaxorvo"));
    const RSyntax *cpp = c.FindSyntax(1);
    ASSERT_NE(cpp, nullptr);
    EXPECT_EQ(cpp->LibraryFile, QStringLiteral("($SYNTAX_DLL_DIR)/libtree-sitter-cpp.so"));
    EXPECT_EQ(cpp->EditAs, QStringLiteral("Code"));
    EXPECT_EQ(cpp->LegacyKind, 1);
    EXPECT_EQ(c.FindSyntax(5)->LegacyKind, 4);
    // Id 9 is not among the defaults.
    EXPECT_EQ(c.FindSyntax(9), nullptr);
    EXPECT_EQ(c.GetSyntaxIdByLanguage(QStringLiteral("c-sharp")), 11);
    // The last of the 47 rows sits at index 46.
    EXPECT_EQ(c.Syntaxes.At<RSyntax>(46)->MenuText, QStringLiteral("&Zig"));
}

TEST(RDefaultListsTest, ShortcutDefaultsMarkTheUserRecords)
{
    RConfig c;
    // A user shortcut whose command has no default.
    RShortcutRecord *mine = new RShortcutRecord;
    mine->command = QStringLiteral("actionSave");
    mine->kind = R_SHORTCUT_ACTION;
    c.Shortcuts.Append(mine);
    // Shares its command with a default new-file shortcut but carries other keys.
    RShortcutRecord *old = new RShortcutRecord;
    old->command = QStringLiteral("New &Hex File");
    old->kind = R_SHORTCUT_NEWFILE;
    old->keys = QStringLiteral("F9");
    c.Shortcuts.Append(old);

    // After merging, mine ends with resetMark 1 and old with 0. old takes the default keys, and
    // the missing default for "New &Text File" is appended as the third record. Keys are compared
    // in native-text form, the form the defaults are stored in.
    c.SetDefaultShortcuts(c.Shortcuts);
    ASSERT_EQ(c.Shortcuts.Count, 3);
    EXPECT_EQ(mine->resetMark, 1);
    EXPECT_EQ(old->resetMark, 0);
    const QString hexKeys =
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N).toString(QKeySequence::NativeText);
    EXPECT_EQ(old->keys, hexKeys);
    EXPECT_EQ(old->defaultKeys, hexKeys);
    const auto *text = c.Shortcuts.At<RShortcutRecord>(2);
    ASSERT_EQ(text->command, QStringLiteral("New &Text File"));
    EXPECT_EQ(text->kind, R_SHORTCUT_NEWFILE);
    EXPECT_EQ(text->resetMark, 0);
    EXPECT_EQ(text->keys, QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText));
}

TEST(RDefaultListsTest, NewFileTypesConvertersAndTools)
{
    RConfig c;
    c.SetDefaultNewFileTypes(c.NewFileTypes);
    const RNewFileType *xml = c.FindNewFileType(QStringLiteral("New &XML File"));
    ASSERT_NE(xml, nullptr);
    // The XML type uses interface 11 and syntax 5 and has no template.
    EXPECT_EQ(xml->interfaceId, 11);
    EXPECT_EQ(xml->syntax, 5);
    EXPECT_TRUE(xml->templateName.isEmpty());
    EXPECT_EQ(c.FindNewFileType(QStringLiteral("New PHP File"))->syntax, 4);

    c.SetDefaultConverters(c.Converters);
    ASSERT_EQ(c.Converters.Count, 4);
    EXPECT_EQ(c.Converters.At<RConverter>(2)->name, QStringLiteral("A&SCII to UNICODE"));
    EXPECT_EQ(c.Converters.At<RConverter>(2)->unicodeMode, 1);
    EXPECT_EQ(c.Converters.At<RConverter>(3)->unicodeMode, 2);
    EXPECT_EQ(c.Converters.At<RConverter>(0)->mode, 1);

    // With only the opener program on PATH, exactly one tool is made.
    ProgramsOnPath programs({QStringLiteral("xdg-open")});
    c.SetDefaultExternalTools(c.ExternalTools);
    ASSERT_EQ(c.ExternalTools.Count, 1);
    EXPECT_EQ(c.ExternalTools.At<RExternalProgram>(0)->command, QStringLiteral("xdg-open"));
}

TEST(RDefaultListsTest, ExternalToolsOfferOnlyInstalledProgramsAndNoSecondCalculator)
{
    // Each case lists the programs on PATH and the tool commands expected, in order. A calculator
    // alone yields no tool, and the check inside the loop fails if any tool name mentions
    // Calculator. In the last case, the editor kept is gedit, not kate, which is listed first
    // among the installed programs.
    const struct
    {
        QStringList installed;
        QStringList commands;
    } cases[] = {
        {{}, {}},
        {{QStringLiteral("gnome-calculator")}, {}},
        {{QStringLiteral("xdg-open")}, {QStringLiteral("xdg-open")}},
        // One text editor, the first one found.
        {{QStringLiteral("kate"), QStringLiteral("gedit"), QStringLiteral("xdg-open")},
         {QStringLiteral("xdg-open"), QStringLiteral("gedit")}},
    };
    for (const auto &t : cases) {
        // A fresh PATH and a fresh RConfig for each case, so results do not carry over between
        // cases.
        ProgramsOnPath programs(t.installed);
        RConfig c;
        c.SetDefaultExternalTools(c.ExternalTools);
        QStringList commands;
        for (int i = 0; i < c.ExternalTools.Count; ++i) {
            const RExternalProgram *e = c.ExternalTools.At<RExternalProgram>(i);
            commands << e->command;
            EXPECT_FALSE(e->name.contains(QStringLiteral("Calculator"))) << e->name.toStdString();
        }
        EXPECT_EQ(commands, t.commands) << t.installed.join(',').toStdString();
    }
}

TEST(RDefaultListsTest, HooksSupplyToolbarsMenusAndRepositoryFiles)
{
    // Static because the hook lambdas capture nothing and can refer only to objects with static
    // storage.
    static QObject toolbars[R_DEFAULT_TOOLBAR_COUNT];
    static QObject menu;
    RDefaultListHooks::ToolbarByIndex = [](int index, QString *title) -> QObject * {
        *title = QStringLiteral("Bar %1").arg(index);
        // Out-of-range indexes yield null; the title is written either way.
        return index >= 0 && index < R_DEFAULT_TOOLBAR_COUNT ? &toolbars[index] : nullptr;
    };
    RDefaultListHooks::EditorContextMenu = []() -> QObject * { return &menu; };
    // Kind 0 appends a template entry and any other kind appends a script record. Each is named
    // after the file, the name is added to names when given, and the hook returns 0.
    RDefaultListHooks::InstallByName = [](int kind, const QString &fileName, RList &list,
                                          QStringList *names, int) {
        if (kind == 0) {
            RTemplateEntry *t = new RTemplateEntry;
            t->name = fileName;
            list.Append(t);
        } else {
            RScriptRecord *s = new RScriptRecord;
            s->name = fileName;
            list.Append(s);
        }
        if (names)
            names->append(fileName);
        return 0;
    };

    RConfig c;
    c.SetDefaultToolbars(c.Toolbars);
    c.SetDefaultMenus(c.CustomMenus);
    c.InstallDefaultTemplates(c.Templates, true, true);
    c.InstallDefaultScripts(c.Scripts, false, false);
    RConfig plain;
    // Hooks are cleared before the checks, so a failing ASSERT cannot leave them set for later
    // tests.
    RDefaultListHooks::ToolbarByIndex = nullptr;
    RDefaultListHooks::EditorContextMenu = nullptr;
    RDefaultListHooks::InstallByName = nullptr;

    ASSERT_EQ(c.Toolbars.Count, R_DEFAULT_TOOLBAR_COUNT);
    EXPECT_EQ(c.Toolbars.At<RToolBarInfo>(14)->name, QStringLiteral("Bar 14"));
    EXPECT_EQ(c.FindToolbarByName(QStringLiteral("Bar 3"))->toolbar, &toolbars[3]);
    EXPECT_EQ(c.CustomMenus.At<RCustomMenu>(0)->menu, &menu);
    ASSERT_EQ(c.Templates.Count, 8);
    EXPECT_EQ(c.Templates.At<RTemplateEntry>(3)->name, QStringLiteral("Orvo.bt"));
    EXPECT_EQ(c.Scripts.Count, 5);
    // Holds 8 names, as many as the templates installed with both flags true.
    EXPECT_EQ(c.UpgradeInstalledNames.size(), 8);
    // Name lookup finds the last installed template, at index 7.
    EXPECT_EQ(c.FindTemplateByName(QStringLiteral("HTML.bt")), c.Templates.Items[7]);
}
