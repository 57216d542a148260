// Declarations the parser registers while it parses: typedefs, structs,
// unions, enums, functions and the custom attributes of a declaration.
// Each works on the node the grammar built for it (RParseHost).
#include "base/streams/RColor.h"
#include "lang/front/RScanner.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include "value/RValue.h"
#include <cstring>

// ---------------------------------------------------------------- types

// Integer value of a constant size expression, or -1.
static int64_t ConstantArraySize(RNode *size)
{
    // Only an integer constant node counts. A non-child node, a non-constant or a non-integer
    // constant gives -1; negative values also fall below the caller's lower bound of 1.
    if (!IsChildNode(size) || size->Kind != NODE_CONSTANT || !size->Value ||
        !RValue::IsIntegerType(size->Value->Type))
        return -1;
    return size->Value->ToInt64();
}

// Resolves the type part once, then handles each declarator of the comma list. A declarator can
// complete a struct declared earlier without a body, define a new type, or must match an earlier
// typedef of the same name. Returns node on success, otherwise what CompileError returns.
RNode *RCompile::DeclareTypedef(RNode *node)
{
    RNode *type = node->Left;
    RNode *list = node->Right;
    int index = -1;
    int base = -1;
    uint64_t flags = 0;
    RAttributeSet attributes;
    // Flags and attributes from the type part are shared by every declarator. Each declarator
    // works on its own copy and adds the attributes of its Third before using them.
    RType *resolved = ResolveType(type, &index, &base, &flags, &attributes, true);
    if (!resolved)
        return nullptr;
    // A typedef with no declarator list is accepted only when the type is a struct; any other type
    // is a syntax error.
    if (!list) {
        if (base == TYPE_BASE_STRUCT)
            return node;
        return CompileError(node, "Syntax error in typedef.");
    }
    for (RNode *element = list; element; element = element->Right) {
        RNode *declarator = element->Left;
        // Empty declarator slots in the list are skipped.
        if (!declarator)
            continue;
        int existing = FindType(declarator->Name, false);
        // Names found below USER_TYPE_BASE (built-in types) are not treated as an earlier
        // definition here.
        RType *existingType = existing >= USER_TYPE_BASE ? GetType(existing) : nullptr;
        // A bodiless struct of this name is filled in place rather than redefined. Only the body,
        // flags, node, colours, comment and display name are set on it.
        if (base == TYPE_BASE_STRUCT && existingType &&
            existingType->BaseType == TYPE_BASE_STRUCT && !existingType->Body) {
            // An array declarator cannot complete a struct.
            if (declarator->Left)
                return CompileError(declarator, "Syntax error in typedef array.");
            uint64_t completedFlags = flags;
            RAttributeSet completed = attributes;
            ApplyAttributes(declarator->Third, &completedFlags, &completed);
            existingType->Body = resolved->Body;
            existingType->Flags = completedFlags;
            existingType->Node = declarator;
            existingType->FgColor = completed.FgColor;
            existingType->BgColor = completed.BgColor;
            existingType->Comment = completed.Comment;
            existingType->DisplayName = completed.DisplayName;
            continue;
        }
        uint64_t newFlags = flags;
        RAttributeSet newAttributes = attributes;
        ApplyAttributes(declarator->Third, &newFlags, &newAttributes);
        // The size starts as the resolved type's own array size, and the declarator's brackets
        // replace it.
        int arraySize = resolved->ArraySize;
        if (declarator->Left) {
            // Brackets on a type that is already an array or a string would make a second
            // dimension, so they are refused.
            if (resolved->ArraySize >= 0 || (flags & TF_STRING))
                return CompileError(declarator, "Multi-dimensional arrays not supported. "
                                                "Usually structures can be used instead.");
            // Empty brackets, as in typedef char NAME[];, are allowed only on char or uchar and
            // make a string type of array size 0.
            if (declarator->Left == EmptyBracketsMarker()) {
                if (base != RV_CHAR && base != RV_UCHAR)
                    return CompileError(declarator, "Invalid array size in typedef.");
                newFlags |= TF_STRING;
                arraySize = 0;
            } else {
                int64_t size = ConstantArraySize(declarator->Left);
                // The size must fit a positive int: from 1 up to 0x7FFFFFFF.
                if (size < 1 || size > 0x7FFFFFFF)
                    return CompileError(declarator, "Invalid array size in typedef.");
                arraySize = static_cast<int>(size);
            }
        }
        if (!existingType) {
            int made =
                DefineType(declarator, declarator->Name, base, newFlags, arraySize, resolved->Body);
            // Enum constants and attributes are copied only when DefineType returns a user type
            // index.
            if (made >= USER_TYPE_BASE) {
                RType *madeType = GetType(made);
                madeType->EnumConstants = resolved->EnumConstants;
                madeType->FgColor = newAttributes.FgColor;
                madeType->BgColor = newAttributes.BgColor;
                madeType->Comment = newAttributes.Comment;
                madeType->DisplayName = newAttributes.DisplayName;
                madeType->ReadFunction = newAttributes.ReadFunction;
                madeType->WriteFunction = newAttributes.WriteFunction;
                madeType->SizeFunction = newAttributes.SizeFunction;
                madeType->PosFunction = newAttributes.PosFunction;
                madeType->HiddenFunction = newAttributes.HiddenFunction;
                madeType->Disasm = newAttributes.Disasm;
            }
        } else {
            // A repeated name is compared with the existing record through a temporary record
            // built from this declarator. When both sides have a body, the mismatch gets its own
            // message.
            RType described;
            described.BaseType = static_cast<uint16_t>(base);
            described.Flags = newFlags;
            described.ArraySize = arraySize;
            described.Body = resolved->Body;
            described.EnumConstants = resolved->EnumConstants;
            if (!TypeRecordsEqual(existingType, &described)) {
                if (existingType->Body && resolved->Body)
                    return CompileError(declarator, "Struct or union is already defined.");
                return CompileError(declarator,
                                    "Redefinition of typedef did not match earlier typedef.");
            }
        }
    }
    return node;
}

// Registers a struct or union name that has no body yet, as a record with array size -1 and a null
// body. If the name is already a user struct, it only checks that the struct or union kind agrees.
RNode *RCompile::DeclareStructName(RNode *node)
{
    RNode *type = node->Left;
    bool isUnion = type->Kind == NODE_UNION;
    int found = FindType(type->Name, true);
    if (found < 0) {
        DefineType(node, type->Name, TYPE_BASE_STRUCT, isUnion ? TF_UNION : 0, -1, nullptr);
    } else if (found < USER_TYPE_BASE) {
        return CompileError(node, "Invalid struct or union definition.");
    } else {
        RType *existing = GetType(found);
        if (existing->BaseType == TYPE_BASE_STRUCT &&
            ((existing->Flags & TF_UNION) != 0) != isUnion)
            return CompileError(node, "Mixing struct and union types.");
    }
    return node;
}

// Defines a struct or union with its body, or fills the body of a record that an earlier bodiless
// declaration left empty.
RNode *RCompile::DeclareStruct(RNode *node)
{
    const char *name = node->Name;
    bool isUnion = node->Kind == NODE_UNION;
    int found = FindType(name, true);
    // The result structures of the built-ins (the T... rows) are refused by
    // DefineType with a report that lets the parse go on.
    if (found >= 0 && found < USER_TYPE_BASE && name[0] != 'T')
        return CompileError(node, "Syntax error in struct or union definition.");
    if (found >= USER_TYPE_BASE) {
        RType *existing = GetType(found);
        // Only a bodiless struct record is completed in place. A struct that already has a body,
        // or any other user type, goes on to DefineType under the same name.
        if (existing->BaseType == TYPE_BASE_STRUCT && !existing->Body) {
            if (((existing->Flags & TF_UNION) != 0) != isUnion)
                return CompileError(node, "Mixing struct and union types.");
            existing->Body = node;
            existing->Node = node;
            return node;
        }
    }
    DefineType(node, name, TYPE_BASE_STRUCT, isUnion ? TF_UNION : 0, -1, node);
    return node;
}

// Enumerators without a value take the previous value plus one, in the enum's base type, starting
// at 0. For example, enum { A, B = 5, C } gives 0, 5 and 6.
RNode *RCompile::DeclareEnum(RNode *node, RNode *baseType)
{
    const char *name = node->Name;
    RNode *enumerators = node->Left;
    int base = RV_INT;
    if (baseType) {
        int index = -1;
        uint64_t flags = 0;
        if (!ResolveType(baseType, &index, &base, &flags, nullptr, true))
            return nullptr;
        // The base type's code must lie from 0 to RV_UINT64 and must not carry the string flag.
        if (base < 0 || base > RV_UINT64 || (flags & TF_STRING))
            return CompileError(node, "Illegal type for enum.");
    }
    int typeIndex = DefineType(node, name, base, TF_ENUM, -1, nullptr);
    // Type is null when DefineType does not return a user index; the constants are then still
    // added but not linked to a type.
    RType *type = typeIndex >= USER_TYPE_BASE ? GetType(typeIndex) : nullptr;

    RValue running;
    running.InitScalar(base, 0);
    RNamedConstant *previous = nullptr;
    for (RNode *e = enumerators; e; e = e->Right) {
        RValue value;
        if (e->Left) {
            RValue evaluated = Evaluate(e->Left, false);
            // An explicit value is converted to the base type, and a failed conversion ends the
            // declaration.
            if (RValue::Convert(&value, &evaluated, base, false) < 0)
                return CompileError(e, "Incompatible type for constant '%s' in enum.", e->Name);
        } else {
            value = running;
        }
        RNamedConstant *constant = AddEnumConstant(e, e->Name, value, typeIndex);
        if (!constant)
            return nullptr;
        // Constants are chained in declaration order through Next; the first one becomes the head
        // in type->EnumConstants.
        if (previous)
            previous->Next = constant;
        else if (type)
            type->EnumConstants = constant;
        previous = constant;
        // An unsigned 1 is added to the value just used, so after an explicit value the count
        // continues from it.
        RValue one;
        one.InitScalar(RV_UINT, 1);
        running = value;
        running.AddAssign(one);
    }
    return node;
}

// ---------------------------------------------------------------- functions

static int CountArguments(RNode *list)
{
    // Number of nodes in a Right-linked list; 0 for null.
    int count = 0;
    for (; list; list = list->Right)
        ++count;
    return count;
}

// Compares two type nodes by kind, by name where the kind has one, and by the Op of each node in
// their chains. The chain is on Right for type names and enums and on Third otherwise. Two nulls
// match; a single null does not.
static bool SameTypeNode(RNode *a, RNode *b)
{
    if (!a || !b)
        return a == b;
    if (a->Kind != b->Kind)
        return false;
    // Names are compared only when both nodes have one, so a missing name on either side matches.
    if (RNode::KindOwnsName(a->Kind) && a->Name && b->Name && strcmp(a->Name, b->Name) != 0)
        return false;
    RNode *sa = a->Kind == NODE_TYPE_NAME || a->Kind == NODE_ENUM ? a->Right : a->Third;
    RNode *sb = b->Kind == NODE_TYPE_NAME || b->Kind == NODE_ENUM ? b->Right : b->Third;
    for (; sa && sb; sa = sa->Right, sb = sb->Right)
        if (sa->Op != sb->Op)
            return false;
    // Chains of different length differ, even when the shared part agrees.
    return !sa && !sb;
}

// Registers a prototype or definition. The first declaration of a name is added to the user
// functions. A later one must agree with it in return type, argument count, by-reference flags and
// argument types, may not give a second body or a second default for the same argument, and may
// supply the body the first one lacked.
RNode *RCompile::DeclareFunction(RNode *node)
{
    const char *name = node->Name;
    RNode *returnType = node->Third;
    RNode *parameters = node->Fourth;
    RNode *body = node->Fifth;
    // A declaration on a line covered by a #link record becomes a linked function.
    RLinkRecord *link = FindLinkAtLine(ScannerLine());
    if (link)
        node->Kind = NODE_LINKED_FUNCTION;

    // Built-in names are refused, with a message that depends on whether a body was given.
    if (IsBuiltinFunction(name))
        return CompileError(node,
                            body ? "Built-in function '%s' already exists."
                                 : "No prototype necessary for built-in function '%s'.",
                            name);
    if (link) {
        if (body)
            return CompileError(node, "Functions inside a #link statement cannot have a body.");
        // The library is loaded and the symbol resolved at the first call.
        node->NativeAddress = nullptr;
    }
    RNode *first = FindUserFunction(name);
    if (first) {
        // A body counts as present on the first declaration only when its Fifth is a child node.
        if (IsChildNode(first->Fifth) && body)
            return CompileError(node, "Function '%s' already has a body.", name);
        if (!SameTypeNode(first->Third, returnType))
            return CompileError(
                node, "Return types did not match previous declaration of function '%s'.", name);
        if (CountArguments(first->Fourth) != CountArguments(parameters))
            return CompileError(
                node, "Number of arguments did not match previous declaration of function '%s'.",
                name);
        int number = 1;
        for (RNode *a = first->Fourth, *b = parameters; a && b;
             a = a->Right, b = b->Right, ++number) {
            RNode *pa = a->Left;
            RNode *pb = b->Left;
            if (pa->ArgFlags.ByReference != pb->ArgFlags.ByReference ||
                !SameTypeNode(pa->Left, pb->Left))
                return CompileError(
                    node, "Argument %d did not match previous declaration of function '%s'.",
                    number, name);
        }
        number = 1;
        // Defaults may be split across declarations, but each argument gets its default from at
        // most one of them.
        for (RNode *a = first->Fourth, *b = parameters; a && b;
             a = a->Right, b = b->Right, ++number)
            if (a->Left->Fourth && b->Left->Fourth)
                return CompileError(node,
                                    "Argument %d already has a default value from a "
                                    "previous declaration of function '%s'.",
                                    number, name);
        // The body is attached to the first declaration, which stays the registered one.
        if (!first->Fifth && body)
            first->Fifth = body;
    } else {
        AddUserFunction(node);
    }
    // Once an argument has a default, every later one must have one too; this checks only this
    // declaration's parameters. For example, (int a = 1, int b) fails at argument 2.
    bool seenDefault = false;
    int number = 1;
    for (RNode *a = parameters; a; a = a->Right, ++number) {
        if (a->Left->Fourth)
            seenDefault = true;
        else if (seenDefault)
            return CompileError(node, "Argument %d was missing a default value for function '%s'.",
                                number, name);
    }
    return node;
}

// ---------------------------------------------------------------- attributes

enum class RAttrValueKind { Number, String, Name, Expression };

// Sorts an attribute value into four kinds. String constants are String, constants convertible to
// int64 are Number, and bare names are Name. Where constantNames is set, a name of an integer
// constant becomes a Number. Anything else, including constants that do not convert, is
// Expression.
static RAttrValueKind ClassifyAttributeValue(RCompile *compile, RNode *value, bool constantNames,
                                             int64_t *number)
{
    if (value && value->Kind == NODE_CONSTANT && value->Value) {
        if (value->Value->IsCString())
            return RAttrValueKind::String;
        RValue converted;
        if (RValue::Convert(&converted, value->Value, RV_INT64, false) >= 0) {
            *number = converted.Int64;
            return RAttrValueKind::Number;
        }
        return RAttrValueKind::Expression;
    }
    // A variable node with no Left or Right is taken as a bare name.
    if (value && value->Kind == NODE_VARIABLE && !value->Left && !value->Right) {
        if (constantNames && compile->GetConstantInt(value->Name, number))
            return RAttrValueKind::Number;
        return RAttrValueKind::Name;
    }
    return RAttrValueKind::Expression;
}

// The functions that only the variables views call: nothing runs them while
// the program runs, so a missing one is reported after the parse. The
// others raise their own error when the declaration is placed.
static const char *ViewFunctionWord(const char *attribute)
{
    static const char *const words[][2] = {
        {"read", "Read"}, {"write", "Write"}, {"comment", "Comment"}, {"name", "Name"}};
    for (const auto &word : words)
        if (strcmp(attribute, word[0]) == 0)
            return word[1];
    return nullptr;
}

// After the parse, reports each read, write, comment or name function that was named but not
// defined as a user function. Expression entries and entries with no NamedBy are skipped, and
// index 0 is not checked.
void RCompile::ReportMissingAttributeFunctions()
{
    if (!AttributeFunctions)
        return;
    for (int i = 1; i < AttributeFunctions->Count; ++i) {
        RAttributeFunction *entry = AttributeFunctions->At<RAttributeFunction>(i);
        if (entry && entry->NamedBy && !entry->Expression && !FindUserFunction(entry->Name))
            CompileError(entry->NamedBy, "%s function '%s' was not found.", entry->NamedByWord,
                         entry->Name);
    }
}

// Stores one custom attribute n = value in the node's attribute record. Values that name or
// compute a function are entered in the attribute function table and stored by index. Numbers,
// strings and NULL are stored directly, and most attributes also set flag bits in AttrFlags.
RNode *RCompile::DeclareAttribute(RNode *node, const char *n)
{
    RNode *value = node->Left;
    RNodeAttribute *a = node->Attribute();
    if (!value)
        return CompileError(node, "Custom attribute '%s' specified incorrectly.", n);

    auto isName = [&](const char *s) { return strcmp(n, s) == 0; };
    // Only these attributes look a bare name up as an integer constant first. For example, with a
    // constant SOMECONST, hidden=SOMECONST reads as a number; for the other attributes a name
    // stays a name.
    bool constantNames = isName("size") || isName("fgcolor") || isName("bgcolor") ||
                         isName("style") || isName("optimize") || isName("warn") ||
                         isName("open") || isName("hidden") || isName("disasm");
    int64_t number = 0;
    RAttrValueKind kind = ClassifyAttributeValue(this, value, constantNames, &number);
    // NULL is recognized only as a bare name that is not a constant; each branch below stores its
    // own value for it.
    bool isNull = kind == RAttrValueKind::Name && strcmp(value->Name, "NULL") == 0;
    const char *valueName = kind == RAttrValueKind::Name ? value->Name : "";
    auto expressionEntry = [&]() { return AddAttributeFunction("__expression", nullptr, value); };
    // Named entries are shared, so a second attribute naming the same function reuses its index.
    // Only a newly added entry for read, write, comment or name records the node for the
    // missing-function report.
    auto namedEntry = [&]() {
        int index = FindAttributeFunction(valueName);
        if (index >= 0)
            return index;
        index = AddAttributeFunction(valueName, nullptr, nullptr);
        if (index > 0 && index < AttributeFunctions->Count && ViewFunctionWord(n)) {
            RAttributeFunction *entry = AttributeFunctions->At<RAttributeFunction>(index);
            entry->NamedBy = node;
            entry->NamedByWord = ViewFunctionWord(n);
        }
        return index;
    };
    auto unsupported = [&]() {
        return CompileError(node, "Unsupported value for custom attribute '%s'.", n);
    };
    auto checked = [&](int index) -> bool {
        // Indices from 0 to 65534 pass; a negative index from the table fails here too.
        if (index < 0 || index >= 65535) {
            CompileError(node, "Too many functions defined.");
            return false;
        }
        return true;
    };

    if (isName("read") || isName("write") || isName("size")) {
        int index;
        // A numeric size becomes an __internal entry holding the constant, e.g. size=16; sizes
        // below 1 are refused.
        if (isName("size") && kind == RAttrValueKind::Number) {
            if (number < 1)
                return CompileError(node, "Invalid size.");
            RValue constant;
            constant.InitScalar(RV_INT64, static_cast<uint64_t>(number));
            index = AddAttributeFunction("__internal", &constant, nullptr);
        } else if (isNull) {
            index = -1;
        } else if (kind == RAttrValueKind::Name) {
            index = namedEntry();
        } else {
            index = expressionEntry();
        }
        // NULL keeps index -1 and skips the range check.
        if (index != -1 && !checked(index))
            return nullptr;
        // Each of the three attributes sets its own flag bit and stores the index in its own slot.
        if (isName("read")) {
            a->AttrFlags |= 0x20000;
            a->AttrRead = static_cast<int16_t>(index);
        } else if (isName("write")) {
            a->AttrFlags |= 0x10000;
            a->AttrWrite = static_cast<int16_t>(index);
        } else {
            a->AttrFlags |= 0x20;
            a->AttrSize = static_cast<int16_t>(index);
        }
    } else if (isName("comment") || isName("name")) {
        int32_t stored;
        if (kind == RAttrValueKind::String) {
            const char *text = value->Value->Str ? value->Value->Str : "";
            int id = FindString(text);
            if (id < 0)
                id = AddString(text);
            // String ids are stored offset by 0x40000000, above any function index the check
            // allows; NULL is stored as -1.
            stored = id + 0x40000000;
        } else if (isNull) {
            stored = -1;
        } else {
            int index = kind == RAttrValueKind::Name ? namedEntry() : expressionEntry();
            if (!checked(index))
                return nullptr;
            stored = index;
        }
        (isName("comment") ? a->AttrComment : a->AttrName) = stored;
    } else if (isName("fgcolor") || isName("bgcolor")) {
        bool fg = isName("fgcolor");
        uint32_t stored;
        uint64_t bit = 0;
        // A number is stored as the colour itself. A function index also sets a flag bit, 0x4 for
        // the foreground and 0x2 for the background.
        if (kind == RAttrValueKind::Number) {
            stored = static_cast<uint32_t>(number);
        } else if (isNull) {
            stored = 0xFEFFFFFFu;
        } else {
            int index = kind == RAttrValueKind::Name ? namedEntry() : expressionEntry();
            if (!checked(index))
                return nullptr;
            stored = static_cast<uint32_t>(index);
            bit = fg ? 0x4 : 0x2;
        }
        a->AttrFlags |= bit;
        (fg ? a->AttrFgColor : a->AttrBgColor) = stored;
    } else if (isName("style")) {
        // A style from 0 to 20 sets both colours to the same theme reference; NULL leaves them
        // unchanged.
        if (kind == RAttrValueKind::Number) {
            if (number < 0 || number > 20)
                return unsupported();
            a->AttrFgColor = a->AttrBgColor =
                uint32_t(MakeThemeColorRef(static_cast<uint32_t>(number)));
        } else if (!isNull) {
            return CompileError(node, "Invalid style.");
        }
    } else if (isName("optimize") || isName("warn")) {
        // Only 0 and 1 are accepted, and each value sets its own bit.
        if (kind != RAttrValueKind::Number || (number != 0 && number != 1))
            return unsupported();
        if (isName("optimize"))
            a->AttrFlags |= number ? 0x8000 : 0x4000;
        else
            a->AttrFlags |= number ? 0x800000000ull : 0x400000000ull;
    } else if (isName("open")) {
        // Open accepts 0, 1 or the name suppress, each with its own bit.
        if (kind == RAttrValueKind::Number && (number == 0 || number == 1))
            a->AttrFlags |= number ? 0x800 : 0x400;
        else if (kind == RAttrValueKind::Name && strcmp(valueName, "suppress") == 0)
            a->AttrFlags |= 0x200;
        else
            return unsupported();
    } else if (isName("hidden")) {
        // A number must be 0 or 1, each with its own bit; any other value is taken as a function,
        // and its index is stored with a separate flag.
        if (kind == RAttrValueKind::Number) {
            if (number != 0 && number != 1)
                return unsupported();
            a->AttrFlags |= number ? 0x100 : 0x80;
        } else {
            int index = kind == RAttrValueKind::Name ? namedEntry() : expressionEntry();
            if (!checked(index))
                return nullptr;
            a->AttrHidden = static_cast<int16_t>(index);
            a->AttrFlags |= 0x40000000000ull;
        }
    } else if (isName("format")) {
        if (kind != RAttrValueKind::Name)
            return unsupported();
        // Every format sets 0x2000; all formats except decimal add their own bits.
        if (strcmp(valueName, "hex") == 0)
            a->AttrFlags |= 0x2000 | 0x100000;
        else if (strcmp(valueName, "octal") == 0)
            a->AttrFlags |= 0x2000 | 0x200000;
        else if (strcmp(valueName, "binary") == 0)
            a->AttrFlags |= 0x2000 | 0x300000;
        else if (strcmp(valueName, "decimalhex") == 0)
            a->AttrFlags |= 0x2000 | 0x200000000ull;
        else if (strcmp(valueName, "decimal") == 0)
            a->AttrFlags |= 0x2000;
        else
            return unsupported();
    } else if (isName("edit")) {
        static const char *const kinds[] = {"none", "check", "flags", "color"};
        uint64_t editKind = 0;
        // The kind is the position in the list plus one, so none gives 1, and flags gives 3,
        // stored as 3 * 0x1000000000.
        for (int i = 0; i < 4; ++i)
            if (kind == RAttrValueKind::Name && strcmp(valueName, kinds[i]) == 0)
                editKind = static_cast<uint64_t>(i + 1);
        if (!editKind)
            return unsupported();
        a->AttrFlags |= editKind * 0x1000000000ull;
    } else if (isName("disasm")) {
        // A number is stored as is without a flag. A function index sets bit 0x1, which tells the
        // two apart.
        if (kind == RAttrValueKind::Number) {
            a->AttrDisasm = static_cast<int32_t>(number);
        } else {
            int index = kind == RAttrValueKind::Name ? namedEntry() : expressionEntry();
            if (!checked(index))
                return nullptr;
            a->AttrDisasm = index;
            a->AttrFlags |= 0x1;
        }
    } else if (isName("pos") || isName("localpos")) {
        // Pos and localpos share AttrPos, and their flag bits tell them apart.
        int index = kind == RAttrValueKind::Name ? namedEntry() : expressionEntry();
        if (!checked(index))
            return nullptr;
        a->AttrPos = static_cast<int16_t>(index);
        a->AttrFlags |= isName("pos") ? 0x10000000000ull : 0x20000000000ull;
    } else {
        // Any other attribute name is an error.
        return CompileError(node, "Unsupported custom attribute '%s'.", n);
    }
    return node;
}
