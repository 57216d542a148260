// Finding in template results and locating variables by position.
#include "mainwindow/TFormOrvoEd.h"

#include "base/threads/RThread.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"

RTemplateView *TFormOrvoEd::FindInResultsView(TFormEdit *page) const
{
    // The page's own grid while it shows results, else the panel's.
    if (page) {
        auto *grid = qobject_cast<RTemplateView *>(page->GridAuto);
        if (grid && grid->Results())
            return grid;
    }
    return VariablesResultsView();
}

void TFormOrvoEd::InstallFindInResults(TFormOrvoEd *window)
{
    if (!window) {
        RThreadFind::SetVariablesSearch(nullptr);
        return;
    }
    // Runs on the find worker: only reads which grid to search.
    RThreadFind::SetVariablesSearch([window](RThreadFind *thread, TFormEdit *page, int mode) {
        return RTemplateView::RunFindJob(window->FindInResultsView(page), thread, mode);
    });
}
