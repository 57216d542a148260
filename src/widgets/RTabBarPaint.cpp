// RTabBar: the tab options, the close cross and marks, and painting.
#include "widgets/RTabBar.h"

#include "syntax/RTheme.h"
#include "ui/RPaintHelpers.h"
#include "widgets/RStyleOptions.h"
#include "widgets/RTabBarPrivate.h"
#include "widgets/RToolButton.h"

#include <QPainter>
#include <QStyleOptionTabBarBase>
#include <QStylePainter>

#include <algorithm>

void RMovableTabWidget::SetPixmap(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    update();
}

void RMovableTabWidget::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.drawPixmap(0, 0, m_pixmap);
}

// Does nothing for a null option or an index outside the tab list. Otherwise it fills the option
// from the tab record, the bar's state and the tab's neighbours.
void RTabBar::initStyleOption(RStyleOptionTab *option, int index) const
{
    if (!option || !d->ValidIndex(index))
        return;
    const RTabBarPrivate::Tab &tab = *d->tabList[size_t(index)];
    option->initFrom(this);
    // Focus and hover taken from initFrom describe the whole bar, so both are cleared and set
    // again per tab. Focus goes only to the current tab, and hover only to the tab whose rect
    // equals hoverRect.
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option->rect = tabRect(index);
    option->row = 0;
    option->tabIndex = index;
    if (index == d->pressedIndex)
        option->state |= QStyle::State_Sunken;
    if (index == d->currentIndex) {
        option->state |= QStyle::State_Selected;
        if (hasFocus())
            option->state |= QStyle::State_HasFocus;
    }
    if (!tab.enabled)
        option->state &= ~QStyle::State_Enabled;
    if (isActiveWindow())
        option->state |= QStyle::State_Active;
    // Hover is not shown during an in-bar drag. The test uses the tab's unshifted rect.
    if (!d->dragInProgress && option->rect == d->hoverRect)
        option->state |= QStyle::State_MouseOver;
    option->shape = d->shape;
    // A custom text colour replaces the foreground role in all three colour groups, so disabled
    // and inactive tabs keep it too.
    if (tab.textColor.isValid()) {
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            option->palette.setColor(g, foregroundRole(), tab.textColor);
    }
    option->icon = tab.icon;
    option->iconSize = iconSize();

    const int last = count() - 1;
    // Example: with tab 2 current, tab 3 gets PreviousIsSelected, tab 1 gets NextIsSelected and
    // all others get NotAdjacent.
    if (index > 0 && d->currentIndex == index - 1)
        option->selectedPosition = QStyleOptionTab::PreviousIsSelected;
    else if (index < last && d->currentIndex == index + 1)
        option->selectedPosition = QStyleOptionTab::NextIsSelected;
    else
        option->selectedPosition = QStyleOptionTab::NotAdjacent;

    // During an in-bar drag the neighbours of the pressed tab are drawn as if the bar were split
    // at it. The tab after it counts as a beginning and the tab before it as an end. Example: if
    // tab 1 is pressed, tab 0 is both beginning and end and becomes OnlyOneTab.
    const bool dragging = d->dragInProgress && d->ValidIndex(d->pressedIndex);
    const bool beginning = index == 0 || (dragging && index == d->pressedIndex + 1);
    const bool end = index == last || (dragging && index == d->pressedIndex - 1);
    if (beginning && end)
        option->position = QStyleOptionTab::OnlyOneTab;
    else if (beginning)
        option->position = QStyleOptionTab::Beginning;
    else if (end)
        option->position = QStyleOptionTab::End;
    else
        option->position = QStyleOptionTab::Middle;

    // The full text is set first so the style measures the text area with the real option. The
    // text is then elided to that width, keeping mnemonics.
    option->text = tab.text;
    const QRect textRect = style()->subElementRect(QStyle::SE_TabBarTabText, option, this);
    option->text =
        fontMetrics().elidedText(tab.text, d->elideMode, textRect.width(), Qt::TextShowMnemonic);
    option->cornerWidgets = QStyleOptionTab::NoCornerWidgets;
    option->documentMode = true;
    option->activeSelected = (index == d->currentIndex && active) ? 1 : 0;
    option->readOnly = tab.readOnly;
    option->keepTime = tab.keepTime;
    option->closeButtons = closeButtons != 0;
    // Document mode drops State_Active even when the window is active.
    if (d->documentMode)
        option->state &= ~QStyle::State_Active;
}

QRect RTabBar::CloseButtonRect(const RStyleOptionTab &option, bool isCurrent) const
{
    const QRect r = option.rect;
    // The rect runs 12 pixels from left to left + 11, with inclusive corners, roughly centred
    // vertically. Example: a tab from row 0 to row 29 gives top = 0 + 18 / 2 + 2 = 11. A
    // non-current tab then spans rows 9 to 20, at 17 pixels from the right edge.
    int top = r.top() + (r.bottom() - r.top() - 11) / 2 + 2;
    if (isCurrent) {
        // The current tab's cross is moved up and left by half the style's tab shift, and sits one
        // row lower than in the non-current case.
        top -= style()->pixelMetric(QStyle::PM_TabBarTabShiftVertical, &option, this) / 2;
        const int left =
            r.right() - style()->pixelMetric(QStyle::PM_TabBarTabShiftHorizontal, &option, this) / 2 - 16;
        return QRect(QPoint(left, top - 1), QPoint(left + 11, top + 10));
    }
    const int left = r.right() - 17;
    return QRect(QPoint(left, top - 2), QPoint(left + 11, top + 9));
}

bool RTabBar::IsOverCloseButton(const QPoint &point, int index) const
{
    if (!d->ValidIndex(index))
        return false;
    // Only rect and shape are filled in, and current-tab geometry is used whatever the index.
    RStyleOptionTab option;
    option.initFrom(this);
    option.rect = tabRect(index);
    option.shape = d->shape;
    return CloseButtonRect(option, true).contains(point);
}

void RTabBar::DrawTabExtras(QPainter &painter, const RStyleOptionTab &option, bool isCurrent,
                            bool closeHover, bool showClose) const
{
    const QRect r = CloseButtonRect(option, isCurrent);
    const RTheme &theme = RTheme::Current();
    // The cross needs both the bar-wide close-button setting carried in the option and the
    // caller's showClose.
    const bool cross = option.closeButtons && showClose;
    if (cross) {
        if (closeHover) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            QColor plate = theme.GetColor(316);
            // The plate's alpha is a theme value clamped to 0 to 255, so any slot value gives a
            // valid alpha.
            plate.setAlpha(std::clamp(int(theme.GetSlot(317)), 0, 255));
            painter.setBrush(plate);
            painter.drawRoundedRect(QRect(r.left() + 1, r.top(), r.width() - 2, r.height() - 1), 2, 2);
            painter.restore();
        }
        // The cross colour slot depends on whether the tab is current, and for the current tab on
        // whether the cross is hovered.
        const int slot = isCurrent ? (closeHover ? 315 : 313) : 314;
        DrawCloseCross(painter, r.translated(1, 0), theme.GetColor(slot), 3);
    }
    // The marks sit to the left of the close rect. Keep-time is drawn at base - 14, and read-only
    // at base - 26 when keep-time is shown, or base - 14 when it is not. Example: with base 100,
    // keep-time goes at 86 and read-only at 74, leaving 2 pixels between the two 12-pixel icons.
    const int base = cross ? r.left() + 1 : r.left();
    const int y = r.top() - 1;
    if (option.keepTime)
        painter.drawPixmap(base - 14, y, keepTimeIcon.pixmap(QSize(12, 12), QIcon::Normal, QIcon::Off));
    if (option.readOnly)
        painter.drawPixmap(option.keepTime ? base - 26 : base - 14, y,
                           readOnlyIcon.pixmap(QSize(12, 12), QIcon::Normal, QIcon::Off));
}

QPixmap RTabBar::MakeTabPicture(int index) const
{
    // An invalid index gives a null pixmap.
    if (!d->ValidIndex(index))
        return QPixmap();
    RStyleOptionTab option;
    initStyleOption(&option, index);
    const int overlap = style()->pixelMetric(QStyle::PM_TabBarTabOverlap, &option, this);
    // The picture is widened by the style's tab overlap on each side, so overlapping edges are not
    // cut. Example: a 120x30 tab with overlap 2 at ratio 2 gives 124x30 logical and 248x60 device
    // pixels.
    const QSize size(option.rect.width() + 2 * overlap, option.rect.height());
    const qreal dpr = devicePixelRatioF();
    QPixmap picture(QSize(qRound(size.width() * dpr), qRound(size.height() * dpr)));
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    // The tab is drawn starting at the left padding. The extras are drawn as for the current tab,
    // without hover, with the cross allowed.
    option.rect.moveTo(overlap, 0);
    style()->drawControl(QStyle::CE_TabBarTab, &option, &p, this);
    DrawTabExtras(p, option, true, false, true);
    return picture;
}

void RTabBar::paintEvent(QPaintEvent *)
{
    // The layout is brought up to date first, so every tabRect below reflects the current tabs.
    EnsureLayout();
    const RTheme &theme = RTheme::Current();
    const QColor background = theme.GetColor(inTitleBar ? 304 : 63);
    const QColor text = theme.GetColor(inTitleBar ? 306 : 62);
    // Palettes are set only when a theme colour differs, so a repaint with unchanged colours
    // changes no palette. The three buttons get the same palette as the bar.
    if (palette().color(QPalette::Window) != background || palette().color(QPalette::Text) != text ||
        d->listB->palette().color(QPalette::Window) != background) {
        QPalette pal = palette();
        pal.setColor(QPalette::All, QPalette::Window, background);
        pal.setColor(QPalette::All, QPalette::Text, text);
        setPalette(pal);
        for (RToolButton *b : {d->leftB, d->rightB, d->listB})
            b->setPalette(pal);
    }

    QStylePainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (d->drawBase) {
        QStyleOptionTabBarBase base;
        base.initFrom(this);
        base.shape = d->shape;
        base.documentMode = d->documentMode;
        QStyleOptionTab overlapOption;
        overlapOption.shape = d->shape;
        const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, &overlapOption, this);
        // The base strip lies along the edge that faces the pages. The default branch covers the
        // West shapes.
        if (parentWidget() && overlap > 0) {
            switch (d->shape) {
            case QTabBar::RoundedNorth:
            case QTabBar::TriangularNorth:
                base.rect = QRect(0, height() - overlap, width(), overlap);
                break;
            case QTabBar::RoundedSouth:
            case QTabBar::TriangularSouth:
                base.rect = QRect(0, 0, width(), overlap);
                break;
            case QTabBar::RoundedEast:
            case QTabBar::TriangularEast:
                base.rect = QRect(0, 0, overlap, height());
                break;
            default:
                base.rect = QRect(width() - overlap, 0, overlap, height());
                break;
            }
        }
        if (d->documentMode)
            base.state &= ~QStyle::State_Active;
        // The base gets the union of all tab rects and the current tab's rect.
        for (int i = 0; i < count(); ++i)
            base.tabBarRect |= tabRect(i);
        base.selectedTabRect = tabRect(d->currentIndex);
        p.drawPrimitive(QStyle::PE_FrameTabBarBase, base);
    }

    const bool vertical = d->Vertical();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // While tabs slide, each one is drawn shifted along the bar's axis by its drag offset plus its
    // drop shift. Tabs are drawn unshifted when paintWithOffsets is off.
    auto offsetRect = [&](int i) {
        QRect r = tabRect(i);
        const RTabBarPrivate::Tab &tab = *d->tabList[size_t(i)];
        const int shift = d->paintWithOffsets ? tab.dragOffset + tab.dropShift : 0;
        if (shift)
            r.translate(vertical ? 0 : shift, vertical ? shift : 0);
        return r;
    };
    // cut ends up as the last non-current tab that starts before the visible area, or whose right
    // edge passes the width in right-to-left layout. It is computed even for tabs that are then
    // skipped as fully outside.
    int cut = -1;
    // The current tab is skipped here and drawn after the loop, so it overlaps its neighbours.
    for (int i = 0; i < count(); ++i) {
        if (i == d->currentIndex)
            continue;
        const QRect r = offsetRect(i);
        if (vertical ? r.top() < 0 : (rtl ? r.right() > width() : r.left() < 0))
            cut = i;
        const bool outside =
            vertical ? (r.bottom() < 0 || r.top() > height()) : (r.right() < 0 || r.left() > width());
        if (outside)
            continue;
        RStyleOptionTab option;
        initStyleOption(&option, i);
        option.rect = r;
        if (!d->tabList[size_t(i)]->enabled)
            option.palette.setCurrentColorGroup(QPalette::Disabled);
        p.drawControl(QStyle::CE_TabBarTab, option);
        // A non-current tab shows its cross only while hovered, in the non-current colour and
        // without the hover plate.
        DrawTabExtras(p, option, false, false, option.state & QStyle::State_MouseOver);
    }
    if (d->ValidIndex(d->currentIndex)) {
        RStyleOptionTab option;
        initStyleOption(&option, d->currentIndex);
        option.rect = offsetRect(d->currentIndex);
        // During an in-bar drag the current tab is not painted into the bar. The moving tab widget
        // is placed at its shifted rect, widened by the tab overlap on both sides, the same
        // padding MakeTabPicture adds.
        if (d->dragInProgress) {
            const int overlap = style()->pixelMetric(QStyle::PM_TabBarTabOverlap, &option, this);
            if (d->movingTab)
                d->movingTab->setGeometry(vertical ? option.rect.adjusted(0, -overlap, 0, overlap)
                                                   : option.rect.adjusted(-overlap, 0, overlap, 0));
        } else {
            // While a drop with a drag picture is pending, the current tab is drawn unselected and
            // without its cross or marks.
            const bool picture = dropIndex >= 0 && hasDragPixmap;
            if (picture)
                option.state &= ~QStyle::State_Selected;
            p.drawControl(QStyle::CE_TabBarTab, option);
            if (!picture)
                DrawTabExtras(p, option, true, closeHover, true);
        }
    }
    // The left tear edge is drawn only if a tab was cut and the left scroll button is shown. It
    // gets the whole bar as its rect.
    if (cut >= 0 && !d->leftB->isHidden()) {
        RStyleOptionTab option;
        initStyleOption(&option, cut);
        option.rect = rect();
        p.drawPrimitive(QStyle::PE_IndicatorTabTearLeft, option);
    }
    // The right tear is a 1-pixel-wide rect where the button area starts, drawn only when the
    // right button is shown and enabled and there is a tab. Tab 0 only supplies the option's
    // state.
    if (!d->rightB->isHidden() && d->rightB->isEnabled() && count() > 0) {
        RStyleOptionTab option;
        initStyleOption(&option, 0);
        option.rect = QRect(width() - ButtonAreaWidth(), 0, 1, height());
        p.drawPrimitive(QStyle::PE_IndicatorTabTearLeft, option);
    }
    // The last 4 pixels are filled with the background, covering whatever tab drawing reached
    // them.
    p.fillRect(QRect(width() - 4, 0, 4, height()), background);
    // The drop marker is either the drag picture at dragPixmapX, or a 16x16 arrow. The arrow sits
    // at tab 0's top-left for index 0, and otherwise 5 pixels left of the right edge of the tab
    // before the drop index.
    if (dropIndex >= 0) {
        if (hasDragPixmap) {
            p.drawPixmap(dragPixmapX, 0, dragPixmap);
        } else {
            const QPixmap arrow = tabArrowIcon.pixmap(QSize(16, 16));
            if (dropIndex == 0) {
                p.drawPixmap(tabRect(0).topLeft(), arrow);
            } else {
                const QRect before = tabRect(dropIndex - 1);
                p.drawPixmap(before.right() - 5, before.top(), arrow);
            }
        }
    }
}
