// The debugger from the keyboard: a script is started paused with Step
// Into, stepped with Step Over, stopped from the Debug menu, and the
// program then quits without asking to save the script's page. The paused
// line is watched as the user sees it: the arrow in the script's gutter
// moves down one line per step and goes when the run stops.
#include "E2eSession.h"

#include <cstdlib>

namespace {

class DebuggerE2e : public E2eTest
{
};

// The paused line's arrow in the script's gutter: the middle row of its
// yellow pixels, -1 while there is none.
int ArrowRow(const QImage &shot, const QRect &gutter)
{
    int first = -1, last = -1;
    for (int y = gutter.top(); y <= gutter.bottom() && y < shot.height(); ++y)
        for (int x = gutter.left(); x <= gutter.right() && x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qRed(p) > 180 && qGreen(p) > 140 && qBlue(p) < 100) {
                if (first < 0)
                    first = y;
                last = y;
            }
        }
    return first < 0 ? -1 : (first + last) / 2;
}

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
    const quint64 open =
        s.openDialog({QStringLiteral("ctrl+o")}, QRegularExpression(QStringLiteral("Open")));
    ASSERT_NE(open, 0u);
    ASSERT_TRUE(s.typeInDialog(open, s.file(QStringLiteral("steps.1sc"))));
    ASSERT_TRUE(s.closeDialog(open, {QStringLiteral("Return")}));
    // Scripts open in a window of their own.
    const QRegularExpression clean(QStringLiteral("^steps\\.1sc - "));
    ASSERT_TRUE(s.waitForTitle(clean));

    // The script's window (the main window's title names the current
    // file too); its gutter holds the paused line's arrow.
    const QRect window = s.windowGeometry(
        s.findWindow(QRegularExpression(QStringLiteral("^Orvo Editor - steps\\.1sc"))));
    ASSERT_FALSE(window.isEmpty());
    const QRect gutter(window.left(), window.top() + 36, 40, window.height() - 44);
    EXPECT_EQ(ArrowRow(s.screenshot(), gutter), -1) << "no arrow before the run";
    // Waits until the arrow shows below `above` (-1: anywhere).
    auto pausedBelow = [&](int above, const QString &what) {
        int row = -1;
        s.waitFor(
            [&] {
                row = ArrowRow(s.screenshot(), gutter);
                return row > above;
            },
            E2eSession::DefaultTimeoutMs, what);
        return row;
    };

    // Step Into starts the run paused on the first statement; Step Over
    // moves on one statement at a time, and the arrow with it.
    s.key(QStringLiteral("ctrl+8"));
    const int first = pausedBelow(-1, QStringLiteral("the run paused on its first line"));
    ASSERT_GE(first, 0);
    s.key(QStringLiteral("ctrl+7"));
    const int second = pausedBelow(first, QStringLiteral("the arrow on the second line"));
    ASSERT_GT(second, first);
    s.key(QStringLiteral("ctrl+7"));
    const int third = pausedBelow(second, QStringLiteral("the arrow on the third line"));
    ASSERT_GT(third, second);
    EXPECT_LE(std::abs((third - second) - (second - first)), 2) << "one line per step";
    // Debug > Stop ("S" reaches Stop first, Return takes it).
    // The script's page floats in a window without menus: the main
    // window's menu bar takes Alt+D once it has the keys.
    ASSERT_TRUE(s.clickMainWindow());
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+d")));
    s.keys({QStringLiteral("s"), QStringLiteral("Return")});
    // The page was only run, never edited: it stays clean, and the paused
    // line's marker is gone.
    EXPECT_TRUE(s.waitForTitle(clean));
    EXPECT_TRUE(s.waitFor([&] { return ArrowRow(s.screenshot(), gutter) < 0; },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("no paused line")));
    EXPECT_FALSE(s.windowTitles().join('|').contains(QStringLiteral("steps.1sc*")))
        << s.windowTitles().join('|').toStdString();

    // File > Exit ends the program at once: no question about saving.
    ASSERT_TRUE(s.clickMainWindow());
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.waitForExit(), 0) << s.windowTitles().join('|').toStdString();
}

} // namespace
