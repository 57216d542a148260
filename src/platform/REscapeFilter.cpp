#include "platform/REscapeFilter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

REscapeFilter::REscapeFilter(std::function<void()> onEscape, QObject *parent)
    : QObject(parent), m_onEscape(std::move(onEscape))
{}

REscapeFilter *REscapeFilter::InstallOnApplication(std::function<void()> onEscape)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return nullptr;
    auto *filter = new REscapeFilter(std::move(onEscape), app);
    // The filter installed last runs first.
    app->installEventFilter(filter);
    return filter;
}

bool REscapeFilter::eventFilter(QObject *watched, QEvent *event)
{
    // A key press arrives first as ShortcutOverride; an Escape shortcut would
    // swallow the KeyPress, so both count. Cancelling twice is harmless.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && m_onEscape &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        m_onEscape();
    return QObject::eventFilter(watched, event);
}
