// Typing, Delete, Delete Word and Tab from the editor views: the page
// writes the edit a view made of a typed or delete key, and the document
// records the undo step and notifies the pages.
#include "page/TFormEdit.h"

#include "base/text/RCharSetIds.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RFile.h"
#include "editor/REditOrvo.h"
#include "page/RPageHost.h"
#include "page/RResultsGrid.h"

#include <algorithm>

namespace {

// Labels passed to FormatSizeText for the deleted and inserted size messages in the status bar.
const QString kDeletedName = QStringLiteral("Deleted");
const QString kInsertedName = QStringLiteral("Inserted");

} // namespace

// Compares templateName case-insensitively. CPP and ORVO give 1, PYTHON gives 2, and anything else
// gives 0. The result is passed to the views as the typing rules' indentLanguage.
int TFormEdit::GetIndentLanguage() const
{
    const QString name = templateName.toUpper();
    if (name == QLatin1String("CPP") || name == QLatin1String("ORVO"))
        return 1;
    if (name == QLatin1String("PYTHON"))
        return 2;
    return 0;
}

// Without a file, or while editing is blocked, the default-constructed rules are returned
// unchanged. Otherwise editing is allowed. Auto indent applies only to text pages, and tabs are
// used only when the interface does not ask for spaces.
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

// Writes the bytes a view produced from a typed key. Blocked files, empty counts and negative
// positions are refused. An edit is an overwrite when it is not an Insert and replaces exactly as
// many bytes as it brings. It grows the file when an overwrite runs past the end or when the
// lengths differ. For example, overwriting 4 bytes at position 10 of a 12-byte file ends at 14 and
// so grows by 2.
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
        // Only hex pages report inserted sizes. WarnOnInsert turns the report into a warning.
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
        // A replacement of a different length is recorded as a compound delete followed by a
        // single insert, the same pairing the Overwrite and ReplaceCharacter cases use below.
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
    // Overwrite and ReplaceCharacter arrive here. Same-length edits overwrite in place; otherwise
    // the old bytes are deleted and the new ones inserted.
    if (overwrite) {
        m_file->OverwriteBytes(edit.pos, edit.count, edit.bytes, 0, RFile::UndoSingle);
    } else {
        m_file->DeleteBytes(edit.pos, edit.length, RFile::UndoCompound);
        m_file->InsertBytes(edit.pos, edit.count, edit.bytes, 0, RFile::UndoSingle);
    }
    host->ClearStatusMessage();
    return REditEditResult::Done;
}

// Carries out a delete that a view computed, setting caret to where the caret should land. In hex
// overwrite mode, deletes other than Delete Word are refused unless AllowDeleteOverwrite is set.
// Column deletes remove the view's column band. Other deletes need a position inside the file and
// a positive length.
REditEditResult TFormEdit::EditorDeleteBytes(REditOrvo &view, const REditDeleteEdit &edit,
                                             Rint64 &caret)
{
    using Kind = REditDeleteEdit::Kind;
    if (!m_file || m_file->IsEditBlocked(0))
        return REditEditResult::Refused;
    RPageHost *host = RPageHost::Get();
    const bool text = IsTextMode();
    if (edit.kind != Kind::Word && !text && !host->IsInsertMode(true) &&
        !(gConfig && gConfig->AllowDeleteOverwrite)) {
        host->ShowStatusWarning(QStringLiteral("Delete not allowed in overwrite mode."));
        return REditEditResult::Refused;
    }
    if (!m_file->CanDeleteBytes(0))
        return REditEditResult::Refused;
    if (edit.kind == Kind::Columns) {
        Rint64 at = 0;
        const Rint64 deleted =
            DeleteColumnBand(&view, view.columnSelectionStart, view.columnSelectionWidth,
                             edit.undo != RFile::UndoCompound, &at, nullptr);
        if (deleted < 0)
            return REditEditResult::Refused;
        // The caret goes from where it was to the band's first row.
        host->AddNavigationEntry(this, view.caretPos, RNavReason::Plain);
        // The band's start is clamped to 0..Size, since the file has just shrunk.
        caret = std::clamp<Rint64>(at, 0, m_file->Size());
        host->AddNavigationEntry(this, caret, RNavReason::Plain);
        host->ShowStatusMessage(RFile::FormatSizeText(&kDeletedName, deleted, 0));
        return REditEditResult::Done;
    }
    if (edit.pos < 0 || edit.pos >= m_file->Size() || edit.length <= 0)
        return REditEditResult::Refused;
    host->AddNavigationEntry(this, edit.caret, RNavReason::Plain);
    host->AddNavigationEntry(this, edit.pos, RNavReason::Plain);
    const Rint64 deleted = m_file->DeleteBytes(edit.pos, edit.length, edit.undo);
    // A single character deleted in text says nothing.
    const int charWidth = view.bytesPerChar == 2 ? 2 : 1;
    if (edit.kind == Kind::Word || (deleted > 0 && (!text || deleted > charWidth)))
        host->ShowStatusMessage(RFile::FormatSizeText(&kDeletedName, deleted, 0));
    caret = edit.pos;
    return REditEditResult::Done;
}

// Forwards to the focused view, which computes the range and calls back into EditorDeleteBytes.
void TFormEdit::EditorDelete(int undoMode)
{
    if (currentView)
        currentView->DeleteAtCaret(undoMode, false);
}

void TFormEdit::EditorDeleteWord(int forward)
{
    if (currentView)
        currentView->DeleteWord(forward ? 1 : -1);
}

// Text pages indent or unindent the selected lines. Hex pages cycle focus through the stops. The
// loop takes at most five steps, wrapping between 0 and 4 and skipping stops that do not exist.
// For example, with no split view, no char area and no results, Tab from stop 2 passes 3, 4, 0 and
// 1 and lands back on 2.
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
    // Landing back on the same stop without a char area means there is nowhere to move, so focus
    // stays as it is.
    if (stop == current && exists(current) && current != 4 && !charArea)
        return;
    ++tabStops;
    if (stop == 4) {
        GridAuto->setFocus(Qt::TabFocusReason);
        return;
    }
    // Stops 0 and 1 belong to the split view. Odd stops put the caret in the char area and even
    // stops in the byte area. If the view already had focus, only the caret area is switched.
    REditOrvo *v = stop < 2 ? SplitView() : MainView();
    const bool sameView = v->hasFocus();
    v->setFocus(Qt::TabFocusReason);
    if (sameView && v->caretInTextArea != stop % 2)
        v->SwitchCaretArea(2);
    else
        v->SetCursorPosition(v->caretPos, v->caretDigit, 0, stop % 2, 2, 1);
}

// The hook is null by default. IndentLines counts every call but indents only when a hook is set.
int (*TFormEdit::IndentLinesHook)(TFormEdit *, int, int) = nullptr;

void TFormEdit::IndentLines(bool backwards)
{
    ++indentCalls;
    if (IndentLinesHook)
        IndentLinesHook(this, backwards ? 1 : 0, 1);
}
