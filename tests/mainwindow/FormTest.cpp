// The designer form of the main window: every object under its name and
// class, the state right after the build, and the joining of the slots.
#include "FormNameTable.h"
#include "MainWindowTestSupport.h"
#include "mainwindow/RToolBar.h"
#include "ui_TFormOrvoEd.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QMainWindow>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>

namespace {
// A bare window with only the form built on it.
struct BareForm : Ui::FormOrvoEd
{
    QMainWindow window;
    BareForm()
    {
        InitMainWindowResources();
        setupUi(&window);
    }
};

QList<QAction *> RealActions(QMenu *menu)
{
    QList<QAction *> list;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            list << a;
    return list;
}
} // namespace

TEST(MainForm, NameTableFindsEveryObjectOnceWithItsClass)
{
    BareForm f;
    EXPECT_EQ(f.window.objectName(), QStringLiteral("FormOrvoEd"));
    int actions = 0;
    for (const RFormName &entry : kFormNames) {
        const QString name = QString::fromLatin1(entry.name);
        const QList<QObject *> found = f.window.findChildren<QObject *>(name);
        ASSERT_EQ(found.size(), 1) << entry.name;
        EXPECT_TRUE(found.first()->inherits(entry.className)) << entry.name << " is not a "
                                                             << entry.className;
        actions += qstrcmp(entry.className, "QAction") == 0;
    }
    EXPECT_EQ(actions, 474);
    EXPECT_EQ(f.window.findChildren<QMenu *>(QString(), Qt::FindChildrenRecursively).size(), 65);
    EXPECT_EQ(f.window.findChildren<RToolBar *>().size(), 15);
    EXPECT_EQ(f.window.findChildren<QDockWidget *>().size(), 19);
    EXPECT_EQ(f.window.iconSize(), QSize(20, 20));
    EXPECT_EQ(f.window.size(), QSize(982, 640));
    // Two exceptions to "a submenu belongs to the menu that shows it".
    EXPECT_EQ(f.MenuViewHighlightAuto->parent(), f.MenuView);
    EXPECT_EQ(f.MenuViewThemeOlder->parent(), f.MenuView);
    EXPECT_TRUE(f.MenuHighlight->actions().contains(f.MenuViewHighlightAuto->menuAction()));
}

TEST(MainForm, AfterTheBuildNothingIsCheckedAndOnlyThePlaceholdersAreDisabled)
{
    BareForm f;
    QStringList disabled;
    int checkable = 0, icons = 0;
    for (QAction *a : f.window.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (a->objectName().isEmpty() || !a->objectName().startsWith(QLatin1String("Action")))
            continue;
        EXPECT_FALSE(a->isChecked()) << a->objectName().toStdString();
        if (!a->isEnabled())
            disabled << a->objectName();
        checkable += a->isCheckable();
        icons += !a->icon().isNull();
    }
    disabled.sort();
    EXPECT_EQ(disabled, QStringList({QStringLiteral("ActionOpenRecentNone"),
                                     QStringLiteral("ActionOpenRecentProjectNone"),
                                     QStringLiteral("ActionViewSyntaxAllNone"),
                                     QStringLiteral("ActionViewSyntaxTemplateNone")}));
    EXPECT_EQ(checkable, 168);
    EXPECT_EQ(icons, 230) << "every listed icon is a resource of the program";

    EXPECT_TRUE(f.MenuFileNew->actions().isEmpty());
    EXPECT_EQ(RealActions(f.MenuOpenRecent), QList<QAction *>{f.ActionOpenRecentNone});
    EXPECT_TRUE(f.ToolBarRun->actions().isEmpty());
    EXPECT_TRUE(f.window.toolBarBreak(f.ToolBarScripts));
    EXPECT_FALSE(f.window.toolBarBreak(f.ToolBarTemplates));
    // The bar's thirteen menus in their order.
    QStringList bar;
    for (QAction *a : f.menubar->actions())
        bar << a->menu()->objectName();
    EXPECT_EQ(bar, QStringList({"MenuFile", "MenuEdit", "MenuSelect", "MenuFind", "MenuView",
                                "MenuFormat", "MenuScripts", "MenuTemplates", "MenuDebug",
                                "MenuProjects", "MenuTools", "MenuWindow", "MenuHelp"}));
    // Separators stay where the run-time entries are placed.
    const QList<QAction *> charset = f.MenuCharacterSet->actions();
    ASSERT_GE(charset.size(), 2);
    EXPECT_TRUE(charset[0]->isSeparator() && charset[1]->isSeparator());
    EXPECT_EQ(f.ActionToolsCompareNextDifference->statusTip(),
              QStringLiteral("(Compare Results Table)"));
    EXPECT_EQ(f.ActionCustomizeToolBar->statusTip(), QStringLiteral("1"));
}

// Alt and a letter opens one menu of the bar: no two titles share the
// letter, so Tools is reached by its own key, not after Format.
TEST(MainForm, EveryMenuOfTheBarHasItsOwnAltKey)
{
    BareForm f;
    QMap<QKeySequence, QString> owner;
    QStringList clashes;
    for (QAction *a : f.menubar->actions()) {
        const QKeySequence key = QKeySequence::mnemonic(a->text());
        ASSERT_FALSE(key.isEmpty()) << a->text().toStdString();
        if (owner.contains(key))
            clashes << owner.value(key) + QStringLiteral(" and ") + a->text();
        owner.insert(key, a->text());
    }
    EXPECT_EQ(clashes.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(f.MenuTools->title(), QStringLiteral("Too&ls"));
}

TEST(MainForm, AWindowThatHasANameKeepsIt)
{
    QMainWindow window;
    window.setObjectName(QStringLiteral("Mine"));
    Ui::FormOrvoEd form;
    form.setupUi(&window);
    EXPECT_EQ(window.objectName(), QStringLiteral("Mine"));
}

TEST(MainForm, EachActionSlotIsJoinedOnceAndRunsOncePerTrigger)
{
    mwtest::Frame f;
    TFormOrvoEd *w = f.main;
    // Joined by name exactly once: the connection can be undone once only.
    for (QAction *a : {w->ActionFileExit, w->ActionWindowsResetDocks, w->ActionFloatingAllowDocking,
                       w->ActionViewFloatingAll, w->ActionFileRestartAsAdmin}) {
        const QByteArray slot = "1on_" + a->objectName().toLatin1() + "_triggered(bool)";
        EXPECT_TRUE(QObject::disconnect(a, SIGNAL(triggered(bool)), w, slot.constData()))
            << a->objectName().toStdString();
        EXPECT_FALSE(QObject::disconnect(a, SIGNAL(triggered(bool)), w, slot.constData()));
    }
    // The menu's slot is joined to its aboutToShow.
    EXPECT_TRUE(QObject::disconnect(w->MenuViewFloatingTabs, SIGNAL(aboutToShow()), w,
                                    SLOT(on_MenuViewFloatingTabs_aboutToShow())));

    // Insert toggles the mode: one trigger, one toggle.
    const int before = w->GetInsertMode(false);
    w->ActionEditInsert->trigger();
    EXPECT_EQ(w->GetInsertMode(false), before ? 0 : 1);
    w->ActionEditInsert->trigger();
    EXPECT_EQ(w->GetInsertMode(false), before);
}
