// Find hits that follow a document, checked against the list and shifts
// they were kept in before (a plain range list moved by hand on every edit):
// random inserts, deletes, replaces, overwrites, undo and redo.
#include "SearchTestUtil.h"

#include "../document/MovingRangesModel.h"
#include "base/containers/RRangeList.h"

#include <iterator>
#include <random>

using namespace searchtest;
using movingmodel::EditRecorder;

namespace {

class HitsModel
{
public:
    explicit HitsModel(uint32_t seed) : rng(seed)
    {
        doc = MakeDoc(QByteArray(8192, 'a'));
        doc->AddView(&recorder);
        set.FollowDocument(doc.get());
        Refill();
    }
    ~HitsModel() { doc->RemoveView(&recorder); }

    // Hits all over the document as a find all leaves them: in order, apart
    // and some empty (an expression that matches nothing), recorded one by
    // one or a window at a time.
    void Refill()
    {
        set.Clear();
        model.Clear();
        set.AddFile(0, QStringLiteral("f"), QStringLiteral("x"), doc->Size(), 0, QString(), 1, 1, 0,
                    0);
        static const size_t kWindows[] = {1, 16, 100000};
        const size_t limit = kWindows[rng() % std::size(kWindows)];
        // One find's colour, backgrounds of several, or pairs with a fore
        // colour too.
        static const RColor kPairs[] = {RColor(-1, 0), RColor(-1, 1), RColor(-1, 2), RColor(4, 2)};
        const size_t pairs = std::size_t(1) + rng() % std::size(kPairs);
        std::vector<RRangeItem> window;
        for (Rint64 p = Rint64(rng() % 8); p < doc->Size(); p += 1 + Rint64(rng() % 24)) {
            const Rint64 len = std::min<Rint64>(Rint64(rng() % 5), doc->Size() - p);
            const RColor colors = kPairs[rng() % pairs];
            if (limit == 1) {
                set.AddHit(p, len, colors, nullptr);
            } else {
                window.push_back(RRangeItem{p, len, colors, nullptr});
                if (window.size() >= limit) {
                    set.AddHits(window.data(), int(window.size()));
                    window.clear();
                }
            }
            model.AddAt(p, len, colors);
            p += len;
        }
        set.AddHits(window.data(), int(window.size()));
        set.UpdateIndex();
    }

    void Edit()
    {
        edit.Step(doc.get(), rng);
        // The old hand shift, for every edit the document reported.
        for (const EditRecorder::Edit &e : recorder.edits) {
            if (e.kind == RFile::ChangeInsert)
                model.ShiftForInsert(e.p, e.n);
            else if (e.kind == RFile::ChangeDelete)
                model.ShiftForDelete(e.p, e.n, true, false);
            else if (e.kind == RFile::ChangeOverwrite)
                // The hits an overwrite wrote over go whole (an empty one
                // at its first byte shares none of them).
                model.Remove(e.p, e.n, true, true);
        }
        // As the page does after a delete.
        set.TakeRemovedHits();
        recorder.edits.clear();
        // A theme change recolours hits: two pairs may become one, or a
        // background gain a fore colour.
        if (rng() % 500 == 0) {
            const RColor from(-1, int32_t(rng() % 3));
            const RColor to = rng() % 2 ? RColor(-1, int32_t(rng() % 3)) : RColor(5, 1);
            set.ReplaceColor(from, to);
            model.ReplaceColors(from, to);
        }
    }

    void Check(int step)
    {
        RFindFileEntry *entry = set.GetFile(0);
        ASSERT_EQ(entry->HitCount(), model.GetCount()) << "step " << step;
        ASSERT_EQ(set.GetRowCount(), model.GetCount() + 1) << "step " << step;
        const std::vector<RRangeItem> items = entry->Hits->GetItems();
        for (int i = 0; i < model.GetCount(); ++i) {
            const RRangeItem *want = model.GetItem(i);
            ASSERT_EQ(items[size_t(i)].start, want->start) << "step " << step << " hit " << i;
            ASSERT_EQ(items[size_t(i)].length, want->length) << "step " << step << " hit " << i;
            ASSERT_EQ(items[size_t(i)].colors, want->colors) << "step " << step << " hit " << i;
        }
        // "Hit n of m" for a row, and the hit under a position.
        if (model.GetCount() > 0) {
            const int i = int(rng() % uint64_t(model.GetCount()));
            ASSERT_EQ(set.GetRowStart(i + 1), model.GetItem(i)->start) << "step " << step;
            const Rint64 at = Rint64(rng() % uint64_t(doc->Size() + 1));
            ASSERT_EQ(entry->Hits->FindIndex(at), model.FindIndex(at)) << "step " << step;
        }
        // A repaint's window gets the colours the plain list gives it.
        const Rint64 from = Rint64(rng() % uint64_t(doc->Size() + 1));
        const int count = 1 + int(rng() % 300);
        std::vector<RColor> got(size_t(count), RColor(7, 7)), want(size_t(count), RColor(7, 7));
        set.GetColors(from, count, got.data());
        model.GetColors(from, count, want.data());
        ASSERT_TRUE(got == want) << "step " << step << " window " << from;
    }

    std::mt19937 rng;
    movingmodel::RandomEdit edit;
    std::unique_ptr<RFile> doc;
    EditRecorder recorder;
    RFindRanges set;
    RRangeList model{RRangeList::NoText};
};

} // namespace

TEST(RFindHits, RandomEditsOfTheDocumentMatchTheHandShift)
{
    HitsModel run(20261216);
    movingmodel::RunSteps(100000, {[&](int) { run.Edit(); }, [&](int step) { run.Check(step); },
                                   [&](int) {
                                       // New finds now and then, as the edits
                                       // thin the hits out.
                                       if (run.model.GetCount() < 100 || run.rng() % 5000 == 0)
                                           run.Refill();
                                   }});
}

TEST(RFindHits, ReplacingWithNothingKeepsTheEmptyHitsItLeaves)
{
    // Each replace leaves an empty hit where its match was; the next match
    // right there is deleted without taking the hits before it.
    auto doc = MakeDoc("aQQQbQc");
    RFindRanges set;
    set.FollowDocument(doc.get());
    Engine e(doc.get());
    e.settings.MatchCase = 1;
    e.SetupReplace(QStringLiteral("Q"), FIND_TEXT, QString());
    Rint64 pos = 0, last = 0;
    int limit = 0;
    EXPECT_EQ(e.find.ReplaceAll(&set, pos, &last, false, &limit), 4);
    EXPECT_EQ(Contents(doc.get()), QByteArray("abc"));
    set.TakeRemovedHits();
    const Hits want = {{1, 0}, {1, 0}, {1, 0}, {2, 0}};
    Hits got;
    for (const RRangeItem &h : set.GetFile(0)->Hits->GetItems())
        got.push_back({h.start, h.length});
    EXPECT_EQ(got, want);
    // A later delete there takes them as it takes any hit it touches.
    doc->DeleteBytes(1, 1, RFile::UndoNone);
    EXPECT_EQ(set.TakeRemovedHits(), 1);
    EXPECT_EQ(set.GetTotalCount(), 1);
    EXPECT_EQ(set.GetFile(0)->Hits->GetItem(0).start, 1);
}

TEST(RFindHits, AnEntryFollowsOneDocumentAtATimeAndKeepsItsHitsWhenLetGo)
{
    auto doc = MakeDoc(QByteArray(100, 'a'));
    RFindRanges results; // find in files: one entry per file
    for (int i = 0; i < 2; ++i) {
        results.AddFile(i, QStringLiteral("f%1").arg(i), QStringLiteral("x"), 100, 1, QString(), 1,
                        1, 0, 0);
        const QString text = QStringLiteral("t%1").arg(i);
        results.AddHit(10, 2, RColor(-1, 1), &text);
        results.AddHit(50, 2, RColor(-1, 1), &text);
    }
    results.UpdateIndex();
    results.FollowFile(1, doc.get());
    doc->InsertBytes(0, 5, "12345", -1, RFile::UndoNone);
    doc->DeleteBytes(54, 3, RFile::UndoNone);
    EXPECT_EQ(results.TakeRemovedHits(), 1);
    EXPECT_EQ(results.GetRowCount(), 5);
    EXPECT_EQ(results.GetFile(0)->Hits->GetItem(0).start, 10); // not followed
    EXPECT_EQ(results.GetFile(1)->Hits->GetItem(0).start, 15);
    EXPECT_EQ(results.GetFile(1)->HitCount(), 1);
    EXPECT_EQ(*results.GetFile(1)->Hits->GetItem(0).Text(), QStringLiteral("t1"));
    // Another entry takes over the document; the first keeps its places.
    results.FollowFile(0, doc.get());
    doc->InsertBytes(0, 1, "z", -1, RFile::UndoNone);
    EXPECT_EQ(results.GetFile(0)->Hits->GetItem(0).start, 11);
    EXPECT_EQ(results.GetFile(1)->Hits->GetItem(0).start, 15);
    results.UnfollowDocument(doc.get());
    doc->InsertBytes(0, 1, "z", -1, RFile::UndoNone);
    EXPECT_EQ(results.GetFile(0)->Hits->GetItem(0).start, 11);
    EXPECT_EQ(results.GetFile(0)->Hits->GetItem(1).start, 51);
    EXPECT_EQ(*results.GetFile(0)->Hits->GetItem(1).Text(), QStringLiteral("t0"));
}

TEST(RFindHits, ACopiedOrRefollowedEntryKeepsItsLiveHitsInOrderWithTextsAndColours)
{
    // Over several chunks of the moving set; a delete takes hits 100..102
    // (bytes 1000..1025) before the entry is copied and let go.
    auto doc = MakeDoc(QByteArray(8000, 'a'));
    RFindRanges results;
    results.AddFile(0, QStringLiteral("f"), QStringLiteral("x"), 8000, 1, QString(), 1, 1, 0, 0);
    for (int i = 0; i < 700; ++i) {
        const QString text = QStringLiteral("t%1").arg(i);
        results.AddHit(i * 10, 4, RColor(-1, i % 5), i % 3 ? &text : nullptr);
    }
    results.UpdateIndex();
    results.FollowFile(0, doc.get());
    doc->DeleteBytes(1000, 25, RFile::UndoNone);
    auto check = [](const RFindFileEntry *entry, Rint64 shift) {
        ASSERT_EQ(entry->HitCount(), 697);
        for (int k = 0; k < 697; ++k) {
            const int i = k < 100 ? k : k + 3;
            const RRangeItem hit = entry->Hits->GetItem(k);
            ASSERT_EQ(hit.start, i < 100 ? i * 10 : i * 10 - 25 + shift) << "hit " << i;
            ASSERT_EQ(hit.length, 4) << "hit " << i;
            ASSERT_EQ(hit.colors, RColor(-1, i % 5)) << "hit " << i;
            if (i % 3)
                ASSERT_EQ(*hit.Text(), QStringLiteral("t%1").arg(i));
            else
                ASSERT_EQ(hit.Text(), nullptr) << "hit " << i;
        }
    };
    // A page's own list takes a copy of the entry that names its document.
    RFindRanges own;
    own.AppendFileCopy(*results.GetFile(0));
    own.UpdateIndex();
    check(own.GetFile(0), 0);
    // Let go and followed again, the entry's hits are registered anew.
    results.UnfollowDocument(doc.get());
    results.TakeRemovedHits();
    results.FollowFile(0, doc.get());
    doc->InsertBytes(1000, 7, "1234567", -1, RFile::UndoNone);
    check(results.GetFile(0), 7);
}
