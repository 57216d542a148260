// Finding in template results (on the find worker) and selecting the
// variable that covers a file position (on the GUI thread).
#include "results/RTemplateView.h"

#include "base/RResult.h"
#include "base/containers/RList.h"
#include "base/text/RFormat.h"
#include "base/threads/RProgress.h"
#include "base/threads/RThread.h"
#include "lang/builtins/RVariableFind.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "search/RFindSettings.h"


#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// Match types: kNameMatch tests the name column and splits "name=value" text, kCommentMatch tests
// the comment column, and any other type tests the value column.
constexpr int kNameMatch = 15;
constexpr int kCommentMatch = 17;
// Rows copied or freed between two progress reports.
constexpr int kProgressBatch = 256;
// 2 MiB. A row copy at least this large gets storage aligned to it, with its size rounded up to a
// multiple of it.
constexpr size_t kHugePage = size_t(2) << 20;
// Rows tested under one hold of the results lock (and one progress report).
constexpr int kLockBatch = 64;

// Two rows are the same node when they show the same variable at the same position and size.
// HighlightNode uses this to find a stored path's rows in the view's own list, whose row objects
// are not the search's copies.
bool SameRow(const RVariableRow *a, const RVariableRow *b)
{
    return a->Variable == b->Variable && a->Position == b->Position && a->Size == b->Size;
}

// The search's own copy of the view's rows: the copies sit in one block,
// rows that opening adds are allocated one by one.
class RSearchRows
{
public:
    // Holds the copies that sit in block as well as the rows that CheckOpenHierarchy adds during
    // the search; Free tells the two apart by address.
    RList rows;

    // Returns false when allocation fails or the search is cancelled or stopped. The caller calls
    // Free either way, which releases whatever rows were appended.
    bool Copy(const RList *from, RProgress *progress, const std::atomic<int> &stop)
    {
        const int count = from->Count;
        // Rows are plain records: copied into raw storage, not constructed
        // twice. Large copies ask for huge pages: faulting in a fresh block
        // page by page costs more than the copy itself.
        const size_t bytes = sizeof(RVariableRow) * size_t(count);
        if (bytes >= kHugePage) {
            // Example: 3 MiB of rows rounds up to 4 MiB, since aligned_alloc takes a size that is
            // a multiple of the alignment.
            const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            void *raw = std::aligned_alloc(kHugePage, rounded);
            // madvise is only a hint and its result is not checked; a block without huge pages is
            // used the same way.
            if (raw)
                madvise(raw, rounded, MADV_HUGEPAGE);
            block.reset(static_cast<RVariableRow *>(raw));
        } else {
            // At least one byte, so an empty list still gets a block and the copy does not fail.
            block.reset(static_cast<RVariableRow *>(std::malloc(std::max<size_t>(bytes, 1))));
        }
        if (!block)
            return false;
        // Recorded so that Free can tell copies in the block from rows added later.
        blockSize = count;
        rows.SetCapacity(count);
        for (int i = 0; i < count; ++i) {
            // Each copy is constructed in its own slot of the block and appended in the same order
            // as the view's rows.
            RVariableRow *copy = new (block.get() + i) RVariableRow(*from->At<RVariableRow>(i));
            rows.Append(copy);
            // One report and one cancel check every kProgressBatch rows. With 1000 rows this gives
            // three reports of 256, and the final report adds the remaining 232.
            if ((i + 1) % kProgressBatch == 0) {
                progress->Update(kProgressBatch);
                if (progress->IsCancelled() || stop.load(std::memory_order_relaxed))
                    return false;
            }
        }
        // The remainder not yet reported, so a whole copy adds exactly count to the progress.
        progress->Update(count % kProgressBatch);
        return true;
    }

    void Free(RProgress *progress, bool report)
    {
        // With no block, first and end are both null, so every row falls outside the range and is
        // deleted.
        const RVariableRow *first = block.get(), *end = first ? first + blockSize : first;
        for (int i = 0; i < rows.Count; ++i) {
            RVariableRow *row = rows.At<RVariableRow>(i);
            // Rows inside the block go with the block; rows added by opening were allocated one by
            // one.
            if (row < first || row >= end)
                delete row;
            // The caller passes report as false for a cancelled search; then Free makes no
            // progress reports.
            if (report && (i + 1) % kProgressBatch == 0)
                progress->Update(kProgressBatch);
        }
        if (report)
            progress->Update(rows.Count % kProgressBatch);
        rows.Clear();
        // The block is released last, after the list no longer points into it.
        block.reset();
    }

private:
    struct RawDelete
    {
        void operator()(RVariableRow *p) const { std::free(p); }
    };
    // The memory comes from malloc or aligned_alloc, so it is released with free.
    std::unique_ptr<RVariableRow, RawDelete> block;
    int blockSize = 0;
};

// Marks a search as running on a view so that rebinding or deleting the
// view waits for it.
class RSearchMark
{
public:
    // Counts the search and publishes its progress under the mutex, so that StopFindInResults can
    // cancel it.
    RSearchMark(std::mutex &mutex, std::condition_variable &ended, int &running,
                RProgress *&slot, RProgress *progress)
        : mutex(mutex), ended(ended), running(running), slot(slot)
    {
        std::lock_guard<std::mutex> guard(mutex);
        ++running;
        slot = progress;
    }
    ~RSearchMark()
    {
        std::lock_guard<std::mutex> guard(mutex);
        // The slot is cleared only when no search is left running.
        if (--running == 0)
            slot = nullptr;
        // Wakes StopFindInResults, which waits until the count reaches zero.
        ended.notify_all();
    }

private:
    std::mutex &mutex;
    std::condition_variable &ended;
    int &running;
    RProgress *&slot;
};

// Takes the results lock, giving up when the search is stopped meanwhile: a
// GUI thread that holds the lock may be waiting for this search to end.
template <typename Stopped>
bool LockUnlessStopped(std::unique_lock<std::recursive_mutex> &lock, const Stopped &stopped)
{
    // Uses try_lock and retries every 200 microseconds, checking stopped() between tries.
    while (!lock.try_lock()) {
        if (stopped())
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace

// ---- find on the worker

int RTemplateView::RunFindJob(RTemplateView *view, RThreadFind *thread, int mode)
{
    RFindThreadEngine *engine = thread ? thread->GetEngine() : nullptr;
    if (!view || !engine)
        return -1;
    const RFindSettings *settings = thread->GetSettings();
    // The settings are copied; missing settings give default options.
    const RFindSettingsData options =
        settings ? static_cast<const RFindSettingsData &>(*settings) : RFindSettingsData();
    return view->FindInResults(mode, engine->GetPreparedFindText(), options,
                               thread->GetJobDirection(), thread->IsJobIncremental(),
                               thread->IsJobCount());
}

// Blocks the caller until every running search on this view has ended.
void RTemplateView::StopFindInResults()
{
    std::unique_lock<std::mutex> guard(findMutex);
    if (!findRunning)
        return;
    // findStop reaches the checks between batches, and Cancel reaches the progress that the search
    // polls.
    findStop.store(1);
    if (findProgress)
        findProgress->Cancel();
    findEnded.wait(guard, [this] { return findRunning == 0; });
    // Cleared only after all searches have ended, so the next search starts unstopped.
    findStop.store(0);
}

// Loops because a search may start between the stop and the taking of the lock. It returns holding
// the results lock with no search running.
std::unique_lock<std::recursive_mutex> RTemplateView::StopFindAndLock()
{
    for (;;) {
        StopFindInResults();
        std::unique_lock<std::recursive_mutex> lock(RVariableRows::ViewLock());
        std::lock_guard<std::mutex> guard(findMutex);
        // A search that began meanwhile waits for the lock: stop it too.
        if (!findRunning)
            return lock;
    }
}

// Only name matching splits the text: "size=4" gives name "size" and value "4", and "size" gives
// only a name. Other match types take the whole text as the value.
void RTemplateView::ParseMatchString(int matchType, const QString &text, QString &name,
                                     QString &value)
{
    name.clear();
    value.clear();
    if (matchType != kNameMatch) {
        value = text;
        return;
    }
    // The first '=' splits, so "a=b=c" gives name "a" and value "b=c".
    const int equals = int(text.indexOf(QLatin1Char('=')));
    if (equals < 0) {
        name = text;
        return;
    }
    name = text.left(equals);
    value = text.mid(equals + 1);
}

// Reads the cell text from the given list, which is the search's copy, not the view's. Columns
// other than name, value and comment give an empty string.
QString RTemplateView::FindCellText(RList *rows, int column, int row)
{
    switch (column) {
    case 0: {
        QString name =
            RRowTexts::GetRowName(results, rows, row, Format(0) != 10001, page, true);
        // In bookmark mode a row without a name is matched as "(bookmark)".
        if (bookmarkMode && name.isEmpty())
            name = QStringLiteral("(bookmark)");
        return name;
    }
    case 1:
        return RRowTexts::GetRowValue(results, rows, row, Format(1), document,
                                      page ? page->GetCharSetIndex() : CHARSET_ANSI);
    case 6:
        return RRowTexts::GetRowComment(results, rows, row,
                                        page ? page->GetCharSetIndex() : CHARSET_ANSI);
    default:
        return QString();
    }
}

bool RTemplateView::MatchString(RList *rows, int row, int matchType, const QString &pattern,
                                const RFindSettingsData &options, int &fullMatches)
{
    const int column = matchType == kNameMatch ? 0 : matchType == kCommentMatch ? 6 : 1;
    return MatchVariableText(FindCellText(rows, column, row), pattern, options.MatchCase != 0,
                             options.WholeWord != 0, &fullMatches);
}

// A row matches only when every non-empty part matches. Name matching with both parts empty
// matches nothing.
bool RTemplateView::MatchString(RList *rows, int row, int matchType, const QString &name,
                                const QString &value, const RFindSettingsData &options,
                                int &fullMatch)
{
    int compared = 0, full = 0;
    fullMatch = 0;
    if (matchType == kCommentMatch) {
        // An empty text matches every comment.
        if (value.isEmpty())
            return true;
        ++compared;
        if (!MatchString(rows, row, kCommentMatch, value, options, full))
            return false;
    } else {
        if (!name.isEmpty()) {
            ++compared;
            if (!MatchString(rows, row, kNameMatch, name, options, full))
                return false;
        }
        if (!value.isEmpty()) {
            ++compared;
            // kNameMatch + 1 is neither the name nor the comment type, so it selects the value
            // column.
            if (!MatchString(rows, row, kNameMatch + 1, value, options, full))
                return false;
        }
        if (!compared)
            return false;
    }
    // fullMatch stays 0 on every path that returns false.
    fullMatch = full == compared ? 1 : 0;
    return true;
}

// Opens a closed row in the search's list and shifts index and startRow when they lie after it, so
// they keep pointing at the same rows. Returns true only when rows were added.
bool RTemplateView::CheckOpenHierarchy(RList *rows, int row, int &index, int &startRow,
                                       RProgress *progress)
{
    if (RVariableRows::GetRowExpandState(results, rows, row) != 0)
        return false;
    const int before = rows->Count;
    RVariableRows::ExpandRow(results, rows, row, 1, rowSet, 0);
    // Example: opening row 5 adds 3 members, and startRow 10 moves to 13. An index equal to the
    // row stays put, since the members follow it.
    const int added = rows->Count - before;
    if (added <= 0)
        return false;
    if (index > row)
        index += added;
    if (startRow > row)
        startRow += added;
    // Each added row counts twice, once for being tested and once for being freed.
    if (progress)
        progress->AddTotal(2 * Rint64(added));
    return true;
}

// Walks back from the found row, taking the nearest row at each smaller depth. This yields its
// chain of parents from the top level down. Example: depths 0,1,1,2 found at index 3 give rows 0,
// 2 and 3.
int RTemplateView::StoreFoundNode(RList *rows, int row, int fullMatch)
{
    RList path;
    int wanted = rows->At<RVariableRow>(row)->Depth();
    for (int i = row; i >= 0 && wanted >= 0; --i) {
        RVariableRow *r = rows->At<RVariableRow>(i);
        if (r->Depth() != wanted)
            continue;
        path.Insert(0, r);
        --wanted;
    }
    if (page) {
        page->SetStoredFoundNode(&path, fullMatch);
        return 0;
    }
    // No page to keep it: the view keeps its own copy.
    auto own = std::make_unique<RList>();
    // The search's rows are freed when FindInResults returns, so the view keeps copies of its own
    // and releases any earlier path first.
    for (int i = 0; i < path.Count; ++i)
        own->Append(new RVariableRow(*path.At<RVariableRow>(i)));
    if (ownFoundNode)
        RVariableRows::ClearRows(ownFoundNode.get());
    ownFoundNode = std::move(own);
    ownFoundFullMatch = fullMatch;
    return 0;
}

// Copies the rows and tests the start row under the results lock, then walks the copy while
// holding the lock only for short batches. Returns R_CANCELLED, or -1 when nothing is found. A
// match returns 0, or 100 if the search wrapped; find all returns the count, and a match only at
// the start row returns R_NO_OTHER_OCCURRENCE.
int RTemplateView::FindInResults(int matchType, const QString &text,
                                 const RFindSettingsData &options, int direction,
                                 int currentRowCounts, int findAll)
{
    RProgress *progress = RProgress::GetForThread();
    // The mark lasts until the return, so StopFindInResults also waits for the copy to be freed.
    RSearchMark mark(findMutex, findEnded, findRunning, findProgress, progress);
    const auto cancelled = [&] {
        return progress->IsCancelled() || findStop.load(std::memory_order_relaxed);
    };
    // Begun before anything waits on it: beginning clears the cancel request
    // with which the thread stopped its previous job.
    progress->BeginLocal(0);
    std::unique_lock<std::recursive_mutex> lock(RVariableRows::ViewLock(), std::defer_lock);
    if (!LockUnlessStopped(lock, cancelled)) {
        progress->End();
        return R_CANCELLED;
    }
    // A path left from an earlier search is not shown for this one.
    if (page)
        page->SetStoredFoundNode(nullptr, 0);
    else if (ownFoundNode) {
        RVariableRows::ClearRows(ownFoundNode.get());
        ownFoundNode.reset();
    }
    RList *viewRows = GetRows();
    // Checked after the old path is cleared, so an empty view drops it too.
    if (!results || !viewRows || viewRows->Count == 0) {
        progress->End();
        return -1;
    }
    int startRow = 0;
    if (!findAll) {
        startRow = findCurrentRow.load();
        // An out-of-range current row falls back to row 0.
        if (startRow < 0 || startRow >= viewRows->Count)
            startRow = 0;
    }
    // Three units per row: copying, testing and freeing.
    progress->AddTotal(3 * Rint64(viewRows->Count));
    RSearchRows copy;
    // Cancellation is checked again because Copy checks only every kProgressBatch rows.
    if (!copy.Copy(viewRows, progress, findStop) || cancelled()) {
        lock.unlock();
        copy.Free(progress, false);
        progress->End();
        return R_CANCELLED;
    }
    RList *rows = &copy.rows;

    QString name, value;
    ParseMatchString(matchType, text, name, value);
    int fullMatch = 0;
    // The start row is tested while the lock from the copy is still held.
    const bool startMatches = MatchString(rows, startRow, matchType, name, value, options, fullMatch);
    lock.unlock();

    int result = -1;
    // The walk stops on reaching startRow without testing it again, so a match there is counted
    // here.
    int found = startMatches ? 1 : 0;
    if (!findAll && startMatches && currentRowCounts) {
        StoreFoundNode(rows, startRow, fullMatch);
        result = 0;
    } else {
        // Find all walks every row once, whatever the direction.
        if (findAll)
            direction = 1;
        const bool wrap = options.AllowWrapping != 0;
        bool wrapped = false;
        int index = startRow;
        int tested = 0;
        // Other readers of the results (the views, the page's hints) wait
        // while rows are opened or their texts are built; they get in
        // between short batches of rows.
        std::unique_lock<std::recursive_mutex> rowLock(RVariableRows::ViewLock(),
                                                             std::defer_lock);
        for (;;) {
            // Every kLockBatch rows the lock is released and taken again, with one progress
            // report. The first pass only takes it.
            if (tested++ % kLockBatch == 0) {
                if (rowLock.owns_lock()) {
                    rowLock.unlock();
                    progress->Update(kLockBatch);
                }
                if (cancelled() || !LockUnlessStopped(rowLock, cancelled)) {
                    result = R_CANCELLED;
                    break;
                }
            }
            if (direction == 1) {
                // Going forward, a row's members are opened before stepping, so they come right
                // after it and are tested next.
                CheckOpenHierarchy(rows, index, index, startRow, progress);
                if (++index >= rows->Count) {
                    if (!wrap || wrapped)
                        break;
                    index = 0;
                    wrapped = true;
                }
            } else {
                if (--index < 0) {
                    if (!wrap || wrapped)
                        break;
                    index = rows->Count - 1;
                    wrapped = true;
                }
                // Backwards, a node is entered from its end.
                for (;;) {
                    const int before = rows->Count;
                    if (!CheckOpenHierarchy(rows, index, index, startRow, progress))
                        break;
                    index += rows->Count - before;
                }
            }
            // Back at startRow the walk ends, since that row was tested before the walk began.
            if (index == startRow)
                break;
            if (!MatchString(rows, index, matchType, name, value, options, fullMatch))
                continue;
            if (findAll) {
                ++found;
                continue;
            }
            StoreFoundNode(rows, index, fullMatch);
            result = wrapped ? 100 : 0;
            break;
        }
        if (rowLock.owns_lock())
            rowLock.unlock();
        // Nothing found in the walk: find all gives its count, and a match only at the start row
        // gives R_NO_OTHER_OCCURRENCE.
        if (result == -1) {
            if (findAll)
                result = found;
            else if (startMatches)
                result = R_NO_OTHER_OCCURRENCE;
        }
    }
    const bool wasCancelled = result == R_CANCELLED;
    copy.Free(progress, !wasCancelled);
    progress->End();
    return result;
}

// ---- showing what was found (GUI thread)

void RTemplateView::SelectFoundRow(int row, int focus)
{
    if (focus)
        setFocus(Qt::OtherFocusReason);
    // Keeps the current column, clamped to the model's columns; -1, with no current index, becomes
    // 0.
    const int column = qMax(0, currentIndex().column());
    const QModelIndex index = tableModel->index(row, qMin(column, tableModel->columnCount() - 1));
    setCurrentIndex(index);
    scrollTo(index);
}

// Matches the path's entries in order against the view's rows. Each matched entry other than the
// last is opened if closed, so its members follow it and the next entry can be found further down.
// Returns 1 when the last entry is selected, 0 otherwise, and -1 without rows.
int RTemplateView::HighlightNode(RList *path, int autoOpen)
{
    std::lock_guard<std::recursive_mutex> lock(RVariableRows::ViewLock());
    RList *rows = GetRows();
    if (!results || !rows || rows->Count == 0)
        return -1;
    if (!path || path->Count == 0)
        return 0;
    int wanted = 0;
    bool opened = false;
    int result = 0;
    for (int i = 0; i < rows->Count; ++i) {
        if (!SameRow(rows->At<RVariableRow>(i), path->At<RVariableRow>(wanted)))
            continue;
        if (wanted == path->Count - 1) {
            // The model is refreshed before selecting, so that it has the opened rows.
            if (opened)
                Refresh();
            opened = false;
            SelectFoundRow(i, 0);
            result = 1;
            break;
        }
        if (RVariableRows::GetRowExpandState(results, rows, i) == 0) {
            // Without autoOpen, a closed ancestor ends the walk with 0.
            if (!autoOpen)
                break;
            RVariableRows::ExpandRow(results, rows, i, 1, rowSet, 0);
            opened = true;
        }
        ++wanted;
    }
    // The model follows every row that was opened, found or not.
    if (opened)
        Refresh();
    return result;
}

int RTemplateView::HighlightFoundNode(TFormEdit *jobPage, int incremental)
{
    // The path is where the search stored it: the bound page, or the view.
    TFormEdit *holder = jobPage && jobPage->GetStoredFoundNode() ? jobPage : page;
    // The stored path is used once and cleared afterwards, found or not.
    RList *path = holder ? holder->GetStoredFoundNode() : ownFoundNode.get();
    const int full = holder ? holder->GetStoredFoundFullMatch() : ownFoundFullMatch;
    if (!results || ListCount() == 0 || !path || path->Count == 0)
        return -1;
    // Closed ancestors are opened for a full match or for a search that is not incremental.
    const int result = HighlightNode(path, full || !incremental);
    // The search may have opened structs whose members colour the page.
    FlushPageRepaint();
    if (!incremental && result != 1 && RPageHost::Get())
        RPageHost::Get()->ShowStatusWarning(
            QStringLiteral("Internal error: Node could not be located."));
    if (holder) {
        holder->ClearStoredFoundNode();
    } else {
        RVariableRows::ClearRows(ownFoundNode.get());
        ownFoundNode.reset();
    }
    return result;
}

// Walks the rows for the deepest one whose byte range holds the position, opening each covering
// row so that its members are tested next. Example: position 10 in a struct at 8 of size 8
// matches, since 10 - 8 = 2 is below 8; only rows deeper than the struct are tested after it.
int RTemplateView::SelectVariableAtPosition(Rint64 position, int focus)
{
    if (!results)
        return -1;
    std::unique_lock<std::recursive_mutex> lock(RVariableRows::ViewLock());
    RList *rows = GetRows();
    int best = -1, wantedDepth = 0;
    bool opened = false;
    for (int i = 0; rows && i < rows->Count; ++i) {
        const RVariableRow *r = rows->At<RVariableRow>(i);
        // A local variable has no bytes in the file.
        if ((r->Variable && (r->Variable->Flags & VF_LOCAL)) || r->Depth() < wantedDepth ||
            position < r->Position || position - r->Position >= r->Size)
            continue;
        best = i;
        wantedDepth = r->Depth() + 1;
        if (RVariableRows::GetRowExpandState(results, rows, i) == 0) {
            RVariableRows::ExpandRow(results, rows, i, 1, rowSet, 0);
            opened = true;
        }
    }
    // No listed row covers the position: the results give the path to it, which is highlighted
    // with opening allowed.
    if (best < 0) {
        RList path;
        RVariableRows::FindRowAtPosition(results, position, &path);
        if (path.Count > 0 && HighlightNode(&path, 1) == 1)
            best = currentIndex().row();
        RVariableRows::ClearRows(&path);
    }
    RPageHost *host = RPageHost::Get();
    if (best < 0) {
        if (opened)
            Refresh();
        if (host)
            host->ShowStatusWarning(
                FormatString("No template variable found at position %lld [%llXh].",
                                  (long long)position, (unsigned long long)position));
        return -1;
    }
    Refresh();
    // The name is read while the lock still holds the rows.
    const QString name = RRowTexts::GetRowName(results, rows, best, true, page, false);
    lock.unlock();
    // Selecting the row selects its bytes, which reports the selection: the
    // message comes after it, so that it is the one left to read.
    SelectFoundRow(best, focus);
    if (host)
        host->ShowStatusMessage(FormatString(
            "Template variable %s found at position %lld [%llXh].", name.toUtf8().constData(),
            (long long)position, (unsigned long long)position));
    return 0;
}

// Selects the row when it is valid and matches the position, when no position is given, or when it
// is an allowed local row. Otherwise it searches by position, unless the row is invalid and no
// position is given, which returns -1.
int RTemplateView::SelectRow(int row, Rint64 position, int focus, int allowLocal)
{
    RList *rows = GetRows();
    const bool valid = rows && row >= 0 && row < rows->Count;
    if (valid && (position == -1 || rows->At<RVariableRow>(row)->Position == position ||
                  (allowLocal && IsLocalRow(row)))) {
        SelectFoundRow(row, focus);
        return 1;
    }
    if (!valid && position == -1)
        return -1;
    return SelectVariableAtPosition(position, focus);
}
