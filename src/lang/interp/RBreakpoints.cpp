/*
 * Keeps per-file breakpoint lists and their stored form. Each list holds line numbers in
 * increasing order, with a parallel mark per line. While a list is bound to a document through
 * SetLineIndex, each mark is a point in that document's moving set, and the watch callback turns
 * moved points back into line numbers. Unbound, a mark just keeps the stored position.
 * RBreakpointSets owns one list per file name plus a separate run-to-cursor list.
 */
#include "lang/interp/RBreakpoints.h"
#include "base/streams/RStream.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RMovingRanges.h"

#include <algorithm>
#include <utility>

namespace {

// A breakpoint sits at the start of its line: an insert there puts the new
// bytes before it without moving it to another line, and a delete taking
// that first byte takes the breakpoint with it.
constexpr uint32_t kBreakpointRules = RMovingRanges::RemoveWhenTouched | RMovingRanges::CoverAtStart;

} // namespace

RBreakpointList::~RBreakpointList()
{
    // Clear releases each point while the moving set is still held; Unbind then gives the set
    // back.
    Clear();
    Unbind();
}

Rint64 RBreakpointList::PositionOf(Rint64 line) const
{
    // Both helpers return -1 without a line index, and Place turns -1 into "no point".
    return lineIndex ? lineIndex->GetLineStart(line) : -1;
}

Rint64 RBreakpointList::LineOf(Rint64 position) const
{
    return lineIndex ? lineIndex->GetLineOfAddress(position) : -1;
}

Rint64 RBreakpointList::GetPosition(int index) const
{
    if (index < 0 || index >= GetCount())
        return -1;
    const Mark &m = m_marks[size_t(index)];
    if (!m_moving)
        return m.stored;
    // A bound mark with id -1 is a line the document lacked, so it reports -1 rather than a stale
    // stored value.
    return m.id >= 0 ? m_moving->Position(m.id) : -1;
}

void RBreakpointList::Place(int index, Rint64 position)
{
    Mark &m = m_marks[size_t(index)];
    if (!m_moving) {
        m.stored = position;
        return;
    }
    // A negative position drops the mark's point, so GetPosition reports -1 for it from then on.
    if (position < 0) {
        m_moving->Release(m.id);
        m.id = -1;
    } else if (m.id >= 0) {
        m_moving->Set(m.id, position, position);
    } else {
        m.id = m_moving->AddPoint(position, kBreakpointRules);
    }
}

bool RBreakpointList::HasLine(Rint64 line)
{
    int count = GetCount();
    if (count == 0)
        return false;
    int i = (lastIndex >= 0 && lastIndex < count) ? lastIndex : 0;
    while (i < count - 1 && Rint64(lines->Items[i]) < line)
        ++i;
    while (i > 0 && Rint64(lines->Items[i]) > line)
        --i;
    lastIndex = i;
    return Rint64(lines->Items[i]) == line;
}

void RBreakpointList::AddLine(Rint64 line)
{
    if (!lines)
        lines = new RListUInt64;
    int at = 0;
    // Linear search for the first line not below the new one keeps lines strictly increasing. A
    // line already present is ignored.
    while (at < lines->Count && Rint64(lines->Items[at]) < line)
        ++at;
    if (at < lines->Count && Rint64(lines->Items[at]) == line)
        return;
    lines->Insert(at, uint64_t(line));
    // m_marks must stay index-parallel to lines, so the empty mark goes in at the same slot before
    // Place fills it.
    m_marks.insert(m_marks.begin() + at, Mark{});
    Place(at, PositionOf(line));
}

Rint64 RBreakpointList::UpdatePosition(int index)
{
    if (index < 0 || index >= GetCount())
        return -1;
    Rint64 position = PositionOf(GetLine(index));
    Place(index, position);
    return position;
}

void RBreakpointList::RemoveLine(Rint64 line)
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetLine(i) == line) {
            // Lines are unique, so the first match is the only one.
            RemoveAt(i);
            return;
        }
}

int RBreakpointList::RemoveAt(int index)
{
    if (index >= 0 && index < GetCount()) {
        if (m_moving)
            m_moving->Release(m_marks[size_t(index)].id);
        lines->Delete(index);
        m_marks.erase(m_marks.begin() + index);
    }
    // Returns 0 whether or not the index was in range.
    return 0;
}

void RBreakpointList::SetLine(int index, Rint64 line)
{
    if (index < 0 || index >= GetCount())
        return;
    lines->Items[index] = uint64_t(line);
    Place(index, PositionOf(line));
    // Keeps lines strictly increasing after a move forward. Example: {2,5,9} with SetLine(0,6)
    // drops 5 and leaves {6,9}.
    while (index + 1 < GetCount() && GetLine(index + 1) <= line)
        RemoveAt(index + 1);
}

void RBreakpointList::Clear()
{
    if (m_moving)
        for (const Mark &m : m_marks)
            m_moving->Release(m.id);
    m_marks.clear();
    delete lines;
    lines = nullptr;
    lastIndex = -1;
}

bool RBreakpointList::RecomputeLines(Rint64 address)
{
    // exchange clears the flag the watch callback set, so a change is reported once: by this call,
    // or by onChanged earlier.
    const bool untold = m_changedUntold.exchange(false);
    // TakeRemoved drains the points the set dropped since the last call; a non-empty result makes
    // FollowEdit sweep for dead marks.
    return FollowEdit(address, m_moving && !m_moving->TakeRemoved().empty()) || untold;
}

bool RBreakpointList::FollowEdit(Rint64 address, bool removed)
{
    if (!lineIndex || !lines || !m_moving)
        return false;
    // One hold of the document over the walk: the positions and the line
    // index stay as the edit left them.
    RFileLocker lock(m_document);
    bool changed = false;
    // The walk runs backwards so that RemoveAt does not shift the indexes still to be visited.
    if (removed)
        for (int i = GetCount() - 1; i >= 0; --i) {
            const int32_t id = m_marks[size_t(i)].id;
            if (id >= 0 && !m_moving->IsAlive(id)) {
                RemoveAt(i);
                changed = true;
            }
        }
    // Positions keep the order of the lines: the walk back from the last
    // breakpoint ends at the first one before the edit.
    bool moved = false;
    for (int i = GetCount() - 1; i >= 0; --i) {
        const int32_t id = m_marks[size_t(i)].id;
        if (id < 0)
            continue; // a line the document lacked when bound
        const Rint64 position = m_moving->Position(id);
        // Every later breakpoint sits at or after this position, so none of them needs its line
        // recomputed.
        if (position < address)
            break;
        const Rint64 line = LineOf(position);
        // Only the line changes here; the point already holds the moved position.
        if (line != GetLine(i)) {
            lines->Items[i] = uint64_t(line);
            moved = true;
        }
    }
    if (moved)
        KeepLineOrder();
    return changed || moved;
}

void RBreakpointList::KeepLineOrder()
{
    // Breakpoints without a position keep their line numbers while moved
    // ones may pass them: back into line order, and one reached by a moved
    // breakpoint goes.
    const int count = GetCount();
    bool sorted = true;
    // Stops at the first pair out of order; the sort runs only then.
    for (int i = 1; i < count && sorted; ++i)
        sorted = GetLine(i - 1) <= GetLine(i);
    if (!sorted) {
        std::vector<std::pair<Rint64, Mark>> entries;
        for (int i = 0; i < count; ++i)
            entries.emplace_back(GetLine(i), m_marks[size_t(i)]);
        // stable_sort keeps equal lines in their previous relative order, and each mark travels
        // with its line.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (int i = 0; i < count; ++i) {
            lines->Items[i] = uint64_t(entries[size_t(i)].first);
            m_marks[size_t(i)] = entries[size_t(i)].second;
        }
    }
    // Of two equal lines, the one without a point goes. If both have points, both stay.
    for (int i = count - 1; i > 0; --i)
        if (GetLine(i) == GetLine(i - 1)) {
            if (m_marks[size_t(i)].id < 0)
                RemoveAt(i);
            else if (m_marks[size_t(i - 1)].id < 0)
                RemoveAt(i - 1);
        }
}

void RBreakpointList::RecomputePositions()
{
    for (int i = 0; i < GetCount(); ++i)
        UpdatePosition(i);
}

void RBreakpointList::Unbind()
{
    if (!m_moving)
        return;
    // Giving the set back drops every point in it.
    m_document->RemoveMovingRanges(m_moving);
    // The marks are reset too, so stale ids are never used against a later set; an unbound list
    // then reports -1 until positions are recomputed.
    m_moving = nullptr;
    m_document = nullptr;
    for (Mark &m : m_marks)
        m = Mark{};
}

void RBreakpointList::SetLineIndex(RLineIndex *index)
{
    RFile *document = index ? index->File() : nullptr;
    // Moving to another document, or to none, releases the old set first; rebinding to the same
    // document keeps it.
    if (document != m_document)
        Unbind();
    lineIndex = index;
    if (document && !m_moving) {
        m_document = document;
        m_moving = document->AddMovingRanges();
        // The callback runs after each edit. It records that a change happened so a later
        // RecomputeLines still reports it, then notifies onChanged.
        m_moving->Watch([this](const RMovingRanges::Feedback &f) {
            // An overwrite moves nothing but may make or take a line break.
            if (!FollowEdit(f.position, !f.removed.empty()))
                return;
            m_changedUntold = true;
            if (onChanged)
                onChanged();
        });
    }
    // Places every breakpoint afresh: points in the new set when bound, stored line starts (or -1)
    // when not.
    RecomputePositions();
}

int RBreakpointList::Read(FILE *stream, int version)
{
    // Older stores hold no breakpoint record, so nothing is read and the list stays as it was.
    if (version < 10006)
        return 0;
    Clear();
    if (!ReadString(fileName, stream))
        return R_FAIL;
    int32_t n = 0;
    // Each entry takes two int32 values (8 bytes), so a count larger than the remaining stream is
    // rejected before any allocation.
    if (ReadInt32(n, stream) != 1 || n < 0 || Rint64(n) * 8 > StreamBytesLeft(stream))
        return R_FAIL;
    for (int32_t i = 0; i < n; ++i) {
        int32_t line = 0;
        int32_t position = 0;
        if (ReadInt32(line, stream) != 1 || ReadInt32(position, stream) != 1) {
            Clear();
            return R_FAIL;
        }
        if (!lines)
            lines = new RListUInt64;
        // Kept strictly increasing whatever the file says.
        if (lines->Count && Rint64(line) <= GetLine(lines->Count - 1))
            continue;
        lines->Append(uint64_t(Rint64(line)));
        m_marks.push_back(Mark{-1, Rint64(position)});
    }
    // A list that follows an open document takes its positions from there.
    if (m_moving)
        RecomputePositions();
    return 0;
}

int RBreakpointList::Write(FILE *stream) const
{
    WriteString(fileName, stream);
    WriteInt32(GetCount(), stream);
    for (int i = 0; i < GetCount(); ++i) {
        // Lines and positions are narrowed to int32 to match Read.
        WriteInt32(int32_t(GetLine(i)), stream);
        WriteInt32(int32_t(GetPosition(i)), stream);
    }
    return 0;
}

RBreakpointSets::~RBreakpointSets()
{
    for (int i = 0; i < lists.Count; ++i)
        delete lists.At<RBreakpointList>(i);
    delete runToCursor;
}

RBreakpointList *RBreakpointSets::Find(const QString &fileName, bool create)
{
    // Linear search by exact file name; with create, an empty list for that name is appended and
    // returned.
    for (int i = 0; i < lists.Count; ++i)
        if (lists.At<RBreakpointList>(i)->fileName == fileName)
            return lists.At<RBreakpointList>(i);
    if (!create)
        return nullptr;
    RBreakpointList *list = new RBreakpointList;
    list->fileName = fileName;
    lists.Append(list);
    return list;
}

int RBreakpointSets::HasAny() const
{
    // Returns 1 as soon as any list holds a breakpoint, otherwise 0; run-to-cursor is not counted.
    for (int i = 0; i < lists.Count; ++i)
        if (lists.At<RBreakpointList>(i)->GetCount() > 0)
            return 1;
    return 0;
}

void RBreakpointSets::ClearAll()
{
    for (int i = 0; i < lists.Count; ++i)
        lists.At<RBreakpointList>(i)->Clear();
}

void RBreakpointSets::SetRunToCursor(const QString &fileName, Rint64 line)
{
    if (!runToCursor)
        runToCursor = new RBreakpointList;
    runToCursor->fileName = fileName;
    runToCursor->Clear();
    runToCursor->AddLine(line);
}

RBreakpointList *RBreakpointSets::GetRunToCursor(const QString &fileName) const
{
    // Returns null when no target is set or it belongs to another file.
    return runToCursor && runToCursor->fileName == fileName ? runToCursor : nullptr;
}

void RBreakpointSets::ClearRunToCursor()
{
    delete runToCursor;
    runToCursor = nullptr;
}

int RBreakpointSets::Read(FILE *stream, int version)
{
    if (version < 10006)
        return 0;
    // Existing lists are emptied but stay in lists; the lists read below are appended after them.
    ClearAll();
    int32_t count = 0;
    // Every entry holds at least a name count and a breakpoint count.
    if (ReadInt32(count, stream) != 1 || count < 0 || Rint64(count) * 8 > StreamBytesLeft(stream))
        return R_FAIL;
    for (int32_t i = 0; i < count; ++i) {
        RBreakpointList *list = new RBreakpointList;
        if (list->Read(stream, version) != 0) {
            // Lists read before the damaged one stay appended.
            delete list;
            return R_FAIL;
        }
        lists.Append(list);
    }
    return 0;
}

int RBreakpointSets::Write(FILE *stream) const
{
    WriteInt32(lists.Count, stream);
    for (int i = 0; i < lists.Count; ++i)
        lists.At<RBreakpointList>(i)->Write(stream);
    return 0;
}
