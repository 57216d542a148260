// The find, goto and select bars of the current tab group, shown in a
// floating window whose tab is then dragged back into the main window,
// closed, or joined by a file from a second start and split off: after
// every step each bar opens and closes again, and no document is touched.
#include "E2eSession.h"

#include <QImage>

#include <functional>

namespace {

// The title-bar tabs of files named a1.txt, a2.txt, ... (equal labels, so
// equal widths) from the window's left edge, on the title-bar row.
constexpr int kTabY = 19;
const int kTabCentre[] = {75, 155, 233, 310};

QRegularExpression Title(const QString &name)
{
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(name) +
                              QStringLiteral(" - "));
}

QRegularExpression FloatingTitle(const QString &name)
{
    return QRegularExpression(QStringLiteral("Orvo Editor - ") + QRegularExpression::escape(name) +
                              QStringLiteral("$"));
}

// Pixels of the area that differ between two screenshots.
int Changed(const QImage &a, const QImage &b, const QRect &area)
{
    int n = 0;
    const QRect r = area.intersected(a.rect()).intersected(b.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

class DockedBarsE2e : public E2eTest
{
protected:
    // A bar is a strip across its group: thousands of pixels, where a
    // blinking caret changes a few dozen.
    static constexpr int kBarPixels = 4000;
    static constexpr int kCaretPixels = 600;

    // Goto (Ctrl+L), Find (Ctrl+F) and Select Range (from the page's
    // context menu: Select > Select Range...; no key opens it), each shown
    // in the window that has the keys and closed with Escape: the window's
    // pixels change by a bar's worth and come back. page: a point of that
    // window's page, on the screen.
    void ShowEachBar(E2eSession &s, quint64 window, QPoint page, const char *step)
    {
        SCOPED_TRACE(step);
        // The context menu's click moves the caret: it is clicked there
        // once before, so that only the bar changes the pixels.
        const int closed = s.visibleWindows();
        s.clickAbs(page.x(), page.y(), 3);
        ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() > closed; }, 5000,
                              QStringLiteral("the page's context menu")));
        s.key(QStringLiteral("Escape"));
        ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() == closed; }, 5000,
                              QStringLiteral("the menu closed")));
        // The spot the menu covered is drawn again: two looks alike but for
        // the caret.
        QImage last = s.screenshot();
        ASSERT_TRUE(s.waitFor(
            [&] {
                const QImage now = s.screenshot();
                const bool still = Changed(last, now, s.windowGeometry(window)) < kCaretPixels;
                last = now;
                return still;
            },
            5000, QStringLiteral("the window drawn again")));
        const QStringList commands{QStringLiteral("ctrl+l"), QStringLiteral("ctrl+f"),
                                   QStringLiteral("Select Range")};
        for (const QString &command : commands) {
            SCOPED_TRACE(command.toStdString());
            ASSERT_TRUE(s.running()) << "the program ended";
            const QRect area = s.windowGeometry(window);
            const QImage before = s.screenshot();
            if (command.startsWith(QLatin1String("ctrl")))
                s.key(command);
            else
                ASSERT_TRUE(OpenSelectBar(s, page));
            EXPECT_TRUE(s.waitFor([&] { return Changed(before, s.screenshot(), area) > kBarPixels; },
                                  10000, QStringLiteral("the bar shown")));
            s.key(QStringLiteral("Escape"));
            EXPECT_TRUE(s.waitFor([&] { return Changed(before, s.screenshot(), area) < kCaretPixels; },
                                  10000, QStringLiteral("the bar gone")));
        }
        ASSERT_TRUE(s.running()) << "the program ended";
    }

    // The page's context menu at the point, Se&lect, and its first entry,
    // Select &Range... (its letter is also Reverse's, so Return takes it).
    static bool OpenSelectBar(E2eSession &s, QPoint page)
    {
        const int closed = s.visibleWindows();
        s.clickAbs(page.x(), page.y(), 3);
        if (!s.waitFor([&] { return s.visibleWindows() > closed; }, 5000,
                       QStringLiteral("the page's context menu")))
            return false;
        s.key(QStringLiteral("l"));
        if (!s.waitFor([&] { return s.visibleWindows() > closed + 1; }, 5000,
                       QStringLiteral("the Select submenu")))
            return false;
        s.key(QStringLiteral("Return"));
        return s.waitFor([&] { return s.visibleWindows() == closed; }, 5000,
                         QStringLiteral("the menus closed"));
    }

    // A point of the main window's page (of its left group when split),
    // and of the right group's page when split.
    static QPoint MainPage(E2eSession &s) { return s.mainGeometry().topLeft() + QPoint(300, 300); }
    static QPoint RightGroupPage(E2eSession &s)
    {
        const QRect main = s.mainGeometry();
        return main.topLeft() + QPoint(main.width() - 560, 300);
    }

    // A point of a floating window's page clear of the main window.
    static QPoint FloatingPage(E2eSession &s, quint64 window)
    {
        const QRect box = s.windowGeometry(window);
        return QPoint(std::max(box.left() + 150, s.mainGeometry().right() + 40), box.top() + 120);
    }

    // a2.txt, the second tab, torn off over the bare desktop below and right
    // of the main window, and a click into its page: its window, 0 if none.
    quint64 TearOffSecondTab(E2eSession &s)
    {
        const QRect main = s.mainGeometry();
        if (!s.dragAbs(main.topLeft() + QPoint(kTabCentre[1], kTabY),
                       QPoint(main.right() + 150, main.bottom() + 120)))
            return 0;
        const quint64 window = s.waitForWindow(FloatingTitle(QStringLiteral("a2.txt")));
        if (!window)
            return 0;
        const QPoint page = FloatingPage(s, window);
        s.clickAbs(page.x(), page.y());
        return s.waitForActiveTitle(FloatingTitle(QStringLiteral("a2.txt"))) ? window : 0;
    }

    // The floating window's only tab dragged onto the bare stretch after the
    // main window's last tab: the floating window goes.
    bool DockBack(E2eSession &s, quint64 window, int tabsInMain)
    {
        const QRect box = s.windowGeometry(window);
        const QRect main = s.mainGeometry();
        if (!s.dragAbs(box.topLeft() + QPoint(kTabCentre[0] - 15, kTabY),
                       main.topLeft() + QPoint(kTabCentre[tabsInMain - 1] + 150, kTabY)))
            return false;
        return s.waitForNoWindow(FloatingTitle(QStringLiteral("a2.txt"))) &&
               s.waitForActiveTitle(Title(QStringLiteral("a2.txt")));
    }
};

TEST_F(DockedBarsE2e, BarsOpenAfterTheirGroupsAreFloatedDockedClosedAndSplit)
{
    E2eOptions o;
    for (int i = 1; i <= 3; ++i)
        o.files[QStringLiteral("a%1.txt").arg(i)] = QStringLiteral("file %1\n").arg(i).toUtf8();
    o.args = QStringList{QStringLiteral("a1.txt"), QStringLiteral("a2.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a2.txt"))));
    ShowEachBar(s, s.mainWindow(), MainPage(s), "in the main window");

    // Floated, the bars shown there, docked back: the floating window goes.
    quint64 floating = TearOffSecondTab(s);
    ASSERT_NE(floating, 0u);
    ShowEachBar(s, floating, FloatingPage(s, floating), "in the floating window");
    ASSERT_TRUE(DockBack(s, floating, 1));
    ShowEachBar(s, s.mainWindow(), MainPage(s), "docked back");

    // Floated again and its only tab closed there: the window goes with it.
    floating = TearOffSecondTab(s);
    ASSERT_NE(floating, 0u);
    ShowEachBar(s, floating, FloatingPage(s, floating), "floated again");
    s.key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(s.waitForNoWindow(FloatingTitle(QStringLiteral("a2.txt"))));
    s.clickMainWindow();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a1.txt"))));
    ShowEachBar(s, s.mainWindow(), MainPage(s), "after the floating group closed");

    // A file handed over by a second start, then Window > Vertical Tab
    // Group: the new group beside the first shows the bars too.
    const E2eBatchResult second = s.runBatch({s.file(QStringLiteral("a3.txt"))});
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a3.txt"))))
        << "the second start ended with " << second.exitCode << "; it wrote: "
        << second.out.toStdString() << second.err.toStdString();
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+w")));
    s.key(QStringLiteral("v"));
    ASSERT_TRUE(s.waitFor([&] { return !s.running() || s.visibleWindows() == 1; }, 10000,
                          QStringLiteral("the menu closed")));
    ShowEachBar(s, s.mainWindow(), RightGroupPage(s), "in a new group beside the first");

    s.saveScreenshot(QStringLiteral("docked-bars-end.png"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("a%1.txt").arg(i))),
                  QStringLiteral("file %1\n").arg(i).toUtf8());
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.waitForExit(), 0);
}

// The second way the crash was met: a tab floated out of a one-group window
// and docked back, a file handed over by a second start, then Window >
// Vertical Tab Group. In the new group each bar does its work (a text
// found, a line gone to, a range selected, each typed over), and the bars
// open in the first group too.
TEST_F(DockedBarsE2e, BarsWorkAfterDockingBackASecondStartAndASplit)
{
    E2eOptions o;
    for (int i = 1; i <= 2; ++i)
        o.files[QStringLiteral("a%1.txt").arg(i)] = QStringLiteral("file %1\n").arg(i).toUtf8();
    o.files[QStringLiteral("a3.txt")] = "file 3\nline two\n";
    o.args = QStringList{QStringLiteral("a1.txt"), QStringLiteral("a2.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a2.txt"))));
    const quint64 floating = TearOffSecondTab(s);
    ASSERT_NE(floating, 0u);
    ASSERT_TRUE(DockBack(s, floating, 1));

    const E2eBatchResult second = s.runBatch({s.file(QStringLiteral("a3.txt"))});
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a3.txt"))))
        << "the second start ended with " << second.exitCode;
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+w")));
    s.key(QStringLiteral("v"));
    ASSERT_TRUE(s.waitFor([&] { return !s.running() || s.visibleWindows() == 1; }, 10000,
                          QStringLiteral("the menu closed")));
    ASSERT_TRUE(s.running()) << "the program ended";
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a3.txt"))));

    // Find "3" and type over it; go to line 2 and type there; select the
    // first byte from the select bar (Select > Select Range...) and type
    // over it. Each bar takes its text once it shows.
    const auto barShown = [&](const std::function<bool()> &open, const char *what) {
        const QRect area = s.mainGeometry();
        const QImage before = s.screenshot();
        return open() &&
               s.waitFor([&] { return Changed(before, s.screenshot(), area) > kBarPixels; }, 10000,
                         QString::fromLatin1(what));
    };
    s.key(QStringLiteral("ctrl+Home"));
    ASSERT_TRUE(barShown([&] { return s.key(QStringLiteral("ctrl+f")); }, "the find bar"));
    s.type(QStringLiteral("3"));
    s.keys({QStringLiteral("Return"), QStringLiteral("Escape")});
    s.type(QStringLiteral("F"));
    ASSERT_TRUE(barShown([&] { return s.key(QStringLiteral("ctrl+l")); }, "the goto bar"));
    s.type(QStringLiteral("2"));
    s.key(QStringLiteral("Return"));
    s.type(QStringLiteral("G"));
    ASSERT_TRUE(barShown(
        [&] {
            return s.openMenu(QStringLiteral("alt+s")) &&
                   s.keys({QStringLiteral("r"), QStringLiteral("Return")});
        },
        "the select bar"));
    s.type(QStringLiteral("0"));
    s.key(QStringLiteral("Tab"));
    s.type(QStringLiteral("1"));
    s.key(QStringLiteral("Return"));
    s.type(QStringLiteral("S"));
    s.key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(s.waitForFile(s.file(QStringLiteral("a3.txt")), "Sile F\nGline two\n"))
        << E2eSession::readFile(s.file(QStringLiteral("a3.txt"))).toStdString();

    ShowEachBar(s, s.mainWindow(), MainPage(s), "in the first group");
    for (int i = 1; i <= 2; ++i)
        EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("a%1.txt").arg(i))),
                  QStringLiteral("file %1\n").arg(i).toUtf8());
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.waitForExit(), 0);
}


// Bars shown in a floating group that is docked back, floated and closed,
// then a split: the bars show below both groups, and Escape on one hides
// it and leaves the group the caret was in current (it went to the other
// group, whose page came next in the keys' order).
TEST_F(DockedBarsE2e, EscapeOnABarBelowASplitKeepsTheCaretsGroup)
{
    E2eOptions o;
    for (int i = 1; i <= 3; ++i)
        o.files[QStringLiteral("a%1.txt").arg(i)] = QStringLiteral("file %1\n").arg(i).toUtf8();
    o.args = QStringList{QStringLiteral("a1.txt"), QStringLiteral("a2.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a2.txt"))));
    // The goto and find bars shown and hidden in the window that has the keys.
    const QStringList commands{QStringLiteral("ctrl+l"), QStringLiteral("ctrl+f")};
    auto showAndHide = [&](quint64 window, const QString &command) {
        const QRect area = s.windowGeometry(window);
        const QImage before = s.screenshot();
        s.key(command);
        if (!s.waitFor([&] { return Changed(before, s.screenshot(), area) > kBarPixels; }, 10000,
                       QStringLiteral("the bar shown")))
            return false;
        s.key(QStringLiteral("Escape"));
        return s.waitFor([&] { return Changed(before, s.screenshot(), area) < kCaretPixels; },
                         10000, QStringLiteral("the bar gone"));
    };
    quint64 floating = TearOffSecondTab(s);
    ASSERT_NE(floating, 0u);
    for (const QString &command : commands)
        ASSERT_TRUE(showAndHide(floating, command));
    ASSERT_TRUE(DockBack(s, floating, 1));
    floating = TearOffSecondTab(s);
    ASSERT_NE(floating, 0u);
    for (const QString &command : commands)
        ASSERT_TRUE(showAndHide(floating, command));
    s.key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(s.waitForNoWindow(FloatingTitle(QStringLiteral("a2.txt"))));
    s.clickMainWindow();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a1.txt"))));
    s.runBatch({s.file(QStringLiteral("a3.txt"))});
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a3.txt"))));
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+w")));
    s.key(QStringLiteral("v"));
    ASSERT_TRUE(s.waitFor([&] { return !s.running() || s.visibleWindows() == 1; }, 10000,
                          QStringLiteral("the menu closed")));

    const struct
    {
        const char *file;
        QPoint page;
    } groups[] = {{"a3.txt", RightGroupPage(s)}, {"a1.txt", MainPage(s)}};
    for (const auto &group : groups) {
        SCOPED_TRACE(group.file);
        const QString file = QString::fromLatin1(group.file);
        s.clickAbs(group.page.x(), group.page.y());
        ASSERT_TRUE(s.waitForActiveTitle(Title(file)));
        for (const QString &command : commands) {
            SCOPED_TRACE(command.toStdString());
            ASSERT_TRUE(showAndHide(s.mainWindow(), command));
            EXPECT_TRUE(s.waitForActiveTitle(Title(file))) << s.activeTitle().toStdString();
        }
        // The keys still reach that group's page: a typed letter lands in
        // its file.
        s.key(QStringLiteral("ctrl+Home"));
        s.type(QStringLiteral("x"));
        s.key(QStringLiteral("ctrl+s"));
        EXPECT_TRUE(s.waitForFile(s.file(file), QByteArray("x") + QStringLiteral("file %1\n")
                                                                     .arg(file.mid(1, 1))
                                                                     .toUtf8()));
    }
    EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("a2.txt"))), QByteArray("file 2\n"));
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.waitForExit(), 0);
}

} // namespace
