// The Variables panel of the main window and the commands of results views.
#include "mainwindow/TFormOrvoEd.h"

#include <QDockWidget>

// Stand-in until the panel lands: an empty panel.
QWidget *TFormOrvoEd::CreateVariablesPanel(QDockWidget *dock)
{
    return new QWidget(dock);
}

// Stand-in until the panel lands: no view.
RTemplateView *TFormOrvoEd::VariablesResultsView() const
{
    return nullptr;
}
