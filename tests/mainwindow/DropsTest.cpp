// Files dropped on the main window and its floating windows, the toolbar
// popup, the options dialog's outcome and the question about a project
// file changed on disk.
#include "FileTestSupport.h"

#include "config/RConfigFile.h"
#include "config/RStateBlocks.h"
#include "syntax/RTheme.h"
#include "widgets/RFloatingDockWindow.h"
#include "workspace/RProject.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Fixture for the drop, popup and options tests; the stored layout is cleared on both sides of
// each test so windows kept by another run never reach this one.
class Drops : public mwtest::MainWindowTest
{
protected:
    // The base fixture must set up first, since clearing the layout assumes the main window
    // already exists.
    void SetUp() override
    {
        mwtest::MainWindowTest::SetUp();
        // Other tests' windows may have kept theirs for the next run.
        TFormOrvoEd::LastRunLayout() = RStoredLayout();
    }

    void TearDown() override
    {
        TFormOrvoEd::OptionsDialogHook = nullptr;
        RProject::Reader = nullptr;
        // Accepted options keep the windows for the next run.
        TFormOrvoEd::LastRunLayout() = RStoredLayout();
        mwtest::MainWindowTest::TearDown();
    }

    // A drag enters and drops on the widget; whether the enter was accepted.
    static bool DragAndDrop(QWidget *target, const QList<QUrl> &urls, bool drop = true)
    {
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        // A QEvent starts out accepted, so the flag is cleared before sending; the result then
        // shows only what the target decided.
        enter.setAccepted(false);
        QCoreApplication::sendEvent(target, &enter);
        // With drop false only the enter is sent, which lets a test check a refusal without
        // anything opening.
        if (drop) {
            QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(target, &event);
        }
        // The result reflects the enter event, not the drop: a target can accept the drag and
        // still open nothing.
        return enter.isAccepted();
    }

    QStringList OpenNames() const
    {
        QStringList names;
        // Names come in editor-list order, so a comparison with a one-name list also proves
        // nothing else opened.
        for (int i = 0; i < PageCount(); ++i)
            names << gEditorList->At<TFormEdit>(i)->GetFileName();
        return names;
    }
};

TEST_F(Drops, AFolderAloneIsRefusedAndOnlyTheFileOfAMixedDropOpens)
{
    const QString file = MakeFile("one.bin", "0123");
    const QString folder = dir.filePath("sub");
    ASSERT_TRUE(QDir().mkpath(folder));
    frame->show();
    // Shown and then minimised, so the last check can tell that handling the drop raised the
    // window.
    frame->showMinimized();

    // A folder alone must be refused already at the enter, so no drop is sent.
    EXPECT_FALSE(DragAndDrop(w, {QUrl::fromLocalFile(folder)}, false));
    // A web address is never fetched; the folder is skipped.
    const QList<QUrl> mixed = {QUrl(QStringLiteral("https://example.invalid/x.bin")),
                               QUrl::fromLocalFile(folder), QUrl::fromLocalFile(file)};
    // Of the three URLs only the local file opens: the web address is not fetched and the folder
    // is skipped.
    EXPECT_TRUE(DragAndDrop(w, mixed));
    EXPECT_EQ(OpenNames(), QStringList{file});
    EXPECT_FALSE(frame->isMinimized()) << "the window is raised after the drop";
}

TEST_F(Drops, AFileDroppedOnAFloatingWindowOpensThere)
{
    const QString file = MakeFile("float.bin", "abc");
    RFloatingDockWidget *window = w->CreateFloatingTabWindow();
    ASSERT_TRUE(window);
    // Dropping on the floating window itself, not the main window, must put the page in that
    // window's group.
    EXPECT_TRUE(DragAndDrop(window, {QUrl::fromLocalFile(file)}));
    ASSERT_EQ(PageCount(), 1);
    auto *page = gEditorList->At<TFormEdit>(0);
    EXPECT_TRUE(w->IsFloatingGroup(page->GetTabWidget()));
}

TEST_F(Drops, IntelHexAndSRecordsAreImportedAsTheOptionsSayOthersOpenAsTheyAre)
{
    // Both record sets are expected to decode to the four bytes in decoded; only the options and
    // the content decide this, not the file name.
    const QByteArray intel = ":0400000001020304F2\n:00000001FF\n";
    const QByteArray motorola = "S107000001020304EE\nS9030000FC\n";
    const QByteArray decoded = QByteArray::fromHex("01020304");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int intelOption, motorolaOption;
        bool imported;
    } cases[] = {
        {"a.hex", intel, 1, 0, true},
        // Detected by content, whatever the name.
        {"b.dat", intel, 1, 1, true},
        {"c.s19", motorola, 0, 1, true},
        {"off.hex", intel, 0, 1, false},
        {"off.s19", motorola, 1, 0, false},
        // Other import types always open as documents.
        {"dump.txt", "01 02 03 04\n", 1, 1, false},
        // Named like Intel Hex but nothing to decode: opened, not lost.
        {"notes.hex", "no records here\n", 1, 1, false},
    };
    // Each case sets both import options before its drop, so no case depends on the one before;
    // every drop must add exactly one page.
    for (const Case &c : cases) {
        const QString path = MakeFile(QLatin1String(c.name), c.bytes);
        config.ImportIntelHexDragDrop = c.intelOption;
        config.ImportMotorolaDragDrop = c.motorolaOption;
        const int before = PageCount();
        EXPECT_TRUE(DragAndDrop(w, {QUrl::fromLocalFile(path)})) << c.name;
        ASSERT_EQ(PageCount(), before + 1) << c.name;
        RFile *doc = gCurrentEditor->GetFile();
        if (c.imported) {
            EXPECT_EQ(Bytes(doc), decoded) << c.name;
            // An imported document takes the path minus its last extension, for example a.hex
            // becomes a, and stays untitled and modified because the bytes exist only in memory.
            EXPECT_EQ(doc->Name(), path.left(path.lastIndexOf(QLatin1Char('.')))) << c.name;
            EXPECT_TRUE(doc->IsUntitled()) << c.name;
            EXPECT_TRUE(doc->IsModified()) << c.name;
        } else {
            // A file that is not imported opens unchanged under its full path, with nothing to
            // save.
            EXPECT_EQ(Bytes(doc), c.bytes) << c.name;
            EXPECT_EQ(doc->Name(), path) << c.name;
            EXPECT_FALSE(doc->IsModified()) << c.name;
        }
    }
}

TEST_F(Drops, DroppedProjectsGoToTheProjectOpenerAndAFailedReadClosesNothing)
{
    const QString doc = MakeFile("keep.bin", "x");
    ASSERT_TRUE(Open(doc));
    // Capitals in the extension still make a project, not a workspace.
    for (const char *name : {"p.1pj", "w.1WK"}) {
        const QString path = MakeFile(name, "<project/>");
        // The acceptance result is ignored here; only what the drop leaves behind is checked.
        DragAndDrop(w, {QUrl::fromLocalFile(path)});
        EXPECT_EQ(w->GetStatusMessage(),
                  QStringLiteral("Could not open project '") + path + QStringLiteral("'."));
        EXPECT_EQ(OpenNames(), QStringList{doc}) << name;
        EXPECT_EQ(w->CurrentProject(), nullptr);
    }
}

TEST_F(Drops, ThePopupEndsWithTheCustomiseEntryAndItOpensTheToolbarsPage)
{
    std::unique_ptr<QMenu> menu(w->createPopupMenu());
    const QList<QAction *> actions = menu->actions();
    ASSERT_GE(actions.size(), 2);
    EXPECT_EQ(actions.last(), w->ActionCustomizeToolBar);
    // The customise entry must be last, with a separator just above it.
    EXPECT_TRUE(actions[actions.size() - 2]->isSeparator());

    // Static, so the capture-less hook lambda can reach it; it is cleared because a static keeps
    // its contents across runs.
    static QList<int> pages;
    pages.clear();
    TFormOrvoEd::OptionsDialogHook = [](int page, const QString &, const QString &, int,
                                        TFormOrvoEd::ROptionsOutcome &) {
        pages << page;
        // Returning false stands for a cancelled dialog, so only the requested page index is
        // recorded, 24 and 25 for the two actions.
        return false;
    };
    w->ActionCustomizeToolBar->trigger();
    w->ActionCustomizeEditorMenu->trigger();
    EXPECT_EQ(pages, (QList<int>{24, 25}));
}

TEST_F(Drops, OptionsCancelledAfterAThemePreviewRestoreTheThemeAndWriteNothing)
{
    config.ConfigFileName = dir.filePath("orvo.cfg");
    const QString before = RTheme::Current().name;
    TFormOrvoEd::OptionsDialogHook = [](int, const QString &, const QString &, int,
                                        TFormOrvoEd::ROptionsOutcome &outcome) {
        // The hook imitates a preview by renaming the current theme; cancelling must restore the
        // earlier name and leave no settings file.
        RTheme::Current().name = QStringLiteral("Previewed");
        outcome.themePreviewed = true;
        return false;
    };
    w->ShowOptions(-1);
    EXPECT_EQ(RTheme::Current().name, before);
    EXPECT_FALSE(QFile::exists(config.ConfigFileName));
}

TEST_F(Drops, OptionsAcceptedWriteTheSettingsAndOpenTheNamedFileOnce)
{
    config.ConfigFileName = dir.filePath("orvo.cfg");
    static QString toOpen;
    toOpen = MakeFile("named.bin", "abc");
    TFormOrvoEd::OptionsDialogHook = [](int, const QString &, const QString &, int,
                                        TFormOrvoEd::ROptionsOutcome &outcome) {
        outcome.fileToOpen = toOpen;
        return true;
    };
    // An accepted dialog writes the settings file and opens the file named in the outcome.
    w->ShowOptions(3);
    EXPECT_TRUE(QFile::exists(config.ConfigFileName));
    ASSERT_EQ(PageCount(), 1);
    // Named again while open: its page becomes current, no second page.
    Open(MakeFile("other.bin", "z"));
    // The named file is already open, so the count stays at two and its page becomes current
    // again, ahead of other.bin.
    w->ShowOptions(3);
    EXPECT_EQ(PageCount(), 2);
    ASSERT_TRUE(gCurrentEditor);
    EXPECT_EQ(gCurrentEditor->GetFileName(), toOpen);
}

// ---- Project changed on disk

class ProjectReload : public Drops
{
protected:
    // Static, so the capture-less reader lambda can reach them; SetUp resets both for each test.
    static inline int reads = 0;
    static inline bool failReads = false;
    QString path;

    void SetUp() override
    {
        Drops::SetUp();
        reads = 0;
        failReads = false;
        // The reader counts its calls and fails with -1 while failReads is set.
        RProject::Reader = [](RProject *) {
            ++reads;
            return failReads ? -1 : 0;
        };
        path = MakeFile("p.1pj", "<project/>");
        // The time is fixed before opening, so the project records a known modification time to
        // compare against.
        SetTime(1000, 0);
        ASSERT_EQ(w->OpenProjectOrWorkspace(path), 0);
        ASSERT_TRUE(w->CurrentProject());
        // Opening read the project once; that read is not counted against the checks.
        reads = 0;
    }

    void SetTime(qint64 seconds, long nanoseconds)
    {
        // Access and modification times are set alike; the nanoseconds let a test change the time
        // within one second.
        const timespec times[2] = {{time_t(seconds), nanoseconds}, {time_t(seconds), nanoseconds}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.toUtf8().constData(), times, 0), 0);
    }

    // In these tests Check gives -1 when no change was seen, 1 after a reload and 0 when the
    // change is not reloaded.
    int Check() { return w->CheckProjectModifiedOnDisk(w->CurrentProject()); }
};

TEST_F(ProjectReload, AnUnchangedFileAsksNothing)
{
    EXPECT_EQ(Check(), -1);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ProjectReload, EachAnswerReloadsOrNotAndKeepsItsPolicy)
{
    struct Case
    {
        int answer, result, reads, policy;
    } const cases[] = {{0, 1, 1, 0}, {0x1000, 1, 1, 1}, {1, 0, 0, 0}, {6, 0, 0, 2}};
    // The nanoseconds grow with each case, so every case's time differs from the one before and
    // counts as a change.
    long ns = 1;
    for (const Case &c : cases) {
        // The policy goes back to 0 before each case, so every case asks exactly one question.
        w->CurrentProject()->reloadPolicy = 0;
        reads = 0;
        questions.clear();
        SetTime(2000, ns++);
        answers = {{c.answer, 0}};
        EXPECT_EQ(Check(), c.result) << c.answer;
        EXPECT_EQ(reads, c.reads) << c.answer;
        EXPECT_EQ(w->CurrentProject()->reloadPolicy, c.policy) << c.answer;
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0], QStringLiteral("Warning: Project '") + path +
                                    QStringLiteral("' has been modified on disk.\n\n"
                                                   "Do you wish to reload the project?"));
    }
}

TEST_F(ProjectReload, AlwaysReloadReloadsSilentlyUntilAReloadFails)
{
    w->CurrentProject()->reloadPolicy = 1;
    // Two changes within one second are both seen.
    SetTime(3000, 100);
    // With policy 1, each change is reloaded without a question.
    EXPECT_EQ(Check(), 1);
    SetTime(3000, 200);
    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(questions.isEmpty());
    failReads = true;
    SetTime(3000, 300);
    // A failed reload still returns 1 but puts the policy back to 0, so the next change asks
    // again.
    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(w->CurrentProject()->reloadPolicy, 0) << "a failed reload asks again next time";
}

TEST_F(ProjectReload, AlwaysIgnoreStopsNoticingChanges)
{
    SetTime(4000, 1);
    answers = {{6, 0}};
    EXPECT_EQ(Check(), 0);
    SetTime(4001, 2);
    // After answer 6 the next change is not noticed at all: -1, no second question and no read.
    EXPECT_EQ(Check(), -1);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(reads, 0);
}

} // namespace
