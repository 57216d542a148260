// Text the themes draw reads as a user sees it: on the light themes the
// number of a line with a breakpoint shows in the gutter like every other
// line's, and on the older themes with drawn dock headers the Workspace
// panel's title stands clear of the header's close and menu buttons.
#include "E2eSession.h"

#include <QColor>
#include <QHash>

#include <cmath>

namespace {

// The top row of the Workspace panel's header in the maximised window.
constexpr int kHeaderTop = 90;
// Lines of the script's page: the second one's middle below the top of its
// window, and the distance from one line to the next.
constexpr int kSecondLine = 74;
constexpr int kLinePitch = 22;

double Luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class ThemeTextE2e : public E2eTest
{
protected:
    // View > Theme, then the keys that pick the theme there.
    static bool Pick(E2eSession &s, const QStringList &keys)
    {
        const int closed = s.visibleWindows();
        if (!s.openMenu(QStringLiteral("alt+v")))
            return false;
        // Up wraps round from the first entry to the last; Theme is the
        // third from the end.
        s.keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up"),
                QStringLiteral("Right")});
        if (!s.waitFor([&] { return s.visibleWindows() > closed + 1; }, 5000,
                       QStringLiteral("the Theme menu")))
            return false;
        for (const QString &key : keys) {
            const int open = s.visibleWindows();
            s.key(key);
            // Right opens Older Themes: the next key waits for it.
            if (key == QStringLiteral("Right") &&
                !s.waitFor([&] { return s.visibleWindows() > open; }, 5000,
                           QStringLiteral("the Older Themes menu")))
                return false;
        }
        return s.waitFor([&] { return s.visibleWindows() <= closed; }, 5000,
                         QStringLiteral("the menus to close"));
    }
};

// The strip of the gutter where the numbers end, in a window: the rows it
// shows text on, as runs of pixel rows where some pixel stands out from
// the row's own background by 4.5:1.
int ReadableNumbers(const QImage &shot, const QRect &strip)
{
    int runs = 0;
    bool inRun = false;
    for (int y = strip.top(); y <= strip.bottom(); ++y) {
        QHash<QRgb, int> seen;
        QRgb back = 0;
        for (int x = strip.left(); x <= strip.right(); ++x)
            if (++seen[shot.pixel(x, y)] > seen.value(back))
                back = shot.pixel(x, y);
        bool text = false;
        for (int x = strip.left(); x <= strip.right() && !text; ++x)
            text = Contrast(shot.pixel(x, y), back) >= 4.5;
        if (text && !inRun)
            ++runs;
        inRun = text;
    }
    return runs;
}

TEST_F(ThemeTextE2e, BreakpointLineNumberReadsOnTheLightThemes)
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
    const quint64 open =
        s.openDialog({QStringLiteral("ctrl+o")}, QRegularExpression(QStringLiteral("Open")));
    ASSERT_NE(open, 0u);
    ASSERT_TRUE(s.typeInDialog(open, s.file(QStringLiteral("steps.1sc"))));
    ASSERT_TRUE(s.closeDialog(open, {QStringLiteral("Return")}));
    // Scripts open in a window of their own; its gutter is at its left.
    const QRegularExpression script(QStringLiteral("^Orvo Editor - steps\\.1sc$"));
    const quint64 window = s.waitForWindow(script);
    ASSERT_NE(window, 0u);
    const QRect box = s.windowGeometry(window);
    // A click on the second line's text puts the caret there; the Debug
    // menu's Breakpoint marks that line.
    s.clickAbs(box.left() + 120, box.top() + kSecondLine);
    ASSERT_TRUE(s.waitForActiveTitle(script));
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+d")));
    s.key(QStringLiteral("b"));
    // The numbers' column, right of the breakpoint's marker and left of the
    // gutter's edge, over the five lines.
    const QRect strip(box.left() + 30, box.top() + 40, 16, 5 * kLinePitch + 4);
    const struct
    {
        const char *name;
        QStringList keys;
    } themes[] = {{"Light 1", {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}},
                  {"Light 2",
                   {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                    QStringLiteral("Return")}}};
    for (const auto &theme : themes) {
        ASSERT_TRUE(Pick(s, theme.keys)) << theme.name;
        int seen = 0;
        EXPECT_TRUE(s.waitFor([&] { return (seen = ReadableNumbers(s.screenshot(), strip)) == 5; },
                              5000, QStringLiteral("five readable line numbers on ") + theme.name))
            << theme.name << ": " << seen << " of 5 line numbers read in " << strip.x() << ","
            << strip.y() << " " << strip.width() << "x" << strip.height();
    }
}

TEST_F(ThemeTextE2e, DockTitlesStandClearOfTheirButtonsOnTheOlderThemes)
{
    E2eOptions o;
    o.files[QStringLiteral("a.txt")] = "first\n";
    o.args = QStringList{QStringLiteral("a.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^a\\.txt - "))));
    // Maximised: the Workspace header spans the screen's right side.
    s.doubleClick(300, 12);
    ASSERT_TRUE(s.waitFor([&] { return s.mainGeometry().width() == 1600; }));
    const QStringList older{QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
                            QStringLiteral("Down"), QStringLiteral("Right")};
    const struct
    {
        const char *name;
        int downs; // in Older Themes
    } themes[] = {{"Evening Sky", 0}, {"Blue Sky", 1}, {"Midnight", 4}};
    for (const auto &theme : themes) {
        QStringList keys = older;
        for (int i = 0; i < theme.downs; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        ASSERT_TRUE(Pick(s, keys)) << theme.name;
        // The header's left edge: where its light band ends along its top.
        QString why;
        EXPECT_TRUE(s.waitFor(
            [&] {
                const QImage shot = s.screenshot();
                int left = 1590;
                while (left > 1000 && QColor(shot.pixel(left - 1, kHeaderTop)).value() > 150)
                    --left;
                // Columns with dark ink in the title's rows, from the left edge.
                QString columns;
                for (int x = left; x < left + 120; ++x) {
                    bool ink = false;
                    for (int y = kHeaderTop + 3; y < kHeaderTop + 20 && !ink; ++y)
                        ink = QColor(shot.pixel(x, y)).value() < 100;
                    columns += ink ? QLatin1Char('#') : QLatin1Char('.');
                }
                why = columns;
                // Clear of the buttons (the first 32 columns) and there.
                return columns.mid(28, 4) == QStringLiteral("....") &&
                       columns.mid(32).contains(QLatin1Char('#'));
            },
            5000, QStringLiteral("the Workspace title clear of its buttons on ") + theme.name))
            << theme.name << ": " << why;
    }
}

} // namespace
