// The toolbar editor driven with drag and drop events, and its preview.
#include "FileTestSupport.h"

#include "config/records/RToolBarInfo.h"
#include "mainwindow/customize/RToolBarLive.h"
#include "mainwindow/customize/RToolBarTree.h"
#include "RecordItemNames.h"

#include <QApplication>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QStandardItemModel>

using mwtest::MainWindowTest;
namespace live = RToolBarLive;

namespace {
class ToolbarEditorTest : public MainWindowTest
{
protected:
    RList list;
    RToolBarTree *tree = nullptr;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        tree = new RToolBarTree;
        tree->resize(700, 300);
    }

    void TearDown() override
    {
        // The tree goes first: SetToolbars gave it the list, so it is deleted before the records
        // that list points at are freed.
        delete tree;
        // The list holds raw RToolBarInfo pointers made by Add, so each record is deleted here
        // before the list is emptied.
        for (int i = 0; i < list.GetCount(); ++i)
            delete list.At<RToolBarInfo>(i);
        list.Clear();
        MainWindowTest::TearDown();
    }

    // Builds a toolbar record with hasDefault cleared. Each entry starts with a null action and
    // widget and is passed through live::ResolveItem by name before it is stored. The record is
    // appended to the list, which the fixture frees.
    RToolBarInfo *Add(const QString &name, const QStringList &items, int deleted = 0)
    {
        auto *info = new RToolBarInfo;
        info->name = name;
        info->hasDefault = 0;
        info->deleted = deleted;
        for (const QString &item : items) {
            RToolBarItem entry{item, nullptr, nullptr};
            live::ResolveItem(entry);
            info->items.push_back(entry);
        }
        list.Append(info);
        return info;
    }

    void Show()
    {
        // The rows exist only once the tree has the list; processing events afterwards lets it lay
        // out and paint before a test grabs or hits it.
        tree->SetToolbars(&list);
        tree->show();
        QApplication::processEvents();
    }

    // A point x pixels into a row's preview.
    QPoint At(int row, int x)
    {
        const QRect r = tree->visualRect(tree->model()->index(row, 0));
        // x is counted from the start of the preview, past the row's label column; y is the row's
        // middle line.
        return QPoint(r.left() + tree->labelWidth + x, r.center().y());
    }

    // Returns the kind of data the options dialog's command list hands out. The static model is
    // cleared each call, so it only ever holds the one row. The returned QMimeData belongs to the
    // caller; Drop deletes it.
    static QMimeData *CommandData(const QString &name)
    {
        // As the options dialog's command list carries it.
        static QStandardItemModel commands;
        commands.clear();
        auto *item = new QStandardItem(QStringLiteral("Command"));
        item->setData(name, Qt::WhatsThisRole);
        commands.appendRow(item);
        return commands.mimeData({commands.index(0, 0)});
    }

    static QMimeData *ItemData(const QString &name)
    {
        auto *data = new QMimeData;
        // The raw item name under the tree's own drag format, as a button dragged within the tree
        // carries it.
        data->setData(QLatin1String(RToolBarTree::DragFormat), name.toLatin1());
        return data;
    }

    void Move(QMimeData *data, const QPoint &pos)
    {
        // An enter comes before every move, as a real drag delivers them, so the view accepts the
        // move and sets its drop mark.
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
    }

    void Drop(QMimeData *data, const QPoint &pos)
    {
        Move(data, pos);
        QDropEvent drop(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &drop);
        // The sent events do not take the data, so Drop owns it and frees it here.
        delete data;
    }
};
} // namespace

// The cases run in order on the same bar, so each expected list holds the earlier drops. With
// 25-pixel buttons, x 11 lies before the first middle (12.5) and lands in front, and x 13 lands
// after it. With four buttons, x 90 is past the last middle (87.5), so it is appended. x 0 goes to
// the front.
TEST_F(ToolbarEditorTest, DroppedCommandsLandWhereTheMarkShows)
{
    // Two icon buttons, 25 pixels each.
    RToolBarInfo *bar = Add(QStringLiteral("Bar"), {"ActionFileSave", "ActionFileClose"});
    Show();
    const struct
    {
        int x;
        const char *dropped;
        QStringList after;
    } cases[] = {
        {11, "ActionEditCut", {"ActionEditCut", "ActionFileSave", "ActionFileClose"}},
        // Right of the first button's middle: after it.
        {13, "ActionEditCopy", {"ActionEditCut", "ActionEditCopy", "ActionFileSave",
                                "ActionFileClose"}},
        // Past the last button's middle: appended; these two become their
        // drop-down buttons.
        {90, "ActionViewHighlight", {"ActionEditCut", "ActionEditCopy", "ActionFileSave",
                                      "ActionFileClose", "ButtonViewHighlight"}},
        {0, "ActionToolsOperations", {"ButtonOperations", "ActionEditCut", "ActionEditCopy",
                                      "ActionFileSave", "ActionFileClose",
                                      "ButtonViewHighlight"}},
    };
    // Alternates between the command list's data and the tree's own format, so both sources are
    // tested.
    bool viaList = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dropped);
        const QString name = QString::fromLatin1(c.dropped);
        Drop(viaList ? CommandData(name) : ItemData(name), At(0, c.x));
        viaList = !viaList;
        EXPECT_EQ(ToolbarItemNames(*bar), c.after);
    }
    // After the last drop the bar is marked changed, and the drop mark and hover row are cleared.
    EXPECT_EQ(bar->customised, 1);
    EXPECT_EQ(bar->needsRebuild, 1);
    EXPECT_EQ(bar->dropIndex, -1);
    EXPECT_EQ(tree->hoverRow, -1);
    // The dropped commands are bound to the window's action and button.
    EXPECT_EQ(bar->items[1].action, w->ActionEditCut);
    EXPECT_EQ(bar->items.back().widget,
              w->findChild<QWidget *>(QStringLiteral("ButtonViewHighlight")));

    // Outside every row nothing lands.
    Drop(CommandData(QStringLiteral("ActionEditPaste")), QPoint(5, tree->viewport()->height() - 2));
    // The count stays at the six items from the cases.
    EXPECT_EQ(bar->items.size(), 6u);
}

// Expected row counts: of four with the last two deleted, two rows; with the second and fourth
// deleted, three; with all three deleted, still one; with none, none.
TEST_F(ToolbarEditorTest, RowsLeaveOutDeletedToolbarsAtTheEnd)
{
    const struct
    {
        std::vector<int> deleted;
        int rows;
    } cases[] = {
        {{0, 0, 1, 1}, 2},
        {{0, 1, 0, 1}, 3},
        {{1, 1, 1}, 1},
        {{}, 0},
    };
    for (const auto &c : cases) {
        // Each case starts from an empty list, and the previous records are freed first.
        for (int i = 0; i < list.GetCount(); ++i)
            delete list.At<RToolBarInfo>(i);
        list.Clear();
        for (size_t i = 0; i < c.deleted.size(); ++i)
            Add(QStringLiteral("T%1").arg(i), {}, c.deleted[i]);
        tree->SetToolbars(&list);
        EXPECT_EQ(tree->model()->rowCount(), c.rows);
    }
    EXPECT_EQ(tree->model()->headerData(0, Qt::Horizontal), QStringLiteral("Toolbars"));
    // A null list leaves the model without rows.
    tree->SetToolbars(nullptr);
    EXPECT_EQ(tree->model()->rowCount(), 0);
}

TEST_F(ToolbarEditorTest, PreviewFrameAndRedDropMark)
{
    Add(QStringLiteral("Empty"), {});
    RToolBarInfo *full = Add(QStringLiteral("Full"), {"ActionFileSave", "ActionFileClose"});
    QPalette pal = tree->palette();
    // Dark gets a colour nothing else uses, so the preview frame's pixels can be told apart;
    // Window is set to a different colour.
    pal.setColor(QPalette::Dark, QColor(1, 2, 3));
    pal.setColor(QPalette::Window, QColor(200, 201, 202));
    tree->setPalette(pal);
    Show();
    auto frameWidth = [&](int row) {
        const QImage image = tree->viewport()->grab().toImage();
        const QRect r = tree->visualRect(tree->model()->index(row, 0));
        const int x0 = r.left() + tree->labelWidth, y0 = r.top() + 1;
        int width = 0;
        // Walks right from the preview's left edge, one pixel below the row's top, while pixels
        // keep the frame colour. The empty bar gives 10; two buttons give 2 × 25 + 10 = 60.
        while (QColor(image.pixel(x0 + width, y0)) == QColor(1, 2, 3))
            ++width;
        return width;
    };
    EXPECT_EQ(frameWidth(0), 10);
    EXPECT_EQ(frameWidth(1), 60);
    EXPECT_EQ(tree->sizeHintForRow(1), 34);

    // While a drag hovers past the first button, the red bar stands at 25.
    auto *data = CommandData(QStringLiteral("ActionEditCut"));
    // x 20 is past the first button's middle (12.5) but before the second's (37.5), so the mark
    // goes in front of item 1 at x 25.
    Move(data, At(1, 20));
    EXPECT_EQ(tree->hoverRow, 1);
    EXPECT_EQ(full->dropIndex, 1);
    EXPECT_EQ(full->dropX, 25);
    const QRect r = tree->visualRect(tree->model()->index(1, 0));
    const int markX = r.left() + tree->labelWidth + 25;
    QImage image = tree->viewport()->grab().toImage();
    // The mark is at least three pixels wide and does not reach six pixels past its start.
    for (int dx : {0, 1, 2})
        EXPECT_EQ(QColor(image.pixel(markX + dx, r.top() + 4)), QColor(255, 0, 0)) << dx;
    EXPECT_NE(QColor(image.pixel(markX + 6, r.top() + 4)), QColor(255, 0, 0));

    // Leaving takes the mark away.
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree->viewport(), &leave);
    EXPECT_EQ(full->dropIndex, -1);
    image = tree->viewport()->grab().toImage();
    EXPECT_NE(QColor(image.pixel(markX + 1, r.top() + 4)), QColor(255, 0, 0));
    delete data;
}

TEST_F(ToolbarEditorTest, WidthsAndHitTests)
{
    const QFont font = tree->font();
    const QFontMetrics metrics(font);
    RToolBarInfo *bar = Add(QStringLiteral("W"), {"ActionFileSave", "ButtonFileNew",
                                                   "ButtonScriptChoose", "New File TypeX",
                                                   "Template&Tool", "Nothing"});
    // Taken from the font's own metrics, so the expectation holds whatever font the tree has.
    const int text = metrics.horizontalAdvance(QStringLiteral("Tool")) + 5;
    const int widths[] = {25, 41, 25, 25, text, 5};
    int sum = 0;
    for (size_t i = 0; i < bar->items.size(); ++i) {
        EXPECT_EQ(live::ItemWidth(bar->items[i], font), widths[i]) << i;
        sum += widths[i];
    }
    // The row adds 10 to the sum of its items, the same width an empty bar's frame shows.
    EXPECT_EQ(live::RowWidth(*bar, font), sum + 10);
    // Left of the row there is no item. x 24 is the last pixel of the first button, 25 starts the
    // second, and the row's total width is already past its end.
    EXPECT_EQ(live::ItemAt(*bar, -1, font), -1);
    EXPECT_EQ(live::ItemAt(*bar, 0, font), 0);
    EXPECT_EQ(live::ItemAt(*bar, 24, font), 0);
    EXPECT_EQ(live::ItemAt(*bar, 25, font), 1);
    EXPECT_EQ(live::ItemAt(*bar, sum, font), -1);
    live::ComputeDropIndex(*bar, 45, font); // 25 + 41 / 2 = 45: past the middle
    EXPECT_EQ(bar->dropIndex, 2);
    EXPECT_EQ(bar->dropX, 66);
    // One pixel short of the middle, the drop stays in front of item 1, at its left edge.
    live::ComputeDropIndex(*bar, 44, font);
    EXPECT_EQ(bar->dropIndex, 1);
    EXPECT_EQ(bar->dropX, 25);
    // Far past the end, the drop goes after all six items, at the row's full width.
    live::ComputeDropIndex(*bar, 10000, font);
    EXPECT_EQ(bar->dropIndex, 6);
    EXPECT_EQ(bar->dropX, sum);
    live::ClearDropIndicator(*bar);
    EXPECT_EQ(bar->dropIndex, -1);
}

TEST_F(ToolbarEditorTest, AButtonDraggedOutOfTheListIsRemoved)
{
    RToolBarInfo *bar = Add(QStringLiteral("Bar"), {"ActionFileSave", "ActionFileClose"});
    // With hasDefault and captured set, removing a button keeps the built-in names as defaults,
    // which are checked at the end.
    bar->hasDefault = 1;
    bar->captured = 1;
    Show();
    // Pressing on the second button and moving away starts the drag; the
    // button leaves before it and a release elsewhere keeps it out.
    const QPoint start = At(0, 30);
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // Built by hand so the move reports the left button as held, which starts the drag; it moves
    // 40 pixels down, out of the row.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, 40)),
                     tree->viewport()->mapToGlobal(QPointF(start + QPoint(0, 40))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, start + QPoint(0, 40));
    EXPECT_EQ(ToolbarItemNames(*bar), QStringList{QStringLiteral("ActionFileSave")});
    EXPECT_EQ(bar->customised, 1);
    EXPECT_EQ(bar->needsRebuild, 1);
    // The built-in items were kept as the defaults before the change.
    EXPECT_EQ(bar->defaultNames.GetCount(), 2);
}
