/*
 * Works on filter strings whose entries are separated by ";;" and whose patterns sit in each
 * entry's last parentheses. GetFilterExtension walks to entry n and checks its first pattern;
 * DialogFileFilter rewrites each entry's pattern separators from ";" to spaces for Qt's dialog;
 * StoredFileFilterEntry maps a dialog entry back to the stored entry at the same position, since
 * DialogFileFilter keeps the number and order of entries.
 */
#include "base/files/RFileFilters.h"

#include "base/files/RPathUtils.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace {
// Longer patterns are not examined.
constexpr int kFilterPatternLimit = 511;
} // namespace

QString GetFilterExtension(const QString &filter, int n)
{
    const QString separator = QStringLiteral(";;");
    int begin = 0;
    int end = filter.indexOf(separator);
    // For "A (*.a);;B (*.b)" and n 1: end starts at 7, begin becomes 9, no further ";;" is found,
    // so end becomes the length 16.
    for (int i = 0; i < n && end >= 0; ++i) {
        begin = end + separator.size();
        end = filter.indexOf(separator, begin);
    }
    if (end < 0)
        end = int(filter.size());
    if (end <= begin)
        return QString();
    // The parentheses of this entry only, never a neighbour's.
    const int open = filter.lastIndexOf(QLatin1Char('('), end - 1);
    const int close = filter.lastIndexOf(QLatin1Char(')'), end - 1);
    if (open < begin || close < begin)
        return QString();
    int stop = open + 1;
    const int limit = std::min<int>(int(filter.size()), open + 1 + kFilterPatternLimit);
    // The first pattern ends at ";" or ")": "(*.csv;*.txt)" stops at the ";", giving "*.csv".
    while (stop < limit && filter[stop] != QLatin1Char(';') && filter[stop] != QLatin1Char(')'))
        ++stop;
    // A pattern cut at the limit would give a wrong extension.
    if (stop == open + 1 + kFilterPatternLimit)
        return QString();
    const QString pattern = filter.mid(open + 1, stop - open - 1);
    // "*.csv" gives ".csv"; "*" is too short, and "*.*" passes this check but is rejected below
    // for its wildcard.
    if (pattern.size() < 3 || !pattern.startsWith(QStringLiteral("*.")))
        return QString();
    const QString extension = pattern.mid(1);
    if (HasWildcards(extension))
        return QString();
    return extension;
}

QString GetSyntaxFileFilter()
{
    return QStringLiteral("Syntax Files (*.syntaxorvo);;All Files (*)");
}

QString DialogFileFilter(const QString &filter)
{
    QStringList entries = filter.split(QStringLiteral(";;"));
    for (QString &entry : entries) {
        const int open = int(entry.lastIndexOf(QLatin1Char('(')));
        const int close = int(entry.lastIndexOf(QLatin1Char(')')));
        if (open < 0 || close < open)
            continue;
        QStringList patterns = entry.mid(open + 1, close - open - 1)
                                   .split(QRegularExpression(QStringLiteral("[;\\s]+")),
                                          Qt::SkipEmptyParts);
        // "Text (*.txt; *.log)" becomes "Text (*.txt *.log)"; the text before "(" and from ")" on
        // is kept.
        entry = entry.left(open + 1) + patterns.join(QLatin1Char(' ')) + entry.mid(close);
    }
    return entries.join(QStringLiteral(";;"));
}

QString StoredFileFilterEntry(const QString &filter, const QString &dialogEntry)
{
    const QStringList stored = filter.split(QStringLiteral(";;"));
    const QStringList shown = DialogFileFilter(filter).split(QStringLiteral(";;"));
    const int i = int(shown.indexOf(dialogEntry));
    // The dialog entry is found by its exact text in the converted list, and the stored entry at
    // that position is returned.
    return i >= 0 && i < stored.size() ? stored.at(i) : dialogEntry;
}
