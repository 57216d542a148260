// A page's find hits, and the find-in-files entry it shows, follow the
// edits of its document: colours on screen, counts and rows.
#include "PageTestSupport.h"

#include "search/RFindRanges.h"

#include <gtest/gtest.h>

using namespace pagetest;

namespace {

const int32_t kHitBack = 0x0000AA;

// The background colours the views get for [pos, pos + count).
std::vector<int32_t> Backs(TFormEdit *page, Rint64 pos, int count)
{
    const size_t n = size_t(count);
    std::vector<uchar> bytes(n);
    std::vector<int32_t> fore(n), back(n);
    page->SetColorsDirty(true);
    page->EditorGetHexData(Ruint64(pos), count, bytes.data(), fore.data(), back.data());
    return back;
}

// Offsets in [0, count) painted in the hit colour.
std::vector<int> HitBytes(TFormEdit *page, int count)
{
    const std::vector<int32_t> back = Backs(page, 0, count);
    std::vector<int> out;
    for (int i = 0; i < count; ++i)
        if (back[size_t(i)] == kHitBack)
            out.push_back(i);
    return out;
}

} // namespace

TEST(PageFindHits, HitsFollowTheBytesAndADeleteDropsThoseItTouches)
{
    Environment env;
    Page p(edittest::Counting(200), false);
    RFindRanges *find = p.page->GetFindRanges();
    find->AddFile(0, QStringLiteral("a"), QStringLiteral("x"), 200, 0, QString(), 1, 1, 0, 0);
    for (Rint64 at : {10, 50, 100})
        find->AddHit(at, 2, RColor(-1, kHitBack), nullptr);
    find->UpdateIndex();

    p.doc->InsertBytes(0, 5, nullptr, 0, -1);
    EXPECT_EQ(HitBytes(p.page.get(), 120), (std::vector<int>{15, 16, 55, 56, 105, 106}));
    // Typed inside a hit: it grows with the bytes.
    p.doc->InsertBytes(56, 1, nullptr, 0, -1);
    EXPECT_EQ(HitBytes(p.page.get(), 120), (std::vector<int>{15, 16, 55, 56, 57, 106, 107}));

    // A backspace over the middle hit's last byte takes the hit.
    p.doc->DeleteBytes(57, 1, -1);
    EXPECT_EQ(find->GetTotalCount(), 2);
    EXPECT_EQ(find->GetRowCount(), 3);
    EXPECT_EQ(find->GetRowStart(2), 105);
    EXPECT_EQ(HitBytes(p.page.get(), 120), (std::vector<int>{15, 16, 105, 106}));
    // Typed again: the bytes come back, the hit stays gone.
    p.doc->InsertBytes(57, 1, nullptr, 0, -1);
    EXPECT_EQ(find->GetTotalCount(), 2);
    EXPECT_EQ(find->GetRowStart(2), 106);
}

TEST(PageFindHits, TheFindInFilesEntryShownFollowsUntilLetGo)
{
    Environment env;
    RFindRanges results; // the main window's, one entry per file
    Page p(edittest::Counting(200), false);
    results.AddFile(0, QStringLiteral("other"), QStringLiteral("x"), 200, 1, QString(), 0, 1, 0, 0);
    results.AddHit(20, 2, RColor(-1, kHitBack), nullptr);
    results.AddFile(1, p.doc->Name(), QStringLiteral("x"), 200, 1, QString(), 1, 1, 0, 0);
    for (Rint64 at : {20, 40})
        results.AddHit(at, 2, RColor(-1, kHitBack), nullptr);
    results.UpdateIndex();
    p.page->ShowFindInFilesResults(&results, 1);
    EXPECT_EQ(HitBytes(p.page.get(), 60), (std::vector<int>{20, 21, 40, 41}));

    p.doc->InsertBytes(0, 3, nullptr, 0, -1);
    p.doc->DeleteBytes(43, 1, -1);
    // The page's copy and the panel's entry alike; the other file's stays.
    EXPECT_EQ(HitBytes(p.page.get(), 60), (std::vector<int>{23, 24}));
    EXPECT_EQ(results.GetFile(1)->HitCount(), 1);
    EXPECT_EQ(results.GetRowCount(), 4);
    EXPECT_EQ(results.GetFile(1)->Hits->GetItem(0).start, 23);
    EXPECT_EQ(results.GetFile(0)->Hits->GetItem(0).start, 20);

    // Cleared results no longer follow the page's document.
    p.page->ClearFindInFilesIndex();
    p.doc->InsertBytes(0, 1, nullptr, 0, -1);
    EXPECT_EQ(results.GetFile(1)->Hits->GetItem(0).start, 23);
    EXPECT_EQ(HitBytes(p.page.get(), 60), (std::vector<int>{24, 25}));
}
