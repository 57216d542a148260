#pragma once
// Texts for menus, labels, HTML and XML, sizes and counts for the user, and
// byte-buffer searches. Pure functions; none keeps state.
#include "base/Types.h"

#include <QString>

class QObject;

// Menu and label texts.
QString EscapeAmpersands(const QString &text);
QString StripAmpersands(const QString &text);
QString GetOptionsMenuText();

// HTML and XML.
QString EscapeHtml(const QString &text);
QString StripHtml(const QString &text);
QString EscapeXml(const QString &text);
// With a name: the quoted value after the first occurrence of the name, when
// it lies inside the first tag. Without: the text after the first tag.
QString GetXmlValue(const QString &xml, const char *name);

// The first maximum characters and "..." once the text reaches the maximum.
QString TruncateText(const QString &text, int maximum);

// Every CR, LF and U+2028 replaced by a space.
QString LineBreaksToSpaces(QString text);
// Codes 32 to 127, 127 included.
bool IsPrintableAscii(Rint64 code);

// Zero-terminated 16-bit texts.
int Utf16Length(const char16_t *text);
int Utf16Length(const unsigned short *text);

// Numbers and buffers.
QString FormatSize(Rint64 count, bool blankSmall);
QString FormatWithThousands(Rint64 count);
// First index at or after start where the whole pattern lies in the buffer,
// or -1.
int FindBytes(const void *buffer, int length, const void *pattern, int patternLength, int start);
// Byte length of the text before its zero terminator; kind 1 for 8-bit
// units, 2 for 16-bit units.
int FindTerminator(const void *buffer, int length, int kind);

// True when object is ancestor or one of its descendants.
bool IsChildOf(const QObject *ancestor, const QObject *object);
