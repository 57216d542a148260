// Creating, opening, saving, closing and inserting documents and running a
// template from a script. Pages belong to the GUI thread: each call asks the
// main window through the bridge, then updates the run's own view of its
// documents (Files and the current page) on the worker.
#include "base/RRangeMath.h"
#include "base/containers/RList.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RUiAccess.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "value/RValue.h"
#include <QFileInfo>

namespace rdocumentbuiltins {

// The answer of an open of a file that is already open.
constexpr int AlreadyOpen = 200;

void AppendInt(RList *args, int value)
{
    RValue *v = new RValue;
    v->InitScalar(RV_INT, uint32_t(value));
    args->Append(v);
}

void AppendEmptyString(RList *args)
{
    RValue *v = new RValue;
    v->InitCString("");
    args->Append(v);
}

QString Text(RList *args, int i)
{
    RValue *v = Arg(args, i);
    if (v->Type == RV_WSTRING)
        return v->WStr ? QString::fromUtf16(reinterpret_cast<const char16_t *>(v->WStr))
                       : QString();
    return v->Str ? QString::fromUtf8(v->Str) : QString();
}

// The list of the run's pages is created on first use.
RList *FilesOf(RCompile *c)
{
    if (!c->Files)
        c->Files = new RList;
    return c->Files;
}

// Returns the new entry's index, e.g. 2 when the list held two pages.
int AppendPage(RCompile *c, TFormEdit *page)
{
    FilesOf(c)->Append(page);
    return c->Files->Count - 1;
}

RValue BuiltinFileOpen(RCompile *c, RNode *call, RList *args)
{
    c->CheckReadPermission(call, true);
    // Missing arguments are filled in order, each check seeing the count the last one left, so one
    // argument gets runTemplate 0, no interface and openDuplicate 0.
    if (args->Count == 1)
        AppendInt(args, 0);
    if (args->Count == 2)
        AppendEmptyString(args);
    if (args->Count == 3)
        AppendInt(args, 0);
    int codes[4] = {RV_STRING, RV_INT, RV_STRING, RV_INT};
    c->CheckArgs(call, args, codes, 4);
    QString filename = Text(args, 0), interface = Text(args, 2);
    bool runTemplate = Arg(args, 1)->Int != 0;
    int openDuplicate = Arg(args, 3)->Int;
    TFormEdit *page = nullptr;
    int result = -1;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onOpenFile(false, filename, &page, &result, false, 0, runTemplate, false,
                                 nullptr, -1, openDuplicate, 0, 0);
    });
    // A failure returns the negative result, or -1 when no page came back.
    if (result < 0 || !page) {
        c->RestartProgress();
        return RValue::MakeInt(result < 0 ? result : -1);
    }
    // The opened page becomes the current one except in a template run.
    if (c->RunMode != RUN_TEMPLATE)
        c->SelectPage(page);
    // A file that is already open is not added to Files a second time.
    if (result != AlreadyOpen) {
        FilesOf(c)->Append(page);
        // Where its undo stood when it opened: the run's end marks it
        // modified only for edits the program made.
        RunOnGuiThread([page] { RUiAccess::Get()->RememberUndoState(page); });
    }
    // The script gets the page's index in Files, not the open result.
    result = c->GetPageIndex(page);
    // A named interface is applied to the opened page in a second request.
    if (!interface.isEmpty()) {
        int changed = 0;
        UiRequest(c->Connect, [&](RCompileConnect *connect) {
            emit connect->onChangeFileInterface(page, interface, 1, 0, &changed);
        });
    }
    c->RestartProgress();
    return RValue::MakeInt(result);
}

RValue BuiltinFileNew(RCompile *c, RNode *call, RList *args)
{
    // Defaults: no interface name, and 1 to select the new page.
    if (args->Count == 0)
        AppendEmptyString(args);
    if (args->Count == 1)
        AppendInt(args, 1);
    c->CheckArgs(call, args, nullptr, 2, RV_STRING, RV_INT);
    QString interface = Text(args, 0);
    TFormEdit *page = nullptr;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onCreateFileWithInterface(interface, 0, &page);
    });
    // No page back means -1, and nothing is added to Files.
    if (!page)
        return RValue::MakeInt(-1);
    int number = AppendPage(c, page);
    // The new document starts with no undo log.
    if (RFile *document = RUiAccess::Get()->PageDocument(page))
        document->DeleteUndoLog();
    if (Arg(args, 1)->Int != 0 && c->RunMode != RUN_TEMPLATE)
        c->SelectPage(page);
    return RValue::MakeInt(number);
}

RValue BuiltinFileSave(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckWriteToFile(call, nullptr, nullptr, true, false, false);
    if (args->Count == 0)
        AppendEmptyString(args);
    c->CheckArgs(call, args, nullptr, 1, RV_WSTRING | 0x1000);
    QString own = c->File->Name();
    QString name = Text(args, 0);
    // No name or an empty one saves under the file's own name; type is 0 for that and 1 for any
    // other name, e.g. "copy.bin".
    if (name.isEmpty())
        name = own;
    int type = name == own ? 0 : 1;
    TFormEdit *page = c->Page;
    // The program's edits so far become one named undo step before the save.
    RunOnGuiThread([page] { RUiAccess::Get()->ReportScriptModifications(page); });
    int result = -1;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onSaveFile(page, name, type, false, 0, 0, &result);
    });
    // Only a successful save while the run still has a file resets the undo bookkeeping.
    if (result >= 0 && c->File) {
        c->File->EnsureUndoLog();
        // The saved state is the one the run's end compares with: edits
        // before the save are on disk now, only later ones mark the page.
        RunOnGuiThread([page] { RUiAccess::Get()->RememberUndoState(page); });
    }
    c->RestartProgress();
    return RValue::MakeInt(result);
}

RValue BuiltinFileSaveRange(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 3, RV_WSTRING | 0x1000, RV_INT64, RV_INT64);
    QString name = Text(args, 0);
    RFile *templateDocument =
        c->TemplatePage ? RUiAccess::Get()->PageDocument(c->TemplatePage) : nullptr;
    // The write check gets its fifth flag set when a template page exists and the target name is
    // not that template's document's name; otherwise the flag is false.
    if (c->TemplatePage && (!templateDocument || name != templateDocument->Name()))
        c->CheckWriteToFile(call, nullptr, nullptr, true, true, false);
    else
        c->CheckWriteToFile(call, nullptr, nullptr, true, false, false);
    Rint64 address = RangeEnd(c->StartOffset, Arg(args, 1)->Int64);
    // The check below compares size with File->Size() - address instead of adding the two, so a
    // huge size cannot overflow; e.g. a 100-byte file at address 90 allows size 10 but not 11.
    Rint64 size = Arg(args, 2)->Int64;
    // A negative size or one that reaches past the end saves nothing.
    if (address < 0 || size < 0 || size > c->File->Size() - address)
        return RValue::MakeInt(-1);
    TFormEdit *page = c->Page;
    int result = -1;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onSaveFile(page, name, 4, false, address, size, &result);
    });
    c->RestartProgress();
    return RValue::MakeInt(result);
}

RValue BuiltinFileClose(RCompile *c, RNode *call, RList *args)
{
    // In a template run, the template's own page cannot be closed this way.
    if (c->RunMode == RUN_TEMPLATE && c->Page && c->Page == c->TemplatePage)
        c->Error(call, "Function '%s' cannot be used to close the current file.", call->Name);
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    TFormEdit *page = c->Page;
    RUiAccess *access = RUiAccess::Get();
    // The page closes without a question about saving: unsaved edits are a
    // write the template needs permission for.
    if (page && access->PageModified(page))
        c->CheckWriteToFile(call, nullptr, nullptr, true, true, true);
    // Entries are set to null rather than removed, so indexes already returned for other pages
    // keep pointing at them.
    if (c->Files)
        for (int i = 0; i < c->Files->Count; ++i)
            if (c->Files->Items[i] == page)
                c->Files->Items[i] = nullptr;
    // The page's position is stored before the run forgets it.
    if (page)
        access->SetSavedPosition(page, c->Position);
    // A page owned by this run, as its template or script or as its template page, is not closed
    // here: CloseOwnPage marks it and the request is skipped.
    bool own = page && (access->PageTemplate(page) == c || access->PageScript(page) == c ||
                        page == c->TemplatePage);
    c->Parent = nullptr;
    c->Position = 0;
    c->File = nullptr;
    c->Page = nullptr;
    if (own) {
        c->CloseOwnPage = 1;
        return RValue::MakeInt(0);
    }
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onCloseFile(reinterpret_cast<REditPage *>(page), true, false, true);
    });
    return RValue::MakeInt(0);
}

RValue BuiltinInsertFile(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckWriteToFile(call, nullptr, nullptr, false, false, false);
    c->CheckArgs(call, args, nullptr, 2, RV_STRING, RV_INT64);
    QString filename = Text(args, 0);
    // The position goes through RangeEnd with the run's start offset, as in FileSaveRange.
    qlonglong position = RangeEnd(c->StartOffset, Arg(args, 1)->Int64);
    TFormEdit *page = c->Page;
    int result = -1;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onInsertFile(page, filename, position, 0, &result);
    });
    return RValue::MakeInt(result);
}

RValue BuiltinRunTemplate(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->RequireScript(call);
    if (args->Count == 0)
        AppendEmptyString(args);
    if (args->Count == 1)
        AppendInt(args, 0);
    c->CheckArgs(call, args, nullptr, 2, RV_STRING, RV_INT);
    QString filename = Text(args, 0);
    RUiAccess *access = RUiAccess::Get();
    QString path;
    // A named template is looked up as an include file; with no name, the page's associated
    // template is used and must exist on disk.
    if (!filename.isEmpty()) {
        path = c->FindIncludeFile(filename);
        if (path.isEmpty())
            c->Error(call, "Template file could not be found.");
    } else {
        path = access->AssociatedTemplate(c->Page);
        if (path.isEmpty())
            c->Error(call, "No template is associated with the target file.");
        if (!QFileInfo::exists(path))
            c->Error(call, "Template file could not be found.");
    }
    // Counts the open pages before the run, so the pages the template opens are those from this
    // index on, and they are added to Files with saved position 0.
    int opened = int(access->OpenPages().size());
    TFormEdit *page = c->Page;
    int clearOutput = Arg(args, 1)->Int;
    int returnValue = 0, result = -1;
    UiRequest(c->Connect, [&](RCompileConnect *connect) {
        emit connect->onExecute(2, page, path, 0, QString(), clearOutput, &returnValue, &result);
    });
    if (result < 0)
        throw ERuntimeError(QString());
    // After the run, the page's template becomes Parent and its types are taken into this run.
    c->Parent = page ? access->PageTemplate(page) : nullptr;
    if (c->Parent)
        c->TakeTemplateTypes(c->Parent);
    QList<TFormEdit *> pages = access->OpenPages();
    for (int i = opened; i < pages.size(); ++i) {
        access->SetSavedPosition(pages.at(i), 0);
        AppendPage(c, pages.at(i));
    }
    return RValue::MakeInt(returnValue);
}

} // namespace rdocumentbuiltins

// The old page's position is saved before switching, then the new page's File, Parent and saved
// Position are loaded; a null page clears all three.
RFile *RCompile::SelectPage(TFormEdit *page)
{
    RUiAccess *access = RUiAccess::Get();
    if (Page)
        access->SetSavedPosition(Page, Position);
    Page = page;
    File = page ? access->PageDocument(page) : nullptr;
    Parent = page ? access->PageTemplate(page) : nullptr;
    Position = page ? access->SavedPosition(page) : 0;
    return File;
}

int RCompile::GetPageIndex(TFormEdit *page) const
{
    // Gives -1 when no list exists, when the page is null or when it is not in Files, including a
    // page closed by FileClose, whose entry is null.
    return Files && page ? Files->IndexOf(page) : -1;
}

// Registers the document builtins under their script names.
void AddDocumentBuiltins(RBuiltinHandlerMap &map)
{
    using namespace rdocumentbuiltins;
    map.emplace("FileOpen", BuiltinFileOpen);
    map.emplace("FileNew", BuiltinFileNew);
    map.emplace("FileSave", BuiltinFileSave);
    map.emplace("FileSaveRange", BuiltinFileSaveRange);
    map.emplace("FileClose", BuiltinFileClose);
    map.emplace("InsertFile", BuiltinInsertFile);
    map.emplace("RunTemplate", BuiltinRunTemplate);
}
