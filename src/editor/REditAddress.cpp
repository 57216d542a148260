// Texts of the address column: addresses in nine modes and line numbers.
#include "editor/REditOrvo.h"

#include "document/RAddressMap.h"
#include "document/RLineIndex.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Appends to text (of kAddressTextSize bytes) without overrunning it.
void Append(char *text, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Writes nothing when text already fills the buffer but for its terminator; otherwise vsnprintf
// writes at most the room left, so a long piece is cut short and text stays terminated.
void Append(char *text, const char *format, ...)
{
    const size_t used = std::strlen(text);
    if (used + 1 >= size_t(REditOrvo::kAddressTextSize))
        return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(text + used, size_t(REditOrvo::kAddressTextSize) - used, format, args);
    va_end(args);
}

// Removes a trailing separator and hex mark from a FormatHexAddress text.
void StripSeparatorAndMark(char *text, char separator)
{
    // Removes at most one trailing separator and one 'h' before it; a "0x" prefix stays, so a
    // 0x-style text loses only its separator.
    size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == separator)
        text[--n] = 0;
    if (n > 0 && text[n - 1] == 'h')
        text[--n] = 0;
}

} // namespace

// Pads with zeros to addressDigits, capped at 32; value 0x1A2B3 with 8 digits, colon groups,
// trailing h and a colon separator gives "0001:A2B3h:" and returns 5, the digits the value needs
// unpadded.
int REditOrvo::FormatHexAddress(Rint64 value, char *text)
{
    const char separator = addressColonAfter ? ':' : ' ';
    char digits[32];
    std::snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(value));
    const int valueDigits = int(std::strlen(digits));
    char padded[48];
    const int width = std::min(std::max(addressDigits, valueDigits), 32);
    std::snprintf(padded, sizeof padded, "%0*llX", width, static_cast<unsigned long long>(value));

    char grouped[64];
    int n = 0;
    const int total = int(std::strlen(padded));
    for (int i = 0; i < total; ++i) {
        grouped[n++] = padded[i];
        const int after = total - i - 1;
        // A colon goes wherever a multiple of four digits remains to its right, so groups count
        // from the right end: 0001A2B3 becomes 0001:A2B3.
        if (addressColonGroups && after > 0 && after % 4 == 0)
            grouped[n++] = ':';
    }
    grouped[n] = 0;

    text[0] = 0;
    if (addressTypeSpecifiers && hexMarkerStyle == 1)
        Append(text, "0x");
    Append(text, "%s", grouped);
    if (addressTypeSpecifiers && hexMarkerStyle == 0)
        Append(text, "h");
    Append(text, "%c", separator);
    return valueDigits;
}

int REditOrvo::FormatAddress(Rint64 line, Rint64 address, char *text)
{
    text[0] = 0;
    const char separator = addressColonAfter ? ':' : ' ';
    if (addressFormat == 4) {
        if (line < 0)
            line = GetLineOfAddress(address);
        if (line < 0)
            return 0; // no line holds the address
        text[0] = ' ';
        text[1] = 0;
        char number[32];
        std::snprintf(number, sizeof number, "%*lld", minLineNumberDigits,
                      static_cast<long long>(line + 1));
        if (lineNumberLeadingSpace)
            Append(text, "%s", number);
        else
            std::snprintf(text, size_t(kAddressTextSize), "%s", number);
        return 0;
    }
    if (address < 0) {
        if (line < 0)
            return 0;
        if (textMode && lineIndex)
            address = lineIndex->GetLineStart(line);
        else
            address = line * bytesPerLine;
        if (address < 0)
            return 0;
    }
    // The map turns a file position into the address shown; every mode below formats the mapped
    // value.
    if (addressMap)
        address = addressMap->PositionToAddress(address);

    switch (addressFormat) {
    case 0:
        return FormatHexAddress(address, text);
    case 1:
        std::snprintf(text, size_t(kAddressTextSize), "%*lld%c", minAddressDigits,
                      static_cast<long long>(address), separator);
        return 0;
    case 3:
        std::snprintf(text, size_t(kAddressTextSize), "%*llo", minAddressDigits,
                      static_cast<unsigned long long>(address));
        if (addressTypeSpecifiers)
            Append(text, "o");
        Append(text, "%c", separator);
        return 0;
    case 5:
    case 6: {
        // With sectorOffset 0 and sectorSize 512, address 1300 gives sector 2 and offset 276; mode
        // 5 writes the sector in hex then "|114", mode 6 "2|276", both offsets three wide.
        // Addresses before sectorOffset, or a sector size not above 0, leave text empty.
        const Rint64 r = address - sectorOffset;
        if (r < 0 || sectorSize <= 0)
            return 0;
        const Rint64 sector = r / sectorSize;
        const int offset = int(r % sectorSize);
        if (addressFormat == 5) {
            const int digits = FormatHexAddress(sector, text);
            StripSeparatorAndMark(text, separator);
            const int width = sectorSize < 256 ? 2 : sectorSize < 4096 ? 3 : 4;
            Append(text, "|%0*X", width, unsigned(offset));
            if (addressTypeSpecifiers)
                Append(text, "h");
            Append(text, "%c", separator);
            return digits;
        }
        const int width = sectorSize < 100 ? 2 : sectorSize < 1000 ? 3 : 4;
        std::snprintf(text, size_t(kAddressTextSize), "%*lld|%0*d%c", minAddressDigits,
                      static_cast<long long>(sector), width, offset, separator);
        return 0;
    }
    case 7:
        // Mode 7 shows a single space whatever the address.
        text[0] = ' ';
        text[1] = 0;
        return 0;
    case 8: {
        // Modes 8 and 9 count two-byte words: address 0x100 shows as 80w in hex, or 128w in
        // decimal in mode 9, before padding, marks and separator.
        const int digits = FormatHexAddress(address / 2, text);
        StripSeparatorAndMark(text, separator);
        Append(text, "w");
        if (addressTypeSpecifiers)
            Append(text, "h");
        Append(text, "%c", separator);
        return digits;
    }
    case 9:
        std::snprintf(text, size_t(kAddressTextSize), "%*lldw%c", minAddressDigits,
                      static_cast<long long>(address / 2), separator);
        return 0;
    // Any other mode leaves text empty and returns 0, as every mode not built on FormatHexAddress
    // does.
    default:
        return 0;
    }
}
