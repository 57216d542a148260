/*
 * Runs the program under test in its own throwaway X session and drives it the way a user would.
 * Each session makes a temporary root holding a files folder and a home, starts Xvfb on a free
 * display, optionally starts openbox with a fixed configuration, then starts the program and
 * optionally clicks through its welcome pages. Input, window queries, clipboards and screenshots
 * all go through short runs of command-line X tools made by tool(), each pointed at the session's
 * DISPLAY. Most waits go through poll(), which scales its limit by the build's slowdown factor;
 * waitFor() adds a test failure with the window titles and a screenshot when a wait runs out. The
 * destructor stops every process, fails the case on a sanitizer report in the program's error
 * output, and keeps the root folder when the case failed.
 */
#include "E2eSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <sys/types.h>
#include <xcb/xcb.h>

// program() falls back on the first; every scaled wait here multiplies by the second.
QString E2eBuiltProgram();
int E2eProgramSlowdown();

namespace {

// The part of a program's error output where a sanitizer of this build
// reported a fault, or nothing.
QByteArray SanitizerReport(const QByteArray &err)
{
    // Marks are tried in this order and the first one found wins, even when a later mark occurs
    // earlier in the output.
    for (const char *mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                             "WARNING: ThreadSanitizer"}) {
        const int at = int(err.indexOf(mark));
        // Up to 300 bytes before the mark are kept for context, 6000 in all: a mark at byte 1000
        // gives bytes 700 to 6699, and a mark at byte 100 starts the cut at 0.
        if (at >= 0)
            return err.mid(qMax(0, at - 300), 6000);
    }
    // Empty means no mark was found; the destructor and runBatch add a failure only for a
    // non-empty report.
    return {};
}

// Bare openbox as a desktop would run it: focus on click and for new
// windows, the frame's drags, the buttons and Alt+F4, and no other key
// bindings that could take keys the program is tested with.
const char *const OpenboxConfig = R"(<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus>
    <focusNew>yes</focusNew><followMouse>no</followMouse>
    <focusLast>yes</focusLast><underMouse>no</underMouse>
  </focus>
  <placement><policy>Smart</policy><center>yes</center></placement>
  <theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout><keepBorder>yes</keepBorder>
    <animateIconify>no</animateIconify></theme>
  <desktops><number>1</number><popupTime>0</popupTime></desktops>
  <resize><drawContents>yes</drawContents><popupShow>Never</popupShow></resize>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse>
    <dragThreshold>1</dragThreshold>
    <doubleClickTime>500</doubleClickTime>
    <context name="Frame">
      <mousebind button="A-Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="A-Left" action="Drag"><action name="Move"/></mousebind>
      <mousebind button="A-Right" action="Drag"><action name="Resize"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
      <mousebind button="Left" action="DoubleClick"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Titlebar Top Right Bottom Left TLCorner TRCorner BRCorner BLCorner">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Top"><mousebind button="Left" action="Drag"><action name="Resize"><edge>top</edge></action></mousebind></context>
    <context name="Left"><mousebind button="Left" action="Drag"><action name="Resize"><edge>left</edge></action></mousebind></context>
    <context name="Right"><mousebind button="Left" action="Drag"><action name="Resize"><edge>right</edge></action></mousebind></context>
    <context name="Bottom"><mousebind button="Left" action="Drag"><action name="Resize"><edge>bottom</edge></action></mousebind></context>
    <context name="TRCorner BRCorner TLCorner BLCorner">
      <mousebind button="Left" action="Drag"><action name="Resize"/></mousebind>
    </context>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
    <context name="Maximize">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Iconify">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Iconify"/></mousebind>
    </context>
  </mouse>
  <applications/>
</openbox_config>
)";

// The main window's title: "name - Orvo Editor", or the bare name, either
// followed by the open project in brackets.
const QRegularExpression &MainTitle()
{
    // Built once and shared by every session. "a.txt - <editor name> [proj]" matches with both
    // optional groups; the anchors reject a title with anything after the bracket.
    static const QRegularExpression re(
        QStringLiteral("^(.+ - )?Orvo Editor( Portable)?( \\[.+\\])?$"));
    return re;
}

const QRegularExpression &WelcomeTitle()
{
    // Only the start is anchored: any title that begins this way matches, whatever follows it.
    static const QRegularExpression re(QStringLiteral("^Welcome to Orvo Editor"));
    return re;
}

QString SelectionName(QClipboard::Mode mode)
{
    // Maps a Qt clipboard mode to xclip's selection name; Clipboard and any other mode fall to
    // "clipboard".
    switch (mode) {
    case QClipboard::Selection:
        return QStringLiteral("primary");
    case QClipboard::FindBuffer:
        return QStringLiteral("secondary");
    default:
        return QStringLiteral("clipboard");
    }
}

void MakePrivateFolder(const QString &path)
{
    QDir().mkpath(path);
    // Owner-only read, write and search, as a runtime folder is expected to be; set after mkpath,
    // so it also applies to a folder that already existed. Errors from either call are not
    // checked.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
}

} // namespace

// ---- tools

QString E2eSession::program()
{
    // A set but empty variable counts as unset, so the built path is used.
    const QByteArray env = qgetenv("ORVO_E2E_PROGRAM");
    return env.isEmpty() ? E2eBuiltProgram() : QString::fromLocal8Bit(env);
}

QString E2eSession::missingTools()
{
    // Computed once per test process by the static lambda: later calls return the same list even
    // if a tool appears meanwhile. An empty string means everything was found.
    static const QString missing = [] {
        QStringList out;
        for (const char *t : {"Xvfb", "openbox", "xdotool", "xclip", "import", "xprop", "xwininfo"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(t)).isEmpty())
                out << QString::fromLatin1(t);
        // The program itself is listed by its path when that path is not executable.
        if (!QFileInfo(program()).isExecutable())
            out << program();
        return out.join(QStringLiteral(", "));
    }();
    return missing;
}

QByteArray E2eSession::tool(const QString &name, const QStringList &args, int *exitCode,
                            int timeoutMs, const QByteArray &input, QByteArray *errors) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool talks to this session's Xvfb, whatever DISPLAY the test process inherited.
    env.insert(QStringLiteral("DISPLAY"), m_display);
    p.setProcessEnvironment(env);
    p.setProgram(name);
    p.setArguments(args);
    p.start();
    // Stays -1 when the tool never starts, times out or crashes, so callers that test for 0 treat
    // all of these as failure.
    int code = -1;
    // timeoutMs bounds the start and the finish separately, so one run can take about twice it
    // plus 2 s for the kill.
    if (p.waitForStarted(timeoutMs)) {
        if (!input.isEmpty())
            p.write(input);
        // Closed even with no input, so a tool that reads standard input sees its end instead of
        // waiting.
        p.closeWriteChannel();
        if (p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit)
            code = p.exitCode();
        else {
            // A hung or crashed tool is killed and reaped; what it printed before is still
            // returned.
            p.kill();
            p.waitForFinished(2000);
        }
    }
    if (exitCode)
        *exitCode = code;
    if (errors)
        *errors = p.readAllStandardError();
    return p.readAllStandardOutput();
}

// ---- start and stop

E2eSession::E2eSession(E2eOptions o) : m_o(std::move(o))
{
    // The whole session comes up here; m_started records whether every step of start() succeeded.
    m_started = start();
    // A start that fails without a message adds no failure here.
    if (!m_started && !m_error.isEmpty())
        ADD_FAILURE() << "e2e session did not start: " << m_error.toStdString();
}

E2eSession::~E2eSession()
{
    // The program first, then the clipboard owners and openbox, and the X server last, since all
    // the others are its clients.
    stopProcess(m_program.get());
    for (auto &c : m_clipOwners)
        stopProcess(c.get());
    stopProcess(m_wm.get());
    stopProcess(m_xvfb.get());
    // A report the program wrote fails the case though no step it checked
    // went wrong: a fault on a side path, or at exit.
    if (m_root) {
        // Only the session's program writes this file; runBatch checks its own error output
        // itself.
        const QByteArray report =
            SanitizerReport(readFile(m_root->path() + QStringLiteral("/program.err")));
        if (!report.isEmpty())
            ADD_FAILURE() << "the program's sanitizer reported:\n" << report.toStdString();
    }
    // HasFailure covers failures from anywhere in the current test, not only from this session.
    if (m_root && ::testing::Test::HasFailure()) {
        // Out of the test process's temporary folder, which goes with it.
        QString kept = m_root->path();
        const QString keep = QString::fromLocal8Bit(qgetenv("ORVO_TEST_KEEP_DIR"));
        if (!keep.isEmpty()) {
            const QString moved = keep + QLatin1Char('/') + QFileInfo(kept).fileName();
            // When the rename fails the folder stays in the temporary folder and is reported
            // there.
            if (QDir().rename(kept, moved))
                kept = moved;
        }
        // m_root is destroyed after this body runs; without this, QTemporaryDir would delete the
        // folder just reported as kept.
        m_root->setAutoRemove(false);
        std::fprintf(stderr, "e2e: kept %s (home, screenshots, program output)\n",
                     qPrintable(kept));
    }
}

void E2eSession::stopProcess(QProcess *p)
{
    if (!p || p->state() == QProcess::NotRunning)
        return;
    const qint64 id = p->processId();
    // The program is killed outright, so nothing it does at exit can hold the teardown; helpers
    // get SIGTERM and a chance to end.
    if (id > 0)
        ::kill(pid_t(id), p == m_program.get() ? SIGKILL : SIGTERM);
    // A process still alive after 5 s gets SIGKILL and another 5 s, so one stop can take up to
    // about 10 s.
    if (!p->waitForFinished(5000) && id > 0) {
        ::kill(pid_t(id), SIGKILL);
        p->waitForFinished(5000);
    }
}

void E2eSession::fail(const QString &what)
{
    // The first error is kept: failures that follow from it do not replace the cause in the
    // message.
    if (m_error.isEmpty())
        m_error = what;
}

bool E2eSession::start()
{
    // QTemporaryDir replaces the X's with random characters, so sessions running side by side get
    // separate roots.
    m_root = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                             QStringLiteral("/orvo-e2e-XXXXXX"));
    if (!m_root->isValid()) {
        fail(QStringLiteral("no temporary folder"));
        return false;
    }
    // The files folder is the program's working directory and where relative names resolve, so it
    // must exist before any file is written.
    QDir().mkpath(tempDir());
    // Option files are written before the home is chosen; relative names land under the files
    // folder, absolute ones where they say.
    for (auto it = m_o.files.cbegin(); it != m_o.files.cend(); ++it)
        writeFile(it.key(), it.value());
    m_home = m_o.home.isEmpty() ? m_root->path() + QStringLiteral("/home") : m_o.home;
    // Each folder that environment() points an XDG variable or TMPDIR at is created here, so the
    // program finds them in place.
    for (const char *sub : {"/.config", "/.local/share", "/.local/state", "/.cache", "/tmp"})
        QDir().mkpath(m_home + QLatin1String(sub));
    MakePrivateFolder(m_home + QStringLiteral("/run"));
    // The program keeps its settings under the data folder: empty, this is
    // its first start.
    m_freshHome = QDir(m_home + QStringLiteral("/.local/share"))
                      .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                      .isEmpty();
    // Each step runs only when the one before it succeeded; windowManager false skips openbox and
    // skipFirstRun false skips the welcome pages.
    return startXvfb() && (!m_o.windowManager || startWindowManager()) && startProgram() &&
           (!m_o.skipFirstRun || passFirstRun());
}

bool E2eSession::startXvfb()
{
    // -displayfd: the server picks a free display and writes its number
    // once it accepts clients, so cases running side by side never collide.
    m_xvfb = std::make_unique<QProcess>();
    // The server's error output goes to a log kept with the root folder.
    m_xvfb->setStandardErrorFile(m_root->path() + QStringLiteral("/xvfb.log"));
    // "-displayfd 1" makes the server write the number to its standard output, read below;
    // "-noreset" keeps the server from resetting each time its last client leaves, which happens
    // between tool runs.
    m_xvfb->start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), m_o.screen, QStringLiteral("-nolisten"),
                   QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_xvfb->waitForStarted(10000)) {
        fail(QStringLiteral("Xvfb did not start"));
        return false;
    }
    // Read until a full line, 30 s, or the server's exit, whichever comes first; these 30 s are
    // not scaled.
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains('\n') && t.elapsed() < 30000 &&
           m_xvfb->state() == QProcess::Running) {
        // Half-second waits, so a server that exits is noticed within one round.
        m_xvfb->waitForReadyRead(500);
        out += m_xvfb->readAllStandardOutput();
    }
    bool ok = false;
    // An output of "42\n" gives the display ":42"; anything that is not a number fails the start
    // with the output in the message.
    const int number = out.trimmed().toInt(&ok);
    if (!ok) {
        fail(QStringLiteral("Xvfb gave no display number (%1)").arg(QString::fromLocal8Bit(out)));
        return false;
    }
    m_display = QStringLiteral(":%1").arg(number);
    return true;
}

bool E2eSession::startWindowManager()
{
    // The configuration lives in the session's home, matching the HOME and XDG_CONFIG_HOME openbox
    // gets below.
    const QString config = m_home + QStringLiteral("/.config/openbox/rc.xml");
    QDir().mkpath(QFileInfo(config).absolutePath());
    QFile f(config);
    // A failure to open or a write error stops the start before openbox runs with a missing or
    // empty configuration.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(OpenboxConfig) < 0) {
        fail(QStringLiteral("cannot write %1").arg(config));
        return false;
    }
    f.close();
    m_wm = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    // Without the address openbox cannot reach the desktop bus of the machine running the tests.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    m_wm->setProcessEnvironment(env);
    // Standard output truncates the log and standard error appends to the same file, so both
    // streams land in one log.
    m_wm->setStandardOutputFile(m_root->path() + QStringLiteral("/openbox.log"));
    m_wm->setStandardErrorFile(m_root->path() + QStringLiteral("/openbox.log"), QIODevice::Append);
    m_wm->start(QStringLiteral("openbox"),
                {QStringLiteral("--sm-disable"), QStringLiteral("--config-file"), config});
    if (!m_wm->waitForStarted(10000)) {
        fail(QStringLiteral("openbox did not start"));
        return false;
    }
    // Ready once it announces itself on the root window.
    const bool ready = poll(
        [this] {
            // xprop prints "window id" only once the property is set on the root; the poll gives
            // up early when openbox exits, and its 30 s are scaled.
            return tool(QStringLiteral("xprop"),
                        {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                .contains("window id");
        },
        30000, [this] { return m_wm->state() == QProcess::Running; });
    if (!ready)
        fail(QStringLiteral("openbox did not take the screen"));
    return ready;
}

QStringList E2eSession::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Variables that could send the program to another display, bus, session manager, authority
    // file or screen scale are removed before the session's own are set.
    for (const char *drop : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                             "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "XAUTHORITY",
                             "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS"})
        env.remove(QString::fromLatin1(drop));
    // The xcb platform, so the program draws on this session's X server whatever the host session
    // is.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), m_home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + QStringLiteral("/run"));
    env.insert(QStringLiteral("TMPDIR"), m_home + QStringLiteral("/tmp"));
    // Options go in last, so a case can override any value set above, DISPLAY included.
    for (auto it = m_o.env.cbegin(); it != m_o.env.cend(); ++it)
        env.insert(it.key(), it.value());
    return env.toStringList();
}

bool E2eSession::startProgram()
{
    m_program = std::make_unique<QProcess>();
    // The same environment runBatch uses, so batch runs see the same home and folders.
    m_program->setEnvironment(environment());
    // Relative paths in the program's arguments resolve under the files folder.
    m_program->setWorkingDirectory(tempDir());
    // Both streams go to files under the root, kept with it when a case fails; the error file is
    // the one the destructor checks for sanitizer reports.
    m_program->setStandardOutputFile(m_root->path() + QStringLiteral("/program.out"),
                                     QIODevice::Append);
    m_program->setStandardErrorFile(m_root->path() + QStringLiteral("/program.err"),
                                    QIODevice::Append);
    m_program->start(program(), m_o.args);
    if (!m_program->waitForStarted(10000)) {
        fail(QStringLiteral("%1 did not start: %2").arg(program(), m_program->errorString()));
        return false;
    }
    // Polls until a non-dialog window matching the main title shows; it stops early when the
    // program exits, and startTimeoutMs is scaled.
    if (!poll([this] { return mainWindow() != 0; }, m_o.startTimeoutMs,
              [this] { return running(); })) {
        // Tells a slow start from a crash at start-up, quoting the last 2000 characters of the
        // error output in the latter case.
        fail(running() ? QStringLiteral("no main window within %1 ms").arg(m_o.startTimeoutMs)
                       : QStringLiteral("the program ended at start-up (%1)")
                             .arg(QString::fromLocal8Bit(readFile(
                                      m_root->path() + QStringLiteral("/program.err")))
                                      .right(2000)));
        return false;
    }
    // The start-up picture stays on top of the window for a moment: a case
    // starts once it is gone, so no screenshot of the window holds it.
    const auto splashUp = [this] {
        // topLevels(true) keeps splash windows in the list, which the default call removes.
        const QList<quint64> ids = topLevels(true);
        return std::any_of(ids.cbegin(), ids.cend(),
                           [this](quint64 id) { return isSplash(id); });
    };
    // This wait has a full start timeout of its own, after the one for the main window.
    if (!poll([&] { return !splashUp(); }, m_o.startTimeoutMs, [this] { return running(); })) {
        fail(QStringLiteral("the start-up picture stayed up"));
        return false;
    }
    return true;
}

bool E2eSession::passFirstRun()
{
    // A first start greets with the welcome pages; a home that asked for
    // them at every start shows them too, soon after the main window.
    quint64 welcome = 0;
    // The poll's result is not used: welcome holds the window id once found. A fresh home gets the
    // full start timeout; any other home only 3 s, scaled, since the pages may never come.
    poll([&] { return (welcome = findWindow(WelcomeTitle())) != 0; },
         m_freshHome ? m_o.startTimeoutMs : 3000, [this] { return running(); });
    if (!welcome) {
        if (m_freshHome)
            fail(QStringLiteral("no welcome pages at a first start"));
        // No welcome at a later start counts as success; at a first start it fails.
        return !m_freshHome;
    }
    // Next > (the default button) through the pages and Finish on the last.
    // A key typed while a page slides in is ignored, so each press waits a
    // moment on the window before the next; a press goes out only while the
    // welcome has the focus, so none can reach the editor behind it.
    // The window's own map state says when it is gone: a search of the
    // window tree can miss a window while the program makes and drops
    // others.
    const bool gone = poll(
        [&] {
            // Each round first checks whether the window is still mapped, then gives it the focus
            // by a click 12 px inside its top-left corner or, once it has the focus, presses
            // Return.
            if (!isViewable(welcome))
                return true;
            if (focusedWindow() != welcome)
                clickAbs(windowGeometry(welcome).x() + 12, windowGeometry(welcome).y() + 12);
            else
                key(QStringLiteral("Return"));
            // Up to 800 ms, scaled, for the press to close the window; a false result makes the
            // outer poll try again after its 100 ms pause.
            return poll([&] { return !isViewable(welcome); }, 800);
        },
        60000, [this] { return running(); });
    // Also false when the program ended during the minute, since the poll stops once it no longer
    // runs.
    if (!gone)
        fail(QStringLiteral("the welcome pages did not close"));
    return gone;
}

qint64 E2eSession::pid() const
{
    // 0 before the program is made; QProcess also reports 0 for a process that is not running.
    return m_program ? m_program->processId() : 0;
}

QString E2eSession::tempDir() const
{
    // Empty before start() made the root.
    return m_root ? m_root->path() + QStringLiteral("/files") : QString();
}

QString E2eSession::file(const QString &name) const
{
    // "a/b.txt" becomes "<root>/files/a/b.txt"; an absolute name is used as it is.
    return QFileInfo(name).isAbsolute() ? name : tempDir() + QLatin1Char('/') + name;
}

QString E2eSession::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = file(name);
    // Missing parent folders are made, so nested names need no extra step.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

QByteArray E2eSession::readFile(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as empty, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- input

bool E2eSession::key(const QString &sequence)
{
    return keys({sequence});
}

bool E2eSession::keys(const QStringList &sequences)
{
    int code = -1;
    // 40 ms between keys; several sequences go out in one run, in order, and the result is true
    // only when xdotool exits with 0.
    tool(QStringLiteral("xdotool"),
         QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} +
             sequences,
         &code);
    return code == 0;
}

bool E2eSession::type(const QString &text)
{
    int code = -1;
    // The timeout grows with the text, 10 s plus 100 ms a character: 50 characters allow 15 s
    // against the 1.5 s the 30 ms delay needs; "--" keeps text that begins with a dash from being
    // taken as an option.
    tool(QStringLiteral("xdotool"),
         {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"),
          QStringLiteral("--"), text},
         &code, 10000 + 100 * int(text.size()));
    return code == 0;
}

QPoint E2eSession::origin() const
{
    // With no main window the geometry is an empty rectangle at 0,0, so relative coordinates fall
    // back to screen coordinates.
    return mainGeometry().topLeft();
}

bool E2eSession::click(int x, int y, int button)
{
    // The origin is looked up afresh on every call, so a window that moved is followed.
    const QPoint at = origin() + QPoint(x, y);
    return clickAbs(at.x(), at.y(), button);
}

bool E2eSession::clickAbs(int x, int y, int button)
{
    int code = -1;
    // Move and click in one xdotool run, so nothing happens between the two.
    tool(QStringLiteral("xdotool"),
         {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
          QStringLiteral("click"), QString::number(button)},
         &code);
    return code == 0;
}

bool E2eSession::clickMainWindow()
{
    const QRect g = mainGeometry();
    // A point a third of the way across and 8 px above the bottom edge (bottom() is the last row
    // inside); with no main window nothing is clicked and the result is false.
    return !g.isEmpty() && clickAbs(g.x() + g.width() / 3, g.bottom() - 8);
}

bool E2eSession::doubleClick(int x, int y, int button)
{
    const QPoint at = origin() + QPoint(x, y);
    int code = -1;
    // Both clicks go out in one run, 80 ms apart.
    tool(QStringLiteral("xdotool"),
         {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
          QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
          QStringLiteral("--delay"), QStringLiteral("80"), QString::number(button)},
         &code);
    return code == 0;
}

bool E2eSession::moveMouse(int x, int y)
{
    const QPoint at = origin() + QPoint(x, y);
    return moveMouseAbs(at.x(), at.y());
}

bool E2eSession::moveMouseAbs(int x, int y)
{
    int code = -1;
    tool(QStringLiteral("xdotool"),
         {QStringLiteral("mousemove"), QString::number(x), QString::number(y)}, &code);
    return code == 0;
}

bool E2eSession::drag(QPoint from, QPoint to, int button, int steps)
{
    const QPoint o = origin();
    // The origin is read once, so both ends shift by the same amount even if the window moves
    // meanwhile.
    return dragAbs(from + o, to + o, button, steps);
}

bool E2eSession::dragAbs(QPoint from, QPoint to, int button, int steps)
{
    // One xdotool run paced like a hand: the press, a pause for the press to
    // land, the moves, a pause, the release.
    steps = qMax(1, steps);
    QStringList args{QStringLiteral("mousemove"), QString::number(from.x()),
                     QString::number(from.y()), QStringLiteral("mousedown"),
                     QString::number(button), QStringLiteral("sleep"), QStringLiteral("0.15")};
    for (int i = 1; i <= steps; ++i) {
        // QPoint division rounds: from 0,0 to 10,5 in 3 steps gives 3,2 then 7,3 then 10,5, and
        // the last step always lands exactly on the end point.
        const QPoint p = from + (to - from) * i / steps;
        args << QStringLiteral("mousemove") << QString::number(p.x()) << QString::number(p.y())
             << QStringLiteral("sleep") << QStringLiteral("0.04");
    }
    args << QStringLiteral("sleep") << QStringLiteral("0.15") << QStringLiteral("mouseup")
         << QString::number(button);
    int code = -1;
    // 30 s bound the whole run: the fixed pauses take 0.3 s and each step 0.04 s, so 100 steps
    // take about 4.3 s.
    tool(QStringLiteral("xdotool"), args, &code, 30000);
    return code == 0;
}

// ---- windows

namespace {
QList<quint64> ParseIds(const QByteArray &out)
{
    QList<quint64> ids;
    for (const QByteArray &line : out.split('\n')) {
        bool ok = false;
        // One decimal window id per line; lines that do not parse, and zero, are skipped.
        const quint64 id = line.trimmed().toULongLong(&ok);
        if (ok && id)
            ids << id;
    }
    return ids;
}

// xdotool's --shell output: NAME=number lines.
QMap<QByteArray, int> ParseShell(const QByteArray &out)
{
    QMap<QByteArray, int> v;
    for (const QByteArray &line : out.split('\n')) {
        // The name is the text before the first '='; a line that begins with '=' is skipped, a
        // value that is not a number gives 0, and a later repeat of a name overwrites the first.
        const int eq = line.indexOf('=');
        if (eq > 0)
            v[line.left(eq)] = line.mid(eq + 1).trimmed().toInt();
    }
    return v;
}
} // namespace

QList<quint64> E2eSession::topLevels(bool withSplash) const
{
    // No search while the program is not running, which also keeps a pid of 0 out of the query.
    if (!running())
        return {};
    // The program's native child windows carry its pid and a title too:
    // only the root's children count, or the children of the manager's
    // frames.
    // A window that goes while the search walks the tree ends xdotool with
    // an X error and no list: the search is made again.
    const QStringList args{QStringLiteral("search"), QStringLiteral("--maxdepth"),
                           m_wm ? QStringLiteral("2") : QStringLiteral("1"),
                           QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                           QString::number(pid())};
    QByteArray out, errors;
    // Up to 5 tries with no pause between them; after 5 X errors the last output is parsed as it
    // stands.
    for (int attempt = 0; attempt < 5; ++attempt) {
        out = tool(QStringLiteral("xdotool"), args, nullptr, 10000, QByteArray(), &errors);
        if (!errors.contains("X Error"))
            break;
    }
    // The start-up picture closes on a timer of its own: counted, it would
    // change a window count or pass for a question at any moment.
    QList<quint64> ids = ParseIds(out);
    if (!withSplash)
        ids.removeIf([this](quint64 id) { return isSplash(id); });
    return ids;
}

QStringList E2eSession::windowTitles() const
{
    QStringList titles;
    // One getwindowname run per window; failed runs and empty titles are dropped. Failure reports
    // list these.
    for (quint64 id : topLevels()) {
        int code = -1;
        const QString title = QString::fromUtf8(
            tool(QStringLiteral("xdotool"),
                 {QStringLiteral("getwindowname"), QString::number(id)}, &code))
                                  .trimmed();
        if (code == 0 && !title.isEmpty())
            titles << title;
    }
    return titles;
}

quint64 E2eSession::findWindow(const QRegularExpression &title, Kind kind) const
{
    // The first window in search order whose title and kind match; 0 when none does.
    for (quint64 id : topLevels()) {
        int code = -1;
        const QString name = QString::fromUtf8(
            tool(QStringLiteral("xdotool"),
                 {QStringLiteral("getwindowname"), QString::number(id)}, &code))
                                 .trimmed();
        // Main asks for a window that is not a dialog, Dialog for one that is, and Any skips the
        // dialog test and its extra xprop run.
        if (code == 0 && title.match(name).hasMatch() &&
            (kind == Kind::Any || isDialog(id) == (kind == Kind::Dialog)))
            return id;
    }
    return 0;
}

bool E2eSession::isDialog(quint64 window) const
{
    int code = -1;
    const QByteArray out = tool(QStringLiteral("xprop"),
                                {QStringLiteral("-id"), QString::number(window),
                                 QStringLiteral("WM_TRANSIENT_FOR"),
                                 QStringLiteral("_NET_WM_WINDOW_TYPE")},
                                &code);
    // A dialog is either transient for another window or typed as a dialog; a failed xprop run
    // counts as not a dialog.
    return code == 0 && (out.contains("WM_TRANSIENT_FOR(WINDOW)") ||
                         out.contains("_NET_WM_WINDOW_TYPE_DIALOG"));
}

bool E2eSession::isSplash(quint64 window) const
{
    // Answers are cached per window id in m_splash, so each window costs one xprop run once its
    // type is known.
    const auto known = m_splash.constFind(window);
    if (known != m_splash.constEnd())
        return *known;
    int code = -1;
    const QByteArray out = tool(QStringLiteral("xprop"),
                                {QStringLiteral("-id"), QString::number(window),
                                 QStringLiteral("_NET_WM_WINDOW_TYPE")},
                                &code);
    // Not yet typed: asked again next time.
    if (code != 0 || !out.contains("_NET_WM_WINDOW_TYPE("))
        return false;
    // Only a definite answer is cached; a window whose type is not yet set is asked again on the
    // next call.
    const bool splash = out.contains("_NET_WM_WINDOW_TYPE_SPLASH");
    m_splash.insert(window, splash);
    return splash;
}

bool E2eSession::isViewable(quint64 window) const
{
    int code = -1;
    const QByteArray out =
        tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}, &code);
    // A window that is unmapped, or has an unmapped ancestor, is not viewable; one already
    // destroyed makes xwininfo fail, which also gives false.
    return code == 0 && out.contains("IsViewable");
}

quint64 E2eSession::mainWindow() const
{
    // The same window all along: kept while it shows, so a search that
    // misses it cannot move a click to the screen's corner.
    if (m_mainWindow && isViewable(m_mainWindow))
        return m_mainWindow;
    // A dialog whose title happens to match is skipped; when none is found, 0 is stored and the
    // next call searches again.
    m_mainWindow = findWindow(MainTitle(), Kind::Main);
    return m_mainWindow;
}

quint64 E2eSession::focusedWindow() const
{
    int code = -1;
    const QByteArray out =
        tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}, &code);
    // 0 when xdotool fails, so callers see no focus rather than an old one.
    return code == 0 ? out.trimmed().toULongLong() : 0;
}

quint64 E2eSession::activeWindow() const
{
    int code = -1;
    quint64 window = 0;
    if (m_wm) {
        // The manager keeps _NET_ACTIVE_WINDOW; empty output from a failure converts to 0.
        window = tool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, &code)
                     .trimmed()
                     .toULongLong();
    } else {
        // Without a window manager nobody keeps _NET_ACTIVE_WINDOW: the
        // focus is what the keys reach, and with the focus on the root they
        // go to the window under the pointer.
        window = focusedWindow();
        const QList<quint64> tops = topLevels();
        // A focus on one of the program's top-levels is taken as it is; a focus elsewhere, such as
        // the root, falls to the pointer.
        if (!tops.contains(window)) {
            window = 0;
            const QByteArray out = tool(QStringLiteral("xdotool"),
                                        {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
            // Missing names read as 0, so a failed query tests the screen's corner.
            const QMap<QByteArray, int> v = ParseShell(out);
            // The search lists windows bottom to top: the last one under
            // the pointer is on top.
            for (quint64 id : tops)
                if (windowGeometry(id).contains(v.value("X"), v.value("Y")))
                    window = id;
        }
    }
    return window;
}

QString E2eSession::activeTitle() const
{
    return windowTitle(activeWindow());
}

QString E2eSession::windowTitle(quint64 window) const
{
    // No tool run for a null window.
    if (!window)
        return QString();
    int code = -1;
    const QByteArray name =
        tool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(window)},
             &code);
    return code == 0 ? QString::fromUtf8(name).trimmed() : QString();
}

QRect E2eSession::windowGeometry(quint64 window) const
{
    if (!window)
        return {};
    int code = -1;
    // Unlike topLevels, this runs for any window id, so it works on windows of other clients too.
    const QByteArray out =
        tool(QStringLiteral("xdotool"),
             {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
              QString::number(window)},
             &code);
    // A failed run gives a null rectangle, which callers take as no window.
    if (code != 0)
        return {};
    const QMap<QByteArray, int> v = ParseShell(out);
    // Names missing from the output read as 0.
    return QRect(v.value("X"), v.value("Y"), v.value("WIDTH"), v.value("HEIGHT"));
}

QRect E2eSession::clientRect(quint64 window) const
{
    const QByteArray info =
        tool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    // DotMatchesEverythingOption lets each ".*" cross the line breaks between xwininfo's lines.
    static const QRegularExpression corner(
        QStringLiteral("Absolute upper-left X:\\s+(\\d+).*Absolute upper-left Y:\\s+(\\d+).*"
                       "Width:\\s+(\\d+).*Height:\\s+(\\d+)"),
        QRegularExpression::DotMatchesEverythingOption);
    const auto m = corner.match(QString::fromLocal8Bit(info));
    // Output that does not match, as from a failed run, gives a null rectangle, which
    // clickInDialog refuses to click in.
    if (!m.hasMatch())
        return QRect();
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                 m.captured(4).toInt());
}

bool E2eSession::waitForTitle(const QRegularExpression &title, int timeoutMs)
{
    // Any kind of window counts; a timeout is reported with the pattern.
    return waitFor([&] { return findWindow(title) != 0; }, timeoutMs,
                   QStringLiteral("a window titled /%1/").arg(title.pattern()));
}

namespace {
QString KindName(E2eSession::Kind kind)
{
    // Words for the failure messages of the kind-aware waits.
    return kind == E2eSession::Kind::Main     ? QStringLiteral("main window")
           : kind == E2eSession::Kind::Dialog ? QStringLiteral("dialog")
                                              : QStringLiteral("window");
}
} // namespace

bool E2eSession::waitForActiveTitle(const QRegularExpression &title, int timeoutMs, Kind kind)
{
    return waitFor(
        [&] {
            // Each round asks afresh for the active window and its title, so a window that gains
            // the focus later still passes.
            const quint64 window = activeWindow();
            if (!window || !title.match(windowTitle(window)).hasMatch())
                return false;
            // The same kind test as findWindow, made on the active window only.
            return kind == Kind::Any || isDialog(window) == (kind == Kind::Dialog);
        },
        timeoutMs,
        QStringLiteral("the active %1 titled /%2/").arg(KindName(kind), title.pattern()));
}

quint64 E2eSession::waitForWindow(const QRegularExpression &title, int timeoutMs, Kind kind)
{
    quint64 id = 0;
    // id is set on every round and holds a match only when the wait ended on one; after a timeout
    // it is 0.
    waitFor([&] { return (id = findWindow(title, kind)) != 0; }, timeoutMs,
            QStringLiteral("a %1 titled /%2/").arg(KindName(kind), title.pattern()));
    return id;
}

bool E2eSession::waitForNoWindow(const QRegularExpression &title, int timeoutMs)
{
    // Absent twice in a row: one search of the window tree can miss a
    // window while the program makes and drops others.
    int absent = 0;
    return waitFor(
        [&] {
            // Any sighting resets the count: miss, hit, miss, miss passes on the fourth round, at
            // least 100 ms after the second miss.
            absent = findWindow(title) == 0 ? absent + 1 : 0;
            return absent >= 2;
        },
        timeoutMs,
                   QStringLiteral("no window titled /%1/").arg(title.pattern()));
}

// ---- clipboards

QByteArray E2eSession::clipboardBytes(QClipboard::Mode mode, const QString &target) const
{
    // "-o" prints the selection; a target asks its owner for that type instead of the default
    // text.
    QStringList args{QStringLiteral("-o"), QStringLiteral("-selection"), SelectionName(mode)};
    if (!target.isEmpty())
        args << QStringLiteral("-t") << target;
    int code = -1;
    const QByteArray out = tool(QStringLiteral("xclip"), args, &code, 5000);
    // A selection with no owner makes xclip fail, and that reads as empty here.
    return code == 0 ? out : QByteArray();
}

QString E2eSession::clipboard(QClipboard::Mode mode, const QString &target) const
{
    // Bytes decoded as UTF-8; invalid sequences become replacement characters.
    return QString::fromUtf8(clipboardBytes(mode, target));
}

bool E2eSession::setClipboard(const QString &text, QClipboard::Mode mode, const QString &target)
{
    // xclip stays in the foreground as the owner until another client takes
    // the selection; it is stopped with the session.
    auto owner = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    owner->setProcessEnvironment(env);
    // Nothing of xclip's output is read, so it is sent to the null device.
    owner->setStandardOutputFile(QProcess::nullDevice());
    owner->setStandardErrorFile(QProcess::nullDevice());
    // "-quiet" keeps xclip in the foreground instead of forking, so the QProcess here stays its
    // owner.
    QStringList args{QStringLiteral("-quiet"), QStringLiteral("-i"), QStringLiteral("-selection"),
                     SelectionName(mode)};
    if (!target.isEmpty())
        args << QStringLiteral("-t") << target;
    owner->start(QStringLiteral("xclip"), args);
    // A failed start returns false with no failure added.
    if (!owner->waitForStarted(10000))
        return false;
    owner->write(text.toUtf8());
    owner->closeWriteChannel();
    // Without an event loop the bytes reach the pipe only while waiting.
    owner->waitForBytesWritten(5000);
    // Kept so the destructor can stop it; every call adds one more owner.
    m_clipOwners.push_back(std::move(owner));
    // Confirmed by reading the selection back with the same target; DefaultTimeoutMs is scaled
    // like any wait.
    return waitFor([&] { return clipboardBytes(mode, target) == text.toUtf8(); }, DefaultTimeoutMs,
                   QStringLiteral("xclip to own the %1 selection").arg(SelectionName(mode)));
}

bool E2eSession::waitForClipboard(const QString &expected, QClipboard::Mode mode, int timeoutMs)
{
    QString last;
    // last keeps the latest content for the message; the default target is read on each round.
    if (poll([&] { return (last = clipboard(mode)) == expected; }, timeoutMs))
        return true;
    // Both texts are cut to 200 characters so a long clipboard cannot flood the message.
    report(QStringLiteral("the %1 selection to hold \"%2\" (it holds \"%3\")")
               .arg(SelectionName(mode), expected.left(200), last.left(200)),
           timeoutMs);
    return false;
}

// ---- pixels

QImage E2eSession::screenshot() const
{
    const QString path = m_root->path() + QStringLiteral("/last-screen.png");
    // Removed first, so a failed import cannot leave an older screenshot to be loaded.
    QFile::remove(path);
    int code = -1;
    // The root window, so the whole screen is captured, the manager's frames included.
    tool(QStringLiteral("import"),
         {QStringLiteral("-display"), m_display, QStringLiteral("-window"), QStringLiteral("root"),
          QStringLiteral("png:") + path},
         &code, 30000);
    // A null image when import fails.
    return code == 0 ? QImage(path) : QImage();
}

QRgb E2eSession::pixelAbs(int x, int y) const
{
    const QImage shot = screenshot();
    // The whole screen is captured for every pixel asked; a point off the screen or a failed
    // capture gives 0.
    return shot.valid(x, y) ? shot.pixel(x, y) : 0;
}

QRgb E2eSession::pixel(int x, int y) const
{
    // Relative to the main window's top-left corner, like click().
    const QPoint at = origin() + QPoint(x, y);
    return pixelAbs(at.x(), at.y());
}

QString E2eSession::saveScreenshot(const QString &name) const
{
    // No root folder to put it in before start().
    if (!m_root)
        return QString();
    // Unnamed shots are numbered per session by the mutable counter: screen-1.png, screen-2.png
    // and so on.
    QString file = name.isEmpty() ? QStringLiteral("screen-%1").arg(++m_shots) : name;
    // "err" becomes "err.png"; a name already ending in .png is used as it is.
    if (!file.endsWith(QStringLiteral(".png")))
        file += QStringLiteral(".png");
    // Under the root, so the folder kept after a failure holds them.
    const QString path = m_root->path() + QLatin1Char('/') + file;
    int code = -1;
    tool(QStringLiteral("import"),
         {QStringLiteral("-display"), m_display, QStringLiteral("-window"), QStringLiteral("root"),
          QStringLiteral("png:") + path},
         &code, 30000);
    return code == 0 ? path : QString();
}

// ---- waiting

bool E2eSession::poll(const std::function<bool()> &condition, int timeoutMs,
                      const std::function<bool()> &stillWorth) const
{
    // The limit is scaled: 5000 ms with a slowdown of 3 waits up to 15000 ms.
    const qint64 limit = qint64(timeoutMs) * E2eProgramSlowdown();
    QElapsedTimer t;
    t.start();
    for (;;) {
        // The condition is tested before the limit, so even a zero timeout tests it once.
        if (condition())
            return true;
        // stillWorth is tested after the condition, so a condition that is true just as the
        // process ends still counts; the elapsed time includes the time the condition itself
        // takes.
        if (t.elapsed() >= limit || (stillWorth && !stillWorth()))
            return false;
        // 100 ms between rounds keeps the tool runs inside conditions from hammering the X server.
        QThread::msleep(100);
    }
}

bool E2eSession::waitFor(const std::function<bool()> &condition, int timeoutMs,
                         const QString &what)
{
    if (poll(condition, timeoutMs))
        return true;
    // A failure to wait for something unnamed is still described.
    report(what.isEmpty() ? QStringLiteral("a condition") : what, timeoutMs);
    return false;
}

void E2eSession::report(const QString &what, int timeoutMs) const
{
    // The screenshot is taken first, so it shows the screen as it was when the wait ran out.
    const QString shot = saveScreenshot(QString());
    // The time printed is the scaled limit poll actually waited.
    ADD_FAILURE() << "timed out after " << qint64(timeoutMs) * E2eProgramSlowdown()
                  << " ms waiting for "
                  << what.toStdString()
                  << "\n  windows: " << windowTitles().join(QStringLiteral(" | ")).toStdString()
                  << "\n  screenshot: " << shot.toStdString();
}

bool E2eSession::waitForFile(const QString &path, const QByteArray &bytes, int timeoutMs)
{
    // An exact byte match; a missing file reads as empty, so an expected empty content also passes
    // on a missing file.
    return waitFor([&] { return readFile(path) == bytes; }, timeoutMs,
                   QStringLiteral("%1 to hold the expected %2 bytes").arg(path).arg(bytes.size()));
}

// ---- dialogs

bool E2eSession::answersPing(quint64 window, int timeoutMs) const
{
    // _NET_WM_PING, as a window manager asks whether a client still lives:
    // the client sends the message back to the root window from its event
    // loop.
    int screenNumber = 0;
    // A connection of its own for each call, closed at the end; xcb_connect returns an object even
    // on failure, which still has to be disconnected.
    xcb_connection_t *c = xcb_connect(m_display.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Walks to the screen named by the display string, stopping at the last one there is.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    // Atoms are interned with a blocking round trip; a failed reply gives XCB_ATOM_NONE, and the
    // reply is freed with free() as xcb requires.
    auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t ping = atom("_NET_WM_PING");
    // The answer goes to the root window, with a structure mask.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Sets this connection's own event mask on the root; other clients' masks are not touched.
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    // The counter is shared by every session in the process, so each ping carries a different
    // stamp in its low 16 bits and a late answer to an earlier ping cannot pass for this one.
    static uint32_t serial = 0;
    const uint32_t stamp = 0x4f520000u + (++serial & 0xffffu);
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = protocols;
    event.data.data32[0] = ping;
    event.data.data32[1] = stamp;
    event.data.data32[2] = xcb_window_t(window);
    // Not propagated and with no event mask: the event goes to the client that made the window.
    xcb_send_event(c, 0, xcb_window_t(window), XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(c);
    bool answered = false;
    QElapsedTimer t;
    t.start();
    // Stops at the answer, at a broken connection, or at the scaled timeout, sleeping 10 ms when
    // no event is queued.
    while (!answered && !xcb_connection_has_error(c) &&
           t.elapsed() < qint64(timeoutMs) * E2eProgramSlowdown()) {
        xcb_generic_event_t *e = xcb_poll_for_event(c);
        if (!e) {
            QThread::msleep(10);
            continue;
        }
        // The high bit marks an event sent by another client, as the answer is, so it is cleared
        // before comparing the type.
        if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(e);
            // Type, ping atom, stamp and window must all match, so other client messages on the
            // root are ignored.
            answered = m->type == protocols && m->data.data32[0] == ping &&
                       m->data.data32[1] == stamp && m->data.data32[2] == window;
        }
        // Every event is freed, answered or not.
        std::free(e);
    }
    xcb_disconnect(c);
    return answered;
}

bool E2eSession::dialogReady(quint64 window) const
{
    // Cheap checks first; the ping comes last since it can wait up to 2 s, scaled. A window counts
    // as ready only when it is mapped, active, focused and its event loop answers.
    return window && isViewable(window) && activeWindow() == window &&
           focusedWindow() == window && answersPing(window, 2000);
}

bool E2eSession::waitForDialogReady(quint64 window, int timeoutMs)
{
    // The title is read once, when the wait starts.
    return waitFor([&] { return dialogReady(window); }, timeoutMs,
                   QStringLiteral("the dialog \"%1\" to show with the focus and answer")
                       .arg(windowTitle(window)));
}

quint64 E2eSession::waitForDialog(const QRegularExpression &title, int timeoutMs, Kind kind)
{
    const quint64 window = waitForWindow(title, timeoutMs, kind);
    // Each of the two waits gets the full timeout; 0 when either fails.
    return window && waitForDialogReady(window, timeoutMs) ? window : 0;
}

bool E2eSession::actOnDialog(quint64 window, const std::function<bool()> &input,
                             const std::function<bool()> &taken, const QString &what,
                             int timeoutMs)
{
    // Read up front, so the message names the dialog even if it has gone by then.
    const QString title = windowTitle(window);
    // The input goes out only once the dialog is ready, so keys and clicks reach it and not the
    // window behind.
    if (!waitForDialogReady(window, timeoutMs) || !input())
        return false;
    // The waits here take half, a quarter and half of timeoutMs, so with 8000 ms: 4000 ms, then
    // 2000 ms, then 4000 ms after the dialog was ready.
    if (poll(taken, timeoutMs / 2))
        return true;
    // Not taken: once more while the dialog can still take it (one that
    // went meanwhile had taken it after all).
    if (poll([&] { return taken() || dialogReady(window); }, timeoutMs / 4) && !taken())
        input();
    // Only this last wait adds a failure; the first two stay silent.
    return waitFor(taken, timeoutMs / 2, QStringLiteral("%1 in \"%2\"").arg(what, title));
}

bool E2eSession::dialogKeys(quint64 window, const QStringList &sequences,
                            const std::function<bool()> &taken, const QString &what,
                            int timeoutMs)
{
    // The key sequences are named in the failure message after the description.
    return actOnDialog(
        window, [&] { return keys(sequences); }, taken,
        QStringLiteral("%1 after %2").arg(what, sequences.join(QLatin1Char(' '))), timeoutMs);
}

bool E2eSession::closeDialog(quint64 window, const QStringList &sequences, int timeoutMs)
{
    // The window's own map state: a search of the tree can miss a window
    // while the program makes and drops others.
    return dialogKeys(
        window, sequences, [&] { return !isViewable(window); },
        QStringLiteral("the dialog to close"), timeoutMs);
}

bool E2eSession::closeDialog(const QRegularExpression &title, const QStringList &sequences,
                             int timeoutMs)
{
    // The window is found by title, of any kind, within the timeout.
    const quint64 window = waitForWindow(title, timeoutMs);
    return window && closeDialog(window, sequences, timeoutMs);
}

bool E2eSession::clickInDialog(quint64 window, QPoint at, const std::function<bool()> &taken,
                               const QString &what, int timeoutMs)
{
    return actOnDialog(
        window,
        [&] {
            // The point is relative to the window's own area; the rectangle is read for each try,
            // so a dialog that moved is followed.
            const QRect r = clientRect(window);
            return !r.isEmpty() && clickAbs(r.x() + at.x(), r.y() + at.y());
        },
        taken, what, timeoutMs);
}

bool E2eSession::typeInDialog(quint64 window, const QString &text, int timeoutMs)
{
    // Only the readiness is checked; whether the text arrived is left to the caller.
    return waitForDialogReady(window, timeoutMs) && type(text);
}

quint64 E2eSession::openDialog(const QStringList &sequences, const QRegularExpression &title,
                               int timeoutMs, Kind kind)
{
    quint64 from = 0;
    // The window the keys go to must be ready itself, focus and ping included, before any key is
    // sent.
    if (!waitFor([&] { return (from = activeWindow()) != 0 && dialogReady(from); }, timeoutMs,
                 QStringLiteral("the active window to take keys")))
        return 0;
    quint64 dialog = 0;
    // came records the dialog's id each time it finds one.
    const auto came = [&] { return (dialog = findWindow(title, kind)) != 0; };
    if (!keys(sequences))
        return 0;
    if (!poll(came, timeoutMs / 2)) {
        // The keys go out again only when the window that got them is ready again and no dialog
        // came meanwhile.
        if (poll([&] { return came() || dialogReady(from); }, timeoutMs / 4) && !dialog)
            keys(sequences);
        if (!waitFor(came, timeoutMs / 2,
                     QStringLiteral("a dialog titled /%1/ after %2")
                         .arg(title.pattern(), sequences.join(QLatin1Char(' ')))))
            return 0;
    }
    // A dialog that came but never got ready gives 0.
    return waitForDialogReady(dialog, timeoutMs) ? dialog : 0;
}

// ---- the end

bool E2eSession::running() const
{
    // False before the program is made and after it ends.
    return m_program && m_program->state() == QProcess::Running;
}

int E2eSession::visibleWindows() const
{
    // No depth limit and no retry on X errors, unlike topLevels, so child windows count too; only
    // the change in the count matters to openMenu.
    const QByteArray out = tool(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(pid())});
    int n = 0;
    // Splash windows are left out, so one closing cannot lower the count.
    for (quint64 id : ParseIds(out))
        n += !isSplash(id);
    return n;
}

bool E2eSession::openMenu(const QString &sequence, int timeoutMs)
{
    // A key sent before its menu shows reaches the editor instead, so the
    // next key waits for the menu's window.
    const int before = visibleWindows();
    if (!key(sequence))
        return false;
    // Any new window counts, not only the menu's.
    return waitFor([&] { return visibleWindows() > before; }, timeoutMs,
                   QStringLiteral("a menu to open after ") + sequence);
}

bool E2eSession::quit()
{
    // File > Exit from the keyboard: the menu opens on its first entry and
    // Up wraps round to Exit, its last.
    return openMenu(QStringLiteral("alt+f"))
        && keys({QStringLiteral("Up"), QStringLiteral("Return")});
}

int E2eSession::waitForExit(int timeoutMs)
{
    if (!m_program)
        return -1;
    // -1 for no program or one still running after timeoutMs, which is used as given, without the
    // slowdown.
    if (m_program->state() != QProcess::NotRunning && !m_program->waitForFinished(timeoutMs))
        return -1;
    // -2 for a crash or a kill, so a program stopped by a signal is never taken for one that
    // exited with a code.
    return m_program->exitStatus() == QProcess::NormalExit ? m_program->exitCode() : -2;
}

E2eBatchResult E2eSession::runBatch(const QStringList &args, int timeoutMs) const
{
    E2eBatchResult r;
    QProcess p;
    // The session's environment and working directory, so a batch run sees the same home and files
    // as the session's program.
    p.setEnvironment(environment());
    p.setWorkingDirectory(tempDir());
    p.start(program(), args);
    // r is returned as it was made when the program does not start.
    if (!p.waitForStarted(10000))
        return r;
    // Closed at once, so a run that reads standard input sees its end.
    p.closeWriteChannel();
    // Read as it comes so that a talkative run never blocks on a full pipe.
    QElapsedTimer t;
    t.start();
    // As every wait here: a sanitizer-built program runs several times slower.
    const qint64 limit = qint64(timeoutMs) * E2eProgramSlowdown();
    while (p.state() != QProcess::NotRunning && t.elapsed() < limit) {
        // 100 ms steps, with both pipes drained after each.
        p.waitForFinished(100);
        r.out += p.readAllStandardOutput();
        r.err += p.readAllStandardError();
    }
    // Still running at the scaled limit: killed, failed, and returned with what it printed so far.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
        ADD_FAILURE() << "orvoeditor " << args.join(QLatin1Char(' ')).toStdString()
                      << " did not finish within " << limit << " ms";
        return r;
    }
    r.out += p.readAllStandardOutput();
    r.err += p.readAllStandardError();
    // -2 for a crash, as in waitForExit.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    // Checked on the run's own error output, since it never writes to the session's program.err.
    const QByteArray report = SanitizerReport(r.err);
    if (!report.isEmpty())
        ADD_FAILURE() << "orvoeditor " << args.join(QLatin1Char(' ')).toStdString()
                      << ": its sanitizer reported:\n" << report.toStdString();
    return r;
}
