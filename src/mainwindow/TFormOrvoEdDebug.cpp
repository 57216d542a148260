// The debugger panels (Watch, Call Stack, Breakpoints) and the Debug menu.
#include "mainwindow/TFormOrvoEd.h"

#include <QDockWidget>

// Stand-in until the panel lands: an empty panel.
QWidget *TFormOrvoEd::CreateWatchesPanel(QDockWidget *dock)
{
    return new QWidget(dock);
}
// Stand-in until the panel lands: an empty panel.
QWidget *TFormOrvoEd::CreateCallStackPanel(QDockWidget *dock)
{
    return new QWidget(dock);
}
// Stand-in until the panel lands: an empty panel.
QWidget *TFormOrvoEd::CreateBreakpointsPanel(QDockWidget *dock)
{
    return new QWidget(dock);
}
