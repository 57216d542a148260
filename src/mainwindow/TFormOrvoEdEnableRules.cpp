// Enabled and ticked states of the Select, Search, Project, clipboard and
// panel actions. Each updater reads the current state only and may run any
// number of times.
#include "mainwindow/RActionState.h"
#include "mainwindow/TFormOrvoEd.h"

#include "config/RFileInterface.h"
#include "document/RClipboard.h"
#include "page/TFormEdit.h"
#include "workspace/RProject.h"

#include <QApplication>
#include <QDockWidget>
#include <QTableView>
#include <initializer_list>

void TFormOrvoEd::UpdateSelectActions()
{
    // Every Select action depends only on whether a page is current.
    EnableActions({ActionSelectAll, ActionSelectWord, ActionSelectLine, ActionSelectRange,
                   ActionSelectExpand, ActionSelectReverse, ActionSelectGotoStart,
                   ActionSelectGotoEnd, ActionSelectMarkStart, ActionSelectMarkEnd},
                  gCurrentEditor != nullptr);
}

void TFormOrvoEd::UpdateSearchActions()
{
    // Find and Replace in Files need no open page, so they stay enabled; every other Search action
    // listed needs a current page.
    EnableActions({ActionSearchFindInFiles, ActionSearchReplaceInFiles}, true);
    EnableActions({ActionSearchFind, ActionSearchFindNext, ActionSearchFindPrevious,
                   ActionSearchFindStrings, ActionSearchReplace, ActionSearchReplaceNext,
                   ActionSearchReplacePrevious, ActionSearchGoto, ActionSearchGotoAgain,
                   ActionSearchAddBookmark, ActionSearchToggleBookmark, ActionSearchNextBookmark,
                   ActionSearchPreviousBookmark, ActionSearchClearAllBookmarks,
                   ActionSearchJumpToTemplateVariable, ActionSearchNextSector,
                   ActionSearchPreviousSector},
                  gCurrentEditor != nullptr);
}

void TFormOrvoEd::UpdateProjectActions()
{
    // Project actions need an open project; adding the current file also needs a page, and Refresh
    // also needs live folders, which are read only once a project exists because of the
    // short-circuit.
    const bool open = m_project != nullptr;
    EnableActions({ActionProjectSave, ActionProjectSaveAs, ActionProjectClose, MenuProjectAdd,
                   ActionProjectAddExistingFiles, ActionProjectAddExistingFolder,
                   ActionProjectAddNewFolder, ActionProjectAddOpenFiles, ActionProjectOptions},
                  open);
    ActionProjectAddCurrentFile->setEnabled(open && gCurrentEditor);
    ActionProjectRefresh->setEnabled(open && m_project->hasLiveFolders);
}

void TFormOrvoEd::UpdateClipboardActions()
{
    // Copy follows the focus into and out of result tables.
    if (!m_tableFocusWatch) {
        // The flag makes the connection happen on the first call only; without it each refresh
        // would add another handler that re-runs this updater.
        m_tableFocusWatch = true;
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *from, QWidget *to) {
            if (qobject_cast<QTableView *>(from) || qobject_cast<QTableView *>(to))
                UpdateClipboardActions();
        });
    }
    TFormEdit *page = gCurrentEditor;
    const bool selection = page && page->GetSelectionSize() > 0;
    bool paste = false;
    if (page) {
        const int slot = m_clipboard ? m_clipboard->CurrentSlot() : 0;
        // The system slot counts as pasteable whenever a page is current; any other slot needs a
        // stored document id other than -1. Without a clipboard object slot 0 is assumed.
        paste = slot == RClipboard::SystemSlot ||
                (m_clipboard && m_clipboard->Slot(slot).documentId != -1);
    }
    const bool tableFocus = qobject_cast<QTableView *>(QApplication::focusWidget()) != nullptr;
    EnableActions({ActionEditCut, ActionEditDelete, MenuCopyAs, ActionEditCopyAsHexText},
                  selection);
    // Copy is also enabled with no selection when a table has focus, since the table copies its
    // own selection.
    ActionEditCopy->setEnabled(selection || tableFocus);
    EnableActions({ActionEditPaste, MenuPasteFrom, ActionEditPasteFromHexText}, paste);
    EnableActions({ActionEditCopyFilePath, ActionEditCopyPosition, ActionEditCopySize},
                  page != nullptr);
}

void TFormOrvoEd::UpdatePanelActions()
{
    const std::pair<QAction *, QDockWidget *> panels[] = {
        {ActionViewWorkspace, DockWorkspace},     {ActionViewProject, DockProject},
        {ActionViewInspector, DockInspector},     {ActionViewOutput, DockOutput},
        {ActionViewExplorer, DockExplorer},       {ActionViewVariables, DockVariables},
        {ActionViewVisualize, DockVisualize},     {ActionViewBookmarks, DockBookmarks},
        {ActionViewFunctions, DockFunctions},     {ActionViewWatches, DockWatches},
        {ActionViewCallStack, DockCallStack},     {ActionViewBreakpoints, DockBreakpoints},
        {ActionViewFindResults, DockOutputFind},  {ActionViewFindInFiles, DockOutputFindInFiles},
        {ActionViewCompare, DockOutputCompare},   {ActionViewHistogram, DockOutputHistogram},
        {ActionViewChecksum, DockOutputChecksum}, {ActionViewProcess, DockOutputProcess},
        {ActionViewDisasm, DockOutputDisasm},
    };
    // Each View action is ticked exactly when its dock exists and is visible; a missing dock
    // leaves it unticked.
    for (const auto &[action, dock] : panels)
        SetActionChecked(action, dock && dock->isVisible());
    TFormEdit *page = gCurrentEditor;
    const bool withInterface = page && page->fileInterface;
    // The template view needs a page with a file interface, and is ticked only when that page's
    // template results are visible.
    ActionViewTemplate->setEnabled(withInterface);
    SetActionChecked(ActionViewTemplate, withInterface && page->IsTemplateResultsVisible(true));
}

void TFormOrvoEd::on_MenuView_aboutToShow()
{
    TFormEdit *page = gCurrentEditor;
    // The mini map tick is refreshed just before the View menu opens, from the current page's file
    // interface.
    SetActionChecked(ActionViewMiniMapShow,
                     page && page->fileInterface && page->fileInterface->miniMapShown);
}
