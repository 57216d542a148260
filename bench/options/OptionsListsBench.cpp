// Opening and accepting the options dialog with long lists: load, checks
// and write-back must grow with the lists, not faster.
#include "../mainwindow/BenchMainWindow.h"

#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RHighlight.h"
#include "options/TFormOptions.h"

namespace {

void FillOptionLists(RConfig &c, int scale)
{
    // Each of the five lists is set from an empty RList before filling, so the scale-10 call below
    // starts from its own records instead of adding to the scale-1 ones.
    RConfig::CopyExternalTools(c.ExternalTools, RList());
    RConfig::CopyHighlights(c.Highlights, RList());
    RConfig::CopyShortcuts(c.Shortcuts, RList());
    RConfig::CopyScripts(c.Scripts, RList());
    RConfig::CopyTemplates(c.Templates, RList());
    // Counts grow with scale: at scale 1 this makes 20 tools and 20 highlights, 200 shortcuts, and
    // 100 scripts and 100 templates; at scale 10, ten times each.
    for (int i = 0; i < 20 * scale; ++i) {
        auto *p = new RExternalProgram;
        p->name = QStringLiteral("Program%1").arg(i);
        c.ExternalTools.Append(p);
        auto *h = new RHighlight;
        h->name = QStringLiteral("Highlight%1").arg(i);
        // Ids run from 5000 upward, so 5000 to 5019 at scale 1 and 5000 to 5199 at scale 10.
        h->id = 5000 + i;
        c.Highlights.Append(h);
    }
    for (int i = 0; i < 200 * scale; ++i) {
        auto *k = new RShortcutRecord;
        k->command = QStringLiteral("Command%1").arg(i);
        k->kind = i % 10;
        // Keys cycle through 26 letters, so shortcuts repeat keys: i = 0 and i = 26 both get
        // Ctrl+Alt+A. The kind cycles 0 to 9 in the same way.
        k->keys = QStringLiteral("Ctrl+Alt+%1").arg(QChar('A' + i % 26));
        c.Shortcuts.Append(k);
    }
    for (int i = 0; i < 100 * scale; ++i) {
        auto *s = new RScriptRecord;
        s->name = QStringLiteral("Script%1.1sc").arg(i);
        s->category = QStringLiteral("Cat%1").arg(i % 7);
        c.Scripts.Append(s);
        auto *t = new RTemplateEntry;
        t->name = QStringLiteral("Template%1.bt").arg(i);
        c.Templates.Append(t);
    }
}

int options_lists_growth()
{
    BenchMainWindow bw;
    TFormOptions *d = bw.w->OptionsDialog();
    // One round is load, check and write-back. A nonzero ValidateOptions result aborts, so a round
    // that fails its checks is never timed.
    auto round = [d] {
        d->LoadOptions();
        if (d->ValidateOptions() != 0)
            std::abort();
        d->ApplyOptions(0);
    };
    FillOptionLists(*gConfig, 1);
    const double shortTime = orvobench::Time(round, 5);
    FillOptionLists(*gConfig, 10);
    const double longTime = orvobench::Time(round, 5);
    // The long lists are ten times the short ones, so linear growth gives a long time close to ten
    // times the short time, and a ratio near 1.
    orvobench::Report("options_lists_growth", longTime * 1e3, 10 * shortTime * 1e3, "ms");
    return 0;
}
ORVO_BENCH(options_lists_growth);

} // namespace
