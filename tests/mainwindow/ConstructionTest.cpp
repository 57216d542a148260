// What the main window's construction leaves behind, and how other threads
// reach it.
#include "MainWindowTestSupport.h"
#include "base/threads/RUiEarlySink.h"
#include "base/threads/RUiHooks.h"
#include "mainwindow/RMessageBoxes.h"
#include "editor/REditActions.h"
#include "document/RFile.h"
#include "frameless/CaptionButton.h"
#include "frameless/QGoodCentralWidget.h"
#include "frameless/TitleBar.h"
#include "widgets/RStatusLabel.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolBar>
#include <QMenu>
#include <QLabel>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <QThread>
#include <atomic>

TEST(MainConstruction, ToolbarsTabGroupAndFirstDocumentId)
{
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    EXPECT_EQ(gMainWindow, w);
    EXPECT_EQ(gMainFrame, f.frame.get());
    for (RToolBar *bar : {w->ToolBarPrint, w->ToolBarBookmarks, w->ToolBarScripts,
                          w->ToolBarTemplates, w->ToolBarFont, w->ToolBarEndian, w->ToolBarDebug})
        EXPECT_TRUE(bar->isHidden()) << bar->objectName().toStdString();
    for (RToolBar *bar : {w->ToolBarFile, w->ToolBarEdit, w->ToolBarSearch, w->ToolBarRun,
                          w->ToolBarView, w->ToolBarTools, w->ToolBarPause, w->ToolBarNavigation})
        EXPECT_FALSE(bar->isHidden()) << bar->objectName().toStdString();
    EXPECT_EQ(gToolBars[0], w->ToolBarFile);
    EXPECT_EQ(gToolBars[14], w->ToolBarNavigation);

    ASSERT_NE(gMainTabStack, nullptr);
    EXPECT_EQ(gMainTabStack->GetCount(), 1);
    EXPECT_EQ(gMainTabStack->GetTabWidget(0)->count(), 0);
    EXPECT_EQ(gFirstTabWidget, gMainTabStack->GetTabWidget(0));

    // Slot 0 of the open-file list is no document: the first one gets id 1.
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    EXPECT_EQ(doc->FileId(), 1);

    // The special buttons are where the toolbars expect them.
    auto *newButton = w->findChild<QWidget *>(QStringLiteral("ButtonFileNew"));
    ASSERT_NE(newButton, nullptr);
    EXPECT_EQ(w->ToolBarRun->actions().size(), 2);
    EXPECT_EQ(w->GetDockCount(), 19);
    EXPECT_EQ(w->DockAt(0), w->DockWorkspace);
    EXPECT_EQ(w->DockAt(18), w->DockOutputDisasm);
}

// The frame's title bar keeps the program's icon for its icon slot, which
// stays hidden: the icon button of the bar's own row shows it once.
TEST(MainConstruction, TheTitleBarsIconIsTheProgramsAndShowsOnce)
{
    mwtest::Frame f;
    f.frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.frame.get()));
    QGoodCentralWidget *holder = f.frame->CentralHolder();
    ASSERT_TRUE(holder);
    IconWidget *icon = holder->titleBar()->iconWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !icon->pixmap().isNull(); }));
    const QImage expected = QIcon(QStringLiteral(":/Icons/resources/orvo_icon_32x32.png"))
                                .pixmap(16, 16)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(icon->pixmap().toImage().convertToFormat(QImage::Format_ARGB32), expected);
    EXPECT_FALSE(icon->isVisible());
}

TEST(MainConstruction, ShortcutsTitlesAndPlatformActions)
{
    AdministratorCheck = [] { return false; };
    mwtest::Frame f;
    AdministratorCheck = nullptr;
    TFormOrvoEd *w = f.main;
    const struct
    {
        QAction *action;
        const char *key;
    } keys[] = {
        {w->ActionSearchGoto, "Ctrl+L"},           {w->ActionViewWorkspaceAll, "Alt+Shift+1"},
        {w->ActionViewInspectorAll, "Alt+Shift+2"}, {w->ActionViewOutputAll, "Alt+Shift+3"},
        {w->ActionViewTemplate, "Alt+Shift+4"},    {w->ActionViewFloatingAll, "Alt+Shift+5"},
        {w->ActionDebugStepOver, "Ctrl+7"},        {w->ActionDebugStepInto, "Ctrl+8"},
        {w->ActionDebugStepOut, "Ctrl+9"},         {w->ActionEditPropertiesHidden, "Alt+Return"},
        {w->ActionSelectLine, "Ctrl+\\"},          {w->ActionToolsCompareFiles, "Ctrl+Shift+M"},
    };
    for (const auto &k : keys)
        EXPECT_EQ(k.action->shortcut(), QKeySequence(QString::fromLatin1(k.key)))
            << k.action->objectName().toStdString();
    // The keypad's Enter stays the editor's new line.
    EXPECT_EQ(w->ActionEditInsert->shortcuts(), QList<QKeySequence>({QKeySequence(Qt::Key_Insert)}));
    EXPECT_TRUE(ActionEditorNewLine->shortcuts().contains(QKeySequence(Qt::Key_Enter)));
    EXPECT_TRUE(w->ActionEditClipboard8->shortcut().isEmpty());
    EXPECT_EQ(w->ActionFileSave->shortcut(), QKeySequence(QKeySequence::Save));
    EXPECT_EQ(w->ActionEditCopy->shortcuts(), QKeySequence::keyBindings(QKeySequence::Copy));
    EXPECT_EQ(w->ActionSearchGoto->shortcutContext(), Qt::ApplicationShortcut);

    EXPECT_TRUE(w->MenuView->title().endsWith(QChar(0x200C)));
    EXPECT_EQ(w->ActionEditClipboardWindows->text(), QStringLiteral("&System Clipboard"));
    EXPECT_TRUE(w->ActionFileOpenProcess->isVisible());
    const QAction *const userClipboards[] = {
        w->ActionEditClipboard1, w->ActionEditClipboard2, w->ActionEditClipboard3,
        w->ActionEditClipboard4, w->ActionEditClipboard5, w->ActionEditClipboard6,
        w->ActionEditClipboard7, w->ActionEditClipboard8, w->ActionEditClipboard9};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(userClipboards[i]->text(), QStringLiteral("User Clipboard &%1").arg(i + 1));
    for (QAction *hidden :
         {w->ActionFileEmailFile, w->ActionEditInsertSymbol, w->ActionViewGotoDefinition}) {
        EXPECT_FALSE(hidden->isVisible());
        EXPECT_EQ(hidden->statusTip(), QStringLiteral("1"));
    }
    // Not run as the administrator: the restart entry is offered.
    EXPECT_TRUE(w->ActionFileRestartAsAdmin->isEnabled());
    // The keys that work without a menu entry belong to the window.
    EXPECT_TRUE(w->actions().contains(w->ActionEditInsert));
    EXPECT_TRUE(w->actions().contains(w->ActionDebugRunToCursor));
}

// A toolbar layout may name commands that have no work to do; they load
// without showing a dead button.
TEST(MainConstruction, CommandsWithoutWorkShowNoButtonOnAToolbar)
{
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    QToolBar bar;
    for (QAction *a : {w->ActionViewRefresh, w->ActionToolsEditConverters, w->ActionHelpTips,
                       w->ActionFloatingAllowDocking, w->ActionEditInsertSymbol})
        bar.addAction(a);
    bar.addAction(w->ActionFileSave);
    bar.show();
    for (QAction *a : bar.actions()) {
        SCOPED_TRACE(a->objectName().toStdString());
        QWidget *button = bar.widgetForAction(a);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->isVisible(), a == w->ActionFileSave);
    }
}

TEST(MainConstruction, UnderTheRootSeamRestartAsAdministratorIsDisabled)
{
    AdministratorCheck = [] { return true; };
    mwtest::Frame f;
    AdministratorCheck = nullptr;
    EXPECT_TRUE(gIsAdministrator);
    EXPECT_FALSE(f.main->ActionFileRestartAsAdmin->isEnabled());
    EXPECT_EQ(f.main->ActionFileRestartAsAdmin->text(),
              QStringLiteral("Restart as &Administrator... (Admin Active)"));
    gIsAdministrator = false;
}

TEST(MainConstruction, EarlyArgumentsMatchByPrefixInAnyCase)
{
    const struct
    {
        const char *argument;
        bool docks, all, warnings;
    } cases[] = {
        {"-RESETALL", false, true, false},    {"-resetallnow", false, true, false},
        {"-ResetDocks", true, false, false},  {"-nowarnings", false, false, true},
        {"-reset", false, false, false},      {"resetall", false, false, false},
    };
    for (const auto &c : cases) {
        ResetMainWindowOptions();
        SetNoWarningsMode(false);
        ApplyEarlyArgument(QString::fromLatin1(c.argument));
        EXPECT_EQ(IsResetDocksOption(), c.docks) << c.argument;
        EXPECT_EQ(IsResetAllOption(), c.all) << c.argument;
        EXPECT_EQ(IsNoWarningsMode(), c.warnings) << c.argument;
    }
    ResetMainWindowOptions();
    SetNoWarningsMode(false);
}

// A window that quit, asked for a restart or was reset leaves none of it to
// the next window of the process.
TEST(MainConstruction, ANewWindowStartsWithNoQuitRestartOrResetPending)
{
    {
        mwtest::Frame f;
        ApplyEarlyArgument(QStringLiteral("-resetall"));
        ApplyEarlyArgument(QStringLiteral("-resetdocks"));
        SetRestartMode(104);
        SetQuitting();
    }
    mwtest::Frame g;
    EXPECT_FALSE(IsQuitting());
    EXPECT_EQ(GetRestartMode(), 0);
    EXPECT_FALSE(IsResetAllOption());
    EXPECT_FALSE(IsResetDocksOption());
}

// The states a window's session gathered do not reach the next window: with
// no settings file it starts from the built-in ones, as a new process does.
TEST(MainConstruction, ANewWindowStartsFromTheBuiltInStates)
{
    {
        mwtest::Frame f;
        RStateBlocks::BuiltIn<RExplorerState>(3)->directoryHistory << QStringLiteral("/seen");
        RStateBlocks::BuiltIn<RMainWindowState>(1)->maximised = 1;
    }
    EXPECT_TRUE(RStateBlocks::BuiltIn<RExplorerState>(3)->directoryHistory.isEmpty());
    mwtest::Frame g;
    EXPECT_TRUE(RStateBlocks::BuiltIn<RExplorerState>(3)->directoryHistory.isEmpty());
    EXPECT_EQ(RStateBlocks::BuiltIn<RMainWindowState>(1)->maximised, 0);
}

TEST(MainConstruction, AWorkersErrorBoxBlocksItAndItsStatusTextsArriveInOrder)
{
    mwtest::Frame f;
    std::atomic<int> stage{0};
    QThread *worker = QThread::create([&stage] {
        for (int i = 0; i < 20; ++i)
            ReplaceStatusMessage(QStringLiteral("step %1").arg(i));
        stage = 1;
        ShowError(QStringLiteral("Disk on fire."));
        stage = 2;
    });
    QString shown;
    bool blockedWhileShown = false;
    // While the box is up the worker waits on it.
    auto *probe = new QTimer;
    QObject::connect(probe, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        probe->stop();
        shown = box->text();
        QTest::qWait(100);
        blockedWhileShown = stage.load() == 1;
        EXPECT_EQ(f.main->GetStatusMessage(), QStringLiteral("step 19"));
        ASSERT_FALSE(box->buttons().isEmpty());
        box->buttons().first()->click();
    });
    probe->start(10);
    worker->start();
    QTRY_COMPARE_WITH_TIMEOUT(stage.load(), 2, 10000);
    worker->wait();
    delete worker;
    delete probe;
    EXPECT_TRUE(blockedWhileShown);
    EXPECT_EQ(shown, QStringLiteral("Error: Disk on fire."));
}

// A box shows its text as written and lets it be selected; with floating tab
// groups as windows of their own it stays above them.
TEST(MainConstruction, MessageBoxesShowTheTextAsWrittenAndStayOnTopOfTabGroups)
{
    mwtest::Frame f;
    const int savedStyle = gConfig->TabGroupStyle;
    for (const int style : {0, 1}) {
        gConfig->TabGroupStyle = style;
        QString title, label;
        Qt::TextFormat format = Qt::AutoText;
        Qt::TextInteractionFlags interaction;
        bool onTop = false;
        QStringList captions;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            format = box->textFormat();
            interaction = box->textInteractionFlags();
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            for (QAbstractButton *b : box->buttons())
                captions << b->text();
            if (auto *l = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
                label = l->text();
            box->buttons().first()->click();
        });
        ShowWarning(QStringLiteral("<b>data.bin</b> & more"));
        SCOPED_TRACE(style);
        EXPECT_EQ(title, QStringLiteral("Orvo Editor"));
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(label, QStringLiteral("Warning: <b>data.bin</b> & more"));
        EXPECT_TRUE(interaction.testFlag(Qt::TextSelectableByMouse));
        EXPECT_EQ(captions, QStringList{QStringLiteral("&OK")});
        EXPECT_EQ(onTop, style != 0);
    }
    gConfig->TabGroupStyle = savedStyle;
}

// Each button answers its own value, in the order asked for: two buttons
// answer 0 and 0x1000, yes and no keep theirs, and a value past those
// still shows and answers.
TEST(MainConstruction, MessageBoxButtonsAnswerTheirValuesInTheirOrder)
{
    mwtest::Frame f;
    struct Case
    {
        int click; // index of the button clicked
        int expected;
    };
    for (const Case c : {Case{0, 0}, Case{1, 0x1000}, Case{2, 5}, Case{3, 6}}) {
        QStringList captions;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            QAbstractButton *clicked = nullptr;
            for (const char *caption : {"&Open", "Open &All", "&Yes", "&No"}) {
                QAbstractButton *b = nullptr;
                for (QAbstractButton *each : box->buttons())
                    if (each->text() == QLatin1String(caption))
                        b = each;
                ASSERT_NE(b, nullptr) << caption;
                if (captions.size() == c.click)
                    clicked = b;
                captions << b->text();
            }
            // Left to right as asked.
            QList<QPushButton *> shown = box->findChildren<QPushButton *>();
            std::sort(shown.begin(), shown.end(), [](QPushButton *a, QPushButton *b) {
                return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
            });
            QStringList order;
            for (QPushButton *each : shown)
                order << each->text();
            EXPECT_EQ(order, captions);
            QTest::mouseClick(clicked, Qt::LeftButton);
        });
        const int answer = ShowMessageBox(
            4, QStringLiteral("Open?"), RMessageButton(QStringLiteral("&Open"), 0),
            RMessageButton(QStringLiteral("Open &All"), 0x1000),
            RMessageButton(QStringLiteral("&Yes"), 5), RMessageButton(QStringLiteral("&No"), 6));
        EXPECT_EQ(answer, c.expected) << c.click;
    }
    // A caller's own answer code past the roles still gives a button.
    int buttons = 0;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        buttons = int(box->buttons().size());
        box->buttons().last()->click();
    });
    ShowMessageBox(4, QStringLiteral("Pick"), RMessageButton(QStringLiteral("&One"), 0),
                   RMessageButton(QStringLiteral("&Twelve"), 12));
    EXPECT_EQ(buttons, 2);
}

// Before the main window exists, start-up's boxes show on their own: no
// parent, the program's icon, the text as written; an error so shown is
// not a silent one, so the exit code stays.
TEST(MainConstruction, AStartupBoxShowsAloneWithTheProgramIcon)
{
    ASSERT_FALSE(RUiHooks::HasMainWindow());
    const bool savedNoWarnings = IsNoWarningsMode();
    const int savedExitCode = GetExitCode();
    SetNoWarningsMode(false);
    SetExitCode(0);
    InstallStartupMessageBoxes();
    const QIcon programIcon(QStringLiteral(":/Icons/resources/orvo_icon_32x32.png"));
    ASSERT_FALSE(programIcon.isNull());
    bool shown = false, parentless = false, sameIcon = false;
    QString text;
    // Owned here: it must not fire later when no box came.
    QTimer answer;
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = box->isVisible();
        parentless = box->parentWidget() == nullptr;
        text = box->text();
        sameIcon = box->windowIcon().pixmap(32).toImage() == programIcon.pixmap(32).toImage();
        box->buttons().first()->click();
    });
    answer.start(0);
    ShowError(QStringLiteral("The settings folder cannot be read."));
    answer.stop();
    SetEarlyMessageSink(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(parentless);
    EXPECT_TRUE(sameIcon);
    EXPECT_EQ(text, QStringLiteral("Error: The settings folder cannot be read."));
    EXPECT_EQ(GetExitCode(), 0);
    // With "-nowarnings" nothing shows, and the error fails the run.
    SetNoWarningsMode(true);
    InstallStartupMessageBoxes();
    ShowError(QStringLiteral("Again."));
    SetEarlyMessageSink(nullptr);
    EXPECT_EQ(GetExitCode(), -100);
    SetExitCode(savedExitCode);
    SetNoWarningsMode(savedNoWarnings);
}
