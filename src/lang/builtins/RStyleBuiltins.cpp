// Colours, theme styles and display formats given to new variables, the
// theme questions, and the results-view operations of scripts.
#include "base/containers/RList.h"
#include "base/streams/RColor.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RUiAccess.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RPageServices.h"
#include "value/RValue.h"

namespace rstylebuiltins {

int ThemeColor(int style, bool back)
{
    // Only styles 1 to 20 are looked up; any other value gives -1 without asking the page
    // services.
    if (style < 1 || style > 20)
        return -1;
    return RPageServices::Get()->StyleColor(style, back);
}

// The colours given to new variables, with a style reference resolved as
// the rows resolve it; -1 none, 0 black.
int Resolved(int32_t color, bool back)
{
    return RPageServices::Get()->ResolveStyleColor(color, back);
}

RValue BuiltinSetColor(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 2, RV_INT, RV_INT);
    // Both colours change at once from the two arguments, in the order given; the call always
    // returns 0.
    c->Colors.Set(Arg(args, 0)->Int, Arg(args, 1)->Int);
    return RValue::MakeInt(0);
}

RValue BuiltinSetForeColor(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    // Only the foreground changes; the background keeps whatever it held, including a style
    // reference.
    c->Colors.fore = Arg(args, 0)->Int;
    return RValue::MakeInt(0);
}

RValue BuiltinSetBackColor(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    c->Colors.back = Arg(args, 0)->Int;
    return RValue::MakeInt(0);
}

RValue BuiltinGetForeColor(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    // The stored value is resolved before it is returned, so after SetStyle the caller gets the
    // style's actual colour rather than the reference.
    return RValue::MakeInt(Resolved(c->Colors.fore, false));
}

RValue BuiltinGetBackColor(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(Resolved(c->Colors.back, true));
}

RValue BuiltinSetStyle(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    int style = Arg(args, 0)->Int;
    // A style outside 1 to 99 clears both colours to -1 (none) and reports -1.
    if (style < 1 || style > 99) {
        c->Colors.Set(-1, -1);
        return RValue::MakeInt(-1);
    }
    // Fore and back hold the same reference. Which colour of the style each one yields is chosen
    // when it is resolved with its back flag.
    c->Colors.Set(MakeThemeColorRef(uint32_t(style)), MakeThemeColorRef(uint32_t(style)));
    return RValue::MakeInt(0);
}

RValue BuiltinGetStyle(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    // The style is read from the background only. After SetStyle(5) then SetBackColor(0), this
    // gives -1 even though the foreground still refers to style 5.
    return RValue::MakeInt(IsThemeColorRef(c->Colors.back) ? int(ThemeColorRefIndex(c->Colors.back))
                                                           : -1);
}

RValue BuiltinGetStyleForeColor(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    return RValue::MakeInt(ThemeColor(Arg(args, 0)->Int, false));
}

RValue BuiltinGetStyleBackColor(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    return RValue::MakeInt(ThemeColor(Arg(args, 0)->Int, true));
}

// The format number comes from the template argument; registration pairs 1 with decimal, 2 hex, 3
// octal, 4 binary and 6 decimal-hex.
template<int Format> RValue BuiltinDisplayFormatOf(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    c->DisplayFormat = Format;
    return RValue::MakeInt(0);
}

RValue BuiltinSetDisplayFormat(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    // The template requirement is checked before the argument is used.
    c->RequireTemplate(call);
    int format = Arg(args, 0)->Int;
    // Only 1 to 4 and 6 are taken; 0, 5 or any other value leaves the format as it was, and 0 is
    // still returned.
    if ((format >= 1 && format <= 4) || format == 6)
        c->DisplayFormat = format;
    return RValue::MakeInt(0);
}

RValue BuiltinGetDisplayFormat(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(c->DisplayFormat);
}

RValue BuiltinSetUnoptimizedArraysCollapsible(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    c->UnoptimizedArraysCollapsible = Arg(args, 0)->Int;
    return RValue::MakeInt(0);
}

RValue BuiltinGetUnoptimizedArraysCollapsible(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(c->UnoptimizedArraysCollapsible);
}

RValue BuiltinThemeIsDark(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(RPageServices::Get()->ThemeIsDark() ? 1 : 0);
}

RValue BuiltinThemeAutoScaleColors(RCompile *c, RNode *call, RList *args)
{
    // With only the on/off argument, the scale defaults to 0.5.
    if (args->Count == 1) {
        RValue *scale = new RValue;
        scale->InitFloat(0.5f);
        args->Append(scale);
    }
    c->CheckArgs(call, args, nullptr, 2, RV_INT, RV_FLOAT);
    // When enabled, a negative scale is raised to 0, so -2 gives 0; disabling sets the neutral
    // 1.0.
    if (Arg(args, 0)->Int != 0)
        c->ColorScale = qMax(0.0f, Arg(args, 1)->Float);
    else
        c->ColorScale = 1.0f;
    return RValue::MakeInt(0);
}

// Scripts on a document only; in this order of messages.
void RequireScriptOnFile(RCompile *c, RNode *call)
{
    c->RequireScript(call);
    c->RequireFile(call);
}

RValue BuiltinExpandAll(RCompile *c, RNode *call, RList *args)
{
    RequireScriptOnFile(c, call);
    c->CheckArgs(call, args, nullptr, 0);
    TFormEdit *page = c->Page;
    // The page pointer is copied into the lambda, which does the expansion on the GUI thread;
    // progress timing restarts afterwards.
    RunOnGuiThread([page] { RUiAccess::Get()->ExpandAll(page); });
    c->RestartProgress();
    return RValue::MakeInt(0);
}

// The exports run in the GUI thread, which owns the results view; the run
// waits for their result.
RValue ExportResults(RCompile *c, RNode *call, RList *args, bool xml)
{
    RequireScriptOnFile(c, call);
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    // A null string gives an empty path; the bytes are read as UTF-8.
    QString path = QString::fromUtf8(Arg(args, 0)->Str ? Arg(args, 0)->Str : "");
    TFormEdit *page = c->Page;
    int ok = 0;
    // The lambda writes ok and reads path by reference, which holds only because the call waits
    // for it. Only a return of exactly 1 counts as success; any other value gives 0.
    RunOnGuiThread([&] { ok = RUiAccess::Get()->ExportResults(page, path, xml) == 1 ? 1 : 0; });
    c->RestartProgress();
    return RValue::MakeInt(ok);
}

RValue BuiltinExportCSV(RCompile *c, RNode *call, RList *args)
{
    return ExportResults(c, call, args, false);
}

RValue BuiltinExportXML(RCompile *c, RNode *call, RList *args)
{
    return ExportResults(c, call, args, true);
}

} // namespace rstylebuiltins

void AddStyleBuiltins(RBuiltinHandlerMap &map)
{
    using namespace rstylebuiltins;
    map.emplace("SetColor", BuiltinSetColor);
    map.emplace("SetForeColor", BuiltinSetForeColor);
    map.emplace("SetBackColor", BuiltinSetBackColor);
    map.emplace("GetForeColor", BuiltinGetForeColor);
    map.emplace("GetBackColor", BuiltinGetBackColor);
    map.emplace("SetStyle", BuiltinSetStyle);
    map.emplace("GetStyle", BuiltinGetStyle);
    map.emplace("GetStyleForeColor", BuiltinGetStyleForeColor);
    map.emplace("GetStyleBackColor", BuiltinGetStyleBackColor);
    map.emplace("DisplayFormatDecimal", BuiltinDisplayFormatOf<1>);
    map.emplace("DisplayFormatHex", BuiltinDisplayFormatOf<2>);
    map.emplace("DisplayFormatOctal", BuiltinDisplayFormatOf<3>);
    map.emplace("DisplayFormatBinary", BuiltinDisplayFormatOf<4>);
    map.emplace("DisplayFormatDecimalHex", BuiltinDisplayFormatOf<6>);
    map.emplace("SetDisplayFormat", BuiltinSetDisplayFormat);
    map.emplace("GetDisplayFormat", BuiltinGetDisplayFormat);
    map.emplace("SetUnoptimizedArraysCollapsible", BuiltinSetUnoptimizedArraysCollapsible);
    map.emplace("GetUnoptimizedArraysCollapsible", BuiltinGetUnoptimizedArraysCollapsible);
    map.emplace("ThemeIsDark", BuiltinThemeIsDark);
    map.emplace("ThemeAutoScaleColors", BuiltinThemeAutoScaleColors);
    map.emplace("ExpandAll", BuiltinExpandAll);
    map.emplace("ExportCSV", BuiltinExportCSV);
    map.emplace("ExportXML", BuiltinExportXML);
}
