#pragma once
// Process-wide state of the scanner, shared by the generated scanner and
// RScanner.cpp. Not locked: one parse at a time.

#include <cstddef>
#include <vector>

class RParseHost;

struct RScannerState
{
    static int Lines;           // line breaks since the last reset
    static int Column;          // characters since the last line break
    static bool AtEnd;          // the end of the input was returned
    static const char *Token;   // text of the last token, "" at the end
    static RParseHost *Compile; // the compile being parsed

    static void NewLine()
    {
        ++Lines;
        Column = 0;
    }
    static void EndOfInput()
    {
        AtEnd = true;
        Token = "";
    }
    static void Restart()
    {
        AtEnd = false;
        Token = "";
    }
    // Moves the counters over the text of one token: "\r\n", "\n" and a lone
    // "\r" each count as one line.
    static void Advance(const char *text, int length);
    // Heap copy of a token text, freed with delete[], with the NUL bytes
    // the scanned text held at their places again.
    static char *CopyText(const char *text, int length);
    // The text being scanned, in which each NUL at the offsets nuls
    // (ascending) was replaced; null when none.
    static void SetInput(const char *text, size_t length, std::vector<size_t> nuls);
};
