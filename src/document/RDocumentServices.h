#pragma once
// Services of other subsystems that documents call, installed at start-up by
// the main window. Without a main window (tests, tools) recording defaults
// answer: they do nothing visible and keep what was asked.
#include <QString>
#include <QStringList>
#include <cstdint>

class RFile;
class RDocumentView;

// The crash-recovery manager's record of one document; owned by the manager.
struct RRecoveryRecord
{
    bool loadedFromRecovery = false;
    uint8_t state = 0; // 0 to 3, set by the recovery manager
};

class RRecoveryService
{
public:
    virtual ~RRecoveryService() = default;
    // The document is being destroyed: forget it and its queued work.
    virtual void DetachFile(RFile *file) = 0;

    static RRecoveryService *Get();
    // Installs a service (not owned); null restores the recording default.
    static void Install(RRecoveryService *service);
};

class RImportExportService
{
public:
    virtual ~RImportExportService() = default;
    // Decodes a text file of an import format into target's bytes: 0, a
    // positive warning, -1 cannot open, -2 no valid data, -3 unknown format.
    virtual int ImportFile(int formatId, const QString &fileName, RFile *target) = 0;
    // Exports a range in an export format into target; 0 or -1.
    virtual int ExportRangeForClipboard(RDocumentView *page, RFile *source, int64_t start,
                                        int64_t length, int formatId, RFile *target) = 0;

    static RImportExportService *Get();
    static void Install(RImportExportService *service);
};

// The recording defaults, which tests inspect.
class RRecordingRecoveryService : public RRecoveryService
{
public:
    void DetachFile(RFile *file) override;
    QList<RFile *> detached;
};

class RRecordingImportExportService : public RImportExportService
{
public:
    int ImportFile(int formatId, const QString &fileName, RFile *target) override;
    int ExportRangeForClipboard(RDocumentView *page, RFile *source, int64_t start, int64_t length,
                                int formatId, RFile *target) override;
    QStringList calls;
};
