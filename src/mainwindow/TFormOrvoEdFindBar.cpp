// The find bar in the main window: where it is placed, what it asks of the
// window (result sets, panels, boxes), and the threads it listens to.
#include "mainwindow/TFormOrvoEd.h"

#include "base/threads/RMessages.h"
#include "base/threads/RThread.h"
#include "find/TFormFindBar.h"
#include "find/TFormOutputFindInFiles.h"
#include "find/TFormOutputFind.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"
#include "search/RFindHost.h"
#include "search/RFindRanges.h"
#include "widgets/RTabWidgetStack.h"
#include "widgets/TFormAsk.h"

#include <QApplication>
#include <QBoxLayout>
#include <QThread>

#include <memory>

namespace {
// Implements RFindBarHost for the find bar by forwarding each request to the TFormOrvoEd it was
// made for. The one instance lives in gWindowFindBarHost and is registered through
// TFormFindBar::SetHost.
class RWindowFindBarHost : public RFindBarHost
{
public:
    explicit RWindowFindBarHost(TFormOrvoEd *w) : window(w) {}
    TFormOrvoEd *window;
    // Used only while no Find in Files panel exists (the panel owns the sets).
    std::unique_ptr<RFindRanges> filesSets[2];

    // Shows the bar through the window's tab-group toolbar slot. When the bar's parent is laid out
    // by a QBoxLayout, the bar is then moved to the first slot (above) or the last slot; any other
    // layout leaves it where the toolbar put it.
    void PlaceBar(QWidget *bar, bool above) override
    {
        window->ShowTabGroupToolbar(bar);
        auto *box = bar->parentWidget()
                        ? qobject_cast<QBoxLayout *>(bar->parentWidget()->layout())
                        : nullptr;
        if (!box)
            return;
        const int at = box->indexOf(bar);
        // The target index is taken before removal. Example: a box of 3 with the bar at 0 and
        // above false gives want 2; the bar is removed, count() drops to 2, and inserting at 2
        // makes it last again.
        const int want = above ? 0 : box->count() - 1;
        if (at >= 0 && at != want) {
            box->removeWidget(bar);
            box->insertWidget(above ? 0 : box->count(), bar);
        }
    }
    // Index 0 holds the full results and index 1 the count-only set. The panel's set wins whenever
    // the panel is docked. The fallback sets are made on first use and kept for the host's
    // lifetime, so repeated calls return the same pointer.
    RFindRanges *FindInFilesResults(bool count) override
    {
        if (RFindRanges *set = window->GetFindInFilesResults(count ? 1 : 0))
            return set;
        std::unique_ptr<RFindRanges> &set = filesSets[count ? 1 : 0];
        if (!set)
            set = std::make_unique<RFindRanges>();
        return set.get();
    }
    // With a docked panel, clearing the full results goes through the window, which stops the
    // search, clears the set and resets the page indexes. Otherwise the files search is cancelled
    // first so it cannot refill the set while it is cleared. Page indexes are reset only for the
    // full results, never for the count set.
    void ClearFindInFilesResults(bool count) override
    {
        if (!count && window->OutputFindInFilesPanel()) {
            window->ClearFindInFilesResults(0);
            return;
        }
        if (TFormFindBar *bar = window->FindBar())
            bar->CancelFilesSearch();
        RFindRanges *set = FindInFilesResults(count);
        if (!count && gEditorList)
            for (int i = 0; i < gEditorList->GetCount(); ++i)
                gEditorList->At<TFormEdit>(i)->ClearFindInFilesIndex();
        set->Clear();
    }
    // Panel 2 is Find in Files and any other number means Find Results. Either may be null while
    // that panel is not docked in its dock.
    RFindOutputPanel *Panel(int panel) const
    {
        if (panel == 2)
            return window->OutputFindInFilesPanel();
        return window->OutputFindPanel();
    }
    void RefreshPanel(int panel) override
    {
        if (RFindOutputPanel *p = Panel(panel))
            p->RefreshResults();
    }
    void FocusPanelGrid(int panel) override
    {
        if (RFindOutputPanel *p = Panel(panel))
            p->FocusGrid();
    }
    // Only the current editor moves the panel, so hits in a background page leave the grid as it
    // is.
    void ShowHitPosition(TFormEdit *page) override
    {
        TFormOutputFind *p = window->OutputFindPanel();
        if (p && page == gCurrentEditor)
            p->ShowCaretPosition();
    }
    void SelectHitAt(TFormEdit *page) override
    {
        TFormOutputFind *p = window->OutputFindPanel();
        if (p && page && page == gCurrentEditor)
            p->SelectHitAt(page->GetCursorPosition());
    }
    void UpdateFindActions() override { window->UpdateFindActions(); }
    bool IsProjectOpen() override { return RFindHost::Get()->CurrentProject() != nullptr; }
    // Returns result unchanged when the view is the page's own results grid or the page is
    // current; otherwise it returns -1 and highlights nothing. An incremental hit is highlighted
    // without taking focus. A final hit also activates and focuses the view.
    int ShowVariableResult(TFormEdit *page, int result, bool incremental) override
    {
        RTemplateView *view = window->FindInResultsView(page);
        const bool own = page && view && view == qobject_cast<RTemplateView *>(page->GridAuto);
        const int n = own || page == gCurrentEditor ? result : -1;
        if (view && n >= 0)
            view->HighlightFoundNode(page, incremental ? 1 : 0);
        if (view && !incremental && n >= 0) {
            view->activateWindow();
            view->setFocus(Qt::OtherFocusReason);
        }
        return n;
    }
    void ReportError(const QString &text) override { TFormOrvoEd::ReportError(text); }
    void ReportInfo(const QString &text) override { TFormOrvoEd::ReportInfo(text); }
    // The test hook answers in place of the dialog. The dialog returns 0 for Continue and 1 for
    // Cancel.
    int AskContinue(const QString &text, const QString &checkText, int *checked) override
    {
        if (TFormOrvoEd::QuestionHook)
            return TFormOrvoEd::QuestionHook(text, checked);
        return ShowAskMessage(4, text, checkText, checked, QStringLiteral("C&ontinue"), 0,
                              QStringLiteral("&Cancel"), 1);
    }
    void RunFindCommand() override { window->on_ActionSearchFind_triggered(); }
    void RepaintWindow() override { window->update(); }
};

std::unique_ptr<RWindowFindBarHost> gWindowFindBarHost;
} // namespace

// Makes the bar on first use. If the host is missing or belongs to another window, it is rebuilt
// and registered before the bar is constructed.
TFormFindBar *TFormOrvoEd::EnsureFindBar()
{
    if (m_findBar)
        return m_findBar;
    if (!gWindowFindBarHost || gWindowFindBarHost->window != this) {
        gWindowFindBarHost = std::make_unique<RWindowFindBarHost>(this);
        TFormFindBar::SetHost(gWindowFindBarHost.get());
    }
    m_findBar = new TFormFindBar(this);
    connect(m_findBar, &TFormFindBar::ShowOutput, this, &TFormOrvoEd::On_ShowOutput);
    m_findBar->ApplyThemeColors();
    return m_findBar;
}

// A null window removes both hooks and drops the host. A real window installs a hook that stops a
// running files search and a hook that wires each new find thread to a bar.
void TFormOrvoEd::InstallFindBar(TFormOrvoEd *window)
{
    if (!window) {
        RThreadFind::SetCreatedHook(nullptr);
        TFormFindBar::SetHost(nullptr);
        gWindowFindBarHost.reset();
        StopFindInFilesHook = nullptr;
        return;
    }
    // Clearing the Find in Files results stops a search that fills them.
    StopFindInFilesHook = [window] {
        if (TFormFindBar *bar = window->FindBar())
            bar->CancelFilesSearch();
    };
    RThreadFind::SetCreatedHook([window](RThreadFind *thread) {
        // Widgets are made on the GUI thread only; a thread made elsewhere
        // reports to a bar that exists already.
        if (QThread::currentThread() == qApp->thread())
            window->EnsureFindBar()->ConnectThread(thread);
        else if (TFormFindBar *bar = TFormFindBar::Get())
            bar->ConnectThread(thread);
    });
}

// Calling this creates the bar if needed. A hidden bar allows Replace Again only when its last run
// was a replace.
bool TFormOrvoEd::CanReplaceAgain()
{
    TFormFindBar *bar = EnsureFindBar();
    if (!bar->isVisible())
        return bar->HasLastFind() && bar->LastWasReplace();
    // A shown bar replaces with what it holds, in find mode too. There the
    // replace box is hidden: one never filled and no replace run yet opens
    // the replace mode rather than replacing the hit with nothing.
    if (bar->Mode() == 1 || bar->Mode() == 3)
        return true;
    return !bar->EditReplaceValue->text().isEmpty() || bar->LastWasReplace();
}

void TFormOrvoEd::on_ActionSearchCount_triggered(bool)
{
    EnsureFindBar()->Count();
}

// The value and flags come from the bar's current find.
void TFormOrvoEd::on_ActionViewHighlightAdd_triggered(bool)
{
    int valid = 0, flags = 0;
    const QString value = EnsureFindBar()->GetHighlightValue(&valid, &flags);
    // A variable find has no bytes to highlight.
    if (!valid) {
        ShowStatusMessage(QStringLiteral("A variable find cannot be added as a highlight."));
        return;
    }
    ShowOptions(14, QString(), value, flags);
}
