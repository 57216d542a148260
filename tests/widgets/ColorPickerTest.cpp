// The colour button, its popup palette and the colour dialog, driven by
// clicks on the cells.
#include "TabTestSupport.h"
#include "base/streams/RColor.h"
#include "config/RConfig.h"
#include "widgets/RColorPicker.h"
#include "widgets/RSlider.h"
#include "widgets/RSmallWidgets.h"

#include <QColorDialog>
#include <QDialog>
#include <QPointer>
#include <QWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace tabtest;

namespace {

// A settings record of its own for the test.
class ConfigGuard
{
public:
    // Points the global gConfig at the guard's own RConfig for the guard's lifetime and puts the
    // previous pointer back on destruction, so code that reads gConfig during a test sees only
    // this record.
    ConfigGuard() : m_saved(gConfig) { gConfig = &config; }
    ~ConfigGuard() { gConfig = m_saved; }
    RConfig config;

private:
    // The pointer that gConfig held on construction; it may be null and is written back unchanged.
    RConfig *m_saved;
};

// Pixels of the area within a small distance of the colour (text is
// antialiased).
int CountColour(const QImage &image, const QColor &colour, const QRect &area, int slack = 0)
{
    // Counts the pixels of the inclusive area whose red, green and blue each lie within slack of
    // the colour, ignoring alpha. With slack 80 and white, a grey of 200,200,200 counts (each
    // difference is 55) and one of 170,170,170 does not.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += std::abs(c.red() - colour.red()) <= slack && std::abs(c.green() - colour.green()) <= slack &&
                 std::abs(c.blue() - colour.blue()) <= slack;
        }
    return n;
}

struct PickerFixture : ::testing::Test
{
    PickerFixture()
    {
        picker.resize(60, 24);
        picker.show();
    }
    TFormColorPicker *Open()
    {
        // With no position given, QTest presses the widget's centre. The returned pointer is
        // whatever picker.popup holds after the release.
        QTest::mousePress(&picker, Qt::LeftButton);
        QTest::mouseRelease(&picker, Qt::LeftButton);
        return picker.popup;
    }
    // Presses the centre of a cell of the open popup.
    void PressCell(int cell)
    {
        TFormColorPicker *popup = picker.popup;
        // GetCellRect is in PaintBox coordinates, so the cell centre is mapped into the popup
        // before the events are sent to the popup.
        const QPoint at = popup->PaintBox->mapTo(popup, popup->GetCellRect(cell).center());
        QTest::mousePress(popup, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(popup, Qt::LeftButton, Qt::NoModifier, at);
    }
    // Answers the colour dialog once it runs.
    void WhenDialogRuns(std::function<void(QColorDialog *)> answer)
    {
        // Polled, since the dialog may open after a few turns of the loop.
        auto *poll = new QTimer;
        // The timer is stopped before answering so that a later tick cannot answer the same dialog
        // again. It has no parent, so deleteLater is what frees it.
        QObject::connect(poll, &QTimer::timeout, [poll, answer] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QColorDialog *>(w); dialog && dialog->isVisible()) {
                    poll->stop();
                    poll->deleteLater();
                    answer(dialog);
                    return;
                }
        });
        // It must be armed before the press that opens the dialog, because the tests check the
        // results as soon as PressCell returns.
        poll->start(10);
    }
    // Declared before picker, so the test RConfig is installed before the picker is built and is
    // restored only after the picker is destroyed.
    ConfigGuard settings;
    RColorPicker picker;
};

} // namespace

TEST_F(PickerFixture, NoneShowsTheWordAndMarksCellZero)
{
    // Colour values are laid out as 0xBBGGRR, as the later cases show: 0x0000FF is a red and
    // 0x400000 a dark blue. The value -1 is no colour.
    picker.SetColor(-1, false, 1, false);
    const QImage image = Grab(picker);
    // An exact count (slack 0) of one shade: none of it appears with no colour, and some appears
    // once a palette colour is set.
    EXPECT_EQ(CountColour(image, QColor(0x54, 0x7C, 0xA5), image.rect()), 0);
    EXPECT_EQ(Open()->selected, 0);
    picker.popup->hide();

    picker.SetColor(0x0000FF, false, 1, false); // a palette red
    EXPECT_GT(CountColour(Grab(picker), QColor(0x54, 0x7C, 0xA5), picker.rect()), 0);
    // The popup marks the palette cell that holds the colour: 61 for this red, and -1 for
    // 0x123456, which no cell holds.
    EXPECT_EQ(Open()->selected, 61);
    picker.popup->hide();
    picker.SetColor(0x123456, false, 1, false);
    EXPECT_EQ(Open()->selected, -1);
}

TEST_F(PickerFixture, PopupIsShorterWithoutNoneAndTallerWithTheOpacityRow)
{
    // The full popup is 208 by 208. Dropping the none row takes 18 pixels off the height and moves
    // the first cell up to y=3.
    EXPECT_EQ(Open()->height(), 208);
    EXPECT_EQ(picker.popup->width(), 208);
    picker.popup->hide();
    picker.showNone = 0;
    EXPECT_EQ(Open()->height(), 190);
    EXPECT_EQ(picker.popup->GetCellRect(1).top(), 3);
    picker.popup->hide();
    // A nonzero opacityId adds the slider row, and the slider starts at picker.opacity.
    picker.opacityId = 5;
    picker.opacity = 100;
    EXPECT_GT(Open()->height(), 190);
    EXPECT_EQ(picker.popup->SliderOpacity->value(), 100);
}

TEST_F(PickerFixture, OpacityOnADarkColourShowsAWhitePercentage)
{
    picker.resize(60, 30);
    picker.SetColor(0x400000, false, 1, false); // dark blue
    // The swatch inside the button, with inclusive corners: at 60 by 30 it runs from 5,5 to 53,23.
    // Slack 80 also counts the antialiased edges of the text.
    const QRect swatch(QPoint(5, 5), QPoint(picker.width() - 7, picker.height() - 7));
    EXPECT_EQ(CountColour(Grab(picker), Qt::white, swatch, 80), 0);
    // The percentage is drawn only once an opacity is set, and on the dark colour it is near
    // white.
    picker.SetOpacity(128, false);
    EXPECT_GT(CountColour(Grab(picker), Qt::white, swatch, 80), 5);
    picker.SetColor(0xE0E0E0, false, 1, false); // a light colour takes black text
    EXPECT_GT(CountColour(Grab(picker), Qt::black, swatch, 80), 5);
}

TEST_F(PickerFixture, ChoosingACellSetsTheColourReportsItAndHides)
{
    // The int argument of ColorChanged marks the kind of report: 1 for a final choice, 0 for a
    // preview or for restoring the old colour.
    QSignalSpy changed(&picker, SIGNAL(ColorChanged(int)));
    Open();
    PressCell(12); // black, the end of the grey row
    EXPECT_EQ(picker.colour, 0);
    // The picker starts at 0, so choosing black is no change and is not reported.
    EXPECT_EQ(changed.count(), 0); // black was already the colour
    Open();
    PressCell(TFormColorPicker::NoneCell);
    EXPECT_EQ(picker.colour, -1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 1);
    EXPECT_FALSE(picker.popup->isVisible());
}

TEST_F(PickerFixture, CancellingMoreColorsReportsEachPreviewThenTheOldColour)
{
    picker.SetColor(0x00FF00, false, 1, false);
    QSignalSpy changed(&picker, SIGNAL(ColorChanged(int)));
    QList<int> seen;
    // Records picker.colour at each emission, which shows that the field is already updated when
    // the signal fires.
    QObject::connect(&picker, qOverload<int>(&RColorPicker::ColorChanged), [&](int) { seen << picker.colour; });
    Open();
    WhenDialogRuns([](QColorDialog *dialog) {
        dialog->setCurrentColor(Qt::red);
        dialog->setCurrentColor(Qt::blue);
        dialog->reject();
    });
    PressCell(TFormColorPicker::MoreCell);
    // Two previews from the dialog and one restore on cancel, all with argument 0, in the order
    // red, blue, then the old green.
    ASSERT_EQ(changed.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(changed.at(i).at(0).toInt(), 0);
    EXPECT_EQ(seen, (QList<int>{0x0000FF, 0xFF0000, 0x00FF00}));
    EXPECT_EQ(picker.colour, 0x00FF00);
}

TEST_F(PickerFixture, AcceptingThePreviewedColourStillReportsAFinalChoice)
{
    QSignalSpy changed(&picker, SIGNAL(ColorChanged(int)));
    Open();
    WhenDialogRuns([](QColorDialog *dialog) {
        dialog->setCurrentColor(QColor(10, 20, 30));
        dialog->accept();
    });
    PressCell(TFormColorPicker::MoreCell);
    // A preview with 0 and then a final report with 1, even though the accepted colour is the one
    // already previewed.
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 1);
    EXPECT_EQ(picker.colour, ColorFromQColor(QColor(10, 20, 30)));
}

// A picker inside a modal dialog (the bookmark and options dialogs): the
// colour dialog belongs to that dialog, so the window manager stacks it over
// the dialog and Escape cancels the colour dialog, not the dialog below.
TEST(ColorPickerInDialog, MoreColorsOpensOverThePickersDialogAndEscapeClosesOnlyIt)
{
    ConfigGuard settings;
    QDialog outer;
    // Owned by outer, so the picker lives as long as the dialog and can still be read after exec
    // returns.
    auto *picker = new RColorPicker(&outer);
    picker->SetColor(0x00FF00, false, 1, false);
    picker->setGeometry(10, 10, 60, 24);
    outer.resize(200, 100);
    QPointer<QColorDialog> seen;
    QWidget *parent = nullptr;
    bool keysToColorDialog = false;
    QWindow *transient = nullptr;
    bool outerShownAfterEscape = false;
    // Runs once exec has started outer's event loop, so the colour dialog opens over a running
    // modal dialog.
    QTimer::singleShot(0, &outer, [&] {
        QTest::mousePress(picker, Qt::LeftButton);
        QTest::mouseRelease(picker, Qt::LeftButton);
        TFormColorPicker *popup = picker->popup;
        ASSERT_TRUE(popup);
        // Parented to outer, so it is freed with the dialog rather than by deleteLater.
        auto *poll = new QTimer(&outer);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QColorDialog *>(w); dialog && dialog->isVisible()) {
                    poll->stop();
                    seen = dialog;
                    parent = dialog->parentWidget();
                    // windowHandle is null for a widget with no native window. That leaves
                    // transient null and fails the check below.
                    transient = dialog->windowHandle() ? dialog->windowHandle()->transientParent()
                                                       : nullptr;
                    QWidget *modal = QApplication::activeModalWidget();
                    // Escape goes to whichever widget is modal. If that were outer, outer would
                    // close and outerShownAfterEscape would be false.
                    keysToColorDialog = modal == dialog;
                    QTest::keyClick(modal, Qt::Key_Escape);
                    // A failing case ends instead of waiting for ever.
                    QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
                    return;
                }
        });
        poll->start(10);
        const QPoint at =
            popup->PaintBox->mapTo(popup, popup->GetCellRect(TFormColorPicker::MoreCell).center());
        QTest::mousePress(popup, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(popup, Qt::LeftButton, Qt::NoModifier, at);
        // The colour dialog has run and gone; the dialog below is still up.
        outerShownAfterEscape = outer.isVisible();
        outer.reject();
    });
    outer.exec();
    EXPECT_EQ(parent, &outer);
    EXPECT_EQ(transient, outer.windowHandle());
    EXPECT_TRUE(keysToColorDialog) << "the keys go to the colour dialog";
    EXPECT_TRUE(outerShownAfterEscape);
    // The QPointer becomes null only when the colour dialog is destroyed, not when it is merely
    // hidden.
    EXPECT_TRUE(seen.isNull()) << "the colour dialog is gone";
    // Escape counts as a cancel, so the green set before is kept.
    EXPECT_EQ(picker->colour, 0x00FF00);
}

TEST_F(PickerFixture, CustomColoursKeepTheDialogsRowOrder)
{
    for (int i = 0; i < 16; ++i)
        settings.config.CustomColors[i] = 0x010101 * (i + 1);
    // Building the dialog copies CustomColors into QColorDialog's custom slots; the dialog itself
    // is not needed afterwards.
    delete MakeColorDialog(Qt::black, nullptr, false);
    // Settings entry i lands in dialog slot expected[i]: the first eight entries fill the even
    // slots and the last eight fill the odd ones.
    const int expected[16] = {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(CustomColorDialogIndex(i), expected[i]);
        EXPECT_EQ(QColorDialog::customColor(expected[i]), ColorToQColor(0x010101 * (i + 1), 255));
    }
    QColorDialog::setCustomColor(1, QColor(1, 2, 3));
    StoreCustomColors();
    // By the table above, dialog slot 1 maps back to settings entry 8.
    EXPECT_EQ(settings.config.CustomColors[8], ColorFromQColor(QColor(1, 2, 3)));
    // The popup's last row shows the first twelve entries.
    TFormColorPicker *popup = Open();
    // Palette cells 108 to 119 hold CustomColors 0 to 11.
    EXPECT_EQ(popup->palette[108], settings.config.CustomColors[0]);
    EXPECT_EQ(popup->palette[119], settings.config.CustomColors[11]);
}

TEST_F(PickerFixture, ReleasingTheOpacitySliderSetsTheOpacityOnce)
{
    picker.opacityId = 1;
    picker.opacity = 0;
    QSignalSpy changed(&picker, SIGNAL(ColorChanged(int)));
    TFormColorPicker *popup = Open();
    RSlider *slider = popup->SliderOpacity;
    slider->setValue(200);
    // Two releases at the same value must set the opacity and report only once.
    emit slider->sliderReleased();
    emit slider->sliderReleased(); // the slider's repeated release
    EXPECT_EQ(picker.opacity, 200);
    EXPECT_EQ(changed.count(), 1);
}
