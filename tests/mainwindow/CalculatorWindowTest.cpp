// Calculator pages in the real window: Tools > Calculator, blocks typed and
// run through the run thread, result lines written when the runs end.
#include "FileTestSupport.h"

#include "lang/interp/RCompile.h"
#include "editor/REditOrvo.h"

#include <QApplication>
#include <QToolButton>

namespace {

using mwtest::MainWindowTest;

class CalculatorWindowTest : public MainWindowTest
{
protected:
    TFormEdit *OpenCalculator()
    {
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        QApplication::setActiveWindow(frame);
        w->ActionToolsCalculator->trigger();
        QCoreApplication::processEvents();
        return gCurrentEditor;
    }

    // Types at the end of the page, as the user does.
    void Type(TFormEdit *page, const QString &text)
    {
        page->SetCursorPosition(page->GetFile()->Size(), RNavReason::Plain);
        page->FocusEditor();
        QTest::keyClicks(page->MainView(), text);
    }

    void Run(TFormEdit *page)
    {
        page->findChild<QToolButton *>(QStringLiteral("ButtonRun"))->click();
        WaitForRuns();
    }
};

TEST_F(CalculatorWindowTest, ToolsCalculatorOpensOneCalculatorPage)
{
    TFormEdit *page = OpenCalculator();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->HasCalculator());
    EXPECT_TRUE(page->IsTextMode());
    EXPECT_EQ(page->GetFileName(), QStringLiteral("Calculator"));
    const int pages = PageCount();
    w->ActionToolsCalculator->trigger();
    EXPECT_EQ(PageCount(), pages);
    EXPECT_EQ(gCurrentEditor, page);
    EXPECT_EQ(w->FindCalculatorEditor(), page);
}

TEST_F(CalculatorWindowTest, BlocksRunAndWriteTheirResults)
{
    TFormEdit *page = OpenCalculator();
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    Type(page, QStringLiteral("return 1+2;"));
    Run(page);
    EXPECT_EQ(Bytes(doc), QByteArray("return 1+2;\n<<< Result = 3 [3h]\n"));
    EXPECT_EQ(page->lastCalculatorResult, QByteArray("3")) << "the value alone";
    // The result line is the page's own insert, not an edit of the run.
    w->UpdateUndoRedoActions();
    EXPECT_EQ(w->ActionEditUndo->text(), QStringLiteral("&Undo Insert"));

    // Run again without typing: the old result is replaced.
    Run(page);
    EXPECT_EQ(Bytes(doc), QByteArray("return 1+2;\n<<< Result = 3 [3h]\n"));

    // A new line after the result is the whole block; the old result stays.
    Type(page, QStringLiteral("return 5*5;"));
    Run(page);
    EXPECT_EQ(Bytes(doc), QByteArray("return 1+2;\n<<< Result = 3 [3h]\n"
                                     "return 5*5;\n<<< Result = 25 [19h]\n"));

    // A block that returns nothing.
    Type(page, QStringLiteral("int x = 4;"));
    Run(page);
    EXPECT_TRUE(Bytes(doc).endsWith("int x = 4;\n<<< Finished (use 'return' to output a result)\n"));
    EXPECT_EQ(page->lastCalculatorResult, QByteArray("25")) << "kept from the last value";

    // Each result is one undo step.
    page->Undo();
    EXPECT_TRUE(Bytes(doc).endsWith("[19h]\nint x = 4;")) << Bytes(doc).toStdString();
}

TEST_F(CalculatorWindowTest, ErrorsNameTheLineOfThePageAndWriteNoResult)
{
    TFormEdit *page = OpenCalculator();
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    Type(page, QStringLiteral("return 2;"));
    Run(page);
    Type(page, QStringLiteral("return zork;"));
    Run(page);
    EXPECT_EQ(Bytes(doc), QByteArray("return 2;\n<<< Result = 2 [2h]\nreturn zork;"))
        << Bytes(doc).toStdString();
    RCompile *program = page->ScriptResults();
    ASSERT_TRUE(program);
    bool found = false;
    for (const RCompileReport &r : program->Reports)
        if (r.ReportKind == RCompileReport::Error) {
            found = true;
            EXPECT_EQ(r.Line, 3) << r.Text.toStdString();
        }
    EXPECT_TRUE(found);
}

} // namespace
