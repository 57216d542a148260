// Find Strings and its character table.
#include "SearchTestUtil.h"

#include "search/RFindStrings.h"

#include <memory>

using namespace searchtest;

namespace {
// Runs one find over the whole document with a table built from mask, asserts it returns 0, and
// returns the hits of the entry-th file entry, or an empty list when there are fewer entries.
Hits Strings(const QByteArray &bytes, int type, int minimum, int requireNull, int entry = 0,
             int charSet = 1, uint32_t mask = FS_DEFAULT)
{
    auto doc = MakeDoc(bytes);
    std::unique_ptr<uint8_t[]> table(BuildCharTable(mask, QString()));
    RFindStrings fs;
    RFindRanges set;
    EXPECT_EQ(fs.Find(doc.get(), 0, doc->Size(), type, &set, table.get(), minimum, requireNull, 0,
                      charSet),
              0);
    Hits out;
    if (entry < set.GetFileCount()) {
        RFindHitList *h = set.GetFile(entry)->Hits;
        for (int i = 0; i < h->GetCount(); ++i)
            out.push_back({h->GetItem(i).start, h->GetItem(i).length});
    }
    return out;
}

// Puts a zero byte after each character, giving UTF-16 little-endian for ASCII text.
QByteArray Wide(const char *text)
{
    QByteArray out;
    for (const char *p = text; *p; ++p)
        out += *p, out += '\0';
    return out;
}
} // namespace

TEST(RFindStrings, LengthsNullsKindsAndClasses)
{
    const QByteArray five("ABCDE\0", 6);
    EXPECT_EQ(Strings(five, 0, 5, 0), (Hits{{0, 5}}));
    // A minimum of 6 exceeds the five letters, so nothing is found.
    EXPECT_EQ(Strings(five, 0, 6, 0), Hits{});
    EXPECT_EQ(Strings(five, 0, 5, 1), (Hits{{0, 5}}));
    // With a NUL required, the line feed after the letters does not end a string.
    EXPECT_EQ(Strings("ABCDE\n", 0, 5, 1), Hits{});
    EXPECT_EQ(Strings("xxABCDE", 0, 5, 1), Hits{}); // reaches the end
    // Without the NUL rule the leading "xx" belong to the run, so the hit spans all seven bytes
    // from 0.
    EXPECT_EQ(Strings("xxABCDE", 0, 5, 0), (Hits{{0, 7}}));

    // UTF-16 at an odd offset: the odd stream.
    const QByteArray odd = QByteArray("\x01", 1) + Wide("Hello") + QByteArray("\x01\x01", 2);
    // The 0x01 byte at 0 is no string character, so the five UTF-16 characters start at 1 and
    // cover 10 bytes.
    EXPECT_EQ(Strings(odd, 1, 5, 0), (Hits{{1, 10}}));
    const QByteArray both = QByteArray("ASCII\x01", 6) + Wide("Hello") + QByteArray("\x01\x01", 2);
    // Type 2 reports the ASCII hit in entry 0 and the UTF-16 hit in entry 1.
    EXPECT_EQ(Strings(both, 2, 5, 0, 0), (Hits{{0, 5}}));
    EXPECT_EQ(Strings(both, 2, 5, 0, 1), (Hits{{6, 10}}));
    // A Unicode page searched for ASCII strings decodes in set 1.
    EXPECT_EQ(Strings("ABCDE\x01", 0, 5, 0, 0, 4), (Hits{{0, 5}}));
    // Classes: letters only stop at a digit; underscores and spaces by default.
    EXPECT_EQ(Strings("abc1def\x01", 0, 3, 0, 0, 1, FS_LETTERS), (Hits{{0, 3}, {4, 3}}));
    // Underscore and space are in the default classes, so "a_b c" forms one five-byte string.
    EXPECT_EQ(Strings("a_b c\x01", 0, 5, 0), (Hits{{0, 5}}));
    EXPECT_EQ(Strings("ab\ncd\x01", 0, 5, 0, 0, 1, FS_DEFAULT | FS_LINEFEEDS), (Hits{{0, 5}}));

    auto doc = MakeDoc("abc");
    std::unique_ptr<uint8_t[]> table(BuildCharTable(FS_DEFAULT, QString()));
    RFindStrings fs;
    RFindRanges set;
    // A range of 4 bytes runs past the 3-byte document, and Find reports -1.
    EXPECT_EQ(fs.Find(doc.get(), 0, 4, 0, &set, table.get(), 1, 0, 0, 1), -1);
}

TEST(RFindStrings, CustomCharacters)
{
    struct Case
    {
        const char *text;
        const char *error;
    } cases[] = {
        {"..", "Invalid range in custom string. Missing starting value."},
        {"a..", "Invalid range in custom string. Missing end value."},
        {"z..a", "Invalid range in custom string. Ending value is less that the starting value."},
        {"\\'65", "Invalid number in custom string. Missing end quote."},
        {"\\'zz'", "Invalid number in custom string."},
        {"\\'70000'", "Invalid number in custom string."},
        {"\\'-1'x", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        QString error;
        // Only an empty error text counts as success; every listed message comes with a -1 result.
        EXPECT_EQ(ParseCustomChars(QString::fromLatin1(c.text), 0, nullptr, &error),
                  *c.error ? -1 : 0)
            << c.text;
        EXPECT_EQ(error, QString::fromLatin1(c.error)) << c.text;
    }
    // "a..c" is a range and \'0x5F' adds one character by number, the underscore; 'd' and the
    // upper-case letters stay out.
    std::unique_ptr<uint8_t[]> table(BuildCharTable(FS_CUSTOM, QStringLiteral("a..c\\'0x5F'")));
    EXPECT_TRUE(table['a'] && table['b'] && table['c'] && table['_']);
    EXPECT_FALSE(table['d'] || table['A']);
}
