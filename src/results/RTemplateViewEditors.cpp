// Editors of the value cells of a results view: the colour dialog, masked
// line edits for dates and times, and the drop-down list of enum values.
#include "results/RTemplateView.h"

#include "base/containers/RList.h"
#include "config/RConfig.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RRowTexts.h"
#include "lang/interp/RVariableRows.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "widgets/RColorPicker.h"
#include "widgets/RStyle.h"
#include "widgets/RToolButton.h"
#include "widgets/TFormFloatingList.h"

#include <QColorDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>

namespace {

// Base type codes of the date and time values.
enum { kDosDate = 10, kDosTime = 11, kFileTime = 12, kOleTime = 13, kTimeT = 14, kTime64T = 16 };

} // namespace

// Maps a base type code to the config's input mask. Any other type, or no config, gives an empty
// mask, and the editor then takes free text.
QString RTemplateView::ValueInputMask(int baseType)
{
    if (!gConfig)
        return QString();
    switch (baseType) {
    case kDosDate:
        return gConfig->GetDateInputMask();
    case kDosTime:
        return gConfig->GetTimeInputMask();
    case kFileTime:
    case kOleTime:
    case kTimeT:
    case kTime64T:
        return gConfig->GetDateTimeInputMask();
    default:
        return QString();
    }
}

QWidget *RTemplateView::CreateCellEditor(QWidget *parent, int column, int row)
{
    // Held while the row list and cell texts are read, since both come from the shared variable
    // rows.
    std::lock_guard<std::recursive_mutex> lock(RVariableRows::ViewLock());
    RList *rows = GetRows();
    const bool inList = rows && row >= 0 && row < rows->Count;
    // Colour values in column 1 get a colour dialog, except in watch mode. It starts from the
    // colour parsed from the cell text, falls back to white when parsing gives no valid colour,
    // and keeps whether the text had alpha.
    if (column == 1 && !watchMode && inList && GetEditKind(column, row) == RRowTexts::EditColor) {
        QColor color;
        bool hadAlpha = false;
        QString rest;
        ParseColorText(GetCellText(column, row), color, hadAlpha, rest);
        return MakeColorDialog(color.isValid() ? color : QColor(Qt::white), parent, hadAlpha);
    }
    QString mask;
    // Column 1 needs a row in the list to look up its value type. Column 0 is editable only in
    // watch mode, and every other case returns null, so no editor opens.
    if (column == 1) {
        if (!inList)
            return nullptr;
        mask = ValueInputMask(RRowTexts::GetRowValueType(results, rows, row));
    } else if (!(column == 0 && watchMode)) {
        return nullptr;
    }
    return CreateValueLineEdit(parent, mask);
}

QWidget *RTemplateView::CreateValueLineEdit(QWidget *parent, const QString &mask)
{
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (!mask.isEmpty())
        edit->setInputMask(mask);
    // The theme colours are set for all three palette groups, so the editor looks the same whether
    // focused, unfocused or disabled.
    if (const RTheme *theme = RStyle::Theme()) {
        QPalette palette = edit->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Text, theme->GetColor(121));
            palette.setColor(group, QPalette::Base, theme->GetColor(122));
        }
        edit->setPalette(palette);
    }
    return edit;
}

void RTemplateView::UpdateSpeedButton()
{
    const QModelIndex current = currentIndex();
    bool show = false;
    // The button appears only on the current column 1 cell of an editable enum row. The row list
    // is read under the same lock the editors use.
    if (current.isValid() && current.column() == 1 && results && page) {
        std::lock_guard<std::recursive_mutex> lock(RVariableRows::ViewLock());
        RList *rows = GetRows();
        const int row = current.row();
        show =
            rows && row < rows->Count && IsCellEditable(1, row) && RRowTexts::IsRowEnum(rows, row);
    }
    if (!show) {
        speedButtonShown = 0;
        if (speedButton)
            speedButton->hide();
        return;
    }
    if (!speedButton) {
        speedButton = new RToolButton(this);
        speedButton->setObjectName(QStringLiteral("SpeedButton"));
        speedButton->setIcon(QIcon(QStringLiteral(":/Icons/resources/ArrowDown2.png")));
        speedButton->setFocusPolicy(Qt::NoFocus);
        connect(speedButton, &QToolButton::clicked, this,
                qOverload<bool>(&RTemplateView::On_SpeedButton_Clicked));
    }
    const QRect cell = visualRect(current);
    // The button is a square the height of a default row, placed against the right edge of the
    // cell.
    const int size = verticalHeader()->defaultSectionSize();
    // The view's own coordinates: the cell lies in the viewport, below the header.
    speedButton->setGeometry(viewport()->x() + cell.right() + 1 - size,
                             viewport()->y() + cell.top(), size, cell.height());
    speedButton->show();
    speedButton->raise();
    speedButtonShown = 1;
}

void RTemplateView::On_SliderMoved(int)
{
    // speedButtonShown lets scrolling move the visible button along with its cell.
    if (speedButtonShown)
        UpdateSpeedButton();
}

void RTemplateView::On_SpeedButton_Clicked(bool)
{
    On_SpeedButton_Clicked();
}

void RTemplateView::On_SpeedButton_Clicked()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !results || !page)
        return;
    QStringList texts, states;
    QString currentText;
    {
        // The enum items and current text are gathered under the lock, and the lock is released
        // before the list opens.
        std::lock_guard<std::recursive_mutex> lock(RVariableRows::ViewLock());
        RList *rows = GetRows();
        const int row = current.row();
        if (!rows || row >= rows->Count)
            return;
        if (RRowTexts::GetRowEnumItems(results, rows, row, columnFormats ? Format(1) : 0, &texts,
                                       &states) <= 0)
            return;
        currentText = GetCellText(1, row);
    }
    // The check states at opening are kept, so On_FloatingListSelected can tell whether the user
    // changed any flag.
    speedListChecks = states;
    const QRect cell = visualRect(current);
    const QRect anchor(viewport()->mapToGlobal(cell.topLeft()), cell.size());
    TFormFloatingList::GetFloatingList()->ShowList(anchor, 2, speedButton, currentText, texts, this,
                                                   &RTemplateView::On_FloatingListSelected,
                                                   states.isEmpty() ? nullptr : &states);
}

void RTemplateView::On_FloatingListSelected(const QString &text, int)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    const int row = current.row();
    // For flag values, the checked text is written only when the check states differ from those at
    // opening, so an unchanged list writes nothing.
    if (current.column() == 1 && results && page && GetEditKind(1, row) == RRowTexts::EditFlags) {
        TFormFloatingList *list = TFormFloatingList::GetFloatingList();
        if (list->GetCheckStates() == speedListChecks)
            return;
        SetCellText(1, row, list->GetCheckedText());
        return;
    }
    // An empty selection writes nothing.
    if (text.isEmpty())
        return;
    SetCellText(current.column(), row, text);
}

void RTemplateView::FlushPageRepaint()
{
    // The highlight flag is cleared before the page is invalidated, so each highlight costs one
    // page repaint.
    if (!results || !results->FoundNodeHighlight)
        return;
    results->FoundNodeHighlight = 0;
    if (page)
        page->On_InvalidateAll(0);
}
