/*
 * Checks GetFilterExtension, which takes the n-th ";;"-separated entry of a dialog filter and
 * returns the extension of the first pattern in its parentheses. It returns empty when that
 * pattern is not "*." plus a plain extension, when the entry has no closed parentheses, or when
 * the pattern is too long. It also checks the exact syntax file filter string.
 */
#include "base/files/RFileFilters.h"

#include <gtest/gtest.h>

TEST(FileFilters, ExtensionOfAnEntry)
{
    const QString results = QStringLiteral("CSV Files (*.csv);;Text Files (*.txt);;All Files (*)");
    struct
    {
        QString filter;
        int n;
        const char *extension;
    } cases[] = {
        {results, 0, ".csv"},
        {results, 1, ".txt"},
        {results, 2, ""}, // "*" names no extension
        {QStringLiteral("C Code (*.cpp;*.c)"), 0, ".cpp"},
        {QStringLiteral("Any (*.*)"), 0, ""},
        {QStringLiteral("Backups (*.b?k)"), 0, ""},
        {QStringLiteral("Dot (*.)"), 0, ""},
        {QStringLiteral("Named (file.txt)"), 0, ""},
        {QStringLiteral("No patterns"), 0, ""},
        // An entry without parentheses never takes its neighbour's.
        {QStringLiteral("Hex (*.hex);;Plain"), 1, ""},
        {QStringLiteral("Unclosed (*.bin"), 0, ""},
    };
    // The filter text and the index are printed on failure so that failing cases can be told
    // apart.
    for (const auto &c : cases)
        EXPECT_EQ(GetFilterExtension(c.filter, c.n), QLatin1String(c.extension))
            << c.filter.toStdString() << " #" << c.n;
}

TEST(FileFilters, OverlongPatternsGiveNoExtension)
{
    // A 600-character extension gives nothing while a 400-character one comes back whole, so the
    // length limit lies between the two.
    const QString ext = QStringLiteral(".") + QString(600, QLatin1Char('x'));
    EXPECT_EQ(GetFilterExtension(QStringLiteral("Long (*") + ext + QStringLiteral(")"), 0),
              QString());
    const QString fits = QStringLiteral(".") + QString(400, QLatin1Char('y'));
    EXPECT_EQ(GetFilterExtension(QStringLiteral("Long (*") + fits + QStringLiteral(")"), 0), fits);
    EXPECT_EQ(GetSyntaxFileFilter(), QStringLiteral("Syntax Files (*.syntaxorvo);;All Files (*)"));
}
