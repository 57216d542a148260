#pragma once
// Histogram and entropy of a document range: elements of a scalar type are
// counted into value buckets, and the Shannon entropy is measured per block
// and over the whole range.
#include "analysis/RByteSource.h"
#include "base/Types.h"

#include <QString>
#include <cstdint>

class RHistogram
{
public:
    enum Mode : int32_t { ModeByteTable = 0, ModeSigned = 1, ModeUnsigned = 2, ModeFloat = 3 };
    enum Result : int {
        BadRange = -1,
        BadBucketCount = -2,
        BadDataType = -3,
        BadMinMax = -4,
        TooFewBytes = -5,
        Cancelled = -9
    };
    // Entropy blocks measured at most, whatever the caller asks.
    static const int64_t MaxBlockCount = int64_t(1) << 26;

    int32_t bucketCount = 0;
    int32_t dataType = 0;
    int32_t mode = ModeByteTable;
    int64_t signedMinimum = 0, signedMaximum = 0;
    uint64_t unsignedMinimum = 0, unsignedMaximum = 0;
    double floatMinimum = 0.0, floatMaximum = 0.0;
    QString minimumText, maximumText;
    int64_t *bucketCounts = nullptr;
    int32_t *order = nullptr;
    int64_t bytesUsed = 0;
    int64_t elementCount = 0;
    int64_t largestCount = 0;
    double percentTop = 100.0;
    double percentStep = 20.0;
    double bucketWidth = 0.0;
    int32_t charSet = 0;
    int32_t asciiLabels = 0;
    int32_t histogramRequested = 1;
    int32_t entropyRequested = 1;
    int64_t rangeStart = 0, rangeSize = 0;
    int32_t blockCount = 0;
    int32_t blockSize = 0;
    int64_t blockBytes = 0;
    float *blockEntropies = nullptr;
    double totalEntropy = 0.0;

    RHistogram() = default;
    ~RHistogram();
    RHistogram(const RHistogram &) = delete;
    RHistogram &operator=(const RHistogram &) = delete;

    void Clear();
    // 0, or one of Result. showStatus shows the progress and result texts in
    // the status bar; warnings about bad input are shown in any case.
    int Calculate(RByteSource *document, Rint64 start, Rint64 size, int type,
                  const QString &bucketText, const QString &minText, const QString &maxText,
                  int bigEndian, int charSetId, int showStatus, int histogram, int entropy,
                  int blockElements, int maxBlocks);
    bool IsByteHistogram() const { return mode == ModeByteTable; }
    // form 0 plain, 1 hexadecimal, 2 character.
    QString GetBucketLabel(int index, int form) const;
    QString GetBucketChar(int64_t value) const;

    static int ElementSizeOf(int type);
    // Entropy in bits of counts over n elements.
    static double CalcEntropy(const int64_t *counts, int count, int64_t n);

private:
    void CountBuckets(const uint8_t *data, int64_t length, int64_t *blockCounts, bool bigEndian);
    void SetPercentAxis();
};
