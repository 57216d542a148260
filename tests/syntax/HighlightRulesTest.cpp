// Highlight rules: the ranges syntax, the lookup tables and the colouring
// pass over the bytes a page paints.
#include "ThemeTestUtil.h"
#include "HeadlessRecorder.h"

#include "config/records/RHighlight.h"
#include "syntax/RThemeProvider.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sentinel colour for every byte before painting; any byte that still holds it was left unpainted.
const RColor kUntouched(0x0A0A0A, 0x0B0B0B);

// Colours the bytes with the entry colours (not single) in a hex view.
std::vector<RColor> Paint(RHighlight &rule, const std::vector<uint8_t> &bytes, Rint64 start = 0,
                          int byteOrder = 0, bool single = false, bool textMode = false)
{
    std::vector<RColor> colors(bytes.size(), kUntouched);
    // Bytes and colours run in parallel: colour i belongs to the byte at offset start + i.
    rule.ApplyToColors(start, Rint64(bytes.size()), bytes.data(), colors.data(), byteOrder, single,
                       textMode);
    return colors;
}

std::vector<uint8_t> AllBytes()
{
    // Index equals byte value, so a colour's position tells which value was painted.
    std::vector<uint8_t> bytes(256);
    for (int i = 0; i < 256; ++i)
        bytes[size_t(i)] = uint8_t(i);
    return bytes;
}

// The byte values a method-0 rule with one entry colours.
std::vector<int> Marked(const QString &ranges)
{
    RHighlight rule;
    rule.AddEntry(ranges, RColor(0x111111, -1));
    // A single entry over all 256 values; the marked list is every value whose colour changed from
    // the sentinel.
    const std::vector<RColor> colors = Paint(rule, AllBytes());
    std::vector<int> marked;
    for (int i = 0; i < 256; ++i)
        if (colors[size_t(i)] != kUntouched)
            marked.push_back(i);
    return marked;
}

// Inclusive at both ends.
std::vector<int> Span(int first, int last)
{
    std::vector<int> v;
    for (int i = first; i <= last; ++i)
        v.push_back(i);
    return v;
}

class HighlightRules : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clearing the recorder keeps earlier warnings out of StatusWarnings; TearDown removes the
        // provider and rebuilds an empty theme, so later tests see neither.
        orvotest::Recorder()->ClearRecord();
        RTheme::Current().Build(QStringLiteral("Bright Sky"), 1, 0);
        SetThemeColorProvider(&CurrentThemeProvider());
    }
    void TearDown() override
    {
        SetThemeColorProvider(nullptr);
        RTheme::Current().Build(QString(), 1, 0);
    }
};

TEST_F(HighlightRules, RangesSyntax)
{
    std::vector<int> controls = Span(0, 31);
    controls.push_back(127);
    std::vector<int> letters = Span('A', 'Z');
    const std::vector<int> upper = letters;
    for (int c : Span('a', 'z'))
        letters.push_back(c);
    const struct
    {
        const char *ranges;
        std::vector<int> marked;
    } cases[] = {
        {"0..31,127", controls},
        {"10-5", {}},
        {"0x41-0x5A", upper},
        {"'a'..'z'", Span('a', 'z')},
        {"'\\r', '\\n'", {'\n', '\r'}},
        {"41h-5Ah 'a'..'z'", letters},
        {"250..300", Span(250, 255)},
        {"0x100", {}},
        {"',' '-' ' '", {' ', ',', '-'}},
        {"5-.9", Span(5, 9)},
        {",, 7 ,,", {7}},
    };
    // Traced cases: "10-5" runs backward and marks nothing, "250..300" is cut at 255, "0x100" lies
    // past a byte and marks nothing, "5-.9" still reads as 5 to 9, and empty items between commas
    // are skipped.
    for (const auto &c : cases)
        EXPECT_EQ(Marked(QString::fromUtf8(c.ranges)), c.marked) << c.ranges;
    // None of these texts counts as a parse error.
    EXPECT_TRUE(themetest::StatusWarnings().isEmpty());
}

// Long stretches are passed over in blocks where no marked value is
// present; every byte must still colour as it does on its own.
TEST_F(HighlightRules, LongStretchesColourAsByteByByte)
{
    const QStringList cases[] = {
        {QStringLiteral("0x41")},
        {QStringLiteral("0")},
        {QStringLiteral("0xFF")},
        {QStringLiteral("0-0x1F"), QStringLiteral("0x7F-0xFF")},
        {QStringLiteral("0x20-0x7E")},
        {QStringLiteral("1 3 5 7")},
        {QStringLiteral("1 3 5 7 9"), QStringLiteral("0xFE")},
        {QStringLiteral("0 255"), QStringLiteral("0x80"), QStringLiteral("0x10-0x12")},
    };
    std::vector<uint8_t> bytes(1000);
    uint32_t seed = 12345;
    const uint8_t often[] = {0, 1, 3, 7, 0x12, 0x41, 0x7E, 0x7F, 0x80, 0xFE, 0xFF};
    for (uint8_t &b : bytes) {
        // When the top byte of the seed is below 128, about half the time, the byte comes from the
        // values the entries name or border; otherwise it is any byte. Marked and unmarked bytes
        // therefore lie close together.
        seed = seed * 1103515245u + 12345u;
        b = (seed >> 24) < 128 ? often[(seed >> 8) % sizeof(often)] : uint8_t(seed >> 16);
    }
    for (const QStringList &entries : cases) {
        RHighlight rule;
        int n = 0;
        for (const QString &text : entries)
            rule.AddEntry(text, RColor(0x100 + n, n % 2 ? -1 : 0x200 + n)), ++n;
        std::vector<RColor> single(bytes.size(), kUntouched);
        for (size_t i = 0; i < bytes.size(); ++i)
            rule.ApplyToColors(Rint64(i), 1, &bytes[i], &single[i], 0, false, false);
        // The start offsets and the lengths 15, 16 and 17 put stretch ends at varied places; the
        // largest case, 13 + 987, ends exactly at the 1000 bytes.
        for (size_t from : {size_t(0), size_t(1), size_t(13)})
            for (size_t length : {size_t(0), size_t(15), size_t(16), size_t(17), size_t(987)}) {
                const std::vector<uint8_t> part(bytes.begin() + long(from),
                                                bytes.begin() + long(from + length));
                const std::vector<RColor> colors = Paint(rule, part);
                for (size_t i = 0; i < length; ++i)
                    ASSERT_EQ(colors[i], single[from + i])
                        << entries.join(QLatin1Char('|')).toStdString() << " at " << from + i;
            }
    }
}

TEST_F(HighlightRules, ShortsStartAtEvenAddressesInBothByteOrders)
{
    RHighlight rule;
    rule.SetMethod(1);
    rule.AddEntry(QStringLiteral("0x1234"), RColor(0x222222, -1));
    // From an odd start the first byte is skipped: units are (1,2) and (3,4);
    // the last byte is alone and never coloured.
    const std::vector<uint8_t> big = {0x12, 0x12, 0x34, 0x12, 0x34, 0x12};
    const std::vector<uint8_t> little = {0x34, 0x34, 0x12, 0x34, 0x12, 0x34};
    for (int order : {1, 0}) {
        SCOPED_TRACE(order);
        // Method 1 reads two-byte units. From the odd start 7, big-endian (1) reads 0x12,0x34 and
        // little-endian (0) reads 0x34,0x12 as 0x1234 in units (1,2) and (3,4).
        const std::vector<RColor> c = Paint(rule, order ? big : little, 7, order);
        // The entry's background is -1, so painted bytes keep the sentinel background.
        const RColor hit(0x222222, kUntouched.back);
        EXPECT_EQ(c, (std::vector<RColor>{kUntouched, hit, hit, hit, hit, kUntouched}));
    }
    // From an even start the same bytes pair differently, (0,1) (2,3) (4,5),
    // and hold no 0x1234.
    EXPECT_EQ(Paint(rule, big, 8, 1), std::vector<RColor>(big.size(), kUntouched));
}

TEST_F(HighlightRules, UniformWordTablesFoldIntoTheByteTable)
{
    RHighlight rule;
    rule.SetMethod(1);
    rule.AddEntry(QStringLiteral("0x4100..0x41FF"), RColor(1, 1));
    rule.AddEntry(QStringLiteral("0x4201"), RColor(2, 2));
    // Byte-table values count entries from 1, with 0 for no entry. A high byte whose whole
    // 0x00-0xFF range maps to one entry gets that entry and no word table. A high byte with only
    // some low bytes marked gets 255 and a word table.
    EXPECT_EQ(rule.ParseRanges(), 0);
    EXPECT_EQ(rule.byteTable[0x41], 1);
    EXPECT_FALSE(rule.wordTables[0x41]);
    EXPECT_EQ(rule.byteTable[0x42], 255);
    ASSERT_TRUE(rule.wordTables[0x42]);
    EXPECT_EQ(rule.wordTables[0x42][0x01], 2);
    EXPECT_EQ(rule.byteTable[0x43], 0);
    EXPECT_FALSE(rule.wordTables[0x43]);
    // Units (0,1) = 0x4199 take entry 1 from the byte table alone; (2,3) = 0x4201 hits the word
    // table; (4,5) = 0x4202 has no word entry.
    const std::vector<RColor> c = Paint(rule, {0x41, 0x99, 0x42, 0x01, 0x42, 0x02}, 0, 1);
    EXPECT_EQ(c[0], RColor(1, 1));
    EXPECT_EQ(c[3], RColor(2, 2));
    EXPECT_EQ(c[4], kUntouched);
}

TEST_F(HighlightRules, RuleColourComesFromTheThemeOrTheCustomPair)
{
    RTheme &theme = RTheme::Current();
    theme.SetSlot(323, -1);
    theme.SetSlot(324, 0x00AA00);
    theme.SetSlot(27, 0x0000BB);
    theme.SetSlot(28, -1);
    RHighlight rule;
    rule.AddEntry(QStringLiteral("1"), RColor(0x444444, 0x555555));
    const std::vector<uint8_t> one = {1};
    // A single paint takes theme slots: in text mode the background from one slot and in hex mode
    // the foreground from another. Slots set to -1 leave that side of the sentinel unchanged.
    EXPECT_EQ(Paint(rule, one, 0, 0, true, true)[0], RColor(kUntouched.fore, 0x00AA00));
    EXPECT_EQ(Paint(rule, one, 0, 0, true, false)[0], RColor(0x0000BB, kUntouched.back));
    EXPECT_EQ(Paint(rule, one, 0, 0, false, false)[0], RColor(0x444444, 0x555555));
    rule.SetCustomColor(1, RColor(0x666666, -1));
    EXPECT_EQ(rule.GetRuleColor(true), RColor(0x666666, -1));
    // The custom pair replaces the theme slots; its -1 background leaves the existing background.
    EXPECT_EQ(Paint(rule, one, 0, 0, true, true)[0], RColor(0x666666, kUntouched.back));
    // With the custom pair every entry takes it.
    EXPECT_EQ(Paint(rule, one, 0, 0, false, false)[0], RColor(0x666666, kUntouched.back));
    // A theme style reference is resolved when painted.
    rule.SetCustomColor(0, RColor());
    rule.entries[0].color = RColor(MakeThemeColorRef(3), -1);
    // The entry was edited in place, so the rule is flagged for its tables to be rebuilt.
    rule.changed = 1;
    // The reference is looked up in the current theme only at paint time.
    EXPECT_EQ(Paint(rule, one)[0].fore, theme.GetStyleForeColor(3));
}

TEST_F(HighlightRules, BadRangesWarnAndKeepTheEntriesBefore)
{
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        orvotest::Recorder()->ClearRecord();
        RHighlight rule;
        rule.SetMethod(method);
        rule.AddEntry(QStringLiteral("0x10"), RColor(1, 1));
        rule.AddEntry(QStringLiteral("0x20, zz, 0x21"), RColor(2, 2));
        rule.AddEntry(QStringLiteral("0x30"), RColor(3, 3));
        // A nonzero result reports the parse error, and the warning quotes the whole entry text.
        EXPECT_NE(rule.ParseRanges(), 0);
        EXPECT_EQ(themetest::StatusWarnings(),
                  QStringList{QStringLiteral("Error parsing highlight ranges 0x20, zz, 0x21")});
        // With byteOrder 1 the pairs read 0x0010, 0x0020 and 0x0030, so the same bytes test both
        // methods. The entry after the bad one (0x30) is dropped.
        const std::vector<RColor> c = Paint(rule, {0x00, 0x10, 0x00, 0x20, 0x00, 0x30}, 0, 1);
        EXPECT_EQ(c[1], RColor(1, 1));
        EXPECT_EQ(c[3], RColor(2, 2)); // read before the bad value
        EXPECT_EQ(c[5], kUntouched);
    }
}

TEST_F(HighlightRules, TablesAreBuiltOnceUntilTheRuleChanges)
{
    RHighlight rule;
    rule.AddEntry(QStringLiteral("'x'"), RColor(7, 7));
    const std::vector<uint8_t> bytes = {'x', 'y'};
    for (int i = 0; i < 100; ++i)
        Paint(rule, bytes);
    // A hundred paints of an unchanged rule build the tables once.
    EXPECT_EQ(rule.tableBuilds, 1);
    rule.SetFirstText(QStringLiteral("'y'"));
    EXPECT_EQ(Paint(rule, bytes)[1], RColor(7, 7));
    EXPECT_EQ(rule.tableBuilds, 2);
    rule.SetMethod(1);
    Paint(rule, bytes);
    rule.SetMethod(0);
    Paint(rule, bytes);
    // Each method change forces a build at the next paint: 3 after method 1, 4 after method 0.
    EXPECT_EQ(rule.tableBuilds, 4);
    rule.SetCustomColor(1, RColor(8, 8));
    EXPECT_EQ(Paint(rule, bytes)[1], RColor(8, 8));
    // A direct change of the colour fields is seen too.
    rule.customColor = RColor(9, 9);
    EXPECT_EQ(Paint(rule, bytes)[1], RColor(9, 9));
    rule.AddEntry(QStringLiteral("'x'"), RColor(5, 5));
    Paint(rule, bytes);
    // Custom colour set, direct colour change and new entry add one build each: 5, 6, 7. The build
    // clears the changed flag.
    EXPECT_EQ(rule.tableBuilds, 7);
    EXPECT_EQ(rule.changed, 0);
    // Expression rules are painted from their found ranges.
    rule.SetMethod(2);
    // Method 2 paints only from found ranges, and this rule has none.
    EXPECT_EQ(Paint(rule, bytes)[1], kUntouched);
}

TEST_F(HighlightRules, EntriesAndTextsBeyondTheLimitsAreNotUsed)
{
    RHighlight rule;
    for (int i = 0; i < 256; ++i)
        rule.AddEntry(QString::number(i), RColor(i, i));
    rule.ParseRanges();
    // Only 254 entries are used, numbered 1 to 254 in the byte table, which keeps them below the
    // 255 the word-table test shows. Entry "253" is number 254, and bytes 254 and 255 stay
    // unmarked.
    EXPECT_EQ(rule.entryCount, 255);
    EXPECT_EQ(rule.byteTable[253], 254);
    EXPECT_EQ(rule.byteTable[254], 0);
    EXPECT_EQ(rule.byteTable[255], 0);
    EXPECT_EQ(themetest::StatusWarnings(),
              QStringList{QStringLiteral("Highlight rule '' uses only its first 254 entries; "
                                         "entry 255 and the ones after it are ignored.")});

    orvotest::Recorder()->ClearRecord();
    RHighlight longText;
    // The warning quotes the name without its '&'.
    longText.name = QStringLiteral("&Long");
    QString text = QStringLiteral("1");
    while (text.size() < 1020)
        text += QStringLiteral(", 1");
    // The text reaches 1021 characters, so ", 200" spans characters 1021 to 1025 and crosses the
    // limit. The cut 200 is not taken, and 201 lies wholly past it.
    text += QStringLiteral(", 200, 201"); // crosses byte 1023
    longText.AddEntry(text, RColor(1, 1));
    EXPECT_EQ(longText.ParseRanges(), 0);
    EXPECT_EQ(longText.byteTable[1], 1);
    EXPECT_EQ(longText.byteTable[200], 0);
    EXPECT_EQ(longText.byteTable[201], 0);
    EXPECT_EQ(themetest::StatusWarnings(),
              QStringList{QStringLiteral("Entry 1 of highlight rule 'Long' is longer than 1023 "
                                         "bytes; the rest of it is ignored.")});
}

TEST_F(HighlightRules, FoundRangesLiveWithTheRule)
{
    RHighlight rule;
    RRangeList *found = rule.GetFoundRanges();
    ASSERT_NE(found, nullptr);
    // A second call returns the same list, and clearing empties it.
    EXPECT_EQ(rule.GetFoundRanges(), found);
    found->Add(3, 4, RColor(1, 1));
    rule.ClearFoundRanges();
    EXPECT_EQ(rule.GetFoundRanges()->GetCount(), 0);
}

} // namespace
