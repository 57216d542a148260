#pragma once
// The client of the repository of templates and scripts: the local copy of
// the server's index with the state of every record, the version files
// (local folder, delivered archive, patches, server), installing, merging and
// uninstalling, and the update and submission requests. One object lives
// from start-up to the end of the run, on the GUI thread.
#include "base/containers/RList.h"
#include "repository/RRepositoryEntry.h"

#include <QNetworkReply>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class QHttpMultiPart;
class RListUInt64;

// Slots of the submission list.
enum RSubmitField : int {
    SUBMIT_FILE = 0,
    SUBMIT_AUTHORS,
    SUBMIT_VERSION,
    SUBMIT_UPDATES_VERSION,
    SUBMIT_PURPOSE,
    SUBMIT_CATEGORY,
    SUBMIT_FILE_MASK,
    SUBMIT_ID_BYTES,
    SUBMIT_OVERRIDE,
    SUBMIT_REQUIRES_VERSION,
    SUBMIT_ID_REGEX,
    SUBMIT_EDIT_AS,
    SUBMIT_DELETE,
    SUBMIT_HISTORY,
    SUBMIT_HISTORY_VERSION,
    SUBMIT_HISTORY_DATE,
    SUBMIT_HISTORY_AUTHOR,
    SUBMIT_HISTORY_CHANGES,
    SUBMIT_FIELD_COUNT
};
using SubmitFields = QStringList;

class RRepository : public QObject
{
    Q_OBJECT

public:
    // Largest download, zip entry or update reply.
    static const qint64 MaxDownloadBytes = 52428800;

    explicit RRepository(QObject *parent = nullptr);
    ~RRepository() override;

    // ---- index and states
    void LoadIndex();
    void UpdateEntryStates();
    int GetNumEntries() const { return m_entries.Count; }
    // Changes whenever the entries are replaced, and differs between
    // instances: holders of entry positions check it before use.
    uint32_t GetEntriesGeneration() const { return m_generation; }
    // Position of the first entry with an id above the given one (ids
    // ascend); GetNumEntries() when there is none.
    int FindFirstEntryAbove(int32_t id) const;
    RRepositoryEntry *GetEntry(int index) const
    {
        return static_cast<RRepositoryEntry *>(m_entries.Items[index]);
    }
    RRepositoryEntry *FindEntry(int32_t id, bool skipDeleted) const;
    RRepositoryEntry *FindEntryByName(int kind, const QString &fileName, const QString &version,
                                      int32_t highestId, bool skipNewerRequired,
                                      bool skipDeleted) const;
    bool FindEntriesForFile(int kind, const QString &path, const uint8_t *bytes, int count,
                            RListUInt64 &ids) const;
    QStringList GetCategories(int kind) const;
    int BuildList(int kind, RList &target, int show, int sort, const QString &find);
    int BuildTemplateList(int show, int sort, const QString &find);
    int BuildScriptList(int show, int sort, const QString &find);
    int GetNumTemplateListEntries() const { return m_templateView.Count; }
    RRepositoryEntry *GetTemplateListEntry(int i) const
    {
        return static_cast<RRepositoryEntry *>(m_templateView.Items[i]);
    }
    int GetNumScriptListEntries() const { return m_scriptView.Count; }
    RRepositoryEntry *GetScriptListEntry(int i) const
    {
        return static_cast<RRepositoryEntry *>(m_scriptView.Items[i]);
    }
    static QString GetHistoryType(const RRepositoryEntry *entry);
    int SetEntryIgnored(RRepositoryEntry *entry, bool ignored);
    int SetEntryIgnoredById(int32_t id, bool ignored);
    QString GetIndexFileName(bool user) const;
    QString GetBaseDate() const { return m_baseDate; }
    int32_t GetBaseId() const { return m_baseId; }

    // ---- version files
    int GetEntryFile(const RRepositoryEntry *entry, QString &path, bool copyToTemp,
                     bool showErrors);
    int GetEntryFileById(int32_t id, QString &path, bool copyToTemp, bool showErrors);
    int DownloadFile(const QString &name, const QString &folder, const QString &hash,
                     QString &error);
    QString GetTempDirectory(bool trailing) const;
    QString GetLocalDirectory() const; // with "/"
    static QString GetVersionFileName(const QString &fileName, const QString &version);
    static QString GetPatchFileName(const QString &fileName, const QString &fromVersion,
                                    const QString &toVersion);

    // ---- install, merge, uninstall (target: a template or script list)
    int InstallEntry(RRepositoryEntry *entry, bool askOverwrite, bool askMerge, RList *target,
                     bool keepExisting);
    int InstallEntryById(int32_t id, bool askOverwrite, bool askMerge, RList *target);
    int MergeFiles(const QString &base, const QString &newFile, const QString &userFile,
                   const QString &output);
    int UninstallEntry(RRepositoryEntry *entry, bool askIfModified);
    int UninstallEntryById(int32_t id, bool askIfModified);
    static QString GetOldTemplateName(const QString &fileName);

    // ---- server requests
    // pageFile: the saved file of the submitted page, empty for none.
    int Submit(int kind, const SubmitFields &fields, const QString &pageFile);
    int SubmitDeletion(int kind, const SubmitFields &fields);
    QHttpMultiPart *BuildSubmitRequest(int kind, const SubmitFields &fields,
                                       const QString &patchPath, const QString &pageFile);
    QString MakeSubmitPatch(int kind, const SubmitFields &fields, const QString &updatesVersion,
                            const QString &version, const QString &pageFile);
    int UpdateFromServer(bool blocking);
    QHttpMultiPart *BuildUpdateRequest() const;
    int GetNewestRecordId() const;
    QString GetNewestRecordIdText() const;
    QString GetNewestRecordDate() const;
    int32_t GetNewestIdForFile(int32_t id) const;
    QString GetLastUpdateText() const;
    int InstallByName(int kind, const QString &fileName, RList &target, QStringList *log,
                      bool askMerge);

    // ---- addresses and folders (tests point them elsewhere)
    static QString BaseAddress();
    static void SetBaseAddress(const QString &address); // empty restores the default
    // Configuration folder (holds "Repository/") and program data folder;
    // empty restores the program's own.
    void SetFolders(const QString &configDir, const QString &dataDir);
    QString GetDataDirectory() const; // with "/"
    // The release suffix of the build ("beta" sends the beta field).
    static QString ReleaseSuffix();

    // Whether a server text may name a file in one of our folders.
    static bool IsSafeFileName(const QString &name);
    static bool IsSafeVersion(const QString &version);

    QString lastMessage;
    // Set by a caller that shows a failed update itself: the blocking update
    // then only leaves its error in lastMessage.
    bool quietErrors = false;
    int32_t requestState = 0;
    int32_t requestError = 0;

signals:
    // Every entry was deleted and read again: holders look their ids up anew.
    void indexLoaded();

public slots:
    void On_HttpUploadProgress(qlonglong sent, qlonglong total);
    void On_HttpError(QNetworkReply::NetworkError code);
    void On_HttpFinished();
    int On_HttpRepositoryUpdateFinished(char *bytes, int count);

private:
    void ClearEntries();
    bool ReadIndexFile(const QString &path);
    void ReadBaseRecord();
    void DeleteRemovedVersionFiles();
    int ApplyUpdate(const QByteArray &bytes);
    int GetEntryFileImpl(const RRepositoryEntry *entry, QString &path, bool copyToTemp,
                         bool showErrors, std::vector<int32_t> &visited);
    int ExtractFromArchive(const QString &name, const QString &target, const QString &hash);

    RList m_entries;
    uint32_t m_generation = 0;
    RList m_templateView;
    RList m_scriptView;
    QString m_baseDate = QStringLiteral("(not available)");
    int32_t m_baseId = 0;
    QString m_configDir;
    QString m_dataDir;
};

// The one repository, created by the main window at start-up; null before.
extern RRepository *gRepository;
