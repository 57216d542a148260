#pragma once
// What the scanner and the parser need of the compile they parse for: a
// node pool, error reports, the type names known so far, and the
// declarations registered while the parse runs, so that a name a typedef
// declares scans as a type name from the next token on. The compile
// implements it; the front end knows nothing else of it.
struct RNode;

class RParseHost
{
public:
    // A new node owned by the host's pool until the host is cleared.
    virtual RNode *NewNode() = 0;

    // Errors and warnings of the parse. ReportNodeError reports at the
    // node's line and returns null, the value that ends a parser action.
    virtual int OnParserError(int line, int column, const char *text) = 0;
    virtual void OnParserWarning(int line, int ignored, int kind, const char *text) = 0;
    virtual RNode *ReportNodeError(RNode *node, const char *text) = 0;

    // Whether the name is a type (built-in or declared so far).
    virtual bool IsTypeName(const char *name) = 0;

    // Declarations, each handed the node the grammar built for it. They
    // return the node, or null after reporting an error.
    // NODE_TYPEDEF: Left the type, Right the declarator list.
    virtual RNode *DeclareTypedef(RNode *node) = 0;
    // NODE_DECLARATION of a bare `struct name;` or `union name;` (Left).
    virtual RNode *DeclareStructName(RNode *node) = 0;
    // NODE_STRUCT or NODE_UNION with its body (Left).
    virtual RNode *DeclareStruct(RNode *node) = 0;
    // NODE_ENUM with its enumerators (Left); baseType is null for int.
    virtual RNode *DeclareEnum(RNode *node, RNode *baseType) = 0;
    // NODE_FUNCTION: a prototype inside a #link block becomes a
    // NODE_LINKED_FUNCTION.
    virtual RNode *DeclareFunction(RNode *node) = 0;
    // NODE_ATTRIBUTE with its value (Left) and a cleared attribute record,
    // filled here by the attribute's name.
    virtual RNode *DeclareAttribute(RNode *node, const char *name) = 0;

protected:
    ~RParseHost() = default;
};
