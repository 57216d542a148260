/*
 * Tests for parking files, temporary files whose names carry the owning process id, and for
 * unnamed files that get a name only when committed. Helpers fork short-lived or sleeping children
 * to get dead and live process ids. They write fake parking files under those ids, optionally
 * registered as links in the registry folder. RemoveStale is expected to delete only files whose
 * process is gone, that no one holds locked and that belong to the current user, removing their
 * registry link too, and to return how many it deleted. Tests unregister or delete what they leave
 * behind, since the registry and the temporary folder outlive a single test.
 */
#include "base/files/RParkingFiles.h"
#include "base/files/RFolders.h"
#include "base/files/RUnnamedFile.h"

#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList Entries(const QString &folder)
{
    // Hidden and system entries are included so that a dot-named leftover still makes a folder
    // count as non-empty.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// The id of a process that has ended.
long DeadPid()
{
    // The child exits at once and is reaped by waitpid, so the returned id names no running
    // process when the caller uses it.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return long(child);
}

// A parking file of process pid in folder, registered as a save would
// (or not, as an older version's file may be).
QString FakeParkingFile(const QString &folder, long pid, bool registered = true)
{
    // The name follows the MakeName form, OrvoPark-<pid>-<number>.tmp, with a random number from 0
    // to 999 so that several fakes for one pid rarely collide.
    const QString path = folder + QStringLiteral("/OrvoPark-%1-%2.tmp")
                                      .arg(pid)
                                      .arg(QRandomGenerator::global()->bounded(1000));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("parked bytes");
    file.close();
    // Registering puts a link with the same file name into the registry folder, which is how
    // RemoveStale finds files outside the folders it scans.
    if (registered)
        RParkingFiles::Register(path);
    return path;
}

bool Registered(const QString &path)
{
    // The registry folder is joined to the bare file name with no separator added, so
    // RegistryFolder is expected to end with one.
    return QFileInfo(RParkingFiles::RegistryFolder() + QFileInfo(path).fileName()).isSymLink();
}

} // namespace

TEST(RParkingFiles, NamesTellTheirProcess)
{
    const QString name = RParkingFiles::MakeName(QStringLiteral("/data"));
    long pid = 0;
    // IsParkingName also yields the pid parsed from the name, which must be this process for a
    // freshly made name.
    ASSERT_TRUE(RParkingFiles::IsParkingName(name, &pid));
    EXPECT_EQ(pid, long(getpid()));
    EXPECT_TRUE(name.startsWith(QStringLiteral("/data/OrvoPark-")));
    // Each rejected case breaks one part of the form: a missing Park prefix, pid 0, no random
    // part, an extra suffix and a character before the prefix.
    for (const char *other : {"/data/Orvo12.tmp", "/data/OrvoPark-0-1.tmp", "/data/OrvoPark-12.tmp",
                              "/data/OrvoPark-1-2.tmp.bak", "/data/xOrvoPark-1-2.tmp"})
        EXPECT_FALSE(RParkingFiles::IsParkingName(QString::fromLatin1(other))) << other;
}

TEST(RParkingFiles, StaleFileOfADeadProcessIsRemovedAtTheNextStart)
{
    orvotest::TempDir dir;
    const QString stale = FakeParkingFile(dir.path(), DeadPid());
    ASSERT_TRUE(Registered(stale));
    // The return value counts deleted files, and here it is exactly the one stale file.
    EXPECT_EQ(RParkingFiles::RemoveStale(), 1);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_FALSE(Registered(stale));
    // Removal must take the parking file itself, not only its registry link.
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

TEST(RParkingFiles, FilesInUseOrOfOthersStay)
{
    orvotest::TempDir dir;
    // A process that still runs.
    const pid_t sleeper = fork();
    // The child blocks in pause until it is killed at the end of the test, so its pid stays alive
    // throughout.
    if (sleeper == 0) {
        pause();
        _exit(0);
    }
    const QString live = FakeParkingFile(dir.path(), long(sleeper));
    const QString own = FakeParkingFile(dir.path(), long(getpid()));
    // Dead process, but someone holds the file.
    const QString held = FakeParkingFile(dir.path(), DeadPid());
    const int holder = open(QFile::encodeName(held).constData(), O_RDONLY);
    // The descriptor is only read-only, but the lock on it still has to keep RemoveStale away from
    // the file of a dead process.
    ASSERT_TRUE(RParkingFiles::Lock(holder));
    // Dead process, another user's file (only root can make one).
    QString foreign;
    if (geteuid() == 0) {
        foreign = FakeParkingFile(dir.path(), DeadPid());
        // Handing the file to another user is only possible as root, so without root this case is
        // left out.
        ASSERT_EQ(chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    }

    // None of the four may go: one owner is alive, one is this process, one file is locked and one
    // has a different owner.
    EXPECT_EQ(RParkingFiles::RemoveStale(), 0);
    EXPECT_TRUE(QFile::exists(live));
    EXPECT_TRUE(QFile::exists(own));
    EXPECT_TRUE(QFile::exists(held));
    if (!foreign.isEmpty())
        EXPECT_TRUE(QFile::exists(foreign));

    // Once the holder lets go, the next start removes it.
    close(holder);
    // Closing the descriptor releases the lock, so the held file is now stale and the count
    // becomes 1.
    EXPECT_EQ(RParkingFiles::RemoveStale(), 1);
    EXPECT_FALSE(QFile::exists(held));

    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    // The held file's link went away with its removal, and any entry left empty is skipped.
    for (const QString &path : {live, own, foreign})
        if (!path.isEmpty())
            RParkingFiles::Unregister(path);
}

TEST(RParkingFiles, UnregisteredFilesInTheTemporaryFoldersGoOnlyWhenTheirProcessIsGone)
{
    orvotest::TempDir extra;
    // Unregistered files are only found by scanning, here the temporary folder plus the extra
    // folders passed to RemoveStale.
    const QString temp = GetTempDir(false, false);
    ASSERT_TRUE(QDir().mkpath(temp));
    const pid_t sleeper = fork();
    if (sleeper == 0) {
        pause();
        _exit(0);
    }
    const QString deadInTemp = FakeParkingFile(temp, DeadPid(), false);
    const QString deadInExtra = FakeParkingFile(extra.path(), DeadPid(), false);
    const QString live = FakeParkingFile(temp, long(sleeper), false);
    const QString held = FakeParkingFile(extra.path(), DeadPid(), false);
    const int holder = open(QFile::encodeName(held).constData(), O_RDONLY);
    ASSERT_TRUE(RParkingFiles::Lock(holder));
    // Not a parking name: never touched.
    const QString other = extra.file("OrvoPark-1-x.tmp");
    ASSERT_TRUE(orvotest::WriteBytes(other, "keep"));

    // Only the two dead, unlocked files count: one in the temporary folder and one in the extra
    // folder.
    EXPECT_EQ(RParkingFiles::RemoveStale({extra.path()}), 2);
    EXPECT_FALSE(QFile::exists(deadInTemp));
    EXPECT_FALSE(QFile::exists(deadInExtra));
    EXPECT_TRUE(QFile::exists(live));
    EXPECT_TRUE(QFile::exists(held));
    EXPECT_TRUE(QFile::exists(other));

    close(holder);
    kill(sleeper, SIGKILL);
    waitpid(sleeper, nullptr, 0);
    // The live file sits in the shared temporary folder and has no registry link, so it is deleted
    // by hand.
    QFile::remove(live);
}

TEST(RUnnamedFile, NoNameUntilCommittedThenTheTargetsModeAndBytes)
{
    orvotest::TempDir dir;
    const QString target = dir.file("out.bin");
    QString fallback;
    int fd = RUnnamedFile::Create(dir.path(), &fallback);
    ASSERT_GE(fd, 0);
    // A non-empty fallback means Create had to make a named file instead, so the no-name checks
    // below cannot hold.
    if (!fallback.isEmpty())
        GTEST_SKIP() << "the temporary folder's file system has no unnamed files";
    ASSERT_EQ(write(fd, "new", 3), 3);
    // Bytes are already written, yet the folder lists nothing until Commit.
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
    ASSERT_EQ(RUnnamedFile::Commit(fd, fallback, target), RUnnamedFile::Committed);
    close(fd);
    EXPECT_EQ(Entries(dir.path()), QStringList{"out.bin"});

    // Replacing an existing file keeps its mode and leaves no other name.
    ASSERT_EQ(chmod(QFile::encodeName(target).constData(), 0640), 0);
    fd = RUnnamedFile::Create(dir.path(), &fallback);
    ASSERT_EQ(write(fd, "newer", 5), 5);
    EXPECT_EQ(Entries(dir.path()), QStringList{"out.bin"});
    // Commit over an existing target replaces it in place, so out.bin remains the only entry
    // afterwards.
    ASSERT_EQ(RUnnamedFile::Commit(fd, fallback, target), RUnnamedFile::Committed);
    close(fd);
    EXPECT_EQ(Entries(dir.path()), QStringList{"out.bin"});
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("newer"));
    struct stat st;
    ASSERT_EQ(stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}
