// A view's positions that the document moves: the caret and selection of a
// view an edit did not come from, and the ranges its highlighting found,
// checked against the plain arithmetic over random edits, undo and redo.
#include "EditorTestSupport.h"

#include "base/containers/RList.h"
#include "base/containers/RRangeList.h"
#include "base/threads/RProgress.h"
#include "config/records/RHighlight.h"
#include "document/RDocumentView.h"
#include "document/RUndoLog.h"
#include "search/RFindWorkerEngine.h"

#include <QTest>
#include <algorithm>
#include <random>

using namespace edittest;

namespace {

class EditRangesTest : public CharSetFixture
{
protected:
    void SetUp() override
    {
        CharSetFixture::SetUp();
        RProgress::CreateAll();
        InstallFindWorkerEngine();
    }
};

// Every insert and delete the document reports, undo and redo included.
struct EditLog : RDocumentView
{
    struct Edit
    {
        RChangeKind kind;
        Rint64 p, n;
    };
    std::vector<Edit> edits;
    RChangeRepaint OnDocumentChanged(RChangeKind kind, Rint64 start, Rint64 length) override
    {
        if (kind == RFile::ChangeDelete || kind == RFile::ChangeInsert)
            edits.push_back({kind, start, length});
        return RChangeRepaint::Range;
    }
};

// The caret and selection of a view that did not edit, moved as they were
// by hand before the document moved them.
struct CaretModel
{
    Rint64 caret = 0, start = 0, length = 0;

    void Apply(RChangeKind kind, Rint64 position, Rint64 count)
    {
        Rint64 s = start, len = length;
        if (kind == RFile::ChangeDelete) {
            const Rint64 end = position + count;
            const Rint64 e = s + len;
            if (s < position) {
                if (e > position)
                    len = e > end ? len - count : position - s;
            } else if (s >= end) {
                s -= count;
            } else {
                len = std::max<Rint64>(e - end, 0);
                s = position;
            }
            if (caret >= end)
                caret -= count;
            else if (caret > position)
                caret = position;
        } else {
            if (s > position)
                s += count;
            else if (len > 0 && position <= s + len)
                len += count;
            if (caret >= position)
                caret += count;
        }
        start = s;
        length = len;
    }
};

// Found ranges as a sorted list moved them: a range an insert lands in grows,
// one it lands at the start of moves, one it ends at stays; a delete cuts,
// and takes a range all of whose bytes it deletes. (The list split a range a
// delete fell inside into two touching ones; the set keeps it one range.)
using Ranges = std::vector<std::pair<Rint64, Rint64>>;

void ApplyToRanges(Ranges &ranges, RChangeKind kind, Rint64 p, Rint64 n)
{
    Ranges out;
    for (auto [s, len] : ranges) {
        Rint64 e = s + len;
        if (kind == RFile::ChangeInsert) {
            if (s >= p) {
                s += n;
                e += n;
            } else if (e > p) {
                e += n;
            }
        } else {
            const Rint64 q = p + n;
            auto clamp = [&](Rint64 x) { return x <= p ? x : x >= q ? x - n : p; };
            s = clamp(s);
            e = clamp(e);
            if (s == e)
                continue;
        }
        out.push_back({s, e - s});
    }
    ranges = out;
}

Ranges Read(RRangeList &list)
{
    std::lock_guard<std::recursive_mutex> lock(list.mutex);
    Ranges r;
    for (int i = 0; i < list.GetCount(); ++i)
        r.push_back({list.GetItem(i)->start, list.GetItem(i)->length});
    return r;
}

// Two views of one page over a document: the lower one edits, the upper
// one follows.
struct SplitPage
{
    std::unique_ptr<RFile> doc;
    std::unique_ptr<REditOrvo> editing;
    std::unique_ptr<REditOrvo> other;
    std::unique_ptr<TestPage> page;
    EditLog log;

    explicit SplitPage(const QByteArray &bytes)
    {
        doc = MakeDoc(bytes);
        doc->EnsureUndoLog();
        doc->AddView(&log);
        editing = MakeView(800, 160);
        other = MakeView(800, 160);
        page = std::make_unique<TestPage>(editing.get());
        page->SetDocument(doc.get());
        other->page = page.get();
        for (REditOrvo *v : {editing.get(), other.get()}) {
            v->SetFileSize(doc->Size());
            v->SetBytesPerLine(64);
        }
    }
    ~SplitPage()
    {
        doc->RemoveView(&log);
        editing.reset();
        other.reset();
    }
    // What the page does once the document has changed.
    void Follow()
    {
        for (REditOrvo *v : {editing.get(), other.get()}) {
            v->SetFileSize(doc->Size());
            v->FollowDocumentEdit(v == editing.get());
            v->FollowHighlightRanges();
        }
    }
};

QByteArray Repeating(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = "abcab"[i % 5];
    return b;
}

} // namespace

TEST_F(EditRangesTest, SplitHalfFollowsTheEditsOfTheOtherHalf)
{
    SplitPage t(Counting(256));
    REditOrvo &top = *t.other;
    top.SetSelection(0x20, 16, 0);
    top.SetCursorPosition(0x30, 0, 0, 0, 0, 1);
    struct Step
    {
        RChangeKind kind;
        Rint64 p, n;
        Rint64 wantStart, wantLength, wantCaret;
    };
    const Step steps[] = {
        {RFile::ChangeDelete, 0, 4, 0x1C, 16, 0x2C},    // before both
        {RFile::ChangeInsert, 0x1C, 2, 0x1C, 18, 0x2E}, // at the selection's start
        {RFile::ChangeInsert, 0x2E, 1, 0x1C, 19, 0x2F}, // at its end, the caret's byte
        {RFile::ChangeDelete, 0x20, 0x20, 0x1C, 4, 0x20}, // over the end and the caret
        {RFile::ChangeInsert, 0x80, 5, 0x1C, 4, 0x20},  // after both
    };
    for (const Step &s : steps) {
        // The lower half edits and places its own caret.
        t.editing->SetCursorPosition(s.p, 0, 0, 0, 0, 1);
        if (s.kind == RFile::ChangeDelete)
            t.doc->DeleteBytes(s.p, s.n, RFile::UndoSingle);
        else
            t.doc->InsertBytes(s.p, s.n, QByteArray(int(s.n), 'x').constData(), -1, RFile::UndoSingle);
        t.Follow();
        t.editing->SetCursorPosition(s.p + (s.kind == RFile::ChangeInsert ? s.n : 0), 0, 0, 0, 0, 1);
        EXPECT_EQ(top.selectionStart, s.wantStart) << s.p;
        EXPECT_EQ(top.selectionLength, s.wantLength) << s.p;
        EXPECT_EQ(top.caretPos, s.wantCaret) << s.p;
    }
    // Undoing the delete over the selection's end brings the bytes back
    // at the selection's end, which takes them, and after the caret.
    t.doc->UndoLog()->Undo();
    t.doc->UndoLog()->Undo();
    t.Follow();
    EXPECT_EQ(top.selectionStart, 0x1C);
    EXPECT_EQ(top.selectionLength, 4 + 0x20);
    EXPECT_EQ(top.caretPos, 0x40);
}

TEST_F(EditRangesTest, RandomEditsMoveCaretsSelectionsAndFoundRangesAsThePlainModel)
{
    SplitPage t(Repeating(4096));
    REditOrvo &top = *t.other;
    REditOrvo &low = *t.editing;
    // A rule finding "ab" and the selection's other places, each over the
    // rows on screen.
    RHighlight expression;
    expression.SetMethod(2);
    expression.AddEntry(QStringLiteral("ab"), RColor(-1, -1));
    expression.SetCustomColor(1, RColor(0x0000FF, 0x00FF00));
    RList rules;
    rules.Append(&expression);
    low.SetHighlightRules(&rules);
    low.autoHighlightBackColor = 0x00FFFF;
    auto found = [&]() {
        std::lock_guard<std::mutex> lock(low.highlightMutex);
        return Read(*static_cast<RHighlight *>(low.highlightRules->Items[0])->GetFoundRanges());
    };

    std::mt19937 rng(20261216);
    CaretModel model;
    Ranges autoModel, ruleModel;
    // A new search over the rows on screen: the model starts from its
    // results.
    // The caret jumps into view: a glide would still be on its way when the
    // search takes the rows on screen, and where it stood depends on how
    // much of the last glide the wait let run.
    auto search = [&] {
        const Rint64 size = t.doc->Size();
        low.SetCursorPosition(Rint64(rng() % uint64_t(std::max<Rint64>(size - 600, 1))), 0, 0, 0,
                              int(RCaretScroll::JumpNearest), 1);
        low.SetSelection(low.caretPos, 2, 0);
        low.autoHighlightPending = 1;
        low.highlightRulesPending = 1;
        low.ScheduleHighlightJobs();
        ASSERT_TRUE(QTest::qWaitFor([] {
            RThreadHighlight *thread = RThreadHighlight::Get();
            return thread && thread->GetQueueCount() == 0 && !thread->isRunning();
        }));
        QCoreApplication::processEvents();
        autoModel = Read(*low.autoHighlightRanges);
        ruleModel = found();
        ASSERT_FALSE(autoModel.empty());
        ASSERT_FALSE(ruleModel.empty());
    };
    search();
    if (HasFatalFailure())
        return;

    const int steps = 100000;
    for (int step = 0; step < steps; ++step) {
        const Rint64 size = t.doc->Size();
        const int what = int(rng() % 16);
        if (what == 0) {
            // The upper half moves by itself now and then.
            const Rint64 s = Rint64(rng() % uint64_t(size + 1));
            top.SetSelection(s, Rint64(rng() % 3 ? rng() % 40 : 0), 0);
            top.SetCursorPosition(Rint64(rng() % uint64_t(size + 1)), 0, 0, 0, 0, 1);
            model = {top.caretPos, top.selectionStart, top.selectionLength};
            continue;
        }
        if (step % 2000 == 1999) {
            search();
            if (HasFatalFailure())
                return;
            continue;
        }
        t.log.edits.clear();
        const Rint64 p = Rint64(rng() % uint64_t(size + 1));
        const Rint64 n = 1 + Rint64(rng() % (rng() % 8 == 0 ? 200 : 4));
        const QByteArray bytes = Repeating(int(n));
        if (what < 7 || size < 1024) {
            t.doc->InsertBytes(p, n, bytes.constData(), -1, RFile::UndoSingle);
        } else if (what < 11 && p < size) {
            t.doc->DeleteBytes(p, n, RFile::UndoSingle);
        } else if (what < 13 && p < size) {
            // A replace: the old bytes go, the new ones come at their place.
            t.doc->DeleteBytes(p, std::min(n, size - p), RFile::UndoCompound);
            t.doc->InsertBytes(p, 1 + Rint64(rng() % 6), bytes.constData(), -1, RFile::UndoSingle);
        } else if (what == 13 && p + n <= size) {
            t.doc->OverwriteBytes(p, n, bytes.constData(), -1, RFile::UndoSingle);
        } else if (what == 14 && t.doc->UndoLog()->UndoCount() > 0) {
            t.doc->UndoLog()->Undo();
        } else if (what == 15 && t.doc->UndoLog()->RedoCount() > 0) {
            t.doc->UndoLog()->Redo();
        }
        for (const EditLog::Edit &e : t.log.edits) {
            model.Apply(e.kind, e.p, e.n);
            ApplyToRanges(autoModel, e.kind, e.p, e.n);
            ApplyToRanges(ruleModel, e.kind, e.p, e.n);
        }
        // The lower half edits: it follows with its own caret.
        low.SetCursorPosition(p, 0, 0, 0, 0, 1);
        t.Follow();
        ASSERT_EQ(top.caretPos, model.caret) << "step " << step;
        ASSERT_EQ(top.selectionStart, model.start) << "step " << step;
        ASSERT_EQ(top.selectionLength, model.length) << "step " << step;
        ASSERT_EQ(Read(*low.autoHighlightRanges), autoModel) << "step " << step;
        ASSERT_EQ(found(), ruleModel) << "step " << step;
    }
    low.SetHighlightRules(nullptr);
}
