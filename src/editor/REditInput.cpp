// Input methods: the pre-edit text lives in the document while the user
// composes, replaced at every update and removed or kept at the commit.
// The view asks the page for every change; a refused request stops the
// event where it is, and bytes taken out for an overwrite are only
// forgotten once the page has put them back or the commit kept them out.
#include "editor/REditOrvo.h"
#include "editor/REditViewPage.h"

#include "document/RCharSet.h"
#include "document/RLineIndex.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTransform>
#include <algorithm>
#include <cstdio>
#include <vector>

// Nonzero makes inputMethodEvent print each event's strings, replacement range and focus to
// stdout.
int REditOrvo::debugTrace = 0;

namespace {

// Empty text gives empty bytes. With no character set the text goes through toLatin1; otherwise
// the set encodes it in the given byte order.
QByteArray Encode(RCharSet *set, int bigEndian, const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    if (!set)
        return text.toLatin1();
    return set->FromUnicode(bigEndian, text.constData(), int(text.size()));
}

} // namespace

QString REditOrvo::GetSurroundingText(int *cursorChars, int *selStartChars, int *selLengthChars,
                                      Rint64 *replaceStart, Rint64 *replaceLength)
{
    *cursorChars = 0;
    if (selStartChars)
        *selStartChars = 0;
    if (selLengthChars)
        *selLengthChars = 0;
    Rint64 start = 0, length = 0;
    // In text mode the window is the caret's row; a row that can't be read returns empty text with
    // replaceStart -1. In hex mode it is the caret's row of bytes, cut at the file's end: caret 37
    // at 16 bytes per line in a 40-byte file gives start 32 and length 8.
    if (textMode && lineIndex) {
        int lf = 0;
        if (!GetRowText(caretLine, caretWrapRow, &start, &length, &lf)) {
            if (replaceStart)
                *replaceStart = -1;
            if (replaceLength)
                *replaceLength = 0;
            return QString();
        }
    } else {
        const int bpl = std::max(bytesPerLine, 1);
        start = caretPos - caretPos % bpl;
        length = std::clamp<Rint64>(fileSize - start, 0, bpl);
    }
    // A row of text can be long: the input method gets at most a window of
    // it, the caret inside.
    constexpr Rint64 kWindow = 4096;
    // Only rows over 8192 bytes are cut. WindowStart keeps the start a whole number of character
    // units from the row's start, and the end never passes the row's end.
    if (length > 2 * kWindow) {
        const Rint64 from = WindowStart(start, caretPos, kWindow);
        length = std::min(start + length, from + 2 * kWindow) - from;
        start = from;
    }
    // Sized length plus one, so data() points at a buffer even when length is 0.
    std::vector<uint8_t> bytes(size_t(length) + 1);
    if (length > 0 && page)
        page->EditorGetHexData(Ruint64(start), int(length), bytes.data(), nullptr, nullptr);

    // In replace mode the input method's range, given in characters relative to the caret, is
    // turned into a byte address and byte count.
    const bool replace = replaceStart && replaceLength && *replaceLength > 0;
    QString text;
    std::vector<Rint64> addresses;
    const Rint64 selEnd = selectionStart + selectionLength;
    // A hex row may start inside a character: decode it from the state the
    // painter carried into the row, so the input method reads what it shows.
    QTextCodec::ConverterState state;
    if (!textMode && needsShaping)
        RestoreRowState(start / std::max(bytesPerLine, 1) - topLine, start, &state);
    else
        REditDecoder::ResetState(&state);
    REditChar c;
    // Each decoded character records its byte address. Counting characters before the caret,
    // before the selection and inside it gives the positions the input method is told about.
    for (int p = 0; m_decoder.NextChar(bytes.data(), int(length), &p, &state, &c);) {
        const Rint64 address = start + c.start;
        text.append(reinterpret_cast<const QChar *>(c.units), c.count);
        addresses.push_back(address);
        if (address < caretPos)
            ++*cursorChars;
        if (selectionLength > 0) {
            if (address < selectionStart && selStartChars)
                ++*selStartChars;
            else if (address < selEnd && address >= selectionStart && selLengthChars)
                ++*selLengthChars;
        }
    }
    if (replace) {
        Rint64 replaceFrom = -1, replaceCount = 0;
        // k is the index of the first replaced character: 3 characters before the caret and
        // replacementStart -2 give k 1, and length 2 gives end 3. The byte count is the distance
        // between those two characters' addresses. A range reaching the text's end leaves
        // replaceCount 0, and a k outside the text leaves replaceFrom -1.
        const Rint64 k = *cursorChars + *replaceStart;
        const Rint64 end = k + *replaceLength;
        for (size_t i = 0; i < addresses.size(); ++i) {
            if (Rint64(i) == k)
                replaceFrom = addresses[i];
            if (Rint64(i) == end && replaceFrom >= 0)
                replaceCount = addresses[i] - replaceFrom;
        }
        *replaceStart = replaceFrom;
        *replaceLength = replaceCount;
    }
    return text;
}

void REditOrvo::SaveOverwrittenBytes(Rint64 address, const QString &text)
{
    if (!imeOverwritten)
        imeOverwritten = new QByteArray;
    // Insert mode overwrites nothing, so nothing is owed and the saved bytes are cleared.
    if (insertMode || text.isEmpty()) {
        imeOverwritten->clear();
        return;
    }
    // At most 8 bytes per character are read, capped at the file's end. A w below 1 means the text
    // starts at or past the end, so nothing is taken.
    const Rint64 w = std::min<Rint64>(fileSize - address, 8 * Rint64(text.size()));
    if (w < 1)
        return;
    std::vector<uint8_t> bytes(static_cast<size_t>(w));
    if (page)
        page->EditorGetHexData(Ruint64(address), int(w), bytes.data(), nullptr, nullptr);
    const int unit = std::max(bytesPerChar, 1);
    QTextCodec::ConverterState state;
    REditDecoder::ResetState(&state);
    Rint64 used = 0;
    int chars = 0;
    // Whole units of bytesPerChar bytes are decoded until they cover as many characters as the
    // text has. For example, 2 characters with 2-byte units that each decode to one character take
    // 4 bytes.
    while (chars < text.size() && used + unit <= w) {
        char16_t units[2];
        chars += m_decoder.DecodeUnit(bytes.data() + used, units, &state);
        used += unit;
    }
    if (used <= 0)
        return;
    // Exactly the used bytes are read again and kept, then removed through the page.
    QByteArray taken(int(used), '\0');
    if (page)
        page->EditorGetHexData(Ruint64(address), int(used), reinterpret_cast<uchar *>(taken.data()),
                               nullptr, nullptr);
    bool cancel = false;
    if (page)
        page->EditorInputMethodEditRemove(address, used, 0, cancel);
    // Only bytes the page really removed are owed back.
    if (cancel)
        return;
    *imeOverwritten = taken;
    imeStart = address;
}

// Puts the bytes an overwrite took out back at imeStart; they stay owed
// while the page refuses.
bool REditOrvo::RestoreOverwrittenBytes()
{
    // Nothing owed counts as restored.
    if (!imeOverwritten || imeOverwritten->isEmpty())
        return true;
    bool cancel = false;
    if (page)
        page->EditorInputMethodEditInsert(imeStart,
                                          reinterpret_cast<uchar *>(imeOverwritten->data()),
                                          int(imeOverwritten->size()), 0, cancel);
    if (cancel)
        return false;
    imeOverwritten->clear();
    return true;
}

void REditOrvo::inputMethodEvent(QInputMethodEvent *event)
{
    event->ignore();
    if (!allowInputMethods)
        return;
    const QString preedit = event->preeditString();
    const QString commit = event->commitString();
    if (debugTrace) {
        std::printf("ime: '%s' '%s' %d %d %d\n", preedit.toUtf8().constData(),
                    commit.toUtf8().constData(), event->replacementStart(),
                    event->replacementLength(), hasFocus() ? 1 : 0);
        std::fflush(stdout);
    }
    // In an area of more than one digit per byte, the text is not inserted. The first committed
    // character, or else the last pre-edit one, goes through keyPressEvent, with its key
    // upper-cased when it is at most 255: a typed 'f' arrives as key F with text "f".
    if (GetDigitsPerByte(GetAreaFormat(-1)) != 1) {
        QChar c;
        if (!commit.isEmpty())
            c = commit.at(0);
        else if (!preedit.isEmpty())
            c = preedit.at(preedit.size() - 1);
        if (c.isNull())
            return;
        const int key = c.unicode() <= 255 ? c.toUpper().unicode() : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c), false, 1);
        keyPressEvent(&press);
        return;
    }
    // Collapses the selection onto the new caret, so later inserts start from an empty stream
    // selection.
    auto moveCaret = [this](Rint64 address) {
        SetCursorPosition(address, 0, 0, -1, 1, 1);
        SetSelection(caretPos, 0, 1, RSelectionShape::Stream);
    };
    bool cancel = false;
    // A selection is removed only when the event brings text; an event with neither string leaves
    // it in place.
    if (selectionLength > 0 && (!preedit.isEmpty() || !commit.isEmpty())) {
        if (page)
            page->EditorInputMethodEditRemove(selectionStart, selectionLength, 0, cancel);
        if (cancel)
            return;
        moveCaret(selectionStart);
    }
    const bool owed = imeOverwritten && !imeOverwritten->isEmpty();
    // The previous pre-edit comes out before anything new goes in. The remove's third argument is
    // set only when the event has neither string. Owed bytes then go back and the caret returns to
    // imeStart; if the restore is refused, the event stops here.
    if (imeLength > 0 || owed) {
        if (imeLength > 0) {
            cancel = false;
            if (page)
                page->EditorInputMethodEditRemove(imeStart, imeLength,
                                                  preedit.isEmpty() && commit.isEmpty(), cancel);
            if (cancel)
                return;
            imeLength = 0;
        }
        const bool restored = RestoreOverwrittenBytes();
        moveCaret(imeStart);
        if (!restored)
            return;
    }
    // GetSurroundingText turns the replacement range into bytes. A range it cannot map comes back
    // with count 0, and nothing is removed.
    if (event->replacementLength() > 0) {
        int cursorChars = 0;
        Rint64 from = event->replacementStart(), count = event->replacementLength();
        GetSurroundingText(&cursorChars, nullptr, nullptr, &from, &count);
        if (count > 0) {
            cancel = false;
            if (page)
                page->EditorInputMethodEditRemove(from, count, 0, cancel);
            if (cancel)
                return;
            moveCaret(from);
        }
    }
    if (!commit.isEmpty()) {
        // The commit goes in at the caret after the bytes it would overwrite are saved and
        // removed; a refused insert puts them back.
        QByteArray bytes = Encode(charSet, bigEndian, commit);
        if (!bytes.isEmpty()) {
            const Rint64 at = caretPos;
            SaveOverwrittenBytes(at, commit);
            cancel = false;
            if (page)
                page->EditorInputMethodEditInsert(at, reinterpret_cast<uchar *>(bytes.data()),
                                                  int(bytes.size()), 1, cancel);
            if (cancel) {
                RestoreOverwrittenBytes();
                return;
            }
            // The commit keeps what it overwrote out for good.
            if (imeOverwritten)
                imeOverwritten->clear();
            // The caret and imeStart move past the committed bytes.
            moveCaret(at + bytes.size());
            imeStart = caretPos;
        }
    }
    // The pre-edit is inserted with a last argument of 0, where the commit passes 1. Its byte
    // range is kept in imeStart and imeLength for the next event to remove, and the bytes it
    // overwrote stay owed until then.
    if (!preedit.isEmpty()) {
        if (!imeBytes)
            imeBytes = new QByteArray;
        *imeBytes = Encode(charSet, bigEndian, preedit);
        if (!imeBytes->isEmpty()) {
            const Rint64 at = caretPos;
            SaveOverwrittenBytes(at, preedit);
            cancel = false;
            if (page)
                page->EditorInputMethodEditInsert(at, reinterpret_cast<uchar *>(imeBytes->data()),
                                                  int(imeBytes->size()), 0, cancel);
            if (cancel) {
                RestoreOverwrittenBytes();
                return;
            }
            imeStart = at;
            imeLength = imeBytes->size();
        }
    }
    // Cursor attributes place the caret inside the pre-edit: 0 or less at its start, its length at
    // its end, and in between after the encoded prefix. Position 2 of characters encoding to 2
    // bytes each gives imeStart + 4. A position past the pre-edit leaves the caret where it is.
    for (const QInputMethodEvent::Attribute &a : event->attributes()) {
        if (a.type != QInputMethodEvent::Cursor)
            continue;
        const int p = a.start;
        Rint64 address = -1;
        if (p == preedit.size())
            address = imeStart + imeLength;
        else if (p <= 0)
            address = imeStart;
        else if (p < preedit.size())
            address = imeStart + Encode(charSet, bigEndian, preedit.left(p)).size();
        if (address >= 0)
            SetCursorPosition(address, 0, 0, -1, 1, 1);
    }
}

QVariant REditOrvo::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // The caret rect and surrounding-text helpers are non-const, so the const query calls them
    // through self.
    auto *self = const_cast<REditOrvo *>(this);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle: {
        QRect r;
        // Before the caret rect is returned, the input method's item transform is set to the
        // widget's offset in its window.
        if (QWidget *top = window()) {
            const QPoint offset = mapTo(top, QPoint(0, 0));
            QGuiApplication::inputMethod()->setInputItemTransform(
                QTransform::fromTranslate(offset.x(), offset.y()));
        }
        // When the caret rect can't be found, an empty rect is returned.
        if (!self->GetCaretRect(&r))
            return QRect();
        return r;
    }
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
    case Qt::ImSurroundingText:
    case Qt::ImCurrentSelection: {
        int cursor = 0, selStart = 0, selLength = 0;
        const QString text =
            self->GetSurroundingText(&cursor, &selStart, &selLength, nullptr, nullptr);
        if (query == Qt::ImCursorPosition)
            return cursor;
        if (query == Qt::ImSurroundingText)
            return text;
        // The selection text is cut from the windowed text by character counts, so only its part
        // inside the window is returned.
        return selectionLength > 0 ? text.mid(selStart, selLength) : QString();
    }
    default:
        return QVariant();
    }
}
