// The shortest user path: open a file named on the command line, type over
// a byte, save with Ctrl+S, and find the new byte on disk.
#include "E2eSession.h"

namespace {

class SmokeE2e : public E2eTest
{
protected:
    void TypeOverAByteAndSave(bool windowManager)
    {
        QByteArray bytes(64, '\0');
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + 1);

        E2eOptions o;
        o.windowManager = windowManager;
        o.files[QStringLiteral("smoke.bin")] = bytes;
        o.args = QStringList{QStringLiteral("smoke.bin")};
        E2eSession s(o);
        ASSERT_TRUE(s.started()) << s.error();
        const QString path = s.file(QStringLiteral("smoke.bin"));

        // On a bare X server nothing gives the window the keys back when the
        // welcome closes: the user clicks it first.
        if (!windowManager)
            s.clickMainWindow();
        ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^smoke\\.bin - "))));
        // The caret starts on the first byte of the hex page, in overwrite
        // mode: two digits replace it.
        s.type(QStringLiteral("a5"));
        ASSERT_TRUE(s.waitForTitle(QRegularExpression(QStringLiteral("^smoke\\.bin\\* - "))));
        s.key(QStringLiteral("ctrl+s"));

        QByteArray expected = bytes;
        expected[0] = char(0xa5);
        EXPECT_TRUE(s.waitForFile(path, expected));
        EXPECT_TRUE(s.waitForTitle(QRegularExpression(QStringLiteral("^smoke\\.bin - "))));
    }
};

TEST_F(SmokeE2e, TypedByteIsSavedWithCtrlS)
{
    TypeOverAByteAndSave(true);
}

TEST_F(SmokeE2e, TypedByteIsSavedWithCtrlSWithoutAWindowManager)
{
    TypeOverAByteAndSave(false);
}

} // namespace
