// Built-ins that find and switch between open documents, read the state of
// the active document and its page, convert addresses, set the window of
// the document a program sees, switch undo and ask for projects. Page and
// view state come through RStateAccess, which answers from the GUI thread's
// side; the document is read directly.
#include "base/containers/RList.h"
#include "base/files/RFileUtils.h"
#include "base/text/RTextUtils.h"
#include "document/RFile.h"
#include "document/RUndoLog.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RStateAccess.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "value/RValue.h"
#include <QFile>
#include <algorithm>
#include <cstdio>

namespace statebuiltins_state {

// Reads argument i as a QString whether it holds wide or narrow text. Wide text is taken as UTF-16
// and narrow text as UTF-8, each with its stored length. A null buffer gives an empty string.
QString ArgText(RList *args, int i)
{
    const RValue *v = args->At<RValue>(i);
    if (v->IsWString())
        return v->WStr
                   ? QString::fromUtf16(reinterpret_cast<const char16_t *>(v->WStr), v->WStrLen())
                   : QString();
    return v->Str ? QString::fromUtf8(v->Str, v->CStrLen()) : QString();
}

Rint64 ArgInt64(RList *args, int i)
{
    return args->At<RValue>(i)->ToInt64();
}

TFormEdit *PageAt(RCompile *c, int index)
{
    if (!c->Files || index < 0 || index >= c->Files->Count)
        return nullptr;
    return c->Files->At<TFormEdit>(index);
}

// An index past the int range selects as any other index outside Files.
int Arg32(Rint64 index)
{
    // Example: 5000000000 and -5000000000 both become INT32_MAX. That is past any Files count, so
    // SelectPageByIndex falls back to the front page for them.
    return index < INT32_MIN || index > INT32_MAX ? INT32_MAX : int(index);
}

// ---- documents

RValue FileCount(RCompile *c, RNode *call, RList *args)
{
    // Counts the pages through the installed access; runs without a main window report 0.
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(RStateAccess::Get()->OpenPageCount());
}

RValue FileSelect(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    // Index -2 leaves the run with no page. Any other index outside Files falls back to the front
    // page.
    c->SelectPageByIndex(Arg32(ArgInt64(args, 0)));
    // Only a document with a file on disk needs the right to read other
    // files; without a document there is nothing to judge.
    if (c->File && !c->File->IsUntitled())
        c->CheckReadPermission(call, false);
    return RValue::MakeInt(0);
}

RValue GetFileNum(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    // The index of the page the run currently reads, as GetPageIndex finds it.
    return RValue::MakeInt(c->GetPageIndex(c->Page));
}

RValue FindOpenFileAny(RCompile *c, RNode *call, RList *args, int code)
{
    c->CheckArgs(call, args, nullptr, 1, code);
    // Both variants share this lookup; only the required argument type differs. The result is the
    // index in Files of the first page whose name is equal, or -1.
    return RValue::MakeInt(c->FindOpenPage(ArgText(args, 0)));
}

RValue FindOpenFile(RCompile *c, RNode *call, RList *args)
{
    return FindOpenFileAny(c, call, args, RV_STRING);
}

RValue FindOpenFileW(RCompile *c, RNode *call, RList *args)
{
    return FindOpenFileAny(c, call, args, RV_WSTRING);
}

RValue BuiltinFileExists(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    QFile file(ArgText(args, 0));
    // Existence here means the file opens for reading, so a file that is present but unreadable
    // reports 0.
    return RValue::MakeInt(file.open(QIODevice::ReadOnly) ? 1 : 0);
}

RValue BuiltinDeleteFile(RCompile *c, RNode *call, RList *args)
{
    c->RequireScript(call);
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    QString path = ArgText(args, 0);
    // An empty path or a missing file gives -1 without any attempt to remove it. After the check,
    // -1 also covers a failed removal.
    if (path.isEmpty() || !QFile::exists(path))
        return RValue::MakeInt(-1);
    return RValue::MakeInt(QFile::remove(path) ? 0 : -1);
}

RValue BuiltinRenameFile(RCompile *c, RNode *call, RList *args)
{
    c->RequireScript(call);
    c->CheckArgs(call, args, nullptr, 2, RV_STRING, RV_STRING);
    QByteArray from = ArgText(args, 0).toUtf8();
    QByteArray to = ArgText(args, 1).toUtf8();
    if (from.isEmpty() || to.isEmpty())
        return RValue::MakeInt(-1);
    // The paths reach the C library as UTF-8 bytes. std::rename's 0 for success stays 0, and any
    // failure becomes -1.
    return RValue::MakeInt(std::rename(from.constData(), to.constData()) == 0 ? 0 : -1);
}

// ---- active document and editor

RValue GetFileName(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    RValue result;
    // Stored as a narrow UTF-8 string; GetFileNameW stores the same name as a wide string.
    result.SetUtf8String(c->File->Name());
    return result;
}

RValue GetFileNameW(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    RValue result;
    result.SetWString(c->File->Name());
    return result;
}

// Shared by the view built-ins: it checks for a document and for no arguments, then asks the
// access for the page's view state. With no page it returns the defaults, for example 16 bytes per
// row and a cursor of 0.
RPageViewState ViewOf(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    return c->Page ? RStateAccess::Get()->ViewState(c->Page) : RPageViewState();
}

RValue GetCursorPos(RCompile *c, RNode *call, RList *args)
{
    return RValue::MakeInt64(ViewOf(c, call, args).Cursor);
}

RValue GetSelStart(RCompile *c, RNode *call, RList *args)
{
    return RValue::MakeInt64(ViewOf(c, call, args).SelectionStart);
}

RValue GetSelSize(RCompile *c, RNode *call, RList *args)
{
    return RValue::MakeInt64(ViewOf(c, call, args).SelectionSize);
}

RValue GetBytesPerLine(RCompile *c, RNode *call, RList *args)
{
    return RValue::MakeInt(ViewOf(c, call, args).BytesPerRow);
}

RValue GetFileInterface(RCompile *c, RNode *call, RList *args)
{
    RValue result;
    // The interface name carries & marks, which are stripped before it is returned.
    result.SetUtf8String(StripAmpersands(ViewOf(c, call, args).InterfaceName));
    return result;
}

RValue GetFileCharSet(RCompile *c, RNode *call, RList *args)
{
    return RValue::MakeInt(ViewOf(c, call, args).CharSet);
}

RValue GetStartingAddress(RCompile *c, RNode *call, RList *args)
{
    // The document's own field: an import or a bridge request may have set
    // it since the page last published its view state.
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt64(c->File->GetStartAddress());
}

RValue IsEditorFocused(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    // Needs no document. With no page, or with the default access, whose view state is not
    // focused, the answer is 0.
    return RValue::MakeInt(c->Page && RStateAccess::Get()->ViewState(c->Page).Focused ? 1 : 0);
}

// Makes the same checks as ViewOf, but hands back the document itself, so these flags come from
// the document rather than from the page's published view state.
RFile *DocumentOf(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    return c->File;
}

RValue GetReadOnly(RCompile *c, RNode *call, RList *args)
{
    return RValue::MakeInt(DocumentOf(c, call, args)->IsReadOnly() ? 1 : 0);
}

RValue GetKeepFileTime(RCompile *c, RNode *call, RList *args)
{
    return RValue::MakeInt(DocumentOf(c, call, args)->KeepFileTime() ? 1 : 0);
}

RValue IsModified(RCompile *c, RNode *call, RList *args)
{
    RFile *document = DocumentOf(c, call, args);
    // The run's own edits mark the document only when the run commits them;
    // until then they are the open step at the head of the undo log.
    const RUndoLog *log = document->UndoLog();
    // The log and its head step are checked for null before the state is read. With undo disabled,
    // only the document's own modified flag counts.
    const bool pending = log && log->UndoList() && log->UndoList()->state == 255;
    return RValue::MakeInt(document->IsModified() || pending ? 1 : 0);
}

// The document's map turns a position into its displayed address with
// AddressLocalToFile and back with AddressFileToLocal.
RValue AddressFileToLocal(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    // Maps the argument with the document's AddressLocalToFile, then subtracts the window start.
    // For example, with StartOffset 0x100 a mapped 0x180 is returned as 0x80.
    return RValue::MakeInt64(c->File->AddressLocalToFile(ArgInt64(args, 0)) - c->StartOffset);
}

RValue AddressLocalToFile(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    // Maps the argument with AddressFileToLocal, then adds the window start. For example, with
    // StartOffset 0x100 a mapped 0x80 is returned as 0x180.
    return RValue::MakeInt64(c->File->AddressFileToLocal(ArgInt64(args, 0)) + c->StartOffset);
}

// ---- window of the document

RValue OffsetSetStart(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    // Negative starts are clamped, so -10 sets the window start to 0.
    c->StartOffset = std::max<Rint64>(0, ArgInt64(args, 0));
    return RValue::MakeInt(0);
}

RValue OffsetGetStart(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt64(c->StartOffset);
}

RValue OffsetSetLimitSize(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    // Clamped at 0 like the start; 0 is also the value OffsetClear stores.
    c->LimitSize = std::max<Rint64>(0, ArgInt64(args, 0));
    return RValue::MakeInt(0);
}

RValue OffsetGetLimitSize(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt64(c->LimitSize);
}

RValue OffsetClear(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    c->StartOffset = 0;
    c->LimitSize = 0;
    return RValue::MakeInt(0);
}

// ---- undo

RFile *UndoDocument(RCompile *c, RNode *call, RList *args)
{
    // The undo switches need script rights as well as a document, and they take no arguments. All
    // three checks run before any lock is taken.
    c->RequireScript(call);
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    return c->File;
}

RValue DisableUndo(RCompile *c, RNode *call, RList *args)
{
    RFile *file = UndoDocument(c, call, args);
    // Under the document's lock: an edit from the GUI thread must not
    // record into a log being deleted.
    RFileLocker lock(file);
    file->DeleteUndoLog();
    return RValue::MakeInt(0);
}

RValue EnableUndo(RCompile *c, RNode *call, RList *args)
{
    RFile *file = UndoDocument(c, call, args);
    RFileLocker lock(file);
    // Under the same lock as DisableUndo, so creating the log cannot overlap an edit made through
    // the document.
    file->EnsureUndoLog();
    return RValue::MakeInt(0);
}

RValue IsUndoEnabled(RCompile *c, RNode *call, RList *args)
{
    RFile *file = UndoDocument(c, call, args);
    RFileLocker lock(file);
    // The log pointer is read under the lock, so the answer does not race DisableUndo or
    // EnableUndo.
    return RValue::MakeInt(file->UndoLog() ? 1 : 0);
}

// ---- settings and projects

RValue GetMouseWheelScrollSpeed(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(RStateAccess::Get()->MouseWheelScrollSpeed());
}

RValue SetMouseWheelScrollSpeed(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    Rint64 speed = ArgInt64(args, 0);
    // Zero and negative speeds are ignored, and larger ones are capped at the int maximum, so
    // 5000000000 stores 2147483647. The built-in returns 0 either way.
    if (speed > 0)
        RStateAccess::Get()->SetMouseWheelScrollSpeed(int(std::min<Rint64>(speed, 0x7FFFFFFF)));
    return RValue::MakeInt(0);
}

RValue ProjectOpen(RCompile *c, RNode *call, RList *args)
{
    c->RequireScript(call);
    c->CheckArgs(call, args, nullptr, 1, RV_STRING);
    // Only a request is recorded on the compile. ProjectClose sets the same flag with an empty
    // name, so the name is what tells an open from a close.
    c->ProjectRequest = 1;
    c->ProjectFileName = ArgText(args, 0);
    return RValue::MakeInt(0);
}

RValue ProjectClose(RCompile *c, RNode *call, RList *args)
{
    c->RequireScript(call);
    c->CheckArgs(call, args, nullptr, 0);
    c->ProjectRequest = 1;
    c->ProjectFileName.clear();
    return RValue::MakeInt(0);
}

} // namespace statebuiltins_state

// Switches the run to another page. The outgoing page's read position is saved, then the new
// page's document, template compile and saved position are loaded. With 5 pages, index 2 takes the
// third page and 9 or -1 take the front page. Index -2 leaves no page, so File and Parent become
// null and Position becomes 0.
void RCompile::SelectPageByIndex(int index)
{
    RStateAccess *access = RStateAccess::Get();
    TFormEdit *page = nullptr;
    if (index >= 0 && index < (Files ? Files->Count : 0))
        page = Files->At<TFormEdit>(index);
    else if (index != -2)
        page = access->CurrentPage();
    // The save must come before Page is overwritten; after the swap, the old position would be
    // stored on the new page.
    if (Page)
        access->SetSavedPosition(Page, Position);
    Page = page;
    File = page ? access->PageFile(page) : nullptr;
    Parent = page ? access->PageTemplateCompile(page) : nullptr;
    Position = page ? access->SavedPosition(page) : 0;
}

int RCompile::FindOpenPage(const QString &name)
{
    RStateAccess *access = RStateAccess::Get();
    for (int i = 0; Files && i < Files->Count; ++i) {
        TFormEdit *page = Files->At<TFormEdit>(i);
        // Null entries are skipped, and the names are compared exactly, letter case included.
        if (page && access->PageFileName(page) == name)
            return i;
    }
    return -1;
}

// Registers each state built-in under the name programs call it by. emplace keeps an existing
// entry if the name is already in the map.
void AddStateBuiltins(RBuiltinHandlerMap &map)
{
    using namespace statebuiltins_state;
    map.emplace("FileCount", &FileCount);
    map.emplace("FileSelect", &FileSelect);
    map.emplace("GetFileNum", &GetFileNum);
    map.emplace("FindOpenFile", &FindOpenFile);
    map.emplace("FindOpenFileW", &FindOpenFileW);
    map.emplace("FileExists", &BuiltinFileExists);
    map.emplace("DeleteFile", &BuiltinDeleteFile);
    map.emplace("RenameFile", &BuiltinRenameFile);
    map.emplace("GetFileName", &GetFileName);
    map.emplace("GetFileNameW", &GetFileNameW);
    map.emplace("GetCursorPos", &GetCursorPos);
    map.emplace("GetSelStart", &GetSelStart);
    map.emplace("GetSelSize", &GetSelSize);
    map.emplace("GetBytesPerLine", &GetBytesPerLine);
    map.emplace("GetFileInterface", &GetFileInterface);
    map.emplace("GetFileCharSet", &GetFileCharSet);
    map.emplace("GetReadOnly", &GetReadOnly);
    map.emplace("GetKeepFileTime", &GetKeepFileTime);
    map.emplace("IsModified", &IsModified);
    map.emplace("GetStartingAddress", &GetStartingAddress);
    map.emplace("IsEditorFocused", &IsEditorFocused);
    map.emplace("AddressFileToLocal", &AddressFileToLocal);
    map.emplace("AddressLocalToFile", &AddressLocalToFile);
    map.emplace("OffsetSetStart", &OffsetSetStart);
    map.emplace("OffsetGetStart", &OffsetGetStart);
    map.emplace("OffsetSetLimitSize", &OffsetSetLimitSize);
    map.emplace("OffsetGetLimitSize", &OffsetGetLimitSize);
    map.emplace("OffsetClear", &OffsetClear);
    map.emplace("DisableUndo", &DisableUndo);
    map.emplace("EnableUndo", &EnableUndo);
    map.emplace("IsUndoEnabled", &IsUndoEnabled);
    map.emplace("GetMouseWheelScrollSpeed", &GetMouseWheelScrollSpeed);
    map.emplace("SetMouseWheelScrollSpeed", &SetMouseWheelScrollSpeed);
    map.emplace("ProjectOpen", &ProjectOpen);
    map.emplace("ProjectClose", &ProjectClose);
}
