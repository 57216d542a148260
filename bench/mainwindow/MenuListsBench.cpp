// Generated menus: rebuilding the View-menu lists with large settings lists
// against ten times the small ones, and a tab switch (tick marks only) with
// the large lists against the small ones.
#include "Bench.h"
#include "BenchMainWindow.h"

#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RSyntax.h"
#include "document/RCharSet.h"
#include "mainwindow/TFormOrvoEd.h"
#include "page/TFormEdit.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace {

// Brings the character sets, syntaxes and Syntax templates of the settings
// to the given sizes (the built-in character sets stay first).
void SetListSizes(int charSets, int syntaxes, int templates)
{
    RConfig *c = gConfig;
    static int nextId = 5000;
    while (c->CharSets.GetCount() < charSets) {
        const int n = c->CharSets.GetCount();
        auto *set = new RCharSet(nextId++, QStringLiteral("Set &%1").arg(n),
                                 QStringLiteral("ISO-8859-1"), QString(), n % 3, 0, 0);
        // A few recently used ones for the recent run.
        set->recentOrder = n % 50 == 0 ? n / 50 + 1 : 0;
        c->CharSets.Append(set);
    }
    while (c->CharSets.GetCount() > charSets) {
        auto *set = c->CharSets.At<RCharSet>(c->CharSets.GetCount() - 1);
        c->CharSets.Delete(c->CharSets.GetCount() - 1);
        delete set;
    }
    FreeCharSetCache();
    for (int i = 0; i < c->Syntaxes.GetCount(); ++i)
        delete c->Syntaxes.At<RSyntax>(i);
    c->Syntaxes.Clear();
    for (int i = 0; i < syntaxes; ++i) {
        auto *s = new RSyntax;
        s->MenuText = QStringLiteral("Syntax %1").arg(i);
        s->Id = 2000 + i;
        s->KeepOnTop = i < 3;
        s->LegacyKind = i % 10 == 0 ? i / 10 + 1 : 0;
        c->Syntaxes.Append(s);
    }
    for (int i = 0; i < c->Templates.GetCount(); ++i)
        delete c->Templates.At<RTemplateEntry>(i);
    c->Templates.Clear();
    for (int i = 0; i < templates; ++i) {
        auto *t = new RTemplateEntry;
        t->name = QStringLiteral("Template %1").arg(i);
        t->category = QStringLiteral("Syntax");
        t->fileName = QStringLiteral("/tmp/template%1.bt").arg(i);
        c->Templates.Append(t);
    }
}

// Rebuilds with the given list sizes: the first fill makes the actions,
// the timed ones reuse them.
double TimeRebuilds(BenchMainWindow &win, int rounds)
{
    win.w->UpdateMenus(true);
    QCoreApplication::processEvents();
    const double t = orvobench::Time(
        [&] {
            for (int i = 0; i < rounds; ++i)
                win.w->UpdateMenus(true);
        },
        1);
    QCoreApplication::processEvents();
    return t;
}

// Small and large batches take turns, so a busy spell of the shared
// machine falls on both; the best batch of each counts.
template<typename F> void Alternate(F &&timeOne, double &small, double &large)
{
    small = large = 1e300;
    for (int batch = 0; batch < 7; ++batch) {
        SetListSizes(50, 30, 20);
        small = std::min(small, timeOne());
        SetListSizes(500, 300, 200);
        large = std::min(large, timeOne());
    }
}

// The large lists really are in the menus (a bench over empty menus would
// prove nothing).
bool MenusHoldLargeLists(TFormOrvoEd *w)
{
    const int sets = w->MenuCharSetStandard->actions().size() +
                     w->MenuCharSetInternational->actions().size() +
                     w->MenuCharSetCustom->actions().size();
    const bool ok = sets >= 500 && w->MenuViewSyntaxAll->actions().size() >= 300 &&
                    w->MenuViewSyntaxTemplates->actions().size() >= 200;
    if (!ok)
        std::fprintf(stderr, "menu lists not filled: %d sets\n", sets);
    return ok;
}

double TimeSwitches(BenchMainWindow &win, TFormEdit *a, TFormEdit *b, int rounds)
{
    win.w->UpdateMenus(true);
    QCoreApplication::processEvents();
    const double t = orvobench::Time(
        [&] {
            for (int i = 0; i < rounds; ++i) {
                win.w->SetCurrentFile(a, false);
                win.w->SetCurrentFile(b, false);
            }
        },
        1);
    QCoreApplication::processEvents();
    return t;
}

// Two text pages, so the syntax lists are shown and ticked.
void OpenTwoTextPages(BenchMainWindow &win, TFormEdit **a, TFormEdit **b)
{
    win.w->NewFile(0, false);
    win.w->NewFile(0, false);
    *a = gEditorList->At<TFormEdit>(0);
    *b = gEditorList->At<TFormEdit>(1);
    for (TFormEdit *page : {*a, *b})
        win.w->ChangeFileInterface(page, QStringLiteral("&Text"), false, false);
}

int menu_rebuild()
{
    BenchMainWindow win;
    TFormEdit *a = nullptr, *b = nullptr;
    OpenTwoTextPages(win, &a, &b);
    const int rounds = 20;
    double small, large;
    Alternate([&] { return TimeRebuilds(win, rounds); }, small, large);
    orvobench::Report("menu_rebuild", large * 1e3 / rounds, 10 * small * 1e3 / rounds, "ms");
    const bool ok = MenusHoldLargeLists(win.w);
    win.CloseAll();
    SetListSizes(30, 0, 0);
    return ok ? 0 : 1;
}
ORVO_BENCH(menu_rebuild);

int tab_switch_lists()
{
    BenchMainWindow win;
    TFormEdit *a = nullptr, *b = nullptr;
    OpenTwoTextPages(win, &a, &b);
    const int rounds = 100;
    double small, large;
    Alternate([&] { return TimeSwitches(win, a, b, rounds); }, small, large);
    orvobench::Report("tab_switch_lists", large * 1e3 / (2 * rounds),
                      small * 1e3 / (2 * rounds), "ms");
    const bool ok = MenusHoldLargeLists(win.w);
    win.CloseAll();
    SetListSizes(30, 0, 0);
    return ok ? 0 : 1;
}
ORVO_BENCH(tab_switch_lists);

} // namespace
