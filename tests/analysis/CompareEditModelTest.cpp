// Comparison records of two documents under random edits: the documents
// move the records' starts, the comparison splits and merges what an edit
// reached. Checked after every step against a plain record list that walks
// and shifts every record by hand.
#include "analysis/RCompare.h"
#include "analysis/RFileByteSource.h"
#include "document/RFile.h"

#include "../document/MovingRangesModel.h"
#include "CompareRecordsModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using comparemodel::Plain;

std::string Text(const RCompareRecord &r)
{
    static const char *names[] = {"M", "D", "A", "B"};
    return std::string(names[r.type]) + "(" + std::to_string(r.startA) + "+" +
           std::to_string(r.sizeA) + "," + std::to_string(r.startB) + "+" +
           std::to_string(r.sizeB) + ")";
}

bool Same(const RCompareRecord &x, const RCompareRecord &y)
{
    return x.type == y.type && x.startA == y.startA && x.sizeA == y.sizeA &&
           x.startB == y.startB && x.sizeB == y.sizeB;
}

std::unique_ptr<RFile> NewDocument(const std::vector<uint8_t> &bytes)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->New(QStringLiteral("Untitled"), false);
    if (!bytes.empty())
        doc->InsertBytes(0, Rint64(bytes.size()), bytes.data(), -1, RFile::UndoNone);
    return doc;
}

class EditRun
{
public:
    explicit EditRun(uint32_t seed) : rng(seed)
    {
        // The comparison hears each change as the page hands it on; no undo.
        edit.weights[movingmodel::RandomEdit::Replace] = 2;
        edit.weights[movingmodel::RandomEdit::Delete] = 3;
        edit.weights[movingmodel::RandomEdit::Undo] = 0;
        edit.weights[movingmodel::RandomEdit::Redo] = 0;
        edit.minSize = 200;
        edit.undoMode = RFile::UndoNone;
        edit.bytes = [this](Rint64 n) {
            QByteArray b(int(n), '\0');
            std::fill(b.begin(), b.end(), char(rng() % 4));
            return b;
        };
        edit.changed = [this](RChangeKind kind, Rint64 p, Rint64 n) {
            if (kind == RFile::ChangeInsert) {
                compare->OnInsert(p, n, side, nullptr, nullptr);
                model.InsertBytes(p, n, side);
            } else if (kind == RFile::ChangeDelete) {
                compare->OnDelete(p, n, side, nullptr, nullptr);
                model.DeleteBytes(p, n, side);
            } else {
                compare->OnOverwrite(p, n, side, nullptr, nullptr);
                model.Overwrite(p, n, side);
            }
        };
        std::vector<uint8_t> a(3000);
        for (uint8_t &c : a)
            c = uint8_t(rng() % 4);
        std::vector<uint8_t> b = a;
        for (int i = 0; i < 12; ++i) {
            const size_t at = rng() % b.size();
            b.insert(b.begin() + Rint64(at), size_t(1 + rng() % 30), uint8_t(9));
            b[rng() % b.size()] = 7;
        }
        docs[0] = NewDocument(a);
        docs[1] = NewDocument(b);
        Recompare();
    }

    // A fresh comparison of the documents as they are, followed from now on.
    void Recompare()
    {
        RFileByteSource sa(docs[0].get()), sb(docs[1].get());
        compare = std::make_unique<RCompare>();
        ASSERT_GE(compare->CompareFiles(COMPARE_SYNCHRONIZE, &sa, &sb, 0, docs[0]->Size(), 0,
                                        docs[1]->Size(), 10000, 4, 512, 0, 0),
                  0);
        compare->documentA = compare->documentB = nullptr;
        model.records.clear();
        for (int i = 0; i < compare->GetRecordCount(); ++i)
            model.records.push_back(*compare->GetRecord(i));
        model.size[0] = compare->sizeA;
        model.size[1] = compare->sizeB;
        compare->TrackDocument(0, docs[0].get());
        compare->TrackDocument(1, docs[1].get());
    }

    void Edit()
    {
        side = int(rng() % 2);
        edit.Step(docs[side].get(), rng);
    }

    void Check(int step)
    {
        ASSERT_EQ(compare->GetRecordCount(), model.Count()) << "step " << step;
        // One record's starts read alone, then the whole list.
        if (model.Count() > 0) {
            const int at = int(rng() % uint32_t(model.Count()));
            RCompareRecord one;
            ASSERT_TRUE(compare->CopyRecord(at, &one));
            ASSERT_TRUE(Same(one, model.records[size_t(at)]))
                << "step " << step << " record " << at << ": " << Text(one) << " want "
                << Text(model.records[size_t(at)]);
        }
        for (int i = 0; i < model.Count(); ++i) {
            const RCompareRecord &got = *compare->GetRecord(i);
            ASSERT_TRUE(Same(got, model.records[size_t(i)]))
                << "step " << step << " record " << i << ": " << Text(got) << " want "
                << Text(model.records[size_t(i)]);
        }
        ASSERT_EQ(compare->sizeA, model.size[0]) << "step " << step;
        ASSERT_EQ(compare->sizeB, model.size[1]) << "step " << step;
        // The lookup the painter uses finds the model's record.
        const int side = int(rng() % 2);
        const Rint64 at = Rint64(rng() % uint64_t(docs[side]->Size() + 1));
        if (model.Count() > 0) {
            ASSERT_EQ(compare->FindRecordIndex(at, side, true), model.Find(at, side))
                << "step " << step;
        }
    }

    std::mt19937 rng;
    movingmodel::RandomEdit edit;
    int side = 0; // the document the step edits
    std::unique_ptr<RFile> docs[2];
    std::unique_ptr<RCompare> compare;
    Plain model;
};

} // namespace

TEST(CompareEditModel, RandomEditsOfBothDocumentsMatchThePlainRecords)
{
    EditRun run(20261216);
    movingmodel::RunSteps(100000, {[&](int step) {
                                       if (step % 5000 == 4999)
                                           run.Recompare();
                                       if (step % 5000 == 2499) {
                                           // Let go of a side and followed again: its starts
                                           // are registered anew from the records' fields.
                                           const int side = int(run.rng() % 2);
                                           run.compare->Untrack(side);
                                           run.compare->TrackDocument(side, run.docs[side].get());
                                       }
                                   },
                                   [&](int) { run.Edit(); }, [&](int step) { run.Check(step); }});
}

TEST(CompareEditModel, EditsOutsideTheComparedStretchOnlyMoveIt)
{
    // A comparison of the middle of A: bytes added or taken before it move
    // its records (a change the panel shows), bytes after it leave them;
    // neither joins the comparison.
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    std::unique_ptr<RFile> a = NewDocument(bytes), b = NewDocument(bytes);
    RFileByteSource sa(a.get()), sb(b.get());
    RCompare c;
    ASSERT_EQ(c.CompareFiles(COMPARE_SYNCHRONIZE, &sa, &sb, 100, 100, 100, 100, 10000, 4, 512, 0,
                             0),
              0);
    ASSERT_EQ(c.GetRecordCount(), 1);
    c.TrackDocument(0, a.get());
    c.TrackDocument(1, b.get());
    const std::vector<uint8_t> add(5, 1);
    a->InsertBytes(50, 5, add.data(), -1, RFile::UndoNone);
    EXPECT_TRUE(c.OnInsert(50, 5, 0, nullptr, nullptr));
    a->InsertBytes(250, 5, add.data(), -1, RFile::UndoNone);
    EXPECT_FALSE(c.OnInsert(250, 5, 0, nullptr, nullptr));
    a->DeleteBytes(10, 20, RFile::UndoNone);
    EXPECT_TRUE(c.OnDelete(10, 20, 0, nullptr, nullptr));
    a->DeleteBytes(200, 10, RFile::UndoNone);
    EXPECT_FALSE(c.OnDelete(200, 10, 0, nullptr, nullptr));
    ASSERT_EQ(c.GetRecordCount(), 1);
    const RCompareRecord *r = c.GetRecord(0);
    EXPECT_EQ(r->type, COMPARE_MATCH);
    EXPECT_EQ(r->startA, 85);
    EXPECT_EQ(r->sizeA, 100);
    EXPECT_EQ(c.startA, 85);
    EXPECT_EQ(c.sizeA, 100);
    // Bytes added at the stretch's first byte join it.
    a->InsertBytes(85, 2, add.data(), -1, RFile::UndoNone);
    EXPECT_TRUE(c.OnInsert(85, 2, 0, nullptr, nullptr));
    EXPECT_EQ(c.GetRecordCount(), 2);
    EXPECT_EQ(c.GetRecord(0)->type, COMPARE_ONLY_IN_A);
    EXPECT_EQ(c.GetRecord(1)->startA, 87);
    EXPECT_EQ(c.startA, 85);
    EXPECT_EQ(c.sizeA, 102);
    // A delete over the stretch's start takes the bytes it held.
    a->DeleteBytes(80, 10, RFile::UndoNone);
    EXPECT_TRUE(c.OnDelete(80, 10, 0, nullptr, nullptr));
    ASSERT_EQ(c.GetRecordCount(), 2);
    EXPECT_EQ(c.GetRecord(0)->type, COMPARE_ONLY_IN_B);
    EXPECT_EQ(c.GetRecord(0)->startA, 80);
    EXPECT_EQ(c.GetRecord(0)->sizeB, 3);
    EXPECT_EQ(c.GetRecord(1)->startA, 80);
    EXPECT_EQ(c.GetRecord(1)->sizeA, 97);
    EXPECT_EQ(c.GetRecord(1)->startB, 103);
    EXPECT_EQ(c.startA, 80);
    EXPECT_EQ(c.sizeA, 97);
    // A comparison that forgets the document keeps its starts as they were.
    c.Untrack(0);
    EXPECT_EQ(c.GetRecord(1)->startA, 80);
    a->InsertBytes(0, 3, add.data(), -1, RFile::UndoNone);
    EXPECT_EQ(c.GetRecord(1)->startA, 80);
}

namespace {

struct HeardEdit
{
    RCompare *compare;
    int side;
    Rint64 start, size;
};
std::vector<HeardEdit> gHeard;

} // namespace

TEST(CompareEditModel, AFollowingComparisonTakesEachEditItself)
{
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7);
    std::unique_ptr<RFile> a = NewDocument(bytes), b = NewDocument(bytes);
    RFileByteSource sa(a.get()), sb(b.get());
    RCompare c;
    ASSERT_EQ(c.CompareFiles(COMPARE_SYNCHRONIZE, &sa, &sb, 0, 100, 0, 100, 10000, 4, 512, 0, 0), 0);
    c.TrackDocument(0, a.get());
    c.TrackDocument(1, b.get());
    c.FollowEdits();
    gHeard.clear();
    RCompare::SetEditedHook([](RCompare *compare, int side, Rint64 start, Rint64 size) {
        gHeard.push_back({compare, side, start, size});
    });
    // Nobody hands the edits on: the comparison hears them from the sets.
    const uint8_t other = 0xFF;
    a->OverwriteBytes(10, 1, &other, -1, RFile::UndoNone);
    ASSERT_EQ(c.GetRecordCount(), 3);
    EXPECT_EQ(c.GetRecord(1)->type, COMPARE_DIFFERENCE);
    ASSERT_EQ(gHeard.size(), 1u);
    EXPECT_EQ(gHeard[0].compare, &c);
    EXPECT_EQ(gHeard[0].side, 0);
    EXPECT_EQ(gHeard[0].start, 10); // on B, the other side
    EXPECT_EQ(gHeard[0].size, 1);
    // Writing the old byte back makes the difference equal again.
    a->OverwriteBytes(10, 1, &bytes[10], -1, RFile::UndoNone);
    ASSERT_EQ(c.GetRecordCount(), 1);
    EXPECT_EQ(c.GetRecord(0)->type, COMPARE_MATCH);
    EXPECT_EQ(gHeard.size(), 2u);
    // An insert into B splits the match around what only B holds.
    const uint8_t two[2] = {0xFF, 0xFE};
    b->InsertBytes(50, 2, two, -1, RFile::UndoNone);
    ASSERT_EQ(c.GetRecordCount(), 3);
    EXPECT_EQ(c.GetRecord(1)->type, COMPARE_ONLY_IN_B);
    EXPECT_EQ(c.GetRecord(2)->startB, 52);
    ASSERT_EQ(gHeard.size(), 3u);
    EXPECT_EQ(gHeard[2].side, 1);
    // A side let go hears nothing more.
    c.Untrack(1);
    b->DeleteBytes(0, 10, RFile::UndoNone);
    EXPECT_EQ(gHeard.size(), 3u);
    RCompare::SetEditedHook(nullptr);
}
