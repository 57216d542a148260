#pragma once
// Whether the desktop prefers a dark appearance. Qt of this version has no
// colour-scheme query, so the Linux desktops are asked directly.
#include <QObject>

class QDBusVariant;

namespace RPlatform {

// Sources, first answer wins: the environment override ORVO_SYSTEM_THEME
// ("dark" or "light", for tests), the desktop portal's colour scheme over
// D-Bus, GTK_THEME ending in ":dark", the lightness of the application
// palette's window colour (light when there is no GUI application).
bool IsSystemThemeDark();

// The desktop portal's colour scheme: 0 no preference, 1 dark, 2 light, -1
// when no session bus or no portal answers.
int PortalColorScheme();

// Emits changed() when the desktop portal reports a new colour scheme. Does
// nothing without a session bus.
class RSystemThemeWatcher : public QObject
{
    Q_OBJECT

public:
    explicit RSystemThemeWatcher(QObject *parent = nullptr);

signals:
    void changed();

private slots:
    void OnSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

} // namespace RPlatform
