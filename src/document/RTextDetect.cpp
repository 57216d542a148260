/*
 * Classifies the start of a document as empty, text, binary or tagged text, and for text may name
 * UTF-16 of one byte order or UTF-8. DetectFileKind reads at most 1024 bytes under the file's lock
 * and passes them to DetectTextKind. That function first looks for a byte-order mark; without one
 * it counts printable bytes, zeros at even and odd positions, control and high bytes and valid
 * UTF-8 sequences, then picks a verdict from their percentages of the sample. A leading '<' can
 * afterwards turn any verdict into tagged.
 */
#include "document/RTextDetect.h"

#include "base/text/RCharSetIds.h"
#include "document/RFile.h"

#include <algorithm>

namespace RTextDetectImpl {

// Percent of the sample, in single precision as the decision table expects.
inline float Percent(int32_t count, int32_t n)
{
    // Example: a count of 500 in a sample of 1024 gives about 48.8.
    return float(count) / float(n) * 100.0f;
}

// The number of continuation bytes a UTF-8 lead byte announces: 110xxxxx one, 1110xxxx two,
// 11110xxx three; continuation bytes and 0xF8 to 0xFF give 0.
int LeadLength(uint8_t b)
{
    if ((b & 0xE0) == 0xC0)
        return 1;
    if ((b & 0xF0) == 0xE0)
        return 2;
    if ((b & 0xF8) == 0xF0)
        return 3;
    return 0;
}

} // namespace RTextDetectImpl

int DetectTextKind(const uint8_t *buf, int n, Rint64 size, int *endian, int *charSet)
{
    using namespace RTextDetectImpl;
    int dummyEndian, dummyCharSet;
    int &e = endian ? *endian : dummyEndian;
    int &cs = charSet ? *charSet : dummyCharSet;
    e = -1;
    cs = -1;
    if (size == 0 || n <= 0)
        return R_KIND_EMPTY;

    int result = R_KIND_TEXT;
    int start = 0;
    bool marked = false;
    // A UTF-8 mark counts only when at least one byte follows it, since n must reach 4.
    if (n >= 3) {
        if (buf[0] == 0xFE && buf[1] == 0xFF) {
            e = 1;
            cs = CHARSET_UNICODE;
            start = 2;
            marked = true;
        } else if (buf[0] == 0xFF && buf[1] == 0xFE) {
            e = 0;
            cs = CHARSET_UNICODE;
            start = 2;
            marked = true;
        } else if (n >= 4 && buf[0] == 0xEF && buf[1] == 0xBB && buf[2] == 0xBF) {
            cs = CHARSET_UTF8;
            start = 3;
            marked = true;
        }
    }

    if (!marked) {
        // Indexed by position parity: UTF-16 text of ASCII characters puts its zero bytes all at
        // even or all at odd positions.
        int32_t printable[2] = {0, 0}, zerosAt[2] = {0, 0};
        int32_t zeros = 0, newlines = 0, control = 0, high = 0, utf8 = 0;
        bool allValid = true;
        for (int j = 0; j < n; ++j) {
            uint8_t b = buf[j];
            int lead = LeadLength(b);
            if (b >= 0x20 && b <= 0x7E) {
                ++printable[j & 1];
            } else if (b == 0) {
                ++zeros;
                ++zerosAt[j & 1];
            } else if (b == 0x0A || b == 0x0D) {
                ++newlines;
                ++printable[j & 1];
            } else if (b == 0x09 || b == 0x0C) {
                // Tabs and form feeds are text: counted as control, a
                // tab-indented source or a makefile would open as binary.
                ++printable[j & 1];
            } else if (lead == 0) {
                // Bytes below 0x20 not handled above count as control; 0x7F, stray continuation
                // bytes and 0xF8 to 0xFF count as high.
                if (b < 0x7F)
                    ++control;
                else
                    ++high;
            } else {
                // Continuation bytes past the sample do not count against it.
                bool valid = true;
                for (int k = 1; k <= lead && j + k < n; ++k)
                    if ((buf[j + k] & 0xC0) != 0x80)
                        valid = false;
                if (valid) {
                    utf8 += lead + 1;
                    // Skips the continuation bytes; a sequence cut off at the sample's end may
                    // push j past n, which simply ends the loop.
                    j += lead;
                } else {
                    ++high;
                    allValid = false;
                }
            }
        }
        // Zeros at even positions with printable bytes at odd ones mean big-endian UTF-16; the
        // other parity may hold at most one zero.
        if (zerosAt[1] <= 1 && Percent(zerosAt[0], n) > 40 && Percent(printable[1], n) > 40) {
            e = 1;
            cs = CHARSET_UNICODE;
            result = R_KIND_TEXT;
        } else if (zerosAt[0] <= 1 && Percent(zerosAt[1], n) > 40 &&
                   Percent(printable[0], n) > 40) {
            e = 0;
            cs = CHARSET_UNICODE;
            result = R_KIND_TEXT;
        } else if (zeros == 0 && Percent(high, n) < 10 && Percent(control, n) < 1) {
            result = R_KIND_TEXT;
            // Text where over 20 percent of the bytes lie in valid UTF-8 sequences is UTF-8;
            // otherwise the set stays -1.
            if (allValid && Percent(utf8, n) > 20)
                cs = CHARSET_UTF8;
        } else if (Percent(newlines, n) > 0.5f && zeros == 0 && allValid &&
                   Percent(control, n) < 1 && Percent(utf8, n) > 20) {
            // Reached only when high bytes make up 10 percent or more: such a sample is still
            // UTF-8 text when it has line breaks, no zeros and every multibyte sequence is valid.
            result = R_KIND_TEXT;
            cs = CHARSET_UTF8;
        } else {
            result = R_KIND_BINARY;
        }
    }

    // Checked after every verdict, binary included: a '<' at the first byte after any mark and a
    // '>' before the next '<' make the sample tagged.
    if (buf[start] == '<' && start + 1 < n) {
        for (int k = start + 1; k < n; ++k) {
            if (buf[k] == '>')
                result = R_KIND_TAGGED;
            else if (buf[k] == '<')
                break;
        }
    }
    return result;
}

int DetectFileKind(RFile *file, int *endian, int *charSet)
{
    if (endian)
        *endian = -1;
    if (charSet)
        *charSet = -1;
    if (!file)
        return R_KIND_EMPTY;
    uint8_t buf[1024];
    RFileLocker lock(file);
    Rint64 size = file->Size();
    if (size <= 0)
        return R_KIND_EMPTY;
    int n = int(std::min<Rint64>(1024, size));
    Rint64 got = file->ReadBytes(0, n, buf, true, false);
    // A short read is judged on the bytes that came.
    n = int(std::max<Rint64>(0, std::min<Rint64>(got, n)));
    // A read that brought nothing counts as binary, not empty, since the size said there were
    // bytes.
    if (n == 0)
        return R_KIND_BINARY;
    return DetectTextKind(buf, n, size, endian, charSet);
}
