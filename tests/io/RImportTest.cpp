// Import decoders: round trips of every importable encoding, malformed input
// and the format detection.
#include "IoTestSupport.h"
#include "TestUtil.h"

#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RFile.h"

#include <gtest/gtest.h>

using namespace iotest;

namespace {

// Pairs an export type with the importer that must read it back, and gives a row width each export
// accepts.
struct Pair
{
    int exportType;
    int importType;
    int bytesPerRow;
};

// Base64 uses 57 bytes per row, a multiple of 3, and uuencode uses 45, within its 63-byte limit.
const Pair kPairs[] = {
    {EXPORT_HEXTEXT, IMPORT_HEXTEXT, 16},      {EXPORT_DECTEXT, IMPORT_DECTEXT, 16},
    {EXPORT_BINARYTEXT, IMPORT_BINARYTEXT, 7}, {EXPORT_CCODE, IMPORT_SOURCECODE, 8},
    {EXPORT_JAVACODE, IMPORT_SOURCECODE, 8},   {EXPORT_INTEL8, IMPORT_INTEL, 16},
    {EXPORT_INTEL16, IMPORT_INTEL, 16},        {EXPORT_INTEL32, IMPORT_INTEL, 32},
    {EXPORT_S19, IMPORT_MOTOROLA, 16},         {EXPORT_S28, IMPORT_MOTOROLA, 20},
    {EXPORT_S37, IMPORT_MOTOROLA, 16},         {EXPORT_BASE64, IMPORT_BASE64, 57},
    {EXPORT_UUENCODE, IMPORT_UUENCODE, 45},
};

// The temporary folder is removed when this function returns, so the import must finish inside the
// call.
ImportResult ImportText(int type, const QByteArray &text,
                        const RImportOptions &options = RImportOptions())
{
    orvotest::TempDir dir;
    const QString path = dir.file(QStringLiteral("in.txt"));
    WriteFile(path, text);
    return ImportFileTo(type, path, options);
}

} // namespace

TEST(RImportTest, ExportThenImportGivesTheSameBytes)
{
    const int sizes[] = {1, 2, 3, 17, 1000, 4099};
    // The seed advances for every case, so no two cases export the same bytes.
    uint32_t seed = 1;
    for (const Pair &p : kPairs) {
        for (int size : sizes) {
            const QByteArray data = RandomBytes(size, seed++);
            int result = 99;
            QByteArray text = ExportText(Request(p.exportType, p.bytesPerRow), data, &result);
            ASSERT_EQ(result, 0);
            ImportResult r = ImportText(p.importType, text);
            EXPECT_EQ(r.result, 0) << "export type " << p.exportType << " size " << size;
            EXPECT_EQ(r.bytes, data) << "export type " << p.exportType << " size " << size;
        }
    }
}

TEST(RImportTest, RecordAddressesThroughTheStartAddressOptions)
{
    const QByteArray data = RandomBytes(3001, 11);
    const Pair records[] = {{EXPORT_INTEL16, IMPORT_INTEL, 16},
                            {EXPORT_INTEL32, IMPORT_INTEL, 16},
                            {EXPORT_S28, IMPORT_MOTOROLA, 16},
                            {EXPORT_S37, IMPORT_MOTOROLA, 16}};
    for (const Pair &p : records) {
        // 0x2FFF0 plus 3001 bytes crosses the 0x30000 boundary, so the records need a new upper
        // address partway through. That range is beyond the 8-bit Intel and S19 limits, so only
        // these four types are used.
        const Rint64 address = 0x2FFF0;
        QByteArray text = ExportText(Request(p.exportType, p.bytesPerRow, address), data);
        RImportOptions on;
        // With the default options, the first record's address becomes the document's start, so
        // the bytes begin at 0 and the address is reported separately.
        ImportResult r = ImportText(p.importType, text, on);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.bytes, data) << p.exportType;
        EXPECT_EQ(r.startAddress, address);

        // With both start-address options off, the bytes are placed at their record addresses, and
        // everything below 0x2FFF0 is filled with the default byte.
        RImportOptions off;
        off.intelStartAddress = off.motorolaStartAddress = 0;
        off.defaultByte = 0xEE;
        r = ImportText(p.importType, text, off);
        ASSERT_EQ(r.bytes.size(), address + data.size()) << p.exportType;
        EXPECT_EQ(r.bytes.left(int(address)), QByteArray(int(address), char(0xEE)));
        EXPECT_EQ(r.bytes.mid(int(address)), data);
        EXPECT_EQ(r.startAddress, 0);
    }
    // Word addresses on both sides.
    for (int type : {EXPORT_INTEL16, EXPORT_INTEL32, EXPORT_S19}) {
        RExportRequest req = Request(type, 16, 0x1000);
        req.wordAddresses = 1;
        // Word mode rejects an odd size, so one byte is dropped to give 3000.
        const QByteArray even = data.left(3000);
        QByteArray text = ExportText(req, even);
        RImportOptions words;
        words.intelWords = words.motorolaWords = 1;
        ImportResult r =
            ImportText(type == EXPORT_S19 ? IMPORT_MOTOROLA : IMPORT_INTEL, text, words);
        EXPECT_EQ(r.bytes, even) << type;
        EXPECT_EQ(r.startAddress, 0x1000) << type;
    }
}

// A non-zero result here matches the line where bad input was met, for example 2 for "12g34".
TEST(RImportTest, HexTextExamples)
{
    struct Case
    {
        const char *text;
        QByteArray bytes;
        int result;
    } cases[] = {
        {"0x12, 0x34\n", Bytes({0x12, 0x34}), 0},
        {"ABC\n", Bytes({0xAB, 0x0C}), 0},
        {"12h 3\n", Bytes({0x12, 0x03}), 0},
        {"AB\n12g34\n", Bytes({0xAB, 0x12, 0x34}), 2},
        {"AB // comment 99\n/* 77\n 66 */ CD\n", Bytes({0xAB, 0xCD}), 0},
        {"A", Bytes({0x0A}), 0},
    };
    for (const Case &c : cases) {
        ImportResult r = ImportText(IMPORT_HEXTEXT, c.text);
        EXPECT_EQ(r.result, c.result) << c.text;
        EXPECT_EQ(r.bytes, c.bytes) << c.text;
    }
}

TEST(RImportTest, DecimalBinaryAndSourceText)
{
    ImportResult r = ImportText(IMPORT_DECTEXT, "1 -1 300 0x10 x\n");
    EXPECT_EQ(r.bytes, Bytes({1, 0xFF, 300 & 0xFF, 0x10}));
    EXPECT_EQ(r.result, 1);
    r = ImportText(IMPORT_BINARYTEXT, "00000001 1111,0000\n101\n");
    EXPECT_EQ(r.bytes, Bytes({1, 0xF0}));
    EXPECT_EQ(r.result, 2) << "a byte's bits cut off by the line end";
    // Everything after the closing brace is ignored.
    r = ImportText(IMPORT_SOURCECODE, "int x = 5;\nchar a[] = { 1, 0x20,\n 3}; 4, 5\n6\n");
    EXPECT_EQ(r.bytes, Bytes({1, 0x20, 3}));
    EXPECT_EQ(r.result, 0);
    r = ImportText(IMPORT_SOURCECODE, "{ 1, -1, 2 }");
    EXPECT_EQ(r.bytes, Bytes({1, 2}));
    EXPECT_EQ(r.result, 1);
}

TEST(RImportTest, IntelHexExamples)
{
    // Records at 0x0000 and 0x0200: the gap keeps the default import byte.
    const QByteArray data = RandomBytes(16, 3);
    RExportRequest r16 = Request(EXPORT_INTEL8);
    QByteArray a = ExportText(r16, data);
    RExportRequest r200 = Request(EXPORT_INTEL8, 16, 0x200);
    QByteArray b = ExportText(r200, data);
    // Keeps only the data line from the first export, without its end record, and appends the
    // whole export at 0x200, which has its own end record.
    QByteArray text = a.left(a.indexOf('\n') + 1) + b;
    RImportOptions opt;
    opt.defaultByte = 0x5A;
    ImportResult r = ImportText(IMPORT_INTEL, text, opt);
    EXPECT_EQ(r.result, 0);
    ASSERT_EQ(r.bytes.size(), 0x210);
    EXPECT_EQ(r.bytes.mid(0x10, 0x1F0), QByteArray(0x1F0, 0x5A));
    EXPECT_EQ(r.bytes.mid(0x200), data);

    // With the starting-address option a first record at 0x8000 lands at 0.
    r = ImportText(IMPORT_INTEL, ExportText(Request(EXPORT_INTEL8, 16, 0x8000), data));
    EXPECT_EQ(r.bytes, data);
    EXPECT_EQ(r.startAddress, 0x8000);

    // A wrong checksum on line 2: imported fully, reported.
    QByteArray many = ExportText(Request(EXPORT_INTEL8, 4), RandomBytes(12, 9));
    // The first data digit sits after ':', 2 count digits, 4 address digits and 2 type digits, at
    // offset 9.
    int at = many.indexOf('\n') + 1 + 9; // first data digit of line 2
    many[at] = many[at] == '0' ? '1' : '0';
    r = ImportText(IMPORT_INTEL, many);
    EXPECT_EQ(r.result, 10000000 + 2);
    EXPECT_EQ(r.bytes.size(), 12);

    // Data after the end-of-file record is ignored; a bad pair becomes 0xFF.
    r = ImportText(IMPORT_INTEL, ":0100000011EE\n:00000001FF\n:0100010022DC\n");
    EXPECT_EQ(r.bytes, Bytes({0x11}));
    // The pair "1G" is not hex and becomes 0xFF, while the next pair is still read.
    r = ImportText(IMPORT_INTEL, ":020000001GEE\n");
    EXPECT_EQ(r.bytes, Bytes({0xFF, 0xEE}));
    EXPECT_EQ(r.result, 1);
}

TEST(RImportTest, Base64AndUuencodeLines)
{
    // Each 60-character line decodes to 45 bytes. The last line of 22 characters gives 22 × 6 / 8
    // = 16 whole bytes.
    QByteArray rows = QByteArray(60, 'A') + "\n" + QByteArray(60, 'A') + "\n";
    ImportResult r = ImportText(IMPORT_BASE64, rows + QByteArray(22, 'A') + "\n");
    EXPECT_EQ(r.result, 0) << "a short last line is normal";
    EXPECT_EQ(r.bytes.size(), 45 + 45 + 16);
    r = ImportText(IMPORT_BASE64, QByteArray(60, 'A') + "\n" + QByteArray(22, 'A') + "\n" +
                                      QByteArray(60, 'A') + "\n");
    EXPECT_EQ(r.result, 20000000 + 2);
    r = ImportText(IMPORT_BASE64, "TWFu eXg=\n");
    EXPECT_EQ(r.result, 1) << "spaces are not Base64";

    // A 37-byte row ("E") may begin with "ND": still data, not an end line.
    QByteArray data(37, 0);
    data[0] = char(0xBA);
    data[1] = char(0x40);
    // At 45 bytes per row, one row of 37 bytes gets 'E' as its length character. The first two
    // bytes are chosen so the row starts with "END", which the assert confirms.
    QByteArray uu = ExportText(Request(EXPORT_UUENCODE, 45), data);
    ASSERT_TRUE(uu.contains("\nEND")) << uu.constData();
    r = ImportText(IMPORT_UUENCODE, uu);
    EXPECT_EQ(r.bytes, data);
    EXPECT_EQ(r.result, 0);
}

TEST(RImportTest, JavaArraysImportBack)
{
    const QByteArray data = Bytes({0xAB, 0x00, 0x7F, 0x80});
    // At 3 bytes per row the array spans two rows. 0x80 and 0x7F check the (byte) casts around the
    // sign boundary.
    ImportResult r = ImportText(IMPORT_SOURCECODE, ExportText(Request(EXPORT_JAVACODE, 3), data));
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.bytes, data);
}

TEST(RImportTest, FailuresAndEmptyInput)
{
    orvotest::TempDir dir;
    EXPECT_EQ(ImportText(IMPORT_HEXTEXT, QByteArray()).result, R_NO_DATA);
    // A file holding only an end-of-file record has no data, just like an empty file.
    EXPECT_EQ(ImportText(IMPORT_INTEL, ":00000001FF\n").result, R_NO_DATA);
    EXPECT_EQ(ImportFileTo(IMPORT_HEXTEXT, dir.file(QStringLiteral("missing.txt"))).result, -1);
    // An unknown type is reported before the file is opened, so a missing file gives
    // R_UNKNOWN_FORMAT rather than -1.
    EXPECT_EQ(ImportFileTo(8, dir.file(QStringLiteral("missing.txt"))).result, R_UNKNOWN_FORMAT);
    EXPECT_EQ(ImportFileTo(-1, dir.file(QStringLiteral("missing.txt"))).result, R_UNKNOWN_FORMAT);
}

TEST(RImportTest, ImportIntoADocument)
{
    orvotest::TempDir dir;
    const QByteArray data = RandomBytes(5000, 21);
    const QString path = dir.file(QStringLiteral("in.hex"));
    // The data starts at 0x10000; the document gets the bytes from 0 and keeps that address as its
    // start.
    WriteFile(path, ExportText(Request(EXPORT_INTEL32, 16, 0x10000), data));
    RFile *doc = NewFileObject(RFile::KindTemporary, RFile::DeviceFile);
    RImport imp{RImportOptions()};
    ASSERT_EQ(imp.ImportFile(IMPORT_INTEL, path, doc), 0);
    ASSERT_EQ(doc->Size(), data.size());
    QByteArray back(data.size(), 0);
    doc->ReadBytes(0, back.size(), back.data());
    EXPECT_EQ(back, data);
    EXPECT_EQ(doc->GetStartAddress(), 0x10000);
    delete doc;
}

TEST(RImportTest, DetectFormatOfEachExport)
{
    orvotest::TempDir dir;
    const QByteArray data = RandomBytes(100, 4);
    struct Case
    {
        int exportType, bytesPerRow, expected;
    } cases[] = {
        {EXPORT_UUENCODE, 45, IMPORT_UUENCODE},    {EXPORT_INTEL32, 16, IMPORT_INTEL},
        {EXPORT_S28, 16, IMPORT_MOTOROLA},         {EXPORT_CCODE, 8, IMPORT_SOURCECODE},
        {EXPORT_BINARYTEXT, 4, IMPORT_BINARYTEXT}, {EXPORT_DECTEXT, 16, IMPORT_DECTEXT},
        {EXPORT_HEXTEXT, 16, IMPORT_HEXTEXT},      {EXPORT_BASE64, 57, IMPORT_BASE64},
    };
    for (const Case &c : cases) {
        // Each case overwrites the same file, so detection sees only the current export.
        const QString path = dir.file(QStringLiteral("detect.txt"));
        WriteFile(path, ExportText(Request(c.exportType, c.bytesPerRow), data));
        RImport imp{RImportOptions()};
        EXPECT_EQ(imp.DetectFormat(path), c.expected) << c.exportType;
    }
    const QString path = dir.file(QStringLiteral("none.txt"));
    // Plain words and an empty line must not match any format, and neither may a file that does
    // not exist.
    WriteFile(path, "hello world\n\n");
    RImport imp{RImportOptions()};
    EXPECT_EQ(imp.DetectFormat(path), -1);
    EXPECT_EQ(imp.DetectFormat(dir.file(QStringLiteral("missing"))), -1);
}

TEST(RImportTest, MalformedInputNeverAborts)
{
    // Random text with long lines, stray record marks and binary bytes.
    std::mt19937 rng(77);
    const char alphabet[] = ":S0123456789ABCDEFabcdef{}=,/* \t\r\n`'x-+()gG\n\n";
    // Every import type value from IMPORT_HEXTEXT to IMPORT_UUENCODE is tried four times with
    // different random text.
    for (int type = IMPORT_HEXTEXT; type <= IMPORT_UUENCODE; ++type) {
        for (int round = 0; round < 4; ++round) {
            QByteArray text;
            const int size = 30000 + int(rng() % 1000);
            for (int i = 0; i < size; ++i) {
                unsigned r = rng();
                // About one character in 50 is a raw byte from the generator's higher bits. The
                // others come from the alphabet without its terminating NUL.
                text.append(r % 50 == 0 ? char(r >> 8) : alphabet[r % (sizeof alphabet - 1)]);
            }
            if (round == 1)
                text.replace('\n', ' '); // one line far above the line limit
            ImportResult r = ImportText(type, text);
            // Any non-negative result, including a reported line, passes, and so does -2. Any
            // other failure code fails the test.
            EXPECT_TRUE(r.result >= 0 || r.result == -2) << "type " << type << " " << r.result;
        }
    }
}

TEST(RImportTest, ReadLineStripsLineEndsAndComments)
{
    orvotest::TempDir dir;
    const QString path = dir.file(QStringLiteral("lines.txt"));
    // The first two lines test comment stripping and CRLF. The next line is 5 characters longer
    // than the line limit, and the last line has no line feed.
    WriteFile(path, "AB /* one\ntwo */ CD // tail\r\n" + QByteArray(RImport::LineLimit + 5, 'E') +
                        "\nlast");
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "r");
    ASSERT_TRUE(f);
    RImport imp{RImportOptions()};
    std::vector<char> buf(RImport::BufferSize);
    bool lf = false;
    int len = 0;
    ASSERT_EQ(imp.ReadLine(f, buf.data(), IMPORT_HEXTEXT, &lf, &len), 0);
    EXPECT_STREQ(buf.data(), "AB ");
    EXPECT_TRUE(lf);
    ASSERT_EQ(imp.ReadLine(f, buf.data(), IMPORT_HEXTEXT, &lf, &len), 0);
    EXPECT_STREQ(buf.data(), " CD ");
    ASSERT_EQ(imp.ReadLine(f, buf.data(), IMPORT_BASE64, &lf, &len), 0);
    // An over-long line comes back in pieces: first exactly LineLimit characters with no line
    // feed, then the remaining 5 with it.
    EXPECT_EQ(len, RImport::LineLimit);
    EXPECT_FALSE(lf);
    ASSERT_EQ(imp.ReadLine(f, buf.data(), IMPORT_BASE64, &lf, &len), 0);
    EXPECT_EQ(len, 5);
    EXPECT_TRUE(lf);
    ASSERT_EQ(imp.ReadLine(f, buf.data(), IMPORT_BASE64, &lf, &len), 0);
    EXPECT_STREQ(buf.data(), "last");
    EXPECT_FALSE(lf);
    // -1 marks the end of the file once the last line has been read.
    EXPECT_EQ(imp.ReadLine(f, buf.data(), IMPORT_BASE64, &lf, &len), -1);
    std::fclose(f);
}

namespace {

// Cancels the calling thread's operation when the import first writes.
class CancellingTarget : public RMemoryImportTarget
{
public:
    // The first insert cancels, but the block is still stored, so it should survive the cancel.
    bool Insert(Rint64 position, Rint64 count, const uint8_t *data, int fill) override
    {
        RProgress::GetForThread()->Cancel();
        return RMemoryImportTarget::Insert(position, count, data, fill);
    }
};

} // namespace

TEST(RImportTest, CancelKeepsWhatWasImported)
{
    orvotest::TempDir dir;
    // 3 << 20 bytes (3 MiB) make the hex text long enough that the import is still running when
    // the cancel is seen.
    const QByteArray data = RandomBytes(3 << 20, 31);
    const QString path = dir.file(QStringLiteral("big.txt"));
    WriteFile(path, ExportText(Request(EXPORT_HEXTEXT, 16), data));
    RImport imp{RImportOptions()};
    CancellingTarget target;
    EXPECT_EQ(imp.ImportFile(IMPORT_HEXTEXT, path, target), R_TOOL_CANCELLED);
    EXPECT_GT(target.Size(), 0);
    EXPECT_LT(target.Size(), data.size());
    // Whatever was imported before the stop must be an exact prefix of the data.
    EXPECT_EQ(target.Bytes(), data.left(int(target.Size())));
    EXPECT_FALSE(RProgress::GetForThread()->IsRunning());
}

TEST(RImportTest, DefaultByteComesFromTheSettingsAsTheOptionsCheckIt)
{
    // A local config replaces the global one for the test, and the saved pointer is put back at
    // the end.
    RConfig config;
    RConfig *saved = gConfig;
    gConfig = &config;
    // Values outside 0–255 fall back to 0, leading spaces are accepted, a leading zero is read as
    // decimal and "0x" as hex.
    const std::pair<const char *, int> cases[] = {
        {"0", 0}, {"200", 200}, {" 7", 7}, {"255", 255}, {"256", 0}, {"-1", 0},
        {"010", 10}, // decimal, as the dialog took it; never octal
        {"0x10", 16},
    };
    for (const auto &[text, byte] : cases) {
        config.ImportByte = QString::fromLatin1(text);
        EXPECT_EQ(RImportOptions::FromSettings().defaultByte, byte) << text;
    }
    gConfig = saved;
}
