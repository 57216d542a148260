// Generated menu entries: Window list, recent files, toolbars, tools and the
// View-menu lists.
#include "mainwindow/TFormOrvoEd.h"

// Stand-ins until the lists land: they leave the menus as they are.
void TFormOrvoEd::UpdateToolbarMenu(bool) {}
void TFormOrvoEd::UpdateToolsMenu(bool) {}
void TFormOrvoEd::UpdateCharSetMenu(bool, QMenu *, int) {}
void TFormOrvoEd::UpdateNewAndInterfaceMenus(bool) {}
void TFormOrvoEd::UpdateInterfaceList(bool, QMenu *, int) {}
void TFormOrvoEd::UpdateHighlightMenu(bool) {}
void TFormOrvoEd::UpdateSyntaxMenu(bool) {}
void TFormOrvoEd::UpdateThemeMenu(bool) {}
