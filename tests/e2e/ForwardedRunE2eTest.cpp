// Scripts sent to the running window from a second start. A script whose
// RunTemplate fails makes the window ask about the template; a script sent
// while that question is open must neither be lost nor keep the first run
// from ending once the question is answered.
#include "E2eSession.h"

#include <QFile>

namespace {

class ForwardedRunE2e : public E2eTest
{
};

TEST_F(ForwardedRunE2e, AScriptSentDuringAnErrorQuestionRunsAfterIgnore)
{
    E2eOptions o;
    o.files[QStringLiteral("data.bin")] = "hello world 0123456789";
    o.args = QStringList{QStringLiteral("data.bin")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForTitle(QRegularExpression(QStringLiteral("^data\\.bin - "))));

    const QString bad =
        s.writeFile(QStringLiteral("bad.bt"), "uchar x;\nlocal int a[2]; a[5] = 1;\n");
    const QString out = s.file(QStringLiteral("out.txt"));
    const QString after = s.file(QStringLiteral("after.txt"));
    const QString first = s.writeFile(
        QStringLiteral("first.1sc"),
        QStringLiteral("RunTemplate(\"%1\");\nOutputPaneSave(\"%2\");\n").arg(bad, after).toUtf8());
    const QString second = s.writeFile(
        QStringLiteral("second.1sc"),
        QStringLiteral("Printf(\"zqsecond\\n\");\nOutputPaneSave(\"%1\");\n").arg(out).toUtf8());

    EXPECT_EQ(s.runBatch({QStringLiteral("-script:") + first}).exitCode, 0);
    const quint64 question =
        s.waitForDialog(QRegularExpression(QStringLiteral("^Orvo Editor$")),
                        E2eSession::DefaultTimeoutMs, E2eSession::Kind::Dialog);
    ASSERT_NE(question, 0u) << s.windowTitles().join('|');
    EXPECT_EQ(s.runBatch({QStringLiteral("-script:") + second}).exitCode, 0);
    ASSERT_TRUE(s.closeDialog(question, {QStringLiteral("alt+i")}));

    QByteArray saved;
    EXPECT_TRUE(s.waitFor(
        [&] {
            saved = E2eSession::readFile(out);
            return saved.contains("zqsecond");
        },
        E2eSession::DefaultTimeoutMs, QStringLiteral("the second script's saved output")));
    // The failed template ended the first script: it went no further.
    EXPECT_FALSE(QFile::exists(after));
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.waitForExit(), 0) << s.windowTitles().join('|');
}

} // namespace
