// Histogram and entropy engine: modes and bucket bounds, rejections, entropy
// of blocks and the whole range, the percent axis and cancelling.
#include "analysis/RHistogram.h"
#include "HeadlessRecorder.h"
#include "base/threads/RProgress.h"
#include "base/threads/RUiHooks.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Packs each value in little-endian byte order, so the bytes handed to the engine are the same on
// any host.
template<typename T> QByteArray LittleEndian(std::initializer_list<T> values)
{
    QByteArray out;
    for (T v : values) {
        T le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char *>(&le), sizeof(T));
    }
    return out;
}

// Wraps the data in a memory source and runs Calculate from offset 0 over all of it; the defaults
// leave entropy off and status at 0.
int RunHistogram(RHistogram &h, const QByteArray &data, int type, const char *buckets,
                 const char *min, const char *max, int entropy = 0, int blockSize = 0,
                 int maxBlocks = 0, int status = 0)
{
    RMemoryByteSource src(data);
    return h.Calculate(&src, 0, data.size(), type, buckets, min, max, 0, 0, status, 1, entropy,
                       blockSize, maxBlocks);
}

} // namespace

// Sixteen copies of every byte value give 16 in each of the 256 buckets, an even spread whose
// entropy is exactly 8 bits; the block size of 4096 equals the data, so there is one block.
TEST(Histogram, ByteTableCountsLabelsAndEntropy)
{
    QByteArray data;
    for (int r = 0; r < 16; ++r)
        for (int b = 0; b < 256; ++b)
            data.append(char(b));
    RHistogram h;
    ASSERT_EQ(RunHistogram(h, data, 1, "256", "0", "255", 1, 4096, 10), 0);
    EXPECT_TRUE(h.IsByteHistogram());
    EXPECT_EQ(h.bucketWidth, 1.0);
    for (int b = 0; b < 256; ++b)
        ASSERT_EQ(h.bucketCounts[b], 16);
    EXPECT_NEAR(h.totalEntropy, 8.0, 1e-12);
    ASSERT_EQ(h.blockCount, 1);
    EXPECT_FLOAT_EQ(h.blockEntropies[0], 8.0f);
    EXPECT_EQ(h.GetBucketLabel(0, 0), "0");
    EXPECT_EQ(h.GetBucketLabel(128, 0), "128");
    EXPECT_EQ(h.GetBucketLabel(255, 0), "255");
    // Label format 1 writes hex with an h suffix, format 2 the quoted character, and byte 7 gets
    // an empty label in format 2.
    EXPECT_EQ(h.GetBucketLabel(0x41, 1), "41h");
    EXPECT_EQ(h.GetBucketLabel(0x41, 2), "'A'");
    EXPECT_EQ(h.GetBucketLabel(7, 2), "");

    RHistogram constant;
    // 4096 bytes in blocks of 512 give 8 blocks, under the limit of 100; the one byte value holds
    // every count, so entropy is 0 and it comes last in order.
    ASSERT_EQ(RunHistogram(constant, QByteArray(4096, 'x'), 1, "256", "0", "255", 1, 512, 100), 0);
    EXPECT_EQ(constant.totalEntropy, 0.0);
    EXPECT_EQ(constant.blockCount, 8);
    EXPECT_EQ(constant.largestCount, 4096);
    EXPECT_EQ(constant.order[255], 'x');
}

TEST(Histogram, Rejections)
{
    orvotest::Recorder()->ClearRecord();
    RHistogram h;
    const QByteArray data(16, 'a');
    // A zero, negative, non-numeric or empty bucket count is each refused.
    for (const char *bad : {"0", "-3", "abc", ""})
        EXPECT_EQ(RunHistogram(h, data, 1, bad, "0", "255"), RHistogram::BadBucketCount) << bad;
    EXPECT_TRUE(orvotest::Recorder()
                    ->StatusTexts(RRecordedStatus::Warning)
                    .contains("Invalid number of buckets in histogram/entropy."));
    // Three bytes are too few for one element of type 4.
    EXPECT_EQ(RunHistogram(h, QByteArray(3, 'a'), 4, "10", "0", "100"), RHistogram::TooFewBytes);
    // A minimum equal to the maximum is refused for every type from 0 to 9.
    for (int type = 0; type < 10; ++type)
        EXPECT_EQ(RunHistogram(h, data, type, "10", "5", "5"), RHistogram::BadMinMax) << type;
    EXPECT_EQ(RunHistogram(h, data, 12, "10", "0", "5"), RHistogram::BadDataType);
    EXPECT_EQ(h.bucketCounts, nullptr); // a failed run leaves no counts

    RMemoryByteSource src(data);
    // Start 10 plus length 7 reaches byte 17 of a 16-byte source, and a negative start is refused
    // too.
    EXPECT_EQ(h.Calculate(&src, 10, 7, 1, "10", "0", "9", 0, 0, 0, 1, 0, 0, 0),
              RHistogram::BadRange);
    EXPECT_EQ(h.Calculate(&src, -1, 4, 1, "10", "0", "9", 0, 0, 0, 1, 0, 0, 0),
              RHistogram::BadRange);
}

TEST(Histogram, SignedShortBucketsAndLabels)
{
    RHistogram h;
    QByteArray data = LittleEndian<int16_t>({-100, 99, -101, 100, 0, -81, -80});
    // Ten buckets over -100..99 are 200 / 10 = 20 wide, and a value's bucket is its distance from
    // -100 over 20: -81 gives 19 / 20 = 0, -80 gives 1, 0 gives 5, 99 gives 9, while -101 and 100
    // lie outside.
    ASSERT_EQ(RunHistogram(h, data, 2, "10", "-100", "99"), 0);
    EXPECT_EQ(h.mode, RHistogram::ModeSigned);
    EXPECT_DOUBLE_EQ(h.bucketWidth, 20.0);
    EXPECT_EQ(h.bucketCounts[0], 2); // -100, -81
    EXPECT_EQ(h.bucketCounts[1], 1); // -80
    EXPECT_EQ(h.bucketCounts[5], 1); // 0
    EXPECT_EQ(h.bucketCounts[9], 1); // 99
    int64_t total = 0;
    for (int i = 0; i < 10; ++i)
        total += h.bucketCounts[i];
    EXPECT_EQ(total, 5);          // -101 and 100 fall in no bucket
    EXPECT_EQ(h.elementCount, 7); // but still count as elements
    EXPECT_EQ(h.GetBucketLabel(0, 0), "-100..-81");
    EXPECT_EQ(h.GetBucketLabel(9, 0), "80..99");
}

TEST(Histogram, FloatAndUnsignedEdges)
{
    RHistogram f;
    ASSERT_EQ(
        RunHistogram(f, LittleEndian<float>({1.0f, 0.95f, 0.0f, -0.1f}), 8, "10", "0.0", "1.0"), 0);
    EXPECT_EQ(f.bucketCounts[9], 1);
    EXPECT_EQ(f.bucketCounts[0], 1);
    EXPECT_EQ(f.GetBucketLabel(0, 1), "");

    // Rounding of the division leaves 100 just below bucket 11.
    RHistogram u;
    // Bytes 100, 0 and 99 over eleven buckets 100 / 11 wide: 99 gives 10.89 and 100 a quotient
    // just under 11, so both count in bucket 10.
    ASSERT_EQ(RunHistogram(u, QByteArray("\x64\x00\x63", 3), 1, "11", "0", "99"), 0);
    EXPECT_EQ(u.bucketCounts[10], 2);

    // The full unsigned 64-bit span wraps: width 2^60, 2^63 lands in bucket 8.
    RHistogram w;
    ASSERT_EQ(RunHistogram(w, LittleEndian<uint64_t>({uint64_t(1) << 63, ~uint64_t(0)}), 7, "16",
                           "0", "18446744073709551615"),
              0);
    EXPECT_EQ(w.bucketCounts[8], 1);
    // 2^64 - 1 becomes 2^64 as a double: a quotient of 16, in no bucket.
    EXPECT_EQ(w.bucketCounts[15], 0);

    RHistogram d;
    // Bucket 0 ending at 2^56 - 1 means each of the 256 buckets spans 2^56, and 2^63 / 2^56 = 128.
    ASSERT_EQ(RunHistogram(d, LittleEndian<uint64_t>({uint64_t(1) << 63}), 7, "256", "0",
                           "9223372036854775807"),
              0);
    EXPECT_EQ(d.bucketCounts[128], 1);
    EXPECT_EQ(d.GetBucketLabel(0, 0), "0..72057594037927935");

    RHistogram s;
    // Type 3 takes two bytes per element here: 1001 bytes make 500 elements and the odd last byte
    // is left unused.
    ASSERT_EQ(RunHistogram(s, QByteArray(1001, 'a'), 3, "16", "0", "65535"), 0);
    EXPECT_EQ(s.elementCount, 500);
    EXPECT_EQ(s.bytesUsed, 1000);
}

TEST(Histogram, BlockLimitAndWholeRange)
{
    // The first 5120 bytes are all 7, so in blocks of 512 the first ten blocks are constant; the
    // limit of 10 stops block entropies there, while bucket counts still cover the full 1 MiB.
    QByteArray data(1024 * 1024, 0);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i < 5120 ? 7 : i * 131);
    RHistogram h;
    ASSERT_EQ(RunHistogram(h, data, 1, "256", "0", "255", 1, 512, 10), 0);
    ASSERT_EQ(h.blockCount, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(h.blockEntropies[i], 0.0f);
    int64_t total = 0;
    for (int i = 0; i < 256; ++i)
        total += h.bucketCounts[i];
    EXPECT_EQ(total, data.size());
    EXPECT_GT(h.totalEntropy, 7.9);

    // Blocks larger than a read chunk, and a short last block.
    QByteArray mixed(200000, 0);
    // Zeros fill the first half and the low byte of i the second, so the two 100000-byte blocks
    // have entropy 0 and about 8, and over the range byte 0 has share 0.5 + 0.5 / 256 and every
    // other byte 0.5 / 256.
    for (int i = 100000; i < 200000; ++i)
        mixed[i] = char(i);
    RHistogram big;
    ASSERT_EQ(RunHistogram(big, mixed, 1, "256", "0", "255", 1, 100000, 1000), 0);
    ASSERT_EQ(big.blockCount, 2);
    EXPECT_EQ(big.blockEntropies[0], 0.0f);
    EXPECT_NEAR(big.blockEntropies[1], 8.0, 1e-3);
    const double p0 = 0.5 + 0.5 / 256, p1 = 0.5 / 256;
    EXPECT_NEAR(big.totalEntropy, -(p0 * std::log2(p0) + 255 * p1 * std::log2(p1)), 1e-3);

    // Blocks of one byte, as many as asked for.
    RHistogram many;
    // A limit of -1 sets no cap: all 65536 one-byte blocks are kept.
    ASSERT_EQ(RunHistogram(many, QByteArray(1 << 16, 'a'), 1, "256", "0", "255", 1, 1, -1), 0);
    EXPECT_EQ(many.blockCount, 1 << 16);
}

TEST(Histogram, PercentAxis)
{
    // Each case puts the largest count of zero bytes first, then bytes 1, 2, ... once each up to
    // the total, so zeros make the tallest bucket; shares of 27, 58, 80 and 0.5 percent give tops
    // 30, 60, 80 and 1.
    const struct
    {
        int largest, total;
        double top, step;
    } cases[] = {{27, 100, 30, 10}, {58, 100, 60, 15}, {80, 100, 80, 20}, {1, 200, 1, 1}};
    for (const auto &c : cases) {
        QByteArray data;
        data.append(QByteArray(c.largest, char(0)));
        for (int i = 1; data.size() < c.total; ++i)
            data.append(char(i));
        RHistogram h;
        ASSERT_EQ(RunHistogram(h, data, 1, "256", "0", "255"), 0);
        EXPECT_EQ(h.percentTop, c.top) << c.largest;
        EXPECT_EQ(h.percentStep, c.step) << c.largest;
    }
}

TEST(Histogram, StatusTextsAndCancel)
{
    orvotest::Recorder()->ClearRecord();
    RHistogram h;
    ASSERT_EQ(RunHistogram(h, QByteArray(4096, 'a'), 1, "256", "0", "255", 0, 0, 0, 1), 0);
    QStringList texts = orvotest::Recorder()->StatusTexts(RRecordedStatus::Message);
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[0], "Calculating histogram... (press Esc to cancel)");
    // The final text gives the byte count in decimal and, in brackets, in hex: 4096 is 1000h.
    EXPECT_EQ(texts.last(), "Calculated Histogram: 4096 [1000h] bytes");

    orvotest::Recorder()->ClearRecord();
    RProgress *p = RProgress::GetForThread();
    // The thread's progress is cancelled before the run starts, so Calculate returns Cancelled,
    // posts no final text and leaves elementCount at 0; the reason is cleared and the progress
    // finished afterwards so no cancel reaches later work on this thread.
    p->Start(1);
    p->Cancel();
    EXPECT_EQ(RunHistogram(h, QByteArray(300000, 'a'), 1, "256", "0", "255", 1, 512, 10, 1),
              RHistogram::Cancelled);
    p->CancelReason.store(0);
    p->Finish();
    for (const QString &t : orvotest::Recorder()->StatusTexts(RRecordedStatus::Message))
        EXPECT_FALSE(t.startsWith("Calculated Histogram"));
    EXPECT_EQ(h.elementCount, 0);
}
