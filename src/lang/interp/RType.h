#pragma once
// Types of the language: 69 built-in rows (type index 0..68) and the user
// types of one compile (typedefs, structs, unions, enums), numbered from 256
// in the order of their definition.
#include "base/Types.h"
#include <cstdint>

struct RNode;
class RValue;

enum : int {
    BUILTIN_TYPE_COUNT = 69,
    USER_TYPE_BASE = 256, // index of the first user type
    TYPE_BASE_STRUCT = 200,
};

// Flag bits that a type gives to every variable of it (the variable flags).
enum : uint64_t {
    TF_WIDE_CHAR = 0x40,
    TF_UNION = 0x40000,
    TF_STRING = 0x400000,
    TF_ENUM = 0x800000,
    TF_TEMPORARY = 0x2000000,
    TF_UNSIGNED = 0x4000000,
    TF_SIGNED = 0x8000000,
    TF_CONST = 0x10000000,
    TF_LOCAL = 0x20000000,
};

// Type specifier codes as the scanner gives them.
enum : int {
    SPEC_CONST = 264,
    SPEC_LOCAL = 265,
    SPEC_SIGNED = 266,
    SPEC_UNSIGNED = 267,
};

// A named constant of a compile (an enumerator and the like). The compile's
// NamedConstants list owns the records; an enum type points at the first of
// its own, which are chained through Next.
struct RNamedConstant
{
    char *Name = nullptr;    // owned
    RValue *Value = nullptr; // owned
    int32_t TypeIndex = -1;
    RNamedConstant *Next = nullptr;
};

// Attributes gathered for one declaration, first from its type, then from
// its attribute list.
struct RAttributeSet
{
    int32_t Comment = 0;
    int32_t DisplayName = 0;
    uint32_t FgColor = 0xfeffffffu;
    uint32_t BgColor = 0xfeffffffu;
    uint16_t ReadFunction = 0;
    uint16_t WriteFunction = 0;
    uint16_t SizeFunction = 0;
    uint16_t PosFunction = 0;
    uint16_t HiddenFunction = 0;
    uint16_t Disasm = 0;
};

struct RType
{
    const char *Name = nullptr; // owned (delete[]) for user types
    uint16_t BaseType = 0;      // value type code 0..17, or 200 for struct/union
    uint64_t Flags = 0;
    int32_t ArraySize = -1; // -1 no array, 0 string of free length, n elements
    RNode *Body = nullptr;  // struct/union member declarations
    RNamedConstant *EnumConstants = nullptr;
    uint16_t ReadFunction = 0;
    uint16_t WriteFunction = 0;
    uint16_t SizeFunction = 0;
    uint16_t PosFunction = 0;
    uint16_t HiddenFunction = 0;
    int32_t Comment = 0;
    int32_t DisplayName = 0;
    Rint64 ElementSize = -1; // -1 unknown, -2 varies, -3 first declaration running
    uint32_t FgColor = 0xfeffffffu;
    uint32_t BgColor = 0xfeffffffu;
    int32_t Disasm = 0;
    RNode *Node = nullptr; // declaring node of a user type
    // Members the last run of the body made: the room the next member list
    // starts with.
    int32_t MemberCount = 0;

    // Copies the type's attributes into a declaration's set.
    void CopyAttributesTo(RAttributeSet *attributes) const;
};

// The built-in rows; row number = type index.
extern const RType BuiltinTypes[BUILTIN_TYPE_COUNT];

// Row of the built-in type named exactly so, or -1.
int FindBuiltinType(const char *name);
// Flag bit of a type specifier code, 0 for an unknown code.
uint64_t TypeSpecifierFlag(int code);
// Base type after the signed/unsigned flags: -1 when they do not apply.
int ApplySignFlags(int baseType, uint64_t flags);
