// What the user finds at start-up: on a first start the untitled document
// in front, taking keys and saving; a document kept for later coming back;
// the window where and as large as it was left; and a first start whose
// settings folder cannot be written still reaching the window, told why
// once.
#include "E2eSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <unistd.h>

namespace {

QRegularExpression Title(const QString &pattern)
{
    return QRegularExpression(pattern);
}

const QRegularExpression &UntitledTitle(bool modified)
{
    static const QRegularExpression plain(QStringLiteral("^Untitled1 - "));
    static const QRegularExpression changed(QStringLiteral("^Untitled1\\* - "));
    return modified ? changed : plain;
}

// Polls without failing: the caller decides what a miss means.
bool Within(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(100);
    }
    return true;
}

QString Describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The untitled document's tab in the title bar, from the window's left edge.
constexpr QPoint kFirstTab(75, 19);

class StartupE2e : public E2eTest
{
protected:
    // Saves the page in front under a new name through the Save As dialog.
    static bool SaveAs(E2eSession &s, const QString &path)
    {
        const QRegularExpression title = Title(QStringLiteral("^Save( As)?$"));
        const quint64 dialog = s.openDialog({QStringLiteral("ctrl+s")}, title);
        if (!dialog)
            return false;
        s.keys({QStringLiteral("ctrl+a")});
        return s.typeInDialog(dialog, path) && s.closeDialog(dialog, {QStringLiteral("Return")}) &&
               s.waitForNoWindow(title);
    }

    // Quits through File > Exit and waits for the program to end.
    static int QuitAndWait(E2eSession &s)
    {
        s.clickMainWindow();
        s.quit();
        return s.waitForExit();
    }
};

// A first start with a fresh home: after the welcome pages the untitled
// document made at start-up is in front, not the start page; keys reach it
// without a click (also without a window manager, where nobody hands the
// focus back); its tab brings it back from the start page; Save works.
TEST_F(StartupE2e, FirstStartShowsTheUntitledDocument)
{
    for (const bool windowManager : {true, false}) {
        SCOPED_TRACE(windowManager ? "with a window manager" : "without a window manager");
        E2eOptions o;
        o.windowManager = windowManager;
        E2eSession s(o);
        ASSERT_TRUE(s.started()) << s.error();
        s.saveScreenshot(QStringLiteral("first-start.png"));
        ASSERT_TRUE(s.waitForActiveTitle(UntitledTitle(false)));
        s.type(QStringLiteral("first"));
        ASSERT_TRUE(s.waitForActiveTitle(UntitledTitle(true)));

        // View > Other Windows (next to last) > Startup Page, then the
        // document's tab.
        ASSERT_TRUE(s.openMenu(QStringLiteral("alt+v")));
        s.keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Right"),
                QStringLiteral("Return")});
        ASSERT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("^Orvo Editor$")),
                                          E2eSession::DefaultTimeoutMs, E2eSession::Kind::Main));
        s.click(kFirstTab.x(), kFirstTab.y());
        ASSERT_TRUE(s.waitForActiveTitle(UntitledTitle(true)));
        s.type(QStringLiteral(" start"));

        const QString path = s.file(QStringLiteral("first.txt"));
        ASSERT_TRUE(SaveAs(s, path));
        EXPECT_TRUE(s.waitForFile(path, "first start"));
        EXPECT_TRUE(s.waitForActiveTitle(Title(QStringLiteral("^first\\.txt - "))));
        // Close is enabled: Ctrl+W closes the saved document.
        s.key(QStringLiteral("ctrl+w"));
        EXPECT_TRUE(s.waitForNoWindow(Title(QStringLiteral("^first\\.txt - "))));
    }
}

// The untitled document kept for later at quit comes back, changes and
// all, at the next start ("Restore all open files" is the default action).
TEST_F(StartupE2e, UntitledDocumentKeptForLaterComesBack)
{
    E2eSession first;
    ASSERT_TRUE(first.started()) << first.error();
    ASSERT_TRUE(first.waitForActiveTitle(UntitledTitle(false)));
    first.type(QStringLiteral("kept for later"));
    ASSERT_TRUE(first.waitForActiveTitle(UntitledTitle(true)));
    first.quit();
    // The close question, titled like the bare window: "Keep For Later" by
    // its mnemonic.
    const quint64 ask = first.waitForDialog(Title(QStringLiteral("^Orvo Editor$")),
                                            E2eSession::DefaultTimeoutMs, E2eSession::Kind::Dialog);
    ASSERT_NE(ask, 0u);
    ASSERT_TRUE(first.closeDialog(ask, {QStringLiteral("alt+k")}));
    ASSERT_EQ(first.waitForExit(), 0);

    E2eOptions o;
    o.home = first.home();
    E2eSession second(o);
    ASSERT_TRUE(second.started()) << second.error();
    ASSERT_TRUE(second.waitForActiveTitle(UntitledTitle(true)));
    const QString path = second.file(QStringLiteral("kept.txt"));
    ASSERT_TRUE(SaveAs(second, path));
    EXPECT_TRUE(second.waitForFile(path, "kept for later"));
}

// The window comes back where it was left, at its size, and maximised when
// it was, with a window manager and on a bare X server.
TEST_F(StartupE2e, WindowGeometryIsKeptAcrossStarts)
{
    for (const bool windowManager : {true, false}) {
        SCOPED_TRACE(windowManager ? "with a window manager" : "without a window manager");
        QRect left;
        E2eOptions o;
        o.windowManager = windowManager;
        E2eSession first(o);
        ASSERT_TRUE(first.started()) << first.error();
        const QString id = QString::number(first.mainWindow());
        first.tool(QStringLiteral("xdotool"),
                   {QStringLiteral("windowsize"), id, QStringLiteral("1010"),
                    QStringLiteral("707")});
        first.tool(QStringLiteral("xdotool"),
                   {QStringLiteral("windowmove"), id, QStringLiteral("123"), QStringLiteral("88")});
        ASSERT_TRUE(first.waitFor([&] {
            left = first.mainGeometry();
            return left.size() == QSize(1010, 707) && left.topLeft() != QPoint(0, 0);
        }));
        ASSERT_EQ(QuitAndWait(first), 0);

        o.home = first.home();
        {
            E2eSession second(o);
            ASSERT_TRUE(second.started()) << second.error();
            EXPECT_TRUE(second.waitFor([&] { return second.mainGeometry() == left; }))
                << Describe(left) << " left, back at " << Describe(second.mainGeometry());
            // Maximised through the title bar's double click.
            second.doubleClick(300, 12);
            ASSERT_TRUE(second.waitFor([&] { return second.mainGeometry().width() >= 1500; }));
            ASSERT_EQ(QuitAndWait(second), 0);
        }
        E2eSession third(o);
        ASSERT_TRUE(third.started()) << third.error();
        EXPECT_TRUE(third.waitFor([&] { return third.mainGeometry().width() >= 1500; }))
            << "maximised again";
        // Restored, it goes back to where it was left.
        // A double click while the start-up still settles can go unseen:
        // the user double-clicks again.
        for (int attempt = 0; attempt < 4 && third.mainGeometry() != left; ++attempt) {
            third.doubleClick(300, 12);
            Within([&] { return third.mainGeometry() == left; }, 3000);
        }
        EXPECT_EQ(third.mainGeometry(), left)
            << Describe(left) << " left, restored to " << Describe(third.mainGeometry());
    }
}

// A first start whose settings folder cannot be written still shows the
// window and says why in one message naming the folder and the system's
// reason; quitting then writes nothing and asks nothing.
TEST_F(StartupE2e, UnwritableSettingsFolderIsReportedOnce)
{
    struct Case
    {
        const char *name;
        const char *reason;
        bool blockWithFile; // a file where the folder would go, else read-only
    };
    const Case cases[] = {
        {"a file in its place", "Not a directory", true},
        {"a read-only data folder", "Permission denied", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Root writes through permission bits.
        if (!c.blockWithFile && ::geteuid() == 0)
            continue;
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QString home = root.path() + QStringLiteral("/home");
        const QString data = home + QStringLiteral("/.local/share");
        ASSERT_TRUE(QDir().mkpath(data));
        if (c.blockWithFile) {
            QFile blocker(data + QStringLiteral("/Quorvane"));
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        } else {
            QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        E2eOptions o;
        o.home = home;
        o.skipFirstRun = false;
        E2eSession s(o);
        ASSERT_TRUE(s.started()) << s.error();

        // The message box over the window, titled like the bare window.
        const QRegularExpression boxTitle(QStringLiteral("^Orvo Editor$"));
        const quint64 box =
            s.waitForDialog(boxTitle, E2eSession::DefaultTimeoutMs, E2eSession::Kind::Dialog);
        ASSERT_NE(box, 0u) << "the settings folder message";
        ASSERT_NE(box, s.mainWindow());
        s.saveScreenshot(QStringLiteral("settings-folder-message.png"));
        ASSERT_TRUE(s.closeDialog(box, {QStringLiteral("Return")}));

        // The welcome pages follow; past them, the untitled document.
        const QRegularExpression welcome(QStringLiteral("^Welcome to Orvo Editor"));
        ASSERT_TRUE(s.waitForWindow(welcome));
        ASSERT_TRUE(s.waitFor([&] {
            if (!s.findWindow(welcome))
                return true;
            s.key(QStringLiteral("Return"));
            return Within([&] { return !s.findWindow(welcome); }, 800);
        }, 60000, QStringLiteral("the welcome pages to close")));
        EXPECT_TRUE(s.waitForActiveTitle(UntitledTitle(false)));
        // Quitting asks nothing more: no second message holds the exit.
        EXPECT_EQ(QuitAndWait(s), 0) << "windows: " << s.windowTitles().join(QStringLiteral(" | "));
        EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/Quorvane/Orvo Editor")));
        // The words of the message, in the program's log beside the case's
        // files: the folder and the system's reason, said once.
        const QString log = QString::fromLocal8Bit(E2eSession::readFile(
            QFileInfo(s.tempDir()).path() + QStringLiteral("/program.err")));
        const QString said = QStringLiteral("'%1/Quorvane/Orvo Editor' cannot be written: %2")
                                 .arg(data, QLatin1String(c.reason));
        EXPECT_EQ(log.count(said), 1) << log;
        EXPECT_EQ(log.count(QStringLiteral("cannot be written")), 1) << log;
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
    }
}

} // namespace

// A first start that opens a data file and a template: the template's page
// opens in the floating tab group, a window of its own shown at start-up,
// and still the welcome pages keep the keys: Escape closes them at once,
// without a click.
TEST_F(StartupE2e, WelcomeTakesTheKeysOverTheWindowsOfTheCommandLine)
{
    E2eOptions o;
    o.skipFirstRun = false;
    o.files[QStringLiteral("data.bin")] = QByteArray(64, 'x');
    o.files[QStringLiteral("t.bt")] = QByteArray("uchar a[16];\n");
    o.args = QStringList{QStringLiteral("data.bin"), QStringLiteral("t.bt")};
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    const QRegularExpression welcome(QStringLiteral("^Welcome to Orvo Editor$"));
    const quint64 dialog = s.waitForWindow(welcome);
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(s.waitForTitle(Title(QStringLiteral("^Orvo Editor - t\\.bt$"))));
    // Once it can take a key (no second try: it closes at once).
    ASSERT_TRUE(s.waitForDialogReady(dialog));
    s.key(QStringLiteral("Escape"));
    EXPECT_TRUE(s.waitForNoWindow(welcome, 5000))
        << "windows: " << s.windowTitles().join(QStringLiteral(" | "));
}

// A first start that opens only a script: with no document in the main
// window the script is its tab, not a window of its own beside the start
// page. Clicked there it takes keys and saves, and the next start brings it
// back to the same place.
TEST_F(StartupE2e, AScriptAloneAtAFirstStartOpensInTheMainWindow)
{
    const QByteArray script("int a = 1;\nint b = 2;\n");
    const QStringList mainOnly{QStringLiteral("t.1sc - Orvo Editor")};
    E2eOptions o;
    o.files[QStringLiteral("t.1sc")] = script;
    o.args = QStringList{QStringLiteral("t.1sc")};
    E2eSession first(o);
    {
        E2eSession &s = first;
        ASSERT_TRUE(s.started()) << s.error();
        EXPECT_TRUE(s.waitFor([&] { return s.windowTitles() == mainOnly; },
                              E2eSession::DefaultTimeoutMs, QStringLiteral("the main window alone")))
            << "windows: " << s.windowTitles().join(QStringLiteral(" | "));
        s.saveScreenshot(QStringLiteral("script-first-start.png"));
        // Into the page's text, left of the side docks, then to its start.
        const QRect main = s.mainGeometry();
        s.click(main.width() / 4, main.height() / 2);
        s.keys({QStringLiteral("ctrl+Home")});
        s.type(QStringLiteral("//"));
        s.key(QStringLiteral("ctrl+s"));
        EXPECT_TRUE(s.waitForFile(s.file(QStringLiteral("t.1sc")), "//" + script));
        ASSERT_EQ(QuitAndWait(s), 0);
    }
    o.home = first.home();
    o.args.clear();
    E2eSession s(o);
    ASSERT_TRUE(s.started()) << s.error();
    EXPECT_TRUE(s.waitFor([&] { return s.windowTitles() == mainOnly; },
                          E2eSession::DefaultTimeoutMs, QStringLiteral("the main window alone")))
        << "windows: " << s.windowTitles().join(QStringLiteral(" | "));
}
