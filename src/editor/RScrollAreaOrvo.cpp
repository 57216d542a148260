#include "editor/RScrollAreaOrvo.h"

#include "document/RFile.h"
#include "editor/REditViewPage.h"
#include "widgets/RWidgetResources.h"

#include <QPointer>
#include <algorithm>

namespace {

QPointer<QObject> gMainWindow;

// One row of the wiring table: a signal of the sender and the slot that
// takes it (normalised signatures, as SIGNAL and SLOT write them).
struct RWire
{
    int sender; // 0 the view, 1 the file bar, 2 the mini map, 3 the ruler
    const char *signal;
    int receiver; // 0 the page, 1 the container, 2 the main window, 3 the mini map
    const char *slot;
};

#define R_SIG(s) "2" s
#define R_SLOT(s) "1" s

const RWire kWiring[] = {
    {0, R_SIG("OnGetHexData(Ruint64,int,uchar*,int32_t*,int32_t*)"), 0,
     R_SLOT("EditorGetHexData(Ruint64,int,uchar*,int32_t*,int32_t*)")},
    {0, R_SIG("OnCursorMove()"), 0, R_SLOT("EditorCursorMove()")},
    {0, R_SIG("OnSelect(int)"), 0, R_SLOT("EditorSelect(int)")},
    {0, R_SIG("OnEdit(Ruint64,int,QChar,int,int&,bool&)"), 0,
     R_SLOT("EditorEdit(Ruint64,int,QChar,int,int&,bool&)")},
    {0, R_SIG("OnDelete(int,int)"), 0, R_SLOT("EditorDelete(int,int)")},
    {0, R_SIG("OnFocus(Qt::FocusReason)"), 0, R_SLOT("EditorFocus(Qt::FocusReason)")},
    {0, R_SIG("OnSynchronize(Rint64,Rint64,int)"), 0, R_SLOT("EditorSynchronize(Rint64,Rint64,int)")},
    {0, R_SIG("OnHighlightVar(Rint64,int,Rint64&,Rint64&,int,Rint64&,Rint64&,RListUInt64*)"), 0,
     R_SLOT("EditorGetHighlightVariable(Rint64,int,Rint64&,Rint64&,int,Rint64&,Rint64&,"
            "RListUInt64*)")},
    {0, R_SIG("OnScroll()"), 1, R_SLOT("EditorScroll()")},
    {0, R_SIG("OnContextMenu(QPoint,int)"), 2, R_SLOT("On_EditorContextMenu(QPoint,int)")},
    {0, R_SIG("OnMiddleClick(QPoint)"), 0, R_SLOT("EditorMiddleClick(QPoint)")},
    {0, R_SIG("OnTabPress(int)"), 0, R_SLOT("EditorProcessTab(int)")},
    {0, R_SIG("OnTemplateHint(Rint64,int,QString&)"), 0,
     R_SLOT("EditorTemplateHint(Rint64,int,QString&)")},
    {0, R_SIG("OnDebugHint(Rint64,int,Rint64,Rint64,QString&)"), 0,
     R_SLOT("EditorDebugHint(Rint64,int,Rint64,Rint64,QString&)")},
    {0, R_SIG("OnInputMethodEditRemove(Rint64,Rint64,int,bool&)"), 0,
     R_SLOT("EditorInputMethodEditRemove(Rint64,Rint64,int,bool&)")},
    {0, R_SIG("OnInputMethodEditInsert(Rint64,uchar*,int,int,bool&)"), 0,
     R_SLOT("EditorInputMethodEditInsert(Rint64,uchar*,int,int,bool&)")},
    {1, R_SIG("customContextMenuRequested(QPoint)"), 0,
     R_SLOT("On_FileBar_customContextMenuRequested(QPoint)")},
    {0, R_SIG("OnAddressClicked(Rint64)"), 2, R_SLOT("On_EditorAddressClicked(Rint64)")},
    {0, R_SIG("OnInvalidateRange(qlonglong,qlonglong,int)"), 0,
     R_SLOT("On_InvalidateRange(qlonglong,qlonglong,int)")},
    {0, R_SIG("OnInvalidateByte(qlonglong,int)"), 0, R_SLOT("On_InvalidateByte(qlonglong,int)")},
    {0, R_SIG("OnHighlightStructChanged(qlonglong,qlonglong)"), 0,
     R_SLOT("On_HighlightStructChanged(qlonglong,qlonglong)")},
    {0, R_SIG("OnLineChanged(qlonglong,int,qlonglong,int)"), 3,
     R_SLOT("On_LineChanged(qlonglong,int,qlonglong,int)")},
    {0, R_SIG("OnWrapWidthChanged()"), 3, R_SLOT("On_WrapWidthChanged()")},
    {2, R_SIG("customContextMenuRequested(QPoint)"), 0,
     R_SLOT("On_MiniMap_customContextMenuRequested(QPoint)")},
    {3, R_SIG("customContextMenuRequested(QPoint)"), 0,
     R_SLOT("On_Ruler_customContextMenuRequested(QPoint)")},
    {0, R_SIG("OnCalculateMatchingBraces(qlonglong,qint64*,qint64*,qint64*,qint64*)"), 0,
     R_SLOT("On_CalculateMatchingBraces(qlonglong,qint64*,qint64*,qint64*,qint64*)")},
    {0, R_SIG("OnPushNavigationHistory(int)"), 0, R_SLOT("On_PushNavigationHistory(int)")},
};

#undef R_SIG
#undef R_SLOT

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
    const int d = ScrollBarRight->sizeHint().width();
    ImageCorner->setFixedSize(d, d);
    FrameRight->setMinimumWidth(d);
    FrameRight->setMaximumWidth(d);
    MiniMap->scrollBar = ScrollBarRight;
}

int RScrollAreaOrvo::SetupEditor(RFile *document, REditViewPage *page)
{
    Editor->page = page;
    Editor->UpdateGeometry();
    Editor->UpdateFontMetrics();
    Editor->SetFileSize(document ? document->Size() : 0);
    ScrollBarRight->UpdateRange();
    ScrollBarBottom->UpdateRange();
    MiniMap->UpdateViewport();

    QObject *pageObject = dynamic_cast<QObject *>(page);
    QObject *senders[] = {Editor, FileBar, MiniMap, Ruler};
    QObject *receivers[] = {pageObject, this, GetEditorMainWindow(), MiniMap};
    int made = 0;
    for (const RWire &w : kWiring) {
        QObject *receiver = receivers[w.receiver];
        // A second set-up must not double every call.
        if (receiver &&
            connect(senders[w.sender], w.signal, receiver, w.slot, Qt::UniqueConnection))
            ++made;
    }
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
    ButtonSplitterTop->setVisible(topPane && topPane->isHidden());
    const bool calculator = Editor->page && Editor->page->HasCalculator();
    ButtonSplitterBottom->setVisible(bottomPane && bottomPane->isHidden() &&
                                     (calculator || !Editor->textMode));
}

void RScrollAreaOrvo::SetMiniMapSide(int side)
{
    side = side ? 1 : 0;
    if (side == miniMapSide)
        return;
    SplitterMiniMap->insertWidget(side, SplitterMiniMap->widget(miniMapSide));
    miniMapSide = side;
}

bool RScrollAreaOrvo::SetMiniMapWidth(int width)
{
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
    emit splitterResized(SplitterMiniMap->sizes().value(miniMapSide));
}
