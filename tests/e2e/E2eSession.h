#pragma once
// The built program under its own X server, driven only from outside: keys,
// text and the pointer through xdotool, both clipboards through xclip, the
// window list and screenshots. Every wait polls something a user could see
// (a title, a window, a file, the clipboard) until a deadline.
//
//   TEST_F(E2eTest, SavesTypedBytes)          // skipped when a tool is missing
//   {
//       E2eOptions o;
//       o.files["a.bin"] = QByteArray(16, 0);
//       o.args = QStringList{"a.bin"};          // relative to tempDir()
//       E2eSession s(o);
//       ASSERT_TRUE(s.started()) << s.error();
//       s.type("41");
//       s.key("ctrl+s");
//       EXPECT_TRUE(s.waitForFile(s.file("a.bin"), expected));
//   }
//
// A second start on the same home: quit the first (s.quit(),
// s.waitForExit()), then E2eSession again with o.home = s.home() while the
// first object still exists (its folder goes with it).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QClipboard>
#include <QImage>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

class QProcess;
class QTemporaryDir;

// Titles, errors and clipboards print readably in failure messages.
inline std::ostream &operator<<(std::ostream &os, const QString &s)
{
    return os << s.toStdString();
}

struct E2eOptions
{
    // openbox --sm-disable with a private configuration; false runs the
    // program on a bare X server.
    bool windowManager = true;
    // Xvfb's -screen argument: WIDTHxHEIGHTxDEPTH.
    QString screen = QStringLiteral("1600x1000x24");
    // The program's command line; it starts in tempDir(), so a relative
    // name reaches a file of `files`.
    QStringList args;
    // Files written into tempDir() before the program starts (name -> bytes).
    QMap<QString, QByteArray> files;
    // Empty: a fresh HOME with its XDG folders and TMPDIR inside, removed with
    // the session. An existing folder starts the program on that home again
    // (it is left in place).
    QString home;
    // Gets past the first-run welcome pages as a user would, by keys.
    bool skipFirstRun = true;
    // Extra environment of the program (and of runBatch).
    QMap<QString, QString> env;
    // How long the start may take until the main window shows.
    int startTimeoutMs = 60000;
};

struct E2eBatchResult
{
    int exitCode = -1; // -1: did not finish in time or did not start
    QByteArray out;
    QByteArray err;
};

class E2eSession
{
public:
    static constexpr int DefaultTimeoutMs = 20000;

    explicit E2eSession(E2eOptions o = E2eOptions());
    ~E2eSession();
    E2eSession(const E2eSession &) = delete;
    E2eSession &operator=(const E2eSession &) = delete;

    // Empty when every outside tool is installed, else which are missing.
    static QString missingTools();
    // The program under test.
    static QString program();

    // True once the program's main window showed (and the first-run pages
    // were passed when asked); error() says what went wrong otherwise.
    bool started() const { return m_started; }
    QString error() const { return m_error; }

    qint64 pid() const;
    QString display() const { return m_display; } // ":N"
    QString home() const { return m_home; }
    QString tempDir() const; // for the case's own files, beside the home
    QString file(const QString &name) const; // its path in tempDir()
    QString writeFile(const QString &name, const QByteArray &bytes) const; // -> path
    static QByteArray readFile(const QString &path);

    // Keys go to the focused window, as typed: "ctrl+s", "Return", "alt+F4".
    bool key(const QString &sequence);
    bool keys(const QStringList &sequences);
    bool type(const QString &text);

    // Relative to the main window's top-left; the Abs forms to the screen's.
    bool click(int x, int y, int button = 1);
    bool clickAbs(int x, int y, int button = 1);
    bool doubleClick(int x, int y, int button = 1);
    bool moveMouse(int x, int y);
    bool moveMouseAbs(int x, int y);
    // A click on the status bar's message, the inert spot a user clicks to
    // give the main window the keys (on a bare X server nobody else does).
    bool clickMainWindow();
    // Press, several moves along the way, release.
    bool drag(QPoint from, QPoint to, int button = 1, int steps = 12);
    bool dragAbs(QPoint from, QPoint to, int button = 1, int steps = 12);

    // Which windows a lookup takes. Two windows may share a title (a message
    // box is titled like the bare main window): a lookup tells them apart
    // by what differs, never by the title alone.
    enum class Kind {
        Any,
        Main,  // the main window: transient for no window, not a dialog
        Dialog // a dialog or message box: transient for a window, or a dialog
    };
    // Titles of the program's visible top-level windows with a title.
    QStringList windowTitles() const;
    QString activeTitle() const;
    quint64 activeWindow() const; // the window the keys reach, 0 when none
    QString windowTitle(quint64 window) const;
    quint64 focusedWindow() const; // the X input focus
    // The program's visible windows whose title matches, 0 when none.
    quint64 findWindow(const QRegularExpression &title, Kind kind = Kind::Any) const;
    bool waitForTitle(const QRegularExpression &title, int timeoutMs = DefaultTimeoutMs);
    // The active window has the title and is of the kind.
    bool waitForActiveTitle(const QRegularExpression &title, int timeoutMs = DefaultTimeoutMs,
                            Kind kind = Kind::Any);
    quint64 waitForWindow(const QRegularExpression &title, int timeoutMs = DefaultTimeoutMs,
                          Kind kind = Kind::Any);
    bool isViewable(quint64 window) const; // mapped and not hidden
    bool isDialog(quint64 window) const;   // of Kind::Dialog
    bool isSplash(quint64 window) const;   // the start-up picture
    bool waitForNoWindow(const QRegularExpression &title, int timeoutMs = DefaultTimeoutMs);
    // The main window (its title is "... - Orvo Editor" or "Orvo Editor").
    quint64 mainWindow() const;
    // Position and size as the window manager reports them through xdotool.
    QRect windowGeometry(quint64 window) const;
    QRect mainGeometry() const { return windowGeometry(mainWindow()); }
    // The client area of a window on the screen, inside the frame's decoration.
    QRect clientRect(quint64 window) const;

    // Text of a selection; a target ("-t") picks another type than text.
    QString clipboard(QClipboard::Mode mode = QClipboard::Clipboard,
                      const QString &target = QString()) const;
    QByteArray clipboardBytes(QClipboard::Mode mode = QClipboard::Clipboard,
                              const QString &target = QString()) const;
    // Owns the selection with the text until another client takes it.
    bool setClipboard(const QString &text, QClipboard::Mode mode = QClipboard::Clipboard,
                      const QString &target = QString());
    bool waitForClipboard(const QString &expected, QClipboard::Mode mode = QClipboard::Clipboard,
                          int timeoutMs = DefaultTimeoutMs);

    // The whole screen; pixel() is relative to the main window like click().
    QImage screenshot() const;
    QRgb pixel(int x, int y) const;
    QRgb pixelAbs(int x, int y) const;
    // Kept in tempDir() (left in place when the case fails); -> path.
    QString saveScreenshot(const QString &name) const;

    // Polls until the condition holds; on timeout records a failure naming
    // what was awaited and a screenshot of the moment.
    bool waitFor(const std::function<bool()> &condition, int timeoutMs = DefaultTimeoutMs,
                 const QString &what = QString());
    bool waitForFile(const QString &path, const QByteArray &bytes,
                     int timeoutMs = DefaultTimeoutMs);

    // ---- dialogs
    // Under load a key or a click can reach a dialog before it can use it
    // (openbox has made it active, the program has not yet taken the focus
    // in). So every action on a dialog waits until the dialog can take it:
    // it shows, it is the active window and holds the keyboard focus, and
    // the program has answered a ping sent after that, so its event loop
    // has taken in everything before. Then the action is checked by what
    // it does, and its input given once more when that did not come.

    // The window shows, is active, has the focus, and the program answered.
    bool dialogReady(quint64 window) const;
    bool waitForDialogReady(quint64 window, int timeoutMs = DefaultTimeoutMs);
    // A dialog titled so, shown and ready; 0 when none came.
    quint64 waitForDialog(const QRegularExpression &title, int timeoutMs = DefaultTimeoutMs,
                          Kind kind = Kind::Any);
    // Gives input to the ready dialog and waits until taken() holds; gives
    // it once more, the dialog still ready, when taken() has not held
    // within half the time.
    bool actOnDialog(quint64 window, const std::function<bool()> &input,
                     const std::function<bool()> &taken, const QString &what,
                     int timeoutMs = DefaultTimeoutMs);
    // Keys to the ready dialog, checked by what they do.
    bool dialogKeys(quint64 window, const QStringList &keys, const std::function<bool()> &taken,
                    const QString &what, int timeoutMs = DefaultTimeoutMs);
    // Keys that end the dialog (OK, Cancel, Escape): taken once it is gone.
    bool closeDialog(quint64 window, const QStringList &keys, int timeoutMs = DefaultTimeoutMs);
    bool closeDialog(const QRegularExpression &title, const QStringList &keys,
                     int timeoutMs = DefaultTimeoutMs);
    // A click at a point of the ready dialog's client area, checked by
    // what it does.
    bool clickInDialog(quint64 window, QPoint at, const std::function<bool()> &taken,
                       const QString &what, int timeoutMs = DefaultTimeoutMs);
    // Text typed into the ready dialog's focused field. Never typed twice:
    // from outside, a text half taken cannot be told from one not taken.
    bool typeInDialog(quint64 window, const QString &text, int timeoutMs = DefaultTimeoutMs);
    // Keys from the active window, once it is ready, that open a dialog:
    // the dialog, ready, or 0; the keys go once more when none came.
    quint64 openDialog(const QStringList &keys, const QRegularExpression &title,
                       int timeoutMs = DefaultTimeoutMs, Kind kind = Kind::Any);
    // Whether the program's event loop answers a ping on the window within
    // the time: it has handled everything the X server sent it before.
    bool answersPing(quint64 window, int timeoutMs = 5000) const;

    // Presses a key that opens a menu and waits until the menu shows.
    bool openMenu(const QString &sequence, int timeoutMs = DefaultTimeoutMs);
    // The program's visible windows, open menus among them.
    int visibleWindows() const;
    // File > Exit through the menu's keys.
    bool quit();
    // The program's exit code; -1 while it still runs at the deadline, -2
    // when it crashed.
    int waitForExit(int timeoutMs = DefaultTimeoutMs);
    bool running() const;

    // A command-line run of the program on this session's home and display.
    E2eBatchResult runBatch(const QStringList &args, int timeoutMs = DefaultTimeoutMs) const;

    // The output of an outside tool (xdotool, xclip, ...) run on this display.
    QByteArray tool(const QString &program, const QStringList &args, int *exitCode = nullptr,
                    int timeoutMs = 10000, const QByteArray &input = QByteArray(),
                    QByteArray *errors = nullptr) const;

private:
    bool start();
    bool startXvfb();
    bool startWindowManager();
    bool startProgram();
    bool passFirstRun();
    QStringList environment() const;
    QPoint origin() const;
    // The program's top-level windows, the start-up picture left out.
    QList<quint64> topLevels(bool withSplash = false) const;
    void stopProcess(QProcess *p);
    void fail(const QString &what);
    // Polls without recording a failure; stops early once stillWorth fails.
    bool poll(const std::function<bool()> &condition, int timeoutMs,
              const std::function<bool()> &stillWorth = {}) const;
    // Records a failed wait with the windows and a screenshot of the moment.
    void report(const QString &what, int timeoutMs) const;

    E2eOptions m_o;
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_home;
    QString m_display;
    std::unique_ptr<QProcess> m_xvfb;
    std::unique_ptr<QProcess> m_wm;
    std::unique_ptr<QProcess> m_program;
    std::vector<std::unique_ptr<QProcess>> m_clipOwners;
    bool m_started = false;
    bool m_freshHome = false;
    QString m_error;
    mutable int m_shots = 0;
    mutable quint64 m_mainWindow = 0;
    mutable QHash<quint64, bool> m_splash; // a window's type never changes
};

// Skips the case, with the reason, when an outside tool is missing.
#define E2E_REQUIRE_TOOLS()                                                                   \
    do {                                                                                      \
        const QString missing_ = E2eSession::missingTools();                                  \
        if (!missing_.isEmpty())                                                              \
            GTEST_SKIP() << "not installed: " << missing_.toStdString();                      \
    } while (0)

// A fixture for cases of one area: skipped when a tool is missing.
class E2eTest : public ::testing::Test
{
protected:
    void SetUp() override { E2E_REQUIRE_TOOLS(); }
};
