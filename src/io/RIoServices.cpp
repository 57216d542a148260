/*
 * Hands imports to a fresh RImport and turns a document range into export text that is appended to
 * another document. The export takes one of two paths. When the page is an RExportRowSource
 * showing the same source document and the type lies between EXPORT_HEX_EDITOR_AREAS and
 * EXPORT_RTF, the rows are rendered from that page into memory. Otherwise the bytes are read from
 * the source through RIoDocumentReader.
 */
#include "io/RIoServices.h"

#include "config/RConfig.h"
#include "document/RDocumentView.h"
#include "document/RFile.h"
#include "io/RExport.h"
#include "io/RExportRowSource.h"
#include "io/RImport.h"
#include "io/RIoStreams.h"

int RIoImportExportService::ImportFile(int formatId, const QString &fileName, RFile *target)
{
    RImport import;
    return import.ImportFile(formatId, fileName, target);
}

int RIoImportExportService::BytesPerRowFor(int exportType)
{
    // The settings keep one row length per group of types; these are their
    // defaults.
    static const int rowSlot[] = {0, 0, 0, 1, 1, 0, 2, 2, 2, 3, 3, 3, 4, 5, 6, 7, 8};
    static const int defaults[] = {16, 8, 16, 16, 16, 16, 16, 48, 45};
    // Types outside the table get 16 without the settings being read. Inside it, for example, type
    // 15 maps to slot 7, so it uses 48 when there is no settings record or the stored value is
    // below 1.
    if (exportType < 0 || exportType > EXPORT_UUENCODE)
        return 16;
    const int slot = rowSlot[exportType];
    int v = gConfig ? gConfig->ExportBytesPerRow[slot] : defaults[slot];
    return v >= 1 ? v : defaults[slot];
}

int RIoImportExportService::ExportRangeForClipboard(RDocumentView *page, RFile *source,
                                                    int64_t start, int64_t length, int formatId,
                                                    RFile *target)
{
    if (!source || !target)
        return R_FAIL;
    RExportRequest r;
    r.type = formatId;
    r.address = start;
    r.start = start;
    r.size = length;
    r.bytesPerRow = BytesPerRowFor(formatId);
    if (gConfig) {
        r.hexSpaces = gConfig->HexTextSpaces;
        r.hexLinefeeds = gConfig->HexTextLinefeeds;
        r.hexLowercase = gConfig->LowercaseHex;
    }
    r.documentName = source->Name();
    RIoDocumentReader reader(source);
    QByteArray text;
    RExport e;
    int result;
    auto *rows = dynamic_cast<RExportRowSource *>(page);
    // The row export is used only when the page displays this same source; a page that shows
    // another document falls back to reading bytes.
    if (formatId >= EXPORT_HEX_EDITOR_AREAS && formatId <= EXPORT_RTF && rows &&
        rows->ExportRowDocument() == source) {
        RMemoryTextOutput out;
        result = e.ExportRows(r, *rows, out);
        text = out.Text();
    } else {
        result = e.ExportToBuffer(r, reader, text);
    }
    if (result != 0)
        return result;
    // An export that yields no text succeeds without touching target.
    if (text.isEmpty())
        return 0;
    // The text goes at the target's end with no undo step; any negative result from the insert
    // becomes -1.
    return target->InsertBytes(target->Size(), text.size(), text.constData(), 0, RFile::UndoNone,
                               true) >= 0
               ? 0
               : -1;
}
