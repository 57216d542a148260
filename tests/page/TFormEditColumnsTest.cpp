// Column edits: typing into a hex and a text band through the view's keys,
// deleting a band across tabs, pasting a block of columns and copying one.
#include "PageTestSupport.h"

#include "../common/RecordingSink.h"
#include "document/RLineIndex.h"
#include "document/RUndoLog.h"

#include <gtest/gtest.h>

using namespace pagetest;

namespace {

// Keys of the view reach the column edit through the page's typing, which
// hands a column selection over to it.
void RouteKeysToColumns(Page &p)
{
    // Only the tests that drive the band through key clicks call this; tests that call
    // EditorDeleteColumns or InsertColumns directly leave it out.
    p.page->SetCurrent(true);
}

// The x of a column of a text line in the view's units.
double ColumnX(Page &p, Rint64 line, int column)
{
    double x = 0;
    // The column is added to the line start as a byte offset, so past a tab it names a byte, not a
    // screen cell; the x comes back through the last argument and stays 0 if nothing is written.
    p.View()->GetColumnOfAddress(p.page->GetLineStart(line) + column, 0, false, &x);
    return x;
}

QByteArray Lines(const QByteArray &line, int count)
{
    QByteArray b;
    // Every line, the last one included, ends with a feed; a count of 0 gives an empty array.
    for (int i = 0; i < count; ++i)
        b += line + "\n";
    return b;
}

} // namespace

TEST(PageColumns, HexBandTypingComposesBothDigitsOnEveryRow)
{
    Environment env;
    Page p(edittest::Counting(16 * 12), false);
    RouteKeysToColumns(p);
    REditOrvo *v = p.View();
    // The length 9*16+8-4 = 148 ends the selection at byte 152 (row 9, column 8), so the band
    // holds columns 4-7 of rows 0-9; the last two arguments are the band's column edges in bytes.
    p.page->SetSelection(4, 9 * 16 + 8 - 4, 0, RSelectionShape::ExactColumn, 4,
                         8); // columns 4-7 of rows 0-9
    ASSERT_TRUE(v->IsColumnSelection());
    v->SetCursorPosition(4, 0, 0, 0, 0, 1);
    const QByteArray before = ReadAll(p.doc.get());

    // The first digit sets only the high nibble of column 4 on all ten rows and keeps each low
    // nibble; the caret stays on byte 4 and moves to its second digit.
    QTest::keyClick(v, Qt::Key_A);
    QByteArray bytes = ReadAll(p.doc.get());
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(uchar(bytes[row * 16 + 4]), 0xA0 | (uchar(before[row * 16 + 4]) & 0x0F)) << row;
    EXPECT_EQ(v->caretPos, 4);
    EXPECT_EQ(v->caretDigit, 1);

    // The second digit completes 0xAB in column 4 of rows 0-9; every other byte must be unchanged,
    // including the band's columns 5-7 and rows 10-11.
    QTest::keyClick(v, Qt::Key_B);
    bytes = ReadAll(p.doc.get());
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 16; ++col) {
            const int at = row * 16 + col;
            const uchar want = row < 10 && col == 4 ? 0xAB : uchar(before[at]);
            EXPECT_EQ(uchar(bytes[at]), want) << row << "," << col;
        }
    // Both keys replaced: the band stays; the step is named.
    EXPECT_EQ(v->columnSelectionStart, 4);
    EXPECT_EQ(v->columnSelectionWidth, 4);
    EXPECT_EQ(v->selectionStart, 4);
    EXPECT_EQ(v->caretPos, 5);
    EXPECT_EQ(RUndoLog::GetOperationName(p.doc->UndoLog()->CurrentUndoKind()),
              QStringLiteral("Edit Columns"));
    EXPECT_TRUE(env.host.status.startsWith(QStringLiteral("Edit Columns")));
    // Undo brings back every row.
    ASSERT_TRUE(p.doc->UndoLog()->Undo() >= 0);
    ASSERT_TRUE(p.doc->UndoLog()->Undo() >= 0);
    EXPECT_EQ(ReadAll(p.doc.get()), before);
}

TEST(PageColumns, HexTypingLeftOfTheBandIsRefusedAndRowsPastTheEndGrow)
{
    Environment env;
    Page p(edittest::Counting(90), false);
    RouteKeysToColumns(p);
    REditOrvo *v = p.View();
    // Ninety bytes make five full rows and a sixth row of ten bytes (80-89), so column 6 exists on
    // every row but column 10 is missing from row 5.
    p.page->SetSelection(6, 90 - 6, 0, RSelectionShape::ExactColumn, 6,
                         10); // columns 6-9 of rows 0-5
    v->SetCursorPosition(6, 0, 0, 0, 0, 1);
    QTest::keyClick(v, Qt::Key_7);
    // Row 5 column 6 is byte 86; its low nibble 6 is kept, so the key 7 gives 0x76.
    EXPECT_EQ(uchar(ReadAll(p.doc.get())[5 * 16 + 6]), 0x70 | ((5 * 16 + 6) & 0x0F));

    // At the band's right edge the next key writes column 10, which the
    // short last row lacks: a zero byte is appended first. The band grows.
    v->SetCursorPosition(10, 0, 0, 0, 0, 1);
    // The digit goes to column 10 of rows 0-5, so byte 26 on row 1 becomes 0x3A and the appended
    // byte 90 becomes 0x30.
    QTest::keyClick(v, Qt::Key_3);
    QByteArray bytes = ReadAll(p.doc.get());
    ASSERT_EQ(bytes.size(), 91);
    EXPECT_EQ(uchar(bytes[90]), 0x30);
    EXPECT_EQ(uchar(bytes[16 + 10]), 0x30 | ((16 + 10) & 0x0F));
    EXPECT_EQ(v->columnSelectionWidth, 5);

    // The caret left of the band while typing goes on: refused.
    v->SetCursorPosition(2, 0, 0, 0, 0, 1);
    // Column 2 lies left of the band's first column 6, so the key is rejected with a status
    // message, no byte changes and the caret does not move.
    QTest::keyClick(v, Qt::Key_1);
    EXPECT_EQ(env.host.status, QStringLiteral("Invalid overwrite column position."));
    EXPECT_EQ(ReadAll(p.doc.get()), bytes);
    EXPECT_EQ(v->caretPos, 2);
}

TEST(PageColumns, TextMultiRowCaretInsertsOnEveryLineAndWidens)
{
    Environment env;
    Page p(Lines("abcdef", 8), true);
    RouteKeysToColumns(p);
    REditOrvo *v = p.View();
    const double x = ColumnX(p, 3, 2);
    const Rint64 s = p.page->GetLineStart(3) + 2;
    p.page->SetSelection(s, p.page->GetLineStart(6) + 2 - s, 0, RSelectionShape::ExactColumn, x, x);
    v->SetCursorPosition(s, 0, 0, 1, 0, 1);
    QTest::keyClick(v, Qt::Key_X, Qt::NoModifier);
    QByteArray want;
    for (int i = 0; i < 8; ++i)
        want += i >= 3 && i <= 6 ? "abxcdef\n" : "abcdef\n";
    EXPECT_EQ(ReadAll(p.doc.get()), want);
    EXPECT_DOUBLE_EQ(v->columnSelectionWidth, v->charWidth);
    EXPECT_EQ(v->caretPos, s + 1);
    EXPECT_EQ(p.doc->UndoLog()->CurrentUndoKind(), 43);
    // Enter does not split every row of the band.
    QTest::keyClick(v, Qt::Key_Return);
    EXPECT_EQ(ReadAll(p.doc.get()), want);
}

TEST(PageColumns, TextBandReplacesItsColumnsThenGrowsAtTheRightEdge)
{
    Environment env;
    Page p(Lines("0123456789", 4), true);
    RouteKeysToColumns(p);
    REditOrvo *v = p.View();
    const double x0 = ColumnX(p, 0, 2), x1 = ColumnX(p, 0, 5);
    const Rint64 s = 2;
    p.page->SetSelection(s, p.page->GetLineStart(3) + 5 - s, 0, RSelectionShape::ExactColumn, x0,
                         x1);
    v->SetCursorPosition(s, 0, 0, 1, 0, 1);
    // A, B and C replace 2, 3 and 4. D and E come at the band's right edge and are inserted before
    // 5, which widens the band from three cells to five; the caret ends at 2+5 = 7.
    for (Qt::Key k : {Qt::Key_A, Qt::Key_B, Qt::Key_C, Qt::Key_D, Qt::Key_E})
        QTest::keyClick(v, k);
    EXPECT_EQ(ReadAll(p.doc.get()), Lines("01abcde56789", 4));
    EXPECT_DOUBLE_EQ(v->columnSelectionStart, x0);
    EXPECT_DOUBLE_EQ(v->columnSelectionWidth, 5 * v->charWidth);
    EXPECT_EQ(v->caretPos, 7);
    // Any other selection ends typing into the band.
    p.page->SetSelection(0, 0, 0);
    EXPECT_EQ(p.page->columnTypedInto, 0);
}

TEST(PageColumns, DeletingABandKeepsTextBesideItAligned)
{
    Environment env;
    // Tab stops every 4 columns: the tab of "ab\tcdefgh" runs from column 2
    // to 4; the band covers columns 3 to 6, cutting the tab.
    Page p(QByteArray("ab\tcdefgh\nab\tcdefgh\n"), true);
    REditOrvo *v = p.View();
    ASSERT_EQ(v->tabSize, 4);
    // c sits at column 4, d at 5 and e (byte 5) at 6, so x6 is e's left edge. The cells removed
    // are 3-5: the tab's second cell, c and d.
    const double x3 = ColumnX(p, 0, 2) + v->charWidth, x6 = ColumnX(p, 0, 5);
    p.page->SetSelection(3, p.page->GetLineStart(1) + 5 - 3, 0, RSelectionShape::ExactColumn, x3,
                         x6);
    ASSERT_EQ(
        p.page->EditorDeleteColumns(x3, x6 - x3, true, TFormEdit::ColumnDeleteSelection::Caret), 0);
    // The tab's first cell lies left of the band and survives as one blank. Each line shrinks from
    // 9 bytes to 7, and the status reports the 4 bytes lost over both lines.
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("ab efgh\nab efgh\n"));
    EXPECT_EQ(RUndoLog::GetOperationName(p.doc->UndoLog()->CurrentUndoKind()),
              QStringLiteral("Delete Columns"));
    EXPECT_EQ(env.host.status, QStringLiteral("Deleted: 4 bytes"));
    // In Caret mode no selection is left behind.
    EXPECT_EQ(v->selectionLength, 0);

    // The right edge inside a tab: the tab's part beyond the band stays as
    // blanks, so what follows keeps its distance.
    Page q(QByteArray("abcd\tX\nabcd\tX\n"), true);
    REditOrvo *w = q.View();
    // In "abcd\tX" the tab covers columns 4-7 and X sits at 8; the band spans columns 2-5.
    const double left = ColumnX(q, 0, 2), right = ColumnX(q, 0, 2) + 4 * w->charWidth;
    q.page->SetSelection(2, q.page->GetLineStart(1) + 2 - 2, 0, RSelectionShape::ExactColumn, left,
                         right);
    ASSERT_EQ(q.page->EditorDeleteColumns(left, right - left, true,
                                          TFormEdit::ColumnDeleteSelection::Keep),
              0);
    // c, d and the tab's first two cells go, while its last two cells stay as blanks. X therefore
    // moves from column 8 to 4, left by the band's width of 4.
    EXPECT_EQ(ReadAll(q.doc.get()), QByteArray("ab  X\nab  X\n"));
}

TEST(PageColumns, PastingBelowTheLastLineAddsPaddedLines)
{
    Environment env;
    Page p(QByteArray("aaaa\nbbbb\ncccc"), true);
    REditOrvo *v = p.View();
    const double x = ColumnX(p, 1, 2);
    const QByteArray block("XY\nZW\nQR");
    const Rint64 at = p.page->GetLineStart(1) + 2;
    const Rint64 n = p.page->InsertColumns(at, block.size(), nullptr,
                                           reinterpret_cast<const uchar *>(block.constData()),
                                           false, x, 2 * v->charWidth, true);
    EXPECT_EQ(n, 6);
    // x / cell width - 1 blanks before the new line's text.
    const int blanks = int(x / v->charWidth) - 1;
    EXPECT_EQ(ReadAll(p.doc.get()),
              QByteArray("aaaa\nbbXYbb\nccZWcc\n") + QByteArray(blanks, ' ') + "QR");
    EXPECT_EQ(p.doc->UndoLog()->CurrentUndoKind(), 39);
    // The pasted band stays selected as a column selection, with the caret on its first byte.
    EXPECT_TRUE(v->IsColumnSelection());
    EXPECT_EQ(v->selectionStart, at);
    EXPECT_EQ(v->caretPos, at);
    EXPECT_EQ(env.host.status, QStringLiteral("Insert Columns: 6 bytes"));

    // Pasting at a column inside a tab splits the tab into blanks.
    Page t(QByteArray("a\tb\na\tb\n"), true);
    // In "a\tb" the tab spans columns 1-3 and b sits at 4; mid is column 3, the tab's last cell.
    const double mid = ColumnX(t, 0, 1) + 2 * t.View()->charWidth; // column 3
    const QByteArray one("Q\nR");
    t.page->InsertColumns(1, one.size(), nullptr, reinterpret_cast<const uchar *>(one.constData()),
                          false, mid, t.View()->charWidth, false);
    // The tab's cells 1 and 2 become blanks before Q and its cell 3 becomes a blank after it; b
    // moves one column right, by the block's one-cell width.
    EXPECT_EQ(ReadAll(t.doc.get()), QByteArray("a  Q b\na  R b\n"));

    // At the very end of the document the block goes on new lines.
    const Rint64 end = t.doc->Size();
    // The text ends with a feed, so the end is the start of an empty line. Each row goes on a line
    // of its own, the last without a feed, and 2 counts Q and R.
    EXPECT_EQ(t.page->InsertColumns(end, one.size(), nullptr,
                                    reinterpret_cast<const uchar *>(one.constData()), false,
                                    ColumnX(t, 0, 0), t.View()->charWidth, false),
              2);
    EXPECT_EQ(ReadAll(t.doc.get()), QByteArray("a  Q b\na  R b\nQ\nR"));
}

TEST(PageColumns, HexBlockPasteAndRepeat)
{
    Environment env;
    Page p(QByteArray(40, '\0'), false);
    const QByteArray block("ABCDEFGHIJ"); // 4 per row: 3 rows, the last short
    // Hex column 2 of row 1 is byte 0x12; with a width of 4 bytes the rows land at 0x12, 0x22 and
    // 0x32.
    Rint64 n = p.page->InsertColumns(0x12, block.size(), nullptr,
                                     reinterpret_cast<const uchar *>(block.constData()), false, 2,
                                     4, true);
    EXPECT_EQ(n, 10);
    QByteArray bytes = ReadAll(p.doc.get());
    // The bytes are written over what is there. The 40 bytes grow to 0x34 only because the last
    // row lies past the end, and the gap from 0x28 to 0x31 is filled with zeros.
    ASSERT_EQ(bytes.size(), 0x32 + 2);
    EXPECT_EQ(bytes.mid(0x12, 4), QByteArray("ABCD"));
    EXPECT_EQ(bytes.mid(0x22, 4), QByteArray("EFGH"));
    EXPECT_EQ(bytes.mid(0x32, 2), QByteArray("IJ"));
    EXPECT_EQ(bytes[0x28], '\0');
    EXPECT_EQ(RUndoLog::GetOperationName(p.doc->UndoLog()->CurrentUndoKind()),
              QStringLiteral("Paste Columns"));
    REditOrvo *v = p.View();
    // The selection runs from the first pasted byte to the end of the last one, 0x12 to 0x34.
    EXPECT_EQ(v->selectionStart, 0x12);
    EXPECT_EQ(v->selectionStart + v->selectionLength, 0x34);

    // From a document source, repeated over the band's rows.
    std::unique_ptr<RFile> src = edittest::MakeDoc(QByteArray("\x11\x22", 2));
    // This band covers columns 0-1 of rows 0-2, ending at byte 0x22.
    p.page->SetSelection(0, 0x20 + 2, 0, RSelectionShape::ExactColumn, 0, 2);
    // The source's two bytes are written on each of the band's three rows, 6 bytes in all.
    n = p.page->InsertColumns(0, 2, src.get(), nullptr, true, 0, 2, false);
    EXPECT_EQ(n, 6);
    bytes = ReadAll(p.doc.get());
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(bytes.mid(row * 16, 2), QByteArray("\x11\x22", 2)) << row;
    // A width of 0 is rejected with -1.
    EXPECT_EQ(p.page->InsertColumns(0, 2, src.get(), nullptr, true, 0, 0, false), -1);
}

TEST(PageColumns, CopyingABandOverShortRows)
{
    Environment env;
    Page p(QByteArray("abcdef\nab\nabcdef\n"), true);
    // The band is columns 3-4 of each line; the short middle line has nothing there and gives an
    // empty row.
    const double x = ColumnX(p, 0, 3), x2 = ColumnX(p, 0, 5);
    p.page->SetSelection(3, p.page->GetLineStart(2) + 5 - 3, 0, RSelectionShape::ExactColumn, x,
                         x2);
    std::unique_ptr<RFile> clip = edittest::MakeDoc(QByteArray("old"));
    // The clipboard's old bytes are replaced. The count of 6 is the four letters plus the two
    // feeds between rows, with no feed after the last row.
    EXPECT_EQ(p.page->CopyColumns(clip.get()), 6);
    EXPECT_EQ(ReadAll(clip.get()), QByteArray("de\n\nde"));

    // Hex: the band's bytes row after row, cut at the end of the data.
    Page h(edittest::Counting(40), false);
    // This band is columns 2-3 of rows 0-2; row 2 runs from 0x20 to 0x27, so both of its columns
    // exist.
    h.page->SetSelection(2, 0x24 - 2, 0, RSelectionShape::ExactColumn, 2, 4);
    EXPECT_EQ(h.page->CopyColumns(clip.get()), 6);
    EXPECT_EQ(ReadAll(clip.get()), QByteArray("\x02\x03\x12\x13\x22\x23", 6));
    h.page->SetSelection(0, 0, 0);
    // With no selection nothing is copied and the count is 0.
    EXPECT_EQ(h.page->CopyColumns(clip.get()), 0);
    EXPECT_EQ(env.host.status, QStringLiteral("No bytes were copied to the clipboard."));
}

TEST(PageColumns, ReadOnlyDocumentsRefuseColumnTyping)
{
    Environment env;
    orvotest::RecordingSink sink;
    Page p(edittest::Counting(64), false);
    RouteKeysToColumns(p);
    p.doc->SetReadOnly(true);
    p.page->SetSelection(4, 0x24 - 4, 0, RSelectionShape::ExactColumn, 4, 6);
    p.View()->SetCursorPosition(4, 0, 0, 0, 0, 1);
    // The digit is refused: the bytes, the caret and the recorded status all show that nothing was
    // written.
    QTest::keyClick(p.View(), Qt::Key_5);
    EXPECT_EQ(ReadAll(p.doc.get()), edittest::Counting(64));
    EXPECT_TRUE(sink.status.contains(QStringLiteral("File is read only.")));
    EXPECT_EQ(p.View()->caretPos, 4);
}

// A seeded run of column typing, deletes and pastes with undo and redo on a
// hex page, checked against a byte-vector model after every step, then
// saved and compared with the model.
TEST(PageColumns, HexColumnEditsMatchAModel)
{
    Environment env;
    QTemporaryDir dir;
    // The document is opened from a file in the temporary directory so that it can be saved at the
    // end.
    Page p(OpenedDoc(dir, edittest::Counting(16 * 40)), MakeInterface(false), CHARSET_ANSI);
    RouteKeysToColumns(p);
    REditOrvo *v = p.View();
    RFile *doc = p.doc.get();
    doc->EnsureUndoLog();
    QByteArray model = ReadAll(doc);
    // Snapshots of the model, kept in step with the document's undo and redo records.
    std::vector<QByteArray> undo, redo;
    // A fixed seed makes the 300 steps the same on every run.
    std::srand(11);
    auto randomBand = [&](int *c, int *w, Rint64 *first, Rint64 *last) {
        const int rows = int(model.size() / 16);
        // r0 is below rows - 1 (it is 0 when there is at most one row) and r1 lies up to five rows
        // further on; c < 12 and w ≤ 4 keep c + w within a 16-byte row.
        const int r0 = std::rand() % std::max(rows - 1, 1);
        const int r1 = r0 + std::rand() % 6;
        *c = std::rand() % 12;
        *w = 1 + std::rand() % 4;
        const Rint64 s = Rint64(r0) * 16 + *c;
        p.page->SetSelection(s, Rint64(r1) * 16 + *c + *w - s, 0, RSelectionShape::ExactColumn, *c,
                             *c + *w);
        int fw = 0, lw = 0;
        // The page reports which rows of the band hold data, and the edits use first and last from
        // here rather than r0 and r1.
        return p.page->GetColumnBandRows(*c, *w, first, &fw, last, &lw);
    };
    int undone = 0;
    for (int step = 0; step < 300; ++step) {
        const QByteArray before = model;
        // A snapshot is pushed only when the undo count grew, so an edit the page refused or
        // skipped leaves the stacks alone.
        const int records = doc->UndoLog()->UndoCount();
        const int op = std::rand() % 5;
        int c = 0, w = 0;
        Rint64 first = 0, last = -1;
        // When randomBand finds no rows, the chain falls through to the final continue.
        if (op == 0 && randomBand(&c, &w, &first, &last)) {
            const int hi = std::rand() % 16, lo = std::rand() % 16;
            v->SetCursorPosition(first * 16 + c, 0, 0, 0, 0, 1);
            // Digits 0-9 map to Key_0 onward and 10-15 map to Key_A onward.
            QTest::keyClick(v, Qt::Key(hi < 10 ? Qt::Key_0 + hi : Qt::Key_A + hi - 10));
            QTest::keyClick(v, Qt::Key(lo < 10 ? Qt::Key_0 + lo : Qt::Key_A + lo - 10));
            // Each key is a step: the first undoes to `before`, the second to
            // the bytes with only the high digits typed.
            QByteArray afterFirst = before;
            for (Rint64 r = first; r <= last; ++r) {
                const int at = int(r * 16 + c);
                afterFirst[at] = char(hi << 4 | (before[at] & 0x0F));
                model[at] = char(hi << 4 | lo);
            }
            if (doc->UndoLog()->UndoCount() > records) {
                undo.push_back(before);
                undo.push_back(afterFirst);
                redo.clear();
            }
        } else if (op == 1 && randomBand(&c, &w, &first, &last)) {
            p.page->EditorDeleteColumns(c, w, true, TFormEdit::ColumnDeleteSelection::Caret);
            // Rows are removed from the last one upwards so that the model offsets of earlier rows
            // stay valid; a row cut short by the end loses only the bytes it has.
            for (Rint64 r = last; r >= first; --r) {
                const int at = int(r * 16 + c);
                if (at < model.size())
                    model.remove(at, std::min<int>(w, model.size() - at));
            }
        } else if (op == 2) {
            const int rows = 1 + std::rand() % 5, width = 1 + std::rand() % 6;
            const int col = std::rand() % 10;
            // The paste starts at any row from 0 to the number of full rows minus 1 (row 0 for a
            // short model), at a column below 10.
            const Rint64 at = Rint64(std::rand() % std::max<int>(model.size() / 16, 1)) * 16 + col;
            // Up to width - 1 bytes are taken off, so the last row may be short.
            QByteArray block(rows * width - std::rand() % width, '\0');
            for (char &b : block)
                b = char(std::rand());
            // The selection is cleared first so that the paste is not repeated over a band left by
            // an earlier step.
            p.page->SetSelection(0, 0, 0);
            p.page->InsertColumns(at, block.size(), nullptr,
                                  reinterpret_cast<const uchar *>(block.constData()), false, col,
                                  width, true);
            // Byte i goes to row i / width and column i % width counted from at; a position past
            // the end grows the model with zeros, as the document does.
            for (int i = 0; i < block.size(); ++i) {
                const int pos = int(at + (i / width) * 16 + i % width);
                if (pos >= model.size())
                    model.append(QByteArray(pos + 1 - model.size(), '\0'));
                model[pos] = block[i];
            }
        } else if (op == 3 && !undo.empty()) {
            // Undo must report a positive result, and the restored model must match the document.
            ASSERT_GT(doc->UndoLog()->Undo(), 0);
            redo.push_back(model);
            model = undo.back();
            undo.pop_back();
            ASSERT_EQ(ReadAll(doc), model) << "undo at step " << step;
            ++undone;
            continue;
        } else if (op == 4 && !redo.empty()) {
            ASSERT_GT(doc->UndoLog()->Redo(), 0);
            undo.push_back(model);
            model = redo.back();
            redo.pop_back();
            ASSERT_EQ(ReadAll(doc), model) << "redo at step " << step;
            continue;
        } else {
            continue;
        }
        // Op 0 has already pushed its two snapshots.
        if (op != 0 && doc->UndoLog()->UndoCount() > records) {
            undo.push_back(before);
            redo.clear();
        }
        ASSERT_EQ(ReadAll(doc), model) << "op " << op << " at step " << step;
    }
    // More than 20 undos show that the run exercised undo and not only edits.
    EXPECT_GT(undone, 20);
    const QString saved = dir.filePath(QStringLiteral("saved.bin"));
    ASSERT_EQ(doc->SaveAs(saved, nullptr), 0);
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), model);
}
