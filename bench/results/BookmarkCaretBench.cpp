// Bookmarks: a caret move that carries one caret-following bookmark costs
// the same among 10^5 fixed bookmarks as among 10^2.
#include "Bench.h"
#include "BenchWidgets.h"

#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "lang/interp/RType.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "results/TFormAddBookmark.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Returns the index of the first builtin type whose BaseType is 4, or 0 when none matches; every
// bookmark below is created with that row.
int IntRow()
{
    for (int i = 0; i < BUILTIN_TYPE_COUNT; ++i)
        if (BuiltinTypes[i].BaseType == 4)
            return i;
    return 0;
}

// A shown page over 4 MiB with `fixed` bookmarks spread over it and one
// caret-following bookmark.
struct BookmarkedPage
{
    QTemporaryDir dir;
    std::unique_ptr<RFile> doc;
    std::unique_ptr<RFileInterface> fi = std::make_unique<RFileInterface>();
    std::unique_ptr<TFormEdit> page;
    // 4 << 20 is 4,194,304 bytes, the length the file is resized to and the range the bookmarks
    // and caret spread over.
    Rint64 size = Rint64(4) << 20;

    explicit BookmarkedPage(int fixed)
    {
        const QString path = dir.filePath(QStringLiteral("marks.bin"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.resize(size);
        f.close();
        doc.reset(NewFileObject(RFile::KindDocument, 0));
        doc->Open(path, true);
        fi->id = 1;
        fi->bytesPerLine = 16;
        fi->miniMapShown = 0;
        page = std::make_unique<TFormEdit>();
        page->resize(900, 600);
        page->SetFile(doc.get());
        page->SetInterface(fi.get(), false);
        page->ApplyInterface(false);
        doc->AddView(page.get());
        page->BindDocument();
        RPageHost::Get()->current = page.get();
        TFormAddBookmark *ops = TFormAddBookmark::Get();
        // Requires fixed > 0; with 100 bookmarks step is 41,943 and with 100,000 it is 41, so the
        // last fixed bookmark sits at 99,999 * 41 = 4,099,959, inside the file.
        const Rint64 step = size / fixed;
        // The fixed bookmarks and the caret one are created between BeginBatch and EndBatch, as
        // one batch.
        ops->BeginBatch();
        for (int i = 0; i < fixed; ++i)
            ops->CreateBookmark(page.get(), i * step, QStringLiteral("b%1").arg(i), IntRow(), -1,
                                0, -1, 0x00FF00, 0);
        // The caret-following bookmark starts at offset 0 and differs from the fixed ones in the
        // arguments 4, the colour and the trailing 1.
        ops->CreateBookmark(page.get(), 0, QStringLiteral("caret"), IntRow(), 4, 0, -1, 0xFF, 1);
        ops->EndBatch();
        page->show();
        QApplication::processEvents();
    }
    ~BookmarkedPage()
    {
        // The host is cleared before the page is destroyed, so it never points at a deleted page.
        RPageHost::Get()->current = nullptr;
        page->ClearBookmarks();
        doc->RemoveView(page.get());
        page.reset();
    }
    // Moves the caret through the file; the bookmark follows each move
    // and the view repaints.
    void Moves(int count, bool paint = true)
    {
        TFormAddBookmark *ops = TFormAddBookmark::Get();
        // Static, so every page and every call shares one position: each run resumes where the
        // previous one stopped, for either page.
        static Rint64 at = 0;
        for (int i = 0; i < count; ++i) {
            // Steps 4,099 bytes and wraps below size - 64 = 4,194,240, so the caret never comes
            // within 64 bytes of the end: 0, 4,099, 8,198, and so on.
            at = (at + 4099) % (size - 64);
            page->SetCursorPosition(at, RNavReason::Plain);
            // MoveFloatingBookmarks takes no page, which is why each timed lambda makes its own
            // page current first.
            ops->MoveFloatingBookmarks();
            if (paint)
                QApplication::processEvents();
        }
    }
};

int CaretFollowerAmongManyVsFew()
{
    orvobench::WidgetApp();
    if (!gConfig)
        CreateSettings();
    QTemporaryDir settingsDir;
    // Points the bookmark file into a temporary directory that lives until the function returns.
    gConfig->BookmarkFileName = settingsDir.filePath(QStringLiteral("Bookmarks.1bk"));
    constexpr int kMoves = 200;
    double many = 0, few = 0;
    {
        BookmarkedPage fewPage(100);
        // Both pages stay alive during the pairs, so the current page is switched inside each
        // timed lambda.
        BookmarkedPage manyPage(100000);
        auto [m, f] = orvobench::BestOfPairs(
            [&] {
                RPageHost::Get()->current = manyPage.page.get();
                manyPage.Moves(kMoves);
            },
            [&] {
                RPageHost::Get()->current = fewPage.page.get();
                fewPage.Moves(kMoves);
            });
        many = m;
        few = f;
    }
    // Seconds per run divided by 200 moves and scaled by 1e6 give microseconds per move.
    orvobench::Report("bookmark_caret_move_1e5_vs_1e2", many / kMoves * 1e6, few / kMoves * 1e6,
                      "us");
    // The same moves without the repaints: the bookmark work alone.
    {
        BookmarkedPage fewPage(100);
        BookmarkedPage manyPage(100000);
        auto [m, f] = orvobench::BestOfPairs(
            [&] {
                RPageHost::Get()->current = manyPage.page.get();
                manyPage.Moves(kMoves, false);
            },
            [&] {
                RPageHost::Get()->current = fewPage.page.get();
                fewPage.Moves(kMoves, false);
            });
        QApplication::processEvents();
        orvobench::Report("bookmark_caret_move_unpainted_1e5_vs_1e2", m / kMoves * 1e6,
                          f / kMoves * 1e6, "us");
    }
    return 0;
}

} // namespace

ORVO_BENCH(CaretFollowerAmongManyVsFew);
