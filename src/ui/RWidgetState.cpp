/*
 * Moves dock, header, splitter and sort state between widgets and the int32 arrays and values the
 * program stores. The dock helpers act on the panel's parent dock widget and do nothing when the
 * panel is not in one. The size setters apply at most count entries and give the negative entries
 * what the fixed ones leave over.
 */
#include "ui/RWidgetState.h"

#include "base/Types.h"
#include "base/streams/RStream.h"

#include <QAction>
#include <QDockWidget>
#include <QFont>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>

static QDockWidget *DockOfPanel(QWidget *panel)
{
    return panel ? qobject_cast<QDockWidget *>(panel->parentWidget()) : nullptr;
}

void SetDockable(QWidget *panel, bool dockable)
{
    QDockWidget *dock = DockOfPanel(panel);
    if (!dock)
        return;
    if (dockable) {
        dock->setAllowedAreas(Qt::AllDockWidgetAreas);
    } else {
        // The panel is floated before the areas are cleared, so a docked panel leaves its dock
        // area before every area is forbidden.
        if (!dock->isFloating())
            dock->setFloating(true);
        dock->setAllowedAreas(Qt::NoDockWidgetArea);
    }
}

void UpdateDockActions(QWidget *panel, QAction *dockable, QAction *stayOnTop)
{
    QDockWidget *dock = DockOfPanel(panel);
    if (dockable)
        dockable->setChecked(dock && dock->allowedAreas() == Qt::AllDockWidgetAreas);
    if (stayOnTop)
        stayOnTop->setChecked(dock &&
                              dock->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

void GetHeaderSectionSizes(QHeaderView *header, int32_t *sizes, int count)
{
    const int n = qMin(count, header->count());
    for (int i = 0; i < n; ++i)
        sizes[i] = header->sectionSize(i);
}

void SetHeaderSectionSizes(QHeaderView *header, const int32_t *sizes, int total, int count)
{
    const int n = qMin(count, header->count());
    int used = 0;
    for (int i = 0; i < n; ++i)
        if (sizes[i] >= 0)
            used += sizes[i];
    for (int i = 0; i < n; ++i) {
        if (sizes[i] >= 0)
            header->resizeSection(i, sizes[i]);
        else if (total - used >= 20)
            header->resizeSection(i, total - used - 20);
    }
}

void GetSplitterSizes(QSplitter *splitter, int32_t *sizes, int count)
{
    const QList<int> current = splitter->sizes();
    const int n = qMin(count, int(current.size()));
    for (int i = 0; i < n; ++i)
        sizes[i] = current[i];
}

void SetSplitterSizes(QSplitter *splitter, const int32_t *sizes, int total, int count)
{
    QList<int> current = splitter->sizes();
    const int n = qMin(count, int(current.size()));
    int used = 0;
    for (int i = 0; i < n; ++i)
        if (sizes[i] >= 1)
            used += sizes[i] + splitter->handleWidth();
    for (int i = 0; i < n; ++i) {
        if (sizes[i] >= 0)
            current[i] = sizes[i];
        else if (total - used >= 0)
            current[i] = total - used;
    }
    splitter->setSizes(current);
}

void GetSortState(QTableView *view, int32_t &state)
{
    QHeaderView *h = view->horizontalHeader();
    // Without a shown indicator, state keeps its old value.
    if (!h->isSortIndicatorShown())
        return;
    state =
        h->sortIndicatorSection() + (h->sortIndicatorOrder() == Qt::DescendingOrder ? 0x1000 : 0);
}

void SetSortState(QTableView *view, int32_t state)
{
    QHeaderView *h = view->horizontalHeader();
    if (!h->isSortIndicatorShown())
        return;
    // Column 2 in descending order is stored as 0x1002.
    view->sortByColumn(state & ~0x1000,
                       (state & 0x1000) ? Qt::DescendingOrder : Qt::AscendingOrder);
}
