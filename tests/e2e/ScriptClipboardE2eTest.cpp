// A script run in the running program reaches the X clipboard: it reads
// what another program put there, what it copies other programs can read,
// and Ctrl+V pastes it into the document.
#include "E2eSession.h"

#include <QRegularExpression>

namespace {

class ScriptClipboardE2e : public E2eTest
{};

TEST_F(ScriptClipboardE2e, AScriptReadsAndFillsTheSystemClipboard)
{
    E2eOptions o;
    o.files[QStringLiteral("clip.bin")] = QByteArray("ABCDEFGH");
    // The text another program offers goes over the start; the file is saved.
    o.files[QStringLiteral("read.1sc")] =
        QByteArray("string s = GetClipboardString();\n"
                   "WriteBytes(s, 0, Strlen(s));\n"
                   "FileSave();\n");
    o.files[QStringLiteral("put.1sc")] = QByteArray("CopyStringToClipboard(\"hello clip\");\n");
    o.args = QStringList{QStringLiteral("clip.bin")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^clip\\.bin - "))));

    ASSERT_TRUE(s.setClipboard(QStringLiteral("xclip")));
    const E2eBatchResult read =
        s.runBatch({QStringLiteral("-script:") + s.file(QStringLiteral("read.1sc"))});
    EXPECT_TRUE(s.waitForFile(s.file(QStringLiteral("clip.bin")), QByteArray("xclipFGH")))
        << read.out.toStdString() << read.err.toStdString();

    const E2eBatchResult put =
        s.runBatch({QStringLiteral("-script:") + s.file(QStringLiteral("put.1sc"))});
    EXPECT_TRUE(s.waitForClipboard(QStringLiteral("hello clip")))
        << put.out.toStdString() << put.err.toStdString();

    // Ctrl+V in the hex view writes the script's text over the bytes.
    s.clickMainWindow();
    s.keys({QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+v"), QStringLiteral("ctrl+s")});
    EXPECT_TRUE(s.waitForFile(s.file(QStringLiteral("clip.bin")), QByteArray("hello clip")));
}

} // namespace
