// Commands the pages ask for: the template offset of the Templates menu and
// the jump to an entry of the navigation history.
#include "mainwindow/TFormOrvoEd.h"

#include "base/text/RTypedValue.h"
#include "base/threads/RMessages.h"
#include "document/RFile.h"
#include "page/RNavigationHistory.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "results/RTemplateView.h"
#include "widgets/TFormInput.h"

namespace {
// The offset text the page shows after " @ " in its results title.
QString OffsetText(Rint64 offset)
{
    // Formats in upper-case hex with an h suffix, so 4096 gives "1000h" and 255 gives "FFh".
    return QString::number(offset, 16).toUpper() + QLatin1Char('h');
}
} // namespace

void TFormOrvoEd::on_ActionTemplateChangeOffset_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page || !page->GetFile())
        return;
    // The prompt starts from the text last entered when an offset is set. Otherwise it starts from
    // the caret, so a caret at 255 proposes "FFh".
    const QString initial = page->templateOffset > 0 ? page->templateOffsetText
                                                     : OffsetText(page->GetCursorPosition());
    QString text;
    bool accepted = false;
    // A hook replaces the dialog entirely, and the focus widget is then not remembered.
    if (TemplateOffsetHook) {
        accepted = TemplateOffsetHook(initial, &text);
    } else {
        RememberFocusWidget();
        TFormInput *input = TFormInput::Shared(gMainFrame);
        input->Setup(QStringLiteral("Change Template Offset"),
                     QStringLiteral("Run the template starting at offset:"), initial);
        accepted = input->exec() == QDialog::Accepted;
        text = input->GetText();
    }
    // On cancel, focus returns to the file and nothing else changes.
    if (!accepted) {
        FocusCurrentFile(true);
        return;
    }
    text = text.trimmed();
    int error = 0;
    const Rint64 offset = ParseInteger(text, 1, &error, false, true, nullptr);
    // Zero is always accepted, even for an empty file. A nonzero offset must be below the size:
    // with a size of 0x100, "FFh" passes and "100h" is rejected.
    const Rint64 size = page->GetFile()->Size();
    // An offset past the data would run the template on nothing.
    if (error != 0 || offset < 0 || (offset > 0 && offset >= size)) {
        // The upper bound shown is size minus one, clamped at zero, so an empty file reports "0h".
        ReportError(QStringLiteral("Invalid template offset '%1'. Enter a position from 0 to %2.")
                        .arg(text, OffsetText(qMax<Rint64>(size - 1, 0))));
        FocusCurrentFile(true);
        return;
    }
    // Zero clears the offset instead of storing it, which keeps templateOffset > 0 meaning that an
    // offset is set.
    if (offset == 0) {
        page->ClearTemplateOffset();
    } else {
        page->templateOffset = offset;
        // The trimmed text is kept as typed, so the next prompt offers it back.
        page->templateOffsetText = text;
    }
    // The header is refreshed before any rerun, so the title already shows the new offset.
    page->UpdateResultsHeader();
    // Results at the old offset no longer describe the page.
    if (!page->templateName.isEmpty())
        RunTemplate(0, 0);
    else
        FocusCurrentFile(true);
}

void TFormOrvoEd::on_ActionTemplateClearOffset_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    // The second value counts too. The template reruns only when something was actually cleared
    // and the page names a template.
    const bool had = page->templateOffset > 0 || page->templateSecondValue > 0;
    page->ClearTemplateOffset();
    page->UpdateResultsHeader();
    if (had && !page->templateName.isEmpty())
        RunTemplate(0, 0);
}

void TFormOrvoEd::on_ActionEditGoBack_triggered(bool)
{
    RNavigationHistory *history = RPageHost::Get()->NavigationHistory();
    // An entry that names neither a page nor a file is passed over.
    while (history && history->CanGoBack()) {
        const RNavigationEntry entry = history->GoBack();
        if (entry.page || !entry.fileName.isEmpty()) {
            // A direction of -1 picks the "back" status message.
            JumpToNavigationEntry(entry, -1);
            break;
        }
    }
    UpdateNavigationActions();
}

void TFormOrvoEd::on_ActionEditGoForward_triggered(bool)
{
    RNavigationHistory *history = RPageHost::Get()->NavigationHistory();
    while (history && history->CanGoForward()) {
        const RNavigationEntry entry = history->GoForward();
        if (entry.page || !entry.fileName.isEmpty()) {
            JumpToNavigationEntry(entry, 1);
            break;
        }
    }
    UpdateNavigationActions();
}

void TFormOrvoEd::On_JumpToNavigationItem_clicked(const QString &text)
{
    // The text is "Nav:" followed by an item counted from the newest entry. With 5 entries, item 0
    // maps to index 4 and item 1 to index 3.
    if (!text.startsWith(QLatin1String("Nav:")))
        return;
    bool ok = false;
    const int item = text.mid(4).toInt(&ok);
    RNavigationHistory *history = RPageHost::Get()->NavigationHistory();
    if (!ok || !history || item < 0 || item >= history->GetCount())
        return;
    // The jump happens only if the history accepts the new index.
    if (history->SetCurrentIndex(history->GetCount() - 1 - item))
        JumpToNavigationEntry(history->GetCurrentEntry(), 0);
    UpdateNavigationActions();
}

void TFormOrvoEd::JumpToNavigationEntry(const RNavigationEntry &entry, int direction)
{
    TFormEdit *page = entry.page;
    if (!page) {
        // A closed page's file is opened again.
        if (entry.fileName.isEmpty())
            return;
        // An open page for the file is reused before the file is opened again.
        page = FindEditorForFile(entry.fileName, 0);
        if (!page) {
            QString name = entry.fileName;
            // If opening fails or yields no page, the jump ends with no status message.
            if (OpenFile(true, name, nullptr, false, 0, true, true, nullptr, -1, -1, -1, -1, true,
                         -1, &page) < 0 ||
                !page)
                return;
        }
    }
    // The page is made current first, so the grid lookup and the caret move act on it.
    if (page != gCurrentEditor)
        SetCurrentFile(page, false);
    RTemplateView *grid = nullptr;
    // Grid 1 is the page's auto grid and grid 2 is the variables results view; any other value
    // gives none. Row entries without a grid or with a negative row fall back to a plain caret
    // jump that focuses the editor.
    if (entry.IsRowKind())
        grid = entry.grid == 1   ? qobject_cast<RTemplateView *>(page->GridAuto)
               : entry.grid == 2 ? VariablesResultsView()
                                 : nullptr;
    if (grid && entry.row >= 0) {
        const bool local = entry.reason == RNavReason::TemplateLocal;
        page->SetCursorPosition(entry.position, 0, page->GetCursorArea(), RCaretScroll::Centre,
                                RNavReason::None);
        // Template-local entries pass -1 for the position and 1 as the last argument; all others
        // pass the entry's position and 0.
        grid->SelectRow(entry.row, local ? -1 : entry.position, 1, local ? 1 : 0);
    } else {
        page->SetCursorPosition(entry.position, 0, page->GetCursorArea(), RCaretScroll::Centre,
                                RNavReason::None);
        page->FocusEditor();
    }
    // The sign of direction picks the message, and 0 is the jump from the navigation list.
    ShowStatusMessage(direction < 0   ? QStringLiteral("Jumped back to navigation position.")
                      : direction > 0 ? QStringLiteral("Jumped forward to navigation position.")
                                      : QStringLiteral("Jumped to navigation position."));
}
