#include "page/RPageHost.h"

#include "page/TFormEdit.h"

namespace {
RPageHost gDefaultHost;
RPageHost *gInstalledHost = nullptr;
} // namespace

RPageHost *RPageHost::Get()
{
    return gInstalledHost ? gInstalledHost : &gDefaultHost;
}

void RPageHost::Install(RPageHost *host)
{
    gInstalledHost = host;
}

void RPageHost::SetCurrentFile(TFormEdit *page)
{
    current = page;
    calls << QStringLiteral("SetCurrentFile");
}

TFormEdit *RPageHost::FindEditorForFile(const QString &name)
{
    for (TFormEdit *p : OpenPages())
        if (p && p->GetFileName() == name)
            return p;
    return nullptr;
}

void RPageHost::AddNavigationEntry(TFormEdit *, Rint64 position, int reason)
{
    navigation << position;
    calls << QStringLiteral("AddNavigationEntry %1 %2").arg(position).arg(reason);
}

void RPageHost::ShowStatusMessage(const QString &text)
{
    status = text;
    calls << QStringLiteral("Status ") + text;
}

void RPageHost::ShowStatusWarning(const QString &text)
{
    status = text;
    calls << QStringLiteral("Warning ") + text;
}

void RPageHost::ClearStatusMessage()
{
    status.clear();
    calls << QStringLiteral("ClearStatus");
}

void RPageHost::Notify(const QString &what, TFormEdit *)
{
    calls << what;
}
