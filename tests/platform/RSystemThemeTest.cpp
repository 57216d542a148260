// The dark-appearance question, in the order the desktops answer it.
#include "platform/RSystemTheme.h"
#include "TestUtil.h"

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
