#pragma once
// The editor actions: the keys of caret moves, selection, line scrolling,
// deletion and new line live in the shortcuts of these actions, so users
// can rebind them. They are process-wide (children of the application) and
// the view compares key presses with their shortcuts; a custom menu or tool
// bar may show them, and a click there sends the key to the focused view.
class QAction;
class QObject;
class QString;

extern QAction *ActionEditorMoveToNextChar;
extern QAction *ActionEditorMoveToNextLine;
extern QAction *ActionEditorMoveToNextWord;
extern QAction *ActionEditorMoveToNextPage;
extern QAction *ActionEditorMoveToPreviousChar;
extern QAction *ActionEditorMoveToPreviousLine;
extern QAction *ActionEditorMoveToPreviousWord;
extern QAction *ActionEditorMoveToPreviousPage;
extern QAction *ActionEditorMoveToStartOfLine;
extern QAction *ActionEditorMoveToEndOfLine;
extern QAction *ActionEditorMoveToStartOfDoc;
extern QAction *ActionEditorMoveToEndOfDoc;
extern QAction *ActionEditorSelectToNextChar;
extern QAction *ActionEditorSelectToNextLine;
extern QAction *ActionEditorSelectToNextWord;
extern QAction *ActionEditorSelectToNextPage;
extern QAction *ActionEditorSelectToPreviousChar;
extern QAction *ActionEditorSelectToPreviousLine;
extern QAction *ActionEditorSelectToPreviousWord;
extern QAction *ActionEditorSelectToPreviousPage;
extern QAction *ActionEditorSelectToStartOfLine;
extern QAction *ActionEditorSelectToEndOfLine;
extern QAction *ActionEditorSelectToStartOfDoc;
extern QAction *ActionEditorSelectToEndOfDoc;
extern QAction *ActionEditorScrollLineUp;
extern QAction *ActionEditorScrollLineDown;
extern QAction *ActionEditorDeleteCurrent;
extern QAction *ActionEditorDeletePrevious;
extern QAction *ActionEditorNewLine;

// One action: the platform's bindings of a standard key (when not 0), else
// up to two fixed key codes.
QAction *CreateEditorAction(QObject *parent, const char *name, const char *text, int standardKey,
                            int key1, int key2);
// The 29 actions, once: a second call keeps the existing ones and their
// shortcuts.
void CreateEditorActions(QObject *parent);
// The editor action of that object name, or null: lookups among a main
// window's children do not see them.
QAction *FindEditorAction(const QString &name);
