// Tools > Disassemble: the dialog's processor choices and the panel that
// shows the page's instructions.
#include "DataToolsTestSupport.h"

#include "datatools/RDisassembler.h"
#include "editor/REditOrvo.h"
#include "lang/interp/RCompile.h"
#include "results/RTemplateView.h"
#include "tools/TFormDisasm.h"
#include "tools/TFormOutputDisasm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

using namespace dttools;

namespace {

class DisasmTest : public DataToolsWindowTest
{
protected:
    void SetUp() override
    {
        DataToolsWindowTest::SetUp();
        // Each test starts from the same stored dialog settings, because StateValue is reached
        // through the class and a value set by one test would otherwise carry into the next.
        for (int i = 0; i < TFormDisasm::StateCount; ++i)
            TFormDisasm::StateValue(i) = QList<int>{0, 0, 1, 2, 0, 0, 150, -1}[i];
        // The panel shows only in a shown window.
        frame->show();
        // Waits until the window is exposed, so the docked panel can become visible.
        QTest::qWaitForWindowExposed(frame);
    }

    TFormDisasm *Prepared(TFormEdit *page)
    {
        TFormDisasm *d = w->DisasmDialog();
        d->Prepare(page);
        return d;
    }

    static QStringList ShownBoxes(TFormDisasm *d)
    {
        QStringList shown;
        // Lists the visible option boxes by their text and adds a star to each one that is
        // checked.
        for (QCheckBox *b : {d->Check1, d->Check2, d->Check3, d->Check4, d->Check5})
            if (!b->isHidden())
                shown << b->text() + (b->isChecked() ? QStringLiteral("*") : QString());
        return shown;
    }

    // x86-64 "mov rbp, rsp" repeated.
    static QByteArray Code(int instructions)
    {
        QByteArray bytes;
        for (int i = 0; i < instructions; ++i)
            bytes.append("\x48\x89\xe5", 3);
        return bytes;
    }
};

TEST_F(DisasmTest, ProcessorKindsOfferTheirOptions)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("c.bin"), Code(4)));
    TFormDisasm *d = Prepared(page);

    // List rows are the DISASM_ kind constants minus one.
    d->ListArch->setCurrentRow(DISASM_M68K - 1);
    EXPECT_EQ(ShownBoxes(d).size(), 5);
    d->Check1->click(); // 68010
    // Clicking the second box unchecks the first, so only 68020 keeps its star.
    d->Check2->click(); // 68020: the options exclude each other
    EXPECT_EQ(ShownBoxes(d), (QStringList{QStringLiteral("68010"), QStringLiteral("68020*"),
                                          QStringLiteral("68030"), QStringLiteral("68040"),
                                          QStringLiteral("68060")}));
    EXPECT_TRUE(d->RadioEndianBig->isChecked());
    // This kind is fixed to big-endian: the button is checked and cannot be changed.
    EXPECT_FALSE(d->RadioEndianBig->isEnabled());

    // A stored MIPS 32r6 bit is not passed for the 64-bit kind.
    TFormDisasm::StateValue(TFormDisasm::StateOptions) |= DISASM_OPTION_MIPS_32R6;
    d->ListArch->setCurrentRow(DISASM_MIPS_64 - 1);
    EXPECT_EQ(ShownBoxes(d), (QStringList{QStringLiteral("MIPS Micro"), QStringLiteral("MIPS ii"),
                                          QStringLiteral("MIPS iii")}));
    EXPECT_EQ(d->ProcessorFlags() & DISASM_OPTION_MIPS_32R6, 0);
    EXPECT_TRUE(d->RadioEndianLittle->isEnabled());

    d->ListArch->setCurrentRow(DISASM_SPARC - 1);
    EXPECT_FALSE(d->RadioEndianLittle->isEnabled());
    EXPECT_FALSE(d->RadioEndianBig->isEnabled());
    EXPECT_TRUE(d->RadioEndianBig->isChecked());
    // BigEndian reports 1 for the forced big-endian kind even though both buttons are disabled.
    EXPECT_EQ(d->BigEndian(), 1);

    d->ListArch->setCurrentRow(DISASM_X86_64 - 1);
    d->ComboSyntax->setCurrentIndex(1);
    // The expected flags are those for x86-64 with the second syntax entry chosen.
    EXPECT_EQ(d->ProcessorFlags(), 3 | 0x20);
    EXPECT_EQ(d->BigEndian(), 0);

    // A damaged stored kind falls back to x86 32-bit.
    TFormDisasm::StateValue(TFormDisasm::StateKind) = 99;
    d = Prepared(page);
    EXPECT_EQ(d->ListArch->currentRow(), DISASM_X86_32 - 1);
}

TEST_F(DisasmTest, DisassemblingShowsOneRowPerInstruction)
{
    // 1365 three-byte moves plus one byte make 4096 bytes, which is the count in the status
    // message.
    TFormEdit *page = Open(MakeFile(QStringLiteral("c.bin"), Code(1365) + QByteArray("\x90", 1)));
    ASSERT_TRUE(page);
    TFormDisasm::StateValue(TFormDisasm::StateKind) = DISASM_X86_64;
    WhileModal([&] { w->DisasmDialog()->ButtonDisassemble->click(); },
               [&] { w->ActionToolsDisasm->trigger(); });
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Disassembled 4096 bytes."));
    TFormOutputDisasm *panel = w->DisasmPanel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(w->DockOutputDisasm->isVisible());
    RTemplateView *view = panel->GridDisasm;
    // Row 0 is the node, and each following row is one instruction: 1365 moves plus one for the
    // trailing byte.
    ASSERT_EQ(view->GetRowCount(), 1 + 1366);
    // GetCellText takes the column first and the row second. Cell 0,0 is the node's name.
    EXPECT_TRUE(view->GetCellText(0, 0).contains(QStringLiteral("op")));
    EXPECT_TRUE(view->GetCellText(1, 1).contains(QStringLiteral("mov")))
        << view->GetCellText(1, 1).toStdString();

    // The empty page clears its disassembly and says nothing.
    TFormEdit *empty = Open(MakeFile(QStringLiteral("e.bin"), QByteArray()));
    ClearStatusMessage();
    w->DisasmDialog()->Prepare(empty);
    // An empty page returns 0 from Disassemble and leaves the status bar empty.
    EXPECT_EQ(w->DisasmDialog()->Disassemble(empty), 0);
    EXPECT_TRUE(w->GetStatusMessage().isEmpty());
}

// A new disassembly brings its panel to the front of the panels it shares
// the bottom area with.
TEST_F(DisasmTest, NewResultsComeToTheFront)
{
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("c.bin"), Code(16))));
    TFormDisasm::StateValue(TFormDisasm::StateKind) = DISASM_X86_64;
    // All three panels are shown so that they share the bottom area as tabs.
    for (QDockWidget *d : {w->DockOutput, w->DockOutputHistogram, w->DockOutputDisasm})
        d->show();
    w->DockOutputHistogram->raise();
    QApplication::processEvents();
    QDockWidget *front = nullptr;
    // GetTabifiedPanels reports through front which panel of the group is on top.
    w->GetTabifiedPanels(w->DockOutputDisasm, &front);
    ASSERT_EQ(front, w->DockOutputHistogram);
    WhileModal([&] { w->DisasmDialog()->ButtonDisassemble->click(); },
               [&] { w->ActionToolsDisasm->trigger(); });
    QApplication::processEvents();
    w->GetTabifiedPanels(w->DockOutputDisasm, &front);
    EXPECT_EQ(front, w->DockOutputDisasm)
        << "behind " << (front ? front->objectName().toStdString() : "nothing");
}

// The instructions lie on the page's bytes: choosing a row in the panel
// selects that instruction's bytes in the page.
TEST_F(DisasmTest, ChoosingAnInstructionSelectsItsBytes)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("s.bin"), Code(8)));
    ASSERT_TRUE(page);
    TFormDisasm::StateValue(TFormDisasm::StateKind) = DISASM_X86_64;
    WhileModal([&] { w->DisasmDialog()->ButtonDisassemble->click(); },
               [&] { w->ActionToolsDisasm->trigger(); });
    RTemplateView *view = w->DisasmPanel()->GridDisasm;
    ASSERT_EQ(view->GetRowCount(), 1 + 8);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    // The panel is given real focus before a row is chosen, and the next assertion checks that it
    // took it.
    view->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(view->hasFocus());
    // Row 3 is the third instruction. With three bytes per move it starts at offset 6 and is 3
    // bytes long.
    view->setCurrentIndex(view->model()->index(3, 1));
    EXPECT_EQ(page->GetSelectionStart(), 6);
    EXPECT_EQ(page->GetSelectionSize(), 3);
}

// The listing says what the bytes hold: the node counts instructions, a
// cut-off instruction shows its bytes as data, and typing over the bytes
// makes the rows anew.
TEST_F(DisasmTest, TheListingTellsWhatTheBytesHold)
{
    // Two moves, then the first byte of a two-byte instruction.
    TFormEdit *page = Open(MakeFile(QStringLiteral("t.bin"), Code(2) + QByteArray("\x0f", 1)));
    ASSERT_TRUE(page);
    TFormDisasm::StateValue(TFormDisasm::StateKind) = DISASM_X86_64;
    WhileModal([&] { w->DisasmDialog()->ButtonDisassemble->click(); },
               [&] { w->ActionToolsDisasm->trigger(); });
    RTemplateView *view = w->DisasmPanel()->GridDisasm;
    // The two moves give two rows. The lone trailing byte cannot complete an instruction, so it
    // gets a row of its own as data.
    ASSERT_EQ(view->GetRowCount(), 1 + 3);
    EXPECT_EQ(view->GetCellText(0, 0), QStringLiteral("op[3]"));
    EXPECT_EQ(view->GetCellText(1, 3), QStringLiteral(".byte 0x0f"));

    // Three nops typed over the first move.
    page->SetCursorPosition(0, RNavReason::Plain);
    page->MainView()->setFocus();
    // Six hex digits typed at offset 0 overwrite the first three bytes, which are the whole first
    // move. The bytes that follow are kept.
    QTest::keyClicks(page->MainView(), QStringLiteral("909090"));
    ASSERT_EQ(Bytes(page->GetFile()).left(4), QByteArray("\x90\x90\x90\x48", 4));
    // The rows are rebuilt after the edit rather than during it, so the test polls for up to five
    // seconds until five instruction rows appear.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->GetRowCount() == 1 + 5; }, 5000))
        << view->GetRowCount();
    EXPECT_EQ(view->GetCellText(0, 0), QStringLiteral("op[5]"));
    QStringList texts;
    for (int row = 1; row < view->GetRowCount(); ++row)
        texts << view->GetCellText(1, row).section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("nop"), QStringLiteral("nop"),
                                  QStringLiteral("nop"), QStringLiteral("mov"),
                                  QStringLiteral(".byte")}));
}

TEST_F(DisasmTest, PagesKeepTheirPlaceAndClearForgetsIt)
{
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), Code(2000)));
    TFormDisasm::StateValue(TFormDisasm::StateKind) = DISASM_X86_64;
    WhileModal([&] { w->DisasmDialog()->ButtonDisassemble->click(); },
               [&] { w->ActionToolsDisasm->trigger(); });
    TFormOutputDisasm *panel = w->DisasmPanel();
    RTemplateView *view = panel->GridDisasm;
    // A small dock height makes row 700 lie below the first screen, so the scroll position is
    // non-zero.
    w->DockOutputDisasm->resize(400, 200);
    QCoreApplication::processEvents();
    view->setCurrentIndex(view->model()->index(700, 1));
    view->scrollTo(view->currentIndex());
    const int scroll = view->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);

    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), Code(10)));
    ASSERT_EQ(gCurrentEditor, b);
    // The view holds results for each page separately: the new page has none, so the view is
    // empty.
    EXPECT_EQ(view->Results(), nullptr) << "b has no disassembly";
    // Returning to the first page restores its current row and its scroll position.
    w->SetCurrentFile(a, false);
    EXPECT_EQ(view->currentIndex().row(), 700);
    EXPECT_EQ(view->verticalScrollBar()->value(), scroll);

    panel->ActionClear->trigger();
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Cleared disassembler."));
    EXPECT_EQ(view->Results(), nullptr);
    // Clearing drops the page's compiled disassembly as well as the rows in the view.
    EXPECT_EQ(a->DisasmCompile(), nullptr);
}

} // namespace
