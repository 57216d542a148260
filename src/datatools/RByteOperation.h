#pragma once
// Arithmetic and logic over a range of typed elements of a document, one
// undoable edit. Elements may be separated by skipped bytes, and the operand
// may move by a step after every element.
#include "base/Types.h"

#include <QString>
#include <cstdint>

class RFile;
class RValue;

enum RHexOperation : int {
    HEXOP_ASSIGN = 0,
    HEXOP_ADD = 1,
    HEXOP_SUBTRACT = 2,
    HEXOP_MULTIPLY = 3,
    HEXOP_DIVIDE = 4,
    HEXOP_NEGATE = 5,
    HEXOP_MODULUS = 6,
    HEXOP_SET_MINIMUM = 7,
    HEXOP_SET_MAXIMUM = 8,
    HEXOP_SWAP_BYTES = 9,
    HEXOP_BINARY_AND = 10,
    HEXOP_BINARY_OR = 11,
    HEXOP_BINARY_XOR = 12,
    HEXOP_BINARY_INVERT = 13,
    HEXOP_SHIFT_LEFT = 14,
    HEXOP_SHIFT_RIGHT = 15,
    HEXOP_SHIFT_BLOCK_LEFT = 16,
    HEXOP_SHIFT_BLOCK_RIGHT = 17,
    HEXOP_ROTATE_LEFT = 18,
    HEXOP_ROTATE_RIGHT = 19,
    HEXOP_COUNT = 20,
};

// Largest number of bytes skipped between two elements.
constexpr Rint64 HEXOP_MAX_SKIP = 0xFFFFFF;

// Applies the operation to every element of [start, start + length). The
// operand's type is the element type (-1: none); step (may be null) is added
// to the operand after every element; bigEndian reads and writes elements
// byte-swapped. Returns the bytes covered (the range cut to end with a whole
// element), 0 when no element fits, -1 for no type, an unsupported type or a
// refused edit, -2 for a skip above HEXOP_MAX_SKIP, -9 when cancelled.
Rint64 ApplyByteOperation(RFile *document, Rint64 start, Rint64 length, int operation,
                          const RValue &operand, const RValue *step, Rint64 skip, int bigEndian);

// The operation on one element held in `element` (its type's size, stored
// little-endian, already swapped); next and previous are the neighbours'
// original bytes for the block shifts (null counts as 0). 0 or -1.
int ApplyHexOperationToElement(int operation, int type, uint8_t *element, const RValue &operand,
                               const uint8_t *next, const uint8_t *previous);

// Texts of the Hex Operations list and of the element types.
QString GetHexOperationName(int operation);
QString GetHexOperationDescription(int operation);
bool HexOperationTakesOperand(int operation);
QString GetHexOperationTypeName(int type);
