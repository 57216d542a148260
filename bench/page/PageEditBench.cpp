// Document page editing: one typed byte in a huge page full of find results,
// bookmarks and navigation entries, and copying and pasting a huge
// selection.
#include "Bench.h"
#include "BenchPage.h"
#include "BenchWidgets.h"

#include "base/containers/RQuickList.h"
#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "document/RClipboard.h"
#include "document/RFile.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompile.h"
#include "page/RNavigationHistory.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "search/RFindRanges.h"

#include "editor/REditOrvo.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

struct EditBenchSettings
{
    EditBenchSettings()
    {
        orvobench::WidgetApp();
        if (!gConfig)
            CreateSettings();
        if (gConfig->CharSets.Count == 0)
            AppendDefaultCharSets(&gConfig->CharSets);
    }
};

class BenchClipboard : public RClipboard
{
public:
    int OwnsClipboard(int) override { return 1; }
    QStringList GetFormats() override { return {}; }
};

QString SparseFile(const QTemporaryDir &dir, const char *name, qint64 size)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.resize(size);
    return path;
}

std::unique_ptr<RCompile> ManyBookmarks(qint64 size, int count)
{
    RBookmarkStore store;
    for (int i = 0; i < count; ++i) {
        RBookmarkStore::Variable v;
        v.name = QStringLiteral("b%1").arg(i);
        v.position = size / count * i + 3;
        v.size = 4;
        store.variables.push_back(v);
    }
    char *buffer = nullptr;
    size_t length = 0;
    FILE *out = open_memstream(&buffer, &length);
    store.WriteStore(out, 6);
    std::fclose(out);
    auto compile = std::make_unique<RCompile>();
    FILE *in = fmemopen(buffer, length, "rb");
    compile->ReadStore(in, 6);
    std::fclose(in);
    std::free(buffer);
    return compile;
}

// A hex page that can carry many find results and bookmarks.
struct EditBenchPage : orvobench::BenchPage
{
    std::unique_ptr<RCompile> bookmarks;

    using BenchPage::BenchPage;
    ~EditBenchPage() { page->bookmarkCompile = nullptr; }
    void AddResults(int hits, int marks)
    {
        const qint64 size = doc->Size();
        RFindRanges *find = page->GetFindRanges();
        find->AddFile(0, QStringLiteral("f"), QStringLiteral("x"), size, 0, QString(), 0, 1, 0, 0);
        for (qint64 i = 0; i < hits; ++i)
            find->AddHit(size / hits * i, 2, RColor(-1, 0x00FFFF), nullptr);
        bookmarks = ManyBookmarks(size, marks);
        page->bookmarkCompile = bookmarks.get();
        RBookmarkCompile::Bind(bookmarks.get(), doc.get());
    }
};

// Fills the window's history (256 entries) with jumps spread over both
// pages, half of them behind the middle where the bytes are typed.
bool FillHistory(EditBenchPage &a, EditBenchPage &b)
{
    RNavigationHistory *history = RPageHost::Get()->NavigationHistory();
    history->Clear();
    Rint64 now = 0;
    // Jumps far apart in time each get an entry of their own.
    history->SetClock([&now] { return now; });
    for (int i = 0; i < 256; ++i) {
        EditBenchPage &p = i % 2 ? b : a;
        now += 10000;
        history->Push(p.page.get(), p.doc->Size() / 128 * (i / 2) + 5, 2);
    }
    history->SetClock(nullptr);
    return history->GetCount() == 256;
}

// Hex digits typed in insert mode at the middle of the page, as the
// keyboard types: a key event to the view, which makes the edit.
void TypeDigits(EditBenchPage &p, int count)
{
    REditOrvo *view = p.page->MainView();
    view->SetViewActive(1);
    for (int i = 0; i < count; ++i) {
        p.page->SetCursorPosition(p.doc->Size() / 2, -1);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7"));
        QApplication::sendEvent(view, &press);
    }
}

// Two hex pages typed on in insert mode: `ours` carries what is measured,
// `base` what it is measured against.
struct TypingPages
{
    EditBenchSettings settings;
    QTemporaryDir dir;
    EditBenchPage ours, base;

    TypingPages(qint64 oursSize, qint64 baseSize)
        : ours(SparseFile(dir, "ours.bin", oursSize)), base(SparseFile(dir, "base.bin", baseSize))
    {
        RPageHost::Get()->insertHex = true;
    }

    // Reports the microseconds a digit typed on each page takes, best of
    // three rounds after one to warm up; 1 when a key did not insert.
    int Report(const char *name, int keys)
    {
        const qint64 sizeBefore = base.doc->Size();
        TypeDigits(base, 1);
        if (base.doc->Size() != sizeBefore + 1) {
            std::fprintf(stderr, "the typed keys did not insert\n");
            return 1;
        }
        TypeDigits(ours, keys);
        TypeDigits(base, keys);
        auto [ta, tb] = orvobench::BestOfPairs([&] { TypeDigits(ours, keys); },
                                               [&] { TypeDigits(base, keys); }, 3);
        orvobench::Report(name, ta * 1e6 / keys, tb * 1e6 / keys, "us");
        return 0;
    }
};

// Hex digits typed in insert mode at the middle of the page: every find
// result, bookmark and navigation entry behind the caret moves.
int TypedByteHugeVsSmall()
{
    TypingPages t(qint64(1) << 30, qint64(1) << 20);
    t.ours.AddResults(100000, 1000);
    t.base.AddResults(100000, 1000);
    if (!FillHistory(t.ours, t.base)) {
        std::fprintf(stderr, "the navigation history did not fill\n");
        return 1;
    }
    const int failed = t.Report("page_typed_byte_1gib_vs_1mib", 200);
    RPageHost::Get()->NavigationHistory()->Clear();
    return failed;
}

// A hex digit typed in insert mode at the middle of a 1 MiB page with 10^5
// bookmarks, half of them behind the caret, against the same page with
// none: the document moves them, the page takes their places and repaints
// their colours.
int TypedByte1e5Bookmarks()
{
    TypingPages t(qint64(1) << 20, qint64(1) << 20);
    t.ours.AddResults(1, 100000);
    t.base.AddResults(1, 0);
    return t.Report("page_typed_byte_1e5_bookmarks_vs_none", 50);
}

// Copy of a whole 1 GiB document and its paste at the end share blocks;
// the baseline does the same with 1 MiB.
int CopyPasteHugeVsSmall()
{
    EditBenchSettings settings;
    QTemporaryDir dir;
    BenchClipboard clipboard;
    TFormEdit::SetClipboard(&clipboard);
    RPageHost::Get()->insertHex = true;
    const qint64 hugeSize = qint64(1) << 30;
    EditBenchPage huge(SparseFile(dir, "huge.bin", hugeSize));
    EditBenchPage small(SparseFile(dir, "small.bin", qint64(1) << 20));
    auto copyPaste = [](EditBenchPage &p, qint64 size) {
        p.page->SetSelection(0, size, 0);
        p.page->Copy(-1);
        p.page->SetSelection(0, 0, 0);
        p.page->SetCursorPosition(p.doc->Size(), -1);
        p.page->Paste(-1, 1, 0);
    };
    const qint64 before = orvobench::ResidentKiB() * 1024;
    const double ours = orvobench::Time([&] { copyPaste(huge, hugeSize); }, 1);
    const qint64 extra = orvobench::ResidentKiB() * 1024 - before;
    const double base = orvobench::Time([&] { copyPaste(small, qint64(1) << 20); }, 1);
    // Both pasted a whole copy of themselves.
    if (huge.doc->Size() != 2 * hugeSize || small.doc->Size() != qint64(2) << 20) {
        std::fprintf(stderr, "copy and paste did not double the documents\n");
        return 1;
    }
    orvobench::Report("page_copy_paste_1gib_vs_1mib", ours * 1e3, base * 1e3, "ms");
    // The bar: extra resident memory at most 1/16 of the bytes copied.
    orvobench::Report("page_copy_paste_1gib_extra_memory_vs_sixteenth", double(extra) / 1048576.0,
                      double(hugeSize / 16) / 1048576.0, "MiB");
    TFormEdit::SetClipboard(nullptr);
    return 0;
}

} // namespace

ORVO_BENCH(TypedByteHugeVsSmall);
ORVO_BENCH(CopyPasteHugeVsSmall);
ORVO_BENCH(TypedByte1e5Bookmarks);
