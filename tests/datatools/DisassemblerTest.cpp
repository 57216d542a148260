/*
 * Checks the disassembler for instruction sizes and texts in each processor kind, for the AT&T and
 * Thumb options, for byte order changes, and against objdump on a block of x86-64 code. Two
 * helpers turn a hex string into bytes and ask one RDisassembler for a size or a text. Each test
 * builds its own disassemblers, either with flags at construction or through SetProcessor with an
 * endian value afterwards. A size of 0 and an empty text mark bytes that do not decode, or a
 * disassembler with no kind. The objdump test parses the tool's listing into sizes and mnemonics,
 * then walks the same bytes, moving on by each size it gets.
 */
#include "TestUtil.h"
#include "datatools/RDisassembler.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Passes the whole decoded buffer and its length; address is where the bytes are taken to lie,
// which the text uses for relative branch targets.
QString Text(RDisassembler &d, const char *hex, uint64_t address = 0)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return d.GetInstructionText(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()),
                                address);
}

int Size(RDisassembler &d, const char *hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return d.GetInstructionSize(reinterpret_cast<const uint8_t *>(b.constData()), size_t(b.size()));
}

} // namespace

TEST(Disassembler, SizesTextsAndOptions)
{
    RDisassembler x86(DISASM_X86_32);
    EXPECT_EQ(Size(x86, "90"), 1);
    EXPECT_EQ(Text(x86, "90"), QStringLiteral("nop "));
    EXPECT_EQ(Text(x86, "b801000000"), QStringLiteral("mov eax, 1"));
    // Relative branches show absolute targets.
    EXPECT_EQ(Text(x86, "ebfe", 0x1000), QStringLiteral("jmp 0x1000"));
    // A lone 0F byte starts a two-byte opcode that is cut short, so the size is 0 and the text is
    // empty.
    EXPECT_EQ(Size(x86, "0f"), 0);
    EXPECT_EQ(Text(x86, "0f"), QString());

    RDisassembler att(DISASM_X86_32 | DISASM_OPTION_ATT);
    EXPECT_EQ(Text(att, "b801000000"), QStringLiteral("movl $1, %eax"));

    // ARM either endian; AT&T changes nothing there.
    RDisassembler armLittle(DISASM_ARM_32 | DISASM_OPTION_ATT);
    RDisassembler armBig(DISASM_ARM_32);
    // The second argument is the endian: with 1 the ARM word is read big-endian, so E1A00000 must
    // give the same text as the little-endian 0000A0E1.
    armBig.SetProcessor(DISASM_ARM_32, 1);
    EXPECT_EQ(Text(armLittle, "0000a0e1"), QStringLiteral("mov r0, r0"));
    EXPECT_EQ(Text(armBig, "e1a00000"), Text(armLittle, "0000a0e1"));
    RDisassembler thumb(DISASM_ARM_32 | DISASM_OPTION_ARM_THUMB);
    // In Thumb mode this instruction takes two bytes, where ARM mode takes four.
    EXPECT_EQ(Size(thumb, "00bf"), 2);

    // The other kinds on one instruction each.
    struct Case
    {
        int32_t flags;
        int endian;
        const char *hex;
        int size;
        const char *mnemonic;
    };
    // Each hex string is written in its case's byte order: the 32-bit MIPS and PowerPC words are
    // big-endian (1), and the 64-bit cases hold the same instructions byte-reversed as
    // little-endian (0).
    const Case cases[] = {
        {DISASM_X86_16, 0, "b80100", 3, "mov"},       {DISASM_X86_64, 0, "4889e5", 3, "mov"},
        {DISASM_ARM_64, 0, "1f2003d5", 4, "nop"},     {DISASM_MIPS_32, 1, "03e00008", 4, "jr"},
        {DISASM_MIPS_64, 0, "0800e003", 4, "jr"},     {DISASM_POWERPC_32, 1, "4e800020", 4, "blr"},
        {DISASM_POWERPC_64, 0, "2000804e", 4, "blr"}, {DISASM_SPARC, 0, "01000000", 4, "nop"},
        {DISASM_SYSTEMZ, 0, "07fe", 2, "br"},         {DISASM_M68K, 0, "4e71", 2, "nop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex);
        // Starts with no kind and is opened only through SetProcessor.
        RDisassembler d(0);
        d.SetProcessor(c.flags, c.endian);
        EXPECT_EQ(Size(d, c.hex), c.size);
        // Only the first space-separated word is compared, so operand formatting does not matter
        // here.
        EXPECT_EQ(Text(d, c.hex).section(QLatin1Char(' '), 0, 0), QString::fromLatin1(c.mnemonic));
    }
    // XCore opens too: some two-byte word decodes.
    RDisassembler xcore(DISASM_XCORE);
    bool decodes = false;
    // Stepping by 0x101 tries the 256 words whose two bytes are equal, from 0000 to FFFF, high
    // byte first; the loop stops at the first word that has a size.
    for (int w = 0; w < 0x10000 && !decodes; w += 0x101) {
        const uint8_t word[2] = {uint8_t(w >> 8), uint8_t(w)};
        decodes = xcore.GetInstructionSize(word, 2) > 0;
    }
    EXPECT_TRUE(decodes);
}

TEST(Disassembler, ByteOrderAndNoKind)
{
    // The byte order matters only to a kind that has both: an x86 reads on
    // as before, a MIPS reads the other order after the change.
    RDisassembler x64(DISASM_X86_64);
    // x86 has one byte order, so endian 1 is kept and reported by Endian() but does not change the
    // decoding.
    x64.SetProcessor(DISASM_X86_64, 1);
    EXPECT_EQ(x64.Endian(), 1);
    EXPECT_EQ(Text(x64, "4889e5").section(QLatin1Char(' '), 0, 0), QStringLiteral("mov"));
    RDisassembler mips(DISASM_MIPS_32);
    // Constructed without an endian, the MIPS reads 03E00008 in the other byte order, so the
    // mnemonic is not jr.
    EXPECT_NE(Text(mips, "03e00008").section(QLatin1Char(' '), 0, 0), QStringLiteral("jr"));
    mips.SetProcessor(DISASM_MIPS_32, 1);
    EXPECT_EQ(Text(mips, "03e00008").section(QLatin1Char(' '), 0, 0), QStringLiteral("jr"));
    // No kind: closed, every answer empty; a later kind opens again.
    RDisassembler none(0);
    EXPECT_EQ(Size(none, "90"), 0);
    EXPECT_EQ(Text(none, "90"), QString());
    none.SetProcessor(DISASM_X86_32, 0);
    EXPECT_EQ(Size(none, "90"), 1);
    // An option of another kind is ignored.
    int arch1, mode1, arch2, mode2;
    ASSERT_TRUE(GetDisasmArchMode(DISASM_MIPS_64, 0, &arch1, &mode1));
    ASSERT_TRUE(GetDisasmArchMode(DISASM_MIPS_64 | DISASM_OPTION_MIPS_32R6, 0, &arch2, &mode2));
    EXPECT_EQ(mode1, mode2);
    EXPECT_EQ(GetDisasmOptionMask(DISASM_M68K), 0xF8000);
    EXPECT_TRUE(IsDisasmBiEndian(DISASM_POWERPC_64));
    EXPECT_TRUE(IsDisasmBigEndianOnly(DISASM_XCORE));
    EXPECT_EQ(GetDisasmKindName(DISASM_M68K), QStringLiteral("Motorola 68000"));
}

TEST(Disassembler, AgreesWithObjdumpOnX86_64)
{
    ORVO_REQUIRE_TOOL("objdump");
    const QByteArray code = QByteArray::fromHex("55"
                                                "4889e5"
                                                "4883ec20"
                                                "897dfc"
                                                "8b45fc"
                                                "83c001"
                                                "488d0500100000"
                                                "e800000000"
                                                "4839c8"
                                                "7402"
                                                "48b88877665544332211"
                                                "31c0"
                                                "0f1f440000"
                                                "f30f1efa"
                                                "c9"
                                                "c3");
    orvotest::TempDir dir;
    const QString path = dir.file("code.bin");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(code);
    }
    QProcess p;
    // "-b binary" reads the file as raw bytes with no header, "-m" picks x86-64 and "-M intel"
    // asks for Intel syntax, as the disassembler prints.
    p.start("objdump", {"-D", "-b", "binary", "-m", "i386:x86-64", "-M", "intel", path});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QStringList lines = QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n');
    // "   0:\t55                   \tpush   rbp"; long instructions continue
    // their bytes on a line without text.
    QList<int> sizes;
    QStringList mnemonics;
    // Group 1 takes the hex byte column and group 2 the text after the optional tab; header and
    // label lines do not match and are skipped.
    const QRegularExpression re(QStringLiteral("^\\s*[0-9a-f]+:\\t([0-9a-f ]+)\\t?(.*)$"));
    for (const QString &line : lines) {
        const auto m = re.match(line);
        if (!m.hasMatch())
            continue;
        const int n = m.captured(1).split(' ', Qt::SkipEmptyParts).size();
        const QString text = m.captured(2).trimmed();
        // A line with bytes but no text continues the instruction before it, so its byte count is
        // added to the last size.
        if (text.isEmpty() && !sizes.isEmpty()) {
            sizes.last() += n;
        } else {
            sizes.append(n);
            mnemonics.append(text.section(' ', 0, 0));
        }
    }
    ASSERT_FALSE(sizes.isEmpty());
    RDisassembler d(DISASM_X86_64);
    int pos = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(i);
        const auto *b = reinterpret_cast<const uint8_t *>(code.constData()) + pos;
        const int n = d.GetInstructionSize(b, size_t(code.size() - pos));
        EXPECT_EQ(n, sizes[i]);
        const QString text = d.GetInstructionText(b, size_t(code.size() - pos), uint64_t(pos));
        EXPECT_EQ(text.section(' ', 0, 0), mnemonics[i]);
        // Moves on by at least one byte, so an undecodable byte cannot stall the walk; the final
        // check then shows that the sizes covered the code exactly.
        pos += n > 0 ? n : 1;
    }
    EXPECT_EQ(pos, code.size());
}
