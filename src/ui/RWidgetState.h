#pragma once
// Fonts, dock, header, splitter and sort state of widgets as the program's
// binary files store them.
#include <cstdint>
#include <cstdio>

class QAction;
class QFont;
class QHeaderView;
class QSplitter;
class QTableView;
class QWidget;

void SetDockable(QWidget *panel, bool dockable);
void UpdateDockActions(QWidget *panel, QAction *dockable, QAction *stayOnTop);

// Sizes travel as int32 arrays; a negative entry stands for what is left.
void GetHeaderSectionSizes(QHeaderView *header, int32_t *sizes, int count);
void SetHeaderSectionSizes(QHeaderView *header, const int32_t *sizes, int total, int count);
void GetSplitterSizes(QSplitter *splitter, int32_t *sizes, int count);
void SetSplitterSizes(QSplitter *splitter, const int32_t *sizes, int total, int count);

// The sorted column plus 0x1000 for descending order.
void GetSortState(QTableView *view, int32_t &state);
void SetSortState(QTableView *view, int32_t state);
