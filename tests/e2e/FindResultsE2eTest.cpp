// Find Results as a user meets it across pages: the panel always shows the
// results of the page in front, also when it was hidden while the pages
// were switched and is shown again from the View menu.
#include "E2eSession.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace {

QRegularExpression DocumentTitle(const QString &name)
{
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(name) +
                              QStringLiteral(" - "));
}

class FindResultsE2e : public E2eTest
{
protected:
    // Find All of the text from the find bar (Alt+A); the results' grid
    // takes the keys, Ctrl+C copies the current row and Escape hides the
    // panel again.
    static void FindAll(E2eSession &s, const QString &text, const QString &row)
    {
        s.setClipboard(QStringLiteral("before"));
        s.keys({QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+f"), QStringLiteral("ctrl+a")});
        s.type(text);
        s.key(QStringLiteral("alt+a"));
        // The hits come from a worker: Ctrl+C until the grid has its row.
        EXPECT_TRUE(s.waitFor(
            [&] {
                s.key(QStringLiteral("ctrl+c"));
                return s.clipboard() == row;
            },
            E2eSession::DefaultTimeoutMs, QStringLiteral("the copy of ") + row))
            << text;
        s.key(QStringLiteral("Escape"));
    }

    // The copied row of the grid's first hit, clicked as a user clicks it:
    // the rows lie between the panel's header and its bottom, so the points
    // go down until a click copies one. Empty when none does.
    static QString ClickedRow(E2eSession &s)
    {
        const QRect main = s.mainGeometry();
        for (int y = main.height() - 250; y < main.height() - 120; y += 6) {
            s.setClipboard(QStringLiteral("none"));
            s.click(120, y);
            s.key(QStringLiteral("ctrl+c"));
            QString copied;
            s.waitFor(
                [&] {
                    copied = s.clipboard();
                    return copied != QLatin1String("none");
                },
                1500, QString());
            if (copied.startsWith(QLatin1String("Line ")))
                return copied;
        }
        return QString();
    }

    // The status bar's message field (left of the position field), as it
    // shows on the screen.
    static QImage StatusMessage(const E2eSession &s)
    {
        const QRect main = s.mainGeometry();
        return s.screenshot().copy(main.left() + 4, main.bottom() - kStatusHeight + 2, 240,
                                   kStatusHeight - 4);
    }
    static constexpr int kStatusHeight = 22;
};

TEST_F(FindResultsE2e, ShownAfterSwitchingPagesItShowsTheCurrentPagesResults)
{
    E2eOptions o;
    o.files[QStringLiteral("apples.txt")] = "an apple\nno\ntwo apples\n";
    o.files[QStringLiteral("pears.txt")] = "pear\nno\nno\npear tree\n";
    o.args = QStringList{QStringLiteral("apples.txt"), QStringLiteral("pears.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("pears.txt"))));
    FindAll(s, QStringLiteral("pear"), QStringLiteral("Line 1\t4h\tpear"));

    // The other page: its own results, then the panel hidden.
    s.key(QStringLiteral("ctrl+shift+Tab"));
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("apples.txt"))));
    FindAll(s, QStringLiteral("apple"), QStringLiteral("Line 1\t5h\tan apple"));

    // Back to the first page while the panel is hidden, then View > Output >
    // Find Results (the third entry).
    s.key(QStringLiteral("ctrl+Tab"));
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("pears.txt"))));
    const int closed = s.visibleWindows();
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+v")));
    s.key(QStringLiteral("o"));
    ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() > closed + 1; }, 5000,
                          QStringLiteral("the Output menu")));
    s.keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() == closed; }, 5000,
                          QStringLiteral("the menus to close")));

    const QString row = ClickedRow(s);
    EXPECT_TRUE(row.endsWith(QLatin1String("pear")) || row.endsWith(QLatin1String("pear tree")))
        << "the shown rows: " << row;
}

// A second Find All on the same page, after Escape hid the results, shows
// them again with the grid taking the keys.
TEST_F(FindResultsE2e, EachFindAllShowsTheResultsAgain)
{
    E2eOptions o;
    o.files[QStringLiteral("pears.txt")] = "pear\nno\nno\npear tree\n";
    o.args = QStringList{QStringLiteral("pears.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("pears.txt"))));
    FindAll(s, QStringLiteral("pear"), QStringLiteral("Line 1\t4h\tpear"));
    FindAll(s, QStringLiteral("tree"), QStringLiteral("Line 4\t4h\tpear tree"));
}

// Replace All from the find bar reports its count in the status bar and
// gives the Find Results grid the keys. Another window taking the focus
// and giving it back reactivates the main window and refocuses the grid:
// the message stays.
TEST_F(FindResultsE2e, ReplaceAllMessageStaysAfterTheWindowIsReactivated)
{
    E2eOptions o;
    o.files[QStringLiteral("abc.txt")] = "abc\nxx abc\nabc abc\n";
    o.args = QStringList{QStringLiteral("abc.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("abc.txt"))));
    const QImage idle = StatusMessage(s);

    s.keys({QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+f"), QStringLiteral("ctrl+a")});
    s.type(QStringLiteral("abc"));
    s.keys({QStringLiteral("ctrl+r"), QStringLiteral("ctrl+a")});
    s.type(QStringLiteral("Q"));
    s.key(QStringLiteral("alt+r"));
    const QRegularExpression modified(QStringLiteral("^abc\\.txt\\* - "));
    ASSERT_TRUE(s.waitForActiveTitle(modified));
    // The message, once the field stops changing.
    QImage replaced;
    ASSERT_TRUE(s.waitFor(
        [&] {
            const QImage now = StatusMessage(s);
            const bool settled = now == replaced && now != idle;
            replaced = now;
            return settled;
        },
        E2eSession::DefaultTimeoutMs, QStringLiteral("the replace message")));

    // Another X client takes the focus, then goes and gives it back.
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), s.display());
    other.setProcessEnvironment(env);
    other.start(QStringLiteral("xmessage"),
                {QStringLiteral("-title"), QStringLiteral("Other"), QStringLiteral("other")});
    ASSERT_TRUE(other.waitForStarted(10000));
    EXPECT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^Other$"))));
    other.kill();
    other.waitForFinished(10000);
    ASSERT_TRUE(s.waitForActiveTitle(modified));

    // The grid's late focus-in comes with the activation: the field keeps
    // the message while one looks.
    QElapsedTimer looked;
    looked.start();
    bool overwritten = false;
    while (!overwritten && looked.elapsed() < 2000)
        overwritten = StatusMessage(s) != replaced;
    EXPECT_FALSE(overwritten) << s.saveScreenshot(QStringLiteral("overwritten"));
    s.key(QStringLiteral("ctrl+s"));
    EXPECT_TRUE(s.waitForFile(s.file(QStringLiteral("abc.txt")), "Q\nxx Q\nQ Q\n"));
}

} // namespace
