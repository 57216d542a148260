// Editing keys at any document size: caret jumps and selections far into a
// 100 GiB document cost what they cost in 1 MiB, and word moves in the
// middle of a 64 MiB line cost what they cost in a short one.
#include "Bench.h"
#include "BenchFiles.h"
#include "EditorBenchSupport.h"

#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditActions.h"
#include "editor/REditOrvo.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

namespace {

using editbench::App;
using editbench::BestOfPairs;

struct KeyView : editbench::FileView
{
    // Hides FileView::Open; the view exists only once the base Open succeeds, so activating it and
    // turning off scroll animation must follow it.
    bool Open(const QString &path, bool text)
    {
        if (!FileView::Open(path, text))
            return false;
        view->SetViewActive(1);
        view->animatedScrolling = 0;
        return true;
    }
    void Press(int key, Qt::KeyboardModifiers mods)
    {
        // sendEvent delivers the key synchronously, so the view has handled it before Press
        // returns and no event loop has to run.
        QKeyEvent e(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(view.get(), &e);
    }
};

int KeysFarVsNear()
{
    App();
    // The editor actions are created, parented to the application, before any key is pressed.
    CreateEditorActions(QCoreApplication::instance());
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    const QString sparse = dir.filePath(QStringLiteral("sparse.bin"));
    {
        QFile f(sparse);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(Rint64(100) << 30))
            return 1;
    }
    // One line of 1048576 'x' bytes plus a line feed, the near document against the 100 GiB file.
    const QString small =
        editbench::WriteLines(dir, QStringLiteral("small.bin"), QByteArray(1, 'x'), 1, 1 << 20);
    KeyView far, near;
    if (small.isEmpty() || !far.Open(sparse, false) || !near.Open(small, false))
        return 1;

    constexpr int kPresses = 10000;
    auto run = [&](KeyView &v) {
        for (int i = 0; i < kPresses; ++i) {
            // A cycle of four keys, so the 10000 presses make 2500 each of Ctrl+End, Ctrl+Home,
            // PageDown and Shift+Right; in the far view Ctrl+End jumps to the 100 GiB end.
            switch (i % 4) {
            case 0:
                v.Press(Qt::Key_End, Qt::ControlModifier);
                break;
            case 1:
                v.Press(Qt::Key_Home, Qt::ControlModifier);
                break;
            case 2:
                v.Press(Qt::Key_PageDown, Qt::NoModifier);
                break;
            default:
                v.Press(Qt::Key_Right, Qt::ShiftModifier);
                break;
            }
        }
        // The caret position goes to Keep so the presses' results are used.
        orvobench::Keep(v.view->caretPos);
    };
    const auto [base, ours] = BestOfPairs([&] { run(near); }, [&] { run(far); });
    orvobench::Report("view_keys_far_vs_near", ours * 1e3, base * 1e3, "ms");
    // The key events made input devices; they are dropped while the application still exists.
    editbench::DropInputDevices();
    return 0;
}

int WordLongLineVsShort()
{
    App();
    CreateEditorActions(QCoreApplication::instance());
    QTemporaryDir dir(orvobench::ScratchRoot() + QStringLiteral("/orvo-bench-XXXXXX"));
    // The pattern is 28 bytes, trailing space included: "lorem " 6, "ipsum, " 7, "dolor " 6,
    // "sit_amet " 9.
    const QByteArray words("lorem ipsum, dolor sit_amet ");
    const QString longPath =
        editbench::WriteLines(dir, QStringLiteral("long.txt"), words, 1, Rint64(64) << 20);
    // A 120-byte line holds the pattern 4 times (112 bytes) plus "lorem ip", about 22 words.
    const QString shortPath =
        editbench::WriteLines(dir, QStringLiteral("short.txt"), words, 1, 120);
    KeyView longLine, shortLine;
    if (longPath.isEmpty() || shortPath.isEmpty() || !longLine.Open(longPath, true) ||
        !shortLine.Open(shortPath, true))
        return 1;

    constexpr int kMoves = 10000;
    auto run = [&](KeyView &v, Rint64 middle) {
        v.view->SetCursorPosition(middle, 0, 0, -1, 4, 1);
        for (int i = 0; i < kMoves; ++i)
            v.Press(i % 4 < 2 ? Qt::Key_Right : Qt::Key_Left, Qt::ControlModifier);
        orvobench::Keep(v.view->caretPos);
    };
    const auto [base, ours] =
        BestOfPairs([&] { run(shortLine, 60); }, [&] { run(longLine, Rint64(32) << 20); });
    orvobench::Report("view_word_longline_vs_short", ours * 1e3, base * 1e3, "ms");
    editbench::DropInputDevices();
    return 0;
}

} // namespace

ORVO_BENCH(KeysFarVsNear);
ORVO_BENCH(WordLongLineVsShort);
