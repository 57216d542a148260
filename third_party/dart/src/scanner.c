/*
 * External scanner for the Dart grammar that reads runs of template-string text and block
 * comments. It keeps no state: create returns NULL, serialize writes zero bytes, and the other
 * lifecycle hooks do nothing, so each scan call decides from valid_symbols and the lookahead
 * alone. The scan entry tries template text first whenever one of four template kinds is valid.
 * Otherwise it skips whitespace and, at a '/', tries a block comment, which may nest.
 */
#include <tree_sitter/parser.h>
#include <wctype.h>

enum TokenType {
  TEMPLATE_CHARS_SINGLE,
  TEMPLATE_CHARS_DOUBLE,
  TEMPLATE_CHARS_SINGLE_SINGLE,
  TEMPLATE_CHARS_DOUBLE_SINGLE,
  TEMPLATE_CHARS_RAW_SLASH,
  BLOCK_COMMENT,
  DOCUMENTATION_BLOCK_COMMENT,
};

void *tree_sitter_dart_external_scanner_create() { return NULL; }
void tree_sitter_dart_external_scanner_destroy(void *p) {}
void tree_sitter_dart_external_scanner_reset(void *p) {}
unsigned tree_sitter_dart_external_scanner_serialize(void *p, char *buffer) {
  return 0;
}
void tree_sitter_dart_external_scanner_deserialize(void *p, const char *b,
                                                   unsigned n) {}

static void advance(TSLexer *lexer) { lexer->advance(lexer, false); }
static void skip(TSLexer *lexer) { lexer->advance(lexer, true); }

static bool scan_multiline_comments(TSLexer *lexer) {

  bool documentation_comment = false;
  advance(lexer);
  if (lexer->lookahead != '*')
    return false;
  advance(lexer);
  /* The third character is only peeked here, not consumed; the loop reads it again, so a '*' there
     also sets after_star. */
  if (lexer->lookahead == '*')
    documentation_comment = true;

  bool after_star = false;
  unsigned nesting_depth = 1;
  for (;;) {
    switch (lexer->lookahead) {
    /* A zero lookahead is taken as the end of input, so an unclosed comment yields no token. */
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
          if (!documentation_comment) {
            lexer->result_symbol = BLOCK_COMMENT;
          } else {
            lexer->result_symbol = DOCUMENTATION_BLOCK_COMMENT;
          }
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
  return false;
}

/* The result kind is picked by priority: DOUBLE, then SINGLE, then SINGLE_SINGLE, with
   DOUBLE_SINGLE as the fallback. */
static bool scan_templates(TSLexer *lexer, const bool *valid_symbols) {
  if (valid_symbols[TEMPLATE_CHARS_DOUBLE]) {
    lexer->result_symbol = TEMPLATE_CHARS_DOUBLE;
  } else if (valid_symbols[TEMPLATE_CHARS_SINGLE]) {
    lexer->result_symbol = TEMPLATE_CHARS_SINGLE;
  } else if (valid_symbols[TEMPLATE_CHARS_SINGLE_SINGLE]) {
    lexer->result_symbol = TEMPLATE_CHARS_SINGLE_SINGLE;
  } else {
    lexer->result_symbol = TEMPLATE_CHARS_DOUBLE_SINGLE;
  }
  /* mark_end runs before each character is looked at, so the token stops just before the quote,
     '$' or backslash that ends it: "ab$x" gives "ab". has_content is false only on the first pass,
     so a run that ends at once yields no token. */
  for (bool has_content = false;; has_content = true) {
    lexer->mark_end(lexer);
    switch (lexer->lookahead) {
    case '\'':
    case '"':
      return has_content;
    case '\n':
      if (valid_symbols[TEMPLATE_CHARS_DOUBLE_SINGLE] ||
          valid_symbols[TEMPLATE_CHARS_SINGLE_SINGLE])
        return false;
      advance(lexer);
      break;
    case '\0':
      return false;
    case '$':
      return has_content;
    case '\\':
      /* With TEMPLATE_CHARS_RAW_SLASH valid, a backslash turns the token into that kind and
         becomes part of it; otherwise it ends the run. */
      if (valid_symbols[TEMPLATE_CHARS_RAW_SLASH]) {
        lexer->result_symbol = TEMPLATE_CHARS_RAW_SLASH;
        advance(lexer);
      } else {
        return has_content;
      }
      break;
    default:
      advance(lexer);
    }
  }
  return true;
}

bool tree_sitter_dart_external_scanner_scan(void *payload, TSLexer *lexer,
                                            const bool *valid_symbols) {
  /* Template text is tried before any whitespace skip, because spaces inside a string belong to
     its text. */
  if (valid_symbols[TEMPLATE_CHARS_DOUBLE] ||
      valid_symbols[TEMPLATE_CHARS_SINGLE] ||
      valid_symbols[TEMPLATE_CHARS_DOUBLE_SINGLE] ||
      valid_symbols[TEMPLATE_CHARS_SINGLE_SINGLE]) {
    return scan_templates(lexer, valid_symbols);
  }
  while (iswspace(lexer->lookahead))
    lexer->advance(lexer, true);

  if (lexer->lookahead == '/') {
    return scan_multiline_comments(lexer);
  }
  return false;
}
