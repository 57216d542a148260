#pragma once
// The shortcut list: every command of the main window and the user's
// command entries with their keys, by group. Its "Change Shortcuts..."
// button closes it with result 10 so the caller opens the keyboard options.
#include <QDialog>

class QPushButton;
class QTreeWidget;
class QMainWindow;
class RList;

class TFormHotkeyList : public QDialog
{
    Q_OBJECT

public:
    enum { ResultChangeShortcuts = 10 };

    explicit TFormHotkeyList(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Lists the window's actions (those the platform offers) and the
    // table's command entries (RShortcutRecord); keysOnly leaves out
    // commands without keys.
    void Fill(const RList &table, int keysOnly);
    // Where the actions come from (the main window unless a test says).
    void SetWindow(QMainWindow *window) { m_window = window; }

    // The group of a window action, from its object name.
    static QString GroupOfAction(const QString &objectName);

    QTreeWidget *TreeShortcuts = nullptr;
    QPushButton *ButtonChange = nullptr;
    QPushButton *ButtonClose = nullptr;

private:
    QMainWindow *m_window = nullptr;
};
