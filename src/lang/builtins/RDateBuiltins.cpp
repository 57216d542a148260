// Date, time and GUID values to text and back.
#include "base/containers/RList.h"
#include "base/text/RDateTime.h"
#include "base/text/RGuid.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include <QByteArray>
#include <cstring>

namespace {

// The text built-ins write into this much; the formatters stop short of it.
enum { DateBuiltinTextSize = 512 };

// A char string value's text before its first zero.
QByteArray DateBuiltinText(const RValue &value)
{
    // A value that is not a char string, or has no storage, yields empty text. A format read this
    // way is then empty.
    if (!value.IsCString() || !value.Str)
        return QByteArray();
    return QByteArray(value.Str, value.CStrLen());
}

void DateBuiltinDefaultFormat(RList *args, int count, const char *format)
{
    // The default is added only when exactly the format argument is missing.
    if (args->Count == count) {
        RValue *text = new RValue;
        text->SetCString(format);
        args->Append(text);
    }
}

using RDateFormatter = void (*)(char *buffer, const RValue &value, const char *format);

// The formatter writes into a fixed buffer of DateBuiltinTextSize bytes. The first argument is
// checked against Code, the second as the format string.
template<int Code, RDateFormatter Formatter>
RValue BuiltinDateToString(RCompile *c, RNode *call, RList *args, const char *defaultFormat)
{
    DateBuiltinDefaultFormat(args, 1, defaultFormat);
    c->CheckArgs(call, args, nullptr, 2, Code, RV_STRING);
    QByteArray format = DateBuiltinText(*args->At<RValue>(1));
    char buffer[DateBuiltinTextSize];
    // Starting with a zero keeps the result empty if the formatter writes nothing.
    buffer[0] = 0;
    Formatter(buffer, *args->At<RValue>(0), format.constData());
    RValue result;
    result.SetCString(buffer);
    return result;
}

// Each adapter hands its formatter the payload field that matches its type code.
void FormatDosDateValue(char *buffer, const RValue &v, const char *format)
{
    FormatDosDate(buffer, v.UShort, format, DateBuiltinTextSize);
}
void FormatDosTimeValue(char *buffer, const RValue &v, const char *format)
{
    FormatDosTime(buffer, v.UShort, format, DateBuiltinTextSize);
}
void FormatFileTimeOf(char *buffer, const RValue &v, const char *format)
{
    FormatFileTimeValue(buffer, v.UInt64, format, DateBuiltinTextSize);
}
void FormatOleTimeValue(char *buffer, const RValue &v, const char *format)
{
    // This formatter takes the format before the value.
    FormatOleTime(buffer, format, v.Double, DateBuiltinTextSize);
}
void FormatTimeTValue(char *buffer, const RValue &v, const char *format)
{
    FormatTimeT(buffer, v.UInt, format, DateBuiltinTextSize);
}
void FormatTime64Value(char *buffer, const RValue &v, const char *format)
{
    FormatTime64(buffer, v.Int64, format, DateBuiltinTextSize);
}

// Default formats, used when the program gives none.
const char DateBuiltinDate[] = "MM/dd/yyyy";
const char DateBuiltinTime[] = "hh:mm:ss";
const char DateBuiltinDateTime[] = "MM/dd/yyyy hh:mm:ss";

RValue BuiltinDosDateToString(RCompile *c, RNode *call, RList *args)
{
    return BuiltinDateToString<RV_DOSDATE, FormatDosDateValue>(c, call, args, DateBuiltinDate);
}
RValue BuiltinDosTimeToString(RCompile *c, RNode *call, RList *args)
{
    return BuiltinDateToString<RV_DOSTIME, FormatDosTimeValue>(c, call, args, DateBuiltinTime);
}
RValue BuiltinFileTimeToString(RCompile *c, RNode *call, RList *args)
{
    return BuiltinDateToString<RV_FILETIME, FormatFileTimeOf>(c, call, args, DateBuiltinDateTime);
}
RValue BuiltinOleTimeToString(RCompile *c, RNode *call, RList *args)
{
    return BuiltinDateToString<RV_OLETIME, FormatOleTimeValue>(c, call, args, DateBuiltinDateTime);
}
RValue BuiltinTimeTToString(RCompile *c, RNode *call, RList *args)
{
    return BuiltinDateToString<RV_TIME_T, FormatTimeTValue>(c, call, args, DateBuiltinDateTime);
}
RValue BuiltinTime64TToString(RCompile *c, RNode *call, RList *args)
{
    return BuiltinDateToString<RV_TIME64_T, FormatTime64Value>(c, call, args, DateBuiltinDateTime);
}

// Reads the text into the payload of a value of the code: 0 or -1.
using RDateReader = int (*)(const char *text, const char *format, RValue *out);

template<int Code, RDateReader Reader>
RValue BuiltinStringToDate(RCompile *c, RNode *call, RList *args, const char *defaultFormat)
{
    // The format is the third argument, defaulted when exactly two are given.
    DateBuiltinDefaultFormat(args, 2, defaultFormat);
    c->CheckArgs(call, args, nullptr, 3, RV_STRING, Code | 0x1000000, RV_STRING);
    QByteArray text = DateBuiltinText(*args->At<RValue>(0));
    QByteArray format = DateBuiltinText(*args->At<RValue>(2));
    // The second argument was checked as a reference, so its Ptr is read as the variable.
    RVariable *variable = static_cast<RVariable *>(args->At<RValue>(1)->Ptr);
    // Only the variable's own value takes the result; a variable on
    // document bytes has none and reports the failure.
    if (!variable->Value)
        return RValue::MakeInt(-1);
    // Parsing goes into a fresh value, so the variable is untouched when the text does not parse.
    RValue read;
    read.InitScalar(Code, 0);
    if (Reader(text.constData(), format.constData(), &read) != 0)
        return RValue::MakeInt(-1);
    *variable->Value = read;
    return RValue::MakeInt(0);
}

// Each reader parses into the payload field that matches its type code and returns the parser's
// result.
int ReadDosDateValue(const char *text, const char *format, RValue *out)
{
    return ParseDosDate(text, &out->UShort, format);
}
int ReadDosTimeValue(const char *text, const char *format, RValue *out)
{
    return ParseDosTime(text, &out->UShort, format);
}
int ReadFileTimeValue(const char *text, const char *format, RValue *out)
{
    return ParseFileTime(text, &out->UInt64, format);
}
int ReadOleTimeValue(const char *text, const char *format, RValue *out)
{
    return ParseOleTime(text, &out->Double, format);
}
int ReadTimeTValue(const char *text, const char *format, RValue *out)
{
    return ParseTimeT(text, &out->UInt, format);
}
int ReadTime64Value(const char *text, const char *format, RValue *out)
{
    return ParseTime64(text, &out->Int64, format);
}

RValue BuiltinStringToDosDate(RCompile *c, RNode *call, RList *args)
{
    return BuiltinStringToDate<RV_DOSDATE, ReadDosDateValue>(c, call, args, DateBuiltinDate);
}
RValue BuiltinStringToDosTime(RCompile *c, RNode *call, RList *args)
{
    return BuiltinStringToDate<RV_DOSTIME, ReadDosTimeValue>(c, call, args, DateBuiltinTime);
}
RValue BuiltinStringToFileTime(RCompile *c, RNode *call, RList *args)
{
    return BuiltinStringToDate<RV_FILETIME, ReadFileTimeValue>(c, call, args, DateBuiltinDateTime);
}
RValue BuiltinStringToOleTime(RCompile *c, RNode *call, RList *args)
{
    return BuiltinStringToDate<RV_OLETIME, ReadOleTimeValue>(c, call, args, DateBuiltinDateTime);
}
RValue BuiltinStringToTimeT(RCompile *c, RNode *call, RList *args)
{
    return BuiltinStringToDate<RV_TIME_T, ReadTimeTValue>(c, call, args, DateBuiltinDateTime);
}
RValue BuiltinStringToTime64T(RCompile *c, RNode *call, RList *args)
{
    return BuiltinStringToDate<RV_TIME64_T, ReadTime64Value>(c, call, args, DateBuiltinDateTime);
}

RValue BuiltinGUIDToString(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_UCHAR_ARRAY);
    const RValue *guid = args->At<RValue>(0);
    RValue result;
    // An array of fewer than 16 bytes gives an empty string rather than an error.
    if (guid->Length < 16 || !guid->Ptr)
        result.SetCString("");
    else
        result.SetCString(
            GuidToString(static_cast<const uint8_t *>(guid->Ptr)).toUtf8().constData());
    return result;
}

RValue BuiltinStringToGUID(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 2, RV_STRING, RV_UCHAR_ARRAY | 0x1000000);
    RVariable *variable = static_cast<RVariable *>(args->At<RValue>(1)->Ptr);
    RValue *guid = variable->Value;
    // A target without its own value, or shorter than 16 bytes, gives -1 and is left unchanged.
    if (!guid || guid->Length < 16 || !guid->Ptr)
        return RValue::MakeInt(-1);
    // Zeroed first, so the bytes copied below are defined even if the parser writes none.
    uint8_t bytes[16] = {};
    int result = StringToGuid(QString::fromUtf8(DateBuiltinText(*args->At<RValue>(0))), bytes);
    // The 16 bytes are copied whatever StringToGuid returns; its result goes back to the program.
    memcpy(guid->Ptr, bytes, 16);
    return RValue::MakeInt(result);
}

} // namespace

// Registers each date, time and GUID built-in under its program name.
void AddDateBuiltins(RBuiltinHandlerMap &map)
{
    map.insert({
        {"DosDateToString", BuiltinDosDateToString},
        {"DosTimeToString", BuiltinDosTimeToString},
        {"FileTimeToString", BuiltinFileTimeToString},
        {"OleTimeToString", BuiltinOleTimeToString},
        {"TimeTToString", BuiltinTimeTToString},
        {"Time64TToString", BuiltinTime64TToString},
        {"StringToDosDate", BuiltinStringToDosDate},
        {"StringToDosTime", BuiltinStringToDosTime},
        {"StringToFileTime", BuiltinStringToFileTime},
        {"StringToOleTime", BuiltinStringToOleTime},
        {"StringToTimeT", BuiltinStringToTimeT},
        {"StringToTime64T", BuiltinStringToTime64T},
        {"GUIDToString", BuiltinGUIDToString},
        {"StringToGUID", BuiltinStringToGUID},
    });
}
