/*
 * Keeps a 64-bit scroll bar and an editor view in step in both directions. UpdateRange copies the
 * view's extent and position into the bar. On_ValueChanged turns a bar value back into a
 * horizontal offset or a top line and wrap row. The updating flag stops a range update from
 * feeding back into the view. Arrow and page clicks on a vertical bar go through On_HandleAction,
 * which asks the view to scroll rows.
 */
#include "editor/RScrollBarEdit.h"

#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"

#include <algorithm>

namespace {
// Texts with at least this many lines scroll by line or by address.
constexpr Rint64 kBarManyLines = 1000;
} // namespace

RScrollBarEdit::RScrollBarEdit(QWidget *parent) : RScrollBar(parent)
{
    Init();
}

RScrollBarEdit::RScrollBarEdit(Qt::Orientation orientation, QWidget *parent)
    : RScrollBar(orientation, parent)
{
    Init();
}

void RScrollBarEdit::Init()
{
    // Enabled exactly while an editor is set.
    setEnabled(false);
    connect(this, &RScrollBar::ValueChanged, this, &RScrollBarEdit::On_ValueChanged);
    connect(this, &QAbstractSlider::actionTriggered, this, &RScrollBarEdit::On_HandleAction);
}

void RScrollBarEdit::SetEditor(REditOrvo *view)
{
    if (view == editor)
        return;
    editor = view;
    // Setting a null view disables the bar; any view enables it.
    setEnabled(view != nullptr);
}

void RScrollBarEdit::UpdateRange()
{
    if (!editor || updating)
        return;
    // SetRange can emit ValueChanged; while updating is set, On_ValueChanged ignores it, so the
    // view is not moved back.
    updating = 1;
    REditOrvo *e = editor;
    if (orientation() == Qt::Horizontal) {
        // A zero horizontal maximum hides the bar and its corner square. Otherwise the page is the
        // view width less the address area and a step is one character width.
        if (e->horizontalMaximum != 0) {
            const bool wasHidden = isHidden();
            SetRange(0, e->horizontalMaximum, e->width() - e->addressAreaWidth,
                     e->horizontalOffset, int(e->charWidth));
            show();
            if (companion)
                companion->show();
            if (wasHidden)
                updateGeometry();
        } else {
            hide();
            if (companion)
                companion->hide();
        }
        updating = 0;
        return;
    }

    RLineIndex *index = e->lineIndex;
    // With no rows, the bar gets a placeholder range and is disabled.
    if (e->hexRowCount <= 0) {
        SetRange(0, 0, 100, 0, 1);
        setEnabled(false);
        updating = 0;
        return;
    }
    if (!e->textMode || !index) {
        SetRange(0, e->GetLineCount() - 1, e->visibleRows, e->topLine, 1);
    } else {
        const Rint64 lines = index->GetLineCount();
        // Under 1000 lines the bar counts absolute rows, wrap rows included. Longer wrapped texts
        // scroll by byte address, with a page of visible rows times the wrap width in bytes;
        // longer unwrapped texts scroll by line.
        if (lines < kBarManyLines) {
            const Rint64 rows = index->GetRowCount(false);
            SetRange(0, rows - 1, e->visibleRows, index->GetAbsoluteRow(e->topLine, e->topWrapRow),
                     1);
        } else if (index->GetWordWrap()) {
            const Rint64 perRow = e->GetWrapWidthBytes();
            SetRange(0, e->fileSize, e->visibleRows * perRow,
                     index->GetRowStart(e->topLine, e->topWrapRow), 1);
        } else {
            // The line count itself, as for a top line past the last full page.
            SetRange(0, lines, e->visibleRows, e->topLine, 1);
        }
    }
    setEnabled(true);
    updating = 0;
}

void RScrollBarEdit::On_ValueChanged(Rint64 v)
{
    // Recorded on every change, so a page click during animated scrolling can put the slider back.
    lastSliderPosition = sliderPosition();
    // A range update only follows the view; moving it back would round its
    // position to the bar's scale.
    if (!editor || updating)
        return;
    REditOrvo *e = editor;
    if (orientation() == Qt::Horizontal) {
        e->SetHorizontalOffset(int(std::clamp<Rint64>(v, 0, INT32_MAX)));
        return;
    }
    RLineIndex *index = e->lineIndex;
    if (e->textMode && index) {
        Rint64 line = 0, row = 0;
        if (index->GetLineCount() >= kBarManyLines) {
            if (index->GetWordWrap()) {
                // The byte address maps back to a line and a wrap row; if that lookup fails, the
                // view is left where it is.
                if (index->GetRowOfAddress(v, &line, &row) < 0 || line < 0)
                    return;
            } else {
                line = v;
                row = 0;
            }
        } else if (index->GetLineOfRow(v, &line, &row) < 0 || line < 0) {
            return;
        }
        e->SetTopRow(line, int(row), 0, 0);
        return;
    }
    e->SetTopRow(v, 0, 0, 0);
}

void RScrollBarEdit::On_HandleAction(int action)
{
    if (!editor || orientation() != Qt::Vertical)
        return;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        editor->ScrollRows(1);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        editor->ScrollRows(-1);
        break;
    case QAbstractSlider::SliderPageStepAdd:
    case QAbstractSlider::SliderPageStepSub: {
        // The bar follows the animation instead of jumping ahead of it.
        if (editor->animatedScrolling)
            setSliderPosition(lastSliderPosition);
        // The page step is the number of visible rows, capped to fit an int.
        const int rows = int(std::min<Rint64>(editor->visibleRows, INT32_MAX));
        editor->ScrollRows(action == QAbstractSlider::SliderPageStepAdd ? rows : -rows, 0, 0, 1);
        break;
    }
    default:
        break;
    }
}
