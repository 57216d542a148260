/*
 * Streaming implementations of the checksum and hash algorithms. Each is a state that is
 * initialised, fed any number of chunks, then read or finalised, and the result does not depend on
 * how the input is split into chunks. The additive sums, CRC-16, CRC-CCITT, CRC-32 with a
 * non-default polynomial, MD2, MD4 and Tiger are computed here. CRC-32 with the default polynomial
 * and Adler-32 call zlib. The libcrypto digests go through function pointers that are resolved
 * once, on first use, by Crypto(). Tiger's S-boxes are shared by all instances and are built the
 * first time any instance needs them.
 */
#include "analysis/RHashAlgorithms.h"

#include "platform/RLibraryCalls.h"

#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <zlib.h>

#include <cstring>
#include <mutex>

// ---- additive sums

void RSumState::Init()
{
    // Zeroing both the lanes and the length is required: Update adds onto the lanes and uses the
    // length to find the phase of the next byte.
    std::memset(m_lane, 0, sizeof(m_lane));
    m_length = 0;
}

void RSumState::Update(const uint8_t *data, size_t length)
{
    // Lanes follow the message position modulo 8, whatever the chunking.
    size_t i = 0;
    // phase is the position, modulo 8, of the next incoming byte. For example, after 13 bytes the
    // next byte lands in lane 5.
    unsigned phase = unsigned(m_length & 7);
    while (i < length && phase != 0) {
        m_lane[phase] += data[i++];
        phase = (phase + 1) & 7;
    }
    // With the eight bytes read into one word, this mask picks bytes 0, 2, 4 and 6 into four
    // 16-bit fields; shifting right by 8 first picks bytes 1, 3, 5 and 7.
    const uint64_t mask = 0x00FF00FF00FF00FFull;
    // This loop only starts at phase 0: the first loop either reached phase 0 or used up all the
    // data. So the first byte of every 8-byte word sits at a position that is a multiple of 8.
    while (length - i >= 8) {
        // Sixteen-bit lanes take 256 words of at most 255 before they could carry.
        size_t words = (length - i) / 8;
        // Each field can hold at most 256 * 255 = 65280 < 65536, so its total is folded into the
        // 64-bit lanes before any field could overflow into its neighbour.
        if (words > 256)
            words = 256;
        uint64_t even = 0, odd = 0;
        for (size_t w = 0; w < words; ++w) {
            uint64_t v;
            std::memcpy(&v, data + i + w * 8, 8);
            even += v & mask;
            odd += (v >> 8) & mask;
        }
        // Field k of even belongs to lane 2k and field k of odd to lane 2k+1, matching the byte
        // order picked out by the mask.
        for (int k = 0; k < 4; ++k) {
            m_lane[2 * k] += (even >> (16 * k)) & 0xFFFF;
            m_lane[2 * k + 1] += (odd >> (16 * k)) & 0xFFFF;
        }
        i += words * 8;
    }
    // The remaining tail of fewer than 8 bytes goes byte by byte, and phase is carried forward for
    // the next call.
    while (i < length) {
        m_lane[phase] += data[i++];
        phase = (phase + 1) & 7;
    }
    m_length += length;
}

// Each sum is rebuilt from the eight lanes by shifting each lane to the byte place it fills in its
// word. For example, the bytes 01 02 give SHORT_LE = 1 + (2 << 8) = 0x0201 and SHORT_BE = (1 << 8)
// + 2 = 0x0102.
uint64_t RSumState::Value(int algorithm) const
{
    const uint64_t *s = m_lane;
    switch (algorithm) {
    case CHECKSUM_ALG_BYTE:
        return s[0] + s[1] + s[2] + s[3] + s[4] + s[5] + s[6] + s[7];
    case CHECKSUM_ALG_SHORT_LE:
        return (s[0] + s[2] + s[4] + s[6]) + ((s[1] + s[3] + s[5] + s[7]) << 8);
    case CHECKSUM_ALG_SHORT_BE:
        return ((s[0] + s[2] + s[4] + s[6]) << 8) + (s[1] + s[3] + s[5] + s[7]);
    case CHECKSUM_ALG_INT_LE: {
        uint64_t v = 0;
        // In a 4-byte word, byte j comes from positions j and j+4 modulo 8, so those two lanes
        // share one shift.
        for (int j = 0; j < 4; ++j)
            v += (s[j] + s[j + 4]) << (8 * j);
        return v;
    }
    case CHECKSUM_ALG_INT_BE: {
        uint64_t v = 0;
        for (int j = 0; j < 4; ++j)
            v += (s[j] + s[j + 4]) << (8 * (3 - j));
        return v;
    }
    case CHECKSUM_ALG_INT64_LE: {
        uint64_t v = 0;
        for (int j = 0; j < 8; ++j)
            v += s[j] << (8 * j);
        return v;
    }
    case CHECKSUM_ALG_INT64_BE: {
        uint64_t v = 0;
        for (int j = 0; j < 8; ++j)
            v += s[j] << (8 * (7 - j));
        return v;
    }
    default:
        // Indexes outside 0..6 give 0.
        return 0;
    }
}

// ---- CRCs. The tables reproduce the bit-by-bit definitions a byte at a time.

void RCrc16State::Init(uint16_t initial, uint16_t polynomial)
{
    m_reg = initial;
    // Builds the reflected table: entry v is the register effect of shifting byte v through eight
    // steps with the least significant bit first.
    for (unsigned v = 0; v < 256; ++v) {
        uint16_t r = uint16_t(v);
        for (int b = 0; b < 8; ++b)
            r = (r & 1) ? uint16_t((r >> 1) ^ polynomial) : uint16_t(r >> 1);
        m_table[v] = r;
    }
}

void RCrc16State::Update(const uint8_t *data, size_t length)
{
    uint16_t r = m_reg;
    for (size_t i = 0; i < length; ++i)
        r = uint16_t((r >> 8) ^ m_table[(r ^ data[i]) & 0xFF]);
    m_reg = r;
}

void RCrcCcittState::Init(uint16_t initial, uint16_t polynomial)
{
    m_reg = initial;
    for (unsigned v = 0; v < 256; ++v) {
        // Builds the MSB-first table: byte v is placed in the high 8 bits and shifted left eight
        // times.
        uint16_t r = uint16_t(v << 8);
        for (int b = 0; b < 8; ++b)
            r = (r & 0x8000) ? uint16_t((r << 1) ^ polynomial) : uint16_t(r << 1);
        m_table[v] = r;
    }
}

void RCrcCcittState::Update(const uint8_t *data, size_t length)
{
    uint16_t r = m_reg;
    for (size_t i = 0; i < length; ++i)
        r = uint16_t((r << 8) ^ m_table[((r >> 8) ^ data[i]) & 0xFF]);
    m_reg = r;
}

// Entry i is the reflected register after eight steps on byte i, the same layout as m_table[0].
void RCrc32State::BuildCRC32Table(uint32_t *table, uint32_t polynomial)
{
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int b = 0; b < 8; ++b)
            r = (r & 1) ? (r >> 1) ^ polynomial : r >> 1;
        table[i] = r;
    }
}

void RCrc32State::Init(uint32_t initial, uint32_t polynomial)
{
    m_reg = initial;
    m_polynomial = polynomial;
    // With the default polynomial, Update goes to zlib, so the slicing tables are never built.
    // Because of this, m_table must not be read in that case.
    if (polynomial == DefaultPolynomial)
        return; // zlib's own tables
    BuildCRC32Table(m_table[0], polynomial);
    // Row k gives the effect of byte i followed by k zero bytes. Each row is the previous row
    // pushed through one more zero byte.
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i)
            m_table[k][i] = (m_table[k - 1][i] >> 8) ^ m_table[0][m_table[k - 1][i] & 0xFF];
}

void RCrc32State::Update(const uint8_t *data, size_t length)
{
    // The stored register is the raw, uncomplemented value. Passing ~m_reg hands zlib the finished
    // form it expects, and complementing its result gives the raw register back.
    if (m_polynomial == DefaultPolynomial) {
        // zlib complements on entry and exit; the register is kept uncomplemented.
        m_reg = ~uint32_t(crc32_z(~m_reg, data, length));
        return;
    }
    uint32_t r = m_reg;
    size_t i = 0;
    // Slicing by eight: one 8-byte group costs eight table lookups instead of eight dependent byte
    // steps.
    for (; length - i >= 8; i += 8) {
        uint32_t lo, hi;
        std::memcpy(&lo, data + i, 4);
        std::memcpy(&hi, data + i + 4, 4);
        // The register is mixed into the first four bytes, just as the byte-wise loop mixes it
        // into each byte in turn.
        lo ^= r;
        // The first byte of the group is followed by seven more bytes, so it uses m_table[7]; the
        // last byte uses m_table[0].
        r = m_table[7][lo & 0xFF] ^ m_table[6][(lo >> 8) & 0xFF] ^ m_table[5][(lo >> 16) & 0xFF] ^
            m_table[4][lo >> 24] ^ m_table[3][hi & 0xFF] ^ m_table[2][(hi >> 8) & 0xFF] ^
            m_table[1][(hi >> 16) & 0xFF] ^ m_table[0][hi >> 24];
    }
    // The 0 to 7 bytes left over use the plain byte-wise step.
    for (; i < length; ++i)
        r = (r >> 8) ^ m_table[0][(r ^ data[i]) & 0xFF];
    m_reg = r;
}

void RAdler32State::Update(const uint8_t *data, size_t length)
{
    // zlib continues from the running value, so chunked calls give the same result as a single
    // call. Init's value of 1 is the standard starting point for Adler-32.
    m_value = uint32_t(adler32_z(m_value, data, length));
}

// ---- MD2

static const uint8_t RMd2SBox[256] = {
    41,  46,  67,  201, 162, 216, 124, 1,   61,  54,  84,  161, 236, 240, 6,   19,  98,  167, 5,
    243, 192, 199, 115, 140, 152, 147, 43,  217, 188, 76,  130, 202, 30,  155, 87,  60,  253, 212,
    224, 22,  103, 66,  111, 24,  138, 23,  229, 18,  190, 78,  196, 214, 218, 158, 222, 73,  160,
    251, 245, 142, 187, 47,  238, 122, 169, 104, 121, 145, 21,  178, 7,   63,  148, 194, 16,  137,
    11,  34,  95,  33,  128, 127, 93,  154, 90,  144, 50,  39,  53,  62,  204, 231, 191, 247, 151,
    3,   255, 25,  48,  179, 72,  165, 181, 209, 215, 94,  146, 42,  172, 86,  170, 198, 79,  184,
    56,  210, 150, 164, 125, 182, 118, 252, 107, 226, 156, 116, 4,   241, 69,  157, 112, 89,  100,
    113, 135, 32,  134, 91,  207, 101, 230, 45,  168, 2,   27,  96,  37,  173, 174, 176, 185, 246,
    28,  70,  97,  105, 52,  64,  126, 15,  85,  71,  163, 35,  221, 81,  175, 58,  195, 92,  249,
    206, 186, 197, 234, 38,  44,  83,  13,  110, 133, 40,  132, 9,   211, 223, 205, 244, 65,  129,
    77,  82,  106, 220, 55,  200, 108, 193, 171, 250, 36,  225, 123, 8,   12,  189, 177, 74,  120,
    136, 149, 139, 227, 99,  232, 109, 233, 203, 213, 254, 59,  0,   29,  57,  242, 239, 183, 14,
    102, 88,  208, 228, 166, 119, 114, 248, 235, 117, 75,  10,  49,  68,  80,  180, 143, 237, 31,
    26,  219, 153, 141, 51,  159, 17,  131, 20,
};

void RMd2State::Init()
{
    // m_state[0..15] is the running hash; bytes 16..47 are refilled for each block.
    std::memset(m_state, 0, sizeof(m_state));
    std::memset(m_checksum, 0, sizeof(m_checksum));
    m_fill = 0;
}

// Processes one 16-byte block. It fills the 48-byte work area, runs 18 rounds of S-box
// substitution over it, and then updates the running checksum.
void RMd2State::Block(const uint8_t *block)
{
    for (int i = 0; i < 16; ++i) {
        // Bytes 16..31 take the block itself and bytes 32..47 take the block XORed with the
        // current hash.
        m_state[16 + i] = block[i];
        m_state[32 + i] = uint8_t(block[i] ^ m_state[i]);
    }
    unsigned t = 0;
    for (int round = 0; round < 18; ++round) {
        for (int k = 0; k < 48; ++k)
            t = m_state[k] ^= RMd2SBox[t];
        // Each round starts from the previous round's last byte plus the round number, modulo 256.
        t = (t + unsigned(round)) & 0xFF;
    }
    // The checksum chains through its own bytes, starting from its last byte.
    uint8_t l = m_checksum[15];
    for (int i = 0; i < 16; ++i)
        l = m_checksum[i] ^= RMd2SBox[block[i] ^ l];
}

void RMd2State::Update(const uint8_t *data, size_t length)
{
    while (length > 0) {
        // Whole blocks are processed straight from the input when nothing is buffered, which
        // avoids a copy.
        if (m_fill == 0 && length >= 16) {
            Block(data);
            data += 16;
            length -= 16;
            continue;
        }
        size_t take = 16 - m_fill;
        if (take > length)
            take = length;
        std::memcpy(m_buffer + m_fill, data, take);
        m_fill += unsigned(take);
        data += take;
        length -= take;
        // A full buffer is processed immediately, so m_fill stays in 0..15 between calls.
        if (m_fill == 16) {
            Block(m_buffer);
            m_fill = 0;
        }
    }
}

// Padding adds k bytes of value k. k is 1..16, so a message of a whole number of blocks gains a
// full block of 16s. The checksum then follows as one more block.
void RMd2State::Final(uint8_t digest[16])
{
    uint8_t pad[16];
    const unsigned k = 16 - m_fill;
    std::memset(pad, int(k), k);
    Update(pad, k);
    uint8_t sum[16];
    // The checksum is copied first because processing the checksum block updates m_checksum
    // itself.
    std::memcpy(sum, m_checksum, 16);
    Update(sum, 16);
    std::memcpy(digest, m_state, 16);
}

// ---- MD4

static inline uint32_t RHashRotl32(uint32_t x, int n)
{
    // n must be 1..31; the MD4 rounds only use shifts in that range.
    return (x << n) | (x >> (32 - n));
}

void RMd4State::Init()
{
    m_h[0] = 0x67452301u;
    m_h[1] = 0xEFCDAB89u;
    m_h[2] = 0x98BADCFEu;
    m_h[3] = 0x10325476u;
    m_length = 0;
}

// Processes count consecutive 64-byte blocks, reading each block as sixteen little-endian 32-bit
// words.
void RMd4State::Blocks(const uint8_t *data, size_t count)
{
    for (size_t n = 0; n < count; ++n, data += 64) {
        uint32_t x[16];
        for (int i = 0; i < 16; ++i)
            x[i] = uint32_t(data[4 * i]) | uint32_t(data[4 * i + 1]) << 8 |
                   uint32_t(data[4 * i + 2]) << 16 | uint32_t(data[4 * i + 3]) << 24;
        uint32_t a = m_h[0], b = m_h[1], c = m_h[2], d = m_h[3];
#define RMD4_F(x, y, z) (((x) & (y)) | (~(x) & (z)))
#define RMD4_G(x, y, z) (((x) & (y)) | ((x) & (z)) | ((y) & (z)))
#define RMD4_H(x, y, z) ((x) ^ (y) ^ (z))
#define RMD4_R1(a, b, c, d, k, s) a = RHashRotl32(a + RMD4_F(b, c, d) + x[k], s)
#define RMD4_R2(a, b, c, d, k, s) a = RHashRotl32(a + RMD4_G(b, c, d) + x[k] + 0x5A827999u, s)
#define RMD4_R3(a, b, c, d, k, s) a = RHashRotl32(a + RMD4_H(b, c, d) + x[k] + 0x6ED9EBA1u, s)
        // Round 1 walks the words in order, rotating the roles of a, b, c and d at each step.
        for (int i = 0; i < 16; i += 4) {
            RMD4_R1(a, b, c, d, i, 3);
            RMD4_R1(d, a, b, c, i + 1, 7);
            RMD4_R1(c, d, a, b, i + 2, 11);
            RMD4_R1(b, c, d, a, i + 3, 19);
        }
        // Round 2 walks the words by columns, in the order 0, 4, 8, 12 then 1, 5, 9, 13, and so
        // on.
        for (int i = 0; i < 4; ++i) {
            RMD4_R2(a, b, c, d, i, 3);
            RMD4_R2(d, a, b, c, i + 4, 5);
            RMD4_R2(c, d, a, b, i + 8, 9);
            RMD4_R2(b, c, d, a, i + 12, 13);
        }
        // Round 3 takes the words in the order 0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7,
        // 15.
        static const int order[4] = {0, 2, 1, 3};
        for (int j = 0; j < 4; ++j) {
            const int i = order[j];
            RMD4_R3(a, b, c, d, i, 3);
            RMD4_R3(d, a, b, c, i + 8, 9);
            RMD4_R3(c, d, a, b, i + 4, 11);
            RMD4_R3(b, c, d, a, i + 12, 15);
        }
#undef RMD4_F
#undef RMD4_G
#undef RMD4_H
#undef RMD4_R1
#undef RMD4_R2
#undef RMD4_R3
        // The block's result is added to the chaining values (feed-forward).
        m_h[0] += a;
        m_h[1] += b;
        m_h[2] += c;
        m_h[3] += d;
    }
}

void RMd4State::Update(const uint8_t *data, size_t length)
{
    // The count of buffered bytes is not stored; it is derived from the total length modulo 64.
    size_t fill = size_t(m_length & 63);
    m_length += length;
    // A partial buffer is topped up first. If the new bytes do not complete it, they are only
    // buffered and the call returns.
    if (fill) {
        size_t take = 64 - fill;
        if (take > length) {
            std::memcpy(m_buffer + fill, data, length);
            return;
        }
        std::memcpy(m_buffer + fill, data, take);
        Blocks(m_buffer, 1);
        data += take;
        length -= take;
    }
    // length / 64 can be 0, in which case Blocks does nothing.
    Blocks(data, length / 64);
    // The 0 to 63 leftover bytes go to the start of the buffer, matching the new m_length modulo
    // 64.
    std::memcpy(m_buffer, data + (length & ~size_t(63)), length & 63);
}

void RMd4State::Final(uint8_t digest[16])
{
    // The bit length is captured before padding, because the Update below increases m_length.
    const uint64_t bits = m_length * 8;
    uint8_t pad[72] = {0x80};
    const size_t fill = size_t(m_length & 63);
    // Padding fills to 56 mod 64, leaving room for the 8-byte length. For example, fill 10 gives
    // 46 padding bytes and 64 in all; fill 60 gives 60 padding bytes, 68 in all, and two blocks.
    // The largest case is 64 + 8 = 72 bytes, which is the size of pad.
    const size_t padLength = (fill < 56 ? 56 - fill : 120 - fill);
    // The 64-bit bit count is written little-endian after the 0x80 byte and the zeros.
    for (int i = 0; i < 8; ++i)
        pad[padLength + i] = uint8_t(bits >> (8 * i));
    Update(pad, padLength + 8);
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            digest[4 * i + b] = uint8_t(m_h[i] >> (8 * b));
}

// ---- Tiger

void RTigerState::Compress(const uint64_t *sbox, const uint64_t block[8], uint64_t state[3])
{
    // The single table holds four 256-entry S-boxes back to back.
    const uint64_t *t1 = sbox, *t2 = sbox + 256, *t3 = sbox + 512, *t4 = sbox + 768;
    uint64_t a = state[0], b = state[1], c = state[2];
    uint64_t x[8];
    std::memcpy(x, block, sizeof(x));
    const uint64_t aa = a, bb = b, cc = c;
    // One round mixes the message word into c. It then uses c's even-numbered bytes to look up the
    // value subtracted from a, and its odd-numbered bytes for the value added to b, which is then
    // multiplied.
    auto round = [&](uint64_t &ra, uint64_t &rb, uint64_t &rc, uint64_t xv, uint64_t mul) {
        rc ^= xv;
        ra -= t1[rc & 0xFF] ^ t2[(rc >> 16) & 0xFF] ^ t3[(rc >> 32) & 0xFF] ^ t4[(rc >> 48) & 0xFF];
        rb += t4[(rc >> 8) & 0xFF] ^ t3[(rc >> 24) & 0xFF] ^ t2[(rc >> 40) & 0xFF] ^
              t1[(rc >> 56) & 0xFF];
        rb *= mul;
    };
    // A pass runs eight rounds, one per message word, rotating the roles of the three registers.
    auto pass = [&](uint64_t &pa, uint64_t &pb, uint64_t &pc, uint64_t mul) {
        round(pa, pb, pc, x[0], mul);
        round(pb, pc, pa, x[1], mul);
        round(pc, pa, pb, x[2], mul);
        round(pa, pb, pc, x[3], mul);
        round(pb, pc, pa, x[4], mul);
        round(pc, pa, pb, x[5], mul);
        round(pa, pb, pc, x[6], mul);
        round(pb, pc, pa, x[7], mul);
    };
    // The key schedule mixes the eight message words in place between passes, so each pass sees
    // different words.
    auto schedule = [&]() {
        x[0] -= x[7] ^ 0xA5A5A5A5A5A5A5A5ull;
        x[1] ^= x[0];
        x[2] += x[1];
        x[3] -= x[2] ^ ((~x[1]) << 19);
        x[4] ^= x[3];
        x[5] += x[4];
        x[6] -= x[5] ^ ((~x[4]) >> 23);
        x[7] ^= x[6];
        x[0] += x[7];
        x[1] -= x[0] ^ ((~x[7]) << 19);
        x[2] ^= x[1];
        x[3] += x[2];
        x[4] -= x[3] ^ ((~x[2]) >> 23);
        x[5] ^= x[4];
        x[6] += x[5];
        x[7] -= x[6] ^ 0x0123456789ABCDEFull;
    };
    // The three passes use multipliers 5, 7 and 9 with the registers rotated. Because x is changed
    // in place, the schedule calls must stay between the passes.
    pass(a, b, c, 5);
    schedule();
    pass(c, a, b, 7);
    schedule();
    pass(b, c, a, 9);
    // The feed-forward combines with the saved inputs using XOR, subtraction and addition, in that
    // order.
    state[0] = a ^ aa;
    state[1] = b - bb;
    state[2] = c + cc;
}

const uint64_t *RTigerState::SBoxes()
{
    // The S-boxes are defined by their generation from a fixed text, run
    // through the compression function while the boxes are being built.
    static uint64_t table[1024];
    static std::once_flag once;
    // call_once runs the generation exactly once even when several threads start hashing at the
    // same time; later callers wait for it to finish.
    std::call_once(once, [] {
        uint8_t text[64];
        std::memcpy(text, "Tiger - A Fast New Hash Function, by Ross Anderson and Eli Biham", 64);
        uint64_t block[8];
        for (int i = 0; i < 8; ++i) {
            uint64_t v = 0;
            for (int b = 7; b >= 0; --b)
                v = (v << 8) | text[8 * i + b];
            block[i] = v;
        }
        uint64_t state[3] = {0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xF096A5B4C3B2E187ull};
        // Every byte of entry i starts equal to i & 255. The swaps below then turn each byte
        // column of each box into a permutation.
        for (int i = 0; i < 1024; ++i) {
            uint64_t v = 0;
            for (int col = 0; col < 8; ++col)
                v |= uint64_t(i & 255) << (8 * col);
            table[i] = v;
        }
        auto byteAt = [](uint64_t w, int col) { return unsigned((w >> (8 * col)) & 0xFF); };
        auto setByte = [](uint64_t &w, int col, unsigned value) {
            w = (w & ~(0xFFull << (8 * col))) | (uint64_t(value) << (8 * col));
        };
        // abc starts at 2, so the first step compresses the block at once. After that, each new
        // state word is used for three steps before the next compression.
        int abc = 2;
        for (int cnt = 0; cnt < 5; ++cnt)
            for (int i = 0; i < 256; ++i)
                for (int sb = 0; sb < 1024; sb += 256) {
                    ++abc;
                    if (abc == 3) {
                        abc = 0;
                        Compress(table, block, state);
                    }
                    // Byte column col of entry i is swapped with the same column of entry j, where
                    // j is the matching byte of the current state word.
                    for (int col = 0; col < 8; ++col) {
                        const unsigned j = byteAt(state[abc], col);
                        const unsigned tmp = byteAt(table[sb + i], col);
                        setByte(table[sb + i], col, byteAt(table[sb + j], col));
                        setByte(table[sb + j], col, tmp);
                    }
                }
    });
    return table;
}

void RTigerState::Init()
{
    // Building the S-boxes here moves the one-time cost out of the first Update.
    SBoxes();
    m_h[0] = 0x0123456789ABCDEFull;
    m_h[1] = 0xFEDCBA9876543210ull;
    m_h[2] = 0xF096A5B4C3B2E187ull;
    m_length = 0;
}

void RTigerState::Blocks(const uint8_t *data, size_t count)
{
    const uint64_t *sbox = SBoxes();
    for (size_t n = 0; n < count; ++n, data += 64) {
        uint64_t block[8];
        // Each 8-byte group is read as a little-endian 64-bit word.
        for (int i = 0; i < 8; ++i) {
            uint64_t v = 0;
            for (int b = 7; b >= 0; --b)
                v = (v << 8) | data[8 * i + b];
            block[i] = v;
        }
        // Compress updates m_h in place.
        Compress(sbox, block, m_h);
    }
}

void RTigerState::Update(const uint8_t *data, size_t length)
{
    // Same buffering as RMd4State::Update: the buffered byte count comes from m_length modulo 64.
    size_t fill = size_t(m_length & 63);
    m_length += length;
    if (fill) {
        size_t take = 64 - fill;
        if (take > length) {
            std::memcpy(m_buffer + fill, data, length);
            return;
        }
        std::memcpy(m_buffer + fill, data, take);
        Blocks(m_buffer, 1);
        data += take;
        length -= take;
    }
    Blocks(data, length / 64);
    std::memcpy(m_buffer, data + (length & ~size_t(63)), length & 63);
}

void RTigerState::Final(uint8_t digest[24])
{
    const uint64_t bits = m_length * 8;
    // The same layout as MD4's padding, with 0x01 instead of 0x80 as the first padding byte. For
    // example, fill 60 gives 60 + 8 = 68 bytes and two blocks.
    uint8_t pad[72] = {0x01};
    const size_t fill = size_t(m_length & 63);
    const size_t padLength = (fill < 56 ? 56 - fill : 120 - fill);
    for (int i = 0; i < 8; ++i)
        pad[padLength + i] = uint8_t(bits >> (8 * i));
    Update(pad, padLength + 8);
    // Each of the three state words is written out little-endian, 24 bytes in all.
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 8; ++b)
            digest[8 * i + b] = uint8_t(m_h[i] >> (8 * b));
}

// ---- libcrypto digests

namespace {

// libcrypto is opened with the first digest: its tables take tens of
// thousands of relocations that every start of the program would otherwise
// pay for.
struct CryptoCalls
{
    // Each member has the type of the matching libcrypto function, so the resolved pointers are
    // called with checked signatures.
    decltype(&EVP_MD_CTX_new) ctxNew = nullptr;
    decltype(&EVP_MD_CTX_free) ctxFree = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;
    decltype(&EVP_md5) md5 = nullptr;
    decltype(&EVP_ripemd160) ripemd160 = nullptr;
    decltype(&EVP_sha1) sha1 = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_sha384) sha384 = nullptr;
    decltype(&EVP_sha512) sha512 = nullptr;
};

// Null when the library or one of its calls is missing.
const CryptoCalls *Crypto()
{
    // The library of the major version the header describes.
    static const CryptoCalls *const calls = LoadLibraryCalls<CryptoCalls>(
        ORVO_SONAME("libcrypto", OPENSSL_VERSION_MAJOR), [](void *lib, CryptoCalls &c) {
            // The && chain stops at the first name that fails to resolve.
            return ResolveLibraryCall(lib, "EVP_MD_CTX_new", c.ctxNew) &&
                   ResolveLibraryCall(lib, "EVP_MD_CTX_free", c.ctxFree) &&
                   ResolveLibraryCall(lib, "EVP_DigestInit_ex", c.init) &&
                   ResolveLibraryCall(lib, "EVP_DigestUpdate", c.update) &&
                   ResolveLibraryCall(lib, "EVP_DigestFinal_ex", c.final) &&
                   ResolveLibraryCall(lib, "EVP_md5", c.md5) &&
                   ResolveLibraryCall(lib, "EVP_ripemd160", c.ripemd160) &&
                   ResolveLibraryCall(lib, "EVP_sha1", c.sha1) &&
                   ResolveLibraryCall(lib, "EVP_sha256", c.sha256) &&
                   ResolveLibraryCall(lib, "EVP_sha384", c.sha384) &&
                   ResolveLibraryCall(lib, "EVP_sha512", c.sha512);
        });
    // The static is initialised once, so the library is loaded and its calls are looked up only by
    // the first caller. Later calls get the same pointer, or the same null.
    return calls;
}

} // namespace

// A context exists only if Crypto() returned non-null when Init created it, so the dereference
// here has a table to use.
REvpDigestState::~REvpDigestState()
{
    if (m_ctx)
        Crypto()->ctxFree(m_ctx);
}

// Returns the digest description for the six libcrypto algorithms. Other algorithm numbers, or a
// library that failed to load, give nullptr.
const EVP_MD *REvpDigestState::DigestFor(int algorithm)
{
    const CryptoCalls *crypto = Crypto();
    if (!crypto)
        return nullptr;
    switch (algorithm) {
    case CHECKSUM_ALG_MD5:
        return crypto->md5();
    case CHECKSUM_ALG_RIPEMD160:
        return crypto->ripemd160();
    case CHECKSUM_ALG_SHA1:
        return crypto->sha1();
    case CHECKSUM_ALG_SHA256:
        return crypto->sha256();
    case CHECKSUM_ALG_SHA384:
        return crypto->sha384();
    case CHECKSUM_ALG_SHA512:
        return crypto->sha512();
    default:
        return nullptr;
    }
}

// Re-initialising an existing context lets one state be reused for several hashes without being
// reallocated.
bool REvpDigestState::Init(int algorithm)
{
    const EVP_MD *md = DigestFor(algorithm);
    if (!md)
        return false;
    if (!m_ctx)
        m_ctx = Crypto()->ctxNew();
    // EVP_DigestInit_ex reports success as 1. Any other result, or a failed allocation, leaves the
    // state not ready, so later Update and Final calls do nothing.
    m_ready = m_ctx && Crypto()->init(m_ctx, md, nullptr) == 1;
    return m_ready;
}

// Calls made while not ready are ignored.
void REvpDigestState::Update(const uint8_t *data, size_t length)
{
    if (m_ready)
        Crypto()->update(m_ctx, data, length);
}

// digest must have room for the selected digest: 64 bytes for SHA-512.
int REvpDigestState::Final(uint8_t *digest)
{
    if (!m_ready)
        return 0;
    unsigned int length = 0;
    Crypto()->final(m_ctx, digest, &length);
    // A second Final without a new Init returns 0 and writes nothing.
    m_ready = false;
    return int(length);
}
