// Start-up with the layout record of a real configuration file, the crash
// question, the close query, quitting and restarting, and how the frame
// looks after a layout reset.
#include "FileDialogAnswers.h"
#include "MainWindowTestSupport.h"
#include "TestUtil.h"
#include "app/RAppShell.h"
#include "config/RFileInterface.h"
#include "config/RTemplateEntry.h"
#include "document/RFile.h"
#include "document/RSwapFile.h"
#include "frameless/QGoodCentralWidget.h"
#include "frameless/QGoodStyles.h"
#include "lang/interp/RBreakpoints.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RCompileThread.h"
#include "mainwindow/TFormStartup.h"
#include "page/RRepositoryAccess.h"
#include "page/TFormEdit.h"
#include "platform/Platform.h"
#include "repository/RUpdateServices.h"
#include "results/RDialogConnect.h"
#include "syntax/RTheme.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"
#include "widgets/RTreeView.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QHeaderView>
#include <QListWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <cstdio>

namespace {
// Installs the settings load and reset hooks, so InitializeApplication reads the configuration
// file and can reset it. Each test calls this after making a Frame and before
// InitializeApplication.
void UseLandedLoaders()
{
    RMainWindowStartupHooks hooks;
    hooks.LoadSettings = &LoadSettingsAtStartup;
    hooks.ResetSettings = &ResetSettings;
    SetMainWindowStartupHooks(hooks);
}

// The whole configuration as a file of an older version would hold it.
void WriteConfigAsVersion(int version)
{
    // Overwrites the configuration file with the whole configuration written in the given
    // version's format, so the next start reads an older file.
    FILE *f = std::fopen(gConfig->ConfigFileName.toLocal8Bit().constData(), "wb");
    ASSERT_NE(f, nullptr);
    RConfigFile::WriteStreamForVersion(*gConfig, f, version);
    std::fclose(f);
}

const RMainWindowState *StoredLayout()
{
    // State block 1 holds the main window's layout; the 13005 case below streams the same block by
    // number.
    return RStateBlocks::BuiltIn<RMainWindowState>(1);
}

// Takes the place of the program starter. Each call is recorded as its argument string, with "
// [admin]" appended when `administrator` is set, and returns `result`. The members are static so a
// plain function pointer can reach them.
struct RestartRecord
{
    static inline QStringList calls;
    static inline int result = 0;
    static int Start(const QString &arguments, bool administrator)
    {
        calls << arguments + (administrator ? QStringLiteral(" [admin]") : QString());
        return result;
    }
};
} // namespace

TEST(WindowLayout, AMaximisedWindowStoresItsNormalRectangle)
{
    {
        // In its own scope so this frame is gone before the second start reads the written file.
        mwtest::Frame f;
        UseLandedLoaders();
        ASSERT_EQ(f.main->InitializeApplication(), 0);
        f.frame->setGeometry(120, 90, 900, 600);
        f.frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
        // QTRY_COMPARE waits until the window system has applied the size before maximising.
        QTRY_COMPARE(f.frame->size(), QSize(900, 600));
        f.frame->showMaximized();
        QTRY_VERIFY(f.frame->isMaximized());
        ASSERT_TRUE(RConfigFile::Write(*gConfig));
        f.frame->hide();
    }
    mwtest::Frame g(false);
    UseLandedLoaders();
    ASSERT_EQ(g.main->InitializeApplication(), 0);
    const RMainWindowState *state = StoredLayout();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->maximised, 1);
    // Width and height are those of the 900 x 600 normal rectangle, not of the maximised window.
    EXPECT_EQ(state->rect[2], 900);
    EXPECT_EQ(state->rect[3], 600);
    EXPECT_TRUE(g.main->WasMaximized());
    EXPECT_EQ(g.frame->size(), QSize(900, 600)) << "the kept rectangle, not a reset one";
}

TEST(WindowLayout, OldVersionsAndTheResetDocksOption)
{
    {
        // The toolbar order of a later program: navigation after view.
        mwtest::Frame f;
        UseLandedLoaders();
        ASSERT_EQ(f.main->InitializeApplication(), 0);
        // QMainWindow::insertToolBar puts navigation before the font toolbar. That order is what
        // gets written.
        f.main->insertToolBar(f.main->ToolBarFont, f.main->ToolBarNavigation);
        f.frame->setGeometry(40, 50, 700, 500);
        gConfig->HistorySize = 7;
        ASSERT_TRUE(RConfigFile::Write(*gConfig));
    }
    // Shows the frame, then compares the two toolbars' x positions.
    auto navigationBeforeView = [](mwtest::Frame &f) {
        f.frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
        QCoreApplication::processEvents();
        const bool before =
            f.main->ToolBarNavigation->geometry().x() < f.main->ToolBarView->geometry().x();
        f.frame->hide();
        return before;
    };
    {
        // The current version keeps the stored order and rectangle.
        mwtest::Frame f(false);
        UseLandedLoaders();
        ASSERT_EQ(f.main->InitializeApplication(), 0);
        EXPECT_EQ(f.frame->size(), QSize(700, 500));
        EXPECT_FALSE(navigationBeforeView(f));
        // The next start reads the same settings as a 17004 file and rearranges the toolbars as
        // that version requires.
        WriteConfigAsVersion(17004);
    }
    {
        mwtest::Frame f(false);
        UseLandedLoaders();
        ASSERT_EQ(f.main->InitializeApplication(), 0);
        EXPECT_TRUE(navigationBeforeView(f)) << "17004 puts navigation before view";
        // Written back in the current format, so the cases below start from it.
        ASSERT_TRUE(RConfigFile::Write(*gConfig));
    }
    {
        // 13005 kept no dock state: default docks and 980 x 680, centred.
        // (The landed writer cannot make a whole file that old, so the
        // record goes through a stream of that version on its own.)
        mwtest::Frame f(false);
        UseLandedLoaders();
        // Made smaller than the default, so the expected 1180 x 740 can only come from the reset.
        f.frame->resize(500, 400);
        f.main->InitializeApplication();
        RStateBlock *block = RStateBlocks::Get(1);
        FILE *stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        f.frame->resize(500, 400);
        block->Write(stream, 13005);
        std::rewind(stream);
        std::unique_ptr<RStateBlock> read(block->Clone());
        // Written and read back in the 13005 format, which holds no dock state; Assign puts that
        // result into the live block.
        read->Read(stream, 13005);
        std::fclose(stream);
        block->Assign(*read);
        // What start-up does after the read when the layout was reset (the
        // file itself, of this version, resets nothing).
        f.main->InitializeApplication();
        EXPECT_EQ(f.frame->size(), QSize(1180, 740));
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Centred on the primary screen within one pixel of rounding.
        EXPECT_LE(std::abs(f.frame->geometry().center().x() - screen.center().x()), 1);
        // The first show lays out the default docks: the output docks hidden at the bottom and
        // tabbed together.
        f.main->ApplySettingsOnFirstShow();
        for (QDockWidget *dock : {f.main->DockOutput, f.main->DockOutputFind,
                                  f.main->DockOutputDisasm}) {
            EXPECT_TRUE(dock->isHidden());
            EXPECT_EQ(f.main->dockWidgetArea(dock), Qt::BottomDockWidgetArea);
        }
        f.main->DockOutput->show();
        f.main->DockOutputFind->show();
        EXPECT_TRUE(f.main->tabifiedDockWidgets(f.main->DockOutput).contains(f.main->DockOutputFind));
        EXPECT_FALSE(f.main->DockWorkspace->isHidden());
        ASSERT_TRUE(RConfigFile::Write(*gConfig));
    }
    {
        // "-resetdocks": the settings stay, dock state and rectangle do not.
        gConfig->HistorySize = 16;
        mwtest::Frame f(false);
        UseLandedLoaders();
        // Must come before InitializeApplication, which acts on it.
        ApplyEarlyArgument(QStringLiteral("-resetdocks"));
        f.frame->resize(500, 400);
        ASSERT_EQ(f.main->InitializeApplication(), 0);
        EXPECT_EQ(gConfig->HistorySize, 7);
        EXPECT_EQ(f.frame->size(), QSize(1180, 740));
    }
}

TEST(StartAndQuit, ALeftLockFileAsksAndResetKeepsTheOldFile)
{
    mwtest::Frame f;
    UseLandedLoaders();
    ASSERT_TRUE(RConfigFile::Write(*gConfig));
    f.frame->resize(500, 400);
    gConfig->OnlyOneInstance = 1;
    // A lock file present at start-up is what brings up the crash question.
    RConfigFile::CreateLockFile(*gConfig);
    const QString old = gConfig->ConfigFileName + QStringLiteral(".old");
    // Removed first, so the existence check below proves this start made the .old file.
    QFile::remove(old);
    QString asked;
    mwtest::AnswerNextBox(QStringLiteral("&Reset"), &asked);
    EXPECT_EQ(f.main->InitializeApplication(), 0);
    EXPECT_TRUE(asked.startsWith(QStringLiteral(
        "Orvo Editor may have crashed trying to start up and this may indicate a corrupted "
        "configuration file.")))
        << asked.toStdString();
    // Reset moves the configuration to ".old" and leaves no configuration file behind.
    EXPECT_TRUE(QFileInfo::exists(old));
    EXPECT_FALSE(QFileInfo::exists(gConfig->ConfigFileName));
    EXPECT_EQ(f.frame->size(), QSize(1180, 740)) << "the layout starts afresh";
    QFile::remove(old);
}

TEST(StartAndQuit, RestartModesAndTheConfigurationAtQuit)
{
    mwtest::Frame f;
    RMainWindowStartupHooks hooks;
    hooks.StartProgram = &RestartRecord::Start;
    SetMainWindowStartupHooks(hooks);
    RestartRecord::calls.clear();
    RestartRecord::result = 0;

    // 101 restarts without writing the configuration.
    QFile::remove(gConfig->ConfigFileName);
    // Mode 101 quits without writing the configuration and starts the program again with "-wait"
    // only.
    SetRestartMode(101);
    f.main->QuitApplication();
    mwtest::ClearPendingExit();
    EXPECT_TRUE(IsQuitting());
    EXPECT_FALSE(QFileInfo::exists(gConfig->ConfigFileName));
    EXPECT_EQ(RestartRecord::calls, QStringList{QStringLiteral("-wait")});

    // A plain quit writes it; 100 and 104 add their options.
    SetRestartMode(0);
    f.main->QuitApplication();
    mwtest::ClearPendingExit();
    EXPECT_TRUE(QFileInfo::exists(gConfig->ConfigFileName));
    RestartRecord::calls.clear();
    // Restart 100 adds "-resetall"; 104 adds "-opendrive" and asks for administrator rights.
    f.main->Restart(100);
    f.main->Restart(104);
    EXPECT_EQ(RestartRecord::calls, QStringList({QStringLiteral("-wait -resetall"),
                                                 QStringLiteral("-wait -opendrive [admin]")}));

    // Without a way to start it: the error, and the program still ends.
    RestartRecord::result = -1;
    QString error;
    mwtest::AnswerNextBox(QStringLiteral("&OK"), &error);
    f.main->Restart(103);
    EXPECT_EQ(error, QStringLiteral("Error: Could not restart application."));
    // Empty hooks again, so later frames start programs the normal way.
    SetMainWindowStartupHooks(RMainWindowStartupHooks());
}

TEST(StartAndQuit, AFailingSaveCancelsTheCloseQuery)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->InsertBytes(0, 3, "xyz", -1, RFile::UndoSingle);
    doc->SetName(QStringLiteral("xyz.bin"));
    doc->SetModified(true);
    mwtest::Frame f;
    TFormEdit *page = f.main->CreateFileEditor(doc.get(), false, 0, false, 0, 0, true);
    ASSERT_TRUE(page);

    // Static so the capture-less hook lambdas can use them. `answer` picks the save question's
    // reply: 0 saves, -1 cancels, 1 discards. `saveResult` -1 makes each save fail.
    static int asked = 0, saved = 0;
    static int answer = 0, saveResult = -1;
    TFormOrvoEd::AskSaveHook = [](TFormEdit *) { ++asked; return answer; };
    TFormOrvoEd::SaveFileHook = [](TFormEdit *, int kind) {
        EXPECT_EQ(kind, 0);
        ++saved;
        return saveResult;
    };
    // Save fails: nothing closes, no quit.
    EXPECT_FALSE(f.main->QueryCloseAll());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(IsQuitting());
    EXPECT_EQ(gFirstTabWidget->count(), 1);
    // Cancel: the same.
    answer = -1;
    EXPECT_FALSE(f.main->QueryCloseAll());
    // Cancel leaves the save count at 1, so no second save was attempted.
    EXPECT_EQ(saved, 1);
    // Discard: the quit goes on, and the page's view settings are kept.
    answer = 1;
    // The view state below is looked up under this name.
    doc->SetName(QStringLiteral("/tmp/xyz.bin"));
    RList &interfaces = gConfig->FileInterfaces;
    // The last interface in the configured list, so the page's interface differs from the one it
    // opened with.
    auto *other = interfaces.At<RFileInterface>(interfaces.GetCount() - 1);
    ASSERT_EQ(f.main->SetPageInterface(page, other, false, false), 0);
    page->endian = 1;
    EXPECT_TRUE(f.main->QueryCloseAll());
    EXPECT_TRUE(IsQuitting());
    ASSERT_NE(gConfig->FileStates, nullptr);
    int32_t interfaceId = -1;
    int bigEndian = 0;
    // Discarding still records the page's interface id and big-endian flag under its file name.
    EXPECT_GE(gConfig->FileStates->Find(QStringLiteral("/tmp/xyz.bin"), &interfaceId, &bigEndian), 0);
    EXPECT_EQ(interfaceId, other->id);
    EXPECT_EQ(bigEndian, 1);
    TFormOrvoEd::AskSaveHook = nullptr;
    TFormOrvoEd::SaveFileHook = nullptr;
    f.frame.reset();
}

TEST(StartAndQuit, ARunThreadThatDoesNotStopIsLeftAlone)
{
    mwtest::Frame f;
    std::atomic<bool> release{false};
    // Set as the thread's last step: QThread::wait joins inside Qt, where
    // the thread sanitizer cannot see it, and this frame's stack is reused
    // by later tests.
    std::atomic<bool> ended{false};
    // Loops until `release` is set, so the stop below finds it running.
    QThread *run = QThread::create([&release, &ended] {
        while (!release.load())
            QThread::msleep(5);
        ended = true;
    });
    run->start();
    RMainWindowServices::SetRunThread(run);
    // A thread that does not stop gives -1 and stays registered, still running.
    EXPECT_EQ(f.main->StopInterpreterForQuit(), -1);
    EXPECT_TRUE(run->isRunning()) << "never destroyed while it runs";
    EXPECT_EQ(RMainWindowServices::RunThread(), run);
    release = true;
    run->wait();
    EXPECT_TRUE(ended.load());
    // Once the thread has ended, the stop succeeds and clears the registered thread.
    EXPECT_EQ(f.main->StopInterpreterForQuit(), 0);
    EXPECT_EQ(RMainWindowServices::RunThread(), nullptr);
    delete run;
}

TEST(StartAndQuit, AQuestionOfTheStoppedRunIsAnsweredWithItsCancelValue)
{
    mwtest::Frame f;
    RCompileThread *run = f.main->EnsureRunThread();
    RCompileConnect *bridge = run->connect;
    QString result = QStringLiteral("untouched");
    int error = 0;
    std::atomic<bool> asked{false};
    std::atomic<bool> done{false};
    // The worker posts a request that emits a string question. `asked` is set after the emit.
    run->body = [&] {
        bridge->Request([&] {
            emit bridge->onInputString(QStringLiteral("Name"), QStringLiteral("Your name:"),
                                       QString(), &result, &error);
            asked = true;
        });
        done = true;
    };
    run->start();
    // The worker waits on its question; no event has been handled yet.
    while (!asked.load())
        QThread::msleep(1);
    // The stop answers the pending question with the cancel value -90 instead of showing a dialog;
    // `done` shows the worker ran on past its question.
    EXPECT_EQ(f.main->StopInterpreterForQuit(), 0);
    EXPECT_TRUE(done.load());
    EXPECT_EQ(error, -90);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no dialog was shown";
    // DeclineHook is left either unset or returning false, so later runs ask their questions
    // again.
    EXPECT_FALSE(RDialogConnect::DeclineHook && RDialogConnect::DeclineHook())
        << "later questions are asked again";
    run->wait();
    // Cleared so the body's references to this frame's locals are not kept past it.
    run->body = nullptr;
}

TEST(WindowLayout, ARefusedDockStateAndAnOffScreenRectangle)
{
    {
        mwtest::Frame first;
        UseLandedLoaders();
        ASSERT_EQ(first.main->InitializeApplication(), 0);
        ASSERT_TRUE(RConfigFile::Write(*gConfig));
    }
    // A start from kept settings, with a dock the user moved.
    mwtest::Frame f(false);
    UseLandedLoaders();
    ASSERT_EQ(f.main->InitializeApplication(), 0);
    // Moved to the left area and shown, so the first show below must visibly put it back.
    f.main->addDockWidget(Qt::LeftDockWidgetArea, f.main->DockOutput);
    f.main->DockOutput->show();
    RMainWindowState state;
    state.dockState = QByteArray("not a dock state");
    // Far off any screen; the read keeps the 640 x 480 size but moves the frame onto the screen.
    state.rect[0] = 9000;
    state.rect[1] = 7000;
    state.rect[2] = 640;
    state.rect[3] = 480;
    // The dock state bytes are not a valid state.
    f.main->ReadWindowLayout(state, RConfigFile::Version);
    EXPECT_EQ(f.frame->size(), QSize(640, 480));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(screen.intersects(f.frame->geometry())) << "moved onto a screen";
    // The refused state leaves the docks to the default layout of the first show.
    f.main->ApplySettingsOnFirstShow();
    // The refused state leaves the dock the user moved back hidden at the bottom.
    EXPECT_TRUE(f.main->DockOutput->isHidden());
    EXPECT_EQ(f.main->dockWidgetArea(f.main->DockOutput), Qt::BottomDockWidgetArea);
}

// Without a window the repository seams answer inertly; the window puts its
// repository client behind them at start-up and takes it back when it goes.
TEST(StartAndQuit, StartUpInstallsTheRepositoryClient)
{
    RRepositoryAccess *inertAccess = RRepositoryAccess::Get();
    RRepositoryIndex *inertIndex = RRepositoryIndex::Get();
    QString error;
    // With no window, installs fail with an error naming the ID, lookups find nothing, the terms
    // question gives false and the index is empty.
    EXPECT_EQ(inertAccess->InstallEntryById(5, true, false, &error), -1);
    EXPECT_EQ(error, "Could not locate repository ID '5'.");
    EXPECT_FALSE(inertAccess->FindEntry(5, false));
    EXPECT_FALSE(inertAccess->AskRepositoryTerms(0));
    EXPECT_EQ(inertIndex->GetLastRecordId(), -1);
    EXPECT_EQ(inertIndex->GetNumEntries(), 0);
    {
        mwtest::Frame f;
        UseLandedLoaders();
        ASSERT_EQ(f.main->InitializeApplication(), 0);
        // While the frame lives, other access and index objects answer.
        EXPECT_NE(RRepositoryAccess::Get(), inertAccess);
        EXPECT_NE(RRepositoryIndex::Get(), inertIndex);
    }
    // Destroying the frame puts back the same inert objects.
    EXPECT_EQ(RRepositoryAccess::Get(), inertAccess);
    EXPECT_EQ(RRepositoryIndex::Get(), inertIndex);
}

// The first show takes the block-memory limit from the settings (a quarter
// of the memory by default): documents keep their pieces in memory up to
// it, not up to the manager's first floor.
TEST(StartAndQuit, StartUpTakesTheMemoryLimitFromTheSettings)
{
    RSwapFile *swap = RSwapFile::Get();
    const Rint64 before = swap->MemoryLimit();
    // Set to 10,000,000 first, so the greater-than check shows the start replaced it.
    swap->SetMemoryLimit(10000000);
    {
        mwtest::StartedFrame f;
        ASSERT_TRUE(f.started);
        ASSERT_TRUE(gConfig);
        EXPECT_EQ(gConfig->MemoryLimitMode, 1);
        // Mode 1 takes MemoryPercent percent of physical memory, with a floor of 1048576. For
        // example, 25 percent of 8 GiB gives 2 GiB.
        EXPECT_EQ(swap->MemoryLimit(),
                  std::max<Rint64>(1048576, Rint64(gConfig->MemoryPercent / 100.0 *
                                                   double(RPlatform::PhysicalMemory()))));
        EXPECT_GT(swap->MemoryLimit(), 10000000);
    }
    // Put back for later tests.
    swap->SetMemoryLimit(before);
}

// The scripts marked to run at start-up or at exit run in list order on the
// current page, those at exit before the close goes on; a path that cannot
// be expanded stops the walk.
TEST(StartAndQuit, MarkedScriptsRunAtStartUpAndAtExit)
{
    mwtest::Frame f;
    static QStringList runs;
    runs.clear();
    // Records each run request as its kind and file name, and reports success.
    TFormOrvoEd::RunRequestHook = [](int kind, TFormEdit *, const QString &fileName,
                                     const QString &) {
        runs << QString::number(kind) + QLatin1Char(' ') + QFileInfo(fileName).fileName();
        return 0;
    };
    auto add = [](const QString &file, int atStart, int atExit) {
        auto *script = new RScriptRecord;
        script->fileName = file;
        script->runOnStartup = atStart;
        script->runOnShutdown = atExit;
        gConfig->Scripts.Append(script);
    };
    add(QStringLiteral("/s/a.1sc"), 1, 0);
    add(QStringLiteral("/s/b.1sc"), 0, 1);
    add(QStringLiteral("/s/c.1sc"), 1, 1);
    // a and c are marked for start-up, so both run, in list order.
    EXPECT_EQ(f.main->RunStartupScripts(), 0);
    EXPECT_EQ(runs, QStringList({"1 a.1sc", "1 c.1sc"}));
    runs.clear();
    // b and c are marked for exit; they run while the close query goes on, and it still returns
    // true.
    EXPECT_TRUE(f.main->QueryCloseAll());
    EXPECT_EQ(runs, QStringList({"1 b.1sc", "1 c.1sc"}));

    // Deletes each record appended above, then empties the list.
    auto clear = [] {
        for (int i = 0; i < gConfig->Scripts.Count; ++i)
            delete gConfig->Scripts.At<RScriptRecord>(i);
        gConfig->Scripts.Clear();
    };
    clear();
    runs.clear();
    add(QStringLiteral("($NOWHERE)/d.1sc"), 1, 0);
    add(QStringLiteral("/s/e.1sc"), 1, 0);
    // The unexpandable path at the top makes the walk return -1 before anything runs, e.g.
    // included.
    EXPECT_EQ(f.main->RunStartupScripts(), -1);
    EXPECT_TRUE(runs.isEmpty());
    TFormOrvoEd::RunRequestHook = nullptr;
    clear();
    f.frame.reset();
}

TEST(StartAndQuit, WithoutAUserInterfaceNothingIsWrittenAtQuit)
{
    mwtest::Frame f;
    SetNoUserInterface(true);
    QFile::remove(gConfig->ConfigFileName);
    f.main->QuitApplication();
    mwtest::ClearPendingExit();
    // Turned off again before the check, so later tests get a user interface whatever the result.
    SetNoUserInterface(false);
    EXPECT_FALSE(QFileInfo::exists(gConfig->ConfigFileName));
}

TEST(FileDialogs, AnswersComeBackNormalised)
{
    // Pairs of input and expected output. ".." removes the folder before it, "//" and "." go, a
    // trailing slash is dropped and an empty path stays empty.
    const QString cases[][2] = {
        {QStringLiteral("/home/user/docs/../file.txt"), QStringLiteral("/home/user/file.txt")},
        {QStringLiteral("/tmp//a/./b.bin"), QStringLiteral("/tmp/a/b.bin")},
        {QStringLiteral("/tmp/x/../c/"), QStringLiteral("/tmp/c")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RFileDialog::NormalizePath(c[0]), c[1]) << c[0].toStdString();
    // Through the dialog itself: several files, then a cancelled save.
    orvotest::TempDir dir;
    const QString a = dir.file(QStringLiteral("a.bin")), c = dir.file(QStringLiteral("c"));
    ASSERT_TRUE(orvotest::WriteBytes(a, "a") && orvotest::WriteBytes(c, "c"));
    orvotest::FileDialogAnswers dialogs;
    // Queued answers are used in order: this pick for the first dialog, the cancel for the second.
    dialogs.Pick({a, c});
    dialogs.Cancel();
    EXPECT_EQ(RFileDialog::GetOpenFileNames(nullptr, QString(), dir.path(), QString()),
              QStringList({a, c}));
    EXPECT_TRUE(RFileDialog::GetSaveFileName(nullptr, QString(), dir.path(), QString()).isEmpty())
        << "cancelled";
    // `shown` records each dialog the calls opened: the open dialog's start folder, then a save
    // dialog.
    ASSERT_EQ(dialogs.shown.size(), 2);
    EXPECT_EQ(dialogs.shown[0].directory, dir.path());
    EXPECT_EQ(dialogs.shown[1].kind, orvotest::ShownFileDialog::Save);
}

TEST(Theme, FloatingWindowsAndDocksTakeTheTheme)
{
    mwtest::Frame f;
    RFloatingDockWidget *floating = f.main->CreateFloatingTabWindow();
    f.main->ApplyThemeColors(true);
    const RTheme &theme = RTheme::Current();
    // A floating window's host takes the application palette's window colour, while the main
    // window and its docks take theme colours by index.
    EXPECT_EQ(floating->host->palette().color(QPalette::Window),
              theme.GetApplicationPalette().color(QPalette::Window));
    EXPECT_EQ(f.main->palette().color(QPalette::Window), theme.GetColor(0));
    EXPECT_EQ(f.main->DockOutput->palette().color(QPalette::Base), theme.GetColor(82));
    EXPECT_EQ(f.main->statusBar()->palette().color(QPalette::Window), theme.GetColor(9));
    EXPECT_EQ(QGoodWindow::stateHolder()->isCurrentThemeDark(), theme.IsDark());
    // The title bars take their height from the tab height of the theme.
    f.main->UpdateTitleBarHeight(nullptr);
    EXPECT_EQ(f.frame->CentralHolder()->titleBarHeight(),
              floating->host->centralWidgetHolder->titleBarHeight());
}

// At the default size and at 1280x800 the side docks show their first
// two tab labels whole, Find Results opens on at least eight rows and the
// start page shows its entries whole.
TEST(Rendered, DefaultLayoutShowsWholeTabLabelsResultRowsAndStartEntries)
{
    // An invalid QSize skips the resize, so the first pass checks the start-up size itself.
    for (const QSize size : {QSize(), QSize(1280, 800)}) {
        SCOPED_TRACE(size.width());
        mwtest::Frame f;
        ApplyEarlyArgument(QStringLiteral("-resetall"));
        ASSERT_EQ(f.main->InitializeApplication(), 0);
        if (size.isValid())
            f.frame->resize(size);
        f.frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
        QCoreApplication::processEvents();
        int bars = 0;
        // Only visible bars with at least two tabs are checked, and at least two must exist.
        for (QTabBar *bar :
             f.main->findChildren<QTabBar *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!bar->isVisible() || bar->count() < 2)
                continue;
            ++bars;
            int room = bar->width();
            // With more than two tabs, the scroll buttons may take the bar's right edge, so their
            // two widths come off the room tab 1 must fit in.
            if (bar->count() > 2)
                room -= 2 * bar->style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, nullptr,
                                                      bar);
            EXPECT_LE(bar->tabRect(0).x(), 0) << bar->tabText(0).toStdString();
            EXPECT_LE(bar->tabRect(1).right(), room) << bar->tabText(1).toStdString();
        }
        EXPECT_GE(bars, 2);
        f.main->DockOutputFind->show();
        f.main->DockOutputFind->raise();
        QCoreApplication::processEvents();
        const QTableView *table = f.main->DockOutputFind->findChild<QTableView *>();
        ASSERT_NE(table, nullptr);
        // Visible height over default row height, i.e. the number of whole rows shown, must reach
        // 8.
        EXPECT_GE(table->viewport()->height() / table->verticalHeader()->defaultSectionSize(), 8);
        // The start page's entries are whole: paths as long as a user's.
        gConfig->RecentFiles.Clear();
        gConfig->RecentFiles.Add(
            QStringLiteral("/home/someone/projects/firmware/images/boot-loader-v2-release.bin"));
        gConfig->RecentFiles.Add(QStringLiteral(
            "/home/someone/Documents/measurements/2026/november/sensor-log-0042-raw.dat"));
        f.main->ShowStartPage(true, 0, -1);
        QCoreApplication::processEvents();
        const TFormStartup *start = f.main->findChild<TFormStartup *>();
        ASSERT_NE(start, nullptr);
        const auto *list = start->findChild<RTreeView *>(QStringLiteral("ListRecentFiles"));
        ASSERT_TRUE(list);
        ASSERT_TRUE(list->isVisible());
        ASSERT_EQ(list->model()->rowCount(), 2);
        // Each row names its file whole left of the split, with the folder
        // after it.
        const QFontMetrics metrics(list->font());
        for (int i = 0; i < list->model()->rowCount(); ++i) {
            const QModelIndex index = list->model()->index(i, 0);
            const QRect row = list->visualRect(index);
            const QString name = QFileInfo(index.data().toString()).fileName();
            // The name and 8 pixels must fit left of the split, and at least 100 pixels must
            // remain between the split and the row's right edge for the folder.
            EXPECT_LE(metrics.horizontalAdvance(name) + 8, list->splitPosition)
                << name.toStdString();
            EXPECT_LT(list->splitPosition, row.right() - 100);
            EXPECT_LE(row.right(), list->viewport()->width());
            EXPECT_GE(row.height(), metrics.height());
        }
        gConfig->RecentFiles.Clear();
    }
}

TEST(Rendered, FrameAfterALayoutResetAndItsCaptionButtons)
{
    mwtest::Frame f;
    ApplyEarlyArgument(QStringLiteral("-resetall"));
    ASSERT_EQ(f.main->InitializeApplication(), 0);
    f.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
    QCoreApplication::processEvents();
    const QImage image = f.frame->grab().toImage();
    // The reset gives the 1180 x 740 frame and a 36-pixel title bar.
    ASSERT_EQ(image.size(), QSize(1180, 740));
    EXPECT_EQ(f.frame->CentralHolder()->titleBarHeight(), 36);

    // The caption glyphs: columns of the title bar's middle rows that hold
    // a pixel unlike the bar's colour, grouped into marks.
    const QRgb bar = image.pixel(image.width() - 3, 3);
    // A column counts as marked when any pixel in rows 8 to 27 differs from the bar colour by more
    // than 90 in summed red, green and blue.
    auto differs = [&](int x) {
        const QColor b(bar);
        for (int y = 8; y < 28; ++y) {
            const QColor c(image.pixel(x, y));
            if (std::abs(c.red() - b.red()) + std::abs(c.green() - b.green()) +
                    std::abs(c.blue() - b.blue()) > 90)
                return true;
        }
        return false;
    };
    QList<double> centres;
    int start = -1;
    // Scans the rightmost 138 pixels (three times 46). Each run of marked columns becomes one
    // centre. E.g. marked columns 1100 to 1109, with 1110 unmarked, give (1100 + 1110 - 1) / 2 =
    // 1104.5.
    for (int x = image.width() - 3 * 46; x < image.width(); ++x) {
        const bool on = differs(x);
        if (on && start < 0)
            start = x;
        if ((!on || x == image.width() - 1) && start >= 0) {
            centres << (start + x - 1) / 2.0;
            start = -1;
        }
    }
    ASSERT_EQ(centres.size(), 3) << "minimise, maximise and close glyphs";
    // Neighbouring glyph centres 46 pixels apart, within 1.5.
    EXPECT_NEAR(centres[1] - centres[0], 46, 1.5);
    EXPECT_NEAR(centres[2] - centres[1], 46, 1.5);
    f.frame->hide();
}

// Breakpoints set in a script come back with the next start while the
// settings keep them, and not when they do not.
TEST(WindowLayout, BreakpointsComeBackWhenTheSettingsKeepThem)
{
    orvotest::TempDir dir;
    const QString name = dir.file(QStringLiteral("kept.1sc"));
    ASSERT_TRUE(orvotest::WriteBytes(name, "int a = 1;\na = 2;\na = 3;\n"));
    auto open = [&name](TFormOrvoEd *w) {
        TFormEdit *page = nullptr;
        QString path = name;
        w->OpenFile(true, path, nullptr, false, 1, false, false, nullptr, -1, -1, -1, -1, true, -1,
                    &page);
        return page;
    };
    // Passes first with breakpoints kept in the settings, then without.
    for (const int keep : {1, 0}) {
        SCOPED_TRACE(keep);
        {
            mwtest::Frame f;
            UseLandedLoaders();
            ASSERT_EQ(f.main->InitializeApplication(), 0);
            gConfig->BreakpointsPersistent = keep;
            TFormEdit *page = open(f.main);
            ASSERT_TRUE(page);
            f.main->SetCurrentFile(page, true);
            f.main->On_BreakpointToggle(1, 1);
            f.main->On_BreakpointToggle(2, 1);
            ASSERT_TRUE(page->breakpointList && page->breakpointList->HasLine(2));
            // Written while the page is still open, before it closes.
            ASSERT_TRUE(RConfigFile::Write(*gConfig));
            f.main->CloseFile(page, true, false, 0);
        }
        mwtest::Frame g(false);
        UseLandedLoaders();
        ASSERT_EQ(g.main->InitializeApplication(), 0);
        TFormEdit *page = open(g.main);
        ASSERT_TRUE(page);
        const bool one = page->breakpointList && page->breakpointList->HasLine(1);
        const bool two = page->breakpointList && page->breakpointList->HasLine(2);
        // Both lines come back only when the first start kept breakpoints.
        EXPECT_EQ(one, keep == 1);
        EXPECT_EQ(two, keep == 1);
        g.main->CloseFile(page, true, false, 0);
    }
}
