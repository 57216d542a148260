// Document data from programs: typed writes, byte runs, strings and lines,
// insertion and deletion; and conversions between values, byte arrays and
// character sets that touch no document.
#include "base/RRangeMath.h"
#include "base/containers/RList.h"
#include "document/RFile.h"
#include "document/RTextConvert.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RPrintf.h"
#include "lang/builtins/RStateAccess.h"
#include "lang/builtins/RTextPageAccess.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "value/RValue.h"
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

namespace rdatabuiltins {

// OR-ed into a type code given to CheckArgs, it marks an argument taken by reference. That
// argument's Ptr then holds the RVariable, which is how RefVariable reads it.
enum : int { RefCode = 0x1000000 };

// Fills in a trailing argument the program left out, so CheckArgs sees a full list. Callers append
// only after the count shows the argument missing.
void AppendDefault(RList *args, int code, uint64_t payload)
{
    RValue *value = new RValue;
    value->InitScalar(code, payload);
    args->Append(value);
}

// Call only for an argument whose checked type code carried RefCode; otherwise Ptr is not a
// variable.
RVariable *RefVariable(RList *args, int i)
{
    return static_cast<RVariable *>(Arg(args, i)->Ptr);
}

// A program position made absolute; negative when it leaves the range of
// document offsets.
Rint64 Absolute(RCompile *c, uint64_t pos)
{
    // The bound leaves room for a positive StartOffset, so start plus pos stays within Rint64. For
    // example, with StartOffset 100, any pos above INT64_MAX - 100 gives -1. A zero or negative
    // StartOffset leaves the bound at INT64_MAX.
    if (pos > static_cast<uint64_t>(INT64_MAX - (c->StartOffset > 0 ? c->StartOffset : 0)))
        return -1;
    return RangeEnd(c->StartOffset, static_cast<Rint64>(pos));
}

// Grows the document with fill bytes up to end; false when the insertion
// fails.
bool ExtendDocument(RCompile *c, Rint64 end, int fill)
{
    Rint64 size = c->File->Size();
    // An end at or before the current size needs no growth and counts as success.
    if (end <= size)
        return true;
    // Fill is appended at the old end, so no byte already present moves. With size 10 and end 16,
    // six fill bytes are inserted at offset 10.
    return c->File->InsertBytes(size, end - size, nullptr, fill, RFile::UndoCompound) > 0;
}

// Writes count bytes at an absolute start, growing the document with zeros
// first when it ends before start + count. 0 done, 1 the growth failed, 2
// the write failed. A write past the end appends its bytes after the zeros:
// the same document as growing and overwriting, without splitting the block
// of zeros that a far write leaves.
int PlaceBytes(RCompile *c, Rint64 start, Rint64 count, const void *bytes)
{
    RFile *file = c->File;
    Rint64 size = file->Size();
    // A start at or past the end is handled by insertion alone. With size 10, start 14 and count
    // 4, four zeros go in at 10, then the four bytes at 14, for size 18.
    if (start >= size) {
        if (start > size &&
            file->InsertBytes(size, start - size, nullptr, 0, RFile::UndoCompound) <= 0)
            return 1;
        // The insert must report exactly count bytes; anything shorter is reported as 2, the write
        // failing.
        return file->InsertBytes(start, count, bytes, 0, RFile::UndoCompound) == count ? 0 : 2;
    }
    // The range starts inside the document here. Growth covers only the part past the end, then
    // the overwrite replaces all count bytes. With size 10, start 8 and count 4, the document
    // grows to 12, then 8..11 are overwritten.
    if (!ExtendDocument(c, RangeEnd(start, count), 0))
        return 1;
    return file->OverwriteBytes(start, count, bytes, 0, RFile::UndoCompound) == count ? 0 : 2;
}

// A by-reference array argument ready to be changed in place.
RValue *LoadedArray(RCompile *c, RNode *call, RVariable *variable)
{
    // The variable is prepared for change before anything writes into it. A variable with no value
    // of its own (Value null) is refused as an incompatible type.
    c->LoadForChange(call, variable);
    if (!variable->Value)
        c->Error(call, "For function '%s', argument %d was an incompatible type.", call->Name, 1);
    return variable->Value;
}

// One instantiation per Write built-in; Code sets both the checked argument type and the number of
// bytes written.
template<int Code> RValue BuiltinWriteTyped(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckWriteToFile(call, nullptr, nullptr, false, false, false);
    c->CheckArgs(call, args, nullptr, 2, RV_UINT64, Code);
    int size = RValue::ElementSize(Code);
    Rint64 start = Absolute(c, Arg(args, 0)->UInt64);
    // The buffer is wide enough for the 64-bit types registered below. Store lays the value out,
    // swapping byte order when Endian is 1.
    unsigned char bytes[8] = {};
    Arg(args, 1)->Store(bytes, c->Endian == 1);
    // A position outside document offsets and any growth or write failure all give the same
    // message.
    if (start < 0 || PlaceBytes(c, start, size, bytes) != 0)
        c->Error(call, "Error on write to file.");
    // The document changed, so reads cached before this call would be stale.
    c->InvalidateReadCache();
    return RValue::MakeInt(0);
}

RValue BuiltinReadHFloat(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    // Without a position argument, the run's current position is used, given relative to
    // StartOffset like a program position.
    if (args->Count == 0)
        AppendDefault(args, RV_INT64, static_cast<uint64_t>(c->Position - c->StartOffset));
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    // The signed position is added to StartOffset directly, without Absolute's bound. Only a
    // negative absolute start is refused before reading.
    Rint64 start = Arg(args, 0)->Int64 + c->StartOffset;
    unsigned char bytes[2] = {};
    if (start < 0 || c->File->ReadBytes(start, 2, bytes) != 2)
        c->Error(call, "Error on read file.");
    RValue result;
    result.InitScalar(RV_HFLOAT, 0);
    // The two bytes are loaded as a half-precision value, swapped when Endian is 1.
    result.Load(bytes, c->Endian == 1);
    return result;
}

// Strings and lines: measured by the scanner, then read in one piece.
RValue ReadStringAt(RCompile *c, RNode *call, RList *args, bool wide, bool line)
{
    c->RequireFile(call);
    // A missing maximum becomes -1 as an int and is passed on unchanged as ScanStringLength's
    // limit.
    if (args->Count < 2)
        AppendDefault(args, RV_INT, static_cast<uint32_t>(-1));
    // Only narrow lines take a third argument. At its default of 1, line breaks are kept; 0 cuts
    // them below.
    bool cutsFeeds = line && !wide;
    if (cutsFeeds && args->Count < 3)
        AppendDefault(args, RV_INT, 1);
    c->CheckArgs(call, args, nullptr, cutsFeeds ? 3 : 2, RV_UINT64, RV_INT, RV_INT);
    Rint64 start = Absolute(c, Arg(args, 0)->UInt64);
    int maximum = Arg(args, 1)->Int;
    int charSize = wide ? 2 : 1;
    // count is in characters, not bytes. A start outside document offsets gives an empty string
    // instead of an error. The scanner is told whether to stop at a line end, plus the character
    // width and byte order.
    Rint64 count =
        start < 0 ? 0 : c->ScanStringLength(start, line ? 1 : 0, charSize, c->Endian, maximum);
    // Larger counts are refused before count * charSize bytes are allocated, which also keeps the
    // int casts below in range.
    if (count > 0x40000000)
        c->Error(call, "Could not allocate array. String too large.");
    // Sized in bytes: two per character for wide strings.
    std::vector<unsigned char> bytes(static_cast<size_t>(count * charSize));
    if (count > 0 && c->File->ReadBytes(start, count * charSize, bytes.data()) != count * charSize)
        c->Error(call, "Error on read string.");
    RValue result;
    if (!wide) {
        result.SetBytes(bytes.data(), static_cast<int>(count), true);
        // With the third argument 0, a trailing "\n" is cut, then a "\r" before it. So "ab\r\n",
        // "ab\n" and "ab\r" all become "ab".
        if (cutsFeeds && Arg(args, 2)->Int == 0) {
            int n = static_cast<int>(count);
            if (n > 0 && result.Str[n - 1] == '\n')
                result.Str[--n] = 0;
            if (n > 0 && result.Str[n - 1] == '\r')
                result.Str[n - 1] = 0;
        }
        return result;
    }
    // One unit more than count, for the terminating zero.
    result.AllocArray(RV_WSTRING, static_cast<int>(count) + 1, false);
    for (Rint64 i = 0; i < count; ++i) {
        unsigned char a = bytes[size_t(2 * i)], b = bytes[size_t(2 * i + 1)];
        // Endian 1 takes the first byte as the high one. Bytes 00 41 give 0x0041 then, and 0x4100
        // otherwise.
        result.WStr[i] = c->Endian == 1 ? uint16_t((a << 8) | b) : uint16_t((b << 8) | a);
    }
    return result;
}

RValue BuiltinReadString(RCompile *c, RNode *call, RList *args)
{
    return ReadStringAt(c, call, args, false, false);
}

// Lines stop at a line end; narrow lines also take the argument that keeps or cuts the break.
RValue BuiltinReadLine(RCompile *c, RNode *call, RList *args)
{
    return ReadStringAt(c, call, args, false, true);
}

RValue BuiltinReadWString(RCompile *c, RNode *call, RList *args)
{
    return ReadStringAt(c, call, args, true, false);
}

RValue BuiltinReadWLine(RCompile *c, RNode *call, RList *args)
{
    return ReadStringAt(c, call, args, true, true);
}

// Measures as ReadStringAt does, but never stops at line ends and reads no bytes. charSize is 1 or
// 2.
RValue StringLengthAt(RCompile *c, RNode *call, RList *args, int charSize)
{
    if (args->Count < 2)
        AppendDefault(args, RV_INT, static_cast<uint32_t>(-1));
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 2, RV_UINT64, RV_INT);
    Rint64 start = Absolute(c, Arg(args, 0)->UInt64);
    // A start outside document offsets gives 0 rather than an error.
    Rint64 length =
        start < 0 ? 0 : c->ScanStringLength(start, 0, charSize, c->Endian, Arg(args, 1)->Int);
    RValue result;
    result.InitScalar(RV_INT64, static_cast<uint64_t>(length));
    return result;
}

RValue BuiltinReadStringLength(RCompile *c, RNode *call, RList *args)
{
    return StringLengthAt(c, call, args, 1);
}

RValue BuiltinReadWStringLength(RCompile *c, RNode *call, RList *args)
{
    return StringLengthAt(c, call, args, 2);
}

RValue BuiltinReadBytes(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    // Arguments are the buffer variable by reference, the position, then the byte count.
    c->CheckArgs(call, args, nullptr, 3, RefCode | RV_STRING, RV_UINT64, RV_INT);
    RVariable *variable = RefVariable(args, 0);
    int n = Arg(args, 2)->Int;
    Rint64 start = Absolute(c, Arg(args, 1)->UInt64);
    RValue *buffer = LoadedArray(c, call, variable);
    // Checked before reading: a short buffer is never written past its end.
    if (n < 0 || start < 0 || buffer->Length < n || (n > 0 && !buffer->Ptr))
        c->Error(call, "Error on read file.");
    // A zero count skips the read; a short read is an error.
    if (n > 0 && c->File->ReadBytes(start, n, buffer->Str) != n)
        c->Error(call, "Error on read file.");
    // The bytes read changed the variable's array in place; WriteVariable passes that change on.
    c->WriteVariable(call, variable, false);
    return RValue::MakeInt(0);
}

RValue BuiltinWriteBytes(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckWriteToFile(call, nullptr, nullptr, false, false, false);
    c->CheckArgs(call, args, nullptr, 3, RV_STRING, RV_UINT64, RV_INT);
    RValue *buffer = Arg(args, 0);
    int n = Arg(args, 2)->Int;
    Rint64 start = Absolute(c, Arg(args, 1)->UInt64);
    // Everything is validated before the document changes. A count longer than the buffer, or a
    // negative count, is refused.
    if (n < 0 || start < 0 || buffer->Length < n)
        c->Error(call, "Error on write file.");
    // A zero count changes nothing, not even growth when start lies past the end.
    if (n == 0)
        return RValue::MakeInt(0);
    int placed = PlaceBytes(c, start, n, buffer->Str);
    // Growth failures and write failures get different messages.
    if (placed == 1)
        c->Error(call, "Error on write to file.");
    if (placed == 2)
        c->Error(call, "Error on write file.");
    c->InvalidateReadCache();
    return RValue::MakeInt(0);
}

RValue WriteStringAt(RCompile *c, RNode *call, RList *args, bool wide)
{
    c->RequireFile(call);
    c->CheckWriteToFile(call, nullptr, nullptr, false, false, false);
    c->CheckArgs(call, args, nullptr, 2, RV_UINT64, wide ? RV_WSTRING : RV_STRING);
    const RValue *value = Arg(args, 1);
    Rint64 start = Absolute(c, Arg(args, 0)->UInt64);
    std::vector<unsigned char> bytes;
    // Each UTF-16 unit becomes two bytes, high byte first when Endian is 1. So 0x0041 is written
    // as 00 41, and otherwise as 41 00.
    if (wide) {
        int n = value->WStrLen();
        for (int i = 0; i < n; ++i) {
            uint16_t unit = value->WStr[i];
            unsigned char high = uint8_t(unit >> 8), low = uint8_t(unit);
            bytes.push_back(c->Endian == 1 ? high : low);
            bytes.push_back(c->Endian == 1 ? low : high);
        }
    } else {
        // Only the bytes before the first zero are written; no terminator reaches the document.
        int n = value->CStrLen();
        if (n > 0)
            bytes.assign(value->Str, value->Str + n);
    }
    Rint64 count = static_cast<Rint64>(bytes.size());
    // Checked after encoding but before any document change.
    if (start < 0)
        c->Error(call, "Error on write to file.");
    // An empty string writes nothing, even when start lies past the end.
    if (count == 0)
        return RValue::MakeInt(0);
    int placed = PlaceBytes(c, start, count, bytes.data());
    if (placed == 1)
        c->Error(call, "Error on write to file.");
    if (placed == 2)
        c->Error(call, "Error on write string.");
    c->InvalidateReadCache();
    return RValue::MakeInt(0);
}

RValue BuiltinWriteString(RCompile *c, RNode *call, RList *args)
{
    return WriteStringAt(c, call, args, false);
}

RValue BuiltinWriteWString(RCompile *c, RNode *call, RList *args)
{
    return WriteStringAt(c, call, args, true);
}

RValue BuiltinInsertBytes(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckWriteToFile(call, nullptr, nullptr, false, false, false);
    // Without a fill byte, zeros are inserted.
    if (args->Count == 2)
        AppendDefault(args, RV_UCHAR, 0);
    c->CheckArgs(call, args, nullptr, 3, RV_INT64, RV_INT64, RV_UCHAR);
    // The position is relative to StartOffset, like the other built-ins; the count is taken as
    // given.
    Rint64 start = RangeEnd(c->StartOffset, Arg(args, 0)->Int64);
    // A result of zero or less, as InsertBytes reports it, is an error.
    if (c->File->InsertBytes(start, Arg(args, 1)->Int64, nullptr, Arg(args, 2)->Bytes[0],
                             RFile::UndoCompound) <= 0)
        c->Error(call, "Error on insert.");
    c->InvalidateReadCache();
    return RValue::MakeInt(0);
}

RValue BuiltinOverwriteBytes(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckWriteToFile(call, nullptr, nullptr, false, false, false);
    if (args->Count == 2)
        AppendDefault(args, RV_UCHAR, 0);
    c->CheckArgs(call, args, nullptr, 3, RV_INT64, RV_INT64, RV_UCHAR);
    Rint64 start = RangeEnd(c->StartOffset, Arg(args, 0)->Int64);
    Rint64 n = Arg(args, 1)->Int64;
    int fill = Arg(args, 2)->Bytes[0];
    // Growth past the old end uses the same fill, so those bytes end as fill either way. With size
    // 10, start 8 and n 4, the document grows to 12, then 8..11 are overwritten with the fill.
    if (start >= 0 && n > 0)
        ExtendDocument(c, RangeEnd(start, n), fill);
    if (c->File->OverwriteBytes(start, n, nullptr, fill, RFile::UndoCompound) <= 0)
        c->Error(call, "Error on overwrite.");
    c->InvalidateReadCache();
    return RValue::MakeInt(0);
}

RValue BuiltinDeleteBytes(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckWriteToFile(call, nullptr, nullptr, false, false, false);
    c->CheckArgs(call, args, nullptr, 2, RV_INT64, RV_INT64);
    // Same relative position as InsertBytes; a result of zero or less is an error.
    Rint64 start = RangeEnd(c->StartOffset, Arg(args, 0)->Int64);
    if (c->File->DeleteBytes(start, Arg(args, 1)->Int64, RFile::UndoCompound) <= 0)
        c->Error(call, "Error on delete.");
    c->InvalidateReadCache();
    return RValue::MakeInt(0);
}

// Write positions of documents without a page (runs without a main window)
// while they are not current; a page keeps its own.
std::unordered_map<RFile *, Rint64> &KeptPositions(RCompile *c)
{
    // Kept per thread and tied to one RCompile. When a different RCompile asks, every kept
    // position is dropped, so positions never pass from one compile object to the next.
    thread_local RCompile *owner = nullptr;
    thread_local std::unordered_map<RFile *, Rint64> kept;
    if (owner != c) {
        kept.clear();
        owner = c;
    }
    return kept;
}

// The page of an entry of the run's open files; null without one.
TFormEdit *PageOfNumber(RCompile *c, int number)
{
    // No file list, or a number outside it, gives null; the caller then compares documents instead
    // of pages.
    if (!c->Files || number < 0 || number >= c->Files->Count)
        return nullptr;
    return c->Files->At<TFormEdit>(number);
}

RValue BuiltinFPrintf(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    // A count of -1 leaves the number of arguments open. The first two are checked as the file
    // number and the format.
    c->CheckArgs(call, args, nullptr, -1, RV_INT, RV_STRING);
    int length = 0;
    // Formatting starts at argument 1; the unique_ptr frees the text with delete[].
    std::unique_ptr<char[]> text(FormatArgs(c, call, args, 1, &length, nullptr));
    // No text means nothing is written and 0 is returned.
    if (!text || length <= 0)
        return RValue::MakeInt(0);
    int number = Arg(args, 0)->Int;
    RFile *document = RTextPageAccess::Get()->FileOfNumber(c, number);
    if (!document)
        c->Error(call, "Invalid file number '%d'.", number);
    // Only template runs check the write, and against the target document rather than the run's
    // own.
    if (c->RunMode == RUN_TEMPLATE)
        c->CheckWriteToFile(call, nullptr, document, false, false, false);
    // The write position belongs to the file: the run's position while it
    // is current, else the one its page kept when another became current.
    TFormEdit *page = PageOfNumber(c, number);
    // With a page, being current is decided by page identity; without one, by document identity.
    bool current = page ? page == c->Page : document == c->File;
    RStateAccess *access = RStateAccess::Get();
    // A document seen for the first time through KeptPositions starts at offset 0, the map's
    // default.
    Rint64 position = current ? c->Position
                      : page  ? access->SavedPosition(page)
                              : KeptPositions(c)[document];
    Rint64 size = document->Size();
    // Text past the end grows the document with zeros by the overhang. With size 10, position 8
    // and length 5, three zeros are inserted, then 8..12 are overwritten.
    if (position + length > size &&
        document->InsertBytes(size, position + length - size, nullptr, 0, RFile::UndoCompound) <= 0)
        c->Error(call, "Error on write to file.");
    if (document->OverwriteBytes(position, length, text.get(), 0, RFile::UndoCompound) != length)
        c->Error(call, "Error on write to file.");
    // The new position goes back where it came from, so the next FPrintf to this file continues
    // after this text.
    if (current)
        c->Position = position + length;
    else if (page)
        access->SetSavedPosition(page, position + length);
    else
        KeptPositions(c)[document] = position + length;
    c->InvalidateReadCache();
    // The result is the number of bytes written.
    return RValue::MakeInt(length);
}

// ---------------------------------------------------------------- conversions

template<int Code, int Size> RValue BuiltinBytesToReal(RCompile *c, RNode *call, RList *args)
{
    // Size is the byte width of Code. Load reads from the start of the array, swapped when Endian
    // is 1.
    c->CheckArgs(call, args, nullptr, 1, RV_UCHAR_ARRAY);
    const RValue *bytes = Arg(args, 0);
    // Shorter arrays are refused; any bytes past Size are ignored.
    if (bytes->Length < Size || !bytes->Ptr)
        c->Error(call, "Array must contain at least %d bytes.", Size);
    RValue result;
    result.InitScalar(Code, 0);
    result.Load(bytes->Str, c->Endian == 1);
    return result;
}

RValue BuiltinConvertDataToBytes(RCompile *c, RNode *call, RList *args)
{
    // The -1 accepts any type for the data; the target array comes by reference.
    c->CheckArgs(call, args, nullptr, 2, -1, RefCode | RV_UCHAR_ARRAY);
    const RValue *data = Arg(args, 0);
    RVariable *variable = RefVariable(args, 1);
    // A negative byte size is treated as 0, which copies nothing and returns 0.
    int64_t n = data->ByteSize();
    if (n < 0)
        n = 0;
    RValue *target = LoadedArray(c, call, variable);
    if (target->Length < n || (n > 0 && !target->Ptr))
        c->Error(call, "Array not large enough to hold data.");
    bool swap = c->Endian == 1;
    // Arrays are copied element by element. When Endian is 1, each element's bytes are reversed
    // while the elements keep their order: element bytes b0 b1 become b1 b0.
    if (data->IsArray()) {
        int element = RValue::ElementSize(data->Type);
        // An element size of 0 is divided as 1, so the count stays defined.
        int count = static_cast<int>(n / (element > 0 ? element : 1));
        const unsigned char *source = static_cast<const unsigned char *>(data->Ptr);
        for (int i = 0; source && i < count; ++i)
            for (int k = 0; k < element; ++k)
                target->Str[i * element + k] = source[i * element + (swap ? element - 1 - k : k)];
    } else if (n > 0) {
        // Scalars go through Store, with the same swap rule.
        data->Store(target->Str, swap);
    }
    c->WriteVariable(call, variable, false);
    // The result is the byte count, narrowed to int.
    return RValue::MakeInt(static_cast<int>(n));
}

RValue BuiltinConvertASCIIToEBCDIC(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_CHAR);
    RValue result;
    // One character goes through the table in RTextConvert; there is no error case.
    result.InitScalar(RV_CHAR, AsciiToEbcdic(Arg(args, 0)->Bytes[0]));
    return result;
}

RValue BuiltinConvertEBCDICToASCII(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_CHAR);
    RValue result;
    result.InitScalar(RV_CHAR, EbcdicToAscii(Arg(args, 0)->Bytes[0]));
    return result;
}

// The shared prologue of the array conversions: the count and the length
// tests, before anything is written.
int ConversionCount(RCompile *c, RNode *call, RList *args, int sourceNeeds, int targetNeeds,
                    RValue **target)
{
    // Arguments are the count, the source, then the target by reference. A negative count converts
    // nothing.
    int n = Arg(args, 0)->Int;
    if (n < 0)
        n = 0;
    RVariable *variable = RefVariable(args, 2);
    *target = LoadedArray(c, call, variable);
    const RValue *source = Arg(args, 1);
    // Needs are multiplied in 64 bits, so a large n cannot wrap the comparison. For example, n 5
    // from ASCII to UTF-16 needs 5 source bytes and 10 target bytes.
    if (source->Length < int64_t(n) * sourceNeeds || (*target)->Length < int64_t(n) * targetNeeds ||
        (n > 0 && (!source->Ptr || !(*target)->Ptr)))
        c->Error(call, "Arrays not large enough to hold data.");
    return n;
}

RValue BuiltinConvertASCIIToUNICODE(RCompile *c, RNode *call, RList *args)
{
    // The fourth argument picks byte order and defaults to 0; any positive value selects
    // big-endian.
    if (args->Count == 3)
        AppendDefault(args, RV_INT, 0);
    c->CheckArgs(call, args, nullptr, 4, RV_INT, RV_STRING, RefCode | RV_UCHAR_ARRAY, RV_INT);
    RValue *target = nullptr;
    int n = ConversionCount(c, call, args, 1, 2, &target);
    bool big = Arg(args, 3)->Int > 0;
    const RValue *ascii = Arg(args, 1);
    // The source is read through the ANSI character set, two target bytes per character.
    if (n > 0)
        CharsetBytesToUtf16Bytes(reinterpret_cast<const uint8_t *>(ascii->Str),
                                 reinterpret_cast<uint8_t *>(target->Str), n, big ? 1 : 0,
                                 CHARSET_ANSI);
    c->WriteVariable(call, RefVariable(args, 2), false);
    return RValue::MakeInt(0);
}

RValue BuiltinConvertASCIIToUNICODEW(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 3, RV_INT, RV_STRING, RefCode | RV_WSTRING);
    RValue *target = nullptr;
    int n = ConversionCount(c, call, args, 1, 1, &target);
    const RValue *ascii = Arg(args, 1);
    // Each byte widens as unsigned, so 0xE9 becomes 0x00E9 rather than a sign-extended unit.
    for (int i = 0; i < n; ++i)
        target->WStr[i] = uint8_t(ascii->Str[i]);
    c->WriteVariable(call, RefVariable(args, 2), false);
    return RValue::MakeInt(0);
}

RValue BuiltinConvertUNICODEToASCII(RCompile *c, RNode *call, RList *args)
{
    if (args->Count == 3)
        AppendDefault(args, RV_INT, 0);
    c->CheckArgs(call, args, nullptr, 4, RV_INT, RV_UCHAR_ARRAY, RefCode | RV_STRING, RV_INT);
    RValue *target = nullptr;
    // Two source bytes per character, one target byte.
    int n = ConversionCount(c, call, args, 2, 1, &target);
    bool big = Arg(args, 3)->Int > 0;
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(Arg(args, 1)->Str);
    if (n > 0)
        Utf16BytesToCharsetBytes(bytes, reinterpret_cast<uint8_t *>(target->Str), n, big ? 1 : 0,
                                 CHARSET_ANSI);
    c->WriteVariable(call, RefVariable(args, 2), false);
    return RValue::MakeInt(0);
}

RValue BuiltinConvertUNICODEToASCIIW(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 3, RV_INT, RV_WSTRING, RefCode | RV_STRING);
    RValue *target = nullptr;
    int n = ConversionCount(c, call, args, 1, 1, &target);
    const RValue *wide = Arg(args, 1);
    // Only the low byte of each unit is kept: 0x0141 becomes 0x41.
    for (int i = 0; i < n; ++i)
        target->Str[i] = char(wide->WStr[i] & 0xFF);
    c->WriteVariable(call, RefVariable(args, 2), false);
    return RValue::MakeInt(0);
}

} // namespace rdatabuiltins

// Several names share one instantiation: WriteQuad and WriteInt64, and WriteUQuad and WriteUInt64.
void AddDataBuiltins(RBuiltinHandlerMap &map)
{
    using namespace rdatabuiltins;
    map.insert({
        {"ReadHFloat", BuiltinReadHFloat},
        {"WriteByte", BuiltinWriteTyped<RV_CHAR>},
        {"WriteUByte", BuiltinWriteTyped<RV_UCHAR>},
        {"WriteShort", BuiltinWriteTyped<RV_SHORT>},
        {"WriteUShort", BuiltinWriteTyped<RV_USHORT>},
        {"WriteInt", BuiltinWriteTyped<RV_INT>},
        {"WriteUInt", BuiltinWriteTyped<RV_UINT>},
        {"WriteInt64", BuiltinWriteTyped<RV_INT64>},
        {"WriteQuad", BuiltinWriteTyped<RV_INT64>},
        {"WriteUInt64", BuiltinWriteTyped<RV_UINT64>},
        {"WriteUQuad", BuiltinWriteTyped<RV_UINT64>},
        {"WriteFloat", BuiltinWriteTyped<RV_FLOAT>},
        {"WriteDouble", BuiltinWriteTyped<RV_DOUBLE>},
        {"WriteHFloat", BuiltinWriteTyped<RV_HFLOAT>},
        {"ReadString", BuiltinReadString},
        {"ReadLine", BuiltinReadLine},
        {"ReadWString", BuiltinReadWString},
        {"ReadWLine", BuiltinReadWLine},
        {"ReadStringLength", BuiltinReadStringLength},
        {"ReadWStringLength", BuiltinReadWStringLength},
        {"ReadBytes", BuiltinReadBytes},
        {"WriteBytes", BuiltinWriteBytes},
        {"WriteString", BuiltinWriteString},
        {"WriteWString", BuiltinWriteWString},
        {"InsertBytes", BuiltinInsertBytes},
        {"OverwriteBytes", BuiltinOverwriteBytes},
        {"DeleteBytes", BuiltinDeleteBytes},
        {"FPrintf", BuiltinFPrintf},
        {"ConvertBytesToDouble", BuiltinBytesToReal<RV_DOUBLE, 8>},
        {"ConvertBytesToFloat", BuiltinBytesToReal<RV_FLOAT, 4>},
        {"ConvertBytesToHFloat", BuiltinBytesToReal<RV_HFLOAT, 2>},
        {"ConvertDataToBytes", BuiltinConvertDataToBytes},
        {"ConvertASCIIToEBCDIC", BuiltinConvertASCIIToEBCDIC},
        {"ConvertEBCDICToASCII", BuiltinConvertEBCDICToASCII},
        {"ConvertASCIIToUNICODE", BuiltinConvertASCIIToUNICODE},
        {"ConvertASCIIToUNICODEW", BuiltinConvertASCIIToUNICODEW},
        {"ConvertUNICODEToASCII", BuiltinConvertUNICODEToASCII},
        {"ConvertUNICODEToASCIIW", BuiltinConvertUNICODEToASCIIW},
    });
}
