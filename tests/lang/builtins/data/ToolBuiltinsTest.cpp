/*
 * Checks the checksum built-ins in two ways. An MD5 of a whole 70000-byte document, returned as
 * text, is compared with what the md5sum tool prints for the run's document file. A SHA-1 of a
 * four-byte range is compared with the SHA-1 of the same bytes read into an array.
 */
#include "DataBuiltinTestUtil.h"
#include <QProcess>
#include <gtest/gtest.h>

using databuiltintest::RunSource;

namespace {

TEST(ToolBuiltins, ChecksumTextMatchesMd5sum)
{
    ORVO_REQUIRE_TOOL("md5sum");
    QByteArray bytes;
    // char(i * 7) wraps around, so the document covers many byte values rather than one repeated
    // value.
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i * 7));
    auto run = RunSource(QStringLiteral("string s;\n"
                                        "int n = ChecksumAlgStr(CHECKSUM_MD5, s);\n"
                                        "return n == 33 ? s : \"bad\";\n"),
                         &bytes);
    ASSERT_EQ(run->Result, 0) << run->Text().toStdString();
    QProcess md5;
    md5.start(QStringLiteral("md5sum"), {run->Dir.file(QStringLiteral("document.bin"))});
    ASSERT_TRUE(md5.waitForFinished());
    QString expected =
        QString::fromLatin1(md5.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
    // The built-in's hex text is lowered before the comparison, because md5sum prints small
    // letters.
    EXPECT_EQ(run->ReturnText.toLower().toStdString(), expected.toStdString());
}

TEST(ToolBuiltins, ChecksumOfARangeAndOfABufferAgree)
{
    QByteArray bytes("0123456789");
    // Both checksums cover bytes 3 to 6, which are "3456".
    auto run = RunSource(QStringLiteral("uchar b[4];\n"
                                        "ReadBytes(b, 3, 4);\n"
                                        "string r, a;\n"
                                        "ChecksumAlgStr(CHECKSUM_SHA1, r, 3, 4);\n"
                                        "ChecksumAlgArrayStr(CHECKSUM_SHA1, a, b, 4);\n"
                                        "return r == a ? r : \"differ\";\n"),
                         &bytes);
    ASSERT_EQ(run->Result, 0) << run->Text().toStdString();
    // Forty characters is a 160-bit SHA-1 written as hex. The script returns "differ" when the two
    // texts disagree.
    EXPECT_EQ(run->ReturnText.size(), 40);
}

} // namespace
