/*
 * Checks string and memory built-ins through scripts. Single-expression tables go through PfEval,
 * and multi-statement cases through PfScriptRun, whose Warnings show whether a write expanded its
 * destination. An expected text starting with "ERROR " is the first error report. The rows pin
 * down the edge cases: starts and counts outside a string in SubStr and StrDel, zero and oversized
 * counts in the Mem functions, and comparisons of arrays of different sizes.
 */
#include "ScriptRunner.h"
#include <gtest/gtest.h>

// The expected values: Strncmp with a count of 0 gives -2, and Strchr gives -1 for a zero
// character or an empty string. Strstr gives 0 for an empty needle and -1 when the needle is
// longer. SubStr and StrDel cut counts at the string's end, and a start or count outside the
// string returns the text unchanged.
TEST(StringBuiltins, LengthSearchAndSlices)
{
    struct Row
    {
        const char *Expression;
        const char *Expected;
    } rows[] = {
        {"Strlen(\"abc\")", "3"},
        {"WStrlen(L\"abcd\")", "4"},
        {"Strcmp(\"abc\", \"abd\")", "-1"},
        {"Strcmp(\"abc\", \"abc\")", "0"},
        {"Stricmp(\"ABC\", \"abc\")", "0"},
        {"Strncmp(\"abx\", \"aby\", 2)", "0"},
        {"Strncmp(\"abx\", \"aby\", 0)", "-2"},
        {"Strnicmp(\"ABx\", \"aby\", 3)", "-1"},
        {"WStricmp(L\"\\x00e9\", L\"\\x00c9\")", "0"},
        {"Strchr(\"abc\", 'c')", "2"},
        {"Strchr(\"abc\", 0)", "-1"},
        {"Strchr(\"\", 'a')", "-1"},
        {"Strstr(\"abcabc\", \"ca\")", "2"},
        {"Strstr(\"abcabc\", \"\")", "0"},
        {"Strstr(\"ab\", \"abc\")", "-1"},
        {"WStrstr(L\"xxab\", L\"ab\")", "2"},
        {"SubStr(\"hello\", 1, 3)", "ell"},
        {"SubStr(\"hello\", 3)", "lo"},
        {"SubStr(\"hello\", 3, 10)", "lo"},
        {"SubStr(\"hello\", 5, 1)", ""},
        {"SubStr(\"hello\", -1, 2)", ""},
        {"StrDel(\"hello\", 1, 2)", "hlo"},
        {"StrDel(\"hello\", 3, 10)", "hel"},
        {"StrDel(\"hello\", 7, 1)", "hello"},
        {"StrDel(\"hello\", 1, -3)", "hello"},
        {"WStrlen(WSubStr(L\"hello\", 1, 3))", "3"},
        {"WStrlen(WStrDel(L\"hello\", 1, 2))", "3"},
        {"Strncpy(1, \"a\", 1)", "ERROR For function 'Strncpy', argument 1 required an l-value."},
    };
    // Each failure message shows its expression.
    for (const Row &row : rows)
        EXPECT_EQ(PfEval(row.Expression), row.Expected) << row.Expression;
}

TEST(StringBuiltins, CopiesAndConcatenation)
{
    PfScriptRun copy("char a[10] = \"abc\"; return Strlen(a);");
    EXPECT_EQ(copy.Result, "3");
    // Strcpy grows a[3] to hold "hello" and its zero, giving 6 * 100 + 5 = 605 with no warning.
    PfScriptRun grows("char a[3]; Strcpy(a, \"hello\"); return sizeof(a) * 100 + Strlen(a);");
    EXPECT_EQ(grows.Result, "605");
    EXPECT_EQ(grows.Warnings, "");
    // Strcat into a fixed char array warns when it has to expand.
    PfScriptRun cat("char a[4] = \"abc\"; Strcat(a, \"def\"); return a;");
    EXPECT_EQ(cat.Result, "abcdef");
    EXPECT_EQ(cat.Warnings, "String was automatically expanded.\n");
    // A string variable grows without a warning.
    PfScriptRun silent("string a = \"abc\"; Strcat(a, \"def\"); return a;");
    EXPECT_EQ(silent.Result, "abcdef");
    EXPECT_EQ(silent.Warnings, "");
    // A count of 0 makes Strncpy fail as a call error.
    PfScriptRun zero("char a[4]; Strncpy(a, \"abc\", 0);");
    EXPECT_EQ(zero.Result, "ERROR Error in function call 'Strncpy'.");
    // A copy of exactly the destination's length writes no zero.
    PfScriptRun exact("char a[4] = \"wxyz\"; Strncpy(a, \"abcdef\", 4); return a[3] == 'd';");
    EXPECT_EQ(exact.Result, "1");
    // After WStrcat, w is "abcd", and WSubStr(w, 1) copies "bcd" back, so the length is 3.
    PfScriptRun wide("wstring w = L\"ab\"; WStrcat(w, L\"cd\"); WStrcpy(w, WSubStr(w, 1)); "
                     "return WStrlen(w);");
    EXPECT_EQ(wide.Result, "3");
}

TEST(StringBuiltins, MemoryFunctionsStayInTheirArrays)
{
    struct Row
    {
        const char *Source;
        const char *Expected;
    } rows[] = {
        {"uchar d[4]; uchar s[10]; Memset(s, 7, 10); Memcpy(d, s, 10, 2); "
         "return d[0] + d[1] * 10 + d[2] * 100 + d[3] * 1000;",
         "7700"},
        {"uchar d[4]; uchar s[10]; Memset(s, 7, 10); Memcpy(d, s, 10, 0, -1); return d[0];", "0"},
        {"wchar_t d[4]; WMemcpy(d, L\"abcd\", 4, -1); return d[0];", "0"},
        {"uchar d[4]; Memset(d, 9, 100); return d[3];", "9"},
        {"uchar d[4]; Memset(d, 9, 0); return d[0];", "0"},
        {"wchar_t d[3]; WMemset(d, 0x1234, 2); return d[1] == 0x1234 && d[2] == 0;", "1"},
        {"wchar_t a[1]; wchar_t b[1]; a[0] = 0x1234; b[0] = 0x00ff; return WMemcmp(a, b, 1);", "1"},
        {"uchar a[2] = {1, 2}; uchar b[3] = {1, 2, 3}; return Memcmp(a, b, 10);", "0"},
        {"uchar a[2] = {1, 5}; uchar b[2] = {1, 2}; return Memcmp(a, b, 2) > 0;", "1"},
        {"uchar a[2] = {1, 5}; uchar b[2] = {1, 2}; return Memcmp(a, b, 0);", "0"},
        // The source is a copy: copying a variable onto itself reads it unchanged.
        {"uchar a[4] = {1, 2, 3, 4}; Memcpy(a, a, 3, 1); "
         "return a[0] + a[1] * 10 + a[2] * 100 + a[3] * 1000;",
         "3211"},
    };
    // These sources are full scripts, so they go through PfScriptRun rather than PfEval.
    for (const Row &row : rows)
        EXPECT_EQ(PfScriptRun(row.Source).Result, row.Expected) << row.Source;
}
