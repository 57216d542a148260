// The editor view's geometry at any document size: hit tests far into a
// 100 GiB document cost what they cost at its start, and x measurements in a
// huge line cost what they cost in a short one.
#include "Bench.h"
#include "EditorBenchSupport.h"
#include "BenchFiles.h"

#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <algorithm>
#include <memory>
#include <utility>

namespace {

using editbench::App;
using editbench::BestOfPairs;
using editbench::OpenFile;

// Answers the view's byte requests from a document.
void ConnectDocument(REditOrvo *view, RFile *doc)
{
    // The view asks for bytes through its OnGetHexData signal; the lambda fills `data` with
    // `width` bytes read at `pos` and leaves the two colour outputs untouched.
    QObject::connect(view, &REditOrvo::OnGetHexData, view,
                     [doc](Ruint64 pos, int width, uchar *data, int32_t *, int32_t *) {
                         doc->ReadBytes(Rint64(pos), width, data);
                     });
    // The view gets the document size only here, and both benchmarks call UpdateGeometry after
    // this connection.
    view->SetFileSize(doc->Size());
}

int HitTestFarVsNear()
{
    App();
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    const QString path = dir.filePath(QStringLiteral("sparse.bin"));
    // 100 << 30 is 107374182400 bytes (100 GiB); resize sets that length without writing data, so
    // the file reads back as zeros.
    const Rint64 size = Rint64(100) << 30;
    {
        QFile f(path);
        // Fails with 1 when the scratch filesystem cannot give the file that length.
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
            return 1;
    }
    auto doc = OpenFile(path);
    if (!doc)
        return 1;
    REditOrvo view;
    view.resize(1200, 800);
    ConnectDocument(&view, doc.get());
    view.UpdateGeometry();
    view.SetGroupSize(4);

    constexpr int kCalls = 1000000;
    auto run = [&](Rint64 top) {
        view.SetTopRow(top, 0);
        Rint64 sum = 0;
        [&] {
            Rint64 address = 0;
            int digit = 0, area = 0;
            const int w = view.width(), h = view.height();
            for (int i = 0; i < kCalls; ++i) {
                // The prime multipliers spread the points over the 1200 x 800 view: i = 1 gives x
                // = 7919 % 1200 = 719 and y = 104729 % 800 = 729.
                const int x = int((Rint64(i) * 7919) % w);
                const int y = int((Rint64(i) * 104729) % h);
                if (view.HitTest(x, y, &address, &digit, &area))
                    sum += address + digit + area;
            }
            // The summed outputs go to Keep so the hit tests' results are used.
            orvobench::Keep(sum);
        }();
    };
    // The last top row at which a full screen of rows still fits, the far end of the document.
    const Rint64 far = view.hexRowCount - view.visibleRows;
    // The first lambda (top row 0) gives the base time and the second (far end) ours; both are
    // reported in milliseconds.
    const auto [base, ours] = BestOfPairs([&] { run(0); }, [&] { run(far); });
    orvobench::Report("view_hittest_far_vs_near", ours * 1e3, base * 1e3, "ms");
    return 0;
}

int TextXLongLineVsShort()
{
    App();
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    auto makeLine = [&](const QString &name, Rint64 length) -> QString {
        const QString path = dir.filePath(name);
        QFile f(path);
        // An empty path marks failure and is checked once both files are written.
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        const QByteArray block(1 << 20, 'a');
        // Writes the 1 MiB block whole until less than a block remains: 64 MiB takes 64 full
        // writes, and 200 bytes takes one write of 200.
        for (Rint64 left = length; left > 0; left -= block.size())
            f.write(block.constData(), qint64(std::min<Rint64>(left, block.size())));
        f.write("\n", 1);
        return path;
    };
    const QString longPath = makeLine(QStringLiteral("long.txt"), Rint64(64) << 20);
    const QString shortPath = makeLine(QStringLiteral("short.txt"), 200);
    if (longPath.isEmpty() || shortPath.isEmpty())
        return 1;

    constexpr int kCalls = 10000;
    struct Setup
    {
        std::unique_ptr<RFile> doc;
        std::unique_ptr<RLineIndex> index;
        std::unique_ptr<REditOrvo> view;
        // Runs before any member is destroyed, so the view drops the index while both exist; the
        // members then go in reverse order: view, index, doc.
        ~Setup()
        {
            if (view)
                view->SetLineIndex(nullptr);
        }
    };
    auto setUp = [&](const QString &path, Setup &s) {
        s.doc = OpenFile(path);
        if (!s.doc)
            return false;
        s.index = std::make_unique<RLineIndex>(s.doc.get(), 1, 0, 0);
        // The whole document is scanned for line feeds before the view is given the index.
        s.index->ScanLinefeeds(0, s.doc->Size());
        s.view = std::make_unique<REditOrvo>();
        s.view->resize(1200, 800);
        ConnectDocument(s.view.get(), s.doc.get());
        s.view->SetLineIndex(s.index.get());
        s.view->SetTextMode(1);
        s.view->UpdateGeometry();
        return true;
    };
    Setup shortLine, longLine;
    if (!setUp(shortPath, shortLine) || !setUp(longPath, longLine))
        return 1;
    auto run = [&](REditOrvo *view) {
        Rint64 sum = 0, address = 0;
        for (int i = 0; i < kCalls; ++i)
            if (view->TextXToAddress(600, 0, 0, &address))
                sum += address;
        orvobench::Keep(sum);
    };
    const auto [base, ours] =
        BestOfPairs([&] { run(shortLine.view.get()); }, [&] { run(longLine.view.get()); });
    orvobench::Report("view_textx_longline_vs_short", ours * 1e3, base * 1e3, "ms");
    return 0;
}

} // namespace

ORVO_BENCH(HitTestFarVsNear);
ORVO_BENCH(TextXLongLineVsShort);
