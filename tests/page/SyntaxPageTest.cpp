// Syntax colours end to end in a real page: parsed in the background,
// painted after the parse, kept in step with typing.
#include "PageTestSupport.h"

#include "base/files/RFolders.h"
#include "base/text/RTextUtils.h"
#include "config/records/RSyntax.h"
#include "syntax/RQueueThreads.h"
#include "syntax/RSyntaxParseState.h"
#include "syntax/RSyntaxQuery.h"
#include "syntax/RTheme.h"

#include "RecordingSink.h"
#include "TestUtil.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace pagetest;

namespace {

// Builds the path of a compiled grammar library relative to the test binary; "cpp", for example,
// gives .../bin/Data/tree-sitter/libtree-sitter-cpp.so, which the skip macro also tests for
// existence.
QString EndGrammar(const char *name)
{
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../bin/Data/tree-sitter/libtree-sitter-") + QLatin1String(name) +
           QStringLiteral(".so");
}

// Builds the theme first so Fore can read style colours, then adds one syntax row per language,
// each with its library, its syntax file and its grammar name as the injection name.
struct EndToEndEnv : Environment
{
    EndToEndEnv()
    {
        RTheme::Current().Build(QStringLiteral("Starry Sky"), 1, 0);
        const struct
        {
            int id;
            const char *menu, *grammar;
        } rows[] = {{3, "&HTML", "html"},
                    {21, "&JavaScript", "javascript"},
                    {12, "&CSS", "css"},
                    {1, "&C/C++", "cpp"},
                    {45, "&Syntaxorvo", "syntaxorvo"}};
        for (const auto &r : rows) {
            auto *s = new RSyntax;
            s->Id = r.id;
            s->MenuText = QString::fromLatin1(r.menu);
            s->LibraryFile = EndGrammar(r.grammar);
            s->SyntaxFile = orvotest::SourceDir() + QStringLiteral("/resources/grammars/syntax/") +
                            QLatin1String(r.grammar) + QStringLiteral(".syntaxorvo");
            s->InjectionName = QString::fromLatin1(r.grammar);
            config.Syntaxes.Append(s);
        }
    }
    // The rows were allocated with new, so they are deleted before the list is cleared.
    ~EndToEndEnv()
    {
        for (int i = 0; i < config.Syntaxes.Count; ++i)
            delete static_cast<RSyntax *>(config.Syntaxes.Items[i]);
        config.Syntaxes.Clear();
    }
};

// Busy while the parse thread has queued jobs or is running, or while the page still waits for a
// parse; a thread never created counts as idle.
bool Idle(TFormEdit *page)
{
    RThreadParse *thread = RThreadParse::Get();
    if (thread && (thread->GetQueueCount() > 0 || thread->isRunning()))
        return false;
    return !page->syntaxParsePending;
}

// Waits for the parse thread, then lets the queued results reach the page.
bool Settle(TFormEdit *page, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents();
        // Idle can be reached just after the thread posted its last report, so one more
        // processEvents delivers it before returning. The 2 ms sleep avoids spinning, and false
        // after the timeout lets callers ASSERT.
        if (Idle(page)) {
            QCoreApplication::processEvents();
            return true;
        }
        QThread::msleep(2);
    }
    return false;
}

// Gives one colour per byte of the file, so a byte offset indexes the colour; at least one slot is
// allocated, so data() is usable on an empty file.
std::vector<RColor> PageColours(TFormEdit *page)
{
    QByteArray bytes = ReadAll(page->GetFile());
    std::vector<RColor> colours(size_t(std::max<qsizetype>(bytes.size(), 1)));
    page->ApplyColors(0, bytes.size(), reinterpret_cast<uchar *>(bytes.data()), colours.data());
    return colours;
}

// Foreground of the named style in the current theme; the tests treat -1 as no colour.
int32_t Fore(const char *style)
{
    return RTheme::Current().GetStyleColour(RTheme::Current().FindStyleIndex(QLatin1String(style))).fore;
}

// Glyph edges are blended with the background: a pixel near the colour.
bool ImageHasColour(const QImage &image, int32_t bgr)
{
    // Colours are BGR with red in the low byte. A pixel matches when every channel lies within 24
    // of the colour.
    const int r = bgr & 0xFF, g = (bgr >> 8) & 0xFF, b = (bgr >> 16) & 0xFF;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - r) < 24 && std::abs(qGreen(p) - g) < 24 &&
                std::abs(qBlue(p) - b) < 24)
                return true;
        }
    return false;
}

// Whether the band of row pixels right of a caret rectangle holds the colour.
bool BandHasColour(const QImage &image, const QRect &caret, int width, int32_t bgr)
{
    // The band starts at the caret and spans the given width. Its height is at least one pixel, so
    // a flat caret still samples a row, and it is clipped to the image before copying.
    const QRect band(caret.left(), caret.top(), width, std::max(caret.height(), 1));
    return ImageHasColour(image.copy(band.intersected(image.rect())), bgr);
}

// A parse job that holds the parse thread until opened: a page's own parse
// queued meanwhile waits behind it, whatever the machine's speed.
class ParseThreadGate : public RParseJob
{
public:
    // Queues itself and waits up to 10 s for the thread to enter ParseTree, so Holding tells the
    // test whether the thread is actually blocked.
    ParseThreadGate()
    {
        RThreadParse::GetOrCreate()->AddJob(this);
        QElapsedTimer t;
        t.start();
        while (!m_running.load() && t.elapsed() < 10000)
            QThread::msleep(1);
    }
    // Opening first lets a thread still waiting return, before the job is removed.
    ~ParseThreadGate() override
    {
        Open();
        if (RThreadParse *thread = RThreadParse::Get())
            thread->RemoveJob(this);
    }
    bool Holding() const { return m_running.load(); }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }
    void LockParseState(bool) override {}
    void UnlockParseState() override {}
    int32_t GetParseVersion() const override { return 0; }
    TSTree *GetParseTree() const override { return nullptr; }
    void SetParseTree(TSTree *) override {}
    TSTree *ParseTree(TSTree *) override
    {
        // Flags that the thread is inside, then waits for Open; the 30 s bound keeps a test that
        // never opens from hanging.
        m_running = true;
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, std::chrono::seconds(30), [this] { return m_open; });
        return nullptr; // no tree: nothing installed
    }
    // An empty changed range, so finishing this job repaints nothing.
    void GetChangedRange(TSTree *, TSTree *, Rint64 &start, Rint64 &end) override
    {
        start = end = 0;
    }
    void OnParseFinished(Rint64, Rint64) override {}

private:
    // Read from the test thread while set on the parse thread, hence atomic; m_open is guarded by
    // m_mutex.
    std::atomic<bool> m_running{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

// The do-while wrapper lets the macro stand as one statement; it skips the test when the library
// file is absent.
#define SKIP_WITHOUT_END_GRAMMAR(name)                                                       \
    do {                                                                                     \
        if (!QFileInfo::exists(EndGrammar(name)))                                            \
            GTEST_SKIP() << "grammar library " << name << " was not built (package absent)"; \
    } while (0)

} // namespace

TEST(SyntaxPage, HtmlColoursArriveAfterTheParse)
{
    SKIP_WITHOUT_END_GRAMMAR("html");
    SKIP_WITHOUT_END_GRAMMAR("javascript");
    EndToEndEnv env;
    const QByteArray text = "<p class=a>x</p><script>let v=1;</script>";
    Page p(text, true);
    TFormEdit *page = p.page.get();
    int finished = 0;
    QObject::connect(page, &TFormEdit::onParseFinished, [&] { ++finished; });
    // The first paint makes the block and colours nothing: it does not wait
    // for the parse, held back here until after it.
    ParseThreadGate gate;
    ASSERT_TRUE(gate.Holding());
    page->SetSyntax(3, false);
    for (const RColor &c : PageColours(page))
        EXPECT_EQ(c.fore, -1);
    gate.Open();
    ASSERT_TRUE(Settle(page));
    // At least two parse reports arrive once the gate opens. Byte 1 is the "p" of "<p", and "let"
    // sits in the script block.
    EXPECT_GE(finished, 2);
    const std::vector<RColor> colours = PageColours(page);
    EXPECT_EQ(colours[1].fore, Fore("tag.name"));
    EXPECT_EQ(colours[size_t(text.indexOf("let"))].fore, Fore("keyword"));
    EXPECT_EQ(colours[size_t(text.indexOf("class"))].fore, Fore("tag.attribute"));
}

TEST(SyntaxPage, TypedCodeIsPaintedInItsColours)
{
    SKIP_WITHOUT_END_GRAMMAR("cpp");
    EndToEndEnv env;
    Page p(QByteArray(), true);
    TFormEdit *page = p.page.get();
    page->SetSyntax(1, false);
    page->show();
    page->SetCurrent(true); // keys reach the page's views
    REditOrvo *view = page->MainView();
    view->setFocus();
    // Typed through the view, so the edit goes through the keyboard path; the file then holds
    // exactly the typed bytes.
    QTest::keyClicks(view, QStringLiteral("int x;"));
    ASSERT_EQ(ReadAll(p.doc.get()), QByteArray("int x;"));
    ASSERT_TRUE(Settle(page));
    // Sized after the parse, so the grab shows the text; byte 0 is the "i" of "int".
    page->resize(800, 400);
    view->update();
    QCoreApplication::processEvents();
    const int32_t type = Fore("type");
    ASSERT_NE(type, -1);
    EXPECT_EQ(PageColours(page)[0].fore, type);
    EXPECT_TRUE(ImageHasColour(view->grab().toImage(), type));
}

// A parse's report waits in the event queue while text is typed before
// the code it changed: the repaint lands on where that code went.
TEST(SyntaxPage, AParseReportArrivingAfterAnEditRepaintsTheMovedCode)
{
    SKIP_WITHOUT_END_GRAMMAR("cpp");
    EndToEndEnv env;
    const QByteArray first("int a;\n");
    Page p(first, true);
    TFormEdit *page = p.page.get();
    page->SetSyntax(1, false);
    PageColours(page);
    ASSERT_TRUE(Settle(page));
    // The parse's own range, as it leaves the parse thread.
    std::atomic<qlonglong> sentStart{-1}, sentEnd{-1};
    // A direct connection records the range on the parse thread when it is emitted, while the
    // queued delivery to the page stays pending until processEvents.
    QObject::connect(
        page, &TFormEdit::onParseFinished, page,
        [&](qlonglong s, qlonglong e, int) {
            sentStart = s;
            sentEnd = e;
        },
        Qt::DirectConnection);
    const QByteArray added("long b[2];\n");
    // Appended at offset 7, after "int a;\n", so the reported range starts past 0 and moves when
    // text goes in before it.
    p.doc->InsertBytes(first.size(), added.size(), added.constData(), -1, RFile::UndoNone);
    // The parse of the new line ends; its report stays queued.
    QElapsedTimer t;
    t.start();
    while (sentEnd.load() < 0 && t.elapsed() < 20000)
        QThread::msleep(2);
    ASSERT_GT(sentEnd.load(), sentStart.load());
    ASSERT_GT(sentStart.load(), 0);
    // The parse of what is typed next waits behind the gate.
    ParseThreadGate gate;
    ASSERT_TRUE(gate.Holding());
    std::vector<std::pair<qlonglong, qlonglong>> repainted;
    QObject::connect(page, &TFormEdit::onInvalidateRange, page,
                     [&](qlonglong s, qlonglong e, int dataChanged) {
                         // Only invalidations that repaint without a data change are kept, which
                         // is what the queued parse report causes.
                         if (dataChanged == 0)
                             repainted.emplace_back(s, e);
                     });
    // Six bytes go in at the front before the report is delivered; if the report covered 7..18,
    // the repaint must land on 13..24.
    p.doc->InsertBytes(0, 3, "/**", -1, RFile::UndoNone);
    p.doc->InsertBytes(3, 3, "*/\n", -1, RFile::UndoNone);
    QCoreApplication::processEvents();
    EXPECT_EQ(repainted, (std::vector<std::pair<qlonglong, qlonglong>>{
                             {sentStart.load() + 6, sentEnd.load() + 6}}));
    // Opening the gate lets the held parse run, and Settle leaves no job behind for the next test.
    gate.Open();
    ASSERT_TRUE(Settle(page));
}

TEST(SyntaxPage, RandomTypingKeepsTheTreeOfAFreshParse)
{
    SKIP_WITHOUT_END_GRAMMAR("cpp");
    EndToEndEnv env;
    QByteArray text;
    for (int i = 0; i < 12; ++i)
        text += "int f" + QByteArray::number(i) + "(int a) { return a + " + QByteArray::number(i) +
                "; }\n";
    Page p(text, true);
    TFormEdit *page = p.page.get();
    page->SetSyntax(1, false);
    page->show();
    page->SetCurrent(true); // keys reach the page's views
    REditOrvo *view = page->MainView();
    view->setFocus();
    PageColours(page);
    ASSERT_TRUE(Settle(page));
    // A fixed seed makes each step reproducible, so a failing step number can be replayed.
    QRandomGenerator rng(2026);
    // Braces, quotes and comment characters open and close constructs, which forces large tree
    // changes; sizeof minus one leaves out the terminating NUL.
    const char keys[] = "{}();x \"/*";
    for (int step = 0; step < 200; ++step) {
        const Rint64 size = p.doc->Size();
        // A bound of size + 1 lets the caret land at the very end of the file.
        page->SetCursorPosition(rng.bounded(int(size + 1)), RNavReason::Plain);
        const int what = rng.bounded(3);
        // Below 30 bytes the step always types, so deletions cannot empty the file.
        if (what == 0 || size < 30)
            QTest::keyClick(view, keys[rng.bounded(int(sizeof(keys) - 1))]);
        else if (what == 1)
            QTest::keyClick(view, Qt::Key_Backspace);
        else
            QTest::keyClick(view, Qt::Key_Delete);
        PageColours(page); // paints ask for blocks as a user's screen would
        ASSERT_TRUE(Settle(page)) << "step " << step;
        const QByteArray now = ReadAll(p.doc.get());
        QString got;
        ASSERT_EQ(page->GetSyntaxTreeText(&got, 0, 0), 0) << "step " << step;
        // A page that parses the same bytes afresh.
        Page fresh(now, true);
        fresh.page->SetSyntax(1, false);
        PageColours(fresh.page.get());
        ASSERT_TRUE(Settle(fresh.page.get())) << "step " << step;
        QString want;
        ASSERT_EQ(fresh.page->GetSyntaxTreeText(&want, 0, 0), 0) << "step " << step;
        ASSERT_EQ(got, want) << "step " << step;
    }
    EXPECT_NE(ReadAll(p.doc.get()), text); // the keys did edit
}

TEST(SyntaxPage, SyntaxDefinitionFilesPaintCommentsAndSectionHeaders)
{
    SKIP_WITHOUT_END_GRAMMAR("syntaxorvo");
    EndToEndEnv env;
    // "; note" is a comment, "#section" a section header, and the first "match" is the name after
    // the header, which must not take the keyword colour.
    const QByteArray text = "; note\n#section match\n(a) @match\n";
    Page p(text, true);
    TFormEdit *page = p.page.get();
    page->SetSyntax(45, false);
    page->show();
    page->resize(800, 400);
    PageColours(page);
    ASSERT_TRUE(Settle(page));
    const int32_t comment = Fore("comment");
    const int32_t keyword = Fore("keyword");
    ASSERT_NE(comment, -1);
    ASSERT_NE(keyword, -1);
    ASSERT_NE(comment, keyword);
    const std::vector<RColor> colours = PageColours(page);
    // Byte 2 is the "n" of "note".
    EXPECT_EQ(colours[2].fore, comment);
    EXPECT_EQ(colours[size_t(text.indexOf("#section"))].fore, keyword);
    EXPECT_NE(colours[size_t(text.indexOf("match"))].fore, keyword);

    REditOrvo *view = page->MainView();
    const int cell = 8; // the views' fixed measure
    QRect noteRow;
    QRect sectionRow;
    page->SetCursorPosition(0, RNavReason::Plain);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->GetCaretRect(&noteRow));
    page->SetCursorPosition(text.indexOf("#section"), RNavReason::Plain);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->GetCaretRect(&sectionRow));
    ASSERT_GT(sectionRow.top(), noteRow.top());
    view->update();
    QCoreApplication::processEvents();
    const QImage image = view->grab().toImage();
    // "; note" spans 6 cells and "#section" 8, so each band covers just its own token.
    EXPECT_TRUE(BandHasColour(image, noteRow, 6 * cell, comment));
    EXPECT_FALSE(BandHasColour(image, noteRow, 6 * cell, keyword));
    EXPECT_TRUE(BandHasColour(image, sectionRow, 8 * cell, keyword));
    EXPECT_FALSE(BandHasColour(image, sectionRow, 8 * cell, comment));
}

// The program's own language under the default syntax table: a template
// source is parsed with its grammar and its first screen shows the theme's
// keyword, type, string, comment and number colours, with no warning.
TEST(SyntaxPage, TemplateSourcesAreColouredByTheBuiltInSyntax)
{
    SKIP_WITHOUT_END_GRAMMAR("cpp");
    Environment env;
    orvotest::RecordingSink sink;
    RTheme::Current().Build(QStringLiteral("Starry Sky"), 1, 0);
    env.config.SyntaxLibraryDirectory = QFileInfo(EndGrammar("cpp")).absolutePath();
    env.config.SyntaxDirectory = orvotest::SourceDir() + QStringLiteral("/resources/grammars/syntax");
    // Fills the table with the default rows; their paths use the settings' variables, so the
    // variable source is swapped and the scope guard restores it even when an ASSERT returns
    // early.
    env.config.SetDefaultSyntaxes(env.config.Syntaxes);
    // The table's paths name the folders through the settings' variables.
    RPathVariableSource *savedSource = GetPathVariableSource();
    SetPathVariableSource(&env.config);
    const auto restore = qScopeGuard([&] { SetPathVariableSource(savedSource); });
    // Row 2 is the template language's own syntax.
    const RSyntax *orvo = env.config.FindSyntax(2);
    ASSERT_TRUE(orvo);
    ASSERT_EQ(StripAmpersands(orvo->MenuText), QStringLiteral("Orvo"));
    const QByteArray text = "// chunk walk\n"
                            "typedef struct {\n"
                            "    uint length;\n"
                            "    char type[4];\n"
                            "} CHUNK;\n"
                            "local int n = 12;\n"
                            "if (n > 0)\n"
                            "    Printf(\"%d chunks\\n\", n);\n";
    Page p(text, true);
    TFormEdit *page = p.page.get();
    page->SetSyntax(2, false);
    page->show();
    page->resize(800, 400);
    PageColours(page);
    ASSERT_TRUE(Settle(page));
    page->MainView()->update();
    QCoreApplication::processEvents();
    EXPECT_FALSE(sink.status.join('|').contains(QStringLiteral("Error in syntax")))
        << sink.status.join('|').toStdString();

    const std::vector<RColor> colours = PageColours(page);
    const struct
    {
        const char *word;
        const char *style;
    } words[] = {{"// chunk", "comment"}, {"typedef", "keyword"}, {"uint", "type"},
                 {"\"%d", "string"},      {"12", "number"},       {"local", "keyword"}};
    for (const auto &t : words)
        EXPECT_EQ(colours[size_t(text.indexOf(t.word))].fore, Fore(t.style)) << t.word;

    const QImage shot = page->MainView()->grab().toImage();
    QSet<int32_t> shown;
    // Styles with no colour are skipped, and three of the five must show on screen.
    for (const char *style : {"comment", "keyword", "type", "string", "number"})
        if (Fore(style) != -1 && ImageHasColour(shot, Fore(style)))
            shown.insert(Fore(style));
    EXPECT_GE(shown.size(), 3);
}

// Every row of the default syntax table that ships a grammar: a small sample
// of its language parses without an error node, and its first screen shows
// three distinct theme colours, painted by the row's own syntax file. Rows
// without a grammar are the known few, and say so instead of naming a file.
TEST(SyntaxPage, EveryShippedGrammarColoursItsSample)
{
    // The build makes every grammar: a missing one is a fault, not a skip.
    ASSERT_TRUE(QFileInfo::exists(EndGrammar("cpp")));
    Environment env;
    orvotest::RecordingSink sink;
    RTheme::Current().Build(QStringLiteral("Starry Sky"), 1, 0);
    env.config.SyntaxLibraryDirectory = QFileInfo(EndGrammar("cpp")).absolutePath();
    env.config.SyntaxDirectory = orvotest::SourceDir() + QStringLiteral("/resources/grammars/syntax");
    env.config.SetDefaultSyntaxes(env.config.Syntaxes);
    RPathVariableSource *savedSource = GetPathVariableSource();
    SetPathVariableSource(&env.config);
    const auto restore = qScopeGuard([&] { SetPathVariableSource(savedSource); });

    // Styles each sample must show; the rest show keyword, string, comment.
    const QHash<QString, QStringList> styles = {
        {"html", {"tag.name", "tag.attribute", "tag.string"}},
        {"xml", {"tag.name", "tag.string", "tag.comment"}},
        {"css", {"comment", "property", "string"}},
        {"json", {"string", "number", "constant"}},
        {"glsl", {"keyword", "comment", "number"}},
        {"markdown", {"keyword", "string", "type"}},
        {"make", {"keyword", "comment", "function"}},
        {"latex", {"keyword", "comment", "function"}},
        {"yaml", {"comment", "string", "property"}},
    };
    // Rows known to ship no grammar: loading fails with -1 and a status message, and the row is
    // not parsed.
    const QStringList withoutGrammar = {"Ada", "ASM", "Fortran", "JSON5", "Scheme"};
    const QDir samples(orvotest::SourceDir() + QStringLiteral("/tests/page/samples"));
    for (int i = 0; i < env.config.Syntaxes.Count; ++i) {
        RSyntax *row = env.config.Syntaxes.At<RSyntax>(i);
        const QString name = StripAmpersands(row->MenuText);
        const QString language = row->InjectionName;
        SCOPED_TRACE(name.toStdString());
        sink.status.clear();
        if (withoutGrammar.contains(name)) {
            EXPECT_EQ(row->Load(), -1);
            EXPECT_EQ(sink.status.join('|'),
                      QStringLiteral("No grammar for '%1' in this build; the file stays plain.").arg(name));
            continue;
        }
        // Exactly one sample per language, named after the injection name with any extension.
        const QStringList found = samples.entryList({language + QStringLiteral(".*")}, QDir::Files);
        ASSERT_EQ(found.size(), 1) << "sample of " << language.toStdString();
        const QByteArray text = orvotest::ReadBytes(samples.filePath(found[0]));

        const TSLanguage *grammar = row->GetLanguage();
        ASSERT_NE(grammar, nullptr) << sink.status.join('|').toStdString();
        // The loaded grammar must report version 13 or 14.
        const uint32_t version = ts_language_version(grammar);
        EXPECT_TRUE(version == 13 || version == 14) << version;
        // Parsed straight through tree-sitter, outside the page, so an error node shows a grammar
        // or sample fault regardless of the page's colouring.
        TSParser *parser = ts_parser_new();
        ASSERT_TRUE(ts_parser_set_language(parser, grammar));
        TSTree *tree = ts_parser_parse_string(parser, nullptr, text.constData(), uint32_t(text.size()));
        EXPECT_FALSE(ts_node_has_error(ts_tree_root_node(tree)));
        ts_tree_delete(tree);
        ts_parser_delete(parser);

        Page p(text, true);
        TFormEdit *page = p.page.get();
        page->SetSyntax(row->Id, false);
        page->show();
        page->resize(800, 400);
        PageColours(page);
        ASSERT_TRUE(Settle(page));
        page->MainView()->update();
        QCoreApplication::processEvents();
        // Any status text here would be a warning while loading or painting the row.
        EXPECT_TRUE(sink.status.isEmpty()) << sink.status.join('|').toStdString();
        // Each query kind the row provides must have compiled.
        for (int kind : {RSyntax::Highlights, RSyntax::Match, RSyntax::Fold}) {
            if (RSyntaxQuery *q = row->GetQuery(kind)) {
                EXPECT_NE(q->Query, nullptr) << "query " << kind;
            }
        }

        const std::vector<RColor> colours = PageColours(page);
        QSet<int32_t> painted;
        for (const RColor &c : colours)
            if (c.fore != -1)
                painted.insert(c.fore & 0xFFFFFF);
        const QImage shot = page->MainView()->grab().toImage();
        QSet<int32_t> shown;
        // Languages absent from the table fall back to keyword, string and comment.
        for (const QString &style : styles.value(language, {"keyword", "string", "comment"})) {
            const int32_t fore = Fore(style.toLatin1().constData());
            EXPECT_TRUE(painted.contains(fore)) << style.toStdString();
            EXPECT_TRUE(ImageHasColour(shot, fore)) << style.toStdString();
            shown.insert(fore);
        }
        // The three styles must have distinct colours, or the check would prove fewer than three.
        EXPECT_EQ(shown.size(), 3);
    }
}
