// The Bookmarks panel: what its grid binds and its menu offers, removing
// from a row, the CSV export and the view kept per page.
#include "BookmarkTestSupport.h"

#include "config/RStateBlocks.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RVariableRows.h"
#include "results/RTemplateView.h"
#include "results/TFormBookmarks.h"
#include "widgets/RTableView.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace bookmarktest;

namespace {
// Set by each export test and read by ExportTo.
QString sExportPath;

// Stands in for the panel's export hook and writes the view to sExportPath: 0 on success, -1 on
// failure.
int ExportTo(const QString &, RTemplateView *view)
{
    return ExportTableCSV(view, sExportPath) ? 0 : -1;
}
} // namespace

TEST(BookmarksPanel, MenuFollowsThePageAndTheCurrentRow)
{
    BookmarkPage b;
    TFormBookmarks panel;
    panel.show();
    // With no current page the grid binds nothing, and only Clear All stays in the menu.
    b.env.host.current = nullptr;
    panel.Refresh();
    EXPECT_EQ(panel.GridBookmarks->Results(), nullptr);
    EXPECT_EQ(panel.GridBookmarks->Page(), nullptr);
    panel.UpdateMenuActions();
    EXPECT_FALSE(panel.ActionAddBookmark->isVisible());
    EXPECT_FALSE(panel.ActionEditBookmark->isVisible());
    EXPECT_FALSE(panel.ActionRemoveBookmark->isVisible());
    EXPECT_TRUE(panel.ActionClearAllBookmarks->isVisible());

    // A page with no bookmarks offers Add; Edit and Remove need a current row.
    b.env.host.current = b.page();
    panel.Refresh();
    panel.UpdateMenuActions();
    EXPECT_TRUE(panel.ActionAddBookmark->isVisible());
    EXPECT_FALSE(panel.ActionEditBookmark->isVisible());
    EXPECT_FALSE(panel.ActionRemoveBookmark->isVisible());

    b.Add(10, QStringLiteral("a"));
    EXPECT_EQ(panel.GridBookmarks->Results(), b.compile()) << "operations refresh the panel";
    // With a bookmark row current, Add is hidden and Edit and Remove are shown.
    panel.SelectRow(0);
    panel.UpdateMenuActions();
    EXPECT_FALSE(panel.ActionAddBookmark->isVisible());
    EXPECT_TRUE(panel.ActionEditBookmark->isVisible());
    EXPECT_TRUE(panel.ActionRemoveBookmark->isVisible());
    // The grid's goto commands stand between the import and the formats.
    panel.on_GridBookmarks_customContextMenuRequested(QPoint(4, 4));
    ASSERT_NE(panel.ContextMenu, nullptr);
    QStringList texts;
    for (QAction *a : panel.ContextMenu->actions())
        if (!a->isSeparator())
            texts << a->text();
    panel.ContextMenu->hide();
    // (Their texts carry the row's value.)
    const int imported = int(texts.indexOf(panel.ActionImport->text()));
    ASSERT_GE(imported, 0);
    EXPECT_TRUE(texts.value(imported + 1).startsWith(QStringLiteral("Goto &Address")));
    EXPECT_TRUE(texts.value(imported + 2).startsWith(QStringLiteral("Goto &Sector")));
    EXPECT_EQ(texts.value(imported + 3), QStringLiteral("Column &Display Format"));

    // The last bookmark going lets the grid go of the freed compile.
    b.ops->RemoveBookmarkAt(10);
    EXPECT_EQ(panel.GridBookmarks->Results(), nullptr);
    panel.hide();
    // Bookmarks added and cleared while the panel is hidden must still leave its grid unbound.
    b.Add(20, QStringLiteral("b"));
    b.page()->ClearBookmarks();
    TFormBookmarks::RefreshPanelIfVisible();
    EXPECT_EQ(panel.GridBookmarks->Results(), nullptr) << "hidden, yet unbound";
}

TEST(BookmarksPanel, RemoveOnAMemberRowRemovesTheWholeBookmark)
{
    BookmarkPage b(64);
    RTemplateView::InstallAsPageGrid();
    InstallLanguageBuiltins();
    const QString path = b.dir.filePath(QStringLiteral("t.bt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("typedef struct { int a; short b; } HDR;\nHDR h;\n");
    f.close();
    RCompile *results = b.page()->PrepareTemplateResults();
    ASSERT_EQ(results->Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0,
                               false, 0),
              0);
    results->File = b.p->doc.get();
    ASSERT_EQ(results->Run(), 0);
    // The plain bookmark n comes first, so h is row 1.
    b.Add(0, QStringLiteral("n"));
    ASSERT_EQ(b.ops->CreateBookmark(b.page(), 8, QStringLiteral("h"),
                                    results->FindType("HDR", false), -1, 0, -1, 0xFF, 0),
              0);
    TFormBookmarks panel;
    panel.show();
    panel.Refresh();
    // Expanding h adds rows for its two members: n, h, h.a and h.b.
    panel.GridBookmarks->ToggleRow(1, 1, 0);
    ASSERT_EQ(panel.GridBookmarks->GetRowCount(), 4);
    panel.SelectRow(3); // h.b
    // Removing from a member row removes its parent bookmark h and reports it by name.
    panel.on_ActionRemoveBookmark_triggered();
    ASSERT_EQ(b.Count(), 1);
    EXPECT_EQ(b.NameAt(0), QStringLiteral("n"));
    EXPECT_EQ(b.sink.status.last(), QStringLiteral("Removed bookmark 'h'."));
    EXPECT_EQ(panel.GridBookmarks->GetRowCount(), 1);
    b.page()->ClearTemplateResults();
    RResultsGrid::InstallFactory(nullptr);
}

TEST(BookmarksPanel, ExportWritesNamesOnlyAndRestoresTheNameFormat)
{
    BookmarkPage b;
    QTemporaryDir out;
    sExportPath = out.filePath(QStringLiteral("Bookmarks.csv"));
    TFormBookmarks::ExportViewCSV = &ExportTo;
    TFormBookmarks panel;
    // The column formats are shared panel state, so the name format is saved here and restored at
    // the end.
    int32_t &nameFormat = TFormBookmarks::State().columns.formats[0];
    const int32_t saved = nameFormat;
    nameFormat = 10000; // type and name
    b.Add(10, QStringLiteral("count, \"total\""), 2);
    b.ops->QuickAddBookmark(40, 0);
    panel.show();
    panel.Refresh();
    // With format 10000 the name cell starts with the type.
    EXPECT_TRUE(panel.GridBookmarks->GetCellText(0, 0).startsWith(QStringLiteral("int")));
    panel.on_ActionExportCSV_triggered();
    // Export writes names only, yet the chosen format is back in place afterwards.
    EXPECT_EQ(nameFormat, 10000);
    QFile f(sExportPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_GE(lines.size(), 3);
    // Rows end in CRLF, so splitting on LF leaves a CR on each line.
    EXPECT_EQ(lines[0], QByteArray("Name,Value,Start,Size,Type,Color\r"));
    // The name with a comma is quoted, its inner quotes are doubled, and the element count [2] is
    // added.
    EXPECT_TRUE(lines[1].startsWith("\"count, \"\"total\"\"[2]\",")) << lines[1].constData();
    // The unnamed quick bookmark exports as (bookmark).
    EXPECT_TRUE(lines[2].startsWith("(bookmark),")) << lines[2].constData();
    nameFormat = saved;
    // Clears the hook so no later test writes through it.
    TFormBookmarks::ExportViewCSV = nullptr;
}

TEST(BookmarksPanel, ImportWithoutAPageSaysSo)
{
    BookmarkPage b;
    TFormBookmarks panel;
    b.env.host.current = nullptr;
    panel.on_ActionImport_triggered();
    // The box's text ends with the request to select a file.
    ASSERT_FALSE(b.sink.boxes.isEmpty());
    EXPECT_TRUE(b.sink.boxes.last().endsWith(
        QStringLiteral("Please select a file before importing bookmarks.")));
}

TEST(BookmarksPanel, EachPageKeepsItsCurrentRow)
{
    BookmarkPage b;
    for (int i = 0; i < 5; ++i)
        b.Add(i * 10, QStringLiteral("b%1").arg(i));
    TFormBookmarks panel;
    panel.show();
    panel.Refresh();
    panel.SelectRow(3);
    // SaveViewState stores the current row on the page, and RestoreViewState selects it again over
    // a later change.
    panel.SaveViewState();
    EXPECT_EQ(b.page()->bookmarksRow, 3);
    panel.SelectRow(1);
    panel.RestoreViewState();
    EXPECT_EQ(panel.GridBookmarks->currentIndex().row(), 3);
}
