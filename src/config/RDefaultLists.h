#pragma once
// What the settings lists need from code that sits above the settings
// library: the main window's toolbars and editor menu, the theme's colours
// and the repository's installer. Each owner installs its hook at start-up;
// while one is missing (headless runs and engine tests) the default lists
// leave out what it would have made.
#include "base/streams/RColor.h"

#include <QString>
#include <QStringList>

class QObject;
class RList;

struct RDefaultListHooks
{
    // The colour pair of a slot of the current theme.
    static inline RColor (*ThemeColorPair)(int slot) = nullptr;
    // The main window's toolbar widget with this index (0 to 14) and its
    // window title; null when there is none.
    static inline QObject *(*ToolbarByIndex)(int index, QString *title) = nullptr;
    // The main window's editor context menu.
    static inline QObject *(*EditorContextMenu)() = nullptr;
    // Installs a repository file into a template (kind 0) or script (kind 1)
    // list; names, when given, receives the installed names. Null while no
    // repository object exists.
    static inline int (*InstallByName)(int kind, const QString &fileName, RList &list,
                                       QStringList *names, int finalFlag) = nullptr;
};

// Theme slot whose colours the default highlight rules take.
enum { R_DEFAULT_HIGHLIGHT_SLOT = 27 };
// Number of built-in toolbars of the main window.
enum { R_DEFAULT_TOOLBAR_COUNT = 15 };
