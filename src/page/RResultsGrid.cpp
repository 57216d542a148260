/*
 * Makes the page's results grid through a factory that can be swapped at run time, keeps the bound
 * page, results and row set, refreshing on each change, and re-emits each focus-in with its reason
 * as OnFocus.
 */
#include "page/RResultsGrid.h"

#include <QFocusEvent>

namespace {
RResultsGrid::Factory gridFactory = nullptr;
}

RResultsGrid::RResultsGrid(QWidget *parent) : RTableView(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void RResultsGrid::InstallFactory(Factory factory)
{
    gridFactory = factory;
}

RResultsGrid *RResultsGrid::Create(QWidget *parent)
{
    // With no factory, at start or after installing null, callers get the bare grid.
    return gridFactory ? gridFactory(parent) : new RResultsGrid(parent);
}

void RResultsGrid::SetSource(TFormEdit *p, RCompile *r, int set)
{
    page = p;
    results = r;
    rowSet = set;
    Refresh();
}

void RResultsGrid::SetColumnState(int count, int32_t *, int32_t *, int32_t *, int32_t *,
                                  int32_t *, int32_t *)
{
    columnCount = count;
}

void RResultsGrid::ApplySettingsFrom(int, RResultsGrid *)
{
    Refresh();
}

void RResultsGrid::focusInEvent(QFocusEvent *event)
{
    RTableView::focusInEvent(event);
    emit OnFocus(event->reason());
}
