/*
 * Connects the main window to the rest of the program by implementing the host interfaces that
 * pages, the interpreter, find, import and export, tab groups and a worker's dialog requests call
 * through. RMainWindowServices keeps one of each host in its Private, installs them all into their
 * global hooks in Install, and clears them in Uninstall in roughly reverse order. Calls about a
 * page reach the window only when that page is the current one. Worker requests are refused while
 * StopRunThread waits for a run to end. File-scope statics hold the run thread and the stopping
 * and safe-mode flags, and thin wrappers over Qt's file dialogs return cleaned paths.
 */
#include "mainwindow/RMainWindowServices.h"
#include "mainwindow/RMessageBoxes.h"
#include "mainwindow/RRunErrorExit.h"
#include "base/threads/RUiEarlySink.h"

#include "base/files/RFileFilters.h"

#include "base/Types.h"
#include "base/files/RSystemUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "base/threads/RUiHooks.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RDocumentObserver.h"
#include "document/RFile.h"
#include "editor/RScrollAreaOrvo.h"
#include "editor/TFormFileBarList.h"
#include "editor/TFormVisualize.h"
#include "find/RBarWidgets.h"
#include "find/TFormFindBar.h"
#include "io/RExport.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/builtins/RExchangeAccess.h"
#include "lang/builtins/RTextPageAccess.h"
#include "lang/builtins/RUiAccess.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RDebugState.h"
#include "lang/interp/ROutputSink.h"
#include "mainwindow/TFormOrvoEd.h"
#include "page/RPageAccess.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "results/RDialogConnect.h"
#include "results/RTemplateView.h"
#include "results/TFormAddBookmark.h"
#include "results/TFormBookmarks.h"
#include "results/TFormBreakpoints.h"
#include "results/TFormOutput.h"
#include "search/RFindHost.h"
#include "syntax/RTheme.h"
#include "tools/RFormatCommands.h"
#include "ui/RWidgetHelpers.h"
#include "widgets/RDialogFrame.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabHost.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"
#include "workspace/RProject.h"
#include "workspace/RRecoveryManager.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormWorkspace.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <functional>

// Q_INIT_RESOURCE cannot be used inside a namespace, so the call sits in a plain static function
// at global scope.
static void OrvoInitMainWindowIcons()
{
    Q_INIT_RESOURCE(mainwindow_icons);
}

void InitMainWindowResources()
{
    // Runs the registrations once per process; later calls do nothing.
    static bool done = false;
    if (!done) {
        done = true;
        OrvoInitMainWindowIcons();
        // The browse icon of the find bar serves the dialogs' folder buttons too.
        InitFindIcons();
    }
}

namespace rmainservices {
// The worker thread of the current run. SetRunThread sets it, and StopRunThread clears it only
// once the thread is no longer running.
QThread *sRunThread = nullptr;
// True only while StopRunThread waits for the worker. DeclineHook and RMainDialogConnect::Refused
// read it to answer requests with refusals.
bool sStoppingRun = false;
// Read and written only through IsSafeMode and SetSafeMode.
bool sSafeMode = false;
// A text page access set by SetTextPageAccess. When it is non-null, Install uses it in place of
// the services' own.
RTextPageAccess *sTextPageAccess = nullptr;

// Prefers the main frame and falls back to the main window. The result is null before either
// exists, and the message box then stands alone.
QWidget *DialogParent()
{
    if (gMainFrame)
        return gMainFrame;
    return gMainWindow;
}

// ---- Boxes, status texts and the progress UI

} // namespace rmainservices

// Shows a modal box and returns the Value of the button clicked, or -1 when the box closes on no
// button it made. The buttons array is always read as four entries, so it must hold at least four.
int ShowWidgetMessageBox(QWidget *parent, int icon, const QString &text,
                         const RMessageButton *buttons, const QString &title)
{
    QMessageBox box(parent);
    // Before the main window exists the box stands alone in the task bar.
    if (!parent)
        box.setWindowIcon(QIcon(QStringLiteral(":/Icons/resources/orvo_icon_32x32.png")));
    box.setIcon(QMessageBox::Icon(icon));
    // File names and template texts may hold "<": shown as written, and
    // copyable.
    box.setTextFormat(Qt::PlainText);
    box.setTextInteractionFlags(box.textInteractionFlags() | Qt::TextSelectableByMouse);
    box.setText(text);
    // Floating tab groups are windows of their own; the box must not
    // open behind one of them.
    if (gConfig && gConfig->TabGroupStyle != 0)
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    box.setWindowTitle(title.isEmpty() ? QStringLiteral("Orvo Editor") : title);
    // The escape value comes from the same array. The first button whose value equals it becomes
    // the escape button, which is left null when none matches.
    const int escape = GetEscapeButtonValue(buttons);
    QList<QPair<QAbstractButton *, int>> made;
    QAbstractButton *escapeButton = nullptr;
    // One role for all: a role of its own would let the platform's layout
    // move a button (Cancel between two answers) out of the order asked for.
    for (int i = 0; i < 4; ++i) {
        // Entries with Value -1 are not shown. Example: values 6, 7, -1, -1 make two buttons, and
        // the 6 button is the default because it was added first.
        if (buttons[i].Value == -1)
            continue;
        QPushButton *b = box.addButton(buttons[i].Caption, QMessageBox::ActionRole);
        if (made.isEmpty())
            box.setDefaultButton(b);
        made.append({b, buttons[i].Value});
        if (!escapeButton && buttons[i].Value == escape)
            escapeButton = b;
    }
    // Escape and the window's close button both answer with it.
    box.setEscapeButton(escapeButton);
    box.exec();
    // Maps the clicked button back to its value through the pairs made above; a click on no listed
    // button gives -1.
    for (const auto &m : made)
        if (box.clickedButton() == m.first)
            return m.second;
    return -1;
}

namespace {
// Start-up's boxes, before the main window exists; status texts have
// nowhere to go yet.
class RStartupSink : public RHeadlessUi
{
public:
    int ShowMessageBox(int icon, const QString &text, const RMessageButton *buttons,
                       const QString &title) override
    {
        // A null parent makes ShowWidgetMessageBox set the application icon on the box itself.
        return ShowWidgetMessageBox(nullptr, icon, text, buttons, title);
    }
};
} // namespace

void InstallStartupMessageBoxes()
{
    // The sink is static, so the pointer handed over stays valid for the rest of the process.
    static RStartupSink sink;
    SetEarlyMessageSink(&sink);
}

namespace rmainservices {

// One object serves as both the message sink and the progress UI; Install registers it for both
// roles.
class RMainSink : public RMessageSink, public RProgressUi
{
public:
    explicit RMainSink(TFormOrvoEd *w) : window(w) {}
    TFormOrvoEd *window;
    // Remembers the focus widget of the one window disabled last. A QPointer becomes null if that
    // widget is deleted. A second DisableActiveWindow before a re-enable replaces it.
    QPointer<QWidget> disabledFocus;

    int ShowMessageBox(int icon, const QString &text, const RMessageButton *buttons,
                       const QString &title) override
    {
        return ShowWidgetMessageBox(DialogParent(), icon, text, buttons, title);
    }
    // The sink is installed before the window's status bar is made: texts
    // sent meanwhile go where they would without a window.
    RMessageSink *Early() const { return window->StatusField(0) ? nullptr : RUiHooks::Headless(); }
    void ShowStatusWarning(const QString &text, int holdMs, int checkHold) override
    {
        if (RMessageSink *early = Early())
            return early->ShowStatusWarning(text, holdMs, checkHold);
        window->ShowStatusWarning(text, holdMs, checkHold);
    }
    void ShowStatusMessage(const QString &text, int startHold) override
    {
        if (RMessageSink *early = Early())
            return early->ShowStatusMessage(text, startHold);
        window->ShowStatusMessageThrottled(text, startHold);
    }
    void ShowStatusOverride(const QString &text) override
    {
        if (RMessageSink *early = Early())
            return early->ShowStatusOverride(text);
        window->ShowStatusOverride(text);
    }
    void ReplaceStatusMessage(const QString &text, int startHold) override
    {
        if (RMessageSink *early = Early())
            return early->ReplaceStatusMessage(text, startHold);
        window->ReplaceStatusMessage(text, startHold);
    }
    void ClearStatusMessage() override
    {
        if (RMessageSink *early = Early())
            return early->ClearStatusMessage();
        window->ClearStatusMessage();
    }
    // These two read the window directly, even before the status bar exists.
    QString GetStatusMessageText() override { return window->GetStatusMessage(); }
    bool IsStatusWarningShown() override { return window->IsStatusWarningShown(); }

    QObject *DisableActiveWindow() override
    {
        QWidget *active = QApplication::activeWindow();
        // The main frame, dock widgets, floating dock windows and the splash are never disabled;
        // null is returned and the caller has nothing to re-enable.
        if (!active || active == gMainFrame || active->inherits("QDockWidget") ||
            active->inherits("RFloatingDockWindow") || active->inherits("TFormSplash"))
            return nullptr;
        // Disabling takes the focus away; it comes back with the window.
        disabledFocus = active->focusWidget();
        active->setEnabled(false);
        return active;
    }
    bool ReenableWindow(QObject *object) override
    {
        auto *w = qobject_cast<QWidget *>(object);
        // The remembered focus is taken and cleared before any check, so a failed re-enable also
        // forgets it.
        QPointer<QWidget> focus = disabledFocus;
        disabledFocus.clear();
        // A window that is gone, or hidden meanwhile, stays as it is, and the caller gets false.
        if (!w || !w->isVisible())
            return false;
        w->setEnabled(true);
        // Focus goes back only to a widget still in that window, enabled and visible.
        if (focus && focus->window() == w && focus->isEnabled() && focus->isVisible())
            focus->setFocus(Qt::OtherFocusReason);
        return true;
    }
    void FocusCurrentFile() override
    {
        if (gCurrentEditor)
            gCurrentEditor->FocusEditor();
    }
    bool IsProgressBarVisible() override { return window->IsProgressBarShown(); }
    void AttachReporter(RProgress *progress) override
    {
        // Queued from a worker's thread: the bar is only touched here.
        if (progress)
            QObject::connect(progress, &RProgress::onUpdateProgressBar, window,
                             &TFormOrvoEd::On_UpdateProgressBar);
    }
};

// ---- Pages

class RMainPageHost : public RPageHost
{
    // The Visualize panel draws a page as its mode does: text pages by
    // their lines, hex pages by rows of bytes.
    static void FollowVisualizeMode(TFormVisualize *panel, TFormEdit *page)
    {
        // Text pages pass mode 1 and their line index, built if needed. Hex pages pass mode 0 and
        // no index.
        if (!panel || !page)
            return;
        const bool text = !page->IsHexMode();
        panel->ApplySettings(text ? 1 : 0, text ? page->EnsureLineIndex() : nullptr);
    }

    static TFormVisualize *VisualizePanel()
    {
        // Null when there is no window, no Visualize dock, or no Visualize panel inside it; each
        // caller then skips its work.
        return gMainWindow && gMainWindow->DockVisualize
                   ? gMainWindow->DockVisualize->findChild<TFormVisualize *>()
                   : nullptr;
    }
    // The window, when the page is the current one (or no page is named).
    static TFormOrvoEd *WindowFor(TFormEdit *page)
    {
        // Example: with page A current, WindowFor(A) and WindowFor(nullptr) give the window, and
        // WindowFor(B) gives null, so B's update is skipped.
        return page && page != gCurrentEditor ? nullptr : gMainWindow;
    }

public:
    TFormEdit *CurrentPage() override { return gCurrentEditor; }
    void SetCurrentFile(TFormEdit *page) override
    {
        if (gMainWindow)
            gMainWindow->SetCurrentFile(page, false);
    }
    bool IsInsertMode(bool hex) override
    {
        // Without a window the base class answers.
        return gMainWindow ? gMainWindow->GetInsertMode(hex) != 0 : RPageHost::IsInsertMode(hex);
    }
    // The Window menu's flags, not the default's fields.
    bool IsSynchronizeOn() override { return gMainWindow && gMainWindow->IsSynchronize(); }
    bool IsSynchronizeTemplateOn() override
    {
        return gMainWindow && gMainWindow->IsSynchronizeTemplate();
    }
    // The page compares its results pane with the menu's real tick, so a
    // splitter drag that shuts the pane clears it.
    bool IsTemplateResultsChecked() override
    {
        return gMainWindow && gMainWindow->ActionViewTemplate->isChecked();
    }
    QList<TFormEdit *> OpenPages() override
    {
        QList<TFormEdit *> list;
        // Empty when there is no editor list. Entries are taken as the list gives them, and
        // callers check each for null.
        for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
            list.append(gEditorList->At<TFormEdit>(i));
        return list;
    }
    TFormEdit *FindEditorForFile(const QString &name) override
    {
        // Asks the window first, then compares file names exactly across the open pages.
        if (gMainWindow)
            if (TFormEdit *page = gMainWindow->FindEditorForFile(name, 0))
                return page;
        for (TFormEdit *page : OpenPages())
            if (page && page->GetFileName() == name)
                return page;
        return nullptr;
    }
    void ShowStatusMessage(const QString &text) override
    {
        if (gMainWindow)
            gMainWindow->ShowStatusMessageThrottled(text, 0);
    }
    bool IsRunActive(const RCompile *program) override
    {
        // A program counts as running while the window has it queued.
        return gMainWindow && gMainWindow->IsRunQueued(program);
    }
    void SyncScrollAllPages(REditOrvo *source, Rint64 dx, Rint64 drows, bool programKind) override
    {
        if (gMainWindow)
            gMainWindow->SyncScrollAllPages(source, dx, drows, programKind);
    }
    void SyncResultsScrollAllPages(RResultsGrid *source, int dx, int dy) override
    {
        if (gMainWindow)
            gMainWindow->SyncResultsScrollAllPages(source, dx, dy);
    }
    void ShowStatusWarning(const QString &text) override
    {
        if (gMainWindow)
            gMainWindow->ShowStatusWarning(text, -1, 0);
    }
    void ClearStatusMessage() override
    {
        if (gMainWindow)
            gMainWindow->ClearStatusMessage();
    }
    // ---- refreshes that follow a page
    // Every page's breakpoints, variables and files on disk count, not
    // only the current page's.
    void RefreshVariables(TFormEdit *) override
    {
        if (gMainWindow)
            gMainWindow->RefreshVariablesPanel();
    }
    void UpdateAllTemplateResults(TFormEdit *) override
    {
        // The view reapplies its settings with no page named.
        if (RTemplateView *view = gMainWindow ? gMainWindow->VariablesResultsView() : nullptr)
            view->ApplySettingsFrom(1, nullptr);
    }
    void CheckFileDeleted(TFormEdit *page) override
    {
        if (gMainWindow && page)
            gMainWindow->AskCloseDeletedFile(page->GetFile());
    }
    void CheckFileModified(TFormEdit *page) override
    {
        // Not for a page the deletion question just closed.
        if (gMainWindow && page && gEditorList && gEditorList->IndexOf(page) >= 0)
            gMainWindow->AskReloadModifiedFile(page->GetFile(), 0);
    }
    void UpdateCompareResults(TFormEdit *) override
    {
        if (gMainWindow)
            emit gMainWindow->onUpdateCompareResults();
    }
    void UpdateFindResults(TFormEdit *) override
    {
        if (!gMainWindow)
            return;
        // Refreshes two output panes before the find actions, so the actions see the refreshed
        // results.
        gMainWindow->On_RefreshOutput(1, 0);
        gMainWindow->On_RefreshOutput(2, 0);
        gMainWindow->UpdateFindActions();
    }
    void AttachVisualize(TFormEdit *page) override
    {
        // Sets the mode before the colors, so the colors apply to the way the page is drawn.
        if (TFormVisualize *panel = VisualizePanel()) {
            panel->FollowPage(page);
            FollowVisualizeMode(panel, page);
            panel->UpdateColors();
        }
    }
    void DetachVisualize(TFormEdit *page) override
    {
        if (TFormVisualize *panel = VisualizePanel())
            panel->StopFollowing(page);
    }
    void RefreshBreakpoints(TFormEdit *) override
    {
        if (TFormBreakpoints *panel = gMainWindow ? gMainWindow->BreakpointsPanel() : nullptr)
            panel->RefreshIfVisible();
    }
    void RememberFocusWidget(TFormEdit *) override
    {
        if (gMainWindow)
            gMainWindow->RememberFocusWidget();
    }
    void FixCursor() override
    {
        if (gMainWindow && gMainFrame)
            gMainFrame->unsetCursor();
    }

    // The rest act for the current page only.
    void UpdateStatusPosition(TFormEdit *page) override
    {
        if (TFormOrvoEd *w = WindowFor(page)) {
            w->UpdateStatusPosition();
            w->UpdateStatusValue();
            w->CompareFollowCaret(page);
            w->FindPanelsCaretMoved();
        }
    }
    void UpdateStatusInterface(TFormEdit *page) override
    {
        if (TFormOrvoEd *w = WindowFor(page)) {
            // Edit As changed: the find bar may now search another way.
            w->UpdateAllStatusFields();
            if (TFormFindBar *bar = w->FindBar())
                bar->OnPageContextChanged();
            // Its addresses are shown as lines or as offsets by the mode.
            w->On_UpdateOutputFindResults();
        }
    }
    // Template, endian, syntax, status bar, character set and value updates all refresh every
    // status field.
    void UpdateStatusTemplate(TFormEdit *page) override { UpdateStatusFields(page); }
    void UpdateStatusEndian(TFormEdit *page) override { UpdateStatusFields(page); }
    void UpdateStatusSyntax(TFormEdit *page) override { UpdateStatusFields(page); }
    void UpdateStatusBar(TFormEdit *page) override { UpdateStatusFields(page); }
    void UpdateStatusBarCharSet(TFormEdit *page) override { UpdateStatusFields(page); }
    void UpdateStatusValue(TFormEdit *page) override { UpdateStatusFields(page); }
    void UpdateStatusFields(TFormEdit *page) override
    {
        if (TFormOrvoEd *w = WindowFor(page))
            w->UpdateAllStatusFields();
    }
    void VisualizeUpdateColors(TFormEdit *page) override
    {
        // The panel is looked up only when the page is current, so background pages never repaint
        // it.
        if (TFormVisualize *panel = WindowFor(page) ? VisualizePanel() : nullptr)
            panel->UpdateColors();
    }
    void VisualizeSetMode(TFormEdit *page) override
    {
        if (TFormVisualize *panel = WindowFor(page) ? VisualizePanel() : nullptr)
            FollowVisualizeMode(panel, page);
    }
    // Range and byte invalidations both repaint the whole panel.
    void VisualizeInvalidateRange(TFormEdit *page) override { VisualizeInvalidateAll(page); }
    void VisualizeInvalidateByte(TFormEdit *page) override { VisualizeInvalidateAll(page); }
    void VisualizeInvalidateAll(TFormEdit *page) override
    {
        if (TFormVisualize *panel = WindowFor(page) ? VisualizePanel() : nullptr)
            panel->InvalidateAll();
    }
    void RunPageTemplate(TFormEdit *page) override
    {
        if (TFormOrvoEd *w = WindowFor(page))
            w->RunTemplate(0, 0);
    }
    void UpdateMenus(TFormEdit *page) override
    {
        if (TFormOrvoEd *w = WindowFor(page))
            w->UpdateMenus(false);
    }
    // The View menu's ticks are refreshed with the rest of the menus.
    void UpdateViewMenuChecks(TFormEdit *page) override { UpdateMenus(page); }
    void UpdateUndoRedoActions(TFormEdit *page) override
    {
        if (TFormOrvoEd *w = WindowFor(page))
            w->UpdateUndoRedoActions();
    }
    void UpdateTitle(TFormEdit *page) override
    {
        if (TFormOrvoEd *w = WindowFor(page))
            w->UpdateTitle();
    }
    void RefreshBookmarksIfVisible(TFormEdit *page) override
    {
        if (WindowFor(page))
            TFormBookmarks::RefreshPanelIfVisible();
    }
    void UpdateInspector(TFormEdit *page) override
    {
        if (TFormOrvoEd *w = WindowFor(page))
            w->InspectorFollowPage(page);
    }
    void CaretMoved(TFormEdit *page) override
    {
        if (TFormOrvoEd *w = WindowFor(page))
            w->ProcessPanelFollowCursor();
    }
    void RefreshInspector(TFormEdit *page) override
    {
        if (TFormOrvoEd *w = WindowFor(page))
            w->UpdateInspectorPanel();
    }
    void UpdateEditActions(TFormEdit *page) override
    {
        if (TFormOrvoEd *w = WindowFor(page))
            w->UpdateClipboardActions();
    }
    void SelectionChanged(TFormEdit *page) override
    {
        if (TFormOrvoEd *w = WindowFor(page))
            w->SelectBarFollowSelection();
    }

    // ---- Repository and title requests
    int SaveFile(TFormEdit *page) override
    {
        // Returns -1 without a window, otherwise the window's result.
        return gMainWindow ? gMainWindow->SaveFileAs(page, 0, 0, 0) : -1;
    }
    void FocusCurrentFile() override
    {
        if (gMainWindow)
            gMainWindow->FocusCurrentFile(false);
    }
    void RefreshBookmarkedFiles() override
    {
        if (gMainWindow && gMainWindow->WorkspacePanel())
            gMainWindow->WorkspacePanel()->RefreshBookmarkedFiles();
    }
    // Every retitle lands here; the workspace panel's open-files list takes
    // the titles when it exists.
    void SetOpenFileTitle(TFormEdit *page, const QString &title) override
    {
        if (gMainWindow)
            gMainWindow->UpdateOpenFile(page, title);
    }
    // ---- end of repository and title requests

    // ---- File-bar requests
    void SetPageScript(TFormEdit *page, TFormEdit *scriptPage, const QString &path,
                       bool explicitChoice) override
    {
        if (gMainWindow)
            gMainWindow->SetPageScript(page, scriptPage, path, explicitChoice);
    }
    void SetPageTemplate(TFormEdit *page, TFormEdit *templatePage, const QString &path,
                         bool explicitChoice) override
    {
        if (gMainWindow)
            gMainWindow->SetPageTemplate(page, templatePage, path, explicitChoice);
    }
    int RunScript(bool onFile) override
    {
        // The flag becomes 1 or 0 for the window's call, and -1 means there is no window.
        return gMainWindow ? gMainWindow->RunScript(onFile ? 1 : 0, 0) : -1;
    }
    int RunTemplate(bool onFile) override
    {
        return gMainWindow ? gMainWindow->RunTemplate(onFile ? 1 : 0, 0) : -1;
    }
    void RefreshFileInterface(TFormEdit *page) override
    {
        if (!gMainWindow)
            return;
        gMainWindow->RefreshFileInterface(page);
        gMainWindow->UpdateMenus(false);
        gMainWindow->UpdateViewActions();
    }
    void SetCurrentFileSyntax(const QString &name) override
    {
        if (gMainWindow)
            gMainWindow->SetCurrentFileSyntax(name);
    }
    void RefreshSyntaxFromFile(const QString &fileName) override
    {
        if (gMainWindow)
            gMainWindow->RefreshSyntaxFromFile(fileName);
    }
    QString LastScriptName() override
    {
        // Falls back to the base class's name when no window exists.
        return gMainWindow ? gMainWindow->LastScriptName() : RPageHost::LastScriptName();
    }
    void SetLastScriptName(const QString &name) override
    {
        if (gMainWindow)
            gMainWindow->SetLastScriptName(name);
    }
    bool IsRunThreadRunning() override { return gMainWindow && gMainWindow->IsRunThreadRunning(); }
    bool IsRunPaused() override
    {
        // A run counts as paused only when a window exists and has debug state reporting a pause.
        return gMainWindow && gMainWindow->DebugState() && gMainWindow->DebugState()->IsPaused();
    }
    bool IsDebuggerEnabled() override { return gMainWindow && gMainWindow->IsDebugMode(); }
    QAction *WindowAction(const QString &name) override
    {
        // Finds the window's action by object name, or null when there is no window or no such
        // action.
        return gMainWindow ? gMainWindow->findChild<QAction *>(name) : nullptr;
    }
    void RefreshFileBars() override
    {
        if (!gMainWindow)
            return;
        gMainWindow->LayoutPageFileBars();
        gMainWindow->UpdateMenus(false);
    }
    // ---- end of file-bar requests

    // ---- Calculator, help, offset and page-menu requests
    void RunCalculator(TFormEdit *page, Rint64 firstLine, TFormEdit *target) override
    {
        // The base class acts first, then the window runs the calculator page; the same order
        // holds for help, the context menu and the template offset calls below.
        RPageHost::RunCalculator(page, firstLine, target);
        if (gMainWindow)
            gMainWindow->RunCalculatorPage(page, firstLine, target);
    }
    QString CalculatorShortcutText() override
    {
        return gMainWindow ? gMainWindow->CalculatorShortcutText() : QString();
    }
    void ShowHelpIdentifier(const QString &name) override
    {
        RPageHost::ShowHelpIdentifier(name);
        // The temporary byte array lives until the end of the full expression, so its data stays
        // valid for the call.
        ShowWidgetHelpTopic(name.toUtf8().constData());
    }
    void ShowHelpTopic(const QString &topic) override
    {
        RPageHost::ShowHelpTopic(topic);
        ShowWidgetHelpTopic(topic.toUtf8().constData());
    }
    void ShowEditorContextMenu(TFormEdit *page, const QPoint &global, int kind) override
    {
        RPageHost::ShowEditorContextMenu(page, global, kind);
        if (gMainWindow)
            gMainWindow->On_EditorContextMenu(global, kind);
    }
    void RefreshEditorsInterface(RFileInterface *fi) override
    {
        if (gMainWindow)
            gMainWindow->RefreshEditorsInterface(fi, 1);
    }
    // The page made itself current first.
    void ChangeTemplateOffset(TFormEdit *page) override
    {
        RPageHost::ChangeTemplateOffset(page);
        if (gMainWindow)
            gMainWindow->on_ActionTemplateChangeOffset_triggered(false);
    }
    void ClearTemplateOffset(TFormEdit *page) override
    {
        RPageHost::ClearTemplateOffset(page);
        if (gMainWindow)
            gMainWindow->on_ActionTemplateClearOffset_triggered(false);
    }
    void AddNavigationEntry(TFormEdit *page, Rint64 position, RNavReason reason) override
    {
        // Nothing is recorded for a plain move without a reason, or without a page.
        if (reason == RNavReason::None || !page)
            return;
        // A jump from a results row keeps the row of the focused grid.
        int row = -1, grid = 0;
        QString rowText;
        // Only template row and local jumps look at the focused widget. Focus on anything other
        // than a results view gives null, and the entry is recorded without a row.
        auto *view = reason == RNavReason::TemplateRow || reason == RNavReason::TemplateLocal
                         ? qobject_cast<RTemplateView *>(QApplication::focusWidget())
                         : nullptr;
        if (view && view->model() && view->currentIndex().isValid()) {
            row = view->currentIndex().row();
            // The grid number comes from the view's object name: "GridAuto" gives 1,
            // "GridVariables" gives 2, and any other name gives 0.
            grid = view->objectName() == QLatin1String("GridAuto")        ? 1
                   : view->objectName() == QLatin1String("GridVariables") ? 2
                                                                           : 0;
            const QAbstractItemModel *model = view->model();
            // The row text is the first column, with "=value" appended when the second column is
            // non-empty. For example, "Size" and "16" give "Size=16".
            rowText = model->index(row, 0).data().toString();
            const QString value = model->index(row, 1).data().toString();
            if (!value.isEmpty())
                rowText += QLatin1Char('=') + value;
        }
        NavigationHistory()->Push(page, position, reason, row, grid, rowText);
        // The entry is always pushed. The window's back and forward actions are updated only from
        // the window's own thread.
        if (gMainWindow && QThread::currentThread() == gMainWindow->thread())
            gMainWindow->UpdateNavigationActions();
    }
    void JumpToNavigationItem(const QString &text) override
    {
        if (gMainWindow)
            gMainWindow->On_JumpToNavigationItem_clicked(text);
    }
    void JumpToNavigationEntry(const RNavigationEntry &entry, int direction) override
    {
        if (gMainWindow)
            gMainWindow->JumpToNavigationEntry(entry, direction);
    }
    // ---- end of calculator, help, offset and page-menu requests
};

// The interpreter's page questions are the pages' own answers.
class RMainUiAccess : public RUiAccess
{
public:
    // The interpreter's page questions go to this RPageAccess, except the saved position, box,
    // thread and export calls written out below.
    RPageAccess pages;
    RFile *PageDocument(TFormEdit *page) override { return pages.PageDocument(page); }
    int PageEndian(TFormEdit *page) override { return pages.PageEndian(page); }
    int PageCharSet(TFormEdit *page) override { return pages.PageCharSet(page); }
    RRangeList *TemplateColorRanges(TFormEdit *page, bool create) override
    {
        return pages.TemplateColorRanges(page, create);
    }
    QList<TFormEdit *> OpenPages() override { return pages.OpenPages(); }
    void RememberUndoState(TFormEdit *page) override { pages.RememberUndoState(page); }
    void ReportScriptModifications(TFormEdit *page) override
    {
        pages.ReportScriptModifications(page);
    }
    void ResetSavedPosition(TFormEdit *page) override { pages.ResetSavedPosition(page); }
    // The position a run left a page at when another became current: the
    // page keeps it, whichever built-in made the other current.
    Rint64 SavedPosition(TFormEdit *page) override { return page ? page->GetScriptPos() : 0; }
    void SetSavedPosition(TFormEdit *page, Rint64 position) override
    {
        if (page)
            page->SetScriptPos(position);
    }
    bool IsNoUIMode() override { return IsNoUserInterface(); }
    void SetRunErrorFlag(RCompile *run, bool on) override
    {
        // Set before the run finishes: "-exitnoerrors" and the status read it.
        RunOnGuiThread([run, on] {
            if (!gMainWindow)
                return;
            if (on)
                NoteRunErrorExit(run);
            else
                gMainWindow->SetRunError(false);
        });
    }
    void ExpandAll(TFormEdit *page) override
    {
        // The page must still be open; a page closed since the script named it is ignored.
        if (!page || !RPageHost::Get()->OpenPages().contains(page))
            return;
        if (auto *view = qobject_cast<RTemplateView *>(page->GridAuto))
            view->ExpandAllNodes();
    }
    // The page's own setting (-1 while it follows its view), not the width
    // the view shows: a script can then go back to any width it left.
    int BytesPerLine(TFormEdit *page) override { return page ? page->bytesPerRowOverride : -1; }
    bool IsReadOnly(RFile *document) override { return document && document->IsReadOnly(); }
    // The same test as Edit > Read Only, on the GUI thread that owns the
    // document's handle.
    bool CanWrite(RFile *document) override
    {
        bool writable = false;
        // writable stays false unless the document is still among the live files, so a closed
        // document is never tested.
        RunOnGuiThread([&] {
            for (RFile *live : RFile::LiveFiles())
                if (live == document)
                    writable = document->TestWriteMode(true);
        });
        return writable;
    }
    // The script dialogs share the settings' last folder with the window's
    // own file dialogs (written while the GUI thread waits on the request).
    QString LastFolder() override { return gConfig ? gConfig->LastDirectory : QString(); }
    void SetLastFolder(const QString &folder) override
    {
        if (gConfig)
            gConfig->LastDirectory = folder;
    }
    RCompile *PageTemplate(TFormEdit *page) override
    {
        return page ? page->templateResults : nullptr;
    }
    RCompile *PageScript(TFormEdit *page) override
    {
        return page ? page->ScriptResults() : nullptr;
    }
    QString AssociatedTemplate(TFormEdit *page) override
    {
        return page ? page->templateName : QString();
    }
    void ShowBox(int icon, const QString &text) override
    {
        // Icon 3 shows an error box; any other icon shows an information box.
        if (icon == 3)
            ShowError(text);
        else
            ShowInfo(text);
    }
    // A script's export writes the page's own results view.
    int ExportResults(TFormEdit *page, const QString &path, bool xml) override
    {
        auto *view = page ? qobject_cast<RTemplateView *>(page->GridAuto) : nullptr;
        // A missing page, a page whose results grid is not a template view, or an empty view shows
        // a notice and returns 0.
        if (!view || view->ListCount() == 0) {
            ShowInfo(QStringLiteral("No data was exported."));
            return 0;
        }
        if (xml)
            return view->ExportXML(path) == 1 ? 1 : 0;
        return ExportTableCSV(view, path) ? 1 : 0;
    }
};

// The export commands of the results views ask for the file here.
int ExportResultsView(const QString &baseName, RTemplateView *view, bool xml)
{
    if (!gMainWindow)
        return -1;
    // Without a window the export returns -1 and no file is asked for.
    return xml ? gMainWindow->ExportViewXML(baseName, view)
               : gMainWindow->ExportViewCSV(baseName, view);
}

class RMainFindHost : public RFindHost
{
public:
    RFile *FindOpenFile(const QString &path) override
    {
        // Asks the window first, then compares cleaned paths over all files and keeps the first
        // match. For example, "a/./c.bin" and "a//c.bin" both clean to "a/c.bin".
        if (gMainWindow)
            if (RFile *file = gMainWindow->FindOpenFile(path, 0))
                return file;
        RFile *found = nullptr;
        const QString wanted = QDir::cleanPath(path);
        RFile::ForEachFile([&](RFile *file) {
            if (!found && QDir::cleanPath(file->Name()) == wanted)
                found = file;
        });
        return found;
    }
    RFindPage *PageOfFile(RFile *file) override
    {
        for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i) {
            auto *page = gEditorList->At<TFormEdit>(i);
            if (page && page->GetFile() == file)
                return page;
        }
        return nullptr;
    }
    RFindPage *CurrentPage() override { return gCurrentEditor; }
    // Find in files asks from its worker: it gets its own copy of the
    // snapshot the GUI thread keeps.
    const std::vector<RFindProjectItem> *CurrentProject() override
    {
        // Only the GUI thread refreshes the shared snapshot. Each thread gets its own thread_local
        // copy, so the pointer stays valid on that thread until its next call; a failed copy gives
        // null.
        if (QThread::currentThread() == qApp->thread())
            SetFindProjectSnapshot(gMainWindow ? gMainWindow->CurrentProject() : nullptr);
        thread_local std::vector<RFindProjectItem> copy;
        return CopyFindProjectSnapshot(copy) ? &copy : nullptr;
    }
    RColor FindColor() override { return RTheme::Current().GetFindColor(); }
    // Jobs name their page by the page itself or by its QObject.
    RFindPage *PageOfWindow(const void *window) override
    {
        for (int i = 0; window && gEditorList && i < gEditorList->GetCount(); ++i) {
            auto *page = gEditorList->At<TFormEdit>(i);
            // Both the page pointer and its QObject base pointer are compared, since the two
            // addresses can differ under multiple inheritance.
            if (static_cast<const void *>(page) == window ||
                static_cast<const void *>(static_cast<QObject *>(page)) == window)
                return page;
        }
        return nullptr;
    }
};

// Exports run on the GUI thread with the page that shows the document, so
// the editor-row types have their rows; imports, drives and processes open
// as pages of the window, which then become the program's current document.
class RMainExchangeAccess : public RExchangeAccess
{
public:
    static void OnGuiThread(const std::function<void()> &work)
    {
        // Runs the work in place when RunOnGuiThread returns false.
        if (!RUiHooks::RunOnGuiThread(work, true))
            work();
    }
    int ImportFile(RCompile *compile, int type, const QString &fileName, int wordAddresses,
                   int fillValue) override
    {
        // The page and result are filled inside the work and read after it; the result stays
        // R_FAIL when there is no window or no settings.
        TFormEdit *page = nullptr;
        int result = R_FAIL;
        OnGuiThread([&] {
            if (!gMainWindow || !gConfig)
                return;
            // The program's address mode and fill byte hold for this import
            // only; the user's settings are back afterwards.
            const int intel = gConfig->IntelHexAddressMode;
            const int motorola = gConfig->MotorolaHexAddressMode;
            const QString fill = gConfig->ImportByte;
            gConfig->IntelHexAddressMode = wordAddresses;
            gConfig->MotorolaHexAddressMode = wordAddresses;
            if (fillValue != -1)
                gConfig->ImportByte = QString::number(fillValue);
            result = gMainWindow->ImportHexFile(fileName, type, true, &page);
            gConfig->IntelHexAddressMode = intel;
            gConfig->MotorolaHexAddressMode = motorola;
            if (fillValue != -1)
                gConfig->ImportByte = fill;
        });
        SwitchToPage(compile, page, result);
        return result;
    }
    int OpenDrive(RCompile *compile, const QString &name) override
    {
        TFormEdit *page = nullptr;
        int result = R_FAIL;
        QString drive = name;
        OnGuiThread([&] {
            if (gMainWindow)
                result = gMainWindow->OpenFile(false, drive, nullptr, false, 0, true, true, nullptr,
                                               -1, -1, -1, -1, true, -1, &page);
        });
        SwitchToPage(compile, page, result);
        return result;
    }
    int OpenProcess(RCompile *compile, const QString &name, int id, int writeableOnly,
                    bool showError) override
    {
        TFormEdit *page = nullptr;
        int result = R_FAIL;
        OnGuiThread([&] {
            if (gMainWindow)
                result = gMainWindow->OpenProcess(true, name, id, QString(), false, true, false,
                                                  -1, -1, -1, -1, showError, &page,
                                                  writeableOnly ? 1 : 0);
        });
        SwitchToPage(compile, page, result);
        return result;
    }
    int ExportFile(RCompile *compile, const RExportArguments &a) override
    {
        int result = R_FAIL;
        auto run = [&] {
            // A null compile gives a null file, so no page is searched for and the export gets
            // neither.
            RFile *file = compile ? compile->File : nullptr;
            TFormEdit *page = nullptr;
            // The loop does not stop at a match, so the last page showing the document is the one
            // used.
            for (int i = 0; file && gEditorList && i < gEditorList->GetCount(); ++i)
                if (auto *p = gEditorList->At<TFormEdit>(i); p && p->GetFile() == file)
                    page = p;
            RExport exporter;
            result = exporter.ExportFile(a.type, a.fileName, file, page, a.address, a.start,
                                         a.size, a.bytesPerRow, a.wordAddresses, a.spaces,
                                         a.linefeeds, 0, 0);
        };
        OnGuiThread(run);
        return result;
    }
};

// The bridge's dialogs (declining while a run is stopped for quit: the
// hook set at install) and the window's file requests.
class RMainDialogConnect : public RDialogConnect
{
public:
    using RDialogConnect::RDialogConnect;

    // ---- File requests: the window's own operations. While a run is
    // stopped (quit, or closing its page) they get the base's refusals, so
    // the worker is answered and nothing opens or closes meanwhile. Pages
    // and documents named by the worker may have gone since it asked.
    static TFormEdit *LivePage(TFormEdit *page)
    {
        // Checks identity against the editor list only, and gives null for a null page or one no
        // longer listed.
        for (int i = 0; page && gEditorList && i < gEditorList->GetCount(); ++i)
            if (gEditorList->At<TFormEdit>(i) == page)
                return page;
        return nullptr;
    }
    static RFile *LiveFile(RFile *file)
    {
        for (RFile *live : RFile::LiveFiles())
            if (live == file)
                return file;
        return nullptr;
    }
    // Refused while a run is being stopped or when no window exists; the handlers then fall back
    // to the base class or answer with defaults.
    static bool Refused() { return sStoppingRun || !gMainWindow; }

    // "More Information..." of a run's question: the topic opens as every
    // other help topic of the window does, at the place the run named.
    void On_HelpTopic(QString topic, QString tag) override
    {
        RDialogConnect::On_HelpTopic(topic, tag);
        const QByteArray anchor = tag.toUtf8();
        // An empty tag passes a null anchor, not an empty string.
        ShowWidgetHelpTopic(topic.toUtf8().constData(),
                            anchor.isEmpty() ? nullptr : anchor.constData());
    }

    void On_OpenFile(bool selectFile, QString filename, TFormEdit **resultEdit, int *result,
                     bool readonly, int filetype, bool runTemplate, bool runScript,
                     RProcess *process, int tabGroup, int openDuplicate, int revertFile,
                     int showOpenError) override
    {
        if (Refused())
            return RCompileConnectBase::On_OpenFile(selectFile, filename, resultEdit, result,
                                                    readonly, filetype, runTemplate, runScript,
                                                    process, tabGroup, openDuplicate, revertFile,
                                                    showOpenError);
        TFormEdit *page = nullptr;
        // A negative file type is passed as 0.
        const int r = gMainWindow->OpenFile(selectFile, filename, nullptr, readonly,
                                            filetype < 0 ? 0 : filetype, runTemplate, runScript,
                                            process, -1, tabGroup, openDuplicate, revertFile,
                                            showOpenError != 0, -1, &page);
        if (resultEdit)
            *resultEdit = page;
        if (result)
            *result = r;
        // The out-parameters are written before Reply, so the worker finds them filled when it is
        // answered.
        Reply();
    }
    void On_SaveFile(TFormEdit *edit, QString filename, int type, bool force,
                     qlonglong saveRangeStart, qlonglong saveRangeSize, int *result) override
    {
        TFormEdit *page = LivePage(edit);
        if (Refused() || !page)
            return RCompileConnectBase::On_SaveFile(edit, filename, type, force, saveRangeStart,
                                                    saveRangeSize, result);
        const int r = gMainWindow->SaveFile(page, filename, type, saveRangeStart, saveRangeSize);
        if (result)
            *result = r;
        Reply();
    }
    void On_CreateFileWithInterface(QString name, int runTemplate,
                                    TFormEdit **resultEdit) override
    {
        if (Refused())
            return RCompileConnectBase::On_CreateFileWithInterface(name, runTemplate, resultEdit);
        TFormEdit *page = nullptr;
        gMainWindow->NewFileWithInterface(name, runTemplate != 0, &page);
        if (resultEdit)
            *resultEdit = page;
        Reply();
    }
    void On_CloseFile(REditPage *page, bool unlink, bool asktosave, bool autohideshow) override
    {
        // The base pointer is cast before the identity check. A page no longer listed is handed to
        // the base class unchanged.
        auto *edit = LivePage(static_cast<TFormEdit *>(page));
        if (Refused() || !edit)
            return RCompileConnectBase::On_CloseFile(page, unlink, asktosave, autohideshow);
        gMainWindow->CloseFile(edit, unlink, asktosave, autohideshow ? 1 : 0);
        Reply();
    }
    void On_EditorCopy(TFormEdit *edit, int type) override
    {
        // Copy, cut and paste reply even when refused or when the page has gone, so the waiting
        // worker is always answered.
        if (TFormEdit *page = Refused() ? nullptr : LivePage(edit))
            page->Copy(type);
        Reply();
    }
    void On_EditorCut(TFormEdit *edit, int undo) override
    {
        if (TFormEdit *page = Refused() ? nullptr : LivePage(edit))
            page->Cut(undo);
        Reply();
    }
    void On_EditorPaste(TFormEdit *edit, int fromFormat, int undo) override
    {
        if (TFormEdit *page = Refused() ? nullptr : LivePage(edit))
            page->Paste(fromFormat, undo, 0);
        Reply();
    }
    void On_SetCursor(TFormEdit *edit, qlonglong pos, int subpos) override
    {
        // Not waited for: no reply.
        if (TFormEdit *page = Refused() ? nullptr : LivePage(edit))
            page->SetCursorPosition(pos, subpos, page->GetCursorArea(), RCaretScroll::Stay,
                                    RNavReason::Plain);
    }
    void On_SetSelection(TFormEdit *edit, qlonglong start, qlonglong size) override
    {
        if (TFormEdit *page = Refused() ? nullptr : LivePage(edit))
            page->SetSelection(start, size, 1);
        Reply();
    }
    void On_Execute(int which, TFormEdit *edit, QString filename, int step, QString arguments,
                    int clearOutput, int *returnVal, int *result) override
    {
        TFormEdit *page = LivePage(edit);
        // A null edit names no page and still runs; only a named page that has gone falls back to
        // the base class.
        if (Refused() || (edit && !page))
            return RCompileConnectBase::On_Execute(which, edit, filename, step, arguments,
                                                   clearOutput, returnVal, result);
        // A running program asks: the run is nested here while it waits.
        const int r = gMainWindow->RunScriptOrTemplate(which, page, filename, step, arguments,
                                                       clearOutput, returnVal, 0);
        if (result)
            *result = r;
        Reply();
    }
    void On_ChangeFileInterface(TFormEdit *edit, QString name, int clearLinefeeds, int addBOM,
                                int *result) override
    {
        TFormEdit *page = LivePage(edit);
        if (Refused() || !page)
            return RCompileConnectBase::On_ChangeFileInterface(edit, name, clearLinefeeds, addBOM,
                                                               result);
        const int r =
            gMainWindow->ChangeFileInterface(page, name, clearLinefeeds != 0, addBOM != 0);
        // Any negative result becomes -1, and any other result becomes 0; for example, 5 gives 0.
        if (result)
            *result = r < 0 ? -1 : 0;
        Reply();
    }
    void On_ChangeCharSet(TFormEdit *edit, int charset, int *result) override
    {
        // Set first, so a refused request or a page that has gone still answers 0.
        if (result)
            *result = 0;
        if (TFormEdit *page = Refused() ? nullptr : LivePage(edit)) {
            page->SetCharSet(charset);
            page->ApplyInterface(true);
        }
        Reply();
    }
    void On_SetClipboardIndex(int index) override
    {
        if (!Refused()) {
            // The clipboard slot changes first, then the status field and file actions show the
            // new slot.
            gMainWindow->SetClipboardSlot(index);
            gMainWindow->UpdateStatusClipboard();
            gMainWindow->UpdateFileActions();
        }
        Reply();
    }
    void On_InsertFile(TFormEdit *edit, QString filename, qlonglong pos, int overwrite,
                       int *result) override
    {
        TFormEdit *page = LivePage(edit);
        if (Refused() || !page)
            return RCompileConnectBase::On_InsertFile(edit, filename, pos, overwrite, result);
        const int r = gMainWindow->InsertFileData(page, filename, pos, overwrite != 0);
        if (result)
            *result = r;
        Reply();
    }
    void On_SetReadOnly(RFile *file, int readonly) override
    {
        if (RFile *live = Refused() ? nullptr : LiveFile(file)) {
            // Write mode is tested again as Edit > Read Only does: the disk
            // may have changed since the document was opened.
            if (readonly == 0 && live->IsReadOnly())
                live->TestWriteMode(true);
            // SetReadOnly runs after the write test, whatever the test found.
            live->SetReadOnly(readonly != 0);
            gMainWindow->UpdateFileActions();
        }
        Reply();
    }
    void On_SetKeepTime(RFile *file, int keeptime) override
    {
        if (RFile *live = Refused() ? nullptr : LiveFile(file)) {
            live->SetKeepFileTime(keeptime != 0);
            gMainWindow->UpdateFileActions();
        }
        Reply();
    }
    void On_SetBytesPerLine(TFormEdit *edit, int bytesPerLine) override
    {
        if (TFormEdit *page = Refused() ? nullptr : LivePage(edit)) {
            // The override is applied to the view at once through ApplyInterface.
            page->SetBytesPerRowOverride(bytesPerLine);
            page->ApplyInterface(true);
        }
        Reply();
    }
    void On_SetStartingAddress(TFormEdit *edit, qlonglong address) override
    {
        if (TFormEdit *page = Refused() ? nullptr : LivePage(edit)) {
            page->SetStartingAddress(address, false);
            // The status fields are refreshed only when the page is the current one.
            if (page == gCurrentEditor)
                gMainWindow->UpdateAllStatusFields();
        }
        Reply();
    }    // The script functions that add and remove bookmarks.
    void On_AddBookmark(TFormEdit *edit, qlonglong start, QString name, int typeindex,
                        qlonglong arraySize, int endian, int forecolor, int backcolor,
                        int floating, int *result) override
    {
        // Stays -1 when the request is refused or the page has gone.
        int r = -1;
        if (TFormEdit *page = Refused() ? nullptr : LivePage(edit))
            r = gMainWindow->EnsureAddBookmarkDialog()->CreateBookmark(
                page, start, name, typeindex, arraySize, endian != 0 ? 1 : 0, forecolor,
                backcolor, floating != 0 ? 1 : 0);
        if (result)
            *result = r;
        Reply();
    }
    void On_RemoveBookmark(TFormEdit *edit, int index, int *result) override
    {
        int r = -1;
        if (TFormEdit *page = Refused() ? nullptr : LivePage(edit))
            r = gMainWindow->EnsureAddBookmarkDialog()->RemoveBookmarkIndex(page, index);
        if (result)
            *result = r;
        Reply();
    }
};

// ---- Documents

class RMainDocumentObserver : public RDocumentObserver
{
public:
    void OnUndoStateChanged(RFile *document) override
    {
        // Only a change to the current editor's document updates the Undo and Redo actions.
        if (gMainWindow && gCurrentEditor && gCurrentEditor->GetFile() == document)
            gMainWindow->UpdateUndoRedoActions();
    }
};

// ---- The tab machinery's host

class RMainTabHost : public RTabGroupHost
{
public:
    QWidget *MainWindow() override { return gMainWindow; }
    RTabWidget *NewTabWidget(RTabWidgetStack *stack, int index, bool floating) override
    {
        return gMainWindow ? gMainWindow->CreateTabGroupWidget(stack, index, floating, false)
                           : nullptr;
    }
    void ActivateTabGroupWindow(QWidget *window) override
    {
        if (!window)
            return;
        // The window is activated, then raised above the others.
        window->activateWindow();
        window->raise();
    }
    void WindowDragEnter(QDragEnterEvent *event) override
    {
        if (gMainWindow)
            gMainWindow->DragEnterFiles(event);
    }
    void WindowDrop(QDropEvent *event, QWidget *receiver) override
    {
        if (gMainWindow)
            gMainWindow->DropFiles(event, qobject_cast<RFloatingDockWidget *>(receiver));
    }
};

void NotifyTabDragToWindow(int ended)
{
    if (gMainWindow)
        gMainWindow->NotifyTitleBarTabDrag(ended);
}

REditOrvo *VisualizeCurrentView(TFormEdit *page)
{
    return page ? page->CurrentView() : nullptr;
}

TFormEdit *VisualizeCurrentPage()
{
    return gCurrentEditor;
}

void FileBarSelect(TFormEdit *page, int kind, const QString &value)
{
    TFormEdit::SelectFileBarItem(page, kind, value);
}

// File bar rows without an icon of their kind (the files to run on) show
// the workspace's icon for the file's type.
QIcon FileBarIcon(const QString &iconFile, const QString &entry)
{
    // An empty icon name takes the workspace's icon for the entry; any other name is looked up in
    // the icon resources.
    if (iconFile.isEmpty())
        return RTreeWorkspace::GetFileIcon(entry, WORKSPACE_ITEM_OPEN_FILE);
    return QIcon(QStringLiteral(":/Icons/resources/") + iconFile);
}

// An include file that a page shows with unsaved changes is read from a
// copy of what the page holds; the page's undo position is marked.
QString WriteEditedPageCopy(RCompile *, const QString &path)
{
    // Uses the first modified page whose file name equals the path exactly. The copy stays empty
    // when no page matches or when writing fails, and the undo mark is set only when the write
    // returns 0.
    QString copy;
    auto write = [&path, &copy] {
        for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i) {
            TFormEdit *page = gEditorList->At<TFormEdit>(i);
            RFile *document = page ? page->GetFile() : nullptr;
            if (!document || !document->IsModified() || page->GetFileName() != path)
                continue;
            if (page->WriteTempCopy(false, &copy) == 0)
                page->SetUndoMark();
            else
                copy.clear();
            return;
        }
    };
    // Pages live on the GUI thread; a compile there writes the copy itself.
    if (!RUiHooks::RunOnGuiThread(write, true))
        RunOnGuiThread(write);
    return copy;
}
} // namespace rmainservices

using namespace rmainservices;

// Each host is held by value, so its address stays fixed while installed; only the sink and the
// dialog bridge are on the heap.
struct RMainWindowServices::Private
{
    TFormOrvoEd *window = nullptr;
    RMainSink *sink = nullptr;
    RMainPageHost pageHost;
    RMainUiAccess uiAccess;
    RPageStateAccess stateAccess;
    RPageTextAccess textAccess;
    RMainFindHost findHost;
    RMainExchangeAccess exchange;
    RMainTabHost tabHost;
    RMainDocumentObserver documentObserver;
    RMainDialogConnect *dialogs = nullptr;
    bool installed = false;
};

RMainWindowServices::RMainWindowServices(TFormOrvoEd *window) : d(new Private)
{
    d->window = window;
    d->sink = new RMainSink(window);
    // The dialog bridge is made with the parent available at construction time.
    d->dialogs = new RMainDialogConnect(DialogParent(), window);
}

RMainWindowServices::~RMainWindowServices()
{
    // Uninstall runs first, so no global hook still points into Private when it is freed.
    Uninstall();
    // Documents may outlive the window.
    for (RFile *document : RFile::LiveFiles())
        document->RemoveObserver(&d->documentObserver);
    delete d->sink;
    delete d;
}

void RMainWindowServices::Install()
{
    // A second Install does nothing until Uninstall runs.
    if (d->installed)
        return;
    d->installed = true;
    // The panels' hosts first: the panels read them as they are made.
    TFormOrvoEd::InstallOutputHost(d->window);
    TFormOrvoEd::InstallFindPanelHost(d->window);
    TFormOrvoEd::InstallVariablesHooks(d->window);
    TFormOrvoEd::InstallInspectorHooks(d->window);
    TFormOrvoEd::InstallToolsHost(d->window);
    TFormOrvoEd::InstallDebugHooks(d->window);
    TFormOrvoEd::InstallProjectHooks(d->window);
    TFormOrvoEd::InstallProcessPanelHooks(d->window);
    TFormOrvoEd::InstallTextToolsHooks(d->window);
    TFormOrvoEd::InstallPrintingHooks(d->window);
    TFormOrvoEd::InstallDataTools(d->window);
    TFormOrvoEd::InstallMenuHooks(d->window);
    if (RRecoveryManager *recovery = d->window->RecoveryManager())
        RRecoveryService::Install(recovery);
    // Pages show their results in the real results view.
    RTemplateView::InstallAsPageGrid();
    RTemplateView::InstallExportCommand(&ExportResultsView);
    // The sink is registered both as the message sink and as the progress UI.
    RUiHooks::Install(d->sink, d->sink);
    RPageHost::Install(&d->pageHost);
    RUiAccess::Install(&d->uiAccess);
    RStateAccess::Install(&d->stateAccess);
    RFindHost::Install(&d->findHost);
    RExchangeAccess::Install(&d->exchange);
    TFormEdit::IndentLinesHook = &IndentLines;
    InstallPageCopyWriter(&WriteEditedPageCopy);
    // The lambda reads sStoppingRun on each call, not its value at install.
    RDialogConnect::DeclineHook = [] { return sStoppingRun; };
    // The pages' text access; tests may put their own in.
    RTextPageAccess::Install(sTextPageAccess ? sTextPageAccess : &d->textAccess);
    InstallLanguageBuiltins();
    SetEditorMainWindow(d->window);
    RVisualizePageHooks hooks;
    hooks.currentView = &VisualizeCurrentView;
    hooks.currentPage = &VisualizeCurrentPage;
    // Each page makes its own mini-map options on request.
    hooks.ensureMiniMapOptions = [](TFormEdit *page) { return page->CreateMiniMapOptions(); };
    TFormVisualize::SetPageHooks(hooks);
    TFormFileBarList::SetSelectHook(&FileBarSelect);
    TFormFileBarList::SetIconHook(&FileBarIcon);
    TFormOrvoEd::InstallFindInResults(d->window);
    TFormOrvoEd::InstallFindBar(d->window);
    TFormOrvoEd::InstallSyntaxEngine(d->window);
    SetTabGroupHost(&d->tabHost);
    SetNotifyTabDragHook(&NotifyTabDragToWindow);
}

void RMainWindowServices::Uninstall()
{
    // Uninstall does nothing when not installed, so the destructor's call is harmless after an
    // explicit one.
    if (!d->installed)
        return;
    d->installed = false;
    RResultsGrid::InstallFactory(nullptr);
    TFormOrvoEd::InstallFindInResults(nullptr);
    TFormOrvoEd::InstallFindBar(nullptr);
    TFormOrvoEd::InstallSyntaxEngine(nullptr);
    RTemplateView::InstallExportCommand(nullptr);
    SetNotifyTabDragHook(nullptr);
    // The tab host is cleared only if it is still this object's; another host installed since then
    // is left in place.
    if (GetTabGroupHost() == &d->tabHost)
        SetTabGroupHost(nullptr);
    SetTabTearOffReceiver(nullptr);
    TFormFileBarList::SetSelectHook(nullptr);
    TFormFileBarList::SetIconHook(nullptr);
    RDialogConnect::DeclineHook = nullptr;
    TFormVisualize::SetPageHooks(RVisualizePageHooks());
    SetEditorMainWindow(nullptr);
    ROutputSink::Install(nullptr);
    RTextPageAccess::Install(nullptr);
    RExchangeAccess::Install(nullptr);
    TFormEdit::IndentLinesHook = nullptr;
    InstallPageCopyWriter(nullptr);
    RFindHost::Install(nullptr);
    RStateAccess::Install(nullptr);
    RUiAccess::Install(nullptr);
    RPageHost::Install(nullptr);
    RUiHooks::Uninstall();
    // The recovery service is cleared only while it is still this window's manager.
    if (RRecoveryService::Get() == d->window->RecoveryManager())
        RRecoveryService::Install(nullptr);
    TFormOrvoEd::InstallMenuHooks(nullptr);
    TFormOrvoEd::InstallDataTools(nullptr);
    TFormOrvoEd::InstallPrintingHooks(nullptr);
    TFormOrvoEd::InstallTextToolsHooks(nullptr);
    TFormOrvoEd::InstallProcessPanelHooks(nullptr);
    TFormOrvoEd::InstallProjectHooks(nullptr);
    TFormOrvoEd::InstallDebugHooks(nullptr);
    TFormOrvoEd::InstallToolsHost(nullptr);
    TFormOrvoEd::InstallInspectorHooks(nullptr);
    TFormOrvoEd::InstallVariablesHooks(nullptr);
    TFormOrvoEd::InstallFindPanelHost(nullptr);
    TFormOrvoEd::InstallOutputHost(nullptr);
}

void RMainWindowServices::ObserveDocument(RFile *document, bool observe)
{
    if (!document)
        return;
    // The window's recovery manager, when present, observes along with the document observer, and
    // is added and removed with it.
    RRecoveryManager *recovery = d->window->RecoveryManager();
    if (observe) {
        document->AddObserver(&d->documentObserver);
        if (recovery)
            document->AddObserver(recovery);
    } else {
        document->RemoveObserver(&d->documentObserver);
        if (recovery)
            document->RemoveObserver(recovery);
    }
}

void RMainWindowServices::AttachOutputPanel(TFormOutput *panel)
{
    // The panel becomes the output sink and also the dialog bridge's output target.
    ROutputSink::Install(panel);
    d->dialogs->Output = panel;
}

RDialogConnect *RMainWindowServices::DialogConnect() const
{
    return d->dialogs;
}

void RMainWindowServices::SetTextPageAccess(RTextPageAccess *access)
{
    // Always stored. It is installed at once only when a window exists; otherwise the next Install
    // picks it up.
    sTextPageAccess = access;
    if (gMainWindow)
        RTextPageAccess::Install(access);
}

void RMainWindowServices::SetRunThread(QThread *thread)
{
    sRunThread = thread;
}

QThread *RMainWindowServices::RunThread()
{
    return sRunThread;
}

int RMainWindowServices::StopRunThread(int waitMs)
{
    QThread *thread = sRunThread;
    // A missing or finished thread is forgotten, and the call returns 0 at once.
    if (!thread || !thread->isRunning()) {
        sRunThread = nullptr;
        return 0;
    }
    // The compile's progress is cancelled, and a paused debugger resumes in continue mode, so the
    // worker can reach its end.
    if (RProgress *p = RProgress::GetCompile())
        p->Cancel();
    if (gMainWindow && gMainWindow->DebugState() && gMainWindow->DebugState()->IsPaused()) {
        gMainWindow->DebugState()->SetStepMode(RDebugState::Continue);
        gMainWindow->DebugState()->Resume();
    }
    // The worker may wait on a question of the bridge: its queued request
    // is answered here, with the cancel value, while we wait.
    sStoppingRun = true;
    QElapsedTimer timer;
    timer.start();
    // Each round delivers queued meta-calls, so a worker blocked on a request gets a refusal, then
    // waits 10 ms. Example: a waitMs of 500 allows about 50 rounds.
    while (thread->isRunning() && timer.elapsed() < waitMs) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        thread->wait(10);
    }
    // Cleared before the result is checked, so later requests are handled normally even when the
    // thread outlives the wait. A thread still running returns -1 and stays recorded.
    sStoppingRun = false;
    if (thread->isRunning())
        return -1;
    sRunThread = nullptr;
    return 0;
}

bool RMainWindowServices::IsSafeMode()
{
    return sSafeMode;
}

void RMainWindowServices::SetSafeMode(bool on)
{
    sSafeMode = on;
}

// ---- File dialogs

QString RFileDialog::NormalizePath(const QString &path)
{
    // An empty path stays empty. Otherwise native separators become "/" and the path is cleaned;
    // for example, "a/./b//c/" becomes "a/b/c".
    if (path.isEmpty())
        return path;
    QString p = QDir::fromNativeSeparators(path);
    p = QDir::cleanPath(p);
    return p;
}

namespace {
QStringList RunFileDialog(QWidget *parent, int kind, const QString &caption, const QString &dir,
                          const QString &filter)
{
    // Qt's own dialog is always used, never the native one.
    const QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
    const QString shownFilter = DialogFileFilter(filter);
    QStringList result;
    // Kind 0 opens one file, 1 opens several, 2 saves, and any other kind picks a folder.
    switch (kind) {
    case 0:
        result << QFileDialog::getOpenFileName(parent, caption, dir, shownFilter, nullptr, options);
        break;
    case 1:
        result = QFileDialog::getOpenFileNames(parent, caption, dir, shownFilter, nullptr, options);
        break;
    case 2:
        result << QFileDialog::getSaveFileName(parent, caption, dir, shownFilter, nullptr, options);
        break;
    default:
        result << QFileDialog::getExistingDirectory(parent, caption, dir,
                                                    options | QFileDialog::ShowDirsOnly);
        break;
    }
    // Cancelling gives empty strings, and these are removed, so callers see an empty list.
    result.removeAll(QString());
    return result;
}
} // namespace

QString RFileDialog::GetOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter)
{
    const QStringList r = RunFileDialog(parent, 0, caption, dir, filter);
    return r.isEmpty() ? QString() : NormalizePath(r.first());
}

QStringList RFileDialog::GetOpenFileNames(QWidget *parent, const QString &caption,
                                          const QString &dir, const QString &filter)
{
    QStringList r = RunFileDialog(parent, 1, caption, dir, filter);
    for (QString &p : r)
        p = NormalizePath(p);
    return r;
}

QStringList RFileDialog::GetOpenFileNames(QWidget *parent, const QString &caption,
                                          const QString &dir, const QString &filter,
                                          QString *selectedFilter)
{
    // The selected filter is turned into the shown form before the dialog and back into the stored
    // entry afterwards.
    QString shown = selectedFilter ? DialogFileFilter(*selectedFilter) : QString();
    QStringList r = QFileDialog::getOpenFileNames(parent, caption, dir, DialogFileFilter(filter),
                                                  selectedFilter ? &shown : nullptr,
                                                  QFileDialog::DontUseNativeDialog);
    if (selectedFilter)
        *selectedFilter = StoredFileFilterEntry(filter, shown);
    r.removeAll(QString());
    for (QString &p : r)
        p = NormalizePath(p);
    return r;
}

QString RFileDialog::GetSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter)
{
    const QStringList r = RunFileDialog(parent, 2, caption, dir, filter);
    return r.isEmpty() ? QString() : NormalizePath(r.first());
}

QString RFileDialog::GetExistingDirectory(QWidget *parent, const QString &caption,
                                          const QString &dir)
{
    const QStringList r = RunFileDialog(parent, 3, caption, dir, QString());
    return r.isEmpty() ? QString() : NormalizePath(r.first());
}
