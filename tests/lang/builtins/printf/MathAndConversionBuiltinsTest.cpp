/*
 * Checks math, random and string-conversion built-ins by running tiny scripts and comparing the
 * returned text, where an expected text starting with "ERROR " stands for the first error report.
 * Table rows pair one expression with its expected result and go through PfEval, which wraps the
 * expression in a return statement; the expression is streamed into each failure message. The
 * conversion table runs under PfCharSetFixture, which installs the default character sets before
 * each test so ConvertString and the narrow, wide and UTF-8 conversions have sets to work with.
 * Cases needing several statements use PfScriptRun and compare its Result.
 */
#include "ScriptRunner.h"
#include <gtest/gtest.h>

// Angles are in degrees: Tan(45) is 1 and Sin(30) is 0.5. The table expects Tan(90), Tan(-270) and
// Tan(450) to give exactly 0.0, while 89.999 still gives more than 1000. Random rejects a maximum
// of zero or below, and Random(1) can only give 0.
TEST(MathBuiltins, Table)
{
    struct Row
    {
        const char *Expression;
        const char *Expected;
    } rows[] = {
        {"Tan(90) == 0.0 && Tan(-270) == 0.0 && Tan(450) == 0.0", "1"},
        {"Abs(Tan(45) - 1) < 1e-12", "1"},
        {"Tan(89.999) > 1000", "1"},
        {"Abs(Sin(30) - 0.5) < 1e-12", "1"},
        {"Abs(Cos(60) - 0.5) < 1e-12", "1"},
        {"Abs(-5)", "5"},
        {"Max(1, 2)", "2"},
        {"Min(1, 2)", "1"},
        {"Ceil(1.2) + Floor(1.8) * 10", "12"},
        {"Pow(2, 10)", "1024"},
        {"Abs(Exp(1) - 2.718281828459045) < 1e-12 && Log(Exp(2)) == 2 && Log10(1000) == 3", "1"},
        {"Sqrt(16)", "4"},
        {"Sqrt(-1)", "ERROR Invalid value for square-root."},
        {"Random(0)", "ERROR Invalid maximum value for random."},
        {"Random(-3)", "ERROR Invalid maximum value for random."},
        {"Random(1)", "0"},
        {"SwapBytes((ushort)0x1234) == 0x3412", "1"},
        {"SwapBytes(\"ab\")", "ERROR Error in function call 'SwapBytes'."},
    };
    // Each row is checked on its own, so one failing expression does not hide the rows after it.
    for (const Row &row : rows)
        EXPECT_EQ(PfEval(row.Expression), row.Expected) << row.Expression;
    // A seed repeats its sequence.
    const char *seeded = "SRand(7); int a = Random(100); int b = Random(100); "
                         "return a * 1000 + b;";
    // Two separate runs with the same seed must agree, so SRand(7) has to restart the sequence.
    // Both draws are below 100, so a * 1000 + b keeps them apart; for example 42 and 7 give 42007.
    EXPECT_EQ(PfScriptRun(seeded).Result, PfScriptRun(seeded).Result);
    // SwapBytes keeps its operand's width: a ushort stays 2 bytes.
    EXPECT_EQ(PfScriptRun("ushort u = 0x1234; return sizeof(SwapBytes(u));").Result, "2");
}

using StringConversionBuiltins = PfCharSetFixture;

// BinaryStrToInt skips spaces, so "1111 0000" is 240, and it gives 0 for "12", which holds a
// non-binary digit. IntToBinaryStr prints whole bytes: 3 is "00000011", two bytes give "00000000
// 00000011", a third argument of 0 drops the spaces, and -1 prints eight space-separated groups.
TEST_F(StringConversionBuiltins, Table)
{
    struct Row
    {
        const char *Expression;
        const char *Expected;
    } rows[] = {
        {"Atoi(\" 42abc\")", "42"},
        {"Atof(\"1.5e3\")", "1500"},
        {"BinaryStrToInt(\"1100\")", "12"},
        {"BinaryStrToInt(\"1111 0000\")", "240"},
        {"BinaryStrToInt(\"12\")", "0"},
        {"IntToBinaryStr(3)", "00000011"},
        {"IntToBinaryStr(3, 2)", "00000000 00000011"},
        {"IntToBinaryStr(768, 0, 0)", "0000001100000000"},
        {"IntToBinaryStr(-1)", "11111111 11111111 11111111 11111111 11111111 11111111 11111111 "
                               "11111111"},
        // More groups than the text holds are cut to 28.
        {"Strlen(IntToBinaryStr(5, 100))", "251"},
        {"Strlen(IntToBinaryStr(5, 1000000000, 0))", "224"},
        {"Strlen(ConvertString(\"abc\", CHARSET_UNICODE, CHARSET_ANSI))", "0"},
        {"Strlen(ConvertString(\"abc\", CHARSET_ANSI, CHARSET_UNICODE))", "0"},
        {"ConvertString(\"abc\", CHARSET_ANSI, CHARSET_UTF8)", "abc"},
        {"ToUpper('a') == 'A'", "1"},
        {"ToUpper((char)0xE9) == (char)0xE9", "1"},
        {"ToLower('Q') == 'q'", "1"},
        {"ToUpperW((wchar_t)0x00E9) == 0x00C9", "1"},
        {"IsCharAlpha('Q') * 100 + IsCharAlpha('_') * 10 + IsCharAlpha((char)0xE9)", "101"},
        {"IsCharNum('7') * 10 + IsCharNum('a')", "10"},
        {"IsCharNumW((wchar_t)0x0663)", "1"},
        {"IsCharAlphaNum('z') * 10 + IsCharAlphaNum('-')", "10"},
        {"IsCharWhitespace((char)0x85) + IsCharWhitespace((char)0xA0) * 10 + "
         "IsCharWhitespace((char)0x0B) * 100 + IsCharWhitespace('x') * 1000",
         "111"},
        {"IsCharPunct('!') * 10 + IsCharSymbol('+')", "11"},
        {"IsCharPunctW((wchar_t)0x3002)", "1"},
        {"WStrlen(StringToWString(\"abc\"))", "3"},
    };
    // As in the math table, the expression goes into each failure message.
    for (const Row &row : rows)
        EXPECT_EQ(PfEval(row.Expression), row.Expected) << row.Expression;

    // UTF-8 and the ANSI set.
    PfScriptRun utf8("wchar_t w[2]; w[0] = 0xE9; string s = WStringToUTF8(w); "
                     "return (uchar)s[0] * 256 + (uchar)s[1];");
    // U+00E9 in UTF-8 is the bytes 0xC3 0xA9, packed as first * 256 + second = 0xC3A9 = 50089.
    EXPECT_EQ(utf8.Result, std::to_string(0xC3A9));
    PfScriptRun ansi("char s[2]; s[0] = 0xE9; wstring w = StringToWString(s); return w[0];");
    // In the ANSI set, byte 0xE9 becomes code unit 0xE9.
    EXPECT_EQ(ansi.Result, std::to_string(0xE9));
    PfScriptRun back("wchar_t w[3]; w[0] = 0xE9; w[1] = 'z'; string s = WStringToString(w); "
                     "return (uchar)s[0] * 256 + s[1];");
    // The round trip maps 0xE9 back to one byte and 'z' (122) follows it: 233 * 256 + 122 = 59770.
    EXPECT_EQ(back.Result, std::to_string(0xE9 * 256 + 'z'));
    PfScriptRun toUtf8("char s[2]; s[0] = 0xE9; string u = StringToUTF8(s); "
                       "return Strlen(u) * 1000 + (uchar)u[1];");
    // One ANSI byte 0xE9 becomes two UTF-8 bytes, the second 0xA9: 2 * 1000 + 169 = 2169.
    EXPECT_EQ(toUtf8.Result, std::to_string(2000 + 0xA9));
}
