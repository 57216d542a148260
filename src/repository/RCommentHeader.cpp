/*
 * Reads the comment header at the top of a template or script through a line callback.
 * ParseHeaderLine splits each line into key and value. ReadHeader maps known keys into the
 * submission slots, gathers Purpose continuation lines and passes the History section to
 * ReadHistory. FindHeaderLine and FindInsertLine locate lines in the same header. Every function
 * sees the document only through RHeaderLines, and the header ends at the first line that is not a
 * comment.
 */
#include "repository/RCommentHeader.h"

#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"

namespace {

// ReadHeader stores a value in the slot whose number equals the key's position in this array, so
// this order must match the slot numbering of SubmitFields.
const char *const kHeaderKeys[12] = {"File",     "Authors",   "Version",          "Updates Version",
                                     "Purpose",  "Category",  "File Mask",        "ID Bytes",
                                     "Override", "Requires Version", "ID Regex",  "Edit As"};

// ASCII letters and digits are decided by range; only code points above 127 go to Qt's Unicode
// tests. The two helpers below use the same split.
bool HeaderIsLetterOrDigit(QChar c)
{
    const ushort u = c.unicode();
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
        return true;
    return u > 127 && (c.isLetter() || c.isNumber());
}

bool HeaderIsNumber(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u > 127 && c.isNumber());
}

bool HeaderIsDecimalDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u > 127 && c.isDigit());
}

} // namespace

int ParseHeaderLine(const QString &line, QString &key, QString &value, bool noKeyCheck,
                    bool semicolon)
{
    int mark;
    if (line.size() >= 2 && line.startsWith(QLatin1String("//")))
        mark = 2;
    else if (semicolon && line.startsWith(QLatin1Char(';')))
        mark = 1;
    else
        return -1;
    const QString body = line.mid(mark);
    // The colon is searched for in the whole line starting after the marker, so colon and mark
    // index line, not body.
    const int colon = line.indexOf(QLatin1Char(':'), mark);
    if (colon < 0) {
        key.clear();
        value = body.trimmed();
        // A ruler line such as "//-----" gives an empty value; the four-character floor means a
        // bare "---" is kept.
        if (value.size() >= 4 && value.startsWith(QLatin1String("---")))
            value.clear();
        return 0;
    }
    key = line.mid(mark, colon - mark).trimmed();
    value = line.mid(colon + 1).trimmed();
    if (!noKeyCheck) {
        // Key check: at most one space or tab, at least two letters or digits, and at most one
        // other character. "File Mask" passes (1 space, 8 of 9 alphanumeric), "a b c" fails (2
        // spaces), and "C++" fails (one alphanumeric). A failing line becomes keyless, with the
        // whole text after the marker as its value.
        int spaces = 0, alnum = 0;
        for (QChar c : key) {
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
                ++spaces;
            else if (HeaderIsLetterOrDigit(c))
                ++alnum;
        }
        if (spaces >= 2 || alnum < 2 || alnum < key.size() - 1) {
            key.clear();
            value = body.trimmed();
            return 0;
        }
    }
    // "http://..." is an address, not a key.
    if (key.left(4).toUpper() == QLatin1String("HTTP")) {
        key.clear();
        value = body.trimmed();
    }
    return 0;
}

QString AppendWithSpace(const QString &text, const QString &addition)
{
    QString r = text;
    // The space is added only when text has at least two characters and does not already end in a
    // space or tab, so an empty text gives addition unchanged.
    if (r.size() >= 2 && r.back() != QLatin1Char(' ') && r.back() != QLatin1Char('\t'))
        r += QLatin1Char(' ');
    return r + addition;
}

QString ParseRequiresVersion(const QString &text)
{
    const int open = text.indexOf(QLatin1Char('('));
    const int close = text.indexOf(QLatin1Char(')'));
    if (open < 0 || close < 0)
        return QString();
    const QString inner = text.mid(open + 1, close - open - 1);
    // Empty parentheses give nothing.
    if (inner.trimmed().isEmpty())
        return QString();
    QString result;
    // Each part must parse as a number, so an empty part as in "(1,,2)" makes the whole result
    // empty.
    for (const QString &part : inner.split(QLatin1Char(','), Qt::KeepEmptyParts)) {
        bool ok = false;
        const double v = part.trimmed().toDouble(&ok);
        if (!ok)
            return QString();
        if (!result.isEmpty())
            result += QLatin1Char('.');
        // Fractions are cut off: "(1.5, 2)" gives "1.2".
        result += QString::number(qint64(v));
    }
    return result;
}

void ReadHistory(int first, SubmitFields &fields, const RHeaderLines &lines)
{
    QString line;
    QString key, value;
    // noKeyCheck lets the key keep its spaces: for a history line the key holds the version, an
    // optional date and the author, and the value holds the change text.
    if (!lines(first, &line) || ParseHeaderLine(line, key, value, true, false) != 0)
        return;
    if (!key.isEmpty()) {
        const int gap = IndexOfAny(key, QStringLiteral(" \t"));
        if (gap < 0)
            return;
        const QString version = key.left(gap);
        QString rest = key.mid(gap).trimmed();
        QString date;
        // A date is recognised only when the text after the version starts with four digits and a
        // hyphen. Otherwise the whole remainder is the author.
        if (rest.size() >= 5 && HeaderIsNumber(rest[0]) && HeaderIsNumber(rest[1]) &&
            HeaderIsNumber(rest[2]) && HeaderIsNumber(rest[3]) && rest[4] == QLatin1Char('-')) {
            const int after = IndexOfAny(rest, QStringLiteral(" \t"));
            if (after >= 0) {
                date = rest.left(after);
                rest = rest.mid(after).trimmed();
            }
        }
        const QString author = rest.trimmed();
        QString changes = value;
        for (int m = first + 1;; ++m) {
            QString next;
            if (!lines(m, &next) || next.size() < 3 || !next.startsWith(QLatin1String("//")))
                break;
            int p = 2;
            while (p < next.size() && (next[p] == QLatin1Char(' ') || next[p] == QLatin1Char('\t')))
                ++p;
            // A continuation line needs at least four spaces or tabs after "//". Text that starts
            // with a digit or "." instead begins the next version entry and ends this one.
            if (p < 6)
                break;
            if (p < next.size() && (HeaderIsDecimalDigit(next[p]) || next[p] == QLatin1Char('.')))
                break;
            changes = AppendWithSpace(changes, next.mid(2).trimmed());
        }
        fields[SUBMIT_HISTORY_VERSION] = version;
        fields[SUBMIT_HISTORY_DATE] = date;
        fields[SUBMIT_HISTORY_AUTHOR] = author;
        fields[SUBMIT_HISTORY_CHANGES] = changes;
    } else if (!value.isEmpty()) {
        // A keyless history line with text records only ":" in the history slot.
        fields[SUBMIT_HISTORY] = QStringLiteral(":");
    }
}

void ReadHeader(SubmitFields &fields, const RHeaderLines &lines, bool semicolon, bool escape)
{
    // Every slot starts empty, so keys absent from the header leave empty strings.
    fields.clear();
    for (int i = 0; i < SUBMIT_FIELD_COUNT; ++i)
        fields.append(QString());
    bool afterHeader = false, purposeOpen = false;
    QString line, key, value;
    for (int n = 0; lines(n, &line); ++n) {
        const int r = ParseHeaderLine(line, key, value, false, semicolon);
        // After the first non-comment line, only blank lines and a "RequiresVersion" line are
        // read; any other line ends the scan.
        if (r != 0 || afterHeader) {
            afterHeader = true;
            const QString t = line.trimmed();
            if (t.isEmpty())
                continue;
            if (t.startsWith(QLatin1String("RequiresVersion"))) {
                // mid(15) drops the 15 letters of "RequiresVersion", leaving the parenthesised
                // list.
                fields[SUBMIT_REQUIRES_VERSION] = ParseRequiresVersion(t.mid(15));
                continue;
            }
            break;
        }
        if (!key.isEmpty()) {
            for (int s = 0; s < 12; ++s)
                if (key == QLatin1String(kHeaderKeys[s]))
                    fields[s] = value;
            // "Author" and "Revision" are accepted as other spellings of the Authors and Version
            // keys.
            if (key == QLatin1String("Author"))
                fields[SUBMIT_AUTHORS] = value;
            if (key == QLatin1String("Revision"))
                fields[SUBMIT_VERSION] = value;
            // Only keyless lines directly following a Purpose line extend the purpose. A keyed or
            // empty line closes it.
            purposeOpen = key == QLatin1String("Purpose");
            if (key == QLatin1String("History")) {
                fields[SUBMIT_HISTORY] = QStringLiteral("History");
                // The History lines are not skipped by this loop; they are also parsed here, but
                // purposeOpen is now false, so keyless ones change nothing.
                ReadHistory(n + 1, fields, lines);
            }
        } else if (purposeOpen && !value.isEmpty()) {
            fields[SUBMIT_PURPOSE] = AppendWithSpace(fields[SUBMIT_PURPOSE], value);
        } else {
            purposeOpen = false;
        }
    }
    if (escape)
        for (QString &f : fields)
            if (!f.isEmpty())
                f = EscapeHtml(f);
}

int FindHeaderLine(const QString &wanted, const RHeaderLines &lines)
{
    QString line, key, value;
    for (int i = 0; lines(i, &line); ++i) {
        // Reaching the first non-comment line means the key is not in the header.
        if (ParseHeaderLine(line, key, value, false, false) != 0)
            return -1;
        if (key == wanted)
            return i;
    }
    return -1;
}

int FindInsertLine(const RHeaderLines &lines, bool afterLastKey)
{
    QString line, key, value;
    int lastKey = -1;
    bool inPurpose = false;
    for (int i = 0; lines(i, &line); ++i) {
        if (ParseHeaderLine(line, key, value, false, false) != 0)
            break;
        if (afterLastKey) {
            if (!key.isEmpty())
                lastKey = i;
            continue;
        }
        // Without afterLastKey, the insert point is the first line after Purpose that has a key or
        // an empty value, i.e. where the purpose paragraph ends.
        if (key == QLatin1String("Purpose")) {
            inPurpose = true;
            continue;
        }
        if (!inPurpose)
            continue;
        if (!key.isEmpty())
            return i;
        if (value.isEmpty())
            return i;
    }
    // With afterLastKey, the line after the last keyed header line is returned, or -1 when the
    // header has no key.
    return afterLastKey && lastKey >= 0 ? lastKey + 1 : -1;
}
