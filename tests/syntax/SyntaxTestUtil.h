/*
 * Gives the syntax engine tests grammar and syntax-file paths, a scoped settings record with rows,
 * documents built from bytes, a link that counts parse reports, a wait for parsing to settle and
 * printers of tree-sitter trees. SyntaxEnv swaps its own RConfig into gConfig, clears the recorded
 * statuses so Warnings() sees only the test's own, and owns every row AddRow makes. On destruction
 * it first waits until the parse thread has nothing queued or running, then deletes the rows and
 * restores the previous gConfig. WaitParsed polls the parse thread, then walks the state's blocks
 * under their locks.
 */
#pragma once
// Syntax rows over the built grammar libraries, documents with known bytes
// and a parse state that waits for its parses, for the syntax engine tests.
#include "base/threads/RUiHooks.h"
#include "HeadlessRecorder.h"
#include "config/RConfig.h"
#include "config/records/RSyntax.h"
#include "document/RFile.h"
#include "document/RUndoLog.h"
#include "syntax/RQueueThreads.h"
#include "syntax/RSyntaxParseState.h"
#include "syntax/RSyntaxQuery.h"
#include "syntax/RTheme.h"

#include "TestUtil.h"
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <atomic>
#include <memory>

namespace syntaxtest {

inline QString GrammarDir()
{
    // The built grammar libraries, relative to the test program's folder.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/Data/tree-sitter");
}
inline QString FakeGrammarDir()
{
    // Libraries beside the test program that the tests expect the loader to refuse.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/grammars");
}
inline QString GrammarLibrary(const char *name)
{
    // GrammarLibrary("json") gives GrammarDir() + "/libtree-sitter-json.so".
    return GrammarDir() + QStringLiteral("/libtree-sitter-") + QLatin1String(name) +
           QStringLiteral(".so");
}
inline QString SyntaxSource(const char *name)
{
    // SyntaxSource("syntaxorvo") gives SourceDir() +
    // "/resources/grammars/syntax/syntaxorvo.syntaxorvo".
    return orvotest::SourceDir() + QStringLiteral("/resources/grammars/syntax/") +
           QLatin1String(name) + QStringLiteral(".syntaxorvo");
}

// Skips the test when the grammar was not built (its package not fetched).
#define SKIP_WITHOUT_GRAMMAR(name)                                                            \
    do {                                                                                     \
        if (!QFileInfo::exists(syntaxtest::GrammarLibrary(name)))                            \
            GTEST_SKIP() << "grammar library " << name << " was not built (package absent)"; \
    } while (0)

inline QStringList Warnings()
{
    // Only warnings recorded since the last SyntaxEnv was made, as its constructor clears the
    // record.
    return orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning);
}

// A settings record holding the rows a test adds, installed as gConfig.
struct SyntaxEnv
{
    RConfig config;
    // Taken before the constructor body replaces gConfig, so the destructor can put it back.
    RConfig *saved = gConfig;
    SyntaxEnv()
    {
        gConfig = &config;
        orvotest::Recorder()->ClearRecord();
        // A current theme must exist before rows load, so capture styles resolve through
        // RTheme::Current().
        RTheme::Current().Build(QStringLiteral("Dark"), 1, 0);
    }
    ~SyntaxEnv()
    {
        // Get may return null when no parse ran; otherwise the thread must be idle before rows are
        // deleted.
        if (RThreadParse *t = RThreadParse::Get())
            while (t->GetQueueCount() > 0 || t->isRunning())
                QThread::msleep(1);
        for (int i = 0; i < config.Syntaxes.Count; ++i)
            delete static_cast<RSyntax *>(config.Syntaxes.Items[i]);
        config.Syntaxes.Clear();
        gConfig = saved;
    }
    RSyntax *AddRow(int id, const QString &menu, const QString &library, const QString &file,
                    const QString &injection = QString())
    {
        // The row is only registered; loading waits for the test's own Load call.
        auto *s = new RSyntax;
        s->Id = id;
        s->MenuText = menu;
        s->LibraryFile = library;
        s->SyntaxFile = file;
        s->InjectionName = injection;
        config.Syntaxes.Append(s);
        return s;
    }
};

inline std::unique_ptr<RFile> MakeDoc(const QByteArray &bytes)
{
    std::unique_ptr<RFile> f(NewFileObject(RFile::KindDocument, 0));
    // UndoNone keeps the initial bytes out of the undo log; empty bytes insert nothing.
    if (!bytes.isEmpty())
        f->InsertBytes(0, bytes.size(), bytes.constData(), -1, RFile::UndoNone);
    return f;
}

// Records parse results; the parse thread reports here.
struct RecordingLink : RSyntaxPageLink
{
    // Atomic because the parse thread increments them while the test reads.
    std::atomic<int> finished{0};
    std::atomic<int> refused{0};
    void OnSyntaxParseFinished(Rint64, Rint64) override { ++finished; }
    void OnSyntaxParseRefused(Rint64, Rint64) override { ++refused; }
};

// Waits until no block of the state is queued, being parsed or dirty.
inline bool WaitParsed(RSyntaxParseState &state, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    RThreadParse *thread = RThreadParse::GetOrCreate();
    while (t.elapsed() < ms) {
        bool busy = thread->GetQueueCount() > 0 || thread->isRunning();
        if (!busy) {
            std::lock_guard<std::recursive_mutex> guard(state.BlocksMutex);
            // A std::function so the lambda can call itself on children; a dirty block that was
            // refused will not be parsed and so is not waited for.
            std::function<bool(RSyntaxBlock *)> dirty = [&](RSyntaxBlock *b) {
                RReadLocker lock(&b->Lock);
                if (b->Dirty && !b->Refused)
                    return true;
                for (RSyntaxBlock *c : b->Children)
                    if (dirty(c))
                        return true;
                return false;
            };
            for (RSyntaxBlock *b : state.Blocks)
                busy = busy || dirty(b);
        }
        // Returns false only when ms milliseconds pass without a settled state.
        if (!busy)
            return true;
        QThread::msleep(2);
    }
    return false;
}

// The tree of the block as tree-sitter prints it.
inline std::string TreeString(RSyntaxBlock *block)
{
    RReadLocker lock(&block->Lock);
    if (!block->Tree)
        return std::string();
    // ts_node_string returns a malloc'd string the caller frees.
    char *s = ts_node_string(ts_tree_root_node(block->Tree));
    std::string out(s);
    free(s);
    return out;
}

// A fresh parse of bytes with a grammar, printed.
inline std::string FreshTree(const TSLanguage *language, const QByteArray &bytes)
{
    // A separate parser with no old tree, so its output can be compared with a block's
    // incrementally kept tree.
    TSParser *p = ts_parser_new();
    ts_parser_set_language(p, language);
    TSTree *t = ts_parser_parse_string(p, nullptr, bytes.constData(), uint32_t(bytes.size()));
    char *s = ts_node_string(ts_tree_root_node(t));
    std::string out(s);
    free(s);
    ts_tree_delete(t);
    ts_parser_delete(p);
    return out;
}

} // namespace syntaxtest
