/*
 * Converts between a 16-byte GUID in memory and its braced text form. The same table, kOrder, is
 * used in both directions, so text printed by GuidToString reads back to the same bytes.
 */
#include "base/text/RGuid.h"

#include "base/Types.h"
#include "base/text/RTypedValue.h"

#include <cctype>
#include <cstring>

namespace RGuidImpl {
// Memory byte that the n-th printed pair stands for.
constexpr int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
} // namespace RGuidImpl

QString GuidToString(const uint8_t bytes[16])
{
    using RGuidImpl::kOrder;
    const uint8_t *b = bytes;
    return QString::asprintf(
        "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[kOrder[0]],
        b[kOrder[1]], b[kOrder[2]], b[kOrder[3]], b[kOrder[4]], b[kOrder[5]], b[kOrder[6]],
        b[kOrder[7]], b[kOrder[8]], b[kOrder[9]], b[kOrder[10]], b[kOrder[11]], b[kOrder[12]],
        b[kOrder[13]], b[kOrder[14]], b[kOrder[15]]);
}

int StringToGuid(const QString &text, uint8_t out[16])
{
    // Zeroed first, so text with fewer than 16 pairs leaves the remaining bytes 0.
    std::memset(out, 0, 16);
    QByteArray local = text.toLocal8Bit();
    const char *s = local.constData();
    int n = local.size();
    int pairs = 0;
    for (int i = 0; i < n && pairs < 16;) {
        char c = s[i];
        // Braces, dashes and spaces may appear anywhere and are skipped.
        if (c == '{' || c == '-' || c == ' ' || c == '}') {
            ++i;
            continue;
        }
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return R_FAIL;
        char pair[3] = {c, 0, 0};
        // A last lone digit is parsed by itself, and i then advances by one instead of two.
        if (i + 1 < n)
            pair[1] = s[i + 1];
        int error = 0;
        int64_t v = ParseIntegerText(pair, DISPLAY_FORMAT_HEX, &error, false, false, nullptr);
        if (error != 0 || v < 0 || v > 255)
            return R_FAIL;
        out[RGuidImpl::kOrder[pairs++]] = uint8_t(v);
        i += pair[1] ? 2 : 1;
    }
    // Succeeds once at least one pair has been read.
    return pairs >= 1 ? 0 : R_FAIL;
}
