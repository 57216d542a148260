// The page's smaller menus and bindings: the mini map beside each view (its
// width, options popup and context menu), the ruler's menu, the results
// grid's menu with the results position, the template offset buttons, and
// the debugger's view state (breakpoints, debug line, results scrolling).
#include "page/TFormEdit.h"

#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "editor/RMiniMap.h"
#include "editor/RScrollAreaOrvo.h"
#include "editor/TFormMiniMapOptions.h"
#include "editor/TFormVisualize.h"
#include "lang/interp/RBreakpoints.h"
#include "page/RPageHost.h"
#include "page/RResultsGrid.h"
#include "widgets/RTableView.h"

#include <QAction>
#include <QMenu>

namespace {

// Index 0 is the bottom position and 1 the right one, the values the settings use.
const char *const kPositionActions[2] = {"ActionPositionBottom", "ActionPositionRight"};
const char *const kPositionTexts[2] = {"&Bottom", "&Right"};

} // namespace

// ---- mini map and ruler

void TFormEdit::On_SplitterMiniMap_splitterResized(int width)
{
    // Width 0 collapses the mini map; the last non-zero width is kept so reopening restores it.
    RFileInterface *fi = fileInterface;
    if (!fi)
        return;
    if (width > 0)
        fi->miniMapWidth = width;
    // In hex mode the mini map's bytes per row follow its width.
    if (fi->IsHexMode())
        fi->UpdateMiniMapBytesPerRow();
    fi->miniMapShown = width > 0 ? 1 : 0;
    // Every open page sharing the interface takes the new settings.
    for (TFormEdit *p : RPageHost::Get()->OpenPages())
        if (p && p->fileInterface == fi)
            p->ApplyMiniMapSettings();
    // A page not in the open list is not reached by the loop, so it applies them itself.
    if (!RPageHost::Get()->OpenPages().contains(this))
        ApplyMiniMapSettings();
}

TFormMiniMapOptions *TFormEdit::CreateMiniMapOptions()
{
    if (!miniMapOptions) {
        // Made once and parented to the page's window.
        miniMapOptions = new TFormMiniMapOptions(window(), Qt::FramelessWindowHint);
        connect(miniMapOptions, &TFormMiniMapOptions::miniMapUpdated, this,
                &TFormEdit::On_MiniMapOptions_miniMapUpdated);
        // The popup lives as long as the page, whatever window holds it.
        connect(this, &QObject::destroyed, miniMapOptions, &QObject::deleteLater);
        // The new popup takes the page's colours once, when it is made.
        ApplyMiniMapOptionsColor();
    }
    return miniMapOptions;
}

void TFormEdit::On_ButtonMiniMap_clicked()
{
    if (!fileInterface)
        return;
    TFormMiniMapOptions *options = CreateMiniMapOptions();
    // Called directly there is no sender widget, so the popup anchors to the main mini map.
    auto *anchor = qobject_cast<QWidget *>(sender());
    if (!anchor)
        anchor = ScrollArea->MiniMap;
    options->ShowOptions(fileInterface, anchor, nullptr, 1, 0, nullptr);
}

void TFormEdit::On_MiniMap_customContextMenuRequested(const QPoint &position)
{
    auto *from = qobject_cast<QWidget *>(sender());
    if (!from || !fileInterface)
        return;
    const QPoint global = from->mapToGlobal(position);
    // The context menu opens at the click's global point instead of an anchor.
    CreateMiniMapOptions()->ShowOptions(fileInterface, nullptr, &global, 1, 0, nullptr);
}

void TFormEdit::On_MiniMapOptions_miniMapUpdated()
{
    RPageHost *host = RPageHost::Get();
    // Editors sharing the interface redraw with the new options.
    host->RefreshEditorsInterface(fileInterface);
    // Only the current page feeds its mode and line index to the visualize panel.
    if (host->CurrentPage() == this)
        if (TFormVisualize *panel = TFormVisualize::Get())
            panel->ApplySettings(IsTextMode() ? 1 : 0, lineIndex.get());
}

void TFormEdit::On_HighlightStructChanged(qlonglong start, qlonglong end)
{
    QObject *from = sender();
    // Each view's struct highlight goes to the mini map beside it; any other sender is ignored.
    if (from == MainView())
        ScrollArea->MiniMap->SetStructRange(start, end);
    else if (from == SplitView())
        ScrollAreaTop->MiniMap->SetStructRange(start, end);
}

void TFormEdit::On_Ruler_customContextMenuRequested(const QPoint &position)
{
    auto *from = qobject_cast<QWidget *>(sender());
    if (!from)
        return;
    // The host builds the ruler's menu at the click point, with menu kind 2.
    RPageHost::Get()->ShowEditorContextMenu(this, from->mapToGlobal(position), 2);
}

// ---- results grid menu and position

int TFormEdit::ResultsPositionSetting()
{
    // Only orientation 1 means right; any other value, or no configuration, means bottom.
    return gConfig && gConfig->EditorSplitOrientation == 1 ? 1 : 0;
}

void TFormEdit::SetResultsPositionSetting(int position)
{
    if (gConfig)
        gConfig->EditorSplitOrientation = position == 1 ? 1 : 0;
}

QAction *TFormEdit::PositionAction(int position)
{
    // Looked up by object name first, so each action is made once and then reused.
    QAction *action = PageAction(kPositionActions[position]);
    if (!action) {
        action = new QAction(this);
        action->setObjectName(QLatin1String(kPositionActions[position]));
        // Kept among the page's actions.
        actions.push_back(action);
        connect(action, &QAction::triggered, this,
                position == 0 ? &TFormEdit::on_ActionPositionBottom_triggered
                              : &TFormEdit::on_ActionPositionRight_triggered);
    }
    // The text is set only when empty, so text given elsewhere stays.
    if (action->text().isEmpty())
        action->setText(QLatin1String(kPositionTexts[position]));
    action->setCheckable(true);
    return action;
}

void TFormEdit::CreateResultsMenu()
{
    // Built once; later calls only update it.
    if (resultsMenu)
        return;
    resultsMenu = new QMenu(this);
    resultsMenu->setObjectName(QStringLiteral("ResultsMenu"));
    GridAuto->AddContextMenuActions(resultsMenu);
    QMenu *position = resultsMenu->addMenu(QStringLiteral("Template Results P&osition"));
    position->setObjectName(QStringLiteral("MenuResultsPosition"));
    position->addAction(PositionAction(0));
    position->addAction(PositionAction(1));
    // The grid's own commands, when the grid has them.
    if (auto *locals = GridAuto->findChild<QAction *>(QStringLiteral("ActionShowLocalVariables")))
        resultsMenu->addAction(locals);
    resultsMenu->addSeparator();
    if (auto *clear = GridAuto->findChild<QAction *>(QStringLiteral("ActionClear")))
        resultsMenu->addAction(clear);
}

void TFormEdit::UpdateResultsMenu()
{
    CreateResultsMenu();
    GridAuto->UpdateActions();
    const int position = ResultsPositionSetting();
    // The checks follow the stored setting each time, so a change made elsewhere shows when the
    // menu opens.
    PositionAction(0)->setChecked(position == 0);
    PositionAction(1)->setChecked(position == 1);
}

void TFormEdit::on_GridAuto_customContextMenuRequested(const QPoint &position)
{
    UpdateResultsMenu();
    PopupMenuAtHeader(GridAuto, resultsMenu, position);
}

void TFormEdit::on_ActionPositionBottom_triggered(bool)
{
    // The setting is stored before the split is laid out and the editors refreshed.
    SetResultsPositionSetting(0);
    UpdateSplitState();
    RPageHost::Get()->RefreshEditorsInterface(nullptr);
    UpdateResultsMenu();
}

void TFormEdit::on_ActionPositionRight_triggered(bool)
{
    // Same order as the bottom choice, with position 1.
    SetResultsPositionSetting(1);
    UpdateSplitState();
    RPageHost::Get()->RefreshEditorsInterface(nullptr);
    UpdateResultsMenu();
}

void TFormEdit::ApplyResultsSettings(int rebuild, RResultsGrid *source)
{
    // Only with template results, and never copying a grid onto itself.
    if (templateResults && GridAuto != source)
        GridAuto->ApplySettingsFrom(rebuild, source);
}

// ---- template offsets

void TFormEdit::ClearTemplateOffset()
{
    // Offsets and their texts go back to zero and empty together.
    templateOffset = 0;
    templateSecondValue = 0;
    templateOffsetText.clear();
    templateSecondText.clear();
}

void TFormEdit::On_ChangeOffset_clicked()
{
    RPageHost *host = RPageHost::Get();
    // The page becomes current first, so the host acts on this page.
    host->SetCurrentFile(this);
    host->ChangeTemplateOffset(this);
}

void TFormEdit::On_ClearOffset_clicked()
{
    RPageHost *host = RPageHost::Get();
    // As above, the host's clear acts on the current page.
    host->SetCurrentFile(this);
    host->ClearTemplateOffset(this);
}

// ---- debugger bindings

void TFormEdit::BindBreakpointLines(RLineIndex *index)
{
    // Without a list there is nothing to bind or unbind.
    if (!breakpointList)
        return;
    // Another page of the document may have bound the list: only the
    // page that holds it lets it go.
    if (!index && breakpointList->lineIndex != lineIndex.get())
        return;
    breakpointList->SetLineIndex(index);
    // The list follows the edits itself; the page that binds it shows them.
    if (index)
        breakpointList->onChanged = [this] {
            // The list may report from another thread, so the refresh goes to the page's thread.
            RunOnPageThread([this] { RPageHost::Get()->RefreshBreakpoints(this); });
        };
    else
        breakpointList->onChanged = nullptr;
}

void TFormEdit::SetBreakpointList(RBreakpointList *list)
{
    // The old list is unbound before the new one is taken.
    if (breakpointList && breakpointList != list)
        BindBreakpointLines(nullptr);
    breakpointList = list;
    if (list && lineIndex)
        BindBreakpointLines(lineIndex.get());
    for (REditOrvo *view : {MainView(), SplitView()})
        if (view->breakpoints != list) {
            view->breakpoints = list;
            view->update();
        }
    if (list)
        list->disabled = AreBreakpointsDisabled() ? 1 : 0;
}

bool TFormEdit::AreBreakpointsDisabled() const
{
    // The main view's flag stands for the whole page.
    return MainView()->breakpointsDisabled != 0;
}

void TFormEdit::SetDebugLine(Rint64 line)
{
    for (REditOrvo *view : {MainView(), SplitView()})
        view->SetDebugLine(line);
}

void TFormEdit::SetDebugEnabled(bool on)
{
    for (REditOrvo *view : {MainView(), SplitView()})
        view->SetDebugEnabled(on ? 1 : 0);
}

void TFormEdit::SetBreakpointsDisabled(bool disabled)
{
    // The list and both views are kept in step.
    if (breakpointList)
        breakpointList->disabled = disabled ? 1 : 0;
    for (REditOrvo *view : {MainView(), SplitView()})
        view->SetBreakpointsDisabled(disabled ? 1 : 0);
}

void TFormEdit::StoreResultsScrollState()
{
    GridAuto->StoreScrollState();
}

void TFormEdit::RestoreResultsScrollState()
{
    GridAuto->RestoreScrollState();
}
