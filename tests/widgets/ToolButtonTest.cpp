// Tool buttons and status labels driven as a user would.
#include "TabTestSupport.h"
#include "widgets/RStatusLabel.h"
#include "widgets/RStyleOptions.h"
#include "widgets/RToolButton.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tabtest;

TEST(ToolButton, CloseCrossTakesWindowTextUntilAMarkColourIsSet)
{
    RToolButton button;
    button.closeCross = 1;
    button.resize(24, 24);
    // The cross is centred at ((0 + 23) / 2 + 1, (0 + 23) / 2).
    const QPoint centre(12, 11);
    // With no mark colour set, the cross at the centre pixel takes the palette's WindowText;
    // SetMarkColor then overrides that colour for the same pixel.
    EXPECT_EQ(Grab(button).pixelColor(centre), button.palette().color(QPalette::WindowText));
    button.SetMarkColor(Qt::red);
    EXPECT_EQ(Grab(button).pixelColor(centre), QColor(Qt::red));
    // Beyond the cross's arms the button shows no mark.
    EXPECT_NE(Grab(button).pixelColor(2, 11), QColor(Qt::red));
}

// With transparent cleared, the corner pixel (1, 1) must show the Window colour set on the
// button's own palette, (10, 200, 30), rather than what the parent would show through.
TEST(ToolButton, OpaqueButtonShowsTheWindowColourBehindItsPanel)
{
    QWidget parent;
    QPalette pal = parent.palette();
    pal.setColor(QPalette::Window, QColor(10, 200, 30));
    auto *button = new RToolButton(&parent);
    button->setPalette(pal);
    button->setAutoRaise(true);
    button->transparent = 0;
    button->setGeometry(0, 0, 30, 30);
    EXPECT_EQ(Grab(*button).pixelColor(1, 1), QColor(10, 200, 30));
}

TEST(ToolButton, RightClickOnlyAsksForAContextMenuAtTheGlobalPosition)
{
    RToolButton button;
    button.resize(30, 30);
    // The button sits away from the origin so its global and local positions differ, which lets
    // the check below tell a mapped point from the raw click point.
    button.move(200, 100);
    button.show();
    // A right click must reach only the context-menu signal, once; with pressed and clicked both
    // at zero, the button's own action never fires on it.
    QSignalSpy menu(&button, &QWidget::customContextMenuRequested);
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QSignalSpy pressed(&button, &QAbstractButton::pressed);
    QTest::mouseClick(&button, Qt::RightButton, Qt::NoModifier, QPoint(5, 6));
    ASSERT_EQ(menu.count(), 1);
    // The signal carries the click mapped to global coordinates, not the widget-local point that
    // Qt's own context-menu requests send.
    EXPECT_EQ(menu.at(0).at(0).toPoint(), button.mapToGlobal(QPoint(5, 6)));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(pressed.count(), 0);
}

TEST(ToolButton, ActOnPressGivesPressedWithoutClick)
{
    RToolButton button;
    // With actOnPress set, the press alone emits pressed, the button is not left down, and the
    // release that follows emits no clicked, so one press acts once.
    button.actOnPress = 1;
    button.resize(30, 30);
    button.show();
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QSignalSpy pressed(&button, &QAbstractButton::pressed);
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_FALSE(button.isDown());
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(clicked.count(), 0);

    // A double-click repeats the press only when asked to.
    QSignalSpy doubled(&button, &RToolButton::doubleClicked);
    QTest::mouseDClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(doubled.count(), 1);
    // Read after the first double-click, so the comparison counts only what the second one adds
    // once doubleClickPresses is set.
    const int before = pressed.count();
    button.doubleClickPresses = 1;
    QTest::mouseDClick(&button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(pressed.count(), before + 1);
}

TEST(ToolButton, PopupButtonReportsPressesOnItsMenuPart)
{
    RToolButtonPopup button;
    QMenu menu;
    menu.addAction(QStringLiteral("one"));
    button.setMenu(&menu);
    button.setPopupMode(QToolButton::MenuButtonPopup);
    button.resize(60, 24);
    button.show();
    QSignalSpy popup(&button, &RToolButtonPopup::popup);
    // x 56 on a 60-wide MenuButtonPopup button falls in the arrow part at the right edge; the
    // press emits popup while the menu itself stays hidden.
    QTest::mousePress(&button, Qt::LeftButton, Qt::NoModifier, QPoint(56, 12));
    EXPECT_EQ(popup.count(), 1);
    EXPECT_FALSE(menu.isVisible());
    QTest::mouseRelease(&button, Qt::LeftButton, Qt::NoModifier, QPoint(56, 12));
}

TEST(ToolButton, ExtendedOptionIsNotReadFromASlicedCopy)
{
    RStyleOptionToolButton option;
    option.alternateArrow = 1;
    // FromOption returns the pointer only for an option that is an RStyleOptionToolButton in full;
    // a plain QStyleOptionToolButton or QStyleOption copied from one yields null, while a copy
    // made as the extended type keeps alternateArrow.
    EXPECT_EQ(RStyleOptionToolButton::FromOption(&option), &option);
    // Styles copy options by value into the standard type, which carries
    // no extra fields and must not be read as if it did.
    const QStyleOptionToolButton copy = option;
    EXPECT_EQ(RStyleOptionToolButton::FromOption(&copy), nullptr);
    const QStyleOption base = option;
    EXPECT_EQ(RStyleOptionToolButton::FromOption(&base), nullptr);
    const RStyleOptionToolButton full(option);
    ASSERT_NE(RStyleOptionToolButton::FromOption(&full), nullptr);
    EXPECT_EQ(RStyleOptionToolButton::FromOption(&full)->alternateArrow, 1);

    // Tab options follow the same rule: the extended object comes back, its sliced copy gives
    // null.
    RStyleOptionTab tab;
    const QStyleOptionTab plainTab = tab;
    EXPECT_EQ(RStyleOptionTab::FromOption(&tab), &tab);
    EXPECT_EQ(RStyleOptionTab::FromOption(&plainTab), nullptr);
}

TEST(StatusLabel, ClicksAndHoverStopAtTheRightReserve)
{
    RStatusLabel label;
    // With width 100 and rightReserve 18 the clickable part is x 0 to 81 (100 - 18 = 82 columns),
    // so the clicks at 0 and 81 count and those at 82 and 99 do not.
    label.rightReserve = 18;
    label.resize(100, 20);
    label.show();
    QSignalSpy clicked(&label, &RStatusLabel::clicked);
    QSignalSpy right(&label, &RStatusLabel::rightClicked);
    for (int x : {0, 81})
        QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    EXPECT_EQ(clicked.count(), 2);
    for (int x : {82, 99})
        QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    EXPECT_EQ(clicked.count(), 2);
    QTest::mouseClick(&label, Qt::RightButton, Qt::NoModifier, QPoint(90, 10));
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right.at(0).at(0).toPoint(), label.mapToGlobal(QPoint(90, 10)));

    // The hover fill ends at x 80, and it wins over the warning highlight.
    label.SetHighlighted(1);
    label.SetHovered(1);
    const QImage image = Grab(label);
    const QColor hover = ColorToQColor(label.hoverBackground);
    // A click at x 81 still counts, yet the hover fill stops one column earlier.
    EXPECT_EQ(image.pixelColor(80, 10), hover);
    EXPECT_NE(image.pixelColor(81, 10), hover);
    EXPECT_NE(image.pixelColor(40, 10), ColorToQColor(label.highlightBackground));
}

TEST(StatusLabel, HoverFollowsTheClickablePart)
{
    RStatusLabel label;
    label.rightReserve = 18;
    // SetHoverEnabled sets WA_Hover so Qt delivers hover events; they are sent directly below, so
    // no real pointer movement is needed.
    label.SetHoverEnabled(1);
    EXPECT_TRUE(label.testAttribute(Qt::WA_Hover));
    label.resize(100, 20);
    QHoverEvent over(QEvent::HoverMove, QPointF(50, 5), QPointF(50, 5), QPointF(-1, -1));
    QApplication::sendEvent(&label, &over);
    EXPECT_EQ(label.hovered, 1);
    // A move into the reserve at x 90 clears hovered, matching where clicks stop counting.
    QHoverEvent reserve(QEvent::HoverMove, QPointF(90, 5), QPointF(90, 5), QPointF(50, 5));
    QApplication::sendEvent(&label, &reserve);
    EXPECT_EQ(label.hovered, 0);
}

TEST(StatusLabel, SecondClickWhileTheMenuIsOpenOnlyClosesIt)
{
    RStatusLabel label;
    QMenu menu;
    menu.addAction(QStringLiteral("Hex"));
    label.menu = &menu;
    label.resize(100, 20);
    label.move(300, 400);
    label.show();
    // A popup still open from earlier work would take the click, and the
    // window system's late reports of earlier windows would close the menu.
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    QCoreApplication::processEvents();
    QSignalSpy shown(&label, &RStatusLabel::aboutToShow);
    bool pressedWhileOpen = false;
    // The timer fires while the open menu runs its loop; it records that the menu is visible and
    // sends a press at the label's spot, expressed in the menu's coordinates, as a second real
    // click would reach the open popup.
    QTimer::singleShot(50, &menu, [&] {
        pressedWhileOpen = menu.isVisible();
        const QPoint global = label.mapToGlobal(QPoint(10, 10));
        QMouseEvent press(QEvent::MouseButtonPress, menu.mapFromGlobal(global), global, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&menu, &press);
    });
    // Runs the menu's own loop until the press closes it.
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(pressedWhileOpen);
    // Exactly one aboutToShow means the second click only closed the menu and did not open it
    // again.
    EXPECT_EQ(shown.count(), 1);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(label.hovered, 0);
}
