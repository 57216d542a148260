// What the page does after each edit of its document, and the throttled
// repaints that follow. The document itself moves every stored position
// (find hits, bookmarks, breakpoints, compare records, history, marks,
// carets) in its moving-range sets, and the owners of those sets follow the
// edit on their own before the page hears of it; the page only brings what
// it shows up to date. The notification runs on whichever thread edits
// the document (a script edits in the interpreter thread, a replace-all in
// the find thread): everything that touches widgets or panels goes to the
// GUI thread as signals or queued calls.
#include "page/TFormEdit.h"

#include "analysis/RCompare.h"
#include "base/containers/RRangeList.h"
#include "base/files/RSystemUtils.h"
#include "base/text/RCharSetIds.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RMovingRanges.h"
#include "editor/REditOrvo.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "search/RFindRanges.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimerEvent>
#include <algorithm>

namespace {

constexpr Rint64 kRepaintPeriodMs = 100;
constexpr Rint64 kResizeCheckMs = 1000;

// How the page's own positions move with an edit. The replace highlight
// takes bytes inserted at either end, and a delete only cuts it.
constexpr uint32_t kReplaceHighlightRules = RMovingRanges::EndGrowsOnInsert;
// A selection mark stays on an insert at it and is lost when the bytes on
// both sides of it go.
constexpr uint32_t kSelectionMarkRules = RMovingRanges::RemoveWhenTouched;
// The search origin stays on an insert at it, like a caret the typing did
// not come from; a delete cuts it.
constexpr uint32_t kSearchOriginRules = 0;
// The remembered selection takes bytes inserted at its start, not at its
// end; the remembered caret stays on an insert at it. A delete cuts both.
constexpr uint32_t kRememberedRules = 0;

} // namespace

Rint64 TFormEdit::NowMs() const
{
    return editClock ? editClock() : GetElapsedMs();
}

void TFormEdit::SetEditClock(std::function<Rint64()> clock)
{
    editClock = std::move(clock);
}

void TFormEdit::RunOnPageThread(std::function<void()> fn)
{
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

// ---- the document's calls

void TFormEdit::OnDocumentChangedLocked(RChangeKind kind, Rint64 start, Rint64 length)
{
    // Under the document's lock: the line index follows the bytes at once,
    // and its report waits for the notification that follows the unlock.
    // The document has just moved its ranges.
    if (kind == RChangeKind::Insert || kind == RChangeKind::Delete)
        ++movedEdits;
    if (!lineIndex)
        return;
    lastLineReport = lineIndex->OnDocumentChanged(kind, start, length);
    lastLinefeedKind = lineIndex->GetDetectedKind();
}

RChangeRepaint TFormEdit::OnDocumentChanged(RChangeKind kind, Rint64 start, Rint64 length)
{
    return OnDocumentEdit(kind, start, length);
}

void TFormEdit::InvalidateRange(Rint64 from, Rint64 to)
{
    RequestRepaint(from, to);
}

void TFormEdit::SuspendInvalidation(bool suspend)
{
    {
        std::lock_guard<std::recursive_mutex> guard(editStateMutex);
        suspendInvalidation = suspend ? 1 : 0;
    }
    if (!suspend)
        FlushPendingRepaint(true);
}

void TFormEdit::FlushInvalidation(bool force)
{
    FlushPendingRepaint(force);
}

RChangeRepaint TFormEdit::OnDocumentEdit(RChangeKind kind, Rint64 p, Rint64 n)
{
    // The syntax states, then the views' found ranges, which the document
    // moved in their sets (those lock themselves).
    NotifySyntaxEdit(kind, p, n);
    // The Inspector decodes the bytes at the caret: compound edits (tools,
    // a recovery replay) change them too. One refresh per burst of edits.
    if (!inspectorRefreshQueued.exchange(true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                inspectorRefreshQueued = false;
                emit onUpdateInspector();
            },
            Qt::QueuedConnection);
    if (kind == RChangeKind::All)
        return lineIndex ? RChangeRepaint::ToEnd : RChangeRepaint::Range;
    for (REditOrvo *v : {MainView(), SplitView()})
        v->FollowHighlightRanges();
    dataStale = 1;
    colorsStale = 1;

    // The document moved the replace highlight; one an edit emptied goes off.
    const bool moved = kind == RChangeKind::Delete || kind == RChangeKind::Insert;
    const RMovingRanges::Range highlight = moved ? ReplaceHighlight() : RMovingRanges::Range{0, 0};
    bool highlightGone = false;
    RChangeRepaint result = RChangeRepaint::Range;
    {
        std::lock_guard<std::recursive_mutex> guard(editStateMutex);
        if (moved && replaceHighlightActive && highlight.end <= highlight.start) {
            replaceHighlightActive = 0;
            highlightGone = true;
        }

        // The line index was told under the document's lock.
        if (lineIndex) {
            if (lastLineReport.exchange(false))
                result = RChangeRepaint::ToEnd;
            const int detected = lastLinefeedKind.load();
            if (detected != knownLinefeedKind) {
                const bool first = knownLinefeedKind == -2;
                knownLinefeedKind = detected;
                if (!first)
                    RunOnPageThread([this] {
                        if (IsCurrentPage())
                            RPageHost::Get()->UpdateStatusBarCharSet(this);
                    });
            }
        }
    }
    // Carets and selections of the views the edit did not come from keep to
    // their bytes: the other half of a split window, and every view of
    // another window onto the same document. The document moved them in the
    // views' sets; the editing view places its own caret.
    if (moved)
        RunOnPageThread([this] {
            const bool editing = RPageHost::Get()->CurrentPage() == this;
            for (REditOrvo *v : {MainView(), SplitView()})
                if (v)
                    v->FollowDocumentEdit(editing && v == currentView);
        });
    if (highlightGone)
        emit onInvalidateAll(1);
    if (moved)
        CheckResizeAfterEdit();
    // An overwrite of the first bytes may make or break a byte order mark.
    if (kind == RChangeKind::Overwrite && p <= 2 &&
        (charSetIndex == CHARSET_UNICODE || charSetIndex == CHARSET_UTF8))
        RunOnPageThread([this] { DetectByteOrderMark(); });
    return result;
}

void TFormEdit::ShowCompareEdit(RCompare *compare, int side, Rint64 start, Rint64 size)
{
    TFormEdit *page = side ? compare->pageB : compare->pageA;
    TFormEdit *other = side ? compare->pageA : compare->pageB;
    if (!page)
        return;
    // The range lies on the other side: in this page too when it compares
    // with itself.
    if (other) {
        other->SetColorsDirty(true);
        emit other->onInvalidateRange(start, start + size, 1);
    }
    // The compare panel lists the records the edit just moved or split.
    page->RunOnPageThread([page] { RPageHost::Get()->UpdateCompareResults(page); });
}

// ---- repaint throttle

void TFormEdit::RequestRepaint(Rint64 start, Rint64 end)
{
    const bool all = start < 0 && end < 0;
    {
        std::unique_lock<std::recursive_mutex> guard(editStateMutex);
        if (suspendInvalidation) {
            if (!repaintPending) {
                pendingStart = all ? -1 : start;
                pendingEnd = all ? -1 : end;
            } else if (pendingStart >= 0 || pendingEnd >= 0) {
                if (all) {
                    pendingStart = pendingEnd = -1;
                } else {
                    pendingStart = std::min(pendingStart, start);
                    pendingEnd = std::max(pendingEnd, end);
                }
            }
            repaintPending = 1;
            guard.unlock();
            FlushPendingRepaint(false);
            return;
        }
    }
    // A request for everything repaints everything: a range of -1 would be
    // dropped by the views and leave stale bytes on screen.
    if (all)
        emit onInvalidateAll(1);
    else
        emit onInvalidateRange(start, end, 1);
    emit onSetDataSize(m_file ? m_file->Size() : 0);
}

void TFormEdit::FlushPendingRepaint(bool force)
{
    Rint64 start = 0, end = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(editStateMutex);
        if (!repaintPending)
            return;
        const Rint64 now = NowMs();
        if (!force && now - lastRepaintMs < kRepaintPeriodMs)
            return;
        lastRepaintMs = now;
        start = pendingStart;
        end = pendingEnd;
        repaintPending = 0;
    }
    if (start < 0 && end < 0)
        emit onInvalidateAll(1);
    else
        emit onInvalidateRange(start, end, 1);
    emit onSetDataSize(m_file ? m_file->Size() : 0);
}

// ---- replace highlight, find-in-files binding, remembered selection

void TFormEdit::SetReplaceHighlightActive(int active)
{
    active = active ? 1 : 0;
    {
        std::lock_guard<std::recursive_mutex> guard(editStateMutex);
        if (active == replaceHighlightActive)
            return;
        replaceHighlightActive = active;
    }
    emit onInvalidateAll(0);
}

void TFormEdit::SetReplaceHighlight(Rint64 start, Rint64 length)
{
    replaceHighlightId =
        PlacePagePosition(replaceHighlightId.load(), start, start + length, kReplaceHighlightRules);
}

RMovingRanges::Range TFormEdit::ReplaceHighlight() const
{
    const RMovingRanges::Id id = replaceHighlightId.load();
    return id < 0 ? RMovingRanges::Range{0, 0} : PagePosition(id);
}

void TFormEdit::ShowFindInFilesResults(RFindRanges *results, int index)
{
    RFindRanges *own = GetFindRanges();
    own->Clear();
    if (results)
        if (RFindFileEntry *entry = results->GetFile(index))
            own->AppendFileCopy(*entry);
    own->UpdateIndex();
    RFindRanges *before = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(editStateMutex);
        before = findInFilesResults;
        findInFilesResults = results;
        findInFilesIndex = index;
    }
    // The entry's hits move with this document's bytes from now on, and
    // drop what its edits take; the results are shared by the pages that
    // show their entries, so the panels hear of it without a page.
    if (before && before != results)
        before->UnfollowDocument(m_file);
    if (results) {
        results->onHitsRemoved = [] {
            const auto refresh = [] { RPageHost::Get()->UpdateFindResults(nullptr); };
            QCoreApplication *app = QCoreApplication::instance();
            if (!app || QThread::currentThread() == app->thread())
                refresh();
            else
                QMetaObject::invokeMethod(app, refresh, Qt::QueuedConnection);
        };
        results->FollowFile(index, m_file);
    }
    emit onInvalidateAll(0);
}

void TFormEdit::ClearFindInFilesIndex()
{
    RFindRanges *results = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(editStateMutex);
        results = findInFilesResults;
        findInFilesResults = nullptr;
        findInFilesIndex = -1;
    }
    if (results)
        results->UnfollowDocument(m_file);
}

void TFormEdit::RememberSelection()
{
    const Rint64 s = currentView->selectionStart;
    const Rint64 l = std::max<Rint64>(currentView->selectionLength, 0);
    rememberedRangeId = PlacePagePosition(rememberedRangeId, s, s + l, kRememberedRules);
    rememberedCaretId =
        PlacePagePosition(rememberedCaretId, currentView->caretPos, currentView->caretPos,
                          kRememberedRules);
    rememberedValid = rememberedCaretId >= 0 ? 1 : 0;
}

RMovingRanges::Range TFormEdit::RememberedSelection() const
{
    return PagePosition(rememberedRangeId);
}

Rint64 TFormEdit::RememberedCaret() const
{
    return PagePosition(rememberedCaretId).start;
}

void TFormEdit::RestoreSelection()
{
    if (!rememberedValid)
        return;
    rememberedValid = 0;
    const RMovingRanges::Range r = RememberedSelection();
    MoveCaretWithHistory(RememberedCaret(), RCaretScroll::Centre);
    if (r.end > r.start)
        SetSelection(r.start, r.end - r.start, 1);
    else
        SetSelection(GetCursorPosition(), 0, 1);
}

// ---- selection marks

Rint64 TFormEdit::SelectionMark(int end) const
{
    return PagePosition(selectionMarks[end ? 1 : 0]).start;
}

void TFormEdit::SetSelectionMark(int end, Rint64 position)
{
    RMovingRanges::Id &id = selectionMarks[end ? 1 : 0];
    id = PlacePagePosition(id, position, position, kSelectionMarkRules);
}

// ---- search origin

Rint64 TFormEdit::GetSearchOrigin() const
{
    const Rint64 origin = PagePosition(searchOriginId).start;
    return origin >= 0 ? origin : GetCursorPosition();
}

void TFormEdit::SetSearchOrigin(Rint64 pos)
{
    searchOriginId = PlacePagePosition(searchOriginId, pos, pos, kSearchOriginRules);
}

// ---- the page's own moving positions

RMovingRanges *TFormEdit::PagePositions()
{
    // Made and given back on the page's thread; edits on other threads
    // only read through it.
    RMovingRanges *set = pagePositions.load();
    if (!set && m_file) {
        set = m_file->AddMovingRanges();
        pagePositions = set;
    }
    return set;
}

RMovingRanges *TFormEdit::DetachPagePositions()
{
    // Past this the parse thread finds no set to register in.
    std::lock_guard<std::mutex> guard(parseRangesMutex);
    parseRangeIds.clear();
    return pagePositions.exchange(nullptr);
}

RMovingRanges::Id TFormEdit::PlacePagePosition(RMovingRanges::Id id, Rint64 start, Rint64 end,
                                               uint32_t rules)
{
    RMovingRanges *set = PagePositions();
    if (!set)
        return -1;
    if (id < 0)
        return set->AddRange(start, end, rules);
    set->Set(id, start, end);
    return id;
}

RMovingRanges::Range TFormEdit::PagePosition(RMovingRanges::Id id) const
{
    RMovingRanges *set = pagePositions.load();
    if (!set || id < 0)
        return {-1, -1};
    return set->Get(id);
}

// ---- bookmark colours

void TFormEdit::RebuildBookmarkColors()
{
    std::unique_lock<std::recursive_mutex> guard(editStateMutex);
    if (!bookmarkCompile)
        return;
    if (RBookmarkCompile::GetVariableCount(bookmarkCompile) > 0)
        RVariableRows::BuildRowList(bookmarkCompile, 0, 0, 0, 0);
    UpdateBookmarkColors();
    SetColorsDirty(true);
    RPageHost *host = RPageHost::Get();
    if (RBookmarkCompile::GetVariableCount(bookmarkCompile) == 0 && bookmarkRecord) {
        // The last bookmark went: the record leaves the bookmark store, which
        // frees the compile with it, for every page of the document.
        guard.unlock();
        for (TFormEdit *other : BookmarkSharers())
            if (other->bookmarkRecord == bookmarkRecord)
                other->DropBookmarkBinding();
        guard.lock();
        if (gConfig)
            gConfig->RemoveFileBookmarks(bookmarkRecord);
        bookmarkRecord = nullptr;
        bookmarkCompile = nullptr;
        bookmarkColors.reset();
        floatingBookmarkColors.reset();
        guard.unlock();
        host->RefreshBookmarkedFiles();
        emit onInvalidateAll(1);
    } else {
        guard.unlock();
        RefreshSharedBookmarkViews();
    }
    host->RefreshBookmarksIfVisible(this);
}

// ---- resize check

void TFormEdit::CheckResizeAfterEdit()
{
    if (!gConfig || !gConfig->ResizeCharArea)
        return;
    {
        std::lock_guard<std::recursive_mutex> guard(editStateMutex);
        const Rint64 now = NowMs();
        if (now - lastResizeCheckMs < kResizeCheckMs)
            return;
        lastResizeCheckMs = now;
    }
    emit onCheckResize();
}

void TFormEdit::On_CheckResize()
{
    if (!resizeTimerId)
        resizeTimerId = startTimer(int(kResizeCheckMs));
}

void TFormEdit::timerEvent(QTimerEvent *event)
{
    if (resizeTimerId && event->timerId() == resizeTimerId) {
        killTimer(resizeTimerId);
        resizeTimerId = 0;
        // The address column grows with the document.
        currentView->UpdateGeometry();
        currentView->update();
        ++resizeRecomputes;
        return;
    }
    REditPage::timerEvent(event);
}
