// A template debugged from the menus: while it stands at a breakpoint in a
// loop, the data page's Template Results show the variables declared so
// far, painted on the screen. The template sits in its own floating group,
// where Templates > Open Template puts it.
#include "E2eSession.h"

#include <cmath>
#include <cstdlib>

namespace {

class PausedResultsE2e : public E2eTest
{
};

// The colour the template gives its marked variable; its bytes lie far
// below what the hex view shows, so on the screen the colour appears only
// as the swatch in the Color column of that variable's row. A dark theme
// shows it darker: the pixels of any shade of it count.
constexpr int kMark[3] = {0x13, 0xc7, 0x5a};

int MarkPixels(const QImage &shot)
{
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qGreen(p) < 60)
                continue;
            const double k = qGreen(p) / double(kMark[1]);
            n += std::abs(qRed(p) - k * kMark[0]) <= 4 && std::abs(qBlue(p) - k * kMark[2]) <= 4;
        }
    return n;
}

// The paused line's arrow is yellow.
int YellowPixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            n += qRed(p) > 180 && qGreen(p) > 140 && qBlue(p) < 100;
        }
    return n;
}

// The middle rows of the bands of light pixels (text on the dark theme)
// in a strip, top to bottom.
QList<int> TextRows(const QImage &shot, const QRect &strip)
{
    QList<int> rows;
    int first = -1;
    for (int y = strip.top(); y <= strip.bottom() + 1 && y < shot.height(); ++y) {
        bool lit = false;
        for (int x = strip.left(); !lit && y <= strip.bottom() && x <= strip.right(); ++x)
            lit = qGray(shot.pixel(x, y)) > 110;
        if (lit && first < 0)
            first = y;
        if (!lit && first >= 0) {
            rows << (first + y - 1) / 2;
            first = -1;
        }
    }
    return rows;
}

TEST_F(PausedResultsE2e, TheResultsShowTheVariablesWhileTheRunStandsAtABreakpoint)
{
    E2eOptions o;
    // RColor is 0x00BBGGRR.
    o.files[QStringLiteral("loop.bt")] = "uchar magic[4];\n"                // 1
                                         "uint count;\n"                    // 2
                                         "FSeek(0x4000);\n"                 // 3
                                         "uchar mark <bgcolor=0x5AC713>;\n" // 4
                                         "local int i;\n"                   // 5
                                         "for (i = 0; i < 3; i++) {\n"      // 6
                                         "    uchar item;\n"                // 7
                                         "}\n";
    o.files[QStringLiteral("data.bin")] = QByteArray(0x5000, '\x11');
    o.args = QStringList{QStringLiteral("data.bin")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^data\\.bin - "))));

    // Templates > Open Template..., the template's path, Return.
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+t")));
    s.key(QStringLiteral("o"));
    const quint64 open = s.waitForDialog(QRegularExpression(QStringLiteral("Open")));
    ASSERT_NE(open, 0u);
    ASSERT_TRUE(s.typeInDialog(open, s.file(QStringLiteral("loop.bt"))));
    ASSERT_TRUE(s.closeDialog(open, {QStringLiteral("Return")}));
    ASSERT_TRUE(s.waitForTitle(QRegularExpression(QStringLiteral("^loop\\.bt - "))));

    // A breakpoint on the loop's body, line 7: a click on its number.
    const QRect window =
        s.windowGeometry(s.findWindow(QRegularExpression(QStringLiteral("^Orvo Editor - loop\\.bt"))));
    ASSERT_FALSE(window.isEmpty());
    const QRect numbers(window.left(), window.top() + 36, 48, window.height() - 44);
    const QList<int> lines = TextRows(s.screenshot(), numbers);
    ASSERT_GE(lines.size(), 8) << s.saveScreenshot(QStringLiteral("numbers"));
    s.clickAbs(numbers.left() + 30, lines.at(6));
    EXPECT_EQ(MarkPixels(s.screenshot()), 0) << "no swatch before the run";

    // Step Into starts the run paused at its first line; Debug > Continue
    // runs on to the breakpoint, with magic, count and mark declared: their
    // rows show at once.
    s.key(QStringLiteral("ctrl+8"));
    ASSERT_TRUE(s.waitFor([&] { return YellowPixels(s.screenshot(), numbers) > 0; },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("the paused line's arrow")));
    ASSERT_TRUE(s.clickMainWindow());
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+d")));
    // "C" is Continue's alone: it is taken at once.
    s.key(QStringLiteral("c"));
    EXPECT_TRUE(s.waitFor([&] { return MarkPixels(s.screenshot()) > 200; },
                          E2eSession::DefaultTimeoutMs,
                          QStringLiteral("the paused run's rows on the screen")));

    // Debug > Stop ("S" reaches Stop first, Return takes it); the program
    // then ends without a question.
    ASSERT_TRUE(s.clickMainWindow());
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+d")));
    s.keys({QStringLiteral("s"), QStringLiteral("Return")});
    ASSERT_TRUE(s.clickMainWindow());
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.waitForExit(), 0) << s.windowTitles().join('|').toStdString();
}

} // namespace
