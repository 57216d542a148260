// The index reader and the entry states.
#include "RepositoryTestSupport.h"

#include "base/containers/RListUInt64.h"
#include "config/RTemplateEntry.h"

#include <QDir>

using namespace repotest;

namespace {

// Ids lists the loaded entries' ids in stored order.
QList<int> Ids(const RRepository &r)
{
    QList<int> ids;
    for (int i = 0; i < r.GetNumEntries(); ++i)
        ids.append(r.GetEntry(i)->id);
    return ids;
}

Rec T(int id, const QString &name, const QString &version)
{
    Rec r;
    r.id = id;
    r.filename = name;
    r.version = version;
    r.hash = QStringLiteral("00");
    return r;
}

// Del builds a withdrawal record: it has the same fields as T, with kind "delete".
Rec Del(int id, const QString &name, const QString &version)
{
    Rec r = T(id, name, version);
    r.kind = QStringLiteral("delete");
    return r;
}

class RepoIndex : public RepoFixture
{};

} // namespace

// Ids must rise strictly, so the second 7 and the later 6 are dropped and the first 7 (b.bt) is
// kept.
TEST_F(RepoIndex, KeepsOnlyRisingIdsAndDropsAnUnterminatedRecord)
{
    LoadUser({T(5, "a.bt", "1"), T(7, "b.bt", "1"), T(7, "c.bt", "1"), T(6, "d.bt", "1"),
              T(9, "e.bt", "1")});
    EXPECT_EQ(Ids(*repo), (QList<int>{5, 7, 9}));
    EXPECT_EQ(repo->GetEntry(1)->filename, "b.bt");

    // The index stops inside record 2, so only the complete record 1 survives the reload.
    QByteArray cut = IndexXml({T(1, "a.bt", "1")}) + "<template><id>2</id><filename>b.bt";
    ASSERT_TRUE(orvotest::WriteBytes(repo->GetIndexFileName(true), cut));
    repo->LoadIndex();
    EXPECT_EQ(Ids(*repo), (QList<int>{1}));
}

TEST_F(RepoIndex, ReadsFieldsEntitiesAndSkipsForeignElements)
{
    QDir().mkpath(Local());
    const QByteArray xml =
        "<?xml version=\"1.0\"?>\n<other><template><id>1</id></template></other>\n"
        "<script><id>x</id><filename>s.1sc</filename><description>a &amp;lt; b &quot;q&quot; "
        "&lt;i&gt;</description><unknown>z</unknown><deep><filename>no</filename></deep>"
        "<version>1</version><version>2</version></script>\n"
        "<comment><id>3</id><comment>note</comment></comment>";
    // The template inside <other> is skipped. The script's id "x" reads as 0. &amp;lt; decodes one
    // level to &lt;, while &quot; is kept as written. Unknown and nested elements are ignored, and
    // the later <version> wins. A comment record takes its text from the inner <comment>.
    ASSERT_TRUE(orvotest::WriteBytes(repo->GetIndexFileName(true), xml));
    repo->LoadIndex();
    ASSERT_EQ(Ids(*repo), (QList<int>{0, 3}));
    const RRepositoryEntry *s = repo->GetEntry(0);
    EXPECT_EQ(s->kind, REPOS_SCRIPT);
    EXPECT_EQ(s->filename, "s.1sc");
    EXPECT_EQ(s->description, "a &lt; b &quot;q&quot; <i>");
    EXPECT_EQ(s->version, "2");
    EXPECT_EQ(repo->GetEntry(1)->kind, REPOS_COMMENT);
    EXPECT_EQ(repo->GetEntry(1)->comment, "note");
}

TEST_F(RepoIndex, DropsRecordsWhoseNamesOrVersionsLeaveTheFolder)
{
    // Names with "..", a slash, a backslash or a control character are dropped, as are versions or
    // updates that contain path parts. Of the eight records only id 3 remains.
    Rec badVersion = T(4, "ok2.bt", "1/../../x");
    Rec badUpdates = T(5, "ok3.bt", "2");
    badUpdates.updates = "../1";
    LoadUser({T(1, "../x.bt", "1"), T(2, "a/b.bt", "1"), T(3, "ok.bt", "1"), badVersion,
              badUpdates, T(6, "a\\b.bt", "1"), T(7, "..", "1"), T(8, "c\x01.bt", "1")});
    EXPECT_EQ(Ids(*repo), (QList<int>{3}));
}

TEST_F(RepoIndex, DeleteRecordsWithdrawByVersionOrAll)
{
    LoadUser({T(1, "A.bt", "1.0"), T(2, "A.bt", "1"), Del(3, "A.bt", "1.0"), T(4, "B.bt", "1"),
              T(5, "B.bt", "2"), Del(6, "B.bt", "All"), T(7, "B.bt", "3")});
    auto flags = [&](int id) { return repo->FindEntry(id, false)->flags; };
    EXPECT_TRUE(flags(1) & REPOS_FLAG_DELETED);
    EXPECT_FALSE(flags(2) & REPOS_FLAG_DELETED);
    EXPECT_TRUE(flags(2) & REPOS_FLAG_NEWEST);
    EXPECT_TRUE(flags(3) & REPOS_FLAG_DELETED);
    for (int id : {4, 5, 6})
        EXPECT_TRUE(flags(id) & REPOS_FLAG_DELETED) << id;
    EXPECT_TRUE(flags(7) & REPOS_FLAG_NEWEST);
    EXPECT_FALSE(flags(7) & REPOS_FLAG_DELETED);
    EXPECT_EQ(repo->FindEntry(1, true), nullptr);
    EXPECT_NE(repo->FindEntry(2, true), nullptr);
}

// Versions compare by number, so 1.10 beats 1.9. Case.bt and case.bt count as one file, so id 4 is
// newest and id 3 is first. GetHistoryType answers "New" for the first record and "Update"
// otherwise.
TEST_F(RepoIndex, NewestFirstAndCaseRules)
{
    LoadUser({T(1, "v.bt", "1.10"), T(2, "v.bt", "1.9"), T(3, "Case.bt", "1"),
              T(4, "case.bt", "2")});
    auto flags = [&](int id) { return repo->FindEntry(id, false)->flags; };
    EXPECT_TRUE(flags(1) & REPOS_FLAG_NEWEST);
    EXPECT_FALSE(flags(2) & REPOS_FLAG_NEWEST);
    EXPECT_TRUE(flags(1) & REPOS_FLAG_FIRST);
    // One file for NEWEST and FIRST ...
    EXPECT_FALSE(flags(3) & REPOS_FLAG_NEWEST);
    EXPECT_TRUE(flags(4) & REPOS_FLAG_NEWEST);
    EXPECT_TRUE(flags(3) & REPOS_FLAG_FIRST);
    EXPECT_FALSE(flags(4) & REPOS_FLAG_FIRST);
    EXPECT_EQ(RRepository::GetHistoryType(repo->FindEntry(3, false)), "New");
    EXPECT_EQ(RRepository::GetHistoryType(repo->FindEntry(4, false)), "Update");
    // ... but two names for the lookup by name.
    EXPECT_EQ(repo->FindEntryByName(REPOS_TEMPLATE, "Case.bt", QString(), 0, false, false)->id, 3);
}

// Ä and ä fold together, so ids 1 and 2 are one file. With equal versions for x.bt, id 3 keeps
// both flags and id 4 gets neither. Withdrawing W.bt version 2 leaves id 5 as both first and
// newest.
TEST_F(RepoIndex, GroupsNamesAsTheCaselessCompareDoes)
{
    // Non-ASCII letters fold too; of equal versions the earlier stays newest;
    // a withdrawn newer version leaves the older one newest.
    LoadUser({T(1, QString::fromUtf8("\xc3\x84rger.bt"), "1"),
              T(2, QString::fromUtf8("\xc3\xa4RGER.BT"), "2"), T(3, "x.bt", "3"),
              T(4, "X.bt", "3"), T(5, "w.bt", "1"), T(6, "W.bt", "2"), Del(7, "W.bt", "2")});
    auto flags = [&](int id) { return repo->FindEntry(id, false)->flags; };
    const uint32_t both = REPOS_FLAG_NEWEST | REPOS_FLAG_FIRST;
    const QList<QPair<int, uint32_t>> expected{{1, REPOS_FLAG_FIRST}, {2, REPOS_FLAG_NEWEST},
                                               {3, both},             {4, 0},
                                               {5, both}};
    for (const auto &[id, want] : expected)
        EXPECT_EQ(flags(id) & both, want) << id;
    EXPECT_TRUE(flags(6) & REPOS_FLAG_DELETED);
    EXPECT_EQ(flags(6) & both, 0u);
}

// The template entry installed from id 1 flags the newest id 2 as installed with an update
// available, while id 1 itself gets no installed flag. 0x0f compares only the low four flag bits.
TEST_F(RepoIndex, InstalledUpdateAndIgnoredFlags)
{
    auto *t = new RTemplateEntry;
    t->fileName = "($TEMPLATE_REPOS_DIR)/inst.bt";
    t->repositoryId = 1;
    gConfig->Templates.Append(t);
    gConfig->RepositoryIgnoredFiles = QStringList{"ign.bt", "sc.1sc"};
    Rec script = T(5, "sc.1sc", "1");
    script.kind = "script";
    LoadUser({T(1, "inst.bt", "1"), T(2, "inst.bt", "2"), T(3, "ign.bt", "1"), script});
    auto flags = [&](int id) { return repo->FindEntry(id, false)->flags; };
    EXPECT_EQ(flags(2) & 0x0f, REPOS_FLAG_NEWEST | REPOS_FLAG_INSTALLED | REPOS_FLAG_UPDATE);
    EXPECT_EQ(flags(1) & REPOS_FLAG_INSTALLED, 0u);
    EXPECT_EQ(flags(3) & 0x0f, REPOS_FLAG_NEWEST | REPOS_FLAG_IGNORED);
    // sc.1sc is on the ignore list but is a script, so only the template ign.bt is flagged
    // ignored.
    EXPECT_EQ(flags(5) & REPOS_FLAG_IGNORED, 0u);

    EXPECT_EQ(repo->SetEntryIgnoredById(3, false), 0);
    EXPECT_FALSE(gConfig->RepositoryIgnoredFiles.contains("ign.bt"));
    // Clearing the ignore mark removes the name from the config list, and an unknown id returns
    // -1.
    EXPECT_EQ(repo->SetEntryIgnoredById(99, true), -1);
}

// PNG.bt needs both the mask and its leading bytes 89 50, while Any.bt needs only the mask. With
// bytes that do not match, only Any.bt remains. Null bytes skip the byte test, so both match. A
// .txt name matches nothing, and the call returns false.
TEST_F(RepoIndex, FindEntriesForFileMatchesMasksAndIdBytes)
{
    Rec png = T(1, "PNG.bt", "1");
    png.filemask = "*.png";
    png.idbytes = "89,50";
    Rec any = T(2, "Any.bt", "1");
    any.filemask = "*.png;*.gif";
    Rec none = T(3, "None.bt", "1");
    LoadUser({png, any, none});
    RListUInt64 ids;
    const uint8_t pngBytes[] = {0x89, 0x50, 0x4e};
    const uint8_t other[] = {0, 0, 0};
    auto list = [&](const uint8_t *b) {
        QList<int> out;
        repo->FindEntriesForFile(REPOS_TEMPLATE, "/x/pic.png", b, 3, ids);
        for (int i = 0; i < ids.Count; ++i)
            out.append(int(ids.Items[i]));
        return out;
    };
    EXPECT_EQ(list(pngBytes), (QList<int>{1, 2}));
    EXPECT_EQ(list(other), (QList<int>{2}));
    EXPECT_EQ(list(nullptr), (QList<int>{1, 2}));
    EXPECT_FALSE(repo->FindEntriesForFile(REPOS_TEMPLATE, "/x/a.txt", nullptr, 0, ids));
}

TEST_F(RepoIndex, BuildListFiltersSortsAndFinds)
{
    auto *t = new RTemplateEntry;
    t->fileName = "($TEMPLATE_REPOS_DIR)/b.bt";
    t->repositoryId = 2;
    gConfig->Templates.Append(t);
    // Installing b.bt from id 2 while id 3 is a newer b.bt makes b.bt the one update, and each
    // file name appears once in the list.
    Rec a = T(1, "c.bt", "1"), b = T(2, "b.bt", "1"), b2 = T(3, "b.bt", "2"), c = T(4, "a.bt", "1");
    a.category = "Z";
    b.category = b2.category = "A";
    c.category = "A";
    a.date = "2020";
    b2.date = "2021";
    c.date = "2019";
    c.description = "Needle here";
    LoadUser({a, b, b2, c});
    auto names = [&](int show, int sort, const QString &find) {
        repo->BuildTemplateList(show, sort, find);
        QStringList out;
        for (int i = 0; i < repo->GetNumTemplateListEntries(); ++i)
            out.append(repo->GetTemplateListEntry(i)->filename);
        return out;
    };
    // Category sort puts A before Z, and ties are ordered by name. Newest sort follows the dates
    // 2021, 2020, 2019. Sort 7 is expected to give c, b, a.
    EXPECT_EQ(names(REPOS_SHOW_ALL, REPOS_SORT_CATEGORY, ""), (QStringList{"a.bt", "b.bt", "c.bt"}));
    EXPECT_EQ(names(REPOS_SHOW_ALL, REPOS_SORT_NEWEST, ""), (QStringList{"b.bt", "c.bt", "a.bt"}));
    EXPECT_EQ(names(REPOS_SHOW_ALL, 7, ""), (QStringList{"c.bt", "b.bt", "a.bt"}));
    EXPECT_EQ(names(REPOS_SHOW_UPDATE, 1, ""), (QStringList{"b.bt"}));
    EXPECT_EQ(names(REPOS_SHOW_UNINSTALLED, 1, ""), (QStringList{"a.bt", "c.bt"}));
    // The search matches a.bt's description regardless of case. Categories come back sorted with
    // duplicates removed.
    EXPECT_EQ(names(REPOS_SHOW_ALL, 1, "NEEDLE"), (QStringList{"a.bt"}));
    EXPECT_EQ(repo->GetCategories(REPOS_TEMPLATE), (QStringList{"A", "Z"}));
}

// The name order ignores case, also where a name or category has letters
// beyond ASCII, which fold as a whole.
TEST_F(RepoIndex, BuildListSortsByFoldedCategoryThenName)
{
    struct Row
    {
        int id;
        const char16_t *name, *category;
    };
    // Category sort groups misc, Misc and MISC together. Names compare character by character
    // after folding, not by numeric value, so longname1.bt, longname1.btx, Longname10 and
    // longName9 follow that order. É names fall after Zed, and the Ärger category comes after
    // every ASCII category.
    const Row rows[] = {{1, u"b.bt", u"misc"},
                        {2, u"C.bt", u"Misc"},
                        {3, u"a.bt", u"MISC"},
                        {4, u"\u00c9a.bt", u"misc"},
                        {5, u"Zed.bt", u"misc"},
                        {6, u"x.bt", u"Archive"},
                        {7, u"y.bt", u"\u00c4rger"},
                        {8, u"\u00e9B.bt", u"misc"},
                        {9, u"Longname10.bt", u"misc"},
                        {10, u"longName9.bt", u"misc"},
                        {11, u"longname1.bt", u"misc"},
                        {12, u"longname1.btx", u"misc"}};
    QList<Rec> recs;
    for (const Row &r : rows) {
        Rec rec = T(r.id, QString::fromUtf16(r.name), "1");
        rec.category = QString::fromUtf16(r.category);
        recs.append(rec);
    }
    LoadUser(recs);
    auto ids = [&](int sort) {
        repo->BuildTemplateList(REPOS_SHOW_ALL, sort, "");
        QList<int> out;
        for (int i = 0; i < repo->GetNumTemplateListEntries(); ++i)
            out.append(repo->GetTemplateListEntry(i)->id);
        return out;
    };
    EXPECT_EQ(ids(REPOS_SORT_CATEGORY), (QList<int>{6, 3, 1, 2, 11, 12, 9, 10, 5, 4, 8, 7}));
    EXPECT_EQ(ids(REPOS_SORT_ALPHABETIC), (QList<int>{3, 1, 2, 11, 12, 9, 10, 6, 7, 5, 4, 8}));
}

TEST_F(RepoIndex, DeliveredIndexGivesBaseRecordAndFallback)
{
    // Before any index is loaded, the base date is the fixed text "(not available)".
    EXPECT_EQ(repo->GetBaseDate(), "(not available)");
    Rec r = T(4, "a.bt", "1");
    r.date = "2024-01-02";
    LoadDelivered({T(2, "b.bt", "1"), r});
    EXPECT_EQ(Ids(*repo), (QList<int>{2, 4}));
    // The delivered index's highest id, 4, becomes the base record and supplies the date. An id
    // absent from the index has no newest id, so the call returns -1.
    EXPECT_EQ(repo->GetBaseId(), 4);
    EXPECT_EQ(repo->GetBaseDate(), "2024-01-02");
    EXPECT_EQ(repo->GetNewestRecordId(), 4);
    EXPECT_EQ(repo->GetNewestIdForFile(2), 2);
    EXPECT_EQ(repo->GetNewestIdForFile(3), -1);
}

TEST_F(RepoIndex, DeleteRecordsRemoveTheirVersionFiles)
{
    QDir().mkpath(Local());
    const QString v = Local() + "a.v1.bt", keep = Local() + "a.v2.bt";
    orvotest::WriteBytes(v, "x");
    orvotest::WriteBytes(keep, "y");
    // Withdrawing version 1 removes its local version file a.v1.bt, while version 2's file stays.
    LoadUser({T(1, "a.bt", "1"), T(2, "a.bt", "2"), Del(3, "a.bt", "1")});
    EXPECT_FALSE(QFile::exists(v));
    EXPECT_TRUE(QFile::exists(keep));
}
