// The Theme/Colors page: the tree of theme colours and syntax styles, edited
// live in the current theme, with a backup taken at load that Cancel puts
// back.
#include "options/TFormOptions.h"

#include "options/ROptionsHost.h"
#include "syntax/RTheme.h"
#include "ui/RWidgetHelpers.h"
#include "widgets/RColorPicker.h"
#include "widgets/RToolButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <QTreeWidgetItemIterator>

namespace {

// Set while the theme combo is refilled; its change handler stays quiet.
bool gThemeComboGuard = false;

// Property name under which AddColorItem stores each slot picker's mask. PickerMask reads it back
// as 0 when the property is missing or the picker is null.
const char *const kThemePickerMask = "nativeMask";
// These bits are stripped from every stored mask other than -1. In AddColorItem, a mask with any
// of them set keeps its row only if 0x20000 is among them.
const int kThemeVisibilityBits = 0x70000;

// One row of the colour tree. Level: 0 top-level, 1 child of the last
// top-level row, 2 child of "Application".
struct RThemeColorRow
{
    const char *caption;
    int level;
    // Theme slot ids for the fore and back pickers. -1 means that column gets no picker.
    int fore, back;
    // Copied into each picker's showNone.
    int foreNone, backNone;
    // BuildColorTree passes backMask as the fore mask when the row has no fore colour, so a
    // back-only row is filtered and marked by its back mask.
    int foreMask, backMask;
    // Slot of an opacity value edited together with the colour, or -1 for none.
    int foreOpacity, backOpacity;
};

// All bits set: it passes the visibility test in AddColorItem and is stored on the picker
// unchanged as -1.
const int kThemeAllBits = -1;

// Order matters. A level-1 row hangs under the nearest level-0 row above it, while level-2 rows
// hang under the first level-0 row wherever they appear. The final entry must stay "Template
// Styles", because the template style rows are added under the last level-0 row built.
const RThemeColorRow kThemeColorRows[] = {
    {"Application", 0, 1, 0, 0, 0, 0, 0, -1, -1},
    {"Dock Header", 1, 6, 7, 1, 1, 0, 0x4, -1, -1},
    {"Dock Header Highlighted", 1, 143, 144, 1, 1, 0x4, 0x4, -1, -1},
    {"Title Bar", 0, 305, 304, 0, 0, 0, 0, -1, -1},
    {"Menu Bar", 2, 2, 3, 1, 1, 0x1, 0x1, -1, -1},
    {"Menu Bar Selected", 2, 93, 94, 1, 1, 0x1, 0x1, -1, -1},
    {"Menu Bar Highlighted", 2, 95, 96, 1, 1, 0x1, 0x1, -1, -1},
    {"Icons", 1, 306, 307, 0, 1, 0, 0, -1, -1},
    {"Icon Hover", 1, -1, 308, 0, 1, 0, 0, -1, 310},
    {"Close Hover", 1, -1, 309, 0, 1, 0, 0, -1, 311},
    {"Disabled Text", 1, 319, -1, 0, 0, 0, 0, 320, -1},
    {"Dialogs", 0, 195, 196, 1, 1, 0x200, 0x200, -1, -1},
    {"Entry Field", 1, 198, 199, 1, 0, 0x200, 0x200, -1, -1},
    {"Entry Field Outline", 1, 200, -1, 0, 0, 0x60200, 0x60200, -1, -1},
    {"Tool Tip", 1, 203, 204, 0, 0, 0x200, 0x200, -1, -1},
    {"Button", 1, 206, 207, 0, 0, 0x200, 0x200, -1, -1},
    {"Highlight", 1, 212, 213, 0, 0, 0x200, 0x200, -1, -1},
    {"Link", 1, 214, -1, 0, 0, 0x200, 0x200, -1, -1},
    {"Group Box", 1, -1, 321, 0, 1, 0x800, 0x800, -1, -1},
    {"Lines", 1, 218, -1, 0, 0, 0x200, 0x200, -1, -1},
    {"Disabled Text", 1, 197, -1, 0, 0, 0x200, 0x200, 219, -1},
    {"Item Header", 1, 225, 226, 0, 0, 0x200, 0x200, -1, -1},
    {"Tool Bar", 0, 4, 5, 1, 1, 0x2, 0x2, -1, -1},
    {"Tool Bar Handle", 1, 301, -1, 1, 0, 0x80, 0x80, -1, -1},
    {"Button Highlighted", 1, 146, 147, 1, 1, 0x80, 0x80, -1, 157},
    {"Button Selected", 1, 148, 149, 1, 1, 0x80, 0x80, -1, 158},
    {"Button Down", 1, 150, 151, 1, 1, 0x80, 0x80, -1, 159},
    {"Text", 1, 165, -1, 1, 0, 0x2, 0x2, -1, -1},
    {"Disabled Text", 1, 164, -1, 1, 0, 0x2, 0x2, -1, -1},
    {"Status Bar", 0, 8, 9, 1, 1, 0, 0x20, -1, -1},
    {"Status Bar Highlighted", 1, 135, 136, 1, 1, 0, 0, -1, -1},
    {"Status Bar Line", 1, 134, -1, 1, 0, 0x20, 0x20, -1, -1},
    {"Status Warning", 1, 10, 11, 0, 0, 0, 0, -1, -1},
    {"Startup Page", 0, 48, 49, 0, 0, 0, 0, -1, -1},
    {"Highlighted Row", 1, -1, 118, 0, 1, 0, 0, -1, -1},
    {"Fade", 1, -1, 50, 0, 1, 0, 0, -1, -1},
    {"Paths", 1, 115, -1, 1, 0, 0, 0, -1, -1},
    {"File Tabs", 0, 62, 63, 0, 1, 0x10, 0x10, -1, -1},
    {"Selected Tab", 1, 58, 59, 1, 0, 0x10, 0x10, -1, -1},
    {"Highlighted Tab", 1, 60, 61, 1, 0, 0x10, 0x10, -1, -1},
    {"Division Line", 1, 64, -1, 1, 0, 0x10, 0x10, -1, -1},
    {"Accent Line", 1, 318, -1, 1, 0, 0x10, 0x10, -1, -1},
    {"Tear Line", 1, 312, -1, 1, 0, 0, 0, -1, -1},
    {"Close Icon", 1, 313, -1, 0, 0, 0, 0, -1, -1},
    {"Close Icon Disabled", 1, 314, -1, 0, 0, 0, 0, -1, -1},
    {"Close Icon Hover", 1, 315, 316, 1, 0, kThemeAllBits, kThemeAllBits, -1, 317},
    {"Dock Window Tabs", 0, 55, 56, 0, 1, 0x8, 0x8, -1, -1},
    {"Selected Tab", 1, 51, 52, 1, 0, 0x8, 0x8, -1, -1},
    {"Highlighted Tab", 1, 53, 54, 1, 0, 0x8, 0x8, -1, -1},
    {"Division Line", 1, 57, -1, 1, 0, 0x8, 0x8, -1, -1},
    {"Dock Windows (Workspace/Output/etc.)", 0, 73, 74, 1, 1, 0, 0, -1, -1},
    {"Workspace", 1, 75, 76, 1, 1, 0, 0, -1, -1},
    {"Explorer", 1, 77, 78, 1, 1, 0, 0, -1, -1},
    {"Explorer Fields", 1, 155, 156, 1, 1, 0, 0, -1, -1},
    {"Functions", 1, 79, 80, 1, 1, 0, 0, -1, -1},
    {"Output", 1, 81, 82, 1, 1, 0, 0, -1, -1},
    {"Output Warning", 1, 123, 124, 1, 1, 0, 0, -1, -1},
    {"Output Error", 1, 125, 126, 1, 1, 0, 0, -1, -1},
    {"Tables (Inspector/Template Results/etc.)", 0, 83, 84, 1, 1, 0, 0, -1, -1},
    {"Header", 1, 137, 138, 1, 1, 0x40, 0x40, -1, -1},
    {"Header Outline", 1, 139, -1, 1, 0, 0x40, 0x40, -1, -1},
    {"Header Highlight", 1, -1, 140, 0, 1, 0x40, 0x40, -1, -1},
    {"Grid Lines", 1, 141, -1, 1, 0, 0, 0, -1, -1},
    {"Alternating Rows", 1, -1, 85, 0, 1, 0, 0, -1, -1},
    {"Selected Row", 1, 86, 87, 1, 1, 0, 0, -1, -1},
    {"Selected Cell", 1, 142, -1, 1, 0, 0, 0, -1, -1},
    {"Inactive Selected Row", 1, 88, 89, 1, 1, 0, 0, -1, -1},
    {"Group Heading Row", 1, 90, 91, 1, 0, 0, 0, -1, -1},
    {"Group Heading Outline", 1, 92, -1, 1, 0, 0, 0, -1, -1},
    {"Edit", 1, 121, 122, 0, 0, 0, 0, -1, -1},
    {"Paths", 1, 120, -1, 1, 0, 0, 0, -1, -1},
    {"Highlighted Row", 1, -1, 119, 0, 1, 0, 0, -1, -1},
    {"Indicator Closed", 1, 220, -1, 1, 0, 0, 0, -1, -1},
    {"Indicator Open", 1, 221, -1, 1, 0, 0, 0, -1, -1},
    {"Node Open Text", 1, 289, -1, 1, 0, 0, 0, -1, -1},
    {"Graphs (Find/Compare/Histogram/etc.)", 0, 97, 98, 0, 1, 0, 0, -1, -1},
    {"Find Item", 1, 99, -1, 0, 0, 0, 0, -1, -1},
    {"Find Selected", 1, 100, -1, 0, 0, 0, 0, -1, -1},
    {"Find Marker", 1, 105, -1, 0, 0, 0, 0, -1, -1},
    {"Compare Difference", 1, 112, -1, 0, 0, 0, 0, -1, -1},
    {"Compare Only In", 1, 113, -1, 1, 0, 0, 0, -1, -1},
    {"Compare Selected", 1, 114, -1, 0, 0, 0, 0, -1, -1},
    {"Histogram Item", 1, 109, -1, 0, 0, 0, 0, -1, -1},
    {"Histogram Alt Item", 1, 110, -1, 1, 0, 0, 0, -1, -1},
    {"Histogram Selected", 1, 111, -1, 0, 0, 0, 0, -1, -1},
    {"Histogram Highlight", 1, 322, -1, 1, 0, 0, 0, -1, -1},
    {"Process Read", 1, 101, -1, 0, 0, 0, 0, -1, -1},
    {"Process Read/Write", 1, 102, -1, 0, 0, 0, 0, -1, -1},
    {"Process Selected", 1, 104, 103, 0, 1, 0, 0, -1, -1},
    {"Labels", 1, 106, -1, 1, 0, 0, 0, -1, -1},
    {"Empty Graph", 1, 107, 108, 0, 1, 0, 0, -1, -1},
    {"App Bars (Find/Goto/Select Bars)", 0, 68, 69, 1, 1, 0, 0, -1, -1},
    {"App Bar Line", 1, 71, -1, 1, 0, 0, 0, -1, -1},
    {"App Bar Arrows", 1, 70, -1, 0, 0, 0, 0, -1, -1},
    {"App Bar Info Text", 1, 72, -1, 0, 0, 0, 0, -1, -1},
    {"App Bar Resizer", 1, 154, -1, 0, 0, 0, 0, -1, -1},
    {"Editor", 0, 12, 13, 0, 0, 0, 0, -1, -1},
    {"Selected", 1, 14, 15, 0, 0, 0, 0, 160, 161},
    {"Highlight Line", 1, -1, 16, 0, 1, 0, 0, -1, 291},
    {"Line Numbers/Addresses", 1, 296, 297, 1, 1, 0, 0, -1, -1},
    {"Address Separator Line", 1, 19, -1, 1, 0, 0, 0, -1, -1},
    {"Address Hover Marker", 1, 132, -1, 1, 0, 0, 0, -1, -1},
    {"Address End Marker", 1, 133, -1, 1, 0, 0, 0, -1, -1},
    {"Address Highlight", 1, 298, 299, 1, 1, 0, 0, -1, 300},
    {"Ruler/File Bar", 1, 20, 21, 1, 1, 0, 0, -1, -1},
    {"Ruler Line", 1, 22, -1, 1, 0, 0, 0, -1, -1},
    {"Ruler Marker", 1, 23, -1, 1, 0, 0, 0, -1, -1},
    {"Input Method Editor", 1, 24, 25, 1, 1, 0, 0, -1, -1},
    {"Caret", 1, 26, -1, 0, 0, 0, 0, -1, -1},
    {"Inactive Caret", 1, 127, -1, 0, 0, 0, 0, 239, -1},
    {"Highlighting (Text)", 1, 323, 324, 1, 1, 0, 0, -1, -1},
    {"Highlighting (Hex)", 1, 27, 28, 1, 1, 0, 0, -1, -1},
    {"Bookmarks", 1, 116, 117, 1, 1, 0, 0, -1, -1},
    {"Show Whitespace", 1, 29, 30, 1, 1, 0, 0, -1, -1},
    {"Wrap Line", 1, 145, -1, 1, 0, 0, 0, -1, -1},
    {"Breakpoint", 1, 128, 129, 1, 0, 0, 0, -1, -1},
    {"Debug Active Line", 1, 130, 131, 1, 0, 0, 0, -1, -1},
    {"Scroll Indicator Line", 1, -1, 162, 0, 1, 0, 0, -1, 163},
    {"Middle-Click Scroller", 1, 235, 236, 0, 0, 0, 0, -1, 238},
    {"Word Wrap Indicator", 1, 290, -1, 1, 0, 0, 0, -1, -1},
    {"Match Brace/Tag", 1, 292, 293, 1, 1, 0, 0, -1, -1},
    {"Auto-Highlight Selection", 1, 294, 295, 1, 1, 0, 0, -1, -1},
    {"Section Lines", 1, 302, -1, 1, 0, 0, 0, 303, -1},
    {"Hex Editor", 0, -1, -1, 0, 0, 0, 0, -1, -1},
    {"Modified", 1, 31, 32, 1, 1, 0, 0, -1, -1},
    {"Alternating Hex Lines", 1, -1, 34, 0, 1, 0, 0, -1, -1},
    {"Addresses", 1, 17, 18, 1, 1, 0, 0, -1, -1},
    {"Highlight Byte", 1, -1, 38, 0, 0, 0, 0, -1, -1},
    {"Highlight Struct", 1, -1, 244, 0, 1, 0, 0, -1, 245},
    {"Highlight Variable", 1, -1, 242, 0, 1, 0, 0, -1, 243},
    {"Highlight Variable Brackets", 1, -1, 39, 0, 1, 0, 0, -1, -1},
    {"Highlight Line", 1, -1, 240, 0, 1, 0, 0, -1, 241},
    {"Empty Area", 1, -1, 35, 0, 1, 0, 0, -1, -1},
    {"Area Separator", 1, 33, -1, 1, 0, 0, 0, -1, -1},
    {"Division Lines", 1, 36, -1, 0, 0, 0, 0, -1, -1},
    {"Sector Lines", 1, 37, -1, 0, 0, 0, 0, -1, -1},
    {"Template Results Header", 1, 65, 66, 1, 1, 0, 0, -1, -1},
    {"Template Results Line", 1, 67, -1, 1, 0, 0, 0, -1, -1},
    {"Scroll Bars", 0, -1, 172, 0, 1, 0x100, 0x100, -1, -1},
    {"Button", 1, 173, 176, 1, 1, 0x100, 0x100, -1, -1},
    {"Button Highlighted", 1, 174, 177, 1, 1, 0x100, 0x100, -1, -1},
    {"Button Pressed", 1, 175, 178, 1, 1, 0x100, 0x100, -1, -1},
    {"Slider", 1, -1, 179, 0, 1, 0x100, 0x100, -1, -1},
    {"Slider Highlighted", 1, -1, 180, 0, 1, 0x100, 0x100, -1, -1},
    {"Slider Pressed", 1, -1, 181, 0, 1, 0x100, 0x100, -1, -1},
    {"Disabled", 1, 182, 183, 1, 1, 0x100, 0x100, -1, -1},
    {"Splitter Button", 1, 152, 153, 1, 1, 0, 0, -1, -1},
    {"Splitter Button Highlighted", 1, 184, 185, 1, 1, 0, 0, -1, -1},
    {"Splitter Button Line", 1, -1, 186, 0, 1, 0, 0, -1, -1},
    {"Mini Map", 0, 166, 167, 1, 1, 0, 0, -1, -1},
    {"Separator Line", 1, 168, -1, 1, 0, 0, 0, -1, -1},
    {"Text Selection Box", 1, -1, 169, 0, 1, 0, 0, -1, 227},
    {"Text Selection Box Highlighted", 1, -1, 229, 0, 1, 0, 0, -1, 231},
    {"Hex Selection Box", 1, -1, 170, 0, 1, 0, 0, -1, 228},
    {"Hex Selection Box Highlighted ", 1, -1, 230, 0, 1, 0, 0, -1, 232},
    {"Hex Highlight Line", 1, -1, 233, 0, 1, 0, 0, -1, 234},
    {"Hex Highlight Struct", 1, -1, 246, 0, 1, 0, 0, -1, 247},
    {"Find", 0, -1, -1, 0, 0, 0, 0, -1, -1},
    {"Find Results", 1, 40, 41, 1, 1, 0, 0, -1, -1},
    {"Find Selection Lock", 1, 42, 43, 1, 1, 0, 0, -1, -1},
    {"Compare", 0, -1, -1, 0, 0, 0, 0, -1, -1},
    {"Difference", 1, 44, 45, 1, 1, 0, 0, -1, -1},
    {"Only In", 1, 46, 47, 1, 1, 0, 0, -1, -1},
    {"Template Styles", 0, -1, -1, 0, 0, 0, 0, -1, -1},
};

// Entry n-1 gets fore slot 246+2n and back slot 247+2n. For example, n=1 gives 248 and 249, and
// n=20 gives 286 and 287.
const char *const kThemeTemplateStyles[20] = {
    "sHeading1", "sHeading1Accent", "sHeading2", "sHeading2Accent", "sHeading3",
    "sHeading3Accent", "sHeading4", "sHeading4Accent", "sSection1", "sSection1Accent",
    "sSection2", "sSection2Accent", "sSection3", "sSection3Accent", "sSection4",
    "sSection4Accent", "sMarker", "sMarkerAccent", "sData", "sDataAccent"};

// A picker whose userIndex is not -1 is treated as a syntax-style picker and finds its style by
// userName. Any other picker edits a theme slot through userId.
bool IsStylePicker(const RColorPicker *picker)
{
    return picker && picker->userIndex != -1;
}

// Returns null for an empty cell or for a cell holding something other than a RColorPicker.
RColorPicker *ThemePickerAt(QTreeWidget *tree, QTreeWidgetItem *row, int column)
{
    return qobject_cast<RColorPicker *>(tree->itemWidget(row, column));
}

} // namespace

int TFormOptions::PickerMask(const RColorPicker *picker)
{
    return picker ? picker->property(kThemePickerMask).toInt() : 0;
}

// ---- building the tree

QTreeWidgetItem *TFormOptions::AddColorItem(const QString &caption, QTreeWidgetItem *parent,
                                            int foreSlot, int backSlot, int foreNone,
                                            int backNone, int mask, int backMask,
                                            int foreOpacity, int backOpacity)
{
    // Worked example: "Entry Field Outline" passes 0x60200. 0x60200 & 0x70000 is 0x60000, which is
    // nonzero, and 0x20000 is set, so the row is built; its pickers store 0x60200 & ~0x70000 =
    // 0x200. A mask holding 0x40000 without 0x20000 returns null and adds no row.
    if ((mask & kThemeVisibilityBits) && !(mask & 0x20000))
        return nullptr;
    auto *row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeColors);
    row->setText(0, caption);
    // One picker each for the fore and back colour.
    auto makePicker = [&](int column, int slot, int none, int pickerMask, int opacitySlot) {
        auto *picker = new RColorPicker(slot);
        picker->showNone = none;
        picker->opacityId = opacitySlot;
        // -1 is kept whole so an all-bits mask still matches any flag. Other masks keep only the
        // bits RefreshColorTree tests against theme.flags.
        picker->setProperty(kThemePickerMask,
                            pickerMask == -1 ? -1 : (pickerMask & ~kThemeVisibilityBits));
        connect(picker, &RColorPicker::ColorChanged, this,
                &TFormOptions::On_ColorPicker_ColorChanged);
        TreeColors->setItemWidget(row, column, picker);
    };
    if (foreSlot != -1)
        makePicker(1, foreSlot, foreNone, mask, foreOpacity);
    // A back mask of -1 falls back to the row's fore mask, so both pickers then share it.
    if (backSlot != -1)
        makePicker(2, backSlot, backNone, backMask == -1 ? mask : backMask, backOpacity);
    return row;
}

void TFormOptions::BuildColorTree()
{
    // Signals stay blocked while rows get their captions, so on_TreeColors_itemChanged does not
    // treat the new texts as renames.
    const QSignalBlocker block(TreeColors);
    QTreeWidgetItem *top = nullptr;
    QTreeWidgetItem *application = nullptr;
    for (const RThemeColorRow &r : kThemeColorRows) {
        QTreeWidgetItem *parent = r.level == 0 ? nullptr : (r.level == 2 ? application : top);
        // The table gives the back mask apart; -1 there means "all bits".
        QTreeWidgetItem *row =
            AddColorItem(QString::fromUtf8(r.caption), parent, r.fore, r.back, r.foreNone,
                         r.backNone, r.fore != -1 ? r.foreMask : r.backMask,
                         r.backMask == kThemeAllBits ? kThemeAllBits : r.backMask, r.foreOpacity, r.backOpacity);
        if (r.level == 0)
            top = row;
        // application is set only from the first level-0 row, so every level-2 row goes under that
        // first row however far down the table it sits.
        if (r.level == 0 && application == nullptr)
            application = row;
    }
    // The last row of the table is "Template Styles".
    for (int n = 1; n <= 20; ++n)
        AddColorItem(QString::fromUtf8(kThemeTemplateStyles[n - 1]), top, 246 + 2 * n,
                     247 + 2 * n, 1, 1, 0, 0, -1, -1);
    // "Syntax Styles" is created last and must stay the last top-level row. BuildStyleItems,
    // UpdateStyleButtons, MoveStyle and the style buttons all find it as topLevelItem(count - 1).
    new QTreeWidgetItem(TreeColors, QStringList{tr("Syntax Styles")});
    BuildStyleItems();
    TreeColors->expandAll();
    TreeColors->setColumnWidth(0, 300);
}

// Resizes the style group to theme.StyleCount() and gives each new row two pickers: userIndex 1 in
// column 1 and 0 in column 2. New rows are made editable so styles can be renamed. Rows are
// matched to styles by position, so after a move or delete an existing row simply takes another
// style's name.
void TFormOptions::BuildStyleItems()
{
    // The last top-level row holds the styles.
    const int tops = TreeColors->topLevelItemCount();
    if (tops == 0)
        return;
    QTreeWidgetItem *styles = TreeColors->topLevelItem(tops - 1);
    const QSignalBlocker block(TreeColors);
    RTheme &theme = RTheme::Current();
    const int count = theme.StyleCount();
    // Match the row count to the theme's styles.
    while (styles->childCount() > count)
        delete styles->takeChild(styles->childCount() - 1);
    while (styles->childCount() < count) {
        auto *row = new QTreeWidgetItem(styles);
        row->setFlags(row->flags() | Qt::ItemIsEditable);
        for (int column = 1; column <= 2; ++column) {
            auto *picker = new RColorPicker(QString(), column == 1 ? 1 : 0);
            picker->showNone = 1;
            connect(picker, &RColorPicker::ColorChanged, this,
                    &TFormOptions::On_ColorPicker_ColorChanged);
            TreeColors->setItemWidget(row, column, picker);
        }
    }
    for (int i = 0; i < count; ++i) {
        RThemeStyle style;
        theme.GetStyleInfo(i, style);
        QTreeWidgetItem *row = styles->child(i);
        // Only a changed name is written to the row.
        if (row->text(0) != style.name)
            row->setText(0, style.name);
        for (int column = 1; column <= 2; ++column)
            if (RColorPicker *picker = ThemePickerAt(TreeColors, row, column))
                picker->userName = style.name;
    }
}

// ---- loading the page

void TFormOptions::LoadThemePage()
{
    // The snapshot is taken before any edit on the page, so RestoreTheme can put back exactly what
    // was loaded. The flags are cleared next, so a refresh queued earlier does nothing.
    ThemeBackup->Assign(RTheme::Current());
    ThemeChanged = 0;
    ColorRefreshQueued = 0;
    BuildStyleItems();
    RefreshColorTree();
    LoadThemeControls();
    UpdateStyleButtons();
}

void TFormOptions::LoadThemeControls()
{
    RTheme &theme = RTheme::Current();
    const struct
    {
        QAction *action;
        uint32_t bit;
        bool rounded;
    } marks[] = {
        {ActionThemeNativeDialogs, RTheme::FlagNativeDialogs, false},
        {ActionThemeNativeMenuBar, RTheme::FlagNativeMenuBar, false},
        {ActionThemeNativeMenus, RTheme::FlagNativeMenus, false},
        {ActionThemeNativeToolBar, RTheme::FlagNativeToolBar, false},
        {ActionThemeNativeToolButtons, RTheme::FlagNativeToolButtons, false},
        {ActionThemeNativeDock, RTheme::FlagNativeDock, false},
        {ActionThemeNativeDocTabs, RTheme::FlagNativeDocTabs, false},
        {ActionThemeNativeAppTabs, RTheme::FlagNativeAppTabs, false},
        {ActionThemeNativeHeaders, RTheme::FlagNativeHeaders, false},
        {ActionThemeNativeScrollBars, RTheme::FlagNativeScrollBars, false},
        {ActionThemeNativeGroupBoxes, RTheme::FlagNativeGroupBoxes, false},
        {ActionThemeRoundedTabs, RTheme::StyleRoundedTabs, true},
        {ActionThemeRoundedHeaders, RTheme::StyleRoundedHeaders, true},
        {ActionThemeRoundedMenus, RTheme::StyleRoundedMenus, true},
        {ActionThemeRoundedButtons, RTheme::StyleRoundedButtons, true},
        {ActionThemeRoundedScrollBars, RTheme::StyleRoundedScrollBars, true},
        {ActionThemeTallerTabs, RTheme::StyleTallerTabs, true},
    };
    for (const auto &m : marks)
        m.action->setChecked(((m.rounded ? theme.styleFlags : theme.flags) & m.bit) != 0);
    // The guard stays on while the combo is cleared and filled, since each of these calls can emit
    // currentIndexChanged with an index the user did not pick.
    gThemeComboGuard = true;
    ComboTheme->clear();
    ComboTheme->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ComboTheme->addItems(theme.GetThemeNames(true, true, false, true));
    // A custom theme is listed last.
    const QStringList plain = theme.GetThemeNames(false, true, false, true);
    if (theme.name == QLatin1String("Custom"))
        ComboTheme->setCurrentIndex(ComboTheme->count() - 1);
    else
        ComboTheme->setCurrentIndex(int(plain.indexOf(theme.name)));
    // Every theme shows without scrolling.
    if (ComboTheme->maxVisibleItems() < plain.size())
        ComboTheme->setMaxVisibleItems(int(plain.size()));
    gThemeComboGuard = false;
    // Ask is checked when no choice is remembered. Otherwise resetOnSwitch picks Always or Never,
    // so at most one of the three is on.
    ActionThemeResetAlways->setChecked(theme.resetOnSwitch && theme.rememberResetChoice);
    ActionThemeResetNever->setChecked(!theme.resetOnSwitch && theme.rememberResetChoice);
    ActionThemeResetAsk->setChecked(!theme.rememberResetChoice);
}

// Walks every row and syncs it from RTheme::Current(): picker colours, native state, opacity, the
// bold check box, the row font and the Reset button. It only reads the theme, so it can rerun
// after any edit.
void TFormOptions::RefreshColorTree()
{
    RTheme &theme = RTheme::Current();
    for (QTreeWidgetItemIterator it(TreeColors); *it; ++it) {
        QTreeWidgetItem *row = *it;
        bool bold = false;
        bool reset = false;
        // Show each picker's colour; a changed colour makes the row bold with a Reset button.
        for (int column = 1; column <= 2; ++column) {
            RColorPicker *picker = ThemePickerAt(TreeColors, row, column);
            if (!picker)
                continue;
            if (IsStylePicker(picker)) {
                const int index = theme.FindStyleIndex(picker->userName);
                RThemeStyle style;
                const bool found = index >= 0 && theme.GetStyleInfo(index, style);
                if (found) {
                    picker->SetColor(picker->userIndex == 1 ? style.colour.fore
                                                            : style.colour.back,
                                     false, 1, false);
                    // A user-defined style always shows bold, and gets Reset only when it is
                    // modified and has defaults to go back to. A built-in style is bold and
                    // resettable exactly when modified.
                    if (style.userDefined) {
                        bold = true;
                        reset = reset || (style.modified && style.HasDefaults());
                    } else {
                        bold = bold || style.modified;
                        reset = reset || style.modified;
                    }
                }
                // Bit 0 of fontFlags is the bold state; On_ColorBold_clicked writes it as 1 or 0.
                const bool boldBit = found && (style.fontFlags & 1);
                // The check box cell is made once, and only for a found style. Later passes just
                // sync its state, so connections do not pile up.
                if (QWidget *cell = TreeColors->itemWidget(row, 3)) {
                    for (QCheckBox *box : cell->findChildren<QCheckBox *>())
                        if (box->isChecked() != boldBit)
                            box->setChecked(boldBit);
                } else if (found) {
                    auto *cell = new QWidget;
                    auto *layout = new QHBoxLayout(cell);
                    layout->setContentsMargins(0, 0, 0, 0);
                    layout->addStretch();
                    auto *box = new QCheckBox(cell);
                    // On_ColorBold_clicked finds the style through this status tip, so it must
                    // match the style's name.
                    box->setStatusTip(style.name);
                    box->setChecked(boldBit);
                    connect(box, &QCheckBox::clicked, this, &TFormOptions::On_ColorBold_clicked);
                    layout->addWidget(box);
                    layout->addStretch();
                    TreeColors->setItemWidget(row, 3, cell);
                }
                // The status tip follows a rename of the row's style.
                if (found)
                    if (QWidget *cell = TreeColors->itemWidget(row, 3))
                        for (QCheckBox *box : cell->findChildren<QCheckBox *>())
                            if (box->statusTip() != style.name)
                                box->setStatusTip(style.name);
            } else {
                // For a slot picker, mask 0 leaves native as it was. Otherwise native is 1 when
                // any mask bit is set in theme.flags; for example, mask 0x200 with 0x200 set in
                // flags gives 1. update() runs only when the state flips.
                picker->SetColor(theme.GetSlot(picker->userId), false, 1, false);
                const int mask = PickerMask(picker);
                if (mask != 0) {
                    const int native = (uint32_t(mask) & theme.flags) > 0 ? 1 : 0;
                    if (picker->native != native) {
                        picker->native = native;
                        picker->update();
                    }
                }
                if (picker->opacityId != -1)
                    picker->SetOpacity(theme.GetSlot(picker->opacityId), false);
                if (theme.IsSlotModified(picker->userId)) {
                    bold = true;
                    reset = true;
                }
            }
        }
        // Weights above 500 count as bold, so the font is replaced only when the bold state
        // actually changes.
        QFont font = row->font(0);
        if (bold && font.weight() <= 500) {
            font.setWeight(QFont::Bold);
            row->setFont(0, font);
        } else if (!bold && font.weight() > 500) {
            font.setWeight(QFont::Normal);
            row->setFont(0, font);
        }
        QWidget *button = TreeColors->itemWidget(row, 4);
        // The Reset button exists only while the row differs from its defaults, so
        // On_ColorReset_clicked can find the clicked row by that widget.
        if (reset && !button) {
            auto *resetButton = new RToolButton;
            resetButton->setText(tr("Reset"));
            connect(resetButton, &QToolButton::clicked, this, &TFormOptions::On_ColorReset_clicked);
            TreeColors->setItemWidget(row, 4, resetButton);
        } else if (!reset && button) {
            TreeColors->removeItemWidget(row, 4);
        }
    }
}

void TFormOptions::UpdateStyleButtons()
{
    // The four style buttons show only on "Syntax Styles" or one of its rows. New is enabled
    // whenever it shows, while Delete and the move buttons are enabled only on a style row.
    QTreeWidgetItem *current = TreeColors->currentItem();
    const int tops = TreeColors->topLevelItemCount();
    QTreeWidgetItem *styles = tops ? TreeColors->topLevelItem(tops - 1) : nullptr;
    const bool styleRow = current && IsStylePicker(ThemePickerAt(TreeColors, current, 1));
    const bool visible = current && (styleRow || current == styles);
    ButtonStyleNew->setEnabled(true);
    for (QPushButton *b : {ButtonStyleDelete, ButtonStyleMoveUp, ButtonStyleMoveDown})
        b->setEnabled(styleRow);
    for (QPushButton *b : {ButtonStyleNew, ButtonStyleDelete, ButtonStyleMoveUp, ButtonStyleMoveDown})
        b->setVisible(visible);
}

void TFormOptions::RunRefreshChain()
{
    // The flag is cleared first, so a single-shot refresh still pending sees 0 and skips a second
    // run.
    ColorRefreshQueued = 0;
    ROptionsHost *host = GetOptionsHost();
    host->InvalidateSyntaxHighlighters();
    host->ApplyThemeColors();
    RefreshColorTree();
    RefreshWidget(this);
}

void TFormOptions::RestoreTheme()
{
    // Without a backup there is nothing to put back. After restoring, ThemeChanged is 0 again,
    // matching the state right after LoadThemePage.
    if (!ThemeBackup)
        return;
    RTheme::Current().Assign(*ThemeBackup);
    GetOptionsHost()->InvalidateSyntaxHighlighters();
    GetOptionsHost()->ApplyThemeColors();
    ThemeChanged = 0;
}

void TFormOptions::ResetThemePage()
{
    RTheme &theme = RTheme::Current();
    // Rebuilds the current theme in place. Style rows are rebuilt before the refresh because the
    // style count may differ afterwards.
    theme.Build(QString(), 1, 1);
    theme.rememberResetChoice = 0;
    BuildStyleItems();
    RunRefreshChain();
    LoadThemeControls();
    // Cancel must bring the user's colours back after a reset too.
    ThemeChanged = 1;
}

// ---- Options menu

void TFormOptions::SetNativeFlag(uint32_t bit, bool on)
{
    // A native flag changes which pickers RefreshColorTree marks native, so the tree is refreshed
    // after the host reapplies colours.
    SetThemeFlag(RTheme::Current(), bit, on);
    GetOptionsHost()->ApplyThemeColors();
    RefreshColorTree();
}

void TFormOptions::SetRoundedFlag(uint32_t bit, bool on)
{
    // Rounded and taller styles change widget shapes, so the dialog itself is refreshed as well as
    // the tree.
    RTheme::Current().SetStyleFlag(bit, on);
    GetOptionsHost()->ApplyThemeColors();
    RefreshColorTree();
    RefreshWidget(this);
}

void TFormOptions::on_ActionThemeNativeDialogs_triggered(bool on)
{
    SetNativeFlag(RTheme::FlagNativeDialogs, on);
}
void TFormOptions::on_ActionThemeNativeMenuBar_triggered(bool on)
{
    SetNativeFlag(RTheme::FlagNativeMenuBar, on);
}
void TFormOptions::on_ActionThemeNativeMenus_triggered(bool on)
{
    SetNativeFlag(RTheme::FlagNativeMenus, on);
}
void TFormOptions::on_ActionThemeNativeToolBar_triggered(bool on)
{
    SetNativeFlag(RTheme::FlagNativeToolBar, on);
}
void TFormOptions::on_ActionThemeNativeToolButtons_triggered(bool on)
{
    SetNativeFlag(RTheme::FlagNativeToolButtons, on);
}
void TFormOptions::on_ActionThemeNativeDock_triggered(bool on)
{
    SetNativeFlag(RTheme::FlagNativeDock, on);
}
void TFormOptions::on_ActionThemeNativeDocTabs_triggered(bool on)
{
    SetNativeFlag(RTheme::FlagNativeDocTabs, on);
}
void TFormOptions::on_ActionThemeNativeAppTabs_triggered(bool on)
{
    SetNativeFlag(RTheme::FlagNativeAppTabs, on);
}
void TFormOptions::on_ActionThemeNativeHeaders_triggered(bool on)
{
    SetNativeFlag(RTheme::FlagNativeHeaders, on);
}
void TFormOptions::on_ActionThemeNativeScrollBars_triggered(bool on)
{
    SetNativeFlag(RTheme::FlagNativeScrollBars, on);
}
void TFormOptions::on_ActionThemeNativeGroupBoxes_triggered(bool on)
{
    SetNativeFlag(RTheme::FlagNativeGroupBoxes, on);
}
void TFormOptions::on_ActionThemeRoundedTabs_triggered(bool on)
{
    SetRoundedFlag(RTheme::StyleRoundedTabs, on);
}
void TFormOptions::on_ActionThemeRoundedHeaders_triggered(bool on)
{
    SetRoundedFlag(RTheme::StyleRoundedHeaders, on);
}
void TFormOptions::on_ActionThemeRoundedMenus_triggered(bool on)
{
    SetRoundedFlag(RTheme::StyleRoundedMenus, on);
}
void TFormOptions::on_ActionThemeRoundedButtons_triggered(bool on)
{
    SetRoundedFlag(RTheme::StyleRoundedButtons, on);
}
void TFormOptions::on_ActionThemeRoundedScrollBars_triggered(bool on)
{
    SetRoundedFlag(RTheme::StyleRoundedScrollBars, on);
}
void TFormOptions::on_ActionThemeTallerTabs_triggered(bool on)
{
    SetRoundedFlag(RTheme::StyleTallerTabs, on);
}

void TFormOptions::on_ActionThemeResetAlways_triggered(bool)
{
    // resetOnSwitch together with rememberResetChoice form the three states that LoadThemeControls
    // reads back into the menu.
    RTheme::Current().resetOnSwitch = 1;
    RTheme::Current().rememberResetChoice = 1;
}

void TFormOptions::on_ActionThemeResetNever_triggered(bool)
{
    RTheme::Current().resetOnSwitch = 0;
    RTheme::Current().rememberResetChoice = 1;
}

void TFormOptions::on_ActionThemeResetAsk_triggered(bool)
{
    // Only the remembered flag is cleared; resetOnSwitch keeps its value for when a choice is
    // remembered again.
    RTheme::Current().rememberResetChoice = 0;
}

// ---- theme combo

void TFormOptions::on_ComboTheme_currentIndexChanged(int index)
{
    if (gThemeComboGuard)
        return;
    const QStringList plain = RTheme::Current().GetThemeNames(false, true, false, true);
    // An index outside plain, including -1 when the combo is cleared, is ignored.
    if (index < 0 || index >= plain.size())
        return;
    if (plain[index].startsWith(QLatin1Char('-'))) {
        // A separator line is no theme: show the current one again.
        LoadThemeControls();
        return;
    }
    // A theme that fails to load leaves the controls as they were.
    if (!GetOptionsHost()->SwitchTheme(plain[index]))
        LoadThemeControls();
    // Even after a failed switch the page is marked changed and refreshed, so Cancel restores the
    // backup.
    ThemeChanged = 1;
    BuildStyleItems();
    RunRefreshChain();
    // Called again so the combo and menu checks show the theme now current.
    LoadThemeControls();
}

// ---- colour edits

void TFormOptions::On_ColorPicker_ColorChanged(int final)
{
    // final is nonzero for a committed choice, which marks a style modified and refreshes at once;
    // zero is a live preview.
    auto *picker = qobject_cast<RColorPicker *>(sender());
    if (!picker)
        return;
    RTheme &theme = RTheme::Current();
    if (IsStylePicker(picker)) {
        const int index = theme.FindStyleIndex(picker->userName);
        RThemeStyle style;
        if (index >= 0 && theme.GetStyleInfo(index, style)) {
            if (picker->userIndex == 1)
                style.colour.fore = picker->colour;
            else
                style.colour.back = picker->colour;
            // A user-defined style keeps separate dark and light colours. The edit is copied to
            // whichever one matches the theme's current mode.
            if (style.userDefined) {
                if (theme.IsDark())
                    style.dark = style.colour;
                else
                    style.light = style.colour;
            }
            if (final)
                style.modified = 1;
            theme.SetStyleInfo(index, style);
        }
    } else {
        // A slot picker without a slot id has nothing to write.
        if (picker->userId == -1)
            return;
        theme.SetSlot(picker->userId, picker->colour);
        // Reset clears this same flag with SetFlag(..., false) when it restores the built value.
        theme.SetFlag(picker->userId, true);
        if (picker->opacityId != -1) {
            theme.SetSlot(picker->opacityId, picker->opacity);
            theme.SetFlag(picker->opacityId, true);
        }
    }
    ThemeChanged = 1;
    if (final) {
        RunRefreshChain();
        return;
    }
    // Previews arrive in bursts while the colour dialog is dragged: one
    // refresh per turn of the event loop paints the last of them.
    if (!ColorRefreshQueued) {
        ColorRefreshQueued = 1;
        // The lambda rechecks the flag. A final change that runs the chain in between clears it,
        // so this queued call then does nothing.
        QTimer::singleShot(0, this, [this] {
            if (ColorRefreshQueued)
                RunRefreshChain();
        });
    }
}

// Sets fontFlags to exactly 1 or 0, dropping any other bits it held. The refresh runs even when no
// style matches the status tip, which puts the check box back in sync.
void TFormOptions::On_ColorBold_clicked(bool checked)
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (!box)
        return;
    RTheme &theme = RTheme::Current();
    const int index = theme.FindStyleIndex(box->statusTip());
    RThemeStyle style;
    if (index >= 0 && theme.GetStyleInfo(index, style)) {
        style.fontFlags = checked ? 1 : 0;
        style.modified = 1;
        theme.SetStyleInfo(index, style);
        ThemeChanged = 1;
    }
    RunRefreshChain();
}

void TFormOptions::On_ColorReset_clicked()
{
    RTheme &theme = RTheme::Current();
    // The theme as it comes, to reset the row from.
    RTheme built;
    // A freshly built theme of the same name, or of the custom theme's base, supplies the default
    // values; the current theme itself is not rebuilt.
    built.Build(theme.IsCustom() ? theme.customBaseName : theme.name, 1, 0);
    // The row whose Reset button was clicked.
    QTreeWidgetItem *row = nullptr;
    // The clicked row is found by comparing each row's column 4 widget with the sender.
    for (QTreeWidgetItemIterator it(TreeColors); *it && !row; ++it)
        if (TreeColors->itemWidget(*it, 4) == sender())
            row = *it;
    if (!row)
        return;
    for (int column = 1; column <= 2; ++column) {
        RColorPicker *picker = ThemePickerAt(TreeColors, row, column);
        if (!picker)
            continue;
        if (!IsStylePicker(picker)) {
            theme.SetSlot(picker->userId, built.GetSlot(picker->userId));
            // Clearing the flag makes the slot count as unmodified, so the row loses bold and
            // Reset on refresh.
            theme.SetFlag(picker->userId, false);
            if (picker->opacityId != -1) {
                theme.SetSlot(picker->opacityId, built.GetSlot(picker->opacityId));
                theme.SetFlag(picker->opacityId, false);
            }
            ThemeChanged = 1;
            continue;
        }
        const int index = theme.FindStyleIndex(picker->userName);
        RThemeStyle style;
        if (index < 0 || !theme.GetStyleInfo(index, style))
            continue;
        RThemeStyle original;
        const int builtIndex = built.FindStyleIndex(style.name);
        // A user-defined style with defaults goes back to those for the current dark or light
        // mode. A built-in one copies colour and font flags from the built theme's style of the
        // same name, and a style matching neither is left alone. Both pickers of a row reset the
        // same style, so the second pass repeats the first.
        if (style.userDefined && style.HasDefaults()) {
            style.ResetToDefaults(theme.IsDark());
            style.fontFlags = 0;
            style.modified = 0;
        } else if (builtIndex >= 0 && built.GetStyleInfo(builtIndex, original)) {
            style.colour = original.colour;
            style.fontFlags = original.fontFlags;
            style.modified = 0;
        } else {
            continue;
        }
        theme.SetStyleInfo(index, style);
        // Cancel must undo a style reset like any other colour change.
        ThemeChanged = 1;
    }
    // The button goes on the next turn, not inside its own click.
    QTimer::singleShot(0, this, &TFormOptions::On_ColorRefresh);
}

void TFormOptions::On_ColorRefresh()
{
    RunRefreshChain();
}

// ---- styles

void TFormOptions::on_TreeColors_currentItemChanged(QTreeWidgetItem *, QTreeWidgetItem *)
{
    UpdateStyleButtons();
}

void TFormOptions::on_TreeColors_itemChanged(QTreeWidgetItem *item, int)
{
    // Only rows of the styles group are renamed.
    if (!item || !item->parent() || !IsStylePicker(ThemePickerAt(TreeColors, item, 1)))
        return;
    // The row's position is used as the style index, which holds because BuildStyleItems keeps
    // rows in theme order.
    const int i = item->parent()->indexOfChild(item);
    RTheme &theme = RTheme::Current();
    RThemeStyle style;
    if (!theme.GetStyleInfo(i, style))
        return;
    // An empty name puts the old one back.
    const QString text = item->text(0);
    if (text == style.name)
        return;
    if (text.isEmpty()) {
        BuildStyleItems();
        return;
    }
    // A duplicate name is refused, and rebuilding writes the old name back into the row.
    if (theme.FindStyleIndex(text) >= 0) {
        ShowOptionsError(tr("Cannot change style name because the name already exists."));
        BuildStyleItems();
        return;
    }
    // Given a built-in style's name, the style counts as that built-in one.
    style.name = text;
    // A default-constructed RTheme serves as the list of built-in styles. Renaming to one of its
    // names makes the style built-in, modified only if its colours differ; any other name makes it
    // user-defined.
    RTheme defaults;
    const int defaultIndex = defaults.FindStyleIndex(text);
    RThemeStyle builtIn;
    if (defaultIndex >= 0 && defaults.GetStyleInfo(defaultIndex, builtIn)) {
        style.userDefined = 0;
        style.modified = !(style.colour == builtIn.colour) ? 1 : 0;
    } else {
        style.userDefined = 1;
    }
    theme.SetStyleInfo(i, style);
    // A rename is undone by Cancel like the other style edits.
    ThemeChanged = 1;
    BuildStyleItems();
    RefreshColorTree();
}

void TFormOptions::MoveStyle(int step)
{
    QTreeWidgetItem *current = TreeColors->currentItem();
    const int tops = TreeColors->topLevelItemCount();
    if (!current || !tops || !current->parent() ||
        current->parent() != TreeColors->topLevelItem(tops - 1))
        return;
    const int i = current->parent()->indexOfChild(current);
    RTheme &theme = RTheme::Current();
    // step is ±1. The first style cannot go up and the last cannot go down; for example, i=2 with
    // step -1 swaps places with style 1, and row 1 becomes current.
    if (i < 0 || (step < 0 && i == 0) || (step > 0 && i >= theme.StyleCount() - 1))
        return;
    theme.MoveStyle(i, i + step);
    BuildStyleItems();
    RefreshColorTree();
    // current's parent is still the styles row, because BuildStyleItems reuses rows when the count
    // is unchanged.
    TreeColors->setCurrentItem(current->parent()->child(i + step));
    ThemeChanged = 1;
}

void TFormOptions::on_ButtonStyleMoveUp_clicked()
{
    MoveStyle(-1);
}

void TFormOptions::on_ButtonStyleMoveDown_clicked()
{
    MoveStyle(1);
}

void TFormOptions::on_ButtonStyleNew_clicked()
{
    RTheme &theme = RTheme::Current();
    // The first free name of the form styleN.
    QString name;
    // Takes the lowest unused number: with style1 and style3 present, the new style is style2.
    for (int n = 1;; ++n) {
        name = QStringLiteral("style") + QString::number(n);
        if (theme.FindStyleIndex(name) < 0)
            break;
    }
    const int before = theme.StyleCount();
    theme.AddStyle(name, RColor(-1, -1), 0, 0, 1, nullptr, nullptr);
    BuildStyleItems();
    RefreshColorTree();
    QTreeWidgetItem *styles = TreeColors->topLevelItem(TreeColors->topLevelItemCount() - 1);
    // before is the old count, the position just past the previous rows. The row is selected only
    // if that many rows now exist.
    if (before < styles->childCount())
        TreeColors->setCurrentItem(styles->child(before));
    ThemeChanged = 1;
}

void TFormOptions::on_ButtonStyleDelete_clicked()
{
    QTreeWidgetItem *current = TreeColors->currentItem();
    const int tops = TreeColors->topLevelItemCount();
    if (!current || !tops)
        return;
    QTreeWidgetItem *styles = TreeColors->topLevelItem(tops - 1);
    if (current->parent() != styles)
        return;
    const int i = styles->indexOfChild(current);
    RTheme &theme = RTheme::Current();
    // At least one style must remain. Otherwise the style is removed by name, and the selection
    // moves to the row before it, or to row 0 when the first was deleted.
    if (theme.StyleCount() == 1) {
        ShowOptionsError(tr("Cannot delete. There must be at least one style."));
        return;
    }
    RThemeStyle style;
    if (!theme.GetStyleInfo(i, style))
        return;
    theme.RemoveStyle(style.name);
    BuildStyleItems();
    RefreshColorTree();
    const int next = i > 0 ? i - 1 : 0;
    if (next < styles->childCount())
        TreeColors->setCurrentItem(styles->child(next));
    ThemeChanged = 1;
}
