/*
 * Default browser host, used until the main window installs its own. Every request appends a line
 * with its name and arguments to calls. The update and settings requests also act on gRepository
 * and gConfig. Get returns the installed host if there is one, else a single function-local
 * default that lasts for the whole run.
 */
#include "repository/ui/RRepositoryBrowserHost.h"

#include "config/RConfig.h"
#include "page/RPageHost.h"
#include "repository/RRepository.h"

namespace {
// Not owned. Set by Install and cleared again by Install(nullptr).
RRepositoryBrowserHost *gInstalled = nullptr;
}

RRepositoryBrowserHost::~RRepositoryBrowserHost() = default;

QWidget *RRepositoryBrowserHost::Frame()
{
    return nullptr;
}

void RRepositoryBrowserHost::ShowRepository(int tab, int32_t entryId)
{
    calls << QStringLiteral("ShowRepository %1 %2").arg(tab).arg(entryId);
}

void RRepositoryBrowserHost::OpenRepositoryFile(const QString &path)
{
    calls << QStringLiteral("OpenRepositoryFile ") + path;
}

void RRepositoryBrowserHost::ShowInstalledInformation(bool script, const QString &path)
{
    calls << QStringLiteral("ShowInstalledInformation %1 ").arg(script ? 17 : 18) + path;
}

int RRepositoryBrowserHost::CheckRepositoryUpdate(int force)
{
    calls << QStringLiteral("CheckRepositoryUpdate %1").arg(force);
    // Returns -1 without a repository client, and the config is left untouched.
    if (!gRepository)
        return -1;
    // The newest record id is saved as the last revision before the server update.
    // UpdateRepositoryNewItems later counts the records above this mark.
    if (gConfig)
        gConfig->RepositoryLastRevision = gRepository->GetNewestRecordId();
    return gRepository->UpdateFromServer(force != 0);
}

int RRepositoryBrowserHost::UpdateRepositoryNewItems()
{
    calls << QStringLiteral("UpdateRepositoryNewItems");
    // The pending flag is cleared before counting, so each pending batch is counted once, even
    // when no newer record turns up.
    if (!gConfig || !gRepository || !gConfig->RepositoryNewItemsPending)
        return 0;
    gConfig->RepositoryNewItemsPending = 0;
    const int seen = gConfig->RepositoryLastRevision;
    const int newest = gRepository->GetNewestRecordId();
    if (newest <= seen)
        return 0;
    int count = 0;
    // Walks back from the last entry while ids exceed the saved mark, so entries must be in
    // ascending id order. Example: mark 100 with entries …, 99, 101, 102 gives 2.
    for (int i = gRepository->GetNumEntries() - 1; i >= 0 && gRepository->GetEntry(i)->id > seen;
         --i)
        ++count;
    // With mark 100 and newest 102, the previous revision becomes 100 and the last revision 102.
    gConfig->RepositoryPreviousRevision = seen;
    gConfig->RepositoryLastRevision = newest;
    return count;
}

void RRepositoryBrowserHost::UpdateTemplateMenu(bool rebuild)
{
    calls << QStringLiteral("UpdateTemplateMenu %1").arg(rebuild ? 1 : 0);
}

void RRepositoryBrowserHost::UpdateScriptMenu(bool rebuild)
{
    calls << QStringLiteral("UpdateScriptMenu %1").arg(rebuild ? 1 : 0);
}

void RRepositoryBrowserHost::WriteSettings()
{
    calls << QStringLiteral("WriteSettings");
    if (gConfig)
        gConfig->Write();
}

void RRepositoryBrowserHost::ShowHelpTopic(const QString &topic)
{
    calls << QStringLiteral("ShowHelpTopic ") + topic;
    // Besides being recorded, the topic is passed on to the page host.
    RPageHost::Get()->ShowHelpTopic(topic);
}

RRepositoryBrowserHost *RRepositoryBrowserHost::Get()
{
    // Built on the first Get and never replaced; Install only takes precedence over it.
    static RRepositoryBrowserHost recording;
    return gInstalled ? gInstalled : &recording;
}

void RRepositoryBrowserHost::Install(RRepositoryBrowserHost *host)
{
    gInstalled = host;
}
