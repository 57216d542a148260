#include "page/RPageAccess.h"

#include "page/RPageHost.h"
#include "page/TFormEdit.h"

RFile *RPageAccess::PageDocument(TFormEdit *page)
{
    return page ? page->GetFile() : nullptr;
}

int RPageAccess::PageEndian(TFormEdit *page)
{
    return page ? page->GetEndian() : 0;
}

RRangeList *RPageAccess::TemplateColorRanges(TFormEdit *page, bool create)
{
    return page ? page->GetTemplateColors(create) : nullptr;
}

QList<TFormEdit *> RPageAccess::OpenPages()
{
    return RPageHost::Get()->OpenPages();
}

int RPageStateAccess::OpenPageCount()
{
    return int(RPageHost::Get()->OpenPages().size());
}

TFormEdit *RPageStateAccess::CurrentPage()
{
    return RPageHost::Get()->CurrentPage();
}

RFile *RPageStateAccess::PageFile(TFormEdit *page)
{
    return page ? page->GetFile() : nullptr;
}

QString RPageStateAccess::PageFileName(TFormEdit *page)
{
    return page ? page->GetFileName() : QString();
}

Rint64 RPageStateAccess::SavedPosition(TFormEdit *page)
{
    return page ? page->GetScriptPos() : 0;
}

void RPageStateAccess::SetSavedPosition(TFormEdit *page, Rint64 position)
{
    if (page)
        page->SetScriptPos(position);
}

RPageViewState RPageStateAccess::ViewState(TFormEdit *page)
{
    return page ? page->GetViewState() : RPageViewState();
}

void RPageAccess::RememberUndoState(TFormEdit *page)
{
    if (page)
        page->RememberUndoState();
}

void RPageAccess::ReportScriptModifications(TFormEdit *page)
{
    if (page)
        page->ReportScriptModifications(-1);
}
