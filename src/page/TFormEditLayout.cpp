// The page's two splitters: split view above the main area, results area
// below or beside the editors. Sizes that need the real widget size wait
// for the first show.
#include "page/TFormEdit.h"

#include "config/RFileInterface.h"
#include "editor/REditOrvo.h"
#include "editor/RScrollAreaOrvo.h"
#include "page/RPageHost.h"
#include "page/RResultsGrid.h"
#include "widgets/RSplitter.h"

#include <QFrame>
#include <QSet>
#include <QShowEvent>

namespace {

// Index of the interface's ratio for each results kind (no results, plain
// template results, results of a template with a realtime line function):
// the stored record keeps the plain kind first.
const int kRatioIndex[3] = {1, 0, 2};

} // namespace

// Returns the index into splitterFractions for the page's current results state. For example,
// template results with a realtime line give 2, and plain results give 0.
int TFormEdit::ResultsKind() const
{
    if (!templateResults)
        return kRatioIndex[0];
    return realtimeLine != -1 ? kRatioIndex[2] : kRatioIndex[1];
}

// Replays, on the first show only, the sizes deferred until the widget had a real size: the
// results ratio, the calculator bar and the mini map widths.
void TFormEdit::showEvent(QShowEvent *event)
{
    REditPage::showEvent(event);
    if (!layoutDeferred)
        return;
    layoutDeferred = 0;
    SetResultsRatio(deferredResultsRatio);
    FitCalculatorBar();
    if (fileInterface) {
        ApplyMiniMapToArea(ScrollArea, deferredMiniMapWidth);
        ApplyMiniMapToArea(ScrollAreaTop, deferredMiniMapWidth);
    }
    UpdateSplitState();
}

// Sets the results pane to ratio of the splitter's total. Ratios above 0.98 become 1. For example,
// total 600 with ratio 0.25 gives sizes {450, 150}. The function returns 1 when the sizes changed,
// and 0 when it deferred or the results pane already had that size.
int TFormEdit::SetResultsRatio(float ratio)
{
    if (layoutDeferred) {
        deferredResultsRatio = ratio;
        return 0;
    }
    QList<int> sizes = SplitterBottom->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    if (ratio > 0.98f)
        ratio = 1.0f;
    const int d = int(double(total) * double(ratio));
    if (d > 0)
        ScrollAreaBottom->show();
    if (d == sizes.value(1))
        return 0;
    SplitterBottom->setSizes({total - d, d});
    return 1;
}

// Calculator pages never store a ratio. A total of 0 is treated as 1 so the division stays
// defined, which stores 0.
void TFormEdit::StoreResultsRatio()
{
    if (!fileInterface || calculator)
        return;
    QList<int> sizes = SplitterBottom->sizes();
    int total = sizes.value(0) + sizes.value(1);
    if (total == 0)
        total = 1;
    fileInterface->splitterFractions[ResultsKind()] = float(sizes.value(1)) / float(total);
}

void TFormEdit::ApplyResultsPosition()
{
    const Qt::Orientation want = ResultsPositionSetting() == 1 ? Qt::Horizontal : Qt::Vertical;
    if (SplitterBottom->orientation() != want)
        SplitterBottom->setOrientation(want);
}

// If the main pane is collapsed while the top pane has room, the two are swapped so the main view
// takes the space. Visibility then follows pane sizes. When the split view appears or disappears,
// the interface is reapplied, because the main ruler's visibility depends on it, and the two views
// are linked or unlinked.
void TFormEdit::UpdateSplitState()
{
    ApplyResultsPosition();
    QList<int> top = SplitterTop->sizes();
    if (top.value(0) > 0 && top.value(1) == 0) {
        top = {0, top.value(0)};
        SplitterTop->setSizes(top);
    }
    ScrollAreaTop->setVisible(top.value(0) != 0);
    ScrollAreaBottom->setVisible(SplitterBottom->sizes().value(1) != 0);
    ScrollArea->UpdateSplitterButtons();
    const int shown = ScrollAreaTop->isHidden() ? 0 : 1;
    if (shown != splitViewShown) {
        splitViewShown = shown;
        ApplyInterface(false);
        MainView()->SetLinkedView(shown ? SplitView() : nullptr);
        SplitView()->SetLinkedView(shown ? MainView() : nullptr);
    }
    RPageHost *host = RPageHost::Get();
    if (host->CurrentPage() == this &&
        host->IsTemplateResultsChecked() != IsTemplateResultsVisible(true))
        host->UpdateMenus(this);
}

// Panes 2 and 3 collapse the results area, and only pane 2 refreshes the menu checks. Panes 0 and
// 1 collapse a top pane. When both sides would end at 0, the remaining side gets the page's
// height.
void TFormEdit::CollapseSplitterPane(int pane)
{
    if (pane == 2 || pane == 3) {
        QList<int> s = SplitterBottom->sizes();
        s[1] = 0;
        if (s[0] == 0)
            s[0] = height();
        SplitterBottom->setSizes(s);
        if (pane == 2)
            RPageHost::Get()->UpdateViewMenuChecks(this);
    } else if (pane == 0 || pane == 1) {
        QList<int> s = SplitterTop->sizes();
        s[pane] = 0;
        if (s[0] == 0 && s[1] == 0)
            s[1] = height();
        SplitterTop->setSizes(s);
    }
}

void TFormEdit::ToggleSplitView()
{
    if (IsSplitViewShown()) {
        CollapseSplitterPane(0);
    } else {
        ScrollAreaTop->show();
        // The main pane's current size is halved between the split view and the main view.
        const int half = SplitterTop->sizes().value(1) / 2;
        SplitterTop->setSizes({half, half});
    }
    UpdateSplitState();
}

// The page's own results pane decides. With follow set, a template page without a visible pane and
// not run on itself reports its Run-on-File target's pane, looking one step only.
bool TFormEdit::IsTemplateResultsVisible(bool follow)
{
    QList<int> s = SplitterBottom->sizes();
    const int extent = ScrollAreaBottom->isHidden() ? 0 : s.value(1);
    if (extent != 0 || !IsTemplateInterface())
        return extent > 0;
    if (!follow || !runOnFilePage || templateRanHere)
        return false;
    TFormEdit *p = runOnFilePage;
    return !p->ScrollAreaBottom->isHidden() && p->SplitterBottom->sizes().value(1) > 0;
}

void TFormEdit::ShowTemplateResults(bool show)
{
    // Follow Run-on-File targets, each page once, so a cycle of targets ends.
    TFormEdit *p = this;
    QSet<TFormEdit *> visited{p};
    while (p->SplitterBottom->sizes().value(1) == 0 && p->IsTemplateInterface() &&
           !p->templateRanHere && p->runOnFilePage && !visited.contains(p->runOnFilePage)) {
        p = p->runOnFilePage;
        visited.insert(p);
    }
    const bool visible = p->IsTemplateResultsVisible(true);
    if (!p->fileInterface)
        return;
    if (show && !visible) {
        float ratio = p->fileInterface->splitterFractions[p->ResultsKind()];
        // A stored ratio of 0 or less opens the results at half the splitter.
        p->SetResultsRatio(ratio <= 0 ? 0.5f : ratio);
    } else if (!show && visible) {
        p->CollapseSplitterPane(2);
    }
    p->UpdateSplitState();
    p->StoreResultsRatio();
}

void TFormEdit::on_SplitterTop_splitterMoved(int, int)
{
    UpdateSplitState();
    StoreResultsRatio();
}

void TFormEdit::on_SplitterBottom_splitterMoved(int, int)
{
    UpdateSplitState();
    StoreResultsRatio();
}

void TFormEdit::On_Splitter_updated()
{
    UpdateSplitState();
    StoreResultsRatio();
    RPageHost::Get()->UpdateViewMenuChecks(this);
}

void TFormEdit::On_CloseButton_clicked()
{
    CollapseSplitterPane(2);
    UpdateSplitState();
    StoreResultsRatio();
}

void TFormEdit::On_SplitterTop_doubleClicked()
{
    CollapseSplitterPane(0);
    UpdateSplitState();
    StoreResultsRatio();
}

void TFormEdit::On_SplitterBottom_doubleClicked()
{
    CollapseSplitterPane(2);
    UpdateSplitState();
    StoreResultsRatio();
}

void TFormEdit::On_RefreshButton_clicked()
{
    RPageHost::Get()->SetCurrentFile(this);
    RPageHost::Get()->RunPageTemplate(this);
}

void TFormEdit::On_ButtonRunTemplate_Clicked(bool)
{
    On_RefreshButton_clicked();
}
