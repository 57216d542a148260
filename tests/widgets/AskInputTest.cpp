// The shared question and input dialogs, driven by clicks and keys while
// they run modally.
#include "RecordingSink.h"
#include "base/threads/RProgress.h"
#include "syntax/RTheme.h"
#include "widgets/TFormAsk.h"
#include "widgets/TFormInput.h"
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs fn once the modal loop that follows has started.
void WhileModal(std::function<void()> fn)
{
    // A zero-delay single shot runs only when control returns to an event loop. Here that is the
    // modal loop the next dialog call starts, so fn sees the dialog on screen.
    QTimer::singleShot(0, std::move(fn));
}

QPushButton *ButtonNamed(TFormAsk *ask, const QString &text)
{
    // Matches the full text including its '&'; empty button slots are skipped and nullptr is
    // returned when nothing matches.
    for (QPushButton *b : ask->buttons)
        if (b && b->text() == text)
            return b;
    return nullptr;
}

const char *kRequired =
    "Error: When option 'Always Keep for Later' is enabled, the button 'Keep For Later' must be "
    "clicked.";

} // namespace

TEST(FormAsk, RequiredButtonWhileCheckedKeepsTheDialogOpen)
{
    orvotest::RecordingSink sink;
    int state = -2;
    bool openAfterSave = false;
    WhileModal([&] {
        TFormAsk *ask = TFormAsk::Shared();
        QTest::mouseClick(ask->CheckBox, Qt::LeftButton);
        QTest::mouseClick(ButtonNamed(ask, "&Save"), Qt::LeftButton);
        // Read between the clicks, while the modal loop still runs: a refused Save leaves the
        // dialog shown.
        openAfterSave = ask->isVisible();
        QTest::mouseClick(ButtonNamed(ask, "&Keep For Later"), Qt::LeftButton);
    });
    // The arguments are the icon, message, check-box text and state pointer, then pairs of button
    // text and answer code. Keep For Later answers 0, and the ticked box writes 1 into state.
    int result = ShowAskMessage(4, "Save changes?", "Always Keep for Later", &state, "&Save", 5,
                                "&Keep For Later", 0, "&Discard", 2, "&Cancel", 1);
    EXPECT_TRUE(openAfterSave);
    EXPECT_EQ(sink.boxes, QStringList{kRequired});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(TFormAsk::Shared()->windowTitle(), "Orvo Editor");

    // Unchecked, any button answers; Escape gives 1 and the box's state.
    state = -2;
    WhileModal(
        [&] { QTest::mouseClick(ButtonNamed(TFormAsk::Shared(), "&Discard"), Qt::LeftButton); });
    // With the box unticked Discard answers its code, 2, and state becomes 0.
    EXPECT_EQ(ShowAskMessage(4, "m", "c", &state, "&Save", 5, "&Keep For Later", 0, "&Discard", 2,
                             "&Cancel", 1),
              2);
    EXPECT_EQ(state, 0);
    state = 1;
    WhileModal([&] { QTest::keyClick(TFormAsk::Shared(), Qt::Key_Escape); });
    EXPECT_EQ(ShowAskMessage(4, "m", "c", &state, "&Yes", 0, "&No", 1), 1);
    EXPECT_EQ(state, 1);

    // A code without a button-box role still shows its button and answers.
    WhileModal([&] { QTest::mouseClick(ButtonNamed(TFormAsk::Shared(), "&Odd"), Qt::LeftButton); });
    // The answer is the button's own code, 42, even with no button-box role.
    EXPECT_EQ(ShowAskMessage(4, "m", "c", &state, "&Odd", 42, "&No", 1), 42);
    // The one box is the earlier refusal; none of the later runs added another.
    EXPECT_EQ(sink.boxes.size(), 1);
}

TEST(FormAsk, IconButtonsAndSize)
{
    orvotest::RecordingSink sink;
    TFormAsk *ask = TFormAsk::Shared();
    struct Row
    {
        int icon;
        QStyle::StandardPixmap expected;
    } rows[] = {{2, QStyle::SP_MessageBoxWarning},
                {4, QStyle::SP_MessageBoxQuestion},
                {0, QStyle::SP_MessageBoxQuestion}};
    for (const Row &row : rows) {
        int shownButtons = 0;
        WhileModal([&] {
            // Two pairs were given, so two buttons show; the unused slots add none.
            shownButtons = ask->ButtonBox->buttons().size();
            ask->reject();
        });
        ShowAskMessage(row.icon, "m", "c", nullptr, "&Yes", 0, "&No", 1);
        EXPECT_EQ(shownButtons, 2);
        const QIcon icon = ask->style()->standardIcon(row.expected, nullptr, ask);
        const QSize size = icon.actualSize(QSize(32, 32));
        // Compares against the standard icon drawn at its actual size within 32 × 32.
        EXPECT_EQ(ask->LabelImage->pixmap().toImage(), icon.pixmap(size).toImage()) << row.icon;
    }

    QSize longSize;
    WhileModal([&] {
        longSize = ask->size();
        ask->reject();
    });
    const QString longText = QString("A long question that wraps. ").repeated(60);
    ShowAskMessage(4, longText, "c", nullptr, "&Yes", 0);
    // The long text must make the dialog at least its size hint and taller than 100 pixels.
    EXPECT_GE(longSize.height(), ask->sizeHint().height());
    EXPECT_GT(longSize.height(), 100);
    QSize shortSize;
    WhileModal([&] {
        shortSize = ask->size();
        ask->reject();
    });
    ShowAskMessage(4, "Short?", "c", nullptr, "&Yes", 0);
    // The short question that follows opens at the same size, so the dialog does not shrink
    // between uses.
    EXPECT_EQ(shortSize, longSize);
    EXPECT_TRUE(sink.boxes.isEmpty());
}

// A caller with nothing to remember gives no check text: no bare box.
TEST(FormAsk, TheCheckBoxShowsOnlyWithItsText)
{
    orvotest::RecordingSink sink;
    TFormAsk *ask = TFormAsk::Shared();
    for (const QString &text : {QString(), QStringLiteral("Always use this option")}) {
        bool shown = !text.isEmpty();
        WhileModal([&] {
            shown = ask->CheckBox->isVisible();
            ask->reject();
        });
        int state = 0;
        ShowAskMessage(4, "Revert?", text, &state, "&Revert", 0, "&Cancel", 1);
        EXPECT_EQ(shown, !text.isEmpty()) << text.toStdString();
        // Closing without a button leaves state at 0.
        EXPECT_EQ(state, 0);
    }
}

TEST(FormAsk, CloseIsRefusedWhileTheGuiProgressRuns)
{
    orvotest::RecordingSink sink;
    RProgress::CreateAll();
    RProgress *progress = RProgress::GetGui();
    bool openAfterClose = false;
    WhileModal([&] {
        TFormAsk *ask = TFormAsk::Shared();
        // A nonzero nesting count on the GUI progress makes close() be ignored; at 0 it closes.
        progress->NestingCount.store(1);
        ask->close();
        openAfterClose = ask->isVisible();
        progress->NestingCount.store(0);
        ask->close();
    });
    // A plain close answers 1 even though the buttons carry 0 and 7.
    EXPECT_EQ(ShowAskMessage(2, "m", "c", nullptr, "&Yes", 0, "&No", 7), 1);
    EXPECT_TRUE(openAfterClose);
}

TEST(FormAsk, ButtonBandUnderALine)
{
    TFormAsk *ask = TFormAsk::Shared();
    QImage image;
    int lineY = 0;
    WhileModal([&] {
        // The line is checked 10 pixels above the button box and on the left edge of the grabbed
        // image.
        lineY = ask->ButtonBox->mapTo(ask, QPoint(0, 0)).y() - 10;
        image = ask->grab().toImage();
        ask->reject();
    });
    ShowAskMessage(4, "Band?", "c", nullptr, "&Yes", 0);
    const RTheme &theme = RTheme::Current();
    ASSERT_GT(lineY, 0);
    // The line has theme color 215; from 2 pixels lower to the bottom edge the band has color 216.
    EXPECT_EQ(image.pixelColor(2, lineY).rgb(), theme.GetColor(215).rgb());
    EXPECT_EQ(image.pixelColor(2, lineY + 2).rgb(), theme.GetColor(216).rgb());
    EXPECT_EQ(image.pixelColor(2, image.height() - 1).rgb(), theme.GetColor(216).rgb());
}

TEST(FormAsk, ScriptMessagesArePlainText)
{
    TFormAsk *ask = TFormAsk::Shared();
    Qt::TextFormat shown = Qt::AutoText;
    WhileModal([&] {
        shown = ask->LabelMessage->textFormat();
        ask->reject();
    });
    // Unused button pairs are empty text with code -1. The last argument makes the label show the
    // markup literally.
    ShowAskMessage(4, "<b>x</b>", "c", nullptr, "&Yes", 0, QString(), -1, QString(), -1, QString(),
                   -1, Qt::PlainText);
    EXPECT_EQ(shown, Qt::PlainText);
}

TEST(FormInput, RangeIsCheckedBeforeOkCloses)
{
    orvotest::RecordingSink sink;
    TFormInput *input = TFormInput::Shared();
    for (const char *bad : {"70000", "-1", "abc", "4294967297"}) {
        sink.boxes.clear();
        // The arguments are the title, caption, starting text and the range 0 to 65535. The rows
        // are too large, negative, not a number, and past 32 bits.
        input->Setup("Tab Size", "Tab size:", bad, 0, 65535);
        bool openAfterOk = false, editFocused = false;
        WhileModal([&] {
            QTest::mouseClick(input->ButtonOk, Qt::LeftButton);
            openAfterOk = input->isVisible();
            // A refused OK keeps the dialog open and returns focus to the edit.
            editFocused = input->focusWidget() == input->EditValue;
            input->EditValue->setText("8");
            // Return after a valid "8" accepts through the same range check.
            QTest::keyClick(input->EditValue, Qt::Key_Return);
        });
        EXPECT_EQ(input->exec(), QDialog::Accepted) << bad;
        EXPECT_TRUE(openAfterOk) << bad;
        EXPECT_TRUE(editFocused) << bad;
        EXPECT_EQ(sink.boxes,
                  QStringList{"Error: Please enter a valid integer in the range 0 to 65535."})
            << bad;
        int error = -9;
        EXPECT_EQ(input->GetValue(&error), 8);
        EXPECT_EQ(error, 0);
    }

    // Without a range any text closes; the caller sees the parse error.
    sink.boxes.clear();
    // A range of -1 and -1 means no check, so OK accepts "abc" without an error box.
    input->Setup("t", "c", "abc", -1, -1);
    WhileModal([&] { QTest::mouseClick(input->ButtonOk, Qt::LeftButton); });
    EXPECT_EQ(input->exec(), QDialog::Accepted);
    int error = 0;
    input->GetValue(&error);
    EXPECT_LT(error, 0);
    EXPECT_TRUE(sink.boxes.isEmpty());
}

// The width the user gives the dialog stays for the next use; a caption
// too long for it still widens it.
TEST(FormInput, AWidthTheUserGaveIsKept)
{
    TFormInput *input = TFormInput::Shared();
    input->Setup("Group By", "Bytes:", "4", 1, 16384);
    const int first = input->width();
    int userWidth = first + 120;
    WhileModal([&] {
        // The shared dialog keeps this width across Setup calls and tests.
        input->resize(userWidth, input->height()); // the user drags the edge
        input->reject();
    });
    input->exec();
    const struct
    {
        QString caption;
        int minimum, maximum;
        bool wider;
    } uses[] = {
        {"Bytes:", 1, 16384, false},
        {"Name:", -1, -1, false},
        {QString("A caption long enough to need more room than that. ").repeated(3), 1, 9, true},
    };
    for (const auto &use : uses) {
        // Same or shorter captions keep the width the user gave; only the long caption makes the
        // dialog wider.
        input->Setup("t", use.caption, "1", use.minimum, use.maximum);
        if (use.wider)
            EXPECT_GT(input->width(), userWidth) << use.caption.toStdString();
        else
            EXPECT_EQ(input->width(), userWidth) << use.caption.toStdString();
    }
    // Back to the dialog's own widths for the other cases.
    input->userWidth = 0;
    input->setupWidth = 0;
    // With both widths cleared, Setup gives the first width back.
    input->Setup("t", "c", "", -1, -1);
    EXPECT_EQ(input->width(), first);
}

TEST(FormInput, ValuesParseInEveryNotation)
{
    TFormInput *input = TFormInput::Shared();
    struct Row
    {
        const char *text;
        int signAllowed;
        Rint64 value;
        bool ok;
    } rows[] = {{"0x10", 0, 16, true}, {"42", 0, 42, true},  {"-7", 1, -7, true},
                {"-7", 0, 0, false},   {"abc", 1, 0, false}, {"", 0, 0, false}};
    for (const Row &row : rows) {
        input->Setup("t", "c", row.text);
        int error = 0;
        // The second argument allows a minus sign: "-7" parses only with 1. "0x10" gives 16, and
        // empty text fails.
        Rint64 value = input->GetValue(&error, row.signAllowed);
        EXPECT_EQ(error >= 0, row.ok) << row.text;
        if (row.ok) {
            EXPECT_EQ(value, row.value) << row.text;
        }
    }
    input->Setup("t", "c", "");
    int error = 0;
    // Empty text gives 0.0 with error -1.
    EXPECT_EQ(input->GetFloat(&error), 0.0);
    EXPECT_EQ(error, -1);
    // GetFloat reads the edit's current text, so setting it directly is enough, without Setup.
    input->EditValue->setText("2.5");
    EXPECT_EQ(input->GetFloat(&error), 2.5);
    EXPECT_EQ(error, 0);
}

TEST(FormInputRadio, DefaultChoiceIsCheckedFocusedAndChosen)
{
    orvotest::RecordingSink sink;
    TFormInputRadio *radio = TFormInputRadio::Shared();
    // Choices A to C with index 1 as the default.
    radio->Setup("Pick", "Choose:", {"A", "B", "C"}, 1);
    bool checked = false, focused = false, restHidden = true;
    WhileModal([&] {
        checked = radio->radios[1]->isChecked();
        focused = radio->focusWidget() == radio->radios[1];
        // Slots 3 to 14 exist but stay hidden when only three choices are given.
        for (int i = 3; i < 15; ++i)
            restHidden = restHidden && radio->radios[i]->isHidden();
        QTest::mouseClick(radio->ButtonOk, Qt::LeftButton);
    });
    EXPECT_EQ(radio->exec(), QDialog::Accepted);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(focused);
    EXPECT_TRUE(restHidden);
    // Object names count from 1, so index 1 is "Radio2".
    EXPECT_EQ(radio->radios[1]->objectName(), "Radio2");
    EXPECT_EQ(radio->GetSelection(), 1);
    EXPECT_FALSE(radio->LabelCaption->isHidden());

    // No default: OK asks for a choice and stays open; an empty caption
    // hides the label.
    radio->Setup("Pick", "", {"A", "B", "C", "D"}, -1);
    bool openAfterOk = false, firstFocused = false;
    WhileModal([&] {
        firstFocused = radio->focusWidget() == radio->radios[0];
        QTest::mouseClick(radio->ButtonOk, Qt::LeftButton);
        openAfterOk = radio->isVisible();
        // On the indicator: a wide radio answers only there and on its text.
        QTest::mouseClick(radio->radios[3], Qt::LeftButton, {},
                          QPoint(6, radio->radios[3]->height() / 2));
        QTest::mouseClick(radio->ButtonOk, Qt::LeftButton);
    });
    EXPECT_EQ(radio->exec(), QDialog::Accepted);
    EXPECT_TRUE(openAfterOk);
    EXPECT_TRUE(firstFocused);
    EXPECT_TRUE(radio->LabelCaption->isHidden());
    EXPECT_EQ(sink.boxes, QStringList{"Error: Please select one of the choices."});
    EXPECT_EQ(radio->GetSelection(), 3);
}
