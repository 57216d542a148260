// The editor-row exports over a row source that stands in for the page:
// the RTF colour table, cancellation in the table and in the rows, and the
// print layout entered and left once.
#include "IoTestSupport.h"
#include "TestUtil.h"

#include "base/containers/RListInt.h"
#include "base/threads/RProgress.h"
#include "document/RDocumentView.h"
#include "document/RFile.h"
#include "io/RExportRowSource.h"

#include <QDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace iotest;

namespace {

// Rows of hex digits; every byte has its own foreground colour (its
// position), unless colourless. Cancels the export at a chosen call.
class FakeRowSource : public RDocumentView, public RExportRowSource
{
public:
    explicit FakeRowSource(RFile *doc) : m_doc(doc) {}
    RFile *ExportRowDocument() override { return m_doc; }
    bool ExportRowsAreLines() override { return false; }
    // Counting begin and end calls lets each test check that the print layout is entered once and
    // left once, including when the export is cancelled.
    void ExportRowsBegin(int) override { ++begins; }
    void ExportRowsEnd() override { ++ends; }
    bool ExportShowsAddress() override { return true; }
    bool ExportHasSecondArea() override { return secondArea; }
    // Writes eight upper-case hex digits and a colon, so every address is 9 characters; position
    // 0x10 gives "00000010:".
    int ExportAddressText(Rint64 position, char *buffer) override
    {
        return std::sprintf(buffer, "%08llX:", static_cast<long long>(position));
    }
    // The caller's buffer must hold 3 characters per byte plus the terminating NUL that sprintf
    // writes.
    int ExportAreaText(Rint64 position, int count, int, int, char *buffer, int maxLength,
                       RListInt *) override
    {
        // Cancelling only flags the thread's progress; this call still fills the buffer, so the
        // export must notice the flag itself.
        if (++areaCalls == cancelAtArea)
            RProgress::GetForThread()->Cancel();
        // Returning -1 when the text plus its NUL would not fit tells the exporter that the buffer
        // is too small. Checking with >= keeps room for that NUL: 8000 bytes need 24000 characters
        // and a 24001-character buffer.
        if (count * 3 >= maxLength)
            return -1;
        char *p = buffer;
        for (int i = 0; i < count; ++i)
            p += std::sprintf(p, " %02X", unsigned(position + i) & 0xFF);
        return int(p - buffer);
    }
    // Every byte gets a different foreground colour equal to its position, so N bytes ask the RTF
    // table for N distinct colours. A value of -1 means no colour, and backgrounds are always -1.
    void ExportColors(Rint64 position, int count, uint8_t *, int32_t *fore, int32_t *back) override
    {
        if (++colorCalls == cancelAtColors)
            RProgress::GetForThread()->Cancel();
        for (int i = 0; i < count; ++i) {
            fore[i] = colourless ? -1 : int32_t(position + i);
            back[i] = -1;
        }
    }
    // Returning false reports that no line mapping exists, matching ExportRowsAreLines returning
    // false.
    bool ExportLineOf(Rint64, Rint64 *, Rint64 *, int *) override { return false; }

    // Borrowed; the test owns the document and must keep it alive longer than this source.
    RFile *m_doc;
    int begins = 0, ends = 0, areaCalls = 0, colorCalls = 0;
    // -1 never equals a call counter, so no cancel happens unless a test sets one.
    int cancelAtArea = -1, cancelAtColors = -1;
    bool colourless = false;
    bool secondArea = false;
};

// The filler byte does not matter, because the fake derives all text and colours from positions.
// The caller owns the returned document.
RFile *RowDocument(int size)
{
    RFile *f = NewFileObject(RFile::KindTemporary, RFile::DeviceFile);
    const QByteArray bytes(size, 'a');
    f->InsertBytes(0, bytes.size(), bytes.constData(), 0, RFile::UndoNone, true);
    return f;
}

} // namespace

// 1100 bytes would need 1100 distinct colours, so the count of "\red" entries shows that the table
// stops at 1024.
TEST(RExportRowsTest, RtfColourTableHoldsAtMost1024DistinctColours)
{
    std::unique_ptr<RFile> doc(RowDocument(1100));
    FakeRowSource rows(doc.get());
    orvotest::TempDir dir;
    const QString out = dir.file(QStringLiteral("rows.rtf"));
    RExport e;
    ASSERT_EQ(e.ExportFile(EXPORT_RTF, out, doc.get(), &rows, 0, 0, 1100, 16, 0, 1, 1, 0, 0), 0);
    const QByteArray rtf = ReadFile(out);
    const int table = int(rtf.indexOf("{\\colortbl ;"));
    ASSERT_GT(table, 0);
    // The group runs from the table's opening brace up to the first "}" followed by a line feed
    // after it.
    const QByteArray group = rtf.mid(table, rtf.indexOf("}\n", table) - table);
    EXPECT_EQ(group.count("\\red"), 1024);
    EXPECT_TRUE(group.contains("\\red1\\green0\\blue0;")); // 0x000001 is red 1
    EXPECT_EQ(rows.begins, 1);
    EXPECT_EQ(rows.ends, 1);
    // The export must release its colour table when it finishes.
    EXPECT_EQ(e.colorTable, nullptr);

    // With every colour -1 there is nothing to list, so no colour table may be written at all.
    rows.colourless = true;
    ASSERT_EQ(e.ExportFile(EXPORT_RTF, out, doc.get(), &rows, 0, 0, 64, 16, 0, 1, 1, 0, 0), 0);
    EXPECT_FALSE(ReadFile(out).contains("{\\colortbl"));
}

// Uses the same output path for every case, so the final directory listing shows that no cancelled
// export left a file.
TEST(RExportRowsTest, EscapeInTheColourTableOrTheRowsCancelsAndLeavesNoFile)
{
    std::unique_ptr<RFile> doc(RowDocument(4096));
    orvotest::TempDir dir;
    const QString out = dir.file(QStringLiteral("rows.rtf"));
    {
        FakeRowSource rows(doc.get());
        // The third colour query cancels while the table is still being built, before any row is
        // written.
        rows.cancelAtColors = 3;
        RExport e;
        EXPECT_EQ(e.ExportFile(EXPORT_RTF, out, doc.get(), &rows, 0, 0, 4096, 16, 0, 1, 1, 0, 0),
                  -9);
        EXPECT_EQ(e.colorTable, nullptr);
        EXPECT_EQ(rows.begins, 0) << "the layout is entered after the table";
        EXPECT_EQ(rows.ends, 0);
    }
    for (int type : {int(EXPORT_HEX_EDITOR_AREAS), int(EXPORT_HTML), int(EXPORT_RTF)}) {
        FakeRowSource rows(doc.get());
        // The second area call cancels the first row. areaCalls staying at 2 shows that the export
        // stops right after it, while begins and ends at 1 show the layout is still left.
        rows.cancelAtArea = 2;
        RExport e;
        EXPECT_EQ(e.ExportFile(type, out, doc.get(), &rows, 0, 0, 4096, 16, 0, 1, 1, 0, 0), -9);
        EXPECT_EQ(rows.begins, 1);
        EXPECT_EQ(rows.ends, 1) << "type " << type;
        EXPECT_EQ(rows.areaCalls, 2);
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(RProgress::GetForThread()->IsRunning());
}

// One 8000-byte row forces the fake to reject smaller buffers until one fits. The expected length
// is 9 address characters, plus 8000 × 3 area characters, plus one line feed, giving 24010.
TEST(RExportRowsTest, AreaTextLongerThanTheFirstBufferIsNotCut)
{
    std::unique_ptr<RFile> doc(RowDocument(8000));
    FakeRowSource rows(doc.get());
    RExportRequest r = Request(EXPORT_HEX_EDITOR_AREAS, 8000);
    r.size = 8000;
    RMemoryTextOutput text;
    RExport e;
    ASSERT_EQ(e.ExportRows(r, rows, text), 0);
    EXPECT_EQ(text.Text().size(), 9 + 8000 * 3 + 1);
}

// With a second area, a last row shorter than the row before it must be padded by 3 spaces for
// each missing byte before the second area starts.
TEST(RExportRowsTest, ShortLastRowIsPaddedToLineUpItsSecondArea)
{
    std::unique_ptr<RFile> doc(RowDocument(20));
    FakeRowSource rows(doc.get());
    rows.secondArea = true;
    RExportRequest r = Request(EXPORT_HEX_EDITOR_AREAS, 16);
    RExport e;
    for (int size : {20, 4}) {
        r.start = 0;
        r.size = size;
        RMemoryTextOutput text;
        ASSERT_EQ(e.ExportRows(r, rows, text), 0);
        // The text ends with a line feed, so the last element of the split is empty and the last
        // row is the one before it.
        const QList<QByteArray> lines = text.Text().split('\n');
        const QByteArray last = lines[lines.size() - 2];
        // Address, the first area, padding only below a full row, the second area.
        // A short row at the document's start has no full row to line up with.
        const QByteArray own = size == 20 ? " 10 11 12 13" : " 00 01 02 03";
        // 20 bytes at 16 per row leave 4 bytes on the second row, so 12 bytes are missing and 36
        // spaces are expected. With 4 bytes there is a single row and no padding.
        const QByteArray pad = size == 20 ? QByteArray(12 * 3, ' ') : QByteArray();
        const QByteArray address = size == 20 ? "00000010:" : "00000000:";
        EXPECT_EQ(last, address + own + pad + own) << size;
    }
}
