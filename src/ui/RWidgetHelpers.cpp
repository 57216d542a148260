/*
 * Small helpers for widget fonts, combo box history, label images, popup hiding, repainting and
 * input palettes. It also holds platform hooks that do nothing, and a tab-drag callback kept in
 * one file static that SetNotifyTabDragHook sets and NotifyTabDrag reads.
 */
#include "ui/RWidgetHelpers.h"

#include "base/containers/RStringList.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>

void EnlargeWidgetFont(QWidget *widget)
{
    QFont f = widget->font();
    // A 9-point font becomes 11, since 11.7 truncates.
    f.setPointSize(int(f.pointSizeF() * 1.3));
    widget->setFont(f);
}

void FillComboBox(QComboBox *box, const RHistoryList &history, bool keepEditText)
{
    QLineEdit *edit = keepEditText ? box->lineEdit() : nullptr;
    // The typed text is read before clear() and put back after the refill.
    const QString saved = edit ? edit->text() : QString();
    box->clear();
    for (int i = 0; i < history.GetCount(); ++i)
        box->addItem(history.Get(i));
    if (edit)
        edit->setText(saved);
}

void ApplyFontWithHeight(QWidget *widget, const QFont &font, int height)
{
    QFont larger = font;
    // Fonts sized in pixels report a point size of -1 and skip the larger step.
    if (font.pointSize() > 0)
        larger.setPointSize(font.pointSize() + 2);
    widget->setFont(larger);
    widget->setFont(font);
    widget->setMinimumHeight(height);
    widget->setMaximumHeight(height);
}

void SetLabelPixmap(QLabel *label, const QString &imagePath)
{
    const QImage image(imagePath);
    // A width of 0 means the file did not load; the label then keeps its old pixmap.
    if (image.width() <= 0)
        return;
    label->setPixmap(QIcon(imagePath).pixmap(image.size()));
}

bool HidePopupOnWidgetClick(QWidget *popup, QMouseEvent *event, QWidget *widget)
{
    const QPoint global = event->globalPosition().toPoint();
    const QRect area(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    if (!area.contains(global))
        return false;
    // The hide is deferred with a zero timer, so it happens after this event's handling returns;
    // with the popup as context, the call is dropped if the popup is destroyed first.
    QTimer::singleShot(0, popup, &QWidget::hide);
    return true;
}

void RefreshWidget(QWidget *widget)
{
    if (auto *area = qobject_cast<QAbstractScrollArea *>(widget)) {
        // repaint() paints at once instead of queueing an update.
        area->viewport()->repaint();
        area->horizontalScrollBar()->repaint();
        area->verticalScrollBar()->repaint();
        return;
    }
    for (QAbstractScrollArea *a : widget->findChildren<QAbstractScrollArea *>())
        a->viewport()->repaint();
    for (QWidget *w : widget->findChildren<QWidget *>())
        if (qobject_cast<QScrollBar *>(w) || qobject_cast<QAbstractButton *>(w) ||
            w->inherits("RSplitterButton"))
            w->repaint();
}

void FixInputPalettes(QWidget *widget)
{
    QPalette pal = widget->palette();
    // The Base colour of the current group is copied into every group, so active, inactive and
    // disabled fields share one background.
    const QColor base = pal.color(pal.currentColorGroup(), QPalette::Base);
    for (int g = 0; g < QPalette::NColorGroups; ++g)
        pal.setBrush(QPalette::ColorGroup(g), QPalette::Base, QBrush(base, Qt::SolidPattern));
    for (QWidget *w : widget->findChildren<QWidget *>())
        if (qobject_cast<QComboBox *>(w) || qobject_cast<QSpinBox *>(w) ||
            w->inherits("RLineEditPopup") || w->inherits("RLineEditSearch"))
            w->setPalette(pal);
}

void OnOptionsDialogBuilt(QWidget *) {}

void OnWindowActivatedOrTransparentPaint(QWidget *) {}

void EmailFile(const QString &) {}

static void (*sNotifyTabDragHook)(int) = nullptr;

void SetNotifyTabDragHook(void (*hook)(int ended))
{
    sNotifyTabDragHook = hook;
}

void NotifyTabDrag(int ended)
{
    // Without an installed hook the notice is dropped.
    if (sNotifyTabDragHook)
        sNotifyTabDragHook(ended);
}
