// The value record: ownership, raw memory, elements, the stream record and
// the hand-over to native functions.
#include "value/RValue.h"

#include "base/Types.h"
#include "base/streams/RStream.h"
#include "base/text/RFormat.h"
#include "base/text/RTypedValue.h"
#include "document/RCharSet.h"
#include "document/RTextConvert.h"

#include <atomic>
#include <cstring>

// Indexed by scalar code; an array code uses the entry of code minus 100, e.g. 104 gives
// ElementSizes[4] = 4 bytes.
const int RValue::ElementSizes[RV_SCALAR_COUNT] = {1, 1, 2, 2, 4, 4, 8, 8, 4,
                                                   8, 2, 2, 8, 8, 4, 2, 8, 4};

// ---------------------------------------------------------------- services

namespace {
// Get hands this out while no replacement is installed, so Install(nullptr) restores it; the
// acquire/release pair makes a replacement installed on one thread fully visible to readers on
// another.
RValueServices g_RValueDefaultServices;
std::atomic<RValueServices *> g_RValueServices{nullptr};
} // namespace

RValueServices::~RValueServices() = default;

QString RValueServices::DecodeCharset(const char *bytes, int length, int charset)
{
    // Null or empty input gives an empty string before any character set is consulted.
    if (bytes == nullptr || length <= 0)
        return QString();
    if (charset == CHARSET_UTF8)
        return QString::fromUtf8(bytes, length);
    // The configured character sets; without settings (tools, tests) the
    // plain decodings below stand in.
    if (GetCharSet(charset) != nullptr)
        return CharsetBytesToString(bytes, charset, length, 0);
    // Takes length/2 UTF-16 units, so an odd last byte is dropped; e.g. 5 bytes give 2 units.
    if (charset == CHARSET_UNICODE)
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes), length / 2);
    return QString::fromLatin1(bytes, length);
}

int RValueServices::HexMarkerStyle()
{
    return RFormatOptions::HexMarkerStyle();
}

RValueServices *RValueServices::Get()
{
    RValueServices *s = g_RValueServices.load(std::memory_order_acquire);
    return s ? s : &g_RValueDefaultServices;
}

void RValueServices::Install(RValueServices *services)
{
    g_RValueServices.store(services, std::memory_order_release);
}

// ---------------------------------------------------------------- ownership

void RValue::InitType(int code)
{
    // Release keeps Type and Length, so both are reset here; an array code set this way holds no
    // buffer and no elements.
    Release();
    Type = code;
    Length = 0;
    UInt64 = 0;
}

void RValue::InitFloat(float f)
{
    InitScalar(RV_FLOAT, 0);
    Float = f;
}

void RValue::InitDouble(double d)
{
    InitScalar(RV_DOUBLE, 0);
    Double = d;
}

void RValue::InitCString(const char *text)
{
    // Starts from a bufferless scalar so that no earlier buffer is left over when SetCString runs.
    InitType(RV_INT);
    SetCString(text);
}

void RValue::InitCopy(const RValue &other)
{
    if (&other == this)
        return;
    // Resets to a bufferless scalar first, so Assign sees no buffer of its own to free.
    InitType(RV_CHAR);
    Assign(other);
}

int RValue::FreeArray()
{
    // A zero or negative length means there is no buffer; a code that cannot own one returns
    // RV_INCOMPATIBLE and frees nothing.
    if (Length <= 0)
        return 0;
    if (!CanOwnBuffer(Type))
        return RV_INCOMPATIBLE;
    // Type and Length stay; only the pointer is cleared.
    delete[] static_cast<char *>(Ptr);
    Ptr = nullptr;
    return 0;
}

void RValue::Release()
{
    if (IsArrayType(Type))
        FreeArray();
    UInt64 = 0;
}

int RValue::AllocArray(int code, int count, bool allowOpcode)
{
    // Any previous buffer goes first, so a refused code below leaves the value without one.
    if (IsArrayType(Type))
        FreeArray();
    if (count <= 0) {
        // A zero or negative count is stored as given, with no buffer.
        Ptr = nullptr;
        Type = code;
        Length = count;
        return 0;
    }
    int size;
    // Element bytes per array code; e.g. code 104 with count 10 allocates 40 bytes.
    switch (code) {
    case 100:
    case 101:
        size = 1;
        break;
    case 102:
    case 103:
    case 115:
        size = 2;
        break;
    case 104:
    case 105:
    case 108:
        size = 4;
        break;
    case 106:
    case 107:
    case 109:
        size = 8;
        break;
    case 117:
        // Opcode arrays are allocated only on request; Read passes false.
        if (!allowOpcode)
            return RV_INCOMPATIBLE;
        size = 4;
        break;
    default:
        return RV_INCOMPATIBLE;
    }
    // Value-initialised, so a new array reads as zeros.
    Ptr = new char[size_t(size) * size_t(count)]();
    Type = code;
    Length = count;
    return 0;
}

int RValue::Assign(const RValue &other)
{
    if (&other == this) {
        // Self-assignment leaves an array untouched and only zeroes a scalar's Length.
        if (!IsArrayType(Type))
            Length = 0;
        return 0;
    }
    if (IsArrayType(Type))
        FreeArray();
    if (IsArrayType(other.Type)) {
        // A refused code must leave nothing that looks like a buffer.
        UInt64 = 0;
        // On refusal the value takes the other code with Length 0 and a zeroed payload, i.e. a
        // null buffer.
        if (AllocArray(other.Type, other.Length, true) != 0) {
            Type = other.Type;
            Length = 0;
            return RV_INCOMPATIBLE;
        }
        // A source without a buffer leaves the new buffer zeroed.
        if (Length > 0 && other.Ptr)
            std::memcpy(Ptr, other.Ptr, size_t(ByteSize()));
        return 0;
    }
    Type = other.Type;
    Length = 0;
    // Every other code copies the full 8-byte payload bit for bit.
    UInt64 = other.UInt64;
    return 0;
}

int64_t RValue::ByteSize() const
{
    // Gives -1 for codes outside 0..17 and 100..117; e.g. code 103 with Length 5 gives 2*5 = 10
    // bytes, and RV_DOUBLE gives 8.
    int size = ElementSize(Type);
    if (size < 0)
        return -1;
    if (IsArrayType(Type))
        return int64_t(size) * Length;
    return size;
}

// ---------------------------------------------------------------- raw memory

void RValue::Load(const void *source, bool swap)
{
    // Only codes 0..16 load; the element size decides how many low payload bytes are replaced, and
    // the rest keep their old contents.
    if (Type < 0 || Type > 16)
        return;
    int size = ElementSizes[Type];
    std::memcpy(Bytes, source, size_t(size));
    if (swap)
        ReverseBytes(Bytes, size);
}

void RValue::Store(void *destination, bool swap) const
{
    // An array writes Length elements; a null buffer writes zeros, and swapping reverses each
    // element separately.
    if (IsArrayType(Type)) {
        if (Length <= 0)
            return;
        int size = ElementSize(Type);
        size_t total = size_t(size) * size_t(Length);
        if (Ptr)
            std::memcpy(destination, Ptr, total);
        else
            std::memset(destination, 0, total);
        if (swap && size > 1) {
            char *p = static_cast<char *>(destination);
            for (int i = 0; i < Length; ++i, p += size)
                ReverseBytes(p, size);
        }
        return;
    }
    int size = ElementSize(Type);
    if (size <= 0)
        return;
    std::memcpy(destination, Bytes, size_t(size));
    if (swap)
        ReverseBytes(destination, size);
}

void RValue::SetRaw(const void *source, int count, bool swap)
{
    if (count <= 0)
        return;
    // Capped at the 8 payload bytes; swapping reverses only the bytes copied.
    if (count > 8)
        count = 8;
    std::memcpy(Bytes, source, size_t(count));
    if (swap)
        ReverseBytes(Bytes, count);
}

void RValue::GetRaw(void *destination, int count, bool swap) const
{
    if (count <= 0)
        return;
    if (count > 8)
        count = 8;
    std::memcpy(destination, Bytes, size_t(count));
    if (swap)
        ReverseBytes(destination, count);
}

// Reads up to 16 bytes as a little-endian bit string (after the optional swap) and takes width
// bits from bit position; e.g. bytes AB CD, position 4, width 8: 0xAB>>4 = 0x0A, 0xCD<<4 = 0xCD0,
// together 0xCDA, masked to 0xDA.
int RValue::LoadBits(const void *bytes, int count, bool swap, int width, int position)
{
    unsigned char tmp[16];
    if (count > 16)
        count = 16;
    if (count < 0)
        count = 0;
    std::memcpy(tmp, bytes, size_t(count));
    if (swap)
        ReverseBytes(tmp, count);
    uint64_t v = 0;
    for (int i = 0; i < count; ++i) {
        int at = 8 * i - position;
        // Bits landing at 64 or above are dropped, and bytes lying wholly below position (at <=
        // -8) add nothing.
        if (at >= 0) {
            if (at < 64)
                v |= uint64_t(tmp[i]) << at;
        } else if (at > -8) {
            v |= uint64_t(tmp[i]) >> (-at);
        }
    }
    UInt64 = v & LowBitMask(width);
    return 0;
}

// Read-modify-write: the count bytes are read, width bits at position are replaced and the bytes
// are written back in the same byte order, leaving every other bit as it was.
int RValue::StoreBits(void *bytes, int count, bool swap, int width, int position) const
{
    if (count > 16)
        count = 16;
    // A zero count or negative position changes nothing, yet still reports success.
    if (count <= 0 || position < 0)
        return 0;
    unsigned char tmp[16] = {0};
    std::memcpy(tmp, bytes, size_t(count));
    if (swap)
        ReverseBytes(tmp, count);
    unsigned __int128 word = 0;
    for (int i = count - 1; i >= 0; --i)
        word = (word << 8) | tmp[i];
    if (position < 128) {
        unsigned __int128 field = LowBitMask(width);
        // Field bits shifted past count bytes are lost on write-back; e.g. count 2, position 12,
        // width 8 keeps only the low 4 bits of the field.
        unsigned __int128 mask = field << position;
        unsigned __int128 bits = (unsigned __int128)(UInt64 & uint64_t(field)) << position;
        word = (word & ~mask) | (bits & mask);
    }
    for (int i = 0; i < count; ++i) {
        tmp[i] = static_cast<unsigned char>(word & 0xFF);
        word >>= 8;
    }
    if (swap)
        ReverseBytes(tmp, count);
    std::memcpy(bytes, tmp, size_t(count));
    return 0;
}

// ---------------------------------------------------------------- elements

namespace {
// Element widths only for codes 0..9 and 15; GetElement and SetElement return R_FAIL for the
// others.
int RValueElementWidth(int code)
{
    switch (code) {
    case 0:
    case 1:
        return 1;
    case 2:
    case 3:
    case 15:
        return 2;
    case 4:
    case 5:
    case 8:
        return 4;
    case 6:
    case 7:
    case 9:
        return 8;
    default:
        return -1;
    }
}
} // namespace

int RValue::GetElement(const RValue &array, int index)
{
    // This value's own code is the element code, and the array must carry that code plus 100; e.g.
    // RV_SHORT reads from a code-102 array.
    if (Type < 0 || Type >= RV_SCALAR_COUNT || Type + RV_ARRAY != array.Type)
        return RV_INCOMPATIBLE;
    int width = RValueElementWidth(Type);
    // A null buffer counts as holding no elements.
    if (width < 0 || index < 0 || index >= array.Length || array.Ptr == nullptr)
        return R_FAIL;
    // Only width bytes are replaced, so the upper payload bytes keep their old contents.
    std::memcpy(Bytes, static_cast<const char *>(array.Ptr) + size_t(index) * size_t(width),
                size_t(width));
    return 0;
}

int RValue::SetElement(const RValue &scalar, int index)
{
    if (scalar.Type < 0 || scalar.Type >= RV_SCALAR_COUNT || scalar.Type + RV_ARRAY != Type)
        return RV_INCOMPATIBLE;
    int width = RValueElementWidth(scalar.Type);
    if (width < 0 || index < 0 || index >= Length || Ptr == nullptr)
        return R_FAIL;
    std::memcpy(static_cast<char *>(Ptr) + size_t(index) * size_t(width), scalar.Bytes,
                size_t(width));
    return 0;
}

// ---------------------------------------------------------------- stream record

int RValue::Write(FILE *stream) const
{
    // Record layout: 32-bit type, 32-bit length, then either the buffer's raw bytes (arrays) or
    // the 8-byte payload (everything else).
    WriteInt32(Type, stream);
    WriteInt32(Length, stream);
    if (IsArrayType(Type)) {
        int64_t bytes = ByteSize();
        if (bytes > 0) {
            if (Ptr) {
                std::fwrite(Ptr, 1, size_t(bytes), stream);
            } else {
                // Keep the record whole even for a value without its buffer.
                static const char zeros[64] = {0};
                // Zeros are written in chunks of at most 64 bytes until the buffer size is
                // covered.
                for (int64_t left = bytes; left > 0; left -= 64)
                    std::fwrite(zeros, 1, size_t(left < 64 ? left : 64), stream);
            }
        }
    } else {
        WriteUInt64(UInt64, stream);
    }
    return 0;
}

int RValue::Read(FILE *stream)
{
    // Reset first, so every failing return leaves a bufferless RV_CHAR.
    Release();
    Type = RV_CHAR;
    Length = 0;
    int32_t code = 0, length = 0;
    if (ReadInt32(code, stream) != 1 || ReadInt32(length, stream) != 1)
        return R_FAIL;
    if (IsArrayType(code)) {
        // Only codes that own a buffer can carry data (Opcode arrays are not
        // stored); a length must fit what is left of the stream before
        // anything is allocated.
        if (length < 0 || (length > 0 && (!CanOwnBuffer(code) || code == 117)) ||
            !StreamCountFits(stream, length, ElementSize(code)))
            return R_FAIL;
        if (AllocArray(code, length, false) != 0) {
            InitType(RV_CHAR);
            return R_FAIL;
        }
        size_t bytes = size_t(ByteSize());
        // A short read discards the half-filled buffer.
        if (bytes > 0 && std::fread(Ptr, 1, bytes, stream) != bytes) {
            InitType(RV_CHAR);
            return R_FAIL;
        }
        return 0;
    }
    // A reference or struct payload is an address of this run; one from a
    // file would point anywhere.
    if (code < 0 || code >= RV_SCALAR_COUNT)
        return R_FAIL;
    uint64_t payload = 0;
    if (ReadUInt64(payload, stream) != 1)
        return R_FAIL;
    Type = code;
    // A scalar keeps whatever length the record carries.
    Length = length;
    UInt64 = payload;
    return 0;
}

// ---------------------------------------------------------------- native calls

uint64_t RValue::ToNativeArg(bool byReference, int &width)
{
    // Arrays pass their buffer address.
    if (IsArrayType(Type)) {
        width = 8;
        return uint64_t(reinterpret_cast<uintptr_t>(Ptr));
    }
    // By reference, a scalar passes the address of its own payload, which stays valid only as long
    // as this value does.
    if (byReference && Type >= 0 && Type < RV_SCALAR_COUNT) {
        width = 8;
        return uint64_t(reinterpret_cast<uintptr_t>(Bytes));
    }
    switch (Type) {
    case RV_CHAR:
        width = 4;
        // Signed small codes are sign-extended to 64 bits; e.g. Char -1 gives all bits set.
        return uint64_t(int64_t(Char));
    case RV_UCHAR:
        width = 4;
        return UChar;
    case RV_SHORT:
        width = 4;
        return uint64_t(int64_t(Short));
    case RV_USHORT:
        width = 4;
        return UShort;
    case RV_INT:
    // A float passes its bit pattern through Int, not a converted number.
    case RV_FLOAT:
        width = 4;
        return uint64_t(int64_t(Int));
    case RV_UINT:
        width = 4;
        return UInt;
    case RV_INT64:
    case RV_UINT64:
    case RV_DOUBLE:
        width = 8;
        return UInt64;
    // Codes 10..17 and all other codes give width 0 and a zero word.
    default:
        width = 0;
        return 0;
    }
}

// ---------------------------------------------------------------- numeric reading

int64_t RValue::ToInt64() const
{
    // Time codes are read through their integer payload: 10 and 11 as UShort, 14 as Int, 12 and 16
    // as Int64.
    switch (Type) {
    case 0:
        return Char;
    case 1:
        return UChar;
    case 2:
        return Short;
    case 3:
    case 10:
    case 11:
        return UShort;
    case 4:
    case 14:
        return Int;
    case 5:
        return UInt;
    case 6:
    case 7:
    case 12:
    case 16:
        return Int64;
    case 8:
    case 9:
    case 13:
    case 15: {
        double d = ToDouble();
        // NaN and values outside the int64 range give INT64_MIN; anything else is truncated toward
        // zero, e.g. -3.7 gives -3.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            return INT64_MIN;
        return int64_t(d);
    }
    default:
        return 0;
    }
}

uint64_t RValue::ToUInt64() const
{
    // The signed result is reinterpreted, so a code-7 value with all bits set returns unchanged,
    // while a float of -1.0 becomes 2^64-1.
    return uint64_t(ToInt64());
}

double RValue::ToDouble() const
{
    switch (Type) {
    case 0:
    case 2:
    case 4:
    case 14:
    case 6:
    case 16:
        return double(ToInt64());
    case 1:
    case 3:
    case 5:
    case 7:
    case 12:
    case 10:
    case 11:
        return double(ToUInt64());
    case 8:
        return Float;
    case 9:
    case 13:
        return Double;
    case 15:
        // The 16-bit payload is treated as a half-precision bit pattern.
        return HalfToDouble(UShort);
    default:
        return 0;
    }
}
