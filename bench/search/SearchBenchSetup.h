#pragma once
// What the search benchmarks set up alike: the application object with the
// benchmark settings, and the replace all they time.
#include "base/threads/RProgress.h"
#include "document/RFile.h"
#include "search/RFind.h"

#include "BenchSettings.h"
#include "BenchWidgets.h"

#include <QString>

namespace orvobench {

inline void SearchBenchInit()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The widget application: the result panels of the same executable
    // make actions and windows, which a bare core application cannot hold.
    WidgetApp();
    RProgress::CreateAll();
    BenchSettings();
}

// Every "QQQQ" of a document, matched by case, replaced with a given text
// under the document's undo log.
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
