#pragma once
// The rows of the variables views: each view of a compile keeps a flat,
// pre-order list of the rows that are visible, so the views only ask for
// counts, texts and expansions. Elements of arrays and members of the
// elements of optimised arrays are never records of their own: their rows
// carry the shifted position and size. An array of more than 2^20 elements
// opens into group rows of elements ("name[0..65535]"), each opened on its
// own, so no expansion makes more than 2^20 rows.
#include "base/Types.h"
#include <QString>
#include <cstddef>
#include <cstdint>
#include <mutex>

class RCompile;
class RList;
class RProgress;
class TFormEdit;
struct RVariable;

struct RVariableRow
{
    RVariable *Variable = nullptr;
    uint32_t DepthWord = 0;   // bits 0-30 depth, bit 31 expanded
    Rint64 Position = 0;      // absolute document position of what the row shows
    Rint64 Size = 0;          // byte size of what the row shows
    Rint64 ElementIndex = -1; // -1: the variable itself, else the (first) array element
    Rint64 GroupCount = 0;    // > 0: a group of that many elements of a long array

    enum : uint32_t { ExpandedBit = 0x80000000u, DepthMask = 0x7fffffffu };
    int Depth() const { return int(DepthWord & DepthMask); }
    bool IsExpanded() const { return (DepthWord & ExpandedBit) != 0; }
    bool IsGroup() const { return GroupCount > 0; }

    // Rows live in shared slabs: lists of a million rows are made and freed
    // without a heap call per row, and a slab goes back once it is empty.
    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size) noexcept;
    // Rows built in storage of the caller's own.
    static void *operator new(std::size_t, void *where) noexcept { return where; }
    static void operator delete(void *, void *) noexcept {}
};

// A row expansion remembered across a re-run.
struct RSavedExpansion
{
    char *Name = nullptr; // owned copy
    int32_t Depth = 0;
    int32_t RowIndex = 0;
};

// Row operations of a compile's views (view 0: variables panel and the
// single view of small compiles; view 1: template results of a page).
class RVariableRows
{
public:
    // Variable flag bits the rows look at.
    enum : uint64_t {
        FlagHidden = 0x100,
        FlagOpenSuppress = 0x200,
        FlagOpenFalse = 0x400,
        FlagOpenTrue = 0x800,
    };
    enum { DepthLimitError = -401 };

    static RList *GetRowList(RCompile *compile, int view);
    static RList *BuildRowList(RCompile *compile, int view, int keepExpansion, int showLocals,
                               int restore);
    static void RebuildRowLists(RCompile *compile, int keepExpansion, int showLocals0,
                                int showLocals1, int restore);
    static int ExpandRow(RCompile *compile, RList *rows, int index, int expand, int view,
                         int refresh);
    // -1 no children, 0 collapsed, 1 expanded.
    static int GetRowExpandState(RCompile *compile, RList *rows, int index);
    static void ExpandOpenRows(RCompile *compile, RList *rows, int first, int end, int view,
                               RProgress *progress);
    static void ExpandSubtree(RCompile *compile, RList *rows, int index, int view,
                              RProgress *progress);
    static int ExpandRowIfPossible(RCompile *compile, RList *rows, int index, int view);
    // Rows in both views of structures sized by their size attribute and
    // opened since take the size their body read.
    static void FollowOpenedSizes(RCompile *compile);
    static void SaveViewExpansion(RCompile *compile, int view);
    static void SaveRowExpansion(RCompile *compile);
    static void ClearSavedExpansion(RCompile *compile);
    static RVariableRow *NewRow(RVariable *variable);
    // Fills path with the rows from the outermost to the innermost variable
    // containing position; the path is reused between calls.
    static void FindRowAtPosition(RCompile *compile, Rint64 position, RList *path);
    static RList *GetAuxList(RCompile *compile);
    // Frees every row of a list (the list stays).
    static void ClearRows(RList *rows);
    // Frees the row lists, the saved expansions and the path list; rows
    // point into the variables, so this goes before the variables do.
    static void FreeRowLists(RCompile *compile);
    // Frees both views' lists, keeping the saved expansion and the aux list.
    static void DropRowLists(RCompile *compile);
    // Runs the template again for a view (no variable: the whole program
    // after deleting the top-level variables; a variable: the members of an
    // on-demand structure). mode: 0 expansion, 1 print results, 2
    // inspector, 3 bookmark, 4 watch. 0, or -2 run-time error, -3 failure
    // (told on the status bar).
    // Without a page the compile's own document is used.
    static int ExecuteOnFile(RCompile *compile, RVariable *variable, TFormEdit *page, int mode);
    // Debugger: show the locals of a selected call-stack frame in place of
    // the current ones (on), or the current ones again (off).
    static void SetFrameView(RCompile *compile, bool on);
    static void SetCurrentStackFrame(RCompile *compile, int index);
    // Serialises the find worker's reading of shared results (row texts,
    // attribute functions, opening on-demand structures) with the user
    // interface's reads and edits of them.
    static std::recursive_mutex &ViewLock();
    // The row's variable is a structure, or an array of them.
    static bool IsStructure(const RVariable *variable);
    // A template array of Opcode: one element per decoded instruction.
    static bool IsOpcodeArray(const RCompile *compile, const RVariable *variable);

private:
    static bool IsListed(const RCompile *compile, const RVariable *variable, int view);
    static Rint64 ChildCount(RCompile *compile, const RVariableRow *row, int view);
    static bool IsExpandable(const RVariableRow *row);
    static void RestoreExpansion(RCompile *compile, int view, RList *rows, int from);
    static void ExpandOpenFrom(RCompile *compile, RList *rows, int from, int view);
    static void UpdateLocalArrayCount(RVariable *variable);
};
