// Windows that float beside a maximised main window stay above it: the
// floating tab group that holds scripts and the floating Bookmarks and
// Functions panels show over it when they open, after a click in the main
// window, and again after a restart brings them all back, with a window
// manager and on a bare X server. A tab let go outside every window near
// the screen's bottom edge becomes a window wholly on the screen.
#include "E2eSession.h"

#include <memory>

namespace {

const QRegularExpression &ScriptWindow()
{
    static const QRegularExpression re(QStringLiteral("^Orvo Editor - steps\\.1sc$"));
    return re;
}

QRegularExpression Exactly(const QString &title)
{
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(title) +
                              QStringLiteral("$"));
}

// The header menu button of the panel group below the Workspace, in a main
// window maximised on the 1600 × 1000 screen: from its right edge.
constexpr int kPanelMenuFromRight = 304;
constexpr int kPanelMenuY = 623;

class FloatingWindowsE2e : public E2eTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The program's windows from the bottom of the stack to its top: the
    // manager's list, or the screen's own order without one.
    static QList<quint64> Stacking(const E2eSession &s)
    {
        QList<quint64> ids;
        if (GetParam()) {
            const QString out = QString::fromLatin1(
                s.tool(QStringLiteral("xprop"),
                       {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
            static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
            for (auto it = hex.globalMatch(out); it.hasNext();)
                ids << it.next().captured().toULongLong(nullptr, 16);
        } else {
            const QByteArray out = s.tool(
                QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--maxdepth"), QStringLiteral("1"),
                 QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(s.pid())});
            for (const QByteArray &line : out.split('\n'))
                if (const quint64 id = line.trimmed().toULongLong())
                    ids << id;
        }
        return ids;
    }

    // Every window named is shown and stacked above the main window.
    static bool AllAbove(const E2eSession &s, const QList<QRegularExpression> &titles,
                         QString *why)
    {
        const QList<quint64> stack = Stacking(s);
        const qsizetype main = stack.indexOf(s.mainWindow());
        QStringList below;
        for (const QRegularExpression &title : titles) {
            const quint64 id = s.findWindow(title);
            if (!id || main < 0 || stack.indexOf(id) < main)
                below << title.pattern();
        }
        *why = below.join(QStringLiteral(", "));
        return below.isEmpty();
    }

    static void ExpectAllAbove(E2eSession &s, const QList<QRegularExpression> &titles,
                               const char *when)
    {
        QString why;
        EXPECT_TRUE(s.waitFor([&] { return AllAbove(s, titles, &why); }, 10000,
                              QStringLiteral("floating windows above the main window ") + when))
            << "under the main window " << when << ": " << why.toStdString();
    }

    // A click in the main window: it takes the keys and, with a manager,
    // comes to the front with whatever it keeps above it.
    static void ClickMainWindow(E2eSession &s)
    {
        s.clickMainWindow();
        const QRegularExpression main(QStringLiteral(" - Orvo Editor$"));
        EXPECT_TRUE(s.waitForActiveTitle(main));
    }

    // The panel picked in View > Inspector by its keys made the front one
    // of its group, floated from its header's menu and moved aside to a
    // place on the left, where it leaves the header free for the next.
    static quint64 FloatPanel(E2eSession &s, const QStringList &pick, const QString &title,
                              QPoint aside)
    {
        for (int i = 0; i < 2; ++i) { // shown already: hidden, then shown in front
            const int menus = s.visibleWindows();
            if (!s.openMenu(QStringLiteral("alt+v")) || !s.openMenu(QStringLiteral("i")))
                return 0;
            s.keys(pick);
            if (!s.waitFor([&] { return s.visibleWindows() <= menus; }, 5000,
                           QStringLiteral("View > Inspector to close")))
                return 0;
        }
        const QRect main = s.mainGeometry();
        const int before = s.visibleWindows();
        s.clickAbs(main.right() - kPanelMenuFromRight, main.top() + kPanelMenuY);
        if (!s.waitFor([&] { return s.visibleWindows() > before; }, 5000,
                       QStringLiteral("the panel header's menu")))
            return 0;
        s.keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
        const quint64 panel = s.waitForWindow(Exactly(title));
        if (!panel)
            return 0;
        s.tool(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(panel),
                                           QString::number(aside.x()), QString::number(aside.y())});
        return s.waitFor(
                   [&] { return (s.windowGeometry(panel).topLeft() - aside).manhattanLength() < 60; },
                   5000,
                         QStringLiteral("the panel moved aside"))
                   ? panel
                   : 0;
    }
};

TEST_P(FloatingWindowsE2e, FloatingWindowsStayAboveTheMaximisedMainWindow)
{
    E2eOptions o;
    o.windowManager = GetParam();
    o.files[QStringLiteral("a.txt")] = "first\n";
    o.files[QStringLiteral("steps.1sc")] = "int a = 1;\nPrintf(\"%d\\n\", a);\n";
    o.args = QStringList{QStringLiteral("a.txt")};
    const QList<QRegularExpression> floating{ScriptWindow(), Exactly(QStringLiteral("Bookmarks")),
                                             Exactly(QStringLiteral("Functions"))};
    // The first session's folder holds the home the second one starts on.
    E2eSession first(o);
    {
        E2eSession &s = first;
        ASSERT_TRUE(s.started()) << s.error();
        ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^a\\.txt - "))));
        // Maximised through the title bar's double click.
        s.doubleClick(300, 12);
        ASSERT_TRUE(s.waitFor([&] { return s.mainGeometry().width() == 1600; }));

        // Two entries there start with B: the letter picks, Return takes.
        ASSERT_NE(FloatPanel(s, {QStringLiteral("b"), QStringLiteral("Return")},
                             QStringLiteral("Bookmarks"), QPoint(200, 650)),
                  0u);
        ASSERT_NE(FloatPanel(s, {QStringLiteral("f")}, QStringLiteral("Functions"),
                             QPoint(200, 300)),
                  0u);
        // Scripts open in the floating tab group.
        const quint64 open =
            s.openDialog({QStringLiteral("ctrl+o")}, QRegularExpression(QStringLiteral("Open")));
        ASSERT_NE(open, 0u);
        ASSERT_TRUE(s.typeInDialog(open, s.file(QStringLiteral("steps.1sc"))));
        ASSERT_TRUE(s.closeDialog(open, {QStringLiteral("Return")}));
        ASSERT_NE(s.waitForWindow(ScriptWindow()), 0u);
        ExpectAllAbove(s, floating, "when they open");
        ClickMainWindow(s);
        ExpectAllAbove(s, floating, "after a click in it");
        ASSERT_TRUE(s.quit());
        ASSERT_EQ(s.waitForExit(), 0);
    }
    // The next start brings back the maximised window and the floating ones.
    o.home = first.home();
    o.args.clear();
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitFor([&] { return s.mainGeometry().width() == 1600; }));
    for (const QRegularExpression &title : floating)
        ASSERT_NE(s.waitForWindow(title), 0u) << title.pattern().toStdString();
    ExpectAllAbove(s, floating, "after a restart");
    ClickMainWindow(s);
    ExpectAllAbove(s, floating, "after a click in it once restarted");
}

// Dragged out below and right of the main window, next to the screen's
// bottom-right corner: the new window lies wholly on the screen.
TEST_P(FloatingWindowsE2e, TabLetGoNearTheScreensEdgeMakesAWindowOnTheScreen)
{
    E2eOptions o;
    o.windowManager = GetParam();
    o.files[QStringLiteral("a.txt")] = "first\n";
    o.files[QStringLiteral("b.txt")] = "second\n";
    o.args = QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^b\\.txt - "))));
    const QRect main = s.mainGeometry();
    const QRect screen(0, 0, 1600, 1000);
    const QPoint drop(screen.right() - 60, screen.bottom() - 10);
    ASSERT_FALSE(main.contains(drop)) << "no bare desktop at the corner";
    // The first tab, a.txt, from the title bar.
    ASSERT_TRUE(s.dragAbs(main.topLeft() + QPoint(75, 19), drop));
    const quint64 window = s.waitForWindow(QRegularExpression(QStringLiteral("Orvo Editor - a\\.txt$")));
    ASSERT_NE(window, 0u);
    QRect box;
    EXPECT_TRUE(s.waitFor([&] {
        box = s.windowGeometry(window);
        return !box.isEmpty() && screen.contains(box);
    }, 5000, QStringLiteral("the new window on the screen")))
        << box.width() << "x" << box.height() << " at " << box.x() << "," << box.y();
}

INSTANTIATE_TEST_SUITE_P(WindowManager, FloatingWindowsE2e, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Openbox") : std::string("Bare");
                         });

} // namespace
