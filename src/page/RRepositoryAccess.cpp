/*
 * Implements the repository access that answers while no other is installed. It holds a fixed list
 * of entries and looks up versions in it, while its dialogs and requests only append to calls and
 * answer with configurable flags. Get returns the installed access or a function-local default
 * built on first use. FindLatestVersion and InstallEntryById both resolve an id through FindEntry
 * before scanning the list by file name. InstallEntryById is the one call that changes shared
 * state: it rewrites repository ids in gConfig's template and script lists.
 */
#include "page/RRepositoryAccess.h"

#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "base/files/RPathUtils.h"
#include "page/TFormEdit.h"

namespace {
RRepositoryAccess *gInstalledRepository = nullptr;

RRepositoryAccess &DefaultRepository()
{
    // The function-local static is built on the first call and then kept for the rest of the
    // program.
    static RRepositoryAccess recording;
    return recording;
}
} // namespace

RRepositoryAccess::~RRepositoryAccess() = default;

// Entries of one file stay in version order, oldest first, because FindLatestVersion takes the
// last match.
RRepositoryAccess::RRepositoryAccess()
{
    // A template with two versions, one deleted version and a script.
    entries = {
        {101, QStringLiteral("BMP.bt"), QStringLiteral("1.0"), QString(), 0},
        {102, QStringLiteral("BMP.bt"), QStringLiteral("1.1"), QString(),
         RRepositoryEntryInfo::FlagNewest},
        {201, QStringLiteral("Old.bt"), QStringLiteral("0.9"), QString(),
         RRepositoryEntryInfo::FlagDeleted | RRepositoryEntryInfo::FlagNewest},
        {301, QStringLiteral("Tools.1sc"), QStringLiteral("2.0"), QString(),
         RRepositoryEntryInfo::FlagNewest},
    };
}

RRepositoryAccess *RRepositoryAccess::Get()
{
    return gInstalledRepository ? gInstalledRepository : &DefaultRepository();
}

void RRepositoryAccess::Install(RRepositoryAccess *access)
{
    gInstalledRepository = access;
}

// Returns the first entry with the id. With skipDeleted, a deleted entry is passed over, so 201 is
// found only when skipDeleted is false.
const RRepositoryEntryInfo *RRepositoryAccess::FindEntry(int32_t id, bool skipDeleted)
{
    for (const RRepositoryEntryInfo &e : entries)
        if (e.id == id && !(skipDeleted && (e.flags & RRepositoryEntryInfo::FlagDeleted)))
            return &e;
    return nullptr;
}

int32_t RRepositoryAccess::FindLatestVersion(int32_t id)
{
    const RRepositoryEntryInfo *entry = FindEntry(id, false);
    if (!entry)
        return -1;
    // Deleted entries count, and the last match in list order wins: 101 resolves through BMP.bt to
    // 102, 201 resolves to itself, and an unknown id gives -1.
    int32_t latest = -1;
    for (const RRepositoryEntryInfo &e : entries)
        if (e.fileName == entry->fileName)
            latest = e.id;
    return latest;
}

int RRepositoryAccess::InstallEntryById(int32_t id, bool overwrite, bool keepSettings,
                                        QString *error)
{
    calls << QStringLiteral("InstallEntryById %1 %2 %3").arg(id).arg(overwrite).arg(keepSettings);
    const RRepositoryEntryInfo *entry = FindEntry(id, true);
    // A non-empty installRefusal fails every install and becomes the error text. Otherwise a
    // missing or deleted id fails; for example, 201 gives "Could not locate repository ID '201'.".
    // error may be null.
    if (!installRefusal.isEmpty() || !entry) {
        if (error)
            *error = installRefusal.isEmpty()
                         ? QStringLiteral("Could not locate repository ID '%1'.").arg(id)
                         : installRefusal;
        return -1;
    }
    // The default installs no bytes: it moves the list entries that came
    // from an older version of the file to the new id.
    if (gConfig) {
        auto moves = [&](int32_t old) {
            const RRepositoryEntryInfo *was = FindEntry(old, false);
            // A record moves when its id is positive and names any entry of the same file, deleted
            // or not. Installing 102 moves records holding 101 and rewrites 102 to itself; ids of
            // 0, unknown ids and ids of other files stay.
            return old > 0 && was && was->fileName == entry->fileName;
        };
        for (int i = 0; i < gConfig->Templates.Count; ++i) {
            auto *t = gConfig->Templates.At<RTemplateEntry>(i);
            if (moves(t->repositoryId))
                t->repositoryId = id;
        }
        for (int i = 0; i < gConfig->Scripts.Count; ++i) {
            auto *s = gConfig->Scripts.At<RScriptRecord>(i);
            if (moves(s->repositoryId))
                s->repositoryId = id;
        }
    }
    return 0;
}

bool RRepositoryAccess::RunSubmitDialog(int kind, TFormEdit *)
{
    // Records the file check and the dialog as two separate entries, then answers submitAccepted.
    calls << QStringLiteral("CheckFile %1").arg(kind) << QStringLiteral("SubmitDialog");
    return submitAccepted;
}

void RRepositoryAccess::Submit(int kind, TFormEdit *)
{
    calls << QStringLiteral("Submit %1").arg(kind);
}

bool RRepositoryAccess::RunDeletionDialog(int kind, const QString &fileName)
{
    // The prompt built from the file name is kept in deletionPrompt; the answer comes from
    // deletionAccepted.
    deletionPrompt = QStringLiteral("Use this form to request deletion of the file '") +
                     fileName + QStringLiteral("' from the repository:");
    calls << QStringLiteral("DeletionDialog %1 %2").arg(kind).arg(fileName);
    return deletionAccepted;
}

void RRepositoryAccess::RequestDeletion(int kind)
{
    calls << QStringLiteral("RequestDeletion %1").arg(kind);
}

bool RRepositoryAccess::AskRepositoryTerms(int mode)
{
    calls << QStringLiteral("AskRepositoryTerms %1").arg(mode);
    return termsAgreed;
}

void RRepositoryAccess::ShowRepository(int tab, const RRepositoryEntryInfo *entry)
{
    // A null entry is recorded as id 0.
    calls << QStringLiteral("ShowRepository %1 %2").arg(tab).arg(entry ? entry->id : 0);
}

void RRepositoryAccess::ShowModificationStatus(TFormEdit *page)
{
    // Only the name that ExtractFileName gives is recorded; a null page records an empty name.
    calls << QStringLiteral("ShowModificationStatus ") +
                 (page ? ExtractFileName(page->GetFileName()) : QString());
}

int RRepositoryAccess::PrepareDiff(const QString &fileName)
{
    calls << QStringLiteral("PrepareDiff ") + ExtractFileName(fileName);
    // Nothing is prepared; the answer is whatever diffResult holds.
    return diffResult;
}

void RRepositoryAccess::ShowDiff()
{
    calls << QStringLiteral("ShowDiff");
}

void RRepositoryAccess::RevertFile(TFormEdit *page)
{
    calls << QStringLiteral("RevertFile ") +
                 (page ? ExtractFileName(page->GetFileName()) : QString());
}

void RRepositoryAccess::RefreshCurrentTab()
{
    calls << QStringLiteral("RefreshCurrentTab");
}
