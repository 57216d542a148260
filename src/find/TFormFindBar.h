#pragma once
// The one find bar of the program: find, replace, find in files and replace
// in files. It prepares jobs for the find threads (a page's own thread, or
// its own one for files) and turns their reports into selections, panel
// refreshes and messages. The main window places it and answers through
// RFindBarHost; the bar never reaches into the window itself.
#include "base/Types.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class RFind;
class RFindPage;
class RFindRanges;
class RFindSettings;
class RFindWorkerEngine;
class RHistoryList;
class RLineEditPopup;
class RResizeLine;
class RThreadFind;
class RToolButton;
class TFormEdit;
class TFormFindBarOptions;
struct RFindBarState;

// What the bar asks of the window around it. The default answers suit a
// window without result panels (tests of the bar alone).
class RFindBarHost
{
public:
    virtual ~RFindBarHost();
    // Puts the bar into the current tab group (above or below the editor)
    // and shows it.
    virtual void PlaceBar(QWidget *bar, bool above);
    // The find-in-files result set (count: its count-only set).
    virtual RFindRanges *FindInFilesResults(bool count);
    // Cancels a running in-files job quietly, then clears the set.
    virtual void ClearFindInFilesResults(bool count);
    // panel 1 Find Results, 2 Find in Files.
    virtual void RefreshPanel(int panel) { (void)panel; }
    virtual void FocusPanelGrid(int panel) { (void)panel; }
    virtual void ShowHitPosition(TFormEdit *page) { (void)page; }
    virtual void SelectHitAt(TFormEdit *page) { (void)page; }
    virtual void UpdateFindActions() {}
    virtual bool IsProjectOpen() { return false; }
    // Kinds 2 to 4: marks the found variable; the number for the messages,
    // -1 when the results shown are not the page's.
    virtual int ShowVariableResult(TFormEdit *page, int result, bool incremental);
    virtual void ReportError(const QString &text);
    virtual void ReportInfo(const QString &text);
    // The replace-in-files question: 0 continue, 1 cancel.
    virtual int AskContinue(const QString &text, const QString &checkText, int *checked);
    // Shown when Find Next has nothing to repeat.
    virtual void RunFindCommand() {}
    virtual void RepaintWindow() {}
};

class TFormFindBar : public QWidget
{
    Q_OBJECT

public:
    explicit TFormFindBar(QWidget *parent = nullptr);
    ~TFormFindBar() override;

    static TFormFindBar *Get();
    static void SetHost(RFindBarHost *host);
    static RFindBarHost *Host();
    // The engine that previews values and remembers the last find.
    static RFindWorkerEngine *MainEngine();
    static RFind *MainFind();
    // Connects a find thread's engine and finished signal to the bar.
    void ConnectThread(RThreadFind *thread);

    // ---- modes, layout and stored state
    void ShowBar(int mode);
    void HideBar();
    void LayoutRows();
    void OnPageContextChanged();
    void ApplyThemeColors();
    void EnableShortcuts(bool on);
    int Mode() const { return m_mode; }
    int ComputeContext() const;
    int BarHeightFor(int rows) const;
    int VisibleRows() const;

    // ---- types, values and histories
    static QString GetTypeName(int type, bool shortName, bool letter);
    static QString GetFindTypeSpecifier(int type);
    int FindType() const;
    int ReplaceType() const;
    int GetEffectiveFindType() const;
    int GetSearchCharSet() const;
    int GetByteOrder() const;
    void UpdateFindHexBytes();
    void UpdateReplaceHexBytes();
    void UpdateHexBytes();
    void UpdateHexBytesAfterFindEdit();
    void UpdateOptionsButton();
    int TakeSelectionAsFindValue();
    bool WillQuickFindUseSelection() const;
    void AddToHistory(int which, const QString &value, int type);
    QStringList GetFindHistory() const;
    QStringList GetReplaceHistory() const;
    QStringList GetFindInList() const;
    QStringList GetFileTypesHistory() const;
    void StepHistory(QWidget *box, int step);
    void UpdateFileTypesEnabled();
    void ClearHistories();
    QString GetHighlightValue(int *valid, int *matchFlags) const;
    // Tests answer the clear-history dialog here: four flags (find,
    // replace, find-in, file types); false when cancelled.
    static inline std::function<bool(bool clear[4])> ClearHistoryHook;

    // ---- starting finds and replaces
    void Find(int findAll, int forward, int incremental, int count);
    void Replace(int all, int forward);
    void FindInFiles(int replace, int count);
    int ValidateValues(bool quiet);
    void FindNext(int forward);
    void Count();
    void CancelSearch(bool wait);
    void CancelFilesSearch();
    // Escape on the bar or a results panel: stops a running search of the
    // current page (0) or in files (1) with "Cancelled."; false when none ran.
    bool StopRunningSearch(int files);
    void NotifyPageClosing(TFormEdit *page);
    bool IsSearchRunning(bool includeIncremental) const;
    bool IsIncrementalRunning() const;
    void RememberFocus();
    bool HasLastFind() const;
    bool LastWasReplace() const;
    // The page's locked range clamped to its document; 0, 0 without a lock.
    static void GetLockedRange(TFormEdit *page, Rint64 *start, Rint64 *length);
    RThreadFind *GetFilesThread();

    // ---- results and messages
    void SetValueError(bool on);
    static QString ShortenForMessage(const QString &value);
    void ShowFindError(int code, const QString &value, Rint64 position);
    void RestoreFocus();
    void FocusFindValue();

    // ---- configuration record
    RFindBarState &State() const;
    RFindSettings &Settings() const;

    int IdleMs() const { return m_idleMs; }

    // Widgets, by their object names.
    QFrame *LineBar;
    QFrame *FrameFind, *FrameReplace, *FrameFiles;
    RToolButton *ButtonFindClose, *ButtonFindType, *ButtonFindNext, *ButtonFindPrevious,
        *ButtonFindAll, *ButtonUnlockRange, *ButtonCancel, *ButtonOptions, *ButtonFindHelp;
    QLabel *LabelFind;
    RLineEditPopup *EditFindValue;
    QLineEdit *EditFindHexBytes;
    RResizeLine *ResizerFind;
    RToolButton *ButtonReplaceClose, *ButtonReplaceType, *ButtonReplaceNext,
        *ButtonReplacePrevious, *ButtonReplaceAll, *ButtonReplaceHelp;
    QLabel *LabelReplace;
    RLineEditPopup *EditReplaceValue;
    QLineEdit *EditReplaceHexBytes;
    RResizeLine *ResizerReplace;
    RToolButton *ButtonFilesClose, *ButtonBrowse, *ButtonFilesHelp;
    QLabel *LabelFiles, *LabelFileTypes;
    RLineEditPopup *EditFindIn, *EditFileTypes;
    RResizeLine *ResizerInFiles, *ResizerFileTypes;
    QMenu *FindAllMenu;
    QAction *ActionOptions, *ActionFindAll, *ActionReplaceAll;

signals:
    void ShowOutput(int panel);

public slots:
    void On_UpdateLayout();
    void On_LineFind_resize(int dx);
    void On_LineFindIn_resize(int dx);
    void On_LineFileTypes_resize(int dx);
    void On_Timer_timeout();
    void On_EditFindValue_popup();
    void On_EditReplaceValue_popup();
    void On_EditFindIn_popup();
    void On_EditFileTypes_popup();
    void On_ListFindType_selected(const QString &text, int index);
    void On_ListReplaceType_selected(const QString &text, int index);
    void On_ListFindHistory_selected(const QString &text, int index);
    void On_ListReplaceHistory_selected(const QString &text, int index);
    void On_ListFindInHistory_selected(const QString &text, int index);
    void On_ListFileTypesHistory_selected(const QString &text, int index);
    void on_ButtonFindType_pressed();
    void on_ButtonReplaceType_pressed();
    void on_ButtonOptions_pressed();
    void on_ButtonFindClose_clicked();
    void on_ButtonReplaceClose_clicked();
    void on_ButtonFilesClose_clicked();
    void on_ButtonFindNext_clicked();
    void on_ButtonFindPrevious_clicked();
    void On_ButtonFindAll_clicked();
    void on_ButtonFindAll_popup();
    void On_ButtonFindAll_checkState();
    void On_FindBarMenu_aboutToHide();
    void on_ButtonReplaceNext_clicked();
    void on_ButtonReplacePrevious_clicked();
    void On_ButtonReplaceAll_clicked();
    void on_ButtonCancel_clicked();
    void on_ButtonUnlockRange_clicked();
    void on_ButtonBrowse_clicked();
    void on_EditFindValue_returnPressed();
    void on_EditReplaceValue_returnPressed();
    void on_EditFindIn_returnPressed();
    void on_EditFileTypes_returnPressed();
    void on_EditFindValue_textEdited(const QString &text);
    void on_EditReplaceValue_textEdited(const QString &text);
    void on_EditFindIn_textChanged(const QString &text);
    void On_AddHighlighter();
    void On_FindBarCount();

    void On_FindFinished(TFormEdit *page, int kind, int result, int incremental, int count,
                         QString findText, qlonglong start, qlonglong length, qlonglong hits,
                         qlonglong readError);
    void On_FindRangesUpdated(RFindPage *page, RFindRanges *set, Rint64 start, Rint64 length);
    void On_ShowSearchingFile(int files, QString name);
    void On_ShowSavingFile(QString name);
    void On_ShowSavingFileError(QString name, int code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void BuildWidgets();
    void LayoutRow1(int h);
    void LayoutRow2(int h);
    void LayoutRow3(int h);
    int TextWidth(const QString &text, bool labelFont) const;
    using ListChoice = void (TFormFindBar::*)(const QString &text, int index);
    void ShowTypeList(RToolButton *button, int count, int current, ListChoice chosen);
    void ShowHistoryList(RLineEditPopup *box, const QStringList &entries, ListChoice chosen);
    int &HistoryPosRef(QWidget *box);
    TFormEdit *CurrentPage() const;
    bool IsOpenPage(const void *page) const;
    void ShowFindResult(TFormEdit *page, int kind, int result, bool incremental, bool count,
                        const QString &value, Rint64 start, Rint64 length, Rint64 readError);
    void ShowReplaceResult(TFormEdit *page, int kind, int result, const QString &value,
                           Rint64 start, Rint64 length, Rint64 readError);
    void ShowFilesResult(int kind, int result, bool count, const QString &value,
                         Rint64 readError);
    void SelectHit(TFormEdit *page, Rint64 start, Rint64 length, int placement, int history);
    void LayoutLater();
    bool LastJobIncremental(TFormEdit *page) const;
    bool SelectionIsOwnHit(TFormEdit *page) const;

    int m_mode = 0;
    int m_context = 0;
    int m_historyPos[4] = {-1, -1, 1, 0};
    int m_valueError = 0;
    RThreadFind *m_filesThread = nullptr;
    QPointer<QWidget> m_focusWidget;
    int m_barsBelow = 1;
    QTimer m_timer;
    int m_idleMs = 0;
    TFormFindBarOptions *m_options = nullptr;
    // While shown: the bar's Alt keys win over the menu bar's mnemonics.
    QObject *m_keyClaim = nullptr;
    // Where find as you type searches from: the page it was taken on, which
    // keeps the position (the caret or selection start, or the last hit) as
    // its search origin, moving with its bytes.
    QPointer<TFormEdit> m_anchorPage;
    void SetAnchor(TFormEdit *page, Rint64 position);
    // The caret, or the selection start when there is a selection.
    void SetAnchorAtCaret(TFormEdit *page);
    // The page of the last job the bar started and whether it was a find
    // as you type.
    QPointer<TFormEdit> m_jobPage;
    bool m_jobIncremental = false;
    // The last hit the bar selected: while it is still the selection, it is
    // not the user's and does not replace a typed value.
    QPointer<TFormEdit> m_hitPage;
    Rint64 m_hitStart = 0;
    Rint64 m_hitLength = 0;
    // The page whose find-in-files run is searching (closing checks).
    bool m_filesCount = false;
};
