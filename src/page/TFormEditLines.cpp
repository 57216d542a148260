// Line, row, sector and address services of a page: the text-mode rule
// through the line index, the hex-mode rule through the bytes per row.
#include "page/TFormEdit.h"

#include "config/RFileInterface.h"
#include "document/RFile.h"
#include "document/RAddressMap.h"
#include "document/RLineIndex.h"
#include "document/RProcess.h"
#include "document/RTextConvert.h"
#include "editor/REditOrvo.h"
#include "editor/RScrollAreaOrvo.h"
#include "page/RPageHost.h"
#include "page/RResultsGrid.h"

#include <algorithm>
#include <memory>


// The main view's count stands for the page in both modes, so the split view's state plays no
// part.
Rint64 TFormEdit::GetLineCount()
{
    return MainView()->GetLineCount();
}

Rint64 TFormEdit::GetLineStart(Rint64 line)
{
    return MainView()->GetLineAddress(line);
}

Rint64 TFormEdit::GetLineLength(Rint64 line, int *linefeedLength)
{
    // Text mode asks the line index, which reports the line feed's length through linefeedLength.
    if (IsTextMode() && lineIndex)
        return lineIndex->GetLineLength(line, linefeedLength);
    // Hex rows carry no line feed, so its length is reported as 0.
    if (linefeedLength)
        *linefeedLength = 0;
    // Rows are bpr bytes, the last one shorter; with a 1000-byte file and 16 per row, row 62
    // starts at 992 and gets 8, and row 63 gets rest -8, clamped to 0.
    const Rint64 bpr = GetBytesPerRow();
    const Rint64 rest = GetFileSize() - line * bpr;
    return std::clamp<Rint64>(rest, 0, bpr);
}

std::pair<Rint64, Rint64> TFormEdit::GetLineOfAddress(Rint64 position)
{
    // Text mode gives no column, so the second member is always 0 there.
    if (IsTextMode() && lineIndex)
        return {lineIndex->GetLineOfAddress(position), 0};
    // The max keeps a zero bytes-per-row from dividing by zero; position 37 at 16 per row gives
    // row 2, column 5.
    const Rint64 bpr = std::max(1, GetBytesPerRow());
    return {position / bpr, position % bpr};
}

Rint64 TFormEdit::GetLineStartOfAddress(Rint64 position)
{
    if (IsTextMode() && lineIndex)
        return lineIndex->GetLineStartOfAddress(position);
    const Rint64 bpr = std::max(1, GetBytesPerRow());
    // Rounds down to the row's first byte: 37 at 16 per row gives 32.
    return position / bpr * bpr;
}

Rint64 TFormEdit::GetNextLineStart(Rint64 position)
{
    const Rint64 line = GetLineOfAddress(position).first;
    // On the last line the file size serves as the next line's start.
    if (line + 1 >= GetLineCount())
        return GetFileSize();
    return GetLineStart(line + 1);
}

// Widens the range to start at its first line's start and end at a line start; with 16 per row,
// start 20 length 20 becomes start 16 length 32 (end 40 goes on to 48), while an end already at a
// row start is kept. An empty range at a line start (start 16, length 0) fails the end > newStart
// test and grows to that whole line.
int TFormEdit::ExtendRangeToWholeLines(Rint64 *start, Rint64 *length)
{
    const Rint64 newStart = GetLineStartOfAddress(*start);
    const Rint64 end = *start + *length;
    if (end > newStart && GetLineStartOfAddress(end) == end)
        *length = end - newStart;
    else
        *length = GetNextLineStart(end) - newStart;
    *start = newStart;
    // The result is 1 on every path.
    return 1;
}

Rint64 TFormEdit::GetRowCount(bool showProgress)
{
    // In text mode the row count comes from the index, which gets showProgress; hex rows equal
    // lines.
    if (IsTextMode() && lineIndex)
        return lineIndex->GetRowCount(showProgress);
    return GetLineCount();
}

// A line without its line feed into a caller's buffer, replaced by a larger
// one (new[]) when it is too small.
int TFormEdit::GetLineData(Rint64 line, Rint64 *start, int *length, uchar **buffer,
                           int *capacity, int *linefeedLength)
{
    if (!lineIndex || !buffer || !capacity)
        return -1;
    Rint64 n = 0;
    Rint64 cap = *capacity;
    // The capacity is widened to Rint64 for the index, which may replace *buffer and report a new
    // capacity.
    const int result = lineIndex->ReadLineBytes(line, start, &n, buffer, &cap, linefeedLength);
    // A line longer than INT32_MAX cannot go into the int length, so it fails.
    if (result != 0 || n > INT32_MAX)
        return -1;
    *length = int(n);
    *capacity = int(std::min<Rint64>(cap, INT32_MAX));
    return 0;
}

int TFormEdit::GetLineText(Rint64 line, QString *text, int maxLength)
{
    if (!lineIndex)
        return -1;
    // Decodes in the page's character set; text must not be null.
    return lineIndex->GetLineText(line, *text, charSetIndex, maxLength);
}

// The bytes of a line's new text in the page's character set and endian;
// null when the page has no such line.
std::unique_ptr<uint8_t[]> TFormEdit::LineBytes(Rint64 line, const QString &text, int *length)
{
    // A line equal to the count is refused too, so a line can only be inserted before an existing
    // one.
    if (!lineIndex || !m_file || line < 0 || line >= lineIndex->GetLineCount())
        return nullptr;
    return std::unique_ptr<uint8_t[]>(
        StringToCharsetBytes(text, charSetIndex, endian, length, false));
}

int TFormEdit::SetLineText(Rint64 line, const QString &text)
{
    int length = 0;
    std::unique_ptr<uint8_t[]> bytes = LineBytes(line, text, &length);
    if (!bytes)
        return -1;
    int lf = 0;
    const Rint64 start = lineIndex->GetLineStart(line);
    // Only the content is resized, so the line's own feed stays; content 5 and new text 8 insert 3
    // bytes at the start, content 5 and text 2 delete 3.
    const Rint64 content = lineIndex->GetLineLength(line, &lf) - lf;
    if (length > content) {
        // The inserted bytes are unset placeholders that the overwrite below fills.
        if (m_file->InsertBytes(start, length - content, nullptr, 0, RFile::UndoSingle) !=
            length - content)
            return -1;
    } else if (length < content) {
        if (m_file->DeleteBytes(start, content - length, RFile::UndoSingle) != content - length)
            return -1;
    }
    // Empty text: the delete above already removed the content, leaving only the feed.
    if (length == 0)
        return 0;
    return m_file->OverwriteBytes(start, length, bytes.get(), 0, RFile::UndoSingle) == length ? 0 : -1;
}

// Nothing done (no line index, no such line, a failed edit) is -1.
int TFormEdit::InsertLineText(Rint64 line, const QString &text)
{
    int length = 0;
    std::unique_ptr<uint8_t[]> bytes = LineBytes(line, text, &length);
    if (!bytes)
        return -1;
    uint8_t lfBytes[8] = {};
    int lfLength = 0;
    // The index supplies its new-line sequence, written right after the text.
    lineIndex->GetNewLineBytes(lfBytes, &lfLength);
    const Rint64 start =
        lineIndex->GetLineStart(line);
    const Rint64 total = length + lfLength;
    // Room for text plus feed opens at the old line's start, so the new line lands before it.
    if (m_file->InsertBytes(start, total, nullptr, 0, RFile::UndoSingle) != total)
        return -1;
    if (length > 0 && m_file->OverwriteBytes(start, length, bytes.get(), 0, RFile::UndoSingle) != length)
        return -1;
    if (lfLength > 0 &&
        m_file->OverwriteBytes(start + length, lfLength, lfBytes, 0, RFile::UndoSingle) != lfLength)
        return -1;
    return 0;
}

// Caret to a computed position: history around the move unless the reason
// is None, then an empty selection there (moved past the byte-order mark).
void TFormEdit::PlaceCaret(Rint64 pos, RNavReason reason)
{
    // Clamping turns out-of-range targets, such as the -1 GotoLine gives for a missing line, into
    // 0 or the file's end.
    pos = std::clamp<Rint64>(pos, 0, GetFileSize());
    SetCursorPosition(pos, 0, GetCursorArea(), RCaretScroll::Centre, reason);
    // The selection starts where the caret landed, read back rather than taken from pos.
    SetSelection(GetCursorPosition(), 0, 0);
}

void TFormEdit::GotoLine(Rint64 line, int column, bool displayColumn, RNavReason reason)
{
    Rint64 start;
    const bool text = IsTextMode() && lineIndex;
    if (text) {
        // Lines are counted from 1 here; 0, negatives and lines past the end give -1.
        const Rint64 l = line <= 0 ? -1 : line - 1;
        start = l >= 0 && l < lineIndex->GetLineCount() ? lineIndex->GetLineStart(l) : -1;
    } else {
        start = line == 0 ? 0 : (line - 1) * GetBytesPerRow();
    }
    if (column > 0) {
        Rint64 pos = -1;
        const bool converted = text && displayColumn && line > 0 &&
                               MainView()->DisplayColumnToAddress(line - 1, column - 1, &pos);
        start = converted ? pos : start + column;
    }
    PlaceCaret(start, reason);
}

int TFormEdit::GetInterfaceSectorBase(Rint64 *size) const
{
    // The document's own sector size wins and then the base offset is 0.
    if (m_file && m_file->SectorSize() > 0) {
        *size = m_file->SectorSize();
        return 0;
    }
    *size = fileInterface ? std::max(1, fileInterface->sectorSize) : 512;
    return fileInterface ? fileInterface->sectorOffset : 0;
}

Rint64 TFormEdit::GetSectorSize() const
{
    Rint64 size = 0;
    GetInterfaceSectorBase(&size);
    return size;
}

Rint64 TFormEdit::GetCursorSector(Rint64 *offsetInSector)
{
    Rint64 size = 0;
    const Rint64 base = GetInterfaceSectorBase(&size);
    // Size 512, base 0 and caret 1300 give sector 2, offset 276.
    const Rint64 p = GetCursorPosition() - base;
    if (offsetInSector)
        *offsetInSector = p % size;
    return p / size;
}

std::pair<Rint64, Rint64> TFormEdit::GetSectorCount()
{
    Rint64 size = 0;
    const Rint64 base = GetInterfaceSectorBase(&size);
    const Rint64 p = GetFileSize() - base;
    // Whole sectors and the leftover bytes: a 1300-byte file gives {2, 276}.
    return {p / size, p % size};
}

void TFormEdit::GotoSector(Rint64 sector, int offset, RNavReason reason)
{
    Rint64 size = 0;
    const Rint64 base = GetInterfaceSectorBase(&size);
    // A negative offset counts as 0; sector 2 with offset 10 at 512 per sector goes to 1034.
    PlaceCaret(sector * size + base + std::max(offset, 0), reason);
}

QString TFormEdit::GetFileName() const
{
    return m_file ? m_file->Name() : QString();
}

QString TFormEdit::GetFileIdentifier() const
{
    return m_file ? m_file->GetNameWithUuid() : QString();
}

int TFormEdit::SetWordWrap(int wrap)
{
    wrap = wrap ? 1 : 0;
    // Returns 0 when the setting is unchanged and 1 after a change.
    if (wrap == wordWrap)
        return 0;
    wordWrap = wrap;
    BuildFileBar();
    if (lineIndex) {
        lineIndex->SetWordWrap(wrap);
        // The old wrapped layout no longer matches, so it is dropped.
        lineIndex->InvalidateWrapLayout();
        // Wrapping anew may meet the very long line again: say so again.
        lineIndex->ClearLongLineWarned();
    }
    emit onInvalidateAll(0);
    currentView->UpdateGeometry();
    // The views are resized before the caret is brought back into sight.
    currentView->EnsureCaretVisible(RCaretScroll::Nearest);
    return 1;
}

Rint64 TFormEdit::RescanLines()
{
    if (!lineIndex || !m_file)
        return 0;
    // Scans the whole document, from 0 to its size.
    return lineIndex->ScanLinefeeds(0, m_file->Size());
}

void TFormEdit::DeleteLineIndex()
{
    // Both scroll areas let go first, so no editor or mini map keeps the index that is freed
    // below.
    for (RScrollAreaOrvo *area : {ScrollArea, ScrollAreaTop}) {
        area->Editor->SetLineIndex(nullptr);
        area->MiniMap->SetLineIndex(nullptr);
    }
    // Must come before the reset: the unbinding compares the list's index with lineIndex, which
    // must still be set.
    BindBreakpointLines(nullptr);
    lineIndex.reset();
    UpdateViewState();
}

void TFormEdit::SetProcessAddressMap(const RProcess *process)
{
    if (!m_file)
        return;
    // A null process leaves map null, so the document's address map is cleared.
    RAddressMap *map = nullptr;
    if (process) {
        map = new RAddressMap;
        // Unreadable regions have no place in the document; their local
        // start of 0 would break the map's order.
        for (int i = 0; i < process->GetHeapCount(); ++i) {
            const RProcessHeap &h = process->GetHeap(i);
            // Each readable, non-empty heap maps its local start to its process address.
            if (h.IsReadable() && h.size > 0)
                map->Add(h.localStart, h.start);
        }
    }
    m_file->ReplaceAddressMap(map);
    // Both views take the map read back from the document, not the local pointer.
    for (REditOrvo *v : {SplitView(), MainView()})
        v->SetAddressMap(m_file->AddressMap(), 1);
}

Rint64 TFormEdit::GetStartingAddress() const
{
    return m_file ? m_file->GetStartAddress() : 0;
}

int TFormEdit::SetStartingAddress(Rint64 address, bool force)
{
    if (!m_file)
        return 0;
    const int changed = m_file->SetStartAddress(address);
    // force pushes the map out even when the start address is unchanged.
    if (!changed && !force)
        return 0;
    // Other pages on the same document show its addresses too.
    for (TFormEdit *p : RPageHost::Get()->OpenPages())
        if (p && p != this && p->m_file == m_file)
            for (REditOrvo *v : {p->SplitView(), p->MainView()})
                v->SetAddressMap(m_file->AddressMap(), 1);
    for (REditOrvo *v : {SplitView(), MainView()})
        v->SetAddressMap(m_file->AddressMap(), 1);
    GridAuto->Refresh();
    // Reports whether the address changed, even when forced.
    return changed;
}
