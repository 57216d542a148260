#pragma once
// The variable find types (15 name, 16 value, 17 comment): the find engine
// keeps no bytes for them; the template results' find matches the rows'
// texts with the matcher here.
#include <QString>

// The one matcher of variable texts (the results views use it too). Whether
// text holds pattern; with wholeWord an occurrence counts only where the
// characters around it are of another Unicode category than the pattern's
// first and last characters, so "size" is a word of "file size" and of
// "fileSize" but not of "filesize". fullMatches, when given, is raised by one
// when text equals pattern exactly. An empty pattern matches nothing.
bool MatchVariableText(const QString &text, const QString &pattern, bool matchCase,
                       bool wholeWord, int *fullMatches = nullptr);
