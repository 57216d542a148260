// The Format menu's bulk commands on a page: Trim Trailing Whitespace of
// 1,000,000 lines (60 MB) against sed, and Uppercase of 1 GiB against tr,
// with the extra peak memory of the case change against 64 MiB.
#include "Bench.h"
#include "BenchFiles.h"
#include "BenchWidgets.h"

#include "base/text/RCharSetIds.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "tools/RFormatCommands.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A document opened from a file and shown in a TFormEdit set up through fi with fixed values:
// ANSI, 16 bytes per line, no word wrap or minimap.
struct FormatBenchPage
{
    std::unique_ptr<RFile> doc;
    RFileInterface fi;
    std::unique_ptr<TFormEdit> page;

    FormatBenchPage(const QString &path, bool text)
    {
        doc.reset(NewFileObject(RFile::KindDocument, 0));
        // A file that fails to open ends the process.
        if (doc->Open(path, false) != 0)
            std::exit(1);
        fi.id = 1;
        // The text flag chooses text mode; otherwise the page shows bytes.
        fi.textMode = text ? 1 : 0;
        fi.charSet = CHARSET_ANSI;
        fi.bytesPerLine = 16;
        fi.groupSize = 1;
        fi.wordWrapMode = 0;
        fi.miniMapShown = 0;
        page = std::make_unique<TFormEdit>();
        page->resize(800, 400);
        page->SetFile(doc.get());
        page->SetInterface(&fi, false);
        page->SetCharSetIndex(CHARSET_ANSI, true);
        page->ApplyInterface(false);
        doc->AddView(page.get());
        page->BindDocument();
    }
    ~FormatBenchPage()
    {
        // The page goes first, then the document; fi, whose address the page was given, is
        // destroyed after both.
        page.reset();
        doc.reset();
    }
};

// Writes size bytes by repeating a block of numbered lines of just over 1 MiB; with trailing set,
// each line ends in two spaces and a tab before the newline.
bool FormatWrite(const QString &path, qint64 size, bool trailing)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block;
    for (int i = 0; block.size() < (1 << 20); ++i) {
        QByteArray line = "the quick brown fox jumps over the lazy dog line " +
                          QByteArray::number(i % 100000).rightJustified(5, '0');
        if (trailing)
            line += "  \t";
        block += line + '\n';
    }
    for (qint64 done = 0; done < size;) {
        // The last write is clipped to the size, so the file may end inside a line.
        const qint64 n = std::min<qint64>(size - done, block.size());
        if (f.write(block.constData(), n) != n)
            return false;
        done += n;
    }
    return true;
}

int FormatBench()
{
    orvobench::WidgetApp();
    RProgress::CreateAll();
    // A static RConfig outlives every page made here and becomes the global configuration; the
    // charset cache is freed after the default charsets are added.
    static RConfig config;
    gConfig = &config;
    if (config.CharSets.Count == 0)
        AppendDefaultCharSets(&config.CharSets);
    FreeCharSetCache();
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));

    // ---- Trim of 1,000,000 lines
    const QString lines = dir.path() + QStringLiteral("/lines.txt");
    // 60 bytes a line.
    if (!FormatWrite(lines, 60000000, true))
        return 1;
    double tTrim = 1e300;
    for (int run = 0; run < 2; ++run) {
        // Each run opens a fresh page and rescans its lines outside the timed part, so only
        // TrimTrailingWhitespace is measured; the best of two runs is kept.
        FormatBenchPage p(lines, true);
        p.page->RescanLines();
        const auto t0 = orvobench::Clock::now();
        TrimTrailingWhitespace(p.page.get());
        tTrim = std::min(tTrim,
                         std::chrono::duration<double>(orvobench::Clock::now() - t0).count());
    }
    // sed -E deletes runs of spaces and tabs at each line end, writing to sed.txt.
    const QString sed = QStringLiteral("sed -E 's/[ \\t]+$//' '%1' > '%2'")
                            .arg(lines, dir.path() + QStringLiteral("/sed.txt"));
    const double tSed = orvobench::Time(
        [&] {
            if (std::system(sed.toLocal8Bit().constData()) != 0)
                std::exit(1);
        },
        2);
    orvobench::Report("format_trim_1M_lines", tTrim, tSed, "s");

    // ---- Uppercase of 1 GiB
    const QString big = dir.path() + QStringLiteral("/big.txt");
    const qint64 gib = qint64(1) << 30;
    if (!FormatWrite(big, gib, false))
        return 1;
    double tCase = 1e300, extra = 0;
    {
        FormatBenchPage p(big, false);
        p.page->SetSelection(0, gib, 0);
        // The peak is reset and read just before the case change, so extra is only how much the
        // peak grew during it.
        orvobench::ResetPeakResident();
        const double before = orvobench::PeakResidentKiB() / 1024.0;
        const auto t0 = orvobench::Clock::now();
        // A non-zero result from ChangeCase fails the benchmark.
        if (ChangeCase(p.page.get(), 0) != 0)
            return 1;
        tCase = std::chrono::duration<double>(orvobench::Clock::now() - t0).count();
        extra = orvobench::PeakResidentKiB() / 1024.0 - before;
    }
    // The page and document are gone before tr runs, so tr does not share the machine with them.
    const QString tr = QStringLiteral("tr a-z A-Z < '%1' > '%2'")
                           .arg(big, dir.path() + QStringLiteral("/tr.txt"));
    const double tTr = orvobench::Time(
        [&] {
            if (std::system(tr.toLocal8Bit().constData()) != 0)
                std::exit(1);
        },
        1);
    orvobench::Report("format_case_1GiB", tCase, tTr, "s");
    // The growth of peak memory is reported against 64 MiB.
    orvobench::Report("format_case_1GiB_rss", extra, 64.0, "MiB");
    return 0;
}

} // namespace

ORVO_BENCH(FormatBench);
