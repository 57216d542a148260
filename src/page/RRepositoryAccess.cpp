#include "page/RRepositoryAccess.h"

namespace {
RRepositoryAccess *gInstalledRepository = nullptr;

RRepositoryAccess &InertRepository()
{
    static RRepositoryAccess inert;
    return inert;
}
} // namespace

RRepositoryAccess::~RRepositoryAccess() = default;

RRepositoryAccess *RRepositoryAccess::Get()
{
    return gInstalledRepository ? gInstalledRepository : &InertRepository();
}

void RRepositoryAccess::Install(RRepositoryAccess *access)
{
    gInstalledRepository = access;
}

const RRepositoryEntryInfo *RRepositoryAccess::FindEntry(int32_t, bool)
{
    return nullptr;
}

int32_t RRepositoryAccess::FindLatestVersion(int32_t)
{
    return -1;
}

int RRepositoryAccess::InstallEntryById(int32_t id, bool, bool, QString *error)
{
    if (error)
        *error = QStringLiteral("Could not locate repository ID '%1'.").arg(id);
    return -1;
}

bool RRepositoryAccess::RunSubmitDialog(int, TFormEdit *)
{
    return false;
}

void RRepositoryAccess::Submit(int, TFormEdit *) {}

bool RRepositoryAccess::RunDeletionDialog(int, const QString &)
{
    return false;
}

void RRepositoryAccess::RequestDeletion(int) {}

bool RRepositoryAccess::AskRepositoryTerms(int)
{
    return false;
}

void RRepositoryAccess::ShowRepository(int, const RRepositoryEntryInfo *) {}

void RRepositoryAccess::ShowModificationStatus(TFormEdit *) {}

int RRepositoryAccess::PrepareDiff(const QString &)
{
    return -1;
}

void RRepositoryAccess::ShowDiff() {}

void RRepositoryAccess::RevertFile(TFormEdit *) {}

bool RRepositoryAccess::IsWindowVisible()
{
    return false;
}

void RRepositoryAccess::RefreshCurrentTab() {}
