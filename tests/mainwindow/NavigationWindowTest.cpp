// Go Back and Go Forward of the real window: the menu actions and their
// state, the status messages, jumps across pages and closed files, and the
// drop-down list of the toolbar's Back button.
#include "FileTestSupport.h"

#include "editor/TFormFileBarList.h"
#include "page/RNavigationHistory.h"
#include "page/RPageHost.h"
#include "widgets/RToolButton.h"

#include <QTreeWidget>

namespace {

using NavigationWindowTest = mwtest::MainWindowTest;

TEST_F(NavigationWindowTest, BackAndForwardWalkTheJumpsAcrossPages)
{
    QByteArray lines;
    for (int i = 0; i < 40; ++i)
        lines += "aaaaaaaaa\n";
    const QString pathA = MakeFile(QStringLiteral("navA.txt"), lines);
    TFormEdit *a = Open(pathA);
    TFormEdit *b = Open(MakeFile(QStringLiteral("navB.bin"), QByteArray(256, 'b')));
    ASSERT_TRUE(a && b);
    RPageHost::Get()->NavigationHistory()->Clear();
    w->UpdateNavigationActions();
    EXPECT_FALSE(w->ActionEditGoBack->isEnabled());
    EXPECT_FALSE(w->ActionEditGoForward->isEnabled());

    // A jump on page a (as Ctrl+End makes one), then one on page b.
    w->SetCurrentFile(a, false);
    a->SetCursorPosition(a->GetFileSize(), RNavReason::End);
    EXPECT_TRUE(w->ActionEditGoBack->isEnabled()) << "the jump enables Go Back";
    w->SetCurrentFile(b, false);
    b->SetCursorPosition(0x80, RNavReason::Goto);

    const struct
    {
        QAction *action;
        TFormEdit *page;
        Rint64 position;
        const char *status;
    } steps[] = {
        {w->ActionEditGoBack, b, 0, "Jumped back to navigation position."},
        {w->ActionEditGoBack, a, 400, "Jumped back to navigation position."},
        {w->ActionEditGoBack, a, 0, "Jumped back to navigation position."},
        {w->ActionEditGoForward, a, 400, "Jumped forward to navigation position."},
        {w->ActionEditGoForward, b, 0, "Jumped forward to navigation position."},
        {w->ActionEditGoForward, b, 0x80, "Jumped forward to navigation position."},
    };
    int i = 0;
    for (const auto &step : steps) {
        SCOPED_TRACE(i++);
        ASSERT_TRUE(step.action->isEnabled());
        step.action->trigger();
        EXPECT_EQ(gCurrentEditor, step.page);
        EXPECT_EQ(step.page->GetCursorPosition(), step.position);
        EXPECT_EQ(w->GetStatusMessage(), QString::fromLatin1(step.status));
    }
    EXPECT_FALSE(w->ActionEditGoForward->isEnabled()) << "at the newest place";
    EXPECT_TRUE(w->ActionEditGoBack->isEnabled());

    // A closed page's place opens its file again.
    w->ActionEditGoBack->trigger();
    w->ActionEditGoBack->trigger();
    ASSERT_EQ(gCurrentEditor, a);
    ASSERT_GE(w->CloseFile(a, true, false, 1), 0);
    w->ActionEditGoBack->trigger();
    TFormEdit *reopened = w->FindEditorForFile(pathA, 0);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(gCurrentEditor, reopened);
    EXPECT_EQ(reopened->GetCursorPosition(), 0);
}

// Ctrl+End in the view is a jump: Alt+Left goes back to where the caret
// was, Alt+Right forward to the end again.
TEST_F(NavigationWindowTest, KeysJumpToTheEndAndBackAgain)
{
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    QByteArray lines;
    for (int i = 0; i < 300; ++i)
        lines += "line " + QByteArray::number(i) + "\n";
    TFormEdit *page = Open(MakeFile(QStringLiteral("keys.txt"), lines));
    ASSERT_TRUE(page);
    RPageHost::Get()->NavigationHistory()->Clear();
    page->SetCursorPosition(12, RNavReason::None);
    page->FocusEditor();
    QWidget *view = QApplication::focusWidget();
    ASSERT_TRUE(view);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(page->GetCursorPosition(), lines.size());
    QTest::keyClick(view, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(page->GetCursorPosition(), 12);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(page->GetCursorPosition(), lines.size());
}

// The Back button's arrow lists every place, newest first with the current
// one chosen; picking one jumps there.
TEST_F(NavigationWindowTest, BackButtonListsThePlacesAndJumpsToTheChosenOne)
{
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    TFormEdit *page = Open(MakeFile(QStringLiteral("list.bin"), QByteArray(0x300, 'z')));
    ASSERT_TRUE(page);
    RNavigationHistory *history = RPageHost::Get()->NavigationHistory();
    history->Clear();
    // Jumps far apart in time: quick jumps of one kind would merge.
    Rint64 now = 0;
    history->SetClock([&now] { return now += 1000; });
    page->SetCursorPosition(0x100, RNavReason::Goto);
    page->SetCursorPosition(0x200, RNavReason::Goto);
    ASSERT_EQ(history->GetCount(), 3);
    w->ActionEditGoBack->trigger();
    ASSERT_EQ(history->GetCurrentIndex(), 1);

    auto *button = w->findChild<RToolButton *>(QStringLiteral("ButtonGoBack"));
    ASSERT_TRUE(button);
    emit button->popup();
    TFormFileBarList *list = TFormFileBarList::Shared();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->kind, int(TFormFileBarList::Navigation));
    QTreeWidget *tree = list->ListInspector;
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tree->topLevelItem(i)->text(0),
                  history->GetEntryText(history->GetEntry(2 - i), true));
    EXPECT_TRUE(tree->topLevelItem(0)->text(0).startsWith(QStringLiteral("list.bin(200h):")));
    EXPECT_TRUE(tree->topLevelItem(0)->text(0).endsWith(QStringLiteral("[Goto]")));
    ASSERT_TRUE(tree->currentItem());
    EXPECT_EQ(tree->indexOfTopLevelItem(tree->currentItem()), 1) << "the current place";

    // The oldest place, the last row.
    TFormEdit::SelectFileBarItem(page, TFormFileBarList::Navigation,
                                 tree->topLevelItem(2)->data(0, Qt::UserRole).toString());
    EXPECT_EQ(page->GetCursorPosition(), 0);
    EXPECT_EQ(history->GetCurrentIndex(), 0);
    EXPECT_FALSE(w->ActionEditGoBack->isEnabled());
    EXPECT_TRUE(w->ActionEditGoForward->isEnabled());
    list->hide();
    history->SetClock(nullptr);
}

} // namespace
