#pragma once
// Helpers for benchmarks that compare against a standard tool over files.
#include <QDir>
#include <QString>
#include <cstdlib>
#include <string>

namespace orvobench {

// Whether a standard tool is on the PATH (its benchmark is skipped otherwise).
inline bool HaveTool(const char *tool)
{
    std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Where both sides read and write their large files: ORVO_BENCH_DIR, else
// /dev/shm when present, else the system's temporary folder.
inline QString ScratchRoot()
{
    QString root = QString::fromLocal8Bit(qgetenv("ORVO_BENCH_DIR"));
    if (root.isEmpty())
        root = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                         : QDir::tempPath();
    return root;
}

} // namespace orvobench
