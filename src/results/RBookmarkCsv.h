#pragma once
// Reading the bookmark CSV files that the Bookmarks panel writes: the two
// headers the import knows, and one record taken apart into its fields.
#include "base/Types.h"

#include <QByteArray>
#include <QList>
#include <QString>

// One record as read; numbers that could not be read leave Unreadable set.
struct RBookmarkCsvRecord
{
    int FieldCount = 0;
    // Six-field layout: the variable name. Five-field layout: the whole
    // name field ("unsigned int count"), split against the known types later.
    QString Name;
    QString TypeName;      // six-field layout only; empty means char
    Rint64 ArraySize = -1; // -1 when the name has no "[n]" suffix
    Rint64 Start = 0;
    int32_t Foreground = -1;
    int32_t Background = -1;
    bool Unreadable = false;
};

// 6 for "Name,Value,Start,Size,Type,Color", 5 for
// "Name,Value,Start,Size,Color", 0 for any other first line.
int BookmarkCsvLayout(const QByteArray &header);

// The fields of one record (line ending removed). A field starting with a
// double quote runs to its closing quote, a doubled quote standing for one,
// and may hold commas and line breaks; text after the closing quote up to
// the next comma is dropped. A trailing comma ends in an empty field.
QList<QByteArray> SplitCsvRecord(const QByteArray &record);
// Reads the field of a zero-terminated text that starts at position, by the
// rules above, and moves position behind it and past one comma that follows.
QByteArray ReadCsvField(const char *text, int &position);

// Whether the text ends inside a quoted field, so that the record goes on
// on the next line.
bool CsvRecordIsOpen(const QByteArray &text);

// Reads a record of the layout (6 or 5). Field texts are UTF-8; bytes that
// are not become replacement characters. A record with another number of
// fields only gets its FieldCount.
RBookmarkCsvRecord ParseBookmarkCsvRecord(const QByteArray &record, int layout);

// The colour field: "Fg:0x00RRGGBB Bg:0x00RRGGBB" with either part empty.
// false when a colour is there but cannot be read.
bool ParseBookmarkCsvColors(const QString &text, int32_t *foreground, int32_t *background);
