/*
 * Static repository-file actions of the browser form: finding the installed copy of an entry,
 * reporting whether it is modified, reverting it to its installed version, and starting
 * comparisons through RRepositoryHost. The check and the revert share InstalledState. It resolves
 * the installed path and version, shows an error box on failure, and counts a file as modified on
 * a hash mismatch or unsaved changes in an open editor. Reverting copies the repository's file
 * over the installed one, suspending and reloading the file while it is open.
 */
#include "repository/ui/TFormRepository.h"

#include "base/RResult.h"
#include "base/files/RFileHash.h"
#include "base/files/RFileUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "repository/RRepository.h"
#include "repository/RRepositoryFileIO.h"
#include "repository/RRepositoryHost.h"

#include <QFile>
#include <QFileInfo>

namespace {

const char kInstalledUnknown[] = "Could not determine modification status for this file.";

// The installed file, its installed version and whether it is modified;
// -1 after the error box.
int InstalledState(int32_t id, QString *path, const RRepositoryEntry **version, bool *modified)
{
    // The version is looked up by the installed id, not by id, so the hash compared is that of the
    // version actually installed.
    int32_t installedId = 0;
    *path = TFormRepository::GetInstalledFile(id, &installedId);
    *version = gRepository ? gRepository->FindEntry(installedId, false) : nullptr;
    if (!*version || path->isEmpty()) {
        ShowError(QString::fromLatin1(kInstalledUnknown));
        return -1;
    }
    // The open only checks that the file can be read before it is hashed.
    QFile probe(*path);
    if (!probe.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("File '") + *path + QStringLiteral("' does not appear to exist."));
        return -1;
    }
    probe.close();
    *modified = !FileHashEquals(*path, (*version)->hash) ||
                RRepositoryHost::Get()->IsOpenAndModified(*path);
    return 0;
}

} // namespace

QString TFormRepository::GetInstalledFile(int32_t id, int32_t *installedId)
{
    if (installedId)
        *installedId = 0;
    // Returns an empty path, with installedId 0, when the entry, the config or a matching
    // installed script or template is missing. Kinds other than script and template also give an
    // empty path.
    const RRepositoryEntry *e = gRepository ? gRepository->FindEntry(id, false) : nullptr;
    if (!e || !gConfig)
        return QString();
    QString path;
    int32_t installed = 0;
    if (e->kind == REPOS_SCRIPT) {
        if (RScriptRecord *s = gConfig->FindScript(e->filename, false, true)) {
            path = s->GetFilePath();
            installed = s->repositoryId;
        }
    } else if (e->kind == REPOS_TEMPLATE) {
        if (RTemplateEntry *t = gConfig->FindTemplate(e->filename, false, true)) {
            path = t->GetExpandedFileName();
            installed = t->repositoryId;
        }
    }
    if (path.isEmpty())
        return QString();
    // installedId is written only together with a path.
    if (installedId)
        *installedId = installed;
    return path;
}

int TFormRepository::CheckFileModifications(int32_t id, TFormEdit *)
{
    QString path;
    const RRepositoryEntry *version = nullptr;
    bool modified = false;
    if (InstalledState(id, &path, &version, &modified) != 0)
        return -1;
    ShowInfo(QStringLiteral("Modification status for file '") + path + QStringLiteral("':\n\n") +
             (modified ? QStringLiteral("MODIFIED") : QStringLiteral("Unmodified")));
    // 1 after showing the status; -1 when the state could not be read.
    return 1;
}

int TFormRepository::RevertInstalledFile(int32_t id, TFormEdit *)
{
    QString path;
    const RRepositoryEntry *version = nullptr;
    bool modified = false;
    if (InstalledState(id, &path, &version, &modified) != 0)
        return -1;
    if (!modified) {
        ShowInfo(QStringLiteral("The file '") + path +
                 QStringLiteral("' was not reverted because no modifications were found."));
        // An unmodified file returns -1 after the notice, the same code as a failure.
        return -1;
    }
    const int32_t versionId = version->id;
    const int answer = ShowMessageBox(
        4,
        QStringLiteral("Would you like to revert file '") + path + QStringLiteral("' to version ") +
            version->version + QStringLiteral("? All modifications will be lost."),
        RMessageButton(QStringLiteral("&Revert"), 0), RMessageButton(QStringLiteral("&Cancel"), 1));
    // Any answer other than the Revert button's 0 returns R_CANCELLED.
    if (answer != 0)
        return R_CANCELLED;
    // Looked up again: the question ran the event loop.
    QString source;
    if (!gRepository || gRepository->GetEntryFileById(versionId, source, false, true) != 0)
        return -1;
    RRepositoryHost *host = RRepositoryHost::Get();
    const bool open = host->IsOpen(path);
    // An open file is suspended before the copy and reloaded after a successful one, so the editor
    // shows the reverted text.
    if (open)
        host->SuspendFile(path);
    if (ReposCopyFileAtomically(source, path) != 0) {
        ShowError(QStringLiteral("Could not write to file '") + path +
                  QStringLiteral("'. The file could not be reverted."));
        return -1;
    }
    if (open)
        host->ReloadFile(path);
    // After a successful revert, any merge conflict recorded for the path is dropped.
    if (gConfig)
        gConfig->RemoveMergeConflictFile(path);
    return 0;
}

int TFormRepository::DiffRepositoryFiles(int32_t idA, int32_t idB, const QString &pathA)
{
    // Returns -1 without a repository client. Otherwise an idA of 0 or less is passed as -1, and
    // any nonzero result from the dialog becomes -1.
    if (!gRepository)
        return -1;
    // The dialog names the versions; the comparison fetches them as
    // read-only copies in the private temporary folder once the user has
    // accepted, so a cancel downloads nothing.
    return RRepositoryHost::Get()->RunCompareDialog(pathA, idA > 0 ? idA : -1, idB) == 0 ? 0 : -1;
}

void TFormRepository::RunRepositoryCompare()
{
    RRepositoryHost::Get()->RunCompare();
}
