/*
 * Tests ApplyByteOperation, which applies an arithmetic, bitwise, shift or assignment operation to
 * each element of a document's byte range. It returns the number of bytes covered or a negative
 * code. A table drives the integer cases through hex strings. Further tests cover floats, half
 * floats and a stepped assignment, refusals and range clipping, one undo step for large and small
 * ranges, and cancellation from a progress hook.
 */
#include "DataToolsTestUtil.h"
#include "base/threads/RProgress.h"
#include "base/threads/RUiHooks.h"
#include "datatools/RByteOperation.h"
#include "document/RUndoLog.h"
#include "value/RValue.h"

#include <cstring>

using dttest::Bytes;
using dttest::Hex;

namespace {

// Operand of the given type, with its value given as raw bits.
RValue Scalar(int type, uint64_t payload)
{
    RValue v;
    v.InitScalar(type, payload);
    return v;
}

// RV_FLOAT gets a float operand, any other type a double.
RValue Double(int type, double d)
{
    RValue v;
    if (type == RV_FLOAT)
        v.InitFloat(float(d));
    else
        v.InitDouble(d);
    return v;
}

struct OpCase
{
    const char *what;
    int op;
    int type;
    uint64_t operand;
    // Bytes left untouched after each element.
    int skip;
    int bigEndian;
    const char *before;
    const char *after;
    // Expected return: bytes covered, 0 when no whole element fits, -1 when refused.
    Rint64 result;
};

} // namespace

TEST(ByteOperation, TableOfOperationsAndTypes)
{
    // Traces: ushort 00FF big-endian is 0x00FF + 1 = 0x0100, little-endian 0xFF00 + 1 = 0xFF01. F9
    // is -7, and -7 / 2 = -3 (FD). Shifting a uchar by 8 clears it, by 9 leaves it. Block shifts
    // pull in the next element's bits, so 12 34 56 by 4 gives 23 45 60. Divide by zero and INT_MIN
    // / -1 leave the data yet still count the bytes.
    const OpCase cases[] = {
        {"uchar add skip 1", HEXOP_ADD, RV_UCHAR, 1, 1, 0, "0000000000", "0100010001", 5},
        {"ushort add big", HEXOP_ADD, RV_USHORT, 1, 0, 1, "00FF", "0100", 2},
        {"ushort add little", HEXOP_ADD, RV_USHORT, 1, 0, 0, "00FF", "01FF", 2},
        {"int 7 bytes cut to 4", HEXOP_ADD, RV_INT, 1, 0, 0, "00000000000000", "01000000000000", 4},
        {"int 3 bytes", HEXOP_ADD, RV_INT, 1, 0, 0, "000000", "000000", 0},
        {"divide by zero", HEXOP_DIVIDE, RV_UCHAR, 0, 0, 0, "0A14", "0A14", 2},
        {"signed divide", HEXOP_DIVIDE, RV_CHAR, 2, 0, 0, "F90A", "FD05", 2},
        {"int min / -1", HEXOP_DIVIDE, RV_INT, 0xFFFFFFFF, 0, 0, "00000080", "00000080", 4},
        {"int min % -1", HEXOP_MODULUS, RV_INT, 0xFFFFFFFF, 0, 0, "00000080", "00000000", 4},
        {"int64 min / -1", HEXOP_DIVIDE, RV_INT64, ~0ull, 0, 0, "0000000000000080",
         "0000000000000080", 8},
        {"modulus", HEXOP_MODULUS, RV_UCHAR, 7, 0, 0, "0A14", "0306", 2},
        {"subtract wraps", HEXOP_SUBTRACT, RV_UCHAR, 1, 0, 0, "00", "FF", 1},
        {"multiply", HEXOP_MULTIPLY, RV_USHORT, 3, 0, 0, "0100", "0300", 2},
        {"negate unsigned", HEXOP_NEGATE, RV_UCHAR, 0, 0, 0, "01", "FF", 1},
        {"set minimum", HEXOP_SET_MINIMUM, RV_UCHAR, 5, 0, 0, "0209", "0509", 2},
        {"set maximum", HEXOP_SET_MAXIMUM, RV_CHAR, 5, 0, 0, "FF09", "FF05", 2},
        {"swap int", HEXOP_SWAP_BYTES, RV_INT, 0, 0, 0, "01020304", "04030201", 4},
        {"swap byte no-op", HEXOP_SWAP_BYTES, RV_UCHAR, 0, 0, 0, "0102", "0102", 2},
        {"and", HEXOP_BINARY_AND, RV_UCHAR, 0x0F, 0, 0, "3C", "0C", 1},
        {"or", HEXOP_BINARY_OR, RV_UCHAR, 0x0F, 0, 0, "30", "3F", 1},
        {"xor", HEXOP_BINARY_XOR, RV_UCHAR, 0xFF, 0, 0, "0F", "F0", 1},
        {"invert", HEXOP_BINARY_INVERT, RV_USHORT, 0, 0, 0, "0F00", "F0FF", 2},
        {"shl 8", HEXOP_SHIFT_LEFT, RV_UCHAR, 8, 0, 0, "FF", "00", 1},
        {"shl 9", HEXOP_SHIFT_LEFT, RV_UCHAR, 9, 0, 0, "FF", "FF", 1},
        {"shl int 32", HEXOP_SHIFT_LEFT, RV_UINT, 32, 0, 0, "FFFFFFFF", "00000000", 4},
        {"shr signed", HEXOP_SHIFT_RIGHT, RV_CHAR, 1, 0, 0, "80", "C0", 1},
        {"shr signed full", HEXOP_SHIFT_RIGHT, RV_CHAR, 8, 0, 0, "80", "FF", 1},
        {"shr unsigned", HEXOP_SHIFT_RIGHT, RV_UCHAR, 1, 0, 0, "80", "40", 1},
        {"block left", HEXOP_SHIFT_BLOCK_LEFT, RV_UCHAR, 4, 0, 0, "123456", "234560", 3},
        {"block right", HEXOP_SHIFT_BLOCK_RIGHT, RV_UCHAR, 4, 0, 0, "123456", "012345", 3},
        {"block left full", HEXOP_SHIFT_BLOCK_LEFT, RV_UCHAR, 8, 0, 0, "123456", "345600", 3},
        {"block left short big", HEXOP_SHIFT_BLOCK_LEFT, RV_USHORT, 4, 0, 1, "12345678", "23456780",
         4},
        {"rotate left", HEXOP_ROTATE_LEFT, RV_UCHAR, 4, 0, 0, "12", "21", 1},
        {"rotate right", HEXOP_ROTATE_RIGHT, RV_UCHAR, 1, 0, 0, "01", "80", 1},
        {"rotate full", HEXOP_ROTATE_LEFT, RV_UCHAR, 8, 0, 0, "12", "12", 1},
        {"assign opcode", HEXOP_ASSIGN, RV_OPCODE, 0x90909090, 0, 0, "00000000", "90909090", 4},
        {"and on float fails", HEXOP_BINARY_AND, RV_FLOAT, 0, 0, 0, "0000803F", "0000803F", -1},
        {"trailing gap", HEXOP_ADD, RV_UCHAR, 1, 2, 0, "00000000", "01000001", 4},
    };
    orvotest::TempDir dir;
    for (const OpCase &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh document per case holding the before bytes.
        auto doc = dttest::MakeDoc(dir, Hex(c.before));
        RValue operand = Scalar(c.type, c.operand);
        EXPECT_EQ(ApplyByteOperation(doc.get(), 0, doc->Size(), c.op, operand, nullptr, c.skip,
                                     c.bigEndian),
                  c.result);
        EXPECT_EQ(Bytes(doc.get()).toHex().toUpper(), QByteArray(c.after));
    }
}

TEST(ByteOperation, FloatingPointAndStep)
{
    orvotest::TempDir dir;
    // Native float bytes: 1.5 times 2 is 3 and -2 times 2 is -4, then negation gives -3 and 4.
    float f[2] = {1.5f, -2.0f};
    auto doc = dttest::MakeDoc(dir, QByteArray(reinterpret_cast<char *>(f), 8));
    EXPECT_EQ(
        ApplyByteOperation(doc.get(), 0, 8, HEXOP_MULTIPLY, Double(RV_FLOAT, 2.0), nullptr, 0, 0),
        8);
    EXPECT_EQ(ApplyByteOperation(doc.get(), 0, 8, HEXOP_NEGATE, Double(RV_FLOAT, 0), nullptr, 0, 0),
              8);
    QByteArray b = Bytes(doc.get());
    std::memcpy(f, b.constData(), 8);
    EXPECT_FLOAT_EQ(f[0], -3.0f);
    EXPECT_FLOAT_EQ(f[1], 4.0f);
    // The remainder keeps the sign of the element: -3 mod 2.5 is -0.5 and 4 mod 2.5 is 1.5.
    EXPECT_EQ(
        ApplyByteOperation(doc.get(), 0, 8, HEXOP_MODULUS, Double(RV_FLOAT, 2.5), nullptr, 0, 0),
        8);
    std::memcpy(f, Bytes(doc.get()).constData(), 8);
    EXPECT_FLOAT_EQ(f[0], -0.5f);
    EXPECT_FLOAT_EQ(f[1], 1.5f);

    // Half floats go through double: 1.0 (3C00) + 1.0 = 2.0 (4000).
    auto half = dttest::MakeDoc(dir, Hex("003C"), "half.bin");
    EXPECT_EQ(
        ApplyByteOperation(half.get(), 0, 2, HEXOP_ADD, Scalar(RV_HFLOAT, 0x3C00), nullptr, 0, 0),
        2);
    EXPECT_EQ(Bytes(half.get()), Hex("0040"));

    // Assign 0 with step 1 counts up.
    auto steps = dttest::MakeDoc(dir, Hex("FFFFFFFF"), "step.bin");
    RValue one = Scalar(RV_INT, 1);
    // The uchar operand makes each byte one element; the step is added after each.
    EXPECT_EQ(ApplyByteOperation(steps.get(), 0, 4, HEXOP_ASSIGN, Scalar(RV_UCHAR, 0), &one, 0, 0),
              4);
    EXPECT_EQ(Bytes(steps.get()), Hex("00010203"));
}

TEST(ByteOperation, LimitsAndRefusals)
{
    orvotest::TempDir dir;
    auto doc = dttest::MakeDoc(dir, Hex("0102030405"));
    RValue none;
    // An operand of type -1 is refused with -1.
    none.Type = -1;
    EXPECT_EQ(ApplyByteOperation(doc.get(), 0, 5, HEXOP_ADD, none, nullptr, 0, 0), -1);
    // A skip of 16777216 gives -2.
    EXPECT_EQ(
        ApplyByteOperation(doc.get(), 0, 5, HEXOP_ADD, Scalar(RV_UCHAR, 1), nullptr, 16777216, 0),
        -2);
    // A size past the end is clipped to the document.
    EXPECT_EQ(ApplyByteOperation(doc.get(), 3, 100, HEXOP_ADD, Scalar(RV_UCHAR, 1), nullptr, 0, 0),
              2);
    EXPECT_EQ(Bytes(doc.get()), Hex("0102030506"));
    // A read-only document is refused, never reported as done.
    doc->SetReadOnly(true);
    EXPECT_EQ(ApplyByteOperation(doc.get(), 0, 5, HEXOP_ADD, Scalar(RV_UCHAR, 1), nullptr, 0, 0),
              -1);
    EXPECT_EQ(Bytes(doc.get()), Hex("0102030506"));
}

TEST(ByteOperation, LargeRangeThroughTemporaryDocumentIsOneUndoStep)
{
    orvotest::TempDir dir;
    // 100000 bytes, each the low byte of i * 7.
    QByteArray data(100000, 0);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    auto doc = dttest::MakeDoc(dir, data);
    // Block shift across chunk ends reads the next element from the document.
    EXPECT_EQ(ApplyByteOperation(doc.get(), 1, 99998, HEXOP_SHIFT_BLOCK_LEFT, Scalar(RV_USHORT, 4),
                                 nullptr, 0, 1),
              99998);
    QByteArray expect = data;
    // Each big-endian ushort from byte 1 is shifted left 4, taking the top 4 bits of the next
    // element; the last element, at 99997, gets zeros because byte 99999 lies outside the range.
    for (int i = 1; i + 1 < 99999; i += 2) {
        const uint16_t x = uint16_t((uint8_t(data[i]) << 8) | uint8_t(data[i + 1]));
        const uint16_t n =
            i + 3 < 99999 ? uint16_t((uint8_t(data[i + 2]) << 8) | uint8_t(data[i + 3])) : 0;
        const uint16_t r = uint16_t((x << 4) | (n >> 12));
        expect[i] = char(r >> 8);
        expect[i + 1] = char(r);
    }
    EXPECT_EQ(Bytes(doc.get()), expect);
    // The size is unchanged.
    EXPECT_EQ(doc->Size(), 100000);
    ASSERT_NE(doc->UndoLog(), nullptr);
    // The whole change is one undo entry: one Undo restores the data.
    EXPECT_EQ(doc->UndoLog()->CurrentUndoKind(), 15);
    doc->UndoLog()->Undo();
    EXPECT_EQ(Bytes(doc.get()), data);
}

namespace {
// Cancels the GUI reporter's operation when it polls events.
class CancellingUi : public RProgressUi
{
public:
    // Cancels at the first poll.
    void ProcessEvents() override { RProgress::GetGui()->Cancel(); }
};
} // namespace

TEST(ByteOperation, CancelLeavesTemporaryPathUntouched)
{
    orvotest::TempDir dir;
    QByteArray data(50000, 'a');
    auto doc = dttest::MakeDoc(dir, data);
    CancellingUi ui;
    // Installed for this call only and removed straight after, since ui lives on the stack.
    RUiHooks::Install(nullptr, &ui);
    const Rint64 r =
        ApplyByteOperation(doc.get(), 0, 50000, HEXOP_ADD, Scalar(RV_UCHAR, 1), nullptr, 0, 0);
    RUiHooks::Uninstall();
    EXPECT_EQ(r, R_TOOL_CANCELLED);
    EXPECT_EQ(Bytes(doc.get()), data);
    // The cancel leaves the document unmodified as well as its bytes.
    EXPECT_FALSE(doc->IsModified());
}

TEST(ByteOperation, SmallRangeIsOverwrittenInPlaceAsOneStep)
{
    orvotest::TempDir dir;
    QByteArray data(20000, 1);
    auto doc = dttest::MakeDoc(dir, data);
    // 16384 bytes: below the temporary-document size, three chunks in place.
    EXPECT_EQ(ApplyByteOperation(doc.get(), 10, 16384, HEXOP_BINARY_XOR, Scalar(RV_UCHAR, 3),
                                 nullptr, 0, 0),
              16384);
    QByteArray expect = data;
    // 1 XOR 3 is 2 for each byte in the range.
    for (int i = 10; i < 10 + 16384; ++i)
        expect[i] = 2;
    EXPECT_EQ(Bytes(doc.get()), expect);
    // A different undo kind from the large-range test, still one step: one Undo restores the data.
    EXPECT_EQ(doc->UndoLog()->CurrentUndoKind(), 16);
    EXPECT_TRUE(doc->IsModified());
    doc->UndoLog()->Undo();
    EXPECT_EQ(Bytes(doc.get()), data);
}
