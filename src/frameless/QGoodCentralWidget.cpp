/*
 * Assembles the content of a QGoodWindow: a frame lays out the TitleBar and a container for the
 * program's widget, either in a column or stacked, and the bar's button signals are forwarded to
 * the window. Each setter stores its value and calls startUpdate. The single-shot timer then runs
 * applyWindowState, whose delayed updateWindowMask gives the window its title-bar height, hit-test
 * mask and caption-button masks. Events on the window and on the title bar restart the same timer,
 * and releaseWindow drops the window pointer when the window announces its destruction.
 * runFramedDialog reuses the class to host a QDialog in a new window.
 */
#include "frameless/QGoodCentralWidget.h"

#include "frameless/CaptionButton.h"
#include "frameless/QGoodDialog.h"
#include "frameless/TitleBar.h"
#include "frameless/TitleWidget.h"

#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QSplitter>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

// Used at construction and whenever setActiveBorderColor receives an invalid colour.
static const QColor kDefaultActiveBorderColor(0x18, 0x83, 0xD7);
// Milliseconds that applyWindowState waits before updateWindowMask runs.
static constexpr int kMaskDelayMs = 100;

QGoodCentralWidget::QGoodCentralWidget(QGoodWindow *window)
    : QWidget(window), m_window(window), m_activeBorderColor(kDefaultActiveBorderColor)
{
    // Without a window the widget still builds its title bar, but nothing is filtered or
    // connected. applyWindowState and updateWindowMask return at once on a null m_window.
    if (window) {
        window->installEventFilter(this);
        connect(window, &QGoodWindow::windowDestroying, this, &QGoodCentralWidget::releaseWindow);
    }
    m_centralContainer = new QWidget(this);

    // With zero interval and single shot, several startUpdate calls in one pass of the event loop
    // restart the same timer, so applyWindowState runs once after they have all returned.
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &QGoodCentralWidget::applyWindowState);
    timer->setSingleShot(true);
    timer->setInterval(0);
    m_updateTimer = timer;

    // The title bar must exist before setUnifiedTitleBarAndCentralWidget below lays it out, and
    // before any setter, since most of them dereference m_titleBar directly.
    m_titleBar = new TitleBar(window, this, this);
    m_titleBar->setCaptionButtonWidth(m_captionButtonWidth);
    // Its resizes and shows restart the update timer through eventFilter.
    m_titleBar->installEventFilter(this);

    if (window) {
        TitleBar *bar = m_titleBar;
        connect(window, &QGoodWindow::captionButtonStateChanged, bar,
                &TitleBar::captionButtonStateChanged);
        connect(bar, &TitleBar::showMinimized, window, &QGoodWindow::showMinimized);
        connect(bar, &TitleBar::showNormal, window, &QGoodWindow::showNormal);
        connect(bar, &TitleBar::showMaximized, window, &QGoodWindow::showMaximized);
        connect(bar, &TitleBar::closeWindow, window, &QGoodWindow::close);
        connect(window, &QWidget::windowTitleChanged, bar, &TitleBar::setTitle);
        // Null icons are ignored, so the bar keeps the pixmap it already has; other icons are
        // taken at 16×16.
        connect(window, &QWidget::windowIconChanged, bar, [bar](const QIcon &icon) {
            if (!icon.isNull())
                bar->setIcon(icon.pixmap(16, 16, QIcon::Normal, QIcon::Off));
        });
        connect(window, &QGoodWindow::captionButtonsVisibilityChangedOnMacOS, this,
                &QGoodCentralWidget::applyCaptionButtonsType);
        // A window manager's frame brings its own caption buttons.
        if (!window->isFrameless())
            m_captionButtonsType = NoCaptionButtons;
    }

    m_frame = new QFrame(this);
    m_frame->setObjectName(QStringLiteral("GoodFrame"));
    // m_frame, m_titleBar and m_centralContainer all exist by now; this call needs each of them to
    // build the first column layout and reset the bar's colour.
    setUnifiedTitleBarAndCentralWidget(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_frame);
}

QGoodCentralWidget::~QGoodCentralWidget()
{
    // Removes the filter from a window that is still alive; after windowDestroying it only clears
    // an already-null pointer.
    releaseWindow();
}

void QGoodCentralWidget::releaseWindow()
{
    if (QGoodWindow *window = m_window)
        window->removeEventFilter(this);
    m_window = nullptr;
}

void QGoodCentralWidget::startUpdate()
{
    if (m_updateTimer)
        m_updateTimer->start();
}

void QGoodCentralWidget::SetIconVisibilityFlags(bool visible)
{
    // Relies on the enum values: false gives 0 | 2 = IconHidden, and true gives 1 | 2 = 3 =
    // IconAtLeft. No update is started, and the next applyCaptionButtonsType run with a visible
    // title bar overwrites the value.
    m_iconVisibility = IconVisibilityType(int(visible) | IconHidden);
}

void QGoodCentralWidget::setCentralWidget(QWidget *widget)
{
    if (!m_centralContainer)
        return;
    // The previous widget stays the caller's; it must not show behind.
    if (m_centralWidget && m_centralWidget != widget &&
        m_centralWidget->parentWidget() == m_centralContainer)
        m_centralWidget->hide();
    m_centralWidget = widget;
    // A widget holds only one layout, so the old grid goes first; deleting a layout leaves its
    // widgets alive. The new grid reparents the widget into the container, and a null widget
    // leaves the container empty.
    delete m_centralContainer->layout();
    auto *layout = new QGridLayout(m_centralContainer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (widget) {
        layout->addWidget(widget);
        widget->show();
    }
}

// Shared by the three title-bar setters. It records the widget and whether mouse presses pass
// through it (read by leftRegion and sideRegion), places it with the given TitleBar member and
// schedules an update. This method neither hides nor deletes the previous widget it returns, which
// is null if that widget was already destroyed.
QWidget *QGoodCentralWidget::replaceTitleBarWidget(QPointer<QWidget> &slot, bool &transparent,
                                                   QWidget *widget, bool transparentForMouse,
                                                   void (TitleBar::*place)(QWidget *))
{
    QWidget *previous = slot;
    slot = widget;
    transparent = transparentForMouse;
    (m_titleBar->*place)(widget);
    startUpdate();
    return previous;
}

QWidget *QGoodCentralWidget::setLeftTitleBarWidget(QWidget *widget, bool transparentForMouse)
{
    return replaceTitleBarWidget(m_leftWidget, m_leftTransparent, widget, transparentForMouse,
                                 &TitleBar::setLeftTitleBarWidget);
}

QWidget *QGoodCentralWidget::setRightTitleBarWidget(QWidget *widget, bool transparentForMouse)
{
    return replaceTitleBarWidget(m_rightWidget, m_rightTransparent, widget, transparentForMouse,
                                 &TitleBar::setRightTitleBarWidget);
}

QWidget *QGoodCentralWidget::setCenterTitleBarWidget(QWidget *widget, bool transparentForMouse)
{
    return replaceTitleBarWidget(m_centerWidget, m_centerTransparent, widget, transparentForMouse,
                                 &TitleBar::setCenterTitleBarWidget);
}

void QGoodCentralWidget::setCaptionButtonsType(CaptionButtonsType type)
{
    m_captionButtonsType = type;
    // Goes through applyCaptionButtonsType, which also resets the icon visibility.
    applyCaptionButtonsType();
}

void QGoodCentralWidget::setTitleBarVisible(bool visible)
{
    m_titleBarVisible = visible;
    applyCaptionButtonsType();
}

void QGoodCentralWidget::setCaptionButtonsVisible(bool visible)
{
    m_captionButtonsVisible = visible;
    applyCaptionButtonsType();
    // updateWindowMask skips updateButtonMasks while the buttons are hidden, so the old masks are
    // cleared here; otherwise the window would keep hit-testing the hidden buttons.
    if (!visible && m_window) {
        m_window->setMinimizeMask(QRegion());
        m_window->setMaximizeMask(QRegion());
        m_window->setCloseMask(QRegion());
    }
}

void QGoodCentralWidget::setTitleVisible(bool visible)
{
    m_titleVisible = visible;
    m_titleBar->titleWidget()->setVisible(visible);
    m_titleBar->titleWidget()->setEnabled(visible);
    startUpdate();
}

void QGoodCentralWidget::setIconVisibility(IconVisibilityType type)
{
    m_iconVisibility = type;
    startUpdate();
}

void QGoodCentralWidget::setTitleBarMask(const QRegion &mask)
{
    // This is the base region of the hit-test mask; updateWindowMask adds the title-bar widgets'
    // regions to it.
    m_titleBarMask = mask;
    startUpdate();
}

void QGoodCentralWidget::setTitleBarHeight(int height)
{
    m_titleBar->setFixedHeight(height);
    m_titleBar->setCaptionButtonWidth(m_captionButtonWidth);
    startUpdate();
}

void QGoodCentralWidget::setCaptionButtonWidth(int width)
{
    m_captionButtonWidth = width;
    m_titleBar->setCaptionButtonWidth(width);
    startUpdate();
}

void QGoodCentralWidget::setTitleAlignment(Qt::Alignment alignment)
{
    m_titleBar->setTitleAlignment(alignment);
}

Qt::Alignment QGoodCentralWidget::titleAlignment() const
{
    return m_titleBar->titleAlignment();
}

void QGoodCentralWidget::setTitleBarColor(const QColor &color)
{
    // In unified mode the bar stays transparent, and the colour is neither stored nor applied.
    if (m_unified)
        return;
    m_titleBarColor = color;
    m_titleBar->setTitleBarColor(color);
    m_titleBar->setTheme();
}

void QGoodCentralWidget::setTitleBarColors(const QColor *colors, const QPalette &palette)
{
    // A null set is ignored. Unlike setTitleBarColor, this applies in unified mode too, replacing
    // the transparent colour.
    if (!colors)
        return;
    m_titleBarColor = colors[0];
    m_titleBar->setTitleBarColor(m_titleBarColor);
    m_titleBar->setThemeColors(colors, palette);
}

void QGoodCentralWidget::setActiveBorderColor(const QColor &color)
{
    m_activeBorderColor = color.isValid() ? color : kDefaultActiveBorderColor;
}

void QGoodCentralWidget::setUnifiedTitleBarAndCentralWidget(bool unified)
{
    // Deleted in both branches so that the new layout can be installed; the title bar and
    // container stay children of the frame.
    delete m_frame->layout();
    if (!unified) {
        m_unified = false;
        // Leaving unified mode clears the stored colour to invalid, so a colour set earlier has to
        // be set again.
        m_titleBarColor = QColor();
        m_titleBar->setTitleBarColor(m_titleBarColor);
        m_titleBar->setTheme();
        auto *layout = new QVBoxLayout(m_frame);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(m_titleBar);
        layout->addWidget(m_centralContainer);
        return;
    }
    // The transparent colour is applied only on the switch into unified mode. setTitleBarColor is
    // refused from then on, so only setTitleBarColors can change it.
    if (!m_unified) {
        m_titleBarColor = QColor(Qt::transparent);
        m_titleBar->setTitleBarColor(m_titleBarColor);
        m_titleBar->setTheme();
    }
    m_unified = true;
    auto *layout = new QStackedLayout;
    // Before the widgets go in, or all but the first would be hidden.
    layout->setStackingMode(QStackedLayout::StackAll);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_titleBar);
    layout->addWidget(m_centralContainer);
    m_frame->setLayout(layout);
    // Raising puts the bar above the container whatever their sibling order, so the bar draws over
    // the content it overlays and gets the clicks on its area.
    m_titleBar->raise();
}

void QGoodCentralWidget::updateWindow()
{
    startUpdate();
}

int QGoodCentralWidget::titleBarHeight() const
{
    return m_titleBar->height();
}

bool QGoodCentralWidget::isTitleBarVisible() const
{
    // isHidden reads the bar's own hidden flag, so this stays true while the whole window is
    // hidden.
    return !m_titleBar->isHidden();
}

void QGoodCentralWidget::setIconWidth(int width)
{
    // This lasts only with IconBesideTitle. applyWindowState rewrites the window's icon width to 0
    // when the icon is hidden or in full screen, and to the icon widget's width for IconAtLeft.
    if (m_window)
        m_window->setIconWidth(width);
    startUpdate();
}

int QGoodCentralWidget::iconWidth() const
{
    return m_window ? m_window->iconWidth() : 0;
}

bool QGoodCentralWidget::isIconVisible() const
{
    return m_iconVisibility == IconAtLeft || m_iconVisibility == IconBesideTitle;
}

void QGoodCentralWidget::applyCaptionButtonsType()
{
    QWidget *buttons = m_titleBar->captionButtonContainer();
    // With the title bar off, the buttons are hidden and the icon visibility is left unchanged.
    if (!m_titleBarVisible) {
        buttons->hide();
        buttons->setEnabled(false);
        return;
    }
    switch (m_captionButtonsType) {
    case NoCaptionButtons:
        buttons->hide();
        buttons->setEnabled(false);
        break;
    case CustomCaptionButtons:
    case NativeCaptionButtons:
        // No native buttons here: the drawn ones stand in for them.
        buttons->show();
        buttons->setEnabled(true);
        break;
    // Unknown values leave the container as it is but still reset the spacer and the icon
    // visibility.
    default:
        break;
    }
    m_titleBar->nativeButtonSpacer()->setFixedSize(0, 0);
    // Overwrites any value from setIconVisibility or SetIconVisibilityFlags; through event() this
    // also runs on every Show of this widget.
    m_iconVisibility = m_captionButtonsType == NativeCaptionButtons ? IconBesideTitle : IconAtLeft;
    startUpdate();
}

void QGoodCentralWidget::applyWindowState()
{
    QGoodWindow *window = m_window;
    // Hidden and minimized windows are skipped; the Show and WindowStateChange events that end
    // those states restart the timer through eventFilter.
    if (!window || !window->isVisible() || window->isMinimized())
        return;
    const bool active = window->isActiveWindow();
    const bool maximized = window->isMaximized();
    const bool fullScreen = window->isFullScreen();
    // Icon width is 0 in full screen or with the icon hidden, and the icon widget's width for
    // IconAtLeft. For IconBesideTitle the window keeps its own current value.
    int iconWidth = window->iconWidth();
    if (fullScreen || m_iconVisibility == IconHidden)
        iconWidth = 0;
    else if (m_iconVisibility == IconAtLeft)
        iconWidth = m_titleBar->iconWidget()->width();

    // Full screen hides the bar whatever m_titleBarVisible says, and reports it as not maximized.
    m_titleBar->setMaximized(maximized && !fullScreen);
    m_titleBar->setVisible(m_titleBarVisible && !fullScreen);
    m_titleBar->setActive(active);
    window->setIconWidth(iconWidth);
    m_titleBar->updateWindow();
    // Each run schedules its own mask update; these delayed calls are not merged the way
    // startUpdate's are.
    QTimer::singleShot(kMaskDelayMs, this, &QGoodCentralWidget::updateWindowMask);
}

// Gives the mouse-taking area of the left title-bar widget, in title-bar coordinates, and counts
// it only while it sits inside the title bar. A transparent left widget is itself skipped, but its
// descendants are still checked one by one.
QRegion QGoodCentralWidget::leftRegion() const
{
    QWidget *left = m_leftWidget;
    QRegion region;
    if (!left || !m_titleBar->isAncestorOf(left))
        return region;
    QList<QWidget *> candidates;
    if (!m_leftTransparent)
        candidates << left;
    candidates += left->findChildren<QWidget *>();
    for (QWidget *c : qAsConst(candidates)) {
        if (c->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        // A masked widget adds its mask, moved to the widget's origin in the bar.
        const QPoint origin = c->mapTo(m_titleBar, QPoint(0, 0));
        if (!c->mask().isEmpty()) {
            region += c->mask().translated(origin);
            continue;
        }
        // Plain containers and splitters take no clicks of their own.
        if (qstrcmp(c->metaObject()->className(), "QWidget") == 0 ||
            !c->isVisibleTo(m_titleBar) || qobject_cast<QSplitter *>(c))
            continue;
        // The rectangle is cut to the left widget's width, measured from the child's own origin. A
        // 300-wide child at x = 40 in a 200-wide left widget adds x 40 to 239.
        QRect r(origin, c->size());
        if (r.width() > left->width())
            r.setWidth(left->width());
        region += r;
    }
    return region;
}

// Does the same walk for the centre and right widgets, with no class or visibility filter. A
// rectangle is the candidate's geometry in its parent's coordinates, moved by the container's
// position; a mask is moved by the container's position alone. A null widget or container gives an
// empty region.
QRegion QGoodCentralWidget::sideRegion(QWidget *titleBarWidget, bool transparent,
                                       QWidget *container) const
{
    QRegion region;
    if (!titleBarWidget || !container)
        return region;
    QList<QWidget *> candidates;
    if (!transparent)
        candidates << titleBarWidget;
    candidates += titleBarWidget->findChildren<QWidget *>();
    const QPoint offset = container->pos();
    for (QWidget *c : qAsConst(candidates)) {
        if (c->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        if (!c->mask().isEmpty()) {
            region += c->mask().translated(offset);
            continue;
        }
        QRect g = c->geometry();
        if (g.width() > titleBarWidget->width())
            g.setWidth(titleBarWidget->width());
        region += g.translated(offset);
    }
    return region;
}

void QGoodCentralWidget::updateWindowMask()
{
    QGoodWindow *window = m_window;
    // Full screen is excluded too; the bar is hidden there, and the window's previous title-bar
    // data stays as it was.
    if (!window || !window->isVisible() || window->isMinimized() || window->isFullScreen())
        return;
    // A title bar switched off reports height 0 to the window.
    window->setTitleBarHeight(m_titleBarVisible ? m_titleBar->height() : 0);

    QRegion mask = m_titleBarMask;
    mask += leftRegion();
    mask += sideRegion(m_centerWidget, m_centerTransparent, m_titleBar->centerContainer());
    mask += sideRegion(m_rightWidget, m_rightTransparent, m_titleBar->rightContainer());
    window->setTitleBarMask(mask);

    // Hidden buttons keep the empty masks that setCaptionButtonsVisible(false) gave the window.
    if (m_captionButtonsVisible)
        updateButtonMasks();
    emit windowMaskUpdated();
}

void QGoodCentralWidget::updateButtonMasks()
{
    // Called only from updateWindowMask after its window check, so window is not null here.
    QGoodWindow *window = m_window;
    // Against the right edge, each keeping its own width, top and bottom.
    const int w = m_titleBar->width();
    const QRect closeR = m_titleBar->closeButtonRect();
    const QRect maxR = m_titleBar->maximizeButtonRect();
    const QRect minR = m_titleBar->minimizeButtonRect();
    // With w = 800 and 46-wide buttons: close spans 754–799, maximize 708–753 and minimize
    // 662–707.
    const QRect close(w - closeR.width(), closeR.top(), closeR.width(), closeR.height());
    const QRect max(close.left() - maxR.width(), maxR.top(), maxR.width(), maxR.height());
    const QRect min(max.left() - minR.width(), minR.top(), minR.width(), minR.height());
    window->setMinimizeMask(QRegion(min));
    window->setMaximizeMask(QRegion(max));
    window->setCloseMask(QRegion(close));
}

bool QGoodCentralWidget::event(QEvent *event)
{
    // Each show re-runs applyCaptionButtonsType and, through it, schedules an update.
    if (event->type() == QEvent::Show)
        applyCaptionButtonsType();
    return QWidget::event(event);
}

bool QGoodCentralWidget::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (m_window.is(watched)) {
        if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::WindowActivate ||
            type == QEvent::WindowDeactivate || type == QEvent::WindowStateChange)
            startUpdate();
    } else if (watched == m_titleBar) {
        if (type == QEvent::Resize || type == QEvent::Show)
            startUpdate();
    }
    // The filter never consumes an event; it only restarts the update timer.
    return QWidget::eventFilter(watched, event);
}

int QGoodCentralWidget::runFramedDialog(QDialog *dialog, QGoodWindow *parentWindow,
                                        QGoodCentralWidget *templateHost, QWidget *leftWidget,
                                        QWidget *rightWidget, bool titleVisible,
                                        bool nativeButtons)
{
    // A refused run would leave the new window behind.
    if (!dialog || !parentWindow || QGoodDialog::isRunning())
        return 0;
    // Clearing the flags makes the dialog a plain widget, so it sits inside the host instead of
    // opening its own window.
    dialog->setWindowFlags(Qt::WindowFlags());
    auto *window = new QGoodWindow(parentWindow, QGoodWindow::isSystemThemeDark()
                                                     ? QColor(Qt::black)
                                                     : QColor(Qt::white));
    window->resize(dialog->size());
    // The window is deleted after it closes, and its children go with it unless they were
    // reparented first.
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto *host = new QGoodCentralWidget(window);
    host->setCentralWidget(dialog);
    // Null left or right widgets are passed on as they are, clearing those slots.
    host->setLeftTitleBarWidget(leftWidget, false);
    host->setRightTitleBarWidget(rightWidget, false);
    if (templateHost) {
        // Applying the copied type also resets the host's icon visibility; the setIconVisibility
        // call below sets it again.
        host->m_captionButtonsType = templateHost->m_captionButtonsType;
        host->applyCaptionButtonsType();
        const QColor color = templateHost->m_titleBarColor;
        // A transparent colour marks a unified template and is not copied. The host is never
        // unified here, since its constructor lays it out in a column.
        if (color != QColor(Qt::transparent) && !host->m_unified) {
            host->m_titleBarColor = color;
            host->m_titleBar->setTitleBarColor(color);
            host->m_titleBar->setTheme();
        }
        host->setActiveBorderColor(templateHost->m_activeBorderColor);
        host->startUpdate();
        host->setTitleAlignment(templateHost->titleAlignment());
    }
    host->setTitleVisible(titleVisible);
    host->setIconVisibility(nativeButtons ? IconBesideTitle : IconHidden);
    window->setCentralWidget(host);
    return QGoodWindow::execDialog(dialog, window, parentWindow);
}
