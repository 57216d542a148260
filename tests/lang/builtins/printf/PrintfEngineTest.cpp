/*
 * Drives the formatting engine FormatArgs directly, without scripts, for both printing and
 * scanning. EngineCall builds a compile, a function-call node named after the built-in and an
 * owned list of argument values. Print formats from a chosen format index and returns the text.
 * Scan hands the engine input text and returns the count it leaves in the length slot. Both turn
 * an ERuntimeError into "ERROR " followed by the last compile report. Values added with
 * AddVariable travel as RV_REFERENCE arguments whose targets live as long as the EngineCall, so
 * tests can read what a scan stored.
 */
#include "base/containers/RList.h"
#include "lang/builtins/RPrintf.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// The cast to uint32_t keeps the bit pattern, so PfInt(-1) has all 32 bits set, as the %hu and %u
// checks need.
RValue PfInt(int n)
{
    RValue v;
    v.InitScalar(RV_INT, static_cast<uint32_t>(n));
    return v;
}

// Same as PfInt, with the 64-bit pattern kept in an RV_INT64.
RValue PfInt64(int64_t n)
{
    RValue v;
    v.InitScalar(RV_INT64, static_cast<uint64_t>(n));
    return v;
}

RValue PfFloat(float f)
{
    RValue v;
    v.InitFloat(f);
    return v;
}

RValue PfDouble(double d)
{
    RValue v;
    v.InitDouble(d);
    return v;
}

// A string value holding a copy of the text, used for format strings and %s arguments.
RValue PfText(const char *text)
{
    RValue v;
    v.SetCString(text);
    return v;
}

// One call of the engine with its own compile, call node and arguments.
struct EngineCall
{
    // Reports collected here are what LastReport reads after a runtime error.
    RCompile Compile;
    RNode *Call;
    // Heap RValue pointers in argument order, starting with the format string; the destructor
    // deletes them.
    RList Args;
    // Targets of the reference arguments; each variable and its value are deleted with the
    // EngineCall.
    std::vector<RVariable *> Variables;

    explicit EngineCall(const char *name)
    {
        Call = Compile.NewNode();
        Call->Kind = NODE_FUNCTION_CALL;
        Call->Line = 3 | NODE_STATEMENT;
        Call->Name = new char[std::strlen(name) + 1];
        std::strcpy(Call->Name, name);
    }
    ~EngineCall()
    {
        // A reference argument's Ptr points at an RVariable freed in the second loop. It is turned
        // into a plain RV_CHAR with a null Ptr before its delete, so each variable is freed
        // exactly once, below.
        for (int i = 0; i < Args.Count; ++i) {
            RValue *v = Args.At<RValue>(i);
            if (v->Type == RV_REFERENCE) {
                v->Type = RV_CHAR;
                v->Ptr = nullptr;
            }
            delete v;
        }
        for (RVariable *variable : Variables) {
            delete variable->Value;
            delete variable;
        }
    }
    // Returns *this so arguments chain, as in Add(format).Add(value).
    EngineCall &Add(RValue value)
    {
        Args.Append(new RValue(std::move(value)));
        return *this;
    }
    // A variable passed by reference; its value is returned for checks.
    RValue *AddVariable(RValue value)
    {
        // The returned pointer stays valid until the EngineCall is destroyed, which is how tests
        // read scanned results.
        RVariable *variable = new RVariable;
        variable->Flags = VF_LOCAL;
        variable->Value = new RValue(std::move(value));
        Variables.push_back(variable);
        RValue *reference = new RValue;
        reference->Type = RV_REFERENCE;
        reference->Ptr = variable;
        Args.Append(reference);
        return variable->Value;
    }
    std::string LastReport() const
    {
        // Empty when nothing was reported.
        return Compile.Reports.isEmpty() ? std::string()
                                         : Compile.Reports.last().Text.toStdString();
    }
    // The text, or "ERROR " and the message.
    std::string Print(int formatIndex = 0)
    {
        try {
            // Starting at -1 means the text can only be built correctly if the engine writes the
            // real length.
            int length = -1;
            char *text = FormatArgs(&Compile, Call, &Args, formatIndex, &length, nullptr);
            std::string result(text, size_t(length));
            // The reported length must match the first zero, so the text has no zero before its
            // end and is terminated there.
            EXPECT_EQ(std::strlen(text), size_t(length));
            delete[] text;
            return result;
        } catch (const ERuntimeError &) {
            return "ERROR " + LastReport();
        }
    }
    std::string Scan(const char *input, int formatIndex = 1)
    {
        try {
            // -7 is a count no scan returns, so a length the engine left unset would show in the
            // result. A scan must return no text.
            int length = -7;
            EXPECT_EQ(FormatArgs(&Compile, Call, &Args, formatIndex, &length, input), nullptr);
            return std::to_string(length);
        } catch (const ERuntimeError &) {
            return "ERROR " + LastReport();
        }
    }
};

// Formats one value with the format at argument index 0.
std::string PrintOne(const char *format, RValue value)
{
    EngineCall call("Printf");
    call.Add(PfText(format)).Add(std::move(value));
    return call.Print();
}

} // namespace

TEST(PrintfEngine, ConversionsAndModifiers)
{
    // Width 5 with two decimals gives one leading space: " 3.14".
    EXPECT_EQ(PrintOne("%5.2f", PfDouble(3.14159)), " 3.14");
    // A plain %f prints the float value of its argument, %lf the double.
    EXPECT_EQ(PrintOne("%.10f", PfFloat(0.1f)), "0.1000000015");
    EXPECT_EQ(PrintOne("%.10f", PfDouble(0.1)), "0.1000000015");
    EXPECT_EQ(PrintOne("%.10lf", PfDouble(0.1)), "0.1000000000");
    // The L, I64 and i64 modifiers take all 64 bits, in decimal or in hex.
    EXPECT_EQ(PrintOne("%Ld", PfInt64(1234567890123LL)), "1234567890123");
    EXPECT_EQ(PrintOne("%I64d", PfInt64(-1234567890123LL)), "-1234567890123");
    EXPECT_EQ(PrintOne("%i64x", PfInt64(0x123456789aLL)), "123456789a");
    // 'l' keeps integers at 32 bits.
    EXPECT_EQ(PrintOne("%ld", PfInt64(0x100000005LL)), "5");
    // With PfInt(-1) every bit is set: %hd reads 16 bits as -1, %hu as 65535, and %u reads 32 bits
    // as 4294967295.
    EXPECT_EQ(PrintOne("%hd", PfInt(-1)), "-1");
    EXPECT_EQ(PrintOne("%hu", PfInt(-1)), "65535");
    EXPECT_EQ(PrintOne("%u", PfInt(-1)), "4294967295");
    EXPECT_EQ(PrintOne("[%c]", PfInt('A')), "[A]");
    // A double under %d is truncated, 42.9 giving 42, and %% prints one percent sign.
    EXPECT_EQ(PrintOne("%d%%", PfDouble(42.9)), "42%");
    // The '-' flag pads on the right up to width 4.
    EXPECT_EQ(PrintOne("%-4s|", PfText("ab")), "ab  |");
    RValue wide;
    // A wide string under %s comes out as UTF-8 bytes.
    wide.SetWString(QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(PrintOne("%s", std::move(wide)), "\xc3\xa9t\xc3\xa9");
    // Characters that fill a string's whole length still end there.
    RValue full;
    full.AllocArray(RV_STRING, 3, false);
    std::memcpy(full.Str, "xyz", 3);
    EXPECT_EQ(PrintOne("<%s>", std::move(full)), "<xyz>");
}

TEST(PrintfEngine, StarsTakeArgumentsBeforeTheValue)
{
    // The width argument comes before the value: 5 gives "   42|".
    EngineCall width("Printf");
    width.Add(PfText("%*d|")).Add(PfInt(5)).Add(PfInt(42));
    EXPECT_EQ(width.Print(), "   42|");
    EngineCall both("Printf");
    // Width 8 and precision 3 give "2.500" after three spaces.
    both.Add(PfText("%*.*f")).Add(PfInt(8)).Add(PfInt(3)).Add(PfDouble(2.5));
    EXPECT_EQ(both.Print(), "   2.500");
    EngineCall twice("Printf");
    twice.Add(PfText("%**d")).Add(PfInt(1)).Add(PfInt(2)).Add(PfInt(3));
    // Two stars in one conversion are refused.
    EXPECT_EQ(twice.Print(), "ERROR Invalid specifier for argument 2 of function 'Printf'.");
}

TEST(PrintfEngine, Errors)
{
    struct Row
    {
        const char *Format;
        // How many PfInt(7) values follow the format string.
        int Values;
        const char *Expected;
    } rows[] = {
        {"%q", 1, "ERROR Unsupported format specifier for argument 1 of function 'Printf'."},
        {"%lld", 1, "ERROR Unsupported format specifier for argument 1 of function 'Printf'."},
        {"%hs", 1, "ERROR Unsupported format modifier for argument 1 of function 'Printf'."},
        {"%lc", 1, "ERROR Unsupported format modifier for argument 1 of function 'Printf'."},
        {"%hf", 1, "ERROR Unsupported format modifier for argument 1 of function 'Printf'."},
        {"%p", 1, "ERROR Unsupported format specifier for argument 1 of function 'Printf'."},
        // A lone '%' at the end needs an argument and is no conversion.
        {"abc%", 1, "ERROR Unsupported format specifier for argument 1 of function 'Printf'."},
        {"%d %d", 1, "ERROR Function 'Printf' requires 3 arguments, but 2 were received."},
        {"%d", 2, "ERROR Function 'Printf' requires 2 arguments, but 3 were received."},
        // A conversion whose text passes its 64-byte buffer is refused.
        {"%0000000000000000000000000000000000000000000000000000000000000000000001d", 1,
         "ERROR Invalid specifier for argument 1 of function 'Printf'."},
    };
    for (const Row &row : rows) {
        EngineCall call("Printf");
        call.Add(PfText(row.Format));
        for (int i = 0; i < row.Values; ++i)
            call.Add(PfInt(7));
        // The format goes into any failure message.
        EXPECT_EQ(call.Print(), row.Expected) << row.Format;
    }
    EngineCall text("SPrintf");
    // SPrintf's format is at index 1, after the destination, so the string "x" meets %d as
    // argument 2 and is refused.
    text.Add(PfText("")).Add(PfText("%d")).Add(PfText("x"));
    EXPECT_EQ(text.Print(1), "ERROR Argument 2 was an incompatible type for function 'SPrintf'.");
}

TEST(PrintfEngine, OutputStaysInItsBuffer)
{
    // The buffer grows with the string arguments.
    std::string big(10000, 'q');
    EngineCall longText("Printf");
    // A 10000-character argument comes out whole inside the brackets.
    longText.Add(PfText("<%s>")).Add(PfText(big.c_str()));
    EXPECT_EQ(longText.Print(), "<" + big + ">");
    // Huge widths and precisions end at the buffer's end.
    for (const char *format : {"%1000000000d", "%.1000000000f", "%.1000000000d", "%2147483647d",
                               "%99999999999999999999d"}) {
        std::string text = PrintOne(format, PfInt(5));
        // Each output stops at exactly 4096 characters.
        EXPECT_EQ(text.size(), 4096u) << format;
    }
    EngineCall star("Printf");
    star.Add(PfText("%*d")).Add(PfInt(1000000000)).Add(PfInt(1));
    EXPECT_EQ(star.Print().size(), 4096u);
    EngineCall negative("Printf");
    // INT32_MIN, whose magnitude does not fit in an int, still gives exactly 4096 characters.
    negative.Add(PfText("%*d|")).Add(PfInt(INT32_MIN)).Add(PfInt(1));
    EXPECT_EQ(negative.Print().size(), 4096u);
}

TEST(ScanfEngine, FillsVariables)
{
    EngineCall call("SScanf");
    // The input is also passed to Scan, and the format is at index 1.
    call.Add(PfText("12 abc")).Add(PfText("%d %s"));
    RValue *number = call.AddVariable(PfInt(0));
    RValue empty;
    empty.AllocArray(RV_STRING, 0, false);
    RValue *text = call.AddVariable(std::move(empty));
    EXPECT_EQ(call.Scan("12 abc"), "2");
    EXPECT_EQ(number->Int, 12);
    // A zero-length string variable comes back with Length 1023 and holds the scanned word.
    EXPECT_EQ(text->Length, 1023);
    EXPECT_STREQ(text->Str, "abc");

    EngineCall kinds("SScanf");
    kinds.Add(PfText("")).Add(PfText("%lf,%f,%I64d,%hd,%c,%[a-z]"));
    RValue *d = kinds.AddVariable(PfDouble(0));
    RValue *f = kinds.AddVariable(PfFloat(0));
    RValue *big = kinds.AddVariable(PfInt64(0));
    RValue shortValue;
    shortValue.InitScalar(RV_SHORT, 0);
    RValue *s = kinds.AddVariable(std::move(shortValue));
    RValue ch;
    ch.InitScalar(RV_CHAR, 0);
    RValue *c = kinds.AddVariable(std::move(ch));
    RValue *word = kinds.AddVariable(PfText("0123456789"));
    // All six conversions succeed, so the count is 6.
    EXPECT_EQ(kinds.Scan("1.25,2.5,123456789012,-3,Z,abc9"), "6");
    EXPECT_EQ(d->Double, 1.25);
    EXPECT_EQ(f->Float, 2.5f);
    EXPECT_EQ(big->Int64, 123456789012LL);
    EXPECT_EQ(s->Short, -3);
    EXPECT_EQ(c->Char, 'Z');
    EXPECT_STREQ(word->Str, "abc");
    // %[a-z] stops at '9' and leaves the variable at Length 11.
    EXPECT_EQ(word->Length, 11);
}

TEST(ScanfEngine, ConversionsAreBoundByTheirVariables)
{
    // %Lf scans a double, never a long double into an 8-byte payload; %d
    // into a short stores the converted number.
    EngineCall wide("SScanf");
    wide.Add(PfText("")).Add(PfText("%Lf %d"));
    RValue *d = wide.AddVariable(PfDouble(0));
    RValue shortValue;
    shortValue.InitScalar(RV_SHORT, 0);
    RValue *s = wide.AddVariable(std::move(shortValue));
    EXPECT_EQ(wide.Scan("0.5 70000"), "2");
    EXPECT_EQ(d->Double, 0.5);
    // 70000 is stored as the 16-bit pattern, 70000 - 65536 = 4464, and no report is made.
    EXPECT_EQ(s->Short, static_cast<int16_t>(70000));
    EXPECT_EQ(wide.Compile.Reports.size(), 0);

    // %s stops at the variable's end, keeping its zero.
    EngineCall small("SScanf");
    small.Add(PfText("")).Add(PfText("%s %d"));
    RValue four;
    four.AllocArray(RV_STRING, 4, false);
    RValue *text = small.AddVariable(std::move(four));
    RValue *after = small.AddVariable(PfInt(0));
    // A four-byte variable takes "abc" and its zero. The rest of the word, "defgh", does not reach
    // %d, which still reads 9.
    EXPECT_EQ(small.Scan("abcdefgh 9"), "2");
    EXPECT_EQ(text->Length, 4);
    EXPECT_EQ(std::string(text->Str, 4), std::string("abc\0", 4));
    EXPECT_EQ(after->Int, 9);

    // %10c cannot fill one char.
    EngineCall chars("SScanf");
    chars.Add(PfText("")).Add(PfText("%10c"));
    RValue ch;
    ch.InitScalar(RV_CHAR, 0);
    RValue *c = chars.AddVariable(std::move(ch));
    // The error is raised before anything is written, so the char stays 0.
    EXPECT_EQ(chars.Scan("abcdefghijkl"),
              "ERROR Argument 2 was an incompatible type for function 'SScanf'.");
    EXPECT_EQ(c->Char, 0);
}

TEST(ScanfEngine, Errors)
{
    EngineCall star("SScanf");
    star.Add(PfText("")).Add(PfText("%*d"));
    // Assignment suppression with '*' is refused for the whole format.
    EXPECT_EQ(star.Scan("1"), "ERROR Invalid format string for function 'SScanf'.");

    EngineCall kind("SScanf");
    kind.Add(PfText("")).Add(PfText("%d"));
    kind.AddVariable(PfText("abc"));
    // %d refuses a string variable.
    EXPECT_EQ(kind.Scan("1"), "ERROR Argument 2 was an incompatible type for function 'SScanf'.");

    EngineCall notString("SScanf");
    notString.Add(PfText("")).Add(PfText("%s"));
    notString.AddVariable(PfInt(0));
    // %s refuses an int variable.
    EXPECT_EQ(notString.Scan("1"),
              "ERROR Argument 2 was an incompatible type for function 'SScanf'.");

    EngineCall many("SScanf");
    std::string format;
    // Thirty-one conversions, each with its own variable, is more than SScanf accepts.
    for (int i = 0; i < 31; ++i)
        format += "%d";
    many.Add(PfText("")).Add(PfText(format.c_str()));
    for (int i = 0; i < 31; ++i)
        many.AddVariable(PfInt(0));
    EXPECT_EQ(many.Scan("1"), "ERROR Too many arguments received for SScanf function.");

    EngineCall nothing("SScanf");
    nothing.Add(PfText("")).Add(PfText("%d"));
    RValue *n = nothing.AddVariable(PfInt(5));
    // When the first conversion fails, the count is 0 and the variable keeps its old value 5.
    EXPECT_EQ(nothing.Scan("x"), "0");
    EXPECT_EQ(n->Int, 5);
}
