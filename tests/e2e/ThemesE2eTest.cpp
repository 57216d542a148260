// Themes as a user meets them: each built-in theme picked from View >
// Theme in one session reaches the frame, the menu bar, a dock's header and
// tree and the editor at once, and the next start shows it the same way;
// the first switch of a fresh start, made in the options, reaches the frame,
// the bars and a template's colours before the dialog closes.
// The theme header first: gtest's system headers define R_OK, a name the
// engines' result codes use.
#include "syntax/RTheme.h"
#include "syntax/RThemeFile.h"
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
        int x, y; // negative: from the right or the bottom edge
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
        ExpectTheme(s, theme, when, points);
    }
    // covered: a point hidden now by another window counts as shown (a
    // window may still move while the one behind takes its size).
    void ExpectTheme(E2eSession &s, const RTheme &theme, const char *when,
                     const std::vector<Point> &points,
                     const std::function<bool(const Point &)> &covered = {})
    {
        const QString &name = theme.name;
        for (const Point &p : points) {
            auto matches = [&] {
                if (covered && covered(p))
                    return true;
                const QPoint at = Place(s, p);
                const QRgb seen = s.pixel(at.x(), at.y());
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
                << QColor(s.pixel(Place(s, p).x(), Place(s, p).y())).name();
        }
    }

    // A point in the main window as it is now.
    static QPoint Place(const E2eSession &s, const Point &p)
    {
        const QRect g = s.mainGeometry();
        return QPoint(p.x < 0 ? g.width() + p.x : p.x, p.y < 0 ? g.height() + p.y : p.y);
    }

    // Whether a point of the main window is under a window of the program
    // (with its frame), both where they are now.
    static bool Covered(const E2eSession &s, quint64 window, const Point &p)
    {
        const QRect main = s.mainGeometry();
        const QRect over =
            s.clientRect(window).translated(-main.topLeft()).adjusted(-8, -40, 8, 8);
        return over.contains(Place(s, p));
    }

    // View > Theme > Customize (the last entry) opens the options at the
    // theme page; 0 when it did not.
    static quint64 OpenThemeOptions(E2eSession &s)
    {
        const int closed = s.visibleWindows();
        if (!s.openMenu(QStringLiteral("alt+v")))
            return 0;
        s.keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up"),
                QStringLiteral("Right")});
        if (!s.waitFor([&] { return s.visibleWindows() > closed + 1; }, 5000,
                       QStringLiteral("the Theme menu")))
            return 0;
        s.keys({QStringLiteral("Up"), QStringLiteral("Return")});
        return s.waitForDialog(QRegularExpression(QStringLiteral("^Options$")));
    }

    // Whether any pixel of an area of the main window (relative to its
    // top-left) shows a colour.
    static bool AreaShows(E2eSession &s, const QRect &area, const QColor &want)
    {
        const QImage screen = s.screenshot();
        const QPoint at = s.mainGeometry().topLeft();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (Near(screen.pixel(at.x() + x, at.y() + y), want))
                    return true;
        return false;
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
        return AreaShows(s, QRect(QPoint(60, 112), QPoint(199, 149)), want);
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
        {"editor", 700, 290, {13, 34}},
        {"template results", 600, 640, {84}},
        {"status bar", 600, 730, {9}},
    };

    const quint64 dialog = OpenThemeOptions(s);
    ASSERT_NE(dialog, 0u);
    const QRegularExpression options(QStringLiteral("^Options$"));
    // The theme box sits at the top of the page, right of its label; the
    // window manager's frame is outside the position xwininfo gives.
    const int withDialog = s.visibleWindows();
    ASSERT_TRUE(s.clickInDialog(
        dialog, QPoint(280, 50), [&] { return s.visibleWindows() > withDialog; },
        QStringLiteral("the theme list")));
    // Vurevi Vir, Starry Sky, Bright Sky. The list is a popup of the
    // dialog, which keeps the focus.
    s.keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() == withDialog; }, 5000,
                          QStringLiteral("the theme list to close")));
    // The dialog shows the theme on the window at once, and OK keeps it.
    RTheme bright;
    bright.Build(QStringLiteral("Bright Sky"), 1, 0);
    ExpectTheme(s, bright, "behind the options", points,
                [&](const Point &p) { return Covered(s, dialog, p); });
    EXPECT_TRUE(s.waitFor([&] { return shows(ColorToQColor(red)); }, 5000,
                          QStringLiteral("the template's colour behind the options")));
    ASSERT_TRUE(s.closeDialog(dialog, {QStringLiteral("Return")}));
    ASSERT_TRUE(s.waitForNoWindow(options));
    ExpectTheme(s, QStringLiteral("Bright Sky"), "after the options", points);
    EXPECT_TRUE(shows(ColorToQColor(red))) << "the template's colour after the options";
}

// The first start's welcome: its window ends at its button row, with no
// light bar under it on the dark theme; a light theme picked on its theme
// page is the session's first switch and reaches the window behind it at
// once, the frame, the bars and the dock tabs, and stays after Finish.
TEST_F(ThemesE2e, TheFirstSwitchInTheWelcomeReachesTheWindowBehindIt)
{
    E2eOptions o;
    o.skipFirstRun = false;
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    const QRegularExpression welcomeTitle(QStringLiteral("^Welcome to Orvo Editor$"));
    const quint64 welcome = s.waitForWindow(welcomeTitle);
    ASSERT_NE(welcome, 0u);
    ASSERT_TRUE(s.waitForActiveTitle(welcomeTitle));
    ASSERT_TRUE(s.waitForDialogReady(welcome));
    const QRect rect = s.clientRect(welcome);
    ASSERT_FALSE(rect.isEmpty());
    // Its last rows and the frame's edge under them: no row is a light line
    // across the window (what shows of the window behind is not one).
    const QImage screen = s.screenshot();
    for (int y = rect.bottom() - 2; y <= rect.bottom() + 4; ++y) {
        int light = 0, samples = 0;
        for (int x = rect.left() + 8; x < rect.right() - 8; x += 16, ++samples)
            light += QColor(screen.pixel(x, y)).lightness() > 150;
        EXPECT_LT(light, samples / 2) << "a light line under the buttons at y " << y;
    }

    // Next >, then the theme box by its label's key; a letter picks
    // Bright Sky from the closed box, as a switch at once. Once only: a
    // second "b" moves on to the next theme of that letter.
    s.keys({QStringLiteral("Return"), QStringLiteral("alt+t"), QStringLiteral("b")});
    ASSERT_TRUE(s.waitFor(
        [&] { return QColor(s.pixelAbs(rect.left() + 4, rect.top() + 4)).lightness() > 128; },
        20000, QStringLiteral("the welcome in a light theme")));
    const std::vector<Point> points = {
        {"title bar", -260, 14, {304, 0}},
        {"menu bar", -60, 44, {}},
        {"Workspace header", -16, 100, {7}},
        {"Workspace tree", -40, 296, {76}},
        {"status bar", 100, -10, {9}},
    };
    RTheme bright;
    bright.Build(QStringLiteral("Bright Sky"), 1, 0);
    ExpectTheme(s, bright, "behind the welcome", points,
                [&](const Point &p) { return Covered(s, welcome, p); });
    // Back to the editor through the pages: Next >, and Finish on the last
    // (by their keys: the focus may sit on a tutorial's button). Keys go
    // out only while the welcome has the focus, so none reaches the editor.
    ASSERT_TRUE(s.waitFor(
        [&] {
            if (!s.isViewable(welcome))
                return true;
            if (s.focusedWindow() != welcome) {
                const QRect at = s.windowGeometry(welcome);
                s.clickAbs(at.x() + 12, at.y() + 12);
                return false;
            }
            s.key(QStringLiteral("alt+n"));
            s.key(QStringLiteral("alt+f"));
            return false;
        },
        20000, QStringLiteral("the welcome closed")));
    ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^Untitled1 - "))));
    ExpectTheme(s, QStringLiteral("Bright Sky"), "after the welcome", points);
}

// A custom theme imported from a file in the options: every area shows its
// own colours at once, as the built-in ones do, the template's colours in
// the results grid, the docks, the start page and a dialog opened after.
TEST_F(ThemesE2e, ACustomThemeFromAFileReachesEveryArea)
{
    // A light base with colours of its own.
    RTheme made;
    made.Build(QStringLiteral("Bright Sky"), 1, 0);
    const std::pair<int, int32_t> own[] = {{13, 0xE6F5EA}, {76, 0xD2F0DC}, {9, 0xA0C8AA},
                                           {49, 0xDCEBF5}, {84, 0xF0FAF5}, {7, 0xC8DCF0}};
    for (const auto &[slot, value] : own) {
        made.SetSlot(slot, value);
        made.SetFlag(slot, true);
    }
    E2eOptions o;
    o.files[QStringLiteral("a.bin")] = QByteArray(64, 'a');
    o.files[QStringLiteral("t.bt")] = "uchar red[32] <bgcolor=cLtRed>;\n";
    o.args = QStringList{QStringLiteral("a.bin"), QStringLiteral("-template:t.bt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    const QString path = s.file(QStringLiteral("Meadow.1tm"));
    ASSERT_EQ(WriteThemeFile(made, path), 0);
    // The theme as the program builds it from the file.
    RTheme custom;
    ASSERT_EQ(ReadThemeFile(custom, path), 0);
    custom.Build(QStringLiteral("Custom"), 1, 0);
    ASSERT_EQ(custom.GetColor(13), made.GetColor(13));
    ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^a\\.bin - "))));

    // Import... on the options' theme page, the file named in its dialog.
    const quint64 dialog = OpenThemeOptions(s);
    ASSERT_NE(dialog, 0u);
    const QRect dialogRect = s.clientRect(dialog);
    const QRegularExpression importTitle(QStringLiteral("^Import Theme$"));
    ASSERT_TRUE(s.clickInDialog(
        dialog, QPoint(dialogRect.width() - 200, dialogRect.height() - 50),
        [&] { return s.findWindow(importTitle, E2eSession::Kind::Dialog) != 0; },
        QStringLiteral("Import Theme to open")));
    const quint64 import = s.waitForDialog(importTitle);
    ASSERT_NE(import, 0u);
    ASSERT_TRUE(s.typeInDialog(import, path));
    ASSERT_TRUE(s.closeDialog(import, {QStringLiteral("Return")}));
    // "&OK" (Import... keeps the keys' Return).
    ASSERT_TRUE(s.closeDialog(dialog, {QStringLiteral("alt+o")}));
    ASSERT_TRUE(s.waitForNoWindow(QRegularExpression(QStringLiteral("^Options$"))));

    const int bottom = s.mainGeometry().height();
    ExpectTheme(s, custom, "imported",
                {
                    {"title bar", -260, 14, {304, 0}},
                    {"menu bar", -60, 44, {}},
                    {"Workspace header", -16, 100, {7}},
                    {"Workspace tree", -40, 296, {76}},
                    {"Inspector", -16, bottom - 60, {84, 85}},
                    {"editor", 700, 290, {13, 34}},
                    {"template results", 600, 640, {84}},
                    {"status bar", 600, bottom - 10, {9}},
                });
    // The template's own colour in the results grid, beside its names.
    const QColor red = ColorToQColor(0x8080FF);
    EXPECT_TRUE(s.waitFor(
        [&] { return AreaShows(s, QRect(QPoint(0, 430), QPoint(719, 649)), red); }, 5000,
        QStringLiteral("the template's colour in the results")));

    // Find Results, filled by Find All, in the results' colours.
    s.keys({QStringLiteral("ctrl+f")});
    s.type(QStringLiteral("aaaa"));
    s.key(QStringLiteral("alt+a"));
    ExpectTheme(s, custom, "in Find Results", {{"Find Results", 700, bottom - 60, {84, 85}}});
    s.key(QStringLiteral("Escape"));

    // A dialog opened now: Compare Files, light as the theme.
    const QRegularExpression compare(QStringLiteral("^Compare Files$"));
    const quint64 compareWindow = s.openDialog({QStringLiteral("ctrl+shift+m")}, compare);
    ASSERT_NE(compareWindow, 0u);
    const QRect compareRect = s.clientRect(compareWindow);
    EXPECT_TRUE(s.waitFor(
        [&] { return !Dark(s.pixelAbs(compareRect.left() + 6, compareRect.bottom() - 6)); },
        5000, QStringLiteral("the dialog in the light theme")));
    ASSERT_TRUE(s.closeDialog(compareWindow, {QStringLiteral("Escape")}));
    ASSERT_TRUE(s.waitForNoWindow(compare));

    // The start page and its entries (View > Other Windows > Startup Page).
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+v")));
    s.keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Right"),
            QStringLiteral("Return")});
    ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^Orvo Editor$"))));
    ExpectTheme(s, custom, "on the start page", {{"start page", 300, 400, {49}}});
}

} // namespace
