#include "repository/RRepository.h"

#include "analysis/RByteSource.h"
#include "analysis/RCompare.h"
#include "base/files/RFileUtils.h"
#include "base/files/RPathUtils.h"
#include "base/files/RXmlTag.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "repository/RRepositoryFileIO.h"
#include "repository/RRepositoryHost.h"
#include "repository/RRepositoryHttp.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QUrl>
#include <cstdio>

namespace {

// Only this many leading bytes of a submit reply are decoded and checked for a tag.
const qint64 kRequestSubmitReplyBytes = 1024;

// name goes into the header unescaped; the callers here pass fixed literals.
void RequestAddText(QHttpMultiPart *form, const char *name, const QString &value)
{
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; charset=UTF-8; name=\"%1\"").arg(QLatin1String(name)));
    part.setBody(value.toUtf8());
    form->append(part);
}

// Appends the file part and, when asked, its digest part; false when the
// file cannot be read.
bool RequestAddFile(QHttpMultiPart *form, const char *name, const QString &path,
                    const QString &shownName, const char *hashName, bool withHash)
{
    // The file is parented to form, so the form frees it after the upload; on an open failure it
    // is deleted at once and no part is added.
    auto *file = new QFile(path, form);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        return false;
    }
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/plain"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; charset=UTF-8; name=\"%1\"; filename=\"%2\"")
                       .arg(QLatin1String(name), shownName));
    QString digest;
    if (withHash) {
        // SHA-1 over the whole file as lowercase hex. Hashing reads the device to its end, so
        // seek(0) is needed before the same device becomes the part body.
        QCryptographicHash sha(QCryptographicHash::Sha1);
        sha.addData(file);
        digest = QString::fromLatin1(sha.result().toHex());
        file->seek(0);
    }
    part.setBodyDevice(file);
    form->append(part);
    // The digest goes in its own text part, right after the file part.
    if (withHash)
        RequestAddText(form, hashName, digest);
    return true;
}

// An update reply is accepted only if every element it opens is closed again, so a reply cut
// short, for example at the size cap, is refused.
bool RequestUpdateIsComplete(const QByteArray &bytes)
{
    // Every element the reply opens must be closed, or records would be cut.
    FILE *f = fmemopen(const_cast<char *>(bytes.constData()), size_t(bytes.size()), "rb");
    if (!f)
        return false;
    QStringList stack;
    QString tag, text;
    int kind = 0;
    // ReadXmlTag keeps the elements that are open but not yet closed in stack; the loop runs until
    // it returns non-zero.
    while (ReadXmlTag(f, stack, tag, text, kind, nullptr) == 0) {
    }
    std::fclose(f);
    return stack.isEmpty();
}

} // namespace

// The suffix comes from the build definition, and is empty without one; BuildUpdateRequest looks
// for "beta" in it.
QString RRepository::ReleaseSuffix()
{
#ifdef ORVO_RELEASE_SUFFIX
    return QStringLiteral(ORVO_RELEASE_SUFFIX);
#else
    return QString();
#endif
}

// ---- submissions

QHttpMultiPart *RRepository::BuildSubmitRequest(int kind, const SubmitFields &fieldsIn,
                                                const QString &patchPath,
                                                const QString &pageFile)
{
    // Padded to SUBMIT_FIELD_COUNT so every index used below exists, even when the caller passed
    // fewer fields.
    SubmitFields f = fieldsIn;
    while (f.size() < SUBMIT_FIELD_COUNT)
        f.append(QString());
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // A non-empty delete field sends Type 3 in place of kind.
    RequestAddText(form, "Type",
                   f[SUBMIT_DELETE].isEmpty() ? QString::number(kind) : QStringLiteral("3"));
    RequestAddText(form, "FileName", f[SUBMIT_FILE]);
    RequestAddText(form, "VersionFileName", GetVersionFileName(f[SUBMIT_FILE], f[SUBMIT_VERSION]));
    RequestAddText(form, "Authors", f[SUBMIT_AUTHORS]);
    RequestAddText(form, "Version", f[SUBMIT_VERSION]);
    RequestAddText(form, "UpdatesVersion", f[SUBMIT_UPDATES_VERSION]);
    RequestAddText(form, "Description", f[SUBMIT_PURPOSE]);
    RequestAddText(form, "Category", f[SUBMIT_CATEGORY]);
    RequestAddText(form, "FileMask", f[SUBMIT_FILE_MASK]);
    RequestAddText(form, "IDBytes", f[SUBMIT_ID_BYTES]);
    RequestAddText(form, "Override", f[SUBMIT_OVERRIDE]);
    RequestAddText(form, "RequiresVersion", f[SUBMIT_REQUIRES_VERSION]);
    RequestAddText(form, "Date", f[SUBMIT_HISTORY_DATE]);
    RequestAddText(form, "ChangeAuthor", f[SUBMIT_HISTORY_AUTHOR]);
    RequestAddText(form, "Changes", f[SUBMIT_HISTORY_CHANGES]);
    RequestAddText(form, "Email", EscapeHtml(gConfig ? gConfig->RepositoryEmail : QString()));
    // The file's hash is sent only when the page file has content; an empty file is uploaded
    // without a Hash part.
    if (!pageFile.isEmpty())
        RequestAddFile(form, "File", pageFile, f[SUBMIT_FILE], "Hash",
                       QFileInfo(pageFile).size() > 0);
    if (!patchPath.isEmpty())
        RequestAddFile(form, "DiffFile", patchPath, ExtractFileName(patchPath), "DiffHash", true);
    return form;
}

QString RRepository::MakeSubmitPatch(int kind, const SubmitFields &fields,
                                     const QString &updatesVersion, const QString &version,
                                     const QString &pageFile)
{
    // The search runs from the end, so found is the last listed record of this kind and name. A
    // patch is made only when that record's version is the one being updated.
    const QString fileName = fields.value(SUBMIT_FILE);
    const RRepositoryEntry *found = nullptr;
    for (int i = m_entries.Count - 1; i >= 0; --i) {
        const RRepositoryEntry *e = GetEntry(i);
        if (e->kind == kind && e->filename == fileName) {
            found = e;
            break;
        }
    }
    if (!found || found->version != updatesVersion || !IsSafeFileName(fileName) ||
        !IsSafeVersion(version))
        return QString();
    QString oldPath;
    if (GetEntryFile(found, oldPath, false, true) != 0)
        return QString();
    RDiskByteSource oldDoc, newDoc;
    if (oldDoc.Open(oldPath) != 0 || newDoc.Open(pageFile) != 0)
        return QString();
    RCompare compare;
    if (compare.CompareFiles(COMPARE_SYNCHRONIZE, &oldDoc, &newDoc, 0, oldDoc.GetSize(), 0,
                             newDoc.GetSize(), 10000, 8, 512, 0, RCompare::DefaultMaxRows) < 0)
        return QString();
    // The patch is written into the local directory under a name built from the file name and both
    // versions.
    const QString patch = GetLocalDirectory() + GetPatchFileName(fileName, updatesVersion, version);
    return compare.WriteBinaryDiff(patch) == 0 ? patch : QString();
}

// Posts a submission and shows the server's answer; returns 0 on <success> and -1 otherwise.
int RRepository::Submit(int kind, const SubmitFields &fieldsIn, const QString &pageFile)
{
    SubmitFields fields = fieldsIn;
    while (fields.size() < SUBMIT_FIELD_COUNT)
        fields.append(QString());
    QString patch;
    // A patch is tried only for an update with a page file; when it cannot be made, patch stays
    // empty and the form gets no DiffFile part.
    if (!fields[SUBMIT_UPDATES_VERSION].isEmpty() && !pageFile.isEmpty())
        patch = MakeSubmitPatch(kind, fields, fields[SUBMIT_UPDATES_VERSION],
                                fields[SUBMIT_VERSION], pageFile);
    QHttpMultiPart *form = BuildSubmitRequest(kind, fields, patch, pageFile);
    QByteArray reply;
    int status = 0;
    const QUrl url(BaseAddress() + QStringLiteral("submit.php"));
    // The reply is examined only as far as its first 1024 bytes.
    if (RRepositoryHttp::Request(url, form, RRepository::MaxDownloadBytes, &reply, &status) != 0) {
        ShowError(RRepositoryHttp::GetErrorText(
            -1, status, QStringLiteral("Your submission could not be uploaded to the server."),
            QString()));
        return -1;
    }
    const QString text = QString::fromUtf8(reply.left(kRequestSubmitReplyBytes));
    if (text.startsWith(QLatin1String("<success>"))) {
        // mid(9) and mid(7) drop the leading "<success>" and "<error>" tags, leaving the server's
        // text.
        ShowInfo(text.mid(9));
        return 0;
    }
    if (text.startsWith(QLatin1String("<error>"))) {
        ShowError(QStringLiteral("Your submission was not uploaded successfully and the following "
                                 "error was returned: ") +
                  text.mid(7));
        return -1;
    }
    ShowError(QStringLiteral("Your submission was not uploaded successfully. An invalid response "
                             "was received from the server."));
    return -1;
}

int RRepository::SubmitDeletion(int kind, const SubmitFields &fields)
{
    // With no page file there is no patch and no file part; the deletion Type depends on the
    // caller having filled the delete field.
    return Submit(kind, fields, QString());
}

// ---- updates

QHttpMultiPart *RRepository::BuildUpdateRequest() const
{
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    // The newest known id is sent, or 0 for an empty index, so the server can send only later
    // records.
    const int id = GetNewestRecordId();
    RequestAddText(form, "ID", QString::number(id < 0 ? 0 : id));
    if (ReleaseSuffix().contains(QLatin1String("beta")))
        RequestAddText(form, "Beta", QStringLiteral("true"));
    return form;
}

int RRepository::UpdateFromServer(bool blocking)
{
    const QUrl url(BaseAddress() + QStringLiteral("update.php"));
    QHttpMultiPart *form = BuildUpdateRequest();
    // The async form returns 201 at once; the reply is handled later on the GUI thread, a failed
    // request passes empty bytes, and errors land only in lastMessage.
    if (!blocking) {
        RRepositoryHttp::RequestAsync(url, form, MaxDownloadBytes, this,
                                      [this](int status, const QByteArray &body) {
                                          QByteArray bytes = status == 0 ? body : QByteArray();
                                          On_HttpRepositoryUpdateFinished(bytes.data(),
                                                                          int(bytes.size()));
                                      });
        return 201;
    }
    QByteArray reply;
    int status = 0;
    const int r = RRepositoryHttp::Request(url, form, MaxDownloadBytes, &reply, &status);
    if (r != 0) {
        lastMessage = RRepositoryHttp::GetErrorText(
            r, status,
            QStringLiteral("Could not update the repository. There may be a problem with your "
                           "internet connection or the server may be down. Please ensure that "
                           "any antivirus software or firewall is not blocking Orvo Editor from "
                           "accessing the internet."),
            QString());
        if (!quietErrors)
            ShowError(lastMessage);
        return r;
    }
    // The blocking form shares the same handler, then shows lastMessage on failure unless
    // quietErrors is set.
    const int u = On_HttpRepositoryUpdateFinished(reply.data(), int(reply.size()));
    if (u < 0) {
        if (!quietErrors)
            ShowError(lastMessage);
        return u;
    }
    return 0;
}

// count < 0 treats bytes as NUL-terminated; null bytes or a count of 0 give an empty reply, which
// falls through to the invalid-response case.
int RRepository::On_HttpRepositoryUpdateFinished(char *bytes, int count)
{
    // The local directory is created first because ApplyUpdate writes the index there.
    QDir().mkpath(GetLocalDirectory());
    lastMessage.clear();
    QByteArray reply;
    if (bytes && count < 0)
        reply = QByteArray(bytes);
    else if (bytes && count > 0)
        reply = QByteArray(bytes, count);
    // Only the first 1024 bytes are decoded to find the tag; ApplyUpdate receives the whole reply.
    const QString tag = QString::fromUtf8(reply.left(1024));
    if (tag.startsWith(QLatin1String("<update>")))
        return ApplyUpdate(reply);
    if (tag.startsWith(QLatin1String("<none>"))) {
        lastMessage =
            QStringLiteral("The repository is up to date. No new records were downloaded.");
        if (gConfig)
            gConfig->RepositoryLastUpdate = QDateTime::currentDateTime();
        return 0;
    }
    if (tag.startsWith(QLatin1String("<error>"))) {
        lastMessage = QStringLiteral("The repository was not updated successfully and the "
                                     "following error was returned: ") +
                      tag.mid(7);
        return -1;
    }
    lastMessage = QStringLiteral("The repository was not updated successfully. An invalid response "
                                 "was received from the server.");
    return -1;
}

int RRepository::ApplyUpdate(const QByteArray &reply)
{
    if (!RequestUpdateIsComplete(reply)) {
        lastMessage = QStringLiteral("The repository was not updated successfully. An invalid "
                                     "response was received from the server.");
        return -1;
    }
    // GetIndexFileName(true) names the file that is written. When it does not exist yet, the
    // contents of GetIndexFileName(false) are read in its place. Codes: -105 means the first
    // exists but cannot be read; -106 means the second exists but cannot be read. When neither
    // exists, the reply alone becomes the new index.
    const QString index = GetIndexFileName(true);
    const QString replacement = index + QStringLiteral(".new");
    int code = 0;
    QByteArray content;
    {
        const bool user = QFileInfo::exists(index);
        QFile in(user ? index : GetIndexFileName(false));
        if (in.open(QIODevice::ReadOnly))
            content = in.readAll();
        else if (user || QFileInfo::exists(GetIndexFileName(false)))
            code = user ? -105 : -106;
    }
    if (code == 0) {
        // The reply is appended after the existing records, and the whole result goes to index +
        // ".new".
        content.append(reply);
        const int w = ReposWriteFileAtomically(replacement, content);
        // A write result of -99 is reported as -104, and any other failure as -102.
        if (w != 0)
            code = w == -99 ? -104 : -102;
    }
    if (code == 0) {
        // Owner read and write, group and others read only.
        QFile::setPermissions(replacement, QFile::ReadOwner | QFile::WriteOwner |
                                               QFile::ReadGroup | QFile::ReadOther);
        // One rename: the index is either the old or the new one.
        if (std::rename(QFile::encodeName(replacement).constData(),
                        QFile::encodeName(index).constData()) != 0)
            code = -103;
    }
    if (code != 0) {
        QFile::remove(replacement);
        lastMessage = QStringLiteral("Could not install updates. The file '") + index +
                      QStringLiteral("' could not be updated. (") + QString::number(code) +
                      QStringLiteral(")");
        return code;
    }
    // Taken before LoadIndex, so before holds the newest id of the old index; it becomes
    // RepositoryLastRevision only if that is still unset (-1).
    const int before = GetNewestRecordId();
    if (gConfig) {
        gConfig->RepositoryLastUpdate = QDateTime::currentDateTime();
        if (gConfig->RepositoryLastRevision == -1)
            gConfig->RepositoryLastRevision = before;
        gConfig->RepositoryNewItemsPending = 1;
        gConfig->Write();
    }
    // The new index is loaded before the host looks up repository ids again, so those lookups see
    // the new records.
    LoadIndex();
    RRepositoryHost::Get()->LocateRepositoryIds();
    return 0;
}

// ---- status accessors

int RRepository::GetNewestRecordId() const
{
    // -1 for an empty list; otherwise the id of the last entry.
    return m_entries.Count ? GetEntry(m_entries.Count - 1)->id : -1;
}

QString RRepository::GetNewestRecordIdText() const
{
    return m_entries.Count ? QString::number(GetNewestRecordId()) : QString();
}

QString RRepository::GetNewestRecordDate() const
{
    return m_entries.Count ? GetEntry(m_entries.Count - 1)->date : QString();
}

// Newest id for the same file name: scanning from the end, the first match wins and may be id
// itself. Returns -1 for an unknown id.
int32_t RRepository::GetNewestIdForFile(int32_t id) const
{
    const RRepositoryEntry *first = FindEntry(id, false);
    if (!first)
        return -1;
    for (int i = m_entries.Count - 1; i >= 0; --i)
        if (GetEntry(i)->filename == first->filename)
            return GetEntry(i)->id;
    return -1;
}

QString RRepository::GetLastUpdateText() const
{
    const QDateTime t = gConfig ? gConfig->RepositoryLastUpdate : QDateTime();
    // An invalid time or a year up to 1970 is shown as "(never)".
    if (!t.isValid() || t.date().year() <= 1970)
        return QStringLiteral("(never)");
    return t.toString(QStringLiteral("yyyy-MM-dd h:mm:ss ap"));
}

int RRepository::InstallByName(int kind, const QString &fileName, RList &target,
                               QStringList *log, bool askMerge)
{
    // When the lookup with m_baseId finds nothing, it is repeated with 0 in its place.
    RRepositoryEntry *e = FindEntryByName(kind, fileName, QString(), m_baseId, true, true);
    if (!e)
        e = FindEntryByName(kind, fileName, QString(), 0, true, true);
    QStringList noted;
    if (log) {
        // Record paths are taken before installing; a kind other than 0 is read as scripts.
        for (int i = 0; i < target.Count; ++i)
            noted.append(kind != 0 ? static_cast<RScriptRecord *>(target.Items[i])->GetFilePath()
                                   : static_cast<RTemplateEntry *>(target.Items[i])
                                         ->GetExpandedFileName());
    }
    if (!e)
        return -1;
    // No overwrite question, and keepExisting true: an existing file that prompts nobody stays as
    // it is.
    const int r = InstallEntry(e, false, askMerge, &target, true);
    // Paths are compared by position only when the record count is unchanged. Each changed path is
    // logged as the old path followed by "=> " and the new one.
    if (log && r >= 0 && !noted.isEmpty() && target.Count == noted.size()) {
        for (int i = 0; i < target.Count; ++i) {
            const QString now =
                kind != 0 ? static_cast<RScriptRecord *>(target.Items[i])->GetFilePath()
                          : static_cast<RTemplateEntry *>(target.Items[i])->GetExpandedFileName();
            if (now != noted[i]) {
                log->append(noted[i]);
                log->append(QStringLiteral("=> ") + now);
            }
        }
    }
    return r;
}

// ---- request slots

void RRepository::On_HttpUploadProgress(qlonglong, qlonglong) {}

void RRepository::On_HttpError(QNetworkReply::NetworkError code)
{
    // The error state stays at -1 so that On_HttpFinished cannot turn it into success.
    requestState = -1;
    requestError = int32_t(code);
}

void RRepository::On_HttpFinished()
{
    // Finishing marks success (1) only when no error came first.
    if (requestState != -1)
        requestState = 1;
}
