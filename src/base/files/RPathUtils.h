#pragma once
// Taking paths and file names apart, putting them together and matching them
// against masks. Paths use "/" only; a backslash is an ordinary character
// unless a function says otherwise. Positions are UTF-16 indexes, -1 for none.
#include <QString>
#include <QStringView>
#include <vector>

// Names and extensions.
int LastSeparatorIndex(const QString &path);
int LastDotOrSeparatorIndex(const QString &path);
// With deviceMode, drive and process display names lose their " (label)".
QString ExtractFileName(const QString &path, bool deviceMode = false);
QString ExtractFileBaseName(const QString &path);
QString ExtractFileExt(const QString &path);
QString RemoveFileExt(const QString &path);
QString ChangeFileExt(const QString &path, const QString &ext);
QString ExtractFilePath(const QString &path, bool trailing);

// Separators and absolute paths.
void SetTrailingSeparator(QString &path, bool add);
QString NormalizeSeparators(const QString &path, bool convert);
bool IsPathSeparator(QChar c);
bool IsAbsolutePath(const QString &path);
int IndexOfSeparator(const QString &path, int from);
int LastIndexOfSeparator(const QString &path, int from);
QString CleanDotDotPath(const QString &path);
// Resolves a relative path against the start folder (GetStartDir(true)).
QString ExpandRelativePath(const QString &path);
// The same against a given start folder that ends with "/".
QString ExpandRelativePath(const QString &path, const QString &startDir);

// Character sets and masks.
int IndexOfAny(const QString &text, const QString &chars, int from = 0);
int LastIndexOfAny(const QString &text, const QString &chars);
bool WildcardMatch(const QString &pattern, const QString &text, bool ignoreCase);
// True when the text holds "*" or "?".
bool HasWildcards(const QString &text);
// Masks are separated by ",", ";" or "|" and are not trimmed.
bool MatchFileMaskList(const QString &masks, const QString &name, bool ignoreCase, bool allowAll);
// A mask list split once, for matching many names: the answers of
// MatchFileMaskList with the same arguments. "*ext" masks (one leading star,
// no other wildcard) are a test of the name's end.
class RFileMaskList
{
public:
    RFileMaskList(const QString &masks, bool ignoreCase, bool allowAll);
    bool Match(QStringView name) const;

private:
    struct Mask
    {
        QString text;
        bool suffix;
    };
    bool m_all = false;
    bool m_ignoreCase;
    std::vector<Mask> m_masks;
};
// A name that does not exist yet, trying firstNumber and the 99 after it;
// empty when every candidate exists.
QString MakeUniqueFileName(const QString &pattern, int firstNumber);
