// Template results exported from their context menu, and Find in Files as a
// user meets it on a slow folder: Escape stops the search, and the results
// panel shows when a search ends even when it was hidden meanwhile.
#include "E2eSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QThread>

#include <functional>

namespace {

QRegularExpression DocumentTitle(const QString &name)
{
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(name) +
                              QStringLiteral(" - "));
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Polls a condition without counting a miss as a failure.
bool Poll(const std::function<bool()> &condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(40);
    }
    return true;
}

// The CPU time the program has used, in clock ticks.
long long CpuTicks(const E2eSession &s)
{
    const QList<QByteArray> fields =
        ReadAll(QStringLiteral("/proc/%1/stat").arg(s.pid())).split(' ');
    return fields.size() > 15 ? fields[13].toLongLong() + fields[14].toLongLong() : -1;
}

class ResultsAndFindE2e : public E2eTest
{
protected:
    // A row of a grid, found as a user finds it: clicks up a column from
    // below the rows until Ctrl+C copies a row that passes the check (from
    // below, a click on the header never finds a row selected before); the
    // point clicked, or a null point.
    static QPoint ClickRow(E2eSession &s, int x, int fromY, int toY,
                           const std::function<bool(const QString &)> &wanted)
    {
        for (int y = toY; y > fromY; y -= 6) {
            s.setClipboard(QStringLiteral("none"));
            s.click(x, y);
            s.key(QStringLiteral("ctrl+c"));
            QString copied;
            Poll(
                [&] {
                    copied = s.clipboard();
                    return copied != QLatin1String("none");
                },
                1000);
            if (wanted(copied))
                return QPoint(x, y);
        }
        return QPoint();
    }

    // Replaces the text of the focused box, and checks by copying it back:
    // the box may still take its text from the history meanwhile, so the
    // text goes in once more when it did not stay.
    static void Fill(E2eSession &s, const QString &text)
    {
        for (int attempt = 0; attempt < 2; ++attempt) {
            s.key(QStringLiteral("ctrl+a"));
            s.type(text);
            s.setClipboard(QStringLiteral("none"));
            s.keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")});
            if (Poll([&] { return s.clipboard() == text; }, 3000))
                return;
        }
        ADD_FAILURE() << "the box did not keep " << text.toStdString();
    }

    // Ctrl+Shift+F, the folder typed into the "in Files" box (clicked: the
    // bar's second row above the status bar) and the text into the find
    // box, then Return.
    static void FindInFiles(E2eSession &s, const QString &folder, const QString &text)
    {
        const QRect main = s.mainGeometry();
        // The bar's rows above the status bar, on the screen.
        const QRect rows(main.left(), main.bottom() - 80, main.width(), 70);
        const QImage before = s.screenshot().copy(rows);
        s.key(QStringLiteral("ctrl+shift+f"));
        // The bar's boxes once it shows and the folder box has filled in
        // from the history: its rows changed and hold still. A blinking
        // caret flips the rows between two frames, so a frame equal to
        // either of the two before it counts as still.
        QImage last, earlier;
        s.waitFor(
            [&] {
                const QImage now = s.screenshot().copy(rows);
                const bool still = now != before && (now == last || now == earlier);
                earlier = last;
                last = now;
                return still;
            },
            E2eSession::DefaultTimeoutMs, QStringLiteral("the Find in Files bar"));
        s.click(170, main.height() - 35);
        Fill(s, folder);
        s.key(QStringLiteral("ctrl+shift+f"));
        Fill(s, text);
        s.key(QStringLiteral("Return"));
    }

    // Whether the program keeps working: its CPU time grows over a while
    // (a tick is 10 ms; more than a quarter of a core).
    static bool Busy(const E2eSession &s, int ms)
    {
        const long long before = CpuTicks(s);
        Poll([] { return false; }, ms);
        return CpuTicks(s) - before > ms / 40;
    }
};

// Export CSV... and Export XML... of the results' context menu ask for the
// file and write it.
TEST_F(ResultsAndFindE2e, TemplateResultsExportFromTheContextMenu)
{
    E2eOptions o;
    o.files[QStringLiteral("t.bt")] = "int a;\nshort b;\n";
    o.files[QStringLiteral("data.bin")] = QByteArray("\x01\0\0\0\x02\0", 6);
    o.args = QStringList{QStringLiteral("data.bin"), QStringLiteral("-template:t.bt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("data.bin"))));
    // The results lie under the page, in its lower half.
    const QRect main = s.mainGeometry();
    QPoint row;
    ASSERT_TRUE(s.waitFor(
        [&] {
            row = ClickRow(s, 40, main.height() / 2, main.height() - 60,
                           [](const QString &t) { return t.startsWith(QLatin1String("a\t1\t")); });
            return !row.isNull();
        },
        E2eSession::DefaultTimeoutMs, QStringLiteral("the row of a")));

    struct Case
    {
        const char *mnemonic;
        const char *title;
        const char *name;
        QByteArray start;
    };
    const Case cases[] = {
        {"v", "^Export CSV File$", "out.csv", "Name,Value,Start,Size,Type,Color,Comment\r\na,1,"},
        {"m", "^Export XML File$", "out.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"},
    };
    for (const Case &c : cases) {
        const int closed = s.visibleWindows();
        s.click(row.x(), row.y(), 3);
        ASSERT_TRUE(s.waitFor([&] { return s.visibleWindows() > closed; }, 5000,
                              QStringLiteral("the results menu")));
        s.key(QString::fromLatin1(c.mnemonic));
        const QRegularExpression title(QString::fromLatin1(c.title));
        const quint64 dialog = s.waitForDialog(title);
        ASSERT_NE(dialog, 0u) << c.title;
        const QString path = s.file(QString::fromLatin1(c.name));
        s.key(QStringLiteral("ctrl+a"));
        ASSERT_TRUE(s.typeInDialog(dialog, path));
        ASSERT_TRUE(s.closeDialog(dialog, {QStringLiteral("Return")}));
        EXPECT_TRUE(s.waitFor([&] { return ReadAll(path).startsWith(c.start); },
                              E2eSession::DefaultTimeoutMs, QString::fromLatin1(c.name)))
            << ReadAll(path).toStdString();
        ASSERT_TRUE(s.waitForNoWindow(title));
    }
}

// A folder with a hit and a large empty file takes a while: Escape stops
// the search at once, wherever the keys are, the results panel or a page.
TEST_F(ResultsAndFindE2e, EscapeStopsARunningFindInFiles)
{
    E2eOptions o;
    o.files[QStringLiteral("n.txt")] = "needle text\n";
    o.files[QStringLiteral("slow/a.txt")] = "needle first\n";
    o.args = QStringList{QStringLiteral("n.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    {
        QFile big(s.file(QStringLiteral("slow/big.bin")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(64) << 30)); // sparse: nothing on disk
    }
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("n.txt"))));
    FindInFiles(s, s.file(QStringLiteral("slow")), QStringLiteral("needle"));
    ASSERT_TRUE(s.waitFor([&] { return Busy(s, 500); }, E2eSession::DefaultTimeoutMs,
                          QStringLiteral("the search to run")));
    // The key goes to the main window once the dialog has handed the focus back.
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("n.txt"))));
    s.key(QStringLiteral("Escape"));
    EXPECT_TRUE(s.waitFor([&] { return !Busy(s, 1000); }, 10000,
                          QStringLiteral("the search to stop")))
        << s.saveScreenshot(QStringLiteral("still-searching"));
}

// Find in Files on a folder that takes a while, its hit in the file after
// the large one and its results panel hidden (Escape) since the search
// before: the panel shows with the rows when the search ends.
TEST_F(ResultsAndFindE2e, FindInFilesShowsItsHiddenPanelWhenItEnds)
{
    E2eOptions o;
    o.files[QStringLiteral("n.txt")] = "needle text\n";
    o.files[QStringLiteral("slow/z.txt")] = "needle first\n";
    o.args = QStringList{QStringLiteral("n.txt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    {
        QFile big(s.file(QStringLiteral("slow/a.bin")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(1) << 30)); // sparse: nothing on disk
    }
    ASSERT_TRUE(s.waitForActiveTitle(DocumentTitle(QStringLiteral("n.txt"))));
    const QRect main = s.mainGeometry();
    // The rows of the panel under the page, once the search has ended.
    auto rowsShown = [&] {
        if (Busy(s, 300))
            return false;
        return !ClickRow(s, 120, main.height() - 250, main.height() - 120,
                         [](const QString &t) { return t.contains(QLatin1String("needle first")); })
                    .isNull();
    };
    FindInFiles(s, s.file(QStringLiteral("slow")), QStringLiteral("needle"));
    ASSERT_TRUE(s.waitFor(rowsShown, 60000, QStringLiteral("the first search's rows")));
    // The grid has the keys: Escape hides the panel.
    s.key(QStringLiteral("Escape"));
    ASSERT_TRUE(s.waitFor(
        [&] {
            return ClickRow(s, 120, main.height() - 250, main.height() - 120,
                            [](const QString &t) {
                                return t.contains(QLatin1String("needle first"));
                            })
                .isNull();
        },
        E2eSession::DefaultTimeoutMs, QStringLiteral("the panel to hide")));

    FindInFiles(s, s.file(QStringLiteral("slow")), QStringLiteral("needle"));
    EXPECT_TRUE(s.waitFor(rowsShown, 60000, QStringLiteral("the second search's rows")));
}

} // namespace
