// Export encodings: exact texts of every type, the argument checks and the
// way an export replaces its output file.
#include "IoTestSupport.h"
#include "TestUtil.h"

#include "base/threads/RProgress.h"
#include "document/RFile.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace iotest;

namespace {

// The first two lines of the comment block that opens every C export; its last line is checked
// again after the head rows.
const char kCHeadStart[] = "//------------------------------------------------------------\n"
                           "//-----------       Created with Orvo Editor        -----------\n";

} // namespace

// Three bytes at address 0x10, with 16 per row, fit in one array row. That gives the 7 comment
// lines, the declaration, one row and the closing brace.
TEST(RExportTest, SourceArraysHaveTheirHeadRowsAndEnd)
{
    const QByteArray abc = Bytes({0xAB, 0xCD, 0xEF});
    QByteArray c = ExportText(Request(EXPORT_CCODE, 16, 0x10), abc);
    ASSERT_TRUE(c.startsWith(kCHeadStart));
    QList<QByteArray> lines = c.split('\n');
    ASSERT_EQ(lines.size(), 12); // 11 lines and the empty rest after the last line feed
    EXPECT_TRUE(lines[2].startsWith("//------") && lines[2].endsWith("------"));
    EXPECT_TRUE(lines[2].contains("www.orvoeditor.com"));
    EXPECT_EQ(lines[2].size(), 62);
    EXPECT_EQ(lines[3], "//");
    EXPECT_EQ(lines[4], "// File    : /data/sample.bin");
    EXPECT_EQ(lines[5], "// Address : 16 (0x10)");
    EXPECT_EQ(lines[6], "// Size    : 3 (0x3)");
    EXPECT_EQ(lines[7], lines[0]);
    EXPECT_EQ(lines[8], "unsigned char hexData[3] = {");
    // The last byte of a row is followed by a space instead of a comma.
    EXPECT_EQ(lines[9], "    0xAB, 0xCD, 0xEF ");
    EXPECT_EQ(lines[10], "};");

    QByteArray java = ExportText(Request(EXPORT_JAVACODE, 2), abc);
    // At 2 bytes per row, full rows end in a comma, and each Java value carries a (byte) cast so
    // that values above 0x7F compile.
    EXPECT_TRUE(java.endsWith("byte hexData[] = {\n    (byte)0xAB, (byte)0xCD,\n"
                              "    (byte)0xEF \n};\n"))
        << java.constData();

    // An empty range: comment block, the head with size 0 and the end.
    QByteArray empty = ExportText(Request(EXPORT_CCODE), QByteArray());
    EXPECT_TRUE(empty.endsWith("------\nunsigned char hexData[0] = {\n};\n")) << empty.constData();
}

// 16 bytes per row holds all 3 bytes, giving one literal. At 2 per row the rows become separate
// literals that are joined.
TEST(RExportTest, PythonIsOneLiteralOrAJoinOfRows)
{
    const QByteArray abc = Bytes({0xAB, 0xCD, 0xEF});
    const QByteArray head = "# Copy as Python - from Orvo Editor - byte count: 3 (0x3)\n";
    EXPECT_EQ(ExportText(Request(EXPORT_PYTHONCODE, 16), abc),
              head + "buffer = b'\\xAB\\xCD\\xEF'\n");
    EXPECT_EQ(ExportText(Request(EXPORT_PYTHONCODE, 2), abc),
              head + "buffer = b''.join([\n    b'\\xAB\\xCD',\n    b'\\xEF'])\n");
    // An empty range still assigns a valid (empty) literal.
    EXPECT_TRUE(ExportText(Request(EXPORT_PYTHONCODE), QByteArray()).endsWith("buffer = b''\n"));
}

TEST(RExportTest, PlainTextRows)
{
    // At 2 bytes per row, the five bytes form rows of 2, 2 and 1.
    const QByteArray d = Bytes({0x0E, 0x0F, 0x10, 0x11, 0xAB});
    struct Case
    {
        int spaces, linefeeds, lower;
        const char *text;
    } cases[] = {
        {1, 1, 0, "0E 0F\n10 11\nAB\n"},
        {1, 0, 0, "0E 0F10 11AB"}, // rows run together
        {0, 0, 0, "0E0F1011AB"},
        {0, 1, 1, "0e0f\n1011\nab\n"},
    };
    // Each flag is set on its own, so a case shows exactly one effect: spaces between bytes, a
    // line feed after each row, or lower case.
    for (const Case &c : cases) {
        RExportRequest r = Request(EXPORT_HEXTEXT, 2);
        r.hexSpaces = c.spaces;
        r.hexLinefeeds = c.linefeeds;
        r.hexLowercase = c.lower;
        EXPECT_EQ(ExportText(r, d), QByteArray(c.text)) << c.text;
    }
    // Decimal values are left-aligned in 3 columns with one separating space, so "0" becomes "0  "
    // and the first row reads "0   9  ".
    EXPECT_EQ(ExportText(Request(EXPORT_DECTEXT, 2), Bytes({0, 9, 10, 255, 100})),
              QByteArray("0   9  \n10  255\n100\n"));
    EXPECT_EQ(ExportText(Request(EXPORT_BINARYTEXT, 2), Bytes({0x80, 0x01, 0x5A})),
              QByteArray("10000000 00000001\n01011010\n"));
}

TEST(RExportTest, IntelAndMotorolaRecords)
{
    // The Intel data record holds count 02, address 2000, type 00 and the bytes AB CD. Its
    // checksum 66 is the two's complement of the sum's low byte: 0x02+0x20+0xAB+0xCD = 0x19A, and
    // 0x100 − 0x9A = 0x66.
    EXPECT_EQ(ExportText(Request(EXPORT_INTEL8, 16, 0x2000), Bytes({0xAB, 0xCD})),
              QByteArray(":02200000ABCD66\n:00000001FF\n"));
    // The 16-bit variant opens with an extended segment address record (type 02), and the 32-bit
    // variant with an extended linear address record (type 04).
    EXPECT_TRUE(ExportText(Request(EXPORT_INTEL16), Bytes({1})).startsWith(":020000020000FC\n"));
    EXPECT_TRUE(ExportText(Request(EXPORT_INTEL32), Bytes({1})).startsWith(":020000040000FA\n"));

    // Word addresses: the record address counts words, the count bytes.
    RExportRequest w = Request(EXPORT_S19, 16, 0x100);
    // Byte address 0x100 becomes word address 0x0080 in the S1 record. Its count 07 still counts
    // bytes: 2 address bytes, 4 data bytes and 1 checksum byte.
    w.wordAddresses = 1;
    EXPECT_EQ(ExportText(w, Bytes({0x11, 0x22, 0x33, 0x44})),
              QByteArray("S00600004844521B\nS107008011223344CE\nS9030000FC\n"));
    EXPECT_EQ(ExportText(Request(EXPORT_S28, 16, 0x123456), Bytes({0x01})),
              QByteArray("S00600004844521B\nS205123456015D\nS804000000FB\n"));
    EXPECT_EQ(ExportText(Request(EXPORT_S37, 16, 0x12345678), Bytes({0x01})),
              QByteArray("S00600004844521B\nS3061234567801E4\nS70500000000FA\n"));

    // A new linear record when the address passes 64 KiB.
    QByteArray text = ExportText(Request(EXPORT_INTEL32, 16, 0xFFF0), QByteArray(32, 0));
    // Starting at 0xFFF0, 32 bytes reach 0x10000, so the second row needs an upper address of
    // 0x0001 before it can be written at offset 0.
    EXPECT_TRUE(text.startsWith(":020000040000FA\n:10FFF000"));
    EXPECT_TRUE(text.contains(":020000040001F9\n:10000000")) << text.constData();
}

TEST(RExportTest, SixteenBitIntelRowsSplitAtTheSegmentEnd)
{
    // From address 8 the row at offset 0xFFF8 would wrap inside its segment
    // in standard readers; it is split at the segment's end.
    QByteArray data(0x10000, 0);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i);
    // Byte i is written to address i + 8, so the row holding bytes 0xF0–0xF7 starts at offset
    // 0xFFF8 and has only 8 bytes left in segment 0. The other 8 go after a segment record of
    // 0x1000, which is 0x1000 × 16 = 0x10000.
    QByteArray text = ExportText(Request(EXPORT_INTEL16, 16, 8), data);
    EXPECT_TRUE(text.startsWith(":020000020000FC\n:1000080000"));
    EXPECT_TRUE(text.contains(":08FFF800F0F1F2F3F4F5F6F765\n"
                              ":020000021000EC\n"
                              ":08000000F8F9FAFBFCFDFEFF1C\n"));
    EXPECT_TRUE(text.endsWith("FF1C\n:00000001FF\n")) << text.right(80).constData();
}

// A request of 300 bytes per row is larger than any one-byte count allows, so each type must cap
// its rows. In word mode the cap is rounded down to an even number.
TEST(RExportTest, RowsAreCappedAtTheCountByte)
{
    QByteArray data(600, 0x55);
    struct Case
    {
        int type, word, cap;
    } cases[] = {
        {EXPORT_INTEL8, 0, 255}, {EXPORT_INTEL32, 1, 254}, {EXPORT_S19, 0, 252},
        {EXPORT_S28, 0, 251},    {EXPORT_S28, 1, 250},     {EXPORT_S37, 0, 250},
    };
    for (const Case &c : cases) {
        RExportRequest r = Request(c.type, 300);
        r.wordAddresses = c.word;
        QByteArray text = ExportText(r, data);
        QList<QByteArray> lines = text.split('\n');
        // Only the 8-bit Intel export starts straight with data; the other types write a segment,
        // linear or S0 record first.
        QByteArray first = lines[c.type == EXPORT_INTEL8 ? 0 : 1];
        bool ok = false;
        // The count field follows the ':' in Intel lines and the two-character record type in
        // S-records. Types up to EXPORT_INTEL32 are read as Intel here.
        int count = first.mid(c.type <= EXPORT_INTEL32 ? 1 : 2, 2).toInt(&ok, 16);
        // S-record counts include the address bytes and the checksum: 2+1, 3+1 and 4+1. For S19, a
        // count of 255 leaves 255 − 3 = 252 data bytes.
        int extra = c.type == EXPORT_S19   ? 3
                    : c.type == EXPORT_S28 ? 4
                    : c.type == EXPORT_S37 ? 5
                                           : 0;
        EXPECT_EQ(count - extra, c.cap) << "type " << c.type;
    }
}

TEST(RExportTest, Base64AndUuencodeRows)
{
    // At 3 bytes per row, "Man" becomes the full group "TWFu", and the 2 remaining bytes "yx" end
    // with one '=' pad.
    EXPECT_EQ(ExportText(Request(EXPORT_BASE64, 3), QByteArray("Manyx")),
              QByteArray("TWFu\neXg=\n"));
    EXPECT_EQ(ExportText(Request(EXPORT_BASE64, 48), QByteArray("M")), QByteArray("TQ==\n"));

    // 130 bytes at 63 per row give rows of 63, 63 and 4. The length character is the count plus
    // 32, and a 63-byte row carries 63 / 3 × 4 = 84 characters.
    QByteArray uu = ExportText(Request(EXPORT_UUENCODE, 63), RandomBytes(130, 5));
    QList<QByteArray> lines = uu.split('\n');
    EXPECT_EQ(lines[0], "begin 644 sample.bin");
    EXPECT_EQ(lines[1].at(0), '_');
    EXPECT_EQ(lines[1].size(), 1 + 84);
    EXPECT_EQ(lines[2].at(0), '_');
    EXPECT_EQ(lines[3], "$" + lines[3].mid(1)); // 4 bytes left
    EXPECT_TRUE(uu.endsWith("`\nend\n"));
    // Zero values are written as backquotes, never spaces.
    EXPECT_EQ(ExportText(Request(EXPORT_UUENCODE, 45), QByteArray(3, 0)),
              QByteArray("begin 644 sample.bin\n#````\n`\nend\n"));
}

// Only the result is checked here. 99 cannot be a real result, so a case that leaves the result
// unwritten fails.
TEST(RExportTest, ArgumentChecks)
{
    const QByteArray d(8, 1);
    struct Case
    {
        // The row-based editor types fail with -1 here, as do zero or negative row widths. A
        // 15-byte row in word mode fails with -4, and an odd start or size in word mode fails with
        // -1.
        int type, bytesPerRow, word;
        Rint64 address, start, size;
        int result;
    } cases[] = {
        {17, 16, 0, 0, 0, 8, -3},
        {-1, 16, 0, 0, 0, 8, -3},
        {EXPORT_HEX_EDITOR_AREAS, 16, 0, 0, 0, 8, -1},
        {EXPORT_HTML, 16, 0, 0, 0, 8, -1},
        {EXPORT_RTF, 16, 0, 0, 0, 8, -1},
        {EXPORT_HEXTEXT, 0, 0, 0, 0, 8, -1},
        {EXPORT_HEXTEXT, -5, 0, 0, 0, 8, -1},
        {EXPORT_INTEL8, 15, 1, 0, 0, 8, -4},
        {EXPORT_S19, 16, 1, 0, 1, 6, -1}, // odd start in word mode
        {EXPORT_S19, 16, 1, 0, 0, 7, -1}, // odd size in word mode
        {EXPORT_INTEL8, 16, 0, 0xFFF8, 0, 8, 0},
        {EXPORT_INTEL8, 16, 0, 0xFFF9, 0, 8, -2},
        {EXPORT_S19, 16, 1, 0x1FFFA, 0, 8, -2}, // 0xFFFD words + 4 words
        {EXPORT_S19, 16, 1, 0x1FFF0, 0, 4, 0},
        {EXPORT_INTEL16, 16, 0, 0xFFFF8, 0, 8, 0},
        {EXPORT_INTEL16, 16, 0, 0xFFFF9, 0, 8, -2},
        {EXPORT_S28, 16, 0, 0xFFFFF9, 0, 8, -2},
        {EXPORT_S37, 16, 0, 0xFFFFFFF8LL, 0, 8, 0},
        {EXPORT_INTEL32, 16, 0, 0xFFFFFFF9LL, 0, 8, -2},
        {EXPORT_BASE64, 16, 0, 0, 0, 8, -5},
        {EXPORT_UUENCODE, 16, 0, 0, 0, 8, -5},
        {EXPORT_UUENCODE, 66, 0, 0, 0, 8, -6},
        {EXPORT_UUENCODE, 63, 0, 0, 0, 8, 0},
    };
    // The address cases test each format's limit, with the last byte allowed to end exactly on it.
    // 0xFFF8 + 8 = 0x10000 fits 8-bit Intel, but 0xFFF9 gives -2. The 16-bit Intel limit is
    // 0x100000, S28 is 0x1000000, and S37 and 32-bit Intel are 0x100000000. Base64 needs rows that
    // are a multiple of 3 (-5), and uuencode takes at most 63 bytes per row (-6).
    for (const Case &c : cases) {
        RExportRequest r = Request(c.type, c.bytesPerRow, c.address);
        r.wordAddresses = c.word;
        r.start = c.start;
        r.size = c.size;
        int result = 99;
        ExportText(r, d, &result);
        EXPECT_EQ(result, c.result) << "type " << c.type << " bpr " << c.bytesPerRow << " address "
                                    << c.address << " start " << c.start << " size " << c.size;
    }
}

namespace {

// Inserting is skipped for empty input, which leaves an empty named document. The caller deletes
// the result.
RFile *MakeDocument(const QByteArray &bytes)
{
    RFile *f = NewFileObject(RFile::KindTemporary, RFile::DeviceFile);
    f->SetName(QStringLiteral("/docs/firmware.bin"));
    if (!bytes.isEmpty())
        f->InsertBytes(0, bytes.size(), bytes.constData(), 0, RFile::UndoNone, true);
    return f;
}

// Cancels the calling thread's export after its first read.
class CancellingReader : public RIoMemoryReader
{
public:
    using RIoMemoryReader::RIoMemoryReader;
    // The first read passes unchanged, and the second cancels but still returns its data. The
    // export must then stop on the flag rather than on a failed read.
    Rint64 Read(Rint64 position, Rint64 count, uint8_t *dest) override
    {
        if (++reads == 2)
            RProgress::GetForThread()->Cancel();
        return RIoMemoryReader::Read(position, count, dest);
    }
    int reads = 0;
};

} // namespace

TEST(RExportTest, ExportFileWritesTheDocumentRange)
{
    orvotest::TempDir dir;
    const QByteArray data = RandomBytes(1000, 7);
    RFile *doc = MakeDocument(data);
    ASSERT_EQ(doc->Size(), 1000);
    const QString out = dir.file(QStringLiteral("out.txt"));
    RExport e;
    // Zero spaces and zero line feeds give upper-case hex with no separators, so the file equals
    // the 20 bytes from offset 100 turned into hex.
    ASSERT_EQ(e.ExportFile(EXPORT_HEXTEXT, out, doc, nullptr, 0, 100, 20, 16, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(ReadFile(out), data.mid(100, 20).toHex().toUpper());

    // The range is cut at the document's end; C names the document.
    ASSERT_EQ(e.ExportFile(EXPORT_CCODE, out, doc, nullptr, 0, 990, 50, 16, 0, 1, 1, 0, 1), 0);
    QByteArray c = ReadFile(out);
    EXPECT_TRUE(c.contains("// File    : /docs/firmware.bin\n"));
    EXPECT_TRUE(c.contains("unsigned char hexData[10] = {\n"));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files) == QStringList{QStringLiteral("out.txt")})
        << "no temporary file is left behind";
    delete doc;
}

TEST(RExportTest, AFailedExportLeavesTheOldFileUntouched)
{
    orvotest::TempDir dir;
    const QString out = dir.file(QStringLiteral("keep.b64"));
    ASSERT_TRUE(WriteFile(out, "old contents\n"));
    RFile *doc = MakeDocument(QByteArray(100, 'x'));
    // Base64 at 16 per row, 8-bit Intel ending at 0xFFFF + 100, and a zero row width all fail
    // before any output is kept.
    RExport e;
    EXPECT_EQ(e.ExportFile(EXPORT_BASE64, out, doc, nullptr, 0, 0, 100, 16, 0, 0, 0, 0, 0),
              R_ROW_NOT_MULTIPLE_OF_3);
    EXPECT_EQ(e.ExportFile(EXPORT_INTEL8, out, doc, nullptr, 0xFFFF, 0, 100, 16, 0, 0, 0, 0, 0),
              R_OUTPUT_TOO_LARGE);
    EXPECT_EQ(e.ExportFile(EXPORT_HEXTEXT, out, doc, nullptr, 0, 0, 100, 0, 0, 0, 0, 0, 0), R_FAIL);
    EXPECT_EQ(ReadFile(out), QByteArray("old contents\n"));
    // A folder that does not exist cannot take the output.
    EXPECT_EQ(e.ExportFile(EXPORT_HEXTEXT, dir.file(QStringLiteral("no/such.txt")), doc, nullptr, 0,
                           0, 100, 16, 0, 0, 0, 0, 0),
              R_FAIL);
    // A new file created only by a successful export.
    const QString fresh = dir.file(QStringLiteral("fresh.hex"));
    // One byte at 0x10000 is already past the 8-bit Intel limit, so the failed export must not
    // create the file. The directory then holds only keep.b64.
    EXPECT_EQ(e.ExportFile(EXPORT_INTEL8, fresh, doc, nullptr, 0x10000, 0, 1, 16, 0, 0, 0, 0, 0),
              R_OUTPUT_TOO_LARGE);
    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    delete doc;
}

TEST(RExportTest, CancelStopsWithMinusNineAndKeepsTheOldFile)
{
    orvotest::TempDir dir;
    const QString out = dir.file(QStringLiteral("big.txt"));
    ASSERT_TRUE(WriteFile(out, "old"));
    // 2 << 20 bytes, which is 2 MiB, so the export is still running when the second read cancels
    // it.
    const QByteArray data(2 << 20, 'a');
    CancellingReader reader(data);
    RSafeFileOutput file;
    ASSERT_TRUE(file.Open(out));
    RExportRequest r = Request(EXPORT_HEXTEXT);
    r.size = data.size();
    RExport e;
    EXPECT_EQ(e.Export(r, reader, file), R_TOOL_CANCELLED);
    // Abandoning the safe output after the cancel keeps the old contents and leaves no extra file
    // next to them.
    file.Abandon();
    EXPECT_EQ(ReadFile(out), QByteArray("old"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    // The progress must be stopped after a cancelled export, so the next operation on this thread
    // starts clean.
    EXPECT_FALSE(RProgress::GetForThread()->IsRunning());
}
