// The page's mini-map, ruler and results-grid menus, the template offset
// buttons and the debugger's bindings.
#include "PageTestSupport.h"

#include "editor/RMiniMap.h"
#include "editor/RRuler.h"
#include "editor/TFormMiniMapOptions.h"
#include "lang/interp/RBreakpoints.h"
#include "page/RResultsGrid.h"
#include "widgets/RDockHeader.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSplitter>
#include <functional>
#include <vector>

using namespace pagetest;

namespace {

// Reads the mini-map's pane from the splitter's size list at index miniMapSide; QList::value gives
// 0 for an index outside the list.
int MiniMapWidth(RScrollAreaOrvo *area)
{
    return area->SplitterMiniMap->sizes().value(area->miniMapSide);
}

} // namespace

// One drag to zero on the shared interface clears miniMapShown and collapses the mini map in both
// scroll areas of every page using that interface. The stored width is kept, so a later drag can
// bring the map back.
TEST(PageMenus, MiniMapDraggedToZeroHidesItOnEveryPageOfTheInterface)
{
    Environment env;
    auto text = MakeInterface(true, 7);
    text->miniMapShown = 1;
    text->miniMapWidth = 40;
    Page a(edittest::MakeDoc(QByteArray(4000, 'a')), std::move(text), CHARSET_ANSI);
    // b shares a's interface; c has one of its own.
    Page b(QByteArray(4000, 'b'), true);
    b.page->SetInterface(a.fi.get(), false);
    b.page->ApplyInterface(false);
    auto other = MakeInterface(true, 8);
    other->miniMapShown = 1;
    other->miniMapWidth = 40;
    Page c(edittest::MakeDoc(QByteArray(4000, 'c')), std::move(other), CHARSET_ANSI);
    a.Show();
    b.Show();
    c.Show();
    // Checked before the drag, so a zero width afterwards can only come from the splitter signal.
    ASSERT_EQ(MiniMapWidth(a.page->ScrollArea), 40);
    ASSERT_EQ(MiniMapWidth(b.page->ScrollArea), 40);

    // The container reports a drag of its splitter.
    emit a.page->ScrollArea->splitterResized(0);
    EXPECT_EQ(a.fi->miniMapShown, 0);
    // Both ScrollArea and ScrollAreaTop are checked, since each page has two scroll areas with
    // their own mini-map splitters.
    for (Page *p : {&a, &b}) {
        EXPECT_EQ(MiniMapWidth(p->page->ScrollArea), 0);
        EXPECT_EQ(MiniMapWidth(p->page->ScrollAreaTop), 0);
    }
    EXPECT_EQ(MiniMapWidth(c.page->ScrollArea), 40) << "another interface";
    EXPECT_EQ(a.fi->miniMapWidth, 40) << "the width to come back to";

    // Sent from b, not a: since the interface is shared, a drag on either page shows the map again
    // at the dragged width of 55.
    emit b.page->ScrollArea->splitterResized(55);
    EXPECT_EQ(a.fi->miniMapShown, 1);
    EXPECT_EQ(MiniMapWidth(a.page->ScrollArea), 55);
}

TEST(PageMenus, ResultsMenuChecksExactlyOnePosition)
{
    Environment env;
    Page a(edittest::Counting(256), false);
    Page b(edittest::Counting(256), false);
    a.Show();
    a.page->UpdateResultsMenu();
    ASSERT_NE(a.page->resultsMenu, nullptr);
    QMenu *position = a.page->resultsMenu->findChild<QMenu *>("MenuResultsPosition");
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->title(), QStringLiteral("Template Results P&osition"));
    // Index 0 is Bottom and 1 is Right, matching the values written to EditorSplitOrientation
    // below.
    QAction *bottom = a.page->PositionAction(0);
    QAction *right = a.page->PositionAction(1);
    EXPECT_EQ(bottom->text(), QStringLiteral("&Bottom"));
    EXPECT_EQ(right->text(), QStringLiteral("&Right"));
    // The submenu holds exactly these two actions, Bottom first.
    EXPECT_EQ(position->actions(), (QList<QAction *>{bottom, right}));
    EXPECT_TRUE(bottom->isChecked());
    EXPECT_FALSE(right->isChecked());

    // Choosing Right moves the results of every page.
    right->trigger();
    EXPECT_EQ(env.config.EditorSplitOrientation, 1) << "kept in the settings";
    for (Page *p : {&a, &b})
        EXPECT_EQ(p->page->SplitterBottom->orientation(), Qt::Horizontal);
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("RefreshEditorsInterface")));
    // The menu is updated before the checks are read. The earlier bottom and right pointers are
    // still compared, so UpdateResultsMenu must keep the same action objects.
    a.page->UpdateResultsMenu();
    EXPECT_FALSE(bottom->isChecked());
    EXPECT_TRUE(right->isChecked());

    // The grid's context menu shows the same checks.
    b.Show();
    // A context-menu request on b's grid shows the shared-style results menu, with checks that
    // follow the stored setting.
    b.page->on_GridAuto_customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(b.page->resultsMenu->isVisible());
    EXPECT_FALSE(b.page->PositionAction(0)->isChecked());
    EXPECT_TRUE(b.page->PositionAction(1)->isChecked());
    // Hidden so the open menu does not carry into the next trigger.
    b.page->resultsMenu->hide();

    // Triggering from b's menu also moves a's results back to the bottom, which is Qt::Vertical.
    b.page->PositionAction(0)->trigger();
    EXPECT_EQ(env.config.EditorSplitOrientation, 0);
    EXPECT_EQ(a.page->SplitterBottom->orientation(), Qt::Vertical);
    a.page->UpdateResultsMenu();
    EXPECT_TRUE(bottom->isChecked());
    EXPECT_FALSE(right->isChecked());
}

// A page opened after the setting is stored starts with that orientation and that check, without
// anything being triggered.
TEST(PageMenus, PagesOpenWithTheStoredResultsPosition)
{
    Environment env;
    env.config.EditorSplitOrientation = 1;
    Page p(edittest::Counting(256), false);
    p.Show();
    EXPECT_EQ(p.page->SplitterBottom->orientation(), Qt::Horizontal);
    p.page->UpdateResultsMenu();
    EXPECT_TRUE(p.page->PositionAction(1)->isChecked());
    EXPECT_FALSE(p.page->PositionAction(0)->isChecked());
}

TEST(PageMenus, RulerAndMiniMapMenus)
{
    Environment env;
    auto fi = MakeInterface(true);
    fi->miniMapShown = 1;
    Page p(edittest::MakeDoc(QByteArray(2000, 'x')), std::move(fi), CHARSET_ANSI);
    p.Show();
    // A ruler context-menu request is forwarded to the host as "EditorContextMenu 2".
    emit p.page->ScrollArea->Ruler->customContextMenuRequested(QPoint(3, 4));
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("EditorContextMenu 2")));

    // The options dialog is created lazily, on the first mini-map context-menu request.
    EXPECT_EQ(p.page->miniMapOptions, nullptr);
    emit p.page->ScrollArea->MiniMap->customContextMenuRequested(QPoint(2, 2));
    TFormMiniMapOptions *options = p.page->miniMapOptions;
    ASSERT_NE(options, nullptr);
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(options->settings, p.fi.get());
    // Later requests return the same dialog, bound to this page's interface settings.
    EXPECT_EQ(p.page->CreateMiniMapOptions(), options) << "one dialog per page";
    // Cleared so the refresh found below can only come from miniMapUpdated.
    env.host.calls.clear();
    emit options->miniMapUpdated();
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("RefreshEditorsInterface")));
    options->hide();

    // The structure under the mouse in a view is marked in its own mini map.
    emit p.View()->OnHighlightStructChanged(10, 20);
    EXPECT_EQ(p.page->ScrollArea->MiniMap->structStart, 10);
    EXPECT_EQ(p.page->ScrollArea->MiniMap->structEnd, 20);
    // Only the view's own mini map is marked; ScrollAreaTop's stays at -1, meaning no structure.
    EXPECT_EQ(p.page->ScrollAreaTop->MiniMap->structStart, -1);
}

TEST(PageMenus, OffsetButtonsRunTheWindowCommandsOnThisPage)
{
    Environment env;
    Page p(edittest::Counting(256), false);
    emit p.page->DockHeader->changeOffsetClicked();
    emit p.page->DockHeader->clearOffsetClicked();
    // The dock header's buttons first make this page the host's current one, then run the two
    // window commands in order. The filter keeps only calls whose names contain "Offset".
    EXPECT_EQ(env.host.current, p.page.get());
    EXPECT_EQ(env.host.calls.filter(QStringLiteral("Offset")),
              (QStringList{QStringLiteral("ChangeTemplateOffset"),
                           QStringLiteral("ClearTemplateOffset")}));
    p.page->templateOffset = 16;
    p.page->templateSecondValue = 32;
    p.page->templateOffsetText = QStringLiteral("10h");
    p.page->templateSecondText = QStringLiteral("20h");
    // ClearTemplateOffset resets both numeric values to 0 and empties both texts.
    p.page->ClearTemplateOffset();
    EXPECT_EQ(p.page->templateOffset, 0);
    EXPECT_EQ(p.page->templateSecondValue, 0);
    EXPECT_TRUE(p.page->templateOffsetText.isEmpty());
    EXPECT_TRUE(p.page->templateSecondText.isEmpty());
}

TEST(PageMenus, DebugLineMovesTheCaretOnlyForALine)
{
    Environment env;
    Page p("line0\nline1\nline2\nline3\n", true);
    p.Show();
    p.page->SetCursorPosition(3, RNavReason::Plain);
    // -1 means no debug line: the caret at 3 stays where it is.
    p.page->SetDebugLine(-1);
    EXPECT_EQ(p.page->GetCursorPosition(), 3);
    EXPECT_EQ(p.View()->debugLine, -1);
    p.page->SetDebugLine(2);
    EXPECT_EQ(p.page->GetCursorPosition(), 12);
    EXPECT_EQ(p.page->GetSelectionSize(), 0);
    for (REditOrvo *v : {p.page->MainView(), p.page->SplitView()})
        EXPECT_EQ(v->debugLine, 2);
    // Clearing the line again does not move the caret back.
    p.page->SetDebugLine(-1);
    EXPECT_EQ(p.page->GetCursorPosition(), 12);
}

TEST(PageMenus, BreakpointListFollowsEditsOnce)
{
    Environment env;
    RBreakpointList list;
    list.AddLine(2);
    auto doc = edittest::MakeDoc("a\nb\nc\nd\n");
    RFile *shared = doc.get();
    Page a(std::move(doc), MakeInterface(true), CHARSET_ANSI);
    // A second page of the same document.
    auto second = std::make_unique<TFormEdit>();
    second->SetFile(shared);
    second->SetInterface(a.fi.get(), false);
    second->ApplyInterface(false);
    shared->AddView(second.get());
    second->BindDocument();

    a.page->SetBreakpointList(&list);
    second->SetBreakpointList(&list);
    for (REditOrvo *v : {a.page->MainView(), a.page->SplitView(), second->MainView()})
        EXPECT_EQ(v->breakpoints, &list);
    EXPECT_EQ(list.GetPosition(0), 4);

    // Both pages hear of the edit; the breakpoint moves one line.
    shared->InsertBytes(0, 2, "x\n", 0, 1);
    EXPECT_EQ(list.GetLine(0), 3);
    EXPECT_EQ(list.GetPosition(0), 6);

    // The page whose lines the list follows goes: the list lets go of them.
    second.reset();
    EXPECT_EQ(list.lineIndex, nullptr);
    // Attaching again to a rebinds the list to a's line index; attaching nullptr unbinds it and
    // clears the view's pointer.
    a.page->SetBreakpointList(&list);
    EXPECT_EQ(list.lineIndex, a.page->GetLineIndex());
    a.page->SetBreakpointList(nullptr);
    EXPECT_EQ(list.lineIndex, nullptr);
    EXPECT_EQ(a.View()->breakpoints, nullptr);
}

TEST(PageMenus, BreakpointLinesFollowEveryKindOfEdit)
{
    struct Case
    {
        const char *what;
        std::vector<Rint64> lines;
        std::function<void(RFile *)> edit;
        std::vector<Rint64> linesAfter;
    };
    const Case cases[] = {
        // A line kept from a stored record of a longer version of the file
        // does not keep the others from following.
        {"insert before, a line past the end", {3, 40},
         [](RFile *d) { d->InsertBytes(0, 2, "x\n", 0, 1); }, {4, 40}},
        // Overwriting a line feed joins two lines: the breakpoint keeps to
        // its bytes, one line up.
        {"overwritten line feed", {3}, [](RFile *d) { d->OverwriteBytes(1, 1, "y", 0, 1); }, {2}},
    };
    for (const Case &c : cases) {
        Environment env;
        RBreakpointList list;
        for (Rint64 line : c.lines)
            list.AddLine(line);
        Page p("a\nb\nc\nd\ne\n", true);
        p.page->SetBreakpointList(&list);
        // Cleared so RefreshBreakpoints can only come from the edit.
        env.host.calls.clear();
        c.edit(p.doc.get());
        std::vector<Rint64> lines;
        for (int i = 0; i < list.GetCount(); ++i)
            lines.push_back(list.GetLine(i));
        EXPECT_EQ(lines, c.linesAfter) << c.what;
        EXPECT_TRUE(env.host.calls.contains(QStringLiteral("RefreshBreakpoints"))) << c.what;
        p.page->SetBreakpointList(nullptr);
    }
}

TEST(PageMenus, BreakpointFlags)
{
    Environment env;
    RBreakpointList list;
    list.AddLine(0);
    Page p("a\nb\n", true);
    // The disabled flag is set on the page before any list is attached; attaching the list copies
    // it into list.disabled.
    p.page->SetBreakpointsDisabled(true);
    p.page->SetBreakpointList(&list);
    EXPECT_EQ(list.disabled, 1) << "the list takes over the view's flag";
    EXPECT_TRUE(p.page->AreBreakpointsDisabled());
    // While a list is attached, toggling the flag writes to the list.
    p.page->SetBreakpointsDisabled(false);
    EXPECT_EQ(list.disabled, 0);
    EXPECT_FALSE(p.page->AreBreakpointsDisabled());
    // Turning debugging off clears debugEnabled in both views, and each view's own
    // breakpointsDisabled stays 0.
    p.page->SetDebugEnabled(false);
    for (REditOrvo *v : {p.page->MainView(), p.page->SplitView()}) {
        EXPECT_EQ(v->debugEnabled, 0);
        EXPECT_EQ(v->breakpointsDisabled, 0);
    }
    p.page->SetBreakpointList(nullptr);
}
