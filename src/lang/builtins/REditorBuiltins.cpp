// Changes to the editor page and the document settings of the current
// document: clipboard commands, bookmarks, caret and selection, and page
// and document settings. The GUI thread carries each one out.
#include "base/RRangeMath.h"
#include "base/containers/RList.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RUiAccess.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RType.h"
#include "value/RValue.h"

namespace reditorbuiltins {

// The cast through uint64_t keeps the bits of negative defaults such as -1.
void AppendScalar(RList *args, int code, Rint64 value)
{
    RValue *v = new RValue;
    v->InitScalar(code, uint64_t(value));
    args->Append(v);
}

// Arguments: start, name, type name, array size, foreground, background, floating; the result is
// whatever the request writes, 0 if none.
RValue BuiltinAddBookmark(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    // Missing trailing arguments are filled in turn: array size -1, foreground -1, background
    // 0xffffc4 and floating 0, so a three-argument call gets all four.
    if (args->Count == 3)
        AppendScalar(args, RV_INT64, -1);
    if (args->Count == 4)
        AppendScalar(args, RV_INT, -1);
    if (args->Count == 5)
        AppendScalar(args, RV_INT, 0xffffc4);
    if (args->Count == 6)
        AppendScalar(args, RV_INT, 0);
    int codes[7] = {RV_INT64, RV_STRING, RV_STRING, RV_INT64, RV_INT, RV_INT, RV_INT};
    c->CheckArgs(call, args, codes, 7);
    // A null type name string is read as empty.
    const char *typeName = Arg(args, 2)->Str ? Arg(args, 2)->Str : "";
    // Built-in types are looked up first, then types of the template run on the current page;
    // neither gives an error.
    int typeIndex = FindBuiltinType(typeName);
    if (typeIndex < 0) {
        RCompile *owner = RUiAccess::Get()->PageTemplate(c->Page);
        typeIndex = owner ? owner->FindType(typeName, false) : -1;
    }
    if (typeIndex < 0)
        c->Error(call,
                 "Type name '%s' could not be located. The type must exist in a template that "
                 "has been run on the target file.",
                 typeName);
    TFormEdit *page = c->Page;
    qlonglong start = RangeEnd(c->StartOffset, Arg(args, 0)->Int64);
    QString name = QString::fromUtf8(Arg(args, 1)->Str ? Arg(args, 1)->Str : "");
    qlonglong arraySize = Arg(args, 3)->Int64;
    int fore = Arg(args, 4)->Int, back = Arg(args, 5)->Int, floating = Arg(args, 6)->Int;
    // The run's current endianness goes with the bookmark.
    int endian = c->Endian;
    int result = 0;
    // The locals are captured by reference, relying on the run waiting for the GUI thread's
    // answer.
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onAddBookmark(page, start, name, typeIndex, arraySize, endian, fore, back,
                                    floating, &result);
    });
    return RValue::MakeInt(result);
}

RValue BuiltinRemoveBookmark(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    TFormEdit *page = c->Page;
    int index = Arg(args, 0)->Int;
    // Stays -1 unless the request writes a result.
    int result = -1;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onRemoveBookmark(page, index, &result);
    });
    return RValue::MakeInt(result);
}

// Copy and cut take no arguments and return 0 whatever the editor does.
RValue BuiltinCopyToClipboard(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    // Each handler copies c->Page into a local before the request, so the lambda reads that value
    // rather than the run's field.
    TFormEdit *page = c->Page;
    UiRequest(c->Connect, [&](RCompileConnect *connect) { emit connect->onEditorCopy(page, -1); });
    return RValue::MakeInt(0);
}

RValue BuiltinCutToClipboard(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    TFormEdit *page = c->Page;
    UiRequest(c->Connect, [&](RCompileConnect *connect) { emit connect->onEditorCut(page, 0); });
    return RValue::MakeInt(0);
}

RValue BuiltinPasteFromClipboard(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    TFormEdit *page = c->Page;
    UiRequest(c->Connect,
              [&](RCompileConnect *connect) { emit connect->onEditorPaste(page, -1, 0); });
    c->RestartProgress();
    return RValue::MakeInt(0);
}

// Works without a current file, as it does not call RequireFile.
RValue BuiltinSetClipboardIndex(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    int index = Arg(args, 0)->Int;
    // Only indexes 0 to 9 are sent; others, e.g. 10 or -1, return -1 without a request.
    if (index < 0 || index > 9)
        return RValue::MakeInt(-1);
    UiRequest(c->Connect,
              [&](RCompileConnect *connect) { emit connect->onSetClipboardIndex(index); });
    return RValue::MakeInt(0);
}

// The caret moves without a wait: the program may go on before it has.
RValue BuiltinSetCursorPos(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    // This is the only call here emitted without UiRequest, so it checks Connect itself; with no
    // bridge nothing is sent and 0 is still returned.
    if (c->Connect)
        emit c->Connect->onSetCursor(c->Page, Arg(args, 0)->Int64, 0);
    return RValue::MakeInt(0);
}

RValue BuiltinSetSelection(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 2, RV_INT64, RV_INT64);
    TFormEdit *page = c->Page;
    qlonglong start = Arg(args, 0)->Int64, size = Arg(args, 1)->Int64;
    UiRequest(c->Connect,
              [&](RCompileConnect *connect) { emit connect->onSetSelection(page, start, size); });
    return RValue::MakeInt(0);
}

RValue BuiltinSetBytesPerLine(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    int bytes = Arg(args, 0)->Int;
    TFormEdit *page = c->Page;
    // A count outside 0 to 1024, or equal to the page's current one (e.g. 16 when the page already
    // shows 16), sends nothing; both cases return 0 like a change.
    if (bytes < 0 || bytes > 1024 || bytes == RUiAccess::Get()->BytesPerLine(page))
        return RValue::MakeInt(0);
    UiRequest(c->Connect,
              [&](RCompileConnect *connect) { emit connect->onSetBytesPerLine(page, bytes); });
    return RValue::MakeInt(0);
}

RValue BuiltinSetFileInterface(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    // A null string is read as an empty name.
    QString name = QString::fromUtf8(Arg(args, 0)->Str ? Arg(args, 0)->Str : "");
    TFormEdit *page = c->Page;
    int result = -1; // no interface of that name
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onChangeFileInterface(page, name, 1, 0, &result);
    });
    // Any non-negative result reads as success, 0.
    return RValue::MakeInt(result < 0 ? -1 : 0);
}

RValue BuiltinSetFileCharSet(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    TFormEdit *page = c->Page;
    int charset = Arg(args, 0)->Int;
    int result = 0;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onChangeCharSet(page, charset, &result);
    });
    return RValue::MakeInt(0);
}

RValue BuiltinSetReadOnly(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    int readOnly = Arg(args, 0)->Int;
    RFile *document = c->File;
    RUiAccess *access = RUiAccess::Get();
    // Clearing read-only is refused with -1 for a read-only document that cannot be written;
    // setting it is always forwarded.
    if (readOnly == 0 && access->IsReadOnly(document) && !access->CanWrite(document))
        return RValue::MakeInt(-1);
    UiRequest(c->Connect,
              [&](RCompileConnect *connect) { emit connect->onSetReadOnly(document, readOnly); });
    return RValue::MakeInt(0);
}

RValue BuiltinSetKeepFileTime(RCompile *c, RNode *call, RList *args)
{
    // Refused in restricted runs; then, unlike the calls that use RequireFile, a template run
    // passes even without a current file, while other runs need one.
    if (c->RunMode == RUN_RESTRICTED)
        c->Error(call, "Function '%s' can not be executed here.", call->Name);
    if (c->RunMode != RUN_TEMPLATE && !c->File)
        c->Error(call, "Function '%s' can only be executed when the script is being run on a file.",
                 call->Name);
    c->RequireScript(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    RFile *document = c->File;
    // Any positive argument becomes 1 and zero or negative becomes 0, e.g. 5 gives 1 and -2 gives
    // 0.
    int keep = Arg(args, 0)->Int > 0 ? 1 : 0;
    UiRequest(c->Connect,
              [&](RCompileConnect *connect) { emit connect->onSetKeepTime(document, keep); });
    return RValue::MakeInt(0);
}

RValue BuiltinSetStartingAddress(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    TFormEdit *page = c->Page;
    qlonglong address = Arg(args, 0)->Int64;
    UiRequest(c->Connect,
              [&](RCompileConnect *connect) { emit connect->onSetStartingAddress(page, address); });
    return RValue::MakeInt(0);
}

} // namespace reditorbuiltins

// Registers the editor builtins under their script names.
void AddEditorBuiltins(RBuiltinHandlerMap &map)
{
    using namespace reditorbuiltins;
    map.emplace("AddBookmark", BuiltinAddBookmark);
    map.emplace("RemoveBookmark", BuiltinRemoveBookmark);
    map.emplace("CopyToClipboard", BuiltinCopyToClipboard);
    map.emplace("CutToClipboard", BuiltinCutToClipboard);
    map.emplace("PasteFromClipboard", BuiltinPasteFromClipboard);
    map.emplace("SetClipboardIndex", BuiltinSetClipboardIndex);
    map.emplace("SetCursorPos", BuiltinSetCursorPos);
    map.emplace("SetSelection", BuiltinSetSelection);
    map.emplace("SetBytesPerLine", BuiltinSetBytesPerLine);
    map.emplace("SetFileInterface", BuiltinSetFileInterface);
    map.emplace("SetFileCharSet", BuiltinSetFileCharSet);
    map.emplace("SetReadOnly", BuiltinSetReadOnly);
    map.emplace("SetKeepFileTime", BuiltinSetKeepFileTime);
    map.emplace("SetStartingAddress", BuiltinSetStartingAddress);
}
