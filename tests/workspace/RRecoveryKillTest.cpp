// A child process edits a document under auto-recovery and is killed at a
// random moment, often while a write runs; the recovered document must
// equal the document after one of the steps the child could have written.
#include "RecoveryTestUtil.h"

#include "base/RResult.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <csignal>
#include <cstdio>
#include <random>

using namespace rectest;

namespace {

// A 4 MiB fixture, four times the large insertion in RunStep.
constexpr Rint64 kFixtureSize = 4 * 1048576;
// Steps per seed; ModelsOf therefore gives kSteps + 1 states.
constexpr int kSteps = 24;

// The edits of one seeded script, applied to a document or to a model.
class ScriptTarget
{
public:
    virtual ~ScriptTarget() = default;
    virtual Rint64 Size() const = 0;
    virtual void Overwrite(Rint64 at, const Bytes &bytes) = 0;
    virtual void Fill(Rint64 at, Rint64 n, uint8_t value) = 0;
    virtual void Insert(Rint64 at, const Bytes &bytes) = 0;
    virtual void Erase(Rint64 at, Rint64 n) = 0;
    // Writes `with` at every position as one undo step.
    virtual void Runs(const std::vector<Rint64> &positions, const Bytes &with) = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
};

// Step `step` of the script of `seed`; the generator keeps its own count of
// what can be undone and redone.
struct ScriptState
{
    std::mt19937 rng;
    // Undo is chosen only while undoable is above 0 and Redo only while redoable is above 0, so
    // the model never moves past either end of its states.
    int undoable = 0;
    int redoable = 0;
};

// Child and parent call this with the same seed, one on the document and one on the byte model.
// Each step draws from rng the same way given the same Size(), so both run the same script as long
// as their sizes agree.
void RunStep(ScriptState &st, ScriptTarget &t)
{
    // pick returns 0 when below is 0 or less.
    auto pick = [&](Rint64 below) { return below <= 0 ? 0 : Rint64(st.rng() % uint64_t(below)); };
    const Rint64 size = t.Size();
    // Nine kinds drawn with equal chance; an undo with nothing to undo becomes a one-byte
    // overwrite, a redo with nothing to redo becomes a fill.
    int kind = int(st.rng() % 9);
    if (kind == 7 && st.undoable == 0)
        kind = 0;
    if (kind == 8 && st.redoable == 0)
        kind = 1;
    switch (kind) {
    case 0:
        t.Overwrite(pick(size), {uint8_t(st.rng())});
        break;
    case 1: {
        const Rint64 n = 2 + pick(5000);
        const Rint64 at = pick(size - n);
        t.Fill(at, n, uint8_t(st.rng()));
        break;
    }
    case 2: {
        // The 20000 random bytes come from one rng draw used as a seed, so each step takes a fixed
        // number of draws.
        const Rint64 at = pick(size - 20000);
        t.Overwrite(at, doctest::RandomBytes(20000, st.rng()));
        break;
    }
    case 3: {
        // Now and then a large insertion.
        const Rint64 n = pick(4) == 0 ? 1048576 : 1 + pick(3000);
        t.Insert(pick(size), doctest::RandomBytes(size_t(n), st.rng()));
        break;
    }
    case 4: {
        const Rint64 n = 1 + pick(30000);
        t.Erase(pick(size - n), n);
        break;
    }
    case 5:
    case 6: {
        // A replace-all: 1,000 runs in one window of the document.
        const Rint64 start = pick(size - 200000);
        std::vector<Rint64> positions;
        // Gaps of 150 to 189 bytes keep 1000 runs under 190000 bytes, inside the 200000-byte
        // window.
        for (Rint64 p = start; positions.size() < 1000; p += 150 + pick(40))
            positions.push_back(p);
        t.Runs(positions, {uint8_t(st.rng()), uint8_t(st.rng()), uint8_t(st.rng())});
        break;
    }
    case 7:
        t.Undo();
        --st.undoable;
        ++st.redoable;
        return;
    case 8:
        t.Redo();
        ++st.undoable;
        --st.redoable;
        return;
    }
    // A new edit adds one step to undo and drops whatever could have been redone.
    ++st.undoable;
    st.redoable = 0;
}

// Each call is one UndoSingle step on the document; a fill passes no data and its value, the
// others pass data and -1.
class DocTarget : public ScriptTarget
{
public:
    explicit DocTarget(RFile *doc) : m_doc(doc) {}
    Rint64 Size() const override { return m_doc->Size(); }
    void Overwrite(Rint64 at, const Bytes &b) override
    {
        m_doc->OverwriteBytes(at, Rint64(b.size()), b.data(), -1, RFile::UndoSingle);
    }
    void Fill(Rint64 at, Rint64 n, uint8_t v) override
    {
        m_doc->OverwriteBytes(at, n, nullptr, v, RFile::UndoSingle);
    }
    void Insert(Rint64 at, const Bytes &b) override
    {
        m_doc->InsertBytes(at, Rint64(b.size()), b.data(), -1, RFile::UndoSingle);
    }
    void Erase(Rint64 at, Rint64 n) override { m_doc->DeleteBytes(at, n, RFile::UndoSingle); }
    void Runs(const std::vector<Rint64> &p, const Bytes &with) override
    {
        m_doc->OverwriteRuns(p, Rint64(with.size()), with.data(), 0, RFile::UndoSingle);
    }
    void Undo() override { m_doc->UndoLog()->Undo(); }
    void Redo() override { m_doc->UndoLog()->Redo(); }

private:
    RFile *m_doc;
};

// The byte model: every state the document passed through.
class ModelTarget : public ScriptTarget
{
public:
    // The original is state 0; each edit pushes a state and Undo and Redo only move m_cur.
    explicit ModelTarget(Bytes original) { m_states.push_back(std::move(original)); }
    Rint64 Size() const override { return Rint64(Cur().size()); }
    void Overwrite(Rint64 at, const Bytes &b) override
    {
        Bytes n = Cur();
        std::copy(b.begin(), b.end(), n.begin() + at);
        Push(std::move(n));
    }
    void Fill(Rint64 at, Rint64 k, uint8_t v) override
    {
        Bytes n = Cur();
        std::fill(n.begin() + at, n.begin() + at + k, v);
        Push(std::move(n));
    }
    void Insert(Rint64 at, const Bytes &b) override
    {
        Bytes n = Cur();
        n.insert(n.begin() + at, b.begin(), b.end());
        Push(std::move(n));
    }
    void Erase(Rint64 at, Rint64 k) override
    {
        Bytes n = Cur();
        n.erase(n.begin() + at, n.begin() + at + k);
        Push(std::move(n));
    }
    void Runs(const std::vector<Rint64> &p, const Bytes &with) override
    {
        Bytes n = Cur();
        for (Rint64 at : p)
            std::copy(with.begin(), with.end(), n.begin() + at);
        Push(std::move(n));
    }
    void Undo() override { --m_cur; }
    void Redo() override { ++m_cur; }
    const Bytes &Cur() const { return m_states[m_cur]; }

private:
    // States past m_cur are dropped first: from [A, B, C] with m_cur at 1, pushing D gives [A, B,
    // D] and m_cur 2.
    void Push(Bytes b)
    {
        m_states.resize(m_cur + 1);
        m_states.push_back(std::move(b));
        ++m_cur;
    }
    std::vector<Bytes> m_states;
    size_t m_cur = 0;
};

// after[k] is the document after the first k steps, after[0] the original; an undo step repeats an
// earlier state.
std::vector<Bytes> ModelsOf(uint32_t seed, const Bytes &original)
{
    ModelTarget model(original);
    ScriptState st{std::mt19937(seed)};
    std::vector<Bytes> after{original};
    for (int k = 0; k < kSteps; ++k) {
        RunStep(st, model);
        after.push_back(model.Cur());
    }
    return after;
}

// Run by the parent only, as its child process.
TEST(RecoveryKill, Child)
{
    // Without the variables set by ThirtySeeds the test skips itself.
    const QByteArray docPath = qgetenv("ORVO_KILL_DOC");
    if (docPath.isEmpty())
        GTEST_SKIP() << "runs as the child of RecoveryKill.ThirtySeeds";
    const uint32_t seed = qgetenv("ORVO_KILL_SEED").toUInt();
    RRecoveryManager manager;
    RRecoveryService::Install(&manager);
    manager.SetInterval(1);
    manager.SetRecoveryDir(QString::fromLocal8Bit(qgetenv("ORVO_KILL_FOLDER")));
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    ASSERT_EQ(doc->Open(QString::fromLocal8Bit(docPath), false), 0);
    // Written by the step loop and read in the state-change handler.
    std::atomic<int> done{0};
    // STEP reports the number of finished steps each time state 2 is reported; the parent takes
    // the last one as the lowest state a recovery may give.
    QObject::connect(&manager, &RRecoveryManager::recoveryStateChanged, [&]() {
        if (manager.GetState(doc.get()) == 2)
            std::printf("STEP %d\n", done.load());
        std::fflush(stdout);
    });
    // WRITE marks the start of each write, which the parent counts to time its kills.
    manager.SetWriteStartHook([](RFile *) {
        std::printf("WRITE\n");
        std::fflush(stdout);
    });
    // Slower writes, so that kills land inside them.
    manager.SetRecordHook([]() {
        // 10 ms per record keeps a write running long enough to be killed in it.
        QThread::msleep(10);
        return true;
    });
    DocTarget target(doc.get());
    ScriptState st{std::mt19937(seed)};
    // The pauses use their own generator so that they never change the script's draws.
    std::mt19937 pause(seed * 7 + 1);
    for (int k = 0; k < kSteps; ++k) {
        // Now and then a pause longer than the interval lets a write start.
        const uint32_t r = pause();
        // One pause in four lasts 1030 to 1179 ms, the others below 100 ms.
        QDeadlineTimer wait(r % 4 == 0 ? 1030 + int(r % 150) : int(r % 100));
        while (!wait.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        // BEGIN is printed before the step is applied, so the parent knows the highest state a
        // write could have seen.
        std::printf("BEGIN %d\n", k + 1);
        std::fflush(stdout);
        RunStep(st, target);
        done = k + 1;
        manager.TriggerAutoRecovery(doc.get());
    }
    // Keeps processing events, so writes go on, until the parent kills the process.
    for (;;) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
}

// Thirty seeded children are killed at random times or right after a write starts; each recovered
// document must match one state the script passed through, save to the same bytes and undo back to
// the original.
TEST(RecoveryKill, ThirtySeeds)
{
    doctest::SwapGuard swap;
    int inWrites = 0;
    int cut = 0;
    // Each seed gets its own temporary folder, fixture and recovery folder.
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        orvotest::TempDir tmp;
        const QString docPath = tmp.file(QStringLiteral("fixture.bin"));
        const QString folder = tmp.file(QStringLiteral("Recovery/"));
        const Bytes original = doctest::RandomBytes(size_t(kFixtureSize), seed);
        doctest::WriteFile(docPath, original);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVO_KILL_DOC"), docPath);
        env.insert(QStringLiteral("ORVO_KILL_FOLDER"), folder);
        env.insert(QStringLiteral("ORVO_KILL_SEED"), QString::number(seed));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        // The child is this test binary, filtered to RecoveryKill.Child.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=RecoveryKill.Child")});
        ASSERT_TRUE(child.waitForStarted());

        // A third of the kills follow the start of a write at once.
        std::mt19937 rng(seed * 31);
        // Seeds 3, 6, ..., 30 are killed at their first or second WRITE line, the others at a
        // deadline of 200 to 3199 ms; for the former, 20 s is only a fallback.
        const bool atWrite = seed % 3 == 0;
        const int writesBeforeKill = 1 + int(rng() % 2);
        QDeadlineTimer deadline(atWrite ? 20000 : 200 + int(rng() % 3000));
        int steps = 0, begun = 0, writes = 0;
        bool killed = false;
        QByteArray pending;
        while (!killed) {
            child.waitForReadyRead(5);
            pending += child.readAllStandardOutput();
            int nl;
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(nl).trimmed();
                pending.remove(0, nl + 1);
                if (line.startsWith("STEP "))
                    steps = line.mid(5).toInt();
                else if (line.startsWith("BEGIN "))
                    begun = line.mid(6).toInt();
                else if (line == "WRITE" && ++writes == writesBeforeKill && atWrite) {
                    ::kill(pid_t(child.processId()), SIGKILL);
                    killed = true;
                    ++inWrites;
                    break;
                }
            }
            // SIGKILL gives the child no chance to finish a write or close its file.
            if (!killed && deadline.hasExpired()) {
                ::kill(pid_t(child.processId()), SIGKILL);
                killed = true;
            }
            // A child that ended on its own, say through a failed assertion, shows its error
            // output here.
            ASSERT_NE(child.state(), QProcess::NotRunning)
                << child.readAllStandardError().toStdString();
        }
        child.waitForFinished();
        // What the child printed before it died, including lines not yet read.
        pending += child.readAllStandardOutput();
        for (const QByteArray &line : pending.split('\n')) {
            if (line.startsWith("STEP "))
                steps = line.mid(5).toInt();
            else if (line.startsWith("BEGIN "))
                begun = line.mid(6).toInt();
        }

        // The same script run on the byte model gives every state the child passed through.
        const std::vector<Bytes> models = ModelsOf(seed, original);
        RRecoveryManager manager;
        RRecoveryService::Install(&manager);
        manager.SetRecoveryDir(folder);
        {
            std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
            ASSERT_EQ(doc->Open(docPath, false), 0);
            const int rc = manager.LoadRecovery(doc.get(), true);
            // 1 means the whole file replayed, 0 that no file was found, R_SHORT_READ that the
            // file ended inside a write.
            ASSERT_TRUE(rc == 1 || rc == 0 || rc == R_SHORT_READ) << rc;
            if (rc == 0)
                EXPECT_EQ(steps, 0);
            cut += rc == R_SHORT_READ;
            const Bytes got = doctest::ReadAll(doc.get());
            bool matched = false;
            // Any state from the last STEP to the last BEGIN is accepted.
            for (int k = steps; k <= begun && !matched; ++k) {
                matched = got == models[size_t(k)];
                // Cut in a write: the first records of the next step (the
                // runs of a replace-all) may be there too.
                if (!matched && rc == R_SHORT_READ && size_t(k + 1) < models.size() &&
                    got.size() == models[size_t(k)].size() &&
                    models[size_t(k + 1)].size() == got.size()) {
                    matched = true;
                    for (size_t i = 0; i < got.size() && matched; ++i)
                        matched =
                            got[i] == models[size_t(k)][i] || got[i] == models[size_t(k + 1)][i];
                }
            }
            EXPECT_TRUE(matched) << "steps " << steps << " begun " << begun << " rc " << rc;

            // Saved, it is the same bytes; undone all the way, the original.
            const QString saved = tmp.file(QStringLiteral("saved.bin"));
            // Saving writes the recovered bytes to disk unchanged.
            ASSERT_EQ(doc->SaveAs(saved, nullptr), 0);
            EXPECT_EQ(orvotest::ReadBytes(saved), ToByteArray(got));
            while (doc->UndoLog()->UndoCount() > 0)
                doc->UndoLog()->Undo();
            EXPECT_EQ(doctest::ReadAll(doc.get()), original);
        }
        // The manager is uninstalled after the document is gone and before it is destroyed.
        RRecoveryService::Install(nullptr);
    }
    // At least five of the ten kills timed on a WRITE line must have happened.
    EXPECT_GE(inWrites, 5);
    // The count of files cut in a write is kept in the test report.
    RecordProperty("cut_in_a_write", cut);
    std::printf("kills after a write began: %d, files cut in a write: %d\n", inWrites, cut);
}

} // namespace
