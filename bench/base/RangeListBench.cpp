// Range list: per-byte colours of a screen-sized window against memset of the
// same output arrays, and merging adjacent adds against plain array appends.
#include "base/containers/RRangeList.h"

#include "Bench.h"

#include <cstdlib>
#include <cstring>
#include <vector>

static void RangeListColourBench()
{
    // 10^5 ranges of 8 bytes every 16 bytes; a 64 KiB window in the middle
    // holds 4096 of them.
    RRangeList list;
    // Range i covers bytes 16i to 16i+7, with an uncoloured 8-byte gap after each.
    for (int i = 0; i < 100000; ++i)
        list.AddAt(Rint64(i) * 16, 8, RColor(0x102030 + i, 0x405060));
    // 640003 lies in range 40000 (bytes 640000 to 640007). colors[4] is therefore byte 640007, its
    // last byte, and colors[13] is byte 640016, the first byte of range 40001.
    const Rint64 start = Rint64(40000) * 16 + 3; // not aligned to a range
    const int count = 64 * 1024;
    const int reps = 2000;

    std::vector<RColor> colors(count);
    double base = orvobench::Time([&] {
        for (int r = 0; r < reps; ++r) {
            // The fill value changes with r, and one element is kept per pass. The baseline is a
            // plain fill of the same output bytes.
            std::memset(static_cast<void *>(colors.data()), r, sizeof(RColor) * count);
            orvobench::Keep(colors[r & 1023]);
        }
    });
    double ours = orvobench::Time([&] {
        for (int r = 0; r < reps; ++r) {
            list.GetColors(start, count, colors.data());
            orvobench::Keep(colors[r & 1023]);
        }
    });
    // The check runs on the output of the last timed GetColors call.
    if (colors[4] != RColor(0x102030 + 40000, 0x405060) || colors[13].back != 0x405060) {
        std::fprintf(stderr, "GetColors gave wrong colours\n");
        std::exit(1);
    }
    // The best total time is divided by 2000 calls and shown in microseconds per call.
    orvobench::Report("RangeList_GetColors_64KiB", ours / reps * 1e6, base / reps * 1e6, "us");

    std::vector<int32_t> fore(count), back(count);
    base = orvobench::Time([&] {
        for (int r = 0; r < reps; ++r) {
            std::memset(fore.data(), r, sizeof(int32_t) * count);
            std::memset(back.data(), r, sizeof(int32_t) * count);
            orvobench::Keep(fore[r & 1023]);
        }
    });
    ours = orvobench::Time([&] {
        for (int r = 0; r < reps; ++r) {
            // This fills separate foreground and background int32 arrays, against two memsets of
            // the same size.
            list.GetColorArrays(start, count, fore.data(), back.data());
            orvobench::Keep(fore[r & 1023]);
        }
    });
    orvobench::Report("RangeList_GetColorArrays_64KiB", ours / reps * 1e6, base / reps * 1e6, "us");
}

static void RangeListAddBench()
{
    const int n = 1000000;
    const RColor c(0x112233, -1);
    int left = 0;
    const double ours = orvobench::Time([&] {
        RRangeList list;
        // Each add starts at 8i with length 8, exactly where the previous one ended. The check
        // below expects all 10^6 adds to end as one range.
        for (int i = 0; i < n; ++i)
            list.Add(Rint64(i) * 8, 8, c);
        left = list.GetCount();
        orvobench::Keep(left);
    });
    if (left != 1) {
        std::fprintf(stderr, "adjacent adds left %d ranges\n", left);
        std::exit(1);
    }
    const double base = orvobench::Time([&] {
        std::vector<RRangeItem> plain;
        for (int i = 0; i < n; ++i)
            plain.push_back(RRangeItem{Rint64(i) * 8, 8, c, nullptr});
        orvobench::Keep(plain.back());
    });
    // Time per add in nanoseconds: the best total over 10^6 adds, times 1e9.
    orvobench::Report("RangeList_AdjacentAdds_1e6", ours / n * 1e9, base / n * 1e9, "ns");
}

static int RunRangeListBench()
{
    RangeListColourBench();
    RangeListAddBench();
    return 0;
}

ORVO_BENCH(RunRangeListBench);
