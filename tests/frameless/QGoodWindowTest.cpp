// The frameless window itself: title-bar band, flags filter, defaults, the
// caption-button leave, the Linux stand-ins for the native side, and the
// delivery of a changed desktop appearance.
#include "FramelessTestUtil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWindow>

using namespace framelesstest;

TEST(QGoodWindow, TitleBarRectKeepsTheBandWhetherMaximizedOrNot)
{
    QGoodWindow window;
    window.resize(800, 400);
    window.setTitleBarHeight(36);
    // The rectangle is in window coordinates, full width by the band height, even before the
    // window is shown.
    EXPECT_EQ(window.titleBarRect(), QRect(0, 0, 800, 36));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.showMaximized();
    QTRY_VERIFY(window.isMaximized());
    // The offscreen screen is 800 pixels wide, so the maximized width stays.
    ASSERT_EQ(window.width(), 800);
    // Maximizing neither shifts nor shrinks the band.
    EXPECT_EQ(window.titleBarRect(), QRect(0, 0, 800, 36));
}

TEST(QGoodWindow, AWindowUnderAWidgetNotYetShownLeavesTheOtherWidgetsAlien)
{
    // As a floating tab-group window made under the main window's content
    // before the frame shows: native windows in the frame would take the
    // pointer from the window manager's moves and resizes.
    QGoodWindow frame;
    auto *content = new QWidget;
    auto *inner = new QWidget(content);
    auto *sibling = new QWidget;
    auto *column = new QVBoxLayout;
    auto *holder = new QWidget;
    holder->setLayout(column);
    column->addWidget(content);
    column->addWidget(sibling);
    frame.setCentralWidget(holder);
    // The floating window gets a native handle at once while staying a child widget of content.
    auto *floating = new QGoodWindow(content);
    EXPECT_NE(floating->windowHandle(), nullptr);
    EXPECT_EQ(floating->parentWidget(), content);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // After the frame shows, none of its widgets has a native window: the attribute is unset and
    // no window id exists.
    for (QWidget *w : {holder, content, inner, sibling}) {
        EXPECT_FALSE(w->testAttribute(Qt::WA_NativeWindow)) << w;
        EXPECT_EQ(w->internalWinId(), WId(0)) << w;
    }
}

TEST(QGoodWindow, FlagsFilterAppliesOnlyTheStayOnTopHint)
{
    QGoodWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const Qt::WindowFlags base = window.windowFlags();
    // The frameless, minimize and maximize hints are there without being asked for.
    EXPECT_TRUE(base & Qt::FramelessWindowHint);
    EXPECT_TRUE(base & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(base & Qt::WindowMaximizeButtonHint);

    window.setWindowFlags(base | Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible()) << "a shown window stays shown";
    window.setWindowFlags(window.windowFlags() & ~Qt::WindowStaysOnTopHint);
    // Removing the hint gives back exactly the first flags.
    EXPECT_EQ(window.windowFlags(), base);

    window.setWindowFlags(base | Qt::WindowDoesNotAcceptFocus);
    window.setWindowFlags((base & ~Qt::FramelessWindowHint) | Qt::WindowStaysOnTopHint);
    // After these two requests the flags still equal base: focus refusal was not applied, and
    // neither was the request that dropped the frameless hint while asking for stay-on-top.
    EXPECT_EQ(window.windowFlags(), base);
}

TEST(QGoodWindow, DefaultTitleAndIconReachTitleBarsConnectedLater)
{
    QGoodWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Orvo Editor"));
    EXPECT_FALSE(window.windowIcon().isNull());
    // The spies connect after construction, yet each signal still arrives once, so the window
    // emits them later; QTRY waits for that, and it is how title bars connected afterwards still
    // learn the title and icon.
    QSignalSpy titles(&window, &QWidget::windowTitleChanged);
    QSignalSpy icons(&window, &QWidget::windowIconChanged);
    QTRY_COMPARE(titles.count(), 1);
    EXPECT_EQ(titles.at(0).at(0).toString(), QStringLiteral("Orvo Editor"));
    QTRY_COMPARE(icons.count(), 1);
}

TEST(QGoodWindow, LeaveOverTheCloseButtonEmitsCloseLeftOnce)
{
    BareWindow bare;
    ASSERT_TRUE(bare.show());
    QSignalSpy spy(&bare.window, &QGoodWindow::captionButtonStateChanged);
    // (770,18) lies in BareWindow's close mask.
    QTest::mouseMove(bare.content, QPoint(770, 18));
    ASSERT_EQ(States(spy), QList<int>{QGoodWindow::CloseEntered});
    spy.clear();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&bare.window, &leave);
    // The second Leave finds no hovered button and emits nothing.
    QApplication::sendEvent(&bare.window, &leave);
    EXPECT_EQ(States(spy), QList<int>{QGoodWindow::CloseLeft});
}

TEST(QGoodWindow, NoNativeCaptionButtonsOnThisPlatform)
{
    QGoodWindow window;
    QSignalSpy spy(&window, &QGoodWindow::captionButtonsVisibilityChangedOnMacOS);
    // On this platform the call has no native effect: visibility stays false and the rectangle
    // empty, though the signal is still emitted once.
    window.setNativeCaptionButtonsVisibleOnMac(true);
    EXPECT_FALSE(window.isNativeCaptionButtonsVisibleOnMac());
    EXPECT_TRUE(window.titleBarButtonsRectOnMacOS().isEmpty());
    EXPECT_EQ(spy.count(), 1);
    window.setNativeDarkModeEnabledOnWindows(true);
    // Dark mode for the Windows side stays off as well.
    EXPECT_FALSE(window.isNativeDarkModeEnabledOnWindows());
    // The opacity lives on the native window.
    window.setWindowOpacity(0.5);
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_DOUBLE_EQ(window.windowHandle()->opacity(), 0.5);
    EXPECT_DOUBLE_EQ(window.windowOpacity(), 0.5);
}

TEST(QGoodWindow, AChangedAppearanceReachesEveryLiveWindowOnce)
{
    EnvGuard theme("ORVO_SYSTEM_THEME", "light");
    QGoodWindow first, second;
    QSignalSpy a(&first, &QGoodWindow::systemThemeChanged);
    QSignalSpy b(&second, &QGoodWindow::systemThemeChanged);
    // Switched to dark only after both windows exist, so each ThemeChange sees a new appearance;
    // although both windows get an event, each emits exactly once.
    qputenv("ORVO_SYSTEM_THEME", "dark");
    QEvent change(QEvent::ThemeChange);
    QApplication::sendEvent(&first, &change);
    QApplication::sendEvent(&second, &change);
    QTRY_COMPARE(a.count(), 1);
    QTRY_COMPARE(b.count(), 1);
    // The same appearance again changes nothing.
    QApplication::sendEvent(&first, &change);
    // Resending with the appearance unchanged emits nothing on either window; the short wait gives
    // a late emission time to show.
    QTest::qWait(20);
    EXPECT_EQ(a.count(), 1);
    EXPECT_EQ(b.count(), 1);
    // The answer follows the variable, which now says dark.
    EXPECT_TRUE(QGoodWindow::isSystemThemeDark());
}

TEST(QGoodWindow, TilingManagersAreRecognisedByName)
{
    const struct
    {
        const char *desktop;
        bool tiling;
    } cases[] = {{"i3", true}, {"sway", true}, {"bspwm", true}, {"GNOME", false},
                 {"KDE", false}, {"", false}, {nullptr, false}};
    // Only the tiling managers' names count; GNOME, KDE, an empty value and an absent value do
    // not, and the null case is labelled unset in failure output.
    for (const auto &c : cases) {
        EnvGuard env("XDG_CURRENT_DESKTOP", c.desktop ? QByteArray(c.desktop) : QByteArray());
        EXPECT_EQ(QGoodWindow::isTilingWindowManager(), c.tiling) << (c.desktop ? c.desktop : "unset");
    }
}

TEST(QGoodWindow, UnderATilingManagerTheManagersFrameStays)
{
    EnvGuard env("XDG_CURRENT_DESKTOP", "sway");
    Frame frame;
    // Under such a manager the window keeps the manager's frame and the host gets no caption
    // buttons.
    EXPECT_FALSE(frame.window->isFrameless());
    EXPECT_FALSE(frame.window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(frame.host->captionButtonsType(), QGoodCentralWidget::NoCaptionButtons);
    auto *tab = new QWidget;
    frame.host->setLeftTitleBarWidget(tab);
    ASSERT_TRUE(frame.showAndSettle());
    EXPECT_TRUE(frame.bar()->captionButtonContainer()->isHidden());
    // Without buttons the close mask stays empty, while widgets placed in the bar still show.
    EXPECT_TRUE(frame.window->closeMask().isEmpty());
    EXPECT_TRUE(frame.bar()->leftContainer()->isVisible()) << "title-bar widgets stay";
    // The manager resizes: no inner border.
    EXPECT_EQ(frame.window->hitTest(frame.window->mapToGlobal(QPoint(799, 200)).x(),
                                    frame.window->mapToGlobal(QPoint(799, 200)).y()),
              QGoodWindow::HitClient);
}

TEST(QGoodWindow, WithoutOtherHintsThePaletteDecides)
{
    // Clearing these variables takes away the other hints, so only the palette's window colour
    // decides.
    EnvGuard theme("ORVO_SYSTEM_THEME", QByteArray());
    EnvGuard gtk("GTK_THEME", QByteArray());
    EnvGuard bus("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QApplication::setPalette(dark);
    // A window colour of (30,30,30) reads as dark.
    EXPECT_TRUE(QGoodWindow::isSystemThemeDark());
    // Restoring the palette also keeps the dark one from reaching later tests; the default palette
    // is expected to read as light.
    QApplication::setPalette(saved);
    EXPECT_FALSE(QGoodWindow::isSystemThemeDark());
}

TEST(QGoodWindow, MessageBoxesOfTheWindowAreApplicationModal)
{
    QGoodWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Box"),
                                QStringLiteral("Text"), QMessageBox::Ok, &window);
    // Asked for non-modal before being shown, the box is still application-modal once shown under
    // the frameless window.
    box->setWindowModality(Qt::NonModal);
    box->show();
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    box->hide();
    delete box;
}
