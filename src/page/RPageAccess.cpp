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
