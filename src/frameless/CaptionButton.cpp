/*
 * Draws the caption buttons of a frameless title bar and a window icon that turns grey when
 * inactive. CaptionButton keeps hover and pressed flags, which setState drives from mouse and
 * hover event types; it fills its background from those flags and then draws its glyph, using
 * one-pixel bars or, for Close, two clipped diagonal lines. Colours come either from a palette
 * array passed to setIconMode or from built-in light and dark sets chosen by the icon mode.
 * IconWidget makes a grey copy of its pixmap whenever one is set and paints either pixmap at 16 by
 * 16.
 */
#include "frameless/CaptionButton.h"

#include <QEvent>
#include <QImage>
#include <QPainter>

CaptionButton::CaptionButton(int type, QWidget *parent) : QWidget(parent), m_type(type)
{
    // Starts hidden, with built-in colours until a palette is given.
    hide();
    applyColors(nullptr);
}

void CaptionButton::applyColors(const QColor *colors)
{
    const bool close = m_type == Close;
    m_normalColor = QColor::fromString(QStringLiteral("transparent"));
    // From a palette, entry 2 is the glyph and entry 5 (Close) or 4 (others) the hover colour; the
    // pressed colours stay fixed.
    if (colors) {
        m_glyphColor = colors[2];
        m_hoverColor = close ? colors[5] : colors[4];
        m_pressedColor = QColor::fromString(close ? QStringLiteral("#F1707A") : QStringLiteral("#CACACB"));
        return;
    }
    // Dark glyphs on a light bar, light ones on a dark bar.
    m_glyphColor = m_iconDark ? QColor(Qt::black) : QColor(Qt::white);
    if (close) {
        m_hoverColor = QColor::fromString(QStringLiteral("#b61523"));
        m_pressedColor = QColor::fromString(QStringLiteral("#F1707A"));
    } else {
        m_hoverColor = QColor::fromString(m_iconDark ? QStringLiteral("#E5E5E5") : QStringLiteral("#505050"));
        m_pressedColor = QColor::fromString(m_iconDark ? QStringLiteral("#CACACB") : QStringLiteral("#3F3F3F"));
    }
}

void CaptionButton::setIconMode(bool iconDark, const QColor *colors)
{
    m_iconDark = iconDark;
    applyColors(colors);
    update();
}

void CaptionButton::setActive(bool active)
{
    m_active = active;
    update();
}

void CaptionButton::setState(int state)
{
    // A press sets hover too so the pressed colour shows, and a release clears both; other event
    // types return without a repaint.
    switch (state) {
    case QEvent::MouseButtonPress:
        m_pressed = true;
        m_hover = true;
        break;
    case QEvent::MouseButtonRelease:
        m_pressed = false;
        m_hover = false;
        break;
    case QEvent::HoverEnter:
        m_hover = true;
        break;
    case QEvent::HoverLeave:
        m_hover = false;
        break;
    default:
        return;
    }
    update();
}

void CaptionButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    QColor background = m_normalColor;
    // The pressed colour shows only while the button is also hovered.
    if (m_hover)
        background = m_pressed ? m_pressedColor : m_hoverColor;
    painter.fillRect(rect(), background);
    // Types after Close get only the background fill.
    if (m_type > Close)
        return;

    // Centre pixel, rounded down for even sizes: a 46-pixel-wide button gives cx 22.
    const int cx = (width() - 1) / 2, cy = (height() - 1) / 2;
    // A one-pixel bar between two points, both included.
    auto bar = [&](int x1, int y1, int x2, int y2) {
        painter.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), m_glyphColor);
    };
    switch (m_type) {
    case Minimize:
        bar(cx - 4, cy, cx + 5, cy);
        break;
    case Restore:
        painter.setRenderHint(QPainter::Antialiasing);
        bar(cx - 5, cy - 3, cx + 2, cy - 3);
        bar(cx - 5, cy + 4, cx + 2, cy + 4);
        bar(cx - 5, cy - 2, cx - 5, cy + 3);
        bar(cx + 2, cy - 2, cx + 2, cy + 3);
        bar(cx - 3, cy - 5, cx + 4, cy - 5);
        bar(cx + 4, cy - 4, cx + 4, cy + 2);
        break;
    case Maximize:
        painter.setRenderHint(QPainter::Antialiasing);
        bar(cx - 5, cy - 5, cx + 4, cy - 5);
        bar(cx - 5, cy + 4, cx + 4, cy + 4);
        bar(cx - 5, cy - 4, cx - 5, cy + 3);
        bar(cx + 4, cy - 4, cx + 4, cy + 3);
        break;
    case Close: {
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(m_glyphColor, 1.15, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        painter.setBrush(m_glyphColor);
        // The clip trims the square caps of the 1.15-pixel lines to a 10-by-10 box, the same span
        // as the Maximize square.
        painter.setClipRect(QRect(QPoint(cx - 5, cy - 5), QPoint(cx + 4, cy + 4)));
        painter.drawLine(QPointF(cx - 5, cy - 5), QPointF(cx + 5, cy + 5));
        painter.drawLine(QPointF(cx - 5, cy + 5), QPointF(cx + 5, cy - 5));
        break;
    }
    default:
        break;
    }
}

IconWidget::IconWidget(QWidget *parent) : QWidget(parent) {}

void IconWidget::setPixmap(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            // Weights 11, 16 and 5 sum to 32 and alpha is kept, so pure red (255) gives grey 87.
            const int gray = (11 * qRed(p) + 16 * qGreen(p) + 5 * qBlue(p)) / 32;
            line[x] = qRgba(gray, gray, gray, qAlpha(p));
        }
    }
    m_grayPixmap = QPixmap::fromImage(image);
    update();
}

void IconWidget::setActive(bool active)
{
    m_active = active;
    update();
}

void IconWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    if (isHidden())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Centres a 16-pixel square, and the pixmap is scaled into it whatever its size.
    const QRect target((width() - 16) / 2, (height() - 16) / 2, 16, 16);
    painter.drawPixmap(target, m_active ? m_pixmap : m_grayPixmap);
}
