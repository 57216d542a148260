// Program control and output: ending the run, pausing, assertions, status
// texts, output, requirements and starting other programs.
#include "base/containers/RList.h"
#include "base/files/RPathUtils.h"
#include "base/files/RSystemUtils.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RPrintf.h"
#include "lang/builtins/RUiAccess.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "platform/RProcess.h"
#include "value/RValue.h"
#include <QCoreApplication>
#include <memory>

namespace rcontrolbuiltins {

// The version programs can ask for with RequiresVersion.
enum : int { VersionMajor = 17, VersionMinor = 0, VersionRevision = 2 };
// How long Exec waits for a program it waits for.
constexpr int ExecWaitMs = 30000;

// Appends a default argument, so CheckArgs sees the full argument count.
void AppendInt(RList *args, int value)
{
    RValue *v = new RValue;
    v->InitScalar(RV_INT, uint32_t(value));
    args->Append(v);
}

void AppendEmptyString(RList *args)
{
    RValue *v = new RValue;
    v->InitCString("");
    args->Append(v);
}

QString ArgText(RList *args, int i)
{
    RValue *v = Arg(args, i);
    return v->Str ? QString::fromUtf8(v->Str) : QString();
}

RValue BuiltinExit(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    c->SetReturnValue(*Arg(args, 0), true);
    // Only a return value whose type code lies between 0 and 7 becomes the exit code. A negative
    // code also sets the run error flag.
    if (c->ReturnValue && c->ReturnValue->Type >= 0 && c->ReturnValue->Type <= 7) {
        int code = int(c->ReturnValue->ToInt64());
        c->ExitCode = code;
        SetExitCode(code);
        if (code < 0)
            RUiAccess::Get()->SetRunErrorFlag(c, true);
    }
    // The exception unwinds the whole run, so nothing after Exit executes.
    throw EExitException();
}

RValue BuiltinTerminate(RCompile *c, RNode *call, RList *args)
{
    // Without an argument Terminate uses 1. An argument of 1 sets TerminateRequested to 2, and any
    // other value sets it to 1.
    if (args->Count == 0)
        AppendInt(args, 1);
    c->RequireScript(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    c->TerminateRequested = Arg(args, 0)->Int == 1 ? 2 : 1;
    throw EExitException();
}

RValue BuiltinSleep(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    int ms = Arg(args, 0)->Int;
    // Waits over 1000 ms handle pending events once before sleeping. A value of 0 or less does not
    // sleep.
    if (ms > 1000)
        QCoreApplication::processEvents();
    if (ms > 0)
        SleepMs(ms);
    return RValue::MakeInt(0);
}

RValue BuiltinAssert(RCompile *c, RNode *call, RList *args)
{
    // A missing message becomes an empty string. Any nonzero condition passes.
    if (args->Count == 1)
        AppendEmptyString(args);
    c->CheckArgs(call, args, nullptr, 2, RV_INT, RV_STRING);
    if (Arg(args, 0)->Int != 0)
        return RValue::MakeInt(0);
    QByteArray message = ArgText(args, 1).toUtf8();
    c->Error(call, "Assertion Failed: %s", message.constData());
}

// The shared front of Printf, Warning and StatusMessage: the formatted text,
// or null when the engine gave none.
std::unique_ptr<char[]> FormatText(RCompile *c, RNode *call, RList *args, int *length)
{
    // The unique_ptr takes ownership of the engine's buffer. When the engine gives none, it is
    // null and length stays 0.
    c->CheckArgs(call, args, nullptr, -1, RV_STRING);
    *length = 0;
    return std::unique_ptr<char[]>(FormatArgs(c, call, args, 0, length, nullptr));
}

RValue BuiltinPrintf(RCompile *c, RNode *call, RList *args)
{
    int length = 0;
    auto text = FormatText(c, call, args, &length);
    if (!text)
        return RValue::MakeInt(0);
    c->WriteOutput(1, 0, QString::fromUtf8(text.get(), length));
    // The result is the UTF-8 byte length of the formatted text, not its character count.
    return RValue::MakeInt(length);
}

RValue BuiltinWarning(RCompile *c, RNode *call, RList *args)
{
    int length = 0;
    auto text = FormatText(c, call, args, &length);
    if (text)
        ShowStatusWarning(QString::fromUtf8(text.get(), length), 2000, 0);
    return RValue::MakeInt(0);
}

RValue BuiltinStatusMessage(RCompile *c, RNode *call, RList *args)
{
    int length = 0;
    auto text = FormatText(c, call, args, &length);
    if (text)
        ShowStatusMessage(QString::fromUtf8(text.get(), length), 2000);
    return RValue::MakeInt(0);
}

RValue BuiltinRequiresFile(RCompile *c, RNode *call, RList *args)
{
    c->RequireScript(call);
    c->CheckArgs(call, args, nullptr, 0);
    if (!c->File) {
        QByteArray name = ExtractFileName(c->FileName).toUtf8();
        c->Error(call, "Script '%s' can only be executed when the script is being run on a file.",
                 name.constData());
    }
    return RValue::MakeInt(0);
}

RValue BuiltinRequiresVersion(RCompile *c, RNode *call, RList *args)
{
    // Pads one or two arguments to three with zeros. A call with no arguments is left for
    // CheckArgs to reject.
    while (args->Count >= 1 && args->Count < 3)
        AppendInt(args, 0);
    c->CheckArgs(call, args, nullptr, 3, RV_INT, RV_INT, RV_INT);
    int major = Arg(args, 0)->Int, minor = Arg(args, 1)->Int, revision = Arg(args, 2)->Int;
    // For example, asking for 17.1 errors because minor 1 is above 0, while 17.0.2 and anything
    // older pass.
    bool newer = major > VersionMajor ||
                 (major == VersionMajor &&
                  (minor > VersionMinor || (minor == VersionMinor && revision > VersionRevision)));
    if (newer)
        c->Error(call,
                 "This file requires Orvo Editor version '%d.%d.%d' or higher to be executed. "
                 "Please download the latest version to run it.",
                 major, minor, revision);
    return RValue::MakeInt(0);
}

RValue BuiltinIsNoUIMode(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(RUiAccess::Get()->IsNoUIMode() ? 1 : 0);
}

// The program starts from an argument vector, never through a shell. A
// waited-for program that cannot be started (or crashes, or outlives the
// wait) gives -1, so a failure never reads as success.
RValue BuiltinExec(RCompile *c, RNode *call, RList *args)
{
    c->RequireScript(call);
    // A two-argument call gets a wait flag of 0 appended.
    if (args->Count == 2)
        AppendInt(args, 0);
    bool withCode = args->Count == 4;
    if (withCode)
        c->CheckArgs(call, args, nullptr, 4, RV_STRING, RV_STRING, RV_INT, RV_INT | 0x1000000);
    else
        c->CheckArgs(call, args, nullptr, 3, RV_STRING, RV_STRING, RV_INT);
    QString program = ArgText(args, 0);
    QStringList arguments = SplitArguments(ArgText(args, 1));
    bool wait = Arg(args, 2)->Int != 0;
    int result;
    int exitCode = -1;
    if (wait) {
        int code = -1;
        result = RPlatform::RunProcessWait(program, arguments, QString(), ExecWaitMs, &code);
        // Any nonzero result from the wait becomes -1, and exitCode then stays -1.
        if (result == 0)
            exitCode = code;
        else
            result = -1;
    } else {
        result = RPlatform::StartProcessDetached(program, arguments, QString()) ? 0 : -1;
    }
    // The exit-code variable is written only for a waited run. A detached start leaves it
    // untouched.
    if (withCode && wait) {
        RVariable *variable = static_cast<RVariable *>(Arg(args, 3)->Ptr);
        c->LoadForChange(call, variable);
        if (!variable->Value)
            c->Error(call, "Error in function call '%s'.", call->Name);
        RValue value, converted;
        value.InitScalar(RV_INT, uint32_t(exitCode));
        // If the code cannot be converted to the variable's type, the old value is kept but still
        // written back.
        if (RValue::Convert(&converted, &value, variable->Value->Type, false) >= 0)
            *variable->Value = std::move(converted);
        c->WriteVariable(call, variable, false);
    }
    return RValue::MakeInt(result);
}

} // namespace rcontrolbuiltins

// Each name must match a row of BuiltinFunctions to be reachable, since dispatch only looks up
// table rows.
void AddControlBuiltins(RBuiltinHandlerMap &map)
{
    using namespace rcontrolbuiltins;
    map.emplace("Exit", BuiltinExit);
    map.emplace("Terminate", BuiltinTerminate);
    map.emplace("Sleep", BuiltinSleep);
    map.emplace("Assert", BuiltinAssert);
    map.emplace("Warning", BuiltinWarning);
    map.emplace("StatusMessage", BuiltinStatusMessage);
    map.emplace("Printf", BuiltinPrintf);
    map.emplace("RequiresFile", BuiltinRequiresFile);
    map.emplace("RequiresVersion", BuiltinRequiresVersion);
    map.emplace("IsNoUIMode", BuiltinIsNoUIMode);
    map.emplace("Exec", BuiltinExec);
}
