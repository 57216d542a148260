/*
 * Checks how RCompile finds, resolves and measures types: built-in rows by index and by name,
 * lookups by value type, specifier chains applied by ResolveType, user types that shadow built-in
 * names, struct, union and enum prefixes, types copied from a parent compile on first lookup, and
 * sizeof and cast evaluation. The helpers build by hand the nodes and type records the parser
 * would make. AddUserType registers each type both in Types and in TypeNames, so a lookup by name
 * yields USER_TYPE_BASE plus the type's position, which the expected indexes below depend on.
 */
#include "base/containers/RList.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include <cstring>
#include <gtest/gtest.h>
#include <initializer_list>
#include <set>
#include <string>

namespace {

// Heap copy with room for the terminating NUL, for the name fields of nodes and types.
char *CopyName(const char *text)
{
    char *copy = new char[strlen(text) + 1];
    strcpy(copy, text);
    return copy;
}

// A type node as the parser builds it: name and specifier chain.
RNode *TypeNode(RCompile &compile, int kind, const char *name, std::initializer_list<int> specs)
{
    // Nodes come from the compile's NewNode, like the parser's.
    RNode *node = compile.NewNode();
    node->Kind = kind;
    node->Line = 1;
    node->Name = CopyName(name);
    RNode *last = nullptr;
    for (int code : specs) {
        RNode *spec = compile.NewNode();
        spec->Kind = NODE_TYPE_SPECIFIER;
        spec->Op = code;
        // The first specifier hangs from Right for a plain type name and from Third for struct and
        // union nodes; every later one is chained through the Right of the one before.
        if (last)
            last->Right = spec;
        else if (kind == NODE_TYPE_NAME)
            node->Right = spec;
        else
            node->Third = spec;
        last = spec;
    }
    return node;
}

RType *AddUserType(RCompile &compile, const char *name, int base, uint64_t flags, int arraySize)
{
    // Appends a hand-made type record to the compile's user types and maps its name to its index.
    RType *type = new RType;
    type->Name = CopyName(name);
    type->BaseType = static_cast<uint16_t>(base);
    type->Flags = flags;
    type->ArraySize = arraySize;
    // The user type list is created on the first addition.
    if (!compile.Types)
        compile.Types = new RList;
    compile.Types->Append(type);
    // Count - 1 is the new type's position, so the first user type maps to USER_TYPE_BASE and the
    // second to USER_TYPE_BASE + 1.
    compile.TypeNames.emplace(type->Name, USER_TYPE_BASE + compile.Types->Count - 1);
    return type;
}

RNode *SizeofTypeNode(RCompile &compile, RNode *type)
{
    // The operand type goes in Right; SizeofValue below is given a node whose Right is null.
    RNode *node = compile.NewNode();
    node->Kind = NODE_SIZEOF;
    node->Line = 1;
    node->Right = type;
    return node;
}

} // namespace

// Each row checks the table entry found by index, then checks that both FindType and
// FindBuiltinType map its name back to the same index.
TEST(Types, BuiltinTableRows)
{
    struct Row
    {
        int index;
        const char *name;
        int base;
        uint64_t flags;
        int arraySize;
    } rows[] = {
        {0, "char", 0, 0, -1},
        {3, "BYTE", 0, 0, -1},
        {4, "uchar", 1, 0, -1},
        {16, "WORD", 3, 0, -1},
        {17, "int", 4, 0, -1},
        {19, "long", 4, 0, -1},
        {29, "DWORD", 5, 0, -1},
        {34, "__int64", 6, 0, -1},
        {39, "QWORD", 7, 0, -1},
        {41, "float", 8, 0, -1},
        {43, "double", 9, 0, -1},
        {45, "hfloat", 15, 0, -1},
        {47, "DOSDATE", 10, 0, -1},
        {50, "OLETIME", 13, 0, -1},
        {51, "time_t", 14, 0, -1},
        {52, "string", 0, 0x400000, 0},
        {53, "TCompareResults", 200, 0, 0},
        {57, "TFileList", 200, 0, 0},
        {58, "wchar_t", 3, 0x40, -1},
        {59, "wstring", 3, 0x400040, 0},
        {60, "TFindStringsResults", 200, 0, 0},
        {61, "time64_t", 16, 0, -1},
        {62, "TKeywordList", 200, 0, 0},
        {63, "GUID", 1, 0, 16},
        {64, "Opcode", 17, 0, -1},
        {65, "int8", 0, 0, -1},
        {68, "UINT8", 1, 0, -1},
    };
    RCompile compile;
    for (const Row &r : rows) {
        const RType *type = compile.GetType(r.index);
        EXPECT_STREQ(type->Name, r.name) << r.index;
        EXPECT_EQ(type->BaseType, r.base) << r.name;
        EXPECT_EQ(type->Flags, r.flags) << r.name;
        EXPECT_EQ(type->ArraySize, r.arraySize) << r.name;
        // ElementSize is 0 in every listed row, even for GUID with its array size of 16.
        EXPECT_EQ(type->ElementSize, 0) << r.name;
        EXPECT_EQ(compile.FindType(r.name, true), r.index);
        EXPECT_EQ(FindBuiltinType(r.name), r.index);
    }
    std::set<std::string> names;
    for (int i = 0; i < BUILTIN_TYPE_COUNT; ++i)
        names.insert(BuiltinTypes[i].Name);
    // The table's names form a set of 69 distinct strings.
    EXPECT_EQ(names.size(), 69u);
    // Lookups are case sensitive, and with false as the second argument even "int" gives -1.
    EXPECT_EQ(compile.FindType("Int", true), -1);
    EXPECT_EQ(compile.FindType("int", false), -1);
}

// FindTypeForValueType maps a value-type code to a table row, checked here by that row's name.
TEST(Types, ValueTypesNameTheirFirstRow)
{
    RCompile compile;
    struct
    {
        int code;
        const char *name;
    } cases[] = {{6, "quad"},    {7, "uquad"},   {103, "ushort"}, {100, "char"},
                 {101, "uchar"}, {17, "Opcode"}, {16, "time64_t"}};
    for (const auto &c : cases) {
        int row = compile.FindTypeForValueType(c.code);
        ASSERT_GE(row, 0) << c.code;
        EXPECT_STREQ(compile.GetType(row)->Name, c.name);
    }
    // Code 200 gives -1, although the TCompareResults row above has base 200.
    EXPECT_EQ(compile.FindTypeForValueType(200), -1);
}

// ResolveType writes the row index, the base and the flags through its out pointers; unsigned int
// keeps index 17, the int row, but changes the base to RV_UINT.
TEST(Types, SpecifiersChangeSignednessOrFail)
{
    RCompile compile;
    int index = -1;
    int base = -1;
    uint64_t flags = 0;
    ASSERT_NE(compile.ResolveType(TypeNode(compile, NODE_TYPE_NAME, "int", {SPEC_UNSIGNED}), &index,
                                  &base, &flags, nullptr, false),
              nullptr);
    EXPECT_EQ(index, 17);
    EXPECT_EQ(base, RV_UINT);
    EXPECT_EQ(flags, uint64_t(TF_UNSIGNED));

    // signed turns the uchar base into RV_CHAR, and const adds its own flag.
    compile.ResolveType(TypeNode(compile, NODE_TYPE_NAME, "uchar", {SPEC_SIGNED, SPEC_CONST}),
                        &index, &base, &flags, nullptr, false);
    EXPECT_EQ(base, RV_CHAR);
    EXPECT_EQ(flags, uint64_t(TF_SIGNED | TF_CONST));

    // wstring's row flags carry through and local is added to them.
    compile.ResolveType(TypeNode(compile, NODE_TYPE_NAME, "wstring", {SPEC_LOCAL}), &index, &base,
                        &flags, nullptr, false);
    EXPECT_EQ(base, RV_USHORT);
    EXPECT_EQ(flags, uint64_t(TF_STRING | TF_WIDE_CHAR | TF_LOCAL));

    // unsigned on float is invalid: with false the call throws, with true it returns null, and
    // each call adds an "Invalid type." report, hence two reports.
    RNode *bad = TypeNode(compile, NODE_TYPE_NAME, "float", {SPEC_UNSIGNED});
    EXPECT_THROW(compile.ResolveType(bad, &index, &base, &flags, nullptr, false), ERuntimeError);
    EXPECT_EQ(compile.ResolveType(bad, &index, &base, &flags, nullptr, true), nullptr);
    ASSERT_EQ(compile.Reports.size(), 2);
    EXPECT_EQ(compile.Reports[0].Text, QString("Invalid type."));
    EXPECT_EQ(compile.Reports[1].Text, QString("Invalid type."));

    // An unknown name with true gives null and its own report.
    EXPECT_EQ(compile.ResolveType(TypeNode(compile, NODE_TYPE_NAME, "nosuch", {}), &index, &base,
                                  &flags, nullptr, true),
              nullptr);
    EXPECT_EQ(compile.Reports.last().Text, QString("The given type does not exist."));
}

TEST(Types, UserTypesHideBuiltinRows)
{
    RCompile compile;
    // The user DWORD is the first user type, so it gets index USER_TYPE_BASE and hides built-in
    // row 29 for this compile only.
    RType *dword = AddUserType(compile, "DWORD", RV_INT, 0, -1);
    dword->Comment = 0x40000001;
    EXPECT_EQ(compile.FindType("DWORD", true), USER_TYPE_BASE);
    EXPECT_EQ(compile.GetType(USER_TYPE_BASE), dword);

    int index = -1;
    int base = -1;
    uint64_t flags = 0;
    RAttributeSet attributes;
    // Resolving the user type takes its base RV_INT and copies its Comment into the attribute set.
    compile.ResolveType(TypeNode(compile, NODE_TYPE_NAME, "DWORD", {}), &index, &base, &flags,
                        &attributes, false);
    EXPECT_EQ(index, USER_TYPE_BASE);
    EXPECT_EQ(base, RV_INT);
    EXPECT_EQ(attributes.Comment, 0x40000001);

    // The built-in row is untouched for other compiles.
    RCompile other;
    EXPECT_EQ(other.FindType("DWORD", true), 29);
}

// Each of the struct, union and enum prefixes finds the type by its bare name; enum S finds the
// struct S.
TEST(Types, StructUnionAndEnumPrefixesFindTheSameType)
{
    RCompile compile;
    AddUserType(compile, "S", TYPE_BASE_STRUCT, 0, -1);
    AddUserType(compile, "U", TYPE_BASE_STRUCT, TF_UNION, -1);
    EXPECT_EQ(compile.FindType("struct S", true), USER_TYPE_BASE);
    EXPECT_EQ(compile.FindType("union U", true), USER_TYPE_BASE + 1);
    EXPECT_EQ(compile.FindType("enum S", true), USER_TYPE_BASE);

    int index = -1;
    int base = -1;
    uint64_t flags = 0;
    // A union node for a union type yields TF_UNION from the type plus TF_LOCAL from the
    // specifier.
    compile.ResolveType(TypeNode(compile, NODE_UNION, "U", {SPEC_LOCAL}), &index, &base, &flags,
                        nullptr, false);
    EXPECT_EQ(base, TYPE_BASE_STRUCT);
    EXPECT_EQ(flags, uint64_t(TF_UNION | TF_LOCAL));

    // A struct node naming a union type fails with its own report, distinct from the one for a
    // missing struct.
    EXPECT_EQ(compile.ResolveType(TypeNode(compile, NODE_STRUCT, "U", {}), &index, &base, &flags,
                                  nullptr, true),
              nullptr);
    EXPECT_EQ(compile.Reports.last().Text, QString("Mixing struct and union types."));
    EXPECT_EQ(compile.ResolveType(TypeNode(compile, NODE_STRUCT, "Missing", {}), &index, &base,
                                  &flags, nullptr, true),
              nullptr);
    EXPECT_EQ(compile.Reports.last().Text, QString("The structure or union does not exist."));
}

// watch has program as its Parent: the first FindType copies COLOR into watch's own user types
// (watch holds 1, program still 2), and the second lookup returns the same index without copying
// again.
TEST(Types, ParentTypesAreCopiedOnFirstLookup)
{
    RCompile program;
    AddUserType(program, "Other", RV_INT, 0, -1);
    RType *color = AddUserType(program, "COLOR", RV_UCHAR, TF_ENUM, -1);
    // The marker pointer lets the test see that the copy does not take Body over.
    color->Body = reinterpret_cast<RNode *>(0x10); // never followed
    color->PosFunction = 4;
    color->ReadFunction = 5;
    RNamedConstant *red = new RNamedConstant;
    red->Name = CopyName("RED");
    red->Value = new RValue;
    red->Value->InitScalar(RV_UCHAR, 1);
    // USER_TYPE_BASE + 1 is COLOR's position in program.
    red->TypeIndex = USER_TYPE_BASE + 1;
    color->EnumConstants = red;
    program.NamedConstants = new RList;
    program.NamedConstants->Append(red);

    RCompile watch;
    watch.Parent = &program;
    int index = watch.FindType("COLOR", true);
    EXPECT_EQ(index, USER_TYPE_BASE);
    EXPECT_EQ(watch.FindType("COLOR", true), index);
    EXPECT_EQ(watch.UserTypeCount(), 1);
    EXPECT_EQ(program.UserTypeCount(), 2);

    RType *copy = watch.GetType(index);
    EXPECT_NE(copy, color);
    // The copy drops Body and PosFunction but keeps ReadFunction and the flags.
    EXPECT_EQ(copy->Body, nullptr);
    EXPECT_EQ(copy->PosFunction, 0);
    EXPECT_EQ(copy->ReadFunction, 5);
    EXPECT_EQ(copy->Flags, uint64_t(TF_ENUM));
    ASSERT_NE(copy->EnumConstants, nullptr);
    EXPECT_NE(copy->EnumConstants, red);
    EXPECT_STREQ(copy->EnumConstants->Name, "RED");
    EXPECT_EQ(copy->EnumConstants->Value->UChar, 1);
    // The enum constant is duplicated and renumbered to the copy's index in watch, then registered
    // in watch's NamedConstants.
    EXPECT_EQ(copy->EnumConstants->TypeIndex, index);
    ASSERT_NE(watch.NamedConstants, nullptr);
    EXPECT_EQ(watch.NamedConstants->Count, 1);
    // The marker is cleared before program goes out of scope.
    color->Body = nullptr;
}

// SizeofType always answers an RV_INT64 value; QUAD4 holds 4 elements of an 8-byte base, so 4 × 8
// = 32, while string, wstring and TFileList measure 0.
TEST(Types, SizeofATypeOperand)
{
    RCompile compile;
    AddUserType(compile, "QUAD4", RV_INT64, 0, 4);
    struct
    {
        const char *name;
        int64_t size;
    } cases[] = {{"string", 0}, {"wstring", 0}, {"GUID", 16},   {"wchar_t", 2}, {"int", 4},
                 {"double", 8}, {"hfloat", 2},  {"DOSTIME", 2}, {"QUAD4", 32},  {"TFileList", 0}};
    for (const auto &c : cases) {
        RValue size = compile.SizeofType(
            SizeofTypeNode(compile, TypeNode(compile, NODE_TYPE_NAME, c.name, {})));
        EXPECT_EQ(size.Type, RV_INT64) << c.name;
        EXPECT_EQ(size.Int64, c.size) << c.name;
    }

    // A struct whose size is not known yet.
    AddUserType(compile, "S", TYPE_BASE_STRUCT, 0, -1);
    // sizeof of a struct not yet declared throws ERuntimeError and reports why.
    EXPECT_THROW(
        compile.SizeofType(SizeofTypeNode(compile, TypeNode(compile, NODE_STRUCT, "S", {}))),
        ERuntimeError);
    EXPECT_EQ(compile.Reports.last().Text,
              QString("Cannot compute sizeof this struct or union until it is declared."));

    // A watch expression asks the program it watches.
    RCompile watch;
    // With IsWatch set, SizeofType looks QUAD4 up through Parent without copying it, so watch
    // still has no user types, unlike FindType above.
    watch.IsWatch = 1;
    watch.Parent = &compile;
    RValue size =
        watch.SizeofType(SizeofTypeNode(watch, TypeNode(watch, NODE_TYPE_NAME, "QUAD4", {})));
    EXPECT_EQ(size.Int64, 32);
    EXPECT_EQ(watch.UserTypeCount(), 0);
}

TEST(Types, SizeofAValueAndCasts)
{
    RCompile compile;
    RNode *sizeofNode = SizeofTypeNode(compile, nullptr);
    RValue text;
    text.AllocArray(RV_WSTRING, 6, false);
    // Six wide characters at 2 bytes each give 12.
    EXPECT_EQ(compile.SizeofValue(sizeofNode, text).Int64, 12);
    RValue reference;
    reference.InitScalar(RV_REFERENCE, 0);
    // A reference value cannot be measured: it throws ERuntimeError and reports it.
    EXPECT_THROW(compile.SizeofValue(sizeofNode, reference), ERuntimeError);
    EXPECT_EQ(compile.Reports.last().Text, QString("Could not compute sizeof operation."));

    RNode *cast = compile.NewNode();
    cast->Kind = NODE_CAST;
    cast->Left = TypeNode(compile, NODE_TYPE_NAME, "uint64", {});
    RValue small;
    small.InitScalar(RV_INT, 5);
    // Casting int 5 to uint64 changes the type and keeps the value.
    RValue widened = compile.CastValue(cast, small);
    EXPECT_EQ(widened.Type, RV_UINT64);
    EXPECT_EQ(widened.UInt64, 5u);

    cast->Left = TypeNode(compile, NODE_TYPE_NAME, "TFindResults", {});
    // A cast to TFindResults fails with a report.
    EXPECT_THROW(compile.CastValue(cast, small), ERuntimeError);
    EXPECT_EQ(compile.Reports.last().Text, QString("Could not perform cast operation."));
}
