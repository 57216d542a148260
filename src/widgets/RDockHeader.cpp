/*
 * Draws the title bar of a dock (dockKind non-zero) or of an output pane (dockKind 0), with close,
 * menu and optional refresh child buttons. Resize and show events call UpdateLayout to place the
 * buttons. UpdateColors switches the close button between a style icon and a drawn cross when the
 * theme's native-dock flag changes. paintEvent picks one of three looks: a style-drawn gradient
 * title for native docks, theme colours for other docks, or the widget palette with an optional
 * underline for panes. The refresh, menu-button, hover and offset setters return early when the
 * value is unchanged.
 */
#include "widgets/RDockHeader.h"

#include "base/streams/RColor.h"
#include "syntax/RTheme.h"
#include "widgets/RWidgetResources.h"

#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionDockWidget>
#include <QStylePainter>

namespace {
// Theme colour slots read through RTheme::GetColor: the header's text and background, and their
// hovered forms.
constexpr int kHeaderFore = 6;
constexpr int kHeaderBack = 7;
constexpr int kHeaderHighlightFore = 143;
constexpr int kHeaderHighlightBack = 144;
// Width of each header button. Dock headers place close and menu at x 0 and 16, and the native
// title starts after both, at 32.
constexpr int kButtonWidth = 16;

// The title's baseline, centred on the font's height.
int Baseline(const QWidget *w)
{
    const QFontMetrics fm = w->fontMetrics();
    // For example, height 20, font height 14 and ascent 11 give (20 − 14) / 2 + 11 − 1 = 13.
    return (w->height() - fm.height()) / 2 + fm.ascent() - 1;
}
} // namespace

RDockHeader::RDockHeader(QWidget *parent, int kind) : QLabel(parent), dockKind(kind)
{
    InitWidgetResources();
    closeButton = new RToolButton(this);
    closeButton->closeCross = 1;
    // Uses released rather than clicked, so the handler fires on release even when the pointer has
    // left the button.
    connect(closeButton, &QAbstractButton::released, this, &RDockHeader::closeButtonClicked);

    menuButton = new RToolButton(this);
    menuButton->downTriangle = 1;
    menuButton->setToolTip(QStringLiteral("Dock Menu"));
    menu = new QMenu(this);
    // The colour of the top separator line drawn for panes; -1 turns the line off.
    lineColor = ColorFromQColor(palette().color(QPalette::Mid));
    // Dock headers get the docking menu and a close button that hides everything. Panes get the
    // offset menu, and their menu button stays hidden until SetShowMenuButton asks for it.
    if (dockKind) {
        connect(menu->addAction(QStringLiteral("Hide")), &QAction::triggered, this,
                &RDockHeader::hideClicked);
        connect(menu->addAction(QStringLiteral("Float")), &QAction::triggered, this,
                &RDockHeader::floatClicked);
        menu->addSeparator();
        connect(menu->addAction(QStringLiteral("Reset All Docking")), &QAction::triggered, this,
                &RDockHeader::resetClicked);
        closeButton->setToolTip(QStringLiteral("Hide All"));
    } else {
        connect(menu->addAction(QStringLiteral("&Change Offset...")), &QAction::triggered, this,
                &RDockHeader::changeOffsetClicked);
        connect(menu->addAction(QStringLiteral("C&lear Offset")), &QAction::triggered, this,
                &RDockHeader::clearOffsetClicked);
        menuButton->hide();
    }
    menuButton->setMenu(menu);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    // An invalid colour means the theme's header text colour is used for the marks.
    UpdateColors(QColor());
}

void RDockHeader::UpdateColors(const QColor &color)
{
    const RTheme &theme = RTheme::Current();
    const int native = (theme.flags & RTheme::FlagNativeDock) ? 1 : 0;
    // Icons change only when the native flag flips; the mark colours below are set on every call.
    if (native != nativeLook) {
        nativeLook = native;
        if (native) {
            closeButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
            closeButton->closeCross = 0;
        } else {
            closeButton->setIcon(QIcon());
            closeButton->closeCross = 1;
        }
        closeButton->update();
    }
    const QColor mark = color.isValid() ? color : theme.GetColor(kHeaderFore);
    closeButton->SetMarkColor(mark);
    // In the native look the menu triangle stays black, readable on the light gradient.
    menuButton->SetMarkColor(nativeLook ? QColor(0, 0, 0) : mark);
    update();
}

void RDockHeader::UpdateLayout()
{
    const int w = width(), h = height();
    // Dock headers keep both buttons at the left edge; the rest of this method places the pane
    // buttons.
    if (dockKind) {
        closeButton->setGeometry(0, 0, kButtonWidth, h);
        menuButton->setGeometry(kButtonWidth, 0, kButtonWidth, h);
        return;
    }
    closeButton->setGeometry(w - kButtonWidth, 0, kButtonWidth, h);
    // Pane buttons follow the title. A 60-pixel title puts the menu at 67 and, if the menu shows,
    // the refresh button at 83; close sits at the right edge.
    int x = fontMetrics().horizontalAdvance(text()) + 7;
    if (showMenuButton) {
        menuButton->setGeometry(x, 0, kButtonWidth, h);
        menuButton->show();
        x += kButtonWidth;
    } else {
        menuButton->hide();
    }
    if (!refreshButton)
        return;
    refreshButton->setGeometry(x, 0, kButtonWidth, h);
    // The dark icon goes with a dark header background (HSV value below 128). The icon is reloaded
    // only when that changes or when none is set yet.
    const int dark = RTheme::Current().GetColor(kHeaderBack).value() < 128 ? 1 : 0;
    if (dark != darkRefreshIcon || refreshButton->icon().isNull()) {
        darkRefreshIcon = dark;
        refreshButton->setIcon(QIcon(dark ? QStringLiteral(":/Icons/resources/refresh_dark_10.png")
                                          : QStringLiteral(":/Icons/resources/refresh_10.png")));
    }
}

void RDockHeader::SetCloseButtonVisible(bool visible)
{
    closeButton->setVisible(visible);
}

void RDockHeader::SetShowRefresh(int show)
{
    if (show == showRefresh)
        return;
    showRefresh = show;
    // The refresh button is made on first use and is afterwards only shown or hidden.
    if (!refreshButton) {
        refreshButton = new RToolButton(this);
        refreshButton->setIcon(QIcon(QStringLiteral(":/Icons/resources/refresh_10.png")));
        refreshButton->setIconSize(QSize(10, 10));
        refreshButton->setToolTip(QStringLiteral("Refresh (Run Template)"));
        refreshButton->resize(height(), height());
        connect(refreshButton, &QAbstractButton::released, this,
                &RDockHeader::refreshButtonClicked);
    }
    // Placed before it becomes visible, so it never shows at its initial position.
    UpdateLayout();
    refreshButton->setVisible(show != 0);
}

void RDockHeader::SetShowMenuButton(int show)
{
    if (show == showMenuButton)
        return;
    showMenuButton = show;
    UpdateLayout();
    update();
}

void RDockHeader::SetHovered(int on)
{
    if (on == hovered)
        return;
    hovered = on;
    update();
}

QSize RDockHeader::minimumSizeHint() const
{
    // Width 10, and one line of text plus 7 pixels high; sizeHint returns the same.
    return QSize(10, fontMetrics().height() + 7);
}

QSize RDockHeader::sizeHint() const
{
    return minimumSizeHint();
}

void RDockHeader::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    hovered = 1;
    update();
}

void RDockHeader::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    hovered = 0;
    update();
}

void RDockHeader::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    UpdateLayout();
}

void RDockHeader::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    UpdateLayout();
}

void RDockHeader::paintEvent(QPaintEvent *)
{
    const int w = width(), h = height();
    const QRect r(0, 0, w, h);
    const RTheme &theme = RTheme::Current();
    // The native look applies only to dock headers; panes always use the widget palette.
    if (dockKind && nativeLook) {
        QStylePainter p(this);
        QStyleOptionDockWidget option;
        option.initFrom(this);
        // The style puts the title at the left of its rectangle: it starts
        // after the close and menu buttons, which sit there.
        option.rect = r.adjusted(2 * kButtonWidth, 0, 0, 0);
        option.title = text();
        // Dark text on the light gradient, whatever the theme's palette.
        option.palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
        option.closable = true;
        option.movable = true;
        option.floatable = true;
        const QColor top(240, 240, 240), bottom(200, 200, 200);
        QLinearGradient gradient(0, 0, 0, h);
        gradient.setColorAt(0, top);
        gradient.setColorAt(1, bottom);
        p.fillRect(r, gradient);
        // A lighter line along the top and a darker line along the bottom frame the gradient.
        p.setPen(top.lighter(114));
        p.drawLine(0, 0, w - 1, 0);
        p.setPen(bottom.darker(114));
        p.drawLine(0, h - 1, w - 1, h - 1);
        p.drawControl(QStyle::CE_DockWidgetTitle, option);
        return;
    }
    QPainter p(this);
    if (dockKind) {
        p.fillRect(r, theme.GetColor(kHeaderBack));
        // The hover fill covers all but the bottom row, which keeps the plain background colour.
        if (hovered)
            p.fillRect(QRect(0, 0, w, h - 1), theme.GetColor(kHeaderHighlightBack));
        p.setPen(theme.GetColor(hovered ? kHeaderHighlightFore : kHeaderFore));
        p.drawText((w - fontMetrics().horizontalAdvance(text())) / 2, Baseline(this), text());
        return;
    }
    p.fillRect(r, palette().color(QPalette::Window));
    // A lineColor of -1 turns the top separator off.
    if (lineColor != -1) {
        p.setPen(ColorToQColor(lineColor));
        p.drawLine(0, 0, w - 1, 0);
    }
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(3, Baseline(this), text());
    // Results of a run that did not start at 0: the title is underlined.
    if (offsetIndicator)
        p.fillRect(QRect(3, h - 3, fontMetrics().horizontalAdvance(text()), 2),
                   palette().color(QPalette::Highlight));
}

void RDockHeader::SetOffsetIndicator(int on)
{
    if (on == offsetIndicator)
        return;
    offsetIndicator = on;
    update();
}
