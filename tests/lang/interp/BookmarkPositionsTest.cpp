// Bookmarks bound to a document follow its edits through the document's
// moving set: random inserts, deletes, replaces, in-place replaces,
// overwrites, undo and redo, with bookmarks added, removed, placed by hand
// and made caret-following in between, checked after every step against
// the plain arithmetic the bookmarks once did themselves.
#include "base/containers/RQuickList.h"
#include "config/RBookmarksFile.h"
#include "document/RDocumentView.h"
#include "document/RFile.h"
#include "document/RFileUnix.h"
#include "document/RUndoLog.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "base/containers/RList.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Stands in for the page: told of every edit, it has the bookmarks follow.
struct Follower : RDocumentView
{
    // Both pointers are set by the RandomBookmarkEdits constructor after Bind and are not owned
    // here; OnDocumentChanged uses them only when watched is false.
    RCompile *compile = nullptr;
    RFile *doc = nullptr;
    // Raised by Edit only around an in-place replace and around an undo or redo of a replace;
    // OnDocumentChanged stamps it on each recorded edit, so ModelEdit skips those edits and
    // FollowEdit is told to keep the bookmarks.
    bool keep = false;
    // The compile hears of each edit itself (the page's way): the follower
    // only records the edits.
    bool watched = false;
    // The edits told since the last look, for the model.
    struct Edit
    {
        RChangeKind kind;
        Rint64 p, n;
        bool keep;
    };
    // Filled during one Edit step and drained at its end; a step can leave several entries, as the
    // replace branches call DeleteBytes and then InsertBytes.
    std::vector<Edit> edits;
    // Accumulates with |= what FollowEdit returns or, when watched, what the changed hook passes.
    int result = 0;

    // Records every edit first, so the model replays it whichever way the bookmarks follow; when
    // watched, forwarding is skipped so the compile, which hears the edit through its hooks, moves
    // the bookmarks once rather than twice.
    RChangeRepaint OnDocumentChanged(RChangeKind kind, Rint64 p, Rint64 n) override
    {
        edits.push_back({kind, p, n, keep});
        if (!watched)
            result |= RBookmarkCompile::FollowEdit(compile, doc, kind, p, n, keep);
        return RChangeRepaint::Range;
    }
};

// The expected state of one bookmark, stored in model under its name; members are never moved on
// their own, so Check only compares their count and their offset from start.
struct ModelMark
{
    Rint64 start = 0;
    bool floating = false;
    int members = 0; // each member sits at start + 1 + its index
};

// Allocates size + 1 bytes so the terminating NUL is copied too: "b12" takes 4 bytes.
char *Copy(const std::string &text)
{
    char *s = new char[text.size() + 1];
    memcpy(s, text.c_str(), text.size() + 1);
    return s;
}

// Drives one randomized run: a document, a compile holding the bookmark variables, a Follower
// attached as the document's view, and a plain map of expected starts that each step is compared
// against.
class RandomBookmarkEdits
{
public:
    // The order matters: 1500 bookmarks are added before Bind, so Bind sees them all and no Track
    // is needed, and the follower becomes a view only after the document is filled, so the
    // 20000-byte fill sends it no edit.
    explicit RandomBookmarkEdits(uint32_t seed, bool watched = false)
        : rng(seed), doc(NewFileObject(RFile::KindDocument, 0))
    {
        doc->New(QStringLiteral("Untitled1"), false);
        std::vector<uint8_t> bytes(20000, 'a');
        doc->InsertBytes(0, Rint64(bytes.size()), bytes.data(), -1, RFile::UndoNone);
        compile = std::make_unique<RCompile>();
        compile->IsBookmark = 1;
        compile->Variables = new RQuickList;
        // Untracked, since the compile is not bound yet; the single Bind below picks these up.
        for (int i = 0; i < 1500; ++i)
            AddOne(false);
        RBookmarkCompile::Bind(compile.get(), doc.get());
        follower.compile = compile.get();
        follower.doc = doc.get();
        follower.watched = watched;
        if (watched) {
            RBookmarkCompile::Hooks hooks;
            hooks.keep = [this] { return follower.keep; };
            hooks.changed = [this](int changed) { follower.result |= changed; };
            RBookmarkCompile::SetHooks(compile.get(), std::move(hooks));
        }
        doc->AddView(&follower);
    }

    // The follower is detached first so the document never calls it once the compile is gone; the
    // compile is then released while doc, declared before it, is still alive.
    ~RandomBookmarkEdits()
    {
        doc->RemoveView(&follower);
        compile.reset();
    }

    // Picks a start in [0, size); the document never empties, as Edit deletes only while at least
    // 5000 bytes remain and at most 300 at a time. One mark in 10 floats, and one in 5 gets 1 to 3
    // members placed at start + 1 onward, so Size is 1 + members.
    void AddOne(bool track = true)
    {
        const std::string name = "b" + std::to_string(nextName++);
        ModelMark m;
        m.start = Rint64(rng() % uint64_t(doc->Size()));
        m.floating = rng() % 10 == 0;
        m.members = rng() % 5 == 0 ? int(rng() % 3) + 1 : 0;
        auto *v = new RVariable;
        v->Name = Copy(name);
        v->Start = m.start;
        v->Size = 1 + m.members;
        if (m.floating)
            v->Flags |= RBookmarkCompile::FlagMovesWithCursor;
        for (int i = 0; i < m.members; ++i) {
            auto *member = new RVariable;
            member->Name = Copy("m" + std::to_string(i));
            member->Start = m.start + 1 + i;
            member->Size = 1;
            member->Parent = v;
            AddToList(v->Members, member, true);
        }
        AddToList(compile->Variables, v, true);
        model[name] = m;
        if (track)
            RBookmarkCompile::Track(compile.get());
    }

    // Returns a uniformly chosen variable in the compile's current order, or nullptr when none is
    // left; index, when asked for, receives its position for DeleteVariableAt.
    RVariable *Pick(int *index = nullptr)
    {
        const int count = RBookmarkCompile::GetVariableCount(compile.get());
        if (count == 0)
            return nullptr;
        const int i = int(rng() % uint32_t(count));
        if (index)
            *index = i;
        return RBookmarkCompile::GetVariable(compile.get(), i);
    }

    // What the bookmarks did by hand before the document moved them.
    void ModelEdit(const Follower::Edit &e)
    {
        if (e.keep || (e.kind != RFile::ChangeDelete && e.kind != RFile::ChangeInsert))
            return;
        for (auto it = model.begin(); it != model.end();) {
            ModelMark &m = it->second;
            if (!m.floating && m.start >= e.p) {
                if (e.kind == RFile::ChangeInsert) {
                    m.start += e.n;
                } else if (m.start - e.p < e.n) {
                    // erase returns the next element, so the loop continues without the ++it
                    // below.
                    it = model.erase(it);
                    continue;
                } else {
                    m.start -= e.n;
                }
            }
            ++it;
        }
    }

    void Edit()
    {
        // Twelve choices. Inserts take 0 to 3, and any choice while the document is under 5000
        // bytes; deletes take 4 to 6; replace 7, in-place replace 8, overwrite 9, undo 10 and redo
        // 11. A choice whose guard fails does nothing that step, for example an overwrite with p +
        // n past the end.
        const Rint64 size = doc->Size();
        const int what = int(rng() % 12);
        const Rint64 p = Rint64(rng() % uint64_t(size + 1));
        // n is 1 to 4 most of the time and 1 to 300 one time in 8; p may equal size, so inserts
        // can append, while every other branch requires p < size.
        const Rint64 n = 1 + Rint64(rng() % (rng() % 8 == 0 ? 300 : 4));
        // Eight spare bytes cover the replace's insert of up to 6 bytes even when n is 1.
        std::vector<uint8_t> bytes(size_t(n) + 8, 'b');
        RUndoLog *log = doc->UndoLog();
        if (what < 4 || size < 5000) {
            doc->InsertBytes(p, n, bytes.data(), -1, RFile::UndoSingle);
        } else if (what < 7 && p < size) {
            doc->DeleteBytes(p, n, RFile::UndoSingle);
        } else if (what == 7 && p < size) {
            // A replace by bytes of another length.
            const Rint64 k = std::min(n, size - p);
            doc->DeleteBytes(p, k, RFile::UndoSingle);
            doc->InsertBytes(p, 1 + Rint64(rng() % 6), bytes.data(), -1, RFile::UndoSingle);
        } else if (what == 8 && p < size) {
            // A paste over a selection of its own length keeps the bookmarks.
            const Rint64 k = std::min(n, size - p);
            follower.keep = true;
            // Same length in and out with keep raised for both calls, so the model leaves every
            // bookmark where it was.
            doc->DeleteBytes(p, k, RFile::UndoSingle, true);
            doc->InsertBytes(p, k, bytes.data(), -1, RFile::UndoSingle, true);
            follower.keep = false;
        } else if (what == 9 && p + n <= size) {
            doc->OverwriteBytes(p, n, bytes.data(), -1, RFile::UndoSingle);
        } else if (what == 10 && log && log->UndoList()) {
            // An undo of an in-place replace keeps the bookmarks just as the replace itself did.
            follower.keep = log->IsUndoReplace();
            log->Undo();
            follower.keep = false;
        } else if (what == 11 && log && log->RedoList()) {
            follower.keep = log->IsRedoReplace();
            log->Redo();
            follower.keep = false;
        }
        // Replays the step's edits on the model in the order the document reported them.
        for (const Follower::Edit &e : follower.edits)
            ModelEdit(e);
        follower.edits.clear();
    }

    // Below 1000 bookmarks it always adds. Otherwise, each with odds 1 in 16, it adds, deletes,
    // moves, or toggles floating, and otherwise does nothing.
    void Churn()
    {
        const int r = int(rng() % 16);
        if (r == 0 || RBookmarkCompile::GetVariableCount(compile.get()) < 1000) {
            AddOne();
        } else if (r == 1) {
            int index = -1;
            if (RVariable *v = Pick(&index)) {
                // The name is read while v is still alive; DeleteVariableAt may free it.
                model.erase(v->Name);
                RBookmarkCompile::DeleteVariableAt(compile.get(), index);
            }
        } else if (r == 2) {
            // Placed anew by the bookmark commands.
            if (RVariable *v = Pick()) {
                const Rint64 to = Rint64(rng() % uint64_t(doc->Size()));
                // Members move by the same delta so Check's start + 1 + k still holds: start 100
                // moved to 40 gives by = -60, and the member at 101 goes to 41.
                const Rint64 by = to - v->Start;
                v->Start = to;
                for (int i = 0; v->Members && i < v->Members->Count; ++i)
                    v->Members->At<RVariable>(i)->Start += by;
                model[v->Name].start = to;
                RBookmarkCompile::Track(compile.get());
            }
        } else if (r == 3) {
            if (RVariable *v = Pick()) {
                v->Flags ^= RBookmarkCompile::FlagMovesWithCursor;
                model[v->Name].floating = (v->Flags & RBookmarkCompile::FlagMovesWithCursor) != 0;
                RBookmarkCompile::Track(compile.get());
            }
        }
    }

    // Reads every start through GetVariable and compares it with the model by name, then checks
    // each member sits at start + 1 + k; the count check first means every variable must have a
    // model entry and none may be extra.
    void Check(int step)
    {
        const int count = RBookmarkCompile::GetVariableCount(compile.get());
        // An ASSERT here returns only from Check; the test loops look for the fatal failure and
        // stop.
        ASSERT_EQ(size_t(count), model.size()) << "step " << step;
        for (int i = 0; i < count; ++i) {
            const RVariable *v = RBookmarkCompile::GetVariable(compile.get(), i);
            auto it = model.find(v->Name);
            ASSERT_NE(it, model.end()) << "step " << step << ": " << v->Name;
            ASSERT_EQ(v->Start, it->second.start) << "step " << step << ": " << v->Name;
            const int members = v->Members ? v->Members->Count : 0;
            ASSERT_EQ(members, it->second.members);
            for (int k = 0; k < members; ++k)
                ASSERT_EQ(v->Members->At<RVariable>(k)->Start, v->Start + 1 + k)
                    << "step " << step << ": " << v->Name << " member " << k;
        }
    }

    std::mt19937 rng;
    std::unique_ptr<RFile> doc;
    std::unique_ptr<RCompile> compile;
    Follower follower;
    // Keyed by bookmark name; names stay unique because nextName only grows.
    std::map<std::string, ModelMark> model;
    int nextName = 0;
};

TEST(BookmarkPositions, RandomEditsMatchThePlainArithmetic)
{
    RandomBookmarkEdits run(20261216);
    for (int step = 0; step < 100000; ++step) {
        run.Edit();
        run.Churn();
        run.Check(step);
        // Stops at the first failed step instead of reporting 100000 more.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(BookmarkPositions, RandomEditsHeardByTheCompileItselfMatchThePlainArithmetic)
{
    // watched is true: the compile hears each edit itself through the hooks and the follower only
    // records.
    RandomBookmarkEdits run(20261217, true);
    for (int step = 0; step < 100000; ++step) {
        run.Edit();
        run.Churn();
        run.Check(step);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(BookmarkPositions, KeepTheirPlacesWhenTheDocumentCloses)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->New(QStringLiteral("Untitled1"), false);
    std::vector<uint8_t> bytes(100, 'a');
    doc->InsertBytes(0, 100, bytes.data(), -1, RFile::UndoNone);
    RCompile compile;
    compile.Variables = new RQuickList;
    auto *v = new RVariable;
    v->Name = Copy("mark");
    v->Start = 50;
    v->Size = 1;
    AddToList(compile.Variables, v, true);
    RBookmarkCompile::Bind(&compile, doc.get());
    // An edit whose news reached no page still counts when the document
    // lets the bookmarks go.
    doc->InsertBytes(10, 5, bytes.data(), -1, RFile::UndoNone);
    // Unbind applies the insert that no view reported: 50 with 5 bytes inserted at 10 before it
    // gives 55.
    RBookmarkCompile::Unbind(&compile);
    EXPECT_EQ(v->Start, 55);
    // Unbound, they stay where they are.
    doc->InsertBytes(0, 5, bytes.data(), -1, RFile::UndoNone);
    EXPECT_EQ(v->Start, 55);
    // Bound again, to a document closed before the compile goes.
    RBookmarkCompile::Bind(&compile, doc.get());
    doc.reset();
    // The document was destroyed while still bound; Track must still leave the start at 55.
    RBookmarkCompile::Track(&compile);
    EXPECT_EQ(v->Start, 55);
}

// The variables take the starts the edits gave them only when read: the
// store, the rows and the accessors each see them, whichever reads first.
TEST(BookmarkPositions, EveryReaderSeesTheMovedStarts)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->New(QStringLiteral("Untitled1"), false);
    std::vector<uint8_t> bytes(100, 'a');
    doc->InsertBytes(0, 100, bytes.data(), -1, RFile::UndoNone);
    // What a writer of a store writes.
    const auto text = [](const auto &write) {
        char *buffer = nullptr;
        size_t length = 0;
        FILE *out = open_memstream(&buffer, &length);
        write(out);
        std::fclose(out);
        std::string written(buffer, length);
        std::free(buffer);
        return written;
    };
    // Bookmarks named by their first place in the list, and their starts.
    const auto store = [&](const std::vector<std::pair<int, Rint64>> &marks) {
        RBookmarkStore s;
        for (const auto &[index, start] : marks) {
            RBookmarkStore::Variable v;
            v.name = QStringLiteral("m%1").arg(index);
            v.position = start;
            v.size = 2;
            s.variables.push_back(v);
        }
        return text([&](FILE *out) { s.WriteStore(out, 6); });
    };
    const auto written = [&](const RCompile &compile) {
        return text([&](FILE *out) { compile.WriteStore(out, 6); });
    };
    const std::string before = store({{0, 10}, {1, 40}, {2, 70}});
    RCompile compile;
    FILE *in = fmemopen(const_cast<char *>(before.data()), before.size(), "rb");
    ASSERT_EQ(compile.ReadStore(in, 6), 0);
    std::fclose(in);
    compile.IsBookmark = 1;
    RBookmarkCompile::Bind(&compile, doc.get());
    // No view is attached in this test, so each helper edits the document and then calls
    // FollowEdit itself.
    const auto insert = [&](Rint64 at, Rint64 n) {
        doc->InsertBytes(at, n, bytes.data(), -1, RFile::UndoNone);
        RBookmarkCompile::FollowEdit(&compile, doc.get(), RFile::ChangeInsert, at, n, false);
    };
    const auto erase = [&](Rint64 at, Rint64 n) {
        doc->DeleteBytes(at, n, RFile::UndoNone);
        RBookmarkCompile::FollowEdit(&compile, doc.get(), RFile::ChangeDelete, at, n, false);
    };

    // The store first.
    insert(50, 5);
    insert(0, 1);
    // The trace: 70 passes the insert at 50 to become 75, then the insert at 0 adds 1 to all,
    // giving 11, 41, 76.
    EXPECT_EQ(written(compile), store({{0, 11}, {1, 41}, {2, 76}}));

    // The rows next, made before the edits and not made again.
    RList *rows = RVariableRows::BuildRowList(&compile, 0, 0, 0, 0);
    erase(20, 3);
    insert(60, 2);
    // The same list is returned, so the rows were brought up to date in place: 41 loses 3 to
    // become 38, and 76 loses 3 then gains 2 to become 75.
    ASSERT_EQ(RVariableRows::GetRowList(&compile, 0), rows);
    ASSERT_EQ(rows->Count, 3);
    EXPECT_EQ(rows->At<RVariableRow>(0)->Position, 11);
    EXPECT_EQ(rows->At<RVariableRow>(1)->Position, 38);
    EXPECT_EQ(rows->At<RVariableRow>(2)->Position, 75);
    EXPECT_EQ(RBookmarkCompile::GetVariable(&compile, 2)->Start, 75);

    // A delete that takes a bookmark's byte takes the bookmark at once,
    // while a move before it waits for the next reader.
    insert(0, 4);
    // After the insert at 0 the marks are at 15, 42 and 79; deleting the byte at 42 removes m1 and
    // brings m2 back to 78.
    erase(42, 1);
    ASSERT_EQ(compile.Variables->Count, 2);
    EXPECT_EQ(RBookmarkCompile::GetVariable(&compile, 1)->Start, 78);
    RBookmarkCompile::Unbind(&compile);
    EXPECT_EQ(written(compile), store({{0, 15}, {2, 78}}));
}

} // namespace
