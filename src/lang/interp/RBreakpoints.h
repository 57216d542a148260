#pragma once
// Breakpoints of source files: one list per file in line order, tied to
// the byte positions of their lines so that they follow edits, and the
// program-wide set of lists with the run-to-cursor target.
#include "base/Types.h"
#include "base/containers/RList.h"
#include "base/containers/RListUInt64.h"
#include <QString>
#include <atomic>
#include <cstdio>
#include <functional>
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
    // While bound, the list follows each edit of the document itself (after
    // the document moved the positions and the line index took the edit):
    // it drops the breakpoints whose line start an edit deleted and
    // recomputes the lines of those at the edit or later, then calls
    // onChanged when one went or changed line. Set by whoever shows the
    // list; called on the editing thread.
    std::function<void()> onChanged;
    // Brings the lines of those at address or later up to date. True when a
    // breakpoint went or changed line here or in an edit since the last call.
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
    bool FollowEdit(Rint64 address, bool removed);

    std::vector<Mark> m_marks;
    RFile *m_document = nullptr;        // of lineIndex
    RMovingRanges *m_moving = nullptr; // the document's, held while bound
    // A change the list made on its own that RecomputeLines has not told.
    std::atomic<bool> m_changedUntold{false};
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
