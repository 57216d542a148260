// Checksums, comparison, histograms, byte operations and sorting from
// programs: each call runs its engine synchronously on the compile's thread.
#include "analysis/RChecksum.h"
#include "analysis/RCompare.h"
#include "analysis/RFileByteSource.h"
#include "analysis/RHistogram.h"
#include "base/RRangeMath.h"
#include "base/containers/RList.h"
#include "base/threads/RProgress.h"
#include "datatools/RByteOperation.h"
#include "document/RDataPage.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RTextPageAccess.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RResultStructs.h"
#include "lang/interp/RType.h"
#include "lang/interp/RVariable.h"
#include "texttools/RSort.h"
#include "value/RValue.h"
#include <algorithm>
#include <cstring>

// Character-set code of the program's page, handed to the histogram engine below.
int ProgramPageCharSet(RCompile *c);

// After a long engine run the program's own progress display starts again.
void RestoreRunProgress(RCompile *c)
{
    RProgress *progress = RProgress::GetForThread();
    // Acts only when the thread's progress display is the run's own and has stopped without a
    // cancel, so a cancelled run or another display is left alone.
    if (!progress || progress != c->RunProgress || progress->IsRunning() || progress->IsCancelled())
        return;
    // A template run restarts against the document's size (0 without a document) and resumes at
    // its current position; other runs restart with 0.
    if (c->RunMode == RUN_TEMPLATE) {
        progress->Start(c->File ? c->File->Size() : 0);
        progress->Update(c->Position);
    } else {
        progress->Start(0);
    }
}

namespace rtoolbuiltins {

// Or-ed onto a type code, asks CheckArgs for a variable reference of that type; the argument's Ptr
// is then taken as the RVariable.
enum : int { RefCode = 0x1000000 };

// Adds an omitted trailing argument as a scalar of the given type code built from payload, so
// CheckArgs then sees a full list.
void AppendDefault(RList *args, int code, uint64_t payload)
{
    RValue *value = new RValue;
    value->InitScalar(code, payload);
    args->Append(value);
}

// The default for an omitted string argument.
void AppendEmptyString(RList *args)
{
    RValue *value = new RValue;
    value->SetCString("");
    args->Append(value);
}

// A document range from a relative start and a size (0: to the end), cut at
// the visible end. False when the start lies outside the document.
bool ResolveRange(RCompile *c, Rint64 start, Rint64 size, Rint64 *absolute, Rint64 *length)
{
    // Without a document end is 0, so any range then clips to length 0.
    Rint64 end = c->File ? c->GetFileEnd() : 0;
    *absolute = RangeEnd(c->StartOffset, start);
    // Size 0 means to the end, measured from the relative start: with a 1000-byte document and
    // start 100, size becomes 900.
    if (size == 0)
        size = (c->File ? c->File->Size() : 0) - start;
    // A negative absolute start, a negative size, or size 0 with a start past the document's size
    // fails with length 0.
    if (*absolute < 0 || size < 0) {
        *length = 0;
        return false;
    }
    // Clips to the visible end: end 1000, absolute 900 and size 200 give length 100; a start at or
    // past end gives length 0 yet still succeeds.
    if (*absolute + size > end)
        size = std::max<Rint64>(0, end - *absolute);
    *length = size;
    return true;
}

RValue BuiltinChecksum(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    // Omitted arguments default to start 0 and size 0 (the whole remaining document), then -1 for
    // the last two, so CheckArgs always sees five.
    if (args->Count < 2)
        AppendDefault(args, RV_INT64, 0);
    if (args->Count < 3)
        AppendDefault(args, RV_INT64, 0);
    if (args->Count < 4)
        AppendDefault(args, RV_INT64, uint64_t(-1));
    if (args->Count < 5)
        AppendDefault(args, RV_INT64, uint64_t(-1));
    c->CheckArgs(call, args, nullptr, 5, RV_INT, RV_INT64, RV_INT64, RV_INT64, RV_INT64);
    Rint64 start = 0, size = 0;
    ResolveRange(c, Arg(args, 1)->Int64, Arg(args, 2)->Int64, &start, &size);
    RFileByteSource source(c->File);
    QByteArray text;
    // The engine writes its result as hex text; the document form passes no buffer and an empty
    // string.
    int rc = ChecksumAlgText(Arg(args, 0)->UInt, &source, start, size, nullptr, QString(),
                             Arg(args, 3)->Int64, Arg(args, 4)->Int64, &text);
    RestoreRunProgress(c);
    // A negative engine code is returned unchanged as the function's value.
    if (rc < 0)
        return RValue::MakeInt64(rc);
    QByteArray bytes = RChecksum::ParseHexBytes(text.constData());
    // More than eight bytes cannot fit the 64-bit result and raise the script error.
    if (bytes.size() > 8)
        c->Error(call, "Overflow in converting checksum result. Use alternate checksum functions.");
    // Folds the bytes big-endian: bytes 12 34 become 0x1234.
    uint64_t value = 0;
    for (char b : bytes)
        value = (value << 8) | uint8_t(b);
    return RValue::MakeInt64(Rint64(value));
}

// The checksum functions that fill a variable: text or bytes, of a document
// range or of a buffer.
RValue ChecksumIntoVariable(RCompile *c, RNode *call, RList *args, bool bytesWanted,
                            bool fromBuffer)
{
    c->RequireFile(call);
    // The buffer forms need their buffer and size given; only the document forms default start and
    // size to 0.
    if (!fromBuffer) {
        if (args->Count < 3)
            AppendDefault(args, RV_INT64, 0);
        if (args->Count < 4)
            AppendDefault(args, RV_INT64, 0);
    }
    // Slot 4 defaults to an empty string and slots 5 and 6 to -1, as in Checksum.
    if (args->Count < 5)
        AppendEmptyString(args);
    if (args->Count < 6)
        AppendDefault(args, RV_INT64, uint64_t(-1));
    if (args->Count < 7)
        AppendDefault(args, RV_INT64, uint64_t(-1));
    // Argument 1 must be a variable reference, a char array for the byte forms and a string
    // otherwise; argument 2 is a string in the buffer forms.
    int resultCode = RefCode | (bytesWanted ? RV_UCHAR_ARRAY : RV_STRING);
    int codes[7] = {RV_INT,   resultCode, fromBuffer ? RV_STRING : RV_INT64, RV_INT64, RV_STRING,
                    RV_INT64, RV_INT64};
    c->CheckArgs(call, args, codes, 7);
    RVariable *variable = static_cast<RVariable *>(Arg(args, 1)->Ptr);
    // The variable is loaded for change here and written back at the end, even when the engine
    // failed.
    c->LoadForChange(call, variable);
    RValue *target = variable->Value;
    if (!target)
        c->Error(call, "For function '%s', argument %d was an incompatible type.", call->Name, 2);
    Rint64 start = 0, size = 0;
    const uint8_t *buffer = nullptr;
    // Start stays 0 in the buffer forms; size 0 means the document's size, then it is cut to what
    // lies between StartOffset and the visible end and to the buffer's Length (0 when it has no
    // Ptr).
    if (fromBuffer) {
        const RValue *data = Arg(args, 2);
        size = Arg(args, 3)->Int64;
        if (size == 0)
            size = c->File->Size();
        size = std::min<Rint64>(size, c->GetFileEnd() - c->StartOffset);
        // Never past the buffer's end.
        size = std::max<Rint64>(0, std::min<Rint64>(size, data->Ptr ? data->Length : 0));
        buffer = reinterpret_cast<const uint8_t *>(data->Str);
        // A buffer without storage is replaced by one static zero byte so the engine never
        // receives null.
        if (!buffer) {
            static const uint8_t none = 0;
            buffer = &none;
        }
    } else {
        ResolveRange(c, Arg(args, 2)->Int64, Arg(args, 3)->Int64, &start, &size);
    }
    RFileByteSource source(c->File);
    QByteArray text;
    int rc = ChecksumAlgText(Arg(args, 0)->UInt, &source, start, size, buffer,
                             Arg(args, 4)->Utf8ToQString(), Arg(args, 5)->Int64,
                             Arg(args, 6)->Int64, &text);
    // On failure the negative engine code is returned and the variable keeps its contents.
    int result = rc;
    if (rc >= 0) {
        if (!bytesWanted) {
            int length = int(text.size());
            // A string target too short for the text plus its terminator grows: 40 hex characters
            // into a 16-element string reallocate it to 41 elements, and ArrayCount follows.
            if (length >= target->Length) {
                target->AllocArray(target->Type, length + 1, false);
                variable->ArrayCount = length + 1;
            }
            std::memcpy(target->Str, text.constData(), size_t(length));
            target->Str[length] = 0;
            // The string forms return the text length including the terminator, 41 in the example
            // above.
            result = length + 1;
        } else {
            QByteArray bytes = RChecksum::ParseHexBytes(text.constData());
            // Byte targets are never grown; fewer elements than result bytes, or no storage, raise
            // the overflow error.
            if (target->Length < bytes.size() || (bytes.size() > 0 && !target->Ptr))
                c->Error(call, "Overflow in converting checksum result.");
            if (!bytes.isEmpty())
                std::memcpy(target->Str, bytes.constData(), size_t(bytes.size()));
            // The byte forms return the number of bytes written.
            result = int(bytes.size());
        }
    }
    c->WriteVariable(call, variable, false);
    RestoreRunProgress(c);
    return RValue::MakeInt(result);
}

RValue BuiltinChecksumAlgStr(RCompile *c, RNode *call, RList *args)
{
    return ChecksumIntoVariable(c, call, args, false, false);
}

RValue BuiltinChecksumAlgBytes(RCompile *c, RNode *call, RList *args)
{
    return ChecksumIntoVariable(c, call, args, true, false);
}

RValue BuiltinChecksumAlgArrayStr(RCompile *c, RNode *call, RList *args)
{
    return ChecksumIntoVariable(c, call, args, false, true);
}

RValue BuiltinChecksumAlgArrayBytes(RCompile *c, RNode *call, RList *args)
{
    return ChecksumIntoVariable(c, call, args, true, true);
}

RValue BuiltinCompare(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    // Defaults for arguments 3 to 10 in order: both starts and sizes 0, then 1, 10000, 8 and 512.
    const uint64_t defaults[8] = {0, 0, 0, 0, 1, 10000, 8, 512};
    const int defaultCodes[8] = {RV_INT64, RV_INT64, RV_INT64, RV_INT64,
                                 RV_INT,   RV_INT64, RV_INT64, RV_INT64};
    // Defaults are appended only once the mode and both file numbers are present; fewer arguments
    // reach CheckArgs as they are.
    while (args->Count >= 3 && args->Count < 11)
        AppendDefault(args, defaultCodes[args->Count - 3], defaults[args->Count - 3]);
    int codes[11] = {RV_INT,   RV_INT,   RV_INT, RV_INT64, RV_INT64, RV_INT64,
                     RV_INT64, RV_INT64, RV_INT, RV_INT64, RV_INT64};
    c->CheckArgs(call, args, codes, 11);
    // Other open documents are outside a template's own file.
    c->CheckReadPermission(call, true);
    // File numbers go through the text page access; the default access knows only number 0, the
    // compile's own document.
    RFile *a = RTextPageAccess::Get()->FileOfNumber(c, Arg(args, 1)->Int);
    if (!a)
        c->Error(call, "Invalid file number 1.");
    RFile *b = RTextPageAccess::Get()->FileOfNumber(c, Arg(args, 2)->Int);
    if (!b)
        c->Error(call, "Invalid file number 2.");
    Rint64 startA = Arg(args, 3)->Int64, sizeA = Arg(args, 4)->Int64;
    Rint64 startB = Arg(args, 5)->Int64, sizeB = Arg(args, 6)->Int64;
    // Size 0 takes the document's full size as the length.
    if (sizeA == 0)
        sizeA = a->Size();
    if (sizeB == 0)
        sizeB = b->Size();
    RResultStruct result(c, call, "TCompareResults");
    RFileByteSource sourceA(a), sourceB(b);
    RCompare compare;
    // Argument 0 of 1 selects engine mode 1 and any other value mode 2; argument 7 of 0 is passed
    // as 1 and any other as 0; arguments 8, 9 and 10 follow in order.
    int rc = compare.CompareFiles(Arg(args, 0)->Int == 1 ? 1 : 2, &sourceA, &sourceB, startA, sizeA,
                                  startB, sizeB, Arg(args, 8)->Int64, Arg(args, 9)->Int64,
                                  Arg(args, 10)->Int64, Arg(args, 7)->Int == 0 ? 1 : 0, 0);
    // A failed compare, or one with no record list, yields a result with count 0 and no records.
    int count = rc >= 0 && compare.records ? compare.records->Count : 0;
    result.AddInt(nullptr, "count", count);
    for (int i = 0; i < count; ++i) {
        const RCompareRecord *record = compare.records->At<RCompareRecord>(i);
        // Each difference becomes one element of the record array, in the order the engine listed
        // it.
        RVariable *element = result.AddElement(nullptr, "record", i);
        result.AddInt(element, "type", record->type);
        result.AddInt64(element, "startA", record->startA);
        result.AddInt64(element, "sizeA", record->sizeA);
        result.AddInt64(element, "startB", record->startB);
        result.AddInt64(element, "sizeB", record->sizeB);
    }
    return result.Result();
}

RValue BuiltinHistogram(RCompile *c, RNode *call, RList *args)
{
    // Argument 2 must be a variable reference to an int64 array.
    c->CheckArgs(call, args, nullptr, 3, RV_INT64, RV_INT64, RefCode | (RV_ARRAY + RV_INT64));
    RVariable *variable = static_cast<RVariable *>(Arg(args, 2)->Ptr);
    c->LoadForChange(call, variable);
    RValue *target = variable->Value;
    // The array needs at least 256 elements with storage, one count per byte value.
    if (!target || target->Length < 256 || !target->Ptr)
        c->Error(call, "Array not big enough to hold histogram.");
    Rint64 start = RangeEnd(c->StartOffset, Arg(args, 0)->Int64);
    Rint64 size = Arg(args, 1)->Int64;
    Rint64 end = c->File ? c->GetFileEnd() : 0;
    // A range running past the visible end is cut to end - start.
    if (RangeEnd(start, size) > end)
        size = end - start;
    // -1 stays the result without a document, when the engine fails or when it returns fewer than
    // 256 buckets.
    Rint64 result = -1;
    if (c->File) {
        RFileByteSource source(c->File);
        RHistogram histogram;
        int rc = histogram.Calculate(&source, start, size, RV_UCHAR, QStringLiteral("256"),
                                     QStringLiteral("0"), QStringLiteral("255"), 0, ProgramPageCharSet(c), 0, 1, 0, 512,
                                     10000000);
        if (rc >= 0 && histogram.bucketCounts && histogram.bucketCount >= 256) {
            // Only the first 256 buckets are copied, as int64 counts into the array's storage; the
            // function then returns the engine's bytesUsed.
            int64_t *counts = reinterpret_cast<int64_t *>(target->Ptr);
            for (int i = 0; i < 256; ++i)
                counts[i] = histogram.bucketCounts[i];
            result = histogram.bytesUsed;
        }
    }
    c->WriteVariable(call, variable, false);
    RestoreRunProgress(c);
    return RValue::MakeInt64(result);
}

RValue BuiltinHexOperation(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->RequireScript(call);
    // With four arguments the step defaults to int 0 and the last argument to 0, so CheckArgs sees
    // six.
    if (args->Count == 4)
        AppendDefault(args, RV_INT, 0);
    if (args->Count == 5)
        AppendDefault(args, RV_INT64, 0);
    const int codes[6] = {RV_INT, RV_INT64, RV_INT64, -1, -1, RV_INT64};
    c->CheckArgs(call, args, codes, 6);
    Rint64 start = 0, size = 0;
    ResolveRange(c, Arg(args, 1)->Int64, Arg(args, 2)->Int64, &start, &size);
    const RValue *step = Arg(args, 4);
    // Only an int 0 counts as no step; a step of another type passes through even when its value
    // is zero.
    bool noStep = step->Type == RV_INT && step->Int == 0;
    Rint64 result = ApplyByteOperation(c->File, start, size, Arg(args, 0)->Int, *Arg(args, 3),
                                       noStep ? nullptr : step, Arg(args, 5)->Int64, c->Endian);
    // The document's bytes may have changed, so the compile's read cache is dropped before the
    // program reads again.
    c->InvalidateReadCache();
    return RValue::MakeInt64(result);
}

RValue BuiltinSortLines(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->RequireScript(call);
    // Defaults: start and size 0, arguments 2 and 3 set to 1, argument 8 to -1, argument 9 an
    // empty string, the rest 0.
    const uint64_t defaults[12] = {0, 0, 1, 1, 0, 0, 0, 0, uint64_t(-1), 0, 0, 0};
    const int codes[12] = {RV_INT64, RV_INT64, RV_INT, RV_INT,    RV_INT, RV_INT,
                           RV_INT,   RV_INT,   RV_INT, RV_STRING, RV_INT, RV_INT};
    // Unlike Compare, every omitted argument is filled, including the start and size.
    while (args->Count < 12) {
        if (codes[args->Count] == RV_STRING)
            AppendEmptyString(args);
        else
            AppendDefault(args, codes[args->Count], defaults[args->Count]);
    }
    c->CheckArgs(call, args, codes, 12);
    Rint64 start = 0, size = 0;
    ResolveRange(c, Arg(args, 0)->Int64, Arg(args, 1)->Int64, &start, &size);
    RSortSettings settings;
    settings.rangeMode = 2;
    settings.binaryRecords = 0;
    // Argument 2 of 0 sorts descending; the default 1 sorts ascending.
    settings.descending = Arg(args, 2)->Int == 0;
    settings.matchCase = Arg(args, 3)->Int;
    settings.removeDuplicates = Arg(args, 4)->Int;
    settings.removeEmptyLines = Arg(args, 5)->Int;
    settings.ignoreLeadingWhitespace = Arg(args, 6)->Int;
    settings.numericSort = Arg(args, 7)->Int;
    // A start column is used only when it is 0 or more, so the default -1 sorts on whole lines.
    settings.useColumn = Arg(args, 8)->Int >= 0;
    settings.startColumn = Arg(args, 8)->Int;
    settings.customDelimiter = Arg(args, 9)->Utf8ToQString();
    // A custom delimiter is used only when it is non-empty.
    settings.useDelimiter = !settings.customDelimiter.isEmpty();
    settings.delimiterKind = 5;
    settings.sortField = Arg(args, 10)->Int;
    settings.handleQuotes = Arg(args, 11)->Int;
    // The page comes from the text page access; the default gives the compile's document with a
    // freshly scanned line index.
    std::unique_ptr<RDataPage> page = RTextPageAccess::Get()->DataPage(c);
    RSort sort(page.get(), settings);
    int result = sort.Run(start, size, 1);
    // Sorting rewrote the range, so cached reads are dropped.
    c->InvalidateReadCache();
    return RValue::MakeInt(result);
}

RValue BuiltinSortRecords(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->RequireScript(call);
    const int codes[7] = {RV_INT64, RV_STRING, RV_INT, RV_INT64, RV_INT64, RV_INT64, RV_INT};
    const uint64_t defaults[7] = {0, 0, 0, 0, 0, 0, 1};
    // Once the record size and type name are given, defaults fill arguments 2 to 6: key length,
    // key offset, start and size 0, then ascending 1.
    while (args->Count >= 2 && args->Count < 7)
        AppendDefault(args, codes[args->Count], defaults[args->Count]);
    c->CheckArgs(call, args, codes, 7);
    Rint64 recordSize = Arg(args, 0)->Int64;
    int keyLength = Arg(args, 2)->Int;
    // Record sizes of 0 or less sort nothing.
    if (recordSize <= 0)
        return RValue::MakeInt(-1);
    // An unknown type name sorts nothing and returns -1.
    int row = FindBuiltinType(Arg(args, 1)->Str ? Arg(args, 1)->Str : "");
    if (row < 0)
        return RValue::MakeInt(-1);
    int keyType;
    const char *name = Arg(args, 1)->Str;
    // Strings choose key type 10 with a key length and 12 without, wstrings 11 and 13; other types
    // use their base type, which must lie in 0 to 9.
    if (std::strcmp(name, "string") == 0)
        keyType = keyLength > 0 ? 10 : 12;
    else if (std::strcmp(name, "wstring") == 0)
        keyType = keyLength > 0 ? 11 : 13;
    else {
        int base = BuiltinTypes[row].BaseType;
        if (base < 0 || base > 9)
            return RValue::MakeInt(-1);
        keyType = base;
    }
    Rint64 start = 0, size = 0;
    ResolveRange(c, Arg(args, 4)->Int64, Arg(args, 5)->Int64, &start, &size);
    RSortSettings settings;
    settings.rangeMode = 2;
    settings.binaryRecords = 1;
    settings.descending = Arg(args, 6)->Int == 0;
    // Record size, key length and key offset reach the sort as decimal text, so 16 becomes "16".
    settings.recordSize = QString::number(recordSize);
    settings.keyLength = QString::number(keyLength);
    settings.keyOffset = QString::number(Arg(args, 3)->Int64);
    settings.keyType = keyType;
    std::unique_ptr<RDataPage> page = RTextPageAccess::Get()->DataPage(c);
    RSort sort(page.get(), settings);
    int result = sort.Run(start, size, 1);
    c->InvalidateReadCache();
    return RValue::MakeInt(result);
}

} // namespace rtoolbuiltins

void AddToolBuiltins(RBuiltinHandlerMap &map)
{
    using namespace rtoolbuiltins;
    // Binds each program-visible name to its handler.
    map.insert({
        {"Checksum", BuiltinChecksum},
        {"ChecksumAlgStr", BuiltinChecksumAlgStr},
        {"ChecksumAlgBytes", BuiltinChecksumAlgBytes},
        {"ChecksumAlgArrayStr", BuiltinChecksumAlgArrayStr},
        {"ChecksumAlgArrayBytes", BuiltinChecksumAlgArrayBytes},
        {"Compare", BuiltinCompare},
        {"Histogram", BuiltinHistogram},
        {"HexOperation", BuiltinHexOperation},
        {"SortLines", BuiltinSortLines},
        {"SortRecords", BuiltinSortRecords},
    });
}
