// The find bar's jobs: validating the values, starting finds, replaces and
// finds in files on the find threads, cancelling them, and turning their
// reports into selections, panel refreshes and messages.
#include "find/TFormFindBar.h"

#include "base/RResult.h"
#include "base/files/RFileUtils.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "base/threads/RThread.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "page/RPageHost.h"
#include "page/TFormEdit.h"
#include "search/RFind.h"
#include "search/RFindRanges.h"
#include "search/RFindSettings.h"
#include "search/RFindWorkerEngine.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RToolButton.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>

namespace {
// Gathers the values every bar job hands to a find thread into one RFindSetup. The locked range
// goes in as start and size, where 0, 0 means no lock, which is what GetLockedRange gives for an
// unlocked page. Find in files passes a null page and the bar's own byte order and character set.
RFindSetup FindBarSetup(TFormEdit *page, const RFindSettings *settings, const QString &value,
                        int type, int endian, int charSet, Rint64 lockStart, Rint64 lockLength)
{
    RFindSetup s;
    s.Page = page;
    s.Settings = settings;
    s.FindText = value;
    s.FindType = type;
    s.BigEndian = endian;
    s.CharSet = charSet;
    s.RangeStart = lockStart;
    s.RangeSize = lockLength;
    return s;
}
} // namespace

// ---------------------------------------------------------------- state

bool TFormFindBar::HasLastFind() const
{
    // Reads the flag kept by the main find object, which an earlier job sets, not anything the bar
    // stores. FindNext uses it to decide whether a hidden bar has a find to repeat.
    return MainFind()->HasLastFind != 0;
}

bool TFormFindBar::LastWasReplace() const
{
    return MainFind()->HasLastReplace != 0;
}

// Both ends are clamped to the file: the start to 0..size, then the length to what remains after
// that start. Example: size 1000 with lock start 1200 and size 50 gives 1000, 0; lock start 900
// and size 300 gives 900, 100.
void TFormFindBar::GetLockedRange(TFormEdit *page, Rint64 *start, Rint64 *length)
{
    Rint64 s = 0, n = 0;
    if (page && page->IsRangeLocked()) {
        const Rint64 size = page->GetFileSize();
        s = qBound<Rint64>(0, page->GetLockRangeStart(), size);
        n = qBound<Rint64>(0, page->GetLockRangeSize(), size - s);
    }
    *start = s;
    *length = n;
}

RThreadFind *TFormFindBar::GetFilesThread()
{
    // Made on the first find in files and kept for every later one. It is connected once, when
    // made, so its reports and finished signal reach the bar.
    if (!m_filesThread) {
        m_filesThread = new RThreadFind;
        ConnectThread(m_filesThread);
    }
    return m_filesThread;
}

bool TFormFindBar::IsSearchRunning(bool includeIncremental) const
{
    // In modes 2 and 3 only the files thread counts; a find still running on a page is not
    // reported here.
    if (m_mode >= 2)
        return m_filesThread && m_filesThread->isRunning();
    TFormEdit *page = CurrentPage();
    if (!page || !page->IsFindRunning())
        return false;
    // A running find as you type counts only when includeIncremental is set, so callers can ignore
    // the short jobs that typing starts.
    return includeIncremental || !LastJobIncremental(page);
}

// True only when the page is the one the bar last started a job on and that job was a find as you
// type; a job on another page gives false.
bool TFormFindBar::LastJobIncremental(TFormEdit *page) const
{
    // Kept here, not read from the running thread, which clears its own
    // flag as the job ends.
    return page && m_jobPage == page && m_jobIncremental;
}

bool TFormFindBar::IsIncrementalRunning() const
{
    // The files modes never run a find as you type, because the text-edited handler returns early
    // in modes above 1.
    if (m_mode >= 2)
        return false;
    TFormEdit *page = CurrentPage();
    return page && page->IsFindRunning() && LastJobIncremental(page);
}

void TFormFindBar::RememberFocus()
{
    // Only a widget inside the bar is remembered, so RestoreFocus never moves focus outside the
    // bar. m_focusWidget is a QPointer and reads as null once that widget is destroyed.
    QWidget *focus = QApplication::focusWidget();
    if (focus && isAncestorOf(focus))
        m_focusWidget = focus;
}

void TFormFindBar::RestoreFocus()
{
    QWidget *w = m_focusWidget;
    // Does nothing when the remembered widget is gone, no longer inside the bar, or hidden, for
    // example because its row was hidden by a mode change.
    if (!w || !isAncestorOf(w) || !w->isVisible())
        return;
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
}

void TFormFindBar::FocusFindValue()
{
    // A hidden find box is never focused.
    if (!EditFindValue->isVisible())
        return;
    EditFindValue->activateWindow();
    EditFindValue->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- validation

int TFormFindBar::ValidateValues(bool quiet)
{
    // Returns 0 when the values can start a job and -1 otherwise. With quiet set, as find as you
    // type calls it, a failure shows no message and moves no focus. The context is refreshed
    // first, and the byte order, character set and effective type are read after it.
    m_context = ComputeContext();
    const int endian = GetByteOrder();
    const int charSet = GetSearchCharSet();
    const int effective = GetEffectiveFindType();
    // Every failure ends with return fail(...). The lambda always gives -1 and, when not quiet,
    // reports the text and focuses the box that holds the bad value.
    auto fail = [&](const QString &text, QWidget *focus) {
        if (!quiet) {
            Host()->ReportError(text);
            focus->setFocus(Qt::OtherFocusReason);
        }
        return -1;
    };
    RFind *main = MainFind();
    int error = 0;
    // The value is parsed here only for the error code it leaves and for RegexError on the main
    // find; the converted text is not kept.
    RFind::GetFindValueText(main, EditFindValue->text(), FindType(), endian, charSet, Settings(),
                            &error);
    // The variable find types skip the parse errors and only need a non-empty value.
    if (!IsVariableFindType(effective)) {
        if (error == -201)
            return fail(QStringLiteral("Find value must contain some non-wildcards."),
                        EditFindValue);
        if (error == -200)
            return fail(QStringLiteral("Please enter a value to find."), EditFindValue);
        // -1 is the general parse failure. It is split into three cases: a hex type given text, a
        // bad regular expression whose error text is shown, and anything else.
        if (error == -1) {
            // Hex files search hex bytes by default: text typed for another
            // file is not read as bytes. The bar says why and how to find
            // it, beside the value, without a box over it.
            if (FindType() == FIND_HEX) {
                // When quiet, no warning or focus change happens, but the value is still refused.
                if (!quiet) {
                    ShowStatusWarning(QStringLiteral("'") + EditFindValue->text() +
                                          QStringLiteral("' is not a list of hex bytes: choose "
                                                         "Text as the find type to find it "
                                                         "as text."),
                                      -1);
                    SetValueError(true);
                    EditFindValue->setFocus(Qt::OtherFocusReason);
                }
                return -1;
            }
            if (main->RegexError)
                return fail(QStringLiteral("Invalid regular expression (") + main->RegexErrorText +
                                QStringLiteral(")."),
                            EditFindValue);
            return fail(QStringLiteral("Invalid find value."), EditFindValue);
        }
    } else if (EditFindValue->text().isEmpty()) {
        return fail(QStringLiteral("Please enter a value to find."), EditFindValue);
    }
    // Only modes 1 and 3 show the replace row, so only they check the replace value.
    if (m_mode == 1 || m_mode == 3) {
        error = 0;
        RFind::GetReplaceValueText(main, EditReplaceValue->text(), ReplaceType(), endian, charSet,
                                   Settings(), &error);
        if (error != 0)
            return fail(QStringLiteral("Invalid replace value."), EditReplaceValue);
    }
    // In the files modes the folder must be non-empty and not the placeholder text. A scope name
    // (all open files or the project) skips the check that the directory exists.
    if (m_mode >= 2) {
        const QString in = EditFindIn->text();
        if (in.isEmpty() || in == QLatin1String("(enter a directory)"))
            return fail(QStringLiteral("Please enter a directory to search."), EditFindIn);
        QString expanded = in;
        if (!RFind::IsScopeName(in) && !DirectoryExists(expanded))
            return fail(QStringLiteral("Directory '") + in + QStringLiteral("' does not exist."),
                        EditFindIn);
    }
    return 0;
}

// ---------------------------------------------------------------- finds

namespace {
// A find over at most what a find all reads in one go is waited for, this
// long at most.
constexpr Rint64 kAnswerAtOnceBytes = Rint64(1) << 20;
// A job over up to 1 MiB (1 << 20 = 1048576 bytes) is waited for, for up to 300 ms.
constexpr int kAnswerAtOnceMs = 300;
} // namespace

// findAll picks find all over find next, forward the direction, incremental a find as you type,
// and count a count-only find all. The method picks the value and start position, chooses the
// thread kind, starts the page's own thread and records the job for LastJobIncremental.
void TFormFindBar::Find(int findAll, int forward, int incremental, int count)
{
    TFormEdit *page = CurrentPage();
    if (!page)
        return;
    RFindWorkerEngine *main = MainEngine();
    RThreadFind *thread = page->GetFindThread();
    // A selection may become the find value.
    bool taken = false;
    // With QuickFindNextPrevious on, Find Next or Previous with the editor focused and a selection
    // made takes the selection as the value; a find all never does.
    if (Settings().QuickFindNextPrevious && page->EditorHasFocus() && !findAll &&
        page->GetSelectionSize() > 0)
        taken = TakeSelectionAsFindValue() != 0;
    // A count from a hidden bar also takes the selection. Count has already refused a hidden count
    // without one.
    if (count && !isVisible() && !taken)
        taken = TakeSelectionAsFindValue() != 0;
    m_idleMs = 0;
    // A hidden bar repeats the last find.
    QString value;
    int type = 0;
    // A hidden bar that took nothing repeats the main engine's last text and type, and returns
    // silently when there is none.
    if (!isVisible() && !taken) {
        if (!main->Engine()->HasLastFind)
            return;
        value = main->Engine()->FindText;
        type = main->Engine()->FindType;
    } else {
        // Find as you type validates quietly, so a half-typed value raises no error box.
        if (ValidateValues(incremental != 0) != 0)
            return;
        value = EditFindValue->text();
        type = FindType();
    }
    QString rest;
    // A type specifier inside the value, when allowed, overrides the chosen type; spec < 0 means
    // none was found and the bar's type stands.
    const int spec = ParseTypeSpecifier(value, Settings().AllowTypeSpecifiers != 0, &rest);
    const int effective = spec >= 0 ? spec : type;
    // Find as you type searches from its anchor; otherwise from the selection or caret.
    Rint64 start = 0, length = 0;
    // Find as you type always searches from the anchor's origin. A new anchor is taken at the
    // caret only when the anchor belongs to another page, so each typed character searches again
    // from the same place. Example: with the caret at 500, typing "a" and then "ab" both search
    // from 500.
    if (incremental) {
        if (m_anchorPage != page)
            SetAnchorAtCaret(page);
        start = page->GetSearchOrigin();
    } else {
        if (page->GetSelectionSize() > 0) {
            start = page->GetSelectionStart();
            length = page->GetSelectionSize();
        } else {
            start = page->GetCursorPosition();
        }
        // Only finds that are not typed add to the history, so partial values stay out of it. The
        // find history's stepping position is reset.
        AddToHistory(0, value, type);
        m_historyPos[0] = -1;
    }
    // Line breaks in a hex value become spaces, so a byte list pasted over several lines is read
    // as one list.
    if (effective == FIND_HEX)
        value = LineBreaksToSpaces(value);
    RememberFocus();
    Rint64 lockStart = 0, lockLength = 0;
    GetLockedRange(page, &lockStart, &lockLength);
    // The variable kinds follow one another from FindVariableNamesKind. The offset effective -
    // FIND_VAR_NAME picks among them, so the variable find types must keep the same order as those
    // kinds.
    int kind = findAll ? RThreadFind::FindAllKind : RThreadFind::FindNextKind;
    if (IsVariableFindType(effective))
        kind = RThreadFind::FindVariableNamesKind + (effective - FIND_VAR_NAME);
    // The page makes its result sets on first use; here, not on the
    // worker.
    RFindRanges *hits = page->GetFindRanges();
    // Called only so the count set exists before the thread runs; its result is not used.
    page->GetCountFindRanges();
    // Each find all raises the results on its first report, also after
    // the user hid them.
    if (kind == RThreadFind::FindAllKind)
        hits->FirstUpdateShown = 0;
    // The bar's type goes in, not the effective one, with the specifier still inside the value.
    // Byte order and character set come from the page here, not from the bar.
    const RFindSetup setup = FindBarSetup(page, &Settings(), value, type, page->GetEndian(),
                                          page->GetCharSetIndex(), lockStart, lockLength);
    // The job is prepared, then recorded in m_jobPage and m_jobIncremental, and only then run by
    // start().
    thread->StartFind(kind, forward, start, length, incremental, main, setup, count);
    m_jobPage = page;
    m_jobIncremental = incremental != 0;
    // A find as you type shows no "Searching..." message.
    if (!incremental)
        ShowStatusMessage(QStringLiteral("Searching... (click Cancel to stop)"));
    thread->start();
    LayoutLater();
    // A find over a small document ends in a moment: its answer is shown in
    // this turn, not one or more turns later. A longer one goes on as before.
    const Rint64 scope = lockLength > 0 ? lockLength : page->GetDataSize();
    // Only find next and find all are waited for; the variable kinds return at once.
    if (kind != RThreadFind::FindAllKind && kind != RThreadFind::FindNextKind)
        return;
    // A scope of 1 MiB or less is waited for up to 300 ms. If the thread ends in time, the queued
    // signal calls are delivered at once, so On_FindFinished selects the hit before Find returns.
    // Example: a 64 KiB page that finishes in 5 ms shows its hit in this turn, while a 2 MiB page
    // returns straight away.
    if (scope <= kAnswerAtOnceBytes && thread->wait(QDeadlineTimer(kAnswerAtOnceMs)))
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// Works like Find, with the replace value added. A hidden bar repeats the last find and replace
// values kept by the main engine.
void TFormFindBar::Replace(int all, int forward)
{
    TFormEdit *page = CurrentPage();
    if (!page)
        return;
    RFindWorkerEngine *main = MainEngine();
    RThreadFind *thread = page->GetFindThread();
    // A hidden bar repeats the last replace.
    QString value, replaceValue;
    int type = 0, replaceType = 0;
    if (isVisible()) {
        if (ValidateValues(false) != 0)
            return;
        value = EditFindValue->text();
        replaceValue = EditReplaceValue->text();
        type = FindType();
        replaceType = ReplaceType();
    } else {
        if (!main->Engine()->HasLastFind)
            return;
        value = main->Engine()->FindText;
        type = main->Engine()->FindType;
        replaceValue = main->Engine()->ReplaceText;
        // A negative stored replace type is read as type 0.
        replaceType = qMax(0, int(main->Engine()->ReplaceType));
    }
    const int spec = ParseTypeSpecifier(value, Settings().AllowTypeSpecifiers != 0, nullptr);
    const int effective = spec >= 0 ? spec : type;
    // The variable types are refused with a message before any thread starts.
    if (IsVariableFindType(effective)) {
        Host()->ReportError(
            QStringLiteral("Replace currently not supported with variable names or values."));
        return;
    }
    // From the selection, or from the caret.
    Rint64 start = page->GetCursorPosition(), length = 0;
    if (page->GetSelectionSize() > 0) {
        start = page->GetSelectionStart();
        length = page->GetSelectionSize();
    }
    // Both histories are updated. Unlike in Find, the history stepping position is left as it is.
    AddToHistory(0, value, type);
    AddToHistory(1, replaceValue, replaceType);
    RememberFocus();
    if (effective == FIND_HEX)
        value = LineBreaksToSpaces(value);
    Rint64 lockStart = 0, lockLength = 0;
    GetLockedRange(page, &lockStart, &lockLength);
    RFindRanges *hits = page->GetFindRanges();
    // A replace all raises the results again on its first report.
    if (all)
        hits->FirstUpdateShown = 0;
    RFindSetup setup = FindBarSetup(page, &Settings(), value, type, page->GetEndian(),
                                    page->GetCharSetIndex(), lockStart, lockLength);
    setup.ReplaceText = replaceValue;
    setup.ReplaceType = replaceType;
    thread->StartReplace(all ? RThreadFind::ReplaceAllKind : RThreadFind::ReplaceNextKind, forward,
                         start, length, main, setup);
    m_jobPage = page;
    m_jobIncremental = false;
    ShowStatusMessage(QStringLiteral("Replacing... (click Cancel to stop)"));
    thread->start();
    LayoutLater();
}

// replace picks replace in files over find in files, and count a count-only run. The method
// validates, saves the histories, asks for confirmation, clears the old results, sets the scope
// and starts the single files thread.
void TFormFindBar::FindInFiles(int replace, int count)
{
    RFindWorkerEngine *main = MainEngine();
    if (ValidateValues(false) != 0)
        return;
    QString value = EditFindValue->text();
    const int type = FindType();
    const QString replaceValue = EditReplaceValue->text();
    const int replaceType = ReplaceType();
    const QString folder = EditFindIn->text();
    const QString masks = EditFileTypes->text();
    const int endian = GetByteOrder();
    const int charSet = GetSearchCharSet();
    const int effective = GetEffectiveFindType();
    if (IsVariableFindType(effective)) {
        Host()->ReportError(
            QStringLiteral("Finding in files currently not supported with variable names or values."));
        return;
    }
    AddToHistory(0, value, type);
    if (replace)
        AddToHistory(1, replaceValue, replaceType);
    // gConfig may be null; the folder and mask histories are only kept when it exists.
    if (gConfig) {
        gConfig->FindInFilesFolderHistory.Add(folder);
        gConfig->FindInFilesMaskHistory.Add(masks);
    }
    // Replacing in files cannot be undone: ask first.
    if (replace && gConfig && gConfig->ShowMsgReplaceInFilesUndo) {
        int checked = 0;
        const int answer = Host()->AskContinue(
            QStringLiteral("Undo is not supported on a replace in files operation.\nAre you sure "
                           "you want to continue?"),
            QStringLiteral("Do not show this message again"), &checked);
        if (answer == 1)
            return;
        gConfig->ShowMsgReplaceInFilesUndo = checked ? 0 : 1;
    }
    RThreadFind *thread = GetFilesThread();
    RememberFocus();
    if (effective == FIND_HEX)
        value = LineBreaksToSpaces(value);
    // Per RFindBarHost, clearing also cancels a running in-files job quietly. Panel 2 is refreshed
    // so the old hits vanish before the new job reports.
    Host()->ClearFindInFilesResults(count != 0);
    Host()->RefreshPanel(2);
    RFindRanges *set = Host()->FindInFilesResults(count != 0);
    // CountOnly makes On_FindRangesUpdated skip the panel and selection updates.
    set->CountOnly = count ? 1 : 0;
    // The folder text may name all open files or the current project.
    const int scope = RFind::GetScopeIndex(folder);
    Settings().InAllOpenFiles = scope == 0 ? 1 : 0;
    Settings().InCurrentProject = scope == 1 ? 1 : 0;
    // No page and no locked range are given; the byte order and character set come from the bar.
    RFindSetup setup =
        FindBarSetup(nullptr, &Settings(), value, type, endian, charSet, 0, 0);
    if (replace) {
        setup.ReplaceText = replaceValue;
        setup.ReplaceType = replaceType;
        thread->StartReplace(RThreadFind::ReplaceInFilesKind, 0, 0, 0, main, setup);
    } else {
        thread->StartFind(RThreadFind::FindInFilesKind, 0, 0, 0, 0, main, setup, count);
    }
    m_filesCount = count != 0;
    // The results set, folder and masks are given after StartFind or StartReplace and before
    // start().
    thread->SetFilesScope(set, folder, masks);
    ShowStatusMessage(replace
                          ? QStringLiteral("Replacing... scanning directories. (click Cancel to stop)")
                          : QStringLiteral("Searching... scanning directories. (click Cancel to stop)"));
    thread->start();
    LayoutLater();
}

// A hidden bar with no last find runs the Find command instead, unless a quick find would take the
// selection.
void TFormFindBar::FindNext(int forward)
{
    TFormEdit *page = CurrentPage();
    if (!isVisible() && !HasLastFind()) {
        const bool quick = Settings().QuickFindNextPrevious && page && page->EditorHasFocus() &&
                           page->GetSelectionSize() > 0;
        if (!quick) {
            Host()->RunFindCommand();
            return;
        }
    }
    Find(0, forward, 0, 0);
}

// A visible bar in a files mode counts in files. Otherwise the current page is counted in the Down
// direction; a hidden bar needs a selection, which Find then takes as the value.
void TFormFindBar::Count()
{
    m_context = ComputeContext();
    TFormEdit *page = CurrentPage();
    if (isVisible()) {
        if (m_mode >= 2) {
            FindInFiles(0, 1);
            return;
        }
        if (!page)
            return;
    } else {
        if (!page)
            return;
        if (page->GetSelectionSize() <= 0) {
            Host()->ReportError(
                QStringLiteral("Please make a selection before counting occurrences."));
            return;
        }
    }
    Find(1, Settings().Down, 0, 1);
}

// In the files modes the files thread is used; otherwise the current page's thread, and only while
// that page reports a running find.
void TFormFindBar::CancelSearch(bool wait)
{
    RThreadFind *thread = nullptr;
    if (m_mode >= 2)
        thread = m_filesThread;
    else if (TFormEdit *page = CurrentPage())
        thread = page->IsFindRunning() ? page->GetFindThread() : nullptr;
    if (thread && thread->isRunning())
        thread->Cancel(wait, true, true);
}

void TFormFindBar::CancelFilesSearch()
{
    if (m_filesThread && m_filesThread->isRunning())
        m_filesThread->Cancel(true, false, true);
}

// The files argument picks the thread, not the mode, so a results panel can stop the search it
// shows.
bool TFormFindBar::StopRunningSearch(int files)
{
    RThreadFind *thread = nullptr;
    if (files)
        thread = m_filesThread;
    else if (TFormEdit *page = CurrentPage())
        thread = page->IsFindRunning() ? page->GetFindThread() : nullptr;
    if (!thread || !thread->isRunning())
        return false;
    thread->Cancel(true, true, true);
    return true;
}

// The files job is cancelled when CheckClosingWindow reports the page as in use by it. An anchor
// on the closing page is dropped.
void TFormFindBar::NotifyPageClosing(TFormEdit *page)
{
    if (!m_filesThread || !page)
        return;
    if (m_filesThread->CheckClosingWindow(page) != 0)
        m_filesThread->Cancel(true, true, true);
    if (m_anchorPage == page)
        m_anchorPage = nullptr;
}

// ---------------------------------------------------------------- buttons and keys

void TFormFindBar::on_ButtonFindNext_clicked()
{
    // forward is fixed at 1 here and at 0 for Previous, whatever the Down setting.
    Find(0, 1, 0, 0);
}

void TFormFindBar::on_ButtonFindPrevious_clicked()
{
    Find(0, 0, 0, 0);
}

void TFormFindBar::On_ButtonFindAll_clicked()
{
    // In the files modes Find All means find in files.
    if (m_mode >= 2)
        FindInFiles(0, 0);
    else
        Find(1, Settings().Down, 0, 0);
}

void TFormFindBar::on_ButtonReplaceNext_clicked()
{
    Replace(0, 1);
}

void TFormFindBar::on_ButtonReplacePrevious_clicked()
{
    Replace(0, 0);
}

void TFormFindBar::On_ButtonReplaceAll_clicked()
{
    // Mode 3 replaces in files and mode 1 in the page; modes 0 and 2 do nothing.
    if (m_mode == 3)
        FindInFiles(1, 0);
    else if (m_mode == 1)
        Replace(1, Settings().Down);
}

void TFormFindBar::on_ButtonCancel_clicked()
{
    CancelSearch(true);
}

void TFormFindBar::on_ButtonUnlockRange_clicked()
{
    TFormEdit *page = CurrentPage();
    if (!page)
        return;
    // The lock is turned off and the range values are kept. The page repaints with fresh colours
    // so the range's shading goes, and the rows are laid out again.
    page->SetLockRange(false, page->GetLockRangeStart(), page->GetLockRangeSize());
    page->SetColorsStale();
    page->Repaint();
    LayoutRows();
}

void TFormFindBar::on_EditFindValue_returnPressed()
{
    // Enter in the find box: mode 0 follows FindAllOccurrences, mode 1 always finds next, and
    // modes 2 and 3 run in files.
    switch (m_mode) {
    case 3:
        FindInFiles(1, 0);
        break;
    case 2:
        FindInFiles(0, 0);
        break;
    case 0:
        Find(Settings().FindAllOccurrences, Settings().Down, 0, 0);
        break;
    default:
        Find(0, Settings().Down, 0, 0);
        break;
    }
}

void TFormFindBar::on_EditReplaceValue_returnPressed()
{
    // Enter in the replace box replaces the next hit, or replaces in files in mode 3.
    if (m_mode == 3)
        FindInFiles(1, 0);
    else
        Replace(0, Settings().Down);
}

void TFormFindBar::on_EditFindIn_returnPressed()
{
    // Enter in the folder box, like Enter in the file types box, starts the files job of the
    // current mode.
    FindInFiles(m_mode == 3 ? 1 : 0, 0);
}

void TFormFindBar::on_EditFileTypes_returnPressed()
{
    FindInFiles(m_mode == 3 ? 1 : 0, 0);
}

void TFormFindBar::on_EditFindValue_textEdited(const QString &text)
{
    // Every edit refreshes the hex bytes and clears the error mark. Find as you type runs only
    // with IncrementalSearch on and in modes 0 and 1.
    UpdateHexBytesAfterFindEdit();
    SetValueError(false);
    if (!Settings().IncrementalSearch || m_mode > 1)
        return;
    TFormEdit *page = CurrentPage();
    if (!page)
        return;
    if (!text.isEmpty()) {
        // While a job that is not incremental runs on the page, a keystroke starts nothing.
        if (page->IsFindRunning() && !LastJobIncremental(page))
            return;
        Find(0, Settings().Down, 1, 0);
        return;
    }
    // Emptied: back to where the typing started.
    if (LastJobIncremental(page))
        page->CancelFind();
    // When the box is emptied, a running incremental job is cancelled and the caret returns to the
    // anchor's origin with an empty selection. Without an anchor on this page it stays at the
    // caret.
    const Rint64 anchor =
        m_anchorPage == page ? page->GetSearchOrigin() : page->GetCursorPosition();
    page->SetSelection(anchor, 0, 1);
    page->SetCursorPosition(anchor, 0, 0, RCaretScroll::Centre, RNavReason::Find);
}

void TFormFindBar::on_EditReplaceValue_textEdited(const QString &)
{
    UpdateReplaceHexBytes();
}

// ---------------------------------------------------------------- results

QString TFormFindBar::ShortenForMessage(const QString &value)
{
    // Values of 128 characters or more are cut to the first 128 plus "...", so 200 characters
    // become 131. Line breaks become spaces only when the full value contains one.
    QString out = value.size() >= 128 ? value.left(128) + QStringLiteral("...") : value;
    if (value.contains(QLatin1Char('\n')))
        out = LineBreaksToSpaces(out);
    return out;
}

// A read error shows the page's address for the position in upper-case hex with an "h" suffix.
// Code -203 shows the too-many-occurrences notice, and any other code only clears the status.
void TFormFindBar::ShowFindError(int code, const QString &value, Rint64 position)
{
    ClearStatusMessage();
    if (code == R_READ_ERROR) {
        TFormEdit *page = CurrentPage();
        const Rint64 address = page ? page->PositionToAddress(position) : position;
        ShowStatusWarning(QStringLiteral("Read error occurred near address '") +
                              QString::number(quint64(address), 16).toUpper() +
                              QStringLiteral("h'. Find stopped."),
                          -1);
    } else if (code == -203) {
        ClearStatusMessage();
        Host()->ReportInfo(
            QStringLiteral("Too many occurrences of '") + ShortenForMessage(value) +
            QStringLiteral("' were found. Orvo Editor puts a limit on the number of occurrences "
                           "of a value that can be found to prevent running out of memory. This "
                           "limit can be turned off or adjusted using the 'Advanced Options' "
                           "section of the Find Bar 'Options' dialog."));
    }
}

// The selected range is remembered so that SelectionIsOwnHit can later tell the bar's hit from a
// selection the user made.
void TFormFindBar::SelectHit(TFormEdit *page, Rint64 start, Rint64 length, RCaretScroll placement,
                             RNavReason reason)
{
    page->SetSelection(start, length, 1);
    page->SetCursorPosition(start, 0, 0, placement, reason);
    m_hitPage = page;
    m_hitStart = start;
    m_hitLength = length;
}

bool TFormFindBar::SelectionIsOwnHit(TFormEdit *page) const
{
    // True only while the selection on that page still equals the last hit exactly; an empty hit
    // never counts.
    return page && m_hitPage == page && m_hitLength > 0 &&
           page->GetSelectionStart() == m_hitStart && page->GetSelectionSize() == m_hitLength;
}

// Sends each report to the replace, files or find path by kind; the hits argument is not used. A
// null page, as in a files report, passes the open-page check.
void TFormFindBar::On_FindFinished(TFormEdit *page, int kind, int result, int incremental,
                                   int count, QString findText, qlonglong start, qlonglong length,
                                   qlonglong, qlonglong readError)
{
    // A report for a page that closed meanwhile names nothing left to show.
    if (page && !IsOpenPage(page))
        return;
    // The find actions are updated first on every report.
    Host()->UpdateFindActions();
    if (kind == RThreadFind::ReplaceAllKind || kind == RThreadFind::ReplaceNextKind)
        ShowReplaceResult(page, kind, result, findText, start, length, readError);
    else if (kind == RThreadFind::FindInFilesKind || kind == RThreadFind::ReplaceInFilesKind)
        ShowFilesResult(kind, result, count != 0, findText, readError);
    else
        ShowFindResult(page, kind, result, incremental != 0, count != 0, findText, start, length,
                       readError);
    // The rows are laid out again after every report.
    LayoutRows();
}

void TFormFindBar::ShowFindResult(TFormEdit *page, int kind, int result, bool incremental,
                                  bool count, const QString &value, Rint64 start, Rint64 length,
                                  Rint64 readError)
{
    const QString shortValue = ShortenForMessage(value);
    // A successful find next selects and centres the hit. A find as you type stops there, with no
    // message and no anchor move, so the origin stays where typing began.
    if (result >= 0 && kind == RThreadFind::FindNextKind && page) {
        SetValueError(false);
        SelectHit(page, start, length, RCaretScroll::Centre | RCaretScroll::LeastSideways,
                  RNavReason::Find);
        if (incremental)
            return;
        // Result 100 means the search wrapped.
        if (result == 100)
            ShowStatusWarning(QStringLiteral("Search wrapped."), 0);
        else
            ShowStatusMessage(QStringLiteral("Found '") + shortValue + QStringLiteral("'."));
        Host()->ShowHitPosition(page);
        // The next find as you type starts from this hit.
        SetAnchor(page, start);
        RestoreFocus();
        return;
    }
    // A count reads the count set, and a find all reads the normal set.
    if (result >= 0 && kind == RThreadFind::FindAllKind && page) {
        Host()->RefreshPanel(1);
        RFindRanges *set = count ? page->GetCountFindRanges() : page->GetFindRanges();
        const Rint64 hits = set ? set->GetCurrentFileCount() : 0;
        QString text = (count ? QStringLiteral("Counted ") : QStringLiteral("Found ")) +
                       QString::number(hits) + QStringLiteral(" occurrences of '") + shortValue +
                       QStringLiteral("'.");
        if (!count)
            text += QStringLiteral(" (press Esc to hide results)");
        ShowStatusMessage(text);
        if (!count) {
            Host()->SelectHitAt(page);
            // HideFindBarAfterSearch applies only to a find all, never to a count.
            if (Settings().HideFindBarAfterSearch) {
                hide();
                return;
            }
        }
        RestoreFocus();
        return;
    }
    // The variable kinds run from FindVariableNamesKind to FindVariableCommentsKind. The host's
    // number drives the message, with 100 shown as a wrap.
    if (result >= 0 && kind >= RThreadFind::FindVariableNamesKind &&
        kind <= RThreadFind::FindVariableCommentsKind) {
        const int n = Host()->ShowVariableResult(page, result, incremental);
        if (incremental)
            return;
        SetValueError(false);
        if (count)
            ShowStatusMessage(QStringLiteral("Counted ") + QString::number(n) +
                              QStringLiteral(" occurrences of '") + shortValue +
                              QStringLiteral("' in template results."));
        else if (n == 100)
            ShowStatusWarning(QStringLiteral("Search wrapped."), 0);
        else
            ShowStatusMessage(QStringLiteral("Found '") + shortValue +
                              QStringLiteral("' in template results."));
        return;
    }
    // Other successes, such as a report without a page, show nothing.
    if (result >= 0)
        return;
    // Failures.
    if (result == R_CANCELLED || incremental)
        return;
    if (result == R_READ_ERROR || result == -203)
        ShowFindError(result, value, readError);
    else if (result == R_NO_OTHER_OCCURRENCE)
        ShowStatusWarning(QStringLiteral("No more occurrences of '") + shortValue +
                              QStringLiteral("' found."),
                          -1);
    else
        ShowStatusWarning(QStringLiteral("No occurrences of '") + shortValue +
                              QStringLiteral("' found."),
                          -1);
    // Every failure that is shown marks the value, refreshes panel 1 and focuses the find box.
    SetValueError(true);
    Host()->RefreshPanel(1);
    if (isVisible())
        EditFindValue->setFocus(Qt::OtherFocusReason);
}

// Results below 0 and result 102 take the failure path. 102 still selects the range it reports.
void TFormFindBar::ShowReplaceResult(TFormEdit *page, int kind, int result, const QString &value,
                                     Rint64 start, Rint64 length, Rint64 readError)
{
    if (!page)
        return;
    const bool all = kind == RThreadFind::ReplaceAllKind;
    const QString shortValue = ShortenForMessage(value);
    RThreadFind *thread = page->GetFindThread();
    if (result < 0 || result == 102) {
        // A cancel shows nothing, but a replace all still refreshes panel 1 below.
        if (result == R_CANCELLED) {
        } else if (result == R_READ_ONLY) {
            Host()->ReportError(QStringLiteral("Replace not allowed. File is read only."));
            ClearStatusMessage();
        } else if (result == -89) {
            RFile *doc = page->GetFile();
            const int device = doc ? doc->DeviceType() : 0;
            if (device == RFile::DeviceLogicalDrive || device == RFile::DevicePhysicalDrive)
                Host()->ReportError(QStringLiteral(
                    "Cannot insert or delete bytes from this drive. Enable Pad With Zeros to "
                    "ensure no bytes are deleted."));
            else if (device == RFile::DeviceProcess)
                Host()->ReportError(QStringLiteral(
                    "Cannot insert or delete bytes from this process. Enable Pad With Zeros to "
                    "ensure no bytes are deleted."));
            ClearStatusMessage();
        } else if (result == R_READ_ERROR || result == -203) {
            ShowFindError(result, value, readError);
            SetValueError(true);
        } else {
            ShowStatusWarning((all ? QStringLiteral("No occurrences of '")
                                   : QStringLiteral("No more occurrences of '")) +
                                  shortValue + QStringLiteral("' found."),
                              -1);
            SetValueError(true);
            if (result == 102)
                SelectHit(page, start, length, RCaretScroll::Centre, RNavReason::Replace);
            if (isVisible())
                EditFindValue->setFocus(Qt::OtherFocusReason);
        }
        if (all)
            Host()->RefreshPanel(1);
        return;
    }
    // A missing capture group is warned about, yet the replace still counts as done below.
    const QString group = thread->GetMissingCaptureGroup();
    if (!group.isEmpty())
        ShowStatusWarning(QStringLiteral("Capture group '") + group +
                              QStringLiteral("' not found in regular expression."),
                          -1);
    SetValueError(false);
    SelectHit(page, start, length, RCaretScroll::Centre, RNavReason::Replace);
    // For a replace all the result is the number of replacements made.
    if (all) {
        RFindRanges *set = page->GetFindRanges();
        if (Settings().ShowAllReplacements && set && set->GetTotalCount() > 0) {
            Host()->RefreshPanel(1);
            Host()->FocusPanelGrid(1);
        }
        if (Settings().HideFindBarAfterSearch)
            hide();
        else
            RestoreFocus();
        ShowStatusMessage(QStringLiteral("Replaced ") + QString::number(result) +
                          QStringLiteral(" occurrences of '") + shortValue + QStringLiteral("'."));
        return;
    }
    // 101 means a value was replaced, 100 means the search wrapped, and any other result only
    // found the next hit.
    if (result == 101)
        ShowStatusMessage(QStringLiteral("Replaced '") + shortValue + QStringLiteral("' with '") +
                          ShortenForMessage(thread->GetReplaceText()) + QStringLiteral("'."));
    else if (result == 100)
        ShowStatusWarning(QStringLiteral("Search wrapped."), 0);
    else
        ShowStatusMessage(QStringLiteral("Found '") + shortValue + QStringLiteral("'."));
    RestoreFocus();
}

void TFormFindBar::ShowFilesResult(int kind, int result, bool count, const QString &value,
                                   Rint64 readError)
{
    // Without a files thread no files job has run, so nothing is shown.
    if (!m_filesThread)
        return;
    RFindRanges *set = Host()->FindInFilesResults(count);
    const QString shortValue = ShortenForMessage(value);
    // Open documents show their own hits.
    if (!count && set) {
        RPageHost *pages = RPageHost::Get();
        for (int i = 0; i < set->GetFileCount(); ++i) {
            RFindFileEntry *entry = set->GetFile(i);
            if (!entry || !entry->WasOpen || !pages)
                continue;
            RFile *doc = RFindHost::Get()->FindOpenFile(entry->FileName);
            if (!doc)
                continue;
            for (TFormEdit *p : pages->OpenPages())
                if (p->GetFile() == doc) {
                    p->ShowFindInFilesResults(set, i);
                    break;
                }
        }
    }
    // On success the panel is raised unless counting, and all three figures come from the set.
    // Example: "Found 12 occurrences of 'abc' in 3 files (searched 40 files)."
    if (result >= 0) {
        SetValueError(false);
        // The results show when the search ends, also when the panel was
        // hidden while it ran.
        if (!count)
            emit ShowOutput(2);
        Host()->RefreshPanel(2);
        const QString verb = count ? QStringLiteral("Counted ")
                             : kind == RThreadFind::ReplaceInFilesKind ? QStringLiteral("Replaced ")
                                                                       : QStringLiteral("Found ");
        ShowStatusMessage(verb + QString::number(set ? set->GetTotalCount() : 0) +
                          QStringLiteral(" occurrences of '") + shortValue +
                          QStringLiteral("' in ") + QString::number(set ? set->FilesWithHits : 0) +
                          QStringLiteral(" files (searched ") +
                          QString::number(set ? set->FileCount : 0) + QStringLiteral(" files)."));
        if (!count) {
            if (Settings().HideFindBarAfterSearch)
                hide();
            else
                RestoreFocus();
        }
        return;
    }
    if (result == R_READ_ERROR || result == -203) {
        ShowFindError(result, value, readError);
        return;
    }
    if (result == R_CANCELLED)
        return;
    // -202 means no file matched. The project message shows only when searching the project with
    // none open; a count shows a status warning, and other runs an error box.
    if (result == -202) {
        ClearStatusMessage();
        const QString text = Settings().InCurrentProject && !Host()->IsProjectOpen()
                                 ? QStringLiteral("No project is open for searching.")
                                 : QStringLiteral("No matching files found.");
        if (count)
            ShowStatusWarning(text, -1);
        else
            Host()->ReportError(text);
        return;
    }
    // Any other failure means no hits. With ListAllFiles on, the panel still opens to list the
    // searched files when there are any.
    const int files = set ? set->FileCount : 0;
    if (Settings().ListAllFiles && files > 0)
        emit ShowOutput(2);
    const QString t = QStringLiteral("No occurrences of '") + shortValue + QStringLiteral("' found.");
    const QString u = QStringLiteral("Searched ") + QString::number(files) + QStringLiteral(" files.");
    if (count) {
        ShowStatusMessage(t + QStringLiteral(" (") + u + QLatin1Char(')'));
    } else {
        ShowStatusMessage(u);
        Host()->ReportInfo(t);
    }
    SetValueError(true);
    Host()->RefreshPanel(2);
    if (isVisible())
        EditFindValue->setFocus(Qt::OtherFocusReason);
}

// Reports progress for a page or files set. The page is found by comparing each open page as an
// RFindPage, and a report for a page no longer open is dropped.
void TFormFindBar::On_FindRangesUpdated(RFindPage *findPage, RFindRanges *set, Rint64 start,
                                        Rint64 length)
{
    if (!set)
        return;
    // The page is named by its search interface; only a page still open is
    // touched.
    TFormEdit *page = nullptr;
    if (findPage) {
        if (RPageHost *pages = RPageHost::Get())
            for (TFormEdit *p : pages->OpenPages())
                if (static_cast<RFindPage *>(p) == findPage)
                    page = p;
        if (!page)
            return;
    }
    // Whether the set belongs to find in files is decided only by comparing it with the host's two
    // files sets.
    const bool files =
        set == Host()->FindInFilesResults(false) || set == Host()->FindInFilesResults(true);
    // Count-only sets skip the panel, selection and repaint.
    if (!set->CountOnly) {
        // On the first report after a reset, the panel is raised and its grid focused, and a
        // page's selection moves to the first hit.
        const bool first = set->FirstUpdateShown == 0;
        if (set->GetCurrentFileCount() > 0) {
            set->UpdateIndex();
            if (first) {
                emit ShowOutput(files ? 2 : 1);
                if (!files && page) {
                    page->SetSelection(start, length, 1);
                    page->SetCursorPosition(start, 0, 0, RCaretScroll::Centre, RNavReason::Find);
                }
            }
        }
        if (!files && page) {
            // The reported range is repainted so the new hits show.
            page->InvalidateRange(start, start + length);
            page->SetColorsStale();
        }
        Host()->RefreshPanel(files ? 2 : 1);
        if (first)
            Host()->FocusPanelGrid(files ? 2 : 1);
    }
    // Only page sets update the status, and mode 1 words it as replacing.
    if (!files && m_mode == 1)
        ShowStatusMessage(QStringLiteral("Replacing... found ") +
                          QString::number(set->GetCurrentFileCount()) +
                          QStringLiteral(" occurrences (click Cancel to stop)"));
    else if (!files)
        ShowStatusMessage(QStringLiteral("Searching... found ") +
                          QString::number(set->GetCurrentFileCount()) +
                          QStringLiteral(" occurrences (click Cancel to stop)"));
    // Set after every report, so only the first one after Find or Replace resets it to 0 raises
    // the panel.
    set->FirstUpdateShown = 1;
}

void TFormFindBar::On_ShowSearchingFile(int files, QString name)
{
    QString text = QStringLiteral("Searching");
    // The file count appears only when it is above 0.
    if (files > 0)
        text += QLatin1Char(' ') + QString::number(files) + QStringLiteral(" files");
    text += QStringLiteral(" '") + name + QStringLiteral("'... (click Cancel to stop)");
    ShowStatusMessage(text);
}

void TFormFindBar::On_ShowSavingFile(QString name)
{
    ShowStatusMessage(QStringLiteral("Saving file '") + name + QStringLiteral("'..."));
}

void TFormFindBar::On_ShowSavingFileError(QString name, int code)
{
    // The code is shown negated, so -28 appears as (28).
    Host()->ReportError(QStringLiteral("A problem occurred writing the file '") + name +
                        QStringLiteral("' to disk. The disk may be full. (") +
                        QString::number(-code) + QLatin1Char(')'));
}
