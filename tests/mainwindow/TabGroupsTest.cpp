// Tab groups of the main window and the floating tab-group windows.
#include "MainWindowTestSupport.h"
#include "config/RFileInterface.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabHost.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {
// Documents and their interface outlive the window that shows them.
struct Documents
{
    std::vector<std::unique_ptr<RFile>> docs;
    RFileInterface fi;
    TFormEdit *MakePage(TFormOrvoEd *w, RTabWidget *group, const QString &title)
    {
        docs.emplace_back(NewFileObject(RFile::KindDocument, 0));
        RFile *doc = docs.back().get();
        doc->InsertBytes(0, 4, "abcd", -1, RFile::UndoNone);
        // Pages title their tabs from their document's name.
        doc->SetName(title);
        auto *page = new TFormEdit;
        page->SetFile(doc);
        page->SetInterface(&fi, false);
        doc->AddView(page);
        w->AddPageToGroup(page, group, title);
        return page;
    }
};

RTabWidget *GroupOf(RTabWidgetStack *stack, int index)
{
    return stack ? stack->GetTabWidget(index) : nullptr;
}
} // namespace

TEST(TabGroups, NeighbourRingWrapsBothWaysAcrossWindows)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    w->CreateFloatingTabWindow();
    w->CreateFloatingTabWindow();
    ASSERT_EQ(w->FloatingWindowCount(), 2);
    RTabWidget *main0 = GroupOf(gMainTabStack, 0);
    RTabWidget *first = GroupOf(w->FloatingStack(0), 0);
    RTabWidget *last = GroupOf(w->FloatingStack(1), 0);
    EXPECT_EQ(w->NeighbourTabGroup(main0, -1), last);
    EXPECT_EQ(w->NeighbourTabGroup(last, +1), main0);
    EXPECT_EQ(w->NeighbourTabGroup(main0, +1), first);
    EXPECT_EQ(w->NeighbourTabGroup(first, -1), main0);

    // Inside a window the next group is the neighbour.
    d.MakePage(w, main0, QStringLiteral("a.bin"));
    TFormEdit *page = d.MakePage(w, main0, QStringLiteral("b.bin"));
    RTabWidget *second = w->CreateTabGroup(main0, page);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(gMainTabStack->GetCount(), 2);
    // The page went into the new group, right after the old one.
    EXPECT_EQ(page->GetTabWidget(), second);
    EXPECT_EQ(w->NeighbourTabGroup(main0, +1), second);
    EXPECT_EQ(w->NeighbourTabGroup(second, +1), first);
    EXPECT_EQ(w->NeighbourTabGroup(first, -1), second);
}

TEST(TabGroups, TheMainWindowKeepsOneGroup)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    w->CreateFloatingTabWindow();
    RTabWidget *main0 = GroupOf(gMainTabStack, 0);
    TFormEdit *a = d.MakePage(w, main0, QStringLiteral("a.bin"));
    TFormEdit *b = d.MakePage(w, main0, QStringLiteral("b.bin"));
    RTabWidget *second = w->CreateTabGroup(main0, b);
    ASSERT_EQ(gMainTabStack->GetCount(), 2);
    // Moving the last page out of a group removes that group...
    w->MoveEditorToTabGroup(b, main0, -1, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(gMainTabStack->GetCount(), 1);
    EXPECT_EQ(gMainTabStack->IndexOfTabWidget(second), -1);
    EXPECT_EQ(main0->count(), 2);
    EXPECT_EQ(main0->tabText(1), QStringLiteral("b.bin"));
    // ...but the main window's last group stays, even emptied.
    RTabWidget *floating = GroupOf(w->FloatingStack(0), 0);
    w->MoveEditorToTabGroup(a, floating, -1, 0);
    w->MoveEditorToTabGroup(b, floating, -1, 0);
    EXPECT_EQ(gMainTabStack->GetCount(), 1);
    EXPECT_EQ(main0->count(), 0);
    EXPECT_EQ(floating->count(), 2);
    EXPECT_TRUE(w->IsFloatingGroup(floating));
    EXPECT_FALSE(w->IsFloatingGroup(main0));
}

TEST(TabGroups, RemovingTheSecondOfThreeWindowsRenumbersTheThird)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    for (int i = 0; i < 3; ++i)
        w->CreateFloatingTabWindow();
    RFloatingDockWidget *third = w->FloatingWindow(2);
    EXPECT_EQ(third->windowNumber, 2);
    EXPECT_EQ(w->FloatingWindow(0)->numbered, 1);
    TFormEdit *page = d.MakePage(w, GroupOf(w->FloatingStack(1), 0), QStringLiteral("x.bin"));
    // Emptying the second window's only group removes the whole window.
    w->MoveEditorToTabGroup(page, GroupOf(gMainTabStack, 0), -1, 1);
    EXPECT_EQ(w->FloatingWindowCount(), 2);
    EXPECT_EQ(w->FloatingWindow(1), third);
    EXPECT_EQ(third->windowNumber, 1);
    EXPECT_EQ(w->FindFloatingWindowIndex(third->GetTabWidgetStack()), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TabGroups, TheOnlyFloatingWindowEmptiedIsHiddenButKept)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    gConfig->AutoHideFloatingTab = 1;
    RFloatingDockWidget *only = w->CreateFloatingTabWindow();
    TFormEdit *page = d.MakePage(w, GroupOf(only->GetTabWidgetStack(), 0), QStringLiteral("y"));
    only->Show();
    ASSERT_TRUE(only->IsVisible());
    w->MoveEditorToTabGroup(page, GroupOf(gMainTabStack, 0), -1, 1);
    EXPECT_EQ(w->FloatingWindowCount(), 1);
    EXPECT_EQ(w->FirstFloatingWindow(), only);
    EXPECT_FALSE(only->IsVisible());
    EXPECT_EQ(only->GetTabWidgetStack()->GetCount(), 1);
}

TEST(TabGroups, NewFloatingWindowSizes)
{
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    SetNextFloatingWindowSize(QSize(600, 400));
    RFloatingDockWidget *a = w->CreateFloatingTabWindow();
    EXPECT_EQ(a->host->size(), QSize(600, 400));
    RFloatingDockWidget *b = w->CreateFloatingTabWindow(10, 10, 250, 80);
    EXPECT_EQ(b->host->width(), 300);
    EXPECT_EQ(b->host->height(), 100);
    EXPECT_EQ(b->objectName(), QStringLiteral("DockFloating1"));
    EXPECT_TRUE(b->GetTabWidgetStack()->floating);
}

TEST(TabGroups, ATornOffTabOpensAFloatingWindowThereWithItsPage)
{
    Documents d;
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    RTabWidget *main0 = GroupOf(gMainTabStack, 0);
    d.MakePage(w, main0, QStringLiteral("stay.bin"));
    TFormEdit *page = d.MakePage(w, main0, QStringLiteral("torn.bin"));
    w->SetCurrentFile(page, true);
    // The application's tear-off arrives queued.
    RequestTabTearOff(QPoint(300, 200));
    EXPECT_EQ(w->FloatingWindowCount(), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    ASSERT_EQ(w->FloatingWindowCount(), 1);
    RFloatingDockWidget *window = w->FloatingWindow(0);
    EXPECT_EQ(page->GetTabWidget(), GroupOf(window->GetTabWidgetStack(), 0));
    EXPECT_EQ(main0->count(), 1);
    EXPECT_EQ(window->host->geometry().topLeft(), QPoint(300, 200));
    window->Hide();
}

TEST(TabGroups, TheFloatingTabsMenuListsEveryWindow)
{
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    w->CreateFloatingTabWindow();
    w->CreateFloatingTabWindow();
    for (int round = 0; round < 2; ++round) {
        emit w->MenuViewFloatingTabs->aboutToShow();
        const QList<QAction *> entries = w->MenuViewFloatingTabs->actions();
        ASSERT_EQ(entries.size(), 4) << "listed once, also when the menu opens again";
        EXPECT_EQ(entries[0], w->ActionViewFloatingAll);
        EXPECT_TRUE(entries[1]->isSeparator());
        EXPECT_EQ(entries[2]->text(), w->FloatingWindow(0)->host->windowTitle());
        EXPECT_FALSE(entries[3]->isChecked());
    }
    // Choosing an entry shows that window.
    w->MenuViewFloatingTabs->actions()[3]->trigger();
    EXPECT_TRUE(w->FloatingWindow(1)->IsVisible());
    w->FloatingWindow(1)->Hide();
}
