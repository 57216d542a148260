/*
 * Answers theme style colours through a provider chosen at run time: a fixed built-in table serves
 * until SetThemeColorProvider installs another, and CurrentThemeColorProvider picks whichever is
 * active on each call. The installed pointer lives in one atomic, written with release order and
 * read with acquire order, so a reader on another thread sees a fully built provider.
 */
#include "base/streams/RThemeColors.h"

#include <atomic>

namespace {

// A plain light theme: foregrounds of the twenty styles (0x00BBGGRR); the
// backgrounds inherit the editor's (-1) except for the marker styles.
class RFixedThemeColors final : public RThemeColorProvider
{
public:
    int32_t GetStyleForeColor(uint32_t style, int *error) const override
    {
        static const int32_t fore[20] = {
            0x00A00000, 0x00008000, 0x000000C0, 0x00808000, 0x00800080, 0x00008080, 0x00808080,
            0x00C00000, 0x00006000, 0x00000080, 0x00404040, 0x00A06000, 0x000060A0, 0x006000A0,
            0x0000A060, 0x00A00060, 0x00000000, 0x00000000, 0x00FFFFFF, 0x00FFFFFF};
        return Pick(fore, style, error);
    }
    int32_t GetStyleBackColor(uint32_t style, int *error) const override
    {
        static const int32_t back[20] = {-1, -1, -1,         -1,         -1,         -1,        -1,
                                         -1, -1, -1,         -1,         -1,         -1,        -1,
                                         -1, -1, 0x0080FFFF, 0x00FFE0C0, 0x00C00000, 0x000000C0};
        return Pick(back, style, error);
    }

private:
    // Shared lookup for both tables. *error is cleared first. Styles 1 to 20 map to index style-1,
    // so style 17 reads table[16]. Style 0 yields -1 without an error, and any other number yields
    // -1 with *error set to -1.
    static int32_t Pick(const int32_t (&table)[20], uint32_t style, int *error)
    {
        if (error)
            *error = 0;
        if (style >= 1 && style <= 20)
            return table[style - 1];
        if (style != 0 && error)
            *error = -1;
        return -1;
    }
};

const RFixedThemeColors gFixedThemeColors;
std::atomic<const RThemeColorProvider *> gThemeColorProvider{nullptr};

} // namespace

const RThemeColorProvider &DefaultThemeColorProvider()
{
    return gFixedThemeColors;
}

void SetThemeColorProvider(const RThemeColorProvider *provider)
{
    gThemeColorProvider.store(provider, std::memory_order_release);
}

const RThemeColorProvider &CurrentThemeColorProvider()
{
    const RThemeColorProvider *p = gThemeColorProvider.load(std::memory_order_acquire);
    return p ? *p : gFixedThemeColors;
}

const RThemeColorProvider *InstalledThemeColorProvider()
{
    return gThemeColorProvider.load(std::memory_order_acquire);
}
