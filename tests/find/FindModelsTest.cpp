// The result grids' models and cell texts, over result sets filled as the
// search fills them, and read while a find all runs on the find worker.
#include "FindPanelTestSupport.h"

#include "find/RFindTableModel.h"
#include "search/RFind.h"
#include "search/RFindHost.h"
#include "search/RFindSettings.h"
#include "search/RFindWorkerEngine.h"

#include <QSignalSpy>

using findtest::FindPanelTest;

namespace {

TEST(FindCells, AddressFormats)
{
    struct Case
    {
        Rint64 value;
        int format;
        Rint64 sectorSize;
        const char *text;
    } cases[] = {
        {100, 2, 0, "100 [64h]"}, {255, 0, 0, "FFh"},     {100, 1, 0, "100"},
        {8, 3, 0, "10o"},         {0, 4, 0, "1"},         {7, 8, 0, "3.5wh"},
        {7, 9, 0, "3.5w"},        {8, 8, 0, "4wh"},       {8, 9, 0, "4w"},
        {1030, 5, 512, "2|006h"}, {1030, 6, 512, "2|006"}, {300, 5, 200, "1|64h"},
        {300, 6, 4096, "0|0300"}, {5, 7, 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatFindAddress(c.value, c.format, c.sectorSize), QString::fromLatin1(c.text))
            << c.value << " in format " << c.format;
}

TEST_F(FindPanelTest, NoPageShowsOneEmptyRowUnderTheHeaders)
{
    ASSERT_FALSE(gCurrentEditor);
    find->RefreshResults();
    EXPECT_EQ(find->Model->rowCount(), 1);
    EXPECT_EQ(find->Model->columnCount(), 3);
    QStringList headers;
    for (int c = 0; c < 3; ++c)
        headers << find->Model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{"Address", "Size", "Value"}));
    EXPECT_FALSE(find->Model->headerData(3, Qt::Horizontal, Qt::DisplayRole).isValid());
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Cell(find, 0, c), QString());
    EXPECT_EQ(find->Label->text(), QString());
    EXPECT_EQ(files->Model->rowCount(), 1);
    EXPECT_EQ(files->Model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("File"));
}

TEST_F(FindPanelTest, TextPageCellsShowLinesSizesAndValues)
{
    // "abc" on lines 1, 2 and 4.
    TFormEdit *page = Open(MakeFile(QStringLiteral("t.txt"), "abc x\nabc\n\nyy abc\n"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->IsTextMode());
    FillPage(page, QStringLiteral("abc"), {{0, 3}, {6, 3}, {14, 3}});
    find->RefreshResults();
    ASSERT_EQ(find->Model->rowCount(), 4);
    EXPECT_EQ(find->Label->text(), QStringLiteral("3"));
    // The file row has its sentence in column 0 only.
    EXPECT_EQ(Cell(find, 0, 0), QStringLiteral("Found 3 occurrences of 'abc'."));
    EXPECT_EQ(Cell(find, 0, 1), QString());
    EXPECT_EQ(Cell(find, 0, 2), QString());
    // Line numbers from 1; the export adds the position.
    EXPECT_EQ(Cell(find, 1, 0), QStringLiteral("Line 1"));
    EXPECT_EQ(Cell(find, 1, 0, ExportTextRole), QStringLiteral("Line 1 (0)"));
    EXPECT_EQ(Cell(find, 3, 0), QStringLiteral("Line 4"));
    EXPECT_EQ(Cell(find, 3, 0, ExportTextRole), QStringLiteral("Line 4 (14)"));
    // Value cells: markup with the match and the rest of its line.
    EXPECT_TRUE(find->Model->data(find->Model->index(1, 2), MarkupFlagRole).toBool());
    EXPECT_FALSE(find->Model->data(find->Model->index(1, 1), MarkupFlagRole).toBool());
    EXPECT_EQ(Cell(find, 1, 2), QStringLiteral("abc x"));
    EXPECT_EQ(Cell(find, 3, 2), QStringLiteral("yy abc"));
    // Size in hex with the marker, or in decimal.
    EXPECT_EQ(Cell(find, 1, 1), QStringLiteral("3h"));
    find->OnSizeFormat(1);
    EXPECT_EQ(Cell(find, 1, 1), QStringLiteral("3"));
    // An address format picked for text pages leaves the hex pages' one.
    find->OnAddressFormat(2);
    EXPECT_EQ(find->State().textAddressFormat, 2);
    EXPECT_EQ(find->State().hexAddressFormat, 0);
    EXPECT_EQ(Cell(find, 3, 0), QStringLiteral("14 [Eh]"));
}

TEST_F(FindPanelTest, ExportRoleDoesNotStoreValueTexts)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("v.bin"), QByteArray(64, 'q')));
    ASSERT_TRUE(page);
    RFindRanges *set = FillPage(page, QStringLiteral("qq"), {{4, 2}});
    find->RefreshResults();
    RFindFileEntry *e = set->GetFile(0);
    EXPECT_FALSE(e->Hits->GetItem(0).Text());
    EXPECT_EQ(Cell(find, 1, 2, ExportTextRole), QStringLiteral("qq"));
    EXPECT_FALSE(e->Hits->GetItem(0).Text());
    EXPECT_EQ(Cell(find, 1, 2), QStringLiteral("qq"));
    ASSERT_TRUE(e->Hits->GetItem(0).Text());
    // Hex page: the hex address format, through the starting address.
    EXPECT_EQ(Cell(find, 1, 0), QStringLiteral("4h"));
}

TEST_F(FindPanelTest, FindInFilesCells)
{
    RFindRanges *set = files->GetResults(0);
    set->LineNumbers = 1;
    set->AddFile(0, QStringLiteral("/no/such/one.txt"), QStringLiteral("foo"), 5000, 1, QString(),
                 0, 1, 0, 0);
    const QString withLine = MakeMarkup(QStringLiteral("12"), MARKUP_LINE) +
                             MakeMarkup(QStringLiteral("a "), MARKUP_PLAIN) +
                             MakeMarkup(QStringLiteral("foo"), MARKUP_MATCH);
    set->AddHit(3456, 3, RColor(), &withLine);
    const QString noLine = MakeMarkup(QStringLiteral("foo"), MARKUP_MATCH);
    set->AddHit(4000, 3, RColor(), &noLine);
    set->AddFile(1, QStringLiteral("/no/such/two.bin"), QStringLiteral("foo"), 100, 0, QString(),
                 0, 1, 0, 0);
    set->AddHit(16, 3, RColor(), nullptr);
    set->UpdateIndex();
    files->RefreshResults();
    ASSERT_EQ(files->Model->rowCount(), 5);
    EXPECT_EQ(Cell(files, 0, 0),
              QStringLiteral("Found 2 occurrences of 'foo' in file '/no/such/one.txt'."));
    EXPECT_EQ(Cell(files, 1, 0), QStringLiteral("/no/such/one.txt"));
    EXPECT_EQ(Cell(files, 1, 1), QStringLiteral("Line 12"));
    EXPECT_EQ(Cell(files, 1, 1, ExportTextRole), QStringLiteral("Line 12 (3456)"));
    EXPECT_EQ(Cell(files, 2, 1), QStringLiteral("Line not available (4000)"));
    EXPECT_EQ(Cell(files, 2, 1, ExportTextRole), QStringLiteral("Line not available (4000)"));
    EXPECT_EQ(Cell(files, 1, 3), QStringLiteral("a foo"));
    // An entry without hit texts: plain cells holding the find text.
    EXPECT_FALSE(files->Model->data(files->Model->index(4, 3), MarkupFlagRole).toBool());
    EXPECT_EQ(Cell(files, 4, 3), QStringLiteral("foo"));
    // The Size actions act on column 2 of this panel.
    files->OnSizeFormat(1);
    EXPECT_EQ(files->State().formats[2], 1);
    EXPECT_EQ(files->State().formats[1], 2);
    // Hex results take the hex format.
    set->LineNumbers = 0;
    files->RefreshResults();
    EXPECT_EQ(Cell(files, 4, 1), QStringLiteral("10h"));
    EXPECT_EQ(files->Label->text(), QStringLiteral("3"));
}

// A find all on the find worker fills the page's set while the grid reads
// it; the panel resets the model only on the queued notifications.
TEST_F(FindPanelTest, GridReadsTheSetWhileAFindAllFillsIt)
{
    QByteArray bytes;
    for (int i = 0; i < 60000; ++i)
        bytes += "line abc of text\n";
    TFormEdit *page = Open(MakeFile(QStringLiteral("big.txt"), bytes));
    ASSERT_TRUE(page);
    frame->show();
    w->DockOutputFind->show();
    QApplication::processEvents();

    // The worker names the page by its window; this window's answer.
    struct PageHost : RFindHost
    {
        RFindHost *window = RFindHost::Get();
        TFormEdit *page = nullptr;
        RFile *FindOpenFile(const QString &path) override { return window->FindOpenFile(path); }
        RFindPage *PageOfFile(RFile *file) override { return window->PageOfFile(file); }
        RFindPage *PageOfWindow(const void *key) override { return key == page ? page : nullptr; }
        RFindPage *CurrentPage() override { return window->CurrentPage(); }
        RColor FindColor() override { return window->FindColor(); }
    } host;
    host.page = page;
    RFindHost::Install(&host);
    page->GetFindRanges();
    InstallFindWorkerEngine();
    RThreadFind thread;
    auto *engine = static_cast<RFindWorkerEngine *>(thread.GetEngine());
    ASSERT_TRUE(engine);
    int updates = 0;
    QObject::connect(
        engine->Engine(), &RFind::FindRangesUpdated, find,
        [this, &updates] {
            ++updates;
            find->RefreshResults();
        },
        Qt::QueuedConnection);
    bool finished = false;
    QObject::connect(
        &thread, &RThreadFind::onFindFinished, find,
        [this, &finished] {
            finished = true;
            find->RefreshResults();
        },
        Qt::QueuedConnection);
    RFindSettings settings(1);
    settings.LimitOccurrences = 0;
    RFindSetup setup;
    setup.Page = page;
    setup.Settings = &settings;
    setup.FindText = QStringLiteral("abc");
    ASSERT_EQ(thread.StartFind(RThreadFind::FindAllKind, 1, 0, 0, 0, nullptr, setup, 0), 0);
    thread.start();
    // Read cells and paint the grid while the worker adds hits.
    while (!finished) {
        const int rows = find->Model->rowCount();
        for (int r = std::max(0, rows - 20); r < rows; ++r)
            for (int c = 0; c < 3; ++c)
                (void)find->Model->data(find->Model->index(r, c), Qt::DisplayRole);
        (void)find->Grid->grab();
        QApplication::processEvents();
    }
    thread.wait();
    RFindHost::Install(host.window);
    EXPECT_GE(updates, 1);
    EXPECT_EQ(page->GetFindRanges()->GetTotalCount(), 60000);
    EXPECT_EQ(find->Model->rowCount(), 60001);
    EXPECT_EQ(find->Label->text(), QStringLiteral("60000"));
    EXPECT_EQ(Cell(find, 60000, 0), QStringLiteral("Line 60000"));
}

} // namespace
