// Tab groups of the main window and the floating tab-group windows: making
// groups, moving pages between them, removing empty groups and windows,
// and placing the tool bars of the current group.
#include "mainwindow/TFormOrvoEd.h"

#include "config/RConfig.h"
#include "find/TFormFindBar.h"
#include "find/TFormGotoBar.h"
#include "find/TFormSelectBar.h"
#include "frameless/QGoodCentralWidget.h"
#include "page/TFormEdit.h"
#include "syntax/RTheme.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabHost.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <initializer_list>

// Hands the bars inside a window or group that goes back to the main
// window (defined with the tab groups).
void KeepTabGroupToolbars(QWidget *leaving, QWidget *home, std::initializer_list<QWidget *> tools);

namespace {
// Without a config, title-bar tabs count as on.
bool TitleBarTabsOn()
{
    return gConfig ? gConfig->TabTitleBar != 0 : true;
}

bool FrameFullScreen()
{
    return gMainFrame && gMainFrame->isFullScreen();
}
} // namespace

// Builds a group and wires its bar's signals to this window, then inserts it into stack at index.
// When the stack has title-bar tabs, a twin bar is linked to it. secondary skips the background
// context menu (floating windows pass true). currentLook sets the active look on the bars.
RTabWidget *TFormOrvoEd::CreateTabGroupWidget(RTabWidgetStack *stack, int index, bool secondary,
                                              bool currentLook)
{
    auto *group = new RTabWidget(this);
    group->setAcceptDrops(true);
    group->SetShowCloseButton(1);
    group->SetShowListButton(1);
    group->SetAllowDragOut(1);
    group->tabBar()->SetActive(currentLook);
    group->owningStack = stack;
    group->SetShowScrollButtons(1);
    RTabBar *bar = group->tabBar();
    connect(bar, &RTabBar::closeTab, this, &TFormOrvoEd::On_CloseTab);
    connect(bar, &RTabBar::tabContextMenu, this, &TFormOrvoEd::On_TabContextMenu);
    connect(bar, &RTabBar::tabMoved, this, &TFormOrvoEd::On_TabMoved);
    connect(bar, &RTabBar::tabHovered, this, &TFormOrvoEd::On_TabBarHovered);
    connect(group, &RTabWidget::dragTab, this, &TFormOrvoEd::On_TabDragged);
    connect(group, &RTabWidget::currentChanged, this, &TFormOrvoEd::On_TabChanged);
    if (!secondary)
        connect(group, &RTabWidget::backgroundContextMenu, this,
                &TFormOrvoEd::On_BackgroundContextMenu);
    stack->InsertTabWidget(index, group);
    // The linked bar in the window's title bar.
    if (stack->titleBarTabs) {
        auto *twin = new RTabBar(this);
        twin->setAcceptDrops(true);
        twin->SetActive(currentLook);
        twin->inTitleBar = 1;
        twin->closeButtons = 1;
        twin->allowDragOut = 1;
        // A negative index maps to the end, the same slot the group takes, so twins stay in group
        // order.
        const int at = index < 0 ? stack->titleBarTabs->count() : index;
        stack->titleBarTabs->InsertTabBar(at, twin);
        twin->linkedBar = bar;
        bar->linkedBar = twin;
        connect(twin, &RTabBar::closeTab, this, &TFormOrvoEd::On_CloseTab);
        connect(twin, &RTabBar::tabMoved, this, &TFormOrvoEd::On_TabMoved);
        connect(twin, &RTabBar::tabContextMenu, this, &TFormOrvoEd::On_TabContextMenu);
        connect(twin, &RTabBar::currentChanged, this, &TFormOrvoEd::On_TabBarChanged);
        connect(twin, &RTabBar::tabHovered, this, &TFormOrvoEd::On_TabBarHovered);
        connect(twin, &RTabBar::titleMaskChanged, this, &TFormOrvoEd::On_TitleMaskChanged);
        connect(twin, &RTabBar::dragTab, this, &TFormOrvoEd::On_TabDragged);
        // Twin widths follow the stack's splitter sizes.
        SyncTitleBarSplitterSizes(stack->titleBarTabs, stack, true);
        // Example: two groups split vertically in the main window make useTitle false, so each
        // group shows its own bar and the twins hide. Full screen or TabTitleBar 0 does the same.
        const bool useTitle = TitleBarTabsOn() && !FrameFullScreen() &&
                              (stack->GetCount() < 2 || !stack->IsVertical());
        bar->setVisible(!useTitle);
        twin->setVisible(useTitle);
        group->setUpLayout();
    }
    return group;
}

RTabWidget *TFormOrvoEd::CreateTabGroup(RTabWidget *after, REditPage *page)
{
    // Returns nullptr when after has no stack. The new group always sits directly after after.
    if (!after || !after->owningStack)
        return nullptr;
    RTabWidgetStack *stack = after->owningStack;
    RTabWidget *group =
        CreateTabGroupWidget(stack, stack->IndexOfTabWidget(after) + 1, false, true);
    if (page)
        MoveEditorToTabGroup(page, group, group->count(), 1);
    group->show();
    if (page)
        SetCurrentFile(page, true);
    // The stack's sizes are evened out across the groups, including the new one.
    stack->EqualizeSizes();
    UpdateAllSplitTargets();
    return group;
}

// The tab is removed from the old group and its twin at the same index, then inserted into the
// target and its twin at one shared index. This keeps each group's two bars index for index. The
// tab text moves along from the old tab.
void TFormOrvoEd::MoveEditorToTabGroup(REditPage *page, RTabWidget *target, int index,
                                       int hideMode)
{
    if (!target || !page)
        return;
    // Out of the old group, keeping its tab text and whether it was current.
    RTabWidget *old = page->GetTabWidget();
    bool wasCurrent = false;
    QString text = page->GetTitle();
    if (old) {
        const int at = old->indexOf(page);
        if (at >= 0) {
            wasCurrent = old->currentIndex() == at;
            text = old->tabText(at);
            old->removeTab(at);
            if (RTabBar *twin = old->tabBar()->linkedBar)
                if (at < twin->count())
                    twin->removeTab(at);
            if (wasCurrent)
                UpdateFloatingWindowTitle(old);
        }
    }
    // Clamped after the removal. Example: target count 3 and index 7 become 3. When old == target,
    // the count has already dropped by one.
    if (index < 0 || index > target->count())
        index = target->count();
    target->insertTab(index, page, text);
    if (RTabBar *twin = target->tabBar()->linkedBar)
        twin->insertTab(index, text);
    page->SetTabWidget(target);
    page->UpdateTitle();
    if (index == target->currentIndex())
        UpdateFloatingWindowTitle(target);
    page->show();
    // Cleanup only runs when the page left a different group. hideMode is passed through
    // unchanged.
    if (old && old != target)
        AfterTabRemoved(old, wasCurrent, hideMode);
    if (target->owningStack)
        target->owningStack->UpdateSplitTargets();
    if (gMainFrame)
        gMainFrame->UpdateTitleText();
}

// Returns true only when RemoveEmptyTabGroup took a floating window away. A deleted group that was
// not a window's last one returns false, and this code goes on with the stack.
bool TFormOrvoEd::AfterTabRemoved(RTabWidget *group, bool wasCurrent, int hideMode)
{
    if (!group)
        return false;
    RTabWidgetStack *stack = group->owningStack;
    if (group->count() == 0 && RemoveEmptyTabGroup(group))
        return true;
    // A floating window left empty hides, when so configured.
    RFloatingDockWidget *window = nullptr;
    if (stack) {
        const int at = FindFloatingWindowIndex(stack);
        // A stack that is no floating window's own, such as the main stack, falls back to the
        // first floating window.
        window = at >= 0 ? FloatingWindow(at) : FirstFloatingWindow();
    }
    if (window) {
        // hideMode 2 hides the window unconditionally. hideMode 1 hides it only under
        // AutoHideFloatingTab once its stack is empty. Other values never hide it.
        if (hideMode == 2 && window->IsVisible())
            window->SetVisible(false);
        else if (hideMode == 1 && gConfig && gConfig->AutoHideFloatingTab &&
                 window->GetTabWidgetStack() && window->GetTabWidgetStack()->IsEmpty() &&
                 window->IsVisible())
            window->SetVisible(false);
    }
    if (stack) {
        // When the removed tab was current, the window title is taken from the first group.
        if (wasCurrent && stack->GetCount() > 0)
            UpdateFloatingWindowTitle(stack->GetTabWidget(0));
        stack->UpdateSplitTargets();
    }
    return false;
}

// A stack's last group is never deleted. When that group's stack belongs to a floating window and
// more than one floating window exists, the whole window goes and true is returned. Otherwise the
// empty group is deleted and false is returned.
bool TFormOrvoEd::RemoveEmptyTabGroup(RTabWidget *group)
{
    RTabWidgetStack *stack = group ? group->owningStack : nullptr;
    if (!stack)
        return false;
    // The last group of a floating window takes the window with it, unless it is the only one.
    if (stack->GetCount() <= 1) {
        stack->UpdateSplitTargets();
        const int at = FindFloatingWindowIndex(stack);
        if (at < 0 || m_floatingWindows.GetCount() <= 1)
            return false;
        RFloatingDockWidget *window = FloatingWindow(at);
        m_floatingWindows.Delete(at);
        if (group == gCurrentTabWidget)
            SetCurrentTabGroup(nullptr);
        // Bars hosted inside the window move back to the main window before it is deleted.
        KeepTabGroupToolbars(window->host, this, {m_findBar, m_gotoBar, m_selectBar, m_tabGroupTool});
        window->host->setProperty("closing", true);
        window->host->hide();
        // The title-bar holder watches the window: it goes first.
        if (window->host->centralWidgetHolder)
            window->host->centralWidgetHolder->deleteLater();
        window->host->centralWidgetHolder = nullptr;
        window->host->deleteLater();
        // Windows after the removed one are renumbered to their new index. For example, with 0, 1,
        // 2 and 1 removed, the former 2 becomes 1.
        for (int i = at; i < m_floatingWindows.GetCount(); ++i) {
            RFloatingDockWidget *later = FloatingWindow(i);
            later->windowNumber = i;
            later->UpdateTitle();
        }
        if (RFloatingDockWidget *first = FirstFloatingWindow()) {
            // The first window shows its number only while more than one window remains.
            first->SetNumbered(m_floatingWindows.GetCount() > 1);
            first->UpdateTitle();
        }
        return true;
    }
    if (group == gCurrentTabWidget)
        SetCurrentTabGroup(nullptr);
    // linkedBar is cleared before the twin is deleted, so nothing reaches the deleted bar through
    // it.
    if (RTabBar *twin = group->tabBar()->linkedBar) {
        group->tabBar()->linkedBar = nullptr;
        delete twin;
    }
    KeepTabGroupToolbars(group, this, {m_findBar, m_gotoBar, m_selectBar, m_tabGroupTool});
    group->hide();
    // Reparenting takes the group out of the stack's splitter at once, while the deletion itself
    // waits for the event loop.
    group->setParent(nullptr);
    group->deleteLater();
    stack->UpdateSplitTargets();
    if (stack->titleBarTabs)
        SyncTitleBarSplitterSizes(stack->titleBarTabs, stack, true);
    // The main stack follows the config and full-screen state; floating stacks always use
    // title-bar tabs.
    if (stack == gMainTabStack)
        stack->UpdateTitleBarTabs(TitleBarTabsOn(), FrameFullScreen());
    else if (stack->floating)
        stack->UpdateTitleBarTabs(true, false);
    return false;
}

// Inside the stack, the next group along is returned. Past either end, it moves to the
// neighbouring window: the main window counts as -1, floating windows as 0..n-1, with wrap-around.
// Example: two floating windows, main window and delta -1 give -2, which wraps to window 1. Unlike
// SelectAdjacentTab, an empty target stack gives nullptr instead of being skipped.
RTabWidget *TFormOrvoEd::NeighbourTabGroup(RTabWidget *group, int delta)
{
    if (!group || !group->owningStack)
        return nullptr;
    RTabWidgetStack *stack = group->owningStack;
    const int at = stack->IndexOfTabWidget(group) + delta;
    if (at >= 0 && at < stack->GetCount())
        return stack->GetTabWidget(at);
    int window = FindFloatingWindowIndex(stack) + delta;
    if (window < -1)
        window = m_floatingWindows.GetCount() - 1;
    else if (window >= m_floatingWindows.GetCount())
        window = -1;
    RTabWidgetStack *target = window < 0 ? gMainTabStack : FloatingStack(window);
    if (!target || target->GetCount() == 0)
        return nullptr;
    // Going back enters the last group; going forward enters the first.
    return target->GetTabWidget(delta < 0 ? target->GetCount() - 1 : 0);
}

void TFormOrvoEd::MoveEditorToNeighbourGroup(REditPage *page, int direction)
{
    if (!page)
        return;
    RTabWidget *target = NeighbourTabGroup(page->GetTabWidget(), direction);
    if (!target || target == page->GetTabWidget())
        return;
    // The page always lands at the end of the target group.
    MoveEditorToTabGroup(page, target, target->count(), 1);
    SetCurrentFile(page, true);
}

// index counts positions before the group is taken out. Example: groups A, B, C, moving A (0) to
// 2: from < index gives 1, and insertWidget(1, A) yields B, A, C, which puts A right after B.
void TFormOrvoEd::MoveTabGroupToIndex(RTabWidget *group, int index)
{
    RTabWidgetStack *stack = group ? group->owningStack : nullptr;
    if (!stack)
        return;
    const int from = stack->IndexOfTabWidget(group);
    if (from < 0)
        return;
    if (from < index)
        --index;
    // An index outside the stack, or one that leaves the group in place, changes nothing.
    if (index < 0 || index >= stack->GetCount() || index == from)
        return;
    stack->splitter->insertWidget(index, group);
    stack->UpdateSplitTargets();
}

void TFormOrvoEd::SetTabGroupLook(RTabWidget *group, bool active)
{
    if (!group)
        return;
    group->tabBar()->SetActive(active);
    if (RTabBar *twin = group->tabBar()->linkedBar)
        twin->SetActive(active);
}

// The old group loses the active look and the new one gains it. A null group clears both
// gCurrentTabWidget and gCurrentTabStack.
void TFormOrvoEd::SetCurrentTabGroup(RTabWidget *group)
{
    if (group == gCurrentTabWidget)
        return;
    SetTabGroupLook(gCurrentTabWidget, false);
    SetTabGroupLook(group, true);
    gCurrentTabWidget = group;
    RTabWidgetStack *stack = group ? group->owningStack : nullptr;
    // Only a change of stack hides m_tabGroupTool and updates gCurrentTabStack.
    if (group && stack == gCurrentTabStack)
        return;
    if (m_tabGroupTool && m_tabGroupTool->isVisible())
        m_tabGroupTool->hide();
    gCurrentTabStack = stack;
}

namespace {
// A new window lies whole within the work area of the screen its top-left
// corner is on: a tab let go near the screen's bottom edge must not leave
// its window hanging below it, under a panel or off the screen.
void FitIntoWorkArea(QWidget *window)
{
    QRect g = window->geometry();
    const QScreen *screen = QGuiApplication::screenAt(g.topLeft());
    // screenAt gives no screen when the corner lies off every screen. FindScreenOfRect is tried
    // next, then the window's own screen.
    if (!screen) {
        const int index = FindScreenOfRect(g);
        screen = index >= 0 ? QGuiApplication::screens().at(index) : window->screen();
    }
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The size is bounded first, so each qBound below has its upper limit at or above its lower
    // one. Example: an area 1920 wide starting at 0 and a 400-wide window at left 1800 gives a
    // left of 1920 - 400 = 1520.
    g.setSize(g.size().boundedTo(area.size()));
    g.moveLeft(qBound(area.left(), g.left(), area.right() + 1 - g.width()));
    g.moveTop(qBound(area.top(), g.top(), area.bottom() + 1 - g.height()));
    if (g != window->geometry())
        window->setGeometry(g);
}
} // namespace

// With TabGroupStyle 0, the window gets this as its parent plus the Qt::Window flag. With style 2
// it stays on top. Any other style leaves it unparented.
RFloatingDockWidget *TFormOrvoEd::CreateFloatingTabWindow(int x, int y, int width, int height)
{
    const int mode = gConfig ? gConfig->TabGroupStyle : 0;
    auto *window = new RFloatingDockWindow(mode == 0 ? this : nullptr);
    if (mode == 0)
        window->setWindowFlags(window->windowFlags() | Qt::Window);
    if (mode == 2)
        window->setWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint);
    RFloatingDockWidget *widget = window->dockWidget;
    // One tab group fills the window.
    auto *stack = new RTabWidgetStack(widget);
    stack->titleBarTabs = window->titleBarTabs;
    window->titleBarTabs->linkedStack = stack;
    stack->floating = 1;
    stack->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    CreateTabGroupWidget(stack, -1, true, false);
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(stack);
    widget->installEventFilter(this);
    widget->setObjectName(QStringLiteral("DockFloating1"));
    // Numbers start at 0 and are taken before Append, so each new window gets the next index.
    widget->windowNumber = m_floatingWindows.GetCount();
    widget->SetNumbered(1);
    widget->UpdateTitle();
    connect(widget, &RFloatingDockWidget::hidden, this, &TFormOrvoEd::On_FloatingDockPanelHidden);
    connect(widget, &RFloatingDockWidget::activated, this,
            &TFormOrvoEd::On_FloatingDockPanelActivated);
    connect(window, &QGoodWindow::titleBarClicked, this, &TFormOrvoEd::On_TitleBarClicked);
    // Without a place given: near the main window's right edge, or cascaded from the
    // last floating window.
    if (x == -1) {
        const QRect frame = gMainFrame ? gMainFrame->geometry() : geometry();
        if (m_floatingWindows.GetCount() == 0) {
            x = frame.right() - 250;
            y = frame.center().y() - 150;
        } else {
            const QRect last =
                FloatingWindow(m_floatingWindows.GetCount() - 1)->host->geometry();
            x = last.x() - 100;
            y = last.y() + 50;
        }
    }
    if (width == -1) {
        const QSize last = GetNextFloatingWindowSize();
        width = last.width();
        height = last.height();
    }
    // Widths up to 300 become 300, and heights up to 100 become 100, including the sizes given by
    // the caller.
    if (width <= 300)
        width = 300;
    if (height <= 100)
        height = 100;
    window->setGeometry(x, y, width, height);
    // KeepOnScreen runs first, then FitIntoWorkArea clamps the result to the work area.
    KeepOnScreen(window, false, nullptr);
    FitIntoWorkArea(window);
    if (widget->layout())
        widget->layout()->activate();
    window->setPalette(RTheme::Current().GetApplicationPalette());
    TFormOrvoEdWindow::ApplyCaptionColors(window);
    m_floatingWindows.Append(widget);
    UpdateTitleBarHeight(widget);
    // A window alone ends up unnumbered; as soon as there are two, the first one shows its number
    // too.
    if (RFloatingDockWidget *first = FirstFloatingWindow()) {
        first->SetNumbered(m_floatingWindows.GetCount() > 1);
        first->UpdateTitle();
    }
    return widget;
}

int TFormOrvoEd::FindFloatingWindowIndex(RTabWidgetStack *stack) const
{
    for (int i = 0; i < m_floatingWindows.GetCount(); ++i)
        if (FloatingStack(i) == stack)
            return i;
    return -1;
}

// An out-of-range index gives nullptr, and so does FloatingStack. This lets FirstFloatingTabGroup
// work with no windows at all.
RFloatingDockWidget *TFormOrvoEd::FloatingWindow(int index) const
{
    if (index < 0 || index >= m_floatingWindows.GetCount())
        return nullptr;
    return m_floatingWindows.At<RFloatingDockWidget>(index);
}

RTabWidgetStack *TFormOrvoEd::FloatingStack(int index) const
{
    RFloatingDockWidget *w = FloatingWindow(index);
    return w ? w->GetTabWidgetStack() : nullptr;
}

RTabWidget *TFormOrvoEd::FirstFloatingTabGroup() const
{
    RTabWidgetStack *stack = FloatingStack(0);
    return stack && stack->GetCount() > 0 ? stack->GetTabWidget(0) : nullptr;
}

RTabWidget *TFormOrvoEd::MainFirstTabGroup() const
{
    return gMainTabStack && gMainTabStack->GetCount() > 0 ? gMainTabStack->GetTabWidget(0)
                                                          : nullptr;
}

void TFormOrvoEd::UpdateAllSplitTargets()
{
    if (gMainTabStack)
        gMainTabStack->UpdateSplitTargets();
    for (int i = 0; i < m_floatingWindows.GetCount(); ++i)
        if (RTabWidgetStack *s = FloatingStack(i))
            s->UpdateSplitTargets();
}

bool TFormOrvoEd::IsFloatingGroup(RTabWidget *group) const
{
    return group && group->owningStack && group->owningStack->floating;
}

// True when some listed page other than except sits in a group of the main stack.
bool TFormOrvoEd::MainWindowHoldsDocument(const TFormEdit *except) const
{
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i) {
        const TFormEdit *page = gEditorList->At<TFormEdit>(i);
        const RTabWidget *group = page && page != except ? page->GetTabWidget() : nullptr;
        if (group && group->owningStack == gMainTabStack)
            return true;
    }
    return false;
}

void TFormOrvoEd::HideFloatingWindowIfEmpty(RFloatingDockWidget *window)
{
    // A null window stands for the first floating window.
    if (!window)
        window = FirstFloatingWindow();
    if (window && window->GetTabWidgetStack() && window->GetTabWidgetStack()->IsEmpty())
        window->SetVisible(false);
}

void TFormOrvoEd::HideFloatingWindow(RFloatingDockWidget *window)
{
    if (!window)
        window = FirstFloatingWindow();
    if (window)
        window->SetVisible(false);
}

void TFormOrvoEd::HideEmptyFloatingWindow()
{
    RFloatingDockWidget *first = FirstFloatingWindow();
    // Unlike HideFloatingWindowIfEmpty, this one acts only when AutoHideFloatingTab is on.
    if (gConfig && gConfig->AutoHideFloatingTab && first && first->IsVisible() &&
        first->GetTabWidgetStack() && first->GetTabWidgetStack()->IsEmpty())
        first->SetVisible(false);
}

// Only one group bar shows at a time. It goes into the layout of the current editor's stack (or
// the main stack) when that layout is a QBoxLayout and does not already hold it.
void TFormOrvoEd::ShowTabGroupToolbar(QWidget *tool)
{
    if (!tool)
        return;
    if (m_tabGroupTool && m_tabGroupTool != tool)
        m_tabGroupTool->hide();
    ApplyToolbarPalette(tool);
    m_tabGroupTool = tool;
    QWidget *container = gCurrentEditor ? static_cast<QWidget *>(gCurrentEditor->GetTabWidgetStack())
                                        : static_cast<QWidget *>(gMainTabStack);
    if (!container)
        container = gMainTabStack;
    auto *box = container ? qobject_cast<QBoxLayout *>(container->layout()) : nullptr;
    if (box && box->indexOf(tool) < 0)
        box->addWidget(tool);
    tool->show();
}

// The bars of the tab groups belong to the main window wherever they show:
// before a window or group goes, those inside it come back home, hidden.
void KeepTabGroupToolbars(QWidget *leaving, QWidget *home, std::initializer_list<QWidget *> tools)
{
    if (!leaving)
        return;
    // Bars not inside leaving stay where they are. The rest are hidden and reparented to home, so
    // they are not deleted along with leaving.
    for (QWidget *tool : tools) {
        if (!tool || !leaving->isAncestorOf(tool))
            continue;
        tool->hide();
        tool->setParent(home);
    }
}

void TFormOrvoEd::HideTabGroupToolbar()
{
    if (m_tabGroupTool)
        m_tabGroupTool->hide();
}

void TFormOrvoEd::ApplyToolbarPalette(QWidget *tool)
{
    const RTheme &theme = RTheme::Current();
    QPalette pal = tool->palette();
    pal.setColor(QPalette::Window, theme.GetColor(69));
    pal.setColor(QPalette::WindowText, theme.GetColor(68));
    pal.setColor(QPalette::Mid, theme.GetColor(70));
    tool->setPalette(pal);
    // The background is filled only when the theme's value for the Window colour entry is not -1.
    tool->setAutoFillBackground(theme.GetColorValue(69) != -1);
    tool->update();
}

// ---- Slots of the tab machinery

void TFormOrvoEd::On_TabTearOff(const QPoint &globalPos)
{
    // A tab released where no group takes it: a floating window there with
    // the dragged page.
    RTabWidget *from = gCurrentTabWidget;
    // The torn-off page is the current editor, and it only moves when it sits in the current
    // group.
    TFormEdit *page = gCurrentEditor;
    // The only tab of a floating window takes its window along.
    if (from && from->owningStack && from->owningStack->floating &&
        from->owningStack->HasSingleTab() && page && from->indexOf(page) >= 0) {
        // An existing floating window is moved so its top-left corner lands where the tab was
        // released, then it is clamped to the screen.
        if (RFloatingDockWidget *own = GetFloatingDockWidget(from); own && own->host) {
            QWidget *host = own->host;
            host->setGeometry(QRect(globalPos, host->size()));
            KeepOnScreen(host, false, nullptr);
            FitIntoWorkArea(host);
            if (!IsNoUserInterface())
                own->Show();
            return;
        }
    }
    RFloatingDockWidget *window =
        CreateFloatingTabWindow(globalPos.x(), globalPos.y(), -1, -1);
    if (!window)
        return;
    // When the page is not in from, the new window stays empty.
    if (page && from && from->indexOf(page) >= 0) {
        RTabWidgetStack *stack = window->GetTabWidgetStack();
        MoveEditorToTabGroup(page, stack->GetTabWidget(0), 0, 1);
        SetCurrentFile(page, true);
    }
    if (!IsNoUserInterface())
        window->Show();
}

void TFormOrvoEd::NotifyTitleBarTabDrag(int ended)
{
    // While a tab is dragged the title bars drop their tab masks, so the
    // drag may end over any part of them; afterwards the masks come back.
    const bool restore = ended != 0;
    // ended 0 drops the masks and any other value restores them, for the main frame and every
    // floating window.
    if (gMainFrame && gMainFrame->TitleBarTabs())
        RTitleBarTabs::UpdateTitleMasks(gMainFrame->TitleBarTabs(), restore);
    for (int i = 0; i < m_floatingWindows.GetCount(); ++i)
        if (RFloatingDockWidget *w = FloatingWindow(i))
            RTitleBarTabs::UpdateTitleMasks(w->host->titleBarTabs, restore);
}

void TFormOrvoEd::On_TabMoved(int from, int to)
{
    // A tab moved in a group's bar or in its title-bar twin moves in the
    // other too, and with it the group's page: label, tool tip and page
    // stay together whichever bar the user dragged in.
    auto *bar = qobject_cast<RTabBar *>(sender());
    RTabBar *twin = bar ? bar->linkedBar : nullptr;
    if (!twin)
        return;
    {
        // The blocker stops the twin's own tabMoved from calling this slot again and moving the
        // tab back.
        const QSignalBlocker blocker(twin);
        twin->moveTab(from, to);
    }
    // The cast succeeds only when the sender was a title-bar twin, because its linked bar is the
    // group's own. The page is moved here only in that case.
    if (auto *group = qobject_cast<RTabWidget *>(twin->parentWidget()))
        group->MovePage(from, to);
}

void TFormOrvoEd::On_TitleMaskChanged()
{
    // The bar sits in the title bar of the main frame or of a floating
    // window: that window's masks follow it.
    auto *bar = qobject_cast<QWidget *>(sender());
    QWidget *window = bar ? bar->window() : gMainFrame;
    // Only a QGoodCentralWidget that is a direct child of the window has its mask updated.
    QGoodCentralWidget *holder =
        window ? window->findChild<QGoodCentralWidget *>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
    if (holder)
        holder->updateWindowMask();
}

void TFormOrvoEd::On_FloatingDockPanelHidden() {}

void TFormOrvoEd::On_FloatingDockPanelActivated()
{
    auto *w = qobject_cast<RFloatingDockWidget *>(sender());
    // Activating a floating window makes its first group current.
    if (w && w->GetTabWidgetStack() && w->GetTabWidgetStack()->GetCount() > 0)
        SetCurrentTabGroup(w->GetTabWidgetStack()->GetTabWidget(0));
}

void TFormOrvoEd::On_TitleBarClicked() {}

void TFormOrvoEd::On_SynchronizeSplitterSizes()
{
    // Only the main frame's title-bar tabs are resynced here.
    if (gMainFrame && gMainFrame->TitleBarTabs() && gMainTabStack)
        SyncTitleBarSplitterSizes(gMainFrame->TitleBarTabs(), gMainTabStack, true);
}
