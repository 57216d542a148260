/*
 * Default search host: it finds open documents by name, gives no pages, project or file interface
 * kinds, and takes the Find Results colour pair from the installed theme. Get returns whichever
 * host Install last placed in a service slot.
 */
#include "search/RFindHost.h"
#include "base/RServiceSlot.h"

#include "base/streams/RThemeColors.h"
#include "document/RFile.h"

#include <atomic>

RFindPage::~RFindPage() = default;

Rint64 RFindPage::GetDataSize() const
{
    RFile *f = GetFile();
    return f ? f->Size() : 0;
}

RFindHost::~RFindHost() = default;

RFile *RFindHost::FindOpenFile(const QString &path)
{
    RFile *found = nullptr;
    // Only the first document-kind file whose name equals the path is kept; later matches with the
    // same name are passed over.
    RFile::ForEachFile([&](RFile *f) {
        if (!found && f->Kind() == RFile::KindDocument && f->Name() == path)
            found = f;
    });
    return found;
}

RFindPage *RFindHost::PageOfFile(RFile *)
{
    return nullptr;
}

RFindPage *RFindHost::PageOfWindow(const void *)
{
    return nullptr;
}

const std::vector<RFindProjectItem> *RFindHost::CurrentProject()
{
    return nullptr;
}

RColor RFindHost::FindColor()
{
    // Find Results pair of the current theme, as stored (no inheriting).
    if (const RThemeColorProvider *theme = InstalledThemeColorProvider())
        return RColor(theme->GetSlotValue(40), theme->GetSlotValue(41));
    return RColor(-1, 0x00FFFF);
}

RFindPage *RFindHost::CurrentPage()
{
    return nullptr;
}

int RFindHost::InterfaceKindForName(const QString &)
{
    return 0;
}

static RServiceSlot<RFindHost> g_findHost;

RFindHost *RFindHost::Get()
{
    return g_findHost.Get();
}

void RFindHost::Install(RFindHost *host)
{
    g_findHost.Install(host);
}
