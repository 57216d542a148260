// The debugger from the keyboard: a script is started paused with Step
// Into, stepped with Step Over, stopped from the Debug menu, and the
// program then quits without asking to save the script's page.
#include "E2eSession.h"

namespace {

class DebuggerE2e : public E2eTest
{
};

TEST_F(DebuggerE2e, StepWithTheShortcutsStopAndQuitWithoutASaveQuestion)
{
    E2eOptions o;
    o.files[QStringLiteral("steps.1sc")] = "int a = 1;\n"
                                           "a = a + 1;\n"
                                           "a = a * 10;\n"
                                           "Printf(\"%d\\n\", a);\n";
    o.files[QStringLiteral("data.bin")] = QByteArray(16, '\0');
    o.args = QStringList{QStringLiteral("data.bin")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^data\\.bin - "))));
    // File > Open, the script's path, Return.
    s.key(QStringLiteral("ctrl+o"));
    ASSERT_TRUE(s.waitForWindow(QRegularExpression(QStringLiteral("Open"))));
    s.type(s.file(QStringLiteral("steps.1sc")));
    s.key(QStringLiteral("Return"));
    // Scripts open in a window of their own.
    const QRegularExpression clean(QStringLiteral("^steps\\.1sc - "));
    ASSERT_TRUE(s.waitForTitle(clean));

    // Step Into starts the run paused on the first statement; Step Over
    // moves on one statement at a time.
    s.key(QStringLiteral("ctrl+8"));
    s.key(QStringLiteral("ctrl+7"));
    s.key(QStringLiteral("ctrl+7"));
    // Debug > Stop ("S" reaches Stop first, Return takes it).
    // The script's page floats in a window without menus: the main
    // window's menu bar takes Alt+D once it has the keys.
    ASSERT_TRUE(s.clickMainWindow());
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+d")));
    s.keys({QStringLiteral("s"), QStringLiteral("Return")});
    // The page was only run, never edited: it stays clean.
    EXPECT_TRUE(s.waitForTitle(clean));
    EXPECT_FALSE(s.windowTitles().join('|').contains(QStringLiteral("steps.1sc*")))
        << s.windowTitles().join('|').toStdString();

    // File > Exit ends the program at once: no question about saving.
    ASSERT_TRUE(s.clickMainWindow());
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.waitForExit(), 0) << s.windowTitles().join('|').toStdString();
}

} // namespace
