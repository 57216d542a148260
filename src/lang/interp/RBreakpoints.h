#pragma once
// Breakpoints of source files: one list per file in line order, tied to
// the byte positions of their lines so that they follow edits, and the
// program-wide set of lists with the run-to-cursor target.
#include "base/Types.h"
#include "base/containers/RList.h"
#include "base/containers/RListUInt64.h"
#include <QString>
#include <cstdio>
#include <vector>

class RFile;
class RLineIndex;
class RMovingRanges;

class RBreakpointList
{
public:
    QString fileName;
    RListUInt64 *lines = nullptr;    // zero-based, strictly increasing
    RLineIndex *lineIndex = nullptr; // not owned
    int32_t disabled = 0;
    int32_t lastIndex = -1;

    RBreakpointList() = default;
    ~RBreakpointList();
    RBreakpointList(const RBreakpointList &) = delete;
    RBreakpointList &operator=(const RBreakpointList &) = delete;

    bool HasLine(Rint64 line);
    void AddLine(Rint64 line);
    Rint64 UpdatePosition(int index);
    void RemoveLine(Rint64 line);
    int RemoveAt(int index);
    int GetCount() const { return lines ? lines->Count : 0; }
    Rint64 GetLine(int index) const { return lines ? Rint64(lines->Items[index]) : -1; }
    // The start of the breakpoint's line as the document has moved it
    // since; -1 without a line index or for a line the document lacks.
    Rint64 GetPosition(int index) const;
    void SetLine(int index, Rint64 line);
    void Clear();
    // After an edit of the document whose line index the list follows (the
    // document has moved the positions already): drops the breakpoints
    // whose line start the edit deleted and recomputes the lines of those
    // at address or later. True when one went or changed line.
    bool RecomputeLines(Rint64 address);
    void RecomputePositions();
    // Binds the list to the document of the line index (null: none), so
    // that the document moves its positions with every edit.
    void SetLineIndex(RLineIndex *index);
    // Stored form (host byte order); read only for versions 10006 on.
    // Read returns 0, or -1 for a damaged record (the list is left empty).
    int Read(FILE *stream, int version);
    int Write(FILE *stream) const;

private:
    // Parallel to lines: while the list is bound to a document, the
    // breakpoint's point in the document's set (-1 for a line the document
    // lacks); while it is not, the position as stored.
    struct Mark
    {
        int32_t id = -1;
        Rint64 stored = -1;
    };

    Rint64 PositionOf(Rint64 line) const;
    Rint64 LineOf(Rint64 position) const;
    void Place(int index, Rint64 position);
    void KeepLineOrder();
    void Unbind();

    std::vector<Mark> m_marks;
    RFile *m_document = nullptr;        // of lineIndex
    RMovingRanges *m_moving = nullptr; // the document's, held while bound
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
