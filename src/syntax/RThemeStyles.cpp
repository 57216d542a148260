// The named syntax styles of a theme.
#include "syntax/RTheme.h"

#include "syntax/RThemeTables.h"

#include <mutex>

// Readers here take m_styleLock shared and changers take it exclusive; the *Locked helpers take no
// lock and expect the caller to hold it already.
int RTheme::StyleCount() const
{
    std::shared_lock<std::shared_mutex> hold(m_styleLock);
    return int(m_styles.size());
}

// Copies the style; on an out-of-range index, out is left unchanged and false is returned.
bool RTheme::GetStyleInfo(int index, RThemeStyle &out) const
{
    std::shared_lock<std::shared_mutex> hold(m_styleLock);
    if (index < 0 || size_t(index) >= m_styles.size())
        return false;
    out = *m_styles[size_t(index)];
    return true;
}

bool RTheme::SetStyleInfo(int index, const RThemeStyle &style)
{
    std::unique_lock<std::shared_mutex> hold(m_styleLock);
    if (index < 0 || size_t(index) >= m_styles.size())
        return false;
    *m_styles[size_t(index)] = style;
    return true;
}

// The entry is removed first and then inserted at to in the shortened list. Example: with five
// styles, moving from 1 to 3 leaves the style at index 3, and the styles formerly at 2 and 3 shift
// down.
bool RTheme::MoveStyle(int from, int to)
{
    std::unique_lock<std::shared_mutex> hold(m_styleLock);
    const int count = int(m_styles.size());
    if (from < 0 || from >= count || to < 0 || to >= count)
        return false;
    std::unique_ptr<RThemeStyle> style = std::move(m_styles[size_t(from)]);
    m_styles.erase(m_styles.begin() + from);
    m_styles.insert(m_styles.begin() + to, std::move(style));
    return true;
}

RColor RTheme::GetStyleColour(int index, bool *bold) const
{
    std::shared_lock<std::shared_mutex> hold(m_styleLock);
    if (index < 0 || size_t(index) >= m_styles.size()) {
        if (bold)
            *bold = false;
        return RColor(-1, -1);
    }
    const RThemeStyle &s = *m_styles[size_t(index)];
    // Bold comes from bit 0 of fontFlags only.
    if (bold)
        *bold = (s.fontFlags & 1) != 0;
    return s.colour;
}

// Linear search for the first exact, case-sensitive match; returns -1 when none matches.
int RTheme::FindStyleIndexLocked(const QString &styleName) const
{
    for (size_t i = 0; i < m_styles.size(); ++i)
        if (m_styles[i]->name == styleName)
            return int(i);
    return -1;
}

int RTheme::FindStyleIndex(const QString &styleName) const
{
    std::shared_lock<std::shared_mutex> hold(m_styleLock);
    return FindStyleIndexLocked(styleName);
}

// Points to the RThemeStyle owned by m_styles. Because the list holds unique_ptrs, it keeps one
// address when entries move or are inserted; it is destroyed when its entry is removed or the list
// is swapped out.
RThemeStyle *RTheme::GetStyle(int index)
{
    std::shared_lock<std::shared_mutex> hold(m_styleLock);
    if (index < 0 || size_t(index) >= m_styles.size())
        return nullptr;
    return m_styles[size_t(index)].get();
}

RThemeStyle *RTheme::FindStyle(const QString &styleName)
{
    std::shared_lock<std::shared_mutex> hold(m_styleLock);
    const int index = FindStyleIndexLocked(styleName);
    return index < 0 ? nullptr : m_styles[size_t(index)].get();
}

// Example: "code-data-type" loses "code-" and becomes "data-type", then "type"; "tag-attribute"
// becomes "tag.attribute", and "calculator-result" becomes "calculator.result".
QString RTheme::MapOldKey(const QString &key)
{
    QString mapped = key;
    if (mapped.startsWith(QLatin1String("code-")))
        mapped.remove(0, 5);
    mapped.replace(QLatin1String("data-type"), QLatin1String("type"));
    mapped.replace(QLatin1Char('-'), QLatin1Char('.'));
    return mapped;
}

RThemeStyle *RTheme::FindStyleByOldKey(const QString &key)
{
    return FindStyle(MapOldKey(key));
}

// User-defined styles go to the end, with light and dark copied into both the current and the
// default pairs, and ChooseColour picks between them. Default styles ignore light and dark and get
// no ChooseColour call here.
int RTheme::AddStyleLocked(const QString &styleName, const RColor &colour, int fontFlags,
                           int modified, int userDefined, const RColor *light, const RColor *dark)
{
    auto style = std::make_unique<RThemeStyle>();
    style->name = styleName;
    style->colour = colour;
    style->fontFlags = fontFlags;
    style->modified = modified;
    style->userDefined = userDefined;
    if (userDefined) {
        if (light)
            style->light = style->defaultLight = *light;
        if (dark)
            style->dark = style->defaultDark = *dark;
        style->ChooseColour(IsDark());
        m_styles.push_back(std::move(style));
        return int(m_styles.size()) - 1;
    }
    // Directly after the last default style: defaults form the front of
    // the list.
    size_t at = 0;
    // Example: with names [a, b, u1, u2], where u1 and u2 are user-defined, at becomes 2; an empty
    // list gives 0.
    for (size_t i = 0; i < m_styles.size(); ++i)
        if (!m_styles[i]->userDefined)
            at = i + 1;
    m_styles.insert(m_styles.begin() + std::ptrdiff_t(at), std::move(style));
    return int(at);
}

int RTheme::AddStyle(const QString &styleName, const RColor &colour, int fontFlags, int modified,
                     int userDefined, const RColor *light, const RColor *dark)
{
    std::unique_lock<std::shared_mutex> hold(m_styleLock);
    return AddStyleLocked(styleName, colour, fontFlags, modified, userDefined, light, dark);
}

// A new name is added as unmodified. An existing style is overwritten only when force is set or
// the user has not modified it, and force also clears the modified mark; ChooseColour runs in
// every case.
void RTheme::SetDefaultStyleLocked(const QString &styleName, const RColor &colour, int fontFlags,
                                   int force, int userDefined, const RColor *light,
                                   const RColor *dark)
{
    const int index = FindStyleIndexLocked(styleName);
    if (index < 0) {
        AddStyleLocked(styleName, colour, fontFlags, 0, userDefined, light, dark);
        return;
    }
    RThemeStyle &s = *m_styles[size_t(index)];
    if (force || !s.modified) {
        s.colour = colour;
        s.fontFlags = fontFlags;
        if (light)
            s.light = s.defaultLight = *light;
        if (dark)
            s.dark = s.defaultDark = *dark;
        if (force)
            s.modified = 0;
    }
    s.ChooseColour(IsDark());
}

// Dark themes take darkClassic or darkNew by classic. Light themes take lightClassicType whenever
// classicType is set, whatever classic is, else lightClassic or lightNew. Example: "type" on a
// light theme with classicType gives 0xFF0000.
void RTheme::AddDefaultStylesLocked(bool dark, bool classicType, bool force, bool classic)
{
    for (const RThemeTables::DefaultStyle &d : RThemeTables::DefaultStyles) {
        int32_t fore;
        if (dark)
            fore = classic ? d.darkClassic : d.darkNew;
        else
            fore = classicType ? d.lightClassicType : (classic ? d.lightClassic : d.lightNew);
        const RColor colour(fore, dark ? d.darkBack : d.lightBack);
        SetDefaultStyleLocked(QString::fromUtf8(d.name), colour, d.bold ? 1 : 0, force ? 1 : 0, 0,
                              nullptr, nullptr);
    }
}

void RTheme::AddDefaultStyles(bool dark, bool classicType, bool force, bool classic)
{
    std::unique_lock<std::shared_mutex> hold(m_styleLock);
    AddDefaultStylesLocked(dark, classicType, force, classic);
}

// Removes only the first style of that name; an unknown name does nothing.
void RTheme::RemoveStyleLocked(const QString &styleName)
{
    const int index = FindStyleIndexLocked(styleName);
    if (index >= 0)
        m_styles.erase(m_styles.begin() + index);
}

void RTheme::RemoveStyle(const QString &styleName)
{
    std::unique_lock<std::shared_mutex> hold(m_styleLock);
    RemoveStyleLocked(styleName);
}

// All OldKeys names are removed under one exclusive lock, so readers never see the list half
// cleared.
void RTheme::RemoveOldKeyStyles()
{
    std::unique_lock<std::shared_mutex> hold(m_styleLock);
    for (const char *key : RThemeTables::OldKeys)
        RemoveStyleLocked(QString::fromUtf8(key));
}
