// Area text for export: digits and separators of each format, the
// character area with its escapes, colour markup, and that a cut output is
// always reported and never leaves a tag open.
#include "EditorTestSupport.h"

#include "base/containers/RListInt.h"

#include <string>
#include <vector>

using namespace edittest;

namespace {

class EditExportTest : public CharSetFixture
{
protected:
    void SetUp() override
    {
        CharSetFixture::SetUp();
        view = MakeView();
        page = std::make_unique<TestPage>(view.get());
        view->SetCharSetById(CHARSET_ANSI);
    }
    void TearDown() override
    {
        page.reset();
        view.reset();
        CharSetFixture::TearDown();
    }
    // The area text of all bytes of the page; the buffer grows as the
    // export's does until the text fits.
    std::string Area(int count, int type, int format, const RListInt *table = nullptr,
                     Rint64 pos = 0)
    {
        for (size_t size = 256;; size *= 2) {
            std::vector<char> out(size);
            const int n =
                view->AreaToString(pos, count, type, format, out.data(), int(out.size()), table);
            if (n < 0 && size < (size_t(1) << 22))
                continue;
            EXPECT_EQ(n, int(std::strlen(out.data())));
            return out.data();
        }
    }

    std::unique_ptr<REditOrvo> view;
    std::unique_ptr<TestPage> page;
};

int Occurrences(const std::string &s, const std::string &what)
{
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(EditExportTest, DigitsAndGroupSeparators)
{
    struct Case
    {
        QByteArray bytes;
        int type, group, lower;
        const char *text;
    };
    const Case cases[] = {
        {QByteArray("\x00\xFF", 2), 0, 1, 0, " 00 FF "},
        {QByteArray("\x00\xFF", 2), 3, 2, 0, " 0000000011111111 "},
        {QByteArray("\x07", 1), 4, 1, 0, " 007 "},
        {QByteArray("\xFF", 1), 2, 1, 0, " 377 "},
        {QByteArray("\xAB\xCD\xEF", 3), 0, 1, 1, " ab cd ef "},
        {QByteArray("\x01\x02\x03\x04\x05", 5), 0, 4, 0, " 01020304 05"},
        {QByteArray("\x01\x02\x03", 3), 4, 0, 0, " 001002003"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        page->SetBytes(c.bytes);
        view->SetGroupSize(c.group);
        view->lowercaseHex = c.lower;
        EXPECT_EQ(Area(c.bytes.size(), c.type, 0), c.text);
        // Default colours carry no markup in any format.
        EXPECT_EQ(Area(c.bytes.size(), c.type, 1), c.text);
        EXPECT_EQ(Area(c.bytes.size(), c.type, 2), c.text);
    }
}

TEST_F(EditExportTest, CharactersEscapedPerFormat)
{
    page->SetBytes(QByteArray("a<b&c\\{}\xE9>", 10));
    view->SetBytesPerLine(16);
    EXPECT_EQ(Area(5, 1, 0), " a<b&c");
    EXPECT_EQ(Area(5, 1, 1), " a&lt;b&amp;c");
    EXPECT_EQ(Area(10, 1, 1), " a&lt;b&amp;c\\{}\xC3\xA9&gt;");
    // RTF: the document cannot write control words or groups; characters
    // of the header's code page 1252 are written as its bytes.
    EXPECT_EQ(Area(10, 1, 2), " a<b&c\\\\\\{\\}\\'e9>");

    // A full hex row ends with a space; a control character shows as on
    // screen, so it cannot break the export's line.
    page->SetBytes(QByteArray("ab\ncd\0ef", 8));
    view->SetBytesPerLine(8);
    EXPECT_EQ(Area(8, 1, 0), " ab.cd.ef ");
    EXPECT_EQ(Area(7, 1, 0), " ab.cd.e");
}

TEST_F(EditExportTest, TextModeLeavesLineEndsOut)
{
    TextView t(QByteArray("x\ty\r\n"), false);
    std::vector<char> out(64);
    EXPECT_EQ(t.view->AreaToString(0, 5, 1, 0, out.data(), 64, nullptr), 4);
    EXPECT_STREQ(out.data(), " x\ty");
}

TEST_F(EditExportTest, ColourMarkupOfRuns)
{
    page->SetBytes(QByteArray("ABCD"));
    view->SetGroupSize(1);
    // A and B red, C with a yellow background, D default.
    page->colorAt = [](Rint64 pos, int32_t *fore, int32_t *back) {
        if (pos < 2)
            *fore = 0x0000FF;
        else if (pos == 2)
            *back = 0x00FFFF;
    };
    EXPECT_EQ(Area(4, 0, 1), " <font color=\"#FF0000\" >41 42 </font>"
                             "<font style=\"background-color: #FFFF00;\">43 </font>44 ");
    EXPECT_EQ(Area(4, 0, 0), " 41 42 43 44 ");

    RListInt table;
    table.Append(0x123456);
    table.Append(0x00FFFF);
    table.Append(0x0000FF);
    EXPECT_EQ(Area(4, 0, 2, &table), " \\cf3 41 42 \\cf0 \\highlight2 43 \\highlight0 44 ");
    // Without a table, or with the colour missing from it, no markup.
    EXPECT_EQ(Area(4, 0, 2), " 41 42 43 44 ");
    RListInt other;
    other.Append(0x777777);
    EXPECT_EQ(Area(4, 0, 2, &other), " 41 42 43 44 ");

    // Explicit default colours need no markup either.
    page->colorAt = [this](Rint64, int32_t *fore, int32_t *back) {
        *fore = view->foreColor;
        *back = view->backColor;
    };
    EXPECT_EQ(Area(4, 1, 1), " ABCD");
}

TEST_F(EditExportTest, CutOutputIsReportedAndClosesItsTags)
{
    // Every byte a run of its own colour.
    page->SetBytes(QByteArray(40, 'x'));
    page->colorAt = [](Rint64 pos, int32_t *fore, int32_t *) { *fore = int32_t(pos) + 1; };
    const std::string whole = Area(40, 0, 1);
    ASSERT_EQ(Occurrences(whole, "<font"), 40);
    const int length = int(whole.size());
    std::vector<char> out(size_t(length) + 1);
    // Exactly enough room for the text and its NUL.
    EXPECT_EQ(view->AreaToString(0, 40, 0, 1, out.data(), length + 1, nullptr), length);
    EXPECT_EQ(whole, out.data());
    for (int room : {length, length / 2, 20, 2, 1}) {
        SCOPED_TRACE(room);
        EXPECT_EQ(view->AreaToString(0, 40, 0, 1, out.data(), room, nullptr), -1);
        const std::string cut = out.data();
        EXPECT_LT(int(cut.size()), room);
        EXPECT_EQ(whole.compare(0, cut.size(), cut), 0);
        EXPECT_EQ(Occurrences(cut, "<font"), Occurrences(cut, "</font>"));
    }
    // One run longer than the room: only the leading space goes in.
    page->SetBytes(QByteArray(100000, 'y'));
    page->colorAt = nullptr;
    EXPECT_EQ(view->AreaToString(0, 100000, 0, 1, out.data(), 40, nullptr), -1);
    EXPECT_STREQ(out.data(), " ");
    EXPECT_EQ(view->AreaToString(0, 40, 0, 1, out.data(), 0, nullptr), -1);
    EXPECT_EQ(view->AreaToString(0, 40, 9, 1, out.data(), length + 1, nullptr), -1);
}

TEST_F(EditExportTest, LongBinaryLineComesOutWhole)
{
    const int n = 16384;
    QByteArray bytes(n + 4000, '\x5A');
    page->SetBytes(bytes);
    view->SetGroupSize(1);
    std::string s = Area(n, 3, 0);
    EXPECT_EQ(int(s.size()), 1 + 9 * n);
    EXPECT_EQ(s.substr(s.size() - 10), " 01011010 ");

    // Every byte coloured: the size still holds it all.
    page->colorAt = [](Rint64 pos, int32_t *fore, int32_t *back) {
        *fore = int32_t(pos & 0xFFFFFF);
        *back = int32_t((pos * 7) & 0xFFFFFF);
    };
    s = Area(n, 3, 1);
    EXPECT_EQ(Occurrences(s, "</font>"), n);

    // A run across the page's pieces keeps one tag.
    page->colorAt = [](Rint64, int32_t *fore, int32_t *) { *fore = 0x0000FF; };
    s = Area(n + 4000, 0, 1);
    EXPECT_EQ(Occurrences(s, "<font"), 1);
    EXPECT_EQ(int(s.size()), 1 + int(std::strlen("<font color=\"#FF0000\" >")) + 3 * (n + 4000) +
                                 int(std::strlen("</font>")));
}
