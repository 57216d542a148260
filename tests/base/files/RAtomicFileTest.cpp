// Replacing a file whole: links at temporary names are never written
// through, failures keep the target and name the system's reason, modes and
// links at the target are kept as the callers expect. Each case runs with
// unnamed files and with the named stand-in of file systems without them.
#include "base/files/RAtomicFile.h"
#include "base/files/RUnnamedFile.h"
#include "base/files/RXmlTag.h"

#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Sorted listing that includes hidden and system entries, so any leftover temporary file shows up
// in the comparisons.
QStringList Entries(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Permission and special bits of a path, following links; returns 0 when stat fails.
unsigned ModeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// With the parameter false, unnamed files are used; with true, RUnnamedFile is forced onto named
// files. TearDown resets the switch so later suites see the default.
class AtomicFile : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override { RUnnamedFile::SetNamedOnly(GetParam()); }
    void TearDown() override { RUnnamedFile::SetNamedOnly(false); }
    orvotest::TempDir dir;
};

// Labels the two instances Unnamed and Named in the test output.
INSTANTIATE_TEST_SUITE_P(Stand_in, AtomicFile, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Named" : "Unnamed"; });

TEST_P(AtomicFile, ALinkAtTheOldTemporaryNameIsNotFollowed)
{
    // The project and workspace writer once opened "<file>.tmp" for writing.
    const QString target = dir.file("p.1pj"), victim = dir.file("victim");
    ASSERT_TRUE(orvotest::WriteBytes(victim, "keep me"));
    ASSERT_TRUE(orvotest::WriteBytes(target, "old"));
    // A link at the old temporary name points at victim, so a writer that opened that name would
    // overwrite victim.
    ASSERT_TRUE(QFile::link(victim, target + ".tmp"));

    ASSERT_TRUE(WriteXmlFileSafely(target, "<new/>\n"));
    EXPECT_EQ(orvotest::ReadBytes(victim), QByteArray("keep me"));
    // The link itself is left in place, and the target becomes a regular file holding the new
    // bytes.
    EXPECT_EQ(QFileInfo(target + ".tmp").symLinkTarget(), victim);
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(orvotest::ReadBytes(target), QByteArray("<new/>\n"));
    // No other temporary file remains after the write.
    EXPECT_EQ(Entries(dir.path()), QStringList({"p.1pj", "p.1pj.tmp", "victim"}));
}

// Runs only with named files; it sets the switch itself.
TEST(AtomicFileNamed, LinksAtEveryFreeNameMakeItFailWithoutWritingThrough)
{
    orvotest::TempDir dir;
    RUnnamedFile::SetNamedOnly(true);
    const QString target = dir.file("cfg"), victim = dir.file("victim");
    ASSERT_TRUE(orvotest::WriteBytes(victim, "keep me"));
    ASSERT_TRUE(orvotest::WriteBytes(target, "old"));
    const QStringList before = Entries(dir.path());
    // Puts links to victim at ten thousand temporary names so that creation meets existing names
    // and, as the error below shows, fails with File exists.
    for (int n = 0; n < 10000; ++n)
        ASSERT_TRUE(QFile::link(victim, dir.file(QStringLiteral("Orvo%1.tmp").arg(n))));
    QString error;
    EXPECT_FALSE(WriteFileAtomically(target, "new", &error));
    RUnnamedFile::SetNamedOnly(false);
    // The message names the creation step, the target and the system's reason text.
    EXPECT_EQ(error, "Could not create a new file beside '" + target + "': File exists");
    EXPECT_EQ(orvotest::ReadBytes(victim), QByteArray("keep me"));
    EXPECT_EQ(orvotest::ReadBytes(target), QByteArray("old"));
    // Only the links are extra; no new file was left behind.
    EXPECT_EQ(Entries(dir.path()).size(), before.size() + 10000);
}

TEST_P(AtomicFile, FailuresKeepTheTargetAndSayWhy)
{
    const QString folder = dir.file("folder");
    ASSERT_TRUE(QDir().mkpath(folder + "/inner"));
    struct Case
    {
        QString target;
        RAtomicFile::Stage stage;
        QString reason;
    } cases[] = {
        {dir.file("missing/x.cfg"), RAtomicFile::CreateFailed,
         "Could not create a new file beside '" + dir.file("missing/x.cfg") +
             "': No such file or directory"},
        {folder + "/inner", RAtomicFile::ReplaceFailed,
         "Could not replace '" + folder + "/inner': Is a directory"},
    };
    // The two targets fail at different stages. A missing folder fails Open at creation, while a
    // folder as the target opens and fails only when Commit tries the replace. WriteFileAtomically
    // reports the same text in both cases.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        RAtomicFile file(c.target);
        const bool opened = file.Open();
        EXPECT_EQ(opened, c.stage != RAtomicFile::CreateFailed);
        EXPECT_FALSE(opened && file.Write(QByteArray("data")) && file.Commit());
        EXPECT_EQ(file.FailedStage(), c.stage);
        EXPECT_EQ(file.ErrorString(), c.reason);
        QString error;
        EXPECT_FALSE(WriteFileAtomically(c.target, "data", &error));
        EXPECT_EQ(error, c.reason);
    }
    // The folder target survives and nothing is left inside its parent.
    EXPECT_TRUE(QFileInfo(folder + "/inner").isDir());
    EXPECT_EQ(Entries(folder), QStringList{"inner"});
}

TEST_P(AtomicFile, NothingShowsBeforeTheCommitAndNothingStaysAfterAnAbandon)
{
    const QString target = dir.file("list.1tl");
    ASSERT_TRUE(orvotest::WriteBytes(target, "old"));
    {
        RAtomicFile file(target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write(QByteArray("half")));
        // Dropped without a commit.
    }
    // Destroying an uncommitted file leaves only the target, still holding its old bytes.
    EXPECT_EQ(Entries(dir.path()), QStringList{"list.1tl"});
    EXPECT_EQ(orvotest::ReadBytes(target), QByteArray("old"));

    // Stream and Write go to the same place, in order, seeks included.
    RAtomicFile file(target);
    ASSERT_TRUE(file.Open());
    std::fputs("abcd", file.Stream());
    ASSERT_TRUE(file.Write(QByteArray("ef")));
    // Overwrites the second byte, so the content becomes aBcdef.
    std::fseek(file.Stream(), 1, SEEK_SET);
    std::fputc('B', file.Stream());
    // Until Commit, the target still reads old.
    EXPECT_EQ(orvotest::ReadBytes(target), QByteArray("old"));
    ASSERT_TRUE(file.Commit()) << file.ErrorString().toStdString();
    EXPECT_EQ(orvotest::ReadBytes(target), QByteArray("aBcdef"));
    EXPECT_EQ(Entries(dir.path()), QStringList{"list.1tl"});
}

TEST_P(AtomicFile, ModesAndLinksAtTheTarget)
{
    // An existing target keeps its mode; a new one gets the umask's or the
    // caller's.
    const QString kept = dir.file("kept"), fresh = dir.file("fresh"), chosen = dir.file("chosen");
    ASSERT_TRUE(orvotest::WriteBytes(kept, "old"));
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    ASSERT_TRUE(WriteFileAtomically(kept, "new"));
    EXPECT_EQ(ModeOf(kept), 0640u);
    // The umask can only be read by setting it, so it is set to 0 and restored at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ASSERT_TRUE(WriteFileAtomically(fresh, "new"));
    // A new file gets 0666 minus the umask; a umask of 022, for example, gives 0644.
    EXPECT_EQ(ModeOf(fresh), 0666u & ~unsigned(mask));
    // An explicit mode of 0604 applies as given.
    ASSERT_TRUE(CopyFileAtomically(fresh, chosen, nullptr, 0604));
    EXPECT_EQ(ModeOf(chosen), 0604u);
    EXPECT_EQ(orvotest::ReadBytes(chosen), QByteArray("new"));

    // A link at the target is replaced, or with followTargetLink the file it
    // points to is.
    const QString real = dir.file("real"), link = dir.file("link");
    for (bool follow : {false, true}) {
        SCOPED_TRACE(follow);
        QFile::remove(link);
        ASSERT_TRUE(orvotest::WriteBytes(real, "real"));
        ASSERT_TRUE(QFile::link(real, link));
        RAtomicFile file(link);
        file.SetFollowTargetLink(follow);
        ASSERT_TRUE(file.Open() && file.Write(QByteArray("through")) && file.Commit());
        // Without following, the link becomes a regular file and real keeps its bytes; with
        // following, real gets the bytes and the link stays.
        EXPECT_EQ(QFileInfo(link).isSymLink(), follow);
        EXPECT_EQ(orvotest::ReadBytes(real), follow ? QByteArray("through") : QByteArray("real"));
        EXPECT_EQ(orvotest::ReadBytes(link), QByteArray("through"));
    }
}

} // namespace
