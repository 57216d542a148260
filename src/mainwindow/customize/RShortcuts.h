#pragma once
// Shortcut texts: splitting a stored list and applying it to an action.
class QAction;
class RShortcutRecord;

// The entry's keys become the action's shortcuts; null clears them.
void ApplyShortcuts(const RShortcutRecord *entry, QAction *action);
