// The back and forward history: merge rules, the bound, going back and
// forward, the popup texts, pages that close and the shift after edits.
#include "PageTestSupport.h"

#include "page/RNavigationHistory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace pagetest;

namespace {

// A history on a settable clock.
struct ClockedHistory
{
    Rint64 now = 1000000;
    RNavigationHistory h{256};
    ClockedHistory()
    {
        h.SetClock([this] { return now; });
    }
};

QByteArray HexBytes(int size)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 7 + 1);
    return b;
}

} // namespace

TEST(NavigationHistory, NullPageAndEmptyHistoryChangeNothing)
{
    RNavigationHistory h(256);
    h.Push(nullptr, 10, 3);
    EXPECT_EQ(h.GetCount(), 0);
    EXPECT_EQ(h.GetCurrentIndex(), -1);
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_FALSE(h.CanGoForward());
    const RNavigationEntry e = h.GoBack();
    EXPECT_EQ(e.page, nullptr);
    EXPECT_EQ(e.reason, -1);
    EXPECT_EQ(e.row, -1);
    EXPECT_EQ(e.time, 0);
    EXPECT_EQ(h.GetEntry(0), nullptr);
}

TEST(NavigationHistory, SameReasonJumpsMergeWithinHalfASecondOfTheFirst)
{
    Environment env;
    Page p(HexBytes(20000), false);
    ClockedHistory c;
    c.h.Push(p.page.get(), 1000, 5);
    c.now += 300;
    c.h.Push(p.page.get(), 5000, 5); // another row, 300 ms later: merged
    ASSERT_EQ(c.h.GetCount(), 1);
    EXPECT_EQ(c.h.GetEntry(0)->position, 5000);
    EXPECT_EQ(c.h.GetEntry(0)->reason, 5);
    c.now += 400; // 700 ms after the first, 400 after the second
    c.h.Push(p.page.get(), 9000, 5);
    ASSERT_EQ(c.h.GetCount(), 2);
    EXPECT_EQ(c.h.GetCurrentIndex(), 1);
    // Another reason at once does not merge; the same row always does.
    c.h.Push(p.page.get(), 12000, 9);
    EXPECT_EQ(c.h.GetCount(), 3);
    c.now += 5000;
    c.h.Push(p.page.get(), 12005, 0);
    EXPECT_EQ(c.h.GetCount(), 3);
    EXPECT_EQ(c.h.GetEntry(2)->position, 12005);
    EXPECT_EQ(c.h.GetEntry(2)->reason, 9); // reason 0 keeps the entry's own
}

TEST(NavigationHistory, SameTextLineMergesAndResultsRowsDoNot)
{
    Environment env;
    QByteArray text;
    for (int i = 0; i < 20; ++i)
        text += "line number " + QByteArray::number(i) + " of the text\n";
    Page p(text, true);
    ASSERT_NE(p.page->GetLineIndex(), nullptr);
    ClockedHistory c;
    const Rint64 line3 = p.page->GetLineStart(3);
    c.h.Push(p.page.get(), line3, 3);
    c.now += 10000;
    c.h.Push(p.page.get(), line3 + 5, 3);
    EXPECT_EQ(c.h.GetCount(), 1);
    EXPECT_EQ(c.h.GetEntry(0)->position, line3 + 5);
    // A results row on the same line is an entry of its own; a second pick
    // of the same row at the same place merges and takes its text.
    c.h.Push(p.page.get(), line3 + 7, 10, 4, 1, QStringLiteral("a=1"));
    EXPECT_EQ(c.h.GetCount(), 2);
    c.h.Push(p.page.get(), line3 + 7, 10, 4, 1, QStringLiteral("a=2"));
    EXPECT_EQ(c.h.GetCount(), 2);
    EXPECT_EQ(c.h.GetEntry(1)->rowText, QStringLiteral("a=2"));
    c.h.Push(p.page.get(), line3 + 7, 10, 5, 1, QStringLiteral("b=2"));
    EXPECT_EQ(c.h.GetCount(), 3);
}

TEST(NavigationHistory, BackForwardAndDroppingForwardEntries)
{
    Environment env;
    Page p(HexBytes(4096), false);
    ClockedHistory c;
    for (int i = 0; i < 5; ++i) {
        c.h.Push(p.page.get(), i * 512, 9);
        c.now += 1000;
    }
    EXPECT_EQ(c.h.GoBack().position, 3 * 512);
    EXPECT_EQ(c.h.GoBack().position, 2 * 512);
    EXPECT_TRUE(c.h.CanGoForward());
    // Merging into the current entry keeps the forward entries.
    c.h.Push(p.page.get(), 2 * 512 + 3, 9);
    EXPECT_EQ(c.h.GetCount(), 5);
    EXPECT_TRUE(c.h.CanGoForward());
    c.now += 1000;
    c.h.Push(p.page.get(), 3000, 9);
    EXPECT_EQ(c.h.GetCount(), 4);
    EXPECT_FALSE(c.h.CanGoForward());
    EXPECT_EQ(c.h.GoForward().reason, -1);
    while (c.h.CanGoBack())
        c.h.GoBack();
    EXPECT_EQ(c.h.GetCurrentIndex(), 0);
    EXPECT_EQ(c.h.GoBack().reason, -1);
    EXPECT_EQ(c.h.GetCurrentIndex(), 0);
}

TEST(NavigationHistory, TheEntryPastTheMaximumDropsTheOldest)
{
    Environment env;
    Page p(HexBytes(300 * 16), false);
    ClockedHistory c;
    for (int i = 0; i < 257; ++i) {
        c.h.Push(p.page.get(), i * 16, 9);
        c.now += 1000;
    }
    EXPECT_EQ(c.h.GetCount(), 256);
    EXPECT_EQ(c.h.GetCurrentIndex(), 255);
    EXPECT_EQ(c.h.GetEntry(0)->position, 16);
}

TEST(NavigationHistory, EntryTexts)
{
    Environment env;
    Page hex(HexBytes(8000), false);
    hex.doc->SetName(QStringLiteral("/data/files/image.bin"));
    ClockedHistory c;
    RNavigationHistory &h = c.h;
    h.Push(hex.page.get(), 6912, 9);
    QString bytes;
    for (int i = 0; i < 16; ++i)
        bytes += QStringLiteral("%1 ").arg(uchar((6912 + i) * 7 + 1), 2, 16, QLatin1Char('0'));
    bytes = bytes.trimmed().toUpper();
    EXPECT_EQ(h.GetEntryText(h.GetEntry(0), true),
              QStringLiteral("image.bin(1B00h):  ") + bytes + QStringLiteral("... [Goto]"));
    // The last bytes have no dots; a results row shows its text; a reason
    // without a name no bracket.
    h.Push(hex.page.get(), 7990, 77);
    EXPECT_FALSE(h.GetEntryText(h.GetEntry(1), false).contains(QLatin1String("...")));
    EXPECT_FALSE(h.GetEntryText(h.GetEntry(1), false).contains(QLatin1Char('[')));
    h.Push(hex.page.get(), 100, 10, 3, 1, QStringLiteral("width=640"));
    EXPECT_EQ(h.GetEntryText(h.GetEntry(2), false), QStringLiteral("(64h):  width=640 [Template]"));

    QByteArray text;
    for (int i = 0; i < 20; ++i)
        text += i == 11 ? QByteArray("    int main(void)   \n") : QByteArray("x\n");
    text += QByteArray(200, 'q') + "\n";
    Page t(text, true);
    t.doc->SetName(QStringLiteral("/src/main.c"));
    h.Push(t.page.get(), t.page->GetLineStart(11) + 6, 3);
    EXPECT_EQ(h.GetEntryText(h.GetEntry(3), true),
              QStringLiteral("main.c(12):  int main(void) [Mouse]"));
    // A long line shows 26 characters, dots and 48 around the position.
    c.now += 1000;
    h.Push(t.page.get(), t.page->GetLineStart(20) + 150, 3);
    const QString cut = h.GetEntryText(h.GetEntry(4), false);
    EXPECT_EQ(cut, QStringLiteral("(21):  ") + QString(26, u'q') + QStringLiteral("...") +
                       QString(48, u'q') + QStringLiteral("... [Mouse]"));
}

TEST(NavigationHistory, EntriesOfAClosedPageKeepNameAndFrozenText)
{
    Environment env;
    auto p = std::make_unique<Page>(HexBytes(4096), false);
    p->doc->SetName(QStringLiteral("/tmp/closed.bin"));
    RNavigationHistory *h = env.host.NavigationHistory();
    p->page->SetCursorPosition(256, 9); // records 0 then 256 through the host
    ASSERT_EQ(h->GetCount(), 2);
    const QString before = h->GetEntryText(h->GetEntry(1), true);
    p.reset();
    ASSERT_EQ(h->GetCount(), 2);
    EXPECT_EQ(h->GetEntry(1)->page, nullptr);
    EXPECT_EQ(h->GetEntry(1)->fileName, QStringLiteral("/tmp/closed.bin"));
    EXPECT_EQ(h->GetEntryText(h->GetEntry(1), true), before);
    // Going back to it asks the window to open the file by name.
    env.host.calls.clear();
    env.host.JumpToNavigationEntry(h->GoBack(), -1);
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("OpenFile /tmp/closed.bin")));
}

// Two places of one page at one position, reached by different jumps,
// keep their own reason tags once the page is gone.
TEST(NavigationHistory, ClosedPageEntriesAtOnePositionKeepTheirOwnTags)
{
    Environment env;
    auto p = std::make_unique<Page>(HexBytes(4096), false);
    p->doc->SetName(QStringLiteral("/tmp/tags.bin"));
    ClockedHistory c;
    c.h.Push(p->page.get(), 0x100, 9);
    c.now += 1000;
    c.h.Push(p->page.get(), 0x800, 1);
    c.now += 1000;
    c.h.Push(p->page.get(), 0x100, 1);
    ASSERT_EQ(c.h.GetCount(), 3);
    c.h.DetachPage(p->page.get());
    EXPECT_TRUE(c.h.GetEntryText(c.h.GetEntry(0), true).endsWith(QStringLiteral("[Goto]")));
    EXPECT_TRUE(c.h.GetEntryText(c.h.GetEntry(2), true).endsWith(QStringLiteral("[Find]")));
    EXPECT_TRUE(c.h.GetEntryText(c.h.GetEntry(0), true).startsWith(QStringLiteral("tags.bin(100h):")));
}

TEST(NavigationHistory, HostJumpsMoveTheCaretAndReport)
{
    Environment env;
    Page p(HexBytes(4096), false);
    p.page->SetCursorPosition(1024, 9);
    p.page->SetCursorPosition(2048, 8); // the same reason at once would merge
    RNavigationHistory *h = env.host.NavigationHistory();
    ASSERT_EQ(h->GetCount(), 3);
    env.host.JumpToNavigationEntry(h->GoBack(), -1);
    EXPECT_EQ(p.page->GetCursorPosition(), 1024);
    EXPECT_EQ(env.host.status, QStringLiteral("Jumped back to navigation position."));
    env.host.JumpToNavigationEntry(h->GoForward(), 1);
    EXPECT_EQ(p.page->GetCursorPosition(), 2048);
    EXPECT_EQ(env.host.status, QStringLiteral("Jumped forward to navigation position."));
    env.host.NavigateToListItem(2); // newest first: the oldest entry
    EXPECT_EQ(p.page->GetCursorPosition(), 0);
    EXPECT_EQ(h->GetCurrentIndex(), 0);
    env.host.NavigateToListItem(7); // outside the list: ignored
    EXPECT_EQ(h->GetCurrentIndex(), 0);
    EXPECT_EQ(h->GetCount(), 3); // jumps record nothing themselves
}

TEST(NavigationHistory, EntriesFollowInsertionsAndDeletionsOfTheirPage)
{
    Environment env;
    Page a(HexBytes(4096), false);
    Page b(HexBytes(4096), false);
    ClockedHistory c;
    // Far rows between them, or entries of one row would merge.
    for (Rint64 pos : {100, 2000, 110, 3000, 111}) {
        c.h.Push(a.page.get(), pos, 9);
        c.now += 1000;
    }
    c.h.Push(b.page.get(), 111, 9);
    c.h.AdjustForEdit(a.page.get(), 1, 100, 10);
    ASSERT_EQ(c.h.GetCount(), 5);
    EXPECT_EQ(c.h.GetEntry(0)->position, 100);
    EXPECT_EQ(c.h.GetEntry(1)->position, 1990);
    EXPECT_EQ(c.h.GetEntry(2)->position, 2990);
    EXPECT_EQ(c.h.GetEntry(3)->position, 101);
    EXPECT_EQ(c.h.GetEntry(4)->position, 111); // the other page's entry
    EXPECT_EQ(c.h.GetCurrentIndex(), 4);
    c.h.AdjustForEdit(a.page.get(), 2, 100, 5);
    EXPECT_EQ(c.h.GetEntry(0)->position, 100);
    EXPECT_EQ(c.h.GetEntry(3)->position, 106);
    c.h.AdjustForEdit(a.page.get(), 3, 0, 4000); // overwrites move nothing
    EXPECT_EQ(c.h.GetEntry(3)->position, 106);
}

// Deleting the bytes of the first entry while it is current must leave a
// current entry: with none, the next jump would drop the whole history.
TEST(NavigationHistory, RemovingTheCurrentFirstEntryKeepsTheList)
{
    Environment env;
    Page p(HexBytes(4096), false);
    ClockedHistory c;
    for (Rint64 pos : {500, 1000, 3000}) {
        c.h.Push(p.page.get(), pos, 9);
        c.now += 1000;
    }
    c.h.GoBack();
    c.h.GoBack();
    ASSERT_EQ(c.h.GetCurrentIndex(), 0);
    c.h.AdjustForEdit(p.page.get(), 1, 400, 200);
    EXPECT_EQ(c.h.GetCount(), 2);
    EXPECT_EQ(c.h.GetCurrentIndex(), 0);
    c.now += 1000;
    c.h.Push(p.page.get(), 50, 9);
    EXPECT_EQ(c.h.GetCount(), 2); // the forward entry goes, the current stays
    EXPECT_EQ(c.h.GetEntry(0)->position, 800);
}

// The editing thread shifts the history while the GUI thread records jumps.
TEST(NavigationHistory, EditsFromAnotherThreadWhileJumpsAreRecorded)
{
    Environment env;
    Page p(HexBytes(1 << 16), false);
    ClockedHistory c;
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        for (int i = 0; i < 2000 && !stop; ++i)
            c.h.AdjustForEdit(p.page.get(), i % 2 ? 1 : 2, 64, 3);
    });
    for (int i = 0; i < 2000; ++i) {
        c.now += 1000;
        c.h.Push(p.page.get(), (i * 97) % 60000 + 100, 9);
    }
    stop = true;
    editor.join();
    EXPECT_LE(c.h.GetCount(), 256);
    EXPECT_EQ(c.h.GetCurrentIndex(), c.h.GetCount() - 1);
}
