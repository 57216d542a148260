#pragma once
// Export of a document's byte range into a text encoding of binary data:
// hex, decimal and binary text, C, Java and Python arrays, Intel Hex and
// Motorola S-records in three address widths each, Base64 and UUencode.
#include "base/Types.h"

#include <QByteArray>
#include <QString>

class RDocumentView;
class RExportRowSource;
class RFile;
class RIoByteReader;
class RListInt;
class RTextOutput;

// Export types (the script language predefines the same values).
enum RExportType : int {
    EXPORT_HEXTEXT = 0,
    EXPORT_DECTEXT = 1,
    EXPORT_BINARYTEXT = 2,
    EXPORT_CCODE = 3,
    EXPORT_JAVACODE = 4,
    EXPORT_PYTHONCODE = 5,
    EXPORT_INTEL8 = 6,
    EXPORT_INTEL16 = 7,
    EXPORT_INTEL32 = 8,
    EXPORT_S19 = 9,
    EXPORT_S28 = 10,
    EXPORT_S37 = 11,
    EXPORT_HEX_EDITOR_AREAS = 12,
    EXPORT_TEXT_AREA = 12,
    EXPORT_HTML = 13,
    EXPORT_RTF = 14,
    EXPORT_BASE64 = 15,
    EXPORT_UUENCODE = 16,
};

// One export call's options; the names follow ExportFile's arguments.
struct RExportRequest
{
    int type = EXPORT_HEXTEXT;
    Rint64 address = 0;
    Rint64 start = 0;
    Rint64 size = 0;
    int bytesPerRow = 16;
    int wordAddresses = 0;
    int hexSpaces = 1;
    int hexLinefeeds = 1;
    int hexLowercase = 0;
    int showProgress = 0;
    // The document's name, for the C and Java comment and the UUencode
    // begin line.
    QString documentName;
};

class RExport
{
public:
    RExport();
    ~RExport();
    RExport(const RExport &) = delete;
    RExport &operator=(const RExport &) = delete;

    // Writes [start, start + size) of file into fileName. Results: 0 done;
    // -1 the output cannot be created, bytes per row below 1, an odd start
    // or size with word addresses, or an editor-row type (12 to 14) without
    // a page that is an RExportRowSource; -2 an address beyond the record format;
    // -3 unknown type or a write error; -4 word addresses with odd bytes per
    // row; -5 Base64 or UUencode rows not a multiple of 3; -6 UUencode rows
    // above 63 bytes; -9 cancelled. On any failure an existing file of that
    // name is left as it was.
    int ExportFile(int type, const QString &fileName, RFile *file, RDocumentView *page,
                   Rint64 address, Rint64 start, Rint64 size, int bytesPerRow, int wordAddresses,
                   int hexSpaces, int hexLinefeeds, int hexLowercase, int showProgress);

    // The same engine over any byte reader and text output (memory buffers,
    // the clipboard). The output is flushed but not committed.
    int Export(const RExportRequest &request, RIoByteReader &reader, RTextOutput &out);
    // Convenience for in-memory callers: the text of an export, result as above.
    int ExportToBuffer(const RExportRequest &request, RIoByteReader &reader, QByteArray &text);

    // The record-format limit of address + size (in words with word
    // addresses), 0 for types without one.
    static Rint64 AddressLimit(int type);
    // The filter text of a type in the export dialog, empty when unknown.
    static QString FilterText(int type);

    // Types 12 to 14: the range as the page shows its rows, from start
    // (a file position). Results as above.
    int ExportRows(const RExportRequest &request, RExportRowSource &rows, RTextOutput &out);
    // The RTF colour table of a range; false (and no table) when cancelled.
    bool BuildColorTable(RExportRowSource &rows, Rint64 position, Rint64 size);
    // Appends a colour unless it is known or the table is full.
    void AddColor(int32_t color);
    static constexpr int MaxColors = 1024;

    // Colours of an RTF export (created by its header only).
    RListInt *colorTable = nullptr;

private:
    // Checks the arguments before anything is written: 0 or a result code.
    static int Validate(const RExportRequest &request);
};
