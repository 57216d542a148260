#pragma once
// Turns a document's bytes into characters for the editor view: a 256-entry
// table for single-byte sets, direct assembly of UTF-16 units, and the
// set's codec fed one unit at a time (with its state carrying partial
// sequences) for the multi-byte sets.
#include <QTextCodec>
#include <cstdint>

class RCharSet;

// One decoded character and the bytes it came from.
struct REditChar
{
    char16_t units[2] = {0, 0};
    int count = 0;
    int start = 0; // byte offset of its first unit
    int end = 0;   // byte offset after its last unit
    char32_t Code() const;
};

class REditDecoder
{
public:
    REditDecoder();
    REditDecoder(const REditDecoder &) = delete;
    REditDecoder &operator=(const REditDecoder &) = delete;

    void SetCharSet(RCharSet *set, int bigEndian);
    RCharSet *CharSet() const { return m_set; }
    // Bytes fed per step: 2 for UTF-16, else 1.
    int UnitBytes() const { return m_unitBytes; }
    // Only characters below 128 count as printable (ASCII, EBCDIC).
    bool Only7Bit() const;

    // A state for the codec path, fresh for a new run of bytes.
    static void ResetState(QTextCodec::ConverterState *state);
    // Decodes one unit into at most two UTF-16 units; 0 when it completes no
    // character (a partial sequence stays in the state, an undecodable byte
    // of a table set yields nothing).
    int DecodeUnit(const uint8_t *bytes, char16_t out[2], QTextCodec::ConverterState *state);
    // The next character from *pos on; false at the end of the buffer.
    // Undecodable units are skipped; a surrogate pair is one character.
    bool NextChar(const uint8_t *bytes, int length, int *pos, QTextCodec::ConverterState *state,
                  REditChar *out);
    // Calls visit(const REditChar &) for each character of the buffer until
    // it returns false; true when it stopped the walk.
    template<class F>
    bool ForEachChar(const uint8_t *bytes, int length, F &&visit)
    {
        QTextCodec::ConverterState state;
        ResetState(&state);
        REditChar c;
        int p = 0;
        while (NextChar(bytes, length, &p, &state, &c))
            if (!visit(c))
                return true;
        return false;
    }

private:
    enum Mode { ModeTable, ModeUtf16, ModeCodec };
    void BuildTable();

    RCharSet *m_set = nullptr;
    int m_bigEndian = 0;
    int m_unitBytes = 1;
    Mode m_mode = ModeTable;
    bool m_utf8 = false;
    int32_t m_table[256];
};
