/*
 * Declares a C interface for parsing through documents: a TSDocument is made, given a language and
 * an input, parsed, and then read through its root node. Input comes either as a plain string or
 * as a TSInput whose callbacks read chunks and seek. An edit is described by a TSInputEdit and
 * passed to ts_document_edit. Nodes are small value structs handed to the ts_node_ functions,
 * which return positions, symbols, names and neighbouring nodes.
 */
#ifndef TREE_SITTER_RUNTIME_H_
#define TREE_SITTER_RUNTIME_H_

#ifdef __cplusplus
extern "C" {
#endif

#include <stdlib.h>
#include <stdbool.h>

typedef unsigned short TSSymbol;
typedef struct TSLanguage TSLanguage;
typedef struct TSDocument TSDocument;

typedef enum {
  TSInputEncodingUTF8,
  TSInputEncodingUTF16,
} TSInputEncoding;

// read_fn and seek_fn both get payload back. read_fn returns a chunk and writes its length to
// bytes_read, and seek_fn is given a position as both a character offset and a byte offset.
typedef struct {
  void *payload;
  const char *(*read_fn)(void *payload, size_t *bytes_read);
  int (*seek_fn)(void *payload, size_t character, size_t byte);
  TSInputEncoding encoding;
} TSInput;

typedef enum {
  TSDebugTypeParse,
  TSDebugTypeLex,
} TSDebugType;

// debug_fn receives payload, whether the message comes from parsing or from lexing, and the
// message text.
typedef struct {
  void *payload;
  void (*debug_fn)(void *payload, TSDebugType, const char *);
} TSDebugger;

// An edit is one position, with the counts of characters inserted and removed there.
typedef struct {
  size_t position;
  size_t chars_inserted;
  size_t chars_removed;
} TSInputEdit;

typedef struct {
  size_t row;
  size_t column;
} TSPoint;

// Passed and returned by value as a data pointer with three offsets, so the node functions take it
// whole and ts_node_eq compares two of them.
typedef struct {
  const void *data;
  size_t offset[3];
} TSNode;

// value holds the current symbol, and ts_symbol_iterator_next moves on until done is set.
typedef struct {
  TSSymbol value;
  bool done;
  void *data;
} TSSymbolIterator;

// A node's start and end are each given three ways: in characters, in bytes and as a row and
// column point.
size_t ts_node_start_char(TSNode);
size_t ts_node_start_byte(TSNode);
TSPoint ts_node_start_point(TSNode);
size_t ts_node_end_char(TSNode);
size_t ts_node_end_byte(TSNode);
TSPoint ts_node_end_point(TSNode);
TSSymbol ts_node_symbol(TSNode);
TSSymbolIterator ts_node_symbols(TSNode);
void ts_symbol_iterator_next(TSSymbolIterator *);
const char *ts_node_name(TSNode, const TSDocument *);
char *ts_node_string(TSNode, const TSDocument *);
bool ts_node_eq(TSNode, TSNode);
bool ts_node_is_named(TSNode);
bool ts_node_has_changes(TSNode);
TSNode ts_node_parent(TSNode);
TSNode ts_node_child(TSNode, size_t);
TSNode ts_node_named_child(TSNode, size_t);
size_t ts_node_child_count(TSNode);
size_t ts_node_named_child_count(TSNode);
TSNode ts_node_next_sibling(TSNode);
TSNode ts_node_next_named_sibling(TSNode);
TSNode ts_node_prev_sibling(TSNode);
TSNode ts_node_prev_named_sibling(TSNode);
TSNode ts_node_descendant_for_range(TSNode, size_t, size_t);
TSNode ts_node_named_descendant_for_range(TSNode, size_t, size_t);

TSDocument *ts_document_make();
void ts_document_free(TSDocument *);
const TSLanguage *ts_document_language(TSDocument *);
void ts_document_set_language(TSDocument *, const TSLanguage *);
TSInput ts_document_input(TSDocument *);
void ts_document_set_input(TSDocument *, TSInput);
void ts_document_set_input_string(TSDocument *, const char *);
TSDebugger ts_document_debugger(const TSDocument *);
void ts_document_set_debugger(TSDocument *, TSDebugger);
void ts_document_print_debugging_graphs(TSDocument *, bool);
void ts_document_edit(TSDocument *, TSInputEdit);
int ts_document_parse(TSDocument *);
void ts_document_invalidate(TSDocument *);
TSNode ts_document_root_node(const TSDocument *);
size_t ts_document_parse_count(const TSDocument *);

size_t ts_language_symbol_count(const TSLanguage *);
const char *ts_language_symbol_name(const TSLanguage *, TSSymbol);

// Casting -1 to the unsigned TSSymbol gives its largest value (65535 with a 16-bit short), far
// from the end symbol 0 and the start symbol 1.
#define ts_builtin_sym_error ((TSSymbol)-1)
#define ts_builtin_sym_end 0
#define ts_builtin_sym_start 1

#ifdef __cplusplus
}
#endif

#endif  // TREE_SITTER_RUNTIME_H_
