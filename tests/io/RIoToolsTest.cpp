// Exports and imports checked against the standard tools: srec_cat for
// Intel Hex and S-records, base64, and uuencode/uudecode.
#include "IoTestSupport.h"
#include "TestUtil.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace iotest;

namespace {

// Runs a tool with arguments (no shell); its standard output, or an empty
// array with a failure noted when it fails.
QByteArray RunTool(const QString &tool, const QStringList &args, bool *ok)
{
    QProcess p;
    p.start(tool, args);
    *ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    // ADD_FAILURE does not stop the test, so the caller's own comparison still runs and reports
    // the mismatch as well.
    if (!*ok)
        ADD_FAILURE() << tool.toStdString()
                      << " failed: " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

} // namespace

// Each case exports random data in our record format and has srec_cat turn it back into raw
// binary, which must match byte for byte. Sizes past 65536 need addresses wider than 16 bits, so
// the Intel16, Intel32, S28 and S37 forms must carry the higher address parts. Row widths 255 and
// 250 are the largest data lengths an Intel record and an S3 record can hold, since each format
// has a one-byte length and S3's count also covers four address bytes and the checksum.
TEST(RIoToolsTest, SrecCatReadsOurRecordsByteForByte)
{
    ORVO_REQUIRE_TOOL("srec_cat");
    orvotest::TempDir dir;
    struct Case
    {
        int type, bytesPerRow, size;
        const char *format;
    } cases[] = {
        {EXPORT_INTEL8, 16, 40001, "-Intel"},    {EXPORT_INTEL16, 24, 70001, "-Intel"},
        {EXPORT_INTEL16, 255, 200003, "-Intel"}, {EXPORT_INTEL32, 17, 70001, "-Intel"},
        {EXPORT_S19, 16, 40001, "-Motorola"},    {EXPORT_S28, 32, 70001, "-Motorola"},
        {EXPORT_S37, 250, 70001, "-Motorola"},
    };
    // The seed goes up once per case, so each case gets different data that is the same on every
    // run.
    uint32_t seed = 100;
    for (const Case &c : cases) {
        const QByteArray data = RandomBytes(c.size, seed++);
        const QString in = dir.file(QStringLiteral("ours.rec"));
        const QString out = dir.file(QStringLiteral("back.bin"));
        // Removing the previous case's output means a srec_cat failure leaves no file, instead of
        // stale bytes that could match by accident.
        QFile::remove(out);
        // Starting from 99 proves the export wrote a result of 0 rather than leaving the variable
        // untouched.
        int result = 99;
        ASSERT_TRUE(WriteFile(in, ExportText(Request(c.type, c.bytesPerRow), data, &result)));
        ASSERT_EQ(result, 0);
        bool ok = false;
        // The ok flag is not checked here; RunTool has already recorded any failure, and a missing
        // output file fails the comparison below.
        RunTool(QStringLiteral("srec_cat"),
                {in, QString::fromLatin1(c.format), QStringLiteral("-o"), out,
                 QStringLiteral("-Binary")},
                &ok);
        EXPECT_EQ(ReadFile(out), data) << "type " << c.type << " row " << c.bytesPerRow;
    }
}

// Here srec_cat writes the records and our import reads them, with 3- and 4-byte address lengths
// for both Intel and Motorola forms. Each import must recover the data and report 0x10000 as its
// start address.
TEST(RIoToolsTest, FilesWrittenBySrecCatImport)
{
    ORVO_REQUIRE_TOOL("srec_cat");
    orvotest::TempDir dir;
    const QByteArray data = RandomBytes(70001, 55);
    const QString bin = dir.file(QStringLiteral("data.bin"));
    ASSERT_TRUE(WriteFile(bin, data));
    struct Case
    {
        const char *format;
        const char *length;
        int importType;
    } cases[] = {
        {"-Intel", "-address-length=3", IMPORT_INTEL},
        {"-Intel", "-address-length=4", IMPORT_INTEL},
        {"-Motorola", "-address-length=3", IMPORT_MOTOROLA},
        {"-Motorola", "-address-length=4", IMPORT_MOTOROLA},
    };
    for (const Case &c : cases) {
        const QString out = dir.file(QStringLiteral("tool.rec"));
        bool ok = false;
        // The -offset moves the data up to 0x10000, so every record's address is above 16 bits and
        // the import has to follow the higher address parts.
        RunTool(QStringLiteral("srec_cat"),
                {bin, QStringLiteral("-Binary"), QStringLiteral("-offset"),
                 QStringLiteral("0x10000"), QStringLiteral("-o"), out,
                 QString::fromLatin1(c.format), QString::fromLatin1(c.length)},
                &ok);
        ImportResult r = ImportFileTo(c.importType, out);
        EXPECT_EQ(r.result, 0) << c.format << c.length;
        EXPECT_EQ(r.bytes, data) << c.format << c.length;
        EXPECT_EQ(r.startAddress, 0x10000);
    }
    // The 16-bit S1 form, from address 0.
    const QString s19 = dir.file(QStringLiteral("tool.s19"));
    bool ok = false;
    // Cropping to the first 40001 bytes keeps every address below 65536, which S1 records need
    // because they hold only 16-bit addresses.
    RunTool(QStringLiteral("srec_cat"),
            {bin, QStringLiteral("-Binary"), QStringLiteral("-crop"), QStringLiteral("0"),
             QStringLiteral("40001"), QStringLiteral("-o"), s19, QStringLiteral("-Motorola"),
             QStringLiteral("-address-length=2")},
            &ok);
    ImportResult r = ImportFileTo(IMPORT_MOTOROLA, s19);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.bytes, data.left(40001));
}

// Sizes sit around 57 bytes, which encode to the 76 characters the tool puts on each line: one
// short, exact, one over, and larger sizes that end mid-line.
TEST(RIoToolsTest, Base64AgreesWithTheTool)
{
    ORVO_REQUIRE_TOOL("base64");
    orvotest::TempDir dir;
    for (int size : {0, 1, 56, 57, 58, 10000, 10001}) {
        const QByteArray data = RandomBytes(size, uint32_t(size) + 1);
        const QString bin = dir.file(QStringLiteral("data.bin"));
        ASSERT_TRUE(WriteFile(bin, data));
        bool ok = false;
        QByteArray tool = RunTool(QStringLiteral("base64"), {bin}, &ok);
        EXPECT_EQ(ExportText(Request(EXPORT_BASE64, 57), data), tool) << size;
        // For empty input only the export is compared, and the import step is skipped.
        if (size == 0)
            continue;
        const QString b64 = dir.file(QStringLiteral("tool.b64"));
        ASSERT_TRUE(WriteFile(b64, tool));
        ImportResult r = ImportFileTo(IMPORT_BASE64, b64);
        EXPECT_EQ(r.result, 0) << size;
        EXPECT_EQ(r.bytes, data) << size;
    }
}

// Sizes sit around 45 bytes, one full uuencode line: 44, 45 and 46 test partial, exact and spilled
// lines, and 1 and 10001 test short and long files.
TEST(RIoToolsTest, UuencodeAgreesWithTheTools)
{
    ORVO_REQUIRE_TOOL("uuencode");
    ORVO_REQUIRE_TOOL("uudecode");
    orvotest::TempDir dir;
    for (int size : {1, 44, 45, 46, 10001}) {
        const QByteArray data = RandomBytes(size, uint32_t(size) + 7);
        const QString bin = dir.file(QStringLiteral("payload.bin"));
        ASSERT_TRUE(WriteFile(bin, data));
        // uuencode writes the file's mode into its begin line, so a fixed mode keeps the tool's
        // header the same whatever the umask is.
        QFile::setPermissions(bin, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ReadGroup | QFileDevice::ReadOther);
        bool ok = false;
        // The tool is given the bare name payload.bin, while our export gets the full path; equal
        // texts mean the export names the file by its file name only.
        QByteArray tool =
            RunTool(QStringLiteral("uuencode"), {bin, QStringLiteral("payload.bin")}, &ok);
        RExportRequest req = Request(EXPORT_UUENCODE, 45);
        req.documentName = bin;
        QByteArray ours = ExportText(req, data);
        EXPECT_EQ(ours, tool) << size;

        const QString uu = dir.file(QStringLiteral("ours.uue"));
        const QString back = dir.file(QStringLiteral("back.bin"));
        ASSERT_TRUE(WriteFile(uu, ours));
        // Our text must decode with the real uudecode into the original bytes.
        RunTool(QStringLiteral("uudecode"), {QStringLiteral("-o"), back, uu}, &ok);
        EXPECT_EQ(ReadFile(back), data) << size;
        // The same file is then overwritten with the tool's text, and our import must decode that
        // text too.
        ASSERT_TRUE(WriteFile(uu, tool));
        ImportResult r = ImportFileTo(IMPORT_UUENCODE, uu);
        EXPECT_EQ(r.result, 0) << size;
        EXPECT_EQ(r.bytes, data) << size;
    }
}
