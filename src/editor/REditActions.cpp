// The editor actions and their default keys.
#include "editor/REditActions.h"

#include "editor/REditOrvo.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

// Each pointer stays null until CreateEditorActions fills it from its table; that function takes a
// set first pointer to mean all were made, and FindEditorAction skips any still null.
QAction *ActionEditorMoveToNextChar = nullptr;
QAction *ActionEditorMoveToNextLine = nullptr;
QAction *ActionEditorMoveToNextWord = nullptr;
QAction *ActionEditorMoveToNextPage = nullptr;
QAction *ActionEditorMoveToPreviousChar = nullptr;
QAction *ActionEditorMoveToPreviousLine = nullptr;
QAction *ActionEditorMoveToPreviousWord = nullptr;
QAction *ActionEditorMoveToPreviousPage = nullptr;
QAction *ActionEditorMoveToStartOfLine = nullptr;
QAction *ActionEditorMoveToEndOfLine = nullptr;
QAction *ActionEditorMoveToStartOfDoc = nullptr;
QAction *ActionEditorMoveToEndOfDoc = nullptr;
QAction *ActionEditorSelectToNextChar = nullptr;
QAction *ActionEditorSelectToNextLine = nullptr;
QAction *ActionEditorSelectToNextWord = nullptr;
QAction *ActionEditorSelectToNextPage = nullptr;
QAction *ActionEditorSelectToPreviousChar = nullptr;
QAction *ActionEditorSelectToPreviousLine = nullptr;
QAction *ActionEditorSelectToPreviousWord = nullptr;
QAction *ActionEditorSelectToPreviousPage = nullptr;
QAction *ActionEditorSelectToStartOfLine = nullptr;
QAction *ActionEditorSelectToEndOfLine = nullptr;
QAction *ActionEditorSelectToStartOfDoc = nullptr;
QAction *ActionEditorSelectToEndOfDoc = nullptr;
QAction *ActionEditorScrollLineUp = nullptr;
QAction *ActionEditorScrollLineDown = nullptr;
QAction *ActionEditorDeleteCurrent = nullptr;
QAction *ActionEditorDeletePrevious = nullptr;
QAction *ActionEditorNewLine = nullptr;

QAction *CreateEditorAction(QObject *parent, const char *name, const char *text, int standardKey,
                            int key1, int key2)
{
    // Qt parenting makes parent own the action, so it lives as long as parent does; the object
    // name set next is what FindEditorAction compares.
    auto *action = new QAction(parent);
    action->setObjectName(QString::fromLatin1(name));
    action->setText(QString::fromUtf8(text));
    QList<QKeySequence> keys;
    // A non-zero standard key wins and both fixed codes are ignored; the list then holds every
    // binding the platform gives that key, which may be several or none.
    if (standardKey != 0) {
        keys = QKeySequence::keyBindings(QKeySequence::StandardKey(standardKey));
    } else if (key1 != 0) {
        keys.append(QKeySequence(key1));
        if (key2 != 0)
            keys.append(QKeySequence(key2));
    }
    // The list replaces any earlier shortcuts; its first entry is the one the trigger handler
    // below replays.
    action->setShortcuts(keys);
    // The view matches these keys itself. Placed on a menu or tool bar, an
    // action must not take the arrows and Delete from other widgets, and a
    // click sends its key to the focused view.
    action->setShortcutContext(Qt::WidgetShortcut);
    // The action itself is the context object, so the connection ends when the action is
    // destroyed.
    QObject::connect(action, &QAction::triggered, action, [action] {
        // Only an REditOrvo holding focus receives the key; any other focused widget, or none,
        // makes the trigger do nothing.
        auto *view = qobject_cast<REditOrvo *>(QApplication::focusWidget());
        const QList<QKeySequence> shortcuts = action->shortcuts();
        // The list can be empty when the platform gives a standard key no binding, or after the
        // shortcuts were emptied.
        if (!view || shortcuts.isEmpty() || shortcuts.first().isEmpty())
            return;
        // Only the first key combination of the first shortcut is replayed, so later keys of a
        // multi-key sequence are dropped; Ctrl+Up gives Qt::Key_Up with ControlModifier.
        const QKeyCombination key = shortcuts.first()[0];
        // Return and Enter get "\r" as event text, the text a typed Return carries; every other
        // key gets empty text, and only a press is sent, no release.
        const bool newLine = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
        QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(),
                        newLine ? QStringLiteral("\r") : QString());
        // sendEvent delivers at once, so the event can live on the stack until it returns.
        QApplication::sendEvent(view, &press);
    });
    return action;
}

// The list is rebuilt on each call from the pointers' current values, so it sees actions made
// after any earlier call; the search is linear over 29 entries and returns the first match.
QAction *FindEditorAction(const QString &name)
{
    QAction *const all[] = {
        ActionEditorMoveToNextChar,       ActionEditorMoveToNextLine,
        ActionEditorMoveToNextWord,       ActionEditorMoveToNextPage,
        ActionEditorMoveToPreviousChar,   ActionEditorMoveToPreviousLine,
        ActionEditorMoveToPreviousWord,   ActionEditorMoveToPreviousPage,
        ActionEditorMoveToStartOfLine,    ActionEditorMoveToEndOfLine,
        ActionEditorMoveToStartOfDoc,     ActionEditorMoveToEndOfDoc,
        ActionEditorSelectToNextChar,     ActionEditorSelectToNextLine,
        ActionEditorSelectToNextWord,     ActionEditorSelectToNextPage,
        ActionEditorSelectToPreviousChar, ActionEditorSelectToPreviousLine,
        ActionEditorSelectToPreviousWord, ActionEditorSelectToPreviousPage,
        ActionEditorSelectToStartOfLine,  ActionEditorSelectToEndOfLine,
        ActionEditorSelectToStartOfDoc,   ActionEditorSelectToEndOfDoc,
        ActionEditorScrollLineUp,         ActionEditorScrollLineDown,
        ActionEditorDeleteCurrent,        ActionEditorDeletePrevious,
        ActionEditorNewLine,
    };
    for (QAction *action : all)
        if (action && action->objectName() == name)
            return action;
    return nullptr;
}

void CreateEditorActions(QObject *parent)
{
    // The table below sets every pointer, so a set first pointer means all exist; returning here
    // keeps them and any shortcuts rebound since.
    if (ActionEditorMoveToNextChar)
        return;
    struct Entry
    {
        // Address of the global to fill, so the loop sets each extern pointer without naming it.
        QAction **action;
        const char *name;
        const char *text;
        // A QKeySequence::StandardKey value kept as int, 0 when the fixed codes are used.
        int standardKey;
        int key1;
        int key2;
    };
    using K = QKeySequence;
    // Or-ed with a Qt::Key code to form one combination: ctrl | Qt::Key_Up is Ctrl+Up.
    const int ctrl = int(Qt::ControlModifier);
    // The object names equal the variable names, which is what FindEditorAction compares. The
    // first 24 rows take platform standard keys; the last five take fixed codes, with Delete
    // Previous on Backspace and Shift+Backspace and the new line on Return and keypad Enter.
    const Entry table[] = {
        {&ActionEditorMoveToNextChar, "ActionEditorMoveToNextChar", "Move to Next Character",
         K::MoveToNextChar, 0, 0},
        {&ActionEditorMoveToNextLine, "ActionEditorMoveToNextLine", "Move to Next Line",
         K::MoveToNextLine, 0, 0},
        {&ActionEditorMoveToNextWord, "ActionEditorMoveToNextWord", "Move to Next Word",
         K::MoveToNextWord, 0, 0},
        {&ActionEditorMoveToNextPage, "ActionEditorMoveToNextPage", "Move to Next Page",
         K::MoveToNextPage, 0, 0},
        {&ActionEditorMoveToPreviousChar, "ActionEditorMoveToPreviousChar",
         "Move to Previous Character", K::MoveToPreviousChar, 0, 0},
        {&ActionEditorMoveToPreviousLine, "ActionEditorMoveToPreviousLine", "Move to Previous Line",
         K::MoveToPreviousLine, 0, 0},
        {&ActionEditorMoveToPreviousWord, "ActionEditorMoveToPreviousWord", "Move to Previous Word",
         K::MoveToPreviousWord, 0, 0},
        {&ActionEditorMoveToPreviousPage, "ActionEditorMoveToPreviousPage", "Move to Previous Page",
         K::MoveToPreviousPage, 0, 0},
        {&ActionEditorMoveToStartOfLine, "ActionEditorMoveToStartOfLine", "Move to Start of Line",
         K::MoveToStartOfLine, 0, 0},
        {&ActionEditorMoveToEndOfLine, "ActionEditorMoveToEndOfLine", "Move to End of Line",
         K::MoveToEndOfLine, 0, 0},
        {&ActionEditorMoveToStartOfDoc, "ActionEditorMoveToStartOfDoc", "Move to Start of Document",
         K::MoveToStartOfDocument, 0, 0},
        {&ActionEditorMoveToEndOfDoc, "ActionEditorMoveToEndOfDoc", "Move to End of Document",
         K::MoveToEndOfDocument, 0, 0},
        {&ActionEditorSelectToNextChar, "ActionEditorSelectToNextChar", "Select Next Character",
         K::SelectNextChar, 0, 0},
        {&ActionEditorSelectToNextLine, "ActionEditorSelectToNextLine", "Select Next Line",
         K::SelectNextLine, 0, 0},
        {&ActionEditorSelectToNextWord, "ActionEditorSelectToNextWord", "Select Next Word",
         K::SelectNextWord, 0, 0},
        {&ActionEditorSelectToNextPage, "ActionEditorSelectToNextPage", "Select Next Page",
         K::SelectNextPage, 0, 0},
        {&ActionEditorSelectToPreviousChar, "ActionEditorSelectToPreviousChar",
         "Select Previous Character", K::SelectPreviousChar, 0, 0},
        {&ActionEditorSelectToPreviousLine, "ActionEditorSelectToPreviousLine",
         "Select Previous Line", K::SelectPreviousLine, 0, 0},
        {&ActionEditorSelectToPreviousWord, "ActionEditorSelectToPreviousWord",
         "Select Previous Word", K::SelectPreviousWord, 0, 0},
        {&ActionEditorSelectToPreviousPage, "ActionEditorSelectToPreviousPage",
         "Select Previous Page", K::SelectPreviousPage, 0, 0},
        {&ActionEditorSelectToStartOfLine, "ActionEditorSelectToStartOfLine",
         "Select to Start of Line", K::SelectStartOfLine, 0, 0},
        {&ActionEditorSelectToEndOfLine, "ActionEditorSelectToEndOfLine", "Select to End of Line",
         K::SelectEndOfLine, 0, 0},
        {&ActionEditorSelectToStartOfDoc, "ActionEditorSelectToStartOfDoc",
         "Select to Start of Document", K::SelectStartOfDocument, 0, 0},
        {&ActionEditorSelectToEndOfDoc, "ActionEditorSelectToEndOfDoc", "Select to End of Document",
         K::SelectEndOfDocument, 0, 0},
        {&ActionEditorScrollLineUp, "ActionEditorScrollLineUp", "Scroll Up One Line", 0,
         ctrl | Qt::Key_Up, 0},
        {&ActionEditorScrollLineDown, "ActionEditorScrollLineDown", "Scroll Down One Line", 0,
         ctrl | Qt::Key_Down, 0},
        {&ActionEditorDeleteCurrent, "ActionEditorDeleteCurrent", "Delete Current", 0,
         Qt::Key_Delete, 0},
        {&ActionEditorDeletePrevious, "ActionEditorDeletePrevious", "Delete Previous", 0,
         Qt::Key_Backspace, int(Qt::ShiftModifier) | Qt::Key_Backspace},
        {&ActionEditorNewLine, "ActionEditorNewLine", "Insert New Line", 0, Qt::Key_Return,
         Qt::Key_Enter},
    };
    // Every action gets the same parent, which owns them all.
    for (const Entry &e : table)
        *e.action = CreateEditorAction(parent, e.name, e.text, e.standardKey, e.key1, e.key2);
}
