#include "frameless/QGoodWindow.h"

#include "frameless/QGoodDialog.h"
#include "frameless/QGoodStyles.h"
#include "platform/RSystemTheme.h"
#include "ui/RWindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QSet>
#include <QInputDialog>
#include <QMessageBox>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

#ifdef ORVO_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <cstdlib>
#endif

static void InitFramelessResources()
{
    Q_INIT_RESOURCE(frameless);
}

namespace {

// The live windows, so that a change of the desktop's appearance reaches
// each of them.
QList<QGoodWindow *> &LiveWindows()
{
    static QList<QGoodWindow *> windows;
    return windows;
}

bool sThemeObserverRegistered = false;
bool sThemeCheckPending = false;

// Without a window manager nobody gives the keys back when a dialog or
// another window of the program goes: no window is active then, and the
// window's shortcuts stop working. The window below takes them back.
class RUnmanagedFocusReturn : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Hide || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::WindowType type = widget->windowType();
        if (!widget->isWindow() || type == Qt::Popup || type == Qt::ToolTip)
            return false;
        QPointer<QWidget> below = widget->parentWidget() ? widget->parentWidget()->window() : nullptr;
        QTimer::singleShot(0, qApp, [below] {
            if (QApplication::activeWindow() || QApplication::activePopupWidget() ||
                QGoodWindow::hasWindowManager())
                return;
            QWidget *target = below && below->isVisible() ? below.data() : nullptr;
            for (int i = 0; !target && i < LiveWindows().size(); ++i)
                if (LiveWindows().at(i)->isVisible() && !LiveWindows().at(i)->parentWidget())
                    target = LiveWindows().at(i);
            if (target)
                target->activateWindow();
        });
        return false;
    }
};

// Tool windows and dialogs stay above the window they belong to. Without a
// window manager nobody keeps them there: when that window is raised or
// shown, they are raised again right after it. A manager keeps them there
// only once it knows whom they belong to, and it learns that when they are
// mapped: those shown before their window (floating panels and groups
// restored at start-up) are announced to it again once their window is on
// the screen, and raised.
class RTransientStacking : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Expose && watched->isWindowType()) {
            auto *window = static_cast<QWindow *>(watched);
            if (!m_shown.remove(window) || !window->isExposed())
                return false;
            QPointer<QWindow> owner = window;
            QTimer::singleShot(0, qApp, [owner] {
                if (owner)
                    RaiseTransients(owner, true);
            });
            return false;
        }
        if ((type != QEvent::ZOrderChange && type != QEvent::Show) || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        const Qt::WindowType kind = widget->windowType();
        if (!widget->isWindow() || kind == Qt::Popup || kind == Qt::ToolTip ||
            kind == Qt::SplashScreen || !widget->windowHandle())
            return false;
        if (type == QEvent::Show) {
            // Stacked once it is on the screen.
            QWindow *window = widget->windowHandle();
            if (!m_shown.contains(window)) {
                m_shown.insert(window);
                connect(window, &QObject::destroyed, this,
                        [this, window] { m_shown.remove(window); });
            }
            return false;
        }
        QPointer<QWindow> owner = widget->windowHandle();
        QTimer::singleShot(0, qApp, [owner] {
            if (owner && !QGoodWindow::hasWindowManager())
                RaiseTransients(owner, false);
        });
        return false;
    }

private:
    static void RaiseTransients(QWindow *owner, bool announce)
    {
        if (!owner->isVisible())
            return;
        const bool managed = QGoodWindow::hasWindowManager();
        const QWidgetList windows = QApplication::topLevelWidgets();
        // Dialogs last: they go above the tool windows.
        for (const Qt::WindowType kind : {Qt::Tool, Qt::Dialog})
            for (QWidget *w : windows) {
                QWindow *handle = w->windowHandle();
                if (w->windowType() != kind || !w->isVisible() || !handle ||
                    handle == owner || handle->transientParent() != owner)
                    continue;
                if (managed && announce)
                    AnnounceTransient(handle, owner);
                w->raise();
            }
    }

    static void AnnounceTransient(QWindow *window, QWindow *owner)
    {
#ifdef ORVO_HAVE_XCB
        auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                            : nullptr;
        xcb_connection_t *c = x11 ? x11->connection() : nullptr;
        if (!c)
            return;
        const xcb_window_t parent = xcb_window_t(owner->winId());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                            XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &parent);
        xcb_flush(c);
#else
        Q_UNUSED(window)
        Q_UNUSED(owner)
#endif
    }

    QSet<QWindow *> m_shown;
};

bool IsFramelessWidget(const QWidget *widget)
{
    return qobject_cast<const QGoodWindow *>(widget) != nullptr;
}

QRect FramelessGeometry(const QWidget *widget)
{
    return widget->geometry();
}

void SetFramelessGeometry(QWidget *widget, const QRect &rect)
{
    widget->setGeometry(rect);
}

} // namespace

QGoodWindow::QGoodWindow(QWidget *parent, const QColor &clearColor, Qt::WindowType type)
    : QMainWindow(parent, Qt::WindowFlags()), m_parentWidget(parent)
{
    Q_UNUSED(clearColor)
    qRegisterMetaType<QGoodWindow::CaptionButtonState>("QGoodWindow::CaptionButtonState");

    m_cachedSystemDark = isSystemThemeDark();
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(300);
    m_clickTimer = timer;

    installEventFilter(this);
    setAttribute(Qt::WA_MouseTracking);

    // Drawn buttons stand for every caption button, so the hints say all
    // three are allowed; a tiling manager keeps its own frame.
    m_frameless = !isTilingWindowManager();
    Qt::WindowFlags flags = (type == Qt::Tool && parent ? Qt::Tool : Qt::Window) |
                            Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    if (m_frameless)
        flags |= Qt::FramelessWindowHint;
    QMainWindow::setWindowFlags(flags);
    // The native window now, so that windowHandle() serves at once; not
    // through winId(), which on a window with a parent widget makes every
    // sibling of this window, and their children, native windows too, and a
    // window manager then moves and resizes the frame from the wrong point.
    create();

    LiveWindows().append(this);
    if (!sThemeObserverRegistered) {
        sThemeObserverRegistered = true;
        RFramelessWindowAccess access;
        access.IsFrameless = IsFramelessWidget;
        access.Geometry = FramelessGeometry;
        access.SetGeometry = SetFramelessGeometry;
        SetFramelessWindowAccess(access);
        qApp->installEventFilter(new RUnmanagedFocusReturn(qApp));
        qApp->installEventFilter(new RTransientStacking(qApp));
        auto *watcher = new RPlatform::RSystemThemeWatcher(qApp);
        connect(watcher, &RPlatform::RSystemThemeWatcher::changed, qApp,
                [] { scheduleSystemThemeCheck(); });
    }

    // Title bars connected after construction still learn the defaults.
    if (windowTitle().isEmpty()) {
        setWindowTitle(QCoreApplication::applicationName());
        QTimer::singleShot(0, this, [this] { emit windowTitleChanged(windowTitle()); });
    }
    if (windowIcon().isNull()) {
        setWindowIcon(style()->standardIcon(QStyle::SP_DesktopIcon));
        QTimer::singleShot(0, this, [this] { emit windowIconChanged(windowIcon()); });
    }
}

QGoodWindow::~QGoodWindow()
{
    LiveWindows().removeAll(this);
    emit windowDestroying();
    // The children outlive this body by a little: while the base classes
    // delete them, no event of theirs may reach this filter, and no signal
    // of theirs a slot of this class.
    removeEventFilter(this);
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *child : children) {
        child->removeEventFilter(this);
        disconnect(child, nullptr, this, nullptr);
    }
    restoreHitCursor();
}

QGoodStateHolder *QGoodWindow::stateHolder()
{
    return QGoodStateHolder::instance();
}

int QGoodWindow::execDialog(QDialog *dialog, QGoodWindow *dialogWindow, QGoodWindow *parentWindow)
{
    QGoodDialog runner(dialog, dialogWindow, parentWindow);
    return runner.exec();
}

void QGoodWindow::applyDarkApplicationStyle()
{
    InitFramelessResources();
    QApplication::setStyle(new DarkStyle);
    QApplication::style()->setObjectName(QStringLiteral("fusion"));
}

void QGoodWindow::applyLightApplicationStyle()
{
    InitFramelessResources();
    QApplication::setStyle(new LightStyle);
    QApplication::style()->setObjectName(QStringLiteral("fusion"));
}

void QGoodWindow::setupApplication()
{
    InitFramelessResources();
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
}

bool QGoodWindow::isTilingWindowManager()
{
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    for (const char *name : {"i3", "sway", "bspwm"})
        if (desktop.contains(QLatin1String(name)))
            return true;
    return false;
}

bool QGoodWindow::hasWindowManager()
{
#ifdef ORVO_HAVE_XCB
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return true;
    // A manager announces itself with a window named on the root window.
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof(name) - 1, name), nullptr);
    if (!atom)
        return true;
    const xcb_atom_t check = atom->atom;
    std::free(atom);
    if (check == XCB_ATOM_NONE)
        return false;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return true;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool present = reply && reply->type == XCB_ATOM_WINDOW &&
                         xcb_get_property_value_length(reply) >= 4;
    std::free(reply);
    return present;
#else
    return true;
#endif
}

void QGoodWindow::followStateUnmanaged(Qt::WindowStates old)
{
    const Qt::WindowStates now = windowState();
    const Qt::WindowStates big = Qt::WindowMaximized | Qt::WindowFullScreen;
    if ((now & big) && !(now & Qt::WindowMinimized)) {
        if (!(old & big))
            m_unmanagedNormal = QMainWindow::geometry();
        fillScreenUnmanaged();
    } else if ((old & big) && !(now & big) && m_unmanagedNormal.isValid()) {
        QMainWindow::setGeometry(m_unmanagedNormal);
    }
}

void QGoodWindow::fillScreenUnmanaged()
{
    const Qt::WindowStates now = windowState();
    QWindow *handle = windowHandle();
    if (!handle || !isVisible() || (now & Qt::WindowMinimized) ||
        !(now & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QScreen *on = QGuiApplication::screenAt(QMainWindow::geometry().center());
    if (!on)
        on = screen();
    if (!on)
        return;
    // Through the native window: the widget's own setGeometry would drop
    // the maximised state it has just taken.
    handle->setGeometry((now & Qt::WindowFullScreen) ? on->geometry() : on->availableGeometry());
}

bool QGoodWindow::isSystemThemeDark()
{
    return RPlatform::IsSystemThemeDark();
}

QString QGoodWindow::versionText()
{
    return QStringLiteral("1.0");
}

void QGoodWindow::showVersionInformation(QWidget *parent)
{
    QMessageBox::information(
        parent, QStringLiteral("Frameless window"),
        QStringLiteral("Frameless window component, version %1.\n\n"
                       "Part of %2, under the licence of the program.")
            .arg(versionText(), QCoreApplication::applicationName()));
}

void QGoodWindow::setNativeCaptionButtonsVisibleOnMac(bool visible)
{
    Q_UNUSED(visible)
    // Listeners re-apply their caption-button layout on every call.
    emit captionButtonsVisibilityChangedOnMacOS();
}

void QGoodWindow::setWindowFlags(Qt::WindowFlags flags)
{
    const Qt::WindowFlags current = windowFlags();
    if (flags == current)
        return;
    if ((flags ^ current) != Qt::WindowStaysOnTopHint)
        return;
    const bool visible = isVisible();
    QMainWindow::setWindowFlags(flags);
    // New flags re-create the native window hidden; a shown window stays shown.
    if (visible)
        QMainWindow::show();
}

qreal QGoodWindow::windowOpacity() const
{
    if (QWindow *handle = windowHandle())
        return handle->opacity();
    return QMainWindow::windowOpacity();
}

void QGoodWindow::setWindowOpacity(qreal level)
{
    if (QWindow *handle = windowHandle())
        handle->setOpacity(level);
    else
        QMainWindow::setWindowOpacity(level);
}

void QGoodWindow::scheduleSystemThemeCheck()
{
    if (sThemeCheckPending)
        return;
    sThemeCheckPending = true;
    QTimer::singleShot(0, qApp, [] {
        sThemeCheckPending = false;
        // Read once for all windows: the portal answers over the bus.
        const bool dark = isSystemThemeDark();
        const QList<QGoodWindow *> windows = LiveWindows();
        for (QGoodWindow *window : windows)
            if (LiveWindows().contains(window))
                window->checkSystemTheme(dark);
    });
}

void QGoodWindow::checkSystemTheme(bool dark)
{
    if (dark == m_cachedSystemDark)
        return;
    m_cachedSystemDark = dark;
    emit systemThemeChanged();
}

void QGoodWindow::emitButtonState(qint64 area, int offset)
{
    int base;
    switch (area) {
    case HitCloseButton:
        base = CloseEntered;
        break;
    case HitMaximizeButton:
        base = MaximizeEntered;
        break;
    case HitMinimizeButton:
        base = MinimizeEntered;
        break;
    default:
        return;
    }
    emit captionButtonStateChanged(CaptionButtonState(base + offset));
}

bool QGoodWindow::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Leave:
        if (m_hoveredButton != -1) {
            const qint64 button = m_hoveredButton;
            m_hoveredButton = -1;
            emitButtonState(button, 1);
        }
        m_lastHit = HitClient;
        // Leaving across the caption or the border must not leave its cursor
        // on the other windows of the program.
        if (!m_mouseDown)
            restoreHitCursor();
        break;
    case QEvent::Hide:
        endPointerDrags();
        restoreHitCursor();
        break;
    case QEvent::HoverLeave:
        restoreHitCursor();
        break;
    case QEvent::Show:
        if (!isFullScreen())
            m_styleMode = NormalStyle;
        // Maximised while hidden: the screen is filled once the window shows.
        if (!hasWindowManager())
            QTimer::singleShot(0, this, &QGoodWindow::fillScreenUnmanaged);
        break;
    case QEvent::WinIdChange:
        m_styleMode = NormalStyle;
        break;
    case QEvent::ThemeChange:
        scheduleSystemThemeCheck();
        break;
    case QEvent::WindowStateChange:
        if (!hasWindowManager())
            followStateUnmanaged(static_cast<QWindowStateChangeEvent *>(event)->oldState());
        break;
    case QEvent::ChildPolished: {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child && child->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(child);
            if (widget->isWindow() &&
                (qobject_cast<QMessageBox *>(widget) || qobject_cast<QInputDialog *>(widget)))
                widget->installEventFilter(this);
        }
        break;
    }
    default:
        break;
    }
    return QMainWindow::event(event);
}

QDataStream &operator<<(QDataStream &stream, QGoodWindow::CaptionButtonState state)
{
    return stream << qint32(state);
}

QDataStream &operator>>(QDataStream &stream, QGoodWindow::CaptionButtonState &state)
{
    qint32 value = 0;
    stream >> value;
    state = QGoodWindow::CaptionButtonState(value);
    return stream;
}
