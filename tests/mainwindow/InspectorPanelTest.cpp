// The Inspector dock of the real window following the current page: its
// caret moves, its edits and a change of the current page.
#include "FileTestSupport.h"

#include "editor/REditOrvo.h"
#include "results/RTemplateAutoView.h"
#include "results/TFormInspector.h"

#include <QAction>
#include <QMenu>

using mwtest::MainWindowTest;

namespace {

QString ByteValue(TFormInspector *panel)
{
    RTemplateAutoView *grid = panel->GridAuto;
    for (int r = 0; r < grid->AutoRowCount(); ++r)
        if (grid->GetAutoTypeText(r) == QLatin1String("Unsigned Byte"))
            return grid->model()->index(r, 1).data().toString();
    return QStringLiteral("(no row)");
}

} // namespace

TEST_F(MainWindowTest, InspectorFollowsTheCurrentPageItsCaretAndItsEdits)
{
    TFormInspector *panel = TFormInspector::Get();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->parentWidget(), w->DockInspector);
    TFormEdit *first = Open(MakeFile(QStringLiteral("a.bin"), QByteArray("\x01\x02\x03\x04", 4)));
    ASSERT_TRUE(first);
    QApplication::processEvents();
    EXPECT_EQ(ByteValue(panel), QStringLiteral("1"));

    first->SetCursorPosition(2, RNavReason::None);
    QApplication::processEvents();
    EXPECT_EQ(ByteValue(panel), QStringLiteral("3"));

    // An edit at the caret shows at once, without a caret move.
    first->GetFile()->OverwriteBytes(2, 1, "\x09", 0, RFile::UndoSingle);
    QApplication::processEvents();
    EXPECT_EQ(ByteValue(panel), QStringLiteral("9"));
    w->ActionEditUndo->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ByteValue(panel), QStringLiteral("3"));

    TFormEdit *second = Open(MakeFile(QStringLiteral("b.bin"), QByteArray("\x63", 1)));
    ASSERT_TRUE(second);
    QApplication::processEvents();
    EXPECT_EQ(ByteValue(panel), QStringLiteral("99"));

    // Customize opens the Options dialog at the inspector's page.
    static int page;
    page = -2;
    TFormOrvoEd::OptionsDialogHook = [](int p, const QString &, const QString &, int,
                                        TFormOrvoEd::ROptionsOutcome &) {
        page = p;
        return false;
    };
    panel->ActionCustomAutoInspector->trigger();
    TFormOrvoEd::OptionsDialogHook = nullptr;
    EXPECT_EQ(page, 23);
}

// The Inspector's menu offers Goto Address and Goto Sector for the number
// its own row shows at the caret; they jump there.
TEST_F(MainWindowTest, InspectorMenuGotoEntriesReadTheInspectorsRows)
{
    QByteArray bytes(4096, '\0');
    bytes[0] = char(32);
    bytes[32] = char(2);
    TFormEdit *page = Open(MakeFile(QStringLiteral("goto.bin"), bytes));
    ASSERT_TRUE(page);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    TFormInspector *panel = TFormInspector::Get();
    ASSERT_TRUE(panel);
    RTemplateAutoView *grid = panel->GridAuto;
    page->SetCursorPosition(0, RNavReason::None);
    QApplication::processEvents();
    int row = -1;
    for (int r = 0; r < grid->AutoRowCount(); ++r)
        if (grid->GetAutoTypeText(r) == QLatin1String("Unsigned Byte"))
            row = r;
    ASSERT_GE(row, 0);
    grid->setCurrentIndex(grid->model()->index(row, 1));

    auto menuFor = [&] {
        panel->on_GridAuto_customContextMenuRequested(QPoint(4, 4));
        QMenu *menu = panel->findChild<QMenu *>(QString(), Qt::FindDirectChildrenOnly);
        if (menu)
            menu->hide();
        return menu;
    };
    QMenu *menu = menuFor();
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->actions().contains(grid->ActionGotoAddress));
    EXPECT_TRUE(menu->actions().contains(grid->ActionGotoSector));
    EXPECT_TRUE(grid->ActionGotoAddress->isVisible());
    EXPECT_EQ(grid->ActionGotoAddress->text(), QStringLiteral("Goto &Address 32"));
    grid->ActionGotoAddress->trigger();
    EXPECT_EQ(page->GetCursorPosition(), 32);

    // The byte there is 2: sector 2 of 512 bytes.
    QApplication::processEvents();
    grid->setCurrentIndex(grid->model()->index(row, 1));
    menuFor();
    EXPECT_EQ(grid->ActionGotoSector->text(), QStringLiteral("Goto &Sector 2"));
    grid->ActionGotoSector->trigger();
    EXPECT_EQ(page->GetCursorPosition(), 1024);

    // A zero offers no jump.
    QApplication::processEvents();
    grid->setCurrentIndex(grid->model()->index(row, 1));
    menuFor();
    EXPECT_FALSE(grid->ActionGotoAddress->isVisible());
    EXPECT_FALSE(grid->ActionGotoSector->isVisible());
}

// Reloading the file from disk (File > Revert, or a reload of a changed
// file) shows the new byte at the caret, as an edit does.
TEST_F(MainWindowTest, InspectorShowsTheBytesAReloadBrings)
{
    TFormInspector *panel = TFormInspector::Get();
    ASSERT_TRUE(panel);
    const QString path = MakeFile(QStringLiteral("r.bin"), QByteArray("\x01\x02", 2));
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    QApplication::processEvents();
    ASSERT_EQ(ByteValue(panel), QStringLiteral("1"));
    MakeFile(QStringLiteral("r.bin"), QByteArray("\x07\x02", 2));
    w->ActionFileRevert->trigger();
    QApplication::processEvents();
    ASSERT_EQ(page->GetFile()->Size(), 2);
    EXPECT_EQ(ByteValue(panel), QStringLiteral("7"));
}

// Edits made in one step of many (Tools > Operations, a recovery replay)
// reach the Inspector without the caret moving.
TEST_F(MainWindowTest, InspectorShowsTheBytesAnOperationWrote)
{
    TFormInspector *panel = TFormInspector::Get();
    ASSERT_TRUE(panel);
    TFormEdit *page = Open(MakeFile(QStringLiteral("op.bin"), "abcdefgh"));
    ASSERT_TRUE(page);
    page->SetCursorPosition(4, RNavReason::None);
    // Shift+Left from 4: the caret stands at 0, the selection holds "abcd".
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(page->CurrentView(), Qt::Key_Left, Qt::ShiftModifier);
    QApplication::processEvents();
    ASSERT_EQ(page->GetSelectionSize(), 4);
    ASSERT_EQ(ByteValue(panel), QStringLiteral("97"));

    w->UpdateAllActions(true);
    w->ActionToolsOperationUpperCase->trigger();
    QApplication::processEvents();
    ASSERT_EQ(Bytes(page->GetFile()), "ABCDefgh");
    EXPECT_EQ(ByteValue(panel), QStringLiteral("65"));

    // Bytes written as one compound step, as a replay writes them.
    page->GetFile()->OverwriteBytes(0, 1, "\x07", 0, RFile::UndoCompound);
    page->GetFile()->CommitEdit(12);
    QApplication::processEvents();
    EXPECT_EQ(ByteValue(panel), QStringLiteral("7"));
}
