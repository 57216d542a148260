#pragma once
// Numbers of a data type to text and back: the raw bytes of a type code
// (the scalar codes of the language's values, 0..16) in a display format,
// the program's integer notation ("0x1F", "1Fh", "1F,x", "'A'"), half
// precision and byte order helpers.
#include <QString>
#include <QVariant>
#include <cstdint>

// Display formats.
enum : int {
    DISPLAY_FORMAT_DECIMAL = 1,
    DISPLAY_FORMAT_HEX = 2,
    DISPLAY_FORMAT_OCTAL = 3,
    DISPLAY_FORMAT_BINARY = 4,
    DISPLAY_FORMAT_DECIMAL_HEX = 6,
};

// Text buffers handed to the formatters hold this many bytes.
enum : int { TYPED_VALUE_BUFFER_SIZE = 240 };

// Writes the text of one number of `type` read from `data` (at least the
// type's size) into `buffer`. 0, or -1 with an empty text for an invalid
// type or short data.
int FormatTypedValue(int type, const void *data, int dataLength, char *buffer, bool swap,
                     int format, bool markerFlag, int markerStyle);
QString FormatTypedValueString(int type, const void *data, int dataLength, bool swap, int format,
                               bool markerFlag, int markerStyle);
// The same text as a QVariant holding a QString.
QVariant FormatTypedValueVariant(int type, const void *data, int dataLength, bool swap, int format,
                                 bool markerFlag, int markerStyle);

// A 64-bit value in a display format into a buffer of
// TYPED_VALUE_BUFFER_SIZE bytes; binary text has at least groupCount groups
// of eight digits (as many as the buffer holds).
void FormatIntegerText(int64_t value, char *buffer, int format, bool markerFlag, int groupCount,
                       int markerStyle);
QString FormatInteger(int64_t value, int format, bool markerFlag, int markerStyle);

// Style 1 puts "0x" in front, style 0 "h" after, other styles nothing.
void AddHexMarker(char *buffer, int style);
QString AddHexMarkerString(const QString &text, int style);

// Parses an integer in the program's notation. error: 0 success, -1 empty,
// -2 invalid character, -3 too many digits or a value above 64 bits.
int64_t ParseIntegerText(const char *text, int base, int *error, bool signAllowed,
                         bool prefixesAllowed, int *negative);
int64_t ParseInteger(const QString &text, int base, int *error, bool signAllowed,
                     bool prefixesAllowed, int *negative);

// Parses text of at most 255 characters into the bytes of `type`: 0, -2 for
// an integer that does not fit the type, -1 for any other failure.
int ParseTypedValue(const QString &text, int type, void *output, int *sizeOut, bool swap, int base);
int ParseTypedValueText(const char *text, int type, void *output, int *sizeOut, bool swap,
                        int base);

// ---- Byte order

// Copies `length` bytes (at most 16) of data into buffer in reverse order and
// returns buffer. Without a buffer a per-thread 16-byte buffer is used, valid
// until the thread's next such call. More than 16 bytes copies nothing and
// shows an error box; 0 or fewer copies nothing.
unsigned char *SwapByteOrder(const void *data, int length, void *buffer = nullptr);
// Reverses `length` bytes in place.
void ReverseBytes(void *buffer, int length);
// Swaps the two bytes of each whole 16-bit unit of the first byteLength bytes.
void SwapUInt16Array(void *buffer, int byteLength);
uint16_t BytesToUInt16(const void *bytes, bool bigEndian);
void BytesToUInt16Array(const void *bytes, uint16_t *values, int count, bool bigEndian);

// ---- IEEE 754 half precision
float HalfToFloat(uint16_t half);
double HalfToDouble(uint16_t half);
uint16_t FloatToHalf(float value);
uint16_t DoubleToHalf(double value);
// Runs of values; each returns 0 and does nothing when a pointer is null.
int FloatsToHalves(uint16_t *halves, const float *floats, int count);
int DoublesToHalves(uint16_t *halves, const double *doubles, int count);

// ---- Number lists and escapes

// Each byte (unsigned) in a display format, one space between: 1 "%d",
// 2 "%02X", 3 "%o", 4 eight binary digits; other formats give the spaces only.
QString BytesToNumberText(const void *bytes, int length, int format);
// The same into a buffer of bufferSize bytes (cut to fit, always terminated);
// returns the number of characters written.
int BytesToNumberBuffer(const void *bytes, char *buffer, int bufferSize, int length, int format);
// "\xHH" per byte (upper-case digits), as regular expressions take bytes.
QString BytesToEscapedHex(const void *bytes, int length);
inline QString BytesToRegexHex(const void *bytes, int length)
{
    return BytesToEscapedHex(bytes, length);
}
// The bytes as one big-endian unsigned number in base 2, 8, 10 or 16 (digits
// 0-9 and A-F, no leading zeros, "0" for zero). Null for another base or no
// bytes; otherwise free with delete[].
char *BytesToBaseText(const void *bytes, int length, int base);
// Reads text in sourceBase (no sign, no C prefixes) and writes it in
// targetFormat without marker. With keepSign a leading "+", "-" or "<" is set
// aside and put back in front. Empty for empty or unreadable text.
QString ConvertNumberText(const QString &text, int sourceBase, int targetFormat, bool keepSign);
// Decodes a C string literal body: the first character (the opening quote)
// is skipped and reading stops at the next unescaped double quote or the end.
// Returns new[] storage with a terminating zero; *length (when given) counts
// the decoded bytes, embedded zeros included.
char *UnescapeCString(const char *quoted, int *length);
// A buffer of at least neededCount copies of a pattern: when *capacity is
// below neededCount the old buffer is freed (delete[]) and replaced by one of
// neededCount + 8 copies, and *capacity becomes neededCount + 8.
unsigned char *EnsurePatternBuffer(unsigned char *buffer, const void *pattern, int patternLength,
                                   int64_t neededCount, int64_t *capacity);
