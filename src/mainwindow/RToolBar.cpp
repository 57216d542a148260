#include "mainwindow/RToolBar.h"

#include "syntax/RTheme.h"

#include <QPaintEvent>
#include <QPainter>

namespace {
// The entry that currently shows a widget, so that an entry the widget has
// already left does not hide it again.
const char *const kToolbarEntryProperty = "orvoToolbarEntry";

QObject *EntryOfWidget(QWidget *widget)
{
    return widget ? widget->property(kToolbarEntryProperty).value<QObject *>() : nullptr;
}
} // namespace

RToolBarWidgetAction::RToolBarWidgetAction(QWidget *widget, QObject *parent)
    : QWidgetAction(parent), m_widget(widget)
{
    // No object name: items are looked up among actions by name, and the
    // entry is not the command.
}

QWidget *RToolBarWidgetAction::createWidget(QWidget *parent)
{
    if (!m_widget)
        return nullptr;
    m_widget->setParent(parent);
    m_widget->setProperty(kToolbarEntryProperty, QVariant::fromValue<QObject *>(this));
    return m_widget;
}

void RToolBarWidgetAction::deleteWidget(QWidget *widget)
{
    if (!widget || EntryOfWidget(widget) != this)
        return;
    widget->setProperty(kToolbarEntryProperty, QVariant());
    widget->hide();
    // Parked at the window so that a toolbar that goes later does not take
    // the button with it.
    QWidget *bar = widget->parentWidget();
    if (bar && bar->parentWidget())
        widget->setParent(bar->parentWidget());
}

QAction *RToolBar::InsertWidgetItem(QToolBar *bar, QAction *before, QWidget *widget)
{
    if (!bar || !widget)
        return nullptr;
    auto *action = new RToolBarWidgetAction(widget, bar);
    bar->insertAction(before, action);
    return action;
}

QWidget *RToolBar::WidgetOfAction(QAction *action)
{
    if (auto *own = qobject_cast<RToolBarWidgetAction *>(action))
        return own->Widget();
    if (auto *widgetAction = qobject_cast<QWidgetAction *>(action))
        return widgetAction->defaultWidget();
    return nullptr;
}

void RToolBar::ClearItems(QToolBar *bar)
{
    if (!bar)
        return;
    const QList<QAction *> actions = bar->actions();
    for (QAction *action : actions) {
        bar->removeAction(action);
        // Entries the toolbar made for itself go; the window's actions and
        // a plain widget action's default widget stay.
        if (qobject_cast<RToolBarWidgetAction *>(action) ||
            (action->parent() == bar && action->isSeparator()))
            delete action;
    }
}

bool RToolBar::IsWidgetInOtherToolbar(QWidget *widget, QToolBar *bar)
{
    auto *holder = widget ? qobject_cast<QToolBar *>(widget->parentWidget()) : nullptr;
    if (!holder || holder == bar)
        return false;
    for (QAction *action : holder->actions())
        if (WidgetOfAction(action) == widget)
            return true;
    return false;
}

void RToolBar::paintEvent(QPaintEvent *event)
{
    const RTheme &theme = RTheme::Current();
    if (theme.flags & RTheme::FlagNativeToolBar) {
        QToolBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.fillRect(rect(), theme.GetColor(5));
    // A one-pixel grip, a third of the bar long, centred.
    const QColor grip = theme.GetColor(301);
    if (orientation() == Qt::Horizontal) {
        const int h = height();
        painter.fillRect(QRect(3, h / 2 + (-h) / 6, 1, h / 3), grip);
    } else {
        const int w = width();
        painter.fillRect(QRect(w / 2 + (-w) / 6, 3, w / 3, 1), grip);
    }
}
