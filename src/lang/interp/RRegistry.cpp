// Types, constants and functions that the parser registers while parsing.
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/text/RFormat.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "lang/interp/RMemberLayout.h"
#include "lang/interp/RMemberList.h"
#include "lang/interp/RVariable.h"
#include <atomic>
#include <cstring>

// Shared by every compile object and read atomically. Until InstallBuiltinLookup runs it is null,
// and no name counts as a built-in.
static std::atomic<RBuiltinLookup> gBuiltinLookup{nullptr};

void InstallBuiltinLookup(RBuiltinLookup lookup)
{
    gBuiltinLookup.store(lookup);
}

// False for a null name or when no lookup is installed; otherwise the installed lookup decides.
bool IsBuiltinFunctionName(const char *name)
{
    RBuiltinLookup lookup = gBuiltinLookup.load();
    return lookup && name && lookup(name);
}

bool RCompile::IsBuiltinFunction(const char *name) const
{
    return IsBuiltinFunctionName(name);
}

// Registers a user type and returns its index: USER_TYPE_BASE plus its place in Types. TypeNames
// maps the name to that same index. A second user type of the same name, or a built-in name
// beginning with 'T', is reported as a compile error.
int RCompile::DefineType(RNode *node, const char *name, int baseType, uint64_t flags, int arraySize,
                         RNode *body)
{
    // A user type may take the name of a built-in row and then hides it
    // (templates commonly define their own DWORD); only the result
    // structures of the built-in functions are kept.
    int existing = FindType(name, false);
    if (existing >= USER_TYPE_BASE)
        CompileError(node, "Type name '%s' already exists.", name);
    else if (FindBuiltinType(name) >= 0 && name[0] == 'T')
        CompileError(node, "Cannot override built-in structure '%s'.", name);
    // The 16-bit type index of a user type is 256 plus its place.
    if (UserTypeCount() >= 65536 - USER_TYPE_BASE) {
        // The limit keeps every user index within the 16-bit type fields. For example, with
        // USER_TYPE_BASE at 256, at most 65280 types fit, and the last one gets 256 + 65279 =
        // 65535.
        CompileError(node, "Too many types defined.");
        return -1;
    }
    RType *type = new RType;
    type->Name = StrDup(name);
    type->BaseType = static_cast<uint16_t>(baseType);
    type->Flags = flags;
    type->ArraySize = arraySize;
    type->Body = body;
    type->Node = node;
    if (!Types)
        Types = new RList;
    Types->Append(type);
    // The index is computed after Append, so the first user type gets exactly USER_TYPE_BASE.
    TypeNames.emplace(type->Name, USER_TYPE_BASE + Types->Count - 1);
    return USER_TYPE_BASE + Types->Count - 1;
}

// Linear scan in the order of adding. AddEnumConstant refuses a name that is already present, so
// at most one entry matches.
RNamedConstant *RCompile::FindConstant(const char *name) const
{
    if (!NamedConstants || !name)
        return nullptr;
    for (int i = 0; i < NamedConstants->Count; ++i) {
        RNamedConstant *constant = NamedConstants->At<RNamedConstant>(i);
        if (strcmp(constant->Name, name) == 0)
            return constant;
    }
    return nullptr;
}

RNamedConstant *RCompile::AddEnumConstant(RNode *node, const char *name, const RValue &value,
                                          int typeIndex)
{
    // A built-in constant would be shadowed for the rest of the source.
    RValue builtin;
    int builtinType = 0;
    RBuiltinConstantLookup builtins = BuiltinConstantLookup();
    // A name that is already a user constant, or that the built-in constant table knows, is
    // refused: the call reports a compile error and returns nullptr. The built-in value looked up
    // here is only a probe and is thrown away.
    if (FindConstant(name) || (builtins && builtins(name, &builtin, &builtinType))) {
        CompileError(node, "Constant '%s' already exists.", name);
        return nullptr;
    }
    RNamedConstant *constant = new RNamedConstant;
    constant->Name = StrDup(name);
    // The entry owns its own heap copy of the value, so the caller's value may go out of scope.
    constant->Value = new RValue(value);
    constant->TypeIndex = typeIndex;
    if (!NamedConstants)
        NamedConstants = new RList;
    NamedConstants->Append(constant);
    return constant;
}

// Lookup order is built-in constants, then user constants, then a local variable that holds a
// value, so a built-in name wins over anything the template defines. The value found is converted
// to a 64-bit integer. If that conversion fails the result is false and *value is left untouched.
bool RCompile::GetConstantInt(const char *name, int64_t *value)
{
    const RValue *found = nullptr;
    RValue builtin;
    int builtinType = 0;
    RBuiltinConstantLookup builtins = BuiltinConstantLookup();
    if (builtins && builtins(name, &builtin, &builtinType))
        found = &builtin;
    else if (RNamedConstant *constant = FindConstant(name))
        found = constant->Value;
    else if (Variables) {
        // Only variables flagged VF_LOCAL that hold a value count here.
        RVariable *variable = FindInList(Variables, name);
        if (variable && (variable->Flags & VF_LOCAL) && variable->Value)
            found = variable->Value;
    }
    if (!found) {
        // A few predefined constants the attributes use before the built-in
        // table is installed.
        if (strcmp(name, "true") == 0 || strcmp(name, "false") == 0) {
            *value = name[0] == 't' ? 1 : 0;
            return true;
        }
        return false;
    }
    RValue converted;
    if (RValue::Convert(&converted, found, RV_INT64, false) < 0)
        return false;
    *value = converted.Int64;
    return true;
}

RNode *RCompile::FindUserFunction(const char *name) const
{
    if (!Functions || !name)
        return nullptr;
    // Returns the declaring node of the named function, or null when the name is unknown or no
    // function has been added yet.
    RUserFunction *function = static_cast<RUserFunction *>(Functions->Find(name));
    return function ? function->Node : nullptr;
}

int RCompile::FindUserFunctionIndex(const char *name) const
{
    if (!Functions || !name)
        return -1;
    RUserFunction *function = static_cast<RUserFunction *>(Functions->Find(name));
    // The index returned is the place in Functions that Functions->At expects, the same kind of
    // index held by HighlightLineFunction and HighlightBytesFunction.
    return function ? Functions->IndexOf(function) : -1;
}

void RCompile::AddUserFunction(RNode *node)
{
    if (!Functions)
        Functions = new RQuickList;
    // Each function gets its own RUserFunction record. Functions owns it and FreeFunctions deletes
    // it; the node itself is not freed there.
    RUserFunction *function = new RUserFunction;
    function->Node = node;
    Functions->Add(node->Name, function, false);
}

int RCompile::FindAttributeFunction(const char *name) const
{
    if (!AttributeFunctions)
        return -1;
    // The scan starts at 1 because slot 0 is the null placeholder. It returns the index that
    // AddAttributeFunction handed out, or -1 when the name is not found.
    for (int i = 1; i < AttributeFunctions->Count; ++i)
        if (strcmp(AttributeFunctions->At<RAttributeFunction>(i)->Name, name) == 0)
            return i;
    return -1;
}

int RCompile::AddAttributeFunction(const char *name, const RValue *constant, RNode *expression)
{
    // Slot 0 is reserved so that a zero in the 16-bit attribute slots can mean no function, which
    // is how ApplyAttributes clears a slot.
    if (!AttributeFunctions) {
        AttributeFunctions = new RList;
        AttributeFunctions->Append(nullptr); // index 0 is never used
    }
    // Indices must fit the 16-bit slots. Once 65535 entries exist, placeholder included, the call
    // returns 65535 and adds nothing.
    if (AttributeFunctions->Count >= 65535)
        return 65535;
    RAttributeFunction *entry = new RAttributeFunction;
    entry->Name = StrDup(name);
    // The entry owns a copy of the constant, which FreeFunctions deletes. The expression node is
    // only referenced.
    if (constant)
        entry->Constant = new RValue(*constant);
    entry->Expression = expression;
    AttributeFunctions->Append(entry);
    return AttributeFunctions->Count - 1;
}

// Deletes the user function records, and every attribute entry together with its name and constant
// copy. Both lists are set back to null, so the next add starts a fresh list with a new
// placeholder.
void RCompile::FreeFunctions()
{
    if (Functions) {
        for (int i = 0; i < Functions->Count; ++i)
            delete Functions->At<RUserFunction>(i);
        delete Functions;
        Functions = nullptr;
    }
    if (AttributeFunctions) {
        // Starts at 1 to skip the null placeholder in slot 0.
        for (int i = 1; i < AttributeFunctions->Count; ++i) {
            RAttributeFunction *entry = AttributeFunctions->At<RAttributeFunction>(i);
            delete[] entry->Name;
            delete entry->Constant;
            delete entry;
        }
        delete AttributeFunctions;
        AttributeFunctions = nullptr;
    }
}

// ---------------------------------------------------------------- variables

bool ReadBoundElement(const RVariable *variable, RValue *out)
{
    // Only a variable that is both an array element and borrowed qualifies. Its value is fetched
    // from the parent array at index Start, and the element's own value type sets the scalar kind.
    if ((variable->Flags & (VF_ARRAY_ELEMENT | VF_BORROWED)) != (VF_ARRAY_ELEMENT | VF_BORROWED))
        return false;
    const RVariable *array = variable->Parent;
    // Start is 64-bit, but GetElement takes an int index, so anything past INT32_MAX is refused.
    if (!array || !array->Value || !variable->Value || variable->Start < 0 ||
        variable->Start > INT32_MAX)
        return false;
    RValue element;
    element.InitScalar(variable->Value->Type, 0);
    if (element.GetElement(*array->Value, static_cast<int>(variable->Start)) != 0)
        return false;
    *out = element;
    return true;
}

// Frees the members (unless flag 0x80000 is set), the value, the extra data and the name (unless
// the name is shared), then the record. An arena record only has its destructor run; its memory is
// not released here.
void FreeVariable(RVariable *variable)
{
    if (!variable)
        return;
    if (variable->Members && !(variable->Flags & 0x80000))
        FreeVariableList(variable->Members);
    delete variable->Value;
    delete variable->Extra;
    if (!(variable->Flags & VF_SHARED_NAME))
        delete[] variable->Name;
    if (variable->Flags & VF_ARENA)
        variable->~RVariable();
    else
        delete variable;
}

// A list with a hash table is searched by name directly. Otherwise the list is scanned backwards,
// so among equal names the last one added is found.
RVariable *FindInList(const RQuickList *list, const char *name)
{
    if (!list || !name)
        return nullptr;
    if (list->GetTable())
        return static_cast<RVariable *>(list->Find(name));
    // A list with no Items array first has its members made by MakeMembers, and only then is
    // scanned.
    if (!list->Items)
        list = MakeMembers(const_cast<RQuickList *>(list));
    // Members declared by one declarator share its name text, so the
    // pointers often settle it; the first letter settles most others.
    for (int i = list->Count - 1; i >= 0; --i) {
        RVariable *v = list->At<RVariable>(i);
        const char *other = v->Name;
        if (other == name || (other && other[0] == name[0] && strcmp(other, name) == 0))
            return v;
    }
    return nullptr;
}

// A list holds up to ScanLimit entries as a plain array that lookups scan. When a variable is
// added to a list that already has 16, the list is rebuilt with a hash table. replace only matters
// once there is a table; the array path appends even when the name is already present.
void AddToList(RQuickList *&list, RVariable *variable, bool replace)
{
    enum { ScanLimit = 16 };
    if (!list)
        list = new RQuickList;
    if (list->GetTable()) {
        list->Add(variable->Name, variable, replace);
        return;
    }
    // For example, a list of 15 entries with spare capacity takes the variable straight into
    // Items. A list of 15 that is full first grows.
    if (list->Count < ScanLimit) {
        if (list->Count < list->Capacity) {
            list->Items[list->Count++] = variable;
            return;
        }
        // Members kept as a layout are made before another joins them.
        MakeMembers(list);
        RArenaMemberList::PrepareToGrow(list);
        list->Append(variable);
        return;
    }
    // Large now: the same entries again, with a table.
    RQuickList *indexed = new RQuickList;
    for (int i = 0; i < list->Count; ++i) {
        RVariable *v = list->At<RVariable>(i);
        indexed->Add(v->Name, v, true);
    }
    indexed->Add(variable->Name, variable, true);
    // Count is zeroed before the old list is deleted, so that deleting it sees no entries; they
    // now belong to indexed.
    list->Count = 0;
    delete list;
    list = indexed;
}

void FreeVariableList(RQuickList *list)
{
    if (!list)
        return;
    for (int i = 0; i < list->Count; ++i)
        FreeVariable(list->At<RVariable>(i));
    delete list;
}

void RCompile::DeleteVariable(RVariable *variable)
{
    FreeVariable(variable);
}

// ---------------------------------------------------------------- attributes

void RCompile::ApplyAttributes(RNode *attributeList, uint64_t *flags, RAttributeSet *attributes)
{
    // Attributes are applied in list order. Each flag group is cleared, then set to the
    // attribute's bits, so a later attribute overrides an earlier one. For example, flags holding
    // 0x4000 meet an attribute carrying 0x8000 and end with only 0x8000.
    for (RNode *element = attributeList; element; element = element->Right) {
        RNode *node = element->Left;
        if (!node || node->Kind != NODE_ATTRIBUTE)
            continue;
        const RNodeAttribute *a = node->Attribute();
        uint64_t f = a->AttrFlags;
        // replace(mask, set) clears every bit of mask in *flags, then ORs in set.
        auto replace = [&](uint64_t mask, uint64_t set) { *flags = (*flags & ~mask) | set; };
        if (f & (0x4000 | 0x8000))
            replace(0x4000 | 0x8000, f & (0x4000 | 0x8000));
        if (f & (0x400000000ull | 0x800000000ull))
            replace(0x400000000ull | 0x800000000ull, f & (0x400000000ull | 0x800000000ull));
        // This branch tests 0x2000 but clears other bits: 0x300000 and 0x200000000 are cleared.
        // Then 0x2000 is set, along with whichever of those bits the attribute carries.
        if (f & 0x2000)
            replace(0x300000ull | 0x200000000ull, f & (0x2000 | 0x300000ull | 0x200000000ull));
        if (f & (7ull << 36))
            replace(7ull << 36, f & (7ull << 36));
        struct FunctionAttribute
        {
            uint64_t Bit;
            int16_t Index;
            uint16_t RAttributeSet::*Slot;
        };
        // The read, write and size attributes share one rule. An index of -1 clears the flag and
        // zeroes the slot. Any other index sets the flag and stores the index in the slot.
        const FunctionAttribute functions[] = {
            {0x20000, a->AttrRead, &RAttributeSet::ReadFunction},
            {0x10000, a->AttrWrite, &RAttributeSet::WriteFunction},
            {0x20, a->AttrSize, &RAttributeSet::SizeFunction}};
        for (const FunctionAttribute &fa : functions) {
            if (!(f & fa.Bit))
                continue;
            if (fa.Index == -1) {
                // NULL drops a function the type brought: no index is none.
                *flags &= ~fa.Bit;
                if (attributes)
                    attributes->*fa.Slot = 0;
            } else {
                *flags |= fa.Bit;
                if (attributes)
                    attributes->*fa.Slot = static_cast<uint16_t>(fa.Index);
            }
        }
        if (f & (0x400 | 0x800))
            replace(0x400 | 0x800, f & (0x400 | 0x800));
        if (f & 0x200)
            *flags |= 0x200;
        // The 0x80/0x100 pair and bit 42 exclude each other: either one clears all three bits
        // before setting its own. Bit 42 also stores the attribute's hidden function index.
        if (f & (0x80 | 0x100))
            replace(0x80 | 0x100 | (1ull << 42), f & (0x80 | 0x100));
        if (f & (1ull << 42)) {
            replace(0x80 | 0x100 | (1ull << 42), 1ull << 42);
            if (attributes)
                attributes->HiddenFunction = static_cast<uint16_t>(a->AttrHidden);
        }
        if (f & ((1ull << 40) | (1ull << 41))) {
            replace((1ull << 40) | (1ull << 41), f & ((1ull << 40) | (1ull << 41)));
            if (attributes)
                attributes->PosFunction = static_cast<uint16_t>(a->AttrPos);
        }
        // A colour field of 0xFEFFFFFF leaves both the colour flag bit and the stored colour
        // unchanged; any other value replaces both.
        if (a->AttrFgColor != 0xFEFFFFFFu)
            replace(0x4, f & 0x4);
        if (a->AttrBgColor != 0xFEFFFFFFu)
            replace(0x2, f & 0x2);
        if (a->AttrDisasm)
            replace(0x1, f & 0x1);
        // Without an attribute set only the flags change. The comment, name, colours and
        // disassembly index need a set to be stored in.
        if (!attributes)
            continue;
        if (a->AttrComment)
            attributes->Comment = a->AttrComment;
        if (a->AttrName)
            attributes->DisplayName = a->AttrName;
        if (a->AttrFgColor != 0xFEFFFFFFu)
            attributes->FgColor = a->AttrFgColor;
        if (a->AttrBgColor != 0xFEFFFFFFu)
            attributes->BgColor = a->AttrBgColor;
        if (a->AttrDisasm)
            attributes->Disasm = static_cast<uint16_t>(a->AttrDisasm);
    }
}
