#pragma once
// Painting with the program's colour values (0x00BBGGRR, palette codes -2 to
// -5 resolved where said). The painter's state is changed, not restored,
// unless said.
#include <cstdint>

class QColor;
class QPainter;
class QRect;

void SetPenColor(QPainter &painter, int32_t color);
void SetBrushColor(QPainter &painter, int32_t color);
// The two shadow colours of DrawBox: the colour scaled by 0.75 and by 0.9.
void SetBoxShadowColors(int32_t color);
// A rectangle from (left, top) to (right - 2, bottom - 2), fill -1 for none;
// with edges, a two-pixel shadow on the right and bottom.
void DrawBox(QPainter &painter, int left, int top, int right, int bottom, int32_t fill, int32_t pen,
             bool edges);
// Fills (left, top) to (right - 1, bottom - 1); palette codes not resolved.
void FillBox(QPainter &painter, int left, int top, int right, int bottom, int32_t color);
// Arrow kinds are the style's arrow primitives: 19 down, 20 left, 21 right,
// 22 up; bar selects the alternate form (an arrow with a bar). Restores the
// painter.
void DrawArrow(QPainter &painter, int kind, const QRect &rect, int32_t color, bool bar, int size,
               int length, bool solid);
void DrawDoubleArrow(QPainter &painter, const QRect &rect, int32_t color, int size);
// A filled X of two mirrored diagonal bands, centred at ((left + right) / 2
// + 1, (top + bottom) / 2), each arm reaching size + 1 pixels from the
// centre. No pen; the painter's transform is reset afterwards.
void DrawCloseCross(QPainter &painter, const QRect &rect, const QColor &color, int size);
