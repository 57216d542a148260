/*
 * Sorts either the lines of a text range or the fixed-size records of a binary range, and writes
 * the result back over that range. Run settles the range, may read it into memory, then repeatedly
 * calls ReadChunk, which takes items until their summed key cost passes m_budget, and SortChunk,
 * which merge-sorts index entries. MergeAndWrite then merges the heads of all chunks into a
 * temporary file through WriteItem and FlushOutput, and the page swaps that file in for the old
 * bytes. The key kind, the in-memory range and the line index are member state that Run must set
 * before any key is extracted. Settings persist through ReadState and WriteState in one fixed
 * field order.
 */
#include "texttools/RSort.h"
#include "base/RRangeMath.h"

#include "base/streams/RStream.h"
#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "document/RCharSet.h"
#include "document/RDataPage.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RTextConvert.h"

#include <QTextCodec>
#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------- settings

RSortSettings &RSortSettings::Saved()
{
    // A function-local static: every caller shares one settings object, built on the first call.
    static RSortSettings saved;
    return saved;
}

// Fields are read in exactly the order WriteState writes them, so the two lists must change
// together.
int RSortSettings::ReadState(FILE *stream, int version)
{
    // Streams older than this carry no sort state; every field keeps its current value and the
    // read counts as a success.
    if (version < 17003)
        return 0;
    // Pointers let one loop read the fifteen ints in their stored order.
    int32_t *ints[] = {&dialogWidth,      &dialogHeight,
                       &advancedExpanded, &rangeMode,
                       &descending,       &binaryRecords,
                       &matchCase,        &removeDuplicates,
                       &removeEmptyLines, &ignoreLeadingWhitespace,
                       &numericSort,      &useColumn,
                       &startColumn,      &useDelimiter,
                       &delimiterKind};
    bool ok = true;
    // The && chain stops reading after the first failure, but fields read before it keep their new
    // values.
    for (int32_t *p : ints)
        ok = ok && ReadInt32(*p, stream) == 1;
    ok = ok && ReadString(customDelimiter, stream);
    ok = ok && ReadInt32(sortField, stream) == 1 && ReadInt32(handleQuotes, stream) == 1;
    ok = ok && ReadString(recordSize, stream);
    ok = ok && ReadInt32(keyType, stream) == 1;
    ok = ok && ReadString(keyLength, stream) && ReadString(keyOffset, stream);
    // For streams up to this version, descending is forced to 0 whatever value was stored.
    if (version <= 17011)
        descending = 0;
    // R_FAIL when any single read failed.
    return ok ? 0 : R_FAIL;
}

std::function<void()> &RSortSettings::BeforeWriteHook()
{
    // Empty by default; a caller may assign it so that it runs before each write.
    static std::function<void()> hook;
    return hook;
}

// The version is ignored: the current layout is always written.
int RSortSettings::WriteState(FILE *stream, int version) const
{
    (void)version;
    // The hook runs before any field is copied into the array, so any change it makes to this
    // object's fields is what gets written.
    if (BeforeWriteHook())
        BeforeWriteHook()();
    // Same order as the pointer list in ReadState.
    const int32_t ints[] = {
        dialogWidth,   dialogHeight, advancedExpanded, rangeMode,        descending,
        binaryRecords, matchCase,    removeDuplicates, removeEmptyLines, ignoreLeadingWhitespace,
        numericSort,   useColumn,    startColumn,      useDelimiter,     delimiterKind};
    for (int32_t v : ints)
        WriteInt32(v, stream);
    WriteString(customDelimiter, stream);
    WriteInt32(sortField, stream);
    WriteInt32(handleQuotes, stream);
    WriteString(recordSize, stream);
    WriteInt32(keyType, stream);
    WriteString(keyLength, stream);
    WriteString(keyOffset, stream);
    return 0;
}

// ---------------------------------------------------------------- keys

bool RSort::IsSortSpace(QChar c)
{
    // Codes 9 to 13, space, NEL and no-break space count as space directly, and no other code
    // below 0x80 does; above 0x7F, Qt's isSpace decides.
    const ushort u = c.unicode();
    if ((u >= 9 && u <= 13) || u == 32 || u == 0x85 || u == 0xA0)
        return true;
    return u > 0x7F && c.isSpace();
}

// Columns are 1-based display columns with tab stops every tabWidth. With tabWidth 4, column 6 and
// text "\tab", the tab moves display from 1 to 5 and 'a' moves it to 6, so the result is "b".
QString RSort::CutAtColumn(const QString &text, int column, int tabWidth)
{
    // Column 1 or less keeps the whole text.
    if (column <= 1)
        return text;
    if (tabWidth < 1)
        tabWidth = 1;
    int display = 1;
    for (int i = 0; i < text.size(); ++i) {
        if (display >= column)
            return text.mid(i);
        if (text.at(i) == QLatin1Char('\t'))
            display += tabWidth - ((display - 1) % tabWidth);
        else
            ++display;
    }
    // Text that ends before the column gives an empty key.
    return QString();
}

// Kinds 0 to 4 are fixed delimiters; any other kind uses the custom text, with escapes decoded.
QString RSort::GetDelimiter(int kind, const QString &custom)
{
    switch (kind) {
    case 0:
        return QStringLiteral(",");
    case 1:
        return QStringLiteral(";");
    case 2:
        return QStringLiteral("\t");
    case 3:
        return QStringLiteral("|");
    case 4:
        return QStringLiteral(" ");
    default:
        break;
    }
    if (custom.isEmpty())
        return QString();
    // The custom text is wrapped in double quotes and handed to UnescapeCString as a string
    // literal; the buffer it returns is released with delete[] below.
    const QByteArray quoted = "\"" + custom.toUtf8() + "\"";
    int length = 0;
    char *decoded = UnescapeCString(quoted.constData(), &length);
    // A failed decode gives an empty delimiter, which makes GetField return the whole text.
    if (!decoded)
        return QString();
    QString result = QString::fromUtf8(decoded, length);
    delete[] decoded;
    return result;
}

QString RSort::GetField(const QString &text, int kind, const QString &custom, int field, int quotes,
                        QStringList *list)
{
    // Returns the 0-based field of text; when list is given, it collects the fields instead of
    // stopping early. A negative field or an empty delimiter returns the text unchanged.
    const QString delimiter = GetDelimiter(kind, custom);
    if (field < 0 || delimiter.isEmpty())
        return text;
    if (!quotes) {
        // Empty parts are kept, so for "a,,b" field 1 is empty and field 2 is "b".
        const QStringList parts = text.split(delimiter, Qt::KeepEmptyParts, Qt::CaseSensitive);
        if (list)
            *list = parts;
        return field < parts.size() ? parts.at(field) : QString();
    }
    // With quote handling, delimiters inside "..." do not split, a doubled quote inside quotes is
    // a literal quote, and the quote marks themselves are dropped. For "\"a,b\",c" with ",", field
    // 0 is "a,b" and field 1 is "c".
    bool inside = false;
    QString current;
    QString result;
    int counter = 0;
    const QChar quote(QLatin1Char('"'));
    for (int i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == quote) {
            if (inside && i + 1 < text.size() && text.at(i + 1) == quote) {
                current += quote;
                i += 2;
                continue;
            }
            inside = !inside;
            ++i;
            continue;
        }
        // A delimiter of several characters must match as a whole at position i.
        if (!inside && QStringView(text).mid(i, delimiter.size()) == delimiter) {
            // With a list, the loop runs to the end of the text, collecting each field.
            if (list)
                list->append(current);
            else if (counter == field)
                return current;
            current.clear();
            ++counter;
            i += delimiter.size();
            continue;
        }
        current += c;
        ++i;
    }
    // In quote mode a trailing empty field is not appended to the list.
    if (list && !current.isEmpty())
        list->append(current);
    // A field past the last one gives an empty string.
    return counter == field ? current : QString();
}

QString RSort::Unquote(const QString &text)
{
    // The first character is skipped as the opening quote; callers check for it. Copying stops at
    // the first unpaired quote, and text after it is dropped: "\"ab\"\"c\"x" gives "ab\"c".
    QString out;
    const QChar quote(QLatin1Char('"'));
    for (int i = 1; i < text.size(); ++i) {
        if (text.at(i) == quote) {
            if (i + 1 < text.size() && text.at(i + 1) == quote) {
                out += quote;
                ++i;
                continue;
            }
            break;
        }
        out += text.at(i);
    }
    return out;
}

double RSort::ParseNumber(const QString &text, bool *found)
{
    // Reads the leading number after sort spaces and returns 0 with found false when there is
    // none. "12abc" gives 12.
    if (found)
        *found = false;
    int i = 0;
    const int n = text.size();
    while (i < n && IsSortSpace(text.at(i)))
        ++i;
    if (i >= n)
        return 0;
    const int numberStart = i;
    bool negative = false;
    if (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Hex form after an optional sign: "-0x1F" gives -31.
    if (i + 1 < n && text.at(i) == QLatin1Char('0') &&
        (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        int j = i + 2;
        // Characters outside ASCII are mapped to 'g' so that isxdigit rejects them.
        while (j < n && isxdigit(text.at(j).unicode() < 128 ? text.at(j).toLatin1() : 'g'))
            ++j;
        // "0x" with no hex digits is not a number.
        if (j == i + 2)
            return 0;
        bool ok = false;
        const qulonglong v = text.mid(i, j - i).toULongLong(&ok, 16);
        if (!ok)
            return 0;
        if (found)
            *found = true;
        const double d = double(int64_t(v));
        return negative ? -d : d;
    }
    // Decimal scan: digits, one dot before any exponent, e or E only after a digit, and a sign
    // only right after the e.
    bool digit = false, dot = false, exp = false, lastHadDigit = false;
    int j = i;
    for (; j < n; ++j) {
        const QChar c = text.at(j);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digit = true;
            lastHadDigit = true;
        } else if (c == QLatin1Char('.') && !dot && !exp) {
            dot = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E')) && digit && !exp) {
            exp = true;
            lastHadDigit = false;
        } else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && exp &&
                   (text.at(j - 1) == QLatin1Char('e') || text.at(j - 1) == QLatin1Char('E'))) {
        } else {
            break;
        }
    }
    // The last digit run must end the number, so "1e" and "." give 0 with found false.
    if (!lastHadDigit)
        return 0;
    bool ok = false;
    // The substring starts at numberStart and so includes the sign, for example "-1.5".
    const double d = text.mid(numberStart, j - numberStart).toDouble(&ok);
    if (!ok)
        return 0;
    if (found)
        *found = true;
    return d;
}

QString RSort::Decode(const uint8_t *bytes, int length)
{
    // Without a charset, each byte becomes one Latin-1 character.
    if (length <= 0)
        return QString();
    if (m_charSet)
        return m_charSet->ToUnicode(m_endian ? 1 : 0, reinterpret_cast<const char *>(bytes),
                                    length);
    return QString::fromLatin1(reinterpret_cast<const char *>(bytes), length);
}

Rint64 RSort::ExtractKey(RSortItem *item, Rint64 start)
{
    // Fills the item's key according to the settings and returns its estimated memory cost in
    // bytes, which ReadChunk adds up against m_budget. KeyCut is cleared first; KeyPresent is set
    // on every return path.
    item->flags &= uint8_t(~RSortItem::KeyCut);
    const Rint64 docSize = m_file->Size();
    if (m_settings.binaryRecords) {
        // Record key position: start 100, key offset 4, record size 16 and index 3 give 100 + 4 +
        // 48 = 152.
        const Rint64 p = start + m_keyOffset + Rint64(item->index) * m_recordSize;
        const int type = m_settings.keyType;
        // Typed keys read up to 8 bytes, reverse them when the page endian flag is set, and then
        // read them as the chosen type. A key outside the document or a failed read leaves the
        // value as zeroed above.
        if (m_keyKind == 1) {
            item->uint = 0;
            uint8_t raw[8] = {0};
            if (p >= 0 && m_keySize > 0 && m_keySize <= 8 && p + m_keySize <= docSize &&
                ReadDoc(p, m_keySize, raw)) {
                if (m_endian)
                    std::reverse(raw, raw + m_keySize);
                switch (type) {
                case SORTKEY_CHAR:
                    // The cast through int8_t makes char keys signed.
                    item->sint = int8_t(raw[0]);
                    break;
                case SORTKEY_UCHAR:
                    item->uint = raw[0];
                    break;
                case SORTKEY_SHORT: {
                    int16_t v;
                    std::memcpy(&v, raw, 2);
                    item->sint = v;
                    break;
                }
                case SORTKEY_USHORT: {
                    uint16_t v;
                    std::memcpy(&v, raw, 2);
                    item->uint = v;
                    break;
                }
                case SORTKEY_INT: {
                    int32_t v;
                    std::memcpy(&v, raw, 4);
                    item->sint = v;
                    break;
                }
                case SORTKEY_UINT: {
                    uint32_t v;
                    std::memcpy(&v, raw, 4);
                    item->uint = v;
                    break;
                }
                case SORTKEY_INT64:
                    std::memcpy(&item->sint, raw, 8);
                    break;
                case SORTKEY_UINT64:
                    std::memcpy(&item->uint, raw, 8);
                    break;
                case SORTKEY_FLOAT: {
                    float v;
                    std::memcpy(&v, raw, 4);
                    item->number = v;
                    break;
                }
                case SORTKEY_DOUBLE:
                    std::memcpy(&item->number, raw, 8);
                    break;
                default:
                    break;
                }
            }
            item->flags |= RSortItem::KeyPresent;
            // Cost: the key bytes plus 8.
            return m_keySize + 8;
        }
        Rint64 count = 0;
        // Bytes to read: the key length for STRING, twice that for WSTRING (UTF-16 units),
        // otherwise the rest of the record after the key offset, and failing that up to 16192
        // bytes before the document end.
        if (type == SORTKEY_STRING)
            count = m_keySize;
        else if (type == SORTKEY_WSTRING)
            count = 2 * m_keySize;
        else if (m_keyOffset >= 0 && m_recordSize - m_keyOffset > 0)
            count = m_recordSize - m_keyOffset;
        else
            count = std::min<Rint64>(docSize - p, 16192);
        QString key;
        // An empty or out-of-document key still counts as present, with empty text.
        if (p >= 0 && count >= 1 && p + count <= docSize) {
            // m_buffer only grows and is reused from item to item.
            if (Rint64(m_buffer.size()) < count)
                m_buffer.resize(static_cast<size_t>(count));
            if (ReadDoc(p, count, m_buffer.data())) {
                const uint8_t *b = m_buffer.data();
                if (type == SORTKEY_ZSTRING) {
                    // A narrow zero-terminated key is cut at its first zero byte; with no zero
                    // byte it becomes empty.
                    const void *z = std::memchr(b, 0, size_t(count));
                    count = z ? static_cast<const uint8_t *>(z) - b : 0;
                } else if (type == SORTKEY_ZWSTRING) {
                    // A wide zero-terminated key is cut at the first zero pair on an even offset;
                    // with none it keeps the full count.
                    for (Rint64 i = 0; i + 1 < count; i += 2)
                        if (b[i] == 0 && b[i + 1] == 0) {
                            count = i;
                            break;
                        }
                }
                // A wide key with an odd byte count stays empty.
                if (type == SORTKEY_STRING || type == SORTKEY_ZSTRING)
                    key = Decode(b, int(count));
                else if (!(count & 1))
                    key = Utf16BytesToString(b, int(count), m_endian);
            }
        }
        item->text = key;
        item->flags |= RSortItem::KeyPresent;
        // Cost: two bytes per UTF-16 unit plus 4.
        return 2 * Rint64(key.size()) + 4;
    }

    // A text line; its place was noted when the item was read.
    if (item->pos < 0) {
        // The line number is in index. The line's position, content length and line-break length
        // are looked up on the first extraction and cached in the item; a negative length becomes
        // 0.
        const Rint64 line = Rint64(item->index);
        item->pos = m_lines->GetLineStart(line);
        int lf = 0;
        const Rint64 total = m_lines->GetLineLength(line, &lf);
        item->lfLength = lf;
        item->length = total < 0 ? 0 : total - lf;
    }
    Rint64 length = item->length;
    // Keys longer than 250000 bytes are cut and flagged KeyCut; CompareKeys, KeyText and KeyPrefix
    // use the same cap.
    if (length >= 250001) {
        item->flags |= RSortItem::KeyCut;
        length = 250000;
    }
    // When raw keys are allowed, an all-ASCII line is compared straight from the bytes in m_range
    // and stores no text, at cost 4. A line with non-ASCII bytes, a line starting with a quote
    // while quotes are handled, or a line outside the loaded range falls through to decoding.
    if (m_rawKeys) {
        const uint8_t *b = RangeBytes(item->pos, length);
        bool ascii = b != nullptr;
        for (Rint64 i = 0; ascii && i < length; ++i)
            ascii = b[i] < 0x80;
        if (ascii && !(m_settings.handleQuotes && length > 0 && b[0] == '"')) {
            item->flags |= RSortItem::KeyPresent | RSortItem::RawKey;
            return 4;
        }
    }
    QString key;
    // Bytes come from the in-memory range when the line lies inside it, otherwise from the file
    // through m_buffer; a short read leaves the key empty.
    if (const uint8_t *b = RangeBytes(item->pos, length)) {
        key = Decode(b, int(length));
    } else {
        if (Rint64(m_buffer.size()) < length)
            m_buffer.resize(static_cast<size_t>(length));
        if (length > 0 && m_file->ReadBytes(item->pos, length, m_buffer.data()) == length)
            key = Decode(m_buffer.data(), int(length));
    }
    // The transforms run in a fixed order: column cut, upper-casing, leading-space strip, then
    // field selection or unquoting.
    if (m_settings.useColumn && m_settings.startColumn >= 2)
        key = CutAtColumn(key, m_settings.startColumn, m_page->GetTabWidth());
    if (!m_settings.matchCase)
        key = key.toUpper();
    if (m_settings.ignoreLeadingWhitespace) {
        int i = 0;
        while (i < key.size() && IsSortSpace(key.at(i)))
            ++i;
        if (i)
            key.remove(0, i);
    }
    if (m_settings.useDelimiter)
        key = GetField(key, m_settings.delimiterKind, m_settings.customDelimiter,
                       m_settings.sortField, m_settings.handleQuotes, nullptr);
    else if (m_settings.handleQuotes && key.startsWith(QLatin1Char('"')))
        key = Unquote(key);
    item->flags |= RSortItem::KeyPresent;
    // Numeric sort keeps only the parsed number; text with no number sorts as 0. Cost 4.
    if (m_settings.numericSort) {
        item->number = ParseNumber(key);
        return 4;
    }
    item->text = key;
    return 2 * Rint64(key.size()) + 4;
}

int RSort::CompareKeys(const RSortItem *a, const RSortItem *b) const
{
    // Returns -1, 0 or 1 in ascending order; CompareItems applies the sort direction. m_keyKind is
    // 2 for numeric text, 1 for typed binary keys and 0 for text.
    int r = 0;
    switch (m_keyKind) {
    case 2:
        r = a->number < b->number ? -1 : (a->number > b->number ? 1 : 0);
        break;
    case 1:
        // Signed types compare through sint, float types through number, and every other type
        // through uint.
        switch (m_settings.keyType) {
        case SORTKEY_CHAR:
        case SORTKEY_SHORT:
        case SORTKEY_INT:
        case SORTKEY_INT64:
            r = a->sint < b->sint ? -1 : (a->sint > b->sint ? 1 : 0);
            break;
        case SORTKEY_FLOAT:
        case SORTKEY_DOUBLE:
            // Values that are not ordered (NaN) cannot be compared: less.
            if (std::isnan(a->number) || std::isnan(b->number))
                r = -1;
            else
                r = a->number < b->number ? -1 : (a->number > b->number ? 1 : 0);
            break;
        default:
            r = a->uint < b->uint ? -1 : (a->uint > b->uint ? 1 : 0);
            break;
        }
        break;
    default:
        // Both keys raw: memcmp over the capped bytes, with a shorter common prefix sorting first,
        // so "ab" comes before "abc".
        if ((a->flags & b->flags) & RSortItem::RawKey) {
            const Rint64 la = std::min<Rint64>(a->length, 250000);
            const Rint64 lb = std::min<Rint64>(b->length, 250000);
            const int c = std::memcmp(RangeBytes(a->pos, la), RangeBytes(b->pos, lb),
                                      size_t(std::min(la, lb)));
            r = c != 0 ? c : (la < lb ? -1 : (la > lb ? 1 : 0));
        } else if ((a->flags | b->flags) & RSortItem::RawKey) {
            r = QString::compare(KeyText(a), KeyText(b), Qt::CaseSensitive);
        } else {
            r = QString::compare(a->text, b->text, Qt::CaseSensitive);
        }
        // QString::compare can return any magnitude, so the result is reduced to its sign.
        r = r < 0 ? -1 : (r > 0 ? 1 : 0);
        break;
    }
    return r;
}

QString RSort::KeyText(const RSortItem *item) const
{
    // Returns the stored text, or for a raw key its capped bytes read as Latin-1; raw keys are
    // ASCII only.
    if (!(item->flags & RSortItem::RawKey))
        return item->text;
    const Rint64 n = std::min<Rint64>(item->length, 250000);
    return QString::fromLatin1(reinterpret_cast<const char *>(RangeBytes(item->pos, n)), int(n));
}

const uint8_t *RSort::RangeBytes(Rint64 pos, Rint64 count) const
{
    // Returns a pointer only when [pos, pos + count) lies wholly inside the in-memory copy;
    // otherwise, including when no range was loaded, it returns null.
    if (m_range.empty() || pos < m_rangeBufferStart ||
        pos + count > m_rangeBufferStart + Rint64(m_range.size()))
        return nullptr;
    return m_range.data() + (pos - m_rangeBufferStart);
}

bool RSort::ReadDoc(Rint64 pos, Rint64 count, uint8_t *dest)
{
    // Reads from memory when possible, otherwise from the file; true only for a full read.
    if (const uint8_t *b = RangeBytes(pos, count)) {
        std::memcpy(dest, b, size_t(count));
        return true;
    }
    return m_file->ReadBytes(pos, count, dest) == count;
}

bool RSort::RawKeysAllowed() const
{
    // Raw byte comparison needs text mode, a non-numeric sort, a loaded range and no transform
    // that changes the key. Quote handling is checked per line in ExtractKey.
    if (m_settings.binaryRecords || m_keyKind != 0 || m_range.empty())
        return false;
    if ((m_settings.useColumn && m_settings.startColumn >= 2) || !m_settings.matchCase ||
        m_settings.ignoreLeadingWhitespace || m_settings.useDelimiter)
        return false;
    if (!m_charSet)
        return true; // Latin-1
    // Sets with units wider than one byte are refused.
    if (m_charSet->unitSize != 1)
        return false;
    // The set must read every byte below 0x80 as the same code.
    char ascii[128];
    for (int i = 0; i < 128; ++i)
        ascii[i] = char(i);
    const QString text = m_charSet->ToUnicode(m_endian ? 1 : 0, ascii, 128);
    if (text.size() != 128)
        return false;
    for (int i = 0; i < 128; ++i)
        if (text.at(i).unicode() != i)
            return false;
    return true;
}

int RSort::CompareItems(RSortItem *a, RSortItem *b)
{
    // Keys released by FreeKey after a chunk sort are rebuilt here on demand during the merge.
    if (!(a->flags & RSortItem::KeyPresent))
        ExtractKey(a, m_rangeStart);
    if (!(b->flags & RSortItem::KeyPresent))
        ExtractKey(b, m_rangeStart);
    const int r = CompareKeys(a, b);
    return m_settings.descending ? -r : r;
}

bool RSort::KeysEqual(const RSortItem *a, const RSortItem *b) const
{
    // For numbers, equality means neither value is less than the other; WriteItem uses this for
    // duplicate removal.
    if (m_keyKind == 2)
        return !(a->number < b->number) && !(b->number < a->number);
    return CompareKeys(a, b) == 0;
}

// ---------------------------------------------------------------- run

RSort::RSort(RDataPage *page, const RSortSettings &settings) : m_page(page), m_settings(settings) {}

RSort::~RSort()
{
    // Releases the chunks and buffers the object still holds.
    ClearChunks();
}

void RSort::ClearChunks()
{
    // Swapping with empty vectors releases their capacity, not just their size. m_rawKeys is
    // cleared because raw keys point into m_range.
    m_chunks.clear();
    std::vector<uint8_t>().swap(m_range);
    m_rawKeys = false;
    std::vector<uint8_t>().swap(m_buffer);
}

void RSort::FreeKey(RSortItem *item)
{
    // Releases a text key's memory after its chunk is sorted and clears KeyPresent so CompareItems
    // extracts it again. Numeric and raw keys are kept.
    if (m_keyKind == 2 || (item->flags & RSortItem::RawKey))
        return; // number and raw keys need no release
    item->text = QString();
    item->flags &= uint8_t(~RSortItem::KeyPresent);
}

void RSort::CopyKey(RSortItem *previous, const RSortItem *item)
{
    // previous holds the last written item's key for the duplicate check in WriteItem.
    previous->index = item->index;
    previous->flags = item->flags;
    previous->pos = item->pos;
    previous->length = item->length;
    previous->lfLength = item->lfLength;
    previous->text = item->text;
    previous->uint = item->uint;
}

bool RSort::Cancelled()
{
    // Without a progress object nothing ever cancels. Otherwise every 4096th call polls events and
    // the other calls only read the flag.
    if (!m_progress)
        return false;
    // Events (Escape on the GUI thread) are looked at now and then only.
    if ((++m_pollCounter & 4095) == 0)
        return m_progress->PollCancel();
    return m_progress->IsCancelled();
}

int RSort::Finish(int result)
{
    // Every return from Run goes through here, so the signal fires exactly once per run.
    emit onSortFinished(m_settings.binaryRecords, result);
    return result;
}

RSort::Chunk *RSort::ReadChunk(Rint64 *next, Rint64 end, Rint64 start)
{
    // Reads items from *next until end, cancellation, or the summed key cost passing m_budget; the
    // item that passes the budget is still included. m_chunks owns the chunk, and the returned
    // pointer stays valid until ClearChunks.
    auto chunk = std::make_unique<Chunk>();
    chunk->items.reserve(static_cast<size_t>(std::min<Rint64>(50000, end - *next)));
    Rint64 sum = 0;
    while (*next < end && !Cancelled()) {
        RSortItem item;
        // The index is a line number for text and a 0-based record number for binary; start is the
        // base of record positions.
        item.index = uint64_t(*next);
        sum += ExtractKey(&item, start);
        chunk->items.push_back(std::move(item));
        ++*next;
        // Progress advances by 1024 each time the item counter reaches a multiple of 1024.
        if (m_progress && (*next & 1023) == 0)
            m_progress->Update(1024);
        if (sum > m_budget)
            break;
    }
    m_chunks.push_back(std::move(chunk));
    return m_chunks.back().get();
}

// The first four UTF-16 units of a text key, packed so that comparing two
// prefixes orders keys as their ordinal comparison does; equal prefixes need
// the full comparison.
uint64_t RSort::KeyPrefix(const RSortItem *item, bool bytes) const
{
    uint64_t p = 0;
    if (bytes) {
        // Every key of the chunk is plain ASCII bytes: eight of them.
        const Rint64 n = std::min<Rint64>(std::min<Rint64>(item->length, 250000), 8);
        const uint8_t *b = RangeBytes(item->pos, n);
        for (Rint64 i = 0; i < n; ++i)
            p |= uint64_t(b[i]) << (56 - 8 * i);
        return p;
    }
    // A raw key in a mixed chunk packs its first four bytes as 16-bit units, the same layout as
    // decoded text, so ASCII bytes and their characters give equal prefixes. "AB" gives
    // 0x0041004200000000.
    if (item->flags & RSortItem::RawKey) {
        const Rint64 n = std::min<Rint64>(std::min<Rint64>(item->length, 250000), 4);
        const uint8_t *b = RangeBytes(item->pos, n);
        for (Rint64 i = 0; i < n; ++i)
            p |= uint64_t(b[i]) << (48 - 16 * i);
        return p;
    }
    // A text key shorter than four units is zero-padded; an empty key gives 0.
    const int n = std::min<int>(int(item->text.size()), 4);
    const QChar *u = item->text.constData();
    for (int i = 0; i < n; ++i)
        p |= uint64_t(u[i].unicode()) << (48 - 16 * i);
    return p;
}

bool RSort::SortChunk(Chunk *chunk)
{
    // A stable bottom-up merge sort of small (prefix, index) entries. The items never move; the
    // sorted order goes to chunk->order. It returns false on cancellation.
    struct Entry
    {
        uint64_t prefix;
        uint32_t index;
    };
    const size_t n = chunk->items.size();
    RSortItem *items = chunk->items.data();
    // Prefixes are used only for text keys (kind 0).
    const bool usePrefix = m_keyKind == 0;
    const bool descending = m_settings.descending != 0;
    std::vector<Entry> a(n), b(n);
    bool allRaw = usePrefix;
    // All keys are extracted first so that prefixes can be built. Eight-byte prefixes are used
    // only when every item in the chunk is raw.
    for (size_t i = 0; i < n; ++i) {
        if (usePrefix && !(items[i].flags & RSortItem::KeyPresent))
            ExtractKey(&items[i], m_rangeStart);
        allRaw = allRaw && (items[i].flags & RSortItem::RawKey);
    }
    for (size_t i = 0; i < n; ++i)
        a[i] = Entry{usePrefix ? KeyPrefix(&items[i], allRaw) : 0, uint32_t(i)};
    // Differing prefixes decide directly, flipped for descending; equal prefixes fall back to
    // CompareItems, which applies the direction itself. The <= keeps equal items in their input
    // order.
    auto lessOrEqual = [&](const Entry &x, const Entry &y) {
        if (usePrefix && x.prefix != y.prefix)
            return (x.prefix < y.prefix) != descending;
        return CompareItems(&items[x.index], &items[y.index]) <= 0;
    };
    Rint64 pending = 0;
    // The run width doubles each pass. For n = 5, w = 1 merges [0,1] and [2,3] and leaves [4]; w =
    // 2 gives [0..3] and [4]; w = 4 merges all. With n of 1 or less no pass runs and the order
    // stays as read.
    for (size_t w = 1; w < n; w *= 2) {
        for (size_t c = 0; c < n; c += 2 * w) {
            const size_t mid = std::min(c + w, n), end = std::min(c + 2 * w, n);
            size_t i = c, j = mid, k = c;
            while (i < mid && j < end) {
                if (lessOrEqual(a[i], a[j]))
                    b[k++] = a[i++];
                else
                    b[k++] = a[j++];
            }
            while (i < mid)
                b[k++] = a[i++];
            while (j < end)
                b[k++] = a[j++];
            // Progress counts each merged element, reported in batches of at least 65536.
            pending += Rint64(end - c);
            if (pending >= 65536 && m_progress) {
                m_progress->Update(pending);
                pending = 0;
            }
            if (Cancelled())
                return false;
        }
        // After the swap, this pass's output becomes the next pass's input, so a always holds the
        // latest order.
        a.swap(b);
    }
    if (m_progress && pending)
        m_progress->Update(pending);
    chunk->order.resize(n);
    for (size_t i = 0; i < n; ++i)
        chunk->order[i] = a[i].index;
    return true;
}

bool RSort::FlushOutput()
{
    // Appends m_out to the scratch file at m_outPos with no undo record. A failure sets
    // m_outFailed, which stays set; after that every call returns false.
    if (m_out.isEmpty() || m_outFailed)
        return !m_outFailed;
    const Rint64 n = m_out.size();
    if (m_scratch->InsertBytes(m_outPos, n, m_out.constData(), -1, RFile::UndoNone) != n) {
        m_outFailed = true;
        return false;
    }
    m_outPos += n;
    m_out.resize(0);
    return true;
}

bool RSort::WriteItem(RSortItem *item, Rint64 start, RSortItem *previous, bool *lineFeedPending)
{
    // Appends one item's bytes to m_out, or drops the item. It returns false only when a read or
    // write fails; a dropped item returns true.
    const bool text = !m_settings.binaryRecords;
    // An item is compared only with the previous written item, which works because the merged
    // output is sorted and equal keys are adjacent. A previous item without KeyPresent (at the
    // start or after a cut key) turns the check off.
    if (text && m_settings.removeDuplicates) {
        if (previous->flags & RSortItem::KeyPresent) {
            if (!(item->flags & RSortItem::KeyPresent))
                ExtractKey(item, start);
            if (KeysEqual(previous, item)) {
                ++m_dropped;
                return true;
            }
        }
        // A cut key cannot prove equality beyond its cap, so previous is cleared and the next line
        // is never dropped as its duplicate.
        if (m_keyKind == 0 && (item->flags & RSortItem::KeyCut)) {
            previous->text = QString();
            previous->flags = 0;
        } else {
            if (!(item->flags & RSortItem::KeyPresent))
                ExtractKey(item, start);
            CopyKey(previous, item);
        }
    }
    // Emptiness is judged after the transforms; with ignoreLeadingWhitespace a line of only spaces
    // counts as empty. A raw key is empty when its length is 0.
    if (text && m_keyKind == 0 && m_settings.removeEmptyLines) {
        if (!(item->flags & RSortItem::KeyPresent))
            ExtractKey(item, start);
        const bool empty =
            (item->flags & RSortItem::RawKey) ? item->length == 0 : item->text.isEmpty();
        if (empty) {
            ++m_dropped;
            return true;
        }
    }
    Rint64 from, count;
    bool noLineFeed = false;
    if (text) {
        // A negative pos means the line's location is not read yet; ExtractKey fills it in.
        if (item->pos < 0)
            ExtractKey(item, start);
        from = item->pos;
        count = item->length + item->lfLength;
        // A final line with no line break that sorts into the middle owes one. "b\na" sorts to "a"
        // then "b\n"; "a" is written, the owed break goes before "b\n", and the output is
        // "a\nb\n".
        noLineFeed = item->lfLength == 0;
    } else {
        from = start + Rint64(item->index) * m_recordSize;
        count = m_recordSize;
    }
    // Only a non-empty item takes the owed break, which uses the line index's line-break bytes.
    if (count > 0 && *lineFeedPending) {
        uint8_t lf[8];
        int lfLength = 0;
        m_lines->GetNewLineBytes(lf, &lfLength);
        m_out.append(reinterpret_cast<const char *>(lf), lfLength);
        *lineFeedPending = false;
    }
    while (count > 0) {
        // Bytes are copied in 1 MiB pieces, and the buffer is flushed whenever it reaches 1 MiB,
        // so m_out stays near its reserved size.
        const Rint64 piece = std::min<Rint64>(count, 1 << 20);
        const int at = m_out.size();
        m_out.resize(at + int(piece));
        if (!ReadDoc(from, piece, reinterpret_cast<uint8_t *>(m_out.data()) + at)) {
            m_outFailed = true;
            return false;
        }
        from += piece;
        count -= piece;
        if (m_out.size() >= (1 << 20) && !FlushOutput())
            return false;
        if (count == 0 && noLineFeed)
            *lineFeedPending = true;
    }
    return true;
}

int RSort::MergeAndWrite(Rint64 start, Rint64 oldSize, Rint64 *newSize, int fromScript)
{
    // A k-way merge that scans every chunk head on each step and writes the smallest into a
    // temporary file, which then replaces the range. Only a strictly greater head replaces best,
    // so ties keep the earlier chunk and the merge stays stable. It returns 0, R_CANCELLED,
    // R_FAIL, or -1 when the replacement is refused.
    std::unique_ptr<RFile> scratch(NewFileObject(RFile::KindTemporary, 0));
    if (!scratch)
        return R_FAIL;
    m_scratch = scratch.get();
    m_out.clear();
    m_out.reserve((1 << 20) + 4096);
    m_outPos = 0;
    m_outFailed = false;
    // heads[c] is the next position in chunk c's order.
    std::vector<size_t> heads(m_chunks.size(), 0);
    uint64_t written = 0;
    RSortItem previous;
    bool lineFeedPending = false;
    for (;;) {
        int best = -1;
        for (size_t c = 0; c < m_chunks.size(); ++c) {
            Chunk *ch = m_chunks[c].get();
            if (heads[c] >= ch->order.size())
                continue;
            if (best < 0) {
                best = int(c);
                continue;
            }
            RSortItem *cand =
                &m_chunks[size_t(best)]->items[m_chunks[size_t(best)]->order[heads[size_t(best)]]];
            RSortItem *head = &ch->items[ch->order[heads[c]]];
            if (CompareItems(cand, head) > 0)
                best = int(c);
        }
        if (best < 0)
            break;
        Chunk *ch = m_chunks[size_t(best)].get();
        RSortItem *item = &ch->items[ch->order[heads[size_t(best)]]];
        if (!WriteItem(item, start, &previous, &lineFeedPending))
            break;
        // A written item is never compared again, so its key can go.
        FreeKey(item);
        ++heads[size_t(best)];
        // Each 1024 written items add 10 * 1024, matching the 10 * n share of the progress total
        // set in Run.
        if (m_progress && (++written & 1023) == 0)
            m_progress->Update(10 * 1024);
        if (Cancelled()) {
            // On every early return the unique_ptr deletes the scratch file object.
            m_scratch = nullptr;
            return R_CANCELLED;
        }
    }
    // A write failure that broke the loop shows up here through m_outFailed.
    if (!FlushOutput() || m_outFailed) {
        m_scratch = nullptr;
        return R_FAIL;
    }
    // Ownership of the scratch file passes to the page only through release() in the replacement
    // call below.
    m_scratch = nullptr;
    *newSize = scratch->Size();
    // A refused replacement is a failed sort, never reported as done.
    return m_page->ReplaceConvertedBytes(scratch.release(), start, oldSize, 58, fromScript) < 0 ? -1
                                                                                                : 0;
}

int RSort::Run(Rint64 start, Rint64 size, int fromScript)
{
    ClearChunks();
    m_dropped = 0;
    // No page or no file fails at once.
    m_file = m_page ? m_page->GetFile() : nullptr;
    if (!m_file)
        return Finish(R_FAIL);
    const bool text = !m_settings.binaryRecords;
    m_lines = m_page->GetLineIndex();
    m_charSet = m_page->GetCharSet();
    m_endian = m_page->GetEndian();
    if (text && !m_lines)
        return Finish(R_FAIL);

    // The range.
    bool useSelection = false, caretAtStart = false;
    const Rint64 docSize = m_file->Size();
    // Range mode 1 with a selection uses the selection, widened to whole lines for text. Mode 2
    // keeps the caller's start and size. Any other case, including mode 1 with no selection, sorts
    // the whole document.
    if (m_settings.rangeMode == 1 && m_page->GetSelectionSize() > 0) {
        start = m_page->GetSelectionStart();
        size = m_page->GetSelectionSize();
        useSelection = true;
        caretAtStart = m_page->GetCursorPosition() == start;
        if (text)
            m_page->ExpandSelectionToLines(&start, &size);
    } else if (m_settings.rangeMode != 2) {
        start = 0;
        size = docSize;
    }
    // The range is clamped into the document.
    start = std::clamp<Rint64>(start, 0, docSize);
    size = std::clamp<Rint64>(size, 0, docSize - start);

    Rint64 first = 0, end = 0, oldSize = size;
    if (!text) {
        int err = 0;
        // An invalid or non-positive record size fails the sort below; an invalid key offset
        // becomes 0.
        const Rint64 rs = ParseInteger(m_settings.recordSize, 1, &err, false, true, nullptr);
        m_recordSize = err == 0 && rs > 0 ? rs : 0;
        err = 0;
        const Rint64 ko = ParseInteger(m_settings.keyOffset, 1, &err, true, true, nullptr);
        m_keyOffset = err == 0 ? ko : 0;
        const int type = m_settings.keyType;
        // Typed keys take a fixed byte width from the table. Only STRING and WSTRING read a key
        // length; the zero-terminated kinds use the rest of the record.
        if (type >= SORTKEY_CHAR && type <= SORTKEY_DOUBLE) {
            static const int widths[] = {1, 1, 2, 2, 4, 4, 8, 8, 4, 8};
            m_keySize = widths[type];
            m_keyKind = 1;
        } else {
            m_keyKind = 0;
            m_keySize = 0;
            if (type == SORTKEY_STRING || type == SORTKEY_WSTRING) {
                err = 0;
                const Rint64 kl = ParseInteger(m_settings.keyLength, 1, &err, false, true, nullptr);
                m_keySize = err == 0 && kl > 0 ? kl : 0;
            }
        }
        if (m_recordSize <= 0)
            return Finish(R_FAIL);
        // Only whole records are sorted. Size 100 with 16-byte records gives 6 records and an old
        // size of 96, and the 4 bytes left over are reported as skipped.
        end = size / m_recordSize;
        oldSize = end * m_recordSize;
    } else {
        // For text, first and end are line numbers, with end exclusive.
        m_keyKind = m_settings.numericSort ? 2 : 0;
        const Rint64 lineCount = m_lines->GetLineCount();
        first = m_lines->GetLineOfAddress(start);
        if (first < 0)
            first = lineCount;
        // A range that reaches the document end includes the last line.
        if (RangeEnd(start, size) >= docSize) {
            end = lineCount;
        } else {
            end = m_lines->GetLineOfAddress(start + size);
            if (end < 0)
                end = lineCount;
        }
        if (end < first)
            end = first;
        // The empty line after a final line feed holds no bytes: not an item.
        if (end == lineCount && end > first && m_lines->GetLineLength(end - 1) == 0)
            --end;
        // The replaced bytes are exactly those of the lines sorted, so nothing
        // outside them is lost or doubled when the range is not line-aligned.
        const Rint64 firstStart = first < lineCount ? m_lines->GetLineStart(first) : docSize;
        // start moves to the first sorted line, which may lie before the selection start.
        const Rint64 endStart = end < lineCount ? m_lines->GetLineStart(end) : docSize;
        start = firstStart;
        oldSize = endStart - firstStart;
    }
    // CompareItems and SortChunk use this as the base for rebuilding keys on demand.
    m_rangeStart = start;
    const Rint64 n = end - first;
    // A range that fits in memory is read once; keys and output come from it.
    std::vector<uint8_t>().swap(m_range);
    m_rawKeys = false;
    // A range up to 256 MiB is read in 4 MiB pieces; a short read discards the copy, and
    // everything then goes through the file.
    if (n > 0 && oldSize > 0 && oldSize <= (Rint64(256) << 20)) {
        m_range.resize(static_cast<size_t>(oldSize));
        m_rangeBufferStart = start;
        for (Rint64 done = 0; done < oldSize;) {
            const Rint64 piece = std::min<Rint64>(oldSize - done, 1 << 22);
            if (m_file->ReadBytes(start + done, piece, m_range.data() + done) != piece) {
                std::vector<uint8_t>().swap(m_range);
                break;
            }
            done += piece;
        }
        // Decided only after loading, since it needs m_range.
        m_rawKeys = RawKeysAllowed();
    }
    if (n <= 0) {
        // Nothing to sort: the document stays as it is.
        ShowStatusMessage(text ? QStringLiteral("Sorted 0 lines.")
                               : QStringLiteral("Sorted 0 records."));
        return Finish(0);
    }

    // E covers one key read per item plus about n * ceil(log2 n) merge steps, and 10 * n covers
    // the final merge. n = 1000 gives E = 1000 + 10000 = 11000 and a total of 21000.
    Rint64 E = n;
    if (n > 1)
        E += n * Rint64(std::ceil(std::log2(double(n))));
    m_progress = RProgress::Begin(E + 10 * n, true, true, true);
    // Paired with PopOperation below, which every path from here reaches.
    m_file->PushOperation(0);

    // Text items are numbered by line from first; records are numbered from 0 and placed relative
    // to base.
    Rint64 next = text ? first : 0;
    const Rint64 last = text ? end : n;
    const Rint64 base = start;
    bool cancelled = false;
    bool freeKeys = false;
    while (next < last) {
        Chunk *chunk = ReadChunk(&next, last, base);
        if (Cancelled()) {
            cancelled = true;
            break;
        }
        if (!SortChunk(chunk)) {
            cancelled = true;
            break;
        }
        // Once a second chunk is needed, every chunk's keys are released after sorting, the first
        // chunk included, and are rebuilt during the merge. A single chunk keeps its keys.
        if (next < last)
            freeKeys = true;
        if (freeKeys)
            for (RSortItem &item : chunk->items)
                FreeKey(&item);
    }
    // Record items count from the range start; lines by their number.
    Rint64 newSize = oldSize;
    int result = 0;
    if (!cancelled) {
        // Moves the progress position to exactly E before the merge starts.
        if (m_progress)
            m_progress->Update(E - m_progress->GetPosition());
        result = MergeAndWrite(start, oldSize, &newSize, fromScript);
        if (result == R_CANCELLED)
            cancelled = true;
    }
    if (m_progress)
        m_progress->End(true);
    m_progress = nullptr;
    m_file->PopOperation(0);
    ClearChunks();
    if (cancelled)
        return Finish(R_CANCELLED);
    if (result < 0)
        return Finish(R_FAIL);

    // A selection is set again at its new size, since dropped lines shrink it, and the caret stays
    // at the same end. Mode 2 leaves the selection and caret alone.
    if (m_settings.rangeMode != 2) {
        if (useSelection) {
            m_page->SetSelection(start, newSize);
            m_page->SetCursor(caretAtStart ? start : start + newSize);
        } else {
            m_page->SetCursor(start);
        }
    }
    QString message;
    if (text) {
        message = QStringLiteral("Sorted %1 lines").arg(n);
        if (m_dropped > 0)
            message += QStringLiteral(", ") + QStringLiteral("deleted %1 lines").arg(m_dropped);
    } else {
        message = QStringLiteral("Sorted %1 records").arg(n);
        // The skipped bytes are the partial record left at the end of the range.
        if (size - n * m_recordSize > 0)
            message += QStringLiteral(", ") +
                       QStringLiteral("skipped %1 bytes").arg(size - n * m_recordSize);
    }
    ShowStatusMessage(message + QStringLiteral("."));
    return Finish(0);
}
