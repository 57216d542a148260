// Shared workers of the built-ins: highlight text helpers, clipboard
// transfer, small helpers, and date text that ignores the local zone.
#include "TestUtil.h"
#include "analysis/RChecksum.h"
#include "analysis/RHashAlgorithms.h"
#include "base/containers/RQuickList.h"
#include "base/text/RTextUtils.h"
#include "document/RClipboard.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinHelpers.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/ROutputSink.h"
#include "lang/interp/RVariable.h"
#include <QFile>
#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// Copies a UTF-16 literal into a string that the test keeps alive.
std::u16string U(const char16_t *text)
{
    return std::u16string(text);
}

// Views the string's code units as the uint16_t values the highlight helpers take; char16_t and
// uint16_t have the same size. The pointer is valid only while the string lives.
const uint16_t *P(const std::u16string &s)
{
    return reinterpret_cast<const uint16_t *>(s.c_str());
}

// Collects each non-empty output line, trimmed, with HTML stripped first when the output is marked
// as HTML; error lines are ignored.
struct HelperSink : ROutputSink
{
    QStringList Lines;
    void LogOutput(const QString &text, int, bool html, int, bool) override
    {
        for (const QString &line : (html ? StripHtml(text) : text).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                Lines.append(line.trimmed());
    }
    void ShowErrorLine(int, int, const QString &, int, int, int, int, int, int *, int) override {}
};

// Writes the source to a .1sc file in a temporary folder, installs the sink and compiles the
// source as RUN_SCRIPT. It runs the script only when Compile returns 0. The sink is uninstalled
// before it goes out of scope, and its lines come back joined by newlines.
QString RunScriptText(const QString &source)
{
    InstallLanguageBuiltins();
    orvotest::TempDir dir;
    QString path = dir.path() + QStringLiteral("/helper.1sc");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(source.toUtf8());
    file.close();
    HelperSink sink;
    ROutputSink::Install(&sink);
    RCompile compile;
    if (compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false, 0) == 0)
        compile.Run();
    ROutputSink::Install(nullptr);
    return sink.Lines.join(QLatin1Char('\n'));
}

TEST(DateBuiltins, TimeTIsUtcWhateverTheZone)
{
    // Saves TZ and whether it was set at all, so it can be restored or unset afterwards.
    QByteArray saved = qgetenv("TZ");
    bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Asia/Tokyo");
    // tzset makes the C library read TZ again; it is called once more after the restore.
    tzset();
    QString tokyo = RunScriptText(QStringLiteral("time_t t = 0; return TimeTToString(t);"));
    QString file = RunScriptText(QStringLiteral("FILETIME f = 0; return FileTimeToString(f);"));
    if (had)
        qputenv("TZ", saved);
    else
        qunsetenv("TZ");
    tzset();
    // Tokyo is nine hours ahead of UTC, yet time_t 0 still prints as midnight at the start of 1970
    // and FILETIME 0 as midnight at the start of 1601.
    EXPECT_EQ(tokyo.toStdString(), "Result = 01/01/1970 00:00:00");
    EXPECT_EQ(file.toStdString(), "Result = 01/01/1601 00:00:00");
}

// A format whose text would pass the 512-byte buffer never writes past it.
TEST(DateBuiltins, LongFormatStaysInItsBuffer)
{
    // Eleven characters repeated 80 times make an 880-character format, well over the 512-byte
    // buffer.
    QString format = QStringLiteral("yyyy-MM-dd ").repeated(80);
    QString out = RunScriptText(QStringLiteral("time_t t = 0; string s = TimeTToString(t, \"") +
                                format + QStringLiteral("\"); return sizeof(s) < 513;"));
    EXPECT_EQ(out.toStdString(), "Result = 1 [1h]");
}

TEST(HighlightHelpers, TokensWordsAndStrings)
{
    // The text is abc12 x_y+"q\"r". Letters sit at 0 to 2, digits at 3 and 4, a space at 5, x_y at
    // 6 to 8 and '+' at 9. Quotes sit at 10, 13 and 15, with a backslash at 12, so n is 16.
    std::u16string text = U(u"abc12 x_y+\"q\\\"r\"");
    const uint16_t *t = P(text);
    int n = int(text.size());
    // Without the flag, a token runs over letters and digits up to 5; with true, it stops before
    // the digits, at 3.
    EXPECT_EQ(GetTokenEnd(t, n, 0, false), 5);
    EXPECT_EQ(GetTokenEnd(t, n, 0, true), 3);
    EXPECT_EQ(GetTokenEnd(t, n, 5, false), 6);
    EXPECT_EQ(GetTokenEnd(t, n, 9, false), 10); // "+" stands alone
    EXPECT_EQ(GetTokenEnd(t, n, n, false), n);

    std::u16string abc = U(u"ABC");
    // The match is tried only at the given position and returns the matched length. "ABC" fails on
    // "abc" unless case is ignored, and an empty pattern gives 0. "[0-9]+" matches "12" at 3 but
    // not at 0, and the bad pattern "(" gives 0.
    EXPECT_EQ(MatchStringAt(t, n, 0, P(abc), 3, 0), 0);
    EXPECT_EQ(MatchStringAt(t, n, 0, P(abc), 3, HIGHLIGHT_IGNORE_CASE), 3);
    EXPECT_EQ(MatchStringAt(t, n, 0, P(abc), 0, 0), 0);
    std::u16string digits = U(u"[0-9]+");
    EXPECT_EQ(MatchStringAt(t, n, 3, P(digits), int(digits.size()), HIGHLIGHT_REGEX), 2);
    EXPECT_EQ(MatchStringAt(t, n, 0, P(digits), int(digits.size()), HIGHLIGHT_REGEX), 0);
    std::u16string bad = U(u"(");
    EXPECT_EQ(MatchStringAt(t, n, 0, P(bad), 1, HIGHLIGHT_REGEX), 0);

    int length = -1;
    std::u16string quote = U(u"\"");
    // The escaped quote is skipped in C-string mode.
    EXPECT_EQ(FindStringInText(t, n, P(quote), 1, 11, &length, HIGHLIGHT_C_STRING), 15);
    EXPECT_EQ(FindStringInText(t, n, P(quote), 1, 11, &length, 0), 13);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(FindStringInText(t, n, P(quote), 1, n, &length, 0), -1);
    // An empty pattern matches at the start position with length 0.
    EXPECT_EQ(FindStringInText(t, n, P(quote), 0, 4, &length, 0), 4);
    EXPECT_EQ(length, 0);
    std::u16string alternatives = U(u"x|x_y");
    // The first alternative wins: "x" matches at 6 with length 1, although "x_y" would be longer.
    EXPECT_EQ(FindStringInText(t, n, P(alternatives), int(alternatives.size()), 0, &length,
                               HIGHLIGHT_REGEX),
              6);
    EXPECT_EQ(length, 1);
    // An invalid expression gives a value below -1, which keeps it apart from the -1 for no match.
    EXPECT_LT(FindStringInText(t, n, P(bad), 1, 0, &length, HIGHLIGHT_REGEX), -1);
    std::u16string xml = U(u"a>b");
    std::u16string close = U(u"/");
    EXPECT_EQ(FindStringInText(P(xml), 3, P(close), 1, 0, &length, HIGHLIGHT_XML_STRING), 1);

    std::u16string word = U(u"int");
    std::u16string code = U(u"int x");
    std::u16string longer = U(u"integer");
    // The text length comes second. "int" matches 3 characters of "int x". In "integer" it fails
    // as a whole word but matches 3 without the flag. Text lengths 0 and 1 give -1, and length 2
    // gives 0.
    EXPECT_EQ(CompareWordAt(P(code), 5, P(word), HIGHLIGHT_WHOLE_WORD), 3);
    EXPECT_EQ(CompareWordAt(P(longer), 7, P(word), HIGHLIGHT_WHOLE_WORD), 0);
    EXPECT_EQ(CompareWordAt(P(longer), 7, P(word), 0), 3);
    EXPECT_EQ(CompareWordAt(P(code), 0, P(word), 0), -1);
    EXPECT_EQ(CompareWordAt(P(code), 2, P(word), 0), 0);
    std::u16string other = U(u"x");
    EXPECT_EQ(CompareWordAt(P(other), 1, P(word), 0), -1);
}

TEST(HighlightHelpers, FillStopsAtEachArrayEnd)
{
    int fore[4] = {0, 0, 0, 0};
    int back[2] = {0, 0};
    // Colours start at position 1 over 10 positions, but writes stop at the end of each array.
    // fore[0] keeps 0 and fore[3] gets 7.
    FillColors(fore, 4, back, 2, 1, 10, 7, -1);
    EXPECT_EQ(fore[0], 0);
    EXPECT_EQ(fore[3], 7);
    EXPECT_EQ(back[1], 0); // -1 leaves the array alone
    FillColors(fore, 4, back, 2, 1, 10, -1, 9);
    EXPECT_EQ(back[0], 0);
    EXPECT_EQ(back[1], 9);
    // Start 5 lies past both arrays and length 0 writes nothing, so fore[0] is still 0 afterwards.
    FillColors(fore, 4, back, 2, 5, 3, 1, 1);
    FillColors(fore, 4, back, 2, 0, 0, 1, 1);
    EXPECT_EQ(fore[0], 0);
    EXPECT_EQ(GetStyleColor(3, false), -1);
}

// The program's clipboard without the system one.
TEST(SmallHelpers, FiltersCrcAndComparisons)
{
    // Filter parts separated by '|' come back joined by ";;", the form Qt file dialogs take.
    EXPECT_EQ(ConvertFileFilter(QStringLiteral("Text (*.txt)|All (*)")).toStdString(),
              "Text (*.txt);;All (*)");
    RChecksum checksum;
    // With -1 for both polynomial and initial value, the CRC-16 stays uncustomised. Giving only
    // the initial value 5 turns the custom flag on and keeps the polynomial at 0xA001.
    ApplyCRCParameters(&checksum, CHECKSUM_CRC16, -1, -1);
    EXPECT_EQ(checksum.crc16Custom, 0);
    ApplyCRCParameters(&checksum, CHECKSUM_CRC16, -1, 5);
    EXPECT_EQ(checksum.crc16Custom, 1);
    EXPECT_EQ(checksum.crc16Polynomial, 0xA001);
    EXPECT_EQ(checksum.crc16Initial, 5);
    ApplyCRCParameters(&checksum, CHECKSUM_CRCCCITT, -1, 7);
    EXPECT_EQ(checksum.crcCcittPolynomial, 0x1021);
    // An explicit CRC-32 polynomial with initial value -1 leaves the initial value at 0xFFFFFFFF.
    ApplyCRCParameters(&checksum, CHECKSUM_CRC32, 0x04C11DB7, -1);
    EXPECT_EQ(checksum.crc32Polynomial, 0x04C11DB7u);
    EXPECT_EQ(checksum.crc32Initial, 0xFFFFFFFFu);

}

} // namespace
