/*
 * Implements the page host that answers while the main window has installed none: each request is
 * appended to calls as a string, and the little state a window-less run needs is kept (current
 * page, status text, navigation positions, last script name). Get hands out the installed host or
 * a file-scope default; Install only swaps the pointer and takes no ownership. The methods that
 * walk pages go through the virtual OpenPages, so a host that overrides only OpenPages still
 * drives the scroll, file-bar and interface refreshes. AddNavigationEntry feeds the shared
 * history; list rows and popup text reach JumpToNavigationEntry through NavigateToListItem.
 */
#include "page/RPageHost.h"

#include "page/TFormEdit.h"

#include "editor/RScrollAreaOrvo.h"

#include <QAction>

namespace {
// Lives as long as the program, and Get falls back to it whenever gInstalledHost is null,
// including after Install(nullptr).
RPageHost gDefaultHost;
RPageHost *gInstalledHost = nullptr;
} // namespace

RPageHost *RPageHost::Get()
{
    return gInstalledHost ? gInstalledHost : &gDefaultHost;
}

void RPageHost::Install(RPageHost *host)
{
    gInstalledHost = host;
}

void RPageHost::SetCurrentFile(TFormEdit *page)
{
    current = page;
    calls << QStringLiteral("SetCurrentFile");
}

// The first open page whose name is equal by QString == (so case counts) wins; null entries in the
// list are skipped, and no match gives null.
TFormEdit *RPageHost::FindEditorForFile(const QString &name)
{
    for (TFormEdit *p : OpenPages())
        if (p && p->GetFileName() == name)
            return p;
    return nullptr;
}

void RPageHost::SyncScrollAllPages(REditOrvo *source, Rint64 dx, Rint64 drows, bool programKind)
{
    for (TFormEdit *p : OpenPages())
        if (p)
            p->ApplySynchronize(source, dx, drows, programKind);
}

void RPageHost::SyncResultsScrollAllPages(RResultsGrid *source, int dx, int dy)
{
    for (TFormEdit *p : OpenPages())
        if (p)
            p->ApplyGridSynchronize(source, dx, dy);
}

// Only a real reason reaches the history. Every call, None included, is still added to navigation
// and calls, so the record also shows positions the history never took.
void RPageHost::AddNavigationEntry(TFormEdit *page, Rint64 position, RNavReason reason)
{
    if (reason != RNavReason::None)
        NavigationHistory()->Push(page, position, reason);
    navigation << position;
    calls << QStringLiteral("AddNavigationEntry %1 %2").arg(position).arg(int(reason));
}

void RPageHost::ShowStatusMessage(const QString &text)
{
    status = text;
    calls << QStringLiteral("Status ") + text;
}

void RPageHost::ShowStatusWarning(const QString &text)
{
    status = text;
    calls << QStringLiteral("Warning ") + text;
}

void RPageHost::ClearStatusMessage()
{
    status.clear();
    calls << QStringLiteral("ClearStatus");
}

void RPageHost::ShowOptions(int page, const QString &item, const QString &extra, bool flag)
{
    calls << QStringLiteral("ShowOptions %1 %2 %3 %4").arg(page).arg(item, extra).arg(flag);
}

int RPageHost::SaveFile(TFormEdit *)
{
    calls << QStringLiteral("SaveFile");
    return saveResult;
}

void RPageHost::FocusCurrentFile()
{
    calls << QStringLiteral("FocusCurrentFile");
}

void RPageHost::SetOpenFileTitle(TFormEdit *, const QString &title)
{
    calls << QStringLiteral("SetOpenFileTitle ") + title;
}

void RPageHost::RefreshBookmarkedFiles()
{
    calls << QStringLiteral("RefreshBookmarkedFiles");
}

// The member initializer already makes the history with the host, so this branch only builds a
// fresh 256-entry history if the pointer was reset.
RNavigationHistory *RPageHost::NavigationHistory()
{
    if (!history)
        history = std::make_unique<RNavigationHistory>(256);
    return history.get();
}

void RPageHost::JumpToNavigationEntry(const RNavigationEntry &entry, int direction)
{
    TFormEdit *page = entry.page;
    // A page pointer wins over the file name. Without one, the name is looked up among the open
    // pages, and only a non-empty name that matches no page is recorded as an OpenFile request
    // before returning.
    if (!page && !entry.fileName.isEmpty())
        page = FindEditorForFile(entry.fileName);
    if (!page) {
        // Reopening a closed file is the window's own work.
        if (!entry.fileName.isEmpty())
            calls << QStringLiteral("OpenFile ") + entry.fileName;
        return;
    }
    SetCurrentFile(page);
    // The move passes RNavReason::None: should it reach AddNavigationEntry, the jump itself is not
    // pushed onto the history being walked. The status text then follows the sign of direction.
    page->SetCursorPosition(entry.position, 0, page->GetCursorArea(), RCaretScroll::Centre,
                            RNavReason::None);
    page->FocusEditor();
    ShowStatusMessage(direction < 0   ? QStringLiteral("Jumped back to navigation position.")
                      : direction > 0 ? QStringLiteral("Jumped forward to navigation position.")
                                      : QStringLiteral("Jumped to navigation position."));
}

// The Back list shows the newest entry first while the history indexes the oldest first. With 5
// entries, item 0 maps to index 4 and item 4 to index 0. When SetCurrentIndex refuses the index,
// nothing jumps.
void RPageHost::NavigateToListItem(int item)
{
    RNavigationHistory *h = NavigationHistory();
    if (h->SetCurrentIndex(h->GetCount() - 1 - item))
        JumpToNavigationEntry(h->GetCurrentEntry(), 0);
}

// ---- File-bar requests

void RPageHost::SetPageScript(TFormEdit *page, TFormEdit *scriptPage, const QString &path,
                              bool explicitChoice)
{
    // lastScriptName is set even for a null page; only the file-bar calls need the page.
    calls << QStringLiteral("SetPageScript ") + path;
    if (page) {
        page->SetFileBarScript(path, explicitChoice);
        if (scriptPage && scriptPage->IsScriptInterface())
            scriptPage->SetFileBarRunOnFile(page->GetFileName(), explicitChoice, page);
    }
    lastScriptName = path;
}

void RPageHost::SetPageTemplate(TFormEdit *page, TFormEdit *templatePage, const QString &path,
                                bool explicitChoice)
{
    calls << QStringLiteral("SetPageTemplate ") + path;
    // Unlike SetPageScript, a null page returns after the record and changes nothing.
    if (!page)
        return;
    // An explicit template first clears the page's syntax with -1 before the template is set.
    if (explicitChoice)
        page->SetSyntax(-1, true);
    page->SetFileBarTemplate(path, explicitChoice);
    if (templatePage && templatePage->IsTemplateInterface())
        templatePage->SetFileBarRunOnFile(page->GetFileName(), explicitChoice, page);
}

int RPageHost::RunScript(bool onFile)
{
    calls << QStringLiteral("RunScript %1").arg(onFile ? 1 : 0);
    return 0;
}

int RPageHost::RunTemplate(bool onFile)
{
    calls << QStringLiteral("RunTemplate %1").arg(onFile ? 1 : 0);
    return 0;
}

void RPageHost::RefreshFileInterface(TFormEdit *)
{
    calls << QStringLiteral("RefreshFileInterface");
}

void RPageHost::SetCurrentFileSyntax(const QString &name)
{
    calls << QStringLiteral("SetCurrentFileSyntax ") + name;
}

void RPageHost::RefreshSyntaxFromFile(const QString &fileName)
{
    calls << QStringLiteral("RefreshSyntaxFromFile ") + fileName;
}

void RPageHost::JumpToNavigationItem(const QString &text)
{
    calls << QStringLiteral("JumpToNavigationItem ") + text;
    // "Nav:3" gives row 3. Text without the prefix, or with a non-number after it such as "Nav:x",
    // leaves only the record.
    if (!text.startsWith(QLatin1String("Nav:")))
        return;
    bool ok = false;
    const int row = text.mid(4).toInt(&ok);
    if (ok)
        NavigateToListItem(row);
}

QAction *RPageHost::WindowAction(const QString &name)
{
    // findChild searches the window's whole object tree by object name; with no window the answer
    // is null.
    QObject *window = GetEditorMainWindow();
    return window ? window->findChild<QAction *>(name) : nullptr;
}

void RPageHost::RefreshFileBars()
{
    calls << QStringLiteral("RefreshFileBars");
    for (TFormEdit *p : OpenPages())
        if (p)
            p->LayoutFileBar();
}

// ---- Calculator, help, offset and page-menu requests

void RPageHost::RunCalculator(TFormEdit *, Rint64 firstLine, TFormEdit *target)
{
    // With firstLine 12 and a target named a.bin this records "RunCalculator 12 a.bin"; without a
    // target nothing follows the number.
    calls << QStringLiteral("RunCalculator %1%2")
                 .arg(firstLine)
                 .arg(target ? QStringLiteral(" ") + target->GetFileName() : QString());
}

void RPageHost::ShowHelpIdentifier(const QString &name)
{
    calls << QStringLiteral("ShowHelpIdentifier ") + name;
}

void RPageHost::ShowHelpTopic(const QString &topic)
{
    calls << QStringLiteral("ShowHelpTopic ") + topic;
}

void RPageHost::ChangeTemplateOffset(TFormEdit *)
{
    calls << QStringLiteral("ChangeTemplateOffset");
}

void RPageHost::ClearTemplateOffset(TFormEdit *)
{
    calls << QStringLiteral("ClearTemplateOffset");
}

void RPageHost::ShowEditorContextMenu(TFormEdit *, const QPoint &, int kind)
{
    calls << QStringLiteral("EditorContextMenu %1").arg(kind);
}

void RPageHost::RefreshEditorsInterface(RFileInterface *fi)
{
    // A null fi matches every page; otherwise only the pages whose interface pointer equals fi
    // apply it again.
    for (TFormEdit *p : OpenPages())
        if (p && (!fi || p->GetInterface() == fi))
            p->ApplyInterface(true);
    calls << QStringLiteral("RefreshEditorsInterface");
}
