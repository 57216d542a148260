// The page's title, its tab text, tool tip and marks, and what the title
// passes on to the window and the workspace.
#include "PageTestSupport.h"

#include "config/RBookmarksFile.h"
#include "page/RCalculator.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabWidget.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace pagetest;

namespace {

// A tab group with a linked title-bar tab strip, as the main window makes.
struct Group
{
    RTabWidget widget;
    // The linked strip; Add inserts its tab at the index the widget gave, so both strips keep the
    // same order.
    RTabBar twin;
    Group() { widget.tabBar()->linkedBar = &twin; }
    // The pages belong to their tests, not to the group.
    ~Group()
    {
        widget.tabBar()->linkedBar = nullptr;
        // Each page is removed and taken out of the widget's children, so destroying the widget
        // does not delete pages that the tests' unique_ptrs own; the page's tab widget link is
        // cleared too.
        while (widget.count() > 0) {
            auto *page = static_cast<TFormEdit *>(widget.widget(0));
            widget.removeTab(0);
            page->setParent(nullptr);
            page->SetTabWidget(nullptr);
        }
    }
    void Add(TFormEdit *page)
    {
        const int at = widget.addTab(page, QStringLiteral("?"));
        twin.insertTab(at, QStringLiteral("?"));
        page->SetTabWidget(&widget);
    }
    // Finds the tab by its page, so the text follows the page wherever its tab sits.
    QString Text(TFormEdit *page) { return widget.tabText(widget.indexOf(page)); }
};

// A second page on a page's document.
std::unique_ptr<TFormEdit> SecondPage(Page &p)
{
    // The second page shares the first page's document and interface; the caller owns it and
    // removes it from the document before it goes.
    auto page = std::make_unique<TFormEdit>();
    page->SetFile(p.doc.get());
    page->SetInterface(p.fi.get(), false);
    p.doc->AddView(page.get());
    page->BindDocument();
    return page;
}

} // namespace

TEST(PageTitle, OnePageShowsThePathAndTwoPagesTheirNumbersByPageOrder)
{
    Environment env;
    Page p(QByteArray(16, 'a'), false);
    p.doc->SetName(QStringLiteral("/data/dir/file.bin"));
    Group group;
    group.Add(p.page.get());
    p.page->UpdateTitle();
    EXPECT_EQ(p.page->GetTitle(), QStringLiteral("/data/dir/file.bin"));
    EXPECT_EQ(group.Text(p.page.get()), QStringLiteral("file.bin"));
    EXPECT_EQ(group.widget.tabToolTip(0), QStringLiteral("/data/dir/file.bin"));
    QString number = QStringLiteral("x");
    // With only one view, AppendViewNumber returns 0 and leaves the string as it was.
    EXPECT_EQ(p.page->AppendViewNumber(number), 0);
    EXPECT_EQ(number, QStringLiteral("x"));

    std::unique_ptr<TFormEdit> second = SecondPage(p);
    group.Add(second.get());
    p.doc->RetitleViews();
    QApplication::processEvents();
    // Two views are numbered 1 and 2 in page order, in the full title and in both tab strips.
    EXPECT_EQ(p.page->GetTitle(), QStringLiteral("/data/dir/file.bin:1"));
    EXPECT_EQ(second->GetTitle(), QStringLiteral("/data/dir/file.bin:2"));
    EXPECT_EQ(group.Text(p.page.get()), QStringLiteral("file.bin:1"));
    EXPECT_EQ(group.Text(second.get()), QStringLiteral("file.bin:2"));
    EXPECT_EQ(group.twin.tabText(1), QStringLiteral("file.bin:2"));
    // The second page gets index 1 and has ":2" appended.
    EXPECT_EQ(second->AppendViewNumber(number), 1);
    EXPECT_EQ(number, QStringLiteral("x:2"));

    // The first page goes: the other is alone again and loses its number.
    p.doc->RemoveView(p.page.get());
    second->UpdateTitle();
    EXPECT_EQ(second->GetTitle(), QStringLiteral("/data/dir/file.bin"));
    // second is destroyed before p's document, so it is taken out of the document's views first.
    p.doc->RemoveView(second.get());
}

TEST(PageTitle, ReadOnlyAndKeepTimeMarksStayOffTheTabWhichShowsThemAsIndicators)
{
    Environment env;
    Page p(QByteArray(16, 'a'), false);
    p.doc->SetName(QStringLiteral("/d/a&b.bin"));
    Group group;
    group.Add(p.page.get());
    // This page is made the host's current one; the host's recorded calls are checked below.
    env.host.current = p.page.get();
    p.doc->SetModified(true);
    p.doc->SetReadOnly(true);
    p.doc->SetKeepFileTime(true);
    QApplication::processEvents();
    p.page->UpdateTitle();

    // The modified mark comes first, then the read-only and keep-time suffixes, and the suffixes
    // appear only in the full title.
    EXPECT_EQ(p.page->GetTitle(), QStringLiteral("/d/a&b.bin* (Read Only) (Keep Time)"));
    // The "&" is doubled so that the tab shows it once.
    EXPECT_EQ(group.Text(p.page.get()), QStringLiteral("a&&b.bin*"));
    EXPECT_EQ(group.widget.tabToolTip(0), QStringLiteral("/d/a&b.bin*"));
    // Both strips show read-only and keep time as indicators instead.
    EXPECT_TRUE(group.widget.tabBar()->IsTabReadOnly(0));
    EXPECT_TRUE(group.widget.tabBar()->IsTabKeepTime(0));
    EXPECT_EQ(group.twin.tabText(0), QStringLiteral("a&&b.bin*"));
    EXPECT_EQ(group.twin.tabToolTip(0), QStringLiteral("/d/a&b.bin*"));
    EXPECT_TRUE(group.twin.IsTabReadOnly(0));
    EXPECT_TRUE(group.twin.IsTabKeepTime(0));
    // The window and the workspace hear of the full title.
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("UpdateTitle")));
    EXPECT_EQ(env.host.calls.filter(QStringLiteral("SetOpenFileTitle")).last(),
              QStringLiteral("SetOpenFileTitle /d/a&b.bin* (Read Only) (Keep Time)"));

    // No UpdateTitle call follows; processing events alone brings the indicators and the title up
    // to date.
    p.doc->SetKeepFileTime(false);
    QApplication::processEvents();
    EXPECT_TRUE(group.widget.tabBar()->IsTabReadOnly(0));
    EXPECT_FALSE(group.widget.tabBar()->IsTabKeepTime(0));
    EXPECT_FALSE(group.twin.IsTabKeepTime(0));
    EXPECT_EQ(p.page->GetTitle(), QStringLiteral("/d/a&b.bin* (Read Only)"));
}

TEST(PageTitle, ACalculatorPageNeverShowsTheModifiedMark)
{
    Environment env;
    Page p(QByteArray(16, 'a'), false);
    p.doc->SetName(QStringLiteral("calc.txt"));
    p.page->calculator = new RCalculator(p.page.get());
    p.doc->SetModified(true);
    p.page->UpdateTitle();
    // The document is modified, yet the title has no "*".
    EXPECT_EQ(p.page->GetTitle(), QStringLiteral("calc.txt"));
}

TEST(PageTitle, TypingAByteMarksTheTabModified)
{
    Environment env;
    QTemporaryDir dir;
    // The document is opened from a file in a temporary folder, and its tab text is page.bin.
    Page p(OpenedDoc(dir, QByteArray(32, 'a')), MakeInterface(false), CHARSET_ANSI);
    Group group;
    group.Add(p.page.get());
    p.page->UpdateTitle();
    ASSERT_EQ(group.Text(p.page.get()), QStringLiteral("page.bin"));
    p.doc->EnsureUndoLog();
    p.page->SetCurrent(true);
    group.widget.resize(800, 400);
    // The widget is shown and exposed so that the key press reaches the focused view.
    group.widget.show();
    (void)QTest::qWaitForWindowExposed(&group.widget);
    p.View()->setFocus();
    QTest::keyClick(p.View(), Qt::Key_7);
    QApplication::processEvents();
    // The key press must have modified the document before the tab text is checked.
    ASSERT_TRUE(p.doc->IsModified());
    EXPECT_EQ(group.Text(p.page.get()), QStringLiteral("page.bin*"));
    EXPECT_TRUE(p.page->GetTitle().endsWith(QStringLiteral("page.bin*")));
    group.widget.hide();
}

TEST(PageTitle, ARenamedDocumentRenamesItsBookmarkSet)
{
    Environment env;
    Page p(QByteArray(16, 'a'), false);
    p.doc->SetName(QStringLiteral("/new/name.bin"));
    RBookmarkFile record;
    record.fileName = QStringLiteral("/old/name.bin");
    // The page's own record is kept and put back at the end, since record is a local.
    RBookmarkFile *saved = p.page->bookmarkRecord;
    p.page->bookmarkRecord = &record;
    env.host.calls.clear();
    // UpdateTitle copies the document's name into the record and asks the host once to refresh the
    // bookmarked files.
    p.page->UpdateTitle();
    EXPECT_EQ(record.fileName, QStringLiteral("/new/name.bin"));
    EXPECT_EQ(env.host.calls.count(QStringLiteral("RefreshBookmarkedFiles")), 1);
    // A second call, with the name unchanged, makes no further refresh.
    p.page->UpdateTitle();
    EXPECT_EQ(env.host.calls.count(QStringLiteral("RefreshBookmarkedFiles")), 1);
    p.page->bookmarkRecord = saved;
}
