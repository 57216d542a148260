#pragma once
// The document page: one view of an open document in a tab. It holds the
// split and main editor areas and the template results area, keeps every
// per-view state (Edit As interface, endian, character set, byte-order
// mark, line index, read cache and colour sources), feeds its two views with
// bytes and colours and offers the caret, selection and line services the
// rest of the program uses. The main window and the panels are reached
// through RPageHost only.
#include "base/Types.h"
#include "base/streams/RColor.h"
#include "document/RClipboard.h"
#include "document/RDocumentView.h"
#include "document/RMovingRanges.h"
#include "editor/RCaretScroll.h"
#include "editor/REditViewPage.h"
#include "editor/RSelectionShape.h"
#include "io/RExportRowSource.h"
#include "search/RFindHost.h"
#include "widgets/REditPage.h"

#include "lang/builtins/RStateAccess.h"

#include <QByteArray>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

class QAbstractButton;
class QAction;
class QMenu;
class QResizeEvent;
class QToolButton;
class RStatusLabel;
class RToolButton;
class RCalculator;
class TFormMiniMapOptions;
class RAddressMap;
class RBookmarkFile;
class RBreakpointList;
struct RUndoRecord;
class QFont;
class QFrame;
class QPainter;
class QReadWriteLock;
class QVBoxLayout;
class RChecksum;
class RCharSet;
class RCompare;
class RCompile;
struct RPageResultsState;
class RDockHeader;
class REditOrvo;
class RFile;
class RFileInterface;
class RFindRanges;
class RHighlight;
class RHistogram;
class RLineIndex;
class RList;
class RListInt;
class RListUInt64;
class RMiniMap;
class RRangeList;
class RRuler;
class RScrollAreaOrvo;
class RSplitter;
class RResultsGrid;
class RThreadFind;
class RThreadWorker;
class RValue;
class RWorkerJob;
class RSymbolsJob;
class RSyntax;
class RSyntaxHighlighter;
class RSyntaxParseState;
class RSyntaxPageLink;

class TFormEdit : public REditPage,
                  public REditViewPage,
                  public RDocumentView,
                  public RFindPage,
                  public RClipboardPage,
                  public RExportRowSource
{
    Q_OBJECT

public:
    explicit TFormEdit(QWidget *parent = nullptr);
    ~TFormEdit() override;

    // ---- construction and binding
    void SetFile(RFile *file);
    RFile *GetFile() const override { return m_file; }
    RFile *GetDocument() override { return m_file; }
    void BindDocument();
    void RefreshCarets();
    void ConnectFileBarButtons(RScrollAreaOrvo *area);
    int ConnectView(RScrollAreaOrvo *area) override;
    static TFormEdit *MoveToFrontOfRecent(TFormEdit *page, TFormEdit *head);
    static TFormEdit *RemoveFromRecent(TFormEdit *page, TFormEdit *head);
    TFormEdit *prevRecent = nullptr;
    TFormEdit *nextRecent = nullptr;

    // ---- predicates
    bool HasCalculator() override { return calculator != nullptr; }
    bool IsTemplateInterface() const;
    bool IsScriptInterface() const;
    bool IsTextMode() const override;
    bool IsHexMode() const { return !IsTextMode(); }
    bool IsXmlInterface() const;
    int GetEndian() const { return endian; }
    bool IsSplitViewShown() const;
    bool IsSynchronizeOn() override;
    bool IsCurrentPage();

    // ---- Edit As interface and view options
    void ApplyInterface(bool repaint) override;
    RLineIndex *EnsureLineIndex();
    void UpdateHighlightRules();
    void ApplyInterfaceToView(REditOrvo *view, RRuler *ruler, RMiniMap *miniMap, bool hideRuler);
    void UpdateWrapWidth();
    void UpdateInsertMode();
    void ApplyMiniMapSettings();
    void ApplyMiniMapToArea(RScrollAreaOrvo *area, int width);
    void ApplyLineHighlight(REditOrvo *view);
    void DetectByteOrderMark();
    void SetColorsDirty(bool dirty) override;
    void SetBytesPerRowOverride(int bytes);
    int GetBOMLength() const override { return bomLength; }

    // (title and repository state, file bar: blocks at the end of the class)

    // ---- theme colours and fonts
    void ApplyThemeColors();
    void ApplyThemeToView(REditOrvo *view, RRuler *ruler, RMiniMap *miniMap, RDockHeader *fileBar);
    void UpdateTemplateResultsFont();

    // ---- layout
    int SetResultsRatio(float ratio);
    void StoreResultsRatio();
    void UpdateSplitState();
    void ApplyResultsPosition();
    void CollapseSplitterPane(int pane);
    void ToggleSplitView();
    void ShowTemplateResults(bool show);
    bool IsTemplateResultsVisible(bool follow);
    int ResultsKind() const;

    // ---- byte and colour feed
    Rint64 ApplyColorLayers(Rint64 start, Rint64 size, const uchar *data, RColor *colors);
    RFindRanges *GetFindRanges();
    RFindRanges *GetCountFindRanges();
    void DeleteFindRanges();
    RFindRanges *GetFindResults(int second) override;
    RCompare *GetCompare();
    // Empties the comparison and lets the other page go: this page alone
    // keeps it.
    void ClearCompare();
    // Lets go of the comparison; the last page that holds it frees it.
    void ReleaseCompare();
    RRangeList *GetTemplateColors(bool create);
    void SetDataSize(Rint64 size);
    void SetLockRange(bool locked, Rint64 start, Rint64 size);
    bool IsRangeLocked() const { return lockRangeOn; }
    Rint64 GetLockRangeStart() const { return lockRangeStart; }
    Rint64 GetLockRangeSize() const { return lockRangeSize; }
    Rint64 GetDataSize() const override;
    RLineIndex *GetLineIndex() const override { return lineIndex.get(); }
    void SetColorsStale() override { SetColorsDirty(true); }
    void Repaint() override { emit onInvalidateAll(0); }

    // ---- document notifications
    RChangeRepaint OnDocumentChanged(RChangeKind kind, Rint64 start, Rint64 length) override;
    void OnDocumentChangedLocked(RChangeKind kind, Rint64 start, Rint64 length) override;
    // Another thread's retitle reaches the page through its signal.
    void OnSetTitle() override;
    void OnUpdateInspector() override { emit onUpdateInspector(); }
    void InvalidateRange(Rint64 from, Rint64 to) override;

    // ---- caret, selection, focus
    Rint64 GetCursorPosition() const;
    // The history hears where the caret was and where it went, unless the
    // reason is None.
    void SetCursorPosition(Rint64 pos, int digit, int area, RCaretScroll scroll, RNavReason reason);
    void SetCursorPosition(Rint64 position, RNavReason reason) override;
    int GetCursorArea() const;
    int GetCharWidth() const;
    Rint64 GetSelectionStart() const;
    Rint64 GetSelectionSize() const;
    Rint64 GetSelectionStartAddress() const;
    void SetSelection(Rint64 start, Rint64 size, int showStatus,
                      RSelectionShape shape = RSelectionShape::Stream, double x0 = -1000000,
                      double x1 = -1000000);
    void SetSelection(Rint64 start, Rint64 length) override { SetSelection(start, length, 1); }
    bool IsColumnSelection() const;
    // Hides the caret while a result grid's row selects bytes; focusing the
    // view shows it again.
    void SetCursorVisible(bool visible);
    Rint64 GetSelectedLineCount();
    int GetColumnSelectionColumns() const;
    // Pixel edges of the current view's column band (width -1: none).
    double GetColumnSelectionLeft() const;
    double GetColumnSelectionWidth() const;
    Rint64 GetFileSize() const;
    Rint64 PositionToAddress(Rint64 pos) const;
    Rint64 AddressToPosition(Rint64 address) const;
    Rint64 GetCursorAddress() const;
    int GetBytesPerRow() const;
    int GetGroupBy() const;
    Rint64 GetTopLine() const;
    void SetTopLine(Rint64 row);
    int GetHorizontalScroll() const;
    void SetHorizontalScroll(int x);
    bool EditorHasFocus() const;
    bool IsInsertMode() const;
    void MarkSelection(int end);
    void JumpToSelection(int end);
    void FocusEditor();
    // Focus on the current view and its window brought to the front, for
    // commands that may run from another window (a floating panel, a box).
    void FocusAndActivateEditor();
    // The caret of the current view: line and wrap row as laid out now,
    // column in display columns (tabs expanded; -1 when it has none).
    Rint64 GetCursorLine() const;
    int GetCursorWrapRow() const;
    int GetCursorColumn() const;
    // Brings the current view's stored caret line, wrap row and x in step
    // with its position after a re-layout.
    void RecalculateCursorLine();
    void AddCaretToNavigationHistory(RNavReason reason);
    void ApplySynchronize(REditOrvo *sender, Rint64 dx, Rint64 drows, bool source);
    void ApplyGridSynchronize(RResultsGrid *sender, int dx, int dy);
    void MoveCaretWithHistory(Rint64 pos, RCaretScroll scroll,
                              RNavReason reason = RNavReason::Plain);
    REditOrvo *CurrentView() const { return currentView; }
    REditOrvo *MainView() const;
    REditOrvo *SplitView() const;
    // Where Mark Selection Start (0) or End (1) was set; -1 when unset or
    // when an edit deleted the bytes around it.
    Rint64 SelectionMark(int end) const;
    void SetSelectionMark(int end, Rint64 position);

    // ---- lines, rows, addresses
    Rint64 GetLineCount();
    Rint64 GetLineStart(Rint64 line);
    Rint64 GetLineLength(Rint64 line, int *linefeedLength);
    std::pair<Rint64, Rint64> GetLineOfAddress(Rint64 position);
    Rint64 GetLineStartOfAddress(Rint64 position);
    Rint64 GetNextLineStart(Rint64 position);
    int ExtendRangeToWholeLines(Rint64 *start, Rint64 *length);
    Rint64 GetRowCount(bool showProgress);
    int GetLineText(Rint64 line, QString *text, int maxLength);
    int SetLineText(Rint64 line, const QString &text);
    int InsertLineText(Rint64 line, const QString &text);
    void GotoLine(Rint64 line, int column, bool displayColumn, RNavReason reason);
    Rint64 GetCursorSector(Rint64 *offsetInSector);
    std::pair<Rint64, Rint64> GetSectorCount();
    Rint64 GetSectorSize() const;
    void GotoSector(Rint64 sector, int offset, RNavReason reason);
    QString GetFileName() const;
    QString GetFileIdentifier() const;
    int SetWordWrap(int wrap);
    int GetWordWrap() const { return wordWrap; }
    Rint64 RescanLines();
    void DeleteLineIndex();
    Rint64 GetStartingAddress() const;
    int SetStartingAddress(Rint64 address, bool force);

    Rint64 GetAbsoluteRow(Rint64 line, Rint64 wrapRow);
    int GetLineOfRow(Rint64 row, Rint64 *line, int *wrapRow);
    int GetLineColumnOfAddress(Rint64 position, Rint64 *line, int *column);
    int GetAddressAtTextX(int x, Rint64 line, int wrapRow, Rint64 *position);
    double GetTextLeftEdge() const;
    double GetCharPixelWidth() const;
    RAddressMap *GetAddressMap() const;
    // A process document shows process addresses: one pair per readable
    // region (its document position, its address); null empties the map.
    void SetProcessAddressMap(const class RProcess *process);
    int GetRecoveryState() const;
    // Where find as you type searches from; it moves with its byte.
    Rint64 GetSearchOrigin() const;
    void SetSearchOrigin(Rint64 pos);
    void KeepCaretVisibleOutside(int x, int y, int width, int height);

    // ---- document and find hooks
    // The window's undo and redo actions follow this page.
    void UpdateMainWindow() override;
    void SuspendInvalidation(bool suspend) override;
    void FlushInvalidation(bool force) override;
    void SuspendRepaint(bool suspend) override { SuspendInvalidation(suspend); }
    void FlushRepaint() override { FlushInvalidation(true); }

    // ---- Edit As switch, file-bar names, current state, tool contexts
    void SetInterface(RFileInterface *fi, bool reset);
    RFileInterface *GetInterface() const { return fileInterface; }
    void SetFileBarTemplate(const QString &name, bool chosen);
    void SetFileBarScript(const QString &name, bool chosen);
    void SetFileBarRunOnFile(const QString &name, bool chosen, TFormEdit *page);
    int GetToolEndian() const { return toolEndian < 0 ? endian : toolEndian; }
    void SetToolEndian(int e);
    void SetEndian(REndian e) override;
    int GetViewIndex() const;
    void SetCurrent(bool current);
    void DeleteHistogram();
    // Takes a record made elsewhere (a worker's run) in place of its own.
    void SetHistogram(std::unique_ptr<RHistogram> record);
    int GetLineData(Rint64 line, Rint64 *start, int *length, uchar **buffer, int *capacity,
                    int *linefeedLength);
    RChecksum *GetChecksum();
    void DeleteChecksum();
    // The contexts without making them (null when there is none).
    RChecksum *FindChecksum() const { return checksum.get(); }
    RHistogram *FindHistogram() const { return histogram.get(); }
    void SetCharSetIndex(int index, bool followInterface);
    int GetCharSetIndex() const { return charSetIndex; }

    // ---- state for program runs on the worker thread
    // Taken on the GUI thread after every caret, selection and interface
    // change; read from any thread.
    RPageViewState GetViewState() const;
    // The line index while the page shows text, else null; kept alive for
    // a run that still reads it after the page let it go.
    std::shared_ptr<RLineIndex> GetTextLines() const;
    void UpdateViewState();
    Rint64 GetScriptPos() const { return scriptPos.load(); }
    void SetScriptPos(Rint64 pos) { scriptPos.store(pos); }

    // ==== Editing: edit notification, keys, clipboard and undo, endian and
    // byte-order mark (TFormEditNotify.cpp, TFormEditKeys.cpp,
    // TFormEditClipboard.cpp, TFormEditEndian.cpp).

    // -- keeping page state in step with document edits
    // Runs on the thread that edits the document.
    RChangeRepaint OnDocumentEdit(RChangeKind kind, Rint64 position, Rint64 length);
    void RequestRepaint(Rint64 start, Rint64 end);
    void FlushPendingRepaint(bool force);
    void SetReplaceHighlightActive(int active);
    void SetReplaceHighlight(Rint64 start, Rint64 length);
    void ShowFindInFilesResults(RFindRanges *results, int index);
    // The main window's results no longer follow this page's document.
    void ClearFindInFilesIndex();
    void RememberSelection();
    void RestoreSelection();
    void RebuildBookmarkColors();
    // {0, 0} while none was set.
    RMovingRanges::Range ReplaceHighlight() const;
    // The remembered selection and caret; {-1, -1} and -1 while none was
    // remembered.
    RMovingRanges::Range RememberedSelection() const;
    Rint64 RememberedCaret() const;
    void CheckResizeAfterEdit();
    // The millisecond clock of the repaint throttle and the resize check
    // (null restores the program clock).
    void SetEditClock(std::function<Rint64()> clock);
    // Runs fn on the GUI thread: at once there, queued from other threads.
    void RunOnPageThread(std::function<void()> fn);
    // A comparison changed its records after an edit of one side: the
    // other side repaints the range, the panel lists the records anew.
    static void ShowCompareEdit(RCompare *compare, int side, Rint64 repaintStart,
                                Rint64 repaintSize);
    int knownLinefeedKind = -2;
    int replaceHighlightActive = 0;
    int rememberedValid = 0;
    // The page's own positions in its document (the selection marks, the
    // replace highlight, the remembered selection): the document moves
    // them with its bytes. Made on first use, given back with the page.
    RMovingRanges *PagePositions();
    // Registers or moves the entry; its id (-1 without a document).
    RMovingRanges::Id PlacePagePosition(RMovingRanges::Id id, Rint64 start, Rint64 end,
                                        uint32_t rules);
    RMovingRanges::Range PagePosition(RMovingRanges::Id id) const;
    std::atomic<RMovingRanges *> pagePositions{nullptr};
    RMovingRanges::Id selectionMarks[2] = {-1, -1};
    RMovingRanges::Id searchOriginId = -1;
    std::atomic<RMovingRanges::Id> replaceHighlightId{-1};
    RMovingRanges::Id rememberedRangeId = -1;
    RMovingRanges::Id rememberedCaretId = -1;
    int findInFilesIndex = -1;
    RFindRanges *findInFilesResults = nullptr; // the main window's, not owned
    int repaintPending = 0;
    Rint64 pendingStart = 0, pendingEnd = 0;
    Rint64 lastRepaintMs = -1000000;
    Rint64 lastResizeCheckMs = -1000000;
    int resizeTimerId = 0;
    int resizeRecomputes = 0;
    // Bookmarks and breakpoints of the page (owned by the configuration and
    // the debugger; null while none exist).
    RCompile *bookmarkCompile = nullptr;
    RBookmarkFile *bookmarkRecord = nullptr;
    RBreakpointList *breakpointList = nullptr;
    // Where and in which view the editor menu was last asked for: commands
    // of that menu act at the click, not at the caret.
    QPoint contextMenuPoint;
    QPointer<QWidget> contextMenuView;
    // Set while an undo, redo or paste replaces bytes in place: bookmarks
    // keep their places.
    std::atomic<int> shiftSuppressed{0};

    // -- typing, delete, delete word and tab
    int GetIndentLanguage() const;
    // Indents or unindents the selected lines (the Tab key of text pages)
    // through the text tools' command, which the main window installs.
    void IndentLines(bool backwards);
    static int (*IndentLinesHook)(TFormEdit *page, int unindent, int tabKey);
    int indentCalls = 0;
    int tabStops = 0; // focus moves of the Tab key

    // -- undo, redo, clipboard and writing bytes at the caret
    void Undo();
    void Redo();
    void Cut(int undoMode);
    // 0 when the data is on the clipboard.
    int Copy(int format);
    int CopyAsExport(RFile *source, Rint64 start, Rint64 length, int format, RFile *target);
    void Paste(int format, int undoMode, int insertOnly);
    Rint64 WriteBytesAtCursor(const uchar *bytes, Rint64 length, int insertKind, int overwriteKind);
    void InsertFillBytes(Rint64 position, Rint64 length, int fill);
    void RememberUndoState();
    void ReportScriptModifications(int kind);
    void SetUndoMark();
    // RClipboardPage.
    RFile *GetClipboardDocument() override { return m_file; }
    Rint64 GetSelectionStart() override;
    Rint64 GetSelectionSize() override;
    RDocumentView *GetClipboardView() override { return this; }
    // The clipboard a page copies to and pastes from: the one the main
    // window installs, else a default shared by windowless pages.
    static RClipboard *Clipboard();
    static void SetClipboard(RClipboard *clipboard);
    const RUndoRecord *rememberedUndoHead = nullptr;
    int32_t rememberedUndoId = -1;

    // -- character set, endian and byte-order mark
    void RewriteUtf16ByteOrderMark();
    void SetByteOrderMarkLength(int length);
    void WriteInterfaceByteOrderMark();
    void SetCharSet(int index);
    void SetCharSetObject(RCharSet *set);
    void SetUseDefaultCharSet(bool on) { charSetFollowsInterface = on ? 1 : 0; }
    int ReplaceConvertedBytes(RFile *converted, Rint64 position, Rint64 oldLength, int undoKind,
                              int grouping);
    // ==== end of the editing block

    // ---- public state other parts read
    RFileInterface *fileInterface = nullptr;
    int interfaceId = -1;
    int lastHexInterfaceId = -1;
    int lastTextInterfaceId = -1;
    int endian = 0;
    int toolEndian = -1;
    int wordWrap = 0;
    int autoWrapPending = 0;
    int columnMode = 0;
    int charSetIndex = -1;
    int charSetFollowsInterface = 1;
    RCharSet *charSet = nullptr;
    int bytesPerRowOverride = -1;
    int bomLength = 0;
    int layoutDeferred = 1;
    float deferredResultsRatio = 0.0f;
    int deferredMiniMapWidth = 50;
    int splitViewShown = 0;
    int templateRanHere = 0;
    int resultsGridFocused = 0;
    int synchronizing = 0;
    int gridSynchronizing = 0;
    int lastGridH = 0, lastGridV = 0;
    int suspendInvalidation = 0;
    TFormEdit *runOnFilePage = nullptr;
    QString templateName, scriptName, runOnFileName;
    bool templateChosen = false, scriptChosen = false, runOnFileChosen = false;
    int fileBarNameBuilds = 0;
    RCompile *templateResults = nullptr; // shown results; owned when ownedTemplateResults
    // Where template runs on this page start and the second value they get
    // when the caller leaves them open (-1), each with the note the results
    // header shows while it is above 0.
    Rint64 templateOffset = 0, templateSecondValue = 0;
    QString templateOffsetText, templateSecondText;

    // ---- Template and script results of the page (TFormEditResults.cpp).
    // Results made here are owned by the page; results bound from
    // elsewhere (a shared template instance) are not.
    RCompile *PrepareTemplateResults();
    RCompile *GetScriptResults();
    RCompile *ScriptResults() const { return scriptResults; }
    void SetTemplateResults(RCompile *results);
    void UpdateTemplateResults();
    void RebindTemplateResults();
    void ClearTemplateResults();
    void ClearScriptResults();
    int BindTemplateResults();
    bool TemplateResultsHidden() const;
    void UpdateResultsHeader();
    // The results-grid layout all pages share (the configuration's block).
    static RPageResultsState *ResultsLayout();
    void BindResultsLayout();
    // The template colour ranges from the results (none without results).
    void RebuildTemplateColors();
    bool OwnsTemplateResults() const
    {
        return templateResults && templateResults == ownedTemplateResults.get();
    }
    RCompile *scriptResults = nullptr;
    std::unique_ptr<RCompile> ownedTemplateResults;
    std::unique_ptr<RCompile> ownedScriptResults;
    // The Disassemble command's compile (made on first use) and where the
    // disassembly panel stood on this page (TFormEditDisasm.cpp).
    RCompile *GetDisasmCompile();
    RCompile *DisasmCompile() const { return ownedDisasmCompile.get(); }
    void ClearDisassembly();
    std::unique_ptr<RCompile> ownedDisasmCompile;
    int32_t disasmRow = -1, disasmColumn = -1, disasmScrollX = 0, disasmScrollY = 0;
    int resultsUpdates = 0; // UpdateTemplateResults and RebindTemplateResults calls
    // The Variables panel's scroll values and current cell for this page.
    int32_t variablesViewState[4] = {0, 0, -1, -1};
    int realtimeLine = -1, realtimeBytes = -1; // realtime function indexes
    RCalculator *calculator = nullptr; // the pad of a calculator page
    std::vector<int> pageHighlightIds;
    int titleUpdates = 0;
    // The title last handed to the main window while current: a save
    // retitles twice with the same title.
    QString notifiedTitle;

    // Read cache.
    Rint64 cacheStart = 0;
    int cacheCount = 0;
    int cacheCapacity = 2048;
    std::unique_ptr<uchar[]> cacheBytes;
    std::unique_ptr<RColor[]> cacheColors;
    // Set by the editing thread too (document notifications).
    // An Inspector refresh is queued for the edits of a burst.
    std::atomic<bool> inspectorRefreshQueued{false};
    std::atomic<int> dataStale{1};
    std::atomic<int> colorsStale{1};
    int cacheRefills = 0;
    int colorComposes = 0;
    // Read-ahead under the window: one larger document read serves the
    // window refills of many rows while the views scroll.
    std::unique_ptr<uchar[]> aheadBytes;
    Rint64 aheadStart = 0;
    int aheadCount = 0;
    int documentReads = 0;
    // Colours of the whole read-ahead, made once when a window needs them.
    std::unique_ptr<RColor[]> aheadColors;
    int aheadColored = 0;
    // The window's bytes and colours: in the read-ahead, or in the window's
    // own buffers when it does not fit there.
    const uchar *windowBytes = nullptr;
    RColor *windowColors = nullptr;
    // Which bytes of the read-ahead and of the window's own buffer failed
    // to read (1 a byte), taken with the bytes so that what is painted
    // stays in step with them; windowUnreadable is null when none of the
    // window's did.
    std::unique_ptr<uchar[]> aheadUnreadable;
    bool aheadHasUnreadable = false;
    std::unique_ptr<uchar[]> cacheUnreadable;
    const uchar *windowUnreadable = nullptr;

    // Colour sources.
    bool lockRangeOn = false;
    Rint64 lockRangeStart = 0, lockRangeSize = 0;
    std::unique_ptr<RRangeList> templateColors;
    std::unique_ptr<RRangeList> bookmarkColors;
    RCompare *compare = nullptr; // shared with the other page of a comparison
    std::unique_ptr<RFindRanges> findRanges;
    std::unique_ptr<RFindRanges> countFindRanges;
    std::unique_ptr<RChecksum> checksum;
    std::unique_ptr<RHistogram> histogram;
    std::shared_ptr<RLineIndex> lineIndex;  // shared with runs that read the text
    std::vector<RHighlight *> enabledRules; // rules of the configuration, not owned

    // Widget tree (object names as the slots and the main window find them).
    QVBoxLayout *verticalLayout = nullptr;
    RSplitter *SplitterBottom = nullptr;
    RSplitter *SplitterTop = nullptr;
    RScrollAreaOrvo *ScrollAreaTop = nullptr;
    RScrollAreaOrvo *ScrollArea = nullptr;
    QFrame *ScrollAreaBottom = nullptr;
    RDockHeader *DockHeader = nullptr;
    RResultsGrid *GridAuto = nullptr;
    std::vector<QAction *> actions;

signals:
    // rangeId: the range's entry in the page's moving positions (-1: none).
    void onParseFinished(qlonglong start, qlonglong end, int rangeId);
    void onInvalidateRange(qlonglong start, qlonglong end, int dataChanged = 0);
    void onInvalidateByte(qlonglong pos, int dataChanged = 0);
    void onInvalidateAll(int dataChanged = 0);
    void onSetDataSize(qlonglong size);
    void onSetSelection(qlonglong start, qlonglong size, int showStatus);
    void onSetCursor(qlonglong pos, int digit, int area, int scrollMode, int unused);
    void onSetTitle();
    void onUpdateInspector();
    void onEnsureFileFocused();
    void onCheckResize();

public slots:
    // Views.
    void EditorGetHexData(Ruint64 pos, int count, uchar *data, int32_t *fore,
                          int32_t *back) override;
    bool EditorGetUnreadable(Ruint64 pos, int count, uchar *mask) override;
    int ApplyColors(Rint64 start, Rint64 size, uchar *data, RColor *colors);
    void EditorCursorMove();
    void EditorSelect(int showStatus);
    void EditorFocus(Qt::FocusReason reason);
    void EditorSynchronize(Rint64 dx, Rint64 drows, int unused);
    void EditorResize();
    void EditorMiddleClick(const QPoint &) {}
    // Typing, Delete, Delete Word and Tab (TFormEditKeys.cpp).
    REditTypingRules EditorTypingRules() override;
    REditEditResult EditorTypeBytes(const REditTypedEdit &edit) override;
    REditEditResult EditorDeleteBytes(REditOrvo &view, const REditDeleteEdit &edit,
                                      Rint64 &caret) override;
    // The Delete and Delete Word commands (cut, the calculator, the menus):
    // the current view deletes as its keys do.
    void EditorDelete(int undoMode);
    void EditorDeleteWord(int forward);
    void EditorProcessTab(int backwards);
    // Variable under a position and the variable hint (TFormEditResults.cpp).
    void EditorGetHighlightVariable(Rint64 pos, int wantVariable, Rint64 &start, Rint64 &end,
                                    int wantStruct, Rint64 &structStart, Rint64 &structEnd,
                                    RListUInt64 *boundaries) override;
    void EditorTemplateHint(Rint64 pos, int subpos, QString &hint) override;
    // The debugger's hover text (TFormEditDebug.cpp).
    void EditorDebugHint(Rint64 pos, int digit, Rint64 selectionStart, Rint64 selectionSize,
                         QString &hint) override;
    void On_CheckResize();
    void On_UpdateAllTemplateResults(int rebuild, RResultsGrid *source);
    // (file-bar, mini-map, ruler and offset slots: blocks at the end of
    // the class)
    void On_PushNavigationHistory(RNavReason reason);

    // Printing and export of the page's rows (main view).
    // RExportRowSource (TFormEditExportRows.cpp).
    RFile *ExportRowDocument() override { return m_file; }
    bool ExportRowsAreLines() override;
    void ExportRowsBegin(int bytesPerRow) override;
    void ExportRowsEnd() override;
    bool ExportShowsAddress() override;
    bool ExportHasSecondArea() override;
    int ExportAddressText(Rint64 position, char *buffer) override;
    int ExportAreaText(Rint64 position, int count, int area, int format, char *buffer,
                       int maxLength, RListInt *colorTable) override;
    void ExportColors(Rint64 position, int count, uint8_t *bytes, int32_t *fore,
                      int32_t *back) override;
    bool ExportLineOf(Rint64 position, Rint64 *lineStart, Rint64 *lineLength,
                      int *feedLength) override;
    Rint64 PrintBegin(QFont *font, int bytesPerRow, int printWidth);
    Rint64 PrintBegin(QFont *font, int bytesPerRow) { return PrintBegin(font, bytesPerRow, 0); }
    void PrintEnd();
    int PrintRowWidth();
    Rint64 PrintLine(QPainter *painter, QRect rect, Rint64 line, int wrapRow, Rint64 end);
    int CalculateLineOffset(int rows, Rint64 startLine, int startWrapRow, Rint64 &endLine,
                            int &endWrapRow);
    int AddressToString(Rint64 line, Rint64 address, char *buffer);
    int AreaToString(Rint64 pos, int count, int area, int format, char *buffer, int maxLength,
                     RListInt *colorTable);

    // Repaints.
    void On_InvalidateRange(qlonglong start, qlonglong end, int dataChanged = 0);
    void On_InvalidateByte(qlonglong pos, int dataChanged = 0);
    void On_InvalidateAll(int dataChanged = 0);
    void On_SetDataSize(qlonglong size) { SetDataSize(size); }

    // Layout.
    void on_SplitterTop_splitterMoved(int, int);
    void on_SplitterBottom_splitterMoved(int, int);
    void On_Splitter_updated();
    void On_CloseButton_clicked();
    void On_SplitterTop_doubleClicked();
    void On_SplitterBottom_doubleClicked();
    void On_RefreshButton_clicked();
    void On_ButtonRunTemplate_Clicked(bool);
    void On_ButtonRunTemplate_Clicked() { On_ButtonRunTemplate_Clicked(false); }

    // Caret, selection and focus from other threads and the grid.
    void On_SetSelection(qlonglong start, qlonglong size, int showStatus);
    void On_SetCursor(qlonglong pos, int digit, int area, int scrollMode, int unused);
    void On_SetTitle() { UpdateTitle(); }
    void On_UpdateInspector();
    void On_CheckModifications();
    void On_GridAuto_Focused(Qt::FocusReason reason);
    void On_GridAuto_horizontalScroll(int value);
    void On_GridAuto_verticalScroll(int value);

    // ==== Column edits, syntax binding, input methods, temporary copy and
    // the stress test (TFormEditColumns.cpp, TFormEditSyntax.cpp,
    // TFormEditStress.cpp; the history is RNavigationHistory).
public:
    // Typing into the column band of view: the band after the key, and the
    // caret's place on its first row for the typing view to go on from.
    REditEditResult EditorTypeColumns(REditOrvo &view, const REditTypedColumns &key,
                                      Rint64 &caret) override;
    // What a column delete leaves selected. Caret and BandRows move the
    // caret to the band's place on its first row, with history.
    enum class ColumnDeleteSelection {
        Keep,     // the selection and the caret stay as they were
        Caret,    // an empty selection at the caret
        BandRows, // a zero-width column selection over the band's rows
    };
    // R_OK, R_FAIL without a document, R_CANCELLED when cancelled. commit:
    // the deletes end their undo step.
    int EditorDeleteColumns(double x, double width, bool commit,
                            ColumnDeleteSelection selection = ColumnDeleteSelection::Keep);
    // Bytes written, R_FAIL for a bad argument, R_NO_MEMORY.
    Rint64 InsertColumns(Rint64 position, Rint64 length, RFile *sourceFile,
                         const uchar *sourceBytes, bool repeat, double x, double width,
                         bool select);
    // Bytes copied into the clipboard document, R_CANCELLED when cancelled.
    Rint64 CopyColumns(RFile *clipboard);
    // The rows of the band [left, left + width) in the current view.
    bool GetColumnBandRows(double left, double width, Rint64 *firstLine, int *firstWrap,
                           Rint64 *lastLine, int *lastWrap);
    REditOrvo *columnTypedView = nullptr; // the typed-into flag of that view
    int columnTypedInto = 0;

    bool SetSyntax(int id, bool explicitChoice);
    void RefreshSyntaxObject();
    void UpdateSyntaxHighlighter(bool reparse);
    bool HasSyntax() const;
    bool HasHighlightState();
    RSyntaxHighlighter *GetHighlightState();
    void RefreshHighlightState();
    bool HasDefinitionState();
    RSyntaxHighlighter *GetDefinitionState();
    void RefreshDefinitionState();
    void SetSyntaxParsePending(bool pending);
    int GetSyntaxTreeText(QString *out, Rint64 first, Rint64 second);
    bool FindMatchingBrace(Rint64 position, qint64 *start1, qint64 *size1, qint64 *start2,
                           qint64 *size2, int *kind);
    bool ExpandSelectionBySyntax(Rint64 start, Rint64 length, Rint64 *newStart, Rint64 *newLength);
    bool ExpandSelectionByTemplate(Rint64 start, Rint64 length, Rint64 *newStart,
                                   Rint64 *newLength);
    void CanGotoDefinition(int *definition, int *declaration);
    void GotoDefinition(int kind);
    void GetSyntaxName(QString *name, bool keepMarks);
    void GetCommentMarkers(QString *line, QString *blockStart, QString *blockEnd);
    int GetBeautifyMode();
    void SetBeautifyMode(int mode);
    void SelectWord();
    void SelectLine();
    void SelectReverse();
    int MoveSelection(bool forward);
    // The edit notification's first step: the syntax objects hear of an
    // edit (any thread).
    void NotifySyntaxEdit(RChangeKind kind, Rint64 position, Rint64 length);
    // The symbols threads' refresh of the fold (1) or symbol (0) ranges.
    void BuildSyntaxRanges(int kind);
    // The fold columns around a line, for the views' indent guides.
    int FoldColumnsOfLine(Rint64 line, int *columns, int max);
    bool IsUnicodeText() const;
    int syntaxId = -1;
    RSyntax *syntax = nullptr;
    int syntaxChosenExplicitly = 0;
    int syntaxParsePending = 0;

    // 0, -3 no temporary file, -4 writing it failed.
    int WriteTempCopy(bool report, QString *fileName);
    // 0 passed, -1 failed or not a text page.
    int RunStressTest();

public slots:
    void EditorInputMethodEditRemove(Rint64 position, Rint64 size, int undo, bool &cancel) override;
    void EditorInputMethodEditInsert(Rint64 position, uchar *data, int size, int undo,
                                     bool &cancel) override;
    void On_CalculateMatchingBraces(qlonglong position, qint64 *start1, qint64 *size1,
                                    qint64 *start2, qint64 *size2) override;
    // rangeId >= 0: the range is read from the page's moving positions and
    // released there, as edits made since the emit moved it.
    void On_ParseFinished(qlonglong start, qlonglong end, int rangeId = -1);

private:
    // The column edits in the rows of view v: the view a key came from, or
    // the current view for the commands.
    bool GetColumnBandRows(REditOrvo *v, double left, double width, Rint64 *firstLine,
                           int *firstWrap, Rint64 *lastLine, int *lastWrap);
    // Bytes deleted, or -1 without a document, -90 when cancelled; caretAt
    // and lastRow (when not null) receive the band's place on its first row
    // and the start of its last row.
    Rint64 DeleteColumnBand(REditOrvo *v, double x, double width, bool commit, Rint64 *caretAt,
                            Rint64 *lastRow);
    Rint64 InsertColumnRows(REditOrvo *v, Rint64 position, Rint64 length, RFile *sourceFile,
                            const uchar *sourceBytes, bool repeat, double x, double width,
                            Rint64 line, int wrap, Rint64 lastLine, int lastWrap, Rint64 *lastEnd);
    Rint64 OverwriteColumnKey(REditOrvo *v, int value, int digit, int format, uint8_t character,
                              Rint64 column, Rint64 firstLine, Rint64 lastLine);
    // The syntax highlighter and the symbol highlighter, each taken off
    // its symbol thread's queue first.
    void ReleaseSyntaxHighlighter();
    void ReleaseSymbolHighlighter();
    void DropSyntaxObjects();
    std::unique_ptr<RSyntaxParseState> parseState;
    std::unique_ptr<RSyntaxHighlighter> highlightState;
    std::unique_ptr<RSyntaxHighlighter> definitionState;
    std::unique_ptr<RSymbolsJob> symbolsJob;
    std::unique_ptr<RSyntaxPageLink> syntaxLink;
    // Inserts and deletes counted as the document moved its ranges (under
    // its lock) and as the syntax states took them: a parse's range names
    // today's bytes only when no edit came after the ones it was measured
    // against.
    std::atomic<uint64_t> movedEdits{0};
    std::atomic<uint64_t> syntaxTakenEdits{0};
    // Finished parse ranges on their way to the page's thread, held in the
    // page's moving positions.
    std::mutex parseRangesMutex;
    std::vector<RMovingRanges::Id> parseRangeIds;
    RMovingRanges::Range TakeParseRange(RMovingRanges::Id id);
    // Takes the set from the page, the queued parse ranges' ids with it;
    // the caller gives it back to the document.
    RMovingRanges *DetachPagePositions();

public:
    // Parse thread: the edits the syntax states had taken, and the report of
    // a finished parse measured against them (registers the range and emits
    // onParseFinished).
    uint64_t SyntaxEditsTaken() const { return syntaxTakenEdits.load(); }
    uint64_t EditsMoved() const { return movedEdits.load(); }
    void QueueParseFinished(Rint64 start, Rint64 end, uint64_t editsTaken);

private:
    // ==== end of the column, syntax and stress block

    // ==== Realtime highlight functions of the template results
    // (TFormEditHighlight.cpp).
public:
    // The lowest colour layer: the template's realtime functions colour the
    // block; 0, or -1 when the layer did nothing.
    int ApplyRealtimeColors(Rint64 start, Rint64 count, const uchar *bytes, RColor *colors);
    // One call of the template function for a line (or, without the line
    // function, a block at a position); colours may be null.
    int CallRealtimeHighlight(Rint64 line, const uchar *bytes, int count, RColor *colors,
                              int &state, int &changed, bool store);
    void PrepareRealtimeBuffers(bool wide, int count);
    int realtimeCalls = 0; // template calls made, for the tests
private:
    std::shared_ptr<RValue> realtimeValues[3]; // text, foreground, background
    const ushort *RealtimeCharTable(RCharSet *set);
    std::shared_ptr<ushort[]> realtimeCharTable;
    RCharSet *realtimeCharTableSet = nullptr;
    // The results and run whose line states the line index holds.
    const RCompile *realtimeResultsSeen = nullptr;
    int realtimeRunSeen = -1;

    // ==== Background operations, the find thread, the stored found node
    // and the page's highlight ids (TFormEditBackground.cpp).
public:
    // Runs a sort in a worker of the page's operations.
    void StartSort(RWorkerJob *sort);
    RThreadWorker *AddOperation();
    // Cancels every running worker of the page and waits for them (before
    // the page's document goes).
    void StopOperations();
    // A worker of another page that reads this page's document too (the
    // second file of a comparison): StopOperations stops it as well.
    void WatchOperation(RThreadWorker *worker);
    void RemoveOperation(RThreadWorker *worker);
    bool IsSortRunning();
    RThreadWorker *FindOperation(int kind);
    // The caller holds the read lock (LockOperations).
    int GetOperationCount();
    RThreadWorker *GetOperation(int index);
    void LockOperations(bool lock);
    RThreadFind *GetFindThread();
    bool IsFindRunning();
    void CancelFind();
    // Copies of the rows of the variable last found in the results (null
    // only clears them; the full-match flag then keeps its value).
    void SetStoredFoundNode(const RList *nodes, int fullMatch);
    RList *GetStoredFoundNode();
    int GetStoredFoundFullMatch();
    void ClearStoredFoundNode();
    void AddHighlightId(int id);
    int IndexOfHighlightId(int id) const;
    void RemoveHighlightId(int id);
    int GetHighlightIdCount() const { return int(pageHighlightIds.size()); }
    void ClearHighlightIds() { pageHighlightIds.clear(); }
    QString GetHighlightIdsText() const;
    void SetHighlightIdsText(const QString &text);
private:
    struct RPageBackground;
    RPageBackground *Background();
    std::shared_ptr<RPageBackground> background;

protected:
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void BuildWidgets();
    void RefillCache(Rint64 pos, int count);
    bool LoadAhead(Rint64 pos, Rint64 count);
    Rint64 ReadDocument(Rint64 pos, Rint64 count, uchar *out);
    void ColorWindow();
    void FeedRow(Rint64 pos, int count, uchar *data, int32_t *fore, int32_t *back);
    std::unique_ptr<uint8_t[]> LineBytes(Rint64 line, const QString &text, int *length);
    // The results' realtime function indexes into realtimeLine and
    // realtimeBytes while those results are at rest (TFormEditHighlight.cpp).
    bool HasRealtimeFunction();
    int GetInterfaceSectorBase(Rint64 *size) const;
    std::pair<Rint64, Rint64> BomAdjust(Rint64 start, Rint64 size) const;
    void PlaceCaret(Rint64 pos, RNavReason reason);
    RFile *m_file = nullptr;
    REditOrvo *currentView = nullptr;
    // Syntax, definitions and two more read-write locks; standard ones, so
    // the thread sanitizer sees them.
    std::unique_ptr<std::shared_mutex> locks[4];
    std::unique_ptr<QReadWriteLock> operationsLock;
    mutable std::mutex viewStateMutex;
    RPageViewState viewState;
    std::shared_ptr<RLineIndex> textLines; // under viewStateMutex
    std::atomic<Rint64> scriptPos{0};
    // Editing block: guards the positions the edit notification shifts
    // against the GUI thread, and the line index's last report.
    mutable std::recursive_mutex editStateMutex;
    std::function<Rint64()> editClock;
    std::atomic<bool> lastLineReport{false};
    std::atomic<int> lastLinefeedKind{-1};
    Rint64 NowMs() const;

public:
    // ---- Bookmarks of the page (TFormEditBookmarks.cpp)
    // The page's bookmark compile, made with the document's record in the
    // configuration's bookmark store on first use (null only without a
    // configuration).
    RCompile *GetBookmarks();
    bool HasBookmarks() const;
    // Drops the document's bookmarks and their record, and repaints.
    void ClearBookmarks();
    // The bookmark colour ranges again from the bookmark compile. The
    // caret-following bookmarks keep ranges of their own, painted over the
    // others, so a caret move redoes only theirs.
    void UpdateBookmarkColors();
    void UpdateFloatingBookmarkColors();
    std::unique_ptr<RRangeList> floatingBookmarkColors;
    // Binding the record of the document's file when the document is bound,
    // and letting it go when the page goes (an untitled document's
    // bookmarks go with it).
    void BindBookmarks();
    void UnbindBookmarks();
    // The other pages of the document, which show and change the same
    // bookmark record as this one.
    QList<TFormEdit *> BookmarkSharers() const;
    // After a change of the shared set: the other pages paint it again.
    void RefreshSharedBookmarkViews();
    // Forgets the record without touching it (freed or kept elsewhere) and
    // repaints.
    void DropBookmarkBinding();
    // The bound compile follows the document's edits itself; this page,
    // which holds its record, shows what they did (one page of the
    // document does it for all).
    void FollowBookmarkEdits();
    // Whether a page of the document replaces bytes in place just now.
    bool BookmarkShiftSuppressed() const;
    // The caret moved: caret-following bookmarks follow it when this is the
    // current page and its view has the focus.
    void MoveFloatingBookmarksToCaret();
    // Installed by the bookmark operations (the results layer): moves the
    // current page's caret-following bookmarks to its caret.
    static inline void (*FloatingBookmarksHook)() = nullptr;
    // The Bookmarks panel's view of this page: scroll positions and current
    // cell (-1 none).
    int bookmarksScrollH = 0, bookmarksScrollV = 0;
    int bookmarksRow = -1, bookmarksColumn = -1;
    // ---- end of bookmarks

    // ---- Find in results and debug hints

    // The Watch panel's hover text for a position or selection; the main
    // window installs it (the panel ranks above the page).
    static inline QString (*DebugHintHook)(TFormEdit *page, Rint64 position,
                                           Rint64 selectionStart, Rint64 selectionSize) = nullptr;

    // ---- end of find in results and debug hints

    // ---- Title and repository state (TFormEditTitle.cpp,
    // TFormEditRepository.cpp)
public:
    // The page's actions, made and captioned once, before the slots are
    // connected by name.
    void CreatePageActions();
    void RetranslatePageActions();
    QAction *PageAction(const char *name) const;
    // Rebuilds the title ("name:2* (Read Only) (Keep Time)"), the tab text
    // and tool tip without the read-only and keep-time marks, and passes the
    // title on to the window and the workspace.
    void UpdateTitle() override;
    // Appends ":" and the page's number when its document has several
    // pages; 1 when it did.
    int AppendViewNumber(QString &title) const;
    // The read-only and keep-time marks that end the page's title, for the
    // window title (the tab shows them as indicators).
    QString TitleStateMarks() const;
    // Whether the SHA-1 of a file on disk is the hex text (any case).
    static bool FileHashEquals(const QString &path, const QString &hash);
    // The page's menu of repository actions, made on first use.
    QMenu *BuildRepositoryMenu();
    // The overlaid repository button; null until the floating bar is made.
    QAbstractButton *FloatingRepositoryButton() const;
    int32_t repositoryId = 0; // 0: not a file of the repository
    bool repositoryLocated = false; // LocateRepositoryID has run in full once
    int repositoryDiffers = 0;
    int repositoryUpdateAvailable = 0;
    int repositoryConflict = 0;
    QString repositoryVersion;
    QMenu *repositoryMenu = nullptr;
    // What the last icon update chose: file-bar icon, small icon, tool tip.
    QString repositoryIcon, repositorySmallIcon, repositoryToolTip;
    int locateRepositoryCalls = 0;
public slots:
    void LocateRepositoryID();
    // Every page of the document looks its repository entry up again.
    static void LocateRepositoryIDs(RFile *document);
    void UpdateRepositoryIcon();
    void On_RepositoryMenu_aboutToShow();
    void On_ButtonRepositoryIcon_Clicked(bool);
    void on_ActionRepositorySubmit_triggered();
    void on_ActionRepositoryUpdate_triggered();
    void on_ActionRepositoryCheck_triggered();
    void on_ActionRepositoryDiff_triggered();
    void on_ActionRepositoryRevert_triggered();
    void on_ActionRepositoryDelete_triggered();
    void on_ActionRepositoryViewInstalled_triggered();
    void on_ActionRepositoryViewLog_triggered();
    void on_ActionRepositoryView_triggered();
private:
    static void InitPageIcons();
    int RepositoryKind() const;
public:
    // ---- end of title and repository state

    // ---- File bar, popups and overlaid buttons (TFormEditFileBar.cpp,
    // TFormEditFileBarPopups.cpp)
public:
    void BuildFileBar();
    int buildFileBarCalls = 0;
    void LayoutFileBar();
    void UpdateFileBarToolTips();
    void ApplyFloatingBarColors();
    void CreateOverlaidButtons();
    void CreateOverlaidSyntaxButton();
    void LayoutOverlaidButtons();
    // type 0 Continue, 1 Pause, 2 Stop, 3 to 5 the steps.
    bool IsOverlaidDebugButtonShown(int type);
    bool IsSyntaxDefinitionFile() const;
    // The document name, with ":N" when several pages show the document.
    QString GetFileNameWithViewNumber() const;
    bool IsScriptOrTemplatePage() const { return IsScriptInterface() || IsTemplateInterface(); }
    // The option mask of the page's kind (text, hex, or script and template).
    int32_t &FileBarOptionMask();
    // Sets or clears an option bit (Run Template and Syntax exclude each
    // other) and rebuilds the file bar.
    void SetFileBarOption(int bit, bool on);
    // The area that carries the file bar: the split area while it shows.
    RScrollAreaOrvo *FileBarArea() const;
    // Applies a popup entry; page may be null (status-bar popups).
    static void SelectFileBarItem(TFormEdit *page, int kind, const QString &text);
    // The popups: page may be null; above opens the list above its opener.
    static void DisplayFileBarInterfacePopup(TFormEdit *page, int above, QToolButton *button,
                                             RStatusLabel *label);
    static void DisplayFileBarScriptPopup(TFormEdit *page, int above, QToolButton *button,
                                          RStatusLabel *label);
    static void DisplayFileBarTemplatePopup(TFormEdit *page, int above, QToolButton *button,
                                            RStatusLabel *label, bool syntax);
    static void DisplayFileBarSyntaxPopup(TFormEdit *page, int above, QToolButton *button,
                                          RStatusLabel *label);
    static void DisplayFileBarFilePopup(TFormEdit *page, int above, QToolButton *button,
                                        RStatusLabel *label);
    // The entries of each popup and its current entry.
    static QStringList FileBarInterfaceEntries(TFormEdit *page, QString *current);
    static QStringList FileBarScriptEntries(TFormEdit *page, QString *current);
    static QStringList FileBarTemplateEntries(TFormEdit *page, bool syntax, QString *current);
    static QStringList FileBarSyntaxEntries(TFormEdit *page, QString *current);
    static QStringList FileBarFileEntries(TFormEdit *page, QString *current);
    RToolButton *ButtonFloatingRun = nullptr;
    RToolButton *ButtonFloatingRepository = nullptr;
    RToolButton *ButtonFloatingRunSyntax = nullptr;
    std::vector<RToolButton *> floatingDebugButtons;
    QMenu *fileBarMenu = nullptr;
    QMenu *floatingBarMenu = nullptr;
    int floatingBarHeight = -1; // the last bar height given to the spacers
public slots:
    void On_FileBar_customContextMenuRequested(const QPoint &position);
    void On_FileBarFloating_customContextMenuRequested(const QPoint &position);
    void On_ButtonEditAs_Clicked(bool);
    void On_ButtonChooseScript_Clicked(bool);
    void On_ButtonChooseTemplate_Clicked(bool);
    void On_ButtonChooseFile_Clicked(bool);
    void On_ButtonRunScript_Clicked(bool);
    void On_ButtonRunFile_Clicked(bool);
    void On_ButtonHide_Clicked(bool);
    void On_ButtonShow_Clicked(bool);
    void On_ButtonFloatingRun_Clicked(bool);
    void On_ButtonFloatingRun_Popup();
    void On_ButtonFloatingRunSyntax_Clicked(bool);
    void on_ActionFileBarRunScript_triggered(bool checked);
    void on_ActionFileBarRunTemplate_triggered(bool checked);
    void on_ActionFileBarSyntax_triggered(bool checked);
    void on_ActionFileBarRepository_triggered(bool checked);
    void on_ActionFileBarRunFile_triggered(bool checked);
    void on_ActionFileBarFloatingRun_triggered(bool checked);
    void on_ActionFileBarFloatingRepository_triggered(bool checked);
    void on_ActionFileBarFloatingDebug_triggered(bool checked);
protected:
    void resizeEvent(QResizeEvent *event) override;
private:
    QAction *FileBarAction(const char *name, const char *caption);
    void RunOnTarget();
public:
    // ---- end of file bar, popups and overlaid buttons

    // ---- Calculator, context help, column mode, page menus, offsets and
    // debugger bindings (TFormEditCalculator.cpp, TFormEditMenus.cpp)
public:
    // -- calculator pages and context help
    // Gives the page its calculator bar once (show set, no bar yet).
    void ShowCalculator(bool show);
    // The results area holds just the bar (also once a deferred layout is
    // applied).
    void FitCalculatorBar();
    // Evaluates the current block: the lines after the last result line.
    void RunCalculator();
    bool IsCalculatorResultLine(Rint64 line);
    // Appends the result line of the calculator run that just ended.
    void WriteCalculatorResult();
    void CopyCalculatorResult();
    // F1: the help of the word at the caret; true when a topic was opened.
    bool ShowContextHelp();
    void SetColumnMode(int on);
    QByteArray lastCalculatorResult; // UTF-8, empty before the first value

    // -- mini map, ruler and results-grid menus
    TFormMiniMapOptions *CreateMiniMapOptions();
    // The options popup of the mini map in the theme's popup colour.
    void ApplyMiniMapOptionsColor();
    void CreateResultsMenu();
    void UpdateResultsMenu();
    void ApplyResultsSettings(int rebuild, RResultsGrid *source);
    void SetRanTemplate(int ran) { templateRanHere = ran; }
    void ClearTemplateOffset();
    // The results position every page shares (0 bottom, 1 right), kept
    // in the settings.
    static int ResultsPositionSetting();
    static void SetResultsPositionSetting(int position);
    QAction *PositionAction(int position);
    TFormMiniMapOptions *miniMapOptions = nullptr;
    QMenu *resultsMenu = nullptr;
    // (the template offset fields are declared with the results above)

    // -- debugger bindings (main view first, then the split view)
    void SetBreakpointList(RBreakpointList *list);
    bool AreBreakpointsDisabled() const;
    void SetDebugLine(Rint64 line);
    void SetDebugEnabled(bool on);
    void SetBreakpointsDisabled(bool disabled);
    void StoreResultsScrollState();
    void RestoreResultsScrollState();
    // The breakpoint list follows this page's line index (null lets go).
    void BindBreakpointLines(RLineIndex *index);
public slots:
    void On_MiniMap_customContextMenuRequested(const QPoint &position);
    void On_Ruler_customContextMenuRequested(const QPoint &position);
    void On_HighlightStructChanged(qlonglong start, qlonglong end);
    void On_ChangeOffset_clicked();
    void On_ClearOffset_clicked();
    void On_SplitterMiniMap_splitterResized(int width);
    void On_ButtonMiniMap_clicked();
    void On_MiniMapOptions_miniMapUpdated();
    void on_GridAuto_customContextMenuRequested(const QPoint &position);
    void on_ActionPositionBottom_triggered(bool checked);
    void on_ActionPositionRight_triggered(bool checked);
public:
    // ---- end of calculator, help, menus and debugger bindings

public:
    // The view reports a jump after its caret moved: the place before it
    // is where the last move started.
    Rint64 caretBeforeMove = 0;
    Rint64 caretAfterMove = 0;
};
