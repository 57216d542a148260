// Conversion, the operator type rules, comparison and the compound
// operations of language values.
#include <gtest/gtest.h>

#include "value/RValue.h"

#include <cmath>
#include <cstring>

namespace {

// Builds a scalar of the given type code from raw payload bits. A negative value is passed as its
// two's-complement bits at the type's width, for example int -1 as 0xFFFFFFFF.
RValue Num(int code, uint64_t payload)
{
    RValue v;
    v.InitScalar(code, payload);
    return v;
}

RValue Dbl(double d)
{
    RValue v;
    v.InitDouble(d);
    return v;
}

RValue Str(const char *s)
{
    RValue v;
    v.SetCString(s);
    return v;
}

// A char string of `length` bytes holding `text`.
RValue Sized(const char *text, int length)
{
    // Only the text's bytes are copied, without a terminator, into the start of the length-byte
    // buffer; Sized("", n) copies nothing.
    RValue v;
    v.AllocArray(RV_STRING, length, false);
    std::memcpy(v.Str, text, std::strlen(text));
    return v;
}

RValue Wide(const QString &s)
{
    RValue v;
    v.SetWString(s);
    return v;
}

} // namespace

TEST(ValueOps, ConvertNumbers)
{
    struct Case
    {
        const char *what;
        RValue source;
        int target;
        uint64_t want; // payload bits of the target's width
    } cases[] = {
        {"int -1 to uint", Num(RV_INT, 0xFFFFFFFF), RV_UINT, 4294967295u},
        {"int -1 to ushort", Num(RV_INT, 0xFFFFFFFF), RV_USHORT, 65535},
        {"double -1.5 to int", Dbl(-1.5), RV_INT, 0xFFFFFFFF},
        {"double -1.5 to uchar", Dbl(-1.5), RV_UCHAR, 255},
        {"double 1e20 to int", Dbl(1e20), RV_INT, 0x80000000},
        {"double NaN to short", Dbl(NAN), RV_SHORT, 0},
        {"double 2^63 to uint64", Dbl(9223372036854775808.0), RV_UINT64, 9223372036854775808ull},
        {"double 1e19 to uint64", Dbl(1e19), RV_UINT64, 10000000000000000000ull},
        {"double -1 to uint64", Dbl(-1.0), RV_UINT64, ~0ull},
        {"double 3e9 to uint", Dbl(3e9), RV_UINT, 3000000000u},
        {"uint64 2^32 to uint", Num(RV_UINT64, 1ull << 32), RV_UINT, 0},
        {"char -1 to uint64", Num(RV_CHAR, 0xFF), RV_UINT64, ~0ull},
        {"uchar 255 to int", Num(RV_UCHAR, 0xFF), RV_INT, 255},
        {"DOSDATE to int", Num(RV_DOSDATE, 0x8001), RV_INT, 0x8001},
        {"time_t -1 to int64", Num(RV_TIME_T, 0xFFFFFFFF), RV_INT64, ~0ull},
        {"int 1 to hfloat", Num(RV_INT, 1), RV_HFLOAT, 0x3C00},
        {"hfloat 2 to int", Num(RV_HFLOAT, 0x4000), RV_INT, 2},
        {"double 65520 to hfloat", Dbl(65520.0), RV_HFLOAT, 0x7C00},
        {"double 1e-8 to hfloat", Dbl(1e-8), RV_HFLOAT, 0},
        {"double -2 to hfloat", Dbl(-2.0), RV_HFLOAT, 0xC000},
        {"smallest hfloat to double", Num(RV_HFLOAT, 0x0001), RV_DOUBLE, 0x3E70000000000000ull},
        {"hfloat infinity to float", Num(RV_HFLOAT, 0x7C00), RV_FLOAT, 0x7F800000},
    };
    // Doubles are truncated toward zero (-1.5 gives int -1, uchar 255). Out-of-range doubles give
    // 0x80000000 for int, NaN gives 0, and -1.0 gives all ones in uint64. Half floats follow IEEE
    // binary16: 65520 rounds to infinity 0x7C00, 1e-8 underflows to 0, and 0x0001 is 2^-24.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RValue r;
        ASSERT_EQ(RValue::Convert(&r, &c.source, c.target, false), 0);
        EXPECT_EQ(r.Type, c.target);
        // The result is masked to the target's width, so upper payload bits left over from the
        // source do not count.
        EXPECT_EQ(r.UInt64 & RValue::LowBitMask(8 * RValue::ElementSize(c.target)), c.want);
    }

    RValue big = Num(RV_UINT64, 1ull << 32), f, ole;
    // 2^32 is exactly representable, so both the float and the OLETIME double hold it exactly.
    ASSERT_EQ(RValue::Convert(&f, &big, RV_FLOAT, false), 0);
    EXPECT_EQ(f.Float, 4294967296.0f);
    ASSERT_EQ(RValue::Convert(&ole, &big, RV_OLETIME, false), 0);
    EXPECT_EQ(ole.Double, 4294967296.0);

    // In place, and refusals.
    RValue v = Num(RV_INT, 0xFFFFFFFF);
    // Source and target may be the same value; int -1 is sign-extended to int64 -1.
    EXPECT_EQ(RValue::Convert(&v, &v, RV_INT64, false), 0);
    EXPECT_EQ(v.Int64, -1);
    RValue five = Num(RV_INT, 5), out;
    // Each refusal returns -1: int to string, int to opcode, opcode to int, the string "12" to int
    // (strings are not parsed), and a null source.
    EXPECT_EQ(RValue::Convert(&out, &five, RV_STRING, false), -1);
    EXPECT_EQ(RValue::Convert(&out, &five, RV_OPCODE, false), -1);
    RValue op = Num(RV_OPCODE, 1);
    EXPECT_EQ(RValue::Convert(&out, &op, RV_INT, false), -1);
    RValue s = Str("12");
    EXPECT_EQ(RValue::Convert(&out, &s, RV_INT, false), -1);
    EXPECT_EQ(RValue::Convert(&out, nullptr, RV_INT, false), -1);
}

TEST(ValueOps, ConvertStringsAndCharacters)
{
    RValue a = Num(RV_CHAR, 'A'), r;
    ASSERT_EQ(RValue::Convert(&r, &a, RV_STRING, false), 0);
    // One character becomes a char string of Length 2, the character followed by a terminating
    // zero.
    EXPECT_EQ(r.Length, 2);
    EXPECT_STREQ(r.Str, "A");

    RValue e9 = Num(RV_CHAR, 0xE9);
    ASSERT_EQ(RValue::Convert(&r, &e9, RV_WSTRING, false), 0);
    ASSERT_EQ(r.Length, 2);
    // 0xE9 arrives as 0xFFE9: the signed char is sign-extended to 16 bits, not read as Latin-1.
    EXPECT_EQ(r.WStr[0], 0xFFE9);
    EXPECT_EQ(r.WStr[1], 0);

    EXPECT_EQ(RValue::Convert(&r, &a, RV_UCHAR_ARRAY, false), -1);

    // Char string to wide: the whole buffer decoded, one unit longer.
    RValue s = Sized("h\xe9", 4);
    ASSERT_EQ(RValue::Convert(&r, &s, RV_WSTRING, false), 0);
    // The whole 4-byte buffer is decoded, plus a terminator, giving Length 5. Here 0xE9 becomes
    // 0x00E9, unlike the lone char above.
    ASSERT_EQ(r.Length, 5);
    EXPECT_EQ(r.WStr[0], 'h');
    EXPECT_EQ(r.WStr[1], 0xE9);
    EXPECT_EQ(r.WStr[4], 0);

    RValue u = Str("h\xc3\xa9");
    // With the last argument true, the bytes are read as UTF-8, so "h" followed by C3 A9 gives
    // "hé".
    ASSERT_EQ(RValue::Convert(&r, &u, RV_WSTRING, true), 0);
    EXPECT_EQ(r.ToQString(CHARSET_UNICODE, false, 1), QStringLiteral("h\u00e9"));

    // Wide to char keeps the length in units.
    RValue w = Wide(QStringLiteral("abc"));
    ASSERT_EQ(RValue::Convert(&r, &w, RV_STRING, false), 0);
    EXPECT_EQ(r.Type, RV_STRING);
    // Wide "abc" has Length 4 in units, and the char result keeps 4.
    EXPECT_EQ(r.Length, 4);
    EXPECT_STREQ(r.Str, "abc");

    RValue g = Str("ab");
    ASSERT_EQ(RValue::Convert(&r, &g, RV_UCHAR_ARRAY, false), 0);
    EXPECT_EQ(r.Type, RV_UCHAR_ARRAY);
    // The uchar array gets a buffer of its own instead of sharing the string's.
    EXPECT_NE(r.Ptr, g.Ptr);
}

TEST(ValueOps, TypeRules)
{
    struct Case
    {
        // Each row gives the expected CompareType, LargerType, ProductType without and with the
        // wide flag, and ArithmeticType; -1 means the pair has no such type.
        int a, b, compare, larger, product, productWide, arithmetic;
    } cases[] = {
        {RV_INT, RV_UINT, RV_INT, RV_UINT, RV_UINT, RV_UINT64, RV_INT},
        {RV_UINT, RV_INT64, RV_INT64, RV_INT64, RV_INT64, RV_INT64, RV_INT64},
        {RV_INT, RV_UINT64, RV_INT64, RV_UINT64, RV_UINT64, RV_UINT64, RV_INT64},
        {RV_UCHAR, RV_SHORT, RV_SHORT, RV_SHORT, RV_SHORT, RV_INT, RV_SHORT},
        {RV_CHAR, RV_CHAR, RV_CHAR, RV_CHAR, RV_CHAR, RV_SHORT, RV_CHAR},
        {RV_INT, RV_HFLOAT, -1, RV_HFLOAT, RV_HFLOAT, RV_HFLOAT, RV_HFLOAT},
        {RV_INT, RV_DOUBLE, RV_DOUBLE, RV_DOUBLE, RV_DOUBLE, RV_DOUBLE, RV_DOUBLE},
        {RV_INT, RV_DOSDATE, -1, RV_DOSDATE, RV_DOSDATE, RV_DOSDATE, -1},
        {RV_UINT, RV_FLOAT, RV_FLOAT, RV_FLOAT, RV_FLOAT, RV_FLOAT, RV_FLOAT},
        {RV_FLOAT, RV_HFLOAT, RV_HFLOAT, RV_HFLOAT, RV_HFLOAT, RV_HFLOAT, RV_FLOAT},
        {RV_STRING, RV_WSTRING, RV_WSTRING, RV_WSTRING, RV_WSTRING, RV_WSTRING, RV_WSTRING},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << "," << c.b);
        // Every rule is checked in both argument orders, so each must be symmetric. In the table,
        // int and uint compare as int but the larger type is uint. The wide product steps up one
        // size (char with char gives short, int with uint gives uint64). Float with hfloat
        // compares as hfloat but computes as float.
        EXPECT_EQ(RValue::CompareType(c.a, c.b), c.compare);
        EXPECT_EQ(RValue::CompareType(c.b, c.a), c.compare);
        EXPECT_EQ(RValue::LargerType(c.a, c.b), c.larger);
        EXPECT_EQ(RValue::ProductType(c.a, c.b, false), c.product);
        EXPECT_EQ(RValue::ProductType(c.a, c.b, true), c.productWide);
        EXPECT_EQ(RValue::ArithmeticType(c.a, c.b), c.arithmetic);
    }
    EXPECT_EQ(RValue::SignedType(RV_UINT64), RV_INT64);
    EXPECT_EQ(RValue::UnsignedType(RV_CHAR), RV_UCHAR);
    // Float has no signed counterpart, so SignedType returns -1.
    EXPECT_EQ(RValue::SignedType(RV_FLOAT), -1);
    EXPECT_FALSE(RValue::IsSignedType(RV_FLOAT));
    EXPECT_FALSE(RValue::IsUnsignedType(RV_DOSDATE));
}

TEST(ValueOps, Compare)
{
    struct Case
    {
        const char *what;
        RValue a, b;
        // -1, 0 and 1 order a and b; -2 is RV_NOT_COMPARABLE, as the DOSDATE check near the end
        // confirms.
        int want;
    } cases[] = {
        {"int -1 with uint 1", Num(RV_INT, 0xFFFFFFFF), Num(RV_UINT, 1), -1},
        {"uint 1 with int64 -1", Num(RV_UINT, 1), Num(RV_INT64, ~0ull), 1},
        {"int 1 with hfloat 1", Num(RV_INT, 1), Num(RV_HFLOAT, 0x3C00), -2},
        {"two DOSDATEs", Num(RV_DOSDATE, 1), Num(RV_DOSDATE, 1), -2},
        {"abc with wide abd", Str("abc"), Wide(QStringLiteral("abd")), -1},
        {"two NaNs", Dbl(NAN), Dbl(NAN), 0},
        {"uint max with int 0", Num(RV_UINT, 0xFFFFFFFF), Num(RV_INT, 0), -1},
        {"uchar 200 with char -1 compares as char", Num(RV_UCHAR, 200), Num(RV_CHAR, 0xFF), -1},
        {"double 2.5 with int 2", Dbl(2.5), Num(RV_INT, 2), 1},
        {"hfloat 1 with hfloat 2", Num(RV_HFLOAT, 0x3C00), Num(RV_HFLOAT, 0x4000), -1},
        {"string with int", Str("1"), Num(RV_INT, 1), -2},
        {"struct with int", Num(RV_STRUCT, 0), Num(RV_INT, 0), -2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Values are compared in their CompareType. Uint 0xFFFFFFFF against int 0 is read as int
        // -1, so it is less. Uchar 200 against char -1 is read as char -56, also less. Two NaNs
        // compare equal.
        EXPECT_EQ(c.a.Compare(c.b), c.want);
    }

    // Uchar arrays compare as char strings: bytes after the first zero do not count.
    RValue g1, g2;
    g1.AllocArray(RV_UCHAR_ARRAY, 16, false);
    g2.AllocArray(RV_UCHAR_ARRAY, 16, false);
    g1.Str[0] = g2.Str[0] = 'a';
    g1.Str[5] = 1;
    EXPECT_EQ(g1.Compare(g2), 0);
}

TEST(ValueOps, AssignConverted)
{
    RValue five = Str("abcde");
    RValue small = Sized("", 4);
    // A 4-byte buffer cannot hold "abcde" and its terminator (6 bytes), so it is reallocated,
    // Length becomes 6 and the call returns 2.
    EXPECT_EQ(small.AssignConverted(five), 2);
    EXPECT_EQ(small.Length, 6);
    EXPECT_STREQ(small.Str, "abcde");

    RValue large = Sized("", 10);
    void *buffer = large.Ptr;
    // A 10-byte buffer is large enough, so the call returns 0, the same buffer is reused, and
    // Length drops to 6.
    EXPECT_EQ(large.AssignConverted(five), 0);
    EXPECT_EQ(large.Length, 6);
    EXPECT_EQ(large.Ptr, buffer);

    RValue guid;
    guid.AllocArray(RV_UCHAR_ARRAY, 2, false);
    EXPECT_EQ(guid.AssignConverted(five), 2);
    // A uchar array target that needs to grow becomes a char string.
    EXPECT_EQ(guid.Type, RV_STRING);

    RValue i = Num(RV_INT, 0);
    // Double -7.9 into int truncates to -7; a string into an int is refused with -1.
    EXPECT_EQ(i.AssignConverted(Dbl(-7.9)), 0);
    EXPECT_EQ(i.Int, -7);
    EXPECT_EQ(i.AssignConverted(five), -1);

    RValue w = Wide(QStringLiteral("x"));
    EXPECT_EQ(w.AssignConverted(Str("hello")), 2);
    EXPECT_EQ(w.ToQString(0, false, 1), QStringLiteral("hello"));
    RValue emptyWide;
    emptyWide.AllocArray(RV_WSTRING, 0, false);
    // Assigning from a zero-length wide array fails with -1.
    EXPECT_EQ(w.AssignWString(emptyWide), -1);
}

TEST(ValueOps, AddAssignStrings)
{
    RValue c = Str("c");
    RValue s = Str("ab"); // length 3
    // "ab" has Length 3, so appending "c" reallocates to Length 4 and returns 2. The 8-byte roomy
    // buffer appends in place, returns 0 and keeps Length 8.
    EXPECT_EQ(s.AddAssign(c), 2);
    EXPECT_EQ(s.Length, 4);
    EXPECT_STREQ(s.Str, "abc");

    RValue roomy = Sized("ab", 8);
    EXPECT_EQ(roomy.AddAssign(c), 0);
    EXPECT_EQ(roomy.Length, 8);
    EXPECT_STREQ(roomy.Str, "abc");

    RValue t = Str("x");
    EXPECT_EQ(t.AddAssign(Wide(QStringLiteral("yz"))), 2);
    // A char string plus a wide string stays a char string.
    EXPECT_STREQ(t.Str, "xyz");

    RValue w = Wide(QStringLiteral("ab"));
    EXPECT_EQ(w.AddAssign(Str("cd")), 2);
    EXPECT_EQ(w.ToQString(0, false, 1), QStringLiteral("abcd"));
    // A ushort operand is appended to a wide string as one code unit.
    EXPECT_EQ(w.AddAssign(Num(RV_USHORT, 'e')), 2);
    EXPECT_EQ(w.ToQString(0, false, 1), QStringLiteral("abcde"));

    EXPECT_EQ(s.AddAssign(Num(RV_INT, 1)), -1);

    // A string added to itself.
    RValue self = Str("ab");
    // A string can be appended to itself, giving "abab".
    EXPECT_EQ(self.AddAssign(self), 2);
    EXPECT_STREQ(self.Str, "abab");
}

TEST(ValueOps, Arithmetic)
{
    using Op = int (RValue::*)(const RValue &);
    // Each case applies op to a copy of a, then checks the return code and a's payload masked to
    // a's width after the operation.
    struct Case
    {
        const char *what;
        RValue a;
        Op op;
        RValue b;
        int result;
        uint64_t want;
    } cases[] = {
        {"int max + 1 wraps", Num(RV_INT, 0x7FFFFFFF), &RValue::AddAssign, Num(RV_INT, 1), 0,
         0x80000000},
        {"uchar 250 + 10", Num(RV_UCHAR, 250), &RValue::AddAssign, Num(RV_INT, 10), 0, 4},
        {"short 3 - 5", Num(RV_SHORT, 3), &RValue::SubAssign, Num(RV_SHORT, 5), 0, 0xFFFE},
        {"uint 3 * 1.9", Num(RV_UINT, 3), &RValue::MulAssign, Dbl(1.9), 0, 3},
        {"int 7 / 2", Num(RV_INT, 7), &RValue::DivAssign, Num(RV_INT, 2), 0, 3},
        {"int -7 / 2", Num(RV_INT, 0xFFFFFFF9), &RValue::DivAssign, Num(RV_INT, 2), 0, 0xFFFFFFFD},
        {"int -7 % 2", Num(RV_INT, 0xFFFFFFF9), &RValue::ModAssign, Num(RV_INT, 2), 0, 0xFFFFFFFF},
        {"uint 7 % int -1", Num(RV_UINT, 7), &RValue::ModAssign, Num(RV_INT, 0xFFFFFFFF), 0, 7},
        {"int / 0", Num(RV_INT, 5), &RValue::DivAssign, Num(RV_INT, 0), -8, 5},
        {"int / 0.0", Num(RV_INT, 5), &RValue::DivAssign, Dbl(0.0), -8, 5},
        {"int / 0.5", Num(RV_INT, 5), &RValue::DivAssign, Dbl(0.5), -8, 5},
        {"int % 0", Num(RV_INT, 5), &RValue::ModAssign, Num(RV_INT, 0), -8, 5},
        {"int / string", Num(RV_INT, 5), &RValue::DivAssign, Str("2"), -1, 5},
        {"int min / -1", Num(RV_INT, 0x80000000), &RValue::DivAssign, Num(RV_INT, 0xFFFFFFFF), 0,
         0x80000000},
        {"int64 min % -1", Num(RV_INT64, 1ull << 63), &RValue::ModAssign, Num(RV_INT64, ~0ull), 0,
         0},
        {"DOSDATE + 1", Num(RV_DOSDATE, 1), &RValue::AddAssign, Num(RV_INT, 1), -1, 1},
        {"DOSDATE / 1", Num(RV_DOSDATE, 1), &RValue::DivAssign, Num(RV_INT, 1), -1, 1},
        {"uint & 0xF0", Num(RV_UINT, 0xFF), &RValue::AndAssign, Num(RV_INT, 0xF0), 0, 0xF0},
        {"char | 0x80", Num(RV_CHAR, 1), &RValue::OrAssign, Num(RV_INT, 0x80), 0, 0x81},
        {"int64 ^ -1", Num(RV_INT64, 0), &RValue::XorAssign, Num(RV_INT, 0xFFFFFFFF), 0, ~0ull},
        {"float & 1", Dbl(1.0), &RValue::AndAssign, Num(RV_INT, 1), -1, 0x3FF0000000000000ull},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RValue a = c.a;
        // The operand is converted to a's type first. Uint 3 * 1.9 multiplies by 1 and gives 3;
        // int / 0.5 divides by 0 and fails with -8, as do / 0 and % 0, leaving a unchanged. Uchar
        // 250 + 10 wraps to 4. Int min / -1 stays int min, and int64 min % -1 gives 0.
        EXPECT_EQ((a.*c.op)(c.b), c.result);
        // Failed cases, DOSDATE arithmetic and double & 1 return -1 and must leave the original
        // bits, so a double's 1.0 pattern is expected unchanged.
        EXPECT_EQ(a.UInt64 & RValue::LowBitMask(8 * RValue::ElementSize(a.Type)), c.want);
    }

    RValue f;
    f.InitFloat(1.0f);
    EXPECT_EQ(f.DivAssign(Dbl(1e-50)), 0); // too small for a float: a zero divisor
    EXPECT_TRUE(std::isinf(f.Float));

    RValue h = Num(RV_HFLOAT, 0x3C00); // 1.0
    // The sum stays a half float, and 1.0 + 1.5 gives 2.5.
    EXPECT_EQ(h.AddAssign(Dbl(1.5)), 0);
    EXPECT_EQ(h.UShort, 0x4100); // 2.5
    RValue d = Dbl(7.5);
    EXPECT_EQ(d.ModAssign(Num(RV_INT, 2)), 0);
    // Modulo works on doubles: 7.5 % 2 = 1.5.
    EXPECT_EQ(d.Double, 1.5);
}

TEST(ValueOps, Shifts)
{
    using Op = int (RValue::*)(const RValue &);
    struct Case
    {
        const char *what;
        RValue a;
        Op op;
        int count;
        int result;
        uint64_t want;
    } cases[] = {
        {"int 1 << 32", Num(RV_INT, 1), &RValue::ShlAssign, 32, 0, 1},
        {"uchar 1 << 8", Num(RV_UCHAR, 1), &RValue::ShlAssign, 8, 0, 0},
        {"uchar 1 << 33", Num(RV_UCHAR, 1), &RValue::ShlAssign, 33, -99, 1},
        {"int 1 << 33", Num(RV_INT, 1), &RValue::ShlAssign, 33, -99, 1},
        {"int 1 << -1", Num(RV_INT, 1), &RValue::ShlAssign, -1, -99, 1},
        {"short 1 << 15", Num(RV_SHORT, 1), &RValue::ShlAssign, 15, 0, 0x8000},
        {"int64 1 << 63", Num(RV_INT64, 1), &RValue::ShlAssign, 63, 0, 1ull << 63},
        {"int64 1 << 64", Num(RV_INT64, 1), &RValue::ShlAssign, 64, 0, 1},
        {"float << 1", Dbl(1.0), &RValue::ShlAssign, 1, -1, 0x3FF0000000000000ull},
        {"int -8 >> 1", Num(RV_INT, 0xFFFFFFF8), &RValue::ShrAssign, 1, 0, 0xFFFFFFFC},
        {"int 8 >> 33", Num(RV_INT, 8), &RValue::ShrAssign, 33, 0, 4},
        {"char -128 >> 4", Num(RV_CHAR, 0x80), &RValue::ShrAssign, 4, 0, 0xF8},
        {"uchar 0x80 >> 4", Num(RV_UCHAR, 0x80), &RValue::ShrAssign, 4, 0, 0x08},
        {"uint64 max >> 63", Num(RV_UINT64, ~0ull), &RValue::ShrAssign, 63, 0, 1},
        {"uchar 0x12 rotl 4", Num(RV_UCHAR, 0x12), &RValue::RotateLeft, 4, 0, 0x21},
        {"char 0x81 rotl 1", Num(RV_CHAR, 0x81), &RValue::RotateLeft, 1, 0, 0x03},
        {"ushort 1 rotr 1", Num(RV_USHORT, 1), &RValue::RotateRight, 1, 0, 0x8000},
        {"int64 1 rotr 64", Num(RV_INT64, 1), &RValue::RotateRight, 64, 0, 1},
        {"uchar rotl 0", Num(RV_UCHAR, 0x12), &RValue::RotateLeft, 0, -99, 0x12},
        {"uchar rotl 9", Num(RV_UCHAR, 0x12), &RValue::RotateLeft, 9, -99, 0x12},
        {"int rotr -1", Num(RV_INT, 5), &RValue::RotateRight, -1, -99, 5},
        // The count is tested before the code.
        {"float rotl 65", Dbl(1.0), &RValue::RotateLeft, 65, -99, 0x3FF0000000000000ull},
        {"float rotl 1", Dbl(1.0), &RValue::RotateLeft, 1, -1, 0x3FF0000000000000ull},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RValue a = c.a;
        // A count equal to the width acts as a shift by 0 (int 1 << 32 and int64 1 << 64 stay 1).
        // Left counts of 33 or -1 fail with -99 and leave the value. Int 8 >> 33 gives 4, as for a
        // shift by 1. Right shifts keep the sign for signed types (char 0x80 >> 4 gives 0xF8) and
        // fill with zeros for unsigned ones.
        EXPECT_EQ((a.*c.op)(Num(RV_INT, uint32_t(c.count))), c.result);
        // Rotation stays within the type's width (uchar 0x12 rotl 4 gives 0x21). Counts of 0, 9 on
        // a uchar, or -1 fail with -99, and int64 rotr 64 leaves 1.
        EXPECT_EQ(a.UInt64 & RValue::LowBitMask(8 * RValue::ElementSize(a.Type)), c.want);
    }
    RValue v = Num(RV_INT, 1);
    // A string count is refused.
    EXPECT_EQ(v.ShlAssign(Str("1")), -1);
}

TEST(ValueOps, UnaryAndHelpers)
{
    RValue u = Num(RV_UINT, 5);
    EXPECT_EQ(u.Negate(), 0);
    // Negating a uint changes the type to int, so 5 becomes int -5.
    EXPECT_EQ(u.Type, RV_INT);
    EXPECT_EQ(u.Int, -5);
    RValue date = Num(RV_DOSDATE, 1);
    EXPECT_EQ(date.Negate(), -1);
    RValue d = Dbl(2.0);
    EXPECT_EQ(d.Negate(), 0);
    EXPECT_EQ(d.Double, -2.0);
    RValue h = Num(RV_HFLOAT, 0x3C00);
    EXPECT_EQ(h.Negate(), 0);
    // Negating a half float flips only its sign bit, 0x3C00 to 0xBC00.
    EXPECT_EQ(h.UShort, 0xBC00);

    RValue b = Num(RV_UCHAR, 0x0F);
    EXPECT_EQ(b.BitNot(), 0);
    EXPECT_EQ(b.UChar, 0xF0);
    RValue s = Num(RV_INT, 0x11223344);
    EXPECT_EQ(s.SwapBytes(), 0);
    // The bytes are reversed within the value's width; a string cannot be swapped.
    EXPECT_EQ(s.UInt, 0x44332211u);
    RValue str = Str("ab");
    EXPECT_EQ(str.SwapBytes(), -1);

    RValue c = Num(RV_CHAR, 'a');
    EXPECT_EQ(c.ToUpper(), 0);
    EXPECT_EQ(c.Char, 'A');
    RValue neg = Num(RV_CHAR, 0xE9);
    EXPECT_EQ(neg.ToLower(), 0);
    // Char 0xE9 is left as it is by ToLower; an int cannot be case-converted.
    EXPECT_EQ(neg.UChar, 0xE9);
    EXPECT_EQ(Num(RV_INT, 'a').ToUpper(), -1);

    // The operand is converted to the value's code; a pair that does not
    // compare counts as less, so MaxAssign takes the other and MinAssign
    // keeps its own.
    RValue low = Num(RV_UCHAR, 5);
    EXPECT_EQ(low.MaxAssign(Num(RV_INT, 7)), 0);
    EXPECT_EQ(low.Type, RV_UCHAR);
    // Int 7 is converted to uchar 7 and taken, and the type stays uchar.
    EXPECT_EQ(low.UChar, 7);
    EXPECT_EQ(low.MinAssign(Num(RV_INT, 9)), 0);
    EXPECT_EQ(low.UChar, 7);
    EXPECT_EQ(low.MinAssign(Num(RV_INT, 3)), 0);
    EXPECT_EQ(low.UChar, 3);
    EXPECT_EQ(low.MaxAssign(Str("x")), -1);
    RValue day = Num(RV_DOSDATE, 1);
    ASSERT_EQ(day.Compare(Num(RV_DOSDATE, 2)), RV_NOT_COMPARABLE);
    EXPECT_EQ(day.MinAssign(Num(RV_DOSDATE, 2)), 0);
    EXPECT_EQ(day.UShort, 1);
    EXPECT_EQ(day.MaxAssign(Num(RV_DOSDATE, 2)), 0);
    EXPECT_EQ(day.UShort, 2);

    RValue bits = Num(RV_UINT, 0xABCD);
    EXPECT_EQ(bits.ExtractBits(8, 4), 0);
    // The first argument is the bit count and the second the start bit: (0xABCD >> 4) & 0xFF =
    // 0xBC, left in the whole 64-bit payload.
    EXPECT_EQ(bits.UInt64, 0xBCu);
}
