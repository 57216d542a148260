#pragma once
// The page side of what the interpreter asks of pages: a page's document,
// its endian and its template colour ranges. The main window installs it
// with RPageServices::Install.
#include "lang/interp/RPageServices.h"

class RPageAccess : public RPageServices
{
public:
    RFile *PageDocument(TFormEdit *page) override;
    int PageEndian(TFormEdit *page) override;
    RRangeList *TemplateColorRanges(TFormEdit *page, bool create) override;
    QList<TFormEdit *> OpenPages() override;
};
