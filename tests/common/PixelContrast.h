#pragma once
// How far the text or symbols of an area of a grabbed image stand out: the
// strongest pixel against the area's most common colour, what they stand on.
#include "base/streams/RColor.h"
#include "base/streams/RColorContrast.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <algorithm>

inline QColor AreaBackground(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> seen;
    QRgb best = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (++seen[image.pixel(x, y)] > seen.value(best))
                best = image.pixel(x, y);
    return QColor(best);
}

inline double AreaTextContrast(const QImage &image, const QRect &area)
{
    const auto back = ColorFromQColor(AreaBackground(image, area));
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, ContrastRatio(ColorFromQColor(QColor(image.pixel(x, y))), back));
    return best;
}
