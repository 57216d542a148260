// The dark-appearance question, in the order the desktops answer it.
#include "platform/RSystemTheme.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace {

class Env
{
public:
    Env(const char *name, const char *value) : m_name(name), m_had(qEnvironmentVariableIsSet(name)),
                                               m_old(qgetenv(name))
    {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~Env()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace

TEST(SystemTheme, OverrideThenGtkThemeThenLight)
{
    // No session bus: the portal is not asked (and no bus is started).
    Env bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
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
        Env o("ORVO_SYSTEM_THEME", c.override);
        Env g("GTK_THEME", c.gtk);
        // Without a GUI application the palette step answers light.
        EXPECT_EQ(RPlatform::IsSystemThemeDark(), c.dark)
            << (c.override ? c.override : "-") << " " << (c.gtk ? c.gtk : "-");
    }
}
