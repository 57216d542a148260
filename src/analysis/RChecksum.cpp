/*
 * Computes checksums and digests over a range of a byte source, skipping any ranges the user asked
 * to ignore. RChecksumRun holds the running state of every algorithm selected in a bit mask, and
 * RChecksumGather hands out the range's bytes in order, jumping over ignored ranges. Calculate
 * either feeds those bytes on the calling thread or, when PlanWorkers gives more than one group,
 * through RChecksumPipeline: the caller reads blocks into four rotating slots and each worker
 * thread feeds its own units every block. The final values become hex and decimal texts, kept in
 * the results list in display-row order, and ChecksumAlgText wraps one algorithm for callers that
 * want a single text.
 */
#include "analysis/RChecksum.h"
#include "base/RRangeMath.h"

#include "base/containers/RList.h"
#include "base/containers/RRangeList.h"
#include "base/text/RFormat.h"
#include "base/text/RIdBytes.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "document/RStreamingReads.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Frees the new[] copies made by RChecksumDup in all four hex and decimal slots.
RChecksumResult::~RChecksumResult()
{
    for (int i = 0; i < 4; ++i) {
        delete[] hexText[i];
        delete[] decimalText[i];
    }
}

// Every selected algorithm's running state for one pass.
class RChecksumRun
{
public:
    // Bit i selects algorithm i; the low seven bits (0x7F) are the byte and word sums, which all
    // share the single RSumState below.
    uint32_t mask = 0;
    RSumState sums;
    RCrc16State crc16;
    RCrcCcittState crcCcitt;
    RCrc32State crc32;
    RAdler32State adler;
    RMd2State md2;
    RMd4State md4;
    RTigerState tiger;
    // Sized by the algorithm count so it can be indexed by algorithm id directly; only the ids
    // listed in EvpAlgorithms are used.
    REvpDigestState evp[CHECKSUM_ALG_COUNT];

    bool Has(int algorithm) const { return (mask >> algorithm) & 1u; }

    // Must run before any Feed or FeedUnit; the CRC states take their initial value and polynomial
    // from the fields set by the Set...Parameters methods.
    void Start(const RChecksum &c)
    {
        if (mask & 0x7Fu)
            sums.Init();
        if (Has(CHECKSUM_ALG_CRC16))
            crc16.Init(c.crc16Initial, c.crc16Polynomial);
        if (Has(CHECKSUM_ALG_CRCCCITT))
            crcCcitt.Init(c.crcCcittInitial, c.crcCcittPolynomial);
        if (Has(CHECKSUM_ALG_CRC32))
            crc32.Init(c.crc32Initial, c.crc32Polynomial);
        if (Has(CHECKSUM_ALG_ADLER32))
            adler.Init();
        if (Has(CHECKSUM_ALG_MD2))
            md2.Init();
        if (Has(CHECKSUM_ALG_MD4))
            md4.Init();
        if (Has(CHECKSUM_ALG_TIGER))
            tiger.Init();
        for (int a : EvpAlgorithms())
            if (Has(a))
                evp[a].Init(a);
    }

    // Order of feeding: sums, CRCs, Adler32, MD2, MD4, MD5, RIPEMD160, TIGER, SHA-1, SHA-2.
    void Feed(const uint8_t *data, size_t n)
    {
        if (mask & 0x7Fu)
            sums.Update(data, n);
        if (Has(CHECKSUM_ALG_CRC16))
            crc16.Update(data, n);
        if (Has(CHECKSUM_ALG_CRCCCITT))
            crcCcitt.Update(data, n);
        if (Has(CHECKSUM_ALG_CRC32))
            crc32.Update(data, n);
        if (Has(CHECKSUM_ALG_ADLER32))
            adler.Update(data, n);
        if (Has(CHECKSUM_ALG_MD2))
            md2.Update(data, n);
        if (Has(CHECKSUM_ALG_MD4))
            md4.Update(data, n);
        if (Has(CHECKSUM_ALG_MD5))
            evp[CHECKSUM_ALG_MD5].Update(data, n);
        if (Has(CHECKSUM_ALG_RIPEMD160))
            evp[CHECKSUM_ALG_RIPEMD160].Update(data, n);
        if (Has(CHECKSUM_ALG_TIGER))
            tiger.Update(data, n);
        for (int a : {int(CHECKSUM_ALG_SHA1), int(CHECKSUM_ALG_SHA256), int(CHECKSUM_ALG_SHA384),
                      int(CHECKSUM_ALG_SHA512)})
            if (Has(a))
                evp[a].Update(data, n);
    }

    // The algorithms as units of work that run apart from each other: the
    // seven sums share one state, every other algorithm is its own unit.
    // Unit i stands for algorithm i, except that unit 0 holds all the sums.
    static int UnitOf(int algorithm) { return algorithm <= CHECKSUM_ALG_INT64_BE ? 0 : algorithm; }
    // Unit 0 counts as selected when any of the seven sum bits is set.
    bool HasUnit(int unit) const { return unit == 0 ? (mask & 0x7Fu) != 0 : Has(unit); }

    // Each unit updates only its own state object, so different units can be fed from different
    // threads; the default branch serves the EVP algorithms and expects only ids that PlanWorkers
    // produced.
    void FeedUnit(int unit, const uint8_t *data, size_t n)
    {
        switch (unit) {
        case 0:
            sums.Update(data, n);
            break;
        case CHECKSUM_ALG_CRC16:
            crc16.Update(data, n);
            break;
        case CHECKSUM_ALG_CRCCCITT:
            crcCcitt.Update(data, n);
            break;
        case CHECKSUM_ALG_CRC32:
            crc32.Update(data, n);
            break;
        case CHECKSUM_ALG_ADLER32:
            adler.Update(data, n);
            break;
        case CHECKSUM_ALG_MD2:
            md2.Update(data, n);
            break;
        case CHECKSUM_ALG_MD4:
            md4.Update(data, n);
            break;
        case CHECKSUM_ALG_TIGER:
            tiger.Update(data, n);
            break;
        default:
            evp[unit].Update(data, n);
            break;
        }
    }

    static std::initializer_list<int> EvpAlgorithms()
    {
        // Built once on first use; MD5, RIPEMD160 and the SHA family go through the shared EVP
        // state type.
        static const std::initializer_list<int> list = {CHECKSUM_ALG_MD5,    CHECKSUM_ALG_RIPEMD160,
                                                        CHECKSUM_ALG_SHA1,   CHECKSUM_ALG_SHA256,
                                                        CHECKSUM_ALG_SHA384, CHECKSUM_ALG_SHA512};
        return list;
    }
};

// A NUL-terminated copy on the heap, owned by the result and freed with delete[] in
// ~RChecksumResult.
static char *RChecksumDup(const QByteArray &text)
{
    char *copy = new char[size_t(text.size()) + 1];
    std::memcpy(copy, text.constData(), size_t(text.size()));
    copy[text.size()] = 0;
    return copy;
}

static QByteArray RChecksumFormat(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The 64-byte buffer covers what this file formats: at most two 8-digit hex groups or a 20-digit
// decimal.
static QByteArray RChecksumFormat(const char *format, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, format);
    FormatPrintfV(buffer, sizeof(buffer), format, args);
    va_end(args);
    return QByteArray(buffer);
}

// Two digits per byte, high nibble first; byte 0x3A becomes "3A", or "3a" when lowercase hex is
// set.
static QByteArray RChecksumHexBytes(const uint8_t *bytes, int count)
{
    const char *digits = RFormatOptions::LowercaseHex() ? "0123456789abcdef" : "0123456789ABCDEF";
    QByteArray text(count * 2, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        text[2 * i] = digits[bytes[i] >> 4];
        text[2 * i + 1] = digits[bytes[i] & 15];
    }
    return text;
}

// ClearResults deletes the items and the ignore list; the emptied list object itself is deleted
// here.
RChecksum::~RChecksum()
{
    ClearResults();
    delete results;
}

// The list object is kept with a count of 0, so a later Calculate reuses it.
void RChecksum::ClearResults()
{
    if (results) {
        for (int i = 0; i < results->Count; ++i)
            delete static_cast<RChecksumResult *>(results->Items[i]);
        results->Count = 0;
    }
    delete ignoreRanges;
    ignoreRanges = nullptr;
}

// With custom 0 the passed values are ignored and the built-in initial value and polynomial are
// restored; the two methods below follow the same rule.
void RChecksum::SetCRC16Parameters(int custom, uint16_t initial, uint16_t polynomial)
{
    crc16Custom = custom;
    crc16Initial = custom ? initial : uint16_t(0);
    crc16Polynomial = custom ? polynomial : uint16_t(0xA001);
}

void RChecksum::SetCRCCCITTParameters(int custom, uint16_t initial, uint16_t polynomial)
{
    crcCcittCustom = custom;
    crcCcittInitial = custom ? initial : uint16_t(0xFFFF);
    crcCcittPolynomial = custom ? polynomial : uint16_t(0x1021);
}

void RChecksum::SetCRC32Parameters(int custom, uint32_t initial, uint32_t polynomial)
{
    crc32Custom = custom;
    crc32Initial = custom ? initial : 0xFFFFFFFFu;
    crc32Polynomial = custom ? polynomial : 0xEDB88320u;
}

int RChecksum::GetResultCount() const
{
    return results ? results->Count : 0;
}

RChecksumResult *RChecksum::GetResult(int index) const
{
    // No range or null check: callers check GetResultCount first, as ChecksumAlgText does.
    return static_cast<RChecksumResult *>(results->Items[index]);
}

const char *RChecksum::AlgorithmName(int algorithm)
{
    // Indexed by algorithm id, so the order here follows the ids, not the display rows; any id
    // outside the table gives an empty string.
    static const char *const names[CHECKSUM_ALG_COUNT] = {
        "Checksum - UByte (8 bit)",
        "Checksum - UShort (16 bit) - Little Endian",
        "Checksum - UShort (16 bit) - Big Endian",
        "Checksum - UInt (32 bit) - Little Endian",
        "Checksum - UInt (32 bit) - Big Endian",
        "Checksum - UInt64 (64 bit) - Little Endian",
        "Checksum - UInt64 (64 bit) - Big Endian",
        "CRC-16",
        "CRC-16/CCITT",
        "CRC-32",
        "Adler32",
        "MD2",
        "MD4",
        "MD5",
        "RIPEMD160",
        "SHA-1",
        "SHA-256",
        "SHA-512",
        "TIGER",
        "SHA-384"};
    return algorithm >= 0 && algorithm < CHECKSUM_ALG_COUNT ? names[algorithm] : "";
}

// Only rows 17 to 19 differ from their ids: they show SHA-384, SHA-512 and TIGER in that order.
// Calculate walks rows, so results come out in this order.
int ChecksumAlgorithmForRow(int row)
{
    if (row == 17)
        return CHECKSUM_ALG_SHA384;
    if (row == 18)
        return CHECKSUM_ALG_SHA512;
    if (row == 19)
        return CHECKSUM_ALG_TIGER;
    return row;
}

// Worked example for bytes {0x01, 0x00}, i.e. 256: the first pass leaves {0, 25} with remainder 6,
// the next leaves {0, 2} with remainder 5, the last leaves remainder 2, and the prepended digits
// read "256".
QByteArray RChecksum::BigEndianBytesToDecimal(const uint8_t *bytes, int count)
{
    // Repeated division of the byte string by 10.
    std::vector<uint8_t> number(bytes, bytes + count);
    QByteArray digits;
    size_t first = 0;
    while (first < number.size() && number[first] == 0)
        ++first;
    while (first < number.size()) {
        unsigned remainder = 0;
        for (size_t i = first; i < number.size(); ++i) {
            unsigned value = (remainder << 8) | number[i];
            number[i] = uint8_t(value / 10);
            remainder = value % 10;
        }
        digits.prepend(char('0' + remainder));
        while (first < number.size() && number[first] == 0)
            ++first;
    }
    // Empty or all-zero input never enters the division loop, so it yields "0".
    if (digits.isEmpty())
        digits = "0";
    return digits;
}

QByteArray RChecksum::ParseHexBytes(const char *text)
{
    // The program's one reader of hex byte text: a lone digit between
    // separators is no byte.
    const int length = int(strlen(text));
    // Half the text length is the most bytes the text can hold; the array is then cut to the count
    // ::ParseHexBytes reports.
    QByteArray out(length / 2, '\0');
    out.resize(::ParseHexBytes(text, reinterpret_cast<uint8_t *>(out.data()), length));
    return out;
}

Rint64 RChecksum::ParseIgnoreRanges(RByteSource *document, const QString &text, Rint64 start,
                                    Rint64 size, int displayedAddresses)
{
    // Each call replaces the previous ignore list, and Calculate hands this list to the gatherer.
    delete ignoreRanges;
    ignoreRanges = new RRangeList(RRangeList::NoText);
    // The whole text is parsed: cutting it short would silently drop ranges.
    const QByteArray local = text.toLocal8Bit();
    bool invalid = false;
    bool outside = false;
    const Rint64 end = RangeEnd(start, size);
    // Pieces are separated by spaces or commas and may be "a-b", "a..b" or a single "a". The upper
    // bound is inclusive, and an empty side counts as 0, so "-5" means 0 to 5.
    for (const QByteArray &token : local.split(' ')) {
        for (const QByteArray &piece : token.split(',')) {
            if (piece.isEmpty())
                continue;
            QByteArray first, last;
            int dash = piece.indexOf('-');
            int dots = piece.indexOf("..");
            if (dash >= 0) {
                first = piece.left(dash);
                last = piece.mid(dash + 1);
            } else if (dots >= 0) {
                first = piece.left(dots);
                last = piece.mid(dots + 2);
            } else {
                first = last = piece;
            }
            int err1 = -1, err2 = -1;
            Rint64 a = first.isEmpty()
                           ? 0
                           : ParseIntegerText(first.constData(), 1, &err1, false, false, nullptr);
            Rint64 b = last.isEmpty()
                           ? 0
                           : ParseIntegerText(last.constData(), 1, &err2, false, false, nullptr);
            // A bound of INT64_MAX is refused because the exclusive end b + 1 would overflow.
            if (err1 != 0 || err2 != 0 || b == INT64_MAX) {
                invalid = true;
                continue;
            }
            Rint64 rangeEnd = b + 1;
            // Both ends are translated from displayed addresses to document positions; the
            // exclusive end goes through the translation as well.
            if (displayedAddresses && document) {
                a = document->AddressFileToLocal(a);
                rangeEnd = document->AddressFileToLocal(rangeEnd);
            }
            if (a >= rangeEnd) {
                invalid = true;
                continue;
            }
            // Ranges are clipped to [start, end). For example, "10-19" with start 0 and size 100
            // adds 10 bytes at 10, while "90-120" adds only [90, 100) and sets outside.
            if (a < start || rangeEnd > end)
                outside = true;
            const Rint64 from = a < start ? start : a;
            const Rint64 to = rangeEnd > end ? end : rangeEnd;
            if (to > from)
                ignoreRanges->Add(from, to - from, RColor(), false);
        }
    }
    // Errors are reported only after the whole text is parsed, and any bad piece fails the lot.
    if (invalid) {
        ShowError(QStringLiteral("Invalid bytes ranges to ignore."));
        return BadIgnoreRanges;
    }
    Rint64 ignored = 0;
    for (int i = 0; i < ignoreRanges->GetCount(); ++i)
        ignored += ignoreRanges->GetItem(i)->length;
    // No warning when the clipped ranges cover the whole selection, since Calculate will then
    // report that there is nothing to process.
    if (outside && ignored < size)
        ShowStatusWarning(QStringLiteral("Warning: Ranges to ignore were outside file bounds."), -1,
                          0);
    return ignored;
}

// Reads the next `needed` bytes of the range that are not ignored.
class RChecksumGather
{
public:
    // Position is an absolute document position, and next is the first ignored range not yet
    // passed. Fill walks the ranges in list order, so they must ascend by start.
    RByteSource *document;
    RRangeList *ranges;
    Rint64 position;
    int next = 0;
    bool resident;

    // The next `needed` bytes: in place when the source holds them in one
    // piece and nothing is ignored, else copied into buffer. Null when they
    // could not be read.
    const uint8_t *Next(uint8_t *buffer, Rint64 needed)
    {
        // The in-place view is tried only when nothing is ignored, because skipping ranges needs
        // the bytes copied together.
        if (!ranges || ranges->GetCount() == 0) {
            if (const uint8_t *view = document->View(position, needed)) {
                position += needed;
                return view;
            }
        }
        return Fill(buffer, needed) ? buffer : nullptr;
    }

    // Example: position 0, need 10, ignore [4, 6). Bytes 0 to 3 are read, position jumps to 6, the
    // range is passed, and bytes 6 to 11 fill the rest.
    bool Fill(uint8_t *buffer, Rint64 needed)
    {
        const int count = ranges ? ranges->GetCount() : 0;
        while (needed > 0) {
            if (next >= count)
                return Read(buffer, needed);
            const RRangeItem *r = ranges->GetItem(next);
            // The next ignored range starts at or beyond the end of this request, so the request
            // is read straight.
            if (position + needed <= r->start)
                return Read(buffer, needed);
            if (r->start > position) {
                const Rint64 part = r->start - position;
                if (!Read(buffer, part))
                    return false;
                buffer += part;
                needed -= part;
            }
            // A range that is already behind the position never moves it backwards.
            if (r->End() > position)
                position = r->End();
            ++next;
        }
        return true;
    }

private:
    bool Read(uint8_t *buffer, Rint64 count)
    {
        // Position advances by the full count even on a short read; the false return ends the run
        // with R_SHORT_READ.
        const Rint64 got = document->ReadBytes(position, count, buffer, resident);
        position += count;
        return got == count;
    }
};

namespace {

// Rough cost of each unit in nanoseconds per byte on one core, to share the
// units among workers so that none waits long on another.
double UnitCost(int unit)
{
    switch (unit) {
    case 0:
        return 1.2;
    case CHECKSUM_ALG_CRC16:
    case CHECKSUM_ALG_CRCCCITT:
        return 7.0;
    case CHECKSUM_ALG_CRC32:
        return 1.2;
    case CHECKSUM_ALG_ADLER32:
        return 0.9;
    case CHECKSUM_ALG_MD2:
        return 200.0;
    case CHECKSUM_ALG_MD4:
        return 2.3;
    case CHECKSUM_ALG_MD5:
        return 1.9;
    case CHECKSUM_ALG_RIPEMD160:
        return 5.7;
    case CHECKSUM_ALG_TIGER:
        return 2.1;
    case CHECKSUM_ALG_SHA1:
        return 1.2;
    case CHECKSUM_ALG_SHA256:
        return 1.3;
    default: // SHA-384, SHA-512
        return 1.7;
    }
}

// The selected units in groups, one group per worker: the fewest workers
// whose busiest one costs little more than the dearest unit alone.
std::vector<std::vector<int>> PlanWorkers(const RChecksumRun &run, int maxWorkers)
{
    // Only unit ids are collected: among the sum ids, only 0 equals its own UnitOf, so the seven
    // sums appear once.
    std::vector<int> units;
    for (int u = 0; u < CHECKSUM_ALG_COUNT; ++u)
        if (u == RChecksumRun::UnitOf(u) && run.HasUnit(u))
            units.push_back(u);
    // Dearest units first, so greedy placement puts the heavy ones before the light ones fill
    // gaps; the stable sort keeps ties in id order.
    std::stable_sort(units.begin(), units.end(),
                     [](int a, int b) { return UnitCost(a) > UnitCost(b); });
    std::vector<std::vector<int>> groups;
    if (units.empty())
        return groups;
    const double dearest = UnitCost(units.front());
    // At least one worker, and never more workers than units.
    const int most = std::max(1, std::min<int>(maxWorkers, int(units.size())));
    // Worker counts are tried upward, each unit going to the least loaded worker (the lowest index
    // on ties), until the busiest load is within 1.1 times the dearest unit; failing that, the
    // largest count tried is kept. Example: sums 1.2, CRC-32 1.2, MD5 1.9 and SHA-256 1.3 give a
    // limit of 2.09. Two workers load 3.1 and three load 2.4, both over it, so four workers with
    // one unit each are used.
    for (int workers = 1; workers <= most; ++workers) {
        groups.assign(size_t(workers), {});
        std::vector<double> load(size_t(workers), 0.0);
        for (int u : units) {
            const size_t least = size_t(std::min_element(load.begin(), load.end()) - load.begin());
            groups[least].push_back(u);
            load[least] += UnitCost(u);
        }
        if (*std::max_element(load.begin(), load.end()) <= dearest * 1.1)
            break;
    }
    return groups;
}

// The file read once into a few shared blocks, each worker feeding its
// units every block in order; the calling thread reads, reports progress
// and watches for Cancel.
class RChecksumPipeline
{
public:
    // The reader can run up to four blocks ahead of the slowest worker.
    static const int Slots = 4;

    RChecksumPipeline(RChecksumRun &run, RChecksumGather &gather, RProgress *progress)
        : m_run(run), m_gather(gather), m_progress(progress)
    {}

    // 0, R_SHORT_READ or RChecksum::Cancelled.
    int Run(const std::vector<std::vector<int>> &groups, Rint64 total, Rint64 blockSize)
    {
        // Rounds up: a total of 10 with a block size of 4 gives 3 blocks.
        m_blockCount = (total + blockSize - 1) / blockSize;
        m_workers = int(groups.size());
        std::vector<std::thread> threads;
        threads.reserve(groups.size());
        // Each thread holds a reference into groups, which outlives it because every thread is
        // joined before Run returns.
        for (const auto &g : groups)
            threads.emplace_back([this, &g] { Work(g); });
        int result = 0;
        Rint64 reported = 0;
        // The lock is held except while reporting progress and reading, so workers can retire
        // blocks meanwhile.
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits for cond while reporting retired bytes; false on Cancel.
        auto waitFor = [&](auto cond) {
            while (true) {
                if (m_retiredBytes > reported) {
                    const Rint64 step = m_retiredBytes - reported;
                    reported = m_retiredBytes;
                    lock.unlock();
                    m_progress->Update(step);
                    lock.lock();
                }
                if (m_progress->CancelReason.load(std::memory_order_relaxed))
                    return false;
                if (cond())
                    return true;
                // The 20 ms timeout makes the loop recheck Cancel and progress even when no worker
                // signals.
                m_freed.wait_for(lock, std::chrono::milliseconds(20));
            }
        };
        Rint64 left = total;
        for (Rint64 seq = 0; seq < m_blockCount && result == 0; ++seq) {
            // Slot seq % 4 is refilled only once block seq - 4 has retired. For block 5, this
            // waits until m_retired reaches 2, which frees slot 1.
            if (!waitFor([&] { return m_retired > seq - Slots; })) {
                result = RChecksum::Cancelled;
                break;
            }
            Slot &slot = m_slots[seq % Slots];
            const Rint64 piece = std::min(left, blockSize);
            lock.unlock();
            if (slot.buffer.size() < size_t(piece))
                slot.buffer.resize(size_t(piece));
            // May return a pointer into the source instead of the slot buffer; the slot records
            // whichever it gets.
            const uint8_t *bytes = m_gather.Next(slot.buffer.data(), piece);
            lock.lock();
            if (!bytes) {
                result = R_SHORT_READ;
                break;
            }
            slot.data = bytes;
            slot.size = piece;
            // Every worker decrements pending once for this block, and the last one retires it.
            slot.pending = m_workers;
            m_published = seq + 1;
            left -= piece;
            m_ready.notify_all();
        }
        // Waits until every block has retired, so every unit has seen all bytes before the threads
        // are joined and their states read.
        if (result == 0 && !waitFor([&] { return m_retired == m_blockCount; }))
            result = RChecksum::Cancelled;
        // Without the stop flag, workers waiting for blocks that will never be published would
        // block the joins below.
        if (result != 0) {
            m_stop.store(true);
            m_ready.notify_all();
        }
        lock.unlock();
        for (auto &t : threads)
            t.join();
        return result;
    }

private:
    struct Slot
    {
        std::vector<uint8_t> buffer;
        const uint8_t *data = nullptr;
        Rint64 size = 0;
        int pending = 0;
    };

    void Work(const std::vector<int> &units)
    {
        // Several units take a block piece by piece while it is hot in the
        // cache; a lone one takes longer runs.
        const Rint64 step =
            units.size() == 1 ? Rint64(RChecksum::ChunkSize) * 16 : Rint64(RChecksum::ChunkSize);
        for (Rint64 seq = 0; seq < m_blockCount; ++seq) {
            const Slot *slot;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [&] { return m_stop.load() || m_published > seq; });
                if (m_stop.load())
                    return;
                // The slot's data is read below without the lock; the reader does not refill the
                // slot until every worker has decremented pending.
                slot = &m_slots[seq % Slots];
            }
            for (Rint64 off = 0; off < slot->size; off += step) {
                if (m_stop.load(std::memory_order_relaxed))
                    return;
                const size_t n = size_t(std::min(step, slot->size - off));
                for (int u : units)
                    m_run.FeedUnit(u, slot->data + off, n);
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            // Retirement is counted under the lock; m_retiredBytes is what the calling thread
            // reports as progress.
            if (--m_slots[seq % Slots].pending == 0) {
                ++m_retired;
                m_retiredBytes += slot->size;
                m_freed.notify_all();
            }
        }
    }

    RChecksumRun &m_run;
    RChecksumGather &m_gather;
    RProgress *m_progress;
    Rint64 m_blockCount = 0;
    int m_workers = 0;
    Slot m_slots[Slots];
    std::mutex m_mutex;
    std::condition_variable m_ready, m_freed;
    Rint64 m_published = 0;
    Rint64 m_retired = 0;
    Rint64 m_retiredBytes = 0;
    std::atomic<bool> m_stop{false};
};

} // namespace

int RChecksum::Calculate(uint32_t algorithms, RByteSource *document, Rint64 start, Rint64 size,
                         const QString &ignoreText, int displayedAddresses)
{
    // Earlier results and the earlier ignore list are dropped first.
    ClearResults();
    Rint64 ignored = 0;
    if (!ignoreText.isEmpty()) {
        ignored = ParseIgnoreRanges(document, ignoreText, start, size, displayedAddresses);
        // A negative value means the ignore text was rejected, and the error has already been
        // shown.
        if (ignored < 0)
            return BadIgnoreRanges;
    }
    // Remaining is the count of bytes to feed: the range size less the ignored bytes.
    Rint64 remaining = size - ignored;
    if (remaining <= 0 || !document) {
        ShowError(QStringLiteral(
            "No bytes for checkum. Either the file is empty, or all bytes are ignored."));
        return NothingToProcess;
    }

    auto run = std::make_unique<RChecksumRun>();
    // Bits outside CHECKSUM_ALL are dropped.
    run->mask = algorithms & CHECKSUM_ALL;
    run->Start(*this);
    // Reads gather many chunks at once; several algorithms still take the
    // bytes chunk by chunk while they are hot in the cache, a single one
    // takes the whole piece (a library routine runs best on long spans).
    const Rint64 readSize = Rint64(ChunkSize) * 64;
    // A scan: the bytes pass through the read buffers and are not kept.
    RStreamingReads scan;
    // Reading starts at the range start with the first ignored range, and blocks are not made
    // resident.
    RChecksumGather gather{document, ignoreRanges, start, 0, false};
    // The progress total is the count of bytes actually fed, so ignored bytes are left out.
    RProgress *progress = RProgress::Begin(remaining);
    // Units that can run apart go to worker threads over blocks read once.
    const auto groups = PlanWorkers(*run, int(std::max(1u, std::thread::hardware_concurrency())));
    int code = 0;
    if (groups.size() > 1) {
        RChecksumPipeline pipeline(*run, gather, progress);
        code = pipeline.Run(groups, remaining, readSize);
    } else {
        // The whole piece is fed at once only when exactly one mask bit is set; two sums share one
        // state but still count as two bits.
        const Rint64 feedSize = __builtin_popcount(run->mask) == 1 ? readSize : Rint64(ChunkSize);
        // Pieces never exceed readSize, so the buffer need only hold the smaller of that and the
        // total.
        std::vector<uint8_t> buffer(size_t(std::min(remaining, readSize)));
        while (remaining > 0 && code == 0) {
            const Rint64 piece = remaining < readSize ? remaining : readSize;
            const uint8_t *bytes = gather.Next(buffer.data(), piece);
            if (!bytes) {
                code = R_SHORT_READ;
                break;
            }
            for (Rint64 offset = 0; offset < piece; offset += feedSize) {
                const Rint64 chunk = std::min<Rint64>(feedSize, piece - offset);
                run->Feed(bytes + offset, size_t(chunk));
                remaining -= chunk;
                progress->Update(chunk);
                if (progress->CancelReason.load(std::memory_order_relaxed)) {
                    code = Cancelled;
                    break;
                }
            }
        }
    }
    // Called on every path, including a short read and Cancel.
    progress->End();
    if (code == R_SHORT_READ)
        ShowError(QStringLiteral("Part of the selected range of bytes could not be read."));
    if (code != 0)
        return code;

    if (!results)
        results = new RList();
    // Results follow display-row order, not id order.
    for (int row = 0; row < CHECKSUM_ALG_COUNT; ++row) {
        const int alg = ChecksumAlgorithmForRow(row);
        if (!run->Has(alg))
            continue;
        auto *r = new RChecksumResult;
        r->algorithm = alg;
        // Sums produce four texts: the full 64-bit value as two 8-digit hex groups, then its low
        // 32, 16 and 8 bits. For 0x1234 these read "00000000 00001234", "00001234", "1234" and
        // "34".
        if (alg <= CHECKSUM_ALG_INT64_BE) {
            const uint64_t v = run->sums.Value(alg);
            r->textCount = 4;
            r->hexText[0] = RChecksumDup(
                RChecksumFormat("%08X %08X", unsigned(v >> 32), unsigned(v & 0xFFFFFFFFu)));
            r->decimalText[0] = RChecksumDup(RChecksumFormat("%llu", (unsigned long long)v));
            const unsigned long long v32 = v & 0xFFFFFFFFull, v16 = v & 0xFFFF, v8 = v & 0xFF;
            r->hexText[1] = RChecksumDup(RChecksumFormat("%08llX", v32));
            r->decimalText[1] = RChecksumDup(RChecksumFormat("%llu", v32));
            r->hexText[2] = RChecksumDup(RChecksumFormat("%04llX", v16));
            r->decimalText[2] = RChecksumDup(RChecksumFormat("%llu", v16));
            r->hexText[3] = RChecksumDup(RChecksumFormat("%02llX", v8));
            r->decimalText[3] = RChecksumDup(RChecksumFormat("%llu", v8));
        } else {
            // 64 bytes holds the longest digest produced here.
            uint8_t digest[64];
            int length = 0;
            // CRC and Adler values are laid out most significant byte first, so 0x01020304 becomes
            // 01 02 03 04 and both texts read as the number.
            auto putBigEndian = [&](uint32_t value, int bytes) {
                for (int i = bytes - 1; i >= 0; --i)
                    digest[length++] = uint8_t(value >> (8 * i));
            };
            switch (alg) {
            case CHECKSUM_ALG_CRC16:
                putBigEndian(run->crc16.Value(), 2);
                break;
            case CHECKSUM_ALG_CRCCCITT:
                putBigEndian(run->crcCcitt.Value(), 2);
                break;
            case CHECKSUM_ALG_CRC32:
                putBigEndian(run->crc32.Value(), 4);
                break;
            case CHECKSUM_ALG_ADLER32:
                putBigEndian(run->adler.Value(), 4);
                break;
            case CHECKSUM_ALG_MD2:
                run->md2.Final(digest);
                length = 16;
                break;
            case CHECKSUM_ALG_MD4:
                run->md4.Final(digest);
                length = 16;
                break;
            case CHECKSUM_ALG_TIGER:
                run->tiger.Final(digest);
                length = 24;
                break;
            default:
                // The EVP state reports its own digest length.
                length = run->evp[alg].Final(digest);
                break;
            }
            r->textCount = 1;
            r->hexText[0] = RChecksumDup(RChecksumHexBytes(digest, length));
            r->decimalText[0] = RChecksumDup(BigEndianBytesToDecimal(digest, length));
        }
        results->Append(r);
    }
    return 0;
}

void ApplyCRCParameters(RChecksum *checksum, int algorithm, Rint64 polynomial, Rint64 initial)
{
    // When both parameters are -1, the defaults are left in place. When only one is given, the
    // other takes the built-in value, except that the CCITT and CRC-32 initial values -1 cast to
    // all ones.
    if (polynomial == -1 && initial == -1)
        return;
    switch (algorithm) {
    case CHECKSUM_CRC16:
        checksum->SetCRC16Parameters(1, static_cast<uint16_t>(initial == -1 ? 0 : initial),
                                     static_cast<uint16_t>(polynomial == -1 ? 0xA001 : polynomial));
        break;
    case CHECKSUM_CRCCCITT:
        checksum->SetCRCCCITTParameters(
            1, static_cast<uint16_t>(initial),
            static_cast<uint16_t>(polynomial == -1 ? 0x1021 : polynomial));
        break;
    case CHECKSUM_CRC32:
        checksum->SetCRC32Parameters(
            1, static_cast<uint32_t>(initial),
            static_cast<uint32_t>(polynomial == -1 ? 0xEDB88320u : polynomial));
        break;
    default:
        break;
    }
}

int ChecksumAlgText(uint32_t algorithm, RByteSource *document, Rint64 start, Rint64 size,
                    const uint8_t *bytes, const QString &ignoreRanges, int64_t polynomial,
                    int64_t initialValue, QByteArray *text)
{
    RChecksum checksum;
    int textIndex = 0;
    // The SUM8 to SUM64 choices all compute the byte sum and select its low 8, 16 or 32 bits or
    // the full 64-bit text.
    switch (algorithm) {
    case CHECKSUM_SUM8:
        textIndex = 3;
        algorithm = CHECKSUM_BYTE;
        break;
    case CHECKSUM_SUM16:
        textIndex = 2;
        algorithm = CHECKSUM_BYTE;
        break;
    case CHECKSUM_SUM32:
        textIndex = 1;
        algorithm = CHECKSUM_BYTE;
        break;
    case CHECKSUM_SUM64:
        textIndex = 0;
        algorithm = CHECKSUM_BYTE;
        break;
    default:
        break;
    }
    RMemoryByteSource memory;
    // Bytes handed in directly are wrapped as a memory source of size bytes, read from position 0.
    if (bytes) {
        memory.Bytes() = QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(size));
        document = &memory;
        start = 0;
    }
    ApplyCRCParameters(&checksum, int(algorithm), polynomial, initialValue);
    const int result = checksum.Calculate(algorithm, document, start, size, ignoreRanges, 0);
    if (result < 0)
        return result;
    // Only the first result's text is returned; an index past the result's text count falls back
    // to text 0.
    if (checksum.GetResultCount() == 0)
        return R_FAIL;
    RChecksumResult *r = checksum.GetResult(0);
    if (textIndex >= r->textCount)
        textIndex = 0;
    if (text)
        *text = QByteArray(r->hexText[textIndex]);
    return 0;
}
