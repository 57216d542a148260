/*
 * Draws the column ruler above an editor view and tracks which column the mouse is over.
 * paintEvent fills the background and draws the baseline. It then clips to the part right of the
 * address column and hands off either to PaintTextColumns, which draws one tick per character
 * column, or to PaintHexArea, once per byte area. Both painters read cell positions, widths and
 * the scroll offset from the editor they hold. Setters go through Store or UpdateHeight, so a
 * changed value triggers a repaint, and a change of labels or font also resizes the strip. Hover
 * events keep hoverColumn current; the painters and the tool-tip text read it back.
 */
#include "editor/RRuler.h"

#include "base/streams/RColor.h"
#include "base/text/RFormat.h"
#include "editor/REditOrvo.h"

#include <QHelpEvent>
#include <QHoverEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

RRuler::RRuler(QWidget *parent) : QFrame(parent)
{
    // Hover events reach event() only with WA_Hover set; without it, hoverColumn would stay -1 and
    // no hover mark or hover tip would appear.
    setAttribute(Qt::WA_Hover, true);
}

void RRuler::SetBackgroundColor(int color)
{
    Store(backgroundColor, color);
}

void RRuler::SetTextColor(int color)
{
    Store(textColor, color);
}

void RRuler::SetMarkerColor(int color)
{
    Store(markerColor, color);
}

void RRuler::SetLineColor(int color)
{
    Store(lineColor, color);
}

void RRuler::SetDecimal(int on)
{
    Store(decimal, on);
}

void RRuler::SetShowArrows(int on)
{
    Store(showArrows, on);
}

void RRuler::SetEditor(REditOrvo *view)
{
    Store(editor, view);
}

void RRuler::SetShowLabels(int on)
{
    // An unchanged value returns early, with no resize and no repaint.
    if (showLabels == on)
        return;
    showLabels = on;
    UpdateHeight();
}

void RRuler::SetRulerFont(const QFont &f)
{
    if (f == font())
        return;
    setFont(f);
    UpdateHeight();
}

void RRuler::UpdateHeight()
{
    // With labels the height is the font ascent plus 4 (an ascent of 11 gives 15); without labels
    // it is a fixed 5, room for the 2-pixel ticks and the arrow near the bottom. Equal minimum and
    // maximum heights stop a layout from stretching the strip.
    const int h = showLabels ? fontMetrics().ascent() + 4 : 5;
    setMinimumHeight(h);
    setMaximumHeight(h);
    resize(width(), h);
    update();
}

int RRuler::CaretColumn() const
{
    // Without an editor the caret counts as column 0; in hex mode the column comes from splitting
    // the caret address into line and column.
    if (!editor)
        return 0;
    if (editor->textMode)
        return editor->caretVisualColumn;
    Rint64 column = 0;
    editor->GetLineOfAddress(editor->caretPos, &column);
    return int(column);
}

void RRuler::DrawArrow(QPainter &p, int x, int top)
{
    // A filled triangle 5 pixels wide and 3 high, pointing down with its tip at (x, top + 2).
    const QPoint points[3] = {QPoint(x - 2, top), QPoint(x + 2, top), QPoint(x, top + 2)};
    p.drawPolygon(points, 3);
}

void RRuler::DrawLabel(QPainter &p, int x, int baseline, const QString &text)
{
    p.drawText(x, baseline, text);
}

void RRuler::DrawHoverMark(QPainter &p, int x, int top)
{
    // An open "v" with the same outline as the arrow, so the hover mark and the caret arrow line
    // up on the same column.
    p.drawLine(x - 2, top, x, top + 2);
    p.drawLine(x, top + 2, x + 2, top);
}

void RRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect rect = contentsRect();
    int bottom = rect.bottom();
    // The background is filled before the editor check, so a ruler with no editor is still painted
    // blank.
    p.fillRect(rect, ColorToQColor(backgroundColor));
    if (!editor)
        return;
    const int aw = editor->addressAreaWidth;
    p.setPen(ColorToQColor(backgroundColor));
    // Under the address area the baseline is drawn in the background colour; the visible line
    // starts one pixel before the address area ends.
    p.drawLine(0, bottom, aw, bottom);
    p.setPen(ColorToQColor(lineColor));
    p.drawLine(aw - 1, bottom, rect.right(), bottom);

    // Ticks stop one pixel above the baseline, and the clip keeps content scrolled to the left
    // from painting over the address area.
    bottom -= 1;
    rect.setLeft(aw);
    p.setClipRect(rect);
    p.setFont(font());
    // Screen x of the row start: with an address width of 60 and a horizontal offset of 100, x0 is
    // -40.
    const double x0 = aw - editor->horizontalOffset;
    if (editor->textMode) {
        PaintTextColumns(p, rect, bottom, x0);
        return;
    }
    PaintHexArea(p, rect, bottom, x0, editor->leftCellChars, editor->leftCellX);
    if (editor->rightCellChars > 0)
        PaintHexArea(p, rect, bottom, x0, editor->rightCellChars, editor->rightCellX);
}

void RRuler::PaintTextColumns(QPainter &p, const QRect &, int bottom, double x0)
{
    const double cw = editor->charWidth;
    // The loop below advances by cw, so a width of zero or less would never reach the right edge.
    if (cw <= 0)
        return;
    const int aw = editor->addressAreaWidth;
    double x = x0 + editor->textLeftMargin;
    // Labels fall on every base-th column and the half tick on column 5 or 8.
    const int base = decimal ? 10 : 16;
    const int half = base / 2;
    const QColor text = ColorToQColor(textColor);
    p.setPen(text);
    // The columns scrolled off to the left, counted at once: a long line
    // may be scrolled by millions of pixels.
    int column = 0;
    // Example: aw 60, x -40, cw 8 gives ceil(100 / 8) = 13 skipped columns and x = 64. The while
    // loop absorbs any rounding left over, and the INT32_MAX cap keeps the conversion to int in
    // range.
    if (x < aw) {
        const double skipped = std::ceil((aw - x) / cw);
        column = int(std::min(skipped, double(INT32_MAX)));
        x += column * cw;
        while (x < aw) {
            x += cw;
            ++column;
        }
    }
    const QFontMetrics fm(font());
    for (int n = column; x < width(); ++n, x += cw) {
        const int r = n % base;
        const int tx = int(x);
        // The label is centred on its tick: column 20 reads "20" in decimal and "14h" in hex.
        if (showLabels && r == 0) {
            const QString label =
                decimal ? QString::number(n) : QString::number(n, 16).toUpper() + QLatin1Char('h');
            DrawLabel(p, tx - fm.horizontalAdvance(label) / 2, bottom - 2, label);
        }
        // With labels, full columns get a 1-pixel tick and half columns a 2-pixel one; without
        // labels the lengths swap. Every other column gets a single point.
        int length = 0;
        if (showLabels)
            length = r == 0 ? 1 : r == half ? 2 : 0;
        else
            length = r == 0 ? 2 : r == half ? 1 : 0;
        // Without labels, column 80 gets a doubled 2-pixel-wide tick in place of its usual mark.
        if (!showLabels && n == 80) {
            p.drawLine(tx, bottom - 2, tx, bottom);
            p.drawLine(tx + 1, bottom - 2, tx + 1, bottom);
        } else if (length > 0) {
            p.drawLine(tx, bottom - length, tx, bottom);
        } else {
            p.drawPoint(tx, bottom);
        }
    }
    if (!showArrows)
        return;
    p.setPen(ColorToQColor(markerColor));
    p.setBrush(ColorToQColor(markerColor));
    // The arrow sits at the top when there are labels and near the bottom when there are none;
    // both markers use the same top.
    const int top = showLabels ? 0 : height() - 4;
    DrawArrow(p, int(editor->caretX + aw - editor->horizontalOffset), top);
    // The hover mark's x is column × cw plus the text margin, shifted like the ticks so it lands
    // on the same column.
    if (hoverColumn != -1 && !showLabels)
        DrawHoverMark(p,
                      int(cw * hoverColumn + aw - editor->horizontalOffset +
                          editor->textLeftMargin),
                      top);
}

void RRuler::PaintHexArea(QPainter &p, const QRect &rect, int bottom, double x0, int c,
                          const double *X)
{
    // c is the number of characters per cell and X holds each cell's x relative to the row start;
    // without X nothing is drawn.
    if (!X)
        return;
    const int n = editor->bytesPerLine;
    // Per-character width for the cell. centre adds half a cell: a 2-digit cell of 7-pixel digits
    // gives x0 + 7, so X[i] + centre is the cell's middle.
    const double w = c == 1 ? editor->charWidth : editor->digitWidth;
    const double centre = x0 + c * w / 2;
    const QColor text = ColorToQColor(textColor);
    const char *digits =
        RFormatOptions::LowercaseHex() ? "0123456789abcdef" : "0123456789ABCDEF";
    const QFontMetrics fm(font());

    if (showArrows) {
        p.setPen(ColorToQColor(markerColor));
        p.setBrush(ColorToQColor(markerColor));
        // The caret column is clamped into 0..n before it is used to index X.
        const int k = std::clamp(CaretColumn(), 0, n);
        const int top = showLabels ? 1 : height() - 4;
        DrawArrow(p, int(X[k] + centre), top);
        if (hoverColumn != -1 && !showLabels && hoverColumn < n)
            DrawHoverMark(p, int(X[hoverColumn] + centre), top);
    }
    p.setPen(text);

    // Every cell gets a mark when the row is narrow enough (up to 32 hex or 20 decimal cells) and
    // always in the one-character area.
    const bool everyColumn = (n <= 32 && !decimal) || c == 1 || (decimal && n <= 20);
    if (everyColumn) {
        // With two bytes per character, the character area marks every second byte, one mark per
        // character.
        const int step = c == 1 && editor->bytesPerChar == 2 ? 2 : 1;
        for (int i = 0; i < n; i += step) {
            const double cellCentre = X[i] + centre;
            if (showLabels) {
                // A single digit of the cell index: cell 27 shows "b" in hex and "7" in decimal.
                const QString label{QLatin1Char(digits[decimal ? i % 10 : i % 16])};
                if (editor->fixedPitchDigits) {
                    // Fixed-pitch digits are placed without measuring: starting (c - 1) × w / 2
                    // into the cell centres one digit over a c-digit cell.
                    const int x = int(X[i] + x0 + (c - 1) * w / 2);
                    if (x <= rect.right())
                        DrawLabel(p, x, bottom - 1, label);
                } else if (cellCentre <= rect.right()) {
                    DrawLabel(p, int(cellCentre - fm.horizontalAdvance(label) / 2), bottom - 1,
                              label);
                }
            } else {
                // Without labels, ticks repeat every 10 cells in decimal or every 8 in hex: 2
                // pixels at the period start, 1 at its middle, a point elsewhere.
                const int period = decimal ? 10 : 8;
                const int r = i % period;
                const int length = r == 0 ? 2 : r == period / 2 ? 1 : 0;
                const int x = int(cellCentre);
                if (x >= rect.left()) {
                    if (length > 0)
                        p.drawLine(x, bottom - length, x, bottom);
                    else
                        p.drawPoint(x, bottom);
                }
            }
            // The loop ends at the first cell whose centre passes the clip's right edge.
            if (cellCentre > rect.right())
                break;
        }
        return;
    }

    // On wide rows every second cell is labelled with t digits: t is 2 up to 256 hex or 100
    // decimal cells, 3 up to 4096 or 1000, otherwise 4.
    int t = 4;
    if ((!decimal && n < 257) || (decimal && n < 101))
        t = 2;
    else if ((!decimal && n < 4097) || (decimal && n < 1001))
        t = 3;
    const int period = decimal ? 10 : 8;
    for (int i = 0; i < n; i += 2) {
        int length = 1;
        if (showLabels) {
            char label[16];
            if (decimal) {
                static const int mod[] = {0, 0, 100, 1000, 10000};
                // Only the last t digits are kept: with t = 3, cell 1234 reads "234".
                std::snprintf(label, sizeof label, "%0*d", t, i % mod[t]);
            } else {
                // The mask keeps the low 4 × t bits: with t = 2, cell 0x1A4 reads "A4".
                std::snprintf(label, sizeof label, "%0*X", t, i & ((1 << (4 * t)) - 1));
            }
            // Centres a t-digit label over a c-digit cell; with c = t = 2 the shift is x0, so the
            // label starts at the cell's left edge.
            const double shift = x0 + (c - t) * w / 2;
            const int x = int(X[i] + shift);
            if (x <= rect.right() && X[i + 1] + shift >= rect.left())
                DrawLabel(p, x, bottom - 1, QString::fromLatin1(label));
        } else {
            const int r = i % period;
            length = r == 0 ? 2 : r == period / 2 ? 1 : 0;
        }
        const int x = int(X[i] + centre);
        // Tick marks on wide rows are drawn only right of the address area.
        if (x >= editor->addressAreaWidth) {
            if (length > 0)
                p.drawLine(x, bottom - length, x, bottom);
            else
                p.drawPoint(x, bottom);
        }
    }
}

int RRuler::UpdateHoverColumn(const QPoint &pos) const
{
    if (!editor)
        return -1;
    const double cw = editor->charWidth;
    const int aw = editor->addressAreaWidth;
    if (editor->textMode) {
        if (cw <= 0)
            return -1;
        // Adding half a column rounds to the nearest column boundary. Example: offset 0, aw 60,
        // margin 4, cw 8, mouse x 80 gives 16 - 4 + 4 = 16, which is column 2.
        const double v =
            (editor->horizontalOffset + pos.x() - aw - std::trunc(editor->textLeftMargin)) + cw / 2;
        return v < 0 ? -1 : int(v / cw);
    }
    const int n = editor->bytesPerLine;
    if (n <= 0 || !editor->leftCellX)
        return -1;
    const double *X = editor->leftCellX;
    // Converts the mouse x to row coordinates, less half a cell, so it can be compared with the
    // cell positions in X.
    double x = editor->horizontalOffset - aw + pos.x() - editor->leftCellChars * cw / 2;
    // Past the midpoint between the last left cell and the first right cell, the right area's
    // positions are used instead.
    if (editor->rightCellChars > 0 && editor->rightCellX &&
        x > (editor->leftCellX[n - 1] + editor->rightCellX[0]) / 2) {
        X = editor->rightCellX;
        x = editor->horizontalOffset - aw + pos.x() - editor->rightCellChars * cw / 2;
    }
    // The walk starts from the previous hover column and moves by cell midpoints, so small mouse
    // moves take few steps; the result stays within 0..n-1.
    int i = std::clamp(hoverColumn, 0, n - 1);
    while (i + 1 < n && x > (X[i] + X[i + 1]) / 2)
        ++i;
    while (i > 0 && (X[i] + X[i - 1]) / 2 > x)
        --i;
    return i;
}

QString RRuler::RulerTipText() const
{
    QString tip;
    // Example in hex, hovering column 26: "Ruler: 1Ah" on one line, then the caret line; with no
    // hover, only the "Current" line.
    if (hoverColumn != -1)
        tip = decimal ? QString::asprintf("Ruler: %d\n", hoverColumn)
                      : QString::asprintf("Ruler: %Xh\n", unsigned(hoverColumn));
    const int caret = CaretColumn();
    tip += decimal ? QString::asprintf("Current: %d", caret)
                   : QString::asprintf("Current: %Xh", unsigned(caret));
    return tip;
}

void RRuler::ShowRulerTip(const QPoint &globalPos)
{
    QToolTip::showText(globalPos, RulerTipText(), nullptr, QRect());
}

bool RRuler::event(QEvent *e)
{
    switch (e->type()) {
    case QEvent::HoverMove: {
        const auto *hover = static_cast<QHoverEvent *>(e);
        const QPoint pos = hover->position().toPoint();
        const int column = UpdateHoverColumn(pos);
        // A repaint and a tip refresh happen only when the column changes; the tip is refreshed
        // only if it is already showing.
        if (column != hoverColumn) {
            hoverColumn = column;
            update();
            if (QToolTip::isVisible() && !showLabels)
                ShowRulerTip(mapToGlobal(pos));
        }
        return true;
    }
    case QEvent::HoverLeave:
        if (hoverColumn != -1) {
            hoverColumn = -1;
            update();
        }
        return true;
    case QEvent::ToolTip:
        // With labels the ToolTip event is still consumed, so no tip appears at all.
        if (!showLabels)
            ShowRulerTip(static_cast<QHelpEvent *>(e)->globalPos());
        return true;
    default:
        return QFrame::event(e);
    }
}
