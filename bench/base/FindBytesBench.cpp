// FindBytes against glibc memmem over 1 GiB of data, pattern at the very end.
#include "base/text/RTextUtils.h"

#include "Bench.h"

#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

static int RunFindBytesBench()
{
    const size_t size = size_t(1) << 30;
    std::vector<char> data(size);
    // Text-like bytes, so the first pattern byte occurs often.
    std::mt19937 rng(1);
    // Each filler byte is one of the sixteen letters 'a' to 'p'.
    for (size_t i = 0; i < size; ++i)
        data[i] = char('a' + (rng() & 15));
    const char pattern[] = "zyx-needle-xyz";
    // This is 14, since sizeof counts the terminating zero.
    const int plen = int(sizeof pattern - 1);
    // The pattern overwrites the last 14 bytes, so the expected match is at offset 2^30 - 14.
    std::memcpy(data.data() + size - plen, pattern, size_t(plen));
    const double gib = double(size) / double(1 << 30);

    int ours = -1;
    const void *base = nullptr;
    double tBase = orvobench::Time([&] {
        base = memmem(data.data(), size, pattern, size_t(plen));
        orvobench::Keep(base);
    });
    double tOurs = orvobench::Time([&] {
        // The size is passed as an int; 2^30 fits below INT_MAX.
        ours = FindBytes(data.data(), int(size), pattern, plen, 0);
        orvobench::Keep(ours);
    });
    // Both searches must land on offset 2^30 - 14; otherwise the whole program exits with status
    // 1.
    if (ours != int(size) - plen || base != data.data() + size - plen) {
        std::fprintf(stderr, "FindBytes found %d, expected %d\n", ours, int(size) - plen);
        std::exit(1);
    }
    orvobench::Report("FindBytes_1GiB", gib / tOurs, gib / tBase, "GiB/s");

    // A one-byte pattern takes a different path in memmem.
    const char one = '#';
    // The filler holds only letters, so the last byte is the only place '#' occurs.
    data[size - 1] = one;
    tBase = orvobench::Time([&] {
        base = memmem(data.data(), size, &one, 1);
        orvobench::Keep(base);
    });
    tOurs = orvobench::Time([&] {
        ours = FindBytes(data.data(), int(size), &one, 1, 0);
        orvobench::Keep(ours);
    });
    orvobench::Report("FindBytes_1GiB_onebyte", gib / tOurs, gib / tBase, "GiB/s");
    return 0;
}

ORVO_BENCH(RunFindBytesBench);
