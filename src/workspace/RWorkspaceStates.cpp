// The stored state of the Workspace and Project panels (rows 2 and 46) and
// of the Explorer (row 3): read into a panel when it is made, taken from
// the live panel again when the configuration is written.
#include "config/RStateBlocks.h"
#include "ui/RWidgetState.h"
#include "workspace/RTreeWorkspace.h"
#include "workspace/TFormExplorer.h"
#include "workspace/TFormWorkspace.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QPointer>
#include <QTreeView>

namespace {

// One live panel per slot: slot 0 is the Workspace panel and slot 1 the Project panel, as
// LoadWorkspaceTreeState fills them. QPointer becomes null when its panel is destroyed, so a later
// write keeps the last state taken rather than reading a dead widget.
QPointer<TFormWorkspaceBase> gStatesTreePanels[2];
QPointer<TFormExplorer> gStatesExplorer;

// Walks up the parents to the nearest QDockWidget and returns 1 when that dock allows every area,
// 0 when it allows fewer. A null panel, or one with no dock above it, counts as dockable.
int StatesDockable(QWidget *panel)
{
    for (QWidget *w = panel ? panel->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *dock = qobject_cast<QDockWidget *>(w))
            return dock->allowedAreas() == Qt::AllDockWidgetAreas ? 1 : 0;
    return 1;
}

// Copies the tree's expanded flags, path-column setting and column widths into the stored state.
// Widths are read from the header first, so a width the user dragged reaches both the tree's own
// copy and the state.
void StatesTakeTree(TFormWorkspaceBase *panel, RWorkspaceTreeState &s)
{
    RTreeWorkspace *tree = panel->Tree();
    s.dockable = StatesDockable(panel);
    for (int i = 0; i < 6; ++i)
        s.expanded[i] = tree->expanded[i];
    for (int c = 0; c < 2; ++c) {
        const int width = tree->header()->sectionSize(c);
        // A hidden column keeps the width it had.
        if (!tree->isColumnHidden(c) && width > 0)
            tree->columnWidths[c] = width;
        s.columnWidths[c] = tree->columnWidths[c];
    }
    s.showPathColumn = tree->showPathColumn;
}

// State block for one tree panel. m_slot picks the entry of gStatesTreePanels whose live values
// are taken just before writing, so the configuration gets the panel as it is now rather than as
// it was loaded.
class StatesTreeBlock : public RStateBlockOf<RWorkspaceTreeState>
{
public:
    StatesTreeBlock(const RWorkspaceTreeState &data, int slot)
        : RStateBlockOf<RWorkspaceTreeState>(data), m_slot(slot)
    {
    }
    void Serialize(RStreamIO &io) override
    {
        // Only writing pulls from the panel; reading fills Data from the stream alone.
        if (io.IsWriting() && gStatesTreePanels[m_slot])
            StatesTakeTree(gStatesTreePanels[m_slot], Data);
        Data.Serialize(io);
    }
    // The copy keeps the slot, so it still follows the same panel.
    RStateBlock *Clone() const override { return new StatesTreeBlock(Data, m_slot); }

private:
    int m_slot;
};

// Explorer counterpart of StatesTakeTree: three histories with their maximums, then four column
// widths.
void StatesTakeExplorer(TFormExplorer *e, RExplorerState &s)
{
    s.dockable = StatesDockable(e);
    s.directoryHistory = e->dirHistory.ToStringList();
    s.directoryMaximum = e->dirHistory.Maximum;
    s.filterHistory = e->filterHistory.ToStringList();
    s.filterMaximum = e->filterHistory.Maximum;
    s.rootHistory = e->rootHistory.ToStringList();
    s.rootMaximum = e->rootHistory.Maximum;
    // Every column as the user left it, once the tree has its model; until
    // then the stored widths stay (-1: the view's own).
    for (int i = 0; e->Model() && i < 4; ++i)
        if (e->TreeExplorer->header()->sectionSize(i) > 0)
            e->columnWidths[i] = e->TreeExplorer->header()->sectionSize(i);
    for (int i = 0; i < 4; ++i)
        s.columnWidths[i] = e->columnWidths[i];
}

// Explorer counterpart of StatesTreeBlock, tied to gStatesExplorer instead of a slot.
class StatesExplorerBlock : public RStateBlockOf<RExplorerState>
{
public:
    explicit StatesExplorerBlock(const RExplorerState &data) : RStateBlockOf<RExplorerState>(data)
    {
    }
    void Serialize(RStreamIO &io) override
    {
        if (io.IsWriting() && gStatesExplorer)
            StatesTakeExplorer(gStatesExplorer, Data);
        Data.Serialize(io);
    }
    RStateBlock *Clone() const override { return new StatesExplorerBlock(Data); }
};

// Replaces the list's entries with the stored ones and applies a positive maximum; a maximum of
// zero or less keeps the list's own.
void StatesFillHistory(RHistoryList &list, const QStringList &entries, int maximum)
{
    // An empty stored list keeps the panel's own first entries.
    if (entries.isEmpty())
        return;
    list.Clear();
    if (maximum > 0)
        list.SetMaximum(maximum);
    // Walking from the last entry back makes entries[0] the last one added.
    for (int i = int(entries.size()) - 1; i >= 0; --i)
        list.Add(entries[i]);
}

} // namespace

// The first call for a row replaces the built-in block with a StatesTreeBlock copy, so later
// writes pull live values. Example: projectPanel true gives row 46 and slot 1.
void LoadWorkspaceTreeState(TFormWorkspaceBase *panel, bool projectPanel)
{
    const int row = projectPanel ? 46 : 2;
    RWorkspaceTreeState *s = RStateBlocks::BuiltIn<RWorkspaceTreeState>(row);
    if (!s)
        return;
    // The type check makes the registration happen once per row; a later load reuses the block and
    // only swaps in the new panel pointer.
    if (!dynamic_cast<StatesTreeBlock *>(RStateBlocks::Get(row))) {
        RStateBlocks::Register(row, new StatesTreeBlock(*s, projectPanel ? 1 : 0));
        // Re-read so that s points at the registered block's data, which is the copy later writes
        // fill.
        s = RStateBlocks::BuiltIn<RWorkspaceTreeState>(row);
    }
    gStatesTreePanels[projectPanel ? 1 : 0] = panel;
    RTreeWorkspace *tree = panel->Tree();
    for (int i = 0; i < 6; ++i)
        tree->expanded[i] = s->expanded[i];
    for (int c = 0; c < 2; ++c)
        tree->columnWidths[c] = s->columnWidths[c] > 0 ? s->columnWidths[c] : 100;
    tree->showPathColumn = s->showPathColumn;
    SetDockable(panel, s->dockable != 0);
}

// Same pattern as the tree panels, on row 3. Histories are replaced only when stored entries
// exist, and RefreshCombos(0) refills the combo boxes without touching the header height.
void LoadExplorerState(TFormExplorer *explorer)
{
    RExplorerState *s = RStateBlocks::BuiltIn<RExplorerState>(3);
    if (!s)
        return;
    if (!dynamic_cast<StatesExplorerBlock *>(RStateBlocks::Get(3))) {
        RStateBlocks::Register(3, new StatesExplorerBlock(*s));
        s = RStateBlocks::BuiltIn<RExplorerState>(3);
    }
    gStatesExplorer = explorer;
    StatesFillHistory(explorer->dirHistory, s->directoryHistory, s->directoryMaximum);
    StatesFillHistory(explorer->filterHistory, s->filterHistory, s->filterMaximum);
    StatesFillHistory(explorer->rootHistory, s->rootHistory, s->rootMaximum);
    for (int i = 0; i < 4; ++i)
        explorer->columnWidths[i] = s->columnWidths[i];
    explorer->RefreshCombos(0);
    SetDockable(explorer, s->dockable != 0);
}
