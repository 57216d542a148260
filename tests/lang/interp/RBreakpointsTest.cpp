// Breakpoints follow random edits of their source the way the page drives
// them: the document moves their positions, and after each change the list
// recomputes its lines from the change's address. A plain model keeps the
// positions with the list's former arithmetic and takes the lines from the
// bytes themselves.
#include "base/text/RCharSetIds.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RUndoLog.h"
#include "lang/interp/RBreakpoints.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct ModelBreakpoint
{
    Rint64 line;
    Rint64 position;
};

class Model
{
public:
    std::vector<ModelBreakpoint> entries;
    bool bound = true;

    // Line starts and line numbers read from the document's bytes.
    void Read(RFile *doc)
    {
        bytes.resize(size_t(doc->Size()));
        doc->ReadBytes(0, doc->Size(), bytes.data());
        starts.assign(1, 0);
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n')
                starts.push_back(Rint64(i) + 1);
    }
    Rint64 LineStart(Rint64 line) const
    {
        return bound && line >= 0 && line < Rint64(starts.size()) ? starts[size_t(line)] : -1;
    }
    Rint64 LineOf(Rint64 position) const
    {
        return Rint64(std::upper_bound(starts.begin(), starts.end(), position) - starts.begin()) - 1;
    }

    void AddLine(Rint64 line)
    {
        size_t at = 0;
        while (at < entries.size() && entries[at].line < line)
            ++at;
        if (at < entries.size() && entries[at].line == line)
            return;
        entries.insert(entries.begin() + Rint64(at), {line, LineStart(line)});
    }
    void RemoveLine(Rint64 line)
    {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].line == line) {
                entries.erase(entries.begin() + Rint64(i));
                return;
            }
    }
    void SetLine(size_t index, Rint64 line)
    {
        entries[index] = {line, LineStart(line)};
        while (index + 1 < entries.size() && entries[index + 1].line <= line)
            entries.erase(entries.begin() + Rint64(index) + 1);
    }
    void Rebind(bool on)
    {
        bound = on;
        for (ModelBreakpoint &e : entries)
            e.position = LineStart(e.line);
    }

    // The document changed (bytes read again): true when a breakpoint went
    // or changed line.
    bool Edit(RChangeKind kind, Rint64 p, Rint64 n)
    {
        if (!bound)
            return false;
        bool changed = false, moved = false;
        for (size_t i = entries.size(); i-- > 0;) {
            ModelBreakpoint &e = entries[i];
            if (e.position < 0)
                continue;
            if (kind == RFile::ChangeDelete) {
                if (e.position >= p && e.position < p + n) {
                    entries.erase(entries.begin() + Rint64(i));
                    changed = true;
                    continue;
                }
                if (e.position >= p + n)
                    e.position -= n;
            } else if (kind == RFile::ChangeInsert && e.position > p) {
                e.position += n;
            }
            const Rint64 line = LineOf(e.position);
            moved |= line != e.line;
            e.line = line;
        }
        if (moved) {
            // Breakpoints without a position keep their lines: in line
            // order again, and one a moved breakpoint reaches goes.
            std::stable_sort(entries.begin(), entries.end(),
                             [](const ModelBreakpoint &a, const ModelBreakpoint &b) {
                                 return a.line < b.line;
                             });
            for (size_t i = entries.size(); i-- > 1;)
                if (entries[i].line == entries[i - 1].line) {
                    if (entries[i].position < 0)
                        entries.erase(entries.begin() + Rint64(i));
                    else if (entries[i - 1].position < 0)
                        entries.erase(entries.begin() + Rint64(i) - 1);
                }
        }
        return changed || moved;
    }

private:
    std::vector<uint8_t> bytes;
    std::vector<Rint64> starts;
};

// Plays the page: the line index follows under the document's lock, the
// list and the model after it.
class FollowingPage : public RLineIndexObserver
{
public:
    FollowingPage(RFile *doc, RLineIndex *index, RBreakpointList *list, Model *model)
        : RLineIndexObserver(index), doc(doc), list(list), model(model)
    {
    }
    RChangeRepaint OnDocumentChanged(RChangeKind kind, Rint64 start, Rint64 length) override
    {
        if (kind == RFile::ChangeAll)
            return RChangeRepaint::Range;
        ++changes;
        model->Read(doc);
        const bool want = model->Edit(kind, start, length);
        const bool got = list->RecomputeLines(start);
        if (got != want && wrongReport.empty())
            wrongReport = "change " + std::to_string(int(kind)) + " at " + std::to_string(start) +
                          " reported " + std::to_string(got);
        return RChangeRepaint::Range;
    }

    RFile *doc;
    RBreakpointList *list;
    Model *model;
    int changes = 0;
    std::string wrongReport; // the first change the list misreported
};

class RandomSourceEdits
{
public:
    explicit RandomSourceEdits(uint32_t seed) : rng(seed), doc(NewFileObject(RFile::KindDocument, 0))
    {
        doc->New(QStringLiteral("Untitled1.bt"), false);
        const std::vector<uint8_t> text = Text(3000);
        doc->InsertBytes(0, Rint64(text.size()), text.data(), -1, RFile::UndoNone);
        index.reset(new RLineIndex(doc.get(), CHARSET_ANSI, 0, 0));
        index->ScanLinefeeds(0, doc->Size());
        page.reset(new FollowingPage(doc.get(), index.get(), &list, &model));
        doc->AddView(page.get());
        model.Read(doc.get());
        list.SetLineIndex(index.get());
    }
    ~RandomSourceEdits()
    {
        list.SetLineIndex(nullptr);
        doc->RemoveView(page.get());
    }

    // Short lines, some of them empty.
    std::vector<uint8_t> Text(size_t n)
    {
        std::vector<uint8_t> text(n);
        for (uint8_t &b : text)
            b = rng() % 6 == 0 ? '\n' : uint8_t('a' + rng() % 3);
        return text;
    }
    Rint64 Lines() const { return index->GetLineCount(); }

    void Edit()
    {
        const Rint64 size = doc->Size();
        const int what = int(rng() % 20);
        const Rint64 p = Rint64(rng() % uint64_t(size + 1));
        const Rint64 n = 1 + Rint64(rng() % (rng() % 8 == 0 ? 200 : 8));
        const std::vector<uint8_t> text = Text(size_t(n));
        if ((what < 7 && size < 6000) || size < 1000) {
            ASSERT_EQ(doc->InsertBytes(p, n, text.data(), -1, RFile::UndoSingle), n);
        } else if (what < 13 && p < size) {
            ASSERT_EQ(doc->DeleteBytes(p, n, RFile::UndoSingle), std::min(n, size - p));
        } else if (what < 15 && p < size) {
            // A replace: the old bytes go, the new ones come at the same place.
            const Rint64 k = std::min(n, size - p);
            ASSERT_EQ(doc->DeleteBytes(p, k, RFile::UndoSingle), k);
            ASSERT_EQ(doc->InsertBytes(p, Rint64(text.size()), text.data(), -1, RFile::UndoSingle),
                      Rint64(text.size()));
        } else if (what < 17 && p + n <= size) {
            // An overwrite moves nothing, but its line feeds move lines.
            ASSERT_EQ(doc->OverwriteBytes(p, n, text.data(), -1, RFile::UndoSingle), n);
        } else if (what < 19) {
            doc->UndoLog()->Undo();
        } else {
            doc->UndoLog()->Redo();
        }
    }

    void Churn()
    {
        const int r = int(rng() % 40);
        if (r < 2 || list.GetCount() < 30) {
            // Now and then a line past the document's end, as a stored
            // record of a file changed elsewhere may hold.
            const Rint64 line = Rint64(rng() % uint64_t(Lines() + (rng() % 8 == 0 ? 50 : 1)));
            list.AddLine(line);
            model.AddLine(line);
        } else if (r == 2 && list.GetCount()) {
            const Rint64 line = list.GetLine(int(rng() % uint32_t(list.GetCount())));
            list.RemoveLine(line);
            model.RemoveLine(line);
        } else if (r == 3 && list.GetCount()) {
            // The debugger moves a breakpoint down to the next statement.
            const int at = int(rng() % uint32_t(list.GetCount()));
            const Rint64 line = list.GetLine(at) + Rint64(rng() % 4);
            list.SetLine(at, line);
            model.SetLine(size_t(at), line);
        } else if (r == 4 && rng() % 50 == 0) {
            // The page lets the lines go and binds them again.
            list.SetLineIndex(nullptr);
            model.Rebind(false);
            Check(-1);
            list.SetLineIndex(index.get());
            model.Rebind(true);
        } else if (r == 5 && rng() % 200 == 0) {
            list.Clear();
            model.entries.clear();
        }
    }

    // An edit, then a change of the breakpoints, each checked.
    void Step(int step)
    {
        Edit();
        if (!::testing::Test::HasFatalFailure())
            Check(step);
        if (!::testing::Test::HasFatalFailure())
            Churn();
        if (!::testing::Test::HasFatalFailure())
            Check(step);
    }

    void Check(int step)
    {
        ASSERT_EQ(page->wrongReport, "") << "step " << step;
        ASSERT_EQ(list.GetCount(), int(model.entries.size())) << "step " << step;
        for (int i = 0; i < list.GetCount(); ++i) {
            const ModelBreakpoint &m = model.entries[size_t(i)];
            ASSERT_EQ(list.GetPosition(i), m.position) << "step " << step << " breakpoint " << i;
            ASSERT_EQ(list.GetLine(i), m.line) << "step " << step << " breakpoint " << i;
        }
    }

    std::mt19937 rng;
    std::unique_ptr<RFile> doc;
    std::unique_ptr<RLineIndex> index;
    Model model;
    RBreakpointList list;
    std::unique_ptr<FollowingPage> page;
};

TEST(BreakpointMoves, RandomEditsUndoAndRedoMatchThePlainModel)
{
    RandomSourceEdits run(20261216);
    for (int step = 0; step < 100000 && !::testing::Test::HasFatalFailure(); ++step)
        run.Step(step);
    EXPECT_GT(run.page->changes, 50000);
}

} // namespace
