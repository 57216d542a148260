/*
 * Answers a page's syntax calls without parsing anything. The support checks are process-wide
 * switches that count only for a non-null syntax. The parse and highlight states keep their
 * bindings, count tree and refresh calls and log edits under a mutex. They answer queries from
 * maps filled in advance, and no match means false.
 */
#include "page/RSyntaxStandIn.h"

bool RSyntaxSupport::braces = true;
bool RSyntaxSupport::highlighting = true;
bool RSyntaxSupport::definitions = true;

bool RSyntaxSupport::HasBraces(const RSyntax *syntax)
{
    // A null syntax gives false whatever the switch; the same rule holds for the two checks below.
    return syntax && braces;
}

bool RSyntaxSupport::HasHighlighting(const RSyntax *syntax)
{
    return syntax && highlighting;
}

bool RSyntaxSupport::HasDefinitions(const RSyntax *syntax)
{
    return syntax && definitions;
}

void RSyntaxSupport::GetCommentMarkers(const RSyntax *, QString *line, QString *blockStart,
                                       QString *blockEnd)
{
    // All three outputs are cleared, so every syntax reports no comment markers; the pointers must
    // be non-null.
    line->clear();
    blockStart->clear();
    blockEnd->clear();
}

void RSyntaxParseState::Bind(RSyntax *s, RFile *d, TFormEdit *p)
{
    syntax = s;
    document = d;
    page = p;
}

void RSyntaxParseState::RepointTrees()
{
    ++repoints;
}

void RSyntaxParseState::DropTrees()
{
    ++drops;
}

void RSyntaxParseState::OnEdit(int kind, Rint64 position, Rint64 length)
{
    std::lock_guard<std::mutex> guard(recordMutex);
    edits.emplace_back(kind, position, length);
}

int RSyntaxParseState::GetSyntaxTreeText(QString *out, int, int)
{
    if (out)
        *out = treeText;
    return 0;
}

bool RSyntaxParseState::GetBraces(Rint64 position, qint64 *start1, qint64 *size1, qint64 *start2,
                                  qint64 *size2, int *kind)
{
    // Each query is logged, even one that finds no answer.
    braceQueries.push_back(position);
    const auto it = braces.find(position);
    if (it == braces.end())
        return false;
    // Any out pointer may be null; only the non-null ones receive their field.
    const auto &[s1, n1, s2, n2, k] = it->second;
    if (start1)
        *start1 = s1;
    if (size1)
        *size1 = n1;
    if (start2)
        *start2 = s2;
    if (size2)
        *size2 = n2;
    if (kind)
        *kind = k;
    return true;
}

bool RSyntaxParseState::ExpandSelection(Rint64 start, Rint64 length, Rint64 *newStart,
                                        Rint64 *newLength)
{
    // Keys must match exactly: an answer stored for {10, 4} is not found for {10, 5}.
    const auto it = enclosing.find({start, length});
    if (it == enclosing.end())
        return false;
    *newStart = it->second.first;
    *newLength = it->second.second;
    return true;
}

void RSyntaxHighlighter::OnEdit(int k, Rint64 position, Rint64 length)
{
    std::lock_guard<std::mutex> guard(recordMutex);
    edits.emplace_back(k, position, length);
}

bool RSyntaxHighlighter::FindTarget(Rint64 position, int which, Rint64 *start, Rint64 *length)
{
    const auto it = targets.find({position, which});
    if (it == targets.end())
        return false;
    *start = it->second.first;
    *length = it->second.second;
    return true;
}
