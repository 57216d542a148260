/*
 * Tests the scanner by feeding text through ScannerStartText and pulling tokens with yylex until
 * it returns 0. ScanAll first sets the current compile, which decides whether type names are
 * recognised and where warnings go. It then resets the scanner and records each token's code, its
 * text or value, and the line and column after it. Text tokens hand back a new[] C string that the
 * caller must delete[], and ScanAll does so after copying it. The cases cover literal splitting,
 * operator values, line counting, open literals, end-of-input errors, file restarts, NUL bytes,
 * and time spent on quotes left open.
 */
#include "lang/front/RScanner.h"
#include "lang/front/RTokens.h"
#include "lang/interp/RCompile.h"
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// One scanned token; IsTextToken decides whether Text or Value is filled.
struct ScannedToken
{
    int Code;
    std::string Text; // token text for text tokens, else empty
    intptr_t Value;   // semantic value of the other tokens
    int Line;         // scanner line after the token
    int Column;       // scanner column after the token
};

// These codes carry a heap string as their semantic value. Every other code carries a plain
// integer, such as an operator's character or a specifier number.
bool IsTextToken(int code)
{
    return code == NAME || code == TYPE_NAME || code == NUMBER || code == FLOATING ||
           code == ONE_CHAR || code == STRING;
}

// With no compile given, null is made current, so in the test below int scans as NAME. The current
// compile is cleared again before returning.
std::vector<ScannedToken> ScanAll(const std::string &source, RCompile *compile = nullptr)
{
    SetCurrentCompile(compile);
    ResetScanner();
    void *buffer = ScannerStartText(source.data(), static_cast<int>(source.size()));
    std::vector<ScannedToken> tokens;
    YYSTYPE value = 0;
    int code;
    // YYSTYPE holds either a pointer or an integer depending on the code, so it is reinterpreted
    // only for text tokens.
    while ((code = yylex(&value)) != 0) {
        ScannedToken token{code, std::string(), 0, ScannerLine(), ScannerColumn()};
        if (IsTextToken(code)) {
            char *text = reinterpret_cast<char *>(value);
            token.Text = text;
            // Once returned, each token string belongs to the caller; freeing it here keeps the
            // loop from leaking one string per token.
            delete[] text;
        } else {
            token.Value = value;
        }
        tokens.push_back(token);
    }
    ScannerEndText(buffer);
    SetCurrentCompile(nullptr);
    return tokens;
}

std::vector<int> Codes(const std::vector<ScannedToken> &tokens)
{
    std::vector<int> codes;
    for (const ScannedToken &t : tokens)
        codes.push_back(t.Code);
    return codes;
}

} // namespace

// Suffixes the scanner does not take end the number, so 1i64 gives NUMBER 1 then NAME i64. FFh,
// with no leading digit, stays a NAME. Digits out of range for their base, as in 0b12 and 08,
// still scan as one NUMBER. An empty '' yields nothing, and #, $, @, ` and the backslash are
// dropped.
TEST(Scanner, LiteralsSplitAsTheLanguageReadsThem)
{
    struct Case
    {
        const char *source;
        std::vector<std::pair<int, std::string>> expected;
    } cases[] = {
        {"0x1F", {{NUMBER, "0x1F"}}},
        {"0FFh", {{NUMBER, "0FFh"}}},
        {"0b101", {{NUMBER, "0b101"}}},
        {"0777", {{NUMBER, "0777"}}},
        {"12u", {{NUMBER, "12u"}}},
        {"123ull", {{NUMBER, "123ull"}}},
        {"0b12", {{NUMBER, "0b12"}}},
        {"08", {{NUMBER, "08"}}},
        {"0b1h", {{NUMBER, "0b1h"}}},
        {"1i64", {{NUMBER, "1"}, {NAME, "i64"}}},
        {"5F", {{NUMBER, "5"}, {NAME, "F"}}},
        {"FFh", {{NAME, "FFh"}}},
        {"1e5", {{FLOATING, "1e5"}}},
        {"1.", {{FLOATING, "1."}}},
        {".5", {{FLOATING, ".5"}}},
        {"1.f", {{FLOATING, "1.f"}}},
        {"1.5E-10L", {{FLOATING, "1.5E-10L"}}},
        {"1.5ff", {{FLOATING, "1.5f"}, {NAME, "f"}}},
        {"1.5d", {{FLOATING, "1.5"}, {NAME, "d"}}},
        {"'ab'", {{ONE_CHAR, "'ab'"}}},
        {"L'a'", {{ONE_CHAR, "L'a'"}}},
        {"'\\''", {{ONE_CHAR, "'\\''"}}},
        {"'' x", {{NAME, "x"}}},
        {"L\"w\" \"a\\\"b\"", {{STRING, "L\"w\""}, {STRING, "\"a\\\"b\""}}},
        {"iff if1 If", {{NAME, "iff"}, {NAME, "if1"}, {NAME, "If"}}},
        {"#define X $@`\\", {{NAME, "define"}, {NAME, "X"}}},
    };
    // A size mismatch ends the test at that case, naming its source, before the index loop could
    // read past either vector.
    for (const Case &c : cases) {
        std::vector<ScannedToken> tokens = ScanAll(c.source);
        ASSERT_EQ(tokens.size(), c.expected.size()) << c.source;
        for (size_t i = 0; i < tokens.size(); ++i) {
            EXPECT_EQ(tokens[i].Code, c.expected[i].first) << c.source << " token " << i;
            EXPECT_EQ(tokens[i].Text, c.expected[i].second) << c.source << " token " << i;
        }
    }
}

TEST(Scanner, OperatorsKeywordsAndTheirValues)
{
    // a+++b is split greedily: ++ first, then +.
    std::vector<ScannedToken> t = ScanAll("a+++b");
    EXPECT_EQ(Codes(t), (std::vector<int>{NAME, INC_OP, PLUS_OP, NAME}));
    t = ScanAll("x=-1");
    EXPECT_EQ(Codes(t), (std::vector<int>{NAME, '=', MINUS_OP, NUMBER}));
    EXPECT_EQ(t[1].Value, '=');

    // Every compound assignment shares ASSIGN_OP; its value is the operator's first character, so
    // <<= gives '<'.
    t = ScanAll("+= -= *= /= %= &= |= ^= <<= >>=");
    ASSERT_EQ(t.size(), 10u);
    const char ops[] = {'+', '-', '*', '/', '%', '&', '|', '^', '<', '>'};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(t[i].Code, ASSIGN_OP);
        EXPECT_EQ(t[i].Value, ops[i]);
    }

    t = ScanAll("&& || -- << >> <= >= == != < > * / % & | ^ ~ ! { } ( ) [ ] ; , : ? .");
    EXPECT_EQ(Codes(t),
              (std::vector<int>{AND_OP, OR_OP,  DEC_OP,   SHIFT_L_OP, SHIFT_R_OP, LE_OP,
                                GE_OP,  EQ_OP,  NE_OP,    LT_OP,      GT_OP,      MUL_OP,
                                DIV_OP, MOD_OP, B_AND_OP, B_OR_OP,    B_XOR_OP,   B_NOT_OP,
                                '!',    '{',    '}',      '(',        ')',        '[',
                                ']',    ';',    ',',      ':',        '?',        '.'}));

    t = ScanAll("void sizeof typedef return break continue switch case default exists startof "
                "parentof for if else while do struct union enum this function_exists");
    EXPECT_EQ(Codes(t),
              (std::vector<int>{ID_VOID, SIZEOF, TYPEDEF, RETURN,         BREAK,   CONTINUE,
                                SWITCH,  CASE,   DEFAULT, EXISTS,         STARTOF, PARENTOF,
                                FOR,     IF,     ELSE,    WHILE,          DO,      STRUCT,
                                UNION,   ENUM,   THIS,    FUNCTION_EXISTS}));

    t = ScanAll("const local signed unsigned");
    ASSERT_EQ(t.size(), 4u);
    // The four specifiers share TYPE_SPECIFIER and are told apart by values counting from 264 in
    // the order written: const 264 up to unsigned 267.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t[i].Code, TYPE_SPECIFIER);
        EXPECT_EQ(t[i].Value, 264 + i);
    }
}

TEST(Scanner, TypeNamesNeedACompileThatKnowsThem)
{
    // Without a current compile even int scans as NAME; with one, int, DWORD and wstring become
    // TYPE_NAME while x stays NAME.
    EXPECT_EQ(Codes(ScanAll("int x")), (std::vector<int>{NAME, NAME}));
    RCompile compile;
    EXPECT_EQ(Codes(ScanAll("int x DWORD wstring", &compile)),
              (std::vector<int>{TYPE_NAME, NAME, TYPE_NAME, TYPE_NAME}));
}

TEST(Scanner, LinesAndColumnsFollowBreaksAndComments)
{
    // "\r\n" is one line; a lone "\r" is one too.
    std::vector<ScannedToken> t = ScanAll("a\r\nb\rc\n  d");
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[3].Line, 4);
    EXPECT_EQ(t[3].Column, 3);

    t = ScanAll("/* one\r\n two */ z");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Text, "z");
    EXPECT_EQ(t[0].Line, 2);
    EXPECT_EQ(t[0].Column, 9); // " two */ z"

    // A run of stars before the slash still closes the comment.
    t = ScanAll("/* a **/ b");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Text, "b");

    // An unclosed comment swallows the rest of the input, so only x is returned.
    EXPECT_TRUE(ScanAll("x /* never closed\n y").size() == 1);

    // The line comment ends at \r\n, which counts once, and the trailing one at end of input
    // yields nothing.
    t = ScanAll("// note\r\ny // tail");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].Line, 2);

    // Ignored characters do not move the column.
    t = ScanAll("$@ a");
    ASSERT_EQ(t.size(), 1u);
    // $ and @ are dropped and the space counts, so the column after a is 2.
    EXPECT_EQ(t[0].Column, 2);
}

TEST(Scanner, LineBreaksInsideLiteralsCountAsLines)
{
    std::vector<ScannedToken> t = ScanAll("s = \"one\ntwo\";\nx");
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[2].Code, STRING);
    EXPECT_EQ(t[2].Text, "\"one\ntwo\"");
    // The line count moves past the break inside the string, and the column restarts there: two"
    // is four characters.
    EXPECT_EQ(t[2].Line, 2);
    EXPECT_EQ(t[2].Column, 4);
    EXPECT_EQ(t[4].Line, 3);

    t = ScanAll("'a\r\nb' y");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Code, ONE_CHAR);
    EXPECT_EQ(t[1].Line, 2);
    // The \r\n inside the char literal is one line, and b' y puts the column at 4.
    EXPECT_EQ(t[1].Column, 4);
}

TEST(Scanner, UnterminatedStringWarnsOnceAndEndsAtTheLastLineBreak)
{
    RCompile compile;
    // The literal runs to the input's last line break and is cut there, giving one warning.
    std::vector<ScannedToken> t = ScanAll("s = \"abc\nmore text\nend\n", &compile);
    // Everything from the quote to the last line break is one STRING.
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2].Code, STRING);
    EXPECT_EQ(t[2].Text, "\"abc\nmore text\nend");
    ASSERT_EQ(compile.Reports.size(), 1);
    EXPECT_EQ(compile.Reports[0].ReportKind, RCompileReport::Warning);
    EXPECT_EQ(compile.Reports[0].Text, QString("Unterminated string!"));
    EXPECT_EQ(compile.Reports[0].Line, 1);

    // With "\r\n" endings the lines after it still count once each.
    RCompile second;
    t = ScanAll("\"abc\r\nx\r\ny", &second);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].Text, "\"abc\r\nx\r");
    EXPECT_EQ(t[1].Text, "y");
    EXPECT_EQ(t[1].Line, 3);
    EXPECT_EQ(second.Reports.size(), 1);
}

TEST(Scanner, ParseErrorsNameTheEndOfInput)
{
    RCompile compile;
    SetCurrentCompile(&compile);
    ResetScanner();
    const char source[] = "a\n  )";
    void *buffer = ScannerStartText(source, static_cast<int>(strlen(source)));
    YYSTYPE value;
    EXPECT_EQ(yylex(&value), NAME);
    // NAME values are new[] strings the caller frees.
    delete[] reinterpret_cast<char *>(value);
    EXPECT_EQ(yylex(&value), ')');
    ReportParseError("syntax error");
    EXPECT_EQ(yylex(&value), 0);
    ReportParseError("syntax error");
    ScannerEndText(buffer);
    SetCurrentCompile(nullptr);

    ASSERT_EQ(compile.Reports.size(), 2);
    EXPECT_EQ(compile.Reports[0].Text, QString("Syntax error."));
    EXPECT_EQ(compile.Reports[0].Line, 2);
    EXPECT_EQ(compile.Reports[0].Column, 3);
    EXPECT_EQ(compile.Reports[1].Text, QString("Unexpected end of file."));
}

TEST(Scanner, FileInputRestartsCleanly)
{
    FILE *file = tmpfile();
    ASSERT_NE(file, nullptr);
    fputs("first /* open comment", file);
    rewind(file);
    ResetScanner();
    ScannerStartFile(file);
    YYSTYPE value;
    EXPECT_EQ(yylex(&value), NAME);
    delete[] reinterpret_cast<char *>(value);
    EXPECT_EQ(yylex(&value), 0);
    // ScannerAtEnd is true once yylex has returned 0 on the file, and false again after a fresh
    // start.
    EXPECT_TRUE(ScannerAtEnd());

    // A new parse after one that ended inside a comment starts outside it.
    rewind(file);
    ResetScanner();
    ScannerStartFile(file);
    EXPECT_FALSE(ScannerAtEnd());
    EXPECT_EQ(yylex(&value), NAME);
    EXPECT_STREQ(reinterpret_cast<char *>(value), "first");
    delete[] reinterpret_cast<char *>(value);
    fclose(file);
}

TEST(Scanner, NulBytesSplitTokensAsAnyStrayByteWould)
{
    using namespace std::string_literals;
    // Token texts are C strings: a NUL inside a literal ends what the parser
    // reads of it, while the column moves over every byte.
    struct Case
    {
        std::string source;
        std::vector<std::pair<int, std::string>> expected;
        int column; // after the last token
    } cases[] = {
        {"\"\0abc\""s, {{STRING, "\""}}, 6},
        {"\"ab\0c\""s, {{STRING, "\"ab"}}, 6},
        {"\"abc\0\""s, {{STRING, "\"abc"}}, 6},
        {"'\0'"s, {{ONE_CHAR, "'"}}, 3},
        // A stray byte is skipped without moving the column.
        {"a\0b"s, {{NAME, "a"}, {NAME, "b"}}, 2},
        {"/* \0 */ x\0"s, {{NAME, "x"}}, 9},
        {"\"o\0pen\nx"s, {{STRING, "\"o"}, {NAME, "x"}}, 1},
    };
    // Each case gets its own compile, so a warning from an unterminated literal stays with that
    // case.
    for (const Case &c : cases) {
        RCompile compile;
        const std::vector<ScannedToken> t = ScanAll(c.source, &compile);
        std::vector<std::pair<int, std::string>> got;
        for (const ScannedToken &token : t)
            got.emplace_back(token.Code, token.Text);
        EXPECT_EQ(got, c.expected) << testing::PrintToString(c.source);
        // Only the column after the last token is compared. For a\0b it is 2, because the NUL is
        // skipped like $ without moving the column.
        if (!t.empty())
            EXPECT_EQ(t.back().Column, c.column) << testing::PrintToString(c.source);
    }
}

TEST(Scanner, QuotesLeftOpenToTheEndAreReadOnce)
{
    // Every quote here opens a literal that never closes; read again from
    // each quote the text took minutes.
    const int n = 200000;
    std::string strings, chars, escapedQuotes;
    // Each piece is a quote followed by a backslash, so every quote opens a literal whose next
    // character is escaped; 200000 pieces make a 400000-byte source.
    for (int i = 0; i < n; ++i) {
        strings += "\"\\";
        chars += "'\\";
        escapedQuotes += "\\\"";
    }
    struct Case
    {
        std::string source;
        std::vector<std::pair<int, std::string>> expected;
    } cases[] = {
        {strings, {}},
        {chars, {}},
        {strings + "\n" + chars, {}},
        // The string ends at its last line break; after it every quote is
        // a stray one.
        {"\"abc\n" + escapedQuotes, {{STRING, "\"abc"}}},
    };
    for (const Case &c : cases) {
        RCompile compile;
        const auto started = std::chrono::steady_clock::now();
        const std::vector<ScannedToken> t = ScanAll(c.source, &compile);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Far above a linear scan even under a sanitizer, far below a
        // quadratic one.
        EXPECT_LT(seconds, 10.0) << c.source.substr(0, 8);
        std::vector<std::pair<int, std::string>> got;
        for (const ScannedToken &token : t)
            got.emplace_back(token.Code, token.Text);
        EXPECT_EQ(got, c.expected) << c.source.substr(0, 8);
        // A literal left open to the end with no line break yields no token and no warning; only
        // the case whose string has a line break gives a STRING and one warning.
        EXPECT_EQ(compile.Reports.size(), c.expected.empty() ? 0 : 1);
    }
}
