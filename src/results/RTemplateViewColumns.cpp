// Display formats, shown columns and start-address modes of a results
// view: the arrays belong to the host, the view reads and writes them.
#include "results/RTemplateView.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>

namespace {

// One entry per format-menu action. A non-negative code is a format stored in the low 15 bits of
// the column's slot in columnFormats. The value -1 switches the column's visibility through bit
// 0x8000. A code of -10 or less is a start-address mode, recovered as -10 - code.
struct ColumnActionSpec
{
    const char *name;
    const char *text;
    int column;
    int code; // a format; -1 Show Column; -10 - mode a start-address mode
};

// The order of this table is the order in which GetDisplayFormatMenu adds the actions to their
// submenus. The start-mode codes map to modes as follows: -10 gives 0, -11 gives 1 and -12 gives
// 2.
const ColumnActionSpec kColumnActions[] = {
    {"ActionFormatCol1TypeName", "&Type and Name", 0, 10000},
    {"ActionFormatCol1Name", "&Name", 0, 10001},
    {"ActionFormatCol2Default", "De&fault", 1, 0},
    {"ActionFormatCol2Hex", "&Hex", 1, 2},
    {"ActionFormatCol2Decimal", "&Decimal", 1, 1},
    {"ActionFormatCol2DecimalHex", "De&cimal/Hex", 1, 6},
    {"ActionFormatCol2Octal", "&Octal", 1, 3},
    {"ActionFormatCol2Binary", "&Binary", 1, 4},
    {"ActionFormatCol3Hex", "&Hex", 2, 2},
    {"ActionFormatCol3Decimal", "&Decimal", 2, 1},
    {"ActionFormatCol3DecimalHex", "D&ecimal/Hex", 2, 6},
    {"ActionStartAddressesLocal", "&Local", 2, -11},
    {"ActionStartAddressesGlobal", "&Global", 2, -10},
    {"ActionStartAddressesOffset", "From &Offset", 2, -12},
    {"ActionFormatCol3Show", "&Show Column", 2, -1},
    {"ActionFormatCol4Hex", "&Hex", 3, 2},
    {"ActionFormatCol4Decimal", "&Decimal", 3, 1},
    {"ActionFormatCol4DecimalHex", "D&ecimal/Hex", 3, 6},
    {"ActionFormatCol4Show", "&Show Column", 3, -1},
    {"ActionFormatCol5Show", "&Show Column", 4, -1},
    {"ActionFormatCol6Show", "&Show Column", 5, -1},
    {"ActionFormatCol7Show", "&Show Column", 6, -1},
};

// Submenu titles indexed by column 0 to 6. The column field of each kColumnActions entry indexes
// this array. UpdateFormatActions later replaces these titles with the model's header texts.
const char *const kColumnMenus[7] = {"&Name Column",  "&Value Column", "&Start Column",
                                     "Si&ze Column",  "&Type Column",  "&Color Column",
                                     "C&omment Column"};

} // namespace

// Every action shares one slot, which reads the column and code back from the dynamic properties
// set here. This must run before the first GetDisplayFormatMenu call, because that menu is built
// only once from formatActions.
void RTemplateView::CreateFormatActions()
{
    for (const ColumnActionSpec &spec : kColumnActions) {
        auto *a = new QAction(QString::fromLatin1(spec.text), this);
        a->setObjectName(QString::fromLatin1(spec.name));
        a->setCheckable(true);
        a->setProperty("column", spec.column);
        a->setProperty("code", spec.code);
        connect(a, &QAction::triggered, this, &RTemplateView::On_FormatAction_triggered);
        formatActions << a;
    }
}

// Only the pointers are kept, so the host's arrays must outlive the view or be replaced by a later
// call. Widths are applied at once when a width array and a positive count are given.
void RTemplateView::SetColumnState(int count, int32_t *widths, int32_t *formats,
                                   int32_t *startMode, int32_t *selectBy, int32_t *wheelSelects,
                                   int32_t *locals)
{
    columnCount = count;
    columnWidths = widths;
    columnFormats = formats;
    startAddressMode = startMode;
    showLocals = locals;
    SetSelectionSettings(selectBy, wheelSelects);
    if (widths && count > 0)
        ApplyColumnWidths(count);
}

// A stored width of -1 leaves that section at its current size. The loop also stops at the
// header's section count, so a longer array is never read past the columns that exist.
void RTemplateView::ApplyColumnWidths(int count)
{
    if (!columnWidths)
        return;
    QHeaderView *header = horizontalHeader();
    for (int i = 0; i < count && i < header->count(); ++i)
        if (columnWidths[i] != -1)
            header->resizeSection(i, columnWidths[i]);
    if (count >= 4)
        ApplyHiddenColumns();
}

// Columns 0 and 1 always count as shown, as does every column when no format array is set. A
// format of -1 is treated as unset and shown. Otherwise bit 0x8000 marks the column hidden: 0x8002
// is hidden with format 2, while 2 is shown.
bool RTemplateView::IsColumnShown(int column) const
{
    if (!columnFormats || column < 2)
        return true;
    return columnFormats[column] == -1 || !(columnFormats[column] & 0x8000);
}

// Only columns 2 to 6 can be hidden. SetColumnVisible runs only where the view disagrees with the
// stored flag, that is, where isColumnHidden equals the wanted shown state.
void RTemplateView::ApplyHiddenColumns()
{
    for (int c = 2; c <= 6 && c < horizontalHeader()->count(); ++c) {
        const bool shown = IsColumnShown(c);
        if (isColumnHidden(c) == shown)
            SetColumnVisible(c, shown);
    }
}

// When showing, the stored width is restored. A width of 0 becomes 100, and a width of -1 or a
// missing width array leaves the section at its current size.
void RTemplateView::SetColumnVisible(int column, bool shown)
{
    if (!shown) {
        setColumnHidden(column, true);
        return;
    }
    setColumnHidden(column, false);
    int width = columnWidths ? columnWidths[column] : -1;
    if (width == 0)
        width = 100;
    if (width > 0 && horizontalHeader()->sectionSize(column) != width)
        horizontalHeader()->resizeSection(column, width);
}

// The menu is cached after the first build, so actions created later never appear in it.
QMenu *RTemplateView::GetDisplayFormatMenu()
{
    if (formatMenu)
        return formatMenu;
    formatMenu = new QMenu(QStringLiteral("Column &Display Format"), this);
    QMenu *columns[7];
    for (int c = 0; c < 7; ++c)
        columns[c] = formatMenu->addMenu(QString::fromLatin1(kColumnMenus[c]));
    QMenu *startModes = nullptr;
    for (QAction *a : formatActions) {
        const int column = a->property("column").toInt();
        const int code = a->property("code").toInt();
        QMenu *into = columns[column];
        // Start-address actions go into one submenu under the Start column. It is created, after a
        // separator, when the first such action arrives.
        if (code <= -10) {
            if (!startModes) {
                columns[2]->addSeparator();
                startModes = columns[2]->addMenu(QStringLiteral("&Start Addresses"));
            }
            into = startModes;
        } else if (code == -1) {
            into->addSeparator();
        }
        into->addAction(a);
    }
    formatMenu->addSeparator();
    AddSelectByMenu(formatMenu);
    return formatMenu;
}

// The first loop renames the top-level column submenus after the model's headers and hides those
// past the model's column count. It stops at the separator that precedes the select-by entries.
void RTemplateView::UpdateFormatActions()
{
    if (!formatMenu || !columnFormats)
        return;
    const int count = tableModel->columnCount();
    int c = 0;
    for (QAction *entry : formatMenu->actions()) {
        if (entry->isSeparator() || c >= 7)
            break;
        entry->setText(tableModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() +
                       QStringLiteral(" Column"));
        entry->setVisible(c < count);
        ++c;
    }
    // Format checks compare only the low 15 bits, so a stored 0x8006 checks Decimal/Hex even while
    // the column is hidden.
    for (QAction *a : formatActions) {
        const int column = a->property("column").toInt();
        const int code = a->property("code").toInt();
        if (code == -1)
            a->setChecked(IsColumnShown(column));
        else if (code <= -10)
            a->setChecked(startAddressMode && *startAddressMode == -10 - code);
        else
            a->setChecked(columnFormats[column] != -1 &&
                          (columnFormats[column] & 0x7fff) == code);
    }
    UpdateSelectByActions();
}

void RTemplateView::On_Header_customContextMenuRequested(const QPoint &pos)
{
    GetDisplayFormatMenu();
    // Check states are refreshed after the build and before the popup, so the menu opens showing
    // the current formats.
    UpdateFormatActions();
    formatMenu->popup(horizontalHeader()->mapToGlobal(pos));
}

void RTemplateView::On_FormatAction_triggered(bool checked)
{
    auto *a = qobject_cast<QAction *>(sender());
    if (!a)
        return;
    const int column = a->property("column").toInt();
    const int code = a->property("code").toInt();
    // A start mode change refreshes the view but returns without emitting
    // OnUpdateAllTemplateResults.
    if (code <= -10) {
        if (startAddressMode) {
            *startAddressMode = -10 - code;
            Refresh();
        }
        return;
    }
    if (!columnFormats)
        return;
    int32_t &f = columnFormats[column];
    // An unset -1 is normalised to 0 first, so that setting or clearing 0x8000 never acts on all
    // bits set.
    if (code == -1) {
        if (f == -1)
            f = 0;
        f = checked ? (f & ~0x8000) : (f | 0x8000);
        SetColumnVisible(column, checked);
    } else {
        // Choosing a format keeps the hidden bit. For example, f = 0x8001 and Hex (2) gives
        // 0x8002, while f = -1 and Hex gives 2.
        const int32_t hidden = f == -1 ? 0 : (f & 0x8000);
        f = hidden | code;
    }
    Refresh();
    emit OnUpdateAllTemplateResults(0, this);
}
