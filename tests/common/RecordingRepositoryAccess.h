/*
 * A fake repository client for tests: lookups answer from a fixed entries list, each action
 * appends a short text line to calls, and dialogs return whatever the public flags hold.
 * Installing copies no files. It only rewrites the repositoryId of gConfig's templates and scripts
 * that point at another version of the same file name. Tests set the flags first, then run the
 * code under test, then check calls, deletionPrompt and gConfig.
 */
#pragma once
// A repository client for tests: answers from a few fixed entries, records
// what it was asked and lets the test choose the dialogs' answers.
#include "base/files/RPathUtils.h"
#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "page/RRepositoryAccess.h"
#include "page/TFormEdit.h"

#include <QStringList>
#include <vector>

class RecordingRepositoryAccess : public RRepositoryAccess
{
public:
    // FindEntry hands out pointers into this vector, so changing it drops any pointer taken
    // earlier.
    std::vector<RRepositoryEntryInfo> entries;
    QStringList calls;
    bool submitAccepted = true;
    bool deletionAccepted = true;
    bool termsAgreed = true;
    bool windowVisible = false;
    int diffResult = 0;
    // Non-empty: every install is refused with this text.
    QString installRefusal;
    // The text the deletion dialog showed last.
    QString deletionPrompt;

    // BMP.bt has ids 101 and 102, and only 102 is flagged newest. Old.bt (201) is deleted, so
    // installs treat it as missing.
    RecordingRepositoryAccess()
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

    // The first match wins. Deleted entries are hidden only when skipDeleted is set: id 201 gives
    // null with it and the entry without it.
    const RRepositoryEntryInfo *FindEntry(int32_t id, bool skipDeleted) override
    {
        for (const RRepositoryEntryInfo &e : entries)
            if (e.id == id && !(skipDeleted && (e.flags & RRepositoryEntryInfo::FlagDeleted)))
                return &e;
        return nullptr;
    }

    // The result is the id of the last entry in list order with the same file name, not the
    // highest id. For example, 101 gives 102 and 201 gives 201 even though it is deleted; an
    // unknown id gives -1.
    int32_t FindLatestVersion(int32_t id) override
    {
        const RRepositoryEntryInfo *entry = FindEntry(id, false);
        if (!entry)
            return -1;
        int32_t latest = -1;
        for (const RRepositoryEntryInfo &e : entries)
            if (e.fileName == entry->fileName)
                latest = e.id;
        return latest;
    }

    // Installs no bytes: moves the list entries that came from an older
    // version of the file to the new id.
    int InstallEntryById(int32_t id, bool overwrite, bool keepSettings, QString *error) override
    {
        // The call is recorded before any refusal, so refused installs show up in calls as well.
        calls << QStringLiteral("InstallEntryById %1 %2 %3").arg(id).arg(overwrite).arg(keepSettings);
        const RRepositoryEntryInfo *entry = FindEntry(id, true);
        // A set installRefusal wins over the missing-id text; a deleted id such as 201 counts as
        // missing.
        if (!installRefusal.isEmpty() || !entry) {
            if (error)
                *error = installRefusal.isEmpty()
                             ? QStringLiteral("Could not locate repository ID '%1'.").arg(id)
                             : installRefusal;
            return -1;
        }
        // With no gConfig nothing is moved, yet the install still reports success.
        if (gConfig) {
            // Only positive ids that are known, deleted ones included, and share the file name
            // move. For example, a template holding 101 moves to 102 when 102 is installed, while
            // ids of 0 or below stay as they are.
            auto moves = [&](int32_t old) {
                const RRepositoryEntryInfo *was = FindEntry(old, false);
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

    bool RunSubmitDialog(int kind, TFormEdit *) override
    {
        // Two lines are recorded for each call, and no check actually runs.
        calls << QStringLiteral("CheckFile %1").arg(kind) << QStringLiteral("SubmitDialog");
        return submitAccepted;
    }
    void Submit(int kind, TFormEdit *) override { calls << QStringLiteral("Submit %1").arg(kind); }
    bool RunDeletionDialog(int kind, const QString &fileName) override
    {
        // The prompt is stored even when the test declines the deletion.
        deletionPrompt = QStringLiteral("Use this form to request deletion of the file '") +
                         fileName + QStringLiteral("' from the repository:");
        calls << QStringLiteral("DeletionDialog %1 %2").arg(kind).arg(fileName);
        return deletionAccepted;
    }
    void RequestDeletion(int kind) override
    {
        calls << QStringLiteral("RequestDeletion %1").arg(kind);
    }
    bool AskRepositoryTerms(int mode) override
    {
        calls << QStringLiteral("AskRepositoryTerms %1").arg(mode);
        return termsAgreed;
    }
    void ShowRepository(int tab, const RRepositoryEntryInfo *entry) override
    {
        // A null entry is recorded as id 0, for example "ShowRepository 1 0".
        calls << QStringLiteral("ShowRepository %1 %2").arg(tab).arg(entry ? entry->id : 0);
    }
    void ShowModificationStatus(TFormEdit *page) override
    {
        // Only the file name part of the page's path is recorded; a null page leaves the text
        // after the space empty.
        calls << QStringLiteral("ShowModificationStatus ") +
                     (page ? ExtractFileName(page->GetFileName()) : QString());
    }
    int PrepareDiff(const QString &fileName) override
    {
        calls << QStringLiteral("PrepareDiff ") + ExtractFileName(fileName);
        return diffResult;
    }
    void ShowDiff() override { calls << QStringLiteral("ShowDiff"); }
    void RevertFile(TFormEdit *page) override
    {
        calls << QStringLiteral("RevertFile ") +
                     (page ? ExtractFileName(page->GetFileName()) : QString());
    }
    bool IsWindowVisible() override { return windowVisible; }
    void RefreshCurrentTab() override { calls << QStringLiteral("RefreshCurrentTab"); }
};
