#pragma once
// Formatted printing in the user's hexadecimal style, 8-bit string copies and
// comparisons, tolerant number conversion and dotted version comparison.
#include <QString>
#include <cstdarg>
#include <cstddef>

// Format strings write hex numbers as an X conversion followed by the letter
// h ("%Xh", "%llXh", "%0*Xh"); the formatter turns that into the user's style.
// Hex-marker styles: 0 suffix h, 1 prefix "0x", 2 no marker.
enum RHexMarkerStyle { R_HEX_SUFFIX_H = 0, R_HEX_PREFIX_0X = 1, R_HEX_NO_MARKER = 2 };

class RFormatOptions
{
public:
    // The settings record hands over where its two display options live, so
    // the formatter always sees their current values; null pointers mean 0.
    static void SetSource(const int *lowercaseHex, const int *hexMarkerStyle);
    static int LowercaseHex();
    static int HexMarkerStyle();
};

// Rewrites a format for the given options (what FormatPrintf prints with).
QByteArray RewriteHexFormat(const char *format, int lowercaseHex, int hexMarkerStyle);

// Prints into buffer (size bytes including the terminating zero, always
// terminated when size > 0). Returns the number of characters stored, or -1
// on an encoding error. Output that does not fit is cut.
int FormatPrintf(char *buffer, size_t size, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
int FormatPrintfV(char *buffer, size_t size, const char *format, va_list args);
// Convenience: the formatted text as a QString (UTF-8 decoded), any length.
QString FormatString(const char *format, ...);

// Copy in storage from new[] (free with delete[]); null gives a new empty string.
char *StrDup(const char *text);

// The C library's case-insensitive comparisons; the second looks at no
// more than length characters.
int StrCaseCompare(const char *a, const char *b);
int StrNCaseCompare(const char *a, const char *b, size_t length);

// True for an empty text or a text that converts to a double.
bool IsValidDouble(const QString &text);
// 0 for an empty text or one that is not a number.
double StringToDouble(const QString &text);

// The product's name and dotted version, as the title bar, the About box
// and new files show them.
QString GetProductName();
QString GetProductVersion();
// Compares a dotted version text with the program's own version 17.0.2.
int CompareWithProgramVersion(const QString &text);
// Compares two dotted version texts part by part (missing parts count as 0).
int CompareVersions(const QString &a, const QString &b);
