/*
 * Builds syntax-tree nodes for the parser's actions. It covers literal constants decoded from
 * token text, plain nodes that place children in fixed slots, and declarations that also fill the
 * current compile's type, user-function, enum-constant, string and attribute-function tables as
 * they are parsed. Every builder takes its node from the current compile's pool, so nodes live
 * until that compile is cleared. The char* texts and names passed in belong to the callee: each is
 * either freed with delete[] after decoding or adopted as the node's Name. Type and function
 * builders check a declaration against earlier ones of the same name, complete a forward-declared
 * struct or a prototype's body in place, and report mismatches through CompileError. Lookups made
 * here only see declarations whose actions have already run.
 */
#include "lang/front/RParseActions.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/text/RFormat.h"
#include "base/text/RTypedValue.h"
#include "lang/front/RScanner.h"
#include "lang/front/RValue.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RFunctions.h"
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Counters of generated names; process-wide and never reset.
static int gAnonymousStructCount = 0;
static int gAnonymousEnumCount = 0;

// Every action works on the compile from GetCurrentCompile, the same compile whose pool
// NewPoolNode draws from.
static RCompile *ActionCompile()
{
    return GetCurrentCompile();
}

// A pool node at the scanner's line with an adopted name.
static RNode *NamedNode(int kind, char *name)
{
    RNode *node = NewPoolNode(kind);
    // The node adopts name without copying it; a null name becomes a StrDup of an empty string, so
    // Name is never null for nodes made here.
    node->Name = name ? name : StrDup("");
    return node;
}

// ---------------------------------------------------------------- constants

RNode *MakeIntegerConstant(char *text)
{
    // The callee owns text and edits it in place. Trailing u/U and l/L letters are stripped in any
    // order and number by writing NULs, so "10uL" becomes "10" with both flags set.
    bool isUnsigned = false;
    bool is64 = false;
    size_t length = strlen(text);
    while (length > 0) {
        char c = text[length - 1];
        if (c == 'u' || c == 'U')
            isUnsigned = true;
        else if (c == 'l' || c == 'L')
            is64 = true;
        else
            break;
        text[--length] = 0;
    }
    int error = 0;
    uint64_t number = 0;
    // C conventions: 0x hex, trailing h hex, 0b binary, leading 0 octal.
    const char *digits = text;
    int base = 10;
    bool valid = length > 0;
    // A 0x prefix is tested before a trailing h. For "0FFh" the h is dropped, the leading 0 is
    // skipped and FF reads as 255; a lone "0h" keeps its 0 because nothing follows it.
    if (length > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        digits = text + 2;
    } else if (length > 0 && (text[length - 1] == 'h' || text[length - 1] == 'H')) {
        base = 16;
        text[--length] = 0;
        digits = text;
        if (digits[0] == '0' && digits[1])
            ++digits;
    } else if (length > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) {
        base = 2;
        digits = text + 2;
    } else if (length > 1 && text[0] == '0') {
        base = 8;
        digits = text + 1;
    }
    // Caps on digit count per base: 16 hex digits or 64 binary digits fill exactly 64 bits, while
    // 22 octal or 20 decimal digits can still overflow, which the check below catches.
    int maxDigits = base == 16 ? 16 : base == 2 ? 64 : base == 8 ? 22 : 20;
    int count = 0;
    for (const char *p = digits; valid && *p; ++p) {
        int d;
        char c = *p;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            d = 99;
        if (d >= base || ++count > maxDigits) {
            valid = false;
            break;
        }
        // The test number > (UINT64_MAX - d) / base rejects any step where number * base + d would
        // wrap. In decimal, 18446744073709551615 is accepted and 18446744073709551616 fails on its
        // last digit.
        if (number > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
            valid = false;
            break;
        }
        number = number * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    // Text left with no digits once suffixes and the base marker are removed is invalid, even
    // though the loop saw no bad character.
    if (count == 0)
        valid = false;
    (void)error;
    // The node is taken before the validity test so the error can be reported at a node carrying
    // the scanner's line; the text is freed on both paths.
    RNode *node = NewPoolNode(NODE_CONSTANT);
    delete[] text;
    if (!valid)
        return ActionCompile()->CompileError(node, "Invalid number or overflow.");

    // The type follows magnitude and suffix: 5 gives RV_INT, 5u gives RV_UINT, 3000000000 gives
    // RV_UINT because it is at least 0x80000000, 5L gives RV_INT64 and 0x8000000000000000 gives
    // RV_UINT64. Any number above 0xFFFFFFFF becomes 64-bit even without L.
    int type;
    if (!is64 && number <= 0xFFFFFFFFull)
        type = (isUnsigned || number >= 0x80000000ull) ? RV_UINT : RV_INT;
    else
        type = (isUnsigned || number >= 0x8000000000000000ull) ? RV_UINT64 : RV_INT64;
    node->Value = new RValue;
    node->Value->InitScalar(type,
                            type == RV_INT || type == RV_UINT ? (number & 0xFFFFFFFFull) : number);
    return node;
}

RNode *MakeFloatConstant(char *text)
{
    size_t length = strlen(text);
    // A trailing f or F gives a float constant and anything else a double. strtod stops at the
    // suffix, so "1.5f" reads as 1.5 in both cases.
    bool isFloat = length > 0 && (text[length - 1] == 'f' || text[length - 1] == 'F');
    double d = strtod(text, nullptr);
    delete[] text;
    RNode *node = NewPoolNode(NODE_CONSTANT);
    node->Value = new RValue;
    if (isFloat)
        node->Value->InitFloat(static_cast<float>(d));
    else
        node->Value->InitDouble(d);
    return node;
}

// Value of one character or escape between quotes; false when the text is
// anything else.
static bool DecodeCharacterConstant(const char *p, const char *end, int64_t *value)
{
    // The range [p, end) excludes the quotes, so an empty '' fails here.
    if (p >= end)
        return false;
    if (*p != '\\') {
        // An unescaped character must be the only byte, so a character of several bytes fails. The
        // byte is sign-extended through int8_t, so byte 0xE9 gives -23.
        if (p + 1 != end || (static_cast<unsigned char>(*p) >= 0x80 && false))
            return false;
        *value = static_cast<int8_t>(*p);
        return true;
    }
    ++p;
    if (p >= end)
        return false;
    char c = *p++;
    static const char simple[] = "abfnrtv\\'\"?";
    static const char meaning[] = "\a\b\f\n\r\t\v\\'\"?";
    const char *hit = strchr(simple, c);
    // Testing c as well keeps strchr from matching the terminator of simple when c is NUL. A
    // simple escape must end the text: '\n' gives 10 while '\nx' fails.
    if (hit && c) {
        if (p != end)
            return false;
        *value = meaning[hit - simple];
        return true;
    }
    uint64_t number = 0;
    int count = 0;
    // Only a lowercase x starts a hex escape here. It takes 1 to 16 digits, which fit in 64 bits,
    // so '\x41' gives 65.
    if (c == 'x') {
        for (; p < end; ++p) {
            int d = (*p >= '0' && *p <= '9')   ? *p - '0'
                    : (*p >= 'a' && *p <= 'f') ? *p - 'a' + 10
                    : (*p >= 'A' && *p <= 'F') ? *p - 'A' + 10
                                               : -1;
            if (d < 0 || ++count > 16)
                return false;
            number = number * 16 + static_cast<uint64_t>(d);
        }
        if (count == 0)
            return false;
        *value = static_cast<int64_t>(number);
        return true;
    }
    // Octal rereads from the escaped digit itself, so '\101' reads 101 and gives 65, and '\0'
    // gives 0; up to 22 digits are accepted.
    if (c >= '0' && c <= '7') {
        --p;
        for (; p < end; ++p) {
            if (*p < '0' || *p > '7' || ++count > 22)
                return false;
            number = number * 8 + static_cast<uint64_t>(*p - '0');
        }
        *value = static_cast<int64_t>(number);
        return true;
    }
    // Any other escaped letter, such as '\q', fails.
    return false;
}

RNode *MakeCharConstant(char *text)
{
    const char *p = text;
    bool wide = false;
    // An L prefix makes the constant RV_USHORT instead of RV_CHAR.
    if (*p == 'L') {
        wide = true;
        ++p;
    }
    size_t length = strlen(p);
    int64_t value = 0;
    // The text must be two quotes around exactly one character or escape; 'AB' fails and is
    // reported as a possible multi-byte character.
    bool ok = length >= 2 && p[0] == '\'' && p[length - 1] == '\'' &&
              DecodeCharacterConstant(p + 1, p + length - 1, &value);
    delete[] text;
    RNode *node = NewPoolNode(NODE_CONSTANT);
    if (!ok) {
        ActionCompile()->CompileError(node,
                                      "Invalid character constant. May be multi-byte character.");
        node->Value = new RValue; // the node stays in the pool; the tree gets none
        return nullptr;
    }
    node->Value = new RValue;
    node->Value->InitScalar(wide ? RV_USHORT : RV_CHAR, static_cast<uint64_t>(value));
    return node;
}

// Decodes the escapes of a string body up to the closing quote.
static QByteArray UnescapeStringBody(const char *p)
{
    QByteArray out;
    // Reading stops at the first unescaped quote or at the end of the text, so anything after a
    // closing quote is ignored.
    while (*p && *p != '"') {
        if (*p != '\\') {
            out.append(*p++);
            continue;
        }
        ++p;
        char c = *p;
        // A backslash as the very last character ends the body without adding anything.
        if (!c)
            break;
        ++p;
        static const char simple[] = "abfnrtv\\'\"?";
        static const char meaning[] = "\a\b\f\n\r\t\v\\'\"?";
        const char *hit = strchr(simple, c);
        if (hit) {
            out.append(meaning[hit - simple]);
        } else if (c == 'x' || c == 'X') {
            int number = 0;
            for (int i = 0; i < 2 && isxdigit(static_cast<unsigned char>(*p)); ++i, ++p)
                number = number * 16 + (isdigit(static_cast<unsigned char>(*p))
                                            ? *p - '0'
                                            : (tolower(static_cast<unsigned char>(*p)) - 'a' + 10));
            out.append(static_cast<char>(number));
        } else if (c >= '0' && c <= '7') {
            // Octal takes the escaped digit plus up to two more, so "\1012" gives 'A' and then
            // '2'.
            int number = c - '0';
            for (int i = 0; i < 2 && *p >= '0' && *p <= '7'; ++i, ++p)
                number = number * 8 + (*p - '0');
            out.append(static_cast<char>(number));
        }
        // any other escaped character is dropped with its backslash
    }
    return out;
}

RNode *MakeStringConstant(char *text)
{
    const char *p = text;
    bool wide = false;
    if (*p == 'L') {
        wide = true;
        ++p;
    }
    // The opening quote is skipped if present; the body decoder stops at the closing one.
    if (*p == '"')
        ++p;
    QByteArray bytes = UnescapeStringBody(p);
    delete[] text;
    RNode *node = NewPoolNode(NODE_CONSTANT);
    node->Value = new RValue;
    // A wide string reads the decoded bytes as UTF-8 and stores them with SetWString. A narrow
    // string passes the bytes together with their count instead of relying on a terminator, so a
    // \0 inside the string is not where the data ends.
    if (wide)
        node->Value->SetWString(QString::fromUtf8(bytes));
    else
        node->Value->SetBytes(bytes.constData(), bytes.size(), true);
    return node;
}

// ---------------------------------------------------------------- plain builders

RNode *MakeVariableNode(char *name, RNode *index, RNode *member)
{
    // Left holds the index expression and Right the member access. The node's line becomes the
    // smallest of its own line and its children's lines.
    RNode *node = NamedNode(NODE_VARIABLE, name);
    node->Left = index;
    node->Right = member;
    TakeChildLine(node, index);
    TakeChildLine(node, member);
    return node;
}

RNode *MakeTypeNameNode(char *name, RNode *specifiers)
{
    // Specifiers hang on Right, which is where SameTypeNode looks for a NODE_TYPE_NAME.
    RNode *node = NamedNode(NODE_TYPE_NAME, name);
    node->Right = specifiers;
    TakeChildLine(node, specifiers);
    return node;
}

RNode *MakeTypeSpecifierNode(int code)
{
    RNode *node = NewPoolNode(NODE_TYPE_SPECIFIER);
    // The specifier code lives in Op; SameTypeNode compares specifier lists by these Op values.
    node->Op = code;
    return node;
}

RNode *MakeTypedefDeclarator(char *name, RNode *size, bool emptyBrackets, RNode *attributes)
{
    RNode *node = NamedNode(NODE_TYPEDEF_DECLARATOR, name);
    // Empty brackets store the -1 marker in Left, so code reading Left must test IsChildNode
    // before dereferencing it; a null Left means no brackets.
    node->Left = emptyBrackets ? EmptyBracketsMarker() : size;
    node->Third = attributes;
    TakeChildLine(node, size);
    return node;
}

RNode *MakeDeclarator(char *name, RNode *size, RNode *initialiser, bool emptyBrackets,
                      RNode *bitWidth, RNode *attributes, RNode *structArguments)
{
    RNode *node = NamedNode(NODE_DECLARATOR, name);
    node->Left = emptyBrackets ? EmptyBracketsMarker() : size;
    node->Right = initialiser;
    // Op '=' flags an initialised declarator. Bit width, attributes and struct arguments go to
    // Third, Fourth and Fifth and do not move the node's line.
    if (initialiser)
        node->Op = '=';
    node->Third = bitWidth;
    node->Fourth = attributes;
    node->Fifth = structArguments;
    TakeChildLine(node, size);
    TakeChildLine(node, initialiser);
    return node;
}

RNode *MakeEnumerator(char *name, RNode *value)
{
    RNode *node = NamedNode(NODE_ENUMERATOR, name);
    node->Left = value;
    TakeChildLine(node, value);
    return node;
}

RNode *MakeFunctionCall(char *name, RNode *arguments)
{
    RNode *node = NamedNode(NODE_FUNCTION_CALL, name);
    node->Right = arguments;
    TakeChildLine(node, arguments);
    return node;
}

RNode *MakeFunctionExists(char *name)
{
    return NamedNode(NODE_FUNCTION_EXISTS, name);
}

RNode *MakeArgument(char *name, RNode *type, bool byReference, bool isArray, RNode *arraySize,
                    RNode *defaultValue)
{
    RNode *node = NamedNode(NODE_ARGUMENT, name);
    node->Left = type;
    node->Right = arraySize;
    // The reference and array flags occupy the Third slot through ArgFlags, so an argument has no
    // Third child. Fourth holds the default value that MakeFunction checks.
    node->ArgFlags.ByReference = byReference ? 1 : 0;
    node->ArgFlags.IsArray = isArray ? 1 : 0;
    node->Fourth = defaultValue;
    TakeChildLine(node, type);
    TakeChildLine(node, arraySize);
    return node;
}

RNode *MakeForHeader(RNode *init, RNode *condition, RNode *step)
{
    RNode *node = NewPoolNode(NODE_FOR);
    // The initialisation goes in First, which shares its union with Name, so a NODE_FOR carries no
    // name; only the initialisation can move the line.
    node->First = init;
    node->Third = condition;
    node->Fourth = step;
    TakeChildLine(node, init);
    return node;
}

RNode *MakeTernary(RNode *condition, RNode *ifTrue, RNode *ifFalse)
{
    // Condition, true branch and false branch occupy First, Third and Fourth. No child lines are
    // taken, so the node keeps the scanner's line at the moment it is made.
    RNode *node = NewPoolNode(NODE_TERNARY);
    node->First = condition;
    node->Third = ifTrue;
    node->Fourth = ifFalse;
    return node;
}

RNode *MakeAssignment(RNode *target, int op, RNode *value)
{
    // The operator code is kept in Op on top of the ordinary two-child node.
    RNode *node = MakeNode(target, NODE_ASSIGN, value);
    node->Op = op;
    return node;
}

RNode *EmptyBody()
{
    // An empty statement list stands for a body with no statements.
    return MakeNode(nullptr, NODE_STATEMENTS, nullptr);
}

// ---------------------------------------------------------------- types

static bool IsStructKind(const RNode *node)
{
    return node && (node->Kind == NODE_STRUCT || node->Kind == NODE_UNION);
}

// Integer value of a constant size expression, or -1.
static int64_t ConstantArraySize(RNode *size)
{
    // Only an integer NODE_CONSTANT counts; null, the -1 marker, expressions and float constants
    // all give -1.
    if (!IsChildNode(size) || size->Kind != NODE_CONSTANT || !size->Value ||
        !RValue::IsIntegerType(size->Value->Type))
        return -1;
    return size->Value->ToInt64();
}

RNode *MakeTypedef(RNode *type, RNode *list)
{
    RCompile *compile = ActionCompile();
    // The node is made before the type is resolved so that later errors have a node to point at.
    RNode *node = MakeNode(type, NODE_TYPEDEF, list);
    int index = -1;
    int base = -1;
    uint64_t flags = 0;
    RAttributeSet attributes;
    // ResolveType fills in the base, flags and attributes of the declared type; if it fails, the
    // action gives null and no node reaches the tree.
    RType *resolved = compile->ResolveType(type, &index, &base, &flags, &attributes, true);
    if (!resolved)
        return nullptr;
    // Without declarators only a struct or union base is accepted, as in typedef struct S {...};.
    if (!list) {
        if (base == TYPE_BASE_STRUCT)
            return node;
        return compile->CompileError(node, "Syntax error in typedef.");
    }
    for (RNode *element = list; element; element = element->Right) {
        RNode *declarator = element->Left;
        if (!declarator)
            continue;
        // Only user types, at index USER_TYPE_BASE or above, count as existing; a new name or a
        // built-in name goes on to DefineType.
        int existing = compile->FindType(declarator->Name, false);
        RType *existingType = existing >= USER_TYPE_BASE ? compile->GetType(existing) : nullptr;
        // A forward-declared struct of this name, a struct record without a body, is completed in
        // place. It takes the resolved body, flags, node and display attributes, and brackets on
        // it are an error.
        if (base == TYPE_BASE_STRUCT && existingType &&
            existingType->BaseType == TYPE_BASE_STRUCT && !existingType->Body) {
            if (declarator->Left)
                return compile->CompileError(declarator, "Syntax error in typedef array.");
            uint64_t completedFlags = flags;
            RAttributeSet completed = attributes;
            compile->ApplyAttributes(declarator->Third, &completedFlags, &completed);
            existingType->Body = resolved->Body;
            existingType->Flags = completedFlags;
            existingType->Node = declarator;
            existingType->FgColor = completed.FgColor;
            existingType->BgColor = completed.BgColor;
            existingType->Comment = completed.Comment;
            existingType->DisplayName = completed.DisplayName;
            continue;
        }
        // Each declarator starts from the shared flags and attributes and adds only its own
        // attribute list, so attributes on one declarator do not carry over to the next.
        uint64_t newFlags = flags;
        RAttributeSet newAttributes = attributes;
        compile->ApplyAttributes(declarator->Third, &newFlags, &newAttributes);
        int arraySize = resolved->ArraySize;
        // Brackets on a type that is already an array or a string would give two dimensions, which
        // is refused.
        if (declarator->Left) {
            if (resolved->ArraySize >= 0 || (flags & TF_STRING))
                return compile->CompileError(declarator, "Multi-dimensional arrays not supported. "
                                                         "Usually structures can be used instead.");
            // Empty brackets are allowed only on char or uchar; they turn the type into a string
            // with array size 0.
            if (declarator->Left == EmptyBracketsMarker()) {
                if (base != RV_CHAR && base != RV_UCHAR)
                    return compile->CompileError(declarator, "Invalid array size in typedef.");
                newFlags |= TF_STRING;
                arraySize = 0;
            } else {
                // An explicit size must be an integer constant from 1 to 0x7FFFFFFF, so a zero
                // size or a variable size both fail.
                int64_t size = ConstantArraySize(declarator->Left);
                if (size < 1 || size > 0x7FFFFFFF)
                    return compile->CompileError(declarator, "Invalid array size in typedef.");
                arraySize = static_cast<int>(size);
            }
        }
        // A new name is defined with the resolved body, then receives the enum constants and every
        // display and function attribute.
        if (!existingType) {
            int made = compile->DefineType(declarator, declarator->Name, base, newFlags, arraySize,
                                           resolved->Body);
            if (made >= USER_TYPE_BASE) {
                RType *madeType = compile->GetType(made);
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
            // A repeated typedef is accepted only when a record built from the new declaration
            // equals the stored one. Otherwise the error says whether two struct bodies clashed or
            // the typedefs merely differ.
            RType described;
            described.BaseType = static_cast<uint16_t>(base);
            described.Flags = newFlags;
            described.ArraySize = arraySize;
            described.Body = resolved->Body;
            described.EnumConstants = resolved->EnumConstants;
            if (!RCompile::TypeRecordsEqual(existingType, &described)) {
                if (existingType->Body && resolved->Body)
                    return compile->CompileError(declarator, "Struct or union is already defined.");
                return compile->CompileError(
                    declarator, "Redefinition of typedef did not match earlier typedef.");
            }
        }
    }
    return node;
}

RNode *MakeDeclaration(RNode *type, RNode *declarators)
{
    RNode *node = MakeNode(type, NODE_DECLARATION, declarators);
    // The declaration takes the line of its declarator list, replacing the line MakeNode chose
    // while keeping the flag bits.
    if (IsChildNode(declarators))
        node->Line = (node->Line & ~NODE_LINE_MASK) | (declarators->Line & NODE_LINE_MASK);
    // A bare struct S; or union U;, with no declarators and no body in Left, is a forward
    // declaration.
    if (!declarators && IsStructKind(type) && !type->Left) {
        RCompile *compile = ActionCompile();
        // Names starting with __internal, the prefix MakeStructType gives anonymous structs, are
        // left alone.
        if (strncmp(type->Name, "__internal", 10) == 0)
            return node;
        bool isUnion = type->Kind == NODE_UNION;
        int found = compile->FindType(type->Name, true);
        // An unknown name is registered as a struct record with array size -1 and no body, the
        // state that MakeStructType and MakeTypedef later complete. A built-in name is refused,
        // and an existing struct of the other kind is a struct/union mix error.
        if (found < 0) {
            compile->DefineType(node, type->Name, TYPE_BASE_STRUCT, isUnion ? TF_UNION : 0, -1,
                                nullptr);
        } else if (found < USER_TYPE_BASE) {
            return compile->CompileError(node, "Invalid struct or union definition.");
        } else {
            RType *existing = compile->GetType(found);
            if (existing->BaseType == TYPE_BASE_STRUCT &&
                ((existing->Flags & TF_UNION) != 0) != isUnion)
                return compile->CompileError(node, "Mixing struct and union types.");
        }
    }
    return node;
}

RNode *MakeStructType(char *name, RNode *body, bool isUnion, RNode *parameters, RNode *specifiers)
{
    RCompile *compile = ActionCompile();
    // An anonymous struct gets a generated name such as __internal1__ from the process-wide
    // counter.
    if (!name) {
        char generated[64];
        snprintf(generated, sizeof generated, "__internal%d__", ++gAnonymousStructCount);
        name = StrDup(generated);
    }
    // The body goes in Left, parameters in Right and specifiers in Third; the name is adopted as
    // is.
    RNode *node = MakeNode(body, isUnion ? NODE_UNION : NODE_STRUCT, parameters);
    node->Name = name;
    node->Third = specifiers;
    // Without a body the node only refers to the type, and the type table is left untouched.
    if (!body)
        return node;
    int found = compile->FindType(name, true);
    if (found >= 0 && found < USER_TYPE_BASE)
        return compile->CompileError(node, "Syntax error in struct or union definition.");
    // An existing forward declaration takes this node as its body. The kinds must match, so struct
    // S; followed by union S {...} fails.
    if (found >= USER_TYPE_BASE) {
        RType *existing = compile->GetType(found);
        if (existing->BaseType == TYPE_BASE_STRUCT && !existing->Body) {
            if (((existing->Flags & TF_UNION) != 0) != isUnion)
                return compile->CompileError(node, "Mixing struct and union types.");
            existing->Body = node;
            existing->Node = node;
            return node;
        }
    }
    // In every other case a new struct type is defined with this node as its body.
    compile->DefineType(node, name, TYPE_BASE_STRUCT, isUnion ? TF_UNION : 0, -1, node);
    return node;
}

RNode *MakeEnumType(char *name, RNode *baseType, RNode *enumerators, bool hasBody,
                    RNode *specifiers)
{
    RCompile *compile = ActionCompile();
    if (!name) {
        char generated[64];
        // An anonymous enum gets a name such as __internal1e from its own counter.
        snprintf(generated, sizeof generated, "__internal%de", ++gAnonymousEnumCount);
        name = StrDup(generated);
    }
    RNode *node = NamedNode(NODE_ENUM, name);
    // Enumerators chain through Right of each NODE_ENUMERATOR, and specifiers hang on Right of the
    // enum node, where SameTypeNode reads them.
    node->Left = enumerators;
    node->Right = specifiers;
    TakeChildLine(node, enumerators);
    TakeChildLine(node, specifiers);
    // Without a body this is only a reference to an enum type.
    if (!hasBody)
        return node;

    // The underlying type defaults to RV_INT. An explicit one must resolve to a base from 0 to
    // RV_UINT64 that is not a string.
    int base = RV_INT;
    if (baseType) {
        int index = -1;
        uint64_t flags = 0;
        if (!compile->ResolveType(baseType, &index, &base, &flags, nullptr, true))
            return nullptr;
        if (base < 0 || base > RV_UINT64 || (flags & TF_STRING))
            return compile->CompileError(node, "Illegal type for enum.");
    }
    int typeIndex = compile->DefineType(node, name, base, TF_ENUM, -1, nullptr);
    RType *type = typeIndex >= USER_TYPE_BASE ? compile->GetType(typeIndex) : nullptr;

    // running is the value the next enumerator takes when it has no initialiser. It starts at zero
    // in the base type and then becomes the last value plus one, so enum {A, B = 5, C} gives 0, 5
    // and 6.
    RValue running;
    running.InitScalar(base, 0);
    RNamedConstant *previous = nullptr;
    for (RNode *e = enumerators; e; e = e->Right) {
        RValue value;
        if (e->Left) {
            // An explicit value is evaluated now and converted to the base type; a failed
            // conversion is an error that names the constant.
            RValue evaluated = compile->Evaluate(e->Left, false);
            if (RValue::Convert(&value, &evaluated, base, false) < 0)
                return compile->CompileError(e, "Incompatible type for constant '%s' in enum.",
                                             e->Name);
        } else {
            value = running;
        }
        // A null result from AddEnumConstant ends the action with null. Each constant is linked
        // after the one before it, and the first becomes the type's EnumConstants head.
        RNamedConstant *constant = compile->AddEnumConstant(e, e->Name, value, typeIndex);
        if (!constant)
            return nullptr;
        if (previous)
            previous->Next = constant;
        else if (type)
            type->EnumConstants = constant;
        previous = constant;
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
    // Counts a list chained through Right; a null list counts 0.
    int count = 0;
    for (; list; list = list->Right)
        ++count;
    return count;
}

static bool SameTypeNode(RNode *a, RNode *b)
{
    // Two nulls match; a single null does not.
    if (!a || !b)
        return a == b;
    if (a->Kind != b->Kind)
        return false;
    // Names are compared only when the kind owns its name and both names exist.
    if (RNode::KindOwnsName(a->Kind) && a->Name && b->Name && strcmp(a->Name, b->Name) != 0)
        return false;
    // Specifier lists sit in Right for type names and enums and in Third for structs and unions.
    // They must have the same length and the same Op codes in the same order.
    RNode *sa = a->Kind == NODE_TYPE_NAME || a->Kind == NODE_ENUM ? a->Right : a->Third;
    RNode *sb = b->Kind == NODE_TYPE_NAME || b->Kind == NODE_ENUM ? b->Right : b->Third;
    for (; sa && sb; sa = sa->Right, sb = sb->Right)
        if (sa->Op != sb->Op)
            return false;
    return !sa && !sb;
}

RNode *MakeFunction(char *name, RNode *returnType, RNode *parameters, RNode *body, bool isArray,
                    RNode *arraySize)
{
    RCompile *compile = ActionCompile();
    // A link record at the scanner's line makes this a NODE_LINKED_FUNCTION.
    RLinkRecord *link = compile->FindLinkAtLine(ScannerLine());
    // The parameters are stored in both Right and Fourth; the return type goes in Third and the
    // body in Fifth.
    RNode *node = MakeNode(nullptr, link ? NODE_LINKED_FUNCTION : NODE_FUNCTION, parameters);
    node->Name = name;
    node->Third = returnType;
    node->Fourth = parameters;
    node->Fifth = body;
    // An array result keeps its size node in Sixth, or the -1 marker for empty brackets, and null
    // otherwise.
    node->Sixth = isArray ? (arraySize ? arraySize : EmptyBracketsMarker()) : nullptr;
    TakeChildLine(node, returnType);

    // Built-in names can be neither declared nor defined; the message depends on whether a body
    // was given.
    if (compile->IsBuiltinFunction(name))
        return compile->CompileError(node,
                                     body ? "Built-in function '%s' already exists."
                                          : "No prototype necessary for built-in function '%s'.",
                                     name);
    // A linked function must be a prototype. Writing NativeAddress overwrites Fifth, which is
    // already null at that point.
    if (link) {
        if (body)
            return compile->CompileError(node,
                                         "Functions inside a #link statement cannot have a body.");
        // The library is loaded and the symbol resolved at the first call.
        node->NativeAddress = nullptr;
    }
    // A repeated declaration is checked against the first one of that name: at most one body, the
    // same return type, the same argument count, and for each argument the same reference flag and
    // type.
    RNode *first = compile->FindUserFunction(name);
    if (first) {
        if (IsChildNode(first->Fifth) && body)
            return compile->CompileError(node, "Function '%s' already has a body.", name);
        if (!SameTypeNode(first->Third, returnType))
            return compile->CompileError(
                node, "Return types did not match previous declaration of function '%s'.", name);
        if (CountArguments(first->Fourth) != CountArguments(parameters))
            return compile->CompileError(
                node, "Number of arguments did not match previous declaration of function '%s'.",
                name);
        int number = 1;
        for (RNode *a = first->Fourth, *b = parameters; a && b;
             a = a->Right, b = b->Right, ++number) {
            RNode *pa = a->Left;
            RNode *pb = b->Left;
            if (pa->ArgFlags.ByReference != pb->ArgFlags.ByReference ||
                !SameTypeNode(pa->Left, pb->Left))
                return compile->CompileError(
                    node, "Argument %d did not match previous declaration of function '%s'.",
                    number, name);
        }
        // A default value for a given argument may appear in only one of the declarations.
        number = 1;
        for (RNode *a = first->Fourth, *b = parameters; a && b;
             a = a->Right, b = b->Right, ++number)
            if (a->Left->Fourth && b->Left->Fourth)
                return compile->CompileError(node,
                                             "Argument %d already has a default value from a "
                                             "previous declaration of function '%s'.",
                                             number, name);
        // The first body given is attached to the first declaration's node, the node
        // FindUserFunction returns; a later node is never registered.
        if (!first->Fifth && body)
            first->Fifth = body;
    } else {
        compile->AddUserFunction(node);
    }
    // Defaults must be trailing: once one argument has a default, every later argument needs one,
    // so f(int a = 1, int b) reports argument 2.
    bool seenDefault = false;
    int number = 1;
    for (RNode *a = parameters; a; a = a->Right, ++number) {
        if (a->Left->Fourth)
            seenDefault = true;
        else if (seenDefault)
            return compile->CompileError(
                node, "Argument %d was missing a default value for function '%s'.", number, name);
    }
    return node;
}

// ---------------------------------------------------------------- attributes

enum class RAttrValueKind { Number, String, Name, Expression };

static RAttrValueKind ClassifyAttributeValue(RNode *value, bool constantNames, int64_t *number)
{
    RCompile *compile = ActionCompile();
    // A constant string is String; another constant is Number when it converts to int64 and
    // Expression otherwise.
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
    // A bare name with no index or member is Number when this attribute accepts named constants
    // and the name is an integer constant, and Name otherwise. Any other node is Expression.
    if (value && value->Kind == NODE_VARIABLE && !value->Left && !value->Right) {
        if (constantNames && compile->GetConstantInt(value->Name, number))
            return RAttrValueKind::Number;
        return RAttrValueKind::Name;
    }
    return RAttrValueKind::Expression;
}

RNode *MakeAttribute(char *name, RNode *value)
{
    RCompile *compile = ActionCompile();
    RNode *node = NewPoolNode(NODE_ATTRIBUTE);
    node->Left = value;
    TakeChildLine(node, value);
    RNodeAttribute *a = node->Attribute();
    // The record overlays Name through Sixth, so it is zeroed first. Both colours start at
    // 0xFEFFFFFF, the same value a NULL colour stores.
    memset(a, 0, sizeof *a);
    a->AttrFgColor = 0xFEFFFFFFu;
    a->AttrBgColor = 0xFEFFFFFFu;
    // The name is copied into keep and freed at once, so n stays valid for the error messages
    // below.
    QByteArray keep(name);
    delete[] name;
    const char *n = keep.constData();
    if (!value)
        return compile->CompileError(node, "Custom attribute '%s' specified incorrectly.", n);

    auto isName = [&](const char *s) { return strcmp(n, s) == 0; };
    // Only these attributes let a bare constant name count as a number.
    bool constantNames = isName("size") || isName("fgcolor") || isName("bgcolor") ||
                         isName("style") || isName("optimize") || isName("warn") ||
                         isName("open") || isName("hidden") || isName("disasm");
    int64_t number = 0;
    RAttrValueKind kind = ClassifyAttributeValue(value, constantNames, &number);
    // NULL is recognised only when given as a bare name.
    bool isNull = kind == RAttrValueKind::Name && strcmp(value->Name, "NULL") == 0;
    const char *valueName = kind == RAttrValueKind::Name ? value->Name : "";
    // An expression value registers a new __expression entry holding the value node on every call.
    // A name reuses the entry of that name, or adds one with no value and no node.
    auto expressionEntry = [&]() {
        return compile->AddAttributeFunction("__expression", nullptr, value);
    };
    auto namedEntry = [&]() {
        int index = compile->FindAttributeFunction(valueName);
        return index >= 0 ? index : compile->AddAttributeFunction(valueName, nullptr, nullptr);
    };
    auto unsupported = [&]() {
        return compile->CompileError(node, "Unsupported value for custom attribute '%s'.", n);
    };
    // A function index is usable only from 0 to 65534.
    auto checked = [&](int index) -> bool {
        if (index < 0 || index >= 65535) {
            compile->CompileError(node, "Too many functions defined.");
            return false;
        }
        return true;
    };

    if (isName("read") || isName("write") || isName("size")) {
        int index;
        // A positive number for size becomes a constant __internal entry holding that number, so
        // size=4 stores an entry index rather than 4, and size=0 fails. read and write never take
        // this path, so a number given to them becomes an expression entry.
        if (isName("size") && kind == RAttrValueKind::Number) {
            if (number < 1)
                return compile->CompileError(node, "Invalid size.");
            RValue constant;
            constant.InitScalar(RV_INT64, static_cast<uint64_t>(number));
            index = compile->AddAttributeFunction("__internal", &constant, nullptr);
        } else if (isNull) {
            // NULL stores -1 and skips the index check.
            index = -1;
        } else if (kind == RAttrValueKind::Name) {
            index = namedEntry();
        } else {
            index = expressionEntry();
        }
        if (index != -1 && !checked(index))
            return nullptr;
        // Each of the three attributes sets its own flag bit and its own index field.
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
        // A string value is stored by its id in the compile's string table, reusing an equal
        // string, and is offset by 0x40000000. NULL stores -1, and names or expressions store
        // their plain function index.
        if (kind == RAttrValueKind::String) {
            const char *text = value->Value->Str ? value->Value->Str : "";
            int id = compile->FindString(text);
            if (id < 0)
                id = compile->AddString(text);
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
        // A number is stored as the colour itself with no flag, and NULL restores the start value.
        // A name or expression stores a function index and sets a flag bit that differs between
        // foreground and background.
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
        // A style from 0 to 20 sets both colours to 0xFD000000 plus the style, so style 3 stores
        // 0xFD000003 in each; NULL leaves both as they are.
        if (kind == RAttrValueKind::Number) {
            if (number < 0 || number > 20)
                return unsupported();
            a->AttrFgColor = a->AttrBgColor = 0xFD000000u + static_cast<uint32_t>(number);
        } else if (!isNull) {
            return compile->CompileError(node, "Invalid style.");
        }
    } else if (isName("optimize") || isName("warn")) {
        // Values 0 and 1 set two different bits, so an explicit 0 stays distinguishable from no
        // attribute at all.
        if (kind != RAttrValueKind::Number || (number != 0 && number != 1))
            return unsupported();
        if (isName("optimize"))
            a->AttrFlags |= number ? 0x8000 : 0x4000;
        else
            a->AttrFlags |= number ? 0x800000000ull : 0x400000000ull;
    } else if (isName("open")) {
        // open accepts 0, 1 or the name suppress, and each of these has its own bit.
        if (kind == RAttrValueKind::Number && (number == 0 || number == 1))
            a->AttrFlags |= number ? 0x800 : 0x400;
        else if (kind == RAttrValueKind::Name && strcmp(valueName, "suppress") == 0)
            a->AttrFlags |= 0x200;
        else
            return unsupported();
    } else if (isName("hidden")) {
        // hidden takes 0 or 1 as fixed bits, or any name or expression as a function entry
        // together with its flag.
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
        // format takes only a name. Every accepted name sets 0x2000, and all except decimal add
        // their own value.
        if (kind != RAttrValueKind::Name)
            return unsupported();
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
        // The edit kind is its position in this table plus one, multiplied into the flags, so none
        // gives 1 and color gives 4; a 0 result means the name was not found.
        static const char *const kinds[] = {"none", "check", "flags", "color"};
        uint64_t editKind = 0;
        for (int i = 0; i < 4; ++i)
            if (kind == RAttrValueKind::Name && strcmp(valueName, kinds[i]) == 0)
                editKind = static_cast<uint64_t>(i + 1);
        if (!editKind)
            return unsupported();
        a->AttrFlags |= editKind * 0x1000000000ull;
    } else if (isName("disasm")) {
        // A number is kept as is; a name or expression stores its function index and sets bit 0x1.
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
        // Positions take only function entries, so a number becomes an expression entry; pos and
        // localpos set different flag bits.
        int index = kind == RAttrValueKind::Name ? namedEntry() : expressionEntry();
        if (!checked(index))
            return nullptr;
        a->AttrPos = static_cast<int16_t>(index);
        a->AttrFlags |= isName("pos") ? 0x10000000000ull : 0x20000000000ull;
    } else {
        // Any attribute name not handled above is an error.
        return compile->CompileError(node, "Unsupported custom attribute '%s'.", n);
    }
    return node;
}
