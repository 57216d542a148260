// The find, goto and select bars of the current tab group, shown in a
// floating window whose tab is then dragged back into the main window,
// closed, or joined by a file from a second start and split off: after
// every step each bar opens and closes again, and no document is touched.
#include "E2eSession.h"

#include <QImage>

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

    // Goto (Ctrl+L) and Find (Ctrl+F), each shown in the window that has
    // the keys and closed with Escape: the window's pixels change by a bar's
    // worth and come back. The select bar, which no key opens, is walked
    // through the same floating and docking by the widget test.
    void ShowEachBar(E2eSession &s, quint64 window, const char *step)
    {
        SCOPED_TRACE(step);
        for (const QString &command : {QStringLiteral("ctrl+l"), QStringLiteral("ctrl+f")}) {
            SCOPED_TRACE(command.toStdString());
            ASSERT_TRUE(s.running()) << "the program ended";
            const QRect area = s.windowGeometry(window);
            const QImage before = s.screenshot();
            s.key(command);
            EXPECT_TRUE(s.waitFor([&] { return Changed(before, s.screenshot(), area) > kBarPixels; },
                                  10000, QStringLiteral("the bar shown")));
            s.key(QStringLiteral("Escape"));
            EXPECT_TRUE(s.waitFor([&] { return Changed(before, s.screenshot(), area) < kCaretPixels; },
                                  10000, QStringLiteral("the bar gone")));
        }
        ASSERT_TRUE(s.running()) << "the program ended";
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
    ShowEachBar(s, s.mainWindow(), "in the main window");

    // Floated, the bars shown there, docked back: the floating window goes.
    quint64 floating = TearOffSecondTab(s);
    ASSERT_NE(floating, 0u);
    ShowEachBar(s, floating, "in the floating window");
    ASSERT_TRUE(DockBack(s, floating, 1));
    ShowEachBar(s, s.mainWindow(), "docked back");

    // Floated again and its only tab closed there: the window goes with it.
    floating = TearOffSecondTab(s);
    ASSERT_NE(floating, 0u);
    ShowEachBar(s, floating, "floated again");
    s.key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(s.waitForNoWindow(FloatingTitle(QStringLiteral("a2.txt"))));
    s.clickMainWindow();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a1.txt"))));
    ShowEachBar(s, s.mainWindow(), "after the floating group closed");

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
    ShowEachBar(s, s.mainWindow(), "in a new group beside the first");

    s.saveScreenshot(QStringLiteral("docked-bars-end.png"));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("a%1.txt").arg(i))),
                  QStringLiteral("file %1\n").arg(i).toUtf8());
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.waitForExit(), 0);
}

} // namespace
