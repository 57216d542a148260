#pragma once
// Small helpers shared by the test folders.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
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

// The source tree, for fixtures kept beside the tests: from the environment
// when set, else two folders above this header. Neither way puts a checkout's
// path into the compiler's input, so the build cache stays shared.
inline QString SourceDir()
{
    if (const char *env = std::getenv("ORVO_SOURCE_DIR"))
        return QString::fromLocal8Bit(env);
    QString header = QStringLiteral(__FILE__);
    // A cached build names sources relative to the build folder, the parent
    // of the test executable's folder.
    if (QFileInfo(header).isRelative())
        header = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget())
                     .absolutePath() +
                 QStringLiteral("/../") + header;
    const QString root = QFileInfo(header).absolutePath() + QStringLiteral("/../..");
    return QFileInfo::exists(root) ? QFileInfo(root).canonicalFilePath()
                                   : QStringLiteral(ORVO_SOURCE_DIR_FALLBACK);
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

// How far the resident set grew above where it stood while fn ran, in
// bytes: the peak is reset first (clear_refs 5). -1 when the kernel does not
// offer that, so a caller skips its check.
template <typename Fn> long long PeakMemoryGrowth(Fn &&fn)
{
    auto statusField = [](const char *name) -> long long {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(name))
                return line.mid(int(strlen(name))).trimmed().split(' ').value(0).toLongLong() * 1024;
        return -1;
    };
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        return -1;
    clear.close();
    const long long before = statusField("VmRSS:");
    fn();
    const long long peak = statusField("VmHWM:");
    return before < 0 || peak < 0 ? -1 : peak - before;
}

} // namespace orvotest

#define ORVO_REQUIRE_TOOL(tool)                                                        \
    do {                                                                               \
        if (!orvotest::HaveTool(tool))                                                 \
            GTEST_SKIP() << "tool '" << tool << "' is not installed";                  \
    } while (0)
