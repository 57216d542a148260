/*
 * Keeps the registry of state blocks: a table of RowCount rows, built on first use, that pairs
 * each owner name with the block that reads and writes that row's stored layout. Each row starts
 * with its built-in block from MakeBuiltInStateBlock, or with an empty placeholder where none is
 * built in. Register swaps in a caller's block or, given null, rebuilds the built-in one, and
 * ResetAll does that for every row. Read and Write wrap a FILE in an RStreamIO of one direction
 * and version and run the block's single Serialize, so one field list serves both directions.
 * SerializeOldFindBarBlock steps over the extra block that old files hold.
 */
#include "config/RStateBlocks.h"

#include "base/streams/RColor.h"
#include "base/streams/RStream.h"
#include "config/records/RRecordIO.h"

#include <algorithm>
#include <memory>

using namespace RConfigVersion;

RStateBlock::~RStateBlock() = default;

void RStateBlock::Read(FILE *stream, int version)
{
    // In reading mode Serialize fills the block's fields from the stream in the layout of the
    // given version.
    RStreamIO io(stream, RStreamIO::Reading, version);
    Serialize(io);
}

void RStateBlock::Write(FILE *stream, int version) const
{
    // Writing walks the block's fields and changes none of them.
    RStreamIO io(stream, RStreamIO::Writing, version);
    // Serialize is not const because reading fills the block, so the cast lets the one field list
    // also serve writing.
    const_cast<RStateBlock *>(this)->Serialize(io);
}

namespace {
// A row whose stored layout has no built-in block: it reads and writes
// nothing. The owner registers its block before such a row is written, or
// files lose their layout there.
class RStateBlockPlaceholder : public RStateBlock
{
public:
    void Serialize(RStreamIO &) override {}
    RStateBlock *Clone() const override { return new RStateBlockPlaceholder; }
    // The placeholder holds no values, so the block passed in is ignored.
    void Assign(const RStateBlock &) override {}
};

// The start page keeps all of its settings in the settings record; its
// block is empty. Anything it stores later comes with a version gate.
class RStartPageStateBlock : public RStateBlock
{
public:
    void Serialize(RStreamIO &) override {}
    RStateBlock *Clone() const override { return new RStartPageStateBlock; }
    void Assign(const RStateBlock &) override {}
};

// One registry entry: owner points at a string in kStateBlockOwners, and block is owned here and
// deleted when replaced.
struct RStateBlockRow
{
    const char *owner;
    std::unique_ptr<RStateBlock> block;
};
} // namespace

// Index i holds the owner of row i+1, so row 1 is the first name and row RowCount the last; the
// names are in file order, like the rows.
static const char *const kStateBlockOwners[RStateBlocks::RowCount] = {"TFormOrvoEd",
                                                                      "TFormWorkspace",
                                                                      "TFormExplorer",
                                                                      "TFormOutput",
                                                                      "TFormInspector",
                                                                      "TFormVariables",
                                                                      "TFormBookmarks",
                                                                      "TFormWatches",
                                                                      "TFormExport",
                                                                      "TFormCheckSum",
                                                                      "TFormBaseConverter",
                                                                      "TFormOperation",
                                                                      "TFormHistogram",
                                                                      "TFormSelect",
                                                                      "TFormCompare",
                                                                      "TFormAddBookmark",
                                                                      "TFormPageSetup",
                                                                      "TFormConverter",
                                                                      "TFormEdit",
                                                                      "TFormOpenDrive",
                                                                      "TFormOpenProcess",
                                                                      "TFormStartup",
                                                                      "TFormFileBarList",
                                                                      "TFormGotoBar",
                                                                      "TFormSelectBar",
                                                                      "TFormFindBar",
                                                                      "TFormFindStrings",
                                                                      "TFormRepository",
                                                                      "TFormOptions",
                                                                      "TFormOutputFind",
                                                                      "TFormOutputFindInFiles",
                                                                      "TFormOutputCompare",
                                                                      "TFormOutputHistogram",
                                                                      "TFormOutputChecksum",
                                                                      "TFormOutputProcess",
                                                                      "TFormBreakpoints",
                                                                      "TFormCallStack",
                                                                      "TFormWindowList",
                                                                      "TFormFileList",
                                                                      "TFormQuickWatch",
                                                                      "RCharSetViewer",
                                                                      "TFormVisualize",
                                                                      "TFormDisasm",
                                                                      "TFormOutputDisasm",
                                                                      "TFormModified",
                                                                      "TFormOutputProject",
                                                                      "TFormProject",
                                                                      "TFormProjectFolder",
                                                                      "TFormBeautify",
                                                                      "RSort",
                                                                      "TFormRecovery",
                                                                      "RTheme"};

// The built-in block of a row with a stored layout; null for the rows whose
// layout is not built in (they get a placeholder).
static RStateBlock *MakeBuiltInStateBlock(int row)
{
    // Rows are 1-based. Row 38 and any value outside 1..52 fall to the default and get null, which
    // the callers replace with a placeholder.
    switch (row) {
    case 1:
        return new RStateBlockOf<RMainWindowState>;
    case 2:
        return new RStateBlockOf<RWorkspaceTreeState>;
    case 3:
        return new RStateBlockOf<RExplorerState>;
    case 4:
        return new RStateBlockOf<ROutputPanelState>;
    case 5:
        // Rows 5 to 8 share one type; Make presets the values of each kind.
        return new RStateBlockOf<RResultsPanelState>(
            RResultsPanelState::Make(RResultsPanelState::Inspector));
    case 6:
        return new RStateBlockOf<RResultsPanelState>(
            RResultsPanelState::Make(RResultsPanelState::Variables));
    case 7:
        return new RStateBlockOf<RResultsPanelState>(
            RResultsPanelState::Make(RResultsPanelState::Bookmarks));
    case 8:
        return new RStateBlockOf<RResultsPanelState>(
            RResultsPanelState::Make(RResultsPanelState::Watches));
    case 9:
        return new RStateBlockOf<RExportDialogState>;
    case 10:
        return new RStateBlockOf<RChecksumDialogState>;
    case 11:
        return new RStateBlockOf<RBaseConverterState>;
    case 12:
        return new RStateBlockOf<ROperationDialogState>;
    case 13:
        return new RStateBlockOf<RHistogramDialogState>;
    case 14:
        return new RStateBlockOf<RSelectDialogState>;
    case 15:
        return new RStateBlockOf<RCompareDialogState>;
    case 16:
        return new RStateBlockOf<RAddBookmarkState>;
    case 17:
        return new RStateBlockOf<RPageSetupState>;
    case 18:
        return new RStateBlockOf<RConvertDialogState>;
    case 19:
        return new RStateBlockOf<RPageResultsState>;
    case 20:
        return new RStateBlockOf<ROpenDriveState>;
    case 21:
        return new RStateBlockOf<ROpenProcessState>;
    case 22:
        return new RStartPageStateBlock;
    case 23:
        return new RStateBlockOf<RFileBarListState>;
    case 24:
        return new RStateBlockOf<RGotoBarState>;
    case 25:
        return new RStateBlockOf<RSelectBarState>;
    case 26:
        return new RStateBlockOf<RFindBarState>;
    case 27:
        return new RStateBlockOf<RFindStringsState>;
    case 28:
        return new RStateBlockOf<RRepositoryDialogState>;
    case 29:
        return new RStateBlockOf<ROptionsDialogState>;
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35: {
        // Ordered to match rows 30 to 35, so row - 30 picks the kind; for example, row 33 gives
        // kinds[3], Histogram.
        static const ROutputGridState::Kind kinds[] = {
            ROutputGridState::Find,      ROutputGridState::FindInFiles, ROutputGridState::Compare,
            ROutputGridState::Histogram, ROutputGridState::Checksum,    ROutputGridState::Process};
        return new RStateBlockOf<ROutputGridState>(ROutputGridState::Make(kinds[row - 30]));
    }
    case 36:
    case 37: {
        // Rows 36 and 37 share a type. Row 36 keeps the defaults (kV10004, width 210), while row
        // 37 is present only from kV10005 and has width 310.
        RSingleColumnPanelState panel;
        if (row == 37) {
            panel.firstVersion = kV10005;
            panel.width = 310;
        }
        return new RStateBlockOf<RSingleColumnPanelState>(panel);
    }
    case 39:
        // Aggregate order: the empty braces are the RConfigRecord base, then firstVersion, then
        // the row's default values. Rows 39, 43, 45 and 47 differ only in these two.
        return new RStateBlockOf<RIntValuesState>(RIntValuesState{{}, kV8016, {0, 0, 175, -1}});
    case 40:
        return new RStateBlockOf<RQuickWatchState>;
    case 41:
        return new RStateBlockOf<RCharChartState>;
    case 42:
        // Row 42 is not an RStateBlockOf, so RStateBlocks::BuiltIn<T>(42) yields null for every T.
        return new RVisualizeStateBlock;
    case 43:
        return new RStateBlockOf<RIntValuesState>(
            RIntValuesState{{}, kV12006, {0, 0, 1, 2, 0, 0, 150, -1}});
    case 44:
        return new RStateBlockOf<ROutputDisasmState>;
    case 45:
        return new RStateBlockOf<RIntValuesState>(
            RIntValuesState{{}, kV13000, {0, 0, 175, 210, -1}});
    case 46: {
        // Row 46 reuses the Workspace tree's type, with projectPanel set to tell the two rows
        // apart.
        RWorkspaceTreeState project;
        project.projectPanel = true;
        return new RStateBlockOf<RWorkspaceTreeState>(project);
    }
    case 47:
        return new RStateBlockOf<RIntValuesState>(RIntValuesState{{}, kV13015, {0, 0, 1, 1, 1}});
    case 48:
        return new RStateBlockOf<RProjectFolderState>;
    case 49:
        return new RStateBlockOf<RBeautifyState>;
    case 50:
        return new RStateBlockOf<RSortState>;
    case 51:
        return new RStateBlockOf<RRecoveryDialogState>;
    case 52:
        return new RStateBlockOf<RThemeState>;
    default:
        return nullptr;
    }
}

static RStateBlockRow *StateBlockRows()
{
    // The table is a function-local static, filled on the first call of Get or Register. Later
    // calls return the same table, and its blocks stay alive until the program exits.
    static RStateBlockRow rows[RStateBlocks::RowCount];
    static bool made = false;
    if (!made) {
        made = true;
        for (int i = 0; i < RStateBlocks::RowCount; ++i) {
            rows[i].owner = kStateBlockOwners[i];
            RStateBlock *b = MakeBuiltInStateBlock(i + 1);
            // A null from the factory becomes a placeholder, so every row from 1 to RowCount holds
            // a block.
            rows[i].block.reset(b ? b : new RStateBlockPlaceholder);
        }
    }
    return rows;
}

RStateBlock *RStateBlocks::Get(int row)
{
    // Row 0, negative rows and rows above RowCount give null rather than indexing the table.
    if (row < 1 || row > RowCount)
        return nullptr;
    return StateBlockRows()[row - 1].block.get();
}

void RStateBlocks::Register(int row, RStateBlock *block)
{
    // The caller must pass a row from 1 to RowCount; Q_ASSERT checks this only in debug builds.
    Q_ASSERT(row >= 1 && row <= RowCount);
    RStateBlockRow &r = StateBlockRows()[row - 1];
    if (block) {
        // reset deletes the row's previous block, whether built-in or registered, and the registry
        // now owns the new one.
        r.block.reset(block);
        return;
    }
    // A null block puts back a freshly made built-in block holding default values, not the values
    // the row had before.
    RStateBlock *b = MakeBuiltInStateBlock(row);
    r.block.reset(b ? b : new RStateBlockPlaceholder);
}

const char *RStateBlocks::OwnerName(int row)
{
    // Rows outside 1..RowCount get an empty name instead of null.
    return (row >= 1 && row <= RowCount) ? kStateBlockOwners[row - 1] : "";
}

void RStateBlocks::ResetAll()
{
    // Each row's block is deleted and rebuilt, so any pointer returned earlier by Get no longer
    // points at a live block.
    for (int row = 1; row <= RowCount; ++row)
        Register(row, nullptr);
}

void RStateBlocks::SerializeOldFindBarBlock(RStreamIO &io)
{
    // Files newer than OldFindBarVersion lack this block, so the stream is left untouched.
    if (io.Version() > OldFindBarVersion)
        return;
    // These are scratch locals. Values read into them are dropped, and when writing, the empty
    // text and the default RColor are what gets stored.
    QString text;
    RColor pair;
    // The file carries no lengths, so this exact order must match the old layout: two constants,
    // text, constant, text, two constants, a colour pair, then six constants.
    io.Constant(0);
    io.Constant(0);
    io.Value(text);
    io.Constant(0);
    // The same text variable serves both strings; the second read overwrites the first, which is
    // dropped anyway.
    io.Value(text);
    io.Constant(0);
    io.Constant(0);
    io.Value(pair);
    // The six trailing constants end the old block, leaving the stream at row 16.
    for (int i = 0; i < 6; ++i)
        io.Constant(0);
}
