#pragma once
// Small helpers shared by the test folders.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>

#ifndef ORVO_SOURCE_DIR_FALLBACK
#define ORVO_SOURCE_DIR_FALLBACK "."
#endif

namespace orvotest {

// A fresh folder removed at the end of the test.
struct TempDir
{
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    QString file(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
};

// The whole content of a file (empty when it cannot be read), and a file
// made of the given bytes.
inline QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline bool WriteBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The source tree, for fixtures kept beside the tests. The test entry sets
// it, so the build cache of the other test sources is shared between checkouts.
inline QString SourceDir()
{
    const char *env = std::getenv("ORVO_SOURCE_DIR");
    return env ? QString::fromLocal8Bit(env) : QStringLiteral(ORVO_SOURCE_DIR_FALLBACK);
}

// Skips the current test when an external tool is missing, with the reason.
inline bool HaveTool(const char *tool)
{
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Sets an environment variable for a scope; a null value unsets it.
class EnvGuard
{
public:
    EnvGuard(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    EnvGuard(const EnvGuard &) = delete;
    EnvGuard &operator=(const EnvGuard &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

} // namespace orvotest

#define ORVO_REQUIRE_TOOL(tool)                                                        \
    do {                                                                               \
        if (!orvotest::HaveTool(tool))                                                 \
            GTEST_SKIP() << "tool '" << tool << "' is not installed";                  \
    } while (0)
