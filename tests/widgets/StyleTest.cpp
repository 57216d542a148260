// The application style's themed elements, drawn through the style into
// images as the widgets would draw them.
#include "TabTestSupport.h"
#include "syntax/RTheme.h"
#include "widgets/RStyle.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QStyleOption>
#include <QTableView>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace tabtest;

namespace {

// The canvas is filled white so untouched pixels compare equal to Qt::white in the counts below.
QImage Canvas(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

int CountColour(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == colour;
    return n;
}

// Scans column by column so the first match found has the smallest x; returns -1 when the colour
// is absent.
int LeftmostColumnWith(const QImage &image, const QColor &colour)
{
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == colour)
                return x;
    return -1;
}

template <class Draw>
QImage Paint(int w, int h, Draw draw)
{
    QImage image = Canvas(w, h);
    QPainter painter(&image);
    draw(painter);
    // Ends the painter before returning, so it no longer holds the image that is handed back.
    painter.end();
    return image;
}

class StyleTest : public ::testing::Test
{
protected:
    RStyle style;
    ThemeGuard guard;
    // theme is bound from guard and so depends on guard being declared before it.
    RTheme &theme = guard.theme();
};

} // namespace

TEST_F(StyleTest, TableFocusFrameIsSolidInSlot142OrDottedWhenItInherits)
{
    QTableView table;
    QListView list;
    QStyleOptionFocusRect option;
    option.rect = QRect(2, 2, 20, 10);
    option.state = QStyle::State_HasFocus | QStyle::State_Enabled;
    option.palette.setColor(QPalette::Window, Qt::white);
    // Slot values carry red in the low byte, which is why 0x0000FF is compared with QColor(255, 0,
    // 0).
    theme.SetSlot(142, 0x0000FF); // red
    const QColor red(255, 0, 0);

    const QImage solid = Paint(30, 20, [&](QPainter &p) {
        style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, &table);
    });
    // The 20 by 10 rectangle at (2, 2) has its edges at x 2 and 21 and y 2 and 11; corners and
    // midpoints of all four sides are checked.
    for (QPoint edge : {QPoint(2, 2), QPoint(21, 2), QPoint(2, 11), QPoint(21, 11), QPoint(10, 2),
                        QPoint(10, 11), QPoint(2, 6), QPoint(21, 6)})
        EXPECT_EQ(solid.pixelColor(edge), red) << edge.x() << "," << edge.y();
    EXPECT_EQ(solid.pixelColor(10, 6), QColor(Qt::white));
    // The solid frame is exactly the border: two rows of 20 plus two columns of 10 - 2 = 8, or 56
    // pixels.
    EXPECT_EQ(CountColour(solid, red), 2 * 20 + 2 * 8);

    // Slot value -1 switches to a dotted frame in the inverse of the white window colour. Fewer
    // pixels than the solid 56 turn black, but more than 10.
    theme.SetSlot(142, -1);
    const QImage dotted = Paint(30, 20, [&](QPainter &p) {
        style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, &table);
    });
    // Every other pixel of the top edge in the inverse of white.
    const int black = CountColour(dotted, Qt::black);
    EXPECT_GT(black, 10);
    EXPECT_LT(black, 2 * 20 + 2 * 8);
    EXPECT_EQ(dotted.pixelColor(10, 6), QColor(Qt::white));

    // Other views keep the base style's frame.
    theme.SetSlot(142, 0x0000FF);
    const QImage other = Paint(30, 20, [&](QPainter &p) {
        style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, &list);
    });
    // The themed frame applies only to table views; for a QListView no red pixel appears.
    EXPECT_EQ(CountColour(other, red), 0);
}

TEST_F(StyleTest, OnlyTheTabBarScrollButtonsGetTheThemedPalette)
{
    QToolButton scroll, other;
    // Only the exact object name takes the themed palette: "ScrollRight" is not enough.
    scroll.setObjectName(QStringLiteral("ScrollRightButton"));
    other.setObjectName(QStringLiteral("ScrollRight"));
    theme.SetSlot(206, 0x123456);
    theme.SetSlot(207, 0x654321);
    style.polish(&scroll);
    style.polish(&other);
    // Slot 206 becomes the active ButtonText and slot 207 the inactive Button colour.
    EXPECT_EQ(scroll.palette().color(QPalette::Active, QPalette::ButtonText), theme.GetColor(206));
    EXPECT_EQ(scroll.palette().color(QPalette::Inactive, QPalette::Button), theme.GetColor(207));
    EXPECT_NE(other.palette().color(QPalette::Active, QPalette::ButtonText), theme.GetColor(206));
}

TEST_F(StyleTest, WideHeaderLabelsGoLeftWithAnIndentNarrowOnesCentre)
{
    QHeaderView header(Qt::Horizontal);
    theme.flags &= ~RTheme::FlagNativeDialogs;
    theme.SetSlot(137, 0x0000FF);
    const QColor pen(255, 0, 0);
    auto leftEdge = [&](int width) {
        QStyleOptionHeader option;
        option.rect = QRect(0, 0, width, 24);
        option.text = QStringLiteral("WW");
        option.state = QStyle::State_Enabled;
        const QImage image = Paint(width, 24, [&](QPainter &p) {
            style.drawControl(QStyle::CE_HeaderLabel, &option, &p, &header);
        });
        return LeftmostColumnWith(image, pen);
    };
    // "WW" in a 500-wide section is centred, its left edge between 230 and 250. One pixel wider,
    // at 501, the label moves to the left with an indent of 20 to 25 pixels.
    const int centred = leftEdge(500);
    EXPECT_GT(centred, 230);
    EXPECT_LT(centred, 250);
    const int left = leftEdge(501);
    EXPECT_GE(left, 20);
    EXPECT_LT(left, 26);
}

TEST_F(StyleTest, RoundedHeadersRoundOnlyTheOuterTopCorners)
{
    QHeaderView header(Qt::Horizontal);
    theme.flags &= ~RTheme::FlagNativeDialogs;
    theme.styleFlags |= RTheme::StyleRoundedHeaders;
    theme.SetSlot(138, 0x00FF00);
    theme.SetSlot(139, 0xFF0000);
    const QColor section = theme.GetColor(138);
    const QColor line = theme.GetColor(139);
    auto draw = [&](QStyleOptionHeader::SectionPosition position) {
        QStyleOptionHeader option;
        option.rect = QRect(0, 0, 40, 20);
        option.position = position;
        option.state = QStyle::State_Enabled;
        return Paint(40, 20, [&](QPainter &p) {
            style.drawControl(QStyle::CE_HeaderSection, &option, &p, &header);
        });
    };
    // Column 39 is the separating strip, so 38 is the section's last column. The first section
    // loses only its top-left corner; its bottom-left at (0, 18) stays filled.
    const QImage first = draw(QStyleOptionHeader::Beginning);
    EXPECT_NE(first.pixelColor(0, 0), section);
    EXPECT_EQ(first.pixelColor(38, 0), section);
    EXPECT_EQ(first.pixelColor(0, 18), section);
    EXPECT_EQ(first.pixelColor(39, 10), line); // the separating strip
    // A middle section keeps both top corners square.
    const QImage middle = draw(QStyleOptionHeader::Middle);
    EXPECT_EQ(middle.pixelColor(0, 0), section);
    EXPECT_EQ(middle.pixelColor(38, 0), section);
    // The last section rounds only its top-right corner.
    const QImage last = draw(QStyleOptionHeader::End);
    EXPECT_EQ(last.pixelColor(0, 0), section);
    EXPECT_NE(last.pixelColor(38, 0), section);
}

TEST_F(StyleTest, ToolPanelFollowsTheStateSlotsAndSkipsAnInheritingFill)
{
    theme.flags &= ~RTheme::FlagNativeToolButtons;
    QStyleOption option;
    option.rect = QRect(0, 0, 30, 30);
    option.state = QStyle::State_Enabled | QStyle::State_On;
    theme.SetSlot(151, 0x0000FF);
    theme.SetSlot(159, 255);
    // With the panel On, slot 151 fills its centre.
    const QImage drawn = Paint(30, 30, [&](QPainter &p) {
        style.drawPrimitive(QStyle::PE_PanelButtonTool, &option, &p, nullptr);
    });
    EXPECT_EQ(drawn.pixelColor(15, 15), QColor(255, 0, 0));
    // Slot value -1 draws no fill, leaving all 900 pixels white.
    theme.SetSlot(151, -1);
    const QImage none = Paint(30, 30, [&](QPainter &p) {
        style.drawPrimitive(QStyle::PE_PanelButtonTool, &option, &p, nullptr);
    });
    EXPECT_EQ(CountColour(none, Qt::white), 30 * 30);
}

TEST_F(StyleTest, GroupBoxesAndToolButtonsGoToTheBaseStyleWithTheirNativeFlags)
{
    QGroupBox box(QStringLiteral("Group"));
    box.resize(120, 60);
    QStyleOptionGroupBox groupOption;
    groupOption.initFrom(&box);
    groupOption.text = box.title();
    groupOption.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    theme.flags &= ~(RTheme::FlagNativeGroupBoxes | RTheme::FlagNativeToolButtons);
    theme.SetSlot(321, 0x00FF00);

    QToolButton button;
    button.setAutoRaise(true);
    button.resize(30, 30);
    QStyleOptionToolButton toolOption;
    toolOption.initFrom(&button);
    toolOption.state |= QStyle::State_On | QStyle::State_AutoRaise;
    toolOption.subControls = QStyle::SC_ToolButton;
    theme.SetSlot(151, 0x0000FF);
    theme.SetSlot(159, 255);

    // Draws the same group box and auto-raised tool button through whichever style is passed, so
    // the themed and base outputs can be compared image for image.
    auto draw = [&](const QStyle &s) {
        return std::make_pair(Paint(120, 60, [&](QPainter &p) {
                                  s.drawComplexControl(QStyle::CC_GroupBox, &groupOption, &p, &box);
                              }),
                              Paint(30, 30, [&](QPainter &p) {
                                  s.drawComplexControl(QStyle::CC_ToolButton, &toolOption, &p, &button);
                              }));
    };
    const auto themed = draw(style);
    // With both native flags cleared, the group box draws more than 100 pixels in slot 321's
    // green, and the tool button centre takes slot 151's red.
    EXPECT_GT(CountColour(themed.first, QColor(0, 255, 0)), 100);
    EXPECT_EQ(themed.second.pixelColor(15, 15), QColor(255, 0, 0));

    // With the flags set, both images must match the base style's exactly, without the themed
    // green.
    theme.flags |= RTheme::FlagNativeGroupBoxes | RTheme::FlagNativeToolButtons;
    const auto plain = draw(style);
    const auto base = draw(*style.baseStyle());
    EXPECT_EQ(plain.first, base.first);
    EXPECT_EQ(plain.second, base.second);
    EXPECT_EQ(CountColour(plain.first, QColor(0, 255, 0)), 0);
}

TEST_F(StyleTest, TableGridTakesSlot141AndStatusItemsHaveNoFrame)
{
    theme.SetSlot(141, 0x112233);
    QStyleOption option;
    // The grid line hint returns the QRgb of slot 141, read back through QColor::fromRgba.
    EXPECT_EQ(QColor::fromRgba(uint(style.styleHint(QStyle::SH_Table_GridLineColor, &option))),
              theme.GetColor(141));
    const QImage image = Paint(20, 20, [&](QPainter &p) {
        option.rect = QRect(0, 0, 20, 20);
        style.drawPrimitive(QStyle::PE_FrameStatusBarItem, &option, &p, nullptr);
    });
    // A status bar item frame leaves all 400 pixels of the 20 by 20 canvas white.
    EXPECT_EQ(CountColour(image, Qt::white), 400);
}

TEST_F(StyleTest, ToolBarExtensionIconComesInThreeSizes)
{
    const QIcon icon = style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(8, 8), QSize(16, 16), QSize(32, 32)}));
}
