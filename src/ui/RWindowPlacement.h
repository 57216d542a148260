#pragma once
// Placing windows on the screens. Frameless windows are placed through their
// outer frame geometry, which the frameless window subsystem hands in here;
// other widgets through QWidget::geometry.
#include <QRect>

class QWidget;

struct RFramelessWindowAccess
{
    // Whether the widget is a frameless window, and its outer geometry.
    bool (*IsFrameless)(const QWidget *widget) = nullptr;
    QRect (*Geometry)(const QWidget *widget) = nullptr;
    void (*SetGeometry)(QWidget *widget, const QRect &rect) = nullptr;
};
void SetFramelessWindowAccess(const RFramelessWindowAccess &access);
bool IsFramelessWindow(const QWidget *widget);
// The geometry placement reads and sets (the frame's for frameless windows).
QRect GetWindowGeometry(const QWidget *widget);
void SetWindowGeometry(QWidget *widget, const QRect &rect);

// Index in QGuiApplication::screens() of the screen whose available area
// meets the rectangle most (the first of equal ones); -1 when none.
int FindScreenOfRect(const QRect &rect);
void CenterOnScreen(QWidget *window);
void EnsureOnScreen(QWidget *window);
// Keeps the window on the screen of the anchor (or of itself): moved down
// below the top, left from the right edge and, with keepLeft, right from the
// left edge. The screen index, or 0 after centring a window off every screen.
int KeepOnScreen(QWidget *window, bool keepLeft, QWidget *anchor);
void CenterOverWidget(QWidget *widget, QWidget *reference);
void CenterOnParent(QWidget *widget);

// Copies the title-bar and tab-group splitter sizes of the main window and
// its tab-group windows; the main window installs the work.
void SetSyncTitleBarSplittersHook(void (*hook)(int direction));
void SyncTitleBarSplitters(int direction);
