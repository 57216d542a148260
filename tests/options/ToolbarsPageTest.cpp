// The Toolbars and Menus pages: user toolbars made, renamed and deleted in
// the working list, the page resets, and menus reaching the window only on
// OK.
#include "OptionsTestSupport.h"

#include "config/records/RCustomMenu.h"
#include "config/records/RToolBarInfo.h"
#include "mainwindow/customize/RToolBarLive.h"
#include "RecordItemNames.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>

namespace {

using optest::OptionsTest;

class ToolbarsPageTest : public OptionsTest
{
protected:
    // Names queued for the toolbar name question, one per question; static because the name lambda
    // captures nothing.
    static inline QStringList names;

    // Starts from the default toolbars and menus, so built-in rows exist and every test begins
    // alike.
    void SetUp() override
    {
        OptionsTest::SetUp();
        config.SetDefaultToolbars(config.Toolbars);
        config.SetDefaultMenus(config.CustomMenus);
        names.clear();
        // A queued answer per question; none left: cancelled.
        TFormOptions::ToolbarNameHook = [](const QString &, QString &name) {
            if (names.isEmpty())
                return false;
            name = names.takeFirst();
            return true;
        };
    }
    void TearDown() override
    {
        TFormOptions::ToolbarNameHook = nullptr;
        OptionsTest::TearDown();
    }

    // The texts in column 0 of the toolbar tree, in model row order, which is what the page shows.
    static QStringList Shown(TFormOptions *d)
    {
        QStringList rows;
        QAbstractItemModel *m = d->TreeToolbars->model();
        for (int i = 0; i < m->rowCount(); ++i)
            rows << m->index(i, 0).data().toString();
        return rows;
    }
    static void SelectRow(TFormOptions *d, int row)
    {
        // An invalid index here leaves no row current, which the test uses for "no row selected".
        d->TreeToolbars->setCurrentIndex(d->TreeToolbars->model()->index(row, 0));
    }
};

TEST_F(ToolbarsPageTest, NewDeleteAndRenameKeepNamesApart)
{
    // Trace: of three New clicks, the empty name and the first built-in's name are refused with a
    // box each, and only "Mine" adds a row, at index builtIns, which becomes current.
    Run(24, [&](TFormOptions *d) {
        const int builtIns = d->WorkToolbars.Count;
        ASSERT_GT(builtIns, 0);
        const QString first = d->WorkToolbars.At<RToolBarInfo>(0)->name;

        names << QString() << first << QStringLiteral("Mine");
        d->ButtonToolbarNew->click();
        d->ButtonToolbarNew->click();
        d->ButtonToolbarNew->click();
        ASSERT_EQ(boxes.size(), 2);
        EXPECT_EQ(boxes[0], QStringLiteral("Invalid toolbar name."));
        EXPECT_EQ(boxes[1], QStringLiteral("Toolbar could not be created. Another toolbar with "
                                           "the name '") +
                                first + QStringLiteral("' already exists."));
        EXPECT_EQ(Shown(d).last(), QStringLiteral("Mine"));
        EXPECT_EQ(d->TreeToolbars->currentIndex().row(), builtIns);

        // Built-ins refuse; no row asks for one.
        boxes.clear();
        SelectRow(d, 0);
        d->ButtonToolbarDelete->click();
        d->ButtonToolbarRename->click();
        d->TreeToolbars->setCurrentIndex(QModelIndex());
        d->ButtonToolbarDelete->click();
        d->ButtonToolbarRename->click();
        EXPECT_EQ(boxes, (QStringList{"Cannot delete a built-in toolbar.",
                                      "Cannot rename a built-in toolbar.",
                                      "Please select a valid toolbar.",
                                      "Please select a valid toolbar."}));

        // Renames: to its own name and to the empty text are taken.
        boxes.clear();
        SelectRow(d, builtIns);
        // Queued for four renames: to its own name, to empty, back to "Mine", then to the first
        // built-in's name, the only one refused.
        names << QStringLiteral("Mine") << QString() << QStringLiteral("Mine");
        d->ButtonToolbarRename->click();
        d->ButtonToolbarRename->click();
        EXPECT_EQ(d->WorkToolbars.At<RToolBarInfo>(builtIns)->name, QString());
        d->ButtonToolbarRename->click();
        names << first;
        d->ButtonToolbarRename->click();
        EXPECT_EQ(boxes, (QStringList{QStringLiteral("Toolbar could not be renamed. Another "
                                                     "toolbar with the name '") +
                                      first + QStringLiteral("' already exists.")}));

        // A deleted name is free again; the deleted row shows before the new one.
        SelectRow(d, builtIns);
        d->ButtonToolbarDelete->click();
        EXPECT_EQ(Shown(d).size(), builtIns);
        names << QStringLiteral("Mine");
        d->ButtonToolbarNew->click();
        EXPECT_EQ(Shown(d).size(), builtIns + 2);
        EXPECT_EQ(d->WorkToolbars.At<RToolBarInfo>(builtIns)->deleted, 1);
        d->ButtonOk->click();
    });
    // OK destroyed the deleted record and kept the new one.
    QStringList stored;
    for (int i = 0; i < config.Toolbars.Count; ++i)
        stored << config.Toolbars.At<RToolBarInfo>(i)->name;
    EXPECT_EQ(stored.count(QStringLiteral("Mine")), 1);
    for (int i = 0; i < config.Toolbars.Count; ++i)
        EXPECT_EQ(config.Toolbars.At<RToolBarInfo>(i)->deleted, 0);
}

TEST_F(ToolbarsPageTest, ResetDropsUserToolbarsAndRestoresChangedOnes)
{
    Run(24, [&](TFormOptions *d) {
        names << QStringLiteral("Mine");
        d->ButtonToolbarNew->click();
        RToolBarInfo *changed = d->WorkToolbars.At<RToolBarInfo>(0);
        RToolBarInfo *kept = d->WorkToolbars.At<RToolBarInfo>(1);
        // Called before reading item names, so "before" holds the toolbar's items as reset must
        // restore them.
        RToolBarLive::EnsureCaptured(*changed);
        const QStringList before = ToolbarItemNames(*changed);
        const QStringList keptBefore = ToolbarItemNames(*kept);
        RToolBarLive::SetCustomised(*changed, 1);
        RToolBarLive::InsertItem(*changed, 0, QStringLiteral("ActionEditCopy"));
        ASSERT_NE(ToolbarItemNames(*changed), before);

        // Restores the changed built-in toolbar and flags it for rebuild, leaves the untouched one
        // unflagged, and marks the user toolbar deleted so it drops from the tree.
        d->ResetPage(24);
        EXPECT_EQ(ToolbarItemNames(*changed), before);
        EXPECT_EQ(changed->customised, 0);
        EXPECT_EQ(changed->needsRebuild, 1);
        EXPECT_EQ(ToolbarItemNames(*kept), keptBefore);
        EXPECT_EQ(kept->needsRebuild, 0);
        EXPECT_EQ(d->WorkToolbars.At<RToolBarInfo>(d->WorkToolbars.Count - 1)->deleted, 1);
        EXPECT_FALSE(Shown(d).contains(QStringLiteral("Mine")));
    });
}

TEST_F(ToolbarsPageTest, MenusReachTheWindowOnlyOnOk)
{
    // The object name is the item name a menu entry refers to, and w is the parent, so the action
    // is found among the window's commands.
    auto *extra = new QAction(QStringLiteral("Extra Command"), w);
    extra->setObjectName(QStringLiteral("ActionEditExtraCommand"));
    w->RebuildCustomMenus(true);
    QMenu *menu = w->EditorContextMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> before = menu->actions();
    // Does to menu 0 of the working list what a drag would: marks it customised, inserts the extra
    // command first and flags the menu for rebuild.
    auto dragIn = [](TFormOptions *d) {
        RCustomMenu *m = d->WorkMenus.At<RCustomMenu>(0);
        m->SetCustomised(1);
        m->NewItem(0, QStringLiteral("ActionEditExtraCommand"), nullptr);
        m->needsRebuild = 1;
    };
    // Without OK the window's menu and the stored menus stay as they were.
    Run(25, [&](TFormOptions *d) { dragIn(d); });
    EXPECT_EQ(menu->actions(), before);
    EXPECT_FALSE(MenuItemNames(config.CustomMenus.At<RCustomMenu>(0)->items)
                     .contains(QStringLiteral("ActionEditExtraCommand")));

    Run(25, [&](TFormOptions *d) {
        dragIn(d);
        d->ButtonOk->click();
    });
    EXPECT_TRUE(menu->actions().contains(extra));

    // The page reset brings the built-in items back, after OK in the window too.
    Run(25, [&](TFormOptions *d) {
        d->ResetPage(25);
        RCustomMenu *m = d->WorkMenus.At<RCustomMenu>(0);
        EXPECT_EQ(m->customised, 0);
        EXPECT_EQ(m->needsRebuild, 1);
        d->ButtonOk->click();
    });
    EXPECT_FALSE(menu->actions().contains(extra));
    delete extra;
}

} // namespace
