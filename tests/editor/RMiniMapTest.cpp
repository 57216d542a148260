// The mini map: byte colours read back from its pixels, the incremental
// rendering and the shared image cache, the viewport box, and pressing,
// holding and dragging with the mouse.
#include "EditorTestSupport.h"
#include "base/streams/RColor.h"
#include "config/RFileInterface.h"
#include "editor/RMiniMap.h"
#include "editor/RScrollBarEdit.h"
#include "syntax/RTheme.h"

#include <QApplication>
#include <QHoverEvent>
#include <QTimer>
#include <QWheelEvent>

using namespace edittest;

namespace {

// A shown view with its vertical bar and a hex map beside it, kept in step
// as the editor container does. The map's box and caret-row tint are off
// unless a test turns them on, so pixels show the byte colours alone.
struct MapRig
{
    // Owns the view, bar and map as child widgets. page is declared after view, so it is destroyed
    // before the host deletes the view.
    QWidget host;
    REditOrvo *view;
    std::unique_ptr<TestPage> page;
    RScrollBarEdit *bar;
    RMiniMap *map;

    // A size of 0 or more overrides the document size after the bytes are set.
    explicit MapRig(const QByteArray &bytes, Rint64 size = -1)
    {
        host.resize(700, 320);
        view = new REditOrvo(&host);
        // Characters have a constant width of 8 pixels. animatedScrolling 0 makes SetTopRow move
        // the view at once.
        view->SetMeasure(new FixedMeasure(8));
        view->setGeometry(0, 0, 600, 320);
        view->animatedScrolling = 0;
        page = std::make_unique<TestPage>(view);
        page->SetBytes(bytes);
        if (size >= 0)
            view->SetFileSize(size);
        bar = new RScrollBarEdit(Qt::Vertical, &host);
        bar->setGeometry(600, 0, 20, 320);
        bar->SetEditor(view);
        map = new RMiniMap(&host);
        map->setGeometry(620, 0, 48, 320);
        // One image pixel per widget pixel, so grabbed coordinates map straight onto map rows.
        map->pixelRatio = 1.0;
        // A stopped clock unless a test sets its own: load must not split a render.
        map->SetClock([] { return Rint64(0); });
        map->boxAlpha = 0;
        map->lineAlpha = 0;
        map->brightness = 0;
        map->scrollBar = bar;
        map->SetEditor(view);
        // The bar's range is updated before the map's viewport, the same order the test bodies
        // use, because the map takes its top from the bar's fraction.
        QObject::connect(view, &REditOrvo::OnScroll, map, [this] {
            bar->UpdateRange();
            map->UpdateViewport();
        });
        // Range and viewport are computed again once the window is exposed and has its final
        // geometry.
        host.show();
        (void)QTest::qWaitForWindowExposed(&host);
        bar->UpdateRange();
        map->UpdateViewport();
    }
    // Converted to RGB32, so images compare pixel for pixel whatever format grab returns.
    QImage Grab() { return map->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // The pixel of byte `column` in map row `row`.
    QRgb Byte(const QImage &image, int row, int column) const
    {
        // Each byte is a zoom-by-zoom block. Sampling one pixel in from its corner avoids the
        // block's edge, and the mask drops alpha. With zoom 3, byte 5 of row 2 is read at (16, 7).
        return image.pixel(column * map->zoom + 1, row * map->zoom + 1) & 0xFFFFFF;
    }
};

// At 16 bytes per row, byte value v lands in row v / 16, column v % 16.
QByteArray AllBytes()
{
    QByteArray bytes(256, 0);
    for (int i = 0; i < 256; ++i)
        bytes[i] = char(i);
    return bytes;
}

class MiniMapTest : public CharSetFixture
{
};

} // namespace

TEST_F(MiniMapTest, ColourModesBrightnessAndUnknownModes)
{
    MapRig rig(AllBytes());
    rig.map->colorMode = 3; // Heat
    rig.map->InvalidateAll();
    const QImage heat = rig.Grab();
    // Colours given to the map are 0xBBGGRR while pixels read back as 0xRRGGBB, so 0xFF0000 here
    // is red. Heat paints byte 0 red and byte 255 yellow.
    EXPECT_EQ(rig.Byte(heat, 0, 0), 0xFF0000u);
    EXPECT_EQ(rig.Byte(heat, 15, 15), 0xFFFF00u);
    rig.map->colorMode = 7; // no such mode: painted like Heat
    rig.map->InvalidateAll();
    EXPECT_EQ(rig.Grab(), heat);

    // Full brightness turns every byte white, and -255 turns every byte black, whatever the colour
    // mode.
    rig.map->brightness = 255;
    rig.map->InvalidateAll();
    QImage image = rig.Grab();
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(rig.Byte(image, v / 16, v % 16), 0xFFFFFFu) << v;
    rig.map->brightness = -255;
    rig.map->colorMode = 2;
    rig.map->InvalidateAll();
    image = rig.Grab();
    for (int v = 0; v < 256; ++v)
        ASSERT_EQ(rig.Byte(image, v / 16, v % 16), 0u) << v;

    rig.map->brightness = 0;
    rig.map->colorMode = 1; // ASCII sections
    rig.map->InvalidateAll();
    image = rig.Grab();
    // For byte 80 the factor is (80 - 80) / 96 + 1 = 1, so the expected colour is the section
    // colour 0xA0A0A0 unscaled.
    EXPECT_EQ(rig.Byte(image, 0, 0), 0x161616u);
    EXPECT_EQ(rig.Byte(image, 5, 0), uint32_t(ScaleColor(0xA0A0A0, float((80 - 80) / 96.0 + 1))));
}

TEST_F(MiniMapTest, UncolourizedModeTintsGreysAndShowsOtherColours)
{
    MapRig rig(QByteArray(64, char(128)));
    // Backgrounds by position: grey for bytes 0 to 15, green for 16 to 31, and -1 (none) from 32
    // on.
    rig.page->colorAt = [](Rint64 pos, int32_t *, int32_t *back) {
        *back = pos < 16 ? 0x404040 : pos < 32 ? 0x00FF00 : -1;
    };
    rig.map->byteColor = 0x0000FF; // red
    rig.map->contrast = 0;
    rig.map->InvalidateAll();
    const QImage image = rig.Grab();
    // Row 0's grey background tints the byte colour, giving red blended with grey at 0.2. Row 1's
    // green is not grey and shows as it is. Row 2 has no background and shows the byte colour
    // itself.
    EXPECT_EQ(rig.Byte(image, 0, 3), uint32_t(BlendColors(0xFF0000, 0x404040, 0.2f)));
    EXPECT_EQ(rig.Byte(image, 1, 3), 0x00FF00u);
    EXPECT_EQ(rig.Byte(image, 2, 3), 0xFF0000u);
    // Contrast shades by the byte value.
    rig.map->contrast = 255;
    // Contrast shades around byte value 128: byte 255 gives a factor of 1 + 127/255, and byte 0
    // gives 1 - 128/255.
    EXPECT_EQ(rig.map->HexByteColor(255, 40, -1, -1),
              uint32_t(ScaleColor(0xFF0000, 127.0f / 255.0f + 1.0f)));
    EXPECT_EQ(rig.map->HexByteColor(0, 40, -1, -1),
              uint32_t(ScaleColor(0xFF0000, -128.0f / 255.0f + 1.0f)));
}

TEST_F(MiniMapTest, CaretRowIsTintedOnlyWithoutASelection)
{
    MapRig rig(QByteArray(64, 'a'));
    rig.map->colorMode = 5;
    rig.map->lineColor = 0xFFFFFF;
    rig.map->lineAlpha = 255;
    rig.view->caretLine = 1;
    rig.map->InvalidateAll();
    QImage image = rig.Grab();
    EXPECT_EQ(rig.Byte(image, 1, 4), 0xFFFFFFu);
    EXPECT_NE(rig.Byte(image, 0, 4), 0xFFFFFFu);

    rig.view->selectionStart = 40;
    rig.view->selectionLength = 2;
    rig.map->InvalidateAll();
    image = rig.Grab();
    // Once there is a selection the caret row is not tinted, so row 1 matches row 0.
    EXPECT_EQ(rig.Byte(image, 1, 4), rig.Byte(image, 0, 4));
    // The selected bytes take the selection tint.
    EXPECT_EQ(rig.Byte(image, 2, 8), rig.map->HexByteColor('a', 40, -1, -1));
    EXPECT_NE(rig.Byte(image, 2, 8), rig.Byte(image, 2, 7));
}

TEST_F(MiniMapTest, RowsPastTheEndShowTheBackground)
{
    // 40 bytes fill rows 0 and 1 and the first 8 bytes of row 2. The rest of row 2, the rows after
    // it and the far corner show the background.
    MapRig rig(QByteArray(40, 'z'));
    rig.map->backColor = 0x00FFFF; // yellow
    rig.map->colorMode = 5;
    rig.map->InvalidateAll();
    const QImage image = rig.Grab();
    // The 0xRRGGBB reading of the 0xBBGGRR yellow set above.
    const uint32_t back = 0xFFFF00;
    EXPECT_NE(rig.Byte(image, 2, 7), back);
    EXPECT_EQ(rig.Byte(image, 2, 8), back); // after the short last row
    EXPECT_EQ(rig.Byte(image, 3, 0), back);
    EXPECT_EQ(image.pixel(47, 300) & 0xFFFFFF, back);
}

TEST_F(MiniMapTest, WithoutAViewOnlyTheBackground)
{
    RMiniMap map;
    // 0x0000FF in 0xBBGGRR is pure red.
    map.backColor = 0x0000FF;
    map.resize(30, 30);
    const QImage image = map.grab().toImage();
    EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(29, 29), QColor(255, 0, 0));
}

TEST_F(MiniMapTest, BoxColourChangesRenderNoRowAndScrollsOnlyTheUncoveredRows)
{
    RTheme &theme = RTheme::Current();
    MapRig rig(QByteArray(16 * 1000, 'q'));
    rig.map->UpdateColors(); // new background: every row renders again
    // renderedRows counts the rows drawn into the map image, so the difference between two grabs
    // is the number of rows one paint rendered.
    const Rint64 before = rig.map->renderedRows;
    rig.Grab();
    const Rint64 full = rig.map->renderedRows;
    EXPECT_EQ(full - before, rig.map->visibleRows);

    // Slot 170 feeds boxColor, as the next check shows. The theme is shared, so its old value is
    // put back.
    const int saved = theme.GetSlot(170);
    theme.SetSlot(170, 0x123456);
    rig.map->UpdateColors();
    EXPECT_EQ(rig.map->boxColor, 0x123456);
    rig.Grab();
    // The box is drawn over the image, so a new box colour renders no row.
    EXPECT_EQ(rig.map->renderedRows, full);
    theme.SetSlot(170, saved);

    // Moving the map down 5 rows scrolls the image and renders only the 5 uncovered rows; moving
    // back 2 renders 2.
    rig.map->SetTopRow(rig.map->topLine + 5, 0);
    rig.Grab();
    EXPECT_EQ(rig.map->renderedRows, full + 5);
    rig.map->SetTopRow(rig.map->topLine - 2, 0);
    rig.Grab();
    EXPECT_EQ(rig.map->renderedRows, full + 7);
}

TEST_F(MiniMapTest, APaintOutOfTimeLeavesTheRestToTheTimer)
{
    MapRig rig(QByteArray(16 * 1000, 'q'));
    Rint64 now = 0;
    bool ticking = true;
    // While ticking, each clock read advances 1 ms, so the paint's time budget runs out after a
    // few rows.
    rig.map->SetClock([&] { return ticking ? now++ : now; });
    rig.map->InvalidateAll();
    const Rint64 before = rig.map->renderedRows;
    rig.Grab();
    EXPECT_EQ(rig.map->renderedRows - before, 5); // the sixth check finds 6 ms gone
    // The refresh timer, firing every 10 ms, carries on with the rows left over.
    ASSERT_NE(rig.map->refreshTimer, nullptr);
    EXPECT_TRUE(rig.map->refreshTimer->isActive());
    EXPECT_EQ(rig.map->refreshTimer->interval(), 10);

    // With the clock stopped, a timer tick has time for all remaining rows. The loop waits up to
    // 500 ms for the timer to stop.
    ticking = false;
    for (int i = 0; i < 50 && rig.map->refreshTimer->isActive(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(rig.map->refreshTimer->isActive());
    EXPECT_GE(rig.map->renderedRows - before, rig.map->visibleRows);
    // No row flag left set means no row is still waiting to be rendered.
    for (int i = 0; i < rig.map->rowRepaintCount; ++i)
        ASSERT_EQ(rig.map->rowRepaintFlags[i], 0) << i;
}

TEST_F(MiniMapTest, TheTwentyFirstMapTakesTheLeastRecentlyRenderedImage)
{
    auto view = MakeView();
    TestPage page(view.get());
    page.SetBytes(QByteArray(1600, 'k'));
    // maps is declared after view and page, so the maps are destroyed before the editor they use.
    std::vector<std::unique_ptr<RMiniMap>> maps;
    auto addMaps = [&](int count) {
        for (int i = 0; i < count; ++i) {
            maps.push_back(std::make_unique<RMiniMap>());
            RMiniMap &m = *maps.back();
            m.pixelRatio = 1.0;
            m.SetClock([] { return Rint64(0); });
            // 60 pixels give the 20 rows that each map's first grab renders.
            m.resize(48, 60);
            m.SetEditor(view.get());
            (void)m.grab();
            EXPECT_EQ(m.renderedRows, 20);
        }
    };
    // The shared cache holds 20 images. The twenty-first map takes the image and row flags of map
    // 0, which was rendered least recently.
    addMaps(21);
    EXPECT_EQ(maps[0]->image, nullptr);
    EXPECT_EQ(maps[0]->rowRepaintFlags, nullptr);
    for (size_t i = 1; i < maps.size(); ++i)
        EXPECT_NE(maps[i]->image, nullptr) << i;
    (void)maps[0]->grab();
    EXPECT_EQ(maps[0]->renderedRows, 40); // every row again
    EXPECT_EQ(maps[1]->image, nullptr);   // now the oldest
    // Maps that go leave the cache: twenty new ones all keep their images.
    maps.clear();
    addMaps(20);
    for (const auto &m : maps)
        EXPECT_NE(m->image, nullptr);
}

TEST_F(MiniMapTest, SettingsAreClampedWhereTheyReachTheMap)
{
    MapRig rig(QByteArray(1000, 'a'));
    RFileInterface settings;
    settings.textMode = 0;
    settings.miniMapZoom = 0;
    settings.miniMapBytesPerRow = 0;
    // ApplySettings clamps zoom to 1..10 and bytes per row to 1..16384. SetZoom and
    // SetBytesPerLine also keep their values at 1 or more.
    rig.map->ApplySettings(&settings, nullptr);
    EXPECT_EQ(rig.map->zoom, 1);
    EXPECT_EQ(rig.map->bytesPerLine, 1);
    settings.miniMapZoom = 500;
    settings.miniMapBytesPerRow = 1 << 30;
    rig.map->ApplySettings(&settings, nullptr);
    EXPECT_EQ(rig.map->zoom, 10);
    EXPECT_EQ(rig.map->bytesPerLine, 16384);
    rig.map->SetZoom(-3);
    EXPECT_EQ(rig.map->zoom, 1);
    rig.map->SetBytesPerLine(-1);
    EXPECT_EQ(rig.map->bytesPerLine, 1);
    (void)rig.Grab(); // paints without dividing by zero
    EXPECT_GT(rig.map->renderedRows, 0);

    // With colorize on, the scheme becomes the colour mode. With colorize off the mode is 0
    // whatever the scheme.
    settings.miniMapColorize = 1;
    settings.miniMapScheme = 4;
    settings.miniMapBrightness = -20;
    rig.map->ApplySettings(&settings, nullptr);
    EXPECT_EQ(rig.map->colorMode, 4);
    EXPECT_EQ(rig.map->brightness, -20);
    settings.miniMapColorize = 0;
    rig.map->ApplySettings(&settings, nullptr);
    EXPECT_EQ(rig.map->colorMode, 0);

    // Automatic bytes per row with a snap of 0 or less gives no zero row.
    settings.miniMapAutoBytesPerRow = 1;
    settings.miniMapZoom = 2;
    settings.miniMapWidth = 1;
    settings.miniMapSnap = 0;
    // Width 1 at zoom 2 would give 0 bytes per row, yet the result is at least 1. With width 100
    // and zoom 2 the result is 100 / 2 = 50, and the negative snap changes nothing.
    settings.UpdateMiniMapBytesPerRow();
    EXPECT_GE(settings.miniMapBytesPerRow, 1);
    settings.miniMapSnap = -4;
    settings.miniMapWidth = 100;
    settings.UpdateMiniMapBytesPerRow();
    EXPECT_EQ(settings.miniMapBytesPerRow, 50);
}

TEST_F(MiniMapTest, ViewportBoxFollowsTheView)
{
    // Fewer rows than the map shows: the map stays, the box moves.
    MapRig shortDoc(QByteArray(16 * 50, 'a'));
    RMiniMap &m = *shortDoc.map;
    // The view shows 20 rows, while the 320-pixel map shows more than the document's 50 rows.
    ASSERT_EQ(shortDoc.view->visibleRows, 20);
    EXPECT_EQ(m.boxFirstRow, 0);
    EXPECT_EQ(m.boxEndRow, 20);
    shortDoc.view->SetTopRow(10, 0);
    EXPECT_EQ(m.topLine, 0);
    EXPECT_EQ(m.boxFirstRow, 10);
    EXPECT_EQ(m.boxEndRow, 30);

    // A long document: at its end at most one empty row shows below.
    MapRig longDoc(QByteArray(16 * 5000, 'a'));
    longDoc.view->SetTopRow(5000 - 20, 0);
    const Rint64 total = 5000;
    // At the last page, the map's top leaves exactly one row below the 5000 document rows, and the
    // box ends just before that empty row.
    EXPECT_EQ(longDoc.map->topLine, total - longDoc.map->visibleRows + 1);
    EXPECT_EQ(longDoc.map->boxEndRow, longDoc.map->visibleRows - 1);
    // Halfway, the box stands halfway down the map.
    longDoc.view->SetTopRow(2500, 0);
    const double f = double(longDoc.map->boxFirstRow) / double(longDoc.map->visibleRows - 20);
    EXPECT_NEAR(f, 0.5, 0.02);
}

TEST_F(MiniMapTest, PressOutsideTheBoxCentresThePressedRowAndHoldingScrolls)
{
    MapRig rig(QByteArray(16 * 2000, 'a'));
    RMiniMap &m = *rig.map;
    QTest::mousePress(&m, Qt::LeftButton, Qt::NoModifier, QPoint(10, 200));
    EXPECT_EQ(m.boxDragging, 0);
    // y 200 is map row 66 at a row height of 3. Centring that row in the 20-row view puts the
    // view's top at 66 - 10 = 56.
    EXPECT_EQ(rig.view->topLine, 200 / 3 - 10);
    ASSERT_NE(m.scrollTimer, nullptr);
    EXPECT_TRUE(m.scrollTimer->isActive());
    EXPECT_EQ(m.scrollTimer->interval(), 100);

    // Held 10 pixels below the press: one row per tick.
    QTest::mouseMove(&m, QPoint(10, 210));
    const Rint64 top = rig.view->topLine;
    // The timer slot is called directly, so the test does not wait on real time. At a 10-pixel
    // offset each tick moves the view one row down.
    m.On_ScrollTimer_timeout();
    m.On_ScrollTimer_timeout();
    EXPECT_EQ(rig.view->topLine, top + 2);
    QTest::mouseRelease(&m, Qt::LeftButton, Qt::NoModifier, QPoint(10, 210));
    // Release stops the timer and ends the drag.
    EXPECT_FALSE(m.scrollTimer->isActive());
    EXPECT_EQ(m.dragging, 0);
}

TEST_F(MiniMapTest, DraggingTheBoxSetsTheBarProportionallyAndClamps)
{
    MapRig rig(QByteArray(16 * 2000, 'a'));
    RMiniMap &m = *rig.map;
    ASSERT_EQ(m.boxFirstRow, 0);
    ASSERT_EQ(m.boxEndRow, 20);
    // Within 2 pixels below the box's last row the press grabs the box.
    const int edge = 20 * m.rowHeight + 1;
    QTest::mousePress(&m, Qt::LeftButton, Qt::NoModifier, QPoint(10, edge));
    ASSERT_EQ(m.boxDragging, 1);
    QTest::mouseMove(&m, QPoint(10, edge + 30));
    // track is how far in pixels the box can move, and span is the bar's range of top positions. A
    // 30-pixel drag maps to the same fraction of span.
    const Rint64 track = (m.visibleRows - 20) * m.rowHeight;
    const Rint64 span = rig.bar->Maximum() - rig.bar->PageStep() + 1;
    EXPECT_EQ(rig.view->topLine, Rint64(30.0 / double(track) * double(span)));
    // Drags far above or below the map clamp to the first and last top positions.
    QTest::mouseMove(&m, QPoint(10, -500));
    EXPECT_EQ(rig.view->topLine, 0);
    QTest::mouseMove(&m, QPoint(10, 5000));
    EXPECT_EQ(rig.view->topLine, span);
    EXPECT_EQ(rig.view->topLine + rig.view->visibleRows, 2000); // the last page
    QTest::mouseRelease(&m, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5000));
    EXPECT_EQ(m.boxDragging, 0);
}

TEST_F(MiniMapTest, ABoxTallerThanTheDocumentDragsToTheStart)
{
    MapRig rig(QByteArray(16 * 30, 'a'), 16 * 30);
    RMiniMap &m = *rig.map;
    // With zoom 10, 320 pixels give 32 map rows.
    m.SetZoom(10); // 32 map rows, the view shows 20 of the 30
    rig.view->SetTopRow(10, 0);
    m.boxRowCount = 40; // taller than the document's 30 rows: track < 0
    m.boxFirstRow = 0;
    m.boxEndRow = 32;
    QTest::mousePress(&m, Qt::LeftButton, Qt::NoModifier, QPoint(10, 50));
    ASSERT_EQ(m.boxDragging, 1);
    // Dragging with a negative track puts both bar and view at the start.
    QTest::mouseMove(&m, QPoint(10, 150));
    EXPECT_EQ(rig.bar->Value(), 0);
    EXPECT_EQ(rig.view->topLine, 0);
    QTest::mouseRelease(&m, Qt::LeftButton, Qt::NoModifier, QPoint(10, 150));
}

TEST_F(MiniMapTest, HoverRepaintsTheBoxInItsHoverColour)
{
    MapRig rig(QByteArray(16 * 50, 'a'));
    RMiniMap &m = *rig.map;
    // The hover colour is red in 0xBBGGRR at full alpha, so a byte inside the box reads back red
    // while the mouse hovers.
    m.boxHoverColor = 0x0000FF;
    m.boxHoverAlpha = 255;
    QEvent enter(QEvent::HoverEnter);
    QHoverEvent hoverEnter(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
    QApplication::sendEvent(&m, &hoverEnter);
    EXPECT_EQ(m.hovering, 1);
    // Row 2, column 2 lies inside the box's rows 0 to 20.
    EXPECT_EQ(rig.Byte(rig.Grab(), 2, 2), 0xFF0000u);
    QHoverEvent hoverLeave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(5, 5));
    QApplication::sendEvent(&m, &hoverLeave);
    EXPECT_EQ(m.hovering, 0);
    EXPECT_NE(rig.Byte(rig.Grab(), 2, 2), 0xFF0000u);
}

TEST_F(MiniMapTest, CaretLineChangesFlagTheTwoViewRows)
{
    MapRig rig(QByteArray(16 * 50, 'a'));
    RMiniMap &m = *rig.map;
    rig.Grab();
    const Rint64 before = m.renderedRows;
    // Rows 3 and 7 are flagged and row 5 between them is not, so the next grab renders just those
    // 2 rows.
    m.On_LineChanged(3, 0, 7, 0);
    EXPECT_EQ(m.rowRepaintFlags[3], 1);
    EXPECT_EQ(m.rowRepaintFlags[7], 1);
    EXPECT_EQ(m.rowRepaintFlags[5], 0);
    rig.Grab();
    EXPECT_EQ(m.renderedRows, before + 2);
}

TEST_F(MiniMapTest, TextMapDrawsTheViewsRowsShrunk)
{
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text += "line " + QByteArray::number(i) + " with some words\n";
    TextView t(text, false);
    RScrollBarEdit bar(Qt::Vertical);
    bar.SetEditor(t.view.get());
    bar.UpdateRange();
    RMiniMap map;
    map.pixelRatio = 1.0;
    map.resize(80, 120);
    map.scrollBar = &bar;
    map.backColor = 0xFFFFFF;
    // A stopped clock: a loaded machine must not split the render over timer ticks.
    map.SetClock([] { return Rint64(0); });
    map.SetEditor(t.view.get());
    // A text view switches the map to text mode, where each view row takes zoom image rows.
    EXPECT_EQ(map.textMode, 1);
    EXPECT_EQ(map.imageRowsPerRow, map.zoom);
    EXPECT_EQ(map.boxFirstRow, 0);
    // The box covers exactly the view's visible rows.
    EXPECT_EQ(map.boxEndRow, t.view->visibleRows);
    const QImage image = map.grab().toImage();
    EXPECT_EQ(map.renderedRows, map.visibleRows);
    // The view's text shows as darker pixels in the first row.
    int dark = 0;
    // On the white background, pixels in the first map row with a grey level under 200 count as
    // drawn text.
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < map.zoom; ++y)
            dark += qGray(image.pixel(x, y)) < 200;
    EXPECT_GT(dark, 0);

    // The view further down: the map's top follows by the bar's fraction.
    t.view->SetTopRow(150, 0);
    bar.UpdateRange();
    map.UpdateViewport();
    EXPECT_GT(map.topLine, 0);
    EXPECT_EQ(map.boxEndRow - map.boxFirstRow, t.view->visibleRows);
    // The map's top plus the box's first row gives the view's top line, 150.
    EXPECT_EQ(map.topLine + map.boxFirstRow, 150);

    // Without a line index a text map paints nothing of its own.
    RMiniMap bare;
    bare.resize(20, 20);
    bare.SetEditor(t.view.get());
    // The index is cleared after SetEditor, leaving the map with an editor but no line index, so
    // it renders no row.
    bare.SetLineIndex(nullptr);
    (void)bare.grab();
    EXPECT_EQ(bare.renderedRows, 0);
}

TEST_F(MiniMapTest, WheelOverTheMapScrollsTheView)
{
    MapRig rig(QByteArray(16 * 2000, 'a'));
    const QPointF at(10, 50);
    // A y delta of -120 is one wheel notch downward.
    QWheelEvent down(at, rig.map->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(rig.map, &down);
    // Polls for up to 200 ms for the view to move.
    for (int i = 0; i < 20 && rig.view->topLine == 0; ++i)
        QTest::qWait(10);
    EXPECT_GT(rig.view->topLine, 0);
}
