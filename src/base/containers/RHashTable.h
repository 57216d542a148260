#pragma once
// Chained hash table from zero-terminated 8-bit keys to pointers. Keys and
// values are the caller's: they are neither copied nor freed, and a key must
// stay valid while its entry exists. Keys compare case-sensitively. Not locked.
#include <cstdint>

struct RHashEntry
{
    const char *Key;
    void *Value;
    RHashEntry *Next;
};

class RHashTable
{
public:
    // BucketCount must be a power of two of at least 2; anything else gives 2.
    explicit RHashTable(int BucketCount);
    ~RHashTable();
    RHashTable(const RHashTable &) = delete;
    RHashTable &operator=(const RHashTable &) = delete;

    // Deletes every entry; the buckets stay and the addition count is kept.
    void ClearEntries();
    // With Replace, an existing equal key takes the new key pointer and value
    // in place. Otherwise a new entry shadows any older one with that key.
    void Add(const char *Key, void *Value, bool Replace);
    void *Find(const char *Key) const;
    RHashEntry *FindEntry(const char *Key) const;
    // 1 when an entry with that key was removed, 0 when there was none.
    int Remove(const char *Key);

    static uint32_t Hash(const char *Key);
    static bool IsPowerOfTwo(uint32_t Value);

    int GetBucketCount() const { return BucketCount; }
    int GetAddCount() const { return AddCount; }
    int GetThreshold() const { return Threshold; }

private:
    static int32_t ThresholdFor(int32_t Buckets);
    void Rehash(int32_t NewBucketCount);
    RHashEntry **BucketFor(const char *Key) const
    {
        return &Buckets[Hash(Key) & static_cast<uint32_t>(BucketCount - 1)];
    }

    int32_t BucketCount;
    // Entries added since construction; removals do not lower it, so the
    // table grows as if every addition were still present.
    int32_t AddCount = 0;
    RHashEntry **Buckets;
    int32_t Threshold;

    static const uint32_t XorTable[256];
};
