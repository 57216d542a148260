#pragma once
// The overview of a document beside an editor view or in the Visualize
// panel. In hex mode every byte is a zoom x zoom square and a map row holds
// bytesPerLine bytes of its own; in text mode every map row is one row of
// the view, drawn by the view and shrunk to zoom pixels. A translucent box
// shows the part the view shows; pressing, holding and dragging on the map
// scroll the view.
//
// Rendering is incremental and time-boxed: the map keeps an image of its
// visible rows, renders only rows flagged stale, stops after 6 ms and
// finishes from a 10 ms timer. All maps share a small cache of images.
#include "editor/REditBase.h"

#include <functional>

class QImage;
class QPainter;
class QTimer;
class REditOrvo;
class RFileInterface;
class RScrollBarEdit;

class RMiniMap : public REditBase
{
    Q_OBJECT

public:
    explicit RMiniMap(QWidget *parent = nullptr);
    ~RMiniMap() override;

    // ---- model, colours and painting
    void SetEditor(REditOrvo *view);
    void ApplySettings(RFileInterface *settings, RLineIndex *index);
    void UpdateColors();
    void SetZoom(int pixels);
    void SetBytesPerLine(int bytes);
    void SetFileSize(Rint64 size);
    void SetStructRange(Rint64 start, Rint64 end);
    void InvalidateAll();
    void SetTextMode(int on) override;
    void EnsureImage();
    void TouchImageCache();
    void ReleaseImage();
    void StartRefreshTimer();
    // The colour (0xRRGGBB) a byte of the followed view is drawn with.
    uint32_t HexByteColor(uint8_t value, Rint64 address, int32_t fore, int32_t back) const;
    // The clock of the 6 ms budget; tests put their own in (null restores
    // the program clock).
    void SetClock(std::function<Rint64()> clock) { m_clock = std::move(clock); }

    // ---- viewport box, scrolling and mouse
    void UpdateViewport();
    void SetBoxRows(int first, int end);
    void SetTopRow(Rint64 line, int wrapRow);
    QRect GetBoxRect(int first, int end) const;
    void DrawBox(QPainter &p);

    int backColor = 0;
    int byteColor = 0x808080;
    int darkTheme = 0;
    int selectionColor = 0xFF0000;
    int selectionAlpha = 255;
    int boxColor = 0x6C5743;
    int boxAlpha = 4;
    int boxHoverColor = 0xFFFFFF;
    int boxHoverAlpha = 48;
    int lineColor = 0;
    int lineAlpha = 18;
    int structColor = 0;
    int structAlpha = 18;
    int zoom = 3;
    double pixelRatio = 1.0;
    int imageRowsPerRow = 0;
    REditOrvo *editor = nullptr;
    int hovering = 0;
    int dragging = 0;
    int pressY = 0;
    int currentY = 0;
    int boxDragging = 0;
    int boxFirstRow = -1;
    int boxEndRow = -1;
    int boxRowCount = 0;
    int boxFirstAtPress = 0;
    int brightness = 128;
    int contrast = 64;
    int colorMode = 0;
    int customStartColor = 0;
    int customEndColor = 0;
    QImage *image = nullptr;
    QTimer *refreshTimer = nullptr;
    QTimer *scrollTimer = nullptr;
    RScrollBarEdit *scrollBar = nullptr;
    int highlightStructs = 0;
    Rint64 structStart = -1;
    Rint64 structEnd = -1;
    RMiniMap *cacheNext = nullptr;
    RMiniMap *cachePrev = nullptr;

    // Rows rendered into the image since construction (for tests and
    // benchmarks).
    Rint64 renderedRows = 0;

public slots:
    void On_Timer_timeout();
    void On_ScrollTimer_timeout();
    void On_LineChanged(qlonglong oldLine, int oldWrapRow, qlonglong newLine, int newWrapRow);
    void On_WrapWidthChanged();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The colours of the settings and the theme in Qt's order, taken once
    // per paint.
    struct Tints
    {
        int32_t byte, selection, line, structure, start, end;
    };
    Tints MakeTints() const;
    uint32_t HexByteColor(const Tints &t, uint8_t value, Rint64 address, int32_t fore,
                          int32_t back) const;
    void ApplyGeometry();
    void MarkAllRows();
    void DropImage();
    void PaintHexRows(QPainter &p, int first, int end);
    void PaintTextRows(QPainter &p, int first, int end);
    void FillImageRows(int row, int count);
    void CopyImageRow(int from, int to);
    Rint64 NowMs() const;
    uint32_t QtColor(int color) const;

    std::function<Rint64()> m_clock;
};
