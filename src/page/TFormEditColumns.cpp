// Column edits of a page: typing into a column band, deleting it, pasting a
// block of columns and copying the band. A view knows the geometry (rows of
// the band, bytes under it, tabs its edges cut, padding a short row needs):
// the one a key came from, or the current view for the commands; the page
// edits the document row by row under progress.
//
// Rows are fixed before the first edit and walked by line number, so an
// edit in one row never moves the rows still to come: deletes go bottom-up,
// inserts of text add no line feeds to existing rows.
#include "page/TFormEdit.h"

#include "base/RResult.h"
#include "base/threads/RProgress.h"
#include "config/RConfig.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RUndoLog.h"
#include "editor/REditOrvo.h"
#include "page/RPageHost.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// Hex rows written per document call when a column block is overwritten.
constexpr Rint64 kColumnRowsPerCall = 4096;

// Result of ColumnTextRow for one row; textEnd lets callers tell whether text follows the band on
// that row.
struct ColumnRowSpan
{
    Rint64 position = 0; // first byte under the band
    Rint64 length = 0;   // bytes under the band
    Rint64 textEnd = 0;  // end of the row's text (line feed excluded)
    // Columns of the tabs cut by the band edges, as GetTextColumnRange reports them.
    REditColumnTabs tabs;
};

// The bytes of one text row under [left, left + width), read from the
// document. The byte-order mark before the first row is no column.
bool ColumnTextRow(REditOrvo *view, RLineIndex *index, RFile *doc, int bomLength, Rint64 line,
                   int wrap, double left, double width, ColumnRowSpan *out)
{
    // line and wrap address one visual row; the length includes the row's line feed, whose byte
    // count comes back in lineFeed.
    Rint64 start = index->GetRowStart(line, wrap);
    int lineFeed = 0;
    Rint64 length = index->GetRowLength(line, wrap, &lineFeed);
    if (start < 0 || length < 0)
        return false;
    // Only a row starting at byte 0 can hold the BOM. The skip is capped at the row's text, so a
    // short row's length never goes negative: with bomLength 3 and a row "ab\n" with lineFeed 1,
    // the text is 2 bytes, so the skip is 2.
    if (start == 0 && bomLength > 0) {
        const Rint64 skip = std::min<Rint64>(bomLength, std::max<Rint64>(length - lineFeed, 0));
        start += skip;
        length -= skip;
    }
    // The bytes read are capped at INT32_MAX / 2 to fit the int count that GetTextColumnRange
    // takes.
    const int n = int(std::min<Rint64>(length, INT32_MAX / 2));
    std::vector<uint8_t> bytes(size_t(n) + 1, 0);
    if (n > 0)
        doc->ReadBytes(start, n, bytes.data());
    int first = 0, count = 0;
    // first is an offset within the row and count is the number of bytes under the band, so
    // position becomes an absolute address.
    view->GetTextColumnRange(bytes.data(), n, lineFeed, &first, left, width, &count, &out->tabs);
    out->position = start + first;
    out->length = count;
    // textEnd excludes the line feed, with n - lineFeed clamped at 0.
    out->textEnd = start + std::max(n - lineFeed, 0);
    return true;
}

// One blank in the page's character set and byte order (32, or 32 0 / 0 32
// on a UTF-16 page).
std::vector<uint8_t> ColumnFiller(REditOrvo *view)
{
    // The blank is encoded into an 8-byte buffer; a failed or empty encoding falls back to the
    // single byte 32.
    uint8_t bytes[8] = {};
    int n = 0;
    if (!view->EncodeCharacter(QChar(u' '), bytes, &n) || n <= 0)
        return {32};
    return std::vector<uint8_t>(bytes, bytes + n);
}

// count fillers in a buffer reused within one operation.
const uint8_t *ColumnFillerRun(std::vector<uint8_t> &run, const std::vector<uint8_t> &filler,
                               int count)
{
    // The buffer is rebuilt only when it is smaller than count fillers plus 8 spare bytes, and it
    // is rebuilt entirely from repeated fillers, so any prefix is whole blanks. For a 2-byte
    // filler and count 5, need is 10 and the buffer is built to 18.
    const size_t need = filler.size() * size_t(std::max(count, 0));
    if (run.size() < need + 8) {
        run.clear();
        run.reserve(need + 8);
        while (run.size() < need + 8)
            run.insert(run.end(), filler.begin(), filler.end());
    }
    return run.data();
}

// The character area's format (REditOrvo::GetAreaFormat): a key typed there
// is a character, not a digit.
constexpr int kCharacterFormat = 1;

const QString kDeletedName = QStringLiteral("Deleted");

// Converts pixels to whole character columns, rounded, with the cell width clamped to at least 1:
// 35 pixels at 8 per cell give 4.
int ColumnsOf(double pixels, double cellWidth)
{
    return int(std::lround(pixels / std::max(cellWidth, 1.0)));
}

} // namespace

// Band rows measured in the current view.
bool TFormEdit::GetColumnBandRows(double left, double width, Rint64 *firstLine, int *firstWrap,
                                  Rint64 *lastLine, int *lastWrap)
{
    return GetColumnBandRows(CurrentView(), left, width, firstLine, firstWrap, lastLine, lastWrap);
}

bool TFormEdit::GetColumnBandRows(REditOrvo *v, double left, double width, Rint64 *firstLine,
                                  int *firstWrap, Rint64 *lastLine, int *lastWrap)
{
    // Text rows need both the text flag and a line index; otherwise the band is measured as hex.
    const bool text = v->textMode && v->lineIndex;
    // A hex band of width 0 is a multi-row caret; its rows are the rows of
    // one column.
    return v->GetColumnSelectionRows(left, text ? width : std::max(width, 1.0), firstLine,
                                     firstWrap, lastLine, lastWrap);
}

// Handles a key typed into a column selection. In text it deletes a cell of every band row (unless
// it is appending at the right edge) and inserts the key's bytes on each row; in hex it overwrites
// one byte column of the rows. It then sets the new band, caret and undo kind and returns Done, or
// returns Refused.
REditEditResult TFormEdit::EditorTypeColumns(REditOrvo &view, const REditTypedColumns &key,
                                             Rint64 &caret)
{
    REditOrvo *v = &view;
    RFile *doc = GetFile();
    RPageHost *host = RPageHost::Get();
    if (!doc || doc->IsEditBlocked(0) || !v->IsColumnSelection())
        return REditEditResult::Refused;
    const bool text = v->textMode && lineIndex;
    const double x0 = v->columnSelectionStart;
    const double w = std::max(v->columnSelectionWidth, 0.0);
    const double cell = std::max(v->charWidth, 1.0);
    // typedInto tells whether this view has already typed into the current band; the first key
    // goes to the band's left edge.
    const bool typedInto = columnTypedView == v && columnTypedInto;

    // A line feed typed into every row would split the rows still to be
    // walked: a band takes characters only.
    if (key.format == kCharacterFormat && key.value == u'\n')
        return REditEditResult::Refused;
    const Rint64 n = key.count;
    // Text needs the key's bytes, while hex can still compose a digit with a zero count.
    if (text && n <= 0)
        return REditEditResult::Refused;

    double cx = 0;
    v->GetColumnOfAddress(key.pos, 0, false, &cx);
    const double right = x0 + w;
    // In text the caret counts as at the right edge within half a cell of it; in hex, at or past
    // it.
    const bool atRight = text ? std::fabs(right - cx) < cell / 2 : cx >= right;
    bool replace = true;
    // A zero width inserts at the left edge, and a later key at the right edge appends there;
    // otherwise the key replaces from the caret column, or from the left edge on the first key.
    // Example: x0 80, width 24, cell 8, and a later key with the caret at 104 append at 104.
    double h = typedInto ? cx : x0;
    if (w == 0) {
        replace = false;
        h = x0;
    } else if (atRight && typedInto) {
        replace = false;
        h = right;
    }

    Rint64 firstLine = 0, lastLine = 0;
    int firstWrap = 0, lastWrap = 0;
    if (!GetColumnBandRows(v, x0, w, &firstLine, &firstWrap, &lastLine, &lastWrap))
        return REditEditResult::Refused;
    const Rint64 selStart = v->selectionStart;
    Rint64 written = 0;
    if (text) {
        if (replace) {
            // Only one cell at h is deleted per key, so a replace swaps one character on each row
            // and the band keeps its width.
            const Rint64 deleted = DeleteColumnBand(v, h, cell, false, nullptr, nullptr);
            if (deleted >= 0)
                host->ShowStatusMessage(RFile::FormatSizeText(&kDeletedName, deleted, 0));
        }
        // The same key bytes go onto each row from firstLine to lastLine at column h.
        written = InsertColumnRows(v, selStart, n, nullptr, key.bytes, true, h, 1, firstLine,
                                   firstWrap, lastLine, lastWrap, nullptr);
    } else {
        // A hex position left of the band is refused rather than written.
        if (h < x0) {
            host->ShowStatusWarning(QStringLiteral("Invalid overwrite column position."));
            return REditEditResult::Refused;
        }
        // A character typed into the character area writes its first byte.
        const uint8_t character = key.count > 0 ? key.bytes[0] : 0;
        // In hex, h is a byte column and is passed as an integer column.
        written = OverwriteColumnKey(v, key.value, key.digit, key.format, character, Rint64(h),
                                     firstLine, lastLine);
    }
    if (written <= 0)
        return REditEditResult::Refused;

    // The band after the edit; the typing view's caret goes on from its
    // first row.
    if (text) {
        const Rint64 lastStart = lineIndex->GetRowStart(lastLine, lastWrap);
        // An append widens the band by one cell; a replace keeps its width.
        const double newWidth = replace ? w : w + cell;
        // The selection runs from selStart to the start of the band's last row, passed through
        // BomAdjust.
        const auto [s, len] = BomAdjust(selStart, std::max<Rint64>(lastStart - selStart, 0));
        v->SetSelection(s, len, 0, RSelectionShape::ExactColumn, x0, x0 + newWidth);
    } else if (!replace) {
        // A hex append widens the band by one byte column.
        v->SetSelection(v->selectionStart, v->selectionLength, 0, RSelectionShape::ExactColumn, x0,
                        x0 + w + 1);
    }
    const int bpl = std::max(v->bytesPerLine, 1);
    // The text caret goes to column h of the band's first row; the hex caret is firstLine *
    // bytesPerLine + h, so bpl 16, row 3 and column 5 give 53.
    caret = text ? v->ColumnToAddress(firstLine, firstWrap, h) : firstLine * bpl + Rint64(h);
    // A negative address falls back to the old selection start.
    if (caret < 0)
        caret = selStart;

    // InsertColumnRows has already committed the text edit, so only its kind is set here; the hex
    // overwrite is committed here as kind 44.
    if (text) {
        if (doc->UndoLog())
            doc->UndoLog()->SetOperationKind(43);
    } else {
        doc->CommitEdit(44);
    }
    const QString name = QStringLiteral("Edit Columns");
    host->ShowStatusMessage(RFile::FormatSizeText(&name, written, 0));
    // Remembering the view lets the next key continue in this band through typedInto.
    columnTypedView = v;
    columnTypedInto = 1;
    return REditEditResult::Done;
}

// Hex typing into column `column` of rows first..last: each byte combines
// the key with the byte it is typed into. Rows past the end of the data are
// filled with zero bytes first. Returns the bytes written.
Rint64 TFormEdit::OverwriteColumnKey(REditOrvo *v, int value, int digit, int format,
                                     uint8_t character, Rint64 column, Rint64 firstLine,
                                     Rint64 lastLine)
{
    RFile *doc = GetFile();
    const int bpl = std::max(v->bytesPerLine, 1);
    const Rint64 rows = lastLine - firstLine + 1;
    if (rows <= 0)
        return 0;
    // The last row's byte must exist, so the file is extended with zeros to lastPos + 1. With bpl
    // 16, lastLine 9, column 3 and size 140, lastPos is 147 and 8 zeros are appended.
    const Rint64 lastPos = lastLine * bpl + column;
    if (lastPos >= doc->Size()) {
        if (!doc->CanInsertBytes(0))
            return 0;
        if (doc->InsertBytes(doc->Size(), lastPos + 1 - doc->Size(), nullptr, 0,
                             RFile::UndoCompound) <= 0)
            return 0;
    }
    RPageHost::Get()->ShowStatusMessage(QStringLiteral("Editing columns..."));
    RProgress *progress = RProgress::Begin(rows);
    Rint64 written = 0;
    std::vector<Rint64> positions;
    std::vector<uint8_t> bytes;
    // Rows go in batches of up to kColumnRowsPerCall, each with one ReadRuns and one
    // OverwriteRuns.
    for (Rint64 row = 0; row < rows; row += kColumnRowsPerCall) {
        const Rint64 k = std::min(kColumnRowsPerCall, rows - row);
        positions.resize(size_t(k));
        bytes.assign(size_t(k), 0);
        for (Rint64 i = 0; i < k; ++i)
            positions[size_t(i)] = (firstLine + row + i) * bpl + column;
        if (!doc->ReadRuns(positions.data(), positions.size(), 1, bytes.data()))
            break;
        for (Rint64 i = 0; i < k; ++i) {
            // The character area writes the character byte as it is; other areas combine the key's
            // digit with the old byte through ComposeDigit.
            bytes[size_t(i)] =
                format == kCharacterFormat
                    ? character
                    : REditOrvo::ComposeDigit(value, digit, format, bytes[size_t(i)]);
        }
        if (doc->OverwriteRuns(positions, 1, bytes.data(), 1, RFile::UndoCompound) <= 0)
            break;
        written += k;
        progress->Update(k);
        // After a cancel, the batches already written stay, and written counts them.
        if (progress->IsCancelled())
            break;
    }
    progress->End();
    return written;
}

// Deletes the band [x, x + width) from the current view's rows and then places the caret and
// selection as selection asks. A negative DeleteColumnBand result is returned as it is; otherwise
// the method returns 0.
int TFormEdit::EditorDeleteColumns(double x, double width, bool commit,
                                   ColumnDeleteSelection selection)
{
    REditOrvo *v = CurrentView();
    Rint64 at = 0, lastRow = 0;
    const Rint64 total = DeleteColumnBand(v, x, width, commit, &at, &lastRow);
    if (total < 0)
        return int(total);
    // Keep leaves the caret and selection alone; Caret leaves an empty selection at the band's
    // top-left; BandRows selects a zero-width band over the same rows.
    if (selection != ColumnDeleteSelection::Keep) {
        MoveCaretWithHistory(at, RCaretScroll::Centre);
        if (selection == ColumnDeleteSelection::Caret)
            SetSelection(at, 0, 0);
        else
            SetSelection(at, std::max<Rint64>(lastRow - at, 0), 0, RSelectionShape::ExactColumn, x,
                         x);
    }
    RPageHost::Get()->ShowStatusMessage(RFile::FormatSizeText(&kDeletedName, total, 0));
    return 0;
}

// Deletes the band from each of its rows and returns the bytes deleted, R_FAIL without a document,
// or R_CANCELLED. caretAt and lastRow, when given, receive the band's top-left address and the
// start of its last row.
Rint64 TFormEdit::DeleteColumnBand(REditOrvo *v, double x, double width, bool commit,
                                   Rint64 *caretAt, Rint64 *lastRow)
{
    RFile *doc = GetFile();
    RPageHost *host = RPageHost::Get();
    if (!doc)
        return R_FAIL;
    const bool text = v->textMode && lineIndex;
    const int bpl = std::max(v->bytesPerLine, 1);
    // Only 2-byte characters are told apart; any other width counts as 1 byte.
    const int charBytes = v->bytesPerChar == 2 ? 2 : 1;
    const double cell = std::max(v->charWidth, 1.0);
    Rint64 firstLine = 0, lastLine = 0;
    int firstWrap = 0, lastWrap = 0;
    Rint64 total = 0;
    const bool any = GetColumnBandRows(v, x, width, &firstLine, &firstWrap, &lastLine, &lastWrap);
    if (any) {
        const std::vector<uint8_t> filler = ColumnFiller(v);
        std::vector<uint8_t> run;
        // A tab cut by a band edge becomes blanks, so the text beside the
        // band keeps its columns.
        auto replaceTab = [&](Rint64 at, int blanks) {
            // The blanks go in before the tab, then the tab, now blanks fillers further on, is
            // deleted. Example: 3 blanks on an 8-bit page insert 3 spaces at at and delete 1 byte
            // at at + 3.
            if (blanks > 0)
                doc->InsertBytes(at, Rint64(filler.size()) * blanks,
                                 ColumnFillerRun(run, filler, blanks), 0, RFile::UndoCompound);
            doc->DeleteBytes(at + Rint64(filler.size()) * std::max(blanks, 0), charBytes,
                             RFile::UndoCompound);
        };
        // In text, CountRows plus one for the first row; in hex, rows are whole line numbers.
        const Rint64 rows =
            text ? v->CountRows(firstLine, firstWrap, lastLine, lastWrap, INT64_MAX) + 1
                 : lastLine - firstLine + 1;
        RProgress *progress = RProgress::Begin(rows);
        host->ShowStatusMessage(QStringLiteral("Deleting columns..."));
        Rint64 line = lastLine;
        int wrap = lastWrap;
        // The band width in character columns, used to shrink the blanks kept for the left tab.
        const int bandColumns = ColumnsOf(width, cell);
        for (;;) {
            if (text) {
                ColumnRowSpan span;
                if (ColumnTextRow(v, lineIndex.get(), doc, bomLength, line, wrap, x, width,
                                  &span)) {
                    const REditColumnTabs &t = span.tabs;
                    // The right edge is handled first because it lies after the span, so replacing
                    // it leaves span.position valid; this happens only when text follows the band
                    // on that row.
                    if (t.rightBefore > 0 && span.position + span.length < span.textEnd)
                        replaceTab(span.position + span.length, t.rightAfter);
                    if (span.length > 0) {
                        const Rint64 d =
                            doc->DeleteBytes(span.position, span.length, RFile::UndoCompound);
                        if (d < 0)
                            break;
                        total += d;
                    }
                    // The tab before the span becomes leftBefore + max(leftAfter - bandColumns, 0)
                    // blanks: 2, 6 and a 4-column band give 4.
                    if (t.leftBefore > 0 && span.position >= charBytes)
                        replaceTab(span.position - charBytes,
                                   t.leftBefore + std::max(t.leftAfter - bandColumns, 0));
                }
            } else {
                // In hex, x is a byte column and width a byte count, and a row is cut at the
                // document's end.
                const Rint64 p = line * bpl + Rint64(x);
                const Rint64 n = std::min<Rint64>(Rint64(width), doc->Size() - p);
                if (n > 0) {
                    const Rint64 d = doc->DeleteBytes(p, n, RFile::UndoCompound);
                    if (d < 0)
                        break;
                    total += d;
                }
            }
            progress->Update(1);
            // On cancel, the rows already deleted stay, committed as kind 41 when commit is set.
            if (progress->IsCancelled()) {
                progress->End();
                if (commit && total > 0)
                    doc->CommitEdit(41);
                return R_CANCELLED;
            }
            // The loop stops after the first row is handled; otherwise MoveRows steps up one row.
            if (line < firstLine || (line == firstLine && wrap <= firstWrap))
                break;
            if (v->MoveRows(-1, line, wrap, &line, &wrap) != 0)
                break;
        }
        progress->End();
        if (commit && total > 0)
            doc->CommitEdit(41);
    }

    if (caretAt) {
        *caretAt =
            text ? v->ColumnToAddress(firstLine, firstWrap, x) : firstLine * bpl + Rint64(x);
        if (*caretAt < 0)
            *caretAt = v->selectionStart;
    }
    if (lastRow)
        *lastRow = text ? lineIndex->GetRowStart(lastLine, lastWrap) : lastLine * bpl;
    return total;
}

// Pastes a block as columns at position over the rows from position's row to the band's last row,
// or over the block's own rows. It then selects the result, moves the caret and returns the bytes
// written or a negative result.
Rint64 TFormEdit::InsertColumns(Rint64 position, Rint64 length, RFile *sourceFile,
                                const uchar *sourceBytes, bool repeat, double x, double width,
                                bool select)
{
    REditOrvo *v = CurrentView();
    const bool text = v->textMode && lineIndex;
    const int bpl = std::max(v->bytesPerLine, 1);
    // The band's last row ends a repeat and a one-line block; without a
    // band the block starts and ends on the row of the position.
    Rint64 firstLine = 0, lastLine = -1;
    int firstWrap = 0, lastWrap = 0;
    // Without a band, lastLine stays -1, so the position's row takes its place below.
    if (v->IsColumnSelection())
        GetColumnBandRows(v, v->columnSelectionStart, v->columnSelectionWidth, &firstLine,
                          &firstWrap, &lastLine, &lastWrap);
    Rint64 line = 0, row = 0;
    if (text) {
        // The view's rule: the end of the document belongs to the last row.
        int wrap = 0;
        Rint64 column = 0;
        if (!v->GetLineColumnOfAddress(position, false, &line, &wrap, &column))
            return R_FAIL;
        row = wrap;
    } else {
        line = position / bpl;
    }
    // This keeps lastLine from lying before the starting row.
    if (lastLine < line || (lastLine == line && lastWrap < row)) {
        lastLine = line;
        lastWrap = int(row);
    }
    Rint64 lastEnd = -1;
    const Rint64 written = InsertColumnRows(v, position, length, sourceFile, sourceBytes, repeat,
                                            x, width, line, int(row), lastLine, lastWrap, &lastEnd);
    if (written < 0 || !select)
        return written;

    const auto [start, none] = BomAdjust(position, 0);
    (void)none;
    // A lastEnd below start, for example when nothing was written, still gives an empty selection.
    const Rint64 end = std::max(lastEnd, start);
    // Text, and hex without SelectAfterPaste, get a column selection; hex with SelectAfterPaste
    // selects the block as a stream.
    if (text || !gConfig || !gConfig->SelectAfterPaste) {
        double right = x + width;
        // For a repeated block, the right edge is where the text ended, or in hex x plus the
        // block's bytes capped at the width: 3 bytes in a 16-wide band give x + 3.
        if (repeat) {
            if (text)
                v->GetColumnOfAddress(end, 0, false, &right);
            else
                right = x + std::min<double>(double(length), width);
        }
        v->SetSelection(start, end - start, 0, RSelectionShape::ExactColumn, x, right);
    } else {
        SetSelection(start, end - start, 0, RSelectionShape::Stream);
    }
    MoveCaretWithHistory(position, RCaretScroll::Nearest);
    const QString name = QStringLiteral("Insert Columns");
    RPageHost::Get()->ShowStatusMessage(RFile::FormatSizeText(&name, written, 0));
    return written;
}

// Writes the block into rows starting at line/wrap. Hex overwrites byte columns and text inserts
// row by row; repeat puts the whole block on every row up to lastLine/lastWrap. lastEnd receives
// the end of the last row written.
Rint64 TFormEdit::InsertColumnRows(REditOrvo *v, Rint64 position, Rint64 length,
                                   RFile *sourceFile, const uchar *sourceBytes, bool repeat,
                                   double x, double width, Rint64 line, int wrap, Rint64 lastLine,
                                   int lastWrap, Rint64 *lastEnd)
{
    RFile *doc = GetFile();
    RPageHost *host = RPageHost::Get();
    if (!doc || length < 0 || (!sourceFile && !sourceBytes))
        return R_FAIL;
    if (lastEnd)
        *lastEnd = position;
    const bool text = v->textMode && lineIndex;
    const int bpl = std::max(v->bytesPerLine, 1);
    Rint64 written = 0;

    if (!text) {
        if (width < 1)
            return R_FAIL;
        const Rint64 w = Rint64(width);
        const Rint64 column = Rint64(x);
        // Without repeat, hex splits the block into rows of w bytes: 10 bytes at width 4 give 3
        // rows, the last holding 2.
        const Rint64 rows = repeat ? lastLine - line + 1 : (length + w - 1) / w;
        if (rows <= 0 || length == 0)
            return 0;
        std::vector<uint8_t> buffer;
        try {
            // Holds one batch read from sourceFile: up to kColumnRowsPerCall rows of min(w,
            // length) bytes.
            buffer.resize(size_t(std::min(rows, kColumnRowsPerCall) * std::min(w, length)));
        } catch (const std::bad_alloc &) {
            return R_NO_MEMORY;
        }
        const Rint64 rowBytesLast = repeat ? std::min(length, w) : length - (rows - 1) * w;
        // blockEnd is one past the last byte to write; a shorter file is extended with zeros to
        // reach it.
        const Rint64 blockEnd = (line + rows - 1) * bpl + column + rowBytesLast;
        if (blockEnd > doc->Size()) {
            if (!doc->CanInsertBytes(0))
                return 0;
            if (doc->InsertBytes(doc->Size(), blockEnd - doc->Size(), nullptr, 0,
                                 RFile::UndoCompound) <= 0)
                return 0;
        }
        RProgress *progress = RProgress::Begin(repeat ? rows : length);
        host->ShowStatusMessage(QStringLiteral("Pasting columns..."));
        const Rint64 rowBytes = repeat ? std::min(length, w) : w;
        std::vector<Rint64> positions;
        for (Rint64 r = 0; r < rows;) {
            // Whole rows go through one call; the short last row alone.
            const bool shortLast = !repeat && r == rows - 1 && rowBytesLast < w;
            // A short last row stops each batch one row early so that row is written alone: 3 rows
            // with a short last one give a batch of 2, then 1.
            const Rint64 k = shortLast ? 1
                                       : std::min(kColumnRowsPerCall,
                                                  rows - r - (!repeat && rowBytesLast < w ? 1 : 0));
            const Rint64 n = shortLast ? rowBytesLast : rowBytes;
            const uint8_t *src = nullptr;
            if (repeat) {
                // With repeat, raw bytes are used as they are, or the first n bytes of the source
                // file are read for each batch.
                if (sourceBytes)
                    src = sourceBytes;
                else if (sourceFile->ReadBytes(0, n, buffer.data()) == n)
                    src = buffer.data();
            } else if (sourceBytes) {
                src = sourceBytes + r * w;
            } else if (sourceFile->ReadBytes(r * w, k * n, buffer.data()) == k * n) {
                src = buffer.data();
            }
            if (!src)
                break;
            Rint64 done = 0;
            // Also one row at a time when a batch holds a single row.
            if (k == 1 || n > bpl) {
                // Rows that overlap (a block wider than a row) go one by one.
                for (Rint64 i = 0; i < k; ++i) {
                    const Rint64 d =
                        doc->OverwriteBytes((line + r + i) * bpl + column, n,
                                            src + (repeat ? 0 : i * n), 0, RFile::UndoCompound);
                    if (d <= 0)
                        break;
                    done += d;
                }
            } else {
                positions.resize(size_t(k));
                for (Rint64 i = 0; i < k; ++i)
                    positions[size_t(i)] = (line + r + i) * bpl + column;
                // The fourth argument is 0 for repeat and n otherwise, as each position gets the
                // same bytes or the next row of src.
                if (doc->OverwriteRuns(positions, n, src, repeat ? 0 : n, RFile::UndoCompound) > 0)
                    done = k * n;
            }
            if (done <= 0)
                break;
            written += done;
            if (lastEnd)
                *lastEnd = (line + r + k - 1) * bpl + column + n;
            r += k;
            // Progress counts rows for repeat and bytes otherwise, matching the total given to
            // Begin.
            progress->Update(repeat ? k : done);
            if (progress->IsCancelled())
                break;
        }
        progress->End();
        // Committed as kind 40 only when something was written.
        if (written > 0)
            doc->CommitEdit(40);
        return written;
    }

    // Text: the block's lines in the page's character set.
    std::unique_ptr<RFile> own;
    RFile *source = sourceFile;
    // A temporary copy is built from raw bytes, or when the source's size differs from length, so
    // the line index sees exactly the block.
    if (sourceBytes || sourceFile->Size() != length) {
        own.reset(NewFileObject(RFile::KindTemporary, 0));
        if (sourceBytes)
            own->InsertBytes(0, length, sourceBytes, 0, RFile::UndoNone, true);
        else
            sourceFile->CopyRangeTo(0, length, own.get());
        source = own.get();
    }
    RLineIndex sourceLines(source, charSetIndex, endian, lineIndex->GetPreferredKind());
    sourceLines.ScanLinefeeds(0, source->Size());
    // An empty block still counts as one line.
    const Rint64 lineCount = std::max<Rint64>(sourceLines.GetLineCount(), 1);
    // whole puts the full block on each row down to the band's last row; otherwise each source
    // line goes to its own row.
    const bool whole = repeat || lineCount == 1;
    uint8_t newLine[8] = {};
    int newLineLength = 0;
    lineIndex->GetNewLineBytes(newLine, &newLineLength);
    const std::vector<uint8_t> filler = ColumnFiller(v);
    const Rint64 fillerBytes = Rint64(filler.size());
    std::vector<uint8_t> run;
    const int charBytes = v->bytesPerChar == 2 ? 2 : 1;
    const double cell = std::max(v->charWidth, 1.0);

    const Rint64 steps =
        whole ? v->CountRows(line, wrap, lastLine, lastWrap, INT64_MAX) + 1 : lineCount;
    RProgress *progress = RProgress::Begin(steps);
    host->ShowStatusMessage(QStringLiteral("Pasting columns..."));
    std::vector<uint8_t> bytes;
    uint8_t *lineBuffer = nullptr;
    Rint64 lineCapacity = 0;
    bool rowsLeft = true;
    // With whole, the loop ends only through a break at the last band row or the document's end;
    // otherwise it runs once per source line.
    for (Rint64 k = 0; whole || k < lineCount; ++k) {
        // This row's bytes: the whole block, or source line k without its
        // line feed.
        const uint8_t *data = nullptr;
        Rint64 n = 0;
        if (whole) {
            // The block is read once and reused for every row.
            if (bytes.empty() && source->Size() > 0) {
                bytes.resize(size_t(source->Size()));
                source->ReadBytes(0, source->Size(), bytes.data());
            }
            data = bytes.data();
            n = Rint64(bytes.size());
        } else {
            Rint64 start = 0;
            int lf = 0;
            if (sourceLines.ReadLineBytes(k, &start, &n, &lineBuffer, &lineCapacity, &lf) != 0)
                n = 0;
            data = lineBuffer;
        }
        if (!rowsLeft) {
            // Past the document's last row: the line goes on a new line.
            if (doc->InsertBytes(doc->Size(), newLineLength, newLine, 0, RFile::UndoCompound) <=
                0) {
                break;
            }
            if (n > 0) {
                // The new line is padded with int(x / cell) - 1 fillers: x 40 and cell 8 give 4
                // blanks.
                const int blanks = int(x / cell) - 1;
                if (blanks > 0)
                    doc->InsertBytes(doc->Size(), fillerBytes * blanks,
                                     ColumnFillerRun(run, filler, blanks), 0, RFile::UndoCompound);
                if (doc->InsertBytes(doc->Size(), n, data, 0, RFile::UndoCompound) <= 0) {
                    break;
                }
                written += n;
                if (lastEnd)
                    *lastEnd = doc->Size();
            }
        } else {
            ColumnRowSpan span;
            // Width 0 finds the byte at column x and any padding the row needs.
            if (!ColumnTextRow(v, lineIndex.get(), doc, bomLength, line, wrap, x, 0, &span)) {
                break;
            }
            Rint64 at = span.position;
            const REditColumnTabs &t = span.tabs;
            // A row shorter than x is padded with shortColumns blanks first.
            if (t.shortColumns > 0) {
                doc->InsertBytes(at, fillerBytes * t.shortColumns,
                                 ColumnFillerRun(run, filler, t.shortColumns), 0,
                                 RFile::UndoCompound);
                at += fillerBytes * t.shortColumns;
            } else if (t.leftBefore > 0 && at >= charBytes) {
                // x inside a tab: blanks up to x, the block, blanks to the
                // tab's old end, so the text after it moves by the block.
                const int blanks = t.leftBefore + t.leftAfter;
                at -= charBytes;
                doc->DeleteBytes(at, charBytes, RFile::UndoCompound);
                doc->InsertBytes(at, fillerBytes * blanks, ColumnFillerRun(run, filler, blanks), 0,
                                 RFile::UndoCompound);
                at += fillerBytes * t.leftBefore;
            }
            if (n > 0) {
                if (doc->InsertBytes(at, n, data, 0, RFile::UndoCompound) <= 0) {
                    break;
                }
                written += n;
            }
            if (lastEnd)
                *lastEnd = at + n;
            // With whole, the loop stops after the band's last row.
            const bool atLast = line > lastLine || (line == lastLine && wrap >= lastWrap);
            if (whole && atLast)
                break;
            Rint64 nextLine = line;
            int nextWrap = wrap;
            // Past the document's last line, later source lines are appended as new lines instead.
            if (v->MoveRows(1, line, wrap, &nextLine, &nextWrap) != 0 ||
                nextLine >= lineIndex->GetLineCount())
                rowsLeft = false;
            line = nextLine;
            wrap = nextWrap;
            if (whole && !rowsLeft)
                break;
        }
        progress->Update(1);
        if (progress->IsCancelled())
            break;
    }
    // lineBuffer is filled by ReadLineBytes and freed here with delete[].
    delete[] lineBuffer;
    progress->End();
    // Committed as kind 39 only when something was written.
    if (written > 0)
        doc->CommitEdit(39);
    return written;
}

// Gathers the band's bytes row by row into clipboard as one block, with the document's line feed
// between text rows. Returns the bytes copied or a negative result.
Rint64 TFormEdit::CopyColumns(RFile *clipboard)
{
    REditOrvo *v = CurrentView();
    RFile *doc = GetFile();
    RPageHost *host = RPageHost::Get();
    if (!doc || !clipboard)
        return R_FAIL;
    // Cleared even when nothing ends up copied.
    clipboard->ClearBlocks();
    const bool text = v->textMode && lineIndex;
    const double x = GetColumnSelectionLeft();
    const double width = std::max(GetColumnSelectionWidth(), 0.0);
    const double cell = std::max(v->charWidth, 1.0);
    std::vector<uint8_t> out;
    Rint64 firstLine = 0, lastLine = 0;
    int firstWrap = 0, lastWrap = 0;
    if (v->IsColumnSelection() &&
        GetColumnBandRows(v, x, width, &firstLine, &firstWrap, &lastLine, &lastWrap)) {
        uint8_t newLine[8] = {};
        int newLineLength = 0;
        if (text)
            lineIndex->GetNewLineBytes(newLine, &newLineLength);
        const std::vector<uint8_t> filler = ColumnFiller(v);
        const Rint64 rows =
            text ? v->CountRows(firstLine, firstWrap, lastLine, lastWrap, INT64_MAX) + 1
                 : lastLine - firstLine + 1;
        RProgress *progress = RProgress::Begin(rows);
        host->ShowStatusMessage(QStringLiteral("Copying columns..."));
        const int bandColumns = ColumnsOf(width, cell);
        REditColumnIterator row;
        Rint64 p = 0, n = 0;
        // step is 10 on the first call and 12 after it, and the first row gets no line feed before
        // it.
        for (int step = 10; v->NextColumnSelectionRow(step, &row, &p, &n, x, width); step = 12) {
            if (text) {
                if (step != 10)
                    out.insert(out.end(), newLine, newLine + newLineLength);
                // A tab cut by the left edge becomes leftAfter blanks, at most the band's width in
                // columns.
                const int lead = std::min(row.tabs.leftAfter, bandColumns);
                if (row.tabs.leftBefore > 0)
                    for (int i = 0; i < lead; ++i)
                        out.insert(out.end(), filler.begin(), filler.end());
            } else {
                // Hex rows are cut at the document's end.
                n = std::min<Rint64>(n, doc->Size() - p);
            }
            if (n > 0) {
                const size_t at = out.size();
                out.resize(at + size_t(n));
                const Rint64 got = doc->ReadBytes(p, n, out.data() + at);
                // After a short read, only the bytes actually read are kept.
                out.resize(at + size_t(std::max<Rint64>(got, 0)));
            }
            progress->Update(1);
            if (progress->IsCancelled()) {
                progress->End();
                return R_CANCELLED;
            }
        }
        progress->End();
    }
    // Written with UndoNone, so the clipboard document keeps no undo step for it.
    if (!out.empty())
        clipboard->InsertBytes(0, Rint64(out.size()), out.data(), 0, RFile::UndoNone, true);
    else
        host->ShowStatusMessage(QStringLiteral("No bytes were copied to the clipboard."));
    return Rint64(out.size());
}
