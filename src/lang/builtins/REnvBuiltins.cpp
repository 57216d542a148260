// Built-ins for the program's surroundings: its arguments, environment
// variables, the working and temporary folders, permission bits of the
// document's file, the clock and the user's date formats, the running
// program's names, and the heaps of process documents (none here).
#include "base/containers/RList.h"
#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "base/files/RSystemUtils.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "document/RProcess.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RStateAccess.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "value/RValue.h"
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cstdlib>
#include <mutex>

namespace statebuiltins_env {

// Builtins return one of three string kinds, and each helper wraps a QString as one of them; this
// one keeps every character as UTF-8.
RValue Utf8(const QString &text)
{
    RValue result;
    result.SetUtf8String(text);
    return result;
}

// Goes through the local 8-bit encoding, so characters that encoding lacks do not survive; GetArg,
// GetTempDirectory and the current date texts return this kind.
RValue Local8(const QString &text)
{
    RValue result;
    result.SetCString(text.toLocal8Bit().constData());
    return result;
}

RValue Wide(const QString &text)
{
    RValue result;
    result.SetWString(text);
    return result;
}

// Reads argument i as a QString whatever its string kind. Wide strings are taken as WStrLen UTF-16
// units, and any other string as CStrLen bytes of UTF-8. A null buffer of either kind gives an
// empty string. The caller must already have checked through CheckArgs that argument i is a
// string.
QString ArgText(RList *args, int i)
{
    const RValue *v = args->At<RValue>(i);
    if (v->IsWString())
        return v->WStr
                   ? QString::fromUtf16(reinterpret_cast<const char16_t *>(v->WStr), v->WStrLen())
                   : QString();
    return v->Str ? QString::fromUtf8(v->Str, v->CStrLen()) : QString();
}

// ---- arguments and environment

RValue GetNumArgs(RCompile *c, RNode *call, RList *args)
{
    // CheckArgs with a count of 0 means the built-in takes no argument; the answer is the size of
    // the compile's argument list.
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(c->Arguments.size());
}

QString ArgumentAt(RCompile *c, RNode *call, RList *args)
{
    // The index is tested as a 64-bit value before narrowing to int, so a huge index cannot wrap
    // into range. An index outside 0..size-1 gives an empty string, not an error: with two
    // arguments, 2 and -1 both answer "".
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    Rint64 index = args->At<RValue>(0)->ToInt64();
    return index >= 0 && index < c->Arguments.size() ? c->Arguments.at(int(index)) : QString();
}

RValue GetArg(RCompile *c, RNode *call, RList *args)
{
    // Same lookup as GetArgW, returned as a local 8-bit string.
    return Local8(ArgumentAt(c, call, args));
}

RValue GetArgW(RCompile *c, RNode *call, RList *args)
{
    return Wide(ArgumentAt(c, call, args));
}

RValue GetEnv(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    // The value is returned as UTF-8, so non-ASCII values keep their characters.
    return Utf8(GetEnvironmentVariable(ArgText(args, 0)));
}

RValue SetEnv(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 2, RV_STRING, RV_STRING);
    // The environment reaches every program started later: a template
    // needs the right to write before it may change it.
    c->CheckWriteToFile(call, nullptr, nullptr, true, true, true);
    // Only a result of 0 from SetEnvironmentVariable counts as success; any other result reaches
    // the program as -1.
    return RValue::MakeInt(SetEnvironmentVariable(ArgText(args, 0), ArgText(args, 1)) == 0 ? 0 : -1);
}

// ---- folders

QString WorkingFolder()
{
    // Both working-folder getters read the folder from here, so the narrow and wide forms always
    // agree.
    return GetStartDir(true);
}

RValue GetWorkingDirectory(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return Utf8(WorkingFolder());
}

RValue GetWorkingDirectoryW(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return Wide(WorkingFolder());
}

RValue SetWorkingDirectoryAny(RCompile *c, RNode *call, RList *args, int code)
{
    // code is the string kind the argument must have, so one body serves both the narrow and the
    // wide setter.
    c->CheckArgs(call, args, nullptr, 1, code);
    QString folder = ArgText(args, 0);
    // An empty name, or a path that is not an existing folder, returns -1 and leaves the start
    // folder as it was.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return RValue::MakeInt(-1);
    SetStartDir(folder);
    return RValue::MakeInt(0);
}

RValue SetWorkingDirectory(RCompile *c, RNode *call, RList *args)
{
    return SetWorkingDirectoryAny(c, call, args, RV_STRING);
}

RValue SetWorkingDirectoryW(RCompile *c, RNode *call, RList *args)
{
    return SetWorkingDirectoryAny(c, call, args, RV_WSTRING);
}

QString TempFolder()
{
    // The configured temporary folder is used when a configuration exists and names one; otherwise
    // GetTempDir supplies it.
    QString folder = gConfig ? gConfig->GetTempDirectory(true) : QString();
    if (folder.isEmpty())
        folder = GetTempDir(false, false);
    // A trailing slash is added so callers can append a file name directly: "/tmp" becomes
    // "/tmp/".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

RValue GetTempDirectory(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return Local8(TempFolder());
}

RValue GetTempFileName(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    QString folder = TempFolder();
    // The folder is created first so that the existence test below looks in a real folder; a
    // failure to create it is not reported.
    QDir().mkpath(folder);
    // The generator is seeded once per process, on the first request from any thread, so later
    // calls never reseed it.
    static std::once_flag seeded;
    std::call_once(seeded, [] { SeedRandom(); });
    QString name;
    // The folder holds at most 10000 such names; past that the last one
    // tried is returned rather than looping for ever.
    for (int tries = 0; tries < 100000; ++tries) {
        // A candidate is the folder, "Orvo", a number from RandomInt(10000) and ".tmp". The first
        // candidate not present on disk is kept. The name is only tested; no file is created here.
        name = folder + QStringLiteral("Orvo") + QString::number(RandomInt(10000)) +
               QStringLiteral(".tmp");
        if (!QFileInfo::exists(name))
            break;
    }
    return Utf8(name);
}

// ---- file attributes

RValue GetFileAttributesUnix(RCompile *c, RNode *call, RList *args)
{
    // The document check comes before the argument check. The attributes are read by the
    // document's file name.
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(GetUnixFileAttributes(c->File->Name()));
}

RValue SetFileAttributesUnix(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    // Changing the attributes needs the same write right as changing the environment.
    c->CheckWriteToFile(call, nullptr, nullptr, true, true, true);
    // Only the low 16 bits are passed on: 0x1A1ED becomes 0xA1ED. The result is 1 when
    // SetUnixFileAttributes reports success and 0 otherwise.
    const int attributes = static_cast<int>(args->At<RValue>(0)->ToInt64()) & 0xFFFF;
    return RValue::MakeInt(SetUnixFileAttributes(c->File->Name(), attributes) ? 1 : 0);
}

RValue GetFileAttributesWin(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(GetWindowsFileAttributes(c->File->Name()));
}

RValue SetFileAttributesWin(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    // The value is passed on unmasked, and the setter's own result is returned unchanged.
    return RValue::MakeInt(SetWindowsFileAttributes(
        c->File->Name(), static_cast<int>(args->At<RValue>(0)->ToInt64())));
}

// ---- clock and formats

QString DateFormatSetting()
{
    // Without a configuration, the fallbacks equal the formats GetCurrentDate and GetCurrentTime
    // use when called with no argument.
    return gConfig ? gConfig->GetDateFormat() : QStringLiteral("MM/dd/yyyy");
}

QString TimeFormatSetting()
{
    return gConfig ? gConfig->GetTimeFormat() : QStringLiteral("hh:mm:ss");
}

// When the call has no argument, a string holding defaultFormat is appended to args before the
// check. CheckArgs therefore sees exactly one string in both cases.
RValue CurrentDateText(RCompile *c, RNode *call, RList *args, const char *defaultFormat)
{
    if (args->Count == 0) {
        RValue *format = new RValue;
        format->SetCString(defaultFormat);
        args->Append(format);
    }
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    QString format = ArgText(args, 0);
    // An explicitly empty format gives an empty text; the default format is not used then.
    if (format.isEmpty())
        return Local8(QString());
    // QLocale::c() formats the current local time with English month and day names whatever the
    // user's locale, so "MMM" always gives names such as "Jan".
    return Local8(QLocale::c().toString(QDateTime::currentDateTime(), format));
}

RValue GetCurrentDate(RCompile *c, RNode *call, RList *args)
{
    return CurrentDateText(c, call, args, "MM/dd/yyyy");
}

RValue GetCurrentTime(RCompile *c, RNode *call, RList *args)
{
    return CurrentDateText(c, call, args, "hh:mm:ss");
}

RValue BuiltinCurrentDateTime(RCompile *c, RNode *call, RList *args)
{
    return CurrentDateText(c, call, args, "MM/dd/yyyy hh:mm:ss");
}

RValue GetDefaultDateFormat(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return Utf8(DateFormatSetting());
}

RValue GetDefaultTimeFormat(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return Utf8(TimeFormatSetting());
}

RValue GetDefaultDateTimeFormat(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    // The two settings are joined by one space, for example "MM/dd/yyyy hh:mm:ss" when no
    // configuration exists.
    return Utf8(DateFormatSetting() + QLatin1Char(' ') + TimeFormatSetting());
}

// ---- names of the running program

QString ScriptPath(RCompile *c, RNode *call, RList *args)
{
    // The script check comes first, then the check for no arguments. The answer is the compile's
    // FileName, the whole path of the file it runs.
    c->RequireScript(call);
    c->CheckArgs(call, args, nullptr, 0);
    return c->FileName;
}

RValue GetScriptName(RCompile *c, RNode *call, RList *args)
{
    // The name form goes through ExtractFileName; the FileName built-ins return the whole path.
    return Utf8(ExtractFileName(ScriptPath(c, call, args)));
}

RValue GetScriptNameW(RCompile *c, RNode *call, RList *args)
{
    return Wide(ExtractFileName(ScriptPath(c, call, args)));
}

RValue GetScriptFileName(RCompile *c, RNode *call, RList *args)
{
    return Utf8(ScriptPath(c, call, args));
}

RValue GetScriptFileNameW(RCompile *c, RNode *call, RList *args)
{
    return Wide(ScriptPath(c, call, args));
}

QString TemplatePath(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    // A template run answers its own FileName. A script run answers the template of the page it
    // works on. With no page, the answer is empty.
    if (c->RunMode == RUN_TEMPLATE)
        return c->FileName;
    return c->Page ? RStateAccess::Get()->PageTemplateFileName(c->Page) : QString();
}

RValue GetTemplateName(RCompile *c, RNode *call, RList *args)
{
    return Utf8(ExtractFileName(TemplatePath(c, call, args)));
}

RValue GetTemplateNameW(RCompile *c, RNode *call, RList *args)
{
    return Wide(ExtractFileName(TemplatePath(c, call, args)));
}

RValue GetTemplateFileName(RCompile *c, RNode *call, RList *args)
{
    return Utf8(TemplatePath(c, call, args));
}

RValue GetTemplateFileNameW(RCompile *c, RNode *call, RList *args)
{
    return Wide(TemplatePath(c, call, args));
}

// ---- process heaps of a process document (defaults for any other)

// The process of the run's document after the argument and document checks.
const RProcess *HeapCheck(RCompile *c, RNode *call, RList *args, int code)
{
    // A negative code means the built-in takes no argument; any other code requires exactly one
    // argument of that kind. Arguments are checked before the document.
    if (code < 0)
        c->CheckArgs(call, args, nullptr, 0);
    else
        c->CheckArgs(call, args, nullptr, 1, code);
    c->RequireFile(call);
    // A null File gives null, and every caller turns that into its default answer.
    return c->File ? c->File->Process() : nullptr;
}

const RProcessHeap *HeapArg(const RProcess *p, RList *args)
{
    // Argument 0 is read as Int. No process, or an index outside 0..count-1, gives null: a process
    // with 5 heaps answers the defaults for index 5 and for -1.
    const int i = Arg(args, 0)->Int;
    return p && i >= 0 && i < p->GetHeapCount() ? &p->GetHeap(i) : nullptr;
}

RValue ProcessGetNumHeaps(RCompile *c, RNode *call, RList *args)
{
    const RProcess *p = HeapCheck(c, call, args, -1);
    // A document that is not a process reports 0 heaps.
    return RValue::MakeInt(p ? p->GetHeapCount() : 0);
}

RValue ProcessGetHeapStartAddress(RCompile *c, RNode *call, RList *args)
{
    const RProcessHeap *h = HeapArg(HeapCheck(c, call, args, RV_INT), args);
    // -1 marks a missing heap here and in the other heap queries.
    return RValue::MakeInt64(h ? h->start : -1);
}

RValue ProcessGetHeapSize(RCompile *c, RNode *call, RList *args)
{
    const RProcessHeap *h = HeapArg(HeapCheck(c, call, args, RV_INT), args);
    return RValue::MakeInt(h ? int32_t(h->size) : -1);
}

RValue ProcessGetHeapLocalAddress(RCompile *c, RNode *call, RList *args)
{
    const RProcessHeap *h = HeapArg(HeapCheck(c, call, args, RV_INT), args);
    return RValue::MakeInt64(h ? h->localStart : -1);
}

RValue ProcessGetHeapModule(RCompile *c, RNode *call, RList *args)
{
    const RProcess *p = HeapCheck(c, call, args, RV_INT);
    const RProcessHeap *h = HeapArg(p, args);
    // The module name comes back as a wide string, or empty when the heap does not exist.
    return Wide(h ? p->GetHeapModuleName(*h) : QString());
}

RValue ProcessHeapToLocalAddress(RCompile *c, RNode *call, RList *args)
{
    const RProcess *p = HeapCheck(c, call, args, RV_INT64);
    // The process does the conversion; without a process the answer is -1.
    return RValue::MakeInt64(p ? p->HeapToLocalAddress(Arg(args, 0)->Int64) : -1);
}

RValue ProcessLocalToHeapAddress(RCompile *c, RNode *call, RList *args)
{
    const RProcess *p = HeapCheck(c, call, args, RV_INT64);
    return RValue::MakeInt64(p ? p->LocalToHeapAddress(Arg(args, 0)->Int64) : -1);
}

} // namespace statebuiltins_env

// Registers each built-in under the name programs call it by. GetCurrentDateTime maps to
// BuiltinCurrentDateTime, and every other name equals its handler's name.
void AddEnvBuiltins(RBuiltinHandlerMap &map)
{
    using namespace statebuiltins_env;
    map.emplace("GetNumArgs", &GetNumArgs);
    map.emplace("GetArg", &GetArg);
    map.emplace("GetArgW", &GetArgW);
    map.emplace("GetEnv", &GetEnv);
    map.emplace("SetEnv", &SetEnv);
    map.emplace("GetWorkingDirectory", &GetWorkingDirectory);
    map.emplace("GetWorkingDirectoryW", &GetWorkingDirectoryW);
    map.emplace("SetWorkingDirectory", &SetWorkingDirectory);
    map.emplace("SetWorkingDirectoryW", &SetWorkingDirectoryW);
    map.emplace("GetTempDirectory", &GetTempDirectory);
    map.emplace("GetTempFileName", &GetTempFileName);
    map.emplace("GetFileAttributesUnix", &GetFileAttributesUnix);
    map.emplace("SetFileAttributesUnix", &SetFileAttributesUnix);
    map.emplace("GetFileAttributesWin", &GetFileAttributesWin);
    map.emplace("SetFileAttributesWin", &SetFileAttributesWin);
    map.emplace("GetCurrentDate", &GetCurrentDate);
    map.emplace("GetCurrentTime", &GetCurrentTime);
    map.emplace("GetCurrentDateTime", &BuiltinCurrentDateTime);
    map.emplace("GetDefaultDateFormat", &GetDefaultDateFormat);
    map.emplace("GetDefaultTimeFormat", &GetDefaultTimeFormat);
    map.emplace("GetDefaultDateTimeFormat", &GetDefaultDateTimeFormat);
    map.emplace("GetScriptName", &GetScriptName);
    map.emplace("GetScriptNameW", &GetScriptNameW);
    map.emplace("GetScriptFileName", &GetScriptFileName);
    map.emplace("GetScriptFileNameW", &GetScriptFileNameW);
    map.emplace("GetTemplateName", &GetTemplateName);
    map.emplace("GetTemplateNameW", &GetTemplateNameW);
    map.emplace("GetTemplateFileName", &GetTemplateFileName);
    map.emplace("GetTemplateFileNameW", &GetTemplateFileNameW);
    map.emplace("ProcessGetNumHeaps", &ProcessGetNumHeaps);
    map.emplace("ProcessGetHeapStartAddress", &ProcessGetHeapStartAddress);
    map.emplace("ProcessGetHeapSize", &ProcessGetHeapSize);
    map.emplace("ProcessGetHeapLocalAddress", &ProcessGetHeapLocalAddress);
    map.emplace("ProcessGetHeapModule", &ProcessGetHeapModule);
    map.emplace("ProcessHeapToLocalAddress", &ProcessHeapToLocalAddress);
    map.emplace("ProcessLocalToHeapAddress", &ProcessLocalToHeapAddress);
}
