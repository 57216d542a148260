#pragma once
// The widget base of the editor view and the mini map: the map between the
// rows on screen and the document's lines. In hex mode a row is bytesPerLine
// bytes; in text mode a row is one wrap row of one line of the line index,
// so a long line may take several rows. Paints nothing itself.
#include "base/Types.h"

#include <QWidget>

class RLineIndex;
class RListUInt64;

class REditBase : public QWidget
{
    Q_OBJECT

public:
    explicit REditBase(QWidget *parent = nullptr);
    ~REditBase() override;

    virtual void SetTextMode(int on);
    void SetLineIndex(RLineIndex *index);

    // Text mode with a line index only: the (line, wrap row) of every slot.
    void BuildRowMap();
    // The (line, wrap row) shown in a visible row; rows just off screen are
    // walked from the top, farther ones give line -1. Returns the wrap row.
    int GetRowLine(Rint64 row, Rint64 *line, int *wrapRow);
    // Walks count rows from (line, wrapRow); returns the steps not taken
    // (with the sign of count) when a document end was reached.
    Rint64 MoveRows(Rint64 count, Rint64 line, int wrapRow, Rint64 *outLine, int *outWrapRow);
    // The visible row of (line, wrapRow); true when it is on screen.
    bool FindRowOfLine(Rint64 line, int wrapRow, Rint64 *row);
    // Text mode: the line holding the address (-1 when none). Hex mode:
    // address / bytesPerLine, with the column.
    Rint64 GetLineOfAddress(Rint64 address, Rint64 *column = nullptr);
    // Text mode: line and wrap row from the line index, returns 0 (negative
    // when no line holds the address). Hex mode: wrap row -1, returns the
    // column.
    Rint64 GetRowOfAddress(Rint64 address, Rint64 *line, int *wrapRow);
    int RowToY(Rint64 row) const;
    Rint64 YToRow(int y, int *remainder = nullptr) const;
    void InvalidateRow(Rint64 row, int margin = 0);
    void InvalidateLineRow(Rint64 line, int wrapRow, int margin = 0);
    void InvalidateRange(Rint64 from, Rint64 to);
    // Signed rows from (line1, wrap1) to (line2, wrap2), stopping once the
    // magnitude reaches limit.
    Rint64 CountRows(Rint64 line1, int wrap1, Rint64 line2, int wrap2, Rint64 limit);

    // Wrap rows of a line, at least 1: the index answers -1 both for a line
    // without extra rows and for no line, so later slots count on by line.
    int LineRowCount(Rint64 line) const;

    int textMode = 0;
    RLineIndex *lineIndex = nullptr;
    RListUInt64 *rowLines = nullptr;
    RListUInt64 *rowWraps = nullptr;
    int rowMapDirty = 1;
    Rint64 visibleRows = 0;
    int rowHeight = 0;
    Rint64 topLine = 0;
    int topWrapRow = 0;
    int topPixelOffset = 0;
    int bytesPerLine = 16;
    uint8_t *rowRepaintFlags = nullptr;
    int rowRepaintCount = 0;
    int addressAreaWidth = 0;
    int contentWidth = 0;
    int emptyAreaWidth = 0;
    Rint64 fileSize = 0;

protected:
    // After the line index pointer changed; the view installs its measurer.
    virtual void LineIndexChanged(RLineIndex *previous) { (void)previous; }
    void FreeRowMap();
    bool HasRowMap() const { return textMode && lineIndex; }
};
