// Tabs dragged by the user keep label and page together: after the last of
// four tabs is dragged to the front, each tab shows the document it names,
// typing and saving reach that document, and Ctrl+W closes the one its
// label names; a tab dragged out of every window goes to a floating window
// with its document.
#include "E2eSession.h"

namespace {

// The title-bar tabs of four files named a1.txt to a4.txt: equal labels,
// so equal widths, from the window's left edge (title-bar row at y 19).
constexpr int kTabY = 19;
const int kTabCentre[] = {75, 155, 233, 310};

QRegularExpression Title(const QString &name, bool modified = false)
{
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(name) +
                              (modified ? QStringLiteral("\\*") : QString()) +
                              QStringLiteral(" - "));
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
    const QRect main = s.mainGeometry();
    // Released over the bare desktop below and right of the main window.
    const QPoint from = main.topLeft() + QPoint(kTabCentre[1], kTabY);
    ASSERT_TRUE(s.dragAbs(from, QPoint(main.right() + 150, main.bottom() + 120)));
    const quint64 floating =
        s.waitForWindow(QRegularExpression(QStringLiteral("Orvo Editor - a2\\.txt$")));
    ASSERT_NE(floating, 0u);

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

} // namespace
