// The fold and symbol ranges keep their tree (offsets relative to the
// parent) while edits move them; each range must land where a moving range
// with the same rule lands. Random trees under random inserts and deletes,
// checked after every step against a flat list moved by the plain model.
#include "../document/MovingRangesModel.h"
#include "syntax/RSyntaxHighlighter.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

using namespace movingmodel;

// Fold ranges are never empty; a delete that empties one takes it.
constexpr uint32_t kFold = M::StartMovesOnInsert | M::RemoveWhenEmptied | M::CoverAtStart;

class FoldRun
{
public:
    explicit FoldRun(uint32_t seed) : rng(seed) { Build(); }
    ~FoldRun() { folds.Clear(); }

    void Build()
    {
        folds.Clear();
        model.clear();
        size = 5000;
        Fill(folds.Ranges, nullptr, 0, 0, size, 0);
    }

    void Edit()
    {
        const bool insert = size < 1000 || rng() % 2 == 0;
        const Rint64 p = Rint64(rng() % uint64_t(size + 1));
        const Rint64 n = 1 + Rint64(rng() % (rng() % 8 == 0 ? 300 : 6));
        if (insert) {
            folds.OnEdit(RChangeKind::Insert, p, n);
            for (auto &m : model)
                if (m.second.alive)
                    ModelInsert(m.second, p, n);
            size += n;
        } else {
            const Rint64 k = std::min(n, size - p);
            if (k <= 0)
                return;
            folds.OnEdit(RChangeKind::Delete, p, k);
            for (auto &m : model)
                if (m.second.alive)
                    ModelDelete(m.second, p, k);
            size -= k;
        }
    }

    void Check(int step)
    {
        std::map<const RSyntaxRange *, std::pair<Rint64, Rint64>> seen;
        Walk(folds.Ranges, nullptr, 0, 0, size, &seen, step);
        if (::testing::Test::HasFatalFailure())
            return;
        size_t alive = 0;
        for (const auto &m : model) {
            if (!m.second.alive)
                continue;
            ++alive;
            auto it = seen.find(m.first);
            ASSERT_NE(it, seen.end()) << "step " << step << ": a range the model keeps went";
            ASSERT_EQ(it->second.first, m.second.start) << "step " << step;
            ASSERT_EQ(it->second.second, m.second.end) << "step " << step;
        }
        ASSERT_EQ(seen.size(), alive) << "step " << step;
    }

    std::mt19937 rng;

private:
    // Sorted, disjoint, non-empty children of [from, to), nested a few deep.
    void Fill(std::vector<RSyntaxRange *> &level, RSyntaxRange *parent, Rint64 base, Rint64 from,
              Rint64 to, int depth)
    {
        Rint64 at = from + Rint64(rng() % 20);
        while (at + 2 < to) {
            const Rint64 length = 1 + Rint64(rng() % uint64_t(std::min<Rint64>(to - at - 1, 400)));
            auto *r = new RSyntaxRange;
            r->Offset = at - base;
            r->Length = length;
            r->Parent = parent;
            level.push_back(r);
            model[r] = ModelEntry{at, at + length, kFold, true, true};
            if (depth < 3 && length > 4 && rng() % 2 == 0)
                Fill(r->Children, r, at, at, at + length, depth + 1);
            at += length + Rint64(rng() % 30);
        }
    }

    // The tree holds together: children inside their parent, in order.
    void Walk(const std::vector<RSyntaxRange *> &level, const RSyntaxRange *parent, Rint64 base,
              Rint64 from, Rint64 to, std::map<const RSyntaxRange *, std::pair<Rint64, Rint64>> *seen,
              int step)
    {
        Rint64 last = from;
        for (const RSyntaxRange *r : level) {
            ASSERT_EQ(r->Parent, parent) << "step " << step;
            const Rint64 s = base + r->Offset, e = s + r->Length;
            ASSERT_GE(s, last) << "step " << step;
            ASSERT_LE(e, to) << "step " << step;
            ASSERT_GT(e, s) << "step " << step;
            (*seen)[r] = {s, e};
            Walk(r->Children, r, s, s, e, seen, step);
            last = e;
        }
    }

    RSyntaxHighlighter folds;
    std::map<const RSyntaxRange *, ModelEntry> model;
    Rint64 size = 0;
};

} // namespace

TEST(FoldRanges, RandomEditsMoveTheTreeAsMovingRangesMove)
{
    FoldRun run(20261217);
    RunSteps(100000, {[&](int step) {
                          // A fresh tree now and then, as a parse makes one.
                          if (step % 2000 == 1999)
                              run.Build();
                      },
                      [&](int) { run.Edit(); }, [&](int step) { run.Check(step); }});
}
