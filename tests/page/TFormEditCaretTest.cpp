// Caret, selection and focus driven through the real views.
#include "PageTestSupport.h"

#include "editor/REditActions.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace pagetest;
using edittest::HexPoint;
using edittest::TextPoint;

namespace {

void Drag(QWidget *w, QPoint from, QPoint to)
{
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent e(QEvent::MouseMove, QPointF(to), QPointF(w->mapToGlobal(to)), Qt::NoButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, to);
}

// Hex digits typed in insert mode, with the editor's actions.
struct HexTyping : Environment
{
    HexTyping()
    {
        host.insertHex = true;
        CreateEditorActions(QCoreApplication::instance());
    }
};

// The current page over bytes 0..255, shown split for typing, its document
// undoable: `top` is the split half, `main` the lower one.
struct SplitPage
{
    HexTyping env;
    Page p{edittest::Counting(256), false};
    REditOrvo *top = nullptr;
    REditOrvo *main = nullptr;
    SplitPage()
    {
        p.doc->EnsureUndoLog();
        p.page->SetCurrent(true);
        p.Show();
        p.page->ToggleSplitView();
        QApplication::processEvents();
        top = p.page->SplitView();
        main = p.page->MainView();
    }
};

} // namespace

TEST(PageCaret, MouseDragsReportTheSelection)
{
    Environment env;
    Page h(edittest::Counting(256), false);
    h.Show();
    REditOrvo *v = h.View();
    Drag(v, HexPoint(v, 0), HexPoint(v, 15));
    EXPECT_EQ(h.page->GetSelectionStart(), 0);
    EXPECT_EQ(h.page->GetSelectionSize(), 16);
    EXPECT_EQ(env.host.status, QStringLiteral("Selected: 16 [10h] bytes (Range: 0 [0h] to 15 [Fh])"));

    Page t(QByteArray("first line\nsecond line\n"), true);
    t.Show();
    REditOrvo *tv = t.View();
    Drag(tv, TextPoint(tv, 0, 2), TextPoint(tv, 1, 3));
    EXPECT_EQ(t.page->GetSelectionStart(), 2);
    EXPECT_TRUE(env.host.status.startsWith(QStringLiteral("Selected: 2 lines, "))) << env.host.status.toStdString();
    // One text line uses the range form.
    Drag(tv, TextPoint(tv, 0, 1), TextPoint(tv, 0, 4));
    EXPECT_TRUE(env.host.status.startsWith(QStringLiteral("Selected: 3 bytes (Range"))) << env.host.status.toStdString();
}

TEST(PageCaret, MarksAndJumps)
{
    Environment env;
    Page p(edittest::Counting(256), false);
    TFormEdit *e = p.page.get();
    e->JumpToSelection(0);
    EXPECT_EQ(env.host.status, QStringLiteral("Could not jump to selection since no selection exists."));
    // Start at 100, then end at 50: nothing selected.
    e->SetCursorPosition(100, -1);
    e->MarkSelection(0);
    EXPECT_EQ(env.host.status, QStringLiteral("Marked start of selection."));
    e->SetCursorPosition(50, -1);
    e->MarkSelection(1);
    EXPECT_EQ(env.host.status, QStringLiteral("Marked end of selection."));
    EXPECT_LE(e->GetSelectionSize(), 0);
    // End first, then start: the range is selected without a message.
    env.host.status.clear();
    e->SetCursorPosition(30, -1);
    e->MarkSelection(0);
    EXPECT_EQ(e->GetSelectionStart(), 30);
    EXPECT_EQ(e->GetSelectionSize(), 20);
    EXPECT_FALSE(env.host.status.startsWith(QStringLiteral("Marked")));
    // Jump to the end of a selection of 10 at 20.
    e->SetSelection(20, 10, 0);
    e->JumpToSelection(1);
    EXPECT_EQ(e->GetCursorPosition(), 30);
    EXPECT_EQ(env.host.status, QStringLiteral("Jumped to selection end 30 [1Eh]"));
}

TEST(PageCaret, SelectionNeverStartsInsideTheByteOrderMark)
{
    Environment env;
    QByteArray bytes("\xEF\xBB\xBFhello world\n");
    Page p(bytes, true, CHARSET_UTF8);
    ASSERT_EQ(p.page->bomLength, 3);
    p.page->SetSelection(0, 10, 0);
    EXPECT_EQ(p.page->GetSelectionStart(), 3);
    EXPECT_EQ(p.page->GetSelectionSize(), 7);
    p.page->SetSelection(1, 2, 0);
    EXPECT_EQ(p.page->GetSelectionStart(), 3);
    EXPECT_EQ(p.page->GetSelectionSize(), 0);
}

TEST(PageCaret, SynchronizedScrollingMovesSourcePagesOnly)
{
    Environment env;
    env.host.synchronize = true;
    QByteArray lines;
    for (int i = 0; i < 400; ++i)
        lines += "line\n";
    Page script(lines, true, CHARSET_ANSI, R_INTERFACE_SCRIPT_ID);
    Page templ(lines, true, CHARSET_ANSI, R_INTERFACE_TEMPLATE_ID);
    Page data(lines, true);
    for (Page *p : {&script, &templ, &data})
        p->Show();
    script.View()->ScrollRows(10);
    EXPECT_EQ(script.View()->topLine, 10);
    EXPECT_EQ(templ.View()->topLine, 10);
    EXPECT_EQ(data.View()->topLine, 0);
    env.host.synchronize = false;
    script.View()->ScrollRows(5);
    EXPECT_EQ(templ.View()->topLine, 10);
}

TEST(PageCaret, PagesWithoutDocumentIgnoreFocusAndBinding)
{
    Environment env;
    TFormEdit page;
    page.BindDocument();
    page.EditorFocus(Qt::MouseFocusReason);
    page.FocusEditor();
    EXPECT_TRUE(env.host.calls.isEmpty());
    EXPECT_EQ(page.titleUpdates, 0);
}

TEST(PageCaret, ClickingTheSplitViewMakesItCurrent)
{
    Environment env;
    Page p(edittest::Counting(4096), false);
    p.Show();
    p.page->ToggleSplitView();
    QApplication::processEvents();
    int ensured = 0;
    QObject::connect(p.page.get(), &TFormEdit::onEnsureFileFocused, [&] { ++ensured; });
    REditOrvo *split = p.page->SplitView();
    QTest::mouseClick(split, Qt::LeftButton, Qt::NoModifier, HexPoint(split, 5));
    EXPECT_EQ(p.page->CurrentView(), split);
    EXPECT_EQ(env.host.current, p.page.get());
    EXPECT_GE(ensured, 1);
    EXPECT_EQ(p.page->GetCursorPosition(), 5);
    // Line and geometry questions stay with the main view.
    EXPECT_EQ(p.page->GetBytesPerRow(), p.page->MainView()->bytesPerLine);
}

TEST(PageCaret, TitleShowsViewNumberAndModifiedMark)
{
    Environment env;
    Page p(edittest::Counting(64), false);
    p.doc->SetName(QStringLiteral("/tmp/a.bin"));
    p.page->UpdateTitle();
    EXPECT_EQ(p.page->GetTitle(), QStringLiteral("/tmp/a.bin"));
    const char z = 'Z';
    p.doc->OverwriteBytes(0, 1, &z, 0, RFile::UndoSingle);
    p.doc->SetModified(true);
    p.page->UpdateTitle();
    EXPECT_EQ(p.page->GetTitle(), QStringLiteral("/tmp/a.bin*"));
}

TEST(PageCaret, SplitHalfKeepsItsSelectionOnItsBytesWhileTheOtherHalfEdits)
{
    SplitPage split;
    Page &p = split.p;
    REditOrvo *top = split.top;
    REditOrvo *main = split.main;
    ASSERT_TRUE(top->isVisible());

    // Bytes 0x20..0x2F selected by a drag in the top half.
    Drag(top, HexPoint(top, 0x20), HexPoint(top, 0x2F));
    ASSERT_EQ(top->selectionStart, 0x20);
    ASSERT_EQ(top->selectionLength, 16);
    const Rint64 topCaret = top->caretPos;

    // The lower half deletes four bytes before them, then types one.
    QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier, HexPoint(main, 0));
    ASSERT_EQ(p.page->CurrentView(), main);
    main->setFocus();
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(main, Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(p.doc->Size(), 252);
    EXPECT_EQ(top->selectionStart, 0x1C);
    EXPECT_EQ(top->selectionLength, 16);
    EXPECT_EQ(top->caretPos, topCaret - 4);
    EXPECT_EQ(main->caretPos, 0); // the editing half keeps its own caret

    QTest::keyClick(main, Qt::Key_7);
    QApplication::processEvents();
    ASSERT_EQ(p.doc->Size(), 253);
    EXPECT_EQ(top->selectionStart, 0x1D);
    EXPECT_EQ(top->selectionLength, 16);
    // The selected bytes are still 0x20..0x2F.
    QByteArray selected(16, '\0');
    p.doc->ReadBytes(top->selectionStart, 16, selected.data());
    EXPECT_EQ(selected, edittest::Counting(256).mid(0x20, 16));
}

TEST(PageCaret, TypingInOneHalfKeepsTheOtherHalfsCaretOnItsByte)
{
    SplitPage split;
    Page &p = split.p;
    REditOrvo *top = split.top;
    REditOrvo *main = split.main;

    // The caret of the top half on byte 0x40.
    QTest::mouseClick(top, Qt::LeftButton, Qt::NoModifier, HexPoint(top, 0x40));
    ASSERT_EQ(top->caretPos, 0x40);

    // The lower half types three bytes before it, deletes one, and types
    // one at the byte itself.
    QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier, HexPoint(main, 0x10));
    ASSERT_EQ(p.page->CurrentView(), main);
    main->setFocus();
    QTest::keyClicks(main, QStringLiteral("A1B2C3"));
    QTest::keyClick(main, Qt::Key_Delete);
    QApplication::processEvents();
    ASSERT_EQ(p.doc->Size(), 258);
    EXPECT_EQ(top->caretPos, 0x42);
    QTest::mouseClick(main, Qt::LeftButton, Qt::NoModifier, HexPoint(main, 0x42));
    QTest::keyClicks(main, QStringLiteral("EE"));
    QApplication::processEvents();
    ASSERT_EQ(p.doc->Size(), 259);
    // Typed at the caret's byte, the new byte goes before it.
    EXPECT_EQ(top->caretPos, 0x43);

    // Back in the top half, the page shows its caret on byte 0x40 as it was.
    top->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(p.page->CurrentView(), top);
    const Rint64 at = p.page->GetCursorPosition();
    EXPECT_EQ(at, 0x43);
    char byte = 0;
    p.doc->ReadBytes(at, 1, &byte);
    EXPECT_EQ(uint8_t(byte), 0x40);
}
