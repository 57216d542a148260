// A keystroke near the start of a compared document with 10^5 records: the
// document moves the records' starts in its moving set and the comparison
// splits and merges the record the edit reached, against the same document
// edit followed by a walk that shifts every later record by hand.
#include "Bench.h"
#include "analysis/RCompare.h"
#include "document/RFile.h"

#include <memory>
#include <vector>

namespace {

constexpr int kRecords = 100000;
constexpr Rint64 kRecordSize = 8;
constexpr int kKeys = 2000;

std::unique_ptr<RFile> BenchDocument()
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->New(QStringLiteral("Untitled"), false);
    std::vector<uint8_t> bytes(size_t(kRecords * kRecordSize), 'a');
    doc->InsertBytes(0, Rint64(bytes.size()), bytes.data(), -1, RFile::UndoNone);
    return doc;
}

int CompareKeystrokeBench()
{
    std::unique_ptr<RFile> a = BenchDocument(), b = BenchDocument();
    std::vector<RCompareRecord> plain;
    RCompare c;
    c.records = new RList();
    c.maxRows = kRecords + 10;
    for (int i = 0; i < kRecords; ++i) {
        const RCompareRecord r{i * kRecordSize, kRecordSize, i * kRecordSize, kRecordSize,
                               i % 2 ? COMPARE_DIFFERENCE : COMPARE_MATCH};
        c.records->Append(new RCompareRecord(r));
        plain.push_back(r);
    }
    c.sizeA = c.sizeB = kRecords * kRecordSize;
    // Following the documents when a comparison ends registers every start,
    // against copying the records once.
    const double follow = orvobench::Time([&] {
        c.Untrack(0);
        c.Untrack(1);
        c.TrackDocument(0, a.get());
        c.TrackDocument(1, b.get());
    });
    const double copy = orvobench::Time([&] {
        std::vector<RCompareRecord> copied(plain);
        orvobench::Keep(copied.back().startA);
    });
    orvobench::Report("compare_follow_documents_1e5_records", follow * 1e3, copy * 1e3, "ms");
    const uint8_t key = 'k';
    // A typed byte and its deletion inside the first match: a split, an
    // only-in record, and the merge back.
    const double ours = orvobench::Time([&] {
        for (int k = 0; k < kKeys; ++k) {
            a->InsertBytes(3, 1, &key, -1, RFile::UndoNone);
            c.OnInsert(3, 1, 0, nullptr, nullptr);
            a->DeleteBytes(3, 1, RFile::UndoNone);
            c.OnDelete(3, 1, 0, nullptr, nullptr);
        }
    });
    const double base = orvobench::Time([&] {
        for (int k = 0; k < kKeys; ++k) {
            a->InsertBytes(3, 1, &key, -1, RFile::UndoNone);
            for (size_t j = 1; j < plain.size(); ++j)
                plain[j].startA += 1;
            a->DeleteBytes(3, 1, RFile::UndoNone);
            for (size_t j = 1; j < plain.size(); ++j)
                plain[j].startA -= 1;
            orvobench::Keep(plain[1].startA);
        }
    });
    orvobench::Report("compare_keystroke_1e5_records", ours / kKeys * 1e6, base / kKeys * 1e6,
                      "us");
    return c.GetRecordCount() == kRecords ? 0 : 1;
}

} // namespace

ORVO_BENCH(CompareKeystrokeBench);
