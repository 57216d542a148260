// Keys: one key table matches the editor actions' shortcuts and hands the
// key to the caret navigator (moves, selection, line scrolling), the hex
// value editor (digits typed into a number area) or the character editor
// (typed characters, new line, the delete keys). What a typed key writes is
// decided in REditTyping.cpp, what a delete key takes in REditDeleting.cpp.
//
// Word, character and first-non-blank moves read a bounded window of the
// row around the caret, so a move in a line of many megabytes costs what it
// costs in a short one.
#include "editor/REditActions.h"
#include "editor/REditOrvo.h"
#include "editor/REditViewPage.h"
#include "editor/REditWalk.h"

#include "base/Types.h"
#include "document/RLineIndex.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Bytes of a row read on each side of the caret by the character moves.
constexpr int kKeyWordWindow = 4096;
constexpr int kKeyCharWindow = 64;

enum CharKind { KindWord, KindBlank, KindOther };

CharKind ClassifyForWords(const char16_t *units, int count)
{
    if (count <= 0)
        return KindOther;
    char32_t c = units[0];
    if (count > 1 && QChar::isHighSurrogate(units[0]) && QChar::isLowSurrogate(units[1]))
        c = QChar::surrogateToUcs4(units[0], units[1]);
    if (c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') ||
        (c >= u'A' && c <= u'Z'))
        return KindWord;
    if ((c >= 9 && c <= 13) || c == 32 || c == 133 || c == 160)
        return KindBlank;
    if (c > 127) {
        if (QChar::isLetterOrNumber(c))
            return KindWord;
        if (QChar::isSpace(c))
            return KindBlank;
    }
    return KindOther;
}

} // namespace

bool REditOrvo::IsTwoByteUnit(int area) const
{
    return bytesPerChar == 2 && GetDigitsPerByte(GetAreaFormat(area)) == 1;
}

Rint64 REditOrvo::GetEditAddress(Rint64 address) const
{
    if (!textMode && groupInByteOrder && !bigEndian && groupSize > 1) {
        const Rint64 g = groupSize;
        Rint64 in = address % g;
        if (in < 0)
            in += g;
        return address + g - 2 * in - 1;
    }
    return address;
}

bool REditOrvo::MatchesAction(const QKeySequence &keys, QAction *move, QAction *select,
                              int *isSelect)
{
    int which = 0;
    for (QAction *action : {move, select}) {
        if (action) {
            for (const QKeySequence &k : action->shortcuts()) {
                if (k.matches(keys) == QKeySequence::ExactMatch) {
                    if (isSelect)
                        *isSelect = which;
                    return true;
                }
            }
        }
        which = 1;
    }
    return false;
}

void REditOrvo::ExtendSelectionAfterMove(Rint64 oldCaret, Rint64 newCaret, bool select, bool column)
{
    const RSelectionShape mode = column ? RSelectionShape::Column : RSelectionShape::StickyColumn;
    if (!select) {
        if (selectionLength > 0 || IsColumnSelection())
            SetSelection(0, 0, 1, mode);
        return;
    }
    const Rint64 lo = std::min(oldCaret, newCaret), hi = std::max(oldCaret, newCaret);
    if (selectionLength == 0) {
        SetSelection(lo, hi - lo, 1, mode);
        return;
    }
    const Rint64 s = selectionStart, e = selectionStart + selectionLength;
    auto between = [&](Rint64 a, Rint64 b) {
        SetSelection(std::min(a, b), std::max(a, b) - std::min(a, b), 1, mode);
    };
    if (lo == e)
        between(s, hi);
    else if (hi == s)
        between(lo, e);
    else if (hi == e)
        between(s, lo);
    else if (lo == s)
        between(hi, e);
}

bool REditOrvo::GetRowTextOfAddress(Rint64 address, Rint64 *rowStart, Rint64 *textEnd,
                                    int *lineFeed)
{
    Rint64 line = 0, column = 0, text = 0;
    int wrap = 0;
    if (!GetLineColumnOfAddress(address, false, &line, &wrap, &column) ||
        !GetRowText(line, wrap, rowStart, &text, lineFeed))
        return false;
    *textEnd = *rowStart + text;
    return true;
}

Rint64 REditOrvo::WindowStart(Rint64 rowStart, Rint64 address, Rint64 window) const
{
    const int unit = std::max(bytesPerChar, 1);
    const Rint64 from = std::max(rowStart, address - window);
    return from - (from - rowStart) % unit;
}

bool REditOrvo::GetCharacterAt(Rint64 address, Rint64 *start, Rint64 *length)
{
    if (!(textMode && lineIndex)) {
        *start = address;
        *length = bytesPerChar;
        return address >= 0 && address <= fileSize;
    }
    Rint64 rowStart = 0, textEnd = 0;
    int lf = 0;
    if (!GetRowTextOfAddress(address, &rowStart, &textEnd, &lf))
        return false;
    if (address >= textEnd) {
        *start = textEnd;
        *length = lf;
        return true;
    }
    address = std::max(address, rowStart);
    const int unit = std::max(bytesPerChar, 1);
    const Rint64 from = WindowStart(rowStart, address, kKeyCharWindow);
    const Rint64 to = std::min(textEnd, address + kKeyCharWindow);
    Rint64 s = address, n = -1;
    WalkRow(from, to - from, [&](const Cluster &c) {
        if (!c.count)
            return false;
        if (from + c.offset + c.byteLength > address) {
            s = std::min<Rint64>(from + c.offset, address);
            n = from + c.offset + c.byteLength - s;
            return false;
        }
        return true;
    });
    if (n < 0)
        n = textEnd - address;
    *start = s;
    *length = std::max<Rint64>(n, unit);
    return true;
}

Rint64 REditOrvo::FindWordBoundary(Rint64 address, int direction)
{
    if (!(textMode && lineIndex))
        return address;
    Rint64 line = 0, column = 0;
    int wrap = 0;
    if (!GetLineColumnOfAddress(address, false, &line, &wrap, &column))
        return address;
    // The logical line's text: word moves cross wrap rows.
    Rint64 lineStart = 0, text = 0;
    int lf = 0;
    const Rint64 lines = lineIndex->GetLineCount();
    auto lineText = [&](Rint64 l) {
        Rint64 s = lineIndex->GetLineStart(l);
        const Rint64 len = lineIndex->GetLineLength(l, &lf);
        if (s < 0 || len < 0)
            return false;
        Rint64 t = std::max<Rint64>(len - lf, 0);
        if (s == 0 && bomLength > 0) {
            const Rint64 skip = std::min<Rint64>(bomLength, t);
            s += skip;
            t -= skip;
        }
        lineStart = s;
        text = t;
        return true;
    };
    if (!lineText(line))
        return address;

    if (direction > 0) {
        const Rint64 textEnd = lineStart + text;
        if (address >= textEnd) {
            if (line + 1 >= lines)
                return address;
            const Rint64 next = lineIndex->GetLineStart(line + 1);
            return next < 0 ? address : next;
        }
        // A small window first, larger ones while no boundary shows.
        for (Rint64 window = 64;; window *= 4) {
            window = std::min<Rint64>(window, kKeyWordWindow);
            const Rint64 to = std::min(textEnd, address + window);
            Rint64 found = to;
            int previous = -1;
            WalkRow(address, to - address, [&](const Cluster &c) {
                if (!c.count)
                    return false;
                const int kind = ClassifyForWords(c.units, c.count);
                if (previous >= 0 && kind != KindBlank && kind != previous) {
                    found = address + c.offset;
                    return false;
                }
                previous = kind;
                return true;
            });
            if (found < to || to >= textEnd || window >= kKeyWordWindow)
                return found;
        }
    }

    Rint64 limit = lineStart;
    if (address <= lineStart) {
        if (line <= 0)
            return address;
        if (!lineText(line - 1))
            return address;
        address = lineStart + text;
        limit = lineStart;
    }
    // Back over a small window first, a larger one while the run reaches
    // the window's start.
    std::vector<std::pair<Rint64, int>> chars;
    for (Rint64 window = 64;; window *= 4) {
        window = std::min<Rint64>(window, kKeyWordWindow);
        const Rint64 from = WindowStart(limit, address, window);
        chars.clear();
        WalkRow(from, address - from, [&](const Cluster &c) {
            if (c.count)
                chars.emplace_back(from + c.offset, ClassifyForWords(c.units, c.count));
            return true;
        });
        int i = int(chars.size()) - 1;
        while (i >= 0 && chars[size_t(i)].second == KindBlank)
            --i;
        if (i >= 0) {
            const int kind = chars[size_t(i)].second;
            while (i > 0 && chars[size_t(i - 1)].second == kind)
                --i;
        }
        // The first character of a window cut from a longer run may be
        // part of a character that starts before it: look farther.
        const bool reachedStart = i <= 1;
        if (!reachedStart || from <= limit || window >= kKeyWordWindow)
            return i >= 0 ? chars[size_t(std::max(i, 0))].first : from;
    }
}

Rint64 REditOrvo::GetFirstNonBlank(Rint64 line, int wrapRow)
{
    Rint64 start = 0, text = 0;
    int lf = 0;
    if (!GetRowText(line, wrapRow, &start, &text, &lf))
        return GetRowAddress(line, wrapRow);
    const int n = int(std::min<Rint64>(text, kKeyWordWindow));
    std::vector<uint8_t> bytes(size_t(n) + 1);
    if (n > 0 && page)
        page->EditorGetHexData(Ruint64(start), n, bytes.data(), nullptr, nullptr);
    Rint64 candidate = 0;
    m_decoder.ForEachChar(bytes.data(), n, [&](const REditChar &c) {
        if (ClassifyForWords(c.units, c.count) != KindBlank)
            return false;
        candidate = c.end;
        return true;
    });
    return start + candidate;
}

bool REditOrvo::focusNextPrevChild(bool next)
{
    emit OnTabPress(next ? 0 : 1);
    return true;
}

// ---- one key press

// What every handler of one key press shares: the key, the caret's state
// before it, and the reads a move shares (dropped before an edit).
struct REditOrvo::KeyPress
{
    KeyPress(REditOrvo &view, QKeyEvent &event)
        : v(view), event(event),
          mods(event.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier)),
          keys(QKeyCombination(mods, Qt::Key(event.key()))), shift(mods & Qt::ShiftModifier),
          column(shift && view.IsColumnSelection() ? 1 : 0), unit(view.IsTwoByteUnit() ? 2 : 1),
          digits(GetDigitsPerByte(view.GetAreaFormat(-1))), bpl(std::max(view.bytesPerLine, 1)),
          bplBefore(view.bytesPerLine), text(view.textMode && view.lineIndex), old(view.caretPos),
          reads(std::in_place, &view)
    {
    }

    // Whether the key is move's shortcut, or select's (a move that extends
    // the selection: sel becomes 1).
    bool Is(QAction *move, QAction *select = nullptr)
    {
        return v.MatchesAction(keys, move, select, &sel);
    }
    void Move(Rint64 address, int digit = 0, int affinity = 0, int scroll = 1, int store = 1)
    {
        v.SetCursorPosition(address, digit, affinity, -1, scroll, store);
    }
    void Extend(Rint64 from)
    {
        v.ExtendSelectionAfterMove(from, v.caretPos, sel != 0, column != 0);
    }
    // Back one digit of the value, or to the last digit of the unit before.
    void StepBack()
    {
        if (v.caretDigit > 0)
            Move(v.caretPos, v.caretDigit - 1);
        else
            Move(v.caretPos - unit, digits - 1);
    }
    void Delete(bool unindent = false)
    {
        reads.reset();
        v.DeleteAtCaret(1, unindent);
    }
    // Backspace's delete once the caret stepped back; at the document's
    // start only a selection goes.
    void DeleteBehind(bool steppedBack)
    {
        if (!steppedBack) {
            if (v.selectionLength > 0 && v.fileSize > 0)
                Delete();
            return;
        }
        reads.reset();
        if (v.caretPos < v.fileSize)
            v.DeleteAtCaret(1, false);
    }
    // Text a key types: none with Ctrl or Alt alone (Alt+letter belongs to
    // the menus, and an unbound one must not type its letter; AltGr typing
    // sends Ctrl+Alt, or no Alt at all under X) or for keys that type
    // nothing printable.
    QString Typed() const
    {
        const QString typed = event.text();
        const Qt::KeyboardModifiers ctrlAlt = mods & (Qt::ControlModifier | Qt::AltModifier);
        if (ctrlAlt == Qt::ControlModifier || ctrlAlt == Qt::AltModifier || typed.isEmpty() ||
            !(typed.at(0).isPrint() || typed.at(0).isSurrogate()))
            return QString();
        return typed;
    }

    REditOrvo &v;
    QKeyEvent &event;
    const Qt::KeyboardModifiers mods;
    const QKeySequence keys;
    const bool shift;
    const int column; // the move extends a column selection
    const int unit;   // bytes per character unit
    const int digits; // digits per byte of the caret's area
    const int bpl;
    const int bplBefore;
    const bool text; // text mode with its line index
    const Rint64 old; // the caret before the key
    int sel = 0;
    std::optional<ReadScope> reads;
};

// ---- caret navigator

// Moves the caret by words, lines, rows, pages and the document's ends, in
// the text or the hex layout, and extends the selection when the key is a
// select key.
class REditOrvo::CaretNavigator
{
public:
    explicit CaretNavigator(KeyPress &key) : k(key), v(key.v) {}

    void Word(int direction)
    {
        if (k.text) {
            k.Move(v.FindWordBoundary(v.caretPos, direction));
        } else {
            // A word of the hex layout is a group of bytes (a byte of characters).
            const int step = k.digits > 1 ? std::max(v.groupSize, 1) : 1;
            if (direction > 0) {
                k.Move((v.caretPos / step + 1) * step);
            } else {
                const Rint64 into = v.caretPos % step;
                k.Move(into > 0 || v.caretDigit > 0 ? v.caretPos - into : v.caretPos - step);
            }
        }
        k.Extend(k.old);
    }

    void DocumentStart()
    {
        k.Move(0);
        k.Extend(k.old);
        emit v.OnPushNavigationHistory(RNavReason::Home);
    }

    void DocumentEnd()
    {
        const Rint64 rows = v.visibleRows;
        k.Move(v.fileSize);
        k.Extend(k.old);
        emit v.OnPushNavigationHistory(RNavReason::End);
        if (v.visibleRows != rows)
            v.EnsureCaretVisible(RCaretScroll::Nearest);
    }

    // Text: the first non-blank, then the row's start (or the logical
    // line's, from a wrap row's start). Hex: the row's first byte.
    void LineStart()
    {
        if (k.text) {
            const Rint64 rowStart =
                std::max<Rint64>(v.GetRowAddress(v.caretLine, v.caretWrapRow), 0);
            const Rint64 first = v.GetFirstNonBlank(v.caretLine, v.caretWrapRow);
            if (v.caretWrapRow > 0 && v.caretPos == rowStart && !v.caretRowAffinity)
                k.Move(v.GetRowAddress(v.caretLine, 0));
            else if (v.caretPos == first || v.homeAlwaysZero)
                k.Move(rowStart);
            else
                k.Move(first);
        } else {
            const Rint64 rowStart = v.caretPos - v.caretPos % k.bpl;
            if (v.caretPos != rowStart || v.caretDigit != 0)
                k.Move(rowStart);
        }
        k.Extend(k.old);
    }

    // Text: the row's end, then the logical line's. Hex: the row's last
    // unit, or past it when selecting.
    void LineEnd()
    {
        if (k.text) {
            Rint64 start = 0, length = 0;
            int lf = 0;
            if (v.GetRowText(v.caretLine, v.caretWrapRow, &start, &length, &lf)) {
                const Rint64 rowEnd = start + length;
                const bool wrapped = v.caretWrapRow < v.LineRowCount(v.caretLine) - 1;
                if (wrapped && v.caretPos == rowEnd && v.caretRowAffinity) {
                    int lineLf = 0;
                    const Rint64 ls = v.lineIndex->GetLineStart(v.caretLine);
                    const Rint64 ll = v.lineIndex->GetLineLength(v.caretLine, &lineLf);
                    k.Move(ls + ll - lineLf, 0, lineLf ? 0 : 1);
                } else {
                    k.Move(rowEnd, 0, lf ? 0 : 1);
                }
            }
        } else {
            const Rint64 rowStart = v.caretPos - v.caretPos % k.bpl;
            const Rint64 lastUnit = rowStart + k.bpl - k.unit;
            if (k.sel)
                k.Move(rowStart + k.bpl);
            else if (v.caretPos != lastUnit)
                k.Move(lastUnit);
        }
        k.Extend(k.old);
    }

    // A whole character in text, a digit (or a unit when selecting) in hex;
    // without select, a selection collapses to its end.
    void NextChar()
    {
        if (v.selectionLength > 0 && !k.sel) {
            const Rint64 end = v.selectionStart + v.selectionLength;
            k.Move(end, 0, v.caretPos == end ? v.caretRowAffinity : 0);
            ClearSelection();
            return;
        }
        if (k.text) {
            Rint64 rowStart = 0, length = 0, s = 0, n = 0;
            int lf = 0;
            const bool row = v.GetRowText(v.caretLine, v.caretWrapRow, &rowStart, &length, &lf);
            const bool wrapped = row && v.caretWrapRow < v.LineRowCount(v.caretLine) - 1;
            if (wrapped && v.caretRowAffinity && v.caretPos == rowStart + length) {
                k.Move(v.caretPos, 0, 0);
            } else if (v.GetCharacterAt(v.caretPos, &s, &n) && n > 0) {
                const Rint64 target = s + n;
                k.Move(target, 0, wrapped && target == rowStart + length ? 1 : 0);
            }
        } else if (k.sel) {
            k.Move(v.caretPos + k.unit);
        } else if (v.caretDigit < k.digits - 1) {
            k.Move(v.caretPos, v.caretDigit + 1);
        } else {
            k.Move(v.caretPos + k.unit);
        }
        k.Extend(k.old);
    }

    // The mirror of NextChar; a selection collapses to its start.
    void PreviousChar()
    {
        if (v.selectionLength > 0 && !k.sel) {
            k.Move(v.selectionStart);
            ClearSelection();
            return;
        }
        Rint64 from = k.old;
        if (k.text) {
            PreviousCharInText();
        } else if (k.sel) {
            if (v.caretDigit == 0) {
                k.Move(v.caretPos - k.unit);
            } else {
                from = v.caretPos + k.unit; // the byte under the caret counts as selected
                k.Move(v.caretPos);
            }
        } else if (v.caretDigit > 0) {
            k.Move(v.caretPos, v.caretDigit - 1);
        } else if (v.caretPos > 0) {
            k.Move(v.caretPos - k.unit, k.digits - 1);
        }
        k.Extend(from);
    }

    void Line(int direction)
    {
        if (k.text) {
            Rows(direction, 3);
        } else if (direction > 0) {
            if (v.caretPos < std::max<Rint64>(v.hexRowCount - 1, 0) * k.bpl)
                k.Move(v.caretPos + k.bpl, k.sel ? 0 : v.caretDigit, 0, 3, 0);
        } else if (v.caretPos >= k.bpl) {
            k.Move(v.caretPos - k.bpl, k.sel ? 0 : v.caretDigit, 0, 3, 0);
        }
        k.Extend(k.old);
    }

    // The caret and the view move by the rows on screen.
    void Page(int direction)
    {
        Rint64 topL = 0;
        int topW = 0;
        v.GetTopRow(&topL, &topW);
        const Rint64 page = std::max<Rint64>(v.visibleRows, 1);
        if (k.text) {
            Rows(direction * page, 1);
        } else {
            const Rint64 target = v.caretPos + direction * page * k.bpl;
            k.Move(std::clamp<Rint64>(target, 0, v.fileSize), k.shift ? 0 : v.caretDigit, 0, 1,
                   0);
        }
        k.Extend(k.old);
        emit v.OnPushNavigationHistory(direction > 0 ? RNavReason::PageDown : RNavReason::PageUp);
        if (k.text || v.bytesPerLine == k.bplBefore) {
            Rint64 l = 0;
            int w = 0;
            v.MoveRows(direction * page, topL, topW, &l, &w);
            v.SmoothScrollTo(l, w, 0);
        }
    }

private:
    void ClearSelection() { v.SetSelection(0, 0, 1, RSelectionShape::Stream); }

    // Before the caret's character; from a row's start to the end of the
    // row (or line) before; nowhere at the document's start.
    void PreviousCharInText()
    {
        const Rint64 rowStart = v.GetRowAddress(v.caretLine, v.caretWrapRow);
        Rint64 s = 0, n = 0;
        if (v.caretPos <= v.bomLength && v.caretWrapRow == 0 && v.caretLine == 0)
            return;
        if (v.caretRowAffinity) {
            if (v.GetCharacterAt(v.caretPos - 1, &s, &n))
                k.Move(s);
        } else if (v.caretPos == rowStart || (v.caretLine == 0 && v.caretWrapRow == 0 &&
                                              v.caretPos <= rowStart + v.bomLength)) {
            if (v.caretWrapRow > 0) {
                k.Move(v.caretPos, 0, 1);
            } else if (v.caretLine > 0) {
                int lf = 0;
                const Rint64 ls = v.lineIndex->GetLineStart(v.caretLine - 1);
                const Rint64 ll = v.lineIndex->GetLineLength(v.caretLine - 1, &lf);
                k.Move(ls >= 0 && ll >= 0 ? ls + ll - lf : 0);
            }
        } else if (v.GetCharacterAt(v.caretPos - 1, &s, &n)) {
            k.Move(s);
        }
    }

    // The row a number of rows away at the preferred x (text mode).
    void Rows(Rint64 rows, int scroll)
    {
        Rint64 l = 0, a = 0;
        int w = 0;
        if (v.MoveRows(rows, v.caretLine, v.caretWrapRow, &l, &w) == rows && rows != 0)
            return;
        if (l >= v.lineIndex->GetLineCount()) {
            if (rows > 0)
                v.GetLastPosition(&l, &w);
            else
                return;
        }
        bool atEnd = false;
        const double x = std::clamp(v.preferredCaretX, double(INT_MIN), double(INT_MAX));
        if (v.TextXToAddress(int(x), l, w, &a, nullptr, &atEnd))
            k.Move(a, 0, atEnd ? 1 : 0, scroll, 0);
    }

    KeyPress &k;
    REditOrvo &v;
};

// ---- hex value editor

// Typing into a number area (hex, octal, binary, decimal): one digit of the
// value under the caret at a time; Backspace steps back a digit.
class REditOrvo::ValueEditor
{
public:
    explicit ValueEditor(KeyPress &key) : k(key), v(key.v) {}

    void Type(const QString &typed)
    {
        const int digit = v.caretDigit;
        const REditOrvo::Typed typed1 = v.TypeKey(typed.at(0), k.event.key());
        if (!typed1.done)
            return;
        if (digit < k.digits - 1)
            k.Move(typed1.at, digit + 1);
        else
            k.Move(typed1.at + typed1.count);
    }

    void DeletePrevious()
    {
        const bool back = v.caretPos > 0 || v.caretDigit > 0;
        if (back)
            k.StepBack();
        k.DeleteBehind(back);
    }

private:
    KeyPress &k;
    REditOrvo &v;
};

// ---- character editor

// Typing characters into the text (or a character area), new lines with
// their indent, and Backspace over whole characters.
class REditOrvo::CharacterEditor
{
public:
    explicit CharacterEditor(KeyPress &key) : k(key), v(key.v) {}

    void Type(const QString &typed)
    {
        const REditOrvo::Typed first = v.TypeKey(typed.at(0), k.event.key());
        if (first.done)
            k.Move(first.at + first.count);
        // A character outside the basic plane in one event: its second unit
        // follows at once, so the whole character is written.
        if (typed.size() > 1 && typed.at(0).isHighSurrogate() && typed.at(1).isLowSurrogate()) {
            const REditOrvo::Typed low = v.TypeKey(typed.at(1), k.event.key());
            if (low.done)
                k.Move(low.at + low.count);
        }
    }

    void NewLine()
    {
        k.reads.reset();
        const REditOrvo::Typed line = v.TypeKey(QChar(u'\n'), Qt::Key_Return);
        if (line.done) {
            const int indent = v.autoIndentActive;
            k.Move(line.at + line.count);
            v.autoIndentActive = indent;
        }
    }

    void DeletePrevious()
    {
        // Within an auto-indent, back to the previous indent stop.
        if (v.autoIndentActive && v.caretPos > v.GetLineStartOfAddress(v.caretPos)) {
            k.Delete(true);
            return;
        }
        const bool back = v.caretPos > 0 || v.caretDigit > 0;
        Rint64 s = 0, n = 0;
        if (back && v.GetCharacterAt(v.caretPos - 1, &s, &n))
            k.Move(s); // the whole character before the caret, never a part of it
        else if (back)
            k.StepBack();
        k.DeleteBehind(back);
    }

private:
    KeyPress &k;
    REditOrvo &v;
};

// ---- the key table

void REditOrvo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || !viewActive) {
        event->ignore();
        return;
    }
    KeyPress key(*this, *event);
    CaretNavigator caret(key);
    ValueEditor values(key);
    CharacterEditor characters(key);

    // The editor actions' shortcuts first, in this order; typing last.
    if (key.Is(ActionEditorScrollLineUp)) {
        ScrollRows(-1);
    } else if (key.Is(ActionEditorScrollLineDown)) {
        ScrollRows(1);
    } else if (key.Is(ActionEditorMoveToNextWord, ActionEditorSelectToNextWord)) {
        caret.Word(1);
    } else if (key.Is(ActionEditorMoveToPreviousWord, ActionEditorSelectToPreviousWord)) {
        caret.Word(-1);
    } else if (key.Is(ActionEditorMoveToStartOfDoc, ActionEditorSelectToStartOfDoc)) {
        caret.DocumentStart();
    } else if (key.Is(ActionEditorMoveToEndOfDoc, ActionEditorSelectToEndOfDoc)) {
        caret.DocumentEnd();
    } else if (key.Is(ActionEditorMoveToStartOfLine, ActionEditorSelectToStartOfLine)) {
        caret.LineStart();
    } else if (key.Is(ActionEditorMoveToEndOfLine, ActionEditorSelectToEndOfLine)) {
        caret.LineEnd();
    } else if (key.Is(ActionEditorMoveToNextChar, ActionEditorSelectToNextChar)) {
        caret.NextChar();
    } else if (key.Is(ActionEditorMoveToPreviousChar, ActionEditorSelectToPreviousChar)) {
        caret.PreviousChar();
    } else if (key.Is(ActionEditorMoveToNextLine, ActionEditorSelectToNextLine)) {
        caret.Line(1);
    } else if (key.Is(ActionEditorMoveToPreviousLine, ActionEditorSelectToPreviousLine)) {
        caret.Line(-1);
    } else if (key.Is(ActionEditorMoveToPreviousPage, ActionEditorSelectToPreviousPage)) {
        caret.Page(-1);
    } else if (key.Is(ActionEditorMoveToNextPage, ActionEditorSelectToNextPage)) {
        caret.Page(1);
    } else if (key.Is(ActionEditorDeleteCurrent)) {
        key.Delete();
    } else if (key.Is(ActionEditorDeletePrevious)) {
        if (key.text)
            characters.DeletePrevious();
        else
            values.DeletePrevious();
    } else if (key.text && key.Is(ActionEditorNewLine)) {
        characters.NewLine();
    } else {
        key.reads.reset();
        const QString typed = key.Typed();
        if (typed.isEmpty()) {
            event->ignore();
            return;
        }
        if (GetAreaFormat(-1) == 1)
            characters.Type(typed);
        else
            values.Type(typed);
    }
    event->accept();
    if (bytesPerLine != key.bplBefore)
        EnsureCaretVisible(RCaretScroll::Nearest);
}
