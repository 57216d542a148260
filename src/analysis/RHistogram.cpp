/*
 * Builds a histogram of a byte range read as elements of one numeric type, and optionally the
 * entropy in bits of the whole range and of fixed-size blocks within it. Calculate checks its
 * inputs, fixes the counting mode and bucket width, and allocates the count arrays. It then
 * streams the range through one reused buffer, calling CountBuckets on each piece; with entropy
 * enabled, each piece ends at a block boundary. After the scan it derives the sorted bucket order,
 * the largest count and the percent axis. GetBucketLabel and GetBucketChar turn a bucket index
 * back into text from the mode, minimum and width saved by Calculate. Clear resets everything, and
 * Calculate calls it before each run.
 */
#include "analysis/RHistogram.h"
#include "base/RRangeMath.h"

#include "base/text/RFormat.h"
#include "base/text/RTextUtils.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "document/RCharSet.h"
#include "document/RStreamingReads.h"
#include "document/RTextConvert.h"
#include "value/RValue.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

RHistogram::~RHistogram()
{
    Clear();
}

// Also resets the axis to 0..100% in steps of 20, so a histogram without data still has a usable
// scale.
void RHistogram::Clear()
{
    delete[] bucketCounts;
    bucketCounts = nullptr;
    delete[] order;
    order = nullptr;
    delete[] blockEntropies;
    blockEntropies = nullptr;
    bucketCount = 0;
    bytesUsed = 0;
    elementCount = 0;
    largestCount = 0;
    percentTop = 100.0;
    percentStep = 20.0;
    bucketWidth = 0.0;
    blockCount = 0;
    blockSize = 0;
    blockBytes = 0;
    totalEntropy = 0.0;
}

// Types 0..7 are signed and unsigned pairs of 1, 2, 4 and 8 bytes; type 8 is float and type 9 is
// double. Anything else gives -1.
int RHistogram::ElementSizeOf(int type)
{
    static const int sizes[10] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
    return type >= 0 && type < 10 ? sizes[type] : -1;
}

// Shannon entropy of the bucket counts in bits per element. For example, two buckets holding half
// the elements each give 1.0, and 256 equal byte buckets give 8.0. Empty buckets add nothing, and
// n <= 0 gives 0.
double RHistogram::CalcEntropy(const int64_t *counts, int count, int64_t n)
{
    if (n <= 0)
        return 0.0;
    double sum = 0.0;
    const double total = double(n);
    for (int i = 0; i < count; ++i) {
        if (counts[i] > 0) {
            const double p = double(counts[i]) / total;
            sum -= p * std::log(p);
        }
    }
    // The sum is in natural log units; dividing by ln 2 converts it to bits.
    return sum / std::log(2.0);
}

// Adds the elements found in data to bucketCounts, and also to blockCounts when that is non-null.
void RHistogram::CountBuckets(const uint8_t *data, int64_t length, int64_t *blockCounts,
                              bool bigEndian)
{
    const int size = ElementSizeOf(dataType);
    // Whole elements only: trailing bytes that do not make a full element are ignored.
    const int64_t elements = length / size;
    // This mode is only chosen for unsigned bytes with range 0..255 and 256 buckets, so each byte
    // is its own bucket index. The 32-bit counters are enough because one chunk is at most 65535
    // bytes.
    if (mode == ModeByteTable) {
        // Four tables break the dependency between equal neighbouring bytes.
        uint32_t t[4][256] = {};
        int64_t i = 0;
        // The four tables are filled in rotation and summed afterwards, so a run of equal bytes
        // does not update the same counter back to back.
        for (; i + 4 <= elements; i += 4) {
            ++t[0][data[i]];
            ++t[1][data[i + 1]];
            ++t[2][data[i + 2]];
            ++t[3][data[i + 3]];
        }
        for (; i < elements; ++i)
            ++t[0][data[i]];
        for (int b = 0; b < 256; ++b) {
            const uint32_t c = t[0][b] + t[1][b] + t[2][b] + t[3][b];
            bucketCounts[b] += c;
            if (blockCounts)
                blockCounts[b] += c;
        }
        return;
    }
    RValue value;
    value.InitType(dataType);
    const double buckets = double(bucketCount);
    for (int64_t e = 0; e < elements; ++e) {
        value.Load(data + e * size, bigEndian);
        double q;
        switch (mode) {
        case ModeSigned: {
            int64_t v;
            switch (dataType) {
            case 0:
                v = value.Char;
                break;
            case 2:
                v = value.Short;
                break;
            case 4:
                v = value.Int;
                break;
            default:
                v = value.Int64;
                break;
            }
            // Subtracting in unsigned arithmetic handles minimum -2^63 with maximum 2^63-1 without
            // signed overflow. For example, minimum -128, v = -1 and width 1 give a difference of
            // 127 and bucket 127.
            q = std::floor(double(uint64_t(v) - uint64_t(signedMinimum)) / bucketWidth);
            // A value below the minimum would wrap to a huge difference, so it is skipped
            // explicitly here. Values above the maximum fall out through the q < buckets test
            // below.
            if (v < signedMinimum)
                continue;
            break;
        }
        case ModeUnsigned: {
            uint64_t v;
            switch (dataType) {
            case 1:
                v = value.UChar;
                break;
            case 3:
                v = value.UShort;
                break;
            case 5:
                v = value.UInt;
                break;
            default:
                v = value.UInt64;
                break;
            }
            if (v < unsignedMinimum)
                continue;
            q = std::floor(double(v - unsignedMinimum) / bucketWidth);
            break;
        }
        default: {
            // Type 8 reads a float and type 9 reads a double. Infinities land outside 0..buckets
            // and are dropped by the range test.
            const double v = dataType == 8 ? double(value.Float) : value.Double;
            q = std::floor((v - floatMinimum) / bucketWidth);
            break;
        }
        }
        // NaN fails both comparisons and counts nowhere.
        if (!(q >= 0.0 && q < buckets))
            continue;
        // q is already known to lie in [0, buckets), so the conversion cannot overflow.
        const int index = int(q);
        ++bucketCounts[index];
        if (blockCounts)
            ++blockCounts[index];
    }
}

// Picks the axis top and step from the largest bucket's share of elements, using the first step of
// 1, 5, 10 or 15 that keeps the tick count small, and 20 otherwise. For example, 3.2% gives top 4
// step 1; 23% gives 25 step 5; 42% gives 50 step 10; 80% fails the 10 and 15 tests (80/10 = 8,
// 90/15 = 6) and gets 80 step 20.
void RHistogram::SetPercentAxis()
{
    if (largestCount <= 0 || elementCount <= 0)
        return;
    // c is a percentage: for example, 300 of 1000 elements gives 30.0.
    const double c = double(largestCount) / double(elementCount) * 100.0;
    double top = std::ceil(c);
    if (int64_t(top) < 6) {
        percentTop = top;
        percentStep = 1.0;
        return;
    }
    top = std::ceil(c / 5) * 5;
    if (int64_t(top / 5) <= 5) {
        percentTop = top;
        percentStep = 5.0;
        return;
    }
    top = std::ceil(c / 10) * 10;
    if (int64_t(top / 10) < 6) {
        percentTop = top;
        percentStep = 10.0;
        return;
    }
    top = std::ceil(c / 15) * 15;
    if (int64_t(top / 15) < 6) {
        percentTop = top;
        percentStep = 15.0;
        return;
    }
    percentTop = std::ceil(c / 20) * 20;
    percentStep = 20.0;
}

// Returns 0 on success or one of the error codes. On a failed check after Clear, the histogram
// holds no counts; a cancelled scan returns with partial counts and no sort or axis.
int RHistogram::Calculate(RByteSource *document, Rint64 start, Rint64 size, int type,
                          const QString &bucketText, const QString &minText, const QString &maxText,
                          int bigEndian, int charSetId, int showStatus, int histogram, int entropy,
                          int blockElements, int maxBlocks)
{
    // Written as start > total - size so that start + size cannot overflow.
    if (!document || start < 0 || size < 1 || start > document->GetSize() - size)
        return BadRange;
    Clear();
    histogramRequested = histogram;
    entropyRequested = entropy;
    rangeStart = start;
    rangeSize = size;

    int err = 0;
    // The bucket count must fit int32_t, because the order array and bucket indexes are 32-bit.
    const int64_t buckets = ParseInteger(bucketText, 1, &err, false, false, nullptr);
    if (err != 0 || buckets < 1 || buckets > INT32_MAX) {
        ShowStatusWarning(QStringLiteral("Invalid number of buckets in histogram/entropy."), -1, 0);
        return BadBucketCount;
    }
    bucketCount = int32_t(buckets);

    const int elementSize = ElementSizeOf(type);
    // The element-size check is skipped for an unknown type (size -1); the switch below rejects
    // that type anyway.
    if (elementSize > 0 && size < elementSize) {
        ShowStatusWarning(QStringLiteral("Invalid number of bytes for histogram/entropy. Select "
                                         "more data and run again."),
                          -1, 0);
        return TooFewBytes;
    }
    dataType = type;
    minimumText = minText;
    maximumText = maxText;
    charSet = charSetId;
    RCharSet *set = GetCharSet(charSetId, true);
    // Labels fall back to ASCII unless the character set is fixed-width with one-byte units, so
    // each byte maps to exactly one character.
    asciiLabels = !(set && set->fixedWidth == 1 && set->unitSize == 1);

    const QString badRange =
        QStringLiteral("Invalid range: the minimum is greater than the maximum.");
    int err1 = 0, err2 = 0;
    switch (type) {
    case 1:
    case 3:
    case 5:
    case 7: {
        mode = ModeUnsigned;
        unsignedMinimum = uint64_t(ParseInteger(minText, 1, &err1, false, false, nullptr));
        unsignedMaximum = uint64_t(ParseInteger(maxText, 1, &err2, false, false, nullptr));
        if (err1 || err2 || unsignedMaximum <= unsignedMinimum) {
            ShowStatusWarning(badRange, -1, 0);
            return BadMinMax;
        }
        // The span is inclusive. For example, 0..255 with 16 buckets gives a width of 256 / 16 =
        // 16.
        const uint64_t span = unsignedMaximum - unsignedMinimum + 1;
        // A span that is not a positive int64, including the wrap to 0 for 0..2^64-1, takes the
        // width of the whole 2^64 range.
        bucketWidth = int64_t(span) > 0 ? double(span) / double(bucketCount)
                                        : 18446744073709551616.0 / double(bucketCount);
        // The exact full-byte case switches to the table counter, which needs no per-element
        // arithmetic.
        if (type == 1 && unsignedMinimum == 0 && unsignedMaximum == 255 && bucketCount == 256) {
            mode = ModeByteTable;
            bucketWidth = 1.0;
        }
        break;
    }
    case 0:
    case 2:
    case 4:
    case 6: {
        mode = ModeSigned;
        signedMinimum = ParseInteger(minText, 1, &err1, true, false, nullptr);
        signedMaximum = ParseInteger(maxText, 1, &err2, true, false, nullptr);
        if (err1 || err2 || signedMaximum <= signedMinimum) {
            ShowStatusWarning(badRange, -1, 0);
            return BadMinMax;
        }
        const uint64_t span = uint64_t(signedMaximum) - uint64_t(signedMinimum) + 1;
        bucketWidth = int64_t(span) > 0 ? double(span) / double(bucketCount)
                                        : 18446744073709551616.0 / double(bucketCount);
        break;
    }
    case 8:
    case 9: {
        mode = ModeFloat;
        bool ok = false;
        // Text that does not parse becomes 0.0, so the min < max test decides whether the range is
        // accepted.
        floatMinimum = QLocale::c().toDouble(minText.trimmed(), &ok);
        if (!ok)
            floatMinimum = 0.0;
        floatMaximum = QLocale::c().toDouble(maxText.trimmed(), &ok);
        if (!ok)
            floatMaximum = 0.0;
        // Written as a negated < so that NaN bounds are rejected too.
        if (!(floatMinimum < floatMaximum)) {
            ShowStatusWarning(badRange, -1, 0);
            return BadMinMax;
        }
        // Float buckets are half-open intervals [min + i*w, min + (i+1)*w); a value equal to the
        // maximum falls in no bucket.
        bucketWidth = (floatMaximum - floatMinimum) / double(bucketCount);
        break;
    }
    default:
        ShowStatusWarning(QStringLiteral("Invalid data type in histogram/entropy."), -1, 0);
        return BadDataType;
    }

    // nothrow allocation turns a huge bucket count into an error return rather than an exception.
    // The trailing () zeroes the counts.
    bucketCounts = new (std::nothrow) int64_t[size_t(bucketCount)]();
    order = new (std::nothrow) int32_t[size_t(bucketCount)]();
    if (!bucketCounts || !order) {
        Clear();
        ShowStatusWarning(QStringLiteral("Invalid number of buckets in histogram/entropy."), -1, 0);
        return BadBucketCount;
    }

    // Chunks hold whole elements (and, with entropy, whole blocks when they fit).
    int64_t chunk = (65535 / elementSize) * elementSize;
    std::vector<int64_t> blockArray;
    int64_t blocksWanted = 0;
    if (entropy) {
        // A block is counted in elements; values below 1 become 1.
        blockSize = blockElements < 1 ? 1 : blockElements;
        blockBytes = int64_t(blockSize) * elementSize;
        // Rounds up so that a final partial block is still measured. For example, 10000 bytes in
        // 4096-byte blocks give 3 blocks.
        const int64_t needed = (size + blockBytes - 1) / blockBytes;
        blocksWanted = needed;
        // A negative maxBlocks means no per-call limit.
        if (maxBlocks >= 0 && blocksWanted > maxBlocks)
            blocksWanted = maxBlocks;
        if (blocksWanted > MaxBlockCount) {
            blocksWanted = MaxBlockCount;
            ShowStatusWarning(QStringLiteral("Too many entropy blocks: only the first %1 blocks "
                                             "are measured. Increase the block size.")
                                  .arg(MaxBlockCount),
                              -1, 0);
        }
        blockCount = int32_t(blocksWanted);
        // At least one entry is allocated, so a zero block count still yields a valid pointer.
        blockEntropies = new (std::nothrow) float[size_t(blockCount > 0 ? blockCount : 1)]();
        blockArray.assign(size_t(bucketCount), 0);
        if (!blockEntropies) {
            Clear();
            return BadBucketCount;
        }
        // When a block fits in a chunk, the chunk becomes a whole number of blocks: 4096-byte
        // blocks give 15 * 4096 = 61440. Otherwise the chunk stays the largest multiple of the
        // element size, for example 65528 for 8-byte elements.
        if (blockBytes <= 65534)
            chunk = (65535 / blockBytes) * blockBytes;
        if (showStatus)
            ShowStatusMessage(
                QStringLiteral("Calculating histogram/entropy... (press Esc to cancel)"));
    } else if (showStatus) {
        ShowStatusMessage(QStringLiteral("Calculating histogram... (press Esc to cancel)"));
    }

    // A scan: the bytes pass through the one buffer and are not kept.
    RStreamingReads scan;
    // One buffer of chunk bytes is reused for every read.
    std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
    RProgress *progress = RProgress::Begin(size);
    int64_t position = start;
    const int64_t end = RangeEnd(start, size);
    // blockFill counts requested bytes, not bytes actually read. This keeps block boundaries at
    // fixed offsets even when a read returns fewer bytes.
    int64_t blockFill = 0; // bytes of the current block counted so far
    int blocksStored = 0;
    // Stores the finished block's entropy and clears the per-block counts. Blocks beyond
    // blockCount are still counted in the totals, but they get no entry of their own.
    auto finishBlock = [&]() {
        if (blocksStored < blockCount) {
            blockEntropies[blocksStored++] =
                float(CalcEntropy(blockArray.data(), bucketCount, blockFill / elementSize));
            std::fill(blockArray.begin(), blockArray.end(), 0);
        }
        blockFill = 0;
    };
    while (position < end) {
        const int64_t length = std::min(chunk, end - position);
        const int64_t got = document->ReadBytes(position, length, buffer.data(), false);
        // A short read is cut back to whole elements; the unread rest of the chunk is skipped.
        const int64_t usable = got - got % elementSize;
        if (!entropy) {
            CountBuckets(buffer.data(), usable, nullptr, bigEndian != 0);
        } else {
            int64_t offset = 0;
            // Splits the chunk at block boundaries so that each call to CountBuckets feeds exactly
            // one block's counts.
            while (offset < length) {
                const int64_t piece = std::min(blockBytes - blockFill, length - offset);
                // whole limits counting to the bytes that were actually read. For example, with
                // usable 100 and offset 96, a piece of 8 counts only 4 bytes.
                const int64_t whole = std::min(piece, std::max<int64_t>(0, usable - offset));
                CountBuckets(buffer.data() + offset, whole - whole % elementSize,
                             blocksStored < blockCount ? blockArray.data() : nullptr,
                             bigEndian != 0);
                blockFill += piece;
                offset += piece;
                // The last block of the range is closed even when it is short.
                if (blockFill == blockBytes || position + offset == end)
                    finishBlock();
            }
        }
        position += length;
        progress->Update(length);
        // Cancelling stops the scan between chunks.
        if (progress->CancelReason.load(std::memory_order_relaxed)) {
            progress->End();
            return Cancelled;
        }
    }

    // The total entropy is computed over every element of the range, including those past the last
    // stored block.
    if (entropy)
        totalEntropy = CalcEntropy(bucketCounts, bucketCount, size / elementSize);
    elementCount = size / elementSize;
    bytesUsed = elementCount * elementSize;
    // order lists bucket indexes from smallest count to largest. std::sort is not stable, so
    // buckets with equal counts come in no fixed order.
    for (int i = 0; i < bucketCount; ++i)
        order[i] = i;
    const int64_t *counts = bucketCounts;
    std::sort(order, order + bucketCount,
              [counts](int32_t a, int32_t b) { return counts[a] < counts[b]; });
    largestCount = 0;
    for (int i = 0; i < bucketCount; ++i)
        largestCount = std::max(largestCount, bucketCounts[i]);
    SetPercentAxis();
    if (showStatus) {
        // Byte counts above 9 also show the hex value, since from 10 upward the hex digits differ
        // from the decimal ones.
        QString text = bytesUsed == 1 ? QStringLiteral("Calculated Histogram: 1 byte")
                       : bytesUsed > 9
                           ? FormatString("Calculated Histogram: %lld [%llXh] bytes",
                                          (long long)bytesUsed, (long long)bytesUsed)
                           : FormatString("Calculated Histogram: %lld bytes", (long long)bytesUsed);
        ShowStatusMessage(text);
    }
    progress->End();
    return 0;
}

// Returns a quoted character for a byte bucket, or an empty string when the byte has no printable
// form.
QString RHistogram::GetBucketChar(int64_t value) const
{
    if (asciiLabels) {
        if (IsPrintableAscii(value))
            return QStringLiteral("'%1'").arg(QChar(char16_t(value)));
        return QString();
    }
    // The byte is mapped through the chosen character set.
    uint16_t u = CharsetByteToUnicode(charSet, uint8_t(value & 0xFF));
    // Delete, the replacement character and, for character set 3, every code point from 0x80 up
    // are all treated as having no printable character.
    if (u == 0x7F || u == 0xFFFD || (charSet == 3 && u >= 0x80))
        u = 0;
    const QChar ch(u);
    if (u != 0 && ch.isPrint())
        return QStringLiteral("'%1'").arg(ch);
    return QString();
}

// form 0 is plain decimal and form 1 uses FormatInteger with the hex marker style. Any other form
// gives a character label, and only for buckets covering a single value. Float buckets only have
// form 0.
QString RHistogram::GetBucketLabel(int index, int form) const
{
    if (mode == ModeFloat) {
        if (form != 0)
            return QString();
        // Both float bounds are floored, so narrow buckets can show the same number at both ends.
        const double low = std::floor(index * bucketWidth + floatMinimum);
        const double high = std::floor((index + 1) * bucketWidth + floatMinimum);
        return QString::asprintf("%g..%g", low, high);
    }
    const int markerStyle = RFormatOptions::HexMarkerStyle();
    if (mode == ModeSigned) {
        // high is the last integer before the next bucket's start. For example, minimum -128 with
        // width 1 gives index 0 a low and high of -128, so the label is the single value "-128".
        const int64_t low = int64_t(std::floor(index * bucketWidth + double(signedMinimum)));
        const int64_t high =
            int64_t(std::floor((index + 1) * bucketWidth + double(signedMinimum))) - 1;
        switch (form) {
        case 0:
            return low == high ? QString::asprintf("%lld", (long long)low)
                               : QString::asprintf("%lld..%lld", (long long)low, (long long)high);
        case 1:
            return low == high ? FormatInteger(low, 2, true, markerStyle)
                               : FormatInteger(low, 2, true, markerStyle) + QStringLiteral("..") +
                                     FormatInteger(high, 2, true, markerStyle);
        default:
            // Only a single-value bucket maps to one character.
            return low == high ? GetBucketChar(low) : QString();
        }
    }
    uint64_t low, high;
    // For 64-bit unsigned data, integer arithmetic keeps the bounds exact; a double loses
    // exactness above 2^53. The width is truncated to a whole number.
    if (dataType == 7) {
        const uint64_t w = uint64_t(bucketWidth);
        low = unsignedMinimum + uint64_t(index) * w;
        high = unsignedMinimum + uint64_t(index + 1) * w - 1;
    } else {
        // For example, minimum 0, maximum 9 and 4 buckets give width 2.5, so index 1 gives low
        // floor(2.5) = 2, high floor(5.0) - 1 = 4, and the label "2..4".
        low = uint64_t(std::floor(index * bucketWidth + double(unsignedMinimum)));
        high = uint64_t(std::floor((index + 1) * bucketWidth + double(unsignedMinimum))) - 1;
    }
    switch (form) {
    case 0:
        return low == high ? QString::asprintf("%llu", (unsigned long long)low)
                           : QString::asprintf("%llu..%llu", (unsigned long long)low,
                                               (unsigned long long)high);
    case 1:
        // Bounds are passed to FormatInteger as int64_t.
        return low == high
                   ? FormatInteger(int64_t(low), 2, true, markerStyle)
                   : FormatInteger(int64_t(low), 2, true, markerStyle) + QStringLiteral("..") +
                         FormatInteger(int64_t(high), 2, true, markerStyle);
    default:
        return low == high ? GetBucketChar(int64_t(low)) : QString();
    }
}
