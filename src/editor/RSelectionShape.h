#pragma once
// The shape SetSelection gives a selection.

enum class RSelectionShape {
    Stream = -1,      // the bytes from start to end
    StickyColumn = 0, // a column band while the view's column mode is on, else Stream
    Column = 1,       // a column band; in text, given edges snap to character cells
    ExactColumn = 2,  // a column band with the given edges as they are
};
