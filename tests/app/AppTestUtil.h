#pragma once
// Runs the built program as a child with the test's private HOME and runtime
// folder, under the offscreen platform.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace apptest {

inline QString ProgramPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/orvoeditor");
}

inline bool HaveProgram()
{
    return QFileInfo(ProgramPath()).isExecutable();
}

// How many times longer the built program takes than a plain build: under a
// sanitizer (built with the tests) it starts and runs several times slower,
// so a wait that tells a run that ended from one that waits lasts as much
// longer.
inline int Slowdown()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return 4;
#else
    return 1;
#endif
#else
    return 1;
#endif
}

inline void PrepareChild(QProcess &p, const QString &workDir = QString())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The program keeps its settings to the end by design.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    p.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.setProgram(ProgramPath());
}

struct RunResult
{
    int exitCode = -999;
    QStringList out;
    QByteArray err;
    QByteArray outBytes; // standard output as written
};

inline RunResult Run(const QStringList &args, int timeoutMs = 30000,
                     const QString &workDir = QString())
{
    QProcess p;
    PrepareChild(p, workDir);
    p.setArguments(args);
    p.start();
    RunResult r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -998;
    r.outBytes = p.readAllStandardOutput();
    const QString text = QString::fromUtf8(r.outBytes);
    r.out = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.err = p.readAllStandardError();
    return r;
}

} // namespace apptest

#define ORVO_REQUIRE_PROGRAM()                                                                     \
    do {                                                                                           \
        if (!apptest::HaveProgram())                                                               \
            GTEST_SKIP() << "the program is not built at " << qPrintable(apptest::ProgramPath());  \
    } while (0)
