// Built-ins that read the page's bookmarks, move bytes between a program
// and the clipboard, and run the code beautifier. The clipboard is reached
// through RStateAccess, whose main-window form works on the GUI thread.
#include "base/RRangeMath.h"
#include "base/containers/RList.h"
#include "base/threads/RMessages.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RStateAccess.h"
#include "lang/builtins/RTextPageAccess.h"
#include "document/RDataPage.h"
#include "texttools/RBeautifier.h"
#include "lang/front/RNode.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RType.h"
#include "lang/interp/RVariable.h"
#include "value/RValue.h"
#include <algorithm>
#include <cstring>

namespace statebuiltins_query {

// A default is supplied only when the list has exactly missingAt entries. Calls made in ascending
// order (2, then 3) therefore fill every missing trailing argument.
void AppendInt(RList *args, int missingAt, Rint64 value, int code)
{
    if (args->Count == missingAt) {
        RValue *v = new RValue;
        v->InitScalar(code, static_cast<uint64_t>(value));
        args->Append(v);
    }
}

// ---- bookmarks

struct Bookmark
{
    // The compile that owns the page's bookmark variables; it is set only when Variable is found.
    RCompile *Owner = nullptr;
    RVariable *Variable = nullptr;
};

Bookmark BookmarkAt(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    Bookmark bookmark;
    Rint64 index = args->At<RValue>(0)->ToInt64();
    // An index outside the int range yields an empty Bookmark, which callers report as -1 or "".
    if (index < 0 || index > INT32_MAX)
        return bookmark;
    // GetBookmarkVariable also checks the index against the bookmark count.
    bookmark.Variable = c->GetBookmarkVariable(int(index));
    if (bookmark.Variable)
        bookmark.Owner = RStateAccess::Get()->PageBookmarkCompile(c->Page);
    return bookmark;
}

RValue GetNumBookmarks(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    // Without a page or a bookmark compile the count is 0.
    RCompile *owner = c->Page ? RStateAccess::Get()->PageBookmarkCompile(c->Page) : nullptr;
    return RValue::MakeInt(owner ? RBookmarkCompile::GetVariableCount(owner) : 0);
}

RValue GetBookmarkPos(RCompile *c, RNode *call, RList *args)
{
    Bookmark b = BookmarkAt(c, call, args);
    // The position is relative to StartOffset, like FTell, and -1 means there is no such bookmark.
    return RValue::MakeInt64(b.Variable ? b.Variable->Start - c->StartOffset : -1);
}

RValue GetBookmarkName(RCompile *c, RNode *call, RList *args)
{
    Bookmark b = BookmarkAt(c, call, args);
    RValue result;
    result.SetCString(b.Variable && b.Variable->Name ? b.Variable->Name : "");
    return result;
}

RValue GetBookmarkType(RCompile *c, RNode *call, RList *args)
{
    Bookmark b = BookmarkAt(c, call, args);
    // The type as the results show it ("unsigned int", "struct HEADER"),
    // resolved in the compile that owns the bookmark.
    const QByteArray text =
        b.Variable ? RRowTexts::GetTypeName(b.Owner, b.Variable).toUtf8() : QByteArray();
    RValue result;
    result.SetCString(text.constData());
    return result;
}

RValue GetBookmarkArraySize(RCompile *c, RNode *call, RList *args)
{
    Bookmark b = BookmarkAt(c, call, args);
    return RValue::MakeInt(b.Variable ? int(b.Variable->ArrayCount) : -1);
}

RValue GetBookmarkForeColor(RCompile *c, RNode *call, RList *args)
{
    Bookmark b = BookmarkAt(c, call, args);
    // -1 stands for a missing bookmark, for both colours.
    return RValue::MakeInt(b.Variable ? b.Variable->Rare().Colors.fore : -1);
}

RValue GetBookmarkBackColor(RCompile *c, RNode *call, RList *args)
{
    Bookmark b = BookmarkAt(c, call, args);
    return RValue::MakeInt(b.Variable ? b.Variable->Rare().Colors.back : -1);
}

RValue GetBookmarkMoveWithCursor(RCompile *c, RNode *call, RList *args)
{
    Bookmark b = BookmarkAt(c, call, args);
    // Reads the bookmark variable's FlagMovesWithCursor bit; a missing bookmark reports 0.
    return RValue::MakeInt(
        b.Variable && (b.Variable->Flags & RBookmarkCompile::FlagMovesWithCursor) ? 1 : 0);
}

// ---- clipboard

RValue GetClipboardIndex(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(RStateAccess::Get()->ClipboardSlot());
}

RValue GetClipboardBytes(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 2, RV_STRING | 0x1000000, RV_INT);
    // The first argument's Ptr is used as the destination variable.
    RVariable *variable = static_cast<RVariable *>(args->At<RValue>(0)->Ptr);
    Rint64 maxBytes = args->At<RValue>(1)->ToInt64();
    // LoadForChange runs before the buffer is read, and WriteVariable after the copy stores the
    // change.
    c->LoadForChange(call, variable);
    RValue *buffer = variable->Value;
    int room = buffer && buffer->Ptr ? buffer->Length : 0;
    // Asking for more than the buffer holds is an error. For example, a 16-byte buffer with
    // maxBytes 32 fails.
    if (room < maxBytes)
        c->Error(call, "Error on read clipboard.");
    QByteArray bytes;
    RStateAccess::Get()->ClipboardData(&bytes);
    // A maxBytes of 0 or less, or at least the clipboard size, takes the whole clipboard. With 100
    // clipboard bytes, maxBytes 40 gives 40, and maxBytes 0 with a 16-byte buffer gives 16.
    int count = maxBytes > 0 && maxBytes < bytes.size() ? int(maxBytes) : bytes.size();
    // A whole clipboard larger than the buffer is cut at the buffer's end.
    count = std::min(count, room);
    if (count > 0)
        std::memcpy(buffer->Ptr, bytes.constData(), size_t(count));
    c->WriteVariable(call, variable, false);
    return RValue::MakeInt(count);
}

RValue GetClipboardString(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    QByteArray bytes;
    RStateAccess::Get()->ClipboardData(&bytes);
    RValue result;
    // The whole clipboard is returned, however large.
    result.SetBytes(bytes.constData(), bytes.size(), true);
    return result;
}

RValue ClearClipboard(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    RStateAccess::Get()->ClipboardPut(QByteArray(), 1, 0);
    return RValue::MakeInt(0);
}

RValue CopyBytesToClipboard(RCompile *c, RNode *call, RList *args)
{
    // Optional third and fourth arguments default to 1 and 0.
    AppendInt(args, 2, 1, RV_INT);
    AppendInt(args, 3, 0, RV_INT);
    c->CheckArgs(call, args, nullptr, 4, RV_ARRAY + RV_UCHAR, RV_INT, RV_INT, RV_INT);
    const RValue *buffer = args->At<RValue>(0);
    Rint64 size = args->At<RValue>(1)->ToInt64();
    // Never more than the buffer holds.
    int count = int(std::clamp<Rint64>(size, 0, buffer->Ptr ? buffer->Length : 0));
    QByteArray bytes(static_cast<const char *>(buffer->Ptr), count);
    // The fourth argument is reduced to 0 or 1 before being passed on.
    RStateAccess::Get()->ClipboardPut(bytes, int(args->At<RValue>(2)->ToInt64()),
                                      args->At<RValue>(3)->ToInt64() ? 1 : 0);
    return RValue::MakeInt(0);
}

RValue CopyStringToClipboard(RCompile *c, RNode *call, RList *args)
{
    AppendInt(args, 1, 1, RV_INT);
    c->CheckArgs(call, args, nullptr, 2, RV_STRING, RV_INT);
    const RValue *text = args->At<RValue>(0);
    // Bytes up to CStrLen are taken, and a null string gives empty data.
    QByteArray bytes = text->Str ? QByteArray(text->Str, text->CStrLen()) : QByteArray();
    RStateAccess::Get()->ClipboardPut(bytes, int(args->At<RValue>(1)->ToInt64()), 0);
    return RValue::MakeInt(0);
}

// ---- beautifier

RValue Beautify(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->RequireScript(call);
    // Optional start and size default to 0.
    AppendInt(args, 2, 0, RV_INT64);
    AppendInt(args, 3, 0, RV_INT64);
    c->CheckArgs(call, args, nullptr, 4, RV_INT, RV_STRING, RV_INT64, RV_INT64);
    int mode = int(args->At<RValue>(0)->ToInt64());
    // A negative start becomes 0, and a size of 0 means from start to the document's end.
    Rint64 start = std::max<Rint64>(0, args->At<RValue>(2)->ToInt64());
    Rint64 size = args->At<RValue>(3)->ToInt64();
    Rint64 documentSize = c->File->Size();
    if (size == 0)
        size = documentSize - start;
    Rint64 position = start + c->StartOffset;
    // With LimitSize set, the end is StartOffset + LimitSize, capped at the document size.
    Rint64 end = c->LimitSize ? std::min(documentSize, RangeEnd(c->StartOffset, c->LimitSize))
                              : documentSize;
    // For example, document 1000, StartOffset 0, start 900 and size 500 give length 100.
    Rint64 length = std::clamp<Rint64>(size, 0, std::max<Rint64>(0, end - position));
    RBeautifier beautifier;
    beautifier.SetOptions(args->At<RValue>(1)->Utf8ToQString());
    std::unique_ptr<RDataPage> page = RTextPageAccess::Get()->DataPage(c);
    Rint64 outLength = 0;
    const int result = beautifier.BeautifyRange(mode, page.get(), position, length, &outLength, true);
    // Invalidating the read cache after the beautifier runs on the page means later reads fetch
    // the document again.
    c->InvalidateReadCache();
    // A negative beautifier result is passed through; otherwise the output length is returned.
    return RValue::MakeInt64(result < 0 ? result : outLength);
}

RValue BeautifyString(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 4, RV_INT, RV_STRING, RV_STRING, RV_INT | 0x1000000);
    int mode = int(args->At<RValue>(0)->ToInt64());
    const QByteArray text = args->At<RValue>(1)->Utf8ToQString().toUtf8();
    RBeautifier beautifier;
    beautifier.SetOptions(args->At<RValue>(2)->Utf8ToQString());
    QByteArray input = text;
    // Two zero bytes follow the text; the length passed excludes them.
    input.append('\0').append('\0');
    Rint64 outLength = 0;
    std::unique_ptr<char[]> out(
        beautifier.BeautifyBuffer(mode, nullptr, 0, input.constData(), text.size(), &outLength));
    RVariable *error = static_cast<RVariable *>(args->At<RValue>(3)->Ptr);
    c->LoadForChange(call, error);
    // The error variable gets 0 when output was produced and -1 otherwise, and is written only if
    // it holds a Value.
    if (error->Value) {
        RValue code;
        code.InitScalar(RV_INT, static_cast<uint32_t>(out ? 0 : -1));
        error->Value->AssignConverted(code);
        c->WriteVariable(call, error, false);
    }
    RValue result;
    if (out)
        result.SetBytes(out.get(), int(outLength), true);
    else
        result.SetCString("");
    return result;
}

} // namespace statebuiltins_query

RVariable *RCompile::GetBookmarkVariable(int index)
{
    // Returns null without a page or bookmark compile, or for an index outside 0..count-1.
    RCompile *owner = Page ? RStateAccess::Get()->PageBookmarkCompile(Page) : nullptr;
    if (!owner || index < 0 || index >= RBookmarkCompile::GetVariableCount(owner))
        return nullptr;
    return RBookmarkCompile::GetVariable(owner, index);
}

void AddQueryBuiltins(RBuiltinHandlerMap &map)
{
    using namespace statebuiltins_query;
    // emplace keeps any handler already registered under the same name.
    map.emplace("GetNumBookmarks", &GetNumBookmarks);
    map.emplace("GetBookmarkPos", &GetBookmarkPos);
    map.emplace("GetBookmarkName", &GetBookmarkName);
    map.emplace("GetBookmarkType", &GetBookmarkType);
    map.emplace("GetBookmarkArraySize", &GetBookmarkArraySize);
    map.emplace("GetBookmarkForeColor", &GetBookmarkForeColor);
    map.emplace("GetBookmarkBackColor", &GetBookmarkBackColor);
    map.emplace("GetBookmarkMoveWithCursor", &GetBookmarkMoveWithCursor);
    map.emplace("GetClipboardIndex", &GetClipboardIndex);
    map.emplace("GetClipboardBytes", &GetClipboardBytes);
    map.emplace("GetClipboardString", &GetClipboardString);
    map.emplace("ClearClipboard", &ClearClipboard);
    map.emplace("CopyBytesToClipboard", &CopyBytesToClipboard);
    map.emplace("CopyStringToClipboard", &CopyStringToClipboard);
    map.emplace("Beautify", &Beautify);
    map.emplace("BeautifyString", &BeautifyString);
}
