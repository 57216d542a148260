// Status-bar fields as controls, Set File Size, Convert and the progress bar.
#include "mainwindow/TFormOrvoEd.h"

#include "find/TFormFindBar.h"

#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "base/threads/RThread.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "datatools/RCharConvert.h"
#include "document/RCharSet.h"
#include "document/RDataPage.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RUndoLog.h"
#include "find/TFormSelect.h"
#include "page/TFormEdit.h"
#include "tools/TFormConverter.h"
#include "widgets/RStatusLabel.h"
#include "widgets/TFormInput.h"

#include <QAction>
#include <QMenu>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Removes and deletes the actions of a menu from index on.
void ClearStatusMenuFrom(QMenu *menu, int index)
{
    // The action list is taken as a copy before any removal, so walking it from the end back to
    // index is not disturbed by the removals; an index at or past the count removes nothing.
    const QList<QAction *> actions = menu->actions();
    for (int i = actions.size() - 1; i >= index; --i) {
        menu->removeAction(actions[i]);
        // Shared window actions and submenus stay; only generated ones go.
        if (actions[i]->parent() == menu)
            delete actions[i];
    }
}

// The reporters whose operations the bar stands for: the GUI thread's, the
// run thread's, and the current page's find thread and background workers.
std::vector<RProgress *> ProgressSources(TFormEdit *page)
{
    // The list always starts with these two process-wide reporters, so it holds at least two
    // entries even when there is no page; later users still test each entry for null.
    std::vector<RProgress *> sources = {RProgress::GetGui(), RProgress::GetCompile()};
    if (page) {
        // Asking for the find thread would create one.
        if (page->IsFindRunning())
            sources.push_back(page->GetFindThread()->GetProgress());
        // The operation list is locked only while it is walked, so the count and the entries read
        // come from the same state; null workers are skipped, and the reporters collected are used
        // after the lock is released.
        page->LockOperations(true);
        for (int i = 0; i < page->GetOperationCount(); ++i)
            if (RThreadWorker *worker = page->GetOperation(i))
                sources.push_back(worker->GetProgress());
        page->LockOperations(false);
    }
    return sources;
}

} // namespace

// ---- Goto, Set File Size, endian and insert

void TFormOrvoEd::On_StatusBar_PosClicked(QPoint)
{
    // The status-bar click goes through the menu action's handler, so both routes behave the same.
    on_ActionSearchGoto_triggered(false);
}

void TFormOrvoEd::on_ActionSearchGoto_triggered(bool)
{
    ShowGotoBar();
}

void TFormOrvoEd::On_StatusBar_SizeClicked(QPoint)
{
    on_ActionEditSetFileSize_triggered(false);
}

// Returns 1 when accepted and 0 when cancelled; on entry *size holds the current size, and on
// acceptance *size and *fill receive the chosen size and byte.
int TFormOrvoEd::RunSetFileSizeDialog(Rint64 *size, int *fill)
{
    RememberFocusWidget();
    // An installed hook replaces the dialog and its return value is passed through unchanged; it
    // gets a copy of the current size as start, so only size and fill can come back altered.
    if (RangeDialogHook) {
        Rint64 start = *size;
        return RangeDialogHook(3, &start, size, fill);
    }
    TFormSelect *dialog = RangeDialog(TFormSelect::ModeSetFileSize);
    // The current size is passed as both bounds, so the dialog opens showing the size the file has
    // now.
    dialog->SetType(TFormSelect::ModeSetFileSize, -1, *size, *size);
    if (dialog->exec() != QDialog::Accepted)
        return 0;
    *size = dialog->GetSize();
    *fill = dialog->GetByteValue();
    return 1;
}

void TFormOrvoEd::on_ActionEditSetFileSize_triggered(bool)
{
    // Drives and processes have a fixed size.
    TFormEdit *page = gCurrentEditor;
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return;
    const int device = doc->DeviceType();
    if (device == RFile::DeviceLogicalDrive || device == RFile::DevicePhysicalDrive) {
        ReportError(QStringLiteral("Cannot change the size of a drive."));
        return;
    }
    if (device == RFile::DeviceProcess) {
        ReportError(QStringLiteral("Cannot change the size of a process."));
        return;
    }
    const Rint64 oldSize = doc->Size();
    Rint64 newSize = oldSize;
    int fill = 0;
    const int accepted = RunSetFileSizeDialog(&newSize, &fill);
    // The page may have gone while the dialog was open.
    if (accepted == 1 && gCurrentEditor == page && page->GetFile() == doc) {
        // The size is read again after the dialog, because the document may have changed while it
        // was open; the branch is chosen against this fresh value, not oldSize.
        const Rint64 size = doc->Size();
        if (newSize > size) {
            // Growing appends at the end: with size 100 and a new size of 150, 50 bytes are
            // inserted at offset 100, each set to the low byte of fill, as a single undo step.
            const Rint64 n = doc->InsertBytes(size, newSize - size, nullptr, fill & 0xFF,
                                              RFile::UndoSingle);
            if (n > 0) {
                // The undo entry is relabelled and the message shown only when bytes were actually
                // inserted; a document may have no undo log.
                if (RUndoLog *log = doc->UndoLog())
                    log->SetOperationKind(11);
                const QString word = QStringLiteral("Inserted");
                ShowStatusMessage(RFile::FormatSizeText(&word, n, 0));
            }
        } else if (newSize >= 0 && newSize < size) {
            const Rint64 n = doc->DeleteBytes(newSize, size - newSize, RFile::UndoSingle);
            if (n > 0) {
                if (RUndoLog *log = doc->UndoLog())
                    log->SetOperationKind(10);
                const QString word = QStringLiteral("Deleted");
                ShowStatusMessage(RFile::FormatSizeText(&word, n, 0));
            }
        } else {
            ShowStatusMessage(QStringLiteral("File size not changed."));
        }
        // The file interface and size field are refreshed in all three accepted cases, including
        // an unchanged size.
        RefreshFileInterface(page);
        UpdateStatusSize();
    }
    // Focus goes back to the file whether the dialog was accepted, cancelled, or the page went
    // away meanwhile.
    FocusCurrentFile(true);
}

void TFormOrvoEd::On_StatusBar_EndianClicked(QPoint)
{
    on_ActionViewEndianToggle_triggered(false);
}

void TFormOrvoEd::on_ActionViewEndianToggle_triggered(bool)
{
    HideFileBarPopup();
    // Any nonzero byte order maps to 0 and zero maps to 1, so repeated clicks flip between the
    // two.
    if (gCurrentEditor)
        SetCurrentPageEndian(gCurrentEditor->GetEndian() ? 0 : 1);
}

void TFormOrvoEd::On_StatusBar_SyntaxClicked(QPoint)
{
    // The syntax popup is anchored at status field 6.
    if (gCurrentEditor)
        TFormEdit::DisplayFileBarSyntaxPopup(gCurrentEditor, 1, nullptr, m_statusFields[6]);
}

// ---- Convert

void TFormOrvoEd::On_StatusBar_CharSetClicked(QPoint)
{
    if (gCurrentEditor)
        on_ActionToolsConvert_triggered(false);
}

void TFormOrvoEd::on_ActionToolsConvert_triggered(bool)
{
    TFormEdit *page = gCurrentEditor;
    if (!page || !page->GetFile())
        return;
    RememberFocusWidget();
    if (!ConvertDialogHook) {
        // The dialog; the conversion runs as a job of the page.
        TFormConverter *dialog = ConverterDialog();
        dialog->Prepare(page);
        // The conversion job starts only when the dialog is accepted and the same page is still
        // current; switching pages while it was open drops the request.
        if (dialog->exec() == QDialog::Accepted && gCurrentEditor == page)
            StartConvertJob(page);
        FocusCurrentFile(true);
        return;
    }
    RConvertChoices choices;
    // Both sides start as the page's own set and byte order, so a hook that changes nothing asks
    // for a same-set conversion.
    choices.sourceCharSet = choices.targetCharSet = page->GetCharSetIndex();
    choices.sourceEndian = choices.targetEndian = page->GetEndian();
    // A test plays the dialog here and the conversion runs at once.
    const int accepted = ConvertDialogHook(page, &choices);
    if (accepted == 1 && gCurrentEditor == page) {
        // A start of -1 asks ConvertDocument for the whole document; only range 1 together with a
        // non-empty selection narrows it to the selection.
        Rint64 start = -1;
        Rint64 length = page->GetFile()->Size();
        const Rint64 selection = page->GetSelectionSize();
        if (choices.range == 1 && selection > 0) {
            start = page->GetSelectionStart();
            length = selection;
        }
        ConvertDocument(page, start, length, choices.sourceCharSet, choices.sourceEndian,
                        choices.targetCharSet, choices.targetEndian, choices.lineFeedKind,
                        choices.replacementChar, choices.bomChoice);
    }
    FocusCurrentFile(true);
}

// Returns -1 when the page has no document or the range is invalid; otherwise the count from
// ConvertRange, clamped to INT_MAX.
int TFormOrvoEd::ConvertDocument(TFormEdit *page, Rint64 start, Rint64 length, int sourceCharSet,
                                 int sourceEndian, int targetCharSet, int targetEndian,
                                 int lineFeedKind, int replacementChar, int bomChoice)
{
    RFile *doc = page ? page->GetFile() : nullptr;
    if (!doc)
        return -1;
    const Rint64 size = doc->Size();
    // A negative start selects the whole document and overrides whatever length was passed.
    if (start < 0) {
        start = 0;
        length = size;
    }
    // The range must lie inside the document: with size 100, start 90 and length 20 fails because
    // 20 > 100 - 90; comparing against size - start avoids overflowing start + length.
    if (length < 0 || start > size || length > size - start)
        return -1;
    const bool whole = start == 0 && length == size;
    // A negative source endian means the page's current order, and any other value folds to 0 or
    // 1; a negative target endian takes the source order, so only the set or line feeds change.
    const int fromEndian = sourceEndian < 0 ? page->GetEndian() : (sourceEndian ? 1 : 0);
    const int toEndian = targetEndian < 0 ? fromEndian : (targetEndian ? 1 : 0);
    RCharSet *source = GetCharSet(sourceCharSet);
    RCharSet *target = GetCharSet(targetCharSet);

    // The engine edits the document itself; the page follows its notices.
    RDocumentPage data(doc, page->GetEndian(), page->charSet, page->GetLineIndex());
    const Rint64 converted =
        ConvertRange(&data, start, length, source, fromEndian, target, toEndian, lineFeedKind,
                     uint16_t(replacementChar), bomChoice);
    // The 64-bit count is clamped, so huge conversions report INT_MAX rather than wrapping.
    const int result = converted > INT_MAX ? INT_MAX : int(converted);

    // FinishConvert runs for every conversion that passed the range checks, whatever the engine
    // returned, so highlighting and status fields refresh after failures too.
    FinishConvert(page, whole, result, source, target, fromEndian, toEndian, targetEndian,
                  lineFeedKind);
    return result;
}

void TFormOrvoEd::FinishConvert(TFormEdit *page, bool whole, int result, RCharSet *source,
                                RCharSet *target, int fromEndian, int toEndian, int targetEndian,
                                int lineFeedKind)
{
    // Every line feed now is of the new kind: the index's first-seen kind
    // would otherwise keep naming the old one, and new lines would use it.
    if (lineFeedKind > 0 && whole && result >= 0 && page->IsTextMode())
        if (RLineIndex *index = page->GetLineIndex())
            index->SetDetectedKind(lineFeedKind);

    // A whole document now in another set or byte order takes the matching
    // interface.
    const bool setChanged = target && (!source || target->id != source->id);
    // Interfaces are switched only after a whole-document conversion that converted something and
    // changed the set or the byte order; partial ranges leave the page's interface alone.
    if (result > 0 && whole && target && (setChanged || toEndian != fromEndian)) {
        RFileInterface *fi = page->GetInterface();
        // Only a page whose interface is a character-set one gets the default interface for the
        // new set; otherwise, or when none exists, the set is applied to the current interface
        // directly.
        RFileInterface *next =
            fi && fi->IsCharSetInterface() ? GetDefaultInterface(0, target->id) : nullptr;
        if (next) {
            // The byte order is changed only when the caller named a target order; otherwise -1 is
            // passed in its place to ApplyPageInterface.
            if (targetEndian >= 0)
                page->SetEndian(EndianFromFlag(toEndian));
            ApplyPageInterface(page, next, targetEndian >= 0 ? toEndian : -1, -1, target->id, -1);
        } else {
            page->SetCharSetIndex(target->id, false);
            if (targetEndian >= 0)
                page->SetEndian(EndianFromFlag(toEndian));
            page->ApplyInterface(true);
        }
        // Menus are refreshed only if the converted page is still the current one.
        if (page == gCurrentEditor)
            UpdateMenus(false);
        if (gConfig)
            gConfig->MarkCharSetUsed(gConfig->FindCharSet(target->id));
    }

    page->UpdateSyntaxHighlighter(true);
    UpdateAllStatusFields();
}

// ---- Field menus

void TFormOrvoEd::On_StatusBar_PositionAboutToShow()
{
    // Built once on the first show; later shows find it non-empty and leave it as it is.
    QMenu *menu = m_statusMenus[0];
    if (!menu->isEmpty())
        return;
    menu->addMenu(MenuFilePosition);
    menu->addSeparator();
    menu->addAction(ActionEditCopyPosition);
    menu->addSeparator();
    menu->addAction(ActionSearchGoto);
}

void TFormOrvoEd::On_StatusBar_ValueAboutToShow()
{
    QMenu *menu = m_statusMenus[1];
    // Rebuilt on every show, because which submenu it holds depends on whether a selection exists
    // at that moment.
    ClearStatusMenuFrom(menu, 0);
    const bool selection = gCurrentEditor && gCurrentEditor->GetSelectionSize() > 0;
    menu->addMenu(selection ? MenuSelectionSize : MenuSelectionValue);
}

void TFormOrvoEd::On_StatusBar_SizeAboutToShow()
{
    QMenu *menu = m_statusMenus[2];
    if (!menu->isEmpty())
        return;
    menu->addMenu(MenuFileSize);
    menu->addSeparator();
    menu->addAction(ActionEditCopySize);
    menu->addSeparator();
    menu->addAction(ActionEditSetFileSize);
}

void TFormOrvoEd::On_StatusBar_OffsetAboutToShow()
{
    QMenu *menu = m_statusMenus[3];
    if (!menu->isEmpty())
        return;
    menu->addAction(ActionViewStartingAddress);
    menu->addAction(ActionViewClearStartingAddress);
}

void TFormOrvoEd::On_StatusBar_InterfacesAboutToShow()
{
    QMenu *menu = m_statusMenus[5];
    if (menu->isEmpty()) {
        menu->addAction(ActionViewInterfacesToggleHex);
        menu->addAction(ActionViewInterfacesEdit);
        menu->addSeparator();
    }
    // The interface list is filled from position 3, just after the two fixed actions and the
    // separator, and is refreshed on every show.
    UpdateInterfaceList(true, menu, 3);
}

void TFormOrvoEd::On_StatusBar_CharSetsAboutToShow()
{
    QMenu *menu = m_statusMenus[7];
    if (menu->isEmpty()) {
        menu->addAction(ActionViewCharSetDefault);
        menu->addSeparator();
        menu->addSeparator();
        menu->addSeparator();
        menu->addMenu(MenuCharSetStandard);
        menu->addMenu(MenuCharSetInternational);
        menu->addMenu(MenuCharSetCustom);
        menu->addSeparator();
        m_convertToMenu = menu->addMenu(QStringLiteral("&Convert to"));
        m_convertToMenu->setObjectName(QStringLiteral("MenuStatusCharSetConvert"));
        // These two separators mark where FillCharSetConvertMenu inserts entries: kept-on-top sets
        // before the first, recent sets between the two, with More last.
        m_convertToMenu->addSeparator();
        m_convertToMenu->addSeparator();
        m_convertToMenu->addAction(ActionViewCharSetMore);
    }
    // UpdateCharSetMenu is given position 2, which lies among the three separators after the
    // default entry.
    UpdateCharSetMenu(true, menu, 2);
    FillCharSetConvertMenu();
}

void TFormOrvoEd::FillCharSetConvertMenu()
{
    // Null until the character-set menu has been built once, so nothing is filled before that.
    QMenu *menu = m_convertToMenu;
    if (!menu)
        return;
    // Keep the two separators and the More entry; the rest is generated.
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && a != ActionViewCharSetMore) {
            menu->removeAction(a);
            delete a;
        }
    // With no configuration the menu keeps only its separators and More.
    if (!gConfig)
        return;
    auto add = [&](const QString &name, QAction *before) {
        auto *a = new QAction(QStringLiteral("Convert to ") + name, menu);
        menu->insertAction(before, a);
        connect(a, &QAction::triggered, this,
                &TFormOrvoEd::On_ActionViewMenuCharSetConvert_triggered);
    };
    QList<QAction *> separators;
    for (QAction *a : menu->actions())
        if (a->isSeparator())
            separators << a;
    // Without both marker separators there is nowhere to insert, so nothing is added.
    if (separators.size() < 2)
        return;
    for (int i = 0; i < gConfig->CharSets.Count; ++i) {
        const RCharSetRecord *set = gConfig->CharSets.At<RCharSetRecord>(i);
        if (set->keepOnTop)
            add(set->name, separators[0]);
    }
    // Recent names are added only when the configuration keeps a recent list.
    if (gConfig->CharSetsRecent)
        for (const QString &name : gConfig->GetRecentCharSetNames(false, 4, false))
            add(name, separators[1]);
}

void TFormOrvoEd::On_StatusBar_LinefeedsAboutToShow()
{
    QMenu *menu = m_statusMenus[6];
    // Rebuilt on every show; it stays empty unless the current page is in text mode with a line
    // index and a set.
    ClearStatusMenuFrom(menu, 0);
    TFormEdit *page = gCurrentEditor;
    RCharSet *set = page ? page->charSet : nullptr;
    if (!page || !page->IsTextMode() || !page->GetLineIndex() || !set)
        return;
    // One entry per line feed kind that the set's class counts, each labelled with that kind's
    // name.
    const int lfClass = set->lineFeedClass;
    for (int i = 0; i < GetLinefeedKindCount(lfClass); ++i) {
        auto *a = new QAction(QStringLiteral("Convert to ") + GetLinefeedName(lfClass, i, nullptr),
                              menu);
        connect(a, &QAction::triggered, this, &TFormOrvoEd::On_StatusBar_LinefeedsConvert);
        menu->addAction(a);
    }
}

void TFormOrvoEd::On_StatusBar_LinefeedsConvert(bool)
{
    auto *action = qobject_cast<QAction *>(sender());
    TFormEdit *page = gCurrentEditor;
    RCharSet *set = page ? page->charSet : nullptr;
    if (action && page && set && page->GetFile()) {
        // mid(11) drops the 11-character prefix "Convert to " that the menu builder put before the
        // name, leaving the name to look up.
        const QString name = action->text().mid(11);
        const int kind = FindLinefeedKindByName(set->lineFeedClass, name);
        // Only kinds above zero lead to a conversion; otherwise nothing changes.
        if (kind > 0) {
            const int id = page->GetCharSetIndex();
            const int endian = page->GetEndian();
            // Source and target are the same set and byte order, so only line feeds change; 32 is
            // passed as the replacement character and the BOM is kept. The message appears only
            // when something was converted.
            if (ConvertDocument(page, -1, page->GetFile()->Size(), id, endian, id, endian, kind, 32,
                                CONVERT_BOM_KEEP) > 0)
                ShowStatusMessage(QStringLiteral("Converted linefeeds to ") + name +
                                  QStringLiteral("."));
        }
    }
    FocusCurrentFile(true);
}

// ---- Progress bar

void TFormOrvoEd::SetProgressBarState(bool show, bool cancel)
{
    const int showFlag = show ? 1 : 0;
    // Cancel counts only while shown; a call that matches the current state returns before
    // touching any widget.
    const int cancelFlag = show && cancel ? 1 : 0;
    if (showFlag == m_progressShown && cancelFlag == m_progressCancelShown)
        return;
    QStatusBar *bar = statusBar();
    // Made on first use.
    if (!m_progressBar) {
        m_progressBar = new QProgressBar(bar);
        m_progressBar->setObjectName(QStringLiteral("StatusProgressBar"));
        m_progressBar->setTextVisible(false);
        // The range 0 to 100 matches percentages; On_UpdateProgressBar switches it to 0 to 0 when
        // nothing knows its total.
        m_progressBar->setRange(0, 100);
        m_progressBar->setValue(0);
        m_progressBar->hide();
        m_progressCancel = new QToolButton(bar);
        m_progressCancel->setObjectName(QStringLiteral("ButtonProgressCancel"));
        m_progressCancel->setText(QStringLiteral("Cancel"));
        m_progressCancel->hide();
        connect(m_progressCancel, &QToolButton::clicked, this,
                &TFormOrvoEd::On_ButtonProgressCancel_clicked);
    }
    if (show) {
        // Measured before the fields go.
        int width = 0;
        for (int i = 3; i <= 5; ++i)
            if (m_statusFields[i]->isVisibleTo(bar))
                width += m_statusFields[i]->width();
        // On first show the bar takes status index 3, where the fields being hidden sat, and
        // starts at 0; when already shown the width is taken from the bar plus any button, so
        // toggling the button keeps the total width.
        if (!m_progressShown) {
            bar->insertWidget(3, m_progressBar);
            m_progressBar->setValue(0);
        } else {
            width = m_progressBar->width() + (m_progressCancelShown ? m_progressCancel->width() : 0);
        }
        // Too narrow to read when the fields were empty.
        width = std::max(width, 160);
        m_progressShown = 1;
        // The atomic copy of the shown state is stored with relaxed ordering, so it orders no
        // other memory.
        m_progressVisible.store(true, std::memory_order_relaxed);
        for (int i = 3; i <= 5; ++i)
            m_statusFields[i]->hide();
        if (cancelFlag && !m_progressCancelShown) {
            // The Cancel button goes at index 4, right after the bar.
            bar->insertWidget(4, m_progressCancel);
            m_progressCancel->setFixedWidth(m_progressCancel->sizeHint().width());
            m_progressCancel->show();
        } else if (!cancelFlag && m_progressCancelShown) {
            bar->removeWidget(m_progressCancel);
            m_progressCancel->hide();
        }
        m_progressCancelShown = cancelFlag;
        // The bar gets what the button leaves, but at least 40: with a width of 200 and a 60-wide
        // button the bar is 140.
        m_progressBar->setFixedWidth(
            std::max(40, width - (cancelFlag ? m_progressCancel->width() : 0)));
        m_progressBar->show();
    } else {
        // Hiding removes both widgets from the bar without deleting them, so the next show reuses
        // them.
        bar->removeWidget(m_progressBar);
        m_progressBar->hide();
        if (m_progressCancelShown) {
            bar->removeWidget(m_progressCancel);
            m_progressCancel->hide();
        }
        m_progressShown = 0;
        m_progressCancelShown = 0;
        m_progressVisible.store(false, std::memory_order_relaxed);
        // Fields that hold nothing stay hidden.
        for (int i = 3; i <= 5; ++i) {
            RStatusLabel *field = m_statusFields[i];
            field->setVisible(!field->text().isEmpty() || !field->pixmap().isNull());
        }
    }
    // Frame styling needs no restore on this platform.
}

void TFormOrvoEd::On_UpdateProgressBar()
{
    std::vector<RProgress *> sources = ProgressSources(gCurrentEditor);
    // The bar and its Cancel button show while any source asks for them.
    const RProgress::BarState state =
        RProgress::CombineBarState(sources.data(), int(sources.size()));
    // The state is changed only when shown differs or, while shown, the cancel choice differs, so
    // the widgets are not rearranged on every update.
    if ((state.Shown ? 1 : 0) != m_progressShown ||
        (state.Shown && (state.CancelButton ? 1 : 0) != m_progressCancelShown))
        SetProgressBarState(state.Shown, state.CancelButton);
    if (m_progressShown && m_progressBar) {
        // Nothing running knows its total (a script): the bar shows that
        // work goes on rather than stand empty.
        bool counted = false;
        for (RProgress *p : sources)
            counted = counted || (p && p->IsRunning() && p->GetTotal() > 0);
        // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a fill level.
        if (m_progressBar->maximum() != (counted ? 100 : 0))
            m_progressBar->setRange(0, counted ? 100 : 0);
        // The shown value is capped at 96, so the bar never reads full while work is reported; it
        // is set only when counted and changed.
        const int value = std::min(state.Percent, 96);
        if (counted && m_progressBar->value() != value)
            m_progressBar->setValue(value);
    }
}

void TFormOrvoEd::On_ButtonProgressCancel_clicked()
{
    // Cancels every operation that offers the button: those of the run
    // thread, the page's find thread and its workers.
    const std::vector<RProgress *> sources = ProgressSources(gCurrentEditor);
    // Only running reporters with CancelButton set are cancelled; the GUI thread's reporter is in
    // the list too and falls under the same test.
    for (RProgress *p : sources)
        if (p && p->IsRunning() && p->CancelButton.load())
            p->Cancel();
    // A find in files runs on the bar's own thread.
    if (m_findBar && m_findBar->IsSearchRunning(false))
        m_findBar->CancelSearch(true);
}
