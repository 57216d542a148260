// Saving a document whose file another program replaced on disk: the
// user keeps the document on screen ("Ignore"), types and saves, and the
// file then holds exactly what the page showed.
#include "E2eSession.h"

#include <QRegularExpression>

namespace {

class SaveE2e : public E2eTest
{};

// sed -i writes a new file under the name; the page still shows the old
// file's bytes, and Ctrl+S writes those with the typed ones, not a mix of
// the two files and not an error.
TEST_F(SaveE2e, CtrlSOverAFileReplacedOnDiskWritesTheDocument)
{
    const QByteArray original("hello world\nline two\nlast line\n");
    E2eOptions o;
    o.files[QStringLiteral("kept.txt")] = original;
    o.args = QStringList{QStringLiteral("kept.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    const QString path = s.file(QStringLiteral("kept.txt"));
    ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^kept\\.txt - "))));

    int code = -1;
    s.tool(QStringLiteral("sed"), {QStringLiteral("-i"), QStringLiteral("1d;s/two/2/"), path},
           &code);
    ASSERT_EQ(code, 0);
    ASSERT_EQ(E2eSession::readFile(path), QByteArray("line 2\nlast line\n"));

    // Coming back to the page asks about the change; "Ignore" keeps it.
    s.key(QStringLiteral("ctrl+f"));
    s.key(QStringLiteral("Escape"));
    const QRegularExpression question(QStringLiteral("^Orvo Editor$"));
    const quint64 ask = s.waitForDialog(question, E2eSession::DefaultTimeoutMs,
                                        E2eSession::Kind::Dialog);
    ASSERT_NE(ask, 0u);
    ASSERT_TRUE(s.closeDialog(ask, {QStringLiteral("alt+i")}));
    ASSERT_TRUE(s.waitForNoWindow(question));

    s.keys({QStringLiteral("ctrl+Home"), QStringLiteral("Down")});
    s.type(QStringLiteral("XY"));
    ASSERT_TRUE(s.waitForTitle(QRegularExpression(QStringLiteral("^kept\\.txt\\* - "))));
    s.key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(s.waitForFile(path, QByteArray("hello world\nXYline two\nlast line\n")));
    EXPECT_TRUE(s.waitForTitle(QRegularExpression(QStringLiteral("^kept\\.txt - "))));
    EXPECT_FALSE(s.findWindow(QRegularExpression(QStringLiteral("^Orvo Editor$"))))
        << "no error box";
}

} // namespace
