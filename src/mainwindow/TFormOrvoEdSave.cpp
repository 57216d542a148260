// Saving documents: choosing the target name, the one place that writes a
// document to disk (whole-file, in place, copy, rename, selection), Save All
// and the Read Only toggle.
#include "mainwindow/TFormOrvoEd.h"

#include "base/RResult.h"
#include "base/files/RFileUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "editor/REditOrvo.h"
#include "find/TFormSelectBar.h"
#include "mainwindow/RMainWindowServices.h"
#include "page/TFormEdit.h"
#include "workspace/RProject.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sys/stat.h>

namespace {

// The backup question: 0 continue, -1 cancel. Unattended runs cancel.
int AskBackupQuestion(const QString &text)
{
    if (TFormOrvoEd::QuestionHook)
        return TFormOrvoEd::QuestionHook(text, nullptr) == 0 ? 0 : -1;
    const int r = ShowMessageBox(4, text, RMessageButton(QStringLiteral("&Continue"), 0x1000),
                                 RMessageButton(QStringLiteral("Can&cel"), 1));
    return r == 0x1000 ? 0 : -1;
}

QString FolderWithSeparator(const QString &name)
{
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : name.left(slash + 1);
}

// Two names of one file on disk (a symlink, a second hard link): the
// names alone would let a save replace an open document behind its back.
bool IsSameDiskFile(const QString &a, const QString &b)
{
    struct stat sa, sb;
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 ||
        ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Another open document (kind 0) whose file the target names.
RFile *FindOtherOpenTarget(RFile *doc, const QString &target)
{
    RFile *found = nullptr;
    RFile::ForEachFile([&](RFile *f) {
        if (found || f == doc || f->Kind() != RFile::KindDocument || f->IsUntitled())
            return;
        if (f->Name() == target || IsSameDiskFile(f->Name(), target))
            found = f;
    });
    return found;
}

// Bytes an in-place save writes: every block that is not already the
// file's own bytes at its place.
Rint64 BytesOutOfPlace(RFile *doc)
{
    RFileLocker lock(doc);
    Rint64 sum = 0, start = 0;
    RDataBlock *h = doc->HeadBlock();
    RDataBlock *b = h;
    do {
        if (b->sourceId != doc->FileId() || b->sourceOffset != doc->MapToDiskOffset(start))
            sum += b->size;
        start += b->size;
        b = b->next;
    } while (b != h);
    return sum;
}

// Below this a save is over before a wait cursor could be seen: setting and
// restoring it would only make the pointer flicker.
constexpr Rint64 kWaitCursorBytes = Rint64(8) << 20;

bool IsLiveDocument(RFile *doc)
{
    bool live = false;
    RFile::ForEachFile([&](RFile *f) { live = live || f == doc; });
    return live;
}

} // namespace

int TFormOrvoEd::SaveFileAs(TFormEdit *page, int kind, Rint64 selStart, Rint64 selLength)
{
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return -1;
    const QString name = doc->Name();
    if (kind == 0 && doc->IsReadOnly()) {
        TFormOrvoEd::ReportError(QStringLiteral("File '") + name +
                                 QStringLiteral("' is marked as read only."));
        return -1;
    }
    // A plain save of a named file writes in place, and only when modified.
    if (kind == 0) {
        if (!doc->IsUntitled() && doc->IsModified() && !name.isEmpty())
            return SaveFile(page, name, 0, selStart, selLength);
        if (!doc->IsUntitled())
            return 0;
    }
    // The dialog's filter and remembered folder follow the page's interface.
    QString filter = GetAllFilesFilter();
    int dialogType = 1;
    if (page->IsScriptInterface()) {
        filter = GetScriptFilesFilter();
        dialogType = 7;
    } else if (page->IsTemplateInterface()) {
        filter = GetTemplateFilesFilter();
        dialogType = 5;
    }
    // A drive's or process's name is no path: it has no folder of its own.
    const QString own = doc->IsPlainFile() ? FolderWithSeparator(name) : QString();
    QString folder = gConfig ? gConfig->GetInitialDirectory(dialogType, own) : own;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The range in the name is shown as displayed addresses.
    const QString suggested = kind == 4 ? doc->MakeRangeFileName(page->PositionToAddress(selStart),
                                                                 selLength, TFormSelectBar::IsHexFormat(page))
                                        : doc->GetDisplayName();
    static const char *const titles[] = {"Save", "Save As", "Save a Copy", "Rename File"};
    const QString title =
        QString::fromLatin1(kind >= 0 && kind < 4 ? titles[kind] : "Save Selection");
    RememberFocusWidget();
    const QString chosen = RFileDialog::GetSaveFileName(this, title, folder + suggested, filter);
    if (!chosen.isEmpty()) {
        if (gConfig)
            gConfig->RememberDirectory(dialogType, QFileInfo(chosen).absolutePath());
        return SaveFile(page, chosen, kind, selStart, selLength);
    }
    if (gCurrentEditor)
        FocusCurrentFile(true);
    return -1;
}

int TFormOrvoEd::SaveFile(TFormEdit *page, const QString &target, int kind, Rint64 selStart,
                          Rint64 selLength)
{
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return -1;
    TFormEdit *const current = gCurrentEditor;
    bool recentChanged = false;
    // A new name: refused when another page has it open, else listed as recent.
    if (kind != 0 || doc->IsUntitled() || target.isEmpty()) {
        if (target != doc->Name() && FindOtherOpenTarget(doc, target)) {
            TFormOrvoEd::ReportError(
                QStringLiteral("Could not write to file '") + target +
                QStringLiteral("' because the file is already open in the editor."));
            FocusCurrentFile(true);
            return -1;
        }
        if (gConfig) {
            gConfig->RecentFiles.Add(target);
            recentChanged = true;
        }
    }
    // A temporary file open under the target name closes first.
    if (FindOpenFileIndex(target, RFile::KindTemporary) >= 0) {
        CloseTemporaryFile(target);
        recentChanged = true;
    }
    // An in-place save shows its steps only when it is long enough for
    // them to be painted: a short one would set and clear them unseen, each
    // time relaying out the status bar.
    int result = 0;
    RProgress *progress = nullptr;
    const bool sameName = target == doc->Name();
    const bool inPlace = sameName && !(doc->IsUntitled() && kind != 4);
    if (!inPlace)
        ShowStatusMessage(QStringLiteral("Saving file..."));
    bool stepsShown = false;
    if (doc->IsUntitled() && kind != 4) {
        progress = RProgress::Begin(doc->Size());
        result = doc->SaveAs(target, progress);
        progress->End();
    } else if (sameName) {
        // A rename to the same name has nothing to do.
        if (kind == 3) {
            FocusCurrentFile(true);
            return -2;
        }
        if (kind == 0 && doc->IsReadOnly()) {
            TFormOrvoEd::ReportError(QStringLiteral("File '") + target +
                                     QStringLiteral("' is marked as read only."));
            FocusCurrentFile(true);
            return -1;
        }
        const QString backup = gConfig && doc->DeviceType() == RFile::DeviceFile
                                   ? gConfig->MakeBackupFileName(target, doc->OnDiskSize())
                                   : QString();
        // A file replaced on disk is written whole to a new file: nothing
        // moves within it, and the backup keeps what the name now holds.
        const bool replaced = doc->IsReplacedOnDisk();
        const Rint64 moved = replaced ? 0 : doc->GetMovedDiskBytes();
        // Undo records of the document itself count too: the write must
        // not change bytes they still read from the file.
        const Rint64 referenced = doc->GetReferencedBytes();
        Rint64 total = doc->Size() + moved + referenced;
        if (!backup.isEmpty())
            total += doc->OnDiskSize();
        const Rint64 work = total - doc->Size() + BytesOutOfPlace(doc);
        stepsShown = work >= kWaitCursorBytes;
        progress = RProgress::Begin(total, true, stepsShown);
        if (stepsShown)
            ShowStatusMessage(QStringLiteral("Preparing to save file..."));
        if (referenced > 0 && doc->DetachReferencingFiles(false) < 0) {
            progress->End();
            FocusCurrentFile(true);
            return -1;
        }
        if (!backup.isEmpty()) {
            if (stepsShown)
                ShowStatusMessage(QStringLiteral("Saving backup file..."));
            if (backup == target) {
                ::ShowStatusWarning(QStringLiteral(
                    "No backup saved since backup and original file names were identical."));
            } else {
                const int r = !replaced ? doc->CopyDiskFileTo(backup, nullptr)
                              : CopyFile(target, backup, false) ? 0
                                                                  : R_OPEN_WRITE_FAILED;
                bool cancel = r == R_NOT_DISK_FILE || r == R_CANCELLED;
                if (r != 0 && !cancel)
                    cancel =
                        AskBackupQuestion(QStringLiteral("Could not save backup file '") + backup +
                                          QStringLiteral("'. Would you like to continue "
                                                         "saving or cancel?")) < 0;
                if (cancel) {
                    if (r != 0)
                        QFile::remove(backup);
                    progress->End();
                    FocusCurrentFile(true);
                    return -1;
                }
            }
        }
        // The parked bytes go to a file the write creates itself.
        QString parking;
        if (moved >= 1) {
            parking = gConfig ? gConfig->MakeParkingFileNameNear(target, moved) : QString();
            if (parking.isEmpty())
                result = -2;
        }
        if (stepsShown)
            ShowStatusMessage(QStringLiteral("Saving file..."));
        if (result >= 0)
            result = doc->SaveInPlace(parking, progress);
        progress->End();
    } else if (kind == 1) {
        progress = RProgress::Begin(doc->Size() + doc->GetReferencedBytes());
        if (doc->DetachReferencingFiles(false) < 0) {
            progress->End();
            FocusCurrentFile(true);
            return -1;
        }
        result = doc->SaveAs(target, progress);
        progress->End();
    } else if (kind == 2) {
        progress = RProgress::Begin(doc->Size());
        result = doc->SaveAs(target, progress);
        progress->End();
    } else if (kind == 3) {
        if (doc->RenameOnDisk(target) == 0) {
            result = 0;
        } else {
            const QString old = doc->Name();
            progress = RProgress::Begin(doc->Size());
            result = doc->CopyDiskFileTo(target, progress);
            progress->End();
            if (result == 0) {
                if (!QFile::remove(old))
                    TFormOrvoEd::ReportError(QStringLiteral(
                        "File was copied to a new file, but the old file could not be deleted."));
            }
        }
    } else if (kind == 4) {
        RFile *part = NewFileObject(RFile::KindSaveTarget, 0);
        part->New(QString(), false);
        const Rint64 from = qBound<Rint64>(0, selStart, doc->Size());
        const Rint64 count = qBound<Rint64>(0, selLength, doc->Size() - from);
        if (count > 0 && doc->CopyRangeTo(from, count, part) != count)
            result = R_SHORT_READ;
        progress = RProgress::Begin(doc->Size());
        if (result == 0)
            result = part->SaveAs(target, progress);
        progress->End();
        delete part;
    }
    ClearStatusMessage();
    if (result != 0 && result != R_CANCELLED) {
        const QString code = QString::number(-result);
        QString text;
        switch (doc->DeviceType()) {
        case RFile::DeviceProcess:
            text = QStringLiteral("A problem occurred writing to the process '") + target +
                   QStringLiteral("'. You may be trying to write to a read-only area of the "
                                  "process, or the process may have changed. (") +
                   code + QLatin1Char(')');
            break;
        case RFile::DeviceLogicalDrive:
        case RFile::DevicePhysicalDrive:
            if (result == R_LOCK_VOLUME_FAILED) {
                text = QStringLiteral("Could not lock the drive volume for writing.");
                auto *drive = dynamic_cast<RFileDrive *>(doc);
                if (drive && !drive->LockVolumeError().isEmpty())
                    text += QStringLiteral(" The system reports: ") + drive->LockVolumeError() +
                            QLatin1Char('.');
                break;
            }
            text = QStringLiteral("A problem occurred writing to the drive '") + target +
                   QStringLiteral("'. Drive may be read only or another program may be "
                                  "accessing this drive. (") +
                   code + QLatin1Char(')');
            break;
        default:
            if (result == R_OPEN_WRITE_FAILED)
                text = QStringLiteral("A problem occurred writing the file '") + target +
                       QStringLiteral("' to disk. The file may be read-only or the disk may be "
                                      "full. (104)");
            else
                text = QStringLiteral("A problem occurred writing the file '") + target +
                       QStringLiteral("' to disk. The disk may be full. (") + code +
                       QLatin1Char(')');
        }
        TFormOrvoEd::ReportError(text);
    }
    // Unless a copy or a selection was written, the document now is the file written: it takes the
    // name and reloads from it.
    bool retitled = false;
    if (result == 0 && kind != 2 && kind != 4) {
        const QString oldName = doc->Name();
        const bool renamed = target != oldName;
        if (renamed) {
            RenameFileBarReferences(oldName, target);
            // The breakpoints belong to the lines, whatever the file is called.
            MoveBreakpointsToName(oldName, target);
        }
        DropFileRecovery(doc, true);
        doc->SetName(target);
        // Clearing the modified flag retitles the pages with the new name.
        // The journal holds the changes since the last save, and undo or
        // redo reach an unmodified document only at the state just saved.
        const bool marked = doc->IsModified();
        const bool readOnly = doc->IsReadOnly();
        doc->MarkSaved();
        doc->ClearUuid();
        const bool wasUntitled = doc->IsUntitled();
        if (kind != 3 || wasUntitled) {
            if (GetDeviceTypeFromName(target) == doc->DeviceType()) {
                // Reload keeps the read-only flag.
                if (doc->Reload(false, inPlace) != 0) {
                    TFormOrvoEd::ReportError(QStringLiteral("Error opening file '") + target +
                                             QStringLiteral("' after save. File will be closed."));
                    for (TFormEdit *p : TFormOrvoEd::PagesOfDocument(doc))
                        CloseFile(p, true, false, 1);
                } else {
                    retitled = marked && inPlace && doc->IsReadOnly() == readOnly;
                }
            } else {
                ShowInfo(QStringLiteral("The file has been saved successfully. The file must be "
                                        "closed and reopened for editing to continue."));
                for (TFormEdit *p : TFormOrvoEd::PagesOfDocument(doc))
                    CloseFile(p, true, false, 1);
                QString name = target;
                OpenFile(true, name);
            }
            QueueStatusRefresh();
        }
        if (renamed && IsLiveDocument(doc))
            for (TFormEdit *p : TFormOrvoEd::PagesOfDocument(doc))
                p->BuildFileBar();
    }
    const bool live = IsLiveDocument(doc);
    if (live) {
        TFormEdit::LocateRepositoryIDs(doc);
        if (!retitled)
            doc->RetitleViews();
    }
    // A save that showed nothing leaves the focus where it was: with the
    // caret's view still focused there is nothing to give back.
    TFormEdit *focusPage = gCurrentEditor;
    const QWidget *view =
        focusPage && !focusPage->resultsGridFocused ? focusPage->CurrentView() : nullptr;
    if (result != 0 || !view || QApplication::focusWidget() != view)
        FocusCurrentFile(true);
    // The recent lists show the list less the open files: a save under the
    // same name that opened or closed nothing changes neither.
    if (recentChanged || !sameName || !live)
        RefreshRecentFileViews();
    if (const QString project = OpenProjectFileName(); !project.isEmpty() && project == target)
        CheckProjectModifiedOnDisk();
    // A save changes neither the clipboards nor the selection, unless it
    // closed pages. One that reloaded in place with its flags kept changes
    // nothing but, at most, the undo history the reload could not keep.
    if (gCurrentEditor != current)
        UpdateFileActions();
    else if (retitled)
        UpdateUndoRedoActions();
    else
        UpdateFileActionStates();
    return result;
}

int TFormOrvoEd::on_ActionFileSaveAll_triggered(bool)
{
    // Every failure counts, but only a refusal or cancel stops the loop.
    int first = 0;
    std::vector<TFormEdit *> pages;
    RFile::ForEachFile([&](RFile *f) {
        if (f->Kind() != RFile::KindDocument || f->IsReadOnly())
            return;
        for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i) {
            auto *page = gEditorList->At<TFormEdit>(i);
            if (page && page->GetFile() == f) {
                if (!page->HasCalculator())
                    pages.push_back(page);
                break;
            }
        }
    });
    for (TFormEdit *page : pages) {
        if (!gEditorList || gEditorList->IndexOf(page) < 0)
            continue;
        const int r = SaveFileAs(page, 0, 0, 0);
        if (r < 0 && first == 0)
            first = r;
        if (r == -1)
            return -1;
    }
    // The settings, and the layout where the project keeps none.
    if (!IsNoUserInterface())
        SaveSettingsNow(true);
    // A project workspace that could not be written fails the Save All;
    // having none to write does not.
    if (m_project && m_project->includeWorkspace && !m_project->untitled) {
        if (SaveProjectWorkspace() < 0) {
            ::ShowStatusWarning(QStringLiteral("Could not save the project's workspace."));
            return -1;
        }
    }
    return first;
}

void TFormOrvoEd::on_ActionFileSave_triggered(bool)
{
    if (gCurrentEditor)
        SaveFileAs(gCurrentEditor, 0, 0, 0);
}

void TFormOrvoEd::on_ActionFileSaveAs_triggered(bool)
{
    if (gCurrentEditor)
        SaveFileAs(gCurrentEditor, 1, 0, 0);
}

void TFormOrvoEd::on_ActionFileSaveCopy_triggered(bool)
{
    if (gCurrentEditor)
        SaveFileAs(gCurrentEditor, 2, 0, 0);
}

void TFormOrvoEd::on_ActionEditReadOnly_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return;
    // Clearing the flag needs a file that can be written.
    if (doc->IsReadOnly() && !doc->TestWriteMode(true)) {
        TFormOrvoEd::ReportError(
            QStringLiteral("Cannot write to '") + doc->Name() +
            QStringLiteral("'.\nThe file may be marked as read-only on disk, the file "
                           "may be on a read-only disk such as a CD-ROM, or another "
                           "program may be accessing this file."));
        UpdateFileActions();
        return;
    }
    doc->SetReadOnly(!doc->IsReadOnly());
    doc->RetitleViews();
    UpdateFileActions();
}
