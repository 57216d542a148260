// Colours, braces, selection expansion, fold ranges and the tree dump over
// real grammars, and the shipped syntax files against their grammars.
#include "SyntaxTestUtil.h"

#include "base/streams/RColor.h"
#include "SyntaxFolds.h"
#include "syntax/RSyntaxHighlighter.h"

#include <QFile>

using namespace syntaxtest;

namespace {

struct Page
{
    std::unique_ptr<RFile> doc;
    RecordingLink link;
    RSyntaxParseState state;
    Page(RSyntax *row, const QByteArray &bytes) : doc(MakeDoc(bytes))
    {
        state.SetSyntax(row);
        state.SetDocument(doc.get());
        state.SetPage(&link);
    }
    ~Page() { state.Clear(); }
    QByteArray Bytes() const
    {
        QByteArray out(int(doc->Size()), '\0');
        doc->ReadBytes(0, doc->Size(), out.data());
        return out;
    }
    std::vector<RColor> Colours(int *result = nullptr)
    {
        const QByteArray bytes = Bytes();
        std::vector<RColor> colours(size_t(bytes.size()), RColor(-1, -1));
        const int r = state.ColourRange(0, bytes.size(),
                                        reinterpret_cast<const uint8_t *>(bytes.constData()),
                                        colours.data());
        if (result)
            *result = r;
        return colours;
    }
    // Parses now, injected languages included.
    void Parse()
    {
        state.GetBlock(0, 1);
        ASSERT_TRUE(WaitParsed(state));
    }
};

int32_t StyleFore(const char *name)
{
    return RTheme::Current()
        .GetStyleColour(RTheme::Current().FindStyleIndex(QLatin1String(name)))
        .fore;
}

// Rows of the shipped grammars with the shipped syntax files.
struct Rows
{
    RSyntax *html = nullptr;
    RSyntax *js = nullptr;
    RSyntax *css = nullptr;
    RSyntax *cpp = nullptr;
    explicit Rows(SyntaxEnv &env)
    {
        html = env.AddRow(3, QStringLiteral("&HTML"), GrammarLibrary("html"), SyntaxSource("html"),
                          QStringLiteral("html"));
        js = env.AddRow(21, QStringLiteral("&JavaScript"), GrammarLibrary("javascript"),
                        SyntaxSource("javascript"), QStringLiteral("javascript"));
        css = env.AddRow(12, QStringLiteral("&CSS"), GrammarLibrary("css"), SyntaxSource("css"),
                         QStringLiteral("css"));
        cpp = env.AddRow(1, QStringLiteral("&C/C++"), GrammarLibrary("cpp"), SyntaxSource("cpp"),
                         QStringLiteral("cpp"));
    }
};

// The colours of a range from one run of the highlights over the whole
// tree: what painting gives without predicates.
std::vector<RColor> WholeTreeColours(RSyntax *row, RSyntaxBlock *block, Rint64 start, Rint64 n)
{
    std::vector<RColor> out(size_t(n), RColor(-1, -1));
    RReadLocker rowLock(row->GetLock());
    RReadLocker blockLock(&block->Lock);
    RSyntaxQuery *q = row->GetQuery(RSyntax::Highlights);
    TSQueryCursor *cursor = ts_query_cursor_new();
    ts_query_cursor_set_byte_range(cursor, uint32_t(start), uint32_t(start + n));
    ts_query_cursor_exec(cursor, q->Query, ts_tree_root_node(block->Tree));
    TSQueryMatch match;
    uint32_t index = 0;
    while (ts_query_cursor_next_capture(cursor, &match, &index)) {
        const TSQueryCapture &c = match.captures[index];
        const int style = q->GetCaptureStyle(int(c.index));
        if (style < 0)
            continue;
        bool bold = false;
        RColor pair = RTheme::Current().GetStyleColour(style, &bold);
        if (bold && pair.fore != -1)
            pair.fore |= 1 << 24;
        const Rint64 s = std::max<Rint64>(ts_node_start_byte(c.node), start);
        const Rint64 e = std::min<Rint64>(ts_node_end_byte(c.node), start + n);
        for (Rint64 i = s; i < e; ++i)
            RColor::ResolveTheme(out[size_t(i - start)], pair);
    }
    ts_query_cursor_delete(cursor);
    return out;
}

} // namespace

TEST(SyntaxColour, ShippedSyntaxFilesCompileAgainstTheirGrammars)
{
    SyntaxEnv env;
    for (const char *name :
         {"cpp", "javascript", "html", "css", "json", "python", "xml", "syntaxorvo"}) {
        if (!QFileInfo::exists(GrammarLibrary(name))) {
            ADD_FAILURE() << "grammar " << name << " missing: run ./orvo.sh to fetch it";
            continue;
        }
        RSyntax *row = env.AddRow(200, QString::fromLatin1(name), GrammarLibrary(name),
                                  SyntaxSource(name));
        EXPECT_EQ(row->Load(), 0) << name;
        EXPECT_TRUE(Warnings().isEmpty()) << name << ": " << Warnings().join('\n').toStdString();
        RReadLocker lock(row->GetLock());
        for (int kind : {RSyntax::Highlights, RSyntax::Match, RSyntax::Fold}) {
            RSyntaxQuery *q = row->GetQuery(kind);
            EXPECT_TRUE(q && q->Query) << name << " kind " << kind;
        }
    }
}

TEST(SyntaxColour, HtmlWithInjectedScriptEndToEnd)
{
    SKIP_WITHOUT_GRAMMAR("html");
    SKIP_WITHOUT_GRAMMAR("javascript");
    SyntaxEnv env;
    Rows rows(env);
    const QByteArray text = "<p class=a>x</p><script>let v=1;</script>";
    Page page(rows.html, text);
    // A new block has an empty tree: the first paint colours nothing.
    int r = 0;
    for (const RColor &c : page.Colours(&r))
        EXPECT_EQ(c, RColor(-1, -1));
    ASSERT_TRUE(WaitParsed(page.state));
    EXPECT_GE(page.link.finished.load(), 2); // the page, then its script
    const std::vector<RColor> colours = page.Colours(&r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(colours[1].fore, StyleFore("tag.name"));      // p
    const int let = text.indexOf("let");
    EXPECT_EQ(colours[size_t(let)].fore, StyleFore("keyword"));
    EXPECT_EQ(colours[size_t(let + 2)].fore, StyleFore("keyword"));
    EXPECT_EQ(colours[size_t(text.indexOf("1;"))].fore, StyleFore("number"));
}

TEST(SyntaxColour, InjectionNamesAndRegexPredicates)
{
    SKIP_WITHOUT_GRAMMAR("html");
    SKIP_WITHOUT_GRAMMAR("javascript");
    SyntaxEnv env;
    orvotest::TempDir dir;
    Rows rows(env);
    // A language name differing in case injects nothing; a #match? that
    // covers only part of its capture leaves it uncoloured, one that covers
    // all of it colours it.
    orvotest::WriteBytes(dir.file("h.syntaxorvo"),
                         "((tag_name) @keyword.function (#match? @keyword.function \"scr\"))\n"
                         "((tag_name) @string (#match? @string \"p\"))\n"
                         "#section injection\n"
                         "(script_element (raw_text) @injection.content"
                         " (#set! injection.language \"JavaScript\"))\n");
    rows.html->SyntaxFile = dir.file("h.syntaxorvo");
    const QByteArray text = "<p>x</p><script>let v=1;</script>";
    Page page(rows.html, text);
    page.Parse();
    const std::vector<RColor> colours = page.Colours();
    EXPECT_EQ(colours[1].fore, StyleFore("string"));
    EXPECT_EQ(colours[size_t(text.indexOf("script"))].fore, -1);
    EXPECT_EQ(colours[size_t(text.indexOf("let"))].fore, -1);
    EXPECT_TRUE(page.state.GetBlockAt(0)->Children.empty());
}

TEST(SyntaxColour, MatchingBraces)
{
    SKIP_WITHOUT_GRAMMAR("cpp");
    SyntaxEnv env;
    Rows rows(env);
    //                       0123456789012345678901234567
    const QByteArray text = "void f() { if (a) { g(); } }";
    Page page(rows.cpp, text);
    page.Parse();
    struct Case
    {
        Rint64 caret;
        bool withInside;
        Rint64 open, openLength, close, closeLength;
        int inside;
    } cases[] = {
        {9, false, 9, 1, 27, 1, 0},  // on the function's opening brace
        {28, false, 9, 1, 27, 1, 0}, // just after its closing brace
        {17, false, 14, 1, 16, 1, 0}, // just after the condition's ")"
        {18, false, 18, 1, 25, 1, 0}, // on the inner block's "{"
        {20, false, 0, 0, 0, 0, 0},  // inside the inner block, on no brace: nothing shown
        {20, true, 18, 1, 25, 1, 1}, // ... yet the jump finds the pair
    };
    for (const Case &c : cases) {
        Rint64 os = -1, ol = -1, cs = -1, cl = -1;
        int inside = -1;
        EXPECT_EQ(page.state.FindMatchingBraces(c.caret, &os, &ol, &cs, &cl,
                                                c.withInside ? &inside : nullptr),
                  0);
        EXPECT_EQ(ol, c.openLength) << "caret " << c.caret;
        if (c.openLength) {
            EXPECT_EQ(os, c.open) << "caret " << c.caret;
            EXPECT_EQ(cs, c.close) << "caret " << c.caret;
            EXPECT_EQ(cl, c.closeLength) << "caret " << c.caret;
        }
        if (c.withInside)
            EXPECT_EQ(inside, c.inside);
    }
}

TEST(SyntaxColour, ExpandSelectionGrowsByNodesAndPrefersTheInjectedLanguage)
{
    SKIP_WITHOUT_GRAMMAR("cpp");
    SyntaxEnv env;
    Rows rows(env);
    const QByteArray text = "int main() { return value + 1; }";
    Page page(rows.cpp, text);
    page.Parse();
    Rint64 s = text.indexOf("alu");
    Rint64 l = 0;
    ASSERT_EQ(page.state.ExpandSelection(s, l, &s, &l), 1);
    EXPECT_EQ(text.mid(int(s), int(l)), QByteArray("value"));
    ASSERT_EQ(page.state.ExpandSelection(s, l, &s, &l), 1);
    EXPECT_EQ(text.mid(int(s), int(l)), QByteArray("value + 1"));
    // A one-byte token is never selected by itself.
    s = text.indexOf("1;");
    l = 0;
    ASSERT_EQ(page.state.ExpandSelection(s, l, &s, &l), 1);
    EXPECT_EQ(text.mid(int(s), int(l)), QByteArray("value + 1"));

    SKIP_WITHOUT_GRAMMAR("html");
    SKIP_WITHOUT_GRAMMAR("javascript");
    const QByteArray html = "<div><script>let total = f(1);</script></div>";
    Page web(rows.html, html);
    web.Parse();
    s = html.indexOf("otal");
    l = 0;
    ASSERT_EQ(web.state.ExpandSelection(s, l, &s, &l), 1);
    EXPECT_EQ(html.mid(int(s), int(l)), QByteArray("total"));
    ASSERT_EQ(web.state.ExpandSelection(s, l, &s, &l), 1);
    EXPECT_EQ(html.mid(int(s), int(l)), QByteArray("total = f(1)"));
    // Braces inside the script use the script's own match section.
    Rint64 os = 0, ol = 0, cs = 0, cl = 0;
    const Rint64 paren = html.indexOf("(1)");
    ASSERT_EQ(web.state.FindMatchingBraces(paren, &os, &ol, &cs, &cl, nullptr), 0);
    EXPECT_EQ(os, paren);
    EXPECT_EQ(cs, paren + 2);
}

TEST(SyntaxColour, FoldRangesFollowEditsAndRefreshes)
{
    SKIP_WITHOUT_GRAMMAR("cpp");
    SyntaxEnv env;
    Rows rows(env);
    const QByteArray text = "void f() {\n    if (a) {\n        g();\n    }\n}\nint x;\n";
    Page page(rows.cpp, text);
    page.Parse();
    ASSERT_EQ(rows.cpp->Load(), 0);
    int repaints = 0;
    RSyntaxHighlighter folds([&](Rint64, Rint64) { ++repaints; });
    folds.MarkDirty(0, text.size());
    {
        // As the page does: the blocks before the row.
        std::lock_guard<std::recursive_mutex> blocks(page.state.BlocksMutex);
        RReadLocker lock(rows.cpp->GetLock());
        folds.Update(&page.state, rows.cpp->GetQuery(RSyntax::Fold));
    }
    EXPECT_EQ(repaints, 1);
    const Rint64 outer = text.indexOf('{');
    const Rint64 inner = text.indexOf('{', int(outer) + 1);
    using Fold = std::tuple<Rint64, Rint64, int>;
    EXPECT_EQ(FoldsOf(folds),
              (std::vector<Fold>{{outer, text.lastIndexOf('}') + 1 - outer, 0},
                                 {inner, text.indexOf("    }") + 5 - inner, 1}}));
    // Nested folds: outer column first.
    auto indent = [&](Rint64 p) {
        const int lineStart = text.lastIndexOf('\n', int(p) - 1) + 1;
        int col = 0;
        while (text[lineStart + col] == ' ')
            ++col;
        return col;
    };
    uint16_t columns[64];
    ASSERT_EQ(folds.GetFoldColumns(text.indexOf("g();"), columns, 64, indent), 2);
    EXPECT_EQ(columns[0], 0);
    EXPECT_EQ(columns[1], 4);

    // Typing inside the function shifts the later fold and grows the outer
    // one at once, before any refresh.
    folds.OnEdit(RChangeKind::Insert, outer + 2, 10);
    EXPECT_EQ(FoldsOf(folds),
              (std::vector<Fold>{{outer, text.lastIndexOf('}') + 1 - outer + 10, 0},
                                 {inner + 10, text.indexOf("    }") + 5 - inner, 1}}));
    // Deleting a region holding the inner fold whole removes it; a fold that
    // starts inside a deleted region and ends after it starts at the cut.
    folds.OnEdit(RChangeKind::Delete, inner + 5, 40);
    EXPECT_EQ(FoldsOf(folds), (std::vector<Fold>{{outer, inner + 5 - outer, 0}}));
    folds.Clear();
    EXPECT_TRUE(FoldsOf(folds).empty());
}

// A rescan asked for before an edit covers the bytes it was asked for,
// wherever the edit moved them; an edit that removes them leaves nothing
// pending.
TEST(SyntaxColour, APendingRescanMovesWithEdits)
{
    SKIP_WITHOUT_GRAMMAR("cpp");
    SyntaxEnv env;
    Rows rows(env);
    const QByteArray first = "int main() {\n  return 0;\n}\n";
    const QByteArray text = first + "void f() {\n  g();\n}\n";
    Page page(rows.cpp, text);
    page.Parse();
    ASSERT_EQ(rows.cpp->Load(), 0);
    RSyntaxHighlighter folds;
    auto update = [&] {
        std::lock_guard<std::recursive_mutex> blocks(page.state.BlocksMutex);
        RReadLocker lock(rows.cpp->GetLock());
        folds.Update(&page.state, rows.cpp->GetQuery(RSyntax::Fold));
    };
    folds.MarkDirty(0, first.size());
    update();
    using Fold = std::tuple<Rint64, Rint64, int>;
    ASSERT_EQ(FoldsOf(folds), (std::vector<Fold>{{11, 15, 0}}));

    // The second function waits for its rescan while text arrives in front.
    folds.MarkDirty(first.size(), text.size());
    const QByteArray comment = "/*" + QByteArray(60, 'x') + "*/";
    page.doc->InsertBytes(0, comment.size(), comment.constData(), -1, RFile::UndoNone);
    page.state.OnEdit(RChangeKind::Insert, 0, comment.size());
    folds.OnEdit(RChangeKind::Insert, 0, comment.size());
    const Rint64 shift = comment.size();
    EXPECT_EQ(folds.Pending().start, shift + first.size());
    EXPECT_EQ(folds.Pending().end, shift + text.size());
    update();
    EXPECT_FALSE(FoldsPending(folds));
    EXPECT_EQ(FoldsOf(folds), (std::vector<Fold>{{shift + 11, 15, 0},
                                                 {shift + text.indexOf("{\n  g"), 10, 0}}));

    // Inside it grows; a delete over all of it leaves nothing to rescan.
    folds.MarkDirty(10, 20);
    folds.OnEdit(RChangeKind::Insert, 15, 4);
    EXPECT_EQ(folds.Pending().start, 10);
    EXPECT_EQ(folds.Pending().end, 24);
    folds.OnEdit(RChangeKind::Delete, 5, 30);
    EXPECT_FALSE(FoldsPending(folds));
}

TEST(SyntaxColour, RefreshKeepsAFoldOfTheSameExtent)
{
    SKIP_WITHOUT_GRAMMAR("cpp");
    SyntaxEnv env;
    Rows rows(env);
    const QByteArray text = "void f() {\n  g();\n}\nvoid h() {\n}\n";
    Page page(rows.cpp, text);
    page.Parse();
    ASSERT_EQ(rows.cpp->Load(), 0);
    RSyntaxHighlighter folds;
    auto refresh = [&](Rint64 a, Rint64 b) {
        folds.MarkDirty(a, b);
        // As the page does: the blocks before the row.
        std::lock_guard<std::recursive_mutex> blocks(page.state.BlocksMutex);
        RReadLocker lock(rows.cpp->GetLock());
        folds.Update(&page.state, rows.cpp->GetQuery(RSyntax::Fold));
    };
    refresh(0, text.size());
    ASSERT_EQ(FoldsOf(folds).size(), 2u);
    RSyntaxRange *first = folds.Ranges[0];
    RSyntaxRange *second = folds.Ranges[1];
    refresh(0, text.size());
    EXPECT_EQ(folds.Ranges[0], first);
    EXPECT_EQ(folds.Ranges[1], second);
    // A different extent replaces it.
    page.doc->InsertBytes(text.indexOf("g();"), 3, "x;\n", -1, RFile::UndoNone);
    page.state.OnEdit(RChangeKind::Insert, text.indexOf("g();"), 3);
    folds.OnEdit(RChangeKind::Insert, text.indexOf("g();"), 3);
    ASSERT_TRUE(WaitParsed(page.state));
    refresh(0, text.size() + 3);
    EXPECT_EQ(folds.Ranges[1], second); // moved by the edit, same extent
    EXPECT_EQ(std::get<1>(FoldsOf(folds)[0]), text.indexOf('}') + 1 - text.indexOf('{') + 3);
}

TEST(SyntaxColour, DumpEscapesTokensAndWritesInjections)
{
    SKIP_WITHOUT_GRAMMAR("cpp");
    SyntaxEnv env;
    orvotest::TempDir dir;
    Rows rows(env);
    Page page(rows.cpp, "#define A 1\nchar *s = \"q\";\n");
    page.Parse();
    ASSERT_EQ(page.state.DumpTree(dir.file("tree.txt"), 0, 0), 0);
    const QByteArray tree = orvotest::ReadBytes(dir.file("tree.txt"));
    EXPECT_TRUE(tree.startsWith("(translation_unit [0 27]\n  (preproc_def [0 12]"))
        << tree.constData();
    EXPECT_TRUE(tree.contains("\"\\\"\" [22 23]")) << tree.constData();
    EXPECT_TRUE(tree.contains("\";\" [25 26]))")) << tree.constData();
    // The file is made afresh, never written through an existing name.
    EXPECT_EQ(page.state.DumpTree(dir.file("tree.txt"), 0, 0), -1);

    SKIP_WITHOUT_GRAMMAR("html");
    SKIP_WITHOUT_GRAMMAR("javascript");
    Page web(rows.html, "<script>let a;</script><script>b</script>");
    web.Parse();
    ASSERT_EQ(web.state.DumpTree(dir.file("web.txt"), 0, 0), 0);
    const QByteArray html = orvotest::ReadBytes(dir.file("web.txt"));
    EXPECT_TRUE(html.contains("\n\nInjection JavaScript:(8,14) (31,32) \n(program"))
        << html.constData();
    // A selection's range dumps the nodes that overlap it, in document offsets.
    ASSERT_EQ(web.state.DumpTree(dir.file("part.txt"), 31, 1), 0);
    const QByteArray part = orvotest::ReadBytes(dir.file("part.txt"));
    EXPECT_FALSE(part.contains("[8 14]")) << part.constData();
    EXPECT_TRUE(part.contains("(identifier [31 32])")) << part.constData();
}

// Long lists (top-level functions, a big JSON array) in texts that end
// unfinished, as a block cut from a large file does: painted a list entry
// at a time, they keep the colours of one run over the whole tree.
TEST(SyntaxColour, WideTreesCutMidwayKeepTheirColours)
{
    SKIP_WITHOUT_GRAMMAR("cpp");
    SKIP_WITHOUT_GRAMMAR("json");
    SyntaxEnv env;
    Rows rows(env);
    RSyntax *json = env.AddRow(22, QStringLiteral("&JSON"), GrammarLibrary("json"),
                               SyntaxSource("json"));
    QByteArray code;
    for (int i = 0; i < 400; ++i)
        code += "struct S" + QByteArray::number(i) + " { int a; }; // s\nint f" +
                QByteArray::number(i) + "(int n) { return g(n, \"x\", 42); }\n";
    code += "int last(int n) {\n    // unfinished";
    QByteArray array = "[";
    for (int i = 0; i < 600; ++i)
        array += "{\"k" + QByteArray::number(i) + "\": [1, true, null, \"v\"]},\n";
    array += "{\"open\": ";
    // A wide list that is whole, inside one that is cut.
    QByteArray nested = "[[";
    for (int i = 0; i < 900; ++i)
        nested += QByteArray::number(i) + ", \"s\", ";
    nested += "null],\n" + array.mid(1);
    const struct
    {
        RSyntax *row;
        QByteArray text;
    } cases[] = {{rows.cpp, code}, {json, array}, {json, nested}};
    for (const auto &c : cases) {
        Page page(c.row, c.text);
        page.Parse();
        RSyntaxBlock *block = page.state.GetBlockAt(0);
        ASSERT_EQ(block->Start.load(), 0);
        ASSERT_EQ(block->Length.load(), c.text.size());
        ASSERT_TRUE(ts_node_has_error(ts_tree_root_node(block->Tree)));
        const Rint64 n = 700;
        for (Rint64 start : {Rint64(0), Rint64(c.text.size() / 3), Rint64(c.text.size() - n)}) {
            std::vector<RColor> got(size_t(n), RColor(-1, -1));
            ASSERT_EQ(page.state.ColourRange(
                          start, n, reinterpret_cast<const uint8_t *>(c.text.constData() + start),
                          got.data()),
                      0);
            const std::vector<RColor> want = WholeTreeColours(c.row, block, start, n);
            int coloured = 0;
            for (Rint64 i = 0; i < n; ++i) {
                ASSERT_EQ(got[size_t(i)].fore, want[size_t(i)].fore)
                    << c.row->MenuText.toStdString() << " at " << start + i;
                coloured += got[size_t(i)].fore != -1;
            }
            EXPECT_GT(coloured, n / 4) << start;
        }
    }
}

namespace {

// The section's captures of one style from one query over the whole tree.
std::vector<std::pair<Rint64, Rint64>> WholeTreeCaptures(RSyntax *row, int kind,
                                                         RSyntaxBlock *block, int style)
{
    std::vector<std::pair<Rint64, Rint64>> out;
    RReadLocker rowLock(row->GetLock());
    RReadLocker blockLock(&block->Lock);
    RSyntaxQuery *q = row->GetQuery(kind);
    TSQueryCursor *cursor = ts_query_cursor_new();
    ts_query_cursor_exec(cursor, q->Query, ts_tree_root_node(block->Tree));
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor, &match))
        for (uint16_t c = 0; c < match.capture_count; ++c)
            if (q->GetCaptureStyle(int(match.captures[c].index)) == style) {
                const TSNode n = match.captures[c].node;
                out.emplace_back(ts_node_start_byte(n), ts_node_end_byte(n) - ts_node_start_byte(n));
            }
    ts_query_cursor_delete(cursor);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

} // namespace

// Braces, folds, selection and the injection scan over lists of hundreds of
// items: cut midway they are queried child by child, whole they keep the
// list's own brace pair and fold; either way as one query over the tree.
TEST(SyntaxColour, WideTreesKeepBracesFoldsSelectionAndInjections)
{
    SKIP_WITHOUT_GRAMMAR("cpp");
    SKIP_WITHOUT_GRAMMAR("json");
    SKIP_WITHOUT_GRAMMAR("html");
    SKIP_WITHOUT_GRAMMAR("javascript");
    SyntaxEnv env;
    Rows rows(env);
    RSyntax *json = env.AddRow(22, QStringLiteral("&JSON"), GrammarLibrary("json"),
                               SyntaxSource("json"));
    QByteArray code;
    for (int i = 0; i < 400; ++i)
        code += "int f" + QByteArray::number(i) + "(int n) { if (n) { return g(n, 42); } }\n";
    const QByteArray cut = code + "int last(int n) {\n    // unfinished";
    QByteArray array = "[";
    for (int i = 0; i < 600; ++i)
        array += "{\"k" + QByteArray::number(i) + "\": [1, true]},\n";
    const QByteArray closed = array + "{}]";
    const QByteArray open = array + "{\"open\": ";
    const struct
    {
        RSyntax *row;
        QByteArray text;
        const char *opener;
        bool broken;
    } cases[] = {{rows.cpp, cut, "{ if", true},
                 {json, open, "{\"k", true},
                 {json, closed, "[", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.right(20).toStdString());
        Page page(c.row, c.text);
        page.Parse();
        RSyntaxBlock *block = page.state.GetBlockAt(0);
        ASSERT_EQ(ts_node_has_error(ts_tree_root_node(block->Tree)), c.broken);

        // Folds: the same ranges as one query over the whole tree.
        RSyntaxHighlighter folds;
        folds.MarkDirty(0, c.text.size());
        {
            // As the page does: the blocks before the row.
            std::lock_guard<std::recursive_mutex> blocks(page.state.BlocksMutex);
            RReadLocker lock(c.row->GetLock());
            folds.Update(&page.state, c.row->GetQuery(RSyntax::Fold));
        }
        std::vector<std::pair<Rint64, Rint64>> got;
        for (const auto &f : FoldsOf(folds))
            got.emplace_back(std::get<0>(f), std::get<1>(f));
        std::sort(got.begin(), got.end());
        const auto want = WholeTreeCaptures(c.row, RSyntax::Fold, block, SyntaxStyleFold);
        EXPECT_GT(want.size(), 300u);
        EXPECT_EQ(got, want);

        // Braces and selection near the start, the middle and the end.
        const auto pairs = WholeTreeCaptures(c.row, RSyntax::Match, block, SyntaxStyleMatch);
        for (const qsizetype from : {qsizetype(0), c.text.size() / 2, c.text.size() - 400}) {
            const Rint64 open = c.text.indexOf(c.opener, from);
            ASSERT_GE(open, 0);
            // The innermost pair starting at the brace is the one shown.
            Rint64 close = -1;
            for (const auto &p : pairs)
                if (p.first == open)
                    close = p.first + p.second - 1;
            ASSERT_GT(close, open);
            Rint64 os = -1, ol = -1, cs = -1, cl = -1;
            ASSERT_EQ(page.state.FindMatchingBraces(open, &os, &ol, &cs, &cl, nullptr), 0);
            EXPECT_EQ(os, open);
            EXPECT_EQ(ol, 1);
            EXPECT_EQ(cs, close);

            const Rint64 at = c.text.indexOf(c.row == json ? "true" : "42", from) + 1;
            Rint64 s = 0, l = 0;
            ASSERT_EQ(page.state.ExpandSelection(at, 0, &s, &l), 1);
            TSNode node = ts_node_descendant_for_byte_range(ts_tree_root_node(block->Tree),
                                                            uint32_t(at), uint32_t(at));
            while (ts_node_end_byte(node) - ts_node_start_byte(node) <= 1)
                node = ts_node_parent(node);
            EXPECT_EQ(s, ts_node_start_byte(node));
            EXPECT_EQ(l, ts_node_end_byte(node) - ts_node_start_byte(node));
        }
    }

    // The injection scan of an html page cut midway finds every script.
    QByteArray html;
    std::vector<std::pair<uint32_t, uint32_t>> scripts;
    for (int i = 0; i < 300; ++i) {
        html += "<p>a</p><script>";
        const uint32_t s = uint32_t(html.size());
        html += "let v" + QByteArray::number(i) + " = 1;";
        scripts.emplace_back(s, uint32_t(html.size()));
        html += "</script>\n";
    }
    html += "<div><p";
    Page web(rows.html, html);
    web.Parse();
    RSyntaxBlock *block = web.state.GetBlockAt(0);
    ASSERT_TRUE(ts_node_has_error(ts_tree_root_node(block->Tree)));
    ASSERT_EQ(block->Children.size(), 1u);
    uint32_t count = 0;
    const TSRange *ranges = ts_parser_included_ranges(block->Children[0]->Parser, &count);
    std::vector<std::pair<uint32_t, uint32_t>> got;
    for (uint32_t i = 0; i < count; ++i)
        got.emplace_back(ranges[i].start_byte, ranges[i].end_byte);
    EXPECT_EQ(got, scripts);
}
