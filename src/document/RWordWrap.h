#pragma once
// How word wrap measures a row. The editor view implements this over its
// font and installs itself on the page's line index
// (RLineIndex::SetMeasurer); without one nothing is wrapped in word-wrap
// mode. The layout itself (row offsets per line, row conversions) is part
// of RLineIndex.
#include <cstdint>

class RRowMeasurer
{
public:
    virtual ~RRowMeasurer() = default;
    // Decodes the bytes in the view's character set and adds character
    // advances (tabs to the next stop). Returns true when the run passes
    // width and a break point after at least one byte exists, with rowLength
    // the bytes up to the last break point before the width was passed.
    // Returns false when the run fits, with rowLength the last break point
    // seen (0 when none). option nonzero: a row may break before any
    // character; 0: only at word boundaries and after white space.
    virtual bool MeasureRowLength(int width, const uint8_t *bytes, int length, int option,
                                  int *rowLength) = 0;
};
