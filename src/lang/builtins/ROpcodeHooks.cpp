// Sizes and texts of template Opcode variables through the disassembler.
#include "lang/builtins/ROpcodeHooks.h"
#include "base/RRangeMath.h"
#include "datatools/RDisassembler.h"
#include "document/RFile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include <algorithm>
#include <memory>

namespace ropcodehooks {

// Caps the bytes read for decoding, the variable sizes that get text, and the length passed to the
// disassembler.
enum : int { OpcodeMaxBytes = 24 };

// One disassembler per thread; it keeps its processor between variables.
RDisassembler *OpcodeDisassembler()
{
    // Each thread builds its own disassembler on first use and keeps it for later calls on that
    // thread.
    thread_local std::unique_ptr<RDisassembler> disassembler;
    if (!disassembler)
        disassembler = std::make_unique<RDisassembler>(0);
    return disassembler.get();
}

// Up to 24 bytes at an absolute position, never past the visible end.
int OpcodeReadBytes(RCompile *c, Rint64 absolute, Rint64 limit, uint8_t *bytes)
{
    // With no file or a negative position, zero bytes are read.
    if (!c->File || absolute < 0)
        return 0;
    // Reads stop at the limit: at position 100 with limit 110, n is 10 instead of 24.
    Rint64 n = std::min<Rint64>(OpcodeMaxBytes, limit - absolute);
    if (n <= 0)
        return 0;
    // A negative result from ReadBytes counts as zero bytes.
    return int(std::max<Rint64>(0, c->File->ReadBytes(absolute, n, bytes)));
}

Rint64 OpcodeSizeAt(RCompile *c, Rint64 position, int mode)
{
    uint8_t bytes[OpcodeMaxBytes];
    int n = OpcodeReadBytes(c, position, c->GetFileEnd(), bytes);
    // When nothing can be read, the size is 1 so the caller still advances.
    if (n <= 0)
        return 1;
    RDisassembler *disassembler = OpcodeDisassembler();
    disassembler->SetProcessor(mode, c->Endian);
    int size = disassembler->GetInstructionSize(bytes, size_t(n));
    // Bytes that do not decode still take one byte, so placement moves on.
    return size > 0 ? size : 1;
}

int OpcodeLength(RCompile *c, const RVariable *variable, int mode, const uint8_t *bytes,
                 size_t count)
{
    RDisassembler *disassembler = OpcodeDisassembler();
    // A variable whose Disasm value has a nonzero low four bits uses its own big-endian flag.
    // Otherwise the compile's Endian is used.
    const int bigEndian = (variable && (variable->Rare().Disasm & 0xF))
                              ? ((variable->Flags & VF_BIG_ENDIAN) ? 1 : 0)
                              : c->Endian;
    disassembler->SetProcessor(mode, bigEndian);
    return disassembler->GetInstructionSize(bytes, std::min<size_t>(count, OpcodeMaxBytes));
}

QString OpcodeText(RCompile *c, const RVariable *variable)
{
    // Text is produced only for sizes 1 to 24.
    if (!c->File || variable->Size <= 0 || variable->Size > OpcodeMaxBytes)
        return QString();
    uint8_t bytes[OpcodeMaxBytes];
    // The read is limited to the variable's own end, so bytes after it are never decoded.
    int n = OpcodeReadBytes(c, variable->Start, RangeEnd(variable->Start, variable->Size), bytes);
    if (n <= 0)
        return QString();
    int32_t mode = int32_t(variable->Rare().Disasm);
    // A zero low four bits means the variable sets no mode, so the compile's DisasmMode is used.
    if (!(mode & 0xF))
        mode = c->DisasmMode;
    RDisassembler *disassembler = OpcodeDisassembler();
    disassembler->SetProcessor(mode, (variable->Flags & VF_BIG_ENDIAN) ? 1 : 0);
    // The displayed address is the file address of the variable's start plus the compile's
    // StartOffset.
    uint64_t address = uint64_t(c->File->AddressLocalToFile(variable->Start) + c->StartOffset);
    return disassembler->GetInstructionText(bytes, size_t(n), address);
}

} // namespace ropcodehooks

void InstallOpcodeHooks()
{
    // Points RCompile's three static hooks at the functions above.
    RCompile::OpcodeSizeHook = ropcodehooks::OpcodeSizeAt;
    RCompile::OpcodeTextHook = ropcodehooks::OpcodeText;
    RCompile::OpcodeLengthHook = ropcodehooks::OpcodeLength;
}
