/*
 * A frameless table view that re-emits each focus-in, with its reason, as OnFocus.
 */
#include "page/RTemplateView.h"

#include <QFocusEvent>

RTemplateView::RTemplateView(QWidget *parent) : RTableView(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void RTemplateView::focusInEvent(QFocusEvent *event)
{
    RTableView::focusInEvent(event);
    emit OnFocus(event->reason());
}
