// Two tab groups side by side, eight tabs in the left one and two in the
// right, come back at the next start as they were left: each group's tabs
// over its own group in the title bar, and a click on a tab of the right
// group shows that tab's file.
#include "E2eSession.h"

namespace {

// The title bar's row of tabs.
constexpr int kTabY = 19;
// The right group's tabs once the groups share the width.
const int kRightGroupTabCentre[] = {457, 535};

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
        // Window > Vertical Tab Group: b2 to a new group on the right.
        ASSERT_TRUE(s.openMenu(QStringLiteral("alt+w")));
        s.key(QStringLiteral("v"));
        ASSERT_TRUE(Shows(s, kRightGroupTabCentre[0], QStringLiteral("b2.txt")));
        // b1, second in the Window menu's list, then Window > Next Tab Group
        // (the second item whose letter is N) moves it after b2.
        ASSERT_TRUE(s.openMenu(QStringLiteral("alt+w")));
        s.key(QStringLiteral("2"));
        ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("b1.txt"))));
        ASSERT_TRUE(s.openMenu(QStringLiteral("alt+w")));
        s.keys({QStringLiteral("n"), QStringLiteral("n"), QStringLiteral("Return")});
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
    // The left group keeps its own current page.
    s.click(300, 300);
    EXPECT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("a8.txt")), 5000));
}

} // namespace
