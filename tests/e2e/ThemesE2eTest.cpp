// Themes as a user meets them: each built-in theme picked from View >
// Theme in one session reaches the frame, the menu bar, a dock's header and
// tree and the editor at once, and the next start shows it the same way;
// the first switch of a fresh start, made in the options, reaches the frame,
// the bars and a template's colours before the dialog closes.
// The theme header first: gtest's system headers define R_OK, a name the
// engines' result codes use.
#include "syntax/RTheme.h"
#include "base/streams/RColor.h"

#include "E2eSession.h"

#include <QColor>

#include <functional>
#include <memory>

namespace {

struct BuiltIn
{
    const char *name;
    int downs; // presses of Down from the menu's first entry (Dark 1)
};
const BuiltIn kThemes[] = {
    {"Bright Sky", 2}, {"Starry Sky", 1}, {"Morning Sky", 3}, {"Vurevi Vir", 0}};

bool Near(QRgb seen, const QColor &want)
{
    const QColor c(seen);
    return std::abs(c.red() - want.red()) <= 8 && std::abs(c.green() - want.green()) <= 8 &&
           std::abs(c.blue() - want.blue()) <= 8;
}

bool Dark(QRgb seen)
{
    return QColor(seen).value() < 128;
}

class ThemesE2e : public E2eTest
{
protected:
    // Points of the main window at its default size, relative to its
    // top-left: empty parts of each area.
    struct Point
    {
        const char *area;
        int x, y; // a negative x counts from the right edge
        std::vector<int> slotList; // any of these; none: light or dark as the theme
    };
    std::vector<Point> Points() const
    {
        return {
            {"title bar", -260, 14, {304, 0}},
            {"menu bar", -60, 44, {}},
            {"Workspace header", -16, 100, {7}},
            {"Workspace tree", -40, 296, {76}},
            {"editor", 300, 560, {13, 34}},
        };
    }

    // Samples every point until each matches the theme (a repaint may
    // still be on its way).
    void ExpectTheme(E2eSession &s, const QString &name, const char *when)
    {
        ExpectTheme(s, name, when, Points());
    }
    void ExpectTheme(E2eSession &s, const QString &name, const char *when,
                     const std::vector<Point> &points)
    {
        RTheme theme;
        theme.Build(name, 1, 0);
        const QRect g = s.mainGeometry();
        for (const Point &p : points) {
            const int x = p.x < 0 ? g.width() + p.x : p.x;
            auto matches = [&] {
                const QRgb seen = s.pixel(x, p.y);
                if (p.slotList.empty())
                    return Dark(seen) == theme.IsDark();
                for (int slot : p.slotList)
                    if (Near(seen, theme.GetColor(slot)))
                        return true;
                return false;
            };
            EXPECT_TRUE(s.waitFor(matches, 5000,
                                  QStringLiteral("%1 in %2 %3").arg(p.area, name, when)))
                << p.area << " " << name << " " << when << ": "
                << QColor(s.pixel(x, p.y)).name();
        }
    }

    // The program's visible windows; an open menu is one of them.
    static int VisibleWindows(const E2eSession &s)
    {
        const QByteArray out = s.tool(QStringLiteral("xdotool"),
                                      {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                       QStringLiteral("--pid"), QString::number(s.pid())});
        return int(out.trimmed().split('\n').size());
    }

    // View > Theme > the theme from the keyboard. Keys wait for the menu
    // they go to: a key that comes before its menu shows reaches the
    // editor instead.
    static void Pick(E2eSession &s, const BuiltIn &t)
    {
        const int closed = VisibleWindows(s);
        s.key(QStringLiteral("alt+v"));
        ASSERT_TRUE(s.waitFor([&] { return VisibleWindows(s) > closed; }, 5000,
                              QStringLiteral("the View menu")));
        // Up wraps round from the first entry to the last; Theme is the
        // third from the end.
        s.keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up"),
                QStringLiteral("Right")});
        ASSERT_TRUE(s.waitFor([&] { return VisibleWindows(s) > closed + 1; }, 5000,
                              QStringLiteral("the Theme menu")));
        QStringList keys;
        for (int i = 0; i < t.downs; ++i)
            keys << QStringLiteral("Down");
        keys << QStringLiteral("Return");
        s.keys(keys);
        ASSERT_TRUE(s.waitFor([&] { return VisibleWindows(s) == closed; }, 5000,
                              QStringLiteral("the menus to close")));
    }
};

TEST_F(ThemesE2e, EveryBuiltInThemeShowsAtOnceAndAfterARestart)
{
    E2eOptions o;
    o.files[QStringLiteral("a.bin")] = QByteArray(64, 'a');
    o.args = QStringList{QStringLiteral("a.bin")};
    const QRegularExpression title(QStringLiteral("^a\\.bin - "));
    // The first session owns the home the later starts share: it stays.
    E2eSession first(o);
    ASSERT_TRUE(first.started()) << first.error();
    ASSERT_TRUE(first.waitForActiveTitle(title));
    for (const BuiltIn &t : kThemes) {
        Pick(first, t);
        ExpectTheme(first, QString::fromUtf8(t.name), "at once");
    }
    // Each theme again from a fresh start on the same home.
    E2eSession *current = &first;
    std::unique_ptr<E2eSession> later;
    for (const BuiltIn &t : kThemes) {
        Pick(*current, t);
        ASSERT_TRUE(current->quit());
        ASSERT_EQ(current->waitForExit(), 0);
        // The start brings back the file of the first session (which stays)
        // with the layout of the last.
        E2eOptions again;
        again.home = first.home();
        later = std::make_unique<E2eSession>(again);
        current = later.get();
        ASSERT_TRUE(current->started()) << current->error();
        ASSERT_TRUE(current->waitForActiveTitle(title));
        ExpectTheme(*current, QString::fromUtf8(t.name), "after a restart");
    }
}

// A fresh start, a template that colours the first rows, and the first
// switch of the session made as a new user makes it: View > Theme >
// Customize, the theme box of the options, then OK.
TEST_F(ThemesE2e, TheFirstSwitchInTheOptionsReachesTheFrameBarsAndTemplateColours)
{
    E2eOptions o;
    o.files[QStringLiteral("a.bin")] = QByteArray(64, 'a');
    o.files[QStringLiteral("t.bt")] = "uchar red[32] <bgcolor=cLtRed>;\n";
    o.args = QStringList{QStringLiteral("a.bin"), QStringLiteral("-template:t.bt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^a\\.bin - "))));
    // Around the first bytes' cells: some pixels between the digits show
    // the template's colour.
    const int32_t red = 0x8080FF;
    auto shows = [&](const QColor &want) {
        const QImage screen = s.screenshot();
        const QPoint at = s.mainGeometry().topLeft();
        for (int y = 112; y < 150; ++y)
            for (int x = 60; x < 200; ++x)
                if (Near(screen.pixel(at.x() + x, at.y() + y), want))
                    return true;
        return false;
    };
    // Toned down on the dark theme of a first start.
    ASSERT_TRUE(s.waitFor([&] { return shows(ColorToQColor(ScaleColor(red, 0.5f))); }, 20000,
                          QStringLiteral("the template's colour on the dark theme")));
    // The template's results take the lower part of the window.
    const std::vector<Point> points = {
        {"title bar", -260, 14, {304, 0}},
        {"menu bar", -60, 44, {}},
        {"Workspace header", -16, 100, {7}},
        {"Workspace tree", -40, 296, {76}},
        {"editor", 800, 290, {13, 34}},
        {"template results", 600, 640, {84}},
        {"status bar", 600, 730, {9}},
    };

    // View > Theme > Customize (the last entry) opens the options at the
    // theme page.
    const int closed = s.visibleWindows();
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+v")));
    s.keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up"),
            QStringLiteral("Right")});
    ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() > closed + 1; }, 5000,
                          QStringLiteral("the Theme menu")));
    s.keys({QStringLiteral("Up"), QStringLiteral("Return")});
    const QRegularExpression options(QStringLiteral("^Options$"));
    const quint64 dialog = s.waitForWindow(options);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(s.waitForActiveTitle(options));
    // The theme box sits at the top of the page, right of its label; the
    // window manager's frame is outside the position xwininfo gives.
    const QByteArray info =
        s.tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(dialog)});
    const QRegularExpression corner(
        QStringLiteral("Absolute upper-left X:\\s+(\\d+).*Absolute upper-left Y:\\s+(\\d+).*"
                       "Width:\\s+(\\d+).*Height:\\s+(\\d+)"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = corner.match(QString::fromLocal8Bit(info));
    ASSERT_TRUE(m.hasMatch()) << info.toStdString();
    const int withDialog = s.visibleWindows();
    s.clickAbs(m.captured(1).toInt() + 280, m.captured(2).toInt() + 50);
    ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() > withDialog; }, 5000,
                          QStringLiteral("the theme list")));
    // Vurevi Vir, Starry Sky, Bright Sky.
    s.keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() == withDialog; }, 5000,
                          QStringLiteral("the theme list to close")));
    // The dialog shows the theme on the window at once, and OK keeps it.
    const QRect main = s.mainGeometry();
    const QRect over(m.captured(1).toInt() - main.x(), m.captured(2).toInt() - main.y(),
                     m.captured(3).toInt(), m.captured(4).toInt());
    std::vector<Point> uncovered;
    for (const Point &p : points)
        if (!over.adjusted(-8, -40, 8, 8).contains(p.x < 0 ? main.width() + p.x : p.x, p.y))
            uncovered.push_back(p);
    ExpectTheme(s, QStringLiteral("Bright Sky"), "behind the options", uncovered);
    EXPECT_TRUE(s.waitFor([&] { return shows(ColorToQColor(red)); }, 5000,
                          QStringLiteral("the template's colour behind the options")));
    s.key(QStringLiteral("Return"));
    ASSERT_TRUE(s.waitForNoWindow(options));
    ExpectTheme(s, QStringLiteral("Bright Sky"), "after the options", points);
    EXPECT_TRUE(shows(ColorToQColor(red))) << "the template's colour after the options";
}

} // namespace
