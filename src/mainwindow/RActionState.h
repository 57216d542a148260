#pragma once
// Enabling and ticking menu entries without touching those already right:
// the updaters run on every caret move.
#include <QAction>
#include <QMenu>
#include <initializer_list>

inline void EnableActions(std::initializer_list<QObject *> list, bool on)
{
    for (QObject *o : list) {
        if (auto *a = qobject_cast<QAction *>(o))
            a->setEnabled(on);
        else if (auto *m = qobject_cast<QMenu *>(o))
            m->setEnabled(on);
    }
}

inline void SetActionChecked(QAction *action, bool on)
{
    if (action->isChecked() != on)
        action->setChecked(on);
}
