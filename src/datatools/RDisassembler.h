#pragma once
// One instruction at a time through a Capstone handle: its size, and its
// text (mnemonic, one space, operands). A processor is one 32-bit value: a
// DISASM_ kind in bits 0-3 plus DISASM_OPTION_ bits.
#include <QString>
#include <cstddef>
#include <cstdint>

enum RDisasmKind : int32_t {
    DISASM_X86_16 = 1,
    DISASM_X86_32 = 2,
    DISASM_X86_64 = 3,
    DISASM_ARM_32 = 4,
    DISASM_ARM_64 = 5,
    DISASM_MIPS_32 = 6,
    DISASM_MIPS_64 = 7,
    DISASM_POWERPC_32 = 8,
    DISASM_POWERPC_64 = 9,
    DISASM_SPARC = 10,
    DISASM_SYSTEMZ = 11,
    DISASM_XCORE = 12,
    DISASM_M68K = 13,
};

enum RDisasmOption : int32_t {
    DISASM_OPTION_ATT = 0x20,
    DISASM_OPTION_ARM_V8 = 0x40,
    DISASM_OPTION_ARM_MCLASS = 0x80,
    DISASM_OPTION_ARM_THUMB = 0x100,
    DISASM_OPTION_MIPS_MICRO = 0x200,
    DISASM_OPTION_MIPS_32R6 = 0x400,
    DISASM_OPTION_MIPS_2 = 0x800,
    DISASM_OPTION_MIPS_3 = 0x1000,
    DISASM_OPTION_POWERPC_QPX = 0x2000,
    DISASM_OPTION_SPARC_V9 = 0x4000,
    DISASM_OPTION_M68K_010 = 0x8000,
    DISASM_OPTION_M68K_020 = 0x10000,
    DISASM_OPTION_M68K_030 = 0x20000,
    DISASM_OPTION_M68K_040 = 0x40000,
    DISASM_OPTION_M68K_060 = 0x80000,
};

// Options that apply to a kind.
int32_t GetDisasmOptionMask(int kind);
// Kinds 4 to 9 may be either endian; 10 to 13 are big endian only.
bool IsDisasmBiEndian(int kind);
bool IsDisasmBigEndianOnly(int kind);
// The dialog caption of a kind ("X86 (64-Bit)"), empty for none.
QString GetDisasmKindName(int kind);
// Capstone architecture and mode for flags and endian; false for a kind that
// is not listed.
bool GetDisasmArchMode(int32_t flags, int endian, int *arch, int *mode);

class RDisassembler
{
public:
    explicit RDisassembler(int32_t flags);
    ~RDisassembler();
    RDisassembler(const RDisassembler &) = delete;
    RDisassembler &operator=(const RDisassembler &) = delete;

    // Reopens when the flags change, or the endian of a bi-endian kind.
    void SetProcessor(int32_t flags, int endian);
    // 0 when closed or when the bytes do not decode.
    int GetInstructionSize(const uint8_t *bytes, size_t count);
    // Empty when closed or when the bytes do not decode.
    QString GetInstructionText(const uint8_t *bytes, size_t count, uint64_t address);

    int32_t Flags() const { return m_flags; }
    int Endian() const { return m_endian; }

private:
    void Open();
    void Close();

    int32_t m_flags = 0;
    size_t m_handle = 0;
    void *m_insn = nullptr;
    // 0 when open; the library's error, or 1 for a kind that is not listed.
    int m_openResult = 1;
    int m_endian = 0;
};
