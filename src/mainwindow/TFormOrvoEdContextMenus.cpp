// Right-click menus of tabs, background, editor, address column and ruler,
// the user's editor menu and breakpoint toggling.
#include "mainwindow/TFormOrvoEd.h"

// Stand-in until the custom menus land.
void TFormOrvoEd::RebuildCustomMenus(bool) {}
