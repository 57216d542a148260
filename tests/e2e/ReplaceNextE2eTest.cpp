// Search > Replace Next from the menu bar while the find bar is open in
// find mode: the hit is replaced with the replace value typed earlier, and
// the bytes reach the disk.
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
    // The editor takes the keys again, the caret at the start.
    ASSERT_TRUE(s.clickMainWindow());
    s.key(QStringLiteral("ctrl+Home"));
    // Search > Replace Next: the first press selects the hit, the second
    // replaces it.
    for (int press = 0; press < 2; ++press) {
        const int closed = s.visibleWindows();
        ASSERT_TRUE(s.openMenu(QStringLiteral("alt+r")));
        s.key(QStringLiteral("e"));
        ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() == closed; }, 5000,
                              QStringLiteral("the menu to close")));
    }
    s.key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(s.waitForFile(s.file(QStringLiteral("words.txt")), "omega beta alpha\n"))
        << E2eSession::readFile(s.file(QStringLiteral("words.txt"))).toStdString();
}

} // namespace
