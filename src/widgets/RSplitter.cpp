/*
 * Supplies a splitter whose handles report double-clicks, and a thin bar that moves one splitter
 * handle by dragging. A press shows a line-shaped rubber band in the container around the
 * splitter, moves with the left button follow the pointer's y, and the release removes the band
 * and resizes the two panes beside the handle. The bar paints itself in theme colours, with
 * optional one-pixel lines at its top and bottom.
 */
#include "widgets/RSplitter.h"

#include "syntax/RTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kButtonFore = 152;
constexpr int kButtonBack = 153;
constexpr int kButtonHighlightFore = 184;
constexpr int kButtonHighlightBack = 185;
constexpr int kButtonLine = 186;
} // namespace

RSplitterHandle::RSplitterHandle(Qt::Orientation orientation, QSplitter *parent)
    : QSplitterHandle(orientation, parent)
{
}

void RSplitterHandle::mouseDoubleClickEvent(QMouseEvent *)
{
    emit doubleClicked();
}

QSplitterHandle *RSplitter::createHandle()
{
    return new RSplitterHandle(orientation(), this);
}

RSplitterButton::RSplitterButton(QWidget *parent) : QWidget(parent)
{
    setMinimumHeight(5);
    setMaximumHeight(5);
    setAttribute(Qt::WA_Hover, true);
}

void RSplitterButton::SetSplitter(QWidget *p, QSplitter *s, QSplitterHandle *h)
{
    pane = p;
    splitter = s;
    handle = h;
}

void RSplitterButton::UpdateHeight()
{
    // With a top line the bar is 4 pixels high instead of 5.
    const int h = topLine ? 4 : 5;
    setMinimumHeight(h);
    setMaximumHeight(h);
}

QWidget *RSplitterButton::DragContainer() const
{
    if (!splitter)
        return nullptr;
    QWidget *parent = splitter->parentWidget();
    // When the splitter sits inside another splitter, the drag runs over that outer splitter's
    // parent instead.
    if (parent && qobject_cast<QSplitter *>(parent))
        parent = parent->parentWidget();
    return parent;
}

int RSplitterButton::DragY(const QMouseEvent *event) const
{
    QWidget *container = DragContainer();
    const int global = int(std::lround(event->globalPosition().y()));
    const int y = container ? container->mapFromGlobal(QPoint(0, global)).y() : global;
    // y is kept within [dragMin, dragMax]; if dragMax is below dragMin, the range collapses to
    // dragMin.
    return std::clamp(y, dragMin, std::max(dragMin, dragMax));
}

bool RSplitterButton::event(QEvent *e)
{
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return QWidget::event(e);
    QWidget *container = DragContainer();
    // A disabled bar, or one with no pane, handle or container, passes its mouse events on
    // untouched.
    if (!isEnabled() || !pane || !handle || !container)
        return QWidget::event(e);
    const auto *mouse = static_cast<QMouseEvent *>(e);
    if (type == QEvent::MouseButtonPress) {
        // Each press resets the range to the container's full height, in container coordinates.
        dragMin = 0;
        dragMax = container->height();
    }
    if (type == QEvent::MouseButtonPress ||
        (type == QEvent::MouseMove && mouse->buttons() == Qt::LeftButton)) {
        const int y = DragY(mouse);
        if (!rubberBand)
            rubberBand = new QRubberBand(QRubberBand::Line, container);
        const QRect area = container->contentsRect();
        // The band is 6 pixels high, from y - 2 to y + 3, across the container's contents.
        rubberBand->setGeometry(QRect(QPoint(area.left(), y - 2), QPoint(area.right(), y + 3)));
        rubberBand->show();
    } else if (type == QEvent::MouseButtonRelease) {
        if (rubberBand) {
            rubberBand->hide();
            delete rubberBand;
            rubberBand = nullptr;
        }
        MoveHandle(DragY(mouse));
    }
    return QWidget::event(e);
}

void RSplitterButton::MoveHandle(int y)
{
    if (!splitter)
        return;
    QList<int> sizes = splitter->sizes();
    int i = 0;
    // Handle i + 1 lies between panes i and i + 1 (QSplitter never shows handle 0), so the loop
    // finds the pane before the bar's handle. If the handle is not found, nothing moves.
    for (; i <= splitter->count() - 2; ++i)
        if (splitter->handle(i + 1) == handle)
            break;
    if (i > splitter->count() - 2 || i + 1 >= sizes.size())
        return;
    int a = 0;
    // a adds up the sizes and handle widths before pane i. Example: sizes {100, 200, 50}, handle
    // width 5, bar on handle 2: i = 1, a = 105, b = 200, c = 50, and y = 250 gives {100, 145,
    // 105}.
    for (int j = 0; j < i; ++j)
        a += sizes[j] + splitter->handleWidth();
    const int b = sizes[i], c = sizes[i + 1];
    // Past either pane's far edge the other pane takes all: the two sizes
    // keep their sum and neither goes negative.
    y = std::clamp(y, a, a + b + c);
    pane->show();
    sizes[i] = y - a;
    sizes[i + 1] = a + b + c - y;
    splitter->setSizes(sizes);
    emit updateSplitter();
}

void RSplitterButton::paintEvent(QPaintEvent *)
{
    const RTheme &theme = RTheme::Current();
    QPainter p(this);
    QRect r = rect();
    if (topLine) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), theme.GetColor(kButtonLine));
        r.setTop(r.top() + 1);
    }
    if (bottomLine) {
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), theme.GetColor(kButtonLine));
        r.setBottom(r.bottom() - 1);
    }
    const bool hover = testAttribute(Qt::WA_UnderMouse);
    p.fillRect(r, theme.GetColor(hover ? kButtonHighlightFore : kButtonFore));
    // The inner rectangle is inset one pixel on each side, which leaves the fore colour as a
    // one-pixel border.
    p.fillRect(r.adjusted(1, 1, -1, -1), theme.GetColor(hover ? kButtonHighlightBack : kButtonBack));
}
