#include "syntax/RThemeConfig.h"

#include "config/RConfigFile.h"
#include "syntax/RTheme.h"

#include <QGuiApplication>

#include <atomic>
#include <mutex>

// ---- The record of a theme

RThemeState RTheme::ToState() const
{
    RThemeState s;
    s.name = name;
    for (int i = 0; i < SlotCount; ++i)
        if (IsSlotModified(i))
            s.modifiedSlots[i] = GetSlot(i);
    for (int i = 0; i < ModifiedWords; ++i)
        s.modifiedBits[i] = int64_t(m_modified[i]);
    s.flags = int32_t(flags);
    s.extraFlags = int32_t(extraFlags);
    s.styleFlags = int32_t(styleFlags);
    s.resetOnSwitch = resetOnSwitch;
    s.rememberResetChoice = rememberResetChoice;
    s.customOverrides = customOverrides;
    s.customBaseName = customBaseName;
    s.customFileName = customFileName;
    s.customFlags = customFlags;
    s.customExtraFlags = customExtraFlags;
    s.customStyleFlags = customStyleFlags;
    {
        std::shared_lock<std::shared_mutex> hold(m_styleLock);
        s.styles.reserve(m_styles.size());
        for (const auto &style : m_styles)
            s.styles.push_back(*style);
    }
    s.hasCustomStyles = customStyles != nullptr;
    if (customStyles)
        s.customStyles = *customStyles;
    return s;
}

void RTheme::TakeCustomData(const RThemeState &s)
{
    customOverrides = s.customOverrides;
    customBaseName = s.customBaseName;
    customFileName = s.customFileName;
    customFlags = s.customFlags;
    customExtraFlags = s.customExtraFlags;
    customStyleFlags = s.customStyleFlags;
    customStyles.reset(s.hasCustomStyles ? new std::vector<RThemeStyle>(s.customStyles) : nullptr);
}

void RTheme::ApplyState(const RThemeState &s)
{
    TakeCustomData(s);
    resetOnSwitch = s.resetOnSwitch;
    rememberResetChoice = s.rememberResetChoice;
    Build(s.name, 1, 0);
    // The user's slots go back on top of the built theme (also on top of a
    // custom theme's overrides).
    int32_t values[SlotCount];
    for (int i = 0; i < SlotCount; ++i)
        values[i] = GetSlot(i);
    for (const auto &slot : s.modifiedSlots)
        if (slot.first >= 0 && slot.first < SlotCount)
            values[slot.first] = slot.second;
    StoreSlots(values);
    for (int i = 0; i < ModifiedWords; ++i)
        m_modified[i] = uint64_t(s.modifiedBits[i]);
    flags = uint32_t(s.flags);
    extraFlags = uint32_t(s.extraFlags);
    styleFlags = uint32_t(s.styleFlags);
    StyleList styles;
    styles.reserve(s.styles.size());
    for (const RThemeStyle &style : s.styles)
        styles.emplace_back(style.Clone());
    std::unique_lock<std::shared_mutex> hold(m_styleLock);
    m_styles.swap(styles);
}

// ---- Hooks of the record reader

static void CopyStyles(const RTheme &theme, std::vector<RThemeStyle> &into)
{
    into.clear();
    const int n = theme.StyleCount();
    into.reserve(size_t(n));
    RThemeStyle style;
    for (int i = 0; i < n; ++i)
        if (theme.GetStyleInfo(i, style))
            into.push_back(style);
}

// The built-in theme of the record's name (custom: its base and overrides),
// with reset on: its styles go into the record, and the flag words of a
// built-in theme, which the record's stored words replace when the file has
// them. A custom theme keeps the words of the record: the user may have
// changed them after the import.
static void ThemeRecordBuild(RThemeState &state)
{
    RTheme built;
    built.TakeCustomData(state);
    built.Build(state.name, 1, 0);
    CopyStyles(built, state.styles);
    if (!built.IsCustom()) {
        state.flags = int32_t(built.flags);
        state.styleFlags = int32_t(built.styleFlags);
    }
}

// Files up to 15017 name styles by older colour keys.
static void ThemeRecordStyleUpgrade(RThemeState &state)
{
    RTheme theme;
    theme.ApplyState(state);
    theme.RemoveOldKeyStyles();
    const bool newSet = state.name == QLatin1String("Vurevi Vir") ||
                        state.name == QLatin1String("Bright Sky");
    theme.AddDefaultStyles(theme.IsDark(), false, false, !newSet);
    CopyStyles(theme, state.styles);
}

void InstallThemeStateHooks()
{
    RThemeState::BuildHook = &ThemeRecordBuild;
    RThemeState::StyleUpgradeHook = &ThemeRecordStyleUpgrade;
}

// ---- The block of row 52

namespace {
constexpr int kThemeRow = 52;
// Set by the reader's step for files up to 15024, taken by the next
// hand-over of a record (which follows it in the same read).
std::atomic<bool> gOldThemeUpgrade{false};

void OldThemeUpgrade(RConfig &)
{
    gOldThemeUpgrade.store(true);
}

void ApplyApplicationPalette(const RTheme &theme)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setPalette(theme.GetApplicationPalette());
}
} // namespace

void RThemeStateBlock::Serialize(RStreamIO &io)
{
    if (io.IsReading()) {
        RStateBlockOf<RThemeState>::Serialize(io);
        return;
    }
    RThemeState state = RTheme::Current().ToState();
    state.Serialize(io);
}

RStateBlock *RThemeStateBlock::Clone() const
{
    auto *block = new RThemeStateBlock;
    block->Data = RTheme::Current().ToState();
    return block;
}

void RThemeStateBlock::Assign(const RStateBlock &from)
{
    RStateBlockOf<RThemeState>::Assign(from);
    RTheme &theme = RTheme::Current();
    theme.ApplyState(Data);
    if (gOldThemeUpgrade.exchange(false))
        theme.Build(theme.IsDark() ? QStringLiteral("Vurevi Vir") : QStringLiteral("Bright Sky"),
                    0, 0);
    ApplyApplicationPalette(theme);
}

void InstallThemeConfig()
{
    InstallThemeStateHooks();
    RConfigFile::OldThemeUpgradeHook = &OldThemeUpgrade;
    if (!dynamic_cast<RThemeStateBlock *>(RStateBlocks::Get(kThemeRow)))
        RStateBlocks::Register(kThemeRow, new RThemeStateBlock);
}

void RemoveThemeConfig()
{
    RThemeState::BuildHook = nullptr;
    RThemeState::StyleUpgradeHook = nullptr;
    RConfigFile::OldThemeUpgradeHook = nullptr;
    gOldThemeUpgrade.store(false);
    RStateBlocks::Register(kThemeRow, nullptr);
}
