// The editor view's state: construction, destruction, owned buffers and the
// small operations the other parts share.
#include "editor/REditOrvo.h"

#include "base/containers/RList.h"
#include "base/containers/RListUInt64.h"
#include "base/containers/RRangeList.h"
#include "document/RLineIndex.h"
#include "editor/REditMeasure.h"

#include <QPixmap>
#include <QResizeEvent>
#include <algorithm>
#include <cstring>

namespace {
// Entries of displaySymbols, matching the ten-element array that SetDisplaySymbols takes.
constexpr int kDisplaySymbolCount = 10;
}

const char *REditOrvo::DefaultFontFamily()
{
    return "DejaVu Sans Mono";
}

REditOrvo::REditOrvo(QWidget *parent) : REditBase(parent)
{
    elapsedTimer.invalidate();
    setFont(QFont(QString::fromLatin1(DefaultFontFamily()), 10, QFont::Normal, false));
    // The measure is created after setFont, so it starts from the widget's font.
    m_measure = std::make_unique<REditMeasure>();
    m_measure->SetFont(font());
    REditDecoder::ResetState(&m_decodeState);

    addressAreaWidth = 90;
    contentWidth = 650;
    // The row height is the font height plus the extra spacing, at least 1, so dividing the widget
    // height by it is always defined.
    rowHeight = std::max(1, m_measure->Height() + lineSpacingExtra);
    visibleRows = height() / rowHeight;

    AllocTextBuffers(textBufferCapacity);
    AllocRowBuffers();
    autoHighlightRanges = new RRangeList;
    structMemberBounds = new RListUInt64;
    printFont = new QFont;
    displaySymbols = new char32_t[kDisplaySymbolCount]();
    horizontalMaximum = ComputeHorizontalMaximum();

    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_InputMethodEnabled);
    setMouseTracking(true);
    setFocusPolicy(Qt::WheelFocus);
    setCursor(Qt::IBeamCursor);
    elapsedTimer.start();

    connect(this, &REditOrvo::OnInvalidateRangeLocal, this, &REditOrvo::On_InvalidateRangeLocal);
    // A view that never receives settings still shows a laid-out hex row.
    UpdateFontMetrics();
}

REditOrvo::~REditOrvo()
{
    // The highlight job is taken off its thread before anything it might read is freed.
    RemoveHighlightJob();
    ReleaseMovingRanges();
    if (lineIndex) {
        // The measurer is changed under the index's own lock.
        std::lock_guard<std::recursive_mutex> lock(lineIndex->Mutex());
        // Only take ourselves off; another view may measure for it now.
        if (lineIndex->GetMeasurer() == this)
            lineIndex->SetMeasurer(nullptr);
    }
    if (autoHighlightRanges)
        autoHighlightRanges->Clear();
    FreeTextBuffers();
    FreeRowBuffers();
    delete[] displaySymbols;
    delete printFont;
    FreeRowMap();
    delete caretBackground;
    FreeShapingCache();
    delete matchBraceRanges;
    delete imeBytes;
    delete imeOverwritten;
    delete structMemberBounds;
    delete autoHighlightRanges;
    delete[] rowRepaintFlags;
    rowRepaintFlags = nullptr;
    delete[] m_privateGlyphs;
    // A null list drops the copied highlight rules.
    SetHighlightRules(nullptr);
    caretTimer.stop();
    dragScrollTimer.stop();
    panTimer.stop();
    hoverTimer.stop();
    animationTimer.stop();
}

// Characters one byte takes in each area format (format 3 gives 8); an unknown format gives 0.
int REditOrvo::GetDigitsPerByte(int format)
{
    switch (format) {
    case 0:
        return 2;
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 8;
    case 4:
        return 3;
    default:
        return 0;
    }
}

void REditOrvo::FreeRowBuffers()
{
    delete[] rowBytes;
    delete[] rowUnreadable;
    delete[] rowForeColors;
    delete[] rowBackColors;
    delete[] leftCellX;
    delete[] rightCellX;
    rowBytes = nullptr;
    rowUnreadable = nullptr;
    rowHasUnreadable = false;
    rowForeColors = rowBackColors = nullptr;
    leftCellX = rightCellX = nullptr;
}

void REditOrvo::AllocRowBuffers()
{
    // The old arrays are freed first. The cell x arrays hold one entry more than the bytes, and
    // every array starts zeroed.
    FreeRowBuffers();
    const int n = rowBufferCapacity;
    rowBytes = new uint8_t[size_t(n)]();
    rowUnreadable = new uint8_t[size_t(n)]();
    rowForeColors = new int32_t[size_t(n)]();
    rowBackColors = new int32_t[size_t(n)]();
    leftCellX = new double[size_t(n) + 1]();
    rightCellX = new double[size_t(n) + 1]();
}

void REditOrvo::FreeTextBuffers()
{
    delete[] textBuffer;
    delete[] unicodeBuffer;
    delete[] charIndexBuffer;
    textBuffer = nullptr;
    unicodeBuffer = nullptr;
    charIndexBuffer = nullptr;
}

void REditOrvo::AllocTextBuffers(int capacity)
{
    FreeTextBuffers();
    textBufferCapacity = capacity;
    // Each text buffer has one spare zeroed element past the capacity.
    textBuffer = new char[size_t(capacity) + 1]();
    unicodeBuffer = new char16_t[size_t(capacity) + 1]();
    charIndexBuffer = new int32_t[size_t(capacity) + 1]();
}

void REditOrvo::EnsureRowBuffers(int count)
{
    if (count > rowBufferCapacity) {
        // The cell positions are laid out again by the caller's layout pass;
        // keep the current ones meanwhile.
        const int old = rowBufferCapacity;
        double *left = leftCellX;
        double *right = rightCellX;
        leftCellX = rightCellX = nullptr;
        rowBufferCapacity = count;
        AllocRowBuffers();
        std::memcpy(leftCellX, left, sizeof(double) * (size_t(old) + 1));
        std::memcpy(rightCellX, right, sizeof(double) * (size_t(old) + 1));
        delete[] left;
        delete[] right;
    }
    if (count > textBufferCapacity)
        AllocTextBuffers(count);
}

void REditOrvo::GrowForBytesPerLine(int n)
{
    // Text needs up to ten units per byte of a row: 32 bytes per line need a capacity of 320.
    if (textBufferCapacity < 10 * n)
        AllocTextBuffers(10 * n);
    EnsureRowBuffers(n);
}

Rint64 REditOrvo::GetLineCount()
{
    if (textMode && lineIndex)
        return lineIndex->GetLineCount();
    return hexRowCount;
}

Rint64 REditOrvo::ClampCaret()
{
    // A negative caret goes to 0, and one at or past fileSize goes to fileSize. A caret already at
    // fileSize also gets digit 0 and a reset anchor.
    if (caretPos < 0 || caretPos >= fileSize) {
        caretPos = caretPos < 0 ? 0 : fileSize;
        caretDigit = 0;
        ResetSelectionAnchor();
    }
    return caretPos;
}

void REditOrvo::ResetSelectionAnchor()
{
    // The anchor is the caret when nothing is selected, otherwise the selection's start.
    selectionAnchor = selectionLength == 0 ? caretPos : selectionStart;
}

void REditOrvo::GetScrollTarget(Rint64 *line, int *wrapRow, int *pixelOffset) const
{
    // During an animated scroll the target is where the animation ends, not the current top row.
    if (smoothScrollActive) {
        *line = smoothScrollLine;
        *wrapRow = smoothScrollWrapRow;
        *pixelOffset = smoothScrollPixelOffset;
    } else {
        *line = topLine;
        *wrapRow = topWrapRow;
        *pixelOffset = topPixelOffset;
    }
}

void REditOrvo::EmitLayoutScroll()
{
    // The flag is raised only while OnScroll is emitted, so receivers can tell a scroll caused by
    // layout.
    layoutScrollNotify = 1;
    emit OnScroll();
    layoutScrollNotify = 0;
}

void REditOrvo::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Metrics come first because the geometry and the address width are computed from them.
    UpdateFontMetrics();
    UpdateGeometry();
    UpdateAddressWidth();
}

void REditOrvo::InstallMeasurer()
{
    if (!lineIndex)
        return;
    std::lock_guard<std::recursive_mutex> lock(lineIndex->Mutex());
    lineIndex->SetMeasurer(this);
}

void REditOrvo::LineIndexChanged(RLineIndex *previous)
{
    if (previous) {
        std::lock_guard<std::recursive_mutex> lock(previous->Mutex());
        // The old index's measurer is cleared only if it is this view. The widest line is reset
        // because its width belonged to the old index's lines.
        if (previous->GetMeasurer() == this)
            previous->SetMeasurer(nullptr);
    }
    InstallMeasurer();
    widestLineWidth = 0;
    emit OnLineIndexChanged();
}
