/*
 * Thin wrappers over the platform layer, POSIX and the C library. RunAsAdministrator splits its
 * argument text with SplitArguments and then picks one of three platform launches. The
 * elapsed-time clock is one timer started on first use, and SeedRandom seeds rand() from it.
 */
#include "base/files/RSystemUtils.h"

#include "platform/Platform.h"
#include "platform/RProcess.h"

#include <QElapsedTimer>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

Rint64 GetPhysicalMemorySize()
{
    uint64_t size = RPlatform::PhysicalMemory();
    if (size == 0) {
        std::fputs("Error finding memsize!\n", stderr);
        // A platform answer of 0 means the size is unknown; the caller then gets 2^31 - 1 instead
        // of zero.
        return 2147483647;
    }
    return Rint64(size);
}

bool IsRoot()
{
    return geteuid() == 0;
}

int RoundToInt(double x)
{
    return int(std::floor(x + 0.5));
}

int RunAsAdministrator(const QString &program, const QString &argText, const QString &workingDir,
                       bool wait, int *exitCode, bool asAdministrator)
{
    const QStringList args = SplitArguments(argText);
    // wait is tested first, so asAdministrator has no effect on a waited run.
    if (wait)
        return RPlatform::RunProcessWait(program, args, workingDir, 30000, exitCode);
    if (asAdministrator)
        return RPlatform::StartSelfElevated(program, args, workingDir);
    return RPlatform::StartProcessDetached(program, args, workingDir) ? 0 : R_FAIL;
}

QStringList SplitArguments(const QString &text)
{
    QStringList args;
    QString current;
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char(' ')) {
            if (!current.isEmpty())
                args.append(current);
            current.clear();
        } else {
            if (c == QLatin1Char('"') || c == QLatin1Char('\''))
                quote = c;
            current += c;
        }
    }
    if (!current.isEmpty())
        args.append(current);
    for (QString &a : args) {
        // Only an argument longer than two characters that holds a space loses one enclosing pair
        // of matching quotes: `a "b c" d` gives a, b c and d, while `"x"` keeps its quotes.
        if (a.size() <= 2 || !a.contains(QLatin1Char(' ')))
            continue;
        for (QChar q : {QChar(QLatin1Char('"')), QChar(QLatin1Char('\''))}) {
            if (a.startsWith(q) && a.endsWith(q)) {
                a = a.mid(1, a.size() - 2);
                break;
            }
        }
    }
    return args;
}

void AddEnvironmentVariable(QStringList &environment, const QString &name)
{
    const QString value = qEnvironmentVariable(name.toUtf8().constData());
    if (!value.isEmpty())
        environment.append(QStringLiteral("%1=%2").arg(name, value));
}

void SleepMs(int ms)
{
    if (ms <= 0)
        return;
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = long(ms % 1000) * 1000000L;
    // nanosleep writes the time still left into ts, so after a signal interruption only the rest
    // is slept, not the full span again.
    while (::nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

static QElapsedTimer &RSystemClock()
{
    // Allocated once on the first call and never deleted; its start is time zero for GetElapsedMs.
    static QElapsedTimer *clock = [] {
        auto *t = new QElapsedTimer;
        t->start();
        return t;
    }();
    return *clock;
}

Rint64 GetElapsedMs()
{
    return Rint64(RSystemClock().elapsed());
}

void SeedRandom()
{
    std::srand(unsigned(GetElapsedMs()));
}

int RandomInt(int n)
{
    if (n <= 0)
        return 0;
    // rand() % n gives 0 to n - 1; an n of zero or below gives 0 rather than dividing by zero.
    return std::rand() % n;
}

QDateTime GetCurrentDateTime()
{
    return QDateTime::currentDateTime();
}

Rint64 Min(Rint64 a, Rint64 b)
{
    return a < b ? a : b;
}

Rint64 Max(Rint64 a, Rint64 b)
{
    return a > b ? a : b;
}
