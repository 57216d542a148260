#pragma once
// The import and export service that documents call for the clipboard's
// paste-from and copy-as commands; the main window installs one at start-up
// (RImportExportService::Install(new RIoImportExportService)).
#include "document/RDocumentServices.h"

class RIoImportExportService : public RImportExportService
{
public:
    // formatId is an import type (0-7); the result is RImport::ImportFile's.
    int ImportFile(int formatId, const QString &fileName, RFile *target) override;
    // formatId is an export type; the text of the range is inserted at the
    // end of target. Rows and hex-text options come from the settings; the
    // first byte's address is its position. 0, or the export's result.
    int ExportRangeForClipboard(RDocumentView *page, RFile *source, int64_t start, int64_t length,
                                int formatId, RFile *target) override;

    // Bytes per row the settings give an export type (their defaults
    // without a settings record).
    static int BytesPerRowFor(int exportType);
};
