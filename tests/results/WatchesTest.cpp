// The Watch panel: watches typed into its grid, evaluated in a paused
// program at the chosen call-stack frame, and the hover hints of a page.
#include "DebugTestSupport.h"
#include "ResultsTestSupport.h"

#include "lang/interp/RVariable.h"
#include "lang/interp/RVariableRows.h"
#include "lang/interp/RWatches.h"
#include "value/RValue.h"
#include "results/TFormCallStack.h"
#include "results/TFormWatches.h"

#include <QLineEdit>
#include <QMenu>

namespace {

using debugtest::kCallsScript;
using debugtest::PausedRun;

// Types a text into the Name cell of a row the way a user does: the
// cell's editor, then Return.
void TypeName(TFormWatches &panel, int row, const QString &text)
{
    RTemplateView *grid = panel.GridWatches;
    const QModelIndex index = grid->TableModel()->index(row, 0);
    grid->setCurrentIndex(index);
    grid->edit(index);
    QLineEdit *editor = nullptr;
    for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editor = e;
    if (!editor)
        return; // the cell is not editable
    editor->selectAll();
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

QStringList Column(TFormWatches &panel, int column)
{
    QStringList texts;
    for (int i = 0; i < panel.GridWatches->ListCount(); ++i)
        texts << panel.GridWatches->GetCellText(column, i);
    return texts;
}

// The watches a user sees: the top-level rows (members hang below them).
int WatchRows(TFormWatches &panel)
{
    int n = 0;
    RList *rows = panel.GridWatches->GetRows();
    for (int i = 0; rows && i < panel.GridWatches->ListCount(); ++i)
        n += rows->At<RVariableRow>(i)->Depth() == 0;
    return n;
}

struct WatchesPanel : ::testing::Test
{
    pagetest::Environment env;
    TFormWatches panel;
    void SetUp() override
    {
        RTemplateView::InstallAsPageGrid();
        panel.resize(500, 300);
        panel.show();
        (void)QTest::qWaitForWindowExposed(&panel);
    }
    void TearDown() override { RResultsGrid::InstallFactory(nullptr); }
};

TEST_F(WatchesPanel, TypedWatchesWaitForAPausedProgramAndClearedOnesGo)
{
    TypeName(panel, 0, QStringLiteral("g + 1"));
    TypeName(panel, 1, QStringLiteral("g"));
    EXPECT_EQ(WatchRows(panel), 2);
    EXPECT_EQ(Column(panel, 1),
              QStringList({"(debug not active)", "(debug not active)"}));
    // The grid keeps an empty row after the last watch to type into.
    EXPECT_GE(panel.GridWatches->TableModel()->rowCount(), 3);

    TypeName(panel, 0, QString());
    EXPECT_EQ(WatchRows(panel), 1);
    ASSERT_EQ(panel.GridWatches->ListCount(), 1);
    EXPECT_TRUE(panel.GridWatches->GetCellText(0, 0).endsWith(QLatin1String("g")));
}

TEST_F(WatchesPanel, WatchesFollowThePausedProgramAndItsChosenFrame)
{
    PausedRun run;
    ASSERT_TRUE(run.Start(kCallsScript, {2}));
    for (const char *text : {"a + b", "g", "nothing", "a +"})
        panel.On_WatchAdded(QString::fromUtf8(text));
    panel.SetDebugContext(&run.program);
    EXPECT_EQ(Column(panel, 1).mid(0, 4),
              QStringList({"6", "5", "(Variable 'nothing' is undefined.)",
                           "(Unexpected end of file.)"}));

    // The main program has no a or b; choosing it evaluates again without
    // compiling again.
    TFormCallStack stack;
    QObject::connect(&stack, &TFormCallStack::onCallStackActivated, &panel,
                     &TFormWatches::On_CallStackActivated);
    stack.SetProgram(&run.program);
    const int compiles = panel.watchCompiles;
    stack.on_GridCallStack_activated(stack.model->index(2, 0));
    EXPECT_EQ(panel.watchCompiles, compiles);
    EXPECT_EQ(panel.GridWatches->GetCellText(1, 0),
              QStringLiteral("(Variable 'a' is undefined.)"));
    EXPECT_EQ(panel.GridWatches->GetCellText(1, 1), QStringLiteral("5"));
    // Back at the innermost frame the watch reads the locals again.
    stack.on_GridCallStack_activated(stack.model->index(0, 0));
    EXPECT_EQ(panel.GridWatches->GetCellText(1, 0), QStringLiteral("6"));

    // When the program continues every watch goes back to waiting.
    panel.SetDebugContext(nullptr);
    EXPECT_EQ(panel.GridWatches->GetCellText(1, 1), QStringLiteral("(debug not active)"));
    run.Finish();
}

// Paused inside a call whose reference parameter is bound to an array
// element that the call changed through the array: the watch and the Call
// Stack panel show the element as it is now.
TEST_F(WatchesPanel, AReferenceToAnElementShowsTheElementAsItIsNow)
{
    PausedRun run;
    ASSERT_TRUE(run.Start("int a[3] = {1, 2, 3};\n" // 0
                          "void Set(int &x) {\n"    // 1
                          "    a[1] = 4;\n"         // 2
                          "    x += 1;\n"           // 3
                          "}\n"                     // 4
                          "Set(a[1]);\n",           // 5
                          {3}));
    panel.On_WatchAdded(QStringLiteral("x"));
    panel.On_WatchAdded(QStringLiteral("x * 10"));
    panel.SetDebugContext(&run.program);
    EXPECT_EQ(Column(panel, 1).mid(0, 2).join(QLatin1Char('|')).toStdString(), "4|40");
    TFormCallStack stack;
    stack.SetProgram(&run.program);
    EXPECT_EQ(stack.model->index(0, 0).data().toString().toStdString(), "Set( int x=4 )");
    panel.SetDebugContext(nullptr);
    stack.SetProgram(nullptr);
    run.Finish();
}

// The context menu offers Show Local Variables after the display formats;
// its check mark follows the panel's setting and a click changes it.
TEST_F(WatchesPanel, ContextMenuSwitchesLocalVariables)
{
    TypeName(panel, 0, QStringLiteral("g"));
    panel.GridWatches->setCurrentIndex(panel.GridWatches->TableModel()->index(0, 0));
    panel.on_GridWatches_customContextMenuRequested(QPoint(5, 5));
    QMenu *menu = nullptr;
    for (QMenu *m : panel.findChildren<QMenu *>(QString(), Qt::FindDirectChildrenOnly))
        menu = m;
    ASSERT_TRUE(menu);
    QStringList texts;
    QAction *locals = nullptr;
    for (QAction *a : menu->actions()) {
        texts << (a->isSeparator() ? QStringLiteral("--") : a->text());
        if (a->text() == QLatin1String("&Show Local Variables"))
            locals = a;
    }
    menu->close();
    ASSERT_TRUE(locals) << texts.join(QLatin1Char('|')).toStdString();
    const qsizetype formats = texts.indexOf(QStringLiteral("Column &Display Format"));
    ASSERT_GE(formats, 0) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts.mid(formats, 4),
              QStringList({"Column &Display Format", "&Show Local Variables", "--",
                           "C&lear All Watches"}));
    EXPECT_TRUE(locals->isVisible());
    EXPECT_TRUE(locals->isCheckable());
    const bool before = locals->isChecked();
    EXPECT_EQ(before, TFormWatches::State().showLocals != 0);
    locals->trigger();
    EXPECT_EQ(TFormWatches::State().showLocals != 0, !before);
    locals->trigger();
    EXPECT_EQ(TFormWatches::State().showLocals != 0, before);
}

// Return or Space on a row opens the editor of its Name cell, wherever the
// current cell is: watches are typed and changed from the keyboard alone.
TEST_F(WatchesPanel, ReturnAndSpaceEditTheNameCell)
{
    TypeName(panel, 0, QStringLiteral("g"));
    RTemplateView *grid = panel.GridWatches;
    auto typeWithKey = [&](int row, Qt::Key key, const QString &text) {
        grid->setFocus();
        grid->setCurrentIndex(grid->TableModel()->index(row, 1));
        QTest::keyClick(grid, key);
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        if (!editor)
            return false;
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        return true;
    };
    ASSERT_TRUE(typeWithKey(0, Qt::Key_Return, QStringLiteral("h"))) << "Return opened no editor";
    ASSERT_TRUE(typeWithKey(1, Qt::Key_Space, QStringLiteral("k"))) << "Space opened no editor";
    ASSERT_EQ(WatchRows(panel), 2);
    EXPECT_TRUE(grid->GetCellText(0, 0).endsWith(QLatin1String("h")));
    EXPECT_TRUE(grid->GetCellText(0, 1).endsWith(QLatin1String("k")));
}

TEST_F(WatchesPanel, MemberRowsIgnoreTyping)
{
    PausedRun run;
    ASSERT_TRUE(run.Start(kCallsScript, {10}));
    panel.SetDebugContext(&run.program);
    TypeName(panel, 0, QStringLiteral("arr"));
    ASSERT_EQ(WatchRows(panel), 1);
    panel.GridWatches->ToggleRow(0, 1, 0);
    RList *rows = panel.GridWatches->GetRows();
    ASSERT_TRUE(rows);
    ASSERT_GT(rows->Count, 1) << "no member rows";
    EXPECT_EQ(rows->At<RVariableRow>(1)->Depth(), 1);
    const QString member = panel.GridWatches->GetCellText(0, 1);
    TypeName(panel, 1, QStringLiteral("g"));
    panel.On_TemplateVariableNameChanged(1, QStringLiteral("g"));
    panel.On_TemplateVariableNameChanged(1, QString());
    EXPECT_EQ(WatchRows(panel), 1);
    EXPECT_EQ(panel.GridWatches->GetCellText(0, 1), member);
    panel.SetDebugContext(nullptr);
    run.Finish();
}

// A watch on a member of an element of a file array shows the variable
// itself, whatever element the index picks: its place in the document and
// the value in the variable's own format.
TEST_F(WatchesPanel, AWatchOnAnArrayElementShowsTheVariableForEveryIndex)
{
    QByteArray bytes;
    for (const uint32_t offset : {0x40u, 0x318u}) {
        bytes.append("\x01\0\0\0", 4);
        const uint64_t value = offset;
        bytes.append(reinterpret_cast<const char *>(&value), 8);
    }
    resultstest::ResultsPage r("struct PH { uint type; uint64 off <format=hex>; } ph[2];\n"
                               "local int i = 1;\n",
                               bytes);
    ASSERT_EQ(r.runResult, 0);
    r.results->Page = r.page(); // as a run from the window leaves it
    TypeName(panel, 0, QStringLiteral("ph[0].off"));
    TypeName(panel, 1, QStringLiteral("ph[i].off"));
    panel.SetDebugContext(r.results);
    ASSERT_EQ(WatchRows(panel), 2);
    EXPECT_EQ(Column(panel, 1), QStringList({"40h", "318h"}));
    EXPECT_EQ(Column(panel, 2), QStringList({"4h", "10h"}));
    EXPECT_EQ(Column(panel, 3), QStringList({"8h", "8h"}));
    panel.SetDebugContext(nullptr);
}

// ---- Hover hints

struct HoverHints : WatchesPanel
{
    // The script's own text on a text page, as the user sees it while
    // debugging.
    static constexpr const char *kSource = "int g = 5;\n"
                                           "struct P { int x; int y; };\n"
                                           "local P pts[2];\n"
                                           "pts[1].x = 4;\n"
                                           "int t = g + pts[1] . x;\n"
                                           "g = 7;\n";
    PausedRun run;
    pagetest::Page source{QByteArray(kSource), true};

    void SetUp() override
    {
        WatchesPanel::SetUp();
        ASSERT_TRUE(run.Start(kSource, {5}));
        panel.SetDebugContext(&run.program);
    }
    void TearDown() override
    {
        panel.SetDebugContext(nullptr);
        run.Finish();
        WatchesPanel::TearDown();
    }
    Rint64 At(const char *text, int offset = 0)
    {
        return QByteArray(kSource).indexOf(text) + offset;
    }
    QString Hover(Rint64 position) { return panel.GetDebugHint(source.page.get(), position, 0, 0); }
    QString Select(const char *text)
    {
        const Rint64 start = At(text);
        return panel.GetDebugHint(source.page.get(), start, start, Rint64(strlen(text)));
    }
};

TEST_F(HoverHints, AnIdentifierOrAChainOfMembersIsEvaluatedWhole)
{
    // "g" inside the assignment on line 4: that identifier alone.
    EXPECT_EQ(Hover(At("g + pts")), QStringLiteral("int g = 5"));
    // The last member of "pts[1] . x" stands for the whole chain.
    const QString chain = Hover(At("pts[1] . x", 9));
    EXPECT_TRUE(chain.endsWith(QLatin1String(" = 4"))) << chain.toStdString();
    // Blank space and digits give nothing; the same expression again is
    // answered without compiling.
    EXPECT_EQ(Hover(At("g = 5", 1)), QString());
    const int compiles = panel.hintCompiles;
    EXPECT_EQ(Hover(At("pts[1] . x", 9)), chain);
    EXPECT_EQ(panel.hintCompiles, compiles);
}

TEST_F(HoverHints, SelectionsOnlyEvaluateWhatCannotChangeTheProgram)
{
    EXPECT_FALSE(Select("pts[1] . x").isEmpty());
    // A selection writes nothing into the paused program: no calls but the
    // inspecting ones, no assignment, no increment or decrement.
    struct Case
    {
        const char *text;
        bool watchable;
    } const cases[] = {
        {"sizeof(g)", true},   {"exists(g)", true},     {"g == 5", true},
        {"g <= 5", true},      {"g != 5", true},        {"Printf(\"x\")", false},
        {"Exit (0)", false},   {"g = 0", false},        {"g += 1", false},
        {"g <<= 1", false},    {"g++", false},          {"--g", false},
        {"(g)", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFormWatches::IsWatchableExpression(QString::fromUtf8(c.text), true),
                  c.watchable)
            << c.text;
    // A hovered expression must start like a name; a selected one need not.
    EXPECT_FALSE(TFormWatches::IsWatchableExpression(QStringLiteral("(g)"), false));

    // Through the page: "g = 7" selected gives no hint and g stays 5.
    EXPECT_EQ(Select("g = 7"), QString());
    EXPECT_EQ(Hover(At("g + pts")), QStringLiteral("int g = 5"));
    RVariable *g = RWatches::LookupVariableByName(&run.program, "g");
    ASSERT_TRUE(g && g->Value);
    EXPECT_EQ(g->Value->Int, 5);
}

TEST(FindExpressionAt, HoveredIdentifiersExtendOverMembersAndIndexes)
{
    struct Case
    {
        const char *line;
        int column;
        const char *expression;
    } const cases[] = {
        {"x = a.b.c;", 8, "a.b.c"},         {"x = a.b.c;", 6, "a.b"},
        {"x = a[i + 1].b;", 13, "a[i + 1].b"}, {"x = s . t;", 8, "s . t"},
        {"x = 12;", 5, ""},                 {"x = y;", 2, ""},
        {"total", 0, "total"},              {"f(a).b", 5, "b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TFormWatches::FindExpressionAt(QString::fromUtf8(c.line), c.column),
                  QString::fromUtf8(c.expression))
            << c.line << " @" << c.column;
}

} // namespace
