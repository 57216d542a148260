// Every owner of moving positions at once on one page: bookmarks, breakpoints,
// navigation history, selection marks, the replace highlight, the remembered
// selection, the carets and selections of both views, a highlight rule's
// ranges, the page's find hits and the records of a comparison with another
// document, while random inserts, deletes, replaces,
// overwrites, undos and redos reach the page as its document reports them. After every step each owner's positions are
// held against one plain list of entries moved by the rule arithmetic.
#include "PagePositionsModel.h"
#include "PageTestSupport.h"

#include "../analysis/CompareRecordsModel.h"
#include "../document/MovingRangesModel.h"
#include "analysis/RFileByteSource.h"
#include "base/containers/RList.h"
#include "base/containers/RQuickList.h"
#include "base/containers/RRangeList.h"
#include "base/threads/RProgress.h"
#include "config/records/RHighlight.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RBreakpoints.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "page/RNavigationHistory.h"
#include "search/RFindRanges.h"
#include "search/RFindWorkerEngine.h"
#include "syntax/RQueueThreads.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <random>
#include <string>

using namespace pagetest;
using namespace movingmodel;

namespace {

enum class Owner { Bookmark, Breakpoint, History, Mark, ReplaceHighlight, Remembered, View, Highlight, FindHit };

struct Entry
{
    ModelEntry m;
    Owner owner;
};

char *Copy(const std::string &text)
{
    char *s = new char[text.size() + 1];
    memcpy(s, text.c_str(), text.size() + 1);
    return s;
}

// Short lines, so that edits move breakpoints between lines.
QByteArray Text(std::mt19937 &rng, int n)
{
    QByteArray b(n, 'a');
    for (char &c : b)
        c = rng() % 7 == 0 ? '\n' : char('a' + rng() % 3);
    return b;
}

class AllRun
{
public:
    explicit AllRun(uint32_t seed) : rng(seed), page(NewDoc(rng), MakeInterface(true), CHARSET_ANSI)
    {
        e = page.page.get();
        doc = page.doc.get();
        edit.weights[RandomEdit::Delete] = 3;
        edit.weights[RandomEdit::Undo] = 2;
        edit.minSize = 3000;
        edit.longest = 300;
        edit.place = [this](Rint64) { return EditPosition(); };
        edit.bytes = [this](Rint64 n) { return Text(rng, int(n)); };
        doc->AddView(&recorder);
        history.SetClock([this] { return now; });
        compile = std::make_unique<RCompile>();
        compile->IsBookmark = 1;
        compile->Variables = new RQuickList;
        RBookmarkCompile::Bind(compile.get(), doc);
        e->bookmarkCompile = compile.get();
        e->FollowBookmarkEdits();
        e->SetBreakpointList(&breakpoints);
        views[0] = e->MainView();
        views[1] = e->SplitView();
        // A highlight rule on the main view finds "ab" over its rows.
        rule.SetMethod(2);
        rule.AddEntry(QStringLiteral("ab"), RColor(-1, -1));
        rule.SetCustomColor(1, RColor(0x0000FF, 0x00FF00));
        rules.Append(&rule);
        e->MainView()->SetHighlightRules(&rules);
        e->MainView()->highlightJobProbe = [this] { ++jobsRun; };
        page.Show();
        Recompare();
        for (int i = 0; i < 2; ++i) {
            caret[i] = NewEntry(Owner::View, kCaret, 0, 0);
            selection[i] = NewEntry(Owner::View, kSelection, 0, 0);
            PlaceView(i);
        }
    }
    ~AllRun()
    {
        e->MainView()->highlightJobProbe = nullptr;
        e->MainView()->SetHighlightRules(nullptr);
        history.Clear();
        history.DetachPage(e);
        e->SetBreakpointList(nullptr);
        e->bookmarkCompile = nullptr;
        RBookmarkCompile::Unbind(compile.get());
        compile.reset();
        comparison.reset();
        doc->RemoveView(&recorder);
    }

    static std::unique_ptr<RFile> NewDoc(std::mt19937 &rng)
    {
        std::unique_ptr<RFile> d(NewFileObject(RFile::KindDocument, 0));
        d->New(QStringLiteral("Untitled1"), false);
        const QByteArray bytes = Text(rng, 6000);
        d->InsertBytes(0, bytes.size(), bytes.constData(), -1, RFile::UndoNone);
        return d;
    }

    // A fresh comparison of the document with another that differs here
    // and there; the comparison follows the document's edits itself.
    void Recompare()
    {
        QByteArray bytes(int(Size()), '\0');
        ASSERT_EQ(doc->ReadBytes(0, Size(), bytes.data()), Size());
        for (int i = 0; i < 10; ++i)
            bytes.insert(int(Random(bytes.size())), QByteArray(int(1 + Random(20)), 'z'));
        other.reset(NewFileObject(RFile::KindDocument, 0));
        other->New(QStringLiteral("Other"), false);
        other->InsertBytes(0, bytes.size(), bytes.constData(), -1, RFile::UndoNone);
        RFileByteSource a(doc), b(other.get());
        comparison = std::make_unique<RCompare>();
        ASSERT_GE(comparison->CompareFiles(COMPARE_SYNCHRONIZE, &a, &b, 0, Size(), 0,
                                           other->Size(), 10000, 4, 512, 0, 0),
                  0);
        comparison->documentA = comparison->documentB = nullptr;
        records.records.clear();
        for (int i = 0; i < comparison->GetRecordCount(); ++i)
            records.records.push_back(*comparison->GetRecord(i));
        records.size[0] = comparison->sizeA;
        records.size[1] = comparison->sizeB;
        comparison->TrackDocument(0, doc);
        comparison->FollowEdits();
    }

    Rint64 Size() const { return doc->Size(); }
    Rint64 Random(Rint64 below) { return below <= 0 ? 0 : Rint64(rng() % uint64_t(below)); }

    int NewEntry(Owner owner, uint32_t rules, Rint64 start, Rint64 end)
    {
        const Entry x{{start, end, rules, true, true}, owner};
        if (!freeEntries.empty()) {
            const int i = freeEntries.back();
            freeEntries.pop_back();
            model[size_t(i)] = x;
            return i;
        }
        model.push_back(x);
        return int(model.size()) - 1;
    }
    ModelEntry &At(int i) { return model[size_t(i)].m; }
    bool Live(int i) const { return i >= 0 && model[size_t(i)].m.used && model[size_t(i)].m.alive; }
    void Drop(int &i)
    {
        if (i >= 0) {
            model[size_t(i)].m.used = false;
            freeEntries.push_back(i);
        }
        i = -1;
    }

    // The view's caret and selection as it now holds them.
    void PlaceView(int i)
    {
        const REditOrvo *v = views[i];
        At(caret[i]) = {v->caretPos, v->caretPos, kCaret, true, true};
        const Rint64 s = v->selectionStart, l = std::max<Rint64>(v->selectionLength, 0);
        At(selection[i]) = {s, s + l, kSelection, true, true};
    }

    std::vector<std::pair<Rint64, Rint64>> Found()
    {
        REditOrvo *v = e->MainView();
        std::lock_guard<std::mutex> lock(v->highlightMutex);
        RRangeList *found = static_cast<RHighlight *>(v->highlightRules->Items[0])->GetFoundRanges();
        std::lock_guard<std::recursive_mutex> listLock(found->mutex);
        std::vector<std::pair<Rint64, Rint64>> r;
        for (int i = 0; i < found->GetCount(); ++i)
            r.push_back({found->GetItem(i)->start, found->GetItem(i)->start + found->GetItem(i)->length});
        return r;
    }

    // The rule searches the rows on screen again (as a repaint has it do);
    // the model starts from what it found.
    void Search()
    {
        REditOrvo *v = e->MainView();
        v->highlightRulesPending = 1;
        v->ScheduleHighlightJobs();
        // The rows on screen always hold some: wait for them, then for a
        // repaint the events bring, which may search again.
        // A loaded machine may keep the search thread waiting for seconds.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QCoreApplication::processEvents();
                return Idle() && !Found().empty();
            },
            60000));
        // The events may start another search: the model starts once the
        // thread is idle after them and the matches stay as they are.
        std::vector<std::pair<Rint64, Rint64>> last;
        for (int round = 0; round < 100; ++round) {
            QCoreApplication::processEvents();
            ASSERT_TRUE(QTest::qWaitFor(Idle));
            std::vector<std::pair<Rint64, Rint64>> now = Found();
            if (round >= 1 && now == last)
                break;
            last = std::move(now);
        }
        ASSERT_TRUE(Settle());
        Seed();
        ASSERT_FALSE(highlights.empty());
    }

    static bool Idle()
    {
        RThreadHighlight *thread = RThreadHighlight::Get();
        return !thread || (thread->GetQueueCount() == 0 && !thread->isRunning());
    }

    // Waits for a search under way without handling events, which could
    // start another.
    bool Settle()
    {
        QDeadlineTimer deadline(30000);
        while (!Idle())
            if (deadline.hasExpired())
                return false;
            else
                QThread::yieldCurrentThread();
        return true;
    }

    // The model starts again from what the rule found.
    void Seed()
    {
        jobsSeen = jobsRun.load();
        for (int &id : highlights)
            Drop(id);
        highlights.clear();
        for (const auto &r : Found())
            highlights.push_back(NewEntry(Owner::Highlight, kHighlight, r.first, r.second));
    }

    // A new search: its hits in order, some of them empty.
    void Find()
    {
        RFindRanges *find = e->GetFindRanges();
        find->Clear();
        const Rint64 size = Size();
        find->AddFile(0, QStringLiteral("page"), QStringLiteral("x"), size, 0, QString(), 1, 1, 0, 0);
        for (int &id : findHits)
            Drop(id);
        findHits.clear();
        for (Rint64 at = Random(20); at < size; at += 1 + Random(60)) {
            const Rint64 length = std::min(size - at, Random(rng() % 8 == 0 ? 1 : 7));
            find->AddHit(at, length, RColor(-1, 0x0000AA), nullptr);
            findHits.push_back(NewEntry(Owner::FindHit, kFindHit, at, at + length));
            at += length;
        }
        find->UpdateIndex();
    }

    // Half of the time next to a kept position, so that edits land on the
    // edges of entries.
    Rint64 EditPosition()
    {
        const Rint64 size = Size();
        if (rng() % 2 == 0 && !model.empty()) {
            const Entry &near = model[rng() % model.size()];
            if (near.m.used && near.m.alive) {
                const Rint64 at = rng() % 2 ? near.m.start : near.m.end;
                return std::clamp<Rint64>(at + Random(5) - 2, 0, size);
            }
        }
        return Random(size + 1);
    }

    void AddBookmark()
    {
        const std::string name = "b" + std::to_string(nextName++);
        const Rint64 at = Random(Size());
        auto *v = new RVariable;
        v->Name = Copy(name);
        v->Start = at;
        v->Size = 1;
        AddToList(compile->Variables, v, true);
        RBookmarkCompile::Track(compile.get());
        bookmarks[name] = NewEntry(Owner::Bookmark, kBookmark, at, at);
    }

    void Place()
    {
        const Rint64 size = Size();
        switch (rng() % 13) {
        case 0: {
            const Placed m = PlaceSelectionMark(e, rng);
            Drop(marks[m.end]);
            marks[m.end] = NewEntry(Owner::Mark, kMark, m.start, m.start);
            break;
        }
        case 1: {
            const Placed h = PlaceReplaceHighlight(e, rng);
            Drop(replaceHighlight);
            replaceHighlight =
                NewEntry(Owner::ReplaceHighlight, kReplaceMark, h.start, h.start + h.length);
            break;
        }
        case 2: {
            const Placed r = RememberSelection(e, rng);
            Drop(rememberedSelection);
            Drop(rememberedCaret);
            rememberedSelection =
                NewEntry(Owner::Remembered, kRemembered, r.start, r.start + r.length);
            rememberedCaret = NewEntry(Owner::Remembered, kRemembered, r.caret, r.caret);
            break;
        }
        case 3:
            if (rememberedCaret >= 0) {
                // The user's path back: the caret comes back where the
                // edits moved it.
                const Rint64 want = At(rememberedCaret).start;
                e->RestoreSelection();
                ASSERT_EQ(e->GetCursorPosition(), want);
                Drop(rememberedSelection);
                Drop(rememberedCaret);
            }
            break;
        case 4: {
            // One half of the split window moves by itself.
            const int i = int(rng() % 2);
            views[i]->SetSelection(Random(size + 1), rng() % 3 ? Random(40) : 0, 0);
            views[i]->SetCursorPosition(Random(size + 1), 0, 0, 0, 0, 1);
            break;
        }
        case 5:
        case 6:
            AddBookmark();
            break;
        case 7: {
            const int count = RBookmarkCompile::GetVariableCount(compile.get());
            if (count == 0)
                break;
            const int i = int(rng() % uint32_t(count));
            const std::string name = RBookmarkCompile::GetVariable(compile.get(), i)->Name;
            RBookmarkCompile::DeleteVariableAt(compile.get(), i);
            Drop(bookmarks[name]);
            bookmarks.erase(name);
            break;
        }
        case 8: {
            const Rint64 line = Random(e->GetLineIndex()->GetLineCount());
            const int before = breakpoints.GetCount();
            breakpoints.AddLine(line);
            if (breakpoints.GetCount() > before) {
                const Rint64 at = e->GetLineStart(line);
                breakpointEntries.push_back(NewEntry(Owner::Breakpoint, kBreakpoint, at, at));
            }
            break;
        }
        case 9: {
            if (breakpoints.GetCount() == 0)
                break;
            const int i = int(rng() % uint32_t(breakpoints.GetCount()));
            const Rint64 at = breakpoints.GetPosition(i);
            breakpoints.RemoveAt(i);
            for (size_t k = 0; k < breakpointEntries.size(); ++k)
                if (At(breakpointEntries[k]).start == at) {
                    Drop(breakpointEntries[k]);
                    breakpointEntries.erase(breakpointEntries.begin() + Rint64(k));
                    break;
                }
            break;
        }
        case 12:
            if (rng() % 50 == 0)
                Find();
            break;
        default: {
            // A jump: a new entry, or the current one's line taken again.
            const Rint64 at = Random(size + 1);
            const int before = history.GetCount();
            now += 1000;
            history.Push(e, at, RNavReason::Goto);
            if (history.GetCount() > before)
                historyEntries.push_back(NewEntry(Owner::History, kHistory, at, at));
            else if (!historyEntries.empty())
                At(historyEntries.back()) = {at, at, kHistory, true, true};
            break;
        }
        }
        // Placing the page's positions may move the views' carets.
        for (int i = 0; i < 2; ++i)
            PlaceView(i);
    }

    void Edit()
    {
        edit.Step(doc, rng);
        const bool undone = edit.last == RandomEdit::Undo || edit.last == RandomEdit::Redo;
        for (const EditRecorder::Edit &d : recorder.edits)
            Apply(d.kind, d.p, d.n);
        recorder.edits.clear();
        // Undo and redo put the current view's caret and selection on the
        // bytes they restored; the other view keeps following.
        if (undone)
            for (int i = 0; i < 2; ++i)
                if (views[i] == e->CurrentView())
                    PlaceView(i);
    }

    // One reported edit: every live entry moves by its rules; the owners
    // drop what their behaviour drops.
    void Apply(RChangeKind kind, Rint64 p, Rint64 n)
    {
        if (kind == RFile::ChangeInsert)
            records.InsertBytes(p, n, 0);
        else if (kind == RFile::ChangeDelete)
            records.DeleteBytes(p, n, 0);
        else if (kind == RFile::ChangeOverwrite)
            records.Overwrite(p, n, 0);
        // An overwrite drops the find hits whose bytes it changed.
        if (kind == RFile::ChangeOverwrite && n > 0) {
            std::vector<int> kept;
            for (int id : findHits)
                if (At(id).start < p + n && At(id).end > p)
                    Drop(id);
                else
                    kept.push_back(id);
            findHits = kept;
        }
        if (kind != RFile::ChangeDelete && kind != RFile::ChangeInsert)
            return;
        for (Entry &x : model) {
            if (!x.m.used || !x.m.alive)
                continue;
            if (kind == RFile::ChangeInsert)
                ModelInsert(x.m, p, n);
            else
                ModelDelete(x.m, p, n);
        }
        // The page turns off a replace highlight an edit emptied.
        if (Live(replaceHighlight) && At(replaceHighlight).end <= At(replaceHighlight).start)
            Drop(replaceHighlight);
        for (int &m : marks)
            if (m >= 0 && !Live(m))
                Drop(m);
        auto prune = [&](std::vector<int> &ids) {
            std::vector<int> kept;
            for (int id : ids)
                if (Live(id))
                    kept.push_back(id);
                else
                    Drop(id);
            ids = kept;
        };
        prune(breakpointEntries);
        prune(highlights);
        prune(findHits);
        prune(historyEntries);
        for (auto it = bookmarks.begin(); it != bookmarks.end();) {
            if (Live(it->second)) {
                ++it;
            } else {
                Drop(it->second);
                it = bookmarks.erase(it);
            }
        }
    }

    void Check(int step)
    {
        for (int end = 0; end < 2; ++end)
            ASSERT_EQ(e->SelectionMark(end), marks[end] >= 0 ? At(marks[end]).start : -1)
                << "step " << step << " selection mark " << end;

        ASSERT_EQ(e->replaceHighlightActive, replaceHighlight >= 0 ? 1 : 0) << "step " << step;
        if (replaceHighlight >= 0) {
            const RMovingRanges::Range h = e->ReplaceHighlight();
            ASSERT_EQ(h.start, At(replaceHighlight).start) << "step " << step;
            ASSERT_EQ(h.end, At(replaceHighlight).end) << "step " << step;
        }

        ASSERT_EQ(e->rememberedValid, rememberedCaret >= 0 ? 1 : 0) << "step " << step;
        if (rememberedCaret >= 0) {
            const RMovingRanges::Range r = e->RememberedSelection();
            const ModelEntry &m = At(rememberedSelection);
            ASSERT_EQ(e->RememberedCaret(), At(rememberedCaret).start) << "step " << step;
            ASSERT_EQ(r.end - r.start, m.end - m.start) << "step " << step;
            // An emptied selection restores as the caret alone.
            if (m.end > m.start) {
                ASSERT_EQ(r.start, m.start) << "step " << step;
            }
        }

        for (int i = 0; i < 2; ++i) {
            const REditOrvo *v = views[i];
            ASSERT_EQ(v->caretPos, At(caret[i]).start) << "step " << step << " view " << i;
            ASSERT_EQ(v->selectionStart, At(selection[i]).start) << "step " << step << " view " << i;
            ASSERT_EQ(v->selectionLength, At(selection[i]).end - At(selection[i]).start)
                << "step " << step << " view " << i;
        }

        const int count = RBookmarkCompile::GetVariableCount(compile.get());
        ASSERT_EQ(size_t(count), bookmarks.size()) << "step " << step;
        for (int i = 0; i < count; ++i) {
            const RVariable *v = RBookmarkCompile::GetVariable(compile.get(), i);
            auto it = bookmarks.find(v->Name);
            ASSERT_NE(it, bookmarks.end()) << "step " << step << ": " << v->Name;
            ASSERT_EQ(v->Start, At(it->second).start) << "step " << step << ": " << v->Name;
        }

        // A repaint the steps bring (a synchronous one, say) searches the
        // rows on screen again; what moved before that is not comparable.
        ASSERT_TRUE(Settle()) << "step " << step;
        if (jobsRun.load() != jobsSeen) {
            Seed();
        } else {
            std::vector<std::pair<Rint64, Rint64>> ranges;
            for (int id : highlights)
                ranges.push_back({At(id).start, At(id).end});
            std::sort(ranges.begin(), ranges.end());
            ASSERT_EQ(Found(), ranges) << "step " << step;
            ++highlightChecks;
        }

        // The hits the page shows, in the order found, and their count.
        std::vector<bool> alive;
        const std::vector<RRangeItem> hits = e->GetFindRanges()->GetFile(0)->Hits->GetItems(&alive);
        std::vector<std::pair<Rint64, Rint64>> gotHits, wantHits;
        for (size_t i = 0; i < hits.size(); ++i)
            if (alive[i])
                gotHits.push_back({hits[i].start, hits[i].start + hits[i].length});
        for (int id : findHits)
            wantHits.push_back({At(id).start, At(id).end});
        ASSERT_EQ(gotHits, wantHits) << "step " << step;
        ASSERT_EQ(e->GetFindRanges()->GetTotalCount(), Rint64(findHits.size())) << "step " << step;

        // Breakpoints are kept in line order and have no names: their
        // positions as a sorted list.
        std::vector<Rint64> got, want;
        for (int i = 0; i < breakpoints.GetCount(); ++i)
            got.push_back(breakpoints.GetPosition(i));
        for (int id : breakpointEntries)
            want.push_back(At(id).start);
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        ASSERT_EQ(got, want) << "step " << step;
        for (int i = 0; i < breakpoints.GetCount(); ++i)
            ASSERT_EQ(breakpoints.GetLine(i), e->GetLineOfAddress(breakpoints.GetPosition(i)).first)
                << "step " << step << " breakpoint " << i;

        ASSERT_EQ(comparison->GetRecordCount(), records.Count()) << "step " << step;
        for (int i = 0; i < records.Count(); ++i) {
            const RCompareRecord &got = *comparison->GetRecord(i), &want = records.records[size_t(i)];
            ASSERT_TRUE(got.type == want.type && got.startA == want.startA &&
                        got.sizeA == want.sizeA && got.startB == want.startB &&
                        got.sizeB == want.sizeB)
                << "step " << step << " compare record " << i;
        }

        ASSERT_EQ(history.GetCount(), int(historyEntries.size())) << "step " << step;
        for (int i = 0; i < history.GetCount(); ++i) {
            const RNavigationEntry *h = history.GetEntry(i);
            ASSERT_EQ(h->page, e);
            ASSERT_EQ(h->position, At(historyEntries[size_t(i)]).start)
                << "step " << step << " history entry " << i;
        }
    }

    std::mt19937 rng;
    RandomEdit edit;
    Page page;
    TFormEdit *e = nullptr;
    RFile *doc = nullptr;
    REditOrvo *views[2] = {};
    EditRecorder recorder;
    std::unique_ptr<RCompile> compile;
    RBreakpointList breakpoints;
    Rint64 now = 1000000;
    RNavigationHistory history{1 << 20};
    std::unique_ptr<RFile> other;
    std::unique_ptr<RCompare> comparison;
    comparemodel::Plain records;
    RHighlight rule;
    RList rules;

    // The plain model: one list of entries, and which owner holds which.
    std::vector<Entry> model;
    std::vector<int> freeEntries;
    int marks[2] = {-1, -1};
    int replaceHighlight = -1;
    int rememberedSelection = -1, rememberedCaret = -1;
    int caret[2] = {-1, -1}, selection[2] = {-1, -1};
    std::map<std::string, int> bookmarks;
    std::vector<int> breakpointEntries;
    std::vector<int> historyEntries;
    std::vector<int> highlights;
    std::atomic<int> jobsRun{0};
    int jobsSeen = 0;
    int highlightChecks = 0;
    std::vector<int> findHits;
    int nextName = 0;
};

} // namespace

TEST(AllPositions, RandomEditsMoveEveryOwnerAsThePlainModel)
{
    Environment env;
    RProgress::CreateAll();
    InstallFindWorkerEngine();
    AllRun run(20261216);
    for (int i = 0; i < 200; ++i)
        run.AddBookmark();
    run.Search();
    run.Find();
    RunSteps(100000, {[&](int) {
                          if (run.rng() % 4 == 0)
                              run.Place();
                      },
                      [&](int) { run.Edit(); }, [&](int step) { run.Check(step); },
                      [&](int step) {
                          if (step % 512 == 511)
                              run.Search();
                          if (step % 5000 == 4999)
                              run.Recompare();
                      }});
    // Searches again are rare: the rule's ranges were compared on nearly
    // every step.
    EXPECT_GT(run.highlightChecks, 90000);
}
