/*
 * Animates page changes of a stacked widget and draws a clickable row of page dots. GotoPageNext,
 * GotoPagePrevious and GotoPageIndex resolve an index and a direction, then hand a page to
 * GotoPage. GotoPage runs four parallel animations: both pages slide and both cross-fade. The
 * animating flag, nextPageIndex, currentPageIndex and currentStartPos carry the slide's state
 * until animationDoneSlot makes the new page current, parks the old page and emits
 * animationFinished. The indicator lays its dots on a fixed 24-pixel grid, and the same grid maps
 * a hover position to a dot.
 */
#include "widgets/RStackedWidgetAnimate.h"

#include <QGraphicsOpacityEffect>
#include <QHoverEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <cmath>

RStackedWidgetAnimate::RStackedWidgetAnimate(QWidget *parent) : QStackedWidget(parent)
{
}

void RStackedWidgetAnimate::SetSpeed(int milliseconds)
{
    speed = milliseconds;
}

void RStackedWidgetAnimate::SetAnimation(QEasingCurve::Type type)
{
    animation = type;
}

void RStackedWidgetAnimate::SetVerticalMode(bool vertical)
{
    verticalMode = vertical;
}

void RStackedWidgetAnimate::SetWrap(bool on)
{
    wrap = on;
}

bool RStackedWidgetAnimate::GotoPageNext()
{
    // Measured from the page being entered while a slide runs, not from the page still shown.
    const int index = GetTargetIndex();
    if (count() == 0 || (!wrap && index >= count() - 1))
        return false;
    // Only reached past the end when wrap is on: the first page then enters from the right, as a
    // forward move would.
    if (index + 1 >= count())
        GotoPageIndex(0, RDirectionFromRight);
    else
        GotoPageIndex(index + 1);
    return true;
}

bool RStackedWidgetAnimate::GotoPagePrevious()
{
    const int index = GetTargetIndex();
    if (count() == 0 || (!wrap && index <= 0))
        return false;
    // With wrap on, the first page steps back to the last one, entering from the left.
    if (index <= 0)
        GotoPageIndex(count() - 1, RDirectionFromLeft);
    else
        GotoPageIndex(index - 1);
    return true;
}

int RStackedWidgetAnimate::GetTargetIndex() const
{
    return animating ? nextPageIndex : currentIndex();
}

void RStackedWidgetAnimate::GotoPageIndex(int index, RDirection direction)
{
    const int n = count();
    if (n == 0)
        return;
    // Out-of-range indexes wrap and override the direction. With 4 pages, 5 becomes 1 from the
    // right, and -1 gives ((-1 % 4) + 4) % 4 = 3 from the left.
    if (index >= n) {
        index %= n;
        direction = RDirectionFromRight;
    } else if (index < 0) {
        index = ((index % n) + n) % n;
        direction = RDirectionFromLeft;
    }
    GotoPage(widget(index), direction);
}

void RStackedWidgetAnimate::GotoPage(QWidget *page, RDirection direction)
{
    // A request made while a slide runs is dropped, not queued.
    if (animating || !page || indexOf(page) < 0)
        return;
    animating = true;
    QWidget *current = currentWidget();
    // With no current page there is nothing to slide out, so the page is shown at once; the same
    // page needs no animation.
    if (page == current || !current) {
        if (!current)
            setCurrentWidget(page);
        animating = false;
        return;
    }
    const int fw = frameRect().width(), fh = frameRect().height();
    page->setGeometry(0, 0, fw, fh);
    const int next = indexOf(page), now = currentIndex();
    if (direction == RDirectionAutomatic)
        direction = next > now ? RDirectionFromRight : RDirectionFromLeft;
    // With a 400-pixel frame, FromRight starts the new page at x = 400 and moves the old one to x
    // = -400; FromLeft mirrors both.
    const QPoint offset = direction == RDirectionFromLeft ? QPoint(fw, 0) : QPoint(-fw, 0);

    currentStartPos = current->pos();
    const QPoint target = page->pos();
    // Placed off-frame before it is shown and raised, so it slides in over the old page rather
    // than flashing at its final spot.
    page->move(target - offset);
    page->show();
    page->raise();

    const QEasingCurve::Type easing = QEasingCurve::Type(animation);
    auto animate = [](QObject *target, const char *property, const QVariant &from,
                      const QVariant &to, int duration, QEasingCurve::Type curve) {
        auto *a = new QPropertyAnimation(target, property);
        a->setDuration(duration);
        a->setEasingCurve(curve);
        a->setStartValue(from);
        a->setEndValue(to);
        return a;
    };
    // A fade on its own opacity effect, deleted once the fade is over.
    auto fade = [&](QWidget *w, double from, double to) {
        auto *effect = new QGraphicsOpacityEffect(w);
        effect->setOpacity(from);
        w->setGraphicsEffect(effect);
        // The fades last half the slide, so at the default 300 ms both pages finish fading after
        // 150 ms.
        auto *a = animate(effect, "opacity", from, to, speed / 2, QEasingCurve::Linear);
        connect(a, &QAbstractAnimation::finished, effect, &QObject::deleteLater);
        return a;
    };
    QPropertyAnimation *currentPos =
        animate(current, "pos", currentStartPos, currentStartPos + offset, speed, easing);
    QPropertyAnimation *fadeOut = fade(current, 1.0, 0.0);
    QPropertyAnimation *fadeIn = fade(page, 0.0, 1.0);
    QPropertyAnimation *nextPos = animate(page, "pos", target - offset, target, speed, easing);

    // The group takes ownership of the four animations and deletes itself on stop;
    // animationDoneSlot clears this pointer.
    animationGroup = new QParallelAnimationGroup;
    animationGroup->addAnimation(currentPos);
    animationGroup->addAnimation(nextPos);
    animationGroup->addAnimation(fadeOut);
    animationGroup->addAnimation(fadeIn);
    connect(animationGroup, &QAbstractAnimation::finished, this,
            &RStackedWidgetAnimate::animationDoneSlot);
    // Stored for animationDoneSlot, which needs both indexes after the pages have moved.
    currentPageIndex = now;
    nextPageIndex = next;
    animationGroup->start(QAbstractAnimation::DeleteWhenStopped);
}

void RStackedWidgetAnimate::animationDoneSlot()
{
    setCurrentIndex(nextPageIndex);
    // The old page is hidden and put back at its starting position, so a later slide starts it
    // from the origin.
    if (QWidget *left = widget(currentPageIndex)) {
        left->hide();
        left->move(currentStartPos);
    }
    animating = false;
    animationGroup = nullptr;
    emit animationFinished();
}

RStackedWidgetIndicator::RStackedWidgetIndicator(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover, true);
}

void RStackedWidgetIndicator::SetCount(int n)
{
    count = n;
    // One 24 by 24 cell per dot, so three pages give a 72-pixel-wide row.
    setFixedHeight(24);
    setFixedWidth(n * 24);
}

void RStackedWidgetIndicator::SetCurrent(int index)
{
    if (index == current)
        return;
    current = index;
    update();
}

void RStackedWidgetIndicator::SetHover(int index)
{
    if (index == hoverDot)
        return;
    hoverDot = index;
    update();
}

bool RStackedWidgetIndicator::event(QEvent *e)
{
    if (e->type() == QEvent::HoverMove) {
        const double x = static_cast<QHoverEvent *>(e)->position().x();
        // Integer division picks the cell: x = 50 rounds to 50 and falls in dot 2.
        SetHover(int(std::lround(x)) / 24);
    } else if (e->type() == QEvent::HoverLeave) {
        SetHover(-1);
    }
    return QWidget::event(e);
}

void RStackedWidgetIndicator::mouseReleaseEvent(QMouseEvent *)
{
    // A click is taken from the hover state, so it only counts while the pointer is over a dot.
    if (hoverDot != -1)
        emit clicked(hoverDot);
}

void RStackedWidgetIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    const QColor text = palette().color(QPalette::WindowText);
    for (int i = 0; i < count; ++i) {
        const int cx = 12 + 24 * i;
        const bool isCurrent = i == current, isHover = i == hoverDot;
        QColor c = text;
        // Hover brightens a dot; the current dot is brighter and drawn larger than the others.
        c.setAlpha(isHover ? (isCurrent ? 191 : 159) : (isCurrent ? 128 : 64));
        p.setBrush(c);
        if (isCurrent)
            p.drawEllipse(QRect(QPoint(cx - 3, 9), QPoint(cx + 3, 15)));
        else
            p.drawEllipse(QRect(QPoint(cx - 2, 10), QPoint(cx + 2, 14)));
    }
}
