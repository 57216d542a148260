#include "lang/interp/RType.h"
#include "base/containers/RList.h"
#include "lang/interp/RCompile.h"
#include <algorithm>
#include <cstring>

namespace {

constexpr RType MakeBuiltinTypeRow(const char *name, uint16_t base, uint64_t flags,
                                   int32_t arraySize)
{
    RType row{};
    row.Name = name;
    row.BaseType = base;
    row.Flags = flags;
    row.ArraySize = arraySize;
    row.ElementSize = 0;
    return row;
}

} // namespace

// The order decides the lookups: the first row of a base type names it.
const RType BuiltinTypes[BUILTIN_TYPE_COUNT] = {
    MakeBuiltinTypeRow("char", 0, 0, -1),
    MakeBuiltinTypeRow("byte", 0, 0, -1),
    MakeBuiltinTypeRow("CHAR", 0, 0, -1),
    MakeBuiltinTypeRow("BYTE", 0, 0, -1),
    MakeBuiltinTypeRow("uchar", 1, 0, -1),
    MakeBuiltinTypeRow("ubyte", 1, 0, -1),
    MakeBuiltinTypeRow("UCHAR", 1, 0, -1),
    MakeBuiltinTypeRow("UBYTE", 1, 0, -1),
    MakeBuiltinTypeRow("short", 2, 0, -1),
    MakeBuiltinTypeRow("int16", 2, 0, -1),
    MakeBuiltinTypeRow("SHORT", 2, 0, -1),
    MakeBuiltinTypeRow("INT16", 2, 0, -1),
    MakeBuiltinTypeRow("ushort", 3, 0, -1),
    MakeBuiltinTypeRow("uint16", 3, 0, -1),
    MakeBuiltinTypeRow("USHORT", 3, 0, -1),
    MakeBuiltinTypeRow("UINT16", 3, 0, -1),
    MakeBuiltinTypeRow("WORD", 3, 0, -1),
    MakeBuiltinTypeRow("int", 4, 0, -1),
    MakeBuiltinTypeRow("int32", 4, 0, -1),
    MakeBuiltinTypeRow("long", 4, 0, -1),
    MakeBuiltinTypeRow("INT", 4, 0, -1),
    MakeBuiltinTypeRow("INT32", 4, 0, -1),
    MakeBuiltinTypeRow("LONG", 4, 0, -1),
    MakeBuiltinTypeRow("uint", 5, 0, -1),
    MakeBuiltinTypeRow("uint32", 5, 0, -1),
    MakeBuiltinTypeRow("ulong", 5, 0, -1),
    MakeBuiltinTypeRow("UINT", 5, 0, -1),
    MakeBuiltinTypeRow("UINT32", 5, 0, -1),
    MakeBuiltinTypeRow("ULONG", 5, 0, -1),
    MakeBuiltinTypeRow("DWORD", 5, 0, -1),
    MakeBuiltinTypeRow("quad", 6, 0, -1),
    MakeBuiltinTypeRow("int64", 6, 0, -1),
    MakeBuiltinTypeRow("QUAD", 6, 0, -1),
    MakeBuiltinTypeRow("INT64", 6, 0, -1),
    MakeBuiltinTypeRow("__int64", 6, 0, -1),
    MakeBuiltinTypeRow("uquad", 7, 0, -1),
    MakeBuiltinTypeRow("uint64", 7, 0, -1),
    MakeBuiltinTypeRow("UQUAD", 7, 0, -1),
    MakeBuiltinTypeRow("UINT64", 7, 0, -1),
    MakeBuiltinTypeRow("QWORD", 7, 0, -1),
    MakeBuiltinTypeRow("__uint64", 7, 0, -1),
    MakeBuiltinTypeRow("float", 8, 0, -1),
    MakeBuiltinTypeRow("FLOAT", 8, 0, -1),
    MakeBuiltinTypeRow("double", 9, 0, -1),
    MakeBuiltinTypeRow("DOUBLE", 9, 0, -1),
    MakeBuiltinTypeRow("hfloat", 15, 0, -1),
    MakeBuiltinTypeRow("HFLOAT", 15, 0, -1),
    MakeBuiltinTypeRow("DOSDATE", 10, 0, -1),
    MakeBuiltinTypeRow("DOSTIME", 11, 0, -1),
    MakeBuiltinTypeRow("FILETIME", 12, 0, -1),
    MakeBuiltinTypeRow("OLETIME", 13, 0, -1),
    MakeBuiltinTypeRow("time_t", 14, 0, -1),
    MakeBuiltinTypeRow("string", 0, TF_STRING, 0),
    MakeBuiltinTypeRow("TCompareResults", TYPE_BASE_STRUCT, 0, 0),
    MakeBuiltinTypeRow("TOpenFileNames", TYPE_BASE_STRUCT, 0, 0),
    MakeBuiltinTypeRow("TFindResults", TYPE_BASE_STRUCT, 0, 0),
    MakeBuiltinTypeRow("TFindInFilesResults", TYPE_BASE_STRUCT, 0, 0),
    MakeBuiltinTypeRow("TFileList", TYPE_BASE_STRUCT, 0, 0),
    MakeBuiltinTypeRow("wchar_t", 3, TF_WIDE_CHAR, -1),
    MakeBuiltinTypeRow("wstring", 3, TF_STRING | TF_WIDE_CHAR, 0),
    MakeBuiltinTypeRow("TFindStringsResults", TYPE_BASE_STRUCT, 0, 0),
    MakeBuiltinTypeRow("time64_t", 16, 0, -1),
    MakeBuiltinTypeRow("TKeywordList", TYPE_BASE_STRUCT, 0, 0),
    MakeBuiltinTypeRow("GUID", 1, 0, 16),
    MakeBuiltinTypeRow("Opcode", 17, 0, -1),
    MakeBuiltinTypeRow("int8", 0, 0, -1),
    MakeBuiltinTypeRow("INT8", 0, 0, -1),
    MakeBuiltinTypeRow("uint8", 1, 0, -1),
    MakeBuiltinTypeRow("UINT8", 1, 0, -1),
};

void RType::CopyAttributesTo(RAttributeSet *attributes) const
{
    if (!attributes)
        return;
    attributes->Comment = Comment;
    attributes->DisplayName = DisplayName;
    attributes->FgColor = FgColor;
    attributes->BgColor = BgColor;
    attributes->Disasm = static_cast<uint16_t>(Disasm);
    attributes->ReadFunction = ReadFunction;
    attributes->WriteFunction = WriteFunction;
    attributes->SizeFunction = SizeFunction;
    attributes->PosFunction = PosFunction;
    attributes->HiddenFunction = HiddenFunction;
}

int FindBuiltinType(const char *name)
{
    for (int i = 0; i < BUILTIN_TYPE_COUNT; ++i)
        if (strcmp(BuiltinTypes[i].Name, name) == 0)
            return i;
    return -1;
}

uint64_t TypeSpecifierFlag(int code)
{
    switch (code) {
    case SPEC_CONST:
        return TF_CONST;
    case SPEC_LOCAL:
        return TF_LOCAL;
    case SPEC_SIGNED:
        return TF_SIGNED;
    case SPEC_UNSIGNED:
        return TF_UNSIGNED;
    default:
        return 0;
    }
}

int ApplySignFlags(int baseType, uint64_t flags)
{
    if (flags & TF_UNSIGNED)
        return RValue::UnsignedType(baseType);
    if (flags & TF_SIGNED)
        return RValue::SignedType(baseType);
    return baseType;
}

// ---------------------------------------------------------------- lookups

int RCompile::UserTypeCount() const
{
    return Types ? Types->Count : 0;
}

RType *RCompile::GetType(int index) const
{
    if (index >= BUILTIN_TYPE_COUNT)
        return Types->At<RType>(index - USER_TYPE_BASE);
    return const_cast<RType *>(&BuiltinTypes[index]);
}

int RCompile::FindType(const char *name, bool includeBuiltins)
{
    if (!name)
        return -1;
    static const char *const prefixes[] = {"struct ", "union ", "enum "};
    for (const char *prefix : prefixes) {
        size_t length = strlen(prefix);
        if (strncmp(name, prefix, length) == 0) {
            name += length;
            break;
        }
    }

    auto known = TypeNames.find(name);
    if (known != TypeNames.end())
        return known->second;

    if (includeBuiltins) {
        int row = FindBuiltinType(name);
        if (row >= 0)
            return row;
    }

    // Watch and debug expressions see the user types of the programs they
    // watch; a type found there is copied in so later lookups find it here.
    // The parents themselves are only read.
    for (const RCompile *owner = Parent; owner; owner = owner->Parent) {
        for (int i = 0; i < owner->UserTypeCount(); ++i)
            if (strcmp(owner->Types->At<RType>(i)->Name, name) == 0)
                return CopyParentType(owner, USER_TYPE_BASE + i);
    }
    return -1;
}

int RCompile::CopyParentType(const RCompile *owner, int index)
{
    const RType *source = owner->GetType(index);
    RType *copy = new RType(*source);
    size_t length = strlen(source->Name);
    char *name = new char[length + 1];
    memcpy(name, source->Name, length + 1);
    copy->Name = name;
    copy->Body = nullptr;
    copy->PosFunction = 0;
    copy->Node = nullptr;
    copy->EnumConstants = nullptr;

    if (!Types)
        Types = new RList;
    Types->Append(copy);
    TypeNames.emplace(copy->Name, USER_TYPE_BASE + Types->Count - 1);
    int copyIndex = USER_TYPE_BASE + Types->Count - 1;

    RNamedConstant *previous = nullptr;
    for (const RNamedConstant *c = source->EnumConstants; c; c = c->Next) {
        RNamedConstant *constant = new RNamedConstant;
        size_t nameLength = strlen(c->Name);
        constant->Name = new char[nameLength + 1];
        memcpy(constant->Name, c->Name, nameLength + 1);
        constant->Value = new RValue(*c->Value);
        constant->TypeIndex = copyIndex;
        if (previous)
            previous->Next = constant;
        else
            copy->EnumConstants = constant;
        previous = constant;
        if (!NamedConstants)
            NamedConstants = new RList;
        NamedConstants->Append(constant);
    }
    return copyIndex;
}

void RCompile::CopyTypesFrom(const RCompile *other, int replace)
{
    if (other == this)
        return;
    if (replace) {
        ForgetLayoutFamilies();
        FreeTypes();
        FreeNamedConstants();
    }
    if (!other)
        return;
    for (int i = 0; i < other->UserTypeCount(); ++i)
        CopyParentType(other, USER_TYPE_BASE + i);
}

const char *RCompile::GetUserTypeName(int index) const
{
    if (index < 0 || index >= UserTypeCount())
        return nullptr;
    return Types->At<RType>(index)->Name;
}

bool RCompile::IsInternalName(const char *name)
{
    return name && strncmp(name, "__internal", 10) == 0;
}

int RCompile::ConstantListsEqual(const RNamedConstant *a, const RNamedConstant *b)
{
    for (; a && b; a = a->Next, b = b->Next) {
        if (strcmp(a->Name ? a->Name : "", b->Name ? b->Name : "") != 0)
            return 0;
        if (!a->Value || !b->Value) {
            if (a->Value != b->Value)
                return 0;
        } else if (a->Value->Compare(*b->Value) != 0) {
            return 0;
        }
    }
    return !a && !b;
}

int RCompile::TypeRecordsEqual(const RType *a, const RType *b)
{
    if (!a || !b)
        return a == b;
    return a->Flags == b->Flags && a->BaseType == b->BaseType && a->ArraySize == b->ArraySize &&
           a->Body == b->Body && ConstantListsEqual(a->EnumConstants, b->EnumConstants);
}

int RCompile::TypesEquivalent(int a, int b) const
{
    if (a == b)
        return 1;
    auto resolve = [this](int index) -> const RType * {
        if (index >= 0 && index < BUILTIN_TYPE_COUNT)
            return &BuiltinTypes[index];
        if (index >= USER_TYPE_BASE && index - USER_TYPE_BASE < UserTypeCount())
            return Types->At<RType>(index - USER_TYPE_BASE);
        return nullptr;
    };
    const RType *x = resolve(a), *y = resolve(b);
    return x && y && TypeRecordsEqual(x, y);
}

int RCompile::TypesEqual(const RCompile *other) const
{
    // Attribute functions (colours, size, read, write, hidden) may differ.
    constexpr uint64_t FunctionBits = 0x40000030026ull;
    if (!other || UserTypeCount() != other->UserTypeCount())
        return 0;
    for (int i = 0; i < UserTypeCount(); ++i) {
        const RType *a = Types->At<RType>(i);
        const RType *b = other->Types->At<RType>(i);
        bool sameName =
            strcmp(a->Name, b->Name) == 0 || (IsInternalName(a->Name) && IsInternalName(b->Name));
        if (!sameName || (a->Flags & ~FunctionBits) != (b->Flags & ~FunctionBits) ||
            a->BaseType != b->BaseType || a->ArraySize != b->ArraySize ||
            !ConstantListsEqual(a->EnumConstants, b->EnumConstants))
            return 0;
    }
    return 1;
}

void RCompile::TakeTemplateTypes(const RCompile *source)
{
    if (OwnTypeCount < 0) {
        OwnTypeCount = UserTypeCount();
        OwnConstantCount = NamedConstants ? NamedConstants->Count : 0;
    }
    ImportedTypes.clear();
    if (OwnTypeCount == 0) {
        // Nothing of the script's own: the copies take the template's
        // indexes, which its variables carry.
        CopyTypesFrom(source, 1);
        TemplateTypesFrom = source;
        TemplateTypesAt = USER_TYPE_BASE;
        TemplateTypesCount = source ? source->UserTypeCount() : 0;
        return;
    }
    // Script variables can only be of types known when it was parsed, so
    // the copies behind the script's own types are free to go.
    if (Types && Types->Count > OwnTypeCount) {
        for (int i = OwnTypeCount; i < Types->Count; ++i) {
            RType *type = Types->At<RType>(i);
            delete[] type->Name;
            delete type;
        }
        Types->SetCount(OwnTypeCount);
        for (auto it = TypeNames.begin(); it != TypeNames.end();) {
            if (it->second >= USER_TYPE_BASE + OwnTypeCount)
                it = TypeNames.erase(it);
            else
                ++it;
        }
    }
    if (NamedConstants && NamedConstants->Count > OwnConstantCount) {
        for (int i = OwnConstantCount; i < NamedConstants->Count; ++i) {
            RNamedConstant *constant = NamedConstants->At<RNamedConstant>(i);
            delete[] constant->Name;
            delete constant->Value;
            delete constant;
        }
        NamedConstants->SetCount(OwnConstantCount);
    }
    TemplateTypesAt = USER_TYPE_BASE + UserTypeCount();
    CopyTypesFrom(source, 0);
    TemplateTypesFrom = source;
    TemplateTypesCount = source ? source->UserTypeCount() : 0;
}

RCompile *RCompile::FindTypeOwner(const RVariable *variable) const
{
    // Elements and members lead to the variable they belong to.
    const RVariable *root = variable;
    while (root->Parent)
        root = root->Parent;
    bool inParent;
    if (!(root->Flags & VF_LOCAL)) {
        // A script declares only locals: a variable on document bytes is
        // the template's, unless it is the probe of our own sizeof.
        inParent =
            (root->Flags & (VF_TEMPORARY | VF_SHARED_NAME)) != (VF_TEMPORARY | VF_SHARED_NAME);
    } else {
        inParent = root->Name && FindInList(Parent->Variables, root->Name) == root;
    }
    if (!inParent)
        return const_cast<RCompile *>(this);
    return Parent->TypeOwnerOf(variable);
}

int RCompile::ImportTypeIndex(const RCompile *owner, int index)
{
    if (owner == this || index < USER_TYPE_BASE)
        return index;
    if (owner == TemplateTypesFrom && index - USER_TYPE_BASE < TemplateTypesCount)
        return TemplateTypesAt + index - USER_TYPE_BASE;
    // The template of another page, selected after the run: one copy per
    // type, however often it is asked for.
    for (const RImportedType &imported : ImportedTypes)
        if (imported.Owner == owner && imported.Index == index)
            return imported.Copy;
    int copy = CopyParentType(owner, index);
    ImportedTypes.push_back({owner, index, copy});
    return copy;
}

int RCompile::FindTypeForValueType(int valueTypeCode) const
{
    int element = valueTypeCode >= RV_ARRAY ? valueTypeCode - RV_ARRAY : valueTypeCode;
    for (int i = 0; i < BUILTIN_TYPE_COUNT; ++i)
        if (BuiltinTypes[i].BaseType == element)
            return i;
    return -1;
}

RType *RCompile::GetTypeFlags(int index, uint64_t flags, int *baseType, uint64_t *outFlags) const
{
    RType *type = GetType(index);
    flags |= type->Flags;
    if (outFlags)
        *outFlags = flags;
    if (baseType)
        *baseType = ApplySignFlags(type->BaseType, flags);
    return type;
}

void RCompile::ReportTypeError(RNode *node, bool noThrow, const char *message)
{
    if (noThrow)
        CompileError(node, "%s", message);
    else
        Error(node, "%s", message);
}

int RCompile::FindScopedType(RNode *typeNode)
{
    // The node is the other compile's: its cached index counts in that
    // compile's types, and is left for it.
    int index = typeNode->Kind == NODE_TYPE_NAME && typeNode->Sixth
                    ? static_cast<int>(reinterpret_cast<intptr_t>(typeNode->Sixth)) - 1
                    : TypeScope->FindType(typeNode->Name, true);
    return index < 0 ? -1 : ImportTypeIndex(TypeScope, index);
}

RType *RCompile::ResolveType(RNode *typeNode, int *index, int *baseType, uint64_t *flags,
                             RAttributeSet *attributes, bool noThrow)
{
    int found = -1;
    int base = -1;
    uint64_t typeFlags = 0;
    RType *type = nullptr;
    if (!typeNode) {
        ReportTypeError(typeNode, noThrow, "The given type does not exist.");
        return nullptr;
    }

    if (typeNode->Kind == NODE_STRUCT || typeNode->Kind == NODE_UNION) {
        bool isUnion = typeNode->Kind == NODE_UNION;
        found = TypeScope ? FindScopedType(typeNode) : FindType(typeNode->Name, true);
        if (found < 0) {
            ReportTypeError(typeNode, noThrow, "The structure or union does not exist.");
            return nullptr;
        }
        type = GetType(found);
        base = TYPE_BASE_STRUCT;
        typeFlags = type->Flags | (isUnion ? uint64_t(TF_UNION) : uint64_t(0));
        for (RNode *spec = typeNode->Third; IsChildNode(spec); spec = spec->Right)
            typeFlags |= TypeSpecifierFlag(spec->Op);
        type->CopyAttributesTo(attributes);
        if (((type->Flags & TF_UNION) != 0) != isUnion) {
            ReportTypeError(typeNode, noThrow, "Mixing struct and union types.");
            return nullptr;
        }
    } else {
        // A type name, or an enum named by reference.
        // A type name keeps naming the same type for the life of the
        // compile: its index is kept in the node (plus one).
        if (TypeScope)
            found = FindScopedType(typeNode);
        else if (typeNode->Kind == NODE_TYPE_NAME && typeNode->Sixth)
            found = static_cast<int>(reinterpret_cast<intptr_t>(typeNode->Sixth)) - 1;
        else if (typeNode->Kind == NODE_TYPE_NAME || typeNode->Kind == NODE_ENUM) {
            found = FindType(typeNode->Name, true);
            if (found >= 0 && typeNode->Kind == NODE_TYPE_NAME && !IsWatch)
                typeNode->Sixth = reinterpret_cast<RNode *>(static_cast<intptr_t>(found) + 1);
        }
        if (found < 0) {
            ReportTypeError(typeNode, noThrow, "The given type does not exist.");
            return nullptr;
        }
        type = GetType(found);
        typeFlags = type->Flags;
        type->CopyAttributesTo(attributes);
        for (RNode *spec = typeNode->Right; IsChildNode(spec); spec = spec->Right)
            typeFlags |= TypeSpecifierFlag(spec->Op);
        base = ApplySignFlags(type->BaseType, typeFlags);
        if (base < 0) {
            ReportTypeError(typeNode, noThrow, "Invalid type.");
            return nullptr;
        }
    }

    if (index)
        *index = found;
    if (baseType)
        *baseType = base;
    if (flags)
        *flags = typeFlags;
    return type;
}

// ---------------------------------------------------------------- cast and sizeof

RValue RCompile::CastValue(RNode *castNode, const RValue &value)
{
    int base = -1;
    uint64_t flags = 0;
    ResolveType(castNode->Left, nullptr, &base, &flags, nullptr, false);
    int target = base;
    if (base >= 0 && base < RV_ARRAY && (flags & TF_STRING))
        target = base + RV_ARRAY;
    RValue result;
    if (target < 0 || target == TYPE_BASE_STRUCT ||
        RValue::Convert(&result, &value, target, false) < 0)
        Error(castNode, "Could not perform cast operation.");
    return result;
}

RValue RCompile::SizeofType(RNode *sizeofNode)
{
    if (IsWatch && Parent)
        return Parent->SizeofType(sizeofNode);

    int index = -1;
    int base = -1;
    uint64_t flags = 0;
    RAttributeSet attributes;
    RType *type = ResolveType(sizeofNode->Right, &index, &base, &flags, &attributes, false);
    Rint64 size;
    if (base > RV_OPCODE) {
        size = ComputeStructSize(sizeofNode, type, index, flags, &attributes);
        if (size < 0)
            Error(sizeofNode, "Cannot compute sizeof this struct or union until it is declared.");
    } else {
        Rint64 element = RValue::ElementSize(base);
        size = (element < 0 || type->ArraySize < 0) ? element : element * type->ArraySize;
    }
    if (size < 0)
        Error(sizeofNode, "Could not compute sizeof operation.");
    RValue result;
    result.InitScalar(RV_INT64, static_cast<uint64_t>(size));
    return result;
}

RValue RCompile::SizeofValue(RNode *sizeofNode, const RValue &value)
{
    Rint64 size = value.ByteSize();
    if (size < 0)
        Error(sizeofNode, "Could not compute sizeof operation.");
    RValue result;
    result.InitScalar(RV_INT64, static_cast<uint64_t>(size));
    return result;
}

Rint64 RCompile::LocalStructSize(const RVariable *variable)
{
    // A local struct covers no document bytes: it is as large as its
    // members' values laid one after another (a union: its largest). The
    // elements of an array of structs are the members of its head.
    const RQuickList *members = MembersOf(variable, this);
    const bool isUnion = (variable->Flags & VF_UNION) && !(variable->Flags & VF_DUPLICATE_HEAD);
    Rint64 total = 0;
    for (int i = 0; members && i < members->Count; ++i) {
        const RVariable *member = members->At<RVariable>(i);
        // Arguments of a struct with parameters are no part of it.
        if (!member->Node)
            continue;
        Rint64 size = member->Value                 ? member->Value->ByteSize()
                      : (member->Flags & VF_STRUCT) ? LocalStructSize(member)
                                                    : member->Size;
        if (size < 0)
            size = 0;
        total = isUnion ? std::max(total, size) : total + size;
    }
    return total;
}

Rint64 RCompile::StructArraySize(const RNode *operand, const RVariable *latest)
{
    // The name alone means the latest element everywhere else; sizeof of
    // the name of an array means all of it, as for any other array. A name
    // repeated by single declarations keeps meaning the latest one.
    if (!operand || operand->Kind != NODE_VARIABLE || !(latest->Flags & VF_STRUCT) ||
        !(latest->Flags & VF_ARRAY_NEXT))
        return -1;
    const RNode *last = operand;
    while (last->Right)
        last = last->Right;
    if (last->Left)
        return -1;
    // The list that holds the elements: their struct's members, the call's
    // locals or the top level, or the group of a duplicate head in one.
    const RQuickList *candidates[] = {latest->Parent ? MembersOf(latest->Parent, this) : nullptr,
                                      Locals, CurrentStruct ? CurrentStruct->Members : nullptr,
                                      Variables, Parent ? Parent->Variables : nullptr};
    const RQuickList *list = nullptr;
    for (const RQuickList *candidate : candidates) {
        const RVariable *found = FindInList(candidate, latest->Name);
        if (found && (found->Flags & VF_DUPLICATE_HEAD) && found->Members) {
            candidate = found->Members;
            found = FindInList(candidate, latest->Name);
        }
        if (found == latest) {
            list = candidate;
            break;
        }
    }
    if (!list)
        return -1;
    int at = list->Count - 1;
    while (at >= 0 && list->At<RVariable>(at) != latest)
        --at;
    // The elements of one declaration lie one after another in the list.
    Rint64 total = 0;
    for (; at >= 0; --at) {
        const RVariable *element = list->At<RVariable>(at);
        Rint64 size = (element->Flags & VF_LOCAL) ? LocalStructSize(element) : element->Size;
        total += size > 0 ? size : 0;
        if (!(element->Flags & VF_ARRAY_NEXT))
            break;
    }
    return total;
}

Rint64 RCompile::ComputeStructSize(RNode *sizeofNode, RType *type, int index, uint64_t flags,
                                   RAttributeSet *attributes)
{
    // The element-size cache: -1 until a declaration or a sizeof measured
    // it, -3 while the first declaration runs, -2 when its size varies (no
    // single answer then), else the constant size of one element, as the
    // declarations keep it. A typedef of an array of structs is that many.
    auto whole = [type](Rint64 element) {
        return element >= 0 && type->ArraySize >= 0 ? element * type->ArraySize : element;
    };
    if (type->ElementSize != -1)
        return whole(type->ElementSize);
    const bool sized = attributes && attributes->SizeFunction;
    if (!type->Body && !sized)
        return -1;
    // The struct is measured on a probe as a declaration at the start of
    // the document would place it; nothing of it stays and the run state
    // the body may change comes back as it was.
    RVariable probe;
    probe.Name = const_cast<char *>("__sizeof");
    probe.Flags = (flags | (type->Flags & VF_UNION) | VF_STRUCT | VF_TEMPORARY | VF_SHARED_NAME) &
                  ~uint64_t(VF_LOCAL);
    // Outside a template every struct is local, and an empty one is no
    // cause for a warning.
    const bool inTemplate = RunMode == RUN_TEMPLATE;
    if (!inTemplate)
        probe.Flags |= VF_LOCAL;
    probe.TypeIndex = static_cast<uint16_t>(index);
    probe.Start = 0;
    if (sized)
        probe.EditRare().SizeFunction = attributes->SizeFunction;
    const Rint64 savedPosition = Position;
    RNode *savedSizeof = SizeofNode;
    const RColor savedColors = Colors;
    const int32_t savedEndian = Endian, savedFormat = DisplayFormat, savedUnion = UnionMode;
    RVariable *savedStruct = CurrentStruct;
    const int savedConstant = ConstantSize;
    const int32_t savedCount = VariableCount;
    const int32_t savedBitType = BitfieldType, savedBits = BitfieldBits;
    Position = 0;
    SizeofNode = sizeofNode;
    CurrentStruct = nullptr;
    UnionMode = 0;
    ConstantSize = 1;
    VariableCount = -1;
    Rint64 size = -1;
    bool constant = false;
    auto restore = [&] {
        FreeVariableList(probe.Members);
        probe.Members = nullptr;
        // The probe lives on the stack: its out-of-line record is ours.
        delete probe.Extra;
        probe.Extra = nullptr;
        Position = savedPosition;
        SizeofNode = savedSizeof;
        Colors = savedColors;
        Endian = savedEndian;
        DisplayFormat = savedFormat;
        UnionMode = savedUnion;
        CurrentStruct = savedStruct;
        ConstantSize = savedConstant;
        VariableCount = savedCount;
        BitfieldType = savedBitType;
        BitfieldBits = savedBits;
    };
    try {
        if (sized) {
            // The size attribute decides, as it does for a declaration.
            size = EvaluateAttributeNumber(sizeofNode, attributes->SizeFunction, &probe);
            if (size < 0)
                size = 0;
        } else {
            RunStructBody(sizeofNode, &probe, type);
            // Outside a template the members are locals, placed nowhere.
            size = inTemplate ? probe.Size : LocalStructSize(&probe);
        }
        constant = ConstantSize != 0;
    } catch (...) {
        restore();
        throw;
    }
    restore();
    // A size that no data decided is the type's for good; one that read
    // the document is left for the declarations to judge, which mark the
    // type as varying.
    if (inTemplate && constant && type->ElementSize == -1)
        type->ElementSize = size;
    return whole(size);
}
