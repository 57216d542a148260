#include "lang/interp/RPageServices.h"
#include "base/RServiceSlot.h"
#include "base/streams/RColor.h"
#include <atomic>

RFile *RPageServices::PageDocument(TFormEdit *)
{
    return nullptr;
}

int RPageServices::PageEndian(TFormEdit *)
{
    return 0;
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

bool RPageServices::ThemeIsDark()
{
    return false;
}

int RPageServices::StyleColor(int, bool)
{
    return -1;
}

int32_t RPageServices::ResolveStyleColor(int32_t color, bool back)
{
    if (!IsThemeColorRef(color))
        return color;
    const uint32_t style = ThemeColorRefIndex(color);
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
