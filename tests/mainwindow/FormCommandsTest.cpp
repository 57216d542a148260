// Commands of the window's form that the tab, editor and View menus show,
// each run as its menu entry runs it: closing the other tabs, the mini map,
// keeping the file time, no syntax, back to the main group, the default
// line width, and clearing the page's highlights and find results.
#include "FileTestSupport.h"

#include "config/records/RHighlight.h"
#include "editor/REditOrvo.h"
#include "editor/RMiniMap.h"
#include "find/TFormFindBar.h"
#include "find/TFormOutputFind.h"
#include "search/RFindRanges.h"
#include "search/RFindWorkerEngine.h"
#include "frameless/QGoodCentralWidget.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RStyleOptions.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabWidget.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

namespace {

class FormCommands : public mwtest::MainWindowTest
{
protected:
    QByteArray Disk(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The tab menu's Close All Except This closes every other tab, the new
// untitled one too, and keeps the one it was asked on.
TEST_F(FormCommands, CloseAllExceptThisKeepsOnlyTheCurrentTab)
{
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), "aaaa"));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), "bbbb"));
    ASSERT_TRUE(a && b);
    w->ActionFileNew->trigger();
    ASSERT_EQ(gEditorList->GetCount(), 3);
    w->SetCurrentFile(b, true);
    w->ActionFileCloseAllExceptThis->trigger();
    ASSERT_EQ(gEditorList->GetCount(), 1);
    EXPECT_EQ(gEditorList->At<TFormEdit>(0), b);
    EXPECT_EQ(gCurrentEditor, b);
    // The one left: nothing more to close.
    w->ActionFileCloseAllExceptThis->trigger();
    EXPECT_EQ(gEditorList->GetCount(), 1);
}

// A changed file whose question is answered with Cancel stays open.
TEST_F(FormCommands, CloseAllExceptThisStopsAtACancelledQuestion)
{
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), "aaaa"));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), "bbbb"));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->GetFile()->OverwriteBytes(0, 1, "x", 0, 1), 1);
    w->SetCurrentFile(b, true);
    answers = {{1, 0}}; // the save question's Cancel
    w->ActionFileCloseAllExceptThis->trigger();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(gEditorList->GetCount(), 2);
    EXPECT_EQ(Disk(dir.filePath(QStringLiteral("a.bin"))), QByteArray("aaaa"));
}

// View > Mini Map > Mini Map Show hides the map of the page and shows it
// again; the tick follows.
TEST_F(FormCommands, MiniMapShowTogglesTheMap)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("m.bin"), QByteArray(4096, 'm')));
    ASSERT_TRUE(page);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    RMiniMap *map = page->findChild<RMiniMap *>();
    ASSERT_TRUE(map);
    // A hidden map is folded away to no width.
    const auto mapShown = [&] { return map->isVisible() && map->width() > 0; };
    const bool shown = page->GetInterface()->miniMapShown != 0;
    ASSERT_EQ(mapShown(), shown);
    w->ActionViewMiniMapShow->trigger();
    QApplication::processEvents();
    EXPECT_EQ(mapShown(), !shown);
    EXPECT_EQ(page->GetInterface()->miniMapShown != 0, !shown);
    w->UpdateAllActions(false);
    EXPECT_EQ(w->ActionViewMiniMapShow->isChecked(), !shown);
    w->ActionViewMiniMapShow->trigger();
    QApplication::processEvents();
    EXPECT_EQ(mapShown(), shown);
}

// Edit > Keep File Time ticked: a save writes the bytes and leaves the
// file's modification time as it was.
TEST_F(FormCommands, KeepFileTimeKeepsTheTimeOfASavedFile)
{
    const QString path = MakeFile(QStringLiteral("t.bin"), "0123");
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    w->ActionEditKeepFileTime->trigger();
    EXPECT_TRUE(page->GetFile()->KeepFileTime());
    w->UpdateAllActions(false);
    EXPECT_TRUE(w->ActionEditKeepFileTime->isChecked());
    ASSERT_EQ(page->GetFile()->OverwriteBytes(0, 1, "X", 0, 1), 1);
    w->ActionFileSave->trigger();
    EXPECT_EQ(Disk(path), QByteArray("X123"));
    EXPECT_EQ(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
    // Unticked again, the next save takes the time of the save.
    w->ActionEditKeepFileTime->trigger();
    EXPECT_FALSE(page->GetFile()->KeepFileTime());
    ASSERT_EQ(page->GetFile()->OverwriteBytes(1, 1, "Y", 0, 1), 1);
    w->ActionFileSave->trigger();
    EXPECT_EQ(Disk(path), QByteArray("XY23"));
    EXPECT_GT(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
}

// View > Syntax > None takes the page's syntax away.
TEST_F(FormCommands, SyntaxNoneDropsThePagesSyntax)
{
    config.SetDefaultSyntaxes(config.Syntaxes);
    config.SyntaxHighlightingEnabled = 1;
    TFormEdit *page = Open(MakeFile(QStringLiteral("s.c"), "int main() { return 0; }\n"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->HasSyntax());
    w->UpdateAllActions(false);
    EXPECT_FALSE(w->ActionViewSyntaxNone->isChecked());
    w->ActionViewSyntaxNone->trigger();
    EXPECT_FALSE(page->HasSyntax());
    w->UpdateAllActions(false);
    EXPECT_TRUE(w->ActionViewSyntaxNone->isChecked());
}

// Window > Main Group brings a page of a floating window back into the
// main window.
TEST_F(FormCommands, MainGroupBringsAFloatingPageBack)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("g.bin"), "gggg"));
    ASSERT_TRUE(page);
    frame->show();
    RTabWidget *main = w->MainFirstTabGroup();
    ASSERT_EQ(page->GetTabWidget(), main);
    w->ActionWindowsFloatingTabGroup->trigger();
    ASSERT_NE(page->GetTabWidget(), main);
    w->UpdateAllActions(false);
    EXPECT_TRUE(w->ActionWindowsMainGroup->isVisible());
    w->ActionWindowsMainGroup->trigger();
    EXPECT_EQ(page->GetTabWidget(), w->MainFirstTabGroup());
    EXPECT_EQ(gCurrentEditor, page);
}

// The cross of a tab in a floating window's title bar closes it, and the
// place it leaves drags the window at once, as the rest of the bar does.
TEST_F(FormCommands, AClosedTabsPlaceInAFloatingTitleBarDragsTheWindow)
{
    config.TabTitleBar = 1;
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    TFormEdit *a = Open(MakeFile(QStringLiteral("a.bin"), "aaaa"));
    TFormEdit *b = Open(MakeFile(QStringLiteral("b.bin"), "bbbb"));
    ASSERT_TRUE(a && b);
    w->SetCurrentFile(a, false);
    w->ActionWindowsFloatingTabGroup->trigger();
    w->SetCurrentFile(b, false);
    w->ActionWindowsFloatingTabGroup->trigger();
    RTabWidget *group = b->GetTabWidget();
    ASSERT_EQ(a->GetTabWidget(), group);
    ASSERT_EQ(w->FloatingWindowCount(), 1);
    QGoodWindow *window = w->FloatingWindow(0)->host;
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    RTabBar *twin = group->tabBar()->linkedBar;
    ASSERT_TRUE(twin && twin->isVisible());
    ASSERT_EQ(twin->count(), 2);
    const QPoint spot = twin->mapTo(window, twin->tabRect(1).center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->titleBarMask().contains(spot); }));

    // The cross of the current tab, b.bin.
    RStyleOptionTab option;
    option.rect = twin->tabRect(1);
    QTest::mouseClick(twin, Qt::LeftButton, {}, twin->CloseButtonRect(option, true).center());
    QApplication::processEvents();
    ASSERT_EQ(group->count(), 1);
    EXPECT_FALSE(window->titleBarMask().contains(spot));

    // A drag from there moves the window.
    const QPoint from = window->pos();
    QWidget *under = window->childAt(spot);
    ASSERT_TRUE(under);
    const QPoint local = under->mapFrom(window, spot);
    QTest::mousePress(under, Qt::LeftButton, {}, local);
    QTest::mouseMove(under, local + QPoint(80, 40));
    QTest::mouseRelease(under, Qt::LeftButton, {}, local + QPoint(80, 40));
    EXPECT_EQ(window->pos() - from, QPoint(80, 40));
}

// View > Line Width > Use Default drops the page's own width.
TEST_F(FormCommands, DefaultWidthDropsThePagesOwnWidth)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("w.bin"), QByteArray(256, 'w')));
    ASSERT_TRUE(page);
    const int interfaceWidth = page->GetBytesPerRow();
    page->SetBytesPerRowOverride(interfaceWidth == 8 ? 4 : 8);
    w->UpdateAllActions(false);
    EXPECT_FALSE(w->ActionViewWidthDefault->isChecked());
    w->ActionViewWidthDefault->trigger();
    EXPECT_EQ(page->bytesPerRowOverride, -1);
    EXPECT_EQ(page->GetBytesPerRow(), interfaceWidth);
    w->UpdateAllActions(false);
    EXPECT_TRUE(w->ActionViewWidthDefault->isChecked());
}

// The clear commands of the editor menu take the page's highlights and its
// find results away, and hide again.
TEST_F(FormCommands, ClearHighlightsAndClearFindEmptyThePage)
{
    InstallFindWorkerEngine(); // as the program does at start
    auto *rule = new RHighlight;
    rule->name = QStringLiteral("Betas");
    rule->id = 701;
    rule->scope = 0;
    rule->AddEntry(QStringLiteral("beta"), RColor(-1, -1));
    config.Highlights.Append(rule);
    TFormEdit *page = Open(MakeFile(QStringLiteral("c.txt"), "alpha beta alpha\n"));
    ASSERT_TRUE(page);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    w->ToggleHighlightRule(QStringLiteral("Betas"));
    ASSERT_EQ(page->pageHighlightIds, std::vector<int>{701});
    w->UpdateFindActions();
    EXPECT_TRUE(w->ActionViewHighlightClear->isVisible());
    w->ActionViewHighlightClear->trigger();
    EXPECT_TRUE(page->pageHighlightIds.empty());
    EXPECT_FALSE(w->ActionViewHighlightClear->isVisible());

    w->ActionSearchFind->trigger();
    ASSERT_TRUE(w->FindBar());
    w->FindBar()->EditFindValue->setText(QStringLiteral("alpha"));
    w->FindBar()->On_ButtonFindAll_clicked();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::processEvents();
            return !page->IsFindRunning() && page->GetFindResults(0) &&
                   page->GetFindResults(0)->GetTotalCount() == 2;
        },
        20000));
    w->UpdateFindActions();
    EXPECT_TRUE(w->ActionSearchFindClear->isVisible());
    w->ActionSearchFindClear->trigger();
    EXPECT_TRUE(!page->GetFindResults(0) || page->GetFindResults(0)->GetTotalCount() == 0);
    EXPECT_FALSE(w->ActionSearchFindClear->isVisible());
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Cleared find."));
    if (TFormOutputFind *panel = TFormOutputFind::Get())
        EXPECT_NE(panel->Label->text(), QStringLiteral("2"));
}

} // namespace
