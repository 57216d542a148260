// Keystrokes in a document with 10^5 bookmarks: the document moving them
// in its moving set and the bookmarks taking their positions from it,
// against the walk over every bookmark that shifted each one by hand.
// Typed at one place in the middle, then scattered over the file.
#include "base/containers/RQuickList.h"
#include "document/RFile.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"

#include "Bench.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr Rint64 kDocSize = 1 << 20;
constexpr int kBookmarks = 100000;
constexpr int kKeys = 4000;

std::unique_ptr<RCompile> MakeBookmarks()
{
    auto compile = std::make_unique<RCompile>();
    compile->IsBookmark = 1;
    compile->Variables = new RQuickList;
    const Rint64 step = kDocSize / kBookmarks;
    for (int i = 0; i < kBookmarks; ++i) {
        const std::string name = "b" + std::to_string(i);
        auto *v = new RVariable;
        v->Name = new char[name.size() + 1];
        memcpy(v->Name, name.c_str(), name.size() + 1);
        v->Start = i * step;
        v->Size = 1;
        AddToList(compile->Variables, v, true);
    }
    return compile;
}

// The shift each bookmark once did on its own, kept here as the baseline.
void HandShift(RCompile *compile, bool insert, Rint64 position, Rint64 length)
{
    for (int i = RBookmarkCompile::GetVariableCount(compile) - 1; i >= 0; --i) {
        RVariable *v = RBookmarkCompile::GetVariable(compile, i);
        if ((v->Flags & RBookmarkCompile::FlagMovesWithCursor) || v->Start < position)
            continue;
        if (!insert && v->Start - position < length)
            RBookmarkCompile::DeleteVariableAt(compile, i);
        else
            v->Start += insert ? length : -length;
    }
}

// The bookmarks' starts, in list order: what a reader sees.
std::vector<Rint64> Starts(const RCompile *compile)
{
    std::vector<Rint64> starts;
    for (int i = 0; i < RBookmarkCompile::GetVariableCount(compile); ++i)
        starts.push_back(RBookmarkCompile::GetVariable(compile, i)->Start);
    return starts;
}

// readEach: the starts are read after every key (as a page that repaints
// the bookmarks' colours after each one reads them).
double Typing(bool scattered, bool byHand, bool readEach, std::vector<Rint64> *starts)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->New(QStringLiteral("Untitled1"), false);
    std::vector<uint8_t> bytes(size_t(kDocSize), 'a');
    doc->InsertBytes(0, kDocSize, bytes.data(), -1, RFile::UndoNone);
    std::unique_ptr<RCompile> compile = MakeBookmarks();
    if (!byHand)
        RBookmarkCompile::Bind(compile.get(), doc.get());
    std::mt19937 rng(7);
    const uint8_t key = 'k';
    const auto edit = [&](bool insert, Rint64 at) {
        if (insert)
            doc->InsertBytes(at, 1, &key, -1, RFile::UndoNone);
        else
            doc->DeleteBytes(at, 1, RFile::UndoNone);
        if (byHand)
            HandShift(compile.get(), insert, at, 1);
        else
            RBookmarkCompile::FollowEdit(compile.get(), doc.get(),
                                         insert ? RFile::ChangeInsert : RFile::ChangeDelete, at, 1,
                                         false);
        if (readEach)
            RBookmarkCompile::SyncPositions(compile.get());
    };
    const double seconds = orvobench::Time(
        [&] {
            Rint64 at = kDocSize / 2;
            for (int i = 0; i < kKeys; ++i) {
                if (scattered)
                    at = Rint64(rng() % uint64_t(doc->Size()));
                edit(true, at);
                if (i % 4 == 3) // a backspace now and then
                    edit(false, at);
                else
                    ++at;
            }
            // The set's way pays for the starts when they are read: once,
            // as the next paint or save would.
            RBookmarkCompile::SyncPositions(compile.get());
        },
        3);
    *starts = Starts(compile.get());
    compile.reset();
    return seconds;
}

int LangBookmarkPositionsBench()
{
    for (bool readEach : {false, true})
        for (bool scattered : {true, false}) {
            std::vector<Rint64> ours, base;
            const double oursTime = Typing(scattered, false, readEach, &ours);
            const double baseTime = Typing(scattered, true, false, &base);
            if (ours != base) {
                std::fprintf(stderr, "the moving set left other starts than the hand shift\n");
                return 1;
            }
            const std::string name = std::string("keystroke_1e5_bookmarks") +
                                     (scattered ? "_scattered" : "") +
                                     (readEach ? "_read_each_key" : "") + "_time";
            orvobench::Report(name.c_str(), oursTime, baseTime, "s");
        }
    return 0;
}

} // namespace

ORVO_BENCH(LangBookmarkPositionsBench);
