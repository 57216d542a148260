#pragma once
// The page side of what the interpreter asks of pages: a page's document,
// its endian and its template colour ranges. The main window installs it
// with RPageServices::Install.
#include "lang/builtins/RStateAccess.h"
#include "lang/interp/RPageServices.h"

class RPageAccess : public RPageServices
{
public:
    RFile *PageDocument(TFormEdit *page) override;
    int PageEndian(TFormEdit *page) override;
    RRangeList *TemplateColorRanges(TFormEdit *page, bool create) override;
    QList<TFormEdit *> OpenPages() override;
    void RememberUndoState(TFormEdit *page) override;
    void ReportScriptModifications(TFormEdit *page) override;
};

// The page side of the state built-ins: documents and names of pages, the
// saved read position and the view state snapshot each page keeps, so a
// run on the worker thread never reads a widget.
class RPageStateAccess : public RStateAccess
{
public:
    int OpenPageCount() override;
    TFormEdit *CurrentPage() override;
    RFile *PageFile(TFormEdit *page) override;
    QString PageFileName(TFormEdit *page) override;
    Rint64 SavedPosition(TFormEdit *page) override;
    void SetSavedPosition(TFormEdit *page, Rint64 position) override;
    RPageViewState ViewState(TFormEdit *page) override;
};
