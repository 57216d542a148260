#pragma once
// Checksum context of a page or of one language call: runs any subset of the
// twenty algorithms over a range of a document in one pass, leaving out
// ignored ranges, and keeps each result as hexadecimal and decimal text.
#include "analysis/RByteSource.h"
#include "analysis/RHashAlgorithms.h"
#include "base/Types.h"

#include <QString>
#include <cstdint>

class RList;
class RRangeList;

struct RChecksumResult
{
    int32_t algorithm = 0;
    // 4 for the additive sums (64, 32, 16, 8 bits), 1 otherwise.
    int32_t textCount = 0;
    char *hexText[4] = {nullptr, nullptr, nullptr, nullptr};
    char *decimalText[4] = {nullptr, nullptr, nullptr, nullptr};

    RChecksumResult() = default;
    ~RChecksumResult();
    RChecksumResult(const RChecksumResult &) = delete;
    RChecksumResult &operator=(const RChecksumResult &) = delete;
};

class RChecksum
{
public:
    // Result codes beyond the common ones.
    enum : int { BadIgnoreRanges = -2, NothingToProcess = -3, Cancelled = -9 };
    // Data bytes per chunk, a multiple of every block size.
    static const int ChunkSize = 16384;

    RList *results = nullptr;           // RChecksumResult, owned
    RRangeList *ignoreRanges = nullptr; // owned; null when none were given
    int32_t crc16Custom = 0;
    int32_t crcCcittCustom = 0;
    int32_t crc32Custom = 0;
    uint16_t crc16Initial = 0;
    uint16_t crcCcittInitial = 0xFFFF;
    uint32_t crc32Initial = 0xFFFFFFFFu;
    uint16_t crc16Polynomial = 0xA001;
    uint16_t crcCcittPolynomial = 0x1021;
    uint32_t crc32Polynomial = 0xEDB88320u;

    RChecksum() = default;
    ~RChecksum();
    RChecksum(const RChecksum &) = delete;
    RChecksum &operator=(const RChecksum &) = delete;

    void ClearResults();
    void SetCRC16Parameters(int custom, uint16_t initial, uint16_t polynomial);
    void SetCRCCCITTParameters(int custom, uint16_t initial, uint16_t polynomial);
    void SetCRC32Parameters(int custom, uint32_t initial, uint32_t polynomial);

    // One pass over [start, start + size) of the document. 0, -2 bad ignore
    // ranges, -3 nothing to process, -9 cancelled, -101 a read came back short.
    int Calculate(uint32_t algorithms, RByteSource *document, Rint64 start, Rint64 size,
                  const QString &ignoreRanges, int displayedAddresses);
    // Builds the ignore-range list; the number of ignored bytes, or -2.
    Rint64 ParseIgnoreRanges(RByteSource *document, const QString &text, Rint64 start, Rint64 size,
                             int displayedAddresses);

    int GetResultCount() const;
    RChecksumResult *GetResult(int index) const;

    static const char *AlgorithmName(int algorithm);
    // Bytes read as one big-endian unsigned number, in base 10 ("0" for zero).
    static QByteArray BigEndianBytesToDecimal(const uint8_t *bytes, int count);
    // Hexadecimal byte text to bytes, read as the find and checksum boxes
    // read it.
    static QByteArray ParseHexBytes(const char *text);
};

// The algorithm shown in a row of the algorithm list (rows 17..19 show
// SHA-384, SHA-512, TIGER).
int ChecksumAlgorithmForRow(int row);

// Custom CRC parameters of the language's checksum functions; with both -1
// the algorithm keeps its defaults, else a -1 polynomial is the default one.
void ApplyCRCParameters(RChecksum *checksum, int algorithm, Rint64 polynomial, Rint64 initial);

// The language's single-algorithm path without its variable handling: runs one
// algorithm (a CHECKSUM_ mask value, CHECKSUM_SUM8..64 included) over the
// document range, or over `bytes` when not null, and gives the chosen text.
// polynomial and initialValue of -1 keep the defaults. Returns 0, a negative
// result of the calculation, or -1 when no result was produced.
int ChecksumAlgText(uint32_t algorithm, RByteSource *document, Rint64 start, Rint64 size,
                    const uint8_t *bytes, const QString &ignoreRanges, int64_t polynomial,
                    int64_t initialValue, QByteArray *text);
