// Rows, columns and addresses asked of the main view, printing and export
// callbacks, and the hooks the document and the find engine call.
#include "page/TFormEdit.h"

#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "editor/RMiniMap.h"
#include "editor/RScrollAreaOrvo.h"
#include "page/RPageHost.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cmath>

// In text mode with a line index, maps a line and its wrap row to an absolute display row.
// Otherwise each line is one row, so the line number is returned unchanged.
Rint64 TFormEdit::GetAbsoluteRow(Rint64 line, Rint64 wrapRow)
{
    if (IsTextMode() && lineIndex)
        return lineIndex->GetAbsoluteRow(line, wrapRow);
    return line;
}

int TFormEdit::GetLineOfRow(Rint64 row, Rint64 *line, int *wrapRow)
{
    if (IsTextMode() && lineIndex) {
        Rint64 r = 0;
        // The index reports the wrap row as a 64-bit value, which is narrowed to int for callers.
        const int result = lineIndex->GetLineOfRow(row, line, &r);
        *wrapRow = int(r);
        return result;
    }
    *line = row;
    *wrapRow = 0;
    return 1;
}

namespace {

// The line, wrap row and display column of a position in a view: tabs and
// wide characters span several columns, and wrap rows before count in full.
bool LineColumnIn(const REditOrvo *view, bool text, Rint64 position, bool preferRowEnd,
                  Rint64 *line, int *wrapRow, int *column)
{
    auto *v = const_cast<REditOrvo *>(view);
    int wrap = 0;
    Rint64 col = 0;
    *column = 0;
    // A position the view cannot place returns false with column 0.
    if (!v->GetLineColumnOfAddress(position, preferRowEnd, line, &wrap, &col))
        return false;
    *wrapRow = wrap;
    // In text mode the view's column is replaced by display columns, summed over every wrap row up
    // to and including the position's own.
    if (text && v->textMode) {
        col = 0;
        for (int w = 0; w <= wrap; ++w) {
            double x = 0;
            int visual = -1;
            if (!v->GetTextPositionX(position, *line, w, &x, &visual))
                return false;
            // A visual column from the view is used as it is. Otherwise the pixel x, less the
            // margin (negative margins count as 0), is divided by the character width (at least 1,
            // so never by zero) and rounded. For example, x 40, margin 4 and width 8 give 36 / 8 =
            // 4.5, which rounds to 5.
            col += visual >= 0 ? visual
                               : std::llround((x - std::max(0.0, v->textLeftMargin)) /
                                              std::max(v->charWidth, 1.0));
        }
    }
    *column = int(std::min<Rint64>(col, INT_MAX));
    return true;
}

} // namespace

int TFormEdit::GetLineColumnOfAddress(Rint64 position, Rint64 *line, int *column)
{
    int wrap = 0;
    // The column is taken from the main view without row-end preference, and the wrap row is
    // dropped.
    return LineColumnIn(MainView(), IsTextMode() && lineIndex, position, false, line, &wrap,
                        column)
               ? 1
               : 0;
}

Rint64 TFormEdit::GetCursorLine() const
{
    Rint64 line = 0;
    int wrap = 0, column = 0;
    const REditOrvo *v = currentView;
    // Uses the caret of the current view, which may be the split view; a non-zero row affinity is
    // passed as the row-end preference.
    LineColumnIn(v, IsTextMode() && lineIndex, v->caretPos, v->caretRowAffinity != 0, &line, &wrap,
                 &column);
    return line;
}

int TFormEdit::GetCursorWrapRow() const
{
    Rint64 line = 0;
    int wrap = 0, column = 0;
    const REditOrvo *v = currentView;
    // The row needs no walk over display columns.
    LineColumnIn(v, false, v->caretPos, v->caretRowAffinity != 0, &line, &wrap, &column);
    return wrap;
}

int TFormEdit::GetCursorColumn() const
{
    Rint64 line = 0;
    int wrap = 0, column = 0;
    const REditOrvo *v = currentView;
    // Returns -1 when the caret position cannot be placed.
    return LineColumnIn(v, IsTextMode() && lineIndex, v->caretPos, v->caretRowAffinity != 0, &line,
                        &wrap, &column)
               ? column
               : -1;
}

void TFormEdit::RecalculateCursorLine()
{
    currentView->UpdateCaretX(false);
}

int TFormEdit::GetAddressAtTextX(int x, Rint64 line, int wrapRow, Rint64 *position)
{
    const Rint64 last = std::max<Rint64>(0, GetLineCount() - 1);
    line = std::clamp<Rint64>(line, 0, last);
    return MainView()->TextXToAddress(x, line, wrapRow, position) ? 1 : 0;
}

double TFormEdit::GetTextLeftEdge() const
{
    // Text begins after the address area plus the margin, with a negative margin counted as 0, the
    // same rule LineColumnIn uses.
    return MainView()->addressAreaWidth + std::max(0.0, MainView()->textLeftMargin);
}

double TFormEdit::GetCharPixelWidth() const
{
    return MainView()->charWidth;
}

RAddressMap *TFormEdit::GetAddressMap() const
{
    return m_file ? m_file->AddressMap() : nullptr;
}

int TFormEdit::GetRecoveryState() const
{
    return m_file ? m_file->GetRecoveryState() : 0;
}

void TFormEdit::KeepCaretVisibleOutside(int x, int y, int width, int height)
{
    if (currentView)
        currentView->KeepCaretClear(x, y, width, height);
}

void TFormEdit::UpdateMainWindow()
{
    RPageHost::Get()->UpdateUndoRedoActions(this);
}

Rint64 TFormEdit::PrintBegin(QFont *font, int bytesPerRow, int printWidth)
{
    REditOrvo *v = MainView();
    // Without a font the view prints with its own font. The returned line count is the number of
    // lines to print.
    v->PrintBegin(font ? *font : v->font(), bytesPerRow, printWidth);
    return GetLineCount();
}

void TFormEdit::PrintEnd()
{
    MainView()->PrintEnd();
}

int TFormEdit::PrintRowWidth()
{
    return MainView()->PrintRowWidth();
}

Rint64 TFormEdit::PrintLine(QPainter *painter, QRect rect, Rint64 line, int wrapRow, Rint64 end)
{
    // A null painter prints nothing and returns 0; otherwise one line is printed and 1 is
    // returned.
    if (!painter)
        return 0;
    MainView()->PrintLine(*painter, rect, line, wrapRow, end);
    return 1;
}

int TFormEdit::CalculateLineOffset(int rows, Rint64 startLine, int startWrapRow,
                                   Rint64 &endLine, int &endWrapRow)
{
    return int(MainView()->MoveRows(rows, startLine, startWrapRow, &endLine, &endWrapRow));
}

int TFormEdit::AddressToString(Rint64 line, Rint64 address, char *buffer)
{
    // A null buffer formats nothing and returns 0.
    return buffer ? MainView()->FormatAddress(line, address, buffer) : 0;
}

int TFormEdit::AreaToString(Rint64 pos, int count, int area, int format, char *buffer,
                            int maxLength, RListInt *colorTable)
{
    REditOrvo *v = MainView();
    // Area 1 selects the view's second area format, and any other value selects the first.
    const int type = v->GetAreaFormat(area == 1 ? 1 : 0);
    return v->AreaToString(pos, count, type, format, buffer, maxLength, colorTable);
}
