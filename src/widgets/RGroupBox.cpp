/*
 * A group box that can collapse. When it is collapsible, a plus/minus button drawn in the style's
 * check-box place toggles expansion, as do a click on the title and the title's mnemonic.
 * Expansion shows or hides the direct child widgets and can resize the window to fit. Unless
 * standard painting is chosen, paintEvent draws the frame line, title and button itself. Hovering
 * over the button or title highlights the button.
 */
#include "widgets/RGroupBox.h"

#include "ui/RWindowPlacement.h"
#include "widgets/RWidgetResources.h"

#include <QEvent>
#include <QHoverEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QShortcutEvent>
#include <QStyleOptionGroupBox>
#include <QStyleOptionToolButton>
#include <QTimerEvent>

RGroupBox::RGroupBox(QWidget *parent) : QGroupBox(parent)
{
    InitWidgetResources();
    plusIcon.addFile(QStringLiteral(":/Icons/resources/Plus.png"), QSize(), QIcon::Normal, QIcon::Off);
    minusIcon.addFile(QStringLiteral(":/Icons/resources/Minus.png"), QSize(), QIcon::Normal, QIcon::Off);
    // Hover events drive the button's highlight in event().
    setAttribute(Qt::WA_Hover, true);
}

void RGroupBox::InitOption(QStyleOptionGroupBox &option) const
{
    initStyleOption(&option);
    // The style keeps the check-box place free for the icon.
    if (collapsible)
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
}

QRect RGroupBox::LabelRect() const
{
    QStyleOptionGroupBox option;
    InitOption(option);
    return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
}

QRect RGroupBox::IconRect() const
{
    QStyleOptionGroupBox option;
    InitOption(option);
    return style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, this);
}

void RGroupBox::SetCollapsible(int on)
{
    if (on == collapsible)
        return;
    collapsible = on;
    // The hover highlight is reset because the button appears or disappears.
    hovered = 0;
    update();
}

void RGroupBox::SetTitle(const QString &text)
{
    setTitle(text);
    // The previous title's shortcut is released before the new mnemonic is grabbed, so only the
    // current letter reaches this box.
    releaseShortcut(shortcutId);
    shortcutId = grabShortcut(QKeySequence::mnemonic(text), Qt::WindowShortcut);
}

void RGroupBox::SetExpanded(int expand, int force)
{
    // force reapplies child visibility even when the state is unchanged.
    if (!force && expand == expanded)
        return;
    expanded = expand;
    // Only direct child widgets change visibility; nested widgets follow their parents.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->setVisible(expanded != 0);
    if (resizeWindow) {
        // A second pass catches size hints that settle after the first.
        relayoutTimer.start(10, this);
        // The immediate pass walks every layout from this box up to the window. The timer's later
        // pass relayouts only the window's layout.
        RelayoutWindow(true);
    }
    emit groupExpanded(expanded);
    update();
}

void RGroupBox::RelayoutWindow(bool walkParents)
{
    QWidget *win = window();
    if (walkParents)
        for (QWidget *w = this; w && w != win; w = w->parentWidget())
            if (QLayout *layout = w->layout()) {
                // Each ancestor layout is invalidated and activated first, so the window's size
                // hints reflect the new child visibility.
                layout->invalidate();
                layout->activate();
            }
    QLayout *layout = win->layout();
    if (!layout)
        return;
    layout->invalidate();
    layout->activate();
    int height = win->heightForWidth(win->width());
    // Most layouts have no height for width: then the least they need.
    if (height < 0)
        height = layout->totalMinimumSize().height();
    // The width is kept; only the height follows the layout.
    win->resize(win->width(), height);
    if (anchored) {
        // Anchored, the window's bottom edge stays at anchorY. For example, anchorY 800 and a new
        // height of 300 put its top at 500; the window is then kept on screen.
        win->move(anchorX, anchorY - win->height());
        KeepOnScreen(win, true, nullptr);
    }
}

void RGroupBox::timerEvent(QTimerEvent *event)
{
    // Other timers go to the base class. The relayout timer is stopped, so it fires once per
    // start.
    if (event->timerId() != relayoutTimer.timerId()) {
        QGroupBox::timerEvent(event);
        return;
    }
    relayoutTimer.stop();
    RelayoutWindow(false);
}

bool RGroupBox::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Shortcut: {
        // The plain group box grabs the same mnemonic; whichever of the
        // two the key reaches, it toggles once.
        const auto *shortcut = static_cast<QShortcutEvent *>(event);
        // A key equal to the title's mnemonic also counts, but only once this box holds a nonzero
        // shortcut id.
        const bool ours = shortcut->shortcutId() == shortcutId ||
                          (shortcutId && shortcut->key() == QKeySequence::mnemonic(title()));
        // A shortcut that is not ours returns false unhandled, without reaching the base class.
        if (!ours)
            return false;
        // A box that is not collapsible still consumes its shortcut, without changing.
        if (collapsible)
            SetExpanded(!expanded, 0);
        return true;
    }
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove: {
        if (!collapsible)
            break;
        // Hovered means the pointer is over the button or the title, and leaving always clears it.
        // Only the button's area is repainted, and only on a change. While collapsible, hover
        // events skip the base class.
        int now = 0;
        const QRect icon = IconRect();
        if (event->type() != QEvent::HoverLeave) {
            const QPoint pos = static_cast<QHoverEvent *>(event)->position().toPoint();
            now = icon.contains(pos) || LabelRect().contains(pos);
        }
        if (now != hovered) {
            hovered = now;
            update(icon);
        }
        return true;
    }
    default:
        break;
    }
    return QGroupBox::event(event);
}

void RGroupBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (!collapsible)
        return;
    // A release outside the title and button does nothing. A box that is not collapsible ignores
    // every release without calling the base class.
    const QPoint pos = event->position().toPoint();
    if (LabelRect().contains(pos) || IconRect().contains(pos))
        SetExpanded(!expanded, 0);
}

void RGroupBox::paintEvent(QPaintEvent *event)
{
    // With painting disabled, nothing is drawn at all.
    if (!paintEnabled)
        return;
    if (standardPaint) {
        QGroupBox::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QStyleOptionGroupBox option;
    InitOption(option);
    const QStyle *s = style();
    QRect label = s->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    QRect check = s->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, this);
    // The label starts after the button, so the title never overlaps it.
    if (label.left() < check.right())
        label.setLeft(check.right() + 1);
    QString shown = title();
    // Single "&" marks are removed so the label is exactly as wide as the shown text. For example,
    // "&Options" measures "Options", and "A&&B" measures "A&B".
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    label.setWidth(fontMetrics().horizontalAdvance(shown));
    // Label and button both move down 2 pixels.
    label.translate(0, 2);
    check.translate(0, 2);

    if (option.subControls & QStyle::SC_GroupBoxFrame) {
        QStyleOptionFrame frame;
        frame.QStyleOption::operator=(option);
        frame.state |= QStyle::State_Sunken;
        frame.frameShape = QFrame::HLine;
        frame.features = option.features;
        frame.lineWidth = option.lineWidth;
        frame.midLineWidth = option.midLineWidth;
        QRect line = s->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
        // The frame is drawn as a horizontal line in the label's rows, not as a box.
        line.setTop(label.top() + 1);
        line.setBottom(label.bottom());
        frame.rect = line;
        painter.save();
        if (!title().isEmpty()) {
            QRect cut = label;
            if (collapsible) {
                cut = check.united(label);
                if (option.direction == Qt::LeftToRight)
                    cut.setLeft(cut.left() - 4);
                else
                    cut.setRight(cut.right() + 4);
            }
            // The clip cuts the title out of the line. When collapsible, it also cuts the button
            // plus a 4-pixel gap on its outer side.
            painter.setClipRegion(QRegion(option.rect).subtracted(QRegion(cut)));
        }
        s->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, this);
        painter.restore();
    }
    if ((option.subControls & QStyle::SC_GroupBoxLabel) && !title().isEmpty()) {
        QPalette::ColorRole role = QPalette::WindowText;
        if (option.textColor.isValid()) {
            painter.setPen(option.textColor);
            role = QPalette::NoRole;
        }
        // The title is centred in its text-wide rect. Mnemonics are underlined only when the
        // style's hint allows it.
        int alignment = int(option.textAlignment) | Qt::AlignHCenter | Qt::TextShowMnemonic;
        if (!s->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
            alignment |= Qt::TextHideMnemonic;
        s->drawItemText(&painter, label, alignment, option.palette, option.state & QStyle::State_Enabled,
                        title(), role);
        if (hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.rect = label;
            s->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
    if (collapsible) {
        QStyleOptionToolButton button;
        button.QStyleOption::operator=(option);
        button.rect = check;
        // The button is a raised tool button, highlighted on hover. It shows a 7×7 minus icon when
        // expanded and a plus icon when collapsed.
        button.state = QStyle::State_Raised | (option.state & QStyle::State_Enabled);
        if (hovered)
            button.state |= QStyle::State_MouseOver;
        button.subControls = QStyle::SC_ToolButton;
        button.activeSubControls = QStyle::SC_None;
        button.toolButtonStyle = Qt::ToolButtonIconOnly;
        button.icon = expanded ? minusIcon : plusIcon;
        button.iconSize = QSize(7, 7);
        s->drawComplexControl(QStyle::CC_ToolButton, &button, &painter, this);
    }
}
