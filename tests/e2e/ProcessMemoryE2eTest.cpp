// A running process opened as a user opens it: File > Open Process, the
// child picked by typing its name, its memory on the page, Find on it, and
// the Process panel marking the heap under the caret.
#include "E2eSession.h"
#include "MemChild.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace {

class ProcessMemoryE2e : public E2eTest
{
protected:
    // The helper under a name of this case's own, so that no other test's
    // child can be picked by mistake.
    static QString ChildCopy(const E2eSession &s)
    {
        const QString copy = s.file(QStringLiteral("orvo_e2e_child"));
        QFile::copy(MemChild::Path(), copy);
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return copy;
    }

    // A column of the Process panel's graph, at the lower left of the
    // window where the output panels dock.
    static QImage GraphStrip(const E2eSession &s)
    {
        const QRect main = s.mainGeometry();
        return s.screenshot().copy(main.left() + 40, main.top() + main.height() / 2, 8,
                                   main.height() / 2 - 40);
    }
};

} // namespace

TEST_F(ProcessMemoryE2e, OpenProcessShowsFindsAndFollowsTheChild)
{
    E2eSession s;
    ASSERT_TRUE(s.started()) << s.error();
    MemChild child({}, ChildCopy(s));
    ASSERT_TRUE(child.Ok()) << child.Error();

    // File > Open Process ("p" is shared, so Return takes it); the list
    // takes the keys: typing the name picks the row, Return opens it.
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+f")));
    s.keys({QStringLiteral("p"), QStringLiteral("Return")});
    ASSERT_TRUE(s.waitForWindow(QRegularExpression(QStringLiteral("^Open Process$")), 20000));
    s.type(QStringLiteral("orvo_e2e_child"));
    s.key(QStringLiteral("Return"));
    const QString title = QStringLiteral("Process: orvo_e2e_child (%1)").arg(child.pid);
    ASSERT_TRUE(s.waitForActiveTitle(
        QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(title))))
        << s.activeTitle();

    // Find the marker's bytes (the hex page finds hex); the selection
    // copies as the marker's text.
    QString hex;
    for (char c : child.marker)
        hex += QString::asprintf("%02X ", unsigned(uchar(c)));
    s.keys({QStringLiteral("ctrl+Home"), QStringLiteral("ctrl+f"), QStringLiteral("ctrl+a")});
    s.type(hex.trimmed());
    s.key(QStringLiteral("Return"));
    s.setClipboard(QStringLiteral("before"));
    EXPECT_TRUE(s.waitFor(
        [&] {
            s.key(QStringLiteral("Escape"));
            s.key(QStringLiteral("ctrl+c"));
            return s.clipboard() == QString::fromLatin1(child.marker);
        },
        20000, QStringLiteral("the marker found and copied")))
        << s.clipboard();

    // View > Output > Process (the eighth entry).
    const int closed = s.visibleWindows();
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+v")));
    s.key(QStringLiteral("o"));
    ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() > closed + 1; }, 5000,
                          QStringLiteral("the Output menu")));
    for (int i = 0; i < 7; ++i)
        s.key(QStringLiteral("Down"));
    s.key(QStringLiteral("Return"));
    ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() == closed; }, 5000,
                          QStringLiteral("the menus to close")));

    // The graph marks the heap under the caret: the mark moves with it.
    QImage atMarker;
    ASSERT_TRUE(s.waitFor(
        [&] {
            atMarker = GraphStrip(s);
            return atMarker == GraphStrip(s);
        },
        5000, QStringLiteral("the panel to settle")));
    s.key(QStringLiteral("ctrl+End"));
    EXPECT_TRUE(s.waitFor([&] { return GraphStrip(s) != atMarker; }, 5000,
                          QStringLiteral("the mark to follow the caret to the end")));
    const QImage atEnd = GraphStrip(s);
    s.key(QStringLiteral("ctrl+Home"));
    EXPECT_TRUE(s.waitFor([&] { return GraphStrip(s) != atEnd; }, 5000,
                          QStringLiteral("the mark to follow the caret to the start")));

    // The table lists the heaps: a clicked row copies as one heap, address
    // in groups of four hex digits, then its size, start and flags.
    const QRegularExpression heapRow(
        QStringLiteral("^[0-9A-F]{4}( [0-9A-F]{4}){2,3}h\\t[0-9A-F]+h\\t"));
    const QRect main = s.mainGeometry();
    QString copied;
    for (int y = main.height() - 260; y < main.height() - 40 && !heapRow.match(copied).hasMatch();
         y += 8) {
        s.setClipboard(QStringLiteral("none"));
        s.click(main.width() / 3, y);
        s.key(QStringLiteral("ctrl+c"));
        s.waitFor([&] { return (copied = s.clipboard()) != QLatin1String("none"); }, 1500,
                  QString());
    }
    EXPECT_TRUE(heapRow.match(copied).hasMatch()) << copied;
    EXPECT_TRUE(copied.contains(QStringLiteral("Committed"))) << copied;
    s.saveScreenshot(QStringLiteral("process-panel"));
}
