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
#include <thread>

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

// How the entry under test is added: alone, or as a batch of copies (over
// several chunks) appended past every entry or landing among them.
enum class Adding { One, BatchAtEnd, BatchAmong };

TEST(MovingRanges, EachRuleAtTheEdgesOfAnEdit)
{
    constexpr size_t kCopies = 700;
    for (Adding adding : {Adding::One, Adding::BatchAtEnd, Adding::BatchAmong})
        for (const EdgeCase &c : kEdges) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(int(adding));
            M set;
            // Neighbours far away keep their places relative to the edit.
            const M::Id before = set.AddPoint(0, kCaret);
            M::Id after = adding == Adding::BatchAmong ? set.AddRange(100, 110, kFindHit) : -1;
            std::vector<M::Id> ids(adding == Adding::One ? 1 : kCopies);
            if (adding == Adding::One) {
                ids[0] = c.point ? set.AddPoint(c.start, c.rules) : set.AddRange(c.start, c.end, c.rules);
            } else if (c.point) {
                const std::vector<Rint64> at(kCopies, c.start);
                set.AddPoints(at.data(), kCopies, c.rules, ids.data());
            } else {
                const std::vector<M::Range> ranges(kCopies, M::Range{c.start, c.end});
                set.AddRanges(ranges.data(), kCopies, c.rules, ids.data());
            }
            if (after < 0)
                after = set.AddRange(100, 110, kFindHit);
            if (c.insert)
                set.ShiftForInsert(c.p, c.n);
            else
                set.ShiftForDelete(c.p, c.n);
            for (M::Id id : ids) {
                const M::Range r = set.Get(id);
                ASSERT_EQ(r.start, c.wantStart);
                ASSERT_EQ(r.end, c.wantEnd);
                ASSERT_EQ(set.IsAlive(id), c.wantStart >= 0);
            }
            EXPECT_EQ(set.Position(before), 0);
            const Rint64 d = c.insert ? c.n : -c.n;
            EXPECT_EQ(set.Get(after).start, 100 + d);
            EXPECT_EQ(set.Get(after).end, 110 + d);
            const std::vector<M::Id> gone = set.TakeRemoved();
            EXPECT_EQ(gone.size(), c.wantStart < 0 ? ids.size() : 0u);
            EXPECT_EQ(set.Count(), c.wantStart < 0 ? 2 : int(ids.size()) + 2);
        }
}

TEST(MovingRanges, ABatchGivesItsIdsInOrderWhereverItLands)
{
    // Sorted batches past the end, partly among the entries, and unsorted
    // ones, with ids freed by releases reused: every id reads its own range.
    M set;
    std::vector<M::Range> want; // by id
    auto add = [&](std::vector<M::Range> batch, uint32_t rules) {
        std::vector<M::Id> ids(batch.size(), -1);
        set.AddRanges(batch.data(), batch.size(), rules, ids.data());
        for (size_t i = 0; i < ids.size(); ++i) {
            ASSERT_GE(ids[i], 0);
            if (size_t(ids[i]) >= want.size())
                want.resize(size_t(ids[i]) + 1, M::Range{-1, -1});
            ASSERT_EQ(want[size_t(ids[i])].start, -1) << "id given twice: " << ids[i];
            want[size_t(ids[i])] = batch[i];
        }
    };
    std::vector<M::Range> batch;
    for (Rint64 i = 0; i < 1000; ++i)
        batch.push_back({i * 10, i * 10 + 3});
    add(batch, kFindHit);
    // From 5000 on: the first half lands among the entries, the rest after.
    batch.clear();
    for (Rint64 i = 0; i < 1000; ++i)
        batch.push_back({5000 + i * 10 + 5, 5000 + i * 10 + 5});
    add(batch, kRemembered);
    for (M::Id id = 0; id < 600; id += 3) {
        set.Release(id);
        want[size_t(id)] = {-1, -1};
    }
    std::reverse(batch.begin(), batch.end());
    for (M::Range &r : batch)
        r = {r.start + 1, r.start + 40};
    add(batch, kSelection);
    // An empty batch adds nothing.
    add({}, kCaret);

    int live = 0;
    Rint64 last = -1;
    set.ForEach([&](M::Id id, Rint64 s, Rint64 e) {
        EXPECT_LE(last, s);
        last = s;
        EXPECT_EQ(s, want[size_t(id)].start) << "id " << id;
        EXPECT_EQ(e, want[size_t(id)].end) << "id " << id;
        ++live;
    });
    EXPECT_EQ(live, 2800);
    EXPECT_EQ(set.Count(), 2800);
    // A window query finds the batch's entries in the middle chunks too.
    std::vector<M::Id> inWindow, wantInWindow;
    set.ForEachIn(9000, 9100, [&](M::Id id, Rint64, Rint64) { inWindow.push_back(id); });
    for (size_t id = 0; id < want.size(); ++id) {
        const M::Range &r = want[id];
        if (r.start >= 0 && r.start < 9100 && (r.end > 9000 || (r.start == r.end && r.start >= 9000)))
            wantInWindow.push_back(M::Id(id));
    }
    std::sort(inWindow.begin(), inWindow.end());
    EXPECT_EQ(inWindow, wantInWindow);
    EXPECT_EQ(inWindow.size(), 34u);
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
        uint32_t tag = 0;
        if (shape == 0) {
            id = set->AddPoint(s, rules);
        } else {
            if (shape != 1)
                e = std::min(size, s + Rint64(rng() % (shape == 2 ? 8 : 400)));
            // Past the widest tag too: it is kept at the widest.
            tag = uint32_t(rng() % (M::kMaxTag + 100));
            id = set->AddRange(s, e, rules, tag);
        }
        if (size_t(id) >= model.size())
            model.resize(size_t(id) + 1);
        model[size_t(id)] = {s, e, shape == 0 ? rules | M::EmptyStaysEmpty : rules, true, true,
                             std::min(tag, M::kMaxTag)};
    }

    // A batch of one rule set: from the last entry's start on (filling
    // chunks directly), from a random place (partly among the entries), or
    // in no order.
    void AddBatch()
    {
        const Rint64 size = doc->Size();
        const size_t count = 1 + rng() % (rng() % 4 == 0 ? 300 : 24);
        const uint32_t rules = RandomRules();
        const bool points = rng() % 4 == 0;
        const int where = int(rng() % 3);
        Rint64 from = 0;
        if (where == 0) {
            for (const ModelEntry &m : model)
                if (m.used && m.alive)
                    from = std::max(from, m.start);
        } else if (where == 1) {
            from = Rint64(rng() % uint64_t(size + 1));
        }
        std::vector<M::Range> batch(count);
        for (M::Range &r : batch) {
            r.start = from + Rint64(rng() % uint64_t(size - from + 1));
            r.end = points ? r.start : std::min(size, r.start + Rint64(rng() % 8));
        }
        if (where != 2)
            std::sort(batch.begin(), batch.end(),
                      [](const M::Range &a, const M::Range &b) { return a.start < b.start; });
        std::vector<M::Id> ids(count, -1);
        std::vector<uint32_t> tags(count, 0);
        if (points) {
            std::vector<Rint64> at(count);
            for (size_t i = 0; i < count; ++i)
                at[i] = batch[i].start;
            set->AddPoints(at.data(), count, rules, ids.data());
        } else if (rng() % 2) {
            for (uint32_t &t : tags)
                t = uint32_t(rng() % 64);
            set->AddRanges(batch.data(), count, rules, ids.data(), tags.data());
        } else {
            set->AddRanges(batch.data(), count, rules, ids.data());
        }
        for (size_t i = 0; i < count; ++i) {
            const size_t id = size_t(ids[i]);
            if (id >= model.size())
                model.resize(id + 1);
            ASSERT_FALSE(model[id].used) << "id given twice: " << id;
            model[id] = {batch[i].start, batch[i].end, points ? rules | M::EmptyStaysEmpty : rules,
                         true, true, tags[i]};
        }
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
        } else if (r == 3 && rng() % 6 == 0 && set->Count() < 2200) {
            AddBatch();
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
        std::vector<uint32_t> gotTags(model.size(), 0);
        Rint64 last = -1;
        int live = 0;
        bool sorted = true;
        set->ForEach([&](M::Id id, Rint64 s, Rint64 e, uint32_t tag) {
            sorted = sorted && s >= last;
            last = s;
            got[size_t(id)] = {s, e};
            gotTags[size_t(id)] = tag;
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
            ASSERT_EQ(gotTags[id], m.tag) << "step " << step << " id " << id;
        }
        ASSERT_EQ(live, want);
        ASSERT_EQ(set->Count(), want);
        // An id keeps its tag also after an edit removed its range.
        const size_t probe = rng() % model.size();
        ASSERT_EQ(set->Tag(M::Id(probe)), model[probe].used ? model[probe].tag : 0u) << "step " << step;

        // A window query sees exactly the entries the model puts in it.
        const Rint64 from = Rint64(rng() % uint64_t(doc->Size() + 1));
        const Rint64 to = from + 1 + Rint64(rng() % 600);
        std::vector<M::Id> inWindow, wantInWindow;
        set->ForEachIn(from, to, [&](M::Id id, Rint64, Rint64, uint32_t tag) {
            inWindow.push_back(id);
            EXPECT_EQ(tag, model[size_t(id)].tag) << "step " << step << " id " << id;
        });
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

namespace {

TEST(MovingRanges, AWatcherHearsEachEditOnTheEditingThreadAfterTheShift)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->New(QStringLiteral("Untitled1"), false);
    std::vector<uint8_t> bytes(100, 'x');
    doc->InsertBytes(0, 100, bytes.data(), -1, RFile::UndoNone);
    M *set = doc->AddMovingRanges();
    M *quiet = doc->AddMovingRanges();
    const M::Id mark = set->AddPoint(60, kBookmark);
    const M::Id hit = set->AddRange(70, 80, kFindHit);
    const M::Id other = quiet->AddPoint(75, kBookmark);

    struct Heard
    {
        RMovingRanges::Feedback feedback;
        Rint64 markAt; // as the watcher read it
        bool sameThread;
        bool locked;   // the document's lock still held by the editor
    };
    std::vector<Heard> heard;
    const std::thread::id editing = std::this_thread::get_id();
    set->Watch([&](const RMovingRanges::Feedback &f) {
        // Another thread can take the lock only when the editor let it go.
        bool free = false;
        std::thread probe([&] {
            free = doc->TryLock();
            if (free)
                doc->Unlock();
        });
        probe.join();
        heard.push_back({f, set->Position(mark), std::this_thread::get_id() == editing, !free});
    });

    doc->InsertBytes(10, 5, bytes.data(), -1, RFile::UndoNone);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].feedback.kind, RChangeKind::Insert);
    EXPECT_EQ(heard[0].feedback.position, 10);
    EXPECT_EQ(heard[0].feedback.length, 5);
    EXPECT_TRUE(heard[0].feedback.moved);
    EXPECT_TRUE(heard[0].feedback.removed.empty());
    EXPECT_EQ(heard[0].markAt, 65);
    EXPECT_TRUE(heard[0].sameThread);
    EXPECT_FALSE(heard[0].locked);

    // Past every entry: nothing moved, the owner still hears of the edit.
    doc->InsertBytes(100, 1, bytes.data(), -1, RFile::UndoNone);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_FALSE(heard[1].feedback.moved);

    // The delete takes the hit and the other set's point; each owner hears
    // only of its own, the watched set's through the call alone.
    doc->DeleteBytes(78, 3, RFile::UndoNone);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].feedback.kind, RChangeKind::Delete);
    EXPECT_EQ(heard[2].feedback.removed, std::vector<M::Id>{hit});
    EXPECT_TRUE(heard[2].feedback.moved);
    EXPECT_TRUE(set->TakeRemoved().empty());
    EXPECT_EQ(quiet->TakeRemoved(), std::vector<M::Id>{other});

    // An overwrite moves nothing; the owner decides what it takes.
    doc->OverwriteBytes(0, 2, bytes.data(), -1, RFile::UndoNone);
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[3].feedback.kind, RChangeKind::Overwrite);
    EXPECT_FALSE(heard[3].feedback.moved);

    // Undo reaches the owner as the edit it makes.
    doc->InsertBytes(0, 1, bytes.data(), -1, RFile::UndoSingle);
    doc->UndoLog()->Undo();
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard[5].feedback.kind, RChangeKind::Delete);
    EXPECT_EQ(heard[5].markAt, 65);

    // An owner that stops watching hears nothing more and polls again.
    set->Watch(nullptr);
    doc->DeleteBytes(0, 70, RFile::UndoNone);
    EXPECT_EQ(heard.size(), 6u);
    EXPECT_EQ(set->TakeRemoved(), std::vector<M::Id>{mark});
}

} // namespace
