#pragma once
// What the search benchmarks set up alike: the application object with the
// benchmark settings, and the replace all they time.
#include "base/threads/RProgress.h"
#include "document/RFile.h"
#include "search/RFind.h"

#include "BenchSettings.h"

#include <QCoreApplication>
#include <QString>

namespace orvobench {

inline void SearchBenchInit()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    static int argc = 1;
    static char name[] = "bench_search";
    static char *argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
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
