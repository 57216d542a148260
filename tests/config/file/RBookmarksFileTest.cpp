/*
 * Exercises the bookmarks directory file and the per-file bookmark stores inside it. Each test
 * fills an RConfig's BookmarkFiles list through AddEntry or writes raw bytes with the stream
 * helpers. It then calls WriteBookmarkFile, ReadBookmarkFile or LoadBookmarkSet and checks bytes,
 * versions, stored positions and recorded message boxes. Reading brings in only the directory; a
 * set is loaded later by LoadBookmarkSet from the entry's stored position. SetUp points every file
 * name into a temporary folder and clears the recorder, and TearDown clears the list that the
 * tests hand their entries and sets to.
 */
#include "config/RBookmarksFile.h"
#include "HeadlessRecorder.h"
#include "config/RConfig.h"

#include "base/files/RFileUtils.h"
#include "base/streams/RStream.h"
#include "base/threads/RMessages.h"

#include "TestUtil.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file shows up as a byte
// mismatch in the comparison.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a store with one variable carrying one member and one type carrying one constant, so a
// round trip covers both lists and their nested lists; the caller owns the returned store.
RBookmarkStore *MakeStore(int64_t position, const RColor &color)
{
    auto *s = new RBookmarkStore;
    RBookmarkStore::Variable v;
    v.name = QStringLiteral("mark");
    v.position = position;
    v.size = 4;
    // Bit 12 plus bit 40: the high bit shows whether a given store version keeps flags above bit
    // 31.
    v.flags = int64_t(0x1000) | (int64_t(1) << 40);
    v.typeIndex = 3;
    v.color = color;
    RBookmarkStore::Variable member;
    member.name = QStringLiteral("inner");
    member.position = position + 1;
    member.size = 1;
    member.color = RColor(5, 6);
    v.members.push_back(member);
    s->variables.push_back(v);
    RBookmarkStore::Type t;
    t.name = QStringLiteral("ENUM");
    t.flags = 0x2000;
    t.baseCode = 4;
    t.elementSize = 4;
    RBookmarkStore::Constant c;
    c.name = QStringLiteral("ONE");
    c.typeIndex = 0;
    c.valueType = 4;
    // Eight bytes of constant data, compared as a whole after a round trip.
    c.data = QByteArray("\x01\0\0\0\0\0\0\0", 8);
    t.constants.push_back(c);
    s->types.push_back(t);
    return s;
}

class BookmarksFileTest : public ::testing::Test
{
protected:
    // Temporary folder holding every file the test writes.
    orvotest::TempDir dir;
    RConfig config;

    void SetUp() override
    {
        // All bookmark names lie in the temporary folder; the "%1" name lets a numbered older file
        // such as Bookmark150.1bk be found by the takeover test.
        config.BookmarkFileName = dir.file(QStringLiteral("Bookmark170.1bk"));
        config.OldBookmarkNames = QStringList{dir.file(QStringLiteral("Bookmark%1.1bk")),
                                              dir.file(QStringLiteral("Bookmark.1bk"))};
        // Each test counts only the message boxes it raised itself.
        orvotest::Recorder()->ClearRecord();
    }
    // Clears the entries that AddEntry or a read placed in config.
    void TearDown() override { RBookmarksFile::ClearBookmarkFiles(config); }

    // Appends an entry that config holds from then on; set may be null for an entry without
    // bookmarks.
    RBookmarkFile *AddEntry(const QString &name, RBookmarkSet *set)
    {
        auto *e = new RBookmarkFile;
        e->fileName = name;
        e->set = set;
        config.BookmarkFiles.Append(e);
        return e;
    }
};

} // namespace

TEST_F(BookmarksFileTest, EmptyListWritesTwelveBytes)
{
    // On failure the first recorded message box text is printed to show why the write refused.
    ASSERT_TRUE(RBookmarksFile::WriteBookmarkFile(config))
        << (orvotest::Recorder()->Boxes().isEmpty()
                ? std::string()
                : orvotest::Recorder()->Boxes()[0].Text.toStdString());
    // Twelve bytes: the four-character tag, version 6 and a zero entry count, with nothing after
    // them.
    EXPECT_EQ(ReadBytes(config.BookmarkFileName), QByteArray("%1BK\x06\0\0\0\0\0\0\0", 12));
}

TEST_F(BookmarksFileTest, SetsLieWhereTheReservedSpaceEnds)
{
    AddEntry(QStringLiteral("a.b"), MakeStore(100, RColor(1, 2)));
    ASSERT_TRUE(RBookmarksFile::WriteBookmarkFile(config));
    const QByteArray bytes = ReadBytes(config.BookmarkFileName);
    ASSERT_GT(bytes.size(), 54);
    // Entry at 12..37: name (4 + 6), position, colours.
    int64_t pos = 0;
    // The position follows the 12-byte header and the 10-byte name, at offset 22.
    std::memcpy(&pos, bytes.constData() + 12 + 10, 8);
    // 54 is where the one entry ends, 38, plus the 16 reserved zero bytes at 38..53.
    EXPECT_EQ(pos, 54);
    EXPECT_EQ(bytes.mid(38, 16), QByteArray(16, '\0'));
    // The writer also records that offset in the in-memory entry.
    EXPECT_EQ(config.BookmarkFiles.At<RBookmarkFile>(0)->storedPosition, 54);

    // Read back: the directory only, then the set on demand.
    RConfig other;
    other.BookmarkFileName = config.BookmarkFileName;
    int32_t version = 0;
    ASSERT_TRUE(RBookmarksFile::ReadBookmarkFile(other, version));
    EXPECT_EQ(version, 6);
    ASSERT_EQ(other.BookmarkFiles.Count, 1);
    RBookmarkFile *e = other.BookmarkFiles.At<RBookmarkFile>(0);
    // Reading leaves set null because only the directory is read.
    EXPECT_EQ(e->set, nullptr);
    auto *loaded = dynamic_cast<RBookmarkStore *>(RBookmarksFile::LoadBookmarkSet(other, e));
    ASSERT_NE(loaded, nullptr);
    auto *original = static_cast<RBookmarkStore *>(config.BookmarkFiles.At<RBookmarkFile>(0)->set);
    // Whole-list equality also covers the member, the high flag bit and the constant data.
    EXPECT_TRUE(loaded->variables == original->variables);
    EXPECT_TRUE(loaded->types == original->types);
    EXPECT_EQ(e->storedPosition, -1);
    // other is not cleared by TearDown, so its entries are cleared here.
    RBookmarksFile::ClearBookmarkFiles(other);
}

TEST_F(BookmarksFileTest, StoreFormsOfEveryVersionRoundTrip)
{
    std::unique_ptr<RBookmarkStore> s(MakeStore(7, RColor(1, 2)));
    for (int v = 1; v <= 6; ++v) {
        SCOPED_TRACE(v);
        const QString path = dir.file(QStringLiteral("store"));
        // Each version writes and reads the same file, so a version's reader is checked against
        // its own writer.
        FILE *f = OpenFile(path, "wb");
        s->WriteStore(f, v);
        std::fclose(f);
        f = OpenFile(path, "rb");
        RBookmarkStore back;
        ASSERT_EQ(back.ReadStore(f, v), 0);
        std::fclose(f);
        ASSERT_EQ(back.variables.size(), 1u);
        EXPECT_EQ(back.variables[0].position, 7);
        EXPECT_EQ(back.variables[0].members.size(), 1u);
        // Flags above bit 31 exist only from version 6.
        EXPECT_EQ(back.variables[0].flags, v >= 6 ? s->variables[0].flags : 0x1000);
        // Types are written from version 2 on; version 1 reads back none.
        EXPECT_EQ(back.types.size(), v >= 2 ? 1u : 0u);
        if (v >= 2) {
            EXPECT_EQ(back.types[0].constants[0].typeIndex, 0);
        }
    }
    // A store whose count runs past the end is refused, not allocated.
    const QString path = dir.file(QStringLiteral("bad"));
    FILE *f = OpenFile(path, "wb");
    // A zero, then a count of 2^31 - 1 with no records behind it.
    WriteInt32(0, f);
    WriteInt32(0x7FFFFFFF, f);
    std::fclose(f);
    f = OpenFile(path, "rb");
    RBookmarkStore back;
    // ReadStore answers -1 instead of reserving room for the claimed count.
    EXPECT_EQ(back.ReadStore(f, 6), -1);
    std::fclose(f);
}

TEST_F(BookmarksFileTest, VersionFourEntriesGetTheOldColours)
{
    FILE *f = OpenFile(config.BookmarkFileName, "wb");
    // Version-4 entries are a name and a position with no colours; -1 marks an entry without a
    // set.
    WriteTag("%1BK", f, 4);
    WriteInt32(2, f);
    for (const char *name : {"x", "yy"}) {
        WriteString(QString::fromLatin1(name), f);
        WriteInt64(-1, f);
    }
    std::fclose(f);
    int32_t version = 0;
    ASSERT_TRUE(RBookmarksFile::ReadBookmarkFile(config, version));
    EXPECT_EQ(version, 4);
    ASSERT_EQ(config.BookmarkFiles.Count, 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(config.BookmarkFiles.At<RBookmarkFile>(i)->colors, RColor(-1, int32_t(0xFFFFC4)));
}

TEST_F(BookmarksFileTest, LargeDirectoryLoadsNoSet)
{
    // Odd entries carry a store and even ones none, 10000 entries in all.
    for (int i = 0; i < 10000; ++i)
        AddEntry(QStringLiteral("file%1").arg(i), i % 2 ? MakeStore(i, RColor(1, 2)) : nullptr);
    ASSERT_TRUE(RBookmarksFile::WriteBookmarkFile(config));
    RConfig other;
    other.BookmarkFileName = config.BookmarkFileName;
    int32_t version = 0;
    ASSERT_TRUE(RBookmarksFile::ReadBookmarkFile(other, version));
    ASSERT_EQ(other.BookmarkFiles.Count, 10000);
    for (int i = 0; i < other.BookmarkFiles.Count; ++i) {
        const RBookmarkFile *e = other.BookmarkFiles.At<RBookmarkFile>(i);
        // No set is loaded even for ten thousand entries.
        ASSERT_EQ(e->set, nullptr);
        // An entry written without a set reads back with a negative stored position; one with a
        // set gets a real offset.
        ASSERT_EQ(e->storedPosition < 0, i % 2 == 0) << i;
    }
    RBookmarksFile::ClearBookmarkFiles(other);
}

TEST_F(BookmarksFileTest, RefusedFiles)
{
    // A newer file is kept aside before ours replaces it.
    FILE *f = OpenFile(config.BookmarkFileName, "wb");
    // Version 7 is above the version 6 this reader writes.
    WriteTag("%1BK", f, 7);
    WriteInt32(0, f);
    std::fclose(f);
    int32_t version = 0;
    EXPECT_FALSE(RBookmarksFile::ReadBookmarkFile(config, version));
    // The refused file is copied to its name plus ".v" and the version, and the single message box
    // names that copy.
    const QString copy = config.BookmarkFileName + QStringLiteral(".v7");
    EXPECT_TRUE(FileExists(copy));
    ASSERT_EQ(orvotest::Recorder()->Boxes().size(), 1);
    EXPECT_TRUE(orvotest::Recorder()->Boxes()[0].Text.contains(copy));
    orvotest::Recorder()->ClearRecord();

    // A wrong tag.
    f = OpenFile(config.BookmarkFileName, "wb");
    // A wrong tag gets the corrupt text saying the file will be overwritten.
    WriteTag("%XBK", f, 6);
    std::fclose(f);
    EXPECT_FALSE(RBookmarksFile::ReadBookmarkFile(config, version));
    ASSERT_EQ(orvotest::Recorder()->Boxes().size(), 1);
    EXPECT_TRUE(orvotest::Recorder()->Boxes()[0].Text.contains(
        QStringLiteral("The bookmark file '") + config.BookmarkFileName +
        QStringLiteral("' is corrupt. File will be overwritten.")));

    // A count past the end of the file.
    f = OpenFile(config.BookmarkFileName, "wb");
    WriteTag("%1BK", f, 6);
    // 2^30 entries claimed with nothing behind the count: the read fails and leaves the list
    // empty.
    WriteInt32(1 << 30, f);
    std::fclose(f);
    EXPECT_FALSE(RBookmarksFile::ReadBookmarkFile(config, version));
    EXPECT_EQ(config.BookmarkFiles.Count, 0);
}

TEST_F(BookmarksFileTest, OlderFileIsTakenOverAndLostSetsWriteAsNone)
{
    // An older bookmarks file under a numbered name that matches the "%1" pattern in
    // OldBookmarkNames.
    RConfig old;
    old.BookmarkFileName = dir.file(QStringLiteral("Bookmark150.1bk"));
    auto *e = new RBookmarkFile;
    e->fileName = QStringLiteral("doc");
    e->set = MakeStore(1, RColor(1, 2));
    old.BookmarkFiles.Append(e);
    ASSERT_TRUE(RBookmarksFile::WriteBookmarkFile(old));
    RBookmarksFile::ClearBookmarkFiles(old);

    int32_t version = 0;
    // config's own file does not exist, so the read takes over the older one, leaving that file in
    // place and giving the entry a real stored position.
    ASSERT_TRUE(RBookmarksFile::ReadBookmarkFile(config, version));
    EXPECT_TRUE(FileExists(old.BookmarkFileName));
    ASSERT_EQ(config.BookmarkFiles.Count, 1);
    EXPECT_GE(config.BookmarkFiles.At<RBookmarkFile>(0)->storedPosition, 0);

    // The file goes away after the directory was read.
    QFile::remove(config.BookmarkFileName);
    // With BookmarkFileName removed, the write can fetch no set from the stored position and
    // writes the entry as having none: position -1, set null.
    ASSERT_TRUE(RBookmarksFile::WriteBookmarkFile(config));
    EXPECT_EQ(config.BookmarkFiles.At<RBookmarkFile>(0)->storedPosition, -1);
    EXPECT_EQ(config.BookmarkFiles.At<RBookmarkFile>(0)->set, nullptr);
}

TEST_F(BookmarksFileTest, SetColorsKeepsOwnColours)
{
    // Variable 0 starts in the same pair as the entry's colour; variable 1, added below, has its
    // own.
    RBookmarkFile *e = AddEntry(QStringLiteral("f"), MakeStore(1, RColor(-1, 0xFFFFC4)));
    auto *s = static_cast<RBookmarkStore *>(e->set);
    RBookmarkStore::Variable own;
    own.color = RColor(9, 9);
    s->variables.push_back(own);
    e->colors = RColor(-1, 0xFFFFC4);
    // Setting the colour the entry already has reports no change.
    EXPECT_FALSE(e->SetColors(RColor(-1, 0xFFFFC4)));
    // A new colour reports a change, moves variables that matched the entry's old colour to it,
    // leaves variable 1 as it was and updates the entry.
    EXPECT_TRUE(e->SetColors(RColor(3, 4)));
    EXPECT_EQ(s->variables[0].color, RColor(3, 4));
    EXPECT_EQ(s->variables[1].color, RColor(9, 9));
    EXPECT_EQ(e->colors, RColor(3, 4));
}
