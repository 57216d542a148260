#include "base/files/RFileFilters.h"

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
    while (stop < limit && filter[stop] != QLatin1Char(';') && filter[stop] != QLatin1Char(')'))
        ++stop;
    // A pattern cut at the limit would give a wrong extension.
    if (stop == open + 1 + kFilterPatternLimit)
        return QString();
    const QString pattern = filter.mid(open + 1, stop - open - 1);
    if (pattern.size() < 3 || !pattern.startsWith(QStringLiteral("*.")))
        return QString();
    const QString extension = pattern.mid(1);
    if (extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')))
        return QString();
    return extension;
}

QString GetSyntaxFileFilter()
{
    return QStringLiteral("Syntax Files (*.syntaxorvo);;All Files (*)");
}
