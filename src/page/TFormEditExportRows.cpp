// The page's rows for the editor-row exports: the main view in its print
// layout supplies address and area texts as it would print them.
#include "page/TFormEdit.h"

#include "config/RFileInterface.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"

#include <cstring>

// Rows follow text lines only in text mode with a line index.
bool TFormEdit::ExportRowsAreLines()
{
    return IsTextMode() && lineIndex;
}

// Begin and End bracket an export around the main view's print layout, so Begin must come before
// any text call.
void TFormEdit::ExportRowsBegin(int bytesPerRow)
{
    PrintBegin(nullptr, bytesPerRow, 0);
}

void TFormEdit::ExportRowsEnd()
{
    PrintEnd();
}

bool TFormEdit::ExportShowsAddress()
{
    // Without a file interface the address column is shown.
    return !fileInterface || !fileInterface->addressesHidden;
}

bool TFormEdit::ExportHasSecondArea()
{
    // A second area needs an interface, hex mode and a right area other than -1.
    return fileInterface && !IsTextMode() && fileInterface->rightArea != -1;
}

// Formats the address into a padded local buffer and then copies it. The returned length leaves
// out the terminator.
int TFormEdit::ExportAddressText(Rint64 position, char *buffer)
{
    char text[REditOrvo::kAddressTextSize + 8] = {0};
    AddressToString(-1, position, text);
    std::strcpy(buffer, text);
    return int(std::strlen(text));
}

int TFormEdit::ExportAreaText(Rint64 position, int count, int area, int format, char *buffer,
                              int maxLength, RListInt *colorTable)
{
    return AreaToString(position, count, area, format, buffer, maxLength, colorTable);
}

void TFormEdit::ExportColors(Rint64 position, int count, uint8_t *bytes, int32_t *fore,
                             int32_t *back)
{
    EditorGetHexData(Ruint64(position), count, bytes, fore, back);
}

// The outputs are written before the check, so they may hold negative values when this returns
// false.
bool TFormEdit::ExportLineOf(Rint64 position, Rint64 *lineStart, Rint64 *lineLength,
                             int *feedLength)
{
    if (!lineIndex)
        return false;
    const Rint64 line = lineIndex->GetLineOfAddress(position);
    if (line < 0)
        return false;
    *lineStart = lineIndex->GetLineStart(line);
    *lineLength = lineIndex->GetLineLength(line, feedLength);
    return *lineStart >= 0 && *lineLength >= 0;
}
