// RTabBar: hover, mouse, wheel and keys; dragging a tab within the bar and
// out of it; the tab animations; the bar as a drop target; title masks.
#include "widgets/RTabBar.h"

#include "widgets/RStyleOptions.h"
#include "widgets/RTabBarPrivate.h"
#include "widgets/RTabDragController.h"
#include "widgets/RTabHost.h"
#include "widgets/RToolButton.h"

#include <QApplication>
#include <QHelpEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QTimer>
#include <QToolTip>
#include <QWhatsThis>
#include <QWheelEvent>

#include <algorithm>

// ---------------------------------------------------------------- animations

void RTabBarPrivate::TabBarAnimation::updateCurrentValue(const QVariant &current)
{
    // Looks for the animated tab in the current list first, so a value for a tab that has since
    // been removed is dropped. Otherwise it becomes the tab's drag offset and the bar repaints.
    for (const auto &t : priv->tabList) {
        if (t.get() == tab) {
            tab->dragOffset = current.toInt();
            priv->q->update();
            return;
        }
    }
}

// Only the stop of an animation matters. The tab's index is searched anew, because moves may have
// reordered the list since the animation started.
void RTabBarPrivate::TabBarAnimation::updateState(State newState, State)
{
    if (newState != Stopped)
        return;
    // Stays -1 when the tab is gone; MoveTabFinished then treats the call as a chance to clean up.
    int index = -1;
    for (size_t i = 0; i < priv->tabList.size(); ++i) {
        if (priv->tabList[i].get() == tab)
            index = int(i);
    }
    priv->MoveTabFinished(index);
}

// Animates the tab's drag offset from its present value back to 0, so the tab glides to its
// laid-out place. A style that disables widget animation gets the end state at once through
// MoveTabFinished.
void RTabBarPrivate::Tab::StartAnimation(RTabBarPrivate *priv, int duration)
{
    if (!priv->q->style()->styleHint(QStyle::SH_Widget_Animate, nullptr, priv->q)) {
        int index = -1;
        for (size_t i = 0; i < priv->tabList.size(); ++i) {
            if (priv->tabList[i].get() == this)
                index = int(i);
        }
        priv->MoveTabFinished(index);
        return;
    }
    // Created on first use and reused afterwards, so a tab has at most one running animation.
    if (!animation)
        animation = std::make_unique<TabBarAnimation>(this, priv);
    animation->setStartValue(dragOffset);
    animation->setEndValue(0);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    if (animation->state() == QAbstractAnimation::Running)
        animation->setCurrentTime(0); // restart from the new offset
    else
        animation->start();
}

void RTabBarPrivate::StartTabAnimation(int index, int duration)
{
    if (ValidIndex(index))
        tabList[size_t(index)]->StartAnimation(this, duration);
}

// Full cleanup happens only when the finished tab is the pressed one, no tab is pressed, or the
// index no longer names a tab, and only once no other animation runs. Otherwise just this tab's
// offset is reset. Example: tab 2 is pressed and neighbour 3 finishes; only tab 3's offset goes to
// 0.
void RTabBarPrivate::MoveTabFinished(int index)
{
    const bool cleanup = pressedIndex == index || pressedIndex == -1 || !ValidIndex(index);
    if (cleanup && !AnyAnimationRunning()) {
        if (movingTab)
            movingTab->hide();
        for (auto &tab : tabList)
            tab->dragOffset = 0;
        // A tab dragged out of the bar stays pressed: it may come back.
        if (pressedIndex != -1 && movable && !q->dragController) {
            // The released tab is scrolled into view before the press state is cleared.
            MakeVisible(pressedIndex);
            pressedIndex = -1;
            dragInProgress = false;
            dragStartPosition = QPoint();
            lastDragPosition = QPoint();
        }
    } else if (ValidIndex(index)) {
        tabList[size_t(index)]->dragOffset = 0;
    }
    q->update();
}

// Gives where a tab at `index` ends up after the tab at `from` moves to `to`. Example: from=1,
// to=4 sends 1 to 4 and 2..4 to 1..3; from=4, to=1 sends 1..3 to 2..4. Indices outside the span
// are unchanged.
int RTabBarPrivate::CalculateNewPosition(int from, int to, int index) const
{
    if (index == from)
        return to;
    const int start = std::min(from, to);
    const int end = std::max(from, to);
    if (index >= start && index <= end)
        index += from < to ? -1 : 1;
    return index;
}

// Moves a tab, then adds the distance it jumped to its drag offset, so it is still painted where
// it was and animates into the new place. Example: a tab starting at 100 and moved to 0 gets +100,
// which then runs down to 0 over 250 ms.
void RTabBarPrivate::Slide(int from, int to)
{
    if (!ValidIndex(from) || !ValidIndex(to) || from == to)
        return;
    const int before = TabStart(q->tabRect(from));
    q->setUpdatesEnabled(false);
    q->moveTab(from, to);
    q->setUpdatesEnabled(true);
    const int after = TabStart(q->tabRect(to));
    tabList[size_t(to)]->dragOffset += before - after;
    StartTabAnimation(to, 250);
}

// The duration scales with how far the tab is from home. Example: length 100 and offset 40 give
// 100 ms; an offset of at least the length is capped at 250 ms; a zero-length tab gets 0. The
// press itself is cleared later, by MoveTabFinished.
void RTabBarPrivate::FinishDrag()
{
    if (ValidIndex(pressedIndex)) {
        Tab &tab = *tabList[size_t(pressedIndex)];
        const int length = TabLength(tab.rect);
        const int duration =
            length > 0 ? std::min(250, std::abs(tab.dragOffset) * 250 / length) : 0;
        tab.StartAnimation(this, duration);
        MakeVisible(pressedIndex);
    }
    dragInProgress = false;
    if (movingTab)
        movingTab->hide();
    dragStartPosition = QPoint();
}

// The floating copy follows the pointer during a drag. It is widened by the style's overlap on
// both sides, matching MakeTabPicture. The scroll and list buttons are raised above it so they
// stay visible while it passes beneath them.
void RTabBarPrivate::SetupMovableTab()
{
    if (!ValidIndex(pressedIndex))
        return;
    if (!movingTab)
        movingTab = new RMovableTabWidget(q);
    const int overlap = q->style()->pixelMetric(QStyle::PM_TabBarTabOverlap, nullptr, q);
    QRect r = q->tabRect(pressedIndex);
    r = Vertical() ? r.adjusted(0, -overlap, 0, overlap) : r.adjusted(-overlap, 0, overlap, 0);
    movingTab->setGeometry(r);
    movingTab->SetPixmap(q->MakeTabPicture(pressedIndex));
    movingTab->raise();
    for (RToolButton *b : {leftB, rightB, listB})
        b->raise();
    movingTab->show();
}

// ---------------------------------------------------------------- events

bool RTabBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        // Hover tests read tab rectangles, so a dirty layout must be settled first.
        EnsureLayout();
        const QPoint pos = static_cast<QHoverEvent *>(event)->position().toPoint();
        hoverPos = pos;
        d->UpdateHover(pos);
        // Only the current tab's cross can light up; this matches the release rule that only the
        // current tab closes from its cross.
        if (closeButtons) {
            const int over = IsOverCloseButton(pos, d->currentIndex) ? 1 : 0;
            if (over != closeHover) {
                closeHover = over;
                update(tabRect(d->currentIndex));
            }
        }
        return true;
    }
    case QEvent::HoverLeave: {
        // The old hover rectangle is kept so that exactly that area repaints without its
        // highlight.
        const QRect old = d->hoverRect;
        d->hoverRect = QRect();
        hoverPos = QPoint(-1, -1);
        const bool hadCloseHover = closeHover != 0;
        closeHover = 0;
        d->SetHoveredIndex(-1);
        update(old);
        if (hadCloseHover)
            update(tabRect(d->currentIndex));
        return true;
    }
    case QEvent::ToolTip: {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = d->IndexAtPos(help->pos());
        // The stored tip is shown through GetFileToolTip. A tab without a tip hides any tip
        // already shown, and the event then goes on to QWidget.
        if (index >= 0 && !d->tabList[size_t(index)]->toolTip.isEmpty()) {
            QToolTip::showText(help->globalPos(), GetFileToolTip(d->tabList[size_t(index)]->toolTip),
                               this);
            return true;
        }
        QToolTip::showText(QPoint(), QString());
        break;
    }
    // Accepting only when the tab under the point has text tells What's This mode whether to offer
    // help there.
    case QEvent::QueryWhatsThis: {
        const int index = d->IndexAtPos(static_cast<QHelpEvent *>(event)->pos());
        if (index < 0 || d->tabList[size_t(index)]->whatsThis.isEmpty())
            event->ignore();
        else
            event->accept();
        return true;
    }
    case QEvent::WhatsThis: {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = d->IndexAtPos(help->pos());
        if (index >= 0 && !d->tabList[size_t(index)]->whatsThis.isEmpty()) {
            QWhatsThis::showText(help->globalPos(), d->tabList[size_t(index)]->whatsThis, this);
            return true;
        }
        break;
    }
    // A tab's shortcut makes that tab current; unmatched ids fall through to QWidget.
    case QEvent::Shortcut: {
        const int id = static_cast<QShortcutEvent *>(event)->shortcutId();
        for (int i = 0; i < count(); ++i) {
            if (d->tabList[size_t(i)]->shortcutId == id) {
                setCurrentIndex(i);
                return true;
            }
        }
        break;
    }
    default:
        break;
    }
    return QWidget::event(event);
}

void RTabBar::timerEvent(QTimerEvent *event)
{
    if (event->timerId() == d->scrollTimer.timerId()) {
        // Each tick moves at least 20 px and never past the target. Example: offset 0, target 55
        // and step 20 give 20, 40, 55.
        if (d->scrollStep < 20)
            d->scrollStep = 20;
        const int distance = d->targetScrollOffset - d->scrollOffset;
        const int step = std::min(d->scrollStep, std::abs(distance)) * (distance < 0 ? -1 : 1);
        d->scrollOffset += step;
        if (d->dragInProgress && d->ValidIndex(d->pressedIndex)) {
            // The dragged tab stays under the pointer while the tabs scroll.
            if (d->Vertical())
                d->dragStartPosition.ry() -= step;
            else
                d->dragStartPosition.rx() -= step;
            // Rechecked because the scroll carries other tabs under the held tab, which may make
            // them slide.
            CheckDragTab(d->lastDragPosition);
        }
        // The pointer stays still while the tabs move under it, so the drop slot is recomputed.
        if (dropIndex >= 0)
            UpdateDropPosition(dropPos);
        // At the target, the hover is recomputed and the edge test runs again; a pointer still
        // held near an edge therefore keeps scrolling tab by tab.
        if (d->scrollOffset == d->targetScrollOffset) {
            d->hoverRect = QRect();
            if (hoverPos != QPoint(-1, -1))
                d->UpdateHover(hoverPos);
            d->scrollTimer.stop();
            if (d->dragInProgress)
                CheckAutoScroll(d->lastDragPosition);
            else if (dropIndex >= 0)
                CheckAutoScroll(dropPos);
        }
        update();
        return;
    }
    // Polls until every tab animation has ended, and only then puts the title mask back.
    if (event->timerId() == d->animationTimer.timerId()) {
        if (d->AnyAnimationRunning())
            return;
        UpdateTitleMask();
        d->animationTimer.stop();
        return;
    }
    QWidget::timerEvent(event);
}

void RTabBar::mousePressEvent(QMouseEvent *event)
{
    EnsureLayout();
    // Remembered so that release can tell whether the pressed tab was already current before the
    // press.
    pressCurrentIndex = currentIndex();
    // The whole bar takes input while a button is held; the mask returns after release.
    if (inTitleBar)
        ClearTitleMask();
    // A pressed tab still settling from an earlier drag is finished before the new press begins.
    if (d->pressedIndex != -1 && d->movable)
        d->MoveTabFinished(d->pressedIndex);
    const QPoint pos = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    if (button == Qt::LeftButton || button == Qt::RightButton) {
        // Presses on the scroll or list buttons are left to those buttons.
        if (d->IsOverButtons(pos))
            return;
        pressPos = pos;
        // A press on empty space sets -1 and selects nothing.
        d->pressedIndex = d->IndexAtPos(pos);
        if (d->ValidIndex(d->pressedIndex)) {
            setCurrentIndex(d->pressedIndex);
            if (d->movable) {
                d->dragStartPosition = pos;
                d->lastDragPosition = pos;
            }
            if (button == Qt::LeftButton) {
                // Only a left press can drag, so only it arms the Escape filter.
                pressIndexAtStart = d->pressedIndex;
                qApp->installEventFilter(this);
            }
        }
        update();
        return;
    }
    // A middle press only records the tab; release closes it if the pointer is still over it.
    if (button == Qt::MiddleButton) {
        d->pressedIndex = d->IndexAtPos(pos);
        return;
    }
    event->ignore();
}

void RTabBar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // While the controller exists, the tab is outside the bar, and moves go to the controller.
    if (dragController) {
        if (!dragController->Move(event->globalPosition().toPoint()))
            return;
        // Back over the bar: the drag goes on inside it.
        d->dragStartPosition = QPoint(dragController->dragStartX, 0);
        d->lastDragPosition = QPoint(dragController->lastDragX, 0);
        dragController.reset();
        d->dragInProgress = true;
        d->SetupMovableTab();
        // Keeps the title mask from returning while the drag runs inside the bar again.
        d->animationTimer.stop();
    }
    if (d->movable) {
        // Buttons read as up while a tab is still pressed mean the release was never seen here, so
        // the press is ended now.
        if (d->pressedIndex != -1 && event->buttons() == Qt::NoButton)
            d->MoveTabFinished(d->pressedIndex);
        // The drag starts only once the pointer has travelled more than the platform's drag
        // distance (Manhattan length) from the press.
        if (d->ValidIndex(d->pressedIndex) && !d->dragInProgress &&
            (pos - d->dragStartPosition).manhattanLength() > QApplication::startDragDistance()) {
            d->dragInProgress = true;
            d->SetupMovableTab();
        }
        if (event->buttons() == Qt::LeftButton && d->dragInProgress)
            CheckDragTab(pos);
        if (d->dragInProgress)
            CheckAutoScroll(pos);
    }
    // Moves without only the left button held are passed on to the parent.
    if (event->buttons() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (!allowDragOut)
        return;
    // A tab tears off only when the pointer leaves a margin of 60 px to the sides or 40 px above
    // or below. Example: on a 300×30 bar, (200, 75) is past 30+40, so it tears off.
    if (pos.x() >= -60 && pos.x() <= width() + 60 && pos.y() >= -40 && pos.y() <= height() + 40)
        return;
    if (!d->ValidIndex(d->pressedIndex))
        return;
    // The controller gets the picture and the drag's x positions, so the tab can come back where
    // it left.
    const QPixmap picture = MakeTabPicture(d->pressedIndex);
    dragController = std::make_unique<RTabDragController>(this, picture, d->dragStartPosition.x(),
                                                          d->lastDragPosition.x());
    // The tab glides home while it is outside. The press stays set, because MoveTabFinished keeps
    // it while a controller exists.
    if (d->dragInProgress)
        d->FinishDrag();
}

void RTabBar::mouseReleaseEvent(QMouseEvent *event)
{
    // Brings the title mask back once the tab animations have stopped.
    StartAnimationCheck();
    qApp->removeEventFilter(this);
    pressIndexAtStart = -1;
    // Any release that ends a drag cannot also count as a click on a cross.
    bool dragEnded = false;
    if (dragController) {
        dragController->Release(event->globalPosition().toPoint());
        dragController.reset();
        dragEnded = true;
    }
    if (d->movable && d->dragInProgress && d->ValidIndex(d->pressedIndex)) {
        d->FinishDrag();
        dragEnded = true;
    }
    const Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton && button != Qt::MiddleButton) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const int under = d->IndexAtPos(pos);
    // A release counts as a click only over the same tab that was pressed.
    const int clicked = (under == d->pressedIndex) ? d->pressedIndex : -1;
    d->pressedIndex = -1;
    update();
    // Right buttons only select, on press; context menus come through contextMenuEvent.
    if (button == Qt::RightButton)
        return;
    if (button == Qt::LeftButton) {
        // Only a tab that was current before the press closes from its cross.
        if (closeButtons && currentIndex() >= 0 && !dragEnded && clicked >= 0 &&
            clicked == pressCurrentIndex && IsOverCloseButton(pos, clicked)) {
            d->SetHoveredIndex(-1);
            emit closeTab(currentIndex());
        }
        return;
    }
    // A middle click closes the tab under the pointer at both press and release, whether or not it
    // is current.
    if (clicked >= 0) {
        d->SetHoveredIndex(-1);
        emit closeTab(clicked);
    }
}

bool RTabBar::eventFilter(QObject *watched, QEvent *event)
{
    // Escape is swallowed only while a tab is being dragged, inside or outside the bar. Accepting
    // the override blocks shortcuts, and only the key press cancels the drag.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        (dragController || d->dragInProgress)) {
        // Taken before any shortcut of the window sees it.
        event->accept();
        if (type == QEvent::KeyPress)
            CancelDrag();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void RTabBar::CancelDrag()
{
    if (dragController) {
        dragController->Cancel();
        dragController.reset();
    }
    if (d->dragInProgress)
        d->FinishDrag();
    // Slides on the way moved the tab (and its page); it goes back.
    const int from = d->pressedIndex;
    if (d->ValidIndex(from) && d->ValidIndex(pressIndexAtStart) && from != pressIndexAtStart)
        moveTab(from, pressIndexAtStart);
    // The rest of the press is no drag and no click.
    d->pressedIndex = -1;
    // With the press cleared, this resets offsets and hides the floating tab if nothing animates.
    // Otherwise the end of each animation does that, since no tab is pressed.
    d->MoveTabFinished(-1);
    pressIndexAtStart = -1;
    qApp->removeEventFilter(this);
    StartAnimationCheck();
    update();
}

void RTabBar::wheelEvent(QWheelEvent *event)
{
    // Begin and end phases are ignored because they carry no scrolling.
    if (event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollEnd) {
        event->ignore();
        return;
    }
    const QPoint pixels = event->pixelDelta();
    // Pixel deltas on both axes are summed, so horizontal and vertical trackpad motion both
    // scroll. A wheel notch moves exactly one tab, whatever its size.
    if (!pixels.isNull())
        d->ScrollBy(-(pixels.x() + pixels.y()));
    else if (event->angleDelta().y() > 0)
        d->ScrollOneTab(false);
    else if (event->angleDelta().y() < 0)
        d->ScrollOneTab(true);
    event->accept();
}

void RTabBar::keyPressEvent(QKeyEvent *event)
{
    int step = 0;
    if (event->key() == Qt::Key_Left)
        step = -1;
    else if (event->key() == Qt::Key_Right)
        step = 1;
    if (step == 0) {
        event->ignore();
        return;
    }
    // Flipped so that the arrow keys follow the screen in a right-to-left bar.
    if (layoutDirection() == Qt::RightToLeft)
        step = -step;
    // Disabled tabs are skipped and there is no wrap. Example: current 2 and tab 3 disabled, Right
    // selects 4; with no enabled tab ahead, nothing changes.
    for (int i = d->currentIndex + step; d->ValidIndex(i); i += step) {
        if (d->tabList[size_t(i)]->enabled) {
            setCurrentIndex(i);
            break;
        }
    }
}

// ---------------------------------------------------------------- moving tabs

void RTabBar::moveTab(int from, int to)
{
    if (!d->ValidIndex(from) || !d->ValidIndex(to) || from == to)
        return;
    EnsureLayout();
    const bool vertical = d->Vertical();
    const bool rtl = !vertical && layoutDirection() == Qt::RightToLeft;
    // Saved so that dragStartPosition can shift by as much as the pressed tab moved, keeping the
    // pointer at the same spot on that tab.
    const int oldPressedStart =
        d->ValidIndex(d->pressedIndex) ? d->TabStart(d->tabList[size_t(d->pressedIndex)]->rect) : 0;
    // The tabs in between are shifted by the moved tab's length instead of laying the bar out
    // again. Example: three tabs 100 long; moving 0 to 2 puts tabs 1 and 2 at 0 and 100, and the
    // moved tab at 199+1 = 200.
    int width = d->TabLength(d->tabList[size_t(from)]->rect);
    if (from < to)
        width = -width;
    const int start = std::min(from, to);
    const int end = std::max(from, to);
    for (int i = start; i <= end; ++i) {
        if (i == from)
            continue;
        RTabBarPrivate::Tab &tab = *d->tabList[size_t(i)];
        tab.rect.translate(vertical ? 0 : width, vertical ? width : 0);
        // Tabs still gliding keep their painted place; in right-to-left bars the correction has
        // the opposite sign.
        if (tab.dragOffset != 0)
            tab.dragOffset += width * (rtl ? 1 : -1);
    }
    RTabBarPrivate::Tab &moved = *d->tabList[size_t(from)];
    const QRect target = d->tabList[size_t(to)]->rect;
    const int newStart =
        from < to ? d->TabEnd(target) + 1 : d->TabStart(target) - d->TabLength(moved.rect);
    if (vertical)
        moved.rect.moveTop(newStart);
    else
        moved.rect.moveLeft(newStart);
    // The Tab object itself is moved rather than copied, so its animation keeps pointing at it.
    auto record = std::move(d->tabList[size_t(from)]);
    d->tabList.erase(d->tabList.begin() + from);
    d->tabList.insert(d->tabList.begin() + to, std::move(record));

    const int oldCurrent = d->currentIndex;
    // The current index follows its tab. currentChanged fires only when the number changes.
    d->currentIndex = d->CalculateNewPosition(from, to, d->currentIndex);
    if (d->ValidIndex(d->pressedIndex)) {
        d->pressedIndex = d->CalculateNewPosition(from, to, d->pressedIndex);
        const int moveBy = d->TabStart(d->tabList[size_t(d->pressedIndex)]->rect) - oldPressedStart;
        if (vertical)
            d->dragStartPosition.ry() += moveBy;
        else
            d->dragStartPosition.rx() += rtl ? -moveBy : moveBy;
    }
    update();
    emit tabMoved(from, to);
    if (oldCurrent != d->currentIndex)
        emit currentChanged(d->currentIndex);
    tabLayoutChange();
}

void RTabBar::CheckDragTab(const QPoint &point)
{
    if (!d->ValidIndex(d->pressedIndex))
        return;
    d->lastDragPosition = point;
    const bool vertical = d->Vertical();
    // The held tab is drawn shifted by the whole distance from the press. Its leading edge is the
    // probe: left or top when moving back, right or bottom when moving forward.
    const int distance = vertical ? point.y() - d->dragStartPosition.y()
                                  : point.x() - d->dragStartPosition.x();
    d->tabList[size_t(d->pressedIndex)]->dragOffset = distance;
    QRect moved = tabRect(d->pressedIndex);
    moved.translate(vertical ? 0 : distance, vertical ? distance : 0);
    const QPoint probe = distance < 0 ? moved.topLeft() : (vertical ? moved.bottomLeft() : moved.topRight());
    int over = tabAt(probe);
    if (over < 0)
        over = d->TabStart(moved) < 0 ? 0 : count() - 1;
    if (over != d->pressedIndex) {
        int step = (!vertical && layoutDirection() == Qt::RightToLeft) ? -1 : 1;
        if (distance < 0)
            step = -step;
        // Each tab in between slides toward the held tab only once the distance exceeds half the
        // length of the tab being entered. Example: 100 px tabs with tab 1 dragged +60; the probe
        // is in tab 2, 60 > 50, so tab 2 slides left and the held tab becomes 2.
        const int needed = d->TabLength(d->tabList[size_t(over)]->rect) / 2;
        for (int i = d->pressedIndex + step; step > 0 ? i <= over : i >= over; i += step) {
            if (std::abs(distance) > needed)
                d->Slide(i, d->pressedIndex);
        }
    }
    update();
}

void RTabBar::CheckAutoScroll(const QPoint &point)
{
    // No new step starts while a scroll is still running; the timer checks again when it arrives.
    if (d->scrollOffset != d->targetScrollOffset)
        return;
    const int at = d->Vertical() ? point.y() : point.x();
    // Within 20 px of the start, or of the button area, the bar scrolls by one tab. Example:
    // extent 400 and button area 52 scroll forward past 328.
    if (at < 20)
        d->ScrollOneTab(false);
    else if (at > d->Extent() - ButtonAreaWidth() - 20)
        d->ScrollOneTab(true);
}

// ---------------------------------------------------------------- drop target

void RTabBar::SetDragPixmap(const QPixmap &pixmap)
{
    dragPixmap = pixmap;
    // Kept in device-independent pixels. Example: a 240 px picture at ratio 2 gives 120.
    dragPixmapWidth = int(pixmap.width() / devicePixelRatioF());
    dragPixmapX = 0;
    hasDragPixmap = pixmap.isNull() ? 0 : 1;
}

void RTabBar::DragEnter(const QPoint &point, const QPixmap &pixmap)
{
    SetDragPixmap(pixmap);
    UpdateDropPosition(point);
    CheckAutoScroll(point);
}

void RTabBar::DragMove(const QPoint &point)
{
    UpdateDropPosition(point);
    CheckAutoScroll(point);
}

void RTabBar::UpdateDropPosition(const QPoint &point)
{
    dropPos = point;
    // The painted picture is centred on the pointer.
    dragPixmapX = point.x() - dragPixmapWidth / 2;
    update();
    // A point over no tab means appending after the last tab.
    int index = count();
    for (int i = 0; i < count(); ++i) {
        if (tabRect(i).contains(point)) {
            index = i;
            break;
        }
    }
    SetDropIndex(index);
}

void RTabBar::SetDropIndex(int index)
{
    if (index == dropIndex)
        return;
    // In the bar, tabs from the drop slot onward shift right by the picture width minus twice the
    // overlap, because the picture is widened by the overlap on both sides. Example: width 120 and
    // overlap 5 give a shift of 110.
    if (hasDragPixmap) {
        // Outside the bar the pointer carries the tab; inside, the bar paints it.
        if (index < 0)
            QApplication::changeOverrideCursor(QCursor(dragPixmap, -1, -1));
        else
            QApplication::changeOverrideCursor(QCursor(Qt::ArrowCursor));
        const int overlap = style()->pixelMetric(QStyle::PM_TabBarTabOverlap, nullptr, this);
        for (int i = 0; i < count(); ++i) {
            RTabBarPrivate::Tab &tab = *d->tabList[size_t(i)];
            const int shift = (index == -1 || i < index) ? 0 : dragPixmapWidth - 2 * overlap;
            if (index != -1 && shift != tab.dropShift) {
                // The offset absorbs the change in shift, so the tab starts from where it was
                // painted and animates into the new place.
                tab.dragOffset += tab.dropShift - shift;
                tab.StartAnimation(d.get(), 250);
            }
            tab.dropShift = shift;
        }
    }
    dropIndex = index;
    update();
}

void RTabBar::DragLeave()
{
    SetDropIndex(-1);
    dropPos = QPoint();
}

bool RTabBar::Drop(const QPoint &point)
{
    bool taken = false;
    // Only a drop inside the contents is taken; anything else returns false so the caller can
    // handle it.
    if (contentsRect().contains(point)) {
        // Captured now, because SetDropIndex(-1) below resets dropIndex before the deferred call
        // runs.
        pendingDropIndex = dropIndex;
        // Carried out after the mouse handling that dropped it has returned.
        QTimer::singleShot(0, this, [this] {
            QByteArray none;
            emit dragTab(1, pendingDropIndex, none);
        });
        taken = true;
    }
    SetDropIndex(-1);
    dropPos = QPoint();
    return taken;
}

// ---------------------------------------------------------------- title mask

void RTabBar::UpdateTitleMask()
{
    if (!inTitleBar)
        return;
    QRegion mask;
    // A bar with no tabs lets clicks through to the widgets behind it.
    if (count() == 0) {
        setAttribute(Qt::WA_TransparentForMouseEvents, true);
    } else {
        EnsureLayout();
        // The mask covers from the left edge to the end of the last tab after scrolling, and no
        // further than the bar. Example: the last tab ends at 449, the scroll is 100 and the width
        // 400, giving 350.
        const int right = std::min(width(), d->TabEnd(d->tabList.back()->rect) + 1 - d->targetScrollOffset);
        mask = QRegion(0, 0, std::max(0, right), height());
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    // Visible scroll and list buttons stay clickable even when they lie past the last tab.
    for (const RToolButton *b : {d->leftB, d->rightB, d->listB}) {
        if (!b->isHidden())
            mask += b->geometry();
    }
    // An empty mask is cleared instead of set.
    if (mask.isEmpty())
        clearMask();
    else
        setMask(mask);
    // Tells the owner that the shape has changed, so that whatever shows outside the tabs can
    // repaint.
    emit titleMaskChanged();
}

void RTabBar::ClearTitleMask()
{
    if (!inTitleBar)
        return;
    // The whole bar takes input again, with the mask and mouse transparency both removed.
    clearMask();
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    emit titleMaskChanged();
}
