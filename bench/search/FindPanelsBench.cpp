// The find result panels in the real main window: repainting the Find
// Results grid over a million hits against a thousand, and Delete Lines over
// 10^5 matched lines against 10^4 on a tenth of the text.
#include "../mainwindow/BenchMainWindow.h"

#include "document/RLineIndex.h"
#include "find/TFormOutputFind.h"
#include "search/RFindRanges.h"
#include "widgets/RTableView.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using orvobench::Report;

QString FindPanelsBenchFile(QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QString();
    return path;
}

TFormEdit *FindPanelsBenchOpen(BenchMainWindow &win, const QString &path)
{
    QString name = path;
    TFormEdit *page = nullptr;
    win.w->OpenFile(true, name, nullptr, false, 0, false, false, nullptr, -1, -1, -1, -1, true,
                    -1, &page);
    return page;
}

// Hits every `stride` bytes, `size` long, as a find all leaves them.
void FindPanelsBenchFill(TFormEdit *page, Rint64 hits, Rint64 stride, Rint64 size)
{
    RFindRanges *set = page->GetFindRanges();
    set->Clear();
    set->AddFile(0, page->GetFile()->Name(), QStringLiteral("abc"), page->GetFile()->Size(), 1,
                 QString(), 1, 1, 0, 0);
    for (Rint64 i = 0; i < hits; ++i)
        set->AddHit(i * stride, size, RColor(0, 0xFFFF), nullptr);
    set->UpdateIndex();
}

// Seconds of one repaint of the grid scrolled to its middle, best of many.
double FindPanelsBenchRepaint(TFormOutputFind *panel)
{
    panel->RefreshResults();
    RTableView *grid = panel->Grid;
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum() / 2);
    grid->viewport()->repaint(); // the visible hits read their texts once
    return orvobench::Time([grid] { grid->viewport()->repaint(); }, 30);
}

int FindResultGridBench()
{
    QTemporaryDir dir;
    BenchMainWindow win;
    win.w->On_ShowOutput(1);
    // A grid of a few dozen rows, as a user gives it.
    win.w->resizeDocks({win.w->DockOutputFind}, {500}, Qt::Vertical);
    TFormOutputFind *panel = win.w->OutputFindPanel();
    QApplication::processEvents();
    if (!panel || !panel->Grid->isVisible() || panel->Grid->viewport()->height() < 300) {
        std::fprintf(stderr, "result_grid: the Find Results grid does not show (%d %d)\n",
                     panel ? int(panel->Grid->isVisible()) : -1,
                     panel ? panel->Grid->viewport()->height() : -1);
        return 1;
    }
    const Rint64 many = 1000000, few = 1000;
    QByteArray bytes(int(many * 16), 'x');
    for (Rint64 i = 0; i < many; ++i)
        memcpy(bytes.data() + i * 16, "abcd", 4);
    TFormEdit *page = FindPanelsBenchOpen(win, FindPanelsBenchFile(dir, "grid.bin", bytes));
    if (!page)
        return 1;
    double ours = 1e300, base = 1e300;
    for (int round = 0; round < 3; ++round) {
        FindPanelsBenchFill(page, few, 16, 4);
        base = std::min(base, FindPanelsBenchRepaint(panel));
        FindPanelsBenchFill(page, many, 16, 4);
        ours = std::min(ours, FindPanelsBenchRepaint(panel));
    }
    Report("result_grid", ours * 1e3, base * 1e3, "ms");
    win.CloseAll();
    return 0;
}

// Seconds of Delete Lines with matches on every tenth line of a text.
double FindPanelsBenchDeleteLines(BenchMainWindow &win, QTemporaryDir &dir, int lines)
{
    QByteArray text;
    text.reserve(lines * 12);
    for (int i = 0; i < lines; ++i)
        text += i % 10 == 0 ? "abc line..\n" : "plain line\n";
    TFormEdit *page = FindPanelsBenchOpen(
        win, FindPanelsBenchFile(dir, QStringLiteral("del%1.txt").arg(lines), text));
    if (!page || !page->GetLineIndex())
        return -1;
    page->GetLineIndex()->GetLineCount();
    FindPanelsBenchFill(page, lines / 10, 110, 3);
    TFormOutputFind *panel = win.w->OutputFindPanel();
    panel->RefreshResults();
    panel->Grid->setCurrentIndex(panel->Model->index(1, 0));
    const double seconds = orvobench::Time([panel] { panel->DeleteLines(true); }, 1);
    const Rint64 left = page->GetFile()->Size();
    win.CloseAll();
    return left == Rint64(lines - lines / 10) * 11 ? seconds : -1;
}

int FindDeleteLinesBench()
{
    QTemporaryDir dir;
    BenchMainWindow win;
    double ours = 1e300, base = 1e300;
    // Each side runs once per round for a few dozen milliseconds: the best
    // of seven, in alternating order, keeps a busy machine's stalls out.
    for (int round = 0; round < 7; ++round) {
        double b = -1, o = -1;
        if (round % 2 == 0) {
            b = FindPanelsBenchDeleteLines(win, dir, 100000);
            o = FindPanelsBenchDeleteLines(win, dir, 1000000);
        } else {
            o = FindPanelsBenchDeleteLines(win, dir, 1000000);
            b = FindPanelsBenchDeleteLines(win, dir, 100000);
        }
        if (b < 0 || o < 0) {
            std::fprintf(stderr, "delete_lines: wrong result\n");
            return 1;
        }
        base = std::min(base, b);
        ours = std::min(ours, o);
    }
    Report("delete_lines", ours * 1e3, base * 1e3, "ms");
    return 0;
}

} // namespace

ORVO_BENCH(FindResultGridBench);
ORVO_BENCH(FindDeleteLinesBench);
