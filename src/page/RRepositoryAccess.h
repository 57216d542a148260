#pragma once
// The page's seam to the repository of templates and scripts: the client
// that finds, installs, submits and deletes entries, its window and its
// submission, deletion and terms dialogs. The main window installs the
// repository client's bridge at start-up; pages without a main window
// (engines and tests) get the recording default below, which answers from
// a few fixed entries and keeps a list of what it was asked.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

class TFormEdit;

// One entry of the repository index, as far as a page reads it.
struct RRepositoryEntryInfo
{
    enum { FlagNewest = 1, FlagDeleted = 0x20 };
    int32_t id = 0;
    QString fileName;
    QString version;
    QString hash; // SHA-1 of the entry's file, as hex text
    int32_t flags = 0;
};

class RRepositoryAccess
{
public:
    // Kinds: 0 template, 1 script. Tabs of the window: -1 keep, 0
    // templates, 1 scripts.
    virtual ~RRepositoryAccess();

    // The entry with an id, skipping entries flagged deleted when asked;
    // null when none.
    virtual const RRepositoryEntryInfo *FindEntry(int32_t id, bool skipDeleted);
    // The id of the last index entry with the same file name as the entry
    // with id, -1 when none.
    virtual int32_t FindLatestVersion(int32_t id);
    // Installs an entry over the configured template or script. The client
    // verifies the connection and the downloaded entry's hash before it
    // writes anything: 0 when installed; otherwise -1, the client's reason
    // in error, and nothing changed.
    virtual int InstallEntryById(int32_t id, bool overwrite, bool keepSettings, QString *error);
    // The submission dialog checks the file's comment header for the kind
    // and runs modally; true when the user accepted it.
    virtual bool RunSubmitDialog(int kind, TFormEdit *page);
    // Uploads what the submission dialog holds.
    virtual void Submit(int kind, TFormEdit *page);
    // The deletion-request dialog for a file, run modally; true when
    // accepted. Then RequestDeletion sends its data.
    virtual bool RunDeletionDialog(int kind, const QString &fileName);
    virtual void RequestDeletion(int kind);
    // The submission terms in submitting mode (1); true when agreed.
    virtual bool AskRepositoryTerms(int mode);
    // The repository window: shown at a tab and entry (null: none).
    virtual void ShowRepository(int tab, const RRepositoryEntryInfo *entry);
    virtual void ShowModificationStatus(TFormEdit *page);
    // 0 when a comparison of the file with its repository version is ready.
    virtual int PrepareDiff(const QString &fileName);
    virtual void ShowDiff();
    virtual void RevertFile(TFormEdit *page);
    virtual bool IsWindowVisible() { return windowVisible; }
    virtual void RefreshCurrentTab();

    static RRepositoryAccess *Get();
    // Installs a replacement (null restores the default); not owned.
    static void Install(RRepositoryAccess *access);

    // ---- the recording default's state and record
    RRepositoryAccess();
    std::vector<RRepositoryEntryInfo> entries;
    QStringList calls;
    bool submitAccepted = true;
    bool deletionAccepted = true;
    bool termsAgreed = true;
    bool windowVisible = false;
    int diffResult = 0;
    // Non-empty: the default refuses every install with this text.
    QString installRefusal;
    // The text the deletion dialog showed last.
    QString deletionPrompt;
};
