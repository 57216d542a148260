// View option setters: values written into the current page's Edit As
// interface and re-applied to every page that shares it.
#include "mainwindow/TFormOrvoEd.h"

// Stand-ins until the setters land.
void TFormOrvoEd::SetLineWidth(int) {}
void TFormOrvoEd::SetLeftArea(int) {}
void TFormOrvoEd::SetRightArea(int) {}
void TFormOrvoEd::SetCurrentPageEndian(int) {}
void TFormOrvoEd::SetTabSize(int) {}
void TFormOrvoEd::SetIndentSize(int) {}
void TFormOrvoEd::SetStatusPositionFormat(int) {}
void TFormOrvoEd::SetStatusSizeFormat(int) {}
void TFormOrvoEd::SetStatusSelectionFormat(int) {}
void TFormOrvoEd::SetStatusValueFormat(int) {}
void TFormOrvoEd::ShowToolsOperationDialog(int) {}
