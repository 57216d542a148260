#pragma once
// Helpers for benchmarks that compare against a standard tool over files.
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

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

// Writes `size` random bytes (a whole number of MiB) from `seed`, a MiB at a
// time so that the writer holds no copy.
inline bool WriteRandomFile(const QString &path, qint64 size, uint64_t seed)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    std::vector<uint64_t> block(size_t(1) << 17);
    const qint64 blockBytes = qint64(block.size() * sizeof(uint64_t));
    uint64_t x = seed;
    for (qint64 done = 0; done < size; done += blockBytes) {
        for (uint64_t &v : block) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            v = x;
        }
        if (f.write(reinterpret_cast<const char *>(block.data()), blockBytes) != blockBytes)
            return false;
    }
    return f.flush();
}

} // namespace orvobench
