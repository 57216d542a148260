#pragma once
// The state blocks that dialogs, panels and tools keep inside the
// configuration file, one per row, read and written in row order. The file
// carries no lengths, so every row always has a block with the real layout:
// the program's built-in blocks hold the stored values (with their defaults)
// until the owner registers its own block for the row.
//
// The configuration reader reads into scratch copies (Clone) and hands the
// values to the registered blocks (Assign) only after the whole file was
// read, so a damaged file changes no block.
//
// Each block names its stored fields once, in its Serialize: the reader and
// the writer of every version walk the same list. The built-in blocks live
// by area in RStateBlocksLayout.cpp (main window, workspace, explorer,
// panels of the editor), RStateBlocksResults.cpp (results grids and output
// panels), RStateBlocksDialogs.cpp (tool dialogs), RStateBlocksFind.cpp
// (find options and bars), RStateBlocksDebugger.cpp (debugger panels) and
// RStateBlocksTheme.cpp (the current theme); the registry is RStateBlocks.cpp.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "base/streams/RColor.h"
#include "config/records/RRecordIO.h"
#include "config/records/RThemeStyle.h"

#include <QFont>
#include <QStringList>

class RStateBlock
{
public:
    virtual ~RStateBlock();
    // The stored form in the layout of the stream's version; writing
    // changes nothing.
    virtual void Serialize(RStreamIO &io) = 0;
    // A copy holding the same values, to read into.
    virtual RStateBlock *Clone() const = 0;
    // Takes the values of a block made by Clone.
    virtual void Assign(const RStateBlock &from) = 0;

    // The block alone on a stream.
    void Read(FILE *stream, int version);
    void Write(FILE *stream, int version) const;
};

// A block over a plain value type with Serialize(RStreamIO &).
template<class T> class RStateBlockOf : public RStateBlock
{
public:
    T Data;

    RStateBlockOf() = default;
    explicit RStateBlockOf(const T &data) : Data(data) {}
    void Serialize(RStreamIO &io) override { Data.Serialize(io); }
    RStateBlock *Clone() const override { return new RStateBlockOf<T>(Data); }
    void Assign(const RStateBlock &from) override
    {
        Data = static_cast<const RStateBlockOf<T> &>(from).Data;
    }
};

// ---- Built-in blocks: the stored values of each owner with their defaults.
// Each Serialize reads exactly what the writer of the stream's version
// wrote, or writes the layout of that version (the configuration writer
// always asks for the current one).

// Breakpoints of one source file (line and line-start address pairs).
struct RStoredBreakpoints
{
    QString fileName;
    std::vector<std::pair<int32_t, int32_t>> lines;
    bool operator==(const RStoredBreakpoints &o) const
    {
        return fileName == o.fileName && lines == o.lines;
    }
};

// The workspace layout kept between runs (open files and tab-group windows).
struct RStoredLayout : RConfigRecord<RStoredLayout>
{
    struct File
    {
        QString fileName;
        int32_t window = 0;
        int32_t tabGroup = 0;
        int32_t readOnly = 0;
        int64_t scrollX = 0, scrollY = 0, cursorPos = 0;
        int64_t selStart = 0, selSize = 0;
        double selColumnStart = -1, selColumnSize = -1;
        int64_t startingAddress = 0;
        QString script, templateName, target, syntax, highlights;
        int32_t active = 0;
        bool operator==(const File &o) const;
    };
    struct Window
    {
        int32_t layoutHorizontal = 0, x = 0, y = 0, width = 0, height = 0, visible = 1;
        std::vector<int32_t> sizes;
        bool operator==(const Window &o) const;
    };
    int32_t currentFile = -1;
    std::vector<File> files;
    std::vector<Window> windows;

    void Serialize(RStreamIO &io);
    bool operator==(const RStoredLayout &o) const
    {
        return currentFile == o.currentFile && files == o.files && windows == o.windows;
    }
};

// Row 1: the main window's layout and state.
struct RMainWindowState : RConfigRecord<RMainWindowState>
{
    QByteArray dockState;
    int32_t maximised = 0;
    int32_t fullScreen = 0;
    int32_t rect[4] = {0, 0, 980, 680};
    int32_t insertMode1 = 0;
    int32_t insertMode2 = 0;
    int32_t dockFlag = 1;
    std::vector<RStoredBreakpoints> breakpoints;
    int32_t layoutPresent = 0;
    RStoredLayout layout;
    int32_t debuggerEnabled = 0;

    void Serialize(RStreamIO &io);
    bool operator==(const RMainWindowState &o) const;
};

// Rows 2 and 46: the Workspace and Project panels' tree state.
struct RWorkspaceTreeState : RConfigRecord<RWorkspaceTreeState>
{
    bool projectPanel = false; // reads only from versions above 13009
    int32_t dockable = 1;
    int32_t expanded[6] = {1, 1, 1, 1, 1, 1};
    int32_t columnWidths[2] = {100, 100};
    int32_t showPathColumn = 0;

    void Serialize(RStreamIO &io);
    bool operator==(const RWorkspaceTreeState &o) const;
};

// Row 3: the Explorer panel.
struct RExplorerState : RConfigRecord<RExplorerState>
{
    int32_t dockable = 1;
    QStringList directoryHistory;
    int32_t directoryMaximum = 16;
    QStringList filterHistory;
    int32_t filterMaximum = 16;
    QStringList rootHistory{QStringLiteral("(none)")};
    int32_t rootMaximum = 16;
    int32_t columnWidths[4] = {150, -1, -1, -1};

    void Serialize(RStreamIO &io);
    bool operator==(const RExplorerState &o) const;
};

// Column state of a results grid: per-column widths and display formats.
struct RGridColumns : RConfigRecord<RGridColumns>
{
    static constexpr int Max = 7;
    int32_t count = 7;
    int32_t widths[Max] = {120, 120, 80, 80, 95, 62, 210};
    int32_t formats[Max] = {10001, 0, 2, 2, 0, -1, -1};
    // A stored count, then the widths and the formats of that many columns;
    // a shorter stored grid keeps the fifth column (see Serialize).
    void Serialize(RStreamIO &io);
    // After reading an older file: the first column's format came with
    // 14002, the sixth column's width changed after 14009.
    void UpgradeOlderLayout(const RStreamIO &io);
    bool operator==(const RGridColumns &o) const;
};

// Row 4: the Output panel (its dock flag only).
struct ROutputPanelState : RConfigRecord<ROutputPanelState>
{
    int32_t dockable = 1;
    void Serialize(RStreamIO &io);
    bool operator==(const ROutputPanelState &o) const { return dockable == o.dockable; }
};

// Rows 5 to 8: the Inspector, Variables, Bookmarks and Watches panels.
struct RResultsPanelState : RConfigRecord<RResultsPanelState>
{
    enum Kind { Inspector, Variables, Bookmarks, Watches };
    Kind kind = Variables;
    int32_t dockable = 1;
    RGridColumns columns;
    int32_t startMode = 0;
    int32_t showLocals = 0;
    int32_t selectMode = 0;
    int32_t wheelSelects = 0;

    static RResultsPanelState Make(Kind kind);
    void Serialize(RStreamIO &io);
    bool operator==(const RResultsPanelState &o) const;
};

// Row 9: the Export Hex dialog.
struct RExportDialogState : RConfigRecord<RExportDialogState>
{
    int32_t width = 0;
    int32_t height = 0;
    QStringList fileHistory;
    int32_t fileHistoryMaximum = 64;
    int32_t optionsExpanded = 0;
    void Serialize(RStreamIO &io);
    bool operator==(const RExportDialogState &o) const;
};

// Row 10: the Check Sum dialog.
struct RChecksumDialogState : RConfigRecord<RChecksumDialogState>
{
    int32_t rangeMode = 1;
    int32_t algorithms = 0xFFFFF;
    int32_t ignoreRanges = 0;
    QString ignoreText;
    int32_t width = 0;
    int32_t height = 0;
    int32_t optionsExpanded = 0;
    int32_t customCrc[3] = {0, 0, 0};
    QString crcTexts[6];
    void Serialize(RStreamIO &io);
    bool operator==(const RChecksumDialogState &o) const;
};

// Row 11: the Base Converter.
struct RBaseConverterState : RConfigRecord<RBaseConverterState>
{
    int32_t geometry[4] = {0, 0, 0, 0};
    int32_t visible = 0;
    int32_t byteOrder = 0;
    void Serialize(RStreamIO &io);
    bool operator==(const RBaseConverterState &o) const;
};

// Row 12: the Hex Operations dialog.
struct ROperationDialogState : RConfigRecord<ROperationDialogState>
{
    int32_t operation = 0;
    int32_t type = 0;
    int32_t base = 1;
    int32_t range = 1;
    QString operand;
    QString operandStep;
    QString skipBytes;
    int32_t width = 0;
    int32_t height = 0;
    int32_t optionsExpanded = 0;
    void Serialize(RStreamIO &io);
    bool operator==(const ROperationDialogState &o) const;
};

// Row 13: the Histogram dialog.
struct RHistogramDialogState : RConfigRecord<RHistogramDialogState>
{
    int32_t range = 1;
    int32_t dataType = 1;
    QString buckets[10], minimums[10], maximums[10];
    int32_t width = 0;
    int32_t height = 0;
    int32_t optionsExpanded = 0;
    int32_t calculateHistogram = 1;
    int32_t calculateEntropy = 1;
    int64_t blockSize = 512;
    int64_t maximumBlocks = 10000000;
    void Serialize(RStreamIO &io);
    bool operator==(const RHistogramDialogState &o) const;
};

// Row 14: the range dialog (per mode: format, width, height, options, method).
struct RSelectDialogState : RConfigRecord<RSelectDialogState>
{
    static constexpr int Modes = 7;
    int32_t byteValue = 0;
    int32_t modes[Modes][5] = {{1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0},
                               {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}};
    void Serialize(RStreamIO &io);
    bool operator==(const RSelectDialogState &o) const;
};

// Row 15: the Compare dialog.
struct RCompareDialogState : RConfigRecord<RCompareDialogState>
{
    QString fileA, fileB;
    int32_t matchCase = 1;
    int32_t ignoreWhitespace = 1;
    int32_t comparisonType = 1;
    QString minMatchLength = QStringLiteral("8");
    QString maxLookAhead = QStringLiteral("10000");
    QString quickMatch = QStringLiteral("512");
    QString maxOutputRows;
    int32_t displayFiles = 0;
    int32_t syncScrolling = 0;
    int32_t syncResultsScrolling = 0;
    int32_t hintCount = 0;
    int32_t limitA = 0, limitB = 0;
    QString limitStartA, limitSizeA, limitStartB, limitSizeB;
    int32_t width = 0;
    int32_t height = 0;
    int32_t optionsExpanded = 0;
    void Serialize(RStreamIO &io);
    bool operator==(const RCompareDialogState &o) const;
};

// Row 16: the Add Bookmark dialog's remembered settings.
struct RAddBookmarkState : RConfigRecord<RAddBookmarkState>
{
    QString lastType;
    int32_t movesWithCaret = 0;
    QStringList arraySizes;
    int32_t arraySizesMaximum = 64;
    RColor customColors{-1, int32_t(0xFFFFC4)};
    int32_t useCustomColors = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t optionsExpanded = 0;
    void Serialize(RStreamIO &io);
    bool operator==(const RAddBookmarkState &o) const;
};

// Row 17: the page setup of printing.
struct RPageSetupState : RConfigRecord<RPageSetupState>
{
    QString printerFont = QFont(QStringLiteral("Droid Sans Mono"), 12).toString();
    int32_t bytesPerRow = 16;
    QString texts[6] = {QStringLiteral("%F"),           QString(), QString(), QString(), QString(),
                        QStringLiteral("Page %p of %P")};
    int32_t margins[4] = {1440, 1080, 1440, 1080}; // top, right, bottom, left (twips)
    int32_t units = 0;
    int32_t orientation = 0;
    int32_t headerLine = 0;
    int32_t footerLine = 0;
    void Serialize(RStreamIO &io);
    bool operator==(const RPageSetupState &o) const;
};

// Row 18: the Convert dialog.
struct RConvertDialogState : RConfigRecord<RConvertDialogState>
{
    int32_t range = 1;
    int32_t width = 0;
    int32_t height = 0;
    int32_t optionsExpanded = 0;
    int32_t replacement = 32;
    int32_t reserved[2] = {0, 0};
    int32_t includeMark = 0;
    void Serialize(RStreamIO &io);
    bool operator==(const RConvertDialogState &o) const;
};

// Row 19: the results-grid layout shared by all pages.
struct RPageResultsState : RConfigRecord<RPageResultsState>
{
    RGridColumns columns;
    int32_t startMode = 0;
    int32_t selectMode = 0;
    int32_t wheelSelects = 0;
    RPageResultsState() { columns.widths[0] = 250, columns.widths[4] = 105; }
    void Serialize(RStreamIO &io);
    bool operator==(const RPageResultsState &o) const;
};

// Row 20: the Open Drive dialog.
struct ROpenDriveState : RConfigRecord<ROpenDriveState>
{
    QString lastDriveName;
    int32_t openReadOnly = 0;
    void Serialize(RStreamIO &io);
    bool operator==(const ROpenDriveState &o) const
    {
        return lastDriveName == o.lastDriveName && openReadOnly == o.openReadOnly;
    }
};

// Row 21: the Open Process dialog.
struct ROpenProcessState : RConfigRecord<ROpenProcessState>
{
    int32_t sort = 0;
    int32_t lastProcessId = -1;
    QString lastProcessName;
    int32_t readOnly = 0;
    int32_t writeableOnly = 1;
    int32_t customRange = 0;
    int32_t selectedHeaps = 0;
    QString startText, sizeText;
    int32_t tab = 0;
    int32_t width = 0, height = 0;
    int32_t optionsExpanded = 0;
    int32_t columnWidths[14] = {112, 79, 69, 46, 118, 68, 51, 76, 84, 84, 94, 0, 0, 0};
    QStringList startHistory;
    int32_t startHistoryMaximum = 16;
    QStringList sizeHistory;
    int32_t sizeHistoryMaximum = 16;
    void Serialize(RStreamIO &io);
    bool operator==(const ROpenProcessState &o) const;
};

// Row 23: the file bar popup's sizes per list kind.
struct RFileBarListState : RConfigRecord<RFileBarListState>
{
    static constexpr int Kinds = 6;
    int32_t widths[Kinds] = {120, 180, 180, 180, 180, 310};
    int32_t heights[Kinds] = {240, 300, 300, 300, 300, 300};
    void Serialize(RStreamIO &io);
    bool operator==(const RFileBarListState &o) const;
};

// Row 24: the goto bar.
struct RGotoBarState : RConfigRecord<RGotoBarState>
{
    int32_t format[2] = {1, 2};
    int32_t type[2] = {1, 0};
    int32_t hideAfterGoto = 1;
    int32_t focusAfterGoto = 1;
    void Serialize(RStreamIO &io);
    bool operator==(const RGotoBarState &o) const;
};

// Row 25: the select bar.
struct RSelectBarState : RConfigRecord<RSelectBarState>
{
    int32_t formatText = 1;
    int32_t formatHex = 2;
    int32_t method = 0;
    void Serialize(RStreamIO &io);
    bool operator==(const RSelectBarState &o) const;
};

// The find options shared by every search.
struct RFindSettingsData : RConfigRecord<RFindSettingsData>
{
    int32_t PadWithZeros = 0;
    int32_t ShowAllReplacements = 1;
    int32_t MatchCase = 0;
    int32_t WholeWord = 0;
    int32_t FindAllOccurrences = 1;
    int32_t Reserved = 0;
    int32_t Down = 1;
    QString Tolerance = QStringLiteral(".01");
    int32_t Method = 0;
    QString MaxWildcardLength = QStringLiteral("24");
    int32_t AllowMultipleFindRanges = 0;
    int32_t UseCustomColor = 0;
    RColor CustomColor{-1, int32_t(0xFFE0E0)};
    int32_t InAllOpenFiles = 0;
    int32_t InCurrentProject = 0;
    int32_t IncludeSubdirectories = 1;
    int32_t FollowSymbolicLinks = 1;
    int32_t AllowWrapping = 1;
    int32_t AllowTypeSpecifiers = 1;
    int32_t ListAllFiles = 0;
    int32_t HideFindBarAfterSearch = 1;
    int32_t LimitOccurrences = 1;
    int64_t OccurrenceLimit = 10000000;
    int32_t IncrementalSearch = 1;
    int32_t QuickFindNextPrevious = 1;
    void Serialize(RStreamIO &io);
    bool operator==(const RFindSettingsData &o) const;
};

// Row 26: the find bar with the find options.
struct RFindBarState : RConfigRecord<RFindBarState>
{
    int32_t findType[4] = {0, 1, 0, 0};
    int32_t replaceType[4] = {0, 1, 0, 0};
    // Wide enough for a phrase in the fonts of a Linux desktop.
    int32_t findWidth = 200;
    int32_t findInWidth = 200;
    int32_t fileTypesWidth = 70;
    int32_t advancedOptionsExpanded = 0;
    RFindSettingsData settings;
    void Serialize(RStreamIO &io);
    bool operator==(const RFindBarState &o) const;
};

// Row 27: the Find Strings dialog.
struct RFindStringsState : RConfigRecord<RFindStringsState>
{
    int32_t dialogWidth = 0;
    int32_t dialogHeight = 0;
    int32_t advancedExpanded = 0;
    int32_t minimumLength = 5;
    int32_t rangeSelection = 0;
    int32_t stringType = 0;
    int32_t requireNull = 0;
    int32_t charClasses = 0x75;
    QString customChars;
    void Serialize(RStreamIO &io);
    bool operator==(const RFindStringsState &o) const;
};

// Row 28: the repository dialog's layout (40 values).
struct RRepositoryDialogState : RConfigRecord<RRepositoryDialogState>
{
    int32_t values[40] = {0,   0,   0,  0,   0,   0,   140, -1,  -1,  100, 0,   140, -1, -1,
                          100, 0,   90, 120, 120, 70,  280, 50,  100, 80,  100, 100, 80, 100,
                          280, 100, 80, 80,  100, 100, 80,  100, 280, 100, 80,  80};
    void Serialize(RStreamIO &io);
    bool operator==(const RRepositoryDialogState &o) const;
};

// Row 29: the options dialog's layout.
struct ROptionsDialogState : RConfigRecord<ROptionsDialogState>
{
    int32_t values[10] = {0, 0, 140, -1, 200, 60, 60, 60, 60, 120};
    void Serialize(RStreamIO &io);
    bool operator==(const ROptionsDialogState &o) const;
};

// Rows 30 to 35: result panels with a grid (find, find in files, compare,
// histogram, checksum and process).
struct ROutputGridState : RConfigRecord<ROutputGridState>
{
    enum Kind { Find, FindInFiles, Compare, Histogram, Checksum, Process };
    static constexpr int Max = 7;
    Kind kind = Find;
    int32_t dockable = 1;
    int32_t splitter = 33;    // find, find in files, compare, process
    int32_t chartWidth = 200; // histogram
    int32_t tableWidth = 500; // histogram
    int32_t precision = 0;    // checksum
    int32_t count = 3;
    int32_t widths[Max] = {100, 100, 600, 0, 0, 0, 0};
    int32_t formats[Max] = {2, 2, -1, 0, 0, 0, 0};
    int32_t showSizeColumn = 0;
    int32_t textAddressFormat = 4;
    int32_t hexAddressFormat = 0;
    int32_t sortState = 0;
    int32_t selectBy = 0;
    int32_t wheelSelects = 0;

    static ROutputGridState Make(Kind kind);
    void Serialize(RStreamIO &io);
    bool operator==(const ROutputGridState &o) const;
};

// A block of plain int32 values present from one version on (the file
// list, reload-modified-files, disassemble and project dialogs).
struct RIntValuesState : RConfigRecord<RIntValuesState>
{
    int32_t firstVersion = 0;
    std::vector<int32_t> values;
    void Serialize(RStreamIO &io);
    bool operator==(const RIntValuesState &o) const { return values == o.values; }
};

// Rows 36 and 37: the Breakpoints and Call Stack panels.
struct RSingleColumnPanelState : RConfigRecord<RSingleColumnPanelState>
{
    int32_t firstVersion = RConfigVersion::kV10004;
    int32_t dockable = 1;
    int32_t width = 210;
    void Serialize(RStreamIO &io);
    bool operator==(const RSingleColumnPanelState &o) const
    {
        return dockable == o.dockable && width == o.width;
    }
};

// Row 40: the Quick Watch dialog.
struct RQuickWatchState : RConfigRecord<RQuickWatchState>
{
    int32_t width = 0, height = 0;
    RGridColumns columns;
    int32_t startMode = 0;
    int32_t showLocals = 1;
    int32_t selectMode = 0;
    int32_t wheelSelects = 0;
    QStringList history;
    int32_t historyMaximum = 64;
    RQuickWatchState() { columns.widths[1] = 180; }
    void Serialize(RStreamIO &io);
    bool operator==(const RQuickWatchState &o) const;
};

// Row 41: the character chart.
struct RCharChartState : RConfigRecord<RCharChartState>
{
    int32_t useSharedFont = 0;
    QString sharedFont;
    void Serialize(RStreamIO &io);
    bool operator==(const RCharChartState &o) const
    {
        return useSharedFont == o.useSharedFont &&
               (useSharedFont != 1 || sharedFont == o.sharedFont);
    }
};

// Row 44: the disassembly panel.
struct ROutputDisasmState : RConfigRecord<ROutputDisasmState>
{
    int32_t dockable = 1;
    RGridColumns columns;
    int32_t view[3] = {0, 0, 0};
    ROutputDisasmState();
    void Serialize(RStreamIO &io);
    bool operator==(const ROutputDisasmState &o) const;
};

// Row 48: the project folder dialog.
struct RProjectFolderState : RConfigRecord<RProjectFolderState>
{
    int32_t width = 0, height = 0;
    QStringList directoryHistory;
    int32_t directoryMaximum = 64;
    QStringList filterHistory;
    int32_t filterMaximum = 64;
    int32_t includeSubdirectories = 1;
    void Serialize(RStreamIO &io);
    bool operator==(const RProjectFolderState &o) const;
};

// Row 49: the beautifier's settings.
struct RBeautifyState : RConfigRecord<RBeautifyState>
{
    int32_t width = 0, height = 0;
    int32_t splitter[2] = {150, -1};
    int32_t optionsExpanded = 0;
    int32_t showPreview = 1;
    QString lastOptionFile;
    QString optionTexts[8];
    RBeautifyState();
    static QString DefaultOptionText(int mode);
    void Serialize(RStreamIO &io);
    bool operator==(const RBeautifyState &o) const;
};

// Row 50: the Sort dialog's saved settings.
struct RSortState : RConfigRecord<RSortState>
{
    int32_t ints[15] = {0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0};
    QString customDelimiter;
    int32_t sortField = 0;
    int32_t handleQuotes = 0;
    QString recordSize;
    int32_t keyType = 4;
    QString keyLength;
    QString keyOffset = QStringLiteral("0");
    void Serialize(RStreamIO &io);
    bool operator==(const RSortState &o) const;
};

// Row 51: the Recover Changes dialog.
struct RRecoveryDialogState : RConfigRecord<RRecoveryDialogState>
{
    int32_t width = 0, height = 0;
    int32_t columnWidths[5] = {175, 128, 180, 50, 120};
    void Serialize(RStreamIO &io);
    bool operator==(const RRecoveryDialogState &o) const;
};

class RFileInterface;

// Row 42: the Visualize panel's two mini-map records (text, then hex).
class RVisualizeStateBlock : public RStateBlock
{
public:
    RVisualizeStateBlock();
    ~RVisualizeStateBlock() override;
    RFileInterface *textSettings = nullptr;
    RFileInterface *hexSettings = nullptr;

    // The records go through the interface list's stored form, which is
    // written in the current layout only; older layouts are read.
    void Serialize(RStreamIO &io) override;
    RStateBlock *Clone() const override;
    void Assign(const RStateBlock &from) override;
};

// The current theme as the configuration keeps it: its name and what the
// user changed on top of the built-in theme of that name.
struct RThemeState : RConfigRecord<RThemeState>
{
    QString name;
    std::map<int32_t, int32_t> modifiedSlots; // slot 0..324 -> value
    int64_t modifiedBits[6] = {0, 0, 0, 0, 0, 0};
    int32_t flags = 0;
    int32_t extraFlags = 0;
    int32_t styleFlags = 0;
    int32_t resetOnSwitch = 0;
    int32_t rememberResetChoice = 0;
    std::vector<std::pair<int32_t, int32_t>> customOverrides;
    QString customBaseName;
    QString customFileName;
    int32_t customFlags = 0;
    int32_t customExtraFlags = 0;
    int32_t customStyleFlags = 0;
    std::vector<RThemeStyle> styles;
    bool hasCustomStyles = false;
    std::vector<RThemeStyle> customStyles;

    static constexpr int SlotCount = 325;
    void Serialize(RStreamIO &io);
    bool operator==(const RThemeState &o) const;
    // The theme's owner rebuilds the named built-in theme (reset 1, user
    // styles dropped) while a record is read.
    static inline void (*BuildHook)(RThemeState &state) = nullptr;
    // Files up to 15017: the owner drops the styles named by older colour
    // keys and adds its default styles (called after the styles are read).
    static inline void (*StyleUpgradeHook)(RThemeState &state) = nullptr;
};

class RStateBlocks
{
public:
    // Rows 1 to RowCount, in file order.
    static constexpr int RowCount = 52;
    // The extra block that files up to this version hold between rows 15
    // and 16 (read and dropped).
    static constexpr int OldFindBarVersion = 27;

    // The block of a row (never null for rows 1..RowCount once Init ran).
    static RStateBlock *Get(int row);
    // Installs a block for a row; the registry owns it. A null block puts
    // the built-in block back.
    static void Register(int row, RStateBlock *block);
    // The owner's name of a row, for messages and checks.
    static const char *OwnerName(int row);
    // Puts every built-in block back.
    static void ResetAll();
    // The block that files up to OldFindBarVersion hold before row 16: read
    // and dropped, written with empty values.
    static void SerializeOldFindBarBlock(RStreamIO &io);

    // Styles of old files that the theme lacks are added to it (not "none");
    // to the record of row 52 unless another record is given.
    static void AddOldThemeStyles(std::vector<RThemeStyle *> &styles,
                                  RThemeState *into = nullptr);

    template<class T> static T *BuiltIn(int row)
    {
        auto *b = dynamic_cast<RStateBlockOf<T> *>(Get(row));
        return b ? &b->Data : nullptr;
    }
};
