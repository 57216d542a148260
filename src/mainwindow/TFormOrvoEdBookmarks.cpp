// The Bookmarks panel of the main window, the bookmark dialog and the
// Search menu's bookmark commands.
#include "mainwindow/TFormOrvoEd.h"

#include "base/threads/RMessages.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"
#include "results/TFormAddBookmark.h"
#include "results/TFormBookmarks.h"

#include <QDockWidget>

// Builds the Bookmarks panel and points its static command hooks at the main window; each hook
// looks up gMainWindow when called and gives null, -1 or an empty string if there is none.
QWidget *TFormOrvoEd::CreateBookmarksPanel(QDockWidget *dock)
{
    auto *panel = new TFormBookmarks(dock);
    panel->ApplyOptions();
    TFormAddBookmark::SetProvider([]() -> TFormAddBookmark * {
        return gMainWindow ? gMainWindow->EnsureAddBookmarkDialog() : nullptr;
    });
    TFormBookmarks::AddBookmarkCommand = [] {
        if (gMainWindow)
            gMainWindow->AddBookmarkCommand();
    };
    TFormBookmarks::ClearAllBookmarksCommand = [] {
        if (gMainWindow)
            gMainWindow->ClearAllBookmarksCommand();
    };
    TFormBookmarks::ExportViewCSV = [](const QString &name, RTemplateView *view) {
        return gMainWindow ? gMainWindow->ExportViewCSV(name, view) : -1;
    };
    TFormBookmarks::ImportFileName = [](const QString &name) {
        return gMainWindow ? gMainWindow->GetImportCSVFileName(name) : QString();
    };
    return panel;
}

TFormBookmarks *TFormOrvoEd::BookmarksPanel() const
{
    return TFormBookmarks::Instance();
}

TFormAddBookmark *TFormOrvoEd::EnsureAddBookmarkDialog()
{
    // Created once and reused, parented to gMainFrame when it exists and otherwise to this window.
    if (!m_addBookmarkDialog) {
        m_addBookmarkDialog = new TFormAddBookmark(
            gMainFrame ? static_cast<QWidget *>(gMainFrame) : this,
            Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                Qt::WindowCloseButtonHint);
    }
    return m_addBookmarkDialog;
}

void TFormOrvoEd::AddBookmarkCommand()
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    TFormAddBookmark *dialog = EnsureAddBookmarkDialog();
    // With a selection of at least one byte the bookmark covers it, else it is zero-length at the
    // cursor: start 100 with 16 bytes selected gives Prepare(100, 16), no selection with the
    // cursor at 42 gives Prepare(42, 0).
    const Rint64 length = page->GetSelectionSize();
    if (length >= 1)
        dialog->Prepare(page->GetSelectionStart(), length);
    else
        dialog->Prepare(page->GetCursorPosition(), 0);
    dialog->exec();
}

void TFormOrvoEd::ToggleBookmarkCommand()
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // The dialog is only used for its bookmark lookup and edits here; it is never shown.
    TFormAddBookmark *operations = EnsureAddBookmarkDialog();
    const Rint64 length = page->GetSelectionSize();
    const Rint64 position = length > 0 ? page->GetSelectionStart() : page->GetCursorPosition();
    // A bookmark at the position is removed after the selection collapses onto it; otherwise one
    // is added at once, covering the selection's length.
    if (operations->FindBookmarkAt(page, position, nullptr)) {
        page->SetSelection(position, 0, 1);
        // A toggle is no jump: it leaves the navigation history alone.
        page->SetCursorPosition(position, RNavReason::None);
        operations->RemoveBookmarkAt(position);
    } else {
        operations->QuickAddBookmark(position, length);
    }
}

void TFormOrvoEd::ClearAllBookmarksCommand()
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    if (!page->HasBookmarks()) {
        ShowStatusMessage(QStringLiteral("No bookmarks exist to delete."));
        return;
    }
    const int answer =
        ShowMessageBox(4, QStringLiteral("Are you sure you want to clear all bookmarks?"),
                       RMessageButton(QStringLiteral("C&lear"), 0),
                       RMessageButton(QStringLiteral("&Cancel"), 1));
    // Only the Clear button (0) goes on; any other answer leaves the bookmarks.
    if (answer != 0)
        return;
    page->ClearBookmarks();
    // The panel still lists the cleared bookmarks until it refreshes.
    if (TFormBookmarks *panel = BookmarksPanel())
        panel->Refresh();
    ShowStatusMessage(QStringLiteral("Cleared all bookmarks."));
}

void TFormOrvoEd::BookmarksPageLeaving()
{
    // Saved here so that entering the page again can restore it.
    if (TFormBookmarks *panel = BookmarksPanel())
        panel->SaveViewState();
}

void TFormOrvoEd::BookmarksPageEntered()
{
    if (TFormBookmarks *panel = BookmarksPanel()) {
        // The list is refreshed first, so the restored view state applies to the current entries.
        panel->RefreshIfVisible();
        panel->RestoreViewState();
    }
}
