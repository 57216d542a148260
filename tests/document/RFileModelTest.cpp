// Random edits, undo, redo and saves checked against a plain byte vector.
#include "DocTestUtil.h"
#include "document/RUndoLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace doctest;

namespace {

// One edit as the model sees it, with the bytes it removed and the bytes it put in, so the same
// record can be applied forward for redo or backward for undo.
struct ModelOp
{
    int type; // 1 delete, 2 insert, 3 overwrite
    Rint64 pos;
    // Bytes replaced or removed at pos; empty for an insert.
    std::vector<uint8_t> oldBytes;
    // Bytes written or inserted at pos; empty for a delete, and for an overwrite cut to the length
    // the document really wrote.
    std::vector<uint8_t> newBytes;
};
using ModelStep = std::vector<ModelOp>;

// The document's bytes as a list of chunks: an insert or delete moves at
// most one chunk's bytes, so the model costs little beside the document
// even on a 64 MiB file.
class ChunkedBytes
{
public:
    // Chunks start at 64 KiB each; later inserts and erases let them shrink or grow up to twice
    // this before a split.
    static constexpr size_t kChunk = size_t(64) << 10;

    // Rebuilds the chunks from a flat vector: 150000 bytes give chunks of 65536, 65536 and 18928;
    // an empty vector gives no chunks at all.
    ChunkedBytes &operator=(const std::vector<uint8_t> &all)
    {
        m_chunks.clear();
        m_size = all.size();
        for (size_t at = 0; at < all.size(); at += kChunk)
            m_chunks.emplace_back(all.begin() + Rint64(at),
                                  all.begin() + Rint64(std::min(all.size(), at + kChunk)));
        return *this;
    }

    size_t size() const { return m_size; }

    // Copies n bytes from pos on, walking from chunk to chunk; a read that runs past the last
    // chunk returns fewer than n bytes.
    std::vector<uint8_t> Read(Rint64 pos, Rint64 n) const
    {
        std::vector<uint8_t> out;
        out.reserve(size_t(n));
        size_t i = 0, off = 0;
        Locate(size_t(pos), &i, &off);
        for (; n > 0 && i < m_chunks.size(); ++i, off = 0) {
            const auto &c = m_chunks[i];
            const size_t take = std::min(c.size() - off, size_t(n));
            out.insert(out.end(), c.begin() + Rint64(off), c.begin() + Rint64(off + take));
            n -= Rint64(take);
        }
        return out;
    }

    // Replaces bytes in place across chunk borders without changing the size; the caller keeps pos
    // plus the input length within the data, as Apply does with the trimmed newBytes.
    void Overwrite(Rint64 pos, const std::vector<uint8_t> &in)
    {
        size_t i = 0, off = 0, done = 0;
        Locate(size_t(pos), &i, &off);
        for (; done < in.size(); ++i, off = 0) {
            auto &c = m_chunks[i];
            const size_t take = std::min(c.size() - off, in.size() - done);
            std::copy(in.begin() + Rint64(done), in.begin() + Rint64(done + take),
                      c.begin() + Rint64(off));
            done += take;
        }
    }

    // The whole input goes into the single chunk that holds pos; Locate maps pos equal to the size
    // onto the end of the last chunk, so a new empty chunk is added only when there are no chunks
    // yet.
    void Insert(Rint64 pos, const std::vector<uint8_t> &in)
    {
        if (in.empty())
            return;
        size_t i = 0, off = 0;
        Locate(size_t(pos), &i, &off);
        if (i == m_chunks.size()) {
            m_chunks.emplace_back();
            off = 0;
        }
        auto &c = m_chunks[i];
        c.insert(c.begin() + Rint64(off), in.begin(), in.end());
        m_size += in.size();
        // Splits an overgrown chunk: 65536 bytes plus 100000 inserted make 165536, over 131072,
        // and become chunks of 65536, 65536 and 34464.
        if (c.size() > 2 * kChunk) {
            // Split so no chunk grows without bound.
            std::vector<std::vector<uint8_t>> parts;
            for (size_t at = 0; at < c.size(); at += kChunk)
                parts.emplace_back(c.begin() + Rint64(at),
                                   c.begin() + Rint64(std::min(c.size(), at + kChunk)));
            m_chunks.erase(m_chunks.begin() + Rint64(i));
            m_chunks.insert(m_chunks.begin() + Rint64(i), parts.begin(), parts.end());
        }
    }

    // Removes n bytes starting at pos, which must lie within the data; m_size drops first, then
    // the bytes are taken from consecutive chunks.
    void Erase(Rint64 pos, Rint64 n)
    {
        size_t i = 0, off = 0;
        Locate(size_t(pos), &i, &off);
        m_size -= size_t(n);
        while (n > 0) {
            auto &c = m_chunks[i];
            const size_t take = std::min(c.size() - off, size_t(n));
            c.erase(c.begin() + Rint64(off), c.begin() + Rint64(off + take));
            n -= Rint64(take);
            // An emptied chunk is removed, so the next chunk slides into index i and i stays put;
            // otherwise i moves on. This keeps every chunk non-empty.
            if (c.empty())
                m_chunks.erase(m_chunks.begin() + Rint64(i));
            else
                ++i;
            off = 0;
        }
    }

    bool operator==(const std::vector<uint8_t> &all) const
    {
        // Comparing sizes first means std::equal below never reads past the end of the vector.
        if (all.size() != m_size)
            return false;
        size_t at = 0;
        for (const auto &c : m_chunks) {
            if (!std::equal(c.begin(), c.end(), all.begin() + Rint64(at)))
                return false;
            at += c.size();
        }
        return true;
    }

    // Joins all chunks into one vector, used to snapshot the bytes at a save.
    std::vector<uint8_t> Flat() const { return Read(0, Rint64(m_size)); }

private:
    // The chunk holding pos and the offset in it; pos == size gives the end.
    void Locate(size_t pos, size_t *index, size_t *offset) const
    {
        size_t i = 0;
        // A position equal to a chunk's size moves on to offset 0 of the next chunk, except in the
        // last chunk, where it stays at its end. With chunks of 10 and 5, pos 10 gives (1, 0) and
        // pos 15 gives (1, 5).
        while (i < m_chunks.size() && pos >= m_chunks[i].size() &&
               !(pos == m_chunks[i].size() && i + 1 == m_chunks.size())) {
            pos -= m_chunks[i].size();
            ++i;
        }
        *index = i;
        *offset = pos;
    }

    std::vector<std::vector<uint8_t>> m_chunks;
    // Sum of all chunk sizes, kept up to date by each change so size() needs no walk.
    size_t m_size = 0;
};

// Lets a byte vector on the left compare with the model, as in ReadAll(doc) == model.bytes.
inline bool operator==(const std::vector<uint8_t> &all, const ChunkedBytes &b) { return b == all; }

// The expected document: its bytes, plus undo and redo stacks of whole steps that mirror the
// document's undo log.
class Model
{
public:
    ChunkedBytes bytes;
    std::vector<ModelStep> undo, redo;

    // Forward applies the op, backward undoes it. Insert-forward and delete-backward both insert
    // their in bytes; insert-backward and delete-forward both erase as many bytes as out holds.
    void Apply(const ModelOp &op, bool forward)
    {
        const auto &in = forward ? op.newBytes : op.oldBytes;
        const auto &out = forward ? op.oldBytes : op.newBytes;
        if (op.type == 3)
            bytes.Overwrite(op.pos, in);
        else if ((op.type == 2) == forward)
            bytes.Insert(op.pos, in);
        else
            bytes.Erase(op.pos, Rint64(out.size()));
    }
};

// Lengths in four bands: 60% in 1..16, 25% in 17..2000, 10% in 2001..40000 and 5% in
// 40001..200000.
Rint64 PickLength(std::mt19937 &rng)
{
    int r = int(rng() % 100);
    if (r < 60)
        return 1 + rng() % 16;
    if (r < 85)
        return 17 + rng() % 1984;
    if (r < 95)
        return 2001 + rng() % 38000;
    return 40001 + rng() % 160000;
}

// Drives the document and the model from one random generator, and checks the document around each
// change against the model.
struct ModelRun
{
    RFile *doc;
    Model model;
    std::mt19937 rng;
    int checks = 0;
    std::string last; // the action being checked, for failure messages

    explicit ModelRun(RFile *d, std::vector<uint8_t> original, uint32_t seed) : doc(d), rng(seed)
    {
        model.bytes = original;
    }

    // Widens the span by 17 bytes on each side and clamps it: an op at 5 with 10 bytes checks
    // 0..32. Both the document's size and its block total must equal the model's size.
    void CheckRange(Rint64 from, Rint64 to)
    {
        Rint64 size = Rint64(model.bytes.size());
        ASSERT_EQ(doc->Size(), size) << last;
        ASSERT_EQ(doc->Blocks().Total(), size) << last;
        from = std::max<Rint64>(0, from - 17);
        to = std::min(size, to + 17);
        if (to <= from)
            return;
        std::vector<uint8_t> got(size_t(to - from));
        // The last ReadBytes argument is true on every third check and false otherwise, so reads
        // take both forms across the run.
        bool resident = (++checks % 3) == 0;
        ASSERT_EQ(doc->ReadBytes(from, to - from, got.data(), resident), to - from);
        ASSERT_TRUE(got == model.bytes.Read(from, to - from))
            << "range " << from << ".." << to << " after " << last;
    }

    void CheckAll()
    {
        ASSERT_EQ(doc->Size(), Rint64(model.bytes.size()));
        ASSERT_TRUE(ReadAll(doc) == model.bytes);
    }

    // One random edit in the given undo mode; the model op when it changed bytes.
    bool Edit(int mode, ModelOp *op)
    {
        // 35% overwrite, 35% insert, 30% delete. An empty document forces r to 50, an insert,
        // since the other two pick a position below the size.
        Rint64 size = Rint64(model.bytes.size());
        int r = int(rng() % 100);
        Rint64 len = PickLength(rng);
        if (size == 0)
            r = 50;
        if (r < 35) {
            Rint64 pos = Rint64(rng() % uint64_t(size));
            // The document clamps an overwrite or a delete at the end of the data, so n is the
            // count it reports; at size 100, pos 90 and len 30 give n = 10.
            Rint64 n = std::min(len, size - pos);
            op->type = 3;
            op->pos = pos;
            op->oldBytes = model.bytes.Read(pos, n);
            if (rng() % 5 == 0) {
                int fill = int(rng() % 4);
                op->newBytes.assign(size_t(n), uint8_t(fill));
                EXPECT_EQ(doc->OverwriteBytes(pos, len, nullptr, fill, mode), n);
            } else {
                op->newBytes = RandomBytes(size_t(len), rng());
                EXPECT_EQ(doc->OverwriteBytes(pos, len, op->newBytes.data(), -1, mode), n);
                // Only n of the len random bytes were written, so the op keeps just those.
                op->newBytes.resize(size_t(n));
            }
        } else if (r < 70) {
            Rint64 pos = Rint64(rng() % uint64_t(size + 1));
            if (rng() % 50 == 0)
                pos = size + 1000; // past the end appends
            op->type = 2;
            op->pos = std::min(pos, size);
            if (rng() % 4 == 0) {
                int fill = int(rng() % 3);
                op->newBytes.assign(size_t(len), uint8_t(fill));
                EXPECT_EQ(doc->InsertBytes(pos, len, nullptr, fill, mode), len);
            } else {
                op->newBytes = RandomBytes(size_t(len), rng());
                EXPECT_EQ(doc->InsertBytes(pos, len, op->newBytes.data(), -1, mode), len);
            }
        } else {
            Rint64 pos = Rint64(rng() % uint64_t(size));
            Rint64 n = std::min(len, size - pos);
            op->type = 1;
            op->pos = pos;
            op->oldBytes = model.bytes.Read(pos, n);
            EXPECT_EQ(doc->DeleteBytes(pos, len, mode), n);
        }
        model.Apply(*op, true);
        return true;
    }

    // Runs of one length overwritten in one edit: short ones far apart get
    // blocks of their own, close or long ones go through the pieces.
    void RunsEdit(int mode, ModelStep &step)
    {
        const Rint64 size = Rint64(model.bytes.size());
        const int r = int(rng() % 100);
        // Run lengths: 60% in 1..8, 25% in 9..308, 15% in 301..20300. A document shorter than one
        // run gets no edit, and the step stays empty.
        const Rint64 len = r < 60 ? 1 + rng() % 8 : r < 85 ? 9 + rng() % 300 : 301 + rng() % 20000;
        if (size < len)
            return;
        std::vector<Rint64> positions;
        // Each run starts after the previous run's end plus a gap of 0..599 (one time in four) or
        // 0..4999 bytes, so runs never overlap; at most 1..40 runs are placed while they still
        // fit.
        Rint64 p = Rint64(rng() % uint64_t(size - len + 1));
        const int want = 1 + int(rng() % 40);
        while (int(positions.size()) < want && p + len <= size) {
            positions.push_back(p);
            p += len + (rng() % 4 == 0 ? Rint64(rng() % 600) : Rint64(rng() % 5000));
        }
        const bool same = rng() % 2 == 0;
        // With same, one len-byte pattern is read at offset 0 for every run; otherwise run i reads
        // its own bytes at i * len. The model below reads the same offsets, matching the 0 or len
        // passed to OverwriteRuns.
        const std::vector<uint8_t> bytes =
            RandomBytes(size_t(len) * (same ? 1 : positions.size()), rng());
        ASSERT_EQ(doc->OverwriteRuns(positions, len, bytes.data(), same ? 0 : len, mode),
                  Rint64(positions.size()))
            << last;
        for (size_t i = 0; i < positions.size(); ++i) {
            ModelOp op;
            op.type = 3;
            op.pos = positions[i];
            op.oldBytes = model.bytes.Read(positions[i], len);
            const uint8_t *src = bytes.data() + (same ? 0 : i * size_t(len));
            op.newBytes.assign(src, src + len);
            model.Apply(op, true);
            step.push_back(std::move(op));
        }
        // Checks come after all runs are applied, since the document changes them in one call.
        for (const ModelOp &op : step)
            CheckOp(op);
    }

    void CheckOp(const ModelOp &op)
    {
        // Appends something like " op3@100+8/8" (type, position, old and new lengths) to the
        // failure message.
        last += " op" + std::to_string(op.type) + "@" + std::to_string(op.pos) + "+" +
                std::to_string(op.oldBytes.size()) + "/" + std::to_string(op.newBytes.size());
        // The longer of old and new covers inserted bytes and the bytes that slid into a deleted
        // stretch.
        Rint64 n = Rint64(std::max(op.oldBytes.size(), op.newBytes.size()));
        CheckRange(op.pos, op.pos + n);
    }

    // A single edit or a compound edit of up to three steps.
    void EditStep()
    {
        last = "edit";
        ModelStep step;
        // One step in ten is a runs edit, half single and half compound; of the rest, one in four
        // is a compound of 1..3 edits; the others are single edits.
        if (rng() % 10 == 0) {
            const bool single = rng() % 2 == 0;
            RunsEdit(single ? RFile::UndoSingle : RFile::UndoCompound, step);
            if (!single && !step.empty())
                doc->CommitEdit(13);
            // Nothing changed, so no undo step is pushed and the redo stack stays.
            if (step.empty())
                return;
        } else if (rng() % 4 == 0) {
            int k = 1 + int(rng() % 3);
            for (int i = 0; i < k; ++i) {
                ModelOp op;
                Edit(RFile::UndoCompound, &op);
                CheckOp(op);
                step.push_back(std::move(op));
            }
            doc->CommitEdit(rng() % 2 ? -1 : 12);
        } else {
            ModelOp op;
            Edit(RFile::UndoSingle, &op);
            CheckOp(op);
            step.push_back(std::move(op));
        }
        model.undo.push_back(std::move(step));
        // A new step drops whatever could have been redone, in the model as in the document.
        model.redo.clear();
    }

    // Callers make sure the model's undo stack is not empty.
    void UndoStep()
    {
        last = "undo";
        ASSERT_EQ(doc->UndoLog()->Undo(), 1);
        ModelStep step = std::move(model.undo.back());
        model.undo.pop_back();
        // The document takes back the whole step at once.
        for (auto it = step.rbegin(); it != step.rend(); ++it)
            model.Apply(*it, false);
        for (const ModelOp &op : step)
            CheckOp(op);
        model.redo.push_back(std::move(step));
    }

    void RedoStep()
    {
        last = "redo";
        ASSERT_EQ(doc->UndoLog()->Redo(), 1);
        ModelStep step = std::move(model.redo.back());
        model.redo.pop_back();
        // Redo replays ops in their original order.
        for (const ModelOp &op : step)
            model.Apply(op, true);
        for (const ModelOp &op : step)
            CheckOp(op);
        model.undo.push_back(std::move(step));
    }
};

int EnvInt(const char *name, int fallback)
{
    const char *v = std::getenv(name);
    // An unset variable gives the fallback; text that is not a number gives 0 from atoi.
    return v ? std::atoi(v) : fallback;
}

// Runs random edits with checks every 500 steps, then undoes everything back to the original,
// redoes everything, and saves in place. A memory limit of 0 is passed to SwapGuard as given.
void RunModel(Rint64 fileSize, int edits, Rint64 memoryLimit, uint32_t seed)
{
    SwapGuard swap(memoryLimit);
    orvotest::TempDir dir;
    QString path = dir.file(QStringLiteral("model.bin"));
    std::vector<uint8_t> original = RandomBytes(size_t(fileSize), seed);
    WriteFile(path, original);
    auto doc = OpenDoc(path);
    // seed * 7 + 1 keeps the edit stream apart from the random file bytes made from seed.
    ModelRun run(doc.get(), original, seed * 7 + 1);

    for (int i = 1; i <= edits; ++i) {
        int r = int(run.rng() % 100);
        if (r < 4 && !run.model.undo.empty())
            run.UndoStep();
        else if (r < 6 && !run.model.redo.empty())
            run.RedoStep();
        else
            run.EditStep();
        // A failed ASSERT inside a helper only returns from that helper, so the loop checks for it
        // and stops.
        if (::testing::Test::HasFatalFailure())
            return;
        if (i % 500 == 0)
            run.CheckAll();
        if (::testing::Test::HasFatalFailure())
            return;
    }
    run.CheckAll();
    EXPECT_TRUE(doc->IsModified());

    // Undo everything: the original bytes and not modified.
    while (!run.model.undo.empty()) {
        run.UndoStep();
        if (::testing::Test::HasFatalFailure())
            return;
    }
    // With every step undone, a further undo returns 0.
    EXPECT_EQ(doc->UndoLog()->Undo(), 0);
    run.CheckAll();
    EXPECT_TRUE(ReadAll(doc.get()) == original);
    EXPECT_FALSE(doc->IsModified());

    // Redo everything: the edited bytes again.
    while (!run.model.redo.empty()) {
        run.RedoStep();
        if (::testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_EQ(doc->UndoLog()->Redo(), 0);
    run.CheckAll();
    EXPECT_TRUE(doc->IsModified());

    // Save in place; the file on disk equals the model byte for byte.
    ASSERT_EQ(doc->DetachReferencingFiles(false), 0);
    ASSERT_EQ(doc->SaveInPlace(dir.file(QStringLiteral("Orvo1.tmp")), nullptr), 0);
    EXPECT_TRUE(ReadFile(path) == run.model.bytes);
    // The temporary name passed to SaveInPlace is gone once the save succeeds.
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Orvo1.tmp"))));
    run.CheckAll();
}

} // namespace

TEST(RFileModel, RandomEditsUndoRedoAndSaveMatchTheModel)
{
    // 64 MiB and 20000 edits unless the environment variables say otherwise.
    RunModel(Rint64(EnvInt("ORVO_MODEL_MIB", 64)) << 20, EnvInt("ORVO_MODEL_EDITS", 20000), 0,
             12345);
}

TEST(RFileModel, RandomEditsWithASmallMemoryLimitSwap)
{
    // 1 MiB of memory for 16 MiB of document: pieces go to the swap file and
    // come back from it throughout.
    RunModel(Rint64(16) << 20, EnvInt("ORVO_MODEL_SWAP_EDITS", 4000), 1 << 20, 777);
}

TEST(RFileModel, SavesBetweenEditsKeepDiskAndModelEqual)
{
    // A 4 MiB limit on an 8 MiB document, with saves mixed in.
    SwapGuard swap(4 << 20);
    orvotest::TempDir dir;
    QString path = dir.file(QStringLiteral("saved.bin"));
    std::vector<uint8_t> original = RandomBytes(size_t(8) << 20, 99);
    WriteFile(path, original);
    auto doc = OpenDoc(path);
    ModelRun run(doc.get(), original, 4242);
    for (int i = 1; i <= 3000; ++i) {
        int r = int(run.rng() % 100);
        if (r < 5 && !run.model.undo.empty()) {
            run.UndoStep();
        } else if (r < 8 && !run.model.redo.empty()) {
            run.RedoStep();
        } else if (r < 10) {
            ASSERT_EQ(doc->DetachReferencingFiles(false), 0);
            QString temp =
                doc->GetMovedDiskBytes() > 0 ? dir.file(QStringLiteral("Orvo7.tmp")) : QString();
            ASSERT_EQ(doc->SaveInPlace(temp, nullptr), 0);
            // The journal is cleared and the flag reset by hand here, unlike the MarkSaved path in
            // the next test.
            doc->ClearEditJournal();
            doc->SetModified(false);
            ASSERT_TRUE(ReadFile(path) == run.model.bytes) << "after save " << i;
            // Undo does not reach behind a save in this model.
            run.model.undo.clear();
            // A redo could pass the saved state too, so both stacks go.
            run.model.redo.clear();
        } else {
            run.EditStep();
        }
        if (::testing::Test::HasFatalFailure())
            return;
        if (i % 250 == 0)
            run.CheckAll();
    }
    run.CheckAll();
}

// Saves between random edits, undos and redos, in place and under new names,
// as the window saves: the document is modified exactly when it is not at
// the state last saved. Undo and redo reach back across the saves, and a
// state reached again by undo or redo is unmodified only when it is the
// saved one itself, not merely equal to it.
TEST(RFileModel, ModifiedFlagFollowsTheLastSaveAcrossUndoAndRedo)
{
    SwapGuard swap(4 << 20);
    orvotest::TempDir dir;
    QString path = dir.file(QStringLiteral("flag0.bin"));
    std::vector<uint8_t> original = RandomBytes(size_t(64) << 10, 31);
    WriteFile(path, original);
    auto doc = OpenDoc(path);
    ModelRun run(doc.get(), original, 5150);
    // Every state the document passes through gets an id; the undo and redo
    // stacks of the model carry the ids the steps lead to.
    int current = 0, saved = 0, next = 1;
    std::vector<int> undoIds, redoIds;
    std::vector<uint8_t> savedBytes = original;
    int names = 0;
    for (int i = 1; i <= 1500; ++i) {
        const int r = int(run.rng() % 100);
        // With non-empty stacks: 20% undo, 15% redo, 10% save, and the rest edits.
        if (r < 20 && !run.model.undo.empty()) {
            run.UndoStep();
            redoIds.push_back(current);
            current = undoIds.back();
            undoIds.pop_back();
        } else if (r < 35 && !run.model.redo.empty()) {
            run.RedoStep();
            undoIds.push_back(current);
            current = redoIds.back();
            redoIds.pop_back();
        } else if (r < 45) {
            // One save in four goes to a new name flag<n>.bin through SaveAs; the others save in
            // place.
            const bool newName = run.rng() % 4 == 0;
            run.last = newName ? "save as" : "save";
            ASSERT_EQ(doc->DetachReferencingFiles(false), 0) << i;
            if (newName) {
                path = dir.file(QStringLiteral("flag%1.bin").arg(++names));
                ASSERT_EQ(doc->SaveAs(path, nullptr), 0) << i;
                doc->SetName(path);
            } else {
                const QString temp = doc->GetMovedDiskBytes() > 0
                                         ? dir.file(QStringLiteral("Orvo8.tmp"))
                                         : QString();
                ASSERT_EQ(doc->SaveInPlace(temp, nullptr), 0) << i;
            }
            doc->MarkSaved();
            // The second Reload argument is true only for a save in place.
            ASSERT_EQ(doc->Reload(false, !newName), 0) << i;
            saved = current;
            savedBytes = run.model.bytes.Flat();
            ASSERT_TRUE(ReadFile(path) == savedBytes) << "after save " << i;
        } else {
            const size_t before = run.model.undo.size();
            run.EditStep();
            // A runs edit that found no room pushes no step, so the state keeps its id.
            if (run.model.undo.size() > before) {
                undoIds.push_back(current);
                redoIds.clear();
                current = next++;
            }
        }
        if (::testing::Test::HasFatalFailure())
            return;
        // The core rule: modified exactly when the current state's id differs from the saved one,
        // even when the bytes happen to match.
        ASSERT_EQ(doc->IsModified(), current != saved) << run.last << " at " << i;
        if (current == saved)
            ASSERT_TRUE(ReadAll(doc.get()) == savedBytes) << run.last << " at " << i;
    }
    run.CheckAll();
}
