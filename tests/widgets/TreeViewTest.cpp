// File trees: the split of RTreeView, clicks, Delete, and how the file
// delegates draw names and folders.
#include "TabTestSupport.h"
#include "widgets/RTreeView.h"

#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

using namespace tabtest;

namespace {

QStandardItemModel *PathModel(QObject *parent, const QStringList &paths)
{
    // Builds a flat one-column model, one row per path in order; the parent owns it, so it goes
    // away with the view.
    auto *model = new QStandardItemModel(parent);
    for (const QString &path : paths)
        model->appendRow(new QStandardItem(path));
    return model;
}

QPalette TestPalette()
{
    // Each role gets a pure colour so the pixel counters below can tell which role painted: Mid is
    // pure green, HighlightedText pure red, Highlight pure blue and both bases white; the Disabled
    // group is left as Qt sets it.
    QPalette palette;
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::AlternateBase, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::black);
        palette.setColor(group, QPalette::Highlight, QColor(0, 0, 255));
        palette.setColor(group, QPalette::HighlightedText, QColor(255, 0, 0));
        palette.setColor(group, QPalette::Mid, QColor(0, 255, 0));
        palette.setColor(group, QPalette::Light, Qt::white);
    }
    return palette;
}

// Pixels of the region that lean to one colour channel.
int Reddish(const QImage &image, const QRect &area)
{
    // A pixel counts when red is above 160 and green below 90, blue being free; (200, 40, 40)
    // counts while the white base and the blue highlight do not, and the loose bounds take in
    // anti-aliased glyph edges.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 160 && c.green() < 90;
        }
    return n;
}

int Greenish(const QImage &image, const QRect &area)
{
    // Unlike Reddish this also bounds blue, so the white base and the blue highlight are left out
    // and only pixels near the pure green Mid colour count.
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.green() > 160 && c.red() < 90 && c.blue() < 90;
        }
    return n;
}

int Inked(const QImage &image, const QRect &area)
{
    int n = 0;
    // Anything drawn on the white base counts, since only pure white is skipped.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) != QColor(Qt::white);
    return n;
}

} // namespace

TEST(TreeView, SplitDragStaysInsideTheViewAndEmitsNoClick)
{
    RTreeView view;
    view.setModel(PathModel(&view, {"/data/one.bin", "/data/two.bin"}));
    view.setHeaderHidden(true);
    view.resize(300, 120);
    view.show();
    QWidget *port = view.viewport();
    QSignalSpy clicked(&view, &RTreeView::leftClicked);
    const int y = view.visualRect(view.model()->index(0, 0)).center().y();
    // The press at x 125 starts a split drag, as the later moves show; the split is then clamped,
    // to 16 when dragged to x 2 and to 280 when dragged to x 299, and the drag's release emits no
    // click.
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, QPoint(125, y));
    QTest::mouseMove(port, QPoint(2, y));
    EXPECT_EQ(view.splitPosition, 16);
    QTest::mouseMove(port, QPoint(60, y));
    QTest::mouseMove(port, QPoint(299, y));
    EXPECT_EQ(view.splitPosition, 280);
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, QPoint(299, y));
    EXPECT_EQ(clicked.count(), 0);

    // A plain click afterwards gives exactly one leftClicked for row 0 and leaves the split where
    // the drag put it.
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, QPoint(40, y));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toModelIndex().row(), 0);
    EXPECT_EQ(view.splitPosition, 280);
}

TEST(TreeView, DelegateDrawsNameLeftAndFolderRightOfTheSplit)
{
    RTreeView view;
    view.setPalette(TestPalette());
    view.setModel(PathModel(&view, {"plainname", "/some/folder/file.bin"}));
    view.setItemDelegate(new RTreeViewFilesDelegate(&view));
    view.setHeaderHidden(true);
    view.resize(320, 100);
    view.show();
    const QImage image = Grab(*view.viewport());
    const QRect first = view.visualRect(view.model()->index(0, 0));
    const QRect second = view.visualRect(view.model()->index(1, 0));
    const int s = view.splitPosition;
    // Each side stops 4 pixels short of the split so the split line itself never counts; with the
    // split at 150 and a row from x 0, left covers x 0 to 145 and right starts at x 154.
    auto left = [&](const QRect &row) { return QRect(row.left(), row.top(), s - row.left() - 4, row.height()); };
    auto right = [&](const QRect &row) { return QRect(s + 4, row.top(), image.width() - s - 5, row.height()); };
    EXPECT_GT(Inked(image, left(first)), 0);
    EXPECT_EQ(Inked(image, right(first)), 0); // no separator: no folder
    EXPECT_GT(Inked(image, left(second)), 0);
    EXPECT_GT(Greenish(image, right(second)), 0); // the folder in the mid colour
}

TEST(TreeView, SelectedTreeWidgetRowDrawsItsFolderInTheHighlightedTextColour)
{
    RTreeWidget tree;
    tree.setPalette(TestPalette());
    tree.setColumnCount(2);
    tree.setHeaderHidden(true);
    tree.setItemDelegate(new RTreeWidgetFilesDelegate(&tree));
    auto *plain = new QTreeWidgetItem(&tree, {"name.bin", "/data/WWWW/"});
    auto *chosen = new QTreeWidgetItem(&tree, {"other.bin", "/data/WWWW/"});
    // Column 0 is 120 wide, so shifting each row rectangle's left edge by 125 keeps the counts 5
    // pixels inside the folder column.
    tree.setColumnWidth(0, 120);
    tree.resize(320, 100);
    tree.show();
    tree.setCurrentItem(chosen);
    const QImage image = Grab(*tree.viewport());
    const QRect plainFolder = tree.visualItemRect(plain).adjusted(125, 0, 0, 0);
    const QRect chosenFolder = tree.visualItemRect(chosen).adjusted(125, 0, 0, 0);
    // The unselected row draws its folder in Mid green; the current row draws it in
    // HighlightedText red with no green left.
    EXPECT_GT(Greenish(image, plainFolder), 0);
    EXPECT_GT(Reddish(image, chosenFolder), 0);
    EXPECT_EQ(Greenish(image, chosenFolder), 0);
}

TEST(TreeView, DeleteReportsTheCurrentItemOrPassesTheKeyOn)
{
    RTreeWidget tree;
    auto *item = new QTreeWidgetItem(&tree, {"a"});
    tree.show();
    QSignalSpy deleted(&tree, &RTreeWidget::itemDeleted);
    // With no current item Delete emits nothing; once an item is current the same key emits
    // itemDeleted with that item.
    QTest::keyClick(&tree, Qt::Key_Delete);
    EXPECT_EQ(deleted.count(), 0);
    tree.setCurrentItem(item);
    QTest::keyClick(&tree, Qt::Key_Delete);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).value<QTreeWidgetItem *>(), item);
}

TEST(TreeView, FileToolTipsEscapeThePath)
{
    RTooltipTreeWidgetItem item;
    // The path held in Qt::UserRole appears in the tool tip with its angle brackets as entities,
    // so a rich-text tool tip shows the tags as text instead of bold.
    item.setData(0, Qt::UserRole, QStringLiteral("/tmp/<b>bold</b>.bin"));
    const QString tip = item.data(0, Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains(QStringLiteral("&lt;b&gt;bold&lt;/b&gt;"))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("<b>")));
}
