// The reload question over documents changed on disk: rows, the "Always"
// texts, the choices each ending gives, and the manage mode.
#include "RecordingSink.h"

#include "base/containers/RListUInt64.h"
#include "config/RStateBlocks.h"
#include "workspace/TFormModified.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Two files in different folders, so the name and folder columns differ per row; b.txt splits into
// "b.txt" and "/data/sub/".
const QStringList kPaths{QStringLiteral("/data/a.bin"), QStringLiteral("/data/sub/b.txt")};

// Each test gets its own sink, choice list and dialog. The choice list is both the input to
// SetMode and the output of GetChoices.
class ModifiedDialog : public ::testing::Test
{
protected:
    orvotest::RecordingSink sink;
    RListUInt64 choices;
    TFormModified dialog;

    // State blocks are reset before and after each test, so stored dialog sizes and widths do not
    // carry from one test to the next.
    void SetUp() override { RStateBlocks::ResetAll(); }
    void TearDown() override { RStateBlocks::ResetAll(); }

    // Appends one ReloadOnce per path to the list, so a second call in one test adds two more,
    // then opens the dialog in reload mode. Waiting for exposure lets the visibility checks and
    // mouse clicks act on a shown dialog.
    void Reload(const QString &warning = QString())
    {
        for (int i = 0; i < kPaths.size(); ++i)
            choices.Append(TFormModified::ReloadOnce);
        dialog.SetMode(TFormModified::ReloadMode, kPaths, &choices, warning);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    QTreeWidgetItem *Row(int i) const { return dialog.TreeFiles->topLevelItem(i); }
    // A double click on the row (the view's own signal: offscreen clicks
    // do not pair into double clicks reliably).
    void DoubleClickRow(int i) { emit dialog.TreeFiles->itemDoubleClicked(Row(i), 1); }
    // GetChoices writes into the same list, and its first GetCount items are copied out so they
    // can be compared as a vector.
    std::vector<uint64_t> Choices(bool rejected)
    {
        dialog.GetChoices(&choices, rejected);
        return std::vector<uint64_t>(choices.Items, choices.Items + choices.GetCount());
    }
};

TEST_F(ModifiedDialog, ReloadModeShowsEveryFileTickedForReloading)
{
    Reload();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Reload Modified Files"));
    EXPECT_EQ(dialog.LabelMessage->text(),
              QStringLiteral("The following files have been modified on disk. Choose which files "
                             "to reload:"));
    EXPECT_EQ(dialog.ButtonFirst->text(), QStringLiteral("&Reload"));
    EXPECT_EQ(dialog.ButtonLast->text(), QStringLiteral("&Ignore All"));
    EXPECT_TRUE(dialog.ButtonLast->isVisible());
    EXPECT_TRUE(dialog.ButtonHelp->isVisible());
    EXPECT_FALSE(dialog.ButtonDiscard->isVisible());
    EXPECT_TRUE(dialog.CheckAll->isVisible());
    EXPECT_TRUE(dialog.CheckAll->isChecked());
    EXPECT_FALSE(dialog.CheckAlways->isChecked());
    EXPECT_FALSE(dialog.LabelWarning->isVisible());
    // One row per path, in the order of kPaths.
    ASSERT_EQ(dialog.TreeFiles->topLevelItemCount(), 2);
    EXPECT_EQ(Row(1)->text(0), QStringLiteral("b.txt"));
    EXPECT_EQ(Row(1)->text(1), QStringLiteral("/data/sub/"));
    // The row's user data keeps the full path, while the visible columns hold only the name and
    // its folder with a trailing slash.
    EXPECT_EQ(Row(1)->data(0, Qt::UserRole).toString(), kPaths[1]);
    // Column 0 is the reload box and column 2 the Always box; every row starts ticked for reload,
    // with Always unticked.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Row(i)->checkState(0), Qt::Checked);
        EXPECT_EQ(Row(i)->checkState(2), Qt::Unchecked);
        EXPECT_EQ(Row(i)->text(2), QStringLiteral("Always Reload"));
    }
    // GetCheckedFiles gives the paths of the rows ticked in column 0, here all of them in kPaths
    // order.
    EXPECT_EQ(dialog.GetCheckedFiles(), kPaths);
}

TEST_F(ModifiedDialog, WarningTextIsShownOnlyWhenGiven)
{
    const QString note = QStringLiteral(" (Note that modifying files that were copied to other "
                                        "files within Orvo Editor may cause corrupted data).");
    Reload(note);
    EXPECT_TRUE(dialog.LabelWarning->isVisible());
    EXPECT_EQ(dialog.LabelWarning->text(), note);
    // Calling SetMode again on the shown dialog with an empty warning hides the label.
    dialog.SetMode(TFormModified::ReloadMode, kPaths, &choices, QString());
    EXPECT_FALSE(dialog.LabelWarning->isVisible());
}

// The "Always" text says what ticking it would do: follow the reload box.
TEST_F(ModifiedDialog, AlwaysTextFollowsTheReloadBox)
{
    Reload();
    // In reload mode a double click toggles the reload box of that row only; row 1 keeps its text.
    DoubleClickRow(0);
    EXPECT_EQ(Row(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(Row(0)->text(2), QStringLiteral("Always Ignore"));
    EXPECT_EQ(Row(1)->text(2), QStringLiteral("Always Reload"));
    DoubleClickRow(0);
    EXPECT_EQ(Row(0)->text(2), QStringLiteral("Always Reload"));
    // The box at the top unticks every row and the texts follow.
    QTest::mouseClick(dialog.CheckAll, Qt::LeftButton);
    EXPECT_TRUE(dialog.GetCheckedFiles().isEmpty());
    EXPECT_EQ(Row(1)->text(2), QStringLiteral("Always Ignore"));
    // A box changed directly (a click on its indicator) updates it too.
    Row(1)->setCheckState(0, Qt::Checked);
    EXPECT_EQ(Row(1)->text(2), QStringLiteral("Always Reload"));
    // "Always" beside the message ticks every row's box.
    QTest::mouseClick(dialog.CheckAlways, Qt::LeftButton);
    EXPECT_EQ(Row(0)->checkState(2), Qt::Checked);
    EXPECT_EQ(Row(1)->checkState(2), Qt::Checked);
}

TEST_F(ModifiedDialog, ChoicesOfEachRowState)
{
    struct Case
    {
        Qt::CheckState reload, always;
        bool rejected;
        uint64_t choice;
    };
    // Without rejecting, the two boxes give the choice directly. When rejected, only an unticked
    // reload box with Always ticked keeps a lasting choice, IgnoreAlways; every other combination,
    // a ticked reload box included, becomes IgnoreOnce.
    const Case cases[] = {
        {Qt::Checked, Qt::Checked, false, TFormModified::ReloadAlways},
        {Qt::Unchecked, Qt::Checked, false, TFormModified::IgnoreAlways},
        {Qt::Checked, Qt::Unchecked, false, TFormModified::ReloadOnce},
        {Qt::Unchecked, Qt::Unchecked, false, TFormModified::IgnoreOnce},
        {Qt::Checked, Qt::Checked, true, TFormModified::IgnoreOnce},
        {Qt::Unchecked, Qt::Checked, true, TFormModified::IgnoreAlways},
        {Qt::Checked, Qt::Unchecked, true, TFormModified::IgnoreOnce},
        {Qt::Unchecked, Qt::Unchecked, true, TFormModified::IgnoreOnce},
    };
    Reload();
    for (const Case &c : cases) {
        // Only row 0 changes; row 1 stays in its starting state, and only the count of choices
        // covers it.
        Row(0)->setCheckState(0, c.reload);
        Row(0)->setCheckState(2, c.always);
        const std::vector<uint64_t> got = Choices(c.rejected);
        ASSERT_EQ(got.size(), 2u);
        // The failure message prints the case's reload state, Always state and rejected flag.
        EXPECT_EQ(got[0], c.choice) << c.reload << c.always << c.rejected;
    }
}

// "&Reload" with A reloaded always and B left alone gives (1, 4); "&Ignore
// All" with A ignored always gives (2, 4) whatever B's reload box says.
TEST_F(ModifiedDialog, ReloadAndIgnoreAllEndTheDialogWithTheirChoices)
{
    // Row 0 gets Always while its reload box is still ticked, which the table gives as
    // ReloadAlways. The double click unticks row 1's reload box, an IgnoreOnce row when the dialog
    // is accepted.
    Reload();
    Row(0)->setCheckState(2, Qt::Checked);
    DoubleClickRow(1);
    QTest::mouseClick(dialog.ButtonFirst, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Choices(false), (std::vector<uint64_t>{1, 4}));

    // Row 0 is unticked for reload and then given Always, the IgnoreAlways case. Row 1 is still
    // ticked, but the dialog is rejected, which the table turns into IgnoreOnce.
    Reload();
    DoubleClickRow(0);
    Row(0)->setCheckState(2, Qt::Checked);
    QTest::mouseClick(dialog.ButtonLast, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(Choices(true), (std::vector<uint64_t>{2, 4}));
}

TEST_F(ModifiedDialog, ReloadWithNothingTickedIsRefused)
{
    Reload();
    // Unticking the top box leaves no file ticked, so &Reload shows one error box and the dialog
    // stays open.
    QTest::mouseClick(dialog.CheckAll, Qt::LeftButton);
    QTest::mouseClick(dialog.ButtonFirst, Qt::LeftButton);
    ASSERT_EQ(sink.boxes.size(), 1);
    EXPECT_EQ(sink.boxes[0], QStringLiteral("Error: No files were chosen to reload."));
    EXPECT_TRUE(dialog.isVisible());
    // Escape ends it like "&Ignore All".
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(ModifiedDialog, ManageModeDropsTheUntickedChoices)
{
    // Manage mode starts from stored lasting choices: row 0 always reloaded, row 1 always ignored.
    choices.Append(TFormModified::ReloadAlways);
    choices.Append(TFormModified::IgnoreAlways);
    dialog.SetMode(TFormModified::ManageMode, kPaths, &choices, QString());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Manage Reloading Modified Files"));
    EXPECT_EQ(dialog.LabelMessage->text(),
              QStringLiteral("Choose which files to automatically reload or ignore when modified "
                             "on disk:"));
    EXPECT_EQ(dialog.ButtonFirst->text(), QStringLiteral("&OK"));
    EXPECT_EQ(dialog.ButtonLast->text(), QStringLiteral("&Cancel"));
    EXPECT_FALSE(dialog.CheckAll->isVisible());
    // The top Always box shows ticked with both rows holding a lasting choice, and the box that
    // ticks all rows for reload is hidden.
    EXPECT_TRUE(dialog.CheckAlways->isChecked());
    // Only the "Always" column has a box.
    EXPECT_FALSE(Row(0)->data(0, Qt::CheckStateRole).isValid());
    // With no reload box, the Always text follows the stored choice: Reload for row 0, Ignore for
    // row 1.
    EXPECT_EQ(Row(0)->text(2), QStringLiteral("Always Reload"));
    EXPECT_EQ(Row(1)->text(2), QStringLiteral("Always Ignore"));
    // A double click toggles the "Always" box here.
    DoubleClickRow(1);
    EXPECT_EQ(Row(1)->checkState(2), Qt::Unchecked);
    // The text stays "Always Ignore" after its box is unticked.
    EXPECT_EQ(Row(1)->text(2), QStringLiteral("Always Ignore"));
    // &OK accepts, and the choices are then read with rejected true. Row 1, with its Always box
    // unticked, comes back as 4, the same value that row 1 gave after &Reload above with its
    // reload box unticked.
    QTest::mouseClick(dialog.ButtonFirst, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Choices(true), (std::vector<uint64_t>{2, 4}));
}

// The size and the first two column widths are kept; the third keeps its
// stored width.
TEST_F(ModifiedDialog, SizesAreKeptWhenTheDialogEnds)
{
    // Block 45 holds the dialog's stored integers, with the built-in values 0, 0, 175, 210 and -1
    // before the dialog opens.
    auto *state = RStateBlocks::BuiltIn<RIntValuesState>(45);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->values, (std::vector<int32_t>{0, 0, 175, 210, -1}));
    Reload();
    dialog.resize(640, 300);
    dialog.TreeFiles->header()->resizeSection(0, 150);
    // The sizes are saved even when the dialog ends with &Ignore All, which rejects it.
    QTest::mouseClick(dialog.ButtonLast, Qt::LeftButton);
    // Indexes 0 and 1 take the dialog's width and height, and index 2 the width given to column 0.
    // Index 4 keeps its built-in -1, and index 3 is not checked.
    EXPECT_EQ(state->values[0], 640);
    EXPECT_EQ(state->values[1], 300);
    EXPECT_EQ(state->values[2], 150);
    EXPECT_EQ(state->values[4], -1);
}

} // namespace
