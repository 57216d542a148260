// Text lines of the active document, and folders: listing, testing and
// creating them.
#include "base/RRangeMath.h"
#include "base/RServiceSlot.h"
#include "base/containers/RList.h"
#include "base/files/RFileUtils.h"
#include "base/files/RPathUtils.h"
#include "document/RDataPage.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RTextPageAccess.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RResultStructs.h"
#include "lang/interp/RVariable.h"
#include "value/RValue.h"
#include <QDir>
#include <algorithm>
#include <atomic>
#include <vector>

RTextPageAccess::~RTextPageAccess() = default;

// Without a main window, a fresh index is built over the whole document on every call. Each text
// built-in therefore scans every byte for line feeds. The answer is null when there is no
// document.
std::shared_ptr<RLineIndex> RTextPageAccess::LineIndex(RCompile *compile)
{
    if (!compile->File)
        return nullptr;
    auto index = std::make_shared<RLineIndex>(compile->File, 1, 0, 0);
    index->ScanLinefeeds(0, compile->File->Size());
    return index;
}

// The default cannot map columns, so both directions answer -1.
Rint64 RTextPageAccess::ColumnToAddress(RCompile *, Rint64, int)
{
    return -1;
}

int RTextPageAccess::AddressToColumn(RCompile *, Rint64)
{
    return -1;
}

RFile *RTextPageAccess::FileOfNumber(RCompile *compile, int number)
{
    // Without a main window the compile's document is the only open file.
    return number == 0 ? compile->File : nullptr;
}

namespace rfilebuiltins {
// A bare page that keeps the line index it was given alive.
class RIndexedDocumentPage : public RDocumentPage
{
public:
    // lines.get() is taken in the base initializer, which runs before m_keep receives the moved
    // pointer. The base therefore gets the real index, and m_keep keeps it alive as long as the
    // page.
    RIndexedDocumentPage(RFile *file, int endian, std::shared_ptr<RLineIndex> lines)
        : RDocumentPage(file, endian, nullptr, lines.get()), m_keep(std::move(lines))
    {}

private:
    std::shared_ptr<RLineIndex> m_keep;
};
} // namespace rfilebuiltins

// The page uses the compile's document, its endian and a newly built line index.
std::unique_ptr<RDataPage> RTextPageAccess::DataPage(RCompile *compile)
{
    return std::make_unique<rfilebuiltins::RIndexedDocumentPage>(compile->File, compile->Endian,
                                                                 LineIndex(compile));
}

static RServiceSlot<RTextPageAccess> gTextPageAccess;

RTextPageAccess *RTextPageAccess::Get()
{
    return gTextPageAccess.Get();
}

void RTextPageAccess::Install(RTextPageAccess *access)
{
    gTextPageAccess.Install(access);
}

namespace rfilebuiltins {

// Or'ed into a kind code, it demands a variable reference, whose RVariable arrives in Ptr.
enum : int { RefCode = 0x1000000 };

// Appends an Int argument so that an omitted optional flag looks given before CheckArgs.
void AppendInt(RList *args, int value)
{
    RValue *v = new RValue;
    v->InitScalar(RV_INT, uint32_t(value));
    args->Append(v);
}

// Each call asks the installed access afresh; the shared pointer keeps the index alive while the
// caller uses it.
std::shared_ptr<RLineIndex> PageLines(RCompile *c)
{
    return RTextPageAccess::Get()->LineIndex(c);
}

RValue BuiltinTextAddressToLine(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    c->RequireFile(call);
    auto lines = PageLines(c);
    const Rint64 address = RangeEnd(c->StartOffset, Arg(args, 0)->Int64);
    // The index answers its last line for any address past the end; the
    // end itself is where the last line's caret may stand.
    if (!lines || address < 0 || address > c->File->Size())
        return RValue::MakeInt64(-1);
    return RValue::MakeInt64(lines->GetLineOfAddress(address));
}

RValue BuiltinTextAddressToColumn(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    c->RequireFile(call);
    // The column comes from the access; the default access answers -1.
    return RValue::MakeInt(
        RTextPageAccess::Get()->AddressToColumn(c, RangeEnd(c->StartOffset, Arg(args, 0)->Int64)));
}

RValue BuiltinTextColumnToAddress(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 2, RV_INT64, RV_INT);
    c->RequireFile(call);
    Rint64 address =
        RTextPageAccess::Get()->ColumnToAddress(c, Arg(args, 0)->Int64, Arg(args, 1)->Int);
    // The access's absolute address is made relative to StartOffset again: StartOffset 100 and
    // address 150 give 50. Any negative answer gives -1.
    return RValue::MakeInt64(address < 0 ? -1 : address - c->StartOffset);
}

RValue BuiltinTextGetNumLines(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    c->RequireFile(call);
    auto lines = PageLines(c);
    // The answer is -1 when there is no index.
    return RValue::MakeInt64(lines ? lines->GetLineCount() : -1);
}

RValue BuiltinTextGetLineSize(RCompile *c, RNode *call, RList *args)
{
    // An omitted second argument defaults to 1, which counts the line feed.
    if (args->Count == 1)
        AppendInt(args, 1);
    c->CheckArgs(call, args, nullptr, 2, RV_INT64, RV_INT);
    c->RequireFile(call);
    auto lines = PageLines(c);
    if (!lines)
        return RValue::MakeInt(-1);
    int lf = 0;
    Rint64 length = lines->GetLineLength(Arg(args, 0)->Int64, &lf);
    if (length < 0)
        return RValue::MakeInt(-1);
    // With the flag 0, the feed bytes lf are subtracted: length 5 with lf 2 gives 3, and with the
    // flag 1 it gives 5.
    return RValue::MakeInt(int(length - (Arg(args, 1)->Int ? 0 : lf)));
}

RValue BuiltinTextLineToAddress(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    c->RequireFile(call);
    auto lines = PageLines(c);
    if (!lines)
        return RValue::MakeInt64(-1);
    Rint64 start = lines->GetLineStart(Arg(args, 0)->Int64);
    return RValue::MakeInt64(start < 0 ? -1 : start - c->StartOffset);
}

// Start and byte size of a line, without its line feed unless kept; false
// when the line does not exist.
bool LineRange(RLineIndex *lines, Rint64 line, bool keepFeeds, Rint64 *start, Rint64 *size)
{
    // A negative line number skips both lookups and reports the line as missing.
    int lf = 0;
    Rint64 length = line < 0 ? -1 : lines->GetLineLength(line, &lf);
    *start = line < 0 ? -1 : lines->GetLineStart(line);
    if (length < 0 || *start < 0)
        return false;
    *size = length - (keepFeeds ? 0 : lf);
    return true;
}

// Writes a terminator at index 0, so the program sees an empty string while the buffer's size
// stays as it was. Nothing happens for a zero-length or unallocated buffer.
void ClearFirst(RValue *buffer)
{
    if (buffer->Length > 0 && buffer->Ptr) {
        if (buffer->IsWString())
            buffer->WStr[0] = 0;
        else
            buffer->Str[0] = 0;
    }
}

RValue BuiltinTextReadLine(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    // An omitted fourth argument defaults to 1, which keeps the line feed.
    if (args->Count == 3)
        AppendInt(args, 1);
    c->CheckArgs(call, args, nullptr, 4, RefCode | RV_STRING, RV_UINT64, RV_INT, RV_INT);
    RVariable *variable = static_cast<RVariable *>(Arg(args, 0)->Ptr);
    c->LoadForChange(call, variable);
    RValue *buffer = variable->Value;
    if (!buffer)
        c->Error(call, "For function '%s', argument %d was an incompatible type.", call->Name, 1);
    auto lines = PageLines(c);
    // Without an index, the variable becomes an empty string and the answer is 0.
    if (!lines) {
        ClearFirst(buffer);
        c->WriteVariable(call, variable, false);
        return RValue::MakeInt(0);
    }
    Rint64 start = -1, size = -1;
    // A line number above INT64_MAX as unsigned becomes -1, so LineRange reports it missing
    // instead of treating it as negative.
    Rint64 line = Arg(args, 1)->UInt64 > uint64_t(INT64_MAX) ? -1 : Arg(args, 1)->Int64;
    bool exists = LineRange(lines.get(), line, Arg(args, 3)->Int != 0, &start, &size);
    // n is the smaller of the requested maximum and the line's size. A missing line or a negative
    // maximum raises an error; the answer is never 0 in those cases.
    Rint64 n = std::min<Rint64>(Arg(args, 2)->Int, size);
    if (!exists || n < 0)
        c->Error(call, "Error on read file.");
    // More than 0x40000000 bytes is refused before any allocation.
    if (n > 0x40000000)
        c->Error(call, "Could not allocate array. String too large.");
    bool grown = false;
    // The buffer only grows, never shrinks. New space is zero-filled and marked, so a warning can
    // follow.
    if (buffer->Length < n) {
        buffer->AllocArray(buffer->Type, int(n), false);
        if (n > 0)
            std::fill(buffer->Str, buffer->Str + n, 0);
        grown = true;
    }
    if (n > 0 && c->File->ReadBytes(start, n, buffer->Str) != n)
        c->Error(call, "Error on read file.");
    // A terminator is written only when room remains; a buffer exactly n long holds the bytes with
    // none.
    if (n < buffer->Length)
        buffer->Str[n] = 0;
    // The warning is given only for a variable not declared as a string.
    if (grown && !(variable->Flags & VF_STRING))
        c->Warning(call, WARN_STRING_EXPANDED, "String was automatically expanded.");
    variable->ArrayCount = buffer->Length;
    c->WriteVariable(call, variable, false);
    return RValue::MakeInt(int(n));
}

RValue BuiltinTextReadLineW(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    if (args->Count == 3)
        AppendInt(args, 1);
    c->CheckArgs(call, args, nullptr, 4, RefCode | RV_WSTRING, RV_UINT64, RV_INT, RV_INT);
    RVariable *variable = static_cast<RVariable *>(Arg(args, 0)->Ptr);
    c->LoadForChange(call, variable);
    RValue *buffer = variable->Value;
    if (!buffer)
        c->Error(call, "For function '%s', argument %d was an incompatible type.", call->Name, 1);
    auto lines = PageLines(c);
    if (!lines) {
        ClearFirst(buffer);
        c->WriteVariable(call, variable, false);
        return RValue::MakeInt(0);
    }
    Rint64 start = -1, size = -1;
    Rint64 line = Arg(args, 1)->UInt64 > uint64_t(INT64_MAX) ? -1 : Arg(args, 1)->Int64;
    // A negative maximum is an error. A missing line is not: it answers 0.
    int maximum = Arg(args, 2)->Int;
    if (maximum < 0)
        c->Error(call, "Error on read file.");
    // Unlike TextReadLine, the buffer never grows here: k is capped at its current length, and at
    // 0 when it is unallocated.
    Rint64 k = std::min<Rint64>(maximum, buffer->Ptr ? buffer->Length : 0);
    Rint64 n = 0;
    if (LineRange(lines.get(), line, Arg(args, 3)->Int != 0, &start, &size))
        n = std::min<Rint64>(k, size / 2);
    if (n > 0) {
        std::vector<unsigned char> bytes(size_t(2 * n));
        if (c->File->ReadBytes(start, 2 * n, bytes.data()) != 2 * n)
            c->Error(call, "Error on read file.");
        for (Rint64 i = 0; i < n; ++i) {
            unsigned char a = bytes[size_t(2 * i)], b = bytes[size_t(2 * i + 1)];
            // Endian 1 takes the first byte as the high one, so bytes 0x00 0x41 give 'A'. Any
            // other value reads them as U+4100.
            buffer->WStr[i] = c->Endian == 1 ? uint16_t((a << 8) | b) : uint16_t((b << 8) | a);
        }
    }
    if (n < buffer->Length && buffer->Ptr)
        buffer->WStr[n] = 0;
    c->WriteVariable(call, variable, false);
    return RValue::MakeInt(int(n));
}

RValue WriteLine(RCompile *c, RNode *call, RList *args, bool wide)
{
    c->RequireFile(call);
    // Write permission is checked before the defaults and the arguments.
    c->CheckWriteToFile(call, nullptr, nullptr, false, false, false);
    if (args->Count == 2)
        AppendInt(args, 1);
    c->CheckArgs(call, args, nullptr, 3, wide ? RV_WSTRING : RV_STRING, RV_UINT64, RV_INT);
    const RValue *text = Arg(args, 0);
    std::vector<unsigned char> bytes;
    // Wide text is encoded as UTF-16 bytes in the compile's byte order, the reverse of
    // TextReadLineW.
    if (wide) {
        for (int i = 0, n = text->WStrLen(); i < n; ++i) {
            uint16_t u = text->WStr[i];
            bytes.push_back(c->Endian == 1 ? uint8_t(u >> 8) : uint8_t(u));
            bytes.push_back(c->Endian == 1 ? uint8_t(u) : uint8_t(u >> 8));
        }
    } else if (text->CStrLen() > 0) {
        bytes.assign(text->Str, text->Str + text->CStrLen());
    }
    auto lines = PageLines(c);
    if (!lines)
        return RValue::MakeInt(0);
    Rint64 start = -1, old = -1;
    Rint64 line = Arg(args, 1)->UInt64 > uint64_t(INT64_MAX) ? -1 : Arg(args, 1)->Int64;
    // A line that does not exist is refused rather than written at the
    // document's start.
    if (!LineRange(lines.get(), line, Arg(args, 2)->Int != 0, &start, &old))
        return RValue::MakeInt(-1);
    // The index is released before editing, since it describes the document as it was before the
    // change.
    lines.reset();
    Rint64 count = Rint64(bytes.size());
    RFile *file = c->File;
    // The old span is resized in place to the new length: old 3 and count 5 insert 2 bytes at
    // start, and old 5 and count 3 delete 2. The new bytes then overwrite the span. Every edit
    // uses UndoCompound.
    if (count > old && file->InsertBytes(start, count - old, nullptr, 0, RFile::UndoCompound) <= 0)
        c->Error(call, "Error on write to file.");
    if (count < old && file->DeleteBytes(start, old - count, RFile::UndoCompound) <= 0)
        c->Error(call, "Error on write to file.");
    // If the span still reaches past the end, the document is extended to start + count.
    Rint64 size = file->Size();
    if (size < start + count &&
        file->InsertBytes(size, start + count - size, nullptr, 0, RFile::UndoCompound) <= 0)
        c->Error(call, "Error on write to file.");
    if (count > 0 &&
        file->OverwriteBytes(start, count, bytes.data(), 0, RFile::UndoCompound) != count)
        c->Error(call, "Error on write file.");
    // Cached reads are dropped because the document's bytes changed.
    c->InvalidateReadCache();
    return RValue::MakeInt(0);
}

RValue BuiltinTextWriteLine(RCompile *c, RNode *call, RList *args)
{
    return WriteLine(c, call, args, false);
}

RValue BuiltinTextWriteLineW(RCompile *c, RNode *call, RList *args)
{
    return WriteLine(c, call, args, true);
}

RValue BuiltinFindFiles(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 2, RV_STRING, RV_STRING);
    // Listing folders reads outside the document.
    c->CheckReadPermission(call, true);
    QString folder = Arg(args, 0)->Utf8ToQString();
    QString filter = Arg(args, 1)->Utf8ToQString();
    // The trailing separator is forced on before the folder is opened.
    SetTrailingSeparator(folder, true);
    QDir dir(folder);
    QStringList files, dirs;
    // An empty or missing folder lists nothing; the struct still comes back, with both counts 0.
    if (!folder.isEmpty() && dir.exists()) {
        files = dir.entryList(QDir::Files, QDir::Unsorted);
        dirs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    }
    // The answer is a TFileList struct holding two counts and one element per file and per folder.
    RResultStruct result(c, call, "TFileList");
    int fileCount = 0, dirCount = 0;
    QStringList matching;
    // Files are matched twice: once to set filecount before any element exists, and once to add
    // the elements. Both passes use the same test, so filecount equals the number of file
    // elements. Folders are not filtered, and Unsorted leaves the order to the file system.
    for (const QString &name : files)
        if (MatchFileMaskList(filter, name, false, true))
            matching.append(name);
    result.AddInt(nullptr, "filecount", matching.size());
    result.AddInt(nullptr, "dircount", dirs.size());
    for (const QString &name : files) {
        if (!MatchFileMaskList(filter, name, false, true))
            continue;
        RVariable *element = result.AddElement(nullptr, "file", fileCount++);
        result.AddString(element, "filename", name);
    }
    for (const QString &name : dirs) {
        RVariable *element = result.AddElement(nullptr, "dir", dirCount++);
        result.AddString(element, "dirname", name);
    }
    return result.Result();
}

RValue BuiltinDirectoryExists(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    // The answer is 1 when the folder exists and 0 otherwise.
    return RValue::MakeInt(DirectoryExists(Arg(args, 0)->Utf8ToQString()) ? 1 : 0);
}

RValue BuiltinMakeDir(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    // Creating folders writes outside the document.
    c->CheckWriteToFile(call, nullptr, nullptr, true, true, true);
    QString path = Arg(args, 0)->Utf8ToQString();
    // The folder must exist afterwards for a success.
    return RValue::MakeInt(!path.isEmpty() && ForceDirectories(path) && DirectoryExists(path) ? 1
                                                                                              : 0);
}

} // namespace rfilebuiltins

// Each built-in is registered under the name programs use.
void AddFileBuiltins(RBuiltinHandlerMap &map)
{
    using namespace rfilebuiltins;
    map.insert({
        {"TextAddressToLine", BuiltinTextAddressToLine},
        {"TextAddressToColumn", BuiltinTextAddressToColumn},
        {"TextColumnToAddress", BuiltinTextColumnToAddress},
        {"TextGetNumLines", BuiltinTextGetNumLines},
        {"TextGetLineSize", BuiltinTextGetLineSize},
        {"TextLineToAddress", BuiltinTextLineToAddress},
        {"TextReadLine", BuiltinTextReadLine},
        {"TextReadLineW", BuiltinTextReadLineW},
        {"TextWriteLine", BuiltinTextWriteLine},
        {"TextWriteLineW", BuiltinTextWriteLineW},
        {"FindFiles", BuiltinFindFiles},
        {"DirectoryExists", BuiltinDirectoryExists},
        {"MakeDir", BuiltinMakeDir},
    });
}
