#pragma once
// Why the caret jumped, as the navigation history files the jump: jumps of
// one reason in quick succession share an entry, and the Back button's list
// names the reason.

enum class RNavReason {
    None = -1, // no history entry at all
    Plain = 0, // an entry with no reason of its own
    Find,
    Replace,
    Mouse,
    PageUp,
    PageDown,
    Home,
    End,
    Bookmark,
    Goto,
    TemplateRow,   // a results row with bytes of its own
    TemplateLocal, // a results row of a local variable (no bytes)
    Brace,
    Definition,
};

// A reason of its own: such jumps merge with the entry before them, and a
// merged entry takes it over.
inline bool IsNamedReason(RNavReason reason)
{
    return int(reason) > int(RNavReason::Plain);
}
