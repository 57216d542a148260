// Lookups over the open pages, loops that tell every page about a change,
// the recent-file views and the application's activation: the input filter
// during long operations, suspending file handles while the program is in
// the background and checking the disk when it returns.
#include "mainwindow/TFormOrvoEd.h"
#include "workspace/TFormWorkspace.h"

#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "find/TFormFindBar.h"
#include "document/RClipboard.h"
#include "document/RFile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RDebugState.h"
#include "mainwindow/TFormStartup.h"
#include "page/TFormEdit.h"
#include "widgets/RFloatingDockWindow.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RTabWidget.h"
#include "widgets/RTabWidgetStack.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace {
TFormEdit *PageAt(int i)
{
    return gEditorList ? gEditorList->At<TFormEdit>(i) : nullptr;
}

int PageCount()
{
    return gEditorList ? gEditorList->GetCount() : 0;
}

TFormEdit *NthPageOf(RFile *doc, int n)
{
    RList *pages = doc ? doc->Pages() : nullptr;
    if (!pages || n < 1 || n > pages->GetCount())
        return nullptr;
    return dynamic_cast<TFormEdit *>(static_cast<RDocumentView *>(pages->Items[n - 1]));
}
} // namespace

TFormEdit *TFormOrvoEd::FindEditorForFile(const QString &name, int kind) const
{
    if (RFile *doc = FindOpenFile(name, kind))
        return NthPageOf(doc, 1);
    // A name ending in ":N" asks for the file's Nth page.
    const int colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return nullptr;
    bool ok = false;
    const int n = name.mid(colon + 1).toInt(&ok, 10);
    if (!ok || n <= 0)
        return nullptr;
    return NthPageOf(FindOpenFile(name.left(colon), kind), n);
}

TFormEdit *TFormOrvoEd::FindEditorByFileName(const QString &text) const
{
    const int i = FindEditorIndexByName(text);
    return i < 0 ? nullptr : PageAt(i);
}

int TFormOrvoEd::FindEditorIndexByName(const QString &text) const
{
    for (int i = 0; i < PageCount(); ++i)
        if (TFormEdit *page = PageAt(i); page && page->GetTitle() == text)
            return i;
    return -1;
}

TFormEdit *TFormOrvoEd::FindEditorByCompile(const void *compile) const
{
    for (int i = 0; compile && i < PageCount(); ++i)
        if (TFormEdit *page = PageAt(i); page && page->templateResults == compile)
            return page;
    return nullptr;
}

REditPage *TFormOrvoEd::FindPageByTitle(const QString &text) const
{
    auto search = [&](RTabWidgetStack *stack) -> REditPage * {
        for (int g = 0; stack && g < stack->GetCount(); ++g) {
            RTabWidget *group = stack->GetTabWidget(g);
            for (int t = 0; group && t < group->count(); ++t) {
                auto *page = qobject_cast<REditPage *>(group->widget(t));
                if (page && page->GetTitle() == text)
                    return page;
            }
        }
        return nullptr;
    };
    if (REditPage *page = search(gMainTabStack))
        return page;
    for (int i = 0; i < FloatingWindowCount(); ++i)
        if (REditPage *page = search(FloatingStack(i)))
            return page;
    return nullptr;
}

TFormEdit *TFormOrvoEd::FindCalculatorEditor() const
{
    for (int i = 0; i < PageCount(); ++i)
        if (TFormEdit *page = PageAt(i); page && page->HasCalculator())
            return page;
    return nullptr;
}

void TFormOrvoEd::RefreshEditorsInterface(RFileInterface *fi, int flags)
{
    for (int i = 0; i < PageCount(); ++i) {
        TFormEdit *page = PageAt(i);
        if (!page || (fi && page->fileInterface != fi))
            continue;
        page->ApplyInterface(flags != 0);
        RefreshFileInterface(page);
    }
    UpdateMenus(false);
}

void TFormOrvoEd::RefreshRepositoryStates()
{
    for (int i = 0; i < PageCount(); ++i)
        if (TFormEdit *page = PageAt(i))
            page->LocateRepositoryID();
}

void TFormOrvoEd::SyncScrollAllPages(REditOrvo *source, Rint64 dx, Rint64 drows, bool scriptKind)
{
    if (!m_synchronize)
        return;
    for (int i = 0; i < PageCount(); ++i) {
        TFormEdit *page = PageAt(i);
        if (!page || !page->isVisible())
            continue;
        const bool program = page->IsScriptInterface() || page->IsTemplateInterface();
        if (program != scriptKind)
            continue;
        page->ApplySynchronize(source, dx, drows, scriptKind);
    }
}

void TFormOrvoEd::SyncResultsScrollAllPages(RResultsGrid *source, int dx, int dy)
{
    if (!m_synchronizeTemplate)
        return;
    for (int i = 0; i < PageCount(); ++i)
        if (TFormEdit *page = PageAt(i))
            page->ApplyGridSynchronize(source, dx, dy);
}

void TFormOrvoEd::RenameFileBarReferences(const QString &oldName, const QString &newName)
{
    for (int i = 0; i < PageCount(); ++i) {
        TFormEdit *page = PageAt(i);
        if (!page)
            continue;
        if (page->templateName == oldName)
            page->SetFileBarTemplate(newName, false);
        if (page->scriptName == oldName)
            page->SetFileBarScript(newName, false);
        if (page->runOnFileName == oldName)
            page->SetFileBarRunOnFile(newName, false, nullptr);
    }
}

void TFormOrvoEd::ForgetRunTarget(TFormEdit *target)
{
    // A finished program keeps the page it last acted on; once that page
    // goes, its rows must not read the page or its document. A program
    // that waits or runs is the worker's: the language's own close clears
    // what it acted on.
    const auto forget = [this, target](RCompile *program) {
        if (!program || program->Page != target || IsRunQueued(program))
            return;
        program->Page = nullptr;
        program->File = nullptr;
        if (program->TemplatePage == target)
            program->TemplatePage = nullptr;
    };
    for (int i = 0; i < PageCount(); ++i) {
        TFormEdit *page = PageAt(i);
        if (!page)
            continue;
        if (page->runOnFilePage == target)
            page->runOnFilePage = nullptr;
        forget(page->templateResults);
        forget(page->ScriptResults());
    }
    forget(m_mainScript);
}

void TFormOrvoEd::RefreshRecentFileViews()
{
    if (m_startPage)
        m_startPage->RefreshRecentFiles();
    if (m_workspacePanel)
        m_workspacePanel->RefreshRecentFiles();
}

void TFormOrvoEd::ClearRecentFiles()
{
    const int answer = ShowMessageBox(
        4, QStringLiteral("Are you sure you want to clear all files from the Recent Files list?"),
        RMessageButton(QStringLiteral("&Clear"), 0), RMessageButton(QStringLiteral("Can&cel"), 1));
    if (answer != 0 || !gConfig)
        return;
    gConfig->RecentFiles.Clear();
    RefreshRecentFileViews();
}

// ---- Long operations and activation

bool TFormOrvoEd::FilterLongOperationInput(QObject *watched, QEvent *event)
{
    RProgress *gui = RProgress::GetGui();
    const QEvent::Type type = event->type();
    // Find in Files runs on its own thread: Escape stops it wherever the keys
    // are, before a page, a panel or an Escape shortcut takes the key.
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
        TFormFindBar *bar = FindBar();
        if (bar && type == QEvent::KeyPress && bar->StopRunningSearch(1))
            return true;
        // No Escape shortcut fires while a search runs: the key press follows.
        if (bar && type == QEvent::ShortcutOverride && bar->IsSearchRunning(false)) {
            event->accept();
            return true;
        }
    }
    // A template or script runs on its own thread and leaves the window
    // usable: Escape there stops it at its next statement. Not while the
    // debugger holds it, nor in a dialog, whose Escape answers the dialog.
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier && !(gui && gui->IsRunning()) &&
        IsRunThreadRunning() && !(m_debugState && m_debugState->IsPaused()) &&
        !QApplication::activeModalWidget()) {
        RProgress *compile = RProgress::GetCompile();
        if (compile && compile->IsRunning() && compile->CancelAllowed.load() &&
            !compile->IsCancelled()) {
            // No Escape shortcut fires first: the key press follows.
            if (type == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            compile->Cancel();
            return true;
        }
    }
    // While a long operation runs, Escape cancels it and other input waits.
    if (gui && gui->IsRunning()) {
        if (type == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
                RProgress::CancelGui())
                return true;
        }
        // A hover's leave passes: it only ends what the hover showed (a
        // tab's path in the status bar), which would otherwise stay. So
        // does a move that reaches a window: from it the window learns
        // which widget the pointer left; the widgets still get no move.
        if (gui->SuspendCount == 0) {
            switch (type) {
            case QEvent::MouseMove:
                if (watched->isWindowType())
                    break;
                return true;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::DragLeave:
            case QEvent::HoverEnter:
            case QEvent::HoverMove:
                return true;
            default:
                break;
            }
        }
        return false;
    }
    // Escape on a floating tab-group window.
    if (type == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && widget &&
            widget->isWindow() && qobject_cast<RFloatingDockWindow *>(widget)) {
            OnEscapeKey();
            return true;
        }
    }
    return false;
}

bool TFormOrvoEd::CancelLongOperation()
{
    RProgress *gui = RProgress::GetGui();
    if (!gui || !gui->IsRunning() || !gui->CancelAllowed.load())
        return false;
    gui->Cancel();
    return true;
}

void TFormOrvoEd::On_AppStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        OnApplicationActivated();
    else
        OnApplicationDeactivated();
}

void TFormOrvoEd::OnApplicationDeactivated()
{
    if (!m_appActive)
        return;
    m_appActive = false;
    if (gMainFrame && gMainFrame->TitleLabel())
        gMainFrame->TitleLabel()->setEnabled(false);
    if (IsLongOperationRunning())
        return;
    RFile::ForEachFile([](RFile *file) {
        if (file->Kind() == RFile::KindDocument || file->Kind() == RFile::KindTemporary)
            file->SuspendHandle();
    });
}

void TFormOrvoEd::OnApplicationActivated()
{
    if (m_appActive)
        return;
    m_appActive = true;
    if (gMainFrame && gMainFrame->TitleLabel())
        gMainFrame->TitleLabel()->setEnabled(true);
    // Files changed or deleted outside while the program was in the background.
    if (!IsQuitting() && !m_activationGuard && !IsLongOperationRunning()) {
        m_activationGuard = true;
        CheckDeletedFiles();
        CheckModifiedFiles();
        m_activationGuard = false;
    }
    if (m_clipboard)
        m_clipboard->Synchronize();
    QTimer::singleShot(0, this, &TFormOrvoEd::On_EnsureCurrentFileFocused);
    QTimer::singleShot(100, this, &TFormOrvoEd::On_AppUpdateTimer_timeout);
}

std::vector<TFormEdit *> TFormOrvoEd::PagesOfDocument(RFile *doc)
{
    std::vector<TFormEdit *> pages;
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i) {
        auto *page = gEditorList->At<TFormEdit>(i);
        if (page && page->GetFile() == doc)
            pages.insert(pages.begin(), page);
    }
    return pages;
}
