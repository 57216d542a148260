// The Theme/Colors page run from the main window: the colour tree against
// the item table, live edits of the current theme, Cancel putting the theme
// back, the theme combo and the syntax-style rows.
#include "OptionsTestSupport.h"

#include "syntax/RTheme.h"
#include "widgets/RColorPicker.h"
#include "widgets/RToolButton.h"

#include <QCheckBox>
#include <QMenuBar>
#include <QPointer>
#include <QTreeWidgetItemIterator>

namespace {

using optest::OptionsTest;

// Everything of the theme that the page edits, for comparing.
struct ThemeSnapshot
{
    // Gathers every slot value and its modified mark, both flag words, the name and one summary
    // string per style, so that operator== can tell whether anything the page edits has changed.
    std::vector<int32_t> values;
    std::vector<int> modified;
    uint32_t flags = 0, styleFlags = 0;
    QString name;
    QStringList styles;

    explicit ThemeSnapshot(const RTheme &t)
    {
        for (int i = 0; i < RTheme::SlotCount; ++i) {
            values.push_back(t.GetSlot(i));
            modified.push_back(t.IsSlotModified(i) ? 1 : 0);
        }
        flags = t.flags;
        styleFlags = t.styleFlags;
        name = t.name;
        for (int i = 0; i < t.StyleCount(); ++i) {
            RThemeStyle s;
            t.GetStyleInfo(i, s);
            // Each style is folded into a single string, e.g. "one 1122867/-1 b0 m0 u1". Comparing
            // the lists then checks the order of the styles and every one of these fields.
            styles << QStringLiteral("%1 %2/%3 b%4 m%5 u%6")
                          .arg(s.name)
                          .arg(s.colour.fore)
                          .arg(s.colour.back)
                          .arg(s.fontFlags)
                          .arg(s.modified)
                          .arg(s.userDefined);
        }
    }
    bool operator==(const ThemeSnapshot &o) const
    {
        return values == o.values && modified == o.modified && flags == o.flags &&
               styleFlags == o.styleFlags && name == o.name && styles == o.styles;
    }
};

// Fixture that saves the current theme and puts it back in TearDown. Every test starts from a
// freshly built "Vurevi Vir" theme.
class ThemePageTest : public OptionsTest
{
protected:
    RTheme saved;

    void SetUp() override
    {
        OptionsTest::SetUp();
        saved.Assign(RTheme::Current());
        RTheme::Current().Build(QStringLiteral("Vurevi Vir"), 1, 1);
        // Cleared before each test; ThemeComboSkipsSeparatorsAndAsksForModifiedThemes expects the
        // reset-or-keep question to be asked.
        RTheme::Current().rememberResetChoice = 0;
    }
    void TearDown() override
    {
        RTheme::Current().Assign(saved);
        OptionsTest::TearDown();
    }

    // The row under a path of captions ("Editor|Caret").
    static QTreeWidgetItem *Row(TFormOptions *d, const QString &path)
    {
        // Resolves one caption per tree level, starting with the top-level rows. For
        // "Editor|Caret" it finds the "Editor" group and then its "Caret" child. The first sibling
        // with a matching caption wins, and any missing part gives nullptr.
        const QStringList parts = path.split(QLatin1Char('|'));
        QTreeWidgetItem *row = nullptr;
        for (const QString &part : parts) {
            QTreeWidgetItem *found = nullptr;
            const int n = row ? row->childCount() : d->TreeColors->topLevelItemCount();
            for (int i = 0; i < n && !found; ++i) {
                QTreeWidgetItem *c = row ? row->child(i) : d->TreeColors->topLevelItem(i);
                if (c->text(0) == part)
                    found = c;
            }
            if (!found)
                return nullptr;
            row = found;
        }
        return row;
    }
    static RColorPicker *Picker(TFormOptions *d, QTreeWidgetItem *row, int column)
    {
        // Pickers are item widgets in column 1 (foreground) and column 2 (background). A null row,
        // or a column with no picker, gives nullptr.
        return row ? qobject_cast<RColorPicker *>(d->TreeColors->itemWidget(row, column)) : nullptr;
    }
    static void SetStyles(const QStringList &names)
    {
        RTheme &t = RTheme::Current();
        // Always removes index 0 while the list shrinks, until no styles are left; every new style
        // then gets the same colours and flags.
        while (t.StyleCount() > 0) {
            RThemeStyle s;
            t.GetStyleInfo(0, s);
            t.RemoveStyle(s.name);
        }
        for (const QString &n : names)
            t.AddStyle(n, RColor(0x112233, -1), 0, 0, 1);
    }
    static QStringList StyleRowNames(TFormOptions *d)
    {
        // Assumes "Syntax Styles" is the last top-level row, as ColorTreeFollowsTheItemTable
        // checks.
        QTreeWidgetItem *styles = d->TreeColors->topLevelItem(d->TreeColors->topLevelItemCount() - 1);
        QStringList names;
        for (int i = 0; i < styles->childCount(); ++i)
            names << styles->child(i)->text(0);
        return names;
    }
};

TEST_F(ThemePageTest, ColorTreeFollowsTheItemTable)
{
    Run(6, [&](TFormOptions *d) {
        QStringList tops;
        for (int i = 0; i < d->TreeColors->topLevelItemCount(); ++i)
            tops << d->TreeColors->topLevelItem(i)->text(0);
        EXPECT_EQ(tops, (QStringList{"Application", "Title Bar", "Dialogs", "Tool Bar",
                                     "Status Bar", "Startup Page", "File Tabs", "Dock Window Tabs",
                                     "Dock Windows (Workspace/Output/etc.)",
                                     "Tables (Inspector/Template Results/etc.)",
                                     "Graphs (Find/Compare/Histogram/etc.)",
                                     "App Bars (Find/Goto/Select Bars)", "Editor", "Hex Editor",
                                     "Scroll Bars", "Mini Map", "Find", "Compare",
                                     "Template Styles", "Syntax Styles"}));
        QTreeWidgetItem *app = Row(d, "Application");
        QStringList appRows;
        for (int i = 0; i < app->childCount(); ++i)
            appRows << app->child(i)->text(0);
        EXPECT_EQ(appRows, (QStringList{"Dock Header", "Dock Header Highlighted", "Menu Bar",
                                        "Menu Bar Selected", "Menu Bar Highlighted"}));
        // One row per template style, 20 in all.
        EXPECT_EQ(Row(d, "Template Styles")->childCount(), 20);

        // Slots per column; -1: no picker there.
        const struct
        {
            const char *path;
            int fore, back;
        } cases[] = {
            {"Application", 1, 0},
            {"Title Bar", 305, 304},
            {"Graphs (Find/Compare/Histogram/etc.)|Process Selected", 104, 103},
            {"Editor|Highlight Line", -1, 16},
            {"Editor|Caret", 26, -1},
            {"Dialogs|Entry Field Outline", 200, -1},
            {"Template Styles|sHeading1", 248, 249},
            {"Template Styles|sDataAccent", 286, 287},
            {"Hex Editor", -1, -1},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.path);
            QTreeWidgetItem *row = Row(d, c.path);
            ASSERT_NE(row, nullptr);
            RColorPicker *fore = Picker(d, row, 1);
            RColorPicker *back = Picker(d, row, 2);
            // A picker's userId is the theme slot it edits, e.g. 26 for the Caret foreground. A
            // row with no picker in a column counts as -1, as "Hex Editor" does for both.
            EXPECT_EQ(fore ? fore->userId : -1, c.fore);
            EXPECT_EQ(back ? back->userId : -1, c.back);
        }
    });
}

TEST_F(ThemePageTest, NativeFlagsTurnTheirPickersNative)
{
    Run(6, [&](TFormOptions *d) {
        // Any flag: both pickers of the row with all bits.
        SetThemeFlag(RTheme::Current(), RTheme::FlagNativeMenuBar, true);
        // The flag is set outside the page, so the tree is refreshed by hand before the pickers
        // are read.
        d->RefreshColorTree();
        QTreeWidgetItem *hover = Row(d, "File Tabs|Close Icon Hover");
        EXPECT_EQ(Picker(d, hover, 1)->native, 1);
        EXPECT_EQ(Picker(d, hover, 2)->native, 1);
        // The menu-bar flag leaves Scroll Bars|Button as a normal picker.
        EXPECT_EQ(Picker(d, Row(d, "Scroll Bars|Button"), 1)->native, 0);

        // The action refreshes the tree itself. Afterwards the Scroll Bars background and every
        // child picker turn native, except rows whose caption starts with "Splitter".
        d->ActionThemeNativeScrollBars->trigger();
        QTreeWidgetItem *bars = Row(d, "Scroll Bars");
        EXPECT_EQ(Picker(d, bars, 2)->native, 1);
        for (int i = 0; i < bars->childCount(); ++i) {
            QTreeWidgetItem *row = bars->child(i);
            SCOPED_TRACE(row->text(0).toStdString());
            const bool splitter = row->text(0).startsWith(QLatin1String("Splitter"));
            for (int column = 1; column <= 2; ++column)
                if (RColorPicker *p = Picker(d, row, column))
                    EXPECT_EQ(p->native, splitter ? 0 : 1);
        }
    });
}

TEST_F(ThemePageTest, StyleRowsMirrorTheThemeStyles)
{
    Run(6, [&](TFormOptions *d) {
        SetStyles({"one", "two", "three"});
        // Each rebuild must match the theme's styles in name and order, whether the count grows (3
        // to 5) or shrinks (5 to 3). The group row fetched after the second rebuild is still used
        // after the third.
        d->BuildStyleItems();
        EXPECT_EQ(StyleRowNames(d), (QStringList{"one", "two", "three"}));
        SetStyles({"a", "b", "c", "d", "e"});
        d->BuildStyleItems();
        EXPECT_EQ(StyleRowNames(d), (QStringList{"a", "b", "c", "d", "e"}));
        QTreeWidgetItem *styles = Row(d, "Syntax Styles");
        EXPECT_EQ(Picker(d, styles->child(4), 1)->userName, QStringLiteral("e"));
        SetStyles({"x", "y", "z"});
        d->BuildStyleItems();
        EXPECT_EQ(StyleRowNames(d), (QStringList{"x", "y", "z"}));
        // Style rows are editable, so a style can be renamed in place.
        EXPECT_TRUE(styles->child(0)->flags() & Qt::ItemIsEditable);
    });
}

TEST_F(ThemePageTest, ColourEditMarksTheSlotAndResetPutsItBack)
{
    RTheme built;
    // A fresh build of the same theme, whose slot 26 is the value Reset must bring back.
    built.Build(RTheme::Current().name, 1, 0);
    Run(6, [&](TFormOptions *d) {
        QTreeWidgetItem *caret = Row(d, "Editor|Caret");
        RColorPicker *picker = Picker(d, caret, 1);
        // The popup's choice: red, as 0x00BBGGRR.
        picker->SetColor(0x0000FF, true, 1, false);
        // Slot 26 is the Caret foreground, per the table in ColorTreeFollowsTheItemTable. The edit
        // is stored at once, marks the slot, sets ThemeChanged, makes the row bold and adds a
        // Reset button in column 4.
        EXPECT_EQ(RTheme::Current().GetSlot(26), 0x0000FF);
        EXPECT_TRUE(RTheme::Current().IsSlotModified(26));
        EXPECT_EQ(d->ThemeChanged, 1);
        EXPECT_EQ(caret->font(0).weight(), QFont::Bold);
        auto *reset = qobject_cast<RToolButton *>(d->TreeColors->itemWidget(caret, 4));
        ASSERT_NE(reset, nullptr);
        EXPECT_EQ(reset->text(), QStringLiteral("Reset"));
        const QImage shot = picker->grab().toImage();
        // The middle pixel reads as QColor(255, 0, 0), which confirms the 0x00BBGGRR order of the
        // stored value.
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(255, 0, 0));

        QPointer<QWidget> gone(reset);
        reset->click();
        // Its own click still holds it.
        EXPECT_FALSE(gone.isNull());
        // The button is removed by deferred deletion, so it is only gone once the posted
        // DeferredDelete events have run.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull());
        EXPECT_EQ(d->TreeColors->itemWidget(caret, 4), nullptr);
        // After the reset, the slot equals the fresh build, is no longer marked, and the row's
        // font is back to normal.
        EXPECT_EQ(RTheme::Current().GetSlot(26), built.GetSlot(26));
        EXPECT_FALSE(RTheme::Current().IsSlotModified(26));
        EXPECT_EQ(caret->font(0).weight(), QFont::Normal);

        // A picker with an opacity slot writes both.
        RColorPicker *selected = Picker(d, Row(d, "Editor|Selected"), 1);
        selected->opacity = 100;
        selected->SetColor(0x00FF00, true, 1, false);
        // The opacity set on the picker lands in slot 160, and both slot 14 and slot 160 are
        // marked as modified.
        EXPECT_EQ(RTheme::Current().GetSlot(160), 100);
        EXPECT_TRUE(RTheme::Current().IsSlotModified(14));
        EXPECT_TRUE(RTheme::Current().IsSlotModified(160));
    });
}

// The Menu Bar colours re-colour the window's menu bar at once.
TEST_F(ThemePageTest, MenuBarColoursReachTheMenuBar)
{
    QMenuBar *bar = w->menuBar();
    // A wide bar leaves empty space to the right of the actions, where the background colour can
    // be sampled.
    bar->resize(600, bar->sizeHint().height());
    // Scans the first action's rectangle for a strongly red pixel (red above 200, green and blue
    // below 60), i.e. the text drawn in red.
    auto redText = [&] {
        const QImage shot = bar->grab().toImage();
        const QRect first = bar->actionGeometry(bar->actions().value(0));
        for (int y = first.top(); y <= first.bottom(); ++y)
            for (int x = first.left(); x <= first.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                    return true;
            }
        return false;
    };
    // The starting theme must not already draw red text; otherwise the check after the edit would
    // prove nothing.
    ASSERT_FALSE(redText());
    Run(6, [&](TFormOptions *d) {
        QTreeWidgetItem *row = Row(d, "Application|Menu Bar");
        ASSERT_TRUE(row);
        Picker(d, row, 1)->SetColor(0x0000FF, true, 1, false);
        Picker(d, row, 2)->SetColor(0x00FF00, true, 1, false);
        EXPECT_TRUE(redText()) << "menu bar text red";
        const QImage shot = bar->grab().toImage();
        // Four pixels in from the right edge lies outside any action, so the pixel shows the
        // background, which must be green.
        EXPECT_EQ(shot.pixelColor(shot.width() - 4, shot.height() / 2), QColor(0, 255, 0));
        d->ButtonOk->click();
    });
    // Drawn natively, the bar leaves the theme's menu bar colours alone.
    RTheme::Current().flags |= RTheme::FlagNativeMenuBar;
    // Re-applies the theme colours by hand, since the flag is set outside the dialog.
    w->ApplyThemeColors(false);
    EXPECT_FALSE(redText());
}

TEST_F(ThemePageTest, RefreshWithoutChangesKeepsEveryWidget)
{
    Run(6, [&](TFormOptions *d) {
        // One edit first, so the Caret row also carries a Reset button among the collected cells.
        Picker(d, Row(d, "Editor|Caret"), 1)->SetColor(0x0000FF, true, 1, false);
        QList<QPointer<QWidget>> cells;
        for (QTreeWidgetItemIterator it(d->TreeColors); *it; ++it)
            for (int column = 1; column <= 4; ++column)
                if (QWidget *w = d->TreeColors->itemWidget(*it, column))
                    cells << w;
        const int before = int(d->TreeColors->findChildren<QWidget *>().size());
        d->RefreshColorTree();
        // Runs any pending deferred deletes; the widget count and every saved pointer must
        // survive, so a refresh with no changes reuses the existing cells.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(int(d->TreeColors->findChildren<QWidget *>().size()), before);
        for (const QPointer<QWidget> &w : cells)
            EXPECT_FALSE(w.isNull());
    });
}

TEST_F(ThemePageTest, PreviewsAreStoredAtOnceAndRefreshedOncePerTurn)
{
    Run(6, [&](TFormOptions *d) {
        QTreeWidgetItem *caret = Row(d, "Editor|Caret");
        RColorPicker *picker = Picker(d, caret, 1);
        for (int i = 0; i < 5; ++i)
            picker->SetColor(0x000010 + i, true, 0, false);
        EXPECT_EQ(RTheme::Current().GetSlot(26), 0x000014);
        EXPECT_EQ(d->ColorRefreshQueued, 1);
        EXPECT_EQ(d->TreeColors->itemWidget(caret, 4), nullptr);
        // A single event-loop pass runs the queued refresh, clears the flag and adds the button.
        QCoreApplication::processEvents();
        EXPECT_EQ(d->ColorRefreshQueued, 0);
        EXPECT_NE(d->TreeColors->itemWidget(caret, 4), nullptr);
    });
}

// Cancel after any edit of the page gives back the theme as it was; the
// Options-menu flags alone stay.
TEST_F(ThemePageTest, CancelPutsTheThemeBack)
{
    // A changed built-in style, so its row carries a reset button.
    {
        // Style 0 gets a changed foreground and a modified mark, so its row has a Reset button for
        // the "style reset" case.
        RTheme &t = RTheme::Current();
        RThemeStyle s;
        t.GetStyleInfo(0, s);
        s.colour.fore = 0x123456;
        s.modified = 1;
        t.SetStyleInfo(0, s);
    }
    const struct
    {
        const char *name;
        std::function<void(TFormOptions *)> edit;
    } cases[] = {
        {"colour",
         [](TFormOptions *d) { Picker(d, Row(d, "Editor|Caret"), 1)->SetColor(0xFF, true, 1, false); }},
        {"page reset", [](TFormOptions *d) { d->ResetPage(6); }},
        {"bold",
         [](TFormOptions *d) {
             // Column 3 of a style row holds a cell that contains the bold check box.
             QWidget *cell = d->TreeColors->itemWidget(Row(d, "Syntax Styles")->child(1), 3);
             cell->findChild<QCheckBox *>()->click();
         }},
        {"rename", [](TFormOptions *d) { Row(d, "Syntax Styles")->child(1)->setText(0, "renamed"); }},
        {"style reset",
         [](TFormOptions *d) {
             auto *reset = qobject_cast<RToolButton *>(
                 d->TreeColors->itemWidget(Row(d, "Syntax Styles")->child(0), 4));
             ASSERT_NE(reset, nullptr);
             reset->click();
             QCoreApplication::processEvents();
         }},
        {"new style", [](TFormOptions *d) { d->ButtonStyleNew->click(); }},
    };
    // Each case edits once and must change the snapshot inside Run. Run ends without OK, and
    // afterwards the snapshot must equal the one taken before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ThemeSnapshot before(RTheme::Current());
        Run(6, [&](TFormOptions *d) {
            c.edit(d);
            EXPECT_FALSE(ThemeSnapshot(RTheme::Current()) == before);
        });
        EXPECT_TRUE(ThemeSnapshot(RTheme::Current()) == before);
    }
    // The menu flags alone survive Cancel, like menu toggles.
    const uint32_t flags = RTheme::Current().flags;
    Run(6, [&](TFormOptions *d) { d->ActionThemeNativeMenus->trigger(); });
    EXPECT_EQ(RTheme::Current().flags, flags ^ RTheme::FlagNativeMenus);
}

TEST_F(ThemePageTest, ThemeComboSkipsSeparatorsAndAsksForModifiedThemes)
{
    Run(6, [&](TFormOptions *d) {
        const int separator = d->ComboTheme->findText(QStringLiteral("-----Older Themes-----"));
        ASSERT_GE(separator, 0);
        const QString shown = d->ComboTheme->currentText();
        // Picking the separator entry is ignored: the theme and ThemeChanged stay as they were,
        // and the combo returns to the shown text.
        d->ComboTheme->setCurrentIndex(separator);
        EXPECT_EQ(RTheme::Current().name, QStringLiteral("Vurevi Vir"));
        EXPECT_EQ(d->ThemeChanged, 0);
        EXPECT_EQ(d->ComboTheme->currentText(), shown);

        // An edit makes the theme modified, so changing theme now asks first.
        Picker(d, Row(d, "Editor|Caret"), 1)->SetColor(0xFF, true, 1, false);
        const int starry = d->ComboTheme->findText(QStringLiteral("Starry Sky"), Qt::MatchStartsWith);
        // No answer: "&Cancel".
        d->ComboTheme->setCurrentIndex(starry);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(questions[0], QStringLiteral("Would you like to reset or keep your modified "
                                               "colors when switching themes?"));
        EXPECT_EQ(RTheme::Current().name, QStringLiteral("Vurevi Vir"));
        EXPECT_EQ(d->ComboTheme->currentText(), shown);
        // "&Keep" keeps the changed colour on the new theme.
        answers << qMakePair(6, 0);
        d->ComboTheme->setCurrentIndex(starry);
        EXPECT_EQ(RTheme::Current().name, QStringLiteral("Starry Sky"));
        // The kept edit is carried over to the new theme (slot 26 is still 0xFF).
        EXPECT_EQ(RTheme::Current().GetSlot(26), 0xFF);
        EXPECT_TRUE(d->ComboTheme->currentText().startsWith(QLatin1String("Starry Sky")));
    });
    // Cancel: the first theme is back.
    EXPECT_EQ(RTheme::Current().name, QStringLiteral("Vurevi Vir"));
}

TEST_F(ThemePageTest, StyleButtonsNameDeleteRenameAndMove)
{
    SetStyles({"style1", "style3"});
    Run(6, [&](TFormOptions *d) {
        QTreeWidgetItem *styles = Row(d, "Syntax Styles");
        d->TreeColors->setCurrentItem(styles);
        // While the group row is selected, New is visible and Delete is disabled.
        EXPECT_TRUE(d->ButtonStyleNew->isVisibleTo(d));
        EXPECT_FALSE(d->ButtonStyleDelete->isEnabled());
        // With style1 and style3 present, New adds "style2" at the end of the list and selects it.
        d->ButtonStyleNew->click();
        EXPECT_EQ(StyleRowNames(d), (QStringList{"style1", "style3", "style2"}));
        EXPECT_EQ(d->TreeColors->currentItem(), styles->child(2));

        // Renaming to a taken name keeps the old one.
        styles->child(2)->setText(0, QStringLiteral("style1"));
        // Renaming to a name already in use is refused with this box, and the row keeps its old
        // name.
        EXPECT_EQ(boxes.last(), QStringLiteral("Error: Cannot change style name because the "
                                               "name already exists."));
        EXPECT_EQ(StyleRowNames(d), (QStringList{"style1", "style3", "style2"}));

        // Move Up on the first does nothing; on the second it becomes first.
        d->TreeColors->setCurrentItem(styles->child(0));
        // Move Up on the first row changes nothing; on the second row it swaps with the first, and
        // the selection follows the moved row.
        d->ButtonStyleMoveUp->click();
        EXPECT_EQ(StyleRowNames(d), (QStringList{"style1", "style3", "style2"}));
        d->TreeColors->setCurrentItem(styles->child(1));
        d->ButtonStyleMoveUp->click();
        EXPECT_EQ(StyleRowNames(d), (QStringList{"style3", "style1", "style2"}));
        EXPECT_EQ(d->TreeColors->currentItem(), styles->child(0));

        // Deleting the first selects the new first.
        d->ButtonStyleDelete->click();
        EXPECT_EQ(StyleRowNames(d), (QStringList{"style1", "style2"}));
        EXPECT_EQ(d->TreeColors->currentItem(), styles->child(0));
        // The first delete leaves [style2]. The second is refused, because the last style cannot
        // be deleted.
        d->ButtonStyleDelete->click();
        d->ButtonStyleDelete->click();
        EXPECT_EQ(StyleRowNames(d), (QStringList{"style2"}));
        EXPECT_EQ(boxes.last(),
                  QStringLiteral("Error: Cannot delete. There must be at least one style."));
    });
}

} // namespace
