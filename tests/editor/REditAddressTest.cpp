// Address texts in every mode, with their digit counts.
#include "EditorTestSupport.h"

#include "document/RAddressMap.h"

using namespace edittest;

namespace {

// Each test gets a new view with 8 address digits in one colon group, then sets the mode fields
// directly before each call to Format.
class EditAddressTest : public CharSetFixture
{
protected:
    void SetUp() override
    {
        CharSetFixture::SetUp();
        view = MakeView();
        view->addressDigits = 8;
        view->addressColonGroups = 1;
    }
    // A line of -1 means no line is given, so the view works from the address. Giving a line with
    // address -1 makes it work from the line instead. The digit count that FormatAddress returns
    // is kept in lastDigits for the checks.
    std::string Format(Rint64 address, Rint64 line = -1)
    {
        char text[REditOrvo::kAddressTextSize];
        lastDigits = view->FormatAddress(line, address, text);
        return text;
    }
    std::unique_ptr<REditOrvo> view;
    int lastDigits = 0;
};

} // namespace

TEST_F(EditAddressTest, ModesOfTheExamples)
{
    // The expected texts match 512-byte sectors: 0x12345 is 74565 = 145*512 + 325, shown as
    // 145|325 in mode 6 and as 0091|145 (hex) in mode 5. Mode 8 shows half the address, 0x91A2,
    // and mode 3 shows 0x1234 as octal 11064. In hex modes the digit count is the number of
    // significant digits (0x12345 gives 5, 0x91 gives 2); decimal modes report 0.
    struct Case
    {
        int mode, typeMarks, markerStyle, minDigits;
        Rint64 address;
        const char *text;
        int digits;
    } cases[] = {
        {0, 0, 0, 4, 0x12345, "0001:2345 ", 5},
        {0, 1, 0, 4, 0x12345, "0001:2345h ", 5},
        {0, 1, 1, 4, 0x12345, "0x0001:2345 ", 5},
        {0, 1, 2, 4, 0x12345, "0001:2345 ", 5},
        {8, 0, 0, 4, 0x12345, "0000:91A2w ", 4},
        {8, 1, 0, 4, 0x12345, "0000:91A2wh ", 4},
        {5, 0, 0, 4, 0x12345, "0000:0091|145 ", 2},
        {1, 0, 0, 4, 0x1234, "4660 ", 0},
        {3, 0, 0, 4, 0x1234, "11064 ", 0},
        {3, 1, 0, 4, 0x1234, "11064o ", 0},
        {9, 0, 0, 4, 0x12345, "37282w ", 0},
        {6, 0, 0, 4, 0x12345, " 145|325 ", 0},
        {7, 0, 0, 4, 0x12345, " ", 0},
        {0, 0, 0, 4, 0x123456789, "1:2345:6789 ", 9},
    };
    // Each case writes all four fields, so no setting from an earlier case carries over.
    for (const Case &c : cases) {
        view->addressFormat = c.mode;
        view->addressTypeSpecifiers = c.typeMarks;
        view->hexMarkerStyle = c.markerStyle;
        view->minAddressDigits = c.minDigits;
        EXPECT_EQ(Format(c.address), c.text) << "mode " << c.mode;
        EXPECT_EQ(lastDigits, c.digits) << "mode " << c.mode;
    }
    view->addressFormat = 0;
    // With the colon-after setting, the trailing space becomes a colon.
    view->addressColonAfter = 1;
    EXPECT_EQ(Format(0x12345), "0001:2345:");
}

TEST_F(EditAddressTest, SectorModes)
{
    struct Case
    {
        // The width of the remainder follows the digit count of the sector size, not of the
        // largest remainder. Size 256 is 0x100, so the remainder takes 3 digits even though it
        // never exceeds 0xFF; decimal 100 likewise takes 3.
        int mode, size;
        Rint64 address;
        const char *text;
    } cases[] = {
        {5, 255, 256, "0000:0001|01 "},  {5, 256, 257, "0000:0001|001 "},
        {5, 4096, 4097, "0000:0001|0001 "}, {6, 99, 100, "   1|01 "},
        {6, 100, 101, "   1|001 "},    {6, 1000, 1001, "   1|0001 "},
    };
    for (const Case &c : cases) {
        view->addressFormat = c.mode;
        view->sectorSize = c.size;
        EXPECT_EQ(Format(c.address), c.text) << c.mode << " " << c.size;
    }
    // Before the first sector, or without a sector size: no text.
    view->addressFormat = 5;
    view->sectorSize = 512;
    // Address 50 lies before a first sector that starts at offset 100.
    view->sectorOffset = 100;
    EXPECT_EQ(Format(50), "");
    view->sectorOffset = 0;
    // A sector size of 0 must give empty text in both sector modes rather than divide.
    view->sectorSize = 0;
    EXPECT_EQ(Format(50), "");
    view->addressFormat = 6;
    EXPECT_EQ(Format(50), "");
}

TEST_F(EditAddressTest, EveryModeAtOneHundredGibibytes)
{
    // In mode 5 this gives a / 512 = 0xC7FFFFF remainder 0x1FF. Mode 8 halves it to 0xC7FFFFFFF,
    // and mode 4 shows line a / 16 + 1 = 6710886400, since line numbers start at one.
    const Rint64 a = (Rint64(100) << 30) - 1; // 0x18_FFFF_FFFF
    view->sectorSize = 512;
    // The minimum of 2 is far below the 10 digits needed, so the line number must widen the text
    // past it.
    view->minLineNumberDigits = 2;
    struct Case
    {
        int mode;
        const char *text;
    } cases[] = {
        {0, "18:FFFF:FFFF "},   {1, "107374182399 "},      {3, "1437777777777 "},
        {4, " 6710886400"},     {5, "0C7F:FFFF|1FF "},     {6, "209715199|511 "},
        {8, "C:7FFF:FFFFw "},  {9, "53687091199w "},
    };
    for (const Case &c : cases) {
        view->addressFormat = c.mode;
        // Mode 4 shows line numbers: the line of the address at 16 bytes.
        EXPECT_EQ(Format(a, c.mode == 4 ? a / 16 : -1), c.text) << "mode " << c.mode;
    }
}

TEST_F(EditAddressTest, TheEndOfFileRowSetsTheWidth)
{
    // No bytes behind the sizes: the page answers zeros.
    TestPage page(view.get());
    struct Case
    {
        Rint64 size;
        const char *lastRow, *endRow;
    } cases[] = {
        {Rint64(4) << 30, "0:FFFF:FFF0 ", "1:0000:0000 "},
        {Rint64(5) << 30, "1:3FFF:FFF0 ", "1:4000:0000 "},
    };
    int width = -1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        view->SetFileSize(c.size);
        ASSERT_EQ(view->bytesPerLine, 16);
        // Rows are counted from the size at 16 bytes per row, e.g. 4 GiB / 16 - 1 is row
        // 0xFFFFFFF. Its address, 0xFFFFFFF0, needs 8 digits, but the end row at 0x100000000 needs
        // 9, so the width must be set by the end row.
        const Rint64 last = c.size / 16 - 1;
        EXPECT_EQ(Format(-1, last), c.lastRow);
        EXPECT_EQ(Format(-1, last + 1), c.endRow);
        // The area must hold the end row's text at one digit width per character.
        EXPECT_GE(view->addressAreaWidth, int(std::strlen(c.endRow) * view->digitWidth));
        // Nine digits either way.
        if (width >= 0) {
            EXPECT_EQ(view->addressAreaWidth, width);
        }
        width = view->addressAreaWidth;
    }
}

TEST_F(EditAddressTest, LineNumbersAndTheAddressMap)
{
    view->addressFormat = 4;
    view->minLineNumberDigits = 3;
    EXPECT_EQ(Format(-1, 0), "   1");
    view->lineNumberLeadingSpace = 0;
    EXPECT_EQ(Format(-1, 0), "  1");
    // Derived from the address: 35 is on line 2 at 16 bytes per line.
    EXPECT_EQ(Format(35, -1), "  3");

    RAddressMap map;
    // The map shifts addresses by 0x1000: mode 0 shows 0x10 as 1010, while line numbers are
    // unchanged.
    map.Add(0, 0x1000);
    view->addressMap = &map;
    EXPECT_EQ(Format(-1, 0), "  1");
    view->addressFormat = 0;
    EXPECT_EQ(Format(0x10), "0000:1010 ");
    // The map is a local, so the view's pointer to it is cleared before it goes out of scope.
    view->addressMap = nullptr;
}

TEST_F(EditAddressTest, ALineIndexAnsweringMinusOneGivesNoText)
{
    auto doc = MakeDoc("one\ntwo\n");
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    index.ScanLinefeeds(0, doc->Size());
    view->SetLineIndex(&index);
    view->SetTextMode(1);
    view->addressFormat = 0;
    EXPECT_EQ(Format(-1, 99), "");
    view->addressFormat = 4;
    EXPECT_EQ(Format(-1, -1), "");
    view->UpdateAddressWidth();
    // The index is a local, so the view lets go of it before the test ends.
    view->SetLineIndex(nullptr);
}
