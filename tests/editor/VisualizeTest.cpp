// The Visualize panel: following views, the empty map, its records in the
// configuration, the automatic bytes per row and the options it opens.
#include "EditorTestSupport.h"
#include "TestUtil.h"
#include "config/RFileInterface.h"
#include "config/RStateBlocks.h"
#include "editor/RMiniMap.h"
#include "editor/RScrollBarEdit.h"
#include "editor/TFormMiniMapOptions.h"
#include "editor/TFormVisualize.h"
#include <QComboBox>
#include <QToolButton>

using namespace edittest;

namespace {

// Two pages of one view each; the page pointers are only keys.
TFormEdit *const kFirst = reinterpret_cast<TFormEdit *>(0x10);
TFormEdit *const kSecond = reinterpret_cast<TFormEdit *>(0x20);
// Indexed by page key through CurrentView; tests swap entries in and out and the Panel destructor
// clears both.
REditOrvo *gViews[2] = {};
// Returned by the currentPage hook; nullptr means no current page, which the options test uses to
// keep the menu closed.
TFormEdit *gCurrentPage = nullptr;
TFormMiniMapOptions *gOptions = nullptr;

// Any pointer other than the two keys, nullptr included, has no view.
REditOrvo *CurrentView(TFormEdit *page)
{
    return page == kFirst ? gViews[0] : page == kSecond ? gViews[1] : nullptr;
}

class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // Returning false lets every paint go through; the filter only counts.
        return false;
    }
};

struct Panel
{
    QWidget host;
    TFormVisualize *panel;
    std::unique_ptr<REditOrvo> views[2];
    std::unique_ptr<TestPage> pages[2];
    Panel()
    {
        // Block 42 is registered with no handler before the panel is built; the configuration test
        // registers it again before reading and after.
        RStateBlocks::Register(42, nullptr);
        host.resize(500, 300);
        panel = new TFormVisualize(&host);
        panel->setGeometry(0, 0, 200, 300);
        for (int i = 0; i < 2; ++i) {
            views[i] = MakeView();
            pages[i] = std::make_unique<TestPage>(views[i].get());
            // Each page gets 4096 counting bytes, so a followed map has content to draw.
            pages[i]->SetBytes(Counting(4096));
            gViews[i] = views[i].get();
        }
        RVisualizePageHooks hooks;
        hooks.currentView = CurrentView;
        hooks.currentPage = [] { return gCurrentPage; };
        hooks.ensureMiniMapOptions = [](TFormEdit *) { return gOptions; };
        // The hooks are installed only after both views exist, since CurrentView reads gViews.
        TFormVisualize::SetPageHooks(hooks);
        host.show();
        (void)QTest::qWaitForWindowExposed(&host);
    }
    ~Panel()
    {
        // Empty hooks are restored so nothing later calls the lambdas that read these globals
        // after they are reset.
        TFormVisualize::SetPageHooks(RVisualizePageHooks());
        gViews[0] = gViews[1] = nullptr;
        gCurrentPage = nullptr;
    }
};

} // namespace

TEST(Visualize, WithoutAPageOnlyTheBackgroundIsPainted)
{
    Panel p;
    // Following no page leaves the map without an editor and disables the scroll bar.
    p.panel->FollowPage(nullptr);
    EXPECT_FALSE(p.panel->ScrollBarRight->isEnabled());
    EXPECT_EQ(p.panel->MiniMap->editor, nullptr);
    const QImage image = p.panel->MiniMap->grab().toImage();
    const QRgb back = image.pixel(0, 0);
    bool uniform = true;
    // Every 7th row and 5th column is compared with the top-left pixel; any drawn content would
    // break the uniformity.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 5)
            uniform = uniform && image.pixel(x, y) == back;
    EXPECT_TRUE(uniform);
    EXPECT_EQ(TFormVisualize::Get(), p.panel);
}

TEST(Visualize, FollowingAnotherViewStopsThePreviousViewsRepaints)
{
    Panel p;
    PaintCounter counter;
    p.panel->MiniMap->installEventFilter(&counter);
    p.panel->FollowPage(kFirst);
    EXPECT_EQ(p.panel->MiniMap->editor, p.views[0].get());
    EXPECT_TRUE(p.panel->ScrollBarRight->isEnabled());
    p.panel->FollowPage(kSecond);
    EXPECT_EQ(p.panel->MiniMap->editor, p.views[1].get());
    // The wait lets repaints queued by the switch finish before the counter is reset.
    QTest::qWait(20);

    counter.paints = 0;
    emit p.views[0]->OnWrapWidthChanged();
    emit p.views[0]->OnLineChanged(0, 0, 1, 0);
    QTest::qWait(20);
    // Signals from the first view no longer reach the map once the second is followed.
    EXPECT_EQ(counter.paints, 0);
    emit p.views[1]->OnWrapWidthChanged();
    QTest::qWait(20);
    EXPECT_GT(counter.paints, 0);

    // The page that is no longer followed cannot stop the panel; the
    // followed one can.
    p.panel->StopFollowing(kFirst);
    EXPECT_EQ(p.panel->MiniMap->editor, p.views[1].get());
    p.panel->StopFollowing(kSecond);
    EXPECT_EQ(p.panel->MiniMap->editor, nullptr);
    EXPECT_FALSE(p.panel->ScrollBarRight->isEnabled());

    // A view that goes away leaves the map empty.
    p.panel->FollowPage(kFirst);
    p.views[0].reset();
    gViews[0] = nullptr;
    // Destroying the view alone clears the map's editor, with no StopFollowing call.
    EXPECT_EQ(p.panel->MiniMap->editor, nullptr);
}

// A page that frees its line index (Edit As to hex) while the panel follows
// its view: the map lets go of the old index before it is gone and takes
// the next one, so a scroll afterwards reads nothing freed.
TEST(Visualize, TheMapFollowsTheViewsLineIndex)
{
    Panel p;
    TextView text(QByteArray("one\ntwo\nthree\n").repeated(40), false);
    gViews[0] = text.view.get();
    p.panel->FollowPage(kFirst);
    ASSERT_EQ(p.panel->MiniMap->lineIndex, text.index.get());
    // The view lets go of its index before the index is freed, and the map drops its copy at that
    // moment.
    text.view->SetLineIndex(nullptr);
    text.index.reset();
    EXPECT_EQ(p.panel->MiniMap->lineIndex, nullptr);
    emit text.view->OnScroll();
    // The newly attached index is taken up by the map without another FollowPage.
    auto again = AttachTextIndex(text.view.get(), text.doc.get(), CHARSET_ANSI, false, 80);
    EXPECT_EQ(p.panel->MiniMap->lineIndex, again.get());
    // Following stops before text goes out of scope, so its view and index are not read while they
    // are destroyed.
    p.panel->FollowPage(nullptr);
    // The view goes after this index: it lets go of it first.
    text.view->SetLineIndex(nullptr);
}

TEST(Visualize, OldConfigurationsKeepTheDefaults)
{
    orvotest::TempDir dir;
    Panel p;
    const RFileInterface defaults;
    TFormVisualize::hexSettings()->miniMapZoom = 7;
    // Two values are set away from their defaults so the reads below can tell a stored record from
    // the defaults.
    TFormVisualize::textSettings()->miniMapPosition = 0;
    const QString path = dir.file("visualize");
    FILE *out = fopen(path.toLocal8Bit().constData(), "wb");
    ASSERT_TRUE(out);
    TFormVisualize::WriteState(out);
    fclose(out);

    RStateBlocks::Register(42, nullptr);
    FILE *in = fopen(path.toLocal8Bit().constData(), "rb");
    // Read with version 12002, the values come back as the defaults: zoom 2, position 1, width 50.
    TFormVisualize::ReadState(in, 12002);
    fclose(in);
    EXPECT_EQ(TFormVisualize::hexSettings()->miniMapZoom, 2);
    EXPECT_EQ(TFormVisualize::textSettings()->miniMapPosition, 1);
    EXPECT_EQ(TFormVisualize::textSettings()->miniMapWidth, 50);

    in = fopen(path.toLocal8Bit().constData(), "rb");
    // Read with the current version, the written values 7 and 0 come back.
    TFormVisualize::ReadState(in, RConfigVersion::kConfigVersion);
    fclose(in);
    EXPECT_EQ(TFormVisualize::hexSettings()->miniMapZoom, 7);
    EXPECT_EQ(TFormVisualize::textSettings()->miniMapPosition, 0);
    RStateBlocks::Register(42, nullptr);
}

TEST(Visualize, ResizingFitsBytesPerRowToTheSnap)
{
    Panel p;
    // This applies the hex record, whose defaults are zoom 2 and snap 16.
    p.panel->ApplySettings(0, nullptr);
    RFileInterface *hex = TFormVisualize::hexSettings();
    ASSERT_EQ(hex->miniMapZoom, 2);
    ASSERT_EQ(hex->miniMapSnap, 16);
    struct Row
    {
        int panelWidth;
    } rows[] = {{230}, {120}, {30}};
    for (const Row &row : rows) {
        p.panel->resize(row.panelWidth, 300);
        const int mapWidth = p.panel->MiniMap->width();
        // Half the map width is rounded down to a multiple of 16, at least 16: a map 100 wide
        // gives 50, then 48; one 20 wide gives 10, then 0, so 16.
        const int expected = qMax(16, (mapWidth / 2) / 16 * 16);
        // The record keeps the map's own width, not the panel's.
        EXPECT_EQ(hex->miniMapWidth, mapWidth) << row.panelWidth;
        EXPECT_EQ(hex->miniMapBytesPerRow, expected) << row.panelWidth;
        EXPECT_EQ(p.panel->MiniMap->bytesPerLine, expected) << row.panelWidth;
    }
}

TEST(Visualize, OptionsFromTheMapEditThePanelsRecord)
{
    Panel p;
    TFormMiniMapOptions options(nullptr, Qt::FramelessWindowHint);
    gOptions = &options;
    p.panel->ApplySettings(0, nullptr);
    // With no current page the menu request opens nothing.
    emit p.panel->MiniMap->customContextMenuRequested(QPoint(5, 5));
    EXPECT_FALSE(options.isVisible());
    gCurrentPage = kFirst;
    emit p.panel->MiniMap->customContextMenuRequested(QPoint(5, 5));
    EXPECT_TRUE(options.isVisible());
    EXPECT_EQ(options.settings, TFormVisualize::hexSettings());
    EXPECT_EQ(options.panelMap, p.panel->MiniMap);
    EXPECT_FALSE(options.ButtonHide->isEnabled());
    // Hide and position are disabled because they do not apply to the panel's map.
    EXPECT_FALSE(options.ComboPosition->isEnabled());
    options.hide();
    // gOptions is reset before the local options form is destroyed.
    gOptions = nullptr;
}
