// Construction of the frame and the main window, the signals that other
// threads use to reach the window, and the process-wide shutdown state.
#include "mainwindow/TFormOrvoEd.h"

#include "base/files/RSystemUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RFileInterface.h"
#include "config/RStateBlocks.h"
#include "document/RClipboardGeneric.h"
#include "document/RFile.h"
#include "document/RSwapFile.h"
#include "editor/REditActions.h"
#include "find/TFormFindBar.h"
#include "find/TFormGotoBar.h"
#include "find/TFormSelectBar.h"
#include "frameless/QGoodCentralWidget.h"
#include "lang/interp/RBreakpoints.h"
#include "lang/interp/RDebugState.h"
#include "mainwindow/RMainWindowServices.h"
#include "page/TFormEdit.h"
#include "tools/RPageSetupSettings.h"
#include "ui/RWidgetHelpers.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RStatusLabel.h"
#include "widgets/RTabHost.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"
#include "widgets/RToolButton.h"
#include "workspace/RProject.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>

#include <unistd.h>

// Hands the bars inside a window or group that goes back to the main
// window (defined with the tab groups).
void KeepTabGroupToolbars(QWidget *leaving, QWidget *home, std::initializer_list<QWidget *> tools);

TFormOrvoEd *gMainWindow = nullptr;
TFormOrvoEdWindow *gMainFrame = nullptr;
TFormEdit *gCurrentEditor = nullptr;
RTabWidget *gCurrentTabWidget = nullptr;
RTabWidgetStack *gCurrentTabStack = nullptr;
RTabWidgetStack *gMainTabStack = nullptr;
RTabWidget *gFirstTabWidget = nullptr;
RList *gEditorList = nullptr;
RToolBar *gToolBars[15] = {};
bool gIsAdministrator = false;
QWidget *gDockPanels[19] = {};

namespace {
bool sQuitting = false;
int sRestartMode = 0;
bool sNoUserInterface = false;
bool sResetDocks = false;
bool sResetAll = false;
RMainWindowStartupHooks sStartupHooks;
} // namespace

bool IsQuitting()
{
    return sQuitting;
}

void SetQuitting()
{
    sQuitting = true;
}

int GetRestartMode()
{
    return sRestartMode;
}

void SetRestartMode(int mode)
{
    sRestartMode = mode;
}

bool IsNoUserInterface()
{
    return sNoUserInterface;
}

void SetNoUserInterface(bool on)
{
    sNoUserInterface = on;
}

bool IsResetDocksOption()
{
    return sResetDocks;
}

bool IsResetAllOption()
{
    return sResetAll;
}

void ResetMainWindowOptions()
{
    sQuitting = false;
    sRestartMode = 0;
    sResetDocks = false;
    sResetAll = false;
}

void ApplyEarlyArgument(const QString &a)
{
    if (a.left(11).compare(QLatin1String("-resetdocks"), Qt::CaseInsensitive) == 0)
        sResetDocks = true;
    else if (a.left(9).compare(QLatin1String("-resetall"), Qt::CaseInsensitive) == 0)
        sResetAll = true;
    else if (a.left(11).compare(QLatin1String("-nowarnings"), Qt::CaseInsensitive) == 0)
        SetNoWarningsMode(true);
}

void SetMainWindowStartupHooks(const RMainWindowStartupHooks &hooks)
{
    sStartupHooks = hooks;
}

const RMainWindowStartupHooks &GetMainWindowStartupHooks()
{
    return sStartupHooks;
}

// ---- The frame

TFormOrvoEdWindow::TFormOrvoEdWindow(QWidget *parent) : QGoodWindow(parent)
{
    gMainFrame = this;
    setWindowIcon(QIcon(QStringLiteral(":/Icons/resources/orvo_icon_32x32.png")));
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Types carried by queued signals between threads.
    qRegisterMetaType<TFormEdit *>("TFormEdit*");
    qRegisterMetaType<RFile *>("RFile*");
    qRegisterMetaType<REditPage *>("REditPage*");
    qRegisterMetaType<void *>("RProcess*");
    qRegisterMetaType<void *>("RFindRanges*");

    // The left side of the title bar: icon, title, tabs.
    auto *left = new QWidget;
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addItem(new QSpacerItem(6, 6, QSizePolicy::Minimum, QSizePolicy::Fixed));
    auto *rowWidget = new QWidget(left);
    column->addWidget(rowWidget);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addItem(new QSpacerItem(8, 8, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_iconButton = new RToolButton(rowWidget);
    m_iconButton->setIcon(QIcon(QStringLiteral(":/Icons/resources/orvo_icon_20x20.png")));
    m_iconButton->setIconSize(QSize(20, 20));
    m_iconButton->setAutoRaise(true);
    m_iconButton->setContextMenuPolicy(Qt::CustomContextMenu);
    m_iconButton->setToolTip(QStringLiteral(
        "<font size='+2'>Orvo Editor</font><br><font size='-1'>Pro Text/Hex Editor</font><br><br>"
        "Left Click=Startup Page"));
    row->addWidget(m_iconButton);
    row->addItem(new QSpacerItem(4, 8, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_titleLabel = new RLabelTitle(rowWidget);
    m_titleLabel->hide();
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(m_titleLabel, 1);
    row->addItem(new QSpacerItem(4, 8, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_titleBarTabs = new RTitleBarTabs(rowWidget);
    m_titleBarTabs->hide(); // until tabs go there
    row->addWidget(m_titleBarTabs);
    m_plainLabel = new QLabel(rowWidget);
    m_plainLabel->hide();
    // The project name keeps clear of the caption buttons.
    m_plainLabel->setContentsMargins(0, 0, 12, 0);
    m_plainLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_plainLabel);

    // The main form inside the frame.
    m_main = new TFormOrvoEd(this);
    m_main->setWindowFlags(Qt::WindowFlags());
    gMainWindow = m_main;

    m_holder = new QGoodCentralWidget(this);
    m_holder->setCentralWidget(m_main);
    m_holder->setTitleVisible(false);
    m_holder->SetIconVisibilityFlags(false);
    m_holder->setCaptionButtonWidth(46);
    m_holder->setTitleBarHeight(36);
    setCentralWidget(m_holder);
    m_holder->setLeftTitleBarWidget(left, false);
    if (gMainTabStack) {
        gMainTabStack->titleBarTabs = m_titleBarTabs;
        m_titleBarTabs->linkedStack = gMainTabStack;
    }
    ApplyCaptionColors(this);

    // Title bar clicks go to the main form.
    connect(this, &QGoodWindow::titleBarClicked, m_main, &TFormOrvoEd::On_TitleBarClicked);
    connect(m_iconButton, &QToolButton::clicked, m_main, &TFormOrvoEd::On_TitleBarButtonClicked);
    connect(m_iconButton, &RToolButton::doubleClicked, m_main,
            &TFormOrvoEd::On_TitleBarButtonDoubleClicked);
    connect(m_iconButton, &QWidget::customContextMenuRequested, m_main,
            &TFormOrvoEd::On_TitleBarButtonRightClicked);
}

TFormOrvoEdWindow::~TFormOrvoEdWindow()
{
    // The title-bar holder watches this window: it goes while the window
    // is still whole.
    delete m_holder;
    m_holder = nullptr;
    m_main = nullptr;
    if (gMainFrame == this)
        gMainFrame = nullptr;
    // The state rows held this window's layout and its panels' and dialogs'
    // choices (kept in the settings file when it closed), some through
    // blocks it installed: the next window starts from the built-in ones
    // and reads its own settings.
    RStateBlocks::ResetAll();
}

void TFormOrvoEdWindow::UpdateTitleText()
{
    m_titleLabel->setText(windowTitle());
    ShowTitleOrTabs();
}

void TFormOrvoEdWindow::ShowTitleOrTabs()
{
    const bool tabs = gMainTabStack && !gMainTabStack->IsEmpty() && m_main &&
                      m_main->IsTitleBarTabsActive();
    if (m_titleLabel->isHidden() != tabs)
        m_titleLabel->setVisible(!tabs);
    if (m_titleBarTabs->isHidden() == tabs)
        m_titleBarTabs->setVisible(tabs);
}

void TFormOrvoEdWindow::closeEvent(QCloseEvent *event)
{
    m_main->closeEvent(event);
}

// ---- The main window

TFormOrvoEd::TFormOrvoEd(QWidget *parent) : QMainWindow(parent)
{
    m_changeTimer = new QTimer(this);
    m_appUpdateTimer = new QTimer(this);
    m_templateResultsTimer = new QTimer(this);
    m_templateResultsTimer->setObjectName(QStringLiteral("TemplateResultsTimer"));
    m_updateTimer = new QTimer(this);

    InitMainWindowResources();
    setupUi(this);

    gMainWindow = this;
    InitPageSetupDefaults();
    setAttribute(Qt::WA_AlwaysShowToolTips);
    setAutoFillBackground(true);

    // Colour pairs start cleared; the theme is the current one.
    m_findPair = RColor();
    m_secondPair = RColor();
    m_startPagePair = RColor();
    m_recoveryState = -1;
    CreateRecoveryManager();

    // Menus show no icons.
    QApplication::setAttribute(Qt::AA_DontShowIconsInMenus, true);
    for (QMenu *menu : {MenuFileNew, MenuOpenRecent, MenuClipboard, MenuInsertOverwrite,
                        MenuViewWorkspace, MenuViewInspector, MenuViewOutput, MenuViewFloatingTabs,
                        MenuProjectAdd, MenuOpenRecentProjects})
        menu->setIcon(QIcon());

    m_clipboard = new RClipboardGeneric;
    TFormEdit::SetClipboard(m_clipboard);

    ProcessEarlyArguments();

    // The application-wide event filter (input swallowed during long
    // operations arrives with the command pieces).
    qApp->installEventFilter(this);

    if (!gEditorList)
        gEditorList = new RList;
    RFile::OpenFiles();
    RSwapFile::Create();
    for (QMenu *&menu : m_statusMenus)
        menu = NewStatusMenu();
    m_statusMenus[4]->addAction(ActionFileManageRecovery);
    m_breakpoints = new RBreakpointSets;
    m_debugState = new RDebugState;
    setAcceptDrops(true);
    RToolBar *const bars[15] = {ToolBarFile,      ToolBarEdit,  ToolBarSearch,    ToolBarPrint,
                                ToolBarBookmarks, ToolBarRun,   ToolBarView,      ToolBarFont,
                                ToolBarEndian,    ToolBarTools, ToolBarScripts,   ToolBarTemplates,
                                ToolBarPause,     ToolBarDebug, ToolBarNavigation};
    for (int i = 0; i < 15; ++i)
        gToolBars[i] = bars[i];

    // Already running as root: no restart as administrator.
    if (AdministratorCheck ? AdministratorCheck() : IsRoot()) {
        gIsAdministrator = true;
        ActionFileRestartAsAdmin->setEnabled(false);
        ActionFileRestartAsAdmin->setText(
            QStringLiteral("Restart as &Administrator... (Admin Active)"));
    }

    // These toolbars start hidden.
    for (RToolBar *bar : {ToolBarPrint, ToolBarBookmarks, ToolBarScripts, ToolBarTemplates,
                          ToolBarFont, ToolBarEndian, ToolBarDebug})
        bar->hide();

    // The tab stack, linked to the title bar tabs where the frame has them.
    gMainTabStack = new RTabWidgetStack(this);
    gCurrentTabStack = gMainTabStack;
    if (gMainFrame && gMainFrame->TitleBarTabs()) {
        gMainTabStack->titleBarTabs = gMainFrame->TitleBarTabs();
        gMainFrame->TitleBarTabs()->linkedStack = gMainTabStack;
    }
    gFirstTabWidget = CreateTabGroupWidget(gMainTabStack, -1, false, true);
    gCurrentTabWidget = gFirstTabWidget;
    m_centralStack = new QStackedWidget(this);
    m_centralStack->addWidget(gMainTabStack);
    setCentralWidget(m_centralStack);

    // Every interface the engines, pages and panels call, in one place:
    // after the recovery manager and the tab stack, which some of them hand
    // out, and before the panels, which read their hosts as they are made.
    m_services = new RMainWindowServices(this);
    m_services->Install();

    UnbindToolbarsOnDestroy();
    InsertSpecialButtons();
    BuildEditorContextMenu();
    InstallContextMenus();

    CreateDockPanelContents();

    MenuView->setTitle(MenuView->title() + QChar(0x200C));

    ApplyStandardShortcuts();
    ConnectCopyAsCommands();
    HideWebCommandsWithoutAddress();

    HideAction(ActionEditInsertSymbol);
    HideAction(ActionViewGotoDefinition);
    HideAction(ActionViewGotoDeclaration);
    // Kept only so that stored toolbar and menu layouts naming them still
    // load; they have no work to do, so they never show as a button.
    HideAction(ActionViewRefresh);
    HideAction(ActionToolsEditConverters);
    HideAction(ActionHelpTips);
    HideAction(ActionFloatingAllowDocking);

    // Actions in no visible menu or toolbar: their keys work only while the
    // window holds them.
    addActions({ActionEditInsert, ActionFormatDeleteLeftWord, ActionFormatDeleteRightWord,
                ActionViewFontHidden, ActionEditPropertiesHidden, ActionViewFileBarOld,
                ActionSelectGotoStart, ActionSelectGotoEnd, ActionDebugRunToCursor,
                ActionTemplateRunPopup, ActionTemplateRunOffset, ActionViewHighlightAdd});

    // The window's own actions only: the panels' and grids' actions
    // keep their narrower contexts, or their keys (Ctrl+C of every result
    // grid) would be ambiguous with the window's everywhere and neither
    // would fire. Window actions a panel already bound to its grid (the
    // compare keys) stay the grid's.
    for (QAction *action : findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly))
        if (action->shortcutContext() != Qt::WidgetShortcut)
            action->setShortcutContext(Qt::ApplicationShortcut);

    // The editor's actions are process-wide: made once, they must outlive
    // any one window (the program entry makes them with its frame first).
    CreateEditorActions(QCoreApplication::instance());

    CreateStatusFields();
    UpdateStatusBarToolTips();
    SetStatusMinimumWidths();

    // What this platform does not offer.
    HideAction(ActionFileEmailFile);

    ActionEditClipboardWindows->setText(QStringLiteral("&System Clipboard"));
    // The last entry of the status bar's Convert to menu opens the Convert
    // dialog for any other set.
    ActionViewCharSetMore->setText(QStringLiteral("&More..."));

    m_floatingDockMenu = new QMenu(this);
    m_floatingDockMenu->addAction(ActionFloatingAllowDocking);

    connect(m_changeTimer, &QTimer::timeout, this, &TFormOrvoEd::On_CheckChangeTimer_timeout);
    connect(m_appUpdateTimer, &QTimer::timeout, this, &TFormOrvoEd::On_AppUpdateTimer_timeout);
    connect(m_templateResultsTimer, &QTimer::timeout, this,
            &TFormOrvoEd::On_TemplateResultsUpdateTimer_timeout);
    connect(m_updateTimer, &QTimer::timeout, this, &TFormOrvoEd::On_UpdateTimer_timeout);
    m_updateTimer->setSingleShot(true);
    m_appUpdateTimer->start(600000);

    ConnectSignals();

    // Leaving and returning to the application.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            &TFormOrvoEd::On_AppStateChanged);
}

TFormOrvoEd::~TFormOrvoEd()
{
    // Focus moves while the children go must not reach the half-destroyed
    // window's updaters.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    ShutdownRuns();
    AttachRepository(nullptr);
    delete m_project;
    m_project = nullptr;
    RefreshProjectViews();
    // Every interface the window installed goes in one place, before the
    // recovery manager that one of them hands out.
    if (m_services) {
        m_services->Uninstall();
        delete m_services;
        m_services = nullptr;
    }
    DestroyRecoveryManager();
    qApp->removeEventFilter(this);
    // Pages still open go later (with the floating windows below or the
    // children after this body): they must not reach their breakpoint
    // lists once the sets are freed.
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
        if (auto *page = gEditorList->At<TFormEdit>(i)) {
            page->SetBreakpointList(nullptr);
            // Nor the find-in-files results, which go with the panels.
            page->ClearFindInFilesIndex();
        }
    // Each floating window's title-bar holder goes before its window,
    // which it watches.
    for (int i = 0; i < m_floatingWindows.GetCount(); ++i) {
        auto *w = m_floatingWindows.At<RFloatingDockWidget>(i);
        if (!w || !w->host)
            continue;
        RFloatingDockWindow *host = w->host;
        KeepTabGroupToolbars(host, this, {m_findBar, m_gotoBar, m_selectBar, m_tabGroupTool});
        delete host->centralWidgetHolder;
        host->centralWidgetHolder = nullptr;
        delete host;
    }
    m_floatingWindows.Clear();
    delete m_breakpoints;
    delete m_debugState;
    TFormEdit::SetClipboard(nullptr);
    delete m_clipboard;
    if (gMainWindow == this)
        gMainWindow = nullptr;
    gCurrentEditor = nullptr;
    gCurrentTabPage = nullptr;
    gCurrentFile = nullptr;
    gCurrentTabWidget = nullptr;
    gCurrentTabStack = nullptr;
    gMainTabStack = nullptr;
    gFirstTabWidget = nullptr;
    for (RToolBar *&bar : gToolBars)
        bar = nullptr;
    for (QWidget *&panel : gDockPanels)
        panel = nullptr;
    if (gEditorList)
        gEditorList->Clear();
}

void TFormOrvoEd::ProcessEarlyArguments()
{
    // The flags are the process's, the window their only writer: a new
    // window starts with no quit or restart pending and takes the reset
    // options from its own command line alone.
    ResetMainWindowOptions();
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (IsQuitting())
            break;
        ApplyEarlyArgument(args[i]);
    }
    // A batch run never waits on a box.
    if (IsNoUserInterface())
        SetNoWarningsMode(true);
}

QMenu *TFormOrvoEd::NewStatusMenu()
{
    return new QMenu(this);
}

void TFormOrvoEd::HideAction(QAction *action)
{
    action->setVisible(false);
    action->setStatusTip(QStringLiteral("1"));
}

void TFormOrvoEd::ApplyStandardShortcuts()
{
    // Commands with a platform key first, then the keys set in code.
    const struct
    {
        QAction *action;
        QKeySequence::StandardKey key;
    } standard[] = {
        {ActionFileOpen, QKeySequence::Open},
        {ActionFileSave, QKeySequence::Save},
        {ActionFileSaveAs, QKeySequence::SaveAs},
        {ActionFileClose, QKeySequence::Close},
        {ActionFileExit, QKeySequence::Quit},
        {ActionEditUndo, QKeySequence::Undo},
        {ActionEditRedo, QKeySequence::Redo},
        {ActionSelectAll, QKeySequence::SelectAll},
        {ActionSearchFind, QKeySequence::Find},
        {ActionSearchReplace, QKeySequence::Replace},
        {ActionFilePrint, QKeySequence::Print},
        {ActionWindowsNextTab, QKeySequence::NextChild},
        {ActionWindowsPreviousTab, QKeySequence::PreviousChild},
    };
    for (const auto &s : standard)
        s.action->setShortcuts(s.key);
    ActionEditCut->setShortcuts(QKeySequence::Cut);
    ActionEditCopy->setShortcuts(QKeySequence::Copy);
    ActionEditPaste->setShortcuts(QKeySequence::Paste);
    // The platform's save-as and replace keys may be empty here.
    if (ActionFileSaveAs->shortcuts().isEmpty())
        ActionFileSaveAs->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    if (ActionSearchReplace->shortcuts().isEmpty())
        ActionSearchReplace->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    if (ActionFileExit->shortcuts().isEmpty())
        ActionFileExit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));

    // Ctrl+N belongs to New Text File of the shortcut list, and the keypad's
    // Enter to the editor's new line: either also here would be ambiguous
    // and fire neither.
    ActionEditInsert->setShortcut(QKeySequence(Qt::Key_Insert));
    const struct
    {
        QAction *action;
        const char *key;
    } keys[] = {
        {ActionViewInterfacesToggleHex, "Ctrl+Shift+X"},
        {ActionSelectLine, "Ctrl+\\"},
        {ActionSearchGoto, "Ctrl+L"},
        {ActionSearchGotoAgain, "Ctrl+Shift+L"},
        {ActionSearchFindNext, "Ctrl+G"},
        {ActionSearchFindPrevious, "Ctrl+Shift+G"},
        {ActionViewWorkspaceAll, "Alt+Shift+1"},
        {ActionViewInspectorAll, "Alt+Shift+2"},
        {ActionViewOutputAll, "Alt+Shift+3"},
        {ActionViewTemplate, "Alt+Shift+4"},
        {ActionViewFloatingAll, "Alt+Shift+5"},
        {ActionWindowsMinimize, "Ctrl+M"},
        {ActionToolsCompareFiles, "Ctrl+Shift+M"},
        {ActionDebugStepOver, "Ctrl+7"},
        {ActionDebugStepInto, "Ctrl+8"},
        {ActionDebugStepOut, "Ctrl+9"},
        {ActionDebugRunToCursor, "Ctrl+Shift+9"},
        {ActionEditPropertiesHidden, "Alt+Return"},
        // The keys the form gives its commands.
        {ActionEditProperties, "Alt+Enter"},
        {ActionEditGoBack, "Alt+Left"},
        {ActionEditGoForward, "Alt+Right"},
        {ActionViewFontEnlarge, "Ctrl++"},
        {ActionViewFontShrink, "Ctrl+-"},
        {ActionViewFontHidden, "Ctrl+="},
        {ActionToolsCalculator, "F8"},
        {ActionToolsBaseConverter, "Ctrl+F11"},
        {ActionFormatUppercase, "Ctrl+Shift+U"},
        {ActionFormatLowercase, "Ctrl+U"},
        {ActionFormatDuplicate, "Ctrl+Shift+D"},
        {ActionFormatMoveLinesUp, "Ctrl+Shift+Up"},
        {ActionFormatMoveLinesDown, "Ctrl+Shift+Down"},
        {ActionFormatDeleteLine, "Ctrl+Shift+Backspace"},
        {ActionFormatDeleteLeftWord, "Ctrl+Backspace"},
        {ActionFormatDeleteRightWord, "Ctrl+Del"},
        {ActionSearchFindInFiles, "Ctrl+Shift+F"},
        {ActionSearchReplaceInFiles, "Ctrl+Shift+R"},
        {ActionSearchToggleBookmark, "Ctrl+F2"},
        {ActionSearchNextBookmark, "F2"},
        {ActionSearchPreviousBookmark, "Shift+F2"},
        {ActionViewFullScreen, "F11"},
    };
    for (const auto &k : keys)
        k.action->setShortcut(QKeySequence(QString::fromLatin1(k.key)));
    for (QAction *a : {ActionEditClipboard7, ActionEditClipboard8, ActionEditClipboard9})
        a->setShortcut(QKeySequence());
}

void TFormOrvoEd::InsertSpecialButtons()
{
    m_newMenu = new QMenu(this);
    m_newMenu->addSeparator();
    m_newMenu->addAction(ActionScriptNew);
    m_newMenu->addAction(ActionTemplateNew);
    m_openMenu = new QMenu(this);
    m_openMenu->addActions({ActionFileOpenDrive, ActionFileOpenProcess});
    m_openMenu->addSeparator();
    m_openMenu->addActions({ActionScriptOpen, ActionTemplateOpen});
    auto insert = [this](RToolBar *bar, QAction *before, const char *name) {
        RToolBar::InsertWidgetItem(
            bar, before, CreateSpecialToolButton(this, QString::fromLatin1(name), false));
    };
    insert(ToolBarFile, ActionFileSave, "ButtonFileNew");
    insert(ToolBarFile, ActionFileSave, "ButtonFileOpen");
    insert(ToolBarTools, ActionToolsSort, "ButtonOperations");
    insert(ToolBarView, nullptr, "ButtonViewHighlight");
    insert(ToolBarRun, nullptr, "ButtonScriptChoose");
    insert(ToolBarRun, nullptr, "ButtonTemplateChoose");
    insert(ToolBarNavigation, ActionEditGoForward, "ButtonGoBack");
}

void TFormOrvoEd::BuildEditorContextMenu()
{
    if (m_editorMenu)
        return;
    QMenu *m = m_editorMenu = new QMenu(this);
    m->addActions({ActionEditUndo, ActionEditRedo});
    m->addSeparator();
    m->addActions({ActionEditCut, ActionEditCopy, ActionEditPaste, ActionEditDelete});
    m->addSeparator();
    m->addAction(ActionSelectAll);
    QMenu *select = m->addMenu(QStringLiteral("Se&lect"));
    select->addAction(ActionSelectRange);
    select->addSeparator();
    select->addActions({ActionSelectMarkStart, ActionSelectMarkEnd});
    select->addSeparator();
    select->addAction(ActionSelectExpand);
    select->addSeparator();
    select->addAction(ActionSelectReverse);
    select->addSeparator();
    select->addAction(ActionFileSaveSelection);
    m->addSeparator();
    m->addActions({ActionTemplateRunPopup, ActionTemplateRunOffset});
    m->addSeparator();
    m->addActions(
        {ActionSearchJumpToTemplateVariable, ActionDebugBreakpoint, ActionDebugRunToCursor});
    m->addSeparator();
    m->addActions({ActionEditReadOnly, ActionEditKeepFileTime});
    m->addSeparator();
    m->addActions({ActionViewRepositoryMenu, ActionEditProperties});
    m->addSeparator();
    m->addActions({ActionSearchFindClear, ActionToolsCompareClear, ActionViewHighlightClear,
                   ActionCustomizeEditorMenu});
}

void TFormOrvoEd::ConnectSignals()
{
    for (RProgress *p : {RProgress::GetGui(), RProgress::GetCompile()})
        if (p)
            connect(p, &RProgress::onUpdateProgressBar, this, &TFormOrvoEd::On_UpdateProgressBar);
    connect(this, &TFormOrvoEd::onEditorUpdate, this, &TFormOrvoEd::On_EditorUpdate);
    connect(this, qOverload<int>(&TFormOrvoEd::onUpdateStatusBar), this,
            &TFormOrvoEd::On_UpdateStatusBar);
    connect(this, &TFormOrvoEd::onUpdateCompareResults, this,
            &TFormOrvoEd::On_UpdateCompareResults);
    // The status bar's format menus set the formats of the current page's
    // Edit As interface.
    const int formats[] = {
        R_FORMAT_HEX,          R_FORMAT_DECIMAL,    R_FORMAT_BOTH,           R_FORMAT_OCTAL,
        R_FORMAT_LINE,         R_FORMAT_SECTOR_HEX, R_FORMAT_SECTOR_DECIMAL, R_FORMAT_SHORT_HEX,
        R_FORMAT_SHORT_DECIMAL};
    const QAction *const positions[] = {
        ActionViewStatusPosHex,           ActionViewStatusPosDec,
        ActionViewStatusPosBoth,          ActionViewStatusPosOctal,
        ActionViewStatusPosLine,          ActionViewStatusPosSectorHex,
        ActionViewStatusPosSectorDecimal, ActionViewStatusPosShortHex,
        ActionViewStatusPosShortDecimal};
    const QAction *const sizes[] = {
        ActionViewStatusSizeHex,           ActionViewStatusSizeDec,
        ActionViewStatusSizeBoth,          ActionViewStatusSizeOctal,
        ActionViewStatusSizeLine,          ActionViewStatusSizeSectorHex,
        ActionViewStatusSizeSectorDecimal, ActionViewStatusSizeShortHex,
        ActionViewStatusSizeShortDecimal};
    const QAction *const selections[] = {
        ActionViewStatusSelectionHex,           ActionViewStatusSelectionDec,
        ActionViewStatusSelectionBoth,          ActionViewStatusSelectionOctal,
        ActionViewStatusSelectionLine,          ActionViewStatusSelectionSectorHex,
        ActionViewStatusSelectionSectorDecimal, ActionViewStatusSelectionShortHex,
        ActionViewStatusSelectionShortDecimal};
    for (int i = 0; i < 9; ++i) {
        const int format = formats[i];
        connect(positions[i], &QAction::triggered, this,
                [this, format] { SetStatusPositionFormat(format); });
        connect(sizes[i], &QAction::triggered, this,
                [this, format] { SetStatusSizeFormat(format); });
        connect(selections[i], &QAction::triggered, this,
                [this, format] { SetStatusSelectionFormat(format); });
    }
    const std::pair<const QAction *, int> values[] = {
        {ActionViewStatusValueHex, R_FORMAT_HEX},
        {ActionViewStatusValueDecimal, R_FORMAT_DECIMAL},
        {ActionViewStatusValueBoth, R_FORMAT_BOTH},
        {ActionViewStatusValueBinary, R_FORMAT_BINARY},
        {ActionViewStatusValueNone, R_FORMAT_NONE}};
    for (const auto &[action, format] : values)
        connect(action, &QAction::triggered, this,
                [this, format = format] { SetStatusValueFormat(format); });
    // Last, the tear-off of a tab released where no group takes it.
    QPointer<TFormOrvoEd> self(this);
    SetTabTearOffReceiver([self](const QPoint &point) {
        if (self)
            QMetaObject::invokeMethod(
                self,
                [self, point] {
                    if (self)
                        self->On_TabTearOff(point);
                },
                Qt::QueuedConnection);
    });
}

// ---- Cross-thread receivers (on the GUI thread they act directly)

void TFormOrvoEd::On_UpdateStatusBar(int kind)
{
    Q_UNUSED(kind);
    UpdateStatusSize();
    UpdateStatusValue();
}

// ---- Actions joined by name that this piece owns

void TFormOrvoEd::on_ActionFileExit_triggered(bool)
{
    if (gMainFrame)
        gMainFrame->close();
    else
        close();
}

void TFormOrvoEd::on_ActionFileRestartAsAdmin_triggered(bool)
{
    SetRestartMode(103);
    if (QueryCloseAll())
        QuitApplication();
    else
        SetRestartMode(0);
}

void TFormOrvoEd::on_ActionFloatingAllowDocking_triggered(bool) {}

void TFormOrvoEd::on_ActionWindowsResetDocks_triggered(bool)
{
    On_DockPanelResetAllClicked();
}

void TFormOrvoEd::on_ActionWindowsMinimize_triggered(bool)
{
    if (gMainFrame)
        gMainFrame->showMinimized();
}

void TFormOrvoEd::on_ActionWindowsFloatingTabGroupNew_triggered(bool)
{
    RFloatingDockWidget *w = CreateFloatingTabWindow();
    if (w && !IsNoUserInterface())
        w->Show();
}

void TFormOrvoEd::on_ActionViewFloatingAll_triggered(bool)
{
    // Shows every floating window, or hides them all when all are shown.
    bool allShown = m_floatingWindows.GetCount() > 0;
    for (int i = 0; i < m_floatingWindows.GetCount(); ++i)
        allShown = allShown && FloatingWindow(i)->IsVisible();
    for (int i = 0; i < m_floatingWindows.GetCount(); ++i)
        FloatingWindow(i)->SetVisible(!allShown);
}

void TFormOrvoEd::on_ActionEditInsert_triggered(bool)
{
    const bool hex = gCurrentEditor ? gCurrentEditor->IsHexMode() : false;
    SetInsertMode(GetInsertMode(hex) ? 0 : 1, hex);
    FocusCurrentFile(true);
}

void TFormOrvoEd::On_StatusBar_InsertClicked(QPoint)
{
    on_ActionEditInsert_triggered(false);
}

void TFormOrvoEd::on_MenuViewFloatingTabs_aboutToShow()
{
    QList<QAction *> entries = MenuViewFloatingTabs->actions();
    for (int i = 2; i < entries.size(); ++i) {
        MenuViewFloatingTabs->removeAction(entries[i]);
        entries[i]->deleteLater();
    }
    for (int i = 0; i < m_floatingWindows.GetCount(); ++i) {
        RFloatingDockWidget *w = FloatingWindow(i);
        // Listed by the group's own title, not the window's: a tab's "&" is no mnemonic.
        QString title = w->windowTitle();
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *a = MenuViewFloatingTabs->addAction(title);
        a->setCheckable(true);
        a->setChecked(w->IsVisible());
        connect(a, &QAction::triggered, this, [w](bool on) { w->SetVisible(on); });
    }
}

void TFormOrvoEd::ReportError(const QString &text)
{
    if (ErrorHook)
        ErrorHook(text);
    else
        ShowError(text);
}
