// Preparing find and replace values: byte patterns with their other-case
// form, wildcard programs, compiled expressions and replacement templates;
// the comparison rules and the previews.
#include "search/RFind.h"

#include "base/text/RIdBytes.h"
#include "base/text/RTypedValue.h"
#include "document/RCharSet.h"
#include "document/RCodecs.h"
#include "document/RTextConvert.h"

#include <oniguruma.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

// A negative set means set 1, and an unknown set falls back to Latin-1. A fixed two-byte set
// writes each unit with the high byte first when endian is nonzero, so "A" becomes 00 41 with
// endian 1 and 41 00 with endian 0. Other sets go through the set's converter with a
// header-ignoring state.
QByteArray EncodeFindText(const QString &text, int charSet, int endian)
{
    RCharSet *cs = GetCharSet(charSet < 0 ? 1 : charSet);
    if (!cs)
        return text.toLatin1();
    if (cs->unitSize == 2 && cs->fixedWidth) {
        // UTF-16 units directly: no byte-order mark, the page's byte order.
        QByteArray out(text.size() * 2, '\0');
        for (int i = 0; i < text.size(); ++i) {
            const char16_t u = text.at(i).unicode();
            out[2 * i] = char(endian ? u >> 8 : u & 0xFF);
            out[2 * i + 1] = char(endian ? u & 0xFF : u >> 8);
        }
        return out;
    }
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return cs->FromUnicode(endian ? 1 : 0, text.constData(), text.size(), &state);
}

// The inverse of EncodeFindText. For a two-byte set, length / 2 units are read and an odd last
// byte is dropped.
QString DecodeFindText(const uint8_t *bytes, int length, int charSet, int endian)
{
    RCharSet *cs = GetCharSet(charSet < 0 ? 1 : charSet);
    if (!cs)
        return QString::fromLatin1(reinterpret_cast<const char *>(bytes), length);
    if (cs->unitSize == 2 && cs->fixedWidth) {
        QString out(length / 2, QChar());
        for (int i = 0; i < length / 2; ++i)
            out[i] = QChar(endian ? char16_t(bytes[2 * i] << 8 | bytes[2 * i + 1])
                                  : char16_t(bytes[2 * i + 1] << 8 | bytes[2 * i]));
        return out;
    }
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    return cs->ToUnicode(endian ? 1 : 0, reinterpret_cast<const char *>(bytes), length, &state);
}

// ---- comparison rules

static int FindCharAt(const uint8_t *p, int charSet, int endian)
{
    // Reads one character at p. Set 4 reads two bytes in the chosen order, set 3 reads the
    // REbcdicCodec table's entry for the byte, and every other set reads the byte itself.
    if (charSet == 4)
        return endian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
    if (charSet == 3)
        return REbcdicCodec::Table()[p[0]];
    return p[0];
}

static bool FindIsLetter(int c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    return c >= 128 && QChar(char16_t(c)).isLetter();
}

static bool FindIsDigit(int c)
{
    if (c >= '0' && c <= '9')
        return true;
    return c >= 128 && QChar(char16_t(c)).isNumber();
}

// flags come from ComputeWordFlags. The character before the match is checked only when the
// pattern starts with a letter (bit 1) or digit (bit 4). It rejects the match if it is a letter
// and the pattern starts with a letter, or a digit and the pattern starts or ends with a digit.
// The character after is checked the same way for the last character. Searching "cat" (flags 3)
// fails inside "concat" and passes in "a cat.". A side at the buffer's edge is not checked.
bool IsWholeWordMatch(int flags, int matchLength, int offset, const uint8_t *buf, int bufLen,
                      int charSet, int endian)
{
    const int unit = charSet == 4 ? 2 : 1;
    if ((flags & (1 | 4)) && offset >= unit) {
        const int c = FindCharAt(buf + offset - unit, charSet, endian);
        if ((flags & 1) && FindIsLetter(c))
            return false;
        if ((flags & (4 | 8)) && FindIsDigit(c))
            return false;
    }
    const int after = offset + matchLength;
    if ((flags & (2 | 8)) && after + unit <= bufLen) {
        const int c = FindCharAt(buf + after, charSet, endian);
        if ((flags & 2) && FindIsLetter(c))
            return false;
        if ((flags & (4 | 8)) && FindIsDigit(c))
            return false;
    }
    return true;
}

// For set 1, a–z and 0xE0..0xFE except 0xF7 move down 0x20; three further bytes map to their
// listed partners.
static inline int Upper1252(int b)
{
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7))
        return b - 0x20;
    if (b == 0x9A)
        return 0x8A;
    if (b == 0x9E)
        return 0x8E;
    if (b == 0xFF)
        return 0x9F;
    return b;
}

static inline int UpperC(int b)
{
    return b >= 'a' && b <= 'z' ? b - 0x20 : b;
}

// Equal bytes always match. Otherwise set 4 compares upper-cased UTF-16 units, set 1 compares
// through Upper1252, set 3 upper-cases the table's translated values in ASCII, and all other sets
// fold ASCII letters only, so 0x65 and 0x45 match. For set 4 an odd last byte is not compared.
bool CompareFolded(int length, const uint8_t *pattern, const uint8_t *data, int charSet, int endian)
{
    if (charSet == 4) {
        for (int i = 0; i + 1 < length; i += 2) {
            const char16_t a = char16_t(FindCharAt(pattern + i, 4, endian));
            const char16_t b = char16_t(FindCharAt(data + i, 4, endian));
            if (a != b && QChar(a).toUpper() != QChar(b).toUpper())
                return false;
        }
        return true;
    }
    const uint8_t *ebcdic = charSet == 3 ? REbcdicCodec::Table() : nullptr;
    for (int i = 0; i < length; ++i) {
        int a = pattern[i], b = data[i];
        if (a == b)
            continue;
        if (charSet == 1) {
            if (Upper1252(a) != Upper1252(b))
                return false;
        } else if (ebcdic) {
            if (UpperC(ebcdic[a]) != UpperC(ebcdic[b]))
                return false;
        } else if (UpperC(a) != UpperC(b)) {
            return false;
        }
    }
    return true;
}

// Copies 4 or 8 bytes and reverses them when endian is nonzero. It then reads them as a float for
// size 4 and as a double for any other size.
static double FindReadReal(const uint8_t *p, int size, int endian)
{
    uint8_t tmp[8];
    std::memcpy(tmp, p, size);
    if (endian)
        std::reverse(tmp, tmp + size);
    if (size == 4) {
        float f;
        std::memcpy(&f, tmp, 4);
        return f;
    }
    double d;
    std::memcpy(&d, tmp, 8);
    return d;
}

bool MatchesFloat(const uint8_t *data, const uint8_t *value, int size, int endian, double tolerance)
{
    // Document values that decode to NaN or infinity never match. The test is strict, so with a
    // tolerance of 0 nothing matches.
    const double a = FindReadReal(data, size, endian);
    if (!std::isfinite(a))
        return false;
    const double b = FindReadReal(value, size, endian);
    return std::fabs(a - b) < tolerance;
}

// ---- preparing values

void RFind::ClearPatternState()
{
    // Resets the mode flags and lengths so that a wildcard program or regex flag left by the
    // previous value cannot steer the next search. The compiled expression is freed separately by
    // FreeRegex.
    WildcardsOn = 0;
    RegexOn = 0;
    HasGroupReferences = 0;
    HasFoldedPattern = false;
    HasCaret = HasDollar = 0;
    PatternLength = 0;
    LiteralCount = 0;
    m_scanKind = -1;
}

void RFind::FreeRegex()
{
    // Nulling the pointer after freeing lets FreeRegex be called again harmlessly.
    if (m_regex) {
        onig_free(m_regex);
        m_regex = nullptr;
    }
}

// Bits: 1 first character is a letter, 2 last is a letter, 4 first is a digit, 8 last is a digit.
// "x1" gives 1 | 8 = 9. Non-text types and empty text give 0.
static int ComputeWordFlags(const QString &text, int findType)
{
    if (!IsTextFindType(findType) || text.isEmpty())
        return 0;
    int flags = 0;
    const int first = text.at(0).unicode(), last = text.at(text.size() - 1).unicode();
    if (FindIsLetter(first))
        flags |= 1;
    if (FindIsLetter(last))
        flags |= 2;
    if (FindIsDigit(first))
        flags |= 4;
    if (FindIsDigit(last))
        flags |= 8;
    return flags;
}

int RFind::SetFindValue(int findType, const QString &text, const uint8_t *bytes, int byteCount,
                        int endian, int charSet)
{
    ClearPatternState();
    Pattern.clear();
    FoldedPattern.clear();
    // Raw bytes for a non-text type are used as they are, with no specifier parsing, case folding
    // or whole-word flags.
    if (bytes && findType != FIND_TEXT) {
        if (byteCount < 0)
            byteCount = 0;
        Pattern.assign(bytes, bytes + byteCount);
        PatternLength = byteCount;
        FindType = findType;
        FindText.clear();
        WordFlags = 0;
        return 0;
    }
    QString value = text;
    int type = findType;
    if (bytes) {
        // Raw bytes for FIND_TEXT are read as UTF-8, up to a NUL when byteCount is negative. They
        // are typed FIND_ASCII under set 4 and FIND_TEXT otherwise, unless a trailing specifier
        // names another type.
        value = byteCount < 0 ? QString::fromUtf8(reinterpret_cast<const char *>(bytes))
                              : QString::fromUtf8(reinterpret_cast<const char *>(bytes), byteCount);
        type = charSet == 4 ? FIND_ASCII : FIND_TEXT;
    }
    QString rest;
    const int spec = ParseTypeSpecifier(value, Settings.AllowTypeSpecifiers != 0, &rest);
    if (spec >= 0)
        type = spec;
    FindType = type;
    FindText = rest;
    WordFlags = ComputeWordFlags(rest, type);
    const int r = BuildFindPattern(rest, type, endian, charSet, false);
    if (r != 0) {
        PatternLength = 0;
        return r;
    }
    // A regex match has no fixed length, so the pattern length is set to one unit: 1 byte, or 2
    // for set 4.
    if (RegexOn)
        PatternLength = RegexUnit;
    return 0;
}

int RFind::BuildFindPattern(const QString &text, int type, int endian, int charSet, bool keepCase)
{
    // Method 2 compiles an expression only when the text holds one of these characters; other text
    // stays a literal even under method 2.
    static const QString special = QStringLiteral(".[]^$()\\/*{}?+|:&");
    const bool anySpecial = [&] {
        for (QChar c : text)
            if (special.contains(c))
                return true;
        return false;
    }();
    if (Settings.Method == 2 && IsBytePatternFindType(type) && anySpecial)
        return CompileRegex(text, type, endian, charSet);
    // Method 1 compiles wildcards only when the text holds '*' or '?'.
    if (Settings.Method == 1 && IsBytePatternFindType(type) &&
        (text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'))))
        return CompileWildcards(text, type, charSet, endian);
    if (IsTextFindType(type)) {
        const int cs = FindTypeToCharSet(charSet, type);
        QByteArray enc = EncodeFindText(text, cs, endian);
        // Without MatchCase, Pattern holds the upper-case encoding and FoldedPattern the
        // lower-case one, but only when both have the same byte length. keepCase keeps the text as
        // typed for previews.
        if (Settings.MatchCase || keepCase) {
            Pattern.assign(enc.begin(), enc.end());
        } else {
            QString up, lo;
            up.reserve(text.size());
            lo.reserve(text.size());
            for (QChar c : text) {
                up += c.toUpper();
                lo += c.toLower();
            }
            QByteArray u = EncodeFindText(up, cs, endian), l = EncodeFindText(lo, cs, endian);
            if (u.size() == l.size()) {
                Pattern.assign(u.begin(), u.end());
                FoldedPattern.assign(l.begin(), l.end());
                HasFoldedPattern = true;
            } else {
                Pattern.assign(enc.begin(), enc.end()); // forms differ in length: exact
            }
        }
        PatternLength = int(Pattern.size());
        return 0;
    }
    if (type == FIND_HEX) {
        QByteArray latin = text.toLatin1();
        // The hex parser gets room for one byte per two characters plus two.
        std::vector<uint8_t> out(latin.size() / 2 + 2);
        int bad = 0;
        const int n = ParseHexBytes(latin.constData(), out.data(), latin.size(), &bad);
        if (bad)
            return R_FAIL;
        Pattern.assign(out.begin(), out.begin() + n);
        PatternLength = n;
        return 0;
    }
    if (IsNumericFindType(type)) {
        uint8_t out[16];
        int size = 0;
        // Numeric types start at FIND_INT8 = 5, so type - 5 gives 0 for INT8 up to 9 for DOUBLE.
        // Up to 16 output bytes are allowed.
        if (ParseTypedValue(text.trimmed(), type - 5, out, &size, endian != 0, 1) != 0)
            return R_FAIL;
        Pattern.assign(out, out + size);
        PatternLength = size;
        return 0;
    }
    PatternLength = 0; // variable types: served from the template results
    return 0;
}

// ---- wildcards

static int FindHexValue(QChar c)
{
    return HexDigitValueW(c.unicode());
}

// The program is a byte code: 255 is a '*' gap of up to WildcardMax bytes, 254 any one byte, 238+h
// a byte whose high nibble is h, and 222+h a byte whose low nibble is h. A value below 222 is a
// literal run's count followed by that many bytes. An empty or negative MaxWildcardLength makes
// WildcardMax 0, so a '*' then spans no bytes.
int RFind::CompileWildcards(const QString &text, int type, int charSet, int endian)
{
    bool ok = false;
    WildcardMax = Settings.MaxWildcardLength.trimmed().toInt(&ok);
    if (!ok || WildcardMax < 0)
        WildcardMax = 0;
    LeadContext = TrailContext = LiteralCount = ProgramLength = 0;
    FirstToken = -1;
    Program.clear();
    int minLength = 0;
    int openRun = -1; // index of the open literal run's count byte
    const int cs = type == FIND_HEX ? 1 : FindTypeToCharSet(charSet, type);
    auto addLiteral = [&](const QByteArray &bytes) {
        for (char b : bytes) {
            // A run is split after 209 bytes, so its count never reaches 222 and cannot be read as
            // a nibble token.
            if (openRun < 0 || Program[openRun] > 208) {
                Program.push_back(0);
                openRun = int(Program.size()) - 1;
            }
            Program.push_back(uint8_t(b));
            ++Program[openRun];
        }
        minLength += bytes.size();
        LiteralCount += bytes.size();
    };
    auto markFirst = [&] {
        if (FirstToken < 0)
            FirstToken = int(Program.size());
    };
    const int n = text.size();
    int i = 0;
    while (i < n) {
        if (type == FIND_HEX)
            while (i < n && text.at(i) == QLatin1Char(' '))
                ++i;
        if (i >= n)
            break;
        const QChar c = text.at(i);
        if (c == QLatin1Char('*')) {
            Program.push_back(255);
            openRun = -1;
            (FirstToken < 0 ? LeadContext : TrailContext) += WildcardMax;
            ++i;
            continue;
        }
        if (type == FIND_HEX) {
            if (c == QLatin1Char('?')) {
                markFirst();
                openRun = -1;
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('?')) {
                    Program.push_back(254);
                    i += 2;
                } else if (i + 1 < n && FindHexValue(text.at(i + 1)) >= 0) {
                    Program.push_back(uint8_t(222 + FindHexValue(text.at(i + 1))));
                    ++LiteralCount;
                    i += 2;
                } else {
                    Program.push_back(254);
                    ++i;
                }
                ++minLength;
                continue;
            }
            if ((c == QLatin1Char('0')) && i + 1 < n &&
                (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
                i += 2;
                continue;
            }
            const int h = FindHexValue(c);
            if (h >= 0 && i + 1 < n && text.at(i + 1) == QLatin1Char('?')) {
                markFirst();
                openRun = -1;
                Program.push_back(uint8_t(238 + h));
                ++LiteralCount;
                ++minLength;
                i += 2;
                continue;
            }
            if (h >= 0 && i + 1 < n && FindHexValue(text.at(i + 1)) >= 0) {
                markFirst();
                addLiteral(QByteArray(1, char(h * 16 + FindHexValue(text.at(i + 1)))));
                i += 2;
                while (i < n && (text.at(i) == QLatin1Char('h') || text.at(i) == QLatin1Char('H')))
                    ++i;
                continue;
            }
            ++i; // no hex pair: dropped
            continue;
        }
        if (c == QLatin1Char('?')) {
            markFirst();
            openRun = -1;
            Program.push_back(254);
            ++minLength;
            // In text mode a '?' is one character, which takes two bytes for FIND_UNICODE.
            if (type == FIND_UNICODE) {
                Program.push_back(254);
                ++minLength;
            }
            ++i;
            continue;
        }
        QChar lit = c;
        // A backslash before '*', '?' or another backslash makes that character a literal.
        if (c == QLatin1Char('\\') && i + 1 < n &&
            (text.at(i + 1) == QLatin1Char('*') || text.at(i + 1) == QLatin1Char('?') ||
             text.at(i + 1) == QLatin1Char('\\'))) {
            lit = text.at(i + 1);
            ++i;
        }
        markFirst();
        // Each literal character is encoded on its own through the type's set and merged into the
        // open run.
        addLiteral(EncodeFindText(QString(lit), cs, endian));
        ++i;
    }
    ProgramLength = int(Program.size());
    PatternLength = minLength;
    WildcardsOn = 1;
    return 0;
}

QString RFind::WildcardsToText() const
{
    QStringList parts;
    int i = 0;
    while (i < ProgramLength) {
        const int t = Program[i];
        if (t == 255) {
            parts << QStringLiteral("**");
            ++i;
        } else if (t == 254) {
            parts << QStringLiteral("??");
            ++i;
        } else if (t >= 238) {
            parts << QString(QChar(HexDigitChar(t - 238))) + QLatin1Char('?');
            ++i;
        } else if (t >= 222) {
            parts << QStringLiteral("?") + QChar(HexDigitChar(t - 222));
            ++i;
        } else {
            for (int k = 1; k <= t && i + k < ProgramLength; ++k)
                parts
                    << QStringLiteral("%1").arg(Program[i + k], 2, 16, QLatin1Char('0')).toUpper();
            i += t + 1;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// Backtracking matcher. Matching starts at FirstToken, so leading stars are skipped and their room
// is left to the lead context. Each later star records a point with zero expansion, so stars try
// the shortest span first. On a failure the latest point grows by one unit (2 bytes for set 4)
// while it stays within WildcardMax and the buffer, and matching resumes after that star. Points
// that cannot grow are dropped, and when none are left there is no match. "A*B" with WildcardMax 3
// on "AxxB" fails at spans 0 and 1 and matches at 2, length 4.
int RFind::MatchWildcardsAt(const uint8_t *buf, int bufLen, int offset, int *matchLength) const
{
    struct Point
    {
        int data, token, expansion;
    };
    std::vector<Point> points;
    // Case folding applies only to text types without MatchCase. Nibble tokens always compare raw
    // bits.
    const bool fold = !Settings.MatchCase && IsTextFindType(FindType);
    const int unit = CharSet == 4 ? 2 : 1;
    int t = FirstToken < 0 ? ProgramLength : FirstToken;
    int d = offset;
    while (true) {
        bool fail = false;
        while (t < ProgramLength) {
            const int tok = Program[t];
            if (tok == 255) {
                points.push_back({d, t + 1, 0});
                ++t;
                continue;
            }
            if (d >= bufLen) {
                fail = true;
                break;
            }
            if (tok == 254) {
                ++d;
                ++t;
            } else if (tok >= 238) {
                if ((buf[d] >> 4) != tok - 238) {
                    fail = true;
                    break;
                }
                ++d;
                ++t;
            } else if (tok >= 222) {
                if ((buf[d] & 15) != tok - 222) {
                    fail = true;
                    break;
                }
                ++d;
                ++t;
            } else {
                if (d + tok > bufLen) {
                    fail = true;
                    break;
                }
                const uint8_t *lit = &Program[t + 1];
                const bool same = fold ? CompareFolded(tok, lit, buf + d, CharSet, Endian)
                                       : std::memcmp(lit, buf + d, tok) == 0;
                if (!same) {
                    fail = true;
                    break;
                }
                d += tok;
                t += tok + 1;
            }
        }
        if (!fail) {
            *matchLength = d - offset;
            // The whole-word test sees only the first length found; rejecting it returns 0 without
            // trying longer spans.
            if (Settings.WholeWord && IsTextFindType(FindType) &&
                !IsWholeWordMatch(WordFlags, d - offset, offset, buf, bufLen, CharSet, Endian))
                return 0;
            return 1;
        }
        // Grow the latest point that still can.
        while (!points.empty()) {
            Point &p = points.back();
            if (p.expansion + unit <= WildcardMax && p.data + p.expansion + unit <= bufLen) {
                p.expansion += unit;
                d = p.data + p.expansion;
                t = p.token;
                break;
            }
            points.pop_back();
        }
        if (points.empty())
            return 0;
    }
}

// ---- regular expressions

int RFind::CompileRegex(const QString &text, int type, int endian, int charSet)
{
    FreeRegex();
    // FIND_TEXT uses the page's set, FIND_UNICODE set 4, FIND_EBCDIC set 3, and every other type
    // set 1. The pattern is encoded into that set so the expression runs directly on document
    // bytes.
    int cs = 1;
    if (type == FIND_TEXT)
        cs = charSet < 0 ? 1 : charSet;
    else if (type == FIND_UNICODE)
        cs = 4;
    else if (type == FIND_EBCDIC)
        cs = 3;
    QByteArray pattern = EncodeFindText(text, cs, endian);
    RCharSet *set = GetCharSet(cs);
    OnigEncoding enc = set ? set->GetRegexEncoding(endian != 0) : nullptr;
    // A set without an expression encoding falls back to ISO-8859-1.
    if (!enc)
        enc = ONIG_ENCODING_ISO_8859_1;
    static std::once_flag once;
    // std::call_once initialises the library a single time, even when several threads compile at
    // once.
    std::call_once(once, [] { onig_initialize(nullptr, 0); });
    OnigOptionType options = ONIG_OPTION_CAPTURE_GROUP;
    if (!Settings.MatchCase)
        options |= ONIG_OPTION_IGNORECASE;
    OnigErrorInfo einfo;
    const auto *p = reinterpret_cast<const OnigUChar *>(pattern.constData());
    const int r =
        onig_new(&m_regex, p, p + pattern.size(), options, enc, ONIG_SYNTAX_ONIGURUMA, &einfo);
    // On failure the library's message is kept, cut to 89 characters, and the pattern length is
    // zeroed.
    if (r != ONIG_NORMAL) {
        m_regex = nullptr;
        OnigUChar message[ONIG_MAX_ERROR_MESSAGE_LEN];
        onig_error_code_to_str(message, r, &einfo);
        RegexError = 1;
        RegexErrorText = QString::fromLatin1(reinterpret_cast<const char *>(message)).left(89);
        PatternLength = 0;
        return R_FAIL;
    }
    RegexError = 0;
    RegexErrorText.clear();
    RegexOn = 1;
    RegexUnit = cs == 4 ? 2 : 1;
    // Matches may span at least 1024 bytes, or the encoded pattern's length if that is longer.
    RegexMaxLength = qMax(1024, int(pattern.size()));
    LookBehindLength = 0;
    // Only the first "(?<=" and the first "(?<!" are measured: the characters up to the next ')'
    // times the unit size. "(?<=ab)c" gives 6 - 0 - 4 = 2 bytes in set 1.
    for (const char *look : {"(?<=", "(?<!"}) {
        const int at = text.indexOf(QLatin1String(look));
        if (at >= 0) {
            const int close = text.indexOf(QLatin1Char(')'), at);
            if (close > at)
                LookBehindLength += qMax(0, close - at - 4) * RegexUnit;
        }
    }
    // Set whenever '^' or '$' appears anywhere in the text, escaped or not.
    HasCaret = text.contains(QLatin1Char('^'));
    HasDollar = text.contains(QLatin1Char('$'));
    CharSet = cs;
    return 0;
}

// ---- replace values

static bool HasGroupReference(const QString &t)
{
    // "$$" and a doubled backslash are skipped as escapes. "$" with a digit or '{', and a
    // backslash with a digit or "k<", count as group references.
    for (int i = 0; i + 1 < t.size(); ++i) {
        const QChar c = t.at(i), n = t.at(i + 1);
        if (c == QLatin1Char('$')) {
            if (n == QLatin1Char('$')) {
                ++i;
                continue;
            }
            if (n.isDigit() || n == QLatin1Char('{'))
                return true;
        } else if (c == QLatin1Char('\\')) {
            if (n == QLatin1Char('\\')) {
                ++i;
                continue;
            }
            if (n.isDigit())
                return true;
            if (n == QLatin1Char('k') && i + 2 < t.size() && t.at(i + 2) == QLatin1Char('<'))
                return true;
        }
    }
    return false;
}

// One character of a replace text through the escape decoder: appends the
// bytes and returns the characters consumed.
static int DecodeFindEscape(const QString &t, int i, int cs, int endian, QByteArray &out,
                            bool hex = false)
{
    // The decoder's array is owned by the unique_ptr and freed here. Reporting at least one
    // consumed character keeps the callers' loops advancing.
    int count = 0, consumed = 1;
    std::unique_ptr<uint8_t[]> bytes(
        ParseFindChar(hex, t, i, cs < 0 ? 1 : cs, endian ? 1 : 0, &count, &consumed));
    out.append(reinterpret_cast<const char *>(bytes.get()), count);
    return std::max(consumed, 1);
}

// The template is a byte code: 255 g is group g, 254 len name is a named group in UTF-8, 253, 252
// and 251 start upper, lower and lower-then-capitalised case, and 250 ends case mode. A value
// below 250 is a literal run's count followed by its bytes.
int RFind::BuildTemplate(const QString &t, int type, int endian, int charSet)
{
    Replacement.clear();
    const int cs = type == FIND_HEX ? 1 : FindTypeToCharSet(charSet, type);
    int openRun = -1;
    auto literal = [&](const QByteArray &bytes) {
        for (char b : bytes) {
            // A run is split after 246 bytes, so its count stays below the token values.
            if (openRun < 0 || Replacement[openRun] > 245) {
                Replacement.push_back(0);
                openRun = int(Replacement.size()) - 1;
            }
            Replacement.push_back(uint8_t(b));
            ++Replacement[openRun];
        }
    };
    auto token = [&](std::initializer_list<uint8_t> bytes) {
        Replacement.insert(Replacement.end(), bytes);
        openRun = -1;
    };
    const int n = t.size();
    int i = 0;
    while (i < n) {
        const QChar c = t.at(i);
        const QChar next = i + 1 < n ? t.at(i + 1) : QChar();
        // One ASCII digit after a backslash or '$' is a group 0–9, so "$12" is group 1 followed by
        // a literal '2'.
        if ((c == QLatin1Char('\\') || c == QLatin1Char('$')) && next.isDigit() &&
            next.unicode() < 128) {
            token({255, uint8_t(next.unicode() - '0')});
            i += 2;
            continue;
        }
        if ((c == QLatin1Char('\\') || c == QLatin1Char('$')) &&
            (next == QLatin1Char('U') || next == QLatin1Char('L') || next == QLatin1Char('u') ||
             next == QLatin1Char('E'))) {
            token({uint8_t(next == QLatin1Char('U')   ? 253
                           : next == QLatin1Char('L') ? 252
                           : next == QLatin1Char('u') ? 251
                                                      : 250)});
            i += 2;
            continue;
        }
        const bool kForm = c == QLatin1Char('\\') && next == QLatin1Char('k') && i + 2 < n &&
                           t.at(i + 2) == QLatin1Char('<');
        const bool braceForm = c == QLatin1Char('$') && next == QLatin1Char('{');
        // In \k<name> and ${name}, a name starting with a digit must be a number from 1 to 255.
        // Any other name may be up to 255 UTF-8 bytes. When no closing bracket is found or the
        // name is refused, the characters are decoded as literals.
        if (kForm || braceForm) {
            const int nameStart = i + (kForm ? 3 : 2);
            const int close = t.indexOf(kForm ? QLatin1Char('>') : QLatin1Char('}'), nameStart);
            if (close >= 0) {
                const QString name = t.mid(nameStart, close - nameStart);
                const QByteArray utf8 = name.toUtf8();
                bool handled = false;
                if (!name.isEmpty() && name.at(0).isDigit()) {
                    bool ok = false;
                    const int g = name.toInt(&ok);
                    if (ok && g >= 1 && g <= 255) {
                        token({255, uint8_t(g)});
                        handled = true;
                    }
                } else if (!utf8.isEmpty() && utf8.size() <= 255) {
                    token({254, uint8_t(utf8.size())});
                    Replacement.insert(Replacement.end(), utf8.begin(), utf8.end());
                    handled = true;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        if (c == QLatin1Char('$') && next == QLatin1Char('$')) {
            literal(EncodeFindText(QStringLiteral("$"), cs, endian));
            i += 2;
            continue;
        }
        QByteArray bytes;
        i += DecodeFindEscape(t, i, cs, endian, bytes, type == FIND_HEX);
        literal(bytes);
    }
    ReplacementLength = int(Replacement.size());
    // Set for every template, even one with no group token, because it selects ExpandReplacement's
    // path.
    HasGroupReferences = 1;
    return 0;
}

int RFind::BuildReplacePattern(const QString &text, int type, int endian, int charSet)
{
    // A template is built only when an expression is compiled, so the find value must be set
    // before the replace value. Otherwise the replacement is fixed bytes.
    if (RegexOn && IsBytePatternFindType(type) && HasGroupReference(text))
        return BuildTemplate(text, type, endian, charSet);
    Replacement.clear();
    if (IsTextFindType(type)) {
        const int cs = FindTypeToCharSet(charSet, type);
        QByteArray bytes;
        // Under method 2, backslash escapes in replace text are decoded; other methods encode the
        // text directly. Variable types leave the replacement empty.
        if (Settings.Method == 2) {
            for (int i = 0; i < text.size();)
                i += DecodeFindEscape(text, i, cs, endian, bytes);
        } else {
            bytes = EncodeFindText(text, cs, endian);
        }
        Replacement.assign(bytes.begin(), bytes.end());
    } else if (type == FIND_HEX) {
        QByteArray latin = text.toLatin1();
        std::vector<uint8_t> out(latin.size() / 2 + 2);
        int bad = 0;
        const int n = ParseHexBytes(latin.constData(), out.data(), latin.size(), &bad);
        if (bad)
            return R_FAIL;
        Replacement.assign(out.begin(), out.begin() + n);
    } else if (IsNumericFindType(type)) {
        uint8_t out[16];
        int size = 0;
        if (ParseTypedValue(text.trimmed(), type - 5, out, &size, endian != 0, 1) != 0)
            return R_FAIL;
        Replacement.assign(out, out + size);
    }
    // With PadWithZeros, a fixed replacement shorter than a fixed find pattern is zero-filled:
    // replacing a 4-byte match with "AB" in set 1 writes 41 42 00 00.
    if (Settings.PadWithZeros && int(Replacement.size()) < PatternLength && !RegexOn &&
        !WildcardsOn)
        Replacement.resize(PatternLength, 0);
    ReplacementLength = int(Replacement.size());
    return 0;
}

int RFind::SetReplaceValue(int replaceType, const QString &text, const uint8_t *bytes,
                           int byteCount, int endian, int charSet)
{
    HasGroupReferences = 0;
    GroupError.clear();
    Replacement.clear();
    ReplacementLength = 0;
    // Raw bytes for a non-text type are taken as they are; a negative count gives none.
    if (bytes && replaceType != FIND_TEXT) {
        Replacement.assign(bytes, bytes + qMax(0, byteCount));
        ReplacementLength = int(Replacement.size());
        ReplaceType = replaceType;
        ReplaceText.clear();
        return 0;
    }
    QString value = text;
    int type = replaceType;
    if (bytes) {
        value = byteCount < 0 ? QString::fromUtf8(reinterpret_cast<const char *>(bytes))
                              : QString::fromUtf8(reinterpret_cast<const char *>(bytes), byteCount);
        type = charSet == 4 ? FIND_ASCII : FIND_TEXT;
    }
    QString rest;
    const int spec = ParseTypeSpecifier(value, Settings.AllowTypeSpecifiers != 0, &rest);
    if (spec >= 0)
        type = spec;
    ReplaceType = type;
    ReplaceText = rest;
    const int r = BuildReplacePattern(rest, type, endian, charSet);
    // On failure the whole replacement state is cleared, so no partial template is left in use.
    if (r != 0) {
        Replacement.clear();
        ReplacementLength = 0;
        HasGroupReferences = 0;
    }
    return r;
}

// Walks the template against a match's registers. Group bytes are copied from buffer at the
// registers' offsets. Under a case mode they are decoded with CharSet and Endian, changed, and
// encoded again: [253][255 1] with group 1 "ab" gives "AB". A group that is missing or did not
// take part adds nothing, and the first such number or name is kept in GroupError.
void RFind::ExpandReplacement(const uint8_t *buffer, const re_registers *region)
{
    ExpandedReplacement.clear();
    int caseMode = 0; // 253 upper, 252 lower, 251 lower then first upper
    size_t i = 0;
    const size_t n = Replacement.size();
    auto appendGroup = [&](int g) {
        if (g < 0 || g >= region->num_regs || region->beg[g] < 0) {
            return false;
        }
        const uint8_t *p = buffer + region->beg[g];
        const int len = region->end[g] - region->beg[g];
        if (!caseMode) {
            ExpandedReplacement.insert(ExpandedReplacement.end(), p, p + len);
            return true;
        }
        QString s = DecodeFindText(p, len, CharSet, Endian);
        if (caseMode == 253)
            s = s.toUpper();
        else
            s = s.toLower();
        if (caseMode == 251 && !s.isEmpty())
            s[0] = s.at(0).toUpper();
        const QByteArray enc = EncodeFindText(s, CharSet, Endian);
        ExpandedReplacement.insert(ExpandedReplacement.end(), enc.begin(), enc.end());
        return true;
    };
    while (i < n) {
        const int t = Replacement[i];
        if (t == 255 && i + 1 < n) {
            const int g = Replacement[i + 1];
            if (!appendGroup(g) && GroupError.isEmpty())
                GroupError = QString::number(g);
            i += 2;
        } else if (t == 254 && i + 1 < n) {
            const int len = Replacement[i + 1];
            const uint8_t *name = &Replacement[i + 2];
            int g = -1;
            // Named groups are looked up in the compiled expression; without one, every named
            // reference goes to GroupError.
            if (m_regex) {
                g = onig_name_to_backref_number(m_regex, name, name + len,
                                                const_cast<re_registers *>(region));
            }
            if ((g < 0 || !appendGroup(g)) && GroupError.isEmpty())
                GroupError = QString::fromUtf8(reinterpret_cast<const char *>(name), len);
            i += 2 + len;
        } else if (t >= 250 && t <= 253) {
            // A case mode lasts until a 250 token or the end of the template.
            caseMode = t == 250 ? 0 : t;
            ++i;
        } else {
            ExpandedReplacement.insert(ExpandedReplacement.end(), &Replacement[i + 1],
                                       &Replacement[i + 1] + qMin<size_t>(t, n - i - 1));
            i += t + 1;
        }
    }
    // With PadWithZeros the expansion is zero-filled to the length of the whole match, group 0.
    if (Settings.PadWithZeros && region->num_regs > 0) {
        const int whole = region->end[0] - region->beg[0];
        if (int(ExpandedReplacement.size()) < whole)
            ExpandedReplacement.resize(whole, 0);
    }
}

// ---- previews

static QString FindHexPairs(const uint8_t *p, int n)
{
    QString out;
    out.reserve(n * 3);
    for (int i = 0; i < n; ++i) {
        if (i)
            out += QLatin1Char(' ');
        out += QChar(HexDigitChar(p[i] >> 4));
        out += QChar(HexDigitChar(p[i] & 15));
    }
    return out;
}

// Builds the preview on the given engine, whose settings and pattern state are replaced. Errors:
// R_FAIL for a value that does not parse, R_FIND_ONLY_WILDCARDS for wildcards with no literal
// byte, and R_FIND_EMPTY_VALUE for an empty pattern of a non-variable type. A regex preview shows
// the encoded expression's bytes as hex pairs.
QString RFind::GetFindValueText(RFind *engine, const QString &value, int findType, int endian,
                                int charSet, const RFindSettingsData &settings, int *error)
{
    // Only the settings base part is assigned, so the engine's own settings object stays in place.
    static_cast<RFindSettingsData &>(engine->Settings) = settings;
    engine->Endian = endian;
    QString rest;
    const int spec = ParseTypeSpecifier(value, settings.AllowTypeSpecifiers != 0, &rest);
    const int type = spec >= 0 ? spec : findType;
    engine->ClearPatternState();
    engine->Pattern.clear();
    engine->FoldedPattern.clear();
    // The preview shows the text's own case.
    const int r = engine->BuildFindPattern(rest, type, endian, charSet, true);
    *error = 0;
    if (r != 0) {
        engine->PatternLength = 0;
        *error = R_FAIL;
        return QString();
    }
    if (engine->WildcardsOn) {
        if (engine->LiteralCount == 0) {
            *error = R_FIND_ONLY_WILDCARDS;
            return QString();
        }
        return engine->WildcardsToText();
    }
    if (engine->RegexOn) {
        // The preview uses the same set choice as CompileRegex; a negative page set becomes set 1
        // inside EncodeFindText.
        const int cs = type == FIND_TEXT      ? charSet
                       : type == FIND_UNICODE ? 4
                       : type == FIND_EBCDIC  ? 3
                                              : 1;
        const QByteArray enc = EncodeFindText(rest, cs, endian);
        return FindHexPairs(reinterpret_cast<const uint8_t *>(enc.constData()), enc.size());
    }
    if (engine->Pattern.empty() && !IsVariableFindType(type)) {
        *error = R_FIND_EMPTY_VALUE;
        return QString();
    }
    return FindHexPairs(engine->Pattern.data(), int(engine->Pattern.size()));
}

QString RFind::GetReplaceValueText(RFind *engine, const QString &value, int replaceType, int endian,
                                   int charSet, const RFindSettingsData &settings, int *error)
{
    static_cast<RFindSettingsData &>(engine->Settings) = settings;
    // Whether a template is built depends on RegexOn as left on this engine by an earlier find
    // value.
    const int r = engine->SetReplaceValue(replaceType, value, nullptr, 0, endian, charSet);
    *error = 0;
    if (r != 0) {
        *error = R_FAIL;
        return QString();
    }
    if (!engine->HasGroupReferences) {
        // Text that yields no bytes reports R_FIND_EMPTY_VALUE, but the empty hex text is still
        // returned.
        if (engine->Replacement.empty() && !engine->ReplaceText.isEmpty())
            *error = R_FIND_EMPTY_VALUE;
        return FindHexPairs(engine->Replacement.data(), int(engine->Replacement.size()));
    }
    QStringList parts;
    const auto &R = engine->Replacement;
    size_t i = 0;
    while (i < R.size()) {
        const int t = R[i];
        if (t == 255 && i + 1 < R.size()) {
            parts << QStringLiteral("\\%1").arg(R[i + 1]);
            i += 2;
        } else if (t == 254 && i + 1 < R.size()) {
            parts << QStringLiteral("\\") +
                         QString::fromUtf8(reinterpret_cast<const char *>(&R[i + 2]), R[i + 1]);
            i += 2 + R[i + 1];
        } else if (t >= 250 && t <= 253) {
            static const char *names[] = {"\\E", "\\u", "\\L", "\\U"};
            parts << QLatin1String(names[t - 250]);
            ++i;
        } else {
            parts << FindHexPairs(&R[i + 1], int(qMin<size_t>(t, R.size() - i - 1)));
            i += t + 1;
        }
    }
    return parts.join(QLatin1Char(' '));
}
