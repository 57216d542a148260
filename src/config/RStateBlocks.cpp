#include "config/RStateBlocks.h"

#include "base/streams/RColor.h"
#include "base/streams/RStream.h"
#include "config/RConfigFile.h"
#include "config/RFileInterface.h"
#include "config/records/RRecordIO.h"

#include <algorithm>
#include <memory>

RStateBlock::~RStateBlock() = default;

namespace {
// A row whose stored layout is not built into the program yet: it reads and
// writes nothing. The owner must register its block before such a row is
// written, or files lose their layout there.
class RStateBlockPlaceholder : public RStateBlock
{
public:
    void Write(FILE *, int) const override {}
    void Read(FILE *, int) override {}
    RStateBlock *Clone() const override { return new RStateBlockPlaceholder; }
    void Assign(const RStateBlock &) override {}
};

// The start page keeps all of its settings in the settings record; its
// block is empty. Anything it stores later comes with a version gate.
class RStartPageStateBlock : public RStateBlock
{
public:
    void Write(FILE *, int) const override {}
    void Read(FILE *, int) override {}
    RStateBlock *Clone() const override { return new RStartPageStateBlock; }
    void Assign(const RStateBlock &) override {}
};

struct RStateBlockRow
{
    const char *owner;
    std::unique_ptr<RStateBlock> block;
    bool layout = false;
};
} // namespace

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

// Built-in blocks with a stored layout, by row; the rest are placeholders.
static RStateBlock *MakeBuiltInStateBlock(int row, bool &layout);
static RStateBlock *MakeStoredStateBlock(int row, bool &layout);

static RStateBlockRow *StateBlockRows()
{
    static RStateBlockRow rows[RStateBlocks::RowCount];
    static bool made = false;
    if (!made) {
        made = true;
        for (int i = 0; i < RStateBlocks::RowCount; ++i) {
            rows[i].owner = kStateBlockOwners[i];
            bool layout = false;
            RStateBlock *b = MakeBuiltInStateBlock(i + 1, layout);
            rows[i].block.reset(b ? b : new RStateBlockPlaceholder);
            rows[i].layout = b != nullptr && layout;
        }
    }
    return rows;
}

static RStateBlock *MakeBuiltInStateBlock(int row, bool &layout)
{
    layout = false;
    switch (row) {
    case 22:
        layout = true;
        return new RStartPageStateBlock;
    case 23:
        layout = true;
        return new RStateBlockOf<RFileBarListState>;
    case 24:
        layout = true;
        return new RStateBlockOf<RGotoBarState>;
    case 25:
        layout = true;
        return new RStateBlockOf<RSelectBarState>;
    case 26:
        layout = true;
        return new RStateBlockOf<RFindBarState>;
    case 27:
        layout = true;
        return new RStateBlockOf<RFindStringsState>;
    case 28:
        layout = true;
        return new RStateBlockOf<RRepositoryDialogState>;
    case 29:
        layout = true;
        return new RStateBlockOf<ROptionsDialogState>;
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35: {
        static const ROutputGridState::Kind kinds[] = {
            ROutputGridState::Find,      ROutputGridState::FindInFiles, ROutputGridState::Compare,
            ROutputGridState::Histogram, ROutputGridState::Checksum,    ROutputGridState::Process};
        layout = true;
        return new RStateBlockOf<ROutputGridState>(ROutputGridState::Make(kinds[row - 30]));
    }
    case 36:
    case 37: {
        RSingleColumnPanelState panel;
        if (row == 37) {
            panel.firstVersion = 10005;
            panel.width = 310;
        }
        layout = true;
        return new RStateBlockOf<RSingleColumnPanelState>(panel);
    }
    case 39:
        layout = true;
        return new RStateBlockOf<RIntValuesState>(RIntValuesState{8016, {0, 0, 175, -1}});
    case 40:
        layout = true;
        return new RStateBlockOf<RQuickWatchState>;
    case 41:
        layout = true;
        return new RStateBlockOf<RCharChartState>;
    case 42:
        layout = true;
        return new RVisualizeStateBlock;
    case 43:
        layout = true;
        return new RStateBlockOf<RIntValuesState>(
            RIntValuesState{12006, {0, 0, 1, 2, 0, 0, 150, -1}});
    case 44:
        layout = true;
        return new RStateBlockOf<ROutputDisasmState>;
    case 45:
        layout = true;
        return new RStateBlockOf<RIntValuesState>(RIntValuesState{13000, {0, 0, 175, 210, -1}});
    case 47:
        layout = true;
        return new RStateBlockOf<RIntValuesState>(RIntValuesState{13015, {0, 0, 1, 1, 1}});
    case 48:
        layout = true;
        return new RStateBlockOf<RProjectFolderState>;
    case 49:
        layout = true;
        return new RStateBlockOf<RBeautifyState>;
    case 50:
        layout = true;
        return new RStateBlockOf<RSortState>;
    case 51:
        layout = true;
        return new RStateBlockOf<RRecoveryDialogState>;
    default:
        return MakeStoredStateBlock(row, layout);
    }
}

RStateBlock *RStateBlocks::Get(int row)
{
    if (row < 1 || row > RowCount)
        return nullptr;
    return StateBlockRows()[row - 1].block.get();
}

void RStateBlocks::Register(int row, RStateBlock *block)
{
    Q_ASSERT(row >= 1 && row <= RowCount);
    RStateBlockRow &r = StateBlockRows()[row - 1];
    if (block) {
        r.block.reset(block);
        r.layout = true;
        return;
    }
    bool layout = false;
    RStateBlock *b = MakeBuiltInStateBlock(row, layout);
    r.block.reset(b ? b : new RStateBlockPlaceholder);
    r.layout = b != nullptr && layout;
}

const char *RStateBlocks::OwnerName(int row)
{
    return (row >= 1 && row <= RowCount) ? kStateBlockOwners[row - 1] : "";
}

bool RStateBlocks::HasLayout(int row)
{
    return row >= 1 && row <= RowCount && StateBlockRows()[row - 1].layout;
}

void RStateBlocks::ResetAll()
{
    for (int row = 1; row <= RowCount; ++row)
        Register(row, nullptr);
}

void RStateBlocks::SkipOldFindBarBlock(FILE *stream, int version)
{
    if (version > OldFindBarVersion)
        return;
    int32_t value = 0;
    QString text;
    RColor pair;
    ReadInt32(value, stream);
    ReadInt32(value, stream);
    ReadString(text, stream);
    ReadInt32(value, stream);
    ReadString(text, stream);
    ReadInt32(value, stream);
    ReadInt32(value, stream);
    pair.Read(stream);
    for (int i = 0; i < 6; ++i)
        ReadInt32(value, stream);
}

static RStateBlock *MakeStoredStateBlock(int row, bool &layout)
{
    layout = true;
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
    case 46: {
        RWorkspaceTreeState project;
        project.projectPanel = true;
        return new RStateBlockOf<RWorkspaceTreeState>(project);
    }
    case 52:
        return new RStateBlockOf<RThemeState>;
    default:
        layout = false;
        return nullptr;
    }
}

// ---- Row 52: the current theme

static bool ReadThemeStyleList(std::vector<RThemeStyle> &list, FILE *stream, int version)
{
    int32_t count = 0;
    if (!ReadRecordCount(stream, count, 12))
        return false;
    list.clear();
    list.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        RThemeStyle style;
        style.Read(stream, version);
        if (std::feof(stream))
            return false;
        list.push_back(style);
    }
    return true;
}

void RThemeState::Read(FILE *f, int v)
{
    if (v < 87)
        return;
    ReadString(name, f);
    // The theme is rebuilt from its name: earlier changes are dropped.
    modifiedSlots.clear();
    for (int64_t &w : modifiedBits)
        w = 0;
    if (BuildHook)
        BuildHook(*this);
    int32_t n = 0;
    if (!ReadRecordCount(f, n, v < 8002 ? 4 : 8))
        return;
    for (int32_t i = 0; i < n; ++i) {
        int32_t slot = i, value = 0;
        if (v >= 8002)
            ReadInt32(slot, f);
        ReadInt32(value, f);
        if (slot >= 0 && slot < SlotCount)
            modifiedSlots[slot] = value;
    }
    const int words = v >= 16001 ? 6 : v >= 14010 ? 5 : v >= 10008 ? 4 : 2;
    for (int i = 0; i < words; ++i)
        ReadInt64(modifiedBits[i], f);
    int32_t dropped = 0;
    if (v >= 12000)
        ReadInt32(flags, f);
    else
        ReadInt32(dropped, f);
    ReadInt32(extraFlags, f);
    if (v >= 12001)
        ReadInt32(styleFlags, f);
    if (v <= 16004)
        styleFlags |= 0x30;
    else if (v <= 16025)
        styleFlags |= 0x20;
    ReadInt32(resetOnSwitch, f);
    ReadInt32(rememberResetChoice, f);
    customOverrides.clear();
    int32_t custom = 0;
    if (!ReadRecordCount(f, custom, 8))
        return;
    for (int32_t i = 0; i < custom; ++i) {
        int32_t slot = 0, value = 0;
        ReadInt32(slot, f);
        ReadInt32(value, f);
        customOverrides.emplace_back(slot, value);
    }
    ReadString(customBaseName, f);
    ReadString(customFileName, f);
    ReadInt32(customFlags, f);
    ReadInt32(customExtraFlags, f);
    if (v >= 12001)
        ReadInt32(customStyleFlags, f);
    if (name.startsWith(QLatin1String("Custom"))) {
        // A custom theme is its base theme plus the overrides; the slots the
        // user changed on top of it stay and are put back after the build.
        if (BuildHook)
            BuildHook(*this);
    }
    if (v < 8018)
        return;
    std::vector<RThemeStyle> aside;
    aside.swap(styles);
    if (!ReadThemeStyleList(styles, f, v))
        return;
    for (RThemeStyle &style : styles) {
        if (style.modified != 0 || style.userDefined != 0)
            continue;
        for (const RThemeStyle &d : aside)
            if (d.name == style.name) {
                style.CopyFrom(d);
                break;
            }
    }
    if (v <= 15017 && StyleUpgradeHook)
        StyleUpgradeHook(*this);
    customStyles.clear();
    int32_t customCount = 0;
    if (ReadInt32(customCount, f) == 1 && customCount > 0) {
        hasCustomStyles = true;
        std::fseek(f, -4, SEEK_CUR);
        ReadThemeStyleList(customStyles, f, v);
    } else {
        hasCustomStyles = false;
    }
}

void RThemeState::Write(FILE *f, int v) const
{
    // Older layouts are written only for conversions and checks.
    if (v < 87)
        return;
    WriteString(name, f);
    WriteInt32(int32_t(modifiedSlots.size()), f);
    for (const auto &slot : modifiedSlots) {
        if (v >= 8002)
            WriteInt32(slot.first, f);
        WriteInt32(slot.second, f);
    }
    const int words = v >= 16001 ? 6 : v >= 14010 ? 5 : v >= 10008 ? 4 : 2;
    for (int i = 0; i < words; ++i)
        WriteInt64(modifiedBits[i], f);
    WriteInt32(v >= 12000 ? flags : 0, f);
    WriteInt32(extraFlags, f);
    if (v >= 12001)
        WriteInt32(styleFlags, f);
    WriteInt32(resetOnSwitch, f);
    WriteInt32(rememberResetChoice, f);
    WriteInt32(int32_t(customOverrides.size()), f);
    for (const auto &o : customOverrides) {
        WriteInt32(o.first, f);
        WriteInt32(o.second, f);
    }
    WriteString(customBaseName, f);
    WriteString(customFileName, f);
    WriteInt32(customFlags, f);
    WriteInt32(customExtraFlags, f);
    if (v >= 12001)
        WriteInt32(customStyleFlags, f);
    if (v < 8018)
        return;
    WriteInt32(int32_t(styles.size()), f);
    for (const RThemeStyle &s : styles)
        s.Write(f, v);
    WriteInt32(hasCustomStyles ? int32_t(customStyles.size()) : 0, f);
    if (hasCustomStyles)
        for (const RThemeStyle &s : customStyles)
            s.Write(f, v);
}

bool RThemeState::operator==(const RThemeState &o) const
{
    for (int i = 0; i < 6; ++i)
        if (modifiedBits[i] != o.modifiedBits[i])
            return false;
    return name == o.name && modifiedSlots == o.modifiedSlots && flags == o.flags &&
           extraFlags == o.extraFlags && styleFlags == o.styleFlags &&
           resetOnSwitch == o.resetOnSwitch && rememberResetChoice == o.rememberResetChoice &&
           customOverrides == o.customOverrides && customBaseName == o.customBaseName &&
           customFileName == o.customFileName && customFlags == o.customFlags &&
           customExtraFlags == o.customExtraFlags && customStyleFlags == o.customStyleFlags &&
           styles == o.styles && customStyles == o.customStyles;
}

void RStateBlocks::AddOldThemeStyles(std::vector<RThemeStyle *> &old, RThemeState *into)
{
    RThemeState *theme = into ? into : BuiltIn<RThemeState>(52);
    if (!theme)
        return;
    for (RThemeStyle *style : old) {
        if (!style || style->name == QLatin1String("none"))
            continue;
        bool present = false;
        for (const RThemeStyle &s : theme->styles)
            present = present || s.name == style->name;
        if (!present)
            theme->styles.push_back(*style);
    }
}

void RStateBlocks::WriteOldFindBarBlock(FILE *stream)
{
    WriteInt32(0, stream);
    WriteInt32(0, stream);
    WriteString(QString(), stream);
    WriteInt32(0, stream);
    WriteString(QString(), stream);
    WriteInt32(0, stream);
    WriteInt32(0, stream);
    RColor().Write(stream);
    for (int i = 0; i < 6; ++i)
        WriteInt32(0, stream);
}

// ---- Helpers of the built-in blocks

static int32_t BlockInt(FILE *f, int32_t fallback = 0)
{
    int32_t v = fallback;
    ReadInt32(v, f);
    return v;
}

static void ReadBlockHistory(FILE *f, QStringList &list, int32_t &maximum)
{
    list.clear();
    ReadQStringList(list, f);
    ReadInt32(maximum, f);
}

static void WriteBlockHistory(FILE *f, const QStringList &list, int32_t maximum)
{
    WriteQStringList(list, f);
    WriteInt32(maximum, f);
}

// A stored count of int32 values; keeps at most n, reads the rest away.
static void ReadBlockCountedInts(FILE *f, int32_t *values, int n)
{
    int32_t count = 0;
    if (!ReadRecordCount(f, count, 4))
        return;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = BlockInt(f);
        if (i < n)
            values[i] = v;
    }
}

// ---- Row 1: main window layout and state

bool RStoredLayout::File::operator==(const File &o) const
{
    return fileName == o.fileName && window == o.window && tabGroup == o.tabGroup &&
           readOnly == o.readOnly && scrollX == o.scrollX && scrollY == o.scrollY &&
           cursorPos == o.cursorPos && selStart == o.selStart && selSize == o.selSize &&
           selColumnStart == o.selColumnStart && selColumnSize == o.selColumnSize &&
           startingAddress == o.startingAddress && script == o.script &&
           templateName == o.templateName && target == o.target && syntax == o.syntax &&
           highlights == o.highlights && active == o.active;
}

bool RStoredLayout::Window::operator==(const Window &o) const
{
    return layoutHorizontal == o.layoutHorizontal && x == o.x && y == o.y && width == o.width &&
           height == o.height && visible == o.visible && sizes == o.sizes;
}

void RStoredLayout::Read(FILE *f, int v)
{
    files.clear();
    windows.clear();
    currentFile = -1;
    const int32_t legacy = BlockInt(f);
    if (v >= 39)
        currentFile = BlockInt(f, -1);
    int32_t count = 0;
    // A file record takes at least its name count and tab group.
    if (!ReadRecordCount(f, count, 8))
        return;
    for (int32_t i = 0; i < count; ++i) {
        File r;
        if (!ReadString(r.fileName, f))
            return;
        if (v >= 13003)
            r.window = BlockInt(f);
        r.tabGroup = BlockInt(f);
        if (v >= 80)
            r.readOnly = BlockInt(f);
        if (v >= 9000) {
            ReadInt64(r.scrollX, f);
            ReadInt64(r.scrollY, f);
            ReadInt64(r.cursorPos, f);
        }
        if (v >= 13002) {
            ReadInt64(r.selStart, f);
            ReadInt64(r.selSize, f);
            ReadDouble(r.selColumnStart, f);
            ReadDouble(r.selColumnSize, f);
        }
        if (v >= 13024)
            ReadInt64(r.startingAddress, f);
        if (v >= 13029) {
            ReadString(r.script, f);
            ReadString(r.templateName, f);
            ReadString(r.target, f);
        }
        if (v >= 15000)
            BlockInt(f);
        if (v >= 15029)
            ReadString(r.syntax, f);
        if (v >= 16021)
            ReadString(r.highlights, f);
        if (v >= 15031)
            r.active = BlockInt(f);
        files.push_back(r);
    }
    int32_t windowCount = 0;
    if (v < 13003) {
        // Tab groups of one window; the last group was the second window.
        if (!ReadRecordCount(f, windowCount, 4) || windowCount < 1)
            return;
        std::vector<int32_t> sizes;
        for (int32_t i = 0; i < windowCount; ++i)
            sizes.push_back(BlockInt(f));
        Window first;
        first.layoutHorizontal = legacy;
        first.width = first.height = 0;
        first.sizes.assign(sizes.begin(), sizes.end() - 1);
        Window second;
        second.visible = 0;
        second.sizes.push_back(sizes.back());
        windows.push_back(first);
        windows.push_back(second);
        for (File &r : files)
            if (r.tabGroup == windowCount - 1) {
                r.window = 1;
                r.tabGroup = 0;
            }
        return;
    }
    if (!ReadRecordCount(f, windowCount, 28))
        return;
    for (int32_t i = 0; i < windowCount; ++i) {
        Window w;
        w.layoutHorizontal = BlockInt(f);
        w.x = BlockInt(f);
        w.y = BlockInt(f);
        w.width = BlockInt(f);
        w.height = BlockInt(f);
        w.visible = BlockInt(f);
        int32_t sizes = 0;
        if (!ReadRecordCount(f, sizes, 4))
            return;
        for (int32_t k = 0; k < sizes; ++k)
            w.sizes.push_back(BlockInt(f));
        windows.push_back(w);
    }
}

void RStoredLayout::Write(FILE *f, int v) const
{
    // Older layouts are written only for conversions and checks.
    WriteInt32(0, f);
    if (v >= 39)
        WriteInt32(currentFile, f);
    WriteInt32(int32_t(files.size()), f);
    for (const File &r : files) {
        WriteString(r.fileName, f);
        if (v >= 13003)
            WriteInt32(r.window, f);
        WriteInt32(r.tabGroup, f);
        if (v >= 80)
            WriteInt32(r.readOnly, f);
        if (v >= 9000) {
            WriteInt64(r.scrollX, f);
            WriteInt64(r.scrollY, f);
            WriteInt64(r.cursorPos, f);
        }
        if (v >= 13002) {
            WriteInt64(r.selStart, f);
            WriteInt64(r.selSize, f);
            WriteDouble(r.selColumnStart, f);
            WriteDouble(r.selColumnSize, f);
        }
        if (v >= 13024)
            WriteInt64(r.startingAddress, f);
        if (v >= 13029) {
            WriteString(r.script, f);
            WriteString(r.templateName, f);
            WriteString(r.target, f);
        }
        if (v >= 15000)
            WriteInt32(0, f);
        if (v >= 15029)
            WriteString(r.syntax, f);
        if (v >= 16021)
            WriteString(r.highlights, f);
        if (v >= 15031)
            WriteInt32(r.active, f);
    }
    if (v < 13003) {
        WriteInt32(0, f);
        return;
    }
    WriteInt32(int32_t(windows.size()), f);
    for (const Window &w : windows) {
        WriteInt32(w.layoutHorizontal, f);
        WriteInt32(w.x, f);
        WriteInt32(w.y, f);
        WriteInt32(w.width, f);
        WriteInt32(w.height, f);
        WriteInt32(w.visible, f);
        WriteInt32(int32_t(w.sizes.size()), f);
        for (int32_t size : w.sizes)
            WriteInt32(size, f);
    }
}

void RMainWindowState::Read(FILE *f, int v)
{
    dockState.clear();
    int32_t n = 0;
    if (!ReadRecordCount(f, n, 1))
        return;
    dockState.resize(n);
    if (n > 0 && std::fread(dockState.data(), size_t(n), 1, f) != 1)
        return;
    maximised = BlockInt(f);
    if (v >= 15013)
        fullScreen = BlockInt(f);
    for (int32_t &r : rect)
        r = BlockInt(f, r);
    insertMode1 = BlockInt(f);
    if (v >= 16)
        insertMode2 = BlockInt(f);
    BlockInt(f); // the dock flag is written for older readers only
    if (v >= 10006) {
        breakpoints.clear();
        int32_t count = 0;
        if (!ReadRecordCount(f, count, 8))
            return;
        for (int32_t i = 0; i < count; ++i) {
            RStoredBreakpoints b;
            if (!ReadString(b.fileName, f))
                return;
            int32_t lines = 0;
            if (!ReadRecordCount(f, lines, 8))
                return;
            for (int32_t k = 0; k < lines; ++k) {
                const int32_t line = BlockInt(f);
                const int32_t position = BlockInt(f);
                b.lines.emplace_back(line, position);
            }
            breakpoints.push_back(b);
        }
    }
    if (v >= 38) {
        layoutPresent = BlockInt(f);
        if (layoutPresent == 1)
            layout.Read(f, v);
    }
    if (v >= 10010)
        debuggerEnabled = BlockInt(f);
}

void RMainWindowState::Write(FILE *f, int v) const
{
    WriteByteBlock(dockState.constData(), int32_t(dockState.size()), f);
    WriteInt32(maximised, f);
    if (v >= 15013)
        WriteInt32(fullScreen, f);
    for (int32_t r : rect)
        WriteInt32(r, f);
    WriteInt32(insertMode1, f);
    if (v >= 16)
        WriteInt32(insertMode2, f);
    WriteInt32(dockFlag, f);
    if (v >= 10006) {
        WriteInt32(int32_t(breakpoints.size()), f);
        for (const RStoredBreakpoints &b : breakpoints) {
            WriteString(b.fileName, f);
            WriteInt32(int32_t(b.lines.size()), f);
            for (const auto &line : b.lines) {
                WriteInt32(line.first, f);
                WriteInt32(line.second, f);
            }
        }
    }
    if (v >= 38) {
        WriteInt32(layoutPresent == 1 ? 1 : 0, f);
        if (layoutPresent == 1)
            layout.Write(f, v);
    }
    if (v >= 10010)
        WriteInt32(debuggerEnabled, f);
}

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

void RWorkspaceTreeState::Read(FILE *f, int v)
{
    if (projectPanel && v <= 13009)
        return;
    QStringList dropped;
    dockable = BlockInt(f, dockable);
    BlockInt(f);
    ReadQStringList(dropped, f);
    BlockInt(f);
    ReadQStringList(dropped, f);
    for (int i = 0; i < 5; ++i)
        BlockInt(f);
    for (int i = 0; i < 4; ++i)
        expanded[i] = BlockInt(f, expanded[i]);
    if (v >= 13011) {
        expanded[4] = BlockInt(f, expanded[4]);
        expanded[5] = BlockInt(f, expanded[5]);
    }
    if (v < 8017)
        return;
    BlockInt(f);
    if (v < 11007)
        return;
    ReadBlockCountedInts(f, columnWidths, 2);
    if (v >= 15012)
        showPathColumn = BlockInt(f);
    BlockInt(f);
    BlockInt(f);
}

void RWorkspaceTreeState::Write(FILE *f, int v) const
{
    if (projectPanel && v <= 13009)
        return;
    WriteInt32(dockable, f);
    WriteInt32(0, f);
    WriteInt32(0, f);
    WriteInt32(0, f);
    WriteInt32(0, f);
    for (int i = 0; i < 5; ++i)
        WriteInt32(0, f);
    for (int i = 0; i < (v >= 13011 ? 6 : 4); ++i)
        WriteInt32(expanded[i], f);
    if (v < 8017)
        return;
    WriteInt32(0, f);
    if (v < 11007)
        return;
    WriteInt32(2, f);
    WriteInt32(columnWidths[0], f);
    WriteInt32(columnWidths[1], f);
    if (v >= 15012)
        WriteInt32(showPathColumn, f);
    WriteInt32(0, f);
    WriteInt32(0, f);
}

bool RWorkspaceTreeState::operator==(const RWorkspaceTreeState &o) const
{
    for (int i = 0; i < 6; ++i)
        if (expanded[i] != o.expanded[i])
            return false;
    return dockable == o.dockable && columnWidths[0] == o.columnWidths[0] &&
           columnWidths[1] == o.columnWidths[1] && showPathColumn == o.showPathColumn;
}

// ---- Row 3: Explorer panel

void RExplorerState::Read(FILE *f, int v)
{
    if (v < 8011)
        return;
    dockable = BlockInt(f, dockable);
    ReadBlockHistory(f, directoryHistory, directoryMaximum);
    ReadBlockHistory(f, filterHistory, filterMaximum);
    if (v >= 8020)
        ReadBlockHistory(f, rootHistory, rootMaximum);
    for (int32_t &w : columnWidths)
        w = BlockInt(f, w);
}

void RExplorerState::Write(FILE *f, int v) const
{
    if (v < 8011)
        return;
    WriteInt32(dockable, f);
    WriteBlockHistory(f, directoryHistory, directoryMaximum);
    WriteBlockHistory(f, filterHistory, filterMaximum);
    if (v >= 8020)
        WriteBlockHistory(f, rootHistory, rootMaximum);
    for (int32_t w : columnWidths)
        WriteInt32(w, f);
}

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

// ---- Results grids

// Stored arrays shorter than the grid's keep the fifth column's value: the
// stored fifth entry and those after it move one column on.
void RGridColumns::Read(FILE *f)
{
    int32_t stored = 0;
    if (!ReadRecordCount(f, stored, 8) || stored == 0)
        return;
    std::vector<int32_t> w(static_cast<size_t>(stored)), fm(static_cast<size_t>(stored));
    for (int32_t &x : w)
        x = BlockInt(f);
    for (int32_t &x : fm)
        x = BlockInt(f);
    for (int32_t i = 0; i < stored; ++i) {
        const int32_t to = (stored < count && i >= 4) ? i + 1 : i;
        if (to < count && to < Max) {
            widths[to] = w[size_t(i)];
            formats[to] = fm[size_t(i)];
        }
    }
}

void RGridColumns::Write(FILE *f) const
{
    WriteInt32(count, f);
    for (int i = 0; i < count; ++i)
        WriteInt32(widths[i], f);
    for (int i = 0; i < count; ++i)
        WriteInt32(formats[i], f);
}

bool RGridColumns::operator==(const RGridColumns &o) const
{
    if (count != o.count)
        return false;
    for (int i = 0; i < count; ++i)
        if (widths[i] != o.widths[i] || formats[i] != o.formats[i])
            return false;
    return true;
}

void ROutputPanelState::Read(FILE *f, int v)
{
    dockable = BlockInt(f, dockable);
    if (v <= 8009)
        std::fseek(f, 480, SEEK_CUR);
}

void ROutputPanelState::Write(FILE *f, int v) const
{
    WriteInt32(dockable, f);
    if (v <= 8009)
        for (int i = 0; i < 120; ++i)
            WriteInt32(0, f);
}

RResultsPanelState RResultsPanelState::Make(Kind kind)
{
    RResultsPanelState s;
    s.kind = kind;
    if (kind == Inspector) {
        s.columns.count = 2;
        s.columns.widths[0] = 120;
        s.columns.widths[1] = 100;
        s.columns.formats[0] = -1;
        s.columns.formats[1] = 1;
    } else if (kind == Variables) {
        s.columns.widths[0] = 210;
    } else if (kind == Bookmarks) {
        s.columns.formats[1] = 1;
    }
    return s;
}

void RResultsPanelState::Read(FILE *f, int v)
{
    switch (kind) {
    case Inspector:
        if (v < 8012) {
            std::fseek(f, v <= 13 ? 224 : 264, SEEK_CUR);
            return;
        }
        dockable = BlockInt(f, dockable);
        columns.Read(f);
        if (v >= 14005)
            selectMode = BlockInt(f);
        if (v >= 15024)
            wheelSelects = BlockInt(f);
        return;
    case Variables:
        if (v < 8013)
            return;
        dockable = BlockInt(f, dockable);
        columns.Read(f);
        if (v <= 14001) {
            columns.formats[0] = 10001;
            columns.widths[5] = 62;
            startMode = BlockInt(f);
            return;
        }
        if (v < 14011)
            columns.widths[5] = 62;
        startMode = BlockInt(f);
        if (v > 14003)
            selectMode = BlockInt(f);
        if (v > 15023)
            wheelSelects = BlockInt(f);
        return;
    case Bookmarks:
        if (v < 8014)
            return;
        dockable = BlockInt(f, dockable);
        columns.Read(f);
        startMode = BlockInt(f);
        if (v >= 14004)
            selectMode = BlockInt(f);
        if (v >= 15024)
            wheelSelects = BlockInt(f);
        if (v <= 14001)
            columns.formats[0] = 10001;
        if (v <= 14009)
            columns.widths[5] = 62;
        return;
    case Watches:
        if (v < 10011)
            return;
        dockable = BlockInt(f, dockable);
        columns.Read(f);
        if (v <= 14001) {
            columns.formats[0] = 10001;
            columns.widths[5] = 62;
        } else if (v <= 14009) {
            columns.widths[5] = 62;
        }
        startMode = BlockInt(f);
        if (v >= 10013)
            showLocals = BlockInt(f);
        if (v > 14003)
            selectMode = BlockInt(f);
        if (v > 15023)
            wheelSelects = BlockInt(f);
        return;
    }
}

void RResultsPanelState::Write(FILE *f, int v) const
{
    // Older layouts are written only for conversions and checks.
    switch (kind) {
    case Inspector:
        if (v < 8012) {
            for (int i = 0; i < (v <= 13 ? 56 : 66); ++i)
                WriteInt32(0, f);
            return;
        }
        WriteInt32(dockable, f);
        columns.Write(f);
        if (v >= 14005)
            WriteInt32(selectMode, f);
        if (v >= 15024)
            WriteInt32(wheelSelects, f);
        return;
    case Variables:
        if (v < 8013)
            return;
        WriteInt32(dockable, f);
        columns.Write(f);
        WriteInt32(startMode, f);
        if (v > 14003)
            WriteInt32(selectMode, f);
        if (v > 15023)
            WriteInt32(wheelSelects, f);
        return;
    case Bookmarks:
        if (v < 8014)
            return;
        WriteInt32(dockable, f);
        columns.Write(f);
        WriteInt32(startMode, f);
        if (v >= 14004)
            WriteInt32(selectMode, f);
        if (v >= 15024)
            WriteInt32(wheelSelects, f);
        return;
    case Watches:
        if (v < 10011)
            return;
        WriteInt32(dockable, f);
        columns.Write(f);
        WriteInt32(startMode, f);
        if (v >= 10013)
            WriteInt32(showLocals, f);
        if (v > 14003)
            WriteInt32(selectMode, f);
        if (v > 15023)
            WriteInt32(wheelSelects, f);
        return;
    }
}

bool RResultsPanelState::operator==(const RResultsPanelState &o) const
{
    return kind == o.kind && dockable == o.dockable && columns == o.columns &&
           startMode == o.startMode && showLocals == o.showLocals && selectMode == o.selectMode &&
           wheelSelects == o.wheelSelects;
}

// ---- Row 16: Add Bookmark dialog

void RAddBookmarkState::Read(FILE *f, int v)
{
    ReadString(lastType, f);
    movesWithCaret = BlockInt(f);
    ReadBlockHistory(f, arraySizes, arraySizesMaximum);
    customColors.Read(f);
    if (v >= 8015) {
        useCustomColors = BlockInt(f);
        width = BlockInt(f);
        height = BlockInt(f);
        optionsExpanded = BlockInt(f);
    }
}

void RAddBookmarkState::Write(FILE *f, int v) const
{
    WriteString(lastType, f);
    WriteInt32(movesWithCaret, f);
    WriteBlockHistory(f, arraySizes, arraySizesMaximum);
    customColors.Write(f);
    if (v >= 8015) {
        WriteInt32(useCustomColors, f);
        WriteInt32(width, f);
        WriteInt32(height, f);
        WriteInt32(optionsExpanded, f);
    }
}

bool RAddBookmarkState::operator==(const RAddBookmarkState &o) const
{
    return lastType == o.lastType && movesWithCaret == o.movesWithCaret &&
           arraySizes == o.arraySizes && arraySizesMaximum == o.arraySizesMaximum &&
           customColors == o.customColors && useCustomColors == o.useCustomColors &&
           width == o.width && height == o.height && optionsExpanded == o.optionsExpanded;
}

// ---- Rows 9 to 15: dialogs of the tools

void RExportDialogState::Read(FILE *f, int)
{
    width = BlockInt(f);
    height = BlockInt(f);
    ReadBlockHistory(f, fileHistory, fileHistoryMaximum);
    optionsExpanded = BlockInt(f);
}

void RExportDialogState::Write(FILE *f, int) const
{
    WriteInt32(width, f);
    WriteInt32(height, f);
    WriteBlockHistory(f, fileHistory, fileHistoryMaximum);
    WriteInt32(optionsExpanded, f);
}

bool RExportDialogState::operator==(const RExportDialogState &o) const
{
    return width == o.width && height == o.height && fileHistory == o.fileHistory &&
           fileHistoryMaximum == o.fileHistoryMaximum && optionsExpanded == o.optionsExpanded;
}

void RChecksumDialogState::Read(FILE *f, int v)
{
    rangeMode = BlockInt(f);
    algorithms = BlockInt(f);
    ignoreRanges = BlockInt(f);
    ReadString(ignoreText, f);
    width = BlockInt(f);
    height = BlockInt(f);
    optionsExpanded = BlockInt(f);
    if (v >= 29) {
        for (int32_t &c : customCrc)
            c = BlockInt(f);
        for (QString &t : crcTexts)
            ReadString(t, f);
    }
    // SHA-384 (0x80000) came later; a set that held SHA-512 (0x20000) gets it.
    if (v < 54)
        algorithms = 0xFFFFF;
    else if (v <= 11999 && (algorithms & 0x20000))
        algorithms |= 0x80000;
}

void RChecksumDialogState::Write(FILE *f, int v) const
{
    WriteInt32(rangeMode, f);
    WriteInt32(algorithms, f);
    WriteInt32(ignoreRanges, f);
    WriteString(ignoreText, f);
    WriteInt32(width, f);
    WriteInt32(height, f);
    WriteInt32(optionsExpanded, f);
    if (v >= 29) {
        for (int32_t c : customCrc)
            WriteInt32(c, f);
        for (const QString &t : crcTexts)
            WriteString(t, f);
    }
}

bool RChecksumDialogState::operator==(const RChecksumDialogState &o) const
{
    for (int i = 0; i < 3; ++i)
        if (customCrc[i] != o.customCrc[i])
            return false;
    for (int i = 0; i < 6; ++i)
        if (crcTexts[i] != o.crcTexts[i])
            return false;
    return rangeMode == o.rangeMode && algorithms == o.algorithms &&
           ignoreRanges == o.ignoreRanges && ignoreText == o.ignoreText && width == o.width &&
           height == o.height && optionsExpanded == o.optionsExpanded;
}

void RBaseConverterState::Read(FILE *f, int)
{
    for (int32_t &g : geometry)
        g = BlockInt(f);
    visible = BlockInt(f);
    byteOrder = BlockInt(f);
}

void RBaseConverterState::Write(FILE *f, int) const
{
    for (int32_t g : geometry)
        WriteInt32(g, f);
    WriteInt32(visible, f);
    WriteInt32(byteOrder, f);
}

bool RBaseConverterState::operator==(const RBaseConverterState &o) const
{
    for (int i = 0; i < 4; ++i)
        if (geometry[i] != o.geometry[i])
            return false;
    return visible == o.visible && byteOrder == o.byteOrder;
}

void ROperationDialogState::Read(FILE *f, int)
{
    operation = BlockInt(f);
    type = BlockInt(f);
    base = BlockInt(f);
    range = BlockInt(f);
    ReadString(operand, f);
    ReadString(operandStep, f);
    ReadString(skipBytes, f);
    width = BlockInt(f);
    height = BlockInt(f);
    optionsExpanded = BlockInt(f);
}

void ROperationDialogState::Write(FILE *f, int) const
{
    WriteInt32(operation, f);
    WriteInt32(type, f);
    WriteInt32(base, f);
    WriteInt32(range, f);
    WriteString(operand, f);
    WriteString(operandStep, f);
    WriteString(skipBytes, f);
    WriteInt32(width, f);
    WriteInt32(height, f);
    WriteInt32(optionsExpanded, f);
}

bool ROperationDialogState::operator==(const ROperationDialogState &o) const
{
    return operation == o.operation && type == o.type && base == o.base && range == o.range &&
           operand == o.operand && operandStep == o.operandStep && skipBytes == o.skipBytes &&
           width == o.width && height == o.height && optionsExpanded == o.optionsExpanded;
}

void RHistogramDialogState::Read(FILE *f, int v)
{
    range = BlockInt(f);
    dataType = BlockInt(f);
    for (QString *list : {buckets, minimums, maximums})
        for (int i = 0; i < 10; ++i)
            ReadString(list[i], f);
    width = BlockInt(f);
    height = BlockInt(f);
    optionsExpanded = BlockInt(f);
    if (v >= 16010) {
        calculateHistogram = BlockInt(f);
        calculateEntropy = BlockInt(f);
        ReadInt64(blockSize, f);
        ReadInt64(maximumBlocks, f);
    } else {
        calculateHistogram = 1;
        calculateEntropy = 1;
        blockSize = 512;
        maximumBlocks = 10000000;
    }
}

void RHistogramDialogState::Write(FILE *f, int v) const
{
    WriteInt32(range, f);
    WriteInt32(dataType, f);
    for (const QString *list : {buckets, minimums, maximums})
        for (int i = 0; i < 10; ++i)
            WriteString(list[i], f);
    WriteInt32(width, f);
    WriteInt32(height, f);
    WriteInt32(optionsExpanded, f);
    if (v >= 16010) {
        WriteInt32(calculateHistogram, f);
        WriteInt32(calculateEntropy, f);
        WriteInt64(blockSize, f);
        WriteInt64(maximumBlocks, f);
    }
}

bool RHistogramDialogState::operator==(const RHistogramDialogState &o) const
{
    for (int i = 0; i < 10; ++i)
        if (buckets[i] != o.buckets[i] || minimums[i] != o.minimums[i] ||
            maximums[i] != o.maximums[i])
            return false;
    return range == o.range && dataType == o.dataType && width == o.width && height == o.height &&
           optionsExpanded == o.optionsExpanded && calculateHistogram == o.calculateHistogram &&
           calculateEntropy == o.calculateEntropy && blockSize == o.blockSize &&
           maximumBlocks == o.maximumBlocks;
}

void RSelectDialogState::Read(FILE *f, int v)
{
    byteValue = BlockInt(f);
    int32_t count = 5;
    if (v >= 13023 && !ReadRecordCount(f, count, 20))
        return;
    for (int32_t m = 0; m < count; ++m)
        for (int k = 0; k < 5; ++k) {
            const int32_t value = BlockInt(f);
            if (m < Modes)
                modes[m][k] = value;
        }
}

void RSelectDialogState::Write(FILE *f, int v) const
{
    WriteInt32(byteValue, f);
    const int count = v >= 13023 ? Modes : 5;
    if (v >= 13023)
        WriteInt32(Modes, f);
    for (int m = 0; m < count; ++m)
        for (int k = 0; k < 5; ++k)
            WriteInt32(modes[m][k], f);
}

bool RSelectDialogState::operator==(const RSelectDialogState &o) const
{
    for (int m = 0; m < Modes; ++m)
        for (int k = 0; k < 5; ++k)
            if (modes[m][k] != o.modes[m][k])
                return false;
    return byteValue == o.byteValue;
}

void RCompareDialogState::Read(FILE *f, int v)
{
    ReadString(fileA, f);
    ReadString(fileB, f);
    matchCase = BlockInt(f);
    ignoreWhitespace = BlockInt(f);
    comparisonType = BlockInt(f);
    ReadString(minMatchLength, f);
    ReadString(maxLookAhead, f);
    ReadString(quickMatch, f);
    if (v >= 13019)
        ReadString(maxOutputRows, f);
    displayFiles = BlockInt(f);
    syncScrolling = BlockInt(f);
    if (v >= 86)
        syncResultsScrolling = BlockInt(f);
    hintCount = BlockInt(f);
    limitA = BlockInt(f);
    limitB = BlockInt(f);
    ReadString(limitStartA, f);
    ReadString(limitSizeA, f);
    ReadString(limitStartB, f);
    ReadString(limitSizeB, f);
    width = BlockInt(f);
    height = BlockInt(f);
    optionsExpanded = BlockInt(f);
}

void RCompareDialogState::Write(FILE *f, int v) const
{
    WriteString(fileA, f);
    WriteString(fileB, f);
    WriteInt32(matchCase, f);
    WriteInt32(ignoreWhitespace, f);
    WriteInt32(comparisonType, f);
    WriteString(minMatchLength, f);
    WriteString(maxLookAhead, f);
    WriteString(quickMatch, f);
    if (v >= 13019)
        WriteString(maxOutputRows, f);
    WriteInt32(displayFiles, f);
    WriteInt32(syncScrolling, f);
    if (v >= 86)
        WriteInt32(syncResultsScrolling, f);
    WriteInt32(hintCount, f);
    WriteInt32(limitA, f);
    WriteInt32(limitB, f);
    WriteString(limitStartA, f);
    WriteString(limitSizeA, f);
    WriteString(limitStartB, f);
    WriteString(limitSizeB, f);
    WriteInt32(width, f);
    WriteInt32(height, f);
    WriteInt32(optionsExpanded, f);
}

bool RCompareDialogState::operator==(const RCompareDialogState &o) const
{
    return fileA == o.fileA && fileB == o.fileB && matchCase == o.matchCase &&
           ignoreWhitespace == o.ignoreWhitespace && comparisonType == o.comparisonType &&
           minMatchLength == o.minMatchLength && maxLookAhead == o.maxLookAhead &&
           quickMatch == o.quickMatch && maxOutputRows == o.maxOutputRows &&
           displayFiles == o.displayFiles && syncScrolling == o.syncScrolling &&
           syncResultsScrolling == o.syncResultsScrolling && hintCount == o.hintCount &&
           limitA == o.limitA && limitB == o.limitB && limitStartA == o.limitStartA &&
           limitSizeA == o.limitSizeA && limitStartB == o.limitStartB &&
           limitSizeB == o.limitSizeB && width == o.width && height == o.height &&
           optionsExpanded == o.optionsExpanded;
}

// ---- Rows 17 to 21

void RPageSetupState::Read(FILE *f, int v)
{
    QString font;
    ReadString(font, f);
    if (v >= 11016)
        printerFont = font;
    bytesPerRow = BlockInt(f, bytesPerRow);
    for (QString &t : texts)
        ReadString(t, f);
    for (int32_t &m : margins)
        m = BlockInt(f, m);
    units = BlockInt(f, units);
    orientation = BlockInt(f, orientation);
    if (v >= 16023) {
        headerLine = BlockInt(f, headerLine);
        footerLine = BlockInt(f, footerLine);
    } else {
        texts[2].clear();
    }
}

void RPageSetupState::Write(FILE *f, int v) const
{
    WriteString(printerFont, f);
    WriteInt32(bytesPerRow, f);
    for (const QString &t : texts)
        WriteString(t, f);
    for (int32_t m : margins)
        WriteInt32(m, f);
    WriteInt32(units, f);
    WriteInt32(orientation, f);
    if (v >= 16023) {
        WriteInt32(headerLine, f);
        WriteInt32(footerLine, f);
    }
}

bool RPageSetupState::operator==(const RPageSetupState &o) const
{
    for (int i = 0; i < 6; ++i)
        if (texts[i] != o.texts[i])
            return false;
    for (int i = 0; i < 4; ++i)
        if (margins[i] != o.margins[i])
            return false;
    return printerFont == o.printerFont && bytesPerRow == o.bytesPerRow && units == o.units &&
           orientation == o.orientation && headerLine == o.headerLine && footerLine == o.footerLine;
}

void RConvertDialogState::Read(FILE *f, int v)
{
    range = BlockInt(f, range);
    width = BlockInt(f);
    height = BlockInt(f);
    optionsExpanded = BlockInt(f);
    replacement = BlockInt(f, replacement);
    reserved[0] = BlockInt(f);
    reserved[1] = BlockInt(f);
    if (v >= 40)
        includeMark = BlockInt(f);
}

void RConvertDialogState::Write(FILE *f, int v) const
{
    WriteInt32(range, f);
    WriteInt32(width, f);
    WriteInt32(height, f);
    WriteInt32(optionsExpanded, f);
    WriteInt32(replacement, f);
    WriteInt32(reserved[0], f);
    WriteInt32(reserved[1], f);
    if (v >= 40)
        WriteInt32(includeMark, f);
}

bool RConvertDialogState::operator==(const RConvertDialogState &o) const
{
    return range == o.range && width == o.width && height == o.height &&
           optionsExpanded == o.optionsExpanded && replacement == o.replacement &&
           reserved[0] == o.reserved[0] && reserved[1] == o.reserved[1] &&
           includeMark == o.includeMark;
}

void RPageResultsState::Read(FILE *f, int v)
{
    const int n = v > 14001 ? 7 : v > 13 ? 6 : 5;
    for (int i = 0; i < n; ++i)
        columns.widths[i] = BlockInt(f, columns.widths[i]);
    for (int i = 0; i < n; ++i)
        columns.formats[i] = BlockInt(f, columns.formats[i]);
    startMode = BlockInt(f);
    if (v >= 14004)
        selectMode = BlockInt(f);
    if (v >= 15024)
        wheelSelects = BlockInt(f);
    if (v <= 14001) {
        columns.formats[0] = 10001;
        columns.widths[5] = 62;
    } else if (v <= 14009) {
        columns.widths[5] = 62;
    }
}

void RPageResultsState::Write(FILE *f, int v) const
{
    const int n = v > 14001 ? 7 : v > 13 ? 6 : 5;
    for (int i = 0; i < n; ++i)
        WriteInt32(columns.widths[i], f);
    for (int i = 0; i < n; ++i)
        WriteInt32(columns.formats[i], f);
    WriteInt32(startMode, f);
    if (v >= 14004)
        WriteInt32(selectMode, f);
    if (v >= 15024)
        WriteInt32(wheelSelects, f);
}

bool RPageResultsState::operator==(const RPageResultsState &o) const
{
    return columns == o.columns && startMode == o.startMode && selectMode == o.selectMode &&
           wheelSelects == o.wheelSelects;
}

void ROpenDriveState::Read(FILE *f, int v)
{
    if (v >= 15) {
        ReadString(lastDriveName, f);
    } else {
        BlockInt(f);
        BlockInt(f);
    }
    openReadOnly = BlockInt(f);
}

void ROpenDriveState::Write(FILE *f, int v) const
{
    if (v >= 15) {
        WriteString(lastDriveName, f);
    } else {
        WriteInt32(0, f);
        WriteInt32(0, f);
    }
    WriteInt32(openReadOnly, f);
}

void ROpenProcessState::Read(FILE *f, int)
{
    sort = BlockInt(f);
    lastProcessId = BlockInt(f, -1);
    ReadString(lastProcessName, f);
    readOnly = BlockInt(f);
    writeableOnly = BlockInt(f, 1);
    customRange = BlockInt(f);
    selectedHeaps = BlockInt(f);
    ReadString(startText, f);
    ReadString(sizeText, f);
    tab = BlockInt(f);
    width = BlockInt(f);
    height = BlockInt(f);
    optionsExpanded = BlockInt(f);
    for (int32_t &w : columnWidths)
        w = BlockInt(f, w);
    ReadBlockHistory(f, startHistory, startHistoryMaximum);
    ReadBlockHistory(f, sizeHistory, sizeHistoryMaximum);
}

void ROpenProcessState::Write(FILE *f, int) const
{
    WriteInt32(sort, f);
    WriteInt32(lastProcessId, f);
    WriteString(lastProcessName, f);
    WriteInt32(readOnly, f);
    WriteInt32(writeableOnly, f);
    WriteInt32(customRange, f);
    WriteInt32(selectedHeaps, f);
    WriteString(startText, f);
    WriteString(sizeText, f);
    WriteInt32(tab, f);
    WriteInt32(width, f);
    WriteInt32(height, f);
    WriteInt32(optionsExpanded, f);
    for (int32_t w : columnWidths)
        WriteInt32(w, f);
    WriteBlockHistory(f, startHistory, startHistoryMaximum);
    WriteBlockHistory(f, sizeHistory, sizeHistoryMaximum);
}

bool ROpenProcessState::operator==(const ROpenProcessState &o) const
{
    for (int i = 0; i < 14; ++i)
        if (columnWidths[i] != o.columnWidths[i])
            return false;
    return sort == o.sort && lastProcessId == o.lastProcessId &&
           lastProcessName == o.lastProcessName && readOnly == o.readOnly &&
           writeableOnly == o.writeableOnly && customRange == o.customRange &&
           selectedHeaps == o.selectedHeaps && startText == o.startText && sizeText == o.sizeText &&
           tab == o.tab && width == o.width && height == o.height &&
           optionsExpanded == o.optionsExpanded && startHistory == o.startHistory &&
           startHistoryMaximum == o.startHistoryMaximum && sizeHistory == o.sizeHistory &&
           sizeHistoryMaximum == o.sizeHistoryMaximum;
}

// ---- Rows 23 to 27: file bar popup, bars and find options

static int FileBarListCount(int v)
{
    return v <= 15015 ? 4 : 5;
}

void RFileBarListState::Read(FILE *f, int v)
{
    if (v < 21)
        return;
    int32_t count = FileBarListCount(v);
    if (v >= 17006 && !ReadRecordCount(f, count, 8))
        return;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t w = BlockInt(f), h = BlockInt(f);
        if (k < Kinds) {
            widths[k] = w;
            heights[k] = h;
        }
    }
}

void RFileBarListState::Write(FILE *f, int v) const
{
    if (v < 21)
        return;
    int count = Kinds;
    if (v >= 17006)
        WriteInt32(Kinds, f);
    else
        count = FileBarListCount(v);
    for (int k = 0; k < count; ++k) {
        WriteInt32(widths[k], f);
        WriteInt32(heights[k], f);
    }
}

bool RFileBarListState::operator==(const RFileBarListState &o) const
{
    for (int k = 0; k < Kinds; ++k)
        if (widths[k] != o.widths[k] || heights[k] != o.heights[k])
            return false;
    return true;
}

void RGotoBarState::Read(FILE *f, int v)
{
    if (v < 22)
        return;
    for (int i = 0; i < 2; ++i) {
        format[i] = BlockInt(f, format[i]);
        type[i] = BlockInt(f, type[i]);
    }
    if (v >= 16025) {
        hideAfterGoto = BlockInt(f, hideAfterGoto);
        focusAfterGoto = BlockInt(f, focusAfterGoto);
    }
}

void RGotoBarState::Write(FILE *f, int v) const
{
    if (v < 22)
        return;
    for (int i = 0; i < 2; ++i) {
        WriteInt32(format[i], f);
        WriteInt32(type[i], f);
    }
    if (v >= 16025) {
        WriteInt32(hideAfterGoto, f);
        WriteInt32(focusAfterGoto, f);
    }
}

bool RGotoBarState::operator==(const RGotoBarState &o) const
{
    return format[0] == o.format[0] && format[1] == o.format[1] && type[0] == o.type[0] &&
           type[1] == o.type[1] && hideAfterGoto == o.hideAfterGoto &&
           focusAfterGoto == o.focusAfterGoto;
}

void RSelectBarState::Read(FILE *f, int v)
{
    if (v < 23)
        return;
    formatText = BlockInt(f, formatText);
    formatHex = BlockInt(f, formatHex);
    method = BlockInt(f, method);
}

void RSelectBarState::Write(FILE *f, int v) const
{
    if (v < 23)
        return;
    WriteInt32(formatText, f);
    WriteInt32(formatHex, f);
    WriteInt32(method, f);
}

bool RSelectBarState::operator==(const RSelectBarState &o) const
{
    return formatText == o.formatText && formatHex == o.formatHex && method == o.method;
}

void RFindSettingsData::Read(FILE *f, int v)
{
    PadWithZeros = BlockInt(f, PadWithZeros);
    MatchCase = BlockInt(f, MatchCase);
    WholeWord = BlockInt(f, WholeWord);
    FindAllOccurrences = BlockInt(f, FindAllOccurrences);
    ShowAllReplacements = BlockInt(f, ShowAllReplacements);
    Reserved = BlockInt(f, Reserved);
    Down = BlockInt(f, Down);
    ReadString(Tolerance, f);
    Method = BlockInt(f, Method);
    ReadString(MaxWildcardLength, f);
    AllowMultipleFindRanges = BlockInt(f, AllowMultipleFindRanges);
    UseCustomColor = BlockInt(f, UseCustomColor);
    CustomColor.Read(f);
    InAllOpenFiles = BlockInt(f, InAllOpenFiles);
    if (v >= 13014)
        InCurrentProject = BlockInt(f, InCurrentProject);
    IncludeSubdirectories = BlockInt(f, IncludeSubdirectories);
    if (v >= 11000)
        FollowSymbolicLinks = BlockInt(f, FollowSymbolicLinks);
    else if (v < 25)
        return;
    AllowTypeSpecifiers = BlockInt(f, AllowTypeSpecifiers);
    ListAllFiles = BlockInt(f, ListAllFiles);
    if (v < 37)
        return;
    AllowWrapping = BlockInt(f, AllowWrapping);
    if (v < 56)
        return;
    HideFindBarAfterSearch = BlockInt(f, HideFindBarAfterSearch);
    LimitOccurrences = BlockInt(f, LimitOccurrences);
    ReadInt64(OccurrenceLimit, f);
    if (v < 16017)
        return;
    IncrementalSearch = BlockInt(f, IncrementalSearch);
    QuickFindNextPrevious = BlockInt(f, QuickFindNextPrevious);
}

void RFindSettingsData::Write(FILE *f, int v) const
{
    WriteInt32(PadWithZeros, f);
    WriteInt32(MatchCase, f);
    WriteInt32(WholeWord, f);
    WriteInt32(FindAllOccurrences, f);
    WriteInt32(ShowAllReplacements, f);
    WriteInt32(Reserved, f);
    WriteInt32(Down, f);
    WriteString(Tolerance, f);
    WriteInt32(Method, f);
    WriteString(MaxWildcardLength, f);
    WriteInt32(AllowMultipleFindRanges, f);
    WriteInt32(UseCustomColor, f);
    CustomColor.Write(f);
    WriteInt32(InAllOpenFiles, f);
    if (v >= 13014)
        WriteInt32(InCurrentProject, f);
    WriteInt32(IncludeSubdirectories, f);
    if (v >= 11000)
        WriteInt32(FollowSymbolicLinks, f);
    else if (v < 25)
        return;
    WriteInt32(AllowTypeSpecifiers, f);
    WriteInt32(ListAllFiles, f);
    if (v < 37)
        return;
    WriteInt32(AllowWrapping, f);
    if (v < 56)
        return;
    WriteInt32(HideFindBarAfterSearch, f);
    WriteInt32(LimitOccurrences, f);
    WriteInt64(OccurrenceLimit, f);
    if (v < 16017)
        return;
    WriteInt32(IncrementalSearch, f);
    WriteInt32(QuickFindNextPrevious, f);
}

bool RFindSettingsData::operator==(const RFindSettingsData &o) const
{
    return PadWithZeros == o.PadWithZeros && ShowAllReplacements == o.ShowAllReplacements &&
           MatchCase == o.MatchCase && WholeWord == o.WholeWord &&
           FindAllOccurrences == o.FindAllOccurrences && Reserved == o.Reserved && Down == o.Down &&
           Tolerance == o.Tolerance && Method == o.Method &&
           MaxWildcardLength == o.MaxWildcardLength &&
           AllowMultipleFindRanges == o.AllowMultipleFindRanges &&
           UseCustomColor == o.UseCustomColor && CustomColor == o.CustomColor &&
           InAllOpenFiles == o.InAllOpenFiles && InCurrentProject == o.InCurrentProject &&
           IncludeSubdirectories == o.IncludeSubdirectories &&
           FollowSymbolicLinks == o.FollowSymbolicLinks && AllowWrapping == o.AllowWrapping &&
           AllowTypeSpecifiers == o.AllowTypeSpecifiers && ListAllFiles == o.ListAllFiles &&
           HideFindBarAfterSearch == o.HideFindBarAfterSearch &&
           LimitOccurrences == o.LimitOccurrences && OccurrenceLimit == o.OccurrenceLimit &&
           IncrementalSearch == o.IncrementalSearch &&
           QuickFindNextPrevious == o.QuickFindNextPrevious;
}

void RFindBarState::Read(FILE *f, int v)
{
    if (v < 24)
        return;
    if (v >= 55) {
        for (int i = 0; i < 4; ++i) {
            findType[i] = BlockInt(f, findType[i]);
            replaceType[i] = BlockInt(f, replaceType[i]);
        }
    } else {
        std::fseek(f, 32, SEEK_CUR);
    }
    findWidth = BlockInt(f, findWidth);
    findInWidth = BlockInt(f, findInWidth);
    fileTypesWidth = BlockInt(f, fileTypesWidth);
    if (v <= 86) {
        findWidth += 16;
        findInWidth += 16;
        fileTypesWidth += 16;
    }
    advancedOptionsExpanded = BlockInt(f, advancedOptionsExpanded);
    settings.Read(f, v);
}

void RFindBarState::Write(FILE *f, int v) const
{
    if (v < 24)
        return;
    for (int i = 0; i < 4; ++i) {
        WriteInt32(v >= 55 ? findType[i] : 0, f);
        WriteInt32(v >= 55 ? replaceType[i] : 0, f);
    }
    WriteInt32(findWidth, f);
    WriteInt32(findInWidth, f);
    WriteInt32(fileTypesWidth, f);
    WriteInt32(advancedOptionsExpanded, f);
    settings.Write(f, v);
}

bool RFindBarState::operator==(const RFindBarState &o) const
{
    for (int i = 0; i < 4; ++i)
        if (findType[i] != o.findType[i] || replaceType[i] != o.replaceType[i])
            return false;
    return findWidth == o.findWidth && findInWidth == o.findInWidth &&
           fileTypesWidth == o.fileTypesWidth &&
           advancedOptionsExpanded == o.advancedOptionsExpanded && settings == o.settings;
}

void RFindStringsState::Read(FILE *f, int v)
{
    if (v < 30)
        return;
    for (int32_t *x : {&dialogWidth, &dialogHeight, &advancedExpanded, &minimumLength,
                       &rangeSelection, &stringType, &requireNull, &charClasses})
        *x = BlockInt(f, *x);
    ReadString(customChars, f);
}

void RFindStringsState::Write(FILE *f, int v) const
{
    if (v < 30)
        return;
    for (int32_t x : {dialogWidth, dialogHeight, advancedExpanded, minimumLength, rangeSelection,
                      stringType, requireNull, charClasses})
        WriteInt32(x, f);
    WriteString(customChars, f);
}

bool RFindStringsState::operator==(const RFindStringsState &o) const
{
    return dialogWidth == o.dialogWidth && dialogHeight == o.dialogHeight &&
           advancedExpanded == o.advancedExpanded && minimumLength == o.minimumLength &&
           rangeSelection == o.rangeSelection && stringType == o.stringType &&
           requireNull == o.requireNull && charClasses == o.charClasses &&
           customChars == o.customChars;
}

// ---- Rows 28 to 35

void RRepositoryDialogState::Read(FILE *f, int v)
{
    const int n = v < 62 ? 0 : v <= 73 ? 16 : 40;
    for (int i = 0; i < n; ++i)
        values[i] = BlockInt(f, values[i]);
}

void RRepositoryDialogState::Write(FILE *f, int v) const
{
    const int n = v < 62 ? 0 : v <= 73 ? 16 : 40;
    for (int i = 0; i < n; ++i)
        WriteInt32(values[i], f);
}

bool RRepositoryDialogState::operator==(const RRepositoryDialogState &o) const
{
    return std::equal(values, values + 40, o.values);
}

void ROptionsDialogState::Read(FILE *f, int v)
{
    const int n = v < 70 ? 0 : v < 87 ? 4 : 10;
    for (int i = 0; i < n; ++i)
        values[i] = BlockInt(f, values[i]);
    if (v < 15011)
        values[8] = 60;
}

void ROptionsDialogState::Write(FILE *f, int v) const
{
    const int n = v < 70 ? 0 : v < 87 ? 4 : 10;
    for (int i = 0; i < n; ++i)
        WriteInt32(values[i], f);
}

bool ROptionsDialogState::operator==(const ROptionsDialogState &o) const
{
    return std::equal(values, values + 10, o.values);
}

ROutputGridState ROutputGridState::Make(Kind kind)
{
    ROutputGridState s;
    s.kind = kind;
    auto set = [&s](int n, std::initializer_list<int32_t> w, std::initializer_list<int32_t> fm) {
        s.count = n;
        std::copy(w.begin(), w.end(), s.widths);
        std::copy(fm.begin(), fm.end(), s.formats);
    };
    switch (kind) {
    case Find:
        break;
    case FindInFiles:
        set(4, {140, 100, 100, 600}, {2, 2, 2, -1});
        break;
    case Compare:
        s.splitter = 100;
        s.sortState = 1;
        set(5, {100, 100, 100, 100, 100}, {-1, 2, 2, 2, 2});
        break;
    case Histogram:
        set(5, {100, 100, 100, 100, 100}, {});
        break;
    case Checksum:
        set(2, {210, 450}, {-1, 2});
        break;
    case Process:
        set(7, {89, 72, 72, 148, 68, 51, 148}, {2, 2, 2, -1, -1, -1, -1});
        break;
    }
    return s;
}

// A stored column count, then that many widths and (withFormats) formats.
static void ReadOutputColumns(FILE *f, ROutputGridState &s, bool withFormats)
{
    int32_t n = 0;
    if (!ReadRecordCount(f, n, withFormats ? 8 : 4))
        return;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t w = BlockInt(f);
        if (i < s.count)
            s.widths[i] = w;
    }
    if (!withFormats)
        return;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t fm = BlockInt(f);
        if (i < s.count)
            s.formats[i] = fm;
    }
}

static void WriteOutputColumns(FILE *f, const ROutputGridState &s, bool withFormats)
{
    WriteInt32(s.count, f);
    for (int i = 0; i < s.count; ++i)
        WriteInt32(s.widths[i], f);
    if (withFormats)
        for (int i = 0; i < s.count; ++i)
            WriteInt32(s.formats[i], f);
}

static int OutputGridFirstVersion(ROutputGridState::Kind kind)
{
    switch (kind) {
    case ROutputGridState::Find:
        return 8004;
    case ROutputGridState::FindInFiles:
        return 8005;
    case ROutputGridState::Compare:
        return 8009;
    case ROutputGridState::Histogram:
        return 8008;
    case ROutputGridState::Checksum:
        return 8006;
    case ROutputGridState::Process:
    default:
        return 8007;
    }
}

void ROutputGridState::Read(FILE *f, int v)
{
    if (v < OutputGridFirstVersion(kind))
        return;
    dockable = BlockInt(f, dockable);
    switch (kind) {
    case Find:
    case FindInFiles:
        splitter = BlockInt(f, splitter);
        ReadOutputColumns(f, *this, true);
        showSizeColumn = BlockInt(f, showSizeColumn);
        textAddressFormat = BlockInt(f, textAddressFormat);
        hexAddressFormat = BlockInt(f, hexAddressFormat);
        break;
    case Compare:
        splitter = BlockInt(f, splitter);
        ReadOutputColumns(f, *this, true);
        sortState = BlockInt(f, sortState);
        break;
    case Histogram:
        chartWidth = BlockInt(f, chartWidth);
        if (v >= 16011)
            tableWidth = BlockInt(f, tableWidth);
        ReadOutputColumns(f, *this, false);
        sortState = BlockInt(f, sortState);
        break;
    case Checksum:
        precision = BlockInt(f, precision);
        ReadOutputColumns(f, *this, true);
        break;
    case Process:
        splitter = BlockInt(f, splitter);
        ReadOutputColumns(f, *this, true);
        break;
    }
    if (v >= 14006)
        selectBy = BlockInt(f, selectBy);
    if (v >= 15024)
        wheelSelects = BlockInt(f, wheelSelects);
}

void ROutputGridState::Write(FILE *f, int v) const
{
    if (v < OutputGridFirstVersion(kind))
        return;
    WriteInt32(dockable, f);
    switch (kind) {
    case Find:
    case FindInFiles:
        WriteInt32(splitter, f);
        WriteOutputColumns(f, *this, true);
        WriteInt32(showSizeColumn, f);
        WriteInt32(textAddressFormat, f);
        WriteInt32(hexAddressFormat, f);
        break;
    case Compare:
        WriteInt32(splitter, f);
        WriteOutputColumns(f, *this, true);
        WriteInt32(sortState, f);
        break;
    case Histogram:
        WriteInt32(chartWidth, f);
        if (v >= 16011)
            WriteInt32(tableWidth, f);
        WriteOutputColumns(f, *this, false);
        WriteInt32(sortState, f);
        break;
    case Checksum:
        WriteInt32(precision, f);
        WriteOutputColumns(f, *this, true);
        break;
    case Process:
        WriteInt32(splitter, f);
        WriteOutputColumns(f, *this, true);
        break;
    }
    if (v >= 14006)
        WriteInt32(selectBy, f);
    if (v >= 15024)
        WriteInt32(wheelSelects, f);
}

bool ROutputGridState::operator==(const ROutputGridState &o) const
{
    return kind == o.kind && dockable == o.dockable && splitter == o.splitter &&
           chartWidth == o.chartWidth && tableWidth == o.tableWidth && precision == o.precision &&
           count == o.count && std::equal(widths, widths + Max, o.widths) &&
           std::equal(formats, formats + Max, o.formats) && showSizeColumn == o.showSizeColumn &&
           textAddressFormat == o.textAddressFormat && hexAddressFormat == o.hexAddressFormat &&
           sortState == o.sortState && selectBy == o.selectBy && wheelSelects == o.wheelSelects;
}

// ---- Rows 36 to 51

void RIntValuesState::Read(FILE *f, int v)
{
    if (v < firstVersion)
        return;
    for (int32_t &x : values)
        x = BlockInt(f, x);
}

void RIntValuesState::Write(FILE *f, int v) const
{
    if (v < firstVersion)
        return;
    for (int32_t x : values)
        WriteInt32(x, f);
}

void RSingleColumnPanelState::Read(FILE *f, int v)
{
    if (v < firstVersion)
        return;
    dockable = BlockInt(f, dockable);
    ReadBlockCountedInts(f, &width, 1);
}

void RSingleColumnPanelState::Write(FILE *f, int v) const
{
    if (v < firstVersion)
        return;
    WriteInt32(dockable, f);
    WriteInt32(1, f);
    WriteInt32(width, f);
}

void RQuickWatchState::Read(FILE *f, int v)
{
    if (v < 10012)
        return;
    width = BlockInt(f);
    height = BlockInt(f);
    columns.Read(f);
    if (v <= 14001) {
        columns.formats[0] = 10001;
        columns.widths[5] = 62;
        startMode = BlockInt(f);
        if (v > 10012)
            showLocals = BlockInt(f, showLocals);
    } else {
        if (v <= 14009)
            columns.widths[5] = 62;
        startMode = BlockInt(f);
        showLocals = BlockInt(f, showLocals);
        if (v > 14003)
            selectMode = BlockInt(f);
        if (v > 15023)
            wheelSelects = BlockInt(f);
    }
    ReadBlockHistory(f, history, historyMaximum);
}

void RQuickWatchState::Write(FILE *f, int v) const
{
    if (v < 10012)
        return;
    WriteInt32(width, f);
    WriteInt32(height, f);
    columns.Write(f);
    WriteInt32(startMode, f);
    if (v > 10012)
        WriteInt32(showLocals, f);
    if (v > 14003)
        WriteInt32(selectMode, f);
    if (v > 15023)
        WriteInt32(wheelSelects, f);
    WriteBlockHistory(f, history, historyMaximum);
}

bool RQuickWatchState::operator==(const RQuickWatchState &o) const
{
    return width == o.width && height == o.height && columns == o.columns &&
           startMode == o.startMode && showLocals == o.showLocals && selectMode == o.selectMode &&
           wheelSelects == o.wheelSelects && history == o.history &&
           historyMaximum == o.historyMaximum;
}

void RCharChartState::Read(FILE *f, int v)
{
    if (v < 9009)
        return;
    useSharedFont = BlockInt(f);
    if (useSharedFont == 1)
        ReadString(sharedFont, f);
}

void RCharChartState::Write(FILE *f, int v) const
{
    if (v < 9009)
        return;
    WriteInt32(useSharedFont, f);
    if (useSharedFont == 1)
        WriteString(sharedFont, f);
}

ROutputDisasmState::ROutputDisasmState()
{
    const int32_t w[7] = {120, 300, 80, 80, 95, -1, 62};
    const int32_t fm[7] = {10001, 1, 2, 2, 0, -1, -1};
    std::copy(w, w + 7, columns.widths);
    std::copy(fm, fm + 7, columns.formats);
}

void ROutputDisasmState::Read(FILE *f, int v)
{
    if (v < 12007)
        return;
    dockable = BlockInt(f, dockable);
    columns.Read(f);
    if (v <= 14001)
        columns.formats[0] = 10001;
    if (v <= 14009) {
        columns.widths[5] = 62;
        view[0] = BlockInt(f);
        if (v >= 14004)
            view[1] = BlockInt(f);
    } else {
        view[0] = BlockInt(f);
        view[1] = BlockInt(f);
    }
    if (v >= 15024) {
        const int32_t third = BlockInt(f);
        view[2] = v >= 16014 ? third : 0;
    }
}

void ROutputDisasmState::Write(FILE *f, int v) const
{
    if (v < 12007)
        return;
    WriteInt32(dockable, f);
    columns.Write(f);
    WriteInt32(view[0], f);
    if (v >= 14004)
        WriteInt32(view[1], f);
    if (v >= 15024)
        WriteInt32(view[2], f);
}

bool ROutputDisasmState::operator==(const ROutputDisasmState &o) const
{
    return dockable == o.dockable && columns == o.columns && view[0] == o.view[0] &&
           view[1] == o.view[1] && view[2] == o.view[2];
}

void RProjectFolderState::Read(FILE *f, int v)
{
    if (v <= 13012)
        return;
    width = BlockInt(f);
    height = BlockInt(f);
    ReadBlockHistory(f, directoryHistory, directoryMaximum);
    ReadBlockHistory(f, filterHistory, filterMaximum);
    includeSubdirectories = BlockInt(f, includeSubdirectories);
}

void RProjectFolderState::Write(FILE *f, int v) const
{
    if (v <= 13012)
        return;
    WriteInt32(width, f);
    WriteInt32(height, f);
    WriteBlockHistory(f, directoryHistory, directoryMaximum);
    WriteBlockHistory(f, filterHistory, filterMaximum);
    WriteInt32(includeSubdirectories, f);
}

bool RProjectFolderState::operator==(const RProjectFolderState &o) const
{
    return width == o.width && height == o.height && directoryHistory == o.directoryHistory &&
           directoryMaximum == o.directoryMaximum && filterHistory == o.filterHistory &&
           filterMaximum == o.filterMaximum && includeSubdirectories == o.includeSubdirectories;
}

QString RBeautifyState::DefaultOptionText(int mode)
{
    const QString c = QStringLiteral("indent=spaces=4\nindent-switches\npad-oper\npad-comma\n"
                                     "pad-header\nmax-code-length=100\nbreak-after-logical\n");
    const QString a = QStringLiteral("style=allman\n");
    const QString j = QStringLiteral("style=java\n");
    switch (mode) {
    case 0:
        return a + c +
               QStringLiteral("indent-preproc-block\nindent-preproc-define\n"
                              "align-pointer=name\nalign-reference=name\n");
    case 1:
        return a + c + QStringLiteral("add-braces\n");
    case 2:
        return QStringLiteral(
            "indent=yes\nindent-spaces=2\ndrop-empty-elements\ndrop-empty-paras\n"
            "merge-divs=auto\nmerge-spans=auto\nncr\nquote-ampersand\nquote-nbsp\n"
            "anchor-as-name\ncoerce-endtags\ncss-prefix=c\nescape-scripts\nfix-backslash\n"
            "fix-bad-comments=auto\nfix-style-tags\nfix-uri\nlower-literals\n"
            "repeated-attributes=keep-last\nskip-nested\njoin-styles\nmerge-emphasis\n"
            "tab-size=4\nwrap-asp\nwrap-jste\nwrap-sections\nshow-body-only=auto\n"
            "doctype=auto\n");
    case 3:
    case 4:
        return j + c + QStringLiteral("add-braces\n");
    case 5:
    case 7:
        return QStringLiteral("indent=spaces=2\n");
    case 6:
        return a + c +
               QStringLiteral("add-braces\nattach-namespaces\npad-method-prefix\n"
                              "unpad-return-type\nunpad-param-type\nalign-method-colon\n"
                              "pad-method-colon=after\n");
    default:
        return QString();
    }
}

RBeautifyState::RBeautifyState()
{
    for (int i = 0; i < 8; ++i)
        optionTexts[i] = DefaultOptionText(i);
}

void RBeautifyState::Read(FILE *f, int v)
{
    if (v < 17000)
        return;
    width = BlockInt(f);
    height = BlockInt(f);
    splitter[0] = BlockInt(f, splitter[0]);
    splitter[1] = BlockInt(f, splitter[1]);
    optionsExpanded = BlockInt(f);
    showPreview = BlockInt(f, showPreview);
    ReadString(lastOptionFile, f);
    int32_t n = 0;
    if (!ReadRecordCount(f, n, 4))
        return;
    for (int32_t i = 0; i < n; ++i) {
        QString text;
        if (!ReadString(text, f))
            return;
        if (i < 8)
            optionTexts[i] = text;
    }
}

void RBeautifyState::Write(FILE *f, int v) const
{
    if (v < 17000)
        return;
    WriteInt32(width, f);
    WriteInt32(height, f);
    WriteInt32(splitter[0], f);
    WriteInt32(splitter[1], f);
    WriteInt32(optionsExpanded, f);
    WriteInt32(showPreview, f);
    WriteString(lastOptionFile, f);
    WriteInt32(8, f);
    for (const QString &t : optionTexts)
        WriteString(t, f);
}

bool RBeautifyState::operator==(const RBeautifyState &o) const
{
    for (int i = 0; i < 8; ++i)
        if (optionTexts[i] != o.optionTexts[i])
            return false;
    return width == o.width && height == o.height && splitter[0] == o.splitter[0] &&
           splitter[1] == o.splitter[1] && optionsExpanded == o.optionsExpanded &&
           showPreview == o.showPreview && lastOptionFile == o.lastOptionFile;
}

void RSortState::Read(FILE *f, int v)
{
    if (v < 17003)
        return;
    for (int32_t &x : ints)
        x = BlockInt(f, x);
    ReadString(customDelimiter, f);
    sortField = BlockInt(f, sortField);
    handleQuotes = BlockInt(f, handleQuotes);
    ReadString(recordSize, f);
    keyType = BlockInt(f, keyType);
    ReadString(keyLength, f);
    ReadString(keyOffset, f);
    if (v <= 17011)
        ints[4] = 0; // descending
}

void RSortState::Write(FILE *f, int v) const
{
    if (v < 17003)
        return;
    for (int32_t x : ints)
        WriteInt32(x, f);
    WriteString(customDelimiter, f);
    WriteInt32(sortField, f);
    WriteInt32(handleQuotes, f);
    WriteString(recordSize, f);
    WriteInt32(keyType, f);
    WriteString(keyLength, f);
    WriteString(keyOffset, f);
}

bool RSortState::operator==(const RSortState &o) const
{
    return std::equal(ints, ints + 15, o.ints) && customDelimiter == o.customDelimiter &&
           sortField == o.sortField && handleQuotes == o.handleQuotes &&
           recordSize == o.recordSize && keyType == o.keyType && keyLength == o.keyLength &&
           keyOffset == o.keyOffset;
}

void RRecoveryDialogState::Read(FILE *f, int v)
{
    if (v < 17011)
        return;
    width = BlockInt(f);
    height = BlockInt(f);
    ReadBlockCountedInts(f, columnWidths, 5);
}

void RRecoveryDialogState::Write(FILE *f, int v) const
{
    if (v < 17011)
        return;
    WriteInt32(width, f);
    WriteInt32(height, f);
    WriteInt32(5, f);
    for (int32_t w : columnWidths)
        WriteInt32(w, f);
}

bool RRecoveryDialogState::operator==(const RRecoveryDialogState &o) const
{
    return width == o.width && height == o.height &&
           std::equal(columnWidths, columnWidths + 5, o.columnWidths);
}

// ---- Row 42: Visualize panel

RVisualizeStateBlock::RVisualizeStateBlock()
    : textSettings(new RFileInterface), hexSettings(new RFileInterface)
{
    textSettings->textMode = 1;
    textSettings->ResetMiniMap(true);
    hexSettings->textMode = 0;
    hexSettings->ResetMiniMap(false);
}

RVisualizeStateBlock::~RVisualizeStateBlock()
{
    delete textSettings;
    delete hexSettings;
}

// The records go through the interface list's stored form.
void RVisualizeStateBlock::Write(FILE *f, int v) const
{
    if (v <= 12002)
        return;
    const RConfigListIO &io = RConfigFile::GetListIO(R_CFG_FILE_INTERFACES);
    io.Write(textSettings, f, v);
    io.Write(hexSettings, f, v);
}

void RVisualizeStateBlock::Read(FILE *f, int v)
{
    if (v <= 12002)
        return;
    const RConfigListIO &io = RConfigFile::GetListIO(R_CFG_FILE_INTERFACES);
    io.Read(textSettings, f, v);
    io.Read(hexSettings, f, v);
}

RStateBlock *RVisualizeStateBlock::Clone() const
{
    auto *b = new RVisualizeStateBlock;
    delete b->textSettings;
    delete b->hexSettings;
    b->textSettings = textSettings->Clone();
    b->hexSettings = hexSettings->Clone();
    return b;
}

void RVisualizeStateBlock::Assign(const RStateBlock &from)
{
    const auto &o = static_cast<const RVisualizeStateBlock &>(from);
    delete textSettings;
    delete hexSettings;
    textSettings = o.textSettings->Clone();
    hexSettings = o.hexSettings->Clone();
}
