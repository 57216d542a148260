// The checksum, compare and histogram tools in the window: their dialogs,
// their three output panels and what the panels ask of the window.
#include "mainwindow/TFormOrvoEd.h"

#include "base/threads/RProgress.h"
#include "page/TFormEdit.h"
#include "tools/RToolsHost.h"
#include "tools/TFormCheckSum.h"
#include "tools/TFormCompare.h"
#include "tools/TFormHistogram.h"
#include "tools/TFormOutputChecksum.h"
#include "tools/TFormOutputCompare.h"
#include "tools/TFormOutputHistogram.h"

#include <QAction>
#include <QDockWidget>

#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"

namespace {

// Adapter through which the tools reach the main window. Each override first checks gMainWindow.
// When there is no window, it does nothing, returns null, false or 0, or falls back to the base
// class.
class RMainToolsHost : public RToolsHost
{
public:
    void ShowOutput(int index) override
    {
        if (gMainWindow)
            gMainWindow->On_ShowOutput(index);
    }
    void RefreshOutput(int index) override
    {
        if (gMainWindow)
            gMainWindow->On_RefreshOutput(index, 0);
    }
    // Does nothing while RProgress reports a GUI-thread operation running. Otherwise it hides the
    // panel's dock and then gives focus back to the current file, in that order.
    void HideDockPanelOf(QWidget *panel) override
    {
        // Not while a long operation of the GUI thread runs.
        if (!gMainWindow || RProgress::GetGui()->IsRunning())
            return;
        gMainWindow->HidePanelDock(panel);
        gMainWindow->FocusCurrentFile(false);
    }
    int ExportViewCSV(const QString &name, QAbstractItemView *view) override
    {
        // Returns 0 when no window exists, so callers get the same value as an export that wrote
        // nothing.
        return gMainWindow ? gMainWindow->ExportViewCSV(name, view) : 0;
    }
    void SetDockPanelTitle(QWidget *panel, const QString &title) override
    {
        if (gMainWindow)
            gMainWindow->SetDockPanelTitle(panel, title);
    }
    void FocusCurrentFile() override
    {
        if (gMainWindow)
            gMainWindow->FocusCurrentFile(false);
    }
    void ReportError(const QString &text) override { TFormOrvoEd::ReportError(text); }
    // A set InfoHook takes every info message in place of the base class's report. This lets
    // messages be captured instead of shown.
    void ReportInfo(const QString &text) override
    {
        if (TFormOrvoEd::InfoHook)
            TFormOrvoEd::InfoHook(text);
        else
            RToolsHost::ReportInfo(text);
    }
    void MakeCurrent(TFormEdit *page) override
    {
        if (gMainWindow && page)
            gMainWindow->SetCurrentFile(page, false);
    }
    // The path is copied into a local name because OpenFile is handed that variable. The page is
    // returned only when OpenFile reports a non-negative result. On failure the caller gets null
    // even if page was written.
    TFormEdit *OpenFile(const QString &path, bool readOnly) override
    {
        if (!gMainWindow)
            return nullptr;
        QString name = path;
        TFormEdit *page = nullptr;
        const int r = gMainWindow->OpenFile(true, name, nullptr, readOnly, 0, true, true, nullptr,
                                            -1, -1, -1, -1, true, -1, &page);
        // A negative result from OpenFile means failure, so the page pointer is ignored and null
        // is returned.
        return r >= 0 ? page : nullptr;
    }
    void ArrangeComparePages(TFormEdit *a, TFormEdit *b, int tile) override
    {
        if (gMainWindow)
            gMainWindow->ArrangeComparePages(a, b, tile);
    }
    bool IsSynchronize() override { return gMainWindow && gMainWindow->IsSynchronize(); }
    // The window's flag and the check mark of its menu action are set together, so the menu never
    // shows a stale state after a tool switches synchronizing.
    void SetSynchronize(bool on) override
    {
        if (!gMainWindow)
            return;
        gMainWindow->SetSynchronize(on);
        gMainWindow->ActionWindowsSynchronize->setChecked(on);
    }
    bool IsSynchronizeTemplate() override
    {
        return gMainWindow && gMainWindow->IsSynchronizeTemplate();
    }
    // Mirrors SetSynchronize for the template flag: the window state and the action's check mark
    // are changed together.
    void SetSynchronizeTemplate(bool on) override
    {
        if (!gMainWindow)
            return;
        gMainWindow->SetSynchronizeTemplate(on);
        gMainWindow->ActionWindowsSynchronizeTemplate->setChecked(on);
    }
    void UpdateActions() override
    {
        if (gMainWindow)
            gMainWindow->UpdateFindActions();
    }
    // Tool dialogs prefer the main frame as their parent and fall back to the window when no frame
    // exists.
    QWidget *DialogParent() override
    {
        return gMainFrame ? static_cast<QWidget *>(gMainFrame)
                          : static_cast<QWidget *>(gMainWindow);
    }
};

// The single host object. InstallToolsHost hands RToolsHost either its address or null.
RMainToolsHost ToolsWindowHost;

// Flags for the three tool dialogs: a dialog window with title bar, system menu and close button.
constexpr Qt::WindowFlags ToolsDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

} // namespace

void TFormOrvoEd::InstallToolsHost(TFormOrvoEd *window)
{
    // Passing a null window uninstalls the host, so tools stop calling into a window that is gone.
    RToolsHost::Install(window ? &ToolsWindowHost : nullptr);
}

// Builds the panel for one of the three output docks, chosen by comparing the dock pointer. Any
// other dock gets null. Only the compare panel is wired to window actions. Each connection uses
// the panel as context, so Qt drops it when the panel is destroyed.
QWidget *TFormOrvoEd::CreateToolPanel(QDockWidget *dock)
{
    if (dock == DockOutputChecksum)
        return new TFormOutputChecksum(dock);
    if (dock == DockOutputHistogram)
        return new TFormOutputHistogram(dock);
    if (dock == DockOutputCompare) {
        auto *panel = new TFormOutputCompare(dock);
        // Next and previous difference pass steps of +1 and -1. The merge actions pass 0 for left
        // and 1 for right.
        connect(ActionToolsCompareNextDifference, &QAction::triggered, panel,
                [panel] { panel->SelectDifference(1); });
        connect(ActionToolsComparePreviousDifference, &QAction::triggered, panel,
                [panel] { panel->SelectDifference(-1); });
        connect(ActionToolsCompareMergeLeft, &QAction::triggered, panel,
                [panel] { panel->MergeDifference(0); });
        connect(ActionToolsCompareMergeRight, &QAction::triggered, panel,
                [panel] { panel->MergeDifference(1); });
        connect(ActionToolsCompareClear, &QAction::triggered, panel,
                &TFormOutputCompare::on_ActionClear_triggered);
        return panel;
    }
    return nullptr;
}

// With ToolDialogHook set, the dialog is shown without a modal loop and the hook supplies the
// result. The dialog is hidden again before returning. Without the hook, exec() runs the dialog
// modally.
int TFormOrvoEd::RunToolDialog(QDialog *dialog)
{
    if (ToolDialogHook) {
        dialog->show();
        const int r = ToolDialogHook(dialog);
        dialog->hide();
        return r;
    }
    return dialog->exec();
}

TFormCheckSum *TFormOrvoEd::EnsureCheckSumDialog()
{
    // Created on first use and then reused, so control values persist between openings. The
    // ShowOutput signal is connected only once, here.
    if (!m_checkSumDialog) {
        m_checkSumDialog = new TFormCheckSum(
            gMainFrame ? static_cast<QWidget *>(gMainFrame) : this, ToolsDialogFlags);
        connect(m_checkSumDialog, &TFormCheckSum::ShowOutput, this, &TFormOrvoEd::On_ShowOutput);
    }
    return m_checkSumDialog;
}

// A null page opens nothing.
void TFormOrvoEd::ShowCheckSumDialog(TFormEdit *page)
{
    if (!page)
        return;
    TFormCheckSum *dialog = EnsureCheckSumDialog();
    dialog->LoadControls(page);
    const int accepted = RunToolDialog(dialog);
    TFormOutputChecksum *panel = TFormOutputChecksum::Get();
    // The checksum panel is refreshed whether or not the dialog was accepted. Focus moves to its
    // grid only when the dialog was accepted and the panel exists; otherwise it goes back to the
    // page.
    if (panel)
        panel->Refresh();
    if (accepted == QDialog::Accepted && panel)
        panel->FocusGrid();
    else
        FocusCurrentFile(true);
}

TFormHistogram *TFormOrvoEd::EnsureHistogramDialog()
{
    // Built lazily like the checksum dialog, but no signals are connected. Its results arrive
    // through the StartCalculation callback instead.
    if (!m_histogramDialog)
        m_histogramDialog = new TFormHistogram(
            gMainFrame ? static_cast<QWidget *>(gMainFrame) : this, ToolsDialogFlags);
    return m_histogramDialog;
}

void TFormOrvoEd::ShowHistogramDialog(TFormEdit *page)
{
    if (!page)
        return;
    TFormHistogram *dialog = EnsureHistogramDialog();
    dialog->LoadControls(page);
    // A cancelled dialog starts no calculation and returns focus to the page.
    if (RunToolDialog(dialog) != QDialog::Accepted) {
        FocusCurrentFile(true);
        return;
    }
    // The run reports back when it ends: the panel shows, or the failure
    // was reported and the focus goes back to the page.
    dialog->StartCalculation(page, [this](int result) {
        // Index 4 is the histogram panel in RefreshToolPanel, so a failed run refreshes that panel
        // if it is visible.
        if (result < 0) {
            RefreshToolPanel(4);
            FocusCurrentFile(true);
            return;
        }
        BringDockToFront(DockOutputHistogram);
        if (TFormOutputHistogram *panel = TFormOutputHistogram::Get()) {
            panel->Refresh();
            panel->FocusGrid();
        }
    });
}

// Stores and returns the dialog as a QDialog. ShowCompareDialog casts it back, which holds because
// only a TFormCompare is ever stored here.
QDialog *TFormOrvoEd::EnsureCompareDialog()
{
    if (!m_compareDialog) {
        auto *dialog = new TFormCompare(
            gMainFrame ? static_cast<QWidget *>(gMainFrame) : this, ToolsDialogFlags);
        connect(dialog, &TFormCompare::ShowOutput, this, &TFormOrvoEd::On_ShowOutput);
        connect(dialog, &TFormCompare::RefreshOutput, this, &TFormOrvoEd::On_RefreshOutput);
        m_compareDialog = dialog;
    }
    return m_compareDialog;
}

void TFormOrvoEd::ShowCompareDialog()
{
    auto *dialog = static_cast<TFormCompare *>(EnsureCompareDialog());
    // No file names and no repository ids: the dialog offers the open files.
    dialog->LoadFiles(QString(), QString(), -1, -1);
    if (RunToolDialog(dialog) != QDialog::Accepted) {
        FocusCurrentFile(true);
        return;
    }
    // Only a non-negative result moves focus to the compare grid. On failure, focus is left where
    // Compare put it.
    dialog->Compare([](int result) {
        if (result >= 0)
            if (TFormOutputCompare *panel = TFormOutputCompare::Get())
                panel->FocusGrid();
    });
}

// Tile 2 keeps the current layout and only makes pageA current when neither page already is. Any
// other value splits the tab groups, and tile == 0 picks the orientation: tile 0 passes true, tile
// 1 passes false. pageA goes to the first group and pageB to its neighbour, which is created when
// missing.
void TFormOrvoEd::ArrangeComparePages(TFormEdit *pageA, TFormEdit *pageB, int tile)
{
    if (!pageA || !pageB)
        return;
    if (tile == 2) {
        if (gCurrentEditor != pageA && gCurrentEditor != pageB)
            SetCurrentFile(pageA, false);
        return;
    }
    RTabWidget *first = MainFirstTabGroup();
    if (!first)
        return;
    if (gMainTabStack)
        gMainTabStack->SetGroupOrientation(tile == 0);
    // MoveEditorToTabGroup appends the page at the end of the group, at index first->count(), and
    // only when it is not already there.
    if (pageA->GetTabWidget() != first)
        MoveEditorToTabGroup(pageA, first, first->count(), 1);
    first->setCurrentWidget(pageA);
    // When both arguments are the same page, only the first group is arranged.
    if (pageB != pageA) {
        RTabWidget *second = NeighbourTabGroup(first, 1);
        if (!second)
            CreateTabGroup(first, pageB);
        else if (pageB->GetTabWidget() != second)
            MoveEditorToTabGroup(pageB, second, second->count(), 1);
        if (RTabWidget *group = pageB->GetTabWidget())
            group->setCurrentWidget(pageB);
    }
    // pageA always ends as the current file, even after pageB's group was brought forward.
    SetCurrentFile(pageA, false);
}

void TFormOrvoEd::CompareFollowCaret(TFormEdit *page)
{
    TFormOutputCompare *panel = TFormOutputCompare::Get();
    // Only pages with compare set follow the panel. A non-empty selection syncs to its start,
    // otherwise to the caret. For example, a selection of 4 from offset 100 syncs to 100.
    if (panel && page && page->compare)
        panel->SyncToCursor(page->GetSelectionSize() > 0 ? page->GetSelectionStart()
                                                         : page->GetCursorPosition());
}

// Maps panel indexes to panels: 3 is compare, 4 is histogram, 5 is checksum. It returns true for
// these three even when the panel does not exist, and false for any other index.
bool TFormOrvoEd::RefreshToolPanel(int index)
{
    if (index == 3) {
        if (TFormOutputCompare *panel = TFormOutputCompare::Get())
            panel->RefreshIfVisible();
        return true;
    }
    if (index == 5) {
        if (TFormOutputChecksum *panel = TFormOutputChecksum::Get())
            panel->RefreshIfVisible();
        return true;
    }
    if (index == 4) {
        if (TFormOutputHistogram *panel = TFormOutputHistogram::Get())
            panel->RefreshIfVisible();
        return true;
    }
    return false;
}

void TFormOrvoEd::On_UpdateCompareResults()
{
    RefreshToolPanel(3);
}

void TFormOrvoEd::RefreshToolPanels()
{
    // Refreshes compare, histogram and checksum, each only if visible.
    RefreshToolPanel(3);
    RefreshToolPanel(4);
    RefreshToolPanel(5);
}

void TFormOrvoEd::ApplyToolPanelsState()
{
    // Re-applies stored layout and appearance to whichever panels exist. Missing panels are
    // skipped.
    if (TFormOutputChecksum *panel = TFormOutputChecksum::Get())
        panel->ApplyColumnWidths();
    if (TFormOutputHistogram *panel = TFormOutputHistogram::Get())
        panel->ApplyLayout();
    if (TFormOutputCompare *panel = TFormOutputCompare::Get()) {
        panel->ApplySettings();
        panel->ApplyTheme();
    }
}

void TFormOrvoEd::UpdateToolPanelsFont()
{
    if (TFormOutputChecksum *panel = TFormOutputChecksum::Get())
        panel->UpdateFont();
    if (TFormOutputHistogram *panel = TFormOutputHistogram::Get())
        panel->UpdateFont();
    if (TFormOutputCompare *panel = TFormOutputCompare::Get())
        panel->UpdateFont();
}
