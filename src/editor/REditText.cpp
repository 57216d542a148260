// Character and indentation services of the view that other parts borrow:
// printable clusters, blanks, indents, tabs and spaces, word-wrap breaks.
//
// Buffers are walked one character at a time in the view's character set; a
// tab size below 1 counts as 1 everywhere, so no tab stop divides by zero.
#include "editor/REditOrvo.h"

#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditMeasure.h"
#include "editor/REditViewPage.h"

#include <QChar>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// One cache byte for each code point in the Private Use Area U+E000..U+F8FF.
constexpr int kPrivateGlyphCount = 0xF8FF - 0xE000 + 1;
// Read at most this much of a line for its indentation.
constexpr Rint64 kIndentReadBytes = 8096;
// Bytes read from before an address to find the last character of a line.
constexpr int kTailReadBytes = 256;

bool IsBlank(char32_t c)
{
    // Only space and tab. Used for trailing blanks and for the last character of a line.
    return c == u' ' || c == u'\t';
}

// Blank for the first-non-blank search: the controls 9-13, space, NEL, NBSP
// and other Unicode spaces, and the not sign shown for unprintables.
bool IsBlankForSearch(char32_t c)
{
    // ASCII controls outside 9..13 and printable ASCII through 127 are answered without Qt.
    if (c <= 8 || (c >= 14 && c <= 31) || (c >= 33 && c <= 127))
        return false;
    if ((c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0xAC)
        return true;
    return c <= 0xFFFF ? QChar(char16_t(c)).isSpace() : false;
}

bool IsSpaceChar(char32_t c)
{
    // The same spaces as the search test but without the not sign. Used to count indent columns
    // and to place wrap breaks.
    if (c == 32 || c == 0x85 || c == 0xA0 || (c >= 9 && c <= 13))
        return true;
    return c > 127 && c <= 0xFFFF && QChar(char16_t(c)).isSpace();
}

bool IsWordChar(char32_t c)
{
    // The hyphen is not a word character, so a row may break right after it. Punctuation and
    // symbols do count as word characters.
    if (c == u'-')
        return false;
    if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
        return true;
    if (c > 127 && (QChar::isLetterOrNumber(c)))
        return true;
    return QChar::isPunct(c) || QChar::isSymbol(c);
}

int NextStop(int column, int tab)
{
    // Example with tab 4: column 5 goes to 8, and column 8 goes to 12, so a tab already at a stop
    // moves a full tab.
    return (column / tab + 1) * tab;
}

} // namespace

bool REditOrvo::HasPrivateGlyph(char32_t code)
{
    if (!IsPrivateUse(code))
        return false;
    if (!m_privateGlyphs)
        m_privateGlyphs = new uint8_t[kPrivateGlyphCount]();
    // 0 means not yet asked, 1 means in the font and 2 means missing. The table is allocated on
    // the first Private Use lookup and then reused.
    uint8_t &entry = m_privateGlyphs[code - 0xE000];
    if (entry == 0)
        entry = m_measure->InFont(code) ? 1 : 2;
    return entry == 1;
}

bool REditOrvo::IsPrintableCluster(const char16_t *units, int count, bool allowTab)
{
    if (allowTab && count == 1 && units[0] == u'\t')
        return true;
    if (count == 1 && units[0] >= 0x20 && units[0] < 0x7F)
        return true; // plain ASCII, the common case
    const bool only7Bit = m_decoder.Only7Bit();
    // True as soon as any unit is printable. A surrogate pair is tested as one code point.
    // Non-ASCII units are skipped when the decoder is 7-bit only.
    for (int i = 0; i < count; ++i) {
        const char16_t u = units[i];
        if (QChar::isHighSurrogate(u) && i + 1 < count && QChar::isLowSurrogate(units[i + 1])) {
            if (QChar::isPrint(QChar::surrogateToUcs4(u, units[i + 1])))
                return true;
            ++i;
            continue;
        }
        if (u >= 128 && only7Bit)
            continue;
        if (IsPrivateUse(u)) {
            if (HasPrivateGlyph(u))
                return true;
            continue;
        }
        if (QChar::isPrint(char32_t(u)))
            return true;
    }
    return false;
}

QString REditOrvo::GetClusterDisplayText(const char16_t *units, int count, bool flag)
{
    // A lone soft hyphen shows as '-'. Unprintable clusters show as the not sign when flag is set,
    // otherwise as '.'.
    if (count == 1 && units[0] == 0x00AD)
        return QStringLiteral("-");
    if (IsPrintableCluster(units, count, flag))
        return QString(reinterpret_cast<const QChar *>(units), count);
    return flag ? QString(QChar(0x00AC)) : QStringLiteral(".");
}

int REditOrvo::DecodeChar(char16_t units[2], QTextCodec::ConverterState *state,
                          const uint8_t *bytes)
{
    return m_decoder.DecodeUnit(bytes, units, state);
}

bool REditOrvo::EncodeCharacter(QChar c, uint8_t *bytes, int *count)
{
    *count = 0;
    // A newline encodes as the document's line ending, or as CR LF when there is no line index.
    // Without a character set only U+0000..U+00FF encode, as one byte each.
    if (c.unicode() == 10) {
        if (lineIndex) {
            lineIndex->GetNewLineBytes(bytes, count);
        } else {
            bytes[0] = 13;
            bytes[1] = 10;
            *count = 2;
        }
        return *count > 0;
    }
    if (!charSet) {
        if (c.unicode() > 255)
            return false;
        bytes[0] = uint8_t(c.unicode());
        *count = 1;
        return true;
    }
    const QByteArray out = charSet->FromUnicode(bigEndian, &c, 1);
    // At most 8 bytes are copied, so callers pass 8-byte buffers.
    const int n = int(std::min<qsizetype>(out.size(), 8));
    for (int i = 0; i < n; ++i)
        bytes[i] = uint8_t(out.at(i));
    *count = n;
    return n > 0;
}

int REditOrvo::FindFirstNonBlank(const uint8_t *bytes, int length)
{
    return FindFirstNonBlankIn(m_decoder, bytes, length);
}

// Returns the byte offset of the first character that is not blank, or -1 when the buffer is empty
// or all blank.
int REditOrvo::FindFirstNonBlankIn(REditDecoder &decoder, const uint8_t *bytes, int length)
{
    int found = -1;
    decoder.ForEachChar(bytes, length, [&](const REditChar &c) {
        if (IsBlankForSearch(c.Code()))
            return true;
        found = c.start;
        return false;
    });
    return found;
}

// Measures the leading spaces and tabs. Example with tab 4, one-byte characters and " \t x":
// columns 1, 4 and 5, so columns is 5 and byteCount is 3. foundText is set when the walk stopped
// at another character.
void REditOrvo::MeasureIndent(const uint8_t *bytes, int length, int *columns, int *byteCount,
                              int tabSize, int *foundText)
{
    const int tab = EffectiveTabSize(tabSize);
    int col = 0, after = 0;
    const bool text = m_decoder.ForEachChar(bytes, length, [&](const REditChar &c) {
        const char32_t code = c.Code();
        if (code != u' ' && code != u'\t')
            return false;
        col = code == u' ' ? col + 1 : NextStop(col, tab);
        after = c.end;
        return true;
    });
    if (foundText)
        *foundText = text ? 1 : 0;
    *columns = col;
    *byteCount = after;
}

// Returns the start of the final run of spaces and tabs. It is -1 when the buffer is empty or ends
// with another character.
int REditOrvo::FindTrailingBlanks(const uint8_t *bytes, int length)
{
    int runStart = -1;
    m_decoder.ForEachChar(bytes, length, [&](const REditChar &c) {
        if (!IsBlank(c.Code()))
            runStart = -1;
        else if (runStart < 0)
            runStart = c.start;
        return true;
    });
    return runStart;
}

// Walks the visual columns of a buffer: done(column after c, c) ends the walk
// with its answer; -1 when the buffer ends first.
template<class F>
int REditOrvo::WalkColumns(const uint8_t *bytes, int length, int tabSize, F &&done)
{
    // The callback returns true to stop. When the buffer ends before that, answer is ignored and
    // -1 is returned.
    const int tab = EffectiveTabSize(tabSize);
    int col = 0, answer = -1;
    const bool stopped = m_decoder.ForEachChar(bytes, length, [&](const REditChar &c) {
        col = c.Code() == u'\t' ? NextStop(col, tab) : col + 1;
        return !done(col, c, &answer);
    });
    return stopped ? answer : -1;
}

int REditOrvo::ColumnToOffset(const uint8_t *bytes, int length, int column, int tabSize)
{
    if (column <= 0)
        return 0;
    // Returns the byte offset just after the character that reaches column. Example: "\tab", tab
    // 4, column 5: the tab reaches 4 and 'a' reaches 5, so the result is 2.
    return WalkColumns(bytes, length, tabSize, [&](int col, const REditChar &c, int *answer) {
        *answer = c.end;
        return col >= column;
    });
}

int REditOrvo::OffsetToColumn(const uint8_t *bytes, int length, int offset, int tabSize)
{
    // Returns the column after the character that contains offset. Example: offset 0 in "\tab"
    // gives 4.
    return WalkColumns(bytes, length, tabSize, [&](int col, const REditChar &c, int *answer) {
        *answer = col;
        return c.end > offset;
    });
}

int REditOrvo::GetIndentWidth(Rint64 address)
{
    if (!(textMode && lineIndex && page))
        return 0;
    RFile *doc = page->GetDocument();
    if (!doc)
        return 0;
    // Counts the indent columns between the line start and address, reading at most
    // kIndentReadBytes. It is 0 outside text mode, without a document, or at the line start.
    const Rint64 line = lineIndex->GetLineOfAddress(address);
    const Rint64 start = line < 0 ? -1 : lineIndex->GetLineStart(line);
    if (start < 0 || address <= start)
        return 0;
    const int length = int(std::min(address - start, kIndentReadBytes));
    uint8_t bytes[kIndentReadBytes];
    const int got = int(doc->ReadBytes(start, length, bytes));
    const int tab = EffectiveTabSize(tabSize);
    int count = 0;
    // A negative read count is treated as empty. Any Unicode space adds one column, and a tab
    // advances to its stop.
    m_decoder.ForEachChar(bytes, std::max(got, 0), [&](const REditChar &c) {
        const char32_t code = c.Code();
        if (code == u'\t')
            count += tab - count % tab;
        else if (IsSpaceChar(code))
            ++count;
        else
            return false;
        return true;
    });
    return count;
}

int REditOrvo::ConvertTabsAndSpaces(int toTabs, const uint8_t *bytes, int length,
                                    uint8_t *output, int capacity, int *outLength, int tabSize)
{
    // With toTabs 0, every tab becomes spaces up to its stop. With toTabs 1, a run of spaces
    // ending on a stop becomes one tab. Returns the characters converted, or -1 when a character
    // won't encode or the output is full. outLength still holds the bytes written so far.
    const int tab = EffectiveTabSize(tabSize);
    uint8_t encoded[8];
    int encodedLength = 0;
    EncodeCharacter(QChar(toTabs ? u'\t' : u' '), encoded, &encodedLength);
    *outLength = 0;
    if (encodedLength <= 0)
        return -1;
    int column = 0, spaces = 0, count = 0, out = 0;
    auto put = [&](const uint8_t *from, int n) {
        if (out + n > capacity)
            return false;
        std::copy(from, from + n, output + out);
        out += n;
        return true;
    };
    bool fits = true;
    m_decoder.ForEachChar(bytes, length, [&](const REditChar &c) {
        const char32_t code = c.Code();
        const int before = column;
        column = code == u'\t' ? NextStop(column, tab) : column + 1;
        spaces = code == u' ' ? spaces + 1 : 0;
        if (!toTabs && code == u'\t') {
            for (int i = before; fits && i < column; ++i)
                fits = put(encoded, encodedLength);
            if (fits)
                ++count;
        } else if (toTabs && code == u' ' && spaces >= 2 && column % tab == 0) {
            const int taken = std::min(spaces, tab);
            // The rewind assumes each earlier space has the same byte length as this one.
            out -= (taken - 1) * (c.end - c.start);
            fits = put(encoded, encodedLength);
            if (fits)
                count += taken;
            spaces = 0;
        } else {
            fits = put(bytes + c.start, c.end - c.start);
        }
        return fits;
    });
    *outLength = out;
    return fits ? count : -1;
}

Rint64 REditOrvo::GetRowAddress(Rint64 line, int wrapRow)
{
    if (textMode && lineIndex)
        return lineIndex->GetRowStart(line, wrapRow);
    // Hex rows are fixed-length, so the address is line * bytesPerLine.
    return line * bytesPerLine;
}

Rint64 REditOrvo::GetNextLineStart(Rint64 address)
{
    const Rint64 line = GetLineOfAddress(address);
    // An unknown address or the last line answers with the file size.
    if (line < 0)
        return fileSize;
    if (textMode && lineIndex) {
        if (line + 1 >= lineIndex->GetLineCount())
            return fileSize;
        const Rint64 next = lineIndex->GetLineStart(line + 1);
        return next < 0 ? fileSize : next;
    }
    if (line + 1 >= hexRowCount)
        return fileSize;
    return (line + 1) * bytesPerLine;
}

Rint64 REditOrvo::GetLineLength(Rint64 line, int *lineFeedLength)
{
    if (textMode && lineIndex)
        return lineIndex->GetLineLength(line, lineFeedLength);
    if (lineFeedLength)
        *lineFeedLength = 0;
    const Rint64 start = line * bytesPerLine;
    // Hex rows are bytesPerLine long, except a short final row. Past the end the length is 0.
    return std::clamp<Rint64>(fileSize - start, 0, bytesPerLine);
}

int REditOrvo::GetWrapWidthBytes()
{
    // Falls back to 80 without an index or with zero character width. Otherwise it is the bytes
    // that wrap width holds, in characters times bytes per character.
    if (!lineIndex || charWidth <= 0)
        return 80;
    return int(bytesPerChar * (lineIndex->GetWrapWidth() / charWidth));
}

Rint64 REditOrvo::GetColumnStartAddress(Rint64 line, int wrapRow, REditColumnTabs *tabs,
                                        double left, double width)
{
    Rint64 position = -1, length = 0;
    if (!ColumnRangeOfRow(line, wrapRow, left, width, &position, &length, tabs))
        return -1;
    return position;
}

bool REditOrvo::FindWrapBreak(int maxWidth, const uint8_t *bytes, int length, bool breakAnywhere,
                              int *breakOffset)
{
    // Sums pixel advances until x passes maxWidth, tracking the latest break candidate. It returns
    // true only when the width was exceeded and a candidate other than 0 exists. breakOffset is
    // always written.
    const double stop = std::max(tabWidthPixels, 1);
    int candidate = 0;
    double x = 0;
    bool previousWord = false, firstWord = true;
    bool first = true;
    const bool passed = m_decoder.ForEachChar(bytes, length, [&](const REditChar &c) {
        const char32_t code = c.Code();
        const bool word = IsWordChar(code);
        const bool blank = IsSpaceChar(code);
        if (!word)
            firstWord = false;
        // A candidate is the first character, any character not continuing a word, every character
        // when breakAnywhere is set, or every character of the row's first word so that a long
        // word can split. A blank breaks after itself, so it stays on the row.
        if (first || !(word && previousWord) || breakAnywhere || firstWord)
            candidate = blank ? c.end : c.start;
        first = false;
        previousWord = word;
        // Tab stops lie at whole multiples from the row's start, as painted.
        if (code == u'\t') {
            const double into = std::fmod(x, stop);
            // Example: stop 32 and x 40 give into 8, so x moves to 64. x already within 1e-6 below
            // a stop adds a full stop.
            x += stop - (stop - into < 1e-6 ? 0 : into);
        }
        else
            x += m_measure->Advance(c.units, c.count) - glyphOffset;
        return x <= maxWidth;
    });
    *breakOffset = candidate;
    return passed && candidate > 0;
}

bool REditOrvo::MeasureRowLength(int width, const uint8_t *bytes, int length, int option,
                                 int *rowLength)
{
    return FindWrapBreak(width, bytes, length, option != 0, rowLength);
}

bool REditOrvo::ComputeIndent(Rint64 address, uint8_t *output, int kind, int *outLength,
                              int maxLength, bool unindent, bool useTabs)
{
    *outLength = 0;
    // Writes the indentation for a new line to output. That is the current line's leading columns,
    // plus indentSize when the last non-blank before address is '(' or '{' for kind 1 or ':' for
    // kind 2. With unindent it instead returns, in outLength, the bytes to remove back to a tab
    // stop.
    if (!(textMode && lineIndex))
        return false;
    const Rint64 line = lineIndex->GetLineOfAddress(address);
    const Rint64 start = line < 0 ? -1 : lineIndex->GetLineStart(line);
    if (start < 0 || address <= start)
        return false;
    const int tab = EffectiveTabSize(tabSize);

    // The leading blanks, read in bounded pieces until the first other
    // character: a line may be far longer than any buffer.
    uint8_t piece[512];
    int columns = 0, sinceStop = 0;
    Rint64 lastStop = 0, previousStop = 0;
    bool textSeen = false;
    Rint64 pos = 0;
    const Rint64 total = address - start;
    while (!textSeen && pos < total) {
        const int n = int(std::min<Rint64>(sizeof piece, total - pos));
        if (page)
            page->EditorGetHexData(Ruint64(start + pos), n, piece, nullptr, nullptr);
        int done = 0;
        textSeen = m_decoder.ForEachChar(piece, n, [&](const REditChar &c) {
            const char32_t code = c.Code();
            if (code != u' ' && code != u'\t')
                return false;
            const int advance = code == u'\t' ? NextStop(columns, tab) - columns : 1;
            columns += advance;
            sinceStop += advance;
            // Keeps the byte positions of the last two tab stops crossed, measured from the line
            // start.
            if (sinceStop >= tab) {
                previousStop = lastStop;
                lastStop = pos + c.end;
                sinceStop = 0;
            }
            done = c.end;
            return true;
        });
        // Advancing at least one byte keeps the loop moving when a piece yields no complete
        // character.
        pos += std::max(done, 1);
    }

    if (unindent) {
        // Example with tab 4 and blanks up to address: 6 spaces give lastStop 4, so 2 bytes are
        // removed. 8 spaces give lastStop 8, equal to total, so the removal goes back to 4 and
        // removes 4.
        const Rint64 from = lastStop == total ? previousStop : lastStop;
        *outLength = int(std::min<Rint64>(total - from, INT32_MAX));
        return *outLength > 0;
    }

    // The last character that is not a space or tab, from the line's tail.
    char32_t last = 0;
    if (textSeen) {
        const int unit = std::max(m_decoder.UnitBytes(), 1);
        Rint64 from = std::max<Rint64>(0, total - kTailReadBytes);
        // The tail start is aligned down to the decoder's unit size, counted from the line start,
        // so decoding begins on a unit boundary.
        from -= from % unit;
        const int n = int(total - from);
        uint8_t tail[kTailReadBytes + 4];
        if (page)
            page->EditorGetHexData(Ruint64(start + from), n, tail, nullptr, nullptr);
        m_decoder.ForEachChar(tail, n, [&](const REditChar &c) {
            if (!IsBlank(c.Code()))
                last = c.Code();
            return true;
        });
    }

    int want = columns;
    if ((kind == 1 && (last == u'(' || last == u'{')) || (kind == 2 && last == u':'))
        want += indentSize;
    if (want <= 0)
        return false;
    uint8_t space[8], tabBytes[8];
    int spaceLength = 0, tabLength = 0;
    EncodeCharacter(QChar(u' '), space, &spaceLength);
    EncodeCharacter(QChar(u'\t'), tabBytes, &tabLength);
    int out = 0;
    // Tabs are used while a full tab remains and fits, then spaces. Writing stops at maxLength.
    // Example: want 10 with tab 4 gives two tabs and two spaces.
    while (want > 0) {
        if (useTabs && want >= tab && tabLength > 0 && out + tabLength <= maxLength) {
            std::copy(tabBytes, tabBytes + tabLength, output + out);
            out += tabLength;
            want -= tab;
        } else {
            if (spaceLength <= 0 || out + spaceLength > maxLength)
                break;
            std::copy(space, space + spaceLength, output + out);
            out += spaceLength;
            --want;
        }
    }
    *outLength = out;
    return true;
}
