// Find and replace from programs: the editor's find engine run on the
// compile's thread over the active document, a folder or strings.
#include "base/RRangeMath.h"
#include "base/text/RCharSetIds.h"
#include "base/containers/RList.h"
#include "base/containers/RRangeList.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RStateAccess.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RResultStructs.h"
#include "lang/interp/RVariable.h"
#include "search/RFind.h"
#include "search/RFindRanges.h"
#include "search/RFindSettings.h"
#include "search/RFindStrings.h"
#include "value/RValue.h"
#include <algorithm>
#include <memory>
#include <vector>

// Runs the find engine for a program's FindAll, FindFirst, FindNext, ReplaceAll, FindInFiles and
// FindStrings calls and builds the result values they return. Each handler fills in arguments the
// call left out, checks their types, turns the search value into bytes in the compile's byte order
// and builds RFindSettings from the option arguments. The engine and its page are kept per thread
// in RCompileFind, so FindNext continues from the hit FindFirst remembered. Positions come back
// relative to the compile's start offset, except in FindInFiles, and every handler calls
// RestoreRunProgress after the engine has run.
void RestoreRunProgress(RCompile *c);

// Text is searched in the character set the page shows it in; a run
// without a page uses the ANSI set.
int ProgramPageCharSet(RCompile *c)
{
    // With no page there is no view state to read a character set from.
    if (!c->Page)
        return CHARSET_ANSI;
    const int id = RStateAccess::Get()->ViewState(c->Page).CharSet;
    // A negative id means the page has no set of its own.
    return id >= 0 ? id : CHARSET_ANSI;
}

namespace rfindbuiltins {

// The page as the find engine sees it: a text page's search from 0 starts
// after its byte-order mark, as the find bar's does.
std::unique_ptr<RFindFilePage> ProgramFindPage(RCompile *c)
{
    // Without a page the view state stays default-constructed.
    RPageViewState view;
    if (c->Page)
        view = RStateAccess::Get()->ViewState(c->Page);
    // The byte-order mark length is passed only in text mode; otherwise 0 is passed and the search
    // can start at byte 0.
    return std::make_unique<RFindFilePage>(c->File, view.TextMode, view.TextMode ? view.BomLength : 0);
}

// The engine a run keeps between calls, with the continuation of
// FindFirst and FindNext.
struct RCompileFind
{
    // The compile this state was made for; a call from any other compile resets the state.
    RCompile *Owner = nullptr;
    std::unique_ptr<RFind> Engine;
    // The engine is handed a raw pointer to this page, so the page has to be kept here for as long
    // as the engine uses it.
    std::unique_ptr<RFindFilePage> Page;
    // The absolute position and size of the last hit, set by MapFound and read by FindNext.
    Rint64 Position = 0;
    Rint64 Size = 0;
};

RCompileFind &FindState(RCompile *c)
{
    // One state per thread, shared by every handler and by RCompile::GetFindEngine.
    thread_local RCompileFind state;
    // A switch to another compile drops the previous engine and page, so a FindNext that follows
    // finds no page and returns -1.
    if (state.Owner != c || !state.Engine) {
        state.Owner = c;
        state.Engine = std::make_unique<RFind>();
        state.Page.reset();
        state.Position = 0;
        state.Size = 0;
    }
    return state;
}

void AppendDefault(RList *args, int code, uint64_t payload)
{
    // The new value is appended after the arguments the call gave, so it fills the next missing
    // slot.
    RValue *value = new RValue;
    value->InitScalar(code, payload);
    args->Append(value);
}

void AppendDouble(RList *args, double d)
{
    RValue *value = new RValue;
    value->InitDouble(d);
    args->Append(value);
}

// The bytes searched for a value, in the compile's byte order, and its find
// type.
struct RFindData
{
    std::vector<uint8_t> Bytes;
    int Type = FIND_HEX;
    bool IsText = false;
};

RFindData MakeFindData(RCompile *c, const RValue &value)
{
    RFindData data;
    // With Endian 1 the bytes of each unit are reversed: the wide character 0x0041 gives 41 00
    // unswapped and 00 41 swapped.
    bool swap = c->Endian == 1;
    if (value.Type == RV_WSTRING) {
        int n = value.WStrLen();
        for (int i = 0; i < n; ++i) {
            uint16_t u = value.WStr[i];
            data.Bytes.push_back(swap ? uint8_t(u >> 8) : uint8_t(u));
            data.Bytes.push_back(swap ? uint8_t(u) : uint8_t(u >> 8));
        }
        data.IsText = true;
    } else if (value.Type == RV_STRING) {
        int n = value.CStrLen();
        // An empty string leaves the byte list empty.
        if (n > 0)
            data.Bytes.assign(value.Str, value.Str + n);
        data.IsText = true;
    } else if (value.IsArray()) {
        int element = RValue::ElementSize(value.Type);
        // An array with no storage gives no bytes.
        int count = value.Ptr ? value.Length : 0;
        const uint8_t *source = static_cast<const uint8_t *>(value.Ptr);
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < element; ++k)
                data.Bytes.push_back(source[i * element + (swap ? element - 1 - k : k)]);
        // Of all arrays, only unsigned char arrays count as text.
        data.IsText = value.Type == RV_UCHAR_ARRAY;
    } else {
        int size = RValue::ElementSize(value.Type);
        // Scalars are written through Store with the same swap; a type of size 0 gives no bytes.
        if (size > 0) {
            data.Bytes.resize(size_t(size));
            value.Store(data.Bytes.data(), swap);
        }
    }
    data.Type = ValueTypeToFindType(value.Type);
    return data;
}

RFindSettings MakeSettings(const RValue &data, int matchCase, int wholeWord, int method,
                           double tolerance, int wildcardLength)
{
    RFindSettings settings(0);
    settings.MatchCase = matchCase;
    settings.WholeWord = wholeWord;
    // The method argument is honoured only for strings, wide strings and unsigned char arrays, and
    // only in 0 to 2; every other case uses method 0.
    bool textual = data.Type == RV_STRING || data.Type == RV_UCHAR_ARRAY || data.Type == RV_WSTRING;
    settings.Method = textual && method >= 0 && method <= 2 ? method : 0;
    // The tolerance is passed as text with six significant digits, so 0.1 gives "0.1" and
    // 1234567.0 gives "1.23457e+06".
    settings.Tolerance = QString::number(tolerance, 'g', 6);
    // A length of 0 or less keeps the settings' own wildcard length.
    if (wildcardLength > 0)
        settings.MaxWildcardLength = QString::number(wildcardLength);
    return settings;
}

// Relative start and size (0: to the end) to an absolute range cut at the
// visible end.
void FindRange(RCompile *c, Rint64 start, Rint64 size, Rint64 *absolute, Rint64 *length)
{
    // A size of 0 runs from start to the file's size.
    if (size == 0)
        size = c->File->Size() - start;
    *absolute = RangeEnd(c->StartOffset, start);
    Rint64 end = c->GetFileEnd();
    // Example: offset 100, start 10, size 50 and a visible end of 140 give absolute 110 and size
    // 30; a start past the end leaves a size of 0 or less, which the callers treat as nothing to
    // search.
    if (RangeEnd(*absolute, size) > end)
        size = end - *absolute;
    *length = size;
}

// The nine arguments of FindAll and FindFirst with their defaults.
void AppendFindDefaults(RList *args)
{
    // Each test fills one slot only when the call stopped before it, so the defaults are: match
    // case 1, whole word 0, method 0, tolerance 0.0, direction 1 (down), start 0, size 0 (to the
    // end) and wildcard length 24.
    if (args->Count < 2)
        AppendDefault(args, RV_INT, 1);
    if (args->Count < 3)
        AppendDefault(args, RV_INT, 0);
    if (args->Count < 4)
        AppendDefault(args, RV_INT, 0);
    if (args->Count < 5)
        AppendDouble(args, 0.0);
    if (args->Count < 6)
        AppendDefault(args, RV_INT, 1);
    if (args->Count < 7)
        AppendDefault(args, RV_INT64, 0);
    if (args->Count < 8)
        AppendDefault(args, RV_INT64, 0);
    if (args->Count < 9)
        AppendDefault(args, RV_INT, 24);
}

// Setup of FindAll and FindFirst; the absolute range.
void SetupFind(RCompile *c, RNode *call, RList *args, Rint64 *start, Rint64 *size)
{
    c->RequireFile(call);
    AppendFindDefaults(args);
    // The find value's slot gets -1 instead of a type code; MakeFindData takes strings, arrays and
    // scalars.
    const int codes[9] = {-1,     RV_INT,   RV_INT,   RV_INT, RV_DOUBLE,
                          RV_INT, RV_INT64, RV_INT64, RV_INT};
    c->CheckArgs(call, args, codes, 9);
    const RValue &value = *Arg(args, 0);
    FindRange(c, Arg(args, 6)->Int64, Arg(args, 7)->Int64, start, size);
    RCompileFind &state = FindState(c);
    RFindSettings settings =
        MakeSettings(value, Arg(args, 1)->Int, Arg(args, 2)->Int, Arg(args, 3)->Int,
                     Arg(args, 4)->Double, Arg(args, 8)->Int);
    // Only 1 searches down; every other value searches up.
    settings.Down = Arg(args, 5)->Int == 1 ? 1 : 0;
    RFindData data = MakeFindData(c, value);
    // A new page is made on each setup and replaces the one the engine used before.
    state.Page = ProgramFindPage(c);
    // A negative size is passed as 0.
    state.Engine->SetupFind(state.Page.get(), settings, QString(), data.Bytes.data(),
                            int(data.Bytes.size()), data.Type, c->Endian, ProgramPageCharSet(c), *start,
                            std::max<Rint64>(0, *size));
}

RValue BuiltinFindAll(RCompile *c, RNode *call, RList *args)
{
    Rint64 start = 0, size = 0;
    SetupFind(c, call, args, &start, &size);
    RFindRanges set;
    // GetFindEngine gives the same thread-local engine that SetupFind just set up; an empty range
    // skips the search and gives a count of 0.
    if (size > 0)
        c->GetFindEngine()->FindAll(&set, start);
    RestoreRunProgress(c);
    RResultStruct result(c, call, "TFindResults");
    // Only the first file entry of the set is read.
    RFindFileEntry *entry = size > 0 && set.GetFileCount() > 0 ? set.GetFile(0) : nullptr;
    int count = entry ? entry->HitCount() : 0;
    result.AddInt(nullptr, "count", count);
    if (entry) {
        RValue *starts = result.AddArray(nullptr, "start", RV_INT64, count);
        RValue *sizes = result.AddArray(nullptr, "size", RV_INT64, count);
        int64_t *s = static_cast<int64_t *>(starts->Ptr);
        int64_t *z = static_cast<int64_t *>(sizes->Ptr);
        const std::vector<RRangeItem> hits = entry->Hits->GetItems();
        for (int i = 0; i < count; ++i) {
            // Hits are made relative again: with offset 100, a hit at 130 is returned as 30.
            s[i] = hits[size_t(i)].start - c->StartOffset;
            z[i] = hits[size_t(i)].length;
        }
    }
    return result.Result();
}

// What FindFirst and FindNext return for the engine's answer; a hit is remembered
// for the next call.
RValue MapFound(RCompile *c, int rc, Rint64 position, Rint64 size)
{
    // A negative engine code is returned as it is.
    if (rc < 0)
        return RValue::MakeInt64(rc);
    // Code 100 is returned as -1 and leaves the remembered hit unchanged.
    if (rc == 100)
        return RValue::MakeInt64(-1);
    RCompileFind &state = FindState(c);
    // Absolute values are stored, so FindNext can continue without the start offset.
    state.Position = position;
    state.Size = size;
    return RValue::MakeInt64(position - c->StartOffset);
}

RValue BuiltinFindFirst(RCompile *c, RNode *call, RList *args)
{
    Rint64 start = 0, size = 0;
    SetupFind(c, call, args, &start, &size);
    RValue result;
    if (size <= 0) {
        result = RValue::MakeInt64(-1);
    } else {
        bool down = Arg(args, 5)->Int == 1;
        // Searching up begins at the range's last byte: start 110 and size 30 begin at 139.
        Rint64 position = down ? start : start + size - 1;
        Rint64 found = 0;
        int rc = c->GetFindEngine()->FindNext(down ? 1 : 0, position, found);
        result = MapFound(c, rc, position, found);
    }
    RestoreRunProgress(c);
    return result;
}

RValue BuiltinFindNext(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    // An omitted direction searches down.
    if (args->Count == 0)
        AppendDefault(args, RV_INT, 1);
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    RCompileFind &state = FindState(c);
    state.Engine->ClampRange();
    Rint64 position = state.Position;
    Rint64 size = state.Size;
    int rc =
        state.Page ? state.Engine->FindNext(Arg(args, 0)->Int == 1 ? 1 : 0, position, size) : 100;
    RValue result = MapFound(c, rc, position, size);
    RestoreRunProgress(c);
    return result;
}

RValue BuiltinReplaceAll(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    // Write permission is checked before any argument is read.
    c->CheckWriteToFile(call, nullptr, nullptr, false, false, false);
    // The defaults line up with the codes: match case 1, direction 1 and wildcard length 24; slots
    // 0 and 1 (find and replace values) have none, so filling starts only once both were given.
    const uint64_t defaults[11] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 24};
    const int codes[11] = {-1,     -1,       RV_INT,   RV_INT, RV_INT, RV_DOUBLE,
                           RV_INT, RV_INT64, RV_INT64, RV_INT, RV_INT};
    while (args->Count >= 2 && args->Count < 11) {
        if (codes[args->Count] == RV_DOUBLE)
            AppendDouble(args, 0.0);
        else
            AppendDefault(args, codes[args->Count], defaults[args->Count]);
    }
    c->CheckArgs(call, args, codes, 11);
    const RValue &find = *Arg(args, 0);
    Rint64 start = 0, size = 0;
    FindRange(c, Arg(args, 7)->Int64, Arg(args, 8)->Int64, &start, &size);
    RFindSettings settings =
        MakeSettings(find, Arg(args, 2)->Int, Arg(args, 3)->Int, Arg(args, 4)->Int,
                     Arg(args, 5)->Double, Arg(args, 10)->Int);
    settings.Down = Arg(args, 6)->Int == 1 ? 1 : 0;
    // Argument 9 sets zero padding for the replacement.
    settings.PadWithZeros = Arg(args, 9)->Int;
    RFindData findData = MakeFindData(c, find);
    RFindData replaceData = MakeFindData(c, *Arg(args, 1));
    RCompileFind &state = FindState(c);
    state.Page = ProgramFindPage(c);
    state.Engine->SetupReplace(state.Page.get(), settings, QString(), findData.Bytes.data(),
                               int(findData.Bytes.size()), findData.Type, c->Endian, ProgramPageCharSet(c), start,
                               std::max<Rint64>(0, size), replaceData.Type, QString(),
                               replaceData.Bytes.data(), int(replaceData.Bytes.size()));
    Rint64 position = start;
    // An empty range returns -1 without running the engine.
    int rc = size > 0 ? state.Engine->ReplaceAll(nullptr, position, nullptr, false, nullptr) : -1;
    // The replace may have changed the file's bytes, so later reads must not use data cached
    // before it.
    c->InvalidateReadCache();
    RestoreRunProgress(c);
    return RValue::MakeInt(rc);
}

RValue BuiltinFindInFiles(RCompile *c, RNode *call, RList *args)
{
    // The defaults set subfolders 1, match case 1, wildcard length 24 and following links 1; slots
    // 0 to 2 (value, folder, mask) have none, so filling starts once all three were given.
    const uint64_t defaults[11] = {0, 0, 0, 1, 0, 1, 0, 0, 0, 24, 1};
    const int codes[11] = {-1,     RV_STRING, RV_STRING, RV_INT, RV_INT, RV_INT,
                           RV_INT, RV_INT,    RV_DOUBLE, RV_INT, RV_INT};
    while (args->Count >= 3 && args->Count < 11) {
        if (codes[args->Count] == RV_DOUBLE)
            AppendDouble(args, 0.0);
        else
            AppendDefault(args, codes[args->Count], defaults[args->Count]);
    }
    c->CheckArgs(call, args, codes, 11);
    // Searching folders reads outside the document.
    c->CheckReadPermission(call, true);
    const RValue &value = *Arg(args, 0);
    RFindSettings settings =
        MakeSettings(value, Arg(args, 5)->Int, Arg(args, 6)->Int, Arg(args, 7)->Int,
                     Arg(args, 8)->Double, Arg(args, 9)->Int);
    settings.IncludeSubdirectories = Arg(args, 3)->Int;
    settings.InAllOpenFiles = Arg(args, 4)->Int;
    settings.FollowSymbolicLinks = Arg(args, 10)->Int;
    RFindData data = MakeFindData(c, value);
    RCompileFind &state = FindState(c);
    // This page is made from the file alone, with no view state, unlike ProgramFindPage's.
    state.Page = std::make_unique<RFindFilePage>(c->File);
    state.Engine->SetupFind(state.Page.get(), settings, QString(), data.Bytes.data(),
                            int(data.Bytes.size()), data.Type, c->Endian, ProgramPageCharSet(c), 0, 0);
    QString mask = Arg(args, 2)->Utf8ToQString();
    // An empty mask matches every file name.
    if (mask.isEmpty())
        mask = QStringLiteral("*");
    RFindRanges set;
    int rc = state.Engine->FindInFiles(&set, Arg(args, 1)->Utf8ToQString(), mask, false);
    RestoreRunProgress(c);
    RResultStruct result(c, call, "TFindInFilesResults");
    // A negative engine code gives a count of 0 and no file elements.
    int files = rc >= 0 ? set.GetFileCount() : 0;
    result.AddInt(nullptr, "count", files);
    for (int f = 0; f < files; ++f) {
        RFindFileEntry *entry = set.GetFile(f);
        RVariable *element = result.AddElement(nullptr, "file", f);
        int count = entry->HitCount();
        result.AddInt(element, "count", count);
        result.AddString(element, "filename", entry->FileName);
        int64_t *s =
            static_cast<int64_t *>(result.AddArray(element, "start", RV_INT64, count)->Ptr);
        int64_t *z = static_cast<int64_t *>(result.AddArray(element, "size", RV_INT64, count)->Ptr);
        const std::vector<RRangeItem> hits = entry->Hits->GetItems();
        for (int i = 0; i < count; ++i) {
            // These starts are returned as the engine gives them, with no start offset taken off,
            // unlike FindAll's.
            s[i] = hits[size_t(i)].start;
            z[i] = hits[size_t(i)].length;
        }
    }
    return result.Result();
}

RValue BuiltinFindStrings(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    // The tests follow each other, so a call with three arguments gets all four defaults: an empty
    // custom character string, start 0, size 0 (to the end) and 0 for the last argument.
    if (args->Count == 3) {
        RValue *empty = new RValue;
        empty->SetWString(QString());
        args->Append(empty);
    }
    if (args->Count == 4)
        AppendDefault(args, RV_INT64, 0);
    if (args->Count == 5)
        AppendDefault(args, RV_INT64, 0);
    if (args->Count == 6)
        AppendDefault(args, RV_INT, 0);
    const int codes[7] = {RV_INT, RV_INT, RV_INT, RV_WSTRING, RV_INT64, RV_INT64, RV_INT};
    c->CheckArgs(call, args, codes, 7);
    Rint64 start = 0, size = 0;
    FindRange(c, Arg(args, 4)->Int64, Arg(args, 5)->Int64, &start, &size);
    const RValue *custom = Arg(args, 3);
    QString customText = custom->WStr
                             ? QString::fromUtf16(reinterpret_cast<const char16_t *>(custom->WStr),
                                                  custom->WStrLen())
                             : QString();
    // The table is built from argument 2's flags and the custom characters, and is freed when the
    // call ends.
    std::unique_ptr<uint8_t[]> table(BuildCharTable(uint32_t(Arg(args, 2)->Int), customText));
    int type = Arg(args, 1)->Int;
    RFindRanges set;
    // A negative start or an empty range leaves the set empty and the count 0.
    if (start >= 0 && size > 0) {
        RFindStrings strings;
        strings.Find(c->File, start, size, type, &set, table.get(), Arg(args, 0)->Int,
                     Arg(args, 6)->Int, c->Endian, ProgramPageCharSet(c));
    }
    RestoreRunProgress(c);
    RResultStruct result(c, call, "TFindStringsResults");
    int total = 0;
    // The count covers the hits of every file entry in the set.
    for (int f = 0; f < set.GetFileCount(); ++f)
        total += set.GetFile(f)->HitCount();
    result.AddInt(nullptr, "count", total);
    if (set.GetFileCount() > 0) {
        int64_t *s =
            static_cast<int64_t *>(result.AddArray(nullptr, "start", RV_INT64, total)->Ptr);
        int64_t *z = static_cast<int64_t *>(result.AddArray(nullptr, "size", RV_INT64, total)->Ptr);
        uint8_t *t = static_cast<uint8_t *>(result.AddArray(nullptr, "type", RV_UCHAR, total)->Ptr);
        int k = 0;
        for (int f = 0; f < set.GetFileCount(); ++f) {
            RFindFileEntry *entry = set.GetFile(f);
            const std::vector<RRangeItem> hits = entry->Hits->GetItems();
            // The k < total test keeps every write inside the arrays, which were sized to total.
            for (size_t i = 0; i < hits.size() && k < total; ++i, ++k) {
                s[k] = hits[i].start - c->StartOffset;
                z[k] = hits[i].length;
                // With type 2 the first entry's hits are marked 0 and all later ones 1; any other
                // type is stored as given.
                t[k] = uint8_t(type == 2 ? (f == 0 ? 0 : 1) : type);
            }
        }
    }
    return result.Result();
}

} // namespace rfindbuiltins

RFind *RCompile::GetFindEngine()
{
    // Called from another compile, this resets the thread's find state first.
    return rfindbuiltins::FindState(this).Engine.get();
}

void AddFindBuiltins(RBuiltinHandlerMap &map)
{
    using namespace rfindbuiltins;
    // Each program name is mapped to its handler.
    map.insert({
        {"FindAll", BuiltinFindAll},
        {"FindFirst", BuiltinFindFirst},
        {"FindNext", BuiltinFindNext},
        {"ReplaceAll", BuiltinReplaceAll},
        {"FindInFiles", BuiltinFindInFiles},
        {"FindStrings", BuiltinFindStrings},
    });
}
