// The style's tab drawing: file and dock tabs, the tab-bar base line, tear
// indicators and tool-button arrows, in the colours of the current theme.
#include "widgets/RStyle.h"

#include "base/streams/RColor.h"
#include "syntax/RTheme.h"
#include "ui/RPaintHelpers.h"
#include "widgets/RStyleOptions.h"
#include "widgets/RTabBar.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionTab>
#include <QStyleOptionTabBarBase>
#include <QTabWidget>
#include <QToolButton>

namespace {

bool IsNorth(QTabBar::Shape shape)
{
    return shape == QTabBar::RoundedNorth || shape == QTabBar::TriangularNorth;
}

// True only for an RTabBar with inTitleBar set; any other widget, or null, gives false.
bool InTitleBar(const QWidget *widget)
{
    const auto *bar = qobject_cast<const RTabBar *>(widget);
    return bar && bar->inTitleBar;
}

// Two rows across the rectangle: its last two for north, its first two else.
QRect LineBand(const QRect &r, bool north)
{
    // For r = (0, 0, 100, 30), north gives (0, 28, 100, 2) and other shapes give (0, 0, 100, 2).
    return north ? QRect(r.left(), r.bottom() - 1, r.width(), 2) : QRect(r.left(), r.top(), r.width(), 2);
}

} // namespace

bool RStyle::IsInQTabWidget(const QWidget *widget)
{
    return widget && qobject_cast<const QTabWidget *>(widget->parentWidget());
}

bool RStyle::DrawTabShape(const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (IsInQTabWidget(widget))
        return false;
    const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
    // A null, version-0 or non-tab option counts as drawn with nothing painted, so the base style
    // paints nothing either.
    if (!option || option->version <= 0 || !tab)
        return true;
    const RTheme &theme = RTheme::Current();
    const bool file = tab->documentMode;
    // documentMode tabs are file tabs and the rest are app tabs; each kind has its own native flag
    // and its own colour slots.
    if (file && (theme.flags & RTheme::FlagNativeDocTabs))
        return false;
    if (!file && (theme.flags & RTheme::FlagNativeAppTabs))
        return false;
    const bool selected = tab->state & QStyle::State_Selected;
    const bool hovered = tab->state & QStyle::State_MouseOver;
    int fillSlot;
    bool hasFill = true;
    // Fill slots, file or app: selected 59 or 52, hovered 61 or 54, idle 63 or 56. An idle tab is
    // filled only when its slot reads other than -1.
    if (selected) {
        fillSlot = file ? 59 : 52;
    } else if (hovered) {
        fillSlot = file ? 61 : 54;
    } else {
        fillSlot = file ? 63 : 56;
        hasFill = file ? theme.GetSlot(63) != -1 : theme.GetColorValue(56) != -1;
    }
    const bool north = IsNorth(tab->shape);
    const QRect r = tab->rect;
    if (hasFill) {
        const QColor fill = theme.GetColor(fillSlot);
        if (theme.styleFlags & RTheme::StyleRoundedTabs) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing, true);
            painter->setPen(Qt::NoPen);
            // Extended past the base side so only the outer corners round.
            const QRect shape = north ? r.adjusted(0, 0, 0, 6) : r.adjusted(0, -6, 0, 0);
            painter->setBrush(fill);
            painter->drawRoundedRect(shape, 6, 6);
            // A selected tab gets the top two rows of its rounded shape painted again in slot 318,
            // when that slot is set.
            if (selected && theme.GetColorValue(318) != -1) {
                painter->setClipRect(QRect(shape.left(), shape.top(), shape.width(), 2));
                painter->setBrush(theme.GetColor(318));
                painter->drawRoundedRect(shape, 6, 6);
            }
            painter->restore();
        } else {
            painter->fillRect(r, fill);
        }
    }
    // Unselected tabs outside a title bar draw the same two-row line and slots as DrawTabBarBase,
    // so the line runs under them and breaks under the selected tab.
    if (!selected && !InTitleBar(widget))
        painter->fillRect(LineBand(r, north), theme.GetColor(file ? 64 : 57));
    return true;
}

bool RStyle::DrawTabLabel(const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (IsInQTabWidget(widget) || !option)
        return false;
    const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
    if (!tab || tab->version < 1)
        return false;
    painter->save();
    QRect received = tab->rect;
    QRect r = received;
    const bool vertical = tab->shape == QTabBar::RoundedWest || tab->shape == QTabBar::RoundedEast ||
                          tab->shape == QTabBar::TriangularWest || tab->shape == QTabBar::TriangularEast;
    if (vertical) {
        // Turned so the label runs along the tab.
        const bool east = tab->shape == QTabBar::RoundedEast || tab->shape == QTabBar::TriangularEast;
        // East turns +90° about the top-right corner, and west turns -90° about the bottom-left. A
        // 30×100 west tab at (0, 0) is moved to (0, 100) and then paints into QRect(0, 0, 100,
        // 30); received follows, so the focus rect uses the turned frame.
        QTransform t;
        if (east) {
            t.translate(r.left() + r.width(), r.top());
            t.rotate(90);
        } else {
            t.translate(r.left(), r.top() + r.height());
            t.rotate(-90);
        }
        painter->setTransform(t, true);
        r = QRect(0, 0, r.height(), r.width());
        received = r;
    }
    const bool selected = tab->state & QStyle::State_Selected;
    const bool hovered = tab->state & QStyle::State_MouseOver;
    // Unselected labels grow by the tab-shift metrics. North labels move up 1 pixel when selected
    // and 2 when not.
    if (!selected)
        r.adjust(0, 0, proxy()->pixelMetric(PM_TabBarTabShiftHorizontal, tab, widget),
                 proxy()->pixelMetric(PM_TabBarTabShiftVertical, tab, widget));
    if (tab->shape == QTabBar::RoundedNorth)
        r.translate(0, selected ? -1 : -2);
    if (!tab->icon.isNull()) {
        QSize iconSize = tab->iconSize;
        // An invalid icon size falls back to the small-icon metric. The pixmap is fetched at the
        // device pixel ratio and placed by its logical size, 6 pixels in and centred vertically.
        // The text start then moves by its logical width plus 4.
        if (!iconSize.isValid()) {
            const int extent = proxy()->pixelMetric(PM_SmallIconSize, nullptr, widget);
            iconSize = QSize(extent, extent);
        }
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap pm = tab->icon.pixmap(
            iconSize, dpr, (tab->state & State_Enabled) ? QIcon::Normal : QIcon::Disabled, QIcon::Off);
        const QSizeF logical = pm.deviceIndependentSize();
        const int y = qRound(r.center().y() - logical.height() / 2.0);
        painter->drawPixmap(r.left() + 6, y, pm);
        r.setLeft(r.left() + qRound(logical.width()) + 4);
    }
    const RTheme &theme = RTheme::Current();
    int slot;
    bool bold = false;
    // Only the program's own tab option takes this path. It widens the text 12 pixels to the left
    // and narrows it 12 on the right for each of readOnly and keepTime. It makes the text bold
    // when activeSelected is non-zero, and it uses slots 58, 60 or 62.
    if (const RStyleOptionTab *ext = RStyleOptionTab::FromOption(option)) {
        r.setLeft(r.left() - 12);
        bold = ext->activeSelected != 0;
        if (ext->readOnly)
            r.setRight(r.right() - 12);
        if (ext->keepTime)
            r.setRight(r.right() - 12);
        slot = selected ? 58 : (hovered ? 60 : 62);
    } else {
        slot = selected ? 51 : (hovered ? 53 : 55);
    }
    if (bold) {
        QFont f = painter->font();
        f.setWeight(QFont::Bold);
        painter->setFont(f);
    }
    int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (!proxy()->styleHint(SH_UnderlineShortcut, option, widget))
        flags |= Qt::TextHideMnemonic;
    painter->setPen(theme.GetColor(slot));
    // With QPalette::NoRole, drawItemText keeps the painter's pen, so the text takes the theme
    // slot set above rather than a palette colour.
    proxy()->drawItemText(painter, r, flags, tab->palette, tab->state & State_Enabled, tab->text,
                          QPalette::NoRole);
    if (bold) {
        QFont f = painter->font();
        f.setWeight(QFont::Normal);
        painter->setFont(f);
    }
    if (tab->state & State_HasFocus) {
        const int frame = proxy()->pixelMetric(PM_DefaultFrameWidth, option, widget);
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(*tab);
        // The focus rect comes from the rect before shifting and icon, inset frame + 2 across and
        // frame + 1 down: with a frame of 1, a 100×30 rect gives (3, 2, 94, 26).
        focus.rect = received.adjusted(frame + 2, frame + 1, -(frame + 2), -(frame + 1));
        proxy()->drawPrimitive(PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
    return true;
}

bool RStyle::DrawTabBarBase(const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (IsInQTabWidget(widget))
        return false;
    const auto *base = qstyleoption_cast<const QStyleOptionTabBarBase *>(option);
    // An unusable option counts as drawn, and so does a title-bar RTabBar, which gets no base
    // line.
    if (!base || base->version < 1)
        return true;
    const RTheme &theme = RTheme::Current();
    const bool north = IsNorth(base->shape);
    if (theme.flags & (base->documentMode ? RTheme::FlagNativeDocTabs : RTheme::FlagNativeAppTabs))
        return false;
    if (InTitleBar(widget))
        return true;
    painter->fillRect(LineBand(base->rect, north), theme.GetColor(base->documentMode ? 64 : 57));
    return true;
}

bool RStyle::DrawTabTear(const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (IsInQTabWidget(widget))
        return false;
    if (!option)
        return true;
    const QRect r = option->rect;
    // The program's tab option gets a one-pixel line in slot 312 instead of a pixmap. The line is
    // at r.right() - 1 for a tear away from x = 0, and at the left edge for one at x = 0.
    if (RStyleOptionTab::FromOption(option)) {
        const QColor line = RTheme::Current().GetColor(312);
        if (r.left() != 0)
            painter->fillRect(QRect(r.right() - 1, 0, 1, r.height()), line);
        else
            painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), line);
        return true;
    }
    const auto *tab = qstyleoption_cast<const QStyleOptionTab *>(option);
    if (!tab)
        return true;
    const int w = widget ? widget->width() : r.width();
    const int h = widget ? widget->height() : r.height();
    painter->save();
    // North tears are clipped to leave out the widget's last two rows, and south tears its first
    // two. West and east shapes draw nothing but still count as drawn.
    if (IsNorth(tab->shape)) {
        painter->setClipRect(QRect(QPoint(0, 0), QPoint(w - 1, h - 3)));
        if (r.left() != 0) {
            const QPixmap pm(QStringLiteral(":/Icons/resources/TearRightTop.png"));
            // A right tear ends at the option's left edge: with r.left() = 200 and a 10-pixel
            // pixmap, it spans x = 191 to 200.
            painter->drawPixmap(r.left() - pm.width() + 1, 0, pm);
        } else {
            painter->drawPixmap(0, 0, QPixmap(QStringLiteral(":/Icons/resources/TearLeftTop.png")));
        }
    } else if (tab->shape == QTabBar::RoundedSouth || tab->shape == QTabBar::TriangularSouth) {
        painter->setClipRect(QRect(QPoint(0, 2), QPoint(w - 1, h - 1)));
        if (r.left() != 0) {
            const QPixmap pm(QStringLiteral(":/Icons/resources/TearRightBottom.png"));
            painter->drawPixmap(r.left() - pm.width() + 1, r.height() - pm.height(), pm);
        } else {
            const QPixmap pm(QStringLiteral(":/Icons/resources/TearLeftBottom.png"));
            painter->drawPixmap(0, r.height() - pm.height(), pm);
        }
    }
    painter->setClipping(false);
    painter->restore();
    return true;
}

bool RStyle::DrawToolArrow(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                           const QWidget *widget) const
{
    // Only arrows on a QToolButton or QMenu are drawn here; any other widget, or none, goes to the
    // base style.
    if (!option || !(qobject_cast<const QToolButton *>(widget) || qobject_cast<const QMenu *>(widget)))
        return false;
    QColor color = option->palette.color(QPalette::Text);
    int alpha = 255;
    if (!(option->state & State_Enabled)) {
        const QColor window = option->palette.color(QPalette::Window);
        // Disabled arrows fade by opacity: 48/255 when any window channel is 128 or more,
        // otherwise 78/255. So a (40, 40, 40) window gives about 0.31 of the current opacity.
        alpha = (window.red() >= 128 || window.green() >= 128 || window.blue() >= 128) ? 48 : 78;
    }
    const RStyleOptionToolButton *ext = RStyleOptionToolButton::FromOption(option);
    // The alternate arrow applies only to a down arrow whose option is the program's tool-button
    // option with alternateArrow set.
    const bool alternate = ext && ext->alternateArrow && element == PE_IndicatorArrowDown;
    painter->save();
    painter->setOpacity(painter->opacity() * alpha / 255.0);
    DrawArrow(*painter, int(element), option->rect, ColorFromQColor(color), alternate, 0, 0, false);
    painter->restore();
    return true;
}
