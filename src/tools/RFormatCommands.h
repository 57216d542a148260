#pragma once
// The Format menu's editing commands over one editor page: indentation, the
// Tab key, tabs and spaces, comments, case and whole-line edits. Each edits
// the page's document in place as one undoable step, re-places the
// selection and caret and reports in the status bar. GUI thread only.
//
// Results: 0 done (IndentLines: 1), -1 refused before any edit, -90
// cancelled with Escape.
#include "base/Types.h"

#include <QByteArray>

class TFormEdit;

int IndentLines(TFormEdit *page, int unindent, int tabKey);
// One indent unit in the page's encoding. For the Tab key (forLines 0) the
// caret column decides; for lines, `columns` columns at a line indented
// `width` columns. A null array when the caret column is unknown.
QByteArray MakeIndentText(TFormEdit *page, int forLines, Rint64 position, int width,
                          int columns);
// direction 1: spaces to tabs, 0: tabs to spaces.
int TabifyLines(TFormEdit *page, int direction);
// direction 1: comment, 0: uncomment.
int CommentLines(TFormEdit *page, int direction);
// mode 0 upper case, 1 lower case, 2 capitalize.
int ChangeCase(TFormEdit *page, int mode);
int TrimTrailingWhitespace(TFormEdit *page);
int DeleteSelectedLines(TFormEdit *page);
int DeleteBlankLines(TFormEdit *page);
int DuplicateSelection(TFormEdit *page);
// direction 1 up, 0 down.
int MoveLines(TFormEdit *page, int direction);
int DeleteToEndOfLine(TFormEdit *page);

// The common ending of the line commands: closes the step with `kind`
// (0: none), moves the selection or caret by the size change and reports it.
// selectionStart, selectionLength and caret are the values at the start.
void FinishLineEdit(TFormEdit *page, int kind, Rint64 sizeChange, Rint64 lineCount,
                    Rint64 selectionStart, Rint64 selectionLength, Rint64 caret);
