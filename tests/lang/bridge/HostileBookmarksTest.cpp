// Bookmark sets from damaged or hand-made bookmark files: what no variable
// can be is refused with its name when the set loads, what the document
// cannot hold when the set is bound, and long arrays open into groups.
#include "BridgeTestUtil.h"
#include "HeadlessRecorder.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/containers/RRangeList.h"
#include "base/threads/RUiHooks.h"
#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariable.h"
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Row i of a row list or path, typed as a variable row.
RVariableRow *Row(RList *rows, int i)
{
    return rows->At<RVariableRow>(i);
}

class HostileBookmarks : public ::testing::Test
{
protected:
    orvotest::TempDir dir;
    RConfig config;

    // The recorder is cleared so LastBox sees only boxes raised by this test.
    void SetUp() override
    {
        RBookmarkCompile::InstallFactory();
        orvotest::Recorder()->ClearRecord();
    }
    // Row lists are freed for each loaded set before the bookmark files are cleared, and the
    // factory pointer is reset so no later test builds sets through it.
    void TearDown() override
    {
        for (int i = 0; i < config.BookmarkFiles.Count; ++i) {
            auto *set = dynamic_cast<RBookmarkCompile *>(
                config.BookmarkFiles.At<RBookmarkFile>(i)->GetCompile());
            if (set)
                RVariableRows::FreeRowLists(set->compile);
        }
        RBookmarksFile::ClearBookmarkFiles(config);
        RBookmarkSet::Factory = nullptr;
    }

    // Loads the one set of a fixture bookmarks file.
    RCompile *Load(const char *fixture)
    {
        // Each fixture is copied under the configured bookmark file name in the temporary folder;
        // failures are only EXPECTed, so a null return is left for the caller's ASSERT_NE.
        config.BookmarkFileName = dir.file("Bookmark.1bk");
        const QString source =
            orvotest::SourceDir() + "/tests/lang/bridge/fixtures/" + QString::fromLatin1(fixture);
        EXPECT_TRUE(QFile::copy(source, config.BookmarkFileName)) << source.toStdString();
        int32_t version = 0;
        EXPECT_TRUE(RBookmarksFile::ReadBookmarkFile(config, version));
        EXPECT_EQ(config.BookmarkFiles.Count, 1);
        if (config.BookmarkFiles.Count != 1)
            return nullptr;
        auto *set = dynamic_cast<RBookmarkCompile *>(
            RBookmarksFile::LoadBookmarkSet(config, config.BookmarkFiles.At<RBookmarkFile>(0)));
        EXPECT_NE(set, nullptr);
        return set ? set->compile : nullptr;
    }

    // Text of the last recorded message box, or an empty string when none was shown.
    static std::string LastBox()
    {
        const auto boxes = orvotest::Recorder()->Boxes();
        return boxes.isEmpty() ? std::string() : boxes.last().Text.toStdString();
    }
};

// A document of size bytes that takes no memory: one block of fill bytes.
std::unique_ptr<RFile> FillDocument(Rint64 size)
{
    std::unique_ptr<RFile> document(NewFileObject(RFile::KindTemporary, 0));
    document->New(QStringLiteral("fill.bin"), false);
    EXPECT_EQ(document->InsertBytes(0, size, nullptr, 0, RFile::UndoNone), size);
    return document;
}

} // namespace

TEST_F(HostileBookmarks, OpenArrayWithMoreElementsThanBytesIsRefusedByName)
{
    RCompile *compile = nullptr;
    // Peak memory is measured across both the load and the row build; a negative growth skips the
    // 8 << 20 = 8388608 byte check below.
    long long growth = orvotest::PeakMemoryGrowth([&] {
        compile = Load("open_count_7fffffff.1bk");
        if (compile)
            RVariableRows::BuildRowList(compile, 0, 1, 0, 0);
    });
    ASSERT_NE(compile, nullptr);
    // The refused variable is gone from the set entirely, so the row list is empty too.
    EXPECT_EQ(RBookmarkCompile::GetVariableCount(compile), 0);
    EXPECT_EQ(RVariableRows::GetRowList(compile, 0)->Count, 0);
    EXPECT_EQ(LastBox(),
              "Warning: Bookmark 'big' was not loaded: its stored position, size or element "
              "count is out of range.");
    if (growth >= 0)
        EXPECT_LT(growth, 8ll << 20);
}

TEST_F(HostileBookmarks, EndPastTheLargestPositionIsRefusedByName)
{
    RCompile *compile = Load("end_past_int64_max.1bk");
    ASSERT_NE(compile, nullptr);
    EXPECT_EQ(RBookmarkCompile::GetVariableCount(compile), 0);
    // rfind at position 0 returning 0 checks that the box text starts with the warning.
    EXPECT_EQ(LastBox().rfind("Warning: Bookmark 'far' was not loaded", 0), 0u);
}

TEST_F(HostileBookmarks, ArrayLongerThanTheDocumentIsRefusedWhenBound)
{
    RCompile *compile = nullptr;
    long long growth = orvotest::PeakMemoryGrowth([&] {
        // This array loads (count 1) but is refused by Bind against a 96-byte document, which
        // returns 1 and empties the set.
        compile = Load("open_count_40000000.1bk");
        if (!compile)
            return;
        EXPECT_EQ(RBookmarkCompile::GetVariableCount(compile), 1);
        auto small = FillDocument(96);
        EXPECT_EQ(RBookmarkCompile::Bind(compile, small.get()), 1);
        RVariableRows::BuildRowList(compile, 0, 1, 0, 0);
        // File is cleared before small is freed at the end of the lambda, so the set keeps no link
        // to the freed document.
        compile->File = nullptr;
    });
    ASSERT_NE(compile, nullptr);
    EXPECT_EQ(RBookmarkCompile::GetVariableCount(compile), 0);
    EXPECT_EQ(RVariableRows::GetRowList(compile, 0)->Count, 0);
    EXPECT_EQ(LastBox(),
              "Warning: Bookmark 'big' was not loaded: it does not fit in the file 'fill.bin'.");
    if (growth >= 0)
        EXPECT_LT(growth, 8ll << 20);
}

TEST_F(HostileBookmarks, OpenLongArrayShowsGroupsThatOpenOnTheirOwn)
{
    RCompile *compile = Load("open_count_40000000.1bk");
    ASSERT_NE(compile, nullptr);
    // 40000000 elements in groups of 65536 make 610 full groups and one of 40000000 - 610 * 65536
    // = 23040 elements starting at 39976960, hence 611 group rows under the array row.
    auto document = FillDocument(40000000);
    ASSERT_EQ(RBookmarkCompile::Bind(compile, document.get()), 0);
    RList *rows = nullptr;
    long long growth = orvotest::PeakMemoryGrowth(
        [&] { rows = RVariableRows::BuildRowList(compile, 0, 1, 0, 0); });
    if (growth >= 0)
        EXPECT_LT(growth, 8ll << 20);
    // Opened as it was stored: 611 groups of 65536 elements, none of them open.
    ASSERT_EQ(rows->Count, 1 + 611);
    EXPECT_EQ(RVariableRows::GetRowExpandState(compile, rows, 0), 1);
    EXPECT_EQ(RRowTexts::GetRowName(compile, rows, 2, false), "big[65536..131071]");
    EXPECT_EQ(RRowTexts::GetRowName(compile, rows, 611, false), "big[39976960..39999999]");
    EXPECT_EQ(Row(rows, 611)->Size, 40000000 - 39976960);
    EXPECT_EQ(RRowTexts::GetRowValue(compile, rows, 2, 0), QString());
    EXPECT_EQ(RVariableRows::GetRowExpandState(compile, rows, 2), 0);

    // Opening group row 2 inserts its 65536 element rows right after it, at rows 3 to 65538.
    ASSERT_EQ(RVariableRows::ExpandRow(compile, rows, 2, 1, 0, 0), 1);
    ASSERT_EQ(rows->Count, 1 + 611 + 65536);
    EXPECT_EQ(Row(rows, 3)->ElementIndex, 65536);
    EXPECT_EQ(Row(rows, 3)->Position, 65536);
    EXPECT_EQ(Row(rows, 3 + 65535)->ElementIndex, 131071);
    EXPECT_EQ(Row(rows, 3)->Depth(), 2);
    EXPECT_EQ(RRowTexts::GetRowName(compile, rows, 3, false), "big[65536]");
    EXPECT_EQ(RRowTexts::GetRowValue(compile, rows, 3, 0), "0");

    // A position inside the array finds the group, then the element.
    RList path;
    // 100000 lies in 65536..131071, so the path is the array, then that group (start 65536, 65536
    // elements), then element 100000.
    RVariableRows::FindRowAtPosition(compile, 100000, &path);
    ASSERT_EQ(path.Count, 3);
    EXPECT_EQ(Row(&path, 1)->ElementIndex, 65536);
    EXPECT_EQ(Row(&path, 1)->GroupCount, 65536);
    EXPECT_EQ(Row(&path, 2)->ElementIndex, 100000);
    EXPECT_EQ(Row(&path, 2)->Depth(), 2);
    RVariableRows::FindRowAtPosition(compile, 39999999, &path);
    ASSERT_EQ(path.Count, 3);
    EXPECT_EQ(Row(&path, 2)->ElementIndex, 39999999);
    // The path's rows are freed here; the path list itself is on the stack.
    RVariableRows::ClearRows(&path);

    // Expanding all opens the array but not its groups.
    RVariableRows::ExpandRow(compile, rows, 0, 0, 0, 0);
    RVariableRows::ExpandSubtree(compile, rows, 0, 0, nullptr);
    // A count of 1 + 611 after these two calls means the group opened above ends closed and no
    // group is opened.
    EXPECT_EQ(rows->Count, 1 + 611);
    // Cleared before document is freed at the end of the test, while the set lives on until
    // TearDown.
    compile->File = nullptr;
}

TEST_F(HostileBookmarks, ColoursAndTextsOfARowReachingTheLargestPosition)
{
    // Bound past the checks (as a template may place it): nothing may
    // overflow on the way to the colours and the value text.
    auto document = FillDocument(64);
    RCompile compile;
    compile.File = document.get();
    auto *far = new RVariable;
    far->Name = new char[4]{'f', 'a', 'r', 0};
    // Start INT64_MAX - 8 plus Size 64 would pass INT64_MAX; the colour range is expected to end
    // exactly at INT64_MAX, and the row to show no value text.
    far->Start = INT64_MAX - 8;
    far->Size = 64;
    far->TypeIndex = 4;
    far->EditRare().Colors = RColor(0x112233, 0x445566);
    AddToList(compile.Variables, far, true);
    RRangeList ranges(RRangeList::NoText);
    compile.CollectAllColorRanges(&ranges);
    ASSERT_EQ(ranges.GetCount(), 1);
    EXPECT_EQ(ranges.GetItem(0)->End(), INT64_MAX);
    RList *rows = RVariableRows::BuildRowList(&compile, 0, 1, 0, 0);
    ASSERT_EQ(rows->Count, 1);
    EXPECT_EQ(RRowTexts::GetRowValue(&compile, rows, 0, 0), QString());
    // Row lists are freed before compile, a local, goes out of scope.
    RVariableRows::FreeRowLists(&compile);
    compile.File = nullptr;
}

TEST(VariableRowsGroups, TemplateArrayOfThreeMebibytesOpensIntoGroups)
{
    BridgeTemplateRun run;
    // 3 << 20 = 3145728 bytes of value 7 make one array row; opened, it shows 3145728 / 65536 = 48
    // full groups, the last (row 48) starting at element 47 * 65536 = 3080192.
    ASSERT_EQ(run.Run("uchar big[FileSize()];\n", QByteArray(3 << 20, '\7')), 0);
    RList *rows = RVariableRows::GetRowList(run.Compile.get(), 1);
    ASSERT_EQ(rows->Count, 1);
    ASSERT_EQ(RVariableRows::ExpandRow(run.Compile.get(), rows, 0, 1, 1, 0), 1);
    ASSERT_EQ(rows->Count, 1 + 48);
    EXPECT_EQ(Row(rows, 48)->ElementIndex, 47 * 65536);
    EXPECT_EQ(Row(rows, 48)->GroupCount, 65536);
    // Opening the last group puts its first element at row 49, at a position equal to its index
    // since the array is declared first with one-byte elements.
    ASSERT_EQ(RVariableRows::ExpandRow(run.Compile.get(), rows, 48, 1, 1, 0), 1);
    EXPECT_EQ(RRowTexts::GetRowValue(run.Compile.get(), rows, 49, 0), "7");
    EXPECT_EQ(Row(rows, 49)->Position, 47 * 65536);
}
