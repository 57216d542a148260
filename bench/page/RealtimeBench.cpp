// The realtime colour layer: the first coloured screen of a text page whose
// template defines HighlightLineRealtime, deep in a large file against near
// its start. Both catch up over the same number of lines; the stored line
// states and the line index must keep the depth from mattering.
#include "Bench.h"
#include "BenchWidgets.h"

#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "page/TFormEdit.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// The template colours each 'b' with 0x0000FF and adds one to state on every line it is called
// for, so a line's state depends on every line colored before it.
const char kRealtimeSource[] = R"(
void HighlightLineRealtime(int64 line, wchar_t text[], int fore[], int back[], int count,
                           int &state)
{
    int i;
    for (i = 0; i < count; i++)
        if (text[i] == 'b')
            fore[i] = 0x0000FF;
    state = state + 1;
}
)";

// Seconds of the first coloured screen (60 lines) at a line of a fresh page.
double FirstPaintAt(RFile *doc, RFileInterface *fi, RCompile *program, Rint64 line)
{
    // A fresh page on each call, so each timing is a first coloured screen for that page.
    TFormEdit page;
    page.resize(1200, 800);
    page.SetFile(doc);
    page.SetInterface(fi, false);
    page.ApplyInterface(false);
    doc->AddView(&page);
    page.BindDocument();
    page.SetTemplateResults(program);
    RLineIndex *lines = page.EnsureLineIndex();
    const Rint64 start = lines->GetLineStart(line);
    const Rint64 end = lines->GetLineStart(line + 60);
    std::vector<uchar> bytes(size_t(end - start));
    std::vector<RColor> colors(bytes.size());
    doc->ReadBytes(start, Rint64(bytes.size()), bytes.data());
    // Only ApplyColors is timed, in one run; the byte read and the page set-up are outside it.
    const double seconds = orvobench::Time(
        [&] {
            page.ApplyColors(start, Rint64(bytes.size()), bytes.data(), colors.data());
        },
        1);
    orvobench::Keep(colors);
    // The template results are cleared and the view is removed before the page goes out of scope.
    page.SetTemplateResults(nullptr);
    doc->RemoveView(&page);
    return seconds;
}

int RealtimeFirstPaintDeepVsNear()
{
    orvobench::WidgetApp();
    if (!gConfig)
        CreateSettings();
    if (gConfig->CharSets.Count == 0)
        AppendDefaultCharSets(&gConfig->CharSets);
    // Builtins are installed before the template is compiled.
    InstallLanguageBuiltins();
    QTemporaryDir dir;
    constexpr Rint64 kLines = 5000000;
    const QString data = dir.filePath(QStringLiteral("lines.txt"));
    {
        QFile f(data);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk;
        // The chunk holds 100,000 lines of "abc\n" (400,000 bytes). The loop writes it for i = 0,
        // 100,000, … 5,000,000, which is 51 chunks or 5,100,000 lines, so line kLines - 60 + 60
        // still exists.
        for (int i = 0; i < 100000; ++i)
            chunk += "abc\n";
        for (Rint64 i = 0; i < kLines + 100; i += 100000)
            f.write(chunk);
    }
    const QString source = dir.filePath(QStringLiteral("realtime.bt"));
    {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        f.write(kRealtimeSource);
    }
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    if (doc->Open(data, true) != 0)
        return 1;
    RCompile program;
    if (program.Compile(source, RUN_TEMPLATE, source, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false,
                        0) != 0)
        return 1;
    // The document is set as the program's file before Run, so the template runs against it.
    program.File = doc.get();
    if (program.Run() != 0)
        return 1;
    auto fi = std::make_unique<RFileInterface>();
    fi->id = 1;
    fi->textMode = 1;
    fi->miniMapShown = 0;
    double deep = 1e300, near = 1e300;
    for (int i = 0; i < 3; ++i) {
        deep = std::min(deep, FirstPaintAt(doc.get(), fi.get(), &program, kLines - 60));
        near = std::min(near, FirstPaintAt(doc.get(), fi.get(), &program, 2000));
    }
    orvobench::Report("page_realtime_first_paint_line5e6_vs_line2000", deep * 1e3, near * 1e3,
                      "ms");
    return 0;
}

} // namespace

ORVO_BENCH(RealtimeFirstPaintDeepVsNear);
