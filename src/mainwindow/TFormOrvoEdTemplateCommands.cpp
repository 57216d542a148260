// The Templates and Scripts menu commands, the File menu's open commands
// (with their open-and-run twins), Run Template and Run Script, and the
// window list's two choosers: the file a template runs on and the
// template to run.
#include "mainwindow/TFormOrvoEd.h"

#include "base/RResult.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RConfigFolders.h"
#include "config/RTemplateEntry.h"
#include "document/RFile.h"
#include "editor/TFormFileBarList.h"
#include "lang/interp/RDebugState.h"
#include "mainwindow/RMainWindowServices.h"
#include "mainwindow/TFormWindowList.h"
#include "page/TFormEdit.h"

#include <QAction>
#include <QApplication>
#include <QPointer>

namespace {
bool IsListedEditor(const TFormEdit *page)
{
    if (!page || !gEditorList)
        return false;
    for (int i = 0; i < gEditorList->GetCount(); ++i)
        if (gEditorList->At<TFormEdit>(i) == page)
            return true;
    return false;
}

// The page a template or script page runs on: the stored page while it
// still shows the target document, else the document's first page; null
// when the target is not open.
TFormEdit *RunTargetOf(TFormOrvoEd *w, TFormEdit *source)
{
    const QString name = source->runOnFileName;
    if (name.isEmpty() || !w->FindOpenFile(name, 0))
        return nullptr;
    TFormEdit *stored = source->runOnFilePage;
    if (IsListedEditor(stored) && stored->GetFileName() == name)
        return stored;
    return w->FindEditorForFile(name, 0);
}

} // namespace

// ---- Choosers

TFormWindowList *TFormOrvoEd::EnsureWindowList()
{
    if (!m_windowList)
        m_windowList = new TFormWindowList(this, Qt::Dialog | Qt::WindowTitleHint |
                                                     Qt::WindowSystemMenuHint |
                                                     Qt::WindowCloseButtonHint);
    return m_windowList;
}

namespace {
int ExecWindowList(TFormWindowList *list)
{
    if (TFormOrvoEd::WindowListHook)
        return TFormOrvoEd::WindowListHook(list);
    return list->exec() == QDialog::Accepted ? 1 : 0;
}
} // namespace

void TFormOrvoEd::HideFileBarPopup()
{
    // The popup is visible only as the active popup.
    if (auto *popup = qobject_cast<TFormFileBarList *>(QApplication::activePopupWidget()))
        popup->hide();
}

int TFormOrvoEd::ChooseTemplate(TFormEdit *page)
{
    if (!page)
        return -1;
    QString chosen;
    if (ChooseTemplateHook) {
        chosen = ChooseTemplateHook(page);
    } else {
        TFormWindowList *list = EnsureWindowList();
        list->SetMode(TFormWindowList::ModeTemplates, page->GetFileName(), 0);
        RememberFocusWidget();
        if (ExecWindowList(list) == 1)
            chosen = list->GetSelectedFileName();
        FocusCurrentFile(true);
    }
    if (chosen.isEmpty())
        return R_CANCELLED;
    page->SetFileBarTemplate(chosen, true);
    m_lastTemplateName = chosen;
    return 0;
}

int TFormOrvoEd::RunChosenTemplate(TFormEdit *page, int debug)
{
    if (!page || page->templateName.isEmpty())
        return -1;
    page->templateRanHere = 1;
    return RunScriptOrTemplate(2, page, page->templateName, debug, QString(), 1, nullptr, 1, -1,
                               -1, 0);
}

// ---- Run Template and Run Script

int TFormOrvoEd::RunTemplate(int useTemplatePage, int debug)
{
    // A run while the debugger is paused continues it instead.
    if (ResumeDebugger(RDebugState::Continue))
        return -1;
    TFormEdit *current = gCurrentEditor;
    if (!current) {
        const QString text =
            QStringLiteral("Could not run template because no file is currently open.");
        if (ErrorHook)
            ErrorHook(text);
        else
            ShowError(text);
        return -1;
    }
    // A template page runs on the file it names, chosen from the window list when none is set.
    if (useTemplatePage && current->IsTemplateInterface()) {
        const QString templateName = current->GetFileName();
        TFormEdit *target = RunTargetOf(this, current);
        if (!target) {
            TFormWindowList *list = EnsureWindowList();
            list->SetMode(TFormWindowList::ModeRunTarget, templateName, 0);
            RememberFocusWidget();
            const int answer = ExecWindowList(list);
            if (answer != 1)
                return R_CANCELLED;
            target = list->FindSelectedFile();
            if (!target)
                return -1;
            current->SetFileBarRunOnFile(target->GetFileName(), true, target);
        }
        // The target comes forward in its own group; the template page stays current.
        if (!target->IsInSameTabWidget(current))
            target->MakeCurrent(true);
        target->templateRanHere = 1;
        return RunScriptOrTemplate(2, target, templateName, debug, QString(), 1, nullptr, 1, -1,
                                   -1, 0);
    }
    // A page with no template asks for one first.
    if (current->templateName.isEmpty()) {
        const int chosen = ChooseTemplate(current);
        if (chosen != 0)
            return chosen;
        if (!IsListedEditor(current))
            return -1;
    }
    return RunChosenTemplate(current, debug);
}

int TFormOrvoEd::RunScript(int useScriptPage, int debug)
{
    if (ResumeDebugger(RDebugState::Continue))
        return -1;
    TFormEdit *current = gCurrentEditor;
    // A script page runs itself: on its target when that is open, else on
    // no file.
    if (current && useScriptPage && current->IsScriptInterface()) {
        TFormEdit *target = RunTargetOf(this, current);
        return RunScriptOrTemplate(1, target, current->GetFileName(), debug, QString(), 1,
                                   nullptr, 1, -1, -1, 0);
    }
    QString script = current ? current->scriptName : QString();
    if (script.isEmpty()) {
        // Without a chosen script the user picks one.
        HideFileBarPopup();
        RememberFocusWidget();
        const QString folder = gCurrentFile ? ExtractFilePath(gCurrentFile->Name(), true)
                                            : QString();
        const QString start =
            gConfig ? gConfig->GetInitialDirectory(R_DIALOG_OPEN_SCRIPT, folder) : folder;
        script = RFileDialog::GetOpenFileName(gMainFrame ? static_cast<QWidget *>(gMainFrame)
                                                         : this,
                                              QStringLiteral("Run Script"), start,
                                              GetScriptFilesFilter());
        if (script.isEmpty()) {
            FocusCurrentFile(true);
            return R_CANCELLED;
        }
        if (gConfig)
            gConfig->RememberDirectory(R_DIALOG_OPEN_SCRIPT, ExtractFilePath(script, true));
        if (current && IsListedEditor(current))
            current->SetFileBarScript(script, true);
        else
            current = nullptr;
    }
    m_lastScriptName = script;
    return RunScriptOrTemplate(1, current, script, debug, QString(), 1, nullptr, 1, -1, -1, 0);
}

// ---- Menu entries

void TFormOrvoEd::On_ActionMenuTemplate_triggered(bool)
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    ApplyTemplateByName(action->toolTip(), true);
}

void TFormOrvoEd::On_ActionMenuScript_triggered(bool)
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || !gConfig)
        return;
    const QString text = action->toolTip();
    // The entries carry their path as the tool tip: a name lookup alone
    // would never find them.
    RScriptRecord *entry = gConfig->FindScriptByName(text);
    if (!entry)
        entry = gConfig->FindScript(text, true, false);
    if (entry)
        ApplyScriptEntry(gCurrentEditor, entry, true);
}

void TFormOrvoEd::OpenMenuEditFile()
{
    if (MenuEditFilePath.isEmpty())
        return;
    const int slot = FindOpenFileIndex(MenuEditFilePath, 0);
    if (RFile *doc = slot >= 0 ? RFile::FromId(slot) : nullptr) {
        if (auto *first = doc->FirstPage() ? dynamic_cast<TFormEdit *>(doc->FirstPage())
                                           : nullptr) {
            SetCurrentFile(first, false);
            return;
        }
    }
    QString name = MenuEditFilePath;
    OpenFile(true, name, nullptr, false, 0, true, true, nullptr, -1, -1, -1, -1, true, -1,
             nullptr, false, true, false);
}

void TFormOrvoEd::on_ActionMenuScriptEdit_triggered(bool)
{
    OpenMenuEditFile();
}

void TFormOrvoEd::on_ActionMenuTemplateEdit_triggered(bool)
{
    OpenMenuEditFile();
}

// ---- Open commands

void TFormOrvoEd::on_ActionFileOpen_triggered(bool)
{
    HideFileBarPopup();
    ShowOpenDialog(0, QString());
}

void TFormOrvoEd::on_ActionTemplateOpen_triggered(bool)
{
    HideFileBarPopup();
    QPointer<TFormEdit> before(gCurrentEditor);
    if (ShowOpenDialog(2, QString()) < 0)
        return;
    LinkTemplateSourcePage(before, gCurrentEditor, false);
}

void TFormOrvoEd::on_ActionScriptOpen_triggered(bool)
{
    HideFileBarPopup();
    QPointer<TFormEdit> before(gCurrentEditor);
    if (ShowOpenDialog(1, QString()) < 0)
        return;
    LinkScriptSourcePage(before, gCurrentEditor, false);
}

void TFormOrvoEd::on_ActionFileOpenRunScript_triggered(bool)
{
    HideFileBarPopup();
    QPointer<TFormEdit> before(gCurrentEditor);
    if (ShowOpenDialog(0, QString()) < 0)
        return;
    LinkScriptSourcePage(gCurrentEditor, before, false);
    RunScript(1, 0);
}

void TFormOrvoEd::on_ActionFileOpenRunTemplate_triggered(bool)
{
    HideFileBarPopup();
    QPointer<TFormEdit> before(gCurrentEditor);
    if (ShowOpenDialog(0, QString()) < 0)
        return;
    LinkTemplateSourcePage(gCurrentEditor, before, false);
    RunTemplate(1, 0);
}

void TFormOrvoEd::on_ActionScriptRun_triggered(bool)
{
    RunScript(1, 0);
}

void TFormOrvoEd::on_ActionTemplateRun_triggered(bool)
{
    RunTemplate(1, 0);
}
