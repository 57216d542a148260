// The back and forward history: merge rules, the bound, going back and
// forward, the popup texts, pages that close and the shift after edits.
#include "PageTestSupport.h"

#include "document/RUndoLog.h"
#include "page/RNavigationHistory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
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
    h.Push(nullptr, 10, RNavReason::Mouse);
    EXPECT_EQ(h.GetCount(), 0);
    EXPECT_EQ(h.GetCurrentIndex(), -1);
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_FALSE(h.CanGoForward());
    const RNavigationEntry e = h.GoBack();
    EXPECT_EQ(e.page, nullptr);
    EXPECT_EQ(e.reason, RNavReason::None);
    EXPECT_EQ(e.row, -1);
    EXPECT_EQ(e.time, 0);
    EXPECT_EQ(h.GetEntry(0), nullptr);
}

TEST(NavigationHistory, SameReasonJumpsMergeWithinHalfASecondOfTheFirst)
{
    Environment env;
    Page p(HexBytes(20000), false);
    ClockedHistory c;
    c.h.Push(p.page.get(), 1000, RNavReason::PageDown);
    c.now += 300;
    c.h.Push(p.page.get(), 5000, RNavReason::PageDown); // another row, 300 ms later: merged
    ASSERT_EQ(c.h.GetCount(), 1);
    EXPECT_EQ(c.h.GetEntry(0)->position, 5000);
    EXPECT_EQ(c.h.GetEntry(0)->reason, RNavReason::PageDown);
    c.now += 400; // 700 ms after the first, 400 after the second
    c.h.Push(p.page.get(), 9000, RNavReason::PageDown);
    ASSERT_EQ(c.h.GetCount(), 2);
    EXPECT_EQ(c.h.GetCurrentIndex(), 1);
    // Another reason at once does not merge; the same row always does.
    c.h.Push(p.page.get(), 12000, RNavReason::Goto);
    EXPECT_EQ(c.h.GetCount(), 3);
    c.now += 5000;
    c.h.Push(p.page.get(), 12005, RNavReason::Plain);
    EXPECT_EQ(c.h.GetCount(), 3);
    EXPECT_EQ(c.h.GetEntry(2)->position, 12005);
    EXPECT_EQ(c.h.GetEntry(2)->reason, RNavReason::Goto); // a plain jump keeps the entry's own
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
    c.h.Push(p.page.get(), line3, RNavReason::Mouse);
    c.now += 10000;
    c.h.Push(p.page.get(), line3 + 5, RNavReason::Mouse);
    EXPECT_EQ(c.h.GetCount(), 1);
    EXPECT_EQ(c.h.GetEntry(0)->position, line3 + 5);
    // A results row on the same line is an entry of its own; a second pick
    // of the same row at the same place merges and takes its text.
    c.h.Push(p.page.get(), line3 + 7, RNavReason::TemplateRow, 4, 1, QStringLiteral("a=1"));
    EXPECT_EQ(c.h.GetCount(), 2);
    c.h.Push(p.page.get(), line3 + 7, RNavReason::TemplateRow, 4, 1, QStringLiteral("a=2"));
    EXPECT_EQ(c.h.GetCount(), 2);
    EXPECT_EQ(c.h.GetEntry(1)->rowText, QStringLiteral("a=2"));
    c.h.Push(p.page.get(), line3 + 7, RNavReason::TemplateRow, 5, 1, QStringLiteral("b=2"));
    EXPECT_EQ(c.h.GetCount(), 3);
}

TEST(NavigationHistory, BackForwardAndDroppingForwardEntries)
{
    Environment env;
    Page p(HexBytes(4096), false);
    ClockedHistory c;
    for (int i = 0; i < 5; ++i) {
        c.h.Push(p.page.get(), i * 512, RNavReason::Goto);
        c.now += 1000;
    }
    EXPECT_EQ(c.h.GoBack().position, 3 * 512);
    EXPECT_EQ(c.h.GoBack().position, 2 * 512);
    EXPECT_TRUE(c.h.CanGoForward());
    // Merging into the current entry keeps the forward entries.
    c.h.Push(p.page.get(), 2 * 512 + 3, RNavReason::Goto);
    EXPECT_EQ(c.h.GetCount(), 5);
    EXPECT_TRUE(c.h.CanGoForward());
    c.now += 1000;
    c.h.Push(p.page.get(), 3000, RNavReason::Goto);
    EXPECT_EQ(c.h.GetCount(), 4);
    EXPECT_FALSE(c.h.CanGoForward());
    EXPECT_EQ(c.h.GoForward().reason, RNavReason::None);
    while (c.h.CanGoBack())
        c.h.GoBack();
    EXPECT_EQ(c.h.GetCurrentIndex(), 0);
    EXPECT_EQ(c.h.GoBack().reason, RNavReason::None);
    EXPECT_EQ(c.h.GetCurrentIndex(), 0);
}

TEST(NavigationHistory, TheEntryPastTheMaximumDropsTheOldest)
{
    Environment env;
    Page p(HexBytes(300 * 16), false);
    ClockedHistory c;
    for (int i = 0; i < 257; ++i) {
        c.h.Push(p.page.get(), i * 16, RNavReason::Goto);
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
    QByteArray text;
    for (int i = 0; i < 20; ++i)
        text += i == 11 ? QByteArray("    int main(void)   \n") : QByteArray("x\n");
    text += QByteArray(200, 'q') + "\n";
    Page t(text, true);
    t.doc->SetName(QStringLiteral("/src/main.c"));
    // The pages outlive this history, which hands their documents its sets
    // back: a closing page detaches only from its host's history.
    ClockedHistory c;
    RNavigationHistory &h = c.h;
    h.Push(hex.page.get(), 6912, RNavReason::Goto);
    QString bytes;
    for (int i = 0; i < 16; ++i)
        bytes += QStringLiteral("%1 ").arg(uchar((6912 + i) * 7 + 1), 2, 16, QLatin1Char('0'));
    bytes = bytes.trimmed().toUpper();
    EXPECT_EQ(h.GetEntryText(h.GetEntry(0), true),
              QStringLiteral("image.bin(1B00h):  ") + bytes + QStringLiteral("... [Goto]"));
    // The last bytes have no dots; a results row shows its text; a reason
    // without a name no bracket.
    h.Push(hex.page.get(), 7990, RNavReason(77));
    EXPECT_FALSE(h.GetEntryText(h.GetEntry(1), false).contains(QLatin1String("...")));
    EXPECT_FALSE(h.GetEntryText(h.GetEntry(1), false).contains(QLatin1Char('[')));
    h.Push(hex.page.get(), 100, RNavReason::TemplateRow, 3, 1, QStringLiteral("width=640"));
    EXPECT_EQ(h.GetEntryText(h.GetEntry(2), false), QStringLiteral("(64h):  width=640 [Template]"));

    h.Push(t.page.get(), t.page->GetLineStart(11) + 6, RNavReason::Mouse);
    EXPECT_EQ(h.GetEntryText(h.GetEntry(3), true),
              QStringLiteral("main.c(12):  int main(void) [Mouse]"));
    // A long line shows 26 characters, dots and 48 around the position.
    c.now += 1000;
    h.Push(t.page.get(), t.page->GetLineStart(20) + 150, RNavReason::Mouse);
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
    p->page->SetCursorPosition(256, RNavReason::Goto); // records 0 then 256 through the host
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
    c.h.Push(p->page.get(), 0x100, RNavReason::Goto);
    c.now += 1000;
    c.h.Push(p->page.get(), 0x800, RNavReason::Find);
    c.now += 1000;
    c.h.Push(p->page.get(), 0x100, RNavReason::Find);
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
    p.page->SetCursorPosition(1024, RNavReason::Goto);
    p.page->SetCursorPosition(2048, RNavReason::Bookmark); // the same reason at once would merge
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
        c.h.Push(a.page.get(), pos, RNavReason::Goto);
        c.now += 1000;
    }
    c.h.Push(b.page.get(), 111, RNavReason::Goto);
    const std::vector<uint8_t> bytes(4096, 0x55);
    a.doc->DeleteBytes(100, 10, RFile::UndoNone);
    ASSERT_EQ(c.h.GetCount(), 5);
    EXPECT_EQ(c.h.GetEntry(0)->position, 100);
    EXPECT_EQ(c.h.GetEntry(1)->position, 1990);
    EXPECT_EQ(c.h.GetEntry(2)->position, 2990);
    EXPECT_EQ(c.h.GetEntry(3)->position, 101);
    EXPECT_EQ(c.h.GetEntry(4)->position, 111); // the other page's entry
    EXPECT_EQ(c.h.GetCurrentIndex(), 4);
    a.doc->InsertBytes(100, 5, bytes.data(), -1, RFile::UndoNone);
    EXPECT_EQ(c.h.GetEntry(0)->position, 100);
    EXPECT_EQ(c.h.GetEntry(3)->position, 106);
    a.doc->OverwriteBytes(0, 4000, bytes.data(), -1, RFile::UndoNone); // overwrites move nothing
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
        c.h.Push(p.page.get(), pos, RNavReason::Goto);
        c.now += 1000;
    }
    c.h.GoBack();
    c.h.GoBack();
    ASSERT_EQ(c.h.GetCurrentIndex(), 0);
    p.doc->DeleteBytes(400, 200, RFile::UndoNone);
    EXPECT_EQ(c.h.GetCount(), 2);
    EXPECT_EQ(c.h.GetCurrentIndex(), 0);
    c.now += 1000;
    c.h.Push(p.page.get(), 50, RNavReason::Goto);
    EXPECT_EQ(c.h.GetCount(), 2); // the forward entry goes, the current stays
    EXPECT_EQ(c.h.GetEntry(0)->position, 800);
}

// The editing thread moves the entries while the GUI thread records jumps.
TEST(NavigationHistory, EditsFromAnotherThreadWhileJumpsAreRecorded)
{
    Environment env;
    Page p(HexBytes(1 << 16), false);
    ClockedHistory c;
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        const uint8_t bytes[3] = {1, 2, 3};
        for (int i = 0; i < 2000 && !stop; ++i) {
            if (i % 2)
                p.doc->DeleteBytes(64, 3, RFile::UndoNone);
            else
                p.doc->InsertBytes(64, 3, bytes, -1, RFile::UndoNone);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        c.now += 1000;
        c.h.Push(p.page.get(), (i * 97) % 60000 + 100, RNavReason::Goto);
    }
    stop = true;
    editor.join();
    EXPECT_LE(c.h.GetCount(), 256);
    EXPECT_EQ(c.h.GetCurrentIndex(), c.h.GetCount() - 1);
}

namespace {

// The history as a plain list, moved by the arithmetic its entries follow:
// an entry stays on an insert at it, and a delete drops the entries inside
// it and the one just past its last byte.
struct HistoryModel
{
    struct Entry
    {
        TFormEdit *page;
        Rint64 position;
    };
    std::vector<Entry> entries;
    int current = -1;
    int maximum;

    explicit HistoryModel(int max) : maximum(max) {}

    void Push(TFormEdit *page, Rint64 position)
    {
        if (current >= 0 && entries[size_t(current)].page == page) {
            const Rint64 at = entries[size_t(current)].position;
            const Rint64 line = page->GetLineOfAddress(at).first;
            if (at == position || (line != -1 && line == page->GetLineOfAddress(position).first)) {
                entries[size_t(current)].position = position;
                return;
            }
        }
        entries.resize(size_t(current + 1));
        entries.push_back({page, position});
        if (int(entries.size()) > maximum)
            entries.erase(entries.begin(), entries.begin() + (ptrdiff_t(entries.size()) - maximum));
        current = int(entries.size()) - 1;
    }

    void Edit(const std::vector<TFormEdit *> &pages, RChangeKind kind, Rint64 p, Rint64 n)
    {
        if ((kind != RFile::ChangeDelete && kind != RFile::ChangeInsert) || n <= 0)
            return;
        for (int i = int(entries.size()) - 1; i >= 0; --i) {
            Entry &e = entries[size_t(i)];
            if (std::find(pages.begin(), pages.end(), e.page) == pages.end() || e.position <= p)
                continue;
            if (kind == RFile::ChangeInsert) {
                e.position += n;
            } else if (e.position <= p + n) {
                entries.erase(entries.begin() + i);
                if (i <= current)
                    --current;
            } else {
                e.position -= n;
            }
        }
        if (current < 0 && !entries.empty())
            current = 0;
    }

    void Detach(TFormEdit *page)
    {
        for (Entry &e : entries)
            if (e.page == page)
                e.page = nullptr;
    }
};

// A second page onto a document another page shows.
struct SecondPage
{
    Page &first;
    std::unique_ptr<TFormEdit> page = std::make_unique<TFormEdit>();
    explicit SecondPage(Page &p) : first(p)
    {
        page->SetFile(p.doc.get());
        page->SetInterface(p.fi.get(), false);
        page->ApplyInterface(false);
        p.doc->AddView(page.get());
        RPageHost::Get()->pages << page.get();
        page->BindDocument();
    }
    ~SecondPage()
    {
        RPageHost::Get()->pages.removeAll(page.get());
        first.doc->RemoveView(page.get());
        page.reset();
    }
};

} // namespace

// Random jumps over three pages (two of them onto one document) and random
// inserts, deletes, replaces, overwrites, undos and redos: after every step
// the history holds what the plain list holds.
TEST(NavigationHistory, RandomEditsAndJumpsMatchThePlainModel)
{
    Environment env;
    Page a(HexBytes(6000), false);
    Page b(HexBytes(3000), false);
    auto a2 = std::make_unique<SecondPage>(a);
    EditRecorder recordA, recordB;
    a.doc->AddView(&recordA);
    b.doc->AddView(&recordB);
    Rint64 now = 1000000;
    constexpr int kMaximum = 40;
    RNavigationHistory h(kMaximum);
    h.SetClock([&now] { return now; });
    HistoryModel model(kMaximum);
    std::mt19937 rng(20261216);

    auto pagesOf = [&](const RFile *doc) {
        std::vector<TFormEdit *> pages;
        if (doc == a.doc.get()) {
            pages.push_back(a.page.get());
            if (a2)
                pages.push_back(a2->page.get());
        } else {
            pages.push_back(b.page.get());
        }
        return pages;
    };
    movingmodel::RandomEdit edit;
    edit.minSize = 1000;
    edit.longest = 300;
    edit.bytes = [](Rint64 n) { return QByteArray(int(n), char(0x5A)); };

    for (int step = 0; step < 100000; ++step) {
        if (step == 60000) {
            // A page that closes keeps its entries where they were.
            h.DetachPage(a2->page.get());
            model.Detach(a2->page.get());
            a2.reset();
        }
        const int op = int(rng() % 20);
        if (op < 6) {
            std::vector<TFormEdit *> pages = {a.page.get(), b.page.get()};
            if (a2)
                pages.push_back(a2->page.get());
            TFormEdit *page = pages[rng() % pages.size()];
            const Rint64 position = Rint64(rng() % uint64_t(page->GetFile()->Size() + 1));
            now += 1000;
            h.Push(page, position, RNavReason::Goto);
            model.Push(page, position);
        } else if (op < 16) {
            edit.Step(rng() % 3 ? a.doc.get() : b.doc.get(), rng);
        } else if (op == 16) {
            const RNavigationEntry e = h.GoBack();
            if (model.current > 0) {
                --model.current;
                ASSERT_EQ(e.position, model.entries[size_t(model.current)].position)
                    << "step " << step;
            }
        } else if (op == 17) {
            const RNavigationEntry e = h.GoForward();
            if (model.current >= 0 && model.current < int(model.entries.size()) - 1) {
                ++model.current;
                ASSERT_EQ(e.position, model.entries[size_t(model.current)].position)
                    << "step " << step;
            }
        } else if (op == 18) {
            const int index = int(rng() % uint32_t(kMaximum));
            if (h.SetCurrentIndex(index))
                model.current = index;
        } else if (rng() % 500 == 0) {
            h.Clear();
            model.entries.clear();
            model.current = -1;
        }
        for (EditRecorder *r : {&recordA, &recordB}) {
            const std::vector<TFormEdit *> pages =
                pagesOf(r == &recordA ? a.doc.get() : b.doc.get());
            for (const EditRecorder::Edit &e : r->edits)
                model.Edit(pages, e.kind, e.p, e.n);
            r->edits.clear();
        }

        ASSERT_EQ(h.GetCount(), int(model.entries.size())) << "step " << step;
        ASSERT_EQ(h.GetCurrentIndex(), model.current) << "step " << step;
        for (int i = 0; i < h.GetCount(); ++i) {
            const RNavigationEntry *e = h.GetEntry(i);
            ASSERT_EQ(e->page, model.entries[size_t(i)].page) << "step " << step << " entry " << i;
            ASSERT_EQ(e->position, model.entries[size_t(i)].position)
                << "step " << step << " entry " << i;
        }
    }
    a.doc->RemoveView(&recordA);
    b.doc->RemoveView(&recordB);
}
