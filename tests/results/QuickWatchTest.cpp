// The Quick Watch dialog: the selection taken into the expression box, the
// empty-expression error, the history and Add Watch.
#include "DebugTestSupport.h"
#include "RecordingSink.h"
#include "ResultsTestSupport.h"

#include "config/RStateBlocks.h"
#include "lang/interp/RVariable.h"
#include "lang/interp/RWatches.h"
#include "results/RDebugPanelHooks.h"
#include "results/TFormQuickWatch.h"
#include "value/RValue.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

using debugtest::kCallsScript;
using debugtest::PausedRun;

// Each test starts a paused run of kCallsScript with argument 10, in which the tests below read k
// as 6 and g as 5. It points the debug panel's current page at a text page holding "k+g;g=1;"
// followed by 2000 spaces, and builds a fresh dialog.
struct QuickWatch : ::testing::Test
{
    pagetest::Environment env;
    orvotest::RecordingSink sink;
    PausedRun run;
    std::unique_ptr<pagetest::Page> text;
    std::unique_ptr<TFormQuickWatch> dialog;

    void SetUp() override
    {
        RTemplateView::InstallAsPageGrid();
        // The Quick Watch state is static and outlives any one dialog, so it is reset here.
        // Without this, history left by an earlier test would change the counts checked below.
        TFormQuickWatch::State() = RQuickWatchState();
        ASSERT_TRUE(run.Start(kCallsScript, {10}));
        text = std::make_unique<pagetest::Page>(
            QByteArray("k+g;g=1;") + QByteArray(2000, ' '), true);
        // The lambda captures this, so TearDown clears the hook before the fixture and its page go
        // away.
        RDebugPanelHooks::CurrentPage = [this] { return text->page.get(); };
        dialog = std::make_unique<TFormQuickWatch>();
    }
    void TearDown() override
    {
        RDebugPanelHooks::CurrentPage = nullptr;
        // Open gave the dialog &run.program, so the dialog is destroyed before the run is
        // finished.
        dialog.reset();
        run.Finish();
        RResultsGrid::InstallFactory(nullptr);
    }
    void Open() { dialog->ShowQuickWatch(&run.program, dialog->palette(), dialog->font(), 1); }
    // Column 1 of the watch grid's first row, where the value of the evaluated expression shows.
    QString Value() { return dialog->GridWatches->GetCellText(1, 0); }
    int Rows() { return dialog->GridWatches->ListCount(); }
    // Gives -1 when g or its value is missing, so a test can tell whether evaluating a selection
    // changed the program.
    int G()
    {
        RVariable *g = RWatches::LookupVariableByName(&run.program, "g");
        return g && g->Value ? int(g->Value->Int) : -1;
    }
};

TEST_F(QuickWatch, ASmallSelectionIsTakenAndEvaluatedAtOnce)
{
    text->page->SetSelection(0, 3); // "k+g": 6 + 5
    Open();
    EXPECT_EQ(dialog->Expression(), QStringLiteral("k+g"));
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Value(), QStringLiteral("11"));

    // 2000 bytes are too many: the box keeps what it had, nothing runs.
    text->page->SetSelection(8, 2000);
    Open();
    EXPECT_EQ(dialog->Expression(), QStringLiteral("k+g"));
    // The grid no longer shows the earlier result, since the oversized selection was never
    // evaluated.
    EXPECT_EQ(Rows(), 0);
}

TEST_F(QuickWatch, ASelectionThatWouldChangeTheProgramWaitsForEvaluate)
{
    // Offset 4 is where "g=1" begins, just after "k+g;".
    text->page->SetSelection(4, 3); // "g=1"
    Open();
    EXPECT_EQ(dialog->Expression(), QStringLiteral("g=1"));
    // No row, and g keeps 5: an assignment is put in the box but waits for Evaluate.
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(G(), 5);
}

TEST_F(QuickWatch, AnEmptyExpressionIsRefusedByBothButtons)
{
    Open();
    dialog->ComboExpression->setEditText(QString());
    // Counts OnWatchAdded emissions, so the test can check that neither refusal adds a watch.
    QSignalSpy added(dialog.get(), &TFormQuickWatch::OnWatchAdded);
    QTest::mouseClick(dialog->ButtonEvaluate, Qt::LeftButton);
    QTest::mouseClick(dialog->ButtonAddWatch, Qt::LeftButton);
    // Each button raises its own error box, so the sink holds the same message twice.
    EXPECT_EQ(sink.boxes, QStringList({"Error: Please enter an expression.",
                                       "Error: Please enter an expression."}));
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(Rows(), 0);

    dialog->ComboExpression->setEditText(QStringLiteral("g * 2"));
    QTest::mouseClick(dialog->ButtonAddWatch, Qt::LeftButton);
    ASSERT_EQ(added.count(), 1);
    // The signal's first argument is the expression exactly as typed, spaces included.
    EXPECT_EQ(added.at(0).at(0).toString(), QStringLiteral("g * 2"));
}

TEST_F(QuickWatch, TheHistoryKeepsOneEntryPerExpressionAndAtMost64)
{
    Open();
    for (const char *e : {"g", "k", "g"}) {
        dialog->ComboExpression->setEditText(QString::fromUtf8(e));
        dialog->on_ButtonEvaluate_clicked();
    }
    // Evaluating "g" a second time adds no entry, and the combo box lists the same two entries as
    // the state.
    EXPECT_EQ(TFormQuickWatch::State().history, QStringList({"g", "k"}));
    EXPECT_EQ(dialog->ComboExpression->count(), 2);
    // 5 is g, the last expression evaluated.
    EXPECT_EQ(Value(), QStringLiteral("5"));
    for (int i = 0; i < 70; ++i) {
        dialog->ComboExpression->setEditText(QStringLiteral("g + %1").arg(i));
        dialog->on_ButtonEvaluate_clicked();
    }
    // Seventy distinct expressions overflow the history. It stays at 64, with the newest first, so
    // the oldest entries are dropped.
    EXPECT_EQ(TFormQuickWatch::State().history.size(), 64);
    EXPECT_EQ(TFormQuickWatch::State().history.first(), QStringLiteral("g + 69"));
    // The last expression is g + 69, which is 5 + 69 = 74.
    EXPECT_EQ(Value(), QStringLiteral("74"));
}

} // namespace

// Tab leaves the watch grid for the dialog's next control: only a file
// page's results grid hands Tab to its page.
TEST_F(QuickWatch, TabLeavesTheGridForTheNextControl)
{
    text->page->SetSelection(0, 3);
    Open();
    // Focus and key events reach the grid only once the dialog is shown and active.
    dialog->show();
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    dialog->GridWatches->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(dialog->GridWatches->hasFocus());
    QTest::keyClick(dialog->GridWatches, Qt::Key_Tab);
    EXPECT_FALSE(dialog->GridWatches->hasFocus());
    // Focus moved to another control inside the dialog rather than leaving the window.
    EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget()));
    dialog->hide();
}
