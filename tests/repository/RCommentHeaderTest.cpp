// The comment header reader.
#include "repository/RCommentHeader.h"

#include <gtest/gtest.h>

namespace {

RHeaderLines Lines(const QStringList &lines)
{
    // The callback returns false for any index outside the list, so a reader walking lines by
    // number stops at either end instead of reading past it.
    return [lines](int n, QString *line) {
        if (n < 0 || n >= lines.size())
            return false;
        *line = lines[n];
        return true;
    };
}

} // namespace

TEST(CommentHeader, ParseHeaderLineCases)
{
    // semicolon selects lines commented with ';' instead of '//'. result is the expected return,
    // and key and value are the expected outputs, where "-" means the call leaves them untouched.
    struct Case
    {
        const char *line;
        bool semicolon;
        int result;
        const char *key, *value;
    } cases[] = {
        {"//  File: PNG.bt", false, 0, "File", "PNG.bt"},
        {"// Updates Version: 1.2", false, 0, "Updates Version", "1.2"},
        {"//   http://x.invalid/a", false, 0, "", "http://x.invalid/a"},
        {"// HTTPS: something", false, 0, "", "HTTPS: something"},
        {"//----------", false, 0, "", ""},
        {"// ---", false, 0, "", "---"},
        {"// a b c: value", false, 0, "", "a b c: value"},
        {"// x: value", false, 0, "", "x: value"},
        {"// ID_Bytes: 1", false, 0, "ID_Bytes", "1"},
        {"// I_D_Bytes: 1", false, 0, "", "I_D_Bytes: 1"},
        {"; File: a.syn", true, 0, "File", "a.syn"},
        {"; File: a.syn", false, -1, "-", "-"},
        {"int x;", false, -1, "-", "-"},
        {"/", false, -1, "-", "-"},
    };
    // key and value start as "-" so a -1 case also proves that a rejected line writes neither
    // output. The empty-key cases show lines the parser keeps whole as a value: a link, a dash
    // rule, a three-word label, a one-letter label, and some label shapes the test expects to be
    // refused.
    for (const Case &c : cases) {
        QString key = "-", value = "-";
        EXPECT_EQ(ParseHeaderLine(c.line, key, value, false, c.semicolon), c.result) << c.line;
        EXPECT_EQ(key.toStdString(), c.key) << c.line;
        EXPECT_EQ(value.toStdString(), c.value) << c.line;
    }
}

TEST(CommentHeader, RequiresVersionAndAppendWithSpace)
{
    // Numbers inside parentheses, separated by commas and surrounding spaces, are joined with
    // dots. The test expects "(12.5)" to keep only 12, and a non-number, empty parentheses or
    // missing parentheses to give an empty string.
    EXPECT_EQ(ParseRequiresVersion("(11,0,4);"), "11.0.4");
    EXPECT_EQ(ParseRequiresVersion("( 12 , 1 )"), "12.1");
    EXPECT_EQ(ParseRequiresVersion("(12.5)"), "12");
    EXPECT_EQ(ParseRequiresVersion("()"), "");
    EXPECT_EQ(ParseRequiresVersion("(12, x)"), "");
    EXPECT_EQ(ParseRequiresVersion("12"), "");
    EXPECT_EQ(AppendWithSpace("ab", "c"), "ab c");
    EXPECT_EQ(AppendWithSpace("ab ", "c"), "ab c");
    // The test expects a space only when the first text is longer than one character and does not
    // already end in one.
    EXPECT_EQ(AppendWithSpace("a", "c"), "ac");
}

TEST(CommentHeader, ReadsSectionsPurposeHistoryAndRequiresVersion)
{
    const QStringList file{
        "//------------------------------------------------",
        "//  File: PNG.bt",
        "//  Author: A & B",
        "//  Revision: 1.2",
        "//  Purpose: Reads PNG",
        "//           images <fast>.",
        "//",
        "//  Category: Image",
        "//  File Mask: *.png",
        "//  History: ",
        "//   1.2   2023-04-05 AB: Fixed the chunk",
        "//                      table.",
        "//   1.1   2022-01-01 AB: Older.",
        "//------------------------------------------------",
        "",
        "RequiresVersion(11,0,4);",
        "typedef struct {",
        "// File: ignored.bt",
    };
    // The header inside the dash rules is read. The Purpose continuation line is joined with a
    // space, only the first History entry (1.2) is taken with its continuation, and the "File:"
    // comment after the code is ignored.
    SubmitFields f;
    ReadHeader(f, Lines(file), false, false);
    ASSERT_EQ(f.size(), SUBMIT_FIELD_COUNT);
    EXPECT_EQ(f[SUBMIT_FILE], "PNG.bt");
    EXPECT_EQ(f[SUBMIT_AUTHORS], "A & B");
    EXPECT_EQ(f[SUBMIT_VERSION], "1.2");
    EXPECT_EQ(f[SUBMIT_PURPOSE], "Reads PNG images <fast>.");
    EXPECT_EQ(f[SUBMIT_CATEGORY], "Image");
    EXPECT_EQ(f[SUBMIT_FILE_MASK], "*.png");
    EXPECT_EQ(f[SUBMIT_REQUIRES_VERSION], "11.0.4");
    EXPECT_EQ(f[SUBMIT_HISTORY], "History");
    EXPECT_EQ(f[SUBMIT_HISTORY_VERSION], "1.2");
    EXPECT_EQ(f[SUBMIT_HISTORY_DATE], "2023-04-05");
    EXPECT_EQ(f[SUBMIT_HISTORY_AUTHOR], "AB");
    EXPECT_EQ(f[SUBMIT_HISTORY_CHANGES], "Fixed the chunk table.");

    // With the last argument true, the same fields come back HTML-escaped: & becomes &amp; and
    // angle brackets become &lt; and &gt;.
    ReadHeader(f, Lines(file), false, true);
    EXPECT_EQ(f[SUBMIT_AUTHORS], "A &amp; B");
    EXPECT_EQ(f[SUBMIT_PURPOSE], "Reads PNG images &lt;fast&gt;.");

    // Indexes count from zero: Category sits on index 7. Insertion with true is expected at index
    // 10, the first history entry, and with false at index 6, the empty comment line after
    // Purpose.
    EXPECT_EQ(FindHeaderLine("Category", Lines(file)), 7);
    EXPECT_EQ(FindHeaderLine("Override", Lines(file)), -1);
    EXPECT_EQ(FindInsertLine(Lines(file), true), 10);
    EXPECT_EQ(FindInsertLine(Lines(file), false), 6);
}

TEST(CommentHeader, HistoryLineVariants)
{
    // Each case follows "Version: 1.2" and "History:". A single field before the colon lands in
    // author, even when it looks like a date. A line without a colon leaves ":" in the history
    // field, and "1.2:" with no space leaves the version empty.
    struct Case
    {
        const char *line;
        const char *history, *version, *date, *author, *changes;
    } cases[] = {
        {"//   1.2 AB: Only author", "History", "1.2", "", "AB", "Only author"},
        {"//   1.2 2023-04-05: No author", "History", "1.2", "", "2023-04-05", "No author"},
        {"//   no colon here", ":", "", "", "", ""},
        {"//   1.2: no space", "History", "", "", "", ""},
    };
    for (const Case &c : cases) {
        SubmitFields f;
        ReadHeader(f, Lines({"// Version: 1.2", "// History:", c.line}), false, false);
        EXPECT_EQ(f[SUBMIT_HISTORY].toStdString(), c.history) << c.line;
        EXPECT_EQ(f[SUBMIT_HISTORY_VERSION].toStdString(), c.version) << c.line;
        EXPECT_EQ(f[SUBMIT_HISTORY_DATE].toStdString(), c.date) << c.line;
        EXPECT_EQ(f[SUBMIT_HISTORY_AUTHOR].toStdString(), c.author) << c.line;
        EXPECT_EQ(f[SUBMIT_HISTORY_CHANGES].toStdString(), c.changes) << c.line;
    }
}
