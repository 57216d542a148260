// Page titles in the real window: tab texts and marks of every page of a
// document, the title-bar tabs and the window title.
#include "FileTestSupport.h"

#include "widgets/RSmallWidgets.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabWidget.h"

#include <QApplication>

using mwtest::MainWindowTest;

TEST_F(MainWindowTest, PageTitlesFeedTabsTitleBarTabsAndTheWindowTitle)
{
    config.OpenDuplicate = 1;
    const QString path = MakeFile(QStringLiteral("a&b.bin"), QByteArray(32, '\x01'));
    TFormEdit *first = Open(path);
    ASSERT_TRUE(first);
    RTabWidget *group = first->GetTabWidget();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->tabText(group->indexOf(first)), QStringLiteral("a&&b.bin"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("a&b.bin - Orvo Editor"));

    // A second view numbers both pages by the document's page order.
    TFormEdit *second = Open(path);
    ASSERT_TRUE(second && second != first);
    QApplication::processEvents();
    EXPECT_EQ(first->GetTitle(), path + QStringLiteral(":1"));
    EXPECT_EQ(second->GetTitle(), path + QStringLiteral(":2"));
    EXPECT_EQ(group->tabText(group->indexOf(first)), QStringLiteral("a&&b.bin:1"));
    EXPECT_EQ(group->tabText(group->indexOf(second)), QStringLiteral("a&&b.bin:2"));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("a&b.bin:2 - Orvo Editor"));

    // Marks: "*" on the tab and in the window title; read-only and
    // keep-time as the tab's indicators and in the page and window titles.
    config.TabTitleBar = 1;
    w->SetCurrentFile(second, true);
    RFile *doc = second->GetFile();
    doc->SetModified(true);
    doc->SetReadOnly(true);
    QApplication::processEvents();
    const int at = group->indexOf(second);
    EXPECT_EQ(second->GetTitle(), path + QStringLiteral(":2* (Read Only)"));
    EXPECT_EQ(group->tabText(at), QStringLiteral("a&&b.bin:2*"));
    EXPECT_EQ(group->tabToolTip(at), path + QStringLiteral(":2*"));
    EXPECT_TRUE(group->tabBar()->IsTabReadOnly(at));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("a&b.bin:2* (Read Only) - Orvo Editor"));
    doc->SetKeepFileTime(true);
    QApplication::processEvents();
    EXPECT_EQ(second->GetTitle(), path + QStringLiteral(":2* (Read Only) (Keep Time)"));
    EXPECT_EQ(group->tabText(at), QStringLiteral("a&&b.bin:2*"));
    EXPECT_EQ(frame->windowTitle(),
              QStringLiteral("a&b.bin:2* (Read Only) (Keep Time) - Orvo Editor"));
    RTabBar *twin = group->tabBar()->linkedBar;
    ASSERT_TRUE(twin);
    EXPECT_EQ(twin->tabText(at), QStringLiteral("a&&b.bin:2*"));
    EXPECT_TRUE(twin->IsTabReadOnly(at));
    doc->SetReadOnly(false);
    doc->SetKeepFileTime(false);
    QApplication::processEvents();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("a&b.bin:2* - Orvo Editor"));

    SetNoWarningsMode(true);
    doc->SetModified(false);
    w->CloseAllFiles(false, false);
}
