/*
 * Holds one window's editor tab groups as the sections of a single splitter, stacked vertically or
 * side by side. It keeps each group's bar, split targets and the title-bar splitter (titleBarTabs)
 * in step with that splitter's orientation and section sizes. SetGroupOrientation and
 * UpdateTitleBarTabs decide, group by group, whether its own bar or its linked twin bar shows.
 * SaveLayout writes a window record, its section sizes and file records into an RWorkspaceLayout;
 * RestoreLayout reads one window record back, asks the tab host for missing groups and reapplies
 * the sizes.
 */
#include "widgets/RTabWidgetStack.h"

#include "ui/RWindowPlacement.h"
#include "widgets/REditPage.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabHost.h"
#include "widgets/RTabWidget.h"
#include "widgets/RWorkspaceLayout.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Keeps the title-bar strips over their groups whenever the groups'
// splitter or the title bar is resized, once the pending layout work has
// placed both.
class RTitleBarFollower : public QObject
{
public:
    // The follower is a child of the stack, so it is deleted with it; it starts on the splitter
    // alone and attaches itself to the title bar on the first resize it sees.
    explicit RTitleBarFollower(RTabWidgetStack *stack) : QObject(stack), m_stack(stack)
    {
        setObjectName(QStringLiteral("titleBarFollower"));
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Never consumes an event: resizes only trigger a sync, and nothing happens while no title
        // bar is set.
        if (event->type() != QEvent::Resize || !m_stack->titleBarTabs)
            return false;
        // m_titleBar is guarded, so a deleted title bar reads as null and its replacement gets the
        // filter; one already filtered is not filtered twice.
        if (m_titleBar != m_stack->titleBarTabs) {
            m_titleBar = m_stack->titleBarTabs;
            m_titleBar->installEventFilter(this);
        }
        // Queued: a splitter or title bar being taken down is not touched,
        // and a stack that goes drops the call.
        QTimer::singleShot(0, m_stack, [stack = m_stack] {
            // Checked again when the queued call runs, since the title bar may have been cleared
            // after the resize.
            if (stack->titleBarTabs)
                SyncTitleBarSplitterSizes(stack->titleBarTabs, stack, true);
        });
        return false;
    }

private:
    RTabWidgetStack *m_stack;
    QPointer<QSplitter> m_titleBar;
};
} // namespace

RTabWidgetStack::RTabWidgetStack(QWidget *parent) : QWidget(parent)
{
    splitter = new QSplitter(Qt::Vertical, this);
    // No group can be dragged down to nothing, so each one keeps some visible area.
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(3);
    connect(splitter, &QSplitter::splitterMoved, this, &RTabWidgetStack::On_SplitterMoved);
    // A splitter resized by its window's layout moves no handle, yet its
    // sections change: a restored layout is laid out only after its sizes.
    splitter->installEventFilter(new RTitleBarFollower(this));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(3);
    box->addWidget(splitter);
}

RTabWidgetStack::~RTabWidgetStack()
{
    // The follower goes first: nothing reaches a half-destroyed stack.
    delete findChild<QObject *>(QStringLiteral("titleBarFollower"), Qt::FindDirectChildrenOnly);
    // Keeps splitterMoved from reaching On_SplitterMoved while the splitter is destroyed with the
    // stack's children after this body.
    disconnect(splitter, nullptr, this, nullptr);
}

int RTabWidgetStack::GetCount() const
{
    return splitter->count();
}

RTabWidget *RTabWidgetStack::GetTabWidget(int index) const
{
    // Out of range gives null, and so does a section that is not an RTabWidget, so callers must
    // check the result.
    if (index < 0 || index >= splitter->count())
        return nullptr;
    return qobject_cast<RTabWidget *>(splitter->widget(index));
}

void RTabWidgetStack::InsertTabWidget(int index, RTabWidget *group)
{
    splitter->insertWidget(index, group);
}

int RTabWidgetStack::IndexOfTabWidget(RTabWidget *group) const
{
    return group ? splitter->indexOf(group) : -1;
}

bool RTabWidgetStack::IsVertical() const
{
    return splitter->orientation() == Qt::Vertical;
}

// Own bar and twin are set independently, so both, one or neither can show; a group with no twin
// is left untouched. The layout is redone so the page area takes the space of a hidden bar.
void RTabWidgetStack::ShowBars(RTabWidget *group, bool ownBar, bool twin)
{
    RTabBar *bar = group->tabBar();
    if (!bar->linkedBar)
        return;
    bar->setVisible(ownBar);
    bar->linkedBar->setVisible(twin);
    group->setUpLayout();
}

void RTabWidgetStack::SetGroupOrientation(bool vertical)
{
    if (IsVertical() == vertical)
        return;
    splitter->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
    // Side by side, the later groups show their tabs in the title bar only.
    for (int i = 1; i < GetCount(); ++i) {
        if (RTabWidget *group = GetTabWidget(i))
            ShowBars(group, vertical, !vertical);
    }
}

void RTabWidgetStack::UpdateSplitTargets()
{
    const int n = GetCount();
    for (int i = 0; i < n; ++i) {
        RTabWidget *group = GetTabWidget(i);
        if (!group)
            continue;
        // A vertical stack offers only a split below and a horizontal one only a split to the
        // right; a lone group offers both. Example: n=3 vertical gives below 1, right 0; n=1 gives
        // 1 and 1.
        group->splitBelowAllowed = (IsVertical() || n == 1) ? 1 : 0;
        group->splitRightAllowed = (!IsVertical() || n == 1) ? 1 : 0;
    }
}

void RTabWidgetStack::UpdateTitleBarTabs(bool on, bool suppressed)
{
    if (GetCount() == 0)
        return;
    // Twins show only when the setting is on and not suppressed; the title mask is cleared only
    // when the setting itself is off, not when merely suppressed.
    const bool active = on && !suppressed;
    if (RTabWidget *first = GetTabWidget(0)) {
        if (RTabBar *twin = first->tabBar()->linkedBar) {
            ShowBars(first, !active, active);
            if (!on)
                twin->ClearTitleMask();
        }
    }
    for (int i = 1; i < GetCount(); ++i) {
        if (RTabWidget *group = GetTabWidget(i))
            ShowBars(group, !active || IsVertical(), active && !IsVertical());
    }
}

QList<int> RTabWidgetStack::EqualSizes() const
{
    const int n = GetCount();
    QList<int> sizes;
    if (n == 0)
        return sizes;
    // Integer division: a 301-pixel splitter with 3 groups gives 100 each; QSplitter::setSizes
    // spreads any difference from the real space proportionally.
    const int extent = IsVertical() ? splitter->height() : splitter->width();
    for (int i = 0; i < n; ++i)
        sizes.append(extent / n);
    return sizes;
}

void RTabWidgetStack::EqualizeSizes()
{
    if (GetCount() == 0)
        return;
    splitter->setSizes(EqualSizes());
    if (titleBarTabs)
        SyncTitleBarSplitterSizes(titleBarTabs, this, true);
}

bool RTabWidgetStack::IsEmpty() const
{
    const int n = GetCount();
    if (n == 0)
        return true;
    const RTabWidget *first = GetTabWidget(0);
    // Two or more groups never count as empty, even if all of them hold no tabs.
    return n == 1 && first && first->count() == 0;
}

bool RTabWidgetStack::HasSingleTab() const
{
    const RTabWidget *first = GetTabWidget(0);
    // True only for exactly one group holding exactly one tab.
    return GetCount() == 1 && first && first->count() == 1;
}

REditPage *RTabWidgetStack::FindPage(const QString &title) const
{
    // Groups in splitter order, then tabs in bar order: with duplicate titles the earliest match
    // is returned.
    for (int g = 0; g < GetCount(); ++g) {
        const RTabWidget *group = GetTabWidget(g);
        if (!group)
            continue;
        for (int t = 0; t < group->count(); ++t) {
            auto *page = qobject_cast<REditPage *>(group->widget(t));
            if (page && page->GetTitle() == title)
                return page;
        }
    }
    return nullptr;
}

void RTabWidgetStack::ActivateGroupLayouts()
{
    for (int g = 0; g < GetCount(); ++g) {
        RTabWidget *group = GetTabWidget(g);
        if (group && group->layout()) {
            // Invalidating first makes activate recompute geometry even when the layout considers
            // itself current.
            group->layout()->invalidate();
            group->layout()->activate();
        }
    }
}

void RTabWidgetStack::SaveLayout(RWorkspaceLayout &layout, QWidget *currentPage)
{
    // Read before AddWindow; the section sizes and file records below are tagged with it as this
    // window's index.
    const int w = layout.GetWindowCount();
    QRect geometry(0, 0, 0, 0);
    bool visible = true;
    const RFloatingDockWidget *dock = GetFloatingDockWidget(this);
    // A stack that is not in a floating dock keeps the zero rectangle and is stored as visible.
    if (dock && dock->host) {
        // A minimized window stores its normal geometry and is marked not visible, so a restore
        // does not show it.
        if (dock->host->isMinimized()) {
            geometry = dock->host->normalGeometry();
            visible = false;
        } else {
            geometry = dock->host->geometry();
            visible = dock->host->isVisible();
        }
    }
    layout.AddWindow(IsVertical(), geometry, visible);
    for (int size : splitter->sizes())
        layout.AddWindowSize(w, size);

    for (int g = 0; g < GetCount(); ++g) {
        const RTabWidget *group = GetTabWidget(g);
        if (!group)
            continue;
        for (int t = 0; t < group->count(); ++t) {
            QWidget *widget = group->widget(t);
            auto *page = qobject_cast<REditPage *>(widget);
            // Pages without this interface are stored by title only, with none of the editor
            // state.
            const auto *doc = dynamic_cast<const RDocumentPageInfo *>(page);
            if (doc) {
                // A document that was never saved cannot be opened again.
                if (!doc->IsUnsavedUntitled()) {
                    RLayoutFile file;
                    file.name = doc->GetFileIdentifier();
                    file.window = w;
                    file.group = g;
                    file.active = page->IsCurrentTab();
                    file.readOnly = doc->IsReadOnly();
                    file.scrollX = doc->GetHorizontalScroll();
                    file.topLine = doc->GetTopLine();
                    file.cursorPos = doc->GetCursorPosition();
                    file.selStart = doc->GetSelectionStart();
                    file.selSize = doc->GetSelectionSize();
                    file.selColumnStart = doc->GetColumnSelectionStart();
                    file.selColumnSize = doc->GetColumnSelectionSize();
                    file.startingAddress = doc->GetStartingAddress();
                    file.script = doc->GetExplicitScript();
                    file.templateName = doc->GetExplicitTemplate();
                    file.target = doc->GetExplicitTarget();
                    file.syntax = doc->GetExplicitSyntax();
                    file.highlights = doc->GetHighlightListText();
                    layout.AddFile(file);
                }
            } else if (page) {
                RLayoutFile file;
                file.name = page->GetTitle();
                file.window = w;
                file.group = g;
                file.active = page->IsCurrentTab();
                layout.AddFile(file);
            }
            if (widget == currentPage)
                layout.SetCurrentFileIndex(layout.GetFileCount() - 1);
        }
    }
}

void RTabWidgetStack::RestoreLayout(RWorkspaceLayout &layout, int windowIndex)
{
    // An out-of-range window index restores nothing.
    if (windowIndex < 0 || windowIndex >= layout.GetWindowCount())
        return;
    const RLayoutWindow record = layout.GetWindow(windowIndex);
    if (record.vertical != IsVertical())
        splitter->setOrientation(record.vertical ? Qt::Vertical : Qt::Horizontal);
    RFloatingDockWidget *dock = GetFloatingDockWidget(this);
    RFloatingDockWindow *host = dock ? dock->host : nullptr;
    // A zero-sized stored rectangle, as saved for a stack outside a floating dock, leaves the
    // current geometry alone.
    if (host && record.geometry.width() > 0 && record.geometry.height() > 0) {
        host->setGeometry(record.geometry);
        KeepOnScreen(host, true, nullptr);
    }
    const int n = int(record.sizes.size());
    if (RTabGroupHost *tabHost = GetTabGroupHost()) {
        // Groups are only ever added here; a stack with more groups than the record keeps the
        // extra ones.
        while (GetCount() < n) {
            const int before = GetCount();
            tabHost->NewTabWidget(this, before, windowIndex > 0);
            if (GetCount() == before)
                break; // the host made none: do not ask forever
        }
    }
    if (host && host->layout())
        host->layout()->activate();
    const QList<int> sizes(record.sizes.begin(), record.sizes.end());
    auto applySizes = [&] {
        // With one section or none there is nothing to divide.
        if (n <= 1)
            return;
        splitter->setSizes(sizes);
        if (titleBarTabs)
            SyncTitleBarSplitterSizes(titleBarTabs, this, true);
    };
    applySizes();
    if (host) {
        host->setVisible(record.visible);
        // Lets the newly shown window process its pending layout work, without user input, and
        // then applies the sizes again in case that layout redistributed them.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        applySizes();
    }
}

void RTabWidgetStack::On_SplitterMoved(int, int)
{
    // Covers handle drags; resizes without a handle move are caught by the follower.
    if (titleBarTabs)
        SyncTitleBarSplitterSizes(titleBarTabs, this, true);
}
