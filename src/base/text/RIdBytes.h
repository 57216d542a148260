#pragma once
// Identification bytes ("ID bytes"): the hex text of template and script
// entries that a file's first bytes must match, and a loose hex-text parser
// for typed byte arguments. Both work on caller-supplied buffers.
//
// ID-bytes text: alternatives separated by ","; each a run of hex bytes
// (two digits, or one digit followed by a space or ",") and skips "[+n]";
// spaces anywhere; everything from "//" on is a comment.
#include <QString>
#include <cstdint>

// With error null: true when data matches any alternative. With error given:
// nothing is compared, the text is only checked; error is cleared and gets
// the first problem found, and the result is false.
bool ParseIdBytes(const QString &text, const uint8_t *data, int length, QString *error = nullptr);
// True when the text has no error; the error, if any, goes to *error.
bool ValidateIdBytes(const QString &text, QString *error = nullptr);

// Reads the first `length` characters of loose hex text ("0x41", "41h",
// "\x41", "41 42") into out, which must hold length / 2 bytes. Returns the
// bytes written; *bad is 1 when a character outside the accepted set was met.
int ParseHexBytes(const char *text, uint8_t *out, int length, int *bad = nullptr);

int HexDigitValue(char c);
int HexDigitValueW(char16_t c);
// "0"-"9", "A"-"F" for 0-15; a space otherwise.
char HexDigitChar(int value);
