#pragma once
// The twenty checksum and hash algorithms, each as a small streaming state:
// Init, Update with any number of bytes, then Final. The checksum engine feeds
// every selected algorithm the same chunks in one pass.
//
// MD5, SHA-1, SHA-256/384/512 and RIPEMD-160 go through libcrypto; CRC-32 with
// the standard polynomial and Adler-32 through zlib; the rest is here.
#include <cstddef>
#include <cstdint>

typedef struct evp_md_ctx_st EVP_MD_CTX;
typedef struct evp_md_st EVP_MD;

// Algorithm indexes (bit i of an algorithm mask selects algorithm i).
enum RChecksumAlgorithm : int {
    CHECKSUM_ALG_BYTE = 0,
    CHECKSUM_ALG_SHORT_LE = 1,
    CHECKSUM_ALG_SHORT_BE = 2,
    CHECKSUM_ALG_INT_LE = 3,
    CHECKSUM_ALG_INT_BE = 4,
    CHECKSUM_ALG_INT64_LE = 5,
    CHECKSUM_ALG_INT64_BE = 6,
    CHECKSUM_ALG_CRC16 = 7,
    CHECKSUM_ALG_CRCCCITT = 8,
    CHECKSUM_ALG_CRC32 = 9,
    CHECKSUM_ALG_ADLER32 = 10,
    CHECKSUM_ALG_MD2 = 11,
    CHECKSUM_ALG_MD4 = 12,
    CHECKSUM_ALG_MD5 = 13,
    CHECKSUM_ALG_RIPEMD160 = 14,
    CHECKSUM_ALG_SHA1 = 15,
    CHECKSUM_ALG_SHA256 = 16,
    CHECKSUM_ALG_SHA512 = 17,
    CHECKSUM_ALG_TIGER = 18,
    CHECKSUM_ALG_SHA384 = 19,
    CHECKSUM_ALG_COUNT = 20
};

// The language's mask constants.
enum : uint32_t {
    CHECKSUM_BYTE = 0x1,
    CHECKSUM_SHORT_LE = 0x2,
    CHECKSUM_SHORT_BE = 0x4,
    CHECKSUM_INT_LE = 0x8,
    CHECKSUM_INT_BE = 0x10,
    CHECKSUM_INT64_LE = 0x20,
    CHECKSUM_INT64_BE = 0x40,
    CHECKSUM_CRC16 = 0x80,
    CHECKSUM_CRCCCITT = 0x100,
    CHECKSUM_CRC32 = 0x200,
    CHECKSUM_ADLER32 = 0x400,
    CHECKSUM_MD2 = 0x800,
    CHECKSUM_MD4 = 0x1000,
    CHECKSUM_MD5 = 0x2000,
    CHECKSUM_RIPEMD160 = 0x4000,
    CHECKSUM_SHA1 = 0x8000,
    CHECKSUM_SHA256 = 0x10000,
    CHECKSUM_SHA512 = 0x20000,
    CHECKSUM_TIGER = 0x40000,
    CHECKSUM_SHA384 = 0x80000,
    CHECKSUM_SUM8 = 0x100000,
    CHECKSUM_SUM16 = 0x200000,
    CHECKSUM_SUM32 = 0x400000,
    CHECKSUM_SUM64 = 0x800000,
    CHECKSUM_ALL = 0xFFFFF
};

// The seven additive sums. Words are formed from the message's bytes in order
// from its start, a final partial word reading zeros, so every sum follows
// from the sums of the bytes at each position modulo 8.
class RSumState
{
public:
    void Init();
    void Update(const uint8_t *data, size_t length);
    // Value of algorithm 0..6, modulo 2^64.
    uint64_t Value(int algorithm) const;

private:
    uint64_t m_lane[8];
    uint64_t m_length;
};

// CRC-16 (bits least significant first, no final XOR).
class RCrc16State
{
public:
    void Init(uint16_t initial, uint16_t polynomial);
    void Update(const uint8_t *data, size_t length);
    uint16_t Value() const { return m_reg; }

private:
    uint16_t m_reg;
    uint16_t m_table[256];
};

// CRC-16/CCITT (bits most significant first, no final XOR).
class RCrcCcittState
{
public:
    void Init(uint16_t initial, uint16_t polynomial);
    void Update(const uint8_t *data, size_t length);
    uint16_t Value() const { return m_reg; }

private:
    uint16_t m_reg;
    uint16_t m_table[256];
};

// CRC-32 with a reversed polynomial; the value is the register complemented.
class RCrc32State
{
public:
    static const uint32_t DefaultPolynomial = 0xEDB88320u;
    void Init(uint32_t initial, uint32_t polynomial);
    void Update(const uint8_t *data, size_t length);
    uint32_t Value() const { return m_reg ^ 0xFFFFFFFFu; }
    // Fills a table the way the checksum engine defines it.
    static void BuildCRC32Table(uint32_t *table, uint32_t polynomial);

private:
    uint32_t m_reg;
    uint32_t m_polynomial;
    uint32_t m_table[8][256];
};

class RAdler32State
{
public:
    void Init() { m_value = 1; }
    void Update(const uint8_t *data, size_t length);
    uint32_t Value() const { return m_value; }

private:
    uint32_t m_value;
};

class RMd2State
{
public:
    void Init();
    void Update(const uint8_t *data, size_t length);
    void Final(uint8_t digest[16]);

private:
    void Block(const uint8_t *block);
    uint8_t m_state[48];
    uint8_t m_checksum[16];
    uint8_t m_buffer[16];
    unsigned m_fill;
};

// Shared buffering of the 64-byte-block hashes written here.
class RMd4State
{
public:
    void Init();
    void Update(const uint8_t *data, size_t length);
    void Final(uint8_t digest[16]);

private:
    void Blocks(const uint8_t *data, size_t count);
    uint32_t m_h[4];
    uint64_t m_length;
    uint8_t m_buffer[64];
};

// Tiger with 192-bit output and the 0x01 padding byte.
class RTigerState
{
public:
    void Init();
    void Update(const uint8_t *data, size_t length);
    void Final(uint8_t digest[24]);

    // The four S-boxes, 4 x 256 entries, built once on first use.
    static const uint64_t *SBoxes();
    static void Compress(const uint64_t *sbox, const uint64_t block[8], uint64_t state[3]);

private:
    void Blocks(const uint8_t *data, size_t count);
    uint64_t m_h[3];
    uint64_t m_length;
    uint8_t m_buffer[64];
};

// A libcrypto digest (MD5, RIPEMD-160, SHA family).
class REvpDigestState
{
public:
    REvpDigestState() = default;
    ~REvpDigestState();
    REvpDigestState(const REvpDigestState &) = delete;
    REvpDigestState &operator=(const REvpDigestState &) = delete;

    // false when the digest is not available.
    bool Init(int algorithm);
    void Update(const uint8_t *data, size_t length);
    // Returns the digest length; 0 when Init failed.
    int Final(uint8_t *digest);

    static const EVP_MD *DigestFor(int algorithm);

private:
    EVP_MD_CTX *m_ctx = nullptr;
    bool m_ready = false;
};
