/*
 * Builds the caption bar of a frameless window. A stacked layout shows every page at once, laying
 * the title widget over a row that holds a spacer, an icon slot, left, centre and right
 * containers, and the caption buttons. Button clicks go to the window-state slots, and the
 * window's caption-button state codes are turned into hover, press, release or click on the
 * matching button. Theme changes from the shared state holder restyle the buttons and the title.
 * The width and rectangle queries report the room the left and right parts take, and a hidden
 * button gives an empty rectangle.
 */
#include "frameless/TitleBar.h"

#include "frameless/CaptionButton.h"
#include "frameless/QGoodCentralWidget.h"
#include "frameless/QGoodStyles.h"
#include "frameless/TitleWidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTimer>

static constexpr int kDefaultHeight = 29;
static constexpr int kIconSlotWidth = 29;

TitleBar::TitleBar(QGoodWindow *window, QGoodCentralWidget *host, QWidget *parent)
    : QFrame(parent), m_window(window), m_host(host)
{
    {
        // A throwaway widget with a fresh QHBoxLayout yields the style's default layout spacing.
        // That spacing later pads each container's right side and starts rightWidth.
        QWidget probe;
        auto *layout = new QHBoxLayout(&probe);
        m_layoutSpacing = layout->spacing();
    }
    // Every theme change in the shared state holder reruns setTheme on this bar.
    connect(QGoodWindow::stateHolder(), &QGoodStateHolder::currentThemeChanged, this,
            &TitleBar::setTheme);

    setFixedHeight(kDefaultHeight);
    m_nativeSpacer = new QWidget(this);
    m_nativeSpacer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_nativeSpacer->setFixedSize(0, 0);
    // The icon widget is a direct child of the bar, outside the row layout; it starts hidden and
    // disabled until updateIconState decides.
    m_iconWidget = new IconWidget(this);
    m_iconWidget->setFixedWidth(kIconSlotWidth);
    m_iconWidget->hide();
    m_iconWidget->setEnabled(false);
    m_titleWidget = new TitleWidget(this, this);

    m_buttonContainer = new QWidget(this);
    m_buttonContainer->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    m_minimizeButton = new CaptionButton(CaptionButton::Minimize, m_buttonContainer);
    m_restoreButton = new CaptionButton(CaptionButton::Restore, m_buttonContainer);
    m_maximizeButton = new CaptionButton(CaptionButton::Maximize, m_buttonContainer);
    m_closeButton = new CaptionButton(CaptionButton::Close, m_buttonContainer);
    m_minimizeButton->setObjectName(QStringLiteral("CaptionMinimize"));
    m_restoreButton->setObjectName(QStringLiteral("CaptionRestore"));
    m_maximizeButton->setObjectName(QStringLiteral("CaptionMaximize"));
    connect(m_minimizeButton, &CaptionButton::clicked, this, &TitleBar::showMinimized);
    connect(m_restoreButton, &CaptionButton::clicked, this, &TitleBar::showNormal);
    connect(m_maximizeButton, &CaptionButton::clicked, this, &TitleBar::showMaximized);
    connect(m_closeButton, &CaptionButton::clicked, this, &TitleBar::closeWindow);
    auto *buttons = new QHBoxLayout(m_buttonContainer);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    // Left to right the buttons are minimize, restore, maximize and close; showInitialButtons and
    // setMaximized keep at most one of restore and maximize visible.
    for (CaptionButton *b : {m_minimizeButton, m_restoreButton, m_maximizeButton, m_closeButton})
        buttons->addWidget(b);
    m_buttonContainer->adjustSize();

    auto *stack = new QStackedLayout(this);
    // StackAll keeps both pages visible together, so the current widget only decides which one
    // lies on top.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    auto *row = new QWidget(this);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    stack->addWidget(row);
    stack->addWidget(m_titleWidget);
    // The title lies over the row; it lets the pointer through.
    stack->setCurrentWidget(m_titleWidget);

    // Each container starts hidden and disabled until placeWidget gives it a widget; a fixed width
    // of 0 leaves the width free.
    auto makeContainer = [row](QSizePolicy::Policy horizontal, int fixedWidth) {
        auto *w = new QWidget(row);
        w->setSizePolicy(horizontal, QSizePolicy::Expanding);
        if (fixedWidth > 0)
            w->setFixedWidth(fixedWidth);
        w->hide();
        w->setEnabled(false);
        return w;
    };
    m_iconSlot = makeContainer(QSizePolicy::Fixed, kIconSlotWidth);
    m_iconSlot->setObjectName(QStringLiteral("IconSlot"));
    m_leftContainer = makeContainer(QSizePolicy::Expanding, 0);
    m_rightContainer = makeContainer(QSizePolicy::Fixed, 0);
    m_centerContainer = makeContainer(QSizePolicy::Fixed, 0);
    // The left widget takes the free room; without it the two spacers share
    // it, so the buttons stay against the right edge, where their masks are.
    m_leftSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    m_rightSpacer = new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum);
    rowLayout->addWidget(m_nativeSpacer);
    rowLayout->addWidget(m_iconSlot);
    // The stretch factor of 1 lets the left container take the free room before the spacers do.
    rowLayout->addWidget(m_leftContainer, 1);
    rowLayout->addSpacerItem(m_leftSpacer);
    rowLayout->addWidget(m_centerContainer);
    rowLayout->addSpacerItem(m_rightSpacer);
    rowLayout->addWidget(m_rightContainer);
    rowLayout->addWidget(m_buttonContainer);
    // Raised after the stack is built, so the icon is drawn above both the row and the title.
    m_iconWidget->raise();

    // Runs after the constructor returns, once the event loop turns, so the window's flags and
    // maximized state are read as they are by then.
    QTimer::singleShot(0, this, &TitleBar::showInitialButtons);
    // Set before setTheme, whose last step pushes this active state to the children.
    m_active = true;
    setTheme();
}

TitleBar::~TitleBar() = default;

int TitleBar::iconVisibility() const
{
    // With no host the icon is treated as shown at the left.
    return m_host ? int(m_host->iconVisibility()) : int(QGoodCentralWidget::IconAtLeft);
}

bool TitleBar::windowHasFlag(Qt::WindowType hint) const
{
    // Gives false without a window, so every "enabled" query then reports false and setMaximized
    // leaves the buttons alone.
    return m_window && m_window->windowFlags().testFlag(hint);
}

void TitleBar::showInitialButtons()
{
    // Without a window, or without the maximize hint, the restore and maximize buttons keep
    // whatever visibility they already had; the close button always shows.
    if (m_window) {
        m_minimizeButton->setVisible(windowHasFlag(Qt::WindowMinimizeButtonHint));
        if (windowHasFlag(Qt::WindowMaximizeButtonHint)) {
            const bool maximized = window()->isMaximized();
            m_restoreButton->setVisible(maximized);
            m_maximizeButton->setVisible(!maximized);
        }
    }
    m_closeButton->show();
    m_buttonContainer->adjustSize();
}

void TitleBar::setTitle(const QString &title)
{
    m_titleWidget->setText(title);
}

void TitleBar::setIcon(const QPixmap &icon)
{
    m_iconWidget->setPixmap(icon);
}

void TitleBar::setActiveOnChildren()
{
    m_iconWidget->setActive(m_active);
    m_titleWidget->setActive(m_active);
    for (CaptionButton *b : {m_minimizeButton, m_restoreButton, m_maximizeButton, m_closeButton})
        b->setActive(m_active);
}

void TitleBar::setActive(bool active)
{
    m_active = active;
    setActiveOnChildren();
}

void TitleBar::setTitleAlignment(Qt::Alignment alignment)
{
    m_titleWidget->setTitleAlignment(alignment);
}

Qt::Alignment TitleBar::titleAlignment() const
{
    return m_titleWidget->titleAlignment();
}

void TitleBar::setMaximized(bool maximized)
{
    // Stored even when the maximize hint is missing, because captionButtonStateChanged uses it to
    // choose between restore and maximize.
    m_maximized = maximized;
    if (!windowHasFlag(Qt::WindowMaximizeButtonHint))
        return;
    m_maximizeButton->setVisible(!maximized);
    m_restoreButton->setVisible(maximized);
    m_buttonContainer->adjustSize();
}

void TitleBar::captionButtonStateChanged(QGoodWindow::CaptionButtonState state)
{
    // With no drawn buttons there is nothing to animate or click.
    if (m_buttonContainer->isHidden())
        return;
    const int value = int(state);
    if (value < QGoodWindow::MinimizeEntered || value > QGoodWindow::CloseClicked)
        return;
    // Close is the default. Codes below MaximizeEntered pick minimize, and codes below
    // CloseEntered pick restore when maximized and maximize otherwise.
    CaptionButton *button = m_closeButton;
    if (value < QGoodWindow::MaximizeEntered)
        button = m_minimizeButton;
    else if (value < QGoodWindow::CloseEntered)
        button = m_maximized ? m_restoreButton : m_maximizeButton;
    static const int kActions[] = {QEvent::HoverEnter, QEvent::HoverLeave,
                                   QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    // The remainder selects the action: 0 is hover enter, 1 hover leave, 2 press, 3 release and 4
    // click, matching the values the window passes to emitButtonState. For example, remainder 2
    // becomes a MouseButtonPress on the chosen button.
    const int action = value % 5;
    // A click emits the button's clicked signal, which the constructor wired to the matching
    // window-state slot.
    if (action == 4)
        emit button->clicked();
    else
        button->setState(kActions[action]);
}

void TitleBar::updateIconState()
{
    switch (iconVisibility()) {
    case QGoodCentralWidget::IconHidden:
        m_iconSlot->hide();
        m_iconSlot->setEnabled(false);
        m_iconWidget->hide();
        m_iconWidget->setEnabled(false);
        break;
    case QGoodCentralWidget::IconAtLeft:
        m_iconSlot->show();
        m_iconSlot->setEnabled(true);
        m_iconWidget->show();
        m_iconWidget->setEnabled(true);
        break;
    case QGoodCentralWidget::IconBesideTitle: {
        m_iconSlot->hide();
        m_iconSlot->setEnabled(false);
        // Beside the title, the icon shows and takes input only while the host reports the title
        // visible.
        const bool withTitle = m_host && m_host->isTitleVisible();
        m_iconWidget->setVisible(withTitle);
        m_iconWidget->setEnabled(withTitle);
        break;
    }
    default:
        break;
    }
}

void TitleBar::placeWidget(QWidget *container, QPointer<QWidget> &slot, QWidget *widget)
{
    if (!container)
        return;
    // Deleting a layout does not delete its widgets; they stay children of the container, so the
    // old one is hidden below.
    delete container->layout();
    // The replaced widget goes back to the caller; it must not show through.
    if (slot && slot != widget && slot->parentWidget() == container)
        slot->hide();
    slot = widget;
    // A null widget clears the slot and hides and disables the container, so it takes no room.
    if (!widget) {
        container->hide();
        container->setEnabled(false);
        return;
    }
    auto *layout = new QGridLayout(container);
    // A right margin of one layout spacing keeps the widget apart from the next item in the row.
    layout->setContentsMargins(0, 0, m_layoutSpacing, 0);
    layout->setSpacing(0);
    // A widget that cannot grow keeps to the left of the free room.
    const bool grows = widget->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag;
    // A growing widget fills its cell; any other widget sits left and vertically centred.
    layout->addWidget(widget, 0, 0, grows ? Qt::Alignment() : Qt::AlignLeft | Qt::AlignVCenter);
    widget->show();
    container->show();
    container->setEnabled(true);
}

void TitleBar::setLeftTitleBarWidget(QWidget *widget)
{
    placeWidget(m_leftContainer, m_leftWidget, widget);
}

void TitleBar::setRightTitleBarWidget(QWidget *widget)
{
    placeWidget(m_rightContainer, m_rightWidget, widget);
}

void TitleBar::setCenterTitleBarWidget(QWidget *widget)
{
    placeWidget(m_centerContainer, m_centerWidget, widget);
}

void TitleBar::setCaptionButtonWidth(int width)
{
    for (CaptionButton *b : {m_minimizeButton, m_restoreButton, m_maximizeButton, m_closeButton})
        b->setFixedSize(width, height());
    m_buttonContainer->adjustSize();
    // The icon, outside the layout, is centred on the bar's height too.
    m_iconWidget->resize(m_iconWidget->width(), height());
}

int TitleBar::captionButtonsWidth() const
{
    // This is the container's width after its last adjustSize, including hidden buttons only as
    // far as the layout sized them.
    return m_buttonContainer->width();
}

int TitleBar::leftWidth() const
{
    // The sum is the native macOS button area when shown, plus the icon when visible, plus the
    // left container's current width.
    int width = 0;
    if (m_window && m_window->isNativeCaptionButtonsVisibleOnMac())
        width += m_window->titleBarButtonsRectOnMacOS().width();
    if (m_iconWidget->isVisible())
        width += m_iconWidget->width();
    if (m_leftContainer)
        width += m_leftContainer->width();
    return width;
}

int TitleBar::rightWidth() const
{
    // The width starts at one layout spacing and adds the buttons and right container only while
    // visible. For example, with a spacing of 6, buttons 135 wide and no right widget, it is 6 +
    // 135 = 141.
    int width = m_layoutSpacing;
    if (m_buttonContainer->isVisible())
        width += m_buttonContainer->width();
    if (m_rightContainer && m_rightContainer->isVisible())
        width += m_rightContainer->width();
    return width;
}

bool TitleBar::isMinimizedButtonEnabled() const
{
    return windowHasFlag(Qt::WindowMinimizeButtonHint);
}

bool TitleBar::isMaximizeButtonEnabled() const
{
    return windowHasFlag(Qt::WindowMaximizeButtonHint);
}

bool TitleBar::isCloseButtonEnabled() const
{
    return windowHasFlag(Qt::WindowCloseButtonHint);
}

// A button counts only while it shows: with the container hidden (no drawn
// buttons) its place belongs to the caption.
QRect TitleBar::minimizeButtonRect() const
{
    // isVisibleTo(this) judges visibility relative to the bar, so the answer holds even before the
    // bar itself is shown.
    return m_minimizeButton->isVisibleTo(this) ? m_minimizeButton->geometry() : QRect();
}

QRect TitleBar::maximizeButtonRect() const
{
    if (m_maximizeButton->isVisibleTo(this))
        return m_maximizeButton->geometry();
    if (m_restoreButton->isVisibleTo(this))
        return m_restoreButton->geometry();
    return QRect();
}

QRect TitleBar::closeButtonRect() const
{
    return m_closeButton->isVisibleTo(this) ? m_closeButton->geometry() : QRect();
}

void TitleBar::scheduleTranslucencyCheck()
{
    // One event-loop turn later, the bar becomes translucent only if its stored title-bar colour
    // is fully transparent at that moment.
    QTimer::singleShot(0, this, [this] {
        if (m_titleBarColor == QColor(Qt::transparent))
            setAttribute(Qt::WA_TranslucentBackground);
    });
}

void TitleBar::setTheme()
{
    const bool dark = QGoodWindow::stateHolder()->isCurrentThemeDark();
    // Translucency is cleared first, so a theme change drops it unless the deferred check turns it
    // back on.
    setAttribute(Qt::WA_TranslucentBackground, false);
    scheduleTranslucencyCheck();
    for (CaptionButton *b : {m_minimizeButton, m_restoreButton, m_maximizeButton, m_closeButton})
        b->setIconMode(!dark, nullptr);
    // The title is white on a dark theme and black on a light one, with the same grey as its
    // second colour.
    m_titleWidget->setTitleColor(dark ? QColor(Qt::white) : QColor(Qt::black),
                                 QColor(0x96, 0x96, 0x96));
    setActiveOnChildren();
}

void TitleBar::setThemeColors(const QColor *colors, const QPalette &palette)
{
    // A null colour set falls back to the default theme.
    if (!colors) {
        setTheme();
        return;
    }
    setAttribute(Qt::WA_TranslucentBackground, false);
    setAutoFillBackground(true);
    setPalette(palette);
    scheduleTranslucencyCheck();
    for (CaptionButton *b : {m_minimizeButton, m_restoreButton, m_maximizeButton, m_closeButton})
        b->setIconMode(true, colors);
    m_titleWidget->setTitleColor(QColor(Qt::black), QColor(0x96, 0x96, 0x96));
    setActiveOnChildren();
}
