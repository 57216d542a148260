// Toolbar layouts: capturing the form's toolbars, building the user's
// toolbars, rebuilding after changes, and the toolbar's own painting.
#include "FileTestSupport.h"

#include "config/records/RToolBarInfo.h"
#include "mainwindow/customize/RToolBarLive.h"
#include "syntax/RTheme.h"
#include "RecordItemNames.h"

#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <QToolButton>
#include <cstdio>

using mwtest::MainWindowTest;
namespace live = RToolBarLive;

namespace {
class ToolbarsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        // The form's toolbars exist now, so the defaults bind to them.
        config.SetDefaultToolbars(config.Toolbars);
    }

    // Returns null when no record has that name; the deletion tests rely on that to show a record
    // has left config.Toolbars.
    RToolBarInfo *Record(const QString &name) { return config.FindToolbarByName(name); }

    // Builds a record with hasDefault 0, so no form toolbar stands behind it and only a rebuild
    // can create one; config.Toolbars keeps the pointer and the helper keeps none.
    RToolBarInfo *AddCustom(const QString &name, const QStringList &items)
    {
        auto *info = new RToolBarInfo;
        info->name = name;
        info->hasDefault = 0;
        // Only names are supplied; the action and widget pointers start null.
        for (const QString &item : items)
            info->items.push_back(RToolBarItem{item, nullptr, nullptr});
        config.Toolbars.Append(info);
        return info;
    }

    // What a toolbar shows, by object name, left to right.
    static QStringList Shown(QToolBar *bar)
    {
        QStringList names;
        // Each action reports the object name of the widget it hosts, such as a tool button, and
        // otherwise its own name, so buttons and plain actions compare in one list.
        for (QAction *a : bar->actions()) {
            QWidget *widget = RToolBar::WidgetOfAction(a);
            names << (widget ? widget->objectName() : a->objectName());
        }
        return names;
    }
};
} // namespace

TEST_F(ToolbarsTest, ABuiltInToolbarIsCapturedByObjectName)
{
    // Right after setup every record comes from the form, and the test expects 15 of them.
    ASSERT_EQ(config.Toolbars.GetCount(), 15);
    RToolBarInfo *file = Record(QStringLiteral("File"));
    ASSERT_TRUE(file);
    // The record already points at the form's toolbar before capture; capturing fills the items
    // only.
    EXPECT_EQ(file->toolbar, w->ToolBarFile);
    live::EnsureCaptured(*file);
    EXPECT_EQ(file->captured, 1);
    // Buttons are captured as widgets with a null action, while plain actions are captured by
    // action, as items 0 and 2 check below.
    EXPECT_EQ(ToolbarItemNames(*file),
              QStringList({"ButtonFileNew", "ButtonFileOpen", "ActionFileSave", "ActionFileSaveAs",
                           "ActionFileSaveAll", "ActionFileClose", "ActionFileCloseAll"}));
    EXPECT_TRUE(qobject_cast<QToolButton *>(file->items[0].widget));
    EXPECT_EQ(file->items[0].action, nullptr);
    EXPECT_EQ(file->items[2].action, w->ActionFileSave);

    // Once only: a second capture changes nothing.
    file->items.pop_back();
    live::EnsureCaptured(*file);
    EXPECT_EQ(file->items.size(), 6u);

    // A record the user never changed stores no items, is bound again by
    // its title on reading and captured anew.
    RToolBarInfo *view = Record(QStringLiteral("View"));
    live::EnsureCaptured(*view);
    // The record goes through a real temporary FILE so Write and Read are checked together.
    FILE *f = std::tmpfile();
    ASSERT_TRUE(f);
    ASSERT_EQ(view->Write(f), 0);
    std::rewind(f);
    RToolBarInfo back;
    ASSERT_EQ(back.Read(f), 0);
    std::fclose(f);
    // No pointer can survive the file, so a non-null toolbar here means Read bound the record
    // again.
    EXPECT_EQ(back.toolbar, w->ToolBarView);
    EXPECT_TRUE(back.items.empty());
    live::EnsureCaptured(back);
    EXPECT_EQ(ToolbarItemNames(back), ToolbarItemNames(*view));
}

TEST_F(ToolbarsTest, ACustomRecordBuildsItsToolbarInTheTopArea)
{
    // The names cover a plain action, a button, a new-file-type entry, an external command, an
    // unknown name, a separator and a name with a suffix that still resolves to ActionFileNew.
    RToolBarInfo *info =
        AddCustom(QStringLiteral("Mine"),
                  {"ActionFileSave", "ButtonGoBack", "New File TypeC&ode", "ExternalSay &Hi",
                   "ActionNoSuchThing", "Separator", "ActionFileNewHotkey"});
    // Passing true forces a rebuild, so the new record gets its toolbar even though nothing is
    // flagged.
    w->RebuildToolbars(true);
    auto *bar = qobject_cast<QToolBar *>(info->toolbar);
    ASSERT_TRUE(bar);
    // The object name is the record name after a fixed prefix: "Mine" gives "ToolbarCustomMine".
    EXPECT_EQ(bar->objectName(), QStringLiteral("ToolbarCustomMine"));
    EXPECT_EQ(bar->windowTitle(), QStringLiteral("Mine"));
    EXPECT_TRUE(qobject_cast<RToolBar *>(bar));
    EXPECT_EQ(bar->parent(), w);
    EXPECT_EQ(w->toolBarArea(bar), Qt::TopToolBarArea);

    // The unknown action adds nothing but stays in the record.
    const QList<QAction *> actions = bar->actions();
    // Seven items give six actions because the unknown name adds none, while the record still
    // holds all seven, as the last two checks show.
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0], w->ActionFileSave);
    // The button built for "ButtonGoBack" wraps the window's go-back action.
    auto *back = qobject_cast<QToolButton *>(RToolBar::WidgetOfAction(actions[1]));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->objectName(), QStringLiteral("ButtonGoBack"));
    EXPECT_EQ(back->defaultAction(), w->ActionEditGoBack);
    auto *newType = qobject_cast<QToolButton *>(RToolBar::WidgetOfAction(actions[2]));
    ASSERT_TRUE(newType);
    // "New File TypeC&ode" shows "Code": the prefix is dropped and the ampersand removed.
    EXPECT_EQ(newType->toolTip(), QStringLiteral("Code"));
    // Icons are compared as rendered 20x20 images; the isNull check below rules out both sides
    // being empty.
    EXPECT_EQ(newType->icon().pixmap(20, 20).toImage(),
              QIcon(QStringLiteral(":/Icons/resources/new_document_20.png"))
                  .pixmap(20, 20)
                  .toImage());
    EXPECT_FALSE(newType->icon().isNull());
    auto *external = qobject_cast<QToolButton *>(RToolBar::WidgetOfAction(actions[3]));
    ASSERT_TRUE(external);
    // The "External" prefix and the ampersand are gone from the button text.
    EXPECT_EQ(external->text(), QStringLiteral("Say Hi"));
    EXPECT_TRUE(actions[4]->isSeparator());
    EXPECT_EQ(actions[5], w->ActionFileNew);
    EXPECT_EQ(info->items.size(), 7u);
    EXPECT_EQ(info->items[4].name, QStringLiteral("ActionNoSuchThing"));

    // It takes the theme's toolbar colours with the form's toolbars.
    w->ApplyThemeColors(false);
    // After applying the theme, the custom bar's button text uses theme colour 165, as the form's
    // toolbars do.
    EXPECT_EQ(bar->palette().color(QPalette::ButtonText), RTheme::Current().GetColor(165));

    // Its command buttons dispatch through the window.
    errors.clear();
    // A click must not report an error, and the button keeps the full item name, ampersand
    // included, as its object name.
    external->click();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(external->objectName(), QStringLiteral("ExternalSay &Hi"));
}

TEST_F(ToolbarsTest, DeletedRecordsAreGoneAfterTheNextRebuild)
{
    // The same scenario runs with and without force, so a deleted record must be honoured either
    // way.
    for (bool force : {false, true}) {
        SCOPED_TRACE(force);
        RToolBarInfo *keep = AddCustom(QStringLiteral("Keep"), {"ActionFileSave"});
        RToolBarInfo *drop = AddCustom(QStringLiteral("Drop"), {"ActionFileClose"});
        // A forced build first makes sure both custom toolbars exist before one is marked deleted.
        w->RebuildToolbars(true);
        ASSERT_TRUE(w->findChild<QToolBar *>(QStringLiteral("ToolbarCustomDrop")));
        drop->deleted = 1;
        // The count is taken after the build, so exactly one record must vanish.
        const int count = config.Toolbars.GetCount();
        w->RebuildToolbars(force);
        EXPECT_FALSE(w->findChild<QToolBar *>(QStringLiteral("ToolbarCustomDrop")));
        EXPECT_EQ(config.Toolbars.GetCount(), count - 1);
        EXPECT_FALSE(Record(QStringLiteral("Drop")));
        EXPECT_EQ(Record(QStringLiteral("Keep")), keep);
        // Deleting Keep as well clears both names, so the next round can add fresh Keep and Drop
        // records without matching the old ones.
        keep->deleted = 1;
        w->RebuildToolbars(force);
        EXPECT_FALSE(w->findChild<QToolBar *>(QStringLiteral("ToolbarCustomKeep")));
    }

    // A form toolbar marked deleted is hidden, not destroyed: the window
    // keeps using it.
    RToolBarInfo *print = Record(QStringLiteral("Print"));
    ASSERT_TRUE(print);
    print->deleted = 1;
    w->RebuildToolbars(false);
    // The record leaves the list, but the widget found by name is still the same pointer the
    // window holds.
    EXPECT_FALSE(Record(QStringLiteral("Print")));
    ASSERT_EQ(w->findChild<QToolBar *>(QStringLiteral("ToolBarPrint")), w->ToolBarPrint);
    EXPECT_TRUE(w->ToolBarPrint->isHidden());
}

TEST_F(ToolbarsTest, ChangedLayoutsRefillAndResetRestoresTheDefaults)
{
    RToolBarInfo *file = Record(QStringLiteral("File"));
    RToolBarInfo *nav = Record(QStringLiteral("Navigation"));
    ASSERT_TRUE(file && nav);
    // These lists are taken before any change and stand as the defaults for every later
    // comparison.
    const QStringList fileDefault = Shown(w->ToolBarFile);
    const QStringList navDefault = Shown(w->ToolBarNavigation);
    // The same button pointer is followed through the test to show it is moved, not recreated.
    auto *goBack = w->ToolBarNavigation->findChild<QToolButton *>(QStringLiteral("ButtonGoBack"));
    ASSERT_TRUE(goBack);
    // The window is shown so the visibility checks below run on displayed toolbars.
    frame->show();

    // Move the back button to the end of File, as the editor does.
    live::SetCustomised(*nav, 1);
    // Customising records the current items as defaults, one name per shown entry.
    EXPECT_EQ(nav->defaultNames.GetCount(), navDefault.size());
    // Index 0 is the back button, which is why the navigation bar later shows navDefault.mid(1).
    live::DeleteItem(*nav, 0);
    live::SetCustomised(*file, 1);
    // Inserting at items.size() appends and is in range, unlike 99 or -1 below.
    live::InsertItem(*file, int(file->items.size()), QStringLiteral("ButtonGoBack"));
    // Indexes out of range are ignored.
    live::InsertItem(*file, 99, QStringLiteral("ActionFileSave"));
    live::InsertItem(*file, -1, QStringLiteral("ActionFileSave"));
    live::DeleteItem(*file, 99);
    live::DeleteItem(*file, -1);
    // Only the append counts: 7 default items plus 1 gives 8.
    EXPECT_EQ(file->items.size(), size_t(fileDefault.size() + 1));
    // A non-forced rebuild refills only records flagged this way, and it clears the flag, as
    // checked below.
    file->needsRebuild = nav->needsRebuild = 1;
    w->RebuildToolbars(false);
    // Queued events run before the widgets are inspected.
    QApplication::processEvents();
    EXPECT_EQ(file->needsRebuild, 0);
    EXPECT_EQ(Shown(w->ToolBarFile), fileDefault + QStringList{"ButtonGoBack"});
    EXPECT_EQ(Shown(w->ToolBarNavigation), navDefault.mid(1));
    // The same button, shown in its new place.
    EXPECT_EQ(goBack->parentWidget(), w->ToolBarFile);
    EXPECT_FALSE(goBack->isHidden());

    // And back: both reset to their built-in items.
    live::ResetToDefault(*file);
    live::ResetToDefault(*nav);
    // Reset empties the saved default names.
    EXPECT_EQ(file->defaultNames.GetCount(), 0);
    file->needsRebuild = nav->needsRebuild = 1;
    // Clearing the customised mark makes the rebuild treat both records as built-in again.
    live::SetCustomised(*file, 0);
    live::SetCustomised(*nav, 0);
    w->RebuildToolbars(false);
    QApplication::processEvents();
    EXPECT_EQ(Shown(w->ToolBarFile), fileDefault);
    EXPECT_EQ(Shown(w->ToolBarNavigation), navDefault);
    EXPECT_EQ(goBack->parentWidget(), w->ToolBarNavigation);
    EXPECT_FALSE(goBack->isHidden());

    // A button named twice stands twice: the second is a twin.
    live::InsertItem(*nav, 0, QStringLiteral("ButtonGoBack"));
    nav->needsRebuild = 1;
    w->RebuildToolbars(false);
    QApplication::processEvents();
    const QList<QAction *> navActions = w->ToolBarNavigation->actions();
    ASSERT_EQ(navActions.size(), 3);
    QWidget *first = RToolBar::WidgetOfAction(navActions[0]);
    QWidget *second = RToolBar::WidgetOfAction(navActions[1]);
    ASSERT_TRUE(first && second);
    // The two buttons are separate widgets with one object name, and both are visible.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->objectName(), second->objectName());
    EXPECT_FALSE(first->isHidden());
    EXPECT_FALSE(second->isHidden());

    // Customising after a reset takes the restored items as the defaults.
    live::SetCustomised(*file, 1);
    QStringList defaults;
    for (int i = 0; i < file->defaultNames.GetCount(); ++i)
        defaults << file->defaultNames.Get(i);
    EXPECT_EQ(defaults, fileDefault);

    // Visibility follows the live toolbar.
    live::SetVisible(*file, 0);
    EXPECT_EQ(file->visible, 0);
    EXPECT_FALSE(live::IsVisible(*file));
    live::SetVisible(*file, 1);
    EXPECT_TRUE(live::IsVisible(*file));
}

TEST_F(ToolbarsTest, TheToolbarPaintsThemeBackgroundAndGrip)
{
    RTheme &theme = RTheme::Current();
    // The original slots and flags are restored at the end so later tests see the same theme.
    const int32_t old5 = theme.GetSlot(5), old301 = theme.GetSlot(301);
    const uint32_t oldFlags = theme.flags;
    // The two colours differ, so grip pixels can be told apart from background pixels.
    theme.SetSlot(5, 0x00204060);
    theme.SetSlot(301, 0x00C0A080);
    // With the native flag off, the bar paints its own background and grip.
    SetThemeFlag(theme, RTheme::FlagNativeToolBar, false);
    const QColor background = theme.GetColor(5), grip = theme.GetColor(301);
    ASSERT_NE(background, grip);

    // Three heights exercise the rounding in the grip formula below.
    for (int h : {30, 31, 40}) {
        SCOPED_TRACE(h);
        RToolBar bar;
        bar.setOrientation(Qt::Horizontal);
        bar.resize(200, h);
        const QImage image = bar.grab().toImage();
        ASSERT_EQ(image.height(), h);
        // Integer division truncates toward zero: for h=30, y1 = 15 + (-5) = 10 and the grip
        // covers rows 10 to 19; for h=40, y1 = 20 + (-6) = 14 and it covers rows 14 to 26.
        const int y1 = h / 2 + (-h) / 6;
        for (int y = 0; y < h; ++y) {
            const bool inGrip = y >= y1 && y < y1 + h / 3;
            // Column 3 holds the grip, and columns 2 and 4 must stay background, so the grip is
            // one pixel wide.
            EXPECT_EQ(QColor(image.pixel(3, y)), inGrip ? grip : background) << "y=" << y;
            EXPECT_EQ(QColor(image.pixel(2, y)), background);
            EXPECT_EQ(QColor(image.pixel(4, y)), background);
        }
        // A point far to the right at mid-height checks that the background fills the bar.
        EXPECT_EQ(QColor(image.pixel(150, h / 2)), background);
    }

    // Native toolbars paint as a plain toolbar does.
    SetThemeFlag(theme, RTheme::FlagNativeToolBar, true);
    RToolBar own;
    QToolBar plain;
    for (QToolBar *b : {static_cast<QToolBar *>(&own), &plain})
        b->resize(200, 32);
    // With the native flag on, the bar must render pixel for pixel like a plain QToolBar of the
    // same size.
    EXPECT_EQ(own.grab().toImage(), plain.grab().toImage());

    theme.flags = oldFlags;
    theme.SetSlot(5, old5);
    theme.SetSlot(301, old301);
}

TEST_F(ToolbarsTest, RecordsLetGoOfTheWindowWhenItGoes)
{
    RToolBarInfo *file = Record(QStringLiteral("File"));
    live::EnsureCaptured(*file);
    // Capture comes first, so the pointers are non-null before the window goes.
    ASSERT_TRUE(file->toolbar && file->items[2].action);
    // The settings live on: a later theme or rebuild must not reach the
    // old window's toolbars.
    delete frame;
    // The fixture's pointers are cleared, so nothing later uses the freed window.
    frame = nullptr;
    w = nullptr;
    // The toolbar and every item pointer are null once the window is gone, while all 7 names
    // remain.
    EXPECT_EQ(file->toolbar, nullptr);
    for (const RToolBarItem &item : file->items) {
        EXPECT_EQ(item.action, nullptr);
        EXPECT_EQ(item.widget, nullptr);
    }
    EXPECT_EQ(ToolbarItemNames(*file).size(), 7);
}
