// Enum text, file names, formatted strings and regular expressions.
#include "base/containers/RList.h"
#include "base/files/RPathUtils.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RPrintf.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RType.h"
#include "lang/interp/RVariable.h"
#include <QStringList>
#include <memory>
#include <vector>

namespace {

// ---- Enum text

RValue BuiltinEnumToString(RCompile *c, RNode *call, RList *args)
{
    // Both enum forms share EnumToText; the flag selects the flags form.
    return EnumToText(c, call, args, false);
}

RValue BuiltinEnumFlagsToString(RCompile *c, RNode *call, RList *args)
{
    return EnumToText(c, call, args, true);
}

RValue BuiltinEnumStringToFlags(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    RValue result;
    // The result starts as a 64-bit zero, which is what text with no known names returns.
    result.InitScalar(RV_INT64, 0);
    QString text = args->At<RValue>(0)->ToQString(CHARSET_ANSI, false, 10);
    bool first = true;
    // Parts between '|' are trimmed, so "A | B" looks up "A" and "B"; empty and all-space parts
    // are skipped.
    for (QString part : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        // Without a type table no name can match, so the result stays 0.
        if (part.isEmpty() || !c->Types)
            continue;
        QByteArray name = part.toUtf8();
        // Every enum type is searched, and a name defined in several types contributes each of
        // those constants. Matching is by exact, case-sensitive bytes.
        for (int t = 0; t < c->Types->Count; ++t) {
            const RType *type = c->Types->At<RType>(t);
            for (const RNamedConstant *k = type->EnumConstants; k; k = k->Next) {
                if (!k->Name || !k->Value || name != k->Name)
                    continue;
                // The first match is assigned with conversion, taking its value; later matches are
                // OR-ed in, so "A|B" with A = 1 and B = 4 gives 5.
                if (first)
                    result.AssignConverted(*k->Value);
                else
                    result.OrAssign(*k->Value);
                first = false;
            }
        }
    }
    return result;
}

// ---- File names

QString TextBuiltinPath(const RValue &value, bool wide)
{
    // Wide paths are read as Unicode text and narrow ones as UTF-8; TextBuiltinString writes the
    // result back in the same form.
    return wide ? value.ToQString(CHARSET_UNICODE, false, 10) : value.Utf8ToQString();
}

RValue TextBuiltinString(const QString &text, bool wide)
{
    RValue result;
    if (wide)
        result.SetWString(text);
    else
        result.SetUtf8String(text);
    return result;
}

void TextBuiltinDefaultInt(RList *args, int count, int value)
{
    // Adds a default only when exactly count arguments are present; a call with fewer is left for
    // CheckArgs to reject.
    if (args->Count == count) {
        RValue *added = new RValue;
        added->InitScalar(RV_INT, static_cast<uint32_t>(value));
        args->Append(added);
    }
}

template<bool Wide> RValue BuiltinFileNameGetBase(RCompile *c, RNode *call, RList *args)
{
    int code = Wide ? RV_WSTRING : RV_STRING;
    // The second argument defaults to 1, which selects ExtractFileName; 0 selects
    // ExtractFileBaseName.
    TextBuiltinDefaultInt(args, 1, 1);
    c->CheckArgs(call, args, nullptr, 2, code, RV_INT);
    QString path = TextBuiltinPath(*args->At<RValue>(0), Wide);
    return TextBuiltinString(
        args->At<RValue>(1)->Int ? ExtractFileName(path) : ExtractFileBaseName(path), Wide);
}

template<bool Wide> RValue BuiltinFileNameGetExtension(RCompile *c, RNode *call, RList *args)
{
    int code = Wide ? RV_WSTRING : RV_STRING;
    c->CheckArgs(call, args, nullptr, 1, code);
    return TextBuiltinString(ExtractFileExt(TextBuiltinPath(*args->At<RValue>(0), Wide)), Wide);
}

template<bool Wide> RValue BuiltinFileNameGetPath(RCompile *c, RNode *call, RList *args)
{
    int code = Wide ? RV_WSTRING : RV_STRING;
    TextBuiltinDefaultInt(args, 1, 1);
    c->CheckArgs(call, args, nullptr, 2, code, RV_INT);
    QString path = TextBuiltinPath(*args->At<RValue>(0), Wide);
    // The flag defaults to 1 and is passed to ExtractFilePath as a bool.
    return TextBuiltinString(ExtractFilePath(path, args->At<RValue>(1)->Int != 0), Wide);
}

template<bool Wide> RValue BuiltinFileNameSetExtension(RCompile *c, RNode *call, RList *args)
{
    int code = Wide ? RV_WSTRING : RV_STRING;
    c->CheckArgs(call, args, nullptr, 2, code, code);
    QString path = TextBuiltinPath(*args->At<RValue>(0), Wide);
    QString extension = TextBuiltinPath(*args->At<RValue>(1), Wide);
    // A missing dot is added, so "txt" and ".txt" both give ".txt"; an empty extension is passed
    // on empty.
    if (!extension.isEmpty() && !extension.startsWith(QLatin1Char('.')))
        extension.prepend(QLatin1Char('.'));
    return TextBuiltinString(ChangeFileExt(path, extension), Wide);
}

// ---- Formatted strings

RValue BuiltinStr(RCompile *c, RNode *call, RList *args)
{
    // A count of -1 allows any number of arguments after the leading format string.
    c->CheckArgs(call, args, nullptr, -1, RV_STRING);
    int length = 0;
    // Formatting starts at argument 0; a null result gives an empty string.
    std::unique_ptr<char[]> text(FormatArgs(c, call, args, 0, &length, nullptr));
    RValue result;
    result.SetCString(text ? text.get() : "");
    return result;
}

RValue BuiltinSPrintf(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, -1, RV_STRING | 0x1000000, RV_STRING);
    int length = 0;
    // Here the format is argument 1, after the target buffer.
    std::unique_ptr<char[]> text(FormatArgs(c, call, args, 1, &length, nullptr));
    // When formatting gives nothing, 0 is returned and the buffer is left untouched.
    if (!text)
        return RValue::MakeInt(0);
    RValue formatted;
    formatted.SetBytes(text.get(), length, true);
    formatted.Type = RV_STRING;
    // The first argument carries the target variable in its Ptr, not a value.
    RVariable *buffer = static_cast<RVariable *>(args->At<RValue>(0)->Ptr);
    // The variable's value is loaded before the copy and written back after it; a missing value or
    // a failed copy is reported as an error.
    c->LoadForChange(call, buffer);
    if (!buffer->Value || buffer->Value->CopyCString(formatted, -1) < 0)
        c->Error(call, "Error in function call '%s'.", call->Name);
    c->WriteVariable(call, buffer, false);
    // The return is the formatted length in bytes.
    return RValue::MakeInt(length);
}

RValue BuiltinSScanf(RCompile *c, RNode *call, RList *args)
{
    // A null list counts as no arguments.
    int received = args ? args->Count : 0;
    // The type table has at least two entries, both strings; each later argument accepts any type
    // (-1).
    std::vector<int> codes(static_cast<size_t>(received < 2 ? 2 : received), -1);
    codes[0] = RV_STRING;
    codes[1] = RV_STRING;
    if (received < 2)
        c->Error(call, "Function '%s' requires at least %d arguments but only %d were received.",
                 call->Name, 2, received);
    c->CheckArgs(call, args, codes.data(), -1, -1, -1, -1, -1, -1, true);
    // The scanner stores into the variables' own values; variables on
    // document bytes get theirs for the change.
    for (int i = 2; i < received; ++i)
        c->LoadForChange(call, static_cast<RVariable *>(args->At<RValue>(i)->Ptr));
    const RValue *source = args->At<RValue>(0);
    // The input is taken up to its first zero byte; a null string gives empty input.
    QByteArray input = source->Str ? QByteArray(source->Str, source->CStrLen()) : QByteArray();
    // Values loaded for a change that is not written go again unwritten.
    auto drop = [&](int from) {
        for (int i = from; i < received; ++i) {
            RVariable *v = static_cast<RVariable *>(args->At<RValue>(i)->Ptr);
            // Only values that this call loaded are freed, so a variable that already had its own
            // value keeps it.
            if (v->Flags & VF_LOADED_FOR_CHANGE) {
                delete v->Value;
                v->Value = nullptr;
                v->Flags &= ~VF_LOADED_FOR_CHANGE;
            }
        }
    };
    int count = 0;
    try {
        // FormatArgs reads input as the scan source and returns the number of stored fields in
        // count. On an exception, every output's loaded value is dropped before the exception is
        // rethrown.
        std::unique_ptr<char[]> unused(FormatArgs(c, call, args, 1, &count, input.constData()));
    } catch (...) {
        drop(2);
        throw;
    }
    // A negative count is taken as no fields.
    if (count < 0)
        count = 0;
    // Only the first count outputs are written. With four outputs and count 2, arguments 2 and 3
    // are written, and 4 and 5 are dropped.
    for (int i = 2; i < 2 + count && i < received; ++i)
        c->WriteVariable(call, static_cast<RVariable *>(args->At<RValue>(i)->Ptr), false);
    drop(2 + count);
    return RValue::MakeInt(count);
}

// ---- Regular expressions

template<bool Wide> RValue BuiltinRegExMatch(RCompile *c, RNode *call, RList *args)
{
    // The Wide template argument selects the wide form of the shared matcher; its int result is
    // returned as is.
    return RValue::MakeInt(RegExMatch(c, call, args, Wide));
}

template<bool Wide> RValue BuiltinRegExSearch(RCompile *c, RNode *call, RList *args)
{
    return RValue::MakeInt(RegExSearch(c, call, args, Wide));
}

} // namespace

void AddTextBuiltins(RBuiltinHandlerMap &map)
{
    // Each narrow name and its W-suffixed name map to the two instantiations of one template.
    map.insert({
        {"EnumToString", BuiltinEnumToString},
        {"EnumFlagsToString", BuiltinEnumFlagsToString},
        {"EnumStringToFlags", BuiltinEnumStringToFlags},
        {"FileNameGetBase", BuiltinFileNameGetBase<false>},
        {"FileNameGetBaseW", BuiltinFileNameGetBase<true>},
        {"FileNameGetExtension", BuiltinFileNameGetExtension<false>},
        {"FileNameGetExtensionW", BuiltinFileNameGetExtension<true>},
        {"FileNameGetPath", BuiltinFileNameGetPath<false>},
        {"FileNameGetPathW", BuiltinFileNameGetPath<true>},
        {"FileNameSetExtension", BuiltinFileNameSetExtension<false>},
        {"FileNameSetExtensionW", BuiltinFileNameSetExtension<true>},
        {"Str", BuiltinStr},
        {"SPrintf", BuiltinSPrintf},
        {"SScanf", BuiltinSScanf},
        {"RegExMatch", BuiltinRegExMatch<false>},
        {"RegExMatchW", BuiltinRegExMatch<true>},
        {"RegExSearch", BuiltinRegExSearch<false>},
        {"RegExSearchW", BuiltinRegExSearch<true>},
    });
}
