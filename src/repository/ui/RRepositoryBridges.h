#pragma once
// The real repository behind the seams the page and the main window's update
// checks were built against: installed by the main window at start-up.
#include "page/RRepositoryAccess.h"

#include <map>

class QWidget;
class RRepository;

class RRepositoryPageBridge : public RRepositoryAccess
{
public:
    explicit RRepositoryPageBridge(RRepository *repository) : m_repository(repository) {}

    const RRepositoryEntryInfo *FindEntry(int32_t id, bool skipDeleted) override;
    int32_t FindLatestVersion(int32_t id) override;
    // overwrite and keepSettings are the ask-overwrite and ask-merge flags.
    int InstallEntryById(int32_t id, bool overwrite, bool keepSettings, QString *error) override;
    void ShowModificationStatus(TFormEdit *page) override;
    int PrepareDiff(const QString &fileName) override;
    void ShowDiff() override;
    void RevertFile(TFormEdit *page) override;
    void ShowRepository(int tab, const RRepositoryEntryInfo *entry) override;
    bool IsWindowVisible() override;
    void RefreshCurrentTab() override;

    // -- terms, submission and deletion dialogs
    bool RunSubmitDialog(int kind, TFormEdit *page) override;
    void Submit(int kind, TFormEdit *page) override;
    bool RunDeletionDialog(int kind, const QString &fileName) override;
    void RequestDeletion(int kind) override;
    bool AskRepositoryTerms(int mode) override;
    // Parent of the dialogs (the main window's frame); null: the page's window.
    QWidget *dialogParent = nullptr;
    // -- end of terms, submission and deletion dialogs

private:
    RRepository *m_repository;
    // Answers stay valid until the next lookup of the same id.
    std::map<int32_t, RRepositoryEntryInfo> m_infos;
};
