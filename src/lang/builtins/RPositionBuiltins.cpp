// Position, byte order and bit-field settings; the typed reads of document
// values at a position.
#include "base/RRangeMath.h"
#include "base/containers/RList.h"
#include "document/RFile.h"
#include "lang/builtins/RBuiltinHandlers.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include <string_view>
#include <unordered_map>

namespace {

void CloseBitfieldUnit(RCompile *c)
{
    c->BitfieldType = -1;
    c->BitfieldBits = 0;
}

// Moves the template cursor and clamps it to the document: -1 when clamped.
int ClampPosition(RCompile *c)
{
    int result = 0;
    Rint64 size = c->File ? c->File->Size() : 0;
    if (c->Position > size) {
        c->Position = size;
        result = -1;
    }
    if (c->Position < 0) {
        c->Position = 0;
        result = -1;
    }
    return result;
}

RValue BuiltinFSeek(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    // The argument is taken relative to StartOffset, so FSeek(0) lands on StartOffset: for example
    // StartOffset 16 and argument 4 give Position 20 before clamping. Clamping is against the
    // whole document size, not a size relative to StartOffset.
    c->Position = c->StartOffset + args->At<RValue>(0)->Int64;
    // Moving the cursor resets the bit-field unit, so BitfieldGetCurrentShift reports 0 after any
    // seek, skip or byte-order change.
    CloseBitfieldUnit(c);
    // Returns 0 when the target lay in 0..size and -1 otherwise. The cursor still moves in the
    // failing case, to the nearer end of the document.
    return RValue::MakeInt(ClampPosition(c));
}

RValue BuiltinFSkip(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    // The step is added to the current Position, so a negative argument moves back. ClampPosition
    // then pins the result to 0..size, as for FSeek.
    c->Position += args->At<RValue>(0)->Int64;
    CloseBitfieldUnit(c);
    return RValue::MakeInt(ClampPosition(c));
}

RValue BuiltinFTell(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    // Reports the cursor relative to StartOffset, the same frame FSeek takes, so FSeek(FTell())
    // returns to the same place.
    return RValue::MakeInt64(c->Position - c->StartOffset);
}

RValue BuiltinFEof(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    // The end test uses GetFileEnd rather than the document size that ClampPosition clamps to.
    return RValue::MakeInt(c->Position >= c->GetFileEnd() ? 1 : 0);
}

RValue BuiltinFileSize(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    // The size is measured from StartOffset, so it matches the frame used by FTell and FSeek.
    return RValue::MakeInt64(c->GetFileEnd() - c->StartOffset);
}

RValue BuiltinBigEndian(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    // Endian 1 means big-endian and 0 little-endian. The Is* queries test for exactly these
    // values.
    c->Endian = 1;
    CloseBitfieldUnit(c);
    return RValue::MakeInt(0);
}

RValue BuiltinLittleEndian(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    c->Endian = 0;
    CloseBitfieldUnit(c);
    return RValue::MakeInt(0);
}

RValue BuiltinIsBigEndian(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(c->Endian == 1 ? 1 : 0);
}

RValue BuiltinIsLittleEndian(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(c->Endian == 0 ? 1 : 0);
}

// Bit order is kept separately for each byte order. This returns a reference to the field for the
// current Endian, so setters and the query act only on that order. For example, after BigEndian,
// BitfieldRightToLeft sets only BitfieldRightToLeftBig.
int32_t &CurrentBitOrder(RCompile *c)
{
    return c->Endian == 1 ? c->BitfieldRightToLeftBig : c->BitfieldRightToLeftLittle;
}

RValue BuiltinBitfieldLeftToRight(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    // Stores 0 for left to right; IsBitfieldLeftToRight tests for exactly 0.
    CurrentBitOrder(c) = 0;
    return RValue::MakeInt(0);
}

RValue BuiltinBitfieldRightToLeft(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    CurrentBitOrder(c) = 1;
    return RValue::MakeInt(0);
}

RValue BuiltinIsBitfieldLeftToRight(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(CurrentBitOrder(c) == 0 ? 1 : 0);
}

RValue BuiltinBitfieldEnablePadding(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    c->BitfieldPadding = 1;
    return RValue::MakeInt(0);
}

RValue BuiltinBitfieldDisablePadding(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    c->BitfieldPadding = 0;
    return RValue::MakeInt(0);
}

RValue BuiltinIsBitfieldPaddingEnabled(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 0);
    // Returns the stored flag as is, which is 0 or 1 when only these setters write it.
    return RValue::MakeInt(c->BitfieldPadding);
}

RValue BuiltinBitfieldSetAutoCheckBox(RCompile *c, RNode *call, RList *args)
{
    c->CheckArgs(call, args, nullptr, 1, RV_INT);
    // Any int is stored unchanged; no range is enforced here.
    c->BitfieldAutoCheckBox = args->At<RValue>(0)->Int;
    return RValue::MakeInt(0);
}

RValue BuiltinBitfieldGetAutoCheckBox(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    return RValue::MakeInt(c->BitfieldAutoCheckBox);
}

RValue BuiltinBitfieldGetCurrentShift(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    c->CheckArgs(call, args, nullptr, 0);
    // The bits used of the current unit; CloseBitfieldUnit resets this to 0.
    return RValue::MakeInt(c->BitfieldBits);
}

// Typed reads at a position (the template cursor by default), in the
// current byte order.
template<int Code> RValue BuiltinReadTyped(RCompile *c, RNode *call, RList *args)
{
    c->RequireFile(call);
    // With no argument the cursor is appended, converted to be relative to StartOffset. The path
    // below then handles both forms of the call the same way. Reading never moves Position.
    if (args->Count == 0) {
        RValue *position = new RValue;
        position->InitScalar(RV_INT64, static_cast<uint64_t>(c->Position - c->StartOffset));
        args->Append(position);
    }
    c->CheckArgs(call, args, nullptr, 1, RV_INT64);
    // RangeEnd combines the relative position with StartOffset to give the document offset that is
    // read.
    Rint64 position = RangeEnd(args->At<RValue>(0)->Int64, c->StartOffset);
    int size = RValue::ElementSize(Code);
    // Zeroed and sized for the widest types read here: 64-bit integers and double.
    unsigned char bytes[8] = {};
    // The read fails unless the whole range lies inside the document and ReadBytes returns every
    // requested byte.
    if (!RangeWithin(position, size, c->File->Size()) ||
        c->File->ReadBytes(position, size, bytes) != size)
        c->Error(call, "Error on read file.");
    RValue result;
    result.InitScalar(Code, 0);
    // Load decodes the raw bytes, told whether the current order is big-endian.
    result.Load(bytes, c->Endian == 1);
    return result;
}

} // namespace

void AddPositionBuiltins(RBuiltinHandlerMap &map)
{
    // ReadInt64/ReadQuad and ReadUInt64/ReadUQuad share one instantiation each. insert keeps any
    // handler already registered under the same name.
    map.insert({
        {"FSeek", BuiltinFSeek},
        {"FSkip", BuiltinFSkip},
        {"FTell", BuiltinFTell},
        {"FEof", BuiltinFEof},
        {"FileSize", BuiltinFileSize},
        {"BigEndian", BuiltinBigEndian},
        {"LittleEndian", BuiltinLittleEndian},
        {"IsBigEndian", BuiltinIsBigEndian},
        {"IsLittleEndian", BuiltinIsLittleEndian},
        {"BitfieldLeftToRight", BuiltinBitfieldLeftToRight},
        {"BitfieldRightToLeft", BuiltinBitfieldRightToLeft},
        {"IsBitfieldLeftToRight", BuiltinIsBitfieldLeftToRight},
        {"BitfieldEnablePadding", BuiltinBitfieldEnablePadding},
        {"BitfieldDisablePadding", BuiltinBitfieldDisablePadding},
        {"IsBitfieldPaddingEnabled", BuiltinIsBitfieldPaddingEnabled},
        {"BitfieldSetAutoCheckBox", BuiltinBitfieldSetAutoCheckBox},
        {"BitfieldGetAutoCheckBox", BuiltinBitfieldGetAutoCheckBox},
        {"BitfieldGetCurrentShift", BuiltinBitfieldGetCurrentShift},
        {"ReadByte", BuiltinReadTyped<RV_CHAR>},
        {"ReadUByte", BuiltinReadTyped<RV_UCHAR>},
        {"ReadShort", BuiltinReadTyped<RV_SHORT>},
        {"ReadUShort", BuiltinReadTyped<RV_USHORT>},
        {"ReadInt", BuiltinReadTyped<RV_INT>},
        {"ReadUInt", BuiltinReadTyped<RV_UINT>},
        {"ReadInt64", BuiltinReadTyped<RV_INT64>},
        {"ReadQuad", BuiltinReadTyped<RV_INT64>},
        {"ReadUInt64", BuiltinReadTyped<RV_UINT64>},
        {"ReadUQuad", BuiltinReadTyped<RV_UINT64>},
        {"ReadFloat", BuiltinReadTyped<RV_FLOAT>},
        {"ReadDouble", BuiltinReadTyped<RV_DOUBLE>},
    });
}
