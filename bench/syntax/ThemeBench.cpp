// Theme colour lookups against reads of pre-resolved values, and the
// colouring pass of highlight rules against a bare 256-entry lookup loop
// that writes the same pairs.
#include "config/records/RHighlight.h"
#include "syntax/RTheme.h"

#include "Bench.h"

#include <cstdio>
#include <random>
#include <vector>

namespace {

int ThemeLookupBench()
{
    RTheme theme;
    theme.Build(QStringLiteral("Vurevi Vir"), 1, 0);
    // Chains of up to three steps besides the ones the theme has:
    // 184 -> 185 -> 177 -> 176 (set), 174 -> 173 (set), 309 -> 308 -> 304.
    for (int slot : {174, 175, 184, 185, 177, 152, 309, 308})
        theme.SetSlot(slot, -1);
    std::vector<int> pool;
    for (int slot = 0; slot < RTheme::SlotCount; ++slot)
        if (theme.GetColorValue(slot) != -1)
            pool.push_back(slot);
    std::mt19937 rng(11);
    std::vector<uint16_t> order(1 << 16);
    for (uint16_t &s : order)
        s = uint16_t(pool[rng() % pool.size()]);
    int32_t resolved[RTheme::SlotCount];
    for (int i = 0; i < RTheme::SlotCount; ++i)
        resolved[i] = theme.GetColorValue(i);

    // The sums stay in registers (only the results are kept), so the loops
    // measure the lookups.
    const long n = 10000000;
    int64_t sumBase = 0, sumOurs = 0;
    const double base = orvobench::Time([&] {
        int64_t sum = 0;
        for (long i = 0; i < n; ++i)
            sum += resolved[order[size_t(i) & 0xFFFF]];
        sumBase = sum;
    });
    const double ours = orvobench::Time([&] {
        int64_t sum = 0;
        for (long i = 0; i < n; ++i)
            sum += theme.GetColorValue(order[size_t(i) & 0xFFFF]);
        sumOurs = sum;
    });
    orvobench::Keep(sumBase);
    orvobench::Keep(sumOurs);
    if (sumBase != sumOurs) {
        std::fprintf(stderr, "theme lookups gave other values than the resolved table\n");
        return 1;
    }
    orvobench::Report("theme_lookup", ours / n * 1e9, base / n * 1e9, "ns");
    return 0;
}

// The bare loop: the entry number of each byte, then its pair.
void BareLookup(const std::vector<uint8_t> &bytes, const uint8_t *table, const RColor *pairs,
                RColor *colors)
{
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i)
        if (const uint8_t e = table[bytes[i]])
            colors[i] = pairs[e];
}

int HighlightBench(const char *name, int method, const QString &ranges, uint32_t seed)
{
    const size_t size = 16u << 20;
    std::vector<uint8_t> bytes(size);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < size; i += 4) {
        const uint32_t r = rng();
        for (size_t k = 0; k < 4; ++k)
            bytes[i + k] = uint8_t(r >> (8 * k));
    }
    RHighlight rule;
    rule.SetMethod(method);
    rule.AddEntry(ranges, RColor(0x102030, 0x405060));
    rule.ParseRanges();

    // The baseline looks each byte up in a table marking the values (for
    // 16-bit units: the high bytes) the rule colours.
    uint8_t table[256] = {};
    const RColor pairs[2] = {RColor(-1, -1), RColor(0x102030, 0x405060)};
    for (int b = 0; b < 256; ++b)
        table[b] = rule.byteTable[b] ? 1 : 0;
    std::vector<RColor> expected(size, RColor(-1, -1)), colors(size, RColor(-1, -1));
    BareLookup(bytes, table, pairs, expected.data());

    const double base = orvobench::Time([&] {
        BareLookup(bytes, table, pairs, colors.data());
        orvobench::Keep(colors[size / 2]);
    });
    const double ours = orvobench::Time([&] {
        rule.ApplyToColors(0, Rint64(size), bytes.data(), colors.data(), 1, false, false);
        orvobench::Keep(colors[size / 2]);
    });
    // Byte rules must give exactly the baseline's colours.
    if (method == 0 && colors != expected) {
        std::fprintf(stderr, "%s: the colouring pass gave other colours\n", name);
        return 1;
    }
    orvobench::Report(name, ours * 1e3, base * 1e3, "ms");
    return 0;
}

int ThemeBenchmarks()
{
    int failed = ThemeLookupBench();
    failed |= HighlightBench("highlight_bytes", 0, QStringLiteral("0..31,127,'a'..'z'"), 3);
    // Uniform high bytes fold into the byte table; 0x41xx does not.
    failed |= HighlightBench("highlight_shorts", 1,
                             QStringLiteral("0x0000..0x1FFF, 0x4100..0x4180, 0x7F7F"), 4);
    return failed;
}

} // namespace

ORVO_BENCH(ThemeBenchmarks);
