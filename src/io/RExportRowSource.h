#pragma once
// What the editor-row exports (Hex Editor Areas, HTML, RTF) need of the page
// that shows the document: its rows as text, laid out the way the page
// prints them. The page implements it; the export engine stays free of
// widgets.
#include "base/Types.h"

#include <cstdint>

class RFile;
class RListInt;

class RExportRowSource
{
public:
    virtual ~RExportRowSource() = default;

    // The document whose positions the rows use.
    virtual RFile *ExportRowDocument() = 0;
    // Text pages give one row per line; hex pages fixed rows.
    virtual bool ExportRowsAreLines() = 0;
    // Switches the view into its print layout (editor font, bytes per row,
    // no wrapping, black on white) and back.
    virtual void ExportRowsBegin(int bytesPerRow) = 0;
    virtual void ExportRowsEnd() = 0;
    virtual bool ExportShowsAddress() = 0;
    virtual bool ExportHasSecondArea() = 0;
    // The address column's text of the row at a file position.
    virtual int ExportAddressText(Rint64 position, char *buffer) = 0;
    // The text of an area (0 first, 1 second) of count bytes; format 0
    // plain, 1 HTML, 2 RTF. The length written, -1 when it was cut.
    virtual int ExportAreaText(Rint64 position, int count, int area, int format, char *buffer,
                               int maxLength, RListInt *colorTable) = 0;
    // Foreground and background of count bytes (-1: no concrete colour).
    virtual void ExportColors(Rint64 position, int count, uint8_t *bytes, int32_t *fore,
                              int32_t *back) = 0;
    // The line holding a position: its start, its length with the line
    // feed, and the line feed's length. false when there is none.
    virtual bool ExportLineOf(Rint64 position, Rint64 *lineStart, Rint64 *lineLength,
                              int *feedLength) = 0;
};
