// Files dropped on the window, the toolbar popup, the options dialog and
// the question about a project file changed on disk.
#include "mainwindow/TFormOrvoEd.h"

#include "base/files/RFileUtils.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "config/RBookmarksFile.h"
#include "config/RConfig.h"
#include "config/RConfigFile.h"
#include "document/RFile.h"
#include "io/RImport.h"
#include "options/TFormOptions.h"
#include "page/RRepositoryAccess.h"
#include "page/TFormEdit.h"
#include "repository/RRepository.h"
#include "repository/ui/TFormRepository.h"
#include "syntax/RTheme.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"
#include "widgets/RWorkspaceLayout.h"
#include "workspace/RProject.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace {
enum ProjectReloadPolicy { ProjectAsk = 0, ProjectAlwaysReload = 1, ProjectAlwaysIgnore = 2 };

// The local path of a dropped URL; empty for anything that is not a local
// file (a web address is never fetched).
QString DroppedLocalPath(const QUrl &url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

bool HasSuffix(const QString &path, const char *suffix)
{
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// The import type a dropped file is decoded with: Intel Hex or S-records
// when detected and their drop option is on, else -1.
int DroppedImportType(const QString &path)
{
    if (!gConfig || (!gConfig->ImportIntelHexDragDrop && !gConfig->ImportMotorolaDragDrop))
        return -1;
    const int type = TFormOrvoEd::DetectImportType(path);
    if (type == IMPORT_INTEL && gConfig->ImportIntelHexDragDrop)
        return type;
    if (type == IMPORT_MOTOROLA && gConfig->ImportMotorolaDragDrop)
        return type;
    return -1;
}
} // namespace

// ---- Drops

void TFormOrvoEd::dragEnterEvent(QDragEnterEvent *event)
{
    DragEnterFiles(event);
}

void TFormOrvoEd::DragEnterFiles(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (data && data->hasUrls()) {
        for (const QUrl &url : data->urls()) {
            const QString path = DroppedLocalPath(url);
            if (!path.isEmpty() && !DirectoryExists(path)) {
                event->acceptProposedAction();
                return;
            }
        }
    }
    event->ignore();
}

void TFormOrvoEd::dropEvent(QDropEvent *event)
{
    DropFiles(event, nullptr);
}

void TFormOrvoEd::DropFiles(QDropEvent *event, RFloatingDockWidget *window)
{
    event->acceptProposedAction();
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasUrls())
        return;
    // The list is taken first: opening runs events, and the drag's data
    // does not outlive the drop.
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        const QString local = DroppedLocalPath(url);
        if (local.isEmpty())
            continue;
        const QString path = NormalizeSeparators(local, true);
        if (FileExists(path) && !DirectoryExists(path))
            paths << path;
    }
    QPointer<RFloatingDockWidget> target(window);
    for (const QString &path : paths) {
        if (IsQuitting())
            break;
        OpenDroppedFile(path, target);
    }
    RaiseMainWindow();
}

int TFormOrvoEd::OpenDroppedFile(const QString &path, RFloatingDockWidget *window)
{
    if (HasSuffix(path, ".1pj") || HasSuffix(path, ".1wk"))
        return OpenProjectOrWorkspace(path);
    // Intel Hex and S-record files are decoded into a new page when the
    // options say so; one the import cannot decode opens as it is, so the
    // drop is never lost.
    const int importType = DroppedImportType(path);
    if (importType >= 0) {
        TFormEdit *imported = nullptr;
        if (ImportHexFile(path, importType, false, &imported) >= 0 && imported)
            return 0;
    }
    int windowIndex = -1;
    int groupIndex = -1;
    if (window) {
        RTabWidgetStack *stack = window->GetTabWidgetStack();
        const int at = FindFloatingWindowIndex(stack);
        if (at >= 0 && stack && stack->GetCount() > 0) {
            windowIndex = at + 1;
            groupIndex = 0;
            for (int g = 0; g < stack->GetCount(); ++g)
                if (stack->GetTabWidget(g) == gCurrentTabWidget)
                    groupIndex = g;
        }
    }
    QString name = path;
    RList recovery;
    const int r =
        OpenFile(true, name, &recovery, false, 0, true, true, nullptr, windowIndex, groupIndex);
    ShowRecoveryDialog(&recovery);
    return r;
}

void TFormOrvoEd::RaiseMainWindow()
{
    if (IsNoUserInterface() || !gMainFrame)
        return;
    if (gMainFrame->isMinimized()) {
        if (WasMaximized())
            gMainFrame->showMaximized();
        else
            gMainFrame->showNormal();
        OnApplicationActivated();
    }
    gMainFrame->raise();
    gMainFrame->activateWindow();
}

// ---- Toolbar popup and customising

QMenu *TFormOrvoEd::createPopupMenu()
{
    QMenu *menu = QMainWindow::createPopupMenu();
    if (!menu)
        menu = new QMenu(this);
    menu->addSeparator();
    menu->addAction(ActionCustomizeToolBar);
    return menu;
}

void TFormOrvoEd::on_ActionCustomizeToolBar_triggered(bool)
{
    ShowOptions(24);
}

void TFormOrvoEd::on_ActionCustomizeEditorMenu_triggered(bool)
{
    ShowOptions(25);
}

// ---- Options dialog

void TFormOrvoEd::ShowOptions(int page, const QString &item, const QString &highlightText,
                              int highlightFlags)
{
    RememberFocusWidget();
    // The theme is kept so that a cancelled preview can be undone.
    RTheme themeBefore;
    themeBefore.Assign(RTheme::Current());
    ROptionsOutcome outcome;
    const bool accepted =
        OptionsDialogHook ? OptionsDialogHook(page, item, highlightText, highlightFlags, outcome)
                          : RunOptionsDialog(page, item, highlightText, highlightFlags, outcome);
    // Accepted options are written at once; a cancel undoes a previewed theme.
    if (!accepted) {
        if (outcome.themePreviewed) {
            RTheme::Current().Assign(themeBefore);
            InvalidateSyntaxHighlighters();
            ApplyThemeColors(true);
        }
    } else if (!IsNoUserInterface() && gConfig) {
        SaveLastRunLayout();
        RConfigFile::Write(*gConfig);
        RBookmarksFile::WriteBookmarkFile(*gConfig);
    }
    // Always: a page may have changed the theme or lists live.
    ApplyOptionsToWindow();
    // A file the dialog asked to open.
    if (!outcome.fileToOpen.isEmpty()) {
        TFormEdit *open = FindOpenFileIndex(outcome.fileToOpen, RFile::KindDocument) >= 0
                              ? FindEditorForFile(outcome.fileToOpen, RFile::KindDocument)
                              : nullptr;
        if (open) {
            SetCurrentFile(open, false);
        } else {
            QString name = outcome.fileToOpen;
            OpenFile(true, name);
        }
    }
    // The repository the dialog asked for, or a refresh of the one shown.
    if (outcome.showRepository) {
        RRepositoryEntryInfo entry;
        entry.id = outcome.repositoryEntry;
        const bool found = entry.id >= 1 && gRepository && gRepository->FindEntry(entry.id, false);
        ShowRepository(found ? -1 : -2, found ? &entry : nullptr, 0);
    } else if (m_repositoryWindow && m_repositoryWindow->isVisible()) {
        m_repositoryWindow->RefreshCurrentTab();
    }
    // A restart the dialog asked for, once every file may close.
    if (outcome.restartRequest) {
        if (QueryCloseAll()) {
            if (RestartHook) {
                RestartHook(outcome.restartRequest);
                return;
            }
            SetRestartMode(outcome.restartRequest);
            QuitApplication();
        } else if (outcome.restartRequest == 101) {
            // The imported file must not outlive the program it was meant for.
            if (TFormOptions *dialog = TFormOptions::Instance())
                dialog->UndoSettingsImport();
        }
        return;
    }
    if (gCurrentEditor)
        FocusCurrentFile(true);
}

// ---- Project changed on disk

QString TFormOrvoEd::OpenProjectFileName() const
{
    return m_project ? m_project->fileName : QString();
}

int TFormOrvoEd::CheckProjectModifiedOnDisk(RProject *project)
{
    if (!project)
        return -1;
    switch (project->reloadPolicy) {
    case ProjectAlwaysIgnore:
        return -1;
    case ProjectAlwaysReload:
        if (!project->CheckFileChanged())
            return -1;
        if (ReloadProject(project) < 0)
            project->reloadPolicy = ProjectAsk;
        return 1;
    default:
        break;
    }
    if (!project->CheckFileChanged())
        return -1;
    const QString text = QStringLiteral("Warning: Project '") + project->fileName +
                         QStringLiteral("' has been modified on disk.\n\n"
                                        "Do you wish to reload the project?");
    const int answer = AskReloadQuestion(text);
    switch (answer) {
    case 0:
        ReloadProject(project);
        return 1;
    case 0x1000:
        project->reloadPolicy = ProjectAlwaysReload;
        if (ReloadProject(project) < 0)
            project->reloadPolicy = ProjectAsk;
        return 1;
    case 6:
        project->reloadPolicy = ProjectAlwaysIgnore;
        return 0;
    default:
        return 0;
    }
}

int TFormOrvoEd::ReloadProject(RProject *project)
{
    if (!project)
        return -1;
    // Read into a fresh project so that a failed read keeps the old tree
    // and a good one does not add to it.
    auto *fresh = new RProject(project->fileName);
    fresh->reloadPolicy = project->reloadPolicy;
    const int r = fresh->ReadProject();
    if (r < 0) {
        delete fresh;
        ShowStatusWarning(QStringLiteral("Could not reload project '") + project->fileName +
                              QStringLiteral("'."),
                          2000, 0);
        return r;
    }
    if (project == m_project) {
        delete m_project;
        m_project = fresh;
    } else {
        delete fresh;
    }
    RefreshProjectViews();
    UpdateProjectActions();
    return 0;
}
