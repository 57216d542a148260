#pragma once
// Breakpoints of source files: one list per file in line order, tied to
// the byte positions of their lines so that they follow edits, and the
// program-wide set of lists with the run-to-cursor target.
#include "base/Types.h"
#include "base/containers/RList.h"
#include "base/containers/RListUInt64.h"
#include <QString>
#include <cstdio>

class RLineIndex;

class RBreakpointList
{
public:
    QString fileName;
    RListUInt64 *lines = nullptr;     // zero-based, strictly increasing
    RListUInt64 *positions = nullptr; // line starts, -1 without a line index
    RLineIndex *lineIndex = nullptr;  // not owned
    int32_t disabled = 0;
    int32_t lastIndex = -1;

    RBreakpointList() = default;
    ~RBreakpointList() { Clear(); }
    RBreakpointList(const RBreakpointList &) = delete;
    RBreakpointList &operator=(const RBreakpointList &) = delete;

    bool HasLine(Rint64 line);
    void AddLine(Rint64 line);
    Rint64 UpdatePosition(int index);
    void RemoveLine(Rint64 line);
    int RemoveAt(int index);
    int GetCount() const { return lines ? lines->Count : 0; }
    Rint64 GetLine(int index) const { return lines ? Rint64(lines->Items[index]) : -1; }
    Rint64 GetPosition(int index) const { return positions ? Rint64(positions->Items[index]) : -1; }
    void SetLine(int index, Rint64 line);
    void Clear();
    bool ShiftForDelete(Rint64 address, Rint64 size);
    bool ShiftForInsert(Rint64 address, Rint64 size);
    bool RecomputeLines(Rint64 address);
    void RecomputePositions();
    void SetLineIndex(RLineIndex *index);
    // Stored form (host byte order); read only for versions 10006 on.
    // Read returns 0, or -1 for a damaged record (the list is left empty).
    int Read(FILE *stream, int version);
    int Write(FILE *stream) const;

private:
    Rint64 PositionOf(Rint64 line) const;
    Rint64 LineOf(Rint64 position) const;
};

class RBreakpointSets
{
public:
    RList lists; // owned RBreakpointList*
    RBreakpointList *runToCursor = nullptr;

    RBreakpointSets() = default;
    ~RBreakpointSets();
    RBreakpointSets(const RBreakpointSets &) = delete;
    RBreakpointSets &operator=(const RBreakpointSets &) = delete;

    RBreakpointList *Find(const QString &fileName, bool create);
    int HasAny() const;
    void ClearAll();
    int HasRunToCursor() const { return runToCursor != nullptr; }
    void SetRunToCursor(const QString &fileName, Rint64 line);
    RBreakpointList *GetRunToCursor(const QString &fileName) const;
    void ClearRunToCursor();
    int Read(FILE *stream, int version);
    int Write(FILE *stream) const;
};
