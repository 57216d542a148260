// Page-setup values, header and footer codes, and the Page Setup dialog
// driven as a user would.
#include "PrintTestSupport.h"
#include "HeadlessRecorder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using namespace printtest;

TEST(PageSetupCodes, ExpandHeaderFooterTable)
{
    // In each row, index is the zero-based page and count the page total. error is the code the
    // call must write back.
    struct Case
    {
        const char *text;
        int index, count;
        const char *expected;
        int error;
    } cases[] = {
        {"Page %p of %P", 2, 7, "Page 3 of 7", 0},
        {"100%%", 0, 1, "100%", 0},
        {"%%p", 0, 1, "%p", 0},
        {"", 0, 1, "", 0},
        {"Total: %x", 0, 1, "", -1},
        {"abc%", 0, 1, "", -1},
        {"%c", 0, 1, "", -1},
        {"%cx", 0, 1, "", -1},
        {"%p/%P", 0, 0, "1/0", 0},
    };
    for (const Case &c : cases) {
        // The 99 sentinel proves that ExpandHeaderFooter writes the error on success too, not only
        // on failure.
        int error = 99;
        // Worked rows from the table: %p gives index+1 (2 gives 3), %P gives count, and %% gives
        // one percent sign. An unknown code, a trailing lone %, or %c with no follow-up or an
        // unknown follow-up yields empty text and -1. A count of 0 is not corrected, giving "1/0".
        EXPECT_EQ(ExpandHeaderFooter(QString::fromLatin1(c.text), c.index, c.count, &error,
                                     nullptr),
                  QString::fromLatin1(c.expected))
            << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(PageSetupCodes, DriveHasNoFileTimesAndLongNamesAreCut)
{
    // A physical-drive object rather than a file, so there are no file times to expand.
    std::unique_ptr<RFile> drive(NewFileObject(RFile::KindTemporary, RFile::DevicePhysicalDrive));
    ASSERT_NE(drive->DeviceType(), RFile::DeviceFile);
    drive->SetName(QStringLiteral("Physical Drive 0:"));
    int error = 99;
    // %D and %t expand to nothing for the drive, leaving only the literal " ()", and this is not
    // an error.
    EXPECT_EQ(ExpandHeaderFooter(QStringLiteral("%D (%t)"), 0, 1, &error, drive.get()),
              QStringLiteral(" ()"));
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ExpandHeaderFooter(QStringLiteral("%F"), 0, 1, nullptr, drive.get()),
              QStringLiteral("Physical Drive 0:"));
    drive->SetName(QString(600, QLatin1Char('a')));
    // A 600-character name is cut to 511 characters. A null error pointer is accepted.
    EXPECT_EQ(ExpandHeaderFooter(QStringLiteral("%F"), 0, 1, nullptr, drive.get()).size(), 511);
}

TEST(PageSetupCodes, StoredValuesAreUsedSafely)
{
    InitPageSetupDefaults();
    EXPECT_EQ(PageSetupPrinterFont().family(), QStringLiteral("Droid Sans Mono"));
    // A bytes-per-row of 0 or 5000 is out of range and falls back to 16.
    PageSetupSettings().bytesPerRow = 0;
    EXPECT_EQ(PageSetupBytesPerRow(), 16);
    PageSetupSettings().bytesPerRow = 5000;
    EXPECT_EQ(PageSetupBytesPerRow(), 16);
    // A font string that cannot be parsed falls back to the default family at 12 points.
    PageSetupSettings().printerFont = QStringLiteral("not,a,font,%%%");
    EXPECT_EQ(PageSetupPrinterFont().family(), QStringLiteral("Droid Sans Mono"));
    EXPECT_EQ(PageSetupPrinterFont().pointSize(), 12);
    // Restores the defaults so later tests do not see the altered values.
    InitPageSetupDefaults();
}

TEST_F(PrintTest, MarginsShowInInchesAndCentimetresAndStoreInTwips)
{
    ASSERT_NE(OpenHex(QStringLiteral("a.bin"), 4), nullptr);
    // Margins are stored in twips, 1440 per inch. 1080 is 0.75 in, and index 3 is the left margin
    // shown below.
    PageSetupSettings().margins[3] = 1080;
    TFormPageSetup *d = EnsurePageSetup();
    d->LoadValues();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    EXPECT_EQ(d->EditMarginLeft->text(), QStringLiteral("0.75"));
    EXPECT_EQ(d->EditMarginTop->text(), QStringLiteral("1.00"));
    QTest::mouseClick(d->RadioCm, Qt::LeftButton);
    // In centimetres, 0.75 in × 2.54 = 1.905 is shown as 1.90 and 1 in as 2.54.
    EXPECT_EQ(d->EditMarginLeft->text(), QStringLiteral("1.90"));
    EXPECT_EQ(d->EditMarginTop->text(), QStringLiteral("2.54"));
    EXPECT_EQ(d->StoreValues(), 1);
    // Storing 1.90 cm back gives 1.90 / 2.54 × 1440 ≈ 1077.2, so 1077 is stored. The top margin,
    // 2.54 cm, returns exactly 1440.
    EXPECT_EQ(PageSetupSettings().margins[3], 1077);
    EXPECT_EQ(PageSetupSettings().margins[0], 1440);

    // Empty is 0; a negative margin is accepted.
    d->EditMarginRight->setText(QString());
    d->EditMarginBottom->setText(QStringLiteral("-1"));
    EXPECT_EQ(d->StoreValues(), 1);
    EXPECT_EQ(PageSetupSettings().margins[1], 0);
    // -1 cm is -1 / 2.54 × 1440 ≈ -566.9, stored as -567 at index 2, the bottom margin. The
    // emptied right margin at index 1 becomes 0.
    EXPECT_EQ(PageSetupSettings().margins[2], -567);
    EXPECT_TRUE(ErrorBoxes().isEmpty());
    d->reject();
}

TEST_F(PrintTest, RefusalsNameTheControlAndFocusIt)
{
    ASSERT_NE(OpenHex(QStringLiteral("a.bin"), 4), nullptr);
    TFormPageSetup *d = EnsurePageSetup();
    d->LoadValues();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    d->EditMarginTop->setText(QStringLiteral("abc"));
    QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
    // The refusal names the control, moves focus to it and keeps the dialog open. The top margin
    // stays at 1440 because nothing is stored.
    EXPECT_EQ(ErrorBoxes(), QStringList{QStringLiteral("Error: Margin top contains invalid value.")});
    EXPECT_EQ(QApplication::focusWidget(), d->EditMarginTop);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(PageSetupSettings().margins[0], 1440);

    // Clears what the recorder has logged, so the next ErrorBoxes check sees only the header
    // refusal.
    orvotest::Recorder()->ClearRecord();
    d->EditMarginTop->setText(QStringLiteral("1"));
    d->EditHeaderLeft->setText(QStringLiteral("50%"));
    d->EditFooterCenter->setText(QStringLiteral("100%%"));
    QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
    // "50%" ends in a lone percent sign and is refused, while "100%%" is valid. Header left
    // (texts[0]) keeps %F because nothing is stored while any field is refused.
    EXPECT_EQ(ErrorBoxes(),
              QStringList{QStringLiteral("Error: Header left contains invalid character codes.")});
    EXPECT_EQ(QApplication::focusWidget(), d->EditHeaderLeft);
    EXPECT_EQ(PageSetupSettings().texts[0], QStringLiteral("%F"));

    d->EditHeaderLeft->setText(QStringLiteral("%f"));
    QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->resultCode, 0);
    // Once every field passes, OK closes the dialog and the footer centre text is stored at
    // texts[4].
    EXPECT_EQ(PageSetupSettings().texts[4], QStringLiteral("100%%"));
}

TEST_F(PrintTest, InsertMenuTypesIntoTheLastFocusedTextEditOnly)
{
    ASSERT_NE(OpenHex(QStringLiteral("a.bin"), 4), nullptr);
    TFormPageSetup *d = EnsurePageSetup();
    // Clearing insertTarget means no edit is remembered, so the first trigger has nowhere to type.
    d->insertTarget = nullptr;
    d->LoadValues();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d));
    QAction *currentTime = d->MenuInsert->findChild<QAction *>(QStringLiteral("ActionInsertCurrentTimeAM"));
    ASSERT_NE(currentTime, nullptr);
    currentTime->trigger(); // no edit had the focus yet
    d->EditFooterCenter->setText(QStringLiteral("ab"));
    d->EditFooterCenter->setFocus();
    // Delivers the focus change before the action decides where to insert.
    QApplication::processEvents();
    d->EditFooterCenter->setCursorPosition(1);
    currentTime->trigger();
    // "%ct" goes in at the cursor position 1, between a and b, and focus returns to the footer
    // edit.
    EXPECT_EQ(d->EditFooterCenter->text(), QStringLiteral("a%ctb"));
    EXPECT_EQ(QApplication::focusWidget(), d->EditFooterCenter);

    d->EditMarginLeft->setFocus();
    QApplication::processEvents();
    const QString margin = d->EditMarginLeft->text();
    currentTime->trigger();
    EXPECT_EQ(d->EditMarginLeft->text(), margin);
    // With a margin edit focused, the insert action types into neither that edit nor the footer
    // edit focused before it.
    EXPECT_EQ(d->EditFooterCenter->text(), QStringLiteral("a%ctb"));
    d->reject();
}
