/*
 * Forwards each question of the RThemeColorProvider interface to RTheme::Current() at the moment
 * it is asked, turning unsigned style numbers into int first.
 */
#include "syntax/RThemeProvider.h"

#include "syntax/RTheme.h"

namespace {
class RCurrentThemeProvider final : public RThemeColorProvider
{
public:
    int32_t GetStyleForeColor(uint32_t style, int *error) const override
    {
        return RTheme::Current().GetStyleForeColor(StyleNumber(style), error);
    }
    int32_t GetStyleBackColor(uint32_t style, int *error) const override
    {
        return RTheme::Current().GetStyleBackColor(StyleNumber(style), error);
    }
    int32_t GetSlotValue(int slot) const override { return RTheme::Current().GetSlot(slot); }
    bool IsDark() const override { return RTheme::Current().IsDark(); }

private:
    // Numbers beyond int stay out of range (error -1).
    static int StyleNumber(uint32_t style) { return style > 0x7FFFFFFFu ? -1 : int(style); }
};
} // namespace

const RThemeColorProvider &CurrentThemeProvider()
{
    // Built once, on the first call, with thread-safe initialisation; the object holds no state,
    // so one instance serves every caller.
    static const RCurrentThemeProvider provider;
    return provider;
}
