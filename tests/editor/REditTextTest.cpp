// Character, blank and indentation services of the view.
#include "EditorTestSupport.h"

using namespace edittest;

namespace {

// Each test gets a new view from MakeView set to the ANSI character set, so one byte is one
// character until a test picks another set.
class EditTextTest : public CharSetFixture
{
protected:
    void SetUp() override
    {
        CharSetFixture::SetUp();
        view = MakeView();
        view->SetCharSetById(CHARSET_ANSI);
    }
    // Reads a C string's bytes in place without copying, so the pointer is only good while the
    // string is.
    static const uint8_t *B(const char *s) { return reinterpret_cast<const uint8_t *>(s); }
    static int L(const char *s) { return int(std::strlen(s)); }
    // Runs ConvertTabsAndSpaces into a buffer one byte longer than capacity and filled with 0xEE.
    // The extra byte must still be 0xEE afterwards, which catches any write past capacity. count
    // receives the call's return value, which the tests read as the number of characters replaced,
    // or -1 when the output does not fit. Only the first length bytes are returned.
    QByteArray Convert(int toTabs, const char *in, int tabSize, int *count, int capacity = 256)
    {
        std::vector<uint8_t> out(size_t(capacity) + 1, 0xEE);
        int length = 0;
        *count = view->ConvertTabsAndSpaces(toTabs, B(in), L(in), out.data(), capacity, &length,
                                            tabSize);
        EXPECT_EQ(out[size_t(capacity)], 0xEE) << "wrote past the capacity";
        return QByteArray(reinterpret_cast<const char *>(out.data()), length);
    }
    std::unique_ptr<REditOrvo> view;
};

} // namespace

TEST_F(EditTextTest, IndentColumnsAndOffsets)
{
    // columns is the indent's width with each tab run to the next stop, bytes is the count of
    // leading blank bytes, and found is 1 when a non-blank follows and 0 for an all-blank line.
    // For "\t  a" at tab size 4, the tab reaches column 4 and two spaces make 6, over 3 bytes. At
    // tab size 0 each tab counts as one column.
    struct Case
    {
        const char *text;
        int tabSize, columns, bytes, found;
    } cases[] = {
        {"\t  a", 4, 6, 3, 1}, {"    ", 4, 4, 4, 0}, {"  \tx", 8, 8, 3, 1},
        {"\t\ta", 0, 2, 2, 1}, {"x", 4, 0, 0, 1},   {"", 4, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Set to -1 first, so an output the call never writes fails the check.
        int columns = -1, bytes = -1, found = -1;
        view->MeasureIndent(B(c.text), L(c.text), &columns, &bytes, c.tabSize, &found);
        EXPECT_EQ(columns, c.columns) << c.text;
        EXPECT_EQ(bytes, c.bytes) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
    // ColumnToOffset counts columns from 0 and OffsetToColumn reports them from 1. The tab fills
    // columns 0 to 3, 'a' is column 4 (offset 1, reported as 5) and 'b' is column 5 (offset 2). A
    // column or offset past the line gives -1.
    EXPECT_EQ(view->ColumnToOffset(B("\tab"), 3, 5, 4), 2);
    EXPECT_EQ(view->ColumnToOffset(B("\tab"), 3, 0, 4), 0);
    EXPECT_EQ(view->ColumnToOffset(B("\tab"), 3, 9, 4), -1);
    EXPECT_EQ(view->OffsetToColumn(B("\tab"), 3, 1, 4), 5);
    EXPECT_EQ(view->OffsetToColumn(B("\tab"), 3, 0, 0), 1);
    EXPECT_EQ(view->OffsetToColumn(B("\tab"), 3, 7, 4), -1);
    // Byte 0xA0 counts as a blank here, along with space and tab.
    EXPECT_EQ(view->FindFirstNonBlank(B(" \t\xA0x"), 4), 3);
    // CR and LF are blanks too, so an all-blank run gives -1.
    EXPECT_EQ(view->FindFirstNonBlank(B(" \t\r\n"), 4), -1);
    // The result is the offset where the trailing run of blanks starts: "ab  \t" has its blanks
    // from offset 2, and no trailing blank gives -1.
    EXPECT_EQ(view->FindTrailingBlanks(B("ab  \t"), 5), 2);
    EXPECT_EQ(view->FindTrailingBlanks(B("ab"), 2), -1);

    // Two-byte characters: a space and a tab are four bytes.
    view->SetCharSetById(CHARSET_UNICODE);
    int columns = 0, bytes = 0;
    // The embedded zero bytes rule out L, so the length 6 is given by hand. Space and tab take two
    // bytes each, and the tab runs from column 1 to 4.
    view->MeasureIndent(B(" \0\t\0a\0"), 6, &columns, &bytes, 4);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(bytes, 4);
}

TEST_F(EditTextTest, TabsAndSpacesConversion)
{
    int count = 0;
    // Four spaces ending on stop 4 become one tab and count 4. In "a b" the space ends at column
    // 2, which is not a stop, so nothing changes. In "ab  c" the two spaces end on stop 4 and
    // become one tab.
    EXPECT_EQ(Convert(1, "    x", 4, &count), QByteArray("\tx"));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(Convert(1, "a b", 4, &count), QByteArray("a b"));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Convert(1, "ab  c", 4, &count), QByteArray("ab\tc"));
    EXPECT_EQ(count, 2);
    // When expanding, the first tab gives 4 spaces and x sits at column 4. The second tab runs
    // from 5 to 8 as 3 spaces, and count is the 2 tabs. A tab size of 0 expands a tab to a single
    // space.
    EXPECT_EQ(Convert(0, "\tx\t", 4, &count), QByteArray("    x   "));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(Convert(0, "a\t", 0, &count), QByteArray("a "));
    EXPECT_EQ(count, 1);

    // One tab of 65535 columns does not fit in 100 bytes: said, not overrun.
    QByteArray part = Convert(0, "\t", 65535, &count, 100);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(part, QByteArray(100, ' '));
    // "ab" plus a tab to column 4 needs more than 3 bytes, so the call reports -1 and writes no
    // more than the capacity.
    part = Convert(0, "ab\tc", 4, &count, 3);
    EXPECT_EQ(count, -1);
    EXPECT_LE(part.size(), 3);
}

TEST_F(EditTextTest, AutomaticIndentAndUnindent)
{
    TextView t("      x\n        y\n  if (x) {\n  else:\n", false);
    REditOrvo &v = *t.view;
    uint8_t out[64];
    int length = 0;
    // Backspace in the indentation: back to the previous indent stop.
    ASSERT_TRUE(v.ComputeIndent(6, out, 0, &length, 64, true, false));
    EXPECT_EQ(length, 2);
    ASSERT_TRUE(v.ComputeIndent(16, out, 0, &length, 64, true, false));
    EXPECT_EQ(length, 4);

    // Enter after "{": kind 1 adds the indent size, kind 0 does not.
    const Rint64 brace = 18 + 10;
    ASSERT_TRUE(v.ComputeIndent(brace, out, 1, &length, 64, false, false));
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(out), length), QByteArray(6, ' '));
    ASSERT_TRUE(v.ComputeIndent(brace, out, 0, &length, 64, false, false));
    EXPECT_EQ(length, 2);
    // With the last argument true, the first 4 columns come out as one tab followed by the
    // remaining 2 spaces.
    ASSERT_TRUE(v.ComputeIndent(brace, out, 1, &length, 64, false, true));
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(out), length), QByteArray("\t  "));
    // A capacity of 3 cuts the 6-byte indent to 3 bytes.
    ASSERT_TRUE(v.ComputeIndent(brace, out, 1, &length, 3, false, false));
    EXPECT_EQ(length, 3);
    // Kind 2 after ':'.
    const Rint64 colon = brace + 1 + 7;
    // "  else:" is indented 2, and kind 2 adds 4 after the colon, giving 6.
    ASSERT_TRUE(v.ComputeIndent(colon, out, 2, &length, 64, false, false));
    EXPECT_EQ(length, 6);
    // At a line's start there is nothing to indent from.
    EXPECT_FALSE(v.ComputeIndent(0, out, 1, &length, 64, false, false));

    EXPECT_EQ(v.GetIndentWidth(17), 8);
    EXPECT_EQ(v.GetIndentWidth(3), 3);
    // Both indents are spaces only, so a tab size of 0 leaves the width unchanged.
    v.tabSize = 0;
    EXPECT_EQ(v.GetIndentWidth(17), 8);
}

TEST_F(EditTextTest, PrintableClustersAndDisplayTexts)
{
    const char16_t softHyphen[] = {0x00AD};
    const char16_t control[] = {0x0001};
    const char16_t eAcute[] = {0x00E9};
    const char16_t tab[] = {u'\t'};
    const char16_t pair[] = {0xD83D, 0xDE00};
    // A soft hyphen shows as '-'. The last argument picks what a control character shows as:
    // U+00AC with true, '.' with false.
    EXPECT_EQ(view->GetClusterDisplayText(softHyphen, 1, true), QStringLiteral("-"));
    EXPECT_EQ(view->GetClusterDisplayText(control, 1, true), QString(QChar(0x00AC)));
    EXPECT_EQ(view->GetClusterDisplayText(control, 1, false), QStringLiteral("."));
    EXPECT_TRUE(view->IsPrintableCluster(eAcute, 1, false));
    // A tab is printable only when the last argument is true. The surrogate pair is one printable
    // cluster of two units.
    EXPECT_TRUE(view->IsPrintableCluster(tab, 1, true));
    EXPECT_FALSE(view->IsPrintableCluster(tab, 1, false));
    EXPECT_TRUE(view->IsPrintableCluster(pair, 2, false));
    view->SetCharSetById(CHARSET_ASCII);
    // The e-acute that is printable under ANSI is not printable under ASCII.
    EXPECT_FALSE(view->IsPrintableCluster(eAcute, 1, false));
    // A private-use character is printable only with a glyph (none here).
    const char16_t privateUse[] = {0xF8FF};
    EXPECT_FALSE(view->IsPrintableCluster(privateUse, 1, false));
}

TEST_F(EditTextTest, WrapBreaks)
{
    int offset = -1;
    // The expectations fit 80 pixels holding 10 characters of 8 pixels. "aaaa bbbb " breaks after
    // its space at 10, a 16-letter word with no break point is cut at 10, and "aaaa" fits, so no
    // break is reported.
    EXPECT_TRUE(view->FindWrapBreak(80, B("aaaa bbbb cccc"), 14, false, &offset));
    EXPECT_EQ(offset, 10);
    EXPECT_TRUE(view->FindWrapBreak(80, B("abcdefghijklmnop"), 16, false, &offset));
    EXPECT_EQ(offset, 10);
    EXPECT_FALSE(view->FindWrapBreak(80, B("aaaa"), 4, false, &offset));
    // A hyphen breaks a word; break-anywhere takes every character.
    EXPECT_TRUE(view->FindWrapBreak(80, B("xx yyyy-zzzz"), 12, false, &offset));
    EXPECT_EQ(offset, 8);
    EXPECT_TRUE(view->FindWrapBreak(80, B("xx yyyyzzzz"), 11, true, &offset));
    EXPECT_EQ(offset, 10);
    // Tab stops with a tab size below 1 count as 1 character.
    view->tabSize = 0;
    // tabWidthPixels is read only after UpdateFontMetrics has taken in the new tab size.
    view->UpdateFontMetrics();
    EXPECT_EQ(view->tabWidthPixels, 8);
    // Blanks hang at the row's end: the break follows the third tab.
    EXPECT_TRUE(view->FindWrapBreak(20, B("\t\t\tx"), 4, false, &offset));
    EXPECT_EQ(offset, 3);
}

TEST_F(EditTextTest, WordWrapMeasuresWithTheView)
{
    // The 19-byte line wraps at 80 pixels into two rows of 10 bytes.
    TextView t("aaaa bbbb cccc dddd\n", true, 80);
    EXPECT_EQ(t.index->GetMeasurer(), t.view.get());
    EXPECT_EQ(t.index->GetLineRowCount(0), 2);
    EXPECT_EQ(t.view->GetWrapWidthBytes(), 10);
    // Another view on the same index takes over; destroying the first
    // leaves the second in place.
    auto other = MakeView();
    other->SetLineIndex(t.index.get());
    EXPECT_EQ(t.index->GetMeasurer(), other.get());
    t.view.reset();
    EXPECT_EQ(t.index->GetMeasurer(), other.get());
    other.reset();
    EXPECT_EQ(t.index->GetMeasurer(), nullptr);

    uint8_t bytes[8];
    int count = 0;
    // A default-constructed view, with no character set from the fixture, encodes a line feed as
    // two bytes, the first a carriage return.
    REditOrvo plain;
    EXPECT_TRUE(plain.EncodeCharacter(QChar(10), bytes, &count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(bytes[0], 13);
}
