#include "PageTestSupport.h"

#include "analysis/RCompare.h"
#include "base/containers/RRangeList.h"
#include "config/records/RHighlight.h"
#include "search/RFindRanges.h"
#include "base/streams/RThemeColors.h"
#include "syntax/RTheme.h"

#include <gtest/gtest.h>

#include <vector>

using namespace pagetest;

namespace {

struct Fed
{
    std::vector<uchar> bytes;
    std::vector<int32_t> fore, back;
};

Fed Feed(TFormEdit *page, Rint64 pos, int count, bool colors = true)
{
    Fed f;
    f.bytes.assign(size_t(count), 0xEE);
    f.fore.assign(size_t(count), 0x123456);
    f.back.assign(size_t(count), 0x123456);
    page->EditorGetHexData(Ruint64(pos), count, f.bytes.data(), colors ? f.fore.data() : nullptr,
                           colors ? f.back.data() : nullptr);
    return f;
}

} // namespace

TEST(PageFeed, CacheWindowIsPlacedAThirdBeforeTheRequest)
{
    Environment env;
    Page p(edittest::Counting(20000), false);
    TFormEdit *e = p.page.get();
    Feed(e, 100, 16);
    EXPECT_EQ(e->cacheStart, 0);
    Feed(e, 10000, 16);
    EXPECT_EQ(e->cacheStart, 9318);
    EXPECT_EQ(e->cacheCount, 2048);
    // A wide request grows both buffers for good.
    const Fed wide = Feed(e, 15000, 3000);
    EXPECT_EQ(e->cacheCapacity, 3000);
    EXPECT_EQ(wide.bytes[0], uchar(15000 & 255));
    EXPECT_EQ(wide.bytes[2999], uchar((15000 + 2999) & 255));
    Feed(e, 100, 16);
    EXPECT_EQ(e->cacheCapacity, 3000);
}

TEST(PageFeed, SmallDocumentIsReadOnceUntilARepaintMarksItStale)
{
    Environment env;
    Page p(edittest::Counting(1000), false);
    TFormEdit *e = p.page.get();
    e->SetColorsDirty(true);
    const int before = e->cacheRefills;
    for (Rint64 pos : {0, 500, 900, 16, 984})
        EXPECT_EQ(Feed(e, pos, 16).bytes[0], uchar(pos & 255));
    EXPECT_EQ(e->cacheRefills, before + 1);
    EXPECT_EQ(e->colorComposes, 1);
    e->On_InvalidateAll(0);
    Feed(e, 0, 16);
    EXPECT_EQ(e->cacheRefills, before + 2);
}

TEST(PageFeed, BytesPastTheDocumentAreZeroWithoutColour)
{
    Environment env;
    Page p(edittest::Counting(100), false);
    TFormEdit *e = p.page.get();
    Feed(e, 0, 16);
    // The document shrinks before the page hears of it.
    p.doc->RemoveView(e);
    p.doc->DeleteBytes(50, 50, RFile::UndoNone);
    // The buffer still holds the old bytes 90 to 99; none of them shows.
    const Fed f = Feed(e, 40, 70);
    for (int i = 0; i < 70; ++i) {
        EXPECT_EQ(f.bytes[size_t(i)], i < 10 ? uchar(40 + i) : 0) << i;
        if (i >= 10) {
            EXPECT_EQ(f.fore[size_t(i)], -1);
            EXPECT_EQ(f.back[size_t(i)], -1);
        }
    }
    p.doc->AddView(e);
}

// Which layer shows on a byte: later layers win where they set a side.
TEST(PageFeed, LayersMergeInTheirOrder)
{
    struct Case
    {
        const char *name;
        bool hex;
        bool highlightModified;
        bool modifiedShown; // at byte 4
    };
    const RColor findPair(-1, 0x0000AA);
    const RColor rulePair(-1, 0x00BB00);
    const RColor secondRule(-1, 0x00CC00);
    // The theme's modified colour is a foreground.
    const int32_t modifiedFore = RTheme::Current().GetColorValue(31);
    ASSERT_NE(modifiedFore, -1);
    const Case cases[] = {
        {"find beats rule and modified colour off", true, false, false},
        {"modified on in hex", true, true, true},
        {"modified never in text", false, true, false},
    };
    for (const Case &c : cases) {
        Environment env;
        env.config.HighlightModified = c.highlightModified ? 1 : 0;
        QTemporaryDir dir;
        Page p(OpenedDoc(dir, QByteArray(32, 'A')), MakeInterface(!c.hex), CHARSET_ANSI);
        TFormEdit *e = p.page.get();
        RHighlight first, second;
        first.AddEntry(QStringLiteral("0x41"), rulePair);
        first.SetCustomColor(1, rulePair);
        second.AddEntry(QStringLiteral("0x41"), secondRule);
        second.SetCustomColor(1, secondRule);
        e->enabledRules = {&first, &second};
        RFindRanges *find = e->GetFindRanges();
        find->AddFile(0, QStringLiteral("a"), QStringLiteral("A"), 32, 0, QString(), 0, 1, 0, 0);
        // The byte is changed before the find: an overwrite drops the hits it touches.
        const char z = 'Z';
        p.doc->OverwriteBytes(4, 1, &z, 0, RFile::UndoSingle);
        find->AddHit(4, 2, findPair, nullptr);
        e->SetColorsDirty(true);
        const Fed f = Feed(e, 0, 32);
        EXPECT_EQ(f.back[4], 0x0000AA) << c.name;
        EXPECT_EQ(f.fore[4] == modifiedFore, c.modifiedShown) << c.name;
        EXPECT_EQ(f.back[5], 0x0000AA) << c.name;
        // The first rule of the list wins over the second.
        EXPECT_EQ(f.back[10], 0x00BB00) << c.name;
    }
}

TEST(PageFeed, ThemeStyleColourAndLockedRange)
{
    Environment env;
    Page p(edittest::Counting(64), false);
    TFormEdit *e = p.page.get();
    RRangeList *colors = e->GetTemplateColors(true);
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(e->GetTemplateColors(false), colors);
    colors->Add(8, 4, RColor(MakeThemeColorRef(3), -1));
    e->SetLockRange(true, 20, 2);
    e->SetColorsDirty(true);
    const Fed f = Feed(e, 0, 32);
    ASSERT_NE(ThemeStyleForeColor(3), -1);
    EXPECT_EQ(f.fore[8], ThemeStyleForeColor(3));
    EXPECT_EQ(f.back[20], RTheme::Current().GetColorValue(43));
    EXPECT_EQ(f.back[22], -1);
}

TEST(PageFeed, ClearingAComparisonRepaintsTheOtherPage)
{
    Environment env;
    Page a(edittest::Counting(64), false), b(edittest::Counting(64), false);
    RCompare *cmp = a.page->GetCompare();
    cmp->pageA = a.page.get();
    cmp->pageB = b.page.get();
    b.page->compare = cmp;
    b.page->SetColorsDirty(false);
    int repaints = 0;
    QObject::connect(b.page.get(), &TFormEdit::onInvalidateAll, [&](int) { ++repaints; });
    a.page->ClearCompare();
    EXPECT_EQ(b.page->compare, nullptr);
    EXPECT_EQ(cmp->pageB, nullptr) << "the page that let it go is no longer in it";
    EXPECT_EQ(cmp->pageA, a.page.get());
    EXPECT_EQ(repaints, 1);
    EXPECT_EQ(b.page->colorsStale.load(), 1);
    EXPECT_EQ(a.page->compare, cmp);
}

TEST(PageFeed, InvalidateRangeBackwardsRepaintsNothing)
{
    Environment env;
    Page p(edittest::Counting(64), false);
    p.page->SetColorsDirty(false);
    p.page->On_InvalidateRange(10, 5, 1);
    EXPECT_EQ(p.page->dataStale.load(), 0);
    EXPECT_TRUE(env.host.calls.isEmpty() || !env.host.calls.contains("VisualizeInvalidateRange"));
}

// Scrolling reuses the bytes and colours the window already holds; what
// the views get must equal a fresh fill at every position.
TEST(PageFeed, ScrolledWindowEqualsAFreshFill)
{
    Environment env;
    QByteArray bytes = edittest::Counting(40000);
    Page scrolled(bytes, false), fresh(bytes, false);
    RHighlight words;
    words.SetMethod(1);
    words.AddEntry(QStringLiteral("0x0102"), RColor(-1, 0x00CC00));
    words.SetCustomColor(1, RColor(-1, 0x00CC00));
    for (Page *p : {&scrolled, &fresh}) {
        p->page->enabledRules = {&words};
        RFindRanges *find = p->page->GetFindRanges();
        find->AddFile(0, QStringLiteral("a"), QStringLiteral("x"), 40000, 0, QString(), 0, 1, 0, 0);
        for (int i = 0; i < 40000; i += 997)
            find->AddHit(i, 5, RColor(-1, 0x0000AA), nullptr);
    }
    std::vector<Rint64> positions;
    for (Rint64 pos = 0; pos < 39000; pos += 48)
        positions.push_back(pos);
    for (Rint64 pos = 39000; pos > 0; pos -= 80)
        positions.push_back(pos);
    for (Rint64 pos : positions) {
        const Fed a = Feed(scrolled.page.get(), pos, 48);
        fresh.page->On_InvalidateAll(0);
        const Fed b = Feed(fresh.page.get(), pos, 48);
        ASSERT_EQ(a.bytes, b.bytes) << pos;
        ASSERT_EQ(a.fore, b.fore) << pos;
        ASSERT_EQ(a.back, b.back) << pos;
    }
    EXPECT_GT(scrolled.page->cacheRefills, 20);
}

// Far into a large document the window moves over read-aheads of their
// own, forwards and back: what the views get still equals a fresh fill and
// the document, bytes alone too, and an edit shows at once.
TEST(PageFeed, LongScrollsAcrossReadAheadsMatchTheDocument)
{
    Environment env;
    const int size = 200001; // odd: the last two-byte unit is cut
    QByteArray bytes = edittest::Counting(size);
    Page scrolled(bytes, false), fresh(bytes, false);
    RHighlight words;
    words.SetMethod(1);
    words.AddEntry(QStringLiteral("0xFFFE"), RColor(-1, 0x00CC00));
    words.SetCustomColor(1, RColor(-1, 0x00CC00));
    for (Page *p : {&scrolled, &fresh}) {
        p->page->enabledRules = {&words};
        RFindRanges *find = p->page->GetFindRanges();
        find->AddFile(0, QStringLiteral("a"), QStringLiteral("x"), size, 0, QString(), 0, 1, 0, 0);
        // Hits across the read-ahead's edges.
        for (int at : {65530, 65535, 131070, 131071, 196605, 199998})
            find->AddHit(at, 3, RColor(-1, 0x0000AA), nullptr);
    }
    TFormEdit *e = scrolled.page.get();
    const int readsBefore = e->documentReads;
    int rows = 0;
    auto check = [&](Rint64 pos, int count) {
        const bool colors = (++rows % 3) != 0;
        const Fed a = Feed(e, pos, count, colors);
        for (int i = 0; i < count; ++i) {
            const Rint64 at = pos + i;
            ASSERT_EQ(a.bytes[size_t(i)], at < size ? uchar(bytes[int(at)]) : 0) << pos << "+" << i;
        }
        if (!colors)
            return;
        fresh.page->On_InvalidateAll(0);
        const Fed b = Feed(fresh.page.get(), pos, count);
        ASSERT_EQ(a.fore, b.fore) << pos;
        ASSERT_EQ(a.back, b.back) << pos;
    };
    for (Rint64 pos = 0; pos < size; pos += 48)
        check(pos, 48);
    // One document read per read-ahead, not one per window.
    EXPECT_LE(e->documentReads - readsBefore, size / 65536 + 2);
    EXPECT_GT(e->cacheRefills, 100);
    for (Rint64 pos = size - 7; pos > 0; pos -= 80)
        check(pos, 80);
    // The words rule marks the little-endian unit FE FF at each even
    // address 254 in every 256; the find hit beats it on its byte.
    EXPECT_EQ(Feed(e, 65278, 2).back, std::vector<int32_t>(2, 0x00CC00));
    EXPECT_EQ(Feed(e, 65534, 2).back, std::vector<int32_t>({0x00CC00, 0x0000AA}));

    // An edit marks everything stale: bytes alone and coloured rows see it.
    Feed(e, 150000, 16, false);
    const char patch[4] = {'w', 'x', 'y', 'z'};
    scrolled.doc->OverwriteBytes(150004, 4, patch, 0, RFile::UndoSingle);
    EXPECT_EQ(Feed(e, 150000, 16, false).bytes[4], uchar('w'));
    EXPECT_EQ(Feed(e, 149000, 16).bytes[0], uchar(149000 & 255));
    EXPECT_EQ(Feed(e, 150000, 16).bytes[7], uchar('z'));
}
