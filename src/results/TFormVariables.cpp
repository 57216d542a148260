/*
 * Runs the Variables panel, a results grid showing the current page's template or script results,
 * with one panel recorded in gVariables. Refresh asks ChooseSource which page and results belong
 * to the current page, then Bind hands them to the grid and watches each for destruction, so the
 * grid is emptied as soon as one goes. The file-level gResultsViewPreference records whether the
 * user last worked in this panel or in a page's results grid; focus handlers set it and
 * ShowVariables reads it. Column settings come from state block 6, and each page keeps its own
 * scroll and current cell in variablesViewState.
 */
#include "results/TFormVariables.h"

#include "config/RConfig.h"
#include "config/RConfigVersions.h"
#include "config/RStateBlocks.h"
#include "lang/interp/RCompile.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"
#include "ui/RWidgetState.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// Set by the constructor and cleared by the destructor only while it still names that panel, so a
// later panel's registration survives an older one going away.
TFormVariables *gVariables = nullptr;
// 0 the Variables panel, 1 the pages' results areas: where the user last
// worked with results.
int gResultsViewPreference = 1;

// Row 6 of the configuration; a bare process keeps a record of its own.
RResultsPanelState *VariablesState()
{
    if (RResultsPanelState *s = RStateBlocks::BuiltIn<RResultsPanelState>(6))
        return s;
    // Built on the first call only and keeps its address, which the panel holds through m_state.
    static RResultsPanelState fallback = RResultsPanelState::Make(RResultsPanelState::Variables);
    return &fallback;
}

} // namespace

TFormVariables::TFormVariables(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("FormVariables"));
    // A new window shows template results in the pages first.
    gResultsViewPreference = 1;
    resize(287, 308);
    setWindowTitle(tr("Variables"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->setSpacing(0);
    GridVariables = new RTemplateView(this);
    GridVariables->setObjectName(QStringLiteral("GridVariables"));
    GridVariables->setFrameShape(QFrame::NoFrame);
    verticalLayout->addWidget(GridVariables);
    ActionAllowDocking = new QAction(tr("&Allow Docking"), this);
    ActionAllowDocking->setObjectName(QStringLiteral("ActionAllowDocking"));
    ActionAllowDocking->setCheckable(true);

    gVariables = this;
    // The grid receives addresses inside this record, so the record must stay in place for the
    // panel's life; no Show Local Variables field is given here.
    m_state = VariablesState();
    GridVariables->SetColumnState(7, m_state->columns.widths, m_state->columns.formats,
                                  &m_state->startMode, &m_state->selectMode,
                                  &m_state->wheelSelects, nullptr);
    connect(GridVariables, &RResultsGrid::OnFocus, this, &TFormVariables::On_GridVariables_Focused);
    connect(GridVariables, &QWidget::customContextMenuRequested, this,
            &TFormVariables::on_GridVariables_customContextMenuRequested);
    connect(ActionAllowDocking, &QAction::triggered, this,
            &TFormVariables::on_ActionAllowDocking_triggered);
    connect(GridVariables, &RResultsGrid::OnUpdateAllTemplateResults, this,
            &TFormVariables::On_UpdateAllTemplateResults);
    // focusChanged is application-wide, so On_FocusChanged sees every focus move, not only this
    // panel's.
    connect(qApp, &QApplication::focusChanged, this, &TFormVariables::On_FocusChanged);
}

TFormVariables::~TFormVariables()
{
    // The focused grid hands its focus on as the children go: that must not
    // reach this half-destroyed panel.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
    // The grid drops its page and results before the child widgets are destroyed.
    GridVariables->SetSource(nullptr, nullptr, 0);
    if (gVariables == this)
        gVariables = nullptr;
}

// Null before the first panel is built and after the registered one is destroyed.
TFormVariables *TFormVariables::Get()
{
    return gVariables;
}

// ---- what to show

void TFormVariables::ChooseSource(TFormEdit *current, TFormEdit *&page, RCompile *&results)
{
    // Both outputs start null, so a null current page yields no page and no results.
    page = nullptr;
    results = nullptr;
    if (!current)
        return;
    if (current->IsScriptInterface()) {
        // The script's last run, against the page it acted on.
        results = current->ScriptResults();
        page = results ? results->Page : nullptr;
    } else if (current->IsTemplateInterface()) {
        // A template page shows the results of its run against runOnFilePage, not results of its
        // own.
        page = current->runOnFilePage;
        results = page ? page->templateResults : nullptr;
    } else {
        page = current;
        // A plain page prefers its template results and falls back to its script results.
        results = current->templateResults ? current->templateResults : current->ScriptResults();
    }
    // A target page that has gone is no page to show results against.
    if (page && !RPageHost::Get()->OpenPages().contains(page)) {
        // OpenPages decides whether the target is alive. A script keeps its results without a
        // page; for any other page both go, so a template whose target was closed gives no page
        // and no results.
        page = nullptr;
        if (!current->IsScriptInterface())
            results = nullptr;
    }
}

void TFormVariables::Refresh()
{
    RPageHost *host = RPageHost::Get();
    TFormEdit *current = host ? host->CurrentPage() : nullptr;
    TFormEdit *page = nullptr;
    RCompile *results = nullptr;
    ChooseSource(current, page, results);
    // Script results belong to the script's page, template results to the
    // page they ran on.
    TFormEdit *owner = current && current->IsScriptInterface() ? current : page;
    Bind(page, results, owner);
}

void TFormVariables::Bind(TFormEdit *page, RCompile *results, TFormEdit *owner)
{
    // Whatever goes away first takes the binding with it.
    for (QObject *o : {static_cast<QObject *>(m_results.data()),
                       static_cast<QObject *>(m_page.data()),
                       static_cast<QObject *>(m_owner.data())})
        if (o)
            disconnect(o, &QObject::destroyed, this, nullptr);
    // The old objects' destroyed connections are cut first; the new objects are collected without
    // duplicates, because page and owner are often the same page and would otherwise be connected
    // twice.
    QList<QObject *> watched;
    for (QObject *o : {static_cast<QObject *>(results), static_cast<QObject *>(page),
                       static_cast<QObject *>(owner)})
        if (o && !watched.contains(o))
            watched.append(o);
    for (QObject *o : watched)
        connect(o, &QObject::destroyed, this, [this] {
            // Any one of them being destroyed clears all three pointers and empties the grid; the
            // next Refresh builds a new binding.
            m_page = nullptr;
            m_owner = nullptr;
            m_results = nullptr;
            GridVariables->SetSource(nullptr, nullptr, 0);
        });
    // The same page and results only refresh the grid; any change resets its source.
    const bool same = GridVariables->Page() == page && GridVariables->Results() == results;
    m_page = page;
    m_owner = owner;
    m_results = results;
    if (same)
        GridVariables->Refresh();
    else
        GridVariables->SetSource(page, results, 0);
}

void TFormVariables::RefreshIfVisible()
{
    // A hidden panel skips the work; showEvent refreshes it when it appears.
    if (isVisible())
        Refresh();
}

void TFormVariables::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Refresh();
}

// ---- look

void TFormVariables::ApplyColumnState()
{
    UpdateFont();
    GridVariables->ApplyColumnWidths(7);
}

void TFormVariables::UpdateFont()
{
    // Nothing happens without a configuration or when the panel already uses the results font.
    if (!gConfig || gConfig->FontTemplateResults == font())
        return;
    setFont(gConfig->FontTemplateResults);
    GridVariables->setFont(gConfig->FontTemplateResults);
    GridVariables->UpdateRowHeight();
}

int TFormVariables::ShowVariables(int show)
{
    // Returns 1 when results belong in a page's results area and 0 when they belong in this panel.
    // Results already shown in the page win, and a visible panel is only raised. With show 0 it
    // just reports the preference. Otherwise preference 0 shows and raises the dock, and
    // preference 1 opens the results area of the current page or of a template's target page: a
    // hidden panel, preference 1 and a current template with a target open the target's results
    // and return 1.
    RPageHost *host = RPageHost::Get();
    TFormEdit *current = host ? host->CurrentPage() : nullptr;
    auto *dock = qobject_cast<QDockWidget *>(parentWidget());
    if (current && current->IsTemplateResultsVisible(true))
        return 1;
    if (isVisible()) {
        if (show && dock)
            dock->raise();
        return 0;
    }
    const int preference = gResultsViewPreference;
    if (!show)
        return preference;
    if (preference == 0) {
        if (dock) {
            dock->show();
            dock->raise();
        }
        return 0;
    }
    if (current && !current->IsTemplateResultsVisible(true)) {
        TFormEdit *target = current->IsTemplateInterface() && current->runOnFilePage
                                ? current->runOnFilePage
                                : current;
        target->ShowTemplateResults(true);
    }
    return 1;
}

// ---- view state per page

TFormEdit *TFormVariables::ViewStatePage() const
{
    RPageHost *host = RPageHost::Get();
    TFormEdit *current = host ? host->CurrentPage() : nullptr;
    // A template page's view state is kept on its target page, which may be null.
    if (current && current->IsTemplateInterface())
        return current->runOnFilePage;
    return current;
}

void TFormVariables::SaveViewState()
{
    TFormEdit *page = ViewStatePage();
    if (!page)
        return;
    const QModelIndex current = GridVariables->currentIndex();
    // Slots 0 and 1 hold the horizontal and vertical scroll positions, 2 and 3 the current row and
    // column, each -1 when no cell is current.
    page->variablesViewState[0] = GridVariables->horizontalScrollBar()->value();
    page->variablesViewState[1] = GridVariables->verticalScrollBar()->value();
    page->variablesViewState[2] = current.isValid() ? current.row() : -1;
    page->variablesViewState[3] = current.isValid() ? current.column() : -1;
}

void TFormVariables::RestoreViewState()
{
    TFormEdit *page = ViewStatePage();
    if (!page)
        return;
    const int32_t *state = page->variablesViewState;
    // Scroll positions come back first, the current cell only when both indexes are stored and lie
    // inside the model, so a stored row 5 in a three-row model restores scrolling alone.
    GridVariables->verticalScrollBar()->setValue(state[1]);
    GridVariables->horizontalScrollBar()->setValue(state[0]);
    QAbstractItemModel *model = GridVariables->model();
    if (state[2] != -1 && state[3] != -1 && state[2] < model->rowCount() &&
        state[3] < model->columnCount()) {
        // navigating is raised only around the change and then returns to its earlier value, not
        // to 0, so an outer setting is kept.
        const int old = GridVariables->navigating;
        GridVariables->navigating = 1;
        GridVariables->selectionModel()->setCurrentIndex(
            model->index(state[2], state[3]), QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
        GridVariables->navigating = old;
        // Making the cell current may scroll; the stored position holds.
        GridVariables->verticalScrollBar()->setValue(state[1]);
        GridVariables->horizontalScrollBar()->setValue(state[0]);
    }
}

void TFormVariables::StoreScrollState()
{
    GridVariables->StoreScrollState();
}

void TFormVariables::RestoreScrollState()
{
    GridVariables->RestoreScrollState();
}

// ---- configuration

void TFormVariables::ReadState(FILE *stream, int version)
{
    // Without block 6 nothing is read; the stream's version is passed on, while WriteState always
    // writes the current configuration version.
    if (RStateBlock *block = RStateBlocks::Get(6))
        block->Read(stream, version);
}

void TFormVariables::WriteState(FILE *stream)
{
    if (RStateBlock *block = RStateBlocks::Get(6))
        block->Write(stream, RConfigVersion::kConfigVersion);
}

// ---- slots

void TFormVariables::on_GridVariables_customContextMenuRequested(const QPoint &pos)
{
    // Built once on first use; the grid's actions and the docking action are updated each time the
    // menu opens.
    if (!m_menu) {
        m_menu = new QMenu(this);
        GridVariables->AddContextMenuActions(m_menu);
        m_menu->addAction(GridVariables->ActionShowLocalVariables);
        m_menu->addSeparator();
        m_menu->addAction(GridVariables->ActionClear);
        m_menu->addSeparator();
        m_menu->addAction(ActionAllowDocking);
    }
    GridVariables->UpdateActions();
    UpdateDockActions(this, ActionAllowDocking, nullptr);
    PopupMenuAtHeader(GridVariables, m_menu, pos);
}

void TFormVariables::On_GridVariables_Focused(Qt::FocusReason)
{
    // Focus inside this panel's grid makes the panel the preferred place.
    gResultsViewPreference = 0;
}

void TFormVariables::On_FocusChanged(QWidget *, QWidget *now)
{
    // The pages' own results grids make them the preferred place again;
    // the grids of other panels (Bookmarks, Inspector) change nothing.
    for (QWidget *w = now; w; w = w->parentWidget()) {
        // The walk goes up from the newly focused widget: this panel's grid ends it with no
        // change, the first other results grid sets preference 1 only when a page contains it, and
        // focus outside any results grid changes nothing.
        if (w == GridVariables)
            return;
        if (qobject_cast<RResultsGrid *>(w)) {
            for (QWidget *owner = w->parentWidget(); owner; owner = owner->parentWidget())
                if (qobject_cast<TFormEdit *>(owner))
                    gResultsViewPreference = 1;
            return;
        }
    }
}

void TFormVariables::On_UpdateAllTemplateResults(int rebuild, RResultsGrid *source)
{
    // Each open page's automatic grid takes the source grid's settings, except the source itself;
    // rebuild is passed on unchanged.
    if (RPageHost *host = RPageHost::Get())
        for (TFormEdit *p : host->OpenPages())
            if (p && p->GridAuto != source)
                p->GridAuto->ApplySettingsFrom(rebuild, source);
}

void TFormVariables::on_ActionAllowDocking_triggered(bool checked)
{
    SetDockable(this, checked);
}
