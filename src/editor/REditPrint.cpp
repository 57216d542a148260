// Printing lines: the view is switched to the printer's font, bytes per line
// and wrap width, black on white, paints each printed row with the screen's
// row painter into the printer's painter, and is restored afterwards. The
// screen is not painted meanwhile.
#include "editor/REditOrvo.h"

#include "base/streams/RColor.h"
#include "document/RLineIndex.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

void REditOrvo::PrintBegin(const QFont &printerFont, int width, int wrapWidth)
{
    // A second begin would save the printing state as the screen's.
    if (printingActive)
        PrintEnd();
    printingActive = 1;
    *printFont = font();
    PrintSaved &s = m_printSaved;
    s.wrapSaved = wrapWidth > 0 && lineIndex;
    s.wrapWidth = s.wrapSaved ? lineIndex->GetWrapWidth() : 0;
    s.bytesPerLine = bytesPerLine;
    s.groupSize = groupSize;
    s.autoBytesPerLine = autoBytesPerLine;
    s.topLine = topLine;
    s.topWrapRow = topWrapRow;
    s.addressBackColor = addressBackColor;
    s.highlightLine = highlightLine;
    s.backColor = backColor;
    s.foreColor = foreColor;

    autoBytesPerLine = 0;
    SetBytesPerLine(width);
    SetEditorFont(printerFont);
    if (s.wrapSaved) {
        const double margin = addressAreaWidth + textLeftMargin + spaceWidth;
        lineIndex->SetWrapWidth(std::max(0, int(wrapWidth - margin)));
        rowMapDirty = 1;
    }
    // The screen's scrolling neither follows nor moves the other view.
    SetTopRow(GetLineCount(), 0, 0, 0, 1);
    // Row states carried over from the screen's rows would decode the
    // printed rows wrongly.
    ShiftShapingCache(LLONG_MAX);
    highlightLine = 0;
    backColor = 0xFFFFFF;
    foreColor = 0x000000;
    addressBackColor = 0xFFFFFF;
}

void REditOrvo::PrintLine(QPainter &p, const QRect &rect, Rint64 line, int wrapRow, Rint64 end)
{
    if (rect.isEmpty())
        return;
    const bool text = textMode && lineIndex;
    Rint64 start = 0, textLength = 0;
    int lineFeed = 0;
    bool exists = line >= 0;
    if (text)
        exists = GetRowText(line, wrapRow, &start, &textLength, &lineFeed);
    else
        start = line * bytesPerLine;
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    p.setFont(font());
    if (!exists || start >= end) {
        p.fillRect(rect, ColorToQColor(addressBackColor));
        p.restore();
        return;
    }
    const QRect address(rect.left(), rect.top(), std::min(addressAreaWidthCopy, rect.width()),
                        rect.height());
    p.fillRect(address, ColorToQColor(addressBackColor));
    SetPenColor(p, addressForeColor);
    DrawAddress(p, line, wrapRow, address, false);

    const QRect data(QPoint(address.right() + 1, rect.top()), rect.bottomRight());
    p.fillRect(data, ColorToQColor(backColor));
    // The row painter leaves the screen's marks out while printing, also
    // for a line printed without PrintBegin.
    const int wasPrinting = printingActive;
    printingActive = 1;
    m_printEnd = end;
    PaintRow(p, line, wrapRow, data, true, 0);
    m_printEnd = LLONG_MAX;
    printingActive = wasPrinting;
    if (!text && separatorWidth >= 1)
        p.fillRect(QRect(data.left() + leftAreaWidth, rect.top(), separatorWidth, rect.height()),
                   ColorToQColor(areaSeparatorColor));
    p.restore();
}

void REditOrvo::PrintEnd()
{
    if (!printingActive)
        return;
    const PrintSaved &s = m_printSaved;
    backColor = s.backColor;
    foreColor = s.foreColor;
    addressBackColor = s.addressBackColor;
    highlightLine = s.highlightLine;
    // The screen font first, so that bytes per line fit it again.
    SetEditorFont(*printFont);
    SetBytesPerLine(s.bytesPerLine);
    SetGroupSize(s.groupSize);
    SetAutoBytesPerLine(s.autoBytesPerLine);
    if (s.wrapSaved && lineIndex) {
        lineIndex->SetWrapWidth(s.wrapWidth);
        rowMapDirty = 1;
    }
    printingActive = 0;
    ShiftShapingCache(LLONG_MAX);
    SetTopRow(s.topLine, s.topWrapRow, 1, 0, 1);
    HideCaret();
    update();
}

int REditOrvo::PrintRowWidth() const
{
    return textMode && lineIndex ? 0 : addressAreaWidthCopy + contentWidth;
}

void REditOrvo::SwapGroupBytes(int count, uint8_t *bytes, int32_t *fore, int32_t *back)
{
    if (groupSize <= 1)
        return;
    for (int g = 0; g + groupSize <= count; g += groupSize) {
        std::reverse(bytes + g, bytes + g + groupSize);
        if (fore)
            std::reverse(fore + g, fore + g + groupSize);
        if (back)
            std::reverse(back + g, back + g + groupSize);
    }
}
