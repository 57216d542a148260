#pragma once
// Find Strings: runs of characters of chosen classes in a byte range,
// looked for as text in the page's character set, as UTF-16, or both, and
// written as hits into a result set.
#include "base/Types.h"

#include <QObject>
#include <QString>
#include <cstdint>

class RFile;
class RFindRanges;

// Class mask bits of the character table.
enum RFindStringsClass : uint32_t {
    FS_LETTERS = 0x1,
    FS_LETTERS_ALL = 0x2,
    FS_NUMBERS = 0x4,
    FS_NUMBERS_ALL = 0x8,
    FS_SYMBOLS = 0x10,
    FS_UNDERSCORE = 0x20,
    FS_SPACES = 0x40,
    FS_LINEFEEDS = 0x80,
    FS_CUSTOM = 0x100,
    FS_DEFAULT = 0x75
};

// A new table of 65536 entries (1 allowed); the caller frees it with delete[].
uint8_t *BuildCharTable(uint32_t mask, const QString &custom);
// 0 valid, -1 not; marks the characters in table when given; with report
// the first fault is shown as an error box. Values outside the table are
// refused.
int ParseCustomChars(const QString &custom, int report, uint8_t *table,
                     QString *errorOut = nullptr);

class RFindStrings : public QObject
{
    Q_OBJECT

public:
    RFindStrings();
    // 0 finished, -90 cancelled, -1 invalid range. String type 0 ASCII,
    // 1 Unicode, 2 both.
    int Find(RFile *document, Rint64 start, Rint64 size, int stringType, RFindRanges *set,
             const uint8_t *table, int minimumLength, int requireNull, int endian, int charSet);

    int32_t LastSignalMs = 0;

signals:
    void FindStringsUpdated(RFindRanges *set, Rint64 start, Rint64 size);

private:
    void ReportString(RFindRanges *set, Rint64 start, Rint64 size, bool unicode);
};
