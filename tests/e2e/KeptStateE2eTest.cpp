// What a user's session keeps and asks across starts: a kill keeps the
// recent files and the window as they were last left; a duplicated window
// and a file named again on the command line come back without a question.
#include "E2eSession.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QtEndian>

#include <csignal>

#include <sys/types.h>

namespace {

QRegularExpression Title(const QString &name, bool modified = false)
{
    return QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(name) +
                              (modified ? QStringLiteral("\\*") : QString()) +
                              QStringLiteral(" - "));
}

// The settings file of a session's home, or empty before the first write.
QString SettingsFile(const E2eSession &s)
{
    QDirIterator it(s.home(), {QStringLiteral("OrvoEditor*.cfg")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// Whether the settings on disk name the path (strings are kept as UTF-16).
bool SettingsName(const E2eSession &s, const QString &path)
{
    const QString file = SettingsFile(s);
    if (file.isEmpty())
        return false;
    const QByteArray utf16(reinterpret_cast<const char *>(path.utf16()), path.size() * 2);
    return E2eSession::readFile(file).contains(utf16);
}

// The program dies as in a crash: nothing of it runs after the signal.
bool KillHard(E2eSession &s)
{
    const qint64 pid = s.pid();
    if (pid <= 0 || ::kill(pid_t(pid), SIGKILL) != 0)
        return false;
    return s.waitForExit() == -2;
}

class KeptStateE2e : public E2eTest
{
};

// Files opened and closed and the window's size, then a kill: the next
// start shows the window at that size with the file that was open, and
// File > Open Recent offers the file closed last.
TEST_F(KeptStateE2e, AKillKeepsTheRecentFilesAndTheWindow)
{
    E2eOptions o;
    o.files[QStringLiteral("kept.txt")] = "kept open\n";
    o.files[QStringLiteral("closed.txt")] = "closed again\n";
    o.args = QStringList{QStringLiteral("kept.txt"), QStringLiteral("closed.txt")};
    E2eSession first(o);
    ASSERT_TRUE(first.started()) << first.error();
    ASSERT_TRUE(first.waitForActiveTitle(Title(QStringLiteral("closed.txt"))));
    first.clickMainWindow();
    first.key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(first.waitForActiveTitle(Title(QStringLiteral("kept.txt"))));
    const QString id = QString::number(first.mainWindow());
    first.tool(QStringLiteral("xdotool"),
               {QStringLiteral("windowsize"), id, QStringLiteral("1111"), QStringLiteral("777")});
    QRect left;
    ASSERT_TRUE(first.waitFor([&] {
        left = first.mainGeometry();
        return left.size() == QSize(1111, 777);
    }));
    // Written within moments of the change, as the user goes on working:
    // the window's size last, so the file holds every step before it.
    QByteArray size(8, '\0');
    qToLittleEndian<qint32>(1111, size.data());
    qToLittleEndian<qint32>(777, size.data() + 4);
    ASSERT_TRUE(first.waitFor(
        [&] {
            return SettingsName(first, first.file(QStringLiteral("closed.txt"))) &&
                   E2eSession::readFile(SettingsFile(first)).contains(size);
        },
        20000, QStringLiteral("the settings to hold the closed file and the window's size")));
    ASSERT_TRUE(KillHard(first));

    E2eOptions again;
    again.home = first.home();
    E2eSession second(again);
    ASSERT_TRUE(second.started()) << second.error();
    EXPECT_TRUE(second.waitForActiveTitle(Title(QStringLiteral("kept.txt"))));
    EXPECT_TRUE(second.waitFor([&] { return second.mainGeometry().size() == left.size(); }))
        << "back at " << second.mainGeometry().width() << "x" << second.mainGeometry().height();
    // File > Open Recent, its first entry: the file closed last.
    second.clickMainWindow();
    ASSERT_TRUE(second.openMenu(QStringLiteral("alt+f")));
    ASSERT_TRUE(second.openMenu(QStringLiteral("r")));
    second.key(QStringLiteral("Return"));
    EXPECT_TRUE(second.waitForActiveTitle(Title(QStringLiteral("closed.txt"))));
}

// A window duplicated onto a file comes back as two windows onto it at the
// next start, after an exit and after a kill, without asking whether to
// duplicate; the file named on the command line of a start that restores
// it is shown once, again without a question.
TEST_F(KeptStateE2e, ADuplicatedWindowAndTheCommandLineAskNothing)
{
    E2eOptions o;
    o.files[QStringLiteral("twice.txt")] = "seen twice\n";
    o.args = QStringList{QStringLiteral("twice.txt")};
    E2eSession first(o);
    ASSERT_TRUE(first.started()) << first.error();
    const QRegularExpression twice = Title(QStringLiteral("twice.txt"));
    ASSERT_TRUE(first.waitForActiveTitle(twice));
    first.clickMainWindow();
    // Window > Duplicate Window.
    ASSERT_TRUE(first.openMenu(QStringLiteral("alt+w")));
    first.key(QStringLiteral("d"));
    ASSERT_TRUE(first.waitForActiveTitle(QRegularExpression(QStringLiteral("^twice\\.txt:2 - "))));
    first.clickMainWindow();
    first.quit();
    ASSERT_EQ(first.waitForExit(), 0);

    E2eOptions again;
    again.home = first.home();
    const auto expectNoQuestion = [](E2eSession &s, const QRegularExpression &title) {
        ASSERT_TRUE(s.started()) << s.error();
        EXPECT_TRUE(s.waitForActiveTitle(title, E2eSession::DefaultTimeoutMs,
                                         E2eSession::Kind::Main));
        EXPECT_EQ(s.findWindow(QRegularExpression(QStringLiteral(".")), E2eSession::Kind::Dialog),
                  0u)
            << "a question is open";
    };
    const QRegularExpression either(QStringLiteral("^twice\\.txt(:[12])? - "));
    {
        E2eSession second(again);
        expectNoQuestion(second, either);
        ASSERT_TRUE(KillHard(second));
    }
    {
        E2eSession third(again);
        expectNoQuestion(third, either);
        third.clickMainWindow();
        third.quit();
        ASSERT_EQ(third.waitForExit(), 0);
    }
    again.args = QStringList{first.file(QStringLiteral("twice.txt"))};
    E2eSession fourth(again);
    expectNoQuestion(fourth, either);
}

} // namespace

namespace {

// The first row of the Compare panel as its copy gives it, after a click
// on it.
QString CopyOfFirstRow(E2eSession &s, QPoint firstRow)
{
    s.setClipboard(QStringLiteral("(nothing copied)"));
    s.click(firstRow.x(), firstRow.y());
    s.key(QStringLiteral("ctrl+c"));
    s.waitFor([&] { return s.clipboard() != QLatin1String("(nothing copied)"); }, 5000);
    return s.clipboard();
}

class ComparePanelE2e : public E2eTest
{
};

// Two equal files compared; a byte typed into one at 0x104 splits the
// panel's rows, and its undo leaves one row over the whole files again,
// without comparing anew.
TEST_F(ComparePanelE2e, AnEditAndItsUndoLeaveNoDifferenceListed)
{
    QByteArray bytes(0x200, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7) & 0x7F);
    bytes[0x104] = 0x10;
    E2eOptions o;
    o.files[QStringLiteral("left.bin")] = bytes;
    o.files[QStringLiteral("right.bin")] = bytes;
    o.args = QStringList{QStringLiteral("left.bin"), QStringLiteral("right.bin")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("right.bin"))));
    s.clickMainWindow();
    // Tools > Compare Files: A is the file in front, B typed in.
    s.key(QStringLiteral("ctrl+shift+m"));
    const QRegularExpression dialog(QStringLiteral("^Compare Files$"));
    ASSERT_TRUE(s.waitForWindow(dialog));
    s.key(QStringLiteral("alt+b"));
    s.type(s.file(QStringLiteral("left.bin")));
    s.key(QStringLiteral("Return"));
    ASSERT_TRUE(s.waitForNoWindow(dialog));
    s.saveScreenshot(QStringLiteral("compared.png"));
    const QPoint firstRow(590, 525);
    // One row, a match of the whole files.
    const QString whole = CopyOfFirstRow(s, firstRow);
    ASSERT_EQ(whole, QStringLiteral("Match\t0h\t200h\t0h\t200h"));

    // Goto 0x104 in the file in front, type a byte over it.
    s.click(300, 300);
    s.key(QStringLiteral("ctrl+l"));
    s.type(QStringLiteral("0x104"));
    s.key(QStringLiteral("Return"));
    s.type(QStringLiteral("41"));
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("right.bin"), true)));
    // The first row now ends where the difference begins.
    EXPECT_EQ(CopyOfFirstRow(s, firstRow), QStringLiteral("Match\t0h\t104h\t0h\t104h"));

    s.click(300, 300);
    // Undone to the bytes as they were (each typed digit is a step).
    const QRegularExpression plain = Title(QStringLiteral("right.bin"));
    const auto undone = [&] { return plain.match(s.activeTitle()).hasMatch(); };
    for (int step = 0; step < 4 && !undone(); ++step) {
        s.key(QStringLiteral("ctrl+z"));
        QElapsedTimer shown;
        shown.start();
        while (!undone() && shown.elapsed() < 2000)
            QThread::msleep(50);
    }
    ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("right.bin"))));
    s.saveScreenshot(QStringLiteral("undone.png"));
    // The files are equal again: one row over the whole files.
    EXPECT_EQ(CopyOfFirstRow(s, firstRow), whole);
}

} // namespace
