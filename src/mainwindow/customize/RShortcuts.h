#pragma once
// Shortcut texts: splitting a stored list, applying it to an action, the
// category a command is listed under, and the edit that records a shortcut
// by pressing it.
#include <QLineEdit>
#include <QStringList>
#include <cstdint>

class QAction;
class RShortcutRecord;

// One piece per key sequence of a stored list; a comma is the comma key
// when it ends the text or another comma follows it.
QStringList SplitShortcutList(const QString &text);
// The keys the entry stands for: its defaults while it follows them.
QString ChosenShortcutKeys(const RShortcutRecord *entry);
// The entry's keys become the action's shortcuts; null clears them.
void ApplyShortcuts(const RShortcutRecord *entry, QAction *action);
// Without an entry the action's current shortcuts, else the entry's keys.
QStringList ShortcutTexts(const QAction *action, const RShortcutRecord *entry);
QString CategoryOfAction(const QAction *action);
QString CategoryOfActionName(const QString &objectName);
QString CategoryOfEntry(const RShortcutRecord *entry);

class RHotkeyLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit RHotkeyLineEdit(QWidget *parent = nullptr);

    // Nonzero: a recorded sequence joins the text with ", ".
    int32_t appendMode = 0;

    // The shortcut text a key press records; empty for a lone modifier.
    static QString SequenceForKey(int key, Qt::KeyboardModifiers modifiers);

    // Test seam: answers the "Edit Shortcut" prompt (false: cancelled).
    static inline bool (*EditPromptHook)(QString &text) = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

public slots:
    void On_EditAction_triggered();
};
