#pragma once
// The main window: the frameless top-level frame (TFormOrvoEdWindow) and the
// QMainWindow inside it (TFormOrvoEd) with the actions, menus, toolbars, tab
// groups, dock panels and status bar of the designer form. Construction,
// tab groups, docks, status fields, start-up settings, the window layout
// record and shutdown are declared here; the command handlers live in the
// TFormOrvoEd*Commands files.
#include "base/Types.h"
#include "base/containers/RList.h"
#include "base/streams/RColor.h"
#include "editor/REditViewWindow.h"
#include "frameless/QGoodWindow.h"
#include "mainwindow/RToolBar.h"
#include "page/RSharedTemplateList.h"
#include "ui_TFormOrvoEd.h"

#include <QByteArray>
#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class QDockWidget;
class QGoodCentralWidget;
class QLabel;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class RRecoveryManager;
class TFormRecovery;
class TFormFileList;
class RCompile;
class RCompileThread;
class RBreakpointSets;
class RClipboard;
class RDebugState;
class RFloatingDockWidget;
class RLabelTitle;
class RMainWindowServices;
class RStatusLabel;
class RTabWidget;
class RTabWidgetStack;
class RTitleBarTabs;
class RToolButton;
class REditOrvo;
class REditPage;
class RFile;
class RFileInterface;
class RFindRanges;
class TFormOpenDrive;
class RProcess;
class TFormStartup;
class TFormWelcome;
class QTabBar;
class TFormEdit;
class TFormOrvoEd;
class TFormOrvoEdWindow;

// ---- Globals of the main window (GUI thread)
extern TFormOrvoEd *gMainWindow;
extern TFormOrvoEdWindow *gMainFrame;
extern TFormEdit *gCurrentEditor;
extern RTabWidget *gCurrentTabWidget;
extern RTabWidgetStack *gCurrentTabStack;
extern RTabWidgetStack *gMainTabStack;
extern RTabWidget *gFirstTabWidget;
// Open pages (TFormEdit*), in order of opening.
extern RList *gEditorList;
// The widget of the current tab (a document page or the start page) and the
// current page's document; both change only through SetCurrentFile.
extern REditPage *gCurrentTabPage;
extern RFile *gCurrentFile;
// The 15 toolbars in table order.
extern RToolBar *gToolBars[15];
// True when the process runs with effective user id 0.
extern bool gIsAdministrator;
// The global of each dock panel's widget, in dock order (see DockCount).
extern QWidget *gDockPanels[19];

// ---- Process-wide shutdown state
// Set once shutdown has begun; never cleared.
bool IsQuitting();
void SetQuitting();
// Restart modes: 100 reset all settings, 101 without saving the
// configuration, 103 as administrator, 104 as administrator with the drive
// dialog; other non-zero values restart plainly.
int GetRestartMode();
void SetRestartMode(int mode);
// Start-up options the main window reads: no user interface, and the
// options of the early pass ("-resetdocks", "-resetall").
bool IsNoUserInterface();
void SetNoUserInterface(bool on);
bool IsResetDocksOption();
bool IsResetAllOption();
void ResetMainWindowOptions();
// One argument of the constructor's early pass: "-resetdocks", "-resetall"
// and "-nowarnings" by their first characters, in any case.
void ApplyEarlyArgument(const QString &argument);
// Whether the process runs as the administrator (tests replace the check).
inline bool (*AdministratorCheck)() = nullptr;

// What start-up needs of the settings record: the loaders live with the
// program entry, which installs them.
struct RMainWindowStartupHooks
{
    bool (*LoadSettings)(bool &abort) = nullptr;
    void (*ResetSettings)() = nullptr;
    // Starts the program again; 0 when it started (restart seam for tests).
    int (*StartProgram)(const QString &arguments, bool administrator) = nullptr;
};
void SetMainWindowStartupHooks(const RMainWindowStartupHooks &hooks);
const RMainWindowStartupHooks &GetMainWindowStartupHooks();

// The text of a number in a status field (format codes of the status bar).
QString FormatStatusNumber(Rint64 value, int format, bool separators, Rint64 sectorSize);

class TFormOrvoEd : public QMainWindow, public Ui::FormOrvoEd, public REditViewWindow
{
    Q_OBJECT

public:
    enum { StatusFieldCount = 15, DockCount = 19 };

    explicit TFormOrvoEd(QWidget *parent = nullptr);
    ~TFormOrvoEd() override;

    // ---- Tab groups and floating windows
    RTabWidget *CreateTabGroupWidget(RTabWidgetStack *stack, int index, bool secondary,
                                     bool currentLook);
    RTabWidget *CreateTabGroup(RTabWidget *after, REditPage *page);
    void MoveEditorToTabGroup(REditPage *page, RTabWidget *target, int index, int hideMode);
    void MoveEditorToNeighbourGroup(REditPage *page, int direction);
    RTabWidget *NeighbourTabGroup(RTabWidget *group, int delta);
    void MoveTabGroupToIndex(RTabWidget *group, int index);
    void SetCurrentTabGroup(RTabWidget *group);
    // The active or inactive look of a group's bar and of its title-bar twin.
    void SetTabGroupLook(RTabWidget *group, bool active);
    bool RemoveEmptyTabGroup(RTabWidget *group);
    bool AfterTabRemoved(RTabWidget *group, bool wasCurrent, int hideMode);
    void HideFloatingWindowIfEmpty(RFloatingDockWidget *window);
    void HideFloatingWindow(RFloatingDockWidget *window);
    RFloatingDockWidget *CreateFloatingTabWindow(int x = -1, int y = -1, int width = -1,
                                                 int height = -1);
    int FindFloatingWindowIndex(RTabWidgetStack *stack) const;
    int FloatingWindowCount() const { return m_floatingWindows.GetCount(); }
    RFloatingDockWidget *FloatingWindow(int index) const;
    RTabWidgetStack *FloatingStack(int index) const;
    RFloatingDockWidget *FirstFloatingWindow() const { return FloatingWindow(0); }
    RTabWidget *FirstFloatingTabGroup() const;
    RTabWidget *MainFirstTabGroup() const;
    void UpdateAllSplitTargets();
    bool IsFloatingGroup(RTabWidget *group) const;
    // Whether a document page other than `except` sits in the main window.
    bool MainWindowHoldsDocument(const TFormEdit *except) const;
    void ShowTabGroupToolbar(QWidget *tool);
    void HideTabGroupToolbar();
    void ApplyToolbarPalette(QWidget *tool);
    void HideEmptyFloatingWindow();

    // ---- Docks
    QDockWidget *DockAt(int index) const;
    int GetDockCount() const { return m_docks.GetCount(); }
    void UpdateDockTitleBars();
    void UpdateDockTitleBar(QDockWidget *dock);
    static void SetDockTabIcons(QTabBar *bar);
    static QString DockTabIconName(const QString &text);
    QDockWidget *FindDockByTitle(const QString &text) const;
    QDockWidget *FindDockByTitleBar(QWidget *titleBar) const;
    void SetDockPanelTitle(QWidget *widget, const QString &text);
    void ResetDockLayout(int group);
    void DockPanelGroup(QDockWidget *const *docks, int count, Qt::DockWidgetArea area,
                        bool visible);

    // ---- Status bar
    RStatusLabel *StatusField(int index) const { return m_statusFields[index]; }
    void SetStatusField(int index, const QString &text, const QString &icon = QString());
    void UpdateStatusPosition();
    void UpdateStatusValue();
    void UpdateStatusSize();
    void UpdateStatusStartAddress();
    void UpdateStatusInterface();
    void UpdateStatusSyntax();
    void UpdateStatusCharSet();
    void UpdateStatusLinefeeds();
    void UpdateStatusTabs();
    void UpdateStatusEndian();
    void UpdateStatusReload();
    void UpdateStatusRecovery();
    void UpdateStatusClipboard();
    void UpdateStatusInsertMode();
    void UpdateAllStatusFields();
    void UpdateStatusBarToolTips();
    void SetStatusMinimumWidths();
    QString FormatStatusPosition(QString *label);
    QString FormatStatusSize();
    void SetInsertMode(int mode, bool hex);
    int GetInsertMode(bool hex) const { return hex ? m_insertHex : m_insertText; }
    void ShowStatusMessageThrottled(const QString &text, int startHold);
    void ShowStatusWarning(const QString &text, int holdMs, int checkHold);
    void ShowStatusOverride(const QString &text);
    void ReplaceStatusMessage(const QString &text, int startHold);
    void ClearStatusMessage();
    bool IsStatusWarningShown() const { return m_statusWarning != 0; }
    QString GetStatusMessage() const;
    // The reload watch flag of the file-change watch.
    void SetReloadWatch(bool on);
    // Which clipboard the status shows (1..9 user clipboards, 0 system).
    void SetClipboardSlot(int slot);

    // ---- Start-up, layout and shutdown
    int InitializeApplication();
    void ApplySettingsOnFirstShow();
    void ConfigureRecoveryManager();
    RRecoveryManager *RecoveryManager() const { return m_recovery; }
    // Makes the manager and installs it where documents and closing reach
    // it; the reverse before the window goes (TFormOrvoEdRecovery.cpp).
    void CreateRecoveryManager();
    void DestroyRecoveryManager();
    // Drops the document's recovery data (saved, reverted, discarded).
    // afterSave: the recovery file goes once the save's flush has ended.
    void DropFileRecovery(RFile *document, bool afterSave = false);
    // The Recover Changes dialog, made on first use. Mode 101 to 103: the
    // manage views (the manager pauses while it shows).
    TFormRecovery *RecoveryDialog();
    int ShowManageRecoveryDialog(int mode);
    // The file list dialog, made on first use.
    TFormFileList *FileListDialog();
    int RunStartupScripts();
    int RunExitScripts();
    bool QueryCloseAll();
    int QueryCloseModifiedFiles();
    int StopInterpreterForQuit();
    // Stores the page's view settings in the per-file history.
    static void RememberFileSettings(TFormEdit *page);
    void QuitApplication();
    void Restart(int mode);
    void SaveLastRunLayout();
    void SaveSettingsNow(bool withLayout);
    // Writes the settings when the recent files or the window layout changed
    // since they were last written: a timer asks every few seconds, so that a
    // crash keeps what the user last did, not the last clean exit.
    void SaveSettingsIfChanged();
    // Starts that timer once the start-up's layout and files are open.
    void StartSettingsWatch();
    bool IsFirstShowPending() const { return m_firstShow; }
    bool WasMaximized() const { return m_maximized != 0; }
    bool WasFullScreen() const { return m_fullScreen != 0; }
    // The layout record (row 1 of the state blocks) taken from and given to
    // the window; version is the file's when reading.
    void WriteWindowLayout(struct RMainWindowState &state);
    void ReadWindowLayout(const struct RMainWindowState &state, int version);
    // Test seams of the quit question: when set they answer instead of the
    // box (0 save, 1 discard, -1 cancel) and instead of saving.
    static inline int (*SaveFileHook)(TFormEdit *page, int kind) = nullptr;
    static inline int (*AskSaveHook)(TFormEdit *page) = nullptr;

    // ---- Themes and fonts
    void ApplyThemeColors(bool repaint);
    void ApplyFonts();
    void UpdateTitleBarHeight(RFloatingDockWidget *window);
    void UpdateAllActions(bool force);
    void UpdateActionToolTips(QWidget *widget);
    static void SetActionText(QAction *action, const QString &text);
    static void SetActionToolTipWithShortcut(QAction *action);
    // Marks a platform-absent action: invisible, status tip "1".
    static void HideAction(QAction *action);

    // ---- Misc
    RBreakpointSets *Breakpoints() const { return m_breakpoints; }
    RDebugState *DebugState() const { return m_debugState; }
    RClipboard *Clipboard() const { return m_clipboard; }
    QMenu *EditorContextMenu() const { return m_editorMenu; }
    QMenu *FloatingDockMenu() const { return m_floatingDockMenu; }

    // ---- Current file, opening files, editor pages, menu state, title, tab
    // slots, lookups and activation (TFormOrvoEdCurrent/Open/Pages/MenuState/
    // Title/TabSlots/Lookups.cpp)
    bool SetCurrentFile(REditPage *widget, bool force);
    void UpdateFindActions();
    bool IsTitleBarTabsActive() const;
    void On_UpdateTabsLocation();
    void ShowStartPage(bool makeCurrent, int windowIndex, int tabIndex);
    void RunStartupActions();
    bool ShowWelcomeDialog(int startPage);
    void RemoveFromRecentPages(TFormEdit *page);

    int ShowOpenDialog(int kind, const QString &startFolder);
    int OpenFile(bool activate, QString &name, RList *recoveryList = nullptr, bool readOnly = false,
                 int kind = 0, bool runTemplate = true, bool runScript = true,
                 RProcess *process = nullptr, int window = -1, int tabGroup = -1,
                 int duplicateMode = -1, int revertMode = -1, bool reportErrors = true,
                 int shortcutMode = -1, TFormEdit **pageOut = nullptr, bool fromCommandLine = false,
                 bool addToRecent = true, bool append = false);
    int ResolveShortcutFile(int mode, QString &name, QString &alternative);
    int OpenProcess(bool activate, const QString &processName, int processId,
                    const QString &fullText, bool readOnly, bool runTemplate, bool runScript,
                    int window, int tabGroup, int duplicateMode, int revertMode, bool reportErrors,
                    TFormEdit **pageOut, int writeableOnly = -1);
    int FindOpenFileIndex(const QString &name, int fileKind) const;
    RFile *FindOpenFile(const QString &name, int fileKind) const;
    int ShowRecoveryDialog(RList *list);
    void FocusCurrentFile(bool again);
    void RememberFocusWidget();
    QWidget *LastFocusWidget() const { return m_lastFocus; }
    static QString GetAllFilesFilter();
    static QString GetScriptFilesFilter();
    static QString GetTemplateFilesFilter();
    // Opens a command-line argument as the command line does.
    void HandleArgument(const QString &argument);

    // Saving (TFormOrvoEdSave.cpp). Kinds: 0 Save, 1 Save As, 2 Save a Copy,
    // 3 Rename File, 4 Save Selection.
    int SaveFileAs(TFormEdit *page, int kind, Rint64 selStart, Rint64 selLength);
    int SaveFile(TFormEdit *page, const QString &target, int kind, Rint64 selStart,
                 Rint64 selLength);

    TFormEdit *CreateFileEditor(RFile *document, bool activate, int kind, bool newFile,
                                int windowIndex, int tabGroupIndex, bool append);
    void NewFile(int kind, bool runTemplateOnOpen);
    int NewFileWithInterface(const QString &interfaceName, bool runTemplateOnOpen,
                             TFormEdit **created = nullptr);
    int ChangeFileInterface(TFormEdit *page, const QString &interfaceName, bool dropLineIndex,
                            bool insertBom);
    int SetPageInterface(TFormEdit *page, RFileInterface *fi, bool dropLineIndex, bool insertBom);
    void ApplyPageInterface(TFormEdit *page, RFileInterface *fi, int endian, int wordWrap,
                            int charSet, int bytesPerLine);
    static int DetectSyntax(RFile *document, int charSet, int endian);
    static int GetNewFileKindFromName(const QString &name);
    static Rint64 InsertNewFileHeader(RFile *document, int kind);
    static QByteArray NewFileHeader(int kind);
    static QString MakeUniqueDocumentName(const QString &pattern);
    void *AttachBreakpoints(TFormEdit *page, bool create);
    bool RunTemplateOnOpen(TFormEdit *page, const QString &name);
    void AddPageToTabStack(RTabWidgetStack *stack, REditPage *page, bool activate, int position);
    RFileInterface *GetDefaultInterface(int mode, int charSet);
    // The syntax a page shows (-1 none chosen).
    static int PageSyntax(const TFormEdit *page);

    void UpdateMenus(bool rebuild);
    void UpdateUndoRedoActions();
    void UpdateFileActions();
    // The part a save can change: no clipboard or selection state.
    void UpdateFileActionStates();
    // Go Back and Go Forward follow the navigation history.
    void UpdateNavigationActions();
    void UpdateViewActions();
    void UpdateFileMenuActions();
    void UpdateDebugActions();
    void UpdateTabGroupActions();
    void UpdateTemplateMenu(bool rebuild);
    void UpdateScriptMenu(bool rebuild);
    void RefreshFileInterface(TFormEdit *page);
    // Run state the updaters read (the runs set it): 0 nothing, 1 script,
    // 2 template.
    void SetRunningProgram(int kind) { m_runningKind = kind; }
    int RunningProgram() const { return m_runningKind; }
    bool IsDebugMode() const { return m_debuggerEnabled != 0; }
    void SetDebugMode(bool on) { m_debuggerEnabled = on ? 1 : 0; }

    void UpdateTitle();

    void SelectAdjacentTab(int delta);
    static RTabWidget *GetTabBarTabWidget(QWidget *bar, bool viaLinked);
    void ActivateTabPage(RTabWidget *group, int index);
    int GetTabGroupLocation(RTabWidget *group, int &window, int &groupIndex) const;
    void ToggleDockPanel(QDockWidget *dock, bool all);
    void OnEscapeKey();
    void HidePanelDock(QWidget *panel);
    bool HideFloatingTabGroups();
    void ActivateTabGroupWindow(QWidget *window);
    bool IsLongOperationRunning() const;
    int SelectTabAfterClose(REditPage *page, RTabWidget *group, int index);

    TFormEdit *FindEditorForFile(const QString &name, int kind) const;
    // Pages of a document, last first, so closing them never skips one.
    static std::vector<TFormEdit *> PagesOfDocument(RFile *doc);
    TFormEdit *FindEditorByFileName(const QString &text) const;
    int FindEditorIndexByName(const QString &text) const;
    TFormEdit *FindEditorByCompile(const void *compile) const;
    REditPage *FindPageByTitle(const QString &text) const;
    TFormEdit *FindCalculatorEditor() const;
    void RefreshEditorsInterface(RFileInterface *fi, int flags);
    void RefreshRepositoryStates();
    void SyncScrollAllPages(REditOrvo *source, Rint64 dx, Rint64 drows, bool scriptKind);
    void SyncResultsScrollAllPages(class RResultsGrid *source, int dx, int dy);
    void RenameFileBarReferences(const QString &oldName, const QString &newName);
    void ForgetRunTarget(TFormEdit *page);
    void RefreshRecentFileViews();
    void ClearRecentFiles();
    bool CancelLongOperation();
    void OnApplicationActivated();
    void OnApplicationDeactivated();
    void SetSynchronize(int on) { m_synchronize = on ? 1 : 0; }
    int IsSynchronize() const { return m_synchronize; }
    int IsSynchronizeTemplate() const { return m_synchronizeTemplate; }
    void SetSynchronizeTemplate(int on) { m_synchronizeTemplate = on ? 1 : 0; }
    void SetStartupFlag(bool on) { m_startupFlag = on; }

    // Test seams: questions answered by a script (the answer code; checked
    // receives the box's tick) and errors recorded instead of shown.
    static inline int (*QuestionHook)(const QString &text, int *checked) = nullptr;
    static inline void (*ErrorHook)(const QString &text) = nullptr;
    // An error box, or the test seam when one is set.
    static void ReportError(const QString &text);

    // ---- Closing and reverting; File menu commands
    // (TFormOrvoEdClose.cpp, TFormOrvoEdFileCommands.cpp)
    // Close modes: 0 plain, 1 a user close (may hide an empty floating
    // window and show the start page), 2 hide the group's floating window.
    // 1 closed, -1 kept.
    int CloseFile(REditPage *page, bool unlink, bool ask, int closeMode);
    void RemovePage(REditPage *page, int closeMode);
    // 0 nothing to save or discarded, 1 saved, 201 kept for later, -1 kept
    // open (cancelled or failed).
    int QueryClose(TFormEdit *page, bool offerKeepForLater);
    // 1 written, 0 the user chose to discard instead, -1 cancelled or failed.
    int KeepForLater(RFile *document);
    int CloseFileViews(RFile *document, bool unlink, bool ask);
    int CloseAllFiles(bool handOverClipboard, bool ask);
    int CloseTemporaryFile(const QString &name);
    // 1 reloaded, 0 not done, -1 failed (the document's pages are closed).
    int RevertFile(RFile *document, bool doNotAsk, bool noProgress);
    // What closing needs of the recovery manager, which installs it when
    // it is created: while unset (no manager) no keep-for-later file can be
    // written, so the choice is not offered. Space: 0 go on, -92 discard
    // instead, -90 cancelled. Write: 0, -99 folder not writable, -102 write
    // failed.
    struct RKeepForLaterWriter
    {
        int (*CheckSpace)(RFile *document);
        int (*Write)(RFile *document);
        QString (*Folder)();
    };
    static inline RKeepForLaterWriter KeepForLaterWriter{}; // all null
    // Test seam of stopping a page's runs before it closes (0 nothing left,
    // 1 its template and 2 its script could not be stopped); null: the run
    // queue's.
    static inline int (*StopPageRunsHook)(TFormEdit *page) = nullptr;
    // Hands a file to the desktop mailer; 0 or a non-zero status (seam for
    // tests, null: the platform's).
    static inline int (*SendMailHook)(const QString &subject, const QString &attachment) = nullptr;

    // ---- end of closing and reverting

    // ---- Running scripts and templates (TFormOrvoEdRun.cpp)
    // Kinds: 1 script, 2 template, 3 calculator.
    int RunScriptOrTemplate(int kind, TFormEdit *page, const QString &fileName, int step,
                            const QString &arguments, int clearOutput, int *returnValue,
                            int threaded = 1, Rint64 start = -1, Rint64 second = -1,
                            Rint64 calculatorValue = 0);
    // Test seam: when set, a run request is answered by it instead of
    // compiling (its result is the run's).
    static inline int (*RunRequestHook)(int kind, TFormEdit *page, const QString &fileName,
                                        const QString &arguments) = nullptr;
    // The run thread, created on first use with the window's bridge.
    RCompileThread *EnsureRunThread();
    // "(a, b\, c)" into its arguments; 0, or -1 after an error box.
    static int ParseRunArguments(const QString &text, QStringList &arguments);
    // Whether the program object waits or runs in the run queue.
    bool IsRunQueued(const RCompile *program) const;
    static QString GetRunKindName(int kind);
    // 1 when a queued run was started, 0 when the queue is empty.
    int StartNextQueuedRun();
    void HandleRunFinished(RCompile *program);
    // The program the run thread runs now, or null.
    RCompile *CurrentRunProgram() const;
    int RunQueueCount() const { return int(m_runQueue.size()); }
    // Takes the queued runs of a program behind the head out of the queue
    // (its page closes); the run in progress stays. The count removed.
    int DropQueuedRuns(const RCompile *program);
    // The finished template kept for sharing under that source name.
    RSharedTemplateList &SharedTemplates() { return m_sharedTemplates; }
    RCompile *FindSharedTemplateInstance(const QString &name) const;
    // The window's own program object for scripts without a page.
    RCompile *MainScriptResults();
    // Set when a run failed or reported errors ("-exitnoerrors" reads it).
    bool HasRunError() const { return m_runError; }
    void SetRunError(bool on) { m_runError = on; }
    // The current run kind while compiling, -1 otherwise.
    int CurrentRunKind() const { return m_runKind; }
    // Partial results (finished false): builds the rows of both views while
    // the worker holds still. At the end of a run: drops the rows so the
    // views build them again, with their expansion, when they show them.
    void RebuildShownRows(RCompile *program, bool finished);
    // Shows the rows a running or paused program has made so far, read
    // while its worker holds still; false when it did not within waitMs.
    bool ShowRunningResults(RCompile *program, int waitMs);
    // Replaces the running message of a run that failed.
    void ShowRunFailed(int kind);
    // Stops the run thread and frees the run state (window teardown).
    void ShutdownRuns();

    // ---- end of running

    // ---- Data-file dialogs and Edit menu commands
    // (TFormOrvoEdDataFiles.cpp, TFormOrvoEdEditCommands.cpp)
    // The file a data-file dialog chose (empty when cancelled); it starts
    // in the data folder and remembers the folder chosen.
    QString GetDataFileName(bool save, const QString &defaultName, const QString &caption,
                            const QString &filter);
    QString GetExportCSVFileName(const QString &defaultName);
    QString GetImportCSVFileName(const QString &defaultName);
    QString GetExportXMLFileName(const QString &defaultName);
    QString GetImportXMLFileName(const QString &defaultName);
    QString GetExportTextFileName(const QString &defaultName);
    // A result table written as CSV or XML: -90 cancelled, else 0 or -1.
    int ExportViewCSV(const QString &baseName, class QAbstractItemView *view);
    int ExportViewXML(const QString &baseName, class RTableView *view);
    // Edit > Insert File and Overwrite File: 1 done, 0 cancelled, -1 refused.
    int InsertOrOverwriteFileCommand(bool overwrite);
    // A file's bytes inserted at position, or written over the bytes there
    // (the document grows when they run past its end): 0 or -1.
    int InsertFileData(TFormEdit *page, const QString &fileName, Rint64 position, bool overwrite);
    // Makes slot 0 (system) or 1..9 the current clipboard: its status
    // field and the clipboard actions follow, the focus returns to the page.
    void SelectClipboard(int slot);
    // The colour dialog (start and result 0x00BBGGRR, -1 cancelled); tests
    // answer in its place.
    static inline int (*PickColorHook)(int startColor) = nullptr;
    // Test seam in place of the range dialog of Insert Bytes (type 1),
    // Overwrite Bytes (type 2) and Set File Size (type 3): a test answers
    // (1 accepted, 0 cancelled) with a start address, a size and a byte value.
    static inline int (*RangeDialogHook)(int type, Rint64 *startAddress, Rint64 *size,
                                         int *byteValue) = nullptr;

    // ---- end of data files and Edit commands

    // ---- Template and script entries, Templates and Scripts commands
    // (TFormOrvoEdEntries.cpp, TFormOrvoEdTemplateCommands.cpp)
    // Applying a list entry to a page (or to no page): file-bar name, last
    // name, source editor and run on load. -1 when the entry has no file.
    int ApplyTemplateEntry(TFormEdit *page, class RTemplateEntry *entry, bool makeCurrent,
                           bool fileBar);
    int ApplyScriptEntry(TFormEdit *page, class RScriptRecord *entry, bool makeCurrent);
    // A template menu entry or a command item naming a template: applies
    // the settings' entry with that path (or name) to the current page.
    void ApplyTemplateByName(const QString &pathOrName, bool fileBar);
    int OpenTemplateSource(const QString &fileName, bool makeCurrent);
    int OpenScriptSource(const QString &fileName, bool makeCurrent);
    void ActivateOrOpenFile(const QString &path);
    void LinkTemplateSourcePage(TFormEdit *target, TFormEdit *source, bool flag);
    void LinkScriptSourcePage(TFormEdit *target, TFormEdit *source, bool flag);
    void LinkPageToTemplate(TFormEdit *target, TFormEdit *source, const QString &name, bool flag);
    void LinkPageToScript(TFormEdit *target, TFormEdit *source, const QString &name, bool flag);
    // Saves the project's workspace, asks to save a modified project and,
    // when it keeps a workspace, closes the files (asking) and optionally
    // restores the last run's layout. 0, or -1 when cancelled.
    int CloseProject(bool restoreLayout);
    // Cuts up to two "@number" suffixes off a command-line file name: the
    // first suffix's number goes to first, a second suffix's to second
    // (both 0 when absent). With checkExists a shortened name that exists
    // as a file stops there.
    static QString SplitFileNamePositions(const QString &fileName, bool checkExists, Rint64 *first,
                                          Rint64 *second, QString *suffix = nullptr);
    // The Compare dialog, made on first use (TFormOrvoEdCompareTools.cpp).
    class QDialog *EnsureCompareDialog();
    QString LastTemplateName() const { return m_lastTemplateName; }
    QString LastScriptName() const { return m_lastScriptName; }
    // Set by the Templates and Scripts menus' right-click handlers: the
    // expanded path of the entry under the mouse.
    QString MenuEditFilePath;
    // Returns the run's result, -1 when nothing ran (or a paused debugger
    // was continued) and -90 when a chooser was cancelled.
    int RunTemplate(int useTemplatePage, int debug);
    int RunScript(int useScriptPage, int debug);
    // The template chooser: the page's template from the window list in
    // mode 2 (0, or -90 when cancelled); then the run of that template.
    int ChooseTemplate(TFormEdit *page);
    int RunChosenTemplate(TFormEdit *page, int debug);
    class TFormWindowList *EnsureWindowList();
    void HideFileBarPopup();
    // Test seams. ChooseTemplateHook answers the template chooser (the
    // chosen path, empty to cancel); WindowListHook answers any other use
    // of the window list (accept 1 after selecting, else 0); the shared
    // template instances are those the run queue keeps.
    static inline QString (*ChooseTemplateHook)(TFormEdit *page) = nullptr;
    static inline int (*WindowListHook)(TFormWindowList *list) = nullptr;

    // ---- end of entries and Templates/Scripts commands

signals:
    void onEditorUpdate();
    void onUpdateStatusBar(int kind);
    void onUpdateStatusBar();
    void onUpdateCompareResults();

public slots:
    // Cross-thread receivers.
    void On_EditorUpdate();
    void On_UpdateStatusBar(int kind);
    void On_UpdateOutputFindResults();
    void On_UpdateCompareResults();

    // Tab groups.
    void On_TabTearOff(const QPoint &globalPos);
    void On_TabDragged(int mode, int index, QByteArray &data);
    void On_CloseTab(int index);
    void On_TabChanged(int index);
    void On_TabBarChanged(int index);
    void On_TabMoved(int from, int to);
    void On_TabBarHovered(int index);
    void On_TabContextMenu(const QPoint &pos);
    void On_BackgroundContextMenu(const QPoint &pos);
    void On_TitleMaskChanged();
    void On_FloatingDockPanelHidden();
    void On_FloatingDockPanelActivated();
    void On_TitleBarClicked();
    void On_TitleBarButtonClicked() {}
    void On_TitleBarButtonDoubleClicked() {}
    void On_TitleBarButtonRightClicked() {}
    void On_SynchronizeSplitterSizes();
    void NotifyTitleBarTabDrag(int ended);

    // The views' context menu (area 0 data, 1 address column, 2 ruler) and
    // address clicks (TFormOrvoEdContextMenus.cpp).
    void On_EditorContextMenu(QPoint pos, int area);
    void On_EditorAddressClicked(Rint64 line);
    int ConnectView(REditOrvo *view) override;

    // Docks.
    void On_DockPanelHidden(bool visible);
    void On_DockPanelMoved(Qt::DockWidgetArea area);
    void On_DockPanelFloated(bool floating);
    void On_DockPanelHideAllClicked();
    void On_DockPanelHideClicked();
    void On_DockPanelFloatClicked();
    void On_DockPanelResetAllClicked();

    // Status bar.
    void On_StatusBar_PositionAboutToShow();
    void On_StatusBar_ValueAboutToShow();
    void On_StatusBar_SizeAboutToShow();
    void On_StatusBar_OffsetAboutToShow();
    void On_StatusBar_InterfacesAboutToShow();
    void On_StatusBar_SyntaxClicked(QPoint pos);
    void On_StatusBar_CharSetsAboutToShow();
    void On_StatusBar_LinefeedsAboutToShow();
    void On_StatusBar_EndianClicked(QPoint pos);
    void On_StatusBar_ReloadClicked(QPoint pos) { Q_UNUSED(pos); ManageReloadChoices(); }
    void On_StatusBar_RecoveryToolTipAboutToShow();
    void On_StatusBar_InsertClicked(QPoint pos);

    // Timers and start-up.
    void On_CheckChangeTimer_timeout() { CheckAlwaysReloadFiles(); }
    void On_AppUpdateTimer_timeout();
    void On_TemplateResultsUpdateTimer_timeout();
    void On_UpdateTimer_timeout() {}
    void On_InitializeApplicationFinished() {}
    void On_RecoveryStateChanged();
    void On_UpdateProgressBar();

    // Current file, tabs and activation.
    void On_EnsureCurrentFileFocused();
    void On_EnsureFileFocused();
    void on_ActionViewStartupPage_triggered(bool checked = false);
    void on_ActionFileNew_triggered(bool checked = false);
    void on_ActionFileOpen_triggered(bool checked = false);
    void on_ActionFileSave_triggered(bool checked = false);
    void on_ActionFileSaveAs_triggered(bool checked = false);
    void on_ActionFileSaveCopy_triggered(bool checked = false);
    int on_ActionFileSaveAll_triggered(bool checked = false);
    void on_ActionEditReadOnly_triggered(bool checked = false);
    void on_ActionScriptNew_triggered(bool checked = false);
    void on_ActionTemplateNew_triggered(bool checked = false);
    void on_ActionScriptOpen_triggered(bool checked = false);
    void on_ActionTemplateOpen_triggered(bool checked = false);
    void on_ActionWindowsNextTab_triggered(bool checked = false);
    void on_ActionWindowsPreviousTab_triggered(bool checked = false);
    void On_AppStateChanged(Qt::ApplicationState state);

    // Actions joined by name.
    void on_ActionFileExit_triggered(bool checked = false);
    void on_ActionFileRestartAsAdmin_triggered(bool checked = false);
    void on_ActionFloatingAllowDocking_triggered(bool checked = false);
    void on_ActionWindowsResetDocks_triggered(bool checked = false);
    void on_ActionWindowsMinimize_triggered(bool checked = false);
    void on_ActionWindowsFloatingTabGroupNew_triggered(bool checked = false);
    void on_ActionViewFloatingAll_triggered(bool checked = false);
    void on_ActionEditInsert_triggered(bool checked = false);
    void on_MenuViewFloatingTabs_aboutToShow();

    // Form commands of the tab, editor and View menus
    // (TFormOrvoEdFormActions.cpp).
    void on_ActionFileCloseAllExceptThis_triggered(bool checked = false);
    void on_ActionViewMiniMapShow_triggered(bool checked = false);
    void on_ActionEditKeepFileTime_triggered(bool checked = false);
    void on_ActionViewSyntaxNone_triggered(bool checked = false);
    void on_ActionWindowsMainGroup_triggered(bool checked = false);
    void on_ActionViewWidthDefault_triggered(bool checked = false);
    void on_ActionViewGotoDefinition_triggered(bool checked = false);
    void on_ActionViewGotoDeclaration_triggered(bool checked = false);
    void on_ActionViewHighlightClear_triggered(bool checked = false);
    void on_ActionSearchFindClear_triggered(bool checked = false);

    // Closing and File menu slots.
    void on_ActionFileOpenDrive_triggered(bool checked = false);
    void on_ActionFileOpenProcess_triggered(bool checked = false);
    void on_ActionFileSaveSelection_triggered(bool checked = false);
    void on_ActionFileClose_triggered(bool checked = false);
    void on_ActionFileCloseAll_triggered(bool checked = false);
    void on_ActionFileRevert_triggered(bool checked = false);
    void on_ActionFileRenameFile_triggered(bool checked = false);
    void on_ActionFileDeleteFile_triggered(bool checked = false);
    void on_ActionFileManageRecovery_triggered(bool checked = false);
    void on_ActionFileEmailFile_triggered(bool checked = false);
    void on_ActionFilePrint_triggered(bool checked = false);
    void on_ActionFilePrintPreview_triggered(bool checked = false);
    void on_ActionFilePageSetup_triggered(bool checked = false);

    // ---- end of closing slots

    // Run slots.
    void On_ExecuteStarted();
    void On_ExecuteFinished();

    // ---- end of run slots

    // Data-file and Edit menu slots.
    void on_ActionEditUndo_triggered(bool checked = false);
    void on_ActionEditRedo_triggered(bool checked = false);
    void on_ActionEditCut_triggered(bool checked = false);
    void on_ActionEditCopy_triggered(bool checked = false);
    void on_ActionEditPaste_triggered(bool checked = false);
    void on_ActionEditPasteSpecial_triggered(bool checked = false);
    void on_ActionEditDelete_triggered(bool checked = false);
    void on_ActionEditGoBack_triggered(bool checked = false);
    void on_ActionEditGoForward_triggered(bool checked = false);
    void on_ActionFormatDeleteLeftWord_triggered(bool checked = false);
    void on_ActionFormatDeleteRightWord_triggered(bool checked = false);
    void on_ActionFormatDeleteLine_triggered(bool checked = false);
    void on_ActionFormatDeleteBlankLines_triggered(bool checked = false);
    void on_ActionFormatDeleteToEndOfLine_triggered(bool checked = false);
    void on_ActionSelectAll_triggered(bool checked = false);
    void on_ActionSelectRange_triggered(bool checked = false);
    void on_ActionSelectMarkStart_triggered(bool checked = false);
    void on_ActionSelectMarkEnd_triggered(bool checked = false);
    void on_ActionSelectGotoStart_triggered(bool checked = false);
    void on_ActionSelectGotoEnd_triggered(bool checked = false);
    void on_ActionEditInsertFile_triggered(bool checked = false);
    void on_ActionEditOverwriteFile_triggered(bool checked = false);
    void on_ActionEditInsertBytes_triggered(bool checked = false);
    void on_ActionEditOverwriteBytes_triggered(bool checked = false);
    void on_ActionEditInsertDateTime_triggered(bool checked = false);
    void on_ActionEditInsertColor_triggered(bool checked = false);
    void on_ActionEditInsertSymbol_triggered(bool checked = false);
    void on_ActionEditClipboardWindows_triggered(bool checked = false);
    void on_ActionEditClipboard1_triggered(bool checked = false);
    void on_ActionEditClipboard2_triggered(bool checked = false);
    void on_ActionEditClipboard3_triggered(bool checked = false);
    void on_ActionEditClipboard4_triggered(bool checked = false);
    void on_ActionEditClipboard5_triggered(bool checked = false);
    void on_ActionEditClipboard6_triggered(bool checked = false);
    void on_ActionEditClipboard7_triggered(bool checked = false);
    void on_ActionEditClipboard8_triggered(bool checked = false);
    void on_ActionEditClipboard9_triggered(bool checked = false);

    // ---- end of Edit slots

    // Selection, copies of the page's path, position and size, jumps to a
    // brace or sector, and the view, Templates, Scripts and Help commands
    // that open a list, a file or a page (TFormOrvoEdMoreCommands.cpp).
    void on_ActionSelectWord_triggered(bool checked = false);
    void on_ActionSelectLine_triggered(bool checked = false);
    void on_ActionSelectExpand_triggered(bool checked = false);
    void on_ActionSelectReverse_triggered(bool checked = false);
    void on_ActionSelectMoveBack_triggered(bool checked = false);
    void on_ActionSelectMoveForward_triggered(bool checked = false);
    void on_ActionEditCopyFilePath_triggered(bool checked = false);
    void on_ActionEditCopyPosition_triggered(bool checked = false);
    void on_ActionEditCopySize_triggered(bool checked = false);
    void on_ActionSearchJumpToMatchingBrace_triggered(bool checked = false);
    void on_ActionSearchJumpToTemplateVariable_triggered(bool checked = false);
    void on_ActionSearchPreviousSector_triggered(bool checked = false);
    void on_ActionSearchNextSector_triggered(bool checked = false);
    void on_ActionViewFontLineSpacing_triggered(bool checked = false);
    void on_ActionViewClearStartingAddress_triggered(bool checked = false);
    void on_ActionViewMiniMapOptions_triggered(bool checked = false);
    void on_ActionViewFullScreen_triggered(bool checked = false);
    void on_ActionViewSyntaxEdit_triggered(bool checked = false);
    void on_ActionViewSyntaxList_triggered(bool checked = false);
    void on_ActionViewSyntaxTemplatesList_triggered(bool checked = false);
    void on_ActionViewSyntaxRun_triggered(bool checked = false);
    void on_ActionViewSyntaxTree_triggered(bool checked = false);
    void on_ActionTemplateEdit_triggered(bool checked = false);
    void on_ActionScriptEdit_triggered(bool checked = false);
    void on_ActionTemplateEditList_triggered(bool checked = false);
    void on_ActionScriptEditList_triggered(bool checked = false);
    void on_ActionTemplateRunPopup_triggered(bool checked = false);
    void on_ActionTemplateRunOffset_triggered(bool checked = false);
    void on_ActionHelpTutorial_triggered(bool checked = false);
    void on_ActionHelpTutorialWriting_triggered(bool checked = false);
    void on_ActionHelpTutorialRepository_triggered(bool checked = false);
    void on_ActionHelpSupportForum_triggered(bool checked = false);

public:
    // Edit > Copy As and Paste From: each entry copies the selection in, or
    // pastes the clipboard's text from, its text encoding.
    void ConnectCopyAsCommands();
    // Puts a text on the current clipboard (the system one or a numbered
    // one) as a copy from the editor would; 0, or -1 when it failed.
    int CopyTextToClipboard(const QString &text);
    // Web commands whose address this build lacks are hidden from the Help
    // menu.
    void HideWebCommandsWithoutAddress();

public slots:

    // Entry and Templates/Scripts slots.
    void On_FormFileListSelect(const QString &path);
    void On_FormRepository_closed();
    void On_ActionMenuTemplate_triggered(bool checked = false);
    void On_ActionMenuScript_triggered(bool checked = false);
    void on_ActionMenuScriptEdit_triggered(bool checked = false);
    void on_ActionMenuTemplateEdit_triggered(bool checked = false);
    void on_ActionFileOpenRunScript_triggered(bool checked = false);
    void on_ActionFileOpenRunTemplate_triggered(bool checked = false);
    void on_ActionScriptRun_triggered(bool checked = false);
    void on_ActionTemplateRun_triggered(bool checked = false);

    // ---- end of Templates/Scripts slots

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TFormOrvoEdWindow;
    void ProcessEarlyArguments();
    void CreateStatusFields();
    void InsertSpecialButtons();
    void BuildEditorContextMenu();
    void ApplyStandardShortcuts();
    void CreateDockPanelContents();
    void ConnectDockPanel(QDockWidget *dock);
    void ConnectSignals();
    void RememberNormalGeometry();
    QMenu *NewStatusMenu();

    // Timers.
    QTimer *m_changeTimer = nullptr;
    QTimer *m_appUpdateTimer = nullptr;
    QTimer *m_templateResultsTimer = nullptr;
    QTimer *m_updateTimer = nullptr;

    RClipboard *m_clipboard = nullptr;
    RColor m_findPair, m_secondPair, m_startPagePair;
    int m_recoveryState = -1;
    RList m_docks;
    RList m_floatingWindows; // RFloatingDockWidget*
    RBreakpointSets *m_breakpoints = nullptr;
    RDebugState *m_debugState = nullptr;
    RMainWindowServices *m_services = nullptr;

    QMenu *m_statusMenus[8] = {};
    QMenu *m_floatingDockMenu = nullptr;
    QMenu *m_editorMenu = nullptr;
    QMenu *m_newMenu = nullptr;
    QMenu *m_openMenu = nullptr;
    RStatusLabel *m_statusFields[StatusFieldCount] = {};
    QStackedWidget *m_centralStack = nullptr;
    QPointer<QWidget> m_tabGroupTool;

    int32_t m_optionValues[3] = {1, 1, 1};
    // Message area.
    QString m_statusMessage;
    QString m_statusOverride;
    int m_statusWarning = 0;
    int m_holdStart = 0;
    int m_holdLength = 0;
    int m_insertHex = 0;
    int m_insertText = 1;
    int m_lastRecoveryShown = -1;
    RRecoveryManager *m_recovery = nullptr;
    TFormRecovery *m_recoveryDialog = nullptr;
    TFormFileList *m_fileListDialog = nullptr;
    int m_reloadWatch = 0;
    int m_clipboardSlot = 0;

    // Layout.
    QRect m_normalGeometry;
    int32_t m_maximized = 0;
    int32_t m_fullScreen = 0;
    bool m_layoutReset = false;
    // The docks stand as the default layout placed them.
    bool m_docksAsReset = false;
    bool m_firstShow = true;
    int32_t m_debuggerEnabled = 1;
    bool m_abortStartup = false;

    // Current file, opening, menu state and activation.
    void keyPressEvent(QKeyEvent *event) override;
    bool FilterLongOperationInput(QObject *watched, QEvent *event);
    TFormEdit *m_recentHead = nullptr;
    TFormStartup *m_startPage = nullptr;
    TFormWelcome *m_welcome = nullptr;
    QPointer<QWidget> m_lastFocus;
    qint64 m_lastPeriodicRun = -1;
    int m_lastUndoKind = -1;
    int m_lastRedoKind = -1;
    int m_pauseIconStop = -1;
    int m_debugIconOn = -1;
    int m_arrowOrientation = -1;
    int m_runningKind = 0;
    int32_t m_synchronize = 0;
    int32_t m_synchronizeTemplate = 0;
    bool m_appActive = true;
    bool m_activationGuard = false;
    bool m_startupFlag = false;

    // Closing and reverting state.
    int StopPageRuns(TFormEdit *page);
    void FreeUnreferencedTemporaryFiles();
    // The open project's file (empty without one) and, when it changed on
    // disk, the question whether to reload it.
    QString OpenProjectFileName() const;
    void CheckProjectModifiedOnDisk();
    // Refreshes every status field once the current event is done: a save
    // returns without waiting for the status bar's relayout.
    void QueueStatusRefresh();
    // all: every field; else only the recovery field, unless another call
    // asked for all before the refresh ran.
    void StartStatusRefresh(bool all);
    // A zero timer of the window's thread (a posted call would wake the
    // event loop through a system call each time), shared by both kinds of
    // refresh so that a save starts one.
    QTimer *m_statusRefreshTimer = nullptr;
    bool m_statusRefreshAll = false;

    // ---- end of closing state

    // Run state.
    struct RunEntry;
    RunEntry *FindRunEntry(const RCompile *program) const;
    RunEntry *NoteRunEntry(RCompile *program);
    void RefreshRunActions();
    int m_runKind = -1;
    int m_compiling = 0;
    bool m_runError = false;
    RCompileThread *m_runThread = nullptr;
    // Program objects (RCompile) in run order: the head runs or starts next.
    QList<QPointer<RCompile>> m_runQueue;
    // Program objects running now on this thread (nested runs).
    QList<RCompile *> m_nestedRuns;
    // What each program object's last run was started with.
    QList<RunEntry *> m_runEntries;
    RCompile *m_mainScript = nullptr;
    // Finished templates with realtime highlighting that allowed sharing.
    RSharedTemplateList m_sharedTemplates;
    QPointer<QWidget> m_runFocus;

    // ---- end of run state

    // Data-file and Edit command state.
    void WriteTextAtCursor(TFormEdit *page, const QString &text, int insertKind, int overwriteKind);
    int RunRangeDialog(int type, Rint64 *startAddress, Rint64 *size, int *byteValue);

    // ---- end of Edit state

    // Entry and Templates/Scripts state.
    void OpenMenuEditFile();
    QString m_lastTemplateName;
    QString m_lastScriptName;
    TFormWindowList *m_windowList = nullptr;
    // The menu command's mini-map options, one modal dialog for the program.
    class TFormMiniMapOptions *m_miniMapOptions = nullptr;
    QDialog *m_compareDialog = nullptr;

    // ---- end of Templates/Scripts state

public:
    // ---- Variables panel and results commands (TFormOrvoEdVariables.cpp)
    QWidget *CreateVariablesPanel(QDockWidget *dock);
    // The Variables panel's results view (null while it has none).
    class RTemplateView *VariablesResultsView() const;
    class TFormVariables *VariablesPanel() const;
    // Binds the panel to the current page's results (visible or not).
    void RefreshVariablesPanel();
    // After a run: one rebind of the page's grid and the panel once the
    // event loop comes back, so rows are built only for what is shown.
    void QueueVariablesRefresh(TFormEdit *page);
    bool m_variablesRefreshQueued = false;
    QPointer<TFormEdit> m_variablesRefreshPage;

    // ---- end of Variables panel and results commands

    // ---- Find in results and variable location (TFormOrvoEdFindResults.cpp)
    // Points the find thread's variable finds at the results grid of the
    // job's page, else at the Variables panel's; null removes the hook.
    static void InstallFindInResults(TFormOrvoEd *window);
    // The hosts and hooks of the window's panels (null removes them), made
    // by the window's services before the panels are.
    static void InstallOutputHost(TFormOrvoEd *window);
    static void InstallFindPanelHost(TFormOrvoEd *window);
    static void InstallVariablesHooks(TFormOrvoEd *window);
    static void InstallInspectorHooks(TFormOrvoEd *window);
    static void InstallToolsHost(TFormOrvoEd *window);
    static void InstallDebugHooks(TFormOrvoEd *window);
    static void InstallProjectHooks(TFormOrvoEd *window);
    static void InstallProcessPanelHooks(TFormOrvoEd *window);
    static void InstallTextToolsHooks(TFormOrvoEd *window);
    // The settings' records bind to this window's menus and toolbars.
    static void InstallMenuHooks(TFormOrvoEd *window);
    // The grid a variables search of page runs on (null when none).
    class RTemplateView *FindInResultsView(TFormEdit *page) const;

    // ---- end of Find in results and variable location

    // ---- Inspector panel (TFormOrvoEdInspector.cpp)
    QWidget *CreateInspectorPanel(QDockWidget *dock);
    // Caret, selection and focus moves of a page; the panel decodes again
    // only when page, position or endian changed.
    void InspectorFollowPage(TFormEdit *page);
    // Current page changed, a run finished, the document was edited.
    void UpdateInspectorPanel();

    // ---- end of Inspector panel

    // ---- Output and Functions panels (TFormOrvoEdOutput.cpp)
    QWidget *CreateOutputPanel(QDockWidget *dock);
    QWidget *CreateFunctionsPanel(QDockWidget *dock);
    // The panels in their docks (null before they are made).
    class TFormOutput *OutputPanel() const;
    class TFormFunctions *FunctionsPanel() const;
    // Brings the Output dock into view (output panel number 0).
    void ShowOutputDock();
    // Once the configuration was applied / when fonts change.
    void ApplyOutputPanelsState();
    void UpdateOutputPanelsFont();
    void ApplyOutputPanelColors();

    // ---- end of Output and Functions panels

    // ---- Debugger panels and Debug menu (TFormOrvoEdDebug.cpp)
    QWidget *CreateWatchesPanel(QDockWidget *dock);
    QWidget *CreateCallStackPanel(QDockWidget *dock);
    QWidget *CreateBreakpointsPanel(QDockWidget *dock);
    class TFormBreakpoints *BreakpointsPanel() const { return m_breakpointsPanel; }
    // Wakes a paused program with a step mode (RDebugState); the panels let
    // go of it first. False when nothing was paused.
    bool ResumeDebugger(int stepMode);
    // After the paused program's open source was edited: its breakpoints
    // are switched off and the user is told why.
    void DisableBreakpointsOfEditedSource(RCompile *program);
    // The paused program, or null.
    RCompile *PausedProgram() const;
    // The breakpoint list of a page's file (made on request), bound to the
    // page and its views.
    class RBreakpointList *BindPageBreakpoints(TFormEdit *page, bool create);
    void MoveBreakpointsToName(const QString &oldName, const QString &newName);
    // Starts debugging the current script or template page with a step mode.
    int StartDebugging(int stepMode);
    // Stops the running program (a paused one too).
    void StopDebugging();
    // A run ended: the panels and views let go of its program.
    void DebugRunEnded();
    // A debug run that goes on takes changed breakpoints at its next
    // statement, where it stands still unseen while they are applied.
    void HandBreakpointsToRunningProgram();
    // The current page changed: its breakpoints and the panels that show them.
    void RefreshDebugPanels(TFormEdit *page);
    class TFormWatches *m_watchesPanel = nullptr;
    class TFormCallStack *m_callStackPanel = nullptr;
    class TFormBreakpoints *m_breakpointsPanel = nullptr;
    class TFormQuickWatch *m_quickWatch = nullptr;
    Rint64 m_debugLine = -1;
    QPointer<TFormEdit> m_debugPage;
    // The next stop only takes the changed breakpoints.
    bool m_breakpointsStop = false;

public Q_SLOTS:
    void On_BreakpointHit(QString fileName, int line);
    void On_GotoLine(int line, const QString &fileName, int fileType, int warnIfModified = 0,
                     int navigationReason = 0);
    void On_BreakpointsModified();
    void On_BreakpointToggle(Rint64 line, int add = 0);
    void on_ActionDebugEnable_triggered(bool checked = false);
    void on_ActionDebugContinue_triggered(bool checked = false);
    void on_ActionDebugStop_triggered(bool checked = false);
    void on_ActionDebugPause_triggered(bool checked = false);
    void on_ActionDebugPauseStop_triggered(bool checked = false);
    void on_ActionDebugStepOver_triggered(bool checked = false);
    void on_ActionDebugStepInto_triggered(bool checked = false);
    void on_ActionDebugStepOut_triggered(bool checked = false);
    void on_ActionDebugRunToCursor_triggered(bool checked = false);
    void on_ActionDebugBreakpoint_triggered(bool checked = false);
    void on_ActionDebugDeleteAllBreakpoints_triggered(bool checked = false);
    void on_ActionDebugQuickWatch_triggered(bool checked = false);
    void on_ActionDebugViewWatches_triggered(bool checked = false);
    void on_ActionDebugViewCallStack_triggered(bool checked = false);
    void on_ActionDebugViewBreakpoints_triggered(bool checked = false);

public:
    // ---- end of Debugger panels and Debug menu

    // ---- Bookmarks (TFormOrvoEdBookmarks.cpp)
    QWidget *CreateBookmarksPanel(QDockWidget *dock);
    // The program's one Add/Edit Bookmark dialog, made on first use; it
    // also carries the bookmark operations.
    class TFormAddBookmark *EnsureAddBookmarkDialog();
    class TFormBookmarks *BookmarksPanel() const;
    // The Search menu's bookmark commands (the menu actions call them once
    // they are wired; the Bookmarks panel runs them today).
    void AddBookmarkCommand();
    void ToggleBookmarkCommand();
    void ClearAllBookmarksCommand();
    // Around a switch of the current page: the panel keeps each page's view.
    void BookmarksPageLeaving();
    void BookmarksPageEntered();
    class TFormAddBookmark *m_addBookmarkDialog = nullptr;

    // ---- end of Bookmarks

    // ---- Modified-files question (TFormOrvoEdModified.cpp)
    // A document of kind 0 that asks (policy 0) and whose file changed on
    // disk since it was last looked at (each change is reported once).
    bool IsFileModifiedOnDisk(RFile *document);
    // 1 reloaded, 0 the change was ignored (or the user kept unsaved
    // changes), -1 nothing was asked.
    int AskReloadModifiedFile(RFile *document, int force);
    // Asks about every changed document: one gets the question box, several
    // the Reload Modified Files list. The single question's result, else 0.
    int CheckModifiedFiles();
    // The status bar's reload indicator: lists the documents with a kept
    // choice so the user can drop it.
    void ManageReloadChoices();
    // The watch's tick: reloads the always-reload documents that changed and
    // stops the watch once no document keeps a choice.
    void CheckAlwaysReloadFiles();

private:
    // Reverts a changed document; its unsaved edits are only dropped when
    // the user agrees. 1 reloaded, 0 kept, -1 failed.
    int ReloadChangedFile(RFile *document);
    int AskReloadQuestion(const QString &text);
    class TFormModified *m_modifiedDialog = nullptr;

public:
    // ---- end of Modified-files question

    // ---- Page file bar, repository and calculator requests
    // (TFormOrvoEdPageRequests.cpp; G18 helpers add at their own sub-block)
    // -- title and repository
    // -- end of title and repository
    // -- file bar (TFormOrvoEdPageRequestsFileBar.cpp)
    // The page's file-bar script or template (an explicit template clears
    // the page's syntax); an open source page runs on the page; the name
    // becomes the last one chosen.
    void SetPageScript(TFormEdit *page, TFormEdit *scriptPage, const QString &path,
                       bool explicitChoice);
    void SetPageTemplate(TFormEdit *page, TFormEdit *templatePage, const QString &path,
                         bool explicitChoice);
    // The current file's syntax by menu text; empty clears it together
    // with the file-bar template and the results.
    void SetCurrentFileSyntax(const QString &name, bool explicitChoice = true);
    // Reloads the syntax that uses a syntax-definition file (empty: the
    // current file). 0, or -1 when no syntax uses the file.
    int RefreshSyntaxFromFile(const QString &fileName);
    void SetLastScriptName(const QString &name) { m_lastScriptName = name; }
    bool IsRunThreadRunning() const;
    // Every page lays out its file bar again: the run state or the
    // overlaid-icon options changed.
    void LayoutPageFileBars();
    // -- end of file bar
    // -- calculator, help, offsets (TFormOrvoEdPageRequestsCalc.cpp)
public:
    // Runs a calculator page's block from its first line (run kind 3), on
    // the Run on File target when given.
    int RunCalculatorPage(TFormEdit *page, Rint64 firstLine, TFormEdit *target);
    // Writes the result line when a calculator run ended well.
    void FinishCalculatorRun(RCompile *program, TFormEdit *sourcePage, bool failed);
    QString CalculatorShortcutText() const;
    // Tools > Calculator: the calculator page, opened on first use.
    TFormEdit *OpenCalculator();
public slots:
    void on_ActionToolsCalculator_triggered(bool checked);
public:
    // -- end of calculator, help, offsets
    // ---- end of page requests

    // ---- Drops, options, projects and layouts (TFormOrvoEdDrops.cpp,
    // TFormOrvoEdLayouts.cpp, TFormOrvoEdEnableRules.cpp)
public:
    // Files dropped on the window, or on a floating tab-group window or a
    // title-bar tab bar, which pass their window (null: the main window).
    void DropFiles(class QDropEvent *event, class RFloatingDockWidget *window);
    // Accepts a drag that carries at least one file that is not a folder.
    void DragEnterFiles(class QDragEnterEvent *event);
    // A dropped file: projects (".1pj") and workspaces (".1wk") open as
    // such, Intel Hex and S-record files are imported when the options ask
    // for it, anything else opens as a document in the given floating
    // window.
    int OpenDroppedFile(const QString &path, class RFloatingDockWidget *window);
    // Activates the application and raises the main frame (restored when it
    // was minimized).
    void RaiseMainWindow();
    QMenu *createPopupMenu() override;
    // Runs the options dialog at a page (-1 keeps its last), selecting an
    // item and adding a highlight rule for a text (flags: bit 0 match case,
    // bit 1 whole word).
    void ShowOptions(int page, const QString &item = QString(),
                     const QString &highlightText = QString(), int highlightFlags = 0);
    // What the options dialog asked for when it closed. A test seam can
    // play the whole dialog (returning whether it was accepted).
    struct ROptionsOutcome
    {
        QString fileToOpen;
        int32_t showRepository = 0;
        int32_t repositoryEntry = 0;
        int32_t restartRequest = 0;
        bool themePreviewed = false;
    };
    static inline bool (*OptionsDialogHook)(int page, const QString &item,
                                            const QString &highlightText, int highlightFlags,
                                            ROptionsOutcome &outcome) = nullptr;
    // 1 reloaded, 0 not reloaded, -1 nothing done (unchanged, or the
    // project ignores changes).
    int CheckProjectModifiedOnDisk(class RProject *project);
    // Reads the project again in place; 0, or below 0 when it failed.
    int ReloadProject(class RProject *project);
    class RProject *CurrentProject() const { return m_project; }

    // 0 project opened, 202 workspace opened, -1 not read, -90 cancelled.
    int OpenProjectOrWorkspace(const QString &fileName);
    // Writes the open project's workspace file when the project keeps one;
    // -1 when there is nothing to write.
    int SaveProjectWorkspace();
    // Closes every document (without asking) and rebuilds the windows, tab
    // groups and files of the layout.
    void RestoreLayout(class RWorkspaceLayout &layout);
    // The layout kept for the next run (row 1 of the configuration).
    static struct RStoredLayout &LastRunLayout();
    // Stores the current windows, tab groups and files into the layout.
    void CaptureWorkspaceLayout(class RWorkspaceLayout &layout);

    void UpdateSelectActions();
    void UpdateSearchActions();
    void UpdateProjectActions();
    void UpdateClipboardActions();
    void UpdatePanelActions();

public slots:
    void on_ActionCustomizeToolBar_triggered(bool checked = false);
    void on_ActionCustomizeEditorMenu_triggered(bool checked = false);
    void on_MenuView_aboutToShow();

protected:
    void dragEnterEvent(class QDragEnterEvent *event) override;
    void dropEvent(class QDropEvent *event) override;

private:
    class RProject *m_project = nullptr;
    bool m_lastRunRestored = false;
    bool m_tableFocusWatch = false;
    // The settings watch: what was last written, and whether a layout is
    // being restored (half a layout is never written).
    class QTimer *m_settingsWatch = nullptr;
    std::shared_ptr<struct RMainWindowState> m_writtenState;
    QStringList m_writtenRecent;
    int m_restoringLayout = 0;

public:
    // ---- end of drops, options, projects and layouts

    // ---- Window and panel menus, change watch (TFormOrvoEdWindowMenu.cpp,
    // TFormOrvoEdPanels.cpp, TFormOrvoEdChangeWatch.cpp)
public slots:
    // Window menu.
    void on_ActionWindowsHorizontalTabGroup_triggered(bool checked = false);
    void on_ActionWindowsVerticalTabGroup_triggered(bool checked = false);
    void on_ActionWindowsPreviousTabGroup_triggered(bool checked = false);
    void on_ActionWindowsNextTabGroup_triggered(bool checked = false);
    void on_ActionWindowsFloatingTabGroup_triggered(bool checked = false);
    void on_ActionWindowsMergeAll_triggered(bool checked = false);
    void on_ActionWindowsDuplicateWindow_triggered(bool checked = false);
    void on_ActionWindowsSplitWindow_triggered(bool checked = false);
    void on_ActionWindowsSynchronize_triggered(bool checked = false);
    void on_ActionWindowsSynchronizeTemplate_triggered(bool checked = false);
    void on_ActionWindowsMoreWindows_triggered(bool checked = false);
    // View menu: panels, template results, clipboards, welcome page.
    void on_ActionViewWorkspace_triggered(bool checked = false);
    void on_ActionViewProject_triggered(bool checked = false);
    void on_ActionViewExplorer_triggered(bool checked = false);
    void on_ActionViewInspector_triggered(bool checked = false);
    void on_ActionViewVariables_triggered(bool checked = false);
    void on_ActionViewVisualize_triggered(bool checked = false);
    void on_ActionViewBookmarks_triggered(bool checked = false);
    void on_ActionViewFunctions_triggered(bool checked = false);
    void on_ActionViewWatches_triggered(bool checked = false);
    void on_ActionViewCallStack_triggered(bool checked = false);
    void on_ActionViewBreakpoints_triggered(bool checked = false);
    void on_ActionViewOutput_triggered(bool checked = false);
    void on_ActionViewFindResults_triggered(bool checked = false);
    void on_ActionViewFindInFiles_triggered(bool checked = false);
    void on_ActionViewCompare_triggered(bool checked = false);
    void on_ActionViewHistogram_triggered(bool checked = false);
    void on_ActionViewChecksum_triggered(bool checked = false);
    void on_ActionViewProcess_triggered(bool checked = false);
    void on_ActionViewDisasm_triggered(bool checked = false);
    void on_ActionViewWorkspaceAll_triggered(bool checked = false);
    void on_ActionViewInspectorAll_triggered(bool checked = false);
    void on_ActionViewOutputAll_triggered(bool checked = false);
    void on_ActionEditClipboardClear_triggered(bool checked = false);
    void on_ActionViewTemplate_triggered(bool checked = false);
    void on_ActionViewWelcomePage_triggered(bool checked = false);
    void On_ActionViewWelcomePageLast_triggered();
    void on_ActionViewRefresh_triggered(bool checked = false);

public:
    // The other panels sharing a dock tab bar with panel, in the order
    // found; front (when asked) gets the panel of the bar's current tab.
    QList<QDockWidget *> GetTabifiedPanels(QDockWidget *panel, QDockWidget **front = nullptr);
    // Refreshes a result panel that is being shown.
    void RefreshPanel(QDockWidget *panel);
    // Shows or hides a dock group; hiding remembers the front panel's title
    // and showing brings that panel to the front again.
    void TogglePanelGroup(bool show, const QList<QDockWidget *> &panels, QString &frontTitle);
    // Group 0 workspace, 1 inspector, 2 output; -1 for other panels.
    int PanelGroupOf(const QDockWidget *panel) const;

    // 1 the document's pages were closed, 0 the deletion was ignored, -1
    // nothing was asked (busy, null, or not deleted).
    int AskCloseDeletedFile(RFile *document);
    // Asks about every document whose file was deleted: one gets the
    // question, several the Deleted Files list.
    int CheckDeletedFiles();

private:
    bool IsDeletedOnDisk(RFile *document);
    void CloseDeletedFile(RFile *document);
    QString m_frontPanelTitles[3];
    bool m_deletionCheckBusy = false;

public:
    // ---- end of Window and panel menus, change watch

    // ---- Status-bar controls, Set File Size, Convert and progress
    // (TFormOrvoEdStatusActions.cpp)
public:
    // Converts character set, endian and line feeds of a page's range
    // (start -1: the whole document). Above 0 converted, 0 unchanged,
    // negative on failure.
    int ConvertDocument(TFormEdit *page, Rint64 start, Rint64 length, int sourceCharSet,
                        int sourceEndian, int targetCharSet, int targetEndian, int lineFeedKind,
                        int replacementChar, int bomChoice);
    // Shows (inserted over fields 3 to 5) or hides the progress bar, with
    // a Cancel button while the flag asks for it.
    void SetProgressBarState(bool show, bool cancel);
    // Thread-safe: whether the progress bar is shown now.
    bool IsProgressBarShown() const { return m_progressVisible.load(std::memory_order_relaxed); }

    // What the Convert dialog chose (range 0 entire file, 1 selection).
    struct RConvertChoices
    {
        int range = 0;
        int sourceCharSet = 1, sourceEndian = 0;
        int targetCharSet = 1, targetEndian = 0;
        int lineFeedKind = 0;
        int replacementChar = 32;
        int bomChoice = -1;
    };
    // A test's seam in place of the Convert dialog: when set, it answers
    // (1 accepted with its choices, 0 cancelled) and the conversion runs at
    // once instead of as a job.
    static inline int (*ConvertDialogHook)(TFormEdit *page, RConvertChoices *choices) = nullptr;
    // The range dialog's size prompt of Set File Size (or the range-dialog
    // hook's answer): 1 accepted with *size and *fill, 0 cancelled.
    int RunSetFileSizeDialog(Rint64 *size, int *fill);

public slots:
    void On_StatusBar_PosClicked(QPoint pos);
    void On_StatusBar_SizeClicked(QPoint pos);
    void On_StatusBar_CharSetClicked(QPoint pos);
    void On_StatusBar_LinefeedsConvert(bool checked = false);
    void On_ButtonProgressCancel_clicked();
    void on_ActionSearchGoto_triggered(bool checked = false);
    void on_ActionEditSetFileSize_triggered(bool checked = false);
    void on_ActionViewEndianToggle_triggered(bool checked = false);
    void on_ActionToolsConvert_triggered(bool checked = false);

private:
    // Rebuilds the character-set menu's "&Convert to" submenu.
    void FillCharSetConvertMenu();
    QProgressBar *m_progressBar = nullptr;
    QToolButton *m_progressCancel = nullptr;
    QMenu *m_convertToMenu = nullptr;
    int m_progressShown = 0;
    int m_progressCancelShown = 0;
    std::atomic<bool> m_progressVisible{false};

public:
    // ---- end of status-bar controls and progress

    // ---- Menu entry runs and View-menu lists (TFormOrvoEdMenuLists.cpp)
public:
    void UpdateToolbarMenu(bool rebuild);
    void UpdateToolsMenu(bool rebuild);
    void UpdateCharSetMenu(bool rebuild, QMenu *menu = nullptr, int start = 0);
    void UpdateNewAndInterfaceMenus(bool rebuild);
    void UpdateInterfaceList(bool rebuild, QMenu *menu, int start);
    void UpdateHighlightMenu(bool rebuild);
    void UpdateSyntaxMenu(bool rebuild);
    void UpdateThemeMenu(bool rebuild);
    // The slot an entry's triggered signal runs.
    using EntrySlot = void (TFormOrvoEd::*)(bool);
    // Fills the run of generated entries that starts at start (up to the
    // next separator) from texts, reusing the run's actions. slot (may be
    // null) runs when an entry is chosen; shortcuts (RShortcutRecord,
    // entries may be null), flags (visible when not 0), icon and groups (a
    // non-empty name gathers its entries in a numbered submenu) may be
    // null. Actions and group menus a fill drops are deleted.
    void FillMenuEntries(QMenu *menu, int start, const class RStringList &texts, EntrySlot slot,
                         int count, RList *shortcuts, bool numbered, class RListInt *flags,
                         bool checkable, const char *icon, class RStringList *groups, bool escape);
    // Empties list, then appends each text's shortcut record of that kind
    // (null where none).
    static void LookupMenuShortcuts(const class RStringList &texts, RList &list, int kind);
    // Puts action at index (present) or takes it from there (not present).
    static void SetMenuActionPresent(QMenu *menu, int index, QAction *action, bool present);
    // The rebuild step of the Templates and Scripts menus.
    void FillRunMenuEntries(bool scripts);
    // The page a Window-menu entry stands for; null when it is gone.
    TFormEdit *WindowMenuEntryPage(QAction *entry) const;
    // Whoever shows the base converter window sets it; Tools ticks from it.
    QPointer<QWidget> baseConverterWindow;
public slots:
    void on_MenuWindow_aboutToShow();
    void on_MenuWindow_triggered(QAction *action);
    void on_MenuOpenRecent_aboutToShow();
    void on_MenuOpenRecentProjects_aboutToShow();
    void on_MenuToolBars_aboutToShow();
    void On_ActionOpenRecent_triggered(bool checked = false);
    void On_ActionOpenRecentProject_triggered(bool checked = false);
    void On_ActionViewThemeOlder_triggered(bool checked = false);

private:
    // The text of the generated list entry that sent the signal; the entry
    // slots of the View and Tools lists hand it to their command.
    QString SenderEntryText() const;
    // Parent of the generated entries. Not the menu bar: a menu does not
    // report the triggering of actions the menu bar owns.
    QObject *GeneratedEntryOwner();
    QObject *m_generatedEntries = nullptr;
    std::vector<std::pair<QPointer<QAction>, QPointer<TFormEdit>>> m_windowEntries;

public:
    // ---- end of menu entry runs and View-menu lists

    // ---- Custom editor menu, context menus and breakpoint toggling
    // (TFormOrvoEdContextMenus.cpp, customize/)
public:
    void RebuildCustomMenus(bool force);
    // Binds the custom menu records and the right-click menus of the
    // Scripts and Templates menus (once, at construction).
    void InstallContextMenus();
    void EnsureAddressMenu();
    void EnsureRulerMenu();
    // Filtered copies for the current page; the caller owns them.
    QMenu *CopyEditorMenu(QMenu *source);
    QMenu *CopyAddressMenu(QMenu *source);
    static QMenu *CopyMenu(QMenu *source);
    QMenu *TemplatesEntryMenu() const { return m_templatesEntryMenu; }
public slots:
    void On_MenuScriptsContextMenu(const QPoint &pos);
    void On_MenuTemplatesContextMenu(const QPoint &pos);
private:
    void ShowEntryMenu(QMenu *listMenu, QMenu *&entryMenu, QAction *editAction, bool scripts,
                       const QPoint &pos);
    void PopupMenu(QMenu *menu, const QPoint &globalPos);
    QMenu *m_tabMenu = nullptr;
    QMenu *m_backgroundMenu = nullptr;
    QMenu *m_addressMenu = nullptr;
    QMenu *m_rulerMenu = nullptr;
    QMenu *m_scriptsEntryMenu = nullptr;
    QMenu *m_templatesEntryMenu = nullptr;
    QMenu *m_editorMenuCopies[3] = {};
public:

    // ---- end of custom editor menu and context menus

    // ---- Special tool buttons, command items and toolbar layouts
    // (TFormOrvoEdCommandItems.cpp, customize/)
public:
    static QWidget *CreateSpecialToolButton(TFormOrvoEd *window, const QString &objectName,
                                            bool connectSlot);
    static QAction *CreateCommandAction(TFormOrvoEd *window, const QString &objectName);
    void ToggleHighlightRule(const QString &ruleName);
    void SetInterfaceByName(const QString &interfaceName);
    void NewFileOfType(const QString &typeName);
    void RebuildToolbars(bool force);
    // Runs a command item by its name, as its button or menu entry does.
    void RunCommandItem(const QString &itemName);
    // The settings outlive the window: its going unbinds their toolbar records.
    void UnbindToolbarsOnDestroy();
    // Creates the (empty) toolbars of the user's own layouts, so that the
    // saved window state can place them.
    void PlaceCustomToolbars();
public slots:
    void On_ButtonToolbarSpecial_triggered(bool checked = false);
    void On_ButtonScriptChoose_clicked();
    void On_ButtonTemplateChoose_clicked();
    void On_ButtonGoBack_popup();

    // ---- end of command items and toolbar layouts

    // ---- Shortcuts, external programs and option appliers
    // (TFormOrvoEdApplyOptions.cpp, customize/)
public:
    void ApplyCustomShortcuts();
    void InvalidateSyntaxHighlighters();
    void ApplyOptionsToWindow();
    void UpdateLongLineLimits();
    void SyncStartPagePlacement();
    void RelayoutTabGroupToolbars();
    void ApplyFloatingGroupStyle();
    // Whether the central area shows the start page instead of the groups.
    bool IsStartPageCentral() const;

    // ---- end of shortcuts, external programs and option appliers

    // ---- View option setters and View commands (TFormOrvoEdViewSetters.cpp,
    // TFormOrvoEdViewCommands.cpp)
public:
    void SetLineWidth(int value);
    void SetLeftArea(int value);
    void SetRightArea(int value);
    void SetCurrentPageEndian(int value);
    void SetTabSize(int value);
    void SetIndentSize(int value);
    void SetStatusPositionFormat(int value);
    void SetStatusSizeFormat(int value);
    void SetStatusSelectionFormat(int value);
    void SetStatusValueFormat(int value);
    // The Hex Operations dialog set to an operation (0 to 19) for the
    // current page; the accepted operation runs on that page.
    void ShowToolsOperationDialog(int operation);
    // The wrap column of the current page's interface (-1 the window edge).
    void SetWrapColumn(int column);
    // The page's own character set, or its interface's while it follows it.
    void SetPageCharSet(class RCharSetRecord *set);
    // Asks for a whole number in [minimum, maximum] with the shared input
    // dialog; true with the value when it was confirmed.
    bool PromptViewValue(const QString &title, const QString &caption, Rint64 initial,
                         int minimum, int maximum, bool rememberFocus, Rint64 *value);

public slots:
    // View > Addresses, whitespace, tabs and indents.
    void on_ActionViewAddressesShow_triggered(bool checked = false);
    void on_ActionViewAddressesHex_triggered(bool checked = false);
    void on_ActionViewAddressesDecimal_triggered(bool checked = false);
    void on_ActionViewAddressesOctal_triggered(bool checked = false);
    void on_ActionViewAddressesLineNumber_triggered(bool checked = false);
    void on_ActionViewAddressesSectorHex_triggered(bool checked = false);
    void on_ActionViewAddressesSectorDecimal_triggered(bool checked = false);
    void on_ActionViewAddressesNone_triggered(bool checked = false);
    void on_ActionViewAddressesShortHex_triggered(bool checked = false);
    void on_ActionViewAddressesShortDecimal_triggered(bool checked = false);
    void on_ActionViewWhitespace_triggered(bool checked = false);
    void on_ActionViewTabs1_triggered(bool checked = false);
    void on_ActionViewTabs2_triggered(bool checked = false);
    void on_ActionViewTabs3_triggered(bool checked = false);
    void on_ActionViewTabs4_triggered(bool checked = false);
    void on_ActionViewTabs8_triggered(bool checked = false);
    void on_ActionViewTabsCustom_triggered(bool checked = false);
    void on_ActionViewTabsIndent1_triggered(bool checked = false);
    void on_ActionViewTabsIndent2_triggered(bool checked = false);
    void on_ActionViewTabsIndent3_triggered(bool checked = false);
    void on_ActionViewTabsIndent4_triggered(bool checked = false);
    void on_ActionViewTabsIndent8_triggered(bool checked = false);
    void on_ActionViewTabsIndentCustom_triggered(bool checked = false);
    void on_ActionViewTabsInsertTabs_triggered(bool checked = false);
    void on_ActionViewTabsInsertSpaces_triggered(bool checked = false);
    // Widths, word wrap, grouping and column mode.
    void on_ActionViewWidthFixedAuto_triggered(bool checked = false);
    void on_ActionViewWidth4_triggered(bool checked = false);
    void on_ActionViewWidth8_triggered(bool checked = false);
    void on_ActionViewWidth12_triggered(bool checked = false);
    void on_ActionViewWidth16_triggered(bool checked = false);
    void on_ActionViewWidth20_triggered(bool checked = false);
    void on_ActionViewWidthCustom_triggered(bool checked = false);
    void on_ActionViewWordWrap_triggered(bool checked = false);
    void on_ActionViewWordWrapAuto_triggered(bool checked = false);
    void on_ActionViewWordWrapOn_triggered(bool checked = false);
    void on_ActionViewWordWrapOff_triggered(bool checked = false);
    void on_ActionViewWordWrapWindow_triggered(bool checked = false);
    void on_ActionViewWordWrapCol80_triggered(bool checked = false);
    void on_ActionViewWordWrapCustomCol_triggered(bool checked = false);
    void on_ActionViewWordWrapLetters_triggered(bool checked = false);
    void on_ActionViewWordWrapWords_triggered(bool checked = false);
    void on_ActionViewShowWrapLine_triggered(bool checked = false);
    void on_ActionViewGroupByByte_triggered(bool checked = false);
    void on_ActionViewGroupByShort_triggered(bool checked = false);
    void on_ActionViewGroupByInt_triggered(bool checked = false);
    void on_ActionViewGroupByQuad_triggered(bool checked = false);
    void on_ActionViewGroupByCustom_triggered(bool checked = false);
    void on_ActionViewSwapLittleHexBytes_triggered(bool checked = false);
    void on_ActionSelectColumnMode_triggered(bool checked = false);
    // Areas, highlighting, character sets and endian.
    void on_ActionViewLeftAreaHex_triggered(bool checked = false);
    void on_ActionViewLeftAreaChar_triggered(bool checked = false);
    void on_ActionViewLeftAreaOctal_triggered(bool checked = false);
    void on_ActionViewLeftAreaBinary_triggered(bool checked = false);
    void on_ActionViewLeftAreaDecimal_triggered(bool checked = false);
    void on_ActionViewRightAreaHex_triggered(bool checked = false);
    void on_ActionViewRightAreaChar_triggered(bool checked = false);
    void on_ActionViewRightAreaOctal_triggered(bool checked = false);
    void on_ActionViewRightAreaBinary_triggered(bool checked = false);
    void on_ActionViewRightAreaDecimal_triggered(bool checked = false);
    void on_ActionViewRightAreaHide_triggered(bool checked = false);
    void on_ActionViewHighlightAuto_triggered(bool checked = false);
    void on_ActionViewHighlightMatchCase_triggered(bool checked = false);
    void on_ActionViewHighlightWholeWord_triggered(bool checked = false);
    void on_ActionViewSyntaxLines_triggered(bool checked = false);
    void on_ActionViewMatchBraces_triggered(bool checked = false);
    void on_ActionViewAutoIndent_triggered(bool checked = false);
    void on_ActionViewHighlightEdit_triggered(bool checked = false);
    void on_ActionViewCharSetCustomize_triggered(bool checked = false);
    void on_ActionViewCharSetDefault_triggered(bool checked = false);
    void on_ActionViewCharSetMore_triggered(bool checked = false);
    void on_ActionViewEndianLittle_triggered(bool checked = false);
    void on_ActionViewEndianBig_triggered(bool checked = false);
    // Division and sector lines, rulers, Edit As.
    void on_ActionViewDivisionNone_triggered(bool checked = false);
    void on_ActionViewDivision1_triggered(bool checked = false);
    void on_ActionViewDivision2_triggered(bool checked = false);
    void on_ActionViewDivision4_triggered(bool checked = false);
    void on_ActionViewDivision8_triggered(bool checked = false);
    void on_ActionViewDivisionCustom_triggered(bool checked = false);
    void on_ActionViewDivisionSetOffset_triggered(bool checked = false);
    void on_ActionViewSectorLinesShow_triggered(bool checked = false);
    void on_ActionViewSectorLinesSetSize_triggered(bool checked = false);
    void on_ActionViewSectorLinesSetOffset_triggered(bool checked = false);
    void on_ActionViewFileBarRun_triggered(bool checked = false);
    void on_ActionViewFileBarRepository_triggered(bool checked = false);
    void on_ActionViewFileBarDebug_triggered(bool checked = false);
    void on_ActionViewFileBarOld_triggered(bool checked = false);
    void on_ActionViewRulerShow_triggered(bool checked = false);
    void on_ActionViewRulerShowLabels_triggered(bool checked = false);
    void on_ActionViewRulerShowArrows_triggered(bool checked = false);
    void on_ActionViewRulerHex_triggered(bool checked = false);
    void on_ActionViewRulerDecimal_triggered(bool checked = false);
    void on_ActionViewInterfacesCustom_triggered(bool checked = false);
    void on_ActionViewInterfacesEdit_triggered(bool checked = false);
    void on_ActionViewInterfacesToggleHex_triggered(bool checked = false);
    void on_ActionViewSyntaxCurrent_triggered(bool checked = false);
    // Entries of the generated View-menu lists (the entry is the sender's
    // text).
    void On_ActionViewMenuHighlight_triggered(bool checked = false);
    void On_ActionViewMenuCharSet_triggered(bool checked = false);
    void On_ActionViewMenuCharSetConvert_triggered(bool checked = false);
    void On_ActionViewMenuSyntax_triggered(bool checked = false);
    void On_ActionViewMenuInterface_triggered(bool checked = false);
    void On_ActionViewMenuNew_triggered(bool checked = false);
    void On_ActionViewMenuToolBar_triggered(bool checked = false);

public:
    // ---- end of view option setters and View commands

    // ---- Search, Format, Tools and font commands (TFormOrvoEdSearchCommands.cpp,
    // TFormOrvoEdToolsCommands.cpp, TFormOrvoEdFontCommands.cpp)
public:
    // The Find Strings dialog's options, kept for the next run and in the
    // configuration.
    static struct RFindStringsState &FindStringsChoice();
    // Finds strings on the current page over the dialog's range; 0 done,
    // -90 cancelled (the hits found so far stay), -1 nothing to search.
    int RunFindStrings();
    // The output panel by index (0 Output ... 7 Disassembler), or null.
    QDockWidget *OutputDock(int index) const;
    // Raises a visible panel, shows a hidden one.
    void BringDockToFront(QDockWidget *dock);
    // Format > Beautify Again (again 1) and the dialog's own run (0).
    void RunBeautify(int again);
    // kind 1 enlarge, -1 shrink, 2 reset the font, 0 reset only the size.
    void ChangeEditorFontSize(int kind);
    // Triggers the first action (in the order added) with this shortcut.
    void TriggerActionByShortcut(const QString &keyText);
    // The font dialog; a test answers it here (ok false: cancelled).
    static inline QFont (*FontDialogHook)(bool *ok, const QFont &initial,
                                          const QString &title) = nullptr;
    // Templates > Change Offset: asks for the offset the page's template
    // runs from; a test answers here (false: cancelled).
    static inline bool (*TemplateOffsetHook)(const QString &initial, QString *text) = nullptr;
    // Jumps to an entry of the navigation history (-1 back, +1 forward, 0
    // from the list): reopens a closed page's file first.
    void JumpToNavigationEntry(const struct RNavigationEntry &entry, int direction);
    // The shortcut list (Help); a test answers the dialog here.
    static inline int (*HotkeyListHook)(class TFormHotkeyList *dialog) = nullptr;
    QPointer<QDialog> m_hotkeyList;
public slots:
    void on_ActionSearchFind_triggered(bool checked = false);
    void on_ActionSearchFindNext_triggered(bool checked = false);
    void on_ActionSearchFindPrevious_triggered(bool checked = false);
    void on_ActionSearchFindInFiles_triggered(bool checked = false);
    void on_ActionSearchReplace_triggered(bool checked = false);
    void on_ActionSearchReplaceNext_triggered(bool checked = false);
    void on_ActionSearchReplacePrevious_triggered(bool checked = false);
    void on_ActionSearchReplaceInFiles_triggered(bool checked = false);
    void on_ActionSearchFindStrings_triggered(bool checked = false);
    void on_ActionSearchGotoAgain_triggered(bool checked = false);
    void on_ActionSearchAddBookmark_triggered(bool checked = false);
    void on_ActionSearchToggleBookmark_triggered(bool checked = false);
    void on_ActionSearchNextBookmark_triggered(bool checked = false);
    void on_ActionSearchPreviousBookmark_triggered(bool checked = false);
    void on_ActionSearchClearAllBookmarks_triggered(bool checked = false);
    void On_ShowOutput(int index);
    void On_RefreshOutput(int index, int unused);
    void On_FindStringsUpdated(RFindRanges *ranges, Rint64 start, Rint64 size);

    void on_ActionFormatUppercase_triggered(bool checked = false);
    void on_ActionFormatLowercase_triggered(bool checked = false);
    void on_ActionFormatCapitalize_triggered(bool checked = false);
    void on_ActionFormatTabify_triggered(bool checked = false);
    void on_ActionFormatUntabify_triggered(bool checked = false);
    void on_ActionFormatComment_triggered(bool checked = false);
    void on_ActionFormatUncomment_triggered(bool checked = false);
    void on_ActionFormatIndent_triggered(bool checked = false);
    void on_ActionFormatUnindent_triggered(bool checked = false);
    void on_ActionFormatTrim_triggered(bool checked = false);
    void on_ActionFormatBeautify_triggered(bool checked = false);
    void on_ActionFormatBeautifyAgain_triggered(bool checked = false);
    void on_ActionToolsOperations_triggered(bool checked = false);
    void on_ActionToolsOperationUpperCase_triggered(bool checked = false);
    void on_ActionToolsOperationLowerCase_triggered(bool checked = false);
    void on_ActionToolsEditConverters_triggered(bool checked = false);
    void on_ActionToolsOperationAssign_triggered(bool checked = false);
    void on_ActionToolsOperationAdd_triggered(bool checked = false);
    void on_ActionToolsOperationSubtract_triggered(bool checked = false);
    void on_ActionToolsOperationMultiply_triggered(bool checked = false);
    void on_ActionToolsOperationDivide_triggered(bool checked = false);
    void on_ActionToolsOperationNegate_triggered(bool checked = false);
    void on_ActionToolsOperationModulus_triggered(bool checked = false);
    void on_ActionToolsOperationMinimum_triggered(bool checked = false);
    void on_ActionToolsOperationMaximum_triggered(bool checked = false);
    void on_ActionToolsOperationSwap_triggered(bool checked = false);
    void on_ActionToolsOperationAnd_triggered(bool checked = false);
    void on_ActionToolsOperationOr_triggered(bool checked = false);
    void on_ActionToolsOperationXor_triggered(bool checked = false);
    void on_ActionToolsOperationInvert_triggered(bool checked = false);
    void on_ActionToolsOperationShiftLeft_triggered(bool checked = false);
    void on_ActionToolsOperationShiftRight_triggered(bool checked = false);
    void on_ActionToolsOperationBlockShiftLeft_triggered(bool checked = false);
    void on_ActionToolsOperationBlockShiftRight_triggered(bool checked = false);
    void on_ActionToolsOperationRotateLeft_triggered(bool checked = false);
    void on_ActionToolsOperationRotateRight_triggered(bool checked = false);
    void on_ActionToolsCompareFiles_triggered(bool checked = false);
    void on_ActionToolsHistogram_triggered(bool checked = false);
    void on_ActionToolsCheckSum_triggered(bool checked = false);
    void on_ActionToolsSort_triggered(bool checked = false);
    void on_ActionToolsBaseConverter_triggered(bool checked = false);
    void on_ActionToolsDisasm_triggered(bool checked = false);
    void on_ActionToolsOptions_triggered(bool checked = false);
    void On_ActionViewMenuExternal_triggered(bool checked = false);

    void on_ActionViewFont_triggered(bool checked = false);
    void on_ActionViewFontDefault_triggered(bool checked = false);
    void on_ActionViewFontEnlarge_triggered(bool checked = false);
    void on_ActionViewFontShrink_triggered(bool checked = false);
    void on_ActionViewFontReset_triggered(bool checked = false);
    void on_ActionViewFontResetSize_triggered(bool checked = false);
    void on_ActionViewFontHidden_triggered(bool checked = false);
    void on_ActionEditPropertiesHidden_triggered(bool checked = false);

    void on_ActionTemplateChangeOffset_triggered(bool checked = false);
    void on_ActionTemplateClearOffset_triggered(bool checked = false);
    void On_JumpToNavigationItem_clicked(const QString &text);
public:
    // The shortcut list; its change button (result 10) opens the keyboard
    // page of the options. Returns the dialog's result.
    int ShowShortcutList();
    // ---- end of search, format, tools and font commands

    // ---- Hex import and export, update checks and Help (TFormOrvoEdImportHex.cpp,
    // TFormOrvoEdUpdates.cpp, TFormOrvoEdHelp.cpp)
public:
    // Decodes a text encoding of binary data into a new untitled, modified
    // page; the import engine's result. pageOut (may be null) gets the new
    // page, null on failure. report: show the failures' messages too.
    int ImportHexFile(const QString &fileName, int format, bool report, TFormEdit **pageOut);
    // The import type of a file: the first of types 3 to 7 whose masks match
    // its name, else the kind its content shows; hex text when it cannot be
    // read (the import then says so), -1 when nothing decides.
    static int DetectImportType(const QString &path);
    static QString GetImportFilters();
    static QString GetExportFilters();
    // What the Export Hex dialog answered. A test's seam may play the
    // dialog (returning whether it was accepted); without one the dialog
    // itself runs.
    struct RExportAnswers
    {
        int type = 0;
        QString fileName;
        Rint64 startAddress = 0;
        Rint64 rangeStart = 0;
        Rint64 rangeSize = 0;
        int bytesPerRow = 16;
        bool wordAddresses = false;
    };
    static inline bool (*ExportDialogHook)(int lastType, const QString &defaultName,
                                           RExportAnswers &answers) = nullptr;

    // News, version and repository checks. Results as their callers read
    // them: 0 nothing to do or done, -1 a forced download failed, 201 an
    // asynchronous request was started.
    int CheckUpdatesAndNews(int force);
    int CheckRepositoryUpdate(int force);
    // Records newer than the seen record id, counted once per update.
    int UpdateRepositoryNewItems();
    int ShowNewRepositoryItems();
    // Tab 0 templates, 1 scripts, -2 status, other values history; with an
    // entry, that entry is selected. Always 1.
    int ShowRepository(int tab, const struct RRepositoryEntryInfo *entry, int returnToStartPage);
    // Switches to or opens a file the repository window names; files of the
    // repository temporary folder open read-only.
    void OpenRepositoryFile(const QString &path);
    // The options dialog at the script (17) or template (18) list, with the
    // item of the installed file selected.
    void ShowInstalledInformation(bool script, const QString &path);
    // Templates > Repository and Scripts > Repository.
    Q_SLOT void on_ActionTemplateRepository_triggered();
    Q_SLOT void on_ActionScriptRepository_triggered();
    // The periodic work's share of the checks; true when it stopped there.
    bool RunPeriodicUpdateChecks();
    // Shows the new-version notice when the news name a newer version (an
    // automatic call only once per version); whether it was shown.
    bool ShowNewVersionNotice(bool automatic);
    // The version the last accepted news name, empty when none.
    static QString NewsVersion();
    // Test seams: the clock of the checks, and information boxes recorded
    // instead of shown.
    static inline QDateTime (*ClockHook)() = nullptr;
    static inline void (*InfoHook)(const QString &text) = nullptr;
    static void ReportInfo(const QString &text);
    // The support request address for the current installation.
    static QString SupportRequestAddress();
    // Opens a web address; false when the build has none or it did not open.
    static inline bool (*OpenUrlHook)(const QString &url) = nullptr;

public slots:
    void On_HttpDownloadNewsFinished(char *data, int length);
    void on_ActionFileImportHex_triggered(bool checked = false);
    void on_ActionFileExportHex_triggered(bool checked = false);
    void on_ActionHelpTopics_triggered(bool checked = false);
    void on_ActionHelpTips_triggered(bool checked = false);
    void on_ActionHelpQuorvane_triggered(bool checked = false);
    void on_ActionHelpHomepage_triggered(bool checked = false);
    void on_ActionHelpCheckNewVersion_triggered(bool checked = false);
    void on_ActionHelpReleaseNotes_triggered(bool checked = false);
    void on_ActionHelpHotkeyList_triggered(bool checked = false);
    void on_ActionHelpRepositoryStatus_triggered(bool checked = false);
    void on_ActionHelpRepositoryHistory_triggered(bool checked = false);
    void on_ActionHelpSupportWeb_triggered(bool checked = false);
    void on_ActionHelpSupportEmail_triggered(bool checked = false);
    void on_ActionHelpAbout_triggered(bool checked = false);

private:
    QDateTime UpdateClockNow() const;
    bool OpenWebPage(const QString &address);
    class TFormRepository *m_repositoryWindow = nullptr;

public:
    // ---- end of hex import and export, update checks and Help

    // ---- Find bar hookup (TFormOrvoEdFindBar.cpp)
    // The one find bar, made on first use.
    class TFormFindBar *EnsureFindBar();
    class TFormFindBar *FindBar() const { return m_findBar; }
    // Connects every new find thread to the bar; null removes the hook.
    static void InstallFindBar(TFormOrvoEd *window);
    // Whether Replace Next replaces (with the shown bar's values, else the
    // last replace's) rather than open the bar in replace mode.
    bool CanReplaceAgain();

public slots:
    void on_ActionSearchCount_triggered(bool checked = false);
    void on_ActionViewHighlightAdd_triggered(bool checked = false);

private:
    class TFormFindBar *m_findBar = nullptr;

public:
    // ---- end of find bar hookup

    // ---- Find Results and Find in Files panels (TFormOrvoEdFindPanels.cpp)
    QWidget *CreateFindPanel(QDockWidget *dock);
    class TFormOutputFind *OutputFindPanel() const;
    class TFormOutputFindInFiles *OutputFindInFilesPanel() const;
    // The Find in Files panel's set (1: its count-only set), or null.
    RFindRanges *GetFindInFilesResults(int countOnly);
    // Stops a running find in files, empties the panel's set and makes every
    // page forget the entry it loaded from it.
    void ClearFindInFilesResults(int refresh);
    // The find bar stops its running find in files through this.
    static inline std::function<void()> StopFindInFilesHook;
    void FindPanelsPageLeaving();
    void FindPanelsPageEntered();
    // The Find Results grid follows the caret onto the hit under it.
    void FindPanelsCaretMoved();
    void ApplyFindPanelsState();
    void UpdateFindPanelsFont();
    void ApplyFindPanelsColors();
    // ---- end of find result panels

    // ---- Syntax engine hookup (TFormOrvoEdSyntax.cpp)
public:
    // The syntax engine's hooks into the window (syntax files open in pages)
    // and its cache budget; null removes the hooks.
    static void InstallSyntaxEngine(TFormOrvoEd *window);
    // The cache budget from the settings (start-up and after the options).
    static void UpdateSyntaxCacheLimit();
    // ---- end of syntax engine hookup

    // ---- Checksum, compare and histogram tools (TFormOrvoEdCompareTools.cpp)
    // The dock panel of output panel 3, 4 or 5 (null for other docks).
    QWidget *CreateToolPanel(QDockWidget *dock);
    class TFormCheckSum *EnsureCheckSumDialog();
    class TFormHistogram *EnsureHistogramDialog();
    void ShowCheckSumDialog(TFormEdit *page);
    void ShowHistogramDialog(TFormEdit *page);
    void ShowCompareDialog();
    // The Compare panel's row follows the caret of page A or B.
    void CompareFollowCaret(TFormEdit *page);
    // Lays out the two pages of a comparison (0 one above the other, 1 side
    // by side, 2 no tiling).
    void ArrangeComparePages(TFormEdit *pageA, TFormEdit *pageB, int tile);
    // Refreshes output panel 3, 4 or 5 while it shows; false for others.
    bool RefreshToolPanel(int index);
    // The current page changed.
    void RefreshToolPanels();
    // Widths, panes and sort states after the configuration was read; fonts.
    void ApplyToolPanelsState();
    void UpdateToolPanelsFont();
    // Runs a dialog modally; a test may answer it instead (the dialog is
    // shown, the hook drives it and returns the dialog's result).
    static inline int (*ToolDialogHook)(QDialog *dialog) = nullptr;
    int RunToolDialog(QDialog *dialog);
private:
    class TFormCheckSum *m_checkSumDialog = nullptr;
    class TFormHistogram *m_histogramDialog = nullptr;
public:
    // ---- end of checksum, compare and histogram tools

    // ---- Convert, operations, disassembly and base converter (TFormOrvoEdDataTools.cpp)
public:
    // The dialogs, made on first use and kept for the run.
    class TFormConverter *ConverterDialog();
    class TFormOperation *OperationForm();
    class TFormDisasm *DisasmDialog();
    class TFormBaseConverter *BaseConverterDialog(bool create);
    class TFormOutputDisasm *DisasmPanel() const;
    QWidget *CreateDisasmPanel(QDockWidget *dock);
    // Installs the panels' exports, the base converter's hooks and the
    // state blocks that take the dialogs' sizes before the configuration
    // is written (null removes the hooks).
    static void InstallDataTools(TFormOrvoEd *window);
    void StoreDataToolsState();
    // The disassembly panel keeps its place per page.
    void DisasmPageLeaving();
    void DisasmPageEntered();
    // Steps after a conversion: line-feed kind, character set, highlighting.
    void FinishConvert(TFormEdit *page, bool whole, int result, class RCharSet *source,
                       class RCharSet *target, int fromEndian, int toEndian, int targetEndian,
                       int lineFeedKind);
    // Starts the Convert dialog's conversion as a job; the outcome follows.
    bool StartConvertJob(TFormEdit *page);
    // Runs the calculator pad's Tools > Base Converter request.
    void ShowBaseConverter(bool show);
    // Called once at the end of start-up: the base converter comes back.
    void RestoreBaseConverter();

private:
    class TFormConverter *m_converterDialog = nullptr;
    class TFormOperation *m_operationDialog = nullptr;
    class TFormDisasm *m_disasmDialog = nullptr;
    class TFormOutputDisasm *m_disasmPanel = nullptr;

public:
    // ---- end of convert, operations, disassembly and base converter

    // ---- Format commands, beautifier and sort (TFormOrvoEdTextTools.cpp)
public slots:
    void on_ActionFormatDuplicate_triggered(bool checked = false);
    void on_ActionFormatMoveLinesUp_triggered(bool checked = false);
    void on_ActionFormatMoveLinesDown_triggered(bool checked = false);

public:
    // Runs a Format command on the current page (lineCommand: text mode
    // only); refocus: the page's editor takes the focus back afterwards.
    void RunFormatCommand(int (*command)(TFormEdit *, int), int arg, bool lineCommand,
                          bool refocus);
    // The Sort dialog for a page, then its sort; 1 when a sort started.
    int ShowSortDialog(TFormEdit *page);
    // Test hook: answers in place of the modal Sort dialog (null: the dialog).
    static inline int (*SortDialogHook)(TFormEdit *page) = nullptr;
    // Format > Beautify: the dialog on the page, then the run or the
    // preview's result.
    void ShowBeautifyDialog(TFormEdit *page);
    // ---- end of format commands, beautifier and sort

    // ---- Printing, row export and Paste Special (TFormOrvoEdPrinting.cpp)
    // The hooks of the copy-as and export dialogs (null removes them).
    static void InstallPrintingHooks(TFormOrvoEd *window);
    // 0 Print, 1 Print Preview, 2 Page Setup.
    void RunPrintCommand(int command);
    void RunPasteSpecial();
    // The Export Hex dialog's run; false when cancelled.
    bool RunExportDialog(int lastType, const QString &defaultName, RExportAnswers &answers);
    // ---- end of printing, row export and Paste Special

    // ---- Options dialog hookup (TFormOrvoEdOptions.cpp)
    // The preferences dialog, made on first use and kept for the run.
    class TFormOptions *OptionsDialog();
    // Loads, shows and runs the dialog; true when it was accepted. The
    // outcome carries what it asked the window to do afterwards.
    bool RunOptionsDialog(int page, const QString &item, const QString &highlightText,
                          int highlightFlags, ROptionsOutcome &outcome);
    // Every open page takes its interface, fonts and colours again.
    void RefreshPagesAfterOptions();
    // The shortcut list over the options' working shortcut records.
    int ShowShortcutListFor(const RList &hotkeys);
    // Test seams: ExecOptionsHook runs the shown dialog in place of its
    // modal loop (returns the result); RestartHook receives the restart code
    // in place of quitting.
    static inline int (*ExecOptionsHook)(class TFormOptions *dialog) = nullptr;
    static inline void (*RestartHook)(int code) = nullptr;
    // ---- end of options dialog hookup

    // ---- Drives, processes and properties (TFormOrvoEdDrives.cpp)
    // The Open Drive dialog, made on first use.
    TFormOpenDrive *OpenDriveDialog();
    // The Open Drive command: runs the dialog and opens its choice, or
    // restarts with administrator rights when the dialog asked for it.
    void RunOpenDriveCommand();
    // Runs the properties dialog that fits the page's document (file, volume,
    // disk or process); nothing without a page.
    void ShowPropertiesDialog(TFormEdit *page);
    // Runs a properties dialog's modal loop in place of exec() (tests).
    static inline int (*ExecPropertiesHook)(QDialog *dialog) = nullptr;
    // The Open Process command: lists processes, runs the dialog and opens
    // what it chose.
    void RunOpenProcessCommand();
    class TFormOpenProcess *OpenProcessDialog();
    QWidget *CreateProcessPanel(QDockWidget *dock);
    void ProcessPanelPageEntered();
    void ProcessPanelFollowCursor();
    // Runs the Open Process dialog's modal loop in place of exec() (tests).
    static inline int (*ExecOpenProcessHook)(QDialog *dialog) = nullptr;
public slots:
    void On_ShowOpenDriveDialog();
    void on_ActionEditProperties_triggered(bool checked = false);

private:
    TFormOpenDrive *m_openDriveDialog = nullptr;
    // Made on first use, by device type 0 to 3.
    QDialog *m_propertiesDialogs[4] = {};
    class TFormOpenProcess *m_openProcessDialog = nullptr;
    class TFormOutputProcess *m_processPanel = nullptr;

public:
    // ---- end of drives, processes and properties

    // ---- Goto and select bars (TFormOrvoEdGotoSelect.cpp)
    // The bars and dialogs, each made on first use and kept.
    class TFormGotoBar *EnsureGotoBar();
    class TFormSelectBar *EnsureSelectBar();
    // One range dialog per mode (its command), with the window as parent.
    class TFormSelect *RangeDialog(int mode);
    class TFormFindStrings *FindStringsDialog();
    // Places and shows the goto bar; nothing without a current page.
    void ShowGotoBar();
    // The command line's jump: the bar is made but not shown, and the jump
    // stays out of the history and of Goto Again. 0 moved, -1 not.
    int GotoQuietly(const QString &text, int type);
    // The select bar follows the current page's selection while shown.
    void SelectBarFollowSelection();
public slots:
    void on_ActionViewStartingAddress_triggered(bool checked = false);

private:
    class TFormGotoBar *m_gotoBar = nullptr;
    class TFormSelectBar *m_selectBar = nullptr;
    class TFormSelect *m_rangeDialogs[7] = {};
    class TFormFindStrings *m_findStringsDialog = nullptr;

public:
    // ---- end of goto and select bars

    // ---- Projects and workspace panels (TFormOrvoEdProjects.cpp)
public:
    QWidget *CreateWorkspacePanel(QDockWidget *dock);
    QWidget *CreateProjectPanel(QDockWidget *dock);
    QWidget *CreateExplorerPanel(QDockWidget *dock);
    class TFormWorkspace *WorkspacePanel() const { return m_workspacePanel; }
    class TFormOutputProject *ProjectPanel() const { return m_projectPanel; }
    // A page's new tab title, and a page leaving the editor.
    void UpdateOpenFile(REditPage *page, const QString &title);
    void RemoveOpenFile(REditPage *page);
    // Shows the current project again in both trees (and to find in files).
    void RefreshProjectViews();
    void RefreshProjectItemViews(struct RProjectItem *item);

    // Marks the project changed; saves at once when it saves itself.
    void SetProjectModified();
    // Writes the project (and its workspace when it keeps one); asks for
    // a name when it has none. 0, or -1 when not saved (reported).
    int SaveProject(bool askName);
    // Asks to save a modified project: 1 saved, 0 nothing to save or
    // discarded, -1 cancelled or the save failed.
    int QueryCloseProject(class RProject *project);
    // Frees the open project, takes the new one (or none) and shows it in
    // the panels and the Project menu; the reopened-at-start-up name follows.
    void SetCurrentProject(class RProject *project);
    // Adds files to the project's top level or into a folder.
    void AddFilesToProject(const QStringList &paths, struct RProjectItem *folder);
    // A new live folder for a directory; null without a project.
    struct RProjectItem *AddFolderToProject(const QString &dir, struct RProjectItem *parent);
    // A new plain folder, named Folder1, Folder2, ...
    struct RProjectItem *AddNewFolderToProject(struct RProjectItem *parent);

public slots:
    void on_ActionProjectNew_triggered(bool checked = false);
    void on_ActionProjectOpen_triggered(bool checked = false);
    void on_ActionProjectSave_triggered(bool checked = false);
    void on_ActionProjectSaveAs_triggered(bool checked = false);
    void on_ActionProjectClose_triggered(bool checked = false);
    void on_ActionProjectSaveWorkspace_triggered(bool checked = false);
    void on_ActionProjectAddExistingFiles_triggered(bool checked = false);
    void on_ActionProjectAddExistingFolder_triggered(bool checked = false);
    void on_ActionProjectAddNewFolder_triggered(bool checked = false);
    void on_ActionProjectAddCurrentFile_triggered(bool checked = false);
    void on_ActionProjectAddOpenFiles_triggered(bool checked = false);
    void on_ActionProjectRefresh_triggered(bool checked = false);

    // ---- Workspace tree commands (TFormOrvoEdProjects.cpp)
public:
    // Opens the project file as a document.
    void EditProjectFile();
    // Asks, then empties the recent projects.
    void ClearRecentProjects();
    void RefreshRecentProjectViews();
    // 1 removed, 0 refused or not found; marks the project modified.
    int RemoveFromProject(class RProject *project, struct RProjectItem *item);
    // The folder options of a live folder; true when it changed.
    bool RunProjectFolderOptions(struct RProjectItem *item);
public slots:
    void on_ActionProjectOptions_triggered(bool checked = false);

private:
    class TFormWorkspace *m_workspacePanel = nullptr;
    class TFormOutputProject *m_projectPanel = nullptr;

public:
    // ---- end of projects and workspace panels

    // ---- Theme switching (TFormOrvoEdThemeSwitch.cpp)
public:
    // Rebuilds the current theme as the named one, asking first whether
    // modified colours are kept; 0 when the user cancelled.
    int SwitchTheme(const QString &name);

public slots:
    void on_ActionViewThemeDark1_triggered(bool checked = false);
    void on_ActionViewThemeDark2_triggered(bool checked = false);
    void on_ActionViewThemeLight1_triggered(bool checked = false);
    void on_ActionViewThemeLight2_triggered(bool checked = false);
    void on_ActionViewThemeCustom_triggered(bool checked = false);
    void on_ActionViewThemeCustomize_triggered(bool checked = false);

public:
    // ---- end of theme switching

    // ---- Command line (TFormOrvoEdCommandLine.cpp)
    // One argument in the running window: a file name (wildcards in the name
    // part, "@N" or "@N@M" positions) or an option handed to its owner.
    // 0, or -1 when it failed or was not recognised.
    int ProcessCommandLineArgument(const QString &argument);
    // Whether a run is queued or running.
    bool HasPendingRuns() const;
    // Processes events until the queued runs have finished; false when the
    // program began to quit meanwhile.
    bool WaitForPendingRuns();
    // The documents the command line opened since the last call.
    QStringList TakeCommandLineDocuments();
    // Calls done once none of the named documents is open any more (or the
    // program quits).
    void WatchDocumentsClosed(const QStringList &names, std::function<void()> done);
    // Set before the start-up action when the command line opens documents:
    // no empty page is made beside them then.
    void SetCommandLineOpensFiles(bool on) { m_commandLineOpensFiles = on; }
    bool IsReadOnlyAll() const { return m_readOnlyAll; }
    // "*" and "?" in the name part, the matching files in name order; the
    // pattern itself when nothing matches.
    static QStringList ExpandFileWildcards(const QString &pattern);
    // One line per option, for "-h".
    static QString CommandLineUsage();
    // Whether an argument names a document (not an option).
    static bool IsDocumentArgument(const QString &argument);
    // Without a window: boxes and Output panel text go to the standard
    // streams (errors and warnings to standard error).
    static void InstallBatchOutput();
    static void FlushBatchOutput();

private:
    int OpenCommandLineFile(const QString &argument);
    int ReplaceFromCommandLine(const QString &value);
    int CompareFromCommandLine(const QString &file);
    bool m_readOnlyAll = false;
    bool m_commandLineOpensFiles = false;
    QStringList m_commandLineDocuments;

public:
    // ---- end of command line

    // ---- Repository (TFormOrvoEdRepository.cpp)
public:
    // Creates the one repository and loads its index (start-up).
    void CreateRepository();
    // Puts a repository behind the page, update-check and default-list
    // seams and lets it reach the open documents; null detaches.
    void AttachRepository(class RRepository *repository);
    class RRepository *Repository() const { return m_repository; }

private:
    class RRepository *m_repository = nullptr;
    bool m_ownsRepository = false;
    struct RRepositoryWindowBridges *m_repositoryBridges = nullptr;

public:
    // ---- end of repository
};

// The frameless top-level window that holds the main window.
class TFormOrvoEdWindow : public QGoodWindow
{
    Q_OBJECT

public:
    explicit TFormOrvoEdWindow(QWidget *parent = nullptr);
    ~TFormOrvoEdWindow() override;

    TFormOrvoEd *MainWindow() const { return m_main; }
    QGoodCentralWidget *CentralHolder() const { return m_holder; }
    RTitleBarTabs *TitleBarTabs() const { return m_titleBarTabs; }
    RLabelTitle *TitleLabel() const { return m_titleLabel; }
    QLabel *PlainLabel() const { return m_plainLabel; }
    // Copies the window title into the title label and shows the label or
    // the title-bar tabs, after the tabs changed place or number.
    void UpdateTitleText();
    // The title bar shows the tabs when the setting puts them there and
    // there are any, else the title label; only a change is applied.
    void ShowTitleOrTabs();
    // The theme's caption colours on a frameless window (null: the frame).
    static void ApplyCaptionColors(QGoodWindow *window);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    RToolButton *m_iconButton = nullptr;
    RLabelTitle *m_titleLabel = nullptr;
    RTitleBarTabs *m_titleBarTabs = nullptr;
    QLabel *m_plainLabel = nullptr;
    TFormOrvoEd *m_main = nullptr;
    QGoodCentralWidget *m_holder = nullptr;
};
