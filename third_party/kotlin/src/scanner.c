/*
 * Produces the tokens a tree-sitter Kotlin grammar cannot decide on its own: automatic semicolons
 * at line ends, nested block comments, the `!is`, `in` and `?.` operators, and the text inside
 * multi-line strings. The single scan function tests valid_symbols in a fixed order: string
 * content, then semicolon insertion, then `!is`, `in`, `?.` and finally block comments. The
 * semicolon path jumps forward into the `!is`, `?.` and comment sections with goto. No state is
 * kept between calls, so create returns NULL and serialize writes zero bytes. The helpers
 * scan_word and scan_words read keyword letters with skip, so they serve as lookahead only.
 */
#include "tree_sitter/parser.h"

#include <string.h>
#include <wctype.h>

enum TokenType {
    SEMI,
    CLASS_MEMBER_SEMI,
    BLOCK_COMMENT,
    NOT_IS,
    IN,
    Q_DOT,
    MULTILINE_STRING_CONTENT,
    CONSTRUCTOR,
    GET,
    SET,
    DOLLAR,
};

// Width of one keyword row including its terminating NUL; scan_words reads at most 15 letters so
// the last byte stays zero.
#define MAX_WORD_SIZE 16
// Number of rows compared by scan_words; rows the compound-literal tables leave out are
// zero-filled and never equal a non-empty word.
#define MAX_WORDS 16

static inline void advance(TSLexer *lexer) { lexer->advance(lexer, false); }

static inline void skip(TSLexer *lexer) { lexer->advance(lexer, true); }

// Compares word letter by letter with the lookahead and skips each matched character. A mismatch
// returns false with the matched prefix already consumed, so the caller cannot retry from the
// starting position: for "import", input "impact" consumes "imp" before failing.
static bool scan_word(TSLexer *lexer, const char *const word) {
    for (uint8_t i = 0; word[i] != '\0'; i++) {
        if (lexer->lookahead != word[i]) {
            return false;
        }
        skip(lexer);
    }
    return true;
}

// If scanned_word is empty, it first fills it with up to 15 letters (false if the first character
// is not a letter). If the buffer is already filled, nothing is read, so one word can be tested
// against a second table. It then looks for an exact match among the MAX_WORDS rows and stores the
// row number in *index. For example, "inner" fills the buffer but matches no row.
static bool scan_words(TSLexer *lexer, const char words[MAX_WORDS][MAX_WORD_SIZE], char scanned_word[16],
                       uint8_t *index) {
    if (!scanned_word[0]) {
        // A word longer than 15 letters is cut off, and its remaining letters stay in the input.
        for (uint8_t i = 0; i < MAX_WORD_SIZE - 1; i++) {
            if (!iswalpha(lexer->lookahead)) {
                if (i == 0) {
                    return false;
                }
                break;
            }
            scanned_word[i] = (char)lexer->lookahead;
            skip(lexer);
        }
    }

    for (uint8_t i = 0; i < MAX_WORDS; i++) {
        if (strncmp(scanned_word, words[i], MAX_WORD_SIZE) == 0) {
            if (index != NULL) {
                *index = i;
            }
            return true;
        }
    }

    return false;
}

// The scanner has no state, so there is no payload to allocate, free, save or restore.
void *tree_sitter_kotlin_external_scanner_create() { return NULL; }

void tree_sitter_kotlin_external_scanner_destroy(void *payload) {}

unsigned tree_sitter_kotlin_external_scanner_serialize(void *payload, char *buffer) { return 0; }

void tree_sitter_kotlin_external_scanner_deserialize(void *payload, const char *buffer, unsigned length) {}

bool tree_sitter_kotlin_external_scanner_scan(void *payload, TSLexer *lexer, const bool *valid_symbols) {
    // Consumes string text up to a template (`$name` or `${`) or a closing triple quote. It calls
    // mark_end before each candidate so those characters are left for the next token. Returning
    // did_advance means empty content yields no token.
    if (valid_symbols[MULTILINE_STRING_CONTENT]) {
        bool did_advance = false;
        lexer->result_symbol = MULTILINE_STRING_CONTENT;
        while (!lexer->eof(lexer)) {
            switch (lexer->lookahead) {
                case '$':
                    lexer->mark_end(lexer);
                    advance(lexer);
                    // A `$` that is not followed by a letter or `{` stays in the content, e.g.
                    // `$1`.
                    if (iswalpha(lexer->lookahead) || lexer->lookahead == '{') {
                        return did_advance;
                    }
                    did_advance = true;
                    break;
                case '"':
                    lexer->mark_end(lexer);
                    // 3 or 4 quotes means we're done
                    advance(lexer);
                    // One or two quotes are ordinary content. Three in a row end the content at
                    // the mark before the first quote, and a fourth quote is also read as
                    // lookahead.
                    if (lexer->lookahead == '"') {
                        advance(lexer);
                        if (lexer->lookahead == '"') {
                            advance(lexer);
                            if (lexer->lookahead == '"') {
                                advance(lexer);
                            }
                            return did_advance;
                        }
                    }
                    did_advance = true;
                    break;
                default:
                    advance(lexer);
                    did_advance = true;
                    break;
            }
        }
    }

    // Automatic semicolon: mark_end is set here, so the token has zero width unless an explicit
    // ';' is consumed. SEMI wins when both kinds are valid.
    if (valid_symbols[SEMI] || valid_symbols[CLASS_MEMBER_SEMI]) {
        lexer->result_symbol = valid_symbols[SEMI] ? SEMI : CLASS_MEMBER_SEMI;
        lexer->mark_end(lexer);
        bool saw_newline = false;
        // Walks the horizontal whitespace left on the current line. End of input counts as a
        // statement end, and a ';' is taken into the token. Any other visible character stops the
        // walk with saw_newline false. The first \n, \r or \r\n stops it with saw_newline true.
        for (;;) {
            if (lexer->eof(lexer)) {
                return true;
            }

            if (lexer->lookahead == ';') {
                advance(lexer);
                lexer->mark_end(lexer);
                return true;
            }

            if (!iswspace(lexer->lookahead)) {
                break;
            }

            if (lexer->lookahead == '\n') {
                skip(lexer);
                saw_newline = true;
                break;
            }

            if (lexer->lookahead == '\r') {
                skip(lexer);

                if (lexer->lookahead == '\n') {
                    skip(lexer);
                }

                saw_newline = true;
                break;
            }

            skip(lexer);
        }

        // Skip whitespace and comments
        while (iswspace(lexer->lookahead)) {
            skip(lexer);
        }
        // A '/' is sent to the comment section, which can only return a block comment. A line
        // comment or a division therefore never produces a semicolon here.
        if (lexer->lookahead == '/') {
            goto comment;
        }

        // When the next token is on the same line, only a few cases give a token: `!is`, `?.` when
        // Q_DOT is valid, the word `import`, or an explicit ';'.
        if (!saw_newline) {
            switch (lexer->lookahead) {
                case '!':
                    skip(lexer);
                    // Continues in the `!is` matcher after the `!`. If `is` follows, the token
                    // becomes NOT_IS rather than a semicolon.
                    goto continue_not_is_from_semi;
                case '?':
                    if (valid_symbols[Q_DOT]) {
                        goto q_dot_from_semi;
                    }
                    return false;
                case 'i':
                    // Yields a zero-width semicolon only when the full word "import" follows.
                    return scan_word(lexer, "import");
                case ';':
                    advance(lexer);
                    lexer->mark_end(lexer);
                    return true;
                default:
                    return false;
            }
        }

        // Shared by both scan_words calls below, so a word read while checking modifiers is
        // re-tested against the keyword table without reading again.
        char scanned_word[16] = {0};
    // Re-entered after an annotation has been skipped, to judge the token that follows it.
    _switch:
        switch (lexer->lookahead) {
            // A next line that starts with one of these characters continues the previous
            // expression, so no semicolon is produced.
            case ',':
            case '.':
            case ':':
            case '*':
            case '%':
            case '>':
            case '<':
            case '=':
            case '{':
            case '[':
            case '|':
            case '&':
            case '/':
                return false;
            // Insert a semicolon before `--` and `++`, but not before binary `+` or `-`.
            // Insert before +/-{float}
            case '+':
                // Examples: `++x` gives true, `+1` gives true, and `+ y` skips the `+`, sees a
                // space and gives false.
                skip(lexer);
                if (lexer->lookahead == '+') {
                    return true;
                }
                return iswdigit(lexer->lookahead);
            case '-':
                skip(lexer);
                if (lexer->lookahead == '-') {
                    return true;
                }
                return iswdigit(lexer->lookahead);
            // Don't insert a semicolon before `!=`, but do insert one before a unary `!`.
            case '!':
                // With NOT_IS valid, `!is` followed by a non-alphanumeric gives a semicolon.
                // `!isX` falls through to the final test, where 'X' is not '=', so it also gives
                // one.
                skip(lexer);
                if (lexer->lookahead == 'i' && valid_symbols[NOT_IS]) {
                    skip(lexer);
                    if (lexer->lookahead == 's') {
                        skip(lexer);
                        if (!iswalnum(lexer->lookahead)) {
                            return true;
                        }
                    }
                }
                return lexer->lookahead != '=';
            case '?':
                if (valid_symbols[Q_DOT]) {
                    goto q_dot_from_semi;
                }
                // A `?` on the new line ends the statement unless it may start `?.`.
                return true;
            // Letters that can begin a modifier or one of the keywords below. Modifiers and their
            // trailing whitespace are skipped in a loop, so `private\n    get()` is judged by
            // `get`.
            case 'e':
            case 'i':
            case 'g':
            case 's':
            case 'p':
            case 'a':
            case 'f':
            case 'o':
            case 'l':
            case 'v':
            case 'n':
            case 'c':
            case 'b':
            case 'w':
                while (scan_words(lexer,
                                  (const char[16][16]){"public", "private", "protected", "internal", "abstract",
                                                       "final", "open", "override", "lateinit", "vararg", "noinline",
                                                       "crossinline", "external", "suspend", "inline"},
                                  scanned_word, NULL)) {
                    // Clearing the buffer makes the next scan_words call read a fresh word.
                    memset(scanned_word, 0, MAX_WORD_SIZE);
                    while (iswspace(lexer->lookahead)) {
                        skip(lexer);
                    }
                }

                // -1 converts to 255, which matches no branch below when no keyword is found.
                uint8_t index = -1;
                bool res = scan_words(
                    lexer,
                    (const char[16][16]){"else", "in", "instanceof", "get", "set", "constructor", "by", "as", "where"},
                    scanned_word, &index);

                // If `CLASS_MEMBER_SEMI` is valid, we found a secondary constructor and so we want to insert a semi, OR
                // we found a variable named constructor whose field is being accessed
                if (index == 5) {
                    while (iswspace(lexer->lookahead)) {
                        skip(lexer);
                    }
                    if (valid_symbols[CLASS_MEMBER_SEMI] || lexer->lookahead == '.' || lexer->lookahead == '=') {
                        return true;
                    }
                }
                // Ordinarily, we should not insert a semicolon if there is an `else` on the next line,
                // except for when it's a 'when entry', which has a `->` after the `else`.
                else if (index == 0) {
                    while (iswspace(lexer->lookahead)) {
                        skip(lexer);
                    }
                    // An `else` not followed by `->` reaches `return !res` below, which is false,
                    // so the `else` continues the previous statement.
                    if (lexer->lookahead == '-') {
                        skip(lexer);
                        if (lexer->lookahead == '>') {
                            return true;
                        }
                    }
                }
                // If `get` was found and the keyword is not valid, return a semi since it's being used as an identifier
                else if (index == 3 && (!valid_symbols[GET] || lexer->lookahead == '[')) {
                    return true;
                }
                // If `set` was found and the keyword is not valid, return a semi since it's being used as an identifier
                else if (index == 4 && (!valid_symbols[SET] || lexer->lookahead == '[' || lexer->lookahead == '(' ||
                                        lexer->lookahead == '.')) {
                    if (lexer->lookahead == '(' && valid_symbols[SET]) {
                        // skip until the closing parenthesis
                        while (lexer->lookahead != ')' && !lexer->eof(lexer)) {
                            skip(lexer);
                        }
                        skip(lexer);

                        // A newline right after the setter's closing parenthesis gives a
                        // semicolon. Any other visible character, such as `=` or `{`, returns
                        // false.
                        while (iswspace(lexer->lookahead)) {
                            if (lexer->lookahead == '\n') {
                                return true;
                            }
                            skip(lexer);
                        }
                        return false;
                    }
                    return true;
                }
                // If `in` was found and this specific external keyword is valid,
                // return a semi since it's being used in a range test
                else if (index == 1 && valid_symbols[IN]) {
                    return true;
                }
                // A listed keyword continues the previous line (`as` gives false). Any other word
                // starts a new statement (`val` gives true).
                return !res;
            case ';':
                // An explicit ';' at the start of the next line is taken into the token.
                advance(lexer);
                lexer->mark_end(lexer);
                return true;
            case '@':
                // Skips the annotation name and the whitespace after it. `@Inject constructor`
                // gives false, and any other annotation gives true.
                if (valid_symbols[CONSTRUCTOR]) {
                    while (!iswspace(lexer->lookahead)) {
                        skip(lexer);
                    }
                    while (iswspace(lexer->lookahead)) {
                        skip(lexer);
                    }
                    char ctor[12] = "constructor";
                    for (uint8_t i = 0; i < 11; i++) {
                        if (lexer->lookahead != ctor[i]) {
                            return true;
                        }
                        skip(lexer);
                    }
                    return false;
                }
                // With a getter or setter possible, the annotation and any parenthesized arguments
                // are skipped and the switch is re-run on the next character. A '/' after the
                // annotation gives true.
                if (valid_symbols[GET] || valid_symbols[SET]) {
                    bool saw_paren = false;
                    // Inside parentheses, spaces do not stop the skip; only ')' turns this off.
                    // For `@A(x, y) get`, the skip stops at the space before `get`.
                    while ((saw_paren ? lexer->lookahead != '\n' : !iswspace(lexer->lookahead))) {
                        skip(lexer);
                        if (lexer->lookahead == '(') {
                            saw_paren = true;
                        }
                        if (lexer->lookahead == ')') {
                            saw_paren = false;
                        }
                    }
                    while (iswspace(lexer->lookahead)) {
                        skip(lexer);
                    }
                    if (lexer->lookahead == '/') {
                        return true;
                    }
                    goto _switch;
                }
                return true;

            default:
                // Any other character, such as an identifier start, a literal or '(', begins a new
                // statement.
                return true;
        }
    }

    // Reached when neither string content nor a semicolon was valid.
    while (iswspace(lexer->lookahead)) {
        skip(lexer);
    }

    // Matches `!is` only as a whole word: `!isEmpty` fails because 'E' is alphanumeric.
    if (valid_symbols[NOT_IS]) {
        if (lexer->lookahead == '!') {
            advance(lexer);
        continue_not_is_from_semi:
            if (lexer->lookahead == 'i') {
                advance(lexer);
                if (lexer->lookahead == 's') {
                    advance(lexer);
                    lexer->result_symbol = NOT_IS;
                    lexer->mark_end(lexer);
                    return !iswalnum(lexer->lookahead);
                }
            }
        }
    }

    // Matches `in` only as a whole word, so `inner` is rejected.
    if (valid_symbols[IN]) {
        if (lexer->lookahead == 'i') {
            advance(lexer);
            if (lexer->lookahead == 'n') {
                advance(lexer);
                lexer->result_symbol = IN;
                lexer->mark_end(lexer);
                return !iswalnum(lexer->lookahead);
            }
        }
    }

q_dot_from_semi:
    // Whitespace is allowed both before `?` and between `?` and `.`.
    if (valid_symbols[Q_DOT]) {
        while (iswspace(lexer->lookahead)) {
            skip(lexer);
        }
        if (lexer->lookahead == '?') {
            advance(lexer);
            while (iswspace(lexer->lookahead)) {
                skip(lexer);
            }
            if (lexer->lookahead == '.') {
                advance(lexer);
                lexer->result_symbol = Q_DOT;
                lexer->mark_end(lexer);
                return true;
            }
        }
    }

comment:
    // When DOLLAR is valid, no block comment is scanned.
    if (valid_symbols[DOLLAR]) {
        return false;
    }

    if (lexer->lookahead == '/') {
        advance(lexer);
        if (lexer->lookahead != '*') {
            return false;
        }
        advance(lexer);

        bool after_star = false;
        unsigned nesting_depth = 1;
        for (;;) {
            switch (lexer->lookahead) {
                // A NUL lookahead is treated as end of input, so an unterminated comment yields no
                // token.
                case '\0':
                    return false;
                case '*':
                    advance(lexer);
                    after_star = true;
                    break;
                case '/':
                    if (after_star) {
                        advance(lexer);
                        after_star = false;
                        nesting_depth--;
                        if (nesting_depth == 0) {
                            lexer->result_symbol = BLOCK_COMMENT;
                            lexer->mark_end(lexer);
                            return true;
                        }
                    } else {
                        advance(lexer);
                        after_star = false;
                        if (lexer->lookahead == '*') {
                            nesting_depth++;
                            advance(lexer);
                        }
                    }
                    break;
                default:
                    advance(lexer);
                    after_star = false;
                    break;
            }
        }
    }

    return false;
}
