// What the user sees: colours of the feed painted by the real view, the
// wiring of the views to the page, and the line index following edits.
#include "PageTestSupport.h"

#include "config/records/RHighlight.h"
#include "document/RLineIndex.h"
#include "search/RFindRanges.h"
#include "syntax/RTheme.h"

#include <QCoreApplication>
#include <QImage>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

using namespace pagetest;

namespace {

// A pixel of the cell background of a byte: the left edge of its cell,
// above the glyphs.
QColor CellColor(const QImage &image, REditOrvo *v, Rint64 address)
{
    const int bpl = v->bytesPerLine;
    Rint64 row = 0;
    v->FindRowOfLine(address / bpl, 0, &row);
    const int x = int(v->addressAreaWidth + v->leftCellX[address % bpl] - v->horizontalOffset) + 1;
    return image.pixelColor(x, v->RowToY(row) + 1);
}

} // namespace

TEST(PageRender, FindRuleAndModifiedBytesAreVisible)
{
    Environment env;
    env.config.HighlightModified = 1;
    RTheme &theme = RTheme::Current();
    const int32_t savedModified = theme.GetSlot(32);
    theme.SetSlot(32, 0x3344CC);
    QTemporaryDir dir;
    Page p(OpenedDoc(dir, QByteArray(256, 'A')), MakeInterface(false), CHARSET_ANSI);
    TFormEdit *e = p.page.get();
    RHighlight rule;
    rule.AddEntry(QStringLiteral("0x42"), RColor(-1, 0x00CC00));
    rule.SetCustomColor(1, RColor(-1, 0x00CC00));
    e->enabledRules = {&rule};
    const char b = 'B';
    p.doc->OverwriteBytes(40, 1, &b, 0, RFile::UndoNone);
    RFindRanges *find = e->GetFindRanges();
    find->AddFile(0, QStringLiteral("a"), QStringLiteral("A"), 256, 0, QString(), 0, 1, 0, 0);
    find->AddHit(20, 1, RColor(-1, 0xAA0000), nullptr);
    const char z = 'Z';
    p.doc->OverwriteBytes(60, 1, &z, 0, RFile::UndoSingle);
    p.Show();
    e->On_InvalidateAll(1);
    const QImage image = p.View()->grab().toImage();
    EXPECT_EQ(CellColor(image, p.View(), 20), ColorToQColor(0xAA0000));
    EXPECT_EQ(CellColor(image, p.View(), 40), ColorToQColor(0x00CC00));
    EXPECT_EQ(CellColor(image, p.View(), 60), ColorToQColor(0x3344CC));
    EXPECT_EQ(CellColor(image, p.View(), 50), ColorToQColor(theme.GetColorValue(13)));
    theme.SetSlot(32, savedModified);
}

TEST(PageRender, ViewsAreWiredToThePage)
{
    Environment env;
    // Without a main window its two receivers are left out: the page takes
    // 22, the container one and the mini map two.
    Page p(edittest::Counting(64), false);
    const int made = p.page->ScrollArea->SetupEditor(p.doc.get(), p.page.get());
    EXPECT_EQ(made, 0) << "the binding made every connection once";
    RScrollAreaOrvo fresh;
    EXPECT_EQ(fresh.SetupEditor(p.doc.get(), p.page.get()), 25);
}

TEST(PageRender, LineIndexFollowsEditsOfTheDocument)
{
    Environment env;
    Page p(QByteArray("a\nb\nc\n"), true);
    ASSERT_EQ(p.page->GetLineCount(), 4);
    p.doc->InsertBytes(0, 4, "x\ny\n", 0, RFile::UndoSingle);
    EXPECT_EQ(p.page->GetLineIndex()->GetLineCount(), 6);
    EXPECT_EQ(p.page->GetLineStart(2), 4);
    EXPECT_EQ(p.page->dataStale.load(), 1);
}

// A program edits the document on its own thread while the page reads
// lines on the GUI thread: the line index follows under the document's
// lock and neither side waits for the other for good.
TEST(PageRender, EditsFromAnotherThreadKeepTheLineIndexInStep)
{
    Environment env;
    Page p(QByteArray("start\n"), true);
    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; i < 300; ++i)
            p.doc->InsertBytes(p.doc->Size(), 5, "line\n", 0, RFile::UndoNone);
        done = true;
    });
    Rint64 lines = 0;
    while (!done)
        lines = std::max(lines, p.page->GetLineCount());
    editor.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(p.page->GetLineIndex()->GetLineCount(), 302);
    EXPECT_EQ(p.page->GetLineStart(301), p.doc->Size());
    EXPECT_EQ(p.page->GetFileSize(), p.doc->Size());
}
