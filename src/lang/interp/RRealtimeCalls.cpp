// The realtime highlight functions of a template: a small run of their own
// between runs, called by a page while it paints.
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"

#include <ctime>

namespace {

Rint64 RealtimeClockMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return Rint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A local array variable over a value the caller keeps: the function's
// parameter aliases it, so what it writes lands in the caller's buffer.
void WrapArray(RVariable &variable, RValue *value, int typeIndex)
{
    variable.Flags = VF_LOCAL;
    variable.Value = value;
    variable.ArrayCount = value->Length;
    variable.TypeIndex = static_cast<uint16_t>(typeIndex < 0 ? 0 : typeIndex);
}

// The line state is an unsigned 16-bit variable; a function that declares
// another integer reference for it gets a variable of that type, so that a
// template written with "int &state" keeps working.
void LineStateType(RCompile *compile, const RUserFunction *function, int *typeIndex, int *code)
{
    *typeIndex = compile->FindType("ushort", true);
    *code = RV_USHORT;
    int number = 0;
    for (RNode *p = function->Node->Fourth; p; p = p->Right) {
        if (!p->Left || ++number < 6)
            continue;
        RNode *parameter = p->Left;
        int index = -1, base = -1;
        uint64_t flags = 0;
        if (!parameter->ArgFlags.ByReference || parameter->ArgFlags.IsArray ||
            !compile->ResolveType(parameter->Left, &index, &base, &flags, nullptr, true))
            return;
        if (base >= RV_CHAR && base <= RV_UINT64 && index >= 0 && !(flags & VF_STRING)) {
            *typeIndex = index;
            *code = base;
        }
        return;
    }
}

} // namespace

int RCompile::CallRealtimeHighlight(Rint64 position, RValue *text, RValue *foreground,
                                    RValue *background, int count, int *state, TFormEdit *page)
{
    const int index = state ? HighlightLineFunction : HighlightBytesFunction;
    if (Busy || index < 0 || !Functions || index >= Functions->Count || !text || !foreground ||
        !background)
        return 255;
    RUserFunction *function = Functions->At<RUserFunction>(index);
    if (!function || !function->Node || function->Failed)
        return 255;
    const QString name = QString::fromUtf8(function->Node->Name ? function->Node->Name : "");

    const CallState saved = SaveCallState();
    Busy = 1;
    Parent = nullptr;
    if (page)
        Page = page;
    RunMode = RUN_RESTRICTED;
    CurrentStruct = nullptr;
    SizeofNode = nullptr;
    ControlState = 0;
    BitfieldType = -1;
    BitfieldBits = 0;
    CurrentFunction = function;
    CustomCall = nullptr;
    InvalidateReadCache();
    CallDeadlineMs = RealtimeClockMs() + (RealtimeLimitMs > 0 ? RealtimeLimitMs : 2000);
    // The paint's own progress display stays as it is.
    RProgressOff quiet(RProgress::GetForThread());

    RVariable textVariable, foreVariable, backVariable, stateVariable;
    const bool wide = text->Type == RV_WSTRING;
    WrapArray(textVariable, text, FindType(wide ? "wchar_t" : "uchar", true));
    const int intType = FindType("int", true);
    WrapArray(foreVariable, foreground, intType);
    WrapArray(backVariable, background, intType);
    int stateType = -1, stateCode = RV_USHORT;
    if (state)
        LineStateType(this, function, &stateType, &stateCode);
    RValue stateValue;
    stateValue.InitScalar(stateCode, 0);
    stateValue.AssignConverted(RValue::MakeInt64(state ? *state : 0));
    stateVariable.Flags = VF_LOCAL;
    stateVariable.Value = &stateValue;
    stateVariable.TypeIndex = static_cast<uint16_t>(stateType < 0 ? 0 : stateType);

    RValue positionValue = RValue::MakeInt64(position);
    RValue countValue = RValue::MakeInt(count);
    RValue references[4];
    RVariable *targets[4] = {&textVariable, &foreVariable, &backVariable, &stateVariable};
    for (int i = 0; i < 4; ++i) {
        references[i].Type = RV_REFERENCE;
        references[i].Ptr = targets[i];
    }
    RList arguments;
    arguments.Append(&positionValue);
    arguments.Append(&references[0]);
    arguments.Append(&references[1]);
    arguments.Append(&references[2]);
    arguments.Append(&countValue);
    if (state)
        arguments.Append(&references[3]);

    RNode call{};
    call.Kind = NODE_FUNCTION_CALL;
    call.Line = function->Node->Line;
    call.Name = function->Node->Name;
    int result = 0;
    try {
        CallUserFunction(&call, &arguments, function);
    } catch (const ERuntimeError &) {
        result = 254;
    } catch (const EExitException &) {
        result = 254;
    } catch (...) {
        ShowStatusWarning(QStringLiteral("An error occurred executing function '") + name +
                              QStringLiteral("'."),
                          -1);
        result = 253;
    }
    if (result != 0)
        function->Failed = 1;
    else if (state)
        *state = static_cast<int>(stateValue.ToInt64());
    // The values are the caller's: the wrappers let go of them.
    for (RVariable *variable : targets)
        variable->Value = nullptr;
    // References are plain records here: no value to free.
    for (RValue &reference : references) {
        reference.Type = RV_CHAR;
        reference.Ptr = nullptr;
    }
    CallDeadlineMs = 0;
    RestoreCallState(saved); // Busy was 0 on entry
    InvalidateReadCache();
    return result;
}
