/*
 * Splits and joins paths as plain strings, with "/" as the only separator in most functions, and
 * matches names against wildcard masks. The name and extension helpers rest on the two last-index
 * scans. ExpandRelativePath resolves leading "." and ".." segments against a start folder.
 * WildcardMatch serves the single-mask test and RFileMaskList, which splits a mask list once and
 * keeps "*ext" masks as end-of-name tests. MakeUniqueFileName probes numbered candidates with
 * lstat, so a dangling link also counts as taken.
 */
#include "base/files/RPathUtils.h"

#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

int LastSeparatorIndex(const QString &path)
{
    return path.lastIndexOf(QLatin1Char('/'));
}

// Scans from the end for whichever of "." and "/" comes first, so the extension helpers see a dot
// only when it lies in the last segment: for "a.b/c" the hit is the "/", and no extension is
// found.
int LastDotOrSeparatorIndex(const QString &path)
{
    for (int i = path.size() - 1; i >= 0; --i) {
        QChar c = path.at(i);
        if (c == QLatin1Char('.') || c == QLatin1Char('/'))
            return i;
    }
    return -1;
}

QString ExtractFileName(const QString &path, bool deviceMode)
{
    if (deviceMode) {
        // "Drive /mnt/x (Label):" and "Process: name (1234)" keep only the name.
        if (!path.contains(QLatin1Char(':')))
            return path;
        // Only the first "(" and the first ")" are used, and the character before "(" goes with
        // them: "Drive /mnt/x (Label):" gives "Drive /mnt/x:".
        int open = path.indexOf(QLatin1Char('('));
        int close = path.indexOf(QLatin1Char(')'));
        if (open < 0 || close < 0 || close < open)
            return path;
        int from = open > 0 ? open - 1 : 0;
        QString r = path;
        r.remove(from, close - from + 1);
        return r;
    }
    return path.mid(LastSeparatorIndex(path) + 1);
}

QString ExtractFileBaseName(const QString &path)
{
    QString name = ExtractFileName(path);
    int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

QString ExtractFileExt(const QString &path)
{
    int i = LastDotOrSeparatorIndex(path);
    if (i < 0 || path.at(i) != QLatin1Char('.'))
        return QString();
    return path.mid(i);
}

QString RemoveFileExt(const QString &path)
{
    int i = LastDotOrSeparatorIndex(path);
    if (i < 0 || path.at(i) != QLatin1Char('.'))
        return path;
    return path.left(i);
}

QString ChangeFileExt(const QString &path, const QString &ext)
{
    QString r = RemoveFileExt(path);
    if (ext.isEmpty())
        return r;
    // A missing leading dot is supplied, so "a.txt" with "md" or with ".md" gives "a.md"; an empty
    // ext only drops the extension.
    if (!ext.startsWith(QLatin1Char('.')))
        r += QLatin1Char('.');
    return r + ext;
}

QString ExtractFilePath(const QString &path, bool trailing)
{
    int i = LastSeparatorIndex(path);
    if (i < 0)
        return QString();
    if (trailing)
        return path.left(i + 1);
    // Without trailing, a run of slashes before the name goes too: "a//b" gives "a". "/a" gives an
    // empty string, because the slash at index 0 is not kept.
    while (i > 0 && path.at(i - 1) == QLatin1Char('/'))
        --i;
    return path.left(i);
}

void SetTrailingSeparator(QString &path, bool add)
{
    if (add) {
        if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        return;
    }
    int n = path.size();
    // Every trailing slash is removed, so "/" itself becomes empty; when adding, an empty path
    // stays empty instead of becoming "/".
    while (n > 0 && path.at(n - 1) == QLatin1Char('/'))
        --n;
    path.truncate(n);
}

QString NormalizeSeparators(const QString &path, bool convert)
{
    QString r = path;
    if (convert)
        r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return r;
}

bool IsPathSeparator(QChar c)
{
    return c == QLatin1Char('/');
}

bool IsAbsolutePath(const QString &path)
{
    if (path.isEmpty())
        return false;
    // Below three characters only a leading "/" counts; longer paths also count when they begin
    // with two backslashes.
    if (path.size() < 3)
        return path.at(0) == QLatin1Char('/');
    return path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("\\\\"));
}

int IndexOfSeparator(const QString &path, int from)
{
    if (from < 0)
        from = 0;
    if (from >= path.size())
        return -1;
    return path.indexOf(QLatin1Char('/'), from);
}

int LastIndexOfSeparator(const QString &path, int from)
{
    if (from < 0 || path.isEmpty())
        return -1;
    if (from >= path.size())
        from = path.size() - 1;
    return path.lastIndexOf(QLatin1Char('/'), from);
}

QString CleanDotDotPath(const QString &path)
{
    // QDir::cleanPath runs only when ".." occurs; otherwise "./" segments and doubled slashes are
    // left as they are.
    if (path.contains(QLatin1String("..")))
        return QDir::cleanPath(path);
    return path;
}

// The parent of a folder that ends with "/"; the root stays the root.
static QString RPathParentOfStartDir(const QString &dir)
{
    QString d = dir;
    SetTrailingSeparator(d, false);
    // For "/home/u/" the stripped "/home/u" has its last slash at 5, giving "/home/"; "/" strips
    // to empty and stays "/".
    int i = d.lastIndexOf(QLatin1Char('/'));
    if (i < 0)
        return dir.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    return d.left(i + 1);
}

static bool RPathIsSegmentEnd(const QString &s, int i)
{
    return i < s.size() && (s.at(i) == QLatin1Char('/') || s.at(i) == QLatin1Char('\\'));
}

QString ExpandRelativePath(const QString &path, const QString &startDir)
{
    int last = LastSeparatorIndex(path);
    if (last < 0)
        return startDir + path;
    QString folder = path.left(last + 1);
    QString name = path.mid(last + 1);

    // Taken when the folder part starts with "..", "./" or ".\". Each pass consumes one "." or
    // ".." segment and its separators, and each ".." climbs one parent. For "../x/f" against
    // "/home/u/", ".." moves to "/home/" and the "/" is skipped. "x/" is not a dot segment, so the
    // result is "/home/x/f".
    if (folder.size() > 1 && folder.at(0) == QLatin1Char('.') &&
        (folder.at(1) == QLatin1Char('.') || folder.at(1) == QLatin1Char('/') ||
         folder.at(1) == QLatin1Char('\\'))) {
        // Only whole "." and ".." segments are resolved, so a name such as
        // ".hidden" that follows them stays whole.
        QString start = startDir;
        int i = 0;
        for (;;) {
            if (folder.mid(i, 2) == QLatin1String("..") && RPathIsSegmentEnd(folder, i + 2)) {
                start = RPathParentOfStartDir(start);
                i += 2;
            } else if (folder.at(i) == QLatin1Char('.') && RPathIsSegmentEnd(folder, i + 1)) {
                i += 1;
            } else {
                break;
            }
            while (RPathIsSegmentEnd(folder, i))
                ++i;
            if (i >= folder.size())
                break;
        }
        return start + folder.mid(i) + name;
    }
    if (path.startsWith(QLatin1String("\\\\")))
        return path;
    // A rooted path is kept as it is, except that a start folder beginning with a drive such as
    // "C:" puts that drive in front of it.
    if (folder.startsWith(QLatin1Char('/'))) {
        if (startDir.size() >= 3 && startDir.at(1) == QLatin1Char(':'))
            return startDir.left(2) + path;
        return path;
    }
    // A path with no colon is appended to the start folder; any other path is returned unchanged.
    if (!path.contains(QLatin1Char(':')))
        return startDir + path;
    return path;
}

int IndexOfAny(const QString &text, const QString &chars, int from)
{
    if (from < 0)
        from = 0;
    for (int i = from; i < text.size(); ++i)
        if (chars.contains(text.at(i)))
            return i;
    return -1;
}

int LastIndexOfAny(const QString &text, const QString &chars)
{
    for (int i = text.size() - 1; i >= 0; --i)
        if (chars.contains(text.at(i)))
            return i;
    return -1;
}

bool HasWildcards(const QString &text)
{
    return text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'));
}

bool WildcardMatch(const QString &pattern, const QString &text, bool ignoreCase)
{
    // Iterative with a single backtrack point at the last "*": a later star
    // always covers what an earlier one could, so time stays bounded by
    // pattern length x text length and no stack is used.
    const QChar *p = pattern.constData();
    const QChar *t = text.constData();
    const qsizetype m = pattern.size(), n = text.size();
    qsizetype pi = 0, ti = 0, star = -1, mark = 0;
    // For "a*c" against "abcbc": "a" matches and the star records mark 1. "c" fails at "b", so the
    // retry resumes at 2. "c" matches at index 2, but text is left over when the pattern ends, so
    // the star's span grows again. The final "c" at index 4 then ends both together, and the
    // result is true.
    while (ti < n) {
        if (pi < m && p[pi] == QLatin1Char('*')) {
            star = pi++;
            mark = ti;
            continue;
        }
        if (pi < m && p[pi] != QLatin1Char('*')) {
            bool same = p[pi] == QLatin1Char('?') || p[pi] == t[ti] ||
                        (ignoreCase && p[pi].toUpper() == t[ti].toUpper());
            if (same) {
                ++pi;
                ++ti;
                continue;
            }
        }
        if (star < 0)
            return false;
        pi = star + 1;
        ti = ++mark;
    }
    // Stars left at the end of the pattern match the empty rest of the text, so "abc*" matches
    // "abc".
    while (pi < m && p[pi] == QLatin1Char('*'))
        ++pi;
    return pi == m;
}

static bool RPathIsOnlyWildcards(const QString &mask)
{
    for (QChar c : mask)
        if (c != QLatin1Char('*') && c != QLatin1Char('?') && c != QLatin1Char('.') &&
            c != QLatin1Char(' '))
            return false;
    return true;
}

static bool RPathIsMaskSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('|');
}

RFileMaskList::RFileMaskList(const QString &masks, bool ignoreCase, bool allowAll)
    : m_ignoreCase(ignoreCase)
{
    int start = 0;
    const int n = masks.size();
    // The <= lets the segment after the last separator be read; empty segments, as from ";;" or a
    // trailing ";", are skipped.
    while (start <= n) {
        int end = start;
        while (end < n && !RPathIsMaskSeparator(masks.at(end)))
            ++end;
        QString mask = masks.mid(start, end - start);
        start = end + 1;
        if (mask.isEmpty())
            continue;
        // Without allowAll, a mask made only of "*", "?", "." and spaces is dropped instead of
        // matching everything. With allowAll, only exactly "*" or "*.*" turns on m_all, so "*.?"
        // stays an ordinary mask.
        if (!allowAll) {
            if (RPathIsOnlyWildcards(mask))
                continue;
        } else if (mask == QLatin1String("*.*") || mask == QLatin1String("*")) {
            m_all = true;
            continue;
        }
        const bool suffix = mask.startsWith(QLatin1Char('*')) &&
                            mask.indexOf(QLatin1Char('*'), 1) < 0 &&
                            !mask.contains(QLatin1Char('?'));
        m_masks.push_back({std::move(mask), suffix});
    }
}

bool RFileMaskList::Match(QStringView name) const
{
    if (m_all)
        return true;
    for (const Mask &mask : m_masks) {
        if (!mask.suffix) {
            if (WildcardMatch(mask.text, QString::fromRawData(name.data(), name.size()),
                              m_ignoreCase))
                return true;
            continue;
        }
        // Characters compared as the wildcard matcher compares them.
        const QStringView tail = QStringView(mask.text).mid(1);
        // A name shorter than the suffix cannot end with it. With ignoreCase, "*.TXT" matches
        // "a.txt": the last four characters are compared one by one after toUpper.
        if (name.size() < tail.size())
            continue;
        const QStringView end = name.right(tail.size());
        qsizetype i = 0;
        while (i < tail.size() &&
               (end[i] == tail[i] || (m_ignoreCase && end[i].toUpper() == tail[i].toUpper())))
            ++i;
        if (i == tail.size())
            return true;
    }
    return false;
}

bool MatchFileMaskList(const QString &masks, const QString &name, bool ignoreCase, bool allowAll)
{
    return RFileMaskList(masks, ignoreCase, allowAll).Match(name);
}

// Free means: nothing of that name, not even an unreadable file or a
// dangling link.
static bool RPathNameIsFree(const QString &name)
{
    // Any lstat failure other than ENOENT, such as EACCES, counts the name as taken.
    if (FileExists(name))
        return false;
    struct stat st;
    return ::lstat(name.toUtf8().constData(), &st) != 0 && errno == ENOENT;
}

QString MakeUniqueFileName(const QString &pattern, int firstNumber)
{
    // With a "%", the number goes through QString::arg, so "f%1.tmp" with 7 gives "f7.tmp";
    // without one it is appended, so "log" gives "log7".
    const bool marker = pattern.contains(QLatin1Char('%'));
    for (int i = 0; i < 100; ++i) {
        int number = firstNumber + i;
        QString name = marker ? pattern.arg(number) : pattern + QString::number(number);
        if (RPathNameIsFree(name))
            return name;
    }
    return QString();
}

QString ExpandRelativePath(const QString &path)
{
    return ExpandRelativePath(path, GetStartDir(true));
}
