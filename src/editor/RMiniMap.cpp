// The mini map's model, colours, image cache and painting.
#include "editor/RMiniMap.h"

#include "base/files/RSystemUtils.h"
#include "base/streams/RColor.h"
#include "config/RFileInterface.h"
#include "document/RLineIndex.h"
#include "editor/REditOrvo.h"
#include "syntax/RTheme.h"

#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Zoom is clamped to this range by ApplySettings and SetZoom. It is the side of a byte's square in
// hex mode and the pixel height of a map row in text mode.
constexpr int kMapMinZoom = 1;
constexpr int kMapMaxZoom = 10;
// The upper bound for bytesPerLine. In hex mode it is also the image width and the size of
// PaintHexRows' per-row buffers.
constexpr int kMapMaxBytesPerLine = 16384;
// Once a paint has spent this many milliseconds, the rows still stale wait for the refresh timer.
constexpr Rint64 kMapRenderBudgetMs = 6;
constexpr int kMapRefreshMs = 10;

// The maps that hold an image, most recently rendered first.
RMiniMap *gCacheHead = nullptr;
// Counts the maps linked into the ring that gCacheHead starts. The ring is circular and doubly
// linked, so the head's cachePrev is the map touched longest ago.
int gCacheCount = 0;

// 0x00BBGGRR to Qt's 0xRRGGBB.
inline uint32_t MapSwapRB(uint32_t c)
{
    // For example, 0x00332211 becomes 0x110000 | 0x2200 | 0x33 = 0x112233.
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// A byte colour of the view's row data: none (-1) stays, palette codes are
// resolved, flags above the colour go.
inline int32_t MapPlainColor(int32_t c)
{
    // Non-negative values are direct colours, with any flag bits above 24 masked off. Of the
    // negative values, -1 and theme references give -1. Other values go through
    // ResolvePaletteColor, and a negative result also gives -1.
    if (c >= 0)
        return c & 0xFFFFFF;
    if (c == -1 || IsThemeColorRef(c))
        return -1;
    const int32_t resolved = ResolvePaletteColor(c);
    return resolved < 0 ? -1 : resolved & 0xFFFFFF;
}

// Turns an alpha of 0..255 into a blend fraction of 0..1; 128 gives about 0.502.
inline float MapFraction(int alpha)
{
    return float(alpha) / 255.0f;
}

} // namespace

// Starts with the screen's device pixel ratio when an application exists. Hover is turned on so
// that event() receives HoverEnter and HoverLeave. The 16 visible rows and the row height of zoom
// hold only until ApplyGeometry runs on the first resize.
RMiniMap::RMiniMap(QWidget *parent) : REditBase(parent)
{
    pixelRatio = qApp ? qApp->devicePixelRatio() : 1.0;
    setAttribute(Qt::WA_Hover, true);
    visibleRows = 16;
    topLine = 0;
    rowHeight = zoom;
    bytesPerLine = 16;
}

// ReleaseImage also unlinks this map from the shared ring, so no other map keeps a pointer to it.
// Both timers are created without a parent, so they are deleted here.
RMiniMap::~RMiniMap()
{
    ReleaseImage();
    delete refreshTimer;
    delete scrollTimer;
}

Rint64 RMiniMap::NowMs() const
{
    // An empty m_clock, as after SetClock(nullptr), falls back to the program clock.
    return m_clock ? m_clock() : GetElapsedMs();
}

uint32_t RMiniMap::QtColor(int color) const
{
    // A colour that resolves to none becomes 0. The result is 0xRRGGBB with no alpha, and callers
    // add 0xFF000000 where they need an opaque pixel.
    const int32_t plain = MapPlainColor(color);
    return plain < 0 ? 0u : MapSwapRB(uint32_t(plain));
}

// ---- settings

void RMiniMap::SetEditor(REditOrvo *view)
{
    // The image is released on every change of view, because its rows show the old document. The
    // line index and text mode are taken from the new view before UpdateViewport places the box.
    if (view == editor)
        return;
    editor = view;
    ReleaseImage();
    SetLineIndex(view ? view->lineIndex : nullptr);
    if (view)
        SetTextMode(view->textMode);
    UpdateViewport();
    update();
}

void RMiniMap::ApplySettings(RFileInterface *s, RLineIndex *index)
{
    // A changed setting marks all rows stale and keeps the image; only UpdateColors drops it.
    if (!s)
        return;
    const int z = std::clamp<int>(s->miniMapZoom, kMapMinZoom, kMapMaxZoom);
    if (z != zoom) {
        SetZoom(z);
        MarkAllRows();
    }
    if (brightness != s->miniMapBrightness) {
        brightness = std::clamp<int>(s->miniMapBrightness, -255, 255);
        MarkAllRows();
    }
    if (contrast != s->miniMapContrast) {
        contrast = std::clamp<int>(s->miniMapContrast, 0, 255);
        MarkAllRows();
    }
    // With colouring off, the scheme is ignored and mode 0 is used.
    const int mode = s->miniMapColorize ? s->miniMapScheme : 0;
    if (mode != colorMode) {
        colorMode = mode;
        MarkAllRows();
    }
    if (customStartColor != s->miniMapStartColor || customEndColor != s->miniMapEndColor) {
        customStartColor = s->miniMapStartColor;
        customEndColor = s->miniMapEndColor;
        // Only colorMode -1 reads the custom colours, in MakeTints, so the rows are restaled only
        // in that mode.
        if (colorMode == -1)
            MarkAllRows();
    }
    SetLineIndex(index);
    const int perRow = std::clamp<int>(s->miniMapBytesPerRow, 1, kMapMaxBytesPerLine);
    if (perRow != bytesPerLine) {
        bytesPerLine = perRow;
        // A map row now covers different bytes, so the box is placed again.
        UpdateViewport();
        MarkAllRows();
    }
    // The mode is coerced to 0 or 1. SetTextMode does nothing if it is unchanged.
    SetTextMode(s->textMode ? 1 : 0);
    if (highlightStructs != s->miniMapHighlightStructs) {
        highlightStructs = s->miniMapHighlightStructs;
        MarkAllRows();
        update();
    }
}

void RMiniMap::UpdateColors()
{
    const RTheme &theme = RTheme::Current();
    const bool text = textMode != 0;
    // Each change has one of three effects. A drop deletes the image, which EnsureImage rebuilds
    // and fills with the new background. A mark re-renders every row. A repaint only redraws,
    // which is enough for the box colours because DrawBox paints the box over the image on each
    // paint.
    bool drop = false, mark = false, repaint = false;
    // Sets the effect flag only when the value differs, so calling UpdateColors again with the
    // same theme costs no rendering.
    auto take = [&](int &field, int value, bool &effect) {
        if (field == value)
            return;
        field = value;
        effect = true;
    };
    // Colours named by a palette role are compared as the role now
    // resolves: the role stays the same across themes, its colour does not.
    auto color = [&](int slot) { return ResolvePaletteColor(theme.GetColorValue(slot)); };
    take(darkTheme, theme.IsDark() ? 1 : 0, drop);
    take(backColor, color(167), drop);
    take(byteColor, color(166), drop);
    take(selectionColor, color(15), mark);
    take(selectionAlpha, theme.GetColorValue(161), mark);
    // Box colours have separate slots in text and hex mode, so SetTextMode calls UpdateColors
    // before anything else.
    take(boxColor, color(text ? 169 : 170), repaint);
    take(boxAlpha, theme.GetColorValue(text ? 227 : 228), repaint);
    take(boxHoverColor, color(text ? 229 : 230), repaint);
    take(boxHoverAlpha, theme.GetColorValue(text ? 231 : 232), repaint);
    take(lineColor, color(233), mark);
    take(lineAlpha, theme.GetColorValue(234), mark);
    take(structColor, color(246), mark);
    take(structAlpha, theme.GetColorValue(247), mark);
    if (drop)
        DropImage();
    else if (mark)
        MarkAllRows();
    if (drop || mark || repaint)
        update();
}

void RMiniMap::ApplyGeometry()
{
    // In text mode a map row takes zoom times pixelRatio image rows, so zoom 3 at ratio 2 gives 6.
    // In hex mode it takes one image row, which drawImage scales up.
    rowHeight = zoom;
    imageRowsPerRow = textMode ? std::max(int(zoom * pixelRatio), 1) : 1;
    // Rounds up so that a partly visible last row counts. For example, a height of 100 at zoom 3
    // gives (99 + 3) / 3 = 34 rows.
    visibleRows = (height() - 1 + zoom) / zoom;
    rowMapDirty = 1;
}

void RMiniMap::SetZoom(int pixels)
{
    pixels = std::clamp(pixels, kMapMinZoom, kMapMaxZoom);
    if (pixels == zoom)
        return;
    zoom = pixels;
    ApplyGeometry();
    // The image is resized only if one exists. Otherwise the next paint creates it at the new
    // size.
    if (image)
        EnsureImage();
    UpdateViewport();
    MarkAllRows();
    update();
}

void RMiniMap::SetBytesPerLine(int bytes)
{
    // The hex image is bytesPerLine pixels wide. The next EnsureImage in PaintHexRows sees the
    // size mismatch and reallocates it.
    bytes = std::clamp(bytes, 1, kMapMaxBytesPerLine);
    if (bytes == bytesPerLine)
        return;
    bytesPerLine = bytes;
    UpdateViewport();
    MarkAllRows();
    update();
}

void RMiniMap::SetFileSize(Rint64 size)
{
    if (size == fileSize)
        return;
    // Rows past the end of the file are painted as background, so every row may change.
    fileSize = size;
    MarkAllRows();
    update();
}

// A structStart of -1 turns off the structure tint in HexByteColor. The range is half-open, from
// start up to but not including end.
void RMiniMap::SetStructRange(Rint64 start, Rint64 end)
{
    structStart = start;
    structEnd = end;
}

void RMiniMap::InvalidateAll()
{
    MarkAllRows();
    update();
}

void RMiniMap::SetTextMode(int on)
{
    if (on == textMode)
        return;
    textMode = on;
    // The steps run in a fixed order. Colours come first because the box slots depend on textMode.
    // Geometry comes before EnsureImage because the image size depends on imageRowsPerRow and
    // visibleRows. The row map is rebuilt after it is flagged dirty.
    UpdateColors();
    ApplyGeometry();
    if (image)
        EnsureImage();
    UpdateViewport();
    rowMapDirty = 1;
    BuildRowMap();
    MarkAllRows();
    update();
}

void RMiniMap::MarkAllRows()
{
    // Does nothing before EnsureImage has made the flags. EnsureImage starts every new flag set
    // anyway.
    if (rowRepaintFlags)
        std::memset(rowRepaintFlags, 1, size_t(rowRepaintCount));
}

void RMiniMap::On_WrapWidthChanged()
{
    // The wrap width decides which view row each map row shows, so the row map and all rows are
    // stale.
    rowMapDirty = 1;
    MarkAllRows();
    update();
}

void RMiniMap::resizeEvent(QResizeEvent *event)
{
    REditBase::resizeEvent(event);
    // visibleRows changes with the height, so the image, the flags and the box all follow.
    ApplyGeometry();
    if (image)
        EnsureImage();
    UpdateViewport();
}

// ---- image cache

void RMiniMap::DropImage()
{
    // Keeps this map's place in the cache ring. ReleaseImage also removes it.
    delete image;
    image = nullptr;
    delete[] rowRepaintFlags;
    rowRepaintFlags = nullptr;
    rowRepaintCount = 0;
}

void RMiniMap::ReleaseImage()
{
    DropImage();
    // A null cacheNext means the map is not in the ring.
    if (!cacheNext)
        return;
    // A map that links to itself is the only member, so the ring becomes empty.
    if (cacheNext == this) {
        gCacheHead = nullptr;
    } else {
        cachePrev->cacheNext = cacheNext;
        cacheNext->cachePrev = cachePrev;
        if (gCacheHead == this)
            gCacheHead = cacheNext;
    }
    cacheNext = cachePrev = nullptr;
    --gCacheCount;
}

void RMiniMap::TouchImageCache()
{
    // Already the most recent, so neither order nor count changes.
    if (gCacheHead == this)
        return;
    // A linked map leaves its place and the count drops by one. The count goes back up below, so
    // relinking never adds to it.
    if (cacheNext) {
        // Unlink; the list holds another map too, since this is not its head.
        cachePrev->cacheNext = cacheNext;
        cacheNext->cachePrev = cachePrev;
        --gCacheCount;
    }
    if (!gCacheHead) {
        cacheNext = cachePrev = this;
    } else {
        // Inserts between the oldest map (the head's cachePrev) and the head. Read from the head,
        // the ring stays ordered most recent first.
        cacheNext = gCacheHead;
        cachePrev = gCacheHead->cachePrev;
        cachePrev->cacheNext = this;
        gCacheHead->cachePrev = this;
    }
    gCacheHead = this;
    const int before = gCacheCount++;
    // At most 10 images are kept on high-DPI screens and 20 otherwise. For example, at ratio 1
    // with 20 maps linked, a 21st joining gives before = 20. The oldest then releases its image
    // and leaves, and the count returns to 20.
    const int limit = pixelRatio > 1.0 ? 10 : 20;
    if (before >= limit) {
        RMiniMap *oldest = cachePrev;
        // In a one-member ring, cachePrev is this map itself, which must not release the image it
        // is about to use.
        if (oldest != this)
            oldest->ReleaseImage();
    }
}

void RMiniMap::EnsureImage()
{
    // The map joins the cache even without a view, before any size is known.
    TouchImageCache();
    if (!editor)
        return;
    // The row count is clamped to 0..2^20 so the image height and flag array stay bounded.
    const int rows = int(std::min<Rint64>(std::max<Rint64>(visibleRows, 0), 1 << 20));
    // Text mode allocates device pixels: the width, and rowHeight times rows, both times
    // pixelRatio. Hex mode uses one pixel per byte and one per row.
    QSize wanted = textMode ? QSize(int(width() * pixelRatio), int(rowHeight * rows * pixelRatio))
                            : QSize(bytesPerLine, rows);
    if (wanted.isEmpty())
        wanted = QSize(std::max(wanted.width(), 1), std::max(wanted.height(), 1));
    if (!image || image->size() != wanted) {
        // The new image starts filled with the background. The part that overlaps the old image is
        // then copied from the top-left at 4 bytes per RGB32 pixel, so rendered rows survive a
        // resize.
        auto *fresh = new QImage(wanted, QImage::Format_RGB32);
        fresh->fill(0xFF000000u | QtColor(backColor));
        if (textMode)
            fresh->setDevicePixelRatio(pixelRatio);
        if (image) {
            const int w = std::min(image->width(), fresh->width());
            const int h = std::min(image->height(), fresh->height());
            for (int y = 0; y < h; ++y)
                std::memcpy(fresh->scanLine(y), image->constScanLine(y), size_t(w) * 4);
            // Columns added on the right were never rendered, so every row must be drawn again.
            if (image->width() < fresh->width())
                MarkAllRows();
            delete image;
        }
        image = fresh;
    }
    // The new flags start stale. The flags of rows that still exist are copied over, so only rows
    // added at the bottom are new work.
    if (rowRepaintCount != rows) {
        auto *flags = new uint8_t[size_t(std::max(rows, 1))];
        std::memset(flags, 1, size_t(std::max(rows, 1)));
        if (rowRepaintFlags)
            std::memcpy(flags, rowRepaintFlags, size_t(std::min(rows, rowRepaintCount)));
        delete[] rowRepaintFlags;
        rowRepaintFlags = flags;
        rowRepaintCount = rows;
    }
}

// ---- refresh timer

void RMiniMap::StartRefreshTimer()
{
    // The timer is created on first use. A running timer is not restarted, so its interval is not
    // reset by each paint that runs out of time.
    if (!refreshTimer) {
        refreshTimer = new QTimer;
        connect(refreshTimer, &QTimer::timeout, this, &RMiniMap::On_Timer_timeout);
    }
    if (!refreshTimer->isActive())
        refreshTimer->start(kMapRefreshMs);
}

void RMiniMap::On_Timer_timeout()
{
    // Asks for a repaint from the first stale row down to the bottom. That paint renders within
    // the budget and may restart the timer. For example, at zoom 3 a first stale row of 5 repaints
    // from y = 15.
    if (editor && rowRepaintFlags && isVisible()) {
        for (int i = 0; i < rowRepaintCount; ++i)
            if (rowRepaintFlags[i]) {
                update(QRect(0, i * zoom, width(), height() - i * zoom));
                return;
            }
    }
    // Stops once no row is stale, the map is hidden or it has no view.
    refreshTimer->stop();
}

// ---- colours of bytes

RMiniMap::Tints RMiniMap::MakeTints() const
{
    Tints t;
    t.byte = int32_t(QtColor(byteColor));
    t.selection = int32_t(QtColor(selectionColor));
    t.line = int32_t(QtColor(lineColor));
    t.structure = int32_t(QtColor(structColor));
    // Modes 0, 1 and 2 compute their own colours. Any other mode blends start to end, and these
    // defaults cover every mode not listed below.
    t.start = 0xFF0000; // "Heat", also for unknown modes
    t.end = 0xFFFF00;
    if (colorMode == 4) {
        t.start = 0x0A539D;
        t.end = 0x94DBFF;
    } else if (colorMode == 5) {
        t.start = 0x000000;
        t.end = 0xFFFFFF;
    } else if (colorMode == -1) {
        t.start = int32_t(QtColor(customStartColor));
        t.end = int32_t(QtColor(customEndColor));
    }
    return t;
}

uint32_t RMiniMap::HexByteColor(uint8_t v, Rint64 p, int32_t fore, int32_t back) const
{
    // Builds the tints on each call. The paint loops call the other overload with tints made once.
    return HexByteColor(MakeTints(), v, p, fore, back);
}

uint32_t RMiniMap::HexByteColor(const Tints &t, uint8_t v, Rint64 p, int32_t fore,
                                int32_t back) const
{
    int32_t c = 0;
    const REditOrvo *view = editor;
    bool shaded = false;
    switch (colorMode) {
    // The base colour comes from the byte colour and the byte's own colours. Without a background
    // it is the byte colour, blended at 0.2 with any foreground. A gray background is blended at
    // 0.2, and any other background is used as is.
    case 0: {
        const int32_t byte = t.byte;
        const int32_t b = MapPlainColor(back);
        const int32_t f = MapPlainColor(fore);
        if (b == -1)
            c = f == -1 ? byte : BlendColors(byte, int32_t(MapSwapRB(uint32_t(f))), 0.2f);
        else if (IsGray(b))
            c = BlendColors(byte, int32_t(MapSwapRB(uint32_t(b))), 0.2f);
        else
            c = int32_t(MapSwapRB(uint32_t(b)));
        // Scales by the byte's value. The factor is (v - 128) / 255 times contrast / 255, plus 1.
        // At contrast 64, v = 255 gives about 1.125 and v = 0 gives about 0.874.
        c = ScaleColor(c, float(v - 128) / 255.0f * MapFraction(contrast) + 1.0f);
        shaded = true;
        break;
    }
    case 1:
        // Four value bands, each with its own base colour: 0, then 1..31, then 32..127, then
        // 128..255.
        if (v == 0)
            c = ScaleColor(0x161616, 1.0f);
        else if (v < 32)
            c = ScaleColor(0xA000A0, float((v - 16) / 32.0 + 1));
        else if (v < 128)
            c = ScaleColor(0xA0A0A0, float((v - 80) / 96.0 + 1));
        else
            c = ScaleColor(0x00A000, float((v - 192) / 128.0 + 1));
        break;
    case 2:
        // The hue runs from 0 to 306 degrees over the byte values 0..255.
        c = int32_t(QColor::fromHsv(int(v * 1.2), 255, 255, 255).rgba() & 0xFFFFFFu);
        break;
    default:
        c = BlendColors(t.start, t.end, float(v) / 255.0f);
        break;
    }
    // Mode 0 already takes the view's own colours, so it skips both the dark-theme darkening and
    // the selection tint.
    if (!shaded) {
        if (darkTheme)
            c = BlendColors(c, 0x000000, 0.25f);
        if (view && p >= view->selectionStart && p < view->selectionStart + view->selectionLength)
            c = BlendColors(c, t.selection, MapFraction(selectionAlpha));
    }
    // The caret line is tinted only while nothing is selected. It uses the view's bytes per line:
    // caretLine 10 at 16 bytes covers bytes 160..175.
    if (view && view->selectionLength <= 0) {
        const Rint64 rowStart = view->caretLine * view->bytesPerLine;
        if (p >= rowStart && p < rowStart + view->bytesPerLine)
            c = BlendColors(c, t.line, MapFraction(lineAlpha));
    }
    if (highlightStructs && structStart != -1 && p >= structStart && p < structEnd)
        c = BlendColors(c, t.structure, MapFraction(structAlpha));
    // A positive brightness blends toward white and a negative one toward black, by its size over
    // 255. The default of 128 blends by about 0.5.
    if (brightness > 0)
        c = BlendColors(c, 0xFFFFFF, MapFraction(brightness));
    else if (brightness < 0)
        c = BlendColors(c, 0x000000, MapFraction(-brightness));
    return uint32_t(c) & 0xFFFFFFu;
}

// ---- painting

void RMiniMap::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Converts the damaged region into map rows. For example, bounds from y 10 to 20 at a row
    // height of 3 give first = 3 and end = 20 / 3 + 1 = 7.
    const QRect bounds = event->region().boundingRect();
    const int h = std::max(rowHeight, 1);
    const int first = std::max(bounds.top() / h, 0);
    const int end = bounds.bottom() / h + 1;
    if (!editor) {
        p.fillRect(bounds, QColor::fromRgb(QtColor(backColor)));
        return;
    }
    if (textMode)
        PaintTextRows(p, first, end);
    else
        PaintHexRows(p, first, end);
}

void RMiniMap::FillImageRows(int row, int count)
{
    if (!image)
        return;
    const uint32_t back = 0xFF000000u | QtColor(backColor);
    // Map rows become image rows through imageRowsPerRow. The span is clipped to the image height.
    const int from = row * imageRowsPerRow;
    const int to = std::min((row + count) * imageRowsPerRow, image->height());
    for (int y = std::max(from, 0); y < to; ++y)
        std::fill_n(reinterpret_cast<uint32_t *>(image->scanLine(y)), image->width(), back);
}

void RMiniMap::PaintHexRows(QPainter &p, int first, int end)
{
    const int n = bytesPerLine;
    const size_t rowBytes = static_cast<size_t>(n);
    // The buffers hold one map row and are reused for every row. bytesPerLine is at most
    // kMapMaxBytesPerLine.
    std::vector<uint8_t> bytes(rowBytes);
    std::vector<int32_t> fore(rowBytes), back(rowBytes);
    // The clock starts before EnsureImage, so reallocating the image counts toward the budget.
    const Rint64 start = NowMs();
    EnsureImage();
    const uint32_t backPixel = 0xFF000000u | QtColor(backColor);
    const Tints tints = MakeTints();
    const Rint64 size = editor->fileSize;
    // A byte without colours of its own outside the selection, the caret
    // line and the structure depends on its value alone: one table per
    // paint, filled as values turn up.
    uint32_t plain[256];
    bool known[256] = {};
    const REditOrvo *view = editor;
    // Tells whether any byte in the half-open range from from to to is under the selection, the
    // caret line (only when nothing is selected) or the structure range. Bytes in such rows are
    // coloured per address and bypass the plain table.
    auto overlaid = [&](Rint64 from, Rint64 to) {
        auto meets = [&](Rint64 a, Rint64 b) { return a < to && from < b; };
        if (view->selectionLength > 0 &&
            meets(view->selectionStart, view->selectionStart + view->selectionLength))
            return true;
        if (view->selectionLength <= 0 &&
            meets(view->caretLine * view->bytesPerLine,
                  view->caretLine * view->bytesPerLine + view->bytesPerLine))
            return true;
        return highlightStructs && structStart != -1 && meets(structStart, structEnd);
    };
    // Only rows that have flags are rendered. Clean rows are skipped before the clock is read, so
    // only stale rows use up the budget.
    for (int i = first; i < end && i < rowRepaintCount; ++i) {
        if (!rowRepaintFlags[i])
            continue;
        if (NowMs() - start >= kMapRenderBudgetMs) {
            StartRefreshTimer();
            break;
        }
        auto *line = reinterpret_cast<uint32_t *>(image->scanLine(i));
        // In hex mode topLine counts map rows. For example, with a file of 100 bytes and n = 16,
        // row 6 starts at byte 96 with count 4, and pixels 4..15 get the background.
        const Rint64 s = (topLine + i) * Rint64(n);
        const Rint64 count = std::min<Rint64>(n, size - s);
        if (count < 1) {
            std::fill_n(line, n, backPixel);
        } else {
            const int k = int(count);
            editor->GetRowData(s, k, bytes.data(), fore.data(), back.data(), 0);
            const bool rowPlain = !overlaid(s, s + k);
            for (int j = 0; j < k; ++j) {
                const uint8_t v = bytes[size_t(j)];
                // The table is used only in a plain row and only for a byte with neither colour of
                // its own. Such a byte's colour depends on its value alone.
                if (rowPlain && fore[size_t(j)] == -1 && back[size_t(j)] == -1) {
                    if (!known[v]) {
                        plain[v] = 0xFF000000u | HexByteColor(tints, v, s + j, -1, -1);
                        known[v] = true;
                    }
                    line[j] = plain[v];
                } else {
                    line[j] = 0xFF000000u | HexByteColor(tints, v, s + j, fore[size_t(j)],
                                                         back[size_t(j)]);
                }
            }
            std::fill(line + k, line + n, backPixel);
        }
        rowRepaintFlags[i] = 0;
        ++renderedRows;
    }
    const int last = std::min(end, image->height());
    // The source is n pixels wide and one pixel per row. drawImage scales it to zoom by zoom
    // squares.
    if (last > first)
        p.drawImage(QRect(0, zoom * first, zoom * n, zoom * (last - first)), *image,
                    QRect(0, first, n, last - first));
    const QColor backQ = QColor::fromRgb(backPixel);
    // Rows past the flag array, and the strip right of the byte columns, get the background.
    if (rowRepaintCount < end)
        p.fillRect(QRect(QPoint(0, (end - 1) * rowHeight), QPoint(width() - 1, height() - 1)),
                   backQ);
    if (width() > zoom * n)
        p.fillRect(QRect(zoom * n, zoom * first, width() - zoom * n, zoom * (end - first)), backQ);
    // The box is drawn last so it lies over the rows.
    DrawBox(p);
}

void RMiniMap::PaintTextRows(QPainter &p, int first, int end)
{
    if (!lineIndex)
        return;
    const int w = width();
    const int h = std::max(editor->rowHeight, 1);
    // The pixmap is one view row tall, and wide enough that shrinking it to the map row height
    // fills the map width. For example, a width of 120, a view row of 18 and a map row of 3 give
    // pw = 720. At height 3 times the ratio, that comes out 120 times the ratio wide.
    const int pw = w * h / std::max(rowHeight, 1);
    QPixmap row(std::max(int(pw * pixelRatio), 1), std::max(int(h * pixelRatio), 1));
    row.setDevicePixelRatio(pixelRatio);
    QPainter rp(&row);
    rp.setFont(editor->font());
    const Rint64 start = NowMs();
    BuildRowMap();
    EnsureImage();
    const int targetHeight = std::max(int(zoom * pixelRatio), 1);
    for (int i = first; i < end && i < rowRepaintCount; ++i) {
        if (!rowRepaintFlags[i])
            continue;
        Rint64 line = 0;
        int wrap = 0;
        GetRowLine(i, &line, &wrap);
        if (NowMs() - start >= kMapRenderBudgetMs) {
            StartRefreshTimer();
            break;
        }
        if (line >= 0 && line < lineIndex->GetLineCount()) {
            // The view paints its own row into the pixmap. Rows past the last line get the
            // background instead.
            editor->PaintRow(rp, line, wrap, QRect(QPoint(0, 0), QPoint(pw - 1, h - 1)), true, 0);
        } else {
            rp.fillRect(QRect(0, 0, pw, h), QColor::fromRgb(QtColor(backColor)));
        }
        const QImage scaled =
            row.toImage().scaledToHeight(targetHeight, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB32);
        const int y = i * imageRowsPerRow;
        // A shrunk row that would run past the image bottom is not copied, but its flag is still
        // cleared.
        if (y + scaled.height() <= image->height()) {
            const int cw = std::min(scaled.width(), image->width());
            for (int k = 0; k < scaled.height(); ++k)
                std::memcpy(image->scanLine(y + k), scaled.constScanLine(k), size_t(cw) * 4);
        }
        rowRepaintFlags[i] = 0;
        ++renderedRows;
    }
    rp.end();
    // The source rectangle is in device pixels, because the text image was allocated at
    // pixelRatio.
    p.drawImage(QRect(0, rowHeight * first, w, rowHeight * (end - first)), *image,
                QRect(0, int(pixelRatio * rowHeight * first), int(pixelRatio * w),
                      int(pixelRatio * rowHeight * (end - first))));
    if (rowRepaintCount < end)
        p.fillRect(QRect(QPoint(0, (end - 1) * rowHeight), QPoint(width() - 1, height() - 1)),
                   QColor::fromRgb(QtColor(backColor)));
    DrawBox(p);
}
