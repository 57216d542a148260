// Painting and editors of the cells of a results view.
#include "results/RTemplateView.h"

#include "base/containers/RList.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariableRows.h"
#include "syntax/RTheme.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RColorPicker.h"
#include "widgets/RStyle.h"

#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QPainter>

namespace {

// Grey outline shared by the colour swatch in the Value column and the box in the Color column.
const QColor kSwatchPen(0xB0, 0xB0, 0xB0);

// Gives the theme's colour for the slot, or the given fallback while no theme is loaded; slot
// numbers pass through unchanged.
QColor ThemeSlot(int slot, const QColor &fallback)
{
    const RTheme *theme = RStyle::Theme();
    return theme ? theme->GetColor(slot) : fallback;
}

// A colour of the Color column's "Fg:… Bg:…" text; invalid when absent.
QColor ColumnColor(const QString &text, const QString &key)
{
    // The value runs from just after the key to the next space. Base 0 lets toUInt read the 0x
    // prefix that ColorText writes. An empty part, a non-number such as -1, or anything above
    // 0xFFFFFF gives an invalid colour. Example: in "Fg:0x0000FF Bg:" the Fg part 0x0000FF is 255,
    // so red is 255 and the result is pure red, while the empty Bg part comes back invalid.
    const int at = text.indexOf(key);
    if (at < 0)
        return QColor();
    const QString value = text.mid(at + key.size()).section(QLatin1Char(' '), 0, 0);
    bool ok = false;
    const uint v = value.toUInt(&ok, 0);
    if (!ok || value.isEmpty() || v >= 0x1000000u)
        return QColor();
    // Stored as 0x00BBGGRR.
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

} // namespace

RTemplateItemDelegate::RTemplateItemDelegate(RTemplateView *view)
    : RTableViewDelegate(view), templateView(view)
{
}

// Draws a swatch for a Value cell whose text starts with a colour and returns the x where the text
// should begin. Without a colour it draws nothing, returns rect.left() and leaves the text as it
// was. The swatch is about three row heights wide: with bottom minus top equal to 18 it spans
// left+1 to left+45 and stops 3 px above the bottom.
int RTemplateItemDelegate::PaintColorSwatch(QPainter *painter, const QRect &rect,
                                            QString &text) const
{
    QColor color;
    bool hadAlpha = false;
    QString rest;
    RTemplateView::ParseColorText(text, color, hadAlpha, rest);
    if (!color.isValid())
        return rect.left();
    const int h = rect.bottom() - rect.top();
    const QRect swatch(QPoint(rect.left() + 1, rect.top() + 1),
                       QPoint(rect.left() + 3 * h - 9, rect.bottom() - 3));
    // The swatch is filled opaque so a transparent colour is still visible. Its alpha is shown
    // instead as a percentage, and only when the text carried alpha: alpha 128 gives 128/255*100 =
    // 50.2, written as 50%.
    QColor opaque = color;
    opaque.setAlpha(255);
    painter->setPen(kSwatchPen);
    painter->setBrush(opaque);
    painter->drawRect(swatch);
    if (color.alpha() != 255 && hadAlpha) {
        // White text on dark swatches and black on light ones, judged by the HSV value.
        painter->setPen(color.value() < 97 ? Qt::white : Qt::black);
        painter->drawText(swatch, Qt::AlignCenter,
                          QString::number(int(color.alpha() / 255.0 * 100)) +
                              QLatin1Char('%'));
    }
    // The caller draws only what followed the colour, with the leading space trimmed.
    text = rest.trimmed();
    return swatch.right() + 4;
}

// Draws one cell's text after the background and check box have been painted. Column 0 adds a
// branch indicator indented 16 px per depth level. Column 5 draws a colour sample instead of text.
// Every other column draws the text elided to fit on one line.
void RTemplateItemDelegate::PaintCellText(QPainter *painter, const QStyleOptionViewItem &option,
                                          const QModelIndex &index, QRect rect,
                                          const QString &cellText) const
{
    QString text = cellText;
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                               : QPalette::Inactive;
    QColor textColor = option.palette.color(group, selected ? QPalette::HighlightedText
                                                            : QPalette::Text);
    rect.setLeft(rect.left() + 2);
    const int column = index.column();
    if (column == 0) {
        RList *rows = templateView->GetRows();
        const int row = index.row();
        if (rows && row < rows->Count) {
            const int depth = rows->At<RVariableRow>(row)->Depth();
            // Below zero the row has no children and 1 means it is open; an open row's name uses a
            // theme colour unless the row is selected.
            const int state =
                RVariableRows::GetRowExpandState(templateView->Results(), rows, row);
            QStyleOption branch;
            branch.rect = QRect(option.rect.left() + 16 * depth, option.rect.top(), 16,
                                option.rect.height());
            branch.palette = option.palette;
            branch.state = QStyle::State_Item | QStyle::State_Sibling;
            if (state >= 0)
                branch.state |= QStyle::State_Children;
            if (state == 1)
                branch.state |= QStyle::State_Open;
            QApplication::style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter,
                                                 templateView);
            // Text starts 2 px past the 16 px indicator.
            rect.setLeft(branch.rect.left() + 18);
            if (state == 1 && !selected)
                textColor = ThemeSlot(289, textColor);
        }
    } else if (column == 5) {
        // Local rows and empty text draw nothing. Otherwise the cell shows a box filled with the
        // Bg colour, outlined only when there is no Bg, and the word Text in the Fg colour. This
        // branch returns before any plain text is drawn.
        if (templateView->IsLocalRow(index.row()) || text.isEmpty())
            return;
        QRect r = option.rect.adjusted(0, 0, -4, 0);
        const QRect box = r.adjusted(2, 1, -2, -2);
        const QColor fore = ColumnColor(text, QStringLiteral("Fg:"));
        const QColor back = ColumnColor(text, QStringLiteral("Bg:"));
        painter->setPen(kSwatchPen);
        if (back.isValid()) {
            painter->setBrush(back);
            painter->drawRect(box);
        }
        if (fore.isValid()) {
            if (!back.isValid()) {
                painter->setBrush(Qt::NoBrush);
                painter->drawRect(box);
            }
            painter->setPen(fore);
            painter->drawText(r, Qt::AlignCenter, QStringLiteral("Text"));
        }
        return;
    } else if (column == 1) {
        text.replace(QChar(0x2028), QChar(0x0001));
    }
    if (text.isEmpty())
        return;
    painter->setPen(textColor);
    painter->setFont(option.font);
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      ElideText(text, option.font, rect.width()));
}

// One model read per cell: the options come from the view, not from the
// model's roles, so a paint costs the visible cells and nothing more.
void RTemplateItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    opt.font = templateView->font();
    painter->save();
    painter->setClipRect(opt.rect);
    const int column = index.column(), row = index.row();
    // Check cells get empty DisplayRole text from the model, so their state is parsed from the
    // view's cell text here.
    const int editKind = templateView->GetEditKind(column, row);
    QString text = index.data(Qt::DisplayRole).toString();
    QRect checkRect;
    const bool check = editKind == RRowTexts::EditCheck;
    Qt::CheckState checkState = Qt::Unchecked;
    if (check) {
        checkState = RTemplateView::ParseCheckValue(templateView->GetCellText(column, row)) != 0
                         ? Qt::Checked
                         : Qt::Unchecked;
        // doCheck supplies the box size; the box is then placed 2 px from the left and centred
        // vertically.
        checkRect = doCheck(opt, opt.rect, checkState);
        checkRect.moveTopLeft(QPoint(opt.rect.left() + 2,
                                     opt.rect.top() + (opt.rect.height() - checkRect.height()) / 2));
    }
    // A hovered row gets the theme's hover fill unless it is the current row, which keeps the
    // normal selection fill.
    if (view && view->hoverRow != -1 && row == view->hoverRow &&
        view->currentIndex().row() != row)
        painter->fillRect(opt.rect, ThemeSlot(119, QColor()));
    else if (opt.state & QStyle::State_Selected)
        painter->fillRect(opt.rect, opt.palette.brush(opt.state & QStyle::State_Active
                                                          ? QPalette::Active
                                                          : QPalette::Inactive,
                                                      QPalette::Highlight));
    if (check)
        drawCheck(painter, opt, checkRect, checkState);
    QRect textRect = opt.rect;
    // PaintCellText adds 2 px to the left edge, so subtracting 2 here makes the text start exactly
    // where PaintColorSwatch returned.
    if (column == 1 && editKind == RRowTexts::EditColor) {
        const int x = PaintColorSwatch(painter, opt.rect, text);
        textRect.setLeft(x - 2);
    } else if (check) {
        textRect.setLeft(checkRect.right() + 2);
    }
    PaintCellText(painter, opt, index, textRect, text);
    // When cells rather than rows are selected, each cell draws its own focus frame.
    if (templateView->SelectsByCells())
        drawFocus(painter, opt, opt.rect);
    painter->restore();
}

// The editor comes from the view; only a colour dialog gets extra wiring.
QWidget *RTemplateItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                             const QModelIndex &index) const
{
    QWidget *editor = templateView->CreateCellEditor(parent, index.column(), index.row());
    // The dialog is its own window: its buttons end the edit, not a focus
    // change.
    if (auto *dialog = qobject_cast<QColorDialog *>(editor)) {
        // The view may have ended the edit itself when the dialog lost focus.
        auto *self = const_cast<RTemplateItemDelegate *>(this);
        // Accepting commits the chosen colour and closes the editor. A dialog already passed to
        // destroyEditor carries the orvoReleased mark and is ignored, so the edit is not committed
        // twice.
        connect(dialog, &QDialog::accepted, self, [self, dialog] {
            if (dialog->property("orvoReleased").toBool())
                return;
            emit self->commitData(dialog);
            emit self->closeEditor(dialog, QAbstractItemDelegate::NoHint);
        });
        // Rejecting closes without committing, again only while the dialog is not yet released.
        connect(dialog, &QDialog::rejected, self, [self, dialog] {
            if (!dialog->property("orvoReleased").toBool())
                emit self->closeEditor(dialog, QAbstractItemDelegate::NoHint);
        });
    }
    return editor;
}

void RTemplateItemDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // The dialog is marked before the base class releases it, so its accepted or rejected handlers
    // do nothing if they fire afterwards.
    editor->setProperty("orvoReleased", true);
    RTableViewDelegate::destroyEditor(editor, index);
}

void RTemplateItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                         const QModelIndex &index) const
{
    auto *dialog = qobject_cast<QColorDialog *>(editor);
    if (!dialog) {
        RTableViewDelegate::setModelData(editor, model, index);
        return;
    }
    QColor old;
    bool hadAlpha = false;
    QString rest;
    // The cell's current text is parsed only to learn whether the value carries alpha, which
    // decides the format written.
    RTemplateView::ParseColorText(templateView->GetCellText(index.column(), index.row()), old,
                                  hadAlpha, rest);
    // Custom colours are stored even when the dialog was cancelled.
    StoreCustomColors();
    // Only an accepted dialog has a selected colour.
    const QColor chosen = dialog->selectedColor();
    if (!chosen.isValid())
        return;
    QString name;
    if (hadAlpha) {
        // Qt writes alpha first; the values carry it last.
        const QString argb = chosen.name(QColor::HexArgb);
        // Reorders alpha from first to last: #80ff0000 becomes #ff000080. ParseColorText reverses
        // this when the cell is read.
        name = QLatin1Char('#') + argb.mid(3) + argb.mid(1, 2);
    } else {
        name = chosen.name(QColor::HexRgb);
    }
    // The colour is written upper case, for example #FF0000, through EditRole and so into the
    // view's SetCellText.
    model->setData(index, name.toUpper(), Qt::EditRole);
}

void RTemplateItemDelegate::updateEditorGeometry(QWidget *editor,
                                                 const QStyleOptionViewItem &option,
                                                 const QModelIndex &index) const
{
    if (templateView->GetEditKind(index.column(), index.row()) != RRowTexts::EditColor ||
        !qobject_cast<QColorDialog *>(editor)) {
        RTableViewDelegate::updateEditorGeometry(editor, option, index);
        return;
    }
    // Colour dialogs are shown rather than fitted into the cell. The orvoCentred mark keeps later
    // geometry updates from moving the dialog back.
    editor->show();
    // Centred once; the user may move it afterwards.
    if (!editor->property("orvoCentred").toBool()) {
        editor->setProperty("orvoCentred", true);
        CenterOverWidget(editor, templateView->window());
    }
}
