// The configuration and bookmarks files that the program wrote before the
// fields were walked by one serialiser: the default record, and a record
// with every stored field set to a value of its own. Writing gives the same
// bytes, written as a stream or saved in place of the file, and reading them
// back and writing again does too.
#include "EveryField.h"

#include "config/RConfigFile.h"

#include "base/files/RFileUtils.h"
#include "base/streams/RStream.h"

#include "TestUtil.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray Fixture(const char *name)
{
    const QByteArray bytes =
        ReadBytes(orvotest::SourceDir() + QStringLiteral("/tests/config/file/fixtures/") +
                  QString::fromLatin1(name));
    EXPECT_FALSE(bytes.isEmpty()) << name;
    return bytes;
}

QByteArray WrittenConfig(RConfig &c, const orvotest::TempDir &dir)
{
    const QString path = dir.file(QStringLiteral("written.cfg"));
    FILE *f = OpenFile(path, "wb");
    RConfigFile::WriteStream(c, f);
    std::fclose(f);
    return ReadBytes(path);
}

// The default record, or every field filled; the state blocks go with it.
// The bookmarks take the values that follow.
void Prepare(RConfig &c, bool everyField, everyfield::Values &v)
{
    RStateBlocks::ResetAll();
    if (!everyField) {
        // The default external programs are the installed ones: none here.
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QByteArray("/nonexistent"));
        RConfigFile::SetDefaultLists(c);
        qputenv("PATH", path);
        everyfield::PinFolders(c);
        return;
    }
    everyfield::FillSettings(c);
    everyfield::FillLists(c, v);
    everyfield::FillBlocks(v);
}
} // namespace

TEST(ConfigFileFixtures, ConfigurationFilesAreWrittenAsBeforeAndReadBack)
{
    orvotest::TempDir dir;
    for (bool everyField : {false, true}) {
        const char *name = everyField ? "config-every-field.cfg" : "config-defaults.cfg";
        SCOPED_TRACE(name);
        const QByteArray stored = Fixture(name);
        RConfig c;
        everyfield::Values values;
        Prepare(c, everyField, values);
        EXPECT_EQ(WrittenConfig(c, dir), stored);
        // The same bytes through the file replacement the program saves with.
        c.ConfigFileName = dir.file(QStringLiteral("saved.cfg"));
        ASSERT_TRUE(RConfigFile::Write(c));
        EXPECT_EQ(ReadBytes(c.ConfigFileName), stored);

        RStateBlocks::ResetAll();
        const QString path = dir.file(QStringLiteral("stored.cfg"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(stored);
        out.close();
        FILE *f = OpenFile(path, "rb");
        int32_t v = 0;
        ASSERT_TRUE(ReadTag("%CFG", f, &v));
        RConfig back;
        EXPECT_EQ(RConfigFile::ReadStream(back, f, v), RConfigFile::R_CFG_READ_OK);
        std::fclose(f);
        EXPECT_EQ(WrittenConfig(back, dir), stored);
    }
    RStateBlocks::ResetAll();
}

TEST(ConfigFileFixtures, BookmarksFilesAreWrittenAsBeforeAndReadBack)
{
    orvotest::TempDir dir;
    // Registers how the records of every list (and the entries) are freed.
    RConfigFile::GetListIO(R_CFG_FILE_INTERFACES);
    for (bool everyField : {false, true}) {
        const char *name = everyField ? "bookmarks-every-field.1bk" : "bookmarks-defaults.1bk";
        SCOPED_TRACE(name);
        const QByteArray stored = Fixture(name);
        RConfig c;
        c.BookmarkFileName = dir.file(QStringLiteral("written.1bk"));
        if (everyField) {
            everyfield::Values v;
            Prepare(c, true, v);
            RStateBlocks::ResetAll();
            everyfield::FillBookmarks(c, v);
        }
        ASSERT_TRUE(RBookmarksFile::WriteBookmarkFile(c));
        EXPECT_EQ(ReadBytes(c.BookmarkFileName), stored);

        RConfig back;
        back.BookmarkFileName = dir.file(QStringLiteral("stored.1bk"));
        QFile out(back.BookmarkFileName);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(stored);
        out.close();
        int32_t version = 0;
        ASSERT_TRUE(RBookmarksFile::ReadBookmarkFile(back, version));
        EXPECT_EQ(back.BookmarkFiles.Count, everyField ? 2 : 0);
        ASSERT_TRUE(RBookmarksFile::WriteBookmarkFile(back));
        EXPECT_EQ(ReadBytes(back.BookmarkFileName), stored);
    }
}
