#pragma once
// The variable find types (15 name, 16 value, 17 comment): the find engine
// keeps no bytes for them, and the finds are served here from the rows of a
// compile's variables view.
#include <QString>

class RCompile;

struct RVariableFindQuery
{
    int FindType = 15; // FIND_VAR_NAME, FIND_VAR_VALUE or FIND_VAR_COMMENT
    QString Text;
    bool MatchCase = false;
    bool WholeWord = false;
    bool Down = true;
    bool Wrap = true;
};

// The one matcher of variable texts (the results views use it too). Whether
// text holds pattern; with wholeWord an occurrence counts only where the
// characters around it are of another Unicode category than the pattern's
// first and last characters, so "size" is a word of "file size" and of
// "fileSize" but not of "filesize". fullMatches, when given, is raised by one
// when text equals pattern exactly. An empty pattern matches nothing.
bool MatchVariableText(const QString &text, const QString &pattern, bool matchCase,
                       bool wholeWord, int *fullMatches = nullptr);

// Whether a row text holds the query's text (whole words when asked).
bool VariableTextMatches(const QString &candidate, const RVariableFindQuery &query);

// The index of the next row of the view's row list after from (before it
// when searching up) whose name, value or comment matches; from -1 starts
// at the first (or last) row. -1 when none matches. Only rows of the list
// are searched: members of collapsed rows are not.
int FindVariableRow(RCompile *compile, int view, const RVariableFindQuery &query, int from);
