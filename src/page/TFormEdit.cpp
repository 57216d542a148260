/*
 * Builds the editor page and keeps its document, interface and view state in step. The constructor
 * makes the locks and the byte and colour caches, lays out a hidden split view above the main view
 * with a hidden results pane below, and routes the page's own signals to its slots. SetFile,
 * BindDocument and SetInterface attach a document and an Edit As interface, then refresh the
 * views, file bar and host status. The destructor unhooks the page from host, document, history
 * and line index in a fixed order; two static helpers keep a doubly linked most-recent list of
 * pages.
 */
#include "page/TFormEdit.h"

#include "analysis/RChecksum.h"
#include "analysis/RCompare.h"
#include "analysis/RHistogram.h"
#include "base/text/RCharSetIds.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "editor/RMiniMap.h"
#include "editor/RScrollAreaOrvo.h"
#include "lang/interp/RCompile.h"
#include "page/RPageHost.h"
#include "page/RResultsGrid.h"
#include "search/RFindRanges.h"
#include "syntax/RQueueThreads.h"
#include "syntax/RSyntaxHighlighter.h"
#include "syntax/RSyntaxParseState.h"
#include "widgets/RDockHeader.h"
#include "widgets/RSplitter.h"
#include "widgets/RToolButton.h"

#include <QAction>
#include <QFrame>
#include <QReadWriteLock>
#include <QScrollBar>
#include <QThread>
#include <QVBoxLayout>

TFormEdit::TFormEdit(QWidget *parent) : REditPage(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("FormEdit"));
    resize(371, 250);
    for (auto &l : locks)
        l = std::make_unique<std::shared_mutex>();
    operationsLock = std::make_unique<QReadWriteLock>();
    // BuildWidgets has to come first: it creates ScrollArea, which the assignment of currentView
    // below reads.
    BuildWidgets();
    // Comparisons follow their documents' edits; the pages show the result.
    RCompare::SetEditedHook(&TFormEdit::ShowCompareEdit);

    // Signals of the page reach its own slots; from a worker they arrive
    // queued on the GUI thread.
    connect(this, &TFormEdit::onParseFinished, this, &TFormEdit::On_ParseFinished);
    connect(this, &TFormEdit::onInvalidateRange, this, &TFormEdit::On_InvalidateRange);
    connect(this, &TFormEdit::onInvalidateByte, this, &TFormEdit::On_InvalidateByte);
    connect(this, &TFormEdit::onInvalidateAll, this, &TFormEdit::On_InvalidateAll);
    connect(this, &TFormEdit::onSetDataSize, this, &TFormEdit::On_SetDataSize);
    connect(this, &TFormEdit::onSetSelection, this, &TFormEdit::On_SetSelection);
    connect(this, &TFormEdit::onSetCursor, this, &TFormEdit::On_SetCursor);
    connect(this, &TFormEdit::onSetTitle, this, &TFormEdit::On_SetTitle);
    connect(this, &TFormEdit::onUpdateInspector, this, &TFormEdit::On_UpdateInspector);
    connect(this, &TFormEdit::onCheckResize, this, &TFormEdit::On_CheckResize);

    // The trailing () zero-fills the byte cache; both caches hold cacheCapacity entries.
    cacheBytes.reset(new uchar[size_t(cacheCapacity)]());
    cacheColors.reset(new RColor[size_t(cacheCapacity)]);
    currentView = ScrollArea->Editor;
    // With an opaque paint event Qt skips erasing the background before each paint, so painting
    // has to cover the whole page.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFormEdit::BuildWidgets()
{
    CreatePageActions();

    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    SplitterBottom = new RSplitter(Qt::Vertical, this);
    SplitterBottom->setObjectName(QStringLiteral("SplitterBottom"));
    SplitterBottom->setAutoFillBackground(true);
    // SplitterTop sits inside SplitterBottom: the top one stacks the split area over the main
    // area, and the bottom one stacks that pair over the results frame.
    SplitterTop = new RSplitter(Qt::Vertical, SplitterBottom);
    SplitterTop->setObjectName(QStringLiteral("SplitterTop"));
    SplitterTop->setAutoFillBackground(true);
    ScrollAreaTop = new RScrollAreaOrvo(SplitterTop);
    ScrollAreaTop->setObjectName(QStringLiteral("ScrollAreaTop"));
    ScrollArea = new RScrollAreaOrvo(SplitterTop);
    ScrollArea->setObjectName(QStringLiteral("ScrollArea"));
    SplitterTop->addWidget(ScrollAreaTop);
    SplitterTop->addWidget(ScrollArea);
    ScrollAreaBottom = new QFrame(SplitterBottom);
    ScrollAreaBottom->setObjectName(QStringLiteral("ScrollAreaBottom"));
    ScrollAreaBottom->setFrameShape(QFrame::NoFrame);
    ScrollAreaBottom->setFrameShadow(QFrame::Raised);
    ScrollAreaBottom->setLineWidth(0);
    ScrollAreaBottom->setAutoFillBackground(true);
    auto *vbox = new QVBoxLayout(ScrollAreaBottom);
    vbox->setObjectName(QStringLiteral("vboxLayout"));
    vbox->setSpacing(0);
    vbox->setContentsMargins(0, 0, 0, 0);
    DockHeader = new RDockHeader(ScrollAreaBottom);
    DockHeader->setObjectName(QStringLiteral("DockHeader"));
    DockHeader->setMinimumSize(0, 16);
    // Create goes through the installed factory, so the grid may be a subclass; the page uses only
    // RResultsGrid's interface on it.
    GridAuto = RResultsGrid::Create(ScrollAreaBottom);
    GridAuto->setObjectName(QStringLiteral("GridAuto"));
    // Tab and Shift+Tab walk the page's focus stops (hex, characters,
    // results) rather than leaving the page.
    GridAuto->reportTabPress = 1;
    vbox->addWidget(DockHeader);
    vbox->addWidget(GridAuto);
    SplitterBottom->addWidget(SplitterTop);
    SplitterBottom->addWidget(ScrollAreaBottom);
    verticalLayout->addWidget(SplitterBottom);
    // This runs only after every named child exists, because it matches slots to children by their
    // object names.
    QMetaObject::connectSlotsByName(this);

    // Sizes of {0, 100} and {100, 0} give the split view and the results pane no space; both are
    // also hidden below until asked for.
    SplitterTop->setSizes({0, 100});
    SplitterTop->setOpaqueResize(true);
    SplitterBottom->setSizes({100, 0});
    SplitterBottom->setOpaqueResize(true);
    // Each area's mini map is bound to the editor of the same area.
    for (RScrollAreaOrvo *area : {ScrollArea, ScrollAreaTop}) {
        area->MiniMap->SetEditor(area->Editor);
        area->SplitterMiniMap->setHandleWidth(1);
        area->SplitterMiniMap->setAutoFillBackground(true);
    }
    DockHeader->setText(QStringLiteral("Template Results"));
    BindResultsLayout();
    UpdateTemplateResultsFont();
    SplitterTop->setHandleWidth(3);
    SplitterBottom->setHandleWidth(3);
    ScrollAreaTop->hide();
    ScrollAreaBottom->hide();

    // The main area learns both splitters and their panes before AttachSplitterButtons, so its
    // buttons can open and close them.
    ScrollArea->topSplitter = SplitterTop;
    ScrollArea->topPane = ScrollAreaTop;
    ScrollArea->bottomSplitter = SplitterBottom;
    ScrollArea->bottomPane = ScrollAreaBottom;
    ScrollArea->AttachSplitterButtons();
    ScrollArea->UpdateSplitterButtons();
    // Only the main area's show button is offered.
    ScrollAreaTop->ButtonShow->hide();

    connect(ScrollArea->ButtonSplitterTop, &RSplitterButton::updateSplitter, this,
            &TFormEdit::On_Splitter_updated);
    connect(ScrollArea->ButtonSplitterBottom, &RSplitterButton::updateSplitter, this,
            &TFormEdit::On_Splitter_updated);
    connect(DockHeader, &RDockHeader::closeButtonClicked, this, &TFormEdit::On_CloseButton_clicked);
    connect(DockHeader, &RDockHeader::refreshButtonClicked, this,
            &TFormEdit::On_RefreshButton_clicked);
    connect(DockHeader, &RDockHeader::changeOffsetClicked, this,
            &TFormEdit::On_ChangeOffset_clicked);
    connect(DockHeader, &RDockHeader::clearOffsetClicked, this, &TFormEdit::On_ClearOffset_clicked);
    // handle(1) is the handle between each splitter's two widgets; when it is not an
    // RSplitterHandle the cast gives null and no double-click is wired.
    if (auto *h = qobject_cast<RSplitterHandle *>(SplitterTop->handle(1)))
        connect(h, &RSplitterHandle::doubleClicked, this, &TFormEdit::On_SplitterTop_doubleClicked);
    if (auto *h = qobject_cast<RSplitterHandle *>(SplitterBottom->handle(1)))
        connect(h, &RSplitterHandle::doubleClicked, this,
                &TFormEdit::On_SplitterBottom_doubleClicked);
    // Tab presses in the grid go to the same handler as those of the editors, so focus moves in
    // one cycle.
    connect(GridAuto, &RResultsGrid::OnTabPress, this, &TFormEdit::EditorProcessTab);
    connect(GridAuto, &RResultsGrid::OnFocus, this, &TFormEdit::On_GridAuto_Focused);
    connect(GridAuto, &RResultsGrid::OnUpdateAllTemplateResults, this,
            &TFormEdit::On_UpdateAllTemplateResults);
    connect(GridAuto->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &TFormEdit::On_GridAuto_horizontalScroll);
    connect(GridAuto->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TFormEdit::On_GridAuto_verticalScroll);
    // Only the main editor's resizes reach EditorResize.
    connect(ScrollArea->Editor, &REditOrvo::OnResize, this, &TFormEdit::EditorResize);
    for (RScrollAreaOrvo *area : {ScrollArea, ScrollAreaTop})
        connect(area, &RScrollAreaOrvo::splitterResized, this,
                &TFormEdit::On_SplitterMiniMap_splitterResized);
    // Both file bars get the same slots, so a button acts on this page whichever area it sits in.
    ConnectFileBarButtons(ScrollArea);
    ConnectFileBarButtons(ScrollAreaTop);
}

void TFormEdit::ConnectFileBarButtons(RScrollAreaOrvo *a)
{
    connect(a->ButtonEditAs, &QToolButton::clicked, this, &TFormEdit::On_ButtonEditAs_Clicked);
    connect(a->ButtonChooseScript, &QToolButton::clicked, this,
            &TFormEdit::On_ButtonChooseScript_Clicked);
    connect(a->ButtonChooseTemplate, &QToolButton::clicked, this,
            &TFormEdit::On_ButtonChooseTemplate_Clicked);
    connect(a->ButtonChooseFile, &QToolButton::clicked, this,
            &TFormEdit::On_ButtonChooseFile_Clicked);
    connect(a->ButtonRunScript, &QToolButton::clicked, this, &TFormEdit::On_ButtonRunScript_Clicked);
    // qOverload picks the bool overload, which clicked(bool) can call with the checked state.
    connect(a->ButtonRunTemplate, &QToolButton::clicked, this,
            qOverload<bool>(&TFormEdit::On_ButtonRunTemplate_Clicked));
    connect(a->ButtonRunFile, &QToolButton::clicked, this, &TFormEdit::On_ButtonRunFile_Clicked);
    connect(a->ButtonRepositoryIcon, &QToolButton::clicked, this,
            &TFormEdit::On_ButtonRepositoryIcon_Clicked);
    connect(a->ButtonHide, &QToolButton::clicked, this, &TFormEdit::On_ButtonHide_Clicked);
    connect(a->ButtonShow, &QToolButton::clicked, this, &TFormEdit::On_ButtonShow_Clicked);
    // The custom policy makes the bar emit customContextMenuRequested instead of showing a default
    // menu.
    a->FileBar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(a->FileBar, &QWidget::customContextMenuRequested, this,
            &TFormEdit::On_FileBar_customContextMenuRequested);
}

int TFormEdit::ConnectView(RScrollAreaOrvo *area)
{
    REditOrvo *v = area->Editor;
    // Unique connections make repeat calls harmless: connect fails for a pair already joined, so
    // made counts only new links, and a second call on the same area returns 0.
    const auto unique = Qt::UniqueConnection;
    int made = 0;
    made += bool(connect(v, &REditOrvo::OnCursorMove, this, &TFormEdit::EditorCursorMove, unique));
    made += bool(connect(v, &REditOrvo::OnSelect, this, &TFormEdit::EditorSelect, unique));
    made += bool(connect(v, &REditOrvo::OnFocus, this, &TFormEdit::EditorFocus, unique));
    made +=
        bool(connect(v, &REditOrvo::OnSynchronize, this, &TFormEdit::EditorSynchronize, unique));
    made +=
        bool(connect(v, &REditOrvo::OnMiddleClick, this, &TFormEdit::EditorMiddleClick, unique));
    made += bool(connect(v, &REditOrvo::OnTabPress, this, &TFormEdit::EditorProcessTab, unique));
    made += bool(
        connect(v, &REditOrvo::OnInvalidateRange, this, &TFormEdit::On_InvalidateRange, unique));
    made +=
        bool(connect(v, &REditOrvo::OnInvalidateByte, this, &TFormEdit::On_InvalidateByte, unique));
    made += bool(connect(v, &REditOrvo::OnHighlightStructChanged, this,
                         &TFormEdit::On_HighlightStructChanged, unique));
    made += bool(connect(v, &REditOrvo::OnPushNavigationHistory, this,
                         &TFormEdit::On_PushNavigationHistory, unique));
    made += bool(connect(area->FileBar, &QWidget::customContextMenuRequested, this,
                         &TFormEdit::On_FileBar_customContextMenuRequested, unique));
    made += bool(connect(area->MiniMap, &QWidget::customContextMenuRequested, this,
                         &TFormEdit::On_MiniMap_customContextMenuRequested, unique));
    made += bool(connect(area->Ruler, &QWidget::customContextMenuRequested, this,
                         &TFormEdit::On_Ruler_customContextMenuRequested, unique));
    return made;
}

TFormEdit::~TFormEdit()
{
    RPageHost *host = RPageHost::Get();
    // History entries outlive the page: they keep its name and a frozen text.
    host->NavigationHistory()->DetachPage(this);
    DropSyntaxObjects();
    // The host must not keep, as its current page, a page that is being freed.
    if (host->current == this)
        host->current = nullptr;
    // removeAll drops every occurrence of the page, in case it was listed twice.
    host->pages.removeAll(this);
    ClearFindInFilesIndex();
    UnbindBookmarks();
    // The page's moving ranges are detached in any case, and they are removed from the document
    // only while one is bound.
    if (RMovingRanges *set = DetachPagePositions())
        if (m_file)
            m_file->RemoveMovingRanges(set);
    if (m_file)
        m_file->RemoveView(this);
    ReleaseCompare();
    // The views point at the line index; they go before it does.
    for (RScrollAreaOrvo *area : {ScrollArea, ScrollAreaTop}) {
        area->Editor->SetLineIndex(nullptr);
        area->MiniMap->SetLineIndex(nullptr);
    }
    {
        // textLines is released inside viewStateMutex, so code holding that mutex never sees it
        // vanish midway.
        std::lock_guard<std::mutex> guard(viewStateMutex);
        textLines.reset();
    }
    BindBreakpointLines(nullptr);
    // The line index is released last, once neither view points at it.
    lineIndex.reset();
}

// Returns the new head; null or the current head changes nothing. For A, B, C with head A, moving
// C unlinks it from B and puts it before A, giving C, A, B.
TFormEdit *TFormEdit::MoveToFrontOfRecent(TFormEdit *page, TFormEdit *head)
{
    if (!page || page == head)
        return head;
    if (page->prevRecent)
        page->prevRecent->nextRecent = page->nextRecent;
    if (page->nextRecent)
        page->nextRecent->prevRecent = page->prevRecent;
    page->nextRecent = head;
    if (head)
        head->prevRecent = page;
    page->prevRecent = nullptr;
    return page;
}

// Returns the head after unlinking; removing head A of A, B, C gives B, whose previous link
// becomes null.
TFormEdit *TFormEdit::RemoveFromRecent(TFormEdit *page, TFormEdit *head)
{
    if (!page)
        return head;
    if (page == head)
        head = page->nextRecent;
    if (page->prevRecent)
        page->prevRecent->nextRecent = page->nextRecent;
    if (page->nextRecent)
        page->nextRecent->prevRecent = page->prevRecent;
    return head;
}

void TFormEdit::SetFile(RFile *file)
{
    // The page's positions belong to the document they were set in.
    if (file != m_file)
        if (RMovingRanges *set = DetachPagePositions()) {
            // On a switch to another document, the page's moving ranges leave the old one and
            // every id and mark set in it is reset to -1; setting the same document again keeps
            // them.
            m_file->RemoveMovingRanges(set);
            selectionMarks[0] = selectionMarks[1] = -1;
            searchOriginId = -1;
            replaceHighlightId = -1;
            rememberedRangeId = rememberedCaretId = -1;
            rememberedValid = 0;
        }
    m_file = file;
}

void TFormEdit::BindDocument()
{
    // This needs both a document and an interface; with either one missing it returns without
    // touching the views.
    if (!m_file || !fileInterface)
        return;
    UpdateTitle();
    // Both areas are set up, so the split view shows the same document even while it is hidden.
    for (RScrollAreaOrvo *area : {ScrollArea, ScrollAreaTop}) {
        area->SetupEditor(m_file, this);
        area->MiniMap->SetFileSize(m_file->Size());
    }
    ApplyThemeColors();
    BindBookmarks();
    RefreshCarets();
}

void TFormEdit::RefreshCarets()
{
    // Each view's caret is set again at its own stored position, digit and area, so it is
    // re-applied against the bound document.
    for (REditOrvo *v : {SplitView(), MainView()})
        v->SetCursorPosition(v->caretPos, v->caretDigit, 0, v->caretInTextArea, 1, 0);
}

REditOrvo *TFormEdit::MainView() const
{
    return ScrollArea->Editor;
}

REditOrvo *TFormEdit::SplitView() const
{
    return ScrollAreaTop->Editor;
}

bool TFormEdit::IsTemplateInterface() const
{
    return fileInterface && fileInterface->id == R_INTERFACE_TEMPLATE_ID;
}

bool TFormEdit::IsScriptInterface() const
{
    return fileInterface && fileInterface->id == R_INTERFACE_SCRIPT_ID;
}

bool TFormEdit::IsTextMode() const
{
    return fileInterface && !fileInterface->IsHexMode();
}

bool TFormEdit::IsXmlInterface() const
{
    return fileInterface && fileInterface->id == 11;
}

bool TFormEdit::IsSplitViewShown() const
{
    // isHidden is true only when the area was hidden explicitly, so this answers true even while
    // the page itself is off screen.
    return !ScrollAreaTop->isHidden();
}

bool TFormEdit::IsSynchronizeOn()
{
    return RPageHost::Get()->IsSynchronizeOn();
}

bool TFormEdit::IsCurrentPage()
{
    return RPageHost::Get()->CurrentPage() == this;
}

Rint64 TFormEdit::GetDataSize() const
{
    return m_file ? m_file->Size() : 0;
}

// ---- Edit As switch, file-bar names, current state, tool contexts

void TFormEdit::SetInterface(RFileInterface *fi, bool reset)
{
    // With reset the old interface counts as absent: no text or column state is carried over, and
    // the new interface sets the endian as if it were the first.
    const bool hadInterface = fileInterface && !reset;
    const bool oldText = hadInterface && !fileInterface->IsHexMode();
    const bool hadColumns = hadInterface && currentView->IsColumnSelection();
    if (reset)
        fileInterface = nullptr;
    if (fi != fileInterface) {
        // The endian is taken from an interface only when the page had none; switching between
        // interfaces keeps the page's byte order.
        if (!fileInterface && fi)
            endian = fi->endian ? 1 : 0;
        fileInterface = fi;
    }
    interfaceId = fi ? fi->id : -1;
    if (fi) {
        if (fi->IsHexMode())
            lastHexInterfaceId = fi->id;
        else
            lastTextInterfaceId = fi->id;
        // Mode 0 only marks automatic wrapping as pending; 1 turns wrapping on, and any other mode
        // turns it off.
        if (fi->wordWrapMode == 0)
            autoWrapPending = 1;
        else
            wordWrap = fi->wordWrapMode == 1 ? 1 : 0;
    }
    if (IsCurrentPage())
        RPageHost::Get()->UpdateStatusInterface(this);
    // A column selection collapses when the view changes between text and hex. Old text with a hex
    // interface, or old hex with a text one, puts the caret at the selection start, centred, with
    // nothing selected.
    if (hadColumns && fi && oldText == fi->IsHexMode()) {
        const Rint64 start = GetSelectionStart();
        MoveCaretWithHistory(start, RCaretScroll::Centre);
        SetSelection(start, 0, 0);
    }
    // Runs read whether the page shows text from the published state.
    UpdateViewState();
}

void TFormEdit::SetFileBarTemplate(const QString &name, bool chosen)
{
    // The chosen mark is only ever set here; a repeat of the same name still records it without
    // rebuilding the bar.
    if (chosen)
        templateChosen = true;
    if (name == templateName)
        return;
    templateName = name;
    ++fileBarNameBuilds;
    BuildFileBar();
    // The host's template status is updated only for the current page.
    if (IsCurrentPage())
        RPageHost::Get()->UpdateStatusTemplate(this);
}

void TFormEdit::SetFileBarScript(const QString &name, bool chosen)
{
    if (chosen)
        scriptChosen = true;
    if (name == scriptName)
        return;
    scriptName = name;
    ++fileBarNameBuilds;
    BuildFileBar();
}

void TFormEdit::SetFileBarRunOnFile(const QString &name, bool chosen, TFormEdit *page)
{
    if (chosen)
        runOnFileChosen = true;
    // The target page is refreshed even when the name is unchanged; without a page it is looked up
    // by name.
    runOnFilePage = page ? page : RPageHost::Get()->FindEditorForFile(name);
    if (name == runOnFileName)
        return;
    runOnFileName = name;
    ++fileBarNameBuilds;
    BuildFileBar();
}

void TFormEdit::SetToolEndian(int e)
{
    // While toolEndian is -1 and the requested order equals the page's, it stays -1; any other
    // call stores e.
    if (toolEndian == -1 && e == endian)
        return;
    toolEndian = e;
}

void TFormEdit::SetEndian(REndian order)
{
    // Any order other than Big counts as 0.
    const int e = order == REndian::Big ? 1 : 0;
    if (e == endian)
        return;
    endian = e;
    for (REditOrvo *v : {SplitView(), MainView()})
        v->SetBigEndian(e);
    // The line index is given the character set again, with the new endian, only for
    // CHARSET_UNICODE.
    if (lineIndex && charSetIndex == CHARSET_UNICODE)
        lineIndex->SetCharSet(charSetIndex, endian);
    SetColorsDirty(true);
    emit onInvalidateAll(1);
    if (IsCurrentPage())
        RPageHost::Get()->UpdateStatusEndian(this);
    // A two-byte byte order mark is rewritten to match the new order.
    if (fileInterface && charSetIndex == CHARSET_UNICODE && bomLength == 2)
        RewriteUtf16ByteOrderMark();
}

int TFormEdit::GetViewIndex() const
{
    if (!m_file || !m_file->Pages())
        return -1;
    RList *views = m_file->Pages();
    // Converting this to RDocumentView first makes the comparison use the same base pointer that
    // the document's list holds.
    const RDocumentView *me = this;
    for (int i = 0; i < views->Count; ++i)
        if (static_cast<RDocumentView *>(views->Items[i]) == me)
            return i;
    return -1;
}

void TFormEdit::SetCurrent(bool current)
{
    for (REditOrvo *v : {SplitView(), MainView()})
        v->SetViewActive(current ? 1 : 0);
    // The line index is built lazily, the first time a text-mode page becomes current.
    if (current && IsTextMode() && !lineIndex)
        EnsureLineIndex();
    if (current)
        RPageHost::Get()->AttachVisualize(this);
    else
        RPageHost::Get()->DetachVisualize(this);
}

void TFormEdit::DeleteHistogram()
{
    histogram.reset();
}

void TFormEdit::SetHistogram(std::unique_ptr<RHistogram> record)
{
    histogram = std::move(record);
}

RChecksum *TFormEdit::GetChecksum()
{
    // The checksum is created on first use and owned by the page; after DeleteChecksum the next
    // call makes a fresh one.
    if (!checksum)
        checksum = std::make_unique<RChecksum>();
    return checksum.get();
}

void TFormEdit::DeleteChecksum()
{
    checksum.reset();
}

void TFormEdit::SetCharSetIndex(int index, bool followInterface)
{
    // Only the index and its character set change; the line index is not touched here.
    charSetFollowsInterface = followInterface ? 1 : 0;
    charSetIndex = index;
    charSet = GetCharSet(index);
}

void TFormEdit::On_PushNavigationHistory(RNavReason reason)
{
    // Two places, as for every jump: where the caret was, then where it is.
    RPageHost *host = RPageHost::Get();
    const Rint64 now = GetCursorPosition();
    // A named jump that really moved the caret adds its starting point first: moved from 100 to
    // 500, it records 100 as Plain, then 500 with the reason.
    if (IsNamedReason(reason) && now == caretAfterMove && caretBeforeMove != now)
        host->AddNavigationEntry(this, caretBeforeMove, RNavReason::Plain);
    AddCaretToNavigationHistory(reason);
}

void TFormEdit::AddCaretToNavigationHistory(RNavReason reason)
{
    RPageHost::Get()->AddNavigationEntry(this, GetCursorPosition(), reason);
}

void TFormEdit::OnSetTitle()
{
    // Off the page's thread the title is changed by emitting onSetTitle, which Qt queues to the
    // page's thread.
    if (QThread::currentThread() == thread())
        UpdateTitle();
    else
        emit onSetTitle();
}
