// Scalar value operations against plain C++ through a call the compiler may
// not inline; and a check that scalar operations never touch the heap.
#include "Bench.h"

#include "value/RValue.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> g_ValueBenchNews{0};

__attribute__((noinline, noclone)) void ValueBenchAddInts(int32_t &a, const int32_t &b)
{
    asm volatile("");
    a = int32_t(uint32_t(a) + uint32_t(b));
}

__attribute__((noinline, noclone)) int ValueBenchCompareMixed(int32_t a, uint32_t b)
{
    asm volatile("");
    // An int with a uint compares as int.
    int32_t x = int32_t(b);
    return a < x ? -1 : (a > x ? 1 : 0);
}

RValue ValueBenchScalar(int code, uint64_t payload)
{
    RValue v;
    v.InitScalar(code, payload);
    return v;
}

} // namespace

// Counts heap allocations made while the check below runs. Weak, so another
// benchmark of this folder may bring its own.
__attribute__((weak)) void *operator new(size_t size)
{
    g_ValueBenchNews.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

__attribute__((weak)) void operator delete(void *p) noexcept
{
    std::free(p);
}

__attribute__((weak)) void operator delete(void *p, size_t) noexcept
{
    std::free(p);
}

static int ValueBench()
{
    const long n = 100000000;

    // AddAssign of two int values.
    double ours = orvobench::Time([&] {
        RValue a = ValueBenchScalar(RV_INT, 0), b = ValueBenchScalar(RV_INT, 3);
        for (long i = 0; i < n; ++i)
            a.AddAssign(b);
        orvobench::Keep(a.Int);
    });
    double base = orvobench::Time([&] {
        int32_t a = 0, b = 3;
        for (long i = 0; i < n; ++i)
            ValueBenchAddInts(a, b);
        orvobench::Keep(a);
    });
    orvobench::Report("value_addassign_int", ours, base, "s");

    // Compare of an int with a uint (goes through the comparison type rule).
    const long m = n / 4;
    ours = orvobench::Time([&] {
        RValue a = ValueBenchScalar(RV_INT, 5), b = ValueBenchScalar(RV_UINT, 7);
        long sum = 0;
        for (long i = 0; i < m; ++i) {
            b.UInt = uint32_t(i);
            sum += a.Compare(b);
        }
        orvobench::Keep(sum);
    });
    base = orvobench::Time([&] {
        long sum = 0;
        for (long i = 0; i < m; ++i)
            sum += ValueBenchCompareMixed(5, uint32_t(i));
        orvobench::Keep(sum);
    });
    orvobench::Report("value_compare_int_uint", ours, base, "s");

    // Scalar operations must not allocate.
    RValue i = ValueBenchScalar(RV_INT, 7), u = ValueBenchScalar(RV_UINT, 3), r;
    RValue d;
    d.InitDouble(2.5);
    RValue h = ValueBenchScalar(RV_HFLOAT, 0x3C00);
    long before = g_ValueBenchNews.load();
    for (int k = 0; k < 1000; ++k) {
        i.AddAssign(u);
        i.SubAssign(d);
        i.MulAssign(u);
        i.DivAssign(u);
        i.ModAssign(d);
        i.ShlAssign(u);
        i.ShrAssign(u);
        i.AndAssign(d);
        i.OrAssign(u);
        i.Compare(d);
        i.AssignConverted(h);
        d.AddAssign(i);
        h.MulAssign(d);
        RValue::Convert(&r, &d, RV_UINT64, false);
        RValue::Convert(&r, &i, RV_HFLOAT, false);
        r.Negate();
        r.XorAssign(u);
        i.RotateLeftFrom(u, 3);
    }
    long allocations = g_ValueBenchNews.load() - before;
    std::printf("value scalar operations: %ld heap allocations in 18000 calls\n", allocations);
    return allocations == 0 ? 0 : 1;
}

ORVO_BENCH(ValueBench);
