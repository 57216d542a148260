// The Inspector panel of the main window.
#include "mainwindow/TFormOrvoEd.h"

#include <QDockWidget>

// Stand-in until the panel lands: an empty panel.
QWidget *TFormOrvoEd::CreateInspectorPanel(QDockWidget *dock)
{
    return new QWidget(dock);
}
