#pragma once
// The replace all the search benchmarks time: every "QQQQ" of a document,
// matched by case, replaced with a given text under the document's undo log.
#include "document/RFile.h"
#include "search/RFind.h"

#include <QString>

namespace orvobench {

struct QuadReplace
{
    RFindFilePage page;
    RFind find;

    QuadReplace(RFile *doc, const QString &with) : page(doc)
    {
        doc->EnsureUndoLog();
        RFindSettings s(1);
        s.MatchCase = 1;
        find.SetupReplace(&page, s, QStringLiteral("QQQQ"), nullptr, 0, FIND_TEXT, 0, 1, 0, 0,
                          FIND_TEXT, with, nullptr, 0);
    }
};

} // namespace orvobench
