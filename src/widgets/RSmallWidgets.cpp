/*
 * Implements the small widgets; most add hover tracking, their own painting or a signal to a Qt
 * widget. They share three helpers that round a pointer position, keep a hover flag and read the
 * style's frame width. The two line edits put a tool button inside their right edge and use a
 * style sheet to pad the text away from it. The drag-and-drop combo box also filters its edit
 * field's events. GetFont gives the font a style name its family has before it opens the
 * non-native font dialog.
 */
#include "widgets/RSmallWidgets.h"

#include "widgets/RToolButton.h"
#include "widgets/RWidgetResources.h"

#include <QChildEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QUrl>
#include <cmath>
#include <cstdlib>

namespace {

QPoint RoundedPos(const QPointF &pos)
{
    // Pointer positions are fractional, and each coordinate rounds to the nearest integer, half
    // away from zero: 10.5 gives 11.
    return QPoint(int(std::lround(pos.x())), int(std::lround(pos.y())));
}

// Hover enter, move and leave set or clear the flag; true when it changed.
bool TrackHover(QEvent *event, int32_t &hovered)
{
    // Any other event type leaves the flag unchanged and returns false.
    int32_t now = hovered;
    if (event->type() == QEvent::HoverMove || event->type() == QEvent::HoverEnter)
        now = 1;
    else if (event->type() == QEvent::HoverLeave)
        now = 0;
    if (now == hovered)
        return false;
    hovered = now;
    return true;
}

int DefaultFrameWidth(const QWidget *widget)
{
    QStyleOptionFrame option;
    option.initFrom(widget);
    // The labels and line edits use this width to inset their buttons and text padding inside the
    // frame.
    return widget->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, widget);
}

} // namespace

// ---- RPaintBox

RPaintBox::RPaintBox(QWidget *parent) : QFrame(parent)
{
    // Hover events arrive only with WA_Hover set, and event() turns them into hover signals.
    setAttribute(Qt::WA_Hover, true);
}

void RPaintBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    emit paint(this, &painter);
}

bool RPaintBox::event(QEvent *event)
{
    if (event->type() == QEvent::HoverMove)
        emit hover(RoundedPos(static_cast<QHoverEvent *>(event)->position()));
    else if (event->type() == QEvent::HoverLeave)
        emit hover(QPoint(0, 0));
    return QWidget::event(event);
}

void RPaintBox::mousePressEvent(QMouseEvent *event)
{
    // Other buttons emit nothing and are not passed to the base.
    if (event->button() == Qt::LeftButton)
        emit mousePress(RoundedPos(event->position()));
}

// ---- RLabelElide

void RLabelElide::SetText(const QString &text)
{
    fullText = text;
    // The tool tip compares the shown text with fullText, so it is set after eliding.
    UpdateElided();
    UpdateToolTip();
}

bool RLabelElide::UpdateElided()
{
    if (width() < 0)
        return false;
    // ElideMiddle keeps both ends of the text around an ellipsis when it is wider than the label.
    const QString shown = fontMetrics().elidedText(fullText, Qt::ElideMiddle, width());
    if (shown != text())
        setText(shown);
    // True exactly when the width cut the text; an empty fullText is never cut.
    return shown != fullText;
}

void RLabelElide::UpdateToolTip()
{
    // The tool tip is empty whenever the whole text fits.
    setToolTip(text() != fullText ? fullText : QString());
}

void RLabelElide::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    // Each resize elides fullText again, so widening the label brings back text that was cut
    // before.
    UpdateElided();
    UpdateToolTip();
}

// ---- RLabelHover

RLabelHover::RLabelHover(QWidget *parent) : QLabel(parent)
{
    // The 20-pixel side margins keep the text away from the edges of the tinted fill.
    setContentsMargins(20, 2, 20, 2);
    setAttribute(Qt::WA_Hover, true);
}

void RLabelHover::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        QColor fill = palette().color(QPalette::WindowText);
        // A translucent window-text colour tints the background; hovering raises the alpha from 48
        // to 72.
        fill.setAlpha(hovered ? 72 : 48);
        painter.fillRect(rect(), fill);
    }
    QLabel::paintEvent(event);
}

bool RLabelHover::event(QEvent *event)
{
    if (TrackHover(event, hovered))
        update();
    // The label's own handling, mnemonics included, is skipped.
    return QWidget::event(event);
}

void RLabelHover::mouseReleaseEvent(QMouseEvent *)
{
    // Any button's release counts, and the pointer is not checked to be still on the label.
    emit clicked();
}

// ---- RLabelTitle

void RLabelTitle::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The size asked for does not follow the text (see sizeHint): every
    // retitle, such as each save, only repaints.
    update();
}

void RLabelTitle::setAlignment(Qt::Alignment alignment)
{
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

QSize RLabelTitle::sizeHint() const
{
    // The title takes the room its row leaves and elides to it, so its
    // length claims none.
    return QSize(0, fontMetrics().height());
}

QString RLabelTitle::ShownText() const
{
    // Elided to the full width whatever the alignment, so a centred text that is too wide fills
    // the label.
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, width());
}

int RLabelTitle::TextX() const
{
    if (alignment() != Qt::AlignCenter)
        return 0;
    // A text wider than the label starts at its left edge.
    return std::max(0, (width() - fontMetrics().horizontalAdvance(text())) / 2);
}

void RLabelTitle::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    // Centres the line box and puts the baseline at its top plus the ascent, raised 2 pixels.
    // Example: height 24, line height 16, ascent 13 give (24 - 16) / 2 + 13 - 2 = 15.
    const int baseline = (height() - metrics.height()) / 2 + metrics.ascent() - 2;
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(TextX(), baseline, ShownText());
}

// ---- RStartupLabel

RStartupLabel::RStartupLabel(QWidget *parent) : QLabel(parent)
{
    // The three background pixmaps are loaded from these resources by path in paintEvent.
    InitWidgetResources();
    setMinimumHeight(24);
}

void RStartupLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width(), h = height();
    painter.drawPixmap(QRect(0, 0, 11, h), QPixmap(QStringLiteral(":/Icons/resources/LabelLeft.png")));
    // The middle tile runs from x = 10 to w - 11, so it overlaps each end cap by that cap's inner
    // pixel.
    painter.drawTiledPixmap(QRect(10, 0, w - 20, h), QPixmap(QStringLiteral(":/Icons/resources/LabelMid.png")));
    painter.drawPixmap(QRect(w - 11, 0, 12, h), QPixmap(QStringLiteral(":/Icons/resources/LabelRight.png")));
    const QPen saved = painter.pen();
    painter.setPen(palette().color(QPalette::WindowText));
    // The text starts 13 pixels in, past the left cap.
    painter.drawText(QRect(13, 0, w - 13, h), Qt::AlignLeft | Qt::AlignVCenter, text());
    painter.setPen(saved);
}

// ---- RLineEditPopup

RLineEditPopup::RLineEditPopup(QWidget *parent) : QLineEdit(parent)
{
    const int fw = DefaultFrameWidth(this);
    // The button is square: as wide as the hinted height inside the top and bottom frame.
    buttonWidth = sizeHint().height() - 2 * fw;
    button = new RToolButton(this);
    button->setArrowType(Qt::UpArrow);
    button->setCursor(Qt::ArrowCursor);
    button->greyArrow = 1;
    button->actOnPress = 1;
    PlaceButton();
    // A right padding of buttonWidth - fw keeps the typed text out from under the button.
    setStyleSheet(QStringLiteral("QLineEdit { padding-right: %1px }").arg(buttonWidth - fw));
    // Read after the style sheet is set, so the height includes what the sheet changes.
    setMinimumHeight(sizeHint().height());
}

void RLineEditPopup::PlaceButton()
{
    const int fw = DefaultFrameWidth(this);
    // right is the last pixel column inside the right frame. The button's buttonWidth columns end
    // there and fill the height inside the frame.
    const int right = width() - 1 - fw;
    button->setGeometry(QRect(QPoint(right - buttonWidth + 1, fw), QPoint(right, height() - 1 - fw)));
}

void RLineEditPopup::resizeEvent(QResizeEvent *)
{
    // Keeps the button at the right edge after every resize.
    PlaceButton();
}

// ---- RLineEditSearch

RLineEditSearch::RLineEditSearch(QWidget *parent) : QLineEdit(parent)
{
    InitWidgetResources();
    button = new RToolButton(this);
    button->setCursor(Qt::ArrowCursor);
    // A square button, two pixels smaller than the field's hinted height.
    const int s = sizeHint().height() - 2;
    button->setFixedSize(s, s);
    // Called once directly, so the button starts with the search icon and tool tip.
    On_SearchTextChanged(QString());
    setStyleSheet(QStringLiteral("QLineEdit { padding-right: %1px }").arg(s - DefaultFrameWidth(this)));
    setMinimumHeight(minimumSizeHint().height());
    connect(button, &QAbstractButton::clicked, this, &RLineEditSearch::On_SearchButtonClicked);
    connect(this, &QLineEdit::textChanged, this, &RLineEditSearch::On_SearchTextChanged);
}

void RLineEditSearch::resizeEvent(QResizeEvent *)
{
    const int fw = DefaultFrameWidth(this);
    // Inside the right and top frame, clear of the border.
    button->move(width() - button->width() - fw, fw);
}

void RLineEditSearch::On_SearchTextChanged(const QString &text)
{
    // Any text at all turns the button into the cancel button.
    const bool cancel = !text.isEmpty();
    button->setIcon(QIcon(cancel ? QStringLiteral(":/Icons/resources/SearchCancel.png")
                                 : QStringLiteral(":/Icons/resources/Search.png")));
    button->setToolTip(cancel ? QStringLiteral("Cancel Search") : QStringLiteral("Search"));
}

void RLineEditSearch::On_SearchButtonClicked()
{
    clear();
    // Focus goes back to the field so the user can type again at once.
    setFocus(Qt::OtherFocusReason);
    // Owners that refilter on user edits hear it at once.
    emit textEdited(QString());
}

// ---- RCheckBoxHover

RCheckBoxHover::RCheckBoxHover(QWidget *parent) : QCheckBox(parent)
{
    setAttribute(Qt::WA_Hover, true);
}

void RCheckBoxHover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill = palette().color(QPalette::WindowText);
    // Checking doubles the tint, and hovering multiplies it by 3/2: 48 becomes 72 and 96 becomes
    // 144.
    int alpha = isChecked() ? 96 : 48;
    if (hovered)
        alpha = alpha * 3 / 2;
    fill.setAlpha(alpha);
    painter.fillRect(rect(), fill);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The check mark and text are drawn 10 pixels in from the tinted edge.
    option.rect.setLeft(option.rect.left() + 10);
    style()->drawControl(QStyle::CE_CheckBox, &option, &painter, this);
}

bool RCheckBoxHover::event(QEvent *event)
{
    if (TrackHover(event, hovered))
        update();
    return QWidget::event(event);
}

// ---- RComboBoxColor

void RComboBoxColor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the frame and the current item's label first, and the swatches are drawn
    // over them.
    style()->drawComplexControl(QStyle::CC_ComboBox, &option, &painter, this);
    style()->drawControl(QStyle::CE_ComboBoxLabel, &option, &painter, this);

    const int H = height(), W = width();
    // All sizes follow the height: d is the swatch height, e the overlap, c the margin. Example: H
    // = 24 gives d = int(9.6) = 9, e = 6, c = (24 + 6 - 18) / 2 = 6.
    const int d = int(H / 2.5), e = int(d / 1.5), c = (H + e - 2 * d) / 2;
    painter.setPen(palette().color(QPalette::Mid));
    auto swatch = [&](int left, int right, int top, int bottom, int32_t colour) {
        const QRect r(QPoint(left, top), QPoint(right, bottom));
        // A colour of -1 leaves the swatch unfilled, only outlined.
        if (colour == -1)
            painter.setBrush(Qt::NoBrush);
        else
            painter.setBrush(ColorToQColor(colour, 255));
        // The outline runs along the swatch's last pixels.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    };
    swatch(W - 3 * d - c - 16, W - c - 17, c, c + d - 1, colours.back);
    // The fore swatch is drawn second, so it lies on top. Both are 3d wide and d high, and the
    // fore one sits c pixels further left and d - e pixels lower. With H = 24 it spans rows 9 to
    // 17 against 6 to 14.
    swatch(W - 3 * d - 2 * c - 16, W - 2 * c - 17, c + d - e, c + 2 * d - e - 1, colours.fore);
}

// ---- RComboBoxDragDrop

RComboBoxDragDrop::RComboBoxDragDrop(QWidget *parent) : QComboBox(parent)
{
    // The box gets drag and drop events only once acceptDrops is set.
    setAcceptDrops(true);
}

void RComboBoxDragDrop::dragEnterEvent(QDragEnterEvent *event)
{
    // Only URL drags are accepted, so dragged plain text never changes the box.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void RComboBoxDragDrop::dropEvent(QDropEvent *event)
{
    if (event->mimeData()->hasUrls())
        setCurrentText(event->mimeData()->urls().value(0).toLocalFile());
}

void RComboBoxDragDrop::childEvent(QChildEvent *event)
{
    // The edit field of an editable box lies over it and would take a
    // dragged file as text ("file:///..."): files dropped there are the
    // box's. The child is not yet a line edit when it is added.
    if (event->added())
        event->child()->installEventFilter(this);
    QComboBox::childEvent(event);
}

bool RComboBoxDragDrop::eventFilter(QObject *watched, QEvent *event)
{
    // Only the edit field's events are taken here; other children's events and drags without URLs
    // go to the base.
    if (watched == lineEdit()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            if (drag->mimeData()->hasUrls()) {
                // DragMove is accepted as well as DragEnter, so the drop stays allowed while the
                // pointer moves over the field.
                drag->acceptProposedAction();
                return true;
            }
            break;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(event);
            if (drop->mimeData()->hasUrls()) {
                // The box's own dropEvent sets the text, and returning true stops the line edit
                // from inserting the URL as well.
                dropEvent(drop);
                drop->acceptProposedAction();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

// ---- ROutputEdit and the font dialog

void ROutputEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClicked();
    QTextEdit::mouseDoubleClickEvent(event);
}

namespace {
QFont WithOwnStyleName(const QFont &font)
{
    // The dialog selects a style by its name; a font without one (or with a
    // name the family lacks) would open on the family's first style, an
    // oblique one for some monospace families, and OK would keep that.
    const QString family = font.family();
    const QStringList styles = QFontDatabase::styles(family);
    // The font is returned unchanged when the database lists no styles for the family or the font
    // already names one of them.
    if (styles.isEmpty() || styles.contains(font.styleName()))
        return font;
    // Any slant, italic or oblique, counts as italic.
    const bool italic = font.style() != QFont::StyleNormal;
    QString best;
    int bestDistance = 0;
    for (const QString &style : styles) {
        // Oblique faces slant too (the database's italic flag misses them).
        const QFont face = QFontDatabase::font(family, style, 12);
        // Faces with the other slant are skipped. Among the rest the nearest weight wins, and the
        // first one listed wins a tie: weight 400 against styles at 300 and 500 picks whichever
        // comes first.
        if ((face.style() != QFont::StyleNormal) != italic)
            continue;
        const int distance = std::abs(int(face.weight()) - int(font.weight()));
        if (best.isEmpty() || distance < bestDistance) {
            best = style;
            bestDistance = distance;
        }
    }
    QFont named = font;
    // With no face of the right slant, the font keeps its own style name.
    if (!best.isEmpty())
        named.setStyleName(best);
    return named;
}
} // namespace

QFont GetFont(bool *ok, const QFont &initial, QWidget *parent, const QString &title,
              QFontDialog::FontDialogOptions options)
{
    // DontUseNativeDialog is added to whatever options are given, so the dialog always selects the
    // style name set above.
    return QFontDialog::getFont(ok, WithOwnStyleName(initial), parent, title,
                                options | QFontDialog::DontUseNativeDialog);
}
