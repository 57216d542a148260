// Rows of the variables views: the innermost row at a position among 10^8
// elements of an optimised array of structures, against a binary search of
// a sorted table of element starts; expanding an array of 10^6 elements
// into rows, against allocating the same number of row records.
#include "Bench.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

// Allocates a variable with a heap copy of name and the given start, size, count and flags. The
// caller links it to a parent or a list.
RVariable *RowsBenchVariable(const char *name, Rint64 start, Rint64 size, Rint64 count,
                             uint64_t flags)
{
    RVariable *v = new RVariable;
    v->Name = new char[strlen(name) + 1];
    strcpy(v->Name, name);
    v->Start = start;
    v->Size = size;
    v->ArrayCount = count;
    v->Flags = flags;
    return v;
}

int VariableRowsBench()
{
    const Rint64 elements = 100000000;
    RCompile compile;
    // 10^8 structures of 12 bytes each, starting at 0, so the array spans 1.2e9 bytes.
    RVariable *array =
        RowsBenchVariable("records", 0, elements * 12, elements, VF_STRUCT | VF_OPTIMIZE_TRUE);
    const char *names[] = {"a", "b", "c"};
    for (int m = 0; m < 3; ++m) {
        // Members a, b and c sit at offsets 0, 4 and 8 of each 12-byte element, 4 bytes each.
        RVariable *member = RowsBenchVariable(names[m], 4 * m, 4, -1, 0);
        member->Parent = array;
        AddToList(array->Members, member, true);
    }
    AddToList(compile.Variables, array, true);
    // Placed right after the struct array at offset 1.2e9: 10^6 elements of 4 bytes, 4,000,000
    // bytes in all.
    AddToList(compile.Variables, RowsBenchVariable("ints", elements * 12, 4000000, 1000000, 0),
              true);

    // The fixed seed makes the positions repeat from run to run. Each position falls inside the
    // struct array, in [0, 1.2e9).
    std::mt19937_64 random(7);
    std::vector<Rint64> positions(100000);
    for (Rint64 &p : positions)
        p = Rint64(random() % uint64_t(elements * 12));
    // One path list is reused by every lookup. Adding its Count to found keeps the calls from
    // being dropped as unused.
    RList *path = RVariableRows::GetAuxList(&compile);
    Rint64 found = 0;
    double ours = orvobench::Time([&] {
        for (Rint64 p : positions) {
            RVariableRows::FindRowAtPosition(&compile, p, path);
            found += path->Count;
        }
    });
    // The usual way of placing a position: a sorted table of starts.
    std::vector<uint32_t> starts(10000000);
    // Starts 0, 12, ..., 119,999,988. The position is divided by 10 so that it fits this table:
    // the largest p, 1,199,999,999, gives 119,999,999, just past the last start.
    for (size_t i = 0; i < starts.size(); ++i)
        starts[i] = uint32_t(i * 12);
    double base = orvobench::Time([&] {
        for (Rint64 p : positions)
            found +=
                std::upper_bound(starts.begin(), starts.end(), uint32_t(p / 10)) - starts.begin();
    });
    orvobench::Keep(found);
    // Converted to microseconds per lookup: total seconds × 1e6 / 100,000 positions.
    orvobench::Report("rows_find_at_position_1e8", ours * 1e6 / double(positions.size()),
                      base * 1e6 / double(positions.size()), "us");

    double expand = orvobench::Time(
        [&] {
            RList *rows = RVariableRows::BuildRowList(&compile, 1, 1, 0, 0);
            RVariableRows::ExpandRow(&compile, rows, 1, 1, 1, 0);
            // The count is taken between the two ExpandRow calls.
            found += rows->Count;
            RVariableRows::ExpandRow(&compile, rows, 1, 0, 1, 0);
        },
        3);
    double allocate = orvobench::Time(
        [&] {
            // The baseline allocates and frees one row record per element of the 10^6-element
            // variable.
            std::vector<RVariableRow *> rows;
            rows.reserve(1000001);
            for (int i = 0; i < 1000000; ++i)
                rows.push_back(new RVariableRow);
            found += Rint64(rows.size());
            for (RVariableRow *row : rows)
                delete row;
        },
        3);
    orvobench::Keep(found);
    orvobench::Report("rows_expand_1e6", expand, allocate, "s");
    // Frees the row lists built above while compile is still alive.
    RVariableRows::FreeRowLists(&compile);
    // Always succeeds: nothing here is checked against a limit.
    return 0;
}

} // namespace

ORVO_BENCH(VariableRowsBench);
