/*
 * Fetches version files of repository entries into the local folder, trying in order a file
 * already present, a patch applied to the previous version, the delivered archive and the server.
 * A file is written only after its bytes match the entry's SHA-1 hash, and every write goes
 * through RAtomicFile. GetEntryFile is the entry point: it calls GetEntryFileImpl, which calls
 * DownloadFile, which tries ExtractFromArchive before asking the server. The same code holds the
 * base address and the temporary folder used by these steps.
 */
#include "repository/RRepository.h"

#include "analysis/RCompare.h"
#include "base/RResult.h"
#include "base/files/RAtomicFile.h"
#include "base/files/RFileHash.h"
#include "base/files/RFolders.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "repository/RRepositoryFileIO.h"
#include "repository/RRepositoryHttp.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <cstdio>

namespace {

const char kReposDefaultBase[] = "https://repository.orvo-editor.invalid/orvoeditor/repository/";
QString gReposBaseOverride;

// An empty hash never matches, so a file of an entry without a hash is never accepted from the
// archive or the server; the hex text is compared without regard to case.
bool ReposHashMatches(const QByteArray &bytes, const QString &hex)
{
    if (hex.isEmpty())
        return false;
    const QByteArray mine = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex();
    return QString::fromLatin1(mine).compare(hex, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- file helpers shared by the folder

bool ReposPathInFolder(const QString &path, const QString &folder)
{
    // cleanPath folds ".." and drops a trailing "/", so folder "/a/b/" and path "/a/b/../c" become
    // "/a/b" and "/a/c", and the path is rejected.
    QString dir = QDir::cleanPath(folder);
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(dir + QLatin1Char('/')))
        return false;
    // Only a direct child passes: "/a/b/x" is accepted, "/a/b/x/y" is not, because a further "/"
    // follows the folder's prefix.
    return clean.indexOf(QLatin1Char('/'), dir.size() + 1) < 0;
}

int ReposWriteFileAtomically(const QString &target, const QByteArray &bytes)
{
    RAtomicFile file(target);
    if (!file.Open())
        return R_OPEN_FAILED;
    return file.Write(bytes) && file.Commit() ? 0 : R_SHORT_WRITE;
}

int ReposCopyFileAtomically(const QString &source, const QString &target)
{
    if (!QFileInfo(source).isReadable())
        return R_OPEN_FAILED;
    // A new file is installed readable by all, an existing one keeps its mode.
    return CopyFileAtomically(source, target, nullptr, 0644) ? 0 : R_SHORT_WRITE;
}

// ---- addresses and folders

QString RRepository::BaseAddress()
{
    return gReposBaseOverride.isEmpty() ? QString::fromLatin1(kReposDefaultBase)
                                        : gReposBaseOverride;
}

void RRepository::SetBaseAddress(const QString &address)
{
    gReposBaseOverride = address;
    if (!gReposBaseOverride.isEmpty() && !gReposBaseOverride.endsWith(QLatin1Char('/')))
        gReposBaseOverride += QLatin1Char('/');
}

QString RRepository::GetTempDirectory(bool trailing) const
{
    // Falls back to the system temporary folder when there is no configuration or it gives an
    // empty folder; a base of "/tmp" yields "/tmp/OrvoRepos", with the final separator only when
    // trailing is set.
    QString base = gConfig ? gConfig->GetTempDirectory(true) : GetTempDir(true, false);
    if (base.isEmpty())
        base = GetTempDir(true, false);
    SetTrailingSeparator(base, true);
    QString dir = base + QStringLiteral("OrvoRepos");
    SetTrailingSeparator(dir, trailing);
    return dir;
}

// ---- version files

int RRepository::ExtractFromArchive(const QString &name, const QString &target,
                                    const QString &hash)
{
    const QString archive = GetDataDirectory() + QStringLiteral("OrvoRepository.zip");
    // Every failure returns -1 so that DownloadFile goes on to the server.
    if (!QFileInfo::exists(archive))
        return -1;
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip))
        return -1;
    if (!zip.setCurrentFile(name, QuaZip::csSensitive))
        return -1;
    QuaZipFileInfo64 info;
    // Links are never recreated, and the size is checked before reading.
    if (!zip.getCurrentFileInfo(&info) || info.isSymbolicLink() ||
        info.uncompressedSize > quint64(MaxDownloadBytes))
        return -1;
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly))
        return -1;
    QByteArray bytes;
    QByteArray chunk;
    // The cap is checked again while reading, in 64 KiB chunks, because the size the archive
    // records need not match what is read.
    while (!(chunk = entry.read(1 << 16)).isEmpty()) {
        if (bytes.size() + chunk.size() > MaxDownloadBytes)
            return -1;
        bytes.append(chunk);
    }
    entry.close();
    // The target is written only after the hash matches, so a wrong archive member leaves any old
    // file in place.
    if (!ReposHashMatches(bytes, hash))
        return -1;
    return ReposWriteFileAtomically(target, bytes) == 0 ? 0 : -1;
}

int RRepository::DownloadFile(const QString &name, const QString &folder, const QString &hash,
                              QString &error)
{
    error.clear();
    const QString path = folder + name;
    // An unsafe name returns -1 with error left empty, so GetEntryFileImpl shows no message for
    // it.
    if (!IsSafeFileName(name) || !ReposPathInFolder(path, folder))
        return -1;
    // A local file that already matches the hash is kept and nothing is read.
    if (FileHashEquals(path, hash))
        return 0;
    if (ExtractFromArchive(name, path, hash) == 0)
        return 0;
    // The whole name is percent-encoded, so a "/" or "?" in it stays part of the file name in the
    // URL.
    const QUrl url(BaseAddress() + QStringLiteral("files/") +
                       QString::fromLatin1(QUrl::toPercentEncoding(name)),
                   QUrl::StrictMode);
    QByteArray body;
    int status = 0;
    if (RRepositoryHttp::Request(url, nullptr, MaxDownloadBytes, &body, &status) != 0) {
        error = RRepositoryHttp::GetErrorText(
            -1, status,
            QStringLiteral("Could not download the file from the server. Please check your "
                           "internet connection."),
            path);
        return -1;
    }
    // Checked before anything is written, so a wrong download leaves nothing.
    if (!ReposHashMatches(body, hash)) {
        error = QStringLiteral("The file '") + name +
                QStringLiteral("' was successfully downloaded but the file hashes did not "
                               "properly match. The operation could not be completed.");
        return -1;
    }
    const int w = ReposWriteFileAtomically(path, body);
    if (w != 0) {
        // w is R_OPEN_FAILED or R_SHORT_WRITE, which GetErrorText turns into an open or write
        // message for the path.
        error = RRepositoryHttp::GetErrorText(w, 0, QString(), path);
        return -1;
    }
    return 0;
}

int RRepository::GetEntryFile(const RRepositoryEntry *entry, QString &path, bool copyToTemp,
                              bool showErrors)
{
    // Each top-level call starts with an empty list, which the recursion through previous versions
    // shares.
    std::vector<int32_t> visited;
    return GetEntryFileImpl(entry, path, copyToTemp, showErrors, visited);
}

int RRepository::GetEntryFileImpl(const RRepositoryEntry *entry, QString &path, bool copyToTemp,
                                  bool showErrors, std::vector<int32_t> &visited)
{
    if (!entry)
        return -1;
    // Copies: a download waits with the event loop running, which may reload
    // the index and delete the entry.
    const int32_t id = entry->id;
    const uint8_t kind = entry->kind;
    const QString fileName = entry->filename, version = entry->version;
    const QString updates = entry->updatesversion, hash = entry->hash,
                  diffHash = entry->diffhash;
    // The id is recorded before any recursion, so a chain of versions can never lead back to this
    // entry.
    visited.push_back(id);
    const QString local = GetLocalDirectory();
    QDir().mkpath(local);
    const QString name = GetVersionFileName(fileName, version);
    // path is set before the checks, so the caller holds the local path even when the call fails.
    path = local + name;
    if (!IsSafeFileName(fileName) || !ReposPathInFolder(path, local))
        return -1;
    bool present = FileHashEquals(path, hash);
    if (!present && !updates.isEmpty()) {
        // The patch turns version updates into version and is checked against diffhash; if it
        // cannot be had, the full file is downloaded instead.
        const QString patchName = GetPatchFileName(fileName, updates, version);
        QString ignored;
        if (DownloadFile(patchName, local, diffHash, ignored) == 0) {
            // The previous version, by a lower id only, each id once.
            const RRepositoryEntry *previous = nullptr;
            // Searched from the end, so the last entry of the same kind, name and version is
            // taken.
            for (int i = m_entries.Count - 1; i >= 0; --i) {
                const RRepositoryEntry *e = GetEntry(i);
                if (e->kind == kind && e->filename == fileName && e->version == updates) {
                    previous = e;
                    break;
                }
            }
            // Requiring a lower id and an unvisited one keeps the recursion finite, even if
            // records name each other as previous versions in a cycle.
            if (previous && previous->id < id &&
                std::find(visited.begin(), visited.end(), previous->id) == visited.end()) {
                QString previousPath;
                // The previous version is fetched without a temporary copy and without messages;
                // any failure along this route only leads to the full download.
                if (GetEntryFileImpl(previous, previousPath, false, false, visited) == 0 &&
                    ApplyBinaryDiff(local + patchName, previousPath, path) == 0) {
                    present = FileHashEquals(path, hash);
                    // A patched result that does not match the hash is removed, so the download
                    // below starts without it.
                    if (!present)
                        QFile::remove(path);
                }
            }
        }
    }
    if (!present) {
        QString error;
        if (DownloadFile(name, local, hash, error) != 0) {
            if (showErrors && !error.isEmpty())
                ShowError(error);
            return -1;
        }
    }
    if (copyToTemp) {
        const QString temp = GetTempDirectory(true);
        // Per-user and private: other users must not plant files or links here.
        if (!EnsurePrivateFolder(temp)) {
            if (showErrors)
                ShowError(QStringLiteral("The temporary file '") + temp + name +
                          QStringLiteral("' could not be written. The operation could not be "
                                         "completed."));
            return -1;
        }
        const QString copy = temp + name;
        // The copy is checked against the hash again, and path points to it only when it matches.
        if (ReposCopyFileAtomically(path, copy) != 0 || !FileHashEquals(copy, hash)) {
            if (showErrors)
                ShowError(QStringLiteral("The temporary file '") + copy +
                          QStringLiteral("' could not be written. The operation could not be "
                                         "completed."));
            return -1;
        }
        path = copy;
    }
    return 0;
}

int RRepository::GetEntryFileById(int32_t id, QString &path, bool copyToTemp, bool showErrors)
{
    // Deleted records are not skipped, so their files can still be fetched; an unknown id gives a
    // null entry and so -1.
    return GetEntryFile(FindEntry(id, false), path, copyToTemp, showErrors);
}
