// The operations on a page's bookmarks: quick add and remove, lookup,
// stepping with wrap, caret-following bookmarks, user types and the
// question about them, batches, edits and the bookmarks file.
#include "BookmarkTestSupport.h"

#include "config/RBookmarksFile.h"
#include "lang/interp/RVariableRows.h"
#include "lang/builtins/RBuiltinTable.h"
#include "results/RTemplateView.h"

#include <QSignalSpy>
#include <random>
#include <gtest/gtest.h>

using namespace bookmarktest;

TEST(BookmarkOperations, QuickAddTakesTheSelectionAndRemoveReportsIt)
{
    BookmarkPage b;
    // A 5-byte selection at 10 gives a bookmark of type row 0 whose array count equals its size,
    // so each element spans one byte.
    RVariable *v = b.ops->QuickAddBookmark(10, 5);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->TypeIndex, 0);
    EXPECT_EQ(v->Size, 5);
    EXPECT_EQ(v->ArrayCount, 5);
    EXPECT_EQ(b.sink.status.last(), QStringLiteral("Added bookmark"));
    // An empty selection still marks a single element: Size 1 and ArrayCount -1, the non-array
    // form.
    v = b.ops->QuickAddBookmark(40, 0);
    EXPECT_EQ(v->Size, 1);
    EXPECT_EQ(v->ArrayCount, -1);
    // The same start again reuses the bookmark.
    b.ops->QuickAddBookmark(40, 3);
    // The count stays at 2 because start 40 matched the existing bookmark, which is edited rather
    // than added again.
    EXPECT_EQ(b.Count(), 2);
    EXPECT_EQ(b.sink.status.last(), QStringLiteral("Edited bookmark"));

    // Offset 12 lies inside the 10..14 bookmark, so one is removed; the second call finds nothing
    // there and returns 0.
    EXPECT_EQ(b.ops->RemoveBookmarkAt(12), 1);
    EXPECT_EQ(b.sink.status.last(), QStringLiteral("Removed bookmark."));
    EXPECT_EQ(b.ops->RemoveBookmarkAt(12), 0);
    EXPECT_EQ(b.Count(), 1);
    // The bookmark colours are painted from the ranges the page keeps.
    ASSERT_TRUE(b.page()->bookmarkColors);
    // Offset 41 is covered only because the edit at 40 took the 3-byte selection; the first 1-byte
    // bookmark would not reach it.
    EXPECT_TRUE(b.page()->bookmarkColors->Contains(41));
}

TEST(BookmarkOperations, TheLaterOfOverlappingBookmarksIsFoundAndEmptyOnlyAtItsStart)
{
    BookmarkPage b;
    // A start inside a bookmark replaces it, so the inner one comes first.
    ASSERT_EQ(b.Add(16, QStringLiteral("inner"), -1), 0); // 16..19
    ASSERT_EQ(b.Add(10, QStringLiteral("wide"), 5), 0);   // 10..29, listed first
    ASSERT_EQ(b.Add(40, QStringLiteral("empty"), 0), 0);  // size 0
    struct Case
    {
        Rint64 at;
        const char *name;
    } cases[] = {{10, "wide"},  {15, "wide"}, {16, "inner"}, {19, "inner"}, {20, "wide"},
                 {29, "wide"},  {30, ""},     {40, "empty"}, {41, ""},      {39, ""}};
    // Where ranges overlap, the later-listed bookmark wins (inner over wide at 16..19). A
    // zero-size bookmark matches only its own start, so 40 hits and 41 misses. Index starts at -2,
    // so a hit must write a real index.
    for (const Case &c : cases) {
        int index = -2;
        RVariable *v = b.ops->FindBookmarkAt(b.page(), c.at, &index);
        const QString found = v ? QString::fromUtf8(v->Name) : QString();
        EXPECT_EQ(found, QString::fromLatin1(c.name)) << "at " << c.at;
        EXPECT_EQ(index >= 0, v != nullptr);
    }
    // Creating at a start inside a bookmark changes that bookmark.
    ASSERT_EQ(b.Add(12, QStringLiteral("moved"), -1), 0);
    EXPECT_EQ(b.Count(), 3);
    EXPECT_EQ(b.NameAt(0), QStringLiteral("moved"));
    EXPECT_EQ(b.NameAt(1), QStringLiteral("inner"));
    EXPECT_EQ(b.At(0)->Start, 12);
    EXPECT_EQ(b.At(0)->Size, 4);
}

TEST(BookmarkOperations, ListKeepsStartOrderWithCaretFollowersLast)
{
    BookmarkPage b;
    b.Add(100, QStringLiteral("c"));
    // The caret follower f is added at 5, yet it is still expected last, after c at 100.
    b.Add(5, QStringLiteral("f"), -1, 1);
    b.Add(50, QStringLiteral("b"));
    b.Add(0, QStringLiteral("a"));
    QStringList names;
    for (int i = 0; i < b.Count(); ++i)
        names << b.NameAt(i);
    EXPECT_EQ(names, QStringList({"a", "b", "c", "f"}));
}

TEST(BookmarkOperations, NextAndPreviousWrapAndSkipCaretFollowers)
{
    BookmarkPage b;
    // With no bookmarks at all, stepping only warns.
    b.ops->GotoNextBookmark(1);
    EXPECT_EQ(b.sink.warnings.last(), QStringLiteral("No bookmarks exist."));
    b.Add(10, QStringLiteral("a"));
    b.Add(50, QStringLiteral("b"));
    b.Add(100, QStringLiteral("c"));
    b.Add(60, QStringLiteral("f"), -1, 1);
    TFormEdit *e = b.page();

    e->SetCursorPosition(20, RNavReason::Plain);
    // From 20 the next start is 50. The whole 4-byte int is selected and the caret is placed at
    // its start.
    b.ops->GotoNextBookmark(1);
    EXPECT_EQ(e->GetCursorPosition(), 50);
    EXPECT_EQ(e->GetSelectionStart(), 50);
    EXPECT_EQ(e->GetSelectionSize(), 4);
    EXPECT_EQ(b.sink.status.last(), QStringLiteral("Found bookmark 'b'."));

    e->SetCursorPosition(150, RNavReason::Plain);
    // No bookmark starts after 150, so the search wraps to the first, a at 10, and reports the
    // wrap as a warning.
    b.ops->GotoNextBookmark(1);
    EXPECT_EQ(e->GetCursorPosition(), 10);
    EXPECT_EQ(b.sink.warnings.last(), QStringLiteral("Search wrapped to bookmark 'a'."));

    e->SetCursorPosition(5, RNavReason::Plain);
    // Direction 0 steps backward. Nothing lies before 5, so it wraps to c at 100; the next step
    // goes to 50 because the follower f at 60 is skipped.
    b.ops->GotoNextBookmark(0);
    EXPECT_EQ(e->GetCursorPosition(), 100) << "wraps to the last that stays put";
    b.ops->GotoNextBookmark(0);
    EXPECT_EQ(e->GetCursorPosition(), 50);
    // The jump is recorded as a bookmark jump.
    RNavigationHistory *history = b.env.host.NavigationHistory();
    ASSERT_GT(history->GetCount(), 0);
    EXPECT_EQ(history->GetEntry(history->GetCount() - 1)->reason, RNavReason::Bookmark);
}

TEST(BookmarkOperations, CaretFollowersMoveWithTheCaretAndRepaintThere)
{
    BookmarkPage b;
    b.Add(100, QStringLiteral("fixed"));
    b.Add(0, QStringLiteral("f"), 2, 1);
    TFormEdit *e = b.page();
    b.p->Show();
    e->FocusEditor();
    QApplication::processEvents();
    // The follower moves with the caret only in a focused view, so the test is skipped when the
    // platform gives no focus.
    if (!e->CurrentView()->hasFocus())
        GTEST_SKIP() << "the offscreen platform gave the view no focus";
    e->SetCursorPosition(40, RNavReason::Plain);
    QApplication::processEvents();
    // Index 1 is f, because caret followers sort after fixed bookmarks.
    EXPECT_EQ(b.At(1)->Start, 40);
    EXPECT_EQ(b.At(0)->Start, 100);
    ASSERT_TRUE(e->floatingBookmarkColors);
    // The follower is 2 ints, 8 bytes, so moving it to 40 paints 40..47, and its old start at 0 is
    // no longer painted.
    EXPECT_TRUE(e->floatingBookmarkColors->Contains(47));
    EXPECT_FALSE(e->floatingBookmarkColors->Contains(0));
    // The panel's rows moved along without a rebuild.
    RList *rows = RVariableRows::GetRowList(b.compile(), 0);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->At<RVariableRow>(rows->Count - 1)->Position, 40);
    // Edits leave it where the caret put it.
    b.p->doc->InsertBytes(0, 4, nullptr, 0, -1);
    EXPECT_EQ(b.At(1)->Start, 40);
    EXPECT_EQ(b.At(0)->Start, 104);
}

TEST(BookmarkOperations, EditsShiftAndRemoveBookmarksUnlessBytesAreReplacedInPlace)
{
    BookmarkPage b;
    b.Add(10, QStringLiteral("a"));
    b.Add(20, QStringLiteral("b"));
    b.Add(40, QStringLiteral("c"));
    // Deleting 18..21 overlaps b at 20..23, so b is removed and c shifts from 40 to 36.
    b.p->doc->DeleteBytes(18, 4, -1); // over "b"
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b.NameAt(1), QStringLiteral("c"));
    EXPECT_EQ(b.At(1)->Start, 36);
    // While shiftSuppressed is set, the insert leaves a at 10. The flag is reset right after, so
    // later edits shift bookmarks again.
    b.page()->shiftSuppressed = 1;
    b.p->doc->InsertBytes(0, 8, nullptr, 0, -1);
    b.page()->shiftSuppressed = 0;
    EXPECT_EQ(b.At(0)->Start, 10);
}

TEST(BookmarkOperations, RemovingTheLastBookmarkDropsTheFilesRecord)
{
    BookmarkPage b;
    b.Add(10, QStringLiteral("a"));
    b.Add(30, QStringLiteral("b"));
    ASSERT_EQ(b.env.config.BookmarkFiles.Count, 1);
    // Indexes 2 and -1 are out of range for two bookmarks and return -1 without changing anything.
    EXPECT_EQ(b.ops->RemoveBookmarkIndex(b.page(), 2), -1);
    EXPECT_EQ(b.ops->RemoveBookmarkIndex(b.page(), -1), -1);
    // The first removal keeps the file's record because one bookmark remains.
    EXPECT_EQ(b.ops->RemoveBookmarkIndex(b.page(), 0), 0);
    EXPECT_EQ(b.env.config.BookmarkFiles.Count, 1);
    EXPECT_TRUE(b.sink.status.isEmpty()) << "removal by index reports nothing";
    EXPECT_EQ(b.ops->RemoveBookmarkIndex(b.page(), 0), 0);
    // Removing the last bookmark drops the file's record and frees the page's compile; a further
    // removal then finds nothing and returns -1.
    EXPECT_EQ(b.env.config.BookmarkFiles.Count, 0);
    EXPECT_EQ(b.page()->bookmarkCompile, nullptr);
    EXPECT_EQ(b.ops->RemoveBookmarkIndex(b.page(), 0), -1);
}

TEST(BookmarkOperations, BadTypesAndSizesChangeNothing)
{
    BookmarkPage b;
    struct Case
    {
        Rint64 start;
        int type;
        Rint64 count;
    } cases[] = {
        {0, 256, -1},                                // user type, no template, no own types
        {0, 100, -1},                                // no such row
        {-1, 4, -1},                                 // before the file
        {0, 4, -2},                                  // no array count below -1
        {16, 4, Rint64(9223372036854775807LL) / 4}, // bytes past 2^63
    };
    for (const Case &c : cases) {
        // Case type 4 stands for the int row, which is looked up at run time.
        const int type = c.type == 4 ? BookmarkPage::IntType() : c.type;
        // The last count times the 4-byte int is just under 2^63, so adding start 16 passes 2^63
        // and the bookmark is refused.
        EXPECT_EQ(b.ops->CreateBookmark(b.page(), c.start, QStringLiteral("x"), type, c.count, 0,
                                        -1, 0, 0),
                  -1)
            << c.start << " " << c.type << " " << c.count;
    }
    // No compile and no file record are created by a refused bookmark.
    EXPECT_EQ(b.page()->bookmarkCompile, nullptr);
    EXPECT_EQ(b.env.config.BookmarkFiles.Count, 0);
}

TEST(BookmarkOperations, RepeatedNamesSurviveRenamesAndRemovals)
{
    // Past 16 bookmarks the list looks names up in a table keyed on their
    // text; renaming and removing bookmarks that share a name must leave
    // no entry on freed text (the address sanitizer sees it otherwise).
    BookmarkPage b(1024);
    // 40 bookmarks of 4 bytes, each 16 bytes apart, take the list past 16 entries.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(b.ops->QuickAddBookmark(i * 16, 4));
    // Every third bookmark is renamed to r0 or r1 in turn, so several bookmarks share each name.
    for (int i = 0; i < 40; i += 3)
        ASSERT_EQ(b.Add(i * 16, QStringLiteral("r%1").arg(i % 2)), 0);
    // Offsets with i = 1, 5, ..., 37 remove 10 bookmarks, some of them renamed.
    for (int i = 1; i < 40; i += 4)
        EXPECT_EQ(b.ops->RemoveBookmarkAt(i * 16), 1);
    // Deleting 32..47 removes the bookmark at 32 and shifts every later one down by 16.
    b.p->doc->DeleteBytes(2 * 16, 16, -1);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(b.Add(700 + i * 8, QString()), 0);
    for (int i = 0; i < b.Count(); ++i)
        EXPECT_TRUE(b.ops->FindBookmarkAt(b.page(), b.At(i)->Start, nullptr));
    // 40 added, 10 removed by offset, 1 removed by the delete, then 10 more, for 39 in all.
    EXPECT_EQ(b.Count(), 40 - 10 - 1 + 10);
}

TEST(BookmarkOperations, BatchRefreshesOnceAndFindsAsTheListDoes)
{
    BookmarkPage b(4096);
    // Counts full repaints of the page, to show that the batch defers them.
    QSignalSpy repaints(b.page(), &TFormEdit::onInvalidateAll);
    b.ops->BeginBatch();
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        const Rint64 start = Rint64(random() % 4000);
        const Rint64 count = Rint64(random() % 8) - 1; // -1..6
        // Starts fall in 0..3999 and counts in -1..6, so some bookmarks have size 0. Every 50th
        // one is a caret follower.
        ASSERT_EQ(b.Add(start, QStringLiteral("n%1").arg(i), count, i % 50 == 0 ? 1 : 0), 0);
    }
    EXPECT_EQ(repaints.count(), 0);
    // The batch's quick lookup answers as a scan of the list does.
    for (Rint64 at = 0; at < 4096; ++at) {
        int expected = -1;
        for (int i = b.Count() - 1; i >= 0 && expected < 0; --i) {
            const RVariable *v = b.At(i);
            if ((v->Start <= at && at < v->Start + v->Size) || (v->Start == at && v->Size == 0))
                expected = i;
        }
        int index = -1;
        b.ops->FindBookmarkAt(b.page(), at, &index);
        ASSERT_EQ(index, expected) << "at " << at;
    }
    b.ops->EndBatch();
    // Ending the batch repaints once and rebuilds the panel rows for every bookmark.
    EXPECT_EQ(repaints.count(), 1);
    RList *rows = RVariableRows::GetRowList(b.compile(), 0);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->Count, b.Count());
}

TEST(BookmarkOperations, BookmarksSurviveWritingAndReadingTheBookmarksFile)
{
    BookmarkPage b;
    b.Add(10, QStringLiteral("first"), 3);
    // The name holds a non-ASCII letter, a comma and quotes, and the bookmark follows the caret,
    // to check that all of these are written and read back.
    b.Add(64, QStringLiteral("naïve, \"quoted\""), -1, 1);
    b.env.host.current = nullptr;
    // The host's current page is cleared before the page is released, so the host never points at
    // a freed page.
    b.p.reset(); // the record stays in the store for the next opening
    ASSERT_EQ(b.env.config.BookmarkFiles.Count, 1);
    ASSERT_TRUE(RBookmarksFile::WriteBookmarkFile(b.env.config));
    // The read must rebuild the store from the file, since the records were cleared after writing.
    RBookmarksFile::ClearBookmarkFiles(b.env.config);
    int32_t version = 0;
    ASSERT_TRUE(RBookmarksFile::ReadBookmarkFile(b.env.config, version));
    ASSERT_EQ(b.env.config.BookmarkFiles.Count, 1);

    // Opening a page over the same bytes in the same directory takes up the stored record.
    b.Open(QByteArray(256, 'A'));
    ASSERT_EQ(b.Count(), 2);
    EXPECT_EQ(b.NameAt(0), QStringLiteral("first"));
    EXPECT_EQ(b.At(0)->Start, 10);
    // Three 4-byte ints give a size of 12, and the colour comes from the 0x00FF00 that Add passes.
    EXPECT_EQ(b.At(0)->Size, 12);
    EXPECT_EQ(b.At(0)->ArrayCount, 3);
    EXPECT_EQ(b.At(0)->Rare().Colors.back, 0x00FF00);
    EXPECT_EQ(b.NameAt(1), QStringLiteral("naïve, \"quoted\""));
    EXPECT_TRUE(b.At(1)->Flags & RBookmarkCompile::FlagMovesWithCursor);
    ASSERT_TRUE(b.page()->bookmarkColors);
    // Offset 21 is the last byte of 10..21.
    EXPECT_TRUE(b.page()->bookmarkColors->Contains(21));
    // A second page of the file finds the record taken.
    pagetest::Page second(pagetest::OpenedDoc(b.dir, QByteArray(256, 'A')),
                          pagetest::MakeInterface(false), CHARSET_ANSI);
    // The record is already taken by the first page, so the second page starts with no bookmarks.
    EXPECT_EQ(second.page->bookmarkCompile, nullptr);
}

namespace {
// The struct is a 4-byte int then a 2-byte short, so HDR bookmarks are 6 bytes with two members.
const char kStructTemplate[] = "typedef struct { int a; short b; } HDR;\n"
                               "HDR h;\n";
} // namespace

TEST(BookmarkOperations, StructTypesMapAndForeignTypesNeedTheQuestion)
{
    bookmarktest::Sink sink;
    QTemporaryDir dir;
    pagetest::Environment env;
    RTemplateView::InstallAsPageGrid();
    InstallLanguageBuiltins();
    pagetest::Page p(pagetest::OpenedDoc(dir, QByteArray(64, '\x01')),
                     pagetest::MakeInterface(false), CHARSET_ANSI);
    env.host.current = p.page.get();
    const QString path = dir.filePath(QStringLiteral("t.bt"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kStructTemplate);
    f.close();
    // The template must be compiled and run so that HDR exists as a user type.
    RCompile *results = p.page->PrepareTemplateResults();
    ASSERT_EQ(results->Compile(path, RUN_TEMPLATE, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0,
                               false, 0),
              0);
    results->File = p.doc.get();
    ASSERT_EQ(results->Run(), 0);
    const int hdr = results->FindType("HDR", false);
    // User types have rows from 256 up.
    ASSERT_GE(hdr, 256);
    TFormAddBookmark *ops = TFormAddBookmark::Get();

    // While the bookmark types match the template's, a struct bookmark is made without asking.
    ASSERT_EQ(ops->CreateBookmark(p.page.get(), 8, QStringLiteral("h"), hdr, -1, 0, -1, 0xFF, 0),
              0);
    RCompile *marks = p.page->bookmarkCompile;
    RVariable *v = RBookmarkCompile::GetVariable(marks, 0);
    EXPECT_TRUE(v->Flags & VF_STRUCT);
    EXPECT_EQ(v->Size, 6);
    ASSERT_TRUE(MembersOf(v));
    EXPECT_EQ(MembersOf(v)->Count, 2);
    EXPECT_TRUE(sink.boxes.isEmpty());

    // The bookmark types no longer match the template's: the question.
    marks->CopyTypesFrom(nullptr, 1);
    sink.answer = 1; // Cancel
    // Cancel returns -1 and leaves the one existing bookmark untouched.
    EXPECT_EQ(ops->CreateBookmark(p.page.get(), 30, QStringLiteral("x"), hdr, -1, 0, -1, 0, 0),
              -1);
    ASSERT_EQ(sink.boxes.size(), 1);
    EXPECT_TRUE(sink.boxes[0].startsWith(QStringLiteral("This file contains bookmarks defined")));
    EXPECT_EQ(RBookmarkCompile::GetVariableCount(marks), 1);
    sink.answer = 0; // Delete
    // Delete drops the old bookmarks first, so the only bookmark afterwards is the new one at 30.
    EXPECT_EQ(ops->CreateBookmark(p.page.get(), 30, QStringLiteral("x"), hdr, -1, 0, -1, 0, 0), 0);
    ASSERT_EQ(RBookmarkCompile::GetVariableCount(marks), 1);
    EXPECT_EQ(RBookmarkCompile::GetVariable(marks, 0)->Start, 30);

    // Without template results the bookmarks' own copy of the type serves.
    p.page->ClearTemplateResults();
    EXPECT_EQ(ops->CreateBookmark(p.page.get(), 50, QStringLiteral("y"), hdr, -1, 0, -1, 0, 0), 0);
    EXPECT_EQ(RBookmarkCompile::GetVariableCount(marks), 2);
    // hdr + 5 matches no type in the bookmarks' copy, so the bookmark is refused.
    EXPECT_EQ(ops->CreateBookmark(p.page.get(), 50, QStringLiteral("z"), hdr + 5, -1, 0, -1, 0, 0),
              -1);
    // Resets the current page and the grid factory, which outlive this test.
    env.host.current = nullptr;
    RResultsGrid::InstallFactory(nullptr);
}
