// Two tab groups side by side, eight tabs in the left one and two in the
// right, come back at the next start as they were left: each group's tabs
// over its own group in the title bar, and a click on a tab of the right
// group shows that tab's file.
#include "E2eSession.h"

namespace {

// Title-bar tabs of equally long names, from the window's left edge.
constexpr int kTabY = 19;
int TabCentre(int place)
{
    return 75 + place * 78;
}
// In the right-hand band of the group's page area: a drop there makes a
// new group to the right.
const QPoint kSplitRight(780, 400);
// The right group's tabs once the groups share the width; beyond them the
// bare caption, where a dropped tab joins that group.
const int kRightGroupTabCentre[] = {457, 535};
const QPoint kAfterRightGroupTabs(640, kTabY);

QRegularExpression Title(const QString &name)
{
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(name) +
                              QStringLiteral(" - "));
}

// The file a click on a place of the title bar shows.
bool Shows(E2eSession &s, int x, const QString &name)
{
    s.click(x, kTabY);
    return s.waitForActiveTitle(Title(name), 5000);
}

class RestoredGroupsE2e : public E2eTest
{
};

TEST_F(RestoredGroupsE2e, RightGroupTabsShowAndTakeClicksAfterARestart)
{
    E2eOptions o;
    QStringList names;
    for (int i = 1; i <= 8; ++i)
        names << QStringLiteral("a%1.txt").arg(i);
    names << QStringLiteral("b1.txt") << QStringLiteral("b2.txt");
    for (const QString &name : names) {
        o.files[name] = (name + QLatin1Char('\n')).toUtf8();
        o.args << name;
    }
    E2eSession first(o);
    {
        E2eSession &s = first;
        ASSERT_TRUE(s.started()) << s.error();
        ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("b2.txt"))));
        // b2 to a new group on the right, b1 after it.
        ASSERT_TRUE(s.drag(QPoint(TabCentre(9), kTabY), kSplitRight));
        ASSERT_TRUE(Shows(s, kRightGroupTabCentre[0], QStringLiteral("b2.txt")));
        ASSERT_TRUE(s.drag(QPoint(TabCentre(8), kTabY), kAfterRightGroupTabs));
        ASSERT_TRUE(Shows(s, kRightGroupTabCentre[1], QStringLiteral("b1.txt")));
        ASSERT_TRUE(Shows(s, kRightGroupTabCentre[0], QStringLiteral("b2.txt")));
        ASSERT_TRUE(s.quit());
        ASSERT_EQ(s.waitForExit(), 0);
    }
    o.home = first.home();
    o.args.clear();
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("b2.txt"))));
    s.saveScreenshot(QStringLiteral("restored-groups.png"));
    EXPECT_TRUE(Shows(s, kRightGroupTabCentre[1], QStringLiteral("b1.txt")));
    EXPECT_TRUE(Shows(s, kRightGroupTabCentre[0], QStringLiteral("b2.txt")));
    // The left group's first tab is still where it was.
    EXPECT_TRUE(Shows(s, TabCentre(0), QStringLiteral("a1.txt")));
}

} // namespace
