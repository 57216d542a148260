// Positions and ranges that the document moves with its bytes: each rule at
// the edges of an edit, and random edits of a document with thousands of
// registered entries checked against a plain vector after every step.
#include "DocTestUtil.h"
#include "MovingRangesModel.h"
#include "document/RMovingRanges.h"
#include "document/RUndoLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

using namespace movingmodel;

struct EdgeCase
{
    const char *what;
    uint32_t rules;
    bool point;
    Rint64 start, end;
    bool insert; // else delete
    Rint64 p, n;
    Rint64 wantStart, wantEnd; // -1: removed
};

// Entries at 10..20 (ranges) or 10 (points); edits at their edges.
const EdgeCase kEdges[] = {
    // inserts at a point
    {"bookmark: insert at it moves it", kBookmark, true, 10, 10, true, 10, 3, 13, 13},
    {"breakpoint: insert at it leaves it", kBreakpoint, true, 10, 10, true, 10, 3, 10, 10},
    {"caret: insert at it moves it", kCaret, true, 10, 10, true, 10, 3, 13, 13},
    {"point: insert before moves it", kBreakpoint, true, 10, 10, true, 9, 3, 13, 13},
    {"point: insert after leaves it", kBookmark, true, 10, 10, true, 11, 3, 10, 10},
    {"remembered caret: insert at it leaves it", kRemembered, true, 10, 10, true, 10, 3, 10, 10},
    // deletes at a point
    {"bookmark: its byte deleted", kBookmark, true, 10, 10, false, 10, 2, -1, -1},
    {"bookmark: delete ending at it", kBookmark, true, 10, 10, false, 8, 2, 8, 8},
    {"history: delete from it keeps it", kHistory, true, 10, 10, false, 10, 2, 10, 10},
    {"history: delete ending at it removes it", kHistory, true, 10, 10, false, 8, 2, -1, -1},
    {"mark: delete from it keeps it", kMark, true, 10, 10, false, 10, 2, 10, 10},
    {"mark: delete ending at it moves it", kMark, true, 10, 10, false, 8, 2, 8, 8},
    {"mark: delete over it removes it", kMark, true, 10, 10, false, 9, 2, -1, -1},
    {"caret: delete over it puts it at the delete", kCaret, true, 10, 10, false, 8, 5, 8, 8},
    {"point: delete after leaves it", kCaret, true, 10, 10, false, 11, 5, 10, 10},
    {"remembered caret: delete over it puts it at the delete", kRemembered, true, 10, 10, false, 8, 5, 8, 8},
    // inserts at a range
    {"hit: insert at start moves it", kFindHit, false, 10, 20, true, 10, 4, 14, 24},
    {"hit: insert inside grows it", kFindHit, false, 10, 20, true, 15, 4, 10, 24},
    {"hit: insert at end leaves it", kFindHit, false, 10, 20, true, 20, 4, 10, 20},
    {"replace mark: insert at start grows it", kReplaceMark, false, 10, 20, true, 10, 4, 10, 24},
    {"replace mark: insert at end grows it", kReplaceMark, false, 10, 20, true, 20, 4, 10, 24},
    {"remembered: insert at end leaves it", kRemembered, false, 10, 20, true, 20, 4, 10, 20},
    {"remembered: insert at start grows it", kRemembered, false, 10, 20, true, 10, 4, 10, 24},
    {"selection: insert at end grows it", kSelection, false, 10, 20, true, 20, 4, 10, 24},
    // inserts at an empty range
    {"empty highlight: insert at it moves it", kHighlight, false, 10, 10, true, 10, 4, 14, 14},
    {"empty replace mark: insert at it grows it", kReplaceMark, false, 10, 10, true, 10, 4, 10, 14},
    {"empty selection: insert at it leaves it", kSelection, false, 10, 10, true, 10, 4, 10, 10},
    {"empty remembered: insert at it leaves it", kRemembered, false, 10, 10, true, 10, 4, 10, 10},
    // deletes at a range
    {"hit: delete of its first byte removes it", kFindHit, false, 10, 20, false, 10, 1, -1, -1},
    {"hit: delete of its last byte removes it", kFindHit, false, 10, 20, false, 19, 1, -1, -1},
    {"hit: delete ending at its start moves it", kFindHit, false, 10, 20, false, 5, 5, 5, 15},
    {"hit: delete from its end leaves it", kFindHit, false, 10, 20, false, 20, 5, 10, 20},
    {"highlight: delete inside cuts it", kHighlight, false, 10, 20, false, 12, 3, 10, 17},
    {"highlight: delete over its start cuts it", kHighlight, false, 10, 20, false, 5, 10, 5, 10},
    {"highlight: delete over its end cuts it", kHighlight, false, 10, 20, false, 15, 10, 10, 15},
    {"highlight: delete of all of it removes it", kHighlight, false, 10, 20, false, 10, 10, -1, -1},
    {"highlight: delete covering it removes it", kHighlight, false, 10, 20, false, 5, 20, -1, -1},
    {"replace mark: delete covering it empties it", kReplaceMark, false, 10, 20, false, 5, 20, 5, 5},
    {"selection: delete of all of it empties it", kSelection, false, 10, 20, false, 10, 10, 10, 10},
    // deletes at an empty range
    {"empty hit: delete from it removes it", kFindHit, false, 10, 10, false, 10, 3, -1, -1},
    {"empty hit: delete ending at it moves it", kFindHit, false, 10, 10, false, 7, 3, 7, 7},
    {"empty hit: delete over it removes it", kFindHit, false, 10, 10, false, 8, 3, -1, -1},
    {"empty selection: delete over it moves it", kSelection, false, 10, 10, false, 8, 3, 8, 8},
};

TEST(MovingRanges, EachRuleAtTheEdgesOfAnEdit)
{
    for (const EdgeCase &c : kEdges) {
        SCOPED_TRACE(c.what);
        M set;
        // Neighbours far away keep their places relative to the edit.
        const M::Id before = set.AddPoint(0, kCaret);
        const M::Id after = set.AddRange(100, 110, kFindHit);
        const M::Id id = c.point ? set.AddPoint(c.start, c.rules) : set.AddRange(c.start, c.end, c.rules);
        if (c.insert)
            set.ShiftForInsert(c.p, c.n);
        else
            set.ShiftForDelete(c.p, c.n);
        const M::Range r = set.Get(id);
        EXPECT_EQ(r.start, c.wantStart);
        EXPECT_EQ(r.end, c.wantEnd);
        EXPECT_EQ(set.IsAlive(id), c.wantStart >= 0);
        EXPECT_EQ(set.Position(before), 0);
        const Rint64 d = c.insert ? c.n : -c.n;
        EXPECT_EQ(set.Get(after).start, 100 + d);
        EXPECT_EQ(set.Get(after).end, 110 + d);
        const std::vector<M::Id> gone = set.TakeRemoved();
        EXPECT_EQ(gone.size(), c.wantStart < 0 ? 1u : 0u);
        EXPECT_EQ(set.Count(), c.wantStart < 0 ? 2 : 3);
    }
}

TEST(MovingRanges, PointsBroughtTogetherByADeleteSplitAgainByTheirInsertRule)
{
    // Many points over several chunks: a delete puts those that move on an
    // insert at their place and those that stay at one position, in the
    // wrong order; the next insert there must still part them cleanly.
    M set;
    std::vector<M::Id> stay, move;
    for (int i = 0; i < 1500; ++i) {
        stay.push_back(set.AddPoint(52, M::CoverAtStart));
        move.push_back(set.AddPoint(47, kCaret));
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        set.ShiftForDelete(45, 12);
        set.ShiftForInsert(45, 5);
        for (M::Id id : stay)
            ASSERT_EQ(set.Position(id), 45);
        for (M::Id id : move)
            ASSERT_EQ(set.Position(id), 50);
        Rint64 last = -1;
        set.ForEach([&](M::Id, Rint64 s, Rint64) {
            EXPECT_LE(last, s);
            last = s;
        });
        for (size_t i = 0; i < stay.size(); ++i) {
            set.Set(stay[i], 52, 52);
            set.Set(move[i], 47, 47);
        }
        ASSERT_EQ(set.Count(), 3000);
    }
}

// ---- random edits against a plain model

class RandomEdits
{
public:
    explicit RandomEdits(uint32_t seed) : rng(seed), doc(NewFileObject(RFile::KindDocument, 0))
    {
        doc->New(QStringLiteral("Untitled1"), false);
        std::vector<uint8_t> bytes(4096, 'a');
        doc->InsertBytes(0, Rint64(bytes.size()), bytes.data(), -1, RFile::UndoNone);
        set = doc->AddMovingRanges();
        // No undo; an overwrite moves nothing.
        edit.weights[RandomEdit::Undo] = 0;
        edit.weights[RandomEdit::Redo] = 0;
        edit.minSize = 512;
        edit.longest = 300;
        edit.undoMode = RFile::UndoNone;
        edit.changed = [this](RChangeKind kind, Rint64 p, Rint64 n) {
            for (ModelEntry &m : model)
                if (m.used && m.alive) {
                    if (kind == RFile::ChangeInsert)
                        ModelInsert(m, p, n);
                    else if (kind == RFile::ChangeDelete)
                        ModelDelete(m, p, n);
                }
        };
    }

    uint32_t RandomRules()
    {
        static const uint32_t kinds[] = {kBookmark, kBreakpoint, kHistory, kMark, kCaret, kFindHit,
                                         kHighlight, kReplaceMark, kSelection, kRemembered};
        if (rng() % 4 == 0)
            return rng() % 128;
        return kinds[rng() % std::size(kinds)];
    }

    void AddOne()
    {
        const Rint64 size = doc->Size();
        const Rint64 s = Rint64(rng() % uint64_t(size + 1));
        const int shape = int(rng() % 4);
        const uint32_t rules = RandomRules();
        M::Id id;
        Rint64 e = s;
        if (shape == 0) {
            id = set->AddPoint(s, rules);
        } else {
            if (shape != 1)
                e = std::min(size, s + Rint64(rng() % (shape == 2 ? 8 : 400)));
            id = set->AddRange(s, e, rules);
        }
        if (size_t(id) >= model.size())
            model.resize(size_t(id) + 1);
        model[size_t(id)] = {s, e, shape == 0 ? rules | M::EmptyStaysEmpty : rules, true, true};
    }

    void Edit() { edit.Step(doc.get(), rng); }

    void Churn()
    {
        // Keep the population up as removal rules thin it out.
        const int r = int(rng() % 20);
        if (r == 0 || set->Count() < 1500) {
            AddOne();
        } else if (r == 1) {
            const M::Id id = M::Id(rng() % model.size());
            if (model[size_t(id)].used) {
                set->Release(id);
                model[size_t(id)].used = false;
            }
        } else if (r == 2) {
            const M::Id id = M::Id(rng() % model.size());
            ModelEntry &m = model[size_t(id)];
            if (m.used) {
                const Rint64 s = Rint64(rng() % uint64_t(doc->Size() + 1));
                const Rint64 e = m.start == m.end ? s : std::min(doc->Size(), s + 5);
                set->Set(id, s, e);
                m.start = s;
                m.end = e;
                m.alive = true;
            }
        }
    }

    void Check(int step)
    {
        std::vector<M::Range> got(model.size(), M::Range{-1, -1});
        Rint64 last = -1;
        int live = 0;
        bool sorted = true;
        set->ForEach([&](M::Id id, Rint64 s, Rint64 e) {
            sorted = sorted && s >= last;
            last = s;
            got[size_t(id)] = {s, e};
            ++live;
        });
        ASSERT_TRUE(sorted) << "step " << step;
        int want = 0;
        for (size_t id = 0; id < model.size(); ++id) {
            const ModelEntry &m = model[id];
            if (!m.used || !m.alive) {
                ASSERT_EQ(got[id].start, -1) << "step " << step << " id " << id;
                continue;
            }
            ++want;
            ASSERT_EQ(got[id].start, m.start) << "step " << step << " id " << id << " rules " << m.rules;
            ASSERT_EQ(got[id].end, m.end) << "step " << step << " id " << id << " rules " << m.rules;
        }
        ASSERT_EQ(live, want);
        ASSERT_EQ(set->Count(), want);

        // A window query sees exactly the entries the model puts in it.
        const Rint64 from = Rint64(rng() % uint64_t(doc->Size() + 1));
        const Rint64 to = from + 1 + Rint64(rng() % 600);
        std::vector<M::Id> inWindow, wantInWindow;
        set->ForEachIn(from, to, [&](M::Id id, Rint64, Rint64) { inWindow.push_back(id); });
        for (size_t id = 0; id < model.size(); ++id) {
            const ModelEntry &m = model[id];
            if (m.used && m.alive && m.start < to && (m.end > from || (m.start == m.end && m.start >= from)))
                wantInWindow.push_back(M::Id(id));
        }
        std::sort(inWindow.begin(), inWindow.end());
        ASSERT_EQ(inWindow, wantInWindow) << "step " << step << " window " << from << ".." << to;
    }

    std::mt19937 rng;
    RandomEdit edit;
    std::unique_ptr<RFile> doc;
    M *set = nullptr;
    std::vector<ModelEntry> model;
};

TEST(MovingRanges, RandomEditsOfADocumentMatchThePlainModel)
{
    RandomEdits run(20261216);
    for (int i = 0; i < 2000; ++i)
        run.AddOne();
    RunSteps(100000, {[&](int) { run.Edit(); }, [&](int) { run.Churn(); },
                      [&](int step) { run.Check(step); }});
}

TEST(MovingRanges, UndoAndRedoAndInsertedFilesMoveThemToo)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->New(QStringLiteral("Untitled1"), false);
    std::vector<uint8_t> bytes(5000, 'x');
    doc->InsertBytes(0, 100, bytes.data(), -1, RFile::UndoNone);
    M *set = doc->AddMovingRanges();
    const M::Id mark = set->AddPoint(60, kBookmark);
    const M::Id hit = set->AddRange(70, 80, kFindHit);

    doc->InsertBytes(10, 5, bytes.data(), -1, RFile::UndoSingle);
    EXPECT_EQ(set->Position(mark), 65);
    doc->UndoLog()->Undo();
    EXPECT_EQ(set->Position(mark), 60);
    EXPECT_EQ(set->Get(hit).start, 70);
    doc->UndoLog()->Redo();
    EXPECT_EQ(set->Position(mark), 65);

    // A large insert from another document takes the block path.
    std::unique_ptr<RFile> source(NewFileObject(RFile::KindTemporary, 0));
    source->InsertBytes(0, 5000, bytes.data(), -1, RFile::UndoNone);
    ASSERT_EQ(doc->InsertFile(0, 5000, source.get(), RFile::UndoNone), 5000);
    EXPECT_EQ(set->Position(mark), 5065);
    EXPECT_EQ(set->Get(hit).end, 5085);

    // Deleting the hit's bytes removes it; the owner hears of it once.
    doc->DeleteBytes(5077, 1, RFile::UndoNone);
    EXPECT_FALSE(set->IsAlive(hit));
    EXPECT_EQ(set->TakeRemoved(), std::vector<M::Id>{hit});
    EXPECT_TRUE(set->TakeRemoved().empty());
    set->Set(hit, 1, 2);
    EXPECT_TRUE(set->IsAlive(hit));
    EXPECT_EQ(set->Get(hit).end, 2);

    // Each owner has a set of its own: another owner's removal is not its
    // news, and a set given back no longer moves.
    M *other = doc->AddMovingRanges();
    const M::Id otherMark = other->AddPoint(3, kBookmark);
    doc->DeleteBytes(3, 1, RFile::UndoNone);
    EXPECT_FALSE(other->IsAlive(otherMark));
    EXPECT_TRUE(set->TakeRemoved().empty());
    EXPECT_EQ(set->Position(mark), 5064);
    doc->RemoveMovingRanges(other);
    doc->InsertBytes(0, 1, bytes.data(), -1, RFile::UndoNone);
    EXPECT_EQ(set->Position(mark), 5065);
}

} // namespace
