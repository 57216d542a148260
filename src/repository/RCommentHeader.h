#pragma once
// The comment header of templates and scripts ("//  Key: value" lines at the
// top of the file, with a History section, newest first) read into the
// submission list, and the lookups the submission dialog uses to add lines.
#include "repository/RRepository.h"

#include <QString>
#include <QStringList>
#include <functional>

// Hands out line n of a document without its line feed; false past the end.
using RHeaderLines = std::function<bool(int n, QString *line)>;

// -1 when the line is not a comment line ("//", or ";" with semicolon set);
// else 0 with key (empty when the line holds none) and value.
int ParseHeaderLine(const QString &line, QString &key, QString &value, bool noKeyCheck,
                    bool semicolon);
// Fills the 18 slots from the header; with escape every non-empty slot is
// HTML-escaped afterwards (what the submission sends).
void ReadHeader(SubmitFields &fields, const RHeaderLines &lines, bool semicolon, bool escape);
// Slots 13 to 17 from the history line at first.
void ReadHistory(int first, SubmitFields &fields, const RHeaderLines &lines);
QString AppendWithSpace(const QString &text, const QString &addition);
// "(11, 0, 4)" gives "11.0.4"; empty when an argument is no number.
QString ParseRequiresVersion(const QString &text);
// The line with the key in the header, -1 when none.
int FindHeaderLine(const QString &key, const RHeaderLines &lines);
// Where to insert a line: after the last keyed line, or before the section
// after "Purpose"; -1 when there is no such place.
int FindInsertLine(const RHeaderLines &lines, bool afterLastKey);
