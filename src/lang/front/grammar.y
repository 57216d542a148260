/* Grammar of the template and script language. The parser pulls tokens from
   the flex scanner (yylex) and builds the syntax tree in the current compile's
   node pool through the actions of RParseActions. It hands no root back: the
   NODE_PROGRAM of a successful parse is the last node it creates. */
%define api.pure full
%define api.value.type {intptr_t}
%define parse.error simple

%code requires {
#include <cstdint>
}

%code {
#include "lang/front/RParseActions.h"
#include "lang/front/RScanner.h"
#include "lang/front/RTokens.h"

// The stacks start at 200 entries and may double up to 10000.
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

static void yyerror(const char *message)
{
    // Bison words a full stack "memory exhausted".
    if (message && __builtin_strcmp(message, "memory exhausted") == 0)
        message = "parser stack overflow";
    ReportParseError(message);
}

#define N(x) reinterpret_cast<RNode *>(x)
#define V(x) reinterpret_cast<intptr_t>(x)
#define T(x) reinterpret_cast<char *>(x)
// An action that reports an error and gives null ends the parse.
#define MUST(result, expr)                                                     \
    do {                                                                       \
        RNode *made_ = (expr);                                                 \
        if (!made_)                                                            \
            YYABORT;                                                           \
        result = V(made_);                                                     \
    } while (0)
}

%token INT CHAR CARRAY ID_VOID SIZEOF TYPEDEF CONSTANT LOCAL SIGNED UNSIGNED
%token RETURN BREAK CONTINUE SWITCH CASE DEFAULT EXISTS STARTOF PARENTOF
%token NAME TYPE_NAME NUMBER FLOATING STRING
%token AND_OP OR_OP INC_OP DEC_OP LT_OP GT_OP LE_OP GE_OP EQ_OP NE_OP
%token MUL_OP DIV_OP MOD_OP PLUS_OP MINUS_OP B_AND_OP B_OR_OP B_XOR_OP B_NOT_OP
%token SHIFT_L_OP SHIFT_R_OP ASSIGN_OP ONE_CHAR FOR IF ELSE WHILE DO
%token TYPE_SPECIFIER STRUCT UNION ENUM ONE_WIDE_CHAR WIDE_STRING THIS FUNCTION_EXISTS
%token TERNARY UNARY BRACKETS CAST LOWER_THAN_ELSE DECLARATION FUNCTION

%right '=' ASSIGN_OP
%right '?' ':' TERNARY
%right OR_OP
%left AND_OP
%left B_OR_OP
%left B_XOR_OP
%left B_AND_OP
%left EQ_OP NE_OP
%left LT_OP GT_OP LE_OP GE_OP
%left SHIFT_L_OP SHIFT_R_OP
%left PLUS_OP MINUS_OP
%left MUL_OP DIV_OP MOD_OP
%right UNARY CAST SIZEOF B_NOT_OP '!'
%left INC_OP DEC_OP BRACKETS
%nonassoc LOWER_THAN_ELSE
%nonassoc ELSE

// Token texts still on the stack when a parse fails are released here;
// the actions take over the texts they keep.
%destructor { delete[] reinterpret_cast<char *>($$); } NAME TYPE_NAME NUMBER FLOATING ONE_CHAR STRING

%start program

%%

program
    : program_statements { $$ = V(MakeNode(N($1), NODE_PROGRAM, nullptr)); }
    | expression { $$ = V(MakeNode(nullptr, NODE_PROGRAM, N($1))); }
    ;

program_statements
    : program_statement { $$ = V(MakeNode(N($1), NODE_STATEMENTS, nullptr)); }
    | program_statements program_statement
        { $$ = V(AppendNode(N($1), MakeNode(N($2), NODE_STATEMENTS, nullptr))); }
    ;

program_statement
    : function_declaration { $$ = $1; }
    | statement { $$ = $1; }
    ;

case_statements
    : case_statement { $$ = V(MakeNode(N($1), NODE_CASE_LIST, nullptr)); }
    | case_statements case_statement
        { $$ = V(AppendNode(N($1), MakeNode(N($2), NODE_CASE_LIST, nullptr))); }
    ;

case_statement
    : CASE expression ':' { $$ = V(MakeNode(N($2), NODE_CASE, nullptr)); }
    | DEFAULT ':' { $$ = V(MakeNode(nullptr, NODE_DEFAULT, nullptr)); }
    | statement { $$ = $1; }
    ;

statements
    : statement { $$ = V(MakeNode(N($1), NODE_STATEMENTS, nullptr)); }
    | statements statement
        { $$ = V(AppendNode(N($1), MakeNode(N($2), NODE_STATEMENTS, nullptr))); }
    ;

statement
    : '{' '}' { $$ = 0; }
    | ';' { $$ = 0; }
    | '{' statements '}' { $$ = $2; }
    | if_statement { $$ = $1; }
    | WHILE '(' expression_list ')' statement
        { $$ = V(MakeNode(N($3), NODE_WHILE, N($5))); }
    | DO statement WHILE '(' expression_list ')' ';'
        { $$ = V(MakeNode(N($5), NODE_DO_WHILE, N($2))); }
    | FOR '(' for_init ';' optional_expression_list ';' optional_expression_list ')' statement
        { $$ = V(MakeNode(N($9), NODE_FOR, MakeForHeader(N($3), N($5), N($7)))); }
    | SWITCH '(' expression ')' '{' case_statements '}'
        { $$ = V(MakeNode(N($3), NODE_SWITCH, N($6))); }
    | typedef ';' { $$ = $1; }
    | declaration ';' { $$ = $1; }
    | return_code ';' { $$ = $1; }
    | BREAK ';' { $$ = V(MakeNode(nullptr, NODE_BREAK, nullptr)); }
    | CONTINUE ';' { $$ = V(MakeNode(nullptr, NODE_CONTINUE, nullptr)); }
    | expression_list ';' { $$ = $1; }
    ;

if_statement
    : IF '(' expression_list ')' statement %prec LOWER_THAN_ELSE
        { $$ = V(MakeNode(N($3), NODE_IF, MakeNode(N($5), NODE_IF_BRANCHES, nullptr))); }
    | IF '(' expression_list ')' statement ELSE statement
        { $$ = V(MakeNode(N($3), NODE_IF, MakeNode(N($5), NODE_IF_BRANCHES, N($7)))); }
    ;

typedef
    : TYPEDEF type_name typedef_list { MUST($$, MakeTypedef(N($2), N($3))); }
    ;

typedef_list
    : %empty { $$ = 0; }
    | typedef_declarator { $$ = V(MakeNode(N($1), NODE_TYPEDEF_LIST, nullptr)); }
    | typedef_list ',' typedef_declarator
        { $$ = V(AppendNode(N($1), MakeNode(N($3), NODE_TYPEDEF_LIST, nullptr))); }
    ;

typedef_declarator
    : NAME custom_specifiers { $$ = V(MakeTypedefDeclarator(T($1), nullptr, false, N($2))); }
    | NAME '[' expression ']' custom_specifiers
        { $$ = V(MakeTypedefDeclarator(T($1), N($3), false, N($5))); }
    | NAME '[' ']' custom_specifiers { $$ = V(MakeTypedefDeclarator(T($1), nullptr, true, N($4))); }
    | TYPE_NAME custom_specifiers { $$ = V(MakeTypedefDeclarator(T($1), nullptr, false, N($2))); }
    | TYPE_NAME '[' expression ']' custom_specifiers
        { $$ = V(MakeTypedefDeclarator(T($1), N($3), false, N($5))); }
    | TYPE_NAME '[' ']' custom_specifiers
        { $$ = V(MakeTypedefDeclarator(T($1), nullptr, true, N($4))); }
    ;

declaration
    : type_name declaration_list { $$ = V(MakeDeclaration(N($1), N($2))); }
    ;

declaration_list
    : %empty { $$ = 0; }
    | declarator { $$ = V(MakeNode(N($1), NODE_DECLARATOR_LIST, nullptr)); }
    | declaration_list ',' declarator
        { $$ = V(AppendNode(N($1), MakeNode(N($3), NODE_DECLARATOR_LIST, nullptr))); }
    ;

declarator
    : NAME struct_arguments custom_specifiers
        { $$ = V(MakeDeclarator(T($1), nullptr, nullptr, false, nullptr, N($3), N($2))); }
    | NAME struct_arguments '[' expression_list ']' custom_specifiers
        { $$ = V(MakeDeclarator(T($1), N($4), nullptr, false, nullptr, N($6), N($2))); }
    | NAME struct_arguments '[' ']' custom_specifiers
        { $$ = V(MakeDeclarator(T($1), nullptr, nullptr, true, nullptr, N($5), N($2))); }
    | NAME struct_arguments custom_specifiers '=' expression
        { $$ = V(MakeDeclarator(T($1), nullptr, N($5), false, nullptr, N($3), N($2))); }
    | NAME struct_arguments '[' expression_list ']' custom_specifiers '=' expression
        { $$ = V(MakeDeclarator(T($1), N($4), N($8), false, nullptr, N($6), N($2))); }
    | NAME struct_arguments '[' expression_list ']' custom_specifiers '=' '{' expression_list '}'
        { $$ = V(MakeDeclarator(T($1), N($4), N($9), false, nullptr, N($6), N($2))); }
    | NAME struct_arguments '[' ']' custom_specifiers '=' expression
        { $$ = V(MakeDeclarator(T($1), nullptr, N($7), true, nullptr, N($5), N($2))); }
    | NAME struct_arguments ':' expression custom_specifiers
        { $$ = V(MakeDeclarator(T($1), nullptr, nullptr, false, N($4), N($5), N($2))); }
    | NAME struct_arguments '[' expression_list ']' ':' expression custom_specifiers
        { $$ = V(MakeDeclarator(T($1), N($4), nullptr, false, N($7), N($8), N($2))); }
    | ':' expression custom_specifiers
        { $$ = V(MakeDeclarator(nullptr, nullptr, nullptr, false, N($2), N($3), nullptr)); }
    ;

custom_specifiers
    : LT_OP custom_specifier_list GT_OP { $$ = $2; }
    | LT_OP GT_OP { $$ = 0; }
    | %empty { $$ = 0; }
    ;

custom_specifier_list
    : custom_specifier { $$ = V(MakeNode(N($1), NODE_ATTRIBUTE_LIST, nullptr)); }
    | custom_specifier_list ',' custom_specifier
        { $$ = V(AppendNode(N($1), MakeNode(N($3), NODE_ATTRIBUTE_LIST, nullptr))); }
    ;

custom_specifier
    : NAME { MUST($$, MakeAttribute(T($1), nullptr)); }
    | NAME '=' simple_expression { MUST($$, MakeAttribute(T($1), N($3))); }
    ;

return_code
    : RETURN expression_list { $$ = V(MakeNode(N($2), NODE_RETURN, nullptr)); }
    | RETURN { $$ = V(MakeNode(nullptr, NODE_RETURN, nullptr)); }
    ;

for_init
    : %empty { $$ = 0; }
    | declaration { $$ = $1; }
    | expression_list { $$ = $1; }
    ;

optional_expression_list
    : %empty { $$ = 0; }
    | expression_list { $$ = $1; }
    ;

expression_list
    : expression { $$ = $1; }
    | expression_list ',' expression { $$ = V(MakeNode(N($1), NODE_LIST, N($3))); }
    ;

expression
    : '(' expression ')' { $$ = $2; }
    | SIZEOF expression %prec UNARY { $$ = V(MakeNode(N($2), NODE_SIZEOF, nullptr)); }
    // A prefix operator: sizeof(int) - 1 is (sizeof(int)) - 1, not the size
    // of the cast (int)-1.
    | SIZEOF '(' type_name ')' %prec UNARY { $$ = V(MakeNode(nullptr, NODE_SIZEOF, N($3))); }
    | STARTOF '(' variable ')' { $$ = V(MakeNode(N($3), NODE_STARTOF, nullptr)); }
    | EXISTS '(' variable ')' { $$ = V(MakeNode(N($3), NODE_EXISTS, nullptr)); }
    | FUNCTION_EXISTS '(' NAME ')' { $$ = V(MakeFunctionExists(T($3))); }
    | '(' type_name ')' expression %prec CAST { $$ = V(MakeNode(N($2), NODE_CAST, N($4))); }
    | INC_OP variable { $$ = V(MakeNode(N($2), NODE_PRE_INC, nullptr)); }
    | DEC_OP variable { $$ = V(MakeNode(N($2), NODE_PRE_DEC, nullptr)); }
    | variable INC_OP { $$ = V(MakeNode(N($1), NODE_POST_INC, nullptr)); }
    | variable DEC_OP { $$ = V(MakeNode(N($1), NODE_POST_DEC, nullptr)); }
    | MINUS_OP expression %prec UNARY { $$ = V(MakeNode(N($2), NODE_SUB, nullptr)); }
    | B_NOT_OP expression { $$ = V(MakeNode(N($2), NODE_B_NOT, nullptr)); }
    | '!' expression { $$ = V(MakeNode(N($2), NODE_NOT, nullptr)); }
    | expression MUL_OP expression { $$ = V(MakeNode(N($1), NODE_MUL, N($3))); }
    | expression DIV_OP expression { $$ = V(MakeNode(N($1), NODE_DIV, N($3))); }
    | expression MOD_OP expression { $$ = V(MakeNode(N($1), NODE_MOD, N($3))); }
    | expression PLUS_OP expression { $$ = V(MakeNode(N($1), NODE_ADD, N($3))); }
    | expression MINUS_OP expression { $$ = V(MakeNode(N($1), NODE_SUB, N($3))); }
    | expression SHIFT_L_OP expression { $$ = V(MakeNode(N($1), NODE_SHIFT_L, N($3))); }
    | expression SHIFT_R_OP expression { $$ = V(MakeNode(N($1), NODE_SHIFT_R, N($3))); }
    | expression GT_OP expression { $$ = V(MakeNode(N($1), NODE_GT, N($3))); }
    | expression LT_OP expression { $$ = V(MakeNode(N($1), NODE_LT, N($3))); }
    | expression EQ_OP expression { $$ = V(MakeNode(N($1), NODE_EQ, N($3))); }
    | expression GE_OP expression { $$ = V(MakeNode(N($1), NODE_GE, N($3))); }
    | expression LE_OP expression { $$ = V(MakeNode(N($1), NODE_LE, N($3))); }
    | expression NE_OP expression { $$ = V(MakeNode(N($1), NODE_NE, N($3))); }
    | expression B_AND_OP expression { $$ = V(MakeNode(N($1), NODE_B_AND, N($3))); }
    | expression B_OR_OP expression { $$ = V(MakeNode(N($1), NODE_B_OR, N($3))); }
    | expression B_XOR_OP expression { $$ = V(MakeNode(N($1), NODE_B_XOR, N($3))); }
    | expression AND_OP expression { $$ = V(MakeNode(N($1), NODE_AND, N($3))); }
    | expression OR_OP expression { $$ = V(MakeNode(N($1), NODE_OR, N($3))); }
    | expression '?' expression ':' expression %prec TERNARY
        { $$ = V(MakeTernary(N($1), N($3), N($5))); }
    | variable ASSIGN_OP expression { $$ = V(MakeAssignment(N($1), static_cast<int>($2), N($3))); }
    | variable '=' expression { $$ = V(MakeAssignment(N($1), '=', N($3))); }
    | function_call { $$ = $1; }
    | variable { $$ = $1; }
    | constant { $$ = $1; }
    ;

simple_expression
    : '(' expression ')' { $$ = $2; }
    | function_call { $$ = $1; }
    | variable { $$ = $1; }
    | constant { $$ = $1; }
    ;

function_call
    : NAME '(' argument_list ')' { $$ = V(MakeFunctionCall(T($1), N($3))); }
    ;

function_declaration
    : ID_VOID NAME '(' function_arguments ')' ';'
        { MUST($$, MakeFunction(T($2), nullptr, N($4), nullptr, false, nullptr)); }
    | ID_VOID NAME '(' function_arguments ')' '{' '}'
        { MUST($$, MakeFunction(T($2), nullptr, N($4), EmptyBody(), false, nullptr)); }
    | ID_VOID NAME '(' function_arguments ')' '{' statements '}'
        { MUST($$, MakeFunction(T($2), nullptr, N($4), N($7), false, nullptr)); }
    | type_name NAME '(' function_arguments ')' ';'
        { MUST($$, MakeFunction(T($2), N($1), N($4), nullptr, false, nullptr)); }
    | type_name NAME '(' function_arguments ')' '{' '}'
        { MUST($$, MakeFunction(T($2), N($1), N($4), EmptyBody(), false, nullptr)); }
    | type_name NAME '(' function_arguments ')' '{' statements '}'
        { MUST($$, MakeFunction(T($2), N($1), N($4), N($7), false, nullptr)); }
    | type_name '[' ']' NAME '(' function_arguments ')' ';'
        { MUST($$, MakeFunction(T($4), N($1), N($6), nullptr, true, nullptr)); }
    | type_name '[' ']' NAME '(' function_arguments ')' '{' '}'
        { MUST($$, MakeFunction(T($4), N($1), N($6), EmptyBody(), true, nullptr)); }
    | type_name '[' ']' NAME '(' function_arguments ')' '{' statements '}'
        { MUST($$, MakeFunction(T($4), N($1), N($6), N($9), true, nullptr)); }
    | type_name '[' constant ']' NAME '(' function_arguments ')' ';'
        { MUST($$, MakeFunction(T($5), N($1), N($7), nullptr, true, N($3))); }
    | type_name '[' constant ']' NAME '(' function_arguments ')' '{' '}'
        { MUST($$, MakeFunction(T($5), N($1), N($7), EmptyBody(), true, N($3))); }
    | type_name '[' constant ']' NAME '(' function_arguments ')' '{' statements '}'
        { MUST($$, MakeFunction(T($5), N($1), N($7), N($10), true, N($3))); }
    ;

function_arguments
    : %empty { $$ = 0; }
    | ID_VOID { $$ = 0; }
    | function_argument_list { $$ = $1; }
    ;

function_argument_list
    : function_argument { $$ = V(MakeNode(N($1), NODE_ARGUMENT_LIST, nullptr)); }
    | function_argument_list ',' function_argument
        { $$ = V(AppendNode(N($1), MakeNode(N($3), NODE_ARGUMENT_LIST, nullptr))); }
    ;

function_argument
    : type_name B_AND_OP NAME default_value
        { $$ = V(MakeArgument(T($3), N($1), true, false, nullptr, N($4))); }
    | type_name NAME default_value
        { $$ = V(MakeArgument(T($2), N($1), false, false, nullptr, N($3))); }
    | type_name B_AND_OP { $$ = V(MakeArgument(nullptr, N($1), true, false, nullptr, nullptr)); }
    | type_name NAME '[' ']' default_value
        { $$ = V(MakeArgument(T($2), N($1), false, true, nullptr, N($5))); }
    | type_name NAME '[' constant ']' default_value
        { $$ = V(MakeArgument(T($2), N($1), false, true, N($4), N($6))); }
    | type_name '[' ']' { $$ = V(MakeArgument(nullptr, N($1), false, true, nullptr, nullptr)); }
    | type_name '[' constant ']'
        { $$ = V(MakeArgument(nullptr, N($1), false, true, N($3), nullptr)); }
    | type_name { $$ = V(MakeArgument(nullptr, N($1), false, false, nullptr, nullptr)); }
    ;

default_value
    : %empty { $$ = 0; }
    | '=' expression { $$ = $2; }
    ;

argument_list
    : %empty { $$ = 0; }
    | expression { $$ = V(MakeNode(N($1), NODE_LIST, nullptr)); }
    | argument_list ',' expression
        { $$ = V(AppendNode(N($1), MakeNode(N($3), NODE_LIST, nullptr))); }
    ;

variable
    : NAME { $$ = V(MakeVariableNode(T($1), nullptr, nullptr)); }
    | NAME '[' expression_list ']' { $$ = V(MakeVariableNode(T($1), N($3), nullptr)); }
    | NAME '.' variable { $$ = V(MakeVariableNode(T($1), nullptr, N($3))); }
    | NAME '[' expression_list ']' '.' variable { $$ = V(MakeVariableNode(T($1), N($3), N($6))); }
    | THIS { $$ = V(MakeNode(nullptr, NODE_THIS, nullptr)); }
    | THIS '[' expression_list ']' { $$ = V(MakeNode(N($3), NODE_THIS, nullptr)); }
    | THIS '.' variable { $$ = V(MakeNode(nullptr, NODE_THIS, N($3))); }
    | THIS '[' expression_list ']' '.' variable { $$ = V(MakeNode(N($3), NODE_THIS, N($6))); }
    | PARENTOF '(' variable ')' { $$ = V(MakeNode(N($3), NODE_PARENTOF, nullptr)); }
    | PARENTOF '(' variable ')' '.' variable { $$ = V(MakeNode(N($3), NODE_PARENTOF, N($6))); }
    ;

struct_argument_list
    : '(' ID_VOID ')' { $$ = 0; }
    | '(' ')' { $$ = 0; }
    | '(' function_argument_list ')' { $$ = $2; }
    | %empty { $$ = 0; }
    ;

struct_arguments
    : '(' argument_list ')' { $$ = $2; }
    | %empty { $$ = 0; }
    ;

type_name
    : type_specifier_list TYPE_NAME { $$ = V(MakeTypeNameNode(T($2), N($1))); }
    | type_specifier_list STRUCT struct_argument_list '{' statements '}'
        { MUST($$, MakeStructType(nullptr, N($5), false, N($3), N($1))); }
    | type_specifier_list STRUCT NAME struct_argument_list '{' statements '}'
        { MUST($$, MakeStructType(T($3), N($6), false, N($4), N($1))); }
    | type_specifier_list STRUCT TYPE_NAME struct_argument_list '{' statements '}'
        { MUST($$, MakeStructType(T($3), N($6), false, N($4), N($1))); }
    | type_specifier_list STRUCT struct_argument_list '{' '}'
        { MUST($$, MakeStructType(nullptr, EmptyBody(), false, N($3), N($1))); }
    | type_specifier_list STRUCT NAME struct_argument_list '{' '}'
        { MUST($$, MakeStructType(T($3), EmptyBody(), false, N($4), N($1))); }
    | type_specifier_list STRUCT TYPE_NAME struct_argument_list '{' '}'
        { MUST($$, MakeStructType(T($3), EmptyBody(), false, N($4), N($1))); }
    | type_specifier_list STRUCT TYPE_NAME
        { MUST($$, MakeStructType(T($3), nullptr, false, nullptr, N($1))); }
    | type_specifier_list STRUCT NAME
        { MUST($$, MakeStructType(T($3), nullptr, false, nullptr, N($1))); }
    | type_specifier_list UNION struct_argument_list '{' statements '}'
        { MUST($$, MakeStructType(nullptr, N($5), true, N($3), N($1))); }
    | type_specifier_list UNION NAME struct_argument_list '{' statements '}'
        { MUST($$, MakeStructType(T($3), N($6), true, N($4), N($1))); }
    | type_specifier_list UNION TYPE_NAME struct_argument_list '{' statements '}'
        { MUST($$, MakeStructType(T($3), N($6), true, N($4), N($1))); }
    | type_specifier_list UNION struct_argument_list '{' '}'
        { MUST($$, MakeStructType(nullptr, EmptyBody(), true, N($3), N($1))); }
    | type_specifier_list UNION NAME struct_argument_list '{' '}'
        { MUST($$, MakeStructType(T($3), EmptyBody(), true, N($4), N($1))); }
    | type_specifier_list UNION TYPE_NAME struct_argument_list '{' '}'
        { MUST($$, MakeStructType(T($3), EmptyBody(), true, N($4), N($1))); }
    | type_specifier_list UNION TYPE_NAME
        { MUST($$, MakeStructType(T($3), nullptr, true, nullptr, N($1))); }
    | type_specifier_list UNION NAME
        { MUST($$, MakeStructType(T($3), nullptr, true, nullptr, N($1))); }
    | type_specifier_list ENUM NAME
        { MUST($$, MakeEnumType(T($3), nullptr, nullptr, false, N($1))); }
    | type_specifier_list ENUM TYPE_NAME
        { MUST($$, MakeEnumType(T($3), nullptr, nullptr, false, N($1))); }
    | type_specifier_list ENUM '{' enum_constant_list '}'
        { MUST($$, MakeEnumType(nullptr, nullptr, N($4), true, N($1))); }
    | type_specifier_list ENUM NAME '{' enum_constant_list '}'
        { MUST($$, MakeEnumType(T($3), nullptr, N($5), true, N($1))); }
    | type_specifier_list ENUM TYPE_NAME '{' enum_constant_list '}'
        { MUST($$, MakeEnumType(T($3), nullptr, N($5), true, N($1))); }
    | type_specifier_list ENUM LT_OP type_name GT_OP '{' enum_constant_list '}'
        { MUST($$, MakeEnumType(nullptr, N($4), N($7), true, N($1))); }
    | type_specifier_list ENUM LT_OP type_name GT_OP NAME '{' enum_constant_list '}'
        { MUST($$, MakeEnumType(T($6), N($4), N($8), true, N($1))); }
    | type_specifier_list ENUM LT_OP type_name GT_OP TYPE_NAME '{' enum_constant_list '}'
        { MUST($$, MakeEnumType(T($6), N($4), N($8), true, N($1))); }
    ;

type_specifier_list
    : %empty { $$ = 0; }
    | TYPE_SPECIFIER { $$ = V(MakeTypeSpecifierNode(static_cast<int>($1))); }
    | type_specifier_list TYPE_SPECIFIER
        { $$ = V(AppendNode(N($1), MakeTypeSpecifierNode(static_cast<int>($2)))); }
    ;

enum_constant_list
    : enumerator { $$ = $1; }
    | enum_constant_list ',' enumerator { $$ = V(AppendNode(N($1), N($3))); }
    ;

enumerator
    : %empty { $$ = 0; }
    | NAME { MUST($$, MakeEnumerator(T($1), nullptr)); }
    | NAME '=' expression { MUST($$, MakeEnumerator(T($1), N($3))); }
    ;

constant
    : NUMBER { MUST($$, MakeIntegerConstant(T($1))); }
    | FLOATING { $$ = V(MakeFloatConstant(T($1))); }
    | ONE_CHAR { $$ = V(MakeCharConstant(T($1))); }
    | STRING { $$ = V(MakeStringConstant(T($1))); }
    ;

%%

int ParseProgram()
{
    ForgetListTails();
    int result = yyparse();
    ForgetListTails();
    return result;
}
