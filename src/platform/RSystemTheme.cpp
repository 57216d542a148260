#include "platform/RSystemTheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>

namespace RPlatform {

static const char kPortalService[] = "org.freedesktop.portal.Desktop";
static const char kPortalPath[] = "/org/freedesktop/portal/desktop";
static const char kPortalSettings[] = "org.freedesktop.portal.Settings";
static const char kAppearance[] = "org.freedesktop.appearance";
static const char kColorScheme[] = "color-scheme";

// Without an address or the per-user socket, connecting would make the bus
// library try to launch a bus of its own.
static bool SessionBusExpected()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// The portal wraps the value in one or two variants, depending on its age.
static QVariant Unwrap(QVariant value)
{
    for (int i = 0; i < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++i)
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

static int SchemeOf(const QVariant &wrapped)
{
    bool ok = false;
    const uint scheme = Unwrap(wrapped).toUInt(&ok);
    return ok && scheme <= 2 ? int(scheme) : -1;
}

int PortalColorScheme()
{
    if (!SessionBusExpected())
        return -1;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return -1;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QLatin1String(kPortalService), QLatin1String(kPortalPath), QLatin1String(kPortalSettings),
        QStringLiteral("Read"));
    call << QLatin1String(kAppearance) << QLatin1String(kColorScheme);
    // Short: a missing portal must not stall the opening of a window.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 300);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return -1;
    return SchemeOf(reply.arguments().constFirst());
}

bool IsSystemThemeDark()
{
    const QString override = qEnvironmentVariable("ORVO_SYSTEM_THEME").trimmed().toLower();
    if (override == QLatin1String("dark"))
        return true;
    if (override == QLatin1String("light"))
        return false;
    const int scheme = PortalColorScheme();
    if (scheme == 1 || scheme == 2)
        return scheme == 1;
    if (qEnvironmentVariable("GTK_THEME").endsWith(QLatin1String(":dark"), Qt::CaseInsensitive))
        return true;
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QColor window = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
    return window.lightness() < 128;
}

RPortalSettings::RPortalSettings(const QDBusConnection &bus, QObject *parent)
    : QDBusAbstractInterface(QLatin1String(kPortalService), QLatin1String(kPortalPath),
                             kPortalSettings, bus, parent)
{}

RSystemThemeWatcher::RSystemThemeWatcher(QObject *parent) : QObject(parent)
{
    if (SessionBusExpected())
        Listen(QDBusConnection::sessionBus());
}

RSystemThemeWatcher::RSystemThemeWatcher(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
{
    Listen(bus);
}

void RSystemThemeWatcher::Listen(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return;
    // The bus finds a signal's argument types by name: without this the
    // variant is unknown until something else registers it, and the
    // connection silently fails.
    qRegisterMetaType<QDBusVariant>();
    auto *portal = new RPortalSettings(bus, this);
    connect(portal, &RPortalSettings::SettingChanged, this, &RSystemThemeWatcher::OnSettingChanged);
}

void RSystemThemeWatcher::OnSettingChanged(const QString &group, const QString &key,
                                           const QDBusVariant &value)
{
    if (group == QLatin1String(kAppearance) && key == QLatin1String(kColorScheme))
        emit changed();
}

} // namespace RPlatform
