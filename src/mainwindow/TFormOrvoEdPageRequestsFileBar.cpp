// What the pages' file bars ask of the main window: their scripts and
// templates, the current file's syntax, syntax refreshes and file-bar
// layouts that follow the run state.
#include "mainwindow/TFormOrvoEd.h"

#include "base/files/RFolders.h"
#include "config/RConfig.h"
#include "config/records/RSyntax.h"
#include "lang/interp/RCompileThread.h"
#include "page/TFormEdit.h"
#include "base/containers/RList.h"

#include <QDir>

void TFormOrvoEd::SetPageScript(TFormEdit *page, TFormEdit *scriptPage, const QString &path,
                                bool explicitChoice)
{
    LinkPageToScript(page, scriptPage, path, explicitChoice);
}

void TFormOrvoEd::SetPageTemplate(TFormEdit *page, TFormEdit *templatePage, const QString &path,
                                  bool explicitChoice)
{
    LinkPageToTemplate(page, templatePage, path, explicitChoice);
}

void TFormOrvoEd::SetCurrentFileSyntax(const QString &name, bool explicitChoice)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    if (name.isEmpty()) {
        page->SetSyntax(-1, explicitChoice);
        page->SetFileBarTemplate(QString(), explicitChoice);
        page->ClearTemplateResults();
        page->BuildFileBar();
        UpdateSyntaxMenu(false);
        UpdateStatusSyntax();
        return;
    }
    // A name that matches no syntax leaves the page as it is.
    if (RSyntax *syntax = gConfig ? gConfig->FindSyntaxByName(name) : nullptr) {
        page->SetSyntax(syntax->Id, explicitChoice);
        gConfig->MarkSyntaxUsed(syntax);
        page->BuildFileBar();
    }
    UpdateSyntaxMenu(true);
    UpdateStatusSyntax();
}

int TFormOrvoEd::RefreshSyntaxFromFile(const QString &fileName)
{
    QString file = fileName;
    if (file.isEmpty() && gCurrentEditor)
        file = gCurrentEditor->GetFileName();
    const QString wanted = QDir::cleanPath(file);
    RSyntax *found = nullptr;
    for (int i = 0; gConfig && !found && i < gConfig->Syntaxes.Count; ++i) {
        auto *s = gConfig->Syntaxes.At<RSyntax>(i);
        QString expanded;
        if (!s || s->SyntaxFile.isEmpty() || ExpandPathVariables(s->SyntaxFile, expanded) != 0)
            continue;
        if (QDir::cleanPath(expanded) == wanted)
            found = s;
    }
    if (!found) {
        ReportError(QStringLiteral("Error. No syntax installed that uses the file '%1'.").arg(file));
        return -1;
    }
    // The syntax engine loads a marked row again before its next use.
    found->MarkNeedsLoad();
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
        if (auto *page = gEditorList->At<TFormEdit>(i); page && page->syntaxId == found->Id)
            page->RefreshSyntaxObject();
    ShowStatusMessageThrottled(QStringLiteral("Refreshed syntax '%1' with syntax file '%2'.")
                                   .arg(found->MenuText, file),
                               0);
    return 0;
}

bool TFormOrvoEd::IsRunThreadRunning() const
{
    // The kind is cleared when the run ends, before the thread has fully
    // stopped.
    return m_runningKind != 0 && m_runThread && m_runThread->isRunning();
}

void TFormOrvoEd::LayoutPageFileBars()
{
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
        if (auto *page = gEditorList->At<TFormEdit>(i))
            page->LayoutFileBar();
}

namespace {
// One of View > File Bar's switches for the overlaid buttons; false before
// settings exist.
bool StoreFileBarSwitch(int32_t RConfig::*field, bool checked)
{
    if (!gConfig)
        return false;
    gConfig->*field = checked ? 1 : 0;
    return true;
}
} // namespace

// View > File Bar: the overlaid buttons of script and template pages, and
// the file bar itself of the current page's kind.
void TFormOrvoEd::on_ActionViewFileBarRun_triggered(bool checked)
{
    if (StoreFileBarSwitch(&RConfig::FileBarShowRun, checked)) {
        LayoutPageFileBars();
        UpdateMenus(false);
    }
}

void TFormOrvoEd::on_ActionViewFileBarRepository_triggered(bool checked)
{
    if (StoreFileBarSwitch(&RConfig::FileBarShowRepository, checked)) {
        LayoutPageFileBars();
        UpdateMenus(false);
    }
}

void TFormOrvoEd::on_ActionViewFileBarDebug_triggered(bool checked)
{
    if (StoreFileBarSwitch(&RConfig::FileBarShowDebug, checked)) {
        LayoutPageFileBars();
        UpdateMenus(false);
    }
}

void TFormOrvoEd::on_ActionViewFileBarOld_triggered(bool checked)
{
    TFormEdit *page = gCurrentEditor;
    if (!gConfig || !page)
        return;
    const bool program = page->IsScriptInterface() || page->IsTemplateInterface();
    (program ? gConfig->FileBarEnabledScripts : gConfig->FileBarEnabled) = checked ? 1 : 0;
    RefreshEditorsInterface(nullptr, 1);
}
