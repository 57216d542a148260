// Rows of the variables views come from a shared pool of slabs: rows made
// one by one and in bulk (lists, expansions) over several slabs, freed in
// any order and made again, must never share memory or lose their fields.
#include "TestUtil.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

namespace {

// A row whose fields tell it apart from every other.
void StampRow(RVariableRow *row, Rint64 id)
{
    row->Position = id;
    row->Size = ~id;
    row->ElementIndex = id * 3;
    row->GroupCount = 0;
}

bool RowHasStamp(const RVariableRow *row, Rint64 id)
{
    return row->Position == id && row->Size == ~id && row->ElementIndex == id * 3;
}

std::vector<RVariableRow *> MakeStampedRows(int count)
{
    std::vector<RVariableRow *> rows(size_t(count), nullptr);
    for (int i = 0; i < count; ++i) {
        rows[size_t(i)] = new RVariableRow;
        StampRow(rows[size_t(i)], i);
    }
    return rows;
}

// Makes the freed rows again; every row must be distinct and keep its stamp.
void RemakeFreedRows(std::vector<RVariableRow *> &rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i]) {
            rows[i] = new RVariableRow;
            StampRow(rows[i], Rint64(i));
        }
    std::set<const RVariableRow *> distinct(rows.begin(), rows.end());
    EXPECT_EQ(distinct.size(), rows.size());
    int damaged = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        damaged += !RowHasStamp(rows[i], Rint64(i));
    EXPECT_EQ(damaged, 0) << "rows made again";
}

} // namespace

TEST(VariableRowsPool, RowsFreedInAnyOrderAreMadeAgainWithoutSharing)
{
    // More rows than one slab holds, so frees and reuse cross slabs.
    constexpr int kRows = 120000;
    std::vector<RVariableRow *> rows = MakeStampedRows(kRows);
    // Every other row goes, and a whole run in the middle (an empty slab).
    for (int i = 0; i < kRows; ++i)
        if (i % 2 || (i >= 40000 && i < 90000)) {
            delete rows[i];
            rows[i] = nullptr;
        }
    RemakeFreedRows(rows);
    for (RVariableRow *row : rows)
        delete row;

    // Rows built in storage of the caller's own stay out of the pool.
    alignas(RVariableRow) unsigned char storage[sizeof(RVariableRow)];
    RVariableRow *own = new (storage) RVariableRow;
    StampRow(own, 7);
    EXPECT_TRUE(RowHasStamp(own, 7));
}

TEST(VariableRowsPool, ListFreedAtOnceLeavesTheOtherRowsWhole)
{
    // The list empties some slabs wholly (the run in the middle) and leaves
    // others with live rows between its own.
    constexpr int kRows = 120000;
    std::vector<RVariableRow *> rows = MakeStampedRows(kRows);
    // The third round lists its rows alternately from both ends, so the
    // list goes back and forth between slabs, with an empty entry.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        std::vector<void *> picked;
        for (int i = 0; i < kRows; ++i)
            if (i % 3 == round || (i >= 40000 && i < 100000)) {
                picked.push_back(rows[i]);
                rows[i] = nullptr;
            }
        RList list;
        if (round < 2) {
            for (void *row : picked)
                list.Append(row);
        } else {
            list.Append(nullptr);
            for (size_t a = 0, b = picked.size(); a < b;) {
                list.Append(picked[a++]);
                if (a < b)
                    list.Append(picked[--b]);
            }
        }
        RVariableRows::ClearRows(&list);
        EXPECT_EQ(list.Count, 0);
        int damaged = 0;
        for (int i = 0; i < kRows; ++i)
            damaged += rows[i] && !RowHasStamp(rows[i], i);
        EXPECT_EQ(damaged, 0) << "rows left live";
        RemakeFreedRows(rows);
    }
    for (RVariableRow *row : rows)
        delete row;
}

TEST(VariableRowsPool, ListsAndExpansionsOverManySlabsKeepTheirRows)
{
    InstallLanguageBuiltins();
    orvotest::TempDir dir;
    const QString bt = dir.file("rows.bt");
    {
        QFile f(bt);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("local int i;\n"
                "for (i = 0; i < 3000; i++) ushort top;\n"
                "uchar tail[60000];\n");
    }
    const QString data = dir.file("data.bin");
    {
        QFile f(data);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(66000, '\1'));
    }
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    ASSERT_EQ(doc->Open(data, false), 0);
    RCompile c;
    ASSERT_EQ(c.Compile(bt, RUN_TEMPLATE, bt, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0), 0);
    c.File = doc.get();
    ASSERT_EQ(c.Run(), 0);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Both views hold lists at once; the second is opened and closed.
        RList *other = RVariableRows::BuildRowList(&c, 0, 1, 0, 0);
        RList *rows = RVariableRows::BuildRowList(&c, 1, 1, 0, 0);
        ASSERT_EQ(rows->Count, other->Count);
        const int top = rows->Count;
        ASSERT_GE(top, 2);
        const int tail = top - 1;
        const Rint64 tailStart = rows->At<RVariableRow>(tail)->Position;
        ASSERT_EQ(RVariableRows::ExpandRow(&c, rows, tail, 1, 1, 0), 1);
        ASSERT_EQ(rows->Count, top + 60000);
        int wrong = 0;
        for (int k = 0; k < 60000; ++k) {
            const RVariableRow *row = rows->At<RVariableRow>(tail + 1 + k);
            wrong += row->ElementIndex != k || row->Position != tailStart + k ||
                     row->Size != 1 || row->Depth() != 1;
        }
        EXPECT_EQ(wrong, 0);
        for (int k = 0; k < top; ++k)
            wrong += other->At<RVariableRow>(k)->Position != rows->At<RVariableRow>(k)->Position;
        EXPECT_EQ(wrong, 0) << "the other view's rows";
        ASSERT_EQ(RVariableRows::ExpandRow(&c, rows, tail, 0, 1, 0), 1);
        EXPECT_EQ(rows->Count, top);
        EXPECT_EQ(rows->At<RVariableRow>(tail)->Position, tailStart);
    }
    RVariableRows::FreeRowLists(&c);
}
