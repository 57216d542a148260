#pragma once
// What the tab machinery needs of the windows above it. The main window
// installs a host at start-up and the application object a tear-off
// receiver; until they do, the calls below do nothing (or answer as a run
// without a main window). Tests install their own.
#include <QPoint>
#include <QSize>
#include <QString>
#include <functional>

class QDragEnterEvent;
class QDropEvent;
class QWidget;
class RTabWidget;
class RTabWidgetStack;

class RTabGroupHost
{
public:
    virtual ~RTabGroupHost();
    // The main window, or null while there is none.
    virtual QWidget *MainWindow() = 0;
    // Creates a tab group at the index of the stack (restoring a layout).
    virtual RTabWidget *NewTabWidget(RTabWidgetStack *stack, int index, bool floating) = 0;
    // Activates the window and makes its current page the current file.
    virtual void ActivateTabGroupWindow(QWidget *window) = 0;
    // Files dragged onto a window's title bar or a floating window.
    virtual void WindowDragEnter(QDragEnterEvent *event) = 0;
    // receiver: a floating window's content widget, null for the main window.
    virtual void WindowDrop(QDropEvent *event, QWidget *receiver) = 0;
};

// The installed host, or null. Not owned.
RTabGroupHost *GetTabGroupHost();
void SetTabGroupHost(RTabGroupHost *host);

// A tab released where nothing takes it asks for a new window there
// (global top-left point). The application object connects its signal.
using RTabTearOffReceiver = std::function<void(const QPoint &)>;
void SetTabTearOffReceiver(RTabTearOffReceiver receiver);
void RequestTabTearOff(const QPoint &globalTopLeft);

// Whether a drop comes from a drag of this process (QDropEvent::source() is
// set only then).
bool IsDragFromThisProcess(const QDropEvent *event);

// The tool tip of a tab whose tool tip is a file path. The workspace panel
// installs its own (name, folder, size, time); the default shows the path.
// Whatever it returns is shown as rich text, so providers escape the path.
using RFileToolTipProvider = std::function<QString(const QString &path)>;
void SetFileToolTipProvider(RFileToolTipProvider provider);
QString GetFileToolTip(const QString &path);

// Whether a tab released outside every group opens a new window (the
// settings' "Allow Tab Tear-Off to New Window"; on without settings).
bool IsTabTearOffAllowed();

// Program-wide minimum height of tabs and title-bar tabs (30 at start; the
// main window sets 30 or 24 from the theme).
int GetMinimumTabHeight();
void SetMinimumTabHeight(int height);

// The size a new floating tab-group window gets: 600 x 400 at start, then
// the size of the floating window resized last.
QSize GetNextFloatingWindowSize();
void SetNextFloatingWindowSize(const QSize &size);
