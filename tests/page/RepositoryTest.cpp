// A template or script page's repository state, its icon and tool tip, and
// the page's Repository menu and actions against a recording repository
// client.
#include "PageTestSupport.h"

#include "RecordingRepositoryAccess.h"
#include "RecordingSink.h"
#include "config/RTemplateEntry.h"

#include <QAction>
#include <QApplication>
#include <QCryptographicHash>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace pagetest;

namespace {

// Bytes written as the file in most tests; an entry whose hash is the SHA-1 of these bytes marks
// the file on disk as unmodified.
const QByteArray kInstalled = "//--- installed template\nint a;\n";

// Gives the lower-case hex SHA-1 of the bytes, the form the entries' hash text takes here; one
// table case upper-cases it to show that the comparison ignores case.
QString Sha1(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// A template page on "BMP.bt" in a folder of its own; the settings list the
// file as installed from the repository with repositoryId, and the
// recording repository holds the given entries.
struct RepositoryPage
{
    // Holds the settings that the page reads; its template and script lists get the record made
    // below.
    Environment env;
    QTemporaryDir dir;
    // Becomes the process-wide repository client for the fixture's lifetime, so every action the
    // page takes is recorded in its calls.
    RecordingRepositoryAccess repository;
    // Points into env.config.Templates, which the destructor frees; it stays null on a script
    // page.
    RTemplateEntry *entry = nullptr;
    std::unique_ptr<pagetest::Page> p;
    QString path;

    // The client is installed and its entries are set before the page exists, so that
    // LocateRepositoryID finds the entry whose id matches the record.
    RepositoryPage(int32_t repositoryId, const QByteArray &onDisk,
                   std::vector<RRepositoryEntryInfo> entries, bool script = false)
    {
        RRepositoryAccess::Install(&repository);
        repository.entries = std::move(entries);
        // The settings file lives in the temporary folder and is not created here, so
        // SettingsWritten is true only if an action saved the settings.
        env.config.ConfigFileName = dir.filePath(QStringLiteral("settings.dat"));
        path = dir.filePath(script ? QStringLiteral("Tools.1sc") : QStringLiteral("BMP.bt"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(onDisk);
        f.close();
        // A script page registers an RScriptRecord and a template page an RTemplateEntry, each
        // carrying the path and the id, so the page can match its file to a record.
        if (script) {
            auto *s = new RScriptRecord;
            s->fileName = path;
            s->repositoryId = repositoryId;
            env.config.Scripts.Append(s);
        } else {
            entry = new RTemplateEntry;
            entry->fileName = path;
            entry->repositoryId = repositoryId;
            env.config.Templates.Append(entry);
        }
        std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
        doc->Open(path, false);
        // The interface id picks the script or template kind of page; the opened document moves
        // into the page.
        p = std::make_unique<pagetest::Page>(
            std::move(doc),
            MakeInterface(true, script ? R_INTERFACE_SCRIPT_ID : R_INTERFACE_TEMPLATE_ID),
            CHARSET_ANSI);
        // Called again by hand so that repositoryId, the icon and the tool tip already reflect the
        // entries before any test checks them.
        Form()->LocateRepositoryID();
    }
    // The page goes first, while the recording client is still installed; the records were
    // allocated with new, so they are deleted before the lists are cleared.
    ~RepositoryPage()
    {
        p.reset();
        RRepositoryAccess::Install(nullptr);
        for (int i = 0; i < env.config.Templates.Count; ++i)
            delete env.config.Templates.At<RTemplateEntry>(i);
        env.config.Templates.Clear();
        for (int i = 0; i < env.config.Scripts.Count; ++i)
            delete env.config.Scripts.At<RScriptRecord>(i);
        env.config.Scripts.Clear();
    }
    TFormEdit *Form() { return p->page.get(); }
    QAbstractButton *IconButton() { return Form()->ScrollArea->ButtonRepositoryIcon; }
    // Fires the page's action of that object name, as a menu click would.
    void Trigger(const char *action) { Form()->PageAction(action)->trigger(); }
    bool SettingsWritten() { return QFile::exists(env.config.ConfigFileName); }
};

// Fields go in the order id, name, version, hash, flags; the default name matches the fixture's
// template file, so a different name makes an entry of another file.
RRepositoryEntryInfo Entry(int32_t id, const char *version, const QString &hash, int32_t flags,
                           const char *name = "BMP.bt")
{
    return {id, QString::fromLatin1(name), QString::fromLatin1(version), hash, flags};
}

// Separators and hidden actions are skipped, so the list shows what the last aboutToShow left
// visible, in menu order.
QStringList VisibleTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->actions())
        if (a->isVisible() && !a->isSeparator())
            texts << a->text();
    return texts;
}

} // namespace

TEST(PageRepository, IconAndToolTipFollowTheStateInTableOrder)
{
    // An entry flagged newest offers no update; flags 0 add "Update Available" to the tip.
    const int newest = RRepositoryEntryInfo::FlagNewest;
    const struct
    {
        bool sameHash;
        int flags;
        bool unsavedEdit;
        bool conflict;
        const char *icon;
        const char *tip;
    } cases[] = {
        {true, newest, false, false, "RepFile.png",
         "Repository Status:\nInstalled from Repository (v1.2)"},
        // Changed and saved: the file on disk differs from the entry.
        {false, newest, false, false, "RepFileMod.png",
         "Repository Status:\nInstalled from Repository (v1.2)\nLocally Modified"},
        {true, 0, false, false, "RepFileUpdate.png",
         "Repository Status:\nInstalled from Repository (v1.2)\nUpdate Available"},
        {false, 0, false, false, "RepFileUpdateMod.png",
         "Repository Status:\nInstalled from Repository (v1.2)\nLocally Modified\nUpdate "
         "Available"},
        {true, 0, false, true, "RepFileConflict.png",
         "Repository Status:\nInstalled from Repository (v1.2)\nCONFLICT\nUpdate Available"},
        // Unsaved edits only: the icon changes at the next title update.
        {true, newest, true, false, "RepFileMod.png",
         "Repository Status:\nInstalled from Repository (v1.2)\nLocally Modified"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.icon);
        // The conflict case writes merge markers. With the markers present the registered conflict
        // is kept, whereas marker-free bytes have it dropped as stale.
        const QByteArray bytes = c.conflict ? QByteArray("<<<<<<< a\n=======\n>>>>>>> b\n")
                                            : kInstalled;
        // The hash text compares without regard to case.
        const QString hash = c.sameHash ? Sha1(bytes).toUpper() : Sha1("other");
        RepositoryPage r(12, bytes, {Entry(12, "1.2", hash, c.flags)});
        if (c.conflict) {
            // The path is registered after the fixture has located the id, so a second
            // LocateRepositoryID is needed to pick up the conflict.
            r.env.config.AddMergeConflictFile(r.path);
            r.Form()->LocateRepositoryID();
        }
        // Before the edit the icon is the plain one; processEvents lets the deferred title update
        // recompute it from the modified flag.
        if (c.unsavedEdit) {
            EXPECT_EQ(r.Form()->repositoryIcon, QStringLiteral("RepFile.png"));
            r.p->doc->SetModified(true);
            QApplication::processEvents();
        }
        EXPECT_EQ(r.Form()->repositoryId, 12);
        EXPECT_EQ(r.Form()->repositoryIcon, QLatin1String(c.icon));
        // The button carries the icon name as a property, and a non-null icon shows that the named
        // image loaded.
        EXPECT_EQ(r.IconButton()->property("repositoryIcon").toString(), QLatin1String(c.icon));
        EXPECT_FALSE(r.IconButton()->icon().isNull());
        EXPECT_EQ(r.IconButton()->toolTip(), QLatin1String(c.tip));
    }
}

TEST(PageRepository, AnUnknownIdOrADeletedEntryIsNotInTheRepository)
{
    // Id 999 matches no entry, and id 20 matches an entry flagged deleted; FlagNewest on that
    // entry does not make it count, so both cases end with id 0.
    for (int32_t id : {999, 20}) {
        RepositoryPage r(id, kInstalled,
                         {Entry(20, "1.0", Sha1(kInstalled),
                                RRepositoryEntryInfo::FlagDeleted | RRepositoryEntryInfo::FlagNewest)});
        // The overlaid button shows the state too, also without an id.
        QAbstractButton *floating = r.Form()->FloatingRepositoryButton();
        ASSERT_TRUE(floating);
        // Run again so the overlaid button, created after the fixture located the id, gets the
        // state.
        r.Form()->UpdateRepositoryIcon();
        EXPECT_EQ(r.Form()->repositoryId, 0) << id;
        EXPECT_EQ(floating->toolTip(), QStringLiteral("Repository Status:\nFile not in repository"));
        EXPECT_EQ(floating->property("repositoryIcon").toString(),
                  QStringLiteral("RepFileNone_20.png"));
        EXPECT_FALSE(floating->icon().isNull());
    }
}

// The file is registered as a merge conflict but holds no markers, so locating clears the
// conflict, empties the list and saves the settings.
TEST(PageRepository, AStaleMergeConflictEntryIsDroppedAndTheSettingsWritten)
{
    RepositoryPage r(12, kInstalled, {Entry(12, "1.2", Sha1(kInstalled), 1)});
    r.env.config.AddMergeConflictFile(r.path);
    r.Form()->LocateRepositoryID();
    EXPECT_EQ(r.Form()->repositoryConflict, 0);
    EXPECT_TRUE(r.env.config.RepositoryMergeConflictFiles.isEmpty());
    EXPECT_TRUE(r.SettingsWritten());
    EXPECT_EQ(r.Form()->repositoryIcon, QStringLiteral("RepFile.png"));
}

TEST(PageRepository, TheMenuShowsOnlyWhatSuitsTheRepositoryId)
{
    RepositoryPage r(0, kInstalled, {});
    // A second call returns the same menu object, so the menu is built only once.
    QMenu *menu = r.Form()->BuildRepositoryMenu();
    EXPECT_EQ(r.Form()->BuildRepositoryMenu(), menu);
    EXPECT_EQ(menu->title(), QStringLiteral("Repos&itory"));
    EXPECT_EQ(menu->actions().size(), 11);
    // Visibility is recomputed when the menu is about to show, so the signal is emitted by name
    // after each change of id.
    QMetaObject::invokeMethod(menu, "aboutToShow");
    EXPECT_EQ(VisibleTexts(menu),
              (QStringList{QStringLiteral("Submit to Repository..."),
                           QStringLiteral("&View Repository...")}));

    // Set directly, without relocating, to show that only the id decides what the menu shows.
    r.Form()->repositoryId = 12;
    QMetaObject::invokeMethod(menu, "aboutToShow");
    EXPECT_EQ(VisibleTexts(menu),
              (QStringList{QStringLiteral("&Update from Repository"),
                           QStringLiteral("Submit to Repository..."),
                           QStringLiteral("Check for &Modifications..."), QStringLiteral("Diff..."),
                           QStringLiteral("Revert..."), QStringLiteral("Delete..."),
                           QStringLiteral("View &Installed Information..."),
                           QStringLiteral("&View Repository Information...")}));
}

TEST(PageRepository, UpdateOnTheNewestVersionInstallsNothing)
{
    orvotest::RecordingSink sink;
    RepositoryPage r(12, kInstalled, {Entry(12, "1.2", Sha1(kInstalled), 1)});
    // The entry already matches the file, so only a message box follows: no Install call and no
    // settings write.
    r.Trigger("ActionRepositoryUpdate");
    EXPECT_EQ(sink.boxes, QStringList{QStringLiteral(
                              "No new version could be located to install. The current file "
                              "is up to date.")});
    EXPECT_TRUE(r.repository.calls.filter(QStringLiteral("Install")).isEmpty());
    EXPECT_FALSE(r.SettingsWritten());
}

TEST(PageRepository, UpdateInstallsTheNewestEntryOfTheFile)
{
    orvotest::RecordingSink sink;
    // The X.bt entry has the highest version but names another file, so the update picks 102, the
    // newest entry of BMP.bt.
    RepositoryPage r(101, kInstalled,
                     {Entry(101, "1.0", Sha1(kInstalled), 0), Entry(7, "3.0", QString(), 1, "X.bt"),
                      Entry(102, "1.1", Sha1("new"), 1)});
    EXPECT_EQ(r.Form()->repositoryIcon, QStringLiteral("RepFileUpdate.png"));
    r.Trigger("ActionRepositoryUpdate");
    // The install is asked for by id; afterwards the settings record, the page id and the version
    // all follow entry 102 and the settings are saved.
    EXPECT_EQ(r.repository.calls, QStringList{QStringLiteral("InstallEntryById 102 1 1")});
    EXPECT_EQ(r.entry->repositoryId, 102);
    EXPECT_EQ(r.Form()->repositoryId, 102);
    EXPECT_EQ(r.Form()->repositoryVersion, QStringLiteral("1.1"));
    EXPECT_TRUE(r.SettingsWritten());
    EXPECT_EQ(sink.boxes, QStringList{QStringLiteral("Updated to version 1.1.")});
}

TEST(PageRepository, ARefusedInstallShowsTheClientsErrorAndChangesNothing)
{
    orvotest::RecordingSink sink;
    RepositoryPage r(101, kInstalled,
                     {Entry(101, "1.0", Sha1(kInstalled), 0), Entry(102, "1.1", Sha1("new"), 1)});
    // The client refuses with this text; the page shows it after "Error: " and keeps id 101, the
    // settings and the bytes on disk.
    r.repository.installRefusal =
        QStringLiteral("The downloaded file 'BMP.bt' does not match its repository entry.");
    r.Trigger("ActionRepositoryUpdate");
    EXPECT_EQ(sink.boxes, QStringList{QStringLiteral("Error: ") + r.repository.installRefusal});
    EXPECT_EQ(r.entry->repositoryId, 101);
    EXPECT_EQ(r.Form()->repositoryId, 101);
    EXPECT_FALSE(r.SettingsWritten());
    QFile f(r.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kInstalled);
}

TEST(PageRepository, UpdateWithoutANewerEntryOfTheFileSaysSo)
{
    orvotest::RecordingSink sink;
    RepositoryPage r(101, kInstalled, {Entry(101, "1.0", Sha1(kInstalled), 0)});
    // The page already holds id 101 from construction, while the index now lists only Other.bt, so
    // no entry of this file remains.
    r.repository.entries.push_back(Entry(5, "2.0", QString(), 1, "Other.bt"));
    // The entry vanishes from the index after the page located it.
    r.repository.entries.erase(r.repository.entries.begin());
    r.Trigger("ActionRepositoryUpdate");
    EXPECT_EQ(sink.boxes,
              QStringList{QStringLiteral("Could not update file to the latest version.")});
    EXPECT_TRUE(r.repository.calls.isEmpty());
}

TEST(PageRepository, SubmitAsksToSaveFirstAndShowsTheTermsOnce)
{
    orvotest::RecordingSink sink;
    RepositoryPage r(0, kInstalled, {});
    r.p->doc->SetModified(true);
    // "&Cancel" (the escape button) changes nothing and shows no dialog.
    sink.answer = 1;
    r.Trigger("ActionRepositorySubmit");
    ASSERT_EQ(sink.boxes.size(), 1);
    EXPECT_EQ(sink.boxes[0], QStringLiteral("This file must be saved before it can be submitted. "
                                            "Save changes to '") +
                                 r.path + QStringLiteral("'?"));
    EXPECT_TRUE(r.repository.calls.isEmpty());
    EXPECT_FALSE(r.env.host.calls.contains(QStringLiteral("SaveFile")));
    // "&Save" that fails ends the action too.
    sink.answer = 0;
    // The host's save reports failure, so the submission stops after trying to save.
    r.env.host.saveResult = -1;
    r.Trigger("ActionRepositorySubmit");
    EXPECT_TRUE(r.env.host.calls.contains(QStringLiteral("SaveFile")));
    EXPECT_TRUE(r.repository.calls.isEmpty());

    r.p->doc->SetModified(false);
    // A declined submission dialog asks no terms.
    r.repository.submitAccepted = false;
    r.Trigger("ActionRepositorySubmit");
    // The saved file is checked first and then the dialog opens; declining it leaves the terms
    // flag at 0.
    EXPECT_EQ(r.repository.calls,
              (QStringList{QStringLiteral("CheckFile 0"), QStringLiteral("SubmitDialog")}));
    EXPECT_EQ(r.env.config.RepositoryTermsUploadAgreed, 0);
    // Declined terms: nothing is sent and the terms are asked again later.
    r.repository.submitAccepted = true;
    r.repository.termsAgreed = false;
    r.repository.calls.clear();
    r.Trigger("ActionRepositorySubmit");
    EXPECT_FALSE(r.repository.calls.contains(QStringLiteral("Submit 0")));
    r.repository.termsAgreed = true;
    r.repository.calls.clear();
    // Two agreed submissions ask the terms once: the first stores the agreement as 1 and the
    // second skips the question.
    r.Trigger("ActionRepositorySubmit");
    r.Trigger("ActionRepositorySubmit");
    EXPECT_EQ(r.repository.calls.count(QStringLiteral("AskRepositoryTerms 1")), 1);
    EXPECT_EQ(r.repository.calls.count(QStringLiteral("Submit 0")), 2);
    EXPECT_EQ(r.env.config.RepositoryTermsUploadAgreed, 1);
}

TEST(PageRepository, DeleteNeedsAnEntryOfTheId)
{
    orvotest::RecordingSink sink;
    RepositoryPage r(12, kInstalled, {Entry(12, "1.2", Sha1(kInstalled), 1)});
    // The prompt names the file of the entry found by id before the request is recorded.
    r.Trigger("ActionRepositoryDelete");
    EXPECT_EQ(r.repository.deletionPrompt,
              QStringLiteral("Use this form to request deletion of the file 'BMP.bt' from the "
                             "repository:"));
    EXPECT_TRUE(r.repository.calls.contains(QStringLiteral("RequestDeletion 0")));

    r.repository.calls.clear();
    // No entry has id 999, so an error box appears and the client is never called.
    r.Form()->repositoryId = 999;
    r.Trigger("ActionRepositoryDelete");
    EXPECT_EQ(sink.boxes, QStringList{QStringLiteral("Error: Could not locate repository ID '999'.")});
    EXPECT_TRUE(r.repository.calls.isEmpty());
}

TEST(PageRepository, TheOtherActionsReachTheRepositoryWindowAndTheOptions)
{
    // A script page on Tools.1sc, so the calls show the script's file name.
    RepositoryPage r(301, kInstalled, {Entry(301, "2.0", Sha1(kInstalled), 1, "Tools.1sc")},
                     true);
    ASSERT_EQ(r.Form()->repositoryId, 301);
    // Clicking the icon opens the repository window on the page's id.
    QTest::mouseClick(r.IconButton(), Qt::LeftButton);
    r.Trigger("ActionRepositoryCheck");
    // With a result of -1 from PrepareDiff no diff is shown; with 0 ShowDiff follows, hence two
    // PrepareDiff calls but one ShowDiff.
    r.repository.diffResult = -1;
    r.Trigger("ActionRepositoryDiff");
    r.repository.diffResult = 0;
    r.Trigger("ActionRepositoryDiff");
    r.Trigger("ActionRepositoryRevert");
    EXPECT_EQ(r.repository.calls,
              (QStringList{QStringLiteral("ShowRepository -1 301"),
                           QStringLiteral("ShowModificationStatus Tools.1sc"),
                           QStringLiteral("PrepareDiff Tools.1sc"),
                           QStringLiteral("PrepareDiff Tools.1sc"), QStringLiteral("ShowDiff"),
                           QStringLiteral("RevertFile Tools.1sc")}));
    EXPECT_TRUE(r.env.host.calls.contains(QStringLiteral("FocusCurrentFile")));
    r.Trigger("ActionRepositoryViewInstalled");
    EXPECT_TRUE(r.env.host.calls.contains(QStringLiteral("ShowOptions 17 ") + r.path +
                                          QStringLiteral("  0")));

    // Without an id the actions do nothing; View Repository opens the
    // scripts list.
    r.repository.calls.clear();
    // Clearing the id makes these five actions record no client call at all.
    r.Form()->repositoryId = 0;
    for (const char *a : {"ActionRepositoryViewLog", "ActionRepositoryCheck", "ActionRepositoryDiff",
                          "ActionRepositoryRevert", "ActionRepositoryUpdate"})
        r.Trigger(a);
    r.Trigger("ActionRepositoryView");
    EXPECT_EQ(r.repository.calls, QStringList{QStringLiteral("ShowRepository 1 0")});
}

TEST(PageRepository, ThePageActionsCarryTheirCaptions)
{
    Environment env;
    // A page built without a document still creates every action with its object name and caption.
    TFormEdit page;
    const struct
    {
        const char *name, *caption;
    } cases[] = {
        {"ActionPositionBottom", "&Bottom"},
        {"ActionPositionRight", "&Right"},
        {"ActionRepositorySubmit", "Submit to Repository..."},
        {"ActionRepositoryUpdate", "&Update from Repository"},
        {"ActionRepositoryCheck", "Check for &Modifications..."},
        {"ActionRepositoryDiff", "Diff..."},
        {"ActionRepositoryRevert", "Revert..."},
        {"ActionRepositoryViewInstalled", "View &Installed Information..."},
        {"ActionRepositoryViewLog", "&View Repository Information..."},
        {"ActionRepositoryView", "&View Repository..."},
        {"ActionRepositoryDelete", "Delete..."},
        {"ActionFileBarRunScript", "Show Run &Script"},
        {"ActionFileBarRunTemplate", "Show Run &Template"},
        {"ActionFileBarSyntax", "Show S&yntax"},
        {"ActionFileBarRepository", "Show &Repository"},
        {"ActionFileBarRunFile", "Show Run on &File"},
        {"ActionFileBarFloatingRun", "Show Overlaid &Run Icon"},
        {"ActionFileBarFloatingRepository", "Show Overlaid R&epository Icon"},
        {"ActionFileBarFloatingDebug", "Show Overlaid &Debug Icons"},
    };
    for (const auto &c : cases) {
        // The action is found as a child by object name, and PageAction must return that same
        // object.
        auto *a = page.findChild<QAction *>(QLatin1String(c.name));
        ASSERT_TRUE(a) << c.name;
        EXPECT_EQ(a, page.PageAction(c.name));
        EXPECT_EQ(a->text(), QLatin1String(c.caption)) << c.name;
    }
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Edit"));
}
