// A seeded run of typing, deletes, column edits, pastes, undo and redo
// through the real views of a hex and a text page, checked against a
// byte-vector model after every step; the saved file must equal the model
// byte for byte.
#include "PageTestSupport.h"

#include "document/RUndoLog.h"
#include "editor/REditActions.h"
#include "platform/RProcess.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace pagetest;

namespace {

// The run holds the environment and page by reference, a Mersenne twister seeded so each seed
// replays the same steps, the expected bytes, and undo and redo stacks that keep whole snapshots
// of the model.
struct ModelRun
{
    Environment &env;
    Page &p;
    std::mt19937 rng;
    QByteArray model;
    std::vector<QByteArray> undo, redo;
    int columnEdits = 0; // column steps that changed the document

    ModelRun(Environment &e, Page &page, unsigned seed, const QByteArray &start)
        : env(e), p(page), rng(seed), model(start)
    {}
    // Returns 0 to n - 1, and 0 for an empty range, so callers never take a remainder by zero.
    int Random(int n) { return n <= 0 ? 0 : int(rng() % unsigned(n)); }
    TFormEdit *Page_() { return p.page.get(); }

    // Runs one operation; when the document recorded a step the model's
    // previous state goes on the undo stack.
    template<typename F> void Step(const QByteArray &expected, F op)
    {
        // The undo log's next edit id tells whether the operation recorded an edit. If it is
        // unchanged, the view refused the key and the model is left alone. A new edit clears the
        // redo stack, as the document's redo history is cut too.
        RUndoLog *log = p.doc->UndoLog();
        const int32_t before = log->NextEditId();
        op();
        if (log->NextEditId() != before) {
            undo.push_back(model);
            redo.clear();
            model = expected;
        }
    }

    void Place(Rint64 pos, int digit = 0)
    {
        TFormEdit *e = Page_();
        // The selection is cleared first, so the key acts at the caret and not on an old
        // selection.
        e->SetSelection(0, 0, 0);
        e->SetCursorPosition(pos, digit, 0, RCaretScroll::Stay, RNavReason::None);
    }

    void TypeHexDigit()
    {
        const Rint64 size = model.size();
        const int v = Random(16);
        // Digit 0 is the high nibble and digit 1 the low one. A low digit needs an existing byte,
        // so its position is below the size; a high digit may also sit at the end and append.
        const int digit = size > 0 ? Random(2) : 0;
        const Rint64 pos = digit ? Random(int(size)) : Random(int(size) + 1);
        env.host.insertHex = Random(2) == 0;
        Place(pos, digit);
        QByteArray m = model;
        // A byte is inserted at the end, or when a high digit is typed in insert mode. Otherwise
        // one nibble is replaced: typing A as the low digit over 0x3C gives 0x3A, and as an
        // inserted high digit it gives 0xA0.
        const bool insert = pos >= size || (digit == 0 && env.host.insertHex);
        if (insert) {
            m.insert(int(pos), char(v << 4));
        } else {
            const uchar b = uchar(m[int(pos)]);
            m[int(pos)] = char(digit == 0 ? (v << 4) | (b & 0x0F) : (b & 0xF0) | v);
        }
        Step(m, [&] {
            QTest::keyClick(p.View(), Qt::Key(v < 10 ? Qt::Key_0 + v : Qt::Key_A + v - 10));
        });
    }

    void TypeTextChar()
    {
        const Rint64 size = model.size();
        const Rint64 pos = Random(int(size) + 1);
        env.host.insertText = Random(2) == 0;
        const bool enter = Random(6) == 0;
        const char c = enter ? '\n' : char('a' + Random(26));
        Place(pos);
        QByteArray m = model;
        // A line feed is always inserted, and typing over a line feed inserts before it rather
        // than replacing it, so overwrite mode never joins lines.
        const bool atLinefeed = c == '\n' || (pos < size && model[int(pos)] == '\n');
        if (pos >= size || atLinefeed || env.host.insertText)
            m.insert(int(pos), c);
        else
            m[int(pos)] = c;
        Step(m, [&] {
            if (enter)
                QTest::keyClick(p.View(), Qt::Key_Return);
            else
                QTest::keyClick(p.View(), c);
        });
    }

    void TypeOverSelection(bool text)
    {
        const Rint64 size = model.size();
        if (size < 2)
            return;
        const int s = Random(int(size) - 1);
        // The selection is 1 to 8 bytes and stays inside the data: with size 10 and start 7, its
        // length is 1 to 3.
        const int k = 1 + Random(std::min<int>(8, int(size) - s));
        TFormEdit *e = Page_();
        e->SetSelection(s, k, 0);
        QByteArray m = model;
        m.remove(s, k);
        if (text) {
            const char c = char('a' + Random(26));
            m.insert(s, c);
            Step(m, [&] { QTest::keyClick(p.View(), c); });
        } else {
            const int v = Random(10);
            // In hex the typed digit 0 to 9 replaces the selection with one byte that has that
            // digit as its high nibble.
            m.insert(s, char(v << 4));
            Step(m, [&] { QTest::keyClick(p.View(), Qt::Key(Qt::Key_0 + v)); });
        }
    }

    void Delete()
    {
        const Rint64 size = model.size();
        if (size == 0)
            return;
        QByteArray m = model;
        // A third of the time (when there are more than two bytes) Delete removes a selection of
        // up to 16 bytes; otherwise it removes the byte at the caret.
        if (Random(3) == 0 && size > 2) {
            const int s = Random(int(size) - 1);
            const int k = 1 + Random(std::min<int>(16, int(size) - s));
            Page_()->SetSelection(s, k, 0);
            m.remove(s, k);
        } else {
            const Rint64 pos = Random(int(size));
            Place(pos);
            m.remove(int(pos), 1);
        }
        env.host.insertHex = true;
        Step(m, [&] { QTest::keyClick(p.View(), Qt::Key_Delete); });
    }

    void CopyPaste(bool hex)
    {
        const Rint64 size = model.size();
        if (size < 2)
            return;
        TFormEdit *e = Page_();
        const int a = Random(int(size) - 1);
        const int k = 1 + Random(std::min<int>(40, int(size) - a));
        e->SetSelection(a, k, 0);
        ASSERT_EQ(e->Copy(-1), 0);
        const QByteArray data = model.mid(a, k);
        QByteArray m = model;
        // Mode 0 pastes over a new selection; modes 1 and 2 paste at the caret, with insert mode
        // on only for mode 1.
        const int mode = Random(3);
        const bool script = Random(4) == 0;
        if (mode == 0) {
            const int s = Random(int(size) - 1);
            const int n = 1 + Random(std::min<int>(10, int(size) - s));
            e->SetSelection(s, n, 0);
            m.remove(s, n);
            m.insert(s, data);
        } else {
            const int pos = Random(int(size) + 1);
            Place(pos);
            env.host.insertHex = mode == 1;
            // In overwrite mode a plain hex paste replaces as many bytes as it brings, clipped at
            // the end: size 20, position 18 and 5 bytes replace 2 bytes and grow the data by 3. A
            // paste with the last argument 1 is modelled as an insert.
            if (hex && !env.host.insertHex && !script) {
                const int replace = std::min<int>(int(size) - pos, k);
                m.remove(pos, replace);
            }
            m.insert(pos, data);
        }
        Step(m, [&] { e->Paste(-1, 1, script ? 1 : 0); });
    }

    // ---- column edits through the view's keys and the page's clipboard

    template<typename F> void ColumnStep(const QByteArray &expected, F op)
    {
        // Only steps that changed the model are counted, so refused column edits do not raise the
        // count checked at the end.
        const QByteArray before = model;
        Step(expected, op);
        if (model != before)
            ++columnEdits;
    }

    int BytesPerRow() { return std::max(p.View()->bytesPerLine, 1); }

    // A hex band over whole rows of the data: columns [c, c + w) of rows
    // r0..r1.
    bool PickHexBand(int *c, int *w, int *r0, int *r1)
    {
        const int bpl = BytesPerRow();
        // Bands cover only full rows, are 1 to 4 bytes wide, and span at most 6 rows. With 16
        // bytes per row, c 3, w 2, r0 1 and r1 3, the selection starts at 19 with length 34 and
        // ends at 53, just past column 4 of row 3.
        const int rows = int(model.size()) / bpl;
        if (rows < 1)
            return false;
        *w = 1 + Random(std::min(4, bpl));
        *c = Random(bpl - *w + 1);
        *r0 = Random(rows);
        *r1 = *r0 + Random(std::min(rows - *r0, 6));
        p.page->SetSelection(*r0 * bpl + *c, (*r1 - *r0) * bpl + *w, 0,
                             RSelectionShape::ExactColumn, *c, *c + *w);
        // If the view did not take a column selection, the caller skips the step.
        return p.View()->IsColumnSelection();
    }

    // The text lines that end in a line feed, as (start, text length).
    std::vector<std::pair<int, int>> TextLines(const QByteArray &bytes)
    {
        std::vector<std::pair<int, int>> lines;
        int start = 0;
        // Text after the last line feed is not listed, so text bands never reach an unterminated
        // last line.
        for (int i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n') {
                lines.push_back({start, i - start});
                start = i + 1;
            }
        return lines;
    }

    double TextX(int line, int column)
    {
        double x = 0;
        // A text column's edge is its pixel x position in the view, which is what the band's
        // column bounds are given as.
        p.View()->GetColumnOfAddress(p.page->GetLineStart(line) + column, 0, false, &x);
        return x;
    }

    // A text band over lines l0..l1 whose text all reaches column c + w.
    bool PickTextBand(int minWidth, int *c, int *w, int *l0, int *l1)
    {
        const auto lines = TextLines(model);
        if (lines.empty())
            return false;
        *l0 = Random(int(lines.size()));
        *l1 = *l0 + Random(std::min<int>(int(lines.size()) - *l0, 5));
        int shortest = INT32_MAX;
        for (int l = *l0; l <= *l1; ++l)
            shortest = std::min(shortest, lines[size_t(l)].second);
        // Every line of the band must reach minWidth; the width then runs from minWidth to 3 more,
        // clipped so that c + w stays within the shortest line.
        if (shortest < minWidth)
            return false;
        *w = minWidth + Random(std::min(3, shortest - minWidth) + 1);
        *c = Random(shortest - *w + 1);
        const double x0 = TextX(*l0, *c), x1 = TextX(*l0, *c + *w);
        const Rint64 s = lines[size_t(*l0)].first + *c;
        // The length runs from column c of the first line to column c of the last line; the band's
        // edges are passed as the two x positions.
        p.page->SetSelection(s, lines[size_t(*l1)].first + *c - s, 0, RSelectionShape::ExactColumn,
                             x0, x1);
        return p.View()->IsColumnSelection();
    }

    void TypeIntoBand(bool text)
    {
        REditOrvo *v = p.View();
        QByteArray m = model;
        if (text) {
            // A zero-width band inserts on every row; a wider one replaces
            // its first column.
            int c = 0, w = 0, l0 = 0, l1 = 0;
            if (!PickTextBand(0, &c, &w, &l0, &l1))
                return;
            const auto lines = TextLines(model);
            const char ch = char('a' + Random(26));
            // Lines are edited from the last one up, so each change leaves the earlier lines'
            // start offsets, taken from the unedited model, still valid.
            for (int l = l1; l >= l0; --l) {
                const int at = lines[size_t(l)].first + c;
                if (w == 0)
                    m.insert(at, ch);
                else
                    m[at] = ch;
            }
            v->SetCursorPosition(lines[size_t(l0)].first + c, 0, 0, 1, 0, 1);
            ColumnStep(m, [&] { QTest::keyClick(v, ch); });
            return;
        }
        int c = 0, w = 0, r0 = 0, r1 = 0;
        if (!PickHexBand(&c, &w, &r0, &r1))
            return;
        const int bpl = BytesPerRow();
        const int digit = Random(16);
        for (int r = r0; r <= r1; ++r) {
            const int at = r * bpl + c;
            // Typing a digit into a hex band replaces the high nibble of the band's first column
            // in each row and keeps the low nibble.
            m[at] = char((digit << 4) | (uchar(m[at]) & 0x0F));
        }
        v->SetCursorPosition(r0 * bpl + c, 0, 0, 0, 0, 1);
        ColumnStep(m, [&] {
            QTest::keyClick(v, Qt::Key(digit < 10 ? Qt::Key_0 + digit : Qt::Key_A + digit - 10));
        });
    }

    void DeleteBand(bool text)
    {
        QByteArray m = model;
        if (text) {
            int c = 0, w = 0, l0 = 0, l1 = 0;
            if (!PickTextBand(1, &c, &w, &l0, &l1))
                return;
            const auto lines = TextLines(model);
            for (int l = l1; l >= l0; --l)
                m.remove(lines[size_t(l)].first + c, w);
        } else {
            int c = 0, w = 0, r0 = 0, r1 = 0;
            if (!PickHexBand(&c, &w, &r0, &r1))
                return;
            // Rows are removed from the bottom up, so the offsets of the rows above stay valid.
            for (int r = r1; r >= r0; --r)
                m.remove(r * BytesPerRow() + c, w);
        }
        env.host.insertHex = true;
        ColumnStep(m, [&] { QTest::keyClick(p.View(), Qt::Key_Delete); });
    }

    // Copies a band and pastes it as columns at the caret elsewhere.
    void CopyPasteBand(bool text)
    {
        TFormEdit *e = Page_();
        QByteArray block;
        int rows = 0, w = 0;
        if (text) {
            int c = 0, l0 = 0, l1 = 0;
            if (!PickTextBand(1, &c, &w, &l0, &l1))
                return;
            const auto lines = TextLines(model);
            for (int l = l0; l <= l1; ++l)
                block += model.mid(lines[size_t(l)].first + c, w);
            rows = l1 - l0 + 1;
        } else {
            int c = 0, r0 = 0, r1 = 0;
            if (!PickHexBand(&c, &w, &r0, &r1))
                return;
            for (int r = r0; r <= r1; ++r)
                block += model.mid(r * BytesPerRow() + c, w);
            rows = r1 - r0 + 1;
        }
        // Copies the band picked above; the bytes gathered in the block are what the paste is
        // expected to bring back.
        ASSERT_EQ(e->Copy(-1), 0);
        QByteArray m = model;
        if (text) {
            // Onto rows that exist, at a column short rows are padded to.
            const auto lines = TextLines(model);
            if (int(lines.size()) < rows)
                return;
            const int target = Random(int(lines.size()) - rows + 1);
            const int column = Random(lines[size_t(target)].second + 1);
            for (int r = rows - 1; r >= 0; --r) {
                const auto [start, length] = lines[size_t(target + r)];
                QByteArray piece = block.mid(r * w, w);
                // Lines shorter than the target column are padded with spaces: a 3-character line
                // pasted at column 6 gets 3 spaces before the piece.
                if (length < column)
                    piece.prepend(QByteArray(column - length, ' '));
                m.insert(start + std::min(length, column), piece);
            }
            Place(lines[size_t(target)].first + column);
        } else {
            const int bpl = BytesPerRow();
            const int size = int(model.size());
            const int column = Random(bpl - w + 1);
            const int line = Random(size / bpl + 1);
            const int at = line * bpl + column;
            // The target row may be the one just past the data, but not a start beyond the end.
            if (at > size)
                return;
            for (int r = 0; r < rows; ++r) {
                const int to = (line + r) * bpl + column;
                // Rows past the end grow with zero bytes, and the band overwrites w bytes per row
                // whatever the insert mode. For example, with 16 bytes per row, size 40, row 2,
                // column 10 and width 4, the first row needs 46 bytes, so 6 zeros are appended.
                if (m.size() < to + w)
                    m.append(QByteArray(to + w - m.size(), '\0'));
                m.replace(to, w, block.mid(r * w, w));
            }
            env.host.insertHex = Random(2) == 0;
            Place(at);
        }
        ColumnStep(m, [&] { e->Paste(-1, 1, 0); });
    }

    void Undo()
    {
        if (undo.empty())
            return;
        // Only the model's stacks decide whether an undo is sent, so an empty model stack skips
        // the key even if the document could still undo.
        Page_()->Undo();
        redo.push_back(model);
        model = undo.back();
        undo.pop_back();
    }

    void Redo()
    {
        if (redo.empty())
            return;
        Page_()->Redo();
        undo.push_back(model);
        model = redo.back();
        redo.pop_back();
    }

    void Run(int steps, bool text)
    {
        for (int i = 0; i < steps; ++i) {
            // Thirteen equally likely kinds: typing takes 4 of them, undo 2, and every other kind
            // 1.
            const int what = Random(13);
            if (what < 4)
                text ? TypeTextChar() : TypeHexDigit();
            else if (what == 4)
                TypeOverSelection(text);
            else if (what == 5)
                Delete();
            else if (what == 6)
                CopyPaste(!text);
            else if (what < 9)
                Undo();
            else if (what == 9)
                Redo();
            else if (what == 10)
                TypeIntoBand(text);
            else if (what == 11)
                DeleteBand(text);
            else
                CopyPasteBand(text);
            // The whole document is compared after every step, and a mismatch stops the run at the
            // step that caused it.
            ASSERT_EQ(ReadAll(p.doc.get()), model) << "step " << i << " kind " << what;
        }
    }
};

void RunModel(bool text, unsigned seed)
{
    Environment env;
    MemoryClipboard clipboard;
    // A memory clipboard keeps the run away from the system clipboard; it is unset before it goes
    // out of scope.
    TFormEdit::SetClipboard(&clipboard);
    CreateEditorActions(QCoreApplication::instance());
    QTemporaryDir dir;
    const QByteArray start =
        text ? QByteArray("first line\nsecond line\nthird\n") : edittest::Counting(256);
    auto fi = MakeInterface(text);
    // Auto indent is off, so Return inserts only the line feed the model expects.
    fi->autoIndent = 0;
    Page p(OpenedDoc(dir, start), std::move(fi), CHARSET_ANSI);
    // The undo log must exist before the run, because Step reads its edit ids.
    p.doc->EnsureUndoLog();
    p.page->SetCurrent(true);
    p.Show();
    p.View()->setFocus();
    ModelRun run(env, p, seed, start);
    run.Run(1000, text);
    TFormEdit::SetClipboard(nullptr);
    // After a fatal failure the model may be wrong, so nothing is saved or compared.
    if (::testing::Test::HasFatalFailure())
        return;
    // The seeded run reached the column code, not only its refusals.
    EXPECT_GT(run.columnEdits, 40);

    const QString saved = dir.filePath(QStringLiteral("saved.bin"));
    const QString expected = dir.filePath(QStringLiteral("model.bin"));
    // The document is saved through SaveAs, the model is written next to it, and cmp compares the
    // two files; exit code 0 means they are identical.
    ASSERT_GE(p.doc->SaveAs(saved, nullptr), 0);
    QFile f(expected);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(run.model);
    f.close();
    // Through the program's own runner, not QProcess: Qt starts its child
    // with a raw clone that leaves the thread checker blind to this thread's
    // later locks, in this test and the ones after it.
    int code = -1;
    // The comparison may run for up to 60000 ms.
    EXPECT_EQ(RPlatform::RunProcessWait(QStringLiteral("cmp"), {saved, expected}, QString(), 60000,
                                        &code),
              0);
    EXPECT_EQ(code, 0);
}

} // namespace

TEST(PageModel, HexPageTypingDeletesPastesUndoAndRedoMatchTheModel)
{
    // A fixed seed makes a failing step repeatable from one run to the next.
    RunModel(false, 20261213);
}

TEST(PageModel, TextPageTypingDeletesPastesUndoAndRedoMatchTheModel)
{
    RunModel(true, 4242);
}
