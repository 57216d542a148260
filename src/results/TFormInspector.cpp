/*
 * Runs the Inspector panel: a grid that shows either its own reading of the bytes at the current
 * page's caret or the variables produced by compiling and running a configured template on that
 * page. UpdateInspector is the entry point. It picks the mode from the configuration, calls
 * RunCustomInspector when a custom template applies, and hands the grid a page and optional
 * results through SetSource. The custom results are owned here and reused across runs, and the
 * grid is detached from them before their rows are freed or rebuilt. Column widths, docking and
 * selection options live in state block 5, which is applied on first show and gathered back by
 * WriteState; the main window supplies the run-busy check, the interpreter bridge, export and
 * customize through the static hooks.
 */
#include "results/TFormInspector.h"

#include "base/containers/RList.h"
#include "base/files/RFolders.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "config/RConfigVersions.h"
#include "config/RStateBlocks.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariableRows.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "results/RTemplateAutoView.h"
#include "ui/RWidgetState.h"

#include <QAction>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The single live panel: set by the constructor, and cleared by the destructor only while it still
// points at that panel.
TFormInspector *gInspector = nullptr;
// Copied in by SetHooks. Any member may be empty, and every call site checks it before calling.
RInspectorHooks gInspectorHooks;

// Each action gets an object name so that connectSlotsByName can bind the matching
// on_<name>_triggered slot, which only works for actions created before that call.
QAction *MakeInspectorAction(QObject *owner, const char *name, const QString &text,
                             bool checkable = false)
{
    auto *a = new QAction(text, owner);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(checkable);
    return a;
}

} // namespace

TFormInspector::TFormInspector(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setObjectName(QStringLiteral("FormInspector"));
    resize(285, 303);
    setWindowTitle(QStringLiteral("Inspector"));
    verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    GridAuto = new RTemplateAutoView(this);
    GridAuto->setObjectName(QStringLiteral("GridAuto"));
    GridAuto->setFrameShape(QFrame::NoFrame);
    verticalLayout->addWidget(GridAuto);

    ActionCopy = MakeInspectorAction(this, "ActionCopy", QStringLiteral("&Copy"));
    ActionCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    ActionCopyRow = MakeInspectorAction(this, "ActionCopyRow", QStringLiteral("Copy &Row"));
    ActionCopyColumn = MakeInspectorAction(this, "ActionCopyColumn", QStringLiteral("Copy C&olumn"));
    ActionCopyTable = MakeInspectorAction(this, "ActionCopyTable", QStringLiteral("Copy &Table"));
    ActionDisplayFormatDefault =
        MakeInspectorAction(this, "ActionDisplayFormatDefault", QStringLiteral("De&fault"), true);
    ActionDisplayFormatHex =
        MakeInspectorAction(this, "ActionDisplayFormatHex", QStringLiteral("&Hex"), true);
    ActionDisplayFormatDecimal =
        MakeInspectorAction(this, "ActionDisplayFormatDecimal", QStringLiteral("&Decimal"), true);
    ActionDisplayFormatOctal =
        MakeInspectorAction(this, "ActionDisplayFormatOctal", QStringLiteral("&Octal"), true);
    ActionDisplayFormatBinary =
        MakeInspectorAction(this, "ActionDisplayFormatBinary", QStringLiteral("&Binary"), true);
    ActionGotoAddress =
        MakeInspectorAction(this, "ActionGotoAddress", QStringLiteral("Goto &Address"));
    ActionGotoSector = MakeInspectorAction(this, "ActionGotoSector", QStringLiteral("Goto &Sector"));
    ActionExportCSV = MakeInspectorAction(this, "ActionExportCSV", QStringLiteral("Export CS&V..."));
    ActionExportXML = MakeInspectorAction(this, "ActionExportXML", QStringLiteral("Export &XML..."));
    ActionCustomAutoInspector =
        MakeInspectorAction(this, "ActionCustomAutoInspector", QStringLiteral("C&ustomize..."));
    ActionAllowDocking =
        MakeInspectorAction(this, "ActionAllowDocking", QStringLiteral("&Allow Docking"), true);
    // Runs after GridAuto and all actions exist as named children; a child made later would not be
    // bound to its slot.
    QMetaObject::connectSlotsByName(this);

    gInspector = this;
    RResultsPanelState *s = State();
    // Two columns. selectMode and wheelSelects go in by address, so the grid works on the state
    // record itself rather than on a copy.
    GridAuto->SetColumnState(2, s->columns.widths, s->columns.formats, nullptr, &s->selectMode,
                             &s->wheelSelects, nullptr);
    GridAuto->SetInspectorMode(1);
    // With no configuration the grid starts in auto mode; a configured custom inspector turns auto
    // mode off.
    GridAuto->SetAutoMode(gConfig ? !gConfig->InspectorCustom : 1);
    GridAuto->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    GridAuto->horizontalHeader()->setStretchLastSection(true);
}

TFormInspector::~TFormInspector()
{
    // The grid goes with the panel, but not before it lets go of the
    // results it shows.
    GridAuto->SetSource(nullptr, nullptr, 0);
    // A newer panel may already have replaced the global; only this panel's own entry is cleared.
    if (gInspector == this)
        gInspector = nullptr;
}

TFormInspector *TFormInspector::Get()
{
    return gInspector;
}

void TFormInspector::SetHooks(const RInspectorHooks &hooks)
{
    gInspectorHooks = hooks;
}

// Row 5 of the configuration's state blocks; a process without the
// registry (tests) keeps a record of its own.
RResultsPanelState *TFormInspector::State() const
{
    // Block 5 of the registry, when the registry has one.
    if (RResultsPanelState *s = RStateBlocks::BuiltIn<RResultsPanelState>(5))
        return s;
    // Built once with the Inspector defaults and shared by every panel in the process.
    static RResultsPanelState fallback = RResultsPanelState::Make(RResultsPanelState::Inspector);
    return &fallback;
}

void TFormInspector::SetCurrentEditor(TFormEdit *page, int endian)
{
    GridAuto->SetEditorPosition(page, endian);
}

void TFormInspector::UpdateInspector()
{
    UpdateFont();
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    const bool custom = gConfig && gConfig->InspectorCustom;
    RCompile *results = nullptr;
    bool fresh = false;
    if (custom && page) {
        // RunCustomInspector returns early when the page and template are unchanged, so a change
        // in the compile count is what tells a real run apart; for example, 3 before and 4 after
        // means fresh results.
        const int before = customCompileCount;
        RunCustomInspector();
        results = customResults.get();
        fresh = customCompileCount != before;
    } else if (customResults) {
        ClearCustomResults();
    }
    GridAuto->SetAutoMode(custom ? 0 : 1);
    GridAuto->SetEditorPosition(page, page ? page->GetEndian() : 0);
    // The grid already shows this page and these results: a plain refresh, unless the results were
    // just produced and are current already.
    if (GridAuto->Page() == page && GridAuto->Results() == results) {
        if (!fresh)
            GridAuto->Refresh();
    } else {
        // A different page or a different results object is bound anew.
        GridAuto->SetSource(page, results, 0);
        // Results that just ran need no rerun for the same caret.
        if (fresh)
            GridAuto->inspectorStale = 0;
    }
}

void TFormInspector::UpdateInspectorIfVisible()
{
    if (isVisible())
        UpdateInspector();
}

void TFormInspector::ClearCustomResults()
{
    if (!customResults)
        return;
    // The grid is detached first so it never draws rows that are about to be freed.
    if (GridAuto->Results() == customResults.get())
        GridAuto->SetSource(GridAuto->Page(), nullptr, 0);
    // Rows point into the variables, so they go first.
    RVariableRows::FreeRowLists(customResults.get());
    customResults->Clear(true);
    // Forgetting the page and path forces the next run to compile again, even for the same page.
    customPage = nullptr;
    customPath.clear();
}

void TFormInspector::RunCustomInspector()
{
    TFormEdit *page = RPageHost::Get()->CurrentPage();
    // With no page, or while another run of the window is busy, the custom results are dropped
    // instead of compiled.
    if (!page || (gInspectorHooks.isRunBusy && gInspectorHooks.isRunBusy())) {
        ClearCustomResults();
        return;
    }
    if (!customResults)
        customResults = std::make_unique<RCompile>();
    const QString configured = gConfig ? gConfig->InspectorTemplate : QString();
    QString path;
    // If expansion fails or yields an empty path, the configured text is used as it stands.
    if (ExpandPathVariables(configured, path) != 0 || path.isEmpty())
        path = configured;
    QFile file(path);
    // The file is opened only to check that it can be read, and is closed again at once; Compile
    // is given the path.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        RPageHost::Get()->ShowStatusWarning(QStringLiteral("Inspector template '") + path +
                                            QStringLiteral("' does not exist."));
        ClearCustomResults();
        return;
    }
    file.close();
    // Already shown for this page and template.
    if (customPage == page && customPath == path)
        return;
    // The run frees the rows the grid may be showing.
    if (GridAuto->Results() == customResults.get())
        GridAuto->SetSource(GridAuto->Page(), nullptr, 0);
    RCompile *results = customResults.get();
    // With no configuration the permissions are 0.
    const int permissions = gConfig ? gConfig->GetTemplatePermissions(path) : 0;
    results->Connect = gInspectorHooks.runBridge ? gInspectorHooks.runBridge() : nullptr;
    RProgress *progress = RProgress::Begin(-1);
    // The expansion is saved before the rows are cleared; BuildRowList restores it, and it is
    // discarded afterwards.
    RVariableRows::SaveViewExpansion(results, 0);
    // The run replaces the variables the rows point into: the rows are
    // built anew from the saved expansion.
    for (RList *rows : results->RowLists)
        if (rows)
            RVariableRows::ClearRows(rows);
    // The page and path are recorded before compiling, so a template that fails is not compiled
    // again for the same page and path until ClearCustomResults runs.
    ++customCompileCount;
    customPage = page;
    customPath = path;
    try {
        const int compiled = results->Compile(path, RUN_TEMPLATE, path, page, nullptr,
                                              page->GetEndian(), permissions, 2, {}, 0, 0, false,
                                              0);
        results->File = page->GetFile();
        // The template runs only when Compile returns 0.
        if (compiled == 0)
            results->Run();
    } catch (...) {
        ShowError(QStringLiteral("An internal error occurred executing the custom inspector "
                                 "template."));
    }
    // Rows are rebuilt whether or not the run succeeded, so the grid can show what exists.
    RVariableRows::BuildRowList(results, 0, 1, 0, 1);
    RVariableRows::ClearSavedExpansion(results);
    // Begin may return null, so End is called only when there is a progress object.
    if (progress)
        progress->End();
}

void TFormInspector::ApplyColumnState()
{
    // Set first, so that showEvent applies the state only on the first show.
    columnStateApplied = true;
    RResultsPanelState *s = State();
    // Sizes the two header sections against the panel's current width.
    SetHeaderSectionSizes(GridAuto->horizontalHeader(), s->columns.widths, width(), 2);
    GridAuto->ApplyColumnWidths(2);
    SetDockable(this, s->dockable != 0);
    UpdateFont();
}

void TFormInspector::UpdateFont()
{
    // Nothing happens without a configuration or when the font is unchanged, which spares a
    // row-height recompute.
    if (!gConfig || gConfig->FontInspector == font())
        return;
    setFont(gConfig->FontInspector);
    GridAuto->setFont(gConfig->FontInspector);
    GridAuto->UpdateRowHeight();
}

int TFormInspector::GetHeaderWidth() const
{
    return GridAuto->horizontalHeader()->length();
}

void TFormInspector::ReadState(FILE *stream, int version)
{
    // A registry block reads itself. Otherwise a temporary block wraps a copy of the own record,
    // reads into it, and the result is copied back.
    if (RStateBlock *block = RStateBlocks::Get(5)) {
        block->Read(stream, version);
    } else {
        RStateBlockOf<RResultsPanelState> own(*State());
        own.Read(stream, version);
        *State() = own.Data;
    }
}

void TFormInspector::WriteState(FILE *stream, int version)
{
    RResultsPanelState *s = State();
    // The current header widths are gathered first so that what the user dragged is what gets
    // written.
    GetHeaderSectionSizes(GridAuto->horizontalHeader(), s->columns.widths, 2);
    // Docking is only recorded when the panel sits in a dock widget; otherwise the earlier value
    // is kept.
    if (auto *dock = qobject_cast<QDockWidget *>(parentWidget()))
        s->dockable = dock->allowedAreas() == Qt::AllDockWidgetAreas ? 1 : 0;
    if (RStateBlock *block = RStateBlocks::Get(5)) {
        block->Write(stream, version);
    } else {
        RStateBlockOf<RResultsPanelState> own(*s);
        own.Write(stream, version);
    }
}

void TFormInspector::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!columnStateApplied)
        ApplyColumnState();
}

// ---- slots

void TFormInspector::on_GridAuto_customContextMenuRequested(const QPoint &pos)
{
    // The menu is built on first use and reused afterwards.
    if (!contextMenu) {
        contextMenu = new QMenu(this);
        GridAuto->AddCopyMenu(contextMenu);
        contextMenu->addSeparator();
        contextMenu->addAction(ActionExportCSV);
        contextMenu->addSeparator();
        contextMenu->addAction(GridAuto->ActionGotoAddress);
        contextMenu->addAction(GridAuto->ActionGotoSector);
        contextMenu->addSeparator();
        contextMenu->addMenu(GridAuto->GetDisplayFormatMenu());
        contextMenu->addSeparator();
        contextMenu->addAction(ActionCustomAutoInspector);
        contextMenu->addSeparator();
        contextMenu->addAction(ActionAllowDocking);
    }
    GridAuto->UpdateActions();
    ActionCustomAutoInspector->setVisible(true);
    UpdateDockActions(this, ActionAllowDocking, nullptr);
    const QModelIndex at = GridAuto->indexAt(pos);
    QPoint where = pos;
    // On a row, the menu opens at that row's bottom edge instead of at the click point.
    if (at.isValid())
        where.setY(GridAuto->visualRect(at).bottom());
    contextMenu->popup(GridAuto->viewport()->mapToGlobal(where));
}

void TFormInspector::on_ActionExportCSV_triggered(bool)
{
    if (gInspectorHooks.exportCSV)
        gInspectorHooks.exportCSV(QStringLiteral("Inspector"), GridAuto);
}

void TFormInspector::on_ActionExportXML_triggered(bool)
{
    if (gInspectorHooks.exportXML)
        gInspectorHooks.exportXML(QStringLiteral("Inspector"), GridAuto);
}

void TFormInspector::on_ActionCustomAutoInspector_triggered(bool)
{
    if (gInspectorHooks.customize)
        gInspectorHooks.customize();
}

void TFormInspector::on_ActionAllowDocking_triggered(bool checked)
{
    SetDockable(this, checked);
    // Recorded in the state at once, so WriteState has it even when the panel is not in a dock.
    State()->dockable = checked ? 1 : 0;
}
