// Tabs dragged by the user keep label and page together: after the last of
// four tabs is dragged to the front, each tab shows the document it names,
// typing and saving reach that document, and Ctrl+W closes the one its
// label names. Tabs dragged to another group, into a floating window, out
// of every window, onto their own group, or let go with Escape keep every
// document open and on its own tab.
#include "E2eSession.h"

#include <algorithm>

namespace {

// The title-bar tabs of four files named a1.txt to a4.txt: equal labels,
// so equal widths, from the window's left edge (title-bar row at y 19).
constexpr int kTabY = 19;
const int kTabCentre[] = {75, 155, 233, 310};
// In the right-hand band of the group's page area: a drop there makes a
// new group to the right, whose tabs then start at x 420 of the title bar.
const QPoint kSplitRight(780, 400);
const int kRightGroupTabCentre[] = {457, 535};
// Inside the group's page area, clear of its bands.
const QPoint kOwnPage(400, 400);
// The Workspace panel's first row under Open Files.
const QPoint kOpenFilesFirstRow(903, 163);

QRegularExpression Title(const QString &name, bool modified = false)
{
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(name) +
                              (modified ? QStringLiteral("\\*") : QString()) +
                              QStringLiteral(" - "));
}

// A floating window's title names the document it shows.
QRegularExpression FloatingTitle(const QString &name)
{
    return QRegularExpression(QStringLiteral("Orvo Editor - ") + QRegularExpression::escape(name) +
                              QStringLiteral("$"));
}

class TabsE2e : public E2eTest
{
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        if (IsSkipped())
            return;
        E2eOptions o;
        for (int i = 1; i <= 4; ++i) {
            const QString name = QStringLiteral("a%1.txt").arg(i);
            o.files[name] = QStringLiteral("file %1\n").arg(i).toUtf8();
            o.args << name;
        }
        session = std::make_unique<E2eSession>(o);
    }

    // Clicks the tab at a place and waits until the window shows its file.
    bool Show(int place, const QString &name)
    {
        session->click(kTabCentre[place], kTabY);
        return session->waitForActiveTitle(Title(name));
    }

    // Every tab of the main window from the left names the page it shows.
    void ExpectTabs(const QStringList &names)
    {
        for (int place = 0; place < names.size(); ++place)
            EXPECT_TRUE(Show(place, names[place])) << "place " << place;
    }

    // Types a letter at the start of the page shown and saves it: the named
    // file gets the letter in front.
    void TypeAndSave(const QString &name, const QString &letter, int number)
    {
        E2eSession &s = *session;
        s.key(QStringLiteral("ctrl+Home"));
        s.type(letter);
        s.key(QStringLiteral("ctrl+s"));
        EXPECT_TRUE(s.waitForFile(s.file(name), (letter + QStringLiteral("file %1\n").arg(number))
                                                    .toUtf8()))
            << name;
    }

    // A press on a tab, the pointer along the points (relative to the main
    // window), Escape while the button is still down, then the release.
    bool DragWithEscape(QPoint from, const QList<QPoint> &via)
    {
        const QPoint origin = session->mainGeometry().topLeft();
        QStringList args{QStringLiteral("mousemove"), QString::number(origin.x() + from.x()),
                         QString::number(origin.y() + from.y()), QStringLiteral("mousedown"),
                         QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.15")};
        const auto moveTo = [&](QPoint p) {
            args << QStringLiteral("mousemove") << QString::number(origin.x() + p.x())
                 << QString::number(origin.y() + p.y()) << QStringLiteral("sleep")
                 << QStringLiteral("0.05");
        };
        QPoint at = from;
        for (const QPoint &to : via) {
            for (int i = 1; i <= 8; ++i)
                moveTo(at + (to - at) * i / 8);
            at = to;
        }
        args << QStringLiteral("key") << QStringLiteral("Escape") << QStringLiteral("sleep")
             << QStringLiteral("0.15");
        // Past the drag-out zone again after Escape: nothing may start.
        moveTo(at + QPoint(40, 30));
        args << QStringLiteral("sleep") << QStringLiteral("0.15") << QStringLiteral("mouseup")
             << QStringLiteral("1");
        int code = -1;
        session->tool(QStringLiteral("xdotool"), args, &code, 30000);
        return code == 0;
    }

    // a2.txt, the second tab, torn off over the bare desktop below and right
    // of the main window: its floating window, 0 when none showed.
    quint64 TearOffSecondTab()
    {
        const QRect main = session->mainGeometry();
        if (!session->dragAbs(main.topLeft() + QPoint(kTabCentre[1], kTabY),
                              QPoint(main.right() + 150, main.bottom() + 120)))
            return 0;
        return session->waitForWindow(FloatingTitle(QStringLiteral("a2.txt")));
    }

    std::unique_ptr<E2eSession> session;
};

TEST_F(TabsE2e, LastTabDraggedToTheFrontKeepsLabelsAndPagesTogether)
{
    E2eSession &s = *session;
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a4.txt"))));
    ASSERT_TRUE(s.drag(QPoint(kTabCentre[3], kTabY), QPoint(kTabCentre[0] - 25, kTabY)));

    // Each label names the document its page shows.
    const QStringList order{"a4.txt", "a1.txt", "a2.txt", "a3.txt"};
    for (int place = 0; place < order.size(); ++place)
        EXPECT_TRUE(Show(place, order[place])) << "place " << place;

    // Typing on the tab labelled a1.txt changes and saves a1.txt.
    ASSERT_TRUE(Show(1, QStringLiteral("a1.txt")));
    s.type(QStringLiteral("Z"));
    ASSERT_TRUE(s.waitForTitle(Title(QStringLiteral("a1.txt"), true)));
    s.key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(s.waitForFile(s.file(QStringLiteral("a1.txt")), "Zfile 1\n"));
    EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("a2.txt"))), "file 2\n");

    // Ctrl+W on the tab labelled a2.txt closes a2.txt and no other.
    ASSERT_TRUE(Show(2, QStringLiteral("a2.txt")));
    s.key(QStringLiteral("ctrl+w"));
    EXPECT_TRUE(s.waitFor([&] { return !s.activeTitle().startsWith(QStringLiteral("a2.txt")); },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("a2.txt closed")));
    const QStringList left{"a4.txt", "a1.txt", "a3.txt"};
    for (int place = 0; place < left.size(); ++place)
        EXPECT_TRUE(Show(place, left[place])) << "place " << place;
}

TEST_F(TabsE2e, TabDraggedOutOfEveryWindowTakesItsDocumentToAFloatingWindow)
{
    E2eSession &s = *session;
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a4.txt"))));
    ASSERT_NE(TearOffSecondTab(), 0u);

    // The document went along with its label: typing in the floating
    // window changes a2.txt, and the main window's tabs still agree.
    s.type(QStringLiteral("Y"));
    s.key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(s.waitForFile(s.file(QStringLiteral("a2.txt")), "Yfile 2\n"));
    const QStringList left{"a1.txt", "a3.txt", "a4.txt"};
    for (int place = 0; place < left.size(); ++place)
        EXPECT_TRUE(Show(place, left[place])) << "place " << place;
    EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("a1.txt"))), "file 1\n");
}

TEST_F(TabsE2e, TabsDraggedToAnotherGroupTakeTheirDocumentsAlong)
{
    E2eSession &s = *session;
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a4.txt"))));
    // a4 dropped on the right-hand band: a new group beside the first.
    ASSERT_TRUE(s.drag(QPoint(kTabCentre[3], kTabY), kSplitRight));
    s.click(kRightGroupTabCentre[0], kTabY);
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a4.txt"))));
    // a1 dragged from the first group's tabs to the empty stretch after the
    // second group's tab (a release over the title bar's bare caption).
    ASSERT_TRUE(s.drag(QPoint(kTabCentre[0], kTabY), QPoint(640, kTabY)));
    s.click(kRightGroupTabCentre[1], kTabY);
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a1.txt"))));
    TypeAndSave(QStringLiteral("a1.txt"), QStringLiteral("Z"), 1);

    ExpectTabs({QStringLiteral("a2.txt"), QStringLiteral("a3.txt")});
    TypeAndSave(QStringLiteral("a3.txt"), QStringLiteral("W"), 3);
    s.click(kRightGroupTabCentre[0], kTabY);
    EXPECT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a4.txt"))));
    s.click(kRightGroupTabCentre[1], kTabY);
    EXPECT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a1.txt"))));
    EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("a2.txt"))), "file 2\n");
    EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("a4.txt"))), "file 4\n");
}

TEST_F(TabsE2e, TabDroppedIntoAFloatingGroupJoinsIt)
{
    E2eSession &s = *session;
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a4.txt"))));
    const QRect main = s.mainGeometry();
    const quint64 floating = TearOffSecondTab();
    ASSERT_NE(floating, 0u);

    // a3 dropped on the floating window's page, where the main window does
    // not cover it and clear of the group's split bands.
    const QRect box = s.windowGeometry(floating);
    const QPoint drop((main.right() + box.right() - 100) / 2, box.center().y());
    ASSERT_TRUE(drop.x() > main.right() && drop.x() < box.right() - 100) << "no room";
    ASSERT_TRUE(s.dragAbs(main.topLeft() + QPoint(kTabCentre[1], kTabY), drop));
    EXPECT_TRUE(s.waitForTitle(FloatingTitle(QStringLiteral("a3.txt"))));
    s.clickAbs(drop.x(), drop.y());
    TypeAndSave(QStringLiteral("a3.txt"), QStringLiteral("V"), 3);

    ExpectTabs({QStringLiteral("a1.txt"), QStringLiteral("a4.txt")});
    EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("a2.txt"))), "file 2\n");
}

TEST_F(TabsE2e, TabDroppedOnItsOwnGroupKeepsEveryDocumentOnItsTab)
{
    E2eSession &s = *session;
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a4.txt"))));
    ASSERT_TRUE(s.drag(QPoint(kTabCentre[1], kTabY), kOwnPage));
    EXPECT_TRUE(s.waitForTitle(FloatingTitle(QStringLiteral("a2.txt"))));
    TypeAndSave(QStringLiteral("a2.txt"), QStringLiteral("T"), 2);
    ExpectTabs({QStringLiteral("a1.txt"), QStringLiteral("a3.txt"), QStringLiteral("a4.txt")});
}

TEST_F(TabsE2e, EscapeDuringADragPutsTheTabBack)
{
    E2eSession &s = *session;
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a4.txt"))));
    // Out of the bar and over the desktop: let go with Escape, no tear-off.
    const QRect main = s.mainGeometry();
    ASSERT_TRUE(DragWithEscape(QPoint(kTabCentre[1], kTabY),
                               {kOwnPage, QPoint(main.width() + 60, main.height() + 40)}));
    // Within the bar, past two tabs: back to its place.
    ASSERT_TRUE(DragWithEscape(QPoint(kTabCentre[3], kTabY), {QPoint(kTabCentre[1], kTabY)}));
    const QStringList titles = s.windowTitles();
    EXPECT_EQ(titles.size(), 1) << titles.join(QStringLiteral(" | "));
    ExpectTabs({QStringLiteral("a1.txt"), QStringLiteral("a2.txt"), QStringLiteral("a3.txt"),
                QStringLiteral("a4.txt")});
    TypeAndSave(QStringLiteral("a4.txt"), QStringLiteral("U"), 4);
}

// Torn off into a floating window and dragged back onto the main window's
// tabs: the floating window goes, and the tab, with its document, joins the
// end of the main window's tabs.
TEST_F(TabsE2e, TabDraggedOutAndBackReturnsToTheMainWindow)
{
    E2eSession &s = *session;
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a4.txt"))));
    const QRect main = s.mainGeometry();
    const QPoint desktop(main.left() / 2, main.top() / 2);
    const QRgb bare = s.pixelAbs(desktop.x(), desktop.y());
    const quint64 floating = TearOffSecondTab();
    ASSERT_NE(floating, 0u);
    // The floating window's only tab: no icon before it, so it starts at
    // the window's left edge.
    const QRect box = s.windowGeometry(floating);
    const QPoint floatingTab = box.topLeft() + QPoint(kTabCentre[0] - 15, kTabY);
    // A point of it clear of the main window, whose bare desktop shows once
    // it goes (it lies wholly on the screen, beside or below the main one).
    const QPoint inside(std::max(box.left() + 300, main.right() + 60),
                        std::min(box.top() + 10, 995));
    ASSERT_NE(s.pixelAbs(inside.x(), inside.y()), bare) << "the floating window shows";

    // Back onto the bare stretch after the main window's last tab.
    ASSERT_TRUE(s.dragAbs(floatingTab, main.topLeft() + QPoint(kTabCentre[2] + 150, kTabY)));
    EXPECT_TRUE(s.waitForNoWindow(FloatingTitle(QStringLiteral("a2.txt"))));
    EXPECT_TRUE(s.waitFor([&] { return s.pixelAbs(inside.x(), inside.y()) == bare; },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("the bare desktop")));
    EXPECT_EQ(s.windowTitles().size(), 1) << s.windowTitles().join(QStringLiteral(" | "));
    ExpectTabs({QStringLiteral("a1.txt"), QStringLiteral("a3.txt"), QStringLiteral("a4.txt"),
                QStringLiteral("a2.txt")});
    TypeAndSave(QStringLiteral("a2.txt"), QStringLiteral("S"), 2);
    EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("a1.txt"))), "file 1\n");
}

// A file dragged from the Workspace panel's Open Files onto another window,
// a floating one: the drop comes from this program, so the group takes it
// and the file's page moves there.
TEST_F(TabsE2e, WorkspaceFileDroppedOnAFloatingWindowMovesItsPageThere)
{
    E2eSession &s = *session;
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a4.txt"))));
    const QRect main = s.mainGeometry();
    const quint64 floating = TearOffSecondTab();
    ASSERT_NE(floating, 0u);
    // Left of the main window, which may cover the rest of it: a press on
    // the main window raises that one.
    s.tool(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), QString::number(floating),
                                       QStringLiteral("0"), QStringLiteral("400")});
    ASSERT_TRUE(s.waitFor([&] { return s.windowGeometry(floating).top() < 600; },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("the moved window")));
    const QRect box = s.windowGeometry(floating);
    const QPoint page((box.left() + main.left()) / 2 + 20, box.top() + 150);
    ASSERT_LT(page.x(), main.left()) << "no room left of the main window";

    // a1.txt, the first row under Open Files, onto the floating page.
    ASSERT_TRUE(s.dragAbs(main.topLeft() + kOpenFilesFirstRow, page));
    EXPECT_TRUE(s.waitForTitle(FloatingTitle(QStringLiteral("a1.txt"))));
    s.clickAbs(page.x(), page.y());
    TypeAndSave(QStringLiteral("a1.txt"), QStringLiteral("R"), 1);
    ExpectTabs({QStringLiteral("a3.txt"), QStringLiteral("a4.txt")});
    EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("a2.txt"))), "file 2\n");
}

} // namespace

// A tab closed in a floating window's title bar leaves its place to the
// caption: a drag from where it was moves the window at once.
TEST_F(TabsE2e, AClosedFloatingTabsPlaceDragsItsWindow)
{
    E2eSession &s = *session;
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a4.txt"))));
    const QRect main = s.mainGeometry();
    const quint64 floating = TearOffSecondTab();
    ASSERT_NE(floating, 0u);
    QRect box = s.windowGeometry(floating);
    const QPoint drop((main.right() + box.right() - 100) / 2, box.center().y());
    ASSERT_TRUE(drop.x() > main.right() && drop.x() < box.right() - 100) << "no room";
    // a3 joins it as its second tab, and Ctrl+W there closes it again.
    ASSERT_TRUE(s.dragAbs(main.topLeft() + QPoint(kTabCentre[1], kTabY), drop));
    ASSERT_TRUE(s.waitForTitle(FloatingTitle(QStringLiteral("a3.txt"))));
    box = s.windowGeometry(floating);
    const QPoint second = box.topLeft() + QPoint(kTabCentre[1] - 15, kTabY);
    s.clickAbs(second.x(), second.y());
    ASSERT_TRUE(s.waitForActiveTitle(FloatingTitle(QStringLiteral("a3.txt"))));
    s.key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(s.waitForTitle(FloatingTitle(QStringLiteral("a2.txt"))));

    ASSERT_TRUE(s.dragAbs(second, second + QPoint(-120, 60)));
    EXPECT_TRUE(s.waitFor([&] {
        return s.windowGeometry(floating).topLeft() == box.topLeft() + QPoint(-120, 60);
    }, 5000, QStringLiteral("the floating window moved")))
        << "at " << s.windowGeometry(floating).x() << "," << s.windowGeometry(floating).y()
        << " from " << box.x() << "," << box.y();
}
