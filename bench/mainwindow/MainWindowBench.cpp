// Main window: opening a huge file (page made, first screen painted)
// against a small one, and making a page current with many pages open
// against few.
#include "Bench.h"
#include "BenchWidgets.h"

#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/records/RCharSetRecord.h"
#include "document/RFile.h"
#include "editor/REditActions.h"
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"

#include <QFile>
#include <QTemporaryDir>

#include <vector>

namespace {

struct Window
{
    TFormOrvoEdWindow *frame = nullptr;
    TFormOrvoEd *w = nullptr;
    Window()
    {
        orvobench::WidgetApp();
        if (!gConfig)
            CreateSettings();
        if (gConfig->CharSets.Count == 0)
            AppendDefaultCharSets(&gConfig->CharSets);
        if (gConfig->FileInterfaces.GetCount() == 0)
            gConfig->SetDefaultInterfaces(gConfig->FileInterfaces);
        gConfig->TabTitleBar = 0;
        SetNoWarningsMode(true);
        CreateEditorActions(QCoreApplication::instance());
        frame = new TFormOrvoEdWindow;
        w = frame->MainWindow();
        frame->resize(1200, 800);
        frame->show();
        frame->activateWindow();
        QCoreApplication::processEvents();
    }
    ~Window()
    {
        delete frame;
        for (RFile *f : RFile::LiveFiles())
            if (f->Kind() == RFile::KindDocument)
                delete f;
    }
    void CloseAll()
    {
        while (gEditorList && gEditorList->GetCount() > 0)
            w->CloseFile(gEditorList->At<TFormEdit>(gEditorList->GetCount() - 1), false, false, 0);
    }
};

// Bytes this process has read through read() and its kind.
qint64 ReadChars()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = io.readAll().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

QString MakeFile(const QTemporaryDir &dir, const char *name, qint64 size, bool sparse)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    if (sparse) {
        f.resize(size);
    } else {
        QByteArray chunk(1 << 16, '\0');
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char(i * 7);
        for (qint64 done = 0; done < size; done += chunk.size())
            f.write(chunk.constData(), std::min<qint64>(chunk.size(), size - done));
    }
    return path;
}

void OpenAndPaint(Window &win, const QString &path)
{
    QString name = path;
    TFormEdit *page = nullptr;
    win.w->OpenFile(true, name, nullptr, true, 0, false, false, nullptr, -1, -1, -1, -1, true, 0,
                    &page);
    if (page)
        orvobench::Keep(page->grab());
}

int open_huge()
{
    Window win;
    QTemporaryDir dir;
    const QString huge = MakeFile(dir, "huge.bin", qint64(10) << 30, true);
    const QString small = MakeFile(dir, "small.bin", 1 << 20, false);
    qint64 hugeRead = 0;
    auto [ours, base] = orvobench::BestOfPairs(
        [&] {
            const qint64 before = ReadChars();
            OpenAndPaint(win, huge);
            hugeRead = ReadChars() - before;
            win.CloseAll();
        },
        [&] {
            OpenAndPaint(win, small);
            win.CloseAll();
        },
        5);
    orvobench::Report("open_huge", ours * 1e3, base * 1e3, "ms");
    std::printf("BENCH open_huge_read ours=%lldB limit=%dB\n", hugeRead, 256 << 10);
    return hugeRead <= (256 << 10) ? 0 : 1;
}
ORVO_BENCH(open_huge);

static int kRounds = qEnvironmentVariableIntValue("ORVO_BENCH_ROUNDS") > 0 ? qEnvironmentVariableIntValue("ORVO_BENCH_ROUNDS") : 20;

int tab_switch()
{
    Window win;
    auto run = [&](int pages) {
        for (int i = 0; i < pages; ++i)
            win.w->NewFile(0, false);
        std::vector<TFormEdit *> list;
        for (int i = 0; i < gEditorList->GetCount(); ++i)
            list.push_back(gEditorList->At<TFormEdit>(i));
        // Only the switch itself is timed; what it posts (repaints, the
        // platform's activation) is handled between the batches.
        double t = 1e300;
        for (int batch = 0; batch < 5; ++batch) {
            QCoreApplication::processEvents();
            t = std::min(t, orvobench::Time(
            [&] {
                for (int round = 0; round < kRounds; ++round)
                    for (int i = 0; i < 10; ++i)
                        win.w->SetCurrentFile(list[(i * 7 + round) % list.size()], false);
            },
            1));
        }
        win.CloseAll();
        return t;
    };
    const double base = run(20);
    const double ours = run(200);
    orvobench::Report("tab_switch", ours * 1e3 / 200, base * 1e3 / 200, "ms");
    return 0;
}
ORVO_BENCH(tab_switch);

} // namespace
