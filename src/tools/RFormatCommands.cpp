/*
 * Implements the text-formatting commands of an edit page: indenting, tab and space conversion,
 * commenting, case change, trimming, and deleting, duplicating and moving lines. Most commands
 * build a FormatContext, which reads the page's document, view, tab settings, selection and caret
 * once, test FormatRefused, and then edit the document in UndoCompound steps that one CommitEdit
 * closes under the command's undo kind. Loops that edit line by line run from the last line up, so
 * an edit never moves the start of a line still to be read. FinishLineEdit is the shared ending:
 * it commits, restores selection and caret by the size change, and reports that change.
 */
#include "tools/RFormatCommands.h"

#include "base/RResult.h"
#include "base/text/RTextUtils.h"
#include "base/threads/RMessages.h"
#include "base/threads/RProgress.h"
#include "config/RFileInterface.h"
#include "document/RCharSet.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "editor/REditDecoder.h"
#include "editor/REditOrvo.h"
#include "page/TFormEdit.h"

#include <QChar>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Undo kinds of the commands (names as the undo menu shows them).
enum FormatUndoKind {
    kFormatKindDelete = 1,
    kFormatKindInsertTab = 29,
    kFormatKindOverwriteTab = 30,
    kFormatKindIndent = 31,
    kFormatKindUnindentInsert = 32,
    kFormatKindUnindentDelete = 33,
    kFormatKindComment = 45,
    kFormatKindUncomment = 46,
    kFormatKindTrim = 47,
    kFormatKindCase = 49,
    kFormatKindTabify = 50,
    kFormatKindUntabify = 51,
    kFormatKindBlankLines = 52,
    kFormatKindDuplicate = 55,
    kFormatKindMoveUp = 56,
    kFormatKindMoveDown = 57,
};

// Longer ranges are copied through a temporary document, not memory.
constexpr Rint64 kFormatMemoryCopy = 4095;

// What a command reads from the page when it starts, and a line buffer
// reused from line to line.
struct FormatContext
{
    TFormEdit *page = nullptr;
    RFile *doc = nullptr;
    REditOrvo *view = nullptr;
    int tab = 4;
    int indent = 4;
    bool insertSpaces = true;
    Rint64 selStart = 0;
    Rint64 selLength = 0;
    Rint64 caret = 0;
    // Set in the constructor to the view's char set and the page's endianness; used to walk
    // characters for the column arithmetic.
    REditDecoder decoder;
    // The line buffer belongs to the context: GetLineData gets buffer and capacity by address so
    // it can grow them, and the destructor frees the buffer. Copying is deleted so two contexts
    // never free the same buffer. Each ReadLine overwrites what the previous one left there.
    uchar *buffer = nullptr;
    int capacity = 0;

    // All fields are read here, once; the command's own edits do not update them, so the commands
    // compute caret and selection shifts from these stored values.
    explicit FormatContext(TFormEdit *p) : page(p)
    {
        doc = p->GetFile();
        view = p->CurrentView();
        if (const RFileInterface *fi = p->GetInterface()) {
            // A size of 0 would divide by zero in the column arithmetic.
            tab = std::max(1, int(fi->tabSize));
            indent = std::max(1, int(fi->indentSize));
            insertSpaces = fi->insertSpaces != 0;
        }
        selStart = p->GetSelectionStart();
        // A negative selection size is taken as 0, so HasSelection and the range arithmetic never
        // see it.
        selLength = std::max<Rint64>(0, p->GetSelectionSize());
        caret = p->GetCursorPosition();
        decoder.SetCharSet(view ? view->charSet : nullptr, p->GetEndian());
    }
    ~FormatContext() { delete[] buffer; }
    FormatContext(const FormatContext &) = delete;
    FormatContext &operator=(const FormatContext &) = delete;

    bool HasSelection() const { return selLength > 0; }
    // Callers treat a negative line number as a position that could not be placed.
    Rint64 LineOf(Rint64 position) { return page->GetLineOfAddress(position).first; }
    // The line without its line feed; false when it cannot be read.
    bool ReadLine(Rint64 line, Rint64 *start, int *length, int *lf)
    {
        int feed = 0;
        // Any nonzero result from the page counts as failure; lf is filled only when asked for.
        if (page->GetLineData(line, start, length, &buffer, &capacity, &feed) != 0)
            return false;
        if (lf)
            *lf = feed;
        return true;
    }
    // The selected lines, or the caret's line / every line without one.
    void LineRange(bool allWithoutSelection, Rint64 *first, Rint64 *last)
    {
        if (HasSelection()) {
            *first = LineOf(selStart);
            *last = LineOf(selStart + selLength - 1);
        } else if (allWithoutSelection) {
            *first = 0;
            *last = page->GetLineCount() - 1;
        } else {
            *first = *last = LineOf(caret);
        }
    }
    QByteArray Encode(const QString &text)
    {
        QByteArray out;
        // Each QChar is encoded alone; if any cannot be encoded the whole result is empty, which
        // callers treat as nothing to insert.
        for (QChar c : text) {
            uint8_t bytes[16];
            int n = 0;
            if (!view || !view->EncodeCharacter(c, bytes, &n))
                return QByteArray();
            out.append(reinterpret_cast<const char *>(bytes), n);
        }
        return out;
    }
    // Visual column of a byte offset in a line.
    int ColumnAt(const uchar *bytes, int offset)
    {
        int col = 0;
        decoder.ForEachChar(bytes, offset, [&](const REditChar &c) {
            // A tab moves to the next multiple of tab: with tab 4, column 5 becomes 8 and column 8
            // becomes 12; any other character adds one column.
            col = c.Code() == u'\t' ? (col / tab + 1) * tab : col + 1;
            return true;
        });
        return col;
    }
    // Selects whole lines first..last (the last with its line feed).
    Rint64 SelectWholeLines(Rint64 first, Rint64 last, bool caretAtEnd)
    {
        // GetLineLength includes the line feed, so end lies after the last line's feed and the
        // selection covers whole lines.
        const Rint64 start = page->GetLineStart(first);
        int lf = 0;
        const Rint64 end = page->GetLineStart(last) + page->GetLineLength(last, &lf);
        // The caret is placed after the selection is set, at its end or start as asked; the
        // returned value is the selected length.
        page->SetSelection(start, std::max<Rint64>(0, end - start), 0);
        page->MoveCaretWithHistory(caretAtEnd ? end : start, RCaretScroll::Centre);
        return end - start;
    }
};

bool FormatRefused(RFile *doc, int sizeCheck)
{
    // sizeCheck: 1 insertion, 2 deletion, 0 none.
    if (!doc || doc->IsEditBlocked(0))
        return true;
    if (sizeCheck == 1 && !doc->CanInsertBytes(0))
        return true;
    if (sizeCheck == 2 && !doc->CanDeleteBytes(0))
        return true;
    return false;
}

void ReportSize(const char *name, Rint64 size, Rint64 lines)
{
    const QString label = QString::fromLatin1(name);
    ShowStatusMessage(RFile::FormatSizeText(&label, size, lines));
}

// Bytes of [start, start + length) of source inserted at `at` of target as
// part of the open step; through memory when short, else through a
// temporary document.
Rint64 CopyBytesTo(RFile *source, Rint64 start, Rint64 length, RFile *target, Rint64 at)
{
    // Ranges up to kFormatMemoryCopy bytes go through a vector; it holds at least one byte so
    // data() has storage even for length 0.
    if (length <= kFormatMemoryCopy) {
        std::vector<uint8_t> bytes(size_t(std::max<Rint64>(length, 1)));
        if (source->ReadBytes(start, length, bytes.data()) != length)
            return -1;
        return target->InsertBytes(at, length, bytes.data(), 0, RFile::UndoCompound);
    }
    // Longer ranges are copied into a temporary document and inserted as a file; -1 is returned
    // when the copy falls short.
    std::unique_ptr<RFile> temp(NewFileObject(RFile::KindTemporary, 0));
    if (!temp || source->CopyRangeTo(start, length, temp.get()) != length)
        return -1;
    // The count inserted is returned, and callers compare it with length to detect failure.
    const Rint64 n = target->InsertFile(at, length, temp.get(), RFile::UndoCompound);
    if (temp->IsReferencedByOtherFiles())
        temp.release(); // the inserted blocks still read from it
    return n;
}

QByteArray NewLineBytes(FormatContext &c)
{
    uint8_t bytes[16];
    int n = 0;
    // Without a view, or when the view cannot encode it, a single 0x0A byte is used as the line
    // feed.
    if (!c.view || !c.view->EncodeCharacter(QChar(u'\n'), bytes, &n) || n <= 0)
        return QByteArray("\n");
    return QByteArray(reinterpret_cast<const char *>(bytes), n);
}

// Block size of Change Case's reads and writes.
constexpr Rint64 kFormatCaseBlock = Rint64(1) << 20;

// Converts the leading ASCII bytes of a block in place; returns where the
// first byte from 128 up stands (n when there is none).
Rint64 CaseAsciiRun(uint8_t *bytes, Rint64 n, int mode, bool *inWord, Rint64 *modified)
{
    Rint64 i = 0, changed = 0;
    if (mode == 0 || mode == 1) {
        // Modes 0 and 1 flip only letters of one case: mode 0 the range from 'a', mode 1 the range
        // from 'A'.
        const uint8_t low = mode == 0 ? 'a' : 'A';
        for (; i < n; ++i) {
            const uint8_t b = bytes[i];
            if (b >= 0x80)
                break;
            // The unsigned subtraction wraps bytes below low to large values, so a single compare
            // tests the 26-letter range: in mode 0 'Q' (0x51) minus 'a' (0x61) wraps to 0xF0 and
            // is left alone.
            if (uint8_t(b - low) < 26) {
                // Flipping bit 0x20 switches an ASCII letter's case: 'q' (0x71) becomes 'Q'
                // (0x51).
                bytes[i] = b ^ 0x20;
                ++changed;
            }
        }
    } else if (mode == 2) {
        // Mode 2 upper-cases the first letter of a word and lower-cases the rest. An apostrophe
        // keeps the word going, so "don't" stays one word, while any other non-letter ends it. The
        // word state is written back so the next block continues it.
        bool word = *inWord;
        for (; i < n; ++i) {
            const uint8_t b = bytes[i];
            if (b >= 0x80)
                break;
            const bool lower = b >= 'a' && b <= 'z';
            const bool upper = b >= 'A' && b <= 'Z';
            if ((lower && !word) || (upper && word)) {
                bytes[i] = b ^ 0x20;
                ++changed;
            }
            if (lower || upper)
                word = true;
            else if (b != '\'')
                word = false;
        }
        *inWord = word;
    } else {
        // Any other mode changes nothing but still returns the length of the ASCII run.
        while (i < n && bytes[i] < 0x80)
            ++i;
    }
    *modified += changed;
    // The first byte from 0x80 up is where the caller's decoder has to take over.
    return i;
}

} // namespace

// ---- indentation

QByteArray MakeIndentText(TFormEdit *page, int forLines, Rint64 position, int width, int columns)
{
    FormatContext c(page);
    QString unit;
    if (!forLines) {
        // Spaces up to the next indent stop are used only with fixed-pitch digits and either
        // insertSpaces set or an indent size that differs from the tab size; otherwise the Tab key
        // writes a tab.
        const bool fixed = c.view && c.view->fixedPitchDigits;
        if (fixed && (c.insertSpaces || c.indent != c.tab)) {
            const Rint64 line = c.LineOf(position);
            Rint64 start = 0;
            int length = 0;
            if (line < 0 || !c.ReadLine(line, &start, &length, nullptr))
                return QByteArray();
            // The offset is clamped into the line, so a position past the text counts from the
            // line's end.
            const int offset = int(std::clamp<Rint64>(position - start, 0, length));
            const int column = c.ColumnAt(c.buffer, offset);
            // The spaces reach the next indent stop: with indent 4 and the caret at column 6, 4 -
            // 6 % 4 gives 2 spaces, ending at column 8.
            unit.fill(QLatin1Char(' '), c.indent - column % c.indent);
        } else {
            unit = QStringLiteral("\t");
        }
    } else {
        columns = std::max(columns, 0);
        // A tab is used only when tabs are wanted, the step equals the tab size and width sits on
        // a tab stop: tab 4, width 8, columns 4 gives a tab, while width 6 gives four spaces. The
        // columns == tab test comes first and tab is at least 1, so the modulo never divides by
        // zero.
        if (!c.insertSpaces && columns == c.tab && width % columns == 0)
            unit = QStringLiteral("\t");
        else
            unit.fill(QLatin1Char(' '), columns);
    }
    // An empty result means the view could not encode the unit.
    return c.Encode(unit);
}

int IndentLines(TFormEdit *page, int unindent, int tabKey)
{
    if (!page)
        return -1;
    FormatContext c(page);
    if (FormatRefused(c.doc, 1))
        return -1;
    RFile *doc = c.doc;

    // The Tab key inside one line writes one unit at the caret.
    if (tabKey && !unindent &&
        (!c.HasSelection() || c.LineOf(c.selStart) == c.LineOf(c.selStart + c.selLength))) {
        // This path is taken for the Tab key with no selection, or with a selection whose start
        // and end (selStart + selLength) lie on one line. A selection ending exactly at the next
        // line's start therefore takes the line-indent path. A selection is written over from its
        // start through WriteBytesAtCursor.
        const Rint64 at = c.HasSelection() ? c.selStart : c.caret;
        const QByteArray unit = MakeIndentText(page, 0, at, 0, 0);
        // The command still reports 1 when no unit could be built.
        if (unit.isEmpty())
            return 1;
        // The page writes the unit at the cursor and picks the insert or overwrite undo kind
        // itself.
        page->WriteBytesAtCursor(reinterpret_cast<const uchar *>(unit.constData()), unit.size(),
                                 kFormatKindInsertTab, kFormatKindOverwriteTab);
        return 1;
    }

    Rint64 first = 0, last = 0;
    // Only the selected lines, or the caret's line, are indented; the whole document is never
    // taken here.
    c.LineRange(false, &first, &last);
    int kind = 0;
    Rint64 caretShift = 0;
    // Working from the last line up keeps the starts of the lines still to be read where they
    // were.
    for (Rint64 line = last; line >= first; --line) {
        Rint64 start = 0;
        int length = 0;
        if (!c.ReadLine(line, &start, &length, nullptr))
            continue;
        int width = 0, prefix = 0;
        // width is the indentation's width in columns and prefix its length in bytes; they decide
        // where the unit goes and how far an unindent reaches.
        c.view->MeasureIndent(c.buffer, length, &width, &prefix, c.tab);
        if (!unindent) {
            // Indenting inserts one unit right after the existing indentation, with width passed
            // so a tab is chosen only on a tab stop.
            const QByteArray unit = MakeIndentText(page, 1, start, width, c.indent);
            if (unit.isEmpty() ||
                doc->InsertBytes(start + prefix, unit.size(), unit.constData(), 0,
                                 RFile::UndoCompound) != unit.size())
                continue;
            kind = kFormatKindIndent;
            continue;
        }
        // Lines with no indentation are left untouched when unindenting.
        if (width == 0)
            continue;
        // The target is one indent step to the left, never below 0: width 10 with indent 4 gives
        // 6.
        const int target = std::max(0, width - c.indent);
        // Character ends and the column after each, within the indentation.
        std::vector<std::pair<int, int>> ends{{0, 0}};
        int col = 0;
        c.decoder.ForEachChar(c.buffer, prefix, [&](const REditChar &ch) {
            col = ch.Code() == u'\t' ? (col / c.tab + 1) * c.tab : col + 1;
            ends.push_back({ch.end, col});
            return true;
        });
        // The last character end whose column does not pass the target is kept. With "\t\t  ", tab
        // and indent 4, width is 10 and target 6; ends are (0,0) (1,4) (2,8) (3,9) (4,10), so keep
        // lands on (1,4). Three bytes are deleted, then two columns of spaces are inserted, giving
        // "\t  " at width 6.
        size_t keep = ends.size() - 1;
        while (keep > 0 && ends[keep].second > target)
            --keep;
        const int keptBytes = ends[keep].first;
        const int keptWidth = ends[keep].second;
        const Rint64 editAt = start + keptBytes;
        if (prefix > keptBytes &&
            doc->DeleteBytes(editAt, prefix - keptBytes, RFile::UndoCompound) > 0) {
            kind = kFormatKindUnindentDelete;
            // Only bytes deleted before the caret move it, and never by more than the caret's
            // distance from the edit.
            if (c.caret > editAt)
                caretShift -= std::min<Rint64>(prefix - keptBytes, c.caret - editAt);
        }
        if (keptWidth < target) {
            const QByteArray unit = MakeIndentText(page, 1, start, keptWidth, target - keptWidth);
            if (!unit.isEmpty() && doc->InsertBytes(editAt, unit.size(), unit.constData(), 0,
                                                    RFile::UndoCompound) == unit.size()) {
                kind = kFormatKindUnindentInsert;
                if (c.caret > editAt)
                    caretShift += unit.size();
            }
        }
    }
    // All the lines' edits become one undo step, committed only when something changed.
    if (kind)
        doc->CommitEdit(kind);
    if (c.HasSelection()) {
        // With a selection, the touched lines are reselected whole with the caret at the end;
        // without one, the stored caret is moved by the summed shift.
        c.SelectWholeLines(first, last, true);
    } else if (kind) {
        page->SetSelection(c.caret + caretShift, 0, 0);
        page->MoveCaretWithHistory(std::max<Rint64>(0, c.caret + caretShift), RCaretScroll::Centre);
    }
    return 1;
}

// ---- tabs and spaces

int TabifyLines(TFormEdit *page, int direction)
{
    if (!page)
        return -1;
    FormatContext c(page);
    // A nonzero direction converts spaces to tabs, which shrinks lines and so needs deletion; zero
    // converts tabs to spaces and needs insertion.
    const bool toTabs = direction != 0;
    if (FormatRefused(c.doc, toTabs ? 2 : 1))
        return -1;
    Rint64 first = 0, last = 0;
    // Without a selection every line of the document is converted.
    c.LineRange(true, &first, &last);
    RProgress *progress = RProgress::Begin(last - first + 1);
    uint8_t spaceBytes[16];
    int spaceLength = 1;
    // The byte length of an encoded space sizes the output room below; it stays 1 unless the view
    // sets it.
    c.view->EncodeCharacter(QChar(u' '), spaceBytes, &spaceLength);
    std::vector<uint8_t> out;
    Rint64 count = 0;
    bool changed = false;
    for (Rint64 line = last; line >= first; --line) {
        Rint64 start = 0;
        int length = 0;
        if (c.ReadLine(line, &start, &length, nullptr) && length > 0) {
            // Room by the line's tabs: each grows into at most tab spaces.
            Rint64 tabs = 0;
            c.decoder.ForEachChar(c.buffer, length, [&](const REditChar &ch) {
                tabs += ch.Code() == u'\t';
                return true;
            });
            // Tabs to spaces may turn each tab into up to tab spaces of spaceLength bytes: length
            // 10 with 2 tabs, tab 4 and one-byte spaces gives 10 + 8 + 16 = 34. Spaces to tabs
            // gets the line length plus 16.
            const Rint64 room = length + (toTabs ? 0 : tabs * c.tab * std::max(1, spaceLength)) + 16;
            // Lines whose room exceeds INT32_MAX are skipped, since the conversion takes int
            // sizes.
            if (room <= INT32_MAX) {
                out.resize(size_t(room));
                int outLength = 0;
                const int n = c.view->ConvertTabsAndSpaces(toTabs ? 1 : 0, c.buffer, length,
                                                           out.data(), int(room), &outLength, c.tab);
                // A line is replaced, deleted then rewritten, only when the conversion reports a
                // count above 0; that count adds to the status total.
                if (n > 0 && c.doc->DeleteBytes(start, length, RFile::UndoCompound) == length) {
                    c.doc->InsertBytes(start, outLength, out.data(), 0, RFile::UndoCompound);
                    count += n;
                    changed = true;
                }
            }
        }
        // On cancel the lines already converted, the lower ones, are kept and still committed.
        progress->Update(1);
        if (progress->IsCancelled())
            break;
    }
    progress->End();
    if (changed)
        c.doc->CommitEdit(toTabs ? kFormatKindTabify : kFormatKindUntabify);
    // The reselected lines keep the caret at the end unless it stood at the selection's start.
    if (c.HasSelection())
        c.SelectWholeLines(first, last, c.caret != c.selStart);
    if (count > 0)
        ShowStatusMessage(QStringLiteral("Converted %1 %2.")
                              .arg(count)
                              .arg(toTabs ? QStringLiteral("spaces to tabs")
                                          : QStringLiteral("tabs to spaces")));
    else
        ShowStatusMessage(toTabs ? QStringLiteral("No spaces were converted to tabs.")
                                 : QStringLiteral("No tabs were converted to spaces."));
    // The command returns 0 whether or not anything was converted; the status text tells the
    // difference.
    return 0;
}

// ---- comments

int CommentLines(TFormEdit *page, int direction)
{
    if (!page)
        return -1;
    FormatContext c(page);
    // A nonzero direction adds comments and needs insertion; zero removes them and needs deletion.
    if (FormatRefused(c.doc, direction ? 1 : 2))
        return -1;
    RFile *doc = c.doc;
    QString lineText, blockStartText, blockEndText;
    // The markers come from the page as text and are encoded for the view; a marker that cannot be
    // encoded counts as absent.
    page->GetCommentMarkers(&lineText, &blockStartText, &blockEndText);
    const QByteArray lineMark = c.Encode(lineText);
    const QByteArray blockStart = c.Encode(blockStartText);
    const QByteArray blockEnd = c.Encode(blockEndText);
    // The block form needs both markers.
    const bool hasBlock = !blockStart.isEmpty() && !blockEnd.isEmpty();

    Rint64 first = 0, last = 0;
    c.LineRange(false, &first, &last);
    // The range is twice the line count because the line form reads every line twice, once to
    // measure and once to insert.
    RProgress *progress = RProgress::Begin(2 * (last - first + 1));
    int kind = 0;
    Rint64 sizeChange = 0;

    // The block range: the selection, or the caret line's text.
    auto blockRange = [&](Rint64 *rangeStart, Rint64 *rangeEnd) {
        if (c.HasSelection()) {
            *rangeStart = c.selStart;
            *rangeEnd = c.selStart + c.selLength;
            return true;
        }
        const Rint64 line = c.LineOf(c.caret);
        Rint64 start = 0;
        int length = 0;
        if (line < 0 || !c.ReadLine(line, &start, &length, nullptr))
            return false;
        *rangeStart = start;
        *rangeEnd = start + length;
        return true;
    };

    if (direction) {
        // The line form is used when there is a line marker. With a selection it is used only if
        // the selection starts inside the first line's indentation; a selection starting within
        // the text takes the block form.
        bool lineForm = !lineMark.isEmpty();
        if (lineForm && c.HasSelection()) {
            Rint64 start = 0;
            int length = 0, width = 0, prefix = 0;
            if (c.ReadLine(first, &start, &length, nullptr)) {
                c.view->MeasureIndent(c.buffer, length, &width, &prefix, c.tab);
                lineForm = c.selStart - start <= prefix;
            }
        }
        if (lineForm) {
            // The smallest indentation among lines that hold text; blank lines are ignored, and
            // with no text at all it stays -1 and becomes 0.
            int smallest = -1;
            for (Rint64 line = last; line >= first; --line) {
                Rint64 start = 0;
                int length = 0, width = 0, prefix = 0, text = 0;
                if (c.ReadLine(line, &start, &length, nullptr)) {
                    c.view->MeasureIndent(c.buffer, length, &width, &prefix, c.tab, &text);
                    if (text && (smallest < 0 || width < smallest))
                        smallest = width;
                }
                progress->Update(1);
                if (progress->IsCancelled()) {
                    progress->End();
                    // A cancel during measuring returns before any byte has been changed.
                    return R_CANCELLED;
                }
            }
            smallest = std::max(smallest, 0);
            for (Rint64 line = last; line >= first; --line) {
                Rint64 start = 0;
                int length = 0;
                if (c.ReadLine(line, &start, &length, nullptr)) {
                    // The marker goes in at the same column on every line, so the markers line up;
                    // a line for which ColumnToOffset gives a negative offset is skipped.
                    const int at = c.view->ColumnToOffset(c.buffer, length, smallest, c.tab);
                    if (at >= 0 && doc->InsertBytes(start + at, lineMark.size(), lineMark.constData(),
                                                    0, RFile::UndoCompound) == lineMark.size()) {
                        kind = kFormatKindComment;
                        sizeChange += lineMark.size();
                    }
                }
                progress->Update(1);
                // A cancel here keeps the lines marked so far, and they are still committed below.
                if (progress->IsCancelled())
                    break;
            }
        } else if (!hasBlock) {
            progress->End();
            ShowStatusWarning(QStringLiteral("Could not determine comment characters to insert "
                                             "from the current syntax highlighting."));
            return -1;
        } else {
            Rint64 rangeStart = 0, rangeEnd = 0;
            if (blockRange(&rangeStart, &rangeEnd)) {
                // The end marker is inserted first, so rangeStart still points at the right place;
                // inserting the start first would shift rangeEnd.
                doc->InsertBytes(rangeEnd, blockEnd.size(), blockEnd.constData(), 0,
                                 RFile::UndoCompound);
                doc->InsertBytes(rangeStart, blockStart.size(), blockStart.constData(), 0,
                                 RFile::UndoCompound);
                kind = kFormatKindComment;
                sizeChange = blockStart.size() + blockEnd.size();
            }
        }
    } else {
        // Removing the line form deletes the marker only where it follows the indentation
        // directly; other lines are left alone.
        if (!lineMark.isEmpty()) {
            for (Rint64 line = last; line >= first; --line) {
                Rint64 start = 0;
                int length = 0, width = 0, prefix = 0;
                if (c.ReadLine(line, &start, &length, nullptr)) {
                    c.view->MeasureIndent(c.buffer, length, &width, &prefix, c.tab);
                    // The length check comes first, so the byte compare stays inside the line.
                    if (prefix + lineMark.size() <= length &&
                        std::equal(lineMark.begin(), lineMark.end(),
                                   reinterpret_cast<const char *>(c.buffer) + prefix) &&
                        doc->DeleteBytes(start + prefix, lineMark.size(), RFile::UndoCompound) > 0) {
                        kind = kFormatKindUncomment;
                        sizeChange -= lineMark.size();
                    }
                }
                progress->Update(1);
            }
        }
        Rint64 rangeStart = 0, rangeEnd = 0;
        // The block form is tried only when no line marker was removed.
        if (!kind && hasBlock && blockRange(&rangeStart, &rangeEnd)) {
            // low lets a start marker that ends exactly at the range's start count: a 2-byte
            // marker with rangeStart 100 gives low 98.
            const Rint64 low = rangeStart - blockStart.size();
            Rint64 foundStart = -1, foundEnd = -1;
            const Rint64 from = c.LineOf(std::max<Rint64>(0, low));
            const Rint64 to = c.LineOf(rangeEnd);
            // The search covers the lines from the one holding low to the one holding rangeEnd.
            for (Rint64 line = std::max<Rint64>(from, 0); line <= to; ++line) {
                Rint64 start = 0;
                int length = 0;
                if (!c.ReadLine(line, &start, &length, nullptr))
                    continue;
                // The first start marker found within low..rangeEnd is kept; once set, later lines
                // no longer search for one.
                for (int at = 0; foundStart < 0 && at < length;) {
                    const int hit = FindBytes(c.buffer, length, blockStart.constData(),
                                              blockStart.size(), at);
                    if (hit < 0)
                        break;
                    if (start + hit >= low && start + hit <= rangeEnd)
                        foundStart = start + hit;
                    at = hit + 1;
                }
                // In each line the first end marker within the window is taken, and a later line's
                // hit replaces an earlier one.
                for (int at = 0; at < length;) {
                    const int hit =
                        FindBytes(c.buffer, length, blockEnd.constData(), blockEnd.size(), at);
                    if (hit < 0)
                        break;
                    if (start + hit >= low && start + hit <= rangeEnd) {
                        foundEnd = start + hit;
                        break;
                    }
                    at = hit + 1;
                }
            }
            // The end marker has to lie past the whole start marker: a start at 98 of size 2 needs
            // an end at 100 or later.
            if (foundStart >= 0 && foundEnd >= foundStart + blockStart.size()) {
                // The end marker is deleted first, so foundStart is still valid for the second
                // deletion.
                doc->DeleteBytes(foundEnd, blockEnd.size(), RFile::UndoCompound);
                doc->DeleteBytes(foundStart, blockStart.size(), RFile::UndoCompound);
                kind = kFormatKindUncomment;
                sizeChange = -(blockStart.size() + blockEnd.size());
            }
        }
        if (!kind) {
            progress->End();
            ShowStatusWarning(QStringLiteral("No comments could be found to delete."));
            // Nothing found is reported with a warning but still returns 0.
            return 0;
        }
    }
    progress->End();
    // FinishLineEdit commits the step and adjusts selection and caret by sizeChange.
    FinishLineEdit(page, kind, sizeChange, 0, c.selStart, c.selLength, c.caret);
    return 0;
}

// ---- the common ending

void FinishLineEdit(TFormEdit *page, int kind, Rint64 sizeChange, Rint64 lineCount,
                    Rint64 selectionStart, Rint64 selectionLength, Rint64 caret)
{
    // A kind of 0 commits nothing; a sizeChange of 0 leaves selection and caret as they are and
    // reports nothing.
    RFile *doc = page->GetFile();
    if (kind && doc)
        doc->CommitEdit(kind);
    if (sizeChange == 0)
        return;
    if (selectionLength > 0) {
        // The selection keeps its start and grows or shrinks by the change: a 10-byte selection
        // that gains two 2-byte markers becomes 14 bytes.
        page->SetSelection(selectionStart, std::max<Rint64>(0, selectionLength + sizeChange), 0);
        // The caret moves with the change only when it stood after the selection's start.
        if (caret > selectionStart)
            page->MoveCaretWithHistory(std::max<Rint64>(0, caret + sizeChange),
                                       RCaretScroll::Centre);
    } else {
        // Without a selection the caret is clamped to the file size, since a deletion may have
        // shortened the file.
        page->SetSelection(std::min(caret, page->GetFileSize()), 0, 0);
        page->MoveCaretWithHistory(std::min(caret, page->GetFileSize()), RCaretScroll::Centre);
    }
    // lineCount appears in the report beside the byte count.
    ReportSize(sizeChange > 0 ? "Inserted" : "Deleted", std::abs(sizeChange), lineCount);
}

// ---- case

int ChangeCase(TFormEdit *page, int mode)
{
    if (!page)
        return -1;
    FormatContext c(page);
    // Only the edit block is tested; no insertion or deletion check is made here.
    if (!c.doc || c.doc->IsEditBlocked(0))
        return -1;
    if (!c.HasSelection()) {
        ShowStatusWarning(QStringLiteral("Please make a selection before running this command."));
        return -1;
    }
    ShowStatusMessage(QStringLiteral("Changing case..."));
    RCharSet *set = c.view ? c.view->charSet : nullptr;
    // The char set's slot follows the page's endianness: 1 for a nonzero endian.
    const int slot = page->GetEndian() ? 1 : 0;
    // The character width is the decoding step in bytes, at least 1.
    const int unit = std::max(1, page->GetCharWidth());
    // The converted selection is built in a temporary document and then replaces the selection in
    // one step.
    std::unique_ptr<RFile> temp(NewFileObject(RFile::KindTemporary, 0));
    if (!temp)
        return -1;
    // Single-byte sets over ASCII, and UTF-8 (multi-byte sets may use
    // ASCII bytes inside their characters).
    const bool asciiFast =
        unit == 1 &&
        (!set || (set->unitSize == 1 && !set->usesTable &&
                  set->lineFeedClass != RCharSetRecord::LineFeedEbcdic &&
                  (set->fixedWidth || set->encoding == QLatin1String("UTF-8"))));
    RProgress *progress = RProgress::Begin(c.selLength);
    // The decoder state lives across blocks, so a character split between two blocks still
    // decodes.
    QTextCodec::ConverterState decodeState;
    REditDecoder::ResetState(&decodeState);
    QTextCodec::ConverterState encodeState;
    // IgnoreHeader keeps the encoder from adding a byte-order mark to each re-encoded character.
    encodeState.flags = QTextCodec::IgnoreHeader;
    // Both buffers live for the whole run: large blocks keep the per-block
    // costs (reads, progress, temporary-document writes) small.
    std::vector<uint8_t> in(static_cast<size_t>(kFormatCaseBlock));
    QByteArray outBlock;
    // Room for twice a block, since re-encoded characters can take more bytes than the originals.
    outBlock.reserve(int(2 * kFormatCaseBlock));
    QByteArray pending;
    Rint64 modified = 0, written = 0;
    bool inWord = false;
    for (Rint64 done = 0; done < c.selLength;) {
        const Rint64 n = std::min<Rint64>(Rint64(in.size()), c.selLength - done);
        if (c.doc->ReadBytes(c.selStart + done, n, in.data()) != n) {
            progress->End();
            return -1;
        }
        // ASCII runs are converted where they were read; the decoder takes
        // over from the first other byte of the block.
        Rint64 i = 0;
        // The in-place ASCII run is used only when no partial character is carried over from the
        // previous block.
        if (asciiFast && pending.isEmpty())
            i = CaseAsciiRun(in.data(), n, mode, &inWord, &modified);
        // A block that was ASCII from end to end is written straight from in, without being copied
        // into outBlock.
        const bool allAscii = i == n;
        outBlock.clear();
        // Otherwise the converted ASCII prefix is copied out and the rest of the block is walked
        // unit by unit.
        if (!allAscii)
            outBlock.append(reinterpret_cast<const char *>(in.data()), qsizetype(i));
        for (; i < n; i += unit) {
            // ASCII bytes of an ASCII-based 8-bit or UTF-8 set between
            // characters: no decoder needed.
            if (asciiFast && pending.isEmpty() && in[size_t(i)] < 0x80) {
                // These ASCII bytes follow the same three modes as CaseAsciiRun, one byte at a
                // time.
                const uint8_t b = in[size_t(i)];
                const bool lower = b >= 'a' && b <= 'z';
                const bool upper = b >= 'A' && b <= 'Z';
                uint8_t to = b;
                if (mode == 0 && lower)
                    to = uint8_t(b - 32);
                else if (mode == 1 && upper)
                    to = uint8_t(b + 32);
                else if (mode == 2) {
                    if (lower && !inWord)
                        to = uint8_t(b - 32);
                    else if (upper && inWord)
                        to = uint8_t(b + 32);
                    if (lower || upper)
                        inWord = true;
                    else if (b != '\'')
                        inWord = false;
                }
                modified += to != b;
                outBlock.append(char(to));
                continue;
            }
            const int take = int(std::min<Rint64>(unit, n - i));
            pending.append(reinterpret_cast<const char *>(in.data() + i), take);
            if (take < unit)
                continue;
            char16_t units[2] = {0, 0};
            // The unit's bytes are collected in pending first; the decoder yields one or two
            // UTF-16 units, or nothing while a character is incomplete.
            const int got = c.decoder.DecodeUnit(in.data() + i, units, &decodeState);
            if (got <= 0)
                continue; // an incomplete character stays pending
            // A surrogate pair is joined into one code point before the case tests.
            const char32_t code = got == 2 ? QChar::surrogateToUcs4(units[0], units[1]) : units[0];
            // ASCII letters are tested by range, other characters by their Unicode category.
            const bool lower = (code >= u'a' && code <= u'z') ||
                               (code >= 128 && QChar::category(code) == QChar::Letter_Lowercase);
            const bool upper = (code >= u'A' && code <= u'Z') ||
                               (code >= 128 && QChar::category(code) == QChar::Letter_Uppercase);
            char32_t to = code;
            if (mode == 0 && lower)
                to = QChar::toUpper(code);
            else if (mode == 1 && upper)
                to = QChar::toLower(code);
            else if (mode == 2) {
                if (lower && !inWord)
                    to = QChar::toUpper(code);
                else if (upper && inWord)
                    to = QChar::toLower(code);
                if (lower || upper)
                    inWord = true;
                else if (code != u'\'')
                    inWord = false;
            }
            // Only changed characters are re-encoded; for the others the bytes in pending are
            // written out unchanged.
            if (to != code) {
                QChar chars[2];
                int count = 1;
                if (QChar::requiresSurrogates(to)) {
                    chars[0] = QChar(QChar::highSurrogate(to));
                    chars[1] = QChar(QChar::lowSurrogate(to));
                    count = 2;
                } else {
                    chars[0] = QChar(char16_t(to));
                }
                QByteArray encoded;
                // With no char set only code points below 256 are written, as one byte each.
                if (set)
                    encoded = set->FromUnicode(slot, chars, count, &encodeState);
                else if (to < 256)
                    encoded = QByteArray(1, char(to));
                // If the new character cannot be encoded, the original bytes stay.
                if (!encoded.isEmpty()) {
                    pending = encoded;
                    // A re-encoded character adds its encoded byte count to modified, while an
                    // ASCII change adds 1.
                    modified += encoded.size();
                }
            }
            outBlock.append(pending);
            pending.clear();
        }
        // Progress advances by bytes read.
        progress->Update(n);
        if (progress->IsCancelled()) {
            progress->End();
            // A cancel returns before the document is touched; the temporary document is freed
            // with its unique_ptr.
            return R_CANCELLED;
        }
        const char *blockBytes =
            allAscii ? reinterpret_cast<const char *>(in.data()) : outBlock.constData();
        const Rint64 blockLength = allAscii ? n : Rint64(outBlock.size());
        // The temporary document is written without undo; only the final replacement enters the
        // page's history.
        if (blockLength > 0 && temp->InsertBytes(written, blockLength, blockBytes, 0,
                                                 RFile::UndoNone) != blockLength) {
            progress->End();
            return -1;
        }
        written += blockLength;
        done += n;
    }
    // Bytes of an unfinished character at the end stay as they were.
    if (!pending.isEmpty()) {
        temp->InsertBytes(written, pending.size(), pending.constData(), 0, RFile::UndoNone);
        written += pending.size();
    }
    progress->End();
    if (modified == 0) {
        ShowStatusMessage(QStringLiteral("No characters modified."));
        return 0;
    }
    ReportSize("Modified", modified, 0);
    // The unique_ptr gives up the temporary document, which ReplaceConvertedBytes puts in place of
    // the selection under the case kind.
    if (page->ReplaceConvertedBytes(temp.release(), c.selStart, c.selLength, kFormatKindCase, 0) !=
        0)
        return -1;
    // The new selection covers the written length, which can differ from the old one when encoded
    // sizes changed.
    page->SetSelection(c.selStart, written, 0);
    return 0;
}

// ---- line edits

int TrimTrailingWhitespace(TFormEdit *page)
{
    if (!page)
        return -1;
    FormatContext c(page);
    if (FormatRefused(c.doc, 2))
        return -1;
    RLineIndex *index = page->GetLineIndex();
    // A line index and a view are both needed for reading lines and finding blanks.
    if (!index || !c.view)
        return -1;
    Rint64 first = 0, last = 0;
    c.LineRange(true, &first, &last);
    // An empty document gives last -1 and the command fails.
    if (first < 0 || last < first)
        return -1;
    std::unique_ptr<RFile> temp(NewFileObject(RFile::KindTemporary, 0));
    if (!temp)
        return -1;

    // One pass: the range is read in large chunks, and the lines from the
    // first trimmed one on are rebuilt into a temporary document that then
    // replaces them in one edit. Deleting line by line made every deletion
    // re-lay the views.
    constexpr Rint64 kTrimChunk = Rint64(1) << 20;
    std::vector<uint8_t> chunk(static_cast<size_t>(kTrimChunk));
    std::vector<uint8_t> longLine;
    std::vector<uint8_t> out;
    out.reserve(size_t(kTrimChunk) + 4096);
    Rint64 chunkStart = 0, chunkLength = 0;
    Rint64 replaceStart = -1;   // start of the first trimmed line
    Rint64 replaceEnd = -1;     // end of the last trimmed line
    Rint64 written = 0;         // bytes in the temporary document
    Rint64 writtenAtLast = 0;   // output bytes up to the end of the last trimmed line
    Rint64 removed = 0, lines = 0;
    bool failed = false;
    // flush appends out to the end of the temporary document and empties it; with nothing buffered
    // it succeeds at once.
    auto flush = [&] {
        if (out.empty())
            return true;
        if (temp->InsertBytes(written, Rint64(out.size()), out.data(), 0, RFile::UndoNone) !=
            Rint64(out.size()))
            return false;
        written += Rint64(out.size());
        out.clear();
        return true;
    };

    RProgress *progress = RProgress::Begin(last - first + 1);
    Rint64 sinceUpdate = 0;
    for (Rint64 line = first; line <= last; ++line) {
        int lf = 0;
        const Rint64 start = index->GetLineStart(line);
        // whole includes the line feed, and lf is the feed's byte count, so text = whole - lf.
        const Rint64 whole = start < 0 ? -1 : index->GetLineLength(line, &lf);
        if (whole < 0) {
            failed = true;
            break;
        }
        const Rint64 text = whole - lf;
        const uint8_t *bytes = nullptr;
        // A line lying wholly inside the loaded chunk is read from there.
        if (start >= chunkStart && start + whole <= chunkStart + chunkLength) {
            bytes = chunk.data() + (start - chunkStart);
        } else if (whole <= kTrimChunk) {
            // Otherwise the chunk is reloaded from the line's start, clipped at the end of the
            // document.
            chunkStart = start;
            chunkLength = std::min(kTrimChunk, c.doc->Size() - start);
            if (c.doc->ReadBytes(chunkStart, chunkLength, chunk.data()) != chunkLength) {
                failed = true;
                break;
            }
            bytes = chunk.data();
        } else if (text <= INT32_MAX) {
            longLine.resize(size_t(whole));
            if (c.doc->ReadBytes(start, whole, longLine.data()) != whole) {
                failed = true;
                break;
            }
            bytes = longLine.data();
        }
        int keep = -1;
        if (bytes && text > 0) {
            // FindTrailingBlanks gives the byte length to keep, and only a value below text means
            // something is trimmed: "ab  " with text 4 and run 2 keeps 2 and removes 2.
            const int run = c.view->FindTrailingBlanks(bytes, int(text));
            if (run >= 0 && run < text)
                keep = run;
        }
        if (keep >= 0) {
            // The replaced range starts at the first trimmed line; lines before it are never
            // copied.
            if (replaceStart < 0)
                replaceStart = start;
            removed += text - keep;
            ++lines;
        }
        // From then on every line is copied, trimmed or not, so the replacement is one contiguous
        // range.
        if (replaceStart >= 0) {
            if (bytes) {
                const Rint64 kept = keep >= 0 ? keep : text;
                out.insert(out.end(), bytes, bytes + kept);
                // The line feed bytes follow the kept text.
                out.insert(out.end(), bytes + text, bytes + whole);
            } else {
                // A line too long to hold goes through unchanged.
                std::unique_ptr<RFile> piece(NewFileObject(RFile::KindTemporary, 0));
                // out is flushed first, so the long line lands after the bytes that precede it.
                if (!flush() || !piece || c.doc->CopyRangeTo(start, whole, piece.get()) != whole ||
                    temp->InsertFile(written, whole, piece.get(), RFile::UndoNone) != whole) {
                    failed = true;
                    break;
                }
                if (piece->IsReferencedByOtherFiles())
                    piece.release(); // the inserted blocks still read from it
                written += whole;
            }
            if (keep >= 0) {
                replaceEnd = start + whole;
                // The output length at the last trimmed line marks where the unchanged tail
                // begins, so that tail can be cut off.
                writtenAtLast = written + Rint64(out.size());
            }
            // Flushing once out reaches the chunk size keeps memory near one chunk.
            if (Rint64(out.size()) >= kTrimChunk && !flush()) {
                failed = true;
                break;
            }
        }
        // The progress object is asked now and then, not per line.
        if (++sinceUpdate == 4096 || line == last) {
            // Progress is reported every 4096 lines and at the last line.
            progress->Update(sinceUpdate);
            sinceUpdate = 0;
            if (progress->IsCancelled())
                break; // keeps the lines done so far
        }
    }
    if (!failed && !flush())
        failed = true;
    progress->End();
    if (failed) {
        ShowStatusWarning(QStringLiteral("Could not trim trailing whitespace."));
        return -1;
    }
    if (lines == 0) {
        ShowStatusMessage(QStringLiteral("No trailing whitespace found to delete."));
        return 0;
    }
    // Lines after the last trimmed one stay as they are.
    const Rint64 newLength = writtenAtLast;
    const Rint64 oldLength = replaceEnd - replaceStart;
    // The copy of the lines after the last trimmed one is removed: with replaceStart 100,
    // replaceEnd 180 and newLength 170, 80 old bytes give way to 170 minus 100 removed... the 70
    // kept bytes of that range.
    if (written > newLength &&
        temp->DeleteBytes(newLength, written - newLength, RFile::UndoNone) != written - newLength)
        return -1;
    // The new lines go in first and the old ones out last, so the step ends
    // in a deletion as its kind says.
    if (newLength > 0) {
        Rint64 put = 0;
        // Short results go in through memory, longer ones as a file.
        if (newLength <= kFormatMemoryCopy) {
            std::vector<uint8_t> small(static_cast<size_t>(newLength));
            if (temp->ReadBytes(0, newLength, small.data()) == newLength)
                put = c.doc->InsertBytes(replaceStart, newLength, small.data(), 0,
                                         RFile::UndoCompound);
        } else {
            put = c.doc->InsertFile(replaceStart, newLength, temp.get(), RFile::UndoCompound);
            if (temp->IsReferencedByOtherFiles())
                temp.release(); // the inserted blocks still read from it
        }
        if (put != newLength) {
            // When part of the new bytes went in, the open step is closed with kind -1 before
            // failing.
            if (put > 0)
                c.doc->CommitEdit(-1);
            return -1;
        }
    }
    // After the insertion the old lines start at replaceStart + newLength.
    if (c.doc->DeleteBytes(replaceStart + newLength, oldLength, RFile::UndoCompound) != oldLength) {
        if (newLength > 0)
            c.doc->CommitEdit(-1);
        return -1;
    }
    // The size change is negative by the bytes removed.
    FinishLineEdit(page, kFormatKindTrim, -removed, lines, c.selStart, c.selLength, c.caret);
    return 0;
}

int DeleteSelectedLines(TFormEdit *page)
{
    // The command works only in text mode.
    if (!page || !page->IsTextMode())
        return -1;
    FormatContext c(page);
    if (FormatRefused(c.doc, 2))
        return -1;
    const Rint64 from = c.HasSelection() ? c.selStart : c.caret;
    const Rint64 firstLine = c.LineOf(from);
    if (firstLine < 0)
        return -1;
    const Rint64 start = page->GetLineStart(firstLine);
    const Rint64 selEnd = c.HasSelection() ? c.selStart + c.selLength : c.caret;
    const Rint64 endLine = c.LineOf(selEnd);
    const Rint64 endLineStart = endLine >= 0 ? page->GetLineStart(endLine) : -1;
    Rint64 end = 0, count = 0;
    if (!c.HasSelection() || selEnd != endLineStart || selEnd == start) {
        int lf = 0;
        end = endLineStart + page->GetLineLength(endLine, &lf);
        count = endLine - firstLine + 1;
    } else {
        end = selEnd;
        count = endLine - firstLine;
    }
    // An empty range, such as an empty last line, is refused with a warning.
    if (end <= start) {
        ShowStatusWarning(QStringLiteral("Could not delete current line."));
        return -1;
    }
    // The caret goes to the range's start before the deletion, so it is not left inside removed
    // text.
    page->MoveCaretWithHistory(start, RCaretScroll::Centre);
    page->SetSelection(start, 0, 0);
    // UndoSingle makes this deletion its own undo step, without a CommitEdit.
    const Rint64 deleted = c.doc->DeleteBytes(start, end - start, RFile::UndoSingle);
    if (deleted <= 0)
        return -1;
    ReportSize("Deleted", deleted, count);
    return 0;
}

int DeleteBlankLines(TFormEdit *page)
{
    if (!page)
        return -1;
    FormatContext c(page);
    if (FormatRefused(c.doc, 2))
        return -1;
    Rint64 first = 0, last = 0;
    c.LineRange(true, &first, &last);
    RProgress *progress = RProgress::Begin(last - first + 1);
    Rint64 removed = 0, lines = 0;
    bool beforeSelection = false;
    // Blank lines, those with no text by MeasureIndent, are deleted from the last up, each with
    // its line feed.
    for (Rint64 line = last; line >= first; --line) {
        Rint64 start = 0;
        int length = 0, lf = 0;
        if (c.ReadLine(line, &start, &length, &lf)) {
            int width = 0, prefix = 0, text = 0;
            c.view->MeasureIndent(c.buffer, length, &width, &prefix, c.tab, &text);
            // whole adds the feed, so an empty last line without a feed has whole 0 and is
            // skipped.
            const Rint64 whole = Rint64(length) + lf;
            if (!text && whole > 0 &&
                c.doc->DeleteBytes(start, whole, RFile::UndoCompound) == whole) {
                removed += whole;
                ++lines;
                // A deletion above the selection moves it, which FinishLineEdit's start-keeping
                // adjustment cannot follow.
                if (start < c.selStart)
                    beforeSelection = true;
            }
        }
        progress->Update(1);
        if (progress->IsCancelled())
            break;
    }
    progress->End();
    if (lines == 0) {
        ShowStatusMessage(QStringLiteral("No blank lines found to delete."));
        return 0;
    }
    if (beforeSelection && c.HasSelection()) {
        // A zero selection here makes FinishLineEdit only commit, place the caret and report; the
        // lines are reselected right after.
        FinishLineEdit(page, kFormatKindBlankLines, -removed, lines, 0, 0, c.caret);
        const Rint64 newLast = std::max(first, last - lines);
        c.SelectWholeLines(first, std::min(newLast, page->GetLineCount() - 1),
                           c.caret == c.selStart + c.selLength);
    } else {
        FinishLineEdit(page, kFormatKindBlankLines, -removed, lines, c.selStart, c.selLength,
                       c.caret);
    }
    return 0;
}

int DuplicateSelection(TFormEdit *page)
{
    if (!page)
        return -1;
    FormatContext c(page);
    if (FormatRefused(c.doc, 1))
        return -1;
    Rint64 start = c.selStart, length = c.selLength;
    bool addFeed = false;
    // Without a selection the caret's whole line is duplicated, with its line feed.
    if (!c.HasSelection()) {
        const auto line = page->GetLineOfAddress(c.caret);
        if (line.first < 0)
            return 0;
        int lf = 0;
        start = page->GetLineStart(line.first);
        length = page->GetLineLength(line.first, &lf);
        // The last line without a line feed gets one, so the copy is a line
        // of its own.
        addFeed = lf == 0 && page->IsTextMode() && length > 0;
    }
    if (length <= 0)
        return 0;
    // The copy goes right after the original, after the added feed when there is one.
    Rint64 at = start + length;
    Rint64 added = 0;
    if (addFeed) {
        const QByteArray feed = NewLineBytes(c);
        if (c.doc->InsertBytes(at, feed.size(), feed.constData(), 0, RFile::UndoCompound) !=
            feed.size())
            return -1;
        at += feed.size();
        added = feed.size();
    }
    // The document is both source and target; the bytes are copied before the insertion point, so
    // the source range does not move.
    if (CopyBytesTo(c.doc, start, length, c.doc, at) != length) {
        // When a feed was already inserted, the open step is closed with kind -1 before failing.
        if (added)
            c.doc->CommitEdit(-1);
        return -1;
    }
    c.doc->CommitEdit(kFormatKindDuplicate);
    // Selection and caret move onto the copy: a 20-byte line with the caret at 5 puts the caret at
    // 25; "abc" without feed gets a 1-byte feed, so the shift is 4.
    const Rint64 shift = length + added;
    if (c.HasSelection())
        page->SetSelection(start + shift, length, 0);
    else
        page->SetSelection(c.caret + shift, 0, 0);
    page->MoveCaretWithHistory(c.caret + shift, RCaretScroll::Centre);
    ReportSize("Duplicated", length, 0);
    return 0;
}

int MoveLines(TFormEdit *page, int direction)
{
    if (!page)
        return -1;
    FormatContext c(page);
    if (FormatRefused(c.doc, 1))
        return -1;
    const Rint64 size = page->GetFileSize();
    Rint64 blockStart = c.HasSelection() ? c.selStart : c.caret;
    Rint64 blockLength = c.HasSelection() ? c.selLength : 0;
    // The block grows to whole lines, its line feed included.
    page->ExtendRangeToWholeLines(&blockStart, &blockLength);
    const Rint64 blockEnd = std::min(blockStart + blockLength, size);
    Rint64 regionStart = 0, regionEnd = 0;
    if (direction) {
        // Moving up needs a line above, so a block at offset 0 is refused.
        if (blockStart <= 0 || blockEnd <= blockStart) {
            ClearStatusMessage();
            return -1;
        }
        // The region starts at the start of the line above the block.
        regionStart = page->GetLineStartOfAddress(blockStart - 1);
        regionEnd = blockEnd;
    } else {
        // Moving down needs a line below, so a block reaching the end of the file is refused.
        if (blockEnd >= size || blockEnd <= blockStart) {
            ClearStatusMessage();
            return -1;
        }
        regionStart = blockStart;
        // The region ends at the end of the line below, clipped to the file size.
        regionEnd = std::min(page->GetNextLineStart(blockEnd), size);
    }
    // The region is A then B; the move makes it B then A.
    const Rint64 split = direction ? blockStart : blockEnd;
    // Moving up, A is the line above and B the block; moving down, A is the block and B the line
    // below: with the line above at 40..50 and the block at 50..80, A is 10 and B is 30.
    const Rint64 lengthA = split - regionStart;
    const Rint64 lengthB = regionEnd - split;
    QByteArray feed = NewLineBytes(c);
    bool bHasFeed = true;
    // B's last bytes are compared with the encoded line feed; only a B shorter than a feed, or one
    // ending without it, counts as lacking one.
    if (lengthB >= feed.size()) {
        QByteArray tail(feed.size(), '\0');
        c.doc->ReadBytes(regionEnd - feed.size(), feed.size(), tail.data());
        bHasFeed = tail == feed;
    } else {
        bHasFeed = false;
    }
    Rint64 newBlockStart = 0;
    if (bHasFeed) {
        // Plain exchange: the neighbour is copied, deleted and inserted on
        // the block's other side, the insertion last.
        const Rint64 nStart = direction ? regionStart : split;
        const Rint64 nLength = direction ? lengthA : lengthB;
        // Moving up, A is inserted at regionEnd - nLength, which after A's deletion is the block's
        // end: deleting 40..50 shifts the block to 40..70, and A goes in at 70. Moving down, B is
        // inserted at regionStart.
        const Rint64 dest = direction ? regionEnd - nLength : regionStart;
        std::vector<uint8_t> small;
        std::unique_ptr<RFile> temp;
        if (nLength <= kFormatMemoryCopy) {
            small.resize(size_t(nLength));
            if (c.doc->ReadBytes(nStart, nLength, small.data()) != nLength)
                return -1;
        } else {
            temp.reset(NewFileObject(RFile::KindTemporary, 0));
            if (!temp || c.doc->CopyRangeTo(nStart, nLength, temp.get()) != nLength)
                return -1;
        }
        if (c.doc->DeleteBytes(nStart, nLength, RFile::UndoCompound) != nLength)
            return -1;
        const Rint64 put =
            temp ? c.doc->InsertFile(dest, nLength, temp.get(), RFile::UndoCompound)
                 : c.doc->InsertBytes(dest, nLength, small.data(), 0, RFile::UndoCompound);
        if (temp && temp->IsReferencedByOtherFiles())
            temp.release(); // the inserted blocks still read from it
        if (put != nLength) {
            c.doc->CommitEdit(-1);
            return -1;
        }
        // Moving up the block now starts at regionStart; moving down it follows B.
        newBlockStart = direction ? regionStart : regionStart + lengthB;
    } else {
        // B is the last line without a line feed: it takes A's line feed so
        // the lines stay apart.
        const Rint64 aText = lengthA - feed.size();
        // A has to hold at least one line feed for its text to be split from it.
        if (aText < 0)
            return -1;
        // The new region is B, a line feed, then A's text without its feed: A "x" plus feed and B
        // "y" become "y", feed, "x". Its length equals the old region's.
        QByteArray bytes(int(lengthB + feed.size() + aText), '\0');
        if (c.doc->ReadBytes(split, lengthB, bytes.data()) != lengthB ||
            c.doc->ReadBytes(regionStart, aText, bytes.data() + lengthB + feed.size()) != aText)
            return -1;
        std::copy(feed.begin(), feed.end(), bytes.begin() + lengthB);
        // The whole region is deleted and rewritten; a failure closes the open step with kind -1.
        if (c.doc->DeleteBytes(regionStart, regionEnd - regionStart, RFile::UndoCompound) <= 0 ||
            c.doc->InsertBytes(regionStart, bytes.size(), bytes.constData(), 0,
                               RFile::UndoCompound) != bytes.size()) {
            c.doc->CommitEdit(-1);
            return -1;
        }
        // Moving down, the block A now starts after B and the line feed.
        newBlockStart = direction ? regionStart : regionStart + lengthB + feed.size();
    }
    c.doc->CommitEdit(direction ? kFormatKindMoveUp : kFormatKindMoveDown);
    // The same shift moves the selection and the caret.
    const Rint64 shift = newBlockStart - blockStart;
    if (c.HasSelection())
        page->SetSelection(c.selStart + shift, c.selLength, 0);
    else
        page->SetSelection(c.caret + shift, 0, 0);
    page->MoveCaretWithHistory(std::max<Rint64>(0, c.caret + shift), RCaretScroll::Centre);
    ShowStatusMessage(direction ? QStringLiteral("Moved lines up")
                                : QStringLiteral("Moved lines down"));
    return 0;
}

int DeleteToEndOfLine(TFormEdit *page)
{
    if (!page)
        return -1;
    FormatContext c(page);
    if (FormatRefused(c.doc, 2))
        return -1;
    const Rint64 line = c.LineOf(c.caret);
    if (line < 0)
        return -1;
    int lf = 0;
    // The end excludes the line feed, so the feed is never deleted.
    const Rint64 end = page->GetLineStart(line) + page->GetLineLength(line, &lf) - lf;
    const Rint64 n = end - c.caret;
    if (n <= 0) {
        ShowStatusMessage(QStringLiteral("No characters to delete."));
        return 0;
    }
    const Rint64 deleted = c.doc->DeleteBytes(c.caret, n, RFile::UndoSingle);
    if (deleted <= 0)
        return -1;
    // A selection reaching past the caret and longer than the deletion is shortened by the deleted
    // bytes.
    if (c.HasSelection() && c.selStart + c.selLength > c.caret && c.selLength > deleted)
        page->SetSelection(c.selStart, c.selLength - deleted, 0);
    ReportSize("Deleted", deleted, 0);
    return 0;
}
