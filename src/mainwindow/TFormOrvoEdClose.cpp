// Closing and reverting documents: the close of one page with its question,
// taking a page out of the editor, closing every view or every document,
// the tab made current after a close, and reading a document again from
// disk.
#include "lang/interp/RCompile.h"
#include "mainwindow/TFormOrvoEd.h"

#include "find/TFormFindBar.h"

#include "base/files/RFileUtils.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RStateBlocks.h"
#include "document/RClipboard.h"
#include "document/RFile.h"
#include "lang/interp/RCompileThread.h"
#include "mainwindow/RMainWindowServices.h"
#include "mainwindow/TFormStartup.h"
#include "page/TFormEdit.h"
#include "widgets/RTabBar.h"
#include "widgets/RTabWidget.h"
#include "widgets/TFormAsk.h"
#include "workspace/TFormWorkspace.h"

#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// The close question: 5 save, 0 keep for later, 2 discard, 1 cancel.
int AskSaveChanges(const QString &text, bool offerKeep, int *checked)
{
    if (TFormOrvoEd::QuestionHook)
        return TFormOrvoEd::QuestionHook(text, offerKeep ? checked : nullptr);
    if (offerKeep && !IsNoWarningsMode()) {
        // While the box is ticked only "Keep For Later" (button 2) answers:
        // the remembered choice must be the one taken.
        int state = -2;
        const int r =
            ShowAskMessage(4, text, QStringLiteral("Always Keep for Later"), &state,
                           QStringLiteral("&Save"), 5, QStringLiteral("&Keep For Later"), 0,
                           QStringLiteral("&Discard"), 2, QStringLiteral("&Cancel"), 1);
        *checked = state;
        return r;
    }
    return ShowMessageBox(4, text, RMessageButton(QStringLiteral("&Save"), 5),
                          RMessageButton(QStringLiteral("&Discard"), 2),
                          RMessageButton(QStringLiteral("&Cancel"), 1));
}

bool IsOpenPage(TFormEdit *page)
{
    return gEditorList && gEditorList->IndexOf(page) >= 0;
}

// Every other document still reading this one's file takes its own copy.
// The document itself is marked as closing meanwhile, so its own undo
// records are not copied for nothing.
int DetachReaders(RFile *doc, bool withProgress)
{
    const bool was = doc->IsClosing();
    doc->SetClosing(true);
    const int r = doc->DetachReferencingFiles(withProgress);
    doc->SetClosing(was);
    return r;
}

// Frees the documents that match, once their readers took their copies.
// Freeing one may free others (its undo journal's stores), so the list is
// taken again after every free.
template<typename Match> void FreeFilesWhere(Match match)
{
    std::vector<RFile *> kept;
    for (bool again = true; again;) {
        again = false;
        for (RFile *f : RFile::LiveFiles()) {
            if (!match(f) || std::find(kept.begin(), kept.end(), f) != kept.end())
                continue;
            if (DetachReaders(f, false) < 0) {
                kept.push_back(f);
                continue;
            }
            delete f;
            again = true;
            break;
        }
    }
}

} // namespace

int TFormOrvoEd::CloseFile(REditPage *widget, bool unlink, bool ask, int closeMode)
{
    if (!widget)
        return -1;
    // A page without a document (the start page) only leaves its tab.
    auto *page = qobject_cast<TFormEdit *>(widget);
    if (!page) {
        RemovePage(widget, closeMode);
        return 1;
    }
    RFile *doc = page->GetFile();
    // Only this view goes.
    if (!doc || (doc->Pages() && doc->Pages()->GetCount() > 1)) {
        RemoveFromRecentPages(page);
        RemovePage(page, closeMode);
        UpdateFileMenuActions();
        return 1;
    }
    // Any failed save keeps the page, not only -1. A save that could not
    // reopen its file has closed the page already.
    if (ask && QueryClose(page, true) < 0)
        return IsOpenPage(page) ? -1 : 1;
    if (!IsOpenPage(page))
        return 1;
    // Freeing a document that others still read would leave them reading
    // a file nobody holds: they take their own copies first, unlink or not.
    if (unlink) {
        CloseTemporaryFile(doc->Name());
        ShowStatusMessage(QStringLiteral("Closing/unlinking file..."));
    }
    const int detached = DetachReaders(doc, true);
    if (unlink)
        ClearStatusMessage();
    if (detached < 0)
        return -1;
    // A template or script still running on the page must stop first.
    switch (StopPageRuns(page)) {
    case 1:
        TFormOrvoEd::ReportError(
            QStringLiteral("Could not close file because template could not be "
                           "stopped."));
        return -1;
    case 2:
        TFormOrvoEd::ReportError(QStringLiteral("Could not close file because script could not be "
                                                "stopped."));
        return -1;
    default:
        break;
    }
    // Only now that the page really goes: a kept page stays listed.
    RemoveFromRecentPages(page);
    // What the page remembers of the file is kept for its next opening.
    const QString identifier = page->GetFileIdentifier();
    const bool restoredUntitled = doc->IsUntitled() && doc->IsRestoredFromRecovery();
    RememberFileSettings(page);
    // Workers of the page read the document until they are stopped.
    page->StopOperations();
    RemovePage(page, closeMode);
    delete doc;
    // An untitled document restored from recovery stays reachable from the recent list.
    if (restoredUntitled && gConfig && gConfig->FindRecentFile(identifier) < 0)
        gConfig->RecentFiles.Add(identifier);
    // The Workspace panel and the start page follow the recent list.
    RefreshRecentFileViews();
    UpdateFileMenuActions();
    FreeUnreferencedTemporaryFiles();
    if (closeMode != 0 && gConfig && gConfig->ShowStartupAllClosed &&
        (!gEditorList || gEditorList->GetCount() == 0))
        ShowStartPage(true, 0, 0);
    return 1;
}

void TFormOrvoEd::RemovePage(REditPage *widget, int closeMode)
{
    if (!widget)
        return;
    auto *page = qobject_cast<TFormEdit *>(widget);
    RFile *doc = page ? page->GetFile() : nullptr;
    // Out of its tab, with signals blocked so that no other page becomes current on the way.
    RTabWidget *group = widget->GetTabWidget();
    const int at = widget->GetTabIndex();
    const bool wasGroupCurrent = group && at >= 0 && group->currentIndex() == at;
    if (group && at >= 0) {
        const bool blocked = group->blockSignals(true);
        group->removeTab(at);
        if (RTabBar *twin = group->tabBar()->linkedBar) {
            const bool twinBlocked = twin->blockSignals(true);
            if (at < twin->count())
                twin->removeTab(at);
            twin->blockSignals(twinBlocked);
        }
        group->blockSignals(blocked);
    }
    widget->SetTabWidget(nullptr);
    if (!page) {
        // The start page survives for later use.
        widget->hide();
        widget->setParent(this);
    }
    // Out of the lists that name it.
    if (page) {
        RemoveOpenFile(page);
        if (gEditorList)
            gEditorList->Remove(page);
        if (doc) {
            doc->RemoveView(page);
            if (m_services && !doc->FirstPage())
                m_services->ObserveDocument(doc, false);
        }
        if (m_clipboard) {
            m_clipboard->ForgetPage(page);
            // The selection slot reads the source's bytes when asked.
            if (m_clipboard->GetSelectionSource() == page)
                m_clipboard->SetSelectionSource(nullptr);
        }
        ForgetRunTarget(page);
    }
    // The current page goes: a neighbour in its group, or else the first tab anywhere, takes over.
    if (widget == gCurrentTabPage) {
        gCurrentEditor = nullptr;
        gCurrentTabPage = nullptr;
        gCurrentFile = nullptr;
        if (!SelectTabAfterClose(widget, group, -1))
            SetCurrentFile(nullptr, true);
    }
    if (doc)
        doc->RetitleViews();
    if (m_lastFocus && (m_lastFocus == widget || widget->isAncestorOf(m_lastFocus)))
        m_lastFocus = nullptr;
    if (page && m_findBar)
        m_findBar->NotifyPageClosing(page);
    if (page)
        delete page;
    if (group)
        AfterTabRemoved(group, wasGroupCurrent, closeMode);
}

int TFormOrvoEd::SelectTabAfterClose(REditPage *page, RTabWidget *group, int index)
{
    // Without a group given, the page's own and its current tab.
    if (!group) {
        group = page ? page->GetTabWidget() : nullptr;
        if (!group)
            group = MainFirstTabGroup();
        index = group ? group->currentIndex() : -1;
    }
    // A closed last tab leaves the one before it.
    if (group && index >= 0 && index >= group->count())
        index = index > 1 ? index - 1 : -1;
    if (!group || index < 0 || index >= group->count()) {
        // From the main window's first group, the first group with tabs.
        RTabWidget *first = MainFirstTabGroup();
        RTabWidget *walk = first;
        group = nullptr;
        for (int guard = 0; walk && guard < 1000; ++guard) {
            if (walk->count() > 0) {
                group = walk;
                break;
            }
            walk = NeighbourTabGroup(walk, 1);
            if (walk == first)
                break;
        }
        if (!group)
            return 0;
        index = group->currentIndex() >= 0 && group->currentIndex() < group->count()
                    ? group->currentIndex()
                    : 0;
    }
    auto *next = qobject_cast<REditPage *>(group->widget(index));
    if (!next)
        return 0;
    if (group->currentIndex() != index) {
        const bool blocked = group->blockSignals(true);
        group->setCurrentIndex(index);
        group->blockSignals(blocked);
    }
    SetCurrentFile(next, true);
    return 1;
}

int TFormOrvoEd::QueryClose(TFormEdit *page, bool offerKeepForLater)
{
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return 0;
    // Nothing to ask about an unmodified document or the calculator.
    if (!doc->IsModified() || page->HasCalculator()) {
        DropFileRecovery(doc);
        return 0;
    }
    // Without a keep-for-later writer nothing can be kept, so the
    // choice is not offered and its setting asks like the other.
    const bool offer = offerKeepForLater && KeepForLaterWriter.Write;
    const QString text = QStringLiteral("Save changes to '") + doc->Name() + QStringLiteral("'?");
    int checked = 0;
    const int answer =
        offer && gConfig && gConfig->KeepForLater ? 0 : AskSaveChanges(text, offer, &checked);
    switch (answer) {
    case 0:
        if (!offer || KeepForLater(doc) < 0)
            return -1;
        if (checked && gConfig) {
            gConfig->KeepForLater = 1;
            SaveSettingsNow(false);
        }
        return 201;
    case 2:
        DropFileRecovery(doc);
        return 0;
    case 5:
        // Any failed save keeps the page, not only -1.
        return SaveFileAs(page, 0, 0, 0) < 0 ? -1 : 1;
    default:
        return -1;
    }
}

int TFormOrvoEd::KeepForLater(RFile *document)
{
    if (!document || !KeepForLaterWriter.CheckSpace || !KeepForLaterWriter.Write)
        return -1;
    int r = KeepForLaterWriter.CheckSpace(document);
    if (r == -92)
        return 0;
    if (r < 0)
        return -1;
    r = KeepForLaterWriter.Write(document);
    const QString folder = KeepForLaterWriter.Folder ? KeepForLaterWriter.Folder() : QString();
    if (r == -99) {
        TFormOrvoEd::ReportError(
            QStringLiteral("Could not write recovery file to '%1'. The recovery disk "
                           "may be full.")
                .arg(folder));
    } else if (r == -102) {
        QString text = QStringLiteral("Failed writing recovery file for '%1'. The recovery disk "
                                      "may be full.")
                           .arg(document->Name());
        const Rint64 free = folder.isEmpty() ? -1 : GetFreeDiskSpace(folder);
        if (free > 0)
            text += QStringLiteral(" (%1 available)").arg(FormatSize(free, false));
        TFormOrvoEd::ReportError(text);
    }
    return r < 0 ? -1 : 1;
}

int TFormOrvoEd::CloseFileViews(RFile *document, bool unlink, bool ask)
{
    for (TFormEdit *page : TFormOrvoEd::PagesOfDocument(document))
        if (IsOpenPage(page))
            CloseFile(page, unlink, ask, 1);
    return 0;
}

int TFormOrvoEd::CloseAllFiles(bool handOverClipboard, bool ask)
{
    if (ask && QueryCloseModifiedFiles() < 0)
        return -1;
    // The Workspace panel's recent list waits for the end.
    if (m_workspacePanel)
        m_workspacePanel->SetRecentSuspended(true);
    // On exit the system clipboard gets its data; otherwise the clipboards copy the bytes
    // they still read from the documents about to close.
    if (handOverClipboard) {
        if (m_clipboard)
            m_clipboard->FlushOnExit();
    } else {
        DetachClipboardData();
    }
    // Last opened first.
    std::vector<TFormEdit *> pages;
    for (int i = 0; gEditorList && i < gEditorList->GetCount(); ++i)
        pages.insert(pages.begin(), gEditorList->At<TFormEdit>(i));
    for (TFormEdit *page : pages)
        if (IsOpenPage(page))
            CloseFile(page, false, false, 1);
    if (gCurrentEditor && !IsOpenPage(gCurrentEditor))
        gCurrentEditor = nullptr;
    FreeFilesWhere([handOverClipboard](RFile *f) {
        return f->Kind() == RFile::KindTemporary ||
               (handOverClipboard && f->Kind() == RFile::KindClipboard);
    });
    if (m_workspacePanel)
        m_workspacePanel->SetRecentSuspended(false);
    RefreshRecentFileViews();
    UpdateFileMenuActions();
    return 0;
}

int TFormOrvoEd::CloseTemporaryFile(const QString &name)
{
    RFile *temporary = FindOpenFile(name, RFile::KindTemporary);
    if (!temporary)
        return -1;
    ShowStatusMessage(QStringLiteral("Closing/unlinking file..."));
    const int r = DetachReaders(temporary, true);
    ClearStatusMessage();
    // Its readers could not take their copies: it must stay.
    if (r < 0)
        return -1;
    delete temporary;
    return 0;
}

void TFormOrvoEd::FreeUnreferencedTemporaryFiles()
{
    FreeFilesWhere([](RFile *f) {
        return f->Kind() == RFile::KindTemporary && !f->IsReferencedByOtherFiles();
    });
}

int TFormOrvoEd::StopPageRuns(TFormEdit *page)
{
    if (StopPageRunsHook)
        return StopPageRunsHook(page);
    if (!page)
        return 0;
    // Queued runs of the page's programs behind the head are dropped; the
    // head is the run in progress and is stopped. A shared template
    // instance outlives the page and keeps running.
    const RCompile *programs[2] = {page->templateResults, page->ScriptResults()};
    for (int i = 0; i < 2; ++i) {
        const RCompile *program = programs[i];
        if (!program || (i == 0 && FindSharedTemplateInstance(program->FileName) == program))
            continue;
        DropQueuedRuns(program);
        if (!m_runQueue.isEmpty() && m_runQueue.first() == program && StopInterpreterForQuit() < 0)
            return i + 1;
    }
    return 0;
}

int TFormOrvoEd::RevertFile(RFile *doc, bool doNotAsk, bool noProgress)
{
    if (!doc)
        return -1;
    const QString name = doc->Name();
    if (doc->IsUntitled()) {
        ShowStatusMessage(QStringLiteral("Cannot revert file."));
        return 0;
    }
    // Modified bytes are discarded only when the user agrees.
    const bool plain = doc->DeviceType() == RFile::DeviceFile;
    if (plain && doc->IsModified() && !doNotAsk) {
        const QString text =
            QStringLiteral("Reloading file '") + name + QStringLiteral("'. Discard changes?");
        const int answer =
            QuestionHook ? QuestionHook(text, nullptr)
                         : ShowMessageBox(4, text, RMessageButton(QStringLiteral("&Discard"), 0),
                                          RMessageButton(QStringLiteral("&Cancel"), 1));
        if (answer != 0)
            return 0;
    }
    ShowStatusMessage(!plain || !doc->IsModified() ? QStringLiteral("Refreshing file...")
                                                   : QStringLiteral("Reverting file..."));
    // Documents that read this one take their own copies before it reloads.
    if (DetachReaders(doc, !noProgress) < 0) {
        ClearStatusMessage();
        return -1;
    }
    ClearStatusMessage();
    DropFileRecovery(doc);
    if (doc->Reload(true) == 0) {
        for (TFormEdit *page : TFormOrvoEd::PagesOfDocument(doc)) {
            page->RescanLines();
            page->LocateRepositoryID();
            page->UpdateSyntaxHighlighter(true);
            RefreshFileInterface(page);
        }
        UpdateUndoRedoActions();
        doc->NotifyViews(RFile::ChangeAll, 0, doc->Size());
        doc->RetitleViews();
        UpdateAllStatusFields();
        // The Inspector reads the bytes at the caret, which the reload replaced.
        if (gCurrentEditor && gCurrentEditor->GetFile() == doc)
            UpdateInspectorPanel();
        return 1;
    }
    // The reload has already dropped the document's bytes: asking to
    // save them now would write an empty file, so the pages close without
    // the question.
    TFormOrvoEd::ReportError(QStringLiteral("An error occurred reverting the file '") + name +
                             QStringLiteral("'. The file may have been deleted."));
    for (TFormEdit *page : TFormOrvoEd::PagesOfDocument(doc))
        if (IsOpenPage(page))
            CloseFile(page, true, false, 1);
    return -1;
}

void TFormOrvoEd::QueueStatusRefresh()
{
    StartStatusRefresh(true);
}

void TFormOrvoEd::StartStatusRefresh(bool all)
{
    if (!m_statusRefreshTimer) {
        m_statusRefreshTimer = new QTimer(this);
        m_statusRefreshTimer->setSingleShot(true);
        m_statusRefreshTimer->setInterval(0);
        connect(m_statusRefreshTimer, &QTimer::timeout, this, [this] {
            const bool everything = m_statusRefreshAll;
            m_statusRefreshAll = false;
            if (everything)
                UpdateAllStatusFields();
            else
                UpdateStatusRecovery();
        });
    }
    m_statusRefreshAll = m_statusRefreshAll || all;
    if (!m_statusRefreshTimer->isActive())
        m_statusRefreshTimer->start();
}

