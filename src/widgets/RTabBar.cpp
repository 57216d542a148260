// RTabBar: tab records, the public operations, layout and scrolling.
#include "widgets/RTabBar.h"

#include "base/files/RPathUtils.h"
#include "widgets/RStyleOptions.h"
#include "widgets/RTabBarPrivate.h"
#include "widgets/RTabDragController.h"
#include "widgets/RTabHost.h"
#include "widgets/RToolButton.h"
#include "widgets/RWidgetResources.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMenu>
#include <QStyle>

#include <algorithm>

namespace {

// One item of the chain the tab layout distributes its length over.
struct TabChainItem
{
    int hint = 0;
    int minimum = 0;
    bool expansive = false;
    int size = 0;
    bool done = false;
};

// Shares out `space` along the chain: with less room than the hints, every
// item gives up an equal share down to its minimum (items that reach it keep
// it, the rest share again); with more, the expansive items share the extra.
void DistributeTabChain(std::vector<TabChainItem> &chain, int space)
{
    long long sumHint = 0;
    for (TabChainItem &item : chain) {
        item.size = item.hint;
        item.done = false;
        sumHint += item.hint;
    }
    // In the shrink case only non-expansive tabs can give up room. Items whose minimum is not
    // below their hint are marked done and never shrink.
    if (space < sumHint) {
        long long overdraft = sumHint - space;
        int open = 0;
        for (TabChainItem &item : chain) {
            if (item.minimum >= item.hint)
                item.done = true;
            else
                ++open;
        }
        bool again = open > 0;
        // A pass ends early when an item would fall below its minimum. That item is pinned at its
        // minimum, it takes back only what it could give (hint minus minimum), and the pass starts
        // over. The items already sized in that pass are then worked out again with the larger
        // share.
        while (again) {
            again = false;
            int k = 0;
            for (TabChainItem &item : chain) {
                if (item.done)
                    continue;
                // This splits `overdraft` into `open` whole parts that add up to it exactly. With
                // overdraft 10 and open 3, the parts are 3, 3 and 4.
                const long long share = (overdraft * (k + 1)) / open - (overdraft * k) / open;
                ++k;
                item.size = int(item.hint - share);
                // Example: hints 100 and 100, minimums 90 and 20, space 150. The overdraft of 50
                // first gives a share of 25 each. The first item would drop to 75, so it is pinned
                // at 90 and the overdraft becomes 40. On the next pass the second item alone gives
                // 40 and ends at 60, which makes 150 in total.
                if (item.size < item.minimum) {
                    item.size = item.minimum;
                    item.done = true;
                    overdraft -= item.hint - item.minimum;
                    --open;
                    again = open > 0;
                    break;
                }
            }
        }
        return;
    }
    long long extra = space - sumHint;
    int expansive = 0;
    for (const TabChainItem &item : chain)
        expansive += item.expansive ? 1 : 0;
    // If no item is expansive, the extra room is left unused and the sizes stay at their hints.
    if (expansive == 0 || extra == 0)
        return;
    int k = 0;
    for (TabChainItem &item : chain) {
        if (!item.expansive)
            continue;
        // This uses the same exact integer split as above. Extra 7 over 2 expansive items gives 3
        // and 4.
        item.size += int((extra * (k + 1)) / expansive - (extra * k) / expansive);
        ++k;
    }
}

// West and east shapes lay tabs out top to bottom, so lengths are heights and the scroll offset
// moves along y.
bool IsVerticalShape(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedWest || shape == QTabBar::RoundedEast ||
           shape == QTabBar::TriangularWest || shape == QTabBar::TriangularEast;
}

} // namespace

// ---------------------------------------------------------------- private

RTabBarPrivate::RTabBarPrivate(RTabBar *bar) : q(bar)
{
}

// Both timers were started with the bar as their receiver. They are stopped here before the tab
// records are dropped.
RTabBarPrivate::~RTabBarPrivate()
{
    scrollTimer.stop();
    animationTimer.stop();
    tabList.clear();
}

void RTabBarPrivate::Init()
{
    // Each button belongs to the bar and starts hidden. LayoutButtons alone decides later whether
    // it shows.
    auto makeButton = [this](const char *name, Qt::ArrowType arrow, const QString &tip) {
        auto *b = new RToolButton(q);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(arrow);
        b->setToolTip(tip);
        b->transparent = 0;
        b->setAutoFillBackground(false);
        b->setIconSize(QSize(12, 12));
        b->setFocusPolicy(Qt::NoFocus);
        b->hide();
        return b;
    };
    rightB = makeButton("ScrollRightButton", Qt::RightArrow, QStringLiteral("Scroll Right"));
    leftB = makeButton("ScrollLeftButton", Qt::LeftArrow, QStringLiteral("Scroll Left"));
    listB = makeButton("ListTabsButton", Qt::DownArrow, QStringLiteral("List Tabs"));
    // Both scroll buttons go to one slot, which tells them apart by sender. While held, a button
    // repeats its click after 300 ms and then every 200 ms, and each click scrolls by one tab.
    for (RToolButton *b : {rightB, leftB}) {
        QObject::connect(b, &QAbstractButton::clicked, q, &RTabBar::_q_scrollTabs);
        b->setAutoRepeat(true);
        b->setAutoRepeatDelay(300);
        b->setAutoRepeatInterval(200);
        b->doubleClickPresses = 1;
    }
    listB->alternateArrow = 1;
    listMenu = new QMenu(q);
    listB->setMenu(listMenu);
    // InstantPopup opens the menu on press. The menu is rebuilt from the tabs in
    // PopupMenuAboutToShow each time it opens.
    listB->setPopupMode(QToolButton::InstantPopup);
    QObject::connect(listMenu, &QMenu::aboutToShow, q, &RTabBar::PopupMenuAboutToShow);
    QObject::connect(listMenu, &QMenu::aboutToHide, q, &RTabBar::PopupMenuAboutToHide);
    QObject::connect(listMenu, &QMenu::triggered, q, &RTabBar::PopupMenuTriggered);
    q->setFocusPolicy(Qt::TabFocus);
    q->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    elideMode = Qt::ElideNone;
    // The style can ask for no arrows, and useScrollButtons follows that hint.
    useScrollButtons = !q->style()->styleHint(QStyle::SH_TabBar_PreferNoArrows, nullptr, q);
}

bool RTabBarPrivate::Vertical() const
{
    return IsVerticalShape(shape);
}

// This is the length tabs are laid along: the height for vertical shapes and the width otherwise.
int RTabBarPrivate::Extent() const
{
    return Vertical() ? q->height() : q->width();
}

// A hidden bar is only marked dirty. showEvent then lays it out, so a run of inserts made while
// hidden costs nothing until the bar is shown.
void RTabBarPrivate::Refresh(bool geometry)
{
    layoutDirty = true;
    if (!q->isVisible())
        return;
    // Laid out when painted or asked for geometry: a run of inserts costs
    // one layout.
    makeVisiblePending = true;
    q->update();
    // `geometry` also makes the parent layout ask again for the size hints, for when the change
    // can alter the bar's size.
    if (geometry)
        q->updateGeometry();
}

// Returns the style's size for one tab. It is cached in two slots per tab, each keyed by the text
// it was measured with and by hintGeneration. Slot 0 is used only while its stored text equals the
// current text; any other text goes through slot 1.
QSize RTabBarPrivate::StyleTabSize(int index) const
{
    Tab &tab = *tabList[size_t(index)];
    const int slot = tab.hintCache[0].text == tab.text ? 0 : 1;
    Tab::HintCache &cache = tab.hintCache[slot];
    // A hit needs both the text and the bar-wide generation to match. setTabIcon sets both slots'
    // generations to -1 for this purpose.
    if (cache.generation == hintGeneration && cache.text == tab.text)
        return cache.size;

    RStyleOptionTab option;
    option.initFrom(q);
    // Focus and hover are removed so the measured size does not depend on where the pointer or
    // focus happens to be.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option.shape = shape;
    option.icon = tab.icon;
    option.iconSize = q->iconSize();
    option.text = tab.text;
    option.documentMode = true;
    if (index == currentIndex)
        option.state |= QStyle::State_Selected;
    option.closeButtons = q->closeButtons != 0;
    // With no icon, QSize(-1, -1) leaves the height to the font metrics alone.
    const QSize iconSize = tab.icon.isNull() ? QSize(-1, -1) : option.iconSize;
    QStyle *style = q->style();
    const int hframe = style->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, q);
    const int vframe = style->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, q);
    // The text is measured with a bold copy of the bar's font, whatever weight the tab is drawn
    // in.
    QFont bold = q->font();
    bold.setWeight(QFont::Bold);
    option.fontMetrics = QFontMetrics(bold);
    // TextShowMnemonic makes "&&" measure as one character and a single "&" take no width.
    const int textWidth = option.fontMetrics.size(Qt::TextShowMnemonic, tab.text).width();
    QSize contents(hframe + iconSize.width() + textWidth,
                   std::max(option.fontMetrics.height(), iconSize.height()) + vframe + 1);
    // The contents are built as for a horizontal tab, then swapped for west and east shapes.
    if (Vertical())
        contents.transpose();
    cache.size = style->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, q);
    cache.text = tab.text;
    cache.generation = hintGeneration;
    return cache.size;
}

// Lays every tab out in logical, unscrolled coordinates, and keeps three rects per tab. maxRect
// and minRect pack the tabs at their hint and minimum sizes; sizeHint and LayoutButtons read them.
// `rect` is the distributed result. Chain items 0 and n+1 are empty spacers that carry the
// alignment.
void RTabBarPrivate::LayoutTabs()
{
    layoutDirty = false;
    const bool vertical = Vertical();
    const int n = int(tabList.size());
    Qt::Alignment align = Qt::AlignLeft;
    // Document mode always aligns left. Otherwise the style chooses.
    if (!documentMode)
        align = Qt::Alignment(q->style()->styleHint(QStyle::SH_TabBar_Alignment, nullptr, q));

    std::vector<TabChainItem> chain(size_t(n) + 2);
    // The leading spacer takes surplus room unless the bar is left-aligned, and the trailing one
    // unless it is right-aligned. So centred tabs get room on both sides.
    chain[0].expansive = align != Qt::AlignLeft;
    chain[size_t(n) + 1].expansive = align != Qt::AlignRight;
    int pos = 0, minPos = 0, thickness = 0;
    for (int i = 0; i < n; ++i) {
        Tab &tab = *tabList[size_t(i)];
        const QSize hint = q->tabSizeHint(i);
        const QSize minimum = q->minimumTabSizeHint(i);
        TabChainItem &item = chain[size_t(i) + 1];
        if (vertical) {
            tab.maxRect = QRect(0, pos, hint.width(), hint.height());
            tab.minRect = QRect(0, minPos, minimum.width(), minimum.height());
            pos += hint.height();
            minPos += minimum.height();
            item.hint = hint.height();
            item.minimum = minimum.height();
            // Only vertical tabs are expansive, so in a tall bar the tabs themselves grow.
            // Horizontal tabs keep their hint width.
            item.expansive = true;
            thickness = std::max(thickness, hint.width());
        } else {
            tab.maxRect = QRect(pos, 0, hint.width(), hint.height());
            tab.minRect = QRect(minPos, 0, minimum.width(), minimum.height());
            pos += hint.width();
            minPos += minimum.width();
            item.hint = hint.width();
            item.minimum = minimum.width();
            thickness = std::max(thickness, hint.height());
        }
    }
    // The space is never less than the sum of the minimums, so shrinking can always reach the
    // target. Example: a width of 300 with minimums summing to 400 lays out 400, and scrolling
    // reaches the rest.
    DistributeTabChain(chain, std::max(Extent(), minPos));
    int at = chain[0].size;
    for (int i = 0; i < n; ++i) {
        const int size = chain[size_t(i) + 1].size;
        // Every tab gets the same thickness, the largest hint across the bar.
        tabList[size_t(i)]->rect =
            vertical ? QRect(0, at, thickness, size) : QRect(at, 0, size, thickness);
        at += size;
    }
    // The buttons are placed after the rects because they read minRect. The title mask and the
    // tabLayoutChange hook come after that.
    LayoutButtons();
    q->UpdateTitleMask();
    q->tabLayoutChange();
}

void RTabBarPrivate::LayoutButtons()
{
    const int n = int(tabList.size());
    // With no tabs, all three buttons are hidden and the scroll state is left as it is.
    if (n == 0) {
        leftB->hide();
        rightB->hide();
        listB->hide();
        return;
    }
    const bool vertical = Vertical();
    const int w = q->ButtonAreaWidth();
    // The button area sits at the far end of the bar. For a horizontal bar in right-to-left
    // layout, visualRect mirrors it to the left edge.
    QRect area = vertical ? QRect(0, q->height() - w, q->width(), w)
                          : QRect(q->width() - w, 0, w, q->height());
    if (!vertical)
        area = QStyle::visualRect(q->layoutDirection(), q->rect(), area);
    // List Tabs follows the scroll buttons; alone it takes the area's start.
    const int listAt = q->scrollButtons ? 32 : 0;
    if (vertical) {
        const int left = area.left();
        const int width = area.width();
        leftB->setGeometry(left, area.top(), width, 16);
        rightB->setGeometry(left, area.top() + 16, width, 16);
        listB->setGeometry(left, area.top() + listAt, width, 16);
    } else {
        // South tabs move the buttons down 2 px. Outside a title bar, the buttons are also 2 px
        // shorter.
        const int top = area.top() + (shape == QTabBar::RoundedSouth ? 2 : 0);
        const int height = area.bottom() - top + 1 - (q->inTitleBar ? 0 : 2);
        leftB->setGeometry(area.left(), top, 16, height);
        rightB->setGeometry(area.left() + 16, top, 16, height);
        listB->setGeometry(area.left() + listAt, top, 16, height);
    }
    // The room left for tabs after the button area. ButtonAreaWidth gives 52 with all three
    // buttons, 32 with the scroll pair alone, and 16 with only the list button.
    const int available = Extent() - w;
    int minimumLength = 0;
    for (const auto &tab : tabList)
        minimumLength += TabLength(tab->minRect);
    // When the tabs at their minimum would leave empty room at the end, the offset jumps back at
    // once, with no animation. Example: minimum length 500, available 400, target 150. Since 500 <
    // 550, both offsets become 100.
    if (minimumLength < available + targetScrollOffset) {
        targetScrollOffset = std::max(0, minimumLength - available);
        scrollOffset = targetScrollOffset;
    }
    leftB->setEnabled(scrollOffset > 0);
    // Right scrolling stays enabled even when what remains exactly equals the available room.
    rightB->setEnabled(minimumLength - scrollOffset >= available);
    const bool showScroll = q->scrollButtons && (leftB->isEnabled() || rightB->isEnabled());
    leftB->setVisible(showScroll);
    rightB->setVisible(showScroll);
    // The list button shows whenever it is switched on, whether or not the tabs overflow.
    listB->setVisible(q->listButton != 0);
}

// Scrolls so that tab `index` lies inside TabArea, animating through scrollTimer.
void RTabBarPrivate::MakeVisible(int index)
{
    // While the layout is dirty, only the current tab is deferred, to EnsureLayout. Any other
    // index forces a layout now.
    if (layoutDirty) {
        // The current tab waits for the layout that painting will do.
        if (index == currentIndex) {
            makeVisiblePending = true;
            return;
        }
        LayoutTabs();
    }
    // A hidden right button means the scroll buttons are not shown, and then there is nothing to
    // scroll.
    if (!ValidIndex(index) || rightB->isHidden())
        return;
    const int available = TabArea();
    const int target = targetScrollOffset;
    const QRect r = tabList[size_t(index)]->rect;
    const bool last = index == int(tabList.size()) - 1;
    int newTarget = target;
    // An 8 px margin leaves a neighbour's edge in view, except at the first and last tabs.
    // Example: available 300, offset 0, a middle tab ending at 380 gives a new target of 380 - 300
    // + 1 + 8 = 89.
    if (TabStart(r) < target)
        newTarget = index == 0 ? TabStart(r) : TabStart(r) - 8;
    else if (target + available < TabEnd(r))
        newTarget = TabEnd(r) - available + 1 + (last ? 0 : 8);
    leftB->setEnabled(newTarget > 0);
    rightB->setEnabled(TabEnd(tabList.back()->rect) - newTarget >= available);
    if (newTarget == target)
        return;
    targetScrollOffset = newTarget;
    q->update();
    // The step is a tenth of the distance still to go, but never under 20 px: a 500 px jump steps
    // 50. A timer that is already running keeps going toward the new target.
    scrollStep = std::max(20, std::abs(scrollOffset - newTarget) / 10);
    if (!scrollTimer.isActive())
        scrollTimer.start(20, q);
}

// Moves the view by one tab. Going left finds the last tab that starts before the offset; going
// right finds the first tab that ends past the visible room. Horizontally, the tab one further
// along is shown, so each press moves past the partly hidden tab.
void RTabBarPrivate::ScrollOneTab(bool right)
{
    q->EnsureLayout();
    const int n = int(tabList.size());
    const int available = TabArea();
    if (!right) {
        for (int i = n - 1; i >= 0; --i) {
            if (TabStart(tabList[size_t(i)]->rect) < targetScrollOffset) {
                MakeVisible(Vertical() ? i : std::max(0, i - 1));
                return;
            }
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        if (TabEnd(tabList[size_t(i)]->rect) - targetScrollOffset > available) {
            MakeVisible(Vertical() || i == n - 1 ? i : i + 1);
            return;
        }
    }
}

// Scrolls by `delta` pixels at once, clamped to 0..lastEnd - available + 1. Example: lastEnd 1000
// and available 400 allow at most 601. Both offsets are set, the step is zeroed and the timer
// stopped, so no animation follows.
void RTabBarPrivate::ScrollBy(int delta)
{
    q->EnsureLayout();
    if (tabList.empty())
        return;
    const int available = TabArea();
    const int lastEnd = TabEnd(tabList.back()->rect);
    const int maximum = std::max(0, lastEnd - available + 1);
    const int target = std::clamp(targetScrollOffset + delta, 0, maximum);
    leftB->setEnabled(target > 0);
    rightB->setEnabled(lastEnd - target >= available);
    if (target == targetScrollOffset)
        return;
    targetScrollOffset = target;
    scrollOffset = target;
    scrollStep = 0;
    q->update();
    // The tabs moved under a still pointer, so the hover is worked out again from the last known
    // pointer position.
    if (hoverRect.isValid()) {
        hoverRect = QRect();
        UpdateHover(q->hoverPos);
    }
    scrollTimer.stop();
}

// The current tab is checked first, so it wins where tabs overlap. Other tabs count only while
// enabled. An invalid current index gives an empty rect and falls through.
int RTabBarPrivate::IndexAtPos(const QPoint &point) const
{
    if (q->tabRect(currentIndex).contains(point))
        return currentIndex;
    for (int i = 0; i < int(tabList.size()); ++i) {
        if (tabList[size_t(i)]->enabled && q->tabRect(i).contains(point))
            return i;
    }
    return -1;
}

bool RTabBarPrivate::IsOverButtons(const QPoint &point) const
{
    // Only buttons that are not hidden count.
    for (const RToolButton *b : {leftB, rightB, listB}) {
        if (!b->isHidden() && b->geometry().contains(point))
            return true;
    }
    return false;
}

// tabHovered is emitted only when the index actually changes.
void RTabBarPrivate::SetHoveredIndex(int index)
{
    if (hoveredIndex == index)
        return;
    hoveredIndex = index;
    emit q->tabHovered(index);
}

void RTabBarPrivate::ClearHover()
{
    if (hoverRect.isValid())
        q->update(hoverRect);
    hoverRect = QRect();
    SetHoveredIndex(-1);
}

// Hover is cleared over the buttons. A point still inside the hovered rect does nothing. Otherwise
// the first tab, disabled ones included, whose rect holds the point takes the hover, and both the
// old and the new rects are repainted.
void RTabBarPrivate::UpdateHover(const QPoint &point)
{
    if (IsOverButtons(point)) {
        ClearHover();
        return;
    }
    if (hoverRect.isValid() && hoverRect.contains(point))
        return;
    for (int i = 0; i < int(tabList.size()); ++i) {
        const QRect r = q->tabRect(i);
        if (!r.contains(point))
            continue;
        if (hoverRect.isValid())
            q->update(hoverRect);
        hoverRect = r;
        SetHoveredIndex(i);
        q->update(hoverRect);
        return;
    }
    ClearHover();
}

void RTabBarPrivate::UpdateCloseHover()
{
    // Only a pointer over the bar can be over a cross (no layout otherwise).
    int over = 0;
    if (q->closeButtons && q->underMouse())
        over = q->IsOverCloseButton(q->mapFromGlobal(QCursor::pos()), currentIndex) ? 1 : 0;
    q->closeHover = over;
}

bool RTabBarPrivate::AnyAnimationRunning() const
{
    for (const auto &tab : tabList) {
        // Tabs with no animation object count as idle.
        if (tab->animation && tab->animation->state() == QAbstractAnimation::Running)
            return true;
    }
    return false;
}

// ---------------------------------------------------------------- RTabBar

RTabBar::RTabBar(QWidget *parent) : QWidget(parent), d(std::make_unique<RTabBarPrivate>(this))
{
    // The resources are set up before the icons below are loaded from their :/Icons paths.
    InitWidgetResources();
    d->Init();
    auto load = [](const char *name) {
        QIcon icon;
        icon.addFile(QStringLiteral(":/Icons/resources/") + QLatin1String(name), QSize(), QIcon::Normal,
                     QIcon::Off);
        return icon;
    };
    closeIcon = load("X.png");
    closeDisabledIcon = load("XDisabled.png");
    closeHighlightIcon = load("XHighlight.png");
    tabArrowIcon = load("TabArrow.png");
    readOnlyIcon = load("readonly_12.png");
    keepTimeIcon = load("keep_time_12.png");
    // WA_Hover makes the widget receive hover events as the pointer moves.
    setAttribute(Qt::WA_Hover);
    // The background colour fills the bar beyond the last tab.
    setAutoFillBackground(true);
}

RTabBar::~RTabBar()
{
    // The menu and buttons go after this part of the object.
    for (QObject *child : {static_cast<QObject *>(d->listMenu), static_cast<QObject *>(d->leftB),
                           static_cast<QObject *>(d->rightB), static_cast<QObject *>(d->listB)})
        disconnect(child, nullptr, this, nullptr);
}

int RTabBar::ButtonAreaWidth() const
{
    // 16 px per button, plus a 4 px gap when both the scroll pair and the list button show.
    int w = 16 * (2 * (scrollButtons ? 1 : 0) + (listButton ? 1 : 0));
    if (scrollButtons && listButton)
        w += 4;
    return w;
}

RToolButton *RTabBar::ScrollLeftButton() const
{
    return d->leftB;
}

RToolButton *RTabBar::ScrollRightButton() const
{
    return d->rightB;
}

RToolButton *RTabBar::ListTabsButton() const
{
    return d->listB;
}

QMenu *RTabBar::ListMenu() const
{
    return d->listMenu;
}

// Lays out lazily and then handles a deferred MakeVisible. The flag is cleared first; since
// layoutDirty is false by then, MakeVisible cannot defer again.
void RTabBar::EnsureLayout() const
{
    if (d->layoutDirty)
        d->LayoutTabs();
    if (d->makeVisiblePending) {
        d->makeVisiblePending = false;
        d->MakeVisible(d->currentIndex);
    }
}

int RTabBar::addTab(const QString &text)
{
    return insertTab(-1, QIcon(), text);
}

int RTabBar::addTab(const QIcon &icon, const QString &text)
{
    return insertTab(-1, icon, text);
}

int RTabBar::insertTab(int index, const QString &text)
{
    return insertTab(index, QIcon(), text);
}

int RTabBar::insertTab(int index, const QIcon &icon, const QString &text)
{
    auto tab = std::make_unique<RTabBarPrivate::Tab>();
    tab->text = text;
    tab->icon = icon;
    // A "&" mnemonic in the title becomes a window shortcut. Its id is kept so removeTab and
    // setTabText can release it.
    const QKeySequence mnemonic = QKeySequence::mnemonic(text);
    if (!mnemonic.isEmpty())
        tab->shortcutId = grabShortcut(mnemonic, Qt::WindowShortcut);
    const int n = count();
    // Any index outside 0..count()-1, including addTab's -1, appends the tab.
    if (index < 0 || index >= n) {
        index = n;
        d->tabList.push_back(std::move(tab));
    } else {
        d->tabList.insert(d->tabList.begin() + index, std::move(tab));
    }
    // A pressed index of -1 stays -1; at or after the insert point it shifts up one.
    if (d->pressedIndex >= index)
        ++d->pressedIndex;
    d->Refresh();
    // The first tab becomes current through setCurrentIndex, which emits currentChanged. Otherwise
    // currentIndex shifts without a signal so it still names the same tab: current 2 plus an
    // insert at 1 gives 3.
    if (count() == 1)
        setCurrentIndex(index);
    else if (d->currentIndex >= index)
        ++d->currentIndex;
    tabInserted(index);
    return index;
}

void RTabBar::removeTab(int index)
{
    if (!d->ValidIndex(index))
        return;
    if (d->tabList[size_t(index)]->shortcutId)
        releaseShortcut(d->tabList[size_t(index)]->shortcutId);
    d->tabList.erase(d->tabList.begin() + index);
    d->layoutDirty = true;
    if (d->pressedIndex == index)
        d->pressedIndex = -1;
    else if (d->pressedIndex > index)
        --d->pressedIndex;
    // The rects shift after removal, so the cached hover rect no longer matches any tab.
    d->hoverRect = QRect();
    if (index == d->currentIndex) {
        const int n = count();
        // The tab that slid into the gap becomes current, or the previous one if the last tab
        // went. With 5 tabs, removing current 4 selects 3, and removing current 2 selects the
        // former 3, now 2.
        int next = index == n ? index - 1 : index;
        setCurrentIndex(std::max(0, next));
    } else if (index < d->currentIndex) {
        --d->currentIndex;
    }
    d->Refresh();
    tabRemoved(index);
    d->UpdateCloseHover();
}

int RTabBar::count() const
{
    return int(d->tabList.size());
}

int RTabBar::currentIndex() const
{
    // The stored index can go stale, for example after the last tab is removed, so it is checked
    // on read.
    return d->ValidIndex(d->currentIndex) ? d->currentIndex : -1;
}

void RTabBar::setCurrentIndex(int index)
{
    // Negative indexes are ignored and indexes past the end do nothing. The same index only
    // scrolls into view again, and re-emits currentChanged while the bar is inactive.
    if (index < 0)
        return;
    if (index >= count() || index == d->currentIndex) {
        if (index < count()) {
            d->MakeVisible(index);
            // An inactive bar reports its current tab again.
            if (!active)
                emit currentChanged(index);
        }
        return;
    }
    d->currentIndex = index;
    update();
    d->MakeVisible(index);
    emit currentChanged(index);
    // The close cross belongs to the current tab, so its hover state is worked out again.
    d->UpdateCloseHover();
}

QString RTabBar::tabText(int index) const
{
    return d->ValidIndex(index) ? d->tabList[size_t(index)]->text : QString();
}

void RTabBar::setTabText(int index, const QString &text)
{
    if (!d->ValidIndex(index))
        return;
    RTabBarPrivate::Tab &tab = *d->tabList[size_t(index)];
    tab.text = text;
    // The old shortcut is released before a new one may be grabbed. The new one takes the tab's
    // enabled state. The size cache needs no reset here, because it is keyed by text.
    if (tab.shortcutId)
        releaseShortcut(tab.shortcutId);
    tab.shortcutId = 0;
    // Without an ampersand there is no mnemonic (most titles).
    if (text.contains(QLatin1Char('&'))) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(text);
        if (!mnemonic.isEmpty()) {
            tab.shortcutId = grabShortcut(mnemonic, Qt::WindowShortcut);
            setShortcutEnabled(tab.shortcutId, tab.enabled);
        }
    }
    // A title never changes a tab's height: in a group that gives the bar
    // its whole width, nothing outside the bar moves.
    d->Refresh(!fillsGroupWidth);
}

QIcon RTabBar::tabIcon(int index) const
{
    return d->ValidIndex(index) ? d->tabList[size_t(index)]->icon : QIcon();
}

void RTabBar::setTabIcon(int index, const QIcon &icon)
{
    if (!d->ValidIndex(index))
        return;
    RTabBarPrivate::Tab &tab = *d->tabList[size_t(index)];
    // Swapping one icon for another keeps the size, since iconSize is bar-wide, so a repaint is
    // enough. Adding or removing an icon changes the width and needs a layout.
    const bool simple = !tab.icon.isNull() && !icon.isNull();
    tab.icon = icon;
    // The cached sizes are keyed by text only, so an icon change must force a miss.
    tab.hintCache[0].generation = tab.hintCache[1].generation = -1;
    if (simple)
        update(tabRect(index));
    else
        d->Refresh();
}

QColor RTabBar::tabTextColor(int index) const
{
    return d->ValidIndex(index) ? d->tabList[size_t(index)]->textColor : QColor();
}

void RTabBar::setTabTextColor(int index, const QColor &color)
{
    if (!d->ValidIndex(index))
        return;
    d->tabList[size_t(index)]->textColor = color;
    update(tabRect(index));
}

QString RTabBar::tabToolTip(int index) const
{
    return d->ValidIndex(index) ? d->tabList[size_t(index)]->toolTip : QString();
}

void RTabBar::setTabToolTip(int index, const QString &tip)
{
    if (d->ValidIndex(index))
        d->tabList[size_t(index)]->toolTip = tip;
}

QString RTabBar::tabWhatsThis(int index) const
{
    return d->ValidIndex(index) ? d->tabList[size_t(index)]->whatsThis : QString();
}

void RTabBar::setTabWhatsThis(int index, const QString &text)
{
    if (d->ValidIndex(index))
        d->tabList[size_t(index)]->whatsThis = text;
}

QVariant RTabBar::tabData(int index) const
{
    return d->ValidIndex(index) ? d->tabList[size_t(index)]->data : QVariant();
}

void RTabBar::setTabData(int index, const QVariant &data)
{
    if (d->ValidIndex(index))
        d->tabList[size_t(index)]->data = data;
}

bool RTabBar::isTabEnabled(int index) const
{
    return d->ValidIndex(index) && d->tabList[size_t(index)]->enabled;
}

void RTabBar::setTabEnabled(int index, bool enabled)
{
    if (!d->ValidIndex(index))
        return;
    RTabBarPrivate::Tab &tab = *d->tabList[size_t(index)];
    tab.enabled = enabled;
    if (tab.shortcutId)
        setShortcutEnabled(tab.shortcutId, enabled);
    update(tabRect(index));
}

void RTabBar::SetTabReadOnly(int index, bool on)
{
    // Each of these marks adds 13 px in tabSizeHint. That is why the layout goes dirty, and why an
    // unchanged value returns early.
    if (!d->ValidIndex(index) || d->tabList[size_t(index)]->readOnly == on)
        return;
    d->tabList[size_t(index)]->readOnly = on;
    d->layoutDirty = true;
    update();
}

void RTabBar::SetTabKeepTime(int index, bool on)
{
    if (!d->ValidIndex(index) || d->tabList[size_t(index)]->keepTime == on)
        return;
    d->tabList[size_t(index)]->keepTime = on;
    d->layoutDirty = true;
    update();
}

bool RTabBar::IsTabReadOnly(int index) const
{
    return d->ValidIndex(index) && d->tabList[size_t(index)]->readOnly;
}

bool RTabBar::IsTabKeepTime(int index) const
{
    return d->ValidIndex(index) && d->tabList[size_t(index)]->keepTime;
}

// Turns the logical rect into widget coordinates. It shifts by scrollOffset, then mirrors
// horizontal bars in right-to-left layout. Example: a tab at x 0 and width 100, no scroll, in a
// 400 px bar, ends up at x 300.
QRect RTabBar::tabRect(int index) const
{
    if (!d->ValidIndex(index))
        return QRect();
    EnsureLayout();
    QRect r = d->tabList[size_t(index)]->rect;
    if (d->Vertical())
        r.translate(0, -d->scrollOffset);
    else
        r.translate(-d->scrollOffset, 0);
    if (!d->Vertical())
        r = QStyle::visualRect(layoutDirection(), rect(), r);
    return r;
}

int RTabBar::tabAt(const QPoint &point) const
{
    // Unlike IndexAtPos, this also returns disabled tabs.
    if (tabRect(d->currentIndex).contains(point))
        return d->currentIndex;
    for (int i = 0; i < count(); ++i) {
        if (tabRect(i).contains(point))
            return i;
    }
    return -1;
}

QSize RTabBar::iconSize() const
{
    // A negative dimension means no size has been set, and the style's PM_TabBarIconSize is used
    // for both sides.
    if (d->iconSize.width() >= 0 && d->iconSize.height() >= 0)
        return d->iconSize;
    const int extent = style()->pixelMetric(QStyle::PM_TabBarIconSize, nullptr, this);
    return QSize(extent, extent);
}

void RTabBar::setIconSize(const QSize &size)
{
    d->iconSize = size;
    // The cached tab sizes include the icon size, so they are dropped first.
    d->InvalidateHints();
    d->layoutDirty = true;
    update();
    updateGeometry();
}

QTabBar::Shape RTabBar::shape() const
{
    return d->shape;
}

void RTabBar::setShape(QTabBar::Shape shape)
{
    if (d->shape == shape)
        return;
    d->shape = shape;
    d->InvalidateHints();
    d->Refresh();
}

bool RTabBar::drawBase() const
{
    return d->drawBase;
}

void RTabBar::setDrawBase(bool on)
{
    d->drawBase = on;
}

bool RTabBar::documentMode() const
{
    return d->documentMode;
}

void RTabBar::setDocumentMode(bool on)
{
    // This takes effect on the next layout, where document mode forces left alignment. Turning it
    // off leaves the grey button palette in place.
    d->documentMode = on;
    if (on && d->leftB) {
        for (RToolButton *b : {d->leftB, d->rightB, d->listB}) {
            QPalette pal = b->palette();
            pal.setColor(QPalette::All, QPalette::Window, QColor(165, 165, 165));
            b->setPalette(pal);
        }
    }
}

Qt::TextElideMode RTabBar::elideMode() const
{
    return d->elideMode;
}

void RTabBar::setElideMode(Qt::TextElideMode mode)
{
    d->elideMode = mode;
}

bool RTabBar::usesScrollButtons() const
{
    return d->useScrollButtons;
}

void RTabBar::setUsesScrollButtons(bool on)
{
    if (d->useScrollButtons == on)
        return;
    d->useScrollButtons = on;
    d->Refresh();
}

bool RTabBar::isMovable() const
{
    return d->movable;
}

void RTabBar::setMovable(bool on)
{
    d->movable = on;
}

void RTabBar::SetActive(bool on)
{
    if ((active != 0) == on)
        return;
    active = on ? 1 : 0;
    update();
}

void RTabBar::StopScrollAnimation()
{
    if (d->scrollOffset == d->targetScrollOffset)
        return;
    d->scrollOffset = d->targetScrollOffset;
    d->scrollTimer.stop();
    update();
}

void RTabBar::StartAnimationCheck()
{
    d->animationTimer.start(20, this);
}

// Gives the height a text-only tab would have, using the bold font, the style's vertical spacing
// plus 1 px, and at least GetMinimumTabHeight. It needs no bar instance.
int RTabBar::TitleBarTabHeight(QStyle *style, const QFont &font, QWidget *widget)
{
    QStyleOptionTab option;
    const int vspace = style->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, widget);
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    return std::max(vspace + QFontMetrics(bold).height() + 1, GetMinimumTabHeight());
}

QSize RTabBar::tabSizeHint(int index) const
{
    if (!d->ValidIndex(index))
        return QSize(-1, -1);
    const RTabBarPrivate::Tab &tab = *d->tabList[size_t(index)];
    QSize size = d->StyleTabSize(index);
    const int iconWidth = tab.icon.isNull() ? -1 : iconSize().width();
    // Adds along the tab's length: 12 for the close cross, 13 each for the read-only and keep-time
    // marks, and the icon width (-1 with no icon). Example: cross plus read-only plus a 16 px icon
    // adds 41.
    const int extra = (closeButtons ? 12 : 0) + (tab.readOnly ? 13 : 0) + (tab.keepTime ? 13 : 0) +
                      iconWidth;
    if (d->Vertical()) {
        size.rheight() += extra;
        size.setWidth(std::max(size.width(), GetMinimumTabHeight()));
    } else {
        size.rwidth() += extra;
        size.setHeight(std::max(size.height(), GetMinimumTabHeight()));
    }
    return size;
}

QSize RTabBar::minimumTabSizeHint(int index) const
{
    if (!d->ValidIndex(index))
        return QSize(-1, -1);
    RTabBarPrivate::Tab &tab = *d->tabList[size_t(index)];
    const QString full = tab.text;
    // A title of seven characters or fewer cannot shrink. Every elided form below is itself seven
    // characters: "Document.txt" with ElideRight becomes "Docu...".
    if (full.size() <= 7)
        return tabSizeHint(index);
    QString shortText = full;
    switch (d->elideMode) {
    case Qt::ElideLeft:
        shortText = QStringLiteral("...") + full.right(4);
        break;
    case Qt::ElideRight:
        shortText = full.left(4) + QStringLiteral("...");
        break;
    case Qt::ElideMiddle:
        shortText = full.left(2) + QStringLiteral("...") + full.right(2);
        break;
    default:
        break;
    }
    // The tab's text is swapped for a moment so tabSizeHint measures the short form, then put
    // back. ElideNone leaves the text whole, so the minimum equals the hint.
    tab.text = shortText;
    const QSize size = tabSizeHint(index);
    tab.text = full;
    return size;
}

QSize RTabBar::sizeHint() const
{
    EnsureLayout();
    // Horizontally, the union of the maxRects is the sum of the hint widths by the tallest hint.
    // With no tabs it is 0 by 0.
    QRect r;
    for (const auto &tab : d->tabList)
        r = r.united(tab->maxRect);
    return r.size();
}

QSize RTabBar::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    const QSize button = d->rightB->sizeHint();
    if (d->Vertical())
        return QSize(hint.width(), 2 * button.height() + 75);
    return QSize(2 * button.width() + 75, hint.height());
}

void RTabBar::_q_scrollTabs()
{
    const bool right = sender() == d->rightB;
    // Only the two scroll buttons can drive this; other senders are ignored.
    if (sender() != d->leftB && !right)
        return;
    d->ScrollOneTab(right);
}

void RTabBar::PopupMenuAboutToShow()
{
    // The menu is rebuilt each time it opens, so it always matches the current tabs. Each action
    // keeps its tab index for PopupMenuTriggered.
    d->listB->SetPopupOpen(1);
    d->listMenu->clear();
    for (int i = 0; i < count(); ++i) {
        const RTabBarPrivate::Tab &tab = *d->tabList[size_t(i)];
        // A file name's "&" is a character, not a mnemonic mark; a tab text
        // already carries its marks doubled.
        const QString text = tab.toolTip.isEmpty()
                                 ? tab.text
                                 : ExtractFileName(tab.toolTip).replace(QLatin1Char('&'),
                                                                        QStringLiteral("&&"));
        QAction *action = d->listMenu->addAction(text);
        action->setData(i);
    }
}

void RTabBar::PopupMenuAboutToHide()
{
    d->listB->SetPopupOpen(0);
}

void RTabBar::PopupMenuTriggered(QAction *action)
{
    // setCurrentIndex ignores an index that no longer exists.
    if (action)
        setCurrentIndex(action->data().toInt());
}

void RTabBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // This lays out changes made while the bar was hidden, which Refresh only marked. With no
    // tabs, setCurrentIndex(0) does nothing.
    if (d->layoutDirty)
        d->LayoutTabs();
    if (!d->ValidIndex(d->currentIndex))
        setCurrentIndex(0);
}

void RTabBar::hideEvent(QHideEvent *)
{
}

void RTabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Layout runs at once on resize, and the current tab is brought into view now. The pending
    // flag is cleared so EnsureLayout does not repeat this work.
    d->LayoutTabs();
    d->makeVisiblePending = false;
    d->MakeVisible(d->currentIndex);
}

void RTabBar::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    d->hoverRect = QRect();
    // After a move the stored pointer position and hover rect no longer apply, so both are reset.
    hoverPos = QPoint(-1, -1);
}

void RTabBar::contextMenuEvent(QContextMenuEvent *event)
{
    // The position is in bar coordinates. Handlers can pass it to tabAt.
    emit tabContextMenu(event->pos());
}

void RTabBar::changeEvent(QEvent *event)
{
    // Every change event relayouts. Only font and style changes also drop the cached tab sizes,
    // since those change the measured text.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        d->InvalidateHints();
    d->Refresh();
    QWidget::changeEvent(event);
}

// These are empty hooks, called after an insert, after a removal and at the end of each layout.
void RTabBar::tabInserted(int)
{
}

void RTabBar::tabRemoved(int)
{
}

void RTabBar::tabLayoutChange()
{
}
