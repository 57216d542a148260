// The commands of a results view's context menu, driven on a page's own
// results grid: the Goto actions read the current row's value, Goto Sector
// and Goto Address check the document size, Expand All opens nested
// structures, Clear is refused while a run is going, and Show Local
// Variables adds and removes the rows of local variables.
#include "ResultsTestSupport.h"

#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RFile.h"

#include <QAction>
#include <QMenu>

namespace {

using resultstest::ResultsPage;

// Writes each value as four bytes, low byte first, then resizes to size, so the tail is
// zero-filled or the excess cut off; {2, 256} gives 02 00 00 00 00 01 00 00, and uint32_t(-5)
// gives FB FF FF FF.
QByteArray LittleEndian(std::initializer_list<uint32_t> values, int size)
{
    QByteArray bytes;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            bytes.append(char((v >> (8 * i)) & 0xff));
    bytes.resize(size);
    return bytes;
}

// Makes a row current the way the keyboard would, without moving the caret.
void MakeCurrent(RTemplateView *grid, int row)
{
    // The flag is raised only around this one setCurrentIndex call and cleared after it, so later
    // clicks and keys in the same test behave normally; the index is set in column 1, the column
    // whose format the Goto test sets.
    grid->navigating = 1;
    grid->setCurrentIndex(grid->model()->index(row, 1));
    grid->navigating = 0;
}

TEST(TemplateCommands, GotoActionsFollowTheValueOfTheCurrentRow)
{
    // The data gives e = 2, a = 256, z = 0 and n = -5. So the cases show that a word value, a zero
    // and a negative number all hide the Goto actions and leave gotoValue at 0, and that only a's
    // 256 shows them.
    ResultsPage r("enum <uint> E { ZERO, ONE, TWO } e;\nuint a;\nuint z;\nint n;\n",
                  LittleEndian({2, 256, 0, uint32_t(-5)}, 64));
    ASSERT_EQ(r.runResult, 0);
    r.grid->columnFormats[1] = 1; // decimal values
    // Requests the Goto menu once before the loop, so that the visibility of its menuAction,
    // checked on each row, is the same menu that UpdateActions keeps in step.
    r.grid->GetGotoMenu();
    struct Case
    {
        const char *row;
        bool shown;
        Rint64 value;
    } cases[] = {
        {"e", false, 0}, // "TWO (2)": a word, not a number
        {"a", true, 256},
        {"z", false, 0},
        {"n", false, 0},
    };
    for (const Case &c : cases) {
        const int row = r.RowNamed(QString::fromLatin1(c.row));
        ASSERT_GE(row, 0) << c.row;
        MakeCurrent(r.grid, row);
        // UpdateActions' return value, both actions' visibility and the menu's visibility must all
        // agree with c.shown for each row.
        EXPECT_EQ(r.grid->UpdateActions(), c.shown) << c.row;
        EXPECT_EQ(r.grid->ActionGotoAddress->isVisible(), c.shown) << c.row;
        EXPECT_EQ(r.grid->ActionGotoSector->isVisible(), c.shown) << c.row;
        EXPECT_EQ(r.grid->gotoValue, c.value) << c.row;
        EXPECT_EQ(r.grid->GetGotoMenu()->menuAction()->isVisible(), c.shown) << c.row;
    }
    MakeCurrent(r.grid, r.RowNamed(QStringLiteral("a")));
    r.grid->UpdateActions();
    // The action texts carry the current row's value after the accelerator-marked label, here 256
    // in decimal.
    EXPECT_EQ(r.grid->ActionGotoAddress->text(), QStringLiteral("Goto &Address 256"));
    EXPECT_EQ(r.grid->ActionGotoSector->text(), QStringLiteral("Goto &Sector 256"));
    // A hex value text with its marker reads the same number.
    r.grid->columnFormats[1] = 2;
    r.grid->UpdateActions();
    // Reading the hex text still yields 256, not its digits taken as a decimal number.
    EXPECT_EQ(r.grid->gotoValue, 256);
}

TEST(TemplateCommands, GotoSectorAndAddressStayInsideTheDocument)
{
    const char *source = "uint value;\n";
    {
        // The value is 3 in a 2048-byte document with 512-byte sectors: in sector mode 3 × 512 =
        // 1536 (600h) lies inside, so the jump succeeds with 0; in byte mode the cursor goes to 3.
        ResultsPage r(source, LittleEndian({3}, 2048));
        ASSERT_EQ(r.runResult, 0);
        MakeCurrent(r.grid, 0);
        ASSERT_TRUE(r.grid->UpdateActions());
        ASSERT_EQ(r.page()->GetSectorSize(), 512);
        EXPECT_EQ(r.grid->GotoValueAddress(1), 0);
        EXPECT_EQ(r.page()->GetCursorPosition(), 1536);
        EXPECT_EQ(r.env.host.status, QStringLiteral("Jumped to address 1536 [600h]"));
        EXPECT_EQ(r.env.host.navigation.last(), 1536) << "recorded as a Goto";
        EXPECT_EQ(r.grid->GotoValueAddress(0), 0);
        EXPECT_EQ(r.page()->GetCursorPosition(), 3);
    }
    {
        // Here 3 × 512 = 1536 passes the 1000-byte size, so the call returns -1, reports the
        // sector error, and leaves the cursor where it was.
        ResultsPage r(source, LittleEndian({3}, 1000));
        MakeCurrent(r.grid, 0);
        ASSERT_TRUE(r.grid->UpdateActions());
        const Rint64 before = r.page()->GetCursorPosition();
        EXPECT_EQ(r.grid->GotoValueAddress(1), -1);
        EXPECT_EQ(r.env.host.status, QStringLiteral("Sector out of range."));
        EXPECT_EQ(r.page()->GetCursorPosition(), before);
    }
    {
        // An address equal to the size is the end of the document.
        ResultsPage r(source, LittleEndian({8}, 8));
        MakeCurrent(r.grid, 0);
        ASSERT_TRUE(r.grid->UpdateActions());
        EXPECT_EQ(r.grid->GotoValueAddress(0), 0);
        // Value 8 in an 8-byte document is accepted as the end position, while 9 is refused.
        EXPECT_EQ(r.page()->GetCursorPosition(), 8);
        r.grid->gotoValue = 9;
        EXPECT_EQ(r.grid->GotoValueAddress(0), -1);
        EXPECT_EQ(r.env.host.status, QStringLiteral("Byte address out of range."));
        // A sector number whose address passes 64 bits is out of range too.
        r.grid->gotoValue = Rint64(1) << 62;
        // 2^62 sectors of 512 bytes is 2^71 bytes, beyond Rint64, and must be refused rather than
        // wrapped to a small address.
        EXPECT_EQ(r.grid->GotoValueAddress(1), -1);
        EXPECT_EQ(r.env.host.status, QStringLiteral("Sector out of range."));
    }
}

// Collects column 0 of every listed row in order, so a test can see which nodes are open by which
// names appear.
QStringList Names(ResultsPage &r)
{
    QStringList names;
    for (int i = 0; i < r.grid->ListCount(); ++i)
        names << r.grid->GetCellText(0, i);
    return names;
}

TEST(TemplateCommands, ExpandAllOpensNestedStructures)
{
    const char *source = "struct B { uchar x; uchar y; };\n"
                         "struct A { B inner; uchar z; } a;\n"
                         "struct C { uchar w; } c;\n";
    ResultsPage r(source, QByteArray(16, '\1'));
    ASSERT_EQ(r.runResult, 0);
    EXPECT_EQ(Names(r), (QStringList{"a", "c"}));
    // Opens row 0 and all its descendants but not the sibling c, and leaves the current cell at
    // row 0, column 1.
    r.grid->ExpandAllChildren(0, 1);
    EXPECT_EQ(Names(r), (QStringList{"a", "inner", "x", "y", "z", "c"}));
    EXPECT_EQ(r.grid->currentIndex().row(), 0);
    EXPECT_EQ(r.grid->currentIndex().column(), 1);
    // Collapsing a hides its whole opened subtree, back to the two top-level rows.
    r.grid->ToggleRow(0, 0, 0);
    EXPECT_EQ(Names(r), (QStringList{"a", "c"}));
    // Unlike ExpandAllChildren, this opens every top-level node too, so c's w appears.
    r.grid->ExpandAllNodes();
    EXPECT_EQ(Names(r), (QStringList{"a", "inner", "x", "y", "z", "c", "w"}));
    EXPECT_EQ(r.grid->currentIndex().row(), 0);
}

TEST(TemplateCommands, ClearIsRefusedWhileARunGoesOn)
{
    // Static, so the captureless lambda passed as a hook can read it; the hooks are installed
    // globally and reset to empty at the end of the test.
    static bool running = false;
    RTemplateView::CommandHooks hooks;
    hooks.isRunning = [] { return running; };
    RTemplateView::InstallCommandHooks(hooks);
    ResultsPage r("uchar a;\n", QByteArray(4, '\7'));
    ASSERT_EQ(r.runResult, 0);
    running = true;
    r.grid->UpdateActions();
    EXPECT_FALSE(r.grid->ActionClear->isEnabled());
    // Called directly, bypassing the disabled action, to show the refusal is made inside
    // ClearResults and not only by the action's enabled state.
    r.grid->ClearResults();
    EXPECT_EQ(r.page()->templateResults, r.results) << "nothing cleared while running";
    running = false;
    r.grid->UpdateActions();
    EXPECT_TRUE(r.grid->ActionClear->isEnabled());
    // Once the run has ended, the action clears the page's results, unbinds the grid and reports
    // it in the status.
    r.grid->ActionClear->trigger();
    EXPECT_EQ(r.page()->templateResults, nullptr);
    EXPECT_EQ(r.grid->Results(), nullptr);
    EXPECT_EQ(r.env.host.status, QStringLiteral("Cleared template."));
    RTemplateView::InstallCommandHooks({});
}

TEST(TemplateCommands, ShowLocalVariablesAddsAndRemovesTheirRows)
{
    ResultsPage r("local int count = 3;\nuchar a;\n", QByteArray(4, '\7'));
    ASSERT_EQ(r.runResult, 0);
    gConfig->ShowLocalVariablesInPages = 0;
    // gConfig is global, and with the setting at 0 reapplying it drops the local row, leaving only
    // a.
    r.grid->ApplySettingsFrom(1, nullptr);
    EXPECT_EQ(Names(r), QStringList{"a"});
    r.grid->UpdateActions();
    EXPECT_TRUE(r.grid->ActionShowLocalVariables->isVisible()) << "the page's template results";
    EXPECT_FALSE(r.grid->ActionShowLocalVariables->isChecked());
    int broadcasts = 0;
    // The toggle must broadcast exactly once, asking for a rebuild and naming this grid as the
    // source.
    QObject::connect(r.grid, &RResultsGrid::OnUpdateAllTemplateResults,
                     [&](int rebuild, RResultsGrid *source) {
                         EXPECT_EQ(rebuild, 1);
                         EXPECT_EQ(source, r.grid);
                         ++broadcasts;
                     });
    r.grid->ActionShowLocalVariables->trigger();
    EXPECT_EQ(gConfig->ShowLocalVariablesInPages, 1);
    EXPECT_EQ(broadcasts, 1);
    EXPECT_EQ(Names(r), (QStringList{"count", "a"}));
    // Column 2 of a local variable's row reads "(local)" instead of an address.
    EXPECT_EQ(r.grid->GetCellText(2, 0), QStringLiteral("(local)"));
    r.grid->ActionShowLocalVariables->trigger();
    EXPECT_EQ(Names(r), QStringList{"a"});
}

TEST(TemplateCommands, TheStandardMenuHoldsTheCommandsInOrder)
{
    ResultsPage r("uchar a;\n", QByteArray(4, '\7'));
    QMenu menu;
    r.grid->AddContextMenuActions(&menu);
    QStringList texts;
    for (QAction *a : menu.actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // Copy's own text comes from ActionCopy and the submenu's title is taken from the menu itself,
    // so only its place is checked; two separators in a row sit before the display format menu.
    const QStringList want{"Goto De&finition",
                           "Goto T&ype Definition",
                           "-",
                           r.grid->ActionCopy->text(),
                           texts.value(4), // the Copy submenu
                           "-",
                           "&Expand All Children of Node",
                           "E&xpand All Nodes",
                           "-",
                           "Export CS&V...",
                           "Export X&ML...",
                           "-",
                           "Goto &Address",
                           "Goto &Sector",
                           "-",
                           "-",
                           r.grid->GetDisplayFormatMenu()->title()};
    EXPECT_EQ(texts, want);
}

} // namespace

// Goto Address from the page's own results grid hands the keys to the
// editor, not back to the grid it was chosen in.
TEST(TemplateCommands, GotoAddressFromTheGridFocusesTheEditor)
{
    ResultsPage r("uint value;\n", LittleEndian({12}, 64));
    ASSERT_EQ(r.runResult, 0);
    TFormEdit *page = r.page();
    page->show();
    page->activateWindow();
    // The page must be the active window and the grid must really hold focus, or the focus
    // hand-off checked at the end would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page));
    r.grid->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.grid->hasFocus(); }));
    MakeCurrent(r.grid, 0);
    ASSERT_TRUE(r.grid->UpdateActions());
    r.grid->ActionGotoAddress->trigger();
    EXPECT_EQ(page->GetCursorPosition(), 12);
    // Focus moves through the event loop, so it is polled for up to 1000 ms instead of being
    // checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return page->CurrentView()->hasFocus(); }, 1000));
    EXPECT_FALSE(r.grid->hasFocus());
}
