// Calculator pages (blocks, old results, result lines, copy), context help
// and the column-mode switch.
#include "PageTestSupport.h"

#include "lang/interp/RCompile.h"
#include "page/RCalculator.h"
#include "page/RResultsGrid.h"
#include "widgets/RDockHeader.h"
#include "value/RValue.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QToolButton>

using namespace pagetest;

namespace {

// The undo log is set up before the calculator is shown, so the tests that call Undo can take back
// the edits a calculator run makes to the document.
std::unique_ptr<Page> CalculatorPage(const QByteArray &text)
{
    auto p = std::make_unique<Page>(text, true);
    p->doc->EnsureUndoLog();
    p->page->ShowCalculator(true);
    return p;
}

// QStringList::filter keeps every recorded call containing the text; the number in each entry is
// the first line of the run block, counted from 0, as the cases below show.
QStringList RunCalls(const RPageHost &host)
{
    return host.calls.filter(QStringLiteral("RunCalculator"));
}

// The value the interpreter leaves when a calculator run returned one.
void SetResult(TFormEdit *page, const RValue &value)
{
    // Storing a value here stands in for what a script run would leave; WriteCalculatorResult then
    // reads it back to build the result line.
    page->GetScriptResults()->StoreReturnValue(value, false);
}

} // namespace

// ShowCalculator(false) on a page without a bar creates nothing, and a second ShowCalculator(true)
// keeps the same bar.
TEST(Calculator, ShowCalculatorReplacesTheResultsGridOnce)
{
    Environment env;
    Page p("1+2;\n", true);
    EXPECT_FALSE(p.page->HasCalculator());
    p.page->ShowCalculator(false);
    EXPECT_FALSE(p.page->HasCalculator());
    p.page->ShowCalculator(true);
    RCalculator *bar = p.page->calculator;
    ASSERT_NE(bar, nullptr);
    p.page->ShowCalculator(true);
    EXPECT_EQ(p.page->calculator, bar) << "one bar per page";
    // Made before the page was first shown: the results area still holds
    // just the bar once the layout is applied.
    p.Show();
    // Lets the pending layout and show events apply before the splitter sizes and visibility are
    // read.
    QApplication::processEvents();
    // The lower pane of the bottom splitter is exactly as tall as the bar's minimum size hint, so
    // the results area holds only the bar.
    EXPECT_EQ(p.page->SplitterBottom->sizes().value(1), bar->minimumSizeHint().height());
    EXPECT_EQ(bar->ButtonRun->text(), QStringLiteral("Run")) << "no shortcut without a window";
    EXPECT_TRUE(p.page->GridAuto->isHidden());
    EXPECT_TRUE(p.page->DockHeader->isHidden());
    EXPECT_TRUE(bar->isVisible());
    // The bar's Run button runs the page's block.
    bar->ButtonRun->click();
    EXPECT_EQ(RunCalls(env.host), QStringList{QStringLiteral("RunCalculator 0")});
}

TEST(Calculator, BlockStartsAfterTheLastResultLine)
{
    struct Case
    {
        const char *text;
        const char *call;
        const char *after; // the document once old results are gone
    };
    const Case cases[] = {
        // A new line after an old result is the whole block; the result stays.
        {"return 5;\n<<< Result = 5 [5h]\nreturn 1+2;", "RunCalculator 2",
         "return 5;\n<<< Result = 5 [5h]\nreturn 1+2;"},
        // Running again: the block's result and all after it go.
        {"return 1+2;\n<<< Result = 3 [3h]\n\n<<< Result = 9 [9h]\n", "RunCalculator 0",
         "return 1+2;\n"},
        // Text typed after a result is a block of its own.
        {"return 1+2;\n<<< Result = 3 [3h]\nreturn 4;\n", "RunCalculator 2",
         "return 1+2;\n<<< Result = 3 [3h]\nreturn 4;\n"},
        {"a;\n<<< Result = 1 [1h]\nb;\nc;\n<<< Result = 2 [2h]\n\n", "RunCalculator 2",
         "a;\n<<< Result = 1 [1h]\nb;\nc;\n"},
        // A result on the first line ends no block of its own: the
        // expression after it is kept and run.
        {"<<< Result = 1 [1h]\nreturn 2;\n", "RunCalculator 1",
         "<<< Result = 1 [1h]\nreturn 2;\n"},
        // "<<" is no result mark.
        {"<<\nreturn 4;", "RunCalculator 0", "<<\nreturn 4;"},
        {"", "RunCalculator 0", ""},
    };
    for (const Case &c : cases) {
        // A fresh environment per case keeps host calls recorded by one case out of the next
        // case's check.
        Environment env;
        auto p = CalculatorPage(c.text);
        p->page->RunCalculator();
        EXPECT_EQ(RunCalls(env.host), QStringList{QLatin1String(c.call)}) << c.text;
        EXPECT_EQ(ReadAll(p->doc.get()), QByteArray(c.after)) << c.text;
    }
}

// The run deletes the trailing result and blank line; one Undo must restore the whole text, so the
// deletion is a single edit.
TEST(Calculator, OldResultDeletionIsOneUndoableEdit)
{
    Environment env;
    const QByteArray text = "return 1+2;\n<<< Result = 3 [3h]\n\n";
    auto p = CalculatorPage(text);
    // The caret starts inside the text that gets deleted; afterwards it must sit at 12, the length
    // of "return 1+2;\n".
    p->page->SetCursorPosition(2, RNavReason::Plain);
    p->page->RunCalculator();
    EXPECT_EQ(ReadAll(p->doc.get()), QByteArray("return 1+2;\n"));
    EXPECT_EQ(p->page->GetCursorPosition(), 12) << "the caret goes to the new end";
    EXPECT_TRUE(p->doc->IsModified());
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("UpdateUndoRedoActions")));
    p->page->Undo();
    EXPECT_EQ(ReadAll(p->doc.get()), text);
}

TEST(Calculator, ResultLines)
{
    struct Case
    {
        const char *before;
        // No case below uses kind 3.
        int kind; // 0 none, 1 int 3, 2 string of 300 'x', 3 double
        QByteArray after;
        QByteArray copied;
    };
    // A 300-byte string result is cut to 256 bytes, both in the result line (which then has no
    // bracketed hex part) and in the text kept for copying.
    const QByteArray cut(256, 'x');
    const Case cases[] = {
        {"return 1+2;\n", 1, "return 1+2;\n<<< Result = 3 [3h]\n", "3"},
        // A last line with text gets the document's line feed first.
        {"x;\nreturn 1+2;", 1, "x;\nreturn 1+2;\n<<< Result = 3 [3h]\n", "3"},
        {"Printf(\"hi\");\n", 0, "Printf(\"hi\");\n<<< Finished (use 'return' to output a result)\n",
         ""},
        {"return s;\n", 2, "return s;\n<<< Result = " + cut + "\n", cut},
    };
    for (const Case &c : cases) {
        Environment env;
        auto p = CalculatorPage(c.before);
        p->page->GetScriptResults();
        if (c.kind == 1) {
            SetResult(p->page.get(), RValue::MakeInt(3));
        } else if (c.kind == 2) {
            RValue s;
            s.SetCString(QByteArray(300, 'x').constData());
            SetResult(p->page.get(), s);
        }
        // The result line is appended after the block; the caret must land at the document's end
        // afterwards.
        p->page->WriteCalculatorResult();
        EXPECT_EQ(ReadAll(p->doc.get()), c.after) << c.before;
        EXPECT_EQ(p->page->GetCursorPosition(), p->doc->Size());
        // The text kept for the Copy button is the bare value, and it is empty when no value was
        // returned.
        EXPECT_EQ(p->page->lastCalculatorResult, c.copied) << c.before;
    }
}

TEST(Calculator, ResultLineIsUndoableAndRunsTwiceReplace)
{
    Environment env;
    auto p = CalculatorPage("return 1+2;\n");
    SetResult(p->page.get(), RValue::MakeInt(3));
    p->page->WriteCalculatorResult();
    const QByteArray once = ReadAll(p->doc.get());
    EXPECT_EQ(once, QByteArray("return 1+2;\n<<< Result = 3 [3h]\n"));
    // A second run of the same block replaces its result.
    p->page->RunCalculator();
    EXPECT_EQ(RunCalls(env.host), QStringList{QStringLiteral("RunCalculator 0")});
    p->page->WriteCalculatorResult();
    EXPECT_EQ(ReadAll(p->doc.get()), once);
    // The first Undo takes back the rewritten result line and the second the deletion made by the
    // second run, so each is its own undoable step.
    p->page->Undo();
    EXPECT_EQ(ReadAll(p->doc.get()), QByteArray("return 1+2;\n"));
    p->page->Undo();
    EXPECT_EQ(ReadAll(p->doc.get()), once);
}

TEST(Calculator, NothingRunsWhileTheDocumentIsBusy)
{
    Environment env;
    const QByteArray text = "return 1;\n<<< Result = 1 [1h]\n";
    auto p = CalculatorPage(text);
    // While an operation is pushed, a run neither calls the host nor deletes old results.
    p->doc->PushOperation(1);
    p->page->RunCalculator();
    EXPECT_TRUE(RunCalls(env.host).isEmpty());
    EXPECT_EQ(ReadAll(p->doc.get()), text);
    p->doc->PopOperation(1);
}

TEST(Calculator, CopyPutsTheLastResultOnTheClipboard)
{
    Environment env;
    auto p = CalculatorPage("return 7;\n");
    // A known clipboard text shows whether a Copy click changed anything.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    p->page->calculator->ButtonCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before")) << "no result yet";
    SetResult(p->page.get(), RValue::MakeInt(7));
    p->page->WriteCalculatorResult();
    p->page->calculator->ButtonCopy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("7"));
}

TEST(Calculator, ContextHelpOfTheWordAtTheCaret)
{
    struct Case
    {
        int kind; // 0 template, 1 script, 2 calculator, 3 plain text
        const char *text;
        Rint64 caret, selection; // selection from the caret when > 0
        bool shown;
        const char *call;
    };
    // Kinds 0 and 1 set the page's interface id, kind 2 adds the calculator, and kind 3 leaves the
    // plain interface. An unknown word gives no help on a script page, while a calculator page
    // falls back to the Calculator topic. A plain page gives none, even for Printf.
    const Case cases[] = {
        {0, "typedef int X;", 3, 0, true, "ShowHelpTopic DataTypes"},
        {1, "x = Printf(\"a\");", 6, 0, true, "ShowHelpIdentifier Printf"},
        {1, "TFindResults r;", 12, 0, true, "ShowHelpTopic FuncTools"},
        {0, "uint x;", 0, 0, true, "ShowHelpTopic DataTypes"},
        {1, "while (1) {}", 5, 0, true, "ShowHelpTopic ControlStatements"},
        {0, "#include \"a.bt\"", 2, 0, true, "ShowHelpTopic Includes"},
        {0, "local int i;", 2, 0, true, "ShowHelpTopic TemplateVariables"},
        {1, "zork = 1;", 2, 0, false, ""},
        {2, "zork = 1;", 2, 0, true, "ShowHelpTopic Calculator"},
        // With a selection only its start and the bytes after count.
        {1, "abcPrintf(1);", 3, 2, true, "ShowHelpIdentifier Printf"},
        {1, "abcPrintf(1);", 5, 0, false, ""},
        {3, "Printf", 2, 0, false, ""},
    };
    for (const Case &c : cases) {
        Environment env;
        Page p(c.text, true);
        if (c.kind == 0)
            p.fi->id = R_INTERFACE_TEMPLATE_ID;
        else if (c.kind == 1)
            p.fi->id = R_INTERFACE_SCRIPT_ID;
        else if (c.kind == 2)
            p.page->ShowCalculator(true);
        // Showing, activating and focusing the view, then processing events, gives the editor the
        // focus that ShowContextHelp needs.
        p.Show();
        p.page->activateWindow();
        QApplication::setActiveWindow(p.page.get());
        p.View()->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(p.View()->hasFocus());
        if (c.selection > 0)
            p.page->SetSelection(c.caret, c.selection);
        else
            p.page->SetCursorPosition(c.caret, RNavReason::Plain);
        // Calls recorded while the page was set up are dropped, so only the help call remains.
        env.host.calls.clear();
        EXPECT_EQ(p.page->ShowContextHelp(), c.shown) << c.text;
        const QStringList help = env.host.calls.filter(QStringLiteral("ShowHelp"));
        EXPECT_EQ(help, c.shown ? QStringList{QLatin1String(c.call)} : QStringList()) << c.text;
    }
}

// The page is never shown or focused, so even "typedef" on a template page, which otherwise leads
// to DataTypes, gives no help.
TEST(Calculator, ContextHelpNeedsTheFocus)
{
    Environment env;
    Page p("typedef", true);
    p.fi->id = R_INTERFACE_TEMPLATE_ID;
    EXPECT_FALSE(p.page->ShowContextHelp());
    EXPECT_TRUE(env.host.calls.filter(QStringLiteral("ShowHelp")).isEmpty());
}

TEST(Calculator, ColumnModeRebuildsTheFileBarOnChange)
{
    Environment env;
    Page p("abc\n", true);
    // buildFileBarCalls counts file bar rebuilds; setting the same column mode a second time must
    // not add to it.
    const int builds = p.page->buildFileBarCalls;
    p.page->SetColumnMode(1);
    EXPECT_EQ(p.page->columnMode, 1);
    const int after = p.page->buildFileBarCalls;
    EXPECT_GT(after, builds);
    p.page->SetColumnMode(1);
    EXPECT_EQ(p.page->buildFileBarCalls, after) << "unchanged: nothing rebuilt";
}
