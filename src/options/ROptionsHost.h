#pragma once
// What the options dialog needs of the main window, which ranks above this
// folder: bringing shortcuts, toolbars, menus and the open pages in line
// after the settings were stored. The window installs its host at start-up;
// without one these steps are skipped (engine-less tests, early start).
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
};

void SetOptionsHost(ROptionsHost *host);
// Never null: a default that does nothing stands in.
ROptionsHost *GetOptionsHost();
