/*
 * Applies an arithmetic, bitwise, shift or rotate operation to every typed element of a document
 * range. ApplyByteOperation reads the range in buffers of whole strides, where a stride is the
 * element size plus the skipped bytes. It byte-swaps each element for big-endian, hands it to
 * ApplyHexOperationToElement and writes the buffer back. ApplyHexOperationToElement converts the
 * operand to the element type, handles Assign, Swap and the min/max operations itself, and sends
 * the rest to RByteOpImpl::Integer or RByteOpImpl::Floating. Text tables give the names and
 * descriptions of the operations and the names of the element types.
 */
#include "datatools/RByteOperation.h"
#include "base/RRangeMath.h"

#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "document/RFile.h"
#include "value/RValue.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// Element arithmetic on raw bytes; class-static so unity builds see no stray names.
class RByteOpImpl
{
public:
    // A width of 64 or more is special-cased because shifting by 64 is undefined; Mask(8) gives
    // 0xFF.
    static uint64_t Mask(int bits) { return bits >= 64 ? ~0ull : (1ull << bits) - 1; }
    // The element's bytes fill the start of a zeroed word, so the bytes above its size read as 0.
    static uint64_t LoadBits(const uint8_t *p, int size)
    {
        uint64_t v = 0;
        std::memcpy(&v, p, size_t(size));
        return v;
    }
    static void StoreBits(uint8_t *p, int size, uint64_t v) { std::memcpy(p, &v, size_t(size)); }
    // The input must have no bits above the width. For example, with 8 bits, 0xFF gives (0x7F -
    // 0x80) = -1 and 0x7F gives 0x7F.
    static int64_t SignExtend(uint64_t v, int bits)
    {
        if (bits >= 64)
            return int64_t(v);
        const uint64_t sign = 1ull << (bits - 1);
        return int64_t((v ^ sign) - sign);
    }
    static void Reverse(uint8_t *p, int size) { std::reverse(p, p + size); }

    // The operand as a value of the element type; false when it cannot be converted.
    static bool ConvertOperand(const RValue &operand, int type, RValue &out)
    {
        // When the operand already has the element type, its raw 64-bit payload is taken without
        // any conversion.
        if (operand.Type == type) {
            out.InitType(type);
            out.UInt64 = operand.UInt64;
            return true;
        }
        // Opcode elements accept only an operand of their own type, and operand types outside the
        // scalar range are refused.
        if (type == RV_OPCODE || operand.Type < 0 || operand.Type >= RV_SCALAR_COUNT)
            return false;
        // Conversion succeeds only when Convert does not fail and really produces the requested
        // type.
        return RValue::Convert(&out, &operand, type, false) >= 0 && out.Type == type;
    }

    static int Integer(int op, int type, uint8_t *el, const RValue &v, const uint8_t *next,
                       const uint8_t *prev);
    static int Floating(int op, int type, uint8_t *el, const RValue &v);
};

int RByteOpImpl::Integer(int op, int type, uint8_t *el, const RValue &v, const uint8_t *next,
                         const uint8_t *prev)
{
    // The operand is masked to the element width so its high bits cannot leak into the result.
    const int size = RValue::ElementSize(type);
    const int w = size * 8;
    const uint64_t mask = Mask(w);
    const bool isSigned = RValue::IsSignedType(type);
    uint64_t x = LoadBits(el, size);
    const uint64_t y = v.UInt64 & mask;
    // Shift counts: the operand as a 32-bit signed integer.
    const int64_t c = int64_t(int32_t(isSigned ? SignExtend(y, w) : int64_t(y)));
    switch (op) {
    // Add, subtract and multiply wrap modulo 2^width, because the result is masked when it is
    // stored at the end.
    case HEXOP_ADD:
        x = x + y;
        break;
    case HEXOP_SUBTRACT:
        x = x - y;
        break;
    case HEXOP_MULTIPLY:
        x = x * y;
        break;
    case HEXOP_DIVIDE:
    case HEXOP_MODULUS:
        // A zero divisor leaves the element unchanged and still counts as success.
        if (y == 0)
            return 0;
        // Signed elements are sign-extended first, so division truncates toward zero. For example,
        // 8-bit 0xF9 (-7) / 2 gives -3, stored as 0xFD, and % 2 gives -1, stored as 0xFF.
        if (isSigned) {
            const int64_t a = SignExtend(x, w), b = SignExtend(y, w);
            if (b == -1) // wraps for the most negative value instead of trapping
                x = op == HEXOP_DIVIDE ? 0 - x : 0;
            else
                x = uint64_t(op == HEXOP_DIVIDE ? a / b : a % b);
        } else {
            x = op == HEXOP_DIVIDE ? x / y : x % y;
        }
        break;
    case HEXOP_NEGATE:
        x = 0 - x;
        break;
    case HEXOP_BINARY_AND:
        x &= y;
        break;
    case HEXOP_BINARY_OR:
        x |= y;
        break;
    case HEXOP_BINARY_XOR:
        x ^= y;
        break;
    case HEXOP_BINARY_INVERT:
        x = ~x;
        break;
    case HEXOP_SHIFT_LEFT:
        // Counts outside 0 to the width leave the element unchanged. A count equal to the width
        // gives 0 directly, because x << 64 would be undefined.
        if (c < 0 || c > w)
            return 0;
        x = c == w ? 0 : x << c;
        break;
    case HEXOP_SHIFT_RIGHT:
        if (c < 0 || c > w)
            return 0;
        // A signed right shift keeps the sign, so a count equal to the width leaves only sign
        // bits: 8-bit 0x80 >> 8 gives 0xFF.
        if (isSigned) {
            const int64_t a = SignExtend(x, w);
            x = uint64_t(c == w ? (a < 0 ? -1 : 0) : a >> c);
        } else {
            x = c == w ? 0 : x >> c;
        }
        break;
    // Bits shifted out at the top are refilled from the top of the next element's original value.
    // For example, 8-bit x = 0x12, next = 0xAB, count 4 gives 0x120 | 0x0A, masked to 0x2A. A null
    // next shifts in zeros. A count of 0 is refused because n >> w would be undefined.
    case HEXOP_SHIFT_BLOCK_LEFT: {
        if (c < 1 || c > w)
            return 0;
        const uint64_t n = next ? LoadBits(next, size) : 0;
        x = c == w ? n : (x << c) | (n >> (w - c));
        break;
    }
    // The mirror of the block left shift, taking bits from the previous element's original value.
    // For example, 8-bit x = 0x12, prev = 0xAB, count 4 gives 0x01 | 0xAB0, masked to 0xB1.
    case HEXOP_SHIFT_BLOCK_RIGHT: {
        if (c < 1 || c > w)
            return 0;
        const uint64_t p = prev ? LoadBits(prev, size) : 0;
        x = c == w ? p : (x >> c) | (p << (w - c));
        break;
    }
    case HEXOP_ROTATE_LEFT:
    case HEXOP_ROTATE_RIGHT: {
        // Rotation is left to RValue, working on a copy of the element's bytes that is copied back
        // only on success.
        RValue value;
        value.InitType(type);
        std::memcpy(value.Bytes, el, size_t(size));
        const RValue count = RValue::MakeInt(int(c));
        const int r = op == HEXOP_ROTATE_LEFT ? value.RotateLeft(count) : value.RotateRight(count);
        // A count outside 1 to the width leaves the element as it was.
        if (r == RV_SHIFT_RANGE)
            return 0;
        if (r < 0)
            return R_FAIL;
        std::memcpy(el, value.Bytes, size_t(size));
        return 0;
    }
    default:
        return R_FAIL;
    }
    StoreBits(el, size, x & mask);
    return 0;
}

int RByteOpImpl::Floating(int op, int type, uint8_t *el, const RValue &v)
{
    // Negation flips the top bit of the last byte, which holds the sign of the little-endian
    // element.
    if (op == HEXOP_NEGATE) {
        // Only the sign bit changes, NaN payloads included.
        const int size = RValue::ElementSize(type);
        el[size - 1] ^= 0x80;
        return 0;
    }
    // Float elements are computed in float. Double and half-float elements are computed in double
    // further down.
    if (type == RV_FLOAT) {
        float x, y = v.Float;
        std::memcpy(&x, el, 4);
        switch (op) {
        case HEXOP_ADD:
            x += y;
            break;
        case HEXOP_SUBTRACT:
            x -= y;
            break;
        case HEXOP_MULTIPLY:
            x *= y;
            break;
        case HEXOP_DIVIDE:
            // As with integers, a zero divisor leaves the element unchanged and returns success;
            // the same holds for modulus below.
            if (y == 0.0f)
                return 0;
            x /= y;
            break;
        case HEXOP_MODULUS:
            if (y == 0.0f)
                return 0;
            x = std::fmod(x, y);
            break;
        // Shifts, bitwise operations and rotations are refused for floating types.
        default:
            return R_FAIL;
        }
        std::memcpy(el, &x, 4);
        return 0;
    }
    double x, y;
    uint16_t half = 0;
    if (type == RV_DOUBLE) {
        std::memcpy(&x, el, 8);
        y = v.Double;
    } else {
        std::memcpy(&half, el, 2);
        x = HalfToDouble(half);
        y = HalfToDouble(v.UShort);
    }
    switch (op) {
    case HEXOP_ADD:
        x += y;
        break;
    case HEXOP_SUBTRACT:
        x -= y;
        break;
    case HEXOP_MULTIPLY:
        x *= y;
        break;
    case HEXOP_DIVIDE:
        if (y == 0.0)
            return 0;
        x /= y;
        break;
    case HEXOP_MODULUS:
        if (y == 0.0)
            return 0;
        x = std::fmod(x, y);
        break;
    default:
        return R_FAIL;
    }
    if (type == RV_DOUBLE) {
        std::memcpy(el, &x, 8);
    } else {
        // The half-float result is narrowed back through float.
        half = FloatToHalf(float(x));
        std::memcpy(el, &half, 2);
    }
    return 0;
}

// Checks the type, converts the operand once, and dispatches by operation and by element type; it
// returns 0 or R_FAIL.
int ApplyHexOperationToElement(int operation, int type, uint8_t *element, const RValue &operand,
                               const uint8_t *next, const uint8_t *previous)
{
    if (type < 0 || type >= RV_SCALAR_COUNT)
        return R_FAIL;
    const int size = RValue::ElementSize(type);
    // Swap Bytes needs no operand and works for every scalar type.
    if (operation == HEXOP_SWAP_BYTES) {
        RByteOpImpl::Reverse(element, size);
        return 0;
    }
    RValue v;
    // Negate, Swap Bytes and Binary Invert skip the operand conversion.
    const bool needsOperand = HexOperationTakesOperand(operation);
    if (needsOperand && !RByteOpImpl::ConvertOperand(operand, type, v))
        return R_FAIL;
    switch (operation) {
    case HEXOP_ASSIGN:
        // Assign writes the first size bytes of the converted operand.
        std::memcpy(element, v.Bytes, size_t(size));
        return 0;
    case HEXOP_SET_MINIMUM:
    case HEXOP_SET_MAXIMUM: {
        // Opcode elements have no order, so min/max is refused for them.
        if (type == RV_OPCODE)
            return R_FAIL;
        RValue x;
        x.InitType(type);
        std::memcpy(x.Bytes, element, size_t(size));
        // Elements that do not compare are refused rather than replaced.
        if (x.Compare(v) == RV_NOT_COMPARABLE)
            return R_FAIL;
        // The operand is the floor (Set Minimum) or the ceiling (Set Maximum).
        const int r = operation == HEXOP_SET_MINIMUM ? x.MaxAssign(v) : x.MinAssign(v);
        if (r < 0)
            return R_FAIL;
        std::memcpy(element, x.Bytes, size_t(size));
        return 0;
    }
    default:
        break;
    }
    // Integer types take every operation in Integer; floating types take only the six arithmetic
    // ones; any other type fails.
    if (RValue::IsIntegerType(type))
        return RByteOpImpl::Integer(operation, type, element, v, next, previous);
    if (type == RV_FLOAT || type == RV_DOUBLE || type == RV_HFLOAT) {
        switch (operation) {
        case HEXOP_ADD:
        case HEXOP_SUBTRACT:
        case HEXOP_MULTIPLY:
        case HEXOP_DIVIDE:
        case HEXOP_NEGATE:
        case HEXOP_MODULUS:
            return RByteOpImpl::Floating(operation, type, element, v);
        default:
            return R_FAIL;
        }
    }
    return R_FAIL;
}

Rint64 ApplyByteOperation(RFile *document, Rint64 start, Rint64 length, int operation,
                          const RValue &operand, const RValue *step, Rint64 skip, int bigEndian)
{
    // The element type comes from the operand, so an untyped operand (-1) is refused.
    const int type = operand.Type;
    if (!document || type < 0 || type >= RV_SCALAR_COUNT || operation < 0 ||
        operation >= HEXOP_COUNT || skip < 0)
        return R_FAIL;
    // For example, 2-byte elements with a skip of 2 give a stride e of 4.
    const Rint64 d = RValue::ElementSize(type);
    const Rint64 e = d + skip;
    // The range is clipped to the document and cut to end with a whole element.
    const Rint64 docSize = document->Size();
    if (start < 0 || start > docSize)
        return 0;
    length = std::min(length, docSize - start);
    // A tail shorter than one element is cut off. With d = 2 and e = 4, a length of 9 leaves 1 and
    // becomes 8 (elements at 0 and 4), while a length of 10 keeps its tail (elements at 0, 4 and
    // 8).
    if (length > 0) {
        const Rint64 r = length % e;
        if (r != 0 && r < d)
            length -= r;
    }
    // An empty result returns 0 before the skip limit or the read-only state is checked.
    if (length < d)
        return 0;
    if (skip > HEXOP_MAX_SKIP)
        return R_SKIP_TOO_LARGE;
    if (document->IsReadOnly()) {
        ShowStatusWarning(QStringLiteral("File is read only."));
        return R_FAIL;
    }

    // Large ranges of documents with undo are built aside and replace the range
    // in two edits; drives (fixed size) are always changed in place.
    std::unique_ptr<RFile> temp;
    // The temporary file is sized to the whole range up front, so each chunk can be overwritten at
    // its own offset.
    if (length >= 16385 && document->UndoLog() && document->IsPlainFile()) {
        temp.reset(NewFileObject(RFile::KindTemporary, 0));
        if (!temp || temp->InsertBytes(0, length, nullptr, 0, RFile::UndoNone) != length)
            return R_FAIL;
    }

    // Block Shift Left fetches a neighbour only for elements before this last start, so the final
    // element shifts in zeros.
    const Rint64 lastElement = RangeEnd(start, length) - d;
    // The buffer holds whole strides, so every chunk starts on a stride boundary. For example, e =
    // 5 gives 1639 × 5 = 8195 bytes, and a stride above 8196 gets one stride per buffer.
    const Rint64 bufSize = e > 8196 ? e : (8196 / e) * e;
    std::vector<uint8_t> buf(static_cast<size_t>(bufSize));
    const bool swap = bigEndian != 0;
    const bool blockLeft = operation == HEXOP_SHIFT_BLOCK_LEFT;
    const bool blockRight = operation == HEXOP_SHIFT_BLOCK_RIGHT;
    // The working operand moves on by step after every element.
    RValue current(operand);
    // These buffers are sized for elements of up to 8 bytes.
    uint8_t prev[8] = {0}, nextBytes[8] = {0}, el[8];
    bool havePrev = false;
    bool wroteInPlace = false;

    RProgress *progress = RProgress::Begin(length);
    Rint64 pos = start, out = 0, remaining = length;
    int result = 0;
    while (remaining > 0) {
        const Rint64 chunk = std::min(bufSize, remaining);
        if (document->ReadBytes(pos, chunk, buf.data()) != chunk) {
            result = R_FAIL;
            break;
        }
        int lastOp = 0;
        // Elements are processed while a whole element fits; trailing skip bytes go back unchanged
        // with the chunk.
        for (Rint64 o = 0; o + d <= chunk; o += e) {
            std::memcpy(el, buf.data() + o, size_t(d));
            if (swap)
                RByteOpImpl::Reverse(el, int(d));
            uint8_t original[8];
            std::memcpy(original, el, size_t(d));
            const uint8_t *nextPtr = nullptr;
            // The next element is taken from the buffer when it lies in this chunk, otherwise read
            // from the document. If that read fails, it counts as zeros.
            if (blockLeft && pos + o + e <= lastElement) {
                if (o + e + d <= chunk)
                    std::memcpy(nextBytes, buf.data() + o + e, size_t(d));
                else if (document->ReadBytes(pos + o + e, d, nextBytes) != d)
                    std::memset(nextBytes, 0, sizeof nextBytes);
                // The neighbour is swapped like the element, so both are shifted in the same byte
                // order.
                if (swap)
                    RByteOpImpl::Reverse(nextBytes, int(d));
                nextPtr = nextBytes;
            }
            lastOp = ApplyHexOperationToElement(operation, type, el, current, nextPtr,
                                                blockRight && havePrev ? prev : nullptr);
            if (blockRight) {
                // prev keeps the element's value from before the operation, so the next element
                // pulls in unmodified bits.
                std::memcpy(prev, original, size_t(d));
                havePrev = true;
            }
            if (swap)
                RByteOpImpl::Reverse(el, int(d));
            std::memcpy(buf.data() + o, el, size_t(d));
            // The step is added after every element, the last included. A failed addition fails
            // the chunk.
            if (step && current.AddAssign(*step) < 0)
                lastOp = R_FAIL;
        }
        if (progress)
            progress->Update(chunk);
        // Cancellation is polled once per chunk. Stopping here skips writing this chunk, but
        // chunks already overwritten in place stay and are committed below.
        const bool cancelled = progress && progress->PollCancel();
        if (cancelled || lastOp < 0) {
            result = cancelled ? R_TOOL_CANCELLED : R_FAIL;
            break;
        }
        // With a temporary file, the document itself is not touched until the loop has finished.
        if (temp) {
            if (temp->OverwriteBytes(out, chunk, buf.data(), -1, RFile::UndoNone) != chunk) {
                result = R_FAIL;
                break;
            }
        } else {
            if (document->OverwriteBytes(pos, chunk, buf.data(), -1, RFile::UndoCompound) !=
                chunk) {
                result = R_FAIL;
                break;
            }
            wroteInPlace = true;
        }
        pos += chunk;
        out += chunk;
        remaining -= chunk;
    }

    if (result == 0 && temp) {
        // The old bytes are kept aside (by reference) until the new ones are in,
        // so a refused insert after the delete puts them back.
        std::unique_ptr<RFile> backup(NewFileObject(RFile::KindTemporary, 0));
        // The old bytes are copied aside first, then the range is deleted and the new bytes are
        // inserted, all as one compound undo.
        if (!backup || document->CopyRangeTo(start, length, backup.get()) != length) {
            result = R_FAIL;
        } else if (document->DeleteBytes(start, length, RFile::UndoCompound) != length) {
            result = R_FAIL;
        } else if (document->InsertFile(start, length, temp.get(), RFile::UndoCompound) != length) {
            // If the insert fails, the saved bytes are put back into the gap before the edit is
            // committed.
            document->InsertFile(start, length, backup.get(), RFile::UndoCompound);
            document->CommitEdit(15);
            result = R_FAIL;
        } else {
            document->CommitEdit(15);
        }
    } else if (wroteInPlace) {
        // In-place writes are committed even when the loop stopped early.
        document->CommitEdit(16);
    }
    if (progress)
        progress->End();
    // On success the trimmed length is returned, not the length the caller asked for.
    return result < 0 ? result : length;
}

// ---- texts

QString GetHexOperationName(int operation)
{
    // The table is indexed by RHexOperation value, so its order must follow the enum.
    static const char *const names[HEXOP_COUNT] = {"Assign",           "Add",
                                                   "Subtract",         "Multiply",
                                                   "Divide",           "Negate",
                                                   "Modulus",          "Set Minimum",
                                                   "Set Maximum",      "Swap Bytes",
                                                   "Binary And",       "Binary Or",
                                                   "Binary Xor",       "Binary Invert",
                                                   "Shift Left",       "Shift Right",
                                                   "Block Shift Left", "Block Shift Right",
                                                   "Rotate Left",      "Rotate Right"};
    // An operation outside the enum gives an empty string, in both tables.
    if (operation < 0 || operation >= HEXOP_COUNT)
        return QString();
    return QString::fromLatin1(names[operation]);
}

QString GetHexOperationDescription(int operation)
{
    static const char *const texts[HEXOP_COUNT] = {
        "Assigns the operand to every value.\nX[i] = Operand",
        "Add the operand to every value.\nX[i] += Operand",
        "Subtracts the operand from every value.\nX[i] -= Operand",
        "Multiplies the operand by every value.\nX[i] *= Operand",
        "Divides the operand by every value.\nX[i] /= Operand",
        "Negates every value.\nX[i] = -X[i]",
        "Performs a modulus on each value.\nX[i] = X[i] % Operand",
        "Sets the minimum allowed value.\nif( X[i] < Operand )\n    X[i] = Operand",
        "Sets the maximum allowed value.\nif( X[i] > Operand )\n    X[i] = Operand",
        "Swaps all bytes, changing the endian\nof the data.",
        "Does a bitwise And of each value with the operand.\nX[i] &= Operand",
        "Does a bitwise Or of each value with the operand.\nX[i] |= Operand",
        "Does a bitwise Xor of each value with the operand.\nX[i] ^= Operand",
        "Inverts each bit of every value.\nX[i] = ~X[i]",
        "Shifts each value to the left by the operand.\nX[i] <<= Operand",
        "Shifts each value to the right by the operand.\nX[i] >>= Operand",
        "Similar to Shift Left except data\nis treated as one long block.\nBits shifted off of "
        "X[i+1]\nwill be moved to X[i].",
        "Similar to Shift Right except data\nis treated as one long block.\nBits shifted off of "
        "X[i]\nwill be moved to X[i+1].",
        "Similar to Shift Left except that\nbits shifted off of X[i] will be\nadded to the right "
        "side of X[i].",
        "Similar to Shift Right except that\nbits shifted off of X[i] will be\nadded to the left "
        "side of X[i]."};
    if (operation < 0 || operation >= HEXOP_COUNT)
        return QString();
    return QString::fromLatin1(texts[operation]);
}

bool HexOperationTakesOperand(int operation)
{
    // Only these three operations ignore the operand.
    return operation != HEXOP_NEGATE && operation != HEXOP_SWAP_BYTES &&
           operation != HEXOP_BINARY_INVERT;
}

QString GetHexOperationTypeName(int type)
{
    // The table is indexed by type code, so its order must follow the RV type codes up to
    // RV_SCALAR_COUNT.
    static const char *const names[RV_SCALAR_COUNT] = {
        "Signed Byte",  "Unsigned Byte", "Signed Short",   "Unsigned Short", "Signed Int",
        "Unsigned Int", "Signed Int64",  "Unsigned Int64", "Float",          "Double",
        "DOSDATE",      "DOSTIME",       "FILETIME",       "OLETIME",        "time_t",
        "Half Float",   "time64_t",      "Opcode"};
    if (type < 0 || type >= RV_SCALAR_COUNT)
        return QString();
    return QString::fromLatin1(names[type]);
}
