// The window's slots for its tab groups, tab bars and dock panels: closing,
// selecting, hovering and dropping tabs, stepping between tabs, showing and
// hiding panels, and the Escape key.
#include "mainwindow/TFormOrvoEd.h"

#include "find/TFormFindBar.h"

#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"

#include <QDataStream>
#include <QDockWidget>
#include <QKeyEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>

// Resolves either kind of bar to its group. A group's own bar has the group as its parent. A
// title-bar twin does not, so with viaLinked set the lookup goes through linkedBar to the own
// bar's parent. Without viaLinked, a twin gives nullptr.
RTabWidget *TFormOrvoEd::GetTabBarTabWidget(QWidget *bar, bool viaLinked)
{
    if (!bar)
        return nullptr;
    if (auto *group = qobject_cast<RTabWidget *>(bar->parentWidget()))
        return group;
    if (!viaLinked)
        return nullptr;
    auto *own = qobject_cast<RTabBar *>(bar);
    if (own && own->linkedBar)
        return qobject_cast<RTabWidget *>(own->linkedBar->parentWidget());
    return nullptr;
}

// delta is +1 or -1. The step stays inside the current group when it can. Past either end it walks
// the ring of groups and lands on the next one that has tabs.
void TFormOrvoEd::SelectAdjacentTab(int delta)
{
    // The current tab may be the start page as well as a document page.
    REditPage *page = gCurrentTabPage;
    if (!page)
        return;
    // Within the group first.
    RTabWidget *group = page->GetTabWidget();
    if (!group)
        return;
    // i becomes -1 past the first tab or count() past the last; both fall through to the ring.
    const int i = group->indexOf(page) + delta;
    if (i >= 0 && i < group->count()) {
        // The step ends here even when the widget at i is not an REditPage, so it never spills
        // into the next group.
        if (auto *next = qobject_cast<REditPage *>(group->widget(i)))
            SetCurrentFile(next, false);
        return;
    }
    // The ring of groups: the main window's, then each floating
    // window's; empty groups (a hidden floating window's) are skipped.
    QList<RTabWidget *> ring;
    auto addStack = [&ring](RTabWidgetStack *stack) {
        for (int g = 0; stack && g < stack->GetCount(); ++g)
            if (RTabWidget *t = stack->GetTabWidget(g))
                ring << t;
    };
    addStack(gMainTabStack);
    for (int f = 0; f < FloatingWindowCount(); ++f)
        addStack(FloatingStack(f));
    // A group outside every stack in the ring has no neighbours, so nothing changes.
    const int at = int(ring.indexOf(group));
    if (at < 0)
        return;
    RTabWidget *walk = nullptr;
    // step runs up to ring.size(), so the last candidate is the group itself. When every other
    // group is empty, the step wraps around inside the current group.
    for (int step = 1; step <= ring.size(); ++step) {
        const int n = int(ring.size());
        // C++ % keeps the sign of a negative left side, so the result is wrapped twice. Example:
        // at 0, delta -1, n 3 gives (-1 % 3 + 3) % 3 = 2, the last group.
        RTabWidget *candidate = ring[((at + step * delta) % n + n) % n];
        if (candidate->count() > 0) {
            walk = candidate;
            break;
        }
    }
    if (!walk)
        return;
    // Stepping back enters a group at its last tab; stepping forward enters at its first.
    if (auto *next = qobject_cast<REditPage *>(walk->widget(delta < 0 ? walk->count() - 1 : 0)))
        SetCurrentFile(next, false);
}

void TFormOrvoEd::on_ActionWindowsNextTab_triggered(bool)
{
    SelectAdjacentTab(1);
}

void TFormOrvoEd::on_ActionWindowsPreviousTab_triggered(bool)
{
    SelectAdjacentTab(-1);
}

void TFormOrvoEd::On_CloseTab(int index)
{
    // sender() is either a group's own bar or its title-bar twin. Both are connected to this slot,
    // and viaLinked maps either one to the group.
    RTabWidget *group = GetTabBarTabWidget(qobject_cast<QWidget *>(sender()), true);
    if (!group || index == -1)
        return;
    if (auto *page = qobject_cast<REditPage *>(group->widget(index)))
        CloseFile(page, true, true, 1);
}

// Shared by On_TabChanged and On_TabBarChanged. Updates are switched off around SetCurrentFile, so
// the group does not repaint partway through the switch.
void TFormOrvoEd::ActivateTabPage(RTabWidget *group, int index)
{
    if (!group)
        return;
    if (index != -1) {
        auto *page = qobject_cast<REditPage *>(group->widget(index));
        // The current page under the start page comes back to the front.
        const bool covered = page && page == gCurrentTabPage &&
                             group->owningStack == gMainTabStack && IsStartPageCentral();
        if (page && (page != gCurrentTabPage || covered)) {
            group->setUpdatesEnabled(false);
            SetCurrentFile(page, covered);
            group->setUpdatesEnabled(true);
        }
    }
    // Floating windows show their current page in their title, so it follows every change of tab.
    if (group->owningStack && group->owningStack != gMainTabStack)
        UpdateFloatingWindowTitle(group);
}

void TFormOrvoEd::On_TabChanged(int index)
{
    // Fed by the group's currentChanged. Changes reported while RTabWidget::IsRemovingTab() holds
    // are ignored.
    auto *group = qobject_cast<RTabWidget *>(sender());
    if (!group || RTabWidget::IsRemovingTab())
        return;
    // The twin is set only when its index differs. Its currentChanged reaches On_TabBarChanged,
    // which checks the group's index the same way, so the two slots never bounce back and forth.
    if (RTabBar *twin = group->tabBar()->linkedBar)
        if (index >= 0 && index < twin->count() && twin->currentIndex() != index)
            twin->setCurrentIndex(index);
    ActivateTabPage(group, index);
}

void TFormOrvoEd::On_TabBarChanged(int index)
{
    // Fed by a title-bar twin's currentChanged.
    auto *bar = qobject_cast<QWidget *>(sender());
    RTabWidget *group = GetTabBarTabWidget(bar, true);
    if (!group || RTabWidget::IsRemovingTab())
        return;
    // setCurrentIndex makes the group emit currentChanged, which also runs On_TabChanged.
    if (group->currentIndex() != index && index >= 0 && index < group->count())
        group->setCurrentIndex(index);
    ActivateTabPage(group, index);
}

void TFormOrvoEd::On_TabBarHovered(int index)
{
    QString text;
    // With index -1, no config or TabShowFileName off, text stays empty and the empty string is
    // still passed on.
    if (index != -1 && gConfig && gConfig->TabShowFileName) {
        RTabWidget *group = GetTabBarTabWidget(qobject_cast<QWidget *>(sender()), true);
        if (group)
            if (auto *page = qobject_cast<TFormEdit *>(group->widget(index)))
                text = page->GetFileName();
    }
    ShowStatusOverride(text);
}

// window is 0 for the main window and n + 1 for floating window n. For example, floating index 0
// gives window 1. A stack that is neither the main stack nor a floating one also gives 0. Returns
// -1 for a null group, with both outputs zeroed.
int TFormOrvoEd::GetTabGroupLocation(RTabWidget *group, int &window, int &groupIndex) const
{
    window = 0;
    groupIndex = 0;
    if (!group)
        return -1;
    RTabWidgetStack *stack = group->owningStack;
    const int floating = stack && stack != gMainTabStack ? FindFloatingWindowIndex(stack) : -1;
    window = floating >= 0 ? floating + 1 : 0;
    groupIndex = stack ? stack->IndexOfTabWidget(group) : 0;
    return 0;
}

void TFormOrvoEd::On_TabDragged(int mode, int index, QByteArray &data)
{
    // dragTab comes from the group itself or from its title-bar twin, so both ways to the group
    // are tried.
    RTabWidget *group = qobject_cast<RTabWidget *>(sender());
    if (!group)
        group = GetTabBarTabWidget(qobject_cast<QWidget *>(sender()), true);
    if (!group)
        return;
    // Collects what OpenFile reports across all entries. The dialog is shown once, at the end.
    RList recovery;
    // A group outside any stack takes only the recovery dialog.
    if (!group->owningStack) {
        ShowRecoveryDialog(&recovery);
        UpdateFileMenuActions();
        return;
    }
    // One dropped entry at a time; an empty drop moves the current page.
    QDataStream stream(data);
    TFormEdit *page = gCurrentEditor;
    for (;;) {
        // A non-empty drop ends when the stream is used up. An empty one runs the body once and
        // stops at the bottom.
        if (!data.isEmpty() && stream.atEnd())
            break;
        if (data.isEmpty()) {
            if (!page)
                return;
        } else {
            // An entry the stream cannot read whole ends the drop.
            qint32 itemKind = 0, row = 0;
            QString name;
            qint64 value = 0;
            // Each entry is four fields in this fixed order. Reading them all keeps the next entry
            // aligned, even though only name is used below.
            stream >> itemKind >> row >> name >> value;
            if (stream.status() != QDataStream::Ok)
                break;
            // An entry with no name moves the page chosen before it: that is the previous entry's
            // page, or gCurrentEditor for the first entry.
            if (!name.isEmpty()) {
                if (RFile *doc = FindOpenFile(name, 0)) {
                    // Only the document's first page moves. If that page is not a TFormEdit, the
                    // drop ends.
                    page = doc->FirstPage() ? dynamic_cast<TFormEdit *>(doc->FirstPage())
                                            : nullptr;
                    if (!page)
                        return;
                } else {
                    // The file opens in the window and group the tab was dropped on.
                    int window = 0, at = 0;
                    GetTabGroupLocation(group, window, at);
                    TFormEdit *opened = nullptr;
                    QString copy = name;
                    OpenFile(true, copy, &recovery, false, 0, true, true, nullptr, window, at, -1,
                             -1, true, -1, &opened, false, true, false);
                    if (!opened)
                        return;
                    page = opened;
                }
            }
            if (!page)
                return;
        }
        // Modes 2 and 3 split the group; otherwise the page moves to the index.
        if (mode == 2 || mode == 3) {
            // An empty target just takes the page. A page that is alone in another group of the
            // same stack takes its whole group along, placed after the target. Anything else
            // splits: mode 2 passes true to SetGroupOrientation, mode 3 passes false.
            RTabWidgetStack *stack = group->owningStack;
            RTabWidget *own = page->GetTabWidget();
            if (group->count() == 0) {
                MoveEditorToTabGroup(page, group, 0, 1);
                SetCurrentFile(page, true);
            } else if (own && own->count() == 1 && own->owningStack == stack && own != group) {
                // The page's own group goes right after the target.
                MoveTabGroupToIndex(own, stack->IndexOfTabWidget(group) + 1);
            } else {
                stack->SetGroupOrientation(mode == 2);
                CreateTabGroup(group, page);
            }
            // Later entries of the same drop go into the group the split made, as plain moves.
            group = page->GetTabWidget() ? page->GetTabWidget() : group;
            mode = 1;
        } else {
            int at = index;
            // For an index of -1, a page already in this group stays where it is; any other page
            // goes to the end.
            if (at == -1)
                at = page->GetTabWidget() == group ? group->indexOf(page) : group->count();
            if (page->GetTabWidget() != group) {
                MoveEditorToTabGroup(page, group, at, 1);
                SetCurrentFile(page, true);
            } else {
                const int present = group->indexOf(page);
                if (present != at) {
                    // MoveEditorToTabGroup removes the page before inserting it, which shifts
                    // later tabs down by one. For example, present 1 and at 4 becomes 3. A drop
                    // just right of the page itself (at = present + 1) then needs no move.
                    if (present < at)
                        --at;
                    if (at != present) {
                        MoveEditorToTabGroup(page, group, at, 1);
                        SetCurrentFile(page, true);
                    }
                }
            }
        }
        if (data.isEmpty())
            break;
    }
    ShowRecoveryDialog(&recovery);
    UpdateFileMenuActions();
}

// ---- Docks

void TFormOrvoEd::On_DockPanelHidden(bool visible)
{
    Q_UNUSED(visible);
    // Visibility changes during the first show or startup do not touch title bars or menus.
    if (m_firstShow || m_startupFlag)
        return;
    if (auto *dock = qobject_cast<QDockWidget *>(sender()))
        UpdateDockTitleBar(dock);
    UpdateMenus(false);
}

void TFormOrvoEd::On_DockPanelMoved(Qt::DockWidgetArea area)
{
    Q_UNUSED(area);
    // Any move or float of a dock clears m_docksAsReset, as ToggleDockPanel does too.
    m_docksAsReset = false;
    if (auto *dock = qobject_cast<QDockWidget *>(sender()))
        UpdateDockTitleBar(dock);
}

void TFormOrvoEd::On_DockPanelFloated(bool floating)
{
    Q_UNUSED(floating);
    m_docksAsReset = false;
    if (auto *dock = qobject_cast<QDockWidget *>(sender()))
        UpdateDockTitleBar(dock);
}

void TFormOrvoEd::On_DockPanelHideAllClicked()
{
    // The title-bar button's parent bar is mapped back to its dock. all = true also hides or shows
    // every panel tabified with it.
    if (QDockWidget *dock = FindDockByTitleBar(qobject_cast<QWidget *>(sender())))
        ToggleDockPanel(dock, true);
}

void TFormOrvoEd::On_DockPanelHideClicked()
{
    if (QDockWidget *dock = FindDockByTitleBar(qobject_cast<QWidget *>(sender())))
        ToggleDockPanel(dock, false);
}

void TFormOrvoEd::On_DockPanelFloatClicked()
{
    if (QDockWidget *dock = FindDockByTitleBar(qobject_cast<QWidget *>(sender())))
        dock->setFloating(true);
}

void TFormOrvoEd::On_DockPanelResetAllClicked()
{
    const int answer = ShowMessageBox(
        4, QStringLiteral("Would you like to reset the position of all dock windows in Orvo "
                          "Editor?"),
        RMessageButton(QStringLiteral("&Reset"), 0), RMessageButton(QStringLiteral("&Cancel"), 1));
    // Only the Reset button (0) goes on; any other answer leaves the layout alone.
    if (answer != 0)
        return;
    ResetDockLayout(0);
    UpdateDockTitleBars();
}

// Toggles on the dock's current visibility. Hiding takes its tabified siblings along when all is
// set. Showing brings the siblings back and leaves this dock in front.
void TFormOrvoEd::ToggleDockPanel(QDockWidget *dock, bool all)
{
    if (!dock)
        return;
    m_docksAsReset = false;
    // Focus leaves a panel that is about to hide.
    const bool wasVisible = dock->isVisible();
    // Keyboard focus goes to the current editor before the panel that holds it hides.
    if (wasVisible && gCurrentEditor)
        FocusCurrentFile(true);
    if (wasVisible) {
        QList<QDockWidget *> docks;
        QDockWidget *front = nullptr;
        // GetTabifiedPanels also reports the front panel. The dock itself is added after, so it
        // always hides.
        if (all)
            docks = GetTabifiedPanels(dock, &front);
        docks << dock;
        for (QDockWidget *d : docks)
            d->hide();
        // The front panel is remembered for each group whose first panel
        // went with it.
        if (all && front)
            for (QDockWidget *d : docks)
                if (d == DockWorkspace || d == DockInspector || d == DockOutput)
                    m_frontPanelTitles[PanelGroupOf(d)] = front->windowTitle();
    } else {
        // Raised first: a panel behind another tab is not visible, and
        // the result panels refresh only when they are.
        dock->show();
        if (all)
            for (QDockWidget *d : tabifiedDockWidgets(dock)) {
                d->show();
                RefreshPanel(d);
            }
        // The siblings are shown first and this dock is raised last, so it is the tab left in
        // front.
        dock->raise();
        RefreshPanel(dock);
    }
    UpdateMenus(false);
    // Focus goes back to the editor whenever the dock ends up hidden.
    if (!dock->isVisible() && gCurrentEditor)
        FocusCurrentFile(true);
}

void TFormOrvoEd::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Escape is handled. The event still reaches QMainWindow afterwards.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        OnEscapeKey();
    QMainWindow::keyPressEvent(event);
}

// Each step that acts consumes the key, in this order: a running search stops, then a visible
// output panel hides, then floating groups hide and the main frame is activated. Nothing happens
// while a long operation runs.
void TFormOrvoEd::OnEscapeKey()
{
    if (IsLongOperationRunning())
        return;
    // A search that runs on stops first, wherever the keys are.
    if (TFormFindBar *bar = FindBar())
        if (bar->StopRunningSearch(1) || bar->StopRunningSearch(0))
            return;
    if (DockOutput && DockOutput->isVisible()) {
        ToggleDockPanel(DockOutput, true);
        return;
    }
    HideFloatingTabGroups();
    if (gMainFrame)
        ActivateTabGroupWindow(gMainFrame);
}

void TFormOrvoEd::HidePanelDock(QWidget *panel)
{
    if (IsLongOperationRunning() || !panel)
        return;
    // Stops at the first dock that holds the panel. A dock that is already hidden is left as it
    // is.
    for (int i = 0; i < GetDockCount(); ++i) {
        QDockWidget *dock = DockAt(i);
        // The panel may sit inside the widget its dock holds.
        if (dock && (dock->widget() == panel || dock->isAncestorOf(panel))) {
            if (dock->isVisible())
                ToggleDockPanel(dock, true);
            return;
        }
    }
}

// Returns whether at least one visible floating window was hidden.
bool TFormOrvoEd::HideFloatingTabGroups()
{
    bool any = false;
    for (int i = 0; i < FloatingWindowCount(); ++i) {
        RFloatingDockWidget *w = FloatingWindow(i);
        if (w && w->IsVisible()) {
            w->SetVisible(false);
            any = true;
        }
    }
    return any;
}

// Activates the window. For a QGoodWindow, it also makes the current page of the window's first
// group the current file.
void TFormOrvoEd::ActivateTabGroupWindow(QWidget *window)
{
    if (!window)
        return;
    window->activateWindow();
    if (!qobject_cast<QGoodWindow *>(window))
        return;
    // Nothing changes when the current editor already lives in this window.
    if (gCurrentEditor && gCurrentEditor->window() == window)
        return;
    // The main frame with no current editor and m_centralStack on page 1 keeps what it shows.
    if (window == gMainFrame && !gCurrentEditor && m_centralStack &&
        m_centralStack->currentIndex() == 1)
        return;
    // The current page of the window's first group becomes the current file.
    RTabWidgetStack *stack = nullptr;
    if (window == gMainFrame) {
        stack = gMainTabStack;
    } else {
        // A floating window is matched by its host, the top-level widget that was activated.
        for (int i = 0; i < FloatingWindowCount() && !stack; ++i)
            if (FloatingWindow(i)->host == window)
                stack = FloatingStack(i);
    }
    if (!stack || stack->GetCount() == 0)
        return;
    RTabWidget *group = stack->GetTabWidget(0);
    const int at = group->currentIndex();
    if (at >= 0)
        if (auto *page = qobject_cast<REditPage *>(group->widget(at)))
            SetCurrentFile(page, false);
}
