// The Find Results and Find in Files panels in their docks, and what they
// ask of the window.
#include "mainwindow/TFormOrvoEd.h"

#include "base/RResult.h"
#include "config/RConfig.h"
#include "find/RFindPanelHost.h"
#include "find/TFormOutputFind.h"
#include "find/TFormOutputFindInFiles.h"
#include "page/TFormEdit.h"
#include "results/TFormAddBookmark.h"
#include "search/RFindRanges.h"

#include <QDockWidget>

namespace {
// Keeps no state and reaches the window through gMainWindow on every call. With no main window,
// each method returns null, an empty name or R_CANCELLED, or does nothing. The one exception is
// clearing results, which falls back to the base class.
class RMainFindPanelHost : public RFindPanelHost
{
public:
    // The path is copied into a local name before being passed to OpenFile. A negative result
    // means nothing was opened. When the call does not fill page, the current editor is returned
    // instead.
    TFormEdit *OpenFile(const QString &path) override
    {
        if (!gMainWindow)
            return nullptr;
        QString name = path;
        TFormEdit *page = nullptr;
        if (gMainWindow->OpenFile(true, name, nullptr, false, 0, true, true, nullptr, -1, -1, -1,
                                  -1, true, -1, &page) < 0)
            return nullptr;
        return page ? page : gCurrentEditor;
    }
    void MakeCurrent(TFormEdit *page) override
    {
        if (gMainWindow && page)
            gMainWindow->SetCurrentFile(page, false);
    }
    void FocusPage(TFormEdit *page) override
    {
        if (!page)
            return;
        page->window()->activateWindow();
        page->FocusEditor();
    }
    void SetPanelTitle(QWidget *panel, const QString &title) override
    {
        if (gMainWindow && panel)
            gMainWindow->SetDockPanelTitle(panel->parentWidget(), title);
    }
    // Acts only when the panel sits directly in a QDockWidget that is currently visible. It
    // toggles that dock off and then returns focus to the current file.
    void HidePanel(QWidget *panel) override
    {
        auto *dock = panel ? qobject_cast<QDockWidget *>(panel->parentWidget()) : nullptr;
        if (!gMainWindow || !dock || !dock->isVisible())
            return;
        gMainWindow->ToggleDockPanel(dock, true);
        gMainWindow->FocusCurrentFile(true);
    }
    int ExportViewCSV(const QString &baseName, QAbstractItemView *view) override
    {
        return gMainWindow ? gMainWindow->ExportViewCSV(baseName, view) : R_CANCELLED;
    }
    QString GetImportCSVFileName(const QString &defaultName) override
    {
        return gMainWindow ? gMainWindow->GetImportCSVFileName(defaultName) : QString();
    }
    void UpdateFindActions() override
    {
        if (gMainWindow)
            gMainWindow->UpdateFindActions();
    }
    TFormAddBookmark *AddBookmarkDialog() override
    {
        return gMainWindow ? gMainWindow->EnsureAddBookmarkDialog() : nullptr;
    }
    void ClearFindInFilesResults() override
    {
        if (gMainWindow)
            gMainWindow->ClearFindInFilesResults(0);
        else
            RFindPanelHost::ClearFindInFilesResults();
    }
};

// Exists for the whole run; InstallFindPanelHost registers its address or null.
RMainFindPanelHost gMainFindPanelHost;
} // namespace

void TFormOrvoEd::InstallFindPanelHost(TFormOrvoEd *window)
{
    RFindPanelHost::Install(window ? &gMainFindPanelHost : nullptr);
}

// Any dock other than DockOutputFindInFiles gets a Find Results panel.
QWidget *TFormOrvoEd::CreateFindPanel(QDockWidget *dock)
{
    if (dock == DockOutputFindInFiles)
        return new TFormOutputFindInFiles(dock);
    return new TFormOutputFind(dock);
}

// Returns the panel only while its parent is this window's DockOutputFind. Otherwise, for example
// with no dock or another parent, it returns null.
TFormOutputFind *TFormOrvoEd::OutputFindPanel() const
{
    TFormOutputFind *panel = TFormOutputFind::Get();
    return panel && DockOutputFind && panel->parentWidget() == DockOutputFind ? panel : nullptr;
}

TFormOutputFindInFiles *TFormOrvoEd::OutputFindInFilesPanel() const
{
    TFormOutputFindInFiles *panel = TFormOutputFindInFiles::Get();
    return panel && DockOutputFindInFiles && panel->parentWidget() == DockOutputFindInFiles
               ? panel
               : nullptr;
}

// countOnly 0 asks for the full results and 1 for the count set. Null when the panel is not
// docked, in which case the find-bar host uses its own sets.
RFindRanges *TFormOrvoEd::GetFindInFilesResults(int countOnly)
{
    TFormOutputFindInFiles *panel = OutputFindInFilesPanel();
    return panel ? panel->GetResults(countOnly) : nullptr;
}

// The hook runs first so a running search cannot add hits to the set being cleared. Only the full
// set (0) is emptied. Every page drops its Find in Files index, and the panel is repainted only
// when refresh is nonzero.
void TFormOrvoEd::ClearFindInFilesResults(int refresh)
{
    if (StopFindInFilesHook)
        StopFindInFilesHook();
    if (RFindRanges *set = GetFindInFilesResults(0))
        set->Clear();
    if (gEditorList)
        for (int i = 0; i < gEditorList->GetCount(); ++i)
            if (auto *page = gEditorList->At<TFormEdit>(i))
                page->ClearFindInFilesIndex();
    if (refresh)
        if (TFormOutputFindInFiles *panel = OutputFindInFilesPanel())
            panel->RefreshResults();
}

// Paired with FindPanelsPageEntered: the grid position is saved as a page is left and restored
// after the panel refreshes for the next page.
void TFormOrvoEd::FindPanelsPageLeaving()
{
    if (TFormOutputFind *panel = OutputFindPanel())
        panel->SaveGridPosition();
}

void TFormOrvoEd::FindPanelsPageEntered()
{
    if (TFormOutputFind *panel = OutputFindPanel()) {
        panel->RefreshIfVisible();
        panel->RestoreGridPosition();
    }
}

// The hit is chosen from the selection start when bytes are selected, else from the cursor.
void TFormOrvoEd::FindPanelsCaretMoved()
{
    TFormOutputFind *panel = OutputFindPanel();
    TFormEdit *page = gCurrentEditor;
    if (!panel || !page)
        return;
    // A selection is followed from where it starts, wherever its caret is.
    panel->SelectHitAtIfShown(page->GetSelectionSize() > 0 ? page->GetSelectionStart()
                                                           : page->GetCursorPosition());
}

// Each of these panel-wide updates skips any panel that is not docked in its own dock.
void TFormOrvoEd::ApplyFindPanelsState()
{
    if (TFormOutputFind *panel = OutputFindPanel())
        panel->ApplyLayout();
    if (TFormOutputFindInFiles *panel = OutputFindInFilesPanel())
        panel->ApplyLayout();
}

void TFormOrvoEd::UpdateFindPanelsFont()
{
    if (TFormOutputFind *panel = OutputFindPanel())
        panel->ApplyFont();
    if (TFormOutputFindInFiles *panel = OutputFindInFilesPanel())
        panel->ApplyFont();
}

void TFormOrvoEd::ApplyFindPanelsColors()
{
    if (TFormOutputFind *panel = OutputFindPanel())
        panel->ApplyThemeColors();
    if (TFormOutputFindInFiles *panel = OutputFindInFilesPanel())
        panel->ApplyThemeColors();
}

void TFormOrvoEd::On_UpdateOutputFindResults()
{
    if (TFormOutputFind *panel = OutputFindPanel())
        panel->RefreshIfVisible();
}
