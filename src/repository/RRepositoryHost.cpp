/*
 * Gives the repository a single replaceable host for questions about open documents: Get returns
 * the installed host, or a default one whose every answer means that no document is open and whose
 * actions do nothing.
 */
#include "repository/RRepositoryHost.h"

namespace {
RRepositoryHost gHostDefault;
RRepositoryHost *gHostInstalled = nullptr;
} // namespace

RRepositoryHost::~RRepositoryHost() = default;
bool RRepositoryHost::IsOpen(const QString &) { return false; }
bool RRepositoryHost::IsOpenAndModified(const QString &) { return false; }
bool RRepositoryHost::ReadOpenFile(const QString &, QByteArray *) { return false; }
void RRepositoryHost::SuspendFile(const QString &) {}
void RRepositoryHost::ReloadFile(const QString &) {}
void RRepositoryHost::ReapplyPageInterfaces(const QString &) {}
void RRepositoryHost::CloseFileViews(const QString &) {}
void RRepositoryHost::LocateRepositoryIds() {}
// The default never shows a dialog, so it reports -1 as if the user declined.
int RRepositoryHost::RunCompareDialog(const QString &, int32_t, int32_t) { return -1; }
void RRepositoryHost::RunCompare() {}

RRepositoryHost *RRepositoryHost::Get()
{
    // Install is not synchronised, so it is called on the thread that uses Get.
    return gHostInstalled ? gHostInstalled : &gHostDefault;
}

void RRepositoryHost::Install(RRepositoryHost *host)
{
    gHostInstalled = host;
}
