/*
 * Turns the program's 0x00BBGGRR colour values into Qt pens and brushes, and draws boxes, arrows,
 * a double arrow and a close cross with them. DrawBox reads its edge colours from two file statics
 * that SetBoxShadowColors fills, so that call must come first. The shapes are built as painter
 * paths around the rectangle's centre and placed with a transform. DrawArrow saves and restores
 * the painter, while DrawDoubleArrow and DrawCloseCross leave the pen and brush changed and reset
 * the transform to identity.
 */
#include "ui/RPaintHelpers.h"

#include "base/streams/RColor.h"

#include <QPainter>
#include <QPainterPath>

// Edge colours for DrawBox, 0 until SetBoxShadowColors runs.
static int32_t sBoxShadow1 = 0;
static int32_t sBoxShadow2 = 0;

// The plain colour value as a QColor, without resolving palette codes.
static QColor PlainBgrColor(int32_t v)
{
    // The low byte is red: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

void SetPenColor(QPainter &painter, int32_t color)
{
    painter.setPen(QPen(PlainBgrColor(ResolvePaletteColor(color)), 1, Qt::SolidLine));
}

void SetBrushColor(QPainter &painter, int32_t color)
{
    painter.setBrush(QBrush(PlainBgrColor(ResolvePaletteColor(color)), Qt::SolidPattern));
}

void SetBoxShadowColors(int32_t color)
{
    sBoxShadow1 = ScaleColor(color, 0.75f);
    sBoxShadow2 = ScaleColor(color, 0.9f);
}

void DrawBox(QPainter &painter, int left, int top, int right, int bottom, int32_t fill, int32_t pen,
             bool edges)
{
    SetPenColor(painter, pen);
    if (fill == -1)
        painter.setBrush(Qt::NoBrush);
    else
        SetBrushColor(painter, fill);
    painter.drawRect(QRect(QPoint(left, top), QPoint(right - 2, bottom - 2)));
    if (!edges)
        return;
    // Each shadow line sits one pixel further down or right than the one before, first in the 0.75
    // shade and then in the 0.9 one.
    SetPenColor(painter, sBoxShadow1);
    painter.drawLine(right, top + 1, right, bottom + 1);
    painter.drawLine(left + 1, bottom, right + 1, bottom);
    SetPenColor(painter, sBoxShadow2);
    painter.drawLine(right + 1, top + 2, right + 1, bottom + 1);
    painter.drawLine(left + 2, bottom + 1, right + 1, bottom + 1);
}

void FillBox(QPainter &painter, int left, int top, int right, int bottom, int32_t color)
{
    // QRect's corner points are inclusive, so left 0 and right 10 fill 10 pixels.
    painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), PlainBgrColor(color));
}

void DrawArrow(QPainter &painter, int kind, const QRect &rect, int32_t color, bool bar, int s,
               int l, bool solid)
{
    painter.save();
    QTransform t;
    // The centre of the rect, nudged one pixel right for the plain arrow or one pixel down for the
    // barred one.
    t.translate((rect.left() + rect.right()) / 2 + (bar ? 0 : 1),
                (rect.top() + rect.bottom()) / 2 + (bar ? 1 : 0));
    double c = 1, w = 1;
    // Kind 20 keeps the left-pointing shape, 21 turns it round, 22 turns it a quarter one way and
    // every other kind a quarter the other way; c and w shift the outline's upper and lower arms
    // for the turned forms.
    if (kind == 20) {
    } else if (kind == 21) {
        t.rotate(180);
    } else if (kind == 22) {
        t.translate(-1, 1);
        t.rotate(90);
        c = 0.5;
        w = 0;
    } else {
        t.translate(-1, 1);
        t.rotate(-90);
        c = 0;
        w = 0.5;
    }
    QList<QPainterPath> paths;
    if (solid) {
        if (s != 0)
            t.translate(-s, 0);
        painter.setRenderHint(QPainter::Antialiasing, true);
        QPainterPath p;
        // A triangle with its tip on the left: for s 0 the tip is at (-4, 0), since (-5)/2
        // truncates to -2, and the base is at x 3 from y -5 to 5.
        p.moveTo(s + 3, -5 - s);
        p.lineTo((-5 - s) / 2 - 2, 0);
        p.lineTo(s + 3, s + 5);
        p.lineTo(s + 3, -5 - s);
        paths << p;
    } else {
        // Two quadrilaterals meeting at (-3, 0) form an open chevron; l lengthens both arms to the
        // right.
        QPainterPath upper;
        upper.moveTo(3 + c + s + l, -4 - c - s);
        upper.lineTo(c + 1 + s, -4 - c - s);
        upper.lineTo(-3, 0);
        upper.lineTo(l - 1, 0);
        upper.closeSubpath();
        QPainterPath lower;
        lower.moveTo(-3, 0);
        lower.lineTo(w + 1 + s, w + 4 + s);
        lower.lineTo(w + 3 + s + l, w + 4 + s);
        lower.lineTo(l - 1, 0);
        lower.closeSubpath();
        paths << upper << lower;
    }
    painter.setTransform(t);
    painter.setPen(Qt::NoPen);
    const QBrush brush(PlainBgrColor(ResolvePaletteColor(color)), Qt::SolidPattern);
    painter.setBrush(brush);
    for (const QPainterPath &p : paths)
        painter.fillPath(p, brush);
    if (bar)
        painter.fillRect(QRect(QPoint(5, -4), QPoint(5, 4)), brush);
    painter.restore();
}

void DrawDoubleArrow(QPainter &painter, const QRect &rect, int32_t color, int s)
{
    QTransform t;
    t.translate((rect.left() + rect.right()) / 2 + 1, (rect.top() + rect.bottom()) / 2);
    QPainterPath p;
    // A slanted band; for s 2 its corners are (-2, -2), (-2, 0), (3, 5) and (3, 3).
    p.moveTo(-s, -s);
    p.lineTo(-s, 2 - s);
    p.lineTo(s + 1, s + 3);
    p.lineTo(s + 1, s + 1);
    p.closeSubpath();
    t.rotate(90);
    painter.setTransform(t);
    painter.setPen(Qt::NoPen);
    const QBrush brush(PlainBgrColor(ResolvePaletteColor(color)), Qt::SolidPattern);
    painter.setBrush(brush);
    painter.fillPath(p, brush);
    // Mirrored and shifted by one pixel, the same band draws the other half.
    t.scale(-1, 1);
    t.translate(-1, 0);
    painter.setTransform(t);
    painter.fillPath(p, brush);
    painter.setTransform(QTransform());
}

void DrawCloseCross(QPainter &painter, const QRect &rect, const QColor &color, int size)
{
    // Centred on a pixel's middle, so the crossing pixel is fully covered.
    const double cx = (rect.left() + rect.right()) / 2 + 1 + 0.5;
    const double cy = (rect.top() + rect.bottom()) / 2 + 0.5;
    const double a = size + 1, w = 1.25;
    QPainterPath band;
    band.moveTo(-a, -a + w);
    band.lineTo(-a + w, -a);
    band.lineTo(a, a - w);
    band.lineTo(a - w, a);
    band.closeSubpath();
    QTransform t;
    t.translate(cx, cy);
    painter.setTransform(t);
    painter.setPen(Qt::NoPen);
    const QBrush brush(color, Qt::SolidPattern);
    painter.fillPath(band, brush);
    t.scale(-1, 1);
    painter.setTransform(t);
    painter.fillPath(band, brush);
    painter.setTransform(QTransform());
}
