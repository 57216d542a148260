// Readers on other threads while documents are edited and swapped.
#include "DocTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace doctest;

TEST(RFileThreads, ReadersSeeWholeEditsWhileEvictionCrossesDocuments)
{
    // Document A gets 4 MiB of bytes, far more than the 1 << 20 passed to the guard.
    SwapGuard swap(1 << 20);
    // Document A is read on a worker; document B is edited here and its
    // loads evict A's blocks, which must only happen when A is not busy.
    std::unique_ptr<RFile> a(NewFileObject(RFile::KindDocument, 0));
    std::vector<uint8_t> bytes = RandomBytes(4 << 20, 21);
    a->InsertBytes(0, bytes.size(), bytes.data(), -1, RFile::UndoNone);
    std::unique_ptr<RFile> b(NewFileObject(RFile::KindDocument, 0));

    std::atomic<bool> stop{false};
    std::atomic<int> mismatches{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        std::vector<uint8_t> got(64 << 10);
        uint32_t seed = 5;
        while (!stop.load()) {
            // A linear congruential step gives the reader a repeatable sequence of positions and
            // flags.
            seed = seed * 1664525u + 1013904223u;
            // Taking the position modulo size minus 64 KiB keeps every read inside A.
            Rint64 pos = Rint64(seed % (bytes.size() - got.size()));
            // Bit 7 of the seed picks the resident flag, so both kinds of read are mixed.
            bool resident = (seed >> 7) & 1;
            if (a->ReadBytes(pos, Rint64(got.size()), got.data(), resident) != Rint64(got.size()) ||
                memcmp(got.data(), bytes.data() + pos, got.size()) != 0)
                ++mismatches;
            ++reads;
        }
    });
    std::vector<uint8_t> model;
    // At least 300 rounds, and more until the reader has done 50 reads, but never past round 2001.
    for (int i = 0; i < 300 || reads.load() < 50; ++i) {
        std::vector<uint8_t> chunk = RandomBytes(40000, 1000 + i);
        // Multiplying by 7919 spreads the insert positions; the modulo keeps them inside the
        // current size.
        Rint64 pos = model.empty() ? 0 : Rint64((i * 7919) % model.size());
        b->InsertBytes(pos, Rint64(chunk.size()), chunk.data(), -1, RFile::UndoSingle);
        model.insert(model.begin() + pos, chunk.begin(), chunk.end());
        if (i % 3 == 0) {
            // The delete at pos/2 always fits: the document has just grown by 40000 bytes, and pos
            // is below its old size.
            b->DeleteBytes(pos / 2, 10000, RFile::UndoSingle);
            model.erase(model.begin() + pos / 2, model.begin() + pos / 2 + 10000);
        }
        if (i > 2000)
            break;
    }
    stop = true;
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_GT(reads.load(), 0);
    // B must match the model edit for edit, and A must be untouched by B's evictions.
    EXPECT_TRUE(ReadAll(b.get()) == model);
    EXPECT_TRUE(ReadAll(a.get()) == bytes);
}
