/*
 * Turns a processor value into a Capstone architecture and mode, and decodes one instruction at a
 * time through that library, which is loaded on first use into a table of function pointers.
 * RDisassembler opens a handle and one reusable instruction buffer in its constructor.
 * SetProcessor closes and reopens them when the mode would change, and the destructor closes them.
 * Both decode methods run cs_disasm_iter on local copies of the pointer, count and address, so the
 * caller's values are never advanced.
 */
#include "datatools/RDisassembler.h"

#include "platform/RLibraryCalls.h"

#include <capstone/capstone.h>

namespace {

// The disassembly library is opened when the first disassembler is: its
// tables take tens of thousands of relocations that every start of the
// program would otherwise pay for.
struct CapstoneCalls
{
    // Each member has the exact signature of the header's function of the same name, so it is
    // called as if the library were linked directly.
    decltype(&cs_open) open = nullptr;
    decltype(&cs_option) option = nullptr;
    decltype(&cs_malloc) malloc = nullptr;
    decltype(&cs_free) free = nullptr;
    decltype(&cs_close) close = nullptr;
    decltype(&cs_disasm_iter) disasmIter = nullptr;
};

// Null when the library or one of its calls is missing.
const CapstoneCalls *Capstone()
{
    // The library of the major version the header describes.
    static const CapstoneCalls *const calls = LoadLibraryCalls<CapstoneCalls>(
        ORVO_SONAME("libcapstone", CS_API_MAJOR), [](void *lib, CapstoneCalls &c) {
            // The && chain stops resolving at the first call that is missing.
            return ResolveLibraryCall(lib, "cs_open", c.open) &&
                   ResolveLibraryCall(lib, "cs_option", c.option) &&
                   ResolveLibraryCall(lib, "cs_malloc", c.malloc) &&
                   ResolveLibraryCall(lib, "cs_free", c.free) &&
                   ResolveLibraryCall(lib, "cs_close", c.close) &&
                   ResolveLibraryCall(lib, "cs_disasm_iter", c.disasmIter);
        });
    // The static initializer runs once, even with concurrent first callers, so every later call
    // returns the same table or the same null.
    return calls;
}

} // namespace

int32_t GetDisasmOptionMask(int kind)
{
    // Each mask is the OR of the option bits the kind honours. 0x1C0 is V8|MCLASS|THUMB; 0x1E00 is
    // MICRO|32R6|MIPS_2|MIPS_3; 0x1A00 is the same without 32R6; 0xF8000 is the five M68K bits.
    // The ATT bit 0x20 is in no mask, and X86 kinds return 0.
    switch (kind) {
    case DISASM_ARM_32:
        return 0x1C0;
    case DISASM_MIPS_32:
        return 0x1E00;
    case DISASM_MIPS_64:
        return 0x1A00;
    case DISASM_POWERPC_32:
    case DISASM_POWERPC_64:
        return 0x2000;
    case DISASM_SPARC:
        return 0x4000;
    case DISASM_M68K:
        return 0xF8000;
    default:
        return 0;
    }
}

bool IsDisasmBiEndian(int kind)
{
    // This depends on the enum order: ARM_32 (4) through POWERPC_64 (9).
    return kind >= DISASM_ARM_32 && kind <= DISASM_POWERPC_64;
}

bool IsDisasmBigEndianOnly(int kind)
{
    return kind >= DISASM_SPARC && kind <= DISASM_M68K;
}

QString GetDisasmKindName(int kind)
{
    // Slot 0 is empty so a kind indexes its name directly.
    static const char *const names[] = {"",
                                        "X86 (16-Bit)",
                                        "X86 (32-Bit)",
                                        "X86 (64-Bit)",
                                        "ARM (32-Bit)",
                                        "ARM (64-Bit)",
                                        "MIPS (32-Bit)",
                                        "MIPS (64-Bit)",
                                        "PowerPC (32-Bit)",
                                        "PowerPC (64-Bit)",
                                        "SPARC",
                                        "SystemZ",
                                        "XCore",
                                        "Motorola 68000"};
    if (kind < 1 || kind > DISASM_M68K)
        return QString();
    return QString::fromLatin1(names[kind]);
}

bool GetDisasmArchMode(int32_t flags, int endian, int *arch, int *mode)
{
    // The kind is the low 4 bits. For example, flags 0x104 give kind 4 (ARM 32) with the Thumb
    // option, so mode is CS_MODE_ARM | CS_MODE_THUMB.
    const int kind = flags & 0xF;
    int a = 0, m = 0;
    switch (kind) {
    case DISASM_X86_16:
        a = CS_ARCH_X86, m = CS_MODE_16;
        break;
    case DISASM_X86_32:
        a = CS_ARCH_X86, m = CS_MODE_32;
        break;
    case DISASM_X86_64:
        a = CS_ARCH_X86, m = CS_MODE_64;
        break;
    case DISASM_ARM_32:
        a = CS_ARCH_ARM, m = CS_MODE_ARM;
        if (flags & DISASM_OPTION_ARM_V8)
            m |= CS_MODE_V8;
        if (flags & DISASM_OPTION_ARM_MCLASS)
            m |= CS_MODE_MCLASS;
        if (flags & DISASM_OPTION_ARM_THUMB)
            m |= CS_MODE_THUMB;
        break;
    case DISASM_ARM_64:
        a = CS_ARCH_ARM64, m = CS_MODE_ARM;
        break;
    case DISASM_MIPS_32:
    case DISASM_MIPS_64:
        a = CS_ARCH_MIPS, m = kind == DISASM_MIPS_32 ? CS_MODE_MIPS32 : CS_MODE_MIPS64;
        if (flags & DISASM_OPTION_MIPS_MICRO)
            m |= CS_MODE_MICRO;
        // 32R6 is applied only for MIPS 32, as in its option mask.
        if (kind == DISASM_MIPS_32 && (flags & DISASM_OPTION_MIPS_32R6))
            m |= CS_MODE_MIPS32R6;
        if (flags & DISASM_OPTION_MIPS_2)
            m |= CS_MODE_MIPS2;
        if (flags & DISASM_OPTION_MIPS_3)
            m |= CS_MODE_MIPS3;
        break;
    case DISASM_POWERPC_32:
    case DISASM_POWERPC_64:
        a = CS_ARCH_PPC, m = kind == DISASM_POWERPC_32 ? CS_MODE_32 : CS_MODE_64;
        if (flags & DISASM_OPTION_POWERPC_QPX)
            m |= CS_MODE_QPX;
        break;
    case DISASM_SPARC:
        // The big-endian-only kinds set CS_MODE_BIG_ENDIAN here whatever endian is passed.
        a = CS_ARCH_SPARC, m = CS_MODE_BIG_ENDIAN;
        if (flags & DISASM_OPTION_SPARC_V9)
            m |= CS_MODE_V9;
        break;
    case DISASM_SYSTEMZ:
        a = CS_ARCH_SYSZ, m = CS_MODE_BIG_ENDIAN;
        break;
    case DISASM_XCORE:
        a = CS_ARCH_XCORE, m = CS_MODE_BIG_ENDIAN;
        break;
    case DISASM_M68K:
        a = CS_ARCH_M68K, m = CS_MODE_BIG_ENDIAN;
        if (flags & DISASM_OPTION_M68K_010)
            m |= CS_MODE_M68K_010;
        if (flags & DISASM_OPTION_M68K_020)
            m |= CS_MODE_M68K_020;
        if (flags & DISASM_OPTION_M68K_030)
            m |= CS_MODE_M68K_030;
        if (flags & DISASM_OPTION_M68K_040)
            m |= CS_MODE_M68K_040;
        if (flags & DISASM_OPTION_M68K_060)
            m |= CS_MODE_M68K_060;
        break;
    // For an unknown kind, *arch and *mode are left untouched.
    default:
        return false;
    }
    // Endian 1 means big endian, but only for kinds 4 to 9. For X86 it is ignored.
    if (IsDisasmBiEndian(kind) && endian == 1)
        m |= CS_MODE_BIG_ENDIAN;
    *arch = a;
    *mode = m;
    return true;
}

RDisassembler::RDisassembler(int32_t flags) : m_flags(flags)
{
    Open();
}

RDisassembler::~RDisassembler()
{
    Close();
}

void RDisassembler::Open()
{
    int arch = 0, mode = 0;
    if (!GetDisasmArchMode(m_flags, m_endian, &arch, &mode)) {
        // 1 is not CS_ERR_OK (0), so the decode methods treat the disassembler as closed.
        m_openResult = 1;
        return;
    }
    const CapstoneCalls *cs = Capstone();
    if (!cs) {
        // A missing library or call is reported with the library's out-of-memory code.
        m_openResult = CS_ERR_MEM;
        return;
    }
    csh handle = 0;
    m_openResult = int(cs->open(cs_arch(arch), cs_mode(mode), &handle));
    if (m_openResult != CS_ERR_OK)
        return;
    // The handle is stored only after a successful open, and the syntax option is set on it before
    // the buffer is allocated.
    m_handle = handle;
    if (m_flags & DISASM_OPTION_ATT)
        cs->option(handle, CS_OPT_SYNTAX, CS_OPT_SYNTAX_ATT);
    // One instruction buffer is reused by every decode. If it is null, the decode methods return 0
    // or empty.
    m_insn = cs->malloc(handle);
}

void RDisassembler::Close()
{
    // Only an opened disassembler holds a handle or an instruction.
    if (m_insn)
        Capstone()->free(static_cast<cs_insn *>(m_insn), 1);
    // Resetting every field makes Close safe to repeat and leaves the closed state Open expects.
    m_insn = nullptr;
    if (m_openResult == CS_ERR_OK && m_handle) {
        csh handle = m_handle;
        Capstone()->close(&handle);
    }
    m_handle = 0;
    m_openResult = 1;
}

void RDisassembler::SetProcessor(int32_t flags, int endian)
{
    // A reopen happens if the flags differ, or if the endian differs for a bi-endian kind. For
    // SPARC, endian 0 to 1 only stores the value, since its mode is big endian anyway.
    const bool reopen = flags != m_flags || (endian != m_endian && IsDisasmBiEndian(flags & 0xF));
    if (!reopen) {
        m_endian = endian;
        return;
    }
    Close();
    // Open reads m_flags and m_endian, so they are set before it runs.
    m_flags = flags;
    m_endian = endian;
    Open();
}

int RDisassembler::GetInstructionSize(const uint8_t *bytes, size_t count)
{
    if (m_openResult != CS_ERR_OK || !m_insn || !bytes || count == 0)
        return 0;
    const uint8_t *code = bytes;
    size_t size = count;
    // cs_disasm_iter advances the address by the decoded length, so starting at 0 leaves the size
    // in it: a 3-byte instruction ends at address 3.
    uint64_t address = 0;
    if (!Capstone()->disasmIter(m_handle, &code, &size, &address, static_cast<cs_insn *>(m_insn)))
        return 0;
    return int(address);
}

QString RDisassembler::GetInstructionText(const uint8_t *bytes, size_t count, uint64_t address)
{
    if (m_openResult != CS_ERR_OK || !m_insn || !bytes || count == 0)
        return QString();
    const uint8_t *code = bytes;
    size_t size = count;
    // Decoding at the caller's address lets Capstone print address-relative operands, such as
    // branch targets, as absolute values.
    uint64_t at = address;
    auto *insn = static_cast<cs_insn *>(m_insn);
    if (!Capstone()->disasmIter(m_handle, &code, &size, &at, insn))
        return QString();
    return QString::fromLatin1(insn->mnemonic) + QLatin1Char(' ') +
           QString::fromLatin1(insn->op_str);
}
