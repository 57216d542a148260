/*
 * Finds a pattern in a variable's text, optionally as a whole word, and counts exact full-text
 * matches.
 */
#include "lang/builtins/RVariableFind.h"

bool MatchVariableText(const QString &text, const QString &pattern, bool matchCase,
                       bool wholeWord, int *fullMatches)
{
    if (pattern.isEmpty())
        return false;
    const Qt::CaseSensitivity cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Full matches are counted before and apart from the search, even with wholeWord.
    if (fullMatches && text.size() == pattern.size() && text.compare(pattern, cs) == 0)
        ++*fullMatches;
    const qsizetype length = pattern.size();
    for (qsizetype at = text.indexOf(pattern, 0, cs); at >= 0;
         at = text.indexOf(pattern, at + 1, cs)) {
        if (!wholeWord)
            return true;
        const qsizetype end = at + length;
        // In "file size", the match at 5 has a space before it and the text's end after it, so it
        // counts.
        const bool startOk = at == 0 || text[at - 1].category() != pattern[0].category();
        const bool endOk =
            end >= text.size() || text[end].category() != pattern[length - 1].category();
        if (startOk && endOk)
            return true;
    }
    return false;
}
