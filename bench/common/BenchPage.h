#pragma once
// A hex page over a document opened from disk, as the main window makes one:
// 16 bytes a row, no mini map, an undo log.
#include "config/RFileInterface.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"

#include <QString>
#include <memory>

namespace orvobench {

struct BenchPage
{
    std::unique_ptr<RFile> doc;
    std::unique_ptr<RFileInterface> fi;
    std::unique_ptr<TFormEdit> page;

    explicit BenchPage(const QString &path)
    {
        doc.reset(NewFileObject(RFile::KindDocument, 0));
        doc->Open(path, false);
        doc->EnsureUndoLog();
        fi = std::make_unique<RFileInterface>();
        fi->id = 1;
        fi->textMode = 0;
        fi->bytesPerLine = 16;
        fi->miniMapShown = 0;
        page = std::make_unique<TFormEdit>();
        page->resize(1000, 700);
        page->SetFile(doc.get());
        page->SetInterface(fi.get(), false);
        page->ApplyInterface(false);
        doc->AddView(page.get());
        page->BindDocument();
    }
    // A bench that hangs more on the page lets go of it in its own
    // destructor first.
    ~BenchPage()
    {
        doc->RemoveView(page.get());
        page.reset();
    }
    BenchPage(const BenchPage &) = delete;
    BenchPage &operator=(const BenchPage &) = delete;
};

} // namespace orvobench
