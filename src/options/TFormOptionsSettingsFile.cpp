// The Import and Export buttons: all settings as a configuration file on
// the General page, the theme, the shown character set's table and the
// script and template lists on their pages.
#include "options/TFormOptions.h"
#include "options/TFormOptionsImportList.h"

#include "base/files/RAtomicFile.h"
#include "base/files/RFileUtils.h"
#include "base/files/RPathUtils.h"
#include "base/streams/RStream.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RConfigFile.h"
#include "document/RCharSet.h"
#include "options/ROptionsHost.h"
#include "syntax/RTheme.h"
#include "syntax/RThemeFile.h"

#include <QFileInfo>

#include <cstdio>

namespace {

// Passed through tr() and shared by the import and export dialogs of page 0, where the whole
// settings file is handled.
const char *const kSettingsFilter = "Orvo Editor Configuration File (*.cfg);;All Files (*)";

// Returns the default settings file when nothing was remembered, and otherwise the remembered
// path. A remembered value ending in '/' is a bare folder, so the default file name is appended to
// it.
QString SettingsStart()
{
    const QString last = gConfig->LastSettingsFile;
    if (last.isEmpty())
        return TFormOptions::GetDefaultSettingsFile();
    // Settings of earlier versions kept only the folder, with its separator.
    if (last.endsWith(QLatin1Char('/')))
        return last + QStringLiteral("OrvoEditor.cfg");
    return last;
}

// Holds the untranslated captions and filter for one page's dialogs; each call site wraps them in
// tr().
struct RPageFileDialog
{
    const char *importCaption;
    const char *exportCaption;
    const char *filter;
};

// Page 6 maps to the theme, 8 to the character set and 17 to the script list. Every other page
// falls through to the template list, so both callers first reject any page other than 6, 8, 17
// and 18.
RPageFileDialog PageFileDialog(int page)
{
    switch (page) {
    case 6:
        return {"Import Theme", "Export Theme", "Orvo Editor Theme (*.1tm);;All Files (*)"};
    case 8:
        return {"Import Character Set", "Export Character Set",
                "Character Set Table (*.csv);;Text Files (*.txt);;All Files (*)"};
    case 17:
        return {"Import Script List", "Export Script List",
                "Orvo Editor Script List (*.1sl);;All Files (*)"};
    default:
        return {"Import Template List", "Export Template List",
                "Orvo Editor Template List (*.1tl);;All Files (*)"};
    }
}

// The whole file must read as a settings record before the live one is
// touched.
bool IsReadableSettingsFile(const QString &path)
{
    FILE *f = OpenFile(path, "rb");
    if (!f)
        return false;
    int32_t version = 0;
    // The header tag must be present and its version must lie within OldestVersion..Version
    // inclusive. A file with a version outside that range is refused before its body is read.
    bool ok = ReadTag("%CFG", f, &version) && version >= RConfigFile::OldestVersion &&
              version <= RConfigFile::Version;
    if (ok)
        ok = RConfigFile::CheckStream(f, version) == RConfigFile::R_CFG_READ_OK;
    // The file is closed whether or not the checks passed.
    std::fclose(f);
    return ok;
}


// When both files exist, their canonical paths are compared, so two paths that resolve to the same
// file match. If either file is missing, absolute paths are compared, and these do not resolve
// links.
bool SamePath(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return fa.absoluteFilePath() == fb.absoluteFilePath();
}

// The start of a page's file dialog: the remembered folder and a name.
QString InLastDirectory(const QString &name)
{
    // An empty remembered folder gives back the bare name.
    QString folder = gConfig->LastDirectory;
    if (!folder.isEmpty())
        SetTrailingSeparator(folder, true);
    return folder + name;
}

void RememberFolder(const QString &file)
{
    // Only a folder that exists is remembered, so a path typed into a missing folder leaves
    // LastDirectory unchanged.
    QString folder = ExtractFilePath(file, true);
    if (DirectoryExists(folder))
        gConfig->LastDirectory = folder;
}

} // namespace

void TFormOptions::on_ButtonImport_clicked()
{
    // Page 0 works on the whole settings file. Every other page goes to the per-page handler,
    // which returns at once for pages that have no file form.
    if (CurrentPage == 0)
        ImportAllSettings();
    else
        ImportFromFile(CurrentPage);
}

void TFormOptions::on_ButtonExport_clicked()
{
    if (CurrentPage == 0)
        ExportAllSettings();
    else
        ExportToFile(CurrentPage);
}

void TFormOptions::ImportAllSettings()
{
    // An empty name means the dialog was cancelled.
    const QString file = GetOptionsHost()->GetOpenFileName(this, tr("Import All Settings"),
                                                           SettingsStart(), tr(kSettingsFilter));
    if (file.isEmpty())
        return;
    // Only the first button, index 0, goes on. Cancelling or closing the box returns here.
    if (Ask(4,
            tr("Loading this file will change all settings and requires restarting the "
               "application. Are you sure you wish to continue?"),
            {tr("&Import and &Restart"), tr("&Cancel")}) != 0)
        return;
    const QString failed = QStringLiteral("Could not import file '") + file + QStringLiteral("'.");
    // The import replaces this file on disk, not the settings held in gConfig.
    const QString live = gConfig->ConfigFileName;
    // Nothing is replaced by a file that is not a whole settings record, nor
    // by the live file itself.
    if (SamePath(file, live) || !IsReadableSettingsFile(file)) {
        ShowOptionsError(failed);
        return;
    }
    QString backup;
    // With no live file there is nothing to back up, so backup stays empty.
    if (FileExists(live)) {
        // If no unique ".old" name is found, a fixed name is used instead.
        backup = MakeUniqueFileName(live + QStringLiteral(".old"), 1);
        if (backup.isEmpty())
            backup = live + QStringLiteral(".old100");
        // Without a copy of the old settings the import does not go ahead.
        if (!CopyFile(live, backup, false)) {
            // Removes whatever a failed copy may have left at the backup path.
            DeleteFile(backup);
            ShowOptionsError(failed);
            return;
        }
    }
    // If this copy fails, any backup made above is left on disk.
    if (!CopyFileAtomically(file, live)) {
        ShowOptionsError(failed);
        return;
    }
    // "-" records that no live file existed before the import, so UndoSettingsImport deletes the
    // imported file instead of restoring one. An empty value means no import is pending.
    SettingsImportBackup = backup.isEmpty() ? QStringLiteral("-") : backup;
    // RestartCode is set before the dialog closes through reject().
    RestartCode = 101;
    reject();
}

// Undoes the file swap when no restart followed: it restores the backup, or deletes the live file
// when the marker is "-". It then clears the marker, so a second call does nothing.
void TFormOptions::UndoSettingsImport()
{
    if (SettingsImportBackup.isEmpty() || !gConfig)
        return;
    const QString live = gConfig->ConfigFileName;
    if (SettingsImportBackup == QLatin1String("-"))
        DeleteFile(live);
    else
        CopyFileAtomically(SettingsImportBackup, live);
    SettingsImportBackup.clear();
    const QString text = tr("The application was not restarted, so the settings were not "
                            "imported.");
    // When MessageHook is set, the warning goes through it with the "Warning: " prefix instead of
    // a box.
    if (MessageHook)
        MessageHook(2, QStringLiteral("Warning: ") + text, {tr("&OK")});
    else
        ShowWarning(text);
}

void TFormOptions::ExportAllSettings()
{
    // Pending edits on the current page are stored before the file is written.
    StoreCurrentItems();
    const QString file = GetOptionsHost()->GetSaveFileName(this, tr("Export All Settings"),
                                                           SettingsStart(), tr(kSettingsFilter));
    if (file.isEmpty())
        return;
    // The path is remembered before the write, so it becomes the next start even if the write
    // fails.
    gConfig->LastSettingsFile = QFileInfo(file).absoluteFilePath();
    GetOptionsHost()->CaptureLayout();
    // The record as stored, not the edits pending here.
    const QString saved = gConfig->ConfigFileName;
    // Write takes its target from ConfigFileName, so the name is swapped to the chosen file for
    // this one call and restored straight after.
    gConfig->ConfigFileName = file;
    RConfigFile::Write(*gConfig);
    gConfig->ConfigFileName = saved;
}

void TFormOptions::ImportFromFile(int page)
{
    if (page != 6 && page != 8 && page != 17 && page != 18)
        return;
    const RPageFileDialog d = PageFileDialog(page);
    const QString file = GetOptionsHost()->GetOpenFileName(
        this, tr(d.importCaption), InLastDirectory(QString()), tr(d.filter));
    if (file.isEmpty())
        return;
    RememberFolder(file);
    // Both lists go to TFormOptionsImportList, which is given the page so it can tell scripts from
    // templates.
    if (page == 17 || page == 18) {
        TFormOptionsImportList::ImportListFile(this, page, file);
        return;
    }
    if (page == 6) {
        // A cancelled switch shows the theme as it still is.
        if (ReadThemeFile(RTheme::Current(), file) == 0 &&
            !GetOptionsHost()->SwitchTheme(QStringLiteral("Custom")))
            LoadThemeControls();
        // Even a file that could not be read leaves the page refreshed.
        ThemeChanged = 1;
        BuildStyleItems();
        GetOptionsHost()->InvalidateSyntaxHighlighters();
        GetOptionsHost()->ApplyThemeColors();
        RefreshColorTree();
        update();
        LoadThemeControls();
        return;
    }
    // Page 8: only single-byte sets take a table; others get a custom copy.
    RCharSetRecord *set = CurrentCharSet;
    // A set is single-byte only when both fixedWidth and unitSize are 1. A null current set counts
    // as not single-byte.
    const bool singleByte = set && set->fixedWidth == 1 && set->unitSize == 1;
    if (!singleByte) {
        // Takes the first working set whose id is 1 as the base for the copy, or row 0 if no set
        // has that id.
        int row = 0;
        for (int i = 0; i < WorkCharSets.Count; ++i)
            if (WorkCharSets.At<RCharSetRecord>(i)->id == 1) {
                row = i;
                break;
            }
        // With no working sets there is nothing to copy, so nothing is imported.
        if (WorkCharSets.Count == 0)
            return;
        ShowListItem(8, row);
        NewListItem();
    } else if (set->kind != RCharSetRecord::KindCustom) {
        NewListItem();
    }
    // The target is whatever is current after NewListItem. A record that is not an RCharSet ends
    // the import without a message.
    auto *target = dynamic_cast<RCharSet *>(CurrentCharSet);
    if (!target)
        return;
    // A negative LoadTable result means failure. Any entry made by NewListItem above stays in the
    // list.
    if (target->LoadTable(file) < 0) {
        ShowOptionsError(QStringLiteral("Could not read file '") + file + QStringLiteral("'."));
        return;
    }
    MarkListChanged(8);
    ShowListItem(8, GetCurrentRow(8));
}

void TFormOptions::ExportToFile(int page)
{
    if (page != 6 && page != 8 && page != 17 && page != 18)
        return;
    // Pending edits are stored first, so the exported file includes them.
    StoreCurrentItems();
    if (page == 8) {
        if (!CurrentCharSet)
            return;
        // Uses the same single-byte test as the import, but here it is refused with a message
        // instead of being copied.
        if (CurrentCharSet->fixedWidth != 1 || CurrentCharSet->unitSize != 1) {
            ShowOptionsError(tr("This character set cannot be exported. Currently only simple "
                                "character sets can be exported."));
            return;
        }
    }
    QString name;
    switch (page) {
    case 6:
        name = QStringLiteral("Custom");
        break;
    case 8:
        // The suggested name is the set's name with ampersands stripped, plus ".csv". The other
        // pages suggest a name without an extension.
        name = StripAmpersands(CurrentCharSet->name) + QStringLiteral(".csv");
        break;
    case 17:
        name = QStringLiteral("ScriptList");
        break;
    default:
        name = QStringLiteral("TemplateList");
        break;
    }
    const RPageFileDialog d = PageFileDialog(page);
    const QString file = GetOptionsHost()->GetSaveFileName(this, tr(d.exportCaption),
                                                           InLastDirectory(name), tr(d.filter));
    if (file.isEmpty())
        return;
    RememberFolder(file);
    switch (page) {
    case 6:
        // The result of writing the theme is not checked.
        WriteThemeFile(RTheme::Current(), file);
        break;
    case 8: {
        auto *set = dynamic_cast<RCharSet *>(CurrentCharSet);
        // A nonzero SaveTable result means failure, and so does a record that is not an RCharSet.
        if (!set || set->SaveTable(file) != 0)
            ShowOptionsError(QStringLiteral("Could not write file '") + file +
                             QStringLiteral("'."));
        break;
    }
    default:
        TFormOptionsImportList::ExportListFile(this, page, file);
        break;
    }
}
