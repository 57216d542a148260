// Search > Replace Next from the menu bar (Alt+R, then E) while the find bar
// is open in find mode: the first press finds the hit, the second replaces
// it with the replace value typed earlier, and the bytes reach the disk.
// After the first press the keys are in the bar's find box, where Alt+R
// must still open the Search menu.
#include "E2eSession.h"

#include <QRegularExpression>

namespace {

class ReplaceNextE2e : public E2eTest
{
};

TEST_F(ReplaceNextE2e, ReplaceNextFromTheMenuWithTheFindBarInFindMode)
{
    E2eOptions o;
    o.files[QStringLiteral("words.txt")] = "alpha beta alpha\n";
    o.args = QStringList{QStringLiteral("words.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^words\\.txt - "))));
    // The value to find, then the replace value in the replace mode, then
    // back to the find mode: the bar stays open with both.
    s.keys({QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+f")});
    s.type(QStringLiteral("alpha"));
    s.key(QStringLiteral("ctrl+r"));
    s.type(QStringLiteral("omega"));
    s.key(QStringLiteral("ctrl+f"));
    // The editor takes the keys again, the caret at the first "alpha" and
    // nothing selected.
    ASSERT_TRUE(s.clickMainWindow());
    s.keys({QStringLiteral("ctrl+Home"), QStringLiteral("Right"), QStringLiteral("Left")});
    // Search > Replace Next replaces the next hit each time: the first
    // press from the editor, the second from the find box, which the first
    // left with the keys. Each result is saved and read back.
    const QByteArray expected[2] = {"omega beta alpha\n", "omega beta omega\n"};
    for (int press = 0; press < 2; ++press) {
        const int closed = s.visibleWindows();
        ASSERT_TRUE(s.openMenu(QStringLiteral("alt+r"))) << "press " << press;
        s.key(QStringLiteral("e"));
        ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() == closed; }, 5000,
                              QStringLiteral("the menu to close")));
        ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^words\\.txt\\* - "))));
        s.key(QStringLiteral("ctrl+s"));
        EXPECT_TRUE(s.waitForFile(s.file(QStringLiteral("words.txt")), expected[press]))
            << "press " << press << ": "
            << E2eSession::readFile(s.file(QStringLiteral("words.txt"))).toStdString();
        ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^words\\.txt - "))));
    }
}

} // namespace
