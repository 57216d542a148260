#pragma once
// What most benchmarks set up before they open a document: the settings
// record with its character sets and file interfaces, and a scratch folder.
#include "config/RConfig.h"
#include "config/records/RCharSetRecord.h"
#include "document/RCharSet.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <cstdlib>

namespace orvobench {

// The settings record with the default character sets and file interfaces;
// the character-set cache starts afresh.
inline void BenchSettings()
{
    if (!gConfig)
        CreateSettings();
    if (gConfig->CharSets.Count == 0)
        AppendDefaultCharSets(&gConfig->CharSets);
    FreeCharSetCache();
    if (gConfig->FileInterfaces.GetCount() == 0)
        gConfig->SetDefaultInterfaces(gConfig->FileInterfaces);
}

// One scratch folder for the run under ORVO_BENCH_DIR, else the system's
// temporary folder; removed with its large files when the run ends.
inline QString BenchTempDir()
{
    static QTemporaryDir dir([] {
        const char *env = std::getenv("ORVO_BENCH_DIR");
        const QString base = env && *env ? QString::fromLocal8Bit(env) : QDir::tempPath();
        return base + QStringLiteral("/orvo-bench-XXXXXX");
    }());
    return dir.path();
}

} // namespace orvobench
