// Conversion between type codes, the type rules of the operators,
// comparison, assignment and the compound operations.
#include "value/RValue.h"

#include "base/text/RTypedValue.h"

#include <QByteArray>
#include <cctype>
#include <cmath>
#include <cstring>

namespace RValueOpsImpl {

// Class of a numeric type code: its payload is read as signed bits, unsigned bits or a double, and
// KindNone marks every code that is not a number.
enum Kind { KindSigned, KindUnsigned, KindDouble, KindNone };

// Each of the codes 0 to 16 has a kind: 0, 2, 4, 6, 14 and 16 are signed; 1, 3, 5, 7, 10, 11 and
// 12 are unsigned; 8, 9, 13 and 15 are floating. Any other code gives KindNone.
inline Kind NumberKind(int code)
{
    switch (code) {
    case 0:
    case 2:
    case 4:
    case 14:
    case 6:
    case 16:
        return KindSigned;
    case 1:
    case 3:
    case 5:
    case 7:
    case 12:
    case 10:
    case 11:
        return KindUnsigned;
    case 8:
    case 9:
    case 13:
    case 15:
        return KindDouble;
    default:
        return KindNone;
    }
}

// Truncation of a double through a signed intermediate; NaN, infinities and
// values out of range give the intermediate's most negative value.
inline int32_t DoubleToInt32(double d)
{
    // The test is written negated so that NaN, which fails both comparisons, also takes the early
    // return. The lower bound is exclusive at -2147483649, so -2147483648.9 still truncates to
    // -2147483648.
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return INT32_MIN;
    return int32_t(d);
}

// -2^63 is exactly representable and the next double below it is far out of range, so here the
// lower bound can be inclusive.
inline int64_t DoubleToInt64(double d)
{
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
        return INT64_MIN;
    return int64_t(d);
}

// Stores a number of the given kind into `target`'s payload (codes 0..16).
// The payload is cleared first so the unused bytes are predictable.
bool StoreNumber(RValue &v, int target, Kind kind, uint64_t bits, double d)
{
    v.UInt64 = 0;
    bool isDouble = kind == KindDouble;
    switch (target) {
    case 0:
    case 1:
        // Integer bits keep their low byte, so -1 gives 0xFF. A double goes through a 32-bit
        // truncation first, so 300.7 becomes 300, whose low byte is 44.
        v.UChar = uint8_t(isDouble ? uint32_t(DoubleToInt32(d)) : bits);
        return true;
    case 2:
    case 3:
    case 10:
    case 11:
        v.UShort = uint16_t(isDouble ? uint32_t(DoubleToInt32(d)) : bits);
        return true;
    case 4:
    case 14:
        // Codes 4 and 14 take the low 32 bits. A double from 2^31 upward gives INT32_MIN here.
        v.UInt = isDouble ? uint32_t(DoubleToInt32(d)) : uint32_t(bits);
        return true;
    case 5:
        // Code 5 truncates a double through 64 bits instead, so 3000000000.0 keeps its value after
        // the cut to 32 bits.
        v.UInt = isDouble ? uint32_t(uint64_t(DoubleToInt64(d))) : uint32_t(bits);
        return true;
    case 6:
    case 16:
        v.UInt64 = isDouble ? uint64_t(DoubleToInt64(d)) : bits;
        return true;
    case 7:
    case 12:
        // Doubles below 2^63, including negative ones and NaN, truncate through int64, so -1.0
        // gives all ones. Larger doubles are shifted down by 2^63, truncated, then shifted back:
        // 1.5 * 2^63 becomes 2^62 + 2^63.
        if (!isDouble) {
            v.UInt64 = bits;
        } else if (d < 9223372036854775808.0 || std::isnan(d)) {
            v.UInt64 = uint64_t(DoubleToInt64(d));
        } else {
            v.UInt64 = uint64_t(DoubleToInt64(d - 9223372036854775808.0)) + 9223372036854775808ull;
        }
        return true;
    case 8:
        // Signed bits are read back as int64 so that -1 becomes -1.0f and not 1.8e19.
        if (kind == KindSigned)
            v.Float = float(int64_t(bits));
        else if (kind == KindUnsigned)
            v.Float = float(bits);
        else
            v.Float = float(d);
        return true;
    case 9:
    case 13:
        if (kind == KindSigned)
            v.Double = double(int64_t(bits));
        else if (kind == KindUnsigned)
            v.Double = double(bits);
        else
            v.Double = d;
        return true;
    case 15: {
        // Half precision is always reached through a double, with one rounding in DoubleToHalf.
        double x = kind == KindSigned     ? double(int64_t(bits))
                   : kind == KindUnsigned ? double(bits)
                                          : d;
        v.UShort = DoubleToHalf(x);
        return true;
    }
    default:
        // The switch covers every code from 0 to 16, so only other codes get false. Convert calls
        // this only for 0 to 16 and ignores the result.
        return false;
    }
}

// Reads a numeric source as its kind.
inline void ReadNumber(const RValue &v, Kind kind, uint64_t &bits, double &d)
{
    // Only the output that matches the kind is written, so the caller must initialise both
    // outputs.
    if (kind == KindDouble)
        d = v.ToDouble();
    else
        bits = uint64_t(v.ToInt64());
}

// Bits of a code, from its element size in bytes.
inline int Width(int code)
{
    return RValue::ElementSizes[code] * 8;
}

// Sign-extends or zero-extends the payload of an integer code to 64 bits.
inline int64_t SignedBits(const RValue &v)
{
    // Codes 0 to 5 read their own narrow member, and odd codes zero-extend. Every other code, 6
    // and 7 included, returns the whole 64-bit member, so callers must pass integer codes to get a
    // number.
    switch (v.Type) {
    case 0:
        return v.Char;
    case 1:
        return v.UChar;
    case 2:
        return v.Short;
    case 3:
        return v.UShort;
    case 4:
        return v.Int;
    case 5:
        return v.UInt;
    default:
        return v.Int64;
    }
}

// The payload of an integer code sign- or zero-extended to 64 bits, without
// a branch on the code.
inline uint64_t ExtendInt(uint64_t payload, int code)
{
    // The left shift puts the code's top bit at bit 63 and discards whatever the upper payload
    // bytes held. Shifting back is logical for odd (unsigned) codes and arithmetic for even ones.
    // For code 0 with payload 0xFF the shift is 56 and the result is all ones (-1); for code 1 it
    // is 255.
    int shift = 64 - RValue::ElementSizes[code] * 8;
    uint64_t high = payload << shift;
    return (code & 1) ? high >> shift : uint64_t(int64_t(high) >> shift);
}

// Writes the low bits of a 64-bit integer result into an integer code.
inline void PutBits(RValue &v, uint64_t x)
{
    // Only the member of the code's width is written. Codes above 5 take all 64 bits.
    switch (v.Type) {
    case 0:
    case 1:
        v.UChar = uint8_t(x);
        break;
    case 2:
    case 3:
        v.UShort = uint16_t(x);
        break;
    case 4:
    case 5:
        v.UInt = uint32_t(x);
        break;
    default:
        v.UInt64 = x;
        break;
    }
}

inline int Sign(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

template<typename T> inline int CompareNumbers(T a, T b)
{
    // Three-way result of -1, 0 or 1. A NaN on either side fails both tests and gives 0.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Makes `tmp` this value's code from `other`, without a conversion when the
// codes already agree. Returns the value to use or null on failure.
inline const RValue *Converted(const RValue &other, int code, RValue &tmp)
{
    // For array codes Convert runs even when the codes match, and with equal codes it assigns the
    // source into tmp. The returned pointer points into other or tmp, so tmp must outlive its use.
    if (other.Type == code && !RValue::IsArrayType(code))
        return &other;
    // Convert reports failure with any nonzero result.
    if (RValue::Convert(&tmp, &other, code, false) != 0)
        return nullptr;
    return &tmp;
}

// Declared ahead because Compare, defined before it, calls it.
int CompareConverted(const RValue &self, const RValue &other, int common);

// Text length of a char string (first zero within the length).
inline int TextBytes(const RValue &v)
{
    // A missing buffer or a length of 0 or less counts as empty. With Length 8 holding "ab" and a
    // zero, the result is 2; with no zero at all it is Length.
    if (v.Length <= 0 || v.Ptr == nullptr)
        return 0;
    const void *z = std::memchr(v.Ptr, 0, size_t(v.Length));
    return z ? int(static_cast<const char *>(z) - v.Str) : v.Length;
}

inline int TextUnits(const RValue &v)
{
    // Same rule for 16-bit units.
    if (v.Length <= 0 || v.Ptr == nullptr)
        return 0;
    for (int i = 0; i < v.Length; ++i)
        if (v.WStr[i] == 0)
            return i;
    return v.Length;
}

} // namespace RValueOpsImpl

namespace rvops = RValueOpsImpl;

// ---------------------------------------------------------------- conversion

int RValue::Convert(RValue *result, const RValue *source, int target, bool utf8)
{
    // A null result or source pointer is refused before anything is read.
    if (source == nullptr || result == nullptr)
        return RV_INCOMPATIBLE;
    // Equal codes, arrays included, are a plain Assign.
    if (target == source->Type) {
        result->Assign(*source);
        return 0;
    }
    int from = source->Type;
    rvops::Kind kind = rvops::NumberKind(from);
    // Any numeric source can go to any code from 0 to 16. The source is read before result is
    // released, so the number survives even when result and source are the same object.
    if (kind != rvops::KindNone && target >= 0 && target <= 16) {
        uint64_t bits = 0;
        double d = 0;
        rvops::ReadNumber(*source, kind, bits, d);
        result->Release();
        result->Type = target;
        result->Length = 0;
        rvops::StoreNumber(*result, target, kind, bits, d);
        return 0;
    }

    // The new value is built apart and moved into result only at the end, so every failing path
    // leaves result as it was.
    RValue made;
    if (target == 100) {
        if (from == RV_CHAR) {
            made.AllocArray(100, 2, false);
            made.Str[0] = source->Char;
        } else if (from == 101) {
            // Codes 100 and 101 hold the same bytes and differ only in the code, so converting
            // between them just retags a copy.
            made.Assign(*source);
            made.Type = 100;
        } else if (from == 103) {
            // The result has as many bytes as the source has units, and the locally encoded text
            // is cut to fit. With a UTF-8 locale, "aéb" encodes to 4 bytes, of which the first 3
            // are kept.
            int units = source->Length > 0 ? source->Length : 0;
            QByteArray local;
            if (units > 0 && source->WStr)
                local = QString::fromUtf16(reinterpret_cast<const char16_t *>(source->WStr), units)
                            .toLocal8Bit();
            made.AllocArray(100, units, false);
            if (units > 0)
                std::memcpy(made.Str, local.constData(),
                            size_t(std::min<qsizetype>(local.size(), units)));
        } else {
            return RV_INCOMPATIBLE;
        }
    } else if (target == 101) {
        if (from != 100)
            return RV_INCOMPATIBLE;
        made.Assign(*source);
        made.Type = 101;
    } else if (target == 103) {
        if (from == RV_CHAR || from == RV_USHORT) {
            made.AllocArray(103, 2, false);
            // A char goes through int16_t, so it is sign-extended: -1 becomes 0xFFFF.
            made.WStr[0] = from == RV_CHAR ? uint16_t(int16_t(source->Char)) : source->UShort;
        } else if (from == 100 || from == 101) {
            // All Length bytes are decoded, including any after the first zero, as UTF-8 or
            // through the ANSI charset service. The result holds n + 1 units, and at most n
            // decoded units are copied.
            int n = source->Length > 0 ? source->Length : 0;
            QString text;
            if (n > 0 && source->Str)
                text = utf8 ? QString::fromUtf8(source->Str, n)
                            : RValueServices::Get()->DecodeCharset(source->Str, n, CHARSET_ANSI);
            made.AllocArray(103, n + 1, false);
            int units = int(std::min<qsizetype>(text.size(), n));
            if (units > 0)
                std::memcpy(made.WStr, text.utf16(), size_t(units) * 2);
        } else {
            return RV_INCOMPATIBLE;
        }
    } else {
        return RV_INCOMPATIBLE;
    }
    *result = std::move(made);
    return 0;
}

// ---------------------------------------------------------------- type rules

int RValue::ArithmeticType(int a, int b)
{
    // Floating codes win in the order double, float, half. Otherwise the higher code is the
    // result, turned into its signed code when the lower code is signed. A signed code paired with
    // a code of 8 or more, such as 12, gives -1.
    if (a == RV_DOUBLE || b == RV_DOUBLE)
        return RV_DOUBLE;
    if (a == RV_FLOAT || b == RV_FLOAT)
        return RV_FLOAT;
    if (a == RV_HFLOAT || b == RV_HFLOAT)
        return RV_HFLOAT;
    int low = a < b ? a : b;
    int high = a < b ? b : a;
    if (IsSignedType(low))
        return high >= 8 ? -1 : SignedType(high);
    return high;
}

// ---------------------------------------------------------------- comparison

int RValue::Compare(const RValue &other) const
{
    // The common code comes from CompareType and decides the width and signedness of an integer
    // comparison.
    int common = CompareType(Type, other.Type);
    if (IsIntegerType(Type) && IsIntegerType(other.Type)) {
        // Both integers: the conversion is a cut to the common width.
        uint64_t x = rvops::ExtendInt(UInt64, Type), y = rvops::ExtendInt(other.UInt64, other.Type);
        // The left shift drops the bits above the common width and puts its sign bit at bit 63, so
        // a 64-bit compare follows the common code's order. With an 8-bit common code, -1 from
        // code 0 and 255 from code 1 both become 0xFF in the top byte and compare equal.
        int shift = 64 - rvops::Width(common);
        x <<= shift;
        y <<= shift;
        if (IsUnsignedType(common))
            return rvops::CompareNumbers(x, y);
        return rvops::CompareNumbers(int64_t(x), int64_t(y));
    }
    return rvops::CompareConverted(*this, other, common);
}

// The general comparison, kept apart so the integer path needs no frame.
__attribute__((noinline)) int rvops::CompareConverted(const RValue &self, const RValue &other,
                                                      int common)
{
    // The second operand is converted only when the first succeeded.
    RValue ta, tb;
    const RValue *a = Converted(self, common, ta);
    const RValue *b = a ? rvops::Converted(other, common, tb) : nullptr;
    if (!a || !b)
        return RV_NOT_COMPARABLE;
    // Only codes 0 to 9, 15, 100, 101 and 103 have an order here. Codes 10 to 14 and 16 reach the
    // default and are not comparable.
    switch (common) {
    case 0:
    case 2:
    case 4:
    case 6:
        return rvops::CompareNumbers(rvops::SignedBits(*a), rvops::SignedBits(*b));
    case 1:
    case 3:
    case 5:
    case 7:
        return rvops::CompareNumbers(uint64_t(rvops::SignedBits(*a)),
                                     uint64_t(rvops::SignedBits(*b)));
    case 8:
        return rvops::CompareNumbers(a->Float, b->Float);
    case 9:
        return rvops::CompareNumbers(a->Double, b->Double);
    case 15:
        // Halves are widened to float before comparing.
        return rvops::CompareNumbers(HalfToFloat(a->UShort), HalfToFloat(b->UShort));
    case 100:
    case 101:
        return RValue::CompareCString(*a, *b, false, 0);
    case 103:
        return RValue::CompareWString(*a, *b, false, 0);
    default:
        return RV_NOT_COMPARABLE;
    }
}

// ---------------------------------------------------------------- assignment

int RValue::AssignConverted(const RValue &other)
{
    // The value keeps its own code, and other is converted to it first.
    RValue tmp;
    const RValue *c = rvops::Converted(other, Type, tmp);
    if (!c)
        return RV_INCOMPATIBLE;
    if (Type >= 0 && Type <= 16) {
        // Only the element's bytes are copied; the rest of the payload is left as it was.
        std::memcpy(Bytes, c->Bytes, size_t(ElementSizes[Type]));
        return 0;
    }
    if (Type == 100 || Type == 101)
        return AssignCString(*c);
    if (Type == 103)
        return AssignWString(*c);
    return RV_INCOMPATIBLE;
}

int RValue::AssignCString(const RValue &converted)
{
    // A negative length is refused. A length of 0 drops the buffer but keeps the code.
    int n = converted.Length;
    if (n < 0)
        return RV_INCOMPATIBLE;
    if (n == 0) {
        FreeArray();
        Ptr = nullptr;
        Length = 0;
        return 0;
    }
    // The old buffer is reused only when it is a char string with room for n bytes. Otherwise a
    // new buffer with code 100 replaces it, even if the value had code 101, and the result is 2.
    if (Length < n || Ptr == nullptr || !(Type == 100 || Type == 101)) {
        RValue grown;
        grown.AllocArray(100, n, false);
        if (converted.Ptr)
            std::memcpy(grown.Ptr, converted.Ptr, size_t(n));
        *this = std::move(grown);
        return 2;
    }
    // memmove allows the source to overlap this buffer. A null source pointer fills the n bytes
    // with zeros.
    if (converted.Ptr)
        std::memmove(Ptr, converted.Ptr, size_t(n));
    else
        std::memset(Ptr, 0, size_t(n));
    // Length records n and not the old size, so a later, longer string will not fit and a new
    // buffer is allocated.
    Length = n;
    return 0;
}

int RValue::AssignWString(const RValue &converted)
{
    // Unlike char strings, an empty wide source is refused.
    int n = converted.Length;
    if (n < 1)
        return RV_INCOMPATIBLE;
    if (Length < n || Ptr == nullptr || Type != 103) {
        RValue grown;
        grown.AllocArray(103, n, false);
        if (converted.Ptr)
            std::memcpy(grown.Ptr, converted.Ptr, size_t(n) * 2);
        *this = std::move(grown);
        return 2;
    }
    if (converted.Ptr)
        std::memmove(Ptr, converted.Ptr, size_t(n) * 2);
    else
        std::memset(Ptr, 0, size_t(n) * 2);
    Length = n;
    return 0;
}

// ---------------------------------------------------------------- arithmetic

namespace RValueOpsImpl {

enum ArithOp { OpAdd, OpSub, OpMul };

// Numeric step shared by add, subtract and multiply; integers wrap.
inline int Arith(RValue &v, const RValue &c, ArithOp op)
{
    // The caller has already converted c to v's code. Integers add, subtract or multiply in 64
    // unsigned bits, and the low bits are kept, so the result wraps. Codes 10 to 14 and 16 are
    // incompatible.
    switch (v.Type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7: {
        uint64_t a = uint64_t(SignedBits(v)), b = uint64_t(SignedBits(c));
        uint64_t r = op == OpAdd ? a + b : op == OpSub ? a - b : a * b;
        PutBits(v, r);
        return 0;
    }
    case 8: {
        float a = v.Float, b = c.Float;
        v.Float = op == OpAdd ? a + b : op == OpSub ? a - b : a * b;
        return 0;
    }
    case 9: {
        double a = v.Double, b = c.Double;
        v.Double = op == OpAdd ? a + b : op == OpSub ? a - b : a * b;
        return 0;
    }
    case 15: {
        // Halves are computed in double and rounded back to half once.
        double a = HalfToDouble(v.UShort), b = HalfToDouble(c.UShort);
        v.UShort = DoubleToHalf(op == OpAdd ? a + b : op == OpSub ? a - b : a * b);
        return 0;
    }
    default:
        return RV_INCOMPATIBLE;
    }
}

} // namespace RValueOpsImpl

// Two integers of any widths: converting the operand to the target's width
// and wrapping there gives the low bits that wrapping at 64 bits gives.
static inline bool RBothIntegers(const RValue &a, const RValue &b)
{
    // The unsigned cast makes a negative code fail the test along with every code above RV_UINT64.
    return uint32_t(a.Type) <= RV_UINT64 && uint32_t(b.Type) <= RV_UINT64;
}

// Addition of anything but two integers; kept apart so that the integer
// case of AddAssign needs no frame.
static __attribute__((noinline)) int RAddMixed(RValue &self, const RValue &other);

int RValue::AddAssign(const RValue &other)
{
    // The common case of two ints stays free of conversions and calls.
    if (Type == RV_INT && other.Type == RV_INT) {
        // Adding through the unsigned member wraps modulo 2^32 without signed overflow, so
        // 2147483647 + 1 gives -2147483648.
        UInt = UInt + other.UInt;
        return 0;
    }
    if (RBothIntegers(*this, other)) {
        // Both operands are extended to 64 bits and the sum is cut to this value's width: code 0
        // holding 100 plus code 4 holding 200 gives 300, whose low byte is 44.
        rvops::PutBits(*this, uint64_t(rvops::SignedBits(*this)) +
                                  uint64_t(rvops::SignedBits(other)));
        return 0;
    }
    return RAddMixed(*this, other);
}

// For strings, "+=" appends the converted text at this value's first zero.
static int RAddMixed(RValue &self, const RValue &other)
{
    RValue tmp;
    const RValue *c = rvops::Converted(other, self.Type, tmp);
    if (!c)
        return RV_INCOMPATIBLE;
    if (self.Type == 100 || self.Type == 101) {
        if (!(c->Type == 100 || c->Type == 101))
            return RV_INCOMPATIBLE;
        int n = rvops::TextBytes(self), m = rvops::TextBytes(*c);
        // The limit keeps n + m + 1 within an int.
        if (int64_t(n) + m > 2147483646)
            return RV_INCOMPATIBLE;
        // Appending in place needs room for the zero after the text. With Length 8 holding "abc",
        // appending "de" fits (5 < 8); with Length 5 it does not, and a buffer of 6 is made.
        if (n + m < self.Length && self.Ptr) {
            std::memmove(self.Str + n, c->Str, size_t(m));
            self.Str[n + m] = 0;
            return 0;
        }
        RValue grown;
        // The new buffer always has code 100, and the result 2 reports the replacement.
        grown.AllocArray(100, n + m + 1, false);
        if (n > 0)
            std::memcpy(grown.Str, self.Str, size_t(n));
        if (m > 0)
            std::memcpy(grown.Str + n, c->Str, size_t(m));
        self = std::move(grown);
        return 2;
    }
    if (self.Type == 103) {
        if (c->Type != 103)
            return RV_INCOMPATIBLE;
        int n = rvops::TextUnits(self), m = rvops::TextUnits(*c);
        if (int64_t(n) + m > 2147483646)
            return RV_INCOMPATIBLE;
        // Same rule in 16-bit units.
        if (n + m < self.Length && self.Ptr) {
            std::memmove(self.WStr + n, c->WStr, size_t(m) * 2);
            self.WStr[n + m] = 0;
            return 0;
        }
        RValue grown;
        grown.AllocArray(103, n + m + 1, false);
        if (n > 0)
            std::memcpy(grown.WStr, self.WStr, size_t(n) * 2);
        if (m > 0)
            std::memcpy(grown.WStr + n, c->WStr, size_t(m) * 2);
        self = std::move(grown);
        return 2;
    }
    return rvops::Arith(self, *c, rvops::OpAdd);
}

int RValue::SubAssign(const RValue &other)
{
    // Integers wrap at this value's width: code 1 holding 0 minus 1 gives 255.
    if (RBothIntegers(*this, other)) {
        rvops::PutBits(*this, uint64_t(rvops::SignedBits(*this)) -
                                  uint64_t(rvops::SignedBits(other)));
        return 0;
    }
    RValue tmp;
    const RValue *c = rvops::Converted(other, Type, tmp);
    return c ? rvops::Arith(*this, *c, rvops::OpSub) : RV_INCOMPATIBLE;
}

int RValue::MulAssign(const RValue &other)
{
    if (RBothIntegers(*this, other)) {
        rvops::PutBits(*this, uint64_t(rvops::SignedBits(*this)) *
                                  uint64_t(rvops::SignedBits(other)));
        return 0;
    }
    RValue tmp;
    const RValue *c = rvops::Converted(other, Type, tmp);
    return c ? rvops::Arith(*this, *c, rvops::OpMul) : RV_INCOMPATIBLE;
}

namespace RValueOpsImpl {

// Other is first tested as a double, so any operand that is zero as a number, -0.0 included, is a
// division by zero. A string operand fails the conversion to double and is incompatible.
int DivMod(RValue &v, const RValue &other, bool mod)
{
    RValue asDouble;
    if (RValue::Convert(&asDouble, &other, RV_DOUBLE, false) != 0)
        return RV_INCOMPATIBLE;
    if (asDouble.Double == 0)
        return RV_DIV_ZERO;
    RValue tmp;
    const RValue *c = Converted(other, v.Type, tmp);
    if (!c)
        return RV_INCOMPATIBLE;
    switch (v.Type) {
    case 0:
    case 2:
    case 4:
    case 6: {
        int64_t a = SignedBits(v), b = SignedBits(*c);
        // Checked again after converting to v's code, because the conversion can produce zero from
        // a nonzero number: 0.5 into an int code, or 256 into a byte code.
        if (b == 0)
            return RV_DIV_ZERO;
        // The most negative number divided by -1 wraps to itself.
        if (b == -1)
            PutBits(v, mod ? 0 : uint64_t(0) - uint64_t(a));
        else
            PutBits(v, uint64_t(mod ? a % b : a / b));
        return 0;
    }
    case 1:
    case 3:
    case 5:
    case 7: {
        uint64_t a = uint64_t(SignedBits(v)), b = uint64_t(SignedBits(*c));
        if (b == 0)
            return RV_DIV_ZERO;
        PutBits(v, mod ? a % b : a / b);
        return 0;
    }
    case 8:
        v.Float = mod ? std::fmod(v.Float, c->Float) : v.Float / c->Float;
        return 0;
    case 9:
        v.Double = mod ? std::fmod(v.Double, c->Double) : v.Double / c->Double;
        return 0;
    case 15: {
        // Halves are computed in double and rounded back once.
        double a = HalfToDouble(v.UShort), b = HalfToDouble(c->UShort);
        v.UShort = DoubleToHalf(mod ? std::fmod(a, b) : a / b);
        return 0;
    }
    default:
        return RV_INCOMPATIBLE;
    }
}

enum BitOp { OpAnd, OpOr, OpXor };

int Bitwise(RValue &v, const RValue &other, BitOp op)
{
    RValue tmp;
    const RValue *c = Converted(other, v.Type, tmp);
    // The conversion runs before the code check, and either failing gives RV_INCOMPATIBLE. Only
    // codes 0 to 7 take bitwise operators.
    if (!c || v.Type < 0 || v.Type > 7)
        return RV_INCOMPATIBLE;
    uint64_t a = uint64_t(SignedBits(v)), b = uint64_t(SignedBits(*c));
    PutBits(v, op == OpAnd ? (a & b) : op == OpOr ? (a | b) : (a ^ b));
    return 0;
}

// Count operand as an int; false when it cannot be converted.
bool CountOf(const RValue &count, int &n)
{
    // An int count is used as it is. Any other count goes through Convert, so 3.9 becomes 3 and a
    // string fails.
    if (count.Type == RV_INT) {
        n = count.Int;
        return true;
    }
    RValue tmp;
    if (RValue::Convert(&tmp, &count, RV_INT, false) != 0)
        return false;
    n = tmp.Int;
    return true;
}

} // namespace RValueOpsImpl

int RValue::DivAssign(const RValue &other)
{
    return rvops::DivMod(*this, other, false);
}

int RValue::ModAssign(const RValue &other)
{
    return rvops::DivMod(*this, other, true);
}

int RValue::AndAssign(const RValue &other)
{
    return rvops::Bitwise(*this, other, rvops::OpAnd);
}

int RValue::OrAssign(const RValue &other)
{
    return rvops::Bitwise(*this, other, rvops::OpOr);
}

int RValue::XorAssign(const RValue &other)
{
    return rvops::Bitwise(*this, other, rvops::OpXor);
}

int RValue::ShlAssign(const RValue &count)
{
    int n;
    if (!rvops::CountOf(count, n))
        return RV_INCOMPATIBLE;
    int size = ElementSize(Type);
    if (size < 0)
        return RV_INCOMPATIBLE;
    // The range check runs before the integer check. A non-integer code with a size and a bad
    // count gets RV_SHIFT_RANGE, and a count equal to the full width is allowed.
    if (n < 0 || n > 8 * size)
        return RV_SHIFT_RANGE;
    if (Type < 0 || Type > 7)
        return RV_INCOMPATIBLE;
    switch (Type) {
    case 0:
    case 1:
    case 2:
    case 3: {
        // Bytes and shorts shift in 32 bits, and the store keeps the low bits: code 0 holding 0x81
        // is sign-extended to 0xFFFFFF81, shifted by 1 to 0xFFFFFF02, and stored as 0x02.
        uint32_t x = uint32_t(int32_t(rvops::SignedBits(*this)));
        rvops::PutBits(*this, n >= 32 ? 0 : uint64_t(x << n));
        break;
    }
    case 4:
    case 5:
        UInt = UInt << (n & 31);
        break;
    default:
        UInt64 = UInt64 << (n & 63);
        break;
    }
    return 0;
}

int RValue::ShrAssign(const RValue &count)
{
    int n;
    if (!rvops::CountOf(count, n))
        return RV_INCOMPATIBLE;
    if (Type < 0 || Type > 7)
        return RV_INCOMPATIBLE;
    // Signed codes 0, 2, 4 and 6 shift arithmetically and unsigned codes 1, 3, 5 and 7 logically.
    // Code 0 holding -128 shifted by 3 gives -16, and code 1 holding 0xF0 shifted by 4 gives 0x0F.
    switch (Type) {
    case 0:
    case 2:
    case 4:
        rvops::PutBits(*this, uint64_t(int64_t(int32_t(rvops::SignedBits(*this)) >> (n & 31))));
        break;
    case 1:
    case 3:
    case 5:
        rvops::PutBits(*this, uint64_t(uint32_t(rvops::SignedBits(*this)) >> (n & 31)));
        break;
    case 6:
        Int64 = Int64 >> (n & 63);
        break;
    default:
        UInt64 = UInt64 >> (n & 63);
        break;
    }
    return 0;
}

// The count is tested before the code; the wrapped bits come from a copy.
static int RValueRotateBy(RValue &value, const RValue &count, bool left)
{
    // The copy is taken before any test and is what the rotation reads, while the value receives
    // the result.
    const RValue copy(value);
    int n;
    if (!rvops::CountOf(count, n))
        return RV_INCOMPATIBLE;
    const int size = RValue::ElementSize(value.Type);
    if (size < 0)
        return RV_INCOMPATIBLE;
    // Unlike a shift, a rotation by 0 or a negative count is a range error. Any count from 1 up to
    // the full width is accepted.
    if (n <= 0 || n > 8 * size)
        return RV_SHIFT_RANGE;
    if (value.Type < 0 || value.Type > 7)
        return RV_INCOMPATIBLE;
    return left ? value.RotateLeftFrom(copy, n) : value.RotateRightFrom(copy, n);
}

int RValue::RotateLeft(const RValue &count)
{
    return RValueRotateBy(*this, count, true);
}

int RValue::RotateRight(const RValue &count)
{
    return RValueRotateBy(*this, count, false);
}

// Other is converted to the value's code and compared. MaxAssign on 3 with 5 gets -1 and assigns
// 5, while MinAssign leaves 3.
static int RValueLimitAssign(RValue &value, const RValue &other, bool raise)
{
    RValue converted;
    if (RValue::Convert(&converted, &other, value.Type, false) < 0)
        return RV_INCOMPATIBLE;
    const int c = value.Compare(converted);
    if (raise ? c < 0 : c > 0)
        return value.Assign(converted) < 0 ? RV_INCOMPATIBLE : 0;
    return 0;
}

int RValue::MaxAssign(const RValue &other)
{
    return RValueLimitAssign(*this, other, true);
}

int RValue::MinAssign(const RValue &other)
{
    return RValueLimitAssign(*this, other, false);
}

// Only the low w bits are kept and rotated, and this value takes the source's code. The count is
// reduced modulo w, and a zero remainder skips the shift by w, which would be undefined at 64
// bits. Code 1 holding 0x81 rotated left by 1 gives 0x03.
int RValue::RotateLeftFrom(const RValue &source, int count)
{
    if (source.Type < 0 || source.Type > 7)
        return RV_INCOMPATIBLE;
    int w = rvops::Width(source.Type);
    uint64_t mask = LowBitMask(w);
    uint64_t x = uint64_t(rvops::SignedBits(source)) & mask;
    int n = count % w;
    uint64_t r = n == 0 ? x : (((x << n) | (x >> (w - n))) & mask);
    Type = source.Type;
    rvops::PutBits(*this, r);
    return 0;
}

// Code 1 holding 0x81 rotated right by 1 gives 0xC0.
int RValue::RotateRightFrom(const RValue &source, int count)
{
    if (source.Type < 0 || source.Type > 7)
        return RV_INCOMPATIBLE;
    int w = rvops::Width(source.Type);
    uint64_t mask = LowBitMask(w);
    uint64_t x = uint64_t(rvops::SignedBits(source)) & mask;
    int n = count % w;
    uint64_t r = n == 0 ? x : (((x >> n) | (x << (w - n))) & mask);
    Type = source.Type;
    rvops::PutBits(*this, r);
    return 0;
}

int RValue::Negate()
{
    // An unsigned code is first retagged to its signed code, so its payload is negated as signed.
    if (IsUnsignedType(Type))
        Type = SignedType(Type);
    switch (Type) {
    case 0:
    case 2:
    case 4:
    case 6:
        // The negation wraps at the code's width, so -128 in a byte stays -128.
        rvops::PutBits(*this, uint64_t(0) - uint64_t(rvops::SignedBits(*this)));
        return 0;
    case 8:
        // Float and double flip only the sign bit of their bit pattern, which also applies to NaN.
        UInt ^= 0x80000000u;
        return 0;
    case 9:
        UInt64 ^= 0x8000000000000000ull;
        return 0;
    case 15:
        UShort = DoubleToHalf(-HalfToDouble(UShort));
        return 0;
    default:
        return RV_INCOMPATIBLE;
    }
}

int RValue::BitNot()
{
    if (Type < 0 || Type > 7)
        return RV_INCOMPATIBLE;
    // Integer codes only. Code 1 holding 0x0F gives 0xF0.
    rvops::PutBits(*this, ~uint64_t(rvops::SignedBits(*this)));
    return 0;
}

int RValue::SwapBytes()
{
    // Array codes are refused. Any other code with a size has its payload bytes reversed, so a
    // 2-byte 0x1234 becomes 0x3412.
    if (IsArrayType(Type))
        return RV_INCOMPATIBLE;
    int size = ElementSize(Type);
    if (size < 0)
        return RV_INCOMPATIBLE;
    ReverseBytes(Bytes, size);
    return 0;
}

int RValue::ToUpper()
{
    // Negative chars are not characters of the C library's tables; they stay.
    if (Type == RV_CHAR) {
        if (Char >= 0)
            Char = int8_t(std::toupper(Char));
        return 0;
    }
    if (Type == RV_UCHAR) {
        // An unsigned char is always in 0 to 255, which std::toupper accepts.
        UChar = uint8_t(std::toupper(UChar));
        return 0;
    }
    return RV_INCOMPATIBLE;
}

int RValue::ToLower()
{
    if (Type == RV_CHAR) {
        if (Char >= 0)
            Char = int8_t(std::tolower(Char));
        return 0;
    }
    if (Type == RV_UCHAR) {
        UChar = uint8_t(std::tolower(UChar));
        return 0;
    }
    return RV_INCOMPATIBLE;
}

// This works on the whole 64-bit payload whatever the code, and the code is left unchanged. With
// 0xABCD, width 4 at position 4 gives 0xC.
int RValue::ExtractBits(int width, int position)
{
    if (width < 1 || width > 64 || position < 0 || position > 63)
        return RV_INCOMPATIBLE;
    UInt64 = (UInt64 >> position) & LowBitMask(width);
    return 0;
}
