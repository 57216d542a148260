// The Histogram/Entropy dialog, the Histogram panel and its entropy graph
// in the real window.
#include "ToolsTestSupport.h"

#include "analysis/RHistogram.h"
#include "config/RStateBlocks.h"
#include "editor/REditOrvo.h"
#include "editor/TFormFileBarList.h"
#include "syntax/RTheme.h"
#include "tools/TFormHistogram.h"
#include "tools/TFormOutputChecksum.h"
#include "tools/TFormOutputCompare.h"
#include "tools/TFormOutputHistogram.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/RToolButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTreeWidget>
#include <QTimer>

namespace {

class HistogramTest : public toolstest::ToolsWindowTest
{
protected:
    void SetUp() override
    {
        ToolsWindowTest::SetUp();
        TFormHistogram::Settings() = RHistogramDialogState();
        TFormOutputHistogram::Settings() = ROutputGridState::Make(ROutputGridState::Histogram);
        frame->show();
        QApplication::processEvents();
    }

    TFormOutputHistogram *Panel() { return TFormOutputHistogram::Get(); }

    struct Fields
    {
        QString buckets, minimum, maximum;
        bool operator==(const Fields &o) const
        {
            return buckets == o.buckets && minimum == o.minimum && maximum == o.maximum;
        }
    };
    static Fields Read(TFormHistogram *d)
    {
        return {d->EditNumBuckets->text(), d->EditMinValue->text(), d->EditMaxValue->text()};
    }

    // Runs Tools > Histogram with the given steps before OK; waits for
    // the run when the dialog was accepted.
    int RunHistogram(std::function<void(TFormHistogram *)> steps = {})
    {
        dialogSteps = [steps](QDialog *dialog) {
            auto *d = static_cast<TFormHistogram *>(dialog);
            if (steps)
                steps(d);
            d->ButtonOK->click();
            return d->result();
        };
        w->ActionToolsHistogram->trigger();
        TFormEdit *page = gCurrentEditor;
        (void)QTest::qWaitFor([page] { return !page->GetFile()->GetRunningOperation(); }, 20000);
        QApplication::processEvents();
        return w->EnsureHistogramDialog()->result();
    }

    // The pointer moving over the box: the hover event Qt gives a widget
    // with hover tracking (the offscreen platform makes none from
    // QTest::mouseMove).
    static void Hover(QWidget *box, QPoint pos)
    {
        // The pointer really is there, so the tool tip's window is not.
        QCursor::setPos(box->mapToGlobal(pos));
        QHoverEvent move(QEvent::HoverMove, QPointF(pos), box->mapToGlobal(QPointF(pos)),
                         QPointF(pos));
        QApplication::sendEvent(box, &move);
        QApplication::processEvents();
    }

    // Which of a few theme colours a pixel of the image has (-1 none).
    static int SlotAt(const QImage &image, int x, int y, std::initializer_list<int> wanted)
    {
        const QRgb pixel = image.pixel(x, y) & 0xFFFFFF;
        for (int slot : wanted)
            if ((RTheme::Current().GetColor(slot).rgb() & 0xFFFFFF) == pixel)
                return slot;
        return -1;
    }
};

TEST_F(HistogramTest, DialogTypesDefaultsAndValidation)
{
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("d.bin"), QByteArray(64, 'd'))));
    ASSERT_TRUE(w->ActionToolsHistogram->isEnabled());
    dialogSteps = [this](QDialog *dialog) {
        auto *d = static_cast<TFormHistogram *>(dialog);
        EXPECT_EQ(d->ComboType->currentText(), QStringLiteral("Unsigned Byte"));
        EXPECT_EQ(Read(d), (Fields{"256", "0", "255"}));
        EXPECT_FALSE(d->FrameEndian->isVisible());
        EXPECT_FALSE(d->RadioSelection->isEnabled()) << "no selection";
        d->ComboType->setCurrentIndex(2);
        EXPECT_EQ(Read(d), (Fields{"256", "-32768", "32767"}));
        EXPECT_TRUE(d->FrameEndian->isVisible());
        d->EditNumBuckets->selectAll();
        QTest::keyClicks(d->EditNumBuckets, QStringLiteral("100"));
        d->ComboType->setCurrentIndex(9);
        EXPECT_EQ(Read(d), (Fields{"256", "0.0", "1000000.0"}));
        d->ComboType->setCurrentIndex(2);
        EXPECT_EQ(Read(d), (Fields{"100", "-32768", "32767"}));
        // Typing the default back stores it as empty.
        d->ComboType->setCurrentIndex(9);
        d->EditMaxValue->selectAll();
        QTest::keyClicks(d->EditMaxValue, QStringLiteral("1000000.0"));
        EXPECT_TRUE(TFormHistogram::Settings().maximums[9].isEmpty());

        // Both boxes off: that error first, though the buckets are bad too.
        d->EditNumBuckets->setText(QString());
        d->EditNumBuckets->selectAll();
        QTest::keyClicks(d->EditNumBuckets, QStringLiteral("x"));
        d->CheckHistogram->setChecked(false);
        d->CheckEntropy->setChecked(false);
        d->ButtonOK->click();
        EXPECT_EQ(errors, QStringList{QStringLiteral(
                              "Please select either histogram or entropy to calculate.")});
        d->CheckHistogram->setChecked(true);
        errors.clear();
        d->ButtonOK->click();
        EXPECT_EQ(errors,
                  QStringList{QStringLiteral("Number of buckets contains an invalid value.")});
        EXPECT_EQ(d->focusWidget(), d->EditNumBuckets);
        d->EditNumBuckets->selectAll();
        QTest::keyClicks(d->EditNumBuckets, QStringLiteral("256"));
        // Block size 0 is refused with the histogram alone; so are more
        // blocks than the engine can count.
        d->EditBlockSize->setText(QStringLiteral("0"));
        errors.clear();
        d->ButtonOK->click();
        EXPECT_EQ(errors, QStringList{QStringLiteral("Enter a valid block size.")});
        EXPECT_TRUE(d->isVisible());
        d->EditBlockSize->setText(QStringLiteral("512"));
        d->EditMaxBlocks->setText(QString::number(RHistogram::MaxBlockCount + 1));
        errors.clear();
        d->ButtonOK->click();
        EXPECT_EQ(errors, QStringList{QStringLiteral("Enter a valid maximum number of blocks.")});
        d->ButtonCancel->click();
        return d->result();
    };
    w->ActionToolsHistogram->trigger();
    EXPECT_EQ(TFormHistogram::Settings().buckets[2], QStringLiteral("100"))
        << "texts are kept though the dialog was cancelled";
}

TEST_F(HistogramTest, OneRepeatedByteFillsItsBarAndReadsHundredPercent)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("one.bin"), QByteArray(4096, 'A')));
    ASSERT_TRUE(page);
    ASSERT_EQ(RunHistogram(), QDialog::Accepted);
    EXPECT_TRUE(w->DockOutputHistogram->isVisible());
    RHistogram *h = page->FindHistogram();
    ASSERT_TRUE(h);
    QAbstractItemModel *m = Panel()->GridHistogram->model();
    ASSERT_EQ(m->rowCount(), 256);
    EXPECT_EQ(m->index('A', 4).data().toString(), QStringLiteral("100.000%"));
    EXPECT_EQ(m->index('B', 4).data().toString(), QStringLiteral("0.000%"));
    EXPECT_EQ(m->index('A', 3).data().toString(), QStringLiteral("4096"));

    // Count descending puts the full bucket first; Dec descending 255.
    Panel()->GridHistogram->horizontalHeader()->setSortIndicator(3, Qt::DescendingOrder);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("65"));
    EXPECT_EQ(TFormOutputHistogram::Settings().sortState, 0x1003) << "kept for the next start";
    Panel()->GridHistogram->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("255"));
    Panel()->GridHistogram->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    EXPECT_EQ(TFormOutputHistogram::Settings().sortState, 0);

    // One bar from the base line to the top of the plot.
    RPaintBox *box = Panel()->PaintBoxHistogram;
    box->setFixedSize(300, 200);
    QApplication::processEvents();
    Panel()->GridHistogram->setCurrentIndex(m->index(0, 0)); // another bucket
    const QImage image = box->grab().toImage();
    const int W = box->width(), H = box->height();
    const double b = (W - 45) / 256.0;
    const int x = int('A' * b + 36);
    const int top = (H - 18) - (H - 29); // base line less the plot height
    EXPECT_NE(SlotAt(image, x, top + 1, {109, 110}), -1) << "bar reaches the top";
    EXPECT_NE(SlotAt(image, x, H - 20, {109, 110}), -1);
    EXPECT_EQ(SlotAt(image, int('B' * b + 36) + 1, H - 40, {98}), 98) << "no bar for 'B'";
}

// A column the user widens is in the panel's state block, which the
// settings file keeps for the next start.
TEST_F(HistogramTest, ResultPanelsKeepTheUsersColumnWidths)
{
    const struct
    {
        QTableView *grid;
        ROutputGridState &state;
    } panels[] = {
        {Panel()->GridHistogram, TFormOutputHistogram::Settings()},
        {TFormOutputChecksum::Get()->GridChecksum, TFormOutputChecksum::Settings()},
        {TFormOutputCompare::Get()->GridCompare, TFormOutputCompare::Settings()},
    };
    for (const auto &panel : panels) {
        QHeaderView *header = panel.grid->horizontalHeader();
        const int width = header->sectionSize(1) + 37;
        header->resizeSection(1, width);
        EXPECT_EQ(panel.state.widths[1], width) << panel.grid->objectName().toStdString();
    }
}

TEST_F(HistogramTest, EntropyOnlyTitlesTheDockAndShowsTheTotal)
{
    QByteArray bytes(8192, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 37) ^ (i >> 3));
    TFormEdit *page = Open(MakeFile(QStringLiteral("ent.bin"), bytes));
    ASSERT_TRUE(page);
    ASSERT_EQ(RunHistogram([](TFormHistogram *d) { d->CheckHistogram->setChecked(false); }),
              QDialog::Accepted);
    RHistogram *h = page->FindHistogram();
    ASSERT_TRUE(h);
    EXPECT_EQ(w->DockOutputHistogram->windowTitle(), QStringLiteral("Entropy"));
    EXPECT_EQ(Panel()->LabelEntropy->text(),
              QStringLiteral("Entropy: ") + QString::number(h->totalEntropy, 'f', 4) +
                  QStringLiteral(" (total)"));
    EXPECT_FALSE(Panel()->GridHistogram->isVisible());
    EXPECT_FALSE(Panel()->PaintBoxHistogram->isVisible());
    EXPECT_TRUE(Panel()->FrameEntropy->isVisible());

    Panel()->ActionClear->trigger();
    EXPECT_FALSE(page->FindHistogram());
    EXPECT_EQ(Panel()->LabelEntropy->text(), QStringLiteral("Entropy"));
    EXPECT_EQ(w->DockOutputHistogram->windowTitle(), QStringLiteral("Histogram"));
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Cleared histogram."));
}

// A new histogram opens its entropy graph wide enough to read, beside the
// bar chart and the table, in a narrow window as in a wide one.
TEST_F(HistogramTest, EntropyPaneOpensAtAUsableWidth)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("w.bin"), QByteArray(4096, 'x')));
    ASSERT_TRUE(page);
    for (int width : {1600, 1000, 760}) {
        frame->resize(width, 700);
        QApplication::processEvents();
        ASSERT_EQ(RunHistogram(), QDialog::Accepted);
        QApplication::processEvents();
        // The splitter's width less its two handles.
        const int total =
            Panel()->SplitterHistogram->width() - 2 * Panel()->SplitterHistogram->handleWidth();
        const QList<int> sizes = Panel()->SplitterHistogram->sizes();
        ASSERT_EQ(sizes.size(), 3);
        EXPECT_GE(sizes[2], std::min(320, total / 2)) << width << " " << sizes[0] << "+" << sizes[1];
        EXPECT_GE(sizes[2], total / 3) << width;
        EXPECT_GE(sizes[0], 60) << width;
        EXPECT_GE(sizes[1], 100) << width;
        // The graph itself shows its middle address label (wider than 245).
        EXPECT_GT(Panel()->PaintBoxEntropy->width(), 245) << width;
    }
    // Defaults are kept where they leave room: a wide panel's chart and
    // table keep their stored widths.
    frame->resize(1600, 700);
    QApplication::processEvents();
    ASSERT_EQ(RunHistogram(), QDialog::Accepted);
    QApplication::processEvents();
    EXPECT_EQ(Panel()->SplitterHistogram->sizes()[0], 200);
    EXPECT_EQ(Panel()->SplitterHistogram->sizes()[1], 500);
}

// A new histogram brings its panel to the front of the panels it shares
// the bottom area with, whichever of them was in front.
TEST_F(HistogramTest, NewResultsComeToTheFront)
{
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("f.bin"), QByteArray(4096, 'f'))));
    for (QDockWidget *other : {w->DockOutput, w->DockOutputCompare, w->DockOutputDisasm}) {
        for (QDockWidget *d : {w->DockOutput, w->DockOutputCompare, w->DockOutputDisasm,
                               w->DockOutputHistogram})
            d->show();
        other->raise();
        QApplication::processEvents();
        QDockWidget *front = nullptr;
        w->GetTabifiedPanels(w->DockOutputHistogram, &front);
        ASSERT_EQ(front, other) << other->objectName().toStdString();
        ASSERT_EQ(RunHistogram(), QDialog::Accepted);
        QApplication::processEvents();
        w->GetTabifiedPanels(w->DockOutputHistogram, &front);
        EXPECT_EQ(front, w->DockOutputHistogram)
            << "behind " << (front ? front->objectName().toStdString() : "nothing");
    }
}

TEST_F(HistogramTest, EntropyGraphColumnsStepsHoverAndClick)
{
    QByteArray bytes(1 << 20, '\0');
    quint32 seed = 7;
    for (int i = 0; i < bytes.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Entropy that varies from block to block.
        bytes[i] = char((seed >> 16) & ((i >> 9) % 2 ? 0xFF : 0x0F));
    }
    TFormEdit *page = Open(MakeFile(QStringLiteral("blocks.bin"), bytes));
    ASSERT_TRUE(page);
    ASSERT_EQ(RunHistogram(), QDialog::Accepted);
    RHistogram *h = page->FindHistogram();
    ASSERT_TRUE(h);
    ASSERT_EQ(h->blockCount, 2048);
    RPaintBox *box = Panel()->PaintBoxEntropy;
    box->setFixedSize(500, 200);
    // Addresses are written in the page's address format, here decimal.
    page->MainView()->SetAddressFormat(1);
    QApplication::processEvents();

    // Columns: pointing highlights the 4 or 5 blocks sharing one pixel.
    const int y = 100;
    Hover(box, QPoint(200, y));
    ASSERT_GE(Panel()->highlightFirst, 0) << "the hover reached the graph";
    EXPECT_TRUE(Panel()->highlightCount == 4 || Panel()->highlightCount == 5)
        << Panel()->highlightCount;
    const QStringList lines = Panel()->toolTipText.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Entropy: ")));
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" - "))) << "blocks differ: lowest - highest";
    EXPECT_EQ(lines[1], QStringLiteral("Address: %1").arg(Panel()->highlightFirst * 512));
    EXPECT_EQ(lines[2], QStringLiteral("Block Size: 512"));
    EXPECT_EQ(lines[3], QStringLiteral("Blocks Highlighted: %1").arg(Panel()->highlightCount));
    EXPECT_EQ(lines[4], QStringLiteral("Total Blocks: 2048"));
    // The highlighted column is drawn in the selection colour.
    const QImage image = box->grab().toImage();
    const int column = int(Panel()->highlightFirst * (455.0 / 2048) + 36);
    bool selected = false;
    for (int yy = 7; yy < 182 && !selected; ++yy)
        selected = SlotAt(image, column, yy, {111}) == 111;
    EXPECT_TRUE(selected);

    // Within the same column nothing repaints. A first move there lets
    // Qt's own enter repaint of a hover-tracking widget pass (the tool
    // tip's window may have covered the box), then paints settle.
    Hover(box, QPoint(200, y + 1));
    for (int settled = -1, i = 0; settled != Panel()->paintCount && i < 20; ++i) {
        settled = Panel()->paintCount;
        QTest::qWait(150);
    }
    const int paints = Panel()->paintCount;
    Hover(box, QPoint(200, y + 3));
    EXPECT_EQ(Panel()->paintCount, paints);

    // A click selects the highlighted blocks' bytes.
    const qint64 first = Panel()->highlightFirst, count = Panel()->highlightCount;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(200, y + 3));
    EXPECT_EQ(page->GetSelectionStart(), first * 512);
    EXPECT_EQ(page->GetSelectionSize(), count * 512);
    EXPECT_EQ(page->GetCursorPosition(), first * 512);
    // The Back button's list shows the jump as a plain one, named after no
    // find.
    auto *back = w->findChild<RToolButton *>(QStringLiteral("ButtonGoBack"));
    ASSERT_TRUE(back);
    emit back->popup();
    TFormFileBarList *places = TFormFileBarList::Shared();
    ASSERT_TRUE(places->isVisible());
    ASSERT_GT(places->ListInspector->topLevelItemCount(), 0);
    const QString newest = places->ListInspector->topLevelItem(0)->text(0);
    EXPECT_TRUE(newest.startsWith(
        QStringLiteral("blocks.bin(%1h):").arg(QString::number(first * 512, 16).toUpper())))
        << newest.toStdString();
    EXPECT_FALSE(newest.contains(QStringLiteral(" ["))) << newest.toStdString();
    places->hide();

    // Leaving clears the highlight.
    QCursor::setPos(box->mapToGlobal(QPoint(-20, -20)));
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(200, y));
    QApplication::sendEvent(box, &leave);
    EXPECT_EQ(Panel()->highlightFirst, -1);

    // Ten blocks draw a step line; a hover highlights exactly one.
    page->SetSelection(0, 0, 1);
    ASSERT_EQ(RunHistogram([](TFormHistogram *d) {
                  d->EditBlockSize->setText(QString::number((1 << 20) / 10 + 1));
              }),
              QDialog::Accepted);
    h = page->FindHistogram();
    ASSERT_EQ(h->blockCount, 10);
    box->setFixedSize(500, 200);
    QApplication::processEvents();
    Hover(box, QPoint(36 + 455 * 3 / 10 + 20, y));
    EXPECT_EQ(Panel()->highlightFirst, 3);
    EXPECT_EQ(Panel()->highlightCount, 1);
    EXPECT_FALSE(Panel()->toolTipText.section(QLatin1Char('\n'), 0, 0).contains(" - "));
}

TEST_F(HistogramTest, EscapeCancelsALongRunWithoutResults)
{
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(Rint64(256) << 20));
    }
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    int result = 1;
    dialogSteps = [](QDialog *dialog) {
        auto *d = static_cast<TFormHistogram *>(dialog);
        d->ButtonOK->click();
        return d->result();
    };
    w->ActionToolsHistogram->trigger();
    ASSERT_TRUE(page->GetFile()->GetRunningOperation());
    QTest::qWait(100);
    QTest::keyClick(w, Qt::Key_Escape);
    (void)QTest::qWaitFor([page] { return !page->GetFile()->GetRunningOperation(); }, 20000);
    QApplication::processEvents();
    RHistogram *h = page->FindHistogram();
    result = h && h->elementCount > 0 ? 0 : RHistogram::Cancelled;
    EXPECT_EQ(result, RHistogram::Cancelled) << "no results";
}

} // namespace
