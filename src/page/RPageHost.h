#pragma once
// What a document page asks of the main window and of the panels and bars
// that follow it (status bar, navigation history, inspector, find results,
// synchronised scrolling). The main window installs its own host at
// start-up; until it does, the recording default answers as a window
// without those parts would and keeps a list of what it was asked.
#include "base/Types.h"
#include "page/RNavigationHistory.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QAction;
class QPoint;
class RCompile;
class REditOrvo;
class RFileInterface;
class RResultsGrid;
class TFormEdit;

class RPageHost
{
public:
    virtual ~RPageHost() = default;

    // ---- state of the main window
    virtual TFormEdit *CurrentPage() { return current; }
    virtual void SetCurrentFile(TFormEdit *page);
    // Insert (true) or overwrite for hex or text pages (INS/OVR).
    virtual bool IsInsertMode(bool hex) { return hex ? insertHex : insertText; }
    virtual bool IsSynchronizeOn() { return synchronize; }
    virtual bool IsSynchronizeTemplateOn() { return synchronizeTemplate; }
    // The View > Template Results check mark.
    virtual bool IsTemplateResultsChecked() { return resultsChecked; }
    virtual QList<TFormEdit *> OpenPages() { return pages; }
    // The open page of a file name, or null.
    virtual TFormEdit *FindEditorForFile(const QString &name);
    // Whether a program waits for or runs in the window's run thread: its
    // results are not read while it does.
    virtual bool IsRunActive(const RCompile *) { return false; }
    // Synchronized scrolling: the other visible pages of the same kind
    // (program source or not) follow a view's scroll; the template results
    // grids follow a grid's. The default walks OpenPages itself.
    virtual void SyncScrollAllPages(REditOrvo *source, Rint64 dx, Rint64 drows, bool programKind);
    virtual void SyncResultsScrollAllPages(RResultsGrid *source, int dx, int dy);

    // ---- calls without answers (recorded by the default)
    virtual void AddNavigationEntry(TFormEdit *page, Rint64 position, RNavReason reason);
    virtual void ShowStatusMessage(const QString &text);
    virtual void ShowStatusWarning(const QString &text);
    virtual void ClearStatusMessage();

    // ---- refreshes of the window that follow a page (the default records
    // each by its name). Those of the status bar, menus, visualize map and
    // inspector act only for the current page.
    // The caret moved: position, value, compare and find panels follow.
    virtual void UpdateStatusPosition(TFormEdit *) { Record("UpdateStatusPosition"); }
    // Edit As changed: the find bar and the find results follow the mode.
    virtual void UpdateStatusInterface(TFormEdit *) { Record("UpdateStatusInterface"); }
    // Each of these refreshes every status field.
    virtual void UpdateStatusTemplate(TFormEdit *) { Record("UpdateStatusTemplate"); }
    virtual void UpdateStatusEndian(TFormEdit *) { Record("UpdateStatusEndian"); }
    virtual void UpdateStatusSyntax(TFormEdit *) { Record("UpdateStatusSyntax"); }
    virtual void UpdateStatusBar(TFormEdit *) { Record("UpdateStatusBar"); }
    virtual void UpdateStatusFields(TFormEdit *) { Record("UpdateStatusFields"); }
    virtual void UpdateStatusBarCharSet(TFormEdit *) { Record("UpdateStatusBarCharSet"); }
    virtual void UpdateStatusValue(TFormEdit *) { Record("UpdateStatusValue"); }
    // The Visualize panel follows the page that becomes current and lets go
    // of the one that stops being current.
    virtual void AttachVisualize(TFormEdit *) { Record("AttachVisualize"); }
    virtual void DetachVisualize(TFormEdit *) { Record("DetachVisualize"); }
    virtual void VisualizeUpdateColors(TFormEdit *) { Record("VisualizeUpdateColors"); }
    virtual void VisualizeSetMode(TFormEdit *) { Record("VisualizeSetMode"); }
    // The current page's bytes changed: the map draws them again.
    virtual void VisualizeInvalidateRange(TFormEdit *) { Record("VisualizeInvalidateRange"); }
    virtual void VisualizeInvalidateByte(TFormEdit *) { Record("VisualizeInvalidateByte"); }
    virtual void VisualizeInvalidateAll(TFormEdit *) { Record("VisualizeInvalidateAll"); }
    // The results header's refresh and the file bar's run button.
    virtual void RunPageTemplate(TFormEdit *) { Record("RunTemplate"); }
    virtual void UpdateMenus(TFormEdit *) { Record("UpdateMenus"); }
    virtual void UpdateViewMenuChecks(TFormEdit *) { Record("UpdateViewMenuChecks"); }
    virtual void UpdateUndoRedoActions(TFormEdit *) { Record("UpdateUndoRedoActions"); }
    virtual void UpdateTitle(TFormEdit *) { Record("UpdateTitle"); }
    virtual void RefreshBookmarksIfVisible(TFormEdit *) { Record("RefreshBookmarksIfVisible"); }
    // The caret moved (the inspector follows) or the bytes changed.
    virtual void UpdateInspector(TFormEdit *) { Record("UpdateInspector"); }
    // The caret of the current page moved (the Process panel follows).
    virtual void CaretMoved(TFormEdit *) { Record("CaretMoved"); }
    virtual void RefreshInspector(TFormEdit *) { Record("RefreshInspector"); }
    // The selection or a clipboard changed.
    virtual void UpdateEditActions(TFormEdit *) { Record("UpdateEditActions"); }
    virtual void SelectionChanged(TFormEdit *) { Record("SelectionChanged"); }
    // ---- refreshes for any page, current or not
    // The Variables panel may show a target's results.
    virtual void RefreshVariables(TFormEdit *) { Record("RefreshVariables"); }
    virtual void UpdateAllTemplateResults(TFormEdit *) { Record("UpdateAllTemplateResults"); }
    // A page that got the focus checks its own document on disk.
    virtual void CheckFileDeleted(TFormEdit *) { Record("CheckFileDeleted"); }
    virtual void CheckFileModified(TFormEdit *) { Record("CheckFileModified"); }
    // Edits moved or split a comparison's records.
    virtual void UpdateCompareResults(TFormEdit *) { Record("UpdateCompareResults"); }
    // Edits took find hits of a page: the result panels show what is left.
    virtual void UpdateFindResults(TFormEdit *) { Record("UpdateFindResults"); }
    // A page's breakpoints moved with an edit of its document.
    virtual void RefreshBreakpoints(TFormEdit *) { Record("RefreshBreakpoints"); }
    // A dialog of the page opens: focus comes back to where it was.
    virtual void RememberFocusWidget(TFormEdit *) { Record("RememberFocusWidget"); }
    // The print preview may leave its cursor on the window's frame.
    virtual void FixCursor() { Record("FixCursor"); }

    // ---- back and forward navigation
    // The window's one history (256 entries); the default's
    // AddNavigationEntry records into it.
    virtual RNavigationHistory *NavigationHistory();
    // Goes to an entry: its page (a closed page's file is looked up by
    // name), caret, focus and the status text of the direction (-1 back,
    // +1 forward, 0 chosen from the list).
    virtual void JumpToNavigationEntry(const RNavigationEntry &entry, int direction);
    // Item i of the Back button's list (newest first).
    void NavigateToListItem(int item);

    // ---- Repository and title requests (title and repository helper)
    // The options dialog at a page (17 installed scripts, 18 installed
    // templates) showing an item.
    virtual void ShowOptions(int page, const QString &item, const QString &extra, bool flag);
    // Saves the page's document under its name; negative on failure (the
    // save reports it). The default saves nothing and answers saveResult.
    virtual int SaveFile(TFormEdit *page);
    // Focuses the current page's editor and activates its window.
    virtual void FocusCurrentFile();
    // The workspace panel's open-files entry of a page shows its title.
    virtual void SetOpenFileTitle(TFormEdit *page, const QString &title);
    // The workspace panel rebuilds its Bookmarked Files branch.
    virtual void RefreshBookmarkedFiles();
    int saveResult = 0;
    // ---- end of repository and title requests

    // ---- File-bar requests: scripts, templates, targets, interfaces
    // The page's file-bar script or template (an explicit template clears
    // the page's syntax); an open source page then runs on the page; the
    // name becomes the last one chosen.
    virtual void SetPageScript(TFormEdit *page, TFormEdit *scriptPage, const QString &path,
                               bool explicitChoice);
    virtual void SetPageTemplate(TFormEdit *page, TFormEdit *templatePage, const QString &path,
                                 bool explicitChoice);
    // Runs the current page's script or template; onFile: a script or
    // template page runs itself on its Run on File target.
    virtual int RunScript(bool onFile);
    virtual int RunTemplate(bool onFile);
    // The window's interface state, menus and view actions for a page.
    virtual void RefreshFileInterface(TFormEdit *page);
    // The current file's syntax by name; empty or "(none - plain)" clears it.
    virtual void SetCurrentFileSyntax(const QString &name);
    // Reloads the syntax that uses a syntax-definition file (empty: the
    // current file's).
    virtual void RefreshSyntaxFromFile(const QString &fileName);
    // A navigation popup entry ("Nav:N", N the list row).
    virtual void JumpToNavigationItem(const QString &text);
    virtual QString LastScriptName() { return lastScriptName; }
    virtual void SetLastScriptName(const QString &name) { lastScriptName = name; }
    // Run state of the window's run thread.
    virtual bool IsRunThreadRunning() { return runThreadRunning; }
    virtual bool IsRunPaused() { return runPaused; }
    virtual bool IsDebuggerEnabled() { return debuggerEnabled; }
    // A main-window action by object name (tool tips, shortcuts, debug
    // buttons); null when the window has none.
    virtual QAction *WindowAction(const QString &name);
    // Every page lays out its file bar again and the window refreshes its
    // menus (overlaid-icon options changed).
    virtual void RefreshFileBars();
    QString lastScriptName;
    bool runThreadRunning = false;
    bool runPaused = false;
    bool debuggerEnabled = true;
    // ---- end of file-bar requests

    // ---- Calculator, help, offset and page-menu requests
    // Runs a calculator page's block (run kind 3) from its first line, on
    // the Run on File target when given.
    virtual void RunCalculator(TFormEdit *page, Rint64 firstLine, TFormEdit *target);
    // The shortcut text of Tools > Calculator, shown on the calculator bar.
    virtual QString CalculatorShortcutText() { return QString(); }
    // The help entry of a built-in function; a help topic by name.
    virtual void ShowHelpIdentifier(const QString &name);
    virtual void ShowHelpTopic(const QString &topic);
    // Templates > Change Offset and Clear Offset on the current page.
    virtual void ChangeTemplateOffset(TFormEdit *page);
    virtual void ClearTemplateOffset(TFormEdit *page);
    // The window's editor context menu (kind 2: the ruler's) at a global
    // point.
    virtual void ShowEditorContextMenu(TFormEdit *page, const QPoint &global, int kind);
    // Re-applies an interface (null: every interface) on every page that
    // uses it.
    virtual void RefreshEditorsInterface(RFileInterface *fi);
    // ---- end of calculator, help, offset and page-menu requests

    static RPageHost *Get();
    // Installs a replacement (null restores the default); not owned.
    static void Install(RPageHost *host);

    // The default's state and record.
    TFormEdit *current = nullptr;
    bool insertHex = false;
    bool insertText = true;
    bool synchronize = false;
    bool synchronizeTemplate = false;
    bool resultsChecked = false;
    QList<TFormEdit *> pages;
    QString status;           // last status message or warning
    QStringList calls;        // every call, in order
    QList<Rint64> navigation; // positions recorded, in order
    // Made with the host: editing threads reach it through the edit
    // notification, so it is never created lazily under them.
    std::unique_ptr<RNavigationHistory> history = std::make_unique<RNavigationHistory>(256);

protected:
    void Record(const char *name) { calls << QLatin1String(name); }
};
