#pragma once
// Whether the desktop prefers a dark appearance. Qt of this version has no
// colour-scheme query, so the Linux desktops are asked directly.
#include <QDBusAbstractInterface>
#include <QDBusVariant>
#include <QObject>

namespace RPlatform {

// Sources, first answer wins: the environment override ORVO_SYSTEM_THEME
// ("dark" or "light", for tests), the desktop portal's colour scheme over
// D-Bus, GTK_THEME ending in ":dark", the lightness of the application
// palette's window colour (light when there is no GUI application).
bool IsSystemThemeDark();

// The desktop portal's colour scheme: 0 no preference, 1 dark, 2 light, -1
// when no session bus or no portal answers.
int PortalColorScheme();

// The desktop portal's settings interface on the session bus: a connection
// to SettingChanged listens to the portal's signal of that name.
class RPortalSettings : public QDBusAbstractInterface
{
    Q_OBJECT

public:
    RPortalSettings(const QDBusConnection &bus, QObject *parent);

signals:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

// Emits changed() when the desktop portal reports a new colour scheme. Does
// nothing without a session bus.
class RSystemThemeWatcher : public QObject
{
    Q_OBJECT

public:
    explicit RSystemThemeWatcher(QObject *parent = nullptr);
    // Listens on the given bus instead of the session bus.
    RSystemThemeWatcher(const QDBusConnection &bus, QObject *parent);

signals:
    void changed();

private slots:
    void OnSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void Listen(const QDBusConnection &bus);
};

} // namespace RPlatform
