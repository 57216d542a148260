#pragma once
// What the repository browser asks of the main window: opening files, the
// options dialog, the update check, the menus and the settings file. The
// main window installs its implementation; the default records each
// request and opens nothing (tests and runs without a main window).
#include <QString>
#include <QStringList>
#include <cstdint>

class QWidget;

class RRepositoryBrowserHost
{
public:
    virtual ~RRepositoryBrowserHost();

    // Parent of the browser and its dialogs; null without a main window.
    virtual QWidget *Frame();
    // Shows the browser at a tab (0 templates, 1 scripts, -2 status, other
    // values history), with an entry id above 0 selected.
    virtual void ShowRepository(int tab, int32_t entryId);
    // Switches to or opens the file; files of the repository temporary
    // folder open read-only.
    virtual void OpenRepositoryFile(const QString &path);
    // The options dialog at the script or template list with the file's
    // item selected.
    virtual void ShowInstalledInformation(bool script, const QString &path);
    // The forced update check: 0 success.
    virtual int CheckRepositoryUpdate(int force);
    // Records the update brought, counted once; 0 when none.
    virtual int UpdateRepositoryNewItems();
    virtual void UpdateTemplateMenu(bool rebuild);
    virtual void UpdateScriptMenu(bool rebuild);
    virtual void WriteSettings();
    virtual void ShowHelpTopic(const QString &topic);

    static RRepositoryBrowserHost *Get();
    // Installs a replacement (null restores the default); not owned.
    static void Install(RRepositoryBrowserHost *host);

    // The default's record of requests.
    QStringList calls;
};
