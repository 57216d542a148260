// Disassembly of document bytes and Opcode variables, export and import,
// drives and processes from programs.
#include "base/RRangeMath.h"
#include "base/RServiceSlot.h"
#include "base/containers/RList.h"
#include "datatools/RDisassembler.h"
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "io/RExport.h"
#include "io/RImport.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RExchangeAccess.h"
#include "lang/builtins/RStateAccess.h"
#include "lang/builtins/RUiAccess.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "value/RValue.h"
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// Declared here and called after each export and each import, whether it succeeded or not.
void RestoreRunProgress(RCompile *c);

// ---------------------------------------------------------------- access

namespace rexchangebuiltins {

// Documents made by the default access outlive the run that made them, as
// pages would.
std::mutex gOwnedMutex;
// A function-local static, built on first use. Nothing here removes a document, so each one stays
// until the vector is destroyed at exit.
std::vector<std::unique_ptr<RFile>> &OwnedDocuments()
{
    static std::vector<std::unique_ptr<RFile>> documents;
    return documents;
}

// Points the compile at document with no page and no parent template, at position 0, and drops
// cached reads of the previous document. A non-null document is moved into the owned list, which
// takes ownership of it. Null leaves the compile with no document.
void MakeCurrent(RCompile *c, RFile *document)
{
    c->Page = nullptr;
    c->Parent = nullptr;
    c->File = document;
    c->Position = 0;
    c->InvalidateReadCache();
    if (document) {
        // The lock guards the shared list, since runs on different threads may add documents at
        // the same time.
        std::lock_guard<std::mutex> lock(gOwnedMutex);
        OwnedDocuments().emplace_back(document);
    }
}

} // namespace rexchangebuiltins

RExchangeAccess::~RExchangeAccess() = default;

// Exports from the compile's own document with no page; start is already absolute when it arrives.
int RExchangeAccess::ExportFile(RCompile *compile, const RExportArguments &a)
{
    RExport exporter;
    return exporter.ExportFile(a.type, a.fileName, compile->File, nullptr, a.address, a.start,
                               a.size, a.bytesPerRow, a.wordAddresses, a.spaces, a.linefeeds, 0, 0);
}

int RExchangeAccess::ImportFile(RCompile *compile, int type, const QString &fileName,
                                int wordAddresses, int fillValue)
{
    // Starts from the user's import settings, and one flag sets word addressing for both the Intel
    // and the Motorola formats.
    RImportOptions options = RImportOptions::FromSettings();
    options.intelWords = wordAddresses;
    options.motorolaWords = wordAddresses;
    // -1 keeps the fill byte from the settings; any other value keeps only its low byte, so 0x1FF
    // becomes 0xFF.
    if (fillValue != -1)
        options.defaultByte = fillValue & 0xFF;
    // The unique_ptr frees the temporary document when the import fails and release is never
    // called.
    std::unique_ptr<RFile> document(NewFileObject(RFile::KindTemporary, RFile::DeviceFile));
    RImport importer(options);
    int result = importer.ImportFile(type, fileName, document.get());
    // A failed import leaves no document; the program has none then, as
    // after any failed switch.
    rexchangebuiltins::MakeCurrent(compile, result >= 0 ? document.release() : nullptr);
    return result;
}

int RExchangeAccess::OpenDrive(RCompile *compile, const QString &name)
{
    // The device type is taken from the name before the open. A negative open result frees the
    // document and leaves the compile with none.
    std::unique_ptr<RFile> document(
        NewFileObject(RFile::KindDocument, GetDeviceTypeFromName(name)));
    int result = document->Open(name, false);
    rexchangebuiltins::MakeCurrent(compile, result >= 0 ? document.release() : nullptr);
    return result;
}

// Always answers -1 and always clears the compile's current document.
int RExchangeAccess::OpenProcess(RCompile *compile, const QString &, int, int, bool)
{
    rexchangebuiltins::MakeCurrent(compile, nullptr);
    return -1;
}

// First saves the position of the page being left, so a later switch back resumes there. It then
// takes the document, the template and the saved position from the new page. A null page clears
// all three and sets position 0. Only a page whose result is 0 or more is appended to Files, which
// is created on first need.
void RExchangeAccess::SwitchToPage(RCompile *compile, TFormEdit *page, int result)
{
    RUiAccess *access = RUiAccess::Get();
    if (compile->Page)
        access->SetSavedPosition(compile->Page, compile->Position);
    compile->Page = page;
    compile->File = page ? access->PageDocument(page) : nullptr;
    compile->Parent = page ? access->PageTemplate(page) : nullptr;
    compile->Position = page ? access->SavedPosition(page) : 0;
    compile->InvalidateReadCache();
    if (page && result >= 0) {
        if (!compile->Files)
            compile->Files = new RList;
        compile->Files->Append(page);
    }
}

// Get answers the installed access, or the default after Install(nullptr).
static RServiceSlot<RExchangeAccess> gExchangeAccess;

RExchangeAccess *RExchangeAccess::Get()
{
    return gExchangeAccess.Get();
}

void RExchangeAccess::Install(RExchangeAccess *access)
{
    gExchangeAccess.Install(access);
}

namespace rexchangebuiltins {

// RefCode is OR'ed into a kind code to demand a variable reference, whose RVariable comes in Ptr.
// MaxInstructionBytes bounds every read for one instruction.
enum : int { RefCode = 0x1000000, MaxInstructionBytes = 24 };

// Appends a scalar of kind code with payload as its raw value, so an omitted optional argument
// looks as if it were given when CheckArgs runs.
void AppendDefault(RList *args, int code, uint64_t payload)
{
    RValue *value = new RValue;
    value->InitScalar(code, payload);
    args->Append(value);
}

RValue WideText(const QString &text)
{
    RValue result;
    result.SetWString(text);
    return result;
}

// The disassembler of the compile running on this thread; it keeps its
// processor between calls of one run.
RDisassembler *CompileDisassembler(RCompile *c)
{
    // A new disassembler is made when this thread has none, or when the compile differs from the
    // last one seen. Alternating between two compiles on one thread rebuilds it each time and
    // loses the processor set before.
    thread_local RCompile *owner = nullptr;
    thread_local std::unique_ptr<RDisassembler> disassembler;
    if (!disassembler || owner != c) {
        disassembler = std::make_unique<RDisassembler>(0);
        owner = c;
    }
    return disassembler.get();
}

void RequireMode(RCompile *c, RNode *call)
{
    // A mode whose low four bits are zero counts as unset.
    if ((c->DisasmMode & 0xF) == 0)
        c->Error(call, "No disasm mode set. Use DisasmSetMode.");
}

uint64_t InstructionAddress(RCompile *c, Rint64 absolute)
{
    // Without a document, the absolute position is used as is. With a document, it is converted to
    // a file address and StartOffset is added.
    return uint64_t(c->File ? c->File->AddressLocalToFile(absolute) + c->StartOffset : absolute);
}

// Up to 24 bytes at an absolute position, never past the visible end.
int ReadInstructionBytes(RCompile *c, Rint64 absolute, uint8_t *bytes)
{
    // n is the smaller of 24 and the bytes left before the visible end: a position 10 bytes before
    // the end gives 10. A negative position, or no bytes left, reads nothing, and a failed read
    // counts as 0 bytes.
    Rint64 n = std::min<Rint64>(MaxInstructionBytes, c->GetFileEnd() - absolute);
    if (absolute < 0 || n <= 0)
        return 0;
    return int(std::max<Rint64>(0, c->File->ReadBytes(absolute, n, bytes)));
}

RValue BuiltinDisasmSetMode(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    // The mode is stored unchecked; RequireMode tests it only when a disassembly from the file is
    // asked for.
    c->DisasmMode = Arg(args, 0)->Int;
    return RValue::MakeInt(0);
}

RValue BuiltinDisasmGetMode(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(c->DisasmMode);
}

RValue BuiltinDisasmNumOps(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RefCode | (RV_ARRAY + RV_OPCODE));
    RVariable *variable = static_cast<RVariable *>(Arg(args, 0)->Ptr);
    Rint64 count = 0;
    // The table is built on first use, so the count never depends on
    // whether an element was read before.
    if (!(variable->Flags & VF_LOCAL) && variable->ArrayCount >= 0)
        count = c->BuildOpcodeOffsets(variable, variable->Start, variable->Size);
    else if (variable->Value)
        count = variable->Value->Length;
    // A negative count raises an error that names the call.
    if (count < 0)
        c->Error(call, "Error in function call '%s'.", call->Name);
    return RValue::MakeInt(int(count));
}

RValue BuiltinDisasmOpSizeFromFile(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    RequireMode(c, call);
    uint8_t bytes[MaxInstructionBytes];
    // The argument is relative; RangeEnd combines it with StartOffset into an absolute position.
    int n = ReadInstructionBytes(c, RangeEnd(c->StartOffset, Arg(args, 0)->Int64), bytes);
    RDisassembler *disassembler = CompileDisassembler(c);
    // The processor is set from DisasmMode and the compile's endian on every call. This replaces
    // any processor that DisasmOpString set from a variable.
    disassembler->SetProcessor(c->DisasmMode, c->Endian);
    // The answer is 0 when no bytes could be read.
    return RValue::MakeInt(n > 0 ? disassembler->GetInstructionSize(bytes, size_t(n)) : 0);
}

RValue BuiltinDisasmOpString(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RefCode | RV_OPCODE);
    RVariable *variable = static_cast<RVariable *>(Arg(args, 0)->Ptr);
    // No document, or an Opcode variable whose size is outside 1..24, gives an empty text.
    if (!c->File || variable->Size > MaxInstructionBytes || variable->Size <= 0)
        return WideText(QString());
    RDisassembler *disassembler = CompileDisassembler(c);
    // A variable with its own setting (nonzero low four bits) switches the shared disassembler to
    // it, using the variable's endian. Otherwise the processor last set on this thread is used.
    // The switch also stays in effect for later calls.
    uint32_t own = variable->Rare().Disasm;
    if (own & 0xF)
        disassembler->SetProcessor(int32_t(own), (variable->Flags & VF_BIG_ENDIAN) ? 1 : 0);
    uint8_t bytes[MaxInstructionBytes];
    // A short read still disassembles the bytes that did arrive; a read of none gives an empty
    // text.
    Rint64 got = c->File->ReadBytes(variable->Start, variable->Size, bytes);
    if (got <= 0)
        return WideText(QString());
    return WideText(disassembler->GetInstructionText(bytes, size_t(got),
                                                     InstructionAddress(c, variable->Start)));
}

RValue BuiltinDisasmOpStringFromFile(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    RequireMode(c, call);
    Rint64 absolute = RangeEnd(c->StartOffset, Arg(args, 0)->Int64);
    uint8_t bytes[MaxInstructionBytes];
    int n = ReadInstructionBytes(c, absolute, bytes);
    if (n <= 0)
        return WideText(QString());
    RDisassembler *disassembler = CompileDisassembler(c);
    disassembler->SetProcessor(c->DisasmMode, c->Endian);
    return WideText(
        disassembler->GetInstructionText(bytes, size_t(n), InstructionAddress(c, absolute)));
}

RValue BuiltinExportFile(RCompile *c, RNode *call, RList *args)
{
    // Defaults for arguments 0..8. Only positions 2..8 are ever filled from it: start 0, size 0,
    // address 0, 16 bytes a row, no word addresses, spaces 1, line feeds 1.
    const uint64_t defaults[9] = {0, 0, 0, 0, 0, 16, 0, 1, 1};
    const int codes[9] = {RV_INT, RV_STRING, RV_INT64, RV_INT64, RV_INT64,
                          RV_INT, RV_INT,    RV_INT,   RV_INT};
    // Filling happens only once the two required arguments are present; fewer are left for
    // CheckArgs to reject.
    while (args->Count >= 2 && args->Count < 9)
        AppendDefault(args, codes[args->Count], defaults[args->Count]);
    c->CheckArgs(call, args, codes, 9);
    c->RequireScript(call);
    c->RequireFile(call);
    RExportArguments a;
    a.type = Arg(args, 0)->Int;
    a.fileName = Arg(args, 1)->Utf8ToQString();
    Rint64 start = Arg(args, 2)->Int64;
    Rint64 size = Arg(args, 3)->Int64;
    // A size of 0 means from start to the document's end: a 1000-byte document exported from 200
    // takes 800 bytes.
    if (size == 0)
        size = c->File->Size() - start;
    a.start = RangeEnd(c->StartOffset, start);
    // The size is clipped to what lies between the absolute start and the visible end, and never
    // goes below 0.
    a.size = std::max<Rint64>(0, std::min<Rint64>(size, c->GetFileEnd() - a.start));
    a.address = Arg(args, 4)->Int64;
    a.bytesPerRow = Arg(args, 5)->Int;
    a.wordAddresses = Arg(args, 6)->Int;
    a.spaces = Arg(args, 7)->Int;
    a.linefeeds = Arg(args, 8)->Int;
    // A negative absolute start returns -1 without exporting.
    int result = a.start < 0 ? -1 : RExchangeAccess::Get()->ExportFile(c, a);
    RestoreRunProgress(c);
    return RValue::MakeInt(result);
}

RValue BuiltinImportFile(RCompile *c, RNode *call, RList *args)
{
    // An omitted word-address flag defaults to 0, and an omitted fill value to -1, which keeps the
    // user's fill byte.
    if (args->Count == 2)
        AppendDefault(args, RV_INT, 0);
    if (args->Count == 3)
        AppendDefault(args, RV_INT, uint32_t(-1));
    c->CheckArgs(call, args, nullptr, 4, RV_INT, RV_STRING, RV_INT, RV_INT);
    c->RequireScript(call);
    // The access makes the imported document current, so later built-ins work on it.
    int result = RExchangeAccess::Get()->ImportFile(
        c, Arg(args, 0)->Int, Arg(args, 1)->Utf8ToQString(), Arg(args, 2)->Int, Arg(args, 3)->Int);
    RestoreRunProgress(c);
    return RValue::MakeInt(result);
}

RValue BuiltinGetSectorSize(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    // A drive has its own sector size; any other document takes the one
    // of the interface its page shows it with.
    int size = c->File->SectorSize();
    // A size of 0 or less from the document falls back to the page's view setting, or to 512
    // without a page.
    if (size <= 0)
        size = c->Page ? RStateAccess::Get()->ViewState(c->Page).SectorSize : 512;
    return RValue::MakeInt(size);
}

template<int Kind> RValue BuiltinIsDevice(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    int type = c->File->DeviceType();
    // Kind -1 accepts either drive kind; any other Kind is compared with the document's device
    // type. Kind is a template argument, so each registered name gets its own fixed test.
    if (Kind == -1)
        return RValue::MakeInt(type == RFile::DeviceLogicalDrive ||
                               type == RFile::DevicePhysicalDrive);
    return RValue::MakeInt(type == Kind ? 1 : 0);
}

RValue BuiltinOpenLogicalDrive(RCompile *c, RNode *call, RList *args)
{
    c->RequireScript(call);
    c->CheckArgs(call, args, nullptr, 1, RV_CHAR);
    // Only the first byte of the char argument is used, as a Latin-1 code unit; 'D' names drive D.
    QString letter(QChar(ushort(Arg(args, 0)->Bytes[0])));
    return RValue::MakeInt(RExchangeAccess::Get()->OpenDrive(c, FormatLogicalDriveName(letter)));
}

RValue BuiltinOpenPhysicalDrive(RCompile *c, RNode *call, RList *args)
{
    c->RequireScript(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    // The drive number becomes decimal text inside the drive name.
    return RValue::MakeInt(RExchangeAccess::Get()->OpenDrive(
        c, FormatPhysicalDriveName(QString::number(Arg(args, 0)->Int))));
}

// A process that is not found or cannot be read opens nothing (the window
// says why) and leaves the program without a current document.
void CheckOpenProcess(RCompile *c, RNode *call, RList *args, int nameCode)
{
    // A missing second argument defaults to 1 and is passed on as onlyWriteable.
    c->RequireScript(call);
    if (args->Count == 1)
        AppendDefault(args, RV_INT, 1);
    c->CheckArgs(call, args, nullptr, 2, nameCode, RV_INT);
}

RValue BuiltinOpenProcessById(RCompile *c, RNode *call, RList *args)
{
    CheckOpenProcess(c, call, args, RV_INT);
    // The empty name tells OpenProcess to select by id; showError is always true for calls from
    // programs.
    return RValue::MakeInt(RExchangeAccess::Get()->OpenProcess(c, QString(), Arg(args, 0)->Int,
                                                               Arg(args, 1)->Int, true));
}

RValue BuiltinOpenProcessByName(RCompile *c, RNode *call, RList *args)
{
    CheckOpenProcess(c, call, args, RV_STRING);
    // The id is -1 because the name selects the process.
    return RValue::MakeInt(RExchangeAccess::Get()->OpenProcess(c, Arg(args, 0)->Utf8ToQString(),
                                                               -1, Arg(args, 1)->Int, true));
}

} // namespace rexchangebuiltins

void AddExchangeBuiltins(RBuiltinHandlerMap &map)
{
    using namespace rexchangebuiltins;
    // IsDrive, IsLogicalDrive, IsPhysicalDrive and IsProcess are four instantiations of one
    // template.
    map.insert({
        {"DisasmSetMode", BuiltinDisasmSetMode},
        {"DisasmGetMode", BuiltinDisasmGetMode},
        {"DisasmNumOps", BuiltinDisasmNumOps},
        {"DisasmOpSizeFromFile", BuiltinDisasmOpSizeFromFile},
        {"DisasmOpString", BuiltinDisasmOpString},
        {"DisasmOpStringFromFile", BuiltinDisasmOpStringFromFile},
        {"ExportFile", BuiltinExportFile},
        {"ImportFile", BuiltinImportFile},
        {"GetSectorSize", BuiltinGetSectorSize},
        {"IsDrive", BuiltinIsDevice<-1>},
        {"IsLogicalDrive", BuiltinIsDevice<RFile::DeviceLogicalDrive>},
        {"IsPhysicalDrive", BuiltinIsDevice<RFile::DevicePhysicalDrive>},
        {"IsProcess", BuiltinIsDevice<RFile::DeviceProcess>},
        {"OpenLogicalDrive", BuiltinOpenLogicalDrive},
        {"OpenPhysicalDrive", BuiltinOpenPhysicalDrive},
        {"OpenProcessById", BuiltinOpenProcessById},
        {"OpenProcessByName", BuiltinOpenProcessByName},
    });
}
