#pragma once
// The plain model of positions that move with their bytes: each entry with
// its rules, moved one by one by the rule arithmetic, for random-edit tests
// to hold a moving-range set (and the owners reading from one) against.
#include "document/RDocumentView.h"
#include "document/RFile.h"
#include "document/RMovingRanges.h"
#include "document/RUndoLog.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <random>
#include <vector>

namespace movingmodel {

using M = RMovingRanges;

// The rules the owners keep.
constexpr uint32_t kBookmark = M::StartMovesOnInsert | M::RemoveWhenTouched | M::CoverAtStart;
constexpr uint32_t kBreakpoint = M::RemoveWhenTouched | M::CoverAtStart;
constexpr uint32_t kHistory = M::RemoveWhenTouched | M::CoverAtEnd;
constexpr uint32_t kMark = M::RemoveWhenTouched;
constexpr uint32_t kCaret = M::StartMovesOnInsert;
constexpr uint32_t kFindHit = M::StartMovesOnInsert | M::RemoveWhenTouched | M::CoverAtStart;
constexpr uint32_t kHighlight = M::StartMovesOnInsert | M::RemoveWhenEmptied | M::CoverAtStart;
constexpr uint32_t kReplaceMark = M::EndGrowsOnInsert;
constexpr uint32_t kSelection = M::EndGrowsOnInsert | M::EmptyStaysEmpty;
constexpr uint32_t kRemembered = 0;

struct ModelEntry
{
    Rint64 start, end;
    uint32_t rules;
    bool alive;
    bool used;
    uint32_t tag = 0; // as the set keeps it
};

inline void ModelInsert(ModelEntry &m, Rint64 p, Rint64 n)
{
    const bool moves = m.rules & M::StartMovesOnInsert;
    const bool grows = m.rules & M::EndGrowsOnInsert;
    if (m.start > p) {
        m.start += n;
        m.end += n;
    } else if (m.start == p && m.end == p) {
        if (moves) {
            m.start += n;
            m.end += n;
        } else if (grows && !(m.rules & M::EmptyStaysEmpty)) {
            m.end += n;
        }
    } else if (m.start == p) {
        if (moves)
            m.start += n;
        m.end += n;
    } else if (m.end > p || (m.end == p && grows)) {
        m.end += n;
    }
}

inline void ModelDelete(ModelEntry &m, Rint64 p, Rint64 n)
{
    const Rint64 q = p + n;
    bool touched;
    if (m.start < m.end)
        touched = m.start < q && m.end > p;
    else
        touched = (m.start > p && m.start < q) || (m.start == p && (m.rules & M::CoverAtStart)) ||
                  (m.start == q && (m.rules & M::CoverAtEnd));
    auto clamp = [&](Rint64 x) { return x <= p ? x : x >= q ? x - n : p; };
    m.start = clamp(m.start);
    m.end = clamp(m.end);
    if (touched && ((m.rules & M::RemoveWhenTouched) ||
                    ((m.rules & M::RemoveWhenEmptied) && m.start == m.end)))
        m.alive = false;
}

// Runs a model test: its parts in order for each of `count` steps, each
// given the step's number, until one fails fatally.
inline void RunSteps(int count, std::initializer_list<std::function<void(int step)>> parts)
{
    for (int step = 0; step < count; ++step)
        for (const auto &part : parts) {
            part(step);
            if (::testing::Test::HasFatalFailure())
                return;
        }
}

// Every edit the document reports, in order (undo and redo included).
class EditRecorder : public RDocumentView
{
public:
    struct Edit
    {
        RChangeKind kind;
        Rint64 p, n;
    };
    RChangeRepaint OnDocumentChanged(RChangeKind kind, Rint64 p, Rint64 n) override
    {
        edits.push_back({kind, p, n});
        return RChangeRepaint::Range;
    }
    std::vector<Edit> edits;
};

// One random edit of a document, as the model tests make them: an insert, a
// delete, a replace (the old bytes go and new ones come at the same place,
// one undo step), an overwrite, an undo or a redo. Each test says how often
// each comes, where edits land and what they write; `changed` hears each
// change the step makes itself (undo and redo reach the document's views
// only).
struct RandomEdit
{
    enum Kind { Insert, Delete, Replace, Overwrite, Undo, Redo, None };

    int weights[None] = {4, 4, 1, 1, 1, 1};
    Rint64 minSize = 1024; // below it every edit inserts
    Rint64 longest = 200;  // one edit in eight is up to this long, the rest up to 4 bytes
    int undoMode = RFile::UndoSingle;
    std::function<Rint64(Rint64 size)> place;      // anywhere when unset
    std::function<QByteArray(Rint64 n)> bytes;     // 'b's when unset
    std::function<void(RChangeKind, Rint64 p, Rint64 n)> changed;
    Kind last = None; // what the last step did; None when its draw did not fit

    void Step(RFile *doc, std::mt19937 &rng)
    {
        last = None;
        const Rint64 size = doc->Size();
        Kind what = Insert;
        int total = 0;
        for (int w : weights)
            total += w;
        for (int r = int(rng() % uint32_t(total)); r >= weights[what]; what = Kind(what + 1))
            r -= weights[what];
        if (size < minSize)
            what = Insert;
        const Rint64 p = place ? place(size) : Rint64(rng() % uint64_t(size + 1));
        const bool isLong = rng() % 8 == 0;
        const Rint64 n = 1 + Rint64(rng() % uint64_t(isLong ? longest : 4));
        const Rint64 n2 = 1 + Rint64(rng() % 6); // a replace's new length
        const QByteArray data = bytes ? bytes(std::max(n, n2)) : QByteArray(int(std::max(n, n2)), 'b');
        const Rint64 k = std::min(n, size - p); // what a delete at p can take
        RUndoLog *log = doc->UndoLog();
        switch (what) {
        case Insert:
            ASSERT_EQ(doc->InsertBytes(p, n, data.constData(), -1, undoMode), n);
            Changed(RFile::ChangeInsert, p, n);
            break;
        case Delete:
            if (k <= 0)
                return;
            ASSERT_EQ(doc->DeleteBytes(p, k, undoMode), k);
            Changed(RFile::ChangeDelete, p, k);
            break;
        case Replace:
            if (k <= 0)
                return;
            ASSERT_EQ(doc->DeleteBytes(p, k, undoMode == RFile::UndoNone ? undoMode : RFile::UndoCompound), k);
            Changed(RFile::ChangeDelete, p, k);
            ASSERT_EQ(doc->InsertBytes(p, n2, data.constData(), -1, undoMode), n2);
            Changed(RFile::ChangeInsert, p, n2);
            break;
        case Overwrite:
            if (p + n > size)
                return;
            ASSERT_EQ(doc->OverwriteBytes(p, n, data.constData(), -1, undoMode), n);
            Changed(RFile::ChangeOverwrite, p, n);
            break;
        case Undo:
            if (!log || log->UndoCount() <= 0)
                return;
            log->Undo();
            break;
        case Redo:
            if (!log || log->RedoCount() <= 0)
                return;
            log->Redo();
            break;
        case None:
            return;
        }
        last = what;
    }

private:
    void Changed(RChangeKind kind, Rint64 p, Rint64 n)
    {
        if (changed)
            changed(kind, p, n);
    }
};

} // namespace movingmodel
