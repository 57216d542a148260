#pragma once
// Stand-in for the syntax engine's per-page objects (the parse state and
// the highlight and definition states) until the tree-sitter engine lands.
// It parses nothing: it records what the page asks of it (bindings, edits,
// dropped trees, refreshes, dirty ranges, brace and definition queries) and
// answers queries from tables a test fills. The page uses only the calls
// the real objects will offer.
#include "base/Types.h"

#include <QString>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

class RFile;
class RSyntax;
class TFormEdit;

// What a syntax row supports once its grammar is loaded; the stand-in
// answers for every row alike.
struct RSyntaxSupport
{
    static bool HasBraces(const RSyntax *syntax);
    static bool HasHighlighting(const RSyntax *syntax);
    static bool HasDefinitions(const RSyntax *syntax);
    // The three comment markers of the syntax itself (empty for all).
    static void GetCommentMarkers(const RSyntax *syntax, QString *line, QString *blockStart,
                                  QString *blockEnd);
    static bool braces;
    static bool highlighting;
    static bool definitions;
};

class RSyntaxParseState
{
public:
    RSyntaxParseState() = default;
    void Bind(RSyntax *syntax, RFile *document, TFormEdit *page);
    // Points the trees it holds at the syntax's grammar.
    void RepointTrees();
    // Drops every tree (withdrawing queued parse jobs).
    void DropTrees();
    void OnEdit(int kind, Rint64 position, Rint64 length);
    int GetSyntaxTreeText(QString *out, int first, int second);
    // The braces around a position: (start, size) of both; false when none.
    bool GetBraces(Rint64 position, qint64 *start1, qint64 *size1, qint64 *start2, qint64 *size2,
                   int *kind);
    // The next enclosing node around a selection; false when none.
    bool ExpandSelection(Rint64 start, Rint64 length, Rint64 *newStart, Rint64 *newLength);

    RSyntax *syntax = nullptr;
    RFile *document = nullptr;
    TFormEdit *page = nullptr;
    int repoints = 0;
    int drops = 0;
    std::vector<std::tuple<int, Rint64, Rint64>> edits;
    std::vector<Rint64> braceQueries;
    // Answers: position -> {start1, size1, start2, size2, kind}.
    std::map<Rint64, std::tuple<Rint64, Rint64, Rint64, Rint64, int>> braces;
    // Answers: {start, length} -> {start, length}.
    std::map<std::pair<Rint64, Rint64>, std::pair<Rint64, Rint64>> enclosing;
    QString treeText = QStringLiteral("(document)");
    std::mutex recordMutex; // edits arrive on the editing thread
};

class RSyntaxHighlighter
{
public:
    // kind 1 highlight ranges, 0 definitions and declarations.
    explicit RSyntaxHighlighter(int kind) : kind(kind) {}
    void Refresh() { ++refreshes; }
    void MarkDirty(Rint64 start, Rint64 end)
    {
        std::lock_guard<std::mutex> guard(recordMutex);
        dirty.emplace_back(start, end);
    }
    void OnEdit(int kind, Rint64 position, Rint64 length);
    // The definition (1) or declaration (0) for a position; false when none.
    bool FindTarget(Rint64 position, int which, Rint64 *start, Rint64 *length);

    const int kind;
    int refreshes = 0;
    std::vector<std::pair<Rint64, Rint64>> dirty;
    std::vector<std::tuple<int, Rint64, Rint64>> edits;
    // Answers: {position, which} -> {start, length}.
    std::map<std::pair<Rint64, int>, std::pair<Rint64, Rint64>> targets;
    std::mutex recordMutex; // edits arrive on the editing thread
};
