#pragma once
// The colour theme of the whole program: 325 numbered colour slots that
// every painted part reads, resolved through a shared table of parent slots;
// the drawing flags; the named syntax styles; and the data of a user's
// custom theme (overrides on top of a built-in base theme).
//
// Threads: the theme is changed on the GUI thread only. Slots are read from
// any thread with single atomic loads, so a switch during a search gives
// either the old or the new colour of a slot, never a torn value. The style
// list is guarded by a read-write lock: FindStyleIndex, GetStyleInfo,
// StyleCount and GetStyleColour may be called from any thread; the calls
// that hand out style pointers belong to the GUI thread.
#include "base/streams/RColor.h"
#include "config/records/RThemeStyle.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <shared_mutex>
#include <vector>

struct RThemeState;

class RTheme
{
public:
    static constexpr int SlotCount = 325;
    static constexpr int ModifiedWords = 6;

    // Drawing flags (native drawing of parts of the window).
    enum : uint32_t {
        FlagNativeMenuBar = 0x1,
        FlagNativeToolBar = 0x2,
        FlagNativeDock = 0x4,
        FlagNativeAppTabs = 0x8,
        FlagNativeDocTabs = 0x10,
        FlagNativeStatusBar = 0x20,
        FlagNativeHeaders = 0x40,
        FlagNativeToolButtons = 0x80,
        FlagNativeScrollBars = 0x100,
        FlagNativeDialogs = 0x200,
        FlagNativeMenus = 0x400,
        FlagNativeGroupBoxes = 0x800,
    };
    // Shape flags.
    enum : uint32_t {
        StyleRoundedTabs = 0x01,
        StyleRoundedHeaders = 0x02,
        StyleRoundedMenus = 0x04,
        StyleRoundedButtons = 0x08,
        StyleRoundedScrollBars = 0x10,
        StyleTallerTabs = 0x20,
    };

    // Builds "Vurevi Vir" with reset on.
    RTheme();
    ~RTheme();
    RTheme(const RTheme &) = delete;
    RTheme &operator=(const RTheme &) = delete;
    // Deep copy of every field.
    void Assign(const RTheme &other);

    // The current theme of the program, made on first use and kept until
    // the process ends.
    static RTheme &Current();

    // ---- Slots
    // The slot's value after the parent chain; -1 when the chain ends
    // without a value (also for a slot outside 0..324).
    int32_t GetColorValue(int slot) const
    {
        if (unsigned(slot) >= unsigned(SlotCount))
            return -1;
        return m_resolved[slot].load(std::memory_order_relaxed);
    }
    // GetColorValue as a colour of alpha 255; palette roles resolved, -1
    // converts to white.
    QColor GetColor(int slot) const;
    // The stored value, without inheriting.
    int32_t GetSlot(int slot) const;
    // Stores a value (the options dialog also sets the modified bit).
    void SetSlot(int slot, int32_t value);
    // Raw pairs, without inheriting.
    RColor GetColorPair(int slot) const { return GetColorPair2(slot, slot + 1); }
    RColor GetColorPair2(int fgSlot, int bgSlot) const;
    RColor GetFindColor() const { return GetColorPair2(40, 41); }
    RColor GetModifiedColors() const { return GetColorPair2(31, 32); }
    RColor GetBookmarkColors() const { return GetColorPair2(116, 117); }

    // Modified bits: slots the user changed away from the built-in value.
    bool IsSlotModified(int slot) const;
    void SetFlag(int slot, bool on);
    // Any modified slot, or any modified style (user-defined styles are
    // skipped with ignoreUserStyles).
    bool HasModifications(bool ignoreUserStyles) const;
    // The name begins with "Custom".
    bool IsCustom() const;
    void SetStyleFlag(uint32_t bits, bool on);

    // The editor background (slot 13) is dark; cached until the next build
    // or read.
    bool IsDark() const;
    // #A8ACB2 with native dialogs, else the colour of slot 218.
    QColor GetDescriptionTextColor() const;
    // Numbered styles 1..20: the resolved value of slot 246 + 2n (back:
    // 247 + 2n), error 0; style 0 gives -1 with error 0, any other number -1
    // with error -1. error may be null.
    int32_t GetStyleForeColor(int n, int *error = nullptr) const;
    int32_t GetStyleBackColor(int n, int *error = nullptr) const;
    // The background slot's colour moved towards `color` by the raw opacity
    // slot / 255, alpha 255.
    QColor GetBlendedColor(const QColor &color, int bgSlot, int opacitySlot) const;

    // ---- Built-in themes
    // Fills the theme from a built-in theme (a custom name starts from
    // customBaseName and adds the overrides). reset 1 drops the modified
    // slots and forces the default styles; keepUserStyles 1 keeps the styles
    // the defaults do not define.
    void Build(const QString &name, int reset, int keepUserStyles);
    QStringList GetThemeNames(bool withKind, bool withSeparators, bool olderOnly,
                              bool withCustom) const;
    QString GetCustomDisplayName() const;

    // ---- Syntax styles (a style's number is its index in the list)
    int StyleCount() const;
    // A copy of the style at the index; false when there is none.
    bool GetStyleInfo(int index, RThemeStyle &out) const;
    // The active colour of the style at the index, (-1, -1) when there is
    // none; bold gets the style's bold bit when given.
    RColor GetStyleColour(int index, bool *bold = nullptr) const;
    int FindStyleIndex(const QString &name) const;
    // GUI thread: pointers stay valid until the list changes.
    RThemeStyle *GetStyle(int index);
    RThemeStyle *FindStyle(const QString &name);
    RThemeStyle *FindStyleByOldKey(const QString &name);
    // A user-defined style is appended with its light and dark pairs (also
    // kept as its defaults) and its colour chosen for IsDark; a default style
    // goes after the last default style. Returns the new index.
    int AddStyle(const QString &name, const RColor &colour, int fontFlags, int modified,
                 int userDefined, const RColor *light = nullptr, const RColor *dark = nullptr);
    void AddDefaultStyles(bool dark, bool classicType, bool force, bool classic);
    void RemoveStyle(const QString &name);
    // Replaces the style at the index by a copy (false: no such style).
    bool SetStyleInfo(int index, const RThemeStyle &style);
    // Takes the style at from out of the list and inserts it at to.
    bool MoveStyle(int from, int to);
    void RemoveOldKeyStyles();
    // The capture name an older colour key stands for ("code-data-type" ->
    // "type").
    static QString MapOldKey(const QString &key);

    // ---- Palettes (built fresh on every call)
    QPalette GetApplicationPalette() const;
    QPalette GetListPalette() const;
    QPalette GetTitleBarPalette() const;
    // The application palette as it was at start-up, used with native
    // dialogs; the application shell hands it over.
    static void SetStartupPalette(const QPalette &palette);

    // ---- Configuration record
    // The stored picture of the theme: name, modified slots, flags, custom
    // data and styles.
    RThemeState ToState() const;
    // Rebuilds the theme from a stored picture read by RThemeState::Read.
    void ApplyState(const RThemeState &state);
    // The custom theme's fields of a stored picture.
    void TakeCustomData(const RThemeState &state);

    // ---- Fields (GUI thread)
    uint32_t flags = 0;
    uint32_t styleFlags = 0;
    uint32_t extraFlags = 0;
    QString name;
    int32_t resetOnSwitch = 1;
    int32_t rememberResetChoice = 0;

    // Custom theme: the overrides (slot, value) in file order, the base
    // theme, the display name, its flag words and its styles (null: none).
    std::vector<std::pair<int32_t, int32_t>> customOverrides;
    QString customBaseName;
    QString customFileName;
    int32_t customFlags = 0;
    int32_t customExtraFlags = 0;
    int32_t customStyleFlags = 0;
    std::unique_ptr<std::vector<RThemeStyle>> customStyles;

private:
    using StyleList = std::vector<std::unique_ptr<RThemeStyle>>;

    void StoreSlots(const int32_t *values);
    void StoreSlot(int slot, int32_t value);
    int FindStyleIndexLocked(const QString &name) const;
    int AddStyleLocked(const QString &name, const RColor &colour, int fontFlags, int modified,
                       int userDefined, const RColor *light, const RColor *dark);
    void SetDefaultStyleLocked(const QString &name, const RColor &colour, int fontFlags,
                               int force, int userDefined, const RColor *light,
                               const RColor *dark);
    void AddDefaultStylesLocked(bool dark, bool classicType, bool force, bool classic);
    void RemoveStyleLocked(const QString &name);
    void BuildStyles(const QString &builtName, bool darkFamily, bool classic, int reset,
                     int keepUserStyles, bool custom);

    // The stored values, and each slot's value after its parent chain,
    // worked out again at every store so that lookups on the paint paths
    // are single reads.
    std::atomic<int32_t> m_slots[SlotCount];
    std::atomic<int32_t> m_resolved[SlotCount];
    uint64_t m_modified[ModifiedWords] = {0, 0, 0, 0, 0, 0};
    mutable std::atomic<int32_t> m_darkCache{-1};
    mutable std::shared_mutex m_styleLock;
    StyleList m_styles;
};

// Sets or clears bits of the theme's drawing flags.
void SetThemeFlag(RTheme &theme, uint32_t bits, bool on);
