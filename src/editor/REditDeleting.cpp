// Deleting: the view works out from its own caret, selection or column band
// which bytes a delete key takes and hands them to the page, which decides
// whether the document may lose them now and deletes them. The document's
// notification brings the change back to the page and its views; the
// deleting view then places its own caret.
#include "editor/REditLineFeed.h"
#include "editor/REditOrvo.h"
#include "editor/REditViewPage.h"

#include <algorithm>

namespace {

// Room for the indent an unindent takes back.
constexpr int kIndentBufferSize = 256;

// The caret goes where the bytes were; a selection or band the key took
// leaves none behind (never inside the byte-order mark).
bool Place(REditOrvo &v, const REditDeleteEdit &edit, Rint64 caret)
{
    v.SetCursorPosition(caret, 0, 0, -1, 2, 1);
    if (edit.kind != REditDeleteEdit::Kind::Character)
        v.SetSelection(v.textMode ? std::max<Rint64>(caret, v.bomLength) : caret, 0, 0);
    return true;
}

} // namespace

bool REditOrvo::DeleteAtCaret(int undo, bool unindent)
{
    if (!page)
        return false;
    REditDeleteEdit edit;
    edit.undo = undo;
    edit.caret = caretPos;
    if (IsColumnSelection()) {
        edit.kind = REditDeleteEdit::Kind::Columns;
    } else if (selectionLength >= 1) {
        edit.kind = REditDeleteEdit::Kind::Selection;
        edit.pos = selectionStart;
        edit.length = selectionLength;
    } else if (textMode) {
        Rint64 start = caretPos, length = 0;
        if (unindent) {
            // Back to the previous indent stop.
            uint8_t unused[kIndentBufferSize];
            int back = 0;
            if (ComputeIndent(caretPos, unused, 0, &back, kIndentBufferSize, true, false) &&
                back > 0) {
                start = caretPos - back;
                length = back;
            }
        } else {
            Rint64 s = 0, n = 0;
            if (GetCharacterAt(caretPos, &s, &n)) {
                start = s;
                length = n;
            }
        }
        // A line feed of several bytes goes whole.
        Rint64 lfStart = 0, lfLength = 0;
        if (IsInsideLinefeed(lineIndex, start, &lfStart, &lfLength)) {
            start = lfStart;
            length = lfLength;
        }
        edit.pos = start;
        edit.length = length;
    } else {
        edit.pos = caretPos;
        edit.length = IsTwoByteUnit(-1) ? 2 : 1;
    }
    // An empty range goes to the page as well: it tells why nothing goes.
    Rint64 caret = 0;
    if (page->EditorDeleteBytes(*this, edit, caret) != REditEditResult::Done)
        return false;
    return Place(*this, edit, caret);
}

bool REditOrvo::DeleteWord(int direction)
{
    if (!textMode || IsColumnSelection() || selectionLength >= 1)
        return DeleteAtCaret(1, false);
    if (!page)
        return false;
    const Rint64 boundary = FindWordBoundary(caretPos, direction);
    REditDeleteEdit edit;
    edit.kind = REditDeleteEdit::Kind::Word;
    edit.caret = caretPos;
    edit.pos = std::min(caretPos, boundary);
    edit.length = std::max(caretPos, boundary) - edit.pos;
    Rint64 caret = 0;
    if (page->EditorDeleteBytes(*this, edit, caret) != REditEditResult::Done)
        return false;
    return Place(*this, edit, caret);
}
