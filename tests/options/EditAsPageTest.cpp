// The Edit As page, the New File Types and Whitespace dialogs, and opening
// the dialog at a named item.
#include "OptionsTestSupport.h"

#include "base/text/RTextUtils.h"
#include "config/RFileInterface.h"
#include "config/RNewFileType.h"
#include "config/RTemplateEntry.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RCustomMenu.h"
#include "config/records/RSyntax.h"
#include "config/records/RToolBarInfo.h"
#include "options/TFormOptionsNewFiles.h"
#include "options/TFormOptionsWhitespace.h"
#include "mainwindow/customize/RCustomMenuTree.h"
#include "tools/TFormInsertSymbol.h"
#include "widgets/RToolButton.h"

#include "RecordItemNames.h"

#include <QDropEvent>
#include <QMimeData>
#include <QStyleOptionButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

namespace {

using optest::OptionsTest;

// Fixture for the Edit As page tests, and the base of the New File Types fixture, so its teardown
// and helpers also apply to the sub-dialog tests further down.
class EditAsPage : public OptionsTest
{
protected:
    void TearDown() override
    {
        // The hook is cleared before the base teardown so that a hook installed by Manage or by
        // the whitespace test cannot run for a dialog in a later test; those hooks read static
        // state left over from their own test.
        TFormOptions::ExecSubDialogHook = nullptr;
        OptionsTest::TearDown();
    }

    // Returns the index of the first working character set whose BOM presence equals wantBom and
    // whose line feed class equals lfClass, or -1 when none matches. For example, SetWhere(d,
    // true, 2) skips every set with BomNone and every set of another class. Callers pass the index
    // straight to ComboInterfaceCharSet, so they rely on the combo rows being in WorkCharSets
    // order.
    static int SetWhere(TFormOptions *d, bool wantBom, int lfClass)
    {
        for (int i = 0; i < d->WorkCharSets.Count; ++i) {
            const RCharSetRecord *set = d->WorkCharSets.At<RCharSetRecord>(i);
            if ((set->bomKind != RCharSetRecord::BomNone) == wantBom &&
                set->lineFeedClass == lfClass)
                return i;
        }
        return -1;
    }

    // Collects every item's text in row order; an empty combo gives an empty list.
    static QStringList ComboTexts(const QComboBox *combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
};

// A new Edit As is called "Interface" while no other has that name; the
// next one gets a number.
TEST_F(EditAsPage, NewIsNamedInterfaceThenNumbered)
{
    // One queued answer for each New press, because each press first asks whether the new Edit As
    // is text-based or hex-based, as the next test shows.
    boxAnswers = {0, 0};
    Run(5, [&](TFormOptions *d) {
        d->ButtonInterfaceNew->click();
        EXPECT_EQ(d->EditInterfaceName->text(), QStringLiteral("Interface"));
        d->ButtonInterfaceNew->click();
        // The second name gets the number 1 because the first new entry already holds "Interface".
        EXPECT_EQ(d->EditInterfaceName->text(), QStringLiteral("Interface1"));
    });
}

// New asks for the mode before it creates anything. Answer 2 creates nothing and uses up no id,
// and answer 1 creates a hex Edit As.
TEST_F(EditAsPage, NewAsksForTheModeFirst)
{
    const QString question =
        QStringLiteral("Would you like to create a text-based Edit As or a hex-based Edit As?");
    // Saved so the test can show that a refused New leaves the id counter as it was.
    const int32_t nextId = config.NextUserId;
    const int count = config.FileInterfaces.Count;
    boxAnswers = {2};
    Run(5, [&](TFormOptions *d) {
        d->ButtonInterfaceNew->click();
        EXPECT_EQ(d->WorkInterfaces.Count, count);
    });
    // The mode question is the only box shown; no error follows the refusal.
    EXPECT_EQ(boxes, QStringList{question});
    EXPECT_EQ(config.NextUserId, nextId);

    boxAnswers = {1};
    Run(5, [&](TFormOptions *d) {
        d->ButtonInterfaceNew->click();
        EXPECT_EQ(d->WorkInterfaces.Count, count + 1);
        EXPECT_EQ(d->GroupInterfaces->title(), QStringLiteral("Edit As Options (Hex)"));
        // Hex mode reuses the linefeeds row as the line width row, labels it "Line Width:" and
        // starts it at fixed width 16.
        EXPECT_EQ(d->LabelInterfaceLinefeeds->text(), QStringLiteral("Line Width:"));
        EXPECT_EQ(d->ComboInterfaceLinefeeds->currentText(), QStringLiteral("Fixed Width:"));
        EXPECT_EQ(d->EditInterfaceLinefeeds->text(), QStringLiteral("16"));
        // Row 1 empties and disables the width edit, and going back to row 0 brings 16 back, so
        // the width survives a switch away from fixed width.
        d->ComboInterfaceLinefeeds->setCurrentIndex(1);
        EXPECT_TRUE(d->EditInterfaceLinefeeds->text().isEmpty());
        EXPECT_FALSE(d->EditInterfaceLinefeeds->isEnabled());
        d->ComboInterfaceLinefeeds->setCurrentIndex(0);
        EXPECT_EQ(d->EditInterfaceLinefeeds->text(), QStringLiteral("16"));
        EXPECT_TRUE(d->EditInterfaceLinefeeds->isEnabled());
        // The width bound the check names.
        Type(d->EditInterfaceLinefeeds, QStringLiteral("1025"));
        // With 1025 typed, OK keeps the dialog open and moves focus to the width edit; 1024
        // passes.
        d->ButtonOk->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->focusWidget(), d->EditInterfaceLinefeeds);
        Type(d->EditInterfaceLinefeeds, QStringLiteral("1024"));
        d->ButtonOk->click();
        EXPECT_FALSE(d->isVisible());
    });
    // The last box is the refusal of 1025. Its wording is the one that the next test shows is
    // shared with the tab and indent checks.
    EXPECT_EQ(boxes.last(), QStringLiteral("Error: Enter a fixed width between 0 and 65535."));
    // OK appends the new Edit As after the existing ones, so it sits at the old count.
    const RFileInterface *made = config.FileInterfaces.At<RFileInterface>(count);
    EXPECT_TRUE(made->IsHexMode());
    EXPECT_EQ(made->bytesPerLine, 1024);
}

// Each size check refuses just outside its bounds and passes at them; the
// three messages share one wording.
TEST_F(EditAsPage, SizeChecksKeepTheirBoundsAndShareOneWording)
{
    // One check: a member pointer to the edit, a value it must refuse, a value it must pass, and
    // the message text without its "Error: " prefix.
    struct Case
    {
        QLineEdit *TFormOptions::*edit;
        const char *refused;
        const char *passed;
        const char *message;
    };
    // Tab and indent sizes refuse 0 and 65536 and pass 1 and 65535. The width refuses 1025 but
    // passes 0, so each check has its own bounds under a shared wording.
    const Case cases[] = {
        {&TFormOptions::EditTabSize, "0", "65535", "Enter a tab size between 0 and 65535."},
        {&TFormOptions::EditTabSize, "65536", "1", "Enter a tab size between 0 and 65535."},
        {&TFormOptions::EditIndentSize, "0", "1", "Enter an indent size between 0 and 65535."},
        {&TFormOptions::EditIndentSize, "65536", "65535",
         "Enter an indent size between 0 and 65535."},
        {&TFormOptions::EditInterfaceLinefeeds, "1025", "0",
         "Enter a fixed width between 0 and 65535."},
    };
    // Tab and indent sizes belong to text Edit As, the width to hex ones.
    const auto rowOf = [&](bool hex) {
        // Returns the index of the first configured Edit As whose hex mode matches, or -1. The
        // index is used as a list row, so the list must show the interfaces in config order.
        for (int i = 0; i < config.FileInterfaces.Count; ++i)
            if (config.FileInterfaces.At<RFileInterface>(i)->IsHexMode() == hex)
                return i;
        return -1;
    };
    // Both kinds must exist; otherwise rowOf would give -1 and select no row.
    ASSERT_GE(rowOf(true), 0);
    ASSERT_GE(rowOf(false), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared for each case so that the final check sees only this case's refusal.
        boxes.clear();
        Run(5, [&](TFormOptions *d) {
            // The member pointer is resolved against the dialog that Run passes in.
            QLineEdit *edit = d->*c.edit;
            // The width edit needs a hex Edit As selected; the tab and indent edits need a text
            // one.
            d->ListInterfaces->setCurrentRow(rowOf(edit == d->EditInterfaceLinefeeds));
            // A failed assertion returns only from the lambda, so the check after Run still runs.
            ASSERT_TRUE(edit->isEnabled());
            Type(edit, QString::fromLatin1(c.refused));
            d->ButtonOk->click();
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->focusWidget(), edit);
            Type(edit, QString::fromLatin1(c.passed));
            d->ButtonOk->click();
            EXPECT_FALSE(d->isVisible());
        });
        // Exactly one box: the refusal with the "Error: " prefix. The passing value raises none.
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Error: ") + QString::fromLatin1(c.message)});
    }
}

TEST_F(EditAsPage, TextLinefeedsFollowTheCharacterSet)
{
    // The first Edit As must be text-based, and it starts with linefeeds 1 and a BOM, so the test
    // can see both values change or stay.
    RFileInterface *text = config.FileInterfaces.At<RFileInterface>(0);
    ASSERT_FALSE(text->IsHexMode());
    text->defaultLinefeeds = 1;
    text->byteOrderMark = 1;
    Run(5, [&](TFormOptions *d) {
        d->ShowListItem(2, 0);
        // These are three character sets picked by kind: no BOM with class 0, a BOM with class 0,
        // and a BOM with class 2.
        const int ascii = SetWhere(d, false, 0);
        const int utf8 = SetWhere(d, true, 0);
        const int utf16 = SetWhere(d, true, 2);
        ASSERT_GE(ascii, 0);
        ASSERT_GE(utf8, 0);
        ASSERT_GE(utf16, 0);
        // A set without a BOM disables the BOM box but keeps its check. It also offers three
        // linefeed rows.
        d->ComboInterfaceCharSet->setCurrentIndex(ascii);
        EXPECT_EQ(d->LabelInterfaceLinefeeds->text(), QStringLiteral("Default Linefeeds:"));
        EXPECT_EQ(d->ComboInterfaceLinefeeds->count(), 3);
        EXPECT_FALSE(d->CheckInterfaceBOM->isEnabled());
        EXPECT_TRUE(d->CheckInterfaceBOM->isChecked());
        d->ComboInterfaceCharSet->setCurrentIndex(utf8);
        EXPECT_TRUE(d->CheckInterfaceBOM->isEnabled());
        // A class 2 set turns the BOM box back on with its check kept, offers seven linefeed rows,
        // and shows "LF (Unix)".
        d->ComboInterfaceCharSet->setCurrentIndex(utf16);
        EXPECT_TRUE(d->CheckInterfaceBOM->isEnabled());
        EXPECT_TRUE(d->CheckInterfaceBOM->isChecked());
        EXPECT_EQ(d->ComboInterfaceLinefeeds->count(), 7);
        EXPECT_EQ(d->ComboInterfaceLinefeeds->currentText(), QStringLiteral("LF (Unix)"));
        d->ButtonOk->click();
    });
    // Only the character set was changed, yet OK stores linefeeds 7 instead of 1 and keeps the BOM
    // flag at 1.
    EXPECT_EQ(config.FileInterfaces.At<RFileInterface>(0)->defaultLinefeeds, 7);
    EXPECT_EQ(config.FileInterfaces.At<RFileInterface>(0)->byteOrderMark, 1);
}

TEST_F(EditAsPage, DeleteRefusesTheLastAndTheBuiltInOnes)
{
    struct Case
    {
        // Ids -100 and -200 are the built-in script and template Edit As, as the messages name
        // them.
        int32_t id; // the interface to select; 0 with only one left
        const char *message;
    };
    const Case cases[] = {
        {-100, "Error: Cannot delete the built-in script Edit As."},
        {-200, "Error: Cannot delete the built-in template Edit As."},
    };
    for (const Case &c : cases) {
        boxes.clear();
        Run(5, [&](TFormOptions *d) {
            // Selects the row whose id matches. If none matches, the current row stays where it
            // was.
            for (int i = 0; i < d->WorkInterfaces.Count; ++i)
                if (d->WorkInterfaces.At<RFileInterface>(i)->id == c.id)
                    d->ListInterfaces->setCurrentRow(i);
            const int before = d->WorkInterfaces.Count;
            d->ButtonInterfaceDelete->click();
            // A refused delete leaves the working list at its old size.
            EXPECT_EQ(d->WorkInterfaces.Count, before);
        });
        EXPECT_EQ(boxes, QStringList{QString::fromLatin1(c.message)});
    }
    // Only one left.
    while (config.FileInterfaces.Count > 1)
        delete static_cast<RFileInterface *>(config.FileInterfaces.Items[config.FileInterfaces.Count - 1]),
            config.FileInterfaces.Delete(config.FileInterfaces.Count - 1);
    boxes.clear();
    // With a single entry, whichever row is current is the last one, so Delete must refuse.
    Run(5, [&](TFormOptions *d) { d->ButtonInterfaceDelete->click(); });
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Error: Cannot delete. There must be at least one Edit As.")});
}

TEST_F(EditAsPage, RenameAndDeleteReachBothEditAsCombos)
{
    // The second (hex) interface is chosen on both pages.
    config.NewFileInterfaceId = config.FileInterfaces.At<RFileInterface>(1)->id;
    config.OpenInterfaceId = config.NewFileInterfaceId;
    const int32_t firstId = config.FileInterfaces.At<RFileInterface>(0)->id;
    Run(5, [&](TFormOptions *d) {
        d->ListInterfaces->setCurrentRow(1);
        // The typed name contains an ampersand, yet both combos show it as "Bytes".
        Type(d->EditInterfaceName, QStringLiteral("B&ytes"));
        EXPECT_EQ(d->ComboCreatingFilesInterface->itemText(1), QStringLiteral("Bytes"));
        EXPECT_EQ(d->ComboOpeningFilesInterface->itemText(1), QStringLiteral("Bytes"));
        EXPECT_EQ(d->ComboCreatingFilesInterface->currentIndex(), 1);
        // Deleting the Edit As that both combos had chosen moves both of them back to row 0.
        d->ButtonInterfaceDelete->click();
        EXPECT_EQ(d->ComboCreatingFilesInterface->currentIndex(), 0);
        EXPECT_EQ(d->ComboOpeningFilesInterface->currentIndex(), 0);
        d->ButtonOk->click();
    });
    // On OK, both stored ids take the id of the first Edit As, the one left in row 0.
    EXPECT_EQ(config.NewFileInterfaceId, firstId);
    EXPECT_EQ(config.OpenInterfaceId, firstId);
}

TEST_F(EditAsPage, ShowOptionsSelectsANamedInterface)
{
    int row = -1;
    // drive runs with the dialog that ShowOptions opens and records the selected row. It is reset
    // afterwards so that later dialogs in this test are not driven.
    drive = [&](TFormOptions *d) { row = d->ListInterfaces->currentRow(); };
    w->ShowOptions(5, QStringLiteral("&Hex"));
    drive = nullptr;
    ASSERT_GE(row, 0);
    // The name is matched with its ampersands removed, so "&Hex" finds an entry whose bare name is
    // "Hex".
    EXPECT_EQ(StripAmpersands(config.FileInterfaces.At<RFileInterface>(row)->name),
              QStringLiteral("Hex"));
}

// The text on a font or spacing button keeps clear room on both sides,
// however long the font's name is.
TEST_F(EditAsPage, FontButtonsLeaveRoomAroundTheirText)
{
    auto *text = config.FileInterfaces.At<RFileInterface>(0);
    // The first Edit As gets its own font with a long family name, so the font button's text is
    // long.
    text->useDefaultFont = 0;
    text->font = QFont(QStringLiteral("Droid Sans Mono Extra Wide Family"), 13);
    // Room is the width of the button's contents rect minus the text's advance. For example, a
    // 200-pixel contents area holding 180 pixels of text leaves 20, which passes the check of at
    // least 12. Events are processed first so that pending layout reaches the button.
    const auto room = [](QPushButton *button) {
        QCoreApplication::processEvents();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect inside =
            button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        return inside.width() - button->fontMetrics().horizontalAdvance(button->text());
    };
    // Page 5 holds the font button of an Edit As and page 7 holds the line spacing button; each
    // case names the start of the text its button must show.
    const struct
    {
        int page;
        QPushButton *TFormOptions::*button;
        const char *shows;
    } cases[] = {
        {5, &TFormOptions::ButtonInterfaceFont, "Droid Sans Mono Extra Wide Family 13"},
        {7, &TFormOptions::ButtonLineSpacingText, "Line Spacing: "},
    };
    for (const auto &c : cases) {
        Run(c.page, [&](TFormOptions *d) {
            // Selects row 0 so the font button shows that entry's font.
            if (c.page == 5)
                d->ListInterfaces->setCurrentRow(0);
            QPushButton *button = d->*c.button;
            EXPECT_TRUE(button->text().startsWith(QString::fromLatin1(c.shows))) << c.shows;
            EXPECT_GE(room(button), 12) << c.shows;
        });
    }
}

// ---- New File Types

class NewFileTypes : public EditAsPage
{
protected:
    // Opens the page, runs the types dialog with the step and OK or Cancel.
    void Manage(std::function<void(TFormOptionsNewFiles *)> step, bool ok = true)
    {
        // The hook lambda captures nothing, so the step and the OK choice reach it through these
        // statics. Each Manage call replaces them.
        static std::function<void(TFormOptionsNewFiles *)> current;
        static bool accept;
        current = std::move(step);
        accept = ok;
        TFormOptions::ExecSubDialogHook = [](QDialog *dialog) {
            auto *types = qobject_cast<TFormOptionsNewFiles *>(dialog);
            // The result is preset to Rejected, so a step that does not accept, or an OK press the
            // dialog refuses, returns Rejected.
            dialog->setResult(QDialog::Rejected);
            current(types);
            if (accept)
                types->ButtonOk->click();
            return dialog->result();
        };
    }
};

TEST_F(NewFileTypes, CellsBecomeIdsAndTemplates)
{
    // A template named XML.bt must exist for the syntax cell "XML.bt (Template)" to be taken as a
    // template.
    auto *entry = new RTemplateEntry;
    entry->name = QStringLiteral("XML.bt");
    config.Templates.Append(entry);
    const int32_t firstInterface = config.FileInterfaces.At<RFileInterface>(0)->id;
    struct Case
    {
        const char *syntax;
        int32_t id;
        const char *templateName;
    };
    // A template cell stores syntax -1 and the template's name, an empty cell stores 0 and no
    // template, and an unknown name stores -1 and no template.
    const Case cases[] = {
        {"XML.bt (Template)", -1, "XML.bt"},
        {"", 0, ""},
        {"Nothing Known", -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.syntax);
        Manage([&](TFormOptionsNewFiles *t) {
            // The tree is cleared first, so the single New row is named "New File1" and the saved
            // list has exactly one type.
            t->TreeNewFiles->clear();
            t->ButtonNew->click();
            // An Edit As name that matches nothing is stored as the first Edit As's id, as the
            // last check in the loop shows.
            t->TreeNewFiles->topLevelItem(0)->setText(1, QStringLiteral("no such Edit As"));
            t->TreeNewFiles->topLevelItem(0)->setText(2, QString::fromLatin1(c.syntax));
        });
        Run(1, [&](TFormOptions *d) {
            d->ButtonManageNewFileTypes->click();
            d->ButtonOk->click();
        });
        ASSERT_EQ(config.NewFileTypes.Count, 1);
        const RNewFileType *type = config.NewFileTypes.At<RNewFileType>(0);
        EXPECT_EQ(type->name, QStringLiteral("New File1"));
        EXPECT_EQ(type->syntax, c.id);
        EXPECT_EQ(type->templateName, QString::fromLatin1(c.templateName));
        EXPECT_EQ(type->interfaceId, firstInterface);
    }
    // Filling again shows the template cell as it was typed.
    config.NewFileTypes.At<RNewFileType>(0)->templateName = QStringLiteral("XML.bt");
    config.NewFileTypes.At<RNewFileType>(0)->syntax = -1;
    QString shown;
    Manage([&](TFormOptionsNewFiles *t) { shown = t->TreeNewFiles->topLevelItem(0)->text(2); },
           false);
    Run(1, [&](TFormOptions *d) { d->ButtonManageNewFileTypes->click(); });
    EXPECT_EQ(shown, QStringLiteral("XML.bt (Template)"));
}

TEST_F(NewFileTypes, HexNeverWrapsAndNamesMustBeUniqueAndPresent)
{
    QString hexWrap;
    QStringList errors;
    // A hex-mode type with wordWrap set, appended as the last row.
    auto *hex = new RNewFileType(QStringLiteral("Bytes"),
                                 config.FileInterfaces.At<RFileInterface>(1)->id, 0);
    hex->wordWrap = 1;
    config.NewFileTypes.Append(hex);
    Manage([&](TFormOptionsNewFiles *t) {
        const int last = t->TreeNewFiles->topLevelItemCount() - 1;
        // The wrap cell of a hex row is empty even though the type's wordWrap is 1.
        hexWrap = t->TreeNewFiles->topLevelItem(last)->text(3);
        // Two presses: the first free numbers.
        t->ButtonNew->click();
        t->ButtonNew->click();
        const int rows = t->TreeNewFiles->topLevelItemCount();
        EXPECT_EQ(t->TreeNewFiles->topLevelItem(rows - 2)->text(0), QStringLiteral("New File1"));
        EXPECT_EQ(t->TreeNewFiles->topLevelItem(rows - 1)->text(0), QStringLiteral("New File2"));
        // A duplicate name and then an empty name are refused in turn; the dialog stays unaccepted
        // after each press, and each refusal shows one box.
        t->TreeNewFiles->topLevelItem(rows - 1)->setText(0, QStringLiteral("New File1"));
        t->ButtonOk->click();
        EXPECT_NE(t->result(), int(QDialog::Accepted));
        t->TreeNewFiles->topLevelItem(rows - 1)->setText(0, QString());
        t->ButtonOk->click();
        EXPECT_NE(t->result(), int(QDialog::Accepted));
        // Deletes the current row, then Manage presses OK once more.
        t->ButtonDelete->click();
    });
    Run(1, [&](TFormOptions *d) { d->ButtonManageNewFileTypes->click(); });
    EXPECT_TRUE(hexWrap.isEmpty());
    // The two refusals come first and in the order they were made.
    ASSERT_GE(boxes.size(), 2);
    EXPECT_EQ(boxes[0],
              QStringLiteral("Error: Two new file types exists with the same name 'New File1'."));
    EXPECT_EQ(boxes[1], QStringLiteral("Error: A New File Type exists with no name."));
}

TEST_F(NewFileTypes, RenamesAndRemovalsReachToolbarsAndMenus)
{
    // Copies an empty list into the type list, so the dialog's rows are exactly Alpha then Beta.
    RConfig::CopyNewFileTypes(config.NewFileTypes, RList());
    config.NewFileTypes.Append(new RNewFileType(QStringLiteral("Alpha"), 0, 0));
    config.NewFileTypes.Append(new RNewFileType(QStringLiteral("Beta"), 0, 0));
    auto *bar = new RToolBarInfo;
    bar->name = QStringLiteral("Mine");
    // Toolbar and menu items name a type by "New File Type" followed by the type's name.
    bar->items.push_back({QStringLiteral("New File TypeAlpha"), nullptr, nullptr});
    bar->items.push_back({QStringLiteral("New File TypeBeta"), nullptr, nullptr});
    config.Toolbars.Append(bar);
    auto *menu = new RCustomMenu;
    menu->name = QStringLiteral("Mine");
    menu->NewItem(0, QStringLiteral("New File TypeBeta"), nullptr);
    config.CustomMenus.Append(menu);
    // Alpha renamed to Gamma; Beta deleted and a new row takes its name.
    Manage([&](TFormOptionsNewFiles *t) {
        t->TreeNewFiles->topLevelItem(0)->setText(0, QStringLiteral("Gamma"));
        t->TreeNewFiles->setCurrentItem(t->TreeNewFiles->topLevelItem(1));
        t->ButtonDelete->click();
        t->ButtonNew->click();
        // After Beta's row is deleted, the New row is the second top-level row, and it takes the
        // name Beta.
        t->TreeNewFiles->topLevelItem(1)->setText(0, QStringLiteral("Beta"));
    });
    Run(1, [&](TFormOptions *d) {
        d->ButtonManageNewFileTypes->click();
        d->ButtonOk->click();
    });
    RToolBarInfo *stored = nullptr;
    for (int i = 0; i < config.Toolbars.Count; ++i)
        if (config.Toolbars.At<RToolBarInfo>(i)->name == QStringLiteral("Mine"))
            stored = config.Toolbars.At<RToolBarInfo>(i);
    ASSERT_TRUE(stored);
    // Alpha's item follows the rename to Gamma, and Beta's item is dropped. The new row named Beta
    // is a different type and does not keep it.
    ASSERT_EQ(stored->items.size(), 1u);
    EXPECT_EQ(stored->items[0].name, QStringLiteral("New File TypeGamma"));
    // The custom menu held only Beta's item, so it ends up empty.
    for (int i = 0; i < config.CustomMenus.Count; ++i)
        if (config.CustomMenus.At<RCustomMenu>(i)->name == QStringLiteral("Mine"))
            EXPECT_EQ(config.CustomMenus.At<RCustomMenu>(i)->items.Count, 0);
    ASSERT_EQ(config.NewFileTypes.Count, 2);
    EXPECT_EQ(config.NewFileTypes.At<RNewFileType>(0)->name, QStringLiteral("Gamma"));
}

// A new file type put on a menu, then the Editor page reset: the type and
// its menu row go, and the Menus page shows the menus as they now are.
TEST_F(NewFileTypes, EditorResetDropsMenuRowsTheMenusPageShows)
{
    // Starts from the default menus so the first menu has rows to drop above.
    config.SetDefaultMenus(config.CustomMenus);
    // Accepted with one new row named New File1, whose command id is built as shown on the next
    // line.
    Manage([&](TFormOptionsNewFiles *t) { t->ButtonNew->click(); });
    const QString id = QStringLiteral("New File TypeNew File1");
    // Pages are switched by clicking their list row, as a user would, and the click must change
    // the stack.
    auto showPage = [](TFormOptions *d, int page) {
        QListWidgetItem *row = d->ListGroups->item(page);
        d->ListGroups->scrollToItem(row);
        QTest::mouseClick(d->ListGroups->viewport(), Qt::LeftButton, {},
                          d->ListGroups->visualItemRect(row).center());
        ASSERT_EQ(d->StackOptions->currentIndex(), page);
    };
    Run(1, [&](TFormOptions *d) {
        d->ButtonManageNewFileTypes->click();
        showPage(d, 25);
        auto *tree = qobject_cast<RCustomMenuTree *>(d->TreeMenus);
        ASSERT_TRUE(tree);
        // The command dragged from the list above the menu's first row.
        QModelIndex command;
        // Finds the command by its id in the WhatsThis role, searching every level for an exact
        // match.
        const QModelIndexList found = d->TreeMenuActions->model()->match(
            d->TreeMenuActions->model()->index(0, 0), Qt::WhatsThisRole, id, 1,
            Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        // The drag events do not take the mime data, so the unique_ptr keeps it alive for all
        // three events and frees it afterwards.
        std::unique_ptr<QMimeData> mime(d->TreeMenuActions->model()->mimeData(found));
        ASSERT_GT(d->WorkMenus.Count, 0);
        RCustomMenu *menu = d->WorkMenus.At<RCustomMenu>(0);
        ASSERT_GT(menu->items.Count, 0);
        // The first menu is expanded so its first row has a visible rect to aim at.
        tree->expand(tree->Model()->index(0, 0, QModelIndex()));
        const QRect first = tree->visualRect(tree->Model()->IndexOfItem(
            menu->items.At<RCustomMenuItem>(0)));
        // A point in the top quarter of the first row, so the drop lands above that row.
        const QPoint at(first.left() + 10, first.top() + first.height() / 4);
        QWidget *port = tree->viewport();
        // Enter, move, then drop are sent in the order a real drag produces them.
        QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &enter);
        QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
        QDropEvent drop(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &drop);
        // The dropped command is now the menu's first item.
        RCustomMenuItem *added = menu->items.At<RCustomMenuItem>(0);
        ASSERT_EQ(added->name, id);
        QTest::mouseClick(port, Qt::LeftButton, {},
                          tree->visualRect(tree->Model()->IndexOfItem(added)).center());
        ASSERT_EQ(tree->currentIndex().data().toString(), QStringLiteral("New File1"));

        showPage(d, 1);
        // Answers the reset's confirmation box with 0.
        boxAnswers << 0;
        d->ButtonReset->click();
        showPage(d, 25);
        // Every row the tree shows is one of the menus' own items.
        QStringList shown;
        // Walks every level of the tree and collects each row's text.
        std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int r = 0; r < tree->model()->rowCount(parent); ++r) {
                const QModelIndex index = tree->model()->index(r, 0, parent);
                shown << index.data().toString();
                walk(index);
            }
        };
        walk(QModelIndex());
        // After the reset, no row shows the type, the menu's first item is no longer its command,
        // nothing is current, and the tree still paints.
        EXPECT_FALSE(shown.contains(QStringLiteral("New File1")));
        EXPECT_NE(menu->items.At<RCustomMenuItem>(0)->name, id);
        EXPECT_FALSE(tree->currentIndex().isValid());
        EXPECT_FALSE(tree->grab().isNull());
        d->ButtonOk->click();
    });
    // The saved menus keep no item for the type.
    for (int i = 0; i < config.CustomMenus.Count; ++i)
        EXPECT_FALSE(MenuItemNames(config.CustomMenus.At<RCustomMenu>(i)->items).contains(id));
}

TEST_F(NewFileTypes, FirstGrabHasTheFormSize)
{
    QSize size;
    // The dialog is grabbed on its first showing and then cancelled, so the size is the one it
    // opens with.
    Manage([&](TFormOptionsNewFiles *t) { size = t->grab().size(); }, false);
    Run(1, [&](TFormOptions *d) { d->ButtonManageNewFileTypes->click(); });
    EXPECT_EQ(size, QSize(443, 286));
    int listHeight = 0;
    Run(5, [&](TFormOptions *d) { listHeight = d->ListInterfaces->grab().height(); });
    EXPECT_EQ(listHeight, 90);
}

// ---- Whitespace

TEST_F(EditAsPage, WhitespaceDefaultsResetAndCancel)
{
    // Every stored symbol is zeroed, and the first ten shown texts must still be the defaults, so
    // zeros are replaced on load.
    std::fill(std::begin(config.WhitespaceSymbols), std::end(config.WhitespaceSymbols), 0);
    // The hook captures nothing, so it shares these with the test body through statics.
    // chooserStep 0 presses the chooser's Reset, and 1 leaves it cancelled.
    static QStringList shown;
    static int chooserStep = 0; // 0 reset, 1 pick then cancel
    static int32_t working[10];
    shown.clear();
    TFormOptions::ExecSubDialogHook = [](QDialog *dialog) {
        // The chooser opens from a symbol button inside the whitespace dialog, so the same hook
        // serves both dialogs.
        if (auto *chooser = qobject_cast<TFormInsertSymbol *>(dialog)) {
            chooser->setResult(QDialog::Rejected);
            if (chooserStep == 0)
                chooser->ButtonReset->click();
            return chooser->result();
        }
        auto *ws = qobject_cast<TFormOptionsWhitespace *>(dialog);
        // The first ten entries of shown are the buttons as loaded.
        for (RToolButton *b : ws->SymbolButtons)
            shown << b->text();
        // A symbol beyond the first plane shows whole.
        ws->Symbols[7] = 0x1F600;
        ws->UpdateButtons();
        shown << ws->SymbolButtons[7]->text();
        chooserStep = 0;
        // After the chooser's Reset, button 7 shows the character checked at shown[11].
        ws->SymbolButtons[7]->click();
        shown << ws->SymbolButtons[7]->text();
        // Button 3 is set to X and its chooser is cancelled, so X stays.
        ws->Symbols[3] = 'X';
        chooserStep = 1;
        ws->SymbolButtons[3]->click();
        shown << ws->SymbolButtons[3]->text();
        // chooserStep is 1 by now, so the whitespace dialog itself is rejected.
        return chooserStep == 1 ? int(QDialog::Rejected) : int(QDialog::Accepted);
    };
    Run(2, [&](TFormOptions *d) {
        d->ButtonWhitespaceChange->click();
        // Taken after the dialog returns, to check what a cancel leaves behind.
        std::copy(d->WorkWhitespaceSymbols, d->WorkWhitespaceSymbols + 10, working);
    });
    int32_t defaults[10];
    RConfig::GetDefaultWhitespaceSymbols(defaults);
    // Ten button texts plus the three taken after the changes.
    ASSERT_EQ(shown.size(), 13);
    for (int i = 0; i < 10; ++i) {
        const char32_t code = char32_t(defaults[i]);
        EXPECT_EQ(shown[i], QString::fromUcs4(&code, 1)) << i;
    }
    EXPECT_EQ(shown[10], QString::fromUcs4(U"\U0001F600", 1));
    EXPECT_EQ(shown[11], QString(QChar(0x2926)));
    EXPECT_EQ(shown[12], QStringLiteral("X"));
    // The dialog was cancelled: the working symbols are the loaded defaults.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(working[i], defaults[i]) << i;
}

} // namespace

// The symbol buttons make taller rows than text: every row shows at once.
TEST_F(EditAsPage, WhitespaceDialogShowsEveryRowWithoutScrolling)
{
    // The whitespace dialog is built on its own, without the options dialog.
    TFormOptionsWhitespace dialog(nullptr, Qt::Dialog);
    int32_t defaults[10];
    RConfig::GetDefaultWhitespaceSymbols(defaults);
    dialog.SetSymbols(defaults, QFont(), nullptr);
    dialog.show();
    // The wait lets the layout and row heights settle before anything is measured.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget *tree = dialog.TreeWhitespace;
    QTreeWidgetItem *last = tree->topLevelItem(9);
    ASSERT_NE(last, nullptr);
    // A maximum of 0 means nothing can be scrolled, and the tenth row's bottom lies within the
    // viewport.
    EXPECT_EQ(tree->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(tree->visualItemRect(last).bottom(), tree->viewport()->height());
    EXPECT_TRUE(dialog.SymbolButtons[9]->isVisible());
    EXPECT_GE(dialog.width(), 467);
}
