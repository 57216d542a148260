// The mini-map options: live writes into the record, validation of the
// counts, Cancel and Escape restoring, and the popup's closing rules.
#include "RecordingSink.h"
#include "config/RFileInterface.h"
#include "editor/TFormMiniMapOptions.h"
#include "widgets/RColorPicker.h"
#include "widgets/RSlider.h"
#include "widgets/RToolButton.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Bundles the options record, the frameless popup that edits it, and a spy that counts
// miniMapUpdated.
struct Options
{
    RFileInterface record;
    TFormMiniMapOptions dialog{nullptr, Qt::FramelessWindowHint};
    // Open clears the spy, so counts cover only changes made after opening.
    QSignalSpy updated{&dialog, &TFormMiniMapOptions::miniMapUpdated};
    explicit Options(bool hex = true)
    {
        // textMode 0 is hex and 1 is text; ResetMiniMap gives the starting values the tests rely
        // on in hex: snap 16, 16 bytes per row, zoom 2, width 32 and brightness 0.
        record.textMode = hex ? 0 : 1;
        record.ResetMiniMap(!hex);
    }
    // Each Open expects ShowOptions to return 1, that is, to show the popup at the fixed point
    // with the given panel flag.
    void Open(int panel = 0)
    {
        const QPoint at(100, 100);
        EXPECT_EQ(dialog.ShowOptions(&record, nullptr, &at, 1, panel, nullptr), 1);
        updated.clear();
    }
    ~Options() { dialog.hide(); }
};

// Press, move and release as a user drag does; the test at 935 expects one update from such a
// drag.
void Drag(RSlider *slider, int value)
{
    slider->setSliderDown(true);
    slider->setSliderPosition(value);
    slider->setSliderDown(false);
}

// A box takes the activation from the popup, as a real one does.
class DeactivatingSink : public orvotest::RecordingSink
{
public:
    QWidget *popup = nullptr;
    // Deactivating the popup before recording the box mimics a real box taking focus; the tests
    // expect exactly one box, so this deactivation must not check the values a second time.
    int ShowMessageBox(int icon, const QString &text, const RMessageButton *buttons,
                       const QString &check) override
    {
        if (popup) {
            QEvent deactivate(QEvent::WindowDeactivate);
            QApplication::sendEvent(popup, &deactivate);
        }
        return RecordingSink::ShowMessageBox(icon, text, buttons, check);
    }
};

} // namespace

// In text mode only position, hide, reset and zoom are shown; colouring, counts, brightness,
// contrast and structure highlighting are hidden.
TEST(MiniMapOptions, TextInterfaceShowsOnlyPositionVisibilityResetAndZoom)
{
    Options o(false);
    o.Open();
    TFormMiniMapOptions &d = o.dialog;
    for (QWidget *w : {(QWidget *)d.ComboPosition, (QWidget *)d.ButtonHide,
                       (QWidget *)d.ButtonReset, (QWidget *)d.SliderZoom})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    for (QWidget *w :
         {(QWidget *)d.CheckColorize, (QWidget *)d.ComboColorize, (QWidget *)d.EditBytesPerLine,
          (QWidget *)d.CheckAuto, (QWidget *)d.EditSnap, (QWidget *)d.SliderBrightness,
          (QWidget *)d.SliderContrast, (QWidget *)d.CheckHighlightStruct})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

TEST(MiniMapOptions, CountsAreCheckedAsWholeNumbers)
{
    orvotest::RecordingSink sink;
    Options o;
    o.Open();
    TFormMiniMapOptions &d = o.dialog;
    // Rejected: zero, a negative value, non-digits, 4294967297 (2^32 + 1, which a 32-bit cut would
    // turn into 1) and 16385. Each gives one error box, leaves the snap at 16 and keeps the popup
    // open, while 32 passes at 849.
    for (const char *bad : {"0", "-5", "abc", "4294967297", "16385"}) {
        sink.boxes.clear();
        d.EditSnap->setText(bad);
        d.EditSnap->setFocus();
        QTest::keyClick(d.EditSnap, Qt::Key_Return);
        EXPECT_EQ(sink.boxes, QStringList{"Error: Invalid snap value."}) << bad;
        EXPECT_EQ(o.record.miniMapSnap, 16) << bad;
        EXPECT_TRUE(d.isVisible()) << bad;
    }
    d.EditSnap->setText("32");
    QTest::keyClick(d.EditSnap, Qt::Key_Return);
    EXPECT_EQ(o.record.miniMapSnap, 32);

    sink.boxes.clear();
    d.EditBytesPerLine->setText("4294967297");
    QTest::keyClick(d.EditBytesPerLine, Qt::Key_Return);
    EXPECT_EQ(sink.boxes, QStringList{"Error: Invalid bytes per line."});
    EXPECT_EQ(o.record.miniMapBytesPerRow, 16);

    // Return applies at once, before OK, and leaves the dialog open.
    d.EditBytesPerLine->setText("64");
    QTest::keyClick(d.EditBytesPerLine, Qt::Key_Return);
    EXPECT_EQ(o.record.miniMapBytesPerRow, 64);
    // The width follows bytes per row times zoom: 64 × 2 = 128 with the default zoom of 2.
    EXPECT_EQ(o.record.miniMapWidth, 64 * o.record.miniMapZoom);
    EXPECT_TRUE(d.isVisible());
    // At least two updates, one each for the snap of 32 and the 64 bytes per row.
    EXPECT_GE(o.updated.count(), 2);
}

// Return in either edit, and OK, with a bad count: one box, and the popup
// stays open with the text for its correction.
TEST(MiniMapOptions, ABadCountShowsOneBoxAndThePopupStaysOpen)
{
    DeactivatingSink sink;
    Options o;
    o.Open();
    TFormMiniMapOptions &d = o.dialog;
    sink.popup = &d;
    // Two cases press Return in an edit and one clicks OK, all with the bad text "abc".
    const struct
    {
        QLineEdit *edit;
        const char *error;
        bool ok;
    } cases[] = {
        {d.EditSnap, "Error: Invalid snap value.", false},
        {d.EditBytesPerLine, "Error: Invalid bytes per line.", false},
        {d.EditBytesPerLine, "Error: Invalid bytes per line.", true},
    };
    for (const auto &c : cases) {
        sink.boxes.clear();
        c.edit->setText("abc");
        c.edit->setFocus();
        if (c.ok)
            QTest::mouseClick(d.ButtonOk, Qt::LeftButton);
        else
            QTest::keyClick(c.edit, Qt::Key_Return);
        EXPECT_EQ(sink.boxes, QStringList{c.error}) << c.edit->objectName().toStdString();
        EXPECT_TRUE(d.isVisible());
        // The bad text stays for correction, and "16" is put back so a leftover bad value in one
        // edit cannot raise a box in the next case.
        EXPECT_EQ(c.edit->text(), "abc");
        c.edit->setText("16");
    }
    EXPECT_EQ(o.record.miniMapSnap, 16);
    EXPECT_EQ(o.record.miniMapBytesPerRow, 16);
}

// Near the screen's right edge, "Custom" widens the popup by its two
// pickers: it moves left to stay on the screen.
TEST(MiniMapOptions, ThePopupStaysOnTheScreenWhenItGrows)
{
    Options o;
    TFormMiniMapOptions &d = o.dialog;
    o.Open();
    const QRect screen = d.screen()->availableGeometry();
    // The popup's right edge is placed 2 px inside the screen's right edge, so any widening has to
    // move it left.
    const QPoint at(screen.right() - d.frameGeometry().width() - 2, screen.top() + 50);
    d.hide();
    // Without clearing lastHideTime, a ShowOptions right after a hide is refused, as at 1023.
    d.lastHideTime = 0;
    ASSERT_EQ(d.ShowOptions(&o.record, nullptr, &at, 1, 0, nullptr), 1);
    ASSERT_LE(d.frameGeometry().right(), screen.right());
    const int before = d.width();
    d.CheckColorize->click();
    d.ComboColorize->setCurrentIndex(5);
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_GT(d.width(), before) << "the pickers widen the popup";
    EXPECT_LE(d.frameGeometry().right(), screen.right());
    EXPECT_GE(d.frameGeometry().left(), screen.left());
}

TEST(MiniMapOptions, CancelRestoresWhatTheRecordHeldAtOpening)
{
    Options o;
    o.Open();
    TFormMiniMapOptions &d = o.dialog;
    // A zoom of 5 takes the width to 5 × 16 = 80 at once; Cancel restores the values held at
    // opening: zoom 2, width 32 and brightness 0.
    Drag(d.SliderZoom, 5);
    EXPECT_EQ(o.record.miniMapZoom, 5);
    EXPECT_EQ(o.record.miniMapWidth, 5 * 16);
    EXPECT_EQ(o.updated.count(), 1);
    Drag(d.SliderBrightness, 100);
    EXPECT_EQ(o.record.miniMapBrightness, 100);
    QTest::mouseClick(d.ButtonCancel, Qt::LeftButton);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(o.record.miniMapZoom, 2);
    EXPECT_EQ(o.record.miniMapWidth, 32);
    EXPECT_EQ(o.record.miniMapBrightness, 0);

    // Escape as well.
    o.Open();
    d.CheckColorize->click();
    EXPECT_EQ(o.record.miniMapColorize, 1);
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(o.record.miniMapColorize, 0);
}

// Colourize enables the scheme combo and disables contrast. Index 5 gives scheme -1 and shows both
// pickers, and index 2 gives scheme 3, so combo index and scheme differ. An unmapped mode gives
// index -1 and an unmapped index gives mode 0.
TEST(MiniMapOptions, ColourControlsFollowColourizeAndMode)
{
    Options o;
    o.Open();
    TFormMiniMapOptions &d = o.dialog;
    EXPECT_FALSE(d.ComboColorize->isEnabled());
    EXPECT_TRUE(d.SliderContrast->isEnabled());
    EXPECT_FALSE(d.ColorPickerStart->isVisible());
    d.CheckColorize->click();
    EXPECT_TRUE(d.ComboColorize->isEnabled());
    EXPECT_FALSE(d.SliderContrast->isEnabled());
    d.ComboColorize->setCurrentIndex(5);
    EXPECT_EQ(o.record.miniMapScheme, -1);
    EXPECT_TRUE(d.ColorPickerStart->isVisible());
    EXPECT_TRUE(d.ColorPickerEnd->isVisible());
    d.ComboColorize->setCurrentIndex(2);
    EXPECT_EQ(o.record.miniMapScheme, 3);
    EXPECT_FALSE(d.ColorPickerStart->isVisible());
    EXPECT_EQ(TFormMiniMapOptions::IndexFromMode(7), -1);
    EXPECT_EQ(TFormMiniMapOptions::ModeFromIndex(9), 0);
}

TEST(MiniMapOptions, HideClosesThePopupAndThePanelLocksPositionAndHide)
{
    Options o;
    o.Open();
    TFormMiniMapOptions &d = o.dialog;
    EXPECT_TRUE(d.ButtonHide->isEnabled());
    // Hide writes miniMapShown 0 and closes the popup; opened with panel 1, hide and position are
    // disabled and the button reads "Show".
    QTest::mouseClick(d.ButtonHide, Qt::LeftButton);
    EXPECT_EQ(o.record.miniMapShown, 0);
    EXPECT_FALSE(d.isVisible());

    d.lastHideTime = 0;
    o.Open(1);
    EXPECT_FALSE(d.ButtonHide->isEnabled());
    EXPECT_FALSE(d.ComboPosition->isEnabled());
    EXPECT_EQ(d.ButtonHide->text(), "Show");
}

TEST(MiniMapOptions, DeactivationAppliesAndTheAnchorDoesNotReopen)
{
    orvotest::RecordingSink sink;
    Options o;
    o.Open();
    TFormMiniMapOptions &d = o.dialog;
    // Deactivation checks the counts like OK does: bad text shows the box and keeps the popup
    // open, while valid text is applied and closes it.
    d.EditBytesPerLine->setText("abc");
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&d, &deactivate);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(sink.boxes, QStringList{"Error: Invalid bytes per line."});
    d.EditBytesPerLine->setText("48");
    QApplication::sendEvent(&d, &deactivate);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(o.record.miniMapBytesPerRow, 48);

    // The click on the anchor that closed the popup does not open it again.
    QWidget window;
    auto *anchor = new RToolButton(&window);
    anchor->setGeometry(600, 350, 20, 20);
    window.setGeometry(0, 0, 700, 400);
    window.show();
    d.lastHideTime = 0;
    // Given an anchor instead of a point, the popup's right edge sits 2 px left of the anchor's
    // right edge and its bottom one pixel above the anchor's top.
    EXPECT_EQ(d.ShowOptions(&o.record, anchor, nullptr, 1, 0, nullptr), 1);
    EXPECT_EQ(anchor->popupOpen, 1);
    const QPoint anchorAt = anchor->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(d.geometry().right(), anchorAt.x() + anchor->width() - 2);
    EXPECT_EQ(d.geometry().bottom(), anchorAt.y() - 1);
    QApplication::sendEvent(&d, &deactivate);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(anchor->popupOpen, 0);
    // The hide has just set lastHideTime, so the anchor click that deactivated the popup returns 0
    // and does not reopen it.
    EXPECT_EQ(d.ShowOptions(&o.record, anchor, nullptr, 1, 0, nullptr), 0);
    EXPECT_FALSE(d.isVisible());
}
