// Opening projects and workspaces, and rebuilding the windows, tab groups
// and files of a layout (also the one kept from the last run).
#include "mainwindow/TFormOrvoEd.h"

#include "base/RResult.h"
#include "base/files/RPathUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "config/records/RSyntax.h"
#include "document/RFile.h"
#include "page/TFormEdit.h"
#include "results/TFormOutput.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"
#include "widgets/RWorkspaceLayout.h"
#include "workspace/RProject.h"
#include "workspace/RRecoveryManager.h"
#include "workspace/TFormFileList.h"
#include "workspace/TFormWorkspace.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {
constexpr int kLastRunLayoutRow = 1;
const QString kStartPageTitle = QStringLiteral("Startup");

QString BareName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// A recovery entry whose changes the user kept for later.
constexpr int kRecoveryKeptForLater = 3;

// The record of one page of a group for a layout; false for pages that
// cannot be opened again (a document never saved, unless its changes were
// kept for later: its name with its identifier finds them again).
bool DescribePage(QWidget *widget, RLayoutFile &file, const RRecoveryManager *recovery)
{
    if (auto *page = qobject_cast<TFormEdit *>(widget)) {
        RFile *doc = page->GetFile();
        if (!doc || page->GetFileName().isEmpty())
            return false;
        const bool kept =
            recovery && recovery->GetState(doc) == kRecoveryKeptForLater;
        if (doc->IsUntitled() && !kept)
            return false;
        file.name = doc->IsUntitled() ? page->GetFileIdentifier() : page->GetFileName();
        file.readOnly = doc->IsReadOnly();
        file.scrollX = page->GetHorizontalScroll();
        file.topLine = page->GetTopLine();
        file.cursorPos = page->GetCursorPosition();
        file.selStart = page->GetSelectionStart();
        file.selSize = page->GetSelectionSize();
        // A column band keeps its edges too, or it comes back as a stream.
        if (page->IsColumnSelection()) {
            file.selColumnStart = page->GetColumnSelectionLeft();
            file.selColumnSize = page->GetColumnSelectionWidth();
        }
        file.startingAddress = page->GetStartingAddress();
        if (page->scriptChosen)
            file.script = page->scriptName;
        if (page->templateChosen)
            file.templateName = page->templateName;
        if (page->runOnFileChosen)
            file.target = page->runOnFileName;
        if (page->syntaxChosenExplicitly) {
            // By id: with highlighting off the chosen row is kept but not in use.
            const RSyntax *chosen =
                page->syntaxId > 0 && gConfig ? gConfig->FindSyntax(page->syntaxId) : nullptr;
            file.syntax = chosen ? chosen->MenuText : QStringLiteral("Plain");
        }
        file.highlights = page->GetHighlightIdsText();
        return true;
    }
    auto *other = qobject_cast<REditPage *>(widget);
    if (!other)
        return false;
    file.name = other->GetTitle();
    return true;
}
} // namespace

RStoredLayout &TFormOrvoEd::LastRunLayout()
{
    // Row 1 of the configuration holds it, whichever block serves the row.
    static RStoredLayout none;
    auto *block =
        dynamic_cast<RStateBlockOf<RMainWindowState> *>(RStateBlocks::Get(kLastRunLayoutRow));
    return block ? block->Data.layout : none;
}

void TFormOrvoEd::CaptureWorkspaceLayout(RWorkspaceLayout &layout)
{
    if (RStoredLayout *record = layout.Record())
        *record = RStoredLayout();
    std::vector<RTabWidgetStack *> stacks{gMainTabStack};
    for (int i = 0; i < FloatingWindowCount(); ++i)
        stacks.push_back(FloatingStack(i));
    for (size_t w = 0; w < stacks.size(); ++w) {
        RTabWidgetStack *stack = stacks[w];
        if (!stack)
            continue;
        QRect geometry(0, 0, 0, 0);
        bool visible = true;
        if (w > 0) {
            QWidget *top = stack->window();
            geometry = top->isMinimized() ? top->normalGeometry() : top->geometry();
            visible = top->isVisible() && !top->isMinimized();
        }
        const int at = layout.AddWindow(stack->IsVertical(), geometry, visible);
        for (int size : stack->splitter->sizes())
            layout.AddWindowSize(at, size);
        for (int g = 0; g < stack->GetCount(); ++g) {
            RTabWidget *group = stack->GetTabWidget(g);
            for (int t = 0; group && t < group->count(); ++t) {
                QWidget *widget = group->widget(t);
                RLayoutFile file;
                if (DescribePage(widget, file, m_recovery)) {
                    file.window = at;
                    file.group = g;
                    file.active = group->currentWidget() == widget;
                    layout.AddFile(file);
                }
                // A current page that is not kept (a new untitled one)
                // selects the record written just before it.
                if (widget == gCurrentTabPage)
                    layout.SetCurrentFileIndex(layout.GetFileCount() - 1);
            }
        }
    }
}

// ---- Projects and workspaces

int TFormOrvoEd::SaveProjectWorkspace()
{
    if (!m_project || !m_project->includeWorkspace || m_project->untitled)
        return -1;
    RWorkspaceLayout kept(m_project->GetLayout());
    CaptureWorkspaceLayout(kept);
    return WriteWorkspaceFile(kept, RProject::GetWorkspaceFileName(m_project->fileName));
}

int TFormOrvoEd::OpenProjectOrWorkspace(const QString &fileName)
{
    // The layout being left is kept: the project's workspace, or the last run's.
    if (m_project && m_project->includeWorkspace && !m_project->untitled) {
        SaveProjectWorkspace();
    } else if (m_lastRunRestored) {
        RWorkspaceLayout kept(LastRunLayout());
        CaptureWorkspaceLayout(kept);
    }
    // Only an exact ".1wk" is a workspace; any other name is a project.
    if (fileName.endsWith(QLatin1String(".1wk"), Qt::CaseSensitive)) {
        if (QueryCloseModifiedFiles() < 0)
            return R_CANCELLED;
        RStoredLayout record;
        RWorkspaceLayout layout(record);
        const int r = ReadWorkspaceFile(layout, fileName, 1);
        if (r < 0)
            return -1;
        RestoreLayout(layout);
        if (r == 203)
            ShowStatusMessage(QStringLiteral("Workspace '") + BareName(fileName) +
                              QStringLiteral("' was missing an end tag. File may contain "
                                             "incorrect data."));
        else
            ShowStatusMessage(QStringLiteral("Opened workspace '") + fileName +
                              QStringLiteral("'."));
        return 202;
    }
    if (QueryCloseProject(m_project) < 0)
        return R_CANCELLED;
    auto *project = new RProject(fileName);
    const int r = project->ReadProject();
    if (r < 0) {
        delete project;
        ClearStatusMessage();
        ShowStatusMessage(QStringLiteral("Could not open project '") + fileName +
                          QStringLiteral("'."));
        return -1;
    }
    // Restoring closes every document without asking, and a project
    // without a workspace of its own restores the last run's layout: the
    // modified files are asked about first either way.
    if (QueryCloseModifiedFiles() < 0) {
        delete project;
        return R_CANCELLED;
    }
    SetCurrentProject(project);
    if (gConfig)
        gConfig->RecentProjects.Add(fileName);
    RefreshRecentProjectViews();
    // The project's own workspace, or else the last run's layout.
    if (project->ReadWorkspace() > 0) {
        RWorkspaceLayout layout(project->GetLayout());
        RestoreLayout(layout);
    } else {
        RWorkspaceLayout layout(LastRunLayout());
        RestoreLayout(layout);
    }
    RefreshProjectViews();
    // The opened project's header is where the trees' commands start.
    if (m_workspacePanel)
        m_workspacePanel->SelectProjectItem(nullptr);
    if (m_projectPanel)
        m_projectPanel->SelectProjectItem(nullptr);
    UpdateProjectActions();
    if (r == 203)
        ShowStatusMessage(QStringLiteral("Project '") + BareName(fileName) +
                          QStringLiteral("' was missing an end tag. File may contain "
                                         "incorrect data."));
    else
        ShowStatusMessage(QStringLiteral("Opened project '") + fileName + QStringLiteral("'."));
    return 0;
}

// ---- Restoring a layout

void TFormOrvoEd::RestoreLayout(RWorkspaceLayout &layout)
{
    // Every file closes first; the last run's layout is restored only once.
    const bool lastRun = layout.Record() == &LastRunLayout();
    if (lastRun && m_lastRunRestored)
        return;
    const bool hadPages = gEditorList && gEditorList->GetCount() > 0;
    ++m_restoringLayout;
    struct Done
    {
        int &count;
        ~Done() { --count; }
    } done{m_restoringLayout};
    if (CloseAllFiles(false, false) < 0)
        return;
    m_lastRunRestored = lastRun;
    // The start page comes back only where the layout has it.
    REditPage *start = FindPageByTitle(kStartPageTitle);
    if (start)
        CloseFile(start, false, false, 0);
    // Closed pages finish going; with none (the first layout of a start)
    // the window is not drawn before the layout's files open.
    if (hadPages || start)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // As many floating windows and tab groups as the layout holds.
    for (int i = 0; i < layout.GetWindowCount(); ++i) {
        RTabWidgetStack *stack = nullptr;
        if (i == 0) {
            stack = gMainTabStack;
        } else {
            while (FloatingWindowCount() < i) {
                const int before = FloatingWindowCount();
                CreateFloatingTabWindow();
                if (FloatingWindowCount() == before)
                    break;
            }
            stack = FloatingStack(i - 1);
        }
        if (stack)
            stack->RestoreLayout(layout, i);
    }
    // The output panel does not pop up for each file that writes to it.
    TFormOutput *output = OutputPanel();
    if (output)
        output->SetAutoShowSuppressed(1);
    // Each file opens in its window and group; failures are listed afterwards.
    RList recovery;
    QStringList failed;
    const int current = layout.GetCurrentFileIndex();
    for (int i = 0; i < layout.GetFileCount(); ++i) {
        const RLayoutFile record = layout.GetFile(i);
        if (record.name == kStartPageTitle) {
            if (!IsTitleBarTabsActive())
                ShowStartPage(i == current, record.window, record.group);
            continue;
        }
        QString name = record.name;
        TFormEdit *page = nullptr;
        int r = 0;
        // A second record of a file is a second window onto it, as it was
        // when the layout was kept: nothing to ask.
        if (RFile *open = FindOpenFile(name, RFile::KindDocument)) {
            page = CreateFileEditor(open, i == current, 0, false, record.window, record.group,
                                    true);
            if (!page)
                r = -1;
        } else {
            r = OpenFile(i == current, name, &recovery, record.readOnly, 0, true, true, nullptr,
                         record.window, record.group, -1, -1, false, -1, &page, false, false,
                         true);
        }
        if (r < 0 && r != -90) {
            failed << record.name;
            continue;
        }
        if (!page)
            continue;
        if (record.active)
            page->MakeCurrentSilently();
        if (gConfig && gConfig->RememberCursorPos) {
            // Putting the caret back is no jump: nothing for Back to list.
            page->SetCursorPosition(record.cursorPos, RNavReason::None);
            page->SetTopLine(record.topLine);
            page->SetHorizontalScroll(int(record.scrollX));
        }
        if (gConfig && gConfig->RememberSelection) {
            if (record.selColumnSize >= 0)
                page->SetSelection(record.selStart, record.selSize, 0, RSelectionShape::Column,
                                   record.selColumnStart,
                                   record.selColumnStart + record.selColumnSize);
            else if (record.selSize > 0)
                page->SetSelection(record.selStart, record.selSize, 0);
        }
        if (record.startingAddress > 0)
            page->SetStartingAddress(record.startingAddress, true);
        if (gConfig && gConfig->RememberLastSyntax && !record.syntax.isEmpty()) {
            RSyntax *syntax = record.syntax == QLatin1String("Plain")
                                  ? nullptr
                                  : gConfig->FindSyntaxByName(record.syntax);
            if (syntax || record.syntax == QLatin1String("Plain")) {
                if (page->SetSyntax(syntax ? syntax->Id : 0, true) && page == gCurrentEditor)
                    UpdateStatusSyntax();
            }
        }
        if (gConfig && gConfig->RememberLastScript && !record.script.isEmpty() &&
            QFileInfo::exists(record.script)) {
            page->SetFileBarScript(record.script, true);
            if (page->IsScriptInterface() && !record.target.isEmpty())
                page->runOnFileName = record.target;
        }
        if (gConfig && gConfig->RememberLastTemplate && !record.templateName.isEmpty() &&
            QFileInfo::exists(record.templateName)) {
            page->SetFileBarTemplate(record.templateName, true);
            if (page->IsTemplateInterface() && !record.target.isEmpty())
                page->runOnFileName = record.target;
        }
        if (!record.highlights.isEmpty())
            page->SetHighlightIdsText(record.highlights);
    }
    ShowRecoveryDialog(&recovery);
    // Template pages find the files they run on, now that all are open.
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i) {
        auto *page = gEditorList->At<TFormEdit>(i);
        if (!page || page->runOnFilePage || page->runOnFileName.isEmpty())
            continue;
        if (TFormEdit *target = FindEditorForFile(page->runOnFileName, RFile::KindDocument))
            page->SetFileBarRunOnFile(page->runOnFileName, true, target);
    }
    if (output)
        output->SetAutoShowSuppressed(0);
    ClearStatusMessage();
    // Groups and floating windows the layout left empty go.
    for (int w = FloatingWindowCount() - 1; w >= 0; --w) {
        if (RFloatingDockWidget *window = FloatingWindow(w))
            window->UpdateTitle();
    }
    for (int w = FloatingWindowCount() - 1; w >= 0; --w) {
        RTabWidgetStack *stack = FloatingStack(w);
        for (int g = stack ? stack->GetCount() - 1 : -1; g >= 0; --g) {
            RTabWidget *group = stack->GetTabWidget(g);
            if (group && group->count() == 0)
                RemoveEmptyTabGroup(group);
            if (w >= FloatingWindowCount() || FloatingStack(w) != stack)
                break; // the window went with its last group
        }
    }
    for (int g = gMainTabStack ? gMainTabStack->GetCount() - 1 : -1; g >= 0; --g) {
        RTabWidget *group = gMainTabStack->GetTabWidget(g);
        if (group && group->count() == 0)
            RemoveEmptyTabGroup(group);
    }
    HideEmptyFloatingWindow();
    if (!failed.isEmpty() && !IsNoUserInterface()) {
        TFormFileList *list = FileListDialog();
        list->SetMode(TFormFileList::RestoreOpen, failed, QString());
        list->exec();
    }
    UpdateFileActions();
}
