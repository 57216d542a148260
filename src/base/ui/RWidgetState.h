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

// A font is one string (QFont::toString). 0, or -1 when it did not apply.
int ReadFont(QFont &font, FILE *file);
int WriteFont(const QFont &font, FILE *file);

// A panel's dock state is one int32: 1 dockable everywhere, 0 not dockable.
void WriteDockState(FILE *file, QWidget *panel);
void ReadDockState(FILE *file, QWidget *panel, int ignored, bool skip);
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
