#pragma once
// Actions the parser runs when it reduces a rule. They build nodes in the
// current compile's pool and, for types, functions and attributes, register
// what they declare at once so later tokens scan with that knowledge. Name
// texts passed in are the scanner's heap copies: the actions take them over.
// An action that returns null after reporting an error ends the parse where
// the grammar says so.
#include "lang/front/RNode.h"

RNode *MakeIntegerConstant(char *text);
RNode *MakeFloatConstant(char *text);
RNode *MakeCharConstant(char *text);
RNode *MakeStringConstant(char *text);

RNode *MakeVariableNode(char *name, RNode *index, RNode *member);
RNode *MakeTypeNameNode(char *name, RNode *specifiers);
RNode *MakeTypeSpecifierNode(int code);
RNode *MakeTypedef(RNode *type, RNode *list);
RNode *MakeTypedefDeclarator(char *name, RNode *size, bool emptyBrackets, RNode *attributes);
RNode *MakeDeclaration(RNode *type, RNode *declarators);
RNode *MakeDeclarator(char *name, RNode *size, RNode *initialiser, bool emptyBrackets,
                      RNode *bitWidth, RNode *attributes, RNode *structArguments);
RNode *MakeStructType(char *name, RNode *body, bool isUnion, RNode *parameters, RNode *specifiers);
RNode *MakeEnumType(char *name, RNode *baseType, RNode *enumerators, bool hasBody,
                    RNode *specifiers);
RNode *MakeEnumerator(char *name, RNode *value);
RNode *MakeFunctionCall(char *name, RNode *arguments);
RNode *MakeFunctionExists(char *name);
RNode *MakeFunction(char *name, RNode *returnType, RNode *parameters, RNode *body, bool isArray,
                    RNode *arraySize);
RNode *MakeArgument(char *name, RNode *type, bool byReference, bool isArray, RNode *arraySize,
                    RNode *defaultValue);
RNode *MakeForHeader(RNode *init, RNode *condition, RNode *step);
RNode *MakeTernary(RNode *condition, RNode *ifTrue, RNode *ifFalse);
RNode *MakeAssignment(RNode *target, int op, RNode *value);
RNode *MakeAttribute(char *name, RNode *value);
// The empty NODE_STATEMENTS of a body written as an empty pair of braces.
RNode *EmptyBody();

// Runs the generated parser over the scanner's input: 0 on success.
int ParseProgram();
