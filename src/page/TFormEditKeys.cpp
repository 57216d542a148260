// Typing, Delete, Delete Word and Tab from the editor views: the page
// writes the edit a view made of a typed key (and makes the deletes), and
// the document records the undo step and notifies the pages.
#include "page/TFormEdit.h"

#include "base/text/RCharSetIds.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditLineFeed.h"
#include "editor/REditOrvo.h"
#include "page/RPageHost.h"
#include "page/RResultsGrid.h"

#include <algorithm>

namespace {

// Room for the indent Backspace takes back.
constexpr int kKeyBufferSize = 256;

const QString kDeletedName = QStringLiteral("Deleted");
const QString kInsertedName = QStringLiteral("Inserted");

} // namespace

int TFormEdit::GetIndentLanguage() const
{
    const QString name = templateName.toUpper();
    if (name == QLatin1String("CPP") || name == QLatin1String("ORVO"))
        return 1;
    if (name == QLatin1String("PYTHON"))
        return 2;
    return 0;
}

REditTypingRules TFormEdit::EditorTypingRules()
{
    REditTypingRules rules;
    if (!m_file || m_file->IsEditBlocked(0))
        return rules;
    const bool text = IsTextMode();
    rules.editable = true;
    rules.canInsert = m_file->CanInsertBytes(0);
    rules.insertMode = RPageHost::Get()->IsInsertMode(!text);
    rules.autoIndent = text && fileInterface && fileInterface->autoIndent;
    rules.useTabs = fileInterface && !fileInterface->insertSpaces;
    rules.indentLanguage = GetIndentLanguage();
    return rules;
}

REditEditResult TFormEdit::EditorTypeBytes(const REditTypedEdit &edit)
{
    using Kind = REditTypedEdit::Kind;
    if (!m_file || m_file->IsEditBlocked(0) || edit.count <= 0 || edit.pos < 0)
        return REditEditResult::Refused;
    RPageHost *host = RPageHost::Get();
    const Rint64 size = m_file->Size();
    const bool overwrite = edit.kind != Kind::Insert && edit.length == edit.count;
    const bool grows = overwrite ? edit.pos + edit.count > size : edit.length != edit.count;
    // Nothing goes before it is sure the new bytes can come.
    if (grows && !m_file->CanInsertBytes(0))
        return REditEditResult::Refused;
    switch (edit.kind) {
    case Kind::Insert:
        if (m_file->InsertBytes(edit.pos, edit.count, edit.bytes, 0, RFile::UndoSingle) <= 0)
            return REditEditResult::Refused;
        if (!IsTextMode()) {
            const QString message = RFile::FormatSizeText(&kInsertedName, edit.count, 0);
            if (gConfig && gConfig->WarnOnInsert)
                host->ShowStatusWarning(message);
            else
                host->ShowStatusMessage(message);
        }
        return REditEditResult::Done;
    case Kind::Overwrite:
        if (edit.pos + edit.count > size) {
            // The missing bytes join the overwrite's undo step.
            m_file->InsertBytes(size, edit.pos + edit.count - size, nullptr, 0,
                                RFile::UndoCompound);
        }
        break;
    case Kind::ReplaceCharacter:
        break;
    case Kind::ReplaceSelection:
        if (!overwrite) {
            const Rint64 deleted = m_file->DeleteBytes(edit.pos, edit.length, RFile::UndoCompound);
            host->ShowStatusMessage(RFile::FormatSizeText(&kDeletedName, deleted, 0));
            m_file->InsertBytes(edit.pos, edit.count, edit.bytes, 0, RFile::UndoSingle);
        } else {
            m_file->OverwriteBytes(edit.pos, edit.count, edit.bytes, 0, RFile::UndoSingle);
            host->ClearStatusMessage();
        }
        // The caret goes from where it was to the selection's start.
        host->AddNavigationEntry(this, edit.caret, RNavReason::Plain);
        host->AddNavigationEntry(this, edit.pos, RNavReason::Plain);
        return REditEditResult::Done;
    }
    if (overwrite) {
        m_file->OverwriteBytes(edit.pos, edit.count, edit.bytes, 0, RFile::UndoSingle);
    } else {
        m_file->DeleteBytes(edit.pos, edit.length, RFile::UndoCompound);
        m_file->InsertBytes(edit.pos, edit.count, edit.bytes, 0, RFile::UndoSingle);
    }
    host->ClearStatusMessage();
    return REditEditResult::Done;
}

void TFormEdit::EditorDelete(int undoMode, int unindent)
{
    if (!m_file || m_file->IsEditBlocked(0))
        return;
    RPageHost *host = RPageHost::Get();
    const bool text = IsTextMode();
    if (!text && !host->IsInsertMode(true) && !(gConfig && gConfig->AllowDeleteOverwrite)) {
        host->ShowStatusWarning(QStringLiteral("Delete not allowed in overwrite mode."));
        return;
    }
    if (!m_file->CanDeleteBytes(0))
        return;
    REditOrvo *view = currentView;
    if (view->IsColumnSelection()) {
        EditorDeleteColumns(view->columnSelectionStart, view->columnSelectionWidth, undoMode, 1);
        return;
    }
    const Rint64 caret = view->caretPos;
    const bool selected = view->selectionLength >= 1;
    Rint64 start = caret, length = 0;
    if (selected) {
        start = view->selectionStart;
        length = view->selectionLength;
    } else if (text) {
        if (unindent) {
            uchar unused[kKeyBufferSize];
            int back = 0;
            if (view->ComputeIndent(caret, unused, 0, &back, kKeyBufferSize, true, false) &&
                back > 0) {
                start = caret - back;
                length = back;
            }
        } else {
            Rint64 s = 0, n = 0;
            if (view->GetCharacterAt(caret, &s, &n)) {
                start = s;
                length = n;
            }
        }
    } else {
        length = view->IsTwoByteUnit(-1) ? 2 : 1;
    }
    if (text && !selected) {
        Rint64 lfStart = 0, lfLength = 0;
        if (IsInsideLinefeed(lineIndex.get(), start, &lfStart, &lfLength)) {
            start = lfStart;
            length = lfLength;
        }
    }
    if (start >= m_file->Size() || length <= 0)
        return;
    MoveCaretWithHistory(start, RCaretScroll::Centre);
    if (selected)
        SetSelection(start, 0, 0);
    const Rint64 deleted = m_file->DeleteBytes(start, length, undoMode);
    if (deleted > 0 && (!text || deleted > GetCharWidth()))
        host->ShowStatusMessage(RFile::FormatSizeText(&kDeletedName, deleted, 0));
    if (text && wordWrap)
        view->UpdateCaretX(true);
}

void TFormEdit::EditorDeleteWord(int forward)
{
    REditOrvo *view = currentView;
    if (!IsTextMode() || view->IsColumnSelection() || view->selectionLength >= 1) {
        EditorDelete(1, 0);
        return;
    }
    if (!m_file || m_file->IsEditBlocked(0) || !m_file->CanDeleteBytes(0))
        return;
    const Rint64 caret = view->caretPos;
    const Rint64 boundary = view->FindWordBoundary(caret, forward ? 1 : -1);
    const Rint64 start = std::min(caret, boundary);
    const Rint64 length = std::max(caret, boundary) - start;
    if (length <= 0 || start >= m_file->Size())
        return;
    MoveCaretWithHistory(start, RCaretScroll::Centre);
    SetSelection(start, 0, 0);
    const Rint64 deleted = m_file->DeleteBytes(start, length, 1);
    RPageHost::Get()->ShowStatusMessage(RFile::FormatSizeText(&kDeletedName, deleted, 0));
    if (wordWrap)
        view->UpdateCaretX(true);
}

void TFormEdit::EditorProcessTab(int backwards)
{
    if (IsTextMode()) {
        IndentLines(backwards != 0);
        return;
    }
    // Focus stops: 0 and 1 the split view's areas, 2 and 3 the main view's,
    // 4 the results grid.
    const bool splitShown = IsSplitViewShown();
    const bool charArea = MainView()->rightAreaFormat >= 0;
    const bool results = IsTemplateResultsVisible(true);
    auto exists = [&](int stop) {
        switch (stop) {
        case 0:
            return splitShown;
        case 1:
            return splitShown && charArea;
        case 2:
            return true;
        case 3:
            return charArea;
        default:
            return results;
        }
    };
    int current;
    if (GridAuto->hasFocus())
        current = 4;
    else if (SplitView()->hasFocus())
        current = SplitView()->caretInTextArea ? 1 : 0;
    else
        current = MainView()->caretInTextArea ? 3 : 2;
    const int step = backwards ? -1 : 1;
    int stop = current;
    for (int i = 0; i < 5; ++i) {
        stop += step;
        if (stop < 0)
            stop = 4;
        if (stop > 4)
            stop = 0;
        if (exists(stop))
            break;
    }
    if (stop == current && exists(current) && current != 4 && !charArea)
        return;
    ++tabStops;
    if (stop == 4) {
        GridAuto->setFocus(Qt::TabFocusReason);
        return;
    }
    REditOrvo *v = stop < 2 ? SplitView() : MainView();
    v->setFocus(Qt::TabFocusReason);
    v->SetCursorPosition(v->caretPos, v->caretDigit, 0, stop % 2, 2, 1);
}

int (*TFormEdit::IndentLinesHook)(TFormEdit *, int, int) = nullptr;

void TFormEdit::IndentLines(bool backwards)
{
    ++indentCalls;
    if (IndentLinesHook)
        IndentLinesHook(this, backwards ? 1 : 0, 1);
}
