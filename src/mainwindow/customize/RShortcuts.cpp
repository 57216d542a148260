#include "mainwindow/customize/RShortcuts.h"
#include "config/RNewFileType.h"
#include <QAction>
#include <QKeySequence>

// Stand-in until the shortcut texts land: Qt's own list split.
void ApplyShortcuts(const RShortcutRecord *entry, QAction *action)
{
    if (!action)
        return;
    action->setShortcuts(entry ? QKeySequence::listFromString(entry->keys, QKeySequence::NativeText)
                               : QList<QKeySequence>());
}
