// Pointer input over the title band and the border of a QGoodWindow: the hit
// test, the caption-button states, moving, resizing and the caption cursor.
#include "frameless/QGoodWindow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

namespace {

// Pixels the pointer moves, button held, before a caption press moves the window.
constexpr int kMoveThreshold = 4;

bool IsCaptionButton(qint64 hit)
{
    return hit == QGoodWindow::HitCloseButton || hit == QGoodWindow::HitMaximizeButton ||
           hit == QGoodWindow::HitMinimizeButton;
}

bool IsBorder(qint64 hit)
{
    return hit >= QGoodWindow::HitTopLeft && hit <= QGoodWindow::HitLeft;
}

Qt::Edges EdgesOf(qint64 hit)
{
    switch (hit) {
    case QGoodWindow::HitTopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case QGoodWindow::HitTop:
        return Qt::TopEdge;
    case QGoodWindow::HitTopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case QGoodWindow::HitRight:
        return Qt::RightEdge;
    case QGoodWindow::HitBottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    case QGoodWindow::HitBottom:
        return Qt::BottomEdge;
    case QGoodWindow::HitBottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case QGoodWindow::HitLeft:
        return Qt::LeftEdge;
    default:
        return Qt::Edges();
    }
}

Qt::CursorShape CursorOf(qint64 hit)
{
    switch (hit) {
    case QGoodWindow::HitTopLeft:
    case QGoodWindow::HitBottomRight:
        return Qt::SizeFDiagCursor;
    case QGoodWindow::HitTopRight:
    case QGoodWindow::HitBottomLeft:
        return Qt::SizeBDiagCursor;
    case QGoodWindow::HitTop:
    case QGoodWindow::HitBottom:
        return Qt::SizeVerCursor;
    case QGoodWindow::HitLeft:
    case QGoodWindow::HitRight:
        return Qt::SizeHorCursor;
    default:
        return Qt::ArrowCursor;
    }
}

bool IsHitCursor(Qt::CursorShape shape)
{
    return shape == Qt::ArrowCursor || shape == Qt::SizeFDiagCursor ||
           shape == Qt::SizeBDiagCursor || shape == Qt::SizeVerCursor ||
           shape == Qt::SizeHorCursor;
}

// Halves away from zero, as the hit test expects whole pixels.
QPoint RoundedGlobal(const QPointF &point)
{
    return QPoint(qRound(point.x()), qRound(point.y()));
}

QPointF GlobalOf(const QInputEvent *event)
{
    if (event->type() == QEvent::ContextMenu)
        return static_cast<const QContextMenuEvent *>(event)->globalPos();
    return static_cast<const QSinglePointEvent *>(event)->globalPosition();
}

} // namespace

bool QGoodWindow::isResizable() const
{
    return m_frameless && isVisible() && !isMaximized() && !isFullScreen() &&
           minimumSize() != maximumSize();
}

qint64 QGoodWindow::hitTest(int x, int y) const
{
    if (isFullScreen())
        return HitClient;
    int left = 0, top = 0, right = -1, bottom = -1;
    if (isVisible()) {
        // Maximised, the native window's place: the widget's own can lag
        // behind the move that the window manager made while maximising.
        const QRect frame = isMaximized() && windowHandle() ? windowHandle()->geometry()
                                                           : QMainWindow::geometry();
        left = frame.left();
        top = frame.top();
        right = frame.right();
        bottom = frame.bottom();
    }
    if (x == -1 && y == -1)
        return HitClient;

    const int column = x < left ? 0 : (x <= right ? 1 : 2);
    const int row = y < top + m_titleBarHeight ? 0 : (y <= bottom ? 1 : 2);
    const bool inside = column == 1 && row <= 1 && y >= top;

    // The frame zones outside never see events here: the border lies inside.
    if (inside && isResizable()) {
        const bool l = x < left + ResizeBorderWidth, r = x > right - ResizeBorderWidth;
        const bool t = y < top + ResizeBorderWidth, b = y > bottom - ResizeBorderWidth;
        if (t)
            return l ? HitTopLeft : (r ? HitTopRight : HitTop);
        if (b)
            return l ? HitBottomLeft : (r ? HitBottomRight : HitBottom);
        if (l)
            return HitLeft;
        if (r)
            return HitRight;
    }

    if (inside && row == 0) {
        const QPoint local(x - left, y - top);
        if (m_closeMask.contains(local))
            return HitCloseButton;
        if (m_maximizeMask.contains(local))
            return HitMaximizeButton;
        if (m_minimizeMask.contains(local))
            return HitMinimizeButton;
        if (m_titleBarMask.contains(local))
            return HitClient;
    }

    static const qint64 kZones[3][3] = {
        {HitTopLeft, HitCaption, HitTopRight},
        {HitLeft, HitClient, HitRight},
        {HitBottomLeft, HitBottom, HitBottomRight},
    };
    if (row == 0 && column == 1)
        return y < top ? HitTop : HitCaption;
    return kZones[row][column];
}

void QGoodWindow::pressCaptionButton(qint64 area)
{
    if (!IsCaptionButton(area))
        return;
    m_captionPressing = true;
    m_pressedButton = area;
    emitButtonState(area, 2);
    activateWindow();
}

bool QGoodWindow::releaseCaptionButton(qint64 area, bool overSameButton)
{
    if (area == -1 || !m_captionPressing)
        return false;
    // A second click right after one is not a click: the press stays until
    // a release once the debounce is over.
    if (m_clickTimer && m_clickTimer->isActive())
        return false;
    m_captionPressing = false;
    m_pressedButton = -1;
    emitButtonState(area, 3);
    if (!overSameButton)
        return true;
    if (m_hoveredButton == area) {
        m_hoveredButton = -1;
        emitButtonState(area, 1);
    }
    emitButtonState(area, 4);
    if (m_clickTimer)
        m_clickTimer->start();
    return true;
}

// Qt hands each ancestor a copy of a mouse event it propagates: the copies
// share type, time, buttons and the whole-pixel global position.
bool QGoodWindow::seenAlready(QInputEvent *event)
{
    const QPoint pos = RoundedGlobal(GlobalOf(event));
    Qt::MouseButtons buttons;
    if (event->type() != QEvent::ContextMenu)
        buttons = static_cast<QSinglePointEvent *>(event)->buttons();
    if (int(event->type()) == m_lastInputType && event->timestamp() == m_lastInputTime &&
        pos == m_lastInputPos && buttons == m_lastInputButtons)
        return true;
    m_lastInputType = int(event->type());
    m_lastInputTime = event->timestamp();
    m_lastInputPos = pos;
    m_lastInputButtons = buttons;
    return false;
}

void QGoodWindow::trackChildren(QWidget *widget)
{
    if (widget->isWindow())
        return;
    widget->setAttribute(Qt::WA_MouseTracking);
    widget->installEventFilter(this);
    const QList<QWidget *> descendants = widget->findChildren<QWidget *>();
    for (QWidget *child : descendants) {
        if (child->isWindow())
            continue;
        child->setAttribute(Qt::WA_MouseTracking);
        child->installEventFilter(this);
    }
}

void QGoodWindow::setHitCursor(qint64 hit)
{
    const Qt::CursorShape shape = CursorOf(hit);
    const QCursor *current = QGuiApplication::overrideCursor();
    if (!m_overrideCursorSet) {
        // Another override cursor (a busy cursor) keeps precedence.
        if (!current) {
            QGuiApplication::setOverrideCursor(QCursor(shape));
            m_overrideCursorSet = true;
            m_overrideShape = shape;
        }
        return;
    }
    if (!current) {
        QGuiApplication::setOverrideCursor(QCursor(shape));
        m_overrideShape = shape;
    } else if (current->shape() != shape && current->shape() == m_overrideShape) {
        QGuiApplication::changeOverrideCursor(QCursor(shape));
        m_overrideShape = shape;
    }
}

void QGoodWindow::restoreHitCursor()
{
    if (!m_overrideCursorSet)
        return;
    const QCursor *current = QGuiApplication::overrideCursor();
    if (current && (current->shape() != m_overrideShape || !IsHitCursor(current->shape())))
        return;
    if (current)
        QGuiApplication::restoreOverrideCursor();
    m_overrideCursorSet = false;
}

void QGoodWindow::endPointerDrags()
{
    m_dragArmed = false;
    m_dragMoving = false;
    m_resizing = false;
}

void QGoodWindow::resizeByDrag(const QPoint &globalPos)
{
    const QPoint d = globalPos - m_resizeStartPos;
    const QRect g = m_resizeStartGeometry;
    const int minW = qMax(1, minimumWidth()), maxW = maximumWidth();
    const int minH = qMax(1, minimumHeight()), maxH = maximumHeight();
    int left = g.left(), right = g.right(), top = g.top(), bottom = g.bottom();
    // The opposite edge stays where it was.
    if (m_resizeEdges & Qt::LeftEdge)
        left = qBound(right + 1 - maxW, left + d.x(), right + 1 - minW);
    if (m_resizeEdges & Qt::RightEdge)
        right = qBound(left - 1 + minW, right + d.x(), left - 1 + maxW);
    if (m_resizeEdges & Qt::TopEdge)
        top = qBound(bottom + 1 - maxH, top + d.y(), bottom + 1 - minH);
    if (m_resizeEdges & Qt::BottomEdge)
        bottom = qBound(top - 1 + minH, bottom + d.y(), top - 1 + maxH);
    QMainWindow::setGeometry(QRect(QPoint(left, top), QPoint(right, bottom)));
}

bool QGoodWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Resize:
    case QEvent::ChildPolished:
    case QEvent::ChildAdded:
    case QEvent::Show:
    case QEvent::Hide:
        break;
    default:
        return QMainWindow::eventFilter(watched, event);
    }

    if (watched != this &&
        (qobject_cast<QMessageBox *>(watched) || qobject_cast<QInputDialog *>(watched)) &&
        static_cast<QWidget *>(watched)->isWindow()) {
        auto *box = static_cast<QWidget *>(watched);
        if (type == QEvent::Hide) {
            activateWindow();
        } else if (type == QEvent::Show) {
            box->setWindowModality(Qt::ApplicationModal);
            m_styleMode = ModalStyle;
        }
        return QMainWindow::eventFilter(watched, event);
    }

    if (!watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    if (QWidget *modal = QApplication::activeModalWidget()) {
        const bool ours = modal->window() == this ||
                          (modal->parentWidget() && modal->parentWidget()->window() == this);
        if (!ours)
            return QMainWindow::eventFilter(watched, event);
    }

    switch (type) {
    case QEvent::Resize:
        m_styleMode = NormalStyle;
        return QMainWindow::eventFilter(watched, event);
    case QEvent::ChildPolished:
    case QEvent::ChildAdded: {
        // Widgets re-parented after their polish get no ChildPolished.
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child && child->isWidgetType() &&
            (type == QEvent::ChildPolished ||
             static_cast<QWidget *>(child)->testAttribute(Qt::WA_WState_Polished)))
            trackChildren(static_cast<QWidget *>(child));
        return QMainWindow::eventFilter(watched, event);
    }
    case QEvent::Show:
    case QEvent::Hide:
        return QMainWindow::eventFilter(watched, event);
    default:
        break;
    }
    if (type == QEvent::MouseButtonPress)
        syncPositionFromPress(widget, static_cast<QMouseEvent *>(event));
    if (filterMouse(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void QGoodWindow::syncPositionFromPress(QWidget *widget, const QMouseEvent *press)
{
    // Under a window manager the last configure event can leave the window
    // handle at a stale place while the window sits elsewhere; every mapping
    // to the screen (a tab drag's targets, menus, tool tips) is then off by
    // the difference. The press carries both the pointer's screen position
    // and its position in the widget, so it tells where the window is.
    QWindow *handle = windowHandle();
    if (!handle || !isVisible() || isFullScreen() || isMaximized())
        return;
    const QPoint local = widget->mapTo(this, press->position().toPoint());
    const QPoint actual = press->globalPosition().toPoint() - local;
    if (actual != handle->position() && actual == QMainWindow::pos())
        handle->setPosition(actual);
}

bool QGoodWindow::filterMouse(QEvent *event)
{
    auto *input = static_cast<QInputEvent *>(event);
    if (seenAlready(input))
        return false;
    const QEvent::Type type = event->type();
    // The event's own position: the cursor position lags behind it, or is
    // unknown, on some Linux sessions.
    const QPoint global = RoundedGlobal(GlobalOf(input));
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    if (type != QEvent::Wheel && type != QEvent::ContextMenu) {
        button = static_cast<QMouseEvent *>(event)->button();
        buttons = static_cast<QMouseEvent *>(event)->buttons();
    }
    const qint64 hit = hitTest(global.x(), global.y());

    // Caption buttons.
    switch (type) {
    case QEvent::MouseButtonPress:
        if (button == Qt::LeftButton && IsCaptionButton(hit))
            pressCaptionButton(hit);
        break;
    case QEvent::MouseButtonRelease:
        if (button == Qt::LeftButton) {
            m_lastHit = HitClient;
            releaseCaptionButton(m_pressedButton, hit == m_pressedButton);
        }
        break;
    case QEvent::MouseMove:
        if (hit == m_lastHit)
            break;
        m_lastHit = qint32(hit);
        if (m_hoveredButton != -1) {
            const qint64 left = m_hoveredButton;
            m_hoveredButton = -1;
            emitButtonState(left, 1);
        }
        if (IsCaptionButton(hit) && (!m_captionPressing || hit == m_pressedButton)) {
            m_hoveredButton = hit;
            emitButtonState(hit, 0);
        }
        break;
    default:
        break;
    }
    // A caption-button press reaches the widget under the pointer untouched.
    if (m_captionPressing)
        return false;

    const bool onCaption = IsCaptionButton(hit) || hit == HitCaption;
    switch (type) {
    case QEvent::MouseButtonPress:
        // A release lost to another window must not leave a drag behind.
        endPointerDrags();
        m_clientPress = false;
        if (hit == HitCaption) {
            if (button == Qt::LeftButton) {
                emit titleBarClicked();
                if (!isFullScreen()) {
                    m_dragArmed = true;
                    m_dragMoving = false;
                    m_dragOffset = global - QMainWindow::pos();
                    m_dragStart = global;
                }
            }
            m_mouseDown = true;
            return true;
        }
        if (IsBorder(hit) && button == Qt::LeftButton) {
            const Qt::Edges edges = EdgesOf(hit);
            QWindow *handle = windowHandle();
            if (handle && handle->startSystemResize(edges))
                return true;
            // No window manager to ask: the window resizes itself.
            m_resizing = true;
            m_resizeEdges = edges;
            m_resizeStartGeometry = QMainWindow::geometry();
            m_resizeStartPos = global;
            m_mouseDown = true;
            return true;
        }
        m_mouseDown = true;
        m_clientPress = !IsCaptionButton(hit);
        return !m_clientPress;

    case QEvent::MouseButtonRelease: {
        // A widget pressed in the client area gets its release wherever the
        // pointer is, over the caption too (a tab dragged from the title
        // bar's tabs and dropped on its empty stretch).
        if (m_clientPress) {
            if (buttons == Qt::NoButton) {
                m_clientPress = false;
                m_mouseDown = false;
            }
            return false;
        }
        const bool wasResizing = m_resizing;
        if (button == Qt::LeftButton)
            endPointerDrags();
        m_mouseDown = false;
        return wasResizing || onCaption;
    }

    case QEvent::MouseButtonDblClick:
        if (IsCaptionButton(hit))
            return true;
        if (hit == HitCaption) {
            if (!isFullScreen() && button == Qt::LeftButton) {
                endPointerDrags();
                if (isMaximized())
                    showNormal();
                else
                    showMaximized();
            }
            return true;
        }
        return false;

    case QEvent::MouseMove:
        if (m_clientPress && buttons != Qt::NoButton)
            return false;
        if (m_resizing) {
            if (buttons & Qt::LeftButton)
                resizeByDrag(global);
            return true;
        }
        if (m_dragArmed && !isFullScreen() && buttons == Qt::LeftButton) {
            // The move starts once the pointer really moves, so that a click
            // or a double click on the caption stays one. The window follows
            // the pointer itself rather than through the window manager's
            // move: that one starts from the last pointer event it saw, past
            // the threshold, and the grabbed point would slip.
            if (!m_dragMoving && (global - m_dragStart).manhattanLength() >= kMoveThreshold)
                m_dragMoving = true;
            if (m_dragMoving)
                QMainWindow::move(global - m_dragOffset);
        }
        if (m_mouseDown || !QApplication::widgetAt(global))
            return onCaption;
        if (onCaption) {
            setHitCursor(hit);
            return true;
        }
        if (IsBorder(hit))
            setHitCursor(hit);
        else
            restoreHitCursor();
        return false;

    case QEvent::Wheel:
    case QEvent::ContextMenu:
        return onCaption;

    default:
        return false;
    }
}
