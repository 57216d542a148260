#pragma once
// The program's top-level window: a QMainWindow without the window manager's
// decorations, whose title bar the program draws (QGoodCentralWidget as the
// central widget). The window itself decides what pointer input over its
// title band means, from the masks the title bar reports: caption (moves
// the window), caption button, or a widget of the title bar. A five-pixel
// inner border resizes it. Under a tiling window manager the window keeps
// the manager's frame instead.
#include <QColor>
#include <QDataStream>
#include <QIcon>
#include <QMainWindow>
#include <QPointer>
#include <QRegion>

class QDialog;
class QGoodStateHolder;
class QInputEvent;
class QTimer;

// A guarded pointer that stays safe while its object is being destroyed:
// typed access goes through qobject_cast, which sees only the base classes
// left, so an object past its own destructor reads as gone (a QPointer<T>
// would still cast it to T). Comparisons with a QObject * need no cast.
template <class T>
class QGoodPointer
{
public:
    QGoodPointer(T *object = nullptr) : m_object(object) {}
    QGoodPointer &operator=(T *object)
    {
        m_object = object;
        return *this;
    }
    T *get() const { return qobject_cast<T *>(m_object.data()); }
    operator T *() const { return get(); }
    T *operator->() const { return get(); }
    // Whether object is the one held, whole or not.
    bool is(const QObject *object) const { return object && m_object.data() == object; }

private:
    QPointer<QObject> m_object;
};

class QGoodWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Five states for each caption button: pointer entered, left, left button
    // pressed, released after a press, click completed over the same button.
    enum CaptionButtonState {
        MinimizeEntered = 0,
        MinimizeLeft,
        MinimizePressed,
        MinimizeReleased,
        MinimizeClicked,
        MaximizeEntered,
        MaximizeLeft,
        MaximizePressed,
        MaximizeReleased,
        MaximizeClicked,
        CloseEntered,
        CloseLeft,
        ClosePressed,
        CloseReleased,
        CloseClicked
    };
    Q_ENUM(CaptionButtonState)

    // What a point means. The zones 0 to 7 lie outside the window or on its
    // inner resize border.
    enum HitArea {
        HitCloseButton = -4,
        HitMaximizeButton = -3,
        HitMinimizeButton = -2,
        HitClient = -1,
        HitTopLeft = 0,
        HitTop = 1,
        HitTopRight = 2,
        HitRight = 3,
        HitBottomRight = 4,
        HitBottom = 5,
        HitBottomLeft = 6,
        HitLeft = 7,
        HitCaption = 8
    };

    // Kept for the callers that switch a window into its modal look; on this
    // platform modality itself blocks the frame, so a mode has no effect.
    enum StyleMode { NormalStyle = 0, ModalStyle = 1, FullScreenStyle = 2 };

    // Width of the inner border that resizes a frameless window.
    static constexpr int ResizeBorderWidth = 5;

    // type Qt::Tool: a window of the parent's window that stays above it
    // (the manager keeps a tool window above the window it is transient
    // for; without a manager the program raises it after that window).
    explicit QGoodWindow(QWidget *parent = nullptr, const QColor &clearColor = QColor(),
                         Qt::WindowType type = Qt::Window);
    ~QGoodWindow() override;

    static QGoodStateHolder *stateHolder();
    // Runs the dialog modally inside dialogWindow over parentWindow; the
    // dialog's result, or 0 when it could not run.
    static int execDialog(QDialog *dialog, QGoodWindow *dialogWindow, QGoodWindow *parentWindow);
    static void applyDarkApplicationStyle();
    static void applyLightApplicationStyle();
    static void setupApplication();
    // XDG_CURRENT_DESKTOP names i3, sway or bspwm.
    static bool isTilingWindowManager();
    // False on an X server that no window manager serves: nobody then
    // maximises, restores or hands the focus on, and the window does it
    // itself. True on every other platform.
    static bool hasWindowManager();
    static bool isSystemThemeDark();
    static QString versionText();
    static void showVersionInformation(QWidget *parent = nullptr);

    // x, y: global point in pixels; a HitArea.
    qint64 hitTest(int x, int y) const;
    void setStyleMode(int mode) { m_styleMode = mode; }
    // Whether the window draws its own frame (false under a tiling manager).
    bool isFrameless() const { return m_frameless; }
    // Applies the stay-on-top hint only: every other flag change is ignored.
    void setWindowFlags(Qt::WindowFlags flags);

public slots:
    void setTitleBarHeight(int height) { m_titleBarHeight = height; }
    int titleBarHeight() const { return m_titleBarHeight; }
    void setIconWidth(int width) { m_iconWidth = width; }
    int iconWidth() const { return m_iconWidth; }
    QRect titleBarRect() const { return QRect(0, 0, width(), m_titleBarHeight); }

    void setTitleBarMask(const QRegion &mask) { m_titleBarMask = mask; }
    void setMinimizeMask(const QRegion &mask) { m_minimizeMask = mask; }
    void setMaximizeMask(const QRegion &mask) { m_maximizeMask = mask; }
    void setCloseMask(const QRegion &mask) { m_closeMask = mask; }
    QRegion titleBarMask() const { return m_titleBarMask; }
    QRegion minimizeMask() const { return m_minimizeMask; }
    QRegion maximizeMask() const { return m_maximizeMask; }
    QRegion closeMask() const { return m_closeMask; }

    // No native caption buttons on this platform: the drawn ones serve.
    void setNativeCaptionButtonsVisibleOnMac(bool visible);
    bool isNativeCaptionButtonsVisibleOnMac() const { return false; }
    QRect titleBarButtonsRectOnMacOS() const { return QRect(); }
    void restoreMacOSStyle() { m_styleMode = NormalStyle; }

    QByteArray saveGeometry() const;
    bool restoreGeometry(const QByteArray &geometry);

    void setNativeDarkModeEnabledOnWindows(bool) {}
    void setNativeBorderColorOnWindows(const QColor &) {}
    bool isNativeDarkModeEnabledOnWindows() const { return false; }

    // The QWidget and QMainWindow operations, as slots for the callers that
    // reach the window by name.
    void setCentralWidget(QWidget *widget) { QMainWindow::setCentralWidget(widget); }
    QWidget *centralWidget() const { return QMainWindow::centralWidget(); }
    void setFixedSize(int w, int h) { QMainWindow::setFixedSize(w, h); }
    void setFixedSize(const QSize &size) { QMainWindow::setFixedSize(size); }
    void setMinimumSize(const QSize &size) { QMainWindow::setMinimumSize(size); }
    void setMaximumSize(const QSize &size) { QMainWindow::setMaximumSize(size); }
    void setMinimumWidth(int w) { QMainWindow::setMinimumWidth(w); }
    void setMinimumHeight(int h) { QMainWindow::setMinimumHeight(h); }
    void setMaximumWidth(int w) { QMainWindow::setMaximumWidth(w); }
    void setMaximumHeight(int h) { QMainWindow::setMaximumHeight(h); }
    QSize minimumSize() const { return QMainWindow::minimumSize(); }
    QSize maximumSize() const { return QMainWindow::maximumSize(); }
    int minimumWidth() const { return QMainWindow::minimumWidth(); }
    int minimumHeight() const { return QMainWindow::minimumHeight(); }
    int maximumWidth() const { return QMainWindow::maximumWidth(); }
    int maximumHeight() const { return QMainWindow::maximumHeight(); }
    QRect normalGeometry() const { return QMainWindow::normalGeometry(); }
    QRect frameGeometry() const { return QMainWindow::frameGeometry(); }
    const QRect &geometry() const { return QMainWindow::geometry(); }
    QRect rect() const { return QMainWindow::rect(); }
    QPoint pos() const { return QMainWindow::pos(); }
    QSize size() const { return QMainWindow::size(); }
    int x() const { return QMainWindow::x(); }
    int y() const { return QMainWindow::y(); }
    int width() const { return QMainWindow::width(); }
    int height() const { return QMainWindow::height(); }
    void move(int x, int y) { QMainWindow::move(x, y); }
    void move(const QPoint &point) { QMainWindow::move(point); }
    void resize(int w, int h) { QMainWindow::resize(w, h); }
    void resize(const QSize &size) { QMainWindow::resize(size); }
    void setGeometry(int x, int y, int w, int h) { QMainWindow::setGeometry(x, y, w, h); }
    void setGeometry(const QRect &rect) { QMainWindow::setGeometry(rect); }
    void activateWindow() { QMainWindow::activateWindow(); }
    void show() { QMainWindow::show(); }
    void showNormal() { QMainWindow::showNormal(); }
    void showMaximized() { QMainWindow::showMaximized(); }
    void showMinimized() { QMainWindow::showMinimized(); }
    void showFullScreen() { QMainWindow::showFullScreen(); }
    void hide() { QMainWindow::hide(); }
    bool close() { return QMainWindow::close(); }
    bool isVisible() const { return QMainWindow::isVisible(); }
    bool isEnabled() const { return QMainWindow::isEnabled(); }
    bool isActiveWindow() const { return QMainWindow::isActiveWindow(); }
    bool isMaximized() const { return QMainWindow::isMaximized(); }
    bool isMinimized() const { return QMainWindow::isMinimized(); }
    bool isFullScreen() const { return QMainWindow::isFullScreen(); }
    Qt::WindowStates windowState() const { return QMainWindow::windowState(); }
    void setWindowState(Qt::WindowStates state) { QMainWindow::setWindowState(state); }
    QWindow *windowHandle() const { return QMainWindow::windowHandle(); }
    QString windowTitle() const { return QMainWindow::windowTitle(); }
    void setWindowTitle(const QString &title) { QMainWindow::setWindowTitle(title); }
    QIcon windowIcon() const { return QMainWindow::windowIcon(); }
    void setWindowIcon(const QIcon &icon) { QMainWindow::setWindowIcon(icon); }
    // Through the native window, which the constructor has created.
    qreal windowOpacity() const;
    void setWindowOpacity(qreal level);

signals:
    void captionButtonStateChanged(QGoodWindow::CaptionButtonState state);
    void systemThemeChanged();
    void captionButtonsVisibilityChangedOnMacOS();
    // A left press on the caption.
    void titleBarClicked();
    // First thing in the destructor, while the object is still whole: past
    // it the window is only a QMainWindow, then a QWidget, and whoever keeps
    // a typed pointer to it or filters its events lets go here.
    void windowDestroying();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void scheduleSystemThemeCheck();
    void checkSystemTheme(bool dark);
    void emitButtonState(qint64 area, int offset);
    void pressCaptionButton(qint64 area);
    bool releaseCaptionButton(qint64 area, bool overSameButton);
    bool seenAlready(QInputEvent *event);
    bool filterMouse(QEvent *event);
    // Brings the toolkit's idea of the window's place in line with where a
    // press shows it to be.
    void syncPositionFromPress(QWidget *widget, const QMouseEvent *press);
    void trackChildren(QWidget *widget);
    void setHitCursor(qint64 hit);
    void restoreHitCursor();
    void endPointerDrags();
    bool isResizable() const;
    void resizeByDrag(const QPoint &globalPos);
    // Maximised and full-screen states without a window manager: the
    // window fills the screen itself and goes back to its normal place.
    void followStateUnmanaged(Qt::WindowStates old);
    void fillScreenUnmanaged();

    int m_styleMode = NormalStyle;
    bool m_frameless = true;
    QPointer<QWidget> m_parentWidget;
    QPointer<QTimer> m_clickTimer;
    QRegion m_titleBarMask;
    QRegion m_minimizeMask;
    QRegion m_maximizeMask;
    QRegion m_closeMask;
    bool m_cachedSystemDark = false;
    int m_titleBarHeight = 30;
    int m_iconWidth = 0;

    // Caption buttons.
    qint32 m_lastHit = HitClient;
    bool m_captionPressing = false;
    qint64 m_hoveredButton = -1;
    qint64 m_pressedButton = -1;

    // Pointer state of the title band and the border.
    bool m_mouseDown = false;
    bool m_clientPress = false; // the press went to a widget: so do its moves and release
    bool m_overrideCursorSet = false;
    Qt::CursorShape m_overrideShape = Qt::ArrowCursor;
    bool m_dragArmed = false;   // left press on the caption seen
    bool m_dragMoving = false;  // the window follows the pointer itself
    QPoint m_dragOffset;        // pointer minus window position at the press
    QPoint m_dragStart;
    bool m_resizing = false;
    Qt::Edges m_resizeEdges;
    QRect m_resizeStartGeometry;
    QPoint m_resizeStartPos;
    QRect m_unmanagedNormal;

    // The same event reaches the filter once per widget it propagates to.
    int m_lastInputType = 0;
    quint64 m_lastInputTime = 0;
    QPoint m_lastInputPos;
    Qt::MouseButtons m_lastInputButtons;
};

QDataStream &operator<<(QDataStream &stream, QGoodWindow::CaptionButtonState state);
QDataStream &operator>>(QDataStream &stream, QGoodWindow::CaptionButtonState &state);
