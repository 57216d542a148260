#include "lang/front/RParseActions.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/text/RFormat.h"
#include "base/text/RTypedValue.h"
#include "lang/front/RParseHost.h"
#include "lang/front/RScanner.h"
#include "value/RValue.h"
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Counters of generated names; process-wide and never reset.
static int gAnonymousStructCount = 0;
static int gAnonymousEnumCount = 0;

// A pool node at the scanner's line with an adopted name.
static RNode *NamedNode(int kind, char *name)
{
    RNode *node = NewPoolNode(kind);
    node->Name = name ? name : StrDup("");
    return node;
}

// ---------------------------------------------------------------- constants

RNode *MakeIntegerConstant(char *text)
{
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
        if (number > (UINT64_MAX - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) {
            valid = false;
            break;
        }
        number = number * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    }
    if (count == 0)
        valid = false;
    (void)error;
    RNode *node = NewPoolNode(NODE_CONSTANT);
    delete[] text;
    if (!valid)
        return GetCurrentCompile()->ReportNodeError(node, "Invalid number or overflow.");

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
    if (p >= end)
        return false;
    if (*p != '\\') {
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
    if (hit && c) {
        if (p != end)
            return false;
        *value = meaning[hit - simple];
        return true;
    }
    uint64_t number = 0;
    int count = 0;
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
    return false;
}

RNode *MakeCharConstant(char *text)
{
    const char *p = text;
    bool wide = false;
    if (*p == 'L') {
        wide = true;
        ++p;
    }
    size_t length = strlen(p);
    int64_t value = 0;
    bool ok = length >= 2 && p[0] == '\'' && p[length - 1] == '\'' &&
              DecodeCharacterConstant(p + 1, p + length - 1, &value);
    delete[] text;
    RNode *node = NewPoolNode(NODE_CONSTANT);
    if (!ok) {
        GetCurrentCompile()->ReportNodeError(
            node, "Invalid character constant. May be multi-byte character.");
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
    while (*p && *p != '"') {
        if (*p != '\\') {
            out.append(*p++);
            continue;
        }
        ++p;
        char c = *p;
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
    if (*p == '"')
        ++p;
    QByteArray bytes = UnescapeStringBody(p);
    delete[] text;
    RNode *node = NewPoolNode(NODE_CONSTANT);
    node->Value = new RValue;
    if (wide)
        node->Value->SetWString(QString::fromUtf8(bytes));
    else
        node->Value->SetBytes(bytes.constData(), bytes.size(), true);
    return node;
}

// ---------------------------------------------------------------- plain builders

RNode *MakeVariableNode(char *name, RNode *index, RNode *member)
{
    RNode *node = NamedNode(NODE_VARIABLE, name);
    node->Left = index;
    node->Right = member;
    TakeChildLine(node, index);
    TakeChildLine(node, member);
    return node;
}

RNode *MakeTypeNameNode(char *name, RNode *specifiers)
{
    RNode *node = NamedNode(NODE_TYPE_NAME, name);
    node->Right = specifiers;
    TakeChildLine(node, specifiers);
    return node;
}

RNode *MakeTypeSpecifierNode(int code)
{
    RNode *node = NewPoolNode(NODE_TYPE_SPECIFIER);
    node->Op = code;
    return node;
}

RNode *MakeTypedefDeclarator(char *name, RNode *size, bool emptyBrackets, RNode *attributes)
{
    RNode *node = NamedNode(NODE_TYPEDEF_DECLARATOR, name);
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
    node->First = init;
    node->Third = condition;
    node->Fourth = step;
    TakeChildLine(node, init);
    return node;
}

RNode *MakeTernary(RNode *condition, RNode *ifTrue, RNode *ifFalse)
{
    RNode *node = NewPoolNode(NODE_TERNARY);
    node->First = condition;
    node->Third = ifTrue;
    node->Fourth = ifFalse;
    return node;
}

RNode *MakeAssignment(RNode *target, int op, RNode *value)
{
    RNode *node = MakeNode(target, NODE_ASSIGN, value);
    node->Op = op;
    return node;
}

RNode *EmptyBody()
{
    return MakeNode(nullptr, NODE_STATEMENTS, nullptr);
}

// ---------------------------------------------------------------- declarations

static bool IsStructKind(const RNode *node)
{
    return node && (node->Kind == NODE_STRUCT || node->Kind == NODE_UNION);
}

RNode *MakeTypedef(RNode *type, RNode *list)
{
    return GetCurrentCompile()->DeclareTypedef(MakeNode(type, NODE_TYPEDEF, list));
}

RNode *MakeDeclaration(RNode *type, RNode *declarators)
{
    RNode *node = MakeNode(type, NODE_DECLARATION, declarators);
    if (IsChildNode(declarators))
        node->Line = (node->Line & ~NODE_LINE_MASK) | (declarators->Line & NODE_LINE_MASK);
    // A bare `struct name;` declares the name; generated names are never
    // declared this way.
    if (!declarators && IsStructKind(type) && !type->Left &&
        strncmp(type->Name, "__internal", 10) != 0)
        return GetCurrentCompile()->DeclareStructName(node);
    return node;
}

RNode *MakeStructType(char *name, RNode *body, bool isUnion, RNode *parameters, RNode *specifiers)
{
    if (!name) {
        char generated[64];
        snprintf(generated, sizeof generated, "__internal%d__", ++gAnonymousStructCount);
        name = StrDup(generated);
    }
    RNode *node = MakeNode(body, isUnion ? NODE_UNION : NODE_STRUCT, parameters);
    node->Name = name;
    node->Third = specifiers;
    if (!body)
        return node;
    return GetCurrentCompile()->DeclareStruct(node);
}

RNode *MakeEnumType(char *name, RNode *baseType, RNode *enumerators, bool hasBody,
                    RNode *specifiers)
{
    if (!name) {
        char generated[64];
        snprintf(generated, sizeof generated, "__internal%de", ++gAnonymousEnumCount);
        name = StrDup(generated);
    }
    RNode *node = NamedNode(NODE_ENUM, name);
    node->Left = enumerators;
    node->Right = specifiers;
    TakeChildLine(node, enumerators);
    TakeChildLine(node, specifiers);
    if (!hasBody)
        return node;
    return GetCurrentCompile()->DeclareEnum(node, baseType);
}

RNode *MakeFunction(char *name, RNode *returnType, RNode *parameters, RNode *body, bool isArray,
                    RNode *arraySize)
{
    RNode *node = MakeNode(nullptr, NODE_FUNCTION, parameters);
    node->Name = name;
    node->Third = returnType;
    node->Fourth = parameters;
    node->Fifth = body;
    node->Sixth = isArray ? (arraySize ? arraySize : EmptyBracketsMarker()) : nullptr;
    TakeChildLine(node, returnType);
    return GetCurrentCompile()->DeclareFunction(node);
}

RNode *MakeAttribute(char *name, RNode *value)
{
    RNode *node = NewPoolNode(NODE_ATTRIBUTE);
    node->Left = value;
    TakeChildLine(node, value);
    RNodeAttribute *a = node->Attribute();
    memset(a, 0, sizeof *a);
    a->AttrFgColor = 0xFEFFFFFFu;
    a->AttrBgColor = 0xFEFFFFFFu;
    QByteArray keep(name);
    delete[] name;
    return GetCurrentCompile()->DeclareAttribute(node, keep.constData());
}
