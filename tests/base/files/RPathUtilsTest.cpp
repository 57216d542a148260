/*
 * Table and property tests for path string helpers, wildcard matching, file mask lists and
 * free-name search. They fix exact results for edge cases: empty strings, leading dots, doubled
 * separators, climbing past the root, drive letters and UNC prefixes. WildcardMatch is checked
 * against a small recursive reference matcher on random patterns, and against long inputs that
 * would make naive backtracking blow up. Tests that set the start folder clear it again, because
 * ExpandRelativePath falls back to it when no base is given.
 */
#include "base/files/RPathUtils.h"
#include "base/files/RFolders.h"

#include "TestUtil.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>

namespace {

// One input path and the result expected from ExpandRelativePath.
struct PathCase
{
    const char *in;
    const char *out;
};

} // namespace

TEST(PathUtils, NamesAndExtensions)
{
    EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(ExtractFileName("c.txt"), "c.txt");
    EXPECT_EQ(ExtractFileName("/a/b/"), "");
    // With the flag, text containing a colon loses its " (...)" part and is otherwise kept whole,
    // not cut down to a last name.
    EXPECT_EQ(ExtractFileName("Drive /mnt/usb (STICK):", true), "Drive /mnt/usb:");
    EXPECT_EQ(ExtractFileName("Process: editor (1234)", true), "Process: editor");
    // Without a colon the flag returns the text unchanged, even though it would otherwise be cut
    // at its last separator.
    EXPECT_EQ(ExtractFileName("/a/b (1)", true), "/a/b (1)"); // no colon: unchanged

    // A name that starts with its only dot is all extension, so its base name is empty.
    EXPECT_EQ(ExtractFileBaseName(".profile"), "");
    EXPECT_EQ(ExtractFileBaseName("/x/a.b.c"), "a.b");
    // The dot in a folder name is ignored, because only the part after the last separator is
    // searched.
    EXPECT_EQ(ExtractFileBaseName("/x.y/noext"), "noext");

    EXPECT_EQ(ExtractFileExt("dir.x/file"), "");
    // A trailing dot alone counts as an extension.
    EXPECT_EQ(ExtractFileExt("a."), ".");
    EXPECT_EQ(ExtractFileExt("/p/a.tar.gz"), ".gz");
    EXPECT_EQ(RemoveFileExt("dir.x/file"), "dir.x/file");
    EXPECT_EQ(RemoveFileExt("dir/a.txt"), "dir/a");
    EXPECT_EQ(ChangeFileExt("a.txt", "bak"), "a.bak");
    // The new extension may be given with or without its dot, and an empty one just removes the
    // old.
    EXPECT_EQ(ChangeFileExt("a.txt", ".bak"), "a.bak");
    EXPECT_EQ(ChangeFileExt("a.txt", ""), "a");
    EXPECT_EQ(ChangeFileExt("dir.x/file", "c"), "dir.x/file.c");

    // Without the trailing separator a root-level file yields an empty path, not "/".
    EXPECT_EQ(ExtractFilePath("/file", false), "");
    EXPECT_EQ(ExtractFilePath("/file", true), "/");
    // Every separator run before the name is stripped when the flag is false and kept whole when
    // it is true.
    EXPECT_EQ(ExtractFilePath("a//b", false), "a");
    EXPECT_EQ(ExtractFilePath("a//b", true), "a//");
    EXPECT_EQ(ExtractFilePath("name", true), "");

    // The separator at index 3 comes after the dot at index 1, so the later of the two wins.
    EXPECT_EQ(LastDotOrSeparatorIndex("a.b/c"), 3);
    EXPECT_EQ(LastDotOrSeparatorIndex("abc"), -1);
}

TEST(PathUtils, SeparatorsAndAbsolutePaths)
{
    QString p;
    // An empty string stays empty, so no lone separator is made up.
    SetTrailingSeparator(p, true);
    EXPECT_EQ(p, "");
    p = "/a";
    SetTrailingSeparator(p, true);
    EXPECT_EQ(p, "/a/");
    // Adding twice still leaves just one separator.
    SetTrailingSeparator(p, true);
    EXPECT_EQ(p, "/a/");
    // Removing strips the whole run of trailing separators, and "/" becomes empty.
    p = "/a///";
    SetTrailingSeparator(p, false);
    EXPECT_EQ(p, "/a");
    p = "/";
    SetTrailingSeparator(p, false);
    EXPECT_EQ(p, "");

    EXPECT_EQ(NormalizeSeparators("a\\b\\c", true), "a/b/c");
    EXPECT_EQ(NormalizeSeparators("a\\b", false), "a\\b");
    EXPECT_TRUE(IsAbsolutePath("/"));
    EXPECT_TRUE(IsAbsolutePath("/a/b"));
    // Two leading backslashes count as absolute only when more text follows them.
    EXPECT_TRUE(IsAbsolutePath("\\\\server\\x"));
    EXPECT_FALSE(IsAbsolutePath("\\\\")); // short: only a leading "/" counts
    EXPECT_FALSE(IsAbsolutePath("a/b"));
    EXPECT_FALSE(IsAbsolutePath(""));

    EXPECT_EQ(IndexOfSeparator("a/b/c", 2), 3);
    EXPECT_EQ(IndexOfSeparator("a/b", 3), -1);
    // The backward search starts at index 2 and finds the separator at 1, and a start of -1 finds
    // nothing.
    EXPECT_EQ(LastIndexOfSeparator("a/b/c", 2), 1);
    EXPECT_EQ(LastIndexOfSeparator("a/b/c", -1), -1);
    EXPECT_EQ(CleanDotDotPath("/a/b/../c"), "/a/c");
    // Only ".." segments are resolved, and doubled separators and "." segments are left alone.
    EXPECT_EQ(CleanDotDotPath("/a//b/./c"), "/a//b/./c");
}

TEST(PathUtils, ExpandRelativePathTable)
{
    // Every case is expanded against the base "/u/w/", so ".." steps up to "/u" and a relative
    // name is put under "/u/w".
    const PathCase cases[] = {
        {"../x/f", "/u/x/f"},
        {"./f", "/u/w/f"},
        {"f", "/u/w/f"},
        {"sub/f", "/u/w/sub/f"},
        {"/abs/f", "/abs/f"},
        {"../../f", "/f"},
        {"../../../../f", "/f"}, // never above the root
        {"./../x/f", "/u/x/f"},
        {".//f", "/u/w/f"},
        {"./.hidden/f", "/u/w/.hidden/f"}, // a dotted name after "./" stays whole
        {"..\\x/f", "/u/x/f"},
        {"\\\\srv/share/f", "\\\\srv/share/f"},
        {"c:x/f", "c:x/f"},
    };
    for (const PathCase &c : cases)
        EXPECT_EQ(ExpandRelativePath(c.in, "/u/w/"), QString(c.out)) << c.in;

    // Drive-letter start folders keep their letter for rooted paths.
    EXPECT_EQ(ExpandRelativePath("/abs/f", "C:/w/"), "C:/abs/f");

    // With no base argument, the start folder set here is used. It is reset afterwards so later
    // tests do not inherit it.
    SetStartDir("/u/w");
    EXPECT_EQ(ExpandRelativePath("sub/f"), "/u/w/sub/f");
    SetStartDir(QString());
}

TEST(PathUtils, IndexOfAny)
{
    // The search starts at the given index, so from 6 the comma at 5 is already behind it.
    EXPECT_EQ(IndexOfAny("hello, world", ",;", 0), 5);
    EXPECT_EQ(IndexOfAny("hello, world", ",;", 6), -1);
    // The last character found from the set is the comma at 3, not the semicolon at 1.
    EXPECT_EQ(LastIndexOfAny("a;b,c", ",;"), 3);
}

TEST(PathUtils, WildcardMatchCases)
{
    struct Case
    {
        const char *pattern, *text;
        bool ignoreCase, result;
    };
    // The cases show that "?" needs exactly one character, "*" may match nothing, an empty pattern
    // matches only empty text and a doubled star acts like one. The last case is given as UTF-8
    // bytes.
    const Case cases[] = {
        {"*.txt", "a.txt", false, true},
        {"*.txt", "a.TXT", false, false},
        {"*.txt", "a.TXT", true, true},
        {"a?c", "abc", false, true},
        {"a?c", "ac", false, false},
        {"?", "", false, false},
        {"*", "", false, true},
        {"", "", false, true},
        {"", "a", false, false},
        {"a*b*c", "aXbYc", false, true},
        {"a*b*c", "aXbYcZ", false, false},
        {"*ab", "aab", false, true},
        {"**x", "yx", false, true},
        {"\xc3\xa9*", "\xc3\x89t\xc3\xa9", true, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            WildcardMatch(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text), c.ignoreCase),
            c.result)
            << c.pattern << " / " << c.text;
}

// Plain recursive matcher as a reference for random small cases.
static bool ReferenceMatch(const QString &p, int pi, const QString &t, int ti)
{
    // Exponential in the worst case, since each star tries every split; fine only for the short
    // strings below.
    if (pi == p.size())
        return ti == t.size();
    if (p[pi] == '*') {
        for (int k = ti; k <= t.size(); ++k)
            if (ReferenceMatch(p, pi + 1, t, k))
                return true;
        return false;
    }
    if (ti == t.size())
        return false;
    if (p[pi] == '?' || p[pi] == t[ti])
        return ReferenceMatch(p, pi + 1, t, ti + 1);
    return false;
}

TEST(PathUtils, WildcardMatchAgreesWithReference)
{
    // A fixed seed makes any failing pattern and text reproducible.
    std::mt19937 rng(12345);
    const char pchars[] = "ab*?";
    const char tchars[] = "ab";
    for (int round = 0; round < 20000; ++round) {
        QString p, t;
        // Patterns of 0 to 6 characters and texts of 0 to 8 are drawn, over an alphabet small
        // enough to make many matches.
        int pl = rng() % 7, tl = rng() % 9;
        for (int i = 0; i < pl; ++i)
            p += QChar(pchars[rng() % 4]);
        for (int i = 0; i < tl; ++i)
            t += QChar(tchars[rng() % 2]);
        ASSERT_EQ(WildcardMatch(p, t, false), ReferenceMatch(p, 0, t, 0))
            << p.toStdString() << " / " << t.toStdString();
    }
}

TEST(PathUtils, PathologicalMaskIsBounded)
{
    // On 10000 characters the reference matcher above could not finish, so these calls pass only
    // if WildcardMatch avoids exponential backtracking.
    const QString name(10000, QLatin1Char('a'));
    EXPECT_FALSE(WildcardMatch("*a*a*a*b", name, false));
    EXPECT_FALSE(WildcardMatch("*a*a*a*a*a*a*a*a*b", name, true));
    EXPECT_TRUE(WildcardMatch("*a*a*a*a", name, false));
    const QString longPattern = QString(5000, QLatin1Char('?')) + "*";
    // 5000 question marks use up 5000 of the 10000 characters, and the star takes the rest.
    EXPECT_TRUE(WildcardMatch(longPattern, name, false));
    EXPECT_FALSE(MatchFileMaskList("*a*a*a*b;*a*a*c", name, true, true));
}

TEST(PathUtils, MaskLists)
{
    // Masks may be split by ";", "|" or ",". Spaces are not trimmed, so " *.h" needs a leading
    // space in the name.
    EXPECT_TRUE(MatchFileMaskList("*.c;*.h", "x.h", false, false));
    EXPECT_FALSE(MatchFileMaskList("*.c; *.h", "x.h", false, false));
    EXPECT_TRUE(MatchFileMaskList("*.c; *.h", " x.h", false, false));
    EXPECT_TRUE(MatchFileMaskList("*.c|*.h,*.cpp", "y.cpp", false, false));
    // With allow all, "*.*" matches a name that has no dot at all. Without it, such a mask and a
    // bare "*" are skipped.
    EXPECT_TRUE(MatchFileMaskList("*.*", "README", true, true));
    EXPECT_FALSE(MatchFileMaskList("*.*", "README", true, false));
    EXPECT_FALSE(MatchFileMaskList("*", "README", true, false)); // skipped without allow all
    EXPECT_FALSE(MatchFileMaskList("?", "", true, true));
    EXPECT_FALSE(MatchFileMaskList("", "x", true, true));
    // Empty masks between separators are skipped, and an empty list matches nothing.
    EXPECT_TRUE(MatchFileMaskList(";;*.BT;", "a.bt", true, true));
    EXPECT_FALSE(MatchFileMaskList("*.BT", "a.bt", false, true));
    // "*ext" masks are tested at the name's end; a list split once answers alike.
    EXPECT_TRUE(MatchFileMaskList("*.tar.gz", "a.TAR.gz", true, true));
    EXPECT_FALSE(MatchFileMaskList("*.tar.gz", "a.tar", true, true));
    EXPECT_FALSE(MatchFileMaskList("*.tar.gz", ".gz", true, true));
    EXPECT_TRUE(MatchFileMaskList("*", "", true, true));
    // The list is split once and Match reuses it, with the same case and allow-all rules as
    // MatchFileMaskList.
    const RFileMaskList once("*.c;x*;*", true, false);
    EXPECT_TRUE(once.Match(u"a.C"));
    EXPECT_TRUE(once.Match(u"Xy"));
    EXPECT_FALSE(once.Match(u"readme")); // "*" skipped without allow all
}

TEST(PathUtils, MakeUniqueFileName)
{
    orvotest::TempDir tmp;
    const QString pattern = tmp.file("Untitled%1.txt");
    // The number replaces %1 in the pattern, starting at the given value.
    EXPECT_EQ(MakeUniqueFileName(pattern, 1), tmp.file("Untitled1.txt"));

    QFile f(tmp.file("Untitled1.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(MakeUniqueFileName(pattern, 1), tmp.file("Untitled2.txt"));
    // A pattern without %1 gets the number appended to its end.
    EXPECT_EQ(MakeUniqueFileName(tmp.file("cfg.old"), 0), tmp.file("cfg.old0"));

    // An existing but unreadable name is not free either.
    QFile locked(tmp.file("Untitled2.txt"));
    ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
    locked.close();
    // With every permission removed the file can no longer be read, yet it still exists and so
    // still takes its number.
    locked.setPermissions(QFileDevice::Permissions());
    QString next = MakeUniqueFileName(pattern, 2);
    EXPECT_EQ(next, tmp.file("Untitled3.txt"));

    // All 100 candidates taken: failure, never an existing name.
    for (int i = 0; i < 100; ++i) {
        QFile g(tmp.file(QString("full%1").arg(i)));
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    }
    // Starting at 0, the candidates full0 to full99 are all taken and the result is empty.
    // Starting at 1 the search reaches full100, so exactly 100 numbers are tried.
    EXPECT_EQ(MakeUniqueFileName(tmp.file("full%1"), 0), QString());
    EXPECT_EQ(MakeUniqueFileName(tmp.file("full%1"), 1), tmp.file("full100"));
}

TEST(PathUtils, HasWildcards)
{
    EXPECT_TRUE(HasWildcards(QStringLiteral("*.bin")));
    EXPECT_TRUE(HasWildcards(QStringLiteral("/a/b?.c")));
    // Only "*" and "?" count as wildcards, so brackets do not.
    EXPECT_FALSE(HasWildcards(QStringLiteral("/a/[b].c")));
    EXPECT_FALSE(HasWildcards(QString()));
}
