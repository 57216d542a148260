/*
 * Installs and uninstalls repository templates and scripts, keeping the files in the repository
 * folders and the records in the config lists in step. InstallEntry copies the entry and checks
 * the folder, file name, hash and required version. It then fetches the file through GetEntryFile
 * and looks for a record that already points at it. Next it asks whether to overwrite, keep or
 * merge a changed file, writes the file, and fills or inserts the record. MergeFiles does the
 * three-way merge, reading open documents through the host so unsaved edits take part.
 * UninstallEntry deletes the file unless the user keeps a modified one, drops the record and
 * clears the entry's installed flag. All of this goes through gConfig and RRepositoryHost::Get().
 */
#include "repository/RRepository.h"

#include "analysis/RByteSource.h"
#include "analysis/RCompare.h"
#include "base/RResult.h"
#include "base/files/RFileHash.h"
#include "base/files/RPathUtils.h"
#include "base/text/RFormat.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "repository/RRepositoryFileIO.h"
#include "repository/RRepositoryHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Button codes for InstallAsk; callers treat any answer other than kInstallFirst or kInstallSecond
// as a cancel.
enum { kInstallFirst = 0, kInstallCancel = 1, kInstallSecond = 2 };

// Three-button question whose result is the code of the chosen button; Cancel is placed last.
int InstallAsk(const QString &text, const QString &first, const QString &second)
{
    return ShowMessageBox(4, text, RMessageButton(first, kInstallFirst),
                          RMessageButton(second, kInstallSecond),
                          RMessageButton(QStringLiteral("&Cancel"), kInstallCancel));
}

// The fields installing writes, the same for both record kinds.
template<class T> void InstallFillRecord(T *r, const RRepositoryEntry *e, const QString &folderVar)
{
    // The path is stored under the folder placeholder passed in, not under the absolute path that
    // InstallEntry writes to.
    r->fileName = folderVar + QStringLiteral("/") + e->filename;
    r->fileMasks = e->filemask;
    r->category = e->category;
    r->idBytes = e->idbytes;
    r->repositoryId = e->id;
}

QString InstallRecordName(const RRepositoryEntry *e)
{
    // Display name for a new record: the file name without its extension, with underscores turned
    // into spaces.
    QString name = RemoveFileExt(e->filename);
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    return name;
}

// One side of the merge: the open document's bytes, unsaved edits included,
// or else the file on disk.
struct InstallMergeSide
{
    // Only the member that opened is used; source points at it, or stays null when neither could
    // open.
    RDiskByteSource disk;
    RMemoryByteSource memory;
    RByteSource *source = nullptr;

    bool Open(const QString &path)
    {
        // The host's open copy is tried first, so a document with unsaved edits is merged as shown
        // in the editor rather than as saved; disk is the fallback.
        if (RRepositoryHost::Get()->ReadOpenFile(path, &memory.Bytes()))
            source = &memory;
        else if (disk.Open(path) == 0)
            source = &disk;
        // False when neither the host nor the disk gave the file; MergeFiles then reports that a
        // file could not be located.
        return source != nullptr;
    }
};

} // namespace

// For example "Foo.bt" becomes "FooTemplate.bt"; InstallEntry also looks up template records under
// this name.
QString RRepository::GetOldTemplateName(const QString &fileName)
{
    return RemoveFileExt(fileName) + QStringLiteral("Template") + ExtractFileExt(fileName);
}

// Returns -1 when the id is not in the index; otherwise InstallEntry's result, with keepExisting
// false.
int RRepository::InstallEntryById(int32_t id, bool askOverwrite, bool askMerge, RList *target)
{
    RRepositoryEntry *e = FindEntry(id, false);
    if (!e)
        return -1;
    return InstallEntry(e, askOverwrite, askMerge, target, false);
}

int RRepository::InstallEntry(RRepositoryEntry *entry, bool askOverwrite, bool askMerge,
                              RList *target, bool keepExisting)
{
    // Only templates and scripts install.
    if (!entry || (entry->kind != REPOS_TEMPLATE && entry->kind != REPOS_SCRIPT) || !gConfig)
        return -1;
    // The entry may go while a download waits; keep what we need.
    const RRepositoryEntry e = *entry;
    // target replaces the config list when given, as InstallByName does, so records go into the
    // caller's list.
    const bool script = e.kind == REPOS_SCRIPT;
    RList &list = target ? *target : (script ? gConfig->Scripts : gConfig->Templates);
    const QString folder = script ? gConfig->GetScriptRepositoryDirectory(true)
                                  : gConfig->GetTemplateRepositoryDirectory(true);
    // The folder is created when missing; an empty or uncreatable folder stops the install before
    // anything is fetched.
    if (folder.isEmpty() || (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))) {
        ShowError(QStringLiteral("Could not create directory '") + folder +
                  QStringLiteral("'. Please check the Script and Template Repository Directories "
                                 "listed in the Options dialog."));
        return -1;
    }
    // x is the absolute destination, and the checks on the next line keep it inside folder before
    // anything is written.
    const QString x = folder + e.filename;
    if (!IsSafeFileName(e.filename) || !ReposPathInFolder(x, folder))
        return -1;
    // Without a hash the download cannot be checked.
    if (e.hash.isEmpty()) {
        ShowError(QStringLiteral("Could not install the file because the file hash was missing "
                                 "from the database."));
        return -1;
    }
    // A file for a newer version is refused before anything is fetched.
    if (!e.requiresversion.isEmpty() && CompareWithProgramVersion(e.requiresversion) == 1) {
        ShowError(QStringLiteral("The file '") + e.filename + QStringLiteral("' v") + e.version +
                  QStringLiteral(" requires a newer version of Orvo Editor.\nPlease upgrade to "
                                 "Orvo Editor version ") +
                  e.requiresversion + QStringLiteral(" or greater to install this file."));
        return -1;
    }
    QString source;
    // source receives the path of the fetched copy; it is later swapped for the merge output when
    // merging.
    if (GetEntryFile(&e, source, false, true) != 0)
        return -1;
    // Find the record already pointing at this file, repository ones first.
    RTemplateEntry *templ = nullptr;
    RScriptRecord *scr = nullptr;
    int32_t installedId = 0;
    bool fromRepository = false;
    if (script) {
        // The last argument selects records installed from the repository; a hit there gives
        // installedId, the entry that was installed before.
        scr = RConfig::FindScriptInList(list, e.filename, false, true);
        if (scr) {
            installedId = scr->repositoryId;
            fromRepository = true;
        } else {
            // With no repository record, a record that only matches by file name is taken;
            // fromRepository stays false, which leads to the record question below.
            scr = RConfig::FindScriptInList(list, e.filename, false, false);
        }
    } else {
        templ = RConfig::FindTemplateInList(list, e.filename, false, true);
        if (templ) {
            installedId = templ->repositoryId;
            fromRepository = true;
        } else {
            templ = RConfig::FindTemplateInList(list, e.filename, false, false);
            // Template records are also matched under GetOldTemplateName, so "FooTemplate.bt"
            // records are taken over too.
            if (!templ)
                templ = RConfig::FindTemplateInList(list, GetOldTemplateName(e.filename), false,
                                                    false);
        }
    }
    // haveRecord decides later whether a new record is created or an existing one is updated in
    // place.
    const bool haveRecord = templ || scr;
    // Ask before replacing a file the user changed since it was installed.
    RRepositoryHost *host = RRepositoryHost::Get();
    bool write = true, merge = false;
    if (QFileInfo::exists(x)) {
        // The file counts as unchanged when it matches either the new entry's hash or the hash of
        // the entry installed before. For example, an untouched copy of the old version matches
        // the old hash, so it is replaced without a question. A hand-edited file matches neither
        // and is treated as modified.
        bool modified = !FileHashEquals(x, e.hash);
        if (modified && installedId > 0) {
            const RRepositoryEntry *installed = FindEntry(installedId, false);
            modified = !(installed && FileHashEquals(x, installed->hash));
        }
        // Unsaved edits in an open document count as a change even when the file on disk matches.
        if (host->IsOpenAndModified(x))
            modified = true;
        // With askMerge, only a modified file prompts: Merge, Overwrite or Cancel. An unmodified
        // file is overwritten without a question.
        if (askMerge) {
            if (modified) {
                const int a = InstallAsk(QStringLiteral("File '") + x +
                                             QStringLiteral("' is currently modified. Would you "
                                                            "like to merge the changes or "
                                                            "overwrite the file?"),
                                         QStringLiteral("&Merge"), QStringLiteral("&Overwrite"));
                if (a == kInstallFirst)
                    merge = true;
                else if (a != kInstallSecond)
                    return R_CANCELLED;
            }
        } else if (modified && askOverwrite) {
            const int a = InstallAsk(QStringLiteral("File '") + x +
                                         QStringLiteral("' has been modified. Would you like to "
                                                        "overwrite the file or keep the current "
                                                        "file?"),
                                     QStringLiteral("&Overwrite"), QStringLiteral("&Keep"));
            if (a == kInstallSecond)
                write = false;
            else if (a != kInstallFirst)
                return R_CANCELLED;
        } else {
            // Reached for an unmodified file, or a modified one that nobody is asked about;
            // keepExisting true, as from InstallByName, leaves the existing file untouched.
            write = !keepExisting;
        }
    }
    // A record the user made by hand is replaced only if they agree.
    bool newRecord = !haveRecord;
    // The question about replacing a record comes only for a record matched by name alone, and
    // only when askOverwrite is set and askMerge is not.
    if (haveRecord && !fromRepository && askOverwrite && !askMerge) {
        const QString stored = script ? scr->fileName : templ->fileName;
        const int a = InstallAsk(
            QStringLiteral("In the list of installed ") +
                (script ? QStringLiteral("scripts") : QStringLiteral("templates")) +
                QStringLiteral(" a record pointing to the file '") + ExtractFileName(stored) +
                QStringLiteral("' already exists. Would you like to overwrite this record or "
                               "create a new record?"),
            QStringLiteral("&Overwrite"), QStringLiteral("Create &New"));
        if (a == kInstallSecond)
            newRecord = true;
        else if (a != kInstallFirst)
            return R_CANCELLED;
    }
    // Merge base, download and user file; the user's copy is kept as .premerge.
    if (merge) {
        // The merge base is the entry installed before; with no repository record installedId is
        // 0, the lookup fails and the merge stops with an error.
        const RRepositoryEntry *installed = FindEntry(installedId, false);
        if (!installed) {
            ShowError(QStringLiteral("Could not complete merge since one of the files could not "
                                     "be located."));
            return -1;
        }
        QString base;
        if (GetEntryFile(installed, base, false, true) != 0)
            return -1;
        const QString premerge = x + QStringLiteral(".premerge");
        // The user's file is copied aside before merging; the result of this copy is not checked.
        ReposCopyFileAtomically(x, premerge);
        const QString merged = x + QStringLiteral(".merged");
        // The merge is written to x.merged, and source then points there so that the write step
        // below copies the merged result over x.
        if (MergeFiles(base, source, x, merged) != 0)
            return -1;
        source = merged;
    }
    // An open copy is suspended while the file is replaced, then reloaded.
    if (write) {
        // The open document is suspended while its file is replaced and reloaded afterwards, so
        // the editor picks up the new contents.
        const bool open = host->IsOpen(x);
        if (open)
            host->SuspendFile(x);
        if (ReposCopyFileAtomically(source, x) != 0) {
            ShowError(QStringLiteral("Could not write to file '") + x +
                      QStringLiteral("'. The file could not be installed."));
            return -1;
        }
        if (open)
            host->ReloadFile(x);
        // After a merge, the .merged temporary has been copied onto x and is removed.
        if (merge)
            QFile::remove(source);
    }
    const QString name = InstallRecordName(&e);
    if (script) {
        if (newRecord) {
            // A new script record gets a unique name within list and starts with runOnLoad off.
            scr = new RScriptRecord;
            scr->name = RConfig::MakeUniqueScriptName(list, name);
            // A script from elsewhere never runs by itself.
            scr->runOnLoad = 0;
        } else if (!fromRepository) {
            // A user's own record that is taken over also has runOnLoad cleared; a record that was
            // already from the repository keeps its setting.
            scr->runOnLoad = 0;
        }
        // Existing records are updated in place, so their name and other fields outside
        // InstallFillRecord stay as they were.
        InstallFillRecord(scr, &e, QStringLiteral("($SCRIPT_REPOS_DIR)"));
        if (newRecord)
            RConfig::InsertScriptSorted(list, scr);
    } else {
        if (newRecord) {
            templ = new RTemplateEntry;
            templ->name = RConfig::MakeUniqueTemplateName(list, name);
        }
        InstallFillRecord(templ, &e, QStringLiteral("($TEMPLATE_REPOS_DIR)"));
        if (newRecord)
            RConfig::InsertTemplateSorted(list, templ);
    }
    // Runs even when write was false, because the record's masks and id bytes may have changed for
    // an open file.
    if (host->IsOpen(x))
        host->ReapplyPageInterfaces(x);
    UpdateEntryStates();
    return 0;
}

// Three-way merge: returns 0, R_CANCELLED, a negative compare code, -1 for other compare results,
// or the write error. An empty output means userFile + ".merged".
int RRepository::MergeFiles(const QString &base, const QString &newFile, const QString &userFile,
                            const QString &output)
{
    InstallMergeSide b, n, u;
    if (!b.Open(base) || !n.Open(newFile) || !u.Open(userFile)) {
        ShowError(QStringLiteral("Could not complete merge since one of the files could not be "
                                 "located."));
        return -1;
    }
    RMemoryByteSource result;
    RCompare compare;
    int conflicts = 0;
    const int r = compare.Merge(b.source, n.source, u.source, &result, &conflicts, 10000, 4,
                                512, 0);
    // A positive result other than Cancelled is reported as -1; negative results pass through
    // unchanged.
    if (r != 0)
        return r == RCompare::Cancelled ? R_CANCELLED : (r < 0 ? r : -1);
    const QString target = output.isEmpty() ? userFile + QStringLiteral(".merged") : output;
    const int w = ReposWriteFileAtomically(target, result.Bytes());
    if (w != 0) {
        ShowError(QStringLiteral("Could not complete merge. The file '") + target +
                  QStringLiteral("' could not be written."));
        return w;
    }
    // The merged file is still written when there are conflicts; the warning follows, and
    // userFile, not the output path, is noted in the config.
    if (conflicts > 0) {
        ShowWarning(QString::number(conflicts) +
                    QStringLiteral(" conflicts were found when merging the files. The conflicts "
                                   "are now marked in the file as:\n\n<<<<<<<\noption1\n=======\n"
                                   "option2\n>>>>>>>\n\nPlease edit the file and choose which "
                                   "option is the appropriate choice."));
        if (gConfig)
            gConfig->AddMergeConflictFile(userFile);
    }
    return 0;
}

// FindEntry may return null, which UninstallEntry answers with -1.
int RRepository::UninstallEntryById(int32_t id, bool askIfModified)
{
    return UninstallEntry(FindEntry(id, false), askIfModified);
}

// Removes the record matched by file name among repository records, and the file it points to
// unless the user keeps a modified one. Returns 0, -1 or R_CANCELLED.
int RRepository::UninstallEntry(RRepositoryEntry *entry, bool askIfModified)
{
    if (!entry || !gConfig)
        return -1;
    RTemplateEntry *templ = nullptr;
    RScriptRecord *scr = nullptr;
    QString path;
    int32_t repositoryId = 0;
    if (entry->kind == REPOS_TEMPLATE) {
        templ = gConfig->FindTemplate(entry->filename, false, true);
        if (templ) {
            path = templ->GetExpandedFileName();
            repositoryId = templ->repositoryId;
        }
    } else if (entry->kind == REPOS_SCRIPT) {
        scr = gConfig->FindScript(entry->filename, false, true);
        if (scr) {
            path = scr->GetFilePath();
            repositoryId = scr->repositoryId;
        }
    } else {
        // Only template and script entries can be uninstalled; other kinds report an error.
        ShowError(QStringLiteral("Could not locate the file '") + entry->filename +
                  QStringLiteral("'. The file was not uninstalled."));
        return -1;
    }
    // Nothing installed under this name: nothing to do.
    if (!templ && !scr)
        return -1;
    // The hash of the entry the record was installed from, not the one passed in, decides whether
    // the file was changed.
    const RRepositoryEntry *installed = FindEntry(repositoryId, false);
    const QString h = installed ? installed->hash : QString();
    RRepositoryHost *host = RRepositoryHost::Get();
    bool kept = false;
    // Without a known hash, or with no file on disk, the file is left alone and only the record is
    // removed.
    if (!h.isEmpty() && !path.isEmpty() && QFileInfo::exists(path)) {
        const bool modified = !FileHashEquals(path, h);
        const bool open = host->IsOpen(path);
        if (askIfModified && modified) {
            const QString text =
                QStringLiteral("File '") + path +
                (open ? QStringLiteral("' is open and has been modified on disk.")
                      : QStringLiteral("' has been modified on disk.")) +
                QStringLiteral(" Would you like to delete the file or keep the file?");
            const int a = InstallAsk(text, QStringLiteral("&Delete"), QStringLiteral("&Keep"));
            if (a == kInstallSecond)
                kept = true;
            else if (a != kInstallFirst)
                return R_CANCELLED;
        }
        // Deleted when the file is unmodified, when askIfModified is false, or when the user chose
        // Delete; open views are closed first.
        if (!kept) {
            if (open)
                host->CloseFileViews(path);
            QFile::remove(path);
        }
    }
    // The record is removed even when the user kept the file.
    if (templ)
        gConfig->RemoveTemplate(templ);
    else
        gConfig->RemoveScript(scr);
    // A kept file that is still open gets its page interfaces reapplied now that its record is
    // gone.
    if (kept && host->IsOpen(path))
        host->ReapplyPageInterfaces(path);
    // Only the entry passed in loses its installed flag.
    entry->flags &= ~uint32_t(REPOS_FLAG_INSTALLED);
    return 0;
}
