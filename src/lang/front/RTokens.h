#pragma once
// Token codes and the semantic value shared by the scanner and the parser.
// The numbering is the one a bison grammar gives when it declares the tokens
// in this order, and the guards are bison's own, so the generated parser
// header may be included before or after this one.
#include <cstdint>

#ifndef YYTOKENTYPE
#define YYTOKENTYPE
enum yytokentype {
    YYEMPTY = -2,
    YYEOF = 0,
    YYerror = 256,
    YYUNDEF = 257,
    INT = 258,
    CHAR = 259,
    CARRAY = 260,
    ID_VOID = 261,
    SIZEOF = 262,
    TYPEDEF = 263,
    CONSTANT = 264, // also the specifier code of "const"
    LOCAL = 265,    // "local"
    SIGNED = 266,   // "signed"
    UNSIGNED = 267, // "unsigned"
    RETURN = 268,
    BREAK = 269,
    CONTINUE = 270,
    SWITCH = 271,
    CASE = 272,
    DEFAULT = 273,
    EXISTS = 274,
    STARTOF = 275,
    PARENTOF = 276,
    NAME = 277,
    TYPE_NAME = 278,
    NUMBER = 279,
    FLOATING = 280,
    STRING = 281,
    AND_OP = 282,
    OR_OP = 283,
    INC_OP = 284,
    DEC_OP = 285,
    LT_OP = 286,
    GT_OP = 287,
    LE_OP = 288,
    GE_OP = 289,
    EQ_OP = 290,
    NE_OP = 291,
    MUL_OP = 292,
    DIV_OP = 293,
    MOD_OP = 294,
    PLUS_OP = 295,
    MINUS_OP = 296,
    B_AND_OP = 297,
    B_OR_OP = 298,
    B_XOR_OP = 299,
    B_NOT_OP = 300,
    SHIFT_L_OP = 301,
    SHIFT_R_OP = 302,
    ASSIGN_OP = 303,
    ONE_CHAR = 304,
    FOR = 305,
    IF = 306,
    ELSE = 307,
    WHILE = 308,
    DO = 309,
    TYPE_SPECIFIER = 310,
    STRUCT = 311,
    UNION = 312,
    ENUM = 313,
    ONE_WIDE_CHAR = 314,
    WIDE_STRING = 315,
    THIS = 316,
    FUNCTION_EXISTS = 317,
    TERNARY = 318,
    UNARY = 319,
    BRACKETS = 320,
    CAST = 321,
    LOWER_THAN_ELSE = 322,
    DECLARATION = 323,
    FUNCTION = 324
};
typedef enum yytokentype yytoken_kind_t;
#endif

// One machine word: a heap copy of the token text (char*, freed with
// delete[]) for NAME, TYPE_NAME, NUMBER, FLOATING, ONE_CHAR and STRING; the
// specifier code for TYPE_SPECIFIER; the operator character for ASSIGN_OP
// and '='. A grammar adopting this header declares the same value type
// (%define api.value.type {intptr_t}).
#if !defined YYSTYPE && !defined YYSTYPE_IS_DECLARED
typedef intptr_t YYSTYPE;
#define YYSTYPE_IS_TRIVIAL 1
#define YYSTYPE_IS_DECLARED 1
#endif

// The scanner entry, in the form a pure bison parser calls it.
int yylex(YYSTYPE *value);
