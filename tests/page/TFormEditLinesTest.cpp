// Edit As application, line and sector services and the state setters.
#include "PageTestSupport.h"

#include "document/RLineIndex.h"
#include "page/RPageAccess.h"
#include "page/RResultsGrid.h"
#include "analysis/RCompare.h"
#include "analysis/RHistogram.h"
#include "syntax/RTheme.h"

#include <gtest/gtest.h>

using namespace pagetest;

TEST(PageInterface, ByteOrderMarkLength)
{
    Environment env;
    // A UTF-8 byte order mark is three bytes and is counted by both the page and its view;
    // reapplying the interface after switching to ANSI drops it to 0.
    Page utf8(QByteArray("\xEF\xBB\xBF" "abc"), true, CHARSET_UTF8);
    EXPECT_EQ(utf8.page->bomLength, 3);
    EXPECT_EQ(utf8.View()->bomLength, 3);
    utf8.page->SetCharSetIndex(CHARSET_ANSI, false);
    utf8.page->ApplyInterface(false);
    EXPECT_EQ(utf8.page->bomLength, 0);
    // Only the first two bytes of the UTF-8 mark are present, which is not enough to count as a
    // byte order mark.
    Page tiny(QByteArray("\xEF\xBB"), true, CHARSET_UTF8);
    EXPECT_EQ(tiny.page->bomLength, 0);
    // The length 6 is given explicitly because the literal holds zero bytes; the little-endian
    // UTF-16 mark FF FE counts as 2 bytes.
    Page utf16(QByteArray("\xFF\xFEh\0i\0", 6), true, CHARSET_UNICODE);
    EXPECT_EQ(utf16.page->bomLength, 2);
}

TEST(PageInterface, AutomaticWrapFollowsLongLines)
{
    // Each run has 100 lines, the first longLines of them 150 characters long and the rest 20.
    // With wordWrapMode 0, four long lines turn wrapping on and three leave it off, and the
    // decision is already made when construction ends.
    for (int longLines : {4, 3}) {
        Environment env;
        QByteArray text;
        for (int i = 0; i < 100; ++i)
            text += QByteArray(i < longLines ? 150 : 20, 'x') + "\n";
        auto fi = MakeInterface(true);
        fi->wordWrapMode = 0;
        Page p(edittest::MakeDoc(text), std::move(fi), CHARSET_ANSI);
        EXPECT_EQ(p.page->GetWordWrap(), longLines == 4 ? 1 : 0) << longLines;
        EXPECT_EQ(p.page->autoWrapPending, 0);
    }
}

TEST(PageInterface, BytesPerRowOverrideIsPerPageAndClamped)
{
    Environment env;
    auto doc = edittest::MakeDoc(edittest::Counting(4096));
    auto fi = MakeInterface(false);
    Page a(std::move(doc), std::move(fi), CHARSET_ANSI);
    // The override changes only this page's view: the view shows 32 bytes per row while the shared
    // interface keeps its 16.
    a.page->SetBytesPerRowOverride(32);
    a.page->ApplyInterface(false);
    EXPECT_EQ(a.View()->bytesPerLine, 32);
    EXPECT_EQ(a.fi->bytesPerLine, 16);
    // Out-of-range values are clamped: 1 << 30 becomes 16384, and any negative value becomes -1.
    a.page->SetBytesPerRowOverride(1 << 30);
    EXPECT_EQ(a.page->bytesPerRowOverride, 16384);
    a.page->SetBytesPerRowOverride(-7);
    EXPECT_EQ(a.page->bytesPerRowOverride, -1);
}

// Hex or text, the interface keeps the group size its view took; a text
// interface keeps its own bytes per line, which a text view does not use.
TEST(PageInterface, TheViewsGroupSizeGoesBackToEveryInterface)
{
    Environment env;
    for (const bool text : {false, true}) {
        auto fi = MakeInterface(text);
        fi->bytesPerLine = 24;
        fi->groupSize = -5; // a damaged setting the view refuses
        Page p(edittest::MakeDoc(edittest::Counting(256)), std::move(fi), CHARSET_ANSI);
        // The view refuses the damaged group size, and the value it settles on is written back to
        // the interface, so it is never negative.
        EXPECT_EQ(p.fi->groupSize, p.View()->groupSize) << text;
        EXPECT_GE(p.fi->groupSize, 0) << text;
        EXPECT_EQ(p.fi->bytesPerLine, 24) << text;
    }
}

TEST(PageLines, GotoLineSectorAndHexRows)
{
    Environment env;
    Page p(edittest::Counting(100), false);
    TFormEdit *e = p.page.get();
    e->GotoLine(1, 5, false, RNavReason::None);
    EXPECT_EQ(e->GetCursorPosition(), 5);
    int lf = -1;
    // 100 bytes at 16 per row fill rows 0 to 5 (96 bytes), so row 6 holds the last 4 bytes; hex
    // rows have no line feed, so lf is 0.
    EXPECT_EQ(e->GetLineLength(6, &lf), 4);
    EXPECT_EQ(lf, 0);
    EXPECT_EQ(e->GetLineLength(0, nullptr), 16);
    // Address 37 is 2 * 16 + 5, so it lies on row 2 at offset 5.
    EXPECT_EQ(e->GetLineOfAddress(37), (std::pair<Rint64, Rint64>{2, 5}));

    Page big(edittest::Counting(4096), false);
    big.fi->sectorSize = 512;
    big.fi->sectorOffset = 16;
    // Sector 3 of 512 bytes behind a 16-byte offset starts at 3 * 512 + 16 = 1552; read back, the
    // caret is in sector 3 at offset 0 within it.
    big.page->GotoSector(3, -1, RNavReason::None);
    EXPECT_EQ(big.page->GetCursorPosition(), 1552);
    Rint64 offset = -1;
    EXPECT_EQ(big.page->GetCursorSector(&offset), 3);
    EXPECT_EQ(offset, 0);
    big.fi->sectorOffset = 0;
    // Without the offset sector 3 starts at 1536, and because the move is a Goto it is recorded in
    // the host's navigation history.
    big.page->GotoSector(3, -1, RNavReason::Goto);
    EXPECT_EQ(big.page->GetCursorPosition(), 1536);
    // History around the move: old position, then the new one.
    ASSERT_GE(env.host.navigation.size(), 2);
    EXPECT_EQ(env.host.navigation.last(), 1536);
}

TEST(PageLines, TextLineServices)
{
    Environment env;
    Page p(QByteArray("ab\ncdef\ngh"), true);
    TFormEdit *e = p.page.get();
    ASSERT_NE(e->GetLineIndex(), nullptr);
    // "ab\ncdef\ngh" has three lines; the last one ends without a line feed and still counts.
    EXPECT_EQ(e->GetLineCount(), 3);
    e->GotoLine(5, 0, false, RNavReason::None);
    EXPECT_EQ(e->GetCursorPosition(), 0) << "a line past the end goes to 0";
    Rint64 start = 4, length = 4; // "def\n" ends at a line start
    e->ExtendRangeToWholeLines(&start, &length);
    EXPECT_EQ(start, 3);
    EXPECT_EQ(length, 5);
    QString text;
    // 0 means success, and the text comes back without its line feed.
    EXPECT_EQ(e->GetLineText(1, &text, 100), 0);
    EXPECT_EQ(text, QStringLiteral("cdef"));
    // Longer text: bytes go in before the overwrite; the line feed stays.
    EXPECT_EQ(e->SetLineText(0, QStringLiteral("xyz1")), 0);
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("xyz1\ncdef\ngh"));
    EXPECT_EQ(e->SetLineText(1, QStringLiteral("c")), 0);
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("xyz1\nc\ngh"));
    EXPECT_EQ(e->InsertLineText(1, QStringLiteral("new")), 0);
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("xyz1\nnew\nc\ngh"));
    // Nothing done is -1.
    EXPECT_EQ(e->InsertLineText(99, QStringLiteral("x")), -1);
    EXPECT_EQ(e->SetLineText(99, QStringLiteral("x")), -1);
    // Once the line index is gone, the line services cannot work and return -1.
    e->DeleteLineIndex();
    EXPECT_EQ(e->InsertLineText(0, QStringLiteral("x")), -1);
    EXPECT_EQ(e->GetLineText(0, &text, 10), -1);
}

TEST(PageState, FileBarNamesEndianAndViewIndex)
{
    Environment env;
    Page p(edittest::Counting(64), false);
    TFormEdit *e = p.page.get();
    // Two calls with the same template name rebuild the file bar only once in total.
    const int builds = e->buildFileBarCalls;
    e->SetFileBarTemplate(QStringLiteral("a.bt"), false);
    e->SetFileBarTemplate(QStringLiteral("a.bt"), true);
    EXPECT_EQ(e->buildFileBarCalls, builds + 1);
    EXPECT_TRUE(e->templateChosen);

    // While the file is little-endian the tool endian reads 0, and setting 0 stores -1 rather than
    // 0. After the page turns big-endian it reads 1, and setting 0 is then kept as 0.
    EXPECT_EQ(e->GetToolEndian(), 0);
    e->SetToolEndian(0);
    EXPECT_EQ(e->toolEndian, -1);
    e->SetEndian(REndian::Big);
    EXPECT_EQ(e->GetToolEndian(), 1);
    e->SetToolEndian(0);
    EXPECT_EQ(e->GetToolEndian(), 0);

    EXPECT_EQ(e->GetViewIndex(), 0);
    // A second view on the same document gets index 1, and its title ends in ":2", so the title
    // counts views from 1. The view is removed from the document and detached from the file before
    // it is destroyed.
    auto second = std::make_unique<TFormEdit>();
    second->SetFile(p.doc.get());
    p.doc->AddView(second.get());
    EXPECT_EQ(second->GetViewIndex(), 1);
    second->SetInterface(p.fi.get(), false);
    second->UpdateTitle();
    EXPECT_TRUE(second->GetTitle().endsWith(QStringLiteral(":2")));
    p.doc->RemoveView(second.get());
    second->SetFile(nullptr);
}

TEST(PageState, AccessForProgramRuns)
{
    Environment env;
    Page p(edittest::Counting(256), false);
    TFormEdit *e = p.page.get();
    RPageAccess pages;
    RPageStateAccess state;
    e->SetEndian(REndian::Big);
    // Program runs reach a page through this accessor; a big-endian page reports 1.
    EXPECT_EQ(pages.PageDocument(e), p.doc.get());
    EXPECT_EQ(pages.PageEndian(e), 1);
    // With false, null comes back while the page has no colour list; with true a list is returned,
    // and the page then reports that same list.
    EXPECT_EQ(pages.TemplateColorRanges(e, false), nullptr);
    RRangeList *colors = pages.TemplateColorRanges(e, true);
    EXPECT_EQ(colors, e->GetTemplateColors(false));
    EXPECT_EQ(state.OpenPageCount(), 1);
    state.SetSavedPosition(e, 77);
    EXPECT_EQ(state.SavedPosition(e), 77);
    // The snapshot follows caret and selection changes of the view.
    e->SetSelection(16, 8, 0);
    const RPageViewState s = state.ViewState(e);
    EXPECT_EQ(s.SelectionStart, 16);
    EXPECT_EQ(s.SelectionSize, 8);
    EXPECT_EQ(s.BytesPerRow, 16);
    // A file's sector size is its interface's, for GetSectorSize.
    p.fi->sectorSize = 2048;
    e->ApplyInterface(false);
    EXPECT_EQ(state.ViewState(e).SectorSize, 2048);
}

TEST(PageLines, RowsPrintingAndSuspendedRepaints)
{
    Environment env;
    Page p(edittest::Counting(100), false);
    TFormEdit *e = p.page.get();
    Rint64 line = -1;
    int wrap = -1;
    EXPECT_EQ(e->GetLineOfRow(3, &line, &wrap), 1);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(wrap, 0);
    EXPECT_EQ(e->GetAbsoluteRow(5, 0), 5);
    QFont font = p.View()->font();
    // 100 bytes at 16 per row need 7 rows (6 full rows and one of 4 bytes), which is what
    // PrintBegin returns.
    EXPECT_EQ(e->PrintBegin(&font, 16), 7);
    e->PrintEnd();
    char address[REditOrvo::kAddressTextSize] = {};
    // Address 32 is 0x20 in hex, so the address text must contain "20".
    EXPECT_GT(e->AddressToString(2, 32, address), 0);
    EXPECT_NE(QByteArray(address).indexOf("20"), -1) << address;

    // While repaints are held the status bar is not refreshed.
    env.host.current = e;
    e->SuspendInvalidation(true);
    env.host.calls.clear();
    // The new size reaches the view, but with repaints held the status bar is not asked to update;
    // after resuming, the next size change updates it.
    e->SetDataSize(50);
    EXPECT_FALSE(env.host.calls.contains(QStringLiteral("UpdateStatusBar")));
    EXPECT_EQ(p.View()->fileSize, 50);
    e->SuspendInvalidation(false);
    e->SetDataSize(60);
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("UpdateStatusBar")));
    env.host.current = nullptr;
}

TEST(PageLines, LineDataIntoACallersBuffer)
{
    Environment env;
    Page p(QByteArray("ab\r\nlonger line\n"), true);
    uchar *buffer = nullptr;
    int capacity = 0, length = 0, lf = 0;
    Rint64 start = -1;
    ASSERT_EQ(p.page->GetLineData(1, &start, &length, &buffer, &capacity, &lf), 0);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buffer), length), QByteArray("longer line"));
    EXPECT_EQ(lf, 1);
    // The call allocates the buffer, which must hold at least the line's length; the caller frees
    // it with delete[].
    EXPECT_GE(capacity, length);
    EXPECT_EQ(p.page->GetLineData(7, &start, &length, &buffer, &capacity, &lf), -1);
    delete[] buffer;
}

TEST(PageState, SwitchingModeWithAColumnSelectionKeepsItsStart)
{
    Environment env;
    Page p(edittest::Counting(256), false);
    TFormEdit *e = p.page.get();
    // A column selection starting at 34, whose shape is passed as columns 16 to 64.
    e->SetSelection(34, 40, 0, RSelectionShape::Column, 16, 64);
    ASSERT_TRUE(e->IsColumnSelection());
    auto text = MakeInterface(true, 5);
    // Switching to a text interface keeps the caret at the selection's start, drops the selection,
    // and records the last hex interface (1) and the last text interface (5).
    e->SetInterface(text.get(), false);
    EXPECT_EQ(e->GetCursorPosition(), 34);
    EXPECT_LE(e->GetSelectionSize(), 0);
    EXPECT_EQ(e->lastHexInterfaceId, 1);
    EXPECT_EQ(e->lastTextInterfaceId, 5);
    // The page's own interface is restored before the local text interface is destroyed at the end
    // of the test.
    e->SetInterface(p.fi.get(), false);
}

TEST(PageState, ThemeGridLinesAndToolContexts)
{
    Environment env;
    Page p(edittest::Counting(64), false);
    RTheme &theme = RTheme::Current();
    // The slot's value is saved and put back afterwards, because the theme is shared with later
    // tests.
    const int32_t saved = theme.GetSlot(141);
    theme.SetSlot(141, -1);
    p.page->ApplyThemeColors();
    // With the slot at -1, the grid follows whatever colour value the theme resolves for that
    // slot.
    EXPECT_EQ(p.page->GridAuto->showGrid(), theme.GetColorValue(141) != -1);
    theme.SetSlot(141, 0x808080);
    p.page->ApplyThemeColors();
    EXPECT_TRUE(p.page->GridAuto->showGrid());
    theme.SetSlot(141, saved);
    p.page->SetHistogram(std::make_unique<RHistogram>());
    ASSERT_NE(p.page->FindHistogram(), nullptr);
    p.page->DeleteHistogram();
    EXPECT_EQ(p.page->histogram, nullptr);
    // Two checksum calls in a row must give the same answer.
    EXPECT_EQ(p.page->GetChecksum(), p.page->GetChecksum());
}

TEST(PageState, ComparisonOutlivesTheFirstOfItsPages)
{
    Environment env;
    Page b(edittest::Counting(64), false);
    RCompare *cmp = nullptr;
    {
        Page a(edittest::Counting(64), false);
        // The comparison is taken from page a and points at both pages; b holds it too.
        cmp = a.page->GetCompare();
        cmp->pageA = a.page.get();
        cmp->pageB = b.page.get();
        b.page->compare = cmp;
    }
    // Destroying a clears its side of the comparison, while b keeps both the comparison and its
    // own side.
    EXPECT_EQ(b.page->compare, cmp);
    EXPECT_EQ(cmp->pageA, nullptr);
    EXPECT_EQ(cmp->pageB, b.page.get());
}

// The caret's line, wrap row and display column follow the layout: turning
// word wrap on moves the caret to a later row of its line, and the view
// scrolls to that row.
TEST(PageLines, CaretLineWrapRowAndColumnFollowWordWrap)
{
    Environment env;
    const QByteArray text = "top\n" + QByteArray(4000, 'x') + "\nend\n";
    auto fi = MakeInterface(true);
    fi->wordWrapMode = 0;
    Page p(edittest::MakeDoc(text), std::move(fi), CHARSET_ANSI);
    TFormEdit *e = p.page.get();
    e->SetWordWrap(0);
    const Rint64 caret = 4 + 3500;
    e->SetCursorPosition(caret, RNavReason::None);
    EXPECT_EQ(e->GetCursorLine(), 1);
    EXPECT_EQ(e->GetCursorWrapRow(), 0);
    EXPECT_EQ(e->GetCursorColumn(), 3500);

    // With wrap on, column 3500 falls more than 10 wrap rows down the long line, and the column
    // still counts every character before it on that line.
    ASSERT_EQ(e->SetWordWrap(1), 1);
    EXPECT_EQ(e->GetCursorLine(), 1);
    EXPECT_GT(e->GetCursorWrapRow(), 10);
    EXPECT_EQ(e->GetCursorColumn(), 3500) << "wrap rows before count in full";
    REditOrvo *v = e->CurrentView();
    EXPECT_EQ(v->caretLine, 1);
    EXPECT_EQ(v->caretWrapRow, e->GetCursorWrapRow());
    Rint64 topLine = 0;
    int topWrap = 0, pixels = 0;
    // The view's scroll target must place the caret's absolute row inside the visible rows, or at
    // least one row when none are reported.
    v->GetScrollTarget(&topLine, &topWrap, &pixels);
    const Rint64 caretRow = e->GetAbsoluteRow(1, e->GetCursorWrapRow());
    const Rint64 top = e->GetAbsoluteRow(topLine, topWrap);
    EXPECT_GE(caretRow, top);
    EXPECT_LT(caretRow, top + std::max<Rint64>(v->visibleRows, 1));

    // A caret on the last line, and the column of a hex page's byte.
    e->SetCursorPosition(text.size() - 2, RNavReason::None);
    EXPECT_EQ(e->GetCursorLine(), 2);
    EXPECT_EQ(e->GetCursorColumn(), 2);
    Page hex(QByteArray(64, '\0'), false);
    hex.page->SetCursorPosition(0x25, RNavReason::None);
    EXPECT_EQ(hex.page->GetCursorLine(), 0x25 / hex.page->GetBytesPerRow());
    EXPECT_EQ(hex.page->GetCursorColumn(), 0x25 % hex.page->GetBytesPerRow());
}
