// The editor container: its widget tree, the 27 channels between a view and
// its page, window, bars and map, the splitter buttons and the mini-map pane.
#include "ContainerTestSupport.h"
#include "EditorTestSupport.h"
#include "editor/RScrollAreaOrvo.h"

#include <QSignalSpy>
#include <QSplitter>

using namespace edittest;

namespace {

class ContainerTest : public CharSetFixture
{
protected:
    // The Rig registers its own RecordingWindow as the editor main window, and that window dies
    // with the test, so the global is cleared before the base fixture tears down and no later test
    // reaches a destroyed window.
    void TearDown() override
    {
        SetEditorMainWindow(nullptr);
        CharSetFixture::TearDown();
    }
};

// A shown container over bytes, wired to a recording page and window.
struct Rig
{
    RecordingPage page;
    RecordingWindow window;
    RScrollAreaOrvo area;
    // Holds the count SetupEditor returned, read by the connection tests: 27 with a main window,
    // 25 without.
    int connections = 0;

    // With withWindow false the main window stays unset, which is what the 25-connection test
    // relies on.
    explicit Rig(const QByteArray &bytes, bool withWindow = true)
    {
        page.bytes = bytes;
        if (withWindow)
            SetEditorMainWindow(&window);
        // The measure is installed before SetupEditor and the first paint, so every layout the
        // tests check is made with it.
        area.Editor->SetMeasure(new FixedMeasure(8));
        area.resize(632, 407);
        std::unique_ptr<RFile> doc = MakeDoc(bytes);
        // SetupEditor runs before the area is shown, so the first paint already goes through the
        // page; the connection test checks that EditorGetHexData was asked.
        connections = area.SetupEditor(doc.get(), &page);
        // As the page does when it applies the mini-map settings.
        area.MiniMap->pixelRatio = 1.0;
        // pixelRatio is set before SetEditor, in the same order the page uses.
        area.MiniMap->SetEditor(area.Editor);
        area.show();
        (void)QTest::qWaitForWindowExposed(&area);
        // The map starts 48 wide; MiniMapSideAndWidth takes these splitter sizes as its baseline.
        area.SetMiniMapWidth(48);
    }
};

} // namespace

TEST_F(ContainerTest, WidgetTreeAsTheFormBuildsIt)
{
    Rig rig(QByteArray(1000, 'a'));
    RScrollAreaOrvo &a = rig.area;
    EXPECT_EQ(a.windowTitle(), "Form");
    // Each name must resolve to a child widget; the name is streamed with a failure so the missing
    // one is reported.
    for (const char *name :
         {"FileBar", "ButtonEditAs", "ButtonChooseScript", "ButtonRunScript", "ButtonHide",
          "ButtonChooseTemplate", "ButtonRunTemplate", "ButtonChooseFile", "ButtonRunFile",
          "ButtonRepository", "ButtonRepositoryIcon", "SplitterMiniMap", "Ruler", "ButtonShow",
          "Editor", "SpacerMiniMapTop", "MiniMap", "SpacerMiniMapBottom", "ScrollBarBottom",
          "FrameRight", "ButtonSplitterTop", "ScrollBarRight", "ButtonSplitterBottom",
          "ImageCorner"})
        EXPECT_NE(a.findChild<QWidget *>(name), nullptr) << name;
    EXPECT_EQ(a.ButtonEditAs->text(), "Edit As...");
    EXPECT_EQ(a.ButtonRunTemplate->toolTip(), "Run");
    EXPECT_EQ(a.ButtonEditAs->geometry(), QRect(26, 3, 100, 19));
    // Only Edit As carries its icon after the text; Run Script is checked as the opposite case.
    EXPECT_EQ(a.ButtonEditAs->iconAfterText, 1);
    EXPECT_EQ(a.ButtonRunScript->iconAfterText, 0);
    EXPECT_EQ(a.ButtonShow->parentWidget(), a.Ruler);
    EXPECT_TRUE(a.FileBar->closeButton->isHidden());
    EXPECT_TRUE(a.SpacerMiniMapBottom->isHidden());
    EXPECT_EQ(a.MiniMap->contextMenuPolicy(), Qt::CustomContextMenu);
    EXPECT_EQ(a.Editor->ruler, a.Ruler);
    EXPECT_EQ(a.Ruler->editor, a.Editor);
    EXPECT_EQ(a.MiniMap->scrollBar, a.ScrollBarRight);
    EXPECT_EQ(a.ScrollBarBottom->companion, a.ImageCorner);
    EXPECT_EQ(a.ButtonSplitterTop->maximumHeight(), 5);
    EXPECT_EQ(a.ButtonSplitterBottom->maximumHeight(), 4);
    // The corner image is square with side d, the right bar's hinted width, and the right frame is
    // capped at that same width.
    const int d = a.ScrollBarRight->sizeHint().width();
    EXPECT_EQ(a.ImageCorner->size(), QSize(d, d));
    EXPECT_EQ(a.FrameRight->maximumWidth(), d);
    // By default the map's pane is the second widget of the splitter, to the right of the editor.
    EXPECT_EQ(a.SplitterMiniMap->widget(1), a.MiniMap->parentWidget());
}

TEST_F(ContainerTest, SetupEditorMakesTheTwentySevenConnections)
{
    Rig rig(QByteArray(1000, 'a'));
    EXPECT_EQ(rig.connections, 27);
    REditOrvo *v = rig.area.Editor;
    RecordingPage &page = rig.page;
    EXPECT_EQ(v->page, &page);
    // Greater than zero, not an exact count, because the number of paints the show caused is not
    // fixed.
    EXPECT_GT(page.Count("EditorGetHexData"), 0); // the first paint asked

    bool cancel = false;
    Rint64 a = 0, b = 0, c = 0, d = 0;
    QString hint;
    qint64 s1 = 0, z1 = 0, s2 = 0, z2 = 0;
    uchar data[2] = {0, 0};
    // Calls from setup and painting are cleared so each channel below can be counted exactly once.
    page.calls.clear();
    emit v->OnCursorMove();
    emit v->OnSelect(1);
    // Channels that are calls on the page rather than signals are driven through v->page directly.
    v->page->EditorTypeBytes(REditTypedEdit());
    v->page->EditorDeleteBytes(*v, REditDeleteEdit(), a);
    emit v->OnFocus(Qt::MouseFocusReason);
    emit v->OnSynchronize(0, 1, 0);
    v->page->EditorGetHighlightVariable(0, 1, a, b, 1, c, d, nullptr);
    emit v->OnMiddleClick(QPoint(1, 1));
    emit v->OnTabPress(0);
    v->page->EditorTemplateHint(0, 0, hint);
    v->page->EditorDebugHint(0, 0, 0, 0, hint);
    v->page->EditorInputMethodEditRemove(0, 1, 0, cancel);
    v->page->EditorInputMethodEditInsert(0, data, 2, 0, cancel);
    emit v->OnInvalidateRange(3, 9, 1, 0);
    emit v->OnInvalidateByte(4, 0);
    emit v->OnHighlightStructChanged(1, 2);
    v->page->On_CalculateMatchingBraces(0, &s1, &z1, &s2, &z2);
    emit v->OnPushNavigationHistory(RNavReason::Replace);
    emit rig.area.FileBar->customContextMenuRequested(QPoint(2, 2));
    emit rig.area.MiniMap->customContextMenuRequested(QPoint(2, 2));
    emit rig.area.Ruler->customContextMenuRequested(QPoint(2, 2));
    const QStringList pageSlots = {"EditorCursorMove",
                                   "EditorSelect",
                                   "EditorTypeBytes",
                                   "EditorDeleteBytes",
                                   "EditorFocus",
                                   "EditorSynchronize",
                                   "EditorGetHighlightVariable",
                                   "EditorMiddleClick",
                                   "EditorProcessTab",
                                   "EditorTemplateHint",
                                   "EditorDebugHint",
                                   "EditorInputMethodEditRemove",
                                   "EditorInputMethodEditInsert",
                                   "On_InvalidateRange",
                                   "On_InvalidateByte",
                                   "On_HighlightStructChanged",
                                   "On_CalculateMatchingBraces",
                                   "On_PushNavigationHistory",
                                   "On_FileBar_customContextMenuRequested",
                                   "On_MiniMap_customContextMenuRequested",
                                   "On_Ruler_customContextMenuRequested"};
    // Every page slot must have been reached exactly once; a second hit would mean a channel is
    // connected twice.
    for (const QString &slot : pageSlots)
        EXPECT_EQ(page.Count(slot), 1) << slot.toStdString();
    // The range emitted as 3 and 9 reaches the page with both ends unchanged.
    EXPECT_EQ(page.invalidFrom, 3);
    EXPECT_EQ(page.invalidTo, 9);
    // A selection made in the view reaches the page the same way.
    page.invalidRanges.clear();
    v->SetSelection(10, 5);
    // A selection of start 10 and size 5 reaches the page as the range 10 to 15, that is start to
    // start plus size.
    EXPECT_TRUE(page.invalidRanges.contains(QPair<qlonglong, qlonglong>(10, 15)));

    emit v->OnContextMenu(QPoint(5, 6), 1);
    emit v->OnAddressClicked(42);
    // These two channels go to the main window, not to the page; they are the two left out when no
    // window is set.
    EXPECT_EQ(rig.window.calls, QStringList({"On_EditorContextMenu", "On_EditorAddressClicked"}));
    EXPECT_EQ(rig.window.menuPoint, QPoint(5, 6));
    EXPECT_EQ(rig.window.clickedLine, 42);

    // The view's scrolls keep the bar and the map in step (connection 9),
    // its caret rows reach the map (22).
    v->SetTopRow(20, 0);
    EXPECT_EQ(rig.area.ScrollBarRight->Value(), 20);
    EXPECT_EQ(rig.area.MiniMap->boxFirstRow, 20);
    (void)rig.area.MiniMap->grab();
    ASSERT_NE(rig.area.MiniMap->rowRepaintFlags, nullptr);
    emit v->OnLineChanged(21, 0, 22, 0);
    // OnLineChanged from row 21 to row 22 flags row 21, while row 25, outside that span, stays
    // unflagged.
    EXPECT_EQ(rig.area.MiniMap->rowRepaintFlags[21], 1);
    EXPECT_EQ(rig.area.MiniMap->rowRepaintFlags[25], 0);

    // Setting up again makes no second connection.
    auto doc = MakeDoc(page.bytes);
    // A second SetupEditor returns 0 new connections.
    EXPECT_EQ(rig.area.SetupEditor(doc.get(), &page), 0);
    page.calls.clear();
    emit v->OnCursorMove();
    // A single EditorCursorMove shows the first connection was not duplicated.
    EXPECT_EQ(page.calls, QStringList({"EditorCursorMove"}));
}

TEST_F(ContainerTest, WithoutAMainWindowItsTwoConnectionsAreLeftOut)
{
    Rig rig(QByteArray(100, 'a'), false);
    // 27 less the two window channels, context menu and address click.
    EXPECT_EQ(rig.connections, 25);
}

TEST_F(ContainerTest, MiniMapSideAndWidth)
{
    Rig rig(QByteArray(1000, 'a'));
    RScrollAreaOrvo &a = rig.area;
    QWidget *mapPane = a.MiniMap->parentWidget();
    const QList<int> before = a.SplitterMiniMap->sizes();
    // Asking for the width the map already has returns false and leaves the sizes as they were.
    EXPECT_FALSE(a.SetMiniMapWidth(before[1]));
    EXPECT_EQ(a.SplitterMiniMap->sizes(), before);
    ASSERT_TRUE(a.SetMiniMapWidth(60));
    EXPECT_EQ(a.SplitterMiniMap->sizes()[1], 60);
    // The 60 pixels are taken from the editor pane, so the two panes' total stays the same.
    EXPECT_EQ(a.SplitterMiniMap->sizes()[0] + 60, before[0] + before[1]);

    a.SetMiniMapSide(0);
    EXPECT_EQ(a.SplitterMiniMap->widget(0), mapPane);
    EXPECT_EQ(a.miniMapSide, 0);
    // With side 0 the map's left edge lies left of the editor's in the area's coordinates.
    EXPECT_LT(a.MiniMap->mapTo(&a, QPoint(0, 0)).x(), a.Editor->mapTo(&a, QPoint(0, 0)).x());
    // Choosing the same side again leaves the pane where it is.
    a.SetMiniMapSide(0);
    EXPECT_EQ(a.SplitterMiniMap->widget(0), mapPane);
    ASSERT_TRUE(a.SetMiniMapWidth(0)); // how the page hides the map
    // With the map on side 0, width 0 collapses pane 0, the map's pane.
    EXPECT_EQ(a.SplitterMiniMap->sizes()[0], 0);
}

TEST_F(ContainerTest, DraggingTheHandleReportsTheMapWidthOnEitherSide)
{
    Rig rig(QByteArray(1000, 'a'));
    RScrollAreaOrvo &a = rig.area;
    a.SetMiniMapWidth(60);
    QSignalSpy resized(&a, &RScrollAreaOrvo::splitterResized);
    auto drag = [&](int dx) {
        // handle(1) is the handle between pane 0 and pane 1.
        QSplitterHandle *handle = a.SplitterMiniMap->handle(1);
        const QPoint mid(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, mid);
        QTest::mouseMove(handle, mid + QPoint(dx, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, mid + QPoint(dx, 0));
    };
    drag(-20);
    ASSERT_GE(resized.count(), 1);
    EXPECT_EQ(resized.last().at(0).toInt(), a.SplitterMiniMap->sizes()[1]);
    // With the map on the right, dragging 20 left grows it from 60 to 80, and the signal carries
    // the map's pane size.
    EXPECT_EQ(resized.last().at(0).toInt(), 80);

    a.SetMiniMapSide(0);
    a.SetMiniMapWidth(60);
    resized.clear();
    drag(15);
    ASSERT_GE(resized.count(), 1);
    // With the map on the left, dragging 15 right grows pane 0 from 60 to 75; the signal reports
    // the map's width on either side.
    EXPECT_EQ(resized.last().at(0).toInt(), 75);
    EXPECT_EQ(resized.last().at(0).toInt(), a.SplitterMiniMap->sizes()[0]);
}

TEST_F(ContainerTest, SplitterButtonsShowForHiddenPanes)
{
    Rig rig(QByteArray(1000, 'a'));
    RScrollAreaOrvo &a = rig.area;
    QWidget host;
    // The pane above is first in the top splitter and the pane below is second in the bottom one,
    // so each button has a handle between two panes.
    QSplitter top(Qt::Vertical, &host), bottom(Qt::Vertical, &host);
    QWidget *above = new QWidget, *below = new QWidget;
    top.addWidget(above);
    top.addWidget(new QWidget);
    bottom.addWidget(new QWidget);
    bottom.addWidget(below);
    a.topSplitter = &top;
    a.bottomSplitter = &bottom;
    a.topPane = above;
    a.bottomPane = below;
    a.AttachSplitterButtons();
    // The top button is bound to handle 1 of the top splitter and the bottom button to the lower
    // pane.
    EXPECT_EQ(a.ButtonSplitterTop->handle, top.handle(1));
    EXPECT_EQ(a.ButtonSplitterBottom->pane, below);

    a.UpdateSplitterButtons();
    EXPECT_TRUE(a.ButtonSplitterTop->isHidden()); // the panes are shown
    above->hide();
    below->hide();
    a.UpdateSplitterButtons();
    EXPECT_FALSE(a.ButtonSplitterTop->isHidden());
    // In hex mode a hidden lower pane is enough to show the bottom button.
    EXPECT_FALSE(a.ButtonSplitterBottom->isHidden()); // hex mode

    // A text document without the calculator bar keeps the bottom button
    // hidden; with it, the button shows.
    a.Editor->textMode = 1;
    a.UpdateSplitterButtons();
    // In text mode the bottom button stays hidden until the page reports the calculator bar.
    EXPECT_TRUE(a.ButtonSplitterBottom->isHidden());
    rig.page.calculator = true;
    a.UpdateSplitterButtons();
    EXPECT_FALSE(a.ButtonSplitterBottom->isHidden());
    // textMode is put back to 0 before the Rig is destroyed.
    a.Editor->textMode = 0;
}
