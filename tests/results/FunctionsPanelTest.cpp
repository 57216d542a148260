// The Functions panel: the tree the first paint fills, inserting a name at
// the page's caret in the page's character set, help and the context menu.
#include "../page/PageTestSupport.h"

#include "document/RUndoLog.h"
#include "lang/builtins/RBuiltinTable.h"
#include "results/TFormFunctions.h"
#include "widgets/RDialogFrame.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Searches only the direct children by their column 0 text and returns nullptr when none matches.
QTreeWidgetItem *Child(QTreeWidgetItem *group, const QString &name)
{
    for (int i = 0; i < group->childCount(); ++i)
        if (group->child(i)->text(0) == name)
            return group->child(i);
    return nullptr;
}

// Searches the top-level rows by their column 0 text and returns nullptr when none matches.
QTreeWidgetItem *Group(TFormFunctions &panel, const QString &name)
{
    for (int i = 0; i < panel.TreeFunctions->topLevelItemCount(); ++i)
        if (panel.TreeFunctions->topLevelItem(i)->text(0) == name)
            return panel.TreeFunctions->topLevelItem(i);
    return nullptr;
}

// Double-clicks a function row as a user would: the group opened, the row
// scrolled into view.
void DoubleClick(TFormFunctions &panel, QTreeWidgetItem *item)
{
    // The item must be a function row, because its parent group is opened so that the row has a
    // visible rectangle.
    item->parent()->setExpanded(true);
    panel.TreeFunctions->scrollToItem(item);
    QApplication::processEvents();
    // The rectangle is in viewport coordinates, which is why both mouse events are sent to the
    // viewport.
    const QPoint at = panel.TreeFunctions->visualItemRect(item).center();
    // A user's double click: a click, then the second press that the
    // system reports as the double click.
    QTest::mouseClick(panel.TreeFunctions->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(panel.TreeFunctions->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QApplication::processEvents();
}

TEST(FunctionsPanel, TheFirstPaintFillsSixGroupsFromTheTable)
{
    TFormFunctions panel;
    // The tree is empty until the panel first paints.
    EXPECT_EQ(panel.TreeFunctions->topLevelItemCount(), 0) << "nothing before it paints";
    panel.resize(261, 295);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    // Events are processed so that the first paint runs and fills the tree.
    QApplication::processEvents();
    ASSERT_EQ(panel.TreeFunctions->topLevelItemCount(), 6);
    const QStringList groups = {QStringLiteral("Interface"), QStringLiteral("I/O"),
                                QStringLiteral("Math"),      QStringLiteral("String"),
                                QStringLiteral("Tools"),     QStringLiteral("All")};
    // Counts the table rows for each category 0 to 4; rows outside that range appear only under
    // "All".
    int perCategory[5] = {};
    for (const RBuiltinFunction &f : BuiltinFunctions)
        if (f.Category >= 0 && f.Category < 5)
            ++perCategory[f.Category];
    for (int i = 0; i < 6; ++i) {
        QTreeWidgetItem *g = panel.TreeFunctions->topLevelItem(i);
        EXPECT_EQ(g->text(0), groups[i]);
        // Groups 0 to 4 follow the category numbers, so the group order must match the categories.
        EXPECT_EQ(g->childCount(), i < 5 ? perCategory[i] : BUILTIN_FUNCTION_COUNT) << i;
    }
    // Table order, under "All" every row.
    QTreeWidgetItem *all = panel.TreeFunctions->topLevelItem(5);
    // The "All" group lists every table row in table order.
    for (int i = 0; i < BUILTIN_FUNCTION_COUNT; ++i)
        ASSERT_EQ(all->child(i)->text(0), QLatin1String(BuiltinFunctions[i].Name)) << i;
    EXPECT_TRUE(Child(Group(panel, QStringLiteral("Math")), QStringLiteral("Abs")));
    EXPECT_TRUE(panel.TreeFunctions->isHeaderHidden());
    // Filled once: a second paint adds nothing.
    panel.update();
    QApplication::processEvents();
    EXPECT_EQ(panel.TreeFunctions->topLevelItemCount(), 6);
    EXPECT_EQ(all->childCount(), BUILTIN_FUNCTION_COUNT);
}

// "Abs(" goes in at the caret in the page's own character set and endian,
// as one undo step named for the command.
TEST(FunctionsPanel, DoubleClickInsertsTheNameAtTheCaret)
{
    struct Case
    {
        int charSet;
        QByteArray before;
        qint64 caret;
        QByteArray after;
    };
    // ANSI: the caret sits at offset 4, before ';', so "Abs(" goes there. Unicode: the bytes are
    // two-byte little-endian units, caret 2 is the byte offset of ';', and the 8 inserted bytes
    // make a total of 12.
    const Case cases[] = {
        {CHARSET_ANSI, "x = ;", 4, "x = Abs(;"},
        {CHARSET_UNICODE, QByteArray("x\0;\0", 4), 2, QByteArray("x\0A\0b\0s\0(\0;\0", 12)},
    };
    for (const Case &c : cases) {
        pagetest::Environment env;
        pagetest::Page p(c.before, true, c.charSet);
        // The undo log is created first so that the insert's single undo step can be counted.
        p.doc->EnsureUndoLog();
        // The panel writes into the host's current page.
        env.host.current = p.page.get();
        p.page->SetCursorPosition(c.caret, RNavReason::None);
        TFormFunctions panel;
        panel.resize(261, 295);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        QApplication::processEvents();
        QTreeWidgetItem *abs = Child(Group(panel, QStringLiteral("Math")), QStringLiteral("Abs"));
        ASSERT_TRUE(abs);
        const int steps = p.doc->UndoLog()->UndoCount();
        // The spy shows that the click pair became exactly one activation.
        QSignalSpy activated(panel.TreeFunctions, &QTreeWidget::itemActivated);
        DoubleClick(panel, abs);
        EXPECT_EQ(activated.count(), 1);
        EXPECT_EQ(pagetest::ReadAll(p.doc.get()), c.after) << c.charSet;
        EXPECT_EQ(p.doc->UndoLog()->UndoCount(), steps + 1);
        EXPECT_EQ(RUndoLog::GetOperationName(p.doc->UndoLog()->CurrentUndoKind()),
                  QStringLiteral("Insert Function"));
        // A category row writes nothing.
        panel.InsertFunction(abs->parent());
        EXPECT_EQ(pagetest::ReadAll(p.doc.get()), c.after);
    }
}

TEST(FunctionsPanel, WithoutAPageNothingIsWritten)
{
    pagetest::Environment env;
    pagetest::Page p("abc", true);
    // With no current page, the insert has nowhere to write.
    env.host.current = nullptr;
    TFormFunctions panel;
    // Fills the tree without painting, since the panel is never shown.
    panel.EnsureFilled();
    panel.InsertFunction(Child(Group(panel, QStringLiteral("Math")), QStringLiteral("Abs")));
    EXPECT_EQ(pagetest::ReadAll(p.doc.get()), QByteArray("abc"));
}

TEST(FunctionsPanel, HelpAndTheContextMenuFollowTheCurrentRow)
{
    // A static for the captureless hook, cleared in case this test runs again.
    static QStringList asked;
    asked.clear();
    SetHelpTopicHook([](const char *topic, const char *) { asked << QString::fromUtf8(topic); });
    TFormFunctions panel;
    panel.resize(261, 295);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QApplication::processEvents();
    QTreeWidgetItem *math = Group(panel, QStringLiteral("Math"));
    QTreeWidgetItem *abs = Child(math, QStringLiteral("Abs"));
    ASSERT_TRUE(abs);
    // ShowFunctionHelp returns 1 for a function row and 0 for a category row, and only the
    // function asks for a topic.
    EXPECT_EQ(panel.ShowFunctionHelp(abs), 1);
    EXPECT_EQ(panel.ShowFunctionHelp(math), 0);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Abs")});

    // Help on the focused tree opens the current function's entry.
    panel.TreeFunctions->setCurrentItem(abs);
    panel.TreeFunctions->setFocus();
    QApplication::processEvents();
    // The focus may not be granted on some display setups, so the check runs only when the focus
    // was taken.
    if (panel.TreeFunctions->hasFocus()) {
        EXPECT_EQ(panel.ShowHelpIfFocused(), 1);
    }
    panel.TreeFunctions->clearFocus();
    EXPECT_EQ(panel.ShowHelpIfFocused(), 0);

    // A category hides the function entries, a function shows them.
    panel.TreeFunctions->setCurrentItem(math);
    // Emitting the signal directly runs the panel's menu slot, which sets the actions' visibility
    // from the current item.
    emit panel.TreeFunctions->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(panel.ActionInsertFunction->isVisible());
    EXPECT_FALSE(panel.ActionFunctionHelp->isVisible());
    // The menu is hidden before the next request so that the second check sees a fresh popup.
    panel.ContextMenu()->hide();
    panel.TreeFunctions->setCurrentItem(abs);
    emit panel.TreeFunctions->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(panel.ActionInsertFunction->isVisible());
    EXPECT_TRUE(panel.ActionFunctionHelp->isVisible());
    panel.ContextMenu()->hide();
    // The hook is removed so that later tests do not write to the static list.
    SetHelpTopicHook(nullptr);
}

} // namespace
