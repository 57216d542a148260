// The editor, opening-files, fonts, backups, folders and file-dialog pages:
// their load, checks, write-back and resets, and their handlers.
#include "options/TFormOptions.h"

#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "base/text/RTypedValue.h"
#include "base/RAppServices.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "document/RSwapFile.h"
#include "options/ROptionsHost.h"
#include "options/TFormOptionsNewFiles.h"
#include "options/TFormOptionsWhitespace.h"
#include "widgets/RFontFamilies.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/TFormInput.h"

#include <QDateTime>
#include <QBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>

namespace {

// A number field read as the checks read it: decimal or the program's
// other notations, never signed, 64 bits.
bool PagesReadNumber(const QLineEdit *edit, int64_t *value)
{
    // error stays 0 only when ParseInteger accepts the text. The value is written either way, so
    // callers use it only on success.
    int error = 0;
    *value = ParseInteger(edit->text(), 1, &error, false, false, nullptr);
    return error == 0;
}

bool PagesNumberIn(const QLineEdit *edit, int64_t low, int64_t high)
{
    int64_t v = 0;
    // Both bounds are inclusive, and a text that does not parse fails. With a low bound of 1, "0"
    // and "x" both fail while "1" passes.
    return PagesReadNumber(edit, &v) && v >= low && v <= high;
}

int32_t PagesInt32(const QLineEdit *edit)
{
    int64_t v = 0;
    // Text that is empty or does not parse gives 0. So an empty Backup Size Limit is stored as 0,
    // and LoadFolderPages shows that 0 as an empty field again.
    return PagesReadNumber(edit, &v) ? int32_t(v) : 0;
}

void PagesSetNumber(QLineEdit *edit, int64_t value)
{
    edit->setText(QString::number(value));
}

int32_t PagesChecked(const QAbstractButton *box)
{
    // Config flags are ints: 1 for checked and 0 for unchecked.
    return box->isChecked() ? 1 : 0;
}

struct RFontRow
{
    const char *name;
    int slot;
};

// Font buttons line up at one width unless a name needs more.
const int kFontButtonWidth = 220;

} // namespace

// ---- construction

void TFormOptions::SetUpEditorPages()
{
    // The box is made visible here, whatever state the form gave it.
    CheckAllowIMEs->setVisible(true);
    // Every font button starts at the shared width. ShowFontOnButton may later widen a button
    // whose font name needs more room.
    for (QPushButton *b : {ButtonFontApplication, ButtonFontDefaultText, ButtonFontDefaultHex,
                           ButtonFontWorkspace, ButtonFontInspector, ButtonFontOutput,
                           ButtonFontOutputPanel, ButtonFontTemplateResults, ButtonFontDockHeader,
                           ButtonInterfaceFont})
        b->setMinimumWidth(kFontButtonWidth);
    ListInterfaces->setFixedHeight(90);
    // The list's row is found inside the parent's layout. Each box layout found there aligns the
    // list to the top, so its fixed height does not leave it centred.
    if (QLayout *row = ListInterfaces->parentWidget()->layout())
        for (int i = 0; i < row->count(); ++i)
            if (auto *box = qobject_cast<QBoxLayout *>(row->itemAt(i)->layout()))
                box->setAlignment(ListInterfaces, Qt::AlignTop);
    // The button column's spacer would stretch the group far below the
    // fixed list; the page's closing spacer takes the room instead.
    GroupInterfaceList->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // findChildren searches at any depth, so every horizontal row under the details frame gets the
    // same 10-pixel gap.
    for (QHBoxLayout *row : FrameInterfaceDetails->findChildren<QHBoxLayout *>())
        row->setSpacing(10);
    // Without the picture a browse button still reads as one.
    for (QToolButton *b : {ButtonDirectoryBrowse, ButtonBrowseSwapDirectory,
                           ButtonBrowseTempDirectory, ButtonBrowseScriptDir,
                           ButtonBrowseTemplateDir, ButtonBrowseScriptReposDir,
                           ButtonBrowseTemplateReposDir, ButtonBrowseSyntaxDir,
                           ButtonBrowseSyntaxDLLDir, ButtonBrowseRecoveryDir})
        if (b->icon().availableSizes().isEmpty())
            b->setText(QStringLiteral("..."));
    // Slot 2 holds RFileInterface records, from the same list GetListItemText(2, …) reads
    // interface names from. These hooks cast the untyped record back before showing or storing its
    // details.
    ShowItemHooks[2] = [](TFormOptions *d, void *record) {
        d->ShowInterfaceDetails(static_cast<RFileInterface *>(record));
    };
    StoreItemHooks[2] = [](TFormOptions *d, void *record) {
        d->StoreInterfaceDetails(static_cast<RFileInterface *>(record));
    };
}

int TFormOptions::ExecSubDialog(QDialog *dialog)
{
    // When a hook is installed, it replaces the modal exec. Callers compare its return value with
    // QDialog::Accepted, just as they would exec's.
    if (ExecSubDialogHook)
        return ExecSubDialogHook(dialog);
    return dialog->exec();
}

// ---- load

void TFormOptions::LoadEditorPages()
{
    // Every widget is filled from the global config. Nothing goes back into the config until the
    // Apply methods run.
    const RConfig &c = *gConfig;
    // Page 1.
    PagesSetNumber(EditMouseWheelLines, c.MouseWheelLines);
    CheckAnimatedScrolling->setChecked(c.AnimatedScrolling != 0);
    CheckMinimizeHorizontalScrolling->setChecked(c.MinimizeHorizontalScrolling != 0);
    CheckShadowCursor->setChecked(c.ShadowCursor != 0);
    CheckShowShadow->setChecked(c.ShowShadow != 0);
    // Combo settings are stored as item indices and restored as indices, so the item order in each
    // combo must match the stored meaning.
    ComboKeepForLater->setCurrentIndex(c.KeepForLater);
    CheckAutoHideFloatingTab->setChecked(c.AutoHideFloatingTab != 0);
    CheckShowStartupAllClosed->setChecked(c.ShowStartupAllClosed != 0);
    ComboCaretStyle->setCurrentIndex(c.CaretStyle);
    ComboCaretHeight->setCurrentIndex(c.CaretHeight);
    ComboCaretInsert->setCurrentIndex(c.CaretInsert);
    ComboCaretOverwrite->setCurrentIndex(c.CaretOverwrite);
    // Both ids must be set before RefreshInterfaceCombos runs, because it selects the combo
    // entries that match them.
    CreatingInterfaceId = c.NewFileInterfaceId;
    OpeningInterfaceId = c.OpenInterfaceId;
    // The new file types are copied into a working list. The Manage dialog and the page resets
    // change only that copy, until ApplyEditorPages copies it back.
    RConfig::CopyNewFileTypes(WorkNewFileTypes, c.NewFileTypes);
    RefreshInterfaceCombos();
    CheckAllowIMEs->setChecked(c.AllowIMEs != 0);
    // Input methods reach the editor views here, so the box stays.
    // Page 2.
    EditInsertDateFormat->setText(c.InsertDateFormat);
    EditInsertColorFormat->setText(c.InsertColorFormat);
    PagesSetNumber(EditLineLength, c.LineLength);
    CheckHomeAlwaysZero->setChecked(c.HomeAlwaysZero != 0);
    CheckLineNumbersSpace->setChecked(c.LineNumbersSpace != 0);
    PagesSetNumber(EditMinAddressDigitsText, c.MinAddressDigitsText);
    // Two stored flags give three radio states: linefeeds off, linefeeds on, or on and drawn
    // differently. The last state needs both flags to be non-zero.
    RadioWhitespaceLinefeedsOff->setChecked(c.WhitespaceLinefeeds == 0);
    RadioWhitespaceLinefeedsOn->setChecked(c.WhitespaceLinefeeds != 0 &&
                                           c.WhitespaceLinefeedsDifferent == 0);
    RadioWhitespaceLinefeedsDifferent->setChecked(c.WhitespaceLinefeeds != 0 &&
                                                  c.WhitespaceLinefeedsDifferent != 0);
    // The symbols go into a working array. The Whitespace dialog edits that array, and
    // ApplyEditorPages writes it back.
    c.GetWhitespaceSymbols(WorkWhitespaceSymbols, true);
    CheckHighlightLine->setChecked(c.HighlightLine != 0);
    // Page 3.
    CheckAlwaysInsert->setChecked(c.AlwaysInsert != 0);
    CheckSelectAfterPaste->setChecked(c.SelectAfterPaste != 0);
    CheckWarnOnInsert->setChecked(c.WarnOnInsert != 0);
    CheckAllowDeleteOverwrite->setChecked(c.AllowDeleteOverwrite != 0);
    CheckHighlightCurrentByte->setChecked(c.HighlightCurrentByte != 0);
    CheckHighlightModified->setChecked(c.HighlightModified != 0);
    PagesSetNumber(EditSeparatorWidth, c.SeparatorWidth);
    PagesSetNumber(EditSeparatorSpacing, c.SeparatorSpacing);
    PagesSetNumber(EditMinAddressDigitsHex, c.MinAddressDigitsHex);
    CheckMinimizeAddressDigits->setChecked(c.MinimizeAddressDigits != 0);
    CheckShowColonInAddress->setChecked(c.ShowColonInAddress != 0);
    CheckShowColonAfterAddress->setChecked(c.ShowColonAfterAddress != 0);
    CheckShowTypeSpecifiers->setChecked(c.ShowTypeSpecifiers != 0);
    CheckHighlightVariables->setChecked(c.HighlightVariables != 0);
    CheckHighlightStruct->setChecked(c.HighlightStruct != 0);
    CheckShowVariableHints->setChecked(c.ShowVariableHints != 0);
    CheckResizeCharArea->setChecked(c.ResizeCharArea != 0);
    CheckHighlightLineHex->setChecked(c.HighlightLineHex != 0);
    CheckHighlightLineHexOverlay->setChecked(c.HighlightLineHexOverlay != 0);
    CheckLowercaseHexEditor->setChecked(c.LowercaseHex != 0);
}

void TFormOptions::LoadOpeningPages()
{
    const RConfig &c = *gConfig;
    RadioOpenInterfaceAuto->setChecked(c.OpenInterfaceAuto != 0);
    RadioOpenInterfaceCustom->setChecked(c.OpenInterfaceAuto == 0);
    ComboOpenDuplicate->setCurrentIndex(c.OpenDuplicate);
    ComboCreateFile->setCurrentIndex(c.CreateMissingFile);
    ComboLNK->setCurrentIndex(c.LinkHandling);
    CheckForceReadOnly->setChecked(c.ForceReadOnly != 0);
    CheckOpenRememberInterface->setChecked(c.RememberInterface != 0);
    CheckOpenRememberCursorPos->setChecked(c.RememberCursorPos != 0);
    CheckRememberSelection->setChecked(c.RememberSelection != 0);
    CheckRememberLastProject->setChecked(c.RememberLastProject != 0);
    CheckRememberLastScript->setChecked(c.RememberLastScript != 0);
    CheckRememberLastTemplate->setChecked(c.RememberLastTemplate != 0);
    CheckRememberLastSyntax->setChecked(c.RememberLastSyntax != 0);
    CheckTabTitleBar->setChecked(c.TabTitleBar != 0);
    ComboTabGroupMain->setCurrentIndex(c.TabGroupMain);
    ComboTabGroupScripTemplate->setCurrentIndex(c.TabGroupScriptTemplate);
    ComboTabGroupSyntax->setCurrentIndex(c.TabGroupSyntax);
    ComboTabLocation->setCurrentIndex(c.TabLocation);
    ComboTabGroupStyle->setCurrentIndex(c.TabGroupStyle);
    CheckTabTearOff->setChecked(c.TabTearOff != 0);
    CheckTabShowFileName->setChecked(c.TabShowFileName != 0);
    // This is called after the radios are set, so the custom interface combo is enabled only when
    // the loaded choice is the custom one.
    UpdateOpenInterfaceCombo();
}

void TFormOptions::LoadFontsPage()
{
    const RConfig &c = *gConfig;
    // The slot order is fixed across the page: 0 application, 1 hex, 2 text, then workspace,
    // inspector, output, output panel, template results and dock header. ApplyFontsPage, the font
    // button handlers and ResetFonts all rely on this order.
    const QFont *fonts[9] = {&c.FontApplication, &c.FontDefaultHex,      &c.FontDefaultText,
                             &c.FontWorkspace,   &c.FontInspector,       &c.FontOutput,
                             &c.FontOutputPanel, &c.FontTemplateResults, &c.FontDockHeader};
    for (int i = 0; i < 9; ++i)
        WorkFonts[i] = *fonts[i];
    QPushButton *buttons[9] = {ButtonFontApplication, ButtonFontDefaultHex,  ButtonFontDefaultText,
                               ButtonFontWorkspace,   ButtonFontInspector,   ButtonFontOutput,
                               ButtonFontOutputPanel, ButtonFontTemplateResults,
                               ButtonFontDockHeader};
    for (int i = 0; i < 9; ++i)
        ShowFontOnButton(WorkFonts[i], buttons[i]);
    // The line spacings are held in working copies that EditLineSpacing changes.
    WorkTextLineSpacing = c.TextLineSpacing;
    WorkHexLineSpacing = c.HexLineSpacing;
    ShowLineSpacingOnButton(WorkTextLineSpacing, ButtonLineSpacingText);
    ShowLineSpacingOnButton(WorkHexLineSpacing, ButtonLineSpacingHex);
}

void TFormOptions::LoadFolderPages()
{
    RConfig &c = *gConfig;
    CheckRecovery->setChecked(c.Recovery != 0);
    PagesSetNumber(EditRecoverySeconds, c.RecoverySeconds);
    // The seconds field is editable only while recovery is on, and on_CheckRecovery_clicked keeps
    // the two in step.
    EditRecoverySeconds->setEnabled(CheckRecovery->isChecked());
    // Only exactly 1 means on; other stored values load switched off.
    CheckBackup->setChecked(c.Backup == 1);
    // A limit below 1 shows as an empty field, and an empty field is stored as 0 again through
    // PagesInt32.
    EditSizeLimit->setText(c.BackupSizeLimit < 1 ? QString() : QString::number(c.BackupSizeLimit));
    EditBackupDirectory->setText(c.BackupDirectory);
    EditBackupExtension->setText(c.BackupExtension);
    RadioExtension1->setChecked(c.BackupExtensionMode == 0);
    RadioExtension2->setChecked(c.BackupExtensionMode == 1);
    RadioExtension3->setChecked(c.BackupExtensionMode == 2);
    EditSwapDirectory->setText(c.GetSwapDirectory(false));
    EditTempDirectory->setText(c.GetTempDirectory(false));
    EditScriptDir->setText(c.GetScriptDirectory(false));
    EditTemplateDir->setText(c.GetTemplateDirectory(false));
    EditScriptReposDir->setText(c.GetScriptRepositoryDirectory(false));
    EditTemplateReposDir->setText(c.GetTemplateRepositoryDirectory(false));
    EditSyntaxDir->setText(c.GetSyntaxDirectory(false));
    EditSyntaxDLLDir->setText(c.GetSyntaxLibraryDirectory(false));
    EditRecoveryDir->setText(c.GetRecoveryDirectory(false));
    // File dialogs: a stored mode without an item leaves no current item.
    for (int i = 0; i < 10; ++i) {
        QComboBox *combo = FileDialogCombo(i);
        const int mode = c.GetDirectoryMode(i);
        // Example: in a combo with 4 items, modes 0 to 3 select that item, while 4 or -1 select
        // nothing.
        combo->setCurrentIndex(mode >= 0 && mode < combo->count() ? mode : -1);
    }
}

QComboBox *TFormOptions::FileDialogCombo(int kind) const
{
    // Every per-kind loop uses this index order, including the reset table in ResetEditorPage and
    // the calls to SetDirectoryMode.
    QComboBox *combos[10] = {ComboDirOpenFile,     ComboDirSaveFile,     ComboDirImportFile,
                             ComboDirExportFile,   ComboDirOpenTemplate, ComboDirSaveTemplate,
                             ComboDirOpenScript,   ComboDirSaveScript,   ComboDirOpenProject,
                             ComboDirSaveProject};
    // A kind outside 0 to 9 gives nullptr. The loops in this file pass only 0 to 9 and use the
    // result without testing it.
    return kind >= 0 && kind < 10 ? combos[kind] : nullptr;
}

// ---- checks

int TFormOptions::ValidateEditorPages()
{
    // The checks stop at the first failure and return FailCheck's result for that field; 0 means
    // every field passed. The upper bound keeps each value within an int32_t for PagesInt32.
    if (!PagesNumberIn(EditMouseWheelLines, 1, 2147483647))
        return FailCheck(1, EditMouseWheelLines,
                         tr("Mouse wheel scroll speed must be an integer greater than 0."));
    // The whole 64-bit value counts, so 4294967297 cannot pass as 1.
    if (!PagesNumberIn(EditRecoverySeconds, 1, 2147483647))
        return FailCheck(9, EditRecoverySeconds,
                         tr("Save Recovery time must be an integer greater than 0."));
    // A format Qt cannot use gives an empty string.
    if (QDateTime::currentDateTime().toString(EditInsertDateFormat->text()).isEmpty())
        return FailCheck(2, EditInsertDateFormat,
                         tr("Insert date format contained an invalid format."));
    // Example: "10" fails and "11" passes.
    if (!PagesNumberIn(EditLineLength, 11, 2147483647))
        return FailCheck(2, EditLineLength,
                         tr("Maximum Line Length must be a number greater than 10."));
    if (!PagesNumberIn(EditSeparatorWidth, 0, 256))
        return FailCheck(3, EditSeparatorWidth,
                         tr("Separator Width must be an integer between 0 and 256."));
    if (!PagesNumberIn(EditSeparatorSpacing, 0, 256))
        return FailCheck(3, EditSeparatorSpacing,
                         tr("Separator Spacing must be an integer between 0 and 256."));
    // Hex addresses need 4 to 16 digits, while text addresses, in the next check, allow 1 to 16.
    if (!PagesNumberIn(EditMinAddressDigitsHex, 4, 16))
        return FailCheck(3, EditMinAddressDigitsHex,
                         tr("Minimum Address Digits must be an integer between 4 and 16."));
    if (!PagesNumberIn(EditMinAddressDigitsText, 1, 16))
        return FailCheck(2, EditMinAddressDigitsText,
                         tr("Minimum Address Digits must be an integer between 1 and 16."));
    return 0;
}

int TFormOptions::ValidateFolderPages()
{
    // Checked whether backups are on or not.
    int64_t limit = 0;
    // An empty size limit passes. Any other text must parse, but its range is not checked here.
    if (!EditSizeLimit->text().isEmpty() && !PagesReadNumber(EditSizeLimit, &limit))
        return FailCheck(9, EditSizeLimit, tr("Backup Size Limit contained an invalid integer."));
    // The first extension radio stands for no extension, so in that case backups need a directory.
    if (RadioExtension1->isChecked() && EditBackupDirectory->text().isEmpty())
        return FailCheck(9, EditBackupDirectory,
                         tr("If no extension is selected, a backup directory is required."));
    if ((RadioExtension2->isChecked() || RadioExtension3->isChecked()) &&
        EditBackupExtension->text().isEmpty())
        return FailCheck(9, EditBackupExtension, tr("A backup extension is required."));
    return 0;
}

// ---- apply

void TFormOptions::ApplyEditorPages()
{
    RConfig &c = *gConfig;
    // Page 1.
    c.ShadowCursor = PagesChecked(CheckShadowCursor);
    c.ShowShadow = PagesChecked(CheckShowShadow);
    // Number fields go through PagesInt32, so a field that does not parse is stored as 0.
    c.MouseWheelLines = PagesInt32(EditMouseWheelLines);
    c.AnimatedScrolling = PagesChecked(CheckAnimatedScrolling);
    c.MinimizeHorizontalScrolling = PagesChecked(CheckMinimizeHorizontalScrolling);
    c.KeepForLater = ComboKeepForLater->currentIndex();
    c.AutoHideFloatingTab = PagesChecked(CheckAutoHideFloatingTab);
    c.ShowStartupAllClosed = PagesChecked(CheckShowStartupAllClosed);
    // The working interface id and the new file list replace the stored ones, including any
    // changes from the Manage dialog or a reset.
    c.NewFileInterfaceId = CreatingInterfaceId;
    RConfig::CopyNewFileTypes(c.NewFileTypes, WorkNewFileTypes);
    c.AllowIMEs = PagesChecked(CheckAllowIMEs);
    c.CaretStyle = ComboCaretStyle->currentIndex();
    c.CaretHeight = ComboCaretHeight->currentIndex();
    c.CaretInsert = ComboCaretInsert->currentIndex();
    c.CaretOverwrite = ComboCaretOverwrite->currentIndex();
    // Page 2.
    c.InsertDateFormat = EditInsertDateFormat->text();
    c.InsertColorFormat = EditInsertColorFormat->text();
    c.LineLength = PagesInt32(EditLineLength);
    c.HomeAlwaysZero = PagesChecked(CheckHomeAlwaysZero);
    c.LineNumbersSpace = PagesChecked(CheckLineNumbersSpace);
    c.MinAddressDigitsText = PagesInt32(EditMinAddressDigitsText);
    // Either of the two "on" radios turns linefeeds on. The Different flag then comes from its own
    // radio alone.
    c.WhitespaceLinefeeds =
        RadioWhitespaceLinefeedsOn->isChecked() || RadioWhitespaceLinefeedsDifferent->isChecked();
    c.WhitespaceLinefeedsDifferent = PagesChecked(RadioWhitespaceLinefeedsDifferent);
    // A default symbol is stored as 0, so it keeps following the default.
    int32_t symbols[10], defaults[10];
    // Each of the 10 symbols is compared with the default at the same index. Only symbols that
    // differ from their default keep their own value.
    RConfig::GetDefaultWhitespaceSymbols(defaults);
    for (int i = 0; i < 10; ++i)
        symbols[i] = WorkWhitespaceSymbols[i] == defaults[i] ? 0 : WorkWhitespaceSymbols[i];
    c.SetWhitespaceSymbols(symbols);
    c.HighlightLine = PagesChecked(CheckHighlightLine);
    // Page 3.
    c.LowercaseHex = PagesChecked(CheckLowercaseHexEditor);
    c.AlwaysInsert = PagesChecked(CheckAlwaysInsert);
    c.SelectAfterPaste = PagesChecked(CheckSelectAfterPaste);
    c.WarnOnInsert = PagesChecked(CheckWarnOnInsert);
    c.AllowDeleteOverwrite = PagesChecked(CheckAllowDeleteOverwrite);
    c.HighlightCurrentByte = PagesChecked(CheckHighlightCurrentByte);
    c.HighlightModified = PagesChecked(CheckHighlightModified);
    c.HighlightLineHex = PagesChecked(CheckHighlightLineHex);
    c.HighlightLineHexOverlay = PagesChecked(CheckHighlightLineHexOverlay);
    c.MinimizeAddressDigits = PagesChecked(CheckMinimizeAddressDigits);
    c.MinAddressDigitsHex = PagesInt32(EditMinAddressDigitsHex);
    c.ShowColonInAddress = PagesChecked(CheckShowColonInAddress);
    c.ShowColonAfterAddress = PagesChecked(CheckShowColonAfterAddress);
    c.ShowTypeSpecifiers = PagesChecked(CheckShowTypeSpecifiers);
    c.SeparatorWidth = PagesInt32(EditSeparatorWidth);
    c.SeparatorSpacing = PagesInt32(EditSeparatorSpacing);
    c.HighlightVariables = PagesChecked(CheckHighlightVariables);
    c.HighlightStruct = PagesChecked(CheckHighlightStruct);
    c.ShowVariableHints = PagesChecked(CheckShowVariableHints);
    c.ResizeCharArea = PagesChecked(CheckResizeCharArea);
}

void TFormOptions::ApplyOpeningPage()
{
    RConfig &c = *gConfig;
    c.OpenInterfaceAuto = PagesChecked(RadioOpenInterfaceAuto);
    c.OpenInterfaceId = OpeningInterfaceId;
    c.OpenDuplicate = ComboOpenDuplicate->currentIndex();
    c.CreateMissingFile = ComboCreateFile->currentIndex();
    c.LinkHandling = ComboLNK->currentIndex();
    c.ForceReadOnly = PagesChecked(CheckForceReadOnly);
    c.RememberInterface = PagesChecked(CheckOpenRememberInterface);
    c.RememberCursorPos = PagesChecked(CheckOpenRememberCursorPos);
    c.RememberSelection = PagesChecked(CheckRememberSelection);
    c.RememberLastProject = PagesChecked(CheckRememberLastProject);
    c.RememberLastScript = PagesChecked(CheckRememberLastScript);
    c.RememberLastTemplate = PagesChecked(CheckRememberLastTemplate);
    c.RememberLastSyntax = PagesChecked(CheckRememberLastSyntax);
    c.TabTitleBar = PagesChecked(CheckTabTitleBar);
    c.TabGroupMain = ComboTabGroupMain->currentIndex();
    c.TabGroupScriptTemplate = ComboTabGroupScripTemplate->currentIndex();
    c.TabGroupSyntax = ComboTabGroupSyntax->currentIndex();
    c.TabLocation = ComboTabLocation->currentIndex();
    // This must run before TabGroupStyle is overwritten two lines below, because it compares the
    // stored style with the combo's selection.
    AskRestartForTabGroupStyle();
    c.TabGroupStyle = ComboTabGroupStyle->currentIndex();
    c.TabTearOff = PagesChecked(CheckTabTearOff);
    c.TabShowFileName = PagesChecked(CheckTabShowFileName);
}

void TFormOptions::AskRestartForTabGroupStyle()
{
    // Only a switch between the sub-window style and a main-window style
    // rebuilds the floating groups.
    if ((gConfig->TabGroupStyle == 0) == (ComboTabGroupStyle->currentIndex() == 0))
        return;
    // Example: a change from 0 to 1 asks, but a change from 1 to 2 does not. A result of 0 is the
    // first button, "Restart Now", which sets RestartCode. "Restart Later" only lets the setting
    // be saved.
    if (Ask(2,
            tr("Changing the Floating Tab Group Style requires a restart of Orvo Editor. Would "
               "you like to restart now?"),
            {tr("&Restart Now"), tr("&Restart Later")}) == 0)
        RestartCode = 102;
}

void TFormOptions::ApplyFontsPage()
{
    RConfig &c = *gConfig;
    // Also sets whether the font is the start-up one, as it now is.
    c.SetApplicationFont(WorkFonts[0]);
    // Slots 1 to 8 map in order onto these fields, so WorkFonts[1] goes to FontDefaultHex and
    // WorkFonts[8] to FontDockHeader.
    QFont *fonts[8] = {&c.FontDefaultHex,  &c.FontDefaultText,     &c.FontWorkspace,
                       &c.FontInspector,   &c.FontOutput,          &c.FontOutputPanel,
                       &c.FontTemplateResults, &c.FontDockHeader};
    for (int i = 0; i < 8; ++i)
        *fonts[i] = WorkFonts[i + 1];
    c.TextLineSpacing = WorkTextLineSpacing;
    c.HexLineSpacing = WorkHexLineSpacing;
}

void TFormOptions::ApplyFolderPages()
{
    RConfig &c = *gConfig;
    c.Recovery = PagesChecked(CheckRecovery);
    c.RecoverySeconds = PagesInt32(EditRecoverySeconds);
    // The flag is saved as 1 or 0, which LoadFolderPages reads back as on and off.
    c.Backup = PagesChecked(CheckBackup);
    c.BackupSizeLimit = PagesInt32(EditSizeLimit);
    c.BackupDirectory = EditBackupDirectory->text();
    c.BackupExtension = EditBackupExtension->text();
    // Mode 0, 1 or 2 is chosen by whichever radio is set, the reverse of LoadFolderPages.
    c.BackupExtensionMode = RadioExtension1->isChecked() ? 0 : RadioExtension2->isChecked() ? 1 : 2;
    // This is read before any directory is set, so the test below compares against the swap folder
    // in use before this apply.
    const QString oldSwap = c.GetSwapDirectory(false);
    c.SetScriptDirectory(EditScriptDir->text());
    c.SetTemplateDirectory(EditTemplateDir->text());
    c.SetScriptRepositoryDirectory(EditScriptReposDir->text());
    c.SetTemplateRepositoryDirectory(EditTemplateReposDir->text());
    c.SetSyntaxDirectory(EditSyntaxDir->text());
    c.SetSyntaxLibraryDirectory(EditSyntaxDLLDir->text());
    // The swap and temp folders are assigned exactly as typed, while the other folders go through
    // their setters.
    c.SwapDirectory = EditSwapDirectory->text();
    c.TempDirectory = EditTempDirectory->text();
    c.SetRecoveryDirectory(EditRecoveryDir->text());
    // The swap folder is read when a swap file is made; one in use keeps its place.
    if (EditSwapDirectory->text() != oldSwap && !RSwapFile::Get()->SwapFileName().isEmpty()) {
        // With a hook installed, the warning goes through it with a "Warning: " prefix and one OK
        // button. Otherwise the standard warning box shows it.
        if (MessageHook)
            MessageHook(2,
                        QStringLiteral("Warning: ") +
                            tr("Change to swap directory will not take effect until Orvo "
                               "Editor is restarted."),
                        {tr("&OK")});
        else
            ShowWarning(tr("Change to swap directory will not take effect until Orvo Editor is "
                           "restarted."));
    }
}

void TFormOptions::ApplyFileDialogsPage()
{
    // A combo with no current item stores -1.
    for (int i = 0; i < 10; ++i)
        gConfig->SetDirectoryMode(i, FileDialogCombo(i)->currentIndex());
}

// ---- reset

void TFormOptions::ResetEditorPage(int page)
{
    // Each case restores the widgets of one page number to their default values; page numbers not
    // listed are left alone. Nothing reaches the config until the Apply methods run.
    switch (page) {
    case 1:
        ComboCreatingFilesInterface->setCurrentIndex(0);
        ComboKeepForLater->setCurrentIndex(0);
        CheckAutoHideFloatingTab->setChecked(true);
        CheckShowStartupAllClosed->setChecked(true);
        CheckAnimatedScrolling->setChecked(true);
        EditMouseWheelLines->setText(QStringLiteral("3"));
        CheckShowShadow->setChecked(true);
        CheckMinimizeHorizontalScrolling->setChecked(true);
        ComboCaretStyle->setCurrentIndex(1);
        ComboCaretHeight->setCurrentIndex(2);
        ComboCaretInsert->setCurrentIndex(2);
        ComboCaretOverwrite->setCurrentIndex(4);
        CheckShadowCursor->setChecked(true);
        CheckAllowIMEs->setChecked(true);
        // The first working interface becomes the interface for new files. With no interfaces, the
        // current id is kept.
        if (WorkInterfaces.Count > 0)
            CreatingInterfaceId = WorkInterfaces.At<RFileInterface>(0)->id;
        // Resetting this page also replaces the working new file types with the defaults. It then
        // marks that list changed and rebuilds the interface combos and action trees to match.
        gConfig->SetDefaultNewFileTypes(WorkNewFileTypes);
        MarkListChanged(9);
        RefreshInterfaceCombos();
        PruneListCommands(9);
        RefreshActionTrees();
        break;
    case 2: {
        EditInsertDateFormat->setText(QStringLiteral("h:mm AP M/d/yyyy"));
        EditInsertColorFormat->setText(QStringLiteral("#RRGGBB"));
        EditLineLength->setText(QStringLiteral("8096"));
        CheckHomeAlwaysZero->setChecked(false);
        CheckLineNumbersSpace->setChecked(true);
        EditMinAddressDigitsText->setText(QStringLiteral("3"));
        RadioWhitespaceLinefeedsOn->setChecked(true);
        // The defaults go straight into the working array, so ApplyEditorPages later stores all
        // ten symbols as 0.
        RConfig::GetDefaultWhitespaceSymbols(WorkWhitespaceSymbols);
        CheckHighlightLine->setChecked(true);
        break;
    }
    case 3:
        CheckLowercaseHexEditor->setChecked(false);
        CheckAlwaysInsert->setChecked(false);
        CheckSelectAfterPaste->setChecked(true);
        CheckWarnOnInsert->setChecked(true);
        CheckAllowDeleteOverwrite->setChecked(true);
        CheckHighlightCurrentByte->setChecked(true);
        CheckHighlightModified->setChecked(true);
        CheckHighlightLineHex->setChecked(true);
        CheckHighlightLineHexOverlay->setChecked(true);
        CheckMinimizeAddressDigits->setChecked(false);
        EditMinAddressDigitsHex->setText(QStringLiteral("4"));
        CheckShowColonInAddress->setChecked(true);
        CheckShowColonAfterAddress->setChecked(false);
        CheckShowTypeSpecifiers->setChecked(false);
        EditSeparatorSpacing->setText(QStringLiteral("3"));
        EditSeparatorWidth->setText(QStringLiteral("3"));
        CheckHighlightVariables->setChecked(true);
        CheckHighlightStruct->setChecked(true);
        CheckShowVariableHints->setChecked(true);
        CheckResizeCharArea->setChecked(true);
        break;
    case 4:
        RadioOpenInterfaceAuto->setChecked(true);
        ComboOpenDuplicate->setCurrentIndex(0);
        ComboCreateFile->setCurrentIndex(0);
        ComboLNK->setCurrentIndex(0);
        CheckForceReadOnly->setChecked(false);
        for (QCheckBox *box : {CheckOpenRememberCursorPos, CheckRememberLastScript,
                               CheckOpenRememberInterface, CheckRememberSelection,
                               CheckRememberLastProject, CheckRememberLastTemplate,
                               CheckRememberLastSyntax})
            box->setChecked(true);
        // As on page 1, the working new file types also return to their defaults here, and both
        // interface combos are rebuilt.
        if (WorkInterfaces.Count > 0)
            OpeningInterfaceId = WorkInterfaces.At<RFileInterface>(0)->id;
        gConfig->SetDefaultNewFileTypes(WorkNewFileTypes);
        MarkListChanged(9);
        RefreshInterfaceCombos();
        CheckTabTitleBar->setChecked(true);
        ComboTabGroupMain->setCurrentIndex(0);
        ComboTabGroupScripTemplate->setCurrentIndex(1);
        ComboTabGroupSyntax->setCurrentIndex(1);
        ComboTabLocation->setCurrentIndex(0);
        ComboTabGroupStyle->setCurrentIndex(0);
        CheckTabTearOff->setChecked(true);
        CheckTabShowFileName->setChecked(true);
        UpdateOpenInterfaceCombo();
        break;
    case 7:
        ResetFonts(0);
        break;
    case 11: {
        // One default mode per file-dialog combo, listed in FileDialogCombo's order.
        const int modes[10] = {0, 2, 0, 2, 1, 3, 1, 3, 1, 3};
        for (int i = 0; i < 10; ++i)
            FileDialogCombo(i)->setCurrentIndex(modes[i]);
        break;
    }
    default:
        break;
    }
}

void TFormOptions::ResetFolderPage(int page)
{
    if (page == 9) {
        CheckRecovery->setChecked(true);
        EditRecoverySeconds->setText(QStringLiteral("5"));
        EditRecoverySeconds->setEnabled(true);
        CheckBackup->setChecked(false);
        EditSizeLimit->clear();
        EditBackupDirectory->clear();
        RadioExtension2->setChecked(true);
        EditBackupExtension->setText(QStringLiteral("BAK"));
        return;
    }
    if (page != 10)
        return;
    // The recovery default is fetched first and written to its field last.
    QString recovery = GetRecoveryDir(true, false);
    // The swap and temp fields both take the GetTempDir default.
    EditSwapDirectory->setText(GetTempDir(true, false));
    EditTempDirectory->setText(GetTempDir(true, false));
    EditScriptDir->setText(GetScriptsDir());
    EditTemplateDir->setText(GetTemplatesDir());
    EditScriptReposDir->setText(GetScriptRepositoryDir());
    EditTemplateReposDir->setText(GetTemplateRepositoryDir());
    EditSyntaxDir->setText(GetSyntaxDir());
    EditSyntaxDLLDir->setText(GetTreeSitterDir());
    EditRecoveryDir->setText(recovery);
}

// ---- Editor and Opening Files handlers

void TFormOptions::RefreshInterfaceCombos()
{
    QStringList names;
    // The names come from the same list text that PagesFindInterfaceByText compares, so a selected
    // entry can be mapped back to an id.
    for (int i = 0; i < WorkInterfaces.Count; ++i)
        names << GetListItemText(2, i, true, false);
    auto fill = [&](QComboBox *combo, int32_t id) {
        int match = -1;
        {
            // Signals are blocked while refilling, so clear() and addItems() do not run the index
            // handlers and overwrite the stored ids with whichever entry comes first.
            const QSignalBlocker blocker(combo);
            combo->clear();
            combo->addItems(names);
            // The first interface with the id wins. No match leaves -1, and the combo shows no
            // selection.
            for (int i = 0; i < WorkInterfaces.Count && match < 0; ++i)
                if (WorkInterfaces.At<RFileInterface>(i)->id == id)
                    match = i;
            combo->setCurrentIndex(match);
        }
        return match;
    };
    // Example: if the stored id belonged to a removed interface, nothing matches. The first entry
    // is then selected, and the handler sets CreatingInterfaceId to that interface's id.
    if (fill(ComboCreatingFilesInterface, CreatingInterfaceId) < 0 && !names.isEmpty()) {
        ComboCreatingFilesInterface->setCurrentIndex(0);
        on_ComboCreatingFilesInterface_currentIndexChanged(0);
    }
    if (fill(ComboOpeningFilesInterface, OpeningInterfaceId) < 0 && !names.isEmpty()) {
        ComboOpeningFilesInterface->setCurrentIndex(0);
        on_ComboOpeningFilesInterface_currentIndexChanged(0);
    }
}

void TFormOptions::UpdateOpenInterfaceCombo()
{
    ComboOpeningFilesInterface->setEnabled(!RadioOpenInterfaceAuto->isChecked());
}

namespace {
// INT32_MIN marks no match. When two interfaces share a name, the first one wins.
int PagesFindInterfaceByText(TFormOptions *d, const QString &text)
{
    for (int i = 0; i < d->WorkInterfaces.Count; ++i)
        if (d->GetListItemText(2, i, true, false) == text)
            return d->WorkInterfaces.At<RFileInterface>(i)->id;
    return INT32_MIN;
}
} // namespace

void TFormOptions::on_ComboCreatingFilesInterface_currentIndexChanged(int index)
{
    // An index of -1, reported after clear() or when nothing is selected, leaves the id as it was.
    if (index < 0)
        return;
    const int id = PagesFindInterfaceByText(this, ComboCreatingFilesInterface->itemText(index));
    if (id != INT32_MIN)
        CreatingInterfaceId = id;
}

void TFormOptions::on_ComboOpeningFilesInterface_currentIndexChanged(int index)
{
    if (index < 0)
        return;
    const int id = PagesFindInterfaceByText(this, ComboOpeningFilesInterface->itemText(index));
    if (id != INT32_MIN)
        OpeningInterfaceId = id;
}

void TFormOptions::on_RadioOpenInterfaceAuto_clicked()
{
    UpdateOpenInterfaceCombo();
}

void TFormOptions::on_RadioOpenInterfaceCustom_clicked()
{
    UpdateOpenInterfaceCombo();
}

void TFormOptions::on_ButtonManageNewFileTypes_clicked()
{
    // The dialog is made once and reused, and Load refills it from the working lists on every
    // opening.
    if (!NewFilesDialog)
        NewFilesDialog = new TFormOptionsNewFiles(
            this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowCloseButtonHint);
    NewFilesDialog->Load(&WorkNewFileTypes, &WorkInterfaces, &WorkTemplates, &WorkSyntaxes);
    // On cancel nothing changes: the working list, the actions and the hotkeys all stay as they
    // were.
    if (ExecSubDialog(NewFilesDialog) != QDialog::Accepted)
        return;
    const RList &result = NewFilesDialog->Result;
    // Renames first, then removals: a type deleted and re-made under its old
    // name in one go still loses its old commands.
    std::vector<bool> kept(size_t(WorkNewFileTypes.Count), false);
    // Example: sources A, B and C; the user deletes B and renames C to D. The result rows carry
    // dialogRow 0 and 2, so kept is true, false, true. C's actions and hotkey move to D, and B's
    // actions are removed.
    for (int i = 0; i < result.Count; ++i) {
        const RNewFileType *row = result.At<RNewFileType>(i);
        // Rows made inside the dialog carry -1 and are skipped here, so they rename nothing and
        // mark no source as kept.
        const int source = row->dialogRow;
        if (source < 0 || source >= WorkNewFileTypes.Count)
            continue;
        kept[size_t(source)] = true;
        const QString old = WorkNewFileTypes.At<RNewFileType>(source)->name;
        if (old != row->name) {
            RenameItemActions(9, old, row->name);
            // A hotkey bound to the old name follows the rename, and that list is marked changed
            // as well.
            if (RShortcutRecord *hotkey = FindHotkey(9, old)) {
                hotkey->command = row->name;
                MarkListChanged(5);
            }
        }
    }
    for (int i = 0; i < WorkNewFileTypes.Count; ++i)
        if (!kept[size_t(i)])
            RemoveItemActions(9, WorkNewFileTypes.At<RNewFileType>(i)->name);
    // The working list takes the result only at this point, so the loops above still read the old
    // names by index.
    RConfig::CopyNewFileTypes(WorkNewFileTypes, result);
    MarkListChanged(9);
    RefreshActionTrees();
}

void TFormOptions::on_ButtonWhitespaceChange_clicked()
{
    if (!WhitespaceDialog)
        WhitespaceDialog = new TFormOptionsWhitespace(
            this, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                      Qt::WindowCloseButtonHint);
    // The dialog previews with WorkFonts[1], the hex editor slot. The edited symbols come back
    // only on accept.
    WhitespaceDialog->SetSymbols(WorkWhitespaceSymbols, WorkFonts[1], &WorkCharSets);
    if (ExecSubDialog(WhitespaceDialog) == QDialog::Accepted)
        WhitespaceDialog->GetSymbols(WorkWhitespaceSymbols);
}

// ---- Fonts page

QString TFormOptions::FontDescription(const QFont &font)
{
    // pointSize() is -1 for a font whose size is set in pixels, so such a font shows its size as
    // -1.
    return font.family() + QLatin1Char(' ') + QString::number(font.pointSize());
}

// The style's own margins leave a long font name touching the frame; keep
// room of a character or more on either side of the text.
static void FitButtonToText(QPushButton *button, int least)
{
    // Example: an average character width of 7 gives room of 16. A size hint of 180 then becomes
    // 196, and a least value of 220 still wins.
    const int room = 2 * qMax(8, button->fontMetrics().averageCharWidth());
    button->setMinimumWidth(qMax(least, button->sizeHint().width() + room));
}

void TFormOptions::ShowFontOnButton(const QFont &font, QPushButton *button)
{
    button->setText(FontDescription(font));
    FitButtonToText(button, kFontButtonWidth);
}

void TFormOptions::ShowLineSpacingOnButton(int value, QPushButton *button)
{
    button->setText(tr("Line Spacing: ") + QString::number(value));
    // A least value of 0 lets the spacing buttons size to their text alone.
    FitButtonToText(button, 0);
}

void TFormOptions::ChooseFont(int slot, QPushButton *button, const QString &name)
{
    // Slots outside 0 to 8 are ignored.
    if (slot < 0 || slot >= 9)
        return;
    // The dialog lists installed families only: it opens on the one the
    // setting stands for, and a family left as it was keeps its name.
    const bool monospace = slot == 1 || slot == 2 || slot == 6;
    const QFont &current = WorkFonts[slot];
    QFont shown = current;
    // InstalledFamily maps the stored family to one present on this system, with the monospace
    // flag set for slots 1, 2 and 6.
    shown.setFamily(InstalledFamily(current.family(), monospace));
    bool ok = false;
    QFont font = GetFont(&ok, shown, this, tr("Select ") + name);
    if (!ok)
        return;
    // Example: a stored family that is not installed opens as a substitute. If the user changes
    // only the size, the returned family equals the substitute and differs from the stored one, so
    // the stored family is put back.
    if (font.family() == shown.family() && font.family() != current.family()) {
        // The style's name belongs to the installed family; weight and slant
        // say the same for the name the setting keeps.
        font.setFamily(current.family());
        font.setStyleName(QString());
    }
    WorkFonts[slot] = font;
    ShowFontOnButton(font, button);
}

void TFormOptions::EditLineSpacing(int32_t &value, QPushButton *button, const QString &title)
{
    TFormInput *input = TFormInput::Shared(this);
    // The bounds 0 to 100 are given to the input, and the value is checked against them again
    // below.
    input->Setup(title, tr("Enter the extra spacing between each row of the editor in pixels:"),
                 QString::number(value), 0, 100);
    if (ExecSubDialog(input) != QDialog::Accepted)
        return;
    int error = 0;
    const Rint64 v = input->GetValue(&error);
    // A parse error or an out-of-range value leaves both the setting and the button unchanged.
    if (error != 0 || v < 0 || v > 100)
        return;
    value = int32_t(v);
    ShowLineSpacingOnButton(value, button);
}

void TFormOptions::ResetFonts(int which)
{
    // A which of 0 resets all nine slots. Any other value changes only slots 1, 2 and 6. Both
    // branches reset the line spacings to 2.
    if (which == 0) {
        WorkFonts[0] = RAppServices::RememberedFont(false);
        WorkFonts[1] = GetDefaultEditorFont(false);
        WorkFonts[2] = GetDefaultMonospaceFont(false);
        // The workspace, inspector and output slots all take the plain application font.
        WorkFonts[3] = WorkFonts[4] = WorkFonts[5] = GetApplicationFont(0);
        WorkFonts[6] = GetDefaultOutputFont(false);
        WorkFonts[7] = GetApplicationFont(0);
        WorkFonts[8] = GetLargeApplicationFont(0);
    } else {
        // The older editor sizes, in the bundled family.
        WorkFonts[1] = GetDefaultEditorFont(true);
        WorkFonts[2] = GetDefaultMonospaceFont(true);
        WorkFonts[6] = GetDefaultOutputFont(true);
    }
    QPushButton *buttons[9] = {ButtonFontApplication, ButtonFontDefaultHex,  ButtonFontDefaultText,
                               ButtonFontWorkspace,   ButtonFontInspector,   ButtonFontOutput,
                               ButtonFontOutputPanel, ButtonFontTemplateResults,
                               ButtonFontDockHeader};
    for (int i = 0; i < 9; ++i)
        ShowFontOnButton(WorkFonts[i], buttons[i]);
    WorkTextLineSpacing = WorkHexLineSpacing = 2;
    ShowLineSpacingOnButton(2, ButtonLineSpacingText);
    ShowLineSpacingOnButton(2, ButtonLineSpacingHex);
}

void TFormOptions::on_ButtonFontApplication_clicked()
{
    ChooseFont(0, ButtonFontApplication, tr("Application Font"));
}
void TFormOptions::on_ButtonFontDefaultHex_clicked()
{
    ChooseFont(1, ButtonFontDefaultHex, tr("Default Hex Editor Font"));
}
void TFormOptions::on_ButtonFontDefaultText_clicked()
{
    ChooseFont(2, ButtonFontDefaultText, tr("Default Text Editor Font"));
}
void TFormOptions::on_ButtonFontWorkspace_clicked()
{
    ChooseFont(3, ButtonFontWorkspace, tr("Workspace Font"));
}
void TFormOptions::on_ButtonFontInspector_clicked()
{
    ChooseFont(4, ButtonFontInspector, tr("Inspector Font"));
}
void TFormOptions::on_ButtonFontOutput_clicked()
{
    ChooseFont(5, ButtonFontOutput, tr("Output Font"));
}
void TFormOptions::on_ButtonFontOutputPanel_clicked()
{
    ChooseFont(6, ButtonFontOutputPanel, tr("Output Panel Font"));
}
void TFormOptions::on_ButtonFontTemplateResults_clicked()
{
    ChooseFont(7, ButtonFontTemplateResults, tr("Template Results Font"));
}
void TFormOptions::on_ButtonFontDockHeader_clicked()
{
    ChooseFont(8, ButtonFontDockHeader, tr("Dock Header Font"));
}
void TFormOptions::on_ButtonLineSpacingText_clicked()
{
    EditLineSpacing(WorkTextLineSpacing, ButtonLineSpacingText,
                    tr("Default Text Editor Line Spacing"));
}
void TFormOptions::on_ButtonLineSpacingHex_clicked()
{
    EditLineSpacing(WorkHexLineSpacing, ButtonLineSpacingHex, tr("Default Hex Editor Line Spacing"));
}

// ---- Backups and Directories handlers

void TFormOptions::BrowseDirectory(QLineEdit *edit)
{
    QString start;
    // Variables in the field are expanded, so the picker opens where the path points.
    ExpandPathVariables(edit->text(), start);
    QString folder = GetOptionsHost()->GetExistingDirectory(this, tr("Select Directory"), start);
    // An empty result, such as after a cancel, leaves the field unchanged.
    if (folder.isEmpty())
        return;
    // The chosen folder is written with a trailing separator.
    SetTrailingSeparator(folder, true);
    edit->setText(folder);
}

void TFormOptions::on_CheckRecovery_clicked()
{
    // This keeps the seconds field's enabled state in step with the checkbox, just as loading and
    // the page 9 reset do.
    EditRecoverySeconds->setEnabled(CheckRecovery->isChecked());
}
void TFormOptions::on_ButtonDirectoryBrowse_clicked()
{
    BrowseDirectory(EditBackupDirectory);
}
void TFormOptions::on_ButtonBrowseSwapDirectory_clicked()
{
    BrowseDirectory(EditSwapDirectory);
}
void TFormOptions::on_ButtonBrowseTempDirectory_clicked()
{
    BrowseDirectory(EditTempDirectory);
}
void TFormOptions::on_ButtonBrowseScriptDir_clicked()
{
    BrowseDirectory(EditScriptDir);
}
void TFormOptions::on_ButtonBrowseTemplateDir_clicked()
{
    BrowseDirectory(EditTemplateDir);
}
void TFormOptions::on_ButtonBrowseScriptReposDir_clicked()
{
    BrowseDirectory(EditScriptReposDir);
}
void TFormOptions::on_ButtonBrowseTemplateReposDir_clicked()
{
    BrowseDirectory(EditTemplateReposDir);
}
void TFormOptions::on_ButtonBrowseSyntaxDir_clicked()
{
    BrowseDirectory(EditSyntaxDir);
}
void TFormOptions::on_ButtonBrowseSyntaxDLLDir_clicked()
{
    BrowseDirectory(EditSyntaxDLLDir);
}
void TFormOptions::on_ButtonBrowseRecoveryDir_clicked()
{
    BrowseDirectory(EditRecoveryDir);
}
