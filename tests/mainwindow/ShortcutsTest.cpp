// Shortcut texts: the list split, applying entries, categories, and the
// edit that records a shortcut by pressing it.
#include "FileTestSupport.h"

#include "config/RNewFileType.h"
#include "mainwindow/customize/RShortcuts.h"
#include "editor/REditActions.h"
#include "editor/REditOrvo.h"
#include "page/TFormEdit.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

namespace {

// Each case pairs a list text with the pieces SplitShortcutList must return. "Ctrl+,, Ctrl+B"
// keeps "Ctrl+," whole, and ",, F2" gives the comma key and F2. The space after a separator is
// dropped. A leading separator yields an empty first piece, but a trailing one adds nothing, and
// an empty text yields no pieces at all.
TEST(ShortcutTexts, SplitTellsTheCommaKeyFromASeparator)
{
    const struct
    {
        const char *text;
        QStringList pieces;
    } kCases[] = {
        {"Ctrl+A, Ctrl+B", {"Ctrl+A", "Ctrl+B"}},
        {"Ctrl+A,Ctrl+B", {"Ctrl+A", "Ctrl+B"}},
        {"Ctrl+,", {"Ctrl+,"}},
        {"Ctrl+,, Ctrl+B", {"Ctrl+,", "Ctrl+B"}},
        {", Ctrl+B", {"", "Ctrl+B"}},
        {"Ctrl+A, ", {"Ctrl+A"}},
        {",, F2", {",", "F2"}},
        {"F5", {"F5"}},
        {"", {}},
    };
    for (const auto &c : kCases)
        EXPECT_EQ(SplitShortcutList(QString::fromLatin1(c.text)), c.pieces) << c.text;
}

// The entry's keys text is parsed into the action's shortcut list, both keys in order.
// ShortcutTexts given no entry reads the keys back from the action itself.
TEST(ShortcutTexts, EntryKeysReachTheAction)
{
    RShortcutRecord entry;
    entry.kind = R_SHORTCUT_ACTION;
    entry.defaultKeys = QStringLiteral("F3");
    entry.keys = QStringLiteral("Ctrl+Shift+K, Ctrl+,");
    QAction action;
    // F9 is set first so the check proves that applying replaces the action's keys rather than
    // adding to them.
    action.setShortcut(QKeySequence(Qt::Key_F9));
    ApplyShortcuts(&entry, &action);
    EXPECT_EQ(action.shortcuts(),
              QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K),
                                   QKeySequence(Qt::CTRL | Qt::Key_Comma)}));
    EXPECT_EQ(ShortcutTexts(&action, nullptr),
              QStringList({QStringLiteral("Ctrl+Shift+K"), QStringLiteral("Ctrl+,")}));

    // An entry that follows its defaults applies them whatever keys holds.
    entry.resetMark = 1;
    // With resetMark set, the same call yields only the defaultKeys F3, although keys still holds
    // two shortcuts.
    ApplyShortcuts(&entry, &action);
    EXPECT_EQ(action.shortcuts(), QList<QKeySequence>({QKeySequence(Qt::Key_F3)}));
    // Given the entry, ShortcutTexts reports the defaults in force, F3.
    EXPECT_EQ(ShortcutTexts(&action, &entry), QStringList({QStringLiteral("F3")}));

    // With no entry the action ends with no shortcut at all, not with the F3 it had.
    ApplyShortcuts(nullptr, &action);
    EXPECT_TRUE(action.shortcuts().isEmpty());
}

// By these cases a category is the word after "Action", ending before the next upper-case letter,
// the non-ASCII À included. The bare prefix gives an empty category and an all-lower-case rest is
// kept whole. Windows, Template and Script map to Window, Templates and Scripts.
TEST(ShortcutTexts, Categories)
{
    const struct
    {
        const char *name, *category;
    } kActions[] = {
        {"ActionWindowsNextTab", "Window"},
        {"ActionFileOpen", "File"},
        {"ActionSearchFindClear", "Search"},
        {"ActionTemplateRun", "Templates"},
        {"ActionScriptEdit", "Scripts"},
        {"Action", ""},
        {"Actionrest", "rest"},
        {"ActionFooÀbc", "Foo"},
    };
    for (const auto &c : kActions) {
        // A fresh action for each case, so only its object name differs.
        QAction action;
        action.setObjectName(QString::fromUtf8(c.name));
        EXPECT_EQ(CategoryOfAction(&action), QString::fromUtf8(c.category)) << c.name;
    }
    // Entries that are not actions get a category from their kind number alone; kinds 5, 7, 8 and
    // -1 give an empty one.
    const struct
    {
        int kind;
        const char *category;
    } kEntries[] = {{0, "Tools"},   {1, "View"},      {2, "View"}, {6, "View"},
                    {3, "Scripts"}, {4, "Templates"}, {9, "File"}, {5, ""},
                    {7, ""},        {8, ""},          {-1, ""}};
    for (const auto &c : kEntries) {
        RShortcutRecord entry;
        entry.kind = c.kind;
        EXPECT_EQ(CategoryOfEntry(&entry), QString::fromLatin1(c.category)) << c.kind;
    }
}

TEST(HotkeyLineEdit, RecordsPressedShortcuts)
{
    RHotkeyLineEdit edit;
    // The spy checks that each recorded press emits textEdited with the new text, as typing into
    // the edit would.
    QSignalSpy edited(&edit, &QLineEdit::textEdited);
    // Modifiers alone record nothing.
    QTest::keyClick(&edit, Qt::Key_Control, Qt::ControlModifier);
    // Shift alone also records nothing.
    QTest::keyClick(&edit, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_EQ(edited.count(), 0);

    // Each case is a key as delivered with its modifiers, and the text the edit must show. Shifted
    // symbols are recorded by their unshifted key, so ! gives Shift+1. Ctrl+= becomes Ctrl++ while
    // Ctrl+Alt+= stays, and the keypad flag is dropped.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char *text;
    } kCases[] = {
        {Qt::Key_Equal, Qt::ControlModifier, "Ctrl++"},
        {Qt::Key_Exclam, Qt::ShiftModifier, "Shift+1"},
        {Qt::Key_QuoteDbl, Qt::ShiftModifier, "Shift+'"},
        {Qt::Key_AsciiTilde, Qt::ShiftModifier | Qt::ControlModifier, "Ctrl+Shift+`"},
        {Qt::Key_Equal, Qt::ControlModifier | Qt::AltModifier, "Ctrl+Alt+="},
        {Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, "Ctrl+5"},
        {Qt::Key_Backspace, Qt::NoModifier, "Backspace"},
    };
    for (const auto &c : kCases) {
        QTest::keyClick(&edit, c.key, c.mods);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.text)) << c.text;
        // takeLast removes the newest emission, so each case checks its own signal.
        EXPECT_EQ(edited.takeLast().value(0).toString(), QString::fromLatin1(c.text));
    }
}

// By default each press replaces the text, leaving only Ctrl+B. With appendMode set to 1 the
// presses are joined with ", ", which SplitShortcutList reads back as two shortcuts.
TEST(HotkeyLineEdit, AppendModeJoinsPresses)
{
    RHotkeyLineEdit edit;
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QStringLiteral("Ctrl+B"));
    edit.clear();
    edit.appendMode = 1;
    QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_F2);
    EXPECT_EQ(edit.text(), QStringLiteral("Ctrl+A, F2"));
    EXPECT_EQ(SplitShortcutList(edit.text()).size(), 2);
}

// The edit command hands the current text to EditPromptHook. A true return puts the changed text
// into the edit and emits textEdited once; a false return leaves both the text and the signal
// count alone.
TEST(HotkeyLineEdit, EditPromptReplacesTheText)
{
    RHotkeyLineEdit edit;
    edit.setText(QStringLiteral("F2"));
    QSignalSpy edited(&edit, &QLineEdit::textEdited);
    // Static, so the lambda can reach it while capturing nothing.
    static QString seen;
    RHotkeyLineEdit::EditPromptHook = [](QString &text) {
        seen = text;
        text = QStringLiteral("Ctrl+,");
        return true;
    };
    edit.On_EditAction_triggered();
    EXPECT_EQ(seen, QStringLiteral("F2"));
    EXPECT_EQ(edit.text(), QStringLiteral("Ctrl+,"));
    EXPECT_EQ(edited.count(), 1);
    RHotkeyLineEdit::EditPromptHook = [](QString &) { return false; };
    edit.On_EditAction_triggered();
    EXPECT_EQ(edit.text(), QStringLiteral("Ctrl+,"));
    EXPECT_EQ(edited.count(), 1);
    // Cleared so no later test runs against this hook.
    RHotkeyLineEdit::EditPromptHook = nullptr;
}

using CustomShortcutsTest = mwtest::MainWindowTest;

// Entries are matched to window actions by their command name, and one naming no action is passed
// over. With resetMark 1, ActionFileSave gets its defaults Ctrl+S instead of F12.
TEST_F(CustomShortcutsTest, EntriesApplyToTheWindowActionsByName)
{
    // Each record is allocated here and appended to the shared config list; the test deletes them
    // itself at the end.
    auto add = [&](const char *command, const char *defaults, const char *keys, int useDefault) {
        auto *e = new RShortcutRecord;
        e->command = QString::fromLatin1(command);
        e->kind = R_SHORTCUT_ACTION;
        e->defaultKeys = QString::fromLatin1(defaults);
        e->keys = QString::fromLatin1(keys);
        e->resetMark = useDefault;
        config.Shortcuts.Append(e);
    };
    add("ActionFileOpen", "Ctrl+O", "Ctrl+Shift+O, F4", 0);
    add("ActionFileSave", "Ctrl+S", "F12", 1);
    add("NoSuchAction", "", "F11", 0);
    w->ApplyCustomShortcuts();
    EXPECT_EQ(w->ActionFileOpen->shortcuts(),
              QList<QKeySequence>(
                  {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), QKeySequence(Qt::Key_F4)}));
    EXPECT_EQ(w->ActionFileSave->shortcuts(),
              QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::Key_S)}));
    // The tooltip ends with only the first shortcut in parentheses, Ctrl+Shift+O and not F4.
    EXPECT_TRUE(w->ActionFileOpen->toolTip().endsWith(QStringLiteral("(Ctrl+Shift+O)")))
        << w->ActionFileOpen->toolTip().toStdString();
    // The list holds the records created above, so each is deleted before the list is cleared for
    // the next test.
    for (int i = 0; i < config.Shortcuts.Count; ++i)
        delete config.Shortcuts.At<RShortcutRecord>(i);
    config.Shortcuts.Clear();
}

// The options dialog lists the editor's moves with the window's commands:
// a key chosen for one there moves the caret once the options apply.
TEST_F(CustomShortcutsTest, EntriesReachTheEditorMoves)
{
    ASSERT_TRUE(ActionEditorMoveToNextWord);
    // The editor move is a shared action, so its keys are put back right after reading. A failed
    // check then cannot leave Ctrl+K on it for later tests.
    const QList<QKeySequence> saved = ActionEditorMoveToNextWord->shortcuts();
    auto *e = new RShortcutRecord;
    e->command = QStringLiteral("ActionEditorMoveToNextWord");
    e->kind = R_SHORTCUT_ACTION;
    e->keys = QStringLiteral("Ctrl+K");
    config.Shortcuts.Append(e);
    w->ApplyCustomShortcuts();
    const QList<QKeySequence> applied = ActionEditorMoveToNextWord->shortcuts();
    ActionEditorMoveToNextWord->setShortcuts(saved);
    EXPECT_EQ(applied, QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::Key_K)}));

    // Ctrl+K is set again only for the key press below; the frame is shown so that the key reaches
    // the view.
    ActionEditorMoveToNextWord->setShortcuts(applied);
    frame->show();
    TFormEdit *page = Open(MakeFile(QStringLiteral("w.txt"), "alpha beta gamma\n"));
    ASSERT_TRUE(page && page->IsTextMode());
    page->MainView()->setFocus();
    // From offset 0 in "alpha beta gamma", the next word, "beta", starts at offset 6, which the
    // check expects.
    page->SetCursorPosition(0, RNavReason::Plain);
    QTest::keyClick(page->MainView(), Qt::Key_K, Qt::ControlModifier);
    const Rint64 caret = page->GetCursorPosition();
    // Restored before the check, for the same reason as above.
    ActionEditorMoveToNextWord->setShortcuts(saved);
    EXPECT_EQ(caret, 6);
    delete config.Shortcuts.At<RShortcutRecord>(0);
    config.Shortcuts.Clear();
}

} // namespace
