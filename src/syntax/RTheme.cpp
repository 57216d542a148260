/*
 * Implements the theme's slot storage and the palettes built from it. Each slot keeps two atomic
 * values: the raw one and the one resolved through the parent table, both rewritten by StoreSlots
 * or StoreSlot so that readers on other threads only ever do single loads. A bit array marks the
 * slots the user changed, and IsDark caches its answer until the slots are stored again. Palettes
 * are made fresh on each call, either from theme slots or from the start-up palette saved by
 * SetStartupPalette.
 */
#include "syntax/RTheme.h"

#include "base/streams/RColorContrast.h"
#include "syntax/RThemeTables.h"

#include <QGuiApplication>

#include <initializer_list>
#include <mutex>

// ResolveSlot indexes NextSlot with the same slot numbers as m_slots, so the two tables must have
// the same length.
static_assert(RTheme::SlotCount == RThemeTables::SlotCount, "one slot table");

RTheme::RTheme()
{
    // Every raw and resolved value starts unset (-1) before the first Build stores real values.
    for (int i = 0; i < SlotCount; ++i) {
        m_slots[i].store(-1, std::memory_order_relaxed);
        m_resolved[i].store(-1, std::memory_order_relaxed);
    }
    // An empty name builds the default built-in theme; reset 1 clears every modified bit, and
    // keepUserStyles 0 keeps no earlier styles.
    Build(QString(), 1, 0);
}

RTheme::~RTheme() = default;

RTheme &RTheme::Current()
{
    // Never freed: worker threads may read it until the process ends.
    static RTheme *current = new RTheme;
    return *current;
}

void RTheme::Assign(const RTheme &other)
{
    // Copying onto itself would take m_styleLock twice, once shared and once unique, on the same
    // mutex.
    if (&other == this)
        return;
    int32_t values[SlotCount];
    for (int i = 0; i < SlotCount; ++i)
        values[i] = other.m_slots[i].load(std::memory_order_relaxed);
    // Values go through StoreSlots so this theme's resolved array is worked out again rather than
    // copied.
    StoreSlots(values);
    for (int i = 0; i < ModifiedWords; ++i)
        m_modified[i] = other.m_modified[i];
    flags = other.flags;
    styleFlags = other.styleFlags;
    extraFlags = other.extraFlags;
    name = other.name;
    resetOnSwitch = other.resetOnSwitch;
    rememberResetChoice = other.rememberResetChoice;
    // StoreSlots cleared the dark cache; the other theme's cached answer is taken over here.
    m_darkCache.store(other.m_darkCache.load());
    customOverrides = other.customOverrides;
    customBaseName = other.customBaseName;
    customFileName = other.customFileName;
    customFlags = other.customFlags;
    customExtraFlags = other.customExtraFlags;
    customStyleFlags = other.customStyleFlags;
    customStyles.reset(other.customStyles ? new std::vector<RThemeStyle>(*other.customStyles)
                                          : nullptr);
    StyleList copy;
    {
        // The clones are made under the other theme's read lock, which is released before this
        // theme's write lock is taken, so the two locks are never held together.
        std::shared_lock<std::shared_mutex> hold(other.m_styleLock);
        copy.reserve(other.m_styles.size());
        for (const auto &s : other.m_styles)
            copy.emplace_back(s->Clone());
    }
    std::unique_lock<std::shared_mutex> hold(m_styleLock);
    // After the swap, copy holds the old styles; it is destroyed after hold, so they are freed
    // once the lock is released.
    m_styles.swap(copy);
}

// ---- Slots

// Follows the parent chain (no step limit: the parent table has no cycles).
static int32_t ResolveSlot(const int32_t *values, int slot)
{
    const int16_t *next = RThemeTables::NextSlot.data();
    // Example: if values[slot] is -1 and NextSlot[slot] is p, values[p] is tried next; a slot that
    // is its own parent ends the chain, giving -1 when it is unset too.
    int32_t v = values[slot];
    while (v == -1 && next[slot] != slot) {
        slot = next[slot];
        v = values[slot];
    }
    return v;
}

void RTheme::StoreSlots(const int32_t *values)
{
    for (int i = 0; i < SlotCount; ++i) {
        m_slots[i].store(values[i], std::memory_order_relaxed);
        // Each chain is resolved over the full new array, so a child never sees its parent's old
        // value.
        m_resolved[i].store(ResolveSlot(values, i), std::memory_order_relaxed);
    }
    m_darkCache.store(-1);
}

void RTheme::StoreSlot(int slot, int32_t value)
{
    int32_t values[SlotCount];
    for (int i = 0; i < SlotCount; ++i)
        values[i] = m_slots[i].load(std::memory_order_relaxed);
    values[slot] = value;
    // Only the raw value of this one slot changes; the loop below rebuilds every resolved entry.
    m_slots[slot].store(value, std::memory_order_relaxed);
    // Every slot whose chain passes through it may change.
    for (int i = 0; i < SlotCount; ++i)
        m_resolved[i].store(ResolveSlot(values, i), std::memory_order_relaxed);
}

QColor RTheme::GetColor(int slot) const
{
    return ColorToQColor(GetColorValue(slot), 255);
}

int32_t RTheme::GetSlot(int slot) const
{
    // Out-of-range slots read as -1, the same value as an unset slot.
    if (slot < 0 || slot >= SlotCount)
        return -1;
    return m_slots[slot].load(std::memory_order_relaxed);
}

void RTheme::SetSlot(int slot, int32_t value)
{
    if (slot >= 0 && slot < SlotCount)
        StoreSlot(slot, value);
}

RColor RTheme::GetColorPair2(int fgSlot, int bgSlot) const
{
    // Raw values, so either half may be -1 when the theme leaves it to a parent.
    return RColor(GetSlot(fgSlot), GetSlot(bgSlot));
}

bool RTheme::IsSlotModified(int slot) const
{
    // Six words of 64 bits give 384 bits, more than the 325 slots; slot 70, for example, is bit 6
    // of word 1.
    if (slot < 0 || slot >= ModifiedWords * 64)
        return false;
    return (m_modified[slot / 64] >> (slot % 64)) & 1u;
}

void RTheme::SetFlag(int slot, bool on)
{
    // Out-of-range slots are ignored, matching IsSlotModified.
    if (slot < 0 || slot >= ModifiedWords * 64)
        return;
    const uint64_t bit = uint64_t(1) << (slot % 64);
    if (on)
        m_modified[slot / 64] |= bit;
    else
        m_modified[slot / 64] &= ~bit;
}

bool RTheme::HasModifications(bool ignoreUserStyles) const
{
    // Slot bits are checked first without taking the style lock.
    for (uint64_t w : m_modified)
        if (w)
            return true;
    std::shared_lock<std::shared_mutex> hold(m_styleLock);
    for (const auto &s : m_styles) {
        if (ignoreUserStyles && s->userDefined)
            continue;
        if (s->modified)
            return true;
    }
    return false;
}

bool RTheme::IsCustom() const
{
    return name.startsWith(QLatin1String("Custom"));
}

void RTheme::SetStyleFlag(uint32_t bits, bool on)
{
    styleFlags = on ? (styleFlags | bits) : (styleFlags & ~bits);
}

void SetThemeFlag(RTheme &theme, uint32_t bits, bool on)
{
    theme.flags = on ? (theme.flags | bits) : (theme.flags & ~bits);
}

bool RTheme::IsDark() const
{
    // Cache values: -1 unknown, 1 dark, 0 light. Two threads may both compute it, but both store
    // the same result.
    int32_t cached = m_darkCache.load();
    if (cached != -1)
        return cached != 0;
    // Dark when the HSV value of slot 13's colour is below 128.
    cached = GetColor(13).value() < 128 ? 1 : 0;
    m_darkCache.store(cached);
    return cached != 0;
}

QColor RTheme::GetDescriptionTextColor() const
{
    if (flags & FlagNativeDialogs)
        return QColor(0xA8, 0xAC, 0xB2);
    return GetColor(218);
}

static int32_t ThemeStyleSlotValue(const RTheme &theme, int n, int *error, int offset)
{
    if (error)
        *error = 0;
    // Example: style 3 reads slot 252 for its foreground and 253 for its background; style 20
    // reads slots 286 and 287.
    if (n >= 1 && n <= 20)
        return theme.GetColorValue(246 + 2 * n + offset);
    if (n != 0 && error)
        *error = -1;
    return -1;
}

int32_t RTheme::GetStyleForeColor(int n, int *error) const
{
    return ThemeStyleSlotValue(*this, n, error, 0);
}

int32_t RTheme::GetStyleBackColor(int n, int *error) const
{
    return ThemeStyleSlotValue(*this, n, error, 1);
}

QColor RTheme::GetBlendedColor(const QColor &color, int bgSlot, int opacitySlot) const
{
    // The factor is the raw opacity value over 255; an opacity of 128, for example, gives about
    // 0.5.
    const int32_t blended = BlendColors(ColorFromQColor(GetColor(bgSlot)), ColorFromQColor(color),
                                        float(GetSlot(opacitySlot)) / 255.0f);
    return ColorToQColor(blended, 255);
}

// ---- Palettes

namespace {
// Set by SetStartupPalette and read by StartupPalette, both under this mutex.
std::mutex gStartupPaletteLock;
std::unique_ptr<QPalette> gStartupPalette;

QPalette StartupPalette()
{
    {
        std::lock_guard<std::mutex> hold(gStartupPaletteLock);
        if (gStartupPalette)
            return *gStartupPalette;
    }
    // Without a saved palette, a GUI application's current palette is used; a non-GUI application
    // gets a default QPalette.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette();
    return QPalette();
}

// Selected text the platform's palette leaves hard to read: the highlight
// moves towards black (or white, under dark text) until it reads at 4.5:1.
void KeepHighlightReadable(QPalette &p, std::initializer_list<QPalette::ColorGroup> groups)
{
    for (QPalette::ColorGroup group : groups) {
        const int32_t text = ColorFromQColor(p.color(group, QPalette::HighlightedText));
        int32_t back = ColorFromQColor(p.color(group, QPalette::Highlight));
        // Only the highlight colour is changed; the highlighted text keeps its colour.
        if (ContrastRatio(text, back) >= 4.5)
            continue;
        // Light text (value 128 or more) pushes the highlight towards black, dark text towards
        // white.
        const int32_t towards = p.color(group, QPalette::HighlightedText).value() >= 128
                                    ? 0x000000
                                    : 0xFFFFFF;
        // At most 20 steps, each moving the highlight a tenth of the way towards the target; if
        // 4.5:1 is still not reached, the last colour is kept.
        for (int step = 0; step < 20 && ContrastRatio(text, back) < 4.5; ++step)
            back = BlendColors(back, towards, 0.1f);
        p.setColor(group, QPalette::Highlight, ColorToQColor(back, 255));
    }
}

QColor Blend(const QColor &a, const QColor &b, float factor)
{
    return ColorToQColor(BlendColors(ColorFromQColor(a), ColorFromQColor(b), factor), 255);
}

QColor Scale(const QColor &c, float factor)
{
    return ColorToQColor(ScaleColor(ColorFromQColor(c), factor), 255);
}
} // namespace

// Builds use the saved start-up palette, not whatever palette the previous theme installed.
QPalette RThemeTables::BuildPalette()
{
    return StartupPalette();
}

void RTheme::SetStartupPalette(const QPalette &palette)
{
    std::lock_guard<std::mutex> hold(gStartupPaletteLock);
    gStartupPalette = std::make_unique<QPalette>(palette);
}

QPalette RTheme::GetApplicationPalette() const
{
    if (flags & FlagNativeDialogs) {
        QPalette p = StartupPalette();
        const QColor link = p.color(QPalette::Link);
        // The active-group link colour is copied to every group, and LinkVisited gets the same
        // colour.
        p.setColor(QPalette::All, QPalette::Link, link);
        p.setColor(QPalette::All, QPalette::LinkVisited, link);
        KeepHighlightReadable(p, {QPalette::Active, QPalette::Inactive});
        return p;
    }
    // Without native dialogs, every role is taken from a theme slot or a fixed colour.
    QPalette p;
    const QPalette::ColorGroup all = QPalette::All;
    p.setColor(all, QPalette::WindowText, GetColor(195));
    p.setColor(all, QPalette::Window, GetColor(196));
    p.setColor(all, QPalette::Text, GetColor(198));
    p.setColor(all, QPalette::Base, GetColor(199));
    p.setColor(all, QPalette::ToolTipBase, GetColor(204));
    p.setColor(all, QPalette::ToolTipText, GetColor(203));
    p.setColor(all, QPalette::ButtonText, GetColor(206));
    p.setColor(all, QPalette::Button, GetColor(207));
    p.setColor(all, QPalette::Highlight, GetColor(213));
    p.setColor(all, QPalette::HighlightedText, GetColor(212));
    p.setColor(all, QPalette::Link, GetColor(214));
    p.setColor(all, QPalette::LinkVisited, GetColor(214));
    p.setColor(all, QPalette::AlternateBase, QColor(128, 128, 128));
    p.setColor(all, QPalette::BrightText, QColor(192, 192, 192));
    const QColor lines = GetColor(218);
    // The bevel shades scale slot 218's colour, for example by 1.5 for Light and 0.7 for Dark.
    p.setColor(all, QPalette::Light, Scale(lines, 1.5f));
    p.setColor(all, QPalette::Midlight, Scale(lines, 1.25f));
    p.setColor(all, QPalette::Mid, lines);
    p.setColor(all, QPalette::Dark, Scale(lines, 0.7f));
    p.setColor(all, QPalette::Shadow, QColor(0, 0, 0));
    const QColor window = GetColor(196);
    // Disabled text moves the window colour towards the normal text colour by slot 219's raw value
    // over 255.
    const float disabled = float(GetSlot(219)) / 255.0f;
    p.setColor(QPalette::Disabled, QPalette::ButtonText, Blend(window, GetColor(206), disabled));
    p.setColor(QPalette::Disabled, QPalette::Text, Blend(window, GetColor(198), disabled));
    p.setColor(QPalette::Disabled, QPalette::WindowText, Blend(window, GetColor(195), disabled));
    return p;
}

QPalette RTheme::GetListPalette() const
{
    // Starts from the application's current palette, so roles not set below keep its colours.
    QPalette p = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                     ? QGuiApplication::palette()
                     : QPalette();
    const QPalette::ColorGroup all = QPalette::All;
    p.setColor(all, QPalette::Text, GetColor(83));
    p.setColor(all, QPalette::Base, GetColor(84));
    p.setColor(all, QPalette::Window, GetColor(84));
    p.setColor(all, QPalette::AlternateBase, GetColor(85));
    // Slots 86, 87 and 89 are used only when their raw value is set; otherwise the inherited
    // palette role stays.
    if (GetSlot(86) != -1)
        p.setColor(all, QPalette::HighlightedText, ColorToQColor(GetSlot(86), 255));
    if (GetSlot(87) != -1)
        p.setColor(all, QPalette::Highlight, ColorToQColor(GetSlot(87), 255));
    if (GetSlot(89) != -1)
        p.setColor(QPalette::Inactive, QPalette::Highlight, ColorToQColor(GetSlot(89), 255));
    // The inactive text colour always comes from slot 88's resolved value.
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, GetColor(88));
    // A pair the theme names itself stays as it is; a palette role is the
    // platform's colour. The inactive pair is the theme's own (88, 89).
    if (GetSlot(86) < 0 || GetSlot(87) < 0)
        KeepHighlightReadable(p, {QPalette::Active});
    return p;
}

QPalette RTheme::GetTitleBarPalette() const
{
    QPalette p;
    const QPalette::ColorGroup all = QPalette::All;
    p.setColor(all, QPalette::WindowText, GetColor(305));
    p.setColor(all, QPalette::Window, GetColor(304));
    p.setColor(all, QPalette::Text, GetColor(305));
    p.setColor(all, QPalette::Base, GetColor(304));
    // Disabled title text is slot 304's colour moved towards slot 319's by slot 320's raw value
    // over 255.
    const QColor disabled = Blend(GetColor(304), GetColor(319), float(GetSlot(320)) / 255.0f);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    return p;
}
