// The editor-row exports (Hex Editor Areas, HTML, RTF) through a real page:
// row assembly, padding of the short last row, line rows of text pages and
// the document framing.
#include "PageTestSupport.h"

#include "io/RExport.h"
#include "io/RIoStreams.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pagetest;

namespace {

// Exports size bytes from start as rows, 16 per row unless given otherwise, into memory; the call
// must return 0.
QByteArray ExportRowsOf(Page &p, int type, Rint64 start, Rint64 size, int bytesPerRow = 16)
{
    RExportRequest r;
    r.type = type;
    r.start = start;
    r.size = size;
    r.bytesPerRow = bytesPerRow;
    RMemoryTextOutput out;
    RExport e;
    EXPECT_EQ(e.ExportRows(r, *p.page, out), 0);
    return out.Text();
}

QList<QByteArray> RowsOf(const QByteArray &text)
{
    // The empty piece after a final feed is dropped, so each element is one exported row.
    QList<QByteArray> rows = text.split('\n');
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

} // namespace

TEST(PageExportRows, ShortLastHexRowIsPaddedOnlyBelowAFullRow)
{
    Environment env;
    Page p(QByteArray("ABCDEFGHIJKLMNOPQRST"), false);
    // Twenty bytes at 16 per row give one full row and one row of four.
    const QList<QByteArray> rows = RowsOf(ExportRowsOf(p, EXPORT_HEX_EDITOR_AREAS, 0, 20));
    ASSERT_EQ(rows.size(), 2);
    const int charsFull = int(rows[0].indexOf("ABCDEFGHIJKLMNOP"));
    ASSERT_GT(charsFull, 0);
    // The short row's characters start at the same offset as the full row's, so its hex area is
    // padded out to full width.
    EXPECT_EQ(rows[1].indexOf("QRST"), charsFull);
    EXPECT_TRUE(rows[1].startsWith(QByteArray(rows[0].left(2)))); // address column first

    // Alone, the short row gets no more room than the page's own area text.
    const QList<QByteArray> alone = RowsOf(ExportRowsOf(p, EXPORT_HEX_EDITOR_AREAS, 16, 4));
    ASSERT_EQ(alone.size(), 1);
    EXPECT_EQ(alone[0], rows[1]);
}

TEST(PageExportRows, AddressColumnOffStartsRowsWithTheFirstArea)
{
    Environment env;
    Page p(QByteArray("ABCD"), false);
    p.fi->addressesHidden = 1;
    char area[256];
    // With addresses hidden, the row must begin with the text ExportAreaText gives for the same 4
    // bytes.
    const int n = p.page->ExportAreaText(0, 4, 0, 0, area, sizeof area, nullptr);
    ASSERT_GT(n, 0);
    const QList<QByteArray> rows = RowsOf(ExportRowsOf(p, EXPORT_HEX_EDITOR_AREAS, 0, 4));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QByteArray(area, n))) << rows[0].constData();
}

TEST(PageExportRows, TextPageGivesOneRowPerLineWholeAndWithoutItsFeed)
{
    Environment env;
    const QByteArray longLine(20000, 'x');
    // Five lines: ab, an empty line, cd, a 20000-byte line, and z with no final feed.
    Page p(QByteArray("ab\n\ncd\n") + longLine + "\nz", true);
    const QByteArray text = ExportRowsOf(p, EXPORT_HEX_EDITOR_AREAS, 0, p.doc->Size());
    const QList<QByteArray> rows = RowsOf(text);
    ASSERT_EQ(rows.size(), 5);
    char address[256];
    // ab and its feed take bytes 0-2, so the empty line starts at 3; its row holds its address
    // text and nothing else.
    p.page->ExportAddressText(3, address); // the empty line
    EXPECT_EQ(rows[1], QByteArray(address));
    EXPECT_TRUE(rows[0].endsWith("ab"));
    EXPECT_TRUE(rows[2].endsWith("cd"));
    EXPECT_TRUE(rows[3].contains(longLine)) << "a long line is never cut";
    EXPECT_TRUE(rows[4].endsWith("z"));
    // Rows end in a plain feed; no carriage return is added.
    EXPECT_FALSE(text.contains('\r'));
}

TEST(PageExportRows, HtmlAndRtfFramingThroughExportFile)
{
    Environment env;
    Page p(QByteArray("a<b>&{}\\"), false);
    QTemporaryDir dir;
    const QString html = dir.filePath("rows.html"), rtf = dir.filePath("rows.rtf");
    RExport e;
    ASSERT_EQ(e.ExportFile(EXPORT_HTML, html, p.doc.get(), p.page.get(), 0, 0, 8, 16, 0, 1, 1, 0, 0),
              0);
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    const QByteArray ht = h.readAll();
    // The rows sit in a pre block, with <, > and & escaped as entities.
    EXPECT_TRUE(ht.startsWith("<html>\n<body>\n<pre>\n"));
    EXPECT_TRUE(ht.endsWith("</pre>\n</body>\n</html>\n"));
    EXPECT_TRUE(ht.contains("a&lt;b&gt;&amp;"));

    ASSERT_EQ(e.ExportFile(EXPORT_RTF, rtf, p.doc.get(), p.page.get(), 0, 0, 8, 16, 0, 1, 1, 0, 0),
              0);
    QFile r(rtf);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    const QByteArray rt = r.readAll();
    // The RTF output escapes braces and backslashes and has no color table or color switches.
    EXPECT_TRUE(rt.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    EXPECT_FALSE(rt.contains("{\\colortbl ;"));
    EXPECT_FALSE(rt.contains("\\cf"));
    EXPECT_TRUE(rt.contains("\\{\\}\\\\"));
    EXPECT_TRUE(rt.endsWith("\\par\n}\n"));

    // Without a page the rows cannot be made.
    EXPECT_EQ(e.ExportFile(EXPORT_HTML, html, p.doc.get(), nullptr, 0, 0, 8, 16, 0, 1, 1, 0, 0),
              -1);
}
