// Painting a full 1920x1080 screen of the editor view: far into a 100 GiB
// document against its start, against one fill and one drawText per row,
// text lines against drawText, huge lines against short ones, and how many
// rows a one-row scroll paints.
#include "Bench.h"
#include "EditorBenchSupport.h"
#include "BenchFiles.h"

#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using editbench::App;
using editbench::BestOfPairs;
using editbench::BytesPage;
using editbench::OpenFile;

constexpr int kWidth = 1920, kHeight = 1080;

// The colour pairs a page gives, changing every `step` bytes.
const int32_t kFore[4] = {0x000000, 0x800000, 0x008000, 0x000080};
const int32_t kBack[4] = {-1, 0xF0FFF0, 0xFFF0F0, 0xF0F0FF};

// Answers the view's requests from a document with colour pairs, and counts
// the rows painted (the requests with colours).
struct BenchPage
{
    RFile *doc = nullptr;
    int step = 8;
    // Text pages colour by word: the pair changes at every space.
    bool byWord = false;
    int rows = 0;

    void Connect(REditOrvo *view)
    {
        new BytesPage(view, [this](Ruint64 pos, int width, uchar *data, int32_t *fore,
                                   int32_t *back) { Answer(pos, width, data, fore, back); });
        view->SetFileSize(doc->Size());
    }
    void Answer(Ruint64 pos, int width, uchar *data, int32_t *fore, int32_t *back)
    {
        doc->ReadBytes(Rint64(pos), width, data);
        if (!fore || !back)
            return;
        ++rows;
        int pair = byWord ? 0 : int((pos / Ruint64(step)) & 3);
        for (int i = 0; i < width; ++i) {
            if (byWord) {
                if (data[i] == ' ')
                    pair = (pair + 1) & 3;
            } else {
                pair = int(((pos + Ruint64(i)) / Ruint64(step)) & 3);
            }
            fore[i] = kFore[pair];
            back[i] = kBack[pair];
        }
    }
};

// The view's screen rendered into an image, as a paint of the whole widget.
void Render(REditOrvo &view, QImage &image)
{
    view.render(&image);
}

struct HexScreen
{
    QTemporaryDir dir{orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX")};
    std::unique_ptr<RFile> doc;
    REditOrvo view;
    BenchPage page;

    bool Open()
    {
        const QString path = dir.filePath(QStringLiteral("sparse.bin"));
        QFile f(path);
        const Rint64 size = Rint64(100) << 30;
        if (!f.open(QIODevice::WriteOnly) || !f.resize(size))
            return false;
        // Words at the start and at the end, the rest a hole.
        QByteArray text;
        while (text.size() < 4096)
            text += "The quick brown fox jumps over the lazy dog. 0123456789 ";
        f.seek(0);
        f.write(text.left(4096));
        f.seek(size - 4096);
        f.write(text.left(4096));
        f.close();
        doc = OpenFile(path);
        if (!doc)
            return false;
        view.resize(kWidth, kHeight);
        page.doc = doc.get();
        page.Connect(&view);
        view.UpdateGeometry();
        view.SetGroupSize(4);
        view.SetBytesPerLine(32);
        return true;
    }
    // A three-row selection on screen.
    void SelectOnScreen()
    {
        view.selectionStart = (view.topLine + 4) * 32 + 5;
        view.selectionLength = 3 * 32;
    }
};

int PaintFarVsNear()
{
    App();
    HexScreen s;
    if (!s.Open())
        return 1;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    auto at = [&](Rint64 top) {
        s.view.SetTopRow(top, 0);
        s.SelectOnScreen();
        for (int i = 0; i < 10; ++i)
            Render(s.view, image);
    };
    const Rint64 last = s.view.hexRowCount - s.view.visibleRows;
    const auto [base, ours] = BestOfPairs([&] { at(0); }, [&] { at(last); });
    orvobench::Report("view_paint_far_vs_near", ours * 100, base * 100, "ms");
    return 0;
}

// The text of a hex row as one string: address, digits with group spaces,
// characters.
QString RowText(RFile *doc, Rint64 row)
{
    uint8_t b[32];
    doc->ReadBytes(row * 32, 32, b);
    QString s = QString::asprintf("%08llX ", static_cast<unsigned long long>(row * 32));
    for (int i = 0; i < 32; ++i) {
        s += QString::asprintf("%02X", b[i]);
        if (i % 4 == 3)
            s += QLatin1Char(' ');
    }
    s += QLatin1Char(' ');
    for (int i = 0; i < 32; ++i)
        s += b[i] >= 32 && b[i] < 127 ? QChar(b[i]) : QChar(u'.');
    return s;
}

// One fill and one drawText per row of the given texts.
void DrawTextRows(QImage &image, const QFont &font, const std::vector<QString> &rows, int rowHeight)
{
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    int y = 0;
    for (const QString &text : rows) {
        p.fillRect(QRect(0, y, kWidth, rowHeight), QColor(0xF5, 0xF5, 0xFD));
        p.drawText(QPointF(2, y + rowHeight - 4), text);
        y += rowHeight;
    }
}

int PaintHexVsDrawText()
{
    App();
    HexScreen s;
    if (!s.Open())
        return 1;
    s.view.SetTopRow(0, 0);
    s.SelectOnScreen();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    std::vector<QString> rows;
    for (Rint64 r = 0; r <= s.view.visibleRows; ++r)
        rows.push_back(RowText(s.doc.get(), r));
    const auto [base, ours] = BestOfPairs(
        [&] {
            for (int i = 0; i < 10; ++i)
                DrawTextRows(image, s.view.font(), rows, s.view.rowHeight);
        },
        [&] {
            for (int i = 0; i < 10; ++i)
                Render(s.view, image);
        });
    orvobench::Report("view_paint_hex_vs_drawtext", ours * 100, base * 100, "ms");
    return 0;
}

struct TextScreen
{
    std::unique_ptr<RFile> doc;
    std::unique_ptr<RLineIndex> index;
    std::unique_ptr<REditOrvo> view;
    BenchPage page;

    bool Open(const QString &path)
    {
        doc = OpenFile(path);
        if (!doc)
            return false;
        index = std::make_unique<RLineIndex>(doc.get(), 1, 0, 0);
        index->ScanLinefeeds(0, doc->Size());
        view = std::make_unique<REditOrvo>();
        view->resize(kWidth, kHeight);
        page.doc = doc.get();
        page.byWord = true;
        page.Connect(view.get());
        view->SetLineIndex(index.get());
        view->SetTextMode(1);
        view->UpdateGeometry();
        view->selectionStart = 5 * 121 + 7;
        view->selectionLength = 3 * 121;
        return true;
    }
    ~TextScreen()
    {
        if (view)
            view->SetLineIndex(nullptr);
    }
};

// 120 characters of words.
QByteArray WordLine()
{
    static const char *const words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta",
                                        "eta", "theta", "iota", "kappa", "lambda", "mu"};
    QByteArray line;
    for (int i = 0; line.size() < 120; ++i) {
        line += words[i % 12];
        line += ' ';
    }
    return line.left(120);
}

int PaintTextAndLongLines()
{
    App();
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    const QByteArray line = WordLine();
    const QString shortPath =
        editbench::WriteLines(dir, QStringLiteral("short.txt"), line, 200, 120);
    const QString longPath =
        editbench::WriteLines(dir, QStringLiteral("long.txt"), line, 60, Rint64(1) << 20);
    if (shortPath.isEmpty() || longPath.isEmpty())
        return 1;
    TextScreen shortScreen, longScreen;
    if (!shortScreen.Open(shortPath) || !longScreen.Open(longPath))
        return 1;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);

    // Against one drawText per row of the row's whole text.
    std::vector<QString> rows;
    for (Rint64 r = 0; r <= shortScreen.view->visibleRows; ++r)
        rows.push_back(QString::fromLatin1(line));
    const auto [base, ours] = BestOfPairs(
        [&] {
            for (int i = 0; i < 10; ++i)
                DrawTextRows(image, shortScreen.view->font(), rows, shortScreen.view->rowHeight);
        },
        [&] {
            for (int i = 0; i < 10; ++i)
                Render(*shortScreen.view, image);
        });
    orvobench::Report("view_paint_text_vs_drawtext", ours * 100, base * 100, "ms");

    // Lines of 1 MiB against the 120-character screen.
    Render(*longScreen.view, image);
    const auto [shortTime, longTime] = BestOfPairs(
        [&] {
            for (int i = 0; i < 10; ++i)
                Render(*shortScreen.view, image);
        },
        [&] {
            for (int i = 0; i < 10; ++i)
                Render(*longScreen.view, image);
        });
    orvobench::Report("view_paint_longlines_time", longTime * 100, shortTime * 100, "ms");
    // The long lines fill the width, the short ones half of it: the same
    // figures per character on screen.
    const REditOrvo &lv = *longScreen.view;
    const double screenRows = double(lv.visibleRows + 1);
    const double longChars = screenRows * std::floor((lv.width() - lv.addressAreaWidth -
                                                      lv.textLeftMargin) / lv.charWidth);
    orvobench::Report("view_paint_longlines_per_char", longTime * 1e8 / longChars,
                      shortTime * 1e8 / (screenRows * 120), "ns");

    // Its peak memory growth: a fresh screen of the long lines, painted.
    longScreen.view.reset();
    longScreen.index.reset();
    orvobench::ResetPeakResident();
    const long before = orvobench::ResidentKiB();
    {
        TextScreen fresh;
        if (!fresh.Open(longPath))
            return 1;
        for (int i = 0; i < 5; ++i) {
            fresh.view->SetTopRow(Rint64(i) * 10, 0);
            Render(*fresh.view, image);
        }
    }
    const long peak = orvobench::PeakResidentKiB();
    orvobench::Report("view_paint_longlines_mem", double(std::max(peak - before, 0L)) / 1024, 16,
                      "MiB");
    return 0;
}

int ScrollOneRowRows()
{
    App();
    // The shown view's devices go once it has gone.
    struct Drop
    {
        ~Drop() { editbench::DropInputDevices(); }
    } drop;
    HexScreen s;
    if (!s.Open())
        return 1;
    s.view.show();
    QCoreApplication::processEvents();
    s.view.SetTopRow(1000, 0);
    QCoreApplication::processEvents();
    int worst = 0;
    for (int i = 0; i < 20; ++i) {
        s.page.rows = 0;
        s.view.ScrollRows(1);
        QCoreApplication::processEvents();
        worst = std::max(worst, s.page.rows);
    }
    orvobench::Report("view_scroll_one_row_rows", worst, 2, "rows");
    return 0;
}

} // namespace

ORVO_BENCH(PaintFarVsNear);
ORVO_BENCH(PaintHexVsDrawText);
ORVO_BENCH(PaintTextAndLongLines);
ORVO_BENCH(ScrollOneRowRows);
