#pragma once
// Benchmark reporting: every figure is printed against a baseline measured in
// the same run, so the ratio holds on a noisy machine.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <utility>
#include <vector>

namespace orvobench {

using Clock = std::chrono::steady_clock;

// Seconds taken by f(), best of `runs` to shave off scheduler noise.
template <typename F>
double Time(F &&f, int runs = 3)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        auto t0 = Clock::now();
        f();
        double s = std::chrono::duration<double>(Clock::now() - t0).count();
        if (s < best)
            best = s;
    }
    return best;
}

// BENCH <name> ours=<v><unit> base=<v><unit> ratio=<ours/base>
inline void Report(const char *name, double ours, double base, const char *unit)
{
    std::printf("BENCH %s ours=%.6g%s base=%.6g%s ratio=%.4g\n", name, ours, unit, base, unit,
                base != 0 ? ours / base : 0.0);
    std::fflush(stdout);
}

// Keeps the optimiser from dropping a computed value.
template <typename T>
inline void Keep(const T &v)
{
    asm volatile("" : : "g"(&v) : "memory");
}

// Every benchmark file of an area links into one executable; each registers
// its entry with ORVO_BENCH and the shared main runs them in turn.
using BenchFn = int (*)();
inline std::vector<std::pair<const char *, BenchFn>> &Registry()
{
    static std::vector<std::pair<const char *, BenchFn>> all;
    return all;
}

struct Register
{
    Register(const char *name, BenchFn fn) { Registry().emplace_back(name, fn); }
};

// The number after `key` on its line of a /proc file, -1 when the file or
// the line is missing.
inline long ReadProcValue(const char *file, const char *key)
{
    FILE *f = std::fopen(file, "r");
    if (!f)
        return -1;
    const size_t n = std::strlen(key);
    char line[256];
    long value = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0) {
            value = std::atol(line + n);
            break;
        }
    std::fclose(f);
    return value;
}

// The resident size in KiB, and its peak since the last ResetPeakResident.
inline long ResidentKiB()
{
    return ReadProcValue("/proc/self/status", "VmRSS:");
}

inline long PeakResidentKiB()
{
    return ReadProcValue("/proc/self/status", "VmHWM:");
}

// Bytes the heap holds for the program now, mapped blocks included.
inline size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Starts the peak over at the current resident size, so the peak read later
// tells the growth from here on.
inline void ResetPeakResident()
{
    if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

} // namespace orvobench

#define ORVO_BENCH(fn) static const orvobench::Register fn##Registered(#fn, fn)
