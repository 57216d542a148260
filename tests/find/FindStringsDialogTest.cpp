// The Find Strings dialog: its length limits, the custom text check that
// counts only while it is used, the range radios without a selection, and
// the command it starts.
#include "GotoSelectTestSupport.h"

#include "find/TFormFindStrings.h"
#include "find/TFormOutputFind.h"
#include "search/RFindRanges.h"
#include "search/RFindStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

using gototest::GotoSelectTest;

namespace {

class FindStringsDialogTest : public GotoSelectTest
{
protected:
    TFormFindStrings *dialog = nullptr;

    void SetUp() override
    {
        GotoSelectTest::SetUp();
        TFormFindStrings::State() = RFindStringsState();
        dialog = w->FindStringsDialog();
    }
    void TearDown() override
    {
        TFormFindStrings::State() = RFindStringsState();
        GotoSelectTest::TearDown();
    }
};

TEST_F(FindStringsDialogTest, LengthStaysInItsLimits)
{
    // SetupFromState(false) sets the dialog up as for a page without a selection, as the range
    // test below shows by passing true to enable the Selection radio.
    dialog->SetupFromState(false);
    // The spin box starts at 5 and clamps whatever is set into 3..256: setting 1 reads back 3, and
    // setting 1000 reads back 256.
    EXPECT_EQ(dialog->EditMatchLength->value(), 5);
    dialog->EditMatchLength->setValue(1);
    EXPECT_EQ(dialog->EditMatchLength->value(), 3);
    dialog->EditMatchLength->setValue(1000);
    EXPECT_EQ(dialog->EditMatchLength->value(), 256);
}

TEST_F(FindStringsDialogTest, AFaultyCustomTextCountsOnlyWhileTicked)
{
    const QString bad = QStringLiteral("..z");
    QString message;
    // The message ParseCustomChars gives for this text is kept so it can be compared with the
    // error the dialog reports once the text is in use.
    ASSERT_NE(ParseCustomChars(bad, 0, nullptr, &message), 0);
    dialog->SetupFromState(false);
    dialog->show();
    // While the custom check is unticked its edit is disabled, so the bad text below is typed into
    // an edit that Find does not check.
    EXPECT_FALSE(dialog->EditCustom->isEnabled());
    dialog->EditCustom->setText(bad);
    QTest::mouseClick(dialog->ButtonFind, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(errors.isEmpty());
    // The unused text is still written to the shared state on accept, so it comes back the next
    // time the dialog opens.
    EXPECT_EQ(TFormFindStrings::State().customChars, bad);

    dialog->SetupFromState(false);
    // This clears the Accepted result left by the first run, so the check below sees only what
    // this click did.
    dialog->setResult(0);
    dialog->show();
    QTest::mouseClick(dialog->CheckCustom, Qt::LeftButton);
    EXPECT_TRUE(dialog->EditCustom->isEnabled());
    QTest::mouseClick(dialog->ButtonFind, Qt::LeftButton);
    // Once the box is ticked, Find parses the text, reports the same message and leaves the dialog
    // open and not accepted, with no custom bit in the state.
    EXPECT_EQ(errors, QStringList{message});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(TFormFindStrings::State().charClasses & FS_CUSTOM, 0);
}

TEST_F(FindStringsDialogTest, WithoutASelectionTheRangeIsTheFileAndTheChoiceSurvives)
{
    TFormFindStrings::State().rangeSelection = 1;
    dialog->SetupFromState(false);
    EXPECT_FALSE(dialog->RadioSelection->isEnabled());
    EXPECT_FALSE(dialog->RadioFile->isEnabled());
    EXPECT_TRUE(dialog->RadioFile->isChecked());
    dialog->show();
    QTest::mouseClick(dialog->ButtonFind, Qt::LeftButton);
    EXPECT_EQ(TFormFindStrings::State().rangeSelection, 1);
    dialog->SetupFromState(true);
    EXPECT_TRUE(dialog->RadioSelection->isEnabled());
    EXPECT_TRUE(dialog->RadioSelection->isChecked());
}

TEST_F(FindStringsDialogTest, AcceptingFindsTheStringsIntoTheResultsPanel)
{
    // 2048 zero bytes with printable runs of 6, 3 and 9 characters. At a minimum length of 3 all
    // three runs count, which gives three hits and four panel rows: one file row plus one row per
    // hit.
    QByteArray bytes(2048, '\0');
    bytes.replace(10, 6, "hello!");
    bytes.replace(100, 3, "abc");
    bytes.replace(300, 9, "more_text");
    TFormEdit *page = Open(MakeFile(QStringLiteral("s.bin"), bytes));
    ASSERT_TRUE(page);
    // The handler runs once the dialog is shown modally from the trigger below; it sets the length
    // to 3 and accepts, and then the trigger returns.
    WhenModal([](QWidget *modal) {
        auto *d = qobject_cast<TFormFindStrings *>(modal);
        ASSERT_TRUE(d);
        d->EditMatchLength->setValue(3);
        QTest::mouseClick(d->ButtonFind, Qt::LeftButton);
    });
    w->ActionSearchFindStrings->trigger();
    EXPECT_EQ(TFormFindStrings::State().minimumLength, 3);
    EXPECT_EQ(page->GetFindRanges()->GetTotalCount(), 3);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Found 3 strings."));
    EXPECT_TRUE(w->DockOutputFind->isVisible());
    ASSERT_TRUE(w->OutputFindPanel());
    EXPECT_EQ(w->OutputFindPanel()->Model->rowCount(), 4);
}

} // namespace
