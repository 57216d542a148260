// String values and the text of values.
#include "value/RValue.h"

#include "base/text/RFormat.h"
#include "base/text/RTypedValue.h"

#include <QByteArray>
#include <cstring>

namespace RValueTextImpl {

// Text of a char string: the bytes before the first zero within the length.
inline QByteArray CText(const RValue &v)
{
    // CStrLen gives -1 for a value that is not a char string, so such a value yields an empty
    // array.
    int n = v.CStrLen();
    if (n <= 0 || v.Ptr == nullptr)
        return QByteArray();
    return QByteArray(v.Str, n);
}

inline int SignOf(int c)
{
    // Maps any strcmp-style result to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Shared copy of CopyCString and CopyWString; `unit` is the element size.
int CopyString(RValue &dst, const RValue &src, int limit, int code, int m, int unit)
{
    // A negative limit means no limit. A source of the wrong kind has m of -1, and n ends up
    // negative whatever the limit, so the copy fails.
    int n = (limit >= 0 && limit < m) ? limit : m;
    if (n < 0)
        return RV_INCOMPATIBLE;
    bool sameCode = code == 103 ? dst.Type == 103 : (dst.Type == 100 || dst.Type == 101);
    const char *from = static_cast<const char *>(src.Ptr);
    // With a limit and an exact fit, the n units fill the buffer and no zero is written after
    // them.
    if (sameCode && dst.Ptr && limit >= 0 && n == dst.Length) {
        if (n > 0)
            std::memmove(dst.Ptr, from, size_t(n) * size_t(unit));
        return 0;
    }
    // With room to spare, a zero unit follows the copied text.
    if (sameCode && dst.Ptr && n < dst.Length) {
        if (n > 0)
            std::memmove(dst.Ptr, from, size_t(n) * size_t(unit));
        std::memset(static_cast<char *>(dst.Ptr) + size_t(n) * size_t(unit), 0, size_t(unit));
        return 0;
    }
    // Otherwise a buffer of n + 1 units is made and the result 2 reports it. Without a limit, n
    // equal to dst.Length also lands here, since the zero would not fit.
    RValue grown;
    grown.AllocArray(code, n + 1, false);
    if (n > 0)
        std::memcpy(grown.Ptr, from, size_t(n) * size_t(unit));
    dst = std::move(grown);
    return 2;
}

} // namespace RValueTextImpl

namespace rvtext = RValueTextImpl;

// A length of 0 or less is returned as it is; a null buffer gives 0; otherwise the count stops at
// the first zero byte.
int RValue::CStrLen() const
{
    if (!IsCString())
        return -1;
    if (Length <= 0)
        return Length;
    if (Ptr == nullptr)
        return 0;
    const void *z = std::memchr(Ptr, 0, size_t(Length));
    return z ? int(static_cast<const char *>(z) - Str) : Length;
}

int RValue::WStrLen() const
{
    if (!IsWString())
        return -1;
    if (Length <= 0)
        return Length;
    if (Ptr == nullptr)
        return 0;
    for (int i = 0; i < Length; ++i)
        if (WStr[i] == 0)
            return i;
    return Length;
}

void RValue::SetCString(const char *text)
{
    size_t n = text ? std::strlen(text) : 0;
    RValue made;
    // Null text gives a buffer of one element.
    made.AllocArray(RV_STRING, int(n + 1), false);
    if (n)
        std::memcpy(made.Str, text, n);
    *this = std::move(made);
}

void RValue::SetUtf8String(const QString &text)
{
    QByteArray u = text.toUtf8();
    // The UTF-8 bytes are stored with one extra element for a terminator.
    SetBytes(u.constData(), int(u.size()), true);
}

void RValue::SetWString(const QString &text)
{
    RValue made;
    made.AllocArray(RV_WSTRING, int(text.size() + 1), false);
    if (!text.isEmpty())
        std::memcpy(made.WStr, text.utf16(), size_t(text.size()) * 2);
    *this = std::move(made);
}

void RValue::SetBytes(const void *bytes, int count, bool terminate)
{
    // A negative count is taken as 0. The bytes are copied only when the pointer is not null.
    if (count < 0)
        count = 0;
    RValue made;
    made.AllocArray(RV_STRING, count + (terminate ? 1 : 0), false);
    if (bytes && count > 0)
        std::memcpy(made.Str, bytes, size_t(count));
    *this = std::move(made);
}

int RValue::CopyCString(const RValue &source, int limit)
{
    return rvtext::CopyString(*this, source, limit, RV_STRING, source.CStrLen(), 1);
}

int RValue::CopyWString(const RValue &source, int limit)
{
    return rvtext::CopyString(*this, source, limit, RV_WSTRING, source.WStrLen(), 2);
}

void RValue::CopyWChars(uint16_t *destination, const uint16_t *source, int count)
{
    // memmove allows the ranges to overlap, and a count of 0 or less does nothing.
    if (count > 0)
        std::memmove(destination, source, size_t(count) * 2);
}

int RValue::CompareCString(const RValue &a, const RValue &b, bool ignoreCase, int limit)
{
    if (!a.IsCString() || !b.IsCString())
        return RV_NOT_COMPARABLE;
    // Each side is copied up to its first zero. The copies end in a zero byte, which strcmp needs
    // because a buffer may be full without one. A limit of 0 or less compares the whole text.
    QByteArray x = rvtext::CText(a), y = rvtext::CText(b);
    int c;
    if (limit <= 0)
        c = ignoreCase ? StrCaseCompare(x.constData(), y.constData())
                       : std::strcmp(x.constData(), y.constData());
    else
        c = ignoreCase ? StrNCaseCompare(x.constData(), y.constData(), size_t(limit))
                       : std::strncmp(x.constData(), y.constData(), size_t(limit));
    return rvtext::SignOf(c);
}

int RValue::CompareWString(const RValue &a, const RValue &b, bool ignoreCase, int limit)
{
    if (!a.IsWString() || !b.IsWString())
        return RV_NOT_COMPARABLE;
    // Negative lengths count as empty, and a positive limit caps both sides.
    int n = a.WStrLen(), m = b.WStrLen();
    if (n < 0)
        n = 0;
    if (m < 0)
        m = 0;
    if (limit > 0) {
        n = std::min(n, limit);
        m = std::min(m, limit);
    }
    QStringView x(reinterpret_cast<const char16_t *>(a.WStr), n);
    QStringView y(reinterpret_cast<const char16_t *>(b.WStr), m);
    return rvtext::SignOf(x.compare(y, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive));
}

// A char string is decoded in the given character set, and a wide string is read up to its first
// zero. Any other value is formatted in the given base only when formatNumbers is set, and is
// empty otherwise.
QString RValue::ToQString(int characterSet, bool formatNumbers, int base) const
{
    if (IsCString()) {
        QByteArray t = rvtext::CText(*this);
        return RValueServices::Get()->DecodeCharset(t.constData(), int(t.size()), characterSet);
    }
    if (IsWString()) {
        int n = WStrLen();
        if (n <= 0)
            return QString();
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(WStr), n);
    }
    if (!formatNumbers)
        return QString();
    char buffer[FormatBufferSize];
    Format(buffer, base, true, RValueServices::Get()->HexMarkerStyle());
    return QString::fromUtf8(buffer);
}

QString RValue::Utf8ToQString() const
{
    if (!IsCString())
        return QString();
    return QString::fromUtf8(rvtext::CText(*this));
}

int RValue::Format(char *buffer, int base, bool markerFlag, int markerStyle) const
{
    // The buffer is emptied first, so a refused code leaves an empty string.
    buffer[0] = 0;
    if (Type < 0 || Type > 16)
        return RV_INCOMPATIBLE;
    return FormatTypedValue(Type, Bytes, ElementSizes[Type], buffer, false, base, markerFlag,
                            markerStyle);
}

int RValue::Parse(const QString &text, int base)
{
    // Only codes 0 to 16 and texts of at most 255 characters are parsed. The payload is
    // overwritten only when parsing succeeds.
    if (Type < 0 || Type > 16 || text.size() > 255)
        return RV_INCOMPATIBLE;
    unsigned char out[8];
    int size = 0;
    int r = ParseTypedValue(text, Type, out, &size, false, base);
    if (r == 0)
        std::memcpy(Bytes, out, size_t(ElementSizes[Type]));
    return r;
}
