// The mini map renders far into a 100 GiB document as fast as at its start,
// and a full render costs little more than fetching its rows' bytes and
// colours from the view.
#include "Bench.h"
#include "BenchFiles.h"
#include "EditorBenchSupport.h"

#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "editor/RMiniMap.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

using editbench::App;
using editbench::BestOfPairs;
using editbench::BytesPage;
using editbench::OpenFile;

constexpr int kRows = 1000;

struct MapSetup
{
    QTemporaryDir dir{orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX")};
    std::unique_ptr<RFile> doc;
    std::unique_ptr<REditOrvo> view;
    std::unique_ptr<RMiniMap> map;
    QImage target{16, kRows, QImage::Format_RGB32};

    bool Open()
    {
        const QString path = dir.filePath(QStringLiteral("sparse.bin"));
        {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || !f.resize(Rint64(100) << 30))
                return false;
        }
        doc = OpenFile(path);
        if (!doc)
            return false;
        view = std::make_unique<REditOrvo>();
        view->resize(800, 600);
        RFile *d = doc.get();
        // Bytes and colours as a page gives them: the document's bytes, no
        // colour of their own.
        new BytesPage(view.get(),
                      [d](Ruint64 pos, int width, uchar *data, int32_t *fore, int32_t *back) {
                          d->ReadBytes(Rint64(pos), width, data);
                          for (int i = 0; fore && i < width; ++i)
                              fore[i] = back[i] = -1;
                      });
        view->SetFileSize(d->Size());
        map = std::make_unique<RMiniMap>();
        map->pixelRatio = 1.0;
        map->SetZoom(1);
        map->resize(16, kRows);
        map->SetEditor(view.get());
        // Every row in one paint: no time box.
        map->SetClock([] { return Rint64(0); });
        map->render(&target); // delivers the pending resize
        return map->visibleRows == kRows;
    }
    // Renders every row of the map with its top at map row `top`.
    void Render(Rint64 top)
    {
        map->SetTopRow(top, 0);
        map->InvalidateAll();
        map->render(&target);
    }
};

int MiniMapRenderFarVsNear()
{
    App();
    MapSetup s;
    if (!s.Open())
        return 1;
    const Rint64 far = (s.doc->Size() + 15) / 16 - kRows;
    const auto [base, ours] = BestOfPairs([&] { s.Render(0); }, [&] { s.Render(far); });
    orvobench::Report("minimap_render_far_vs_near", ours * 1e3, base * 1e3, "ms");
    return 0;
}

int MiniMapRenderVsRowData()
{
    App();
    MapSetup s;
    if (!s.Open())
        return 1;
    std::vector<uint8_t> bytes(16);
    std::vector<int32_t> fore(16), back(16);
    auto rowData = [&] {
        for (int i = 0; i < kRows; ++i)
            s.view->GetRowData(Rint64(i) * 16, 16, bytes.data(), fore.data(), back.data(), 0);
        orvobench::Keep(bytes);
    };
    const auto [base, ours] = BestOfPairs(rowData, [&] { s.Render(0); });
    orvobench::Report("minimap_render_vs_rowdata", ours * 1e3, base * 1e3, "ms");
    return 0;
}

} // namespace

ORVO_BENCH(MiniMapRenderFarVsNear);
ORVO_BENCH(MiniMapRenderVsRowData);
