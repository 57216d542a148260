#pragma once
// Numbers of a data type to text and back: the raw bytes of a type code
// (the scalar codes of the language's values, 0..16) in a display format,
// the program's integer notation ("0x1F", "1Fh", "1F,x", "'A'"), half
// precision and byte order helpers.
#include <QString>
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

// A 64-bit value in a display format; binary text has at least groupCount
// groups of eight digits.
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

// Reverses `length` bytes in place.
void ReverseBytes(void *buffer, int length);

// IEEE 754 half precision.
float HalfToFloat(uint16_t half);
double HalfToDouble(uint16_t half);
uint16_t FloatToHalf(float value);
uint16_t DoubleToHalf(double value);
