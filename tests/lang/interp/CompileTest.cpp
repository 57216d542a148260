/*
 * Exercises the bookkeeping of a single RCompile without compiling source: the report list and its
 * warning cap, warning filtering by the global settings, errors that record a report and then
 * throw, parser messages and the pending heading, restarting the run's progress, the string pool,
 * construction defaults, the calculator's result lines and the debug offer after a cancel.
 * NodeAtLine supplies nodes that carry a line, so each report's Line can be checked.
 */
#include "base/containers/RList.h"
#include "base/threads/RProgress.h"
#include "document/RFile.h"
#include "config/RConfig.h"
#include "lang/front/RNode.h"
#include "lang/interp/RCompile.h"
#include <gtest/gtest.h>

namespace {

// The line is stored with NODE_STATEMENT ORed in, yet reports come back with the plain number, 7
// in the first test.
RNode *NodeAtLine(RCompile &compile, int line)
{
    RNode *node = compile.NewNode();
    node->Kind = NODE_VARIABLE;
    node->Line = static_cast<uint32_t>(line) | NODE_STATEMENT;
    return node;
}

} // namespace

TEST(CompileObject, TheHundredAndFirstWarningIsTheCapNotice)
{
    RCompile compile;
    RNode *node = NodeAtLine(compile, 7);
    // 102 warnings: the first 100 are stored, the 101st becomes the cap notice, and the 102nd is
    // only counted, giving 101 reports and a WarningCount of 102.
    for (int i = 1; i <= 102; ++i)
        compile.Warning(node, WARN_EMPTY_STRUCT, "warning %d", i);
    ASSERT_EQ(compile.Reports.size(), 101);
    EXPECT_EQ(compile.Reports[0].Text, QString("warning 1"));
    EXPECT_EQ(compile.Reports[0].Line, 7);
    EXPECT_EQ(compile.Reports[99].Text, QString("warning 100"));
    EXPECT_EQ(compile.Reports[100].Text, QString("Too many warnings to display."));
    EXPECT_EQ(compile.WarningCount, 102);

    // Parser warnings share the count and the cap.
    compile.OnParserWarning(1, 0, 0, "late");
    EXPECT_EQ(compile.Reports.size(), 101);
}

TEST(CompileObject, WarningsFollowTheSettings)
{
    // gConfig is pointed at a local settings object and restored before any assertion, so a
    // failure cannot leave it pointing at a destroyed one.
    RConfig *saved = gConfig;
    RConfig settings;
    gConfig = &settings;
    // Only WARN_STRING_EXPANDED is masked out. The zero-size warning and the parser's kind-0
    // warning pass, and once ShowWarnings is 0 nothing passes. The count of 2 shows filtered
    // warnings are not counted.
    settings.WarningMask = ~uint32_t(WARN_STRING_EXPANDED);
    RCompile compile;
    compile.Warning(nullptr, WARN_STRING_EXPANDED, "String was automatically expanded.");
    compile.Warning(nullptr, WARN_ZERO_SIZE_ARRAY, "zero");
    compile.OnParserWarning(1, 0, 0, "kind 0");
    settings.ShowWarnings = 0;
    compile.Warning(nullptr, 0, "master switch off");
    gConfig = saved;

    ASSERT_EQ(compile.Reports.size(), 2);
    EXPECT_EQ(compile.Reports[0].Text, QString("zero"));
    EXPECT_EQ(compile.Reports[1].Text, QString("kind 0"));
    EXPECT_EQ(compile.WarningCount, 2);
}

TEST(CompileObject, ErrorReportsAndThrows)
{
    RCompile compile;
    // A LastError already set is what the thrown exception carries, while the report gets the
    // formatted text.
    compile.LastError = "kept";
    RNode *node = NodeAtLine(compile, 12);
    try {
        compile.Error(node, "Variable '%s' is undefined.", "q");
        FAIL() << "Error returned";
    } catch (const ERuntimeError &e) {
        EXPECT_EQ(e.Message, QString("kept"));
    }
    ASSERT_EQ(compile.Reports.size(), 1);
    EXPECT_EQ(compile.Reports[0].ReportKind, RCompileReport::Error);
    EXPECT_EQ(compile.Reports[0].Line, 12);
    EXPECT_EQ(compile.Reports[0].Column, -1);
    EXPECT_EQ(compile.Reports[0].Text, QString("Variable 'q' is undefined."));

    // While a struct size is computed the sizeof takes the blame.
    compile.SizeofNode = NodeAtLine(compile, 3);
    EXPECT_THROW(compile.Error(node, "anything"), ERuntimeError);
    EXPECT_EQ(compile.Reports.last().Text,
              QString("An error occurred computing sizeof this struct or union."));
    EXPECT_EQ(compile.Reports.last().Line, 3);
}

TEST(CompileObject, WatchErrorsOnlyFillLastError)
{
    RCompile compile;
    // A watch compile puts the message only in the exception and adds no report.
    compile.IsWatch = 1;
    try {
        compile.Error(nullptr, "Variable '%s' is undefined.", "w");
    } catch (const ERuntimeError &e) {
        EXPECT_EQ(e.Message, QString("Variable 'w' is undefined."));
    }
    EXPECT_TRUE(compile.Reports.isEmpty());
}

TEST(CompileObject, ParseErrorsFlushThePendingHeadingFirst)
{
    RCompile compile;
    compile.PendingOutput = "Executing test";
    // The pending heading is written as an Output report before this first error and then emptied.
    // Of the two parser errors, the bare "parse error" is reported as "Syntax error." and the
    // longer one keeps its text.
    EXPECT_EQ(compile.CompileError(NodeAtLine(compile, 2), "Invalid number or overflow."), nullptr);
    compile.OnParserError(4, 0, "parse error");
    compile.OnParserError(4, 1, "parse error near x");
    ASSERT_EQ(compile.Reports.size(), 4);
    EXPECT_EQ(compile.Reports[0].ReportKind, RCompileReport::Output);
    EXPECT_EQ(compile.Reports[0].Text, QString("Executing test"));
    EXPECT_EQ(compile.Reports[1].Text, QString("Invalid number or overflow."));
    EXPECT_EQ(compile.Reports[2].Text, QString("Syntax error."));
    EXPECT_EQ(compile.Reports[2].Column, 0);
    EXPECT_EQ(compile.Reports[3].Text, QString("parse error near x"));
    EXPECT_TRUE(compile.PendingOutput.isEmpty());
}

// After an operation of the window ended the run's report, the report
// starts again: a script's without a total, a template's through its
// document from where the template stands, with a total of 0 when the
// template has no document; a report still running is left as it is.
TEST(CompileObject, RestartProgressStartsTheRunsReportAgain)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->New(QStringLiteral("Untitled1"), false);
    const std::vector<uint8_t> bytes(100, 'a');
    doc->InsertBytes(0, Rint64(bytes.size()), bytes.data(), -1, RFile::UndoNone);
    // A script restarts with a total of -1; a template with a document restarts with the
    // document's 100 bytes as total and its Position 40 as done; a template without a document
    // restarts with a total of 0.
    const struct
    {
        int mode;
        bool withDocument;
        Rint64 total;
        Rint64 done;
    } cases[] = {
        {RUN_SCRIPT, true, -1, 0},
        {RUN_TEMPLATE, true, 100, 40},
        {RUN_TEMPLATE, false, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.withDocument);
        RProgress progress;
        RCompile compile;
        compile.RunProgress = &progress;
        compile.RunMode = c.mode;
        compile.File = c.withDocument ? doc.get() : nullptr;
        compile.Position = c.withDocument ? 40 : 0;
        compile.RestartProgress();
        EXPECT_TRUE(progress.IsRunning());
        EXPECT_EQ(progress.GetTotal(), c.total);
        EXPECT_EQ(progress.GetPosition(), c.done);
        progress.Finish();
        compile.File = nullptr;
    }
    // A report already running, started with total 7, keeps its total after RestartProgress.
    RProgress running;
    running.Start(7, false, false);
    RCompile compile;
    compile.RunProgress = &running;
    compile.RunMode = RUN_TEMPLATE;
    compile.RestartProgress();
    EXPECT_EQ(running.GetTotal(), 7);
    running.Finish();
}

TEST(CompileObject, StringPoolNumbersStartAtOne)
{
    RCompile compile;
    // Number 0 never names a string; numbers start at 1, and FindString gives -1 for a string not
    // in the pool.
    EXPECT_EQ(compile.GetString(0), nullptr);
    EXPECT_EQ(compile.AddString("first"), 1);
    EXPECT_EQ(compile.AddString("second"), 2);
    EXPECT_EQ(compile.GetString(0), nullptr);
    EXPECT_STREQ(compile.GetString(2), "second");
    EXPECT_EQ(compile.GetString(3), nullptr);
    EXPECT_EQ(compile.FindString("first"), 1);
    EXPECT_EQ(compile.FindString("third"), -1);

    // A watch compile reads the strings of the program it watches.
    RCompile watch;
    watch.Parent = &compile;
    RList results;
    watch.WatchResults = &results;
    EXPECT_STREQ(watch.GetString(1), "first");
    // Cleared because results is declared after watch and is destroyed first.
    watch.WatchResults = nullptr;

    // Clear(true) empties the pool, so numbering restarts at 1.
    compile.Clear(true);
    EXPECT_EQ(compile.GetString(1), nullptr);
    EXPECT_EQ(compile.AddString("again"), 1);
}

TEST(CompileObject, ConstructionDefaults)
{
    RCompile compile;
    EXPECT_NE(compile.CallStack, nullptr);
    EXPECT_EQ(compile.SelectedFrame, -1);
    EXPECT_EQ(compile.RunMode, RUN_SCRIPT);
    EXPECT_EQ(compile.DisplayFormat, 1);
    EXPECT_EQ(compile.BreakLine, -1);
    EXPECT_EQ(compile.HighlightLineFunction, -1);
    EXPECT_EQ(compile.BitfieldRightToLeftLittle, 1);
    EXPECT_FLOAT_EQ(compile.ColorScale, 1.0f);
    EXPECT_EQ(compile.parent(), nullptr);
}

TEST(CompileObject, ResultLinesOfTheCalculator)
{
    RCompile compile;
    char text[400];
    // Before any value is stored, the text is empty, GetReturnInt returns -1 and sets the number
    // to 0.
    compile.FormatReturnValue(text, sizeof text, true);
    EXPECT_STREQ(text, "");
    int number = 7;
    EXPECT_EQ(compile.GetReturnInt(&number), -1);
    EXPECT_EQ(number, 0);

    RValue value;
    value.InitScalar(RV_INT, 255);
    // true writes a Result report; the later stores pass false and add none.
    compile.StoreReturnValue(value, true);
    ASSERT_EQ(compile.Reports.size(), 1);
    EXPECT_EQ(compile.Reports[0].ReportKind, RCompileReport::Output);
    EXPECT_TRUE(compile.Reports[0].Text.startsWith("Result = 255 ["));
    EXPECT_TRUE(compile.Reports[0].Text.contains("FF", Qt::CaseInsensitive));
    EXPECT_EQ(compile.GetReturnInt(&number), 0);
    EXPECT_EQ(number, 255);

    value.InitDouble(1.5);
    compile.StoreReturnValue(value, false);
    compile.FormatReturnValue(text, sizeof text, true);
    EXPECT_STREQ(text, "Result = 1.5");

    value.InitCString("abc");
    compile.StoreReturnValue(value, false);
    compile.FormatReturnValue(text, sizeof text, false);
    EXPECT_STREQ(text, "abc");
    compile.GetReturnText(text, sizeof text);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(compile.Reports.size(), 1); // print off: nothing written
}

TEST(CompileObject, NoDebugOfferAfterTheUserCancelled)
{
    RCompile compile;
    // A reporter for this thread must exist for the cancel to be seen by Error.
    RProgress::CreateAll();
    RProgress *progress = RProgress::GetForThread();
    ASSERT_NE(progress, nullptr);
    EXPECT_THROW(compile.Error(nullptr, "first"), ERuntimeError);
    progress->Cancel();
    EXPECT_THROW(compile.Error(nullptr, "Cancelled by user."), ERuntimeError);
    // The cancel is withdrawn so later tests on this thread do not run cancelled.
    progress->CancelReason.store(0);
    ASSERT_EQ(compile.Reports.size(), 2);
    EXPECT_TRUE(compile.Reports[0].DebugOffered);
    EXPECT_FALSE(compile.Reports[1].DebugOffered);
    // Parse-stage errors never offer it.
    compile.CompileError(nullptr, "parse stage");
    EXPECT_FALSE(compile.Reports.last().DebugOffered);
}
