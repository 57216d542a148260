// The working lists as the user edits them on the Programs page: New,
// Delete, Move, live rename and the name checks of OK.
#include <QFile>
#include <QTemporaryDir>
#include "OptionsTestSupport.h"

#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RExternalProgram.h"
#include "config/records/RToolBarInfo.h"
#include "RecordItemNames.h"

namespace {

using optest::OptionsTest;

// The helpers write config directly before Run. StoredPrograms reads config back, so the tests can
// tell what OK stored from what stayed in the dialog.
class OptionsLists : public OptionsTest
{
protected:
    void SetPrograms(const QStringList &names)
    {
        // Copying an empty RList clears the stored programs; then one record is appended per name,
        // in order.
        RConfig::CopyExternalTools(config.ExternalTools, RList());
        for (const QString &name : names) {
            auto *p = new RExternalProgram;
            p->name = name;
            config.ExternalTools.Append(p);
        }
    }

    static QStringList Rows(const QListWidget *list)
    {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        return rows;
    }

    // Reads the stored settings, not the dialog's working copy.
    QStringList StoredPrograms() const
    {
        QStringList names;
        for (int i = 0; i < config.ExternalTools.Count; ++i)
            names << config.ExternalTools.At<RExternalProgram>(i)->name;
        return names;
    }

    // A toolbar and a custom menu (in a sub-menu) that hold a program.
    void AddProgramCommands(const QString &id)
    {
        auto *bar = new RToolBarInfo;
        bar->name = QStringLiteral("Mine");
        // The toolbar holds ActionFileOpen, then the program's command id.
        bar->items.push_back({QStringLiteral("ActionFileOpen"), nullptr, nullptr});
        bar->items.push_back({id, nullptr, nullptr});
        config.Toolbars.Append(bar);
        auto *menu = new RCustomMenu;
        menu->name = QStringLiteral("Mine");
        // A top-level "Sub" item with the program's id as its only child.
        RCustomMenuItem *sub = menu->NewItem(0, QStringLiteral("Sub"), nullptr);
        menu->NewItem(0, id, sub);
        config.CustomMenus.Append(menu);
        auto *key = new RShortcutRecord;
        // mid(8) drops the first eight characters, e.g. "ExternalProgram1" gives "Program1". Kind
        // 0 matches the FindHotkey(0, ...) lookups used for programs.
        key->command = id.mid(8);
        key->kind = 0;
        key->keys = QStringLiteral("Ctrl+Alt+J");
        config.Shortcuts.Append(key);
    }

    // Returns the first toolbar named "Mine", or nullptr when there is none.
    static RToolBarInfo *Bar(RList &list)
    {
        for (int i = 0; i < list.Count; ++i)
            if (list.At<RToolBarInfo>(i)->name == QStringLiteral("Mine"))
                return list.At<RToolBarInfo>(i);
        return nullptr;
    }

    static RCustomMenu *Menu(RList &list)
    {
        for (int i = 0; i < list.Count; ++i)
            if (list.At<RCustomMenu>(i)->name == QStringLiteral("Mine"))
                return list.At<RCustomMenu>(i);
        return nullptr;
    }

    // Name of the first child of the first top-level item; empty when that item has no children.
    static QString SubMenuChild(RCustomMenu *menu)
    {
        const RCustomMenuItem *sub = menu->items.At<RCustomMenuItem>(0);
        return sub->children && sub->children->Count
                   ? sub->children->At<RCustomMenuItem>(0)->name
                   : QString();
    }
};

// A new program is "Program" while that name is free, then the base with
// the first free number.
TEST_F(OptionsLists, NewTakesTheFirstFreeNumberIgnoringMnemonics)
{
    struct Case
    {
        QStringList present;
        const char *first;
        const char *second;
    };
    // Traces: none present gives Program, Program1. With Program1 and Program3, Program is free,
    // then 2. With Program&2, '&' is ignored, so 2 is taken, giving Program3, Program4. Pro&gram
    // counts as Program.
    const Case cases[] = {
        {{}, "Program", "Program1"},
        {{"Program1", "Program3"}, "Program", "Program2"},
        {{"Program", "Program1", "Program&2"}, "Program3", "Program4"},
        {{"Pro&gram"}, "Program1", "Program2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.first);
        SetPrograms(c.present);
        Run(13, [&](TFormOptions *d) {
            d->ButtonExternalNew->click();
            EXPECT_EQ(d->ListExternals->currentItem()->text(), QString::fromLatin1(c.first));
            EXPECT_EQ(d->EditExternalName->text(), QString::fromLatin1(c.first));
            EXPECT_TRUE(d->EditExternalName->isEnabled());
            d->ButtonExternalNew->click();
            // Only the rows after the present ones are compared: the two new names.
            EXPECT_EQ(Rows(d->ListExternals).mid(c.present.size()),
                      (QStringList{c.first, c.second}));
            // The second new row, at index present.size() + 1, is current.
            EXPECT_EQ(d->ListExternals->currentRow(), c.present.size() + 1);
        });
        // Cancelled: the settings keep their list.
        EXPECT_EQ(StoredPrograms(), c.present);
    }
}

TEST_F(OptionsLists, DeleteAndMoveAtTheEdges)
{
    SetPrograms({});
    Run(13, [&](TFormOptions *d) {
        // Nothing is selected yet, so a single error box is expected.
        d->ButtonExternalDelete->click();
        EXPECT_EQ(boxes, QStringList(QStringLiteral("Error: No item selected.")));
        d->ButtonExternalNew->click();
        d->ButtonExternalNew->click();
        // The command trees are built; a move that changes nothing keeps them.
        d->TreeToolbarActions->addTopLevelItem(new QTreeWidgetItem({QStringLiteral("File")}));
        d->ListExternals->setCurrentRow(0);
        // Moving row 0 up changes nothing, so the tree keeps its item.
        d->ButtonExternalMoveUp->click();
        EXPECT_EQ(d->TreeToolbarActions->topLevelItemCount(), 1);
        EXPECT_EQ(Rows(d->ListExternals), (QStringList{"Program", "Program1"}));
        d->ListExternals->setCurrentRow(1);
        // Moving the last row down changes nothing either.
        d->ButtonExternalMoveDown->click();
        EXPECT_EQ(d->TreeToolbarActions->topLevelItemCount(), 1);
        // A real move keeps the record selected and empties the trees.
        d->ButtonExternalMoveUp->click();
        EXPECT_EQ(Rows(d->ListExternals), (QStringList{"Program1", "Program"}));
        EXPECT_EQ(d->ListExternals->currentRow(), 0);
        EXPECT_EQ(d->EditExternalName->text(), QStringLiteral("Program1"));
        EXPECT_EQ(d->TreeToolbarActions->topLevelItemCount(), 0);
        EXPECT_EQ(d->ToolbarTreeState.valid, 1);
        // Deleting the first row selects the new first row.
        d->ButtonExternalDelete->click();
        EXPECT_EQ(d->ListExternals->currentRow(), 0);
        EXPECT_EQ(d->EditExternalName->text(), QStringLiteral("Program"));
        // Deleting the only row leaves nothing to edit.
        d->ButtonExternalDelete->click();
        EXPECT_EQ(d->ListExternals->count(), 0);
        EXPECT_FALSE(d->EditExternalName->isEnabled());
        EXPECT_TRUE(d->EditExternalName->text().isEmpty());
        EXPECT_EQ(d->CurrentProgram, nullptr);
        // Still only the first error; the deletes asked nothing.
        EXPECT_EQ(boxes.size(), 1);
        d->ButtonOk->click();
    });
    // OK with an empty list stores an empty list.
    EXPECT_TRUE(StoredPrograms().isEmpty());
}

TEST_F(OptionsLists, RenameCarriesToolbarsMenusAndTheShortcut)
{
    SetPrograms({QStringLiteral("Program1"), QStringLiteral("Other")});
    AddProgramCommands(QStringLiteral("ExternalProgram1"));
    Run(13, [&](TFormOptions *d) {
        d->ListExternals->setCurrentRow(0);
        // Typing a name renames the record live, along with its toolbar, menu and shortcut entries
        // in the working copies.
        Type(d->EditExternalName, QStringLiteral("Tool9"));
        EXPECT_EQ(Rows(d->ListExternals), (QStringList{"Tool9", "Other"}));
        RToolBarInfo *bar = Bar(d->WorkToolbars);
        ASSERT_TRUE(bar);
        EXPECT_EQ(ToolbarItemNames(*bar), (QStringList{"ActionFileOpen", "ExternalTool9"}));
        EXPECT_EQ(bar->needsRebuild, 1);
        RCustomMenu *menu = Menu(d->WorkMenus);
        ASSERT_TRUE(menu);
        EXPECT_EQ(SubMenuChild(menu), QStringLiteral("ExternalTool9"));
        EXPECT_EQ(menu->needsRebuild, 1);
        ASSERT_TRUE(d->FindHotkey(0, QStringLiteral("Tool9")));
        EXPECT_FALSE(d->FindHotkey(0, QStringLiteral("Program1")));
        // The settings are untouched until OK.
        EXPECT_EQ(StoredPrograms(), (QStringList{"Program1", "Other"}));
        // The stored menu still holds the old id until OK.
        EXPECT_EQ(SubMenuChild(Menu(config.CustomMenus)), QStringLiteral("ExternalProgram1"));
        d->ButtonOk->click();
    });
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_EQ(StoredPrograms(), (QStringList{"Tool9", "Other"}));
    EXPECT_EQ(ToolbarItemNames(*Bar(config.Toolbars)),
              (QStringList{"ActionFileOpen", "ExternalTool9"}));
    EXPECT_EQ(SubMenuChild(Menu(config.CustomMenus)), QStringLiteral("ExternalTool9"));
    int renamed = 0;
    for (int i = 0; i < config.Shortcuts.Count; ++i)
        renamed += config.Shortcuts.At<RShortcutRecord>(i)->command == QStringLiteral("Tool9");
    EXPECT_EQ(renamed, 1);
}

TEST_F(OptionsLists, DeleteAndResetDropTheCommandsOfGoneItems)
{
    SetPrograms({QStringLiteral("Program1")});
    AddProgramCommands(QStringLiteral("ExternalProgram1"));
    Run(13, [&](TFormOptions *d) {
        // The only row is deleted. Its toolbar and menu entries go from the working copies.
        d->ButtonExternalDelete->click();
        EXPECT_EQ(ToolbarItemNames(*Bar(d->WorkToolbars)), QStringList{"ActionFileOpen"});
        EXPECT_TRUE(SubMenuChild(Menu(d->WorkMenus)).isEmpty());
        // The shortcut record stays, so a program made again gets it back.
        EXPECT_TRUE(d->FindHotkey(0, QStringLiteral("Program1")));
    });
    // Reset of the page: the built-in programs replace the list, and the
    // entries of programs no longer there go. The defaults are the installed
    // ones, so PATH holds one of them.
    QTemporaryDir bin;
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    opener.close();
    const QByteArray path = qgetenv("PATH");
    // During the reset the only thing on PATH is this directory, which holds one empty
    // owner-executable file, xdg-open.
    qputenv("PATH", bin.path().toLocal8Bit());
    Run(13, [&](TFormOptions *d) {
        // Answer 0 is queued for the confirmation. The checks after it show the reset went ahead.
        boxAnswers = {0};
        d->ButtonReset->click();
        ASSERT_EQ(boxes.value(0),
                  QStringLiteral("Are you sure you want to reset all options for 'Programs'?"));
        EXPECT_GT(d->ListExternals->count(), 0);
        EXPECT_NE(d->ListExternals->item(0)->text(), QStringLiteral("Program1"));
        // The toolbar entry of Program1 stays dropped after the reset.
        EXPECT_EQ(ToolbarItemNames(*Bar(d->WorkToolbars)), QStringList{"ActionFileOpen"});
        EXPECT_EQ(d->CurrentPage, 13);
    });
    // PATH is restored. The reset run ended without OK, so the stored list still holds Program1.
    qputenv("PATH", path);
    EXPECT_EQ(StoredPrograms(), QStringList{"Program1"});
}

TEST_F(OptionsLists, OkChecksNamesAsStored)
{
    struct Case
    {
        QStringList names;
        QString message; // empty: passes
        int selected;
    };
    // A duplicate selects its later row (2). "Tool" and "&Tool" differ as stored, so they pass. An
    // empty name selects its own row (1).
    const Case cases[] = {
        {{"Tool", "X", "Tool"}, "Error: Two programs exists with the same name 'Tool'.", 2},
        {{"Tool", "&Tool"}, QString(), -1},
        {{"A", ""}, "Error: A Program exists with no name.", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.names.join(',').toStdString());
        SetPrograms(c.names);
        boxes.clear();
        // A shortcut record without a name belongs to no page: not checked.
        config.Shortcuts.Append(new RShortcutRecord);
        // Opened on page 0. A failed check is expected to switch to page 13, select the offending
        // row, and keep the dialog open.
        Run(0, [&](TFormOptions *d) {
            d->ButtonOk->click();
            if (c.message.isEmpty())
                return;
            EXPECT_EQ(d->CurrentPage, 13);
            EXPECT_EQ(d->ListExternals->currentRow(), c.selected);
            EXPECT_TRUE(d->isVisible());
        });
        if (c.message.isEmpty())
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        else
            EXPECT_EQ(boxes, QStringList(c.message));
    }
}

TEST_F(OptionsLists, OpenPagesFollowAnEditedEditAsList)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("a.txt"), "some text"));
    ASSERT_TRUE(page);
    // The Edit As row is found by the page's interface id, not by position.
    const int id = page->interfaceId;
    int row = -1;
    for (int i = 0; i < config.FileInterfaces.Count; ++i)
        if (config.FileInterfaces.At<RFileInterface>(i)->id == id)
            row = i;
    ASSERT_GE(row, 0);
    Run(5, [&](TFormOptions *d) {
        d->ListInterfaces->setCurrentRow(row);
        Type(d->EditInterfaceName, QStringLiteral("Renamed"));
        d->ButtonOk->click();
    });
    // The list was replaced; the page points into the new one.
    RFileInterface *fi = config.FindInterface(id);
    ASSERT_TRUE(fi);
    EXPECT_EQ(fi->name, QStringLiteral("Renamed"));
    EXPECT_EQ(page->GetInterface(), fi);
    EXPECT_EQ(page->interfaceId, id);
}

} // namespace
