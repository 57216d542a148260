// Highlighting built-ins driven by small scripts: keyword lists, rules that
// carry state across lines, patterns and fills that stay inside the arrays.
#include "StateTestUtil.h"
#include <gtest/gtest.h>

namespace {

// Each test writes a short script that calls highlighting built-ins, runs it through
// statetest::RunProgram with no document, and compares the printed lines against fixed strings.
// Tests share no state. Each script zeroes its own colour arrays before a rule writes into them,
// so a nonzero cell can only come from that rule. Rules that carry state across lines take pos and
// state as variables, and the next call starts from what the previous call left in them.
statetest::Run RunHighlight(const QString &body)
{
    return statetest::RunProgram(body);
}

// Traced against "5 3 0 0 0": "int64 x" takes the five-character keyword over "int", and "int x"
// gives 3. A lone "i" gives 0 although "int" and "if" start with it, "x" starts no keyword, and
// "INT" with the flag only on the call gives 0.
TEST(HighlightBuiltins, KeywordListMatchesLongestFirstAndStopsOnOtherFirstCharacter)
{
    auto run = RunHighlight(QStringLiteral(R"(
TKeywordList kw = HighlightBuildKeywordList(0, "int", "int64", "if");
wchar_t a[8] = L"int64 x";
wchar_t b[6] = L"int x";
wchar_t c[2] = L"i";
wchar_t d[2] = L"x";
wchar_t e[4] = L"INT";
Printf("%d %d %d %d %d\n", HighlightMatchKeyword(kw, a, 7, 0), HighlightMatchKeyword(kw, b, 5, 0),
       HighlightMatchKeyword(kw, c, 1, 0), HighlightMatchKeyword(kw, d, 1, 0),
       HighlightMatchKeyword(kw, e, 3, 0, HIGHLIGHT_IGNORECASE));
TKeywordList ci = HighlightBuildKeywordList(HIGHLIGHT_IGNORECASE, "int");
wchar_t f[4] = L"Int";
Printf("%d %d\n", HighlightMatchKeyword(ci, e, 3, 0), HighlightMatchKeyword(ci, f, 3, 0));
TKeywordList ww = HighlightBuildKeywordList(HIGHLIGHT_WHOLEWORD, "int");
wchar_t g[8] = L"integer";
wchar_t h[5] = L"int(";
Printf("%d %d\n", HighlightMatchKeyword(ww, g, 7, 0), HighlightMatchKeyword(ww, h, 4, 0));
Printf("%d %d %d\n", HighlightMatchKeyword(kw, a, 100, 0), HighlightMatchKeyword(kw, a, 7, -4),
       HighlightMatchKeyword(kw, a, 7, 40));
)"));
    // A nonzero result means the script failed to compile or run, and the reports are printed to
    // show why.
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    // A call-only ignore-case flag never matches a lower-case keyword; the
    // length is cut to the array and positions outside it find nothing.
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("5 3 0 0 0"), QStringLiteral("3 3"),
                                        QStringLiteral("0 3"), QStringLiteral("5 0 0")}));
}

TEST(HighlightBuiltins, MultiLineCommentCarriesStateAcrossLines)
{
    auto run = RunHighlight(QStringLiteral(R"(
wchar_t l1[7] = L"a /* b";
wchar_t l2[9] = L"c */ d  ";
int fore[8], back[8];
int i, pos = 2, state = 0;
for (i = 0; i < 8; i++) { fore[i] = 0; back[i] = 0; }
int r = HighlightCheckMultiLineRule(l1, 6, "/*", "*/", pos, state, 0, 1, fore, back, 0);
Printf("%d %d %d\n", r, pos, state);
Printf("%d %d %d %d\n", fore[1], fore[2], fore[5], fore[6]);
for (i = 0; i < 8; i++) { fore[i] = 0; }
pos = 0;
r = HighlightCheckMultiLineRule(l2, 6, "/*", "*/", pos, state, 0, 1, fore, back, 0);
Printf("%d %d %d\n", r, pos, state);
Printf("%d %d %d\n", fore[0], fore[3], fore[4]);
pos = 0;
r = HighlightCheckMultiLineRule(l2, 6, "/*", "*/", pos, state, 0, 1, fore, back, 0);
Printf("%d %d %d\n", r, pos, state);
)"));
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    // Style 0 of the default style table is none: fills of -1 leave the
    // arrays, so the colours are checked through a style with a colour below.
    ASSERT_EQ(run.Lines().size(), 5);
    EXPECT_EQ(run.Lines()[0], QStringLiteral("1 6 1"));
    EXPECT_EQ(run.Lines()[2], QStringLiteral("1 4 0"));
    EXPECT_EQ(run.Lines()[4], QStringLiteral("0 0 0"));
}

// Here the style has real colours: 0x0000FF reads back as 255 and 0xFFFFFF as 16777215. Asking for
// the style by name alone returns the same index.
TEST(HighlightBuiltins, RulesColourWhatTheyConsume)
{
    auto run = RunHighlight(QStringLiteral(R"(
int s = HighlightFindStyle("comment-test", 0x0000FF, 0xFFFFFF);
int again = HighlightFindStyle("comment-test");
Printf("%d %d %d\n", s == again, HighlightGetStyleForeColor(s), HighlightGetStyleBackColor(s));
wchar_t l1[7] = L"a /* b";
wchar_t l2[7] = L"c */ d";
int fore[6], back[6];
int i, pos = 2, state = 0;
for (i = 0; i < 6; i++) { fore[i] = 0; back[i] = 0; }
HighlightCheckMultiLineRule(l1, 6, "/*", "*/", pos, state, 0, 1, fore, back, s);
Printf("%d %d %d %d\n", fore[1], fore[2], fore[5], back[5]);
for (i = 0; i < 6; i++) { fore[i] = 0; }
pos = 0;
HighlightCheckMultiLineRule(l2, 6, "/*", "*/", pos, state, 0, 1, fore, back, s);
Printf("%d %d %d %d %d\n", fore[0], fore[3], fore[4], pos, state);
wchar_t q[12] = L"\"a\\\"b\" x";
for (i = 0; i < 6; i++) { fore[i] = 0; }
pos = 0;
HighlightCheckSingleLineRule(q, 9, "\"", "\"", pos, fore, back, s, HIGHLIGHT_CSTRING);
Printf("%d\n", pos);
wchar_t open[5] = L"\"abc";
wchar_t cont[6] = L"\"ab\\";
pos = 0; state = 0;
HighlightCheckMultiLineRule(open, 4, "\"", "\"", pos, state, 0, 1, fore, back, s, HIGHLIGHT_CSTRING);
Printf("%d ", state);
pos = 0; state = 0;
HighlightCheckMultiLineRule(cont, 4, "\"", "\"", pos, state, 0, 1, fore, back, s, HIGHLIGHT_CSTRING);
Printf("%d\n", state);
)"));
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    EXPECT_EQ(
        run.Lines(),
        QStringList({QStringLiteral("1 255 16777215"), QStringLiteral("0 255 255 16777215"),
                     QStringLiteral("255 255 0 4 0"), QStringLiteral("6"), QStringLiteral("0 1")}));
}

// The fourth argument changes the token at "abc12" from 3 characters to 5, and "+=" gives 1. An
// invalid regex returns a value below -1. The tag rule is called until it returns 0, each call
// moving pos on.
TEST(HighlightBuiltins, TokensTagsAndFinds)
{
    auto run = RunHighlight(QStringLiteral(R"(
wchar_t t[8] = L"abc12 x";
wchar_t op[3] = L"+=";
Printf("%d %d %d\n", HighlightGetNextToken(t, 7, 0, 1), HighlightGetNextToken(t, 7, 0, 0),
       HighlightGetNextToken(op, 2, 0));
int len = -1;
int at = HighlightFindString(t, 7, "[0-9]+", 0, len, HIGHLIGHT_REGEX);
Printf("%d %d %d\n", at, len, HighlightMatchString(t, 7, "ABC", 0, HIGHLIGHT_IGNORECASE));
Printf("%d\n", HighlightFindString(t, 7, "(", 0, len, HIGHLIGHT_REGEX) < -1);
int other = HighlightFindStyle("tag-other", 1);
int name = HighlightFindStyle("tag-name", 2);
int attr = HighlightFindStyle("tag-attr", 3);
wchar_t tag[9] = L"a href=x";
int fore[8], back[8];
int i, pos = 0, count = 0;
for (i = 0; i < 8; i++) { fore[i] = 0; back[i] = 0; }
while (HighlightCheckTagTokenRule(tag, 8, pos, fore, back, other, name, attr, count)) ;
for (i = 0; i < 8; i++) Printf("%d", fore[i]);
Printf("\n");
)"));
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    // "21333313" reads as: name style 2 on "a", style 1 on the space and "=", and attribute style
    // 3 on "href" and "x".
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("3 5 1"), QStringLiteral("3 2 3"),
                                        QStringLiteral("1"), QStringLiteral("21333313")}));
}

// The first pattern starts three cells before the arrays, and only cells inside them are written.
// The fill from 8 with length 1000 is cut to cells 8 and 9. The fill from -5 writes nothing at
// all, not even cells 0 and 1, and neither fill touches back.
TEST(HighlightBuiltins, ColourPatternAndFillsStayInBounds)
{
    auto run = RunHighlight(QStringLiteral(R"(
int fore[10], back[10];
int i;
for (i = 0; i < 10; i++) { fore[i] = 0; back[i] = 0; }
HighlightColorPattern(-3, 10, fore, back, 8, 4, 7, -1, 4, -1, 9);
for (i = 0; i < 10; i++) Printf("%d", fore[i]);
Printf(" ");
for (i = 0; i < 10; i++) Printf("%d", back[i]);
Printf("\n");
for (i = 0; i < 10; i++) { fore[i] = 0; back[i] = 0; }
HighlightColorPattern(0, 10, fore, back, 10, 0, 5, 5, -4, 6, 6);
HighlightColorPattern(0, 10, fore, back, 10);
HighlightApplyColor(fore, back, 8, 1000, 1);
HighlightApplyColor(fore, back, -5, 7, 2, 3);
for (i = 0; i < 10; i++) Printf("%d", fore[i]);
Printf(" ");
for (i = 0; i < 10; i++) Printf("%d", back[i]);
Printf("\n");
)"));
    ASSERT_EQ(run.Result, 0) << run.ReportText().toStdString();
    // Group sizes that sum to nothing colour nothing and end; a negative
    // start of a fill writes nothing before the arrays.
    EXPECT_EQ(run.Lines(), QStringList({QStringLiteral("7000077700 0999900000"),
                                        QStringLiteral("0000000011 0000000000")}));
}

} // namespace
