// The file bar's popup lists, what choosing an entry does, and the file
// bar's run, hide and show buttons.
#include "page/TFormEdit.h"

#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "config/RTemplateEntry.h"
#include "config/records/RSyntax.h"
#include "editor/TFormFileBarList.h"
#include "page/RPageHost.h"

#include "widgets/RToolButton.h"

#include <QToolButton>

namespace {

// Returns the global configuration when it exists; otherwise it returns a configuration created on
// first use and kept for the rest of the run. Settings written to that fallback, such as the hide
// and show flags, are not carried over once gConfig is set.
RConfig *PopupSettings()
{
    static RConfig *fallback = nullptr;
    if (gConfig)
        return gConfig;
    if (!fallback)
        fallback = new RConfig;
    return fallback;
}

bool IsTemplateSyntaxEntry(const RTemplateEntry *t)
{
    // Only the first six characters of the category are compared, so "Syntax" and "Syntaxes" both
    // match, while a shorter category matches only if it is exactly "Syntax".
    return t->category.left(6) == QLatin1String("Syntax");
}

// The document names of the open pages of one kind (script or template).
QStringList OpenSourceNames(bool templates)
{
    QStringList names;
    for (TFormEdit *p : RPageHost::Get()->OpenPages())
        if (p && (templates ? p->IsTemplateInterface() : p->IsScriptInterface()))
            names << p->GetFileName();
    return names;
}

// Recent files of an extension (case ignored) that no page shows.
QStringList ClosedRecentFiles(const QString &extension)
{
    QStringList names;
    const RHistoryList &recent = PopupSettings()->RecentFiles;
    RPageHost *host = RPageHost::Get();
    for (int i = 0; i < recent.GetCount(); ++i) {
        const QString &path = recent.Get(i);
        // The extension is compared with the whole of ExtractFileExt's result, ignoring case.
        if (ExtractFileExt(path).compare(extension, Qt::CaseInsensitive) != 0)
            continue;
        // A path counts as closed when the host finds no editor for it, so a recent file that is
        // open appears only in the Open group.
        if (!host->FindEditorForFile(path))
            names << path;
    }
    return names;
}

// The caller passes the group's closing marker: the template popup uses "!>" and the syntax popup
// uses ">". Only templates whose category passes IsTemplateSyntaxEntry are listed.
void AppendTemplateSyntaxGroup(QStringList &entries, const QString &close)
{
    entries << QStringLiteral("<Syntax (Templates)");
    RList &templates = PopupSettings()->Templates;
    for (int i = 0; i < templates.Count; ++i)
        if (auto *t = templates.At<RTemplateEntry>(i); t && IsTemplateSyntaxEntry(t))
            entries << t->name;
    entries << QStringLiteral("(none - plain)") << close;
}

void ShowFileBarList(int kind, TFormEdit *page, QToolButton *button, RStatusLabel *label,
                     const QString &current, const QStringList &entries, int runScript,
                     int above)
{
    // The choice comes back to the page, whoever shows the list.
    TFormFileBarList::SetSelectHook(&TFormEdit::SelectFileBarItem);
    // One shared list serves every page and kind. Kind, page, button, label, current text,
    // runScript and above are handed to it unchanged.
    TFormFileBarList::Shared()->ShowList(kind, page, button, label, current, entries, runScript,
                                         above);
}

// Both spellings are treated as a choice of nothing. "(none)" comes from the run-on-file list and
// "(none - plain)" from the syntax groups.
bool IsNoneEntry(const QString &text)
{
    return text == QLatin1String("(none)") || text == QLatin1String("(none - plain)");
}

} // namespace

// ---- entries

QStringList TFormEdit::FileBarInterfaceEntries(TFormEdit *page, QString *current)
{
    // Ampersands are stripped from both the entries and the current name, so the current name
    // compares equal to its entry. Current is empty when there is no page or the page has no
    // interface.
    QStringList entries;
    RList &list = PopupSettings()->FileInterfaces;
    for (int i = 0; i < list.Count; ++i)
        if (auto *fi = list.At<RFileInterface>(i))
            entries << StripAmpersands(fi->name);
    if (current)
        *current = page && page->fileInterface ? StripAmpersands(page->fileInterface->name)
                                               : QString();
    return entries;
}

QStringList TFormEdit::FileBarScriptEntries(TFormEdit *page, QString *current)
{
    QStringList entries;
    // The Open group appears only when some script page is open. The Installed group is added even
    // when it is empty, and the Recent group ends in ">" rather than "!>".
    const QStringList open = OpenSourceNames(false);
    if (!open.isEmpty())
        entries << QStringLiteral("<Open Scripts") << open << QStringLiteral("!>");
    entries << QStringLiteral("<Installed Scripts");
    RList &scripts = PopupSettings()->Scripts;
    for (int i = 0; i < scripts.Count; ++i)
        if (auto *s = scripts.At<RScriptRecord>(i))
            entries << s->name;
    entries << QStringLiteral("!>");
    entries << QStringLiteral("<Recent Scripts") << ClosedRecentFiles(QStringLiteral(".1sc"))
            << QStringLiteral(">");
    // Without a page, the current entry is the host's last script name, which SelectFileBarItem
    // sets when a script is chosen without a page.
    if (current)
        *current = page ? page->scriptName : RPageHost::Get()->LastScriptName();
    return entries;
}

QStringList TFormEdit::FileBarTemplateEntries(TFormEdit *page, bool syntax, QString *current)
{
    QStringList entries;
    // With syntax set, the template syntax group goes first, followed by the same groups the plain
    // template popup shows.
    if (syntax)
        AppendTemplateSyntaxGroup(entries, QStringLiteral("!>"));
    const QStringList open = OpenSourceNames(true);
    if (!open.isEmpty())
        entries << QStringLiteral("<Open Templates") << open << QStringLiteral("!>");
    entries << QStringLiteral("<Installed Templates");
    RList &templates = PopupSettings()->Templates;
    for (int i = 0; i < templates.Count; ++i)
        if (auto *t = templates.At<RTemplateEntry>(i))
            entries << t->name;
    entries << QStringLiteral("!>");
    entries << QStringLiteral("<Recent Templates") << ClosedRecentFiles(QStringLiteral(".bt"))
            << QStringLiteral(">");
    if (current)
        *current = page ? page->templateName : QString();
    return entries;
}

QStringList TFormEdit::FileBarSyntaxEntries(TFormEdit *page, QString *current)
{
    QStringList entries;
    RConfig *cfg = PopupSettings();
    // The Tree-sitter group appears only while highlighting is enabled, and it lists only syntaxes
    // whose Visible is nonzero. Both syntax groups end in "(none - plain)".
    if (cfg->SyntaxHighlightingEnabled) {
        entries << QStringLiteral("{Syntax (Tree-sitter)");
        for (int i = 0; i < cfg->Syntaxes.Count; ++i)
            if (auto *s = cfg->Syntaxes.At<RSyntax>(i); s && s->Visible != 0)
                entries << s->MenuText;
        entries << QStringLiteral("(none - plain)") << QStringLiteral(">");
    }
    AppendTemplateSyntaxGroup(entries, QStringLiteral(">"));
    const QStringList open = OpenSourceNames(true);
    if (!open.isEmpty())
        entries << QStringLiteral("<Open Templates") << open << QStringLiteral(">");
    // Current is cleared first so that it is empty when there is no page. A template name wins
    // over the syntax: a page with template "X.bt" and syntax "C++" shows "X.bt".
    if (current) {
        current->clear();
        if (page)
            *current = !page->templateName.isEmpty() ? page->templateName
                       : page->syntax                ? page->syntax->MenuText
                                                     : QString();
    }
    return entries;
}

QStringList TFormEdit::FileBarFileEntries(TFormEdit *page, QString *current)
{
    // Without a page, the list and the current name are both empty.
    if (current)
        current->clear();
    if (!page)
        return {};
    QStringList entries{QStringLiteral("<Run on File")};
    const bool templatePage = page->IsTemplateInterface();
    for (TFormEdit *p : RPageHost::Get()->OpenPages()) {
        // A template page lists itself and every page that is not a template page. A script page
        // lists every open page. For example, with A.bt current and B.bt and data.bin open, the
        // list is A.bt and data.bin.
        if (!p || (templatePage && p != page && p->IsTemplateInterface()))
            continue;
        entries << p->GetFileNameWithViewNumber();
    }
    // Only a script page may be set to run on no file.
    if (page->IsScriptInterface())
        entries << QStringLiteral("(none)");
    entries << QStringLiteral("!>");
    if (current)
        *current = page->runOnFileName;
    return entries;
}

// ---- popups

void TFormEdit::DisplayFileBarInterfacePopup(TFormEdit *page, int above, QToolButton *button,
                                             RStatusLabel *label)
{
    QString current;
    const QStringList entries = FileBarInterfaceEntries(page, &current);
    // Unlike the other popups, this one does not make the page current first.
    ShowFileBarList(TFormFileBarList::Interfaces, page, button, label, current, entries, 0, above);
}

void TFormEdit::DisplayFileBarScriptPopup(TFormEdit *page, int above, QToolButton *button,
                                          RStatusLabel *label)
{
    // The page is made current first because, on selection, the handler calls host methods that
    // take no page, such as RunScript.
    if (page)
        RPageHost::Get()->SetCurrentFile(page);
    QString current;
    const QStringList entries = FileBarScriptEntries(page, &current);
    ShowFileBarList(TFormFileBarList::Scripts, page, button, label, current, entries, 0, above);
}

void TFormEdit::DisplayFileBarTemplatePopup(TFormEdit *page, int above, QToolButton *button,
                                            RStatusLabel *label, bool syntax)
{
    if (page)
        RPageHost::Get()->SetCurrentFile(page);
    QString current;
    const QStringList entries = FileBarTemplateEntries(page, syntax, &current);
    ShowFileBarList(TFormFileBarList::Templates, page, button, label, current, entries, 0, above);
}

void TFormEdit::DisplayFileBarSyntaxPopup(TFormEdit *page, int above, QToolButton *button,
                                          RStatusLabel *label)
{
    if (page)
        RPageHost::Get()->SetCurrentFile(page);
    QString current;
    const QStringList entries = FileBarSyntaxEntries(page, &current);
    ShowFileBarList(TFormFileBarList::Syntax, page, button, label, current, entries, 0, above);
}

void TFormEdit::DisplayFileBarFilePopup(TFormEdit *page, int above, QToolButton *button,
                                        RStatusLabel *label)
{
    if (!page)
        return;
    RPageHost::Get()->SetCurrentFile(page);
    QString current;
    const QStringList entries = FileBarFileEntries(page, &current);
    // The runScript argument is 1 only for a script page.
    ShowFileBarList(TFormFileBarList::RunOnFile, page, button, label, current, entries,
                    page->IsScriptInterface() ? 1 : 0, above);
}

// ---- choosing an entry

void TFormEdit::SelectFileBarItem(TFormEdit *page, int kind, const QString &text)
{
    RPageHost *host = RPageHost::Get();
    RConfig *cfg = PopupSettings();
    switch (kind) {
    case TFormFileBarList::Interfaces: {
        // An unknown interface name, or a missing page, changes nothing.
        RFileInterface *fi = cfg->FindInterfaceByName(text);
        if (!page || !fi)
            return;
        page->SetInterface(fi, false);
        page->ApplyInterface(true);
        host->RefreshFileInterface(page);
        return;
    }
    case TFormFileBarList::Scripts: {
        RScriptRecord *entry = cfg->FindScriptByName(text);
        // An installed script's name is mapped to its path. Any other text, whether from the Open
        // or Recent group, is used as the path itself.
        const QString path = entry ? entry->GetFilePath() : text;
        if (page) {
            TFormEdit *source = host->FindEditorForFile(path);
            // An editor open on that path is used as the source only if it is a script page;
            // otherwise nullptr is passed.
            if (source && !source->IsScriptInterface())
                source = nullptr;
            host->SetPageScript(page, source, path, true);
        } else {
            host->SetLastScriptName(path);
        }
        // The script runs whether or not there was a page.
        host->RunScript(false);
        return;
    }
    case TFormFileBarList::Templates:
    case TFormFileBarList::Syntax: {
        if (!page)
            return;
        // Choosing none clears the template, and for the Syntax kind it also clears the current
        // file's syntax. The status bar is updated only when the page is current, and template
        // results are dropped.
        if (IsNoneEntry(text)) {
            if (kind == TFormFileBarList::Syntax)
                host->SetCurrentFileSyntax(QString());
            page->SetFileBarTemplate(QString(), false);
            if (page->IsCurrentPage())
                host->UpdateStatusSyntax(page);
            page->ClearTemplateResults();
            return;
        }
        // The name follows the eight-character prefix. For example, "*syntax:C++" gives "C++", and
        // "*syntax:(none - plain)" gives an empty name.
        if (text.startsWith(QLatin1String("*syntax:"))) {
            const QString name = text.mid(8);
            host->SetCurrentFileSyntax(IsNoneEntry(name) ? QString() : name);
            // The file bar is rebuilt so that it shows the new syntax, and focus then returns to
            // the current file.
            page->BuildFileBar();
            host->FocusCurrentFile();
            return;
        }
        RTemplateEntry *entry = cfg->FindTemplateByName(text);
        // As with scripts, an installed template's name is mapped to its expanded file name, and
        // any other text is taken as a path.
        const QString path = entry ? entry->GetExpandedFileName() : text;
        TFormEdit *source = host->FindEditorForFile(path);
        if (source && !source->IsTemplateInterface())
            source = nullptr;
        host->SetPageTemplate(page, source, path, true);
        host->RunTemplate(false);
        return;
    }
    case TFormFileBarList::RunOnFile: {
        if (!page)
            return;
        // Nothing is chosen for a none entry or for text that no open editor matches.
        TFormEdit *chosen = IsNoneEntry(text) ? nullptr : host->FindEditorForFile(text);
        // The roles swap here. The chosen page gets this page as its template or script source,
        // under this page's file name. For example, picking data.bin from A.bt sets data.bin's
        // template to A.bt.
        if (chosen && page->IsTemplateInterface()) {
            host->SetPageTemplate(chosen, page, page->GetFileName(), true);
        } else if (chosen && page->IsScriptInterface()) {
            host->SetPageScript(chosen, page, page->GetFileName(), true);
        } else if (!chosen) {
            // With no page found, the text itself is stored as the run-on-file name, or an empty
            // name for none.
            page->SetFileBarRunOnFile(IsNoneEntry(text) ? QString() : text, true, nullptr);
        }
        // This page then runs on its target, whichever branch was taken.
        page->RunOnTarget();
        return;
    }
    case TFormFileBarList::Navigation:
        // Navigation needs no page; the text goes straight to the host.
        host->JumpToNavigationItem(text);
        return;
    default:
        return;
    }
}

void TFormEdit::RunOnTarget()
{
    RPageHost *host = RPageHost::Get();
    // A calculator takes precedence over a template or script interface. A page with none of the
    // three does nothing.
    if (HasCalculator())
        RunCalculator();
    else if (IsTemplateInterface())
        host->RunTemplate(true);
    else if (IsScriptInterface())
        host->RunScript(true);
}

// ---- buttons

void TFormEdit::On_ButtonEditAs_Clicked(bool)
{
    // The popup opens only when the sender is a QToolButton, and it is placed against that button
    // with no status label.
    if (auto *b = qobject_cast<QToolButton *>(sender()))
        DisplayFileBarInterfacePopup(this, 0, b, nullptr);
}

void TFormEdit::On_ButtonChooseScript_Clicked(bool)
{
    if (auto *b = qobject_cast<QToolButton *>(sender()))
        DisplayFileBarScriptPopup(this, 0, b, nullptr);
}

void TFormEdit::On_ButtonChooseTemplate_Clicked(bool)
{
    // Bit 8 of the option mask adds the template syntax group.
    if (auto *b = qobject_cast<QToolButton *>(sender()))
        DisplayFileBarTemplatePopup(this, 0, b, nullptr, (FileBarOptionMask() & 8) != 0);
}

void TFormEdit::On_ButtonChooseFile_Clicked(bool)
{
    if (auto *b = qobject_cast<QToolButton *>(sender()))
        DisplayFileBarFilePopup(this, 0, b, nullptr);
}

void TFormEdit::On_ButtonHide_Clicked(bool)
{
    RConfig *cfg = PopupSettings();
    (IsScriptOrTemplatePage() ? cfg->FileBarEnabledScripts : cfg->FileBarEnabled) = 0;
    // The editors' interface is then refreshed so the change shows.
    RPageHost::Get()->RefreshEditorsInterface(nullptr);
}

void TFormEdit::On_ButtonShow_Clicked(bool)
{
    RConfig *cfg = PopupSettings();
    (IsScriptOrTemplatePage() ? cfg->FileBarEnabledScripts : cfg->FileBarEnabled) = 1;
    RPageHost::Get()->RefreshEditorsInterface(nullptr);
}

void TFormEdit::On_ButtonRunScript_Clicked(bool)
{
    // The page is made current first because RunScript takes no page.
    RPageHost::Get()->SetCurrentFile(this);
    RPageHost::Get()->RunScript(false);
}

void TFormEdit::On_ButtonRunFile_Clicked(bool)
{
    RPageHost::Get()->SetCurrentFile(this);
    RunOnTarget();
}

void TFormEdit::On_ButtonFloatingRun_Clicked(bool)
{
    // Only a template page with no run-on file asks for a file first; every other case runs at
    // once. For example, A.bt with an empty runOnFileName opens the list.
    if (!runOnFileName.isEmpty() || !IsTemplateInterface())
        On_ButtonRunFile_Clicked(false);
    else
        DisplayFileBarFilePopup(this, 0, ButtonFloatingRun, nullptr);
}

void TFormEdit::On_ButtonFloatingRun_Popup()
{
    // The button's popup always shows the file list, even when a target is already set.
    DisplayFileBarFilePopup(this, 0, ButtonFloatingRun, nullptr);
}

void TFormEdit::On_ButtonFloatingRunSyntax_Clicked(bool)
{
    // Only a syntax definition file reloads a syntax, and it does so from this page's file name.
    if (IsSyntaxDefinitionFile())
        RPageHost::Get()->RefreshSyntaxFromFile(GetFileName());
}
