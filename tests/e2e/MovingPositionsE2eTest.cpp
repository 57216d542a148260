// Positions that move with their bytes, on the user's paths: a window split
// in two halves, each with its own caret, one half typing while the other's
// caret stays on its byte; and a bookmark set with its shortcut that the
// "next bookmark" key still finds on its byte after text typed before it.
// Checked by the bytes saved and by a second character typed where the
// other caret or the bookmark must be.
#include "E2eSession.h"

#include <QImage>
#include <QRegularExpression>

#include <memory>

namespace {

QRegularExpression DocumentTitle(const QString &name, bool modified)
{
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(name) +
                              (modified ? QStringLiteral("\\*") : QString()) +
                              QStringLiteral(" - "));
}

class MovingPositionsE2e : public E2eTest
{
protected:
    // The program on one file of `bytes`, its page in front.
    void Start(const QString &name, const QByteArray &bytes)
    {
        E2eOptions o;
        o.files[name] = bytes;
        o.args = QStringList{name};
        session = std::make_unique<E2eSession>(o);
        ASSERT_TRUE(session->started()) << session->error();
        ASSERT_TRUE(session->waitForActiveTitle(DocumentTitle(name, false)));
    }
    std::unique_ptr<E2eSession> session;
};

// Lines of the same length, so that the first line's bytes are the first
// columns of the page.
QByteArray Lines()
{
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1 of the text for the moving positions\n")
                    .arg(i, 3, 10, QLatin1Char('0'))
                    .toLatin1();
    return text;
}

// Shows more than one colour: something is painted there.
bool Painted(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return true;
    return false;
}

// Home, then Right `count` times: the caret on byte `count` of the first line.
QStringList ToByte(int count)
{
    QStringList keys{QStringLiteral("ctrl+Home")};
    for (int i = 0; i < count; ++i)
        keys << QStringLiteral("Right");
    return keys;
}

TEST_F(MovingPositionsE2e, TypingInOneHalfOfASplitWindowKeepsTheOtherCaretOnItsByte)
{
    const QByteArray original = Lines();
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("split.txt"), original));
    E2eSession &s = *session;
    const QRect client = s.clientRect(s.mainWindow());
    ASSERT_FALSE(client.isEmpty());
    // Points in the page's text, left of the docks: the upper half of the
    // window's height holds the split half, the lower the main one.
    const QPoint top(client.width() / 4, client.height() * 30 / 100);
    const QPoint bottom(client.width() / 4, client.height() * 80 / 100);
    // Where the lower half shows once the window splits.
    const QRect lower(client.left(), client.top() + client.height() * 55 / 100,
                      client.width() * 2 / 5, client.height() * 30 / 100);
    // The page's lines painted there before the split.
    QImage whole;
    ASSERT_TRUE(s.waitFor(
        [&] {
            whole = s.screenshot().copy(lower);
            return Painted(whole);
        },
        E2eSession::DefaultTimeoutMs, QStringLiteral("the page's lines")));
    const int windows = s.visibleWindows();

    // Window > Split Window by its menu keys ("s" picks the first of the
    // items whose letter is S, Return carries it out).
    ASSERT_TRUE(s.openMenu(QStringLiteral("alt+w")));
    s.keys({QStringLiteral("s"), QStringLiteral("Return")});
    ASSERT_TRUE(s.waitFor(
        [&] { return s.visibleWindows() == windows && s.screenshot().copy(lower) != whole; },
        E2eSession::DefaultTimeoutMs, QStringLiteral("the page split in two halves")));

    // The upper half's caret on byte 20, the lower half's on byte 5; the
    // lower half types two bytes there, before the upper caret.
    s.click(top.x(), top.y());
    s.keys(ToByte(20));
    s.click(bottom.x(), bottom.y());
    s.keys(ToByte(5));
    s.type(QStringLiteral("AB"));
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("split.txt"), true)));

    // Back to the upper half without moving its caret: a turn of the wheel
    // over it gives it the keys (a click would place the caret).
    s.click(top.x(), top.y(), 4);
    // Its caret moved with its byte: "Z" goes before the byte that was 20th.
    s.type(QStringLiteral("Z"));
    s.key(QStringLiteral("ctrl+s"));
    const QByteArray expected =
        original.left(5) + "AB" + original.mid(5, 15) + "Z" + original.mid(20);
    EXPECT_TRUE(s.waitForFile(s.file(QStringLiteral("split.txt")), expected))
        << "saved: " << E2eSession::readFile(s.file(QStringLiteral("split.txt"))).left(80).constData();
}

TEST_F(MovingPositionsE2e, NextBookmarkFindsItsByteAfterTextTypedBeforeIt)
{
    const QByteArray original = Lines();
    ASSERT_NO_FATAL_FAILURE(Start(QStringLiteral("marks.txt"), original));
    E2eSession &s = *session;

    // Ctrl+F2 sets a bookmark on byte 30; three bytes typed at the start
    // move it to byte 33.
    s.keys(ToByte(30));
    s.key(QStringLiteral("ctrl+F2"));
    s.key(QStringLiteral("ctrl+Home"));
    s.type(QStringLiteral("XYZ"));
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("marks.txt"), true)));

    // From the start, F2 selects the bookmark's byte where it went; "#"
    // typed over the selection takes that byte's place.
    s.key(QStringLiteral("ctrl+Home"));
    s.key(QStringLiteral("F2"));
    s.type(QStringLiteral("#"));
    s.key(QStringLiteral("ctrl+s"));
    const QByteArray expected = "XYZ" + original.left(30) + "#" + original.mid(31);
    EXPECT_TRUE(s.waitForFile(s.file(QStringLiteral("marks.txt")), expected))
        << "saved: " << E2eSession::readFile(s.file(QStringLiteral("marks.txt"))).left(80).constData();
}

} // namespace
