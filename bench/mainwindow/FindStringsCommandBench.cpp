// Search > Find Strings over 256 MiB through the window's command (the
// dialog's Find pressed with its defaults, the results panel refreshed on every
// update the engine sends) against the engine alone on the same document.
#include "Bench.h"
#include "BenchMainWindow.h"

#include "config/RStateBlocks.h"
#include "find/TFormFindStrings.h"
#include "search/RFindRanges.h"
#include "search/RFindStrings.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

// Presses Find in each Find Strings dialog that opens, as a user would.
struct FindPresser
{
    // A 1 ms timer looks for an active modal Find Strings dialog. pressed remembers the dialog
    // already handled, so one opening gets only one click.
    FindPresser()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto *dialog = qobject_cast<TFormFindStrings *>(QApplication::activeModalWidget());
            if (!dialog || dialog == pressed)
                return;
            pressed = dialog;
            // The click is queued with ButtonFind as context, so it runs later from the event loop
            // rather than inside the timer slot.
            QMetaObject::invokeMethod(
                dialog->ButtonFind,
                [this, dialog] {
                    // Cleared before clicking, so a dialog opened again on a later run is pressed
                    // again, even at the same address.
                    pressed = nullptr;
                    dialog->ButtonFind->click();
                },
                Qt::QueuedConnection);
        });
        timer.start(1);
    }
    QTimer timer;
    // A QPointer goes null if the dialog is destroyed.
    QPointer<QDialog> pressed;
};

int find_strings_command()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strings.bin"));
    {
        // Binary noise with a word every few hundred bytes.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        // A 1 MiB block is regenerated and written 256 times, 256 MiB in all.
        QByteArray block(1 << 20, '\0');
        uint32_t seed = 12345;
        for (int mb = 0; mb < 256; ++mb) {
            for (int i = 0; i < block.size(); ++i) {
                // The top byte of a linear congruential sequence serves as noise.
                seed = seed * 1664525u + 1013904223u;
                block[i] = char(seed >> 24);
            }
            // Plants the 13-byte word at gaps of 300 + at % 97: from 0, next 300, then 300 + 9 =
            // 609. The at + 16 bound keeps each copy inside the block.
            for (int at = 0; at + 16 < block.size(); at += 300 + (at % 97))
                memcpy(block.data() + at, "word_and_more", 13);
            f.write(block);
        }
    }
    BenchMainWindow win;
    QString name = path;
    TFormEdit *page = nullptr;
    win.w->OpenFile(true, name, nullptr, false, 0, true, true, nullptr, -1, -1, -1, -1, true, -1,
                    &page, false, true, false);
    if (!page)
        return 1;
    win.w->SetCurrentFile(page, false);
    FindPresser presser;
    // The engine run reuses the dialog's stored choice, so both sides search with the same type,
    // minimum length and null rule.
    const RFindStringsState &choice = TFormOrvoEd::FindStringsChoice();
    Rint64 oursCount = 0, baseCount = 0;
    double ours = 1e300, base = 1e300;
    // Alternating, best of five each: the machine is shared.
    for (int run = 0; run < 5; ++run) {
        // Times the whole command: dialog, press, search and panel refresh. The hit count is read
        // from the page's find ranges.
        ours = std::min(ours, orvobench::Time(
                                  [&] {
                                      win.w->on_ActionSearchFindStrings_triggered();
                                      oursCount = page->GetFindRanges()->GetTotalCount();
                                  },
                                  1));
        // Fresh ranges and engine on each run, scanning the whole document from 0 to its size.
        base = std::min(base, orvobench::Time(
                                  [&] {
                                      RFindRanges ranges;
                                      RFindStrings engine;
                                      std::unique_ptr<uint8_t[]> table(
                                          TFormFindStrings::BuildCharTableFromState());
                                      engine.Find(page->GetFile(), 0, page->GetFile()->Size(),
                                                  choice.stringType, &ranges, table.get(),
                                                  qMax(1, choice.minimumLength), choice.requireNull,
                                                  page->GetEndian(), page->GetCharSetIndex());
                                      baseCount = ranges.GetTotalCount();
                                  },
                                  1));
    }
    orvobench::Report("find_strings_command", ours * 1e3, base * 1e3, "ms");
    std::printf("BENCH find_strings_command_hits ours=%lld base=%lld\n", (long long)oursCount,
                (long long)baseCount);
    std::fflush(stdout);
    win.CloseAll();
    // Passes only when both sides find the same number of strings and the command is within 20% of
    // the engine alone.
    return oursCount == baseCount && ours <= base * 1.2 ? 0 : 1;
}
ORVO_BENCH(find_strings_command);

} // namespace
