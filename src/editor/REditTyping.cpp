// Typing: the view turns a key into one edit of the document (an insert,
// an overwrite, a character or the selection replaced) from its caret, its
// selection and the page's rules, and hands that edit to the page, which
// writes it. The document's notification brings the change back to the
// page and its views; the typing view then places its own caret.
#include "editor/REditLineFeed.h"
#include "editor/REditOrvo.h"
#include "editor/REditViewPage.h"

#include "document/RCharSet.h"
#include "document/RFile.h"

#include <algorithm>
#include <cstring>

namespace {

// Room for a character and the indent a new line takes.
constexpr int kKeyBufferSize = 256;

// The display formats of an area (REditOrvo::GetAreaFormat).
enum AreaFormat : int {
    FormatHex = 0,
    FormatCharacters = 1,
    FormatOctal = 2,
    FormatBinary = 3,
    FormatDecimal = 4,
};

constexpr char16_t kLineFeed = u'\n';

// The bytes of a key: a character in the view's character set (a pair of
// surrogates on a page that is not UTF-16 as one character), or a digit
// combined with the byte it is typed into.
bool EncodeTyped(REditOrvo &v, QChar ch, int format, int digit, uint8_t old, uint8_t *out,
                 int *count)
{
    *count = 0;
    if (format == FormatCharacters && ch.isLowSurrogate() && v.pendingHighSurrogate) {
        const QChar pair[2] = {QChar(v.pendingHighSurrogate), ch};
        v.pendingHighSurrogate = 0;
        if (!v.charSet)
            return false;
        const QByteArray bytes = v.charSet->FromUnicode(v.bigEndian, pair, 2);
        const int n = int(std::min<qsizetype>(bytes.size(), 16));
        std::memcpy(out, bytes.constData(), size_t(n));
        *count = n;
        return n > 0;
    }
    v.pendingHighSurrogate = 0;
    return v.ComposeByte(ch.unicode(), digit, format, old, out, count) > 0 && *count > 0;
}

// The value of a digit key in a number format, -1 when the key is not a
// digit of that format at that place of the byte.
int DigitValue(int key, int format, bool firstDigit)
{
    int v = -1;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        v = key - Qt::Key_0;
    else if (key >= Qt::Key_A && key <= Qt::Key_Z)
        v = key - Qt::Key_A + 10;
    bool ok = false;
    switch (format) {
    case FormatHex:
        ok = v >= 0 && v <= 15;
        break;
    case FormatOctal:
        ok = v >= 0 && v <= (firstDigit ? 3 : 7);
        break;
    case FormatBinary:
        ok = v == 0 || v == 1;
        break;
    case FormatDecimal:
        ok = v >= 0 && v <= (firstDigit ? 2 : 9);
        break;
    default:
        break;
    }
    return ok ? v : -1;
}

} // namespace

uint8_t REditOrvo::ComposeDigit(int value, int digit, int format, uint8_t oldByte)
{
    const int b = oldByte;
    const int v = value;
    int out = v | b;
    switch (format) {
    case FormatHex:
        out = digit == 0 ? (v << 4) | (b & 0x0F) : v | (b & 0xF0);
        break;
    case FormatOctal:
        out = digit == 0   ? (v << 6) | (b & 0x3F)
              : digit == 1 ? (v << 3) | (b & 0xC7)
                           : v | (b & 0xF8);
        break;
    case FormatBinary: {
        const int bit = 1 << (7 - std::clamp(digit, 0, 7));
        out = v ? (b | bit) : (b & ~bit);
        break;
    }
    case FormatDecimal: {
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
    return uint8_t(out);
}

int REditOrvo::ComposeByte(int value, int digit, int format, uint8_t oldByte, uint8_t *bytes,
                           int *count)
{
    if (format == FormatCharacters) {
        int n = 0;
        if (!EncodeCharacter(QChar(char16_t(value)), bytes, &n))
            n = 0;
        *count = n;
        return n;
    }
    bytes[0] = ComposeDigit(value, digit, format, oldByte);
    *count = 1;
    return 1;
}

REditOrvo::Typed REditOrvo::TypeKey(QChar c, int key)
{
    Typed typed;
    typed.at = caretPos;
    const int format = GetAreaFormat(-1);
    const int digit = caretDigit;
    if (format != FormatCharacters) {
        const int v = DigitValue(key, format, digit == 0);
        if (v < 0)
            return typed;
        c = QChar(char16_t(v));
    }
    if (!page) {
        typed.done = true;
        return typed;
    }
    const REditTypingRules rules = page->EditorTypingRules();
    RFile *doc = page->GetDocument();
    if (!doc || !rules.editable)
        return typed;
    const Rint64 pos = GetEditAddress(caretPos);
    uint8_t out[kKeyBufferSize + 16];
    int count = 0;

    if (IsColumnSelection()) {
        // A line feed typed into every row would split the rows still to
        // be walked: a band takes characters only.
        if (format == FormatCharacters && c.unicode() == kLineFeed)
            return typed;
        // A hex band combines each digit with its row's byte; characters
        // are composed once.
        const bool text = textMode && lineIndex;
        if ((text || format == FormatCharacters) &&
            ComposeByte(c.unicode(), digit, format, 0, out, &count) <= 0 && text)
            return typed;
        const REditTypedColumns edit{pos, digit, c.unicode(), format, out, count};
        Rint64 at = 0;
        if (page->EditorTypeColumns(*this, edit, at) != REditEditResult::Done)
            return typed;
        typed.done = true;
        typed.at = at;
        typed.count = text ? count : 1;
        return typed;
    }

    // A character outside the basic plane arrives as two units; on a page
    // that is not UTF-16 both make one character written in one edit.
    if (format == FormatCharacters && c.isHighSurrogate() && bytesPerChar != 2) {
        pendingHighSurrogate = c.unicode();
        typed.done = true;
        return typed;
    }
    auto indent = [&](Rint64 at) {
        if (!(format == FormatCharacters && c.unicode() == kLineFeed && rules.autoIndent &&
              textMode))
            return false;
        int add = 0;
        const bool indented = ComputeIndent(at, out + count, rules.indentLanguage, &add,
                                            kKeyBufferSize - count, false, rules.useTabs);
        count += add;
        return indented;
    };
    REditTypedEdit edit;
    edit.caret = caretPos;
    edit.bytes = out;

    if (selectionLength >= 1) {
        const Rint64 selStart = selectionStart;
        if (!EncodeTyped(*this, c, format, 0, 0, out, &count))
            return typed;
        const bool indented = indent(selStart);
        edit.kind = REditTypedEdit::Kind::ReplaceSelection;
        edit.pos = selStart;
        edit.length = selectionLength;
        edit.count = count;
        if (page->EditorTypeBytes(edit) != REditEditResult::Done)
            return typed;
        // The caret goes on from the selection's start, which the
        // navigation history remembers.
        SetCursorPosition(selStart, 0, 0, -1, 2, 1);
        SetSelection(selStart, 0, 0);
        autoIndentActive = indented ? 1 : 0;
        typed.done = true;
        typed.at = caretPos;
        typed.count = count;
        return typed;
    }

    const Rint64 size = doc->Size();
    const bool text = textMode;
    const bool atLinefeed = text && lineIndex &&
                            ((format == FormatCharacters && c.unicode() == kLineFeed) ||
                             IsInsideLinefeed(lineIndex, pos));
    const bool insert = pos >= size || atLinefeed || (digit == 0 && rules.insertMode);

    if (!insert) {
        if (!text) {
            // The document, not the paint cache: a key that follows an edit
            // before the next paint would combine with the old byte.
            uint8_t old = 0;
            doc->ReadBytes(pos, 1, &old);
            if (!EncodeTyped(*this, c, format, digit, old, out, &count))
                return typed;
            if (pos + count > size && !rules.canInsert)
                return typed;
            edit.kind = REditTypedEdit::Kind::Overwrite;
            edit.pos = pos;
            edit.length = count;
        } else {
            Rint64 cellStart = 0, cellLength = 0;
            if (!EncodeTyped(*this, c, format, 0, 0, out, &count) ||
                !GetCharacterAt(pos, &cellStart, &cellLength) || cellLength <= 0)
                return typed;
            if (count != cellLength && !rules.canInsert)
                return typed;
            edit.kind = count == cellLength ? REditTypedEdit::Kind::Overwrite
                                            : REditTypedEdit::Kind::ReplaceCharacter;
            edit.pos = cellStart;
            edit.length = cellLength;
        }
        edit.count = count;
        if (page->EditorTypeBytes(edit) != REditEditResult::Done)
            return typed;
        typed.done = true;
        typed.count = count;
        return typed;
    }

    if (!rules.canInsert || !EncodeTyped(*this, c, format, 0, 0, out, &count))
        return typed;
    const bool indented = indent(pos);
    edit.kind = REditTypedEdit::Kind::Insert;
    edit.pos = pos;
    edit.count = count;
    if (page->EditorTypeBytes(edit) != REditEditResult::Done)
        return typed;
    autoIndentActive = indented ? 1 : 0;
    typed.done = true;
    typed.count = count;
    return typed;
}
