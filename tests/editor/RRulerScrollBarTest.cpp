// The ruler's marks, height and tool tip, and the editor scroll bars: rows,
// lines or addresses of the view, drags to the end of huge documents and
// page steps that follow the animation.
#include "EditorTestSupport.h"
#include "editor/RRuler.h"
#include "editor/RScrollBarEdit.h"

#include <QApplication>
#include <QHoverEvent>
#include <QSignalSpy>
#include <QStyleOptionSlider>

using namespace edittest;

namespace {

// Records each label's text in draw order, then draws it as usual.
class RecordingRuler : public RRuler
{
public:
    QStringList labels;

protected:
    void DrawLabel(QPainter &p, int x, int baseline, const QString &text) override
    {
        labels << text;
        RRuler::DrawLabel(p, x, baseline, text);
    }
};

// The labels a hex view of n bytes per line shows: hex area first, then the
// text area.
QStringList HexLabels(int bytesPerLine, int decimal)
{
    // A 4000-pixel-wide view leaves room for every column's label in both areas. grab forces the
    // paint that records them.
    auto view = MakeView(4000, 100);
    view->SetBytesPerLine(bytesPerLine);
    RecordingRuler ruler;
    ruler.SetEditor(view.get());
    ruler.SetDecimal(decimal);
    ruler.resize(4000, 20);
    (void)ruler.grab();
    return ruler.labels;
}

// Formats 0, step, 2*step and so on below count, each taken modulo `modulo`. Sequence(48, 2, 256,
// "%02X") gives 24 labels, from "00" to "2E".
QStringList Sequence(int count, int step, int modulo, const char *format)
{
    QStringList out;
    for (int i = 0; i < count; i += step)
        out << QString::asprintf(format, i % modulo);
    return out;
}

} // namespace

TEST(Ruler, HeightFollowsTheLabels)
{
    RRuler ruler;
    QFont font(REditOrvo::DefaultFontFamily(), 11);
    ruler.SetRulerFont(font);
    // The height is the font ascent plus 4, and maximumHeight matches it, so the ruler does not
    // grow. Without labels, 5 pixels remain.
    EXPECT_EQ(ruler.height(), QFontMetrics(font).ascent() + 4);
    EXPECT_EQ(ruler.maximumHeight(), ruler.height());
    ruler.SetShowLabels(0);
    EXPECT_EQ(ruler.height(), 5);
    EXPECT_EQ(ruler.minimumHeight(), 5);
}

TEST(Ruler, HexAreaLabelsEveryCellOrEverySecondCell)
{
    // 16 bytes in hex: one digit per cell in both areas.
    const QStringList digits16 = Sequence(16, 1, 16, "%X");
    EXPECT_EQ(HexLabels(16, 0), digits16 + digits16);

    // 48 bytes: two-digit labels on every second hex cell; the text area
    // (one character per cell) still marks every column.
    const QStringList labels48 = HexLabels(48, 0);
    // 24 two-digit labels over the 48 hex cells, then 48 one-digit labels over the text cells.
    ASSERT_EQ(labels48.size(), 24 + 48);
    EXPECT_EQ(labels48.mid(0, 24), Sequence(48, 2, 256, "%02X"));
    EXPECT_EQ(labels48.first(), "00");
    EXPECT_EQ(labels48.at(23), "2E");
    EXPECT_EQ(labels48.mid(24), Sequence(48, 1, 16, "%X"));

    // Decimal: every column at 20 bytes, every second at 21.
    EXPECT_EQ(HexLabels(20, 1), Sequence(20, 1, 10, "%d") + Sequence(20, 1, 10, "%d"));
    EXPECT_EQ(HexLabels(21, 1), Sequence(21, 2, 100, "%02d") + Sequence(21, 1, 10, "%d"));
}

TEST(Ruler, TextColumnsFarRightOfALongLine)
{
    auto view = MakeView(800, 100);
    view->textMode = 1;
    // A million columns in.
    view->horizontalOffset = 8000000 + int(view->textLeftMargin);
    RecordingRuler ruler;
    ruler.SetEditor(view.get());
    ruler.resize(800, 20);
    (void)ruler.grab();
    ASSERT_FALSE(ruler.labels.isEmpty());
    // 1,000,000 is F4240 in hex. The next label, F4250h, is 16 columns further on.
    EXPECT_EQ(ruler.labels.first(), "F4240h"); // column 1000000
    EXPECT_EQ(ruler.labels.at(1), "F4250h");
}

TEST(Ruler, WithoutAnEditorOnlyTheBackgroundIsPainted)
{
    RRuler ruler;
    ruler.SetBackgroundColor(0x00FF00);
    ruler.resize(50, 20);
    const QImage image = ruler.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(0, 255, 0)) << x << "," << y;
}

TEST(Ruler, HoverColumnAndToolTip)
{
    auto view = MakeView(800, 100);
    // With 16 bytes per line, offset 19 is row 1, column 3. The tip shows the caret column in hex
    // with an h suffix.
    view->caretPos = 16 + 3; // row 1, column 3
    RRuler ruler;
    ruler.SetEditor(view.get());
    ruler.resize(800, 20);
    EXPECT_EQ(ruler.RulerTipText(), "Current: 3h");

    // Over the hex cell of column 10 and over the text cell of column 12.
    const int hexX = view->addressAreaWidth + int(view->leftCellX[10] + view->digitWidth);
    EXPECT_EQ(ruler.UpdateHoverColumn(QPoint(hexX, 5)), 10);
    const int textX = view->addressAreaWidth + int(view->rightCellX[12] + view->charWidth / 2);
    EXPECT_EQ(ruler.UpdateHoverColumn(QPoint(textX, 5)), 12);

    // Hovering sets hoverColumn and adds a Ruler line to the tip. Column 10 shows as "Ah" in hex
    // and as "10" in decimal, which drops the h suffix.
    QHoverEvent move(QEvent::HoverMove, QPointF(hexX, 5), QPointF(hexX, 5), QPointF(0, 0));
    QApplication::sendEvent(&ruler, &move);
    EXPECT_EQ(ruler.hoverColumn, 10);
    EXPECT_EQ(ruler.RulerTipText(), "Ruler: Ah\nCurrent: 3h");
    ruler.SetDecimal(1);
    EXPECT_EQ(ruler.RulerTipText(), "Ruler: 10\nCurrent: 3");
    QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(hexX, 5));
    // Leaving resets hoverColumn to -1.
    QApplication::sendEvent(&ruler, &leave);
    EXPECT_EQ(ruler.hoverColumn, -1);
}

namespace {

// A shown view with its vertical bar beside it, kept in step as the
// container does.
struct ViewWithBar
{
    // view and bar are children of host, which deletes them.
    QWidget host;
    REditOrvo *view;
    RScrollBarEdit *bar;

    explicit ViewWithBar(int height = 320)
    {
        host.resize(820, height);
        view = new REditOrvo(&host);
        view->SetMeasure(new FixedMeasure(8));
        view->setGeometry(0, 0, 800, height);
        bar = new RScrollBarEdit(Qt::Vertical, &host);
        bar->setGeometry(800, 0, 20, height);
        bar->SetEditor(view);
        // Only the bar follows scrolls here; this rig has no map.
        QObject::connect(view, &REditOrvo::OnScroll, bar, &RScrollBarEdit::UpdateRange);
    }
    void Show()
    {
        host.show();
        (void)QTest::qWaitForWindowExposed(&host);
        bar->UpdateRange();
    }
    // Builds a style option from the bar's current state and asks the style where the slider is,
    // so tests press the real handle.
    QRect Handle() const
    {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                            QStyle::SC_ScrollBarSlider, bar);
    }
};

class ScrollBarEditTest : public CharSetFixture
{
};

QByteArray Lines(int count, int longEvery)
{
    QByteArray text;
    for (int i = 0; i < count; ++i) {
        text += QByteArray::number(i);
        if (longEvery && i % longEvery == 0)
            text += " " + QByteArray(40, 'w') + " " + QByteArray(40, 'v');
        if (i + 1 < count)
            text += '\n';
    }
    return text;
}

} // namespace

TEST_F(ScrollBarEditTest, FewLinesScrollByDisplayRowsWithWrapRows)
{
    TextView t(Lines(999, 10), true, 200);
    RScrollBarEdit bar(Qt::Vertical);
    bar.SetEditor(t.view.get());
    bar.UpdateRange();
    // With 999 lines the bar counts display rows: the maximum is the row count minus 1, and a page
    // is the visible rows.
    const Rint64 rows = t.index->GetRowCount(false);
    ASSERT_GT(rows, 999); // the long lines wrap
    EXPECT_EQ(bar.Maximum(), rows - 1);
    EXPECT_EQ(bar.PageStep(), t.view->visibleRows);
    EXPECT_TRUE(bar.isEnabled());

    // Absolute rows count the wrap rows of the lines above.
    const Rint64 row = t.index->GetAbsoluteRow(20, 1);
    ASSERT_GT(row, 21);
    bar.SetValue(row);
    EXPECT_EQ(t.view->topLine, 20);
    EXPECT_EQ(t.view->topWrapRow, 1);
}

TEST_F(ScrollBarEditTest, ManyLinesUseAddressesWithWrapAndLinesWithout)
{
    {
        // At 1000 lines with wrap the bar counts byte addresses. Its maximum is the document size,
        // and a page is the visible rows times the bytes in one 200-pixel row.
        TextView t(Lines(1000, 10), true, 200);
        RScrollBarEdit bar(Qt::Vertical);
        bar.SetEditor(t.view.get());
        bar.UpdateRange();
        EXPECT_EQ(bar.Maximum(), t.doc->Size());
        const Rint64 perRow = Rint64(t.view->bytesPerChar * (200 / t.view->charWidth));
        EXPECT_EQ(bar.PageStep(), t.view->visibleRows * perRow);
        const Rint64 address = t.index->GetRowStart(500, 1) + 3;
        bar.SetValue(address);
        EXPECT_EQ(t.view->topLine, 500);
        EXPECT_EQ(t.view->topWrapRow, 1);
    }
    {
        // Without wrap, the bar counts lines.
        TextView t(Lines(1000, 0), false);
        RScrollBarEdit bar(Qt::Vertical);
        bar.SetEditor(t.view.get());
        bar.UpdateRange();
        EXPECT_EQ(bar.Maximum(), 1000); // the line count itself, not the count - 1
        bar.SetValue(700);
        EXPECT_EQ(t.view->topLine, 700);
    }
}

TEST_F(ScrollBarEditTest, EmptyDocumentAndNoEditorDisableTheBar)
{
    auto view = MakeView();
    TestPage page(view.get());
    RScrollBarEdit bar(Qt::Vertical);
    EXPECT_FALSE(bar.isEnabled());
    bar.UpdateRange(); // nothing without an editor
    bar.SetEditor(view.get());
    bar.UpdateRange();
    // An empty document has no rows, so the bar stays disabled.
    EXPECT_EQ(view->hexRowCount, 0);
    EXPECT_FALSE(bar.isEnabled());
    EXPECT_EQ(bar.Maximum(), 0);
    page.SetBytes(QByteArray(100, 'x'));
    bar.UpdateRange();
    EXPECT_TRUE(bar.isEnabled());
    // 100 bytes make 7 rows of 16, and the maximum is 7 - 1 = 6.
    EXPECT_EQ(bar.Maximum(), 6);
}

TEST_F(ScrollBarEditTest, HorizontalBarShowsWithItsCompanionOnlyWhenNeeded)
{
    auto view = MakeView(200, 100);
    TestPage page(view.get());
    page.SetBytes(QByteArray(100, 'x'));
    QWidget corner;
    RScrollBarEdit bar(Qt::Horizontal);
    // The companion widget is shown and hidden together with the bar.
    bar.companion = &corner;
    bar.SetEditor(view.get());
    bar.UpdateRange();
    ASSERT_GT(view->horizontalMaximum, 0);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_FALSE(corner.isHidden());
    EXPECT_EQ(bar.Maximum(), view->horizontalMaximum);
    bar.SetValue(30);
    EXPECT_EQ(view->horizontalOffset, 30);
    // At 2000 pixels everything fits, so there is nothing to scroll and both widgets hide.
    view->resize(2000, 100);
    view->UpdateGeometry();
    bar.UpdateRange();
    EXPECT_EQ(view->horizontalMaximum, 0);
    EXPECT_TRUE(bar.isHidden());
    EXPECT_TRUE(corner.isHidden());
}

TEST_F(ScrollBarEditTest, DraggingTheBarOfAHugeDocumentToItsEndShowsTheLastRow)
{
    ViewWithBar w;
    TestPage page(w.view);
    const Rint64 size = Rint64(100) << 30; // 100 GiB
    w.view->SetFileSize(size);
    w.Show();
    const Rint64 rows = w.view->hexRowCount;
    // 100 GiB / 16 is about 6.7 billion rows, beyond an int scroll bar range, and the bar reports
    // a Scale above 1.
    ASSERT_EQ(rows, size / 16);
    EXPECT_GT(w.bar->Scale(), 1);

    const QPoint grip = w.Handle().center();
    QTest::mousePress(w.bar, Qt::LeftButton, Qt::NoModifier, grip);
    // Drags in 20-pixel steps to 40 pixels past the bar's end.
    for (int y = grip.y(); y <= w.bar->height() + 40; y += 20)
        QTest::mouseMove(w.bar, QPoint(grip.x(), y));
    QTest::mouseRelease(w.bar, Qt::LeftButton, Qt::NoModifier,
                        QPoint(grip.x(), w.bar->height() + 40));
    // Even with the scale, the slider at its maximum brings the last row on screen.
    EXPECT_EQ(w.bar->sliderPosition(), w.bar->maximum());
    EXPECT_LE(w.view->topLine, rows - 1);
    EXPECT_GE(w.view->topLine + w.view->visibleRows, rows); // the last row is on screen
}

TEST_F(ScrollBarEditTest, PageStepsWithAnimationKeepTheSliderWhereTheViewIs)
{
    ViewWithBar w;
    TestPage page(w.view);
    page.SetBytes(QByteArray(16 * 400, 'a'));
    Rint64 now = 1000;
    // The clock holds still until the test advances it, so the smooth scroll waits.
    w.view->SetClock([&now] { return now; });
    w.Show();
    ASSERT_EQ(w.view->animatedScrolling, 1);
    ASSERT_GT(w.view->visibleRows, 4);
    const QRect handle = w.Handle();
    const QPoint groove(handle.center().x(), handle.bottom() + 10);
    // A click in the groove below the handle is a page step.
    QTest::mouseClick(w.bar, Qt::LeftButton, Qt::NoModifier, groove);
    // The animation has not moved the view yet, and the slider waits too.
    EXPECT_EQ(w.view->topLine, 0);
    EXPECT_EQ(w.bar->value(), 0);
    ASSERT_EQ(w.view->smoothScrollActive, 1);
    // After 1000 ms the animation has finished: the view is one page down, and the bar's value
    // follows it.
    now += 1000;
    w.view->StepSmoothScroll();
    EXPECT_EQ(w.view->topLine, w.view->visibleRows);
    EXPECT_EQ(w.bar->value(), w.view->topLine);

    // Single steps scroll one row at once.
    w.bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(w.view->topLine, w.view->visibleRows + 1);
}
