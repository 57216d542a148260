#pragma once
// Style colours of the current theme, as colour values need them when a
// theme reference is applied. The theme subsystem installs its provider at
// start-up; before that (and in engine tests) a fixed light theme answers.
// Reads may come from any thread: the provider pointer is atomic and a
// provider only reads its theme.
#include <cstdint>

class RThemeColorProvider
{
public:
    virtual ~RThemeColorProvider() = default;
    // Colour of style 1 to 20; style 0 gives -1; any other number gives -1
    // and sets *error to -1. *error, when given, is first set to 0.
    virtual int32_t GetStyleForeColor(uint32_t style, int *error) const = 0;
    virtual int32_t GetStyleBackColor(uint32_t style, int *error) const = 0;
    // The stored value of a colour slot, without inheriting (-1 for none or
    // a slot outside the theme); the fixed default has no slots.
    virtual int32_t GetSlotValue(int slot) const
    {
        (void)slot;
        return -1;
    }
    virtual bool IsDark() const { return false; }
};

// The fixed light default used while no theme is installed.
const RThemeColorProvider &DefaultThemeColorProvider();

// Installs the provider of the current theme; null restores the fixed default.
// The provider must outlive every later read (a static object).
void SetThemeColorProvider(const RThemeColorProvider *provider);
const RThemeColorProvider &CurrentThemeColorProvider();
// The installed provider, or null while the fixed default answers.
const RThemeColorProvider *InstalledThemeColorProvider();

inline int32_t ThemeStyleForeColor(uint32_t style, int *error = nullptr)
{
    return CurrentThemeColorProvider().GetStyleForeColor(style, error);
}
inline int32_t ThemeStyleBackColor(uint32_t style, int *error = nullptr)
{
    return CurrentThemeColorProvider().GetStyleBackColor(style, error);
}
