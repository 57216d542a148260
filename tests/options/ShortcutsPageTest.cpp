// The Shortcuts page and the command trees of the Toolbars and Menus pages,
// driven with key presses into the shortcut edit.
#include "OptionsTestSupport.h"

#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "page/TFormEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>

namespace {

using optest::OptionsTest;

// Fixture with two test actions on w: A starts without keys, while B holds Ctrl+Alt+F9, the keys
// later typed for A to make a conflict. The shortcut list is emptied in both SetUp and TearDown,
// so only records a test appends itself are present.
class ShortcutsPageTest : public OptionsTest
{
protected:
    // QPointer turns null if w destroys an action first, so the deletes in TearDown become no-ops
    // instead of double deletes.
    QPointer<QAction> a, b;

    void SetUp() override
    {
        OptionsTest::SetUp();
        RConfig::CopyShortcuts(config.Shortcuts, RList());
        // Switched on so that OK raises the conflict question checked in
        // OkAsksAboutAConflictAndAppliesTheKeys; that test also turns it off.
        config.ShowMsgShortcutConflict = 1;
        a = new QAction(QStringLiteral("Test &A"), w);
        // The object name is the identifier the tree rows carry in Qt::WhatsThisRole, which is
        // what RowsOf and Select match against.
        a->setObjectName(QStringLiteral("ActionEditTestA"));
        b = new QAction(QStringLiteral("Test &B"), w);
        b->setObjectName(QStringLiteral("ActionEditTestB"));
        b->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F9));
    }
    void TearDown() override
    {
        // Runs before OptionsTest::TearDown, while the actions may still be alive.
        delete a;
        delete b;
        RConfig::CopyShortcuts(config.Shortcuts, RList());
        OptionsTest::TearDown();
    }

    // Every row of a tree whose action identifier is the name.
    static QList<QTreeWidgetItem *> RowsOf(QTreeWidget *tree, const QString &id)
    {
        // Walks every item depth first, group rows included, and returns all matches rather than
        // the first, so tests can assert a command appears exactly once or not at all.
        QList<QTreeWidgetItem *> rows;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::WhatsThisRole).toString() == id)
                rows << *it;
        return rows;
    }
    // Makes the first matching row current, which is what fills the shortcut edit group. Returns
    // nullptr when the command is absent, so callers assert before using it.
    static QTreeWidgetItem *Select(TFormOptions *d, const QString &id)
    {
        const QList<QTreeWidgetItem *> rows = RowsOf(d->TreeHotkeyActions, id);
        if (rows.isEmpty())
            return nullptr;
        d->TreeHotkeyActions->setCurrentItem(rows.first());
        return rows.first();
    }
    // The default kind of -1 matches the kind the tests give their own records; ResetPageTest
    // passes 9 to find a record of another kind.
    static RShortcutRecord *Record(TFormOptions *d, const QString &name, int kind = -1)
    {
        return d->FindHotkey(kind, name);
    }
};

// With a status tip of "1", A must show up in none of the three trees, while B, with no tip, shows
// up once in each. The editor command sits only under the "Editor" group, and only in the
// Shortcuts tree.
TEST_F(ShortcutsPageTest, CommandsSitUnderTheirMenusOnly)
{
    a->setStatusTip(QStringLiteral("1"));
    Run(12, [&](TFormOptions *d) {
        const QList<QTreeWidgetItem *> editor =
            RowsOf(d->TreeHotkeyActions, QStringLiteral("ActionEditorMoveToNextChar"));
        ASSERT_EQ(editor.size(), 1);
        EXPECT_EQ(editor[0]->parent()->text(0), QStringLiteral("Editor"));
        EXPECT_TRUE(RowsOf(d->TreeHotkeyActions, QStringLiteral("ActionEditTestA")).isEmpty());
        EXPECT_EQ(RowsOf(d->TreeHotkeyActions, QStringLiteral("ActionEditTestB")).size(), 1);
        // Group rows cannot be dragged.
        EXPECT_FALSE(d->TreeHotkeyActions->topLevelItem(0)->flags() & Qt::ItemIsDragEnabled);

        d->SetPage(24);
        d->SetPage(25);
        for (QTreeWidget *tree : {d->TreeToolbarActions, d->TreeMenuActions}) {
            EXPECT_TRUE(RowsOf(tree, QStringLiteral("ActionEditorMoveToNextChar")).isEmpty());
            EXPECT_TRUE(RowsOf(tree, QStringLiteral("ActionEditTestA")).isEmpty());
            EXPECT_EQ(RowsOf(tree, QStringLiteral("ActionEditTestB")).size(), 1);
        }
        // The menu tree ends with a Separator row and then a SubmenuUntitled row; n >= 2 keeps
        // both indexes valid, e.g. n = 10 checks rows 8 and 9.
        const int n = d->TreeMenuActions->topLevelItemCount();
        ASSERT_GE(n, 2);
        EXPECT_EQ(d->TreeMenuActions->topLevelItem(n - 2)->text(0), QStringLiteral("Separator"));
        EXPECT_EQ(d->TreeMenuActions->topLevelItem(n - 1)->data(0, Qt::WhatsThisRole).toString(),
                  QStringLiteral("SubmenuUntitled"));
        EXPECT_EQ(d->TreeToolbarActions->topLevelItemCount(), 12);
    });
}

TEST_F(ShortcutsPageTest, KeysOfAnotherCommandShowWhoUsesThem)
{
    Run(12, [&](TFormOptions *d) {
        QTreeWidgetItem *row = Select(d, QStringLiteral("ActionEditTestA"));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(d->GroupShortcut->isEnabled());
        // "(none)" is shown as the original keys of a command whose default is empty.
        EXPECT_EQ(d->EditOriginal->text(), QStringLiteral("(none)"));
        // A key press in the edit is written to the record at once, before any OK; the edit and
        // the record both hold the platform's native text.
        QTest::keyClick(d->EditShortcut, Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier);
        const QString keys = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F9).toString(QKeySequence::NativeText);
        EXPECT_EQ(d->EditShortcut->text(), keys);
        RShortcutRecord *record = Record(d, QStringLiteral("ActionEditTestA"));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->keys, keys);
        EXPECT_TRUE(record->defaultKeys.isEmpty());
        // resetMark 0 together with a bold row marks keys that differ from the default;
        // ClearResetsOrRecordsAnEmptyShortcut checks the opposite case.
        EXPECT_EQ(record->resetMark, 0);
        EXPECT_TRUE(row->font(0).bold());
        EXPECT_FALSE(d->LabelShortWarningDetails->isHidden());
        // The warning names the other user by its menu path and caption, with the mnemonic
        // ampersand dropped.
        EXPECT_EQ(d->LabelShortWarningDetails->text(), QStringLiteral("in use by 'Edit > Test B'"));

        // Context status tips that differ keep the two apart.
        a->setStatusTip(QStringLiteral("(Compare Results Table)"));
        // The label is refreshed by hand here, since only a status tip changed. The tip is then
        // emptied again so the later steps see the plain conflict setup.
        d->UpdateInUseLabel();
        EXPECT_TRUE(d->LabelShortWarningDetails->isHidden());
        a->setStatusTip(QString());

        // Allow Multiple appends the next sequence.
        d->CheckShortcutMultiple->click();
        QTest::keyClick(d->EditShortcut, Qt::Key_F10, Qt::ControlModifier);
        EXPECT_EQ(d->EditShortcut->text(),
                  keys + QStringLiteral(", ") +
                      QKeySequence(Qt::CTRL | Qt::Key_F10).toString(QKeySequence::NativeText));
        // Showing the row again ticks the box for its two sequences.
        d->TreeHotkeyActions->setCurrentItem(row->parent());
        // Selecting the group row disables the edit group and unticks Allow Multiple. Going back
        // to the row ticks it again, because its record now holds two comma-separated sequences.
        EXPECT_FALSE(d->GroupShortcut->isEnabled());
        EXPECT_FALSE(d->CheckShortcutMultiple->isChecked());
        d->TreeHotkeyActions->setCurrentItem(row);
        EXPECT_TRUE(d->CheckShortcutMultiple->isChecked());
    });
}

TEST_F(ShortcutsPageTest, ClearResetsOrRecordsAnEmptyShortcut)
{
    // One command whose default is empty, one with default keys.
    for (const char *name : {"ActionEditTestA", "ActionEditTestB"}) {
        auto *r = new RShortcutRecord;
        r->command = QString::fromLatin1(name);
        r->kind = -1;
        // Only B gets a default (F7); both start on F8, so each differs from its default and Reset
        // is enabled for A as well.
        r->defaultKeys = r->command.endsWith(QLatin1Char('B')) ? QStringLiteral("F7") : QString();
        r->keys = QStringLiteral("F8");
        config.Shortcuts.Append(r);
    }
    Run(12, [&](TFormOptions *d) {
        QTreeWidgetItem *rowA = Select(d, QStringLiteral("ActionEditTestA"));
        EXPECT_TRUE(d->ButtonResetShortcut->isEnabled());
        // A's default is empty, so clearing makes its keys equal the default: resetMark becomes 1
        // and the row loses its bold.
        d->ButtonClearShortcut->click();
        EXPECT_EQ(Record(d, QStringLiteral("ActionEditTestA"))->resetMark, 1);
        EXPECT_FALSE(rowA->font(0).bold());
        EXPECT_TRUE(d->EditShortcut->text().isEmpty());

        QTreeWidgetItem *rowB = Select(d, QStringLiteral("ActionEditTestB"));
        // B's default is F7, so clearing records an empty shortcut that differs from it: resetMark
        // stays 0, the row stays bold and EditOriginal shows F7. Reset then restores F7.
        d->ButtonClearShortcut->click();
        RShortcutRecord *recordB = Record(d, QStringLiteral("ActionEditTestB"));
        EXPECT_EQ(recordB->resetMark, 0);
        EXPECT_TRUE(recordB->keys.isEmpty());
        EXPECT_TRUE(rowB->font(0).bold());
        EXPECT_EQ(d->EditOriginal->text(), QStringLiteral("F7"));
        d->ButtonResetShortcut->click();
        EXPECT_EQ(recordB->resetMark, 1);
        EXPECT_EQ(rowB->text(1), QStringLiteral("F7"));
        EXPECT_FALSE(rowB->font(0).bold());
    });
}

TEST_F(ShortcutsPageTest, OkAsksAboutAConflictAndAppliesTheKeys)
{
    const QString keys = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F9).toString(QKeySequence::NativeText);
    Run(12, [&](TFormOptions *d) {
        Select(d, QStringLiteral("ActionEditTestA"));
        QTest::keyClick(d->EditShortcut, Qt::Key_F9, Qt::ControlModifier | Qt::AltModifier);
        // No answer is queued, so the conflict box takes "&Cancel".
        d->ButtonOk->click();
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_EQ(boxes.last(), QStringLiteral("Warning: Shortcut for action 'Edit > Test A' "
                                               "conflicts with action 'Edit > Test B'. Unexpected "
                                               "results may occur. Are you sure you want to "
                                               "continue?"));
        // "&Cancel" kept the dialog open.
        EXPECT_TRUE(d->isVisible());
        // A queued answer of 0 lets OK go through and close the dialog.
        boxAnswers << 0;
        d->ButtonOk->click();
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(a->shortcut().toString(QKeySequence::NativeText), keys);
    // Answering the question leaves the warning setting switched on.
    EXPECT_EQ(config.ShowMsgShortcutConflict, 1);

    // Without the warning setting OK never asks.
    config.ShowMsgShortcutConflict = 0;
    boxes.clear();
    // Nothing is edited in this run; with the setting at 0, OK must show no box at all.
    Run(12, [&](TFormOptions *d) { d->ButtonOk->click(); });
    EXPECT_TRUE(boxes.isEmpty());
}

// A key given on the page to a command found only in a context menu
// fires from the keyboard like any other.
TEST_F(ShortcutsPageTest, AContextMenuCommandFiresItsNewKey)
{
    Run(12, [&](TFormOptions *d) {
        // A command reached only from a context menu still has a row in the Shortcuts tree and can
        // be given keys.
        ASSERT_TRUE(Select(d, QStringLiteral("ActionFileCloseAllExceptThis")));
        QTest::keyClick(d->EditShortcut, Qt::Key_K,
                        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        d->ButtonOk->click();
    });
    // Qt dispatches window shortcuts only to the active window, so the frame is shown and
    // activated before the key is sent.
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    TFormEdit *first = Open(MakeFile(QStringLiteral("one.txt"), "1"));
    TFormEdit *second = Open(MakeFile(QStringLiteral("two.txt"), "2"));
    ASSERT_TRUE(first && second);
    ASSERT_EQ(gEditorList->GetCount(), 2);
    second->setFocus();
    QWidget *focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    // The key goes to whatever widget holds focus in the second editor. The first editor must
    // close, leaving the second as the only one in gEditorList.
    QTest::keyClick(focus, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QTRY_COMPARE(gEditorList->GetCount(), 1);
    EXPECT_EQ(gEditorList->At<TFormEdit>(0), second);
}

TEST_F(ShortcutsPageTest, LocateFindsATemplateRowOrSaysSo)
{
    // The template's name has a mnemonic ampersand. Its row shows "PNG" without it, while the row
    // identifier keeps it, as "Template&PNG".
    auto *entry = new RTemplateEntry;
    entry->name = QStringLiteral("&PNG");
    config.Templates.Append(entry);
    // Starts on page 17. LocateShortcutItem returns 0, switches CurrentPage to 12, selects the row
    // and puts focus in EditShortcut.
    Run(17, [&](TFormOptions *d) {
        EXPECT_EQ(d->LocateShortcutItem(QStringLiteral("Templates"), QStringLiteral("&PNG")), 0);
        EXPECT_EQ(d->CurrentPage, 12);
        EXPECT_EQ(d->TreeHotkeyActions->currentItem()->text(0), QStringLiteral("PNG"));
        EXPECT_EQ(d->TreeHotkeyActions->currentItem()->data(0, Qt::WhatsThisRole).toString(),
                  QStringLiteral("Template&PNG"));
        EXPECT_EQ(d->focusWidget(), d->EditShortcut);
        // An unknown name returns -1 and shows an error box.
        EXPECT_EQ(d->LocateShortcutItem(QStringLiteral("Templates"), QStringLiteral("&GIF")), -1);
        EXPECT_EQ(boxes.last(), QStringLiteral("Error: Could not locate shortcut for item '&GIF'."));
    });
    // Deleted and cleared here, so later tests see no templates.
    delete entry;
    config.Templates.Clear();
}

TEST_F(ShortcutsPageTest, CommandKeySymbolsAreReadAndBadTextIsRefused)
{
    auto *mac = new RShortcutRecord;
    mac->command = QStringLiteral("ActionEditTestA");
    mac->kind = -1;
    // This symbol text must come back in the record as the native text of Ctrl+Shift+K.
    mac->keys = QString(QChar(0x21E7)) + QChar(0x2318) + QStringLiteral("K");
    config.Shortcuts.Append(mac);
    auto *bad = new RShortcutRecord;
    bad->command = QStringLiteral("ActionEditTestB");
    bad->kind = -1;
    // Text that cannot be read as keys. OK refuses: an error box is shown, the dialog stays open
    // and the page stays at 12.
    bad->keys = QStringLiteral("Hyper+Nothing");
    config.Shortcuts.Append(bad);
    Run(12, [&](TFormOptions *d) {
        EXPECT_EQ(Record(d, QStringLiteral("ActionEditTestA"))->keys,
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K).toString(QKeySequence::NativeText));
        d->ButtonOk->click();
        EXPECT_TRUE(d->isVisible());
        ASSERT_FALSE(boxes.isEmpty());
        EXPECT_EQ(boxes.last(), QStringLiteral("Error: Invalidate shortcut 'Hyper+Nothing'."));
        EXPECT_EQ(d->CurrentPage, 12);
    });
}

TEST_F(ShortcutsPageTest, ResetPutsEveryRecordBackOnItsDefault)
{
    auto *r = new RShortcutRecord;
    r->command = QStringLiteral("ActionEditTestA");
    r->kind = -1;
    r->keys = QStringLiteral("F6");
    config.Shortcuts.Append(r);
    Run(12, [&](TFormOptions *d) {
        // Resetting the page puts A back on its default (resetMark 1) and brings back default
        // records such as "New &Text File" of kind 9.
        d->ResetPage(12);
        EXPECT_EQ(Record(d, QStringLiteral("ActionEditTestA"))->resetMark, 1);
        EXPECT_NE(Record(d, QStringLiteral("New &Text File"), 9), nullptr);
        // Rebuilt at once while the page is shown.
        EXPECT_GT(d->TreeHotkeyActions->topLevelItemCount(), 0);
    });
}

} // namespace
