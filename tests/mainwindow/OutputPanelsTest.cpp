// The Output and Functions panels in the main window: the Output panel is
// the sink of runs, raises its dock as the settings say, opens the files
// its error lines name, and Escape hides it; the Functions panel writes
// into the current page.
#include "FileTestSupport.h"
#include "MainWindowTestSupport.h"

#include "document/RUndoLog.h"
#include "editor/REditOrvo.h"
#include "lang/interp/RCompileThread.h"
#include "lang/interp/ROutputSink.h"
#include "results/TFormFunctions.h"
#include "results/TFormOutput.h"
#include "widgets/RSmallWidgets.h"

#include <QDockWidget>
#include <QTreeWidget>

namespace {

using mwtest::MainWindowTest;

class OutputPanelsTest : public MainWindowTest
{
};

TEST_F(OutputPanelsTest, TheWindowsPanelsAreTheRealOnes)
{
    TFormOutput *output = w->OutputPanel();
    ASSERT_TRUE(output);
    EXPECT_EQ(w->DockOutput->widget(), output);
    EXPECT_EQ(ROutputSink::Get(), output) << "runs print into the panel";
    ASSERT_TRUE(w->FunctionsPanel());
    EXPECT_EQ(w->DockFunctions->widget(), w->FunctionsPanel());
}

// A script's output raises the dock only with the script setting on; the
// success line of a silent run never does.
TEST_F(OutputPanelsTest, ScriptOutputRaisesTheDockAsTheSettingSays)
{
    const QString loud = MakeFile(QStringLiteral("loud.1sc"), "Printf(\"a<b> & c\\n\");\n");
    for (int on : {0, 1}) {
        config.ShowOutputScript = on;
        w->DockOutput->hide();
        ASSERT_EQ(w->RunScriptOrTemplate(1, nullptr, loud, 0, QString(), 1, nullptr), 0);
        WaitForRuns();
        EXPECT_EQ(!w->DockOutput->isHidden(), on == 1) << on;
        EXPECT_TRUE(w->OutputPanel()->GetText().contains(QStringLiteral("a<b> & c"))) << on;
    }
    // Held back (a workspace opening its files): nothing is raised.
    config.ShowOutputScript = 1;
    w->DockOutput->hide();
    w->OutputPanel()->SetAutoShowSuppressed(1);
    ASSERT_EQ(w->RunScriptOrTemplate(1, nullptr, loud, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    EXPECT_TRUE(w->DockOutput->isHidden());
    w->OutputPanel()->SetAutoShowSuppressed(0);
}

// The load question of an error line opens the named file through the
// window, as a template for ".BT" in any case, at the line.
TEST_F(OutputPanelsTest, AnErrorLineLoadsItsFileAtTheLine)
{
    QByteArray text;
    for (int i = 1; i <= 30; ++i)
        text += "// line " + QByteArray::number(i) + "\n";
    const QString bt = MakeFile(QStringLiteral("INC.BT"), text);
    TFormOutput *output = w->OutputPanel();
    output->SetRunFile(MakeFile(QStringLiteral("run.1sc"), "return 0;\n"), 1);
    SetNoWarningsMode(false);
    QString asked;
    mwtest::AnswerNextBox(QStringLiteral("&Load"), &asked);
    output->On_ShowErrorLine(0, 1, bt, 0, 1, 12, -1, 1, nullptr, 0);
    SetNoWarningsMode(true);
    EXPECT_TRUE(asked.contains(QStringLiteral("Would you like to load this file?")))
        << asked.toStdString();
    TFormEdit *page = w->FindEditorForFile(bt, 0);
    ASSERT_TRUE(page);
    EXPECT_EQ(gCurrentEditor, page);
    EXPECT_EQ(page->GetInterface(), config.FindTemplateInterface()) << "loaded as a template";
    EXPECT_EQ(page->CurrentView()->caretPos, text.indexOf("// line 12\n"));
}

TEST_F(OutputPanelsTest, EscapeInThePanelHidesItsDock)
{
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    w->ShowOutputDock();
    QApplication::processEvents();
    ASSERT_TRUE(w->DockOutput->isVisible());
    QTest::keyClick(w->OutputPanel()->Edit(), Qt::Key_Escape);
    EXPECT_FALSE(w->DockOutput->isVisible());
}

TEST_F(OutputPanelsTest, TheFunctionsPanelWritesIntoTheCurrentPage)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("notes.txt"), "x = ;"));
    ASSERT_TRUE(page);
    ASSERT_EQ(gCurrentEditor, page);
    page->SetCursorPosition(4, RNavReason::None);
    TFormFunctions *functions = w->FunctionsPanel();
    ASSERT_TRUE(functions->EnsureFilled());
    QTreeWidgetItem *math = functions->TreeFunctions->topLevelItem(2);
    ASSERT_EQ(math->text(0), QStringLiteral("Math"));
    QTreeWidgetItem *abs = nullptr;
    for (int i = 0; i < math->childCount() && !abs; ++i)
        if (math->child(i)->text(0) == QLatin1String("Abs"))
            abs = math->child(i);
    ASSERT_TRUE(abs);
    emit functions->TreeFunctions->itemActivated(abs, 0);
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray("x = Abs(;"));
    ASSERT_TRUE(page->GetFile()->UndoLog());
    EXPECT_EQ(RUndoLog::GetOperationName(page->GetFile()->UndoLog()->CurrentUndoKind()),
              QStringLiteral("Insert Function"));
}

} // namespace
