/*
 * Checks the text helpers against fixed expectations. Menu texts have their ampersands escaped or
 * removed, HTML and XML are escaped, stripped or searched, and long text is truncated. Byte counts
 * are formatted with units, and numbers with thousands separators. Byte patterns and zero
 * terminators are searched, and QObject ancestry, line breaks and printable ASCII are checked.
 * Byte search is also compared with a naive reference on thousands of seeded random inputs, so any
 * mismatch repeats on every run.
 */
#include "base/text/RTextUtils.h"

#include <QObject>
#include <gtest/gtest.h>

#include <cstring>
#include <random>

TEST(TextUtils, MenuTexts)
{
    // Every ampersand is doubled, even one that is already doubled, so "&&" turns into "&&&&".
    EXPECT_EQ(EscapeAmpersands("Save && Exit"), "Save &&&& Exit");
    EXPECT_EQ(EscapeAmpersands("A & B"), "A && B");
    EXPECT_EQ(EscapeAmpersands("plain"), "plain");
    EXPECT_EQ(StripAmpersands("&File"), "File");
    // All ampersands are removed, doubled ones too, so "&&" leaves nothing and the two spaces
    // around it remain.
    EXPECT_EQ(StripAmpersands("Save && Exit"), "Save  Exit");
    EXPECT_EQ(GetOptionsMenuText(), "Tools > Options...");
}

TEST(TextUtils, HtmlAndXml)
{
    EXPECT_EQ(EscapeHtml("a<b & \"c\">"), "a&lt;b &amp; \"c\"&gt;");
    EXPECT_EQ(StripHtml("a<b>c</b>d"), "acd");
    // Text containing a stray '>' before any tag comes back unchanged, tags included.
    EXPECT_EQ(StripHtml("x > y <b>z</b>"), "x > y <b>z</b>");
    // These two cases together show that "&amp;" collapses all the way to "&", while a "&lt;"
    // produced by decoding "&amp;" stays literal.
    EXPECT_EQ(StripHtml("&amp;amp;"), "&");
    EXPECT_EQ(StripHtml("&amp;lt;"), "&lt;");
    EXPECT_EQ(StripHtml("1 &lt; 2 <i>ok</i>"), "1 < 2 ok");
    EXPECT_EQ(EscapeXml("a\"&'<>b"), "a&quot;&amp;&apos;&lt;&gt;b");
    EXPECT_EQ(EscapeXml("plain"), "plain");

    const QString item = "<item version=\"1.2\">hi</item>";
    // With an attribute name, the quoted value inside the first tag is returned. With nullptr, the
    // element text is returned, and an absent attribute gives an empty string.
    EXPECT_EQ(GetXmlValue(item, "version"), "1.2");
    EXPECT_EQ(GetXmlValue(item, nullptr), "hi");
    EXPECT_EQ(GetXmlValue(item, "missing"), "");
    EXPECT_EQ(GetXmlValue("<a x=\"1\">t</a><b revision=\"9\">", "revision"), ""); // past first tag
    // The name is found as a substring, so "revision" first matches inside "minrevision" and
    // yields 3.
    EXPECT_EQ(GetXmlValue("<a minrevision=\"3\" revision=\"9\">", "revision"), "3");
    EXPECT_EQ(GetXmlValue("no tag", nullptr), "");
}

TEST(TextUtils, TruncateTextAndUtf16Length)
{
    EXPECT_EQ(TruncateText(QStringLiteral("abcd"), 5), QStringLiteral("abcd"));
    // The dots are added once the length reaches the limit, so five characters with a limit of 5
    // already get "...".
    EXPECT_EQ(TruncateText(QStringLiteral("abcde"), 5), QStringLiteral("abcde..."));
    EXPECT_EQ(TruncateText(QStringLiteral("abcdefg"), 5), QStringLiteral("abcde..."));

    EXPECT_EQ(Utf16Length(u"hello"), 5);
    EXPECT_EQ(Utf16Length(u""), 0);
}

TEST(TextUtils, SizesAndThousands)
{
    // With the flag set, sizes under 1024 produce no text at all.
    EXPECT_EQ(FormatSize(1023, true), "");
    EXPECT_EQ(FormatSize(1024, true), "1.00 kB");
    EXPECT_EQ(FormatSize(999, false), "999 bytes");
    EXPECT_EQ(FormatSize(512, false), "512 bytes");
    // The unit changes at 1000 bytes but divides by 1024: 1000/1024 = 0.977 gives "0.98". Values
    // under 10 show two decimals, under 100 one decimal, and above that none (1.00 MB, 10.0 MB,
    // 150 MB).
    EXPECT_EQ(FormatSize(1000, false), "0.98 kB");
    EXPECT_EQ(FormatSize(1536, false), "1.50 kB");
    EXPECT_EQ(FormatSize(1048576, false), "1.00 MB");
    EXPECT_EQ(FormatSize(10485760, false), "10.0 MB");
    EXPECT_EQ(FormatSize(157286400, false), "150 MB");
    // 5 << 50 bytes divided by 2^30 is 5 * 2^20 = 5242880, still printed in GB.
    EXPECT_EQ(FormatSize(Rint64(5) << 50, false), "5242880 GB"); // never beyond GB

    EXPECT_EQ(FormatWithThousands(0), "0");
    EXPECT_EQ(FormatWithThousands(999), "999");
    EXPECT_EQ(FormatWithThousands(1000), "1,000");
    EXPECT_EQ(FormatWithThousands(1234567), "1,234,567");
    EXPECT_EQ(FormatWithThousands(123456), "123,456");
}

// Naive search as a reference.
static int NaiveFind(const QByteArray &b, const QByteArray &p, int start)
{
    // A negative start is clamped to 0, and the loop stops once the pattern would run past the
    // end.
    for (int i = qMax(0, start); i + p.size() <= b.size(); ++i)
        if (std::memcmp(b.constData() + i, p.constData(), size_t(p.size())) == 0)
            return i;
    return -1;
}

TEST(TextUtils, FindBytes)
{
    const QByteArray buf("abcabcab");
    EXPECT_EQ(FindBytes(buf.constData(), buf.size(), "cab", 3, 0), 2);
    EXPECT_EQ(FindBytes(buf.constData(), buf.size(), "cab", 3, 3), 5);
    EXPECT_EQ(FindBytes(buf.constData(), buf.size(), "cab", 3, 6), -1); // past the last start
    EXPECT_EQ(FindBytes(buf.constData(), buf.size(), "abcabcabc", 9, 0), -1);
    EXPECT_EQ(FindBytes(buf.constData(), buf.size(), "b", 1, 7), 7);
    EXPECT_EQ(FindBytes(buf.constData(), buf.size(), "b", 1, 8), -1);
    // An empty pattern yields -1, not a match at the start.
    EXPECT_EQ(FindBytes(buf.constData(), buf.size(), "", 0, 0), -1);

    // The fixed seed makes failures reproducible. A three-letter alphabet makes overlapping and
    // repeated matches frequent. Starts range from -2 to 42, so they fall before, inside and
    // beyond buffers of up to 39 bytes.
    std::mt19937 rng(7);
    for (int round = 0; round < 3000; ++round) {
        QByteArray b, p;
        for (int i = 0, n = int(rng() % 40); i < n; ++i)
            b += char('a' + rng() % 3);
        for (int i = 0, n = 1 + int(rng() % 4); i < n; ++i)
            p += char('a' + rng() % 3);
        int start = int(rng() % 45) - 2;
        ASSERT_EQ(FindBytes(b.constData(), b.size(), p.constData(), p.size(), start),
                  NaiveFind(b, p, start));
    }
}

TEST(TextUtils, FindTerminator)
{
    EXPECT_EQ(FindTerminator("abc\0de", 6, 1), 3);
    EXPECT_EQ(FindTerminator("abcdef", 6, 1), 0);
    const char wide[] = {'a', 0, 'b', 0, 0, 0, 'c', 0};
    // With a unit width of 2, the first all-zero unit starts at byte 4.
    EXPECT_EQ(FindTerminator(wide, 8, 2), 4);
    EXPECT_EQ(FindTerminator(wide, 4, 2), 4); // none found: the whole even length
    // An odd length is cut to whole units, so 5 bytes search 4 and report 4 when nothing is found.
    EXPECT_EQ(FindTerminator(wide, 5, 2), 4);
    EXPECT_EQ(FindTerminator(wide, 1, 2), 0);
    const char zero[] = {0, 0, 'a', 0};
    EXPECT_EQ(FindTerminator(zero, 4, 2), 0);
    const char oddZero[] = {0, 'x', 0, 0}; // a zero byte is not a zero unit
    // Units are aligned to the width, so the zero at byte 0 pairs with 'x' and does not count; the
    // first zero unit is at 2.
    EXPECT_EQ(FindTerminator(oddZero, 4, 2), 2);
    EXPECT_EQ(FindTerminator("abc", 3, 3), 0);
}

TEST(TextUtils, IsChildOf)
{
    // Parents are set through the QObject constructors. IsChildOf walks up the ancestor chain,
    // counts an object as its own child, and is false for unrelated objects and for null.
    QObject root, child(&root), grandChild(&child), other;
    EXPECT_TRUE(IsChildOf(&root, &root));
    EXPECT_TRUE(IsChildOf(&root, &grandChild));
    EXPECT_FALSE(IsChildOf(&child, &root));
    EXPECT_FALSE(IsChildOf(&root, &other));
    EXPECT_FALSE(IsChildOf(&root, nullptr));
}

TEST(TextUtils, LineBreaksAndPrintableAscii)
{
    // \r, \n and U+2028 each become one space, so "\r\n" yields two spaces, while U+2029 is kept.
    EXPECT_EQ(LineBreaksToSpaces(QStringLiteral("a\r\nb\nc\rd") + QChar(0x2028) + QChar(0x2029)),
              QStringLiteral("a  b c d ") + QChar(0x2029));
    EXPECT_EQ(LineBreaksToSpaces(QString()), QString());

    // The printable range is 32 to 127 inclusive. The whole 64-bit code is tested, so 65 with bit
    // 40 set is not read as 'A'.
    const struct
    {
        Rint64 code;
        bool printable;
    } cases[] = {{31, false}, {32, true}, {'A', true}, {127, true},
                 {128, false}, {-1, false}, {Rint64(1) << 40 | 65, false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsPrintableAscii(c.code), c.printable) << c.code;
}
