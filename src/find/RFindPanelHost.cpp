/*
 * Gives the panel host's default answers and keeps the installed host: Get returns the host set by
 * Install or, while none is set, a static default whose methods open nothing, cancel export and
 * import, and act on the given page or panel directly.
 */
#include "find/RFindPanelHost.h"

#include "base/RResult.h"
#include "find/TFormOutputFindInFiles.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "search/RFindRanges.h"

namespace {
RFindPanelHost gDefaultFindPanelHost;
RFindPanelHost *gFindPanelHost = nullptr;
} // namespace

RFindPanelHost::~RFindPanelHost() = default;

TFormEdit *RFindPanelHost::OpenFile(const QString &)
{
    return nullptr;
}

void RFindPanelHost::MakeCurrent(TFormEdit *page)
{
    RPageHost::Get()->SetCurrentFile(page);
}

void RFindPanelHost::FocusPage(TFormEdit *page)
{
    if (page)
        page->FocusEditor();
}

void RFindPanelHost::SetPanelTitle(QWidget *panel, const QString &title)
{
    if (panel)
        panel->setWindowTitle(title);
}

void RFindPanelHost::HidePanel(QWidget *panel)
{
    if (panel)
        panel->hide();
}

int RFindPanelHost::ExportViewCSV(const QString &, QAbstractItemView *)
{
    // The default reports a cancelled export.
    return R_CANCELLED;
}

QString RFindPanelHost::GetImportCSVFileName(const QString &)
{
    return QString();
}

void RFindPanelHost::ClearFindInFilesResults()
{
    // Empties result set 0 of the Find in Files panel, when that panel exists, then has every open
    // page drop its find-in-files index.
    if (TFormOutputFindInFiles *panel = TFormOutputFindInFiles::Get()) {
        if (RFindRanges *set = panel->GetResults(0))
            set->Clear();
    }
    for (TFormEdit *page : RPageHost::Get()->OpenPages())
        page->ClearFindInFilesIndex();
}

RFindPanelHost *RFindPanelHost::Get()
{
    return gFindPanelHost ? gFindPanelHost : &gDefaultFindPanelHost;
}

void RFindPanelHost::Install(RFindPanelHost *host)
{
    gFindPanelHost = host;
}
