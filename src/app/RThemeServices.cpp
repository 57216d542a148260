/*
 * Connects the engines' colour and style hooks to the current theme. Each hook is a plain function
 * or the single static style table, and each call asks RTheme::Current() afresh rather than
 * keeping a colour. InstallThemeServices gives the theme the start-up palette first and then
 * installs every hook; RemoveThemeServices clears the same hooks.
 */
#include "app/RThemeServices.h"

#include "analysis/RCompare.h"
#include "app/RAppShell.h" // the splash window RApplication keeps
#include "app/RApplication.h"
#include "app/RMainWindowHost.h"
#include "config/RBookmarksFile.h"
#include "config/RDefaultLists.h"
#include "document/RChangedRanges.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RHighlightBuiltins.h"
#include "lang/interp/ROutputSink.h"
#include "syntax/RTheme.h"
#include "syntax/RThemeConfig.h"
#include "syntax/RThemeProvider.h"

#include <QGuiApplication>

namespace {

// The named styles of the language's highlighting functions are the theme's
// syntax styles; a style a program adds is a user style with a light and a
// dark pair.
class RThemeStyleTable final : public RHighlightStyleTable
{
public:
    int FindStyleIndex(const QString &name) override
    {
        return RTheme::Current().FindStyleIndex(name);
    }
    // The caller's colours become the light and dark pairs of the new user style, and RTheme's
    // answer is returned unchanged.
    int AddStyle(const QString &name, int fore, int back, int darkFore, int darkBack) override
    {
        const RColor light(fore, back), dark(darkFore, darkBack);
        return RTheme::Current().AddStyle(name, RColor(-1, -1), 0, 0, 1, &light, &dark);
    }
};

// A single static table lives for the whole process, so the pointer installed below stays valid
// until RemoveThemeServices clears it.
RThemeStyleTable gThemeStyleTable;

int ThemeSyntaxStyleColor(int style, bool back)
{
    const RColor c = RTheme::Current().GetStyleColour(style);
    return back ? c.back : c.fore;
}

QColor ThemeSlotColor(int slot)
{
    return RTheme::Current().GetColor(slot);
}

RColor ThemeSlotPair(int slot)
{
    return RTheme::Current().GetColorPair(slot);
}

RColor ThemeChangedBytes()
{
    return RTheme::Current().GetModifiedColors();
}

RColor ThemeBookmarks()
{
    return RTheme::Current().GetBookmarkColors();
}

QPalette ThemeApplicationPalette()
{
    return RTheme::Current().GetApplicationPalette();
}

} // namespace

void InstallThemeServices()
{
    // The palette comes from RApplication when that object exists, otherwise from a plain GUI
    // application; a core-only application gives the theme no start-up palette.
    if (RApplication *app = RApplication::Get())
        RTheme::SetStartupPalette(app->StartupPalette());
    else if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        RTheme::SetStartupPalette(QGuiApplication::palette());
    // This call comes after the palette is set and before any hook goes in, so the current theme
    // is obtained with the start-up palette already in place.
    RTheme::Current();
    SetThemeColorProvider(&CurrentThemeProvider());
    InstallStyleColorProvider(&ThemeSyntaxStyleColor);
    RHighlightStyleTable::Install(&gThemeStyleTable);
    InstallThemeColorLookup(&ThemeSlotColor);
    RChangedRanges::SetChangedBytesColorProvider(&ThemeChangedBytes);
    // 44: difference pair (44, 45); 46: only-in pair (46, 47).
    RCompare::SetColorPairSource(&ThemeSlotPair);
    RBookmarksFile::ThemeBookmarkColors = &ThemeBookmarks;
    RDefaultListHooks::ThemeColorPair = &ThemeSlotPair;
    StartupPaletteHook = &ThemeApplicationPalette;
    InstallThemeConfig();
}

void RemoveThemeServices()
{
    // Every hook that InstallThemeServices set is cleared here; the start-up palette handed to
    // RTheme is left as it is.
    SetThemeColorProvider(nullptr);
    InstallStyleColorProvider(nullptr);
    RHighlightStyleTable::Install(nullptr);
    InstallThemeColorLookup(nullptr);
    RChangedRanges::SetChangedBytesColorProvider(nullptr);
    RCompare::SetColorPairSource(nullptr);
    RBookmarksFile::ThemeBookmarkColors = nullptr;
    RDefaultListHooks::ThemeColorPair = nullptr;
    StartupPaletteHook = nullptr;
    RemoveThemeConfig();
}
