#pragma once
// Re-encoding of text between two character sets: decode in the source set,
// optionally rewrite every line feed to one kind, encode in the target set,
// replace what the target cannot hold, and strip or write byte-order marks.
#include "base/Types.h"

#include <cstdint>

class RCharSet;
class RDataPage;
class RFile;

// Byte-order-mark modes.
enum : int { CONVERT_BOM_KEEP = -1, CONVERT_BOM_REMOVE = 0, CONVERT_BOM_WRITE = 1 };

// 2 when (ch, next) is CR LF; 1 for another line-feed character of the set's
// family (EBCDIC adds U+0085; UTF-16 adds FF, U+0085, U+2028, U+2029); else 0.
int GetLinefeedLength(const RCharSet *set, uint16_t ch, uint16_t next);

// Converts [start, start + size) of the document (or, with a null document,
// of the memory block) into a new temporary document that the caller owns.
// lineFeedType 0 keeps line feeds, 1 to 13 rewrites them to that kind;
// replacement is one UTF-16 unit (its low byte is written raw into sets
// limited to characters below 0x80). Null when there is nothing to do or the
// run was cancelled. sourceUsed, when given, receives the source bytes
// converted: a UTF-16 range of odd length leaves its last byte out.
RFile *ConvertCharacters(RFile *document, const uint8_t *memory, Rint64 start, Rint64 size,
                         RCharSet *source, int sourceEndian, RCharSet *target, int targetEndian,
                         int lineFeedType, uint16_t replacement, int markMode, bool progress,
                         Rint64 *sourceUsed = nullptr);

// Converts a range of the page's document in place as one undo step
// "Convert". Returns the bytes of the range that were replaced (the size, or
// one less for an odd UTF-16 range whose last byte stays as it was), 0 when
// there was nothing to do, -1 on refusal, cancel or failure.
Rint64 ConvertRange(RDataPage *page, Rint64 start, Rint64 size, RCharSet *source, int sourceEndian,
                    RCharSet *target, int targetEndian, int lineFeedType, uint16_t replacement,
                    int markMode);
