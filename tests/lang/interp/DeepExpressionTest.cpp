// An expression of millions of operands nests as deep as it is long; the
// run thread evaluates it, or stops with an error, and never overflows.
#include "TestUtil.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RCompileConnect.h"
#include "lang/interp/RCompileThread.h"
#include "lang/interp/ROutputSink.h"
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

struct TextSink : ROutputSink
{
    QString Text;
    void LogOutput(const QString &text, int, bool, int, bool) override { Text += text; }
};

TEST(DeepExpressions, TwoMillionOperandsRunOnTheRunThread)
{
    struct Case
    {
        const char *Operator;
        const char *Expected;
    };
    // Left-nested runs of each kind the evaluator walks: arithmetic, the
    // comparisons (right operand first) and &&.
    const Case cases[] = {{"+", "2000000"}, {"==", "1"}, {"&&", "1"}};
    InstallLanguageBuiltins();
    orvotest::TempDir dir;
    for (const Case &c : cases) {
        const int terms = 2000000;
        QByteArray text = "int64 r = 1";
        text.reserve(terms * 5);
        for (int i = 1; i < terms; ++i) {
            text += c.Operator;
            text += '1';
        }
        text += ";\nPrintf(\"%Ld\\n\", r);\n";
        const QString path = dir.file(QStringLiteral("deep.1sc"));
        ASSERT_TRUE(orvotest::WriteBytes(path, text));
        text.clear();

        TextSink sink;
        ROutputSink::Install(&sink);
        // On the heap, as the worker's accesses are: the sanitizer cannot see
        // the join inside Qt, and a reused stack slot would meet an earlier
        // test's worker.
        auto owned = std::make_unique<RCompile>();
        RCompile &compile = *owned;
        ASSERT_EQ(compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0,
                                  false, 0),
                  0)
            << sink.Text.toStdString();
        RCompileConnectBase base;
        RCompileThread thread(&base);
        auto result = std::make_unique<std::atomic<int>>(-100);
        thread.body = [&] { result->store(compile.Run()); };
        thread.start();
        ASSERT_TRUE(thread.wait(120000));
        delete thread.connect;
        ROutputSink::Install(nullptr);
        EXPECT_EQ(result->load(), 0) << c.Operator;
        EXPECT_EQ(sink.Text.trimmed().toStdString(), c.Expected) << c.Operator;
    }
}

} // namespace
