/*
 * Places windows on the screens, with every geometry read and write going through
 * GetWindowGeometry and SetWindowGeometry so that frameless windows are measured and moved by the
 * outer frame that the installed access functions report. FindScreenOfRect picks the screen whose
 * available area overlaps a rectangle most. CenterOnScreen, EnsureOnScreen and KeepOnScreen build
 * on it and fall back to centring when a window lies off every screen. Until
 * SetFramelessWindowAccess is called, every widget is treated as ordinary. SyncTitleBarSplitters
 * only forwards to a hook that is installed from outside.
 */
#include "ui/RWindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

// Starts with null function pointers, so IsFramelessWindow answers false until access is
// installed.
static RFramelessWindowAccess sFramelessAccess;
static void (*sSyncTitleBarSplittersHook)(int) = nullptr;

void SetFramelessWindowAccess(const RFramelessWindowAccess &access)
{
    sFramelessAccess = access;
}

bool IsFramelessWindow(const QWidget *widget)
{
    return widget && sFramelessAccess.IsFrameless && sFramelessAccess.IsFrameless(widget);
}

QRect GetWindowGeometry(const QWidget *widget)
{
    // A frameless window whose access has no Geometry function still falls back to
    // QWidget::geometry.
    if (IsFramelessWindow(widget) && sFramelessAccess.Geometry)
        return sFramelessAccess.Geometry(widget);
    return widget ? widget->geometry() : QRect();
}

void SetWindowGeometry(QWidget *widget, const QRect &rect)
{
    if (!widget)
        return;
    if (IsFramelessWindow(widget) && sFramelessAccess.SetGeometry)
        sFramelessAccess.SetGeometry(widget, rect);
    else
        widget->setGeometry(rect);
}

int FindScreenOfRect(const QRect &rect)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const QRect meet = screens[i]->availableGeometry().intersected(rect);
        const qint64 area = meet.isEmpty() ? 0 : qint64(meet.width()) * meet.height();
        // Only a strictly larger overlap wins, so the first of equal screens is kept and a
        // rectangle meeting no screen leaves -1; e.g. overlaps of 3000 and 7000 pixels give index
        // 1.
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best;
}

void CenterOnScreen(QWidget *window)
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    if (!window || screens.isEmpty())
        return;
    QRect g = GetWindowGeometry(window);
    int index = FindScreenOfRect(g);
    // A window off every screen is centred on the first screen.
    if (index < 0)
        index = 0;
    const QRect s = screens[index]->geometry();
    // The size is capped at the full screen geometry; e.g. 1200x900 on a 1920x1080 screen at the
    // origin gives left 360 and top 90.
    const int w = qMin(g.width(), s.width());
    const int h = qMin(g.height(), s.height());
    g = QRect(s.left() + (s.width() - w) / 2, s.top() + (s.height() - h) / 2, w, h);
    SetWindowGeometry(window, g);
}

void EnsureOnScreen(QWidget *window)
{
    if (window && FindScreenOfRect(GetWindowGeometry(window)) < 0)
        CenterOnScreen(window);
}

int KeepOnScreen(QWidget *window, bool keepLeft, QWidget *anchor)
{
    if (!window)
        return -1;
    QRect g = GetWindowGeometry(window);
    QRect by = g;
    if (anchor)
        by = QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    const int index = FindScreenOfRect(by);
    if (index >= 0) {
        const QRect s = QGuiApplication::screens()[index]->availableGeometry();
        const QRect before = g;
        // Top, then right, then left: with keepLeft, a window wider than the screen ends aligned
        // to the left edge, because that move comes last.
        if (g.top() < s.top())
            g.moveTop(s.top());
        if (g.right() > s.right())
            g.moveRight(s.right());
        if (keepLeft && g.left() < s.left())
            g.moveLeft(s.left());
        if (g != before)
            SetWindowGeometry(window, g);
    }
    // Rechecks after the clamp, which also catches the case where the anchor met no screen (index
    // -1).
    if (FindScreenOfRect(GetWindowGeometry(window)) < 0) {
        CenterOnScreen(window);
        return 0;
    }
    return index;
}

void CenterOverWidget(QWidget *widget, QWidget *reference)
{
    if (!widget)
        return;
    // Any window serves as reference: a frameless one through its frame.
    const QRect r = reference ? GetWindowGeometry(reference) : GetWindowGeometry(widget);
    const QRect g = GetWindowGeometry(widget);
    // Centres use the inclusive right and bottom; e.g. reference 800x600 at the origin and a
    // 200x100 widget give left 399-99=300 and top 299-49=250.
    const int left = (r.left() + r.right()) / 2 - (g.right() - g.left()) / 2;
    const int top = (r.top() + r.bottom()) / 2 - (g.bottom() - g.top()) / 2;
    // Moves through QWidget::move, not SetWindowGeometry.
    widget->move(left, top);
}

void CenterOnParent(QWidget *widget)
{
    if (!widget || !widget->parentWidget())
        return;
    QWidget *parent = widget->parentWidget();
    // A window is placed in global coordinates over its parent window (a
    // frameless one through its frame); a child inside its parent's area.
    QRect p;
    if (widget->isWindow())
        p = GetWindowGeometry(parent->window());
    else
        p = parent->rect();
    const QRect own(QPoint(0, 0), widget->size());
    const QPoint parentCentre((p.left() + p.right()) / 2, (p.top() + p.bottom()) / 2);
    const QPoint ownCentre((own.left() + own.right()) / 2, (own.top() + own.bottom()) / 2);
    // Aligning the two centres puts the widget's top left at their difference, in global or parent
    // coordinates as chosen above.
    widget->move(parentCentre - ownCentre);
}

void SetSyncTitleBarSplittersHook(void (*hook)(int))
{
    sSyncTitleBarSplittersHook = hook;
}

void SyncTitleBarSplitters(int direction)
{
    if (sSyncTitleBarSplittersHook)
        sSyncTitleBarSplittersHook(direction);
}
