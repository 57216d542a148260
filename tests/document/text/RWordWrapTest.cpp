// Display rows of the line index: long-line rows with word wrap off, rows
// measured by a fixed-width stand-in of the editor view with it on.
#include "document/RWordWrap.h"
#include "HeadlessRecorder.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"

#include "TextTestSupport.h"
#include "base/text/RCharSetIds.h"
#include "base/threads/RUiHooks.h"

#include <QByteArray>
#include <memory>
#include <random>

namespace {

std::unique_ptr<RFile> MakeDoc(const QByteArray &bytes)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    if (!bytes.isEmpty())
        doc->InsertBytes(0, bytes.size(), bytes.constData(), -1, RFile::UndoNone);
    return doc;
}

// Every byte is one character of charWidth pixels; rows break after blanks,
// or before any character when the option is set.
class FixedWidthMeasurer : public RRowMeasurer
{
public:
    bool MeasureRowLength(int width, const uint8_t *bytes, int length, int option,
                          int *rowLength) override
    {
        ++calls;
        int x = 0, lastBreak = 0;
        for (int i = 0; i < length; ++i) {
            x += charWidth;
            if (x > width) {
                *rowLength = lastBreak;
                return lastBreak > 0;
            }
            if (option || bytes[i] == ' ')
                lastBreak = i + 1;
        }
        *rowLength = lastBreak;
        return false;
    }
    int charWidth = 1;
    int calls = 0;
};

// Never finds a break: the whole run always "fits" with no break point.
class NoBreakMeasurer : public RRowMeasurer
{
public:
    bool MeasureRowLength(int, const uint8_t *, int, int, int *rowLength) override
    {
        ++calls;
        *rowLength = 0;
        return false;
    }
    int calls = 0;
};

class WordWrapTest : public CharSetFixture
{
};

} // namespace

TEST_F(WordWrapTest, LongLinesWithWrapOff)
{
    QByteArray bytes(20000, 'a');
    bytes += "\r\n";
    bytes += QByteArray(8096, 'b');
    bytes += "\n";
    auto doc = MakeDoc(bytes);
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    index.ScanLinefeeds(0, doc->Size());
    ASSERT_EQ(index.GetLongLineLength(), 8096);
    EXPECT_EQ(index.GetLineRowCount(0), 3);
    EXPECT_EQ(index.GetRowStart(0, 1), 8096);
    EXPECT_EQ(index.GetRowStart(0, 2), 16192);
    EXPECT_EQ(index.GetRowStart(0, 3), -1);
    int lf = -1;
    EXPECT_EQ(index.GetRowLength(0, 0, &lf), 8096);
    EXPECT_EQ(lf, 0);
    EXPECT_EQ(index.GetRowLength(0, 1, &lf), 8096);
    EXPECT_EQ(index.GetRowLength(0, 2, &lf), 3808 + 2);
    EXPECT_EQ(lf, 2);
    EXPECT_EQ(index.GetRowLength(0, -1, &lf), 20002);
    EXPECT_EQ(index.GetLineRowCount(1), -1); // exactly the limit: one row
    EXPECT_EQ(index.GetRowCount(false), 3 + 2);
    Rint64 line = -1, row = -1;
    EXPECT_EQ(index.GetRowOfAddress(16192, &line, &row), 0);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(row, 2);

    // Rows follow an edit that shortens the line, and a new limit.
    doc->DeleteBytes(0, 10000, RFile::UndoNone);
    index.OnDelete(0, 10000);
    EXPECT_EQ(index.GetLineRowCount(0), 2);
    EXPECT_EQ(index.GetRowCount(false), 3 + 1);
    index.SetLongLineLength(1000);
    EXPECT_EQ(index.GetLineRowCount(0), 10);
    index.SetLongLineLength(0); // ignored
    EXPECT_EQ(index.GetLongLineLength(), 1000);
}

TEST_F(WordWrapTest, WrapOnNeedsAViewAndAWidth)
{
    auto doc = MakeDoc("aaaa bbbb cccc dddd\nshort");
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    index.ScanLinefeeds(0, doc->Size());
    index.SetWordWrap(1);
    index.SetWrapWidth(10);
    EXPECT_EQ(index.GetLineRowCount(0), -1); // no measuring view
    FixedWidthMeasurer m;
    index.SetMeasurer(&m);
    index.SetWrapWidth(0);
    EXPECT_EQ(index.GetLineRowCount(0), -1); // no width
    index.SetWrapWidth(10);
    EXPECT_EQ(index.GetLineRowCount(0), 2); // "aaaa bbbb " + "cccc dddd\n"
    EXPECT_EQ(index.GetRowStart(0, 1), 10);
    // A width change with wrap off changes nothing until wrap goes on again.
    index.SetWordWrap(0);
    index.SetWrapWidth(5);
    EXPECT_EQ(index.GetLineRowCount(0), -1);
    index.SetWordWrap(1);
    EXPECT_EQ(index.GetLineRowCount(0), 4);
    index.SetWrapOption(1); // break anywhere
    index.SetWrapWidth(3);
    EXPECT_EQ(index.GetLineRowCount(0), 7);
}

TEST_F(WordWrapTest, RowAndLineMapsAreInverse)
{
    std::mt19937 rng(7);
    QByteArray bytes;
    for (int l = 0; l < 700; ++l) {
        int words = int(rng() % 12);
        for (int w = 0; w < words; ++w)
            bytes += QByteArray(int(rng() % 9) + 1, 'w') + ' ';
        bytes += '\n';
    }
    auto doc = MakeDoc(bytes);
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    index.ScanLinefeeds(0, doc->Size());
    FixedWidthMeasurer m;
    index.SetMeasurer(&m);
    index.SetWrapWidth(17);
    index.SetWordWrap(1);
    Rint64 total = index.GetRowCount(false);
    ASSERT_GT(total, index.GetLineCount());
    Rint64 expect = 0;
    for (Rint64 line = 0; line < index.GetLineCount(); ++line) {
        Rint64 rows = std::max<Rint64>(1, index.GetLineRowCount(line));
        for (Rint64 row = 0; row < rows; ++row) {
            Rint64 abs = index.GetAbsoluteRow(line, row);
            ASSERT_EQ(abs, expect) << line << "," << row;
            ++expect;
            Rint64 l = -1, r = -1;
            ASSERT_EQ(index.GetLineOfRow(abs, &l, &r), 1);
            ASSERT_EQ(l, line);
            ASSERT_EQ(r, row);
            Rint64 start = index.GetRowStart(line, row);
            ASSERT_EQ(index.GetRowOfAddress(start, &l, &r), 0);
            ASSERT_EQ(l, line);
            ASSERT_EQ(r, row);
        }
    }
    EXPECT_EQ(expect, total);
    EXPECT_EQ(index.GetLineOfRow(total, nullptr, nullptr), -1);
    EXPECT_EQ(index.GetAbsoluteRow(index.GetLineCount(), 0), -1);
}

TEST_F(WordWrapTest, VeryLongLineIsWrappedOverItsStartAndReportedOnce)
{
    orvotest::Recorder()->ClearRecord();
    QByteArray bytes = QByteArray(150000, 'x') + "\n" + QByteArray(150000, 'y');
    auto doc = MakeDoc(bytes);
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    index.ScanLinefeeds(0, doc->Size());
    FixedWidthMeasurer m;
    index.SetMeasurer(&m);
    index.SetWrapOption(1);
    index.SetWrapWidth(1000);
    index.SetWordWrap(1);
    EXPECT_EQ(index.GetLineRowCount(0), 100);
    EXPECT_EQ(index.GetRowStart(0, 99), 99000);
    EXPECT_EQ(index.GetRowLength(0, 99), 150001 - 99000);
    EXPECT_EQ(index.GetLineRowCount(1), 100);
    // A row never spans two measuring chunks.
    index.SetWrapWidth(100000);
    EXPECT_EQ(index.GetLineRowCount(0), 25);
    EXPECT_EQ(index.GetRowStart(0, 24), 24 * 4096);
    QStringList warnings = orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning);
    EXPECT_EQ(warnings.count(QStringLiteral("Very long line 1 encountered and not fully wrapped. "
                                            "Hex mode recommended.")),
              1);
    EXPECT_EQ(warnings.size(), 1);
}

// A chunk that fits with no break point, or with its break at the chunk's
// start, must still move the walk on.
TEST_F(WordWrapTest, ChunksWithoutBreaksAlwaysAdvance)
{
    auto doc = MakeDoc(QByteArray(50000, 'z'));
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    index.ScanLinefeeds(0, doc->Size());
    NoBreakMeasurer m;
    index.SetMeasurer(&m);
    index.SetWrapWidth(80);
    index.SetWordWrap(1);
    EXPECT_EQ(index.GetLineRowCount(0), 50000 / 4096 + 1);
    EXPECT_EQ(index.GetRowStart(0, 1), 4096);
    EXPECT_LE(m.calls, 20);

    // A word longer than the width has no break point: the measurer lets
    // it run to the chunk's end, and the rest of the line fits after it.
    QByteArray mixed = QByteArray(9000, 'q') + QByteArray(" ab cd ef gh ij kl mn op");
    auto doc2 = MakeDoc(mixed);
    RLineIndex index2(doc2.get(), CHARSET_ANSI, 0, 0);
    index2.ScanLinefeeds(0, doc2->Size());
    FixedWidthMeasurer fm;
    index2.SetMeasurer(&fm);
    index2.SetWrapWidth(6);
    index2.SetWordWrap(1);
    EXPECT_EQ(index2.GetLineRowCount(0), 3);
    EXPECT_EQ(index2.GetRowStart(0, 1), 4096);
    EXPECT_EQ(index2.GetRowStart(0, 2), 8192);
}

TEST_F(WordWrapTest, WrapIsRecommendedForManyLongLines)
{
    for (int longLines : {7, 8}) {
        QByteArray bytes;
        for (int l = 0; l < 256; ++l)
            bytes += QByteArray(l < longLines ? 141 : 20, 'a') + (l < 255 ? "\n" : "");
        auto doc = MakeDoc(bytes);
        RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
        index.ScanLinefeeds(0, doc->Size());
        EXPECT_EQ(index.IsWrapRecommended(), longLines == 8) << longLines;
    }
    // UTF-16: 282 bytes are 141 characters.
    QByteArray wide;
    for (int l = 0; l < 10; ++l)
        wide += QByteArray(280, 'a') + QByteArray("\n\0", 2);
    auto doc = MakeDoc(wide);
    RLineIndex index(doc.get(), CHARSET_UNICODE, 0, 0);
    index.ScanLinefeeds(0, doc->Size());
    EXPECT_TRUE(index.IsWrapRecommended());
    auto empty = MakeDoc(QByteArray());
    RLineIndex none(empty.get(), CHARSET_ANSI, 0, 0);
    EXPECT_FALSE(none.IsWrapRecommended());
}
