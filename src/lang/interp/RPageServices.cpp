/*
 * Gives the page services' answers for a run without pages: nothing to show, little endian and
 * ANSI, with each requested page action only recorded by name in Asked. Theme questions go to the
 * installed theme colour provider, and Get, Install and Installed all pass through one static
 * service slot.
 */
#include "lang/interp/RPageServices.h"
#include "base/RServiceSlot.h"
#include "base/streams/RColor.h"
#include "base/streams/RThemeColors.h"
#include "base/text/RCharSetIds.h"
#include <atomic>

RFile *RPageServices::PageDocument(TFormEdit *)
{
    return nullptr;
}

int RPageServices::PageEndian(TFormEdit *)
{
    return 0;
}

int RPageServices::PageCharSet(TFormEdit *)
{
    return CHARSET_ANSI;
}

RRangeList *RPageServices::TemplateColorRanges(TFormEdit *, bool)
{
    return nullptr;
}

QList<TFormEdit *> RPageServices::OpenPages()
{
    return {};
}

void RPageServices::RememberUndoState(TFormEdit *)
{
    Asked.append(QStringLiteral("remember undo state"));
}

void RPageServices::ReportScriptModifications(TFormEdit *)
{
    Asked.append(QStringLiteral("report script modifications"));
}

void RPageServices::ResetSavedPosition(TFormEdit *)
{
    Asked.append(QStringLiteral("reset saved position"));
}

bool RPageServices::ThemeIsDark()
{
    return CurrentThemeColorProvider().IsDark();
}

int RPageServices::StyleColor(int style, bool back)
{
    // Without a theme there is no style colour.
    if (!InstalledThemeColorProvider())
        return -1;
    return back ? ThemeStyleBackColor(uint32_t(style)) : ThemeStyleForeColor(uint32_t(style));
}

int32_t RPageServices::ResolveStyleColor(int32_t color, bool back)
{
    if (!IsThemeColorRef(color))
        return color;
    const uint32_t style = ThemeColorRefIndex(color);
    // Only styles 1 to 20 exist, so a reference to index 0 or 21 paints as -1; a valid style still
    // gives -1 while no theme is installed.
    if (style < 1 || style > 20)
        return -1;
    return StyleColor(int(style), back);
}

static RServiceSlot<RPageServices> gPageServices;

RPageServices *RPageServices::Get()
{
    return gPageServices.Get();
}

void RPageServices::Install(RPageServices *services)
{
    gPageServices.Install(services);
}

RPageServices *RPageServices::Installed()
{
    return gPageServices.Installed();
}
