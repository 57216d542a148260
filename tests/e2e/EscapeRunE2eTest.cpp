// Escape typed in the window while a long template runs on its thread stops
// the run: the status bar turns to the orange cancel warning and the
// toolbar's Pause/Stop button, orange while a run goes on, turns grey.
#include "E2eSession.h"

namespace {

class EscapeRunE2e : public E2eTest
{
};

bool IsOrange(QRgb p)
{
    return qRed(p) > 200 && qGreen(p) > 120 && qGreen(p) < 200 && qBlue(p) < 60;
}

int OrangePixels(const QImage &shot, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom() && y < shot.height(); ++y)
        for (int x = area.left(); x <= area.right() && x < shot.width(); ++x)
            n += IsOrange(shot.pixel(x, y));
    return n;
}

TEST_F(EscapeRunE2e, EscapeStopsALongTemplate)
{
    E2eOptions o;
    o.files[QStringLiteral("long.bt")] = "local int i;\nlocal int s;\n"
                                         "for (i = 0; i < 2000000000; i++)\n    s += i;\n";
    o.files[QStringLiteral("data.bin")] = QByteArray(1024, '\x11');
    o.args = QStringList{QStringLiteral("data.bin"), QStringLiteral("-template:long.bt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForTitle(QRegularExpression(QStringLiteral("^data\\.bin - "))));
    const QRect main = s.mainGeometry();
    ASSERT_FALSE(main.isEmpty());
    // The status bar's message: the bottom strip's left half. Above it the
    // toolbar, whose icons have orange of their own besides the button's.
    const QRect status(main.left(), main.bottom() - 24, main.width() / 2, 24);
    const QRect above(main.left(), main.top(), main.width(), main.height() - 40);
    ASSERT_TRUE(s.waitFor([&] { return OrangePixels(s.screenshot(), status) == 0; },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("a plain status bar")));
    const int running = OrangePixels(s.screenshot(), above);

    ASSERT_TRUE(s.clickMainWindow());
    s.key(QStringLiteral("Escape"));
    EXPECT_TRUE(s.waitFor(
        [&] {
            const QImage shot = s.screenshot();
            return OrangePixels(shot, status) > 500 && OrangePixels(shot, above) < running - 20;
        },
        E2eSession::DefaultTimeoutMs, QStringLiteral("the cancel warning and the run ended")));
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.waitForExit(), 0) << s.windowTitles().join('|').toStdString();
}

} // namespace
