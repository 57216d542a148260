// The small widgets of the forms, driven as a user would.
#include "TabTestSupport.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RSlider.h"
#include "widgets/RToolButton.h"

#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

using namespace tabtest;

// At 2000 pixels the whole path fits and there is no tool tip. At 80 pixels the text is shortened
// with a horizontal ellipsis and the tool tip carries the full path. Widening again restores both.
// A zero minimum size hint lets layouts squeeze the label below its text width.
TEST(SmallWidgets, ElidedLabelGainsAndLosesItsToolTipAsItNarrowsAndWidens)
{
    RLabelElide label;
    const QString text = QStringLiteral("/a/rather/long/folder/name/for/the/workspace/file.bin");
    label.resize(2000, 20);
    label.show();
    label.SetText(text);
    EXPECT_EQ(label.text(), text);
    EXPECT_TRUE(label.toolTip().isEmpty());
    label.resize(80, 20);
    EXPECT_NE(label.text(), text);
    EXPECT_TRUE(label.text().contains(QChar(0x2026)));
    EXPECT_EQ(label.toolTip(), text);
    label.resize(2000, 20);
    EXPECT_EQ(label.text(), text);
    EXPECT_TRUE(label.toolTip().isEmpty());
    EXPECT_EQ(label.minimumSizeHint(), QSize(0, 0));
}

TEST(SmallWidgets, SearchEditCancelEmptiesTheFieldKeepsTheFocusAndReportsAnEdit)
{
    QWidget window;
    auto *edit = new RLineEditSearch(&window);
    edit->resize(200, edit->sizeHint().height());
    window.show();
    window.activateWindow();
    // Focus in Qt follows the active window, so the test waits for activation before setFocus and
    // hasFocus can hold.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    // The button's tool tip tracks whether the field holds text: "Search" while empty, "Cancel
    // Search" after typing.
    EXPECT_EQ(edit->button->toolTip(), "Search");
    QTest::keyClicks(edit, QStringLiteral("ab"));
    EXPECT_EQ(edit->button->toolTip(), "Cancel Search");
    QSignalSpy edited(edit, &QLineEdit::textEdited);
    // Clicking the button must empty the field without moving focus to the button. It must also
    // emit textEdited once with an empty string, so listeners see the clearing as a user edit.
    QTest::mouseClick(edit->button, Qt::LeftButton);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_TRUE(edit->hasFocus());
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited.at(0).at(0).toString(), QString());
    EXPECT_EQ(edit->button->toolTip(), "Search");
    // The button sits inside the right edge.
    EXPECT_LE(edit->button->geometry().right(), edit->width() - 1);
}

// The button reports on the press itself rather than waiting for the release. It is exactly
// buttonWidth wide and sits past x 150 in a 200-wide edit, that is, at its right end.
TEST(SmallWidgets, PopupEditButtonFillsTheRightEdgeAndActsOnThePress)
{
    RLineEditPopup edit;
    edit.resize(200, edit.sizeHint().height());
    edit.show();
    QSignalSpy pressed(edit.button, &QAbstractButton::pressed);
    QTest::mousePress(edit.button, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);
    QTest::mouseRelease(edit.button, Qt::LeftButton);
    EXPECT_EQ(edit.button->width(), edit.buttonWidth);
    EXPECT_GT(edit.button->x(), 150);
}

TEST(SmallWidgets, HoverCheckBoxTogglesFromAClickRightOfItsText)
{
    RCheckBoxHover box;
    box.setText(QStringLiteral("Option"));
    box.resize(300, 30);
    box.show();
    // x 290 is far right of the short "Option" text, where a stock QCheckBox's hit test would not
    // reach; two clicks there must check and then uncheck the box.
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(290, 15));
    EXPECT_TRUE(box.isChecked());
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(290, 15));
    EXPECT_FALSE(box.isChecked());
}

// Plain text, even when it looks like a path, is refused at drag enter. A drag of two local file
// URLs is accepted, and dropping it puts only the first file's path into the editable text.
TEST(SmallWidgets, DropComboRefusesPlainTextAndTakesTheFirstOfTwoFiles)
{
    RComboBoxDragDrop combo;
    combo.setEditable(true);
    combo.show();
    QMimeData text;
    text.setText(QStringLiteral("/not/a/url"));
    QDragEnterEvent plain(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&combo, &plain);
    EXPECT_FALSE(plain.isAccepted());

    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/tmp/first.bin"), QUrl::fromLocalFile("/tmp/second.bin")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&combo, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&combo, &drop);
    EXPECT_EQ(combo.currentText(), "/tmp/first.bin");
}

TEST(SmallWidgets, PaintBoxReportsLeftPressesAndHoverLeaveAsOrigin)
{
    RPaintBox box;
    box.resize(50, 50);
    box.show();
    QSignalSpy presses(&box, &RPaintBox::mousePress);
    QSignalSpy hovers(&box, &RPaintBox::hover);
    // A right click must not emit mousePress; only the left press at (10, 12) is reported, with
    // that exact point.
    QTest::mouseClick(&box, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(presses.count(), 0);
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, QPoint(10, 12));
    ASSERT_EQ(presses.count(), 1);
    EXPECT_EQ(presses.at(0).at(0).toPoint(), QPoint(10, 12));
    // The fractional hover position is rounded: 7.6 to 8 and 3.4 to 3.
    QHoverEvent move(QEvent::HoverMove, QPointF(7.6, 3.4), QPointF(7.6, 3.4), QPointF());
    QApplication::sendEvent(&box, &move);
    QHoverEvent leave(QEvent::HoverLeave, QPointF(), QPointF(), QPointF());
    QApplication::sendEvent(&box, &leave);
    ASSERT_EQ(hovers.count(), 2);
    EXPECT_EQ(hovers.at(0).at(0).toPoint(), QPoint(8, 3));
    // Leaving the box reports the point (0, 0).
    EXPECT_EQ(hovers.at(1).at(0).toPoint(), QPoint(0, 0));
}

TEST(SmallWidgets, CentredTitleWiderThanTheLabelStartsAtZeroElidedInTheMiddle)
{
    RLabelTitle title;
    title.setAlignment(Qt::AlignCenter);
    title.setText(QStringLiteral("A very long window title that cannot fit - Orvo Editor"));
    title.resize(80, 20);
    // Centred text too wide for 80 pixels starts at x 0 and is shortened in the middle, while a
    // one-letter title is placed well into the width, past x 20.
    EXPECT_EQ(title.TextX(), 0);
    EXPECT_TRUE(title.ShownText().contains(QChar(0x2026)));
    title.setText(QStringLiteral("T"));
    EXPECT_GT(title.TextX(), 20);
}

// With a Box shape set, the frame still leaves the parent's white fill at its corner pixel and
// halfway down its left edge.
TEST(SmallWidgets, FrameDrawsNothingWhateverItsShape)
{
    QWidget parent;
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    parent.setPalette(palette);
    parent.setAutoFillBackground(true);
    auto *frame = new RFrame(&parent);
    frame->setFrameShape(QFrame::Box);
    frame->setGeometry(0, 0, 40, 40);
    parent.resize(40, 40);
    const QImage image = Grab(parent);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(0, 20), QColor(Qt::white));
}

TEST(SmallWidgets, SliderTipShowsPercentOf255AndEveryReleaseIsReported)
{
    RSlider slider(Qt::Horizontal);
    slider.setRange(0, 255);
    slider.percent = 1;
    // With percent set, the tip shows value / 255 as a percentage: 128 gives 50, 255 gives 100 and
    // 0 gives 0.
    for (auto [value, tip] : {std::pair<int, const char *>{128, "50%"}, {255, "100%"}, {0, "0%"}}) {
        slider.setValue(value);
        EXPECT_EQ(slider.ValueTipText(), tip);
    }
    slider.percent = 0;
    // With percent cleared, the raw value is shown.
    EXPECT_EQ(slider.ValueTipText(), "0");

    slider.resize(200, 20);
    slider.show();
    QSignalSpy released(&slider, &QSlider::sliderReleased);
    // A click on the groove, not only a handle drag, must end with one sliderReleased.
    QTest::mouseClick(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(150, 10));
    EXPECT_EQ(released.count(), 1); // a groove click
}

TEST(SmallWidgets, ColourComboWithNoColoursDrawsTwoEmptyOutlinedSwatches)
{
    RComboBoxColor combo;
    QPalette palette = combo.palette();
    // Mid is set to pure green so the swatch outlines can be counted by colour.
    palette.setColor(QPalette::Mid, QColor(0, 255, 0));
    combo.setPalette(palette);
    combo.resize(120, 25);
    // Counts pixels matching the colour, skipping the leftmost 40 columns.
    auto swatchPixels = [&](const QColor &colour) {
        const QImage image = Grab(combo);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 40; x < image.width(); ++x)
                n += image.pixelColor(x, y) == colour;
        return n;
    };
    // With both colours absent, the outlines still draw more than 20 green pixels and no red fill.
    combo.colours = RColor(-1, -1);
    const int outline = swatchPixels(QColor(0, 255, 0));
    EXPECT_GT(outline, 20);
    EXPECT_EQ(swatchPixels(QColor(255, 0, 0)), 0);
    // Once the second colour is given, red fill appears.
    combo.colours = RColor(-1, 0x0000FF); // a red background swatch
    EXPECT_GT(swatchPixels(QColor(255, 0, 0)), 10);
}
