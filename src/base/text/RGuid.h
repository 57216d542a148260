#pragma once
// GUIDs in their usual text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
// over the 16 bytes as they lie in memory (first three fields little-endian).
#include <QString>
#include <cstdint>

QString GuidToString(const uint8_t bytes[16]);
// Reads one to sixteen hexadecimal pairs; braces, dashes and blanks between
// them are skipped. 0, or -1 for any other character or no pair at all.
// Bytes not read stay 0.
int StringToGuid(const QString &text, uint8_t out[16]);
