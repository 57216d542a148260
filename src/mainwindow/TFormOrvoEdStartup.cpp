// The main window's life around the settings: start-up, the window layout
// record of the configuration file, the close query, quitting in order and
// restarting.
#include "mainwindow/TFormOrvoEd.h"
#include "workspace/TFormWorkspace.h"

#include "base/files/RFolders.h"
#include "base/files/RSystemUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "config/RConfigFile.h"
#include "config/RConfigVersions.h"
#include "config/RFileInterface.h"
#include "config/RStateBlocks.h"
#include "config/RTemplateEntry.h"
#include "document/RClipboard.h"
#include "document/RFile.h"
#include "document/RProcess.h"
#include "document/RSwapFile.h"
#include "lang/interp/RBreakpoints.h"
#include "mainwindow/RMainWindowServices.h"
#include "page/TFormEdit.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabHost.h"
#include "widgets/RTabWidgetStack.h"
#include "widgets/RWorkspaceLayout.h"
#include "workspace/RProject.h"
#include "workspace/RRecoveryManager.h"
#include "workspace/TFormFileList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QHeaderView>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

namespace {
// Row 1 of the state blocks: the window layout, handed to and taken from
// the main window. Reading keeps the file's version for the steps that
// depend on it.
class RWindowLayoutBlock : public RStateBlockOf<RMainWindowState>
{
public:
    int version = RConfigFile::Version;

    void Serialize(RStreamIO &io) override
    {
        if (io.IsReading()) {
            version = io.Version();
            Data.Serialize(io);
            return;
        }
        RMainWindowState state = Data;
        if (gMainWindow)
            gMainWindow->WriteWindowLayout(state);
        state.Serialize(io);
    }
    RStateBlock *Clone() const override
    {
        auto *b = new RWindowLayoutBlock;
        b->Data = Data;
        b->version = version;
        return b;
    }
    void Assign(const RStateBlock &from) override
    {
        const auto &o = static_cast<const RWindowLayoutBlock &>(from);
        Data = o.Data;
        version = o.version;
        if (gMainWindow)
            gMainWindow->ReadWindowLayout(Data, version);
    }
};

constexpr int kLayoutRow = 1;
constexpr int kVersionDockState = 13006;
constexpr int kVersionNoLayout = 10003;
constexpr int kVersionNavigationBefore = 17004;

QByteArray StoredState(const QByteArray &bytes)
{
    return bytes;
}
} // namespace

void InstallWindowLayoutBlock()
{
    if (!dynamic_cast<RWindowLayoutBlock *>(RStateBlocks::Get(kLayoutRow)))
        RStateBlocks::Register(kLayoutRow, new RWindowLayoutBlock);
}

void TFormOrvoEd::WriteWindowLayout(RMainWindowState &state)
{
    state.dockState = saveState(0);
    const bool maximized = gMainFrame ? gMainFrame->isMaximized() : isMaximized();
    const bool fullScreen = gMainFrame ? gMainFrame->isFullScreen() : isFullScreen();
    const bool minimized = gMainFrame ? gMainFrame->isMinimized() : isMinimized();
    state.maximised = maximized ? 1 : 0;
    state.fullScreen = fullScreen ? 1 : 0;
    QRect r = (maximized || fullScreen || minimized || !gMainFrame) ? m_normalGeometry
                                                                     : gMainFrame->geometry();
    if (!r.isValid())
        r = gMainFrame ? gMainFrame->geometry() : geometry();
    state.rect[0] = r.x();
    state.rect[1] = r.y();
    state.rect[2] = r.width();
    state.rect[3] = r.height();
    state.insertMode1 = m_insertHex;
    state.insertMode2 = m_insertText;
    state.dockFlag = 1;
    // Breakpoints outlive the run when the settings keep them.
    state.breakpoints.clear();
    if (m_breakpoints && gConfig && gConfig->BreakpointsPersistent)
        for (int i = 0; i < m_breakpoints->lists.Count; ++i) {
            const RBreakpointList *list = m_breakpoints->lists.At<RBreakpointList>(i);
            if (!list || list->GetCount() == 0 || list->fileName.isEmpty())
                continue;
            RStoredBreakpoints stored;
            stored.fileName = list->fileName;
            for (int k = 0; k < list->GetCount(); ++k)
                stored.lines.emplace_back(int32_t(list->GetLine(k)),
                                          int32_t(list->GetPosition(k)));
            state.breakpoints.push_back(std::move(stored));
        }
    state.layoutPresent = (gConfig && (gConfig->StartupAction == 3 || gConfig->StartupAction == 4))
                              ? 1
                              : 0;
    state.debuggerEnabled = m_debuggerEnabled;
}

void TFormOrvoEd::ReadWindowLayout(const RMainWindowState &state, int version)
{
    // The dock and toolbar state; one that the window refuses gives the
    // default layout.
    if (version >= kVersionDockState && !IsResetDocksOption()) {
        PlaceCustomToolbars();
        m_docksAsReset = false;
        if (!restoreState(StoredState(state.dockState), 0))
            m_layoutReset = true;
    } else {
        m_layoutReset = true;
    }
    if (version <= kVersionNoLayout)
        m_layoutReset = true;
    else if (version <= kVersionNavigationBefore)
        insertToolBar(ToolBarView, ToolBarNavigation);
    // The window's place and state, kept on the screen.
    m_maximized = state.maximised;
    m_fullScreen = version >= 15013 ? state.fullScreen : 0;
    if (!IsResetDocksOption() && gMainFrame) {
        const QRect stored(state.rect[0], state.rect[1], state.rect[2], state.rect[3]);
        if (stored.width() > 0 && stored.height() > 0) {
            // A maximised window stored its normal rectangle: it comes back
            // whole, so that restoring the window later finds it.
            resize(stored.size());
            gMainFrame->setGeometry(stored);
            EnsureOnScreen(gMainFrame);
            m_normalGeometry = gMainFrame->geometry();
        }
    }
    m_insertHex = state.insertMode1;
    if (version >= 16)
        m_insertText = state.insertMode2;
    if (version >= 10010)
        m_debuggerEnabled = state.debuggerEnabled;
    if (m_breakpoints && !state.breakpoints.empty()) {
        m_breakpoints->ClearAll();
        for (const RStoredBreakpoints &stored : state.breakpoints) {
            if (stored.fileName.isEmpty())
                continue;
            RBreakpointList *list = m_breakpoints->Find(stored.fileName, true);
            for (const auto &line : stored.lines)
                if (line.first >= 0)
                    list->AddLine(line.first);
        }
    }
}

// ---- Start-up

int TFormOrvoEd::InitializeApplication()
{
    // Old recovery folder settings move while the file is read.
    InstallRecoveryConfigHook();
    CreateSettings();
    // The index is read once the settings record exists.
    CreateRepository();
    InstallWindowLayoutBlock();
    const RMainWindowStartupHooks &hooks = GetMainWindowStartupHooks();
    m_abortStartup = false;
    // The settings, or their defaults when asked to reset; a file that cannot be read resets the
    // layout too.
    if (IsResetAllOption()) {
        if (hooks.ResetSettings)
            hooks.ResetSettings();
        m_layoutReset = true;
    } else {
        bool loaded = false;
        if (hooks.LoadSettings)
            loaded = hooks.LoadSettings(m_abortStartup);
        else
            loaded = RConfigFile::Read(*gConfig, m_abortStartup);
        if (!loaded || IsResetDocksOption())
            m_layoutReset = true;
    }
    // The installed states follow the settings' lists just read.
    if (m_repository)
        m_repository->UpdateEntryStates();
    // The panel was built before the bookmark store was read.
    if (m_workspacePanel)
        m_workspacePanel->RefreshBookmarkedFiles();
    ConfigureRecoveryManager();
    // A reset layout starts from a centred window of a fitting size.
    if (m_layoutReset && gMainFrame) {
        if (layout()) {
            layout()->invalidate();
            layout()->activate();
        }
        // Room for a 16-byte hex row beside docks whose tab labels show
        // whole, within the screen.
        QSize size(1180, 740);
        if (const QScreen *screen = gMainFrame->screen())
            size = size.boundedTo(screen->availableGeometry().size() * 9 / 10)
                       .expandedTo(QSize(980, 680));
        gMainFrame->resize(size);
        CenterOnScreen(gMainFrame);
        m_normalGeometry = gMainFrame->geometry();
    }
    // There is always at least one floating window for tab groups.
    if (FloatingWindowCount() == 0)
        CreateFloatingTabWindow();
    return m_abortStartup ? -1 : 0;
}

namespace {

// The default width of the side docks, for their tab bars: a group short
// enough shows every label whole; a longer one scrolls, and its visible
// tabs then end just where the scroll buttons begin, so that no label
// starts there and shows cut behind them. Both groups take the same width.
int DockWidthForTabs(const TFormOrvoEd *window)
{
    // The tab bars of tabbed docks are the main window's own children.
    std::vector<std::vector<int>> scrolling; // the ends of each long group's tabs
    int margin = 0;
    int width = 200;
    const int longest = std::max(width, window->width() / 3);
    for (QTabBar *bar : window->findChildren<QTabBar *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Only the side groups, in the column of the Workspace.
        if (bar->count() < 2 || !bar->isVisible() ||
            std::abs(bar->x() - window->DockWorkspace->x()) > 8)
            continue;
        margin = std::max(margin, window->DockWorkspace->width() - bar->width());
        // The room the scroll buttons take, from where they are when shown.
        int shownEnd = bar->width();
        for (const QToolButton *button : bar->findChildren<QToolButton *>())
            if (button->isVisible())
                shownEnd = std::min(shownEnd, button->x());
        const int arrows =
            shownEnd < bar->width()
                ? bar->width() - shownEnd
                : 2 * bar->style()->pixelMetric(QStyle::PM_TabBarScrollButtonWidth, nullptr, bar);
        std::vector<int> ends;
        int end = 0;
        for (int i = 0; i < bar->count(); ++i)
            ends.push_back(arrows + (end += bar->tabRect(i).width()));
        if (end <= longest)
            width = std::max(width, end);
        else
            scrolling.push_back(std::move(ends));
    }
    // The narrowest width at or above the others where every long group ends
    // on a tab; each pass can only widen, so it settles.
    for (int pass = 0; pass < 8; ++pass) {
        bool moved = false;
        for (const std::vector<int> &ends : scrolling) {
            const auto at = std::lower_bound(ends.begin(), ends.end(), width);
            if (at != ends.end() && *at != width) {
                width = *at;
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    return width + std::max(0, margin);
}

// The default height of the output docks: `rows` rows of the Find Results
// table under its header (the first row tells what was found).
int DockHeightForRows(const TFormOrvoEd *window, int rows)
{
    const QTableView *table = window->DockOutputFind->findChild<QTableView *>();
    if (!table)
        return 100;
    const QWidget *title = window->DockOutputFind->titleBarWidget();
    // Rows follow the panel's own font, often larger than the header's.
    const int row = std::max(table->verticalHeader()->defaultSectionSize(),
                             table->fontMetrics().height() + 6);
    return (title ? title->sizeHint().height() : 0) + table->horizontalHeader()->sizeHint().height() +
           rows * row + 2 * table->frameWidth() + 4;
}

} // namespace

void TFormOrvoEd::ApplySettingsOnFirstShow()
{
    if (FloatingWindowCount() == 0)
        CreateFloatingTabWindow();
    // A reset layout places the docks and the first floating window afresh;
    // docks still where the window's construction put them stay.
    if (m_layoutReset) {
        if (!m_docksAsReset)
            ResetDockLayout(0);
        if (RFloatingDockWidget *first = FirstFloatingWindow()) {
            const QRect frame = gMainFrame ? gMainFrame->geometry() : geometry();
            const QSize size = GetNextFloatingWindowSize();
            first->host->setGeometry(frame.right() - 400, frame.center().y() - 400, size.width(),
                                     size.height());
            KeepOnScreen(first->host, false, nullptr);
        }
        resizeDocks({DockWorkspace, DockInspector}, {200, 200}, Qt::Horizontal);
        // The docks' tab bars exist once the layout has run.
        QTimer::singleShot(0, this, [this] {
            const int width = DockWidthForTabs(this);
            if (width != DockWorkspace->width())
                resizeDocks({DockWorkspace, DockInspector}, {width, width}, Qt::Horizontal);
        });
    }
    HideEmptyFloatingWindow();
    UpdateDockTitleBars();
    for (int i = 0; i < GetDockCount(); ++i)
        DockAt(i)->setUpdatesEnabled(true);
    // Floating docks come back on the screen.
    for (int i = 0; i < GetDockCount(); ++i)
        if (DockAt(i)->isFloating())
            EnsureOnScreen(DockAt(i));
    // The settings reach the window: colours, fonts, shortcuts and toolbars.
    UpdateAllStatusFields();
    ApplyThemeColors(false);
    ApplyFonts();
    ApplyOutputPanelsState();
    UpdateTitleBarHeight(nullptr);
    // The groups were made before the settings were read: their tabs go
    // where the settings put them.
    On_UpdateTabsLocation();
    ApplyCustomShortcuts();
    RebuildToolbars(true);
    RebuildCustomMenus(true);
    UpdateAllActions(true);
    UpdateActionToolTips(this);
    // Documents keep their pieces in memory up to the settings' limit,
    // not the manager's 10 MB floor.
    RSwapFile::Get()->UpdateMemoryLimit();
    UpdateSyntaxCacheLimit();
    m_firstShow = false;
    resizeDocks({DockOutput}, {DockHeightForRows(this, 9)}, Qt::Vertical);
    if (gConfig) {
        gConfig->GetScriptDirectory(true);
        gConfig->GetTemplateDirectory(true);
    }
    if (!RMainWindowServices::IsSafeMode())
        RunStartupScripts();
    RestoreBaseConverter();
    QTimer::singleShot(0, this, &TFormOrvoEd::On_InitializeApplicationFinished);
}

// Every script of the list marked for the moment, in list order, on the
// current page; a path that cannot be expanded stops the walk.
static int RunMarkedScripts(TFormOrvoEd *window, bool atExit)
{
    for (int i = 0; gConfig && i < gConfig->Scripts.Count; ++i) {
        const RScriptRecord *script = gConfig->Scripts.At<RScriptRecord>(i);
        if (!script || !(atExit ? script->runOnShutdown : script->runOnStartup))
            continue;
        const QString path = script->GetFilePath();
        if (path.isEmpty())
            return -1;
        // Exit scripts finish before the program goes on closing.
        window->RunScriptOrTemplate(1, gCurrentEditor, path, 0, QString(), 1, nullptr,
                                    atExit ? 0 : 1);
    }
    return 0;
}

int TFormOrvoEd::RunStartupScripts()
{
    return RunMarkedScripts(this, false);
}

int TFormOrvoEd::RunExitScripts()
{
    return RunMarkedScripts(this, true);
}

void TFormOrvoEd::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_firstShow)
        ApplySettingsOnFirstShow();
}

void TFormOrvoEd::RememberNormalGeometry()
{
    if (!gMainFrame || gMainFrame->isMaximized() || gMainFrame->isFullScreen() ||
        gMainFrame->isMinimized())
        return;
    m_normalGeometry = gMainFrame->geometry();
}

void TFormOrvoEd::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    RememberNormalGeometry();
    if (gConfig && gConfig->TabTitleBar && gMainFrame && gMainFrame->TitleBarTabs() &&
        gMainTabStack) {
        SyncTitleBarSplitterSizes(gMainFrame->TitleBarTabs(), gMainTabStack, true);
        QTimer::singleShot(0, this, &TFormOrvoEd::On_SynchronizeSplitterSizes);
    }
}

void TFormOrvoEd::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    RememberNormalGeometry();
}

bool TFormOrvoEd::eventFilter(QObject *watched, QEvent *event)
{
    if (FilterLongOperationInput(watched, event))
        return true;
    // The frame moves and resizes, not the main window inside it.
    if (watched == gMainFrame && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        RememberNormalGeometry();
    // Status tips of hidden actions ("1") and of table commands stay silent.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent *>(event)->tip();
        if (tip == QLatin1String("1") || tip.startsWith(QLatin1Char('(')))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Shutdown

void TFormOrvoEd::closeEvent(QCloseEvent *event)
{
    RProgress *gui = RProgress::GetGui();
    if ((gui && gui->IsRunning()) || !QueryCloseAll()) {
        event->ignore();
        return;
    }
    QuitApplication();
    event->accept();
}

int TFormOrvoEd::QueryCloseModifiedFiles()
{
    std::vector<TFormEdit *> candidates;
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i) {
        auto *page = gEditorList->At<TFormEdit>(i);
        RFile *file = page ? page->GetFile() : nullptr;
        if (!file || file->Kind() != 0 || !file->IsModified() || page->HasCalculator())
            continue;
        bool seen = false;
        for (TFormEdit *c : candidates)
            seen = seen || c->GetFile() == file;
        if (!seen)
            candidates.push_back(page);
    }
    // The test seam answers file by file.
    if (AskSaveHook) {
        for (TFormEdit *page : candidates) {
            const int answer = AskSaveHook(page);
            if (answer < 0)
                return -1;
            if (answer == 0 && (SaveFileHook ? SaveFileHook(page, 0) : SaveFileAs(page, 0, 0, 0)) < 0)
                return -1;
            if (answer == 1)
                DropFileRecovery(page->GetFile());
        }
        return 0;
    }
    if (candidates.size() == 1) {
        const int r = QueryClose(candidates[0], true);
        return r < 0 ? -1 : r;
    }
    // Several files are asked about in one list, unless they are kept for later anyway.
    bool keep = gConfig && gConfig->KeepForLater && KeepForLaterWriter.Write;
    bool alwaysKeep = false;
    if (candidates.size() > 1 && !keep) {
        int result = TFormFileList::Discard; // no one to ask: as before, nothing is saved
        TFormFileList *dialog = nullptr;
        if (!IsNoUserInterface()) {
            dialog = FileListDialog();
            QStringList paths;
            for (TFormEdit *page : candidates)
                paths << page->GetFile()->Name();
            dialog->SetMode(TFormFileList::SaveChanges, paths, QString());
            result = dialog->exec();
        }
        if (result == QDialog::Rejected)
            return -1;
        if (result == QDialog::Accepted) {
            const QStringList chosen = dialog->GetCheckedFiles();
            for (TFormEdit *page : candidates)
                if (chosen.contains(page->GetFile()->Name()) &&
                    (SaveFileHook ? SaveFileHook(page, 0) : SaveFileAs(page, 0, 0, 0)) < 0)
                    return -1;
        } else if (result == TFormFileList::Discard) {
            for (TFormEdit *page : candidates)
                DropFileRecovery(page->GetFile());
        } else if (result == TFormFileList::KeepForLater) {
            keep = true;
            alwaysKeep = dialog && dialog->IsAlwaysKeepForLater();
        }
    }
    if (keep) {
        for (TFormEdit *page : candidates)
            if (KeepForLater(page->GetFile()) < 0)
                return -1;
        if (alwaysKeep && gConfig && !gConfig->KeepForLater) {
            gConfig->KeepForLater = 1;
            if (!IsNoUserInterface())
                SaveSettingsNow(false);
        }
    }
    // Unmodified files need their recovery files no more.
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i) {
        auto *page = gEditorList->At<TFormEdit>(i);
        if (page && page->GetFile() && !page->GetFile()->IsModified())
            DropFileRecovery(page->GetFile());
    }
    return 0;
}

int TFormOrvoEd::StopInterpreterForQuit()
{
    return RMainWindowServices::StopRunThread(3000);
}

bool TFormOrvoEd::QueryCloseAll()
{
    if (!RMainWindowServices::IsSafeMode())
        RunExitScripts();
    if (QueryCloseModifiedFiles() < 0)
        return false;
    // A project that keeps its workspace keeps the layout instead.
    SaveLastRunLayout();
    if (m_project && QueryCloseProject(m_project) < 0)
        return false;
    SaveProjectWorkspace();
    StopInterpreterForQuit();
    // Each file's settings are remembered for its next opening.
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
        RememberFileSettings(gEditorList->At<TFormEdit>(i));
    if (m_clipboard)
        m_clipboard->FlushOnExit();
    SetQuitting();
    return true;
}

void TFormOrvoEd::SaveLastRunLayout()
{
    if (m_project && m_project->includeWorkspace)
        return;
    RWorkspaceLayout layout(LastRunLayout());
    CaptureWorkspaceLayout(layout);
}

namespace {
// A syntax the user chose for the page (0 for none); -1 leaves the choice
// to detection the next time.
int32_t RememberedSyntax(const TFormEdit *page)
{
    if (!page->syntaxChosenExplicitly)
        return -1;
    return page->syntaxId > 0 ? page->syntaxId : 0;
}
} // namespace

void TFormOrvoEd::RememberFileSettings(TFormEdit *page)
{
    if (!page || !gConfig || page->GetFileName().isEmpty())
        return;
    if (!gConfig->FileStates)
        gConfig->FileStates = new RFileSettingsList;
    RFileInterface *fi = page->GetInterface();
    const int32_t interfaceId = fi ? fi->id : page->interfaceId;
    // The interface of the other kind of view, when the page used one.
    const int32_t other =
        page->IsHexMode() ? page->lastTextInterfaceId : page->lastHexInterfaceId;
    gConfig->FileStates->Remember(page->GetFileName(), interfaceId, page->GetEndian(),
                                  page->GetWordWrap(), page->columnMode, other,
                                  page->charSetFollowsInterface ? -1 : page->GetCharSetIndex(),
                                  page->bytesPerRowOverride, RememberedSyntax(page));
}

void TFormOrvoEd::SaveSettingsNow(bool withLayout)
{
    if (IsNoUserInterface() || !gConfig)
        return;
    if (withLayout)
        SaveLastRunLayout();
    RConfigFile::Write(*gConfig);
    RBookmarksFile::WriteBookmarkFile(*gConfig);
}

void TFormOrvoEd::StartSettingsWatch()
{
    if (m_settingsWatch || IsNoUserInterface() || !gConfig)
        return;
    m_settingsWatch = new QTimer(this);
    m_settingsWatch->setInterval(2000);
    connect(m_settingsWatch, &QTimer::timeout, this, &TFormOrvoEd::SaveSettingsIfChanged);
    m_settingsWatch->start();
}

void TFormOrvoEd::SaveSettingsIfChanged()
{
    // Nothing while quitting (the exit writes them), after an import of
    // settings that a restart takes up, or while a layout is half restored.
    if (IsNoUserInterface() || !gConfig || IsQuitting() || GetRestartMode() == 101 ||
        m_restoringLayout > 0)
        return;
    if (RProgress *gui = RProgress::GetGui(); gui && gui->IsRunning())
        return;
    auto now = std::make_shared<RMainWindowState>();
    WriteWindowLayout(*now);
    if (!m_project || !m_project->includeWorkspace) {
        RWorkspaceLayout layout(now->layout);
        CaptureWorkspaceLayout(layout);
    }
    // What is compared is what the row would store, less the carets and
    // scrolling: a moving caret alone writes nothing (the exit keeps it).
    if (now->layoutPresent != 1)
        now->layout = RStoredLayout();
    for (RStoredLayout::File &file : now->layout.files) {
        file.scrollX = file.scrollY = file.cursorPos = 0;
        file.selStart = file.selSize = 0;
        file.selColumnStart = file.selColumnSize = -1;
    }
    QStringList recent;
    for (const RHistoryList *list : {&gConfig->RecentFiles, &gConfig->RecentProjects}) {
        for (int i = 0; i < list->GetCount(); ++i)
            recent << list->Get(i);
        recent << QString();
    }
    // The first look writes what the start-up opened.
    if (m_writtenState && *m_writtenState == *now && recent == m_writtenRecent)
        return;
    m_writtenState = now;
    m_writtenRecent = recent;
    SaveSettingsNow(true);
}

void TFormOrvoEd::QuitApplication()
{
    SetQuitting();
    RSwapFile::Get()->Close();
    // The settings and bookmarks are written, unless a restart follows an import of settings: the
    // imported file stays as it is.
    if (GetRestartMode() != 101 && !IsNoUserInterface() && gConfig) {
        RConfigFile::Write(*gConfig);
        RBookmarksFile::WriteBookmarkFile(*gConfig);
    }
    // The message port and help client belong to the program entry, which
    // closes them when the loop ends.
    CloseProcessAccess();
    if (GetRestartMode())
        Restart(GetRestartMode());
    ExitApplication(GetExitCode());
}

void TFormOrvoEd::Restart(int mode)
{
    QString arguments = QStringLiteral("-wait");
    if (mode == 104)
        arguments += QStringLiteral(" -opendrive");
    else if (mode == 100)
        arguments += QStringLiteral(" -resetall");
    const bool admin = mode == 103 || mode == 104;
    int result = -1;
    if (const auto start = GetMainWindowStartupHooks().StartProgram)
        result = start(arguments, admin);
    else
        result = RunAsAdministrator(QCoreApplication::applicationFilePath(), arguments,
                                    GetStartDir(true), false, nullptr, admin);
    if (result != 0)
        ShowError(QStringLiteral("Could not restart application."));
}
