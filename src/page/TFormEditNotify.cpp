// Keeping the page's stored positions in step with every edit of its
// document, and the throttled repaints that follow. The notification runs
// on whichever thread edits the document (a script edits in the interpreter
// thread, a replace-all in the find thread): positions are shifted there
// under the page's edit-state lock, and everything that touches widgets or
// panels goes to the GUI thread as signals or queued calls.
#include "page/TFormEdit.h"

#include "analysis/RCompare.h"
#include "base/containers/RRangeList.h"
#include "base/files/RSystemUtils.h"
#include "base/text/RCharSetIds.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RBreakpoints.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "search/RFindRanges.h"

#include <QThread>
#include <QTimerEvent>
#include <algorithm>

namespace {

constexpr Rint64 kRepaintPeriodMs = 100;
constexpr Rint64 kResizeCheckMs = 1000;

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

void TFormEdit::OnDocumentChangedLocked(int kind, Rint64 start, Rint64 length)
{
    // Under the document's lock: the line index follows the bytes at once,
    // and its report waits for the notification that follows the unlock.
    if (!lineIndex)
        return;
    lastLineReport = lineIndex->OnDocumentChanged(kind, start, length);
    lastLinefeedKind = lineIndex->GetDetectedKind();
}

int TFormEdit::OnDocumentChanged(int kind, Rint64 start, Rint64 length)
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

int TFormEdit::OnDocumentEdit(int kind, Rint64 p, Rint64 n)
{
    // The syntax states, then the views' own range lists (those lock
    // themselves).
    NotifySyntaxEdit(kind, p, n);
    if (kind != 0)
        for (REditOrvo *v : {MainView(), SplitView()})
            v->ShiftHighlightRanges(kind, p, n);
    if (kind == 0) {
        RPageHost::Get()->NavigationHistory()->AdjustForEdit(this, kind, p, n);
        return lineIndex ? 1 : 0;
    }
    dataStale = 1;
    colorsStale = 1;

    bool highlightGone = false;
    int result = 0;
    bool compareChanged = false;
    Rint64 compareStart = 0, compareSize = 0;
    TFormEdit *otherPage = nullptr;
    int bookmarksChanged = 0;
    bool breakpointsChanged = false;
    {
        std::lock_guard<std::recursive_mutex> guard(editStateMutex);
        if ((kind == 1 || kind == 2) && replaceHighlightActive) {
            AdjustReplaceHighlight(kind, p, n);
            if (replaceHighlightLength <= 0) {
                replaceHighlightActive = 0;
                highlightGone = true;
            }
        }

        // The line index was told under the document's lock.
        if (lineIndex) {
            result = lastLineReport.exchange(0);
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

        // The document moved the find hits; those its delete took go
        // from the counts and rows.
        if (kind == RFile::ChangeDelete) {
            if (findRanges)
                findRanges->TakeRemovedHits();
            if (findInFilesResults && findInFilesIndex >= 0)
                findInFilesResults->TakeRemovedHits();
        }
        if (compare) {
            const int side = compare->pageA == this ? 0 : 1;
            if (kind == 1)
                compareChanged = compare->OnDelete(p, n, side, &compareStart, &compareSize);
            else if (kind == 2)
                compareChanged = compare->OnInsert(p, n, side, &compareStart, &compareSize);
            else
                compareChanged = compare->OnOverwrite(p, n, side, &compareStart, &compareSize);
            otherPage = side == 0 ? compare->pageB : compare->pageA;
        }

        // Shared by the document's pages: shifted once, by the page that
        // holds the record.
        if (ShiftsBookmarks() && !BookmarkShiftSuppressed()) {
            if (kind == 1) {
                bookmarksChanged = RBookmarkCompile::OnBytesDeleted(bookmarkCompile, p, n);
                // Rows of a deleted bookmark would point at freed records.
                if (bookmarksChanged & 2)
                    RVariableRows::FreeRowLists(bookmarkCompile);
            }
            else if (kind == 2)
                bookmarksChanged = RBookmarkCompile::OnBytesInserted(bookmarkCompile, p, n);
            else
                bookmarksChanged = RBookmarkCompile::OnBytesOverwritten(bookmarkCompile);
        }
        // Shared by the document's pages: shifted once, by the page whose
        // line index it follows.
        if (breakpointList && breakpointList->lineIndex == lineIndex.get()) {
            if (kind == 1)
                breakpointsChanged = breakpointList->ShiftForDelete(p, n);
            else if (kind == 2)
                breakpointsChanged = breakpointList->ShiftForInsert(p, n);
        }

        if (kind == 1 || kind == 2) {
            AdjustSelectionMarks(kind, p, n);
            AdjustRememberedSelection(kind, p, n);
        }
    }
    // Carets and selections of the views the edit did not come from keep to
    // their bytes: the other half of a split window, and every view of
    // another window onto the same document. The editing view places its
    // own caret.
    if (kind == 1 || kind == 2)
        RunOnPageThread([this, kind, p, n] {
            const bool editing = RPageHost::Get()->CurrentPage() == this;
            for (REditOrvo *v : {MainView(), SplitView()})
                if (v && !(editing && v == currentView))
                    v->AdjustForEdit(kind, p, n);
        });
    if (highlightGone)
        emit onInvalidateAll(1);
    if (bookmarksChanged)
        RunOnPageThread([this] { RebuildBookmarkColors(); });
    if (breakpointsChanged)
        RunOnPageThread(
            [this] { RPageHost::Get()->RefreshBreakpoints(this); });
    if (kind == 1 || kind == 2)
        CheckResizeAfterEdit();
    if (kind == 3 && p <= 2 && (charSetIndex == CHARSET_UNICODE || charSetIndex == CHARSET_UTF8))
        RunOnPageThread([this] { DetectByteOrderMark(); });
    if (compareChanged && otherPage && otherPage != this) {
        otherPage->SetColorsDirty(true);
        emit otherPage->onInvalidateRange(compareStart, compareStart + compareSize, 1);
    }
    // The compare panel lists the records the edit just moved or split.
    if (compareChanged)
        RunOnPageThread(
            [this] { RPageHost::Get()->UpdateCompareResults(this); });
    RPageHost::Get()->NavigationHistory()->AdjustForEdit(this, kind, p, n);
    return result;
}

// ---- shifting rules

void TFormEdit::AdjustReplaceHighlight(int kind, Rint64 p, Rint64 n)
{
    std::lock_guard<std::recursive_mutex> guard(editStateMutex);
    Rint64 &s = replaceHighlightStart;
    Rint64 &l = replaceHighlightLength;
    if (kind == 1) {
        const Rint64 end = s + l;
        if (p + n <= s) {
            s -= n; // before the range
        } else if (p >= s && p + n <= end) {
            l -= n; // inside
        } else if (p >= s && p < end) {
            l = p - s; // covers the end
        } else if (p < s && p + n < end) {
            l = end - (p + n); // covers the start
            s = p;
        } else if (p < s) {
            s = p; // the whole range is gone
            l = 0;
        }
    } else if (kind == 2) {
        if (p < s)
            s += n;
        else if (p <= s + l)
            l += n; // an insert at the end grows it
    }
}

void TFormEdit::AdjustSelectionMarks(int kind, Rint64 p, Rint64 n)
{
    std::lock_guard<std::recursive_mutex> guard(editStateMutex);
    for (Rint64 *m : {&markStart, &markEnd}) {
        if (*m < 0 || p >= *m)
            continue; // a mark at p stays
        if (kind == 1)
            *m = *m < p + n ? -1 : *m - n;
        else if (kind == 2)
            *m += n;
    }
}

void TFormEdit::AdjustRememberedSelection(int kind, Rint64 p, Rint64 n)
{
    std::lock_guard<std::recursive_mutex> guard(editStateMutex);
    Rint64 &c = rememberedCaret;
    Rint64 &s = rememberedStart;
    Rint64 &l = rememberedLength;
    if (kind == 1) {
        if (p < c)
            c = c < p + n ? p : c - n;
        if (p >= s && p < s + l) {
            l = p + n < s + l ? l - n : p - s;
        } else if (p + n < s) {
            s -= n;
        } else if (p < s && p + n > s + l) {
            l = 0;
        } else if (p < s) {
            // The delete ends inside the range.
            l = s + l - (p + n);
            s = p;
        }
    } else if (kind == 2) {
        if (p < c)
            c += n;
        if (p < s)
            s += n;
        else if (p < s + l)
            l += n; // an insert at the end does not grow it
    }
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
    std::lock_guard<std::recursive_mutex> guard(editStateMutex);
    replaceHighlightStart = start;
    replaceHighlightLength = length;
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
    // The entry's hits move with this document's bytes from now on.
    if (before && before != results)
        before->UnfollowDocument(m_file);
    if (results)
        results->FollowFile(index, m_file);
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
    std::lock_guard<std::recursive_mutex> guard(editStateMutex);
    rememberedStart = currentView->selectionStart;
    rememberedLength = std::max<Rint64>(currentView->selectionLength, 0);
    rememberedCaret = currentView->caretPos;
    rememberedValid = 1;
}

void TFormEdit::RestoreSelection()
{
    Rint64 s = 0, l = 0, c = 0;
    {
        std::lock_guard<std::recursive_mutex> guard(editStateMutex);
        if (!rememberedValid)
            return;
        rememberedValid = 0;
        s = rememberedStart;
        l = rememberedLength;
        c = rememberedCaret;
    }
    MoveCaretWithHistory(c, 2, 0);
    if (l > 0)
        SetSelection(s, l, 1);
    else
        SetSelection(GetCursorPosition(), 0, 1);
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
