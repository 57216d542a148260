// Caret, selection and focus of a page, and synchronised scrolling of the
// views and results grids of all pages.
#include "page/TFormEdit.h"

#include "base/text/RFormat.h"
#include "config/RFileInterface.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "editor/RScrollAreaOrvo.h"
#include "page/RPageHost.h"
#include "page/RResultsGrid.h"

#include <QFocusEvent>
#include <QScrollBar>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

// A text selection never starts inside the byte-order mark: it starts at
// its end and keeps its own end.
std::pair<Rint64, Rint64> TFormEdit::BomAdjust(Rint64 start, Rint64 size) const
{
    if (!IsTextMode() || bomLength <= 0 || start >= bomLength)
        return {start, size};
    // Worked example: with a 3-byte mark, start 1 and size 5 give end 6, so the result is start 3
    // and size 3; start 0 and size 2 end inside the mark and become an empty selection at 3. A
    // negative size counts as 0.
    const Rint64 end = start + std::max<Rint64>(size, 0);
    if (end <= bomLength)
        return {bomLength, 0};
    return {bomLength, end - bomLength};
}

// Reads whichever view currentView points at, so the answer follows the main or split view that
// last took focus in EditorFocus.
Rint64 TFormEdit::GetCursorPosition() const
{
    return currentView->caretPos;
}

void TFormEdit::SetCursorPosition(Rint64 pos, int digit, int area, RCaretScroll scroll,
                                  RNavReason reason)
{
    RPageHost *host = RPageHost::Get();
    // With a reason, the place before the move is recorded as Plain and the place after under that
    // reason, so going back returns to where the caret was; with None no history entry is made at
    // all.
    if (reason != RNavReason::None)
        host->AddNavigationEntry(this, GetCursorPosition(), RNavReason::Plain);
    currentView->SetCursorPosition(pos, digit, 0, area, int(scroll), 1);
    if (reason != RNavReason::None)
        host->AddNavigationEntry(this, GetCursorPosition(), reason);
}

void TFormEdit::SetCursorPosition(Rint64 position, RNavReason reason)
{
    SetCursorPosition(position, 0, GetCursorArea(), RCaretScroll::Centre, reason);
}

// Unlike SetCursorPosition with None, this always records both the old and the new place, keeping
// the caret's area and using no digit.
void TFormEdit::MoveCaretWithHistory(Rint64 pos, RCaretScroll scroll, RNavReason reason)
{
    RPageHost *host = RPageHost::Get();
    host->AddNavigationEntry(this, GetCursorPosition(), RNavReason::Plain);
    currentView->SetCursorPosition(pos, 0, 0, GetCursorArea(), int(scroll), 1);
    host->AddNavigationEntry(this, GetCursorPosition(), reason);
}

int TFormEdit::GetCursorArea() const
{
    return currentView->caretInTextArea ? 1 : 0;
}

int TFormEdit::GetCharWidth() const
{
    // Only a two-byte encoding reports 2; every other bytesPerChar value reports 1.
    return currentView->bytesPerChar == 2 ? 2 : 1;
}

Rint64 TFormEdit::GetSelectionStart() const
{
    return currentView->selectionStart;
}

Rint64 TFormEdit::GetSelectionSize() const
{
    return currentView->selectionLength;
}

Rint64 TFormEdit::GetSelectionStartAddress() const
{
    return PositionToAddress(GetSelectionStart());
}

void TFormEdit::SetCursorVisible(bool visible)
{
    if (currentView)
        currentView->SetCaretVisible(visible ? 1 : 0);
}

void TFormEdit::SetSelection(Rint64 start, Rint64 size, int showStatus, RSelectionShape shape,
                             double x0, double x1)
{
    // Every selection set through the page passes BomAdjust, so selecting from 0 in a text
    // document with a byte-order mark starts after the mark.
    const auto [s, n] = BomAdjust(start, size);
    currentView->SetSelection(s, n, showStatus, shape, x0, x1);
}

bool TFormEdit::IsColumnSelection() const
{
    return currentView->IsColumnSelection();
}

Rint64 TFormEdit::GetSelectedLineCount()
{
    const Rint64 size = GetSelectionSize();
    if (size <= 0)
        return 0;
    const Rint64 start = GetSelectionStart();
    // A stream selection's last byte is start + size - 1, so one that ends on a line's newline
    // counts that line and not the next; e.g. start 10 and size 5 look up the line of byte 14. A
    // column selection uses start + size instead.
    const Rint64 last = IsColumnSelection() ? start + size : start + size - 1;
    REditOrvo *v = MainView();
    return v->GetLineOfAddress(last) - v->GetLineOfAddress(start) + 1;
}

int TFormEdit::GetColumnSelectionColumns() const
{
    const double w = currentView->columnSelectionWidth;
    // A negative width means no column band, giving 0; outside text mode the width is already in
    // columns.
    if (w < 0)
        return 0;
    if (!currentView->textMode)
        return int(w);
    // Text mode keeps the band in pixels: columns of the view's character
    // cell, not of the encoding's bytes per character.
    return int(std::lround(w / std::max(currentView->charWidth, 1.0)));
}

Rint64 TFormEdit::GetFileSize() const
{
    return MainView()->fileSize;
}

Rint64 TFormEdit::PositionToAddress(Rint64 pos) const
{
    return m_file ? m_file->AddressLocalToFile(pos) : pos;
}

Rint64 TFormEdit::AddressToPosition(Rint64 address) const
{
    return m_file ? m_file->AddressFileToLocal(address) : address;
}

Rint64 TFormEdit::GetCursorAddress() const
{
    return PositionToAddress(GetCursorPosition());
}

int TFormEdit::GetBytesPerRow() const
{
    return MainView()->bytesPerLine;
}

int TFormEdit::GetGroupBy() const
{
    return MainView()->groupSize;
}

// A running scroll animation counts as already at its target: a layout
// saved meanwhile keeps where the user was going.
Rint64 TFormEdit::GetTopLine() const
{
    Rint64 line = 0;
    int wrap = 0;
    // The view also reports the wrapped sub-row of the top line; only the line is kept.
    currentView->GetTopRow(&line, &wrap);
    return line;
}

void TFormEdit::SetTopLine(Rint64 row)
{
    currentView->SetTopRow(row, 0);
}

int TFormEdit::GetHorizontalScroll() const
{
    return currentView->horizontalOffset;
}

void TFormEdit::SetHorizontalScroll(int x)
{
    currentView->SetHorizontalOffset(x);
}

bool TFormEdit::EditorHasFocus() const
{
    return currentView->hasFocus();
}

bool TFormEdit::IsInsertMode() const
{
    return RPageHost::Get()->IsInsertMode(!IsTextMode());
}

RPageViewState TFormEdit::GetViewState() const
{
    // viewState and textLines are read and written under viewStateMutex, so another thread gets a
    // whole copy and a shared line index that stays alive while it holds it.
    std::lock_guard<std::mutex> guard(viewStateMutex);
    return viewState;
}

std::shared_ptr<RLineIndex> TFormEdit::GetTextLines() const
{
    std::lock_guard<std::mutex> guard(viewStateMutex);
    return textLines;
}

void TFormEdit::UpdateViewState()
{
    // The snapshot is built without the lock and only published under it.
    RPageViewState s;
    s.Cursor = GetCursorPosition();
    s.SelectionStart = GetSelectionStart();
    s.SelectionSize = GetSelectionSize();
    s.StartingAddress = GetStartingAddress();
    s.BytesPerRow = GetBytesPerRow();
    s.CharSet = charSetIndex;
    s.SectorSize = int(GetSectorSize());
    s.Focused = EditorHasFocus();
    s.TextMode = IsTextMode();
    s.BomLength = bomLength;
    s.InterfaceName = fileInterface ? fileInterface->name : QString();
    // Outside text mode no line index is published.
    std::shared_ptr<RLineIndex> lines = IsTextMode() ? lineIndex : nullptr;
    std::lock_guard<std::mutex> guard(viewStateMutex);
    viewState = s;
    // After the swap, lines holds the old index; it was declared before the guard, so it is
    // released after the mutex is unlocked.
    textLines.swap(lines);
}

void TFormEdit::EditorCursorMove()
{
    // The previous caret place is kept alongside the new one on every move.
    caretBeforeMove = caretAfterMove;
    caretAfterMove = GetCursorPosition();
    UpdateViewState();
    // The snapshot is updated for every page, but the status bar, inspector and floating bookmarks
    // follow only the current page.
    if (!IsCurrentPage())
        return;
    RPageHost *host = RPageHost::Get();
    host->UpdateStatusPosition(this);
    host->UpdateInspector(this);
    host->CaretMoved(this);
    MoveFloatingBookmarksToCaret();
}

void TFormEdit::EditorSelect(int showStatus)
{
    // Any selection change ends typing into a column band.
    columnTypedInto = 0;
    UpdateViewState();
    RPageHost *host = RPageHost::Get();
    if (showStatus) {
        const Rint64 size = GetSelectionSize();
        if (IsColumnSelection()) {
            host->ShowStatusMessage(FormatString("Selected: %lld lines, %d cols",
                                                 (long long)GetSelectedLineCount(),
                                                 GetColumnSelectionColumns()));
        } else if (size <= 0) {
            host->ClearStatusMessage();
        } else {
            // Outside text mode every selection is shown as one line, with its size and range.
            const Rint64 lines = IsTextMode() ? GetSelectedLineCount() : 1;
            if (lines <= 1) {
                const QString name = QStringLiteral("Selected");
                const Rint64 a = PositionToAddress(GetSelectionStart());
                // The range is inclusive: 4 bytes selected at address 0x10 show as 0x10 to 0x13.
                host->ShowStatusMessage(RFile::FormatSizeText(&name, size, 0) +
                                        RFile::FormatRangeText(QStringLiteral(" (Range"), a,
                                                               a + size - 1) +
                                        QLatin1Char(')'));
            } else {
                host->ShowStatusMessage(FormatString("Selected: %lld lines, ", (long long)lines) +
                                        RFile::FormatSizeText(nullptr, size, 0));
            }
        }
    }
    host->UpdateStatusPosition(this);
    host->UpdateEditActions(this);
    host->UpdateInspector(this);
    host->SelectionChanged(this);
}

void TFormEdit::EditorFocus(Qt::FocusReason reason)
{
    if (!m_file || !fileInterface)
        return;
    // A focus coming from the split view makes it the current view.
    if (auto *view = qobject_cast<REditOrvo *>(sender()))
        currentView = view;
    resultsGridFocused = 0;
    // Window activation or a popup closing only records the focused view; the page is not made
    // current again.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    RPageHost *host = RPageHost::Get();
    host->UpdateInspector(this);
    host->SetCurrentFile(this);
    if (reason == Qt::MouseFocusReason)
        emit onEnsureFileFocused();
}

void TFormEdit::EditorResize()
{
    UpdateWrapWidth();
}

void TFormEdit::On_GridAuto_Focused(Qt::FocusReason reason)
{
    if (!m_file || !fileInterface)
        return;
    // Remembered so FocusEditor returns focus to the grid and not to the view.
    resultsGridFocused = 1;
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        RPageHost::Get()->SetCurrentFile(this);
}

void TFormEdit::focusInEvent(QFocusEvent *event)
{
    REditPage::focusInEvent(event);
    FocusEditor();
}

void TFormEdit::FocusEditor()
{
    if (!m_file || !fileInterface)
        return;
    if (resultsGridFocused)
        GridAuto->setFocus(Qt::OtherFocusReason);
    else
        currentView->setFocus(Qt::OtherFocusReason);
    RPageHost::Get()->UpdateInspector(this);
    // Queued with a zero delay, the check for deletion or outside changes runs after the focus
    // handling has finished.
    QTimer::singleShot(0, this, &TFormEdit::On_CheckModifications);
}

void TFormEdit::On_CheckModifications()
{
    // Closing a deleted document's pages deletes this page.
    QPointer<TFormEdit> self(this);
    RPageHost::Get()->CheckFileDeleted(this);
    if (self && m_file)
        RPageHost::Get()->CheckFileModified(this);
}

void TFormEdit::On_UpdateInspector()
{
    // The bytes changed, maybe not the caret: decode them again.
    RPageHost::Get()->RefreshInspector(this);
}

void TFormEdit::EditorSynchronize(Rint64 dx, Rint64 drows, int)
{
    RPageHost *host = RPageHost::Get();
    // While ApplySynchronize scrolls this page's views, their own scroll signals come back here
    // and synchronizing stops them from being broadcast again.
    if (!host->IsSynchronizeOn() || synchronizing)
        return;
    auto *view = qobject_cast<REditOrvo *>(sender());
    // The last flag keeps template and script pages synchronising only with each other, and other
    // pages only with other pages.
    host->SyncScrollAllPages(view, dx, drows, IsTemplateInterface() || IsScriptInterface());
}

void TFormEdit::ApplySynchronize(REditOrvo *sender, Rint64 dx, Rint64 drows, bool source)
{
    // Hidden pages and pages of the other kind are not moved.
    if (!isVisible() || (IsTemplateInterface() || IsScriptInterface()) != source)
        return;
    synchronizing = 1;
    std::vector<REditOrvo *> views{MainView()};
    if (IsSplitViewShown())
        views.push_back(SplitView());
    for (REditOrvo *v : views) {
        // The view that scrolled first is skipped; the split view is moved only while it is shown.
        if (v == sender)
            continue;
        if (dx)
            v->SetHorizontalOffset(v->horizontalOffset + int(dx));
        if (drows)
            v->ScrollRows(int(drows), 0, 0, 0, 1);
    }
    synchronizing = 0;
}

void TFormEdit::On_GridAuto_horizontalScroll(int value)
{
    // The last value is stored before the early return, so the delta stays measured from the
    // latest position even while synchronising is off or this grid is being moved; e.g. 120 after
    // 100 gives dx 20.
    const int dx = value - lastGridH;
    lastGridH = value;
    RPageHost *host = RPageHost::Get();
    if (!host->IsSynchronizeTemplateOn() || gridSynchronizing)
        return;
    host->SyncResultsScrollAllPages(GridAuto, dx, 0);
}

void TFormEdit::On_GridAuto_verticalScroll(int value)
{
    const int dy = value - lastGridV;
    lastGridV = value;
    RPageHost *host = RPageHost::Get();
    if (!host->IsSynchronizeTemplateOn() || gridSynchronizing)
        return;
    host->SyncResultsScrollAllPages(GridAuto, 0, dy);
}

void TFormEdit::ApplyGridSynchronize(RResultsGrid *sender, int dx, int dy)
{
    // gridSynchronizing keeps the scroll bars' own value-changed signals from broadcasting the
    // move again.
    if (!isVisible() || sender == GridAuto)
        return;
    gridSynchronizing = 1;
    if (dx)
        GridAuto->horizontalScrollBar()->setValue(GridAuto->horizontalScrollBar()->value() + dx);
    if (dy)
        GridAuto->verticalScrollBar()->setValue(GridAuto->verticalScrollBar()->value() + dy);
    gridSynchronizing = 0;
}

void TFormEdit::MarkSelection(int end)
{
    const Rint64 size = GetSelectionSize();
    const Rint64 start = GetSelectionStart();
    // The end mark takes the selection's end, the start mark its start; with no selection both
    // take the caret.
    const Rint64 taken = size > 0 ? (end ? start + size : start) : GetCursorPosition();
    SetSelectionMark(end, taken);
    // The document moves the marks, also for edits on other threads.
    const Rint64 markedStart = SelectionMark(0);
    const Rint64 markedEnd = SelectionMark(1);
    // Once both marks form a positive range it is selected, e.g. start 100 and end 140 select 40
    // bytes from 100; otherwise the selection is cleared at the marked place and the status bar
    // names the mark.
    if (markedStart >= 0 && markedEnd >= 0 && markedEnd - markedStart > 0) {
        SetSelection(markedStart, markedEnd - markedStart, 1);
        MoveCaretWithHistory(taken, RCaretScroll::Centre);
        return;
    }
    SetSelection(taken, 0, 0);
    MoveCaretWithHistory(taken, RCaretScroll::Centre);
    RPageHost::Get()->ShowStatusMessage(end ? QStringLiteral("Marked end of selection.")
                                            : QStringLiteral("Marked start of selection."));
}

void TFormEdit::JumpToSelection(int end)
{
    RPageHost *host = RPageHost::Get();
    const Rint64 size = GetSelectionSize();
    Rint64 target;
    const char *word;
    if (size > 0) {
        // A selection wins over the stored marks.
        target = end ? GetSelectionStart() + size : GetSelectionStart();
        word = end ? "end" : "start";
    } else {
        target = SelectionMark(end);
        word = end ? "mark end" : "mark start";
    }
    // A negative mark means none has been set.
    if (target < 0) {
        host->ShowStatusWarning(
            QStringLiteral("Could not jump to selection since no selection exists."));
        return;
    }
    // The file size itself is allowed: the caret may stand after the last byte.
    if (target > GetFileSize()) {
        host->ShowStatusWarning(QStringLiteral("Byte position out of range."));
        return;
    }
    MoveCaretWithHistory(target, RCaretScroll::Centre);
    const Rint64 a = PositionToAddress(target);
    // The address is shown in decimal and again in hexadecimal.
    host->ShowStatusMessage(FormatString("Jumped to selection %s %lld [%llXh]", word, (long long)a,
                                         (unsigned long long)a));
}

void TFormEdit::On_SetSelection(qlonglong start, qlonglong size, int showStatus)
{
    SetSelection(start, size, showStatus);
}

void TFormEdit::On_SetCursor(qlonglong pos, int digit, int area, int scrollMode, int)
{
    RPageHost *host = RPageHost::Get();
    // Unlike SetCursorPosition, both history entries are recorded as Plain, and the last argument
    // is ignored.
    host->AddNavigationEntry(this, GetCursorPosition(), RNavReason::Plain);
    currentView->SetCursorPosition(pos, digit, 0, area, scrollMode, 1);
    host->AddNavigationEntry(this, GetCursorPosition(), RNavReason::Plain);
}
