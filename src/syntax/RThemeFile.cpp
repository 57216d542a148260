/*
 * Writes and reads theme files. WriteThemeFile lays out the "%THM" tag, the slot/colour pairs,
 * three flag words, the base name, the styles and an "%EOF" tag, and ReadThemeFile takes the same
 * layout back. Reading first goes through ReadThemeFileData into an RThemeFileData, with
 * RThemeFileReader turning any short read into one failure flag. The theme is therefore touched
 * only once the whole file has been checked. Unusable colour entries are then dropped and reported
 * before the pairs become the theme's custom overrides.
 */
#include "syntax/RThemeFile.h"

#include "base/RResult.h"
#include "base/files/RAtomicFile.h"
#include "base/files/RFileUtils.h"
#include "base/files/RPathUtils.h"
#include "base/streams/RStream.h"
#include "base/threads/RMessages.h"
#include "syntax/RTheme.h"

#include <memory>

namespace {

// Closes the held stream when an RFilePtr goes out of scope; unique_ptr never calls the deleter
// for a null pointer, so a failed open needs no check here.
struct RFileCloser
{
    void operator()(FILE *f) const { std::fclose(f); }
};
using RFilePtr = std::unique_ptr<FILE, RFileCloser>;

// What a theme file holds, read whole before the theme takes any of it.
struct RThemeFileData
{
    // Slot/colour pairs in file order, unchecked until DropUnusableColors runs.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    int32_t flags = 0, extraFlags = 0, styleFlags = 0;
    // Set only for version 4 files and later, which carry the style-flags word.
    bool hasStyleFlags = false;
    QString baseName;
    // Null for version 1 files, which carry no style list; ReadThemeFile moves it into
    // customStyles as it is.
    std::unique_ptr<std::vector<RThemeStyle>> styles;
};

// Reads fixed-size values and remembers whether one of them was cut off.
struct RThemeFileReader
{
    FILE *f;
    // Once false it stays false: every later Int, Pair or String returns 0 or an empty string
    // without reading, so loops can run on and the caller checks ok once.
    bool ok = true;
    int32_t Int()
    {
        int32_t v = 0;
        if (ok && ReadInt32(v, f) != 1)
            ok = false;
        return ok ? v : 0;
    }
    RColor Pair()
    {
        // Read in its own statement so the foreground comes before the background, since the order
        // in which constructor arguments are evaluated is unspecified.
        const int32_t fore = Int();
        return RColor(fore, Int());
    }
    QString String()
    {
        QString s;
        if (ok && !ReadString(s, f))
            ok = false;
        return s;
    }
};

enum RThemeFileResult { ThemeFileOk, ThemeFileInvalid, ThemeFileNewer, ThemeFileNoRecords };

// Fills out only and leaves the theme alone. ThemeFileInvalid covers a wrong tag, a version below
// 1 and any short read; ThemeFileNewer covers a version above R_THEME_FILE_VERSION.
RThemeFileResult ReadThemeFileData(FILE *f, RThemeFileData &out)
{
    int32_t version = 0;
    if (!ReadTag("%THM", f, &version) || version < 1)
        return ThemeFileInvalid;
    if (version > R_THEME_FILE_VERSION)
        return ThemeFileNewer;
    RThemeFileReader r{f};
    const int32_t n = r.Int();
    if (!r.ok)
        return ThemeFileInvalid;
    // A negative pair count is reported as a file without records rather than as a damaged file.
    if (n < 0)
        return ThemeFileNoRecords;
    // Nothing is set aside for more pairs than the file can still hold.
    if (!StreamCountFits(f, n, 8))
        return ThemeFileInvalid;
    out.pairs.reserve(size_t(n));
    for (int32_t i = 0; i < n && r.ok; ++i) {
        const int32_t slot = r.Int();
        out.pairs.emplace_back(slot, r.Int());
    }
    out.flags = r.Int();
    out.extraFlags = r.Int();
    if (version > 3) {
        out.styleFlags = r.Int();
        out.hasStyleFlags = true;
    }
    out.baseName = r.String();
    if (version > 1) {
        const int32_t count = r.Int();
        // Name, colour, modified and user-defined at least; four pairs more
        // from version 3.
        const int64_t least = version > 2 ? 52 : 20;
        if (!r.ok || count < 0 || !StreamCountFits(f, count, least))
            return ThemeFileInvalid;
        out.styles = std::make_unique<std::vector<RThemeStyle>>();
        out.styles->reserve(size_t(count));
        for (int32_t i = 0; i < count && r.ok; ++i) {
            RThemeStyle s;
            s.name = r.String();
            s.colour = r.Pair();
            s.modified = r.Int();
            s.userDefined = r.Int();
            // Version 2 styles keep the default-constructed light, dark and default pairs.
            if (version > 2) {
                s.light = r.Pair();
                s.dark = r.Pair();
                s.defaultLight = r.Pair();
                s.defaultDark = r.Pair();
            }
            out.styles->push_back(s);
        }
    }
    // A file cut anywhere, its end marker included, is not taken.
    int32_t endVersion = 0;
    if (!r.ok || !ReadTag("%EOF", f, &endVersion) || std::feof(f))
        return ThemeFileInvalid;
    return ThemeFileOk;
}

// A plain colour, "none", a palette role or a theme style reference.
bool IsUsableColor(int32_t value)
{
    // Accepts -5 through 0xFFFFFF (the negative values plus the 24-bit colour range); anything
    // else must pass IsThemeColorRef.
    return (value >= -5 && value <= 0xFFFFFF) || IsThemeColorRef(value);
}

// Entries naming no slot or holding no colour leave the base theme's slot
// as it is; the user hears of the first one, once.
void DropUnusableColors(std::vector<std::pair<int32_t, int32_t>> &pairs, const QString &path)
{
    int first = -1, count = 0;
    std::vector<std::pair<int32_t, int32_t>> kept;
    kept.reserve(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto &p = pairs[i];
        if (p.first >= 0 && p.first < RTheme::SlotCount && IsUsableColor(p.second)) {
            kept.push_back(p);
            continue;
        }
        if (first < 0)
            first = int(i);
        ++count;
    }
    // Example: with five entries where the second and fourth are unusable, first is 1 and count is
    // 2, so the text names entry 2 (one-based) and its slot, then adds "and in 1 more".
    if (first < 0)
        return;
    QString text = QStringLiteral("The theme file '%1' has no usable colour in entry %2 (slot %3)")
                       .arg(path)
                       .arg(first + 1)
                       .arg(pairs[size_t(first)].first);
    if (count > 1)
        text += QStringLiteral(" and in %1 more").arg(count - 1);
    ShowWarning(text + QStringLiteral("; the built-in colours are used there."));
    // Only the usable entries remain, in their original order; when none were bad, the early
    // return above leaves pairs untouched.
    pairs.swap(kept);
}

} // namespace

// Custom overrides come first and modified slots after them, so a slot that is both appears twice.
// The layout is always the current version's: the style-flags word and all four extra colour pairs
// per style are written, as ReadThemeFileData expects for versions above 3.
int WriteThemeFile(const RTheme &theme, const QString &path)
{
    RAtomicFile file(path);
    FILE *f = file.Open() ? file.Stream() : nullptr;
    if (!f) {
        ShowError(QStringLiteral("Could not open file '") + path + QStringLiteral("' for writing."));
        return R_FAIL;
    }
    const bool custom = theme.IsCustom();
    std::vector<std::pair<int32_t, int32_t>> pairs;
    if (custom)
        pairs = theme.customOverrides;
    for (int i = 0; i < RTheme::SlotCount; ++i)
        if (theme.IsSlotModified(i))
            pairs.emplace_back(i, theme.GetSlot(i));
    WriteTag("%THM", f, R_THEME_FILE_VERSION);
    WriteInt32(int32_t(pairs.size()), f);
    for (const auto &p : pairs) {
        WriteInt32(p.first, f);
        WriteInt32(p.second, f);
    }
    WriteInt32(int32_t(theme.flags), f);
    WriteInt32(int32_t(theme.extraFlags), f);
    WriteInt32(int32_t(theme.styleFlags), f);
    // A custom theme stores the name of the theme it was built on, not its own name.
    WriteString(custom ? theme.customBaseName : theme.name, f);
    const int count = theme.StyleCount();
    WriteInt32(count, f);
    RThemeStyle s;
    for (int i = 0; i < count; ++i) {
        theme.GetStyleInfo(i, s);
        WriteString(s.name, f);
        s.colour.Write(f);
        WriteInt32(s.modified, f);
        WriteInt32(s.userDefined, f);
        s.light.Write(f);
        s.dark.Write(f);
        s.defaultLight.Write(f);
        s.defaultDark.Write(f);
    }
    WriteTag("%EOF", f, 1);
    // The separate writes are not checked; the result of Commit alone decides between 0 and
    // R_FAIL.
    if (!file.Commit()) {
        ShowError(QStringLiteral("Could not write file '") + path + QStringLiteral("'."));
        return R_FAIL;
    }
    return 0;
}

int ReadThemeFile(RTheme &theme, const QString &path)
{
    // RFilePtr closes the file on every return below.
    RFilePtr f(OpenFile(path, "rb"));
    if (!f) {
        ShowError(QStringLiteral("Could not open file '") + path + QStringLiteral("'."));
        return R_FAIL;
    }
    RThemeFileData data;
    switch (ReadThemeFileData(f.get(), data)) {
    case ThemeFileOk:
        break;
    case ThemeFileInvalid:
        ShowError(QStringLiteral("The file '") + path +
                  QStringLiteral("' does not seem to be a valid theme file. No data could be "
                                 "imported."));
        return R_FAIL;
    case ThemeFileNewer:
        ShowError(QStringLiteral("The file '") + path +
                  QStringLiteral("' is from a newer version of Orvo Editor and cannot be read."));
        return R_FAIL;
    case ThemeFileNoRecords:
        ShowError(QStringLiteral("The file '") + path +
                  QStringLiteral("' does not contain any valid records."));
        return R_FAIL;
    }
    DropUnusableColors(data.pairs, path);
    theme.customOverrides = std::move(data.pairs);
    theme.customFlags = data.flags;
    theme.customExtraFlags = data.extraFlags;
    // Files older than version 4 leave the previous customStyleFlags in place.
    if (data.hasStyleFlags)
        theme.customStyleFlags = data.styleFlags;
    theme.customBaseName = data.baseName;
    theme.customFileName = ExtractFileBaseName(path);
    theme.customStyles = std::move(data.styles);
    return 0;
}
