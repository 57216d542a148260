/*
 * Builds the container from its generated UI and ties each part to the one Editor view. Both
 * scroll bars and the ruler get the view, the bottom bar gets the corner square as its companion,
 * and the mini map gets the right bar. SetupEditor runs on a page change: it hands the view its
 * page, refreshes the view's geometry, font metrics and file size, then refreshes the bars and the
 * map, and makes the connections while counting the new ones. EditorScroll repeats that refresh
 * each time the view scrolls. A file-scope pointer holds the main window that SetupEditor asks to
 * connect to the view.
 */
#include "editor/RScrollAreaOrvo.h"

#include "document/RFile.h"
#include "editor/REditViewPage.h"
#include "editor/REditViewWindow.h"
#include "widgets/RWidgetResources.h"

#include <QPointer>
#include <algorithm>

namespace {

// A QPointer becomes null when the window object is destroyed, so GetEditorMainWindow then returns
// nullptr.
QPointer<QObject> gMainWindow;

// The answers the view asks of the page it holds: hex data, typed edits,
// deletes, the highlighted variable, template and debug hints, both
// input-method edits and the brace pair.
constexpr int kPageAnswers = 9;

} // namespace

void SetEditorMainWindow(QObject *window)
{
    gMainWindow = window;
}

QObject *GetEditorMainWindow()
{
    return gMainWindow.data();
}

RScrollAreaOrvo::RScrollAreaOrvo(QWidget *parent) : QWidget(parent)
{
    InitWidgetResources();
    setupUi(this);
    miniMapSide = 1;
    ScrollBarRight->SetEditor(Editor);
    ScrollBarBottom->SetEditor(Editor);
    ScrollBarBottom->companion = ImageCorner;
    Editor->ruler = Ruler;
    Ruler->SetEditor(Editor);
    topSplitter = bottomSplitter = nullptr;
    topPane = bottomPane = nullptr;
    UpdateSplitterButtons();
    FrameRight->setAutoFillBackground(true);
    SplitterMiniMap->setStretchFactor(0, 1);
    SplitterMiniMap->setStretchFactor(1, 0);
    MiniMap->setContextMenuPolicy(Qt::CustomContextMenu);
    Ruler->setContextMenuPolicy(Qt::CustomContextMenu);
    FileBar->setContextMenuPolicy(Qt::CustomContextMenu);
    SpacerMiniMapBottom->hide();
    FileBar->SetCloseButtonVisible(false);
    for (RToolButton *b :
         {ButtonEditAs, ButtonChooseScript, ButtonChooseTemplate, ButtonChooseFile, ButtonRepository})
        b->iconAfterText = 1;
    ButtonSplitterTop->bottomLine = 1;
    ButtonSplitterTop->UpdateHeight();
    ButtonSplitterBottom->topLine = 1;
    ButtonSplitterBottom->UpdateHeight();
    // The corner square and the right frame take the right bar's thickness, so the square fills
    // the gap where the two bars meet.
    const int d = ScrollBarRight->sizeHint().width();
    ImageCorner->setFixedSize(d, d);
    FrameRight->setMinimumWidth(d);
    FrameRight->setMaximumWidth(d);
    MiniMap->scrollBar = ScrollBarRight;
}

int RScrollAreaOrvo::SetupEditor(RFile *document, REditViewPage *page)
{
    // Switching to a different non-null page counts its kPageAnswers at once; each connection
    // below adds one only if it was newly made.
    int made = page && Editor->page != page ? kPageAnswers : 0;
    Editor->page = page;
    Editor->UpdateGeometry();
    Editor->UpdateFontMetrics();
    Editor->SetFileSize(document ? document->Size() : 0);
    // The bars and the map read the view's state, so they are refreshed after the view.
    ScrollBarRight->UpdateRange();
    ScrollBarBottom->UpdateRange();
    MiniMap->UpdateViewport();

    // A second set-up must not double any call: every connection is unique.
    const auto unique = Qt::UniqueConnection;
    // With UniqueConnection a repeated connect returns an invalid connection, which converts to
    // false and adds nothing.
    made +=
        bool(connect(Editor, &REditOrvo::OnScroll, this, &RScrollAreaOrvo::EditorScroll, unique));
    made += bool(
        connect(Editor, &REditOrvo::OnLineChanged, MiniMap, &RMiniMap::On_LineChanged, unique));
    made += bool(connect(Editor, &REditOrvo::OnWrapWidthChanged, MiniMap,
                         &RMiniMap::On_WrapWidthChanged, unique));
    if (page)
        made += page->ConnectView(this);
    if (auto *window = dynamic_cast<REditViewWindow *>(GetEditorMainWindow()))
        made += window->ConnectView(Editor);
    return made;
}

void RScrollAreaOrvo::AttachSplitterButtons()
{
    ButtonSplitterTop->SetSplitter(topPane, topSplitter,
                                   topSplitter ? topSplitter->handle(1) : nullptr);
    ButtonSplitterBottom->SetSplitter(bottomPane, bottomSplitter,
                                      bottomSplitter ? bottomSplitter->handle(1) : nullptr);
}

void RScrollAreaOrvo::UpdateSplitterButtons()
{
    // A splitter button shows only while its pane exists and is hidden; the bottom one also needs
    // a calculator on the page or hex mode.
    ButtonSplitterTop->setVisible(topPane && topPane->isHidden());
    const bool calculator = Editor->page && Editor->page->HasCalculator();
    ButtonSplitterBottom->setVisible(bottomPane && bottomPane->isHidden() &&
                                     (calculator || !Editor->textMode));
}

void RScrollAreaOrvo::SetMiniMapSide(int side)
{
    // Any non-zero side becomes 1. Inserting a widget the splitter already holds moves it, so the
    // widget at the old side changes slots.
    side = side ? 1 : 0;
    if (side == miniMapSide)
        return;
    SplitterMiniMap->insertWidget(side, SplitterMiniMap->widget(miniMapSide));
    miniMapSide = side;
}

bool RScrollAreaOrvo::SetMiniMapWidth(int width)
{
    // Returns false with fewer than two panes or when the width is already set. Otherwise the
    // other pane gets the rest: with a total of 800, a width of 150 leaves 650, and a width of 900
    // leaves 0.
    QList<int> sizes = SplitterMiniMap->sizes();
    if (sizes.size() < 2)
        return false;
    if (sizes[miniMapSide] == width)
        return false;
    const int total = sizes[0] + sizes[1];
    width = std::max(width, 0);
    const int rest = std::max(total - width, 0);
    sizes[miniMapSide] = width;
    sizes[1 - miniMapSide] = rest;
    SplitterMiniMap->setSizes(sizes);
    return true;
}

void RScrollAreaOrvo::EditorScroll()
{
    ScrollBarRight->UpdateRange();
    ScrollBarBottom->UpdateRange();
    MiniMap->UpdateViewport();
}

void RScrollAreaOrvo::on_SplitterMiniMap_splitterMoved(int, int)
{
    // value() yields 0 if the splitter has no pane at that index.
    emit splitterResized(SplitterMiniMap->sizes().value(miniMapSide));
}
