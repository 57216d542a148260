// Typing, Delete, Delete Word and Tab from the editor views: every key
// becomes an insert, overwrite or delete of the document, which records the
// undo step and notifies the pages.
#include "page/TFormEdit.h"

#include "base/text/RCharSetIds.h"
#include "config/RConfig.h"
#include "config/RFileInterface.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "page/RPageHost.h"
#include "page/RResultsGrid.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kKeyBufferSize = 256;

const QString kDeletedName = QStringLiteral("Deleted");
const QString kInsertedName = QStringLiteral("Inserted");

// True when pos lies inside the line feed of its line.
bool IsInsideLinefeed(RLineIndex *index, Rint64 pos, Rint64 *lfStart, Rint64 *lfLength)
{
    if (!index)
        return false;
    const Rint64 line = index->GetLineOfAddress(pos);
    if (line < 0)
        return false;
    const Rint64 start = index->GetLineStart(line);
    int lf = 0;
    const Rint64 length = index->GetLineLength(line, &lf);
    if (start < 0 || length < 0 || lf <= 0)
        return false;
    const Rint64 textEnd = start + length - lf;
    if (pos < textEnd || pos >= start + length)
        return false;
    if (lfStart)
        *lfStart = textEnd;
    if (lfLength)
        *lfLength = lf;
    return true;
}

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

// The bytes of a key: a character in the view's character set (a pair of
// surrogates on a page that is not UTF-16 as one character), or a digit
// combined with the byte it is typed into.
bool TFormEdit::EncodeTyped(REditOrvo *view, QChar ch, int format, int digit, uchar old, uchar *out,
                            int *count)
{
    *count = 0;
    if (format == 1 && ch.isLowSurrogate() && pendingHighSurrogate) {
        const QChar pair[2] = {QChar(pendingHighSurrogate), ch};
        pendingHighSurrogate = 0;
        if (!view->charSet)
            return false;
        const QByteArray bytes = view->charSet->FromUnicode(view->bigEndian, pair, 2);
        const int n = int(std::min<qsizetype>(bytes.size(), 16));
        std::memcpy(out, bytes.constData(), size_t(n));
        *count = n;
        return n > 0;
    }
    pendingHighSurrogate = 0;
    return view->ComposeByte(format == 1 ? ch.unicode() : ch.unicode(), digit, format, old, out,
                             count) > 0 &&
           *count > 0;
}

void TFormEdit::EditorEdit(Ruint64 upos, int digit, QChar ch, int format, int &len, bool &cancel)
{
    len = 1;
    REditOrvo *view = qobject_cast<REditOrvo *>(sender());
    if (view != MainView() && view != SplitView())
        view = currentView;
    if (!m_file || m_file->IsEditBlocked(0)) {
        cancel = true;
        return;
    }
    if (view->IsColumnSelection()) {
        EditorEditColumns(upos, digit, ch, format, len, cancel);
        return;
    }
    // A character outside the basic plane arrives as two units; on a page
    // that is not UTF-16 both make one character written in one edit.
    const bool utf16 = view->bytesPerChar == 2;
    if (format == 1 && ch.isHighSurrogate() && !utf16) {
        pendingHighSurrogate = ch.unicode();
        len = 0;
        return;
    }
    const Rint64 pos = Rint64(upos);
    const Rint64 size = m_file->Size();
    RPageHost *host = RPageHost::Get();
    const bool text = IsTextMode();
    const bool autoIndent = fileInterface && fileInterface->autoIndent;
    const bool useTabs = fileInterface && !fileInterface->insertSpaces;
    uchar out[kKeyBufferSize + 16];
    int count = 0;

    const Rint64 selSize = view->selectionLength;
    if (selSize >= 1) {
        const Rint64 selStart = view->selectionStart;
        if (!EncodeTyped(view, ch, format, 0, 0, out, &count)) {
            cancel = true;
            return;
        }
        bool indented = false;
        if (format == 1 && ch.unicode() == 10 && autoIndent && text) {
            int add = 0;
            indented = view->ComputeIndent(selStart, out + count, GetIndentLanguage(), &add,
                                           kKeyBufferSize - count, false, useTabs);
            count += add;
        }
        if (count == selSize) {
            m_file->OverwriteBytes(selStart, count, out, 0, 1);
            host->ClearStatusMessage();
        } else {
            // Nothing goes before it is sure the new bytes can come.
            if (!m_file->CanInsertBytes(0)) {
                cancel = true;
                return;
            }
            const Rint64 deleted = m_file->DeleteBytes(selStart, selSize, 0);
            host->ShowStatusMessage(RFile::FormatSizeText(&kDeletedName, deleted, 0));
            m_file->InsertBytes(selStart, count, out, 0, 1);
        }
        MoveCaretWithHistory(selStart, 2, 0);
        SetSelection(selStart, 0, 0);
        // The caret moves on from the selection start here; the view, which
        // moves from where the caret was, is told not to.
        const int digits = REditOrvo::GetDigitsPerByte(format);
        if (digit < digits - 1)
            view->SetCursorPosition(view->caretPos, digit + 1, 0, -1, 1, 1);
        else
            view->SetCursorPosition(view->caretPos + count, 0, 0, -1, 1, 1);
        view->autoIndentActive = indented ? 1 : 0;
        len = count;
        cancel = true;
        return;
    }

    bool atLinefeed = false;
    if (text && lineIndex)
        atLinefeed = (format == 1 && ch.unicode() == 10) ||
                     IsInsideLinefeed(lineIndex.get(), pos, nullptr, nullptr);
    const bool insert = pos >= size || atLinefeed || (digit == 0 && host->IsInsertMode(!text));

    if (!insert) {
        if (!text) {
            // The document, not the paint cache: a key that follows an edit
            // before the next paint would combine with the old byte.
            uchar old = 0;
            m_file->ReadBytes(pos, 1, &old);
            if (!EncodeTyped(view, ch, format, digit, old, out, &count)) {
                cancel = true;
                return;
            }
            if (pos + count > size) {
                if (!m_file->CanInsertBytes(0)) {
                    cancel = true;
                    return;
                }
                // The missing bytes join the overwrite's undo step.
                m_file->InsertBytes(size, pos + count - size, nullptr, 0, 0);
            }
            m_file->OverwriteBytes(pos, count, out, 0, 1);
        } else {
            Rint64 cellStart = 0, cellLength = 0;
            if (!EncodeTyped(view, ch, format, 0, 0, out, &count) ||
                !view->GetCharacterAt(pos, &cellStart, &cellLength) || cellLength <= 0) {
                cancel = true;
                return;
            }
            if (count == cellLength) {
                m_file->OverwriteBytes(cellStart, count, out, 0, 1);
            } else if (m_file->CanInsertBytes(0)) {
                m_file->DeleteBytes(cellStart, cellLength, 0);
                m_file->InsertBytes(cellStart, count, out, 0, 1);
            } else {
                cancel = true;
                return;
            }
        }
        host->ClearStatusMessage();
        len = count;
        return;
    }

    if (!m_file->CanInsertBytes(0) || !EncodeTyped(view, ch, format, 0, 0, out, &count)) {
        cancel = true;
        return;
    }
    bool indented = false;
    if (format == 1 && ch.unicode() == 10 && autoIndent && text) {
        int add = 0;
        indented = view->ComputeIndent(pos, out + count, GetIndentLanguage(), &add,
                                       kKeyBufferSize - count, false, useTabs);
        count += add;
    }
    if (m_file->InsertBytes(pos, count, out, 0, 1) <= 0) {
        cancel = true;
        return;
    }
    if (!text) {
        const QString message = RFile::FormatSizeText(&kInsertedName, count, 0);
        if (gConfig && gConfig->WarnOnInsert)
            host->ShowStatusWarning(message);
        else
            host->ShowStatusMessage(message);
    }
    view->autoIndentActive = indented ? 1 : 0;
    len = count;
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
    MoveCaretWithHistory(start, 2, 0);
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
    MoveCaretWithHistory(start, 2, 0);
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
