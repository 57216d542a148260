// The trees of syntax-definition texts: each accepted text against its exact
// printed tree, each rejected one against the error mark of the runtime.
#include "GrammarTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace grammartest;

namespace {

// One row of the table; name becomes the test's name, so it must be a unique identifier of letters
// and digits.
struct TreeCase
{
    const char *name;
    const char *input;
    // The exact text ts_node_string prints, field labels such as name: included, so renaming a
    // field in the grammar breaks the row.
    const char *tree;
};

// Every input must both print its tree exactly and parse without any error mark; the empty text
// still gives a bare program node.
const TreeCase kTrees[] = {
    {"SectionHeaderThenCapturedNode", "#section highlights\n(identifier) @variable",
     "(program (section_definition (identifier)) (named_node name: (identifier) (capture name: "
     "(identifier))))"},
    {"FieldInsideNode", "(call_expression function: (identifier) @fn)",
     "(program (named_node name: (identifier) (field_definition name: (identifier) (named_node "
     "name: (identifier) (capture name: (identifier))))))"},
    {"GroupingWithPredicate", "((x) @y (#eq? @y \"s\"))",
     "(program (grouping (named_node name: (identifier) (capture name: (identifier))) (predicate "
     "name: (identifier) type: (predicate_type) parameters: (parameters (capture name: "
     "(identifier)) (string)))))"},
    {"LeadingAndTrailingAnchor", "(a . (b) .)",
     "(program (named_node name: (identifier) (named_node name: (identifier))))"},
    {"DotAfterParenIsAName", "( . (b))",
     "(program (named_node name: (identifier) (named_node name: (identifier))))"},
    {"CaptureRightAfterNode", "(a)@x",
     "(program (named_node name: (identifier) (capture name: (identifier))))"},
    {"QuantifierThenCapture", "(a)* @b",
     "(program (named_node name: (identifier) quantifier: (quantifier) (capture name: "
     "(identifier))))"},
    {"PredicateWithBareParameters", "(#set! foo bar)",
     "(program (predicate name: (identifier) type: (predicate_type) parameters: (parameters "
     "(identifier) (identifier))))"},
    {"ListWithQuantifier", "[(a) (b)]+",
     "(program (list (named_node name: (identifier)) (named_node name: (identifier)) quantifier: "
     "(quantifier)))"},
    {"WildcardWithCapture", "_ @y", "(program (anonymous_node (capture name: (identifier))))"},
    {"QuotedNodeWithQuantifier", "\"x\"?",
     "(program (anonymous_node name: (identifier) quantifier: (quantifier)))"},
    {"HexEscape", "\"\\x41\"", "(program (anonymous_node name: (identifier (escape_sequence))))"},
    {"FourDigitUnicodeEscape", "\"\\u0041\"",
     "(program (anonymous_node name: (identifier (escape_sequence))))"},
    {"BracedUnicodeEscape", "\"\\u{1F600}\"",
     "(program (anonymous_node name: (identifier (escape_sequence))))"},
    {"OctalEscape", "\"\\101\"", "(program (anonymous_node name: (identifier (escape_sequence))))"},
    {"LetterEscape", "\"\\n\"", "(program (anonymous_node name: (identifier (escape_sequence))))"},
    {"AnyOtherCharacterEscape", "\"\\q\"",
     "(program (anonymous_node name: (identifier (escape_sequence))))"},
    {"SectionWithoutWordBoundary", "#sectionx (a)",
     "(program (section_definition (identifier)) (named_node name: (identifier)))"},
    {"CommentToLineEnd", "(a) ; note (b)", "(program (named_node name: (identifier)) (comment))"},
    {"EmptyFile", "", "(program)"},
    {"OnlyAComment", "; only a comment", "(program (comment))"},
    // Beyond the table: "_" names a node, negated fields, anchor chains of
    // groupings and of node bodies, every whitespace character.
    {"WildcardNamesANode", "(_)", "(program (named_node))"},
    {"NegatedField", "(a !f (b))",
     "(program (named_node name: (identifier) (negated_field (identifier)) (named_node name: "
     "(identifier))))"},
    {"AnchoredGroupingChain", "((a) . (b) . (c))",
     "(program (grouping (named_node name: (identifier)) (named_node name: (identifier)) "
     "(named_node name: (identifier))))"},
    {"AnchoredNodeBodyChain", "(a . (b) . (c))",
     "(program (named_node name: (identifier) (named_node name: (identifier)) (named_node name: "
     "(identifier))))"},
    {"EveryWhitespaceCharacter", " \t\r\n(a)\r\n", "(program (named_node name: (identifier)))"},
    {"EscapedBackslashInPredicateString", "(a) (#match? @a \"x\\\\y\" _)",
     "(program (named_node name: (identifier)) (predicate name: (identifier) type: "
     "(predicate_type) parameters: (parameters (capture name: (identifier)) (string "
     "(escape_sequence)))))"},
};

// Googletest finds this through argument-dependent lookup, so a failing case prints its name
// rather than the raw bytes of the struct.
void PrintTo(const TreeCase &c, std::ostream *os)
{
    *os << c.name;
}

class GrammarTrees : public ::testing::TestWithParam<TreeCase>
{
};

TEST_P(GrammarTrees, PrintsTheExactTree)
{
    const TreeCase &c = GetParam();
    // Parse builds a fresh parser for each row, so no parser state carries over between cases; it
    // returns null when the language cannot be set, hence the assert.
    Tree tree = Parse(c.input);
    ASSERT_TRUE(tree);
    TSNode root = ts_tree_root_node(tree.get());
    EXPECT_EQ(NodeString(root), c.tree) << "input: " << c.input;
    // Matching the string alone is not enough: the tree must also contain no error node anywhere
    // below the root.
    EXPECT_FALSE(ts_node_has_error(root)) << "input: " << c.input;
}

// The generator names each instance after its row, for example
// EdgeTable/GrammarTrees.PrintsTheExactTree/HexEscape.
INSTANTIATE_TEST_SUITE_P(EdgeTable, GrammarTrees, ::testing::ValuesIn(kTrees),
                         [](const ::testing::TestParamInfo<TreeCase> &info) {
                             return info.param.name;
                         });

// Anchors alone, spaced capture and predicate signs, short escapes, spaces
// the grammar does not know, and NUL where no token takes it.
const char *const kRejected[] = {
    "(a .)",     "(a . )",   "((a) .)",  "(a) @ x",  "(#eq ? @a b)",   "(# eq? @a b)",
    "\"\\u12\"", "\"\\x4\"", "(a)\v(b)", "(a)\f(b)", "(a)\xC2\xA0(b)",
};

// Each text must still give a tree, but one whose root reports an error somewhere inside it.
TEST(GrammarTexts, RejectedTextsCarryAnErrorMark)
{
    std::vector<std::string> inputs(std::begin(kRejected), std::end(kRejected));
    // Inputs with NUL carry explicit lengths, five and four bytes here, since a C string would end
    // at the NUL.
    inputs.push_back(std::string("\"a\0b\"", 5));
    inputs.push_back(std::string("(a\0)", 4));
    for (const std::string &input : inputs) {
        Tree tree = Parse(input);
        ASSERT_TRUE(tree);
        EXPECT_TRUE(ts_node_has_error(ts_tree_root_node(tree.get()))) << "input: " << input;
    }
}

// The identifiers of a tree in order, with their texts.
std::vector<std::string> IdentifierTexts(const std::string &text)
{
    // A pre-order walk with one cursor: take the node, go to its first child if any, otherwise to
    // the next sibling, climbing through parents until one has a next sibling; reaching the root
    // ends the walk, so identifiers come out in source order.
    std::vector<std::string> out;
    Tree tree = Parse(text);
    TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(tree.get()));
    for (;;) {
        TSNode node = ts_tree_cursor_current_node(&cursor);
        // Anonymous nodes are visited too, but only nodes typed identifier are kept, each with its
        // exact source bytes.
        if (std::string(ts_node_type(node)) == "identifier")
            out.push_back(NodeText(node, text));
        if (ts_tree_cursor_goto_first_child(&cursor))
            continue;
        while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
            if (!ts_tree_cursor_goto_parent(&cursor)) {
                // The cursor holds memory of its own and is freed before the result is returned.
                ts_tree_cursor_delete(&cursor);
                return out;
            }
        }
    }
}

TEST(GrammarTexts, TokensSplitWhereTheLexicalRulesSay)
{
    // Each input is paired with its identifiers in the order the walk above collects them.
    struct
    {
        const char *input;
        std::vector<std::string> identifiers;
    } cases[] = {
        // No word boundary after "#section".
        {"#sectionx (a)", {"x", "a"}},
        // A lone "." where only a name may stand is a name.
        {"( . (b))", {".", "b"}},
        // Longer matches beat the literals.
        {"(_x .y) @cap.1-$", {"_x", ".y", "cap.1-$"}},
        // The predicate name leaves out the "#"; the string alias spans the quotes.
        {"(#not-eq! @a \"s\")", {"not-eq", "a"}},
        {"\"a;b\" @c", {"\"a;b\"", "c"}},
    };
    // Comparing whole vectors checks count, order and texts at once; "(_x .y) @cap.1-$" must give
    // exactly three identifiers.
    for (const auto &c : cases)
        EXPECT_EQ(IdentifierTexts(c.input), c.identifiers) << "input: " << c.input;
}

} // namespace
