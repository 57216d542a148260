#pragma once
// The data of the built-in themes: the parent of every slot, the base values
// of the dark and the light family, the per-theme changes, the built-in
// theme rows and the default syntax styles.
#include <QPalette>
#include <array>
#include <cstdint>

namespace RThemeTables {

constexpr int SlotCount = 325;

struct SlotRow
{
    int16_t parent; // slot to inherit from, -1 for none
    int32_t dark;   // value in the dark family
    int32_t light;  // value in the light family
};
extern const SlotRow Slots[SlotCount];
// The parent of each slot, or the slot itself for a root (also declared
// for the inline lookup of RTheme).
extern const std::array<int16_t, SlotCount> NextSlot;

struct SlotChange
{
    int16_t slot;
    int32_t value;
};
struct ChangeSet
{
    const SlotChange *changes;
    int count;
};

struct BuiltInTheme
{
    const char *name;
    bool dark;          // dark family: base values and dark default styles
    const char *kind;   // " (Dark)", " (Light)" or " (Mixed)"
    bool newSyntax;     // the new default style colours
    uint32_t flags;
    uint32_t styleFlags;
    ChangeSet changes[4]; // applied in order over the family's base values
};
// The eleven built-in themes; the last one ("Gray Sky") is in no name list.
constexpr int BuiltInCount = 11;
extern const BuiltInTheme BuiltIns[BuiltInCount];
// The theme that stands in for an unknown name ("Blue Sky").
const BuiltInTheme &UnknownNameTheme();
// The row of a name, or null.
const BuiltInTheme *FindBuiltIn(const char *utf8Name);

struct DefaultStyle
{
    const char *name;
    bool bold;
    int32_t darkNew, darkClassic;
    int32_t lightNew, lightClassic, lightClassicType;
    int32_t darkBack, lightBack;
};
constexpr int DefaultStyleCount = 25;
extern const DefaultStyle DefaultStyles[DefaultStyleCount];

// The colour keys of older configurations, in removal order.
constexpr int OldKeyCount = 13;
extern const char *const OldKeys[OldKeyCount];

// The palette a theme takes its editor selection from: the application's
// palette of the start (RTheme::SetStartupPalette), else the current one.
QPalette BuildPalette();

} // namespace RThemeTables
