// The page's stored positions follow every edit of its document, and its
// repaints are throttled while it is suspended.
#include "PageTestSupport.h"
#include "BookmarkStoreSupport.h"

#include "base/containers/RQuickList.h"
#include "base/containers/RRangeList.h"
#include "base/streams/RStream.h"
#include "base/threads/RCheckedThread.h"
#include "config/RBookmarksFile.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RBreakpoints.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"

#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace pagetest;

namespace {

QByteArray Filled(int n, char c)
{
    return QByteArray(n, c);
}

// Bookmarks at the given starts (size 2 each) in a new compile.
std::unique_ptr<RCompile> Bookmarks(std::initializer_list<int64_t> starts)
{
    RBookmarkStore store;
    for (int64_t at : starts) {
        RBookmarkStore::Variable v;
        v.name = QStringLiteral("b%1").arg(at);
        v.position = at;
        v.size = 2;
        v.color = RColor(0x0000FF, 0x00FF00);
        store.variables.push_back(v);
    }
    auto compile = std::make_unique<RCompile>();
    ReadBookmarkStore(*compile, store);
    return compile;
}

Rint64 Length(const RMovingRanges::Range &r)
{
    return r.end - r.start;
}

Rint64 BookmarkStart(RCompile *compile, int i)
{
    return RBookmarkCompile::GetVariable(compile, i)->Start;
}

} // namespace

TEST(PageNotify, MarksFollowDeletesAndInserts)
{
    Environment env;
    Page p(edittest::Counting(100), false);
    TFormEdit *e = p.page.get();
    e->SetSelectionMark(0, 20);
    e->SetSelectionMark(1, 40);
    p.doc->DeleteBytes(15, 10, -1); // covers the start mark
    EXPECT_EQ(e->SelectionMark(0), -1);
    EXPECT_EQ(e->SelectionMark(1), 30);
    p.doc->InsertBytes(30, 5, nullptr, 0, -1); // exactly at the mark
    EXPECT_EQ(e->SelectionMark(1), 30);
    p.doc->InsertBytes(29, 5, nullptr, 0, -1);
    EXPECT_EQ(e->SelectionMark(1), 35);
    p.doc->DeleteBytes(0, 5, -1);
    EXPECT_EQ(e->SelectionMark(1), 30);
}

TEST(PageNotify, ReplaceHighlightGrowsAtItsEndTheRememberedRangeDoesNot)
{
    Environment env;
    Page p(edittest::Counting(100), false);
    TFormEdit *e = p.page.get();
    e->SetReplaceHighlight(10, 5);
    e->SetReplaceHighlightActive(1);
    e->SetSelection(10, 5, 0);
    e->RememberSelection();
    p.doc->InsertBytes(15, 3, nullptr, 0, -1);
    EXPECT_EQ(e->ReplaceHighlight().start, 10);
    EXPECT_EQ(Length(e->ReplaceHighlight()), 8);
    EXPECT_EQ(e->RememberedSelection().start, 10);
    EXPECT_EQ(Length(e->RememberedSelection()), 5);
    // Inside both: both grow; before both: both move.
    p.doc->InsertBytes(12, 2, nullptr, 0, -1);
    EXPECT_EQ(Length(e->ReplaceHighlight()), 10);
    EXPECT_EQ(Length(e->RememberedSelection()), 7);
    p.doc->InsertBytes(0, 4, nullptr, 0, -1);
    EXPECT_EQ(e->ReplaceHighlight().start, 14);
    EXPECT_EQ(e->RememberedSelection().start, 14);
    // A delete that ends inside the remembered range cuts its front.
    p.doc->DeleteBytes(12, 4, -1);
    EXPECT_EQ(e->RememberedSelection().start, 12);
    EXPECT_EQ(Length(e->RememberedSelection()), 5);
    EXPECT_EQ(e->ReplaceHighlight().start, 12);
    EXPECT_EQ(Length(e->ReplaceHighlight()), 8);

    // A delete that swallows the highlight switches it off and repaints all.
    QSignalSpy all(e, &TFormEdit::onInvalidateAll);
    p.doc->DeleteBytes(5, 30, -1);
    EXPECT_EQ(e->replaceHighlightActive, 0);
    EXPECT_GE(all.count(), 1);
    EXPECT_EQ(Length(e->RememberedSelection()), 0);

    // Restoring the selection puts the caret back and records the move.
    e->SetSelection(0, 0, 0);
    e->SetCursorPosition(50, RNavReason::None);
    e->RememberSelection();
    p.doc->InsertBytes(0, 10, nullptr, 0, -1);
    e->SetCursorPosition(0, RNavReason::None);
    env.host.navigation.clear();
    e->RestoreSelection();
    EXPECT_EQ(e->GetCursorPosition(), 60);
    EXPECT_EQ(env.host.navigation, (QList<Rint64>{0, 60}));
    EXPECT_EQ(e->rememberedValid, 0);
}

TEST(PageNotify, OverwritingTheMarkBytesReDetectsTheMark)
{
    Environment env;
    Page p(QByteArray("\xEF\xBB\xBFhello\n"), true, CHARSET_UTF8);
    TFormEdit *e = p.page.get();
    ASSERT_EQ(e->bomLength, 3);
    e->SetByteOrderMarkLength(0);
    p.doc->OverwriteBytes(3, 1, "H", 0, -1);
    EXPECT_EQ(e->bomLength, 0); // byte 3: not looked at again
    p.doc->OverwriteBytes(0, 1, "\xEF", 0, -1);
    EXPECT_EQ(e->bomLength, 3);
    EXPECT_EQ(p.View()->bomLength, 3);
    p.doc->OverwriteBytes(0, 1, "A", 0, -1);
    EXPECT_EQ(e->bomLength, 0);
}

TEST(PageNotify, SuspendedRequestsMergeWithinTheRepaintPeriod)
{
    Environment env;
    Page p(edittest::Counting(1000), false);
    TFormEdit *e = p.page.get();
    Rint64 now = 5000;
    e->SetEditClock([&now] { return now; });
    QSignalSpy ranges(e, &TFormEdit::onInvalidateRange);
    QSignalSpy alls(e, &TFormEdit::onInvalidateAll);
    QSignalSpy sizes(e, &TFormEdit::onSetDataSize);
    e->SuspendInvalidation(true);
    e->RequestRepaint(0, 10); // long after the last one: goes out at once
    ASSERT_EQ(ranges.count(), 1);
    now += 50;
    e->RequestRepaint(20, 30);
    now += 10;
    e->RequestRepaint(5, 25);
    EXPECT_EQ(ranges.count(), 1);
    now += 40;
    e->FlushPendingRepaint(false);
    ASSERT_EQ(ranges.count(), 2);
    EXPECT_EQ(ranges.at(1).at(0).toLongLong(), 5);
    EXPECT_EQ(ranges.at(1).at(1).toLongLong(), 30);
    EXPECT_EQ(sizes.count(), 2);
    // Resuming sends what is pending without waiting.
    now += 1;
    e->RequestRepaint(40, 50);
    EXPECT_EQ(ranges.count(), 2);
    e->SuspendInvalidation(false);
    EXPECT_EQ(ranges.count(), 3);
    // A request for everything while a range is pending repaints all.
    e->SuspendInvalidation(true);
    now += 1;
    e->RequestRepaint(60, 70);
    e->RequestRepaint(-1, -1);
    now += 100;
    const int allsBefore = alls.count();
    e->FlushPendingRepaint(false);
    EXPECT_EQ(ranges.count(), 3);
    EXPECT_EQ(alls.count(), allsBefore + 1);
    EXPECT_EQ(alls.last().at(0).toInt(), 1);
    e->SuspendInvalidation(false);
    // Not suspended: at once, everything as everything.
    e->RequestRepaint(-1, -1);
    EXPECT_EQ(alls.count(), allsBefore + 2);
    EXPECT_EQ(ranges.count(), 3);
}

TEST(PageNotify, AThrottledRepaintOfEverythingShowsTheNewBytes)
{
    Environment env;
    Page p(Filled(512, '\x11'), false);
    p.Show();
    Rint64 now = 1000;
    TFormEdit *e = p.page.get();
    e->SetEditClock([&now] { return now; });
    e->SuspendInvalidation(true);
    e->RequestRepaint(0, 1); // sets the period's start
    // Every byte changes without a repaint of its own.
    p.doc->OverwriteBytes(0, 512, Filled(512, '\x22').constData(), 0, -1);
    e->RequestRepaint(-1, -1);
    QTest::qWait(20);
    now += 150;
    e->FlushPendingRepaint(false);
    e->SuspendInvalidation(false);
    QTest::qWait(20);
    const QImage shown = p.View()->grab().toImage();

    Page fresh(Filled(512, '\x22'), false);
    fresh.Show();
    QTest::qWait(20);
    const QImage expected = fresh.View()->grab().toImage();
    ASSERT_EQ(shown.size(), expected.size());
    // The first rows of bytes (below the ruler) must match.
    const QRect rows(0, 0, shown.width(), shown.height() / 2);
    EXPECT_TRUE(shown.copy(rows) == expected.copy(rows));
}

TEST(PageNotify, BookmarksAndBreakpointsFollowEditsUnlessSuppressed)
{
    Environment env;
    Page p(edittest::Counting(200), false);
    TFormEdit *e = p.page.get();
    auto compile = Bookmarks({10, 100, 150});
    e->bookmarkCompile = compile.get();
    RBookmarkCompile::Bind(compile.get(), p.doc.get());
    e->FollowBookmarkEdits();
    RBreakpointList breakpoints;
    e->breakpointList = &breakpoints;
    p.doc->DeleteBytes(99, 4, -1); // removes the bookmark at 100
    ASSERT_EQ(RBookmarkCompile::GetVariableCount(compile.get()), 2);
    EXPECT_EQ(BookmarkStart(compile.get(), 1), 146);
    ASSERT_TRUE(e->bookmarkColors);
    EXPECT_GT(e->bookmarkColors->GetCount(), 0);
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("RefreshBookmarksIfVisible")));
    e->shiftSuppressed = 1;
    p.doc->InsertBytes(0, 5, nullptr, 0, -1);
    EXPECT_EQ(BookmarkStart(compile.get(), 0), 10);
    e->shiftSuppressed = 0;
    p.doc->InsertBytes(0, 5, nullptr, 0, -1);
    EXPECT_EQ(BookmarkStart(compile.get(), 0), 15);
    e->bookmarkCompile = nullptr;
    e->breakpointList = nullptr;
}

TEST(PageNotify, EditsFromAWorkerThreadShiftStateAndRepaintOnTheGuiThread)
{
    Environment env;
    Page p(edittest::Counting(4096), false);
    TFormEdit *e = p.page.get();
    auto compile = Bookmarks({1000});
    e->bookmarkCompile = compile.get();
    RBookmarkCompile::Bind(compile.get(), p.doc.get());
    e->FollowBookmarkEdits();
    e->SetSelectionMark(0, 2000);
    QSignalSpy ranges(e, &TFormEdit::onInvalidateRange);
    const auto refreshes = [&] {
        return env.host.calls.count(QStringLiteral("RefreshBookmarksIfVisible"));
    };
    const qsizetype refreshesBefore = refreshes();
    // A thread whose end the race checker sees, as the program's own are.
    struct Inserter : RCheckedThread
    {
        RFile *doc = nullptr;
        void run() override
        {
            for (int i = 0; i < 100; ++i)
                doc->InsertBytes(0, 1, "x", 0, -1);
        }
    } worker;
    worker.doc = p.doc.get();
    worker.start();
    // The user jumps to the mark while the edits shift it.
    while (!worker.isFinished())
        e->JumpToSelection(0);
    worker.wait();
    e->JumpToSelection(0);
    EXPECT_EQ(e->GetCursorPosition(), 2100);
    EXPECT_EQ(BookmarkStart(compile.get(), 0), 1100);
    // The panel refreshes were queued, not run on the worker.
    EXPECT_EQ(refreshes(), refreshesBefore);
    QApplication::processEvents();
    EXPECT_GT(refreshes(), refreshesBefore);
    EXPECT_EQ(ranges.count(), 100);
    e->bookmarkCompile = nullptr;
}
