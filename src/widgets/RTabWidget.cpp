/*
 * Pairs an RTabBar with a QStackedWidget and keeps the page indices equal to the tab indices. The
 * bar's currentChanged drives the stack. Removing a page from the stack raises widgetRemoved,
 * which removes the bar's tab. setUpLayout places the bar, pages and corner widgets from the
 * style's tab-widget rectangles, with the bar stretched to the full width. Layout waits while the
 * widget is hidden, and is batched through one posted LayoutRequest while shown. The widget also
 * takes workspace drags from this process and tab drags routed by the drag controller. It shows
 * split zones with a rubber band and emits dragTab from a zero-time timer once the drop handler
 * has returned.
 */
#include "widgets/RTabWidget.h"

#include "syntax/RTheme.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRubberBand>
#include <QScreen>
#include <QStackedWidget>
#include <QStyleOptionTabWidgetFrame>

#include <algorithm>

// Drags must carry this format, and must come from this process, to be accepted at all.
const char *const RTabWidget::WorkspaceMimeType = "application/x-rtreeworkspaceitemmodeldatalist";

// Set only while RTabWidget::removeTab runs.
static bool sRemovingTab = false;

// tabPosition and tabShape hold QTabWidget enum values as ints. BarShape combines them into the
// bar's QTabBar shape.
class RTabWidgetPrivate
{
public:
    RTabBar *tabs = nullptr;
    QStackedWidget *stack = nullptr;
    QRect panelRect;
    bool layoutDirty = true;
    // A layout request is queued: later changes before it runs ride on it.
    bool layoutPosted = false;
    int tabPosition = 0;
    int tabShape = 0;
    QWidget *leftCorner = nullptr;
    QWidget *rightCorner = nullptr;
};

RTabWidget::RTabWidget(QWidget *parent) : QWidget(parent), d(std::make_unique<RTabWidgetPrivate>())
{
    d->stack = new QStackedWidget(this);
    d->stack->setObjectName(QStringLiteral("qt_tabwidget_stackedwidget"));
    d->stack->setLineWidth(0);
    // Any removal from the stack, including the one in removeTab, reaches _q_removeTab. This is
    // how the bar's tab goes away together with its page.
    connect(d->stack, &QStackedWidget::widgetRemoved, this, &RTabWidget::_q_removeTab);
    auto *bar = new RTabBar(this);
    bar->setObjectName(QStringLiteral("qt_tabwidget_tabbar"));
    setTabBar(bar);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::TabFocus);
    setFocusProxy(d->tabs);
}

RTabWidget::~RTabWidget()
{
    // The children go after this part of the object: their signals must not
    // reach it any more.
    disconnect(d->stack, nullptr, this, nullptr);
    disconnect(d->tabs, nullptr, this, nullptr);
}

bool RTabWidget::IsRemovingTab()
{
    return sRemovingTab;
}

// A null bar or the current bar is ignored. On the first call d->tabs is null and the delete does
// nothing. Later calls delete the old bar together with its connections.
void RTabWidget::setTabBar(RTabBar *bar)
{
    if (!bar || bar == d->tabs)
        return;
    if (bar->parentWidget() != this) {
        bar->setParent(this);
        bar->show();
    }
    delete d->tabs;
    d->tabs = bar;
    bar->fillsGroupWidth = 1;
    setFocusProxy(bar);
    connect(bar, &RTabBar::currentChanged, this, &RTabWidget::_q_showTab);
    connect(bar, &RTabBar::tabMoved, this, &RTabWidget::_q_tabMoved);
    setUpLayout();
}

RTabBar *RTabWidget::tabBar() const
{
    return d->tabs;
}

int RTabWidget::addTab(QWidget *page, const QString &label)
{
    return insertTab(-1, page, QIcon(), label);
}

int RTabWidget::addTab(QWidget *page, const QIcon &icon, const QString &label)
{
    return insertTab(-1, page, icon, label);
}

int RTabWidget::insertTab(int index, QWidget *page, const QString &label)
{
    return insertTab(index, page, QIcon(), label);
}

int RTabWidget::insertTab(int index, QWidget *page, const QIcon &icon, const QString &label)
{
    if (!page)
        return -1;
    const int n = d->tabs->count();
    // An index that is negative or past the end appends. Example: with 3 tabs, index 7 becomes 3.
    // The bar's returned index is what callers get.
    const int at = (index >= 0 && index < n) ? index : n;
    // The page is in place before the bar reports it current.
    d->stack->insertWidget(at, page);
    index = d->tabs->insertTab(at, icon, label);
    RequestLayout();
    tabInserted(index);
    return index;
}

void RTabWidget::removeTab(int index)
{
    // An index with no page returns without touching the bar or the flag.
    QWidget *page = widget(index);
    if (!page)
        return;
    sRemovingTab = true;
    // The bar's signals are muted while its tab is removed through widgetRemoved, so any change of
    // its current tab does not reach _q_showTab here. blockSignals returns the previous state,
    // which is restored afterwards. sRemovingTab also turns setCurrentIndex into a no-op for code
    // that runs inside this removal.
    const bool blocked = d->tabs->blockSignals(true);
    d->stack->removeWidget(page);
    d->tabs->blockSignals(blocked);
    sRemovingTab = false;
}

int RTabWidget::currentIndex() const
{
    return d->tabs->currentIndex();
}

QWidget *RTabWidget::currentWidget() const
{
    return d->stack->currentWidget();
}

int RTabWidget::count() const
{
    return d->tabs->count();
}

QWidget *RTabWidget::widget(int index) const
{
    return d->stack->widget(index);
}

int RTabWidget::indexOf(QWidget *page) const
{
    return d->stack->indexOf(page);
}

void RTabWidget::setCurrentIndex(int index)
{
    // Ignored while removeTab runs, so callbacks fired by the removal cannot move the current tab.
    if (!sRemovingTab)
        d->tabs->setCurrentIndex(index);
}

void RTabWidget::setCurrentWidget(QWidget *page)
{
    d->tabs->setCurrentIndex(indexOf(page));
}

QString RTabWidget::tabText(int index) const
{
    return d->tabs->tabText(index);
}

void RTabWidget::setTabText(int index, const QString &text)
{
    // The bar, laid across the whole group, takes the new width itself.
    d->tabs->setTabText(index, text);
}

QIcon RTabWidget::tabIcon(int index) const
{
    return d->tabs->tabIcon(index);
}

void RTabWidget::setTabIcon(int index, const QIcon &icon)
{
    d->tabs->setTabIcon(index, icon);
    setUpLayout();
}

QString RTabWidget::tabToolTip(int index) const
{
    return d->tabs->tabToolTip(index);
}

void RTabWidget::setTabToolTip(int index, const QString &tip)
{
    d->tabs->setTabToolTip(index, tip);
}

QString RTabWidget::tabWhatsThis(int index) const
{
    return d->tabs->tabWhatsThis(index);
}

void RTabWidget::setTabWhatsThis(int index, const QString &text)
{
    d->tabs->setTabWhatsThis(index, text);
}

bool RTabWidget::isTabEnabled(int index) const
{
    return d->tabs->isTabEnabled(index);
}

void RTabWidget::setTabEnabled(int index, bool enabled)
{
    // Out-of-range indices are ignored before reaching the bar.
    if (index < 0 || index >= count())
        return;
    d->tabs->setTabEnabled(index, enabled);
    // Example: with 4 tabs and tab 2 current, disabling tab 2 tries 3, then 0, then 1, and picks
    // the first enabled one. If none is enabled, the disabled tab stays current.
    if (!enabled && index == currentIndex()) {
        // The next enabled tab takes over, wrapping to the first.
        const int n = count();
        for (int k = 1; k < n; ++k) {
            const int i = (index + k) % n;
            if (d->tabs->isTabEnabled(i)) {
                setCurrentIndex(i);
                break;
            }
        }
    } else if (enabled && currentIndex() < 0) {
        setCurrentIndex(index);
    }
}

void RTabWidget::SetTabReadOnlyMark(int index, bool on)
{
    d->tabs->SetTabReadOnly(index, on);
}

void RTabWidget::SetTabKeepTimeMark(int index, bool on)
{
    d->tabs->SetTabKeepTime(index, on);
}

void RTabWidget::setCornerWidget(QWidget *widget, Qt::Corner corner)
{
    if (!widget)
        return;
    widget->setParent(this);
    // Even Qt::Corner values (TopLeftCorner 0, BottomLeftCorner 2) go to the left slot and odd
    // ones to the right. Any widget already in that slot is deleted.
    if (int(corner) % 2 == 0) {
        delete d->leftCorner;
        d->leftCorner = widget;
    } else {
        delete d->rightCorner;
        d->rightCorner = widget;
    }
    setUpLayout();
}

QWidget *RTabWidget::cornerWidget(Qt::Corner corner) const
{
    return int(corner) % 2 == 0 ? d->leftCorner : d->rightCorner;
}

QTabBar::Shape RTabWidget::BarShape() const
{
    // QTabBar numbers its Rounded shapes 0 to 3 in the same order as QTabWidget's positions, and
    // its Triangular shapes 4 to 7. Example: South (1) with Triangular gives 5, TriangularSouth.
    return QTabBar::Shape(d->tabPosition + (d->tabShape == QTabWidget::Triangular ? 4 : 0));
}

QTabWidget::TabPosition RTabWidget::tabPosition() const
{
    return QTabWidget::TabPosition(d->tabPosition);
}

void RTabWidget::SetShapePart(int &part, int value)
{
    // An unchanged value returns early, so the bar is not reshaped and the layout is not redone.
    if (part == value)
        return;
    part = value;
    d->tabs->setShape(BarShape());
    setUpLayout();
}

void RTabWidget::setTabPosition(QTabWidget::TabPosition position)
{
    SetShapePart(d->tabPosition, int(position));
}

QTabWidget::TabShape RTabWidget::tabShape() const
{
    return QTabWidget::TabShape(d->tabShape);
}

void RTabWidget::setTabShape(QTabWidget::TabShape shape)
{
    SetShapePart(d->tabShape, int(shape));
}

QSize RTabWidget::iconSize() const
{
    return d->tabs->iconSize();
}

void RTabWidget::setIconSize(const QSize &size)
{
    d->tabs->setIconSize(size);
    setUpLayout();
}

Qt::TextElideMode RTabWidget::elideMode() const
{
    return d->tabs->elideMode();
}

void RTabWidget::setElideMode(Qt::TextElideMode mode)
{
    d->tabs->setElideMode(mode);
}

bool RTabWidget::usesScrollButtons() const
{
    return d->tabs->usesScrollButtons();
}

void RTabWidget::setUsesScrollButtons(bool on)
{
    d->tabs->setUsesScrollButtons(on);
    setUpLayout();
}

bool RTabWidget::documentMode() const
{
    return d->tabs->documentMode();
}

void RTabWidget::setDocumentMode(bool on)
{
    d->tabs->setDocumentMode(on);
    // Document mode and the base line under the bar are switched together.
    d->tabs->setDrawBase(on);
    setUpLayout();
}

void RTabWidget::SetShowCloseButton(int value)
{
    // These setters write straight into the bar and trigger no relayout or repaint here.
    d->tabs->closeButtons = value;
}

void RTabWidget::SetShowListButton(int value)
{
    d->tabs->listButton = value;
}

void RTabWidget::SetAllowDragOut(int value)
{
    d->tabs->allowDragOut = value;
}

void RTabWidget::SetShowScrollButtons(int value)
{
    d->tabs->scrollButtons = value;
}

int RTabWidget::GetShowCloseButton() const
{
    return d->tabs->closeButtons;
}

int RTabWidget::GetShowListButton() const
{
    return d->tabs->listButton;
}

int RTabWidget::GetAllowDragOut() const
{
    return d->tabs->allowDragOut;
}

int RTabWidget::GetShowScrollButtons() const
{
    return d->tabs->scrollButtons;
}

void RTabWidget::StopScrollAnimation()
{
    d->tabs->StopScrollAnimation();
}

// ---------------------------------------------------------------- layout

void RTabWidget::initStyleOption(QStyleOptionTabWidgetFrame *option) const
{
    option->initFrom(this);
    option->lineWidth = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    option->shape = BarShape();
    // A bar hidden from this widget counts as zero size. The selected rectangle is moved into this
    // widget's coordinates by the bar's position.
    option->tabBarSize = d->tabs->isVisibleTo(this) ? d->tabs->sizeHint() : QSize(0, 0);
    option->leftCornerWidgetSize = d->leftCorner ? d->leftCorner->sizeHint() : QSize(0, 0);
    option->rightCornerWidgetSize = d->rightCorner ? d->rightCorner->sizeHint() : QSize(0, 0);
    option->tabBarRect = d->tabs->geometry();
    const int current = d->tabs->currentIndex();
    if (current >= 0)
        option->selectedTabRect = d->tabs->tabRect(current).translated(d->tabs->pos());
}

void RTabWidget::RequestLayout()
{
    // A shown group lays out once the event loop runs: a run of inserts
    // costs one layout of the bar, not one per tab.
    if (!isVisible()) {
        // A hidden group only marks the layout dirty. showEvent later runs setUpLayout, which
        // clears the flag.
        d->layoutDirty = true;
    } else if (!d->layoutPosted) {
        d->layoutPosted = true;
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
}

void RTabWidget::setUpLayout(bool onlyCheck)
{
    // With onlyCheck, the call does nothing unless a layout was missed while hidden.
    if (onlyCheck && !d->layoutDirty)
        return;
    if (!isVisible()) {
        d->layoutDirty = true;
        return;
    }
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    // A zero line width keeps the style from insetting the rectangles for a frame.
    option.lineWidth = 0;
    d->layoutDirty = false;

    QRect tabRect = style()->subElementRect(QStyle::SE_TabWidgetTabBar, &option, this);
    d->panelRect = style()->subElementRect(QStyle::SE_TabWidgetTabPane, &option, this);
    QRect contents = style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
    const QRect left = style()->subElementRect(QStyle::SE_TabWidgetLeftCorner, &option, this);
    const QRect right = style()->subElementRect(QStyle::SE_TabWidgetRightCorner, &option, this);

    // The style's rectangles are then overridden: the bar and the page area span the full width,
    // whatever corner widgets the style made room for.
    tabRect.setLeft(0);
    tabRect.setRight(width() - 1);
    contents.setWidth(width());
    if (d->tabPosition == QTabWidget::North) {
        // The bar and the page share one row.
        contents.setTop(tabRect.bottom());
        contents.setBottom(height() - 1);
    } else if (d->tabPosition == QTabWidget::South) {
        // For South the bar is raised 2 pixels and the page ends at the bar's top row. West and
        // East keep the style's vertical extents.
        tabRect.translate(0, -2);
        contents.setBottom(tabRect.top());
    }
    d->tabs->setGeometry(tabRect);
    d->stack->setGeometry(contents);
    if (d->leftCorner)
        d->leftCorner->setGeometry(left);
    if (d->rightCorner)
        d->rightCorner->setGeometry(right);
    // update is skipped for the check-only call, but updateGeometry still tells the parent layout
    // the hints may have changed.
    if (!onlyCheck)
        update();
    updateGeometry();
}

// The page beside or below the bar and the corner widgets.
QSize RTabWidget::CombineSizes(const QSize &page, const QSize &bar, const QSize &lc,
                               const QSize &rc) const
{
    // Example, North: a 400x300 page, a 250x30 bar and two 20x24 corners give max(400, 290) by 300
    // + 30, that is 400x330. For West and East the roles of width and height swap.
    if (d->tabPosition == QTabWidget::North || d->tabPosition == QTabWidget::South)
        return QSize(std::max(page.width(), bar.width() + rc.width() + lc.width()),
                     page.height() + std::max({bar.height(), rc.height(), lc.height()}));
    return QSize(page.width() + std::max({bar.width(), rc.width(), lc.width()}),
                 std::max(page.height(), bar.height() + rc.height() + lc.height()));
}

QSize RTabWidget::sizeHint() const
{
    const QSize lc = d->leftCorner ? d->leftCorner->sizeHint() : QSize(0, 0);
    const QSize rc = d->rightCorner ? d->rightCorner->sizeHint() : QSize(0, 0);
    QSize bar(0, 0);
    if (d->tabs->isVisibleTo(this)) {
        bar = d->tabs->sizeHint();
        // With scroll buttons the bar can shrink, so its hint is capped at 200x200. Without them
        // it is capped only by the screen, when there is one.
        if (d->tabs->usesScrollButtons()) {
            bar = bar.boundedTo(QSize(200, 200));
        } else {
            const QScreen *screen = this->screen();
            if (screen)
                bar = bar.boundedTo(screen->size());
        }
    }
    const QSize size = CombineSizes(d->stack->sizeHint(), bar, lc, rc);
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    // State is cleared so the style sizes the frame without state-dependent extras.
    option.state = QStyle::State_None;
    return style()->sizeFromContents(QStyle::CT_TabWidget, &option, size, this);
}

QSize RTabWidget::minimumSizeHint() const
{
    const QSize lc = d->leftCorner ? d->leftCorner->minimumSizeHint() : QSize(0, 0);
    const QSize rc = d->rightCorner ? d->rightCorner->minimumSizeHint() : QSize(0, 0);
    const QSize bar = d->tabs->isVisibleTo(this) ? d->tabs->minimumSizeHint() : QSize(0, 0);
    const QSize size = CombineSizes(d->stack->minimumSizeHint(), bar, lc, rc);
    // A plain QStyleOption is passed here, without the tab-widget frame data that sizeHint
    // supplies.
    QStyleOption option;
    option.initFrom(this);
    option.rect = rect();
    return style()->sizeFromContents(QStyle::CT_TabWidget, &option, size, this);
}

// ---------------------------------------------------------------- events

bool RTabWidget::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // The flag is cleared before laying out, so changes made during setUpLayout can post a
        // fresh request.
        d->layoutPosted = false;
        setUpLayout();
    }
    return QWidget::event(event);
}

void RTabWidget::timerEvent(QTimerEvent *event)
{
    // Only the drop timer is handled here. Every other timer goes to the base class.
    if (event->timerId() != dropTimer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    // Stopping the timer first makes each PostDrop emit dragTab once.
    dropTimer.stop();
    emit dragTab(pendingDropKind, pendingDropIndex, pendingDropData);
}

void RTabWidget::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // Ctrl+Tab moves forward and Ctrl+Shift+Tab or Backtab moves back, wrapping at both ends, and
    // only with more than one tab. Example with 3 tabs: forward from 2 gives 0, back from 0 gives
    // 2, and back from -1 also gives 2.
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && count() > 1 &&
        (event->modifiers() & Qt::ControlModifier)) {
        const int n = count();
        int index = currentIndex();
        if (key == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier))
            index = index <= 0 ? n - 1 : index - 1;
        else
            index = index >= n - 1 ? 0 : index + 1;
        if (!sRemovingTab)
            setCurrentIndex(index);
        // Focus goes to the bar only when the application has no focus widget at all.
        if (!QApplication::focusWidget())
            d->tabs->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Other keys are ignored so they propagate to the parent.
    event->ignore();
}

void RTabWidget::paintEvent(QPaintEvent *)
{
    // Only an empty group paints its background. With pages, the bar and stack cover the widget.
    if (count() > 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.fillRect(contentsRect(), RTheme::Current().GetColor(13));
}

void RTabWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    setUpLayout();
}

void RTabWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setUpLayout();
}

void RTabWidget::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange)
        setUpLayout();
    QWidget::changeEvent(event);
}

void RTabWidget::contextMenuEvent(QContextMenuEvent *event)
{
    // The signal fires only for an empty group. Otherwise the event is left to the base handling.
    if (count() == 0)
        emit backgroundContextMenu(event->pos());
}

void RTabWidget::tabInserted(int)
{
}

void RTabWidget::tabRemoved(int)
{
}

// ---------------------------------------------------------------- drops

bool RTabWidget::InTabBar(const QPoint &point) const
{
    // The point, in this widget's coordinates, is tested against the bar's contents rectangle.
    return d->tabs->contentsRect().contains(point);
}

void RTabWidget::PostDrop(int kind, int index, const QByteArray &data)
{
    // Carried out once the drop event has returned.
    pendingDropKind = kind;
    pendingDropIndex = index;
    pendingDropData = data;
    // A zero-time QBasicTimer fires from the event loop after the current handler returns. A
    // second PostDrop before then overwrites the pending values and restarts the timer, so only
    // the last drop is emitted.
    dropTimer.start(0, this);
}

void RTabWidget::ShowDropZone(int zone)
{
    // Repeating the same zone returns early, so the rubber band is not moved or raised again.
    if (zone == dropZone)
        return;
    dropZone = zone;
    if (zone == -1) {
        if (dropIndicator)
            dropIndicator->hide();
        return;
    }
    // The rubber band is created on first use and then reused. It accepts drops so it can lie over
    // the pages during a drag.
    if (!dropIndicator) {
        dropIndicator = new QRubberBand(QRubberBand::Rectangle, this);
        dropIndicator->setObjectName(QStringLiteral("TabDropIndicator"));
        dropIndicator->setAcceptDrops(true);
    }
    const QRect cr = contentsRect();
    // Zone 0 covers everything below the bar, zone 2 its lower half and zone 3 its right half.
    // Example: a 400x300 widget with a 30-pixel bar gives rows 30 to 299. Zone 2 then starts at
    // row 165 (30 + 270 / 2), and zone 3 at column 200.
    QRect r(QPoint(cr.left(), cr.top() + d->tabs->height()), QPoint(cr.right(), cr.bottom()));
    if (zone == 3)
        r.setLeft(cr.left() + cr.width() / 2);
    else if (zone == 2)
        r.setTop(r.top() + r.height() / 2);
    dropIndicator->setGeometry(r);
    dropIndicator->raise();
    dropIndicator->show();
}

void RTabWidget::UpdateDropZone(const QPoint &point, bool sameGroup)
{
    if (InTabBar(point)) {
        d->tabs->DragMove(point);
        ShowDropZone(-1);
        return;
    }
    int zone;
    // The bottom 100 pixels give zone 2 and take precedence over the right 100 pixels, which give
    // zone 3. Each applies only when that dimension is at least 100 and that split is allowed.
    // Elsewhere, a tab from its own group gets no zone (-1) and anything else gets zone 0.
    if (height() >= 100 && point.y() > height() - 100 && splitBelowAllowed)
        zone = 2;
    else if (width() >= 100 && point.x() > width() - 100 && splitRightAllowed)
        zone = 3;
    else
        zone = sameGroup ? -1 : 0;
    ShowDropZone(zone);
    // Outside the bar, the bar's drop index is cleared so its marker goes away.
    d->tabs->SetDropIndex(-1);
}

void RTabWidget::TabDragEnter(const QPoint &point, bool sameGroup, const QPixmap &pixmap)
{
    // The picture is handed to the bar before the first position update, so the bar's marker can
    // show it at once.
    d->tabs->SetDragPixmap(pixmap);
    UpdateDropZone(point, sameGroup);
}

void RTabWidget::TabDragMove(const QPoint &point, bool sameGroup)
{
    UpdateDropZone(point, sameGroup);
}

void RTabWidget::TabDragLeave()
{
    ShowDropZone(-1);
    d->tabs->DragLeave();
}

bool RTabWidget::TabDrop(const QPoint &point)
{
    bool taken = false;
    // A release over the bar counts as taken even when the bar has no drop index. The drag
    // controller then requests no tear-off. A bar drop posts kind 1 with the bar's index.
    if (InTabBar(point)) {
        if (d->tabs->dropIndex != -1)
            PostDrop(1, d->tabs->dropIndex, QByteArray());
        taken = true;
    } else if (dropZone != -1) {
        PostDrop(dropZone, -1, QByteArray());
        taken = true;
    }
    ShowDropZone(-1);
    d->tabs->SetDropIndex(-1);
    return taken;
}

void RTabWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasFormat(QLatin1String(WorkspaceMimeType)) ||
        !IsDragFromThisProcess(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // A workspace drag carries no tab picture, so the bar is given an empty one.
    d->tabs->SetDragPixmap(QPixmap());
    // false is passed for sameGroup, so outside the split strips zone 0 is shown, not -1.
    UpdateDropZone(event->position().toPoint(), false);
}

void RTabWidget::dragMoveEvent(QDragMoveEvent *event)
{
    if (!event->mimeData()->hasFormat(QLatin1String(WorkspaceMimeType)) ||
        !IsDragFromThisProcess(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    UpdateDropZone(event->position().toPoint(), false);
}

void RTabWidget::dragLeaveEvent(QDragLeaveEvent *)
{
    ShowDropZone(-1);
    d->tabs->SetDropIndex(-1);
}

void RTabWidget::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasFormat(QLatin1String(WorkspaceMimeType)) ||
        !IsDragFromThisProcess(event)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The position must be read before the cleanup below, which clears the bar's drop index used
    // here.
    const QPoint pos = event->position().toPoint();
    // The bytes go on unread: the main window parses them.
    const QByteArray data = event->mimeData()->data(QLatin1String(WorkspaceMimeType));
    if (InTabBar(pos)) {
        if (d->tabs->dropIndex != -1)
            PostDrop(1, d->tabs->dropIndex, data);
    } else {
        // The zone last shown by UpdateDropZone is posted as the drop kind.
        PostDrop(dropZone, -1, data);
    }
    ShowDropZone(-1);
    d->tabs->SetDropIndex(-1);
}

// ---------------------------------------------------------------- private slots

void RTabWidget::_q_showTab(int index)
{
    // Indices the stack does not have are ignored, so no currentChanged is emitted for them.
    if (index < 0 || index >= d->stack->count())
        return;
    d->stack->setCurrentIndex(index);
    emit currentChanged(index);
}

void RTabWidget::_q_removeTab(int index)
{
    // The bar follows the stack here: this slot runs from widgetRemoved, after the page is already
    // gone.
    d->tabs->removeTab(index);
    setUpLayout();
    tabRemoved(index);
}

void RTabWidget::MovePage(int from, int to)
{
    QWidget *page = d->stack->widget(from);
    if (!page || to < 0 || to >= d->stack->count())
        return;
    // The stack's signals are blocked because removeWidget would otherwise emit widgetRemoved.
    // _q_removeTab would then delete the moved tab from the bar.
    const QSignalBlocker blocker(d->stack);
    d->stack->removeWidget(page);
    d->stack->insertWidget(to, page);
    // Removing and reinserting can change the stack's current page, so it is set back to the bar's
    // current index.
    const int current = d->tabs->currentIndex();
    if (current >= 0)
        d->stack->setCurrentIndex(current);
}

void RTabWidget::_q_tabMoved(int from, int to)
{
    // The bar has already moved its tab, so the stack is brought into line before tabMoved is
    // emitted.
    MovePage(from, to);
    emit tabMoved(from, to);
}
