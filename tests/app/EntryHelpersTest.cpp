// The entry's early option scan, its environment and message handler, and
// the single-instance channel in process.
#include "app/RInstanceChannel.h"
#include "app/RStartup.h"
#include "config/RConfig.h"
#include "platform/RUserRuntime.h"

#include "TestUtil.h"
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QThread>
#include <QtEndian>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Builds a writable argc/argv from string literals: store owns a copy of each argument, and ptrs
// points into those copies. Pointers are taken only after store is complete, so no later growth of
// the vector can move what they point at.
struct Argv
{
    std::vector<QByteArray> store;
    std::vector<char *> ptrs;
    explicit Argv(std::initializer_list<const char *> args)
    {
        for (const char *a : args)
            store.emplace_back(a);
        for (auto &s : store)
            ptrs.push_back(s.data());
    }
    int argc() { return int(ptrs.size()); }
    char **argv() { return ptrs.data(); }
};

} // namespace

TEST(EntryOptions, EarlyScan)
{
    struct Case
    {
        std::initializer_list<const char *> args;
        int debug;
        bool safe;
    };
    // Each scan starts over: what one start-up read never leaks into the next.
    const Case cases[] = {
        {{"prog", "-safe", "-debug:4"}, 4, true},
        {{"prog"}, 0, false},
        {{"prog", "-debug"}, 1, false},
        {{"prog", "-debug:3"}, 3, false},
        {{"prog", "-debug=0"}, 1, false}, // a zero level still switches it on
        {{"prog", "-debug", "-debug:5"}, 5, false},
        {{"-debug", "x"}, 0, false}, // the program path is not scanned
        {{"prog", "-installnow", "-uninstall", "-safe"}, 0, true},
        {{"prog", "file.bin", "-Debug"}, 0, false}, // case-sensitive prefixes
    };
    // The last argument, printed on failure, tells which case went wrong.
    for (const Case &c : cases) {
        Argv a(c.args);
        ScanEarlyArguments(a.argc(), a.argv());
        EXPECT_EQ(GetDebugLevel(), c.debug) << a.store[a.store.size() - 1].constData();
        EXPECT_EQ(IsSafeMode(), c.safe);
    }
    // Unset first, so the check below sees only what -debug:qt sets: level 1 and
    // QT_DEBUG_PLUGINS=1.
    unsetenv("QT_DEBUG_PLUGINS");
    Argv qt({"prog", "-debug:qt"});
    ScanEarlyArguments(qt.argc(), qt.argv());
    EXPECT_EQ(GetDebugLevel(), 1);
    EXPECT_STREQ(getenv("QT_DEBUG_PLUGINS"), "1");
    unsetenv("QT_DEBUG_PLUGINS");
    // A final scan with no options turns the debug level and safe mode back off for the tests that
    // follow.
    Argv plain({"prog"});
    ScanEarlyArguments(plain.argc(), plain.argv());
}

TEST(EntryOptions, ResetAllAndNoUi)
{
    // Unlike the early scan, this check includes argv[0]. The match is exact and case-sensitive,
    // so -ResetAll and -resetall2 are refused.
    Argv exact({"prog", "a", "-resetall"});
    EXPECT_TRUE(HasResetAllArgument(exact.argc(), exact.argv()));
    Argv path({"-resetall"});
    EXPECT_TRUE(HasResetAllArgument(path.argc(), path.argv())); // the program path counts
    Argv other({"prog", "-ResetAll", "-resetall2"});
    EXPECT_FALSE(HasResetAllArgument(other.argc(), other.argv()));

    // Here the match ignores case but must still be exact, and the first element is never checked.
    EXPECT_TRUE(HasNoUiArgument({QStringLiteral("prog"), QStringLiteral("-NOUI")}));
    EXPECT_FALSE(HasNoUiArgument({QStringLiteral("-noui")}));
    EXPECT_FALSE(HasNoUiArgument({QStringLiteral("prog"), QStringLiteral("-nouix")}));
}

TEST(EntryOptions, QtEnvironmentFromTheSettings)
{
    const int percent[] = {100, 125, 150, 175};
    // Percent values become factors joined by semicolons, and only the first count are used: 100,
    // 125 and 150 give 1;1.25;1.5, and a count of 0 gives an empty array.
    EXPECT_EQ(FormatScaleFactors(percent, 3), QByteArray("1;1.25;1.5"));
    EXPECT_EQ(FormatScaleFactors(percent, 0), QByteArray());

    CreateSettings();
    // Cleared beforehand so a leftover value cannot pass for one that SetQtEnvironment set.
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    gConfig->CustomScaling = 0;
    EXPECT_EQ(SetQtEnvironment(), 1);
    EXPECT_STREQ(getenv("QT_D3D_NO_FLIP"), "1");
    EXPECT_EQ(getenv("QT_SCREEN_SCALE_FACTORS"), nullptr);
    // Custom scaling with two factors, 150 and 200 percent, yields 1.5;2.
    gConfig->CustomScaling = 1;
    gConfig->ScaleFactorCount = 2;
    gConfig->ScaleFactors[0] = 150;
    gConfig->ScaleFactors[1] = 200;
    SetQtEnvironment();
    EXPECT_STREQ(getenv("QT_SCREEN_SCALE_FACTORS"), "1.5;2");
    unsetenv("QT_SCREEN_SCALE_FACTORS");
    delete gConfig;
}

TEST(EntryOptions, MessageHandlerLines)
{
    const QString m = QStringLiteral("caf\u00e9");
    // The third argument is the debug level. Debug lines need level 1 or more, a warning shows at
    // 2, critical and fatal show at any level, and info gives nothing at 1. Text is written one
    // byte per character, so é becomes the single byte 0xE9 rather than UTF-8's two bytes.
    EXPECT_EQ(FormatQtMessage(QtDebugMsg, m, 0), QByteArray());
    EXPECT_EQ(FormatQtMessage(QtWarningMsg, m, 0), QByteArray());
    EXPECT_EQ(FormatQtMessage(QtDebugMsg, m, 1), QByteArray("Debug: caf\xe9\n"));
    EXPECT_EQ(FormatQtMessage(QtWarningMsg, m, 2), QByteArray("Warning: caf\xe9\n"));
    EXPECT_EQ(FormatQtMessage(QtCriticalMsg, m, 0), QByteArray("Critical: caf\xe9\n"));
    EXPECT_EQ(FormatQtMessage(QtFatalMsg, m, 0), QByteArray("Fatal: caf\xe9\n"));
    EXPECT_EQ(FormatQtMessage(QtInfoMsg, m, 1), QByteArray());
}

// ---- the channel

static bool WaitFor(const std::function<bool()> &done, int ms = 5000)
{
    // Runs the event loop in 20 ms slices until done() holds or ms pass, then returns done() once
    // more. The servers in these tests work in this thread's event loop, so a blocking sleep would
    // stall them.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(InstanceChannel, RuntimeFolderIsPrivate)
{
    // The folder must exist, be owned by the effective user and be open to that user alone (mode
    // 0700). lstat examines the path itself and does not follow a link.
    const QString folder = RPlatform::UserRuntimeFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.endsWith(QLatin1String("/orvoeditor/")));
    struct stat st;
    ASSERT_EQ(lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());

    // A folder that others may enter is tightened, a link is refused.
    orvotest::TempDir t;
    const QString open = t.file(QStringLiteral("open"));
    ASSERT_EQ(mkdir(QFile::encodeName(open).constData(), 0777), 0);
    // chmod runs after mkdir because the umask may strip bits from the 0777 given to mkdir.
    chmod(QFile::encodeName(open).constData(), 0777);
    // With false the folder is only checked and fails; with true it is tightened and then passes.
    // A link fails even with true.
    EXPECT_FALSE(RPlatform::IsPrivateUserFolder(open, false));
    EXPECT_TRUE(RPlatform::IsPrivateUserFolder(open, true));
    const QString link = t.file(QStringLiteral("link"));
    ASSERT_EQ(symlink(QFile::encodeName(open).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_FALSE(RPlatform::IsPrivateUserFolder(link, true));
}

TEST(InstanceChannel, PeerUserOfASocketPair)
{
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // Both ends belong to this process, so the peer is the effective user. An invalid descriptor
    // gives -1.
    EXPECT_EQ(RPlatform::PeerUserId(fds[0]), long(geteuid()));
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(RPlatform::PeerUserId(-1), -1);
}

TEST(InstanceChannel, MessagesArriveInOrderPerConnection)
{
    orvotest::TempDir t;
    const QString path = t.file(QStringLiteral("s.sock"));
    RInstanceServer server;
    ASSERT_TRUE(server.Listen(path));
    QList<QStringList> batches;
    QObject::connect(&server, &RInstanceServer::argumentsReceived,
                     [&](const QStringList &a) { batches << a; });

    // The string is 70,000 characters, more than a 16-bit length could hold.
    const QString big(70000, QLatin1Char('x'));
    {
        // The client is destroyed before the wait, and its four sends, including an empty string,
        // must arrive as one batch in their original order.
        RInstanceClient client;
        EXPECT_TRUE(client.Send(path, QStringLiteral("-raise")));
        EXPECT_TRUE(client.Send(path, QStringLiteral("/tmp/\u00e4 b.bin")));
        EXPECT_TRUE(client.Send(path, QString()));
        EXPECT_TRUE(client.Send(path, big));
    }
    ASSERT_TRUE(WaitFor([&] { return batches.size() == 1; }));
    EXPECT_EQ(batches[0], (QStringList{QStringLiteral("-raise"),
                                       QStringLiteral("/tmp/\u00e4 b.bin"), QString(), big}));

    // Nobody listening: the client gives up.
    RInstanceClient lost;
    // A 300 ms timeout keeps this failure quick.
    EXPECT_FALSE(lost.Send(t.file(QStringLiteral("none.sock")), QStringLiteral("-raise"), 300));
}

TEST(InstanceChannel, PeersOfAnotherUserAreIgnored)
{
    orvotest::TempDir t;
    const QString path = t.file(QStringLiteral("s.sock"));
    RInstanceServer server;
    ASSERT_TRUE(server.Listen(path));
    int batches = 0;
    QObject::connect(&server, &RInstanceServer::argumentsReceived, [&] { ++batches; });
    // Writes one frame: a 4-byte little-endian length, then the UTF-8 bytes. The ASSERT inside
    // leaves only the lambda.
    auto send = [&](QLocalSocket &raw) {
        raw.connectToServer(path);
        ASSERT_TRUE(raw.waitForConnected(2000));
        const QByteArray message = QStringLiteral("-raise").toUtf8();
        char size[4];
        qToLittleEndian<quint32>(quint32(message.size()), size);
        raw.write(size, 4);
        raw.write(message);
        raw.waitForBytesWritten(2000);
    };
    // The same user stays connected while it has more to say.
    QLocalSocket own;
    send(own);
    QCoreApplication::processEvents();
    // The connection should stay open for 300 ms, so WaitFor is expected to time out.
    EXPECT_FALSE(WaitFor([&] { return own.state() == QLocalSocket::UnconnectedState; }, 300));

    // Pretend this instance belongs to someone else: our own peer is a stranger.
    server.SetAcceptedUserId(long(geteuid()) + 1);
    QLocalSocket stranger;
    send(stranger);
    // The server hangs up on it and hands nothing on.
    EXPECT_TRUE(WaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }));
    // Delivers any pending signal before counting, so a batch the server did send would be seen.
    QCoreApplication::processEvents();
    EXPECT_EQ(batches, 0);
}

TEST(InstanceChannel, OversizedMessageDropsTheConnection)
{
    orvotest::TempDir t;
    const QString path = t.file(QStringLiteral("s.sock"));
    RInstanceServer server;
    ASSERT_TRUE(server.Listen(path));
    int batches = 0;
    QObject::connect(&server, &RInstanceServer::argumentsReceived, [&] { ++batches; });
    QLocalSocket raw;
    raw.connectToServer(path);
    ASSERT_TRUE(raw.waitForConnected(2000));
    // Read little-endian, these bytes give 2,147,483,647. Only three body bytes follow, so the
    // server must act on the length alone.
    const char head[4] = {'\xff', '\xff', '\xff', '\x7f'}; // a length far past the limit
    raw.write(head, 4);
    raw.write("abc");
    raw.waitForBytesWritten(2000);
    // The server hangs up on it.
    EXPECT_TRUE(WaitFor([&] { return raw.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(batches, 0);
}
