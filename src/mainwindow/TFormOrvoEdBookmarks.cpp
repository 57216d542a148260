// The Bookmarks panel of the main window and its commands.
#include "mainwindow/TFormOrvoEd.h"

#include <QDockWidget>

// Stand-in until the panel lands: an empty panel.
QWidget *TFormOrvoEd::CreateBookmarksPanel(QDockWidget *dock)
{
    return new QWidget(dock);
}
