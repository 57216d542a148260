// The shortcut tree and its conflict check must grow with the number of
// commands and records, not with their product; bursts of colour previews
// must cost one refresh per turn of the event loop.
#include "../mainwindow/BenchMainWindow.h"

#include "config/RNewFileType.h"
#include "options/TFormOptions.h"
#include "syntax/RTheme.h"
#include "widgets/RColorPicker.h"

#include <QAction>
#include <QSet>
#include <QTreeWidgetItemIterator>
#include <memory>
#include <vector>

namespace {

// Distinct key texts that no command of the window uses yet.
QStringList FreeKeyTexts(TFormOrvoEd *w, int count)
{
    // Collects every key already bound to any action in the window, in native text form, so it
    // compares equal to the texts built below.
    QSet<QString> used;
    for (QAction *a : w->findChildren<QAction *>())
        for (const QKeySequence &k : a->shortcuts())
            used.insert(k.toString(QKeySequence::NativeText));
    // There are 71 candidate keys: 26 letters, 10 digits and F1 to F35.
    QList<int> keys;
    for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k)
        keys << k;
    for (int k = Qt::Key_0; k <= Qt::Key_9; ++k)
        keys << k;
    for (int k = Qt::Key_F1; k <= Qt::Key_F35; ++k)
        keys << k;
    QStringList texts;
    // Modifier values 1 to 15 are every nonempty mix of the Ctrl, Alt, Shift and Meta bits; for
    // example, 5 is Ctrl+Shift. That gives at most 15 × 71 = 1065 candidates before used keys are
    // dropped. If fewer are free than asked for, the list comes back shorter.
    for (int mods = 1; mods < 16 && texts.size() < count; ++mods) {
        Qt::KeyboardModifiers m;
        if (mods & 1)
            m |= Qt::ControlModifier;
        if (mods & 2)
            m |= Qt::AltModifier;
        if (mods & 4)
            m |= Qt::ShiftModifier;
        if (mods & 8)
            m |= Qt::MetaModifier;
        for (int k : keys) {
            const QString text =
                QKeySequence(QKeyCombination(m, Qt::Key(k))).toString(QKeySequence::NativeText);
            if (!used.contains(text))
                texts << text;
            if (texts.size() >= count)
                break;
        }
    }
    return texts;
}

int shortcut_conflicts_growth()
{
    BenchMainWindow bw;
    TFormOptions *d = bw.w->OptionsDialog();
    // The keys are all free: a question would mean the walk stopped early.
    TFormOptions::MessageHook = [](int, const QString &, const QStringList &) -> int {
        std::abort();
    };
    gConfig->ShowMsgShortcutConflict = 1;
    const QStringList keys = FreeKeyTexts(bw.w, 1000);
    std::vector<std::unique_ptr<QAction>> actions;
    // Empties the shortcut settings, then adds one record per new action with its own key. The
    // actions are parented to the window, and clearing the vector deletes the previous batch.
    // LoadOptions then reads the new settings into the dialog.
    auto prepare = [&](int n) {
        actions.clear();
        RConfig::CopyShortcuts(gConfig->Shortcuts, RList());
        for (int i = 0; i < n; ++i) {
            auto action = std::make_unique<QAction>(QStringLiteral("Bench %1").arg(i), bw.w);
            action->setObjectName(QStringLiteral("ActionEditBench%1").arg(i));
            auto *r = new RShortcutRecord;
            r->command = action->objectName();
            r->kind = -1;
            r->keys = keys[i % keys.size()];
            gConfig->Shortcuts.Append(r);
            actions.push_back(std::move(action));
        }
        d->LoadOptions();
    };
    // The tree is cleared so each timed round builds it from empty. Any nonzero result from the
    // conflict check aborts.
    auto round = [d] {
        d->TreeHotkeyActions->clear();
        d->BuildActionTree(d->TreeHotkeyActions, d->HotkeyTreeState, 1, 0, 1);
        if (d->CheckShortcutConflicts() != 0)
            std::abort();
    };
    prepare(100);
    const double shortTime = orvobench::Time(round, 5);
    prepare(1000);
    const double longTime = orvobench::Time(round, 5);
    // Ten times as many commands are compared against ten times the short time, so linear growth
    // meets the bar and growth by the product does not.
    orvobench::Report("shortcut_conflicts_growth", longTime * 1e3, 10 * shortTime * 1e3, "ms");
    actions.clear();
    RConfig::CopyShortcuts(gConfig->Shortcuts, RList());
    TFormOptions::MessageHook = nullptr;
    return 0;
}
ORVO_BENCH(shortcut_conflicts_growth);

int colour_preview_burst()
{
    BenchMainWindow bw;
    TFormOptions *d = bw.w->OptionsDialog();
    d->LoadOptions();
    d->SetPage(6);
    RColorPicker *caret = nullptr;
    // Finds the row whose first column reads "Caret" and takes the colour picker shown in its
    // second column. If there is no such row, it aborts.
    for (QTreeWidgetItemIterator it(d->TreeColors); *it && !caret; ++it)
        if ((*it)->text(0) == QLatin1String("Caret"))
            caret = qobject_cast<RColorPicker *>(d->TreeColors->itemWidget(*it, 1));
    if (!caret)
        std::abort();
    int colour = 0;
    auto burst = [&](int previews) {
        return [&, previews] {
            for (int i = 0; i < previews; ++i)
                caret->SetColor(++colour & 0xFFFFFF, true, 0, false);
            QCoreApplication::processEvents();
        };
    };
    const double one = orvobench::Time(burst(1), 5);
    const double hundred = orvobench::Time(burst(100), 5);
    // Compares a burst of a hundred previews with a single one. The two are equal when the burst
    // costs one refresh.
    orvobench::Report("colour_preview_burst", hundred * 1e3, one * 1e3, "ms");
    // Undoes the previewed colours.
    d->RestoreTheme();
    return 0;
}
ORVO_BENCH(colour_preview_burst);

} // namespace
