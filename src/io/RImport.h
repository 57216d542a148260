#pragma once
// Import of text encodings of binary data back into a document: hex,
// decimal and binary text, C and Java arrays, Intel Hex, Motorola S-records,
// Base64 and UUencode. Malformed input never stops an import; the first line
// of each kind of problem is remembered and reported in the result.
#include "base/Types.h"

#include <QString>
#include <cstdint>
#include <cstdio>
#include <vector>

class RFile;
class RImportTarget;

// Import types (the script language predefines the same values).
enum RImportType : int {
    IMPORT_HEXTEXT = 0,
    IMPORT_DECTEXT = 1,
    IMPORT_BINARYTEXT = 2,
    IMPORT_SOURCECODE = 3,
    IMPORT_INTEL = 4,
    IMPORT_MOTOROLA = 5,
    IMPORT_BASE64 = 6,
    IMPORT_UUENCODE = 7,
};

// The settings an import reads; FromSettings takes them from the settings
// record (defaults when there is none).
struct RImportOptions
{
    int defaultByte = 0;
    int intelWords = 0;
    int motorolaWords = 0;
    int intelStartAddress = 1;
    int motorolaStartAddress = 1;

    static RImportOptions FromSettings();
};

class RImport
{
public:
    // Lines are read in pieces of at most this many characters.
    enum { LineLimit = 8192, BufferSize = 8194 };

    RImport();
    explicit RImport(const RImportOptions &options);

    // Decodes fileName into the empty document target. Results: -3 type
    // outside 0..7; -1 the file cannot be opened or the document refused an
    // edit; -2 nothing was imported; -9 cancelled; otherwise 0, or the first
    // line with invalid text, else 20000000 + the first line whose length was
    // not divisible by 4, else 10000000 + the first line with a bad checksum.
    int ImportFile(int type, const QString &fileName, RFile *target);
    // The same into any target (memory in tests).
    int ImportFile(int type, const QString &fileName, RImportTarget &target);

    // Guesses the import type of a file: 0-7, or -1 when it cannot be opened
    // or no rule decided within the first 100 lines.
    int DetectFormat(const QString &fileName);

    // Reads one line of at most LineLimit characters from a C stream into
    // buffer (BufferSize bytes, NUL-terminated) without its line end, and for
    // types other than Base64 and UUencode without its comments; the line's
    // length goes to *length when given. 0, or -1 at end of file.
    int ReadLine(FILE *stream, char *buffer, int type, bool *hadLineFeed, int *length = nullptr);

    // The filter text of an import type in the file dialog, empty when
    // unknown; and the text that offers all of them.
    static QString FilterText(int type);
    static QString AllTypesFilterText();

    // Result of a decoded line.
    struct Decoded
    {
        int count = 0;        // bytes in the decode buffer
        Rint64 position = -1; // new import position (records), -1 to keep
        bool stop = false;    // end of data: stop reading
    };
    // Decodes one line (comments already removed) of a type into out, which
    // holds at least BufferSize bytes. Exposed for tests.
    Decoded DecodeLine(int type, char *line, int length, uint8_t *out);
    // Removes "//" and "/* */" comments in place (across lines); returns the
    // new length.
    int RemoveComments(char *line, int length);

    // Members, reset at the start of ImportFile and DetectFormat.
    int inBlockComment = 0;
    int firstInvalidTextLine = 0;
    int firstBadChecksumLine = 0;
    int firstBadLengthLine = 0;
    int insideBraces = 0;
    Rint64 addressBase = 0;
    int lineNumber = 0;

private:
    void Reset();
    void MarkInvalid()
    {
        if (firstInvalidTextLine == 0)
            firstInvalidTextLine = lineNumber;
    }
    void MarkBadLength()
    {
        if (firstBadLengthLine == 0)
            firstBadLengthLine = lineNumber;
    }
    int DecodeHexText(const char *line, int length, uint8_t *out);
    int DecodeDecimalText(const char *line, int length, uint8_t *out);
    int DecodeBinaryText(const char *line, int length, uint8_t *out);
    int DecodeSourceCode(const char *line, int length, uint8_t *out, bool *stop);
    Decoded DecodeIntelHex(const char *line, int length, uint8_t *out);
    Decoded DecodeMotorola(const char *line, int length, uint8_t *out);
    int DecodeBase64(const char *line, int length, uint8_t *out);
    int DecodeUuencode(const char *line, int length, uint8_t *out);
    void VerifyChecksum(const char *line, int length, int countColumn, bool intel);
    bool ParseSourceToken(const char *token, int length, uint8_t *value);

    RImportOptions m_options;
    int m_waitingDigit = -1; // hex text: a digit still waiting for its partner
    int m_bitCount = 0;      // binary text: bits collected towards a byte
    int m_bitValue = 0;
};
