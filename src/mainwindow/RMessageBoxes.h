#pragma once
// The message boxes the engines' sinks show.
#include <QString>

class QWidget;
struct RMessageButton;

// A message box over parent (none: a window of its own with the program's
// icon); each button's value without 0x1000 is its role. The value of the
// clicked button, -1 when it closed otherwise.
int ShowWidgetMessageBox(QWidget *parent, int icon, const QString &text,
                         const RMessageButton *buttons, const QString &title);
// From here until the main window exists, boxes show on their own.
void InstallStartupMessageBoxes();
