// The dark-appearance question, in the order the desktops answer it.
#include "platform/RSystemTheme.h"
#include "TestUtil.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

using orvotest::EnvGuard;

TEST(SystemTheme, OverrideThenGtkThemeThenLight)
{
    // No session bus: the portal is not asked (and no bus is started).
    EnvGuard bus("DBUS_SESSION_BUS_ADDRESS", QByteArray());
    EXPECT_EQ(RPlatform::PortalColorScheme(), -1);
    const struct
    {
        const char *override, *gtk;
        bool dark;
    } cases[] = {
        {"dark", nullptr, true},          {"DARK", nullptr, true},
        {"light", "Adwaita:dark", false}, {nullptr, "Adwaita:dark", true},
        {nullptr, "Adwaita", false},      {"", "Adwaita:Dark", true},
        {"bogus", nullptr, false},        {nullptr, nullptr, false},
    };
    for (const auto &c : cases) {
        EnvGuard o("ORVO_SYSTEM_THEME", QByteArray(c.override));
        EnvGuard g("GTK_THEME", QByteArray(c.gtk));
        // Without a GUI application the palette step answers light.
        EXPECT_EQ(RPlatform::IsSystemThemeDark(), c.dark)
            << (c.override ? c.override : "-") << " " << (c.gtk ? c.gtk : "-");
    }
}

// The watcher hears the portal's colour-scheme change on a bus of its own
// and lets the other settings pass. The variant argument used to keep the
// connection from being made at all until something else had named its type.
TEST(SystemTheme, WatcherHearsThePortalsColourScheme)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForStarted(5000));
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    const QString address = QString::fromLatin1(bus.readLine()).trimmed();
    const QString watchedName = QStringLiteral("orvo-theme-watched");
    const QString portalName = QStringLiteral("orvo-theme-portal");
    {
        QDBusConnection watched = QDBusConnection::connectToBus(address, watchedName);
        QDBusConnection portal = QDBusConnection::connectToBus(address, portalName);
        ASSERT_TRUE(watched.isConnected());
        ASSERT_TRUE(portal.isConnected());
        ASSERT_TRUE(portal.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        RPlatform::RSystemThemeWatcher watcher(watched, nullptr);
        QSignalSpy changed(&watcher, &RPlatform::RSystemThemeWatcher::changed);
        for (const char *group : {"org.other", "org.freedesktop.appearance"}) {
            QDBusMessage m =
                QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                           QStringLiteral("org.freedesktop.portal.Settings"),
                                           QStringLiteral("SettingChanged"));
            m << QString::fromLatin1(group) << QStringLiteral("color-scheme")
              << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(1u))));
            ASSERT_TRUE(portal.send(m));
        }
        // In order: once the second is heard, the first was passed over.
        EXPECT_TRUE(QTest::qWaitFor([&] { return changed.count() > 0; }, 5000));
        EXPECT_EQ(changed.count(), 1);
    }
    QDBusConnection::disconnectFromBus(watchedName);
    QDBusConnection::disconnectFromBus(portalName);
    bus.kill();
    bus.waitForFinished(5000);
}
