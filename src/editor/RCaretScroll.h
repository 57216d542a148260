#pragma once
// How a view scrolls to a caret it just placed. The view's own caret calls
// take the same values as an int.

enum class RCaretScroll {
    Stay = 0,        // no scroll; the caret blinks anew
    Nearest = 1,     // glide by the least that shows the caret
    Centre = 2,      // glide so a caret out of view lands mid-page
    JumpNearest = 3, // as Nearest, at once
    JumpCentre = 4,  // as Centre, at once
    Quiet = 5,       // no scroll, and no caret-moved signal
    // Or-ed into a mode: with the option to keep horizontal scrolling to
    // the least on, scroll sideways as far left as keeps the caret in view.
    LeastSideways = 256,
};

constexpr RCaretScroll operator|(RCaretScroll a, RCaretScroll b)
{
    return RCaretScroll(int(a) | int(b));
}
