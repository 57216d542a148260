#pragma once
// Moving between bytes, single characters and strings through a character
// set found by id (an unknown id means the ANSI set). Byte order flags: 1
// big-endian, 0 little-endian. Slots: 0 little-endian or only form, 1
// big-endian form. Arrays returned here come from new[]; the caller frees
// them with delete[].
#include "base/Types.h"

#include <QString>
#include <cstdint>

// ---- one character
uint8_t AsciiToEbcdic(uint16_t ch);
uint8_t EbcdicToAscii(uint8_t byte);
// Bytes below 0x80 stand for themselves in every set but EBCDIC.
uint16_t CharsetByteToUnicode(int setId, uint8_t byte);
// The byte as a signed 8-bit value, or 256 when the set has none.
int CharsetUnicodeToByte(int setId, uint16_t unit);
// The Unicode set gives two bytes (high byte zero), every other set one.
void EncodeCharUnit(uint8_t ch, uint8_t *out, int *length, int setId, int bigEndian);

// ---- runs of characters
// dest holds 2 * length bytes and may be src.
void CharsetBytesToUtf16Bytes(const uint8_t *src, uint8_t *dest, Rint64 length, int bigEndian,
                              int setId);
// count units become count bytes (none: 0); dest may be src.
void Utf16BytesToCharsetBytes(const uint8_t *src, uint8_t *dest, Rint64 count, int bigEndian,
                              int setId);
// byteLength / 2 units of the string (at most its length) as bytes.
void StringToUtf16Bytes(const QString &text, uint8_t *dest, Rint64 byteLength, int bigEndian);
QString Utf16BytesToString(const uint8_t *bytes, int byteLength, int bigEndian);
int CopyStringUtf16(const QString &text, char16_t *dest, int count);
void LatinBytesToEbcdic(const uint8_t *src, uint8_t *dest, int length);
void EbcdicBytesToLatin(const uint8_t *src, uint8_t *dest, int length);

// ---- strings and sets
// The encoded string and one zero byte; no byte-order mark is written.
uint8_t *StringToCharsetBytes(const QString &text, int setId, int slot, int *lengthOut,
                              bool invalidToNull);
// length -1 reads up to the first zero byte.
QString CharsetBytesToString(const char *bytes, int setId, int length, int slot);

// ---- find strings
// The bytes (new[]) of the character or escape at position: \\ \a \b \e \f
// \n \r \t \v and \xHH (a \x with fewer than two characters after it is
// code 0); in hex mode a pair of hex digits, else no byte and one character
// consumed.
uint8_t *ParseFindChar(bool hexMode, const QString &text, int position, int setId, int slot,
                       int *count, int *consumed);
