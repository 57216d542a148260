/*
 * Converts binary date encodings to Qt date-time values and back, and formats and parses them as
 * text. Each Format function first turns its encoding into a QDateTime or QTime and hands it to
 * FormatDateTime or FormatTime, which apply the configured format unless one is passed. Each Parse
 * function reads text into a Qt value with ParseDateTime or ParseTime, then encodes it with the
 * matching DateTimeTo function. Configured formats come from two function pointers set through
 * RDateTimeFormats::SetProviders, with fixed fallbacks when these are unset or answer empty text.
 */
#include "base/text/RDateTime.h"

#include "base/Types.h"

#include <QDate>
#include <cmath>
#include <cstring>
#include <limits>

namespace RDateTimeImpl {

constexpr int64_t kJulianFileTimeEpoch = 2305814; // 1601-01-01
constexpr int64_t kJulianOleEpoch = 2415019;      // 1899-12-30
// Ticks are 100-nanosecond units: 86,400 seconds times 10,000,000 ticks per second.
constexpr uint64_t kTicksPerDay = 864000000000ULL;
constexpr int64_t kMsPerDay = 86400000;
constexpr uint64_t kLargestFileTime = 0x24C85A5ED127A980ULL; // 9999-12-31 23:59:59

QString (*sDateProvider)() = nullptr;
QString (*sTimeProvider)() = nullptr;

// Copies at most bufferSize-1 bytes and always zero-terminates, so longer text is cut: with
// bufferSize 5 and a 10-byte text, four bytes and the zero are written.
void CopyOut(char *buffer, int bufferSize, const QByteArray &text)
{
    if (!buffer || bufferSize <= 0)
        return;
    size_t n = std::min<size_t>(size_t(text.size()), size_t(bufferSize - 1));
    std::memcpy(buffer, text.constData(), n);
    buffer[n] = 0;
}

// A caller-given format wins; null falls back to the configured one, which is read anew on each
// call.
QString FormatOr(const char *format, const QString &configured)
{
    return format ? QString::fromUtf8(format) : configured;
}

// Milliseconds since the start of the day of a wall-clock time.
int64_t MsOfDay(const QTime &t)
{
    // An invalid time counts as midnight, so the encoders still produce the date part.
    return t.isValid() ? t.msecsSinceStartOfDay() : 0;
}

} // namespace RDateTimeImpl

void RDateTimeFormats::SetProviders(QString (*dateFormat)(), QString (*timeFormat)())
{
    RDateTimeImpl::sDateProvider = dateFormat;
    RDateTimeImpl::sTimeProvider = timeFormat;
}

QString RDateTimeFormats::DateFormat()
{
    // The provider is asked on every call, so a change in the settings shows at once; an empty
    // answer is treated like no provider.
    QString f = RDateTimeImpl::sDateProvider ? RDateTimeImpl::sDateProvider() : QString();
    return f.isEmpty() ? QStringLiteral("MM/dd/yyyy") : f;
}

QString RDateTimeFormats::TimeFormat()
{
    QString f = RDateTimeImpl::sTimeProvider ? RDateTimeImpl::sTimeProvider() : QString();
    return f.isEmpty() ? QStringLiteral("hh:mm:ss") : f;
}

QString RDateTimeFormats::DateTimeFormat()
{
    return DateFormat() + QLatin1Char(' ') + TimeFormat();
}

// ---- Values to Qt values

QDateTime DosDateToDateTime(uint16_t value)
{
    // DOS date layout: bits 9-15 are years since 1980, bits 5-8 the month and bits 0-4 the day. A
    // zero value gives month 0 and day 0, which QDate rejects, so the result is invalid.
    QDate d(int(value >> 9) + 1980, int((value >> 5) & 15), int(value & 31));
    if (!d.isValid())
        return QDateTime();
    return QDateTime(d, QTime(0, 0), Qt::LocalTime);
}

QTime DosTimeToTime(uint16_t value)
{
    // Bits 11-15 hold the hour, 5-10 the minute and 0-4 the seconds halved, so 0x6000 gives
    // 12:00:00. A stored 31 gives second 62, which is rejected.
    int h = value >> 11, m = (value >> 5) & 63, s = (value & 31) * 2;
    if (!QTime::isValid(h, m, s))
        return QTime();
    return QTime(h, m, s);
}

QDateTime FileTimeToDateTime(uint32_t low, uint32_t high, bool utc)
{
    using namespace RDateTimeImpl;
    // The two halves form one tick count; counts above kLargestFileTime give an invalid value.
    uint64_t ticks = (uint64_t(high) << 32) | low;
    if (ticks > kLargestFileTime)
        return QDateTime();
    // Whole days are added to the Julian day of the epoch, and the remainder of the day becomes
    // milliseconds, dropping sub-millisecond ticks: 864000010000 ticks give day 1 and 1 ms.
    QDate d = QDate::fromJulianDay(kJulianFileTimeEpoch + int64_t(ticks / kTicksPerDay));
    int ms = int((ticks % kTicksPerDay) / 10000);
    // The wall-clock fields as stored; no arithmetic across daylight-saving shifts.
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(ms), utc ? Qt::UTC : Qt::LocalTime);
}

QDateTime OleTimeToDateTime(double value)
{
    using namespace RDateTimeImpl;
    // Rejected here are NaN, infinity, negatives, values above one million days and positive
    // values under 0.01 day; exactly 0 is kept.
    if (std::isnan(value) || std::isinf(value) || value < 0 || value > 1000000 ||
        (value > 0 && value < 0.01))
        return QDateTime();
    double whole = std::floor(value);
    // Rounds the fraction to the nearest millisecond: 1.25 gives one day after the epoch and
    // 21,600,000 ms, which is 06:00.
    int64_t ms = int64_t((value - whole) * double(kMsPerDay) + 0.5);
    QDate d = QDate::fromJulianDay(kJulianOleEpoch + int64_t(whole));
    // Rounding can reach a full day (fraction 0.9999999999 rounds to 86,400,000 ms), so the value
    // rolls into the next day to keep the time valid.
    if (ms >= kMsPerDay) {
        d = d.addDays(1);
        ms -= kMsPerDay;
    }
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::LocalTime);
}

QDateTime TimeTToDateTime(uint32_t value)
{
    return QDateTime::fromSecsSinceEpoch(int64_t(value), Qt::UTC);
}

QDateTime Time64ToDateTime(int64_t value)
{
    // Far beyond any year that can be shown; keeps the product in range.
    constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / 1000;
    // Bounding the seconds first keeps value*1000 from overflowing int64_t.
    if (value > kLimit || value < -kLimit)
        return QDateTime();
    return QDateTime::fromMSecsSinceEpoch(value * 1000, Qt::UTC);
}

// ---- Formatting

void FormatDateTime(char *buffer, const QDateTime &value, const char *format, int bufferSize)
{
    using namespace RDateTimeImpl;
    if (!buffer || bufferSize <= 0)
        return;
    buffer[0] = 0;
    // Invalid values and years outside 0 to 9999 leave the buffer empty, as it was zeroed above.
    if (!value.isValid() || value.date().year() < 0 || value.date().year() > 9999)
        return;
    CopyOut(buffer, bufferSize,
            value.toString(FormatOr(format, RDateTimeFormats::DateTimeFormat())).toLocal8Bit());
}

void FormatTime(char *buffer, const QTime &value, const char *format, int bufferSize)
{
    using namespace RDateTimeImpl;
    if (!buffer || bufferSize <= 0)
        return;
    buffer[0] = 0;
    if (!value.isValid())
        return;
    CopyOut(buffer, bufferSize,
            value.toString(FormatOr(format, RDateTimeFormats::TimeFormat())).toLocal8Bit());
}

void FormatDosDate(char *buffer, uint16_t value, const char *format, int bufferSize)
{
    // A DOS date has no time part, so the default is the date format alone rather than date and
    // time. The QByteArray keeps the UTF-8 bytes alive while FormatDateTime reads them.
    QByteArray f = format ? QByteArray(format) : RDateTimeFormats::DateFormat().toUtf8();
    FormatDateTime(buffer, DosDateToDateTime(value), f.constData(), bufferSize);
}

void FormatDosTime(char *buffer, uint16_t value, const char *format, int bufferSize)
{
    FormatTime(buffer, DosTimeToTime(value), format, bufferSize);
}

void FormatFileTimeValue(char *buffer, uint64_t ticks, const char *format, int bufferSize)
{
    FormatFileTimeParts(buffer, uint32_t(ticks), uint32_t(ticks >> 32), format, bufferSize);
}

void FormatFileTimeParts(char *buffer, uint32_t low, uint32_t high, const char *format,
                         int bufferSize)
{
    FormatDateTime(buffer, FileTimeToDateTime(low, high, false), format, bufferSize);
}

void FormatOleTime(char *buffer, const char *format, double value, int bufferSize)
{
    FormatDateTime(buffer, OleTimeToDateTime(value), format, bufferSize);
}

void FormatTimeT(char *buffer, uint32_t value, const char *format, int bufferSize)
{
    FormatDateTime(buffer, TimeTToDateTime(value), format, bufferSize);
}

void FormatTime64(char *buffer, int64_t value, const char *format, int bufferSize)
{
    FormatDateTime(buffer, Time64ToDateTime(value), format, bufferSize);
}

// ---- Parsing

int ParseDateTime(const char *text, QDateTime &out, const char *format)
{
    using namespace RDateTimeImpl;
    if (!text)
        return R_FAIL;
    // Text in a different layout or with impossible fields gives an invalid value and R_FAIL,
    // leaving out untouched.
    QDateTime dt = QDateTime::fromString(QString::fromUtf8(text),
                                         FormatOr(format, RDateTimeFormats::DateTimeFormat()));
    if (!dt.isValid())
        return R_FAIL;
    // The parsed wall-clock fields are relabelled as UTC, so later conversions such as
    // toSecsSinceEpoch apply no local offset.
    out = QDateTime(dt.date(), dt.time(), Qt::UTC);
    return 0;
}

int ParseTime(const char *text, QTime &out, const char *format)
{
    using namespace RDateTimeImpl;
    if (!text)
        return R_FAIL;
    QTime t = QTime::fromString(QString::fromUtf8(text),
                                FormatOr(format, RDateTimeFormats::TimeFormat()));
    if (!t.isValid())
        return R_FAIL;
    out = t;
    return 0;
}

int ParseDosDate(const char *text, uint16_t *out, const char *format)
{
    // Same date-only default as FormatDosDate.
    QByteArray f = format ? QByteArray(format) : RDateTimeFormats::DateFormat().toUtf8();
    QDateTime dt;
    if (ParseDateTime(text, dt, f.constData()) != 0)
        return R_FAIL;
    return DateTimeToDosDate(dt, out);
}

int ParseDosTime(const char *text, uint16_t *out, const char *format)
{
    QTime t;
    if (ParseTime(text, t, format) != 0)
        return R_FAIL;
    return TimeToDosTime(t, out);
}

int ParseFileTime(const char *text, uint64_t *out, const char *format)
{
    QDateTime dt;
    if (ParseDateTime(text, dt, format) != 0)
        return R_FAIL;
    return DateTimeToFileTime(dt, out);
}

int ParseOleTime(const char *text, double *out, const char *format)
{
    QDateTime dt;
    if (ParseDateTime(text, dt, format) != 0)
        return R_FAIL;
    return DateTimeToOleTime(dt, out);
}

int ParseTimeT(const char *text, uint32_t *out, const char *format)
{
    QDateTime dt;
    if (ParseDateTime(text, dt, format) != 0)
        return R_FAIL;
    return DateTimeToTimeT(dt, out);
}

int ParseTime64(const char *text, int64_t *out, const char *format)
{
    QDateTime dt;
    if (ParseDateTime(text, dt, format) != 0)
        return R_FAIL;
    return DateTimeToTime64(dt, out);
}

// ---- Qt values to encodings

int DateTimeToDosDate(const QDateTime &value, uint16_t *out)
{
    if (!value.isValid())
        return R_FAIL;
    QDate d = value.date();
    // Seven bits of year offset hold 1980 to 2107 (offset 0 to 127).
    if (d.year() < 1980 || d.year() > 2107)
        return R_FAIL;
    if (out)
        *out = uint16_t(d.day() | (d.month() << 5) | ((d.year() - 1980) << 9));
    return 0;
}

int TimeToDosTime(const QTime &value, uint16_t *out)
{
    if (!value.isValid())
        return R_FAIL;
    // Seconds are halved, losing odd seconds: 12:00:07 encodes as 0x6003.
    if (out)
        *out = uint16_t(value.second() / 2 | (value.minute() << 5) | ((value.hour() & 31) << 11));
    return 0;
}

int DateTimeToFileTime(const QDateTime &value, uint64_t *out)
{
    using namespace RDateTimeImpl;
    if (!value.isValid())
        return R_FAIL;
    // Days since the FILETIME epoch; the date alone decides the range check.
    int64_t days = value.date().toJulianDay() - kJulianFileTimeEpoch;
    // Before 1601, or past what 64 bits of ticks can count.
    constexpr int64_t kMaxDays = int64_t(std::numeric_limits<uint64_t>::max() / kTicksPerDay) - 1;
    if (days < 0 || days > kMaxDays)
        return R_FAIL;
    // Counts in milliseconds and then scales to ticks, so the sub-millisecond digits are always
    // zero.
    uint64_t ms = uint64_t(days) * uint64_t(kMsPerDay) + uint64_t(MsOfDay(value.time()));
    if (out)
        *out = ms * 10000;
    return 0;
}

int DateTimeToOleTime(const QDateTime &value, double *out)
{
    using namespace RDateTimeImpl;
    if (!value.isValid())
        return R_FAIL;
    // Only days from the epoch on are encoded; one day plus six hours gives 1.25.
    int64_t days = value.date().toJulianDay() - kJulianOleEpoch;
    if (days < 0)
        return R_FAIL;
    if (out)
        *out = double(days) + double(MsOfDay(value.time())) / double(kMsPerDay);
    return 0;
}

int DateTimeToTimeT(const QDateTime &value, uint32_t *out)
{
    if (!value.isValid())
        return R_FAIL;
    // For a UTC-marked value from ParseDateTime, the seconds are counted from the wall-clock
    // fields as given.
    int64_t secs = value.toSecsSinceEpoch();
    // An unsigned 32-bit count holds 1970 to 2106; anything else would wrap.
    if (secs < 0 || secs > int64_t(0xFFFFFFFFLL))
        return R_FAIL;
    if (out)
        *out = uint32_t(secs);
    return secs == int64_t(0xFFFFFFFFLL) ? R_FAIL : 0;
}

int DateTimeToTime64(const QDateTime &value, int64_t *out)
{
    if (!value.isValid())
        return R_FAIL;
    // Integer division truncates toward zero, so 1500 ms before the epoch gives -1.
    if (out)
        *out = value.toMSecsSinceEpoch() / 1000;
    return 0;
}
