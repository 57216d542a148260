// Template and script list entries applied to pages, the links between a
// page and the template or script source that runs on it, and small
// main-window helpers: switching to or opening a file by path, the pending
// start-up arguments, position suffixes of command-line names and the
// shared dialogs made on first use.
#include "mainwindow/TFormOrvoEd.h"

#include "base/text/RTypedValue.h"
#include "config/RConfig.h"
#include "config/RTemplateEntry.h"
#include "document/RFile.h"
#include "mainwindow/TFormStartup.h"
#include "page/TFormEdit.h"
#include "repository/ui/TFormRepository.h"
#include "widgets/RWorkspaceLayout.h"
#include "workspace/RProject.h"

#include <QDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {
TFormEdit *FirstPageOfDocument(RFile *doc)
{
    if (!doc || !doc->FirstPage())
        return nullptr;
    return dynamic_cast<TFormEdit *>(doc->FirstPage());
}

constexpr Qt::WindowFlags kSharedDialogFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
} // namespace

// ---- List entries

int TFormOrvoEd::ApplyTemplateEntry(TFormEdit *page, RTemplateEntry *entry, bool makeCurrent,
                                    bool fileBar)
{
    const QString name = entry ? entry->GetExpandedFileName() : QString();
    if (name.isEmpty())
        return -1;
    if (page)
        page->SetFileBarTemplate(name, fileBar);
    // The Syntax menu is rebuilt from the page when it opens.
    m_lastTemplateName = name;
    if (page && page == gCurrentEditor)
        UpdateStatusSyntax();
    QPointer<TFormEdit> guard(page);
    if (entry->showEditorOnLoad)
        OpenTemplateSource(name, makeCurrent);
    // Run on load: into a shared instance when one already holds this template.
    if (!entry->runOnLoad)
        return 0;
    if (page && !guard)
        return 0; // the page went while its source opened
    if (makeCurrent && page && page != gCurrentEditor)
        SetCurrentFile(page, false);
    if (page) {
        if (RCompile *shared = FindSharedTemplateInstance(name)) {
            // A shared instance already holds this template's results.
            page->SetTemplateResults(shared);
            return 0;
        }
    }
    RunScriptOrTemplate(2, page, name, 0, QString(), 1, nullptr, 1, -1, -1, 0);
    return 0;
}

int TFormOrvoEd::ApplyScriptEntry(TFormEdit *page, RScriptRecord *entry, bool makeCurrent)
{
    const QString name = entry ? entry->GetFilePath() : QString();
    if (name.isEmpty())
        return -1;
    if (page)
        page->SetFileBarScript(name, false);
    m_lastScriptName = name;
    QPointer<TFormEdit> guard(page);
    if (entry->showEditorOnLoad)
        OpenScriptSource(name, makeCurrent);
    if (!entry->runOnLoad)
        return 0;
    if (page && !guard)
        return 0;
    if (makeCurrent && page && page != gCurrentEditor)
        SetCurrentFile(page, false);
    RunScriptOrTemplate(1, page, name, 0, QString(), 1, nullptr, 1, -1, -1, 0);
    return 0;
}

void TFormOrvoEd::ApplyTemplateByName(const QString &pathOrName, bool fileBar)
{
    if (!gConfig)
        return;
    RTemplateEntry *entry = gConfig->FindTemplate(pathOrName, true, false);
    if (!entry)
        entry = gConfig->FindTemplateByName(pathOrName);
    if (!entry)
        return;
    if (gCurrentEditor) {
        // The template is the page's own choice now.
        gCurrentEditor->SetRanTemplate(1);
        SetCurrentFileSyntax(QString(), fileBar);
    }
    ApplyTemplateEntry(gCurrentEditor, entry, true, fileBar);
}

// ---- Sources opened for editing

namespace {
int OpenSourceFor(TFormOrvoEd *w, const QString &fileName, bool makeCurrent, int kind)
{
    QPointer<TFormEdit> remembered(gCurrentEditor);
    bool there = false;
    if (TFormEdit *first = FirstPageOfDocument(w->FindOpenFile(fileName, 0))) {
        if (makeCurrent)
            w->SetCurrentFile(first, false);
        there = true;
    } else {
        QString name = fileName;
        // The source is edited, not run on: no template or script on open.
        there = w->OpenFile(makeCurrent, name, nullptr, false, kind, false, false, nullptr, -1, -1,
                            -1, -1, true, -1, nullptr, false, true, false) >= 0;
    }
    if (makeCurrent && there && remembered && !remembered->IsTemplateInterface() &&
        gCurrentEditor && gCurrentEditor != remembered)
        gCurrentEditor->SetFileBarRunOnFile(remembered->GetFileName(), false, remembered);
    return 0;
}
} // namespace

int TFormOrvoEd::OpenTemplateSource(const QString &fileName, bool makeCurrent)
{
    return OpenSourceFor(this, fileName, makeCurrent, 2);
}

int TFormOrvoEd::OpenScriptSource(const QString &fileName, bool makeCurrent)
{
    return OpenSourceFor(this, fileName, makeCurrent, 1);
}

void TFormOrvoEd::ActivateOrOpenFile(const QString &path)
{
    if (TFormEdit *first = FirstPageOfDocument(FindOpenFile(path, 0))) {
        SetCurrentFile(first, true);
        return;
    }
    QString name = path;
    OpenFile(true, name);
}

// ---- Links between pages and sources

void TFormOrvoEd::LinkTemplateSourcePage(TFormEdit *target, TFormEdit *source, bool flag)
{
    if (!source || !source->IsTemplateInterface())
        return;
    if (target && (target->IsTemplateInterface() || target->IsScriptInterface()))
        // A source page stands for the document it runs on.
        target = FindEditorForFile(target->runOnFileName, 0);
    LinkPageToTemplate(target, source, source->GetFileName(), flag);
}

void TFormOrvoEd::LinkScriptSourcePage(TFormEdit *target, TFormEdit *source, bool flag)
{
    if (!source || !source->IsScriptInterface())
        return;
    if (target && (target->IsTemplateInterface() || target->IsScriptInterface()))
        target = FindEditorForFile(target->runOnFileName, 0);
    LinkPageToScript(target, source, source->GetFileName(), flag);
}

void TFormOrvoEd::LinkPageToTemplate(TFormEdit *target, TFormEdit *source, const QString &name,
                                     bool flag)
{
    if (target) {
        if (flag)
            target->SetSyntax(-1, true);
        target->SetFileBarTemplate(name, flag);
        if (source && source->IsTemplateInterface())
            source->SetFileBarRunOnFile(target->GetFileName(), flag, target);
        if (target == gCurrentEditor)
            UpdateStatusSyntax();
    }
    m_lastTemplateName = name;
}

void TFormOrvoEd::LinkPageToScript(TFormEdit *target, TFormEdit *source, const QString &name,
                                   bool flag)
{
    if (target) {
        target->SetFileBarScript(name, flag);
        if (source && source->IsScriptInterface())
            source->SetFileBarRunOnFile(target->GetFileName(), flag, target);
    }
    m_lastScriptName = name;
}

// ---- Helpers

int TFormOrvoEd::CloseProject(bool restoreLayout)
{
    // The project's layout is saved before anything closes.
    SaveProjectWorkspace();
    if (!m_project)
        return 0;
    // A cancel at the question about modified files keeps the project open.
    if (QueryCloseProject(m_project) < 0)
        return -1;
    if (!m_project) {
        SetCurrentProject(nullptr);
        return 0;
    }
    // The project's files go with it; the files from before it come back.
    // A project never saved kept no workspace: its files stay open, else
    // closing it would take them out of view with nothing to restore them.
    if (m_project->includeWorkspace && !m_project->untitled) {
        if (CloseAllFiles(false, true) < 0)
            return -1;
        // The windows no longer show the last run's files, whatever they
        // showed before.
        m_lastRunRestored = false;
        if (restoreLayout) {
            RWorkspaceLayout layout(LastRunLayout());
            RestoreLayout(layout);
        }
    }
    SetCurrentProject(nullptr);
    return 0;
}

QString TFormOrvoEd::SplitFileNamePositions(const QString &fileName, bool checkExists,
                                            Rint64 *first, Rint64 *second, QString *suffix)
{
    Rint64 a = 0, b = 0;
    if (first)
        *first = 0;
    if (second)
        *second = 0;
    if (suffix)
        suffix->clear();
    // One "@number" at the end, cut off; false when there is none.
    auto cut = [](const QString &name, Rint64 *value, QString *rest, QString *part) {
        const int at = name.lastIndexOf(QLatin1Char('@'));
        if (at < 0)
            return false;
        const QString digits = name.mid(at + 1);
        int error = 0;
        const Rint64 v = ParseInteger(digits, 1, &error, false, false, nullptr);
        if (digits.trimmed().isEmpty() || error != 0)
            return false;
        *value = v;
        *rest = name.left(at);
        *part = name.mid(at);
        return true;
    };
    QString name, part;
    if (!cut(fileName, &a, &name, &part))
        return fileName;
    if (first)
        *first = a;
    if (suffix)
        *suffix = part;
    if (checkExists && QFileInfo(name).isFile())
        return name;
    QString shorter, part2;
    if (cut(name, &b, &shorter, &part2)) {
        if (second)
            *second = a;
        if (first)
            *first = b;
        if (suffix)
            *suffix = part2 + part;
        return shorter;
    }
    return name;
}

void TFormOrvoEd::On_FormFileListSelect(const QString &path)
{
    if (TFormEdit *first = FirstPageOfDocument(FindOpenFile(path, 0)))
        SetCurrentFile(first, false);
}

void TFormOrvoEd::On_FormRepository_closed()
{
    const bool back = m_repositoryWindow && m_repositoryWindow->returnToWelcomePage;
    if (m_repositoryWindow)
        m_repositoryWindow->returnToWelcomePage = false;
    if (!back)
        return;
    QTimer::singleShot(5, this, [this]() {
        ShowWelcomeDialog(m_welcome ? m_welcome->CurrentPage() : 0);
    });
}
