/*
 * Maps zero-terminated keys to caller pointers in chained buckets whose count stays a power of
 * two, so BucketFor picks a chain by masking the hash with count - 1. Add doubles the buckets once
 * the addition count reaches count × log2(count), relinking existing entries instead of copying
 * them. Each Add allocates one entry, which Remove, ClearEntries or the destructor frees.
 */
#include "base/containers/RHashTable.h"

#include <cstring>
#include <new>

// Fixed per-byte values folded into the hash with XOR; entry 0 is the seed.
const uint32_t RHashTable::XorTable[256] = {
    0x00B97F85, 0x17260F66, 0x37B36054, 0x43C97B8E, 0x7F403EDD, 0x7CDD7583, 0x38105DA2, 0x0D3025E7,
    0x4280BEAA, 0x119871CF, 0x74A4158B, 0x61FFAD85, 0x3972C97B, 0x11633BE7, 0x75E859D7, 0x09725503,
    0x44C6B128, 0x21465C9B, 0x4346CA79, 0x046AB6E4, 0x431E9434, 0x4842FB58, 0x349BAAF7, 0x1E24F766,
    0x024AEC20, 0x62594A0F, 0x49A34720, 0x6CBC97DE, 0x14BD839C, 0x10363918, 0x4009E3D6, 0x1944865E,
    0x0B4FB909, 0x57A3FD89, 0x5DED04F8, 0x49B16A36, 0x6DED47F9, 0x7D04FC7A, 0x2D7014FC, 0x4EFD06F4,
    0x4413209B, 0x4326E25E, 0x5CF6E494, 0x3F034A6A, 0x6EAEBB71, 0x0039301D, 0x289A50D5, 0x3FA61A57,
    0x4AE93409, 0x520AC3EA, 0x2CF8B28E, 0x02B48890, 0x00F83CD2, 0x52CD3ACB, 0x13D26A85, 0x5BF7307F,
    0x408770AE, 0x3445A25F, 0x1C81AF2A, 0x6B9B4995, 0x4FE06EF7, 0x4FF7BB92, 0x285FDBC0, 0x66F0D689,
    0x02F39F4F, 0x1D4F1C67, 0x5330A4BB, 0x217ED49A, 0x45DA6AAC, 0x541AEE54, 0x545337CF, 0x7081CC1B,
    0x73316F6F, 0x7D84F991, 0x0FBDA97B, 0x4D46247D, 0x50206589, 0x051F08A0, 0x1B4838D7, 0x6BCA6D39,
    0x729BAE7B, 0x20CE9B2F, 0x056A0258, 0x2E07812E, 0x3BDA67FE, 0x657E1263, 0x3DFB3761, 0x23C188F6,
    0x36A3C8BC, 0x370AE5CA, 0x3A69917B, 0x01B995FF, 0x0A2392EA, 0x4CE6D5D5, 0x61FB800E, 0x20EB52A5,
    0x4CA0893E, 0x427CD815, 0x296076A7, 0x60AFEA77, 0x7A923635, 0x54D7AFFA, 0x4A06B745, 0x361A9274,
    0x5B19A258, 0x2DA2C01E, 0x6DF598B2, 0x2917FAA5, 0x3A079077, 0x62734D12, 0x5511D219, 0x00262268,
    0x54620241, 0x22741E81, 0x1A466105, 0x1908A24C, 0x5FD10C7E, 0x24457D57, 0x0E517D67, 0x1FFC9A9F,
    0x0BE9ECD7, 0x02E90694, 0x624ABCEF, 0x2BCE81BB, 0x1990223A, 0x1CE34D5D, 0x06E6A445, 0x5DDA4406,
    0x153A19B8, 0x08D934A3, 0x5ADEC158, 0x6064EDA7, 0x56CE226A, 0x177EEF43, 0x15585BEE, 0x5EEF5509,
    0x5AFB2889, 0x25CC8F23, 0x72C9EE26, 0x174D7805, 0x31EB6C82, 0x48E2C6DF, 0x0E342B14, 0x63BECB82,
    0x011CE158, 0x2B833F42, 0x6C63EDD3, 0x7F9957F6, 0x56BE816C, 0x7F39DDF9, 0x14009948, 0x3155D24B,
    0x44E916BC, 0x462BBFE3, 0x523CAA32, 0x3F339709, 0x37DD8F93, 0x6470C408, 0x32E49EC7, 0x0B551EAA,
    0x364C3D0C, 0x0565A94B, 0x392F132E, 0x3C9B4A78, 0x03AF6043, 0x4A8A0317, 0x01C335EB, 0x6C1C5194,
    0x6B8EAA3C, 0x2D8DCFE7, 0x503DF162, 0x510BBB5F, 0x70E382A7, 0x5CA9FE60, 0x3A9889D7, 0x6AAF7390,
    0x7CA877EB, 0x145C340C, 0x5DFCF754, 0x30D1480F, 0x0B5ED721, 0x3E6F5B8B, 0x7EFD97A5, 0x4872F393,
    0x31E83F1F, 0x4C75DAE7, 0x66ED87F0, 0x6E55973F, 0x772B3399, 0x01ADAA47, 0x4AFB1001, 0x43E82908,
    0x0DFC7F40, 0x535B8C3D, 0x4DA15DA1, 0x342BD227, 0x0109B5A9, 0x5D6E1482, 0x7B013CED, 0x6D784C5C,
    0x31F653D5, 0x388258FA, 0x46E53139, 0x632F4D73, 0x3ECF8722, 0x57D6C085, 0x7EB25754, 0x05A526AF,
    0x17693E0E, 0x0C988AE0, 0x57946787, 0x197E6528, 0x26069AA7, 0x44AD8C3A, 0x2F7146CD, 0x7E610D39,
    0x3A282C34, 0x222FAE47, 0x41391084, 0x2CE75788, 0x774454E1, 0x345B02FD, 0x5AE5C22C, 0x270CE757,
    0x2CF7B777, 0x4EFB189B, 0x0DCDFA5B, 0x70436D06, 0x3AA16727, 0x027ACC7D, 0x51849F3E, 0x245BCAF1,
    0x5A773F86, 0x7521152B, 0x1CECED85, 0x4BAD6E21, 0x72E1E64D, 0x7E21970A, 0x170E6FD5, 0x4652FB96,
    0x3FF4608B, 0x567A9701, 0x76372FED, 0x290112E0, 0x0F310234, 0x7532FE18, 0x48A87F60, 0x4204167F,
    0x7CF6713A, 0x40A8875F, 0x01D8E194, 0x0FEFF3FF, 0x7E4E37D3, 0x47504277, 0x06591FE9, 0x09210517,
};

// The mask in BucketFor reaches every bucket only for a power of two, hence the fallback: N = 6
// gives 2 buckets, while N = 8 gives 8 with a threshold of 24.
RHashTable::RHashTable(int N)
{
    if (N < 2 || !IsPowerOfTwo(static_cast<uint32_t>(N)))
        N = 2;
    BucketCount = N;
    // The () zero-fills the array, so each chain starts empty.
    Buckets = new RHashEntry *[static_cast<size_t>(N)]();
    Threshold = ThresholdFor(N);
}

RHashTable::~RHashTable()
{
    // Entries are freed before the bucket array, because ClearEntries walks it.
    ClearEntries();
    delete[] Buckets;
}

int32_t RHashTable::ThresholdFor(int32_t Buckets)
{
    // Bucket count x log2(bucket count), exact for powers of two.
    int Log = 0;
    // Log ends as floor(log2(Buckets)), so 16 buckets stop it at 4 for a threshold of 64. The
    // 64-bit shift keeps 2^(Log+1) from overflowing near 2^31.
    while ((int64_t{1} << (Log + 1)) <= Buckets)
        ++Log;
    const int64_t T = static_cast<int64_t>(Buckets) * Log;
    // Large counts overflow the product, for example 2^30 buckets times 30, so the result is
    // clamped.
    return T > INT32_MAX ? INT32_MAX : static_cast<int32_t>(T);
}

bool RHashTable::IsPowerOfTwo(uint32_t Value)
{
    if (Value == 0)
        return false;
    // Strips trailing zero bits, and only a power of two leaves 1: for example 12 becomes 3 and
    // fails.
    while ((Value & 1) == 0)
        Value >>= 1;
    return Value == 1;
}

uint32_t RHashTable::Hash(const char *Key)
{
    uint32_t H = XorTable[0];
    // Bytes are read unsigned so that values 128 to 255 index the table, and an empty key hashes
    // to entry 0 alone.
    for (const unsigned char *P = reinterpret_cast<const unsigned char *>(Key); *P; ++P)
        H ^= XorTable[*P];
    return H;
}

void RHashTable::ClearEntries()
{
    for (int32_t i = 0; i < BucketCount; ++i) {
        RHashEntry *E = Buckets[i];
        while (E) {
            RHashEntry *Next = E->Next;
            delete E;
            E = Next;
        }
        Buckets[i] = nullptr;
    }
}

void RHashTable::Rehash(int32_t NewBucketCount)
{
    RHashEntry **NewBuckets = new RHashEntry *[static_cast<size_t>(NewBucketCount)]();
    const uint32_t Mask = static_cast<uint32_t>(NewBucketCount - 1);
    for (int32_t i = 0; i < BucketCount; ++i) {
        RHashEntry *E = Buckets[i];
        while (E) {
            RHashEntry *Next = E->Next;
            // Each entry is pushed onto the head of the chain its hash selects under the new mask,
            // and no entry is allocated or freed.
            RHashEntry **Head = &NewBuckets[Hash(E->Key) & Mask];
            E->Next = *Head;
            *Head = E;
            E = Next;
        }
    }
    delete[] Buckets;
    Buckets = NewBuckets;
    BucketCount = NewBucketCount;
    // Raises the limit along with the count: going from 8 to 16 buckets moves it from 24 to 64.
    Threshold = ThresholdFor(NewBucketCount);
}

void RHashTable::Add(const char *Key, void *Value, bool Replace)
{
    // An in-place replacement neither counts as an addition nor grows the table.
    if (Replace) {
        if (RHashEntry *E = FindEntry(Key)) {
            E->Key = Key;
            E->Value = Value;
            return;
        }
    }
    // Growth comes before the insert: with 2 buckets (threshold 2), the third addition first
    // doubles the table to 4. The second test stops doubling before BucketCount could overflow.
    if (AddCount >= Threshold && BucketCount <= INT32_MAX / 2)
        Rehash(BucketCount * 2);
    RHashEntry **Head = BucketFor(Key);
    *Head = new RHashEntry{Key, Value, *Head};
    if (AddCount < INT32_MAX)
        ++AddCount;
}

RHashEntry *RHashTable::FindEntry(const char *Key) const
{
    // Keys are often the very text looked up (names shared by declarators).
    for (RHashEntry *E = *BucketFor(Key); E; E = E->Next)
        if (E->Key == Key || std::strcmp(E->Key, Key) == 0)
            return E;
    return nullptr;
}

void *RHashTable::Find(const char *Key) const
{
    const RHashEntry *E = FindEntry(Key);
    // A stored null value and a missing key both give nullptr; FindEntry tells them apart.
    return E ? E->Value : nullptr;
}

int RHashTable::Remove(const char *Key)
{
    // Walking the links themselves unlinks a head entry and an inner entry alike. Only the first
    // match is removed, so an older shadowed entry with that key becomes visible again.
    for (RHashEntry **Link = BucketFor(Key); *Link; Link = &(*Link)->Next) {
        RHashEntry *E = *Link;
        if (std::strcmp(E->Key, Key) == 0) {
            *Link = E->Next;
            delete E;
            return 1;
        }
    }
    return 0;
}
