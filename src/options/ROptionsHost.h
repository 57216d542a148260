#pragma once
// What the options dialog needs of the main window, which ranks above this
// folder: bringing shortcuts, toolbars, menus and the open pages in line
// after the settings were stored. The window installs its host at start-up;
// without one these steps are skipped (engine-less tests, early start).
#include <QString>
#include <QList>
#include <QStringList>

class QAbstractItemView;
class QAction;
class QLineEdit;
class QObject;
class QWidget;
class RList;
class RShortcutRecord;
class RToolBarInfo;

class ROptionsHost
{
public:
    virtual ~ROptionsHost();
    // Custom shortcuts onto the window's actions.
    virtual void ApplyHotkeys() {}
    // Rebuild the toolbars and custom menus marked as needing it (all with force).
    virtual void ApplyToolbars(int force) { (void)force; }
    virtual void ApplyCustomMenus(int force) { (void)force; }
    // Syntax definitions changed: pages re-resolve their syntax.
    virtual void RefreshSyntax() {}
    // Every open page takes its interface, fonts and colours again.
    virtual void RefreshOpenPages() {}
    // Runs the shortcut list over the dialog's working shortcut records.
    virtual void ShowHotkeyList(const class RList &hotkeys) { (void)hotkeys; }
    // Drops the screen scale factors of the process environment so the
    // restarted program starts unscaled.
    virtual void ClearScreenScaleFactors();
    // The program's folder chooser; empty when cancelled.
    virtual QString GetExistingDirectory(QWidget *parent, const QString &caption,
                                         const QString &dir);
    virtual QString GetOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter);
    // Several files; empty when cancelled.
    virtual QStringList GetOpenFileNames(QWidget *parent, const QString &caption,
                                         const QString &dir, const QString &filter);
    virtual QString GetSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                    const QString &filter);
    // Records the window layout in the settings, as before the window writes them.
    virtual void CaptureLayout() {}

    // ---- Theme, shortcuts, toolbars and menus
    // The program's commands in their order: the window's actions, then
    // the editor's.
    virtual QList<QAction *> CommandActions() { return {}; }
    // Switches the current theme, asking about modified colours; 0 when
    // the user cancelled.
    virtual int SwitchTheme(const QString &name) { (void)name; return 0; }
    // Every window takes the current theme's colours again.
    virtual void ApplyThemeColors() {}
    virtual void InvalidateSyntaxHighlighters() {}
    // The window's shortcut text helpers.
    virtual QStringList SplitShortcutText(const QString &text)
    {
        return text.isEmpty() ? QStringList() : QStringList{text};
    }
    virtual QStringList ActionShortcutTexts(const QAction *action, const RShortcutRecord *record)
    {
        (void)action; (void)record; return {};
    }
    virtual QString ActionMenuName(const QAction *action) { (void)action; return {}; }
    virtual QString HotkeyMenuName(const RShortcutRecord *record) { (void)record; return {}; }
    // The edit that records a shortcut by pressing it, and its
    // allow-multiple flag; a plain line edit without a window.
    virtual QLineEdit *CreateHotkeyEdit(QWidget *parent);
    virtual void SetHotkeyEditMultiple(QLineEdit *edit, int on) { (void)edit; (void)on; }
    // The toolbar and custom-menu editors over a working list (not owned).
    virtual QAbstractItemView *CreateToolbarEditor(QWidget *parent);
    virtual void SetToolbarEditorList(QAbstractItemView *view, RList *list)
    {
        (void)view; (void)list;
    }
    virtual QAbstractItemView *CreateMenuEditor(QWidget *parent);
    virtual void SetMenuEditorList(QAbstractItemView *view, RList *list)
    {
        (void)view; (void)list;
    }
    // Back to the built-in items, marked for rebuilding and not modified.
    virtual void ResetToolbar(RToolBarInfo *record) { (void)record; }
};

void SetOptionsHost(ROptionsHost *host);
// Never null: a default that does nothing stands in.
ROptionsHost *GetOptionsHost();
