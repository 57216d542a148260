/*
 * Process-wide lookups for the recovery and import/export services. Get returns whatever Install
 * stored last, or, while none is stored, a recording default. The recording import/export default
 * notes each call as a line of text and answers with an error; the recording recovery default
 * keeps the files it was asked to detach. Installing null brings back the default.
 */
#include "document/RDocumentServices.h"

#include "base/Types.h"

#include <atomic>

namespace {
RRecordingRecoveryService g_recoveryDefault;
RRecordingImportExportService g_importExportDefault;
// Atomic pointers, so Install and Get may run on different threads; the services themselves are
// not owned here.
std::atomic<RRecoveryService *> g_recoveryService{nullptr};
std::atomic<RImportExportService *> g_importExportService{nullptr};
} // namespace

RRecoveryService *RRecoveryService::Get()
{
    RRecoveryService *s = g_recoveryService.load();
    return s ? s : &g_recoveryDefault;
}

void RRecoveryService::Install(RRecoveryService *service)
{
    g_recoveryService.store(service);
}

RImportExportService *RImportExportService::Get()
{
    RImportExportService *s = g_importExportService.load();
    return s ? s : &g_importExportDefault;
}

void RImportExportService::Install(RImportExportService *service)
{
    g_importExportService.store(service);
}

void RRecordingRecoveryService::DetachFile(RFile *file)
{
    detached.append(file);
}

int RRecordingImportExportService::ImportFile(int formatId, const QString &fileName, RFile *target)
{
    calls.append(QStringLiteral("ImportFile %1 %2").arg(formatId).arg(fileName));
    // The call is recorded, but no format is ever imported.
    return R_UNKNOWN_FORMAT;
}

int RRecordingImportExportService::ExportRangeForClipboard(RDocumentView *, RFile *, int64_t start,
                                                           int64_t length, int formatId, RFile *)
{
    calls.append(
        QStringLiteral("ExportRangeForClipboard %1 %2 %3").arg(start).arg(length).arg(formatId));
    // Exporting is recorded and always answered with R_FAIL.
    return R_FAIL;
}
