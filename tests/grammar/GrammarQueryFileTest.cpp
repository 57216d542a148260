// The team's syntax file of syntax-definition files: it parses with its own
// grammar, every section compiles against it, and its captures name what
// the syntax engine understands.
#include "GrammarTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

using namespace grammartest;

namespace {

// Reads the grammar's own syntax file in binary, so bytes and line ends stay as stored, from under
// ORVO_SOURCE_DIR or else the working directory; a file that cannot be opened yields an empty
// string, which the first test asserts against.
std::string ReadSyntaxFile()
{
    const char *source = getenv("ORVO_SOURCE_DIR");
    std::ifstream in(std::string(source ? source : ".") +
                         "/resources/grammars/syntax/syntaxorvo.syntaxorvo",
                     std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A section as the syntax engine cuts it: after "\n#section NAME" up to the
// next "\n#section"; no name gives the text before the first header.
std::string Section(const std::string &text, const char *name)
{
    // The leading line feed means a header is only found at the start of a line, so a header on
    // the file's very first line is not matched.
    const std::string header = "\n#section ";
    size_t start = 0;
    if (name) {
        // The lookup matches a prefix, so a name also finds a longer header that begins with it; a
        // missing header gives an empty section.
        const size_t at = text.find(header + name);
        if (at == std::string::npos)
            return std::string();
        // Take the text "a", a line feed, "#section fold", a line feed and "b", with name "fold":
        // at is 1 and start is 1 + 10 + 4 = 15, so the section is the line feed and "b"; with no
        // name it is just "a".
        start = at + header.size() + strlen(name);
    }
    // Searching from start skips the section's own header; when no later header follows, the
    // section takes the rest of the text.
    const size_t end = text.find(header, start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

struct QueryDeleter
{
    void operator()(TSQuery *q) const { ts_query_delete(q); }
};
using Query = std::unique_ptr<TSQuery, QueryDeleter>;

// On failure ts_query_new reports a byte offset and an error kind, which become the message
// together with up to 40 bytes of text from that offset; on success error is left as it was.
Query Compile(const std::string &text, std::string &error)
{
    uint32_t offset = 0;
    TSQueryError kind = TSQueryErrorNone;
    Query query(
        ts_query_new(tree_sitter_syntaxorvo(), text.data(), uint32_t(text.size()), &offset, &kind));
    if (!query)
        error = "error " + std::to_string(int(kind)) + " at: " + text.substr(offset, 40);
    return query;
}

std::string CaptureName(const TSQuery *query, uint32_t id)
{
    uint32_t length = 0;
    const char *name = ts_query_capture_name_for_id(query, id, &length);
    return std::string(name, length);
}

TEST(GrammarQueryFile, ParsesWithItsOwnGrammar)
{
    const std::string text = ReadSyntaxFile();
    ASSERT_FALSE(text.empty());
    Tree tree = Parse(text);
    EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(tree.get())));
}

TEST(GrammarQueryFile, SectionsCompileWithCapturesTheEngineKnows)
{
    const std::string text = ReadSyntaxFile();
    // The default styles of every theme.
    const std::set<std::string> styles = {
        "comment",     "keyword",  "string",    "type",          "type.definition",
        "operator",    "constant", "number",    "function",      "function.definition",
        "variable",    "field",    "attribute", "property",      "calculator.result",
        "tag.comment", "tag.base", "tag.name",  "tag.attribute", "tag.string",
        "tag.data",    "tag.code", "tag.php",   "tag.error",     "injection"};

    std::string error;
    // With no name, Section gives the text before the first header, and that text is compiled as
    // the highlight query.
    Query highlights = Compile(Section(text, nullptr), error);
    ASSERT_TRUE(highlights) << error;
    for (uint32_t id = 0; id < ts_query_capture_count(highlights.get()); ++id) {
        std::string name = CaptureName(highlights.get(), id);
        // A capture counts if it or a dotted prefix of it is a style: "function.definition.x"
        // drops ".x" and matches "function.definition", while "foo.bar" shrinks to "foo", has no
        // dot left, and fails.
        while (!styles.count(name) && name.find('.') != std::string::npos)
            name.erase(name.rfind('.'));
        EXPECT_TRUE(styles.count(name)) << CaptureName(highlights.get(), id);
    }

    // Brace pairs: three captures, the whole node first, then both braces.
    Query match = Compile(Section(text, "match"), error);
    ASSERT_TRUE(match) << error;
    EXPECT_GE(ts_query_pattern_count(match.get()), 4u);
    // The sample is itself a syntax text, so the match section runs on trees of its own grammar.
    Tree tree = Parse("(a (b) [\"c\"] (#eq? @x \"y\"))");
    TSQueryCursor *cursor = ts_query_cursor_new();
    ts_query_cursor_exec(cursor, match.get(), ts_tree_root_node(tree.get()));
    TSQueryMatch m;
    int pairs = 0;
    while (ts_query_cursor_next_match(cursor, &m)) {
        ++pairs;
        ASSERT_EQ(m.capture_count, 3);
        EXPECT_EQ(CaptureName(match.get(), m.captures[0].index), "match");
        EXPECT_EQ(CaptureName(match.get(), m.captures[1].index), "match.brace");
        EXPECT_EQ(CaptureName(match.get(), m.captures[2].index), "match.brace");
        EXPECT_LT(ts_node_start_byte(m.captures[1].node), ts_node_start_byte(m.captures[2].node));
    }
    ts_query_cursor_delete(cursor);
    // Two named nodes, the list, the quoted node name, the predicate and its string.
    EXPECT_EQ(pairs, 6);

    // Every fold capture must be named exactly "fold", without the prefix stripping used for
    // highlights.
    Query fold = Compile(Section(text, "fold"), error);
    ASSERT_TRUE(fold) << error;
    for (uint32_t id = 0; id < ts_query_capture_count(fold.get()); ++id)
        EXPECT_EQ(CaptureName(fold.get(), id), "fold");
}

// What a page shows: each byte takes the last capture that covers it.
TEST(GrammarQueryFile, HighlightsColourCommentsAndHeaders)
{
    std::string error;
    Query highlights = Compile(Section(ReadSyntaxFile(), nullptr), error);
    ASSERT_TRUE(highlights) << error;
    const std::string text = "(a) ; note\n#section fold\n(call name: (x) @f \"\\n\"*)\n";
    Tree tree = Parse(text);
    std::vector<std::string> styleOf(text.size());
    TSQueryCursor *cursor = ts_query_cursor_new();
    ts_query_cursor_exec(cursor, highlights.get(), ts_tree_root_node(tree.get()));
    TSQueryMatch m;
    uint32_t index = 0;
    // Captures come in order of their start byte, and each one overwrites the bytes it covers, so
    // a capture nested inside a larger one wins its bytes.
    while (ts_query_cursor_next_capture(cursor, &m, &index)) {
        const TSQueryCapture &c = m.captures[index];
        for (uint32_t b = ts_node_start_byte(c.node); b < ts_node_end_byte(c.node); ++b)
            styleOf[b] = CaptureName(highlights.get(), c.index);
    }
    ts_query_cursor_delete(cursor);
    // Looks up the first occurrence of piece plus offset; every piece below occurs in text, so
    // find never returns npos here.
    auto styleAt = [&](const std::string &piece, size_t offset = 0) {
        return styleOf[text.find(piece) + offset];
    };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(styleAt("; note", i), "comment");
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(styleAt("#section", i), "keyword");
    EXPECT_EQ(styleAt("fold"), "type.definition");
    EXPECT_EQ(styleAt("call"), "type");
    EXPECT_EQ(styleAt("name"), "property");
    EXPECT_EQ(styleAt("@f"), "attribute");
    // The escape's bytes read constant, while the quote bytes around it keep the string style,
    // which is why the quoted piece's first byte reads string.
    EXPECT_EQ(styleAt("\\n"), "constant");
    EXPECT_EQ(styleAt("\"\\n\""), "string");
    EXPECT_EQ(styleAt("*"), "operator");
    // Bytes that no capture covers keep the empty string the vector was built with.
    EXPECT_EQ(styleAt("(a)"), "");
}

} // namespace
