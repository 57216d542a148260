// The View menu's panel commands: each dock panel alone and the three dock
// groups, the template results of the current page, clearing every
// clipboard and the welcome page; with the helpers the dock code shares.
#include "mainwindow/TFormOrvoEd.h"

#include "base/threads/RMessages.h"
#include "document/RClipboard.h"
#include "page/TFormEdit.h"
#include "drives/TFormOutputProcess.h"
#include "find/RFindOutputPanel.h"
#include "results/TFormOutput.h"
#include "tools/TFormOutputChecksum.h"
#include "tools/TFormOutputCompare.h"
#include "tools/TFormOutputDisasm.h"
#include "tools/TFormOutputHistogram.h"

#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QTabBar>

namespace {
// Maps a group index to its docks: 0 gives the three tree panels, 1 the eight panels from
// Inspector to Breakpoints, and any other value, not only 2, gives the eight output panels. The
// first dock of each list matters, since its visibility decides a group toggle and its tab bar is
// where the front panel is read.
QList<QDockWidget *> PanelGroupDocks(TFormOrvoEd *w, int group)
{
    switch (group) {
    case 0:
        return {w->DockWorkspace, w->DockProject, w->DockExplorer};
    case 1:
        return {w->DockInspector, w->DockVariables, w->DockVisualize, w->DockBookmarks,
                w->DockFunctions, w->DockWatches,   w->DockCallStack, w->DockBreakpoints};
    default:
        return {w->DockOutput,          w->DockOutputFind,     w->DockOutputFindInFiles,
                w->DockOutputCompare,   w->DockOutputHistogram, w->DockOutputChecksum,
                w->DockOutputProcess,   w->DockOutputDisasm};
    }
}

// If the first dock is hidden, the whole group is shown, even when others were already visible. If
// it is visible, all are hidden, already hidden ones included. frontTitle is the caller's slot in
// m_frontPanelTitles, so what was in front survives from one toggle to the next.
void TogglePanelGroupByIndex(TFormOrvoEd *w, int group, QString &frontTitle)
{
    const QList<QDockWidget *> docks = PanelGroupDocks(w, group);
    // The group follows its first panel only.
    w->TogglePanelGroup(docks.first()->isHidden(), docks, frontTitle);
}
} // namespace

// Tries groups 0 to 2 in turn and returns the first whose list holds the panel. A null panel skips
// the loop and, like a dock in no group, yields -1. The const_cast only satisfies PanelGroupDocks,
// which reads the dock pointers and changes nothing.
int TFormOrvoEd::PanelGroupOf(const QDockWidget *panel) const
{
    for (int group = 0; group < 3 && panel; ++group)
        if (PanelGroupDocks(const_cast<TFormOrvoEd *>(this), group).contains(panel))
            return group;
    return -1;
}

// Tabs are matched by title, not by pointer. Every tab bar under the panel's parent that has a tab
// with the panel's title contributes the docks behind its other tabs, and tabs FindDockByTitle
// cannot resolve are dropped. For a bar with tabs Output, Find Results and Compare, current index
// 1, and panel Output, the result is the Find Results and Compare docks, and front is the Find
// Results dock. A panel without a parent gives an empty list and a null front.
QList<QDockWidget *> TFormOrvoEd::GetTabifiedPanels(QDockWidget *panel, QDockWidget **front)
{
    QList<QDockWidget *> out;
    if (front)
        *front = nullptr;
    if (!panel || !panel->parentWidget())
        return out;
    // Only the bars of this window's own dock areas: the bars of
    // editor tab groups never carry a panel's title.
    const QString title = panel->windowTitle();
    for (QTabBar *bar : panel->parentWidget()->findChildren<QTabBar *>()) {
        bool holds = false;
        for (int i = 0; i < bar->count() && !holds; ++i)
            holds = bar->tabText(i) == title;
        if (!holds)
            continue;
        for (int i = 0; i < bar->count(); ++i) {
            if (bar->tabText(i) == title)
                continue;
            if (QDockWidget *other = FindDockByTitle(bar->tabText(i)))
                out << other;
        }
        // Each matching bar overwrites front, so with several bars the last one searched wins.
        // Front may be the panel itself when its own tab is current.
        if (front && bar->currentIndex() >= 0)
            *front = FindDockByTitle(bar->tabText(bar->currentIndex()));
    }
    return out;
}

// The Output dock is refreshed through OutputPanel() whatever its visibility. The six result docks
// below only call RefreshIfVisible, and every other dock, the Find in Files one included, is left
// alone. A content widget of another class fails the qobject_cast and is skipped.
void TFormOrvoEd::RefreshPanel(QDockWidget *panel)
{
    if (!panel)
        return;
    if (panel == DockOutput) {
        if (TFormOutput *output = OutputPanel())
            output->Refresh();
        return;
    }
    // The result panels shown again catch up with the current page.
    QWidget *content = panel->widget();
    if (panel == DockOutputFind) {
        if (auto *find = qobject_cast<RFindOutputPanel *>(content))
            find->RefreshIfVisible();
    } else if (panel == DockOutputCompare) {
        if (auto *compare = qobject_cast<TFormOutputCompare *>(content))
            compare->RefreshIfVisible();
    } else if (panel == DockOutputChecksum) {
        if (auto *checksum = qobject_cast<TFormOutputChecksum *>(content))
            checksum->RefreshIfVisible();
    } else if (panel == DockOutputHistogram) {
        if (auto *histogram = qobject_cast<TFormOutputHistogram *>(content))
            histogram->RefreshIfVisible();
    } else if (panel == DockOutputProcess) {
        if (auto *process = qobject_cast<TFormOutputProcess *>(content))
            process->RefreshIfVisible();
    } else if (panel == DockOutputDisasm) {
        if (auto *disasm = qobject_cast<TFormOutputDisasm *>(content))
            disasm->RefreshIfVisible();
    }
}

// The front title is read before the loop hides anything, while the group's tab bar still shows
// the current tab; if no front is found, the old title is kept. When showing, the dock whose title
// matches is raised after all are visible, then refreshed a second time now that it is in front.
// With an empty title nothing is raised. UpdateMenus runs in both directions so the View menu
// checks follow the new state.
void TFormOrvoEd::TogglePanelGroup(bool show, const QList<QDockWidget *> &panels,
                                   QString &frontTitle)
{
    if (panels.isEmpty())
        return;
    // A hidden group remembers which panel was in front.
    if (!show) {
        QDockWidget *front = nullptr;
        GetTabifiedPanels(panels.first(), &front);
        if (front)
            frontTitle = front->windowTitle();
    }
    QDockWidget *raiseLater = nullptr;
    for (QDockWidget *panel : panels) {
        panel->setVisible(show);
        if (show) {
            RefreshPanel(panel);
            if (!frontTitle.isEmpty() && panel->windowTitle() == frontTitle)
                raiseLater = panel;
        }
    }
    // The panel in front before comes to the front again.
    if (show && raiseLater) {
        raiseLater->raise();
        RefreshPanel(raiseLater);
    }
    UpdateMenus(false);
}

// ---- Single panels

void TFormOrvoEd::on_ActionViewWorkspace_triggered(bool)
{
    // Each single-panel command hands its own dock and false to ToggleDockPanel; unlike the group
    // commands, it reads no group list and no remembered front title here.
    ToggleDockPanel(DockWorkspace, false);
}

void TFormOrvoEd::on_ActionViewProject_triggered(bool)
{
    ToggleDockPanel(DockProject, false);
}

void TFormOrvoEd::on_ActionViewExplorer_triggered(bool)
{
    ToggleDockPanel(DockExplorer, false);
}

void TFormOrvoEd::on_ActionViewInspector_triggered(bool)
{
    ToggleDockPanel(DockInspector, false);
}

void TFormOrvoEd::on_ActionViewVariables_triggered(bool)
{
    ToggleDockPanel(DockVariables, false);
}

void TFormOrvoEd::on_ActionViewVisualize_triggered(bool)
{
    ToggleDockPanel(DockVisualize, false);
}

void TFormOrvoEd::on_ActionViewBookmarks_triggered(bool)
{
    ToggleDockPanel(DockBookmarks, false);
}

void TFormOrvoEd::on_ActionViewFunctions_triggered(bool)
{
    ToggleDockPanel(DockFunctions, false);
}

void TFormOrvoEd::on_ActionViewWatches_triggered(bool)
{
    ToggleDockPanel(DockWatches, false);
}

void TFormOrvoEd::on_ActionViewCallStack_triggered(bool)
{
    ToggleDockPanel(DockCallStack, false);
}

void TFormOrvoEd::on_ActionViewBreakpoints_triggered(bool)
{
    ToggleDockPanel(DockBreakpoints, false);
}

void TFormOrvoEd::on_ActionViewOutput_triggered(bool)
{
    ToggleDockPanel(DockOutput, false);
}

void TFormOrvoEd::on_ActionViewFindResults_triggered(bool)
{
    ToggleDockPanel(DockOutputFind, false);
}

void TFormOrvoEd::on_ActionViewFindInFiles_triggered(bool)
{
    ToggleDockPanel(DockOutputFindInFiles, false);
}

void TFormOrvoEd::on_ActionViewCompare_triggered(bool)
{
    ToggleDockPanel(DockOutputCompare, false);
}

void TFormOrvoEd::on_ActionViewHistogram_triggered(bool)
{
    ToggleDockPanel(DockOutputHistogram, false);
}

void TFormOrvoEd::on_ActionViewChecksum_triggered(bool)
{
    ToggleDockPanel(DockOutputChecksum, false);
}

void TFormOrvoEd::on_ActionViewProcess_triggered(bool)
{
    ToggleDockPanel(DockOutputProcess, false);
}

void TFormOrvoEd::on_ActionViewDisasm_triggered(bool)
{
    ToggleDockPanel(DockOutputDisasm, false);
}

// ---- Groups

void TFormOrvoEd::on_ActionViewWorkspaceAll_triggered(bool)
{
    // The group index and the m_frontPanelTitles slot must agree, so that each group keeps its own
    // front panel.
    TogglePanelGroupByIndex(this, 0, m_frontPanelTitles[0]);
}

void TFormOrvoEd::on_ActionViewInspectorAll_triggered(bool)
{
    TogglePanelGroupByIndex(this, 1, m_frontPanelTitles[1]);
}

void TFormOrvoEd::on_ActionViewOutputAll_triggered(bool)
{
    TogglePanelGroupByIndex(this, 2, m_frontPanelTitles[2]);
}

// ---- Clipboards, template results, welcome page

void TFormOrvoEd::on_ActionEditClipboardClear_triggered(bool)
{
    // The internal clipboards are emptied first, then the system clipboard gets empty text. Either
    // is skipped when absent, and the status bar is updated only after both.
    if (m_clipboard)
        m_clipboard->ClearAll();
    if (QClipboard *system = QGuiApplication::clipboard())
        system->setText(QString());
    UpdateStatusClipboard();
    ShowStatusMessage(QStringLiteral("Cleared all clipboards."));
}

void TFormOrvoEd::on_ActionViewTemplate_triggered(bool)
{
    // The template results flip to the opposite of their current state on the current page; with
    // no page, only the menus are updated.
    if (TFormEdit *page = gCurrentEditor)
        page->ShowTemplateResults(!page->IsTemplateResultsVisible(true));
    UpdateMenus(false);
}

void TFormOrvoEd::on_ActionViewWelcomePage_triggered(bool)
{
    ShowWelcomeDialog(0);
}

void TFormOrvoEd::On_ActionViewWelcomePageLast_triggered()
{
    ShowWelcomeDialog(2);
}

void TFormOrvoEd::on_ActionViewRefresh_triggered(bool) {}
