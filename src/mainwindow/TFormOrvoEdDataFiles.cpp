// Data-file dialogs (export and import of result tables), and inserting or
// overwriting with the bytes of another file.
#include "mainwindow/TFormOrvoEd.h"

#include "base/RResult.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "document/RUndoLog.h"
#include "mainwindow/RMainWindowServices.h"
#include "page/TFormEdit.h"
#include "widgets/RTableView.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {

// The filters use Qt's double-semicolon form, so each entry becomes a separate file type in the
// dialog, with All Files offered last.
const char *const kCsvFilter = "CSV Files (*.csv);;Text Files (*.txt);;All Files (*)";
const char *const kXmlFilter = "XML Files (*.xml);;All Files (*)";

// When ErrorHook is set, the text goes to it and no warning box is shown.
void DataFileWarning(const QString &text)
{
    if (TFormOrvoEd::ErrorHook)
        TFormOrvoEd::ErrorHook(text);
    else
        ShowWarning(text);
}

// Where data-file dialogs start: the data folder, else the shared last folder.
QString DataStartFolder()
{
    // Without a configuration, the dialog starts from the bare default name.
    if (!gConfig)
        return QString();
    // A non-empty DataFolder wins; otherwise LastDirectory is used. The trailing separator lets a
    // caller append a file name directly: "/data" becomes "/data/", so "table.csv" yields
    // "/data/table.csv".
    QString folder = gConfig->DataFolder.isEmpty() ? gConfig->LastDirectory : gConfig->DataFolder;
    if (!folder.isEmpty())
        SetTrailingSeparator(folder, true);
    return folder;
}

void RememberDataFolder(const QString &chosen)
{
    // Only the folder part of the chosen path is kept, and only when it names an existing
    // directory, so a mistyped path leaves DataFolder as it was.
    const QString folder = ExtractFilePath(chosen, true);
    if (gConfig && !folder.isEmpty() && QFileInfo(folder).isDir())
        gConfig->DataFolder = folder;
}

// A source document nobody reads any more is closed: keeping it would
// only show a stale copy of its file to the next insertion.
void ReleaseInsertSource(RFile *source)
{
    // A count of zero means no document holds bytes of this source. A source still referenced
    // stays open, so FindOpenFile can hand it to a later insertion.
    if (source && source->GetReferencedBytes() == 0)
        delete source;
}

// Takes back the deletion of an overwrite whose insertion failed, leaving
// the document, its modified state and its undo steps as before.
void RestoreOverwrittenBytes(RFile *doc, const void *deleteRecord, RFile *backup, Rint64 position,
                             Rint64 length)
{
    // When the newest undo record is still the deletion, undoing it brings back the bytes and the
    // modified state. Discarding the redo entry it leaves, under the document lock, keeps the
    // failed overwrite from being redone.
    RUndoLog *log = doc->UndoLog();
    if (log && log->UndoList() == deleteRecord) {
        log->Undo();
        RFileLocker lock(doc);
        log->DiscardRedo();
        return;
    }
    // The backup exists only when the document had no undo log. The bytes are put back from it
    // without recording an undo step.
    if (backup)
        doc->InsertFile(position, length, backup, RFile::UndoNone);
}

} // namespace

QString TFormOrvoEd::GetDataFileName(bool save, const QString &defaultName, const QString &caption,
                                     const QString &filter)
{
    // Focus is remembered before the modal dialog and handed back to the current file afterwards,
    // whether or not a name was chosen.
    RememberFocusWidget();
    const QString start = DataStartFolder() + defaultName;
    const QString chosen = save ? RFileDialog::GetSaveFileName(this, caption, start, filter)
                                : RFileDialog::GetOpenFileName(this, caption, start, filter);
    // A cancelled dialog returns an empty name, which leaves DataFolder untouched.
    if (!chosen.isEmpty())
        RememberDataFolder(chosen);
    FocusCurrentFile(true);
    return chosen;
}

// The export and import wrappers differ only in dialog direction, caption and filter.
QString TFormOrvoEd::GetExportCSVFileName(const QString &defaultName)
{
    return GetDataFileName(true, defaultName, QStringLiteral("Export CSV File"),
                           QLatin1String(kCsvFilter));
}

QString TFormOrvoEd::GetImportCSVFileName(const QString &defaultName)
{
    return GetDataFileName(false, defaultName, QStringLiteral("Import CSV File"),
                           QLatin1String(kCsvFilter));
}

QString TFormOrvoEd::GetExportXMLFileName(const QString &defaultName)
{
    return GetDataFileName(true, defaultName, QStringLiteral("Export XML File"),
                           QLatin1String(kXmlFilter));
}

QString TFormOrvoEd::GetImportXMLFileName(const QString &defaultName)
{
    return GetDataFileName(false, defaultName, QStringLiteral("Import XML File"),
                           QLatin1String(kXmlFilter));
}

QString TFormOrvoEd::GetExportTextFileName(const QString &defaultName)
{
    return GetDataFileName(true, defaultName, QStringLiteral("Export Text File"),
                           QStringLiteral("Text Files (*.txt);;All Files (*)"));
}

// Returns R_CANCELLED when no name is chosen, 0 when the CSV export succeeds and -1 when it fails.
int TFormOrvoEd::ExportViewCSV(const QString &baseName, QAbstractItemView *view)
{
    const QString path = GetExportCSVFileName(baseName + QStringLiteral(".csv"));
    if (path.isEmpty())
        return R_CANCELLED;
    return ExportTableCSV(view, path) ? 0 : -1;
}

int TFormOrvoEd::ExportViewXML(const QString &baseName, RTableView *view)
{
    const QString path = GetExportXMLFileName(baseName + QStringLiteral(".xml"));
    if (path.isEmpty())
        return R_CANCELLED;
    // A null view counts as a failure; otherwise the view's own result is passed on.
    return view ? view->ExportXML(path) : -1;
}

// Returns -1 without a page, without a file, or when insertion is refused. It returns 0 after a
// cancel or a lost page, and 1 once the insertion has been attempted.
int TFormOrvoEd::InsertOrOverwriteFileCommand(bool overwrite)
{
    TFormEdit *page = gCurrentEditor;
    if (!page || !page->GetFile())
        return -1;
    // An overwrite inside the document does not grow it, so it is not refused here; InsertFileData
    // checks growth past the end.
    if (!overwrite && !page->GetFile()->CanInsertBytes(1))
        return -1;
    RememberFocusWidget();
    const QString chosen = RFileDialog::GetOpenFileName(
        this, overwrite ? QStringLiteral("Overwrite File") : QStringLiteral("Insert File"),
        DataStartFolder(), QStringLiteral("All Files (*)"));
    // The dialog ran the event loop: the page may be gone.
    page = gCurrentEditor;
    if (chosen.isEmpty() || !page) {
        FocusCurrentFile(true);
        return 0;
    }
    // The bytes go in at the cursor, and InsertFileData clamps that position to the document size.
    InsertFileData(page, chosen, page->GetCursorPosition(), overwrite);
    RefreshFileInterface(page);
    RememberDataFolder(chosen);
    FocusCurrentFile(true);
    return 1;
}

int TFormOrvoEd::InsertFileData(TFormEdit *page, const QString &fileName, Rint64 position,
                                bool overwrite)
{
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return -1;
    if (!overwrite && !doc->CanInsertBytes(1))
        return -1;

    // The source stays open while the document takes its bytes by reference,
    // and is found again by name for the next insertion of that file.
    const QString path = QFileInfo(fileName).absoluteFilePath();
    // An already open temporary copy of the same absolute path is reused, so repeated insertions
    // of one file share one source.
    RFile *source = FindOpenFile(path, RFile::KindTemporary);
    if (!source) {
        // Only regular files: opening a pipe would wait forever for a writer.
        std::unique_ptr<RFile> opened;
        // Without a regular file, opened stays null and the error is reported. On any failure the
        // unique_ptr deletes the object.
        if (QFileInfo(path).isFile())
            opened.reset(NewFileObject(RFile::KindTemporary, RFile::DeviceFile));
        if (!opened || opened->Open(path, true) != 0) {
            TFormOrvoEd::ReportError(QStringLiteral("A problem occurred loading file '") +
                                     fileName + QStringLiteral("':\n"));
            return -1;
        }
        source = opened.release();
    }
    const Rint64 n = source->Size();
    // An empty source is refused before the document is touched.
    if (n <= 0) {
        DataFileWarning(overwrite ? QStringLiteral("Cannot overwrite an empty file.")
                                  : QStringLiteral("Cannot insert an empty file."));
        ReleaseInsertSource(source);
        return -1;
    }

    const Rint64 size = doc->Size();
    // The position is clamped into the document. Position 120 in a 100-byte document becomes 100,
    // so an overwrite there only appends.
    position = std::clamp<Rint64>(position, 0, size);
    Rint64 inserted = -1;
    if (overwrite) {
        // An overwrite that runs past the end grows the document, so it needs insertion rights.
        if (position + n > size && !doc->CanInsertBytes(1)) {
            ReleaseInsertSource(source);
            return -1;
        }
        // One undo step: the deletion joins the insertion that closes it.
        const Rint64 cut = std::min(n, size - position);
        // Example: source of 50 bytes, document of 100, position 80. The cut is 20 bytes, and 30
        // bytes extend the document.
        std::unique_ptr<RFile> backup;
        // With an undo log, the deletion can be undone, so only a log-less document needs a copy
        // of the doomed range.
        if (cut > 0 && !doc->UndoLog()) {
            backup.reset(NewFileObject(RFile::KindTemporary, RFile::DeviceFile));
            if (!backup || doc->CopyRangeTo(position, cut, backup.get()) != cut) {
                ReleaseInsertSource(source);
                return -1;
            }
        }
        // UndoCompound lets the deletion join the following insertion.
        if (cut > 0 && doc->DeleteBytes(position, cut, RFile::UndoCompound) != cut) {
            ReleaseInsertSource(source);
            return -1;
        }
        // This record lets RestoreOverwrittenBytes check that the deletion is still the newest
        // undo step.
        const void *deleteRecord = doc->UndoLog() ? doc->UndoLog()->UndoList() : nullptr;
        inserted = doc->InsertFile(position, n, source, RFile::UndoSingle);
        // InsertFile reports the byte count taken; anything below 1 is a failure.
        if (inserted < 1) {
            // Never leave the document shorter by what it could not take.
            if (cut > 0)
                RestoreOverwrittenBytes(doc, deleteRecord, backup.get(), position, cut);
            ReleaseInsertSource(source);
            return -1;
        }
    } else {
        inserted = doc->InsertFile(position, n, source, RFile::UndoSingle);
        if (inserted < 1) {
            ReleaseInsertSource(source);
            return -1;
        }
    }

    // The inserted bytes end up selected, with the cursor just past them.
    page->SetSelection(position, inserted, 0);
    page->SetCursorPosition(position + inserted, RNavReason::None);
    const QString word = overwrite ? QStringLiteral("Overwrote") : QStringLiteral("Inserted");
    ShowStatusMessage(RFile::FormatSizeText(&word, inserted, 0));
    // The undo step is labelled with a kind that differs between overwrite and insertion.
    if (RUndoLog *log = doc->UndoLog())
        log->SetOperationKind(overwrite ? 36 : 8);
    // The source is closed here unless the document now references its bytes.
    ReleaseInsertSource(source);
    return 0;
}
