// Random integer and floating expressions over every numeric type, run by
// the interpreter and, as one generated C++ file per batch, by the host
// compiler. The C++ side spells out the language's own rules (no integer
// promotion, the operand types of each operator, literal types, comparison
// types, conversions, shifts), so both must print the same lines. A second
// generator writes functions: reference parameters bound to array elements
// and members (also two to one element, beside the array they lie in, and
// handed down a recursion), array parameters, local structs in recursive
// calls and the sizes of structs and of arrays of them (packed on the C++
// side, as the language lays them out).
// ORVO_LANG_DIFF_SEED picks another seed, ORVO_LANG_DIFF_CASES a longer
// run, and ORVO_LANG_DIFF_KEEP a folder that keeps the generated sources.
#include "TestUtil.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/ROutputSink.h"
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <cinttypes>
#include <memory>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The numeric types of the language; the first ten are also its type codes,
// hfloat's code is 15.
enum {
    // Declaration order matters: IsInteger tests t <= TUInt64 and SignedOf steps back by one, so
    // each unsigned integer follows its signed twin, and all integers come before float, double
    // and hfloat.
    TChar,
    TUChar,
    TShort,
    TUShort,
    TInt,
    TUInt,
    TInt64,
    TUInt64,
    TFloat,
    TDouble,
    THFloat,
    // Sizes the tables below. Pick(TCount) picks any type, and Pick(TFloat) picks only the eight
    // integer types.
    TCount
};

// Indexed by the enum. These spellings build the variable names, such as vuint_2, and the casts
// written in the language's text.
const char *const kLangName[TCount] = {"char", "uchar", "short",  "ushort", "int",   "uint",
                                       "int64", "uint64", "float", "double", "hfloat"};
// The C++ type for each enum value. hfloat maps to the struct H that the prelude defines.
const char *const kCName[TCount] = {"int8_t",  "uint8_t",  "int16_t", "uint16_t",
                                    "int32_t", "uint32_t", "int64_t", "uint64_t",
                                    "float",   "double",   "H"};
// The width of each type. It masks random integer bits, bounds shift counts and gives the size the
// C++ side prints (kBits / 8, so hfloat prints 2).
const int kBits[TCount] = {8, 8, 16, 16, 32, 32, 64, 64, 32, 64, 16};

// Ranks types by the language's code rather than by enum order, so hfloat (15) ranks above double
// (9).
int Code(int t)
{
    return t == THFloat ? 15 : t;
}
// Returns the type with the higher code, and a when the codes are equal. For example,
// MaxCode(TFloat, THFloat) is THFloat because 15 > 8.
int MaxCode(int a, int b)
{
    return Code(a) >= Code(b) ? a : b;
}
// Returns the other member of the pair that MaxCode does not return, so MinCode and MaxCode
// together always give back both operands.
int MinCode(int a, int b)
{
    return Code(a) >= Code(b) ? b : a;
}

bool IsInteger(int t)
{
    return t <= TUInt64;
}
bool IsSignedInteger(int t)
{
    return t == TChar || t == TShort || t == TInt || t == TInt64;
}
// Maps an unsigned integer type to the signed one declared just before it (TUInt64 becomes
// TInt64). Signed and floating types pass through unchanged.
int SignedOf(int t)
{
    return IsInteger(t) && !IsSignedInteger(t) ? t - 1 : t;
}

// Type of + - * & | ^ (the larger code), of / and %, and of a comparison.
int LargerType(int a, int b)
{
    // There is no promotion: char + uchar is uchar, short + float is float, and float + hfloat is
    // hfloat, because hfloat has the higher code.
    return MaxCode(a, b);
}
// Any floating operand wins by the rank double, float, hfloat rather than by code. Between
// integers, the wider type takes the signedness of the narrower one when that one is signed. For
// example, char / uint and uint / char both give int.
int ArithmeticType(int a, int b)
{
    if (a == TDouble || b == TDouble)
        return TDouble;
    if (a == TFloat || b == TFloat)
        return TFloat;
    if (a == THFloat || b == THFloat)
        return THFloat;
    // low is the lower-coded operand, whose signedness decides the case below.
    int low = MinCode(a, b), high = MaxCode(a, b);
    return IsSignedInteger(low) ? SignedOf(high) : high;
}
// -1: not comparable (a signed integer with an hfloat).
int CompareType(int a, int b)
{
    // An unsigned or floating lower type, or a float or double higher type, compares in the higher
    // type. Otherwise a signed lower type compares in the signed form of the higher one: int
    // against uint64 compares as int64, and uchar against int compares as int.
    int low = MinCode(a, b), high = MaxCode(a, b);
    if (!IsSignedInteger(low) || high == TFloat || high == TDouble)
        return high;
    // A signed integer against an hfloat has no comparison type. The comparison case in Make turns
    // the hfloat into a double and asks again.
    return high == THFloat ? -1 : SignedOf(high);
}

// The C++ side: the conversions and operators as the language defines them.
const char *const kPrelude = R"CPP(
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <cstring>
template <class T> constexpr bool Int = std::is_integral_v<T>;
// hfloat: IEEE 754 half precision. A double is encoded from its high 32
// bits only, rounding by the highest dropped bit; NaN is 0xFE00.
struct H { uint16_t bits; };
static H enc(double value)
{
    uint64_t all;
    std::memcpy(&all, &value, 8);
    uint32_t high = uint32_t(all >> 32);
    uint16_t sign = uint16_t((high >> 16) & 0x8000);
    int exponent = int((high >> 20) & 0x7FF);
    uint32_t fraction = high & 0xFFFFF;
    if (exponent == 0)
        return {sign};
    if (exponent == 0x7FF)
        return {uint16_t(fraction == 0 && uint32_t(all) == 0 ? (sign | 0x7C00) : 0xFE00)};
    int e = exponent - 1023 + 15;
    if (e >= 31)
        return {uint16_t(sign | 0x7C00)};
    if (e < -10)
        return {sign};
    if (e <= 0) {
        uint32_t full = fraction | 0x100000;
        int shift = 11 - e;
        return {uint16_t(sign | ((full >> shift) + ((full >> (shift - 1)) & 1)))};
    }
    uint32_t h = (uint32_t(e) << 10) | (fraction >> 10);
    h += (fraction >> 9) & 1;
    return {uint16_t(sign | h)};
}
static double dec(H h)
{
    int sign = h.bits >> 15, exponent = (h.bits >> 10) & 31, fraction = h.bits & 1023;
    double value;
    if (exponent == 31) {
        if (fraction) {
            uint64_t nan = 0xFFF8000000000000ull;
            std::memcpy(&value, &nan, 8);
            return value;
        }
        value = INFINITY;
    } else if (exponent == 0) {
        value = std::ldexp(double(fraction), -24);
    } else {
        value = std::ldexp(double(fraction | 1024), exponent - 25);
    }
    return sign ? -value : value;
}
static int64_t Trunc32(double d)
{
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return INT32_MIN;
    return (int32_t)d;
}
static int64_t Trunc64(double d)
{
    if (!(d > -9223372036854777856.0 && d < 9223372036854775808.0))
        return INT64_MIN;
    return (int64_t)d;
}
template <class To, class From> static To cv(From x)
{
    if constexpr (std::is_same_v<From, H> && std::is_same_v<To, H>) {
        return x;
    } else if constexpr (std::is_same_v<To, H>) {
        return enc((double)x);
    } else if constexpr (std::is_same_v<From, H>) {
        return cv<To>(dec(x));
    } else if constexpr (Int<From>) {
        return (To)x;
    } else {
        double d = (double)x;
        if constexpr (!Int<To>)
            return (To)d;
        else if constexpr (sizeof(To) <= 2 || std::is_same_v<To, int32_t>)
            return (To)(uint64_t)Trunc32(d);
        else if constexpr (std::is_same_v<To, uint32_t>)
            return (To)(uint64_t)Trunc64(d);
        else if constexpr (std::is_same_v<To, int64_t>)
            return (To)Trunc64(d);
        else if (d < 9223372036854775808.0 || d != d) // NaN: the int64 minimum
            return (To)(uint64_t)Trunc64(d);
        else
            return (To)((uint64_t)Trunc64(d - 9223372036854775808.0) + 0x8000000000000000ull);
    }
}
template <class T> static T add(T a, T b) { if constexpr (Int<T>) return (T)((uint64_t)a + (uint64_t)b); else return a + b; }
template <class T> static T sub(T a, T b) { if constexpr (Int<T>) return (T)((uint64_t)a - (uint64_t)b); else return a - b; }
template <class T> static T mul(T a, T b) { if constexpr (Int<T>) return (T)((uint64_t)a * (uint64_t)b); else return a * b; }
// hfloat computes in double and encodes the result.
static H add(H a, H b) { return enc(dec(a) + dec(b)); }
static H sub(H a, H b) { return enc(dec(a) - dec(b)); }
static H mul(H a, H b) { return enc(dec(a) * dec(b)); }
static H dvd(H a, H b) { return enc(dec(a) / dec(b)); }
static H mod(H a, H b) { return enc(std::fmod(dec(a), dec(b))); }
static H neg(H a) { return enc(-dec(a)); }
static int cmp(H a, H b) { double x = dec(a), y = dec(b); return x < y ? -1 : x > y ? 1 : 0; }
static bool truth(H a) { double x = dec(a); return x < 0 || x > 0; }
template <class T> static T dvd(T a, T b)
{
    if constexpr (Int<T>) {
        if (std::is_signed_v<T> && b == (T)-1)
            return (T)(0 - (uint64_t)a);
        return (T)(a / b);
    } else {
        return a / b;
    }
}
template <class T> static T mod(T a, T b)
{
    if constexpr (Int<T>) {
        if (std::is_signed_v<T> && b == (T)-1)
            return 0;
        return (T)(a % b);
    } else {
        return std::fmod(a, b);
    }
}
template <class T> static T shl(T a, int n)
{
    if constexpr (sizeof(T) <= 2)
        return (T)(uint32_t)((uint32_t)(int32_t)a << n);
    else if constexpr (sizeof(T) == 4)
        return (T)((uint32_t)a << (n & 31));
    else
        return (T)((uint64_t)a << (n & 63));
}
template <class T> static T shr(T a, int n)
{
    if constexpr (sizeof(T) == 8)
        return (T)(a >> (n & 63));
    else if constexpr (std::is_signed_v<T>)
        return (T)((int32_t)a >> (n & 31));
    else
        return (T)((uint32_t)a >> (n & 31));
}
template <class T> static T neg(T a) { if constexpr (Int<T>) return (T)(0 - (uint64_t)a); else return -a; }
template <class T> static int cmp(T a, T b) { return a < b ? -1 : a > b ? 1 : 0; }
template <class T> static bool truth(T a) { if constexpr (Int<T>) return a != 0; else return a < 0 || a > 0; }
)CPP";

// One generated expression, written once for each side.
struct Expr
{
    // The expression in the language's syntax, fully parenthesised so that precedence never
    // matters.
    std::string Lang;
    // The same expression written with the prelude's helpers, with each operand converted
    // explicitly to the operator's type.
    std::string C;
    // The enum type the language gives the result. It decides the conversions a parent wraps
    // around this expression and the format it is printed with.
    int Type;
};

// Produces random values, variable declarations and expression trees from one seeded engine.
// Declare must run before Make, because Variable picks names from the range Declare set up.
class Generator
{
public:
    // A fixed seed replays the same sequence of picks, and so the same programs.
    explicit Generator(uint64_t seed) : Random(seed) {}

    // Returns 0..n-1 by taking the engine's output modulo n. n must be positive.
    int Pick(int n) { return int(Random() % uint64_t(n)); }
    // True for percent out of the 100 values Pick can return.
    bool Chance(int percent) { return Pick(100) < percent; }

    // Bits of a value of an integer type, or a float or double that the
    // text of both sides spells exactly.
    struct Value
    {
        // The enum type the value belongs to.
        int Type;
        // Used only for integer types, masked to the type's width.
        uint64_t Bits;
        // Used only for float, double and hfloat.
        double Real;
    };
    // An integer takes one of four shapes: small, small negative, an edge (only the sign bit, or
    // all ones), or full random bits. For example, TShort in case 1 with bits & 0xff = 5 becomes
    // 0xFFFF...FFFB, and the mask cuts that to 0xFFFB.
    Value RandomValue(int type)
    {
        Value v{type, 0, 0};
        if (IsInteger(type)) {
            uint64_t bits = Random();
            switch (Pick(4)) {
            case 0:
                bits &= 0xff; // small
                break;
            case 1:
                // Two's complement of a value up to 255. The mask at the end keeps the low bits,
                // so each type sees it as its own negative or large unsigned pattern.
                bits = uint64_t(-int64_t(bits & 0xff)); // small negative
                break;
            case 2:
                // For uchar, this is 0x80 or 0xFF after masking. For int64, it is the minimum or
                // -1.
                bits = Pick(2) ? (uint64_t(1) << (kBits[type] - 1)) : ~uint64_t(0); // edges
                break;
            default:
                break;
            }
            // 64-bit types skip the mask because shifting 1 by 64 is undefined.
            v.Bits = kBits[type] == 64 ? bits : bits & ((uint64_t(1) << kBits[type]) - 1);
        } else {
            // Eighths (float) or 1024ths (double): exact in text and binary.
            // Quarters within 500 for hfloat, whose 11 bits hold them.
            v.Real = type == TFloat    ? double(int64_t(Random() % 16001) - 8000) / 8
                     : type == THFloat ? double(int64_t(Random() % 4001) - 2000) / 4
                                       : double(int64_t(Random() % 2000000001) - 1000000000) / 1024;
        }
        // Only the field that matches the type has been filled; the other stays zero.
        return v;
    }
    // The language's literal that gives the value when assigned to its type.
    static std::string LangInit(const Value &v)
    {
        // The buffer is large enough for the widest double: up to 1e9/1024 with ten decimals.
        char text[64];
        // Three decimals hold an eighth exactly (for example -3.125f). Ten decimals hold a 1024th
        // exactly. hfloat gets a suffix-free decimal that is assigned to it.
        if (v.Type == TFloat)
            snprintf(text, sizeof text, "%.3ff", v.Real);
        else if (v.Type == TDouble || v.Type == THFloat)
            snprintf(text, sizeof text, "%.10f", v.Real);
        else
            snprintf(text, sizeof text, "0x%" PRIX64 "%s", v.Bits, kBits[v.Type] == 64 ? "L" : "");
        return text;
    }
    // Gives the same value as LangInit for the C++ initialiser.
    static std::string CValue(const Value &v)
    {
        char text[64];
        // float and double use the same text as LangInit.
        if (v.Type == TFloat)
            snprintf(text, sizeof text, "%.3ff", v.Real);
        else if (v.Type == TDouble)
            snprintf(text, sizeof text, "%.10f", v.Real);
        else if (v.Type == THFloat)
            snprintf(text, sizeof text, "enc(%.10f)", v.Real);
        else
            snprintf(text, sizeof text, "(%s)0x%" PRIX64 "ull", kCName[v.Type], v.Bits);
        return text;
    }

    std::vector<std::string> Variables; // names per type, declared first
    // Both strings only grow. The expression test clears them before each Declare.
    std::string LangDeclarations, CDeclarations;
    // Declares perType variables of every type, named v<type>_<k>, with the same starting value on
    // both sides. Declare(3) gives 33 names, from vchar_0 to vhfloat_2.
    void Declare(int perType)
    {
        for (int t = 0; t < TCount; ++t)
            for (int k = 0; k < perType; ++k) {
                Value v = RandomValue(t);
                std::string name = std::string("v") + kLangName[t] + "_" + std::to_string(k);
                LangDeclarations += std::string(kLangName[t]) + " " + name + " = " + LangInit(v) + ";\n";
                // The C++ variables are static at file scope, ahead of main.
                CDeclarations += std::string("static ") + kCName[t] + " " + name + " = " + CValue(v) + ";\n";
            }
        // Variable picks indices below this count, so Declare must run before Variable does.
        VariablesPerType = perType;
    }

    // The name is the same on both sides, so Lang and C are identical text.
    Expr Variable(int type)
    {
        std::string name = std::string("v") + kLangName[type] + "_" +
                           std::to_string(Pick(VariablesPerType));
        return {name, name, type};
    }
    // A literal in the program text, typed by its value and suffixes.
    Expr Literal(bool integerOnly)
    {
        if (!integerOnly && Chance(25)) {
            // Pick(20001) - 10000 spans -10000..10000, and dividing by 4 gives steps of 0.25,
            // which "%.2f" prints exactly.
            double value = double(Pick(20001) - 10000) / 4;
            char text[64];
            // Negative ones in parentheses: "- -1.5" must not scan as "--".
            snprintf(text, sizeof text, Chance(50) ? "(%.2ff)" : "(%.2f)", value);
            // The text ends in "f)" for a float and in a digit and ")" for a double, so the
            // second-last character decides the type.
            return {text, text, text[strlen(text) - 2] == 'f' ? TFloat : TDouble};
        }
        static const uint64_t kMagnitudes[] = {0xff, 0x7fffffff, 0xffffffff, 0x7fffffffffffffff,
                                               ~uint64_t(0)};
        // The magnitudes let the value reach the byte range, 31 bits, 32 bits, 63 bits or the full
        // 64 bits.
        uint64_t value = Random() & kMagnitudes[Pick(5)];
        bool unsignedSuffix = Chance(15), longSuffix = Chance(15);
        // L, or a value past 32 bits, makes a 64-bit literal. For example, 0x100000000 with no
        // suffix is int64.
        bool wide = longSuffix || value > 0xffffffffull;
        // 0x80000000 without a suffix is uint, 0x8000000000000000 is uint64, and any u suffix
        // forces the unsigned type of the chosen width.
        bool isUnsigned = unsignedSuffix || (!wide && value >= 0x80000000ull) ||
                          value >= 0x8000000000000000ull;
        int type = wide ? (isUnsigned ? TUInt64 : TInt64) : (isUnsigned ? TUInt : TInt);
        char text[64];
        // Decimal or hex at random, so both spellings are checked for the same type rule.
        snprintf(text, sizeof text, Chance(50) ? "%" PRIu64 "%s%s" : "0x%" PRIx64 "%s%s", value,
                 unsignedSuffix ? "u" : "", longSuffix ? "L" : "");
        char c[96];
        snprintf(c, sizeof c, "((%s)0x%" PRIx64 "ull)", kCName[type], value);
        return {text, c, type};
    }
    // A literal 30% of the time; otherwise a declared variable. Pick(TFloat) limits the variable
    // to the eight integer types.
    Expr Leaf(bool integerOnly)
    {
        if (Chance(30))
            return Literal(integerOnly);
        return Variable(integerOnly ? Pick(TFloat) : Pick(TCount));
    }
    // A divisor that no conversion turns into zero.
    Expr Divisor()
    {
        int type = Pick(TCount);
        int64_t value = Pick(100) + 1;
        if (Chance(40) && type != TUChar && type != TUShort && type != TUInt && type != TUInt64)
            value = -value;
        char text[64];
        snprintf(text, sizeof text, "%" PRId64, value < 0 ? -value : value);
        // The language writes a cast of the literal with any minus sign inside it. For example,
        // short -7 becomes "((short)-7)" in the language and "cv<int16_t>((int64_t)-7)" in C++.
        std::string lang = std::string("(") + kLangName[type] + ")" + (value < 0 ? "-" : "") + text;
        std::string c = std::string("cv<") + kCName[type] + ">((int64_t)" + std::to_string(value) + ")";
        return {"(" + lang + ")", c, type};
    }

    // Wraps the C++ text in the prelude's language-defined conversion to type.
    static std::string Cv(int type, const Expr &e)
    {
        return std::string("cv<") + kCName[type] + ">(" + e.C + ")";
    }

    // depth caps the nesting. A leaf comes at depth 0 or by a 20% chance. The loop repeats only
    // when / or % gives a floating type where an integer one is required.
    Expr Make(int depth, bool integerOnly)
    {
        if (depth <= 0 || Chance(20))
            return Leaf(integerOnly);
        for (;;) {
            // Eighteen values weight the operators: + gets two slots, - and * one each, / and %
            // two, the bit operators two, comparisons two, casts two, and ?: the last value.
            int op = Pick(18);
            switch (op) {
            case 0:
            case 1:
            case 2:
            case 3: { // + - *
                // The fourth entry repeats + so that op indexes these tables directly.
                static const char *const kSign[] = {"+", "-", "*", "+"};
                static const char *const kFn[] = {"add", "sub", "mul", "add"};
                Expr l = Make(depth - 1, integerOnly), r = Make(depth - 1, integerOnly);
                // Both operands convert to t first, and add, sub and mul then wrap through uint64,
                // so overflow matches the language's wraparound.
                int t = LargerType(l.Type, r.Type);
                return {"(" + l.Lang + " " + kSign[op] + " " + r.Lang + ")",
                        std::string(kFn[op]) + "(" + Cv(t, l) + ", " + Cv(t, r) + ")",
                        t};
            }
            case 4:
            case 5: { // / %
                // The right side is always a Divisor, a nonzero constant.
                Expr l = Make(depth - 1, integerOnly), r = Divisor();
                int t = ArithmeticType(l.Type, r.Type);
                // For example, a char left operand with a float divisor gives float, which an
                // integer-only context cannot use, so another operator is drawn.
                if (integerOnly && !IsInteger(t))
                    continue;
                return {"(" + l.Lang + (op == 4 ? " / " : " % ") + r.Lang + ")",
                        std::string(op == 4 ? "dvd" : "mod") + "(" + Cv(t, l) +
                            ", " + Cv(t, r) + ")",
                        t};
            }
            case 6:
            case 7: { // & | ^
                static const char *const kSign[] = {"&", "|", "^"};
                int which = Pick(3);
                // Both operands are integer-only, so t is an integer type. The outer cast undoes
                // C++'s promotion of narrow operands to int.
                Expr l = Make(depth - 1, true), r = Make(depth - 1, true);
                int t = LargerType(l.Type, r.Type);
                return {"(" + l.Lang + " " + kSign[which] + " " + r.Lang + ")",
                        "(" + std::string(kCName[t]) + ")(" + Cv(t, l) + " " + kSign[which] + " " +
                            Cv(t, r) + ")",
                        t};
            }
            case 8: { // << >>
                Expr l = Make(depth - 1, true);
                // The count runs from 0 up to the full width inclusive. shl and shr in the prelude
                // widen narrow types or mask the count to the width. The result keeps the left
                // operand's type.
                int count = Pick(kBits[l.Type] + 1);
                bool left = Chance(50);
                return {"(" + l.Lang + (left ? " << " : " >> ") + std::to_string(count) + ")",
                        std::string(left ? "shl" : "shr") + "<" + kCName[l.Type] + ">(" + l.C +
                            ", " + std::to_string(count) + ")",
                        l.Type};
            }
            case 9:
            case 10: { // comparisons
                static const char *const kSign[] = {"<", ">", "<=", ">=", "==", "!="};
                static const char *const kTest[] = {"< 0", "> 0", "<= 0", ">= 0", "== 0", "!= 0"};
                int which = Pick(6);
                // The operands may be of any type, and the result is always int.
                Expr l = Make(depth - 1, false), r = Make(depth - 1, false);
                int t = CompareType(l.Type, r.Type);
                if (t < 0) {
                    // A signed integer does not compare with an hfloat.
                    Expr &h = l.Type == THFloat ? l : r;
                    // The hfloat side becomes a double. The second CompareType call then returns
                    // TDouble, because a double as the higher type always compares in itself.
                    h = {"((double)" + h.Lang + ")", Cv(TDouble, h), TDouble};
                    t = CompareType(l.Type, r.Type);
                }
                return {"(" + l.Lang + " " + kSign[which] + " " + r.Lang + ")",
                        "(int32_t)(cmp(" + Cv(t, l) + ", " +
                            Cv(t, r) + ") " + kTest[which] + ")",
                        TInt};
            }
            case 11: { // && ||
                bool both = Chance(50);
                // The operands are not converted. truth treats a floating NaN as false, because it
                // only tests < 0 or > 0. C++'s && and || skip the right side the same way.
                Expr l = Make(depth - 1, false), r = Make(depth - 1, false);
                return {"(" + l.Lang + (both ? " && " : " || ") + r.Lang + ")",
                        "(int32_t)(truth(" + l.C + ")" + (both ? " && " : " || ") + "truth(" + r.C +
                            "))",
                        TInt};
            }
            case 12: { // unary minus
                // The result is the signed form of the operand's type. For example, -(uint)5 is
                // computed as neg(cv<int32_t>(...)), which gives int.
                Expr e = Make(depth - 1, integerOnly);
                int t = SignedOf(e.Type);
                return {"(-" + e.Lang + ")", "neg(" + Cv(t, e) + ")",
                        t};
            }
            case 13: { // ~
                // Only integers. The cast back to the operand's type undoes promotion for char and
                // short.
                Expr e = Make(depth - 1, true);
                return {"(~" + e.Lang + ")", "(" + std::string(kCName[e.Type]) + ")~" + e.C, e.Type};
            }
            case 14: { // !
                Expr e = Make(depth - 1, false);
                return {"(!" + e.Lang + ")", "(int32_t)!truth(" + e.C + ")", TInt};
            }
            case 15:
            case 16: { // cast
                // An integer-only context casts only to integer types, but the operand being cast
                // may be of any type.
                int t = integerOnly ? Pick(TFloat) : Pick(TCount);
                Expr e = Make(depth - 1, false);
                return {"((" + std::string(kLangName[t]) + ")" + e.Lang + ")", Cv(t, e), t};
            }
            default: { // ?: with both branches of one type
                // The condition may be of any type and is tested with truth. b is cast to a's type
                // when they differ, so both sides agree on a's type.
                Expr c = Make(depth - 1, false), a = Make(depth - 1, integerOnly),
                     b = Make(depth - 1, integerOnly);
                if (b.Type != a.Type)
                    b = {"((" + std::string(kLangName[a.Type]) + ")" + b.Lang + ")", Cv(a.Type, b),
                         a.Type};
                return {"(" + c.Lang + " ? " + a.Lang + " : " + b.Lang + ")",
                        "(truth(" + c.C + ") ? " + a.C + " : " + b.C + ")", a.Type};
            }
            }
        }
    }

    // Every pick draws from this one engine, so the order of calls fixes the output for a seed.
    std::mt19937_64 Random;
    // Stays 1 until Declare sets the real count.
    int VariablesPerType = 1;
};

// The line each side prints for a value of the type: its size, then the
// value as a 64-bit integer, a float or a double.
std::string LangPrint(const Expr &e)
{
    // Integers print as 64-bit signed or unsigned. double prints with 17 significant digits; float
    // and hfloat print with 9.
    const char *format = IsInteger(e.Type) ? (IsSignedInteger(e.Type) ? "%Ld" : "%Lu")
                                           : (e.Type == TDouble ? "%.17lg" : "%.9g");
    // The line starts with sizeof of the expression, so the language's size for the result type is
    // checked against kBits / 8.
    return std::string("Printf(\"%Ld ") + format + "\\n\", sizeof(" + e.Lang + "), " + e.Lang + ");\n";
}
// Prints the same line with the size as a constant. Integers go through long long, and floating
// values go through double.
std::string CPrint(const Expr &e)
{
    // For example, hfloat gives "2" and int64 gives "8".
    std::string size = std::to_string(kBits[e.Type] / 8);
    if (IsInteger(e.Type))
        return IsSignedInteger(e.Type)
                   ? "printf(\"" + size + " %lld\\n\", (long long)(" + e.C + "));\n"
                   : "printf(\"" + size + " %llu\\n\", (unsigned long long)(" + e.C + "));\n";
    if (e.Type == THFloat)
        return "printf(\"" + size + " %.9g\\n\", (double)(float)dec(" + e.C + "));\n";
    return e.Type == TFloat ? "printf(\"" + size + " %.9g\\n\", (double)(" + e.C + "));\n"
                            : "printf(\"" + size + " %.17g\\n\", (double)(" + e.C + "));\n";
}

// Collects every text the interpreter writes into one string. The other arguments of LogOutput are
// ignored.
struct OutputLines : ROutputSink
{
    QString Text;
    void LogOutput(const QString &text, int, bool, int, bool) override { Text += text; }
};

// Returns the first of g++, c++ or gcc found on the PATH, or an empty string, which the tests
// treat as a reason to skip.
QString HostCompiler()
{
    for (const char *name : {"g++", "c++", "gcc"}) {
        QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

// Base 0 accepts decimal, 0x hex and leading-zero octal. A variable that is unset or does not
// parse gives the fallback.
uint64_t EnvNumber(const char *name, uint64_t fallback)
{
    bool ok = false;
    uint64_t value = qEnvironmentVariable(name).toULongLong(&ok, 0);
    return ok ? value : fallback;
}

// One generated program: the language's text, the C++ text and what each
// line prints, for messages.
struct DiffBatch
{
    std::string Lang, C;
    std::vector<std::string> Texts;
};

// Runs every batch in the interpreter and, compiled by the host compiler, as
// C++; the lines must agree.
void RunBatches(std::vector<DiffBatch> &made, uint64_t seed, const char *stem)
{
    const QString compiler = HostCompiler();
    InstallLanguageBuiltins();
    orvotest::TempDir temp;
    const QString keep = qEnvironmentVariable("ORVO_LANG_DIFF_KEEP");
    // A kept folder is used as it is, and the names depend only on stem and number, so a later run
    // overwrites the earlier files.
    const QString folder = keep.isEmpty() ? temp.path() : keep;
    auto file = [&](const QString &name) { return folder + QLatin1Char('/') + name; };
    // The batches are written first; a few compile ahead while the
    // language runs the batch before them.
    struct Batch
    {
        QString Script, Source, Program;
        std::vector<std::string> Texts;
        std::unique_ptr<QProcess> Build;
    };
    std::vector<Batch> batches;
    for (DiffBatch &m : made) {
        Batch b;
        const int number = int(batches.size());
        const QString name = QString::fromLatin1(stem) + QString::number(number);
        // The language script, the C++ source and the built program share one base name per batch.
        b.Script = file(name + QStringLiteral(".1sc"));
        b.Program = file(name);
        b.Source = file(name + QStringLiteral(".cpp"));
        b.Texts = std::move(m.Texts);
        ASSERT_TRUE(orvotest::WriteBytes(b.Script, QByteArray::fromStdString(m.Lang)));
        ASSERT_TRUE(orvotest::WriteBytes(b.Source, QByteArray::fromStdString(m.C)));
        batches.push_back(std::move(b));
    }
    // The most builds that run at the same time.
    const size_t ahead = 3;
    // Numbers past the end are ignored. Each build's QProcess lives in its batch until that batch
    // is checked. -ffp-contract=off keeps the compiler from fusing a multiply and an add, so each
    // floating step rounds on its own.
    auto startBuild = [&](size_t number) {
        if (number >= batches.size())
            return;
        Batch &b = batches[number];
        b.Build = std::make_unique<QProcess>();
        b.Build->start(compiler, {QStringLiteral("-std=c++17"), QStringLiteral("-O0"),
                                  QStringLiteral("-w"), QStringLiteral("-ffp-contract=off"),
                                  QStringLiteral("-x"), QStringLiteral("c++"), b.Source,
                                  QStringLiteral("-o"), b.Program, QStringLiteral("-lm")});
    };
    // Starts builds 0, 1 and 2.
    for (size_t number = 0; number < ahead; ++number)
        startBuild(number);

    int mismatches = 0;
    for (size_t number = 0; number < batches.size(); ++number) {
        Batch &b = batches[number];
        // Batch 0 skips this because build 2 has already started. From batch 1 on, build number +
        // 2 starts here; for example, build 3 starts while batch 1 runs.
        if (number > 0)
            startBuild(number + ahead - 1);
        OutputLines sink;
        // The sink is installed only for this run and removed right after.
        ROutputSink::Install(&sink);
        RCompile compile;
        int compiled = compile.Compile(b.Script, RUN_SCRIPT, b.Script, nullptr, nullptr, 0, 0, 0,
                                       {}, 0, 0, false, 0);
        // A nonzero compile result stands in for the run result, so a script that fails to compile
        // fails the next check with the last 400 characters of output.
        int result = compiled == 0 ? compile.Run() : compiled;
        ROutputSink::Install(nullptr);
        ASSERT_EQ(result, 0) << "seed " << seed << " batch " << number << ": "
                             << sink.Text.right(400).toStdString();

        // A slow run of the language can let the build's end be seen while
        // it ran: the process has finished already and there is nothing to
        // wait for.
        if (b.Build->state() != QProcess::NotRunning)
            ASSERT_TRUE(b.Build->waitForFinished(300000))
                << "batch " << number << ": " << b.Build->errorString().toStdString();
        // Reports the compiler path when the process could not be launched at all.
        ASSERT_NE(b.Build->error(), QProcess::FailedToStart) << compiler.toStdString();
        ASSERT_EQ(b.Build->exitStatus(), QProcess::NormalExit)
            << b.Build->readAllStandardError().toStdString();
        ASSERT_EQ(b.Build->exitCode(), 0) << b.Build->readAllStandardError().toStdString();
        // Runs the program just built. A hang or a nonzero exit fails the batch.
        QProcess run;
        run.start(b.Program, {});
        ASSERT_TRUE(run.waitForFinished(60000));
        ASSERT_EQ(run.exitCode(), 0);
        // Both outputs end with a newline, so each split leaves one empty piece at the end and the
        // sizes still match.
        const QStringList expected =
            QString::fromUtf8(run.readAllStandardOutput()).split(QLatin1Char('\n'));
        const QStringList actual = sink.Text.split(QLatin1Char('\n'));
        EXPECT_EQ(actual.size(), expected.size()) << "seed " << seed << " batch " << number;
        // At most ten mismatches are reported over all batches. A line missing on one side
        // compares as an empty string.
        for (size_t i = 0; i < b.Texts.size() && mismatches < 10; ++i) {
            QString want = int(i) < expected.size() ? expected[int(i)] : QString();
            QString got = int(i) < actual.size() ? actual[int(i)] : QString();
            if (want != got) {
                ++mismatches;
                ADD_FAILURE() << "seed " << seed << " batch " << number << " line " << i << ": "
                              << b.Texts[i] << "\n  language: " << got.toStdString()
                              << "\n  C++:      " << want.toStdString();
            }
        }
    }
}

// The default 3000 cases make three batches of 1000, each with fresh declarations and expressions
// of depth 1 to 4.
TEST(LangDifferential, RandomExpressionsAgreeWithTheHostCompiler)
{
    if (HostCompiler().isEmpty())
        GTEST_SKIP() << "no C++ compiler (g++, c++ or gcc) on the PATH";
    const uint64_t seed = EnvNumber("ORVO_LANG_DIFF_SEED", 20261215);
    const uint64_t cases = EnvNumber("ORVO_LANG_DIFF_CASES", 3000);
    const uint64_t perBatch = 1000;
    Generator generator(seed);
    std::vector<DiffBatch> batches;
    for (uint64_t done = 0; done < cases; done += perBatch) {
        DiffBatch b;
        // Declare only appends, so each batch starts from empty strings.
        generator.LangDeclarations.clear();
        generator.CDeclarations.clear();
        generator.Declare(3);
        b.Lang = generator.LangDeclarations;
        // The C++ program is the prelude, then the static variables, then main with one printf per
        // expression.
        b.C = std::string(kPrelude) + generator.CDeclarations + "int main()\n{\n";
        // The last batch stops early when cases is not a multiple of perBatch.
        for (uint64_t i = 0; i < perBatch && done + i < cases; ++i) {
            Expr e = generator.Make(1 + generator.Pick(4), false);
            b.Texts.push_back(e.Lang);
            b.Lang += LangPrint(e);
            b.C += CPrint(e);
        }
        b.C += "return 0;\n}\n";
        batches.push_back(std::move(b));
    }
    RunBatches(batches, seed, "batch");
}

// ---------------------------------------------------------------- functions

// One case of the function generator: a struct, functions that take an
// element type T by reference and in arrays, a recursive function with
// local structs, and the calls and prints that use them.
class FunctionCaseWriter
{
public:
    // K is the case number, appended to every type, function and variable name so that the cases
    // of one batch do not clash. G and Out must outlive the writer.
    FunctionCaseWriter(Generator &g, int number, DiffBatch &out)
        : G(g), K(std::to_string(number)), Out(out)
    {}

    // Writes the types, then the functions, variables, calls and prints. Every Call, Print and
    // Size line goes to both sides in the same order, so the i-th printed lines must match.
    void Write()
    {
        // Types of the case: T for references and arrays (no hfloat: its
        // operators have no C++ counterpart here), others for the members.
        T = G.Pick(TFloat + 2); // every integer type, float and double
        // Chooses the integer or floating form of the small values below.
        const bool floating = !IsInteger(T);
        const char *tl = kLangName[T];
        const char *tc = kCName[T];
        const std::string s = "S" + K, in = "In" + K, un = "Un" + K;

        // A nested struct and a union. The C++ side declares each type twice:
        // as written, for the references (a packed member binds none), and
        // packed, for the sizes (the language lays members out unpadded).
        std::string langTypes, cTypes, cPacked;
        // Whether the struct gets a nested struct member and a union member.
        const bool withInner = G.Chance(40), withUnion = G.Chance(30);
        // Writes one type three times: for the language, as plain C++, and as a packed C++ copy
        // named with a P suffix.
        auto declare = [&](const char *kind, const std::string &name, const std::string &fields,
                           const std::string &cFields, const std::string &cPackedFields) {
            langTypes += std::string(kind) + " " + name + " {\n" + fields + "};\n";
            cTypes += std::string(kind) + " " + name + " {\n" + cFields + "};\n";
            cPacked += std::string(kind) + " " + name + "P {\n" + cPackedFields + "};\n";
        };
        if (withInner) {
            // Fields replaces CFields, so the declare right after it must read CFields before the
            // next Fields call.
            std::string fields = Fields(1 + G.Pick(3), "i");
            declare("struct", in, fields, CFields, CFields);
        }
        if (withUnion) {
            std::string fields = Fields(2 + G.Pick(2), "u");
            declare("union", un, fields, CFields, CFields);
        }
        // The struct always has m0 and m1[3] of type T, then up to two random members. The Fields
        // call here runs before the next line reads CFields.
        std::string fields =
            std::string("  ") + tl + " m0;\n  " + tl + " m1[3];\n" + Fields(G.Pick(3), "x");
        std::string cFields = std::string("  ") + tc + " m0;\n  " + tc + " m1[3];\n" + CFields;
        std::string cPackedFields = cFields;
        // The packed copy nests the packed inner types, so its size adds up the members with no
        // padding at any level.
        if (withInner) {
            fields += "  local " + in + " nest;\n";
            cFields += "  " + in + " nest;\n";
            cPackedFields += "  " + in + "P nest;\n";
        }
        if (withUnion) {
            fields += "  local " + un + " uni;\n";
            cFields += "  " + un + " uni;\n";
            cPackedFields += "  " + un + "P uni;\n";
        }
        declare("struct", s, fields, cFields, cPackedFields);
        Out.Lang += langTypes;
        // The plain types come first and the packed copies follow inside pack(push, 1), so only
        // the P types are packed.
        CTop += cTypes + "#pragma pack(push, 1)\n" + cPacked + "#pragma pack(pop)\n";

        // The functions.
        static const char *const kSign[] = {"+", "-", "*"};
        static const char *const kFn[] = {"add", "sub", "mul"};
        // refOp is shared by Ref and Moves; sumOp is used by Sum.
        const int refOp = G.Pick(3), sumOp = G.Pick(3);
        const std::string t = tl, c = tc;
        // The C++ side uses the wrapping helpers, so integer overflow agrees with the language.
        Out.Lang +=
            "void Ref" + K + "(" + t + " &x, " + t + " d) { x = x " + kSign[refOp] + " d; }\n";
        CTop += "static void Ref" + K + "(" + c + " &x, " + c + " d) { x = " + kFn[refOp] +
                "(x, d); }\n";
        // A reference handed on, and the element read back in between.
        Out.Lang += "void Pass" + K + "(" + t + " &x, " + t + " d) { Ref" + K + "(x, d); Ref" + K +
                    "(x, x); }\n";
        CTop += "static void Pass" + K + "(" + c + " &x, " + c + " d) { Ref" + K + "(x, d); Ref" +
                K + "(x, x); }\n";
        // Returns the sum of the old elements and changes each element by d afterwards. The
        // language declares i before the loop.
        Out.Lang += t + " Sum" + K + "(" + t + " a[], int n, " + t + " d) { int i; " + t +
                    " s = 0; for (i = 0; i < n; i++) { s = s + a[i]; a[i] = a[i] " + kSign[sumOp] +
                    " d; } return s; }\n";
        CTop += "static " + c + " Sum" + K + "(" + c + " a[], int32_t n, " + c + " d) { " + c +
                " s = 0; for (int32_t i = 0; i < n; i++) { s = add(s, a[i]); a[i] = " + kFn[sumOp] +
                "(a[i], d); } return s; }\n";
        // A reference is the element itself for the whole call: reads
        // through it follow writes through the array, through a second
        // reference and by the calls below; the element is the one its
        // index named at the call.
        const int mixOp[3] = {G.Pick(3), G.Pick(3), G.Pick(3)}, downOp = G.Pick(2);
        // When x, y and b[i] all name one element, each step sees the step before. With +
        // everywhere, element 1 and d 2 go: b[i] = 3, x = 3 + 3 = 6, y = 6 + 6 = 12, so the
        // element ends at 12.
        Out.Lang += "void Mix" + K + "(" + t + " &x, " + t + " &y, " + t + " b[], int i, " + t +
                    " d) { b[i] = b[i] " + kSign[mixOp[0]] + " d; x = x " + kSign[mixOp[1]] +
                    " y; y = y " + kSign[mixOp[2]] + " b[i]; }\n";
        CTop += "static void Mix" + K + "(" + c + " &x, " + c + " &y, " + c + " b[], int32_t i, " +
                c + " d) { b[i] = " + kFn[mixOp[0]] + "(b[i], d); x = " + kFn[mixOp[1]] +
                "(x, y); y = " + kFn[mixOp[2]] + "(y, b[i]); }\n";
        // Each level changes b[n % 4] before recursing, then applies b[n % 4] to x after the calls
        // below have returned. For n = 2, b[2] and b[1] change on the way down, and x then takes
        // b[0], b[1] and b[2] on the way up, all through the same reference.
        Out.Lang += "void Down" + K + "(" + t + " &x, " + t + " b[], int n, " + t +
                    " d) { if (n > 0) { b[n % 4] = b[n % 4] " + kSign[downOp] + " d; Down" + K +
                    "(x, b, n - 1, d); } x = x " + kSign[downOp] + " b[n % 4]; }\n";
        CTop += "static void Down" + K + "(" + c + " &x, " + c + " b[], int32_t n, " + c +
                " d) { if (n > 0) { b[n % 4] = " + kFn[downOp] + "(b[n % 4], d); Down" + K +
                "(x, b, n - 1, d); } x = " + kFn[downOp] + "(x, b[n % 4]); }\n";
        // j0 is 0..2, so j is 1..3 after the increment and stays inside a[4].
        Out.Lang += "void Moves" + K + "(" + t + " &x, int &j, " + t + " d) { j = j + 1; x = x " +
                    kSign[refOp] + " d; }\n";
        CTop += "static void Moves" + K + "(" + c + " &x, int32_t &j, " + c + " d) { j = j + 1; x = " +
                kFn[refOp] + "(x, d); }\n";
        // sizeof of a local array of structs inside a call.
        const int frameCount = 1 + G.Pick(4);
        // There is no C++ counterpart. Its result is checked against the packed size times
        // frameCount.
        Out.Lang += "int64 Frame" + K + "() { local " + s + " f[" + std::to_string(frameCount) +
                    "]; return sizeof(f); }\n";

        // Each call has its own locals: the value a frame set is the value
        // it returns after the calls below it, and a fresh array of
        // structs holds zeros.
        const int k1 = 1 + G.Pick(50), k2 = G.Pick(100);
        // r.m1[k % 3] copies r.m0 and fresh reads a zeroed q, so each call returns 3 * r.m0 +
        // below. With k1 = 2, k2 = 5 and an integer T, Rec(0) = 15 and Rec(1) = 3 * 7 + 15 = 36.
        Out.Lang += t + " Rec" + K + "(int k) { local " + s + " r; local " + s + " q[2]; r.m0 = (" +
                    t + ")(k * " + std::to_string(k1) + " + " + std::to_string(k2) +
                    "); r.m1[k % 3] = r.m0; " + t + " below = 0; if (k > 0) below = Rec" + K +
                    "(k - 1); " + t +
                    " fresh = q[1].m0 + q[0].m1[2]; q[1].m0 = r.m0; return r.m0 + r.m1[k % 3] + "
                    "below + fresh + q[1].m0; }\n";
        // The C++ struct starts zeroed through {}. cv converts the int the same way the language's
        // cast does, and the nested add calls fix the order of the sums.
        CTop += "static " + c + " Rec" + K + "(int32_t k) { " + s + " r = {}; " + s +
                " q[2] = {}; r.m0 = cv<" + c + ">((int32_t)(k * " + std::to_string(k1) + " + " +
                std::to_string(k2) + ")); r.m1[k % 3] = r.m0; " + c +
                " below = 0; if (k > 0) below = Rec" + K + "(k - 1); " + c +
                " fresh = add(q[1].m0, q[0].m1[2]); q[1].m0 = r.m0; return add(add(add(add(r.m0, "
                "r.m1[k % 3]), below), fresh), q[1].m0); }\n";

        // The variables.
        const std::string a = "a" + K, dv = "d" + K, sv = "s" + K, tv = "t" + K;
        std::string langInit, cInit;
        // Four initial elements, with the same literal text on both sides.
        for (int i = 0; i < 4; ++i) {
            Generator::Value v = Small(floating);
            langInit += (i ? ", " : "") + Generator::LangInit(v);
            cInit += (i ? ", " : "") + Generator::CValue(v);
        }
        Out.Lang += t + " " + a + "[4] = {" + langInit + "};\n";
        CMain += c + " " + a + "[4] = {" + cInit + "};\n";
        Generator::Value d = Small(floating);
        Out.Lang += t + " " + dv + " = " + Generator::LangInit(d) + ";\n";
        CMain += c + " " + dv + " = " + Generator::CValue(d) + ";\n";
        Out.Lang += "local " + s + " " + sv + ";\nlocal " + s + " " + tv + "[2];\n";
        // The C++ side zeroes both structs, so tv[0] and any member not assigned below read as
        // zero.
        CMain += s + " " + sv + " = {};\n" + s + " " + tv + "[2] = {};\n";
        // Gives each of the four T places in sv and in tv[1] its own starting value.
        for (const char *place : {".m0", ".m1[0]", ".m1[1]", ".m1[2]"}) {
            for (const std::string &var : {sv, tv + "[1]"}) {
                Generator::Value v = Small(floating);
                Out.Lang += var + place + " = " + Generator::LangInit(v) + ";\n";
                CMain += var + place + " = " + Generator::CValue(v) + ";\n";
            }
        }

        // The calls, then what they changed.
        Call("Ref" + K + "(" + a + "[1], " + dv + ");");
        Call("Pass" + K + "(" + a + "[2], " + dv + ");");
        Call("Ref" + K + "(" + sv + ".m0, " + dv + ");");
        Call("Ref" + K + "(" + sv + ".m1[2], " + dv + ");");
        Call("Pass" + K + "(" + tv + "[1].m1[0], " + dv + ");");
        Call("Ref" + K + "(" + tv + "[1].m0, " + a + "[3]);");
        for (int i = 0; i < 4; ++i)
            Print(a + "[" + std::to_string(i) + "]");
        for (const std::string &var : {sv, tv + "[1]"})
            for (const char *place : {".m0", ".m1[0]", ".m1[1]", ".m1[2]"})
                Print(var + place);
        // Sum's return values print first; the arrays it changed print after.
        Print("Sum" + K + "(" + a + ", 4, " + dv + ")");
        Print("Sum" + K + "(" + sv + ".m1, 3, " + dv + ")");
        for (int i = 0; i < 4; ++i)
            Print(a + "[" + std::to_string(i) + "]");
        for (int i = 0; i < 3; ++i)
            Print(sv + ".m1[" + std::to_string(i) + "]");
        const std::string j = "j" + K;
        const std::string j0 = std::to_string(G.Pick(3));
        Out.Lang += "int " + j + " = " + j0 + ";\n";
        CMain += "int32_t " + j + " = " + j0 + ";\n";
        // i1 and i2 are 0..3 and m1 is 0..2, so every index stays in bounds. i1 and i2 may be
        // equal.
        const std::string i1 = std::to_string(G.Pick(4)), i2 = std::to_string(G.Pick(4));
        const std::string m1 = std::to_string(G.Pick(3));
        // x, y and b[i] all name a[i1].
        Call("Mix" + K + "(" + a + "[" + i1 + "], " + a + "[" + i1 + "], " + a + ", " + i1 + ", " +
             dv + ");");
        // x is a[i1], and y and b[i] are a[i2], which may be the same element as x.
        Call("Mix" + K + "(" + a + "[" + i1 + "], " + a + "[" + i2 + "], " + a + ", " + i2 + ", " +
             dv + ");");
        Call("Mix" + K + "(" + sv + ".m1[" + m1 + "], " + sv + ".m1[" + m1 + "], " + sv + ".m1, " +
             m1 + ", " + dv + ");");
        // x is an element of tv[1].m1, y is a member of sv, and b is tv[1].m1.
        Call("Mix" + K + "(" + tv + "[1].m1[" + m1 + "], " + sv + ".m0, " + tv + "[1].m1, " + m1 +
             ", " + dv + ");");
        // The depth is 0..4, with x bound to a[i2] inside the same array that Down changes.
        Call("Down" + K + "(" + a + "[" + i2 + "], " + a + ", " + std::to_string(G.Pick(5)) + ", " +
             dv + ");");
        // j is passed by reference and also used as the index, so the element is the one j named
        // before Moves increments it.
        Call("Moves" + K + "(" + a + "[" + j + "], " + j + ", " + dv + ");");
        for (int i = 0; i < 4; ++i)
            Print(a + "[" + std::to_string(i) + "]");
        for (const std::string &var : {sv, tv + "[1]"})
            for (const char *place : {".m0", ".m1[0]", ".m1[1]", ".m1[2]"})
                Print(var + place);
        // Prints j after Moves, which is j0 + 1, in the size format.
        Size(j, j);
        // k is 0..7 for each call.
        Print("Rec" + K + "(" + std::to_string(G.Pick(8)) + ")");
        Print("Rec" + K + "(" + std::to_string(G.Pick(8)) + ")");
        // Every struct size, whether of a variable, the type or an array element, is compared with
        // the packed C++ size.
        Size("sizeof(" + sv + ")", "sizeof(" + s + "P)");
        Size("sizeof(" + s + ")", "sizeof(" + s + "P)");
        Size("sizeof(" + tv + "[1])", "sizeof(" + s + "P)");
        // An array of two structs must be exactly twice the unpadded size.
        Size("sizeof(" + tv + ")", "sizeof(" + s + "P) * 2");
        Size("Frame" + K + "()", "sizeof(" + s + "P) * " + std::to_string(frameCount));
        if (withInner) {
            Size("sizeof(" + sv + ".nest)", "sizeof(" + in + "P)");
            Size("sizeof(" + in + ")", "sizeof(" + in + "P)");
        }
        if (withUnion)
            Size("sizeof(" + tv + "[0].uni)", "sizeof(" + un + "P)");
    }

    // The C++ text for file scope and for this case's block in main. The test collects both after
    // Write.
    std::string CTop, CMain;

private:
    // A value the type holds exactly, small enough that sums and products
    // of a few stay exact in float.
    Generator::Value Small(bool floating)
    {
        Generator::Value v = G.RandomValue(T);
        if (floating)
            v.Real = double(G.Pick(401) - 200) / 8;
        return v;
    }
    // Members of random numeric types (hfloat aside), some arrays; the C++
    // text of the last call is kept in CFields.
    std::string Fields(int count, const char *prefix)
    {
        std::string lang;
        CFields.clear();
        for (int i = 0; i < count; ++i) {
            int type = G.Pick(TFloat + 2);
            std::string name = std::string(prefix) + std::to_string(i);
            std::string dims = G.Chance(25) ? "[" + std::to_string(2 + G.Pick(3)) + "]" : "";
            lang += std::string("  ") + kLangName[type] + " " + name + dims + ";\n";
            CFields += std::string("  ") + kCName[type] + " " + name + dims + ";\n";
        }
        return lang;
    }
    // Writes the same statement text to both sides.
    void Call(const std::string &text)
    {
        Out.Lang += text + "\n";
        CMain += text + "\n";
    }
    // Prints a value of type T only, with no size, so e must have type T. The text is recorded to
    // name the line.
    void Print(const std::string &e)
    {
        const char *format = IsInteger(T) ? (IsSignedInteger(T) ? "%Ld" : "%Lu")
                                          : (T == TDouble ? "%.17lg" : "%.9g");
        Out.Lang += std::string("Printf(\"") + format + "\\n\", " + e + ");\n";
        if (IsInteger(T))
            CMain += IsSignedInteger(T) ? "printf(\"%lld\\n\", (long long)(" + e + "));\n"
                                        : "printf(\"%llu\\n\", (unsigned long long)(" + e + "));\n";
        else
            CMain += std::string("printf(\"") + (T == TDouble ? "%.17g" : "%.9g") +
                     "\\n\", (double)(" + e + "));\n";
        Out.Texts.push_back(e);
    }
    // The language expression and its C++ counterpart may differ. Both print as a signed 64-bit
    // number.
    void Size(const std::string &lang, const std::string &c)
    {
        Out.Lang += "Printf(\"%Ld\\n\", " + lang + ");\n";
        CMain += "printf(\"%lld\\n\", (long long)(" + c + "));\n";
        Out.Texts.push_back(lang);
    }

    // Shared with the whole test, so every case continues the same random sequence.
    Generator &G;
    std::string K;
    // The batch this case appends its language text and line names to.
    DiffBatch &Out;
    // Replaced at the start of Write.
    int T = TInt;
    // Holds the C++ members from the most recent Fields call only.
    std::string CFields;
};

// The default is 400 cases in batches of 100. The case count has its own variable, while the seed
// variable is shared with the expression test.
TEST(LangDifferential, FunctionsWithReferencesArraysAndLocalStructsAgreeWithTheHostCompiler)
{
    if (HostCompiler().isEmpty())
        GTEST_SKIP() << "no C++ compiler (g++, c++ or gcc) on the PATH";
    const uint64_t seed = EnvNumber("ORVO_LANG_DIFF_SEED", 20261216);
    const uint64_t cases = EnvNumber("ORVO_LANG_DIFF_FUNCTION_CASES", 400);
    const uint64_t perBatch = 100;
    Generator generator(seed);
    std::vector<DiffBatch> batches;
    for (uint64_t done = 0; done < cases; done += perBatch) {
        DiffBatch b;
        std::string top, main;
        for (uint64_t i = 0; i < perBatch && done + i < cases; ++i) {
            // Every writer appends to the same batch's language text and Texts. Its C++ text is
            // gathered into top and main.
            FunctionCaseWriter writer(generator, int(done + i), b);
            writer.Write();
            top += writer.CTop;
            // Each case's statements run in their own block inside main.
            main += "{\n" + writer.CMain + "}\n";
        }
        // The prelude comes first, then every case's types and functions, then main.
        b.C = std::string(kPrelude) + top + "int main()\n{\n" + main + "return 0;\n}\n";
        batches.push_back(std::move(b));
    }
    RunBatches(batches, seed, "functions");
}

} // namespace
