#include "lang/interp/RBreakpoints.h"
#include "base/streams/RStream.h"
#include "document/RLineIndex.h"

Rint64 RBreakpointList::PositionOf(Rint64 line) const
{
    return lineIndex ? lineIndex->GetLineStart(line) : -1;
}

Rint64 RBreakpointList::LineOf(Rint64 position) const
{
    return lineIndex ? lineIndex->GetLineOfAddress(position) : -1;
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
    if (!lines) {
        lines = new RListUInt64;
        positions = new RListUInt64;
    }
    int at = 0;
    while (at < lines->Count && Rint64(lines->Items[at]) < line)
        ++at;
    if (at < lines->Count && Rint64(lines->Items[at]) == line)
        return;
    lines->Insert(at, uint64_t(line));
    positions->Insert(at, uint64_t(PositionOf(line)));
}

Rint64 RBreakpointList::UpdatePosition(int index)
{
    if (index < 0 || index >= GetCount())
        return -1;
    Rint64 position = PositionOf(GetLine(index));
    positions->Items[index] = uint64_t(position);
    return position;
}

void RBreakpointList::RemoveLine(Rint64 line)
{
    for (int i = 0; i < GetCount(); ++i)
        if (GetLine(i) == line) {
            RemoveAt(i);
            return;
        }
}

int RBreakpointList::RemoveAt(int index)
{
    if (index >= 0 && index < GetCount()) {
        lines->Delete(index);
        positions->Delete(index);
    }
    return 0;
}

void RBreakpointList::SetLine(int index, Rint64 line)
{
    if (index < 0 || index >= GetCount())
        return;
    lines->Items[index] = uint64_t(line);
    positions->Items[index] = uint64_t(PositionOf(line));
    while (index + 1 < GetCount() && GetLine(index + 1) <= line)
        RemoveAt(index + 1);
}

void RBreakpointList::Clear()
{
    delete lines;
    delete positions;
    lines = nullptr;
    positions = nullptr;
    lastIndex = -1;
}

bool RBreakpointList::ShiftForDelete(Rint64 address, Rint64 size)
{
    if (!lineIndex || !lines)
        return false;
    bool changed = false;
    for (int i = GetCount() - 1; i >= 0; --i) {
        Rint64 position = GetPosition(i);
        if (position < address)
            break;
        if (position < address + size) {
            RemoveAt(i);
            changed = true;
            continue;
        }
        position -= size;
        positions->Items[i] = uint64_t(position);
        Rint64 line = LineOf(position);
        if (line != GetLine(i)) {
            lines->Items[i] = uint64_t(line);
            changed = true;
        }
    }
    return changed;
}

bool RBreakpointList::ShiftForInsert(Rint64 address, Rint64 size)
{
    if (!lineIndex || !lines)
        return false;
    bool changed = false;
    for (int i = GetCount() - 1; i >= 0; --i) {
        Rint64 position = GetPosition(i);
        if (position <= address)
            break;
        position += size;
        positions->Items[i] = uint64_t(position);
        Rint64 line = LineOf(position);
        if (line != GetLine(i)) {
            lines->Items[i] = uint64_t(line);
            changed = true;
        }
    }
    return changed;
}

bool RBreakpointList::RecomputeLines(Rint64 address)
{
    if (!lineIndex || !lines)
        return false;
    bool changed = false;
    for (int i = GetCount() - 1; i >= 0; --i) {
        Rint64 position = GetPosition(i);
        if (position <= address)
            break;
        Rint64 line = LineOf(position);
        if (line != GetLine(i)) {
            lines->Items[i] = uint64_t(line);
            changed = true;
        }
    }
    return changed;
}

void RBreakpointList::RecomputePositions()
{
    for (int i = 0; i < GetCount(); ++i)
        UpdatePosition(i);
}

void RBreakpointList::SetLineIndex(RLineIndex *index)
{
    lineIndex = index;
    RecomputePositions();
}

int RBreakpointList::Read(FILE *stream, int version)
{
    if (version < 10006)
        return 0;
    Clear();
    if (!ReadString(fileName, stream))
        return R_FAIL;
    int32_t n = 0;
    if (ReadInt32(n, stream) != 1 || n < 0 || Rint64(n) * 8 > StreamBytesLeft(stream))
        return R_FAIL;
    for (int32_t i = 0; i < n; ++i) {
        int32_t line = 0;
        int32_t position = 0;
        if (ReadInt32(line, stream) != 1 || ReadInt32(position, stream) != 1) {
            Clear();
            return R_FAIL;
        }
        if (!lines) {
            lines = new RListUInt64;
            positions = new RListUInt64;
        }
        // Kept strictly increasing whatever the file says.
        if (lines->Count && Rint64(line) <= GetLine(lines->Count - 1))
            continue;
        lines->Append(uint64_t(Rint64(line)));
        positions->Append(uint64_t(Rint64(position)));
    }
    return 0;
}

int RBreakpointList::Write(FILE *stream) const
{
    WriteString(fileName, stream);
    WriteInt32(GetCount(), stream);
    for (int i = 0; i < GetCount(); ++i) {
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
    ClearAll();
    int32_t count = 0;
    // Every entry holds at least a name count and a breakpoint count.
    if (ReadInt32(count, stream) != 1 || count < 0 || Rint64(count) * 8 > StreamBytesLeft(stream))
        return R_FAIL;
    for (int32_t i = 0; i < count; ++i) {
        RBreakpointList *list = new RBreakpointList;
        if (list->Read(stream, version) != 0) {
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
