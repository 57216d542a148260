#pragma once
// The program's toolbar. Stand-in until the toolbar layouts land: only the
// constructor is used by the main window's form.
#include <QToolBar>

class RToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit RToolBar(QWidget *parent = nullptr) : QToolBar(parent) {}
};
