// The Process panel in the real window's dock.
#include "../mainwindow/FileTestSupport.h"
#include "../mainwindow/MainWindowTestSupport.h"

#include "config/RConfigVersions.h"
#include "config/RStateBlocks.h"
#include "drives/TFormOutputProcess.h"
#include "syntax/RTheme.h"
#include "widgets/RSmallWidgets.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>

using namespace mwtest;

namespace {

class ProcessPanelTest : public MainWindowTest
{
protected:
    ROutputGridState saved;
    void SetUp() override
    {
        MainWindowTest::SetUp();
        saved = TFormOutputProcess::State();
    }
    void TearDown() override
    {
        TFormOutputProcess::State() = saved;
        MainWindowTest::TearDown();
    }
};

} // namespace

TEST_F(ProcessPanelTest, OneRowSevenHeadersAndTheEmptyGraph)
{
    // qobject_cast returns null if the dock holds a widget of another type, so the assert stops
    // the test before any member of the panel is used.
    auto *panel = qobject_cast<TFormOutputProcess *>(w->DockOutputProcess->widget());
    ASSERT_NE(panel, nullptr);
    QAbstractItemModel *model = panel->GridProcess->model();
    // The grid keeps its single row even before any file is open; only what the cells hold changes
    // once a page exists.
    ASSERT_EQ(model->rowCount(), 1);
    ASSERT_EQ(model->columnCount(), 7);
    QStringList headers;
    for (int c = 0; c < 7; ++c)
        headers << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{"Heap Address", "Heap Size", "Local Start", "Flags", "State",
                                    "Type", "Module"}));
    // No page: cells without a value; with one, empty texts.
    EXPECT_FALSE(model->index(0, 0).data().isValid());
    // Opening a file gives the panel a current page, which turns the empty cells into valid but
    // empty strings.
    ASSERT_NE(Open(MakeFile(QStringLiteral("a.bin"), "abc")), nullptr);
    EXPECT_TRUE(model->index(0, 0).data().isValid());
    EXPECT_TRUE(model->index(0, 0).data().toString().isEmpty());

    // At 60 by 60 the centre pixel (30, 30) must carry the theme's colour 108, the look of the
    // graph with no process data.
    panel->PaintBoxProcess->setFixedSize(60, 60);
    const QImage graph = panel->PaintBoxProcess->grab().toImage();
    EXPECT_EQ(graph.pixelColor(30, 30), RTheme::Current().GetColor(108));
    // At 8 pixels wide the point (5, 30) must not carry colour 108, so the check shows the
    // painting depends on the box's width rather than filling every pixel with that colour.
    panel->PaintBoxProcess->setFixedSize(8, 60);
    const QImage tiny = panel->PaintBoxProcess->grab().toImage();
    EXPECT_NE(tiny.pixelColor(5, 30), RTheme::Current().GetColor(108));
}

// At the stock widths every caption shows whole; a width the user chose
// stays as it is.
TEST_F(ProcessPanelTest, StockWidthsShowWholeCaptions)
{
    frame->show();
    // The call must leave the panel visible, as the next assert checks; widths are only measured
    // on a shown header.
    w->On_ShowOutput(6);
    auto *panel = qobject_cast<TFormOutputProcess *>(w->DockOutputProcess->widget());
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    QHeaderView *header = panel->GridProcess->horizontalHeader();
    // A desktop font wider than the test platform's own.
    QFont font = header->font();
    // A 12-point header font makes the captions wider than at the platform default, so stock
    // widths that merely fit the default font would fail.
    font.setPointSize(12);
    header->setFont(font);
    // Applying the state again is what recomputes the section widths against the new font.
    w->ApplyOutputPanelsState();
    // The header margin applies on both sides of a caption, hence the factor of 2.
    const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // The stock widths act only as minimums: a section may grow past them to fit its caption but
    // never shrink below.
    const int stock[7] = {89, 72, 72, 148, 68, 51, 148};
    for (int c = 0; c < 7; ++c) {
        const QString caption = header->model()->headerData(c, Qt::Horizontal).toString();
        SCOPED_TRACE(caption.toStdString());
        EXPECT_GE(header->sectionSize(c),
                  header->fontMetrics().horizontalAdvance(caption) + margins);
        EXPECT_GE(header->sectionSize(c), stock[c]);
    }

    // A stored width of 40 is narrower than the "Heap Address" caption, yet it must be applied
    // exactly, without being widened to fit.
    TFormOutputProcess::State().widths[0] = 40;
    w->ApplyOutputPanelsState();
    EXPECT_EQ(header->sectionSize(0), 40);
}

TEST_F(ProcessPanelTest, DecimalSizeSurvivesTheConfiguration)
{
    auto *panel = qobject_cast<TFormOutputProcess *>(w->DockOutputProcess->widget());
    ASSERT_NE(panel, nullptr);
    // The action arrays are filled by BuildContextMenus, so they are only usable after this call.
    panel->BuildContextMenus();
    // Index 1 is the column whose format the state keeps in formats[1], the "Heap Size" column.
    QAction *decimal = panel->ActionDisplayFormatDecimal[1];
    EXPECT_EQ(decimal->text(), QStringLiteral("&Decimal"));
    decimal->trigger();
    // The check marks are refreshed from the state only here; without the call isChecked would
    // still show the menu as built.
    panel->UpdateMenuChecks();
    EXPECT_TRUE(decimal->isChecked());
    EXPECT_FALSE(panel->ActionDisplayFormatHex[1]->isChecked());
    // Column 0 stays hexadecimal: the format change applies to one column only.
    EXPECT_TRUE(panel->ActionDisplayFormatHex[0]->isChecked());

    char *buffer = nullptr;
    size_t size = 0;
    // open_memstream allocates the buffer itself and sets buffer and size when the stream is
    // flushed or closed.
    FILE *out = open_memstream(&buffer, &size);
    panel->WriteState(out, RConfigVersion::kConfigVersion);
    // Closing before reading makes buffer and size final; fmemopen would otherwise see a partial
    // or null buffer.
    fclose(out);
    // Resetting to the Process defaults gives formats[1] the value 2, so reading back the value 1
    // proves it came from the stream.
    TFormOutputProcess::State() = ROutputGridState::Make(ROutputGridState::Process);
    EXPECT_EQ(TFormOutputProcess::State().formats[1], 2);
    FILE *in = fmemopen(buffer, size, "rb");
    panel->ReadState(in, RConfigVersion::kConfigVersion);
    fclose(in);
    // The buffer from open_memstream is malloc'd and must be freed with free.
    free(buffer);
    EXPECT_EQ(TFormOutputProcess::State().formats[1], 1);
    // The count read back matches the grid's seven columns.
    EXPECT_EQ(TFormOutputProcess::State().count, 7);
}

TEST_F(ProcessPanelTest, EscapeHidesTheDock)
{
    auto *panel = qobject_cast<TFormOutputProcess *>(w->DockOutputProcess->widget());
    ASSERT_NE(panel, nullptr);
    frame->show();
    w->DockOutputProcess->show();
    // Showing the dock is not immediate; the wait allows up to 2000 ms before the key is sent,
    // since a hidden panel would not receive it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 2000));
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_FALSE(w->DockOutputProcess->isVisible());
}
