#include "DataBuiltinTestUtil.h"
#include "document/RUndoLog.h"
#include <gtest/gtest.h>

using databuiltintest::RunSource;

namespace {

// Every edit of a script is recorded: undoing them all gives back the
// document as it was, including growth far past its end.
TEST(DataBuiltins, ScriptEditsUndoToTheOriginal)
{
    QByteArray bytes("0123456789");
    auto run = RunSource(QStringLiteral("WriteInt(100000, 7);\n"
                                        "WriteString(2, \"ab\");\n"
                                        "InsertBytes(0, 3, 0x11);\n"
                                        "DeleteBytes(5, 2);\n"
                                        "OverwriteBytes(1, 2, 0x22);\n"
                                        "return FileSize();\n"),
                         &bytes);
    ASSERT_EQ(run->Result, 0) << run->Text().toStdString();
    EXPECT_EQ(run->ReturnText.toStdString(), "100005");
    RUndoLog *log = run->Document->UndoLog();
    ASSERT_NE(log, nullptr);
    for (int guard = 0; guard < 100 && log->Undo() > 0; ++guard) {
    }
    EXPECT_EQ(run->Bytes(), bytes);
}

// A short buffer or a negative count is refused before the document is read
// or written: nothing past the buffer is touched.
TEST(DataBuiltins, ShortBuffersAndNegativeCountsAreRefused)
{
    QByteArray bytes("abcdef");
    for (const char *source :
         {"uchar b[2]; ReadBytes(b, 0, 4);", "uchar b[2]; ReadBytes(b, 0, -1);",
          "uchar b[2]; WriteBytes(b, 0, 3);", "uchar b[2]; WriteBytes(b, 0, -2);"}) {
        auto run = RunSource(QString::fromLatin1(source), &bytes);
        EXPECT_EQ(run->Result, R_RUN_ERROR) << source;
        EXPECT_EQ(run->Bytes(), bytes) << source;
    }
}

} // namespace
