// The Import List dialog.
#include "options/TFormOptionsImportList.h"

#include "base/files/RFileUtils.h"
#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "options/ROptionsHost.h"
#include "options/TFormOptions.h"
#include "ui/RWidgetText.h"
#include "ui/RWindowPlacement.h"
#include "widgets/RDialogFrame.h"

#include <QFile>
#include <QIcon>
#include <QListWidgetItem>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <sys/stat.h>
#include <algorithm>

namespace {

// The one dialog kept between calls. QPointer turns null if the dialog is destroyed, and Instance
// then builds a new one.
QPointer<TFormOptionsImportList> gImportListDialog;

// Maps an Options page number to the working-list kind that GetWorkList and FillList take. The
// scripts page gives 3 and any other page gives 4; callers pass only the two list-file pages.
int ListKindOfPage(int page)
{
    return page == R_LIST_FILE_SCRIPTS ? 3 : 4;
}

// lstat: a link under the target name counts as a file that exists.
bool PathExists(const QString &path)
{
    struct stat st;
    // QFile::encodeName turns the path into the local file-system encoding before the system call.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Only a bare name from the list file is used: the folder is always the
// user's, so a received list cannot place files anywhere else.
bool IsBareFileName(const QString &name)
{
    // Examples: "b.txt" passes, while "a/b.txt", "a\\b.txt", ".." and "" are all rejected.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

} // namespace

TFormOptionsImportList::TFormOptionsImportList(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    setupUi(this);
    addAction(ActionHelp);
    // SetDialogButtons returns the Import button and fills the Cancel and Help pointers, which
    // on_ButtonBox_clicked compares against.
    ButtonImport = SetDialogButtons(this, ButtonBox, tr("&Import >"), tr("&Cancel"), tr("&Help"),
                                    &ButtonCancel, &ButtonHelp);
    // Without the icon in the resources the button keeps its "..." text.
    const QString browse = QStringLiteral(":/Icons/resources/browse_16.png");
    if (QFile::exists(browse))
        ButtonDirectoryBrowse->setIcon(QIcon(browse));
    CenterOnParent(this);
    ClearWindowIcon(this);
}

TFormOptionsImportList::~TFormOptionsImportList() = default;

TFormOptionsImportList *TFormOptionsImportList::Instance(QWidget *parent)
{
    // The parent is used only when the dialog is first made; later calls return the existing
    // dialog whatever parent they pass.
    if (!gImportListDialog)
        gImportListDialog = new TFormOptionsImportList(parent, Qt::Dialog | Qt::WindowTitleHint |
                                                                   Qt::WindowSystemMenuHint |
                                                                   Qt::WindowCloseButtonHint);
    return gImportListDialog;
}

int TFormOptionsImportList::Ask(int icon, const QString &text, const QStringList &buttons)
{
    // With a hook set, the question and the whole button list go to it unchanged.
    if (TFormOptions::MessageHook)
        return TFormOptions::MessageHook(icon, text, buttons);
    // The answer is the button's index; the last button is the one that
    // changes nothing (Cancel, Restart Later, OK), and Escape takes it.
    RMessageButton b[4];
    // At most four buttons are shown and extra ones are dropped. For {Yes, Cancel}, count is 2:
    // Yes answers 0, and Cancel answers 1 and is the Escape button.
    const int count = int(std::min<qsizetype>(buttons.size(), 4));
    for (int i = 0; i < count; ++i)
        b[i] = RMessageButton(buttons[i], i, i == count - 1);
    return ShowMessageBox(icon, text, b[0], b[1], b[2], b[3]);
}

void TFormOptionsImportList::ShowImportError(const QString &text)
{
    if (TFormOptions::MessageHook) {
        // The hook gets icon 3, an "Error: " prefix and a single OK button, and its answer is
        // ignored.
        TFormOptions::MessageHook(3, QStringLiteral("Error: ") + text, {tr("&OK")});
        return;
    }
    ShowError(text);
}

// ---- loading

int TFormOptionsImportList::LoadListFile(int kind, RList *target, const QString &path)
{
    // All state is reset before the load, so a failed load leaves no rows or records from a
    // previous file, and Step 0 makes the Import button start a fresh import.
    Reader.Clear();
    ListChoose->clear();
    Step = 0;
    Kind = kind;
    TargetList = target;
    ListFilePath = path;
    HelpTopic = kind == R_LIST_FILE_SCRIPTS ? QStringLiteral("OptionsScripts")
                                            : QStringLiteral("OptionsTemplates");
    if (!Reader.Load(kind, path)) {
        ShowImportError(Reader.Error);
        return -1;
    }
    // Each read record gets one checked row in reader order, so row i and read record i share an
    // index; ImportSelected and FindTargetRecord rely on this.
    for (int i = 0; i < Reader.Count(); ++i) {
        // A nonzero offset marks a record that carries embedded file data; zero means the record
        // alone.
        const QString text = Reader.Name(i) + (Reader.Entry(i).offset != 0
                                                   ? QStringLiteral(" (includes file)")
                                                   : QStringLiteral(" (does not include file)"));
        auto *item = new QListWidgetItem(StripAmpersands(text), ListChoose);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    // The check boxes keep their state between uses, so the enabling of the dependent controls is
    // reapplied here.
    UpdateControls();
    // Page 0 is the choice page and page 1 the results. The button text is reset because a
    // previous run may have left it as Close.
    StackWidget->setCurrentIndex(0);
    ButtonImport->setText(tr("&Import >"));
    const QString w = kind == R_LIST_FILE_SCRIPTS ? tr("Script") : tr("Template");
    setWindowTitle(tr("Import ") + w + tr(" List"));
    GroupChoose->setTitle(tr("Choose ") + w + tr("s to Import"));
    GroupRecords->setTitle(w + tr(" Records"));
    CheckRecords->setText(tr("Import ") + w + tr(" Records"));
    GroupFiles->setTitle(w + tr(" Files"));
    CheckFiles->setText(tr("Import ") + w + tr(" Files"));
    GroupRecords->show();
    GroupFiles->show();
    return 0;
}

void TFormOptionsImportList::UpdateControls()
{
    // Each overwrite box follows its import box. The folder edit and Browse need both Files and
    // Use Directory checked.
    const bool files = CheckFiles->isChecked();
    CheckRecordsOverwrite->setEnabled(CheckRecords->isChecked());
    CheckFilesOverwrite->setEnabled(files);
    CheckDirectory->setEnabled(files);
    EditDirectory->setEnabled(files && CheckDirectory->isChecked());
    ButtonDirectoryBrowse->setEnabled(files && CheckDirectory->isChecked());
}

void TFormOptionsImportList::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Each time the dialog appears, focus goes to the Import button.
    ButtonImport->setFocus();
}

// ---- records of either kind

int TFormOptionsImportList::FindTargetRecord(int index) const
{
    if (!TargetList)
        return -1;
    // Both names are compared with ampersands stripped, so "&Build" matches "Build". Only the
    // first matching target record is returned, so with duplicate names only that one is ever
    // replaced or given a path.
    const QString name = StripAmpersands(Reader.Name(index));
    for (int i = 0; i < TargetList->Count; ++i) {
        const QString other = Kind == R_LIST_FILE_SCRIPTS ? TargetList->At<RScriptRecord>(i)->name
                                                          : TargetList->At<RTemplateEntry>(i)->name;
        if (StripAmpersands(other) == name)
            return i;
    }
    return -1;
}

void *TFormOptionsImportList::CopyReadRecord(int index, QString &note) const
{
    note.clear();
    // The result is a new heap clone for TargetList to hold. Templates are cloned unchanged and
    // leave the note empty.
    if (Kind != R_LIST_FILE_SCRIPTS)
        return Reader.Template(index)->Clone();
    // A script from elsewhere never runs by itself; the user turns that on.
    RScriptRecord *r = Reader.Script(index)->Clone();
    // The note is set only when a flag was actually on, so the results line mentions it only when
    // something changed.
    if (r->runOnLoad || r->runOnStartup || r->runOnShutdown)
        note = tr(" (automatic run turned off)");
    r->runOnLoad = 0;
    r->runOnStartup = 0;
    r->runOnShutdown = 0;
    return r;
}

void TFormOptionsImportList::FreeTargetRecord(void *record) const
{
    // The list holds untyped pointers whose type follows Kind, so deletion must cast to the
    // matching type for its destructor to run.
    if (Kind == R_LIST_FILE_SCRIPTS)
        delete static_cast<RScriptRecord *>(record);
    else
        delete static_cast<RTemplateEntry *>(record);
}

void TFormOptionsImportList::SetTargetPath(int index, const QString &path) const
{
    // index counts in TargetList, not in the reader.
    if (Kind == R_LIST_FILE_SCRIPTS)
        TargetList->At<RScriptRecord>(index)->fileName = path;
    else
        TargetList->At<RTemplateEntry>(index)->fileName = path;
}

QString TFormOptionsImportList::TargetName(int index) const
{
    const QString stored = Reader.FilePath(index);
    // Keeps the text after the last '/', or the whole string if there is none. Example:
    // "dir/x.lua" gives "x.lua". Backslashes are not split here; IsBareFileName rejects such names
    // later.
    return stored.mid(stored.lastIndexOf(QLatin1Char('/')) + 1);
}

// ---- importing

int TFormOptionsImportList::ImportSelected()
{
    if (!CheckRecords->isChecked() && !CheckFiles->isChecked()) {
        ShowImportError(tr("No data selected for import."));
        return -1;
    }
    if (!TargetList)
        return -1;
    const bool scripts = Kind == R_LIST_FILE_SCRIPTS;
    const bool files = CheckFiles->isChecked();
    const bool useDir = files && CheckDirectory->isChecked();
    // anyFile decides only whether the default folder must be usable. When no checked row carries
    // a file, a missing default folder is not an error.
    bool anyFile = false;
    for (int i = 0; i < ListChoose->count() && i < Reader.Count(); ++i)
        if (ListChoose->item(i)->checkState() == Qt::Checked && Reader.Entry(i).offset != 0)
            anyFile = true;
    QString folder;
    if (useDir) {
        folder = EditDirectory->text();
        if (folder.isEmpty()) {
            ShowImportError(tr("No directory was entered after 'Use Directory:'."));
            return -1;
        }
        if (!DirectoryExists(folder)) {
            const int answer = Ask(2,
                                   tr("The directory '") + folder +
                                       tr("' does not exist. Would you like to create it?"),
                                   {tr("&Yes"), tr("&Cancel")});
            // Any answer but Yes (index 0), including Escape or the hook's Cancel, stops the
            // import before anything is written.
            if (answer != 0)
                return -1;
            if (!MakePath(folder)) {
                ShowImportError(tr("Could not create directory '") + folder + tr("'."));
                return -1;
            }
        }
    } else if (files && anyFile) {
        folder = DefaultDirectory;
        if (folder.isEmpty()) {
            ShowImportError((scripts ? tr("No script directory") : tr("No template directory")) +
                            tr(" is set on the Directories page."));
            return -1;
        }
        // The default folder is created without asking, unlike a typed one.
        if (!DirectoryExists(folder) && !MakePath(folder)) {
            ShowImportError(tr("Could not create directory '") + folder + tr("'."));
            return -1;
        }
    }
    // The folder gets a trailing separator so that folder + bare name below forms a full path.
    SetTrailingSeparator(folder, true);
    // The reader already holds the records. This handle is opened again in binary only for file
    // contents, and it stays open across all extractions.
    FILE *list = OpenFile(ListFilePath, "rb");
    if (!list) {
        ShowImportError(tr("Could not open file '") + ListFilePath + tr("'."));
        return -1;
    }
    EditResults->clear();
    const QString kindWord = scripts ? tr("script") : tr("template");
    for (int i = 0; i < ListChoose->count() && i < Reader.Count(); ++i) {
        if (ListChoose->item(i)->checkState() != Qt::Checked)
            continue;
        const QString name = Reader.Name(i);
        // Records and files are handled separately for each row, so a skipped record can still
        // have its file written.
        if (CheckRecords->isChecked()) {
            const int match = FindTargetRecord(i);
            QString note;
            if (match < 0) {
                TargetList->Append(CopyReadRecord(i, note));
                EditResults->appendPlainText(tr("Added ") + kindWord + tr(" record '") + name +
                                             QLatin1Char('\'') + note);
            } else if (CheckRecordsOverwrite->isChecked()) {
                // The old record is freed before its slot takes the clone, so the list keeps its
                // count and the record keeps its position.
                FreeTargetRecord(TargetList->Items[match]);
                TargetList->Items[match] = CopyReadRecord(i, note);
                EditResults->appendPlainText(tr("Overwrote ") + kindWord + tr(" record '") + name +
                                             QLatin1Char('\'') + note);
            } else {
                EditResults->appendPlainText(tr("Skipped record '") + name +
                                             tr("' (already exists)"));
            }
        }
        if (!files || Reader.Entry(i).offset == 0)
            continue;
        const QString bare = TargetName(i);
        if (!IsBareFileName(bare)) {
            EditResults->appendPlainText(tr("*** ERROR: - Record '") + name +
                                         tr("' names no usable file ('") + Reader.FilePath(i) +
                                         tr("')"));
            continue;
        }
        // Example: folder "/home/u/scripts/" and bare "x.lua" give "/home/u/scripts/x.lua".
        const QString target = folder + bare;
        const bool existed = PathExists(target);
        // PathExists uses lstat, so a dangling link also counts as existing and is skipped unless
        // file overwrite is checked.
        if (existed && !CheckFilesOverwrite->isChecked()) {
            EditResults->appendPlainText(tr("Skipped file '") + target + tr("' (already exists)"));
            continue;
        }
        // A failed file is logged and the loop goes on, so one bad entry does not stop the rest.
        if (!Reader.ExtractFile(list, i, target)) {
            EditResults->appendPlainText(tr("*** ERROR: - Could not write to file '") + target +
                                         QLatin1Char('\''));
            continue;
        }
        EditResults->appendPlainText((existed ? tr("Overwrote file '") : tr("Wrote file '")) +
                                     target + QLatin1Char('\''));
        // The record names the file that was written, never the sender's path.
        const int match = FindTargetRecord(i);
        if (match >= 0)
            SetTargetPath(match, target);
    }
    std::fclose(list);
    // Returns 0 even when rows failed; those failures appear only in the results text.
    return 0;
}

// ---- controls

void TFormOptionsImportList::on_ButtonBox_clicked(QAbstractButton *button)
{
    if (button == ButtonImport) {
        // The button works in two steps: the first press imports and shows the results, and the
        // second (Close) accepts.
        if (Step != 0) {
            accept();
            return;
        }
        bool any = false;
        for (int i = 0; i < ListChoose->count(); ++i)
            any = any || ListChoose->item(i)->checkState() == Qt::Checked;
        if (!any) {
            ShowImportError(tr("No data selected for import."));
            return;
        }
        // On failure the dialog stays on the choice page so the user can change settings and try
        // again.
        if (ImportSelected() != 0)
            return;
        ButtonImport->setText(tr("C&lose"));
        StackWidget->setCurrentIndex(1);
        // Moves the results view to its left edge.
        EditResults->horizontalScrollBar()->setValue(0);
        // ImportListFile reads Step after the dialog ends. It stays 1 even if the window is then
        // closed without Close, so the import is still counted.
        Step = 1;
    } else if (button == ButtonCancel) {
        reject();
    } else if (button == ButtonHelp) {
        on_ActionHelp_triggered();
    }
}

void TFormOptionsImportList::on_ActionHelp_triggered()
{
    // HelpTopic was chosen per kind by LoadListFile.
    ShowWidgetHelpTopic(HelpTopic.toLatin1().constData());
}

void TFormOptionsImportList::on_ButtonDirectoryBrowse_clicked()
{
    // Variables are expanded for the chooser only; the import uses the text.
    QString start;
    ExpandPathVariables(EditDirectory->text(), start);
    QString folder = GetOptionsHost()->GetExistingDirectory(this, tr("Select Directory"), start);
    if (folder.isEmpty())
        return;
    // The chosen folder is stored with a trailing separator.
    SetTrailingSeparator(folder, true);
    EditDirectory->setText(folder);
}

void TFormOptionsImportList::on_CheckRecords_clicked()
{
    UpdateControls();
}

void TFormOptionsImportList::on_CheckFiles_clicked()
{
    UpdateControls();
}

void TFormOptionsImportList::on_CheckDirectory_clicked()
{
    UpdateControls();
}

// ---- the Options dialog's entries

int TFormOptionsImportList::ImportListFile(TFormOptions *options, int page, const QString &path)
{
    // Returns 0 without showing anything for a null options dialog or any other page.
    if (!options || (page != R_LIST_FILE_SCRIPTS && page != R_LIST_FILE_TEMPLATES))
        return 0;
    const int kind = ListKindOfPage(page);
    // Details typed into the page belong to the record before it may be replaced.
    options->StoreCurrentItems();
    // The page's current record may be replaced; it is looked up again after.
    if (kind == 3)
        options->CurrentScript = nullptr;
    else
        options->CurrentTemplate = nullptr;
    TFormOptionsImportList *dialog = Instance(GetDialogFrame(options));
    QString folder;
    const QString typed = page == R_LIST_FILE_SCRIPTS ? options->EditScriptDir->text()
                                                      : options->EditTemplateDir->text();
    // The typed folder is used after variable expansion. An empty text or a nonzero expansion
    // result falls back to the configured directory.
    if (typed.isEmpty() || ExpandPathVariables(typed, folder) != 0)
        folder = page == R_LIST_FILE_SCRIPTS ? gConfig->GetScriptDirectory(true)
                                             : gConfig->GetTemplateDirectory(true);
    dialog->DefaultDirectory = folder;
    int imported = 0;
    // The page number goes in as the kind LoadListFile compares with R_LIST_FILE_SCRIPTS, while
    // the working list is fetched by kind 3 or 4.
    if (dialog->LoadListFile(page, options->GetWorkList(kind), path) == 0) {
        TFormOptions::ExecSubDialog(dialog);
        // Step 1 becomes 1 and anything else becomes 0.
        imported = dialog->Step == 1;
        if (imported) {
            options->MarkListChanged(kind);
            options->RefreshActionTrees();
        }
    }
    // Imported rows may land anywhere in the list: it starts again at the top.
    options->FillList(kind);
    options->ShowListItem(kind, 0);
    return imported;
}

void TFormOptionsImportList::ExportListFile(TFormOptions *options, int page, const QString &path)
{
    if (!options || (page != R_LIST_FILE_SCRIPTS && page != R_LIST_FILE_TEMPLATES))
        return;
    // Stores the page's edits first so they reach the written file.
    options->StoreCurrentItems();
    WriteListFile(page, *options->GetWorkList(ListKindOfPage(page)), path);
}
