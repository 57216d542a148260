#pragma once
// The value record of the template and script language: a type code, an
// element count and an 8-byte payload. Scalars keep the number in the low
// payload bytes; arrays and strings keep a pointer to their own buffer.
#include "base/text/RCharSetIds.h"
#include <QString>
#include <cstdint>
#include <cstdio>

// Type codes. 0..17 are scalars; 100 + element code is an array of that
// element (100 is also `string`, 103 `wstring`). 200 and 256 belong to the
// interpreter (struct, reference to a variable) and mean nothing here.
enum RValueType : int32_t {
    RV_CHAR = 0,
    RV_UCHAR = 1,
    RV_SHORT = 2,
    RV_USHORT = 3,
    RV_INT = 4,
    RV_UINT = 5,
    RV_INT64 = 6,
    RV_UINT64 = 7,
    RV_FLOAT = 8,
    RV_DOUBLE = 9,
    RV_DOSDATE = 10,
    RV_DOSTIME = 11,
    RV_FILETIME = 12,
    RV_OLETIME = 13,
    RV_TIME_T = 14,
    RV_HFLOAT = 15,
    RV_TIME64_T = 16,
    RV_OPCODE = 17,
    RV_SCALAR_COUNT = 18,

    RV_ARRAY = 100, // add an element code
    RV_STRING = 100,
    RV_UCHAR_ARRAY = 101,
    RV_WSTRING = 103,
    RV_ARRAY_LAST = 117,

    RV_STRUCT = 200,
    RV_REFERENCE = 256,
};

// Result codes of the value operations.
enum RValueResult : int {
    RV_OK = 0,
    RV_REALLOCATED = 2,     // done, and a string buffer was replaced
    RV_INCOMPATIBLE = -1,   // types cannot be combined or converted
    RV_NOT_COMPARABLE = -2, // Compare only
    RV_DIV_ZERO = -8,
    RV_SHIFT_RANGE = -99,
};

// What the values need from the settings and the character sets. The
// default decodes through the configured character sets (Latin-1 when none
// are configured) and takes the marker style from the formatting options;
// tests and tools may install their own.
class RValueServices
{
public:
    virtual ~RValueServices();
    // Decodes `length` bytes in the numbered character set.
    virtual QString DecodeCharset(const char *bytes, int length, int charset);
    // Hex marker style of the settings: 0 "h" after, 1 "0x" before, else none.
    virtual int HexMarkerStyle();

    static RValueServices *Get();
    // Installs a replacement (null restores the default); not owned.
    static void Install(RValueServices *services);
};

class RValue
{
public:
    int32_t Type;
    int32_t Length; // element count of an array; 0 for a scalar
    union {
        int8_t Char;
        uint8_t UChar;
        int16_t Short;
        uint16_t UShort;
        int32_t Int;
        uint32_t UInt;
        int64_t Int64;
        uint64_t UInt64;
        float Float;
        double Double;
        void *Ptr;
        char *Str;      // codes 100, 101
        uint16_t *WStr; // code 103
        uint8_t Bytes[8];
    };

    // Element sizes of codes 0..17; arrays use the size of their element.
    static const int ElementSizes[RV_SCALAR_COUNT];
    // Size of a scalar code or of an array code's element; -1 otherwise.
    static int ElementSize(int code)
    {
        if (code >= 0 && code < RV_SCALAR_COUNT)
            return ElementSizes[code];
        if (code >= RV_ARRAY && code <= RV_ARRAY_LAST)
            return ElementSizes[code - RV_ARRAY];
        return -1;
    }

    // Construction and destruction.
    RValue() : Type(RV_CHAR), Length(0), UInt64(0) {}
    RValue(const RValue &other) : Type(RV_CHAR), Length(0), UInt64(0) { Assign(other); }
    RValue(RValue &&other) noexcept : Type(other.Type), Length(other.Length), UInt64(other.UInt64)
    {
        other.Length = 0;
        other.UInt64 = 0;
    }
    ~RValue()
    {
        if (IsArrayType(Type))
            FreeArray();
    }
    RValue &operator=(const RValue &other)
    {
        Assign(other);
        return *this;
    }
    RValue &operator=(RValue &&other) noexcept
    {
        if (this != &other) {
            if (IsArrayType(Type))
                FreeArray();
            Type = other.Type;
            Length = other.Length;
            UInt64 = other.UInt64;
            other.Length = 0;
            other.UInt64 = 0;
        }
        return *this;
    }

    // Each Init releases what the value owned before.
    void InitType(int code);
    void InitScalar(int code, uint64_t payload)
    {
        if (IsArrayType(Type))
            FreeArray();
        Type = code;
        Length = 0;
        UInt64 = payload;
    }
    // The int and int64 results that built-ins hand back.
    static RValue MakeInt(int32_t value)
    {
        RValue v;
        v.InitScalar(RV_INT, static_cast<uint32_t>(value));
        return v;
    }
    static RValue MakeInt64(int64_t value)
    {
        RValue v;
        v.InitScalar(RV_INT64, static_cast<uint64_t>(value));
        return v;
    }
    void InitFloat(float f);
    void InitDouble(double d);
    void InitCString(const char *text);
    void InitCopy(const RValue &other);

    // Ownership.
    static bool IsArrayType(int code) { return code >= RV_ARRAY && code <= RV_ARRAY_LAST; }
    static bool CanOwnBuffer(int code)
    {
        return (code >= 100 && code <= 109) || code == 115 || code == 117;
    }
    bool IsArray() const { return IsArrayType(Type); }
    // Frees an owned buffer but keeps type and length; every operation reads
    // a value whose buffer is null as holding no elements.
    int FreeArray();
    void Release();
    int AllocArray(int code, int count, bool allowOpcode);
    int Assign(const RValue &other);
    int Set(const RValue &other) { return Assign(other); }
    int64_t ByteSize() const;

    // Integer code helpers (answer only for codes 0..7).
    static int SignedType(int code) { return code >= 0 && code <= 7 ? (code & ~1) : -1; }
    static int UnsignedType(int code) { return code >= 0 && code <= 7 ? (code | 1) : -1; }
    static bool IsUnsignedType(int code) { return code >= 0 && code <= 7 && (code & 1) != 0; }
    static bool IsSignedType(int code) { return code >= 0 && code <= 7 && (code & 1) == 0; }

    // Raw memory: document bytes in and out, optionally byte-swapped.
    void Load(const void *source, bool swap);
    void Store(void *destination, bool swap) const;
    void SetRaw(const void *source, int count, bool swap);
    void GetRaw(void *destination, int count, bool swap) const;
    int LoadBits(const void *bytes, int count, bool swap, int width, int position);
    int StoreBits(void *bytes, int count, bool swap, int width, int position) const;

    // Elements of an array value.
    int GetElement(const RValue &array, int index);
    int SetElement(const RValue &scalar, int index);

    // The value record in a binary stream.
    int Write(FILE *stream) const;
    int Read(FILE *stream);

    // Machine word for the native call thunk; width gets the bytes it carries.
    uint64_t ToNativeArg(bool byReference, int &width);

    // Numeric reading of scalar codes 0..16 as their kind; 0 for other codes.
    int64_t ToInt64() const;
    uint64_t ToUInt64() const;
    double ToDouble() const;
    static bool IsIntegerType(int code) { return code >= 0 && code <= 7; }
    static bool IsFloatKind(int code) { return code == 8 || code == 9 || code == 13 || code == 15; }

    // Conversion, type rules and comparison.
    static int Convert(RValue *result, const RValue *source, int target, bool utf8);
    static int CompareType(int a, int b)
    {
        int low = a < b ? a : b;
        int high = a < b ? b : a;
        if (IsSignedType(low) && high != RV_FLOAT && high != RV_DOUBLE)
            return SignedType(high);
        return high;
    }
    static int LargerType(int a, int b) { return a > b ? a : b; }
    static int ProductType(int a, int b, bool widen)
    {
        int high = a > b ? a : b;
        return widen && high >= 0 && high < 6 ? high + 2 : high;
    }
    static int ArithmeticType(int a, int b);
    int Compare(const RValue &other) const;

    // Assignment and compound operations.
    int AssignConverted(const RValue &other);
    int AssignCString(const RValue &converted);
    int AssignWString(const RValue &converted);
    int AddAssign(const RValue &other);
    int SubAssign(const RValue &other);
    int MulAssign(const RValue &other);
    int DivAssign(const RValue &other);
    int ModAssign(const RValue &other);
    int AndAssign(const RValue &other);
    int OrAssign(const RValue &other);
    int XorAssign(const RValue &other);
    int ShlAssign(const RValue &count);
    int ShrAssign(const RValue &count);
    // Rotation within the width; a count of 0 or less or above the width
    // gives RV_SHIFT_RANGE.
    int RotateLeft(const RValue &count);
    int RotateRight(const RValue &count);
    int RotateLeftFrom(const RValue &source, int count);
    int RotateRightFrom(const RValue &source, int count);
    // Raise to (MaxAssign) or cap at (MinAssign) the other value converted to
    // this code; a pair that does not compare counts as less.
    int MaxAssign(const RValue &other);
    int MinAssign(const RValue &other);
    static uint64_t LowBitMask(int n) { return n >= 64 ? ~0ull : (n <= 0 ? 0 : (1ull << n) - 1); }
    int Negate();
    int BitNot();
    int SwapBytes();
    int ToUpper();
    int ToLower();
    int ExtractBits(int width, int position);

    // Strings.
    bool IsCString() const { return Type == 100 || Type == 101; }
    bool IsWString() const { return Type == 103; }
    bool IsScalar() const { return Type < RV_SCALAR_COUNT; }
    int CStrLen() const;
    int WStrLen() const;
    void SetCString(const char *text);
    void SetUtf8String(const QString &text);
    void SetWString(const QString &text);
    void SetBytes(const void *bytes, int count, bool terminate);
    int CopyCString(const RValue &source, int limit);
    int CopyWString(const RValue &source, int limit);
    static void CopyWChars(uint16_t *destination, const uint16_t *source, int count);
    static int CompareCString(const RValue &a, const RValue &b, bool ignoreCase, int limit);
    static int CompareWString(const RValue &a, const RValue &b, bool ignoreCase, int limit);

    // Text of values. Format writes into a buffer of FormatBufferSize bytes.
    enum { FormatBufferSize = 240 };
    QString ToQString(int characterSet, bool formatNumbers, int base) const;
    QString Utf8ToQString() const;
    int Format(char *buffer, int base, bool markerFlag, int markerStyle) const;
    int Parse(const QString &text, int base);
};
