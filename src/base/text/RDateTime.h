#pragma once
// The date and time encodings that binary files use (DOS date and time,
// FILETIME, OLE automation dates, 32-bit time_t and time64_t): conversion to
// Qt values, text in the user's formats and parsing back.
//
// Formatters write a zero-terminated local 8-bit text into the caller's
// buffer (at most bufferSize bytes with the zero); a value that cannot be
// shown gives an empty text. A format is a Qt date/time format in UTF-8, or
// null for the configured one.
//
// Parsers return 0, or -1 and leave the output as it was. A value that the
// target type cannot hold is refused, never wrapped.
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>

enum : int { DATE_TEXT_BUFFER_SIZE = 240 };

// Where the configured formats come from. The settings record installs two
// functions; while none are installed, or when they answer an empty text,
// the defaults "MM/dd/yyyy" and "hh:mm:ss" apply.
class RDateTimeFormats
{
public:
    static void SetProviders(QString (*dateFormat)(), QString (*timeFormat)());
    static QString DateFormat();
    static QString TimeFormat();
    // Date format, a space, time format.
    static QString DateTimeFormat();
};

// ---- Values to Qt values
QDateTime DosDateToDateTime(uint16_t value); // local time, invalid when impossible
QTime DosTimeToTime(uint16_t value);         // invalid when impossible
QDateTime FileTimeToDateTime(uint32_t low, uint32_t high, bool utc);
QDateTime OleTimeToDateTime(double value); // local time
QDateTime TimeTToDateTime(uint32_t value); // UTC
QDateTime Time64ToDateTime(int64_t value); // UTC

// ---- Formatting
void FormatDateTime(char *buffer, const QDateTime &value, const char *format,
                    int bufferSize = DATE_TEXT_BUFFER_SIZE);
void FormatTime(char *buffer, const QTime &value, const char *format,
                int bufferSize = DATE_TEXT_BUFFER_SIZE);
void FormatDosDate(char *buffer, uint16_t value, const char *format = nullptr,
                   int bufferSize = DATE_TEXT_BUFFER_SIZE);
void FormatDosTime(char *buffer, uint16_t value, const char *format = nullptr,
                   int bufferSize = DATE_TEXT_BUFFER_SIZE);
void FormatFileTimeValue(char *buffer, uint64_t ticks, const char *format = nullptr,
                         int bufferSize = DATE_TEXT_BUFFER_SIZE);
void FormatFileTimeParts(char *buffer, uint32_t low, uint32_t high, const char *format = nullptr,
                         int bufferSize = DATE_TEXT_BUFFER_SIZE);
void FormatOleTime(char *buffer, const char *format, double value,
                   int bufferSize = DATE_TEXT_BUFFER_SIZE);
void FormatTimeT(char *buffer, uint32_t value, const char *format = nullptr,
                 int bufferSize = DATE_TEXT_BUFFER_SIZE);
void FormatTime64(char *buffer, int64_t value, const char *format = nullptr,
                  int bufferSize = DATE_TEXT_BUFFER_SIZE);

// ---- Parsing text (UTF-8)
// The wall-clock fields as read, marked as UTC.
int ParseDateTime(const char *text, QDateTime &out, const char *format = nullptr);
int ParseTime(const char *text, QTime &out, const char *format = nullptr);
int ParseDosDate(const char *text, uint16_t *out, const char *format = nullptr);
int ParseDosTime(const char *text, uint16_t *out, const char *format = nullptr);
int ParseFileTime(const char *text, uint64_t *out, const char *format = nullptr);
int ParseOleTime(const char *text, double *out, const char *format = nullptr);
// A result of 0xFFFFFFFF is stored but answered with -1 (it reads back as
// the "no time" marker of many formats).
int ParseTimeT(const char *text, uint32_t *out, const char *format = nullptr);
int ParseTime64(const char *text, int64_t *out, const char *format = nullptr);

// ---- Qt values to encodings (0 or -1; the output is unchanged on -1)
int DateTimeToDosDate(const QDateTime &value, uint16_t *out);
int TimeToDosTime(const QTime &value, uint16_t *out);
int DateTimeToFileTime(const QDateTime &value, uint64_t *out);
int DateTimeToOleTime(const QDateTime &value, double *out);
int DateTimeToTimeT(const QDateTime &value, uint32_t *out);
int DateTimeToTime64(const QDateTime &value, int64_t *out);
