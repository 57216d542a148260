// Moving values between the settings record and the dialog: load, the
// checks, the write-back and the page resets; the General page's controls.
#include "options/TFormOptions.h"

#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/records/RHighlight.h"
#include "options/ROptionsHost.h"
#include "syntax/RTheme.h"
#include "ui/RWidgetHelpers.h"

#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>

namespace {

// The value of a number field: decimal or the program's other notations,
// never signed. False for text the parser refuses (too many digits included).
bool ReadOptionsNumber(const QLineEdit *edit, int64_t *value)
{
    int error = 0;
    *value = ParseInteger(edit->text(), 1, &error, false, false, nullptr);
    // The value is written even when parsing fails, so callers go by the returned flag alone.
    return error == 0;
}

// The bounds are inclusive, and text that cannot be parsed fails whatever they are: with 1 to 64,
// "64" passes while "0" and "65" fail.
bool OptionsNumberIn(const QLineEdit *edit, int64_t low, int64_t high)
{
    int64_t v = 0;
    return ReadOptionsNumber(edit, &v) && v >= low && v <= high;
}

int32_t OptionsInt32(const QLineEdit *edit)
{
    int64_t v = 0;
    // Unreadable text gives 0, and the cast keeps only the low 32 bits, so callers rely on the
    // range checks having run first.
    return ReadOptionsNumber(edit, &v) ? int32_t(v) : 0;
}

} // namespace

// ---- load

void TFormOptions::LoadOptions()
{
    // Without a loaded settings record nothing is read, and the controls keep whatever they show.
    if (!gConfig)
        return;
    // The lists come first: the pages below show rows from them.
    LoadLists();
    NormalizeWorkHotkeys();
    RefreshGroupListColors();
    LoadGeneral();
    // Each load starts with no restart request; resetting the whole application sets it to 100.
    RestartCode = 0;
    // The character sets are loaded by now: show the interface again
    // so its set and line feeds come from them.
    ShowListItem(2, GetCurrentRow(2));
    LoadEditorPages();
    WorkWarningMask = int32_t(gConfig->WarningMask);
    LoadOpeningPages();
    LoadThemePage();
    LoadToolbarPages();
    LoadFontsPage();
    LoadCharSetsPage();
    LoadFolderPages();
    LoadRulePages();
    // The script pages' own boxes; their rows came with the lists.
    LoadScriptPages();
    // No request to the repository window is pending.
    RepositoryRequest = 0;
    RepositoryEntryId = -1;
    PendingOpenFile.clear();
    LoadToolPages();
    LoadCachePage();
    // CurrentPage -1 means no page has been shown yet, so the first load opens page 0 while later
    // loads stay on the current page.
    SetPage(CurrentPage == -1 ? 0 : CurrentPage);
}

void TFormOptions::RefreshGroupListColors()
{
    // The group heading line takes the theme's description colour, and the group list is painted
    // with the window colour as its background instead of the input base colour.
    const RTheme &theme = RTheme::Current();
    QPalette line = theme.GetApplicationPalette();
    line.setBrush(QPalette::All, QPalette::WindowText, theme.GetDescriptionTextColor());
    LineGroups->setPalette(line);
    QPalette list = theme.GetApplicationPalette();
    list.setBrush(QPalette::All, QPalette::Base, list.color(QPalette::Window));
    ListGroups->setPalette(list);
    FixInputPalettes(this);
}

void TFormOptions::LoadGeneral()
{
    const RConfig &c = *gConfig;
    ComboStartupAction->setCurrentIndex(RConfig::StartupActionToIndex(c.StartupAction));
    CheckOnlyOne->setChecked(c.OnlyOneInstance != 0);
    CheckHideSplash->setChecked(c.HideSplash != 0);
    CheckClipboard->setChecked(c.UseSystemClipboard != 0);
    CheckAutoCopyAsHexText->setChecked(c.AutoCopyAsHexText != 0);
    // The Explorer menu box always loads unchecked; nothing here reads it from the settings or
    // writes it back.
    CheckExplorerMenu->setChecked(false);
    EditHistorySize->setText(QString::number(c.HistorySize));
    EditAutoHide->setText(QString::number(c.AutoHideDelay));
    CheckAutoHide->setChecked(c.AutoHide != 0);
    RadioBarsBelow->setChecked(c.BarsAbove == 0);
    RadioBarsAbove->setChecked(c.BarsAbove != 0);
    CheckUpdates->setChecked(c.CheckForUpdates != 0);
    CheckShowNewVersion->setChecked(c.ShowNewVersion != 0);
    EditUpdateDays->setText(QString::number(c.UpdateCheckDays));
    CheckLimitClipboard->setChecked(c.LimitClipboard != 0);
    EditLimitClipboard->setText(QString::number(qint64(c.ClipboardLimit)));
    // The system clipboard of this platform reads the limit, so it is shown.
    CheckPasteMiddleClick->setChecked(c.PasteMiddleClick != 0);
    // The box is hidden, but its value is still loaded here and written back by ApplyGeneral.
    CheckPasteMiddleClick->hide();
    // This runs after the boxes are set, so enabled states follow the loaded values.
    UpdateGeneralControls();
    CheckScaling->setChecked(c.CustomScaling != 0);
    // The screen count is taken once per load; a set ScreenCountHook replaces the system query,
    // and the result decides which scaling combos show and what ApplyGeneral stores.
    ScreenCount = ScreenCountHook ? ScreenCountHook() : int(QGuiApplication::screens().size());
    QComboBox *combos[4] = {ComboScaling1, ComboScaling2, ComboScaling3, ComboScaling4};
    for (int i = 0; i < 4; ++i)
        SelectScalePercent(combos[i], c.ScaleFactors[i]);
    UpdateScalingControls();
}

void TFormOptions::UpdateGeneralControls()
{
    const bool updates = CheckUpdates->isChecked();
    EditUpdateDays->setEnabled(updates);
    LabelUpdateDays->setEnabled(updates);
    CheckShowNewVersion->setEnabled(updates);
    const bool hide = CheckAutoHide->isChecked();
    EditAutoHide->setEnabled(hide);
    LabelAutoHideSeconds->setEnabled(hide);
    const bool limit = CheckLimitClipboard->isChecked();
    EditLimitClipboard->setEnabled(limit);
    LabelLimitClipboard->setEnabled(limit);
}

void TFormOptions::UpdateScalingControls()
{
    QComboBox *combos[4] = {ComboScaling1, ComboScaling2, ComboScaling3, ComboScaling4};
    for (int i = 0; i < 4; ++i) {
        combos[i]->setEnabled(CheckScaling->isChecked());
        // Only as many combos as screens are shown, at most four: with ScreenCount 2,
        // ComboScaling1 and ComboScaling2 are visible and the other two are hidden.
        combos[i]->setVisible(ScreenCount > i);
    }
}

// Items are matched by their exact text, e.g. 125 looks for "125%"; a value with no matching item
// selects the first entry.
void TFormOptions::SelectScalePercent(QComboBox *combo, int value)
{
    const QString text = QString::number(value) + QLatin1Char('%');
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i) == text) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->setCurrentIndex(0);
}

void TFormOptions::on_CheckUpdates_clicked()
{
    UpdateGeneralControls();
}

void TFormOptions::on_CheckAutoHide_clicked()
{
    UpdateGeneralControls();
}

void TFormOptions::on_CheckLimitClipboard_clicked()
{
    UpdateGeneralControls();
}

void TFormOptions::on_CheckScaling_clicked()
{
    UpdateScalingControls();
}

// ---- checks

int TFormOptions::FailCheck(int page, QWidget *control, const QString &message)
{
    // The page is switched before the message and focus, so the offending control is visible when
    // it receives focus; the -1 lets callers return the result directly.
    SetPage(page);
    ShowOptionsError(message);
    if (control)
        control->setFocus(Qt::OtherFocusReason);
    return -1;
}

int TFormOptions::ValidateOptions()
{
    // Every check runs before the first store, so a failure leaves the
    // settings exactly as they were.
    if (!OptionsNumberIn(EditHistorySize, 1, 64))
        return FailCheck(0, EditHistorySize,
                         tr("History list size must be an integer between 1 and 64."));
    // The upper bound is the largest 32-bit value, so OptionsInt32 stores the entered number
    // unchanged.
    if (!OptionsNumberIn(EditAutoHide, 1, 2147483647))
        return FailCheck(0, EditAutoHide,
                         tr("Auto-Hide time must be an integer greater than zero and less than ") +
                             QString::number(2147483647) + QLatin1Char('.'));
    if (!OptionsNumberIn(EditUpdateDays, 1, 365))
        return FailCheck(
            0, EditUpdateDays,
            tr("Number of days between updates must be an integer between 1 and 365."));
    // These page checks show their own message and move to their own page, so a nonzero result is
    // only passed on here.
    if (ValidateRepositoryPage() != 0)
        return -1;
    if (ValidateEditorPages() != 0 || ValidateFolderPages() != 0)
        return -1;
    if (ValidateCacheMemory() != 0)
        return -1;
    // Only emptiness is checked; whether the directory exists is not tested here.
    if (EditSwapDirectory->text().isEmpty())
        return FailCheck(10, EditSwapDirectory, tr("A swap directory is required."));
    if (EditTempDirectory->text().isEmpty())
        return FailCheck(10, EditTempDirectory, tr("A temp directory is required."));
    if (ValidateCacheLimits() != 0)
        return -1;
    if (ValidateLists() != 0)
        return -1;
    if (CheckShortcutTexts() != 0 || CheckShortcutConflicts() != 0)
        return -1;
    if (ValidateImportByte() != 0)
        return -1;
    return 0;
}

// ---- apply

void TFormOptions::ApplyOptions(int closeAfter)
{
    if (!gConfig)
        return;
    // Edits still in the list controls go to the working lists first.
    StoreCurrentItems();
    // The working lists keep the stored edits even when a check fails; the dialog stays open and
    // gConfig is unchanged.
    if (ValidateOptions() != 0)
        return;
    ApplyGeneral();
    ApplyEditorPages();
    ApplyOpeningPage();
    ApplyFontsPage();
    ApplyFolderPages();
    ApplyFileDialogsPage();
    ApplyRulePages();
    ApplyLists();
    ApplyToolPages();
    ApplyCachePage();
    ApplyScriptPages();
    // This runs after every Apply step, so each interface's highlight ids are checked against the
    // final highlight set in gConfig.
    CleanInterfaceHighlights();
    GetOptionsHost()->RefreshOpenPages();
    // A zero closeAfter writes the settings and leaves the dialog open; anything else also accepts
    // it.
    if (closeAfter)
        accept();
}

void TFormOptions::ApplyGeneral()
{
    RConfig &c = *gConfig;
    c.StartupAction = RConfig::IndexToStartupAction(ComboStartupAction->currentIndex());
    c.OnlyOneInstance = CheckOnlyOne->isChecked() ? 1 : 0;
    c.HideSplash = CheckHideSplash->isChecked() ? 1 : 0;
    c.UseSystemClipboard = CheckClipboard->isChecked() ? 1 : 0;
    c.AutoCopyAsHexText = CheckAutoCopyAsHexText->isChecked() ? 1 : 0;
    // Already checked to be in range.
    c.HistorySize = OptionsInt32(EditHistorySize);
    c.AutoHideDelay = OptionsInt32(EditAutoHide);
    c.AutoHide = CheckAutoHide->isChecked() ? 1 : 0;
    c.BarsAbove = RadioBarsAbove->isChecked() ? 1 : 0;
    c.CheckForUpdates = CheckUpdates->isChecked() ? 1 : 0;
    c.ShowNewVersion = CheckShowNewVersion->isChecked() ? 1 : 0;
    c.UpdateCheckDays = OptionsInt32(EditUpdateDays);
    c.LimitClipboard = CheckLimitClipboard->isChecked() ? 1 : 0;
    int64_t limit = 0;
    // The clipboard limit is not among the checks in ValidateOptions, so unreadable text stores 0
    // rather than failing.
    c.ClipboardLimit = ReadOptionsNumber(EditLimitClipboard, &limit) ? limit : 0;
    c.PasteMiddleClick = CheckPasteMiddleClick->isChecked() ? 1 : 0;
    // Compares with the stored scaling, so it runs before that is overwritten.
    AskRestartForScaling();
    c.CustomScaling = CheckScaling->isChecked() ? 1 : 0;
    // All four factors are stored, hidden combos included, while the count records how many
    // screens there were at apply time.
    c.ScaleFactorCount = ScreenCount;
    QComboBox *combos[4] = {ComboScaling1, ComboScaling2, ComboScaling3, ComboScaling4};
    for (int i = 0; i < 4; ++i)
        c.ScaleFactors[i] = ParseScaleCombo(combos[i]);
}

void TFormOptions::CleanInterfaceHighlights()
{
    for (int i = 0; i < gConfig->FileInterfaces.Count; ++i) {
        RFileInterface *fi = gConfig->FileInterfaces.At<RFileInterface>(i);
        if (!fi)
            continue;
        // Walking backwards means that removing an entry cannot shift entries that have not yet
        // been visited.
        for (int j = fi->GetHighlightCount() - 1; j >= 0; --j) {
            const int32_t id = fi->GetHighlightId(j);
            if (!gConfig->FindHighlight(id))
                fi->RemoveHighlight(id);
        }
        // Each interface is sorted once, after its unknown ids have been removed.
        fi->SortHighlights(gConfig);
    }
}

// ---- reset

void TFormOptions::ResetPage(int page)
{
    // A page outside 0 to PageCount - 1, or a missing settings record, makes the reset do nothing.
    if (!gConfig || page < 0 || page >= PageCount)
        return;
    switch (page) {
    case 0:
        ResetGeneral();
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 11:
        ResetEditorPage(page);
        break;
    case 5:
        // Page 5 resets list 2, then refreshes the interface combos so they match the reset list.
        ResetListPage(2);
        RefreshInterfaceCombos();
        break;
    case 9:
    case 10:
        ResetFolderPage(page);
        break;
    case 8:
        ResetCharSetsPage();
        break;
    case 13:
        ResetListPage(0);
        break;
    case 14:
        ResetListPage(1);
        break;
    case 15:
        // Page 15 resets both its rule settings and list 6.
        ResetRulePage(15);
        ResetListPage(6);
        break;
    case 19:
        ResetRulePage(19);
        break;
    case 17:
    case 18:
    case 20:
        ResetScriptPage(page);
        break;
    case 6:
        ResetThemePage();
        break;
    case 12:
        ResetShortcutsPage();
        break;
    case 16:
    case 21:
    case 22:
    case 23:
        ResetToolPage(page);
        break;
    case 26:
        ResetCachePage();
        break;
    case 24:
        ResetToolbarsPage();
        break;
    case 25:
        ResetMenusPage();
        break;
    default:
        // The other pages bring their own resets.
        break;
    }
}

void TFormOptions::ResetGeneral()
{
    ComboStartupAction->setCurrentIndex(RConfig::StartupActionToIndex(3));
    CheckOnlyOne->setChecked(true);
    CheckHideSplash->setChecked(false);
    CheckExplorerMenu->setChecked(false);
    CheckClipboard->setChecked(false);
    CheckAutoCopyAsHexText->setChecked(false);
    CheckLimitClipboard->setChecked(false);
    EditLimitClipboard->setText(QStringLiteral("10000000"));
    CheckPasteMiddleClick->setChecked(true);
    CheckUpdates->setChecked(true);
    EditUpdateDays->setText(QStringLiteral("5"));
    CheckShowNewVersion->setChecked(true);
    CheckAutoHide->setChecked(true);
    EditAutoHide->setText(QStringLiteral("30"));
    RadioBarsBelow->setChecked(true);
    RadioBarsAbove->setChecked(false);
    EditHistorySize->setText(QStringLiteral("16"));
    CheckScaling->setChecked(false);
    QComboBox *combos[4] = {ComboScaling1, ComboScaling2, ComboScaling3, ComboScaling4};
    // Combo i gets item i, chosen by position rather than by percentage as on load.
    for (int i = 0; i < 4; ++i)
        combos[i]->setCurrentIndex(i);
    // Resetting General also restores the default new-file types in the working list, and marking
    // list 9 changed makes it count as edited.
    gConfig->SetDefaultNewFileTypes(WorkNewFileTypes);
    MarkListChanged(9);
    // The enabled and visible states are refreshed last, after the boxes they depend on have their
    // reset values.
    UpdateScalingControls();
    UpdateGeneralControls();
}

void TFormOptions::on_ButtonReset_clicked()
{
    if (CurrentPage < 0)
        return;
    // The question names the page by its entry in the group list, trimmed of surrounding spaces.
    const QString text = ListGroups->item(CurrentPage)->text().trimmed();
    // Ask returns the index of the chosen button, so 0 is Reset and Cancel or closing the box
    // skips the reset.
    if (Ask(2, tr("Are you sure you want to reset all options for '") + text + QStringLiteral("'?"),
            {tr("&Reset"), tr("&Cancel")}) == 0)
        ResetPage(CurrentPage);
}

void TFormOptions::on_ActionResetGeneral_triggered()
{
    on_ButtonReset_clicked();
}

void TFormOptions::on_ActionResetAll_triggered()
{
    if (Ask(2, tr("Are you sure you want to reset all options?"), {tr("&Reset All"), tr("&Cancel")}) !=
        0)
        return;
    // The shown page is remembered so that the view returns to it if any reset switched pages.
    const int shown = CurrentPage;
    for (int page = 0; page < PageCount; ++page)
        ResetPage(page);
    if (shown >= 0 && shown != CurrentPage)
        SetPage(shown);
}

void TFormOptions::on_ActionResetApplication_triggered()
{
    if (Ask(2,
            tr("Are you sure you want to reset the entire application? (this requires restarting "
               "the application)"),
            {tr("&Reset Application"), tr("&Cancel")}) != 0)
        return;
    // reject closes the dialog without applying anything, so RestartCode 100 is the only result
    // this action leaves behind.
    RestartCode = 100;
    reject();
}
