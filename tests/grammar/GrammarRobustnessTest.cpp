// Whatever bytes arrive, a parse gives a tree whose nodes nest inside the
// text, and freeing it is clean; the one record serves many threads at once.
#include "GrammarTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

using namespace grammartest;

namespace {

struct Walk
{
    size_t nodes = 0;
    size_t maxDepth = 0;
    bool nested = true; // every node lies inside its parent and after its previous sibling
};

// An iterative walk: the deep trees below would overflow a recursive one.
Walk WalkTree(TSTree *tree, uint32_t textSize)
{
    Walk w;
    TSNode root = ts_tree_root_node(tree);
    if (ts_node_end_byte(root) > textSize)
        w.nested = false;
    TSTreeCursor cursor = ts_tree_cursor_new(root);
    std::vector<std::pair<uint32_t, uint32_t>> parents; // range and last child end
    size_t depth = 1;
    uint32_t previousEnd = ts_node_start_byte(root);
    w.nodes = 1;
    w.maxDepth = 1;
    for (;;) {
        TSNode node = ts_tree_cursor_current_node(&cursor);
        if (ts_tree_cursor_goto_first_child(&cursor)) {
            parents.push_back({ts_node_start_byte(node), ts_node_end_byte(node)});
            previousEnd = ts_node_start_byte(node);
            ++depth;
        } else {
            while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
                if (!ts_tree_cursor_goto_parent(&cursor)) {
                    ts_tree_cursor_delete(&cursor);
                    return w;
                }
                previousEnd = parents.back().second;
                parents.pop_back();
                --depth;
            }
        }
        TSNode child = ts_tree_cursor_current_node(&cursor);
        const uint32_t start = ts_node_start_byte(child), end = ts_node_end_byte(child);
        if (start > end || start < previousEnd || start < parents.back().first ||
            end > parents.back().second)
            w.nested = false;
        previousEnd = end;
        ++w.nodes;
        w.maxDepth = std::max(w.maxDepth, depth);
    }
}

const char *const kSeeds[] = {
    "#section highlights\n(identifier) @variable\n#section match\n((x) @y (#eq? @y \"s\"))\n",
    "(call_expression function: (identifier) @fn . (a !f) .)*",
    "[(a) (b) \"c\\u{1F600}\\x41\\101\"]+ @z ; note\n_ @y (#set! foo bar)",
    "((a) . (b)) (#not-match? @a \"^[A-Z]\\\\d\")",
};

TEST(GrammarRobustness, SeededRandomAndMutatedInputsGiveNestedTrees)
{
    std::mt19937 random(20261213);
    const std::string alphabet =
        "#section.\"\\*+?_@;[]():!xu0{}7aF$- \t\r\n\v\f\x00\xC3\xA9\xFF\x80";
    Parser parser = NewParser();
    ASSERT_TRUE(parser);
    for (int i = 0; i < 10000; ++i) {
        std::string text;
        if (i % 2) {
            // A valid file with bytes replaced, inserted and dropped.
            text = kSeeds[i / 2 % std::size(kSeeds)];
            const int edits = 1 + int(random() % 8);
            for (int e = 0; e < edits && !text.empty(); ++e) {
                const size_t at = random() % text.size();
                const char c = alphabet[random() % alphabet.size()];
                switch (random() % 3) {
                case 0:
                    text[at] = c;
                    break;
                case 1:
                    text.insert(text.begin() + at, c);
                    break;
                default:
                    text.erase(at, 1 + random() % 4);
                    break;
                }
            }
        } else {
            text.resize(random() % 200);
            for (char &c : text)
                c = random() % 8 ? alphabet[random() % alphabet.size()] : char(random());
        }
        Tree tree = Parse(parser.get(), text);
        ASSERT_TRUE(tree) << "case " << i;
        const Walk w = WalkTree(tree.get(), uint32_t(text.size()));
        ASSERT_TRUE(w.nested) << "case " << i;
    }
}

TEST(GrammarRobustness, NulBytesAndInvalidUtf8AreErrorsNotCrashes)
{
    const std::string inputs[] = {
        std::string("\0\0\0", 3),
        std::string("(a)\0(b)", 7),
        std::string("\"\0\"", 3),
        "\"\xFF\xFE\xC3\"",    // string content: the runtime decodes it as it can
        "(\xC3\x28)",          // truncated sequence as a node name
        "; \xF0\x9F\x98\n(a)", // truncated sequence in a comment
        "\xED\xA0\x80 (a)",    // encoded surrogate
        std::string(1000, '\xFF'),
    };
    for (const std::string &text : inputs) {
        Tree tree = Parse(text);
        ASSERT_TRUE(tree);
        EXPECT_TRUE(WalkTree(tree.get(), uint32_t(text.size())).nested);
    }
    // NUL ends nothing, but no token takes it.
    for (const std::string &text : {inputs[0], inputs[1], inputs[2]})
        EXPECT_TRUE(ts_node_has_error(ts_tree_root_node(Parse(text).get())));
    // The comment runs to the line feed whatever its bytes.
    Tree tree = Parse(inputs[5]);
    EXPECT_EQ(NodeString(ts_tree_root_node(tree.get())),
              "(program (comment) (named_node name: (identifier)))");
}

TEST(GrammarRobustness, DeepBalancedNestingParsesWhole)
{
    const size_t depth = 100000;
    const std::string text = std::string(depth, '(') + std::string(depth, ')');
    Tree tree = Parse(text);
    ASSERT_TRUE(tree);
    TSNode root = ts_tree_root_node(tree.get());
    EXPECT_FALSE(ts_node_has_error(root));
    EXPECT_EQ(ts_node_end_byte(root), text.size());
    const Walk w = WalkTree(tree.get(), uint32_t(text.size()));
    EXPECT_TRUE(w.nested);
    // The program, then one grouping per pair holding its two parentheses.
    EXPECT_EQ(w.maxDepth, depth + 2);
    EXPECT_EQ(w.nodes, 1 + 3 * depth);
}

// 60,000 stays under the 65,535 unfinished subtrees at which the runtime of
// this release corrupts its own heap; the syntax engine guards user files.
TEST(GrammarRobustness, LongUnclosedNestingEndsInAnError)
{
    const std::string text(60000, '(');
    Tree tree = Parse(text);
    ASSERT_TRUE(tree);
    EXPECT_TRUE(ts_node_has_error(ts_tree_root_node(tree.get())));
    EXPECT_TRUE(WalkTree(tree.get(), uint32_t(text.size())).nested);
}

TEST(GrammarRobustness, FourThreadsShareTheRecord)
{
    const std::string inputs[4] = {kSeeds[0], kSeeds[1], kSeeds[2],
                                   std::string(2000, '(') + std::string(2000, ')')};
    std::string expected[4];
    for (int i = 0; i < 4; ++i)
        expected[i] = NodeString(ts_tree_root_node(Parse(inputs[i]).get()));

    std::atomic<int> ready{0};
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            Parser parser = NewParser();
            ++ready;
            while (ready.load() < 4) {
            }
            for (int round = 0; round < 50; ++round) {
                Tree tree = Parse(parser.get(), inputs[i]);
                if (!tree || NodeString(ts_tree_root_node(tree.get())) != expected[i])
                    ++mismatches;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
