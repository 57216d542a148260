/*
 * Shows the current page's comparison as a grid of records (match, difference, or bytes in one
 * document only) beside a painted overview of both documents, and moves both pages to whichever
 * record the user selects. Every value is read from the page's RCompare under its recursive lock,
 * and GetCompareIndex translates between grid rows and record indexes according to the header's
 * sort section and order. m_updating is raised whenever the panel itself moves the grid or the
 * pages, so On_CurrentChanged and SyncToCursor do not echo that move back. MergeDifference edits
 * one document from the other and then turns the merged record into a match.
 */
#include "tools/TFormOutputCompare.h"

#include "analysis/RCompare.h"
#include "base/text/RFormat.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "ui/RPaintHelpers.h"
#include "ui/RWidgetState.h"
#include "ui/RWidgetText.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "document/RUndoLog.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "tools/RToolsHost.h"
#include "widgets/RSmallWidgets.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

namespace {

// Set by the constructor; the delegate and outside callers reach the panel through Get.
TFormOutputCompare *ComparePanelInstance = nullptr;

int32_t CompareColor(int slot)
{
    return RTheme::Current().GetColorValue(slot);
}

// Matches, differences and the one-side types map to three theme slots; both one-side types share
// the last.
int32_t CompareTypeColor(int type)
{
    return type == COMPARE_MATCH ? CompareColor(98)
                                 : CompareColor(type == COMPARE_DIFFERENCE ? 112 : 113);
}

// Indexed by record type, which GetCellText clamps to 0..3.
const char *const CompareTypeNames[4] = {"Match", "Difference", "Only in A", "Only in B"};

} // namespace

// ---- delegate

void RCompareItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    TFormOutputCompare *panel = TFormOutputCompare::Get();
    RCompareRecord record;
    // Only column 0 of a row that has a record gets the colour square; every other cell paints
    // through the base delegate unchanged.
    if (index.column() != 0 || !panel || !panel->RowRecord(index.row(), &record)) {
        ROutputGridDelegate::paint(painter, option, index);
        return;
    }
    // A square of the record's colour left of the text.
    const QRect r = option.rect;
    // The square is 4 pixels shorter than the row: a 20-pixel row gives a 16-pixel side, and the
    // text then starts 20 pixels right of the cell's left edge.
    const int side = r.height() - 4;
    QStyleOptionViewItem shifted = option;
    shifted.rect.setLeft(r.left() + side + 4);
    // The first call passes an invalid index over the whole cell rect, then the real index is
    // painted only in the shifted rect to the right of the square.
    ROutputGridDelegate::paint(painter, option, QModelIndex());
    ROutputGridDelegate::paint(painter, shifted, index);
    // save and restore keep DrawBox's pen and brush from carrying over to the next cell painted
    // with this painter.
    painter->save();
    DrawBox(*painter, r.left() + 2, r.top() + 2, r.left() + 2 + side + 2, r.top() + 2 + side + 2,
            CompareTypeColor(record.type), CompareColor(97), false);
    painter->restore();
}

// ---- panel

TFormOutputCompare *TFormOutputCompare::Get()
{
    return ComparePanelInstance;
}

ROutputGridState &TFormOutputCompare::Settings()
{
    return *RStateBlocks::BuiltIn<ROutputGridState>(32);
}

// Null when no page is current or that page holds no comparison; every method below checks for it.
RCompare *TFormOutputCompare::CurrentCompare()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    return page ? page->compare : nullptr;
}

TFormOutputCompare::TFormOutputCompare(QWidget *parent)
    : ROutputGridPanel(parent, "FormOutputCompare", QStringLiteral("Compare"), 32)
{
    ComparePanelInstance = this;
    passOtherKeys = true;
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    SplitterCompare = new QSplitter(Qt::Horizontal, this);
    SplitterCompare->setObjectName(QStringLiteral("SplitterCompare"));
    layout->addWidget(SplitterCompare);
    auto *left = new QFrame(SplitterCompare);
    left->setObjectName(QStringLiteral("FrameLeft"));
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    PaintBoxCompare = new RPaintBox(left);
    PaintBoxCompare->setObjectName(QStringLiteral("PaintBoxCompare"));
    LabelCompareCount = new QLabel(QStringLiteral("0"), left);
    LabelCompareCount->setObjectName(QStringLiteral("LabelCompareCount"));
    LabelCompareCount->setAlignment(Qt::AlignCenter);
    leftLayout->addWidget(PaintBoxCompare, 1);
    leftLayout->addWidget(LabelCompareCount);
    auto *right = new QFrame(SplitterCompare);
    right->setObjectName(QStringLiteral("Frame"));
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *buttons = new QHBoxLayout;
    // Creates each tool button in the right frame and appends it to the button row in call order;
    // a null icon leaves the button without one.
    auto button = [right, buttons](const char *name, const char *icon, const char *tip) {
        auto *b = new QToolButton(right);
        b->setObjectName(QString::fromLatin1(name));
        if (icon)
            b->setIcon(QIcon(QString::fromLatin1(icon)));
        b->setToolTip(QString::fromLatin1(tip));
        b->setAutoRaise(true);
        buttons->addWidget(b);
        return b;
    };
    ButtonNext = button("ButtonNext", ":/Icons/resources/MoveDown_16.png", "Next Difference");
    ButtonPrevious =
        button("ButtonPrevious", ":/Icons/resources/MoveUp_16.png", "Previous Difference");
    ButtonMergeLeft = button("ButtonMergeLeft", nullptr, "Copy Difference to File A");
    ButtonMergeRight = button("ButtonMergeRight", nullptr, "Copy Difference to File B");
    PaintBoxCompareTitle = new RPaintBox(right);
    PaintBoxCompareTitle->setObjectName(QStringLiteral("PaintBoxCompareTitle"));
    // One text line plus two pixels, the height of the single row of names drawn by
    // on_PaintBoxCompareTitle_paint.
    PaintBoxCompareTitle->setMinimumHeight(fontMetrics().height() + 2);
    buttons->addWidget(PaintBoxCompareTitle, 1);
    rightLayout->addLayout(buttons);
    GridCompare = new RTableView(right);
    GridCompare->setObjectName(QStringLiteral("GridCompare"));
    GridCompare->setAlternatingRowColors(true);
    rightLayout->addWidget(GridCompare, 1);

    const char *const columns[4] = {"&Address A Column", "&Size A Column", "Address &B Column",
                                    "Si&ze B Column"};
    // Grid columns 1 to 4 get format actions named with Col2 to Col5, each tied to column i + 1,
    // whose format GetCellText reads from the settings.
    for (int i = 0; i < 4; ++i) {
        const QString col = QStringLiteral("ActionDisplayFormatCol") + QString::number(i + 2);
        ActionFormatHex[i] = MakeAction(col + QStringLiteral("Hex"), QStringLiteral("&Hex"), true);
        ActionFormatDecimal[i] =
            MakeAction(col + QStringLiteral("Decimal"), QStringLiteral("&Decimal"), true);
        AddFormatColumn(QLatin1String(columns[i]), i + 1, ActionFormatHex[i],
                        ActionFormatDecimal[i]);
    }

    // Has to run after the four buttons exist, since it gives them their default actions.
    BindWindowActions();

    Model = SetUpGrid(GridCompare, {"Result", "Address A", "Size A", "Address B", "Size B"},
                      new RCompareItemDelegate(GridCompare), true);
    connect(GridCompare->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TFormOutputCompare::On_CurrentChanged);
    connect(GridCompare, &QAbstractItemView::activated, this, &TFormOutputCompare::On_Activated);
    // Only the first pane's width is saved; ApplySettings gives it back with -1 for the second
    // pane.
    connect(SplitterCompare, &QSplitter::splitterMoved, this,
            [this] { Settings().splitter = SplitterCompare->sizes().value(0); });
    QMetaObject::connectSlotsByName(this);
}

// Can run any number of times: the shortcut is filled in only when empty, the context and default
// action are changed only when they differ, and the action is added to the grid once, so the
// constructor, showEvent and ApplySettings all call it. A window action that cannot be found
// leaves its button without an action.
void TFormOutputCompare::BindWindowActions()
{
    // The window's four compare actions drive the buttons, and act while
    // the grid has the focus.
    const char *const windowActions[4] = {
        "ActionToolsCompareNextDifference", "ActionToolsComparePreviousDifference",
        "ActionToolsCompareMergeLeft", "ActionToolsCompareMergeRight"};
    QToolButton *const targets[4] = {ButtonNext, ButtonPrevious, ButtonMergeLeft,
                                     ButtonMergeRight};
    const char *const shortcuts[4] = {"Ctrl+Down", "Ctrl+Up", "Ctrl+Left", "Ctrl+Right"};
    for (int i = 0; i < 4; ++i) {
        QAction *a = RPageHost::Get()->WindowAction(QString::fromLatin1(windowActions[i]));
        if (!a)
            continue;
        // Only while the grid has the focus: the editor keeps these keys.
        if (a->shortcut().isEmpty())
            a->setShortcut(QKeySequence(QString::fromLatin1(shortcuts[i])));
        // With Qt::WidgetShortcut the key fires only while a widget the action is added to has the
        // focus, which is why the action is also added to the grid below.
        if (a->shortcutContext() != Qt::WidgetShortcut)
            a->setShortcutContext(Qt::WidgetShortcut);
        if (targets[i]->defaultAction() != a) {
            // setDefaultAction takes over the button's icon, so a button that already had its own
            // icon gets it back; the two merge buttons had none and show the action's icon.
            QIcon icon = targets[i]->icon();
            targets[i]->setDefaultAction(a);
            if (!icon.isNull())
                targets[i]->setIcon(icon);
        }
        if (!GridCompare->actions().contains(a))
            GridCompare->addAction(a);
    }
}

void TFormOutputCompare::showEvent(QShowEvent *event)
{
    // The window sets every action's context while it is built; the
    // compare keys are the grid's alone.
    BindWindowActions();
    QWidget::showEvent(event);
}

void TFormOutputCompare::On_GridCompare_Refresh()
{
    // Raising m_updating during the reset keeps any current-cell changes the reset causes from
    // moving the pages through On_CurrentChanged.
    ++m_updating;
    Model->Reset();
    --m_updating;
    PaintBoxCompare->update();
    PaintBoxCompareTitle->update();
    RCompare *c = CurrentCompare();
    int count = 0;
    if (c) {
        std::lock_guard<std::recursive_mutex> guard(c->lock);
        count = c->GetRecordCount();
    }
    // A comparison without records shows an empty label rather than 0.
    LabelCompareCount->setText(count > 0 ? QString::number(count) : QString());
}

// With inverse 0 this turns a grid row into a record index; with any other value it turns a record
// index back into a grid row. Header sections 0, 2 and 4 sort through the comparison's sorted
// index with keys 1, 2 and 3; any other section keeps record order, and descending order mirrors
// the position. With 10 records sorted descending on section 1, row 0 maps to record 9 and record
// 9 back to row 0. Out-of-range input, or no comparison, returns the value unchanged.
int TFormOutputCompare::GetCompareIndex(int row, int inverse) const
{
    RCompare *c = CurrentCompare();
    if (!c)
        return row;
    std::lock_guard<std::recursive_mutex> guard(c->lock);
    const int count = c->GetRecordCount();
    if (row < 0 || row >= count)
        return row;
    const QHeaderView *header = GridCompare->horizontalHeader();
    const int section = header->sortIndicatorSection();
    const bool descending = header->sortIndicatorOrder() == Qt::DescendingOrder;
    const int key = section == 0 ? 1 : section == 2 ? 2 : section == 4 ? 3 : 0;
    if (inverse == 0) {
        const int r = descending ? count - 1 - row : row;
        return key ? c->GetSortedIndex(key, r, 0) : r;
    }
    // The inverse looks up the sorted position first and mirrors after it, undoing the forward
    // order of steps.
    const int r = key ? c->GetSortedIndex(key, row, 1) : row;
    return descending ? count - 1 - r : r;
}

bool TFormOutputCompare::RowRecord(int row, RCompareRecord *out) const
{
    RCompare *c = CurrentCompare();
    if (!c)
        return false;
    std::lock_guard<std::recursive_mutex> guard(c->lock);
    if (row < 0 || row >= c->GetRecordCount())
        return false;
    // The lock is recursive, so GetCompareIndex can take it again on the same thread while it is
    // held here.
    return c->CopyRecord(GetCompareIndex(row, 0), out);
}

int TFormOutputCompare::RowCount() const
{
    RCompare *c = CurrentCompare();
    // At least one row is reported, so an empty or missing comparison still shows one blank row.
    if (!c)
        return 1;
    std::lock_guard<std::recursive_mutex> guard(c->lock);
    return std::max(1, c->GetRecordCount());
}

QString TFormOutputCompare::GetCellText(int row, int column) const
{
    RCompareRecord r;
    if (!RowRecord(row, &r))
        return QString();
    RCompare *c = CurrentCompare();
    const ROutputGridState &s = Settings();
    // Format value 1 gives plain decimal; any other value gives hex with the configured marker
    // style.
    auto number = [&s](Rint64 value, int column) {
        return s.formats[column] == 1
                   ? FormatInteger(value, DISPLAY_FORMAT_DECIMAL, false, -1)
                   : FormatInteger(value, DISPLAY_FORMAT_HEX, true,
                                   RFormatOptions::HexMarkerStyle());
    };
    auto address = [](TFormEdit *page, Rint64 position) {
        // A closed page leaves the raw document position where the address would be.
        return page ? page->PositionToAddress(position) : position;
    };
    switch (column) {
    case 0:
        return QString::fromLatin1(CompareTypeNames[qBound(0, r.type, 3)]);
    case 1:
        // Side A columns stay blank for records only in B, and side B columns blank for records
        // only in A.
        return r.type == COMPARE_ONLY_IN_B ? QString() : number(address(c->pageA, r.startA), 1);
    case 2:
        return r.type == COMPARE_ONLY_IN_B ? QString() : number(r.sizeA, 2);
    case 3:
        return r.type == COMPARE_ONLY_IN_A ? QString() : number(address(c->pageB, r.startB), 3);
    case 4:
        return r.type == COMPARE_ONLY_IN_A ? QString() : number(r.sizeB, 4);
    default:
        return QString();
    }
}

void TFormOutputCompare::SelectRecordInPages(const RCompareRecord &record)
{
    RCompare *c = CurrentCompare();
    if (!c)
        return;
    RToolsHost *host = RToolsHost::Get();
    // Synchronization is switched off while the two pages are moved, and switched back on only if
    // it was on before.
    const bool sync = host->IsSynchronize();
    if (sync)
        host->SetSynchronize(false);
    if (c->pageA) {
        c->pageA->SetSelection(record.startA, record.sizeA, 0);
        c->pageA->SetCursorPosition(record.startA, RNavReason::Plain);
    }
    if (c->pageB) {
        c->pageB->SetSelection(record.startB, record.sizeB, 0);
        c->pageB->SetCursorPosition(record.startB, RNavReason::Plain);
    }
    if (sync)
        host->SetSynchronize(true);
}

void TFormOutputCompare::On_CurrentChanged()
{
    // A grid move made by the panel itself must not move the pages a second time.
    if (m_updating)
        return;
    RCompareRecord record;
    if (RowRecord(GridCompare->currentIndex().row(), &record)) {
        // Held while the pages move so that SyncToCursor ignores the caret moves this causes.
        ++m_updating;
        SelectRecordInPages(record);
        --m_updating;
    }
    PaintBoxCompare->update();
}

void TFormOutputCompare::On_Activated(const QModelIndex &index)
{
    RCompare *c = CurrentCompare();
    if (!c)
        return;
    // Columns 0 to 2 belong to document A, columns 3 and 4 to document B.
    TFormEdit *page = index.column() <= 2 ? c->pageA : c->pageB;
    if (page)
        RToolsHost::Get()->MakeCurrent(page);
}

void TFormOutputCompare::FocusGrid()
{
    // With no current cell, setting row 0 fires currentChanged, which moves the pages; otherwise
    // the pages are moved to the existing row directly.
    if (!GridCompare->currentIndex().isValid() && Model->rowCount() > 0)
        GridCompare->setCurrentIndex(Model->index(0, 0));
    else
        On_CurrentChanged();
    activateWindow();
    FocusTableView(GridCompare);
}

void TFormOutputCompare::SyncToCursor(Rint64 position)
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    RCompare *c = CurrentCompare();
    // The panel's own selections move the carets too.
    if (m_updating || !isVisible() || !page || !c)
        return;
    if (page == c->pageA)
        SelectRowAt(position, 0);
    else if (page == c->pageB)
        SelectRowAt(position, 1);
}

void TFormOutputCompare::SelectRowAt(Rint64 position, int side)
{
    RCompare *c = CurrentCompare();
    if (!c)
        return;
    int index;
    {
        std::lock_guard<std::recursive_mutex> guard(c->lock);
        // The record index is found under the lock and only then turned into a grid row through
        // the current sort.
        index = c->FindRecordIndex(position, side, false);
    }
    if (index < 0)
        return;
    const int row = GetCompareIndex(index, 1);
    // Staying on the same row skips a needless reselect and scroll.
    if (row == GridCompare->currentIndex().row())
        return;
    // Without the guard, setCurrentIndex would move the pages back through On_CurrentChanged; the
    // current column is kept, or 0 when there is none.
    ++m_updating;
    const int column = std::max(0, GridCompare->currentIndex().column());
    GridCompare->setCurrentIndex(Model->index(row, column));
    GridCompare->scrollTo(Model->index(row, column));
    --m_updating;
    PaintBoxCompare->update();
}

void TFormOutputCompare::SelectDifference(int direction)
{
    RCompare *c = CurrentCompare();
    if (!c)
        return;
    int count;
    {
        std::lock_guard<std::recursive_mutex> guard(c->lock);
        count = c->GetRecordCount();
    }
    if (count <= 0)
        return;
    const QModelIndex current = GridCompare->currentIndex();
    // Without a current row the search starts just outside the grid: with 5 rows and direction -1
    // it starts at 5, so row 4 is the first one checked.
    int row = current.isValid() ? current.row() : direction > 0 ? -1 : count;
    // Steps row by row in grid order, skipping matches, until a non-match row is found or the end
    // is passed.
    for (row += direction; row >= 0 && row < count; row += direction) {
        RCompareRecord r;
        if (RowRecord(row, &r) && r.type != COMPARE_MATCH)
            break;
    }
    if (row < 0 || row >= count) {
        ShowStatusMessage(QStringLiteral("No more differences found."));
        return;
    }
    FocusTableView(GridCompare);
    // This move is not guarded, so On_CurrentChanged moves both pages to the difference found.
    GridCompare->setCurrentIndex(Model->index(row, std::max(0, current.column())));
    ShowStatusMessage(direction > 0 ? QStringLiteral("Selected next difference.")
                                    : QStringLiteral("Selected previous difference."));
}

// Direction 0 copies the difference into document A from B; any other direction copies it into B
// from A. Afterwards the merged stretch becomes a match in the comparison and the grid reselects
// it.
void TFormOutputCompare::MergeDifference(int direction)
{
    RCompare *c = CurrentCompare();
    if (!c)
        return;
    if (!c->pageA || !c->pageB) {
        ShowStatusWarning(QStringLiteral("Could not apply edit since one file was closed."));
        return;
    }
    RCompareRecord r;
    if (!RowRecord(GridCompare->currentIndex().row(), &r))
        return;
    if (r.type == COMPARE_MATCH) {
        ShowStatusMessage(QStringLiteral("No edit was applied since a match was selected."));
        return;
    }
    const int side = direction == 0 ? 0 : 1;
    TFormEdit *targetPage = side == 0 ? c->pageA : c->pageB;
    TFormEdit *sourcePage = side == 0 ? c->pageB : c->pageA;
    RFile *target = targetPage->GetFile();
    RFile *source = sourcePage->GetFile();
    const Rint64 targetStart = r.Start(side), targetSize = r.Size(side);
    const Rint64 sourceStart = r.Start(1 - side), sourceSize = r.Size(1 - side);
    // A record that is empty on both sides has nothing to copy.
    if (targetSize == 0 && sourceSize == 0)
        return;
    if (target->IsEditBlocked(0))
        return;
    const bool sameSize = targetSize == sourceSize;
    // A target that cannot insert bytes can only take a same-size overwrite.
    const bool fixedSize = !target->CanInsertBytes(-1);
    if (!sameSize && fixedSize) {
        // Says why (a drive's size is fixed).
        target->CanModifySize(targetSize < sourceSize, 0);
        return;
    }
    int kind;
    Rint64 done = 0;
    QString name;
    // An empty source side means the merge deletes the target's bytes; a partial delete stops
    // without a status message.
    if (sourceSize == 0) {
        // Bytes only in the target go.
        done = target->DeleteBytes(targetStart, targetSize, 1);
        if (done != targetSize)
            return;
        kind = 54;
        name = QStringLiteral("Deleted");
    } else {
        // The source's bytes through a temporary document.
        RFile *copy = NewFileObject(4, 0);
        // A null temporary document ends the merge without a message.
        if (!copy)
            return;
        // The whole range must copy, or the temporary document is deleted and a warning shown.
        const bool copied = source->CopyRangeTo(sourceStart, sourceSize, copy) == sourceSize;
        if (!copied) {
            delete copy;
            ShowStatusWarning(QStringLiteral("Could not read the bytes to copy."));
            return;
        }
        if (fixedSize) {
            // Same size into a document that cannot change its size: an
            // overwrite in place.
            QByteArray bytes(int(std::min<Rint64>(sourceSize, 1 << 30)), '\0');
            // The buffer is capped at 1 << 30 bytes, so a larger range fails this check and is
            // reported as not overwritten.
            if (sourceSize <= bytes.size() &&
                copy->ReadBytes(0, sourceSize, bytes.data()) == sourceSize)
                done = target->OverwriteBytes(targetStart, sourceSize, bytes.constData(), 0, 1);
            delete copy;
            if (done != sourceSize) {
                ShowStatusWarning(QStringLiteral("Could not overwrite the bytes of the difference."));
                return;
            }
            kind = 13;
        } else {
            QByteArray removed;
            if (targetSize > 0) {
                // Kept to put back should the insert fail.
                removed.resize(int(std::min<Rint64>(targetSize, 1 << 30)));
                // A range too large for the buffer, a short read or a short delete stops here,
                // before anything is inserted.
                if (targetSize > removed.size() ||
                    target->ReadBytes(targetStart, targetSize, removed.data()) != targetSize ||
                    target->DeleteBytes(targetStart, targetSize, 0) != targetSize) {
                    delete copy;
                    ShowStatusWarning(QStringLiteral("Could not remove the bytes of the difference."));
                    return;
                }
            }
            // The temporary document is deleted straight after the insert, whether or not the
            // insert succeeded.
            done = target->InsertFile(targetStart, sourceSize, copy, 1);
            delete copy;
            if (done != sourceSize) {
                // After a short insert the removed bytes are put back at the same start.
                if (targetSize > 0)
                    target->InsertBytes(targetStart, targetSize, removed.constData(), 0, 1);
                ShowStatusWarning(QStringLiteral("Could not insert the bytes of the difference."));
                return;
            }
            kind = 53;
        }
        name = QStringLiteral("Merged");
    }
    // The size reported is the deleted size for a deletion and the copied size otherwise.
    ShowStatusMessage(RFile::FormatSizeText(&name, sourceSize == 0 ? targetSize : sourceSize, 0));
    // The operation kind is set on the undo log after the edit, and only when the log exists.
    if (target->UndoLog())
        target->UndoLog()->SetOperationKind(kind);
    // After a deletion this is 0, leaving an empty selection at targetStart.
    const Rint64 inserted = sourceSize;
    targetPage->SetSelection(targetStart, inserted, 0);
    targetPage->SetCursorPosition(targetStart, RNavReason::Plain);
    // The edits already moved the records; the stretch now equal in
    // both documents becomes a match and joins its neighbours.
    {
        std::lock_guard<std::recursive_mutex> guard(c->lock);
        // Walks the records from targetStart on the target side in record order and stops at the
        // first one that starts elsewhere; the first non-match holding inserted bytes on both
        // sides becomes the match.
        for (int i = c->FindRecordIndex(targetStart, side, true);
             i >= 0 && i < c->GetRecordCount();) {
            RCompareRecord rec;
            if (!c->CopyRecord(i, &rec) || rec.Start(side) != targetStart)
                break;
            if (rec.type != COMPARE_MATCH && rec.Size(side) == inserted &&
                rec.Size(1 - side) == inserted) {
                c->GetRecord(i)->type = COMPARE_MATCH;
                c->NormalizeRecord(i, side, nullptr, nullptr, true);
                break;
            }
            ++i;
        }
    }
    // The refresh comes first so SelectRowAt finds the row in the model as it stands after the
    // change.
    On_GridCompare_Refresh();
    SelectRowAt(targetStart, side);
    if (c->pageA)
        c->pageA->Repaint();
    if (c->pageB)
        c->pageB->Repaint();
}

void TFormOutputCompare::on_ActionClear_triggered()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    if (!page)
        return;
    page->ClearCompare();
    page->Repaint();
    On_GridCompare_Refresh();
    RToolsHost::Get()->UpdateActions();
    ShowStatusMessage(QStringLiteral("Cleared compare."));
}

// The grid position is stored on the comparison itself, so RestoreGridState gives each page's
// comparison its own cell and scroll back.
void TFormOutputCompare::SaveGridState()
{
    RCompare *c = CurrentCompare();
    if (!c)
        return;
    c->gridHorizontalScroll = GridCompare->horizontalScrollBar()->value();
    c->gridVerticalScroll = GridCompare->verticalScrollBar()->value();
    c->gridRow = GridCompare->currentIndex().row();
    c->gridColumn = GridCompare->currentIndex().column();
}

void TFormOutputCompare::RestoreGridState()
{
    RCompare *c = CurrentCompare();
    // A negative row or column means no cell was current when the state was saved.
    if (!c || c->gridRow < 0 || c->gridColumn < 0)
        return;
    // Guarded so restoring the cell does not move the pages; the scroll values come after the
    // index so they win over any scrolling the index change causes.
    ++m_updating;
    GridCompare->setCurrentIndex(Model->index(c->gridRow, c->gridColumn));
    GridCompare->horizontalScrollBar()->setValue(c->gridHorizontalScroll);
    GridCompare->verticalScrollBar()->setValue(c->gridVerticalScroll);
    --m_updating;
}

void TFormOutputCompare::ApplySettings()
{
    BindWindowActions();
    ApplyGridState();
    const int32_t sizes[2] = {Settings().splitter, -1};
    SetSplitterSizes(SplitterCompare, sizes, width(), 2);
    UpdateFont();
}

void TFormOutputCompare::ApplyTheme()
{
    QPalette p = LabelCompareCount->palette();
    p.setColor(QPalette::WindowText, RTheme::Current().GetColor(106));
    LabelCompareCount->setPalette(p);
}

// ---- overview and title

void TFormOutputCompare::on_PaintBoxCompare_paint(QWidget *box, QPainter *p)
{
    // H leaves out the bottom pixel row; boxes under 24 by 8 pixels draw nothing.
    const int W = box->width(), H = box->height() - 1;
    if (W < 24 || H < 8)
        return;
    // h splits the box into the A column on the left and the B column on the right.
    const int h = W / 2;
    RCompare *c = CurrentCompare();
    // When taken, the lock is held for the rest of the paint, since the loops below read the live
    // records.
    std::unique_lock<std::recursive_mutex> guard;
    int count = 0;
    if (c) {
        guard = std::unique_lock<std::recursive_mutex>(c->lock);
        count = c->GetRecordCount();
    }
    // No comparison: empty frames.
    if (!c || count == 0) {
        DrawBox(*p, 4, 4, h - 5 + 2, H - 1 + 2, CompareColor(108), CompareColor(107), false);
        DrawBox(*p, h + 6, 4, W - 2 + 2, H - 1 + 2, CompareColor(108), CompareColor(107), false);
        return;
    }
    // Column heights in proportion to the longer side.
    const double U = H - 7;
    // Clamped to 1 so two empty documents do not divide by zero. With U at 100, sizeA 200 and
    // sizeB 100, A's column is 100 pixels high and B's 50.
    const Rint64 longer = std::max<Rint64>(std::max(c->sizeA, c->sizeB), 1);
    const int heightA = int(U * double(c->sizeA) / double(longer));
    const int heightB = int(U * double(c->sizeB) / double(longer));
    DrawBox(*p, 4, 4, h - 5 + 2, heightA + 6 + 2, CompareColor(98), CompareColor(97), false);
    DrawBox(*p, h + 6, 4, W - 2 + 2, heightB + 6 + 2, CompareColor(98), CompareColor(97), false);
    const int32_t line = CompareColor(97);
    int selected = -1;
    {
        const QModelIndex current = GridCompare->currentIndex();
        if (current.isValid() && current.row() < count)
            selected = GetCompareIndex(current.row(), 0);
    }
    // Bands of one side; the middle of each record's band kept for
    // the joining lines.
    std::vector<int> middleA(size_t(count), -1), middleB(size_t(count), -1);
    // Records present only in the other document have no bytes on this side and are skipped. Each
    // band ends at 5 + (End - origin) * height / total: with 1000 bytes, height 100 and a record
    // ending 250 bytes past the origin, the band ends at 30. A record that does not reach past the
    // previous end still gets its middle but draws nothing, so small records fold into the band
    // above.
    auto bands = [&](int side, int left, int right, int height, std::vector<int> &middle) {
        const Rint64 total = std::max<Rint64>(side ? c->sizeB : c->sizeA, 1);
        const Rint64 origin = side ? c->startB : c->startA;
        int previous = 4;
        bool first = true;
        for (int i = 0; i < count; ++i) {
            const RCompareRecord *r = c->GetRecord(i);
            if (r->type == (side ? COMPARE_ONLY_IN_A : COMPARE_ONLY_IN_B))
                continue;
            const int end =
                5 + int(double(r->End(side) - origin) * height / double(total));
            middle[size_t(i)] = (previous + end) / 2;
            if (first || end > previous) {
                const int32_t fill = i == selected ? CompareColor(114) : CompareTypeColor(r->type);
                FillBox(*p, left, previous + 1, right + 1, end + 1, fill);
                SetPenColor(*p, line);
                p->drawLine(left, end, right, end);
                previous = end;
                first = false;
            }
        }
    };
    bands(0, 5, h - 7, heightA, middleA);
    bands(1, h + 7, W - 4, heightB, middleB);
    // Matches and differences are joined across the sides.
    SetPenColor(*p, line);
    // Records present in both documents are joined from the A column's edge to the B column's edge
    // at their band middles.
    for (int i = 0; i < count; ++i) {
        const RCompareRecord *r = c->GetRecord(i);
        if ((r->type == COMPARE_MATCH || r->type == COMPARE_DIFFERENCE) && middleA[size_t(i)] >= 0 &&
            middleB[size_t(i)] >= 0)
            p->drawLine(h - 5, middleA[size_t(i)], h + 5, middleB[size_t(i)]);
    }
}

void TFormOutputCompare::on_PaintBoxCompareTitle_paint(QWidget *box, QPainter *p)
{
    RCompare *c = CurrentCompare();
    if (!c)
        return;
    const int W = box->width();
    p->setPen(RTheme::Current().GetColor(73));
    const QRect all(0, 0, W, box->height());
    p->drawText(all, Qt::AlignCenter, QStringLiteral("vs."));
    // Each name gets the width on its side of the centred vs., less a 10-pixel gap.
    const int half = W / 2 - 10;
    p->drawText(QRect(0, 0, std::max(0, half), box->height()), Qt::AlignCenter,
                ElidePath(c->nameA, p->font(), std::max(0, half), 0));
    p->drawText(QRect(W / 2 + 10, 0, std::max(0, W - W / 2 - 10), box->height()),
                Qt::AlignCenter, ElidePath(c->nameB, p->font(), std::max(0, half), 0));
}

// ---- menus and keys

void TFormOutputCompare::AddLeadingEntries(QMenu *gridMenu)
{
    // Only buttons that BindWindowActions gave a window action add an entry to the menu.
    for (QToolButton *b : {ButtonNext, ButtonPrevious, ButtonMergeLeft, ButtonMergeRight})
        if (b->defaultAction())
            gridMenu->addAction(b->defaultAction());
    gridMenu->addSeparator();
}
