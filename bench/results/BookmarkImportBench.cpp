// Importing bookmarks from CSV: 10^5 lines against 10^4. Creation is
// batched with one refresh at the end, so the time should grow with the
// lines and no faster.
#include "Bench.h"
#include "BenchWidgets.h"

#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "document/RFile.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Holds a page over a zeroed file and a CSV of count int bookmarks, 8 bytes apart, for that page
// to import.
struct ImportCase
{
    QTemporaryDir dir;
    std::unique_ptr<RFile> doc;
    std::unique_ptr<RFileInterface> fi = std::make_unique<RFileInterface>();
    std::unique_ptr<TFormEdit> page;
    RTemplateView view;
    QString csv;

    explicit ImportCase(int count)
    {
        const QString data = dir.filePath(QStringLiteral("d.bin"));
        QFile f(data);
        f.open(QIODevice::WriteOnly);
        // count * 8 + 8 bytes leave room for the last 4-byte bookmark at (count - 1) * 8; 10,000
        // bookmarks give 80,008 bytes.
        f.resize(Rint64(count) * 8 + 8);
        f.close();
        doc.reset(NewFileObject(RFile::KindDocument, 0));
        doc->Open(data, false);
        fi->id = 1;
        fi->bytesPerLine = 16;
        page = std::make_unique<TFormEdit>();
        page->SetFile(doc.get());
        page->SetInterface(fi.get(), false);
        page->ApplyInterface(false);

        // The panel's export of count int bookmarks, 8 bytes apart.
        csv = dir.filePath(QStringLiteral("marks.csv"));
        QByteArray text = "Name,Value,Start,Size,Type,Color\r\n";
        for (int i = 0; i < count; ++i)
            text += "mark" + QByteArray::number(i) + ",0," + QByteArray::number(Rint64(i) * 8, 16) +
                    "h,4h,int,Fg: Bg:0x00FF00\r\n";
        QFile out(csv);
        out.open(QIODevice::WriteOnly);
        out.write(text);
    }
    ~ImportCase() { page->ClearBookmarks(); }

    double Import(RPageHost &host)
    {
        host.current = page.get();
        // Bookmarks are cleared before each import, so every round imports into an empty page,
        // timed once.
        page->ClearBookmarks();
        const double seconds = orvobench::Time([&] { view.ImportCSV(csv); }, 1);
        host.current = nullptr;
        return seconds;
    }
};

int BookmarkImport()
{
    orvobench::WidgetApp();
    if (!gConfig)
        CreateSettings();
    if (gConfig->CharSets.Count == 0)
        AppendDefaultCharSets(&gConfig->CharSets);
    RPageHost host;
    RPageHost::Install(&host);
    {
        ImportCase big(100000), small(10000);
        double ours = 1e300, base = 1e300;
        // The big and small cases alternate over three rounds, and the fastest of each is kept.
        for (int round = 0; round < 3; ++round) {
            ours = std::min(ours, big.Import(host));
            base = std::min(base, small.Import(host));
        }
        orvobench::Report("bookmark_csv_import_1e5_vs_1e4", ours, base, "s");
        std::printf("status %s\n", host.status.toUtf8().constData());
    }
    // The host is uninstalled only after the block ends, so the cases clear their bookmarks while
    // it is still installed.
    RPageHost::Install(nullptr);
    return 0;
}

} // namespace

ORVO_BENCH(BookmarkImport);
