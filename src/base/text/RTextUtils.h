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
QString RepeatChar(QChar c, int count);
// Drops the first word, which runs up to the next upper-case letter or "&".
QString SkipFirstWord(const QString &text);

// HTML and XML.
QString EscapeHtml(const QString &text);
QString StripHtml(const QString &text);
QString EscapeXml(const QString &text);
// With a name: the quoted value after the first occurrence of the name, when
// it lies inside the first tag. Without: the text after the first tag.
QString GetXmlValue(const QString &xml, const char *name);

// Line breaks and 8-bit texts.
QString LineBreaksToSpaces(const QString &text);
bool HasLineBreak(const QString &text);
void TrimSpaces(char *text);
int Utf16Length(const char16_t *text);
int Utf16Length(const unsigned short *text);
bool IsPrintableAscii(int code);
bool IsPrintableAscii(Rint64 code);
unsigned char ToUpperWin1252(unsigned char c);
bool IsLetterWin1252(unsigned char c);
// out needs room for 3 * strlen(text) + 1 bytes.
void UrlEncode(const char *text, char *out);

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
