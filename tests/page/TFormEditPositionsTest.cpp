// The page's own positions (selection marks, replace highlight, remembered
// selection) move with the document's bytes: random inserts, deletes,
// replaces, overwrites, undos and redos, checked after every step against
// the rules the page used to apply by hand.
#include "PagePositionsModel.h"
#include "PageTestSupport.h"

#include "../document/MovingRangesModel.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <random>

using namespace pagetest;

namespace {

// The page's former shift rules, kept as the model.
struct Model
{
    // A mark of -1 means no mark is set; a delete that covers a mark drops it back to -1, and
    // Check compares both slots with SelectionMark.
    Rint64 marks[2] = {-1, -1};
    int active = 0;
    Rint64 hs = 0, hl = 0;
    Rint64 rs = 0, rl = 0, rc = 0;
    bool remembered = false;

    // Positions are moved only by the kind and span of each change, applied in the order the
    // recorder saw them.
    void Apply(RChangeKind kind, Rint64 p, Rint64 n)
    {
        // Overwrites and any other change kinds leave every kept position where it is.
        if (kind != RFile::ChangeDelete && kind != RFile::ChangeInsert)
            return;
        // The highlight is tracked only while active, and it switches off once edits shrink its
        // length to zero or below.
        if (active) {
            Highlight(kind, p, n);
            if (hl <= 0)
                active = 0;
        }
        for (Rint64 &m : marks) {
            // A mark moves only for changes strictly before it. For mark 30, an insert at 30
            // leaves it at 30, while a delete of 10 bytes at 25 reaches 35, past the mark, and
            // clears it.
            if (m < 0 || p >= m)
                continue;
            if (kind == RFile::ChangeDelete)
                m = m < p + n ? -1 : m - n;
            else
                m += n;
        }
        Remembered(kind, p, n);
    }

    void Highlight(RChangeKind kind, Rint64 p, Rint64 n)
    {
        Rint64 &s = hs, &l = hl;
        // For s=10, l=8 (end 18), a delete of 4 at 8 takes the last branch but one: l becomes
        // 18-12=6 and s becomes 8.
        if (kind == RFile::ChangeDelete) {
            const Rint64 end = s + l;
            if (p + n <= s) {
                s -= n;
            } else if (p >= s && p + n <= end) {
                l -= n;
            } else if (p >= s && p < end) {
                l = p - s;
            } else if (p < s && p + n < end) {
                l = end - (p + n);
                s = p;
            } else if (p < s) {
                s = p;
                l = 0;
            }
        } else if (p < s) {
            s += n;
        } else if (p <= s + l) {
            l += n;
        }
    }

    void Remembered(RChangeKind kind, Rint64 p, Rint64 n)
    {
        Rint64 &c = rc, &s = rs, &l = rl;
        if (kind == RFile::ChangeDelete) {
            // A caret inside the deleted span lands on the delete's start.
            if (p < c)
                c = c < p + n ? p : c - n;
            if (p >= s && p < s + l) {
                l = p + n < s + l ? l - n : p - s;
            } else if (p + n < s) {
                s -= n;
            } else if (p < s && p + n > s + l) {
                // The start is left stale because Check and the restore path compare it only while
                // the length is positive.
                l = 0; // its start no longer matters
            } else if (p < s) {
                l = s + l - (p + n);
                s = p;
            }
        } else {
            if (p < c)
                c += n;
            // Unlike the highlight, an insert exactly at the end (p == s + l) neither moves nor
            // grows the remembered range.
            if (p < s)
                s += n;
            else if (p < s + l)
                l += n;
        }
    }
};

class PositionsRun
{
public:
    // The recorder is added as a view of the document so that it sees every change, including
    // those from undo and redo.
    explicit PositionsRun(uint32_t seed) : rng(seed), page(NewDoc(), MakeInterface(false), CHARSET_ANSI)
    {
        edit.longest = 300;
        // Every random edit asks for its position here, so edits cluster on the edges of the kept
        // positions.
        edit.place = [this](Rint64) { return EditPosition(); };
        e = page.page.get();
        page.doc->AddView(&recorder);
    }
    ~PositionsRun() { page.doc->RemoveView(&recorder); }

    static std::unique_ptr<RFile> NewDoc()
    {
        std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
        doc->New(QStringLiteral("Untitled1"), false);
        const QByteArray bytes(4096, 'a');
        doc->InsertBytes(0, bytes.size(), bytes.constData(), -1, RFile::UndoNone);
        return doc;
    }

    Rint64 Size() const { return page.doc->Size(); }
    // A bound of zero or less yields 0 instead of taking a modulo by zero.
    Rint64 Random(Rint64 below) { return below <= 0 ? 0 : Rint64(rng() % uint64_t(below)); }

    // Mostly next to a kept position, so that edits land on their edges.
    Rint64 EditPosition()
    {
        const Rint64 size = Size();
        Rint64 near = -1;
        switch (rng() % 8) {
        case 0: near = model.marks[0]; break;
        case 1: near = model.marks[1]; break;
        case 2: near = model.hs; break;
        case 3: near = model.hs + model.hl; break;
        case 4: near = model.rs; break;
        case 5: near = model.rs + model.rl; break;
        case 6: near = model.rc; break;
        default: break;
        }
        // Case 7 and unset positions (-1) fall back to any position from 0 to the size, inclusive.
        if (near < 0)
            return Random(size + 1);
        // The result lies within three bytes either side: for near=2 and a draw of 0 it gives -1,
        // clamped to 0.
        return std::clamp<Rint64>(near + Random(7) - 3, 0, size);
    }

    void Place()
    {
        switch (rng() % 4) {
        case 0: {
            const Placed m = PlaceSelectionMark(e, rng);
            model.marks[m.end] = m.start;
            break;
        }
        case 1: {
            const Placed h = PlaceReplaceHighlight(e, rng);
            model.hs = h.start;
            model.hl = h.length;
            model.active = 1;
            break;
        }
        case 2: {
            const Placed r = RememberSelection(e, rng);
            model.rs = r.start;
            model.rl = r.length;
            model.rc = r.caret;
            model.remembered = true;
            break;
        }
        default:
            // Restoring clears the remembered state. The selection is compared only when its
            // length is positive, because an empty remembered range has no tracked start.
            if (model.remembered) {
                // The user's path back: the caret and selection come back
                // where the edits moved them.
                e->RestoreSelection();
                model.remembered = false;
                ASSERT_EQ(e->GetCursorPosition(), model.rc);
                if (model.rl > 0) {
                    ASSERT_EQ(e->GetSelectionStart(), model.rs);
                    ASSERT_EQ(e->GetSelectionSize(), model.rl);
                }
            }
            break;
        }
    }

    void Edit()
    {
        edit.Step(page.doc.get(), rng);
        // One step such as an undo or a replace can record several changes, and the model applies
        // each of them in turn.
        for (const EditRecorder::Edit &d : recorder.edits)
            model.Apply(d.kind, d.p, d.n);
        recorder.edits.clear();
    }

    void Check(int step)
    {
        ASSERT_EQ(e->SelectionMark(0), model.marks[0]) << "step " << step;
        ASSERT_EQ(e->SelectionMark(1), model.marks[1]) << "step " << step;
        ASSERT_EQ(e->replaceHighlightActive, model.active) << "step " << step;
        if (model.active) {
            const RMovingRanges::Range h = e->ReplaceHighlight();
            ASSERT_EQ(h.start, model.hs) << "step " << step;
            ASSERT_EQ(h.end - h.start, model.hl) << "step " << step;
        }
        // The remembered caret and length are always compared, but the start only when the length
        // is positive.
        ASSERT_EQ(e->rememberedValid, model.remembered ? 1 : 0) << "step " << step;
        if (model.remembered) {
            const RMovingRanges::Range r = e->RememberedSelection();
            ASSERT_EQ(e->RememberedCaret(), model.rc) << "step " << step;
            ASSERT_EQ(r.end - r.start, model.rl) << "step " << step;
            if (model.rl > 0) {
                ASSERT_EQ(r.start, model.rs) << "step " << step;
            }
        }
    }

    std::mt19937 rng;
    movingmodel::RandomEdit edit;
    Page page;
    TFormEdit *e = nullptr;
    EditRecorder recorder;
    Model model;
};

} // namespace

TEST(PagePositions, RandomEditsMoveThemAsTheShiftRulesDid)
{
    Environment env;
    PositionsRun run(20261216);
    // Each step may place a position (about one in six), then makes an edit and checks it. Every
    // 512 steps, pending events are processed so that queued work does not pile up.
    movingmodel::RunSteps(100000, {[&](int) {
                                       if (run.rng() % 6 == 0)
                                           run.Place();
                                   },
                                   [&](int) { run.Edit(); }, [&](int step) { run.Check(step); },
                                   [&](int step) {
                                       if (step % 512 == 0)
                                           QApplication::processEvents();
                                   }});
}
