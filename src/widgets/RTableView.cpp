/*
 * Implements the result-panel table. The constructor fixes the table's look and builds the copy
 * and select-by actions, and connectSlotsByName wires each one by object name to its
 * on_Action..._triggered slot. The select-by and wheel settings live in int fields that the panel
 * binds with SetSelectionSettings: the actions write them, and the copy target, Home/End, the
 * hover highlight, the wheel and the arrow keys read them. Hover tracking in event and wheelEvent
 * maintains hoverRow, which RTableViewDelegate reads to paint the row fill. Only the strips of the
 * old and new rows are repainted. Clipboard text comes from the free table-text functions.
 */
#include "widgets/RTableView.h"

#include "syntax/RTheme.h"
#include "widgets/RStyle.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

QString Tr(const char *context, const char *text)
{
    // When no translation is loaded, the source text comes back unchanged.
    return QCoreApplication::translate(context, text);
}

// The theme's hover colour of table rows; -1 for none (also without a theme).
int32_t HighlightRowValue()
{
    const RTheme *theme = RStyle::Theme();
    // Without a theme this is -1, and HoverEnabled treats -1 as no highlight.
    return theme ? theme->GetColorValue(119) : -1;
}

} // namespace

// ---- RTableView

void RTableView::ApplyThemeColors(const QPalette &list, const QColor &headerBack,
                                  const QColor &headerText)
{
    setPalette(list);
    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        QPalette p = header->palette();
        // QPalette::All fixes the header colours in every colour group, so activation or focus
        // does not change them. Both the Button and the Window roles are set.
        for (auto role : {QPalette::Button, QPalette::Window})
            p.setColor(QPalette::All, role, headerBack);
        for (auto role : {QPalette::ButtonText, QPalette::WindowText})
            p.setColor(QPalette::All, role, headerText);
        header->setPalette(p);
        header->viewport()->update();
    }
}

RTableView::RTableView(QWidget *parent) : QTableView(parent)
{
    // Rows are fixed at font height + 4, for example 18 pixels for a 14-pixel font.
    UpdateRowHeight();
    verticalHeader()->hide();
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // With per-item vertical scrolling the scroll bar value is the top row, which is what
    // ScrollRowIntoView and EnsureTableRowsVisible count in.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setTabKeyNavigation(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setStyleSheet(QStringLiteral(" "));
    horizontalScrollBar()->setSingleStep(10);
    // Mouse tracking and WA_Hover make Qt send HoverMove and HoverLeave to event(), which drives
    // the hover row.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, true);

    // The actions are parented to the view and live as long as it does. Their object name is what
    // connectSlotsByName matches to on_<name>_triggered.
    auto make = [this](const char *name, bool checkable = false) {
        auto *action = new QAction(this);
        action->setObjectName(QLatin1String(name));
        action->setCheckable(checkable);
        return action;
    };
    ActionSelectByCells = make("ActionSelectByCells", true);
    ActionSelectByRows = make("ActionSelectByRows", true);
    ActionMouseWheelSelects = make("ActionMouseWheelSelects", true);
    ActionCopy = make("ActionCopy");
    ActionCopyRow = make("ActionCopyRow");
    ActionCopyColumn = make("ActionCopyColumn");
    ActionCopyTable = make("ActionCopyTable");
    for (int i = 0; i < 7; ++i)
        ActionCopyCol[i] = make(QStringLiteral("ActionCopyCol%1").arg(i + 1).toLatin1().constData());
    // With a widget shortcut context the copy key fires only while the table has focus, and
    // addAction makes the shortcut live on the widget.
    ActionCopy->setShortcut(QKeySequence(Tr("RTableView", "Ctrl+C")));
    ActionCopy->setShortcutContext(Qt::WidgetShortcut);
    addAction(ActionCopy);

    ActionSelectByRows->setText(Tr("RTableView", "&Rows"));
    ActionSelectByCells->setText(Tr("RTableView", "&Cells"));
    ActionMouseWheelSelects->setText(Tr("RTableView", "&Mouse Wheel Changes Selection"));
    ActionCopy->setText(Tr("RTemplateView", "&Copy Row"));
    ActionCopyRow->setText(Tr("RTemplateView", "Copy &Row"));
    ActionCopyColumn->setText(Tr("RTemplateView", "Co&py Column"));
    ActionCopyTable->setText(Tr("RTemplateView", "Copy &All"));
    // This must run after every action has its object name, or the slots stay unconnected.
    QMetaObject::connectSlotsByName(this);
}

void RTableView::UpdateRowHeight()
{
    const int height = fontMetrics().height() + 4;
    // The height is reapplied only when it changed, so repeated calls after a font change that
    // kept the height do nothing.
    if (verticalHeader()->defaultSectionSize() != height) {
        verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        verticalHeader()->setDefaultSectionSize(height);
    }
}

void RTableView::SetSelectionSettings(int *selectByField, int *wheelSelectsField)
{
    // Storing pointers means a change on either side is seen by both at once.
    selectBy = selectByField;
    wheelSelects = wheelSelectsField;
}

void RTableView::UpdateSelectByActions()
{
    // An unbound select-by field counts as rows, so Rows is checked. An unbound wheel field leaves
    // the wheel item unchecked.
    const int by = selectBy ? *selectBy : 0;
    ActionSelectByRows->setChecked(by == 0);
    ActionSelectByCells->setChecked(by == 1);
    ActionMouseWheelSelects->setChecked(wheelSelects && *wheelSelects == 1);
}

QMenu *RTableView::AddSelectByMenu(QMenu *into)
{
    QMenu *menu = into->addMenu(QStringLiteral("Select &by"));
    menu->addAction(ActionSelectByRows);
    menu->addAction(ActionSelectByCells);
    menu->addSeparator();
    menu->addAction(ActionMouseWheelSelects);
    return menu;
}

void RTableView::AddCopyMenu(QMenu *menu)
{
    menu->addAction(ActionCopy);
    // Owned by the menu it stands in, so it goes with it.
    QMenu *copy = menu->addMenu(QStringLiteral("&Copy"));
    for (QAction *action : ActionCopyCol)
        copy->addAction(action);
    copy->addSeparator();
    copy->addAction(ActionCopyRow);
    copy->addAction(ActionCopyColumn);
    copy->addAction(ActionCopyTable);
}

void RTableView::UpdateCopyActions()
{
    ActionCopy->setText(SelectsByCells() ? QStringLiteral("&Copy Cell") : QStringLiteral("&Copy Row"));
    const QAbstractItemModel *m = model();
    if (!m)
        return;
    // Each of the seven items takes its column's header text and is visible only when the model
    // has that column. A 3-column model shows the items for columns 0 to 2 and hides the other
    // four.
    for (int i = 0; i < 7; ++i) {
        ActionCopyCol[i]->setText(Tr("RTemplateView", "Copy ") +
                                  m->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
        ActionCopyCol[i]->setVisible(i < m->columnCount());
    }
}

void RTableView::SetShowGrid(bool show)
{
    // The request is kept in gridOption, so noGrid can hold the grid off without losing what was
    // asked for.
    gridOption = show;
    setShowGrid(show && !noGrid);
}

int RTableView::ExportXML(const QString &)
{
    return -1;
}

// ---- Actions

void RTableView::on_ActionSelectByCells_triggered(bool)
{
    // The view repaints because HoverEnabled and the copy target depend on the mode.
    if (selectBy)
        *selectBy = 1;
    viewport()->update();
}

void RTableView::on_ActionSelectByRows_triggered(bool)
{
    if (selectBy)
        *selectBy = 0;
    viewport()->update();
}

void RTableView::on_ActionMouseWheelSelects_triggered(bool checked)
{
    if (wheelSelects)
        *wheelSelects = checked ? 1 : 0;
    viewport()->update();
}

void RTableView::on_ActionCopy_triggered(bool)
{
    // One cell in cell mode, the current row in row mode.
    if (SelectsByCells())
        CopyTableCell(this);
    else
        CopyTableRow(this);
}

void RTableView::on_ActionCopyRow_triggered(bool)
{
    CopyTableRow(this);
}

void RTableView::on_ActionCopyColumn_triggered(bool)
{
    CopyTableColumn(this);
}

void RTableView::on_ActionCopyTable_triggered(bool)
{
    CopyTableAll(this);
}

void RTableView::CopyColumnCell(int column)
{
    CopyTableRangeToClipboard(this, currentIndex().row(), column, 1, 1);
}

void RTableView::on_ActionCopyCol1_triggered(bool) { CopyColumnCell(0); }
void RTableView::on_ActionCopyCol2_triggered(bool) { CopyColumnCell(1); }
void RTableView::on_ActionCopyCol3_triggered(bool) { CopyColumnCell(2); }
void RTableView::on_ActionCopyCol4_triggered(bool) { CopyColumnCell(3); }
void RTableView::on_ActionCopyCol5_triggered(bool) { CopyColumnCell(4); }
void RTableView::on_ActionCopyCol6_triggered(bool) { CopyColumnCell(5); }
void RTableView::on_ActionCopyCol7_triggered(bool) { CopyColumnCell(6); }

// ---- Hover row

bool RTableView::HoverEnabled() const
{
    // Hover highlighting runs only in row mode and with a theme colour.
    return !SelectsByCells() && HighlightRowValue() != -1;
}

void RTableView::UpdateRowStrip(int row)
{
    // A negative row, meaning no row under the pointer, has no strip to repaint.
    if (row < 0)
        return;
    const int y = rowViewportPosition(row);
    viewport()->update(QRect(0, y, viewport()->width(), rowHeight(row)));
}

void RTableView::SetHoverRow(int row)
{
    if (row == hoverRow)
        return;
    // Both rows repaint, so the fill appears on the new one and clears from the old one. hoverRow
    // changes afterwards, because UpdateRowStrip needs only the row numbers.
    UpdateRowStrip(row);
    UpdateRowStrip(hoverRow);
    hoverRow = row;
}

void RTableView::TrackHover(const QPoint &viewportPos)
{
    // Over empty space indexAt returns an invalid index with row -1, which clears the hover.
    SetHoverRow(indexAt(viewportPos).row());
}

bool RTableView::IsCopyKey(const QKeyEvent *event) const
{
    // The keypad modifier is stripped, so the same key pressed on the keypad still matches the
    // shortcut.
    const QKeySequence pressed(event->keyCombination().toCombined() & ~Qt::KeypadModifier);
    return ActionCopy->isEnabled() && ActionCopy->shortcuts().contains(pressed);
}

bool RTableView::event(QEvent *event)
{
    // The grid's own copy key wins over the window's Copy while the grid
    // has the focus: both in the shortcut map would be ambiguous.
    if (event->type() == QEvent::ShortcutOverride &&
        IsCopyKey(static_cast<QKeyEvent *>(event))) {
        // Accepting ShortcutOverride makes Qt deliver the key as a KeyPress to keyPressEvent
        // instead of running a shortcut.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::HoverMove || event->type() == QEvent::HoverLeave) {
        // A HoverMove while hover is disabled, or a HoverLeave, clears any highlighted row.
        if (event->type() == QEvent::HoverMove && HoverEnabled()) {
            const QPoint pos = static_cast<QHoverEvent *>(event)->position().toPoint();
            // Hover positions are in the view's coordinates, while rows are found in viewport
            // coordinates, which are offset by the header.
            TrackHover(viewport()->mapFrom(this, pos));
        } else if (hoverRow != -1) {
            UpdateRowStrip(hoverRow);
            hoverRow = -1;
        }
    }
    return QTableView::event(event);
}

// ---- Mouse and wheel

void RTableView::mousePressEvent(QMouseEvent *event)
{
    // The signal is emitted before the base handler moves the current index, so the panel sees the
    // press first.
    if (reportMouseDown)
        emit OnMouseDown(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

// Adds a wheel delta to a remainder and answers the whole steps taken.
static int TakeWheelSteps(int32_t &remainder, int delta)
{
    // A change of direction drops the leftover from the other direction, so reversing the wheel
    // does not first have to cancel it.
    if ((delta > 0 && remainder < 0) || (delta < 0 && remainder > 0))
        remainder = 0;
    remainder += delta;
    // One notch is 120 units. A remainder of 90 plus a delta of 60 gives 150: one step, with 30
    // kept. A remainder of -250 gives -2 steps, with -10 kept. Small deltas from smooth devices
    // add up to whole notches.
    if (remainder >= 120 || remainder <= -120) {
        const int steps = remainder / 120;
        remainder %= 120;
        return steps;
    }
    return 0;
}

void RTableView::wheelEvent(QWheelEvent *event)
{
    // Only a bound wheel field of exactly 1 turns the wheel into selection. Otherwise the base
    // class scrolls.
    const bool selects = wheelSelects && *wheelSelects == 1;
    if (selects && model()) {
        const int rows = model()->rowCount(rootIndex());
        const int columns = model()->columnCount(rootIndex());
        const QModelIndex current = currentIndex();
        // With no current cell the wheel starts from row 0, column 0.
        int row = current.isValid() ? current.row() : 0;
        int column = current.isValid() ? current.column() : 0;
        const int dy = event->angleDelta().y();
        const int dx = event->angleDelta().x();
        if (dy != 0) {
            // A positive dy moves to earlier rows. The row is clamped to 0..rows-1. An empty model
            // gives row -1, which the check below rejects.
            row = std::max(row - TakeWheelSteps(wheelRemainderY, dy), 0);
            if (row >= rows)
                row = rows - 1;
            if (column < columns && row < rows && row >= 0) {
                if (!hasFocus())
                    setFocus(Qt::OtherFocusReason);
                // Auto-scroll is off while the index changes, so the base class does not scroll on
                // its own. ScrollRowIntoView then moves only as far as needed.
                setAutoScroll(false);
                setCurrentIndex(model()->index(row, column, rootIndex()));
                setAutoScroll(true);
                ScrollRowIntoView(row);
            }
        } else if (dx != 0) {
            // The horizontal wheel moves across columns in the same way, clamped to 0..columns-1,
            // with no explicit scroll.
            column = std::max(column - TakeWheelSteps(wheelRemainderX, dx), 0);
            if (column >= columns)
                column = columns - 1;
            if (row < rows && column < columns && column >= 0) {
                if (!hasFocus())
                    setFocus(Qt::OtherFocusReason);
                setCurrentIndex(model()->index(row, column, rootIndex()));
            }
        }
    }
    // The contents may have moved under the pointer.
    if (HoverEnabled())
        TrackHover(viewport()->mapFromGlobal(QCursor::pos()));
    // In select mode the event is accepted, so the viewport does not scroll as well and the event
    // does not pass to the parent.
    if (!selects)
        QTableView::wheelEvent(event);
    else
        event->accept();
}

void RTableView::ScrollRowIntoView(int row)
{
    // Rows have a fixed height, so the default section size is the row height, and max guards
    // against zero. With 10 rows visible and a value of 20, row 35 sets the value to 26.
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    const int visible = viewport()->height() / rowHeight;
    QScrollBar *bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visible)
        bar->setValue(row - visible + 1);
}

// ---- Keys and focus

void RTableView::keyPressEvent(QKeyEvent *event)
{
    // The copy key runs the action directly. It reaches this handler because event() accepted the
    // ShortcutOverride.
    if (IsCopyKey(event)) {
        ActionCopy->trigger();
        event->accept();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (state() == EditingState && !hasFocus()) {
            QTableView::keyPressEvent(event);
            return;
        }
        const QModelIndex current = currentIndex();
        // In row mode the box toggled is the one in checkColumn, 1 by default, whatever column is
        // current.
        const int column = SelectsByCells() ? current.column() : checkColumn;
        const QModelIndex index = model() ? model()->index(current.row(), column, rootIndex())
                                          : QModelIndex();
        // Only a user-checkable cell toggles: Checked becomes Unchecked, and any other state
        // becomes Checked.
        if (index.isValid() && (index.flags() & Qt::ItemIsUserCheckable)) {
            const int state = index.data(Qt::CheckStateRole).toInt();
            model()->setData(index, state == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                             Qt::CheckStateRole);
            // The owner's dialog hears the key too.
            event->ignore();
            return;
        }
        // Otherwise the key tries to open an editor on that cell.
        edit(index, EditKeyPressed, event);
        QTableView::keyPressEvent(event);
        return;
    }
    // With arrowToggle set and in row mode, Right emits OnToggleOpen(1) and Left emits
    // OnToggleOpen(0) instead of moving between columns. Ignoring the event lets the parent see it
    // too.
    if ((key == Qt::Key_Left || key == Qt::Key_Right) && arrowToggle && !SelectsByCells()) {
        emit OnToggleOpen(key == Qt::Key_Right ? 1 : 0);
        event->ignore();
        return;
    }
    QTableView::keyPressEvent(event);
}

QModelIndex RTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    // In row mode Home and End go to the first and last rows and keep the column. The base class
    // would move within the row instead.
    if (current.isValid() && model() && !SelectsByCells()) {
        const int rows = model()->rowCount(rootIndex());
        if (rows > 0 && action == MoveHome)
            return model()->index(0, current.column(), rootIndex());
        if (rows > 0 && action == MoveEnd)
            return model()->index(rows - 1, current.column(), rootIndex());
    }
    return QTableView::moveCursor(action, modifiers);
}

void RTableView::focusInEvent(QFocusEvent *event)
{
    // The base handler is not called. Instead each cell of the current row repaints, so the row's
    // focus look updates.
    emit OnFocusIn(event->reason());
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !model())
        return;
    for (int c = 0; c < model()->columnCount(rootIndex()); ++c)
        update(current.sibling(current.row(), c));
}

bool RTableView::focusNextPrevChild(bool next)
{
    // When the panel asks for it, Tab and Shift+Tab become OnTabPress with 1 for backwards, and
    // focus stays put.
    if (reportTabPress) {
        emit OnTabPress(!next);
        return true;
    }
    return QTableView::focusNextPrevChild(next);
}

// ---- Delegate and table widget

void RTableViewDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const
{
    // Saving and restoring the painter keeps the draw calls' state changes from reaching the next
    // cell.
    painter->save();
    QStyleOptionViewItem opt = setOptions(index, option);
    QRect checkRect;
    Qt::CheckState checkState = Qt::Unchecked;
    const QVariant check = index.data(Qt::CheckStateRole);
    if (check.isValid()) {
        checkRect = doCheck(opt, opt.rect, check);
        checkState = Qt::CheckState(check.toInt());
    }
    QString text;
    QRect displayRect;
    const QVariant display = index.data(Qt::DisplayRole);
    // A missing or null display value leaves the text and its rect empty.
    if (display.isValid() && !display.isNull()) {
        text = display.toString();
        displayRect = opt.rect;
    }
    QRect decorationRect;
    doLayout(opt, &checkRect, &decorationRect, &displayRect, false);
    // The hovered row gets the theme fill unless it is also the current row, which keeps its
    // normal background. Without a theme the colour is a default QColor.
    if (view && view->hoverRow != -1 && index.row() == view->hoverRow &&
        view->currentIndex().row() != index.row()) {
        const RTheme *theme = RStyle::Theme();
        painter->fillRect(opt.rect, theme ? theme->GetColor(119) : QColor());
    } else {
        drawBackground(painter, opt, index);
    }
    drawCheck(painter, opt, checkRect, checkState);
    // An empty pixmap means no decoration is drawn.
    drawDecoration(painter, opt, decorationRect, QPixmap());
    drawDisplay(painter, opt, displayRect, text);
    drawFocus(painter, opt, displayRect);
    painter->restore();
}

RTableWidget::RTableWidget(QWidget *parent) : QTableWidget(parent)
{
    // The same row height as RTableView, but set once and without the fixed resize mode.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->hide();
    setAlternatingRowColors(true);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
}

// ---- Free functions

void PopupMenuAtHeader(QTableView *view, QMenu *menu, const QPoint &pos)
{
    // The menu opens at the given point moved down by the header height.
    menu->popup(view->mapToGlobal(pos) + QPoint(0, view->horizontalHeader()->height()));
}

void FocusTableView(QAbstractItemView *view)
{
    QAbstractItemModel *model = view->model();
    // Without a current index the first cell becomes current, so keyboard use has a starting
    // point. An empty model is left as it is.
    if (!view->currentIndex().isValid() && model && model->rowCount(view->rootIndex()) > 0)
        view->setCurrentIndex(model->index(0, 0, view->rootIndex()));
    view->activateWindow();
    view->setFocus(Qt::OtherFocusReason);
}

void EnsureTableRowsVisible(QTableView *view, int first, int count)
{
    const int rowHeight = std::max(1, view->verticalHeader()->defaultSectionSize());
    const int visible = view->viewport()->height() / rowHeight;
    // Returns early while first + count stays below the scroll value plus the visible rows. For
    // first 5, count 3, value 0 and 10 visible rows, 8 < 10, so there is no scroll.
    if (first + count < view->verticalScrollBar()->value() + visible)
        return;
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    // A block shorter than the view ends at the bottom edge: first 20, count 3 and 10 visible rows
    // give top 14. A taller block starts at first.
    const int top = visible > count ? first + count - visible + 1 : first;
    view->scrollTo(model->index(top, 0, view->rootIndex()), QAbstractItemView::PositionAtTop);
}

void StretchLastTableColumn(QTableView *view)
{
    // A scroll bar that is always shown keeps the viewport width fixed, so the stretched last
    // column does not change width as the scroll bar comes and goes.
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->horizontalHeader()->setStretchLastSection(true);
}
