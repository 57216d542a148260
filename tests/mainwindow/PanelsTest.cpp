// The View menu's panel commands: the groups remember their front panel
// and follow their first panel, single toggles, clearing every clipboard
// and the template results of the current page.
#include "FileTestSupport.h"

#include "document/RClipboard.h"
#include "editor/RMiniMap.h"
#include "editor/REditOrvo.h"
#include "editor/TFormVisualize.h"
#include "widgets/RDockHeader.h"
#include "widgets/RSplitter.h"

#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>
#include <QSplitterHandle>

using mwtest::MainWindowTest;

namespace {

class PanelsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        config.ShowStartupAllClosed = 0;
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        SetNoWarningsMode(true);
        w->CloseAllFiles(false, false);
        MainWindowTest::TearDown();
    }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    QList<QDockWidget *> Inspectors() const
    {
        return {w->DockInspector, w->DockVariables, w->DockVisualize, w->DockBookmarks,
                w->DockFunctions, w->DockWatches,   w->DockCallStack, w->DockBreakpoints};
    }
};

// Hiding the inspector group with Bookmarks in front and showing it again
// brings Bookmarks back to the front.
TEST_F(PanelsTest, InspectorGroupComesBackWithItsFrontPanel)
{
    for (QDockWidget *d : Inspectors())
        ASSERT_TRUE(d->isVisible()) << d->objectName().toStdString();
    w->DockBookmarks->raise();
    Settle();
    QDockWidget *front = nullptr;
    const QList<QDockWidget *> others = w->GetTabifiedPanels(w->DockInspector, &front);
    EXPECT_EQ(front, w->DockBookmarks);
    EXPECT_EQ(others.size(), 7);
    EXPECT_FALSE(others.contains(w->DockInspector));

    w->ActionViewInspectorAll->trigger();
    Settle();
    for (QDockWidget *d : Inspectors())
        EXPECT_FALSE(d->isVisible()) << d->objectName().toStdString();

    w->DockFunctions->raise(); // nothing raised while hidden counts
    w->ActionViewInspectorAll->trigger();
    Settle();
    for (QDockWidget *d : Inspectors())
        EXPECT_TRUE(d->isVisible()) << d->objectName().toStdString();
    w->GetTabifiedPanels(w->DockInspector, &front);
    EXPECT_EQ(front, w->DockBookmarks);
}

// The group command decides by the first panel alone.
TEST_F(PanelsTest, WorkspaceGroupFollowsItsFirstPanel)
{
    const QList<QDockWidget *> group = {w->DockWorkspace, w->DockProject, w->DockExplorer};
    struct Case
    {
        bool first, others, after;
    };
    for (const Case c : {Case{true, false, false}, Case{false, true, true}}) {
        w->DockWorkspace->setVisible(c.first);
        w->DockProject->setVisible(c.others);
        w->DockExplorer->setVisible(c.others);
        Settle();
        w->ActionViewWorkspaceAll->trigger();
        Settle();
        for (QDockWidget *d : group)
            EXPECT_EQ(d->isVisible(), c.after) << d->objectName().toStdString();
    }
}

// A single toggle hides one panel of a group and shows it in front again;
// hiding with all its tabbed panels remembers the group's front panel.
TEST_F(PanelsTest, SinglePanelToggleAndHidingTheWholeBar)
{
    w->ActionViewBookmarks->trigger();
    Settle();
    EXPECT_FALSE(w->DockBookmarks->isVisible());
    EXPECT_TRUE(w->DockInspector->isVisible());
    w->ActionViewBookmarks->trigger();
    Settle();
    EXPECT_TRUE(w->DockBookmarks->isVisible());
    QDockWidget *front = nullptr;
    w->GetTabifiedPanels(w->DockInspector, &front);
    EXPECT_EQ(front, w->DockBookmarks);

    w->DockWatches->raise();
    Settle();
    w->ToggleDockPanel(w->DockInspector, true);
    Settle();
    for (QDockWidget *d : Inspectors())
        EXPECT_FALSE(d->isVisible()) << d->objectName().toStdString();
    // The group comes back with the panel that was in front.
    w->ActionViewInspectorAll->trigger();
    Settle();
    w->GetTabifiedPanels(w->DockInspector, &front);
    EXPECT_EQ(front, w->DockWatches);
}

// A selection on the current page repaints only the Visualize map's rows
// that show it, not the whole map.
TEST_F(PanelsTest, VisualizeRepaintsOnlyTheRowsOfAChangedRange)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("v.bin"), QByteArray(1 << 16, 'x')));
    ASSERT_TRUE(page);
    if (!w->DockVisualize->isVisible())
        w->ActionViewVisualize->trigger();
    w->DockVisualize->raise();
    Settle();
    auto *panel = w->DockVisualize->findChild<TFormVisualize *>();
    ASSERT_TRUE(panel);
    RMiniMap *map = panel->MiniMap;
    REditOrvo *view = page->CurrentView();
    ASSERT_TRUE(view);
    ASSERT_EQ(map->editor, view);
    ASSERT_GT(map->rowRepaintCount, 8);
    std::fill(map->rowRepaintFlags, map->rowRepaintFlags + map->rowRepaintCount, 0);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
    const int flagged = int(std::count(map->rowRepaintFlags,
                                       map->rowRepaintFlags + map->rowRepaintCount, 1));
    EXPECT_GT(flagged, 0);
    EXPECT_LE(flagged, 3) << "of " << map->rowRepaintCount;
}

// The Visualize panel's docking switch is in its header's menu.
TEST_F(PanelsTest, VisualizeAllowDockingFromItsHeaderMenu)
{
    if (!w->DockVisualize->isVisible())
        w->ActionViewVisualize->trigger();
    w->DockVisualize->raise();
    Settle();
    auto *header = qobject_cast<RDockHeader *>(w->DockVisualize->titleBarWidget());
    ASSERT_TRUE(header);
    bool checked = false;
    QTimer::singleShot(0, [&checked] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("&Allow Docking")) {
                checked = a->isChecked();
                menu->close();
                a->trigger();
                return;
            }
        menu->close();
    });
    QTest::mouseClick(header->menuButton, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(checked) << "docked: the switch is on";
    EXPECT_TRUE(w->DockVisualize->isFloating());
    EXPECT_EQ(w->DockVisualize->allowedAreas(), Qt::NoDockWidgetArea);
    w->ResetDockLayout(0);
    w->UpdateDockTitleBars();
    Settle();
}

// Clear clipboards empties every slot and the system clipboard's text and
// says so, with slots already empty too.
TEST_F(PanelsTest, ClearClipboardsEmptiesEverySlotAndTheSystemText)
{
    RClipboard *clip = w->Clipboard();
    ASSERT_TRUE(clip);
    for (const bool filled : {true, false}) {
        const int before = clip->CurrentSlot();
        if (filled) {
            clip->SetCurrentSlot(3);
            ASSERT_TRUE(clip->GetCurrentFile());
            clip->SetCurrentSlot(before);
        }
        QGuiApplication::clipboard()->setText(QStringLiteral("left over"));
        w->ActionEditClipboardClear->trigger();
        for (int slot = 0; slot < RClipboard::SlotCount; ++slot)
            EXPECT_EQ(clip->SlotFile(slot), nullptr) << slot;
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
        EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Cleared all clipboards."));
    }
}

// Template results on an interface without a stored ratio open at half of
// the page; the command hides them again.
TEST_F(PanelsTest, TemplateResultsOpenAtHalfWithoutAStoredRatio)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("t.bin"), QByteArray(64, 'x')));
    ASSERT_TRUE(page && page->GetInterface());
    Settle();
    if (page->IsTemplateResultsVisible(true)) {
        w->ActionViewTemplate->trigger();
        Settle();
    }
    ASSERT_FALSE(page->IsTemplateResultsVisible(true));
    page->GetInterface()->splitterFractions[page->ResultsKind()] = 0.0f;
    w->ActionViewTemplate->trigger();
    Settle();
    EXPECT_TRUE(page->IsTemplateResultsVisible(true));
    const QList<int> sizes = page->SplitterBottom->sizes();
    ASSERT_EQ(sizes.size(), 2);
    const double share = double(sizes[1]) / double(sizes[0] + sizes[1]);
    EXPECT_NEAR(share, 0.5, 0.05);
    w->ActionViewTemplate->trigger();
    Settle();
    EXPECT_FALSE(page->IsTemplateResultsVisible(true));
}

// Dragging the results pane shut by its splitter clears the View menu's
// tick at once, as dragging it open sets it.
TEST_F(PanelsTest, TemplateResultsTickFollowsASplitterDrag)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("d.bin"), QByteArray(64, 'x')));
    ASSERT_TRUE(page && page->GetInterface());
    Settle();
    if (!page->IsTemplateResultsVisible(true)) {
        w->ActionViewTemplate->trigger();
        Settle();
    }
    ASSERT_TRUE(page->IsTemplateResultsVisible(true));
    ASSERT_TRUE(w->ActionViewTemplate->isChecked());
    QSplitterHandle *handle = page->SplitterBottom->handle(1);
    ASSERT_TRUE(handle && handle->isVisible());
    const bool vertical = page->SplitterBottom->orientation() == Qt::Vertical;
    const QPoint grip = handle->rect().center();
    const int far = vertical ? page->SplitterBottom->height() : page->SplitterBottom->width();
    const QPoint end = grip + (vertical ? QPoint(0, far) : QPoint(far, 0));
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(handle, grip + (end - grip) / 2);
    QTest::mouseMove(handle, end);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, end);
    Settle();
    ASSERT_FALSE(page->IsTemplateResultsVisible(true));
    EXPECT_FALSE(w->ActionViewTemplate->isChecked());
}

} // namespace
