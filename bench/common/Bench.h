#pragma once
// Benchmark reporting: every figure is printed against a baseline measured in
// the same run, so the ratio holds on a noisy machine.
#include <chrono>
#include <cstdio>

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

} // namespace orvobench
