// The goto and select bars, the range dialog behind the byte commands and
// Starting Address, and the Find Strings dialog in the window.
#include "mainwindow/TFormOrvoEd.h"

#include "config/RStateBlocks.h"
#include "document/RFile.h"
#include "find/TFormFindStrings.h"
#include "find/TFormGotoBar.h"
#include "find/TFormSelect.h"
#include "find/TFormSelectBar.h"
#include "page/TFormEdit.h"

// The goto bar is built on the first call and reused after that. EnsureFindBar runs before the
// constructor, so the find bar's host already exists when the new bar is made.
TFormGotoBar *TFormOrvoEd::EnsureGotoBar()
{
    if (!m_gotoBar) {
        // The find bar's host places every bar of the tab group.
        EnsureFindBar();
        m_gotoBar = new TFormGotoBar(this);
        m_gotoBar->ApplyThemeColors();
    }
    return m_gotoBar;
}

TFormSelectBar *TFormOrvoEd::EnsureSelectBar()
{
    if (!m_selectBar) {
        // The same order as the goto bar: the find bar's host first, then the select bar, built
        // once.
        EnsureFindBar();
        m_selectBar = new TFormSelectBar(this);
        m_selectBar->ApplyThemeColors();
    }
    return m_selectBar;
}

TFormSelect *TFormOrvoEd::RangeDialog(int mode)
{
    // Each of the seven modes keeps its own dialog, built on its first request. A mode outside
    // 0..6 is clamped, so 9 is served by mode 6's dialog and -1 by mode 0's.
    mode = qBound(0, mode, 6);
    // The find bar's host reports the dialogs' refusals as well.
    EnsureFindBar();
    if (!m_rangeDialogs[mode])
        m_rangeDialogs[mode] =
            new TFormSelect(mode, this,
                            Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                Qt::WindowCloseButtonHint);
    return m_rangeDialogs[mode];
}

TFormFindStrings *TFormOrvoEd::FindStringsDialog()
{
    EnsureFindBar();
    // The Find Strings dialog is also created once and kept.
    if (!m_findStringsDialog)
        m_findStringsDialog = new TFormFindStrings(this);
    return m_findStringsDialog;
}

void TFormOrvoEd::ShowGotoBar()
{
    // Without a current editor nothing is built or shown.
    if (!gCurrentEditor)
        return;
    TFormGotoBar *bar = EnsureGotoBar();
    bar->ShowBar();
    // Colors are applied on every show, not only when the bar is first created.
    bar->ApplyThemeColors();
}

int TFormOrvoEd::GotoQuietly(const QString &text, int type)
{
    // The result is -1 when no editor is current, otherwise whatever the bar's Goto returns.
    if (!gCurrentEditor)
        return -1;
    return EnsureGotoBar()->Goto(text, type, 1);
}

void TFormOrvoEd::SelectBarFollowSelection()
{
    // Only a bar that exists and is visible copies the new selection. A hidden bar or one never
    // built is left as it is.
    if (m_selectBar && m_selectBar->isVisible())
        m_selectBar->FillFromSelection();
}

void TFormOrvoEd::on_ActionViewStartingAddress_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page || !page->GetFile())
        return;
    TFormSelect *dialog = RangeDialog(TFormSelect::ModeStartingAddress);
    // The dialog is seeded with the page's current starting address and its file size.
    dialog->SetType(TFormSelect::ModeStartingAddress, page->GetStartingAddress(), -1,
                    page->GetFileSize());
    RememberFocusWidget();
    // exec runs its own event loop, so the current page may have changed by the time it returns.
    // The address is applied only if the dialog was accepted and the same page is still current.
    if (dialog->exec() == QDialog::Accepted && gCurrentEditor == page) {
        page->SetStartingAddress(dialog->GetStart(), false);
        UpdateAllStatusFields();
    }
    // Focus goes back to the current file whether the dialog was accepted or cancelled.
    FocusCurrentFile(true);
}
