// Syntax binding of a page over the real engine and the built grammars,
// comment markers, brace, definition and selection queries.
#include "PageTestSupport.h"

#include "config/records/RSyntax.h"
#include "editor/REditActions.h"
#include "syntax/RQueueThreads.h"
#include "SyntaxFolds.h"
#include "syntax/RSyntaxHighlighter.h"
#include "syntax/RSyntaxParseState.h"

#include "TestUtil.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <gtest/gtest.h>
#include <thread>

using namespace pagetest;

namespace {

QString PageGrammar(const char *name)
{
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../bin/Data/tree-sitter/libtree-sitter-") + QLatin1String(name) +
           QStringLiteral(".so");
}

QString PageSyntaxFile(const char *name)
{
    return orvotest::SourceDir() + QStringLiteral("/resources/grammars/syntax/") +
           QLatin1String(name) + QStringLiteral(".syntaxorvo");
}

#define SKIP_WITHOUT_PAGE_GRAMMAR(name)                                                      \
    do {                                                                                     \
        if (!QFileInfo::exists(PageGrammar(name)))                                           \
            GTEST_SKIP() << "grammar library " << name << " was not built (package absent)"; \
    } while (0)

// Settings with a few syntax rows (ids 1 upwards in order); "C" and
// "Python" use their grammars, any other name a row without a grammar.
struct SyntaxEnvironment : Environment
{
    orvotest::TempDir dir;
    explicit SyntaxEnvironment(std::initializer_list<const char *> names)
    {
        int id = 1;
        for (const char *n : names) {
            auto *s = new RSyntax;
            s->MenuText = QString::fromUtf8(n);
            s->Id = id++;
            s->Beautifier = 10 + s->Id;
            const QByteArray name(n);
            const char *grammar = name == "C" ? "cpp" : name == "Python" ? "python" : nullptr;
            if (grammar) {
                s->LibraryFile = PageGrammar(grammar);
                s->SyntaxFile = PageSyntaxFile(grammar);
            } else {
                s->LibraryFile = dir.file(QStringLiteral("libtree-sitter-none.so"));
                s->SyntaxFile = dir.file(QStringLiteral("none.syntaxorvo"));
            }
            config.Syntaxes.Append(s);
        }
    }
    ~SyntaxEnvironment()
    {
        for (int i = 0; i < config.Syntaxes.Count; ++i)
            delete static_cast<RSyntax *>(config.Syntaxes.Items[i]);
        config.Syntaxes.Clear();
    }
};

QStringList Markers(TFormEdit *page)
{
    QString a, b, c;
    page->GetCommentMarkers(&a, &b, &c);
    return {a, b, c};
}

// Paints (which makes the blocks) and waits until the parse thread is done
// and its results reached the page.
bool WaitForParse(TFormEdit *page, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    std::vector<RColor> colours(size_t(std::max<Rint64>(page->GetFileSize(), 1)));
    QByteArray bytes = ReadAll(page->GetFile());
    page->ApplyColors(0, page->GetFileSize(), reinterpret_cast<uchar *>(bytes.data()),
                      colours.data());
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents();
        RThreadParse *thread = RThreadParse::Get();
        const bool busy = (thread && (thread->GetQueueCount() > 0 || thread->isRunning())) ||
                          page->syntaxParsePending;
        if (!busy) {
            QCoreApplication::processEvents();
            return true;
        }
        QThread::msleep(2);
    }
    return false;
}

} // namespace

TEST(PageSyntax, CommentMarkersBySyntaxNameOrTemplate)
{
    SyntaxEnvironment env({"&Python", "SQL", "HTML", "Common Lisp", "Rust", "PowerShell"});
    Page p(QByteArray("x = 1\n"), true);
    const struct
    {
        int id;
        QStringList want;
    } cases[] = {
        {1, {"#", "", ""}},  {2, {"-- ", "/*", "*/"}}, {3, {"", "<!--", "-->"}},
        {4, {";;", "", ""}}, {5, {"//", "/*", "*/"}},  {6, {"#", "<#", "#>"}},
    };
    for (const auto &c : cases) {
        p.page->SetSyntax(c.id, true);
        EXPECT_EQ(Markers(p.page.get()), c.want) << c.id;
    }
    // Without a syntax the file-bar template's base name decides.
    p.page->SetSyntax(0, true);
    p.page->SetFileBarTemplate(QStringLiteral("/templates/sql.bt"), true);
    EXPECT_EQ(Markers(p.page.get()), QStringList({"-- ", "/*", "*/"}));
    p.page->SetFileBarTemplate(QStringLiteral("Pascal.bt"), true);
    EXPECT_EQ(Markers(p.page.get()), QStringList({"//", "{", "}"}));
    p.page->SetFileBarTemplate(QString(), true);
    EXPECT_EQ(Markers(p.page.get()), QStringList({"//", "/*", "*/"}));
}

TEST(PageSyntax, SettingASyntaxBuildsAndDropsItsObjects)
{
    SKIP_WITHOUT_PAGE_GRAMMAR("cpp");
    SyntaxEnvironment env({"C", "Python", "Plain"});
    Page p(QByteArray("int a;\n"), true);
    TFormEdit *page = p.page.get();
    EXPECT_FALSE(page->HasSyntax());
    EXPECT_EQ(page->GetSyntaxTreeText(nullptr, 0, 0), -1);
    QString name;
    page->GetSyntaxName(&name, false);
    EXPECT_EQ(name, QStringLiteral("Plain"));

    EXPECT_TRUE(page->SetSyntax(1, false));
    ASSERT_NE(page->GetHighlightState(), nullptr); // the C file has folds
    EXPECT_EQ(page->syntaxChosenExplicitly, 0);
    ASSERT_TRUE(WaitForParse(page));
    // The C grammar's tree over the page's 7 bytes.
    QString tree;
    ASSERT_EQ(page->GetSyntaxTreeText(&tree, 0, 0), 0);
    EXPECT_TRUE(tree.startsWith(QStringLiteral("(translation_unit [0 7]"))) << tree.toStdString();
    // The same id changes nothing but still records the explicit choice;
    // a new settings list looks the row up again. The trees stay: they
    // are there at once, with no parse to wait for.
    EXPECT_FALSE(page->SetSyntax(1, true));
    EXPECT_EQ(page->syntaxChosenExplicitly, 1);
    page->RefreshSyntaxObject();
    QString kept;
    ASSERT_EQ(page->GetSyntaxTreeText(&kept, 0, 0), 0);
    EXPECT_EQ(kept, tree);
    page->GetSyntaxName(&name, true);
    EXPECT_EQ(name, QStringLiteral("C"));
    EXPECT_EQ(page->GetBeautifyMode(), 11);
    page->SetBeautifyMode(3);
    EXPECT_EQ(page->syntax->Beautifier, 3);

    // A row whose grammar is missing keeps a parse state that colours
    // nothing, and no fold ranges.
    page->SetSyntax(3, false);
    EXPECT_EQ(page->GetHighlightState(), nullptr);
    EXPECT_TRUE(page->HasSyntax());
    ASSERT_TRUE(WaitForParse(page));
    {
        std::vector<RColor> colours(7);
        QByteArray bytes = ReadAll(page->GetFile());
        page->ApplyColors(0, 7, reinterpret_cast<uchar *>(bytes.data()), colours.data());
        for (const RColor &c : colours)
            EXPECT_EQ(c.fore, -1);
    }
    page->SetSyntax(0, false);
    EXPECT_EQ(page->GetSyntaxTreeText(&tree, 0, 0), -1);
    EXPECT_FALSE(page->HasSyntax());
    EXPECT_EQ(page->GetBeautifyMode(), p.fi->beautifierIndex);
    page->SetBeautifyMode(7);
    EXPECT_EQ(p.fi->beautifierIndex, 7);
}

TEST(PageSyntax, FinishedParsesRefreshTheFoldRanges)
{
    SKIP_WITHOUT_PAGE_GRAMMAR("cpp");
    SyntaxEnvironment env({"C"});
    Page p(QByteArray("int main() {\n  return 0;\n}\n"), true);
    TFormEdit *page = p.page.get();
    page->SetSyntax(1, false);
    ASSERT_TRUE(WaitForParse(page));
    // No syntax file has a symbols section: no definitions state.
    EXPECT_EQ(page->GetDefinitionState(), nullptr);
    // The symbols thread fills the fold ranges once the parse is done.
    using Fold = std::tuple<Rint64, Rint64, int>;
    const std::vector<Fold> folds{{11, 15, 0}};
    QElapsedTimer t;
    t.start();
    while ((FoldsPending(*page->GetHighlightState()) ||
            FoldsOf(*page->GetHighlightState()) != folds) &&
           t.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    EXPECT_EQ(FoldsOf(*page->GetHighlightState()), folds);
    // The views' indent guides read the fold columns.
    int columns[64];
    EXPECT_EQ(page->FoldColumnsOfLine(1, columns, 64), 1);
    EXPECT_EQ(columns[0], 0);
    // Dropping the syntax waits for the threads to let go of the page.
    page->SetSyntax(0, false);
    EXPECT_EQ(page->GetHighlightState(), nullptr);
}

// An indent guide stands at the column of its block's line, however deep
// the indentation runs.
TEST(PageSyntax, IndentGuidesFollowDeepIndentation)
{
    SKIP_WITHOUT_PAGE_GRAMMAR("cpp");
    SyntaxEnvironment env({"C"});
    const QByteArray indent(600, ' ');
    Page p("int main() {\n" + indent + "if (x) {\n" + indent + "  f();\n" + indent + "}\n}\n",
           true);
    TFormEdit *page = p.page.get();
    page->SetSyntax(1, false);
    ASSERT_TRUE(WaitForParse(page));
    QElapsedTimer t;
    t.start();
    while ((FoldsPending(*page->GetHighlightState()) ||
            FoldsOf(*page->GetHighlightState()).size() < 2) &&
           t.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    int columns[64];
    ASSERT_EQ(page->FoldColumnsOfLine(2, columns, 64), 2);
    EXPECT_EQ(columns[0], 0);
    EXPECT_EQ(columns[1], 600);
    page->SetSyntax(0, false);
}

// Keeps a symbols thread in a job of its own until released, so that the
// page's refresh waits in the queue behind it.
class HeldSymbolsJob : public RSymbolsJob
{
public:
    // Lets go, also when a check failed while it held the thread.
    ~HeldSymbolsJob() override
    {
        Release();
        if (RThreadSymbols *thread = RThreadSymbols::Get(1))
            thread->RemoveJob(this);
    }
    void BuildSymbols(int) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_started = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_released; });
    }
    void WaitStarted()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_started; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_released = false;
};

bool SymbolsIdle()
{
    RThreadSymbols *thread = RThreadSymbols::Get(1);
    return !thread || (thread->GetQueueCount() == 0 && !thread->isRunning());
}

// The range a parse changed waits for the symbols thread; text typed
// before it meanwhile moves it with its bytes, so the refresh finds the
// fold the parse made and the indent guide shows.
TEST(PageSyntax, AFoldRefreshFollowsTextTypedBeforeIt)
{
    SKIP_WITHOUT_PAGE_GRAMMAR("cpp");
    SyntaxEnvironment env({"C"});
    const QByteArray first("int main() {\n  return 0;\n}\n");
    Page p(first, true);
    TFormEdit *page = p.page.get();
    REditOrvo *view = p.View();
    CreateEditorActions(QCoreApplication::instance());
    page->SetCurrent(true);
    p.Show();
    view->setFocus();
    page->SetSyntax(1, false);
    using Fold = std::tuple<Rint64, Rint64, int>;
    auto settled = [&](const std::vector<Fold> &want) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            if (!WaitForParse(page))
                return false;
            if (SymbolsIdle() && !FoldsPending(*page->GetHighlightState()) &&
                FoldsOf(*page->GetHighlightState()) == want)
                return true;
            QThread::msleep(2);
        }
        return false;
    };
    ASSERT_TRUE(settled({{11, 15, 0}}));

    HeldSymbolsJob held;
    RThreadSymbols::GetOrCreate(1)->AddJob(&held);
    held.WaitStarted();
    // A function arrives at the end; its parse asks for a fold refresh.
    const QByteArray function("void f() {\n  g();\n}\n");
    p.doc->InsertBytes(first.size(), function.size(), function.constData(), -1,
                       RFile::UndoNone);
    ASSERT_TRUE(WaitForParse(page));
    ASSERT_TRUE(FoldsPending(*page->GetHighlightState()));
    // Before the refresh runs, a long comment is typed at the top.
    const QString comment = QStringLiteral("/*") + QString(60, QLatin1Char('x')) +
                            QStringLiteral("*/");
    page->SetCursorPosition(0, RNavReason::Plain);
    QTest::keyClicks(view, comment);
    ASSERT_EQ(ReadAll(p.doc.get()), comment.toLatin1() + first + function);
    held.Release();

    const Rint64 shift = comment.size();
    const Rint64 body = first.size() + function.indexOf('{');
    const std::vector<Fold> want{{shift + 11, 15, 0}, {shift + body, 10, 0}};
    settled(want);
    EXPECT_EQ(FoldsOf(*page->GetHighlightState()), want);
    // The line inside the new function draws its indent guide.
    int columns[64];
    EXPECT_EQ(page->FoldColumnsOfLine(4, columns, 64), 1);
    page->SetSyntax(0, false);
}

// A one-time meeting point of two threads: one holds there until the
// other lets it go. Every wait has a deadline, so a step that never comes
// fails the case instead of hanging it.
class Gate
{
public:
    // On the held thread.
    void Hold()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_held = true;
        m_changed.notify_all();
        m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_released; });
    }
    bool WaitHeld()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_held; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

// Keeps the parse thread in a job of its own until released, so that a
// block an edit queues waits behind it.
class HeldParseJob : public RParseJob
{
public:
    ~HeldParseJob() override
    {
        gate.Release();
        if (RThreadParse *thread = RThreadParse::Get())
            thread->RemoveJob(this);
    }
    void LockParseState(bool) override {}
    void UnlockParseState() override {}
    int32_t GetParseVersion() const override { return 0; }
    TSTree *GetParseTree() const override { return nullptr; }
    void SetParseTree(TSTree *) override {}
    TSTree *ParseTree(TSTree *) override
    {
        gate.Hold();
        return nullptr;
    }
    void GetChangedRange(TSTree *, TSTree *, Rint64 &start, Rint64 &end) override
    {
        start = end = 0;
    }
    void OnParseFinished(Rint64, Rint64) override {}

    Gate gate;
};

// Holds the symbols thread once at a step of its next refresh.
struct RefreshHold
{
    static RefreshHold *armed;
    RSyntaxHighlighter::RefreshStep step;
    Gate gate;
    std::atomic<bool> taken{false};

    explicit RefreshHold(RSyntaxHighlighter::RefreshStep at) : step(at)
    {
        armed = this;
        RSyntaxHighlighter::RefreshProbe = &RefreshHold::Probe;
    }
    ~RefreshHold()
    {
        gate.Release();
        // The refresh it held ends before the seam goes.
        QElapsedTimer t;
        t.start();
        while (!SymbolsIdle() && t.elapsed() < 20000)
            QThread::msleep(1);
        RSyntaxHighlighter::RefreshProbe = nullptr;
        armed = nullptr;
    }
    static void Probe(RSyntaxHighlighter::RefreshStep at)
    {
        RefreshHold *hold = armed;
        if (hold && at == hold->step && !hold->taken.exchange(true))
            hold->gate.Hold();
    }
};
RefreshHold *RefreshHold::armed = nullptr;

// Hears each change of the document before the page does: the bytes have
// moved, the page's trees and fold ranges not yet.
struct EditProbe : RDocumentView
{
    std::function<void()> locked; // under the document's lock
    std::function<void()> before; // after it, before the page hears
    void OnDocumentChangedLocked(RChangeKind, Rint64, Rint64) override
    {
        if (locked)
            locked();
    }
    RChangeRepaint OnDocumentChanged(RChangeKind, Rint64, Rint64) override
    {
        if (before)
            before();
        return RChangeRepaint::Range;
    }
};

bool ThreadIdle(RQueueThread *thread)
{
    return !thread || (thread->GetQueueCount() == 0 && !thread->isRunning());
}

// Until the queue thread has run what it holds (the page's events not
// processed: the caller may be inside an edit).
bool WaitThreadIdle(RQueueThread *thread)
{
    QElapsedTimer t;
    t.start();
    while (!ThreadIdle(thread)) {
        if (t.elapsed() > 20000)
            return false;
        QThread::msleep(1);
    }
    return true;
}

// Parses and fold refreshes done, and the folds as wanted.
bool FoldsSettle(TFormEdit *page, const std::vector<RFold> &want)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        if (!WaitForParse(page))
            return false;
        if (SymbolsIdle() && !FoldsPending(*page->GetHighlightState()) &&
            FoldsOf(*page->GetHighlightState()) == want)
            return true;
        QThread::msleep(2);
    }
    return false;
}

// A comment typed at the top, key by key, while the parse and symbol
// threads run at each moment of each key's edit: between the bytes moving
// and the page moving its trees and folds, and at every step of a fold
// refresh. The folds below end where their braces do.
TEST(PageSyntax, FoldsHoldWhereverAParseOrRefreshMeetsTyping)
{
    SKIP_WITHOUT_PAGE_GRAMMAR("cpp");
    SyntaxEnvironment env({"C"});
    using Step = RSyntaxHighlighter::RefreshStep;
    enum class Moment {
        ParseBeforeTrees,   // a parse reads the key's bytes before the trees move
        RefreshBeforeTrees, // a fold refresh runs before the trees move
        RefreshStarted,     // the key's bytes move after a refresh read the generation
        RefreshTookPending, // ... after it read the range to scan
        RefreshScanned,     // ... after its scan, before its merge
    };
    const struct
    {
        const char *name;
        Moment moment;
    } cases[] = {
        {"a parse between the bytes and the trees", Moment::ParseBeforeTrees},
        {"a refresh between the bytes and the trees", Moment::RefreshBeforeTrees},
        {"a key after the refresh started", Moment::RefreshStarted},
        {"a key after the refresh took its range", Moment::RefreshTookPending},
        {"a key after the scan, before the merge", Moment::RefreshScanned},
    };
    const QByteArray text("int main() {\n  return 0;\n}\nvoid f() {\n  g();\n}\n");
    const Rint64 body = text.indexOf("{\n  g");
    const QString comment = QStringLiteral("/*xxxx*/");
    const Rint64 shift = comment.size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EditProbe probe;
        std::unique_ptr<RFile> doc = edittest::MakeDoc(text);
        doc->AddView(&probe); // hears each edit before the page
        Page p(std::move(doc), MakeInterface(true), CHARSET_ANSI);
        TFormEdit *page = p.page.get();
        REditOrvo *view = p.View();
        CreateEditorActions(QCoreApplication::instance());
        page->SetCurrent(true);
        p.Show();
        view->setFocus();
        page->SetSyntax(1, false);
        ASSERT_TRUE(FoldsSettle(page, {{11, 15, 0}, {body, 10, 0}}));
        page->SetCursorPosition(0, RNavReason::Plain);

        std::unique_ptr<HeldParseJob> heldParse;
        bool ok = true;
        if (c.moment == Moment::ParseBeforeTrees) {
            // Each key queues the block behind a held job; the next key's
            // bytes release it.
            heldParse = std::make_unique<HeldParseJob>();
            RThreadParse::GetOrCreate()->AddJob(heldParse.get());
            ASSERT_TRUE(heldParse->gate.WaitHeld());
            probe.before = [&] {
                heldParse->gate.Release();
                ok = ok && WaitThreadIdle(RThreadParse::Get());
                heldParse = std::make_unique<HeldParseJob>();
                RThreadParse::GetOrCreate()->AddJob(heldParse.get());
                ok = ok && heldParse->gate.WaitHeld();
            };
        }
        for (const QChar ch : comment) {
            switch (c.moment) {
            case Moment::ParseBeforeTrees:
                QTest::keyClicks(view, QString(ch));
                break;
            case Moment::RefreshBeforeTrees: {
                ASSERT_TRUE(WaitForParse(page));
                ASSERT_TRUE(WaitThreadIdle(RThreadSymbols::Get(1)));
                // The whole text waits for a refresh, which runs as the
                // symbols thread runs it, between the bytes and the trees.
                page->GetHighlightState()->MarkDirty(0, page->GetFileSize());
                probe.before = [&] { page->BuildSyntaxRanges(1); };
                QTest::keyClicks(view, QString(ch));
                probe.before = nullptr;
                break;
            }
            case Moment::RefreshStarted:
            case Moment::RefreshTookPending:
            case Moment::RefreshScanned: {
                ASSERT_TRUE(WaitForParse(page));
                ASSERT_TRUE(WaitThreadIdle(RThreadSymbols::Get(1)));
                const Step step = c.moment == Moment::RefreshStarted       ? Step::Started
                                  : c.moment == Moment::RefreshTookPending ? Step::PendingTaken
                                                                           : Step::Scanned;
                RefreshHold hold(step);
                // A refresh of the whole text on a thread of its own, as
                // the symbols thread runs it.
                page->GetHighlightState()->MarkDirty(0, page->GetFileSize());
                std::thread refresher([page] { page->BuildSyntaxRanges(1); });
                const bool held = hold.gate.WaitHeld();
                if (held) {
                    // The refresh holds the blocks' mutex throughout: the
                    // key's bytes move while it is held, and the page waits
                    // for its merge to move the trees and folds.
                    probe.locked = [&] { hold.gate.Release(); };
                    QTest::keyClicks(view, QString(ch));
                    probe.locked = nullptr;
                }
                hold.gate.Release();
                refresher.join();
                ASSERT_TRUE(held);
                ASSERT_TRUE(WaitThreadIdle(RThreadSymbols::Get(1)));
                break;
            }
            }
        }
        probe.before = nullptr;
        heldParse.reset();
        EXPECT_TRUE(ok);
        ASSERT_EQ(ReadAll(p.doc.get()), comment.toLatin1() + text);
        const std::vector<RFold> want{{shift + 11, 15, 0}, {shift + body, 10, 0}};
        FoldsSettle(page, want);
        EXPECT_EQ(FoldsOf(*page->GetHighlightState()), want);
        // The line inside the second function draws its indent guide.
        int columns[64];
        EXPECT_EQ(page->FoldColumnsOfLine(4, columns, 64), 1);
        page->SetSyntax(0, false);
        p.doc->RemoveView(&probe);
    }
}

// A finished parse crosses to the page's thread in the event queue; edits
// made before it arrives move its range with the bytes, and an edit the
// range was not measured against makes the whole text the range.
TEST(PageSyntax, AQueuedParseRangeFollowsItsBytes)
{
    SyntaxEnvironment env({"Plain"});
    const QByteArray text("0123456789abcdefghij\n");
    struct Case
    {
        const char *name;
        bool editBeforeReport; // between the measuring and the report
        Rint64 at, inserted, deleted;
        Rint64 start, end; // -1: the whole text
    } cases[] = {
        {"insert before", false, 2, 4, 0, 14, 18},
        {"insert inside", false, 12, 3, 0, 10, 17},
        {"insert at its end", false, 14, 3, 0, 10, 17},
        {"delete over its start", false, 8, 0, 4, 8, 10},
        {"edit after the measuring", true, 2, 4, 0, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Page p(text, true);
        TFormEdit *page = p.page.get();
        page->SetSyntax(1, false);
        const int held = page->PagePositions()->Count();
        std::vector<std::pair<qlonglong, qlonglong>> repainted;
        QObject::connect(page, &TFormEdit::onInvalidateRange, page,
                         [&](qlonglong s, qlonglong e, int dataChanged) {
                             if (dataChanged == 0)
                                 repainted.emplace_back(s, e);
                         });
        auto edit = [&] {
            if (c.inserted)
                p.doc->InsertBytes(c.at, c.inserted, "xxxx", -1, RFile::UndoNone);
            else
                p.doc->DeleteBytes(c.at, c.deleted, RFile::UndoNone);
        };
        const uint64_t taken = page->SyntaxEditsTaken();
        if (c.editBeforeReport)
            edit();
        // Reported from another thread, as the parse thread does.
        std::thread([&] { page->QueueParseFinished(10, 14, taken); }).join();
        if (!c.editBeforeReport)
            edit();
        EXPECT_TRUE(repainted.empty());
        QCoreApplication::processEvents();
        const Rint64 size = p.doc->Size();
        const std::pair<qlonglong, qlonglong> want =
            c.start < 0 ? std::make_pair(qlonglong(0), qlonglong(size))
                        : std::make_pair(qlonglong(c.start), qlonglong(c.end));
        EXPECT_EQ(repainted, (std::vector<std::pair<qlonglong, qlonglong>>{want}));
        // The slot gave the range back.
        EXPECT_EQ(page->PagePositions()->Count(), held);
    }

    // A page closed with a report still queued takes its range with it.
    Page p(text, true);
    p.page->SetSyntax(1, false);
    TFormEdit *page = p.page.get();
    std::thread([&] { page->QueueParseFinished(10, 14, page->SyntaxEditsTaken()); }).join();
    RPageHost::Get()->pages.removeAll(page);
    p.page.reset();
    QCoreApplication::processEvents();
    p.doc->InsertBytes(0, 2, "xx", -1, RFile::UndoNone);
    EXPECT_EQ(ReadAll(p.doc.get()), "xx" + text);
}

// A selection past 2 GiB dumps the tree of its own bytes. The file is
// sparse: only the declaration takes room on disk.
TEST(PageSyntax, TheSyntaxTreeOfASelectionPast2GiB)
{
    SKIP_WITHOUT_PAGE_GRAMMAR("cpp");
    SyntaxEnvironment env({"C"});
    const Rint64 at = (Rint64(1) << 31) + 16;
    const QByteArray declaration("\nint a;\n");
    const QString path = env.dir.file(QStringLiteral("big.c"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.seek(at));
        ASSERT_EQ(f.write(declaration), declaration.size());
    }
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    ASSERT_EQ(doc->Open(path, true), 0);
    // Hex: the page need not index 2 GiB of lines for this.
    Page p(std::move(doc), MakeInterface(false), CHARSET_ANSI);
    TFormEdit *page = p.page.get();
    page->SetSyntax(1, false);
    const Rint64 first = at + 1, second = at + declaration.size() - 1;
    QString tree;
    // The first asking makes the block there; its parse follows.
    ASSERT_EQ(page->GetSyntaxTreeText(&tree, first, second), 0);
    QElapsedTimer t;
    t.start();
    while (!tree.contains(QStringLiteral("declaration")) && t.elapsed() < 20000) {
        QThread::msleep(5);
        ASSERT_EQ(page->GetSyntaxTreeText(&tree, first, second), 0);
    }
    const QString span = QStringLiteral("declaration [%1 %2]").arg(first).arg(second);
    EXPECT_TRUE(tree.contains(span)) << tree.left(2000).toStdString();
    page->SetSyntax(0, false);
}

TEST(PageSyntax, BraceAndDefinitionQueries)
{
    SKIP_WITHOUT_PAGE_GRAMMAR("cpp");
    SyntaxEnvironment env({"C"});
    Page p(QByteArray("int f() { return g(); }\nint g() { return 1; }\n"), true);
    TFormEdit *page = p.page.get();
    qint64 s1 = 9, n1 = 9, s2 = 9, n2 = 9;
    page->On_CalculateMatchingBraces(8, &s1, &n1, &s2, &n2);
    EXPECT_EQ(n1, 0); // cleared even without a syntax
    page->SetSyntax(1, false);
    ASSERT_TRUE(WaitForParse(page));
    page->On_CalculateMatchingBraces(8, &s1, &n1, &s2, &n2);
    EXPECT_EQ(s1, 8);
    EXPECT_EQ(n1, 1);
    EXPECT_EQ(s2, 22);
    int inside = -1;
    EXPECT_TRUE(page->FindMatchingBrace(12, &s1, &n1, &s2, &n2, &inside));
    EXPECT_EQ(s1, 8);
    EXPECT_EQ(inside, 1);
    EXPECT_FALSE(page->FindMatchingBrace(12, &s1, &n1, &s2, &n2, nullptr));

    // No symbols section: nothing to go to.
    page->SetCursorPosition(17, RNavReason::Plain);
    int def = -1, decl = -1;
    page->CanGotoDefinition(&def, &decl);
    EXPECT_EQ(def, 0);
    EXPECT_EQ(decl, 0);

    Rint64 ns = 0, nl = 0;
    EXPECT_TRUE(page->ExpandSelectionBySyntax(17, 0, &ns, &nl));
    EXPECT_EQ(ns, 17);
    EXPECT_EQ(nl, 3); // g()
    EXPECT_FALSE(page->ExpandSelectionByTemplate(28, 1, &ns, &nl)); // no results
}

TEST(PageSyntax, BracesWaitForTheParseAfterAnEdit)
{
    SKIP_WITHOUT_PAGE_GRAMMAR("cpp");
    SyntaxEnvironment env({"C"});
    Page p(QByteArray("int f() { return 0; }\n"), true);
    TFormEdit *page = p.page.get();
    REditOrvo *view = p.View();
    CreateEditorActions(QCoreApplication::instance());
    p.doc->EnsureUndoLog();
    page->SetCurrent(true);
    p.Show();
    view->setFocus();
    page->SetSyntax(1, false);
    ASSERT_TRUE(WaitForParse(page));
    view->SetMatchBraces(1);
    view->SetMatchBraceBackColor(0x0000FF);
    page->SetCursorPosition(8, RNavReason::Plain);
    auto shown = [view](int braces) {
        view->SetMatchBraces(braces);
        return view->grab().toImage();
    };
    EXPECT_NE(shown(1), shown(0));

    // The pair found before the edit is not shown until the text is parsed again.
    QTest::keyClicks(view, QStringLiteral("x"));
    ASSERT_TRUE(page->syntaxParsePending);
    EXPECT_EQ(shown(1), shown(0));
    ASSERT_TRUE(WaitForParse(page));
    EXPECT_NE(shown(1), shown(0));
}

TEST(PageSyntax, SelectionCommands)
{
    Environment env;
    Page p(QByteArray("alpha beta\ngamma delta\nepsilon\n"), true);
    TFormEdit *page = p.page.get();

    // Reverse: to the other end and back.
    page->SetSelection(2, 10, 0);
    page->SetCursorPosition(2, RNavReason::Plain);
    page->SelectReverse();
    EXPECT_EQ(page->GetCursorPosition(), 12);
    page->SelectReverse();
    EXPECT_EQ(page->GetCursorPosition(), 2);
    EXPECT_EQ(page->GetSelectionSize(), 10);

    // Move: a 10-byte selection at 5 moved back lands at 0; at the end it
    // does not move forward.
    page->SetSelection(5, 10, 0);
    EXPECT_EQ(page->MoveSelection(false), 0);
    EXPECT_EQ(page->GetSelectionStart(), 0);
    EXPECT_EQ(env.host.status, QStringLiteral("Moved selection to address 0 [0h]"));
    const Rint64 size = page->GetFileSize();
    page->SetSelection(size - 10, 10, 0);
    EXPECT_EQ(page->MoveSelection(true), 0);
    EXPECT_EQ(page->GetSelectionStart(), size - 10);

    // Lines: a selection ending at a line start takes that line in.
    page->SetSelection(3, 8, 0); // ends at the start of line 1
    page->SelectLine();
    EXPECT_EQ(page->GetSelectionStart(), 0);
    EXPECT_EQ(page->GetSelectionSize(), 23);
    EXPECT_EQ(page->GetCursorPosition(), 23);

    page->SetSelection(0, 0, 0);
    page->SetCursorPosition(13, RNavReason::Plain);
    page->SelectWord();
    EXPECT_EQ(page->GetSelectionStart(), 11);
    EXPECT_EQ(page->GetSelectionSize(), 5);
    EXPECT_EQ(page->GetCursorPosition(), 16);

    page->SetSelection(0, 0, 0);
    page->SelectReverse();
    EXPECT_EQ(env.host.status,
              QStringLiteral("No selection has been made. Could not reverse selection."));
    EXPECT_EQ(page->MoveSelection(true), -1);
    EXPECT_EQ(env.host.status,
              QStringLiteral("Could not move selection since no bytes were selected."));
}

// The editing thread tells the syntax objects of edits while the GUI
// thread replaces them.
TEST(PageSyntax, EditsReachTheSyntaxObjectsFromAnotherThread)
{
    SKIP_WITHOUT_PAGE_GRAMMAR("cpp");
    SKIP_WITHOUT_PAGE_GRAMMAR("python");
    SyntaxEnvironment env({"C", "Python"});
    Page p(QByteArray("int a;\n"), true);
    TFormEdit *page = p.page.get();
    page->SetSyntax(1, false);
    ASSERT_TRUE(WaitForParse(page));
    p.doc->InsertBytes(3, 4, "bcd,", -1, RFile::UndoNone);
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("intbcd, a;\n"));
    // The tree follows the edit before any parse.
    QString tree;
    ASSERT_EQ(page->GetSyntaxTreeText(&tree, 0, 0), 0);
    EXPECT_TRUE(tree.startsWith(QStringLiteral("(translation_unit [0 11]"))) << tree.toStdString();
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        while (!stop)
            page->NotifySyntaxEdit(RChangeKind::Overwrite, 0, 1);
    });
    for (int i = 0; i < 100; ++i) {
        page->SetSyntax(i % 3, false);
        page->On_ParseFinished(0, i % 2 ? 5 : 0);
        if (i % 10 == 0)
            WaitForParse(page, 2000);
    }
    stop = true;
    editor.join();
    page->SetSyntax(0, false);
    EXPECT_EQ(page->GetSyntaxTreeText(&tree, 0, 0), -1);
}
