// Helpers of the grammar tests: one parse of a text with the library's
// language, and its tree printed the way the runtime prints it.
#pragma once

#include <tree_sitter/api.h>

#include <cstdlib>
#include <memory>
#include <string>

extern "C" const TSLanguage *tree_sitter_syntaxorvo(void);

namespace grammartest {

struct TreeDeleter
{
    void operator()(TSTree *t) const { ts_tree_delete(t); }
};
struct ParserDeleter
{
    void operator()(TSParser *p) const { ts_parser_delete(p); }
};
using Tree = std::unique_ptr<TSTree, TreeDeleter>;
using Parser = std::unique_ptr<TSParser, ParserDeleter>;

inline Parser NewParser()
{
    Parser parser(ts_parser_new());
    if (!ts_parser_set_language(parser.get(), tree_sitter_syntaxorvo()))
        return nullptr;
    return parser;
}

inline Tree Parse(TSParser *parser, const std::string &text)
{
    return Tree(ts_parser_parse_string(parser, nullptr, text.data(), uint32_t(text.size())));
}

inline Tree Parse(const std::string &text)
{
    Parser parser = NewParser();
    return parser ? Parse(parser.get(), text) : nullptr;
}

// ts_node_string recurses: only for the small trees of the table.
inline std::string NodeString(TSNode node)
{
    char *s = ts_node_string(node);
    std::string out = s ? s : "";
    free(s);
    return out;
}

inline std::string NodeText(TSNode node, const std::string &source)
{
    return source.substr(ts_node_start_byte(node),
                         ts_node_end_byte(node) - ts_node_start_byte(node));
}

} // namespace grammartest
