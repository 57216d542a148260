// The Export Hex dialog driven as a user would: range, per-type rows and
// address options, the file name's extension, and its refusals.
#include "PrintTestSupport.h"
#include "HeadlessRecorder.h"

#include "config/RConfig.h"
#include "io/RExport.h"
#include "tools/TFormExport.h"
#include "widgets/RGroupBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace printtest;

namespace {

// Adds two helpers to PrintTest: one sets up the export dialog for a page and an export type, and
// one picks a type the way a user's choice in the combo box does.
class ExportDialogTest : public PrintTest
{
protected:
    // Sets the dialog up for the given type and page with the starting file name a.bin; tests that
    // accept an export set their own output name afterwards with SetFileName.
    TFormExport *Dialog(TFormEdit *page, int type)
    {
        TFormExport *d = ExportDialog();
        d->Setup(type, QStringLiteral("a.bin"), page);
        return d;
    }
    // Chooses a type from the combo box, as a user's pick does.
    static void Choose(TFormExport *d, int type)
    {
        d->ComboExportType->setCurrentIndex(type);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's pick.
        // Emitting it by hand runs the same handlers a real choice runs, so the type's rows,
        // address mode and extension all follow.
        emit d->ComboExportType->activated(type);
    }
};

} // namespace

TEST_F(ExportDialogTest, WithoutASelectionOnlyTheEntireFileIsOffered)
{
    TFormEdit *page = OpenHex(QStringLiteral("a.bin"), 4);
    ASSERT_NE(page, nullptr);
    // Seeding the remembered choice as "selection" means the dialog would prefer that range if it
    // could; with nothing selected it must still fall back to the whole file.
    config.ExportUseSelection = 1;
    TFormExport *d = Dialog(page, EXPORT_HEXTEXT);
    EXPECT_FALSE(d->RadioSelection->isEnabled());
    EXPECT_TRUE(d->RadioFile->isChecked());
    // With the whole file as the range, the size is every byte of the opened page: 64.
    EXPECT_EQ(d->GetRangeSize(), 64);
    d->SetFileName(dir.filePath(QStringLiteral("out.txt")));
    ASSERT_TRUE(d->AcceptExport());
    EXPECT_EQ(config.ExportUseSelection, 1) << "not stored without a selection";
}

TEST_F(ExportDialogTest, TypesBringTheirRowsAddressModeAndExtension)
{
    TFormEdit *page = OpenHex(QStringLiteral("a.bin"), 4);
    ASSERT_NE(page, nullptr);
    // Mode 2 is the custom-address mode, as the RadioCustom check shows, and the stored text 0x100
    // is read back as 256.
    config.ExportAddressMode = 2;
    config.ExportCustomAddress = QStringLiteral("0x100");
    TFormExport *d = Dialog(page, EXPORT_INTEL8);
    EXPECT_TRUE(d->RadioCustom->isChecked());
    EXPECT_EQ(d->GetStartAddress(), 256);

    // Base64 has no addresses: it forces zero-based mode, disables the address controls and brings
    // its own row width of 48.
    Choose(d, EXPORT_BASE64);
    EXPECT_EQ(d->EditWidth->value(), 48);
    EXPECT_TRUE(d->RadioZero->isChecked());
    EXPECT_FALSE(d->RadioZero->isEnabled());
    EXPECT_FALSE(d->EditCustom->isEnabled());
    EXPECT_FALSE(d->GroupHexAddresses->isEnabled());

    // Switching back restores custom mode and the stored 0x100 text, so the Base64 choice did not
    // overwrite the remembered address settings.
    Choose(d, EXPORT_INTEL8);
    EXPECT_TRUE(d->RadioCustom->isChecked());
    EXPECT_TRUE(d->RadioCustom->isEnabled());
    EXPECT_EQ(d->EditCustom->text(), QStringLiteral("0x100"));

    // Only the extension follows the type; the directory and base name typed here are kept.
    d->SetFileName(QStringLiteral("/tmp/x/data.txt"));
    Choose(d, EXPORT_CCODE);
    EXPECT_EQ(d->GetFileName(), QStringLiteral("/tmp/x/data.cpp"));
    EXPECT_EQ(d->EditWidth->value(), 8);
    Choose(d, EXPORT_HTML);
    EXPECT_EQ(d->GetFileName(), QStringLiteral("/tmp/x/data.html"));
    EXPECT_TRUE(d->RadioStart->isChecked()) << "rows start at the range";
}

TEST_F(ExportDialogTest, RefusalsComeBeforeAnyReplaceQuestion)
{
    TFormEdit *page = OpenHex(QStringLiteral("open.bin"), 4);
    ASSERT_NE(page, nullptr);
    TFormExport *d = Dialog(page, EXPORT_S19);
    d->RadioCustom->setChecked(true);
    // "12G" is not a valid address value, so export is refused even though the target file is new.
    d->EditCustom->setText(QStringLiteral("12G"));
    d->SetFileName(dir.filePath(QStringLiteral("new.s19")));
    EXPECT_FALSE(d->AcceptExport());
    EXPECT_EQ(ErrorBoxes(), QStringList{QStringLiteral("Error: Invalid custom address value.")});

    // Each refusal is checked against only its own message box, so the recorder is emptied before
    // the next attempt.
    orvotest::Recorder()->ClearRecord();
    d->EditCustom->setText(QStringLiteral("0x100"));
    // Once the address is valid again, the page's own file is still refused as a target.
    d->SetFileName(page->GetFile()->Name());
    EXPECT_FALSE(d->AcceptExport());
    EXPECT_EQ(ErrorBoxes(),
              QStringList{QStringLiteral("Error: Could not export to file because the file is "
                                         "already open in the editor.")});

    // An existing file asks first; No keeps the dialog open.
    orvotest::Recorder()->ClearRecord();
    // old.s19 exists on disk, so both earlier refusals are passed and only the replace question
    // remains.
    d->SetFileName(MakeFile(QStringLiteral("old.s19"), "x"));
    EXPECT_FALSE(d->AcceptExport());
    ASSERT_EQ(ErrorBoxes().size(), 1);
    EXPECT_TRUE(ErrorBoxes()[0].endsWith(QStringLiteral("already exists.\nWould you like to replace it?")));

    // A row width of zero is refused too; only the result is checked here, not the message.
    d->EditWidth->setValue(0);
    EXPECT_FALSE(d->AcceptExport());
}

TEST_F(ExportDialogTest, CopyAsOnATextPageUsesTheRememberedRowsOfTheType)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.txt"), QByteArray("abcdef")));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->IsTextMode());
    // RowSlot maps an export type to its entry in the remembered rows-per-type array; 3 for C code
    // makes the copy break after every third byte.
    config.ExportBytesPerRow[TFormExport::RowSlot(EXPORT_CCODE)] = 3;
    page->SetSelection(0, 6);
    // Copy with an export type puts the formatted text, not the raw bytes, into the clipboard
    // page, and returns 0 when it succeeds.
    ASSERT_EQ(page->Copy(EXPORT_CCODE), 0);
    RFile *slot = page->Clipboard()->GetCurrentFile();
    // Sized from the clipboard file so the whole formatted text is read in one call.
    QByteArray text(int(slot->Size()), '\0');
    slot->ReadBytes(0, slot->Size(), text.data());
    // abcdef is 0x61 to 0x66; three per row gives two indented rows, and the last row ends with a
    // space instead of a comma.
    EXPECT_TRUE(text.contains("    0x61, 0x62, 0x63,\n    0x64, 0x65, 0x66 \n")) << text.constData();
}

TEST_F(ExportDialogTest, SizeAndOptionsAreKeptHoweverTheDialogIsLeft)
{
    TFormEdit *page = OpenHex(QStringLiteral("a.bin"), 4);
    ASSERT_NE(page, nullptr);
    // The export dialog's built-in state block; a copy is taken so the state can be put back after
    // the test.
    auto *state = RStateBlocks::BuiltIn<RExportDialogState>(9);
    ASSERT_NE(state, nullptr);
    const RExportDialogState saved = *state;
    TFormExport *d = Dialog(page, EXPORT_HEXTEXT);
    d->show();
    const QSize sizes[] = {QSize(640, 420), QSize(720, 560)};
    // Cancel first, then Export: both must keep what the user made of it.
    for (int round = 0; round < 2; ++round) {
        d->show();
        // Round 0 folds the options and round 1 unfolds them, so each round stores a value
        // different from the one before.
        d->GroupOptions->SetExpanded(round, 1);
        d->resize(sizes[round]);
        if (round == 0) {
            d->ButtonCancel->click();
        } else {
            d->SetFileName(dir.filePath(QStringLiteral("kept.txt")));
            d->ButtonExport->click();
        }
        EXPECT_FALSE(d->isVisible());
        // The stored size must equal this round's size, which shows that Cancel and Export each
        // write the state.
        EXPECT_EQ(QSize(state->width, state->height), sizes[round]) << round;
        EXPECT_EQ(state->optionsExpanded, round) << round;
    }
    *state = saved;
}

// The options title's mnemonic folds the options away and back, as a click
// on the title does.
TEST_F(ExportDialogTest, OptionsMnemonicFoldsTheOptions)
{
    TFormEdit *page = OpenHex(QStringLiteral("a.bin"), 4);
    ASSERT_NE(page, nullptr);
    auto *state = RStateBlocks::BuiltIn<RExportDialogState>(9);
    ASSERT_NE(state, nullptr);
    const RExportDialogState saved = *state;
    TFormExport *d = Dialog(page, EXPORT_HEXTEXT);
    d->show();
    // Starts unfolded so the first Alt+O is seen to fold the options.
    d->GroupOptions->SetExpanded(1, 0);
    d->activateWindow();
    // Mnemonics reach only an active window, so the keys are sent once it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    QTest::keyClick(d, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(d->GroupOptions->expanded, 0);
    EXPECT_FALSE(d->RadioFile->isVisible());
    QTest::keyClick(d, Qt::Key_O, Qt::AltModifier);
    EXPECT_EQ(d->GroupOptions->expanded, 1);
    EXPECT_TRUE(d->RadioFile->isVisible());
    d->ButtonCancel->click();
    *state = saved;
}
