/*
 * Exercises the main configuration file: round trips, older layouts read through their version
 * gates, refused and damaged files, takeover of files under older names, the startup read and lock
 * file, bookmarks converted during a read and the question about a newer file. Tests build RConfig
 * records with paths in a temporary folder, write them with Write, WriteStream or
 * WriteStreamForVersion and read them back with Read. The headless UI records message boxes for
 * the checks, and one test installs a sink that answers. Tests that swap the interface list's IO
 * with SetListIO rely on the fixture restoring the saved original afterwards.
 */
#include "config/RConfigFile.h"
#include "HeadlessRecorder.h"
#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RStateBlocks.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RConverter.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RHighlight.h"
#include "config/records/RSyntax.h"
#include "config/records/RToolBarInfo.h"

#include "base/files/RFileUtils.h"
#include "base/streams/RStream.h"
#include "base/threads/RMessages.h"

#include "TestUtil.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// Real interfaces stored by name only: a layout every version shares.
RConfigListIO InterfaceNameIO()
{
    // Create, Read, Write and Free together tell the list how to build, read, write and free one
    // record.
    RConfigListIO io;
    io.Create = []() -> void * { return new RFileInterface; };
    // Reads only the name and ignores the third argument, matching the writer below.
    io.Read = [](void *r, FILE *f, int) {
        ReadString(static_cast<RFileInterface *>(r)->name, f);
        return 0;
    };
    io.Write = [](const void *r, FILE *f, int) {
        WriteString(static_cast<const RFileInterface *>(r)->name, f);
    };
    // Deletes through the concrete type, since the list hands over void pointers.
    io.Free = [](void *r) { delete static_cast<RFileInterface *>(r); };
    return io;
}

// A character set of the settings list; the record frees it.
void AddCharSet(RList &list, const QString &name, int id)
{
    list.Append(new RCharSetRecord(id, name, QStringLiteral("Windows-1252"), name, 0, 0, 0));
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper, so the calling test goes on after a
// failed open.
void WriteAll(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

class ConfigFileTest : public ::testing::Test
{
protected:
    orvotest::TempDir dir;

    static RConfigListIO SavedInterfaceIO()
    {
        // The function-local static captures the interface IO on the first call; SetUp makes that
        // call before any test swaps the IO, so the saved copy is the original.
        static const RConfigListIO saved = RConfigFile::GetListIO(R_CFG_FILE_INTERFACES);
        return saved;
    }
    void SetUp() override
    {
        SavedInterfaceIO();
        RStateBlocks::ResetAll();
        // Each test starts with no recorded message boxes.
        Headless()->ClearRecord();
    }
    // Restores the original so one test's SetListIO does not reach the next test.
    void TearDown() override { RConfigFile::SetListIO(R_CFG_FILE_INTERFACES, SavedInterfaceIO()); }

    static RRecordingUi *Headless() { return orvotest::Recorder(); }

    // A record set up for this folder.
    std::unique_ptr<RConfig> MakeConfig()
    {
        auto c = std::make_unique<RConfig>();
        // Every path lies in the temporary folder; the "%1" entries let a numbered older file such
        // as OrvoEditor150.cfg be taken over.
        c->ConfigFileName = dir.file(QStringLiteral("OrvoEditor170.cfg"));
        c->BookmarkFileName = dir.file(QStringLiteral("Bookmark170.1bk"));
        c->OldConfigNames = QStringList{dir.file(QStringLiteral("OrvoEditor%1.cfg")),
                                        dir.file(QStringLiteral("OrvoEditor.cfg"))};
        c->OldBookmarkNames = QStringList{dir.file(QStringLiteral("Bookmark%1.1bk")),
                                          dir.file(QStringLiteral("Bookmark.1bk"))};
        return c;
    }
    static void AddInterface(RConfig &c, const QString &name)
    {
        auto *fi = new RFileInterface;
        fi->name = name;
        c.FileInterfaces.Append(fi);
    }
    static void FillLists(RConfig &c)
    {
        // The damage test finds this name in the written bytes to locate the interface count.
        AddInterface(c, QStringLiteral("MARKERXYZ"));
        AddCharSet(c.CharSets, QStringLiteral("ANSI"), 1);
        auto *h = new RHighlight;
        h->name = QStringLiteral("&Zeros");
        h->id = 5;
        h->AddEntry(QStringLiteral("0"), RColor(1, 2));
        c.Highlights.Append(h);
        auto *s = new RSyntax;
        s->MenuText = QStringLiteral("&C/C++");
        s->Id = 1;
        s->EditAs = QStringLiteral("Code");
        s->Beautifier = 0;
        c.Syntaxes.Append(s);
        auto *conv = new RConverter;
        conv->name = QStringLiteral("A&SCII to UNICODE");
        conv->unicodeMode = 1;
        conv->AddByteMapping(1, 2);
        c.Converters.Append(conv);
        auto *tool = new RExternalProgram;
        tool->name = QStringLiteral("Program");
        tool->arguments = QStringLiteral("%f");
        c.ExternalTools.Append(tool);
        auto *tb = new RToolBarInfo;
        tb->name = QStringLiteral("Find");
        tb->hasDefault = 0;
        tb->items.push_back({QStringLiteral("ActionFileNew"), nullptr, nullptr});
        c.Toolbars.Append(tb);
        auto *m = new RCustomMenu;
        m->name = QStringLiteral("Editor Right-Click Menu");
        m->customised = 1;
        // The submenu item is created first so the copy item can be nested under it.
        RCustomMenuItem *sub = m->NewItem(0, QStringLiteral("SubmenuTools"), nullptr);
        m->NewItem(0, QStringLiteral("ActionEditCopy"), sub);
        c.CustomMenus.Append(m);
    }
    QByteArray WriteToBytes(RConfig &c)
    {
        // Writes through WriteStream to a separate file, so a round trip can be compared byte for
        // byte with what Write produced.
        const QString path = dir.file(QStringLiteral("bytes.cfg"));
        FILE *f = OpenFile(path, "wb");
        RConfigFile::WriteStream(c, f);
        std::fclose(f);
        return ReadAll(path);
    }
    QByteArray WriteVersionBytes(RConfig &c, int v)
    {
        // Writes the layout of version v; tests then place it under the current name or an older
        // one.
        const QString path = dir.file(QStringLiteral("old.cfg"));
        FILE *f = OpenFile(path, "wb");
        RConfigFile::WriteStreamForVersion(c, f, v);
        std::fclose(f);
        return ReadAll(path);
    }
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const RRecordedBox &b : Headless()->Boxes())
            texts << b.Text;
        return texts;
    }
};

} // namespace

TEST_F(ConfigFileTest, DefaultsRoundTripToEqualRecordAndIdenticalBytes)
{
    auto a = MakeConfig();
    FillLists(*a);
    a->HistorySize = 33;
    a->StartupAction = 1;
    a->WhitespaceSymbols[9] = 9999;
    a->RecentFiles.Add(QStringLiteral("/x/y.bin"));
    a->LastUpdateCheck = QDateTime::fromMSecsSinceEpoch(1700000000000);
    ASSERT_TRUE(RConfigFile::Write(*a));
    const QByteArray first = ReadAll(a->ConfigFileName);
    // A written file ends in the "%CFE" tag and its four-byte number.
    ASSERT_TRUE(first.endsWith(QByteArray("%CFE\x01\x00\x00\x00", 8)));

    auto b = MakeConfig();
    // cancel starts true to show that Read clears it.
    bool cancel = true;
    ASSERT_TRUE(RConfigFile::Read(*b, cancel)) << BoxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(cancel);
    EXPECT_EQ(b->HistorySize, 33);
    EXPECT_EQ(b->StartupAction, 1);
    EXPECT_EQ(b->WhitespaceSymbols[9], 9999);
    EXPECT_EQ(b->RecentFiles.Get(0), QStringLiteral("/x/y.bin"));
    EXPECT_EQ(b->LastUpdateCheck, a->LastUpdateCheck);
    ASSERT_EQ(b->Highlights.Count, 1);
    // Writing the read-back record gives the same bytes, so the round trip neither loses nor
    // changes a field.
    EXPECT_EQ(WriteToBytes(*b), first);
    // Reading a current file leaves neither a versioned copy nor a lock file behind.
    EXPECT_FALSE(FileExists(a->ConfigFileName + QStringLiteral(".v17013")));
    EXPECT_FALSE(FileExists(a->ConfigFileName + QStringLiteral(".lock")));
}

TEST_F(ConfigFileTest, OlderVersionsReadThroughTheirGates)
{
    // Each row gives the version written, the values stored and the values expected after reading,
    // for fields that older versions lack or store differently.
    struct Case
    {
        int version;
        int32_t startupStored, startupRead;
        int32_t welcomeRead;
        int32_t hideSplashRead;
        int32_t separatorRead;
        int32_t wheelStored, wheelRead;
        int32_t animatedRead;
    } cases[] = {
        // v12: StartupAction and WelcomePending replaced, HideSplash absent.
        {12, 1, 3, 1, 0, 3, 2, 2, 1},    {86, 1, 3, 1, 5, 3, 2, 2, 1},
        {15008, 1, 3, 1, 5, 7, 2, 2, 1}, {15009, 1, 3, 1, 5, 7, 2, 2, 0},
        {15026, 1, 1, 0, 5, 7, 2, 2, 0},
    };
    // Interfaces in a layout that every version shares.
    RConfigFile::SetListIO(R_CFG_FILE_INTERFACES, InterfaceNameIO());
    // Example: row 15008 reads SeparatorWidth 7 as stored but AnimatedScrolling 1 in place of the
    // stored 0, which is kept only from row 15009; StartupAction 1 reads back as 3 until row
    // 15026.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.version);
        auto src = MakeConfig();
        AddInterface(*src, QStringLiteral("&Hex"));
        AddCharSet(src->CharSets, QStringLiteral("ANSI"), 1);
        src->StartupAction = k.startupStored;
        src->WelcomePending = 0;
        src->HideSplash = 5;
        src->SeparatorWidth = 7;
        src->MouseWheelLines = k.wheelStored;
        src->AnimatedScrolling = 0;
        // The bytes go under the current name, so Read treats the file as older and keeps a ".v"
        // copy of it.
        WriteAll(src->ConfigFileName, WriteVersionBytes(*src, k.version));
        auto dst = MakeConfig();
        bool cancel = false;
        ASSERT_TRUE(RConfigFile::Read(*dst, cancel))
            << BoxTexts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dst->StartupAction, k.startupRead);
        EXPECT_EQ(dst->WelcomePending, k.welcomeRead);
        EXPECT_EQ(dst->HideSplash, k.hideSplashRead);
        EXPECT_EQ(dst->SeparatorWidth, k.separatorRead);
        // A stored 2 reads as 3 for versions up to 15007, so rows 12 and 86 expect 3 and the later
        // rows expect 2.
        EXPECT_EQ(dst->MouseWheelLines, k.wheelRead == 2 && k.version <= 15007 ? 3 : k.wheelRead);
        EXPECT_EQ(dst->AnimatedScrolling, k.animatedRead);
        // An older file under the current name is kept as its ".v" copy.
        EXPECT_TRUE(
            FileExists(src->ConfigFileName + QStringLiteral(".v") + QString::number(k.version)));
        // Removing the copy lets the next row's check see only its own.
        QFile::remove(src->ConfigFileName + QStringLiteral(".v") + QString::number(k.version));
    }
}

TEST_F(ConfigFileTest, RefusedFilesShowTheirTextsAndKeepACopy)
{
    auto c = MakeConfig();
    const QString name = c->ConfigFileName;
    bool cancel = false;

    // A wrong tag: corrupt, and the bytes are copied unchanged to ".corrupt".
    WriteAll(name, QByteArray("%XYZ\x01\x00\x00\x00", 8));
    EXPECT_FALSE(RConfigFile::Read(*c, cancel));
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts()[0].contains(QStringLiteral("The configuration file '") + name +
                                       QStringLiteral("' is corrupt. File will be overwritten.")));
    EXPECT_TRUE(BoxTexts()[0].contains(name + QStringLiteral(".corrupt")));
    EXPECT_EQ(ReadAll(name + QStringLiteral(".corrupt")), QByteArray("%XYZ\x01\x00\x00\x00", 8));
    Headless()->ClearRecord();

    // A "%CFG" file whose version is too old to load gets the old-version text.
    WriteAll(name, QByteArray("%CFG\x0b\x00\x00\x00", 8));
    EXPECT_FALSE(RConfigFile::Read(*c, cancel));
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(
        BoxTexts()[0].endsWith(QStringLiteral("The configuration file '") + name +
                               QStringLiteral("' is an old version and could not be loaded.")));
    Headless()->ClearRecord();

    // Newer file with the fallback beside it: the question; headless answers Cancel.
    WriteAll(name, QByteArray("%CFG\x00\x00\x01\x00", 8));
    // A fallback of only four bytes is enough for the question to be asked.
    WriteAll(name + QStringLiteral(".v17013"), QByteArray("%CFG", 4));
    EXPECT_FALSE(RConfigFile::Read(*c, cancel));
    // The headless answer is Cancel, which Read reports through cancel and a false result.
    EXPECT_TRUE(cancel);
    const QList<RRecordedBox> boxes = Headless()->Boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].Text.startsWith(
        QStringLiteral("The current Orvo Editor configuration file is from a newer version")));
    ASSERT_GE(boxes[0].Buttons.size(), 3);
    EXPECT_EQ(boxes[0].Buttons[0].Caption, QStringLiteral("&Load Old File"));
    EXPECT_EQ(boxes[0].Buttons[1].Caption, QStringLiteral("&Reset"));
    EXPECT_EQ(boxes[0].Buttons[2].Caption, QStringLiteral("&Cancel"));
    // The newer file is kept as ".v" plus its version, 65536, before the answer is acted on.
    EXPECT_EQ(ReadAll(name + QStringLiteral(".v65536")), QByteArray("%CFG\x00\x00\x01\x00", 8));
    Headless()->ClearRecord();

    // Without a fallback it is read as the current layout: here corrupt.
    QFile::remove(name + QStringLiteral(".v17013"));
    // Both the question and the corrupt text are recorded, two boxes in all.
    EXPECT_FALSE(RConfigFile::Read(*c, cancel));
    const QStringList texts = BoxTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("newer version")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("The configuration file '") + name +
                                  QStringLiteral("' is corrupt.")));
    EXPECT_FALSE(FileExists(name + QStringLiteral(".lock")));
}

TEST_F(ConfigFileTest, DamagedFilesChangeNothingAndAllocateNothingLarge)
{
    auto src = MakeConfig();
    FillLists(*src);
    ASSERT_TRUE(RConfigFile::Write(*src));
    const QByteArray good = ReadAll(src->ConfigFileName);

    // The interface count claims 2^31 - 1 records.
    const QByteArray marker = QByteArray("M\0A\0R\0K\0E\0R\0X\0Y\0Z\0", 18);
    // The marker is the UTF-16 name; before it sit the 4-byte name length and, before that, the
    // 4-byte count.
    const int at = good.indexOf(marker);
    ASSERT_GT(at, 8);
    // Keeps everything before the count and puts 0x7FFFFFFF in its place, then keeps the length,
    // the 18-byte name and 30 more bytes: 4 + 18 + 30 = 52.
    QByteArray huge = good.left(at - 8);
    const int32_t claim = 0x7FFFFFFF;
    huge.append(reinterpret_cast<const char *>(&claim), 4);
    huge.append(good.mid(at - 4, 52));
    WriteAll(src->ConfigFileName, huge);

    auto live = MakeConfig();
    live->HistorySize = 77;
    bool cancel = false;
    // Read fails without reserving room for the claim and leaves live's HistorySize of 77
    // untouched, so nothing from a file that fails part way is applied.
    EXPECT_FALSE(RConfigFile::Read(*live, cancel));
    EXPECT_EQ(live->HistorySize, 77);
    EXPECT_FALSE(FileExists(live->ConfigFileName + QStringLiteral(".lock")));

    // Cut anywhere: refused, nothing applied.
    for (int len = 8; len < good.size() - 4; len += 131) {
        WriteAll(src->ConfigFileName, good.left(len));
        EXPECT_FALSE(RConfigFile::Read(*live, cancel)) << len;
        EXPECT_EQ(live->HistorySize, 77) << len;
    }
}

// A file cut inside the trailer's number still has the whole "%CFE" tag.
TEST_F(ConfigFileTest, FileCutInsideTrailerNumberIsCorrupt)
{
    auto src = MakeConfig();
    FillLists(*src);
    ASSERT_TRUE(RConfigFile::Write(*src));
    const QByteArray good = ReadAll(src->ConfigFileName);
    ASSERT_TRUE(good.endsWith(QByteArray("%CFE\x01\x00\x00\x00", 8)));
    const QString name = src->ConfigFileName;

    // Cuts of 1 and 3 shorten the trailer's number, 4 removes it with the tag still whole, and 8
    // removes the whole trailer.
    for (int cut : {1, 3, 4, 8}) {
        WriteAll(name, good.left(good.size() - cut));
        Headless()->ClearRecord();
        auto live = MakeConfig();
        live->HistorySize = 77;
        bool cancel = false;
        EXPECT_FALSE(RConfigFile::Read(*live, cancel)) << cut;
        EXPECT_EQ(live->HistorySize, 77) << cut;
        const QStringList texts = BoxTexts();
        ASSERT_EQ(texts.size(), 1) << cut;
        EXPECT_TRUE(texts[0].contains(QStringLiteral("The configuration file '") + name +
                                        QStringLiteral("' is corrupt.")))
            << cut << texts[0].toStdString();
        // The damaged file is kept aside, byte for byte.
        EXPECT_EQ(ReadAll(name + QStringLiteral(".corrupt")), good.left(good.size() - cut)) << cut;
        EXPECT_FALSE(FileExists(name + QStringLiteral(".lock"))) << cut;
        // Removing the copy keeps the next cut's byte check to its own file.
        QFile::remove(name + QStringLiteral(".corrupt"));
    }

    // The whole file still reads.
    WriteAll(name, good);
    Headless()->ClearRecord();
    auto live = MakeConfig();
    bool cancel = false;
    EXPECT_TRUE(RConfigFile::Read(*live, cancel)) << BoxTexts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ConfigFileTest, WriteFailureKeepsOldFileAndReportsFailure)
{
    auto c = MakeConfig();
    FillLists(*c);
    // The target is a folder: the replacement cannot happen.
    ASSERT_TRUE(MakePath(c->ConfigFileName));
    // Write fails and shows an error naming the file, and the folder stays as it was.
    EXPECT_FALSE(RConfigFile::Write(*c));
    EXPECT_TRUE(DirectoryExists(c->ConfigFileName));
    ASSERT_FALSE(BoxTexts().isEmpty());
    EXPECT_TRUE(BoxTexts().last().endsWith(QStringLiteral("Error writing to the file '") +
                                           c->ConfigFileName + QStringLiteral("' (-2).")));
    // No ".tmp" file is left beside the target.
    EXPECT_FALSE(FileExists(c->ConfigFileName + QStringLiteral(".tmp")));
}

TEST_F(ConfigFileTest, OlderFileIsTakenOver)
{
    RConfigFile::SetListIO(R_CFG_FILE_INTERFACES, InterfaceNameIO());
    auto src = MakeConfig();
    AddInterface(*src, QStringLiteral("&Hex"));
    AddCharSet(src->CharSets, QStringLiteral("ANSI"), 1);
    src->HistorySize = 21;
    // A version-15000 file under a numbered older name matching OldConfigNames, while the current
    // file does not exist.
    WriteAll(dir.file(QStringLiteral("OrvoEditor150.cfg")), WriteVersionBytes(*src, 15000));
    auto c = MakeConfig();
    bool cancel = false;
    ASSERT_TRUE(RConfigFile::Read(*c, cancel)) << BoxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(c->HistorySize, 21);
    // Read takes over the older file without creating the current one or a ".v" copy; only Write
    // creates the current file.
    EXPECT_FALSE(FileExists(c->ConfigFileName));
    EXPECT_FALSE(FileExists(c->ConfigFileName + QStringLiteral(".v15000")));
    ASSERT_TRUE(RConfigFile::Write(*c));
    EXPECT_TRUE(FileExists(c->ConfigFileName));
}

TEST_F(ConfigFileTest, StartupReadAndLock)
{
    auto c = MakeConfig();
    FillLists(*c);
    c->OnlyOneInstance = 0;
    c->HideSplash = 1;
    ASSERT_TRUE(RConfigFile::Write(*c));
    auto d = MakeConfig();
    // ReadStartup returns false for the intact file and reads HideSplash from it, and true for the
    // file with a bad tag.
    EXPECT_FALSE(RConfigFile::ReadStartup(*d));
    EXPECT_EQ(d->HideSplash, 1);
    WriteAll(c->ConfigFileName, QByteArray("%BAD", 4));
    EXPECT_TRUE(RConfigFile::ReadStartup(*d));

    d->OnlyOneInstance = 1;
    // Locked only while OnlyOneInstance is set and the lock file exists: no file gives false, the
    // file gives true, and clearing OnlyOneInstance gives false with the file still there.
    EXPECT_FALSE(RConfigFile::IsStartupLocked(*d));
    RConfigFile::CreateLockFile(*d);
    EXPECT_TRUE(RConfigFile::IsStartupLocked(*d));
    d->OnlyOneInstance = 0;
    EXPECT_FALSE(RConfigFile::IsStartupLocked(*d));
    // Removes the lock file so it does not outlast the test.
    RConfigFile::DeleteLockFile(*d);
}

TEST_F(ConfigFileTest, OldBookmarksFileIsConvertedAfterReading)
{
    auto c = MakeConfig();
    FillLists(*c);
    ASSERT_TRUE(RConfigFile::Write(*c));
    // A version-4 bookmarks file: two entries without colours, sets in the
    // version-4 form after them.
    FILE *f = OpenFile(c->BookmarkFileName, "wb");
    WriteTag("%1BK", f, 4);
    WriteInt32(2, f);
    // 12 header bytes, then two entries of a 4-byte length, a 2-byte one-letter name and an 8-byte
    // position: 12 + 2 * 14 = 40, where the first set starts.
    const int64_t firstSet = 12 + 2 * (4 + 2 + 8);
    RBookmarkStore store;
    RBookmarkStore::Variable v;
    v.name = QStringLiteral("b");
    v.position = 42;
    v.color = RColor(-1, int32_t(0xFFFFC4));
    store.variables.push_back(v);
    const QString path = dir.file(QStringLiteral("set"));
    FILE *s = OpenFile(path, "wb");
    // The set is written in its version-4 form and stored twice, once for each entry.
    store.WriteStore(s, 4);
    std::fclose(s);
    const QByteArray set = ReadAll(path);
    WriteString(QStringLiteral("x"), f);
    WriteInt64(firstSet, f);
    WriteString(QStringLiteral("y"), f);
    // The second entry points just past the first copy.
    WriteInt64(firstSet + set.size(), f);
    std::fwrite(set.constData(), 1, size_t(set.size()), f);
    std::fwrite(set.constData(), 1, size_t(set.size()), f);
    std::fclose(f);

    auto d = MakeConfig();
    bool cancel = false;
    // Read also converts the bookmarks file: its header now carries version 6, the entries get the
    // version-4 colours and both sets load.
    ASSERT_TRUE(RConfigFile::Read(*d, cancel));
    const QByteArray now = ReadAll(d->BookmarkFileName);
    EXPECT_EQ(now.left(8), QByteArray("%1BK\x06\0\0\0", 8));
    ASSERT_EQ(d->BookmarkFiles.Count, 2);
    for (int i = 0; i < 2; ++i) {
        RBookmarkFile *e = d->BookmarkFiles.At<RBookmarkFile>(i);
        EXPECT_EQ(e->colors, RColor(-1, int32_t(0xFFFFC4)));
        auto *loaded = dynamic_cast<RBookmarkStore *>(RBookmarksFile::LoadBookmarkSet(*d, e));
        ASSERT_NE(loaded, nullptr);
        ASSERT_EQ(loaded->variables.size(), 1u);
        EXPECT_EQ(loaded->variables[0].position, 42);
    }
}

namespace {
// Answers every question with a chosen button and keeps the texts.
class AnsweringSink : public RHeadlessUi
{
public:
    // Returned as the chosen button; 0 picks the first, "&Load Old File" in the button order the
    // refused-files test shows.
    int answer = 0;
    QStringList texts;
    int ShowMessageBox(int, const QString &text, const RMessageButton *, const QString &) override
    {
        texts << text;
        return answer;
    }
};
} // namespace

TEST_F(ConfigFileTest, NewerFileWithFallbackLoadsTheOldFile)
{
    auto good = MakeConfig();
    FillLists(*good);
    good->HistorySize = 42;
    ASSERT_TRUE(RConfigFile::Write(*good));
    const QString name = good->ConfigFileName;
    const QString fallback = name + QStringLiteral(".v17013");
    // The good file becomes the fallback, and a newer header takes its name.
    ASSERT_TRUE(QFile::rename(name, fallback));
    WriteAll(name, QByteArray("%CFG\x00\x00\x01\x00", 8));

    AnsweringSink sink;
    // Every message box goes to the sink until Uninstall.
    RUiHooks::Install(&sink, nullptr);
    auto c = MakeConfig();
    bool cancel = true;
    const bool read = RConfigFile::Read(*c, cancel);
    RUiHooks::Uninstall();
    EXPECT_TRUE(read);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(c->HistorySize, 42);
    // The newer file was kept before the fallback replaced it.
    EXPECT_EQ(ReadAll(name + QStringLiteral(".v65536")), QByteArray("%CFG\x00\x00\x01\x00", 8));
    // The current name now holds the fallback's bytes.
    EXPECT_EQ(ReadAll(name), ReadAll(fallback));
    ASSERT_GE(sink.texts.size(), 1);
    EXPECT_TRUE(sink.texts[0].startsWith(QStringLiteral("The current Orvo Editor")));

    // A fallback that is itself newer gives the defaults without a second question.
    WriteAll(name, QByteArray("%CFG\x00\x00\x01\x00", 8));
    WriteAll(fallback, QByteArray("%CFG\x00\x00\x02\x00", 8));
    // Clears the texts so the count below covers only this read.
    sink.texts.clear();
    RUiHooks::Install(&sink, nullptr);
    auto d = MakeConfig();
    EXPECT_FALSE(RConfigFile::Read(*d, cancel));
    RUiHooks::Uninstall();
    EXPECT_EQ(sink.texts.filter(QStringLiteral("The current Orvo Editor")).size(), 1);
}

TEST_F(ConfigFileTest, ShortcutsHeldBeforeReadingStayInFrontMarked)
{
    auto src = MakeConfig();
    FillLists(*src);
    // A record stored in the file; it reads back after the one already held.
    auto *stored = new RShortcutRecord;
    stored->command = QStringLiteral("Stored");
    src->Shortcuts.Append(stored);
    ASSERT_TRUE(RConfigFile::Write(*src));

    auto c = MakeConfig();
    auto *held = new RShortcutRecord;
    held->command = QStringLiteral("Held");
    c->Shortcuts.Append(held);
    bool cancel = false;
    ASSERT_TRUE(RConfigFile::Read(*c, cancel));
    ASSERT_EQ(c->Shortcuts.Count, 2);
    EXPECT_EQ(c->Shortcuts.At<RShortcutRecord>(0)->command, QStringLiteral("Held"));
    // A record held before Read stays first with resetMark 1; the stored one follows with
    // resetMark 0.
    EXPECT_EQ(c->Shortcuts.At<RShortcutRecord>(0)->resetMark, 1);
    EXPECT_EQ(c->Shortcuts.At<RShortcutRecord>(1)->command, QStringLiteral("Stored"));
    EXPECT_EQ(c->Shortcuts.At<RShortcutRecord>(1)->resetMark, 0);
}
