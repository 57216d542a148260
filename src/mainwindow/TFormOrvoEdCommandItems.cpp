// Special tool buttons and the command items that stand for settings-list
// entries in menus and toolbars.
#include "mainwindow/TFormOrvoEd.h"
#include <QAction>
#include <QToolButton>

// Stand-ins until the command items land.
QWidget *TFormOrvoEd::CreateSpecialToolButton(TFormOrvoEd *window, const QString &objectName,
                                              bool)
{
    auto *button = new QToolButton(window);
    button->setObjectName(objectName);
    return button;
}

QAction *TFormOrvoEd::CreateCommandAction(TFormOrvoEd *window, const QString &objectName)
{
    auto *action = new QAction(window);
    action->setObjectName(objectName);
    connect(action, &QAction::triggered, window, &TFormOrvoEd::On_ButtonToolbarSpecial_triggered);
    return action;
}

void TFormOrvoEd::ToggleHighlightRule(const QString &) {}
void TFormOrvoEd::SetInterfaceByName(const QString &) {}
void TFormOrvoEd::NewFileOfType(const QString &) {}
void TFormOrvoEd::RebuildToolbars(bool) {}
void TFormOrvoEd::On_ButtonToolbarSpecial_triggered(bool) {}
