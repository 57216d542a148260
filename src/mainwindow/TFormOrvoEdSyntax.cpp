// The syntax engine's ties to the window: syntax files that are open in a
// page (their unsaved text is what a refresh compiles, and a compile error
// moves the page's caret to it) and the block cache's budget.
#include "mainwindow/TFormOrvoEd.h"

#include "config/RConfig.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"
#include "syntax/RSyntaxParseState.h"
#include "syntax/RSyntaxQuery.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace {

QPointer<TFormOrvoEd> &SyntaxWindow()
{
    static QPointer<TFormOrvoEd> window;
    return window;
}

// Pages belong to the GUI thread; a load on the parse thread reads the file
// from disk instead.
TFormEdit *SyntaxFilePage(const QString &path)
{
    TFormOrvoEd *window = SyntaxWindow().data();
    if (!window || QThread::currentThread() != QCoreApplication::instance()->thread())
        return nullptr;
    return window->FindEditorForFile(path, -1);
}

bool ReadOpenSyntaxFile(const QString &path, QByteArray *bytes)
{
    TFormEdit *page = SyntaxFilePage(path);
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return false;
    bytes->resize(int(doc->Size()));
    return doc->ReadBytes(0, doc->Size(), bytes->data()) == doc->Size();
}

bool LocateInOpenSyntaxFile(const QString &path, Rint64 offset, Rint64 *line, Rint64 *column)
{
    TFormEdit *page = SyntaxFilePage(path);
    if (!page || !page->IsTextMode())
        return false;
    int col = 0;
    if (page->GetLineColumnOfAddress(offset, line, &col) != 1)
        return false;
    *line += 1;
    *column = col + 1;
    page->SetCursorPosition(offset, RNavReason::Plain);
    return true;
}

} // namespace

void TFormOrvoEd::InstallSyntaxEngine(TFormOrvoEd *window)
{
    SyntaxWindow() = window;
    RSyntaxHooks::ReadOpenFile = window ? &ReadOpenSyntaxFile : nullptr;
    RSyntaxHooks::LocateInOpenFile = window ? &LocateInOpenSyntaxFile : nullptr;
    if (window)
        UpdateSyntaxCacheLimit();
}

void TFormOrvoEd::UpdateSyntaxCacheLimit()
{
    RSyntaxBlockCache::Get()->UpdateLimit();
}
