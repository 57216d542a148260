/*
 * Draws the window title across the whole title bar. Each paint calls computeTitleLayout, which
 * reads the geometry of the title bar's visible children. It finds the free stretch between the
 * left group (icon column, native-button spacer, left container) and the right group (right
 * container, caption buttons), elides the text to fit that stretch and places it by the stored
 * alignment. The same pass moves the bar's icon widget, and when the icon sits beside the title it
 * may also hide it. The setters only store a value and schedule a repaint.
 */
#include "frameless/TitleWidget.h"

#include "frameless/CaptionButton.h"
#include "frameless/QGoodCentralWidget.h"
#include "frameless/QGoodWindow.h"
#include "frameless/TitleBar.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTextOption>

TitleWidget::TitleWidget(TitleBar *titleBar, QWidget *parent)
    : QWidget(parent), m_titleBar(titleBar)
{
    // Lies over the whole bar: clicks belong to the widgets below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QFont TitleWidget::titleFont() const
{
    QFont font = QApplication::font();
    // A fixed 12-pixel size on the application font. Painting and measuring both use it, so the
    // elided text matches what is drawn.
    font.setPixelSize(12);
    return font;
}

void TitleWidget::setText(const QString &text)
{
    m_text = text;
    update();
}

void TitleWidget::setActive(bool active)
{
    m_active = active;
    update();
}

void TitleWidget::setTitleAlignment(Qt::Alignment alignment)
{
    // Only the three plain values are kept. Any combination such as AlignLeft | AlignVCenter, or
    // any other flag, falls back to left.
    if (alignment == Qt::AlignLeft || alignment == Qt::AlignRight || alignment == Qt::AlignCenter)
        m_alignment = alignment;
    else
        m_alignment = Qt::AlignLeft;
    update();
}

void TitleWidget::setTitleColor(const QColor &activeColor, const QColor &inactiveColor)
{
    m_activeColor = activeColor;
    m_inactiveColor = inactiveColor;
    update();
}

int TitleWidget::leftPos()
{
    // Runs the full layout, so calling it also repositions the icon widget.
    return computeTitleLayout().rect.left();
}

TitleWidget::Layout TitleWidget::computeTitleLayout()
{
    Layout out;
    TitleBar *bar = m_titleBar;
    // Without a title bar the layout keeps an empty rectangle and no text.
    if (!bar)
        return out;
    const int W = width(), H = height(), s = bar->layoutSpacing();
    const int iw = bar->ownerWindow() ? bar->ownerWindow()->iconWidth() : 0;
    // Hidden or absent widgets yield a null rectangle, which QRect::united ignores, so they take
    // no part in the bounds.
    auto visibleGeometry = [](const QWidget *w) {
        return w && w->isVisibleTo(w->parentWidget()) ? w->geometry() : QRect();
    };

    // Lr ends as the rightmost column reached by the icon column at x = iw, the native-button
    // spacer or the left container, whichever reaches furthest.
    QRect leftBound(QPoint(iw, 0), QPoint(iw, H - 1));
    leftBound = leftBound.united(visibleGeometry(bar->nativeButtonSpacer()));
    leftBound = leftBound.united(visibleGeometry(bar->leftContainer()));
    const int Lr = leftBound.right();

    QRect rightBound = visibleGeometry(bar->rightContainer());
    const QRect buttons = visibleGeometry(bar->captionButtonContainer());
    // With no visible caption buttons, the right bound falls back to the column just past the
    // widget's width.
    rightBound = rightBound.united(buttons.isNull() ? QRect(QPoint(W, 0), QPoint(W, H - 1)) : buttons);
    const int Rl = rightBound.left();

    const QRect center = visibleGeometry(bar->centerContainer());
    const bool centerShown = !center.isNull();
    const int cLeft = centerShown ? center.left() : 0, cRight = centerShown ? center.right() : -1;

    // A centre widget occupies the middle, so a centred title is laid out as left-aligned instead.
    const Qt::Alignment e =
        centerShown && m_alignment == Qt::AlignCenter ? Qt::Alignment(Qt::AlignLeft) : m_alignment;
    // Example: Lr = 40 and Rl = 700 give 660 pixels. With a centre widget from 300 to 400, a left
    // title gets 300 - 40 = 260 and a right title gets 700 - 400 = 300.
    int available = Rl - Lr;
    if (centerShown)
        available = e == Qt::AlignRight ? Rl - cRight : cLeft - Lr;

    const int visibility = bar->iconVisibility();
    IconWidget *icon = bar->iconWidget();
    int k = 0;
    // At the left, the icon is pinned to x = 0 and reserves no room in the text. Beside the title,
    // it is centred vertically one pixel up, and its width k is kept free ahead of the text.
    if (icon && visibility == QGoodCentralWidget::IconAtLeft) {
        icon->move(0, icon->y());
    } else if (icon && visibility == QGoodCentralWidget::IconBesideTitle) {
        icon->move(icon->x(), (H - icon->height()) / 2 - 1);
        k = icon->width();
    }

    const QFontMetrics metrics(titleFont());
    // The spacing and the icon width are taken off the stretch before eliding.
    out.text = metrics.elidedText(m_text, Qt::ElideRight, available - s - k);
    const QSize textSize = metrics.size(0, out.text);
    const int tw = textSize.width(), th = textSize.height();
    const int top = (H - th) / 2, bottom = top + th - 1;
    int left, right;
    const bool beside = icon && visibility == QGoodCentralWidget::IconBesideTitle;
    if (e == Qt::AlignRight) {
        right = Rl;
        left = Rl - tw - s;
        if (beside)
            icon->move(qMax(left - icon->width(), cRight), icon->y());
    } else if (e == Qt::AlignCenter) {
        // Centred on the whole bar, not on the free stretch. Example: W = 800 and tw = 100 give c
        // = 350. That position is used only if it clears the left group plus the icon and the text
        // was not elided. If its right edge would pass Rl, it is pulled left.
        const int c = (W - tw) / 2;
        if (c >= Lr + k && out.text == m_text) {
            left = c;
            right = c + tw - 1 + s;
            if (right > Rl) {
                right = Rl;
                left = Rl - (tw - 1 + s);
            }
        } else {
            left = Lr + k;
            right = left + tw - 1 + s;
        }
        if (beside)
            icon->move(qMax(left - icon->width(), Lr), icon->y());
    } else {
        left = Lr + k;
        right = Lr + k + tw;
        if (beside)
            icon->move(Lr, icon->y());
    }
    if (beside) {
        // The icon beside the title is shown and enabled only when the free stretch is at least as
        // wide as the icon.
        const bool room = available >= icon->width();
        icon->setVisible(room);
        icon->setEnabled(room);
    }
    out.rect = QRect(QPoint(left, top), QPoint(right, bottom));
    return out;
}

void TitleWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(titleFont());
    painter.setPen(m_active ? m_activeColor : m_inactiveColor);
    const Layout layout = computeTitleLayout();
    const QRect &r = layout.rect;
    // The layout rectangle is inclusive, hence the + 1 on width and height.
    painter.drawText(QRectF(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1),
                     layout.text, QTextOption());
}
