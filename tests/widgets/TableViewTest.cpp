// Result tables: clipboard text, CSV files, keys, wheel and hover driven as
// a user would.
#include "TabTestSupport.h"
#include "HeadlessRecorder.h"
#include "base/threads/RProgress.h"
#include "base/threads/RUiHooks.h"
#include "syntax/RTheme.h"
#include "widgets/RTableView.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace tabtest;

namespace {

// Builds a model owned by parent with one row per string list; headers are set only when some are
// given.
QStandardItemModel *MakeModel(QObject *parent, const QList<QStringList> &rows,
                              const QStringList &headers = {})
{
    auto *model = new QStandardItemModel(parent);
    for (const QStringList &row : rows) {
        QList<QStandardItem *> items;
        for (const QString &text : row)
            items << new QStandardItem(text);
        model->appendRow(items);
    }
    if (!headers.isEmpty())
        model->setHorizontalHeaderLabels(headers);
    return model;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as "<missing>", so a content check fails visibly instead
    // of matching empty text.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList BoxTexts()
{
    QStringList texts;
    // The recorder puts the kind of box before the text.
    for (const RRecordedBox &box : orvotest::Recorder()->Boxes())
        texts << box.Text.section(QStringLiteral(": "), 1);
    return texts;
}

struct TableFixture : ::testing::Test
{
    // Clears the recorder before each test so the box checks see only that test's message boxes;
    // QTemporaryDir removes its files when the fixture goes.
    void SetUp() override { orvotest::Recorder()->ClearRecord(); }
    RTableView view;
    QTemporaryDir dir;
};

} // namespace

TEST(TableViewDelegate, GoesWithItsView)
{
    auto *view = new RTableView;
    // The delegate is parented to the view, so deleting the view deletes it too, and the QPointer
    // turns null.
    QPointer<RTableViewDelegate> delegate = new RTableViewDelegate(view);
    view->setItemDelegate(delegate);
    EXPECT_EQ(delegate->parent(), view);
    delete view;
    EXPECT_TRUE(delegate.isNull());
}

TEST_F(TableFixture, RangeTextQuotesCellsHoldingTheSeparatorAndEndsRowsOnlyWhenSeveral)
{
    view.setModel(MakeModel(&view, {{"x", "y"}, {"z", "w"}, {"a\tb", "say \"hi\""}}));
    const QChar tab('\t');
    // Arguments are row, column, row count, column count, separator and two flags. A cell holding
    // the separator is quoted, while a cell holding only quotes is copied as it stands.
    EXPECT_EQ(GetTableRangeText(&view, 2, 0, 1, 1, tab, false, false), "\"a\tb\"");
    EXPECT_EQ(GetTableRangeText(&view, 2, 1, 1, 1, tab, false, false), "say \"hi\"");
    // A 2 x 2 range ends every row with CRLF; the single-row ranges above and below end without
    // one.
    EXPECT_EQ(GetTableRangeText(&view, 0, 0, 2, 2, tab, false, false), "x\ty\r\nz\tw\r\n");
    EXPECT_EQ(GetTableRangeText(&view, 0, 0, 1, 2, tab, true, false), "x\ty");
}

TEST_F(TableFixture, CopyPutsTheCurrentRowOnTheClipboardAndAnEmptyTextLeavesIt)
{
    auto *model = MakeModel(&view, {{"x", "y"}, {"", ""}});
    view.setModel(model);
    view.setCurrentIndex(model->index(0, 1));
    // Copying the row joins its cells with tabs; copying the cell takes only the current column
    // (1).
    EXPECT_TRUE(CopyTableRow(&view));
    EXPECT_EQ(QApplication::clipboard()->text(), "x\ty");
    EXPECT_TRUE(CopyTableCell(&view));
    EXPECT_EQ(QApplication::clipboard()->text(), "y");

    QApplication::clipboard()->setText(QStringLiteral("kept"));
    view.setCurrentIndex(model->index(1, 0));
    // An empty cell copies nothing: the call returns false and the clipboard keeps its old text.
    EXPECT_FALSE(CopyTableCell(&view));
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    // The copy shortcut follows the select-by setting.
    int by = 1, wheel = 0;
    // The view reads the settings through these pointers and also writes to them (see the
    // triggered action later); by = 1 makes the copy shortcut copy one cell.
    view.SetSelectionSettings(&by, &wheel);
    view.setCurrentIndex(model->index(0, 0));
    view.ActionCopy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "x");
}

TEST_F(TableFixture, CsvIsExactQuotesFieldsThatNeedItAndPrefersTheExportText)
{
    auto *model = MakeModel(&view, {{"a,b", "1"}}, {"Name", "Value"});
    view.setModel(model);
    const QString path = dir.filePath("out.csv");
    ASSERT_TRUE(ExportTableCSV(&view, path));
    // The header line comes first, lines end with CRLF, and only the field holding a comma is
    // quoted.
    EXPECT_EQ(ReadAll(path), QByteArray("Name,Value\r\n\"a,b\",1\r\n"));
    // No leftover path + ".tmp" file remains once the export has succeeded.
    EXPECT_FALSE(QFile::exists(path + ".tmp"));

    // Quotes and line breaks are quoted too, headers included, so the
    // record stays whole; an export text wins over the display text, an
    // empty one falls back to it; cells keep their text exactly.
    model->setHorizontalHeaderLabels({"Size, bytes", "Value"});
    model->setItem(0, 0, new QStandardItem("say \"hi\""));
    model->item(0, 1)->setData(QStringLiteral("export"), ExportTextRole);
    model->appendRow({new QStandardItem("two\nlines"), new QStandardItem("=1+1")});
    model->item(1, 1)->setData(QString(), ExportTextRole);
    ASSERT_TRUE(ExportTableCSV(&view, path));
    // The quotes inside the cell are doubled; the export text "export" replaces "1"; the empty
    // export text falls back to the display text "=1+1", which is written verbatim.
    EXPECT_EQ(ReadAll(path), QByteArray("\"Size, bytes\",Value\r\n\"say \"\"hi\"\"\",export\r\n"
                                        "\"two\nlines\",=1+1\r\n"));
    // The clipboard always takes the display text.
    EXPECT_EQ(GetTableRangeText(&view, 0, 1, 1, 1, '\t', false, false), "1");
}

TEST_F(TableFixture, CsvFailuresSayWhyAndLeaveTheTargetAlone)
{
    auto *empty = MakeModel(&view, {}, {"Name"});
    view.setModel(empty);
    const QString path = dir.filePath("out.csv");
    // A model with headers but no rows makes the export fail with a box, and no file is created.
    EXPECT_FALSE(ExportTableCSV(&view, path));
    EXPECT_EQ(BoxTexts(), QStringList{"No data was exported."});
    EXPECT_FALSE(QFile::exists(path));

    orvotest::Recorder()->ClearRecord();
    view.setModel(MakeModel(&view, {{"a"}}, {"Name"}));
    const QString bad = dir.filePath("missing/out.csv");
    // A target in a directory that does not exist fails with a box naming the path.
    EXPECT_FALSE(ExportTableCSV(&view, bad));
    EXPECT_EQ(BoxTexts(), QStringList{"Could not write to file '" + bad + "'."});
}

namespace {

// Cancels the running operation when its third row is read.
class CancellingModel : public QStandardItemModel
{
public:
    // Asking for the display text of row 2 cancels the thread's running operation, so the export
    // stops part way through its rows.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (index.row() == 2 && role == Qt::DisplayRole)
            RProgress::GetForThread()->Cancel();
        return QStandardItemModel::data(index, role);
    }
};

} // namespace

TEST_F(TableFixture, CancelledCsvReturnsFalseAndKeepsTheOldFile)
{
    // Sets up the progress objects before the model calls GetForThread during the export.
    RProgress::CreateAll();
    CancellingModel model;
    for (int i = 0; i < 10; ++i)
        model.appendRow(new QStandardItem(QString::number(i)));
    view.setModel(&model);
    const QString path = dir.filePath("keep.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    EXPECT_FALSE(ExportTableCSV(&view, path));
    // The cancelled export returns false, leaves the old content in place and leaves no temporary
    // file behind.
    EXPECT_EQ(ReadAll(path), QByteArray("old"));
    EXPECT_FALSE(QFile::exists(path + ".tmp"));
    // Clears the cancel reason so later work on this thread is not seen as cancelled.
    RProgress::GetForThread()->CancelReason.store(0);
}

TEST_F(TableFixture, SpaceTogglesTheCheckColumnAndTheKeyTravelsOn)
{
    QWidget parent;
    auto *table = new RTableView(&parent);
    auto *model = MakeModel(table, {{"a", "b"}});
    model->item(0, 1)->setCheckable(true);
    model->item(0, 1)->setCheckState(Qt::Unchecked);
    table->setModel(model);
    table->setCurrentIndex(model->index(0, 0));
    parent.show();
    table->setFocus();
    // Space toggles the checkable cell in column 1 even though the current cell is in column 0;
    // Return toggles it back.
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_EQ(model->item(0, 1)->checkState(), Qt::Checked);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(model->item(0, 1)->checkState(), Qt::Unchecked);
    // The event went on: it is not accepted by the view.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // A Space sent straight to the view comes back not accepted, so it also reaches the widgets
    // above.
    QApplication::sendEvent(table, &space);
    EXPECT_FALSE(space.isAccepted());
}

TEST_F(TableFixture, WheelSelectionCountsWholeNotchesAndResetsOnATurn)
{
    QList<QStringList> data;
    for (int i = 0; i < 20; ++i)
        data << QStringList{QString::number(i)};
    auto *model = MakeModel(&view, data);
    view.setModel(model);
    // by = 0 selects by rows and wheel = 1 lets the wheel move the selection; one notch is 120
    // units.
    int by = 0, wheel = 1;
    view.SetSelectionSettings(&by, &wheel);
    view.resize(200, 200);
    view.show();
    view.setCurrentIndex(model->index(5, 0));
    auto wheelBy = [&](int dy) {
        const QPointF pos(20, 20);
        QWheelEvent event(pos, view.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, dy),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view.viewport(), &event);
    };
    wheelBy(60);
    EXPECT_EQ(view.currentIndex().row(), 5);
    // Two half notches add up to 120, which moves up one row, from 5 to 4.
    wheelBy(60);
    EXPECT_EQ(view.currentIndex().row(), 4);
    wheelBy(60);
    wheelBy(-60); // a turn drops the half notch first
    EXPECT_EQ(view.currentIndex().row(), 4);
    wheelBy(-60); // with the -60 kept, a whole notch down
    EXPECT_EQ(view.currentIndex().row(), 5);
    // Forty notches down would pass the end, so the row stops at the last one (19); the same
    // distance up stops at 0.
    wheelBy(-120 * 40); // clamps at the last row
    EXPECT_EQ(view.currentIndex().row(), 19);
    wheelBy(120 * 40);
    EXPECT_EQ(view.currentIndex().row(), 0);
}

TEST_F(TableFixture, HomeAndEndGoToTheFirstAndLastRowWhenSelectingByRows)
{
    auto *model = MakeModel(&view, {{"a", "b"}, {"c", "d"}, {"e", "f"}});
    view.setModel(model);
    view.show();
    view.setFocus();
    view.setCurrentIndex(model->index(1, 1));
    // Selecting by rows, End and Home go to the last and first row and keep the column (1).
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentIndex(), model->index(2, 1));
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.currentIndex(), model->index(0, 1));
    // By cells they move along the row.
    int by = 1;
    view.SetSelectionSettings(&by, nullptr);
    // By cells, End goes to the last column of the row; the current cell is already in column 1,
    // so it stays at (0,1).
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.currentIndex(), model->index(0, 1));
}

TEST_F(TableFixture, ArrowsToggleGroupsWhenAskedAndMoveCellsOtherwise)
{
    auto *model = MakeModel(&view, {{"a", "b"}});
    view.setModel(model);
    // With arrowToggle set and rows selected, Right emits OnToggleOpen(1) and Left emits
    // OnToggleOpen(0), and the current column does not move.
    view.arrowToggle = 1;
    view.show();
    view.setCurrentIndex(model->index(0, 0));
    QSignalSpy toggled(&view, &RTableView::OnToggleOpen);
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Left);
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_EQ(toggled.at(0).at(0).toInt(), 1);
    EXPECT_EQ(toggled.at(1).at(0).toInt(), 0);
    EXPECT_EQ(view.currentIndex().column(), 0);
    int by = 1;
    view.SetSelectionSettings(&by, nullptr);
    // By cells, the arrows move the current cell instead and emit nothing.
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_EQ(view.currentIndex().column(), 1);
}

TEST_F(TableFixture, HoveredRowIsPaintedInSlot119ButNotTheCurrentRow)
{
    // The guard puts the theme back after the test; slot value 0x0000FF is expected to paint as
    // (255,0,0).
    ThemeGuard guard;
    guard.theme().SetSlot(119, 0x0000FF);
    const QColor hover(255, 0, 0);
    auto *model = MakeModel(&view, {{"", ""}, {"", ""}, {"", ""}});
    view.setModel(model);
    view.setItemDelegate(new RTableViewDelegate(&view));
    view.resize(200, 120);
    view.show();
    view.setCurrentIndex(model->index(0, 0));
    auto hoverAt = [&](int row) {
        // The point lies 3 pixels into the row in viewport coordinates and is mapped to the view,
        // which receives the event.
        const QPoint inViewport(30, view.rowViewportPosition(row) + 3);
        const QPoint pos = view.viewport()->mapTo(&view, inViewport);
        QHoverEvent event(QEvent::HoverMove, pos, view.mapToGlobal(pos), QPointF(-1, -1));
        QApplication::sendEvent(&view, &event);
        return pos;
    };
    const QPoint second = hoverAt(1);
    EXPECT_EQ(view.hoverRow, 1);
    EXPECT_EQ(Grab(view).pixelColor(second), hover);
    // Row 0 is the current row, so hovering it paints no hover colour, and row 1 loses its hover
    // colour.
    const QPoint first = hoverAt(0);
    EXPECT_EQ(view.hoverRow, 0);
    const QImage image = Grab(view);
    EXPECT_NE(image.pixelColor(first), hover);
    EXPECT_NE(image.pixelColor(second), hover);
    QEvent leave(QEvent::HoverLeave);
    // Leaving the view clears hoverRow to -1.
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(view.hoverRow, -1);
}

TEST_F(TableFixture, CopyActionsFollowTheHeadersAndTheSelectionMode)
{
    view.setModel(MakeModel(&view, {{"a", "b"}}, {"Name", "Value"}));
    view.UpdateCopyActions();
    EXPECT_EQ(view.ActionCopy->text(), "&Copy Row");
    // Each column's copy action takes that column's header; index 2 has no column, so its action
    // is hidden.
    EXPECT_EQ(view.ActionCopyCol[1]->text(), "Copy Value");
    EXPECT_TRUE(view.ActionCopyCol[1]->isVisible());
    EXPECT_FALSE(view.ActionCopyCol[2]->isVisible());
    int by = 1, wheel = 1;
    view.SetSelectionSettings(&by, &wheel);
    view.UpdateCopyActions();
    view.UpdateSelectByActions();
    // After switching to cells, the copy text and both checked states follow the two ints.
    EXPECT_EQ(view.ActionCopy->text(), "&Copy Cell");
    EXPECT_TRUE(view.ActionSelectByCells->isChecked());
    EXPECT_TRUE(view.ActionMouseWheelSelects->isChecked());
    view.ActionSelectByRows->trigger();
    // Triggering the rows action writes 0 back through the pointer.
    EXPECT_EQ(by, 0);
    // A panel without grids keeps them off whatever the theme says.
    view.noGrid = 1;
    // With noGrid set, SetShowGrid(true) still leaves the grid off.
    view.SetShowGrid(true);
    EXPECT_FALSE(view.showGrid());
}

TEST_F(TableFixture, EnsureRowsVisibleScrollsDownToABlockBelowTheView)
{
    QList<QStringList> data;
    for (int i = 0; i < 100; ++i)
        data << QStringList{QString::number(i)};
    view.setModel(MakeModel(&view, data));
    view.resize(200, 10 * view.verticalHeader()->defaultSectionSize() + 4);
    view.show();
    QApplication::processEvents();
    // visible is the number of whole rows that fit, about 10 here.
    const int visible = view.viewport()->height() / view.verticalHeader()->defaultSectionSize();
    EnsureTableRowsVisible(&view, 2, 3); // already in view
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EnsureTableRowsVisible(&view, 50, 3);
    // Rows 50 to 52 sit below the view, so it scrolls down until they show; with visible = 10 the
    // value is 50 + 3 - 10 + 1 = 44.
    EXPECT_EQ(view.verticalScrollBar()->value(), 50 + 3 - visible + 1);
    view.verticalScrollBar()->setValue(0);
    EnsureTableRowsVisible(&view, 20, visible + 5); // a block taller than the view
    // A block taller than the view scrolls so that its first row (20) is at the top.
    EXPECT_EQ(view.verticalScrollBar()->value(), 20);
}
