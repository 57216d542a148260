/*
 * Checks the builtins that move data between a document and outside files or devices. Each test
 * runs a short script through RunSource and reads the outcome from the script's return text, which
 * often packs several results into one number. Files are placed in temporary directories, and
 * global hooks such as the file-backed drive and the state-access object are removed before the
 * assertions.
 */
#include "DataBuiltinTestUtil.h"
#include "lang/builtins/RStateAccess.h"
#include "platform/RDrives.h"
#include <QFile>
#include <gtest/gtest.h>

using databuiltintest::RunSource;

namespace {

QString Quoted(const QString &path)
{
    // Wraps a path in double quotes so it can be pasted into the script as a string literal.
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QByteArray ReadAll(const QString &path)
{
    // Returns an empty array when the file cannot be opened.
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

TEST(ExchangeBuiltins, HexTextExportWritesRowsOfSixteen)
{
    QByteArray bytes;
    for (int i = 0; i < 20; ++i)
        bytes.append(char(0xA0 + i));
    orvotest::TempDir dir;
    QString out = dir.file(QStringLiteral("out.txt"));
    auto run = RunSource(
        QStringLiteral("return ExportFile(EXPORT_HEXTEXT, %1);\n").arg(Quoted(out)), &bytes);
    ASSERT_EQ(run->Result, 0) << run->Text().toStdString();
    EXPECT_EQ(run->ReturnText.toStdString(), "0");
    QList<QByteArray> rows = ReadAll(out).split('\n');
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0], QByteArray("A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF"));
    // The 20 bytes fill one row of 16 values separated by spaces, and the remaining 4 go to the
    // second row.
    EXPECT_EQ(rows[1], QByteArray("B0 B1 B2 B3"));
}

TEST(ExchangeBuiltins, ImportBecomesTheCurrentDocument)
{
    orvotest::TempDir dir;
    QString in = dir.file(QStringLiteral("in.txt"));
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("01 02 03\n");
    f.close();
    QByteArray bytes("xyz!");
    auto run = RunSource(QStringLiteral("int r = ImportFile(IMPORT_HEXTEXT, %1);\n"
                                        "return r * 100 + FileSize() * 10 + ReadUByte(2);\n")
                             .arg(Quoted(in)),
                         &bytes);
    ASSERT_EQ(run->Result, 0) << run->Text().toStdString();
    // r * 100 + FileSize() * 10 + ReadUByte(2) = 0 + 30 + 3: the import returned 0, and the new
    // document holds the three bytes 01, 02 and 03.
    EXPECT_EQ(run->ReturnText.toStdString(), "33");
    // The document passed in still holds its original bytes, since the import opened a new current
    // document.
    EXPECT_EQ(run->Bytes(), QByteArray("xyz!"));
}

TEST(ExchangeBuiltins, MalformedImportLeavesTheDocumentAlone)
{
    orvotest::TempDir dir;
    QByteArray bytes("abcd");
    auto run = RunSource(QStringLiteral("return ImportFile(IMPORT_HEXTEXT, %1);\n")
                             .arg(Quoted(dir.file(QStringLiteral("missing.txt")))),
                         &bytes);
    EXPECT_EQ(run->Result, 0) << run->Text().toStdString();
    // The import fails with -1, but the run itself still succeeds.
    EXPECT_EQ(run->ReturnText.toStdString(), "-1");
    EXPECT_EQ(run->Bytes(), QByteArray("abcd"));
}

TEST(ExchangeBuiltins, PhysicalDriveOpensAsTheCurrentDocument)
{
    orvotest::TempDir dir;
    QString disk = dir.file(QStringLiteral("disk.img"));
    QFile f(disk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'D'));
    f.close();
    // Backs drive 0 with the image file, using 512-byte sectors.
    RDrives::SetFileDisk(0, disk.toStdString(), 512);
    QByteArray bytes("x");
    auto run = RunSource(QStringLiteral("if (IsDrive()) return -1;\n"
                                        "int r = OpenPhysicalDrive(0);\n"
                                        "if (r < 0) return r;\n"
                                        "return IsDrive() * 1000 + IsPhysicalDrive() * 100 + "
                                        "GetSectorSize() / 512 * 10 + (ReadUByte(5) == 'D');\n"),
                         &bytes);
    // Cleared before the assertions, which could otherwise return early and leave the drive
    // mapping set for later tests.
    RDrives::ClearFileDisks();
    ASSERT_EQ(run->Result, 0) << run->Text().toStdString();
    // 1000 + 100 + 512 / 512 * 10 + 1: a drive, a physical one, 512-byte sectors, and byte 5 reads
    // 'D' from the image.
    EXPECT_EQ(run->ReturnText.toStdString(), "1111");
}

// An ordinary file has no sector size of its own: the page's interface
// gives it.
TEST(ExchangeBuiltins, SectorSizeOfAFileIsItsInterfaces)
{
    struct InterfaceSectors : RStateAccess
    {
        // Every page reports a sector size of 4096, whatever page it is asked about.
        RPageViewState ViewState(TFormEdit *) override
        {
            RPageViewState state;
            state.SectorSize = 4096;
            return state;
        }
    } access;
    RStateAccess::Install(&access);
    QByteArray bytes("x");
    auto onPage = RunSource(QStringLiteral("return GetSectorSize();\n"), &bytes, false, 0, 0,
                            reinterpret_cast<TFormEdit *>(quintptr(0x1000)));
    auto withoutPage = RunSource(QStringLiteral("return GetSectorSize();\n"), &bytes);
    RStateAccess::Install(nullptr);
    ASSERT_EQ(onPage->Result, 0) << onPage->Text().toStdString();
    EXPECT_EQ(onPage->ReturnText.toStdString(), "4096");
    // Without a page, the sector size is 512.
    EXPECT_EQ(withoutPage->ReturnText.toStdString(), "512");
}

TEST(ExchangeBuiltins, ProcessesCannotBeOpened)
{
    QByteArray bytes("x");
    auto run = RunSource(QStringLiteral("int r = OpenProcessById(1);\n"
                                        "return r;\n"),
                         &bytes);
    ASSERT_EQ(run->Result, 0) << run->Text().toStdString();
    // The call returns -1 without failing the run.
    EXPECT_EQ(run->ReturnText.toStdString(), "-1");
}

} // namespace
