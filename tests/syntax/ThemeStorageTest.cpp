// The theme in the configuration (through RThemeState and the block of row
// 52) and in theme files.
#include "ThemeTestUtil.h"
#include "HeadlessRecorder.h"

#include "base/files/RFileUtils.h"
#include "base/streams/RStream.h"
#include "config/RConfig.h"
#include "config/RConfigFile.h"
#include "syntax/RThemeConfig.h"
#include "syntax/RThemeFile.h"

#include "TestUtil.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <gtest/gtest.h>

namespace {

using orvotest::ReadBytes;

// Fails the test if the write fails; the ASSERT returns from this helper only, so the calling test
// goes on.
void WriteAll(const QString &path, const QByteArray &data)
{
    ASSERT_TRUE(orvotest::WriteBytes(path, data));
}

// Little-endian pieces of hand-made files.
struct Bytes
{
    // The bytes built so far; each call appends to them and returns the object, so calls chain.
    QByteArray data;
    // A tag is its first four characters with no terminator, followed by the version written as
    // one Int.
    Bytes &Tag(const char *tag, int32_t version)
    {
        data.append(tag, 4);
        return Int(version);
    }
    Bytes &Int(int32_t v)
    {
        // The four bytes of v are copied in the host's byte order.
        data.append(reinterpret_cast<const char *>(&v), 4);
        return *this;
    }
    // A string is its length in UTF-16 units as an Int, then two bytes per unit with no
    // terminator: "Blue Sky" takes 4 + 16 bytes.
    Bytes &Str(const QString &s)
    {
        Int(int32_t(s.size()));
        data.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
        return *this;
    }
};

// Each storage test gets a temporary folder; the current theme, the theme configuration and the
// application palette are put back afterwards.
class ThemeStorage : public ::testing::Test
{
protected:
    orvotest::TempDir dir;
    // Handing a theme to the configuration applies its palette to the
    // application, and later theme builds start from that palette.
    QPalette savedPalette = QGuiApplication::palette();
    // Clears recorded message boxes, so ErrorBoxes and Boxes hold only what this test raised.
    void SetUp() override { orvotest::Recorder()->ClearRecord(); }
    // Removes the theme configuration, empties the current theme's custom data, rebuilds it from
    // an empty name, and only then restores the saved palette, since building a theme applies one.
    void TearDown() override
    {
        RemoveThemeConfig();
        RTheme::Current().TakeCustomData(RThemeState());
        RTheme::Current().Build(QString(), 1, 0);
        QGuiApplication::setPalette(savedPalette);
    }

    // A theme with a bit of everything the record holds.
    static void Decorate(RTheme &theme)
    {
        // Slots 13 and 250 get both values and modified flags, so the record must carry the
        // colours and the flags.
        theme.SetSlot(13, 0x0D0D0D);
        theme.SetFlag(13, true);
        theme.SetSlot(250, 0x0E0E0E);
        theme.SetFlag(250, true);
        theme.SetFlag(330, true); // a bit beyond the slots survives too
        // The flag fields and the two reset settings get values other than the built ones, so any
        // field the record drops shows in a ToState comparison.
        theme.flags |= 0x400;
        theme.extraFlags = 0x77;
        theme.styleFlags = 0x2;
        theme.resetOnSwitch = 0;
        theme.rememberResetChoice = 1;
        const RColor light(0x111111, -1), dark(0x222222, 0x333333);
        // A user style with separate light and dark colours; the read-back test expects the dark
        // pair on dark themes and the light one otherwise.
        theme.AddStyle(QStringLiteral("user.style"), RColor(-1, -1), 1, 1, 1, &light, &dark);
        // FindStyle's result is used without a check, so the built theme must already have a
        // comment style.
        RThemeStyle *comment = theme.FindStyle(QStringLiteral("comment"));
        comment->colour = RColor(0x444444, -1);
        comment->modified = 1;
    }

    // Writes the state alone at the given version; every call reuses record.bin, so a returned
    // path is good only until the next call.
    QString WriteRecord(const RThemeState &state, int version)
    {
        const QString path = dir.file(QStringLiteral("record.bin"));
        FILE *f = OpenFile(path, "wb");
        state.Write(f, version);
        std::fclose(f);
        return path;
    }

    // Reads a record into the current theme as the configuration reader
    // does: the block of row 52 reads into a copy, handed over after.
    RTheme &ReadRecord(const QString &path, int version, long *consumed = nullptr)
    {
        // Installs the theme configuration before the block of row 52 is cloned, as every test
        // that reads here does.
        InstallThemeConfig();
        std::unique_ptr<RStateBlock> scratch(RStateBlocks::Get(52)->Clone());
        FILE *f = OpenFile(path, "rb");
        EXPECT_NE(f, nullptr);
        if (f) {
            // The copy reads the file, not the live block; the current theme changes only at the
            // Assign below.
            scratch->Read(f, version);
            // ftell after the read gives the bytes the block consumed, which callers compare with
            // the file size.
            if (consumed)
                *consumed = std::ftell(f);
            std::fclose(f);
        }
        // Runs even when the file did not open, and then hands over the unread copy.
        RStateBlocks::Get(52)->Assign(*scratch);
        return RTheme::Current();
    }
};

TEST_F(ThemeStorage, ModifiedThemesSurviveTheConfigurationRecord)
{
    InstallThemeConfig();
    RTheme &theme = RTheme::Current();
    // Once as a built-in theme and once as a custom one, with the same custom data set before each
    // build.
    for (const char *name : {"Bright Sky", "Custom (dusk)"}) {
        SCOPED_TRACE(name);
        theme.customBaseName = QStringLiteral("Midnight");
        theme.customFileName = QStringLiteral("dusk");
        theme.customOverrides = {{12, 0x010203}, {400, 5}};
        theme.customFlags = 0x24;
        theme.customStyleFlags = 0x1;
        RThemeStyle fileStyle;
        fileStyle.name = QStringLiteral("from.file");
        fileStyle.light = RColor(0x0A0B0C, -1);
        // One style as a theme file would bring it, so the record must also carry the custom style
        // list.
        theme.customStyles = std::make_unique<std::vector<RThemeStyle>>(1, fileStyle);
        theme.Build(QString::fromUtf8(name), 1, 0);
        Decorate(theme);
        // Taken after Decorate, so written and writtenSlots hold the decorated theme.
        const RThemeState written = theme.ToState();
        const auto writtenSlots = themetest::Slots(theme);
        const bool custom = theme.IsCustom(), dark = theme.IsDark();
        const QString path = dir.file(QStringLiteral("theme.cfg"));
        FILE *f = OpenFile(path, "wb");
        ASSERT_NE(f, nullptr);
        // The live block writes the current theme at the configuration's own version.
        RStateBlocks::Get(52)->Write(f, RConfigFile::Version);
        std::fclose(f);
        // The block stores the theme's record as it is, byte for byte.
        EXPECT_EQ(ReadBytes(path), ReadBytes(WriteRecord(written, RConfigFile::Version)));

        // Custom data is cleared and Classic built, so anything that comes back must come from the
        // file.
        theme.customOverrides.clear();
        theme.customStyles.reset();
        theme.Build(QStringLiteral("Classic"), 1, 0);
        long consumed = 0;
        RTheme &back = ReadRecord(path, RConfigFile::Version, &consumed);
        // The block reads exactly as many bytes as it wrote, so a reader's next block would start
        // at the right place.
        EXPECT_EQ(consumed, ReadBytes(path).size());
        EXPECT_EQ(back.ToState(), written);
        EXPECT_EQ(themetest::Slots(back), writtenSlots);
        // The user's slots stay on a custom theme too.
        EXPECT_EQ(back.GetSlot(13), 0x0D0D0D);
        EXPECT_TRUE(back.IsSlotModified(13));
        EXPECT_TRUE(back.IsSlotModified(330));
        // The override of slot 12 to 0x010203 shows only on the custom theme; Bright Sky keeps 0
        // there.
        EXPECT_EQ(back.GetSlot(12), custom ? 0x010203 : 0x000000);
        EXPECT_EQ(back.FindStyle(QStringLiteral("user.style"))->colour,
                  dark ? RColor(0x222222, 0x333333) : RColor(0x111111, -1));
        EXPECT_EQ(back.FindStyle(QStringLiteral("comment"))->colour.fore, 0x444444);
        EXPECT_EQ(back.resetOnSwitch, 0);
        EXPECT_EQ(back.extraFlags, 0x77u);
    }
}

TEST_F(ThemeStorage, VersionsBelow87ReadNothing)
{
    const QString path = dir.file(QStringLiteral("junk.bin"));
    // 64 bytes of 0x7F, so any field read from this file would differ from the built theme.
    WriteAll(path, QByteArray(64, '\x7F'));
    RTheme::Current().Build(QStringLiteral("Classic"), 1, 0);
    const RThemeState before = RTheme::Current().ToState();
    long consumed = -1;
    RTheme &theme = ReadRecord(path, 86, &consumed);
    // At version 86 the block reads no byte at all and leaves the theme as it was built.
    EXPECT_EQ(consumed, 0);
    EXPECT_EQ(theme.ToState(), before);
}

TEST_F(ThemeStorage, OldKeyStylesAreUpgradedUpTo15017)
{
    RTheme source;
    source.Build(QStringLiteral("Blue Sky"), 1, 0);
    // The state has "number" removed and "code-comment" added, so the read shows whether the names
    // were changed.
    source.RemoveStyle(QStringLiteral("number"));
    const RColor pair(0x123456, -1);
    source.AddStyle(QStringLiteral("code-comment"), pair, 0, 0, 1, &pair, &pair);
    const RThemeState state = source.ToState();
    for (int version : {15017, 15018}) {
        SCOPED_TRACE(version);
        const QString path = WriteRecord(state, version);
        RTheme &theme = ReadRecord(path, version);
        const QStringList names = themetest::StyleNames(theme);
        // Read as 15017, "code-comment" is gone and "number" is back with fore 0x8000FF; read as
        // 15018, the names stay as written.
        if (version == 15017) {
            EXPECT_FALSE(names.contains(QStringLiteral("code-comment")));
            EXPECT_TRUE(names.contains(QStringLiteral("number")));
            EXPECT_EQ(theme.FindStyle(QStringLiteral("number"))->colour.fore, 0x8000FF);
        } else {
            EXPECT_TRUE(names.contains(QStringLiteral("code-comment")));
            EXPECT_FALSE(names.contains(QStringLiteral("number")));
        }
    }
}

TEST_F(ThemeStorage, StyleFlagsGainTheirNewerBitsByVersion)
{
    RTheme source;
    source.Build(QStringLiteral("Evening Sky"), 1, 0);
    source.styleFlags = 0x1;
    // Each case pairs a record version with the styleFlags read back from a written 0x1: 16004
    // adds 0x10 and 0x20 (0x31), 16020 and 16025 add only 0x20 (0x21), and 16026 adds nothing.
    const struct
    {
        int version;
        uint32_t read;
    } cases[] = {{12000, 0x30}, {16004, 0x31}, {16020, 0x21}, {16025, 0x21}, {16026, 0x1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        const QString path = WriteRecord(source.ToState(), c.version);
        RTheme &theme = ReadRecord(path, c.version);
        // Before 12001 nothing is stored: the built value (0) gains 0x30.
        EXPECT_EQ(theme.styleFlags, c.read);
    }
}

TEST_F(ThemeStorage, TheBlockOfRow52CarriesTheCurrentTheme)
{
    InstallThemeConfig();
    RTheme &current = RTheme::Current();
    current.Build(QStringLiteral("Starry Sky"), 1, 0);
    Decorate(current);
    const RThemeState written = current.ToState();
    const QString path = dir.file(QStringLiteral("row52.bin"));
    FILE *f = OpenFile(path, "wb");
    RStateBlocks::Get(52)->Write(f, RConfigFile::Version);
    std::fclose(f);

    // A different theme is built, so the read can be seen to replace it.
    current.Build(QStringLiteral("Rain Cloud"), 1, 0);
    // As the configuration reader does it: into a copy, handed over after.
    std::unique_ptr<RStateBlock> scratch(RStateBlocks::Get(52)->Clone());
    f = OpenFile(path, "rb");
    scratch->Read(f, RConfigFile::Version);
    std::fclose(f);
    // Reading into the copy has left the current theme untouched; only the Assign below hands the
    // record over.
    EXPECT_EQ(current.name, QStringLiteral("Rain Cloud"));
    RStateBlocks::Get(52)->Assign(*scratch);
    EXPECT_EQ(current.ToState(), written);

    // Files up to 15024: rebuilt as the current theme of its kind.
    RConfig config;
    // The hook is run on a fresh configuration, and the same copy is handed over again; this time
    // the theme comes back as Vurevi Vir rather than Starry Sky, with the modified slot 13 kept.
    ASSERT_NE(RConfigFile::OldThemeUpgradeHook, nullptr);
    RConfigFile::OldThemeUpgradeHook(config);
    RStateBlocks::Get(52)->Assign(*scratch);
    EXPECT_EQ(current.name, QStringLiteral("Vurevi Vir"));
    EXPECT_EQ(current.GetSlot(13), 0x0D0D0D); // kept: modified
    RemoveThemeConfig();
    // Removing the theme configuration also clears RThemeState::BuildHook.
    EXPECT_EQ(RThemeState::BuildHook, nullptr);
    current.Build(QString(), 1, 0);
}

TEST_F(ThemeStorage, WholeConfigurationFileKeepsTheTheme)
{
    InstallThemeConfig();
    RTheme &current = RTheme::Current();
    current.customBaseName = QStringLiteral("Classic");
    current.customFileName = QStringLiteral("mine");
    // A custom theme over Classic with one override, on slot 0, set before Build.
    current.customOverrides = {{0, 0x0F0F0F}};
    current.Build(QStringLiteral("Custom (mine)"), 1, 0);
    Decorate(current);
    const RThemeState written = current.ToState();

    RConfig a;
    a.ConfigFileName = dir.file(QStringLiteral("OrvoEditor170.cfg"));
    a.BookmarkFileName = dir.file(QStringLiteral("Bookmark170.1bk"));
    // Default lists are filled in before writing; if the write fails, the raised error boxes are
    // printed.
    RConfigFile::SetDefaultLists(a);
    ASSERT_TRUE(RConfigFile::Write(a)) << themetest::ErrorBoxes().join('|').toStdString();
    // Switching to another theme means the read must restore the custom one from the file.
    current.Build(QStringLiteral("Bright Sky"), 1, 0);

    RConfig b;
    b.ConfigFileName = a.ConfigFileName;
    b.BookmarkFileName = a.BookmarkFileName;
    bool cancel = false;
    ASSERT_TRUE(RConfigFile::Read(b, cancel)) << themetest::ErrorBoxes().join('|').toStdString();
    EXPECT_EQ(current.ToState(), written);
    // Slot 0 comes from the custom override and slot 13 from Decorate, both carried through the
    // whole configuration file.
    EXPECT_EQ(current.GetSlot(0), 0x0F0F0F);
    EXPECT_EQ(current.GetSlot(13), 0x0D0D0D);
    RemoveThemeConfig();
    current.Build(QString(), 1, 0);
}

// ---- Theme files

TEST_F(ThemeStorage, UnmodifiedBuiltInThemeExportsAsTheFixture)
{
    RTheme theme;
    theme.Build(QStringLiteral("Bright Sky"), 1, 0);
    const QString path = dir.file(QStringLiteral("bright.1tm"));
    // WriteThemeFile returns 0 on success; the tests below expect -1 when it cannot open the file.
    ASSERT_EQ(WriteThemeFile(theme, path), 0);
    const QByteArray fixture = ReadBytes(QStringLiteral(":/syntax/fixtures/BrightSky.1tm"));
    ASSERT_FALSE(fixture.isEmpty());
    EXPECT_EQ(ReadBytes(path), fixture);
    // A successful write leaves no file named with .tmp1 beside the target.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp1")));
}

TEST_F(ThemeStorage, CustomThemeExportsOverridesThenModifiedSlots)
{
    RTheme theme;
    theme.customBaseName = QStringLiteral("Midnight");
    // The overrides are given out of slot order (20, then 7), and slot 20 is later modified as
    // well.
    theme.customOverrides = {{20, 0x000020}, {7, 0x000007}};
    theme.Build(QStringLiteral("Custom (old)"), 1, 0);
    theme.SetSlot(20, 0x000120);
    theme.SetFlag(20, true);
    theme.SetSlot(3, 0x000003);
    theme.SetFlag(3, true);
    const QString path = dir.file(QStringLiteral("My Theme.v2.1tm"));
    ASSERT_EQ(WriteThemeFile(theme, path), 0);
    // The expected head is the tag with version 4 and a count of 4, then slot-colour pairs: first
    // the two overrides in their given order, then the modified slots by slot number, with 3
    // before 20 though 20 was set first.
    const QByteArray head = Bytes()
                                .Tag("%THM", 4)
                                .Int(4)
                                .Int(20)
                                .Int(0x000020)
                                .Int(7)
                                .Int(0x000007)
                                .Int(3)
                                .Int(0x000003)
                                .Int(20)
                                .Int(0x000120)
                                .data;
    // Only the head is compared; the rest of the file follows it.
    EXPECT_TRUE(ReadBytes(path).startsWith(head));

    RTheme other;
    other.Build(QStringLiteral("Blue Sky"), 1, 0);
    const auto slotsBefore = themetest::Slots(other);
    // Reading fills only the custom fields; the file's four pairs become customOverrides in file
    // order.
    ASSERT_EQ(ReadThemeFile(other, path), 0);
    // Only the custom fields change until the theme is switched to it.
    EXPECT_EQ(themetest::Slots(other), slotsBefore);
    EXPECT_EQ(other.name, QStringLiteral("Blue Sky"));
    EXPECT_EQ(other.customOverrides, (std::vector<std::pair<int32_t, int32_t>>{
                                         {20, 0x20}, {7, 0x7}, {3, 0x3}, {20, 0x120}}));
    EXPECT_EQ(other.customBaseName, QStringLiteral("Midnight"));
    // The file name without its .1tm extension becomes customFileName.
    EXPECT_EQ(other.customFileName, QStringLiteral("My Theme.v2"));
    EXPECT_EQ(other.customFlags, int32_t(theme.flags));
    ASSERT_TRUE(other.customStyles);
    EXPECT_EQ(other.customStyles->size(), size_t(theme.StyleCount()));
    // Building "Custom" applies the overrides over Midnight in order.
    other.Build(QStringLiteral("Custom"), 1, 0);
    EXPECT_EQ(other.GetSlot(20), 0x000120); // the later entry wins
    EXPECT_EQ(other.GetSlot(3), 0x000003);
    EXPECT_EQ(other.GetSlot(13), 0x000000); // Midnight's
}

TEST_F(ThemeStorage, OlderThemeFileVersions)
{
    const QString path = dir.file(QStringLiteral("old.1tm"));
    RTheme theme;
    // Custom style fields are set before the read, to show which ones a version 1 file keeps and
    // which it clears.
    theme.customStyleFlags = 0x9;
    theme.customStyles = std::make_unique<std::vector<RThemeStyle>>(2);
    // Version 1 layout: a count of 1, the pair (slot 5, 0x050505), the flags 0x324, a 0, the base
    // name and the end marker.
    WriteAll(path, Bytes()
                       .Tag("%THM", 1)
                       .Int(1)
                       .Int(5)
                       .Int(0x050505)
                       .Int(0x324)
                       .Int(0)
                       .Str(QStringLiteral("Blue Sky"))
                       .Tag("%EOF", 1)
                       .data);
    ASSERT_EQ(ReadThemeFile(theme, path), 0);
    // A version 1 file keeps customStyleFlags but clears customStyles.
    EXPECT_EQ(theme.customStyleFlags, 0x9);
    EXPECT_FALSE(theme.customStyles);
    EXPECT_EQ(theme.customFlags, 0x324);

    Bytes v2;
    // Version 2 adds a style list after the base name: a count of 1, then a name and four Ints.
    v2.Tag("%THM", 2).Int(0).Int(0x20).Int(0).Str(QStringLiteral("Vurevi Vir")).Int(1);
    v2.Str(QStringLiteral("keyword")).Int(0x0000FF).Int(-1).Int(1).Int(1).Tag("%EOF", 1);
    WriteAll(path, v2.data);
    ASSERT_EQ(ReadThemeFile(theme, path), 0);
    ASSERT_TRUE(theme.customStyles);
    ASSERT_EQ(theme.customStyles->size(), 1u);
    // The style's first two Ints become its colour; light stays at (-1, -1).
    EXPECT_EQ(theme.customStyles->front().colour, RColor(0x0000FF, -1));
    EXPECT_EQ(theme.customStyles->front().light, RColor(-1, -1));
}

TEST_F(ThemeStorage, BadThemeFilesChangeNothing)
{
    const QString path = dir.file(QStringLiteral("bad.1tm"));
    // The message for files that are not theme files; several cases below expect it.
    const QString invalid = QStringLiteral("The file '") + path +
                            QStringLiteral("' does not seem to be a valid theme file. No data "
                                           "could be imported.");
    RTheme source;
    source.customBaseName = QStringLiteral("Classic");
    source.customOverrides = {{1, 1}, {2, 2}};
    source.Build(QStringLiteral("Custom (x)"), 1, 0);
    const QString good = dir.file(QStringLiteral("good.1tm"));
    // A valid file, read whole and cut up below.
    ASSERT_EQ(WriteThemeFile(source, good), 0);
    const QByteArray whole = ReadBytes(good);

    // The theme gets custom data of its own, so a failed read that touched any of it would change
    // ToState.
    RTheme theme;
    theme.customBaseName = QStringLiteral("Rain Cloud");
    theme.customOverrides = {{9, 9}};
    theme.customStyles = std::make_unique<std::vector<RThemeStyle>>(3);
    const RThemeState before = theme.ToState();

    // Each case is a whole file with the one box it must raise: a wrong tag, version 5, a count of
    // -1, version 0, a count beyond the file, and a style count of 0x10000000.
    const struct
    {
        QByteArray data;
        QString message;
    } cases[] = {
        {Bytes().Tag("%THX", 4).Int(0).data, invalid},
        {Bytes().Tag("%THM", 5).Int(0).data,
         QStringLiteral("The file '") + path +
             QStringLiteral("' is from a newer version of Orvo Editor and cannot be read.")},
        {Bytes().Tag("%THM", 4).Int(-1).data,
         QStringLiteral("The file '") + path + QStringLiteral("' does not contain any valid records.")},
        {Bytes().Tag("%THM", 0).Int(0).data, invalid},
        // A count the rest of the file cannot hold: nothing is set aside for it.
        {Bytes().Tag("%THM", 4).Int(0x7FFFFFFF).Int(1).Int(2).data, invalid},
        {Bytes().Tag("%THM", 4).Int(0).Int(0).Int(0).Int(0).Str("Blue Sky").Int(0x10000000).data,
         invalid},
    };
    // Every case returns -1, raises exactly its one box and leaves the theme's state as before.
    for (const auto &c : cases) {
        orvotest::Recorder()->ClearRecord();
        WriteAll(path, c.data);
        EXPECT_EQ(ReadThemeFile(theme, path), -1);
        EXPECT_EQ(themetest::ErrorBoxes(), QStringList{c.message});
        EXPECT_EQ(theme.ToState(), before);
    }
    // Cut anywhere: in the head, every few bytes in the styles, and in the
    // end marker.
    std::vector<int> cuts;
    // Cuts every length below 64, every multiple of 13, and the last 16 lengths; for a 200-byte
    // file that is 0–63, then 65, 78, … 182, then 184–199.
    for (int length = 0; length < whole.size(); ++length)
        if (length < 64 || length % 13 == 0 || length >= whole.size() - 16)
            cuts.push_back(length);
    for (int length : cuts) {
        orvotest::Recorder()->ClearRecord();
        WriteAll(path, whole.left(length));
        // ASSERT stops at the first failing cut, and the streamed length names it.
        ASSERT_EQ(ReadThemeFile(theme, path), -1) << length;
        ASSERT_EQ(themetest::ErrorBoxes(), QStringList{invalid}) << length;
        ASSERT_EQ(theme.ToState(), before) << length;
    }
    // The whole file still reads, so each cut failed only because of its length.
    WriteAll(path, whole);
    EXPECT_EQ(ReadThemeFile(theme, path), 0);
}

TEST_F(ThemeStorage, UnusableColoursFallBackToTheBaseThemeWithOneWarning)
{
    const QString path = dir.file(QStringLiteral("odd.1tm"));
    // Four pairs: slot 5 with a usable colour, slot 13 with 0x7F000000, slot 400, and slot 12 with
    // -1.
    WriteAll(path, Bytes()
                       .Tag("%THM", 1)
                       .Int(4)
                       .Int(5).Int(0x050505)
                       .Int(13).Int(0x7F000000) // no colour
                       .Int(400).Int(0x000001)  // no slot
                       .Int(12).Int(-1)         // inherits: usable
                       .Int(0).Int(0)
                       .Str(QStringLiteral("Bright Sky"))
                       .Tag("%EOF", 1)
                       .data);
    RTheme theme;
    // Unusable entries do not fail the read; it still returns 0.
    ASSERT_EQ(ReadThemeFile(theme, path), 0);
    const QList<RRecordedBox> boxes = orvotest::Recorder()->Boxes();
    // One warning covers all the bad entries: it names the first one, counted from 1 (entry 2,
    // slot 13), and gives the count of the rest.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Text, QStringLiteral("Warning: The theme file '") + path +
                                 QStringLiteral("' has no usable colour in entry 2 (slot 13) and "
                                                "in 1 more; the built-in colours are used there."));
    theme.Build(QStringLiteral("Custom"), 1, 0);
    RTheme base;
    base.Build(QStringLiteral("Bright Sky"), 1, 0);
    EXPECT_EQ(theme.GetSlot(5), 0x050505);
    // Slot 13 falls back to Bright Sky's colour, while slot 12 keeps its -1.
    EXPECT_EQ(theme.GetSlot(13), base.GetSlot(13));
    EXPECT_EQ(theme.GetSlot(12), -1);
}

TEST_F(ThemeStorage, FilesThatCannotBeOpened)
{
    RTheme theme;
    // The folder does not exist, so both the write and the read fail to open the file.
    const QString missing = dir.file(QStringLiteral("no/such/folder/x.1tm"));
    EXPECT_EQ(WriteThemeFile(theme, missing), -1);
    EXPECT_EQ(ReadThemeFile(theme, missing), -1);
    // Each failure raises its own box, and the write's box comes first.
    EXPECT_EQ(themetest::ErrorBoxes(),
              QStringList({QStringLiteral("Could not open file '") + missing +
                               QStringLiteral("' for writing."),
                           QStringLiteral("Could not open file '") + missing +
                               QStringLiteral("'.")}));
}

} // namespace
