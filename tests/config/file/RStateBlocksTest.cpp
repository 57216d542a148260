/*
 * Round-trips every persisted state block through temporary files at a range of layout versions,
 * then checks the version-gated upgrades of stored layouts, find-bar settings and grid columns.
 * BlockBytes and ReadBlockBytes form the shared harness. The first writes a block and returns its
 * bytes. The second reads those bytes back from a file with a trailing marker, so the file
 * position shows exactly how much the reader consumed. Tests that edit objects handed out by
 * RStateBlocks::BuiltIn call ResetAll first, so that their own edits are the only departures from
 * the defaults.
 */
#include "config/RStateBlocks.h"

#include "base/files/RFileUtils.h"
#include "base/streams/RStream.h"
#include "config/RConfigFile.h"

#include "TestUtil.h"

#include <QFile>
#include <gtest/gtest.h>
#include <memory>

namespace {
// Writes the block in layout v to one fixed file under dir, which "wb" truncates on each call, and
// returns the whole file. An empty result means the block wrote nothing for that version.
QByteArray BlockBytes(const orvotest::TempDir &dir, const RStateBlock &b, int v)
{
    const QString path = dir.file(QStringLiteral("block"));
    FILE *f = OpenFile(path, "wb");
    b.Write(f, v);
    std::fclose(f);
    QFile in(path);
    in.open(QIODevice::ReadOnly);
    return in.readAll();
}

// Reads bytes with the block's reader; returns the bytes consumed.
long ReadBlockBytes(const orvotest::TempDir &dir, RStateBlock &b, const QByteArray &bytes, int v)
{
    const QString path = dir.file(QStringLiteral("in"));
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(bytes);
    // The four extra bytes after the block let the ftell below prove that the reader stopped at
    // the block's end. A reader that overruns reports more than bytes.size(); one that stops short
    // reports less.
    out.write("TAIL", 4);
    out.close();
    FILE *f = OpenFile(path, "rb");
    b.Read(f, v);
    const long used = std::ftell(f);
    std::fclose(f);
    return used;
}
} // namespace

TEST(StateBlocksTest, EveryRowHasAnOwnerAndBuiltInBlocksKeepTheirLayouts)
{
    orvotest::TempDir dir;
    // Starts from default contents, so that the values set below are the only ones away from the
    // defaults.
    RStateBlocks::ResetAll();
    // Values away from the defaults where the blocks hold them.
    RMainWindowState *main = RStateBlocks::BuiltIn<RMainWindowState>(1);
    ASSERT_NE(main, nullptr);
    main->dockState = QByteArray("\x01\x02\x03", 3);
    main->maximised = 1;
    main->breakpoints.push_back({QStringLiteral("a.bt"), {{3, 40}, {9, -1}}});
    main->layoutPresent = 1;
    RStoredLayout::File file;
    file.fileName = QStringLiteral("/x/y");
    file.syntax = QStringLiteral("C");
    main->layout.files.push_back(file);
    main->layout.windows.push_back({0, 1, 2, 3, 4, 1, {100, 200}});
    RThemeState *theme = RStateBlocks::BuiltIn<RThemeState>(52);
    ASSERT_NE(theme, nullptr);
    theme->name = QStringLiteral("Bright Sky");
    theme->modifiedSlots[3] = 0x123456;
    RThemeStyle style;
    style.name = QStringLiteral("comment");
    theme->styles.push_back(style);
    RStateBlocks::BuiltIn<RExplorerState>(3)->directoryHistory << QStringLiteral("/tmp");

    // Rows are numbered from 1 up to RowCount inclusive. Every row must name an owner, even when
    // its block stores nothing.
    for (int row = 1; row <= RStateBlocks::RowCount; ++row) {
        SCOPED_TRACE(row);
        EXPECT_STRNE(RStateBlocks::OwnerName(row), "");
        RStateBlock *block = RStateBlocks::Get(row);
        ASSERT_NE(block, nullptr);
        // A row without a built-in layout stores nothing.
        if (BlockBytes(dir, *block, RConfigFile::Version).isEmpty())
            continue;
        // Each version is both written and read with the same v. If the writer and reader disagree
        // on a version gate, the size check below fails for that v.
        for (int v : {12, 50, 87, 8011, 9000, 10006, 13003, 13011, 15012, 16021, 17013}) {
            SCOPED_TRACE(v);
            // The Visualize panel stores interface records, written in the
            // current layout only.
            if (row == 42 && v > 12002 && v != 17013)
                continue;
            const QByteArray bytes = BlockBytes(dir, *block, v);
            // Reads into a clone rather than the block itself, so the registry's object keeps the
            // values set above and can be compared after the loop.
            std::unique_ptr<RStateBlock> copy(block->Clone());
            EXPECT_EQ(ReadBlockBytes(dir, *copy, bytes, v), bytes.size());
            // Older layouts may be upgraded on reading; the current one is kept.
            if (v == 17013) {
                EXPECT_EQ(BlockBytes(dir, *copy, v), bytes);
            }
        }
    }
    // The loop wrote from the registry's objects but read only into clones, so row 1 must still
    // equal the edited main-window state.
    EXPECT_EQ(*RStateBlocks::BuiltIn<RMainWindowState>(1), *main);
    // ResetAll must drop the edits made above; the breakpoint list is the one checked.
    RStateBlocks::ResetAll();
    EXPECT_TRUE(RStateBlocks::BuiltIn<RMainWindowState>(1)->breakpoints.empty());
}

// Builds a layout file by hand in a version that has no window records, then reads it at 9000.
TEST(StateBlocksTest, LayoutsBeforeWindowsBecomeTwoWindows)
{
    orvotest::TempDir dir;
    const QString path = dir.file(QStringLiteral("old"));
    FILE *f = OpenFile(path, "wb");
    WriteInt32(1, f); // legacy: horizontal
    WriteInt32(0, f); // current file
    // Two file records follow. Each record is a name, a tab group, the read-only flag and three
    // 64-bit positions.
    WriteInt32(2, f);
    for (int group : {0, 2}) {
        WriteString(QStringLiteral("f"), f);
        WriteInt32(group, f);
        WriteInt32(0, f);           // read-only (from 80)
        for (int i = 0; i < 3; ++i) // scroll and cursor (from 9000)
            WriteInt64(7, f);
    }
    WriteInt32(3, f); // tab groups
    WriteInt32(10, f);
    WriteInt32(20, f);
    WriteInt32(30, f);
    std::fclose(f);
    f = OpenFile(path, "rb");
    RStoredLayout layout;
    layout.Read(f, 9000);
    std::fclose(f);
    // Three tab groups split into two windows. Groups 0 and 1 form the first window, with sizes
    // {10, 20}, and group 2 forms the second, with sizes {30}. The file stored in group 2 becomes
    // tab group 0 of window 1 and keeps its cursor value of 7.
    ASSERT_EQ(layout.windows.size(), 2u);
    EXPECT_EQ(layout.windows[0].layoutHorizontal, 1);
    EXPECT_EQ(layout.windows[0].sizes, (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(layout.windows[1].sizes, (std::vector<int32_t>{30}));
    ASSERT_EQ(layout.files.size(), 2u);
    EXPECT_EQ(layout.files[0].window, 0);
    EXPECT_EQ(layout.files[1].window, 1);
    EXPECT_EQ(layout.files[1].tabGroup, 0);
    EXPECT_EQ(layout.files[1].cursorPos, 7);
}

// Registering a block for a row replaces whatever that row held. Registering nullptr empties the
// row, and BuiltIn then returns null.
TEST(StateBlocksTest, OwnersReplaceRows)
{
    struct Probe
    {
        int32_t value = 5;
        void Serialize(RStreamIO &io) { io.Value(value); }
    };
    RStateBlocks::Register(30, new RStateBlockOf<Probe>);
    EXPECT_EQ(RStateBlocks::BuiltIn<Probe>(30)->value, 5);
    RStateBlocks::Register(30, nullptr);
    EXPECT_EQ(RStateBlocks::BuiltIn<Probe>(30), nullptr);
}

TEST(StateBlocksTest, FindBarAndFindOptionsFollowTheirGates)
{
    orvotest::TempDir dir;
    RFindBarState stored;
    stored.findWidth = 100;
    stored.findInWidth = 200;
    stored.fileTypesWidth = 70;
    stored.settings.InCurrentProject = 1;
    stored.settings.FollowSymbolicLinks = 0;
    // Each case gives a version and what a fresh reader must hold after a round trip at that
    // version. A field the version does not write keeps the reader's default. At 60 the width
    // reads 116, not the stored 100. FollowSymbolicLinks reads 1, not 0, until 12000.
    // InCurrentProject reads the stored 1 only at 17013.
    struct Case
    {
        int v;
        int32_t width, inProject, follow;
    } cases[] = {{60, 116, 0, 1},
                 {90, 100, 0, 1},
                 {10000, 100, 0, 1},
                 {12000, 100, 0, 0},
                 {17013, 100, 1, 0}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.v);
        RStateBlockOf<RFindBarState> writer(stored);
        const QByteArray bytes = BlockBytes(dir, writer, k.v);
        // A default-constructed reader, so that gated-out fields show its defaults rather than
        // values left over from an earlier case.
        RStateBlockOf<RFindBarState> reader;
        EXPECT_EQ(ReadBlockBytes(dir, reader, bytes, k.v), bytes.size());
        EXPECT_EQ(reader.Data.findWidth, k.width);
        EXPECT_EQ(reader.Data.settings.InCurrentProject, k.inProject);
        EXPECT_EQ(reader.Data.settings.FollowSymbolicLinks, k.follow);
    }
}

TEST(StateBlocksTest, ShorterColumnRecordsKeepTheFifthColumn)
{
    orvotest::TempDir dir;
    const QString path = dir.file(QStringLiteral("cols"));
    FILE *f = OpenFile(path, "wb");
    // A count of 6, then six widths (10 to 15) and six formats (20 to 25).
    WriteInt32(6, f);
    for (int i = 0; i < 6; ++i)
        WriteInt32(10 + i, f);
    for (int i = 0; i < 6; ++i)
        WriteInt32(20 + i, f);
    std::fclose(f);
    f = OpenFile(path, "rb");
    // A default object; the value at index 4 before reading is the one the test expects to
    // survive.
    RGridColumns c;
    c.Read(f);
    std::fclose(f);
    // The six stored entries land in indices 0 to 3 and 5 to 6, skipping 4. The fifth stored
    // width, 14, goes to index 5, and the last format, 25, goes to index 6.
    EXPECT_EQ(c.widths[3], 13);
    EXPECT_EQ(c.widths[4], 95); // kept
    EXPECT_EQ(c.widths[5], 14);
    EXPECT_EQ(c.widths[6], 15);
    EXPECT_EQ(c.formats[6], 25);
}
