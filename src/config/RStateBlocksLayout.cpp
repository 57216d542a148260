// State blocks of the main window and its panels: the window and workspace
// layout, the workspace and project trees, the explorer, the file bar
// popup, the visualize panel and the project folder dialog.
#include "config/RStateBlocks.h"

#include "config/RConfigFile.h"
#include "config/RFileInterface.h"

using namespace RConfigVersion;

// ---- Row 1: main window layout and state

bool RStoredLayout::File::operator==(const File &o) const
{
    // Compares every member of File, including the ones that only newer streams carry.
    return fileName == o.fileName && window == o.window && tabGroup == o.tabGroup &&
           readOnly == o.readOnly && scrollX == o.scrollX && scrollY == o.scrollY &&
           cursorPos == o.cursorPos && selStart == o.selStart && selSize == o.selSize &&
           selColumnStart == o.selColumnStart && selColumnSize == o.selColumnSize &&
           startingAddress == o.startingAddress && script == o.script &&
           templateName == o.templateName && target == o.target && syntax == o.syntax &&
           highlights == o.highlights && active == o.active;
}

// sizes is compared as a whole container, so windows with different group counts are unequal.
bool RStoredLayout::Window::operator==(const Window &o) const
{
    return layoutHorizontal == o.layoutHorizontal && x == o.x && y == o.y && width == o.width &&
           height == o.height && visible == o.visible && sizes == o.sizes;
}

// Each gate sits at a fixed position in the record, so a version check is not in version order.
// For example, active (kV15031) comes after highlights (kV16021). The io.Constant(0) under kV15000
// holds a slot that no member keeps.
static void SerializeLayoutFile(RStoredLayout::File &r, RStreamIO &io)
{
    io.Value(r.fileName);
    if (io.Since(kV13003))
        io.Value(r.window);
    io.Value(r.tabGroup);
    if (io.Since(kV80))
        io.Value(r.readOnly);
    if (io.Since(kV9000)) {
        io.Value(r.scrollX);
        io.Value(r.scrollY);
        io.Value(r.cursorPos);
    }
    if (io.Since(kV13002)) {
        io.Value(r.selStart);
        io.Value(r.selSize);
        io.Value(r.selColumnStart);
        io.Value(r.selColumnSize);
    }
    if (io.Since(kV13024))
        io.Value(r.startingAddress);
    if (io.Since(kV13029)) {
        io.Value(r.script);
        io.Value(r.templateName);
        io.Value(r.target);
    }
    if (io.Since(kV15000))
        io.Constant(0);
    if (io.Since(kV15029))
        io.Value(r.syntax);
    if (io.Since(kV16021))
        io.Value(r.highlights);
    if (io.Since(kV15031))
        io.Value(r.active);
}

// Files before 13003 knew one window of tab groups, the last group being
// the second window; they are read as two windows. Written in that form,
// the layout keeps no groups.
static void SerializeOldTabGroups(RStoredLayout &layout, int32_t legacy, RStreamIO &io)
{
    // If the count fails or is below 1, windows stays empty and no file is moved.
    int32_t groups = 0;
    if (!io.Count(groups, 4) || groups < 1)
        return;
    std::vector<int32_t> sizes(size_t(groups), 0);
    for (int32_t &size : sizes)
        io.Value(size);
    // With groups = 3 and sizes [a, b, c], the first window gets [a, b] and the orientation read
    // as legacy. The second window gets [c] and is marked hidden. Files in group 2 move to window
    // 1, group 0. With groups = 1, the first window gets an empty sizes list.
    RStoredLayout::Window first;
    first.layoutHorizontal = legacy;
    first.width = first.height = 0;
    first.sizes.assign(sizes.begin(), sizes.end() - 1);
    RStoredLayout::Window second;
    second.visible = 0;
    second.sizes.push_back(sizes.back());
    layout.windows.push_back(first);
    layout.windows.push_back(second);
    for (RStoredLayout::File &r : layout.files)
        if (r.tabGroup == groups - 1) {
            r.window = 1;
            r.tabGroup = 0;
        }
}

void RStoredLayout::Serialize(RStreamIO &io)
{
    // Clearing on reading makes io.Items fill empty lists; currentFile stays -1 when the stream
    // lacks kV39.
    if (io.IsReading()) {
        files.clear();
        windows.clear();
        currentFile = -1;
    }
    // The orientation of the one window of files before 13003.
    int32_t legacy = 0;
    // legacy starts at 0, so a write always puts out 0 here.
    io.Value(legacy);
    if (io.Since(kV39))
        io.Value(currentFile);
    // A file record takes at least its name count and tab group.
    if (!io.Items(files, 8, [&io](File &r) { SerializeLayoutFile(r, io); }))
        return;
    // Before kV13003 no window list exists; the old tab group sizes follow the files.
    if (!io.Since(kV13003)) {
        SerializeOldTabGroups(*this, legacy, io);
        return;
    }
    // 28 is the least size of one window record; each window ends with its own list of group
    // sizes.
    io.Items(windows, 28, [&io](Window &w) {
        io.Value(w.layoutHorizontal);
        io.Value(w.x);
        io.Value(w.y);
        io.Value(w.width);
        io.Value(w.height);
        io.Value(w.visible);
        io.Items(w.sizes, 4, [&io](int32_t &size) { io.Value(size); });
    });
}

void RMainWindowState::Serialize(RStreamIO &io)
{
    // dockState, maximised, rect and insertMode1 are in every version. The values after them have
    // their own gates.
    io.Value(dockState);
    io.Value(maximised);
    if (io.Since(kV15013))
        io.Value(fullScreen);
    io.Value(rect);
    io.Value(insertMode1);
    if (io.Since(kV16))
        io.Value(insertMode2);
    // The dock flag is written for older readers only.
    int32_t flag = dockFlag;
    // On reading, the value lands in the local flag, so dockFlag never changes through reading.
    io.Value(flag);
    if (io.Since(kV10006)) {
        // Breakpoints, each a file name with a list of value pairs, need kV10006. If their list
        // fails, layout and debuggerEnabled are not moved.
        const bool ok = io.Items(breakpoints, 8, [&io](RStoredBreakpoints &b) {
            io.Value(b.fileName);
            io.Items(b.lines, 8, [&io](std::pair<int32_t, int32_t> &line) {
                io.Value(line.first);
                io.Value(line.second);
            });
        });
        if (!ok)
            return;
    }
    if (io.Since(kV38)) {
        // A write puts out 1 only when layoutPresent is exactly 1, and 0 otherwise. The layout
        // follows only when this value is 1.
        int32_t present = layoutPresent == 1 ? 1 : 0;
        io.Value(present);
        if (io.IsReading())
            layoutPresent = present;
        if (present == 1)
            layout.Serialize(io);
    }
    if (io.Since(kV10010))
        io.Value(debuggerEnabled);
}

// The layout counts toward equality only when layoutPresent is 1.
bool RMainWindowState::operator==(const RMainWindowState &o) const
{
    for (int i = 0; i < 4; ++i)
        if (rect[i] != o.rect[i])
            return false;
    return dockState == o.dockState && maximised == o.maximised && fullScreen == o.fullScreen &&
           insertMode1 == o.insertMode1 && insertMode2 == o.insertMode2 &&
           breakpoints == o.breakpoints && layoutPresent == o.layoutPresent &&
           (layoutPresent != 1 || layout == o.layout) && debuggerEnabled == o.debuggerEnabled;
}

// ---- Rows 2 and 46: Workspace and Project trees

void RWorkspaceTreeState::Serialize(RStreamIO &io)
{
    // When projectPanel is set, this row has nothing in streams up to kV13009.
    if (projectPanel && io.UpTo(kV13009))
        return;
    // Between the values kept are the lists and flags of an older panel,
    // read and dropped.
    QStringList dropped;
    // Only dockable and expanded are kept. The io.Constant calls and the dropped lists hold the
    // slots of values that are read and thrown away.
    io.Value(dockable);
    io.Constant(0);
    io.Value(dropped);
    io.Constant(0);
    io.Value(dropped);
    for (int i = 0; i < 5; ++i)
        io.Constant(0);
    // Six expanded flags are stored from kV13011 on, four before. An older read leaves the last
    // two unchanged.
    for (int i = 0; i < (io.Since(kV13011) ? 6 : 4); ++i)
        io.Value(expanded[i]);
    if (!io.Since(kV8017))
        return;
    io.Constant(0);
    if (!io.Since(kV11007))
        return;
    // Column widths need kV11007; if io.Count fails, they keep their earlier values.
    int32_t columns = 2;
    if (io.Count(columns, 4))
        io.Prefix(columnWidths, 2, columns);
    if (io.Since(kV15012))
        io.Value(showPathColumn);
    // Two io.Constant(0) slots close the record.
    io.Constant(0);
    io.Constant(0);
}

// Compares six expanded flags, dockable, the two column widths and showPathColumn.
bool RWorkspaceTreeState::operator==(const RWorkspaceTreeState &o) const
{
    for (int i = 0; i < 6; ++i)
        if (expanded[i] != o.expanded[i])
            return false;
    return dockable == o.dockable && columnWidths[0] == o.columnWidths[0] &&
           columnWidths[1] == o.columnWidths[1] && showPathColumn == o.showPathColumn;
}

// ---- Row 3: Explorer panel

void RExplorerState::Serialize(RStreamIO &io)
{
    // Streams before kV8011 hold nothing; rootHistory and rootMaximum also need kV8020.
    if (!io.Since(kV8011))
        return;
    io.Value(dockable);
    io.Value(directoryHistory);
    io.Value(directoryMaximum);
    io.Value(filterHistory);
    io.Value(filterMaximum);
    if (io.Since(kV8020)) {
        io.Value(rootHistory);
        io.Value(rootMaximum);
    }
    io.Value(columnWidths);
}

// Four column widths are compared by hand, then the history members.
bool RExplorerState::operator==(const RExplorerState &o) const
{
    for (int i = 0; i < 4; ++i)
        if (columnWidths[i] != o.columnWidths[i])
            return false;
    return dockable == o.dockable && directoryHistory == o.directoryHistory &&
           directoryMaximum == o.directoryMaximum && filterHistory == o.filterHistory &&
           filterMaximum == o.filterMaximum && rootHistory == o.rootHistory &&
           rootMaximum == o.rootMaximum;
}

// ---- Row 23: the file bar popup

void RFileBarListState::Serialize(RStreamIO &io)
{
    // Streams before kV21 hold nothing for this row.
    if (!io.Since(kV21))
        return;
    // Files up to 15015 knew four lists, then five; from 17006 on the count
    // is stored.
    int32_t count = io.Since(kV17006) ? Kinds : io.UpTo(kV15015) ? 4 : 5;
    // On reading, kinds beyond Kinds are read and dropped, and kinds past a short count keep their
    // values. An older write pads with zeros when Kinds is below its fixed count.
    if (io.Since(kV17006) && !io.Count(count, 8))
        return;
    for (int32_t k = 0; k < count; ++k) {
        int32_t w = k < Kinds ? widths[k] : 0, h = k < Kinds ? heights[k] : 0;
        io.Value(w);
        io.Value(h);
        if (io.IsReading() && k < Kinds) {
            widths[k] = w;
            heights[k] = h;
        }
    }
}

// Every kind's width and height must match.
bool RFileBarListState::operator==(const RFileBarListState &o) const
{
    for (int k = 0; k < Kinds; ++k)
        if (widths[k] != o.widths[k] || heights[k] != o.heights[k])
            return false;
    return true;
}

// ---- Row 42: Visualize panel

RVisualizeStateBlock::RVisualizeStateBlock()
    : textSettings(new RFileInterface), hexSettings(new RFileInterface)
{
    // The block owns both interfaces, and the destructor frees them. The text copy gets textMode 1
    // and ResetMiniMap(true); the hex copy gets 0 and ResetMiniMap(false).
    textSettings->textMode = 1;
    textSettings->ResetMiniMap(true);
    hexSettings->textMode = 0;
    hexSettings->ResetMiniMap(false);
}

// Because this deletes both pointers, Clone and Assign must give each block its own copies.
RVisualizeStateBlock::~RVisualizeStateBlock()
{
    delete textSettings;
    delete hexSettings;
}

void RVisualizeStateBlock::Serialize(RStreamIO &io)
{
    // Streams up to kV12002 hold nothing for this row.
    if (io.UpTo(kV12002))
        return;
    // Both interfaces go through the list IO registered for R_CFG_FILE_INTERFACES, text first,
    // then hex. A nonzero result from Read marks the stream failed.
    const RConfigListIO &list = RConfigFile::GetListIO(R_CFG_FILE_INTERFACES);
    for (RFileInterface *fi : {textSettings, hexSettings}) {
        if (io.IsWriting())
            list.Write(fi, io.Stream(), io.Version());
        else if (list.Read(fi, io.Stream(), io.Version()) != 0)
            io.Fail();
    }
}

RStateBlock *RVisualizeStateBlock::Clone() const
{
    // The new block's default interfaces are deleted before the clones replace them, so no object
    // is left without an owner.
    auto *b = new RVisualizeStateBlock;
    delete b->textSettings;
    delete b->hexSettings;
    b->textSettings = textSettings->Clone();
    b->hexSettings = hexSettings->Clone();
    return b;
}

void RVisualizeStateBlock::Assign(const RStateBlock &from)
{
    // from must really be an RVisualizeStateBlock, because the static_cast does not check it. The
    // current interfaces are freed, then replaced with clones of the other block's.
    const auto &o = static_cast<const RVisualizeStateBlock &>(from);
    delete textSettings;
    delete hexSettings;
    textSettings = o.textSettings->Clone();
    hexSettings = o.hexSettings->Clone();
}

// ---- Row 48: the project folder dialog

void RProjectFolderState::Serialize(RStreamIO &io)
{
    // Streams up to kV13012 hold nothing; after that come seven ungated values.
    if (io.UpTo(kV13012))
        return;
    io.Value(width);
    io.Value(height);
    io.Value(directoryHistory);
    io.Value(directoryMaximum);
    io.Value(filterHistory);
    io.Value(filterMaximum);
    io.Value(includeSubdirectories);
}

// Compares the seven members Serialize moves.
bool RProjectFolderState::operator==(const RProjectFolderState &o) const
{
    return width == o.width && height == o.height && directoryHistory == o.directoryHistory &&
           directoryMaximum == o.directoryMaximum && filterHistory == o.filterHistory &&
           filterMaximum == o.filterMaximum && includeSubdirectories == o.includeSubdirectories;
}
