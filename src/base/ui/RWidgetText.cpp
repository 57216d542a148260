/*
 * Two widget helpers that do nothing when given null: one clears a window icon, the other refits a
 * widget's height to its width.
 */
#include "base/ui/RWidgetText.h"

#include <QIcon>
#include <QLayout>
#include <QWidget>

void ClearWindowIcon(QWidget *widget)
{
    if (widget)
        widget->setWindowIcon(QIcon());
}

void FitHeightToWidth(QWidget *widget)
{
    if (!widget)
        return;
    // The layout is activated first so that heightForWidth sees the current content.
    if (QLayout *layout = widget->layout()) {
        layout->invalidate();
        layout->activate();
    }
    const int width = widget->width();
    widget->resize(width, widget->heightForWidth(width));
}
