// The custom menu editor driven with drag and drop events sent to its view:
// where drops land, dragging items out, renaming submenus in place.
#include "FileTestSupport.h"

#include "base/text/RTextUtils.h"
#include "config/records/RCustomMenu.h"
#include "mainwindow/customize/RCustomMenuTree.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QStandardItemModel>
#include <memory>

namespace {

RCustomMenuItem *Add(RCustomMenu *menu, const QString &name, RCustomMenuItem *parent = nullptr)
{
    // New items go at the end of the parent's children or, when there is no parent, of the menu's
    // top-level items; with no list at all the index is 0.
    RList *list = parent ? parent->children : &menu->items;
    return menu->NewItem(list ? list->Count : 0, name, parent);
}

// The tree marks where a drop would land in pure red.
bool ShowsDropMark(QAbstractItemView *tree)
{
    // The viewport is grabbed and every pixel is checked, so any exact (255, 0, 0) pixel counts as
    // a mark.
    const QImage shot = tree->viewport()->grab().toImage();
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) == QColor(255, 0, 0))
                return true;
    return false;
}

QStringList Names(const RList *list)
{
    QStringList names;
    // A null list yields an empty list.
    for (int i = 0; list && i < list->Count; ++i) {
        auto *item = list->At<RCustomMenuItem>(i);
        names << item->name;
    }
    return names;
}

// Two menus of the user's, no main window needed.
class CustomMenuEditor : public ::testing::Test
{
protected:
    // The fixture owns the menus in this list; TearDown deletes each one after the tree that shows
    // them is gone.
    RList menus;
    RCustomMenu *first = nullptr;
    RCustomMenuItem *tools = nullptr;
    std::unique_ptr<RCustomMenuTree> tree;

    // The first menu holds Cut, the Tools submenu with Copy and ExternalDiff, a separator and
    // Delete. The second holds only Paste. Both start with hasDefault cleared.
    void SetUp() override
    {
        first = new RCustomMenu;
        first->name = QStringLiteral("First");
        first->hasDefault = 0;
        Add(first, QStringLiteral("ActionEditCut"));
        tools = Add(first, QStringLiteral("SubmenuTo&ols"));
        Add(first, QStringLiteral("ActionEditCopy"), tools);
        Add(first, QStringLiteral("ExternalDiff"), tools);
        Add(first, QStringLiteral("Separator"));
        Add(first, QStringLiteral("ActionEditDelete"));
        menus.Append(first);
        auto *second = new RCustomMenu;
        second->name = QStringLiteral("Second");
        second->hasDefault = 0;
        Add(second, QStringLiteral("ActionEditPaste"));
        menus.Append(second);
        tree = std::make_unique<RCustomMenuTree>();
        tree->resize(300, 400);
        tree->SetMenus(&menus);
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));
    }

    void TearDown() override
    {
        // The tree is destroyed before the menus it shows are deleted. The static drag hook is
        // cleared so that a test's hook cannot run in later tests.
        tree.reset();
        for (int i = 0; i < menus.Count; ++i)
            delete menus.At<RCustomMenu>(i);
        menus.Clear();
        RCustomMenuTree::ExecDragHook = nullptr;
    }

    QModelIndex IndexOf(RCustomMenuItem *item) { return tree->Model()->IndexOfItem(item); }
    // Top-level rows are the menus themselves, row 0 for First and row 1 for Second.
    QModelIndex MenuIndex(int row) { return tree->Model()->index(row, 0, QModelIndex()); }

    // A point at a fraction of a row's height.
    QPoint At(const QModelIndex &index, double fraction)
    {
        // For a row at y 40 that is 20 px high, fraction 0.15 gives y 43, which is near the top
        // edge, and 0.85 gives y 57.
        const QRect r = tree->visualRect(index);
        return QPoint(r.left() + 10, r.top() + int(fraction * r.height()));
    }

    static QMimeData *CommandData(const QString &name)
    {
        // Ownership passes to the caller, which keeps it in a unique_ptr.
        auto *mime = new QMimeData;
        mime->setData(QLatin1String(RCustomMenuTree::kMimeType), name.toUtf8());
        return mime;
    }

    // Enter, move and drop as a drag over the view does; returns whether
    // the move was accepted.
    static bool Drop(RCustomMenuTree *view, QPoint at, const QMimeData *mime, bool drop = true)
    {
        // Item views handle drag events on their viewport, so the events go there rather than to
        // the view itself.
        QWidget *port = view->viewport();
        QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
        // Acceptance is read from the move event. With drop false the drag is left hovering, so
        // the drop mark stays painted for inspection.
        const bool accepted = move.isAccepted();
        if (drop) {
            QDropEvent dropEvent(at, Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(port, &dropEvent);
        }
        return accepted;
    }

    // Presses on a row and moves past the drag distance; the hook gets the
    // drag.
    void DragOut(const QModelIndex &index)
    {
        // The press is followed by a move 30 px down with the left button still held, which is
        // past the drag distance and starts the drag; the installed ExecDragHook receives the
        // QDrag in place of a real drag loop.
        const QPoint from = At(index, 0.5);
        QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, from + QPoint(0, 30), tree->viewport()->mapToGlobal(from + QPoint(0, 30)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &move);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, from + QPoint(0, 30));
    }
};

TEST_F(CustomMenuEditor, ACommandDroppedOnASubmenuLandsAboveInsideOrBelowIt)
{
    // Fraction is where the command is dropped on the collapsed Tools row. Position names the
    // mark: 0 for above, 1 for below and 2 for into. Top and inside are the expected names
    // afterwards.
    struct Case
    {
        double fraction;
        int position;
        QStringList top;
        QStringList inside;
    } cases[] = {
        {0.15, 0,
         {"ActionEditCut", "ExternalNew", "SubmenuTo&ols", "Separator", "ActionEditDelete"},
         {"ActionEditCopy", "ExternalDiff"}},
        {0.5, 2,
         {"ActionEditCut", "SubmenuTo&ols", "Separator", "ActionEditDelete"},
         {"ExternalNew", "ActionEditCopy", "ExternalDiff"}},
        {0.85, 1,
         {"ActionEditCut", "SubmenuTo&ols", "ExternalNew", "Separator", "ActionEditDelete"},
         {"ActionEditCopy", "ExternalDiff"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        // Each case starts from fresh menus, because the drop changes them.
        TearDown();
        SetUp();
        tree->collapse(IndexOf(tools));
        std::unique_ptr<QMimeData> mime(CommandData(QStringLiteral("ExternalNew")));
        const QPoint at = At(IndexOf(tools), c.fraction);
        // Only enter and move are sent here, so the mark can be probed before anything changes.
        EXPECT_TRUE(Drop(tree.get(), at, mime.get(), false));
        // The mark: an outline for "into", a bar above or below.
        const QRect r = tree->visualRect(IndexOf(tools));
        const QImage shot = tree->viewport()->grab().toImage();
        // Above is probed at the row's top edge. Below is probed at bottom() + 1, because
        // QRect::bottom is top + height - 1. Into is probed one pixel inside the outline, at the
        // left edge.
        const int y = c.position == 0 ? r.top() : c.position == 1 ? r.bottom() + 1 : r.top() + 1;
        const QPoint probe(c.position == 2 ? r.left() : r.center().x(), y);
        // The grab is in device pixels, so the logical probe is scaled by the device pixel ratio.
        EXPECT_EQ(shot.pixelColor(probe * shot.devicePixelRatio()), QColor(255, 0, 0));

        Drop(tree.get(), at, mime.get());
        EXPECT_EQ(Names(&first->items), c.top);
        EXPECT_EQ(Names(tools->children), c.inside);
        // Only a drop into the submenu expands it.
        EXPECT_EQ(tree->isExpanded(IndexOf(tools)), c.position == 2);
        EXPECT_EQ(first->customised, 1);
        EXPECT_EQ(first->needsRebuild, 1);
        EXPECT_FALSE(ShowsDropMark(tree.get())) << "the drop took the mark away";
        // The model shows the new row.
        const QModelIndex parent = c.position == 2 ? IndexOf(tools) : MenuIndex(0);
        // An into drop gives Tools three children. Drops above or below give First five top-level
        // rows.
        EXPECT_EQ(tree->model()->rowCount(parent), c.position == 2 ? 3 : 5);
    }
}

TEST_F(CustomMenuEditor, PlainRowsTakeDropsAboveOrBelowAndMenuRowsNone)
{
    RCustomMenuItem *cut = first->items.At<RCustomMenuItem>(0);
    std::unique_ptr<QMimeData> mime(CommandData(QStringLiteral("ActionEditUndo")));
    // On a plain row, 0.7 of its height inserts below and 0.3 inserts above; the same command is
    // dropped twice.
    Drop(tree.get(), At(IndexOf(cut), 0.7), mime.get());
    EXPECT_EQ(Names(&first->items).mid(0, 2),
              QStringList({QStringLiteral("ActionEditCut"), QStringLiteral("ActionEditUndo")}));
    Drop(tree.get(), At(IndexOf(cut), 0.3), mime.get());
    EXPECT_EQ(Names(&first->items).mid(0, 3),
              QStringList({QStringLiteral("ActionEditUndo"), QStringLiteral("ActionEditCut"),
                           QStringLiteral("ActionEditUndo")}));

    const QStringList before = Names(&first->items);
    // Reset so that any change made by the refused drop would show.
    first->customised = 0;
    // A drop on a menu row is refused: no mark, neither menu changes and the customised flag stays
    // clear.
    EXPECT_FALSE(Drop(tree.get(), At(MenuIndex(1), 0.5), mime.get()));
    EXPECT_FALSE(ShowsDropMark(tree.get()));
    EXPECT_EQ(Names(&first->items), before);
    EXPECT_EQ(Names(&menus.At<RCustomMenu>(1)->items), QStringList({"ActionEditPaste"}));
    EXPECT_EQ(first->customised, 0);
}

TEST_F(CustomMenuEditor, CommandsFromTheListDropByTheirWhatsThisName)
{
    QStandardItemModel list;
    auto *named = new QStandardItem(QStringLiteral("Diff"));
    // The stored name comes from the WhatsThis role, not from the displayed text.
    named->setData(QStringLiteral("ExternalMy Diff"), Qt::WhatsThisRole);
    list.appendRow(named);
    list.appendRow(new QStandardItem(QStringLiteral("Nameless")));
    RCustomMenuItem *cut = first->items.At<RCustomMenuItem>(0);

    std::unique_ptr<QMimeData> mime(list.mimeData({list.index(0, 0)}));
    Drop(tree.get(), At(IndexOf(cut), 0.2), mime.get());
    auto *added = first->items.At<RCustomMenuItem>(0);
    EXPECT_EQ(added->name, QStringLiteral("ExternalMy Diff"));
    // The view shows the stored name without its External prefix.
    EXPECT_EQ(IndexOf(added).data().toString(), QStringLiteral("My Diff"));

    mime.reset(list.mimeData({list.index(1, 0)}));
    Drop(tree.get(), At(IndexOf(cut), 0.2), mime.get());
    // An item with no WhatsThis data is added with an empty name. Dropping above Cut, now at index
    // 1, places it at index 1.
    EXPECT_EQ(first->items.At<RCustomMenuItem>(1)->name, QString());
}

TEST_F(CustomMenuEditor, AnItemDraggedOutIsGoneAndASubtreeDroppedBackReturnsWhole)
{
    RCustomMenuItem *cut = first->items.At<RCustomMenuItem>(0);
    QString carried;
    // The hooks are plain functions without captures, so they reach test state through statics.
    static QString *sink;
    sink = &carried;
    RCustomMenuTree::ExecDragHook = [](QDrag *drag) {
        *sink = QString::fromUtf8(drag->mimeData()->data(RCustomMenuTree::kMimeType));
        return Qt::IgnoreAction;
    };
    // The hook ignores the drag, yet the item is still removed from the menu and marks it
    // customised and in need of a rebuild.
    DragOut(IndexOf(cut));
    EXPECT_EQ(carried, QStringLiteral("ActionEditCut"));
    EXPECT_EQ(Names(&first->items),
              QStringList({QStringLiteral("SubmenuTo&ols"), QStringLiteral("Separator"),
                           QStringLiteral("ActionEditDelete")}));
    EXPECT_EQ(first->customised, 1);
    EXPECT_EQ(first->needsRebuild, 1);
    EXPECT_EQ(tree->model()->rowCount(MenuIndex(0)), 3);

    // The submenu goes with its children and comes back below the last row
    // of the second menu.
    static RCustomMenuTree *view;
    static RCustomMenuItem *anchor;
    view = tree.get();
    RCustomMenu *second = menus.At<RCustomMenu>(1);
    anchor = second->items.At<RCustomMenuItem>(0);
    // This hook drops the carried data at 90% of the height of Second's Paste row, so it lands
    // below it, and then reports a move.
    RCustomMenuTree::ExecDragHook = [](QDrag *drag) {
        *sink = QString::fromUtf8(drag->mimeData()->data(RCustomMenuTree::kMimeType));
        const QRect r = view->visualRect(view->Model()->IndexOfItem(anchor));
        Drop(view, QPoint(r.left() + 10, r.top() + r.height() * 9 / 10), drag->mimeData());
        return Qt::MoveAction;
    };
    tree->expandAll();
    DragOut(IndexOf(tools));
    // A submenu carries its name with a +++ suffix, and its children move with it.
    EXPECT_EQ(carried, QStringLiteral("SubmenuTo&ols+++"));
    EXPECT_EQ(Names(&first->items),
              QStringList({QStringLiteral("Separator"), QStringLiteral("ActionEditDelete")}));
    ASSERT_EQ(second->items.Count, 2);
    auto *moved = second->items.At<RCustomMenuItem>(1);
    EXPECT_EQ(moved->name, QStringLiteral("SubmenuTo&ols"));
    EXPECT_EQ(Names(moved->children),
              QStringList({QStringLiteral("ActionEditCopy"), QStringLiteral("ExternalDiff")}));
    // Moved children point to the moved submenu as their parent and to the second menu as their
    // owner.
    EXPECT_EQ(moved->children->At<RCustomMenuItem>(0)->parent, moved);
    EXPECT_EQ(moved->children->At<RCustomMenuItem>(0)->owner, second);
    EXPECT_EQ(second->customised, 1);
}

TEST_F(CustomMenuEditor, NamesOutsideLatin1SurviveADragRoundTrip)
{
    RCustomMenuItem *item = Add(first, QStringLiteral("External\u65e5\u672c\u00e9"));
    // The item was added to the record directly, so the model must be refreshed to show its row.
    tree->Refresh();
    static QByteArray carried;
    RCustomMenuTree::ExecDragHook = [](QDrag *drag) {
        carried = drag->mimeData()->data(RCustomMenuTree::kMimeType);
        return Qt::IgnoreAction;
    };
    DragOut(IndexOf(item));
    // The carried bytes are fed back unchanged, so the name must survive encoding to UTF-8 and
    // decoding from it.
    std::unique_ptr<QMimeData> mime(new QMimeData);
    mime->setData(RCustomMenuTree::kMimeType, carried);
    Drop(tree.get(), At(IndexOf(first->items.At<RCustomMenuItem>(0)), 0.2), mime.get());
    EXPECT_EQ(first->items.At<RCustomMenuItem>(0)->name, QStringLiteral("External\u65e5\u672c\u00e9"));
}

TEST_F(CustomMenuEditor, ASubmenuRenamedInPlaceStoresItsTitle)
{
    const QModelIndex index = IndexOf(tools);
    // The shown title drops the Submenu prefix and the ampersand of the stored name.
    EXPECT_EQ(index.data().toString(), QStringLiteral("Tools"));
    EXPECT_TRUE(tree->model()->flags(index) & Qt::ItemIsEditable);
    tree->setCurrentIndex(index);
    tree->edit(index);
    auto *editor = tree->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("My &Tools"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The stored name gets the Submenu prefix back and keeps the ampersand, while the shown title
    // strips it.
    QCoreApplication::processEvents(); // the delegate commits queued
    EXPECT_EQ(tools->name, QStringLiteral("SubmenuMy &Tools"));
    EXPECT_EQ(index.data().toString(), QStringLiteral("My Tools"));
    EXPECT_EQ(first->customised, 1);
    EXPECT_EQ(first->needsRebuild, 1);

    // Other rows keep their kind.
    const QModelIndex cut = IndexOf(first->items.At<RCustomMenuItem>(0));
    // Plain items and menu rows are not editable, and setData on them fails without changing the
    // stored name.
    EXPECT_FALSE(tree->model()->flags(cut) & Qt::ItemIsEditable);
    EXPECT_FALSE(tree->model()->setData(cut, QStringLiteral("X"), Qt::EditRole));
    EXPECT_FALSE(tree->model()->setData(MenuIndex(0), QStringLiteral("X"), Qt::EditRole));
    EXPECT_EQ(first->items.At<RCustomMenuItem>(0)->name, QStringLiteral("ActionEditCut"));
}

TEST_F(CustomMenuEditor, RowsIndexesAndLooks)
{
    QAbstractItemModel *m = tree->model();
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Menus"));
    EXPECT_EQ(m->rowCount(QModelIndex()), 2);
    EXPECT_EQ(MenuIndex(0).data().toString(), QStringLiteral("First"));
    EXPECT_EQ(m->parent(MenuIndex(0)), QModelIndex());
    EXPECT_EQ(m->parent(IndexOf(tools)), MenuIndex(0));
    // Copy is a leaf inside Tools, and its row count of 0 is checked below.
    const QModelIndex copy = m->index(0, 0, IndexOf(tools));
    EXPECT_EQ(m->parent(copy), IndexOf(tools));
    EXPECT_EQ(m->index(1, 0, IndexOf(tools)).data().toString(), QStringLiteral("Diff"));
    // Out of range: no index.
    for (const QModelIndex &parent : {QModelIndex(), MenuIndex(0), IndexOf(tools), copy})
        for (int row : {-1, 99, 100000})
            EXPECT_FALSE(m->index(row, 0, parent).isValid());
    EXPECT_FALSE(m->index(0, 1, MenuIndex(0)).isValid());
    EXPECT_EQ(m->rowCount(copy), 0);
    // Every item has an icon, a blank one when its action has none.
    EXPECT_FALSE(m->data(IndexOf(tools), Qt::DecorationRole).value<QIcon>().isNull());
    // Separators are thin rows.
    const QModelIndex separator = m->index(2, 0, MenuIndex(0));
    EXPECT_EQ(separator.data().toString(), QStringLiteral("Separator"));
    // The separator row is drawn only 5 px high, so it is thinner than the other rows.
    EXPECT_EQ(tree->visualRect(separator).height(), 5);
    // No list: nothing shows and nothing drops.
    tree->SetMenus(nullptr);
    EXPECT_EQ(m->rowCount(QModelIndex()), 0);
}

// The built-in editor menu seen through the editor.
using CustomMenuEditorLive = mwtest::MainWindowTest;

TEST_F(CustomMenuEditorLive, AnUnchangedMenuShowsTheLiveMenuAndKeepsItAsDefault)
{
    // The live menus are recorded as defaults first, so the drag below can be checked against
    // them.
    config.SetDefaultMenus(config.CustomMenus);
    RCustomMenu *record = config.CustomMenus.At<RCustomMenu>(0);
    RCustomMenuTree tree;
    tree.SetMenus(&config.CustomMenus);
    QAbstractItemModel *m = tree.model();
    const QModelIndex menu = m->index(0, 0, QModelIndex());
    const QList<QAction *> live = w->EditorContextMenu()->actions();
    // The untouched record mirrors the live editor menu row for row; its texts are compared with
    // ampersands stripped.
    ASSERT_EQ(m->rowCount(menu), live.size());
    EXPECT_EQ(m->index(0, 0, menu).data().toString(), StripAmpersands(live.at(0)->text()));
    EXPECT_EQ(record->customised, 0);

    // Dragging the first entry out customises the menu; the default keeps it.
    RCustomMenuTree::ExecDragHook = [](QDrag *) { return Qt::IgnoreAction; };
    tree.resize(300, 600);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    const QRect r = tree.visualRect(m->index(0, 0, menu));
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    QMouseEvent move(QEvent::MouseMove, r.center() + QPoint(0, 40),
                     tree.viewport()->mapToGlobal(r.center() + QPoint(0, 40)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &move);
    // The hook is cleared as soon as the drag has run; no release follows.
    RCustomMenuTree::ExecDragHook = nullptr;
    EXPECT_EQ(record->customised, 1);
    EXPECT_EQ(record->items.Count, live.size() - 1);
    // The default list keeps the full live count while the working items lose one.
    EXPECT_EQ(record->defaultItems.Count, live.size());

    // Applied, the editor menu follows.
    w->RebuildCustomMenus(false);
    EXPECT_EQ(w->EditorContextMenu()->actions().size(), live.size() - 1);
    EXPECT_FALSE(w->EditorContextMenu()->actions().contains(live.at(0)));
}

} // namespace
