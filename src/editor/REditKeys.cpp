// Keys: caret moves and selection matched against the editor actions'
// shortcuts, line scrolling, the delete keys, new line and typing, and the
// byte composition the page uses to carry out a typed value.
//
// Word, character and first-non-blank moves read a bounded window of the
// row around the caret, so a move in a line of many megabytes costs what it
// costs in a short one.
#include "editor/REditActions.h"
#include "editor/REditOrvo.h"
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

int REditOrvo::ComposeByte(int value, int digit, int format, uint8_t oldByte, uint8_t *bytes,
                           int *count)
{
    const int b = oldByte;
    const int v = value;
    int out = v | b;
    *count = 1;
    switch (format) {
    case 0:
        out = digit == 0 ? (v << 4) | (b & 0x0F) : v | (b & 0xF0);
        break;
    case 1: {
        int n = 0;
        if (!EncodeCharacter(QChar(char16_t(value)), bytes, &n))
            n = 0;
        *count = n;
        return n;
    }
    case 2:
        out = digit == 0   ? (v << 6) | (b & 0x3F)
              : digit == 1 ? (v << 3) | (b & 0xC7)
                           : v | (b & 0xF8);
        break;
    case 3: {
        const int bit = 1 << (7 - std::clamp(digit, 0, 7));
        out = v ? (b | bit) : (b & ~bit);
        break;
    }
    case 4: {
        const int hundreds = b / 100, tens = (b / 10) % 10, units = b % 10;
        if (digit == 0) {
            out = (b % 100) + 100 * v;
            if (out > 255)
                out = 200;
        } else if (digit == 1) {
            out = hundreds * 100 + v * 10 + units;
            if (out > 255)
                out = v == 5 ? 250 : b;
        } else {
            out = hundreds * 100 + tens * 10 + v;
            if (out > 255)
                out = b;
        }
        break;
    }
    default:
        break;
    }
    bytes[0] = uint8_t(out);
    return 1;
}

bool REditOrvo::TypeValue(QChar *c, int key, int *count)
{
    *count = 0;
    const int format = GetAreaFormat(-1);
    QChar sent = *c;
    if (format != 1) {
        int v = -1;
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            v = key - Qt::Key_0;
        else if (key >= Qt::Key_A && key <= Qt::Key_Z)
            v = key - Qt::Key_A + 10;
        const bool first = caretDigit == 0;
        bool ok = false;
        switch (format) {
        case 0:
            ok = v >= 0 && v <= 15;
            break;
        case 2:
            ok = v >= 0 && v <= (first ? 3 : 7);
            break;
        case 3:
            ok = v == 0 || v == 1;
            break;
        case 4:
            ok = v >= 0 && v <= (first ? 2 : 9);
            break;
        default:
            break;
        }
        if (!ok)
            return false;
        sent = QChar(char16_t(v));
    }
    int n = 0;
    bool cancel = false;
    emit OnEdit(Ruint64(GetEditAddress(caretPos)), caretDigit, sent, format, n, cancel);
    *c = sent;
    *count = n;
    return !cancel;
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

void REditOrvo::ExtendSelectionAfterMove(Rint64 oldCaret, Rint64 newCaret, int isSelect, int column)
{
    const int mode = column ? 1 : 0;
    if (!isSelect) {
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
    if (n > 0)
        emit OnGetHexData(Ruint64(start), n, bytes.data(), nullptr, nullptr);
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

void REditOrvo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || !viewActive) {
        event->ignore();
        return;
    }
    const Qt::KeyboardModifiers mods =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    const QKeySequence keys(QKeyCombination(mods, Qt::Key(event->key())));
    const bool shift = mods & Qt::ShiftModifier;
    const int column = shift && IsColumnSelection() ? 1 : 0;
    const int unit = IsTwoByteUnit() ? 2 : 1;
    const int digits = GetDigitsPerByte(GetAreaFormat(-1));
    const int bpl = std::max(bytesPerLine, 1);
    const int bplBefore = bytesPerLine;
    const bool text = textMode && lineIndex;
    const Rint64 old = caretPos;
    int sel = 0;
    // Moves share their reads; edits drop the shared block first.
    std::optional<ReadScope> reads(std::in_place, this);

    auto move = [&](Rint64 address, int digit = 0, int affinity = 0, int scroll = 1,
                    int store = 1) {
        SetCursorPosition(address, digit, affinity, -1, scroll, store);
    };
    auto extend = [&](Rint64 from) { ExtendSelectionAfterMove(from, caretPos, sel, column); };
    auto clearSelection = [&]() { SetSelection(0, 0, 1, -1); };
    // The row a number of rows away at the preferred x (text mode).
    auto moveRows = [&](Rint64 rows, int scroll) {
        Rint64 l = 0, a = 0;
        int w = 0;
        if (MoveRows(rows, caretLine, caretWrapRow, &l, &w) == rows && rows != 0)
            return;
        if (l >= lineIndex->GetLineCount()) {
            if (rows > 0)
                GetLastPosition(&l, &w);
            else
                return;
        }
        bool atEnd = false;
        const double x = std::clamp(preferredCaretX, double(INT_MIN), double(INT_MAX));
        if (TextXToAddress(int(x), l, w, &a, nullptr, &atEnd))
            move(a, 0, atEnd ? 1 : 0, scroll, 0);
    };
    auto pageStep = [&](int direction) {
        Rint64 topL = 0;
        int topW = 0, pixels = 0;
        GetScrollTarget(&topL, &topW, &pixels);
        const Rint64 page = std::max<Rint64>(visibleRows, 1);
        if (text) {
            moveRows(direction * page, 1);
        } else {
            const Rint64 target = caretPos + direction * page * bpl;
            move(std::clamp<Rint64>(target, 0, fileSize), shift ? 0 : caretDigit, 0, 1, 0);
        }
        extend(old);
        emit OnPushNavigationHistory(direction > 0 ? 5 : 4);
        if (text || bytesPerLine == bplBefore) {
            Rint64 l = 0;
            int w = 0;
            MoveRows(direction * page, topL, topW, &l, &w);
            SmoothScrollTo(l, w, 0);
        }
    };

    if (MatchesAction(keys, ActionEditorScrollLineUp, nullptr, nullptr)) {
        ScrollRows(-1);
    } else if (MatchesAction(keys, ActionEditorScrollLineDown, nullptr, nullptr)) {
        ScrollRows(1);
    } else if (MatchesAction(keys, ActionEditorMoveToNextWord, ActionEditorSelectToNextWord,
                             &sel)) {
        if (text) {
            move(FindWordBoundary(caretPos, 1));
        } else {
            const int step = digits > 1 ? std::max(groupSize, 1) : 1;
            move((caretPos / step + 1) * step);
        }
        extend(old);
    } else if (MatchesAction(keys, ActionEditorMoveToPreviousWord, ActionEditorSelectToPreviousWord,
                             &sel)) {
        if (text) {
            move(FindWordBoundary(caretPos, -1));
        } else {
            const int step = digits > 1 ? std::max(groupSize, 1) : 1;
            const Rint64 into = caretPos % step;
            move(into > 0 || caretDigit > 0 ? caretPos - into : caretPos - step);
        }
        extend(old);
    } else if (MatchesAction(keys, ActionEditorMoveToStartOfDoc, ActionEditorSelectToStartOfDoc,
                             &sel)) {
        move(0);
        extend(old);
        emit OnPushNavigationHistory(6);
    } else if (MatchesAction(keys, ActionEditorMoveToEndOfDoc, ActionEditorSelectToEndOfDoc,
                             &sel)) {
        const Rint64 rows = visibleRows;
        move(fileSize);
        extend(old);
        emit OnPushNavigationHistory(7);
        if (visibleRows != rows)
            EnsureCaretVisible(1);
    } else if (MatchesAction(keys, ActionEditorMoveToStartOfLine, ActionEditorSelectToStartOfLine,
                             &sel)) {
        if (text) {
            const Rint64 rowStart = std::max<Rint64>(GetRowAddress(caretLine, caretWrapRow), 0);
            const Rint64 first = GetFirstNonBlank(caretLine, caretWrapRow);
            if (caretWrapRow > 0 && caretPos == rowStart && !caretRowAffinity)
                move(GetRowAddress(caretLine, 0));
            else if (caretPos == first || homeAlwaysZero)
                move(rowStart);
            else
                move(first);
        } else {
            const Rint64 rowStart = caretPos - caretPos % bpl;
            if (caretPos != rowStart || caretDigit != 0)
                move(rowStart);
        }
        extend(old);
    } else if (MatchesAction(keys, ActionEditorMoveToEndOfLine, ActionEditorSelectToEndOfLine,
                             &sel)) {
        if (text) {
            Rint64 start = 0, length = 0;
            int lf = 0;
            if (GetRowText(caretLine, caretWrapRow, &start, &length, &lf)) {
                const Rint64 rowEnd = start + length;
                const bool wrapped = caretWrapRow < LineRowCount(caretLine) - 1;
                if (wrapped && caretPos == rowEnd && caretRowAffinity) {
                    int lineLf = 0;
                    const Rint64 ls = lineIndex->GetLineStart(caretLine);
                    const Rint64 ll = lineIndex->GetLineLength(caretLine, &lineLf);
                    move(ls + ll - lineLf, 0, lineLf ? 0 : 1);
                } else {
                    move(rowEnd, 0, lf ? 0 : 1);
                }
            }
        } else {
            const Rint64 rowStart = caretPos - caretPos % bpl;
            const Rint64 lastUnit = rowStart + bpl - unit;
            if (sel)
                move(rowStart + bpl);
            else if (caretPos != lastUnit)
                move(lastUnit);
        }
        extend(old);
    } else if (MatchesAction(keys, ActionEditorMoveToNextChar, ActionEditorSelectToNextChar,
                             &sel)) {
        if (selectionLength > 0 && !sel) {
            const Rint64 end = selectionStart + selectionLength;
            move(end, 0, caretPos == end ? caretRowAffinity : 0);
            clearSelection();
        } else {
            if (text) {
                Rint64 rowStart = 0, length = 0, s = 0, n = 0;
                int lf = 0;
                const bool row = GetRowText(caretLine, caretWrapRow, &rowStart, &length, &lf);
                const bool wrapped = row && caretWrapRow < LineRowCount(caretLine) - 1;
                if (wrapped && caretRowAffinity && caretPos == rowStart + length) {
                    move(caretPos, 0, 0);
                } else if (GetCharacterAt(caretPos, &s, &n) && n > 0) {
                    const Rint64 target = s + n;
                    move(target, 0, wrapped && target == rowStart + length ? 1 : 0);
                }
            } else if (sel) {
                move(caretPos + unit);
            } else if (caretDigit < digits - 1) {
                move(caretPos, caretDigit + 1);
            } else {
                move(caretPos + unit);
            }
            extend(old);
        }
    } else if (MatchesAction(keys, ActionEditorMoveToPreviousChar, ActionEditorSelectToPreviousChar,
                             &sel)) {
        if (selectionLength > 0 && !sel) {
            move(selectionStart);
            clearSelection();
        } else {
            Rint64 from = old;
            if (text) {
                const Rint64 rowStart = GetRowAddress(caretLine, caretWrapRow);
                Rint64 s = 0, n = 0;
                if (caretPos <= bomLength && caretWrapRow == 0 && caretLine == 0) {
                    // the document start: no move
                } else if (caretRowAffinity) {
                    if (GetCharacterAt(caretPos - 1, &s, &n))
                        move(s);
                } else if (caretPos == rowStart || (caretLine == 0 && caretWrapRow == 0 &&
                                                    caretPos <= rowStart + bomLength)) {
                    if (caretWrapRow > 0) {
                        move(caretPos, 0, 1);
                    } else if (caretLine > 0) {
                        int lf = 0;
                        const Rint64 ls = lineIndex->GetLineStart(caretLine - 1);
                        const Rint64 ll = lineIndex->GetLineLength(caretLine - 1, &lf);
                        move(ls >= 0 && ll >= 0 ? ls + ll - lf : 0);
                    }
                } else if (GetCharacterAt(caretPos - 1, &s, &n)) {
                    move(s);
                }
            } else if (sel) {
                if (caretDigit == 0) {
                    move(caretPos - unit);
                } else {
                    from = caretPos + unit; // the byte under the caret counts as selected
                    move(caretPos);
                }
            } else if (caretDigit > 0) {
                move(caretPos, caretDigit - 1);
            } else if (caretPos > 0) {
                move(caretPos - unit, digits - 1);
            }
            extend(from);
        }
    } else if (MatchesAction(keys, ActionEditorMoveToNextLine, ActionEditorSelectToNextLine,
                             &sel)) {
        if (text) {
            moveRows(1, 3);
        } else if (caretPos < std::max<Rint64>(hexRowCount - 1, 0) * bpl) {
            move(caretPos + bpl, sel ? 0 : caretDigit, 0, 3, 0);
        }
        extend(old);
    } else if (MatchesAction(keys, ActionEditorMoveToPreviousLine, ActionEditorSelectToPreviousLine,
                             &sel)) {
        if (text)
            moveRows(-1, 3);
        else if (caretPos >= bpl)
            move(caretPos - bpl, sel ? 0 : caretDigit, 0, 3, 0);
        extend(old);
    } else if (MatchesAction(keys, ActionEditorMoveToPreviousPage, ActionEditorSelectToPreviousPage,
                             &sel)) {
        pageStep(-1);
    } else if (MatchesAction(keys, ActionEditorMoveToNextPage, ActionEditorSelectToNextPage,
                             &sel)) {
        pageStep(1);
    } else if (MatchesAction(keys, ActionEditorDeleteCurrent, nullptr, nullptr)) {
        reads.reset();
        emit OnDelete(1, 0);
    } else if (MatchesAction(keys, ActionEditorDeletePrevious, nullptr, nullptr)) {
        if (text && autoIndentActive && caretPos > GetLineStartOfAddress(caretPos)) {
            reads.reset();
            emit OnDelete(1, 1);
        } else if (caretPos > 0 || caretDigit > 0) {
            Rint64 s = 0, n = 0;
            if (text && GetCharacterAt(caretPos - 1, &s, &n))
                move(s); // the whole character before the caret, never a part of it
            else if (caretDigit > 0)
                move(caretPos, caretDigit - 1);
            else
                move(caretPos - unit, digits - 1);
            reads.reset();
            if (caretPos < fileSize)
                emit OnDelete(1, 0);
        } else if (selectionLength > 0 && fileSize > 0) {
            reads.reset();
            emit OnDelete(1, 0);
        }
    } else if (text && MatchesAction(keys, ActionEditorNewLine, nullptr, nullptr)) {
        reads.reset();
        QChar c(u'\n');
        int count = 0;
        if (TypeValue(&c, Qt::Key_Return, &count)) {
            const int indent = autoIndentActive;
            move(old + count);
            autoIndentActive = indent;
        }
    } else {
        reads.reset();
        const QString typed = event->text();
        if (((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) || typed.isEmpty() ||
            !(typed.at(0).isPrint() || typed.at(0).isSurrogate())) {
            event->ignore();
            return;
        }
        QChar c = typed.at(0);
        int count = 0;
        const int digit = caretDigit;
        if (TypeValue(&c, event->key(), &count)) {
            if (digit < digits - 1)
                move(old, digit + 1);
            else
                move(old + count);
        }
        // A character outside the basic plane in one event: its second unit
        // follows at once, so the page writes the whole character.
        if (typed.size() > 1 && typed.at(0).isHighSurrogate() && typed.at(1).isLowSurrogate()) {
            QChar low = typed.at(1);
            if (TypeValue(&low, event->key(), &count))
                move(caretPos + count);
        }
    }
    event->accept();
    if (bytesPerLine != bplBefore)
        EnsureCaretVisible(1);
}
