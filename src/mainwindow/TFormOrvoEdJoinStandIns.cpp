// Stand-ins for operations whose pieces land in parallel: each is removed
// by the piece that builds the real one.
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"

// Stand-in for closing: closes an unmodified page only.
int TFormOrvoEd::CloseFile(REditPage *page, bool unlink, bool ask, int closeMode)
{
    Q_UNUSED(unlink);
    Q_UNUSED(ask);
    Q_UNUSED(closeMode);
    return CloseUnmodifiedPage(page) == 1 ? 1 : -1;
}

// ----


// ----
