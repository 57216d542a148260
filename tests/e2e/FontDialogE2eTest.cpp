// Options > Fonts as a user meets it: the font dialog of the editor font
// opens on the font's own style, so OK without a change leaves the editor's
// text drawn as it was (upright, not slanted).
#include "E2eSession.h"

#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QThread>

#include <functional>

namespace {

class FontDialogE2e : public E2eTest
{
protected:
    // The first line's text right of the caret, as the screen shows it.
    static QImage FirstLine(const E2eSession &s)
    {
        const QRect main = s.mainGeometry();
        return s.screenshot().copy(main.left() + 75, main.top() + 94, 150, 22);
    }

    // The same image twice in a row: nothing is being painted.
    static QImage SettledFirstLine(E2eSession &s)
    {
        QImage last;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            const QImage now = FirstLine(s);
            if (now == last)
                return now;
            last = now;
            QThread::msleep(200);
        }
        return last;
    }
};

TEST_F(FontDialogE2e, OkOnTheEditorFontKeepsItsStyle)
{
    E2eOptions o;
    o.files[QStringLiteral("n.txt")] = "needle text\n";
    o.args = QStringList{QStringLiteral("n.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(QRegularExpression(QStringLiteral("^n\\.txt - "))));
    const QImage before = SettledFirstLine(s);

    // Tools > Options: Alt+O opens Format, five menus to the right is
    // Tools, whose last entry is Options.
    const int closed = s.visibleWindows();
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+o")));
    s.keys({QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Right"),
            QStringLiteral("Right"), QStringLiteral("Right"), QStringLiteral("Up"),
            QStringLiteral("Return")});
    const QRegularExpression options(QStringLiteral("^Options$"));
    const quint64 dialog = s.waitForDialog(options);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() == closed + 1; }, 5000,
                          QStringLiteral("the menus to close")));
    const QRect client = s.clientRect(dialog);
    ASSERT_FALSE(client.isEmpty());
    // The Fonts page from the list of pages, then the text editor's font
    // (both again when no font dialog came).
    const QRegularExpression fontDialog(QStringLiteral("^Select Default Text Editor Font$"));
    ASSERT_TRUE(s.actOnDialog(
        dialog,
        [&] {
            return s.clickAbs(client.left() + 20, client.top() + 119) &&
                   s.clickAbs(client.left() + 450, client.top() + 97);
        },
        [&] { return s.findWindow(fontDialog, E2eSession::Kind::Dialog) != 0; },
        QStringLiteral("the font dialog to open")));
    const quint64 font = s.waitForDialog(fontDialog);
    ASSERT_NE(font, 0u);
    // OK without a change, then OK on the options.
    ASSERT_TRUE(s.closeDialog(font, {QStringLiteral("Return")}));
    // OK is the first of the three buttons at the lower right.
    ASSERT_TRUE(s.clickInDialog(
        dialog, QPoint(client.width() - 217, client.height() - 20),
        [&] { return !s.isViewable(dialog); }, QStringLiteral("OK to close the options")));
    ASSERT_TRUE(s.waitForNoWindow(options));

    EXPECT_TRUE(s.waitFor([&] { return FirstLine(s) == before; }, 5000,
                          QStringLiteral("the text drawn as before")))
        << s.saveScreenshot(QStringLiteral("restyled"));
}

} // namespace
