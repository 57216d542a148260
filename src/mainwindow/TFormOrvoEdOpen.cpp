// Opening files: the Open dialogs, the one road by which a document enters
// the editor, shell links, processes, the lookup of open documents, the
// recovery hand-off and the focus helpers.
#include "mainwindow/TFormOrvoEd.h"

#include "base/RResult.h"
#include "base/files/RFileUtils.h"
#include "base/files/RPathUtils.h"
#include "base/files/RShellLink.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "config/RConfigFolders.h"
#include "config/RTemplateEntry.h"
#include "document/RFile.h"
#include "document/RFileProcess.h"
#include "document/RFileUnix.h"
#include "document/RProcess.h"
#include "drives/TFormOpenProcess.h"
#include "drives/TFormOutputProcess.h"
#include "mainwindow/RMainWindowServices.h"
#include "mainwindow/TFormStartup.h"
#include "page/TFormEdit.h"
#include "widgets/TFormAsk.h"
#include "workspace/RRecoveryManager.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <memory>
#include <sys/stat.h>

namespace {
// The questions of this piece: the test seam answers when it is set; a
// batch run never waits on a box.
int AskOpenQuestion(const QString &text, int *checked, const QString &c1, int v1,
                    const QString &c2 = QString(), int v2 = -1, const QString &c3 = QString(),
                    int v3 = -1)
{
    if (TFormOrvoEd::QuestionHook)
        return TFormOrvoEd::QuestionHook(text, checked);
    // A set QuestionHook answers first, and its result is returned as given. In a batch or
    // no-warnings run the answer is 1 and the box is never shown. Each caller treats 1 as its
    // "no": Cancel for the revert and shortcut questions, Ignore for the create question, and
    // neither View (5) nor Duplicate (6) for the duplicate question.
    if (IsNoUserInterface() || IsNoWarningsMode()) {
        if (checked)
            *checked = 0;
        return 1;
    }
    // The box fills state with the checkbox; the checkbox text is passed only when the caller gave
    // a checked pointer.
    int state = 0;
    const int r =
        ShowAskMessage(4, text, checked ? QStringLiteral("Always use this option") : QString(),
                       &state, c1, v1, c2, v2, c3, v3);
    if (checked)
        *checked = state;
    return r;
}

// Only regular files and block devices are opened: a folder, FIFO, socket
// or character device would block the open or read forever.
bool IsOpenableNode(const QString &name)
{
    struct stat st;
    const QByteArray path = QFile::encodeName(name);
    // A failed stat returns true, so a missing name reaches the open and gets its usual error
    // report.
    if (::stat(path.constData(), &st) != 0)
        return true; // missing: the open reports it
    return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
}
} // namespace

QString TFormOrvoEd::GetAllFilesFilter()
{
    return QStringLiteral("All Files (*)");
}

QString TFormOrvoEd::GetScriptFilesFilter()
{
    // Filters use the dialog's ";;" form, one entry per pattern group, and each ends with the
    // catch-all entry.
    return QStringLiteral("Orvo Script Files (*.1sc);;All Files (*)");
}

QString TFormOrvoEd::GetTemplateFilesFilter()
{
    return QStringLiteral("Binary Templates (*.bt);;All Files (*)");
}

// Kind 0, 1 or 2 picks the title, filter and remembered-folder type; any other kind keeps the file
// type with an empty title and filter. Returns -1 when nothing was chosen, and 0 otherwise
// whatever the single opens returned.
int TFormOrvoEd::ShowOpenDialog(int kind, const QString &startFolder)
{
    // The current file's folder is only the fallback handed to the configuration when it has no
    // remembered folder.
    const QString folder = gCurrentFile ? ExtractFilePath(gCurrentFile->Name(), true) : QString();
    // Title, filter and remembered folder follow the kind of file.
    QString title, filter;
    int type = R_DIALOG_OPEN_FILE;
    if (kind == 0) {
        title = QStringLiteral("Open File");
        filter = GetAllFilesFilter();
    } else if (kind == 1) {
        title = QStringLiteral("Open Script");
        filter = GetScriptFilesFilter();
        type = R_DIALOG_OPEN_SCRIPT;
    } else if (kind == 2) {
        title = QStringLiteral("Open Template");
        filter = GetTemplateFilesFilter();
        type = R_DIALOG_OPEN_TEMPLATE;
    }
    // Taken before the modal dialog takes the focus, so the editor can be focused again after it.
    RememberFocusWidget();
    QString start = startFolder;
    // A folder passed by the caller wins over the remembered one; the shortcut path of OpenFile
    // uses this to start in a link's target folder.
    if (start.isEmpty() && gConfig)
        start = gConfig->GetInitialDirectory(type, folder);
    const QStringList names = RFileDialog::GetOpenFileNames(this, title, start, filter);
    if (names.isEmpty()) {
        if (gCurrentEditor)
            FocusCurrentFile(true);
        return -1;
    }
    // Every name chosen opens; only the last becomes current.
    RList recovery;
    for (int i = 0; i < names.size(); ++i) {
        QString name = names[i];
        // Only the last name activates its page. The rest are read-write, with template and script
        // runs on, errors reported, links handled as the setting says (-1) and the names added to
        // recent files. The results are not checked, so one failure does not stop the rest.
        OpenFile(i == names.size() - 1, name, &recovery, false, kind, true, true, nullptr, -1, -1,
                 -1, -1, true, -1, nullptr, false, true, false);
    }
    // Recovery files found while opening are offered together.
    ShowRecoveryDialog(&recovery);
    // Only the folder of the first chosen name is remembered.
    if (gConfig)
        gConfig->RememberDirectory(type, ExtractFilePath(names.first(), true));
    if (gCurrentEditor)
        FocusCurrentFile(true);
    return 0;
}

int TFormOrvoEd::OpenFile(bool activate, QString &name, RList *recoveryList, bool readOnly,
                          int kind, bool runTemplate, bool runScript, RProcess *process, int window,
                          int tabGroup, int duplicateMode, int revertMode, bool reportErrors,
                          int shortcutMode, TFormEdit **pageOut, bool fromCommandLine,
                          bool addToRecent, bool append)
{
    // The name as passed, before shortcut or id rewriting: the recent list stores it, and the
    // lookup uses it when it carries an id.
    const QString given = name;
    // Owned here until a document takes it: every way out frees it.
    std::unique_ptr<RProcess> ownedProcess(process);
    if (pageOut)
        *pageOut = nullptr;
    // The configuration can force read-only, but it can never lift a read-only request.
    readOnly = readOnly || (gConfig && gConfig->ForceReadOnly);
    // A shortcut file may open its target instead.
    QString alternative;
    // ResolveShortcutFile gives -1 for cancel, 1 when the target is wanted and 0 to open the name
    // as it is.
    if (shortcutMode != 0) {
        const int r = ResolveShortcutFile(shortcutMode, name, alternative);
        if (r == -1)
            return R_CANCELLED;
        if (r == 1 && DirectoryExists(name)) {
            ShowOpenDialog(0, name);
            return -1;
        }
        // The rewritten name is used only when the two differ, the given name does not exist and
        // the other does.
        if (!alternative.isEmpty() && alternative != name && !FileExists(name) &&
            FileExists(alternative))
            name = alternative;
    }
    // OpenProcess comes back here with process set, and that test keeps the call from looping.
    if (!process && name.left(8) == QLatin1String("Process:"))
        return OpenProcess(activate, QString(), -1, name, readOnly, runTemplate, runScript, window,
                           tabGroup, duplicateMode, revertMode, reportErrors, pageOut);
    // A name carrying an id is an untitled document: it is made again under that id.
    QUuid uuid;
    bool withUuid = false;
    if (RFile::IsNameWithUuid(name)) {
        name = RFile::SplitNameAndUuid(name, &uuid);
        withUuid = true;
    }
    // Listed once it is open: a name that failed never enters the list.
    auto addRecent = [&] {
        if (addToRecent && gConfig && !given.isEmpty() &&
            LastIndexOfAny(name, QStringLiteral("*?\"<>|\t\n\r")) < 0)
            gConfig->RecentFiles.Add(given);
    };
    // Already open: revert a modified copy if asked, else view it or open another page on it.
    const int slot = FindOpenFileIndex(withUuid ? given : name, 0);
    if (slot >= 0) {
        addRecent();
        RFile *doc = RFile::FromId(slot);
        auto *first =
            doc && doc->FirstPage() ? dynamic_cast<TFormEdit *>(doc->FirstPage()) : nullptr;
        if (pageOut)
            *pageOut = first;
        // A modified copy offers a revert. revertMode 1 reverts, 0 keeps it and -1 asks, where
        // answer 0 means Revert. Keeping the copy returns 0 with pageOut on the first page.
        if (doc && doc->IsModified()) {
            if (activate && first)
                SetCurrentFile(first, false);
            bool revert = revertMode == 1;
            if (revertMode == -1)
                revert = AskOpenQuestion(QStringLiteral("File '") + name +
                                             QStringLiteral("' is already open and has been "
                                                            "modified. Would you like to revert "
                                                            "to this copy of the file?"),
                                         nullptr, QStringLiteral("&Revert"), 0,
                                         QStringLiteral("&Cancel"), 1) == 0;
            if (!revert)
                return 0;
            if (RevertFile(doc, true, false) < 0) {
                if (pageOut)
                    *pageOut = nullptr; // the failed revert closed it
                return -3;
            }
            // The revert may have changed the current editor, so the page is activated again only
            // if it no longer shows this document.
            if (activate && first && (!gCurrentEditor || gCurrentEditor->GetFile() != doc))
                SetCurrentFile(first, false);
            return 0;
        }
        if (activate && first)
            SetCurrentFile(first, false);
        // duplicateMode 1 duplicates, 0 views and -1 follows OpenDuplicate: 1 duplicates, 0 asks,
        // any other value views. A ticked answer is remembered as 1 for Duplicate (6) and 2 for
        // View (5). The batch answer 1 is never remembered.
        bool duplicate = duplicateMode == 1;
        if (duplicateMode == -1) {
            const int setting = gConfig ? gConfig->OpenDuplicate : 0;
            if (setting == 1) {
                duplicate = true;
            } else if (setting == 0) {
                int checked = 0;
                const int answer = AskOpenQuestion(
                    QStringLiteral("File '") + name +
                        QStringLiteral("' is already open. Would you like to duplicate the "
                                       "window or view the file?"),
                    &checked, QStringLiteral("&View"), 5, QStringLiteral("&Duplicate"), 6);
                if (answer != 1 && checked && gConfig)
                    gConfig->OpenDuplicate = answer == 6 ? 1 : 2;
                duplicate = answer == 6;
            }
        }
        // If no duplicate page can be made, this falls through to the refocus and the 200 return,
        // as a plain view does.
        if (duplicate && doc) {
            if (TFormEdit *page =
                    CreateFileEditor(doc, activate, 0, false, window, tabGroup, append)) {
                if (pageOut)
                    *pageOut = page;
                ShowStatusMessageThrottled(
                    QStringLiteral("Duplicated file '") + name + QStringLiteral("'."), 0);
                return 0;
            }
        } else {
            ShowStatusMessageThrottled(
                QStringLiteral("File '") + name + QStringLiteral("' is already open."), 0);
        }
        if (gCurrentEditor)
            FocusCurrentFile(true);
        // 200 tells callers the file was already open and no new document was made.
        return 200;
    }
    // The device type comes from the name unless a process is given; a null document means the
    // type has no support here.
    RFile *doc = NewFileObject(RFile::KindDocument,
                               process ? int(RFile::DeviceProcess) : GetDeviceTypeFromName(name));
    // The document keeps the process for its life.
    if (auto *memory = dynamic_cast<RFileProcess *>(doc))
        memory->SetProcess(ownedProcess.release());
    // From here, process points at the document's own process, so a non-process document leaves it
    // null.
    process = doc ? doc->Process() : nullptr;
    if (!doc) {
        TFormOrvoEd::ReportError(QStringLiteral("This operation is not currently supported on your "
                                                "platform."));
        return -1;
    }
    // Open the file, or create it when the command line names one that is missing.
    bool create = withUuid;
    bool opened = false;
    // Each failure after the document exists goes through this, so the document is deleted exactly
    // once.
    auto fail = [&]() {
        delete doc;
        ClearStatusMessage();
        return -1;
    };
    if (!withUuid) {
        // Process documents skip the node check, since their name is a title and not a path.
        const bool openable = process || IsOpenableNode(name);
        if (openable && doc->Open(name, readOnly) == 0) {
            opened = true;
        } else if (openable && fromCommandLine && !QFile::exists(name)) {
            int setting = gConfig ? gConfig->CreateMissingFile : 0;
            // A batch run cannot be asked: the open error is reported.
            if (setting == 0 && IsNoUserInterface())
                setting = 2;
            if (setting == 0) {
                int checked = 0;
                const int answer = AskOpenQuestion(
                    QStringLiteral("File '") + name +
                        QStringLiteral("' does not exist. Would you like to create the file?"),
                    &checked, QStringLiteral("&Create"), 0, QStringLiteral("&Ignore"), 1);
                if (checked && gConfig)
                    gConfig->CreateMissingFile = answer == 0 ? 1 : 2;
                // Declining fails quietly: the open error is not reported.
                if (answer != 0)
                    return fail();
                setting = 1;
            }
            if (setting == 1)
                create = true;
        }
        if (!opened && !create) {
            // The error path: the document's own report.
            if (reportErrors) {
                if (!alternative.isEmpty() && alternative != name)
                    doc->SetRelatedName(alternative);
                doc->SetName(name);
                // A report result of -99 schedules Restart(103) 10 ms later through the event
                // loop, outside this call.
                if (doc->ReportOpenError(-1) == -99)
                    QTimer::singleShot(10, this, [this] { Restart(103); });
            }
            return fail();
        }
    }
    if (create) {
        // An untitled document is rebuilt in memory only. It gets its id back and a fresh header,
        // and nothing is written to disk.
        if (withUuid) {
            if (doc->New(name, false) != 0) {
                TFormOrvoEd::ReportError(QStringLiteral("The file '") + name +
                                         QStringLiteral("' could not be created."));
                return fail();
            }
            doc->SetUuid(uuid);
            InsertNewFileHeader(doc, GetNewFileKindFromName(name));
        } else {
            // The empty file is written, then opened as any file is.
            if (doc->New(name, false) != 0 || doc->SaveAs(name, nullptr) != 0 ||
                doc->Open(name, readOnly) != 0) {
                TFormOrvoEd::ReportError(QStringLiteral("The file '") + name +
                                         QStringLiteral("' could not be created."));
                return fail();
            }
            // A created file on disk is an ordinary titled file, so any id New gave it is dropped.
            doc->ClearUuid();
        }
    }
    // Reached only on success, so the recent list never holds a name that failed.
    addRecent();
    if (m_startPage)
        m_startPage->RefreshRecentFiles();
    // The page may be null; the later steps check it, yet the call still returns 0.
    TFormEdit *page = CreateFileEditor(doc, activate, kind, false, window, tabGroup, append);
    if (pageOut)
        *pageOut = page;
    if (page && process)
        page->SetProcessAddressMap(process);
    RememberFocusWidget();
    // A recovery file left for this document restores it, or is offered.
    if (m_recovery) {
        const int recovered = m_recovery->LoadRecovery(doc, false);
        // -93: from a crash, or the file changed since: the user decides.
        if (recovered == -93) {
            // With a list, the document waits for the caller to offer all recoveries in one
            // dialog, as ShowOpenDialog does; otherwise it is offered now on its own.
            if (recoveryList) {
                recoveryList->Append(doc);
            } else {
                RList one;
                one.Append(doc);
                ShowRecoveryDialog(&one);
            }
        } else if (recovered > 0) {
            // A positive result means a recovery was restored into the document, so the undo and
            // redo actions are refreshed.
            UpdateUndoRedoActions();
        }
    }
    AttachBreakpoints(page, false);
    // The template and script set to run on this file, unless in safe mode.
    if (!RMainWindowServices::IsSafeMode() && page) {
        if (runTemplate)
            RunTemplateOnOpen(page, name);
        if (runScript && gConfig)
            if (RScriptRecord *script = gConfig->FindScriptForFile(name))
                ApplyScriptEntry(page, script, false);
    }
    ShowStatusMessageThrottled(
        (create ? QStringLiteral("Created file '") : QStringLiteral("Opened file '")) + name +
            QStringLiteral("'."),
        0);
    return 0;
}

// Returns 0 to open the name as it is, 1 for the target and -1 for cancel. Mode 0 never looks.
// Mode -1 follows LinkHandling, where 0 asks, 1 takes the target and 2 keeps the link. Any other
// mode takes the target without asking.
int TFormOrvoEd::ResolveShortcutFile(int mode, QString &name, QString &alternative)
{
    // Only when asked to look, and not when the setting opens links as they are.
    const int setting = gConfig ? gConfig->LinkHandling : 0;
    if (mode == 0 || (mode == -1 && setting == 2))
        return 0;
    // The extension test is exact, so a name ending in ".LNK" opens as it is.
    if (ExtractFileExt(name) != QLatin1String(".lnk"))
        return 0;
    // Only a real shortcut file: a plain file named ".lnk" opens as it is.
    if (!QFileInfo(name).isFile())
        return 0;
    QFile file(name);
    // The first 8 bytes must carry the shell-link signature. On an early return the QFile closes
    // itself when it goes out of scope.
    if (!file.open(QIODevice::ReadOnly) || !HasShellLinkSignature(file.read(8)))
        return 0;
    file.close();
    // Ask which to open unless the setting has chosen.
    if (mode == -1 && setting == 0) {
        int checked = 0;
        const int answer = AskOpenQuestion(
            QStringLiteral("You are opening the Windows shortcut LNK file '") +
                ExtractFileName(name) +
                QStringLiteral("'. Would you like to open the target of the shortcut or the LNK "
                               "file?"),
            &checked, QStringLiteral("Open &Target"), 0, QStringLiteral("Open &LNK"), 6,
            QStringLiteral("&Cancel"), 1);
        // Open LNK returns 0 and may remember 2. Cancel, or the batch answer 1, returns -1, so in
        // a batch run OpenFile returns R_CANCELLED. Only Open Target (0) goes on and may remember
        // 1.
        if (answer == 6) {
            if (checked && gConfig)
                gConfig->LinkHandling = 2;
            return 0;
        }
        if (answer != 0)
            return -1;
        if (checked && gConfig)
            gConfig->LinkHandling = 1;
    }
    // name is passed to ExtractShortcutTarget by reference, so it is copied first for the warning.
    const QString before = name;
    // A failed extraction still returns 1 after a warning; OpenFile then opens the target only if
    // one was found and exists.
    if (!ExtractShortcutTarget(name, alternative))
        ShowStatusWarning(QStringLiteral("Target could not be extracted from '") +
                              ExtractFileName(before) + QStringLiteral("'."),
                          -1, 0);
    return 1;
}

int TFormOrvoEd::OpenProcess(bool activate, const QString &processName, int processId,
                             const QString &fullText, bool readOnly, bool runTemplate,
                             bool runScript, int window, int tabGroup, int duplicateMode,
                             int revertMode, bool reportErrors, TFormEdit **pageOut,
                             int writeableOnly)
{
    if (pageOut)
        *pageOut = nullptr;
    // The process name and id, from the name shown in the tab if given.
    QString pname = processName;
    int pid = processId;
    // "Process: NAME (ID)"; a name may hold blanks ("Web Content").
    static const QLatin1String prefix("Process: ");
    // For example "Process: Web Content (1234)" gives rest "Web Content (1234)" and open 11, and
    // mid(13, 18 - 11 - 3) is "1234". So pid is 1234 and pname is "Web Content". If the brackets
    // hold no number, pname keeps them and pid stays processId.
    if (fullText.startsWith(prefix)) {
        QString rest = fullText.mid(prefix.size()).trimmed();
        const int open = rest.lastIndexOf(QStringLiteral(" ("));
        if (open > 0 && rest.endsWith(QLatin1Char(')'))) {
            bool ok = false;
            const int v = rest.mid(open + 2, rest.size() - open - 3).toInt(&ok, 10);
            if (ok) {
                pid = v;
                rest = rest.left(open);
            }
        }
        pname = rest;
    }
    auto report = [&](const QString &text) {
        if (reportErrors)
            TFormOrvoEd::ReportError(text);
    };
    // One of the two must be known, or the lookup has nothing to match.
    if (pname.isEmpty() && pid < 0) {
        report(QStringLiteral("Could not open process."));
        return -1;
    }
    QString what = pname.isEmpty() ? QString::number(pid) : pname;
    if (!pname.isEmpty() && pid >= 0)
        what += QStringLiteral(" (") + QString::number(pid) + QLatin1Char(')');
    // By id first, then by name; only the one found is kept.
    RList *list = EnumerateProcesses();
    RProcess *found = pid >= 0 ? FindProcessById(list, pid) : nullptr;
    if (!found && !pname.isEmpty())
        found = FindProcessByName(list, pname);
    RProcess *process = found ? new RProcess(found->Name(), found->Id()) : nullptr;
    FreeProcessList(list);
    if (!process) {
        report(QStringLiteral("Could not load process ") + what + QLatin1Char('.'));
        return -1;
    }
    process->Load();
    // -1 takes the choice last made in the open-process form.
    if (writeableOnly < 0)
        writeableOnly = TFormOpenProcess::State().writeableOnly == 1 ? 1 : 0;
    process->SelectAccess(writeableOnly ? 7 : 1);
    // Nothing readable fails, and the process is deleted here because OpenFile has not taken it
    // yet.
    if (process->ReadableSize() == 0) {
        QString text = QStringLiteral("Could not read data from process ") + process->Name() +
                       QStringLiteral(" (") + QString::number(process->Id()) +
                       QStringLiteral(").");
        // Which rule refused it and what to do, when the system refused.
        if (!process->AccessError().isEmpty())
            text += QLatin1Char('\n') + process->AccessError();
        report(text);
        delete process;
        return -1;
    }
    if (m_processPanel)
        m_processPanel->Refresh();
    QString title = GetProcessTitle(process);
    // OpenFile now owns the process and frees it on every way out. With no recovery list, a
    // recovery for it is offered at once.
    return OpenFile(activate, title, nullptr, readOnly, 0, runTemplate, runScript, process, window,
                    tabGroup, duplicateMode, revertMode, reportErrors, -1, pageOut);
}

// Ids run from 1, so slot 0 is never returned, and the first match wins. A name without an id
// matches a file of that name whatever its id. A name with an id matches only a file holding that
// same id. Returns -1 when nothing matches.
int TFormOrvoEd::FindOpenFileIndex(const QString &name, int fileKind) const
{
    QUuid uuid;
    const bool withUuid = RFile::IsNameWithUuid(name);
    const QString plain = withUuid ? RFile::SplitNameAndUuid(name, &uuid) : name;
    for (int i = 1; i < RFile::IdLimit(); ++i) {
        RFile *file = RFile::FromId(i);
        if (!file || file->Kind() != fileKind || file->Name() != plain)
            continue;
        if (withUuid && (!file->Uuid() || *file->Uuid() != uuid))
            continue;
        return i;
    }
    return -1;
}

RFile *TFormOrvoEd::FindOpenFile(const QString &name, int fileKind) const
{
    const int slot = FindOpenFileIndex(name, fileKind);
    return slot < 0 ? nullptr : RFile::FromId(slot);
}

void TFormOrvoEd::FocusCurrentFile(bool again)
{
    TFormEdit *page = gCurrentEditor;
    if (!page)
        return;
    QWidget *active = QApplication::activeWindow();
    // If another window is active, the page's own window is activated first, or the focus would
    // land in a window the user is not looking at.
    if (active && active != page->window())
        page->window()->activateWindow();
    page->FocusEditor();
    // The 0 ms timer repeats the focus once pending events have run, and it checks again that
    // there is still a current editor.
    if (again)
        QTimer::singleShot(0, this, &TFormOrvoEd::On_EnsureCurrentFileFocused);
}

void TFormOrvoEd::On_EnsureCurrentFileFocused()
{
    if (gCurrentEditor)
        gCurrentEditor->FocusEditor();
}

// Meant as a slot for a page's signal: the focus is given only if the sending page is still
// current.
void TFormOrvoEd::On_EnsureFileFocused()
{
    auto *page = qobject_cast<TFormEdit *>(sender());
    if (page && page == gCurrentEditor)
        page->FocusEditor();
}

void TFormOrvoEd::RememberFocusWidget()
{
    // No focus at all clears the memory. Focus inside some other top-level window leaves the last
    // remembered widget in place.
    QWidget *focus = QApplication::focusWidget();
    if (!focus) {
        m_lastFocus = nullptr;
        return;
    }
    QWidget *top = focus;
    // Climbs to the widget's top-level window, so a focused child of this window or of the main
    // frame is recorded.
    while (top->parentWidget() && !top->isWindow())
        top = top->parentWidget();
    if (top == this || top == gMainFrame)
        m_lastFocus = focus;
}

void TFormOrvoEd::HandleArgument(const QString &argument)
{
    ProcessCommandLineArgument(argument);
}
