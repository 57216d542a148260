// A tab's file path shows at the left of the status bar while the pointer
// rests on the tab, and goes when the pointer leaves it, also when it leaves
// while a long run holds the input back (the line scan of a large file
// shown as text): the messages that come afterwards show, not the path.
#include "E2eSession.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>

#include <algorithm>

namespace {

QRegularExpression Title(const QString &name)
{
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(name) +
                              QStringLiteral(" - "));
}

// The title-bar tab of note.txt, the first, from the window's left edge.
constexpr int kTabY = 19;
constexpr int kFirstTab = 75;
constexpr int kStatusHeight = 22;
// Sparse: the scan reads it for minutes, the disk holds none of it.
constexpr qint64 kLargeSize = qint64(1) << 40;

class TabPathE2e : public E2eTest
{
protected:
    // The status bar's message field.
    static QImage StatusMessage(const E2eSession &s)
    {
        const QRect main = s.mainGeometry();
        return s.screenshot().copy(main.left() + 4, main.bottom() - kStatusHeight + 2, 420,
                                   kStatusHeight - 4);
    }

    // The colour most pixels of an image have.
    static QRgb Ground(const QImage &image)
    {
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ++counts[image.pixel(x, y)];
        QRgb ground = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most) {
                most = it.value();
                ground = it.key();
            }
        return ground;
    }

    // The words of the mode fields ("Hex ANSI LIT"), cut to their drawn
    // columns. Fields right of them come and go (the recovery mark shows
    // after an edit and goes some time later) and move them sideways, and
    // the progress bar of a scan makes the bar taller, so they are looked
    // for anywhere in the bar's right part, never at one place.
    static QImage ModeWords(const E2eSession &s)
    {
        const QRect main = s.mainGeometry();
        const QImage field = s.screenshot()
                                 .copy(main.right() - 200, main.bottom() - kStatusHeight + 2, 96,
                                       kStatusHeight - 4)
                                 .convertToFormat(QImage::Format_RGB32);
        const QRgb ground = Ground(field);
        int first = field.width(), last = -1;
        for (int x = 0; x < field.width(); ++x)
            for (int y = 0; y < field.height(); ++y)
                if (field.pixel(x, y) != ground) {
                    first = std::min(first, x);
                    last = x;
                    break;
                }
        return last - first < 30 ? QImage() : field.copy(first, 0, last - first + 1, field.height());
    }
    static QImage StatusRight(const E2eSession &s)
    {
        const QRect main = s.mainGeometry();
        return s.screenshot()
            .copy(main.right() - 420, main.bottom() - 2 * kStatusHeight, 420, 2 * kStatusHeight)
            .convertToFormat(QImage::Format_RGB32);
    }
    // Whether `needle` stands pixel for pixel somewhere in `hay`.
    static bool Contains(const QImage &hay, const QImage &needle)
    {
        if (needle.isNull())
            return false;
        for (int oy = 0; oy + needle.height() <= hay.height(); ++oy)
            for (int ox = 0; ox + needle.width() <= hay.width(); ++ox) {
                bool same = true;
                for (int y = 0; same && y < needle.height(); ++y) {
                    const auto *h = reinterpret_cast<const QRgb *>(hay.constScanLine(oy + y)) + ox;
                    const auto *n = reinterpret_cast<const QRgb *>(needle.constScanLine(y));
                    same = std::equal(n, n + needle.width(), h);
                }
                if (same)
                    return true;
            }
        return false;
    }

    // Byte rows well below the caret's row and left of the pointer's
    // resting place: they show what kind of view the page is.
    static QImage PageRows(const E2eSession &s)
    {
        const QRect main = s.mainGeometry();
        return s.screenshot().copy(main.left() + 4, main.top() + 300, 250, 80);
    }

    // Text drawn in the field: pixels of another colour than its ground.
    static bool HasText(const QImage &field)
    {
        if (field.isNull())
            return false;
        const QRgb ground = field.pixel(field.width() - 1, field.height() / 2);
        int n = 0;
        for (int y = 0; y < field.height(); ++y)
            for (int x = 0; x < field.width(); ++x)
                n += field.pixel(x, y) != ground;
        return n > 30;
    }

    // The message field once it shows a text other than `other` and holds
    // still for three looks.
    static QImage NewMessage(E2eSession &s, const QImage &other, const QString &what)
    {
        QImage last;
        int same = 0;
        s.waitFor(
            [&] {
                const QImage now = StatusMessage(s);
                same = now != other && now == last && HasText(now) ? same + 1 : 0;
                last = now;
                return same >= 2;
            },
            E2eSession::DefaultTimeoutMs, what);
        return last;
    }

    // A hex digit over the first byte's high half, and Ctrl+Z: the file as
    // it was, and the undo's message.
    static void TypeAndUndo(E2eSession &s)
    {
        s.type(QStringLiteral("4"));
        s.key(QStringLiteral("ctrl+z"));
    }
};

TEST_F(TabPathE2e, ATabsPathGoesWhenThePointerLeavesAlsoDuringALongRun)
{
    E2eOptions o;
    o.files[QStringLiteral("note.txt")] = "note\n";
    o.args = QStringList{QStringLiteral("note.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("note.txt"))));

    // The large file comes from a second start, as the second tab.
    {
        QFile large(s.file(QStringLiteral("big.bin")));
        ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(kLargeSize));
    }
    s.runBatch({s.file(QStringLiteral("big.bin"))});
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("big.bin"))));

    // What the undo says, with the pointer on the page.
    const QPoint page(300, 300);
    s.moveMouse(page.x(), page.y());
    const QImage opened = NewMessage(s, QImage(), QStringLiteral("the opening's message"));
    // The page in hex as it opened, before any edit brings the recovery mark.
    const QImage hexModes = ModeWords(s);
    ASSERT_FALSE(hexModes.isNull()) << "no mode fields at the status bar's right";
    ASSERT_TRUE(Contains(StatusRight(s), hexModes));
    const QImage hexRows = PageRows(s);
    TypeAndUndo(s);
    const QImage undone = NewMessage(s, opened, QStringLiteral("the undo's message"));

    const QRect main = s.mainGeometry();
    const struct Walk
    {
        const char *name;
        QPoint to; // on the screen
    } walks[] = {
        {"out of the window", main.bottomRight() + QPoint(40, 40)},
        {"onto the page", main.topLeft() + page},
    };
    // The first point lies on the bare screen (1600x1000) beside the window.
    ASSERT_FALSE(main.contains(walks[0].to));
    ASSERT_TRUE(QRect(0, 0, 1600, 1000).contains(walks[0].to));
    for (const Walk &walk : walks) {
        SCOPED_TRACE(walk.name);
        // On the tab the path shows in place of the message.
        s.moveMouse(kFirstTab, kTabY);
        const QImage path = NewMessage(s, undone, QStringLiteral("the tab's path"));

        // Ctrl+Shift+X shows the large file as text: its line scan runs
        // and the modes change. The pointer leaves the tab meanwhile,
        // and Escape ends the scan: the page is hex again.
        s.key(QStringLiteral("ctrl+shift+x"));
        ASSERT_TRUE(s.waitFor([&] { return !Contains(StatusRight(s), hexModes); },
                              E2eSession::DefaultTimeoutMs, QStringLiteral("the scan running")));
        s.moveMouseAbs(walk.to.x(), walk.to.y());
        s.key(QStringLiteral("Escape"));
        ASSERT_TRUE(s.waitFor([&] { return Contains(StatusRight(s), hexModes); },
                              E2eSession::DefaultTimeoutMs,
                              QStringLiteral("the scan cancelled and the modes hex again")));
        EXPECT_TRUE(s.waitFor([&] { return PageRows(s) == hexRows; },
                              E2eSession::DefaultTimeoutMs,
                              QStringLiteral("the page's byte rows as they were")));

        // A later message shows where the path was.
        TypeAndUndo(s);
        EXPECT_TRUE(s.waitFor([&] { return StatusMessage(s) == undone; },
                              E2eSession::DefaultTimeoutMs,
                              QStringLiteral("the undo's message in place of the path")));
        EXPECT_NE(StatusMessage(s), path);
        ASSERT_TRUE(s.running()) << "the program ended";
    }

    // Each undo left the file as it was.
    EXPECT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("big.bin"))));
    EXPECT_EQ(QFileInfo(s.file(QStringLiteral("big.bin"))).size(), kLargeSize);
    EXPECT_EQ(E2eSession::readFile(s.file(QStringLiteral("note.txt"))), QByteArray("note\n"));
    ASSERT_TRUE(s.quit());
    EXPECT_EQ(s.waitForExit(), 0);
}

} // namespace
