/*
 * Takes apart the lines of a bookmark CSV export. BookmarkCsvLayout gives the field count a header
 * promises. SplitCsvRecord calls ReadCsvField repeatedly, each call advancing one shared position
 * through the record, and CsvRecordIsOpen tells whether a record ends inside quotes and so goes on
 * to the next line. ParseBookmarkCsvRecord reads a record whose field count matches into
 * RBookmarkCsvRecord, flagging rather than rejecting the parts it cannot read.
 */
#include "results/RBookmarkCsv.h"

#include "base/text/RTypedValue.h"
#include "ui/RWidgetText.h"

namespace {

// A number of the program's notation ("10", "0x1A", "1Ah"); false when the
// text is not one.
bool ReadNumber(const QString &text, Rint64 *value)
{
    int error = 0;
    int64_t second = 0;
    const int64_t v = ParseLineReference(text.trimmed(), &error, &second);
    // On an error *value keeps what it held.
    if (error != 0)
        return false;
    *value = v;
    return true;
}

bool ReadHexColor(const QString &text, int32_t *color)
{
    int error = 0;
    const int64_t v = ParseInteger(text.trimmed(), 2, &error, false, false, nullptr);
    // Values from 0 to 0xFFFFFFFF are accepted and stored bit for bit, so 0x80000000 and above
    // come out negative.
    if (error != 0 || v < 0 || v > 0xFFFFFFFFll)
        return false;
    *color = int32_t(uint32_t(v));
    return true;
}

// "name[10]" gives "name" and 10; a name without the suffix keeps -1.
bool SplitArraySuffix(QString &name, Rint64 *arraySize)
{
    const int close = name.lastIndexOf(QLatin1Char(']'));
    // The last ']' and the nearest '[' before it are taken: "a[2][3]" gives "a[2]" and 3. With no
    // '[' before a ']' past index 0, both name and arraySize stay as they were.
    const int open = close > 0 ? name.lastIndexOf(QLatin1Char('['), close - 1) : -1;
    if (open < 0)
        return true;
    int error = 0;
    const int64_t count =
        ParseInteger(name.mid(open + 1, close - open - 1).trimmed(), 1, &error, false, false, nullptr);
    // The suffix is cut even when the count is unreadable, so the caller still gets the bare name.
    name = name.left(open);
    if (error != 0 || count < 0)
        return false;
    *arraySize = count;
    return true;
}

} // namespace

int BookmarkCsvLayout(const QByteArray &header)
{
    // Bytes are compared exactly: a trailing carriage return or blank gives 0.
    if (header == "Name,Value,Start,Size,Type,Color")
        return 6;
    if (header == "Name,Value,Start,Size,Color")
        return 5;
    return 0;
}

bool CsvRecordIsOpen(const QByteArray &text)
{
    bool inQuotes = false, fieldStart = true;
    const int n = int(text.size());
    for (int i = 0; i < n; ++i) {
        const char c = text[i];
        if (inQuotes) {
            if (c == '"') {
                if (i + 1 < n && text[i + 1] == '"')
                    ++i; // a doubled quote stands for one
                else
                    inQuotes = false;
            }
            continue;
        }
        // Only a field's first byte can open quotes, as in ReadCsvField. In a,b"c the quote is
        // plain text, while a,"b,c ends open.
        if (c == '"' && fieldStart)
            inQuotes = true;
        fieldStart = c == ',';
    }
    return inQuotes;
}

QByteArray ReadCsvField(const char *text, int &position)
{
    const char *p = text + position;
    QByteArray field;
    if (*p == '"') {
        ++p;
        while (*p) {
            if (*p == '"') {
                if (p[1] == '"') {
                    field += '"';
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
            field += *p++;
        }
        // Text between the closing quote and the comma is dropped.
        while (*p && *p != ',')
            ++p;
    } else {
        const char *from = p;
        while (*p && *p != ',')
            ++p;
        field = QByteArray(from, int(p - from));
    }
    if (*p == ',')
        ++p;
    position = int(p - text);
    return field;
}

QList<QByteArray> SplitCsvRecord(const QByteArray &record)
{
    QList<QByteArray> fields;
    fields.reserve(8);
    const char *text = record.constData();
    const int n = int(record.size());
    // The first field is read before the test, so an empty record gives one empty field. For a,b,
    // the loop stops after b and the check below adds the empty third field.
    int position = 0;
    // A zero byte ends the text where the record says it goes on.
    do
        fields.append(ReadCsvField(text, position));
    while (position < n && text[position] != '\0');
    // One comma after the last field leaves an empty field; a quoted field
    // left open may end in a comma of its own.
    if (n > 0 && text[n - 1] == ',' && !CsvRecordIsOpen(record))
        fields.append(QByteArray());
    return fields;
}

bool ParseBookmarkCsvColors(const QString &text, int32_t *foreground, int32_t *background)
{
    *foreground = -1;
    *background = -1;
    if (!text.startsWith(QLatin1String("Fg:")))
        return true;
    // Going by this code, the foreground is the eight characters from index 3, followed by a
    // blank, so the background part starts at 12. With no foreground ("Fg: Bg:...") it starts at
    // 4.
    int backAt = 4;
    if (text.size() > 3 && text.at(3) == QLatin1Char('0')) {
        if (!ReadHexColor(text.mid(3, 8), foreground))
            return false;
        backAt = 12;
    }
    // A background part that does not start with "Bg:0" is skipped, which leaves -1 and returns
    // success.
    if (text.mid(backAt, 4) == QLatin1String("Bg:0") &&
        !ReadHexColor(text.mid(backAt + 3, 8), background))
        return false;
    return true;
}

RBookmarkCsvRecord ParseBookmarkCsvRecord(const QByteArray &record, int layout)
{
    RBookmarkCsvRecord out;
    const QList<QByteArray> fields = SplitCsvRecord(record);
    out.FieldCount = int(fields.size());
    // A field count that differs from the layout, or a layout other than 5 or 6, returns only
    // FieldCount.
    if (out.FieldCount != layout || (layout != 5 && layout != 6))
        return out;
    out.Name = QString::fromUtf8(fields[0]);
    if (!SplitArraySuffix(out.Name, &out.ArraySize))
        out.Unreadable = true;
    // Unreadable parts only set the flag and reading goes on. Start must be a non-negative number;
    // the Value field, index 1, is not read.
    Rint64 size = 0;
    if (!ReadNumber(QString::fromUtf8(fields[2]), &out.Start) || out.Start < 0 ||
        !ReadNumber(QString::fromUtf8(fields[3]), &size))
        out.Unreadable = true;
    if (layout == 6)
        out.TypeName = QString::fromUtf8(fields[4]).trimmed();
    // The colour is the last field: index 5 or 4.
    if (!ParseBookmarkCsvColors(QString::fromUtf8(fields[layout - 1]), &out.Foreground,
                                &out.Background))
        out.Unreadable = true;
    return out;
}
