#pragma once
// A variable of a running script or template: a local with its own value,
// or a template variable on document bytes (placement comes later).
#include "base/Types.h"
#include "base/streams/RColor.h"
#include <cstdint>

class RCompile;
class RQuickList;
class RValue;
struct RNode;

enum : uint64_t {
    VF_TEXT_ONLY = 0x8,
    VF_MEMBERS_CREATED = 0x10,
    VF_SIZE_FUNCTION = 0x20,
    VF_WIDE = 0x40,
    VF_FORMAT_GIVEN = 0x2000,
    VF_OPTIMIZE_FALSE = 0x4000,
    VF_OPTIMIZE_TRUE = 0x8000,
    VF_UNION = 0x40000,
    VF_BORROWED = 0x80000,
    VF_STRING = 0x400000,
    VF_ENUM = 0x800000,
    VF_ARRAY_ELEMENT = 0x1000000,
    VF_TEMPORARY = 0x2000000,
    VF_CONST = 0x10000000,
    VF_LOCAL = 0x20000000,
    VF_STRUCT = 0x40000000,
    VF_BIG_ENDIAN = 0x80000000ull,
    VF_DUPLICATE_HEAD = 1ull << 32,
    VF_WARN_FALSE = 1ull << 34,
    VF_POS = 1ull << 40,
    VF_LOCALPOS = 1ull << 41,
    // The name belongs to the declarator node, not to the record.
    VF_SHARED_NAME = 1ull << 47,
    // The record lies in its compile's variable arena, freed with the
    // compile's variables.
    VF_ARENA = 1ull << 48,
    // The value was read for one change and goes once it is written back.
    VF_LOADED_FOR_CHANGE = 1ull << 49,
    // A local struct of a function call (or a record inside one): it lives
    // in the call's frame, from the heap, and goes when the call ends.
    VF_FRAME = 1ull << 50,
    // An element after the first of an array of structs declared element by
    // element: with the elements before it, back to one without this flag,
    // it makes the array that one declaration made.
    VF_ARRAY_NEXT = 1ull << 51,
};

// Fields most variables leave at their defaults, kept out of line so that
// the record of a template variable stays small.
struct RVariableExtra
{
    int32_t Comment = 0;
    int32_t DisplayName = 0;
    RColor Colors{-1, -1}; // -1 none; 0 is black
    uint32_t Disasm = 0;
    uint16_t ReadFunction = 0;
    uint16_t WriteFunction = 0;
    uint16_t SizeFunction = 0;
    uint16_t HiddenFunction = 0;

    bool IsDefault() const
    {
        return !Comment && !DisplayName && Colors.fore == -1 && Colors.back == -1 && !Disasm &&
               !ReadFunction && !WriteFunction && !SizeFunction && !HiddenFunction;
    }
};

struct RVariable
{
    char *Name = nullptr; // owned unless VF_SHARED_NAME
    Rint64 Start = 0;
    Rint64 Size = 0;
    Rint64 ArrayCount = -1;
    RQuickList *Members = nullptr;
    RVariable *Parent = nullptr;
    RValue *Value = nullptr; // owned
    RNode *Node = nullptr;
    uint64_t Flags = 0;
    RVariableExtra *Extra = nullptr; // owned; null: all defaults
    int32_t DuplicateIndex = -1;
    uint16_t TypeIndex = 0;
    uint8_t BitWidth = 0;
    uint8_t BitShift = 0;

    bool IsTemporary() const { return (Flags & VF_TEMPORARY) != 0; }
    // The out-of-line fields; defaults when there are none.
    const RVariableExtra &Rare() const
    {
        static const RVariableExtra defaults;
        return Extra ? *Extra : defaults;
    }
    // The out-of-line fields for a change, made on first use.
    RVariableExtra &EditRare()
    {
        if (!Extra)
            Extra = new RVariableExtra;
        return *Extra;
    }
    // Drops the out-of-line record when it holds only defaults.
    void TrimRare()
    {
        if (Extra && Extra->IsDefault()) {
            delete Extra;
            Extra = nullptr;
        }
    }
    // A copy of another record's fields with its own out-of-line record
    // (name, value and members are taken as they are).
    void CopyFrom(const RVariable &other)
    {
        RVariableExtra *mine = Extra;
        *this = other;
        Extra = mine;
        if (other.Extra)
            EditRare() = *other.Extra;
        else if (Extra) {
            delete Extra;
            Extra = nullptr;
        }
    }
};

// The member list of a variable with its records made: a struct that keeps
// a shared layout makes them on the first call (RMemberLayout.h). Readers of
// a struct's members go through here; v->Members may stand for records not
// made yet.
RQuickList *MembersOf(const RVariable *variable, RCompile *running = nullptr);

// A reference parameter bound to an element of a local array stands for
// that element: its value is the array's element as it is now, which a
// write through the array or through another reference may have changed.
// Gives that value to out; false for any other variable.
bool ReadBoundElement(const RVariable *variable, RValue *out);

// Frees the variable, its value, name and owned members.
void FreeVariable(RVariable *variable);
// Frees every variable of a list and the list.
void FreeVariableList(RQuickList *list);

// Variable lists stay without a hash table while they are small (struct
// members mostly): a lookup then scans from the latest entry, which is also
// the entry a table would answer for a repeated name.
RVariable *FindInList(const RQuickList *list, const char *name);
// Adds a variable under its name; a growing list gets its table. replace:
// the name answers this variable from now on (repeated names).
void AddToList(RQuickList *&list, RVariable *variable, bool replace);

static_assert(sizeof(RVariable) <= 88, "a template variable record stays within 88 bytes");
