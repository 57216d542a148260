/*
 * Shows either a template's variable rows or a fixed list of built-in rows that decode the bytes
 * at the caret as many types. SetAutoMode swaps between the base view's model and RAutoTableModel,
 * whose cells, flags and edits all call back into the view. The view keeps a buffer of bytes read
 * at the inspected position, reread lazily once Refresh or a mode switch marks it stale. Edits
 * parse the cell text and overwrite, insert or delete document bytes, and moving the current row
 * selects that row's bytes in the page. The flags navigating, movingCaret and applyingEdit keep
 * these paths from re-entering one another, and in template mode a stale inspector template is
 * rerun from a posted timer.
 */
#include "results/RTemplateAutoView.h"

#include "base/text/RGuid.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "datatools/RDisassembler.h"
#include "document/RFile.h"
#include "document/RTextConvert.h"
#include "document/RUndoLog.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "ui/RWidgetText.h"
#include "widgets/RStyle.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Names and sizes of the typed kinds 0..17.
const char *const kAutoKindNames[18] = {
    "Signed Byte",  "Unsigned Byte", "Signed Short",   "Unsigned Short", "Signed Int",
    "Unsigned Int", "Signed Int64",  "Unsigned Int64", "Float",          "Double",
    "DOSDATE",      "DOSTIME",       "FILETIME",       "OLETIME",        "time_t",
    "Half Float",   "time64_t",      "Opcode"};
// These byte widths by kind are used both to format a value and to size its selection and edit.
// For example, kind 6 needs 8 bytes, so with fewer bytes left before the document end it shows
// nothing.
const int kAutoKindSizes[18] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8, 2, 2, 8, 8, 4, 2, 8, 4};

// Indexed by the sub-kind of the opcode rows; indexes 0 and 1 have empty names.
const char *const kProcessorNames[6] = {"", "", "X86-32", "X86-64", "ARM-32", "ARM-64"};

// Undo kinds of inspector edits.
enum { kUndoOverwrite = 6, kUndoInsert = 23, kUndoDelete = 24 };

RPageHost *AutoHost()
{
    return RPageHost::Get();
}

} // namespace

// ---- model

int RAutoTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : view->AutoRowCount();
}

int RAutoTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant RAutoTableModel::data(const QModelIndex &index, int role) const
{
    // Without a current page every cell is empty.
    if (!index.isValid() || !AutoHost()->CurrentPage())
        return {};
    switch (role) {
    case Qt::TextAlignmentRole:
        // 1 is Qt::AlignLeft, so every cell is left-aligned.
        return 1;
    case Qt::EditRole:
        // Only the Value column gives an edit text, which starts the editor on the shown value.
        if (index.column() != 1)
            return {};
        return view->GetAutoCellText(1, index.row());
    case Qt::DisplayRole:
        return view->GetAutoCellText(index.column(), index.row());
    default:
        return {};
    }
}

bool RAutoTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole || !AutoHost()->CurrentPage())
        return false;
    // The column is passed on as is; SetAutoCellText refuses any column but 1.
    return view->SetAutoCellText(index.column(), index.row(), value.toString());
}

QVariant RAutoTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    if (section == 0)
        return QStringLiteral("Type");
    if (section == 1)
        return QStringLiteral("Value");
    return {};
}

Qt::ItemFlags RAutoTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.isValid() && view->IsRowEditable(1, index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

QModelIndex RAutoTableModel::buddy(const QModelIndex &index) const
{
    // Editing started on a Type cell opens the Value cell of the same row.
    return index.isValid() ? this->index(index.row(), 1) : index;
}

// ---- delegate

RAutoItemDelegate::RAutoItemDelegate(RTemplateAutoView *view)
    : RTableViewDelegate(view), autoView(view)
{}

void RAutoItemDelegate::drawDisplay(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QRect &rect, const QString &text) const
{
    // An empty cell draws nothing, not even its selection fill.
    if (text.isEmpty())
        return;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    if (option.state & QStyle::State_Selected) {
        painter->fillRect(rect, option.palette.brush(group, QPalette::Highlight));
        painter->setPen(option.palette.color(group, QPalette::HighlightedText));
    } else {
        painter->setPen(option.palette.color(group, QPalette::Text));
    }
    QString shown = text;
    shown.replace(QChar(0x2028), QChar(0x0001));
    painter->setFont(option.font);
    // Text starts 2 pixels in from the left edge and is elided to the remaining width.
    const QRect area = rect.adjusted(2, 0, 0, 0);
    shown = ElideText(shown, option.font, area.width());
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void RAutoItemDelegate::drawFocus(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QRect &rect) const
{
    // The focus rectangle is drawn only when selecting by cells.
    if (autoView->SelectsByCells())
        RTableViewDelegate::drawFocus(painter, option, rect);
}

QWidget *RAutoItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &index) const
{
    const int row = index.row();
    QString mask;
    // The editor's input mask follows the row's kind; a row out of range gets an empty mask.
    if (row >= 0 && row < autoView->AutoRowCount())
        mask = RTemplateView::ValueInputMask(autoView->RowKind(row));
    return RTemplateView::CreateValueLineEdit(parent, mask);
}

// ---- view

RTemplateAutoView::RTemplateAutoView(QWidget *parent) : RTemplateView(parent)
{
    // The disassembler comes with the first opcode row read: opening it
    // loads the disassembly library, which start-up does not need.
    for (int kind = 0; kind <= 14; ++kind)
        rowKinds.Append(kind);
    // The inserts and appends give, from row 0: Binary, kinds 0 to 9, Half Float (15), String,
    // kinds 10 to 14, time64_t (16) and GUID, twenty rows in all. One Opcode row per processor
    // from DISASM_X86_32 to DISASM_ARM_64 follows them.
    rowKinds.Insert(10, KindString);
    rowKinds.Insert(10, 15);
    rowKinds.Append(16);
    rowKinds.Insert(0, KindBinary);
    rowKinds.Append(KindGuid);
    // Every row before the opcode rows gets sub-kind 0, so both lists stay aligned by index.
    while (rowSubKinds.GetCount() < rowKinds.GetCount())
        rowSubKinds.Append(0);
    for (int sub = DISASM_X86_32; sub <= DISASM_ARM_64; ++sub) {
        rowKinds.Append(KindOpcode);
        rowSubKinds.Append(sub);
    }
}

RTemplateAutoView::~RTemplateAutoView()
{
    // Null when no opcode row was ever read or sized.
    delete disassembler;
}

TFormEdit *RTemplateAutoView::CurrentPage() const
{
    return AutoHost()->CurrentPage();
}

void RTemplateAutoView::SetAutoMode(int on)
{
    // Normalized so any nonzero value counts as the same mode and does not reinstall the model.
    on = on ? 1 : 0;
    if (autoMode == on)
        return;
    autoMode = on;
    if (on)
        InstallAutoModel();
    else
        InstallTemplateRows();
}

// Both models live as long as the view: the base view keeps working on
// its own model while the built-in rows are shown.
void RTemplateAutoView::InstallAutoModel()
{
    // Created once and kept; as children of the view they are deleted with it.
    if (!autoModel) {
        autoModel = new RAutoTableModel(this);
        autoModel->setParent(this);
        autoDelegate = new RAutoItemDelegate(this);
        autoDelegate->setParent(this);
    }
    // The base delegate is remembered so InstallTemplateRows can put it back.
    templateDelegate = itemDelegate();
    // setModel gives the view a new selection model; the old one is deleted once control returns
    // to the event loop.
    QItemSelectionModel *oldSelection = selectionModel();
    setModel(autoModel);
    setItemDelegate(autoDelegate);
    if (oldSelection && oldSelection != selectionModel())
        oldSelection->deleteLater();
    // Connected on each install because the selection model is new each time.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &RTemplateAutoView::On_AutoCurrentChanged);
    // Forces the next cell read to fetch bytes again.
    bufferStale = 1;
    if (columnWidths)
        ApplyColumnWidths(2);
}

void RTemplateAutoView::InstallTemplateRows()
{
    QItemSelectionModel *oldSelection = selectionModel();
    // The base view's own model comes back, with the base slot following its current row.
    setModel(TableModel());
    if (templateDelegate)
        setItemDelegate(templateDelegate);
    if (oldSelection && oldSelection != selectionModel())
        oldSelection->deleteLater();
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            &RTemplateView::On_CurrentChanged);
    if (columnWidths)
        ApplyColumnWidths(2);
}

void RTemplateAutoView::SetSource(TFormEdit *p, RCompile *r, int set)
{
    if (!autoMode) {
        RTemplateView::SetSource(p, r, set);
        return;
    }
    // In auto mode the base view runs nothing: the source is only recorded and the built-in rows
    // refresh.
    page = p;
    document = p ? p->GetFile() : nullptr;
    results = r;
    rowSet = set;
    Refresh();
}

void RTemplateAutoView::SetEditorPosition(TFormEdit *p, int endian)
{
    // The built-in rows move no caret of their own: after their Goto they
    // follow the caret to the new place.
    if (movingCaret || (navigating && !autoMode))
        return;
    // The inspected place is the selection start, else the caret. key records the selection start
    // only in template mode: with the caret at 100 and then bytes selected from 100, position
    // stays 100 but key goes from 0 to 100, so only the template rows refresh.
    Rint64 position = 0, key = 0;
    if (p) {
        const Rint64 selected = p->GetSelectionSize();
        position = selected > 0 ? p->GetSelectionStart() : p->GetCursorPosition();
        if (selected > 0 && !autoMode)
            key = p->GetSelectionStart();
    }
    // Nothing refreshes when page, place, endianness and key are all unchanged.
    if (p == inspectedPage && position == inspectedPosition && endian == inspectedEndian &&
        key == selectionKey)
        return;
    inspectedPage = p;
    inspectedPosition = position;
    inspectedEndian = endian;
    selectionKey = key;
    Refresh();
}

void RTemplateAutoView::Refresh()
{
    if (!autoMode) {
        RTemplateView::Refresh();
        // The template runs again before the next paint, never while the
        // model is being read.
        if (inspectorMode && inspectorStale && results && page && !rerunPosted) {
            // rerunPosted keeps at most one rerun waiting.
            rerunPosted = 1;
            QTimer::singleShot(0, this, &RTemplateAutoView::On_RerunInspector);
        }
        return;
    }
    ++refreshCount;
    // While SetAutoCellText writes, every refresh, its own included, is posted to the event loop
    // instead, at most once while refreshPosted is set, so the model is never reset inside its own
    // setData.
    if (applyingEdit) {
        if (!refreshPosted) {
            refreshPosted = 1;
            QTimer::singleShot(0, this, &RTemplateView::On_Refresh);
        }
        return;
    }
    bufferStale = 1;
    const QModelIndex current = currentIndex();
    autoModel->Reset();
    // The current cell is restored after the reset with navigating set, so On_AutoCurrentChanged
    // does not move the page's caret. The earlier value is put back for nested calls.
    if (current.isValid() && current.row() < autoModel->rowCount()) {
        const int old = navigating;
        navigating = 1;
        const QModelIndex again = autoModel->index(current.row(), current.column());
        selectionModel()->setCurrentIndex(again, QItemSelectionModel::NoUpdate);
        // The reset dropped the highlight of the current row as well.
        selectionModel()->select(again, SelectsByCells() ? QItemSelectionModel::ClearAndSelect
                                                         : QItemSelectionModel::ClearAndSelect |
                                                               QItemSelectionModel::Rows);
        navigating = old;
    }
}

void RTemplateAutoView::On_RerunInspector()
{
    // Cleared first so that a later Refresh may post again.
    rerunPosted = 0;
    // Fresh results were bound meanwhile: nothing to run again.
    if (autoMode || !inspectorMode || !inspectorStale || !results || !page || !results->HasRun)
        return;
    // Another operation owns the progress: try again once it is done.
    RProgress *gui = RProgress::GetGui();
    // Retried every 50 ms while another operation runs.
    if (gui && gui->IsRunning()) {
        rerunPosted = 1;
        QTimer::singleShot(50, this, &RTemplateAutoView::On_RerunInspector);
        return;
    }
    ++rerunCount;
    // The expansion is saved before the rows are dropped, and discarded once the new rows are
    // built from the fresh run.
    RVariableRows::SaveViewExpansion(results, rowSet);
    // The rerun frees the variables the rows point into: drop the rows
    // first, so nothing (a paint while the run keeps the window alive)
    // reads a freed variable, and build them anew afterwards.
    RVariableRows::ClearRows(RVariableRows::GetRowList(results, rowSet));
    // An operation of our own around the quiet rerun keeps Escape working
    // on a template that loops.
    RProgress *progress = RProgress::Begin(-1);
    RVariableRows::ExecuteOnFile(results, nullptr, page, 2);
    if (progress)
        progress->End();
    RVariableRows::BuildRowList(results, rowSet, 1, 0, 1);
    RVariableRows::ClearSavedExpansion(results);
    inspectorStale = 0;
    const int old = navigating;
    navigating = 1;
    // navigating stops SetEditorPosition from following the caret while the rows are rebuilt.
    RTemplateView::Refresh();
    navigating = old;
}

void RTemplateAutoView::focusInEvent(QFocusEvent *event)
{
    if (!autoMode) {
        RTemplateView::focusInEvent(event);
        return;
    }
    // Auto mode skips the base handler: it only reports the focus reason and repaints.
    emit OnFocus(event->reason());
    viewport()->update();
}

// In a narrow dock the built-in rows would otherwise jump sideways to the
// Value column whenever the current row changes, hiding the type names.
void RTemplateAutoView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!autoMode) {
        RTemplateView::scrollTo(index, hint);
        return;
    }
    const int x = horizontalScrollBar()->value();
    RTemplateView::scrollTo(index, hint);
    horizontalScrollBar()->setValue(x);
}

// ---- cells

void RTemplateAutoView::ReadBytes()
{
    // Repeated cell reads share one fetch until something marks the buffer stale. On another page
    // the flag stays set, so the read happens once that page is current again.
    if (!bufferStale)
        return;
    TFormEdit *p = inspectedPage;
    if (!p) {
        // With no inspected page, no bytes are read.
        bufferCount = 0;
        bufferStale = 0;
        return;
    }
    // A grid left on another page keeps what it read last.
    if (p != CurrentPage())
        return;
    RFile *doc = p->GetFile();
    Rint64 got = 0;
    // A position at or past the document end reads nothing, so every value cell goes empty.
    if (doc && inspectedPosition >= 0 && inspectedPosition < doc->Size()) {
        got = doc->ReadBytes(inspectedPosition, BufferRead, buffer);
        ++readCount;
    }
    // A failed read counts as zero bytes. Two zero bytes follow the data, so buffer must hold
    // BufferRead plus 2 bytes.
    bufferCount = int32_t(got < 0 ? 0 : got);
    buffer[bufferCount] = 0;
    buffer[bufferCount + 1] = 0;
    bufferStale = 0;
}

QString RTemplateAutoView::GetAutoTypeText(int row) const
{
    if (row < 0 || row >= rowKinds.GetCount())
        return QString();
    const int kind = rowKinds.Items[row];
    switch (kind) {
    case KindBinary:
        return QStringLiteral("Binary");
    case KindGuid:
        return QStringLiteral("GUID");
    case KindString:
        return QStringLiteral("String");
    // The opcode row's name comes from its processor sub-kind; index 5 gives "Opcode (ARM-64)".
    case KindOpcode:
        return QStringLiteral("Opcode (") +
               QString::fromLatin1(kProcessorNames[rowSubKinds.Items[row]]) + QLatin1Char(')');
    default:
        // Kinds outside the name table get an empty name.
        return kind >= 0 && kind < 18 ? QString::fromLatin1(kAutoKindNames[kind]) : QString();
    }
}

QString RTemplateAutoView::GetAutoCellText(int column, int row)
{
    if (row < 0 || row >= rowKinds.GetCount())
        return QString();
    if (column == 0)
        return GetAutoTypeText(row);
    if (column != 1)
        return QString();
    ReadBytes();
    // With no bytes read, every value cell is empty.
    if (bufferCount <= 0)
        return QString();
    const int kind = rowKinds.Items[row];
    switch (kind) {
    case KindOpcode: {
        // One disassembler serves all opcode rows, so processor and endianness are set again
        // before each decode. The address comes from the page's mapping of the inspected position.
        if (!disassembler)
            disassembler = new RDisassembler(rowSubKinds.Items[row]);
        disassembler->SetProcessor(rowSubKinds.Items[row], inspectedEndian);
        TFormEdit *p = inspectedPage;
        const Rint64 address = p ? p->PositionToAddress(inspectedPosition) : 0;
        return disassembler->GetInstructionText(buffer, size_t(bufferCount), uint64_t(address));
    }
    case KindBinary:
        // Only the first byte is shown, as binary digits.
        return FormatTypedValueString(0, buffer, 1, false, DISPLAY_FORMAT_BINARY, false,
                                      RRowTexts::HexStyle());
    case KindGuid:
        // A GUID needs 16 bytes; with fewer, nothing is shown.
        return bufferCount >= 16 ? GuidToString(buffer) : QString();
    case KindString: {
        TFormEdit *p = CurrentPage();
        // Without a current page, character set index 1 and slot 0 are used. The string runs to
        // the first zero byte or to the end of what was read.
        const int charSet = p ? p->GetCharSetIndex() : 1;
        const int slot = p ? p->GetEndian() : 0;
        const int length =
            int(strnlen(reinterpret_cast<const char *>(buffer), size_t(bufferCount)));
        return CharsetBytesToString(reinterpret_cast<const char *>(buffer), charSet, length, slot);
    }
    default: {
        // Kind 17 and above, or too few bytes for the kind's width, give no text.
        if (kind < 0 || kind >= 17 || bufferCount < kAutoKindSizes[kind])
            return QString();
        // The Value column's chosen format, taken from its low 15 bits, is used when set;
        // otherwise -1. An inspectedEndian of 1 passes true as the byte-order flag.
        const int format =
            columnFormats && columnFormats[1] != -1 ? (columnFormats[1] & 0x7fff) : -1;
        return FormatTypedValueString(kind, buffer, kAutoKindSizes[kind], inspectedEndian == 1,
                                      format, true, RRowTexts::HexStyle());
    }
    }
}

int RTemplateAutoView::GetRowByteCount(int row)
{
    if (row < 0 || row >= rowKinds.GetCount())
        return 0;
    const int kind = rowKinds.Items[row];
    switch (kind) {
    case KindBinary:
        // The binary row covers a single byte.
        return 1;
    case KindGuid:
        return 16;
    case KindString:
        ReadBytes();
        // A string's length runs up to its first zero byte, so it is 0 when the first byte is
        // zero.
        return int(strnlen(reinterpret_cast<const char *>(buffer), size_t(qMax(bufferCount, 0))));
    case KindOpcode:
        ReadBytes();
        if (bufferCount <= 0)
            return 0;
        if (!disassembler)
            disassembler = new RDisassembler(rowSubKinds.Items[row]);
        disassembler->SetProcessor(rowSubKinds.Items[row], inspectedEndian);
        // An opcode row's size is the length of the instruction decoded there.
        return disassembler->GetInstructionSize(buffer, size_t(bufferCount));
    default:
        return kind >= 0 && kind < 18 ? kAutoKindSizes[kind] : 0;
    }
}

bool RTemplateAutoView::IsRowEditable(int column, int row)
{
    if (column != 1 || row < 0 || row >= rowKinds.GetCount() || !inspectedPage ||
        inspectedPage != CurrentPage())
        return false;
    ReadBytes();
    if (rowKinds.Items[row] == KindOpcode)
        return false;
    // A string row never needs more bytes than were read, so it is editable whenever any byte was
    // read. Other rows need all their bytes; a GUID row, for example, needs 16.
    return bufferCount > 0 && bufferCount >= GetRowByteCount(row);
}

void RTemplateAutoView::ReportWrite(Rint64 written, int undoKind)
{
    // Failed or empty writes report nothing.
    if (written <= 0)
        return;
    const QString name = QStringLiteral("Edited");
    AutoHost()->ShowStatusMessage(RFile::FormatSizeText(&name, written, 0));
    RFile *doc = inspectedPage ? inspectedPage->GetFile() : nullptr;
    RUndoLog *log = doc ? doc->UndoLog() : nullptr;
    if (log && log->IsCurrentKind(undoKind))
        log->SetOperationKind(undoKind);
}

bool RTemplateAutoView::SetAutoCellText(int column, int row, const QString &text)
{
    if (column != 1 || row < 0 || row >= rowKinds.GetCount())
        return false;
    TFormEdit *p = inspectedPage;
    if (!p || p != CurrentPage())
        return false;
    ReadBytes();
    const int kind = rowKinds.Items[row];
    const int byteCount = GetRowByteCount(row);
    // fits means every byte of the row lies in what was read.
    const bool fits = bufferCount > 0 && bufferCount >= byteCount;
    // A string may grow or shrink the document; every other row writes
    // exactly its own bytes, which must all lie in the document.
    const bool goAhead =
        kind == KindString || (fits && (!text.isEmpty() || kind == KindBinary || kind == KindGuid));
    bool changed = false;
    // Empty text goes on only for string, binary and GUID rows, and a string row goes ahead even
    // when nothing fits. Opcode rows and unchanged text write nothing.
    if (kind != KindOpcode && goAhead && text != GetAutoCellText(1, row)) {
        // Held for the whole write, so every Refresh the change causes is posted rather than run
        // at once.
        applyingEdit = 1;
        RFile *doc = p->GetFile();
        if (kind == KindString) {
            changed = WriteStringValue(row, text) > 0;
        } else {
            // 16 bytes hold a GUID, the widest of these rows.
            uint8_t bytes[16] = {};
            int size = 0;
            int parsed;
            if (kind == KindBinary)
                parsed = ParseTypedValue(text, 1, bytes, &size, false, DISPLAY_FORMAT_BINARY);
            else if (kind == KindGuid)
                parsed = StringToGuid(text, bytes);
            else
                parsed = ParseTypedValue(text, kind, bytes, &size, inspectedEndian == 1,
                                         DISPLAY_FORMAT_DECIMAL);
            // A parser result of -2 means out of range and any other nonzero result means
            // unreadable; both leave the document untouched.
            if (parsed == -2) {
                AutoHost()->ShowStatusWarning(QStringLiteral("Value out of range '") + text +
                                              QStringLiteral("'."));
            } else if (parsed != 0) {
                AutoHost()->ShowStatusWarning(QStringLiteral("Invalid value '") + text +
                                              QStringLiteral("'."));
            } else if (doc) {
                // Exactly byteCount bytes are overwritten at the inspected position.
                const Rint64 written =
                    doc->OverwriteBytes(inspectedPosition, byteCount, bytes, 0, RFile::UndoSingle);
                ReportWrite(written, kUndoOverwrite);
                changed = written > 0;
            }
        }
        // Runs after any attempt, even one that was refused.
        AutoHost()->UpdateStatusValue(p);
        Refresh();
        applyingEdit = 0;
    }
    // Focus returns to the grid and the edited cell becomes current again, even when nothing was
    // written.
    setFocus(Qt::OtherFocusReason);
    if (autoMode)
        setCurrentIndex(autoModel->index(row, column));
    return changed;
}

int RTemplateAutoView::WriteStringValue(int, const QString &text)
{
    TFormEdit *p = inspectedPage;
    RFile *doc = p ? p->GetFile() : nullptr;
    if (!doc)
        return -1;
    const int charSet = p->GetCharSetIndex();
    const int slot = p->GetEndian();
    // The bytes shown, as they lie in the document: re-encoding the shown
    // text could change their count where the set cannot map a byte.
    const int len =
        int(strnlen(reinterpret_cast<const char *>(buffer), size_t(qMax(bufferCount, 0))));
    const uint8_t *old = buffer;
    int n = 0;
    // n is the encoded length; old holds the len bytes that were read.
    std::unique_ptr<uint8_t[]> encoded(StringToCharsetBytes(text, charSet, slot, &n, false));
    const uint8_t *fresh = encoded.get();
    const Rint64 at = inspectedPosition;

    if (p->IsInsertMode()) {
        // Insert mode keeps the longest common ending and replaces only what comes before it. With
        // "cat" becoming "brat", tail is 2 ("at"), so 1 byte is deleted and the 2 bytes "br" are
        // inserted.
        int tail = 0;
        while (tail < n && tail < len && old[len - 1 - tail] == fresh[n - 1 - tail])
            ++tail;
        // When the new bytes are the end of the old ones, only the leading bytes go: "hello"
        // becoming "llo" deletes 2 bytes.
        if (tail == n && n < len) {
            const Rint64 removed = doc->DeleteBytes(at, len - n, RFile::UndoSingle);
            ReportWrite(removed, kUndoDelete);
            return removed > 0 ? 1 : -1;
        }
        Rint64 removed = 0;
        if (len - tail > 0) {
            removed = doc->DeleteBytes(at, len - tail, RFile::UndoSingle);
            // A failed delete stops before anything is inserted.
            if (removed <= 0)
                return -1;
        }
        const Rint64 inserted = doc->InsertBytes(
            at, n - tail, fresh, 0, removed > 0 ? RFile::UndoCompound : RFile::UndoSingle);
        ReportWrite(inserted > 0 ? inserted : removed, kUndoInsert);
        return inserted > 0 || removed > 0 ? 1 : -1;
    }
    // At the same length only the bytes up to the last differing one are written: "abcd" becoming
    // "abXd" writes 3 bytes. Identical bytes return 0 and write nothing.
    if (n == len) {
        int last = n - 1;
        while (last >= 0 && old[last] == fresh[last])
            --last;
        if (last < 0)
            return 0;
        const Rint64 written = doc->OverwriteBytes(at, last + 1, fresh, 0, RFile::UndoSingle);
        ReportWrite(written, kUndoOverwrite);
        return written > 0 ? 1 : -1;
    }
    // Overwrite mode never grows the document: the new string must end inside it.
    if (at + n > doc->Size()) {
        AutoHost()->ShowStatusWarning(QStringLiteral(
            "Editing string would cause file to be expanded. Enter insert mode to edit."));
        return -1;
    }
    std::vector<uint8_t> bytes(fresh, fresh + n);
    // A shorter string is padded with zeros to the old length, so no old characters remain after
    // it. A longer one gets a closing zero when the old length is at most 254 and a byte follows
    // the new text: "ab" becoming "abc" at position 0 of a 10-byte document writes 4 bytes.
    if (n < len) {
        bytes.resize(size_t(len), 0);
    } else if (len <= 254 && at + n < doc->Size()) {
        bytes.push_back(0);
    }
    const Rint64 written =
        doc->OverwriteBytes(at, Rint64(bytes.size()), bytes.data(), 0, RFile::UndoSingle);
    ReportWrite(written, kUndoOverwrite);
    // Returns 1 for a change, 0 for nothing to write and -1 for a failure; the caller counts only
    // 1 as changed.
    return written > 0 ? 1 : -1;
}

void RTemplateAutoView::On_AutoCurrentChanged(const QModelIndex &current, const QModelIndex &)
{
    TFormEdit *p = CurrentPage();
    // Only a row change made in the focused grid moves the caret; navigating marks the changes the
    // view makes itself.
    if (!p || !hasFocus() || navigating || !current.isValid())
        return;
    // The inspected bytes belong to the page the grid last followed.
    if (inspectedPage && inspectedPage != p)
        return;
    ReadBytes();
    const int count = GetRowByteCount(current.row());
    // The row's bytes are selected only when all of them were read: an Int64 row with 5 bytes left
    // selects nothing and shows the caret.
    const bool selects = bufferCount > 0 && bufferCount >= count;
    // movingCaret makes SetEditorPosition ignore the caret moves below, so the grid does not
    // refresh and reread because of its own moves.
    movingCaret = 1;
    // The selected bytes stand for the caret; without them it shows again.
    p->SetCursorVisible(!selects || count == 0);
    p->SetSelection(inspectedPosition, selects ? count : 0, 1);
    p->SetCursorPosition(inspectedPosition, RNavReason::Plain);
    // The selection is set again after SetCursorPosition, so it is what remains once the caret has
    // moved.
    if (selects)
        p->SetSelection(inspectedPosition, count, 1);
    movingCaret = 0;
}
