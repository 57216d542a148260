/*
 * Turns stored shortcut texts into key sequences and back, and names the menu category a command
 * or shortcut entry is listed under. SplitShortcutList feeds both ApplyShortcuts and
 * ShortcutTexts, and ChosenShortcutKeys picks an entry's own or default keys. RHotkeyLineEdit
 * records a pressed key as native text through SequenceForKey, or takes typed text from its Edit
 * prompt, and emits textEdited itself either way.
 */
#include "mainwindow/customize/RShortcuts.h"

#include "config/RNewFileType.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <memory>

QStringList SplitShortcutList(const QString &text)
{
    QStringList pieces;
    const int n = text.size();
    int start = 0;
    for (int i = 0; i < n; ++i) {
        if (text[i] != QLatin1Char(','))
            continue;
        // "Ctrl+," ends the text; ",," is the comma key and then a separator.
        if (i + 1 >= n || text[i + 1] == QLatin1Char(','))
            continue;
        // On "Ctrl+,, Alt+X" the comma at 5 is kept because a comma follows it. The comma at 6
        // ends the piece "Ctrl+,", its space is skipped, and the next piece starts at 8 as
        // "Alt+X".
        pieces << text.mid(start, i - start);
        if (text[i + 1] == QLatin1Char(' '))
            ++i;
        start = i + 1;
    }
    // The last piece has no separator after it. An empty text gives an empty list.
    if (start < n)
        pieces << text.mid(start);
    return pieces;
}

QString ChosenShortcutKeys(const RShortcutRecord *entry)
{
    if (!entry)
        return QString();
    // The reader marks the entries built in code, which follow the defaults.
    return entry->resetMark ? entry->defaultKeys : entry->keys;
}

void ApplyShortcuts(const RShortcutRecord *entry, QAction *action)
{
    if (!action)
        return;
    QList<QKeySequence> keys;
    for (const QString &piece : SplitShortcutList(ChosenShortcutKeys(entry)))
        keys << QKeySequence::fromString(piece, QKeySequence::NativeText);
    action->setShortcuts(keys);
}

QStringList ShortcutTexts(const QAction *action, const RShortcutRecord *entry)
{
    if (entry)
        return SplitShortcutList(ChosenShortcutKeys(entry));
    QStringList texts;
    if (action)
        for (const QKeySequence &key : action->shortcuts())
            texts << key.toString(QKeySequence::NativeText);
    return texts;
}

QString CategoryOfActionName(const QString &name)
{
    if (name.size() <= 6)
        return QString();
    // The first six characters are skipped. The category runs from the seventh character, whatever
    // its case, up to the next capital: "ActionFileNewHotkey" scans from 7 to the N at 10 and
    // gives "File".
    int end = 7;
    while (end < name.size() && !name[end].isUpper())
        ++end;
    QString category = name.mid(6, end - 6);
    // Template and Script gain an s, matching the names CategoryOfEntry gives. Windows loses its
    // s.
    if (category == QLatin1String("Template") || category == QLatin1String("Script"))
        category += QLatin1Char('s');
    else if (category == QLatin1String("Windows"))
        category.chop(1);
    return category;
}

QString CategoryOfAction(const QAction *action)
{
    return action ? CategoryOfActionName(action->objectName()) : QString();
}

QString CategoryOfEntry(const RShortcutRecord *entry)
{
    if (!entry)
        return QString();
    switch (entry->kind) {
    case R_SHORTCUT_EXTERNAL:
        return QStringLiteral("Tools");
    case R_SHORTCUT_HIGHLIGHT:
    case R_SHORTCUT_INTERFACE:
    case R_SHORTCUT_SYNTAX:
        return QStringLiteral("View");
    case R_SHORTCUT_SCRIPT:
        return QStringLiteral("Scripts");
    case R_SHORTCUT_TEMPLATE:
        return QStringLiteral("Templates");
    case R_SHORTCUT_NEWFILE:
        return QStringLiteral("File");
    default:
        return QString();
    }
}

RHotkeyLineEdit::RHotkeyLineEdit(QWidget *parent) : QLineEdit(parent) {}

QString RHotkeyLineEdit::SequenceForKey(int key, Qt::KeyboardModifiers modifiers)
{
    // A modifier pressed alone records nothing, so the edit waits for the key that completes the
    // chord.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta ||
        key == Qt::Key_Alt || key == Qt::Key_unknown)
        return QString();
    // Shifted symbols read as Shift plus the key they sit on, on a United
    // States layout whatever the keyboard, so stored texts agree everywhere.
    static const struct
    {
        char typed, key;
    } kShifted[] = {
        {'!', '1'}, {'"', '\''}, {'#', '3'}, {'$', '4'}, {'%', '5'},  {'&', '7'}, {'(', '9'},
        {')', '0'}, {'*', '8'},  {'+', '='}, {':', ';'}, {'<', ','},  {'>', '.'}, {'?', '/'},
        {'@', '2'}, {'^', '6'},  {'_', '-'}, {'{', '['}, {'|', '\\'}, {'}', ']'}, {'~', '`'},
    };
    // This applies only with Shift held. Qt's key codes for these symbols equal their characters,
    // so Shift with "!" becomes Shift+1.
    if (modifiers & Qt::ShiftModifier)
        for (const auto &s : kShifted)
            if (key == s.typed) {
                key = s.key;
                break;
            }
    const Qt::KeyboardModifiers kept =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Only plain Control turns Ctrl+= into Ctrl++. Ctrl+Shift+= stays as it is.
    if (kept == Qt::ControlModifier && key == Qt::Key_Equal)
        key = Qt::Key_Plus;
    return QKeySequence(QKeyCombination(kept, Qt::Key(key))).toString(QKeySequence::NativeText);
}

void RHotkeyLineEdit::keyPressEvent(QKeyEvent *event)
{
    // The event is accepted even when nothing is recorded, so a key press never types into the
    // edit.
    event->accept();
    const QString sequence = SequenceForKey(event->key(), event->modifiers());
    if (sequence.isEmpty())
        return;
    const QString text = appendMode && !this->text().isEmpty()
                             ? this->text() + QStringLiteral(", ") + sequence
                             : sequence;
    setText(text);
    // setText does not emit textEdited, so the signal is sent by hand for listeners of user edits.
    emit textEdited(text);
}

void RHotkeyLineEdit::contextMenuEvent(QContextMenuEvent *event)
{
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    QAction *first = menu->actions().value(0);
    auto *edit = new QAction(QStringLiteral("Edit..."), menu.get());
    connect(edit, &QAction::triggered, this, &RHotkeyLineEdit::On_EditAction_triggered);
    // Edit and a separator go before the first standard action. With no actions, both are
    // appended.
    menu->insertAction(first, edit);
    menu->insertSeparator(first);
    menu->exec(event->globalPos());
}

void RHotkeyLineEdit::On_EditAction_triggered()
{
    QString answer = text();
    bool ok = false;
    // The hook gets the current text and may change it in place.
    if (EditPromptHook)
        ok = EditPromptHook(answer);
    else
        answer = QInputDialog::getText(window(), QStringLiteral("Edit Shortcut"),
                                       QStringLiteral("Enter shortcut text:"), QLineEdit::Normal,
                                       text(), &ok);
    // A cancelled prompt leaves the text as it was. An accepted answer is set without checking
    // that it parses.
    if (!ok)
        return;
    setText(answer);
    emit textEdited(answer);
}
