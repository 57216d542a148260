// The macOS style, installed on the widgets of each test.
#include "TabTestSupport.h"
#include "syntax/RTheme.h"
#include "widgets/RStyleMac.h"

#include <QDialog>
#include <QDockWidget>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOption>
#include <gtest/gtest.h>

using namespace tabtest;

namespace {

// Records the focus frames drawn through it.
class RecordingMacStyle : public RStyleMac
{
public:
    // Counts each CE_FocusFrame request, then forwards every element to RStyleMac, so drawing
    // itself is unchanged.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override
    {
        if (element == CE_FocusFrame)
            ++focusFrames;
        RStyleMac::drawControl(element, option, painter, widget);
    }
    // This is mutable because drawControl is const.
    mutable int focusFrames = 0;
};

class StyleMacTest : public ::testing::Test
{
protected:
    StyleMacTest()
    {
        // Clearing the three native flags makes the style draw its themed elements, which the
        // tests find by the slot colours set below.
        theme.flags &= ~(RTheme::FlagNativeDialogs | RTheme::FlagNativeScrollBars |
                         RTheme::FlagNativeToolButtons);
        theme.SetSlot(207, 0x00FF00); // button fill
        theme.SetSlot(208, 0x0000FF); // button border
        theme.SetSlot(172, 0xFF0000); // scroll bar background
        theme.SetSlot(179, 0x00FFFF); // thumb
    }
    // Members are built in declaration order, and theme is bound from guard.theme(), so guard must
    // stay declared before theme.
    ThemeGuard guard;
    RTheme &theme = guard.theme();
    RStyleMac style;
};

// Unites a 1 by 1 rectangle for each pixel of the colour. When nothing matches, the result stays
// an empty rectangle whose isValid() is false, which later tests use as "not drawn".
QRect ColourBounds(const QImage &image, const QColor &colour)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

TEST_F(StyleMacTest, PushButtonBevelIsTwentyPixelsHighWhateverTheButtonHeight)
{
    // At heights 30 and 48 alike, the fill colour stays inside x 3 to 96 and y 5 to 24. The bevel
    // does not stretch with the button.
    for (int height : {30, 48}) {
        QPushButton button(QStringLiteral(" "));
        button.setStyle(&style);
        button.resize(100, height);
        const QImage image = Grab(button);
        // The fill lies inside the bevel from (3, 5), 94 x 20 with its border.
        const QRect fill = ColourBounds(image, theme.GetColor(207));
        EXPECT_GE(fill.left(), 3);
        EXPECT_LE(fill.right(), 96);
        EXPECT_GE(fill.top(), 5);
        EXPECT_LE(fill.bottom(), 24);
        EXPECT_GT(fill.width(), 85);
        EXPECT_GT(fill.height(), 15);
    }
}

TEST_F(StyleMacTest, VerticalThumbIsEightPixelsWideAtXThree)
{
    QScrollBar bar(Qt::Vertical);
    bar.setStyle(&style);
    bar.setRange(0, 100);
    bar.setPageStep(20);
    bar.resize(15, 200);
    const QImage image = Grab(bar);
    const QRect thumb = ColourBounds(image, theme.GetColor(179));
    // In a 15-wide bar the thumb covers x 3 to 10.
    EXPECT_EQ(thumb.left(), 3);
    EXPECT_EQ(thumb.width(), 8);
    // Column 1, level with the thumb's centre, shows the bar background of slot 172.
    EXPECT_EQ(image.pixelColor(1, thumb.center().y()), theme.GetColor(172));
}

TEST_F(StyleMacTest, WithNativeDialogsBarsInDialogsStayNativeButFloatingDocksAreThemed)
{
    // With native dialogs on, the bar inside the QDialog shows no thumb colour at all, while the
    // bar in the floating dock is still themed.
    theme.flags |= RTheme::FlagNativeDialogs;
    QDialog dialog;
    auto *inDialog = new QScrollBar(Qt::Vertical, &dialog);
    QMainWindow window;
    auto *dock = new QDockWidget(&window);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->setFloating(true);
    auto *inDock = new QScrollBar(Qt::Vertical, dock);
    for (QScrollBar *bar : {inDialog, inDock}) {
        bar->setStyle(&style);
        bar->setRange(0, 100);
        bar->resize(15, 200);
    }
    EXPECT_FALSE(ColourBounds(Grab(*inDialog), theme.GetColor(179)).isValid());
    EXPECT_TRUE(ColourBounds(Grab(*inDock), theme.GetColor(179)).isValid());
}

TEST_F(StyleMacTest, FocusedLineEditPanelsGetAFocusFrameExceptForALineEdit)
{
    RecordingMacStyle recording;
    QLineEdit edit;
    QSpinBox spin;
    QStyleOptionFrame option;
    option.rect = QRect(4, 4, 60, 20);
    option.lineWidth = 1;
    option.state = QStyle::State_Enabled | QStyle::State_HasFocus;
    QImage image(80, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    // A focused QLineEdit panel draws no focus frame, a focused QSpinBox panel draws one, and an
    // unfocused spin box draws none. The count comes through the drawControl override.
    recording.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &edit);
    EXPECT_EQ(recording.focusFrames, 0);
    recording.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &spin);
    EXPECT_EQ(recording.focusFrames, 1);
    option.state &= ~QStyle::State_HasFocus;
    recording.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter, &spin);
    EXPECT_EQ(recording.focusFrames, 1);
}

TEST_F(StyleMacTest, MetricsAndHints)
{
    EXPECT_EQ(style.pixelMetric(QStyle::PM_ToolBarItemSpacing), 0);
    EXPECT_EQ(style.pixelMetric(QStyle::PM_MenuButtonIndicator), 11);
    EXPECT_EQ(style.styleHint(QStyle::SH_TabBar_PreferNoArrows), 0);
    QStyleOptionToolButton option;
    const QSize base = style.baseStyle()->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(20, 20));
    // The tool button size is the base style's result for the same input grown by 8 in width and 9
    // in height.
    EXPECT_EQ(style.sizeFromContents(QStyle::CT_ToolButton, &option, QSize(20, 20)), base + QSize(8, 9));
}
