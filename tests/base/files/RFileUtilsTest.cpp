/*
 * Tests the file helpers on real files in a temporary folder. It covers existence and size
 * queries, retrying open, delete and replace, rename, copy and compare, searching, small text
 * edits, environment expansion, shell link parsing and permission words. The local WriteBytes and
 * ReadBytes set up and inspect files. The shell link cases build files byte by byte with PutU16,
 * PutU32 and MakeLink, then corrupt single fields to check that bad offsets are refused.
 */
#include "base/files/RFileUtils.h"
#include "base/containers/RListInt.h"

#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ASSERT inside a void helper ends only this helper, not the calling test.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A missing file reads back as "<missing>", so a comparison fails visibly instead of matching an
// empty file.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

} // namespace

TEST(FileUtils, OpenExistsAndSizes)
{
    orvotest::TempDir tmp;
    const QString a = tmp.file("a.bin");
    EXPECT_FALSE(FileExists(a));
    EXPECT_EQ(GetFileSize(a), -1);
    // Retrying does not help with a file that does not exist, so the result is null.
    EXPECT_EQ(OpenFileRetry(a, "rb", 3), nullptr);
    WriteBytes(a, QByteArray(1000, 'x'));
    EXPECT_TRUE(FileExists(a));
    EXPECT_EQ(GetFileSize(a), 1000);

    FILE *f = OpenFileRetry(a, "r+b", 3);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(SeekFile(f, 10, SEEK_SET), 0);
    EXPECT_EQ(TellFile(f), 10);
    // GetStreamSize reports the full length even though the position is at 10.
    EXPECT_EQ(GetStreamSize(f), 1000);
    EXPECT_EQ(TellFile(f), 0); // left at the start
    // A truncation made through the open stream is seen by GetFileSize after the close.
    EXPECT_EQ(TruncateStream(f, 300), 0);
    std::fclose(f);
    EXPECT_EQ(GetFileSize(a), 300);

    EXPECT_FALSE(FileOrDeviceExists(tmp.file("nothing")));
    // Names in device form count as existing: a drive path or drive number followed by a colon, or
    // a process entry. A bare "Drive:" does not count.
    EXPECT_TRUE(FileOrDeviceExists("Drive /media/usb:"));
    EXPECT_TRUE(FileOrDeviceExists("Physical Drive 2:"));
    EXPECT_TRUE(FileOrDeviceExists("Process: ed (12)"));
    EXPECT_FALSE(FileOrDeviceExists("Drive:"));
}

// Opening a fifo for reading would block until a writer appears, so these queries must return
// without opening it; the size is 0 or -1.
TEST(FileUtils, AFifoIsQueriedWithoutWaitingForAWriter)
{
    orvotest::TempDir dir;
    const QString fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_TRUE(FileExists(fifo));
    EXPECT_LE(GetFileSize(fifo), 0);
}

TEST(FileUtils, FoldersAndFreeSpace)
{
    orvotest::TempDir tmp;
    const QString deep = tmp.file("a/b/c");
    EXPECT_FALSE(DirectoryExists(deep));
    // ForceDirectories creates every missing level and accepts a trailing slash; MakePath on a
    // path that already exists still succeeds.
    EXPECT_TRUE(ForceDirectories(deep + "/"));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_TRUE(MakePath(deep));

    EXPECT_GT(GetFreeDiskSpace(tmp.path()), 0);
    // -1 marks a path whose free space cannot be read.
    EXPECT_EQ(GetFreeDiskSpace(tmp.file("none/here")), -1);
}

TEST(FileUtils, FindFilesGivesBareNamesAndKinds)
{
    orvotest::TempDir tmp;
    WriteBytes(tmp.file("a.bt"), "1");
    WriteBytes(tmp.file("b.bt"), "2");
    WriteBytes(tmp.file("c.txt"), "3");
    WriteBytes(tmp.file(".hidden.bt"), "4");
    ASSERT_TRUE(QDir().mkpath(tmp.file("sub.bt")));
    ASSERT_TRUE(QDir().mkpath(tmp.file("other")));

    RListInt kinds;
    // The stale 7 proves that FindFiles empties kinds before filling it; count starts at -5 and is
    // overwritten.
    kinds.Append(7); // emptied first
    int count = -5;
    // Without folders, the hidden file, the sub.bt folder and c.txt are all left out.
    QStringList names = FindFiles(tmp.file("*.bt"), false, &kinds, &count);
    names.sort();
    EXPECT_EQ(names, QStringList({"a.bt", "b.bt"}));
    EXPECT_EQ(kinds.Count, 2);
    EXPECT_EQ(count, 0);

    // With folders included, "other" is listed even though it does not match the pattern; kind 0
    // marks a file and 1 a folder.
    names = FindFiles(tmp.file("*.bt"), true, &kinds);
    ASSERT_EQ(names.size(), 4);
    ASSERT_EQ(kinds.Count, 4);
    QStringList files, dirs;
    for (int i = 0; i < names.size(); ++i)
        (kinds.Items[i] == 0 ? files : dirs).append(names[i]);
    files.sort();
    dirs.sort();
    EXPECT_EQ(files, QStringList({"a.bt", "b.bt"}));
    EXPECT_EQ(dirs, QStringList({"other", "sub.bt"}));
    EXPECT_EQ(kinds.Items[0], 0);
    EXPECT_EQ(kinds.Items[3], 1); // files first, then folders
    for (const QString &n : names)
        EXPECT_FALSE(n.contains('/'));
}

TEST(FileUtils, ReplaceFileRetryRules)
{
    orvotest::TempDir tmp;
    const QString src = tmp.file("new.tmp"), dst = tmp.file("cfg");
    WriteBytes(src, "new");
    WriteBytes(dst, "old");

    // The target exists: every rename try fails, both files stay.
    EXPECT_FALSE(ReplaceFile(src, dst, false, R_FILE_TRIES));
    EXPECT_EQ(ReadBytes(src), "new");
    EXPECT_EQ(ReadBytes(dst), "old");

    // Overwriting is allowed but zero tries are given, so the target keeps "old".
    EXPECT_FALSE(ReplaceFile(src, dst, true, 0));
    EXPECT_EQ(ReadBytes(dst), "old");

    // With overwriting and retries, the source replaces the target and its own name disappears.
    EXPECT_TRUE(ReplaceFile(src, dst, true, R_FILE_TRIES));
    EXPECT_EQ(ReadBytes(dst), "new");
    EXPECT_FALSE(FileExists(src));

    // A missing source fails and leaves the target as it was.
    EXPECT_FALSE(ReplaceFile(src, dst, true, 5));
    EXPECT_EQ(ReadBytes(dst), "new");

    // No target yet: a plain move.
    WriteBytes(src, "fresh");
    EXPECT_TRUE(ReplaceFile(src, tmp.file("fresh"), false, 1));
    EXPECT_EQ(ReadBytes(tmp.file("fresh")), "fresh");
}

TEST(FileUtils, DeleteRenameCopy)
{
    orvotest::TempDir tmp;
    const QString a = tmp.file("a"), b = tmp.file("b");
    EXPECT_FALSE(DeleteFile(a));
    EXPECT_FALSE(DeleteFileRetry(a, 3));
    WriteBytes(a, "A");
    WriteBytes(b, "B");
    // RenameFile refuses an existing new name. CopyFile refuses an existing target when its third
    // argument is true and overwrites it when false.
    EXPECT_FALSE(RenameFile(a, b)); // the new name exists
    EXPECT_FALSE(CopyFile(a, b, true));
    EXPECT_EQ(ReadBytes(a), "A");
    EXPECT_EQ(ReadBytes(b), "B");
    EXPECT_TRUE(CopyFile(a, b, false));
    EXPECT_EQ(ReadBytes(b), "A");
    EXPECT_TRUE(CopyFile(a, tmp.file("c"), true));
    EXPECT_FALSE(CopyFile(tmp.file("none"), tmp.file("d"), false));
    EXPECT_TRUE(DeleteFileRetry(b, 3));
    EXPECT_TRUE(RenameFile(a, b));
    EXPECT_FALSE(FileExists(a));
    EXPECT_FALSE(DeleteFile(tmp.path())); // a folder is not a file
}

TEST(FileUtils, FilesEqual)
{
    orvotest::TempDir tmp;
    // Differences deep inside a large file, at its last byte, or in its length each make two files
    // unequal.
    QByteArray big(200000, 'q');
    big[150000] = 'z';
    WriteBytes(tmp.file("a"), big);
    WriteBytes(tmp.file("b"), big);
    EXPECT_TRUE(FilesEqual(tmp.file("a"), tmp.file("b")));
    WriteBytes(tmp.file("c"), big + "!");
    EXPECT_FALSE(FilesEqual(tmp.file("a"), tmp.file("c")));
    QByteArray changed = big;
    changed[199999] = 'r';
    WriteBytes(tmp.file("d"), changed);
    EXPECT_FALSE(FilesEqual(tmp.file("a"), tmp.file("d")));
    WriteBytes(tmp.file("e1"), "");
    WriteBytes(tmp.file("e2"), "");
    EXPECT_TRUE(FilesEqual(tmp.file("e1"), tmp.file("e2")));
    // A missing file is never equal to anything, even an empty file.
    EXPECT_FALSE(FilesEqual(tmp.file("e1"), tmp.file("missing")));
}

TEST(FileUtils, SmallTextFiles)
{
    orvotest::TempDir tmp;
    const QString profile = tmp.file("profile");
    EXPECT_FALSE(FileHasLine(profile, "x\n"));
    // AppendTextToFile creates the file if needed and returns 0. It returns -1 when the folder is
    // missing, and null text appends nothing but still succeeds.
    EXPECT_EQ(AppendTextToFile(profile, "export A=1\n"), 0);
    EXPECT_EQ(AppendTextToFile(profile, nullptr), 0);
    EXPECT_EQ(AppendTextToFile(tmp.file("no/such/file"), "x"), -1);
    EXPECT_TRUE(FileHasLine(profile, "export A=1\n"));
    // FileHasLine compares whole lines including the newline, so the text without it is not found.
    EXPECT_FALSE(FileHasLine(profile, "export A=1"));
}

TEST(FileUtils, ExpandPercentEnvironmentVariables)
{
    setenv("ORVO_T_HOME", "/home/t", 1);
    // The variable holds its own reference, which would loop if expansion rescanned its output.
    setenv("ORVO_T_SELF", "%ORVO_T_SELF%", 1);
    unsetenv("ORVO_T_NONE");
    // Every occurrence is replaced, including repeats of the same name.
    EXPECT_EQ(ExpandPercentEnvironmentVariables("%ORVO_T_HOME%/a/%ORVO_T_HOME%"),
              "/home/t/a//home/t");
    // An unset variable expands to nothing.
    EXPECT_EQ(ExpandPercentEnvironmentVariables("x%ORVO_T_NONE%y"), "xy");
    // A lone percent sign with no closing partner is kept as it is.
    EXPECT_EQ(ExpandPercentEnvironmentVariables("50% off"), "50% off");
    // A value that looks like a variable is not expanded again.
    EXPECT_EQ(ExpandPercentEnvironmentVariables("%ORVO_T_SELF%!"), "%ORVO_T_SELF%!");
}

// Shell link fixtures: a 76-byte header, then link info and string data.
namespace {

// Writes little-endian and pads with zero bytes when the position lies past the end, so passing
// b.size() as the position appends.
void PutU16(QByteArray &b, int at, quint16 v)
{
    if (b.size() < at + 2)
        b.resize(at + 2, '\0');
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

void PutU32(QByteArray &b, int at, quint32 v)
{
    PutU16(b, at, quint16(v & 0xffff));
    PutU16(b, at + 2, quint16(v >> 16));
}

// A 16-bit character count followed by that many 16-bit code units.
void AppendShortString(QByteArray &b, const QString &s)
{
    PutU16(b, b.size(), quint16(s.size()));
    for (QChar c : s)
        PutU16(b, b.size(), c.unicode());
}

// Link with an ID list of idSize bytes, an 8-bit or wide local base path and
// optional relative path and working folder strings.
QByteArray MakeLink(const QByteArray &base, bool wide, const QString &relative = QString(),
                    const QString &working = QString())
{
    // 0x8 is added when a relative path follows the link info, and 0x10 when a working folder
    // follows; the strings are appended in that order.
    quint32 flags = 0x1 | 0x2 | 0x80;
    if (!relative.isNull())
        flags |= 0x8;
    if (!working.isNull())
        flags |= 0x10;
    QByteArray b(76, '\0');
    PutU32(b, 0, 0x4c);
    PutU32(b, 20, flags);
    const int idSize = 6;
    // The ID list follows the header as a 16-bit size and that many bytes, so the link info starts
    // at 76 + 2 + 6 = 84.
    PutU16(b, 76, idSize);
    b.append(QByteArray(idSize, 'I'));
    const int info = b.size();
    // The link info header is 0x24 bytes for wide paths and 0x1c otherwise, and the base path
    // starts right after it.
    const int header = wide ? 0x24 : 0x1c;
    QByteArray strings;
    if (wide) {
        for (QChar c : QString::fromUtf8(base))
            PutU16(strings, strings.size(), c.unicode());
        PutU16(strings, strings.size(), 0);
        PutU16(strings, strings.size(), 0); // empty suffix
    } else {
        strings = base + '\0' + '\0';
    }
    const int localOff = header;
    // Points at the final empty string. For 8-bit paths that is one byte past the base path's
    // terminator; for wide paths it is the last two bytes.
    const int suffixOff = wide ? header + int(strings.size()) - 2 : header + base.size() + 1;
    QByteArray li(header, '\0');
    // Offset 0 holds the header length plus the string length, and offset 4 the header length.
    // 8-bit links fill offsets 16 and 24 with the base and suffix offsets; wide links fill 28 and
    // 32 instead.
    PutU32(li, 0, quint32(header + strings.size()));
    PutU32(li, 4, quint32(header));
    PutU32(li, 8, 1);
    PutU32(li, 16, wide ? 0 : quint32(localOff));
    PutU32(li, 24, wide ? 0 : quint32(suffixOff));
    if (wide) {
        PutU32(li, 28, quint32(localOff));
        PutU32(li, 32, quint32(suffixOff));
    }
    b.append(li);
    b.append(strings);
    // Checks the layout arithmetic before the optional strings are appended.
    Q_ASSERT(b.size() == info + header + strings.size());
    if (!relative.isNull())
        AppendShortString(b, relative);
    if (!working.isNull())
        AppendShortString(b, working);
    return b;
}

} // namespace

TEST(FileUtils, ShellLinkTargets)
{
    orvotest::TempDir tmp;
    QString path = tmp.file("a.lnk"), resolved;
    WriteBytes(path, MakeLink("C:\\Data\\report.txt", false));
    // ReadShellLinkTarget returns 0 on success and writes the target back into path.
    ASSERT_EQ(ReadShellLinkTarget(path, resolved), 0);
    EXPECT_EQ(path, "C:\\Data\\report.txt");

    path = tmp.file("w.lnk");
    WriteBytes(path, MakeLink("/srv/data/r\xc3\xa9sum\xc3\xa9.txt", true));
    ASSERT_EQ(ReadShellLinkTarget(path, resolved), 0);
    EXPECT_EQ(path, QString::fromUtf8("/srv/data/r\xc3\xa9sum\xc3\xa9.txt"));

    // Relative path against the working folder, with %VARIABLES% expanded.
    setenv("ORVO_T_WORK", "/work/base", 1);
    path = tmp.file("r.lnk");
    resolved.clear();
    WriteBytes(path, MakeLink("/abs/t.txt", false, "../docs/t.txt", "%ORVO_T_WORK%/sub/"));
    ASSERT_EQ(ReadShellLinkTarget(path, resolved), 0);
    EXPECT_EQ(path, "/abs/t.txt"); // the link info wins
    // resolved joins the relative path to the expanded working folder: /work/base/sub/ plus
    // ../docs/t.txt gives /work/base/docs/t.txt.
    EXPECT_EQ(resolved, "/work/base/docs/t.txt");

    // Missing file and a file too short for the header.
    path = tmp.file("none.lnk");
    EXPECT_EQ(ReadShellLinkTarget(path, resolved), -1);
    path = tmp.file("short.lnk");
    WriteBytes(path, QByteArray(10, '\0'));
    EXPECT_EQ(ReadShellLinkTarget(path, resolved), -1);
    // On failure, path keeps the value passed in.
    EXPECT_EQ(path, tmp.file("short.lnk"));
}

TEST(FileUtils, ShellLinkWithOffsetsPastTheEndFails)
{
    orvotest::TempDir tmp;
    const QByteArray good = MakeLink("C:\\x.txt", false);
    // 84 bytes: the 76-byte header, the 2-byte ID list size and its 6 bytes.
    const int info = 76 + 2 + 6;
    struct Case
    {
        const char *what;
        int at;
        quint32 value;
    };
    const Case cases[] = {
        {"local base path offset", info + 16, 100000},
        {"suffix offset", info + 24, 0xfffffff0u},
        {"ID list size", 76, 60000},
    };
    for (const Case &c : cases) {
        QByteArray bad = good;
        PutU32(bad, c.at, c.value);
        // Makes sure the 16-bit size field holds 60000, far past the end of the file.
        if (c.at == 76)
            PutU16(bad, 76, quint16(c.value));
        QString path = tmp.file("bad.lnk"), resolved;
        WriteBytes(path, bad);
        EXPECT_EQ(ReadShellLinkTarget(path, resolved), -1) << c.what;
        EXPECT_EQ(path, tmp.file("bad.lnk")) << c.what;
    }
    // Cut inside the link info.
    QString path = tmp.file("cut.lnk"), resolved;
    // Only 10 bytes of the link info remain, so reading its offsets must fail.
    WriteBytes(path, good.left(info + 10));
    EXPECT_EQ(ReadShellLinkTarget(path, resolved), -1);
}

TEST(FileUtils, SymbolicLinksAndPermissionWords)
{
    orvotest::TempDir tmp;
    const QString file = tmp.file("f.bin");
    WriteBytes(file, "x");
    ASSERT_TRUE(QDir().mkpath(tmp.file("d")));
    ASSERT_EQ(::symlink(QFile::encodeName(tmp.file("d")).constData(),
                        QFile::encodeName(tmp.file("ld")).constData()),
              0);
    EXPECT_TRUE(IsSymLink(tmp.file("ld")));
    // Trailing slashes are ignored, and a slash after a real folder does not make it a link.
    EXPECT_TRUE(IsSymLink(tmp.file("ld") + "//"));
    EXPECT_FALSE(IsSymLink(tmp.file("d") + "/"));
    EXPECT_FALSE(IsSymLink(file));
    EXPECT_FALSE(IsSymLink(tmp.file("missing")));
    EXPECT_FALSE(IsSymLink(QString()));

    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    EXPECT_EQ(GetUnixFileAttributes(file), 0x1130);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 02644), 0);
    // Setting the word 0x1770 gives mode 02774. The 02000 bit set by chmod beforehand survives,
    // and the word reads back unchanged.
    EXPECT_TRUE(SetUnixFileAttributes(file, 0x1770));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 02774u) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(GetUnixFileAttributes(file), 0x1770);
    EXPECT_EQ(GetUnixFileAttributes(tmp.file("missing")), -1);
    EXPECT_FALSE(SetUnixFileAttributes(tmp.file("missing"), 0x1770));
    // Windows attributes are not available here: reading them gives -1, and setting them returns
    // 0.
    EXPECT_EQ(GetWindowsFileAttributes(file), -1);
    EXPECT_EQ(SetWindowsFileAttributes(file, 3), 0);
}
