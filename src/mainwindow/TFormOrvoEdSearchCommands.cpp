// The Search menu: find and replace, Find Strings, Goto Again, bookmarks,
// and the slots that show or refresh the output panels.
#include "mainwindow/TFormOrvoEd.h"

#include "base/RResult.h"
#include "base/threads/RMessages.h"
#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "find/TFormFindBar.h"
#include "find/TFormFindStrings.h"
#include "find/TFormGotoBar.h"
#include "find/TFormOutputFind.h"
#include "find/TFormOutputFindInFiles.h"
#include "mainwindow/RActionState.h"
#include "page/TFormEdit.h"
#include "results/TFormAddBookmark.h"
#include "results/TFormOutput.h"
#include "search/RFindRanges.h"
#include "search/RFindStrings.h"
#include "tools/TFormOutputDisasm.h"

#include <QDockWidget>

#include <memory>

RFindStringsState &TFormOrvoEd::FindStringsChoice()
{
    return TFormFindStrings::State();
}

QDockWidget *TFormOrvoEd::OutputDock(int index) const
{
    QDockWidget *const docks[8] = {DockOutput,         DockOutputFind,      DockOutputFindInFiles,
                                   DockOutputCompare,  DockOutputHistogram, DockOutputChecksum,
                                   DockOutputProcess,  DockOutputDisasm};
    return index >= 0 && index < 8 ? docks[index] : nullptr;
}

void TFormOrvoEd::BringDockToFront(QDockWidget *dock)
{
    if (!dock)
        return;
    if (dock->isVisible())
        dock->raise();
    else
        ToggleDockPanel(dock, false);
}

// ---- find and replace

void TFormOrvoEd::on_ActionSearchFind_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    EnsureFindBar()->ShowBar(0);
}

void TFormOrvoEd::on_ActionSearchFindNext_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    EnsureFindBar()->FindNext(1);
}

void TFormOrvoEd::on_ActionSearchFindPrevious_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    EnsureFindBar()->FindNext(0);
}

void TFormOrvoEd::on_ActionSearchFindInFiles_triggered(bool)
{
    EnsureFindBar()->ShowBar(2);
}

namespace {
// False (after saying so) when the current document may not be replaced in.
bool ReplaceAllowed(QWidget *placedTool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return false;
    RFile *doc = page->GetFile();
    if (!doc || !doc->IsReadOnly())
        return true;
    if (placedTool && placedTool->isVisible())
        placedTool->hide();
    TFormOrvoEd::ReportError(QStringLiteral("Replace not allowed. File is read only."));
    return false;
}
} // namespace

void TFormOrvoEd::on_ActionSearchReplace_triggered(bool)
{
    if (!ReplaceAllowed(m_tabGroupTool))
        return;
    EnsureFindBar()->ShowBar(1);
}

namespace {
void ReplaceAgain(TFormOrvoEd *window, QWidget *placedTool, int direction)
{
    if (!ReplaceAllowed(placedTool))
        return;
    // Nothing prepared to replace with and no bar to show it: open the bar.
    if (!window->CanReplaceAgain()) {
        window->EnsureFindBar()->ShowBar(1);
        return;
    }
    window->EnsureFindBar()->Replace(0, direction);
}
} // namespace

void TFormOrvoEd::on_ActionSearchReplaceNext_triggered(bool)
{
    ReplaceAgain(this, m_tabGroupTool, 1);
}

void TFormOrvoEd::on_ActionSearchReplacePrevious_triggered(bool)
{
    ReplaceAgain(this, m_tabGroupTool, 0);
}

void TFormOrvoEd::on_ActionSearchReplaceInFiles_triggered(bool)
{
    EnsureFindBar()->ShowBar(3);
}

// ---- Find Strings

void TFormOrvoEd::on_ActionSearchFindStrings_triggered(bool)
{
    RunFindStrings();
}

int TFormOrvoEd::RunFindStrings()
{
    TFormEdit *page = gCurrentEditor;
    if (!page || !page->GetFile())
        return -1;
    // The selection can be chosen only when there is one; a stored
    // choice of it survives a run without one.
    RFindStringsState &choice = FindStringsChoice();
    TFormFindStrings *dialog = FindStringsDialog();
    dialog->SetupFromState(page->GetSelectionSize() > 0);
    if (dialog->exec() != QDialog::Accepted || gCurrentEditor != page) {
        FocusCurrentFile(true);
        return R_CANCELLED;
    }
    // The whole file, or the selection when chosen and present.
    RFile *doc = page->GetFile();
    Rint64 start = 0;
    Rint64 size = doc->Size();
    if (choice.rangeSelection == 1 && page->GetSelectionSize() > 0) {
        start = page->GetSelectionStart();
        size = page->GetSelectionSize();
    }
    // Results go to the page's find ranges, shown as they come in.
    RFindStrings engine;
    const QMetaObject::Connection updates = connect(
        &engine, &RFindStrings::FindStringsUpdated, this, &TFormOrvoEd::On_FindStringsUpdated);
    const std::unique_ptr<uint8_t[]> table(TFormFindStrings::BuildCharTableFromState());
    RFindRanges *ranges = page->GetFindRanges();
    ShowStatusMessage(QStringLiteral("Finding strings... (press Esc to cancel)"));
    const int result =
        engine.Find(doc, start, size, choice.stringType, ranges, table.get(),
                    qMax(1, choice.minimumLength), choice.requireNull, page->GetEndian(),
                    page->GetCharSetIndex());
    // A cancelled search still shows what it found.
    ranges->UpdateIndex();
    BringDockToFront(DockOutputFind);
    if (TFormOutputFind *panel = OutputFindPanel()) {
        panel->RefreshResults();
        panel->FocusGrid();
    }
    // Repaint the page so the found strings show.
    disconnect(updates);
    page->On_InvalidateAll(1);
    ShowStatusMessage(QStringLiteral("Found %1 strings.").arg(ranges->GetTotalCount()));
    return result == R_CANCELLED ? R_CANCELLED : result < 0 ? -1 : 0;
}

void TFormOrvoEd::On_FindStringsUpdated(RFindRanges *ranges, Rint64, Rint64)
{
    if (!ranges)
        return;
    if (ranges->GetCurrentFileCount() > 0) {
        ranges->UpdateIndex();
        BringDockToFront(DockOutputFind);
    }
    if (TFormOutputFind *panel = OutputFindPanel())
        panel->RefreshResults();
}

// ---- goto and bookmarks

void TFormOrvoEd::on_ActionSearchGotoAgain_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // The bar keeps the last typed goto; without one it opens itself.
    if (m_gotoBar && !m_gotoBar->LastGotoText().isEmpty())
        m_gotoBar->Goto(m_gotoBar->LastGotoText(), -1, 0);
    else
        ShowGotoBar();
}

void TFormOrvoEd::on_ActionSearchAddBookmark_triggered(bool)
{
    AddBookmarkCommand();
}

void TFormOrvoEd::on_ActionSearchToggleBookmark_triggered(bool)
{
    ToggleBookmarkCommand();
}

void TFormOrvoEd::on_ActionSearchNextBookmark_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    EnsureAddBookmarkDialog()->GotoNextBookmark(1);
}

void TFormOrvoEd::on_ActionSearchPreviousBookmark_triggered(bool)
{
    if (!gCurrentEditor)
        return;
    EnsureAddBookmarkDialog()->GotoNextBookmark(0);
}

void TFormOrvoEd::on_ActionSearchClearAllBookmarks_triggered(bool)
{
    ClearAllBookmarksCommand();
}

// ---- output panels

void TFormOrvoEd::On_ShowOutput(int index)
{
    BringDockToFront(OutputDock(index));
}

void TFormOrvoEd::On_RefreshOutput(int index, int)
{
    if (index < 0 || index > 7)
        return;
    QDockWidget *dock = OutputDock(index);
    // Each panel refreshes only while it shows; the Output panel needs none.
    if (index == 0 || !dock || !dock->isVisible())
        return;
    if (RefreshToolPanel(index))
        return;
    if (index == 1) {
        if (TFormOutputFind *panel = OutputFindPanel())
            panel->RefreshIfVisible();
        return;
    }
    if (index == 2) {
        if (TFormOutputFindInFiles *panel = OutputFindInFilesPanel())
            panel->RefreshIfVisible();
        return;
    }
    if (index == 6) {
        ProcessPanelPageEntered();
        return;
    }
    if (TFormOutputDisasm *panel = DisasmPanel())
        panel->RefreshIfVisible();
}
