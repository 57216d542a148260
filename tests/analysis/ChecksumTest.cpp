// Checksum engine: catalogue vectors of every algorithm, the sums' word
// forming, ignore ranges and chunking, failures, and standard tools on a
// large random fixture.
#include "TestUtil.h"
#include "HeadlessRecorder.h"
#include "analysis/RChecksum.h"
#include "base/containers/RRangeList.h"
#include "base/text/RFormat.h"
#include "base/threads/RProgress.h"
#include "base/threads/RUiHooks.h"

#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// Runs one whole-buffer Calculate with no ignore text and returns the hex text at index `text` of
// the only result. If the mask selects several algorithms, or the run fails, there is not exactly
// one result and the marker text comes back instead. Passing ctx lets a caller keep CRC parameters
// set on that object.
QByteArray Hex(uint32_t mask, const QByteArray &data, int text = 0, RChecksum *ctx = nullptr)
{
    RChecksum local;
    RChecksum &c = ctx ? *ctx : local;
    RMemoryByteSource src(data);
    // A zero return is success; the other tests show -3, -9 and R_SHORT_READ as failures.
    EXPECT_EQ(c.Calculate(mask, &src, 0, data.size(), QString(), 0), 0);
    if (c.GetResultCount() != 1)
        return QByteArray("<no result>");
    return QByteArray(c.GetResult(0)->hexText[text]);
}

// Mask bit of an algorithm index, for example index 5 gives 0x20. This matches the `1u << alg`
// masks used further down.
int AlgBit(int alg)
{
    return 1 << alg;
}

// The result row of an algorithm, as the results table lists it.
const RChecksumResult *ResultOf(const RChecksum &c, int alg)
{
    // Linear search, because rows follow display order and not algorithm number. It gives nullptr
    // when the algorithm was not in the mask.
    for (int i = 0; i < c.GetResultCount(); ++i)
        if (c.GetResult(i)->algorithm == alg)
            return c.GetResult(i);
    return nullptr;
}

// Bytes in memory whose reads come back short from a position on, as a
// failing disk's would.
class FailingSource : public RMemoryByteSource
{
public:
    using RMemoryByteSource::RMemoryByteSource;
    // -1 means every read succeeds; otherwise this is the first position that cannot be read.
    Rint64 failFrom = -1;

    Rint64 ReadBytes(Rint64 position, Rint64 count, void *dest, bool makeResident) override
    {
        // Clips the read so it stops at failFrom. For example, position 29000 with count 2000 and
        // failFrom 30000 gives count 1000, while position 31000 gives 0. The base read is skipped
        // when nothing is left.
        if (failFrom >= 0 && position + count > failFrom)
            count = failFrom > position ? failFrom - position : 0;
        return count > 0 ? RMemoryByteSource::ReadBytes(position, count, dest, makeResident) : 0;
    }
    const uint8_t *View(Rint64 position, Rint64 count) const override
    {
        // Any direct view that reaches failFrom yields nullptr, so neither access path can deliver
        // bytes past the failure point.
        return failFrom >= 0 && position + count > failFrom
                   ? nullptr
                   : RMemoryByteSource::View(position, count);
    }
};

// A document whose displayed addresses start at an offset.
class ShiftedSource : public RMemoryByteSource
{
public:
    ShiftedSource(const QByteArray &bytes, Rint64 start) : RMemoryByteSource(bytes), m_start(start)
    {}
    // Turns a displayed address into a buffer offset: with start 0x1000, address 0x1000 maps to
    // offset 0.
    Rint64 AddressFileToLocal(Rint64 address) const override { return address - m_start; }

private:
    Rint64 m_start;
};

// One catalogue entry: an algorithm index, its ASCII message and the expected uppercase hex
// digest.
struct Vector
{
    int alg;
    const char *message;
    const char *hex;
};

} // namespace

TEST(ChecksumAlgorithms, CatalogueAndPublishedVectors)
{
    const Vector vectors[] = {
        {CHECKSUM_ALG_CRC16, "123456789", "BB3D"},
        {CHECKSUM_ALG_CRCCCITT, "123456789", "29B1"},
        {CHECKSUM_ALG_CRC32, "123456789", "CBF43926"},
        {CHECKSUM_ALG_ADLER32, "123456789", "091E01DE"},
        {CHECKSUM_ALG_ADLER32, "Wikipedia", "11E60398"},
        {CHECKSUM_ALG_MD2, "a", "32EC01EC4A6DAC72C0AB96FB34C0B5D1"},
        {CHECKSUM_ALG_MD2, "abc", "DA853B0D3F88D99B30283A69E6DED6BB"},
        {CHECKSUM_ALG_MD2, "message digest", "AB4F496BFB2A530B219FF33031FE06B0"},
        {CHECKSUM_ALG_MD2, "abcdefghijklmnopqrstuvwxyz", "4E8DDFF3650292AB5A4108C3AA47940B"},
        {CHECKSUM_ALG_MD2, // 80 bytes: a whole block of padding
         "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "D5976F79D83D3A0DC9806C3C66F3EFD8"},
        {CHECKSUM_ALG_MD4, "abc", "A448017AAF21D8525FC10AE87AA6729D"},
        {CHECKSUM_ALG_MD4, "message digest", "D9130A8164549FE818874806E1C7014B"},
        {CHECKSUM_ALG_MD5, "abc", "900150983CD24FB0D6963F7D28E17F72"},
        {CHECKSUM_ALG_RIPEMD160, "abc", "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC"},
        {CHECKSUM_ALG_SHA1, "abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {CHECKSUM_ALG_SHA256, "abc",
         "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
        {CHECKSUM_ALG_SHA384, "abc",
         "CB00753F45A35E8BB5A03D699AC65007272C32AB0EDED1631A8B605A43FF5BED8086072BA1E7CC2358BAECA1"
         "34C825A7"},
        {CHECKSUM_ALG_SHA512, "abc",
         "DDAF35A193617ABACC417349AE20413112E6FA4E89A97EA20A9EEEE64B55D39A2192992A274FC1A836BA3C23"
         "A3FEEBBD454D4423643CE80E2A9AC94FA54CA49F"},
        {CHECKSUM_ALG_TIGER, "abc", "2AAB1484E8C158F2BFB8C5FF41B57A525129131C957B5F93"},
    };
    // Each vector runs alone through Hex; a failure names the algorithm and the message.
    for (const Vector &v : vectors)
        EXPECT_EQ(Hex(AlgBit(v.alg), QByteArray(v.message)), QByteArray(v.hex))
            << RChecksum::AlgorithmName(v.alg) << " of " << v.message;

    // Each digest has its algorithm's length.
    const std::pair<int, int> lengths[] = {
        {CHECKSUM_ALG_MD2, 16},       {CHECKSUM_ALG_MD4, 16},    {CHECKSUM_ALG_MD5, 16},
        {CHECKSUM_ALG_RIPEMD160, 20}, {CHECKSUM_ALG_SHA1, 20},   {CHECKSUM_ALG_SHA256, 32},
        {CHECKSUM_ALG_SHA384, 48},    {CHECKSUM_ALG_SHA512, 64}, {CHECKSUM_ALG_TIGER, 24}};
    // Hex text has two characters per digest byte, so SHA-384's 48 bytes give 96 characters.
    for (const auto &[alg, bytes] : lengths)
        EXPECT_EQ(Hex(AlgBit(alg), "123456789").size(), bytes * 2) << alg;
}

// Drives the state objects directly through Init and Final with no Update. Calculate refuses an
// empty range with -3, as a later test shows, so empty-message digests can only be checked at this
// level.
TEST(ChecksumAlgorithms, EmptyMessageAtAlgorithmLevel)
{
    auto hex = [](const uint8_t *d, int n) {
        return QByteArray(reinterpret_cast<const char *>(d), n).toHex().toUpper();
    };
    uint8_t digest[64];
    RMd2State md2;
    md2.Init();
    md2.Final(digest);
    EXPECT_EQ(hex(digest, 16), QByteArray("8350E5A3E24C153DF2275C9F80692773"));
    RMd4State md4;
    md4.Init();
    md4.Final(digest);
    EXPECT_EQ(hex(digest, 16), QByteArray("31D6CFE0D16AE931B73C59D7E0C089C0"));
    RTigerState tiger;
    tiger.Init();
    tiger.Final(digest);
    EXPECT_EQ(hex(digest, 24), QByteArray("3293AC630C13F0245F92BBB1766E16167A4E58492DDE73F3"));
    const struct
    {
        int alg;
        const char *hex;
    } evp[] = {
        {CHECKSUM_ALG_MD5, "D41D8CD98F00B204E9800998ECF8427E"},
        {CHECKSUM_ALG_RIPEMD160, "9C1185A5C5E9FC54612808977EE8F548B2258D31"},
        {CHECKSUM_ALG_SHA1, "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
        {CHECKSUM_ALG_SHA256, "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
    };
    for (const auto &e : evp) {
        REvpDigestState s;
        // Init reports whether the algorithm is supported, and Final returns the digest length
        // that is then printed.
        ASSERT_TRUE(s.Init(e.alg)) << RChecksum::AlgorithmName(e.alg);
        int n = s.Final(digest);
        EXPECT_EQ(hex(digest, n), QByteArray(e.hex));
    }
    RCrc32State crc;
    // An empty CRC-32 reads 0 and an empty Adler-32 reads 1, the same values zlib gives for no
    // data.
    crc.Init(0xFFFFFFFFu, RCrc32State::DefaultPolynomial);
    EXPECT_EQ(crc.Value(), 0u);
    RAdler32State adler;
    adler.Init();
    EXPECT_EQ(adler.Value(), 1u);
}

TEST(ChecksumAlgorithms, PaddingBoundariesMatchOneShotDigests)
{
    // Lengths around the padding limits of 64- and 128-byte blocks, fed in odd
    // pieces, give what one call gives.
    for (int length : {55, 56, 63, 64, 111, 112, 127, 128, 16384, 16385}) {
        // The byte pattern i*7+3 wraps modulo 256 through char, so no block repeats a short run.
        QByteArray data(length, 0);
        for (int i = 0; i < length; ++i)
            data[i] = char(i * 7 + 3);
        for (int alg : {int(CHECKSUM_ALG_MD2), int(CHECKSUM_ALG_MD4), int(CHECKSUM_ALG_TIGER)}) {
            uint8_t a[64], b[64];
            // Init comes first so one state object can serve both runs. A step equal to the length
            // gives a single Update; a step of 13 cuts the data into pieces that cross block
            // edges, for example 64 bytes become 13+13+13+13+12.
            auto feed = [&](auto &state, uint8_t *out, int step) {
                state.Init();
                for (int i = 0; i < length; i += step)
                    state.Update(reinterpret_cast<const uint8_t *>(data.constData()) + i,
                                 size_t(std::min(step, length - i)));
                state.Final(out);
            };
            if (alg == CHECKSUM_ALG_MD2) {
                RMd2State s;
                feed(s, a, length);
                feed(s, b, 13);
            } else if (alg == CHECKSUM_ALG_MD4) {
                RMd4State s;
                feed(s, a, length);
                feed(s, b, 13);
            } else {
                RTigerState s;
                feed(s, a, length);
                feed(s, b, 13);
            }
            // Tiger digests are 24 bytes and MD2 and MD4 digests are 16, so only those bytes are
            // compared.
            EXPECT_EQ(0, memcmp(a, b, alg == CHECKSUM_ALG_TIGER ? 24 : 16))
                << alg << " at " << length;
        }
    }
}

TEST(ChecksumAlgorithms, CustomCrcParameters)
{
    RChecksum c;
    // The first argument 1 turns the custom values on: initial 0xFFFF with reversed polynomial
    // 0xA001.
    c.SetCRC16Parameters(1, 0xFFFF, 0xA001);
    EXPECT_EQ(Hex(CHECKSUM_CRC16, "123456789", 0, &c), QByteArray("4B37")); // MODBUS
    // With the first argument 0, the stored initial value and polynomial go back to 0 and 0xA001
    // whatever values are passed, so the result is the default BB3D again.
    c.SetCRC16Parameters(0, 0x1234, 0x1234);
    EXPECT_EQ(c.crc16Initial, 0);
    EXPECT_EQ(c.crc16Polynomial, 0xA001);
    EXPECT_EQ(Hex(CHECKSUM_CRC16, "123456789", 0, &c), QByteArray("BB3D"));

    // CRC-32C through the custom path: reversed polynomial 0x82F63B78.
    c.SetCRC32Parameters(1, 0xFFFFFFFFu, 0x82F63B78u);
    EXPECT_EQ(Hex(CHECKSUM_CRC32, "123456789", 0, &c), QByteArray("E3069283"));
    // Default polynomial with another initial value matches the bit rule.
    c.SetCRC32Parameters(1, 0x12345678u, 0xEDB88320u);
    // This result is checked against a CRC computed here by hand with a non-standard initial
    // register.
    QByteArray zlibPath = Hex(CHECKSUM_CRC32, "123456789", 0, &c);
    uint32_t table[256];
    RCrc32State::BuildCRC32Table(table, 0xEDB88320u);
    uint32_t reg = 0x12345678u;
    // Reflected table step: shift the register right by a byte and XOR in the table entry indexed
    // by the low byte XOR the input byte.
    for (char ch : QByteArray("123456789"))
        reg = (reg >> 8) ^ table[(reg ^ uint8_t(ch)) & 0xFF];
    char expect[16];
    // The final XOR with 0xFFFFFFFF and the %08X format give the same uppercase, zero-padded form
    // as the engine's text.
    snprintf(expect, sizeof(expect), "%08X", reg ^ 0xFFFFFFFFu);
    EXPECT_EQ(zlibPath, QByteArray(expect));

    // XMODEM-style CCITT with initial 0.
    c.SetCRCCCITTParameters(1, 0, 0x1021);
    EXPECT_EQ(Hex(CHECKSUM_CRCCCITT, "123456789", 0, &c), QByteArray("31C3"));
}

TEST(ChecksumSums, WordsOfTheMessageWithZeroFill)
{
    const QByteArray b("\x11\x22\x33", 3);
    // Bytes 11 22 33 are summed as zero-filled words: little-endian shorts 0x2211+0x0033=0x2244,
    // big-endian shorts 0x1122+0x3300=0x4422. The text index picks the width shown: 2 for 16 bits,
    // 1 for 32, 0 for 64 and 3 for 8, as the digit counts show.
    EXPECT_EQ(Hex(CHECKSUM_SHORT_LE, b, 2), QByteArray("2244"));
    EXPECT_EQ(Hex(CHECKSUM_SHORT_BE, b, 2), QByteArray("4422"));
    EXPECT_EQ(Hex(CHECKSUM_INT_LE, b, 1), QByteArray("00332211"));
    EXPECT_EQ(Hex(CHECKSUM_INT_BE, b, 1), QByteArray("11223300"));
    EXPECT_EQ(Hex(CHECKSUM_INT64_BE, b, 0), QByteArray("11223300 00000000"));
    // The byte sum is 0x11+0x22+0x33=0x66.
    EXPECT_EQ(Hex(CHECKSUM_BYTE, b, 3), QByteArray("66"));

    // Against a plain loop over a long message with a partial last chunk.
    QByteArray data(40000 + 5, 0);
    // There are 40005 bytes, which leave 1, 1 and 5 bytes over for 2-, 4- and 8-byte words, so
    // every width ends in a zero-filled partial word.
    QRandomGenerator rng(7);
    for (auto &ch : data)
        ch = char(rng.bounded(256));
    // expect[k] is the reference for algorithm k. The comparisons below hold algorithms 0 to 6 to
    // be the byte sum, the short LE and BE sums, the int LE and BE sums, and the int64 LE and BE
    // sums.
    uint64_t expect[7] = {};
    const int n = data.size();
    // Reads past the end return 0; this is the zero fill the engine is expected to apply.
    auto byte = [&](int i) -> uint64_t { return i < n ? uint8_t(data[i]) : 0; };
    for (int i = 0; i < n; ++i)
        expect[0] += byte(i);
    for (int i = 0; i < n; i += 2) {
        expect[1] += byte(i) | byte(i + 1) << 8;
        expect[2] += byte(i) << 8 | byte(i + 1);
    }
    for (int i = 0; i < n; i += 4) {
        uint64_t le = 0, be = 0;
        for (int k = 0; k < 4; ++k) {
            le |= byte(i + k) << (8 * k);
            be = be << 8 | byte(i + k);
        }
        expect[3] += le;
        expect[4] += be;
    }
    for (int i = 0; i < n; i += 8) {
        uint64_t le = 0, be = 0;
        for (int k = 0; k < 8; ++k) {
            le |= byte(i + k) << (8 * k);
            be = be << 8 | byte(i + k);
        }
        expect[5] += le;
        expect[6] += be;
    }
    RChecksum c;
    RMemoryByteSource src(data);
    // Mask 0x7F selects algorithms 0 to 6, all seven sums in one pass.
    ASSERT_EQ(c.Calculate(0x7F, &src, 0, n, QString(), 0), 0);
    for (int alg = 0; alg < 7; ++alg) {
        const RChecksumResult *r = ResultOf(c, alg);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->textCount, 4);
        // uint64_t wraps modulo 2^64 as the 64-bit text should. decimalText[3] is checked as the
        // low 8 bits of the same sum.
        EXPECT_EQ(QByteArray(r->decimalText[0]), QByteArray::number(qulonglong(expect[alg])))
            << alg;
        EXPECT_EQ(QByteArray(r->decimalText[3]),
                  QByteArray::number(qulonglong(expect[alg] & 0xFF)));
    }
}

TEST(ChecksumEngine, ResultsInDisplayOrderWithTexts)
{
    RChecksum c;
    RMemoryByteSource src(QByteArray("123456789"));
    ASSERT_EQ(c.Calculate(CHECKSUM_ALL, &src, 0, 9, QString(), 0), 0);
    // CHECKSUM_ALL on nine bytes gives 20 rows, laid out in the order ChecksumAlgorithmForRow
    // defines.
    ASSERT_EQ(c.GetResultCount(), 20);
    for (int row = 0; row < 20; ++row)
        EXPECT_EQ(c.GetResult(row)->algorithm, ChecksumAlgorithmForRow(row));
    EXPECT_EQ(c.GetResult(17)->algorithm, CHECKSUM_ALG_SHA384);
    EXPECT_EQ(c.GetResult(18)->algorithm, CHECKSUM_ALG_SHA512);
    EXPECT_EQ(c.GetResult(19)->algorithm, CHECKSUM_ALG_TIGER);
    const RChecksumResult *crc = ResultOf(c, CHECKSUM_ALG_CRC32);
    // The decimal text of CRC-32 is the value itself, 0xCBF43926 = 3421780262. CRC results carry
    // one text, while the sums carry four.
    EXPECT_EQ(QByteArray(crc->decimalText[0]), QByteArray::number(0xCBF43926u));
    EXPECT_EQ(crc->textCount, 1);
    // Big decimal from a digest: MD5 of "123456789".
    const RChecksumResult *md5 = ResultOf(c, CHECKSUM_ALG_MD5);
    EXPECT_EQ(QByteArray(md5->hexText[0]), QByteArray("25F9E794323B453885F5181F1B624D0B"));
    // The 16 digest bytes are read as one big-endian integer and printed in decimal.
    EXPECT_EQ(QByteArray(md5->decimalText[0]),
              QByteArray("50479014739749459024317001064922631435"));
    // Two zero bytes print as a single 0, not as an empty string or a run of zeros.
    EXPECT_EQ(RChecksum::BigEndianBytesToDecimal(reinterpret_cast<const uint8_t *>("\0\0"), 2),
              QByteArray("0"));
}

TEST(ChecksumEngine, LowerCaseHexadecimalSetting)
{
    const int lower = 1;
    // Points the formatting option at a local int that lives until the end of this test; the reset
    // below keeps later tests in uppercase.
    RFormatOptions::SetSource(&lower, nullptr);
    EXPECT_EQ(Hex(CHECKSUM_CRC32, "123456789"), QByteArray("cbf43926"));
    // A single byte AB in a big-endian int64 is zero-filled on the right, and the case option also
    // covers the spaced int64 form.
    EXPECT_EQ(Hex(CHECKSUM_INT64_BE, QByteArray("\xAB", 1)), QByteArray("ab000000 00000000"));
    RFormatOptions::SetSource(nullptr, nullptr);
    EXPECT_EQ(Hex(CHECKSUM_CRC32, "123456789"), QByteArray("CBF43926"));
}

TEST(ChecksumEngine, NothingToProcessAndCancel)
{
    // Clearing the recorder ensures boxes.last() comes from this test's call.
    orvotest::Recorder()->ClearRecord();
    RChecksum c;
    RMemoryByteSource empty;
    // An empty range fails with -3, leaves no results and raises a message box.
    EXPECT_EQ(c.Calculate(CHECKSUM_ALL, &empty, 0, 0, QString(), 0), -3);
    EXPECT_EQ(c.GetResultCount(), 0);
    auto boxes = orvotest::Recorder()->Boxes();
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes.last().Text.contains(
        "No bytes for checkum. Either the file is empty, or all bytes are ignored."));

    RMemoryByteSource src(QByteArray(100, 'x'));
    // Ignoring all 100 bytes leaves nothing to hash and fails the same way as an empty file.
    EXPECT_EQ(c.Calculate(CHECKSUM_MD5, &src, 0, 100, "0-99", 0), -3);
    EXPECT_EQ(c.GetResultCount(), 0);

    // A cancel during the pass leaves no results, even after an earlier run.
    QByteArray big(5 * RChecksum::ChunkSize, 'a');
    RMemoryByteSource bigSrc(big);
    // A successful run first fills the results, so the next assertion shows that cancelling clears
    // them.
    ASSERT_EQ(c.Calculate(CHECKSUM_MD5, &bigSrc, 0, big.size(), QString(), 0), 0);
    RProgress *p = RProgress::GetForThread();
    p->Start(1);
    // The cancel is raised on this thread's progress before the call, so the pass stops with -9.
    p->Cancel();
    EXPECT_EQ(c.Calculate(CHECKSUM_MD5, &bigSrc, 0, big.size(), QString(), 0), -9);
    EXPECT_EQ(c.GetResultCount(), 0);
    // Clearing the reason and finishing the progress keeps the cancel from reaching later tests on
    // this thread.
    p->CancelReason.store(0);
    p->Finish();
}

TEST(ChecksumEngine, ShortReadIsAnErrorNotAResult)
{
    FailingSource src(QByteArray(50000, 'q'));
    // Reads stop 20000 bytes short of the 50000 asked for, and the engine must return R_SHORT_READ
    // with no partial digest.
    src.failFrom = 30000;
    RChecksum c;
    EXPECT_EQ(c.Calculate(CHECKSUM_SHA1, &src, 0, 50000, QString(), 0), R_SHORT_READ);
    EXPECT_EQ(c.GetResultCount(), 0);
}

TEST(ChecksumIgnore, RangeTexts)
{
    RMemoryByteSource src(QByteArray(2048, 'z'));
    const struct
    {
        const char *text;
        Rint64 ignored;
    } cases[] = {
        {"53Fh..542h,1024", 5},
        {"0-9 5-14", 15},
        {"7", 1},
        {"0x10-0x1F", 16},
        {",, 3 ,", 1},
        {"10-5", -2},
        {"5..", -2},
        {"-5", -2},
        {"abc", -2},
        {"2000-3000", 48}, // clipped
        {"4000-5000", 0},  // nothing left after clipping
    };
    for (const auto &t : cases) {
        RChecksum c;
        // The return value is the number of ignored bytes inside the 2048-byte range, or -2 for
        // unreadable text. For example, 53Fh..542h covers 1343 to 1346, 4 bytes, and adding 1024
        // gives 5. Overlapping 0-9 and 5-14 merge into 15 bytes. Empty items between commas are
        // skipped. A reversed, open-ended or bare-dash range is rejected. 2000-3000 is clipped to
        // 2000..2047, giving 48 bytes.
        EXPECT_EQ(c.ParseIgnoreRanges(&src, t.text, 0, 2048, 0), t.ignored) << t.text;
    }

    // Displayed addresses go through the address map.
    ShiftedSource shifted(QByteArray(64, 'k'), 0x1000);
    RChecksum c;
    // The last argument 1 treats the text as displayed addresses, so 1000h-100Fh maps through the
    // shift to offsets 0..15.
    EXPECT_EQ(c.ParseIgnoreRanges(&shifted, "1000h-100Fh", 0, 64, 1), 16);
    ASSERT_EQ(c.ignoreRanges->GetCount(), 1);
    EXPECT_EQ(c.ignoreRanges->GetItem(0)->start, 0);

    // A long text is never cut short: a range at its very end still counts.
    QString longText;
    // The values 0, 2, ..., 598 never overlap, so with 1024 at the end the text is 1149 characters
    // long and ignores 301 bytes.
    for (int i = 0; i < 300; ++i)
        longText += QStringLiteral("%1,").arg(i * 2);
    longText += QStringLiteral("1024");
    RChecksum l;
    EXPECT_EQ(l.ParseIgnoreRanges(&src, longText, 0, 2048, 0), 301);
    EXPECT_TRUE(l.ignoreRanges->Contains(1024));
}

TEST(ChecksumIgnore, OutsideWarning)
{
    orvotest::Recorder()->ClearRecord();
    RMemoryByteSource src(QByteArray(100, 'z'));
    RChecksum c;
    // Of 90-200 in a 100-byte file only 90..99 count, so 10 bytes are ignored and a warning status
    // is recorded.
    EXPECT_EQ(c.ParseIgnoreRanges(&src, "90-200", 0, 100, 0), 10);
    QStringList warnings = orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning);
    ASSERT_FALSE(warnings.isEmpty());
    EXPECT_EQ(warnings.last(), "Warning: Ranges to ignore were outside file bounds.");
}

TEST(ChecksumIgnore, GatheredBytesHashLikeOneMessage)
{
    // Ranges straddling the 16 KiB chunk boundaries, and the algorithms see the
    // remaining bytes as one message.
    QByteArray data(70000, 0);
    QRandomGenerator rng(11);
    for (auto &ch : data)
        ch = char(rng.bounded(256));
    const struct
    {
        Rint64 a, b;
    } ranges[] = {{100, 199}, {16000, 17000}, {32767, 32768}, {49000, 49151}, {69990, 69999}};
    QString text;
    QByteArray gathered;
    Rint64 pos = 0;
    for (const auto &r : ranges) {
        text += QStringLiteral("%1-%2 ").arg(r.a).arg(r.b);
        // The kept bytes are gathered the same way the engine should skip the ranges: everything
        // from the previous range's end+1 up to the next start.
        gathered += data.mid(int(pos), int(r.a - pos));
        pos = r.b + 1;
    }
    gathered += data.mid(int(pos));
    RMemoryByteSource src(data), plain(gathered);
    RChecksum c1, c2;
    ASSERT_EQ(c1.Calculate(CHECKSUM_ALL, &src, 0, data.size(), text, 0), 0);
    ASSERT_EQ(c2.Calculate(CHECKSUM_ALL, &plain, 0, gathered.size(), QString(), 0), 0);
    ASSERT_EQ(c1.GetResultCount(), 20);
    // Every text of all 20 results must match those of the same bytes hashed as one plain buffer.
    for (int i = 0; i < 20; ++i)
        for (int t = 0; t < c1.GetResult(i)->textCount; ++t)
            EXPECT_STREQ(c1.GetResult(i)->hexText[t], c2.GetResult(i)->hexText[t])
                << RChecksum::AlgorithmName(c1.GetResult(i)->algorithm);

    // A sub-range of the document with the ranges relative to file positions.
    RChecksum c3;
    ASSERT_EQ(c3.Calculate(CHECKSUM_SHA256, &src, 150, 20000, "16000-17000", 0), 0);
    // The range 150..20149 minus 16000..17000 is positions 150..15999 followed by 17001..20149.
    // This shows the ignore text is read as file positions, not as offsets from the start.
    QByteArray expectBytes = data.mid(150, 16000 - 150) + data.mid(17001, 150 + 20000 - 17001);
    EXPECT_EQ(QByteArray(c3.GetResult(0)->hexText[0]), Hex(CHECKSUM_SHA256, expectBytes));
}

TEST(ChecksumLanguage, SumPrecisionsAndBytes)
{
    const uint8_t b[3] = {0xFF, 0xFF, 0x02};
    QByteArray text;
    // FF+FF+02 = 0x200, so the 16-bit sum reads 0200 and the 8-bit sum keeps only the low byte,
    // 00.
    EXPECT_EQ(ChecksumAlgText(CHECKSUM_SUM16, nullptr, 0, 3, b, QString(), -1, -1, &text), 0);
    EXPECT_EQ(text, QByteArray("0200"));
    EXPECT_EQ(ChecksumAlgText(CHECKSUM_SUM8, nullptr, 0, 3, b, QString(), -1, -1, &text), 0);
    EXPECT_EQ(text, QByteArray("00"));
    EXPECT_EQ(ChecksumAlgText(CHECKSUM_SUM64, nullptr, 0, 3, b, QString(), -1, -1, &text), 0);
    // The 64-bit sum text parses back to 8 bytes.
    EXPECT_EQ(RChecksum::ParseHexBytes(text.constData()).size(), 8);
    const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // Passing 0xFFFF in this argument gives 4B37, the same result as the custom CRC-16 with
    // initial 0xFFFF above.
    EXPECT_EQ(ChecksumAlgText(CHECKSUM_CRC16, nullptr, 0, 9, digits, QString(), -1, 0xFFFF, &text),
              0);
    EXPECT_EQ(text, QByteArray("4B37"));
    // A zero length fails with -3 here too.
    EXPECT_EQ(ChecksumAlgText(CHECKSUM_MD5, nullptr, 0, 0, digits, QString(), -1, -1, &text), -3);
}

// ---- against standard tools on a 64 MiB random fixture

class ChecksumFixture : public ::testing::Test
{
protected:
    // These statics are shared by every test in the suite, so the 64 MiB file is built and written
    // only once.
    static std::unique_ptr<orvotest::TempDir> s_dir;
    static QByteArray s_data;
    static QString s_path;

    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<orvotest::TempDir>();
        s_path = s_dir->file("fixture.bin");
        s_data = QByteArray(64 * 1024 * 1024, Qt::Uninitialized);
        // A fixed seed makes the fixture the same on every run.
        QRandomGenerator rng(20261212);
        // The buffer is filled as 32-bit words, size/4 of them, which covers every byte of the
        // uninitialized array.
        rng.fillRange(reinterpret_cast<quint32 *>(s_data.data()), s_data.size() / 4);
        QFile f(s_path);
        // An ASSERT in this void function only returns from it. The QFile closes when it goes out
        // of scope, before any test reads the file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(s_data), s_data.size());
    }
    static void TearDownTestSuite()
    {
        s_data.clear();
        s_dir.reset();
    }

    static QByteArray Tool(const QString &command)
    {
        // The path is single-quoted for the shell and stderr is discarded, so a missing tool
        // yields empty output.
        QByteArray cmd = (command + " '" + s_path + "' 2>/dev/null").toLocal8Bit();
        FILE *pipe = popen(cmd.constData(), "r");
        if (!pipe)
            return QByteArray();
        char buffer[512] = {};
        // At most 511 bytes are read; one digest line fits easily.
        size_t n = fread(buffer, 1, sizeof(buffer) - 1, pipe);
        pclose(pipe);
        QByteArray out(buffer, int(n));
        // The tools print the digest first, followed by the file name, so the first
        // space-separated field, trimmed and uppercased, is compared with the engine's hex.
        return out.split(' ').first().trimmed().toUpper();
    }

    QByteArray Ours(int alg)
    {
        RChecksum c;
        // Reads the fixture from disk rather than memory, so the disk source's chunked reads are
        // what gets tested.
        RDiskByteSource src;
        EXPECT_EQ(src.Open(s_path), 0);
        EXPECT_EQ(c.Calculate(1u << alg, &src, 0, src.GetSize(), QString(), 0), 0);
        return c.GetResultCount() ? QByteArray(c.GetResult(0)->hexText[0]) : QByteArray();
    }
};

std::unique_ptr<orvotest::TempDir> ChecksumFixture::s_dir;
QByteArray ChecksumFixture::s_data;
QString ChecksumFixture::s_path;

TEST_F(ChecksumFixture, CoreutilsDigests)
{
    ORVO_REQUIRE_TOOL("md5sum");
    ORVO_REQUIRE_TOOL("sha1sum");
    ORVO_REQUIRE_TOOL("sha256sum");
    ORVO_REQUIRE_TOOL("sha512sum");
    EXPECT_EQ(Ours(CHECKSUM_ALG_MD5), Tool("md5sum"));
    EXPECT_EQ(Ours(CHECKSUM_ALG_SHA1), Tool("sha1sum"));
    EXPECT_EQ(Ours(CHECKSUM_ALG_SHA256), Tool("sha256sum"));
    EXPECT_EQ(Ours(CHECKSUM_ALG_SHA512), Tool("sha512sum"));
}

TEST_F(ChecksumFixture, Crc32AndAdlerEqualZlib)
{
    // Initial values 0 for CRC-32 and 1 for Adler-32 are zlib's start values. The _z variants take
    // a size_t length for the whole 64 MiB.
    uLong crc = crc32_z(0, reinterpret_cast<const Bytef *>(s_data.constData()), s_data.size());
    uLong adler = adler32_z(1, reinterpret_cast<const Bytef *>(s_data.constData()), s_data.size());
    char expect[16];
    snprintf(expect, sizeof(expect), "%08lX", crc);
    EXPECT_EQ(Ours(CHECKSUM_ALG_CRC32), QByteArray(expect));
    snprintf(expect, sizeof(expect), "%08lX", adler);
    EXPECT_EQ(Ours(CHECKSUM_ALG_ADLER32), QByteArray(expect));
}

TEST_F(ChecksumFixture, RhashDigests)
{
    ORVO_REQUIRE_TOOL("rhash");
    EXPECT_EQ(Ours(CHECKSUM_ALG_MD4), Tool("rhash --md4"));
    EXPECT_EQ(Ours(CHECKSUM_ALG_RIPEMD160), Tool("rhash --ripemd160"));
    EXPECT_EQ(Ours(CHECKSUM_ALG_TIGER), Tool("rhash --tiger"));
    EXPECT_EQ(Ours(CHECKSUM_ALG_SHA384), Tool("rhash --sha384"));
    // rhash prints the CRC-32 through a format string, giving a second outside reference next to
    // the zlib check.
    EXPECT_EQ(Ours(CHECKSUM_ALG_CRC32), Tool("rhash -p '%{crc32}\\n'"));
}

// The one pass hands the algorithms to worker threads; each must see every
// byte in order whatever the size, the source and the ignored ranges.
TEST_F(ChecksumFixture, OnePassOnWorkersEqualsSingleRunsAtBlockEdges)
{
    // One block is 64 chunks. The sizes hit 0, 1, the edges around 64, just past 1 MiB, and 17
    // bytes into a fifth block.
    const Rint64 block = Rint64(RChecksum::ChunkSize) * 64;
    const Rint64 sizes[] = {0, 1, 63, 64, 65, (1 << 20) + 1, 4 * block + 17};
    RDiskByteSource disk;
    ASSERT_EQ(disk.Open(s_path), 0);
    for (const Rint64 size : sizes) {
        RMemoryByteSource memory(s_data.left(int(size)));
        for (RByteSource *src :
             {static_cast<RByteSource *>(&memory), static_cast<RByteSource *>(&disk)})
            for (const QString ignore : {QString(), QStringLiteral("1-5 62-62 1048575-1048577")}) {
                const QString where = QStringLiteral("size %1 %2 ignore '%3'")
                                          .arg(size)
                                          .arg(src == &disk ? "disk" : "memory", ignore);
                // Only size 0 must fail, with -3. Every other size succeeds even when all its
                // ignore ranges lie outside.
                const int expect = size == 0 ? -3 : 0;
                RChecksum all;
                ASSERT_EQ(all.Calculate(CHECKSUM_ALL, src, 0, size, ignore, 0), expect)
                    << qPrintable(where);
                // The expect == 0 condition skips the per-algorithm comparison when the empty run
                // gave no results.
                for (int alg = 0; alg < CHECKSUM_ALG_COUNT && expect == 0; ++alg) {
                    RChecksum one;
                    ASSERT_EQ(one.Calculate(1u << alg, src, 0, size, ignore, 0), 0);
                    // The combined run's row for this algorithm is matched text by text, in hex
                    // and in decimal, against a run of that algorithm alone.
                    const RChecksumResult *a = ResultOf(all, alg), *o = one.GetResult(0);
                    ASSERT_NE(a, nullptr);
                    ASSERT_EQ(a->textCount, o->textCount);
                    for (int t = 0; t < o->textCount; ++t) {
                        EXPECT_STREQ(a->hexText[t], o->hexText[t])
                            << alg << " " << qPrintable(where);
                        EXPECT_STREQ(a->decimalText[t], o->decimalText[t]) << alg;
                    }
                }
            }
    }
}

TEST(ChecksumEngine, OnePassOnWorkersCancelsAndReportsShortReads)
{
    // 5 MiB plus 3 bytes is enough for several blocks plus a partial one, so the workers have real
    // work when the cancel or failure hits.
    QByteArray big(5 * 1024 * 1024 + 3, 'a');
    FailingSource src(big);
    RChecksum c;
    RProgress *p = RProgress::GetForThread();
    p->Start(1);
    p->Cancel();
    // The cancel is raised before the call, so the run on workers ends with -9 and no results.
    EXPECT_EQ(c.Calculate(CHECKSUM_ALL, &src, 0, big.size(), QString(), 0), -9);
    EXPECT_EQ(c.GetResultCount(), 0);
    p->CancelReason.store(0);
    p->Finish();

    // Past the first block, with workers already busy on it.
    src.failFrom = 3 * 1024 * 1024 + 5;
    // The failure point at 3 MiB + 5 lies past the first block. The short read must still surface
    // as R_SHORT_READ with no rows kept.
    EXPECT_EQ(c.Calculate(CHECKSUM_ALL, &src, 0, big.size(), QString(), 0), R_SHORT_READ);
    EXPECT_EQ(c.GetResultCount(), 0);
    src.failFrom = -1;
    // With reads working again, the same object gives a full set of results, so an earlier failure
    // does not block later runs.
    ASSERT_EQ(c.Calculate(CHECKSUM_ALL, &src, 0, big.size(), QString(), 0), 0);
    EXPECT_EQ(c.GetResultCount(), CHECKSUM_ALG_COUNT);
}

TEST_F(ChecksumFixture, AllAlgorithmsInOnePassEqualSingleRuns)
{
    RChecksum all;
    // 3 MiB + 77 bytes gives several blocks with a ragged tail.
    RMemoryByteSource src(s_data.left(3 * 1024 * 1024 + 77));
    ASSERT_EQ(all.Calculate(CHECKSUM_ALL, &src, 0, src.GetSize(), QString(), 0), 0);
    for (int alg = 0; alg < CHECKSUM_ALG_COUNT; ++alg) {
        RChecksum one;
        ASSERT_EQ(one.Calculate(1u << alg, &src, 0, src.GetSize(), QString(), 0), 0);
        EXPECT_STREQ(one.GetResult(0)->hexText[0], ResultOf(all, alg)->hexText[0]) << alg;
    }
}

// The checksum functions read result text as every hex box of the program
// does: a lone digit between separators is no byte, a marker is no digit.
TEST(ChecksumLanguage, HexTextReadsAsTheFindBoxReadsIt)
{
    const struct
    {
        const char *text;
        QByteArray bytes;
    } cases[] = {
        {"4 1", QByteArray()},
        {"0x41", QByteArray("\x41")},
        {"41h", QByteArray("\x41")},
        {"\\x41", QByteArray("\x41")},
        {"ABC", QByteArray("\xAB")},
        {"1A2B 3C4D", QByteArray("\x1A\x2B\x3C\x4D")},
    };
    // A lone digit between separators gives no byte, so "4 1" is empty. The 0x, h and \x markers
    // are dropped. In "ABC" only AB forms a byte, and the trailing C is dropped.
    for (const auto &c : cases)
        EXPECT_EQ(RChecksum::ParseHexBytes(c.text), c.bytes) << c.text;
}
