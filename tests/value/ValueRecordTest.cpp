// The value record: ownership, raw memory and bit fields, elements, the
// stream record and native arguments.
#include <gtest/gtest.h>

#include "value/RValue.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Builds a scalar through InitScalar and returns it by value, so the payload reaches the caller
// through the record's own copy or move.
RValue MakeScalar(int code, uint64_t payload)
{
    RValue v;
    v.InitScalar(code, payload);
    return v;
}

// A stream over the given bytes, or a scratch stream to write into.
struct MemStream
{
    // std::tmpfile gives an unnamed read-write file that is removed when closed; f is null if none
    // could be made, which is why the destructor checks it.
    FILE *f = std::tmpfile();
    ~MemStream()
    {
        if (f)
            std::fclose(f);
    }
    // Rewinds after writing so a following Read starts at the first byte; used for streams that
    // are only read.
    void Put(const std::vector<unsigned char> &bytes)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
    }
    // Writes v's four bytes in host order and does not rewind, so callers append several fields
    // and rewind once at the end.
    void PutInt32(int32_t v) { std::fwrite(&v, 4, 1, f); }
};

} // namespace

// A default record is an RV_CHAR scalar with zero length and zero payload, so there is no buffer
// to free.
TEST(ValueRecord, NewValueIsEmptyChar)
{
    RValue v;
    EXPECT_EQ(v.Type, RV_CHAR);
    EXPECT_EQ(v.Length, 0);
    EXPECT_EQ(v.UInt64, 0u);
    EXPECT_FALSE(v.IsArray());
}

TEST(ValueRecord, AllocArrayByCode)
{
    // Each row gives a code, an element count and the opcode flag, then the expected return and
    // byte size. Opcode arrays (117) succeed only with the flag, 5 × 4 = 20 bytes; 110 and 116
    // fail even with it; 103 takes 6 × 2 = 12, 109 takes 3 × 8 = 24, 115 takes 2 × 2 = 4; code 4
    // is refused.
    struct Case
    {
        int code, count;
        bool allowOpcode;
        int result;
        int64_t bytes;
    } cases[] = {
        {110, 5, true, -1, 0},  {116, 5, true, -1, 0}, {117, 5, false, -1, 0},
        {117, 5, true, 0, 20},  {100, 0, false, 0, 0}, {103, 6, false, 0, 12},
        {109, 3, false, 0, 24}, {115, 2, false, 0, 4}, {4, 2, false, -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        RValue v;
        EXPECT_EQ(v.AllocArray(c.code, c.count, c.allowOpcode), c.result);
        if (c.result == 0) {
            EXPECT_EQ(v.Type, c.code);
            EXPECT_EQ(v.ByteSize(), c.bytes);
            // A zero-byte array keeps a null Ptr; any other buffer must come back zero-filled.
            if (c.bytes == 0) {
                EXPECT_EQ(v.Ptr, nullptr);
            } else {
                std::vector<char> zeros(size_t(c.bytes), 0);
                EXPECT_EQ(std::memcmp(v.Ptr, zeros.data(), zeros.size()), 0);
            }
        }
    }
}

// Six wide units make 12 bytes and a DOSTIME scalar is 2; RV_REFERENCE and RV_STRUCT report -1
// because they have no fixed size.
TEST(ValueRecord, ByteSizeByCode)
{
    RValue w;
    w.AllocArray(RV_WSTRING, 6, false);
    EXPECT_EQ(w.ByteSize(), 12);
    EXPECT_EQ(MakeScalar(RV_DOSTIME, 0).ByteSize(), 2);
    EXPECT_EQ(MakeScalar(RV_REFERENCE, 0).ByteSize(), -1);
    EXPECT_EQ(MakeScalar(RV_STRUCT, 0).ByteSize(), -1);
}

TEST(ValueRecord, AssignMakesIndependentCopies)
{
    RValue b;
    b.SetCString("abc");
    RValue a;
    a.Assign(b);
    // Writing into b after the copy must not reach a, which shows Assign gave a its own buffer.
    b.Str[0] = 'x';
    EXPECT_STREQ(a.Str, "abc");
    EXPECT_NE(a.Ptr, b.Ptr);

    // Self-assignment keeps a string's buffer and clears a scalar's length.
    void *buffer = a.Ptr;
    a.Assign(a);
    EXPECT_EQ(a.Ptr, buffer);
    // 4 is "abc" plus its terminator, unchanged by self-assignment.
    EXPECT_EQ(a.Length, 4);
    RValue i = MakeScalar(RV_INT, 7);
    i.Length = 3;
    i.Assign(i);
    EXPECT_EQ(i.Length, 0);
    EXPECT_EQ(i.Int, 7);

    // Codes outside the value types copy like scalars.
    RValue ref = MakeScalar(RV_REFERENCE, 0x1234);
    // The copy constructor carries an RV_REFERENCE payload across as raw bits.
    RValue copy(ref);
    EXPECT_EQ(copy.Type, RV_REFERENCE);
    EXPECT_EQ(copy.UInt64, 0x1234u);
}

TEST(ValueRecord, AssignFromArrayThatCannotOwnLeavesNoBuffer)
{
    uint16_t dates[2] = {1, 2};
    RValue borrowed;
    // AllocArray refuses code 110, so the record is put together by hand around a stack buffer.
    borrowed.Type = 110; // a DOSDATE array pointing at memory it does not own
    borrowed.Length = 2;
    borrowed.Ptr = dates;
    RValue v;
    v.SetCString("old");
    // Assign fails with -1 and leaves Length 0 and Ptr null, neither keeping "old" nor pointing
    // into dates.
    EXPECT_EQ(v.Assign(borrowed), -1);
    EXPECT_EQ(v.Length, 0);
    EXPECT_EQ(v.Ptr, nullptr);
    borrowed.Length = 0; // not ours to free
    borrowed.Ptr = nullptr;
}

TEST(ValueRecord, LoadAndStoreWithSwap)
{
    const unsigned char bytes[2] = {0x12, 0x34};
    RValue v = MakeScalar(RV_USHORT, 0);
    // Without swap the bytes are read in host order, which gives 0x3412 on a little-endian host;
    // with swap the two bytes are reversed to 0x1234.
    v.Load(bytes, false);
    EXPECT_EQ(v.UShort, 0x3412);
    v.Load(bytes, true);
    EXPECT_EQ(v.UShort, 0x1234);

    // Each element of an array is reversed on its own.
    RValue a;
    // Code 104 with 2 elements holds 8 bytes, so elements are 4 bytes: 1,2,3,4 becomes 4,3,2,1 and
    // 5,6,7,8 becomes 8,7,6,5, not one 8-byte reversal.
    a.AllocArray(104, 2, false);
    const unsigned char src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::memcpy(a.Ptr, src, 8);
    unsigned char out[8];
    a.Store(out, true);
    const unsigned char want[8] = {4, 3, 2, 1, 8, 7, 6, 5};
    EXPECT_EQ(std::memcmp(out, want, 8), 0);

    unsigned char one[4];
    // A swapped store puts the most significant byte first: one[0] is 0x11 and one[3] is 0x44.
    MakeScalar(RV_INT, 0x11223344).Store(one, true);
    EXPECT_EQ(one[0], 0x11);
    EXPECT_EQ(one[3], 0x44);
}

TEST(ValueRecord, LoadBits)
{
    // Bit positions count up from the low bit of byte 0. Width 3 at 6 takes bits 6 and 7 of 0xC0
    // and bit 0 of 0x01, giving 7; position 64 starts in byte 8; width 2 at 63 spans bit 7 of byte
    // 7 and bit 0 of byte 8, giving 3.
    struct Case
    {
        std::vector<unsigned char> bytes;
        bool swap;
        int width, position;
        uint64_t want;
    } cases[] = {
        {{0xC0, 0x01}, false, 3, 6, 7},
        {{0x01, 0xC0}, true, 3, 6, 7},
        {{0xFF, 0x0F}, false, 4, 4, 0xF},
        {{1, 2, 3, 4, 5, 6, 7, 8}, false, 64, 0, 0x0807060504030201ull},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0xAB}, false, 8, 64, 0xAB},
        {{0, 0, 0, 0, 0, 0, 0, 0x80, 0x01}, false, 2, 63, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        // Starting from all ones shows the field replaces the whole payload: bits above the width
        // read as zero and the type stays RV_UINT64.
        RValue v = MakeScalar(RV_UINT64, ~0ull);
        EXPECT_EQ(v.LoadBits(c.bytes.data(), int(c.bytes.size()), c.swap, c.width, c.position), 0);
        EXPECT_EQ(v.UInt64, c.want);
        EXPECT_EQ(v.Type, RV_UINT64);
    }
}

TEST(ValueRecord, StoreBitsKeepsBitsOutsideTheField)
{
    // Clearing 3 bits at 6 in 0xFF,0xFF leaves 0x3F,0xFE. Width 4 at 62 clears the top two bits of
    // byte 7 (0x3F) and the bottom two of byte 8 (0xFC). Position 72 is the whole of byte 9.
    struct Case
    {
        std::vector<unsigned char> before;
        bool swap;
        uint64_t value;
        int width, position;
        std::vector<unsigned char> after;
    } cases[] = {
        {{0xFF, 0xFF}, false, 0, 3, 6, {0x3F, 0xFE}},
        {{0x00, 0x00}, false, 7, 3, 6, {0xC0, 0x01}},
        {{0x00, 0x00}, true, 7, 3, 6, {0x01, 0xC0}},
        {{9, 9, 9, 9, 9, 9, 9, 9}, false, 0x0807060504030201ull, 64, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {std::vector<unsigned char>(10, 0xFF),
         false,
         0,
         4,
         62,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F, 0xFC, 0xFF}},
        {std::vector<unsigned char>(10, 0), false, 0x5A, 8, 72, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x5A}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        std::vector<unsigned char> bytes = c.before;
        RValue v = MakeScalar(RV_UINT64, c.value);
        EXPECT_EQ(v.StoreBits(bytes.data(), int(bytes.size()), c.swap, c.width, c.position), 0);
        EXPECT_EQ(bytes, c.after);
        // What was stored reads back.
        RValue back = MakeScalar(RV_UINT64, 0);
        back.LoadBits(bytes.data(), int(bytes.size()), c.swap, c.width, c.position);
        // The read-back is masked to the field width, so LowBitMask(64) must be all ones for the
        // 64-bit row to pass.
        EXPECT_EQ(back.UInt64, c.value & RValue::LowBitMask(c.width));
    }
}

TEST(ValueRecord, Elements)
{
    RValue uints;
    uints.AllocArray(105, 3, false);
    RValue i = MakeScalar(RV_INT, 0);
    // The receiving scalar's code must match the array's elements; an RV_INT cannot take an
    // element of the uint array.
    EXPECT_EQ(i.GetElement(uints, 0), -1); // int from a uint array

    RValue u = MakeScalar(RV_UINT, 0xDEADBEEF);
    // Index 2 is the last of the three elements.
    EXPECT_EQ(uints.SetElement(u, 2), 0);
    RValue back = MakeScalar(RV_UINT, 0);
    EXPECT_EQ(back.GetElement(uints, 2), 0);
    EXPECT_EQ(back.UInt, 0xDEADBEEFu);
    // Indexes outside the array are refused instead of read.
    EXPECT_EQ(back.GetElement(uints, 3), -1);
    EXPECT_EQ(back.GetElement(uints, -1), -1);
    EXPECT_EQ(uints.SetElement(u, 3), -1);

    uint16_t dates[1] = {5};
    RValue dateArray;
    // Another hand-built 110 array: GetElement refuses it even at an index inside the array.
    dateArray.Type = 110;
    dateArray.Length = 1;
    dateArray.Ptr = dates;
    RValue d = MakeScalar(RV_DOSDATE, 0);
    EXPECT_EQ(d.GetElement(dateArray, 0), -1);
    dateArray.Length = 0;
    dateArray.Ptr = nullptr;

    RValue halves;
    halves.AllocArray(115, 2, false);
    // Half floats are stored as 16-bit units, so element 1 of the 4-byte array reads back as
    // WStr[1] == 0x3C00.
    RValue h = MakeScalar(RV_HFLOAT, 0x3C00);
    EXPECT_EQ(halves.SetElement(h, 1), 0);
    EXPECT_EQ(halves.WStr[1], 0x3C00);
}

TEST(ValueRecord, StreamRoundTrip)
{
    RValue scalar = MakeScalar(RV_INT64, 0x0102030405060708ull);
    RValue text;
    text.SetCString("hello");
    RValue wide;
    wide.SetWString(QStringLiteral("w\u00e9"));
    RValue empty;
    // Zero elements: a valid array with no buffer, whose record carries no data bytes.
    empty.AllocArray(100, 0, false);

    MemStream s;
    for (const RValue *v : {&scalar, &text, &wide, &empty})
        EXPECT_EQ(v->Write(s.f), 0);
    // Two int32 fields, then 8 payload bytes or the buffer.
    EXPECT_EQ(std::ftell(s.f), long(16 + 8 + 6 + 8 + 6 + 8 + 0));
    std::rewind(s.f);
    // Records are read back in write order. Arrays with bytes compare their buffers; scalars and
    // the empty array (ByteSize 0) compare payloads.
    for (const RValue *v : {&scalar, &text, &wide, &empty}) {
        RValue r;
        ASSERT_EQ(r.Read(s.f), 0);
        EXPECT_EQ(r.Type, v->Type);
        EXPECT_EQ(r.Length, v->Length);
        if (v->ByteSize() > 0 && v->IsArray())
            EXPECT_EQ(std::memcmp(r.Ptr, v->Ptr, size_t(v->ByteSize())), 0);
        else
            EXPECT_EQ(r.UInt64, v->UInt64);
    }
}

TEST(ValueRecord, ReadRefusesDamagedRecords)
{
    struct Case
    {
        const char *what;
        int32_t code, length;
        // Each row writes a raw code and length and then dataBytes filler. Every one must fail: a
        // code that cannot own data, a negative length, 1000 bytes promised but only 10 present, a
        // wide length of 0x7FFFFFFF, a type with no value, or 3 of the 8 payload bytes.
        int dataBytes;
    } cases[] = {
        {"DOSDATE array with data", 110, 2, 4},
        {"time_t array", 114, 1, 4},
        {"time64_t array", 116, 1, 8},
        {"Opcode array", 117, 1, 4},
        {"negative length", 100, -5, 0},
        {"past the end", 100, 1000, 10},
        {"huge wide string", 103, 0x7FFFFFFF, 4},
        {"reference", RV_REFERENCE, 0, 8},
        {"struct", RV_STRUCT, 0, 8},
        {"short payload", RV_INT, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MemStream s;
        s.PutInt32(c.code);
        s.PutInt32(c.length);
        for (int i = 0; i < c.dataBytes; ++i)
            std::fputc('A', s.f);
        std::rewind(s.f);
        RValue v;
        EXPECT_EQ(v.Read(s.f), -1);
        // A failed Read leaves an empty non-array record, never a partly filled buffer.
        EXPECT_FALSE(v.IsArray());
        EXPECT_EQ(v.Length, 0);
    }
    // An empty array of a code that cannot own is still a valid record.
    MemStream s;
    // With length 0 there is no buffer to own, so code 110 reads successfully.
    s.PutInt32(110);
    s.PutInt32(0);
    std::rewind(s.f);
    RValue v;
    EXPECT_EQ(v.Read(s.f), 0);
    EXPECT_EQ(v.Type, 110);
}

TEST(ValueRecord, NativeArguments)
{
    struct Case
    {
        // Signed codes are sign-extended to 64 bits (0xFF char gives all ones, 0x8000 short gives
        // 0xFFFF…8000) and unsigned ones are zero-extended, with width 4. Doubles pass as 8 raw
        // bytes; RV_OLETIME gives 0 with width 0.
        int code;
        uint64_t payload;
        uint64_t want;
        int width;
    } cases[] = {
        {RV_USHORT, 0x1234, 0x1234, 4},
        {RV_USHORT, 0xFFFF, 0xFFFF, 4},
        {RV_CHAR, 0xFF, ~0ull, 4},
        {RV_UCHAR, 0xFF, 0xFF, 4},
        {RV_SHORT, 0x8000, 0xFFFFFFFFFFFF8000ull, 4},
        {RV_INT, 0xFFFFFFFF, ~0ull, 4},
        {RV_UINT, 0xFFFFFFFF, 0xFFFFFFFF, 4},
        {RV_DOUBLE, 0x4000000000000000ull, 0x4000000000000000ull, 8},
        {RV_OLETIME, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        RValue v = MakeScalar(c.code, c.payload);
        // Starting at -1 shows that every case wrote width.
        int width = -1;
        EXPECT_EQ(v.ToNativeArg(false, width), c.want);
        EXPECT_EQ(width, c.width);
    }
    RValue v = MakeScalar(RV_INT, 3);
    int width = 0;
    // With the first argument true the result is the address of the record's Bytes, not its value,
    // and the width is that of a pointer.
    EXPECT_EQ(v.ToNativeArg(true, width), uint64_t(reinterpret_cast<uintptr_t>(v.Bytes)));
    EXPECT_EQ(width, 8);
    RValue s;
    s.SetCString("x");
    // A string passes the address of its buffer even with the flag false.
    EXPECT_EQ(s.ToNativeArg(false, width), uint64_t(reinterpret_cast<uintptr_t>(s.Ptr)));
    EXPECT_EQ(width, 8);
}
