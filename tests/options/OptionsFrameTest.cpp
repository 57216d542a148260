// The options dialog's frame as the user meets it: pages, their buttons and
// help, the page it reopens on, the stored layout and its colours.
#include "OptionsTestSupport.h"

#include "config/RNewFileType.h"
#include "config/RStateBlocks.h"
#include "mainwindow/TFormHotkeyList.h"
#include "syntax/RTheme.h"
#include "ui/RWindowPlacement.h"

#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QTreeWidgetItemIterator>

namespace {

using optest::OptionsTest;

// Adds nothing to OptionsTest. The tests below reach the fixture's Run, drive, helpTopics, boxes,
// boxAnswers and config under this suite name.
class OptionsFrame : public OptionsTest
{
};

// One expected row per page of the dialog. The first test opens the dialog on each row's page and
// checks it against the row.
struct PageRow
{
    // Index into both ListGroups and StackOptions, so the chosen list row and the shown stack page
    // must agree.
    int page;
    // Exact list text. Leading spaces indent the sub-pages, and the title label is expected to
    // show this text trimmed.
    const char *row;
    // Help topic expected twice for the page: once from F1 and once from the Help button.
    const char *topic;
    // Expected value of CurrentListKind on the page. -1 on every page here that has no list kind.
    int kind;
    // Text of the Import button. The Export text is derived from it by turning "Import" into
    // "Export", e.g. "Import List..." gives "Export List...".
    const char *import; // null: hidden
    const char *misc;   // null: hidden
};

const PageRow kPages[] = {
    {0, "General", "OptionsGeneral", -1, "Import...", nullptr},
    {1, "Editor", "OptionsEditor", -1, nullptr, nullptr},
    {2, "    Text Editor", "OptionsTextEditor", -1, nullptr, nullptr},
    {3, "    Hex Editor", "OptionsHexEditor", -1, nullptr, nullptr},
    {4, "    Opening Files/Tabs", "OptionsOpening", -1, nullptr, nullptr},
    {5, "    Edit As", "OptionsInterfaces", 2, nullptr, nullptr},
    {6, "Theme/Colors", "OptionsColors", -1, "Import...", nullptr},
    {7, "Fonts", "OptionsFonts", -1, nullptr, " Set Old Editor Fonts... "},
    {8, "Character Sets", "OptionsCharSets", 8, "Import...", nullptr},
    {9, "Backups", "OptionsBackups", -1, nullptr, nullptr},
    {10, "Directories", "OptionsDirectories", -1, nullptr, nullptr},
    {11, "    File Dialogs", "OptionsFileDialogs", -1, nullptr, nullptr},
    {12, "Shortcuts", "OptionsKeyboard", -1, nullptr, " List Shortcuts... "},
    {13, "Programs", "OptionsPrograms", 0, nullptr, nullptr},
    {14, "Highlights", "OptionsHighlights", 1, nullptr, nullptr},
    {15, "Syntax", "OptionsSyntax", 6, nullptr, " Styles... "},
    {16, "Compiling", "OptionsCompiling", -1, nullptr, nullptr},
    {17, "    Scripts", "OptionsScripts", 3, "Import List...", " Set Shortcut "},
    {18, "    Templates", "OptionsTemplates", 4, "Import List...", " Set Shortcut "},
    {19, "    Repository", "OptionsRepository", -1, nullptr, nullptr},
    {20, "    Permissions", "OptionsPermissions", 7, nullptr, nullptr},
    {21, "Import/Export", "OptionsImporting", -1, nullptr, nullptr},
    {22, "Workspace", "OptionsWorkspace", -1, nullptr, nullptr},
    {23, "Inspector/Tables", "OptionsInspector", -1, nullptr, nullptr},
    {24, "Toolbars", "OptionsToolbars", -1, nullptr, nullptr},
    {25, "Menus", "OptionsMenus", -1, nullptr, nullptr},
    {26, "Cache", "OptionsCache", -1, nullptr, nullptr},
};

// For each page, checks the list row, title, stack index, list kind, the Import/Export/Misc/Tools
// button states and texts, and the help topic reached by F1 and by Help.
TEST_F(OptionsFrame, EveryPageShowsItsTitleButtonsAndHelp)
{
    for (const PageRow &r : kPages) {
        SCOPED_TRACE(r.page);
        // Cleared on each pass so the comparison after Run sees only this page's two help
        // requests.
        helpTopics.clear();
        Run(r.page, [&](TFormOptions *d) {
            EXPECT_EQ(d->ListGroups->count(), 27);
            EXPECT_EQ(d->ListGroups->item(r.page)->text(), QString::fromLatin1(r.row));
            EXPECT_EQ(d->LabelTitle->text(), QString::fromLatin1(r.row).trimmed());
            EXPECT_EQ(d->ListGroups->currentRow(), r.page);
            EXPECT_EQ(d->StackOptions->currentIndex(), r.page);
            // Only the first four letters of the page's object name are compared, e.g.
            // "PageBackups" gives "Page".
            EXPECT_EQ(d->StackOptions->currentWidget()->objectName().left(4), QStringLiteral("Page"));
            EXPECT_EQ(d->CurrentListKind, r.kind);
            // isVisibleTo(d) asks whether the button is shown relative to the dialog, so the
            // result does not hang on the dialog's own window state.
            EXPECT_EQ(d->ButtonImport->isVisibleTo(d), r.import != nullptr);
            // Export follows Import: both are shown or both are hidden.
            EXPECT_EQ(d->ButtonExport->isVisibleTo(d), r.import != nullptr);
            if (r.import) {
                EXPECT_EQ(d->ButtonImport->text(), QString::fromLatin1(r.import));
                EXPECT_EQ(d->ButtonExport->text(),
                          QString::fromLatin1(r.import).replace(QStringLiteral("Import"),
                                                                QStringLiteral("Export")));
            }
            EXPECT_EQ(d->ButtonMisc->isVisibleTo(d), r.misc != nullptr);
            if (r.misc)
                EXPECT_EQ(d->ButtonMisc->text(), QString::fromLatin1(r.misc));
            // ButtonTools stays hidden on every page in the table.
            EXPECT_FALSE(d->ButtonTools->isVisibleTo(d));
            // Only page 0 (General) gives its Reset button a menu.
            EXPECT_EQ(d->ButtonReset->menu() != nullptr, r.page == 0);
            // F1 anywhere in the dialog and "&Help" give the page's topic.
            QApplication::setActiveWindow(d);
            // F1 is sent to the OK button, which belongs to no page, so the topic comes from the
            // current page.
            QTest::keyClick(d->ButtonOk, Qt::Key_F1);
            EXPECT_EQ(d->ButtonHelp->text(), QStringLiteral("&Help"));
            d->ButtonHelp->click();
        });
        // Two copies of the topic: the first from F1, the second from the Help button.
        EXPECT_EQ(helpTopics, QStringList(2, QString::fromLatin1(r.topic)));
    }
}

// Run(-1) names no page, so the dialog first opens on page 0. A Cancel on page 14 makes the menu
// command reopen there, and a named page (24) wins over the remembered one.
TEST_F(OptionsFrame, ReopensOnTheLastPageUnlessAPageIsNamed)
{
    // -1 is never a page, so a dialog that did not open leaves it visible in the check.
    int shown = -1;
    Run(-1, [&](TFormOptions *d) {
        shown = d->CurrentPage;
        EXPECT_EQ(d->LabelTitle->text(), QStringLiteral("General"));
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Options"));
        EXPECT_EQ(d->ButtonOk->text(), QStringLiteral("&OK"));
        EXPECT_EQ(d->ButtonCancel->text(), QStringLiteral("&Cancel"));
        EXPECT_TRUE(d->ButtonOk->isDefault());
        EXPECT_FALSE(d->CheckExplorerMenu->isVisibleTo(d));
        // Choosing a row switches the page; closing there is remembered.
        d->ListGroups->setCurrentRow(14);
        EXPECT_EQ(d->StackOptions->currentIndex(), 14);
        // Closed with Cancel, not OK, and still the page is expected to be remembered.
        d->ButtonCancel->click();
    });
    EXPECT_EQ(shown, 0);
    // Set before triggering the menu action, so the dialog that the action opens reports its page
    // through this callback.
    drive = [&](TFormOptions *d) { shown = d->CurrentPage; };
    w->ActionToolsOptions->trigger();
    EXPECT_EQ(shown, 14);
    Run(24, [&](TFormOptions *d) { shown = d->CurrentPage; });
    EXPECT_EQ(shown, 24);
}

// The page list shows every entry whole, at the first size and after a
// narrower split was stored; the page keeps its room beside it.
TEST_F(OptionsFrame, PageListShowsEveryEntryWhole)
{
    // 140 and 40 are stored splitter widths. 40 is narrower than the entries need, so the list
    // must widen past the stored value.
    for (const int stored : {140, 40}) {
        SCOPED_TRACE(stored);
        // values[0] and values[1] hold the dialog's width and height, and values[2] holds the
        // splitter width, as the layout test below also checks.
        TFormOptions::OptionsState().values[0] = 691;
        TFormOptions::OptionsState().values[1] = 518;
        TFormOptions::OptionsState().values[2] = stored;
        Run(4, [&](TFormOptions *d) {
            // Lets pending layout run, so the widths measured are the ones shown.
            QApplication::processEvents();
            QListWidget *list = d->ListGroups;
            const QFontMetrics fm(list->font());
            for (int i = 0; i < list->count(); ++i) {
                const QString text = list->item(i)->text();
                // An entry fits when its left edge, plus its text advance, plus 4 px of slack, is
                // no more than the viewport width.
                EXPECT_LE(list->visualItemRect(list->item(i)).left() +
                              fm.horizontalAdvance(text) + 4,
                          list->viewport()->width())
                    << text.toStdString();
            }
            // 691 - 140 - 16 = 535 px. The page keeps at least what a 140 px list and 16 px of
            // spacing leave, in both passes.
            EXPECT_GE(d->StackOptions->width(), 691 - 140 - 16);
        });
    }
}

// Each View command opens the dialog on its page: Highlights 14, Character Sets 8, Edit As 5.
TEST_F(OptionsFrame, ViewMenuCommandsOpenTheirPages)
{
    int shown = -1;
    drive = [&](TFormOptions *d) { shown = d->CurrentPage; };
    // A file is opened and the menus are updated before the commands are checked as enabled.
    ASSERT_TRUE(Open(MakeFile(QStringLiteral("a.txt"), "text")));
    w->UpdateMenus(true);
    for (auto [action, page] : {std::pair<QAction *, int>{w->ActionViewHighlightEdit, 14},
                                {w->ActionViewCharSetCustomize, 8},
                                {w->ActionViewInterfacesEdit, 5}}) {
        // Reset for each command, so one that opens no dialog leaves -1 and fails.
        shown = -1;
        ASSERT_TRUE(action->isEnabled()) << action->objectName().toStdString();
        action->trigger();
        EXPECT_EQ(shown, page) << action->objectName().toStdString();
    }
}

TEST_F(OptionsFrame, TheStoredLayoutFollowsTheDialog)
{
    // Copy of block 29, restored at the end and before the read-back, so later tests and the read
    // see the original.
    const ROptionsDialogState saved = *RStateBlocks::BuiltIn<ROptionsDialogState>(29);
    // A size stored on a larger screen is clamped to this one.
    RStateBlocks::BuiltIn<ROptionsDialogState>(29)->values[0] = 100000;
    RStateBlocks::BuiltIn<ROptionsDialogState>(29)->values[1] = 100000;
    // A width the widest page leaves room for.
    int width = 0;
    Run(0, [&](TFormOptions *d) {
        const QSize screen = d->screen()->availableGeometry().size();
        EXPECT_LE(d->width(), screen.width());
        EXPECT_LE(d->height(), screen.height());
        // A width 30 px above the dialog's minimum, so resize() can honour it exactly.
        width = d->minimumSizeHint().width() + 30;
        d->resize(width, 520);
        d->Splitter->setSizes({180, 500});
        // Page 6 is shown before the colour tree's column is resized. The next test but one shows
        // the column width is kept only then.
        d->SetPage(6);
        d->TreeColors->header()->resizeSection(0, 260);
        d->ButtonCancel->click();
    });
    // The dialog instance outlives Cancel, so its splitter can still be read after Run.
    const TFormOptions *d = TFormOptions::Instance();
    ASSERT_TRUE(d);
    // The dialog keeps the row's block from now on.
    ROptionsDialogState &state = *RStateBlocks::BuiltIn<ROptionsDialogState>(29);
    // The actual first size is read back, because setSizes({180, 500}) may be adjusted to the
    // available width.
    const int splitter0 = d->Splitter->sizes().value(0);
    // Writing the config is expected to copy the live size, splitter and column width into block
    // 29.
    RConfigFile::Write(config);
    // The block written holds the live size, splitter and column widths.
    EXPECT_EQ(state.values[0], width);
    EXPECT_EQ(state.values[1], 520);
    EXPECT_EQ(state.values[2], splitter0);
    EXPECT_EQ(state.values[4], 260);
    // A fresh RConfig reads the same file. Because state is reset to saved first, matching values
    // can only come from the file.
    RConfig read;
    bool cancel = false;
    read.ConfigFileName = config.ConfigFileName;
    state = saved;
    ASSERT_TRUE(RConfigFile::Read(read, cancel));
    EXPECT_EQ(state.values[0], width);
    EXPECT_EQ(state.values[4], 260);
    state = saved;
}

// Boxes filled when the dialog loads widen it before it is first seen, not
// at the first page switch, so the stored size is the one the user saw.
TEST_F(OptionsFrame, TheFirstShowingAlreadyHasItsWidth)
{
    // The block is reset to defaults, so the dialog picks its own first size.
    const ROptionsDialogState saved = *RStateBlocks::BuiltIn<ROptionsDialogState>(29);
    *RStateBlocks::BuiltIn<ROptionsDialogState>(29) = ROptionsDialogState();
    int first = 0;
    Run(5, [&](TFormOptions *d) {
        QApplication::processEvents();
        // Width after the first showing, with no page switched yet.
        first = d->width();
        // Centred over the window at that width.
        const QRect over = GetWindowGeometry(d->parentWidget()->window());
        // The dialog's centre is within 1 px of the window's centre, which allows for halving an
        // odd width.
        EXPECT_LE(std::abs(d->geometry().center().x() - over.center().x()), 1);
        // Every page is visited. A box filled only at its first showing would change the width
        // here.
        for (int page = 0; page < TFormOptions::PageCount; ++page) {
            d->ListGroups->setCurrentRow(page);
            QApplication::processEvents();
            EXPECT_EQ(d->width(), first) << "page " << page;
        }
        // OK writes the settings, and with them the width checked below.
        d->ButtonOk->click();
    });
    // Accepting wrote the settings, and with them the size.
    ROptionsDialogState &state = *RStateBlocks::BuiltIn<ROptionsDialogState>(29);
    EXPECT_EQ(state.values[0], first);
    // Reopened from the stored block, so it must show the same width again.
    Run(5, [&](TFormOptions *d) {
        QApplication::processEvents();
        EXPECT_EQ(d->width(), first);
    });
    state = saved;
}

// Page 6 is never shown. Resizing its first column to 333 must leave values[4] at its saved value
// when the config is written.
TEST_F(OptionsFrame, ColourTreeWidthsAreKeptOnlyOncePageSixWasShown)
{
    const ROptionsDialogState saved = *RStateBlocks::BuiltIn<ROptionsDialogState>(29);
    Run(0, [&](TFormOptions *d) { d->TreeColors->header()->resizeSection(0, 333); });
    ROptionsDialogState &state = *RStateBlocks::BuiltIn<ROptionsDialogState>(29);
    RConfigFile::Write(config);
    EXPECT_EQ(state.values[4], saved.values[4]);
    // Restores block 29 for the tests that follow.
    state = saved;
}

TEST_F(OptionsFrame, PageListTakesTheThemesWindowColour)
{
    const QString before = RTheme::Current().name;
    // The theme is switched by name and the colours applied, so the dialog opens under it.
    RTheme::Current().Build(QStringLiteral("Starry Sky"), 0, 0);
    w->ApplyThemeColors(true);
    QColor seen, expected;
    Run(0, [&](TFormOptions *d) {
        expected = RTheme::Current().GetApplicationPalette().color(QPalette::Window);
        const QImage image = d->ListGroups->grab().toImage();
        // The left edge of the bottom row is the list's background (the
        // selected row is at the top, text starts after a margin).
        seen = image.pixelColor(1, image.height() - 2);
    });
    EXPECT_EQ(seen.name(), expected.name());
    // Rules out white, so the match cannot simply be a default white background.
    EXPECT_NE(expected, QColor(Qt::white));
    // Restores the previous theme and its colours.
    RTheme::Current().Build(before, 0, 0);
    w->ApplyThemeColors(true);
}

// The List Shortcuts button on page 12 must list the dialog's working records, including ones not
// yet in config.
TEST_F(OptionsFrame, ListShortcutsShowsTheWorkingRecords)
{
    // Static because the hook is a lambda with no capture and can only reach static storage.
    static QStringList shown;
    shown.clear();
    TFormOrvoEd::HotkeyListHook = [](TFormHotkeyList *list) {
        // Each tree row is collected as its three columns joined with '|'.
        for (QTreeWidgetItemIterator it(list->TreeShortcuts); *it; ++it)
            shown << (*it)->text(0) + QLatin1Char('|') + (*it)->text(1) + QLatin1Char('|') +
                         (*it)->text(2);
        return 0;
    };
    Run(12, [&](TFormOptions *d) {
        // Appended to WorkHotkeys only, not to config.Shortcuts.
        auto *key = new RShortcutRecord;
        key->command = QStringLiteral("Unsaved.1sc");
        // Kind 3 is expected to show as "Scripts" in the first column, giving
        // "Scripts|Unsaved.1sc|Ctrl+Alt+Q".
        key->kind = 3;
        key->keys = QStringLiteral("Ctrl+Alt+Q");
        d->WorkHotkeys.Append(key);
        // On page 12 ButtonMisc is " List Shortcuts... ".
        d->ButtonMisc->click();
    });
    // Cleared so later tests do not run this hook.
    TFormOrvoEd::HotkeyListHook = nullptr;
    EXPECT_TRUE(shown.contains(QStringLiteral("Scripts|Unsaved.1sc|Ctrl+Alt+Q")))
        << shown.join('\n').toStdString();
    // Only the dialog's copy had it.
    EXPECT_EQ(config.Shortcuts.Count, 0);
}

} // namespace

namespace {

// Every page but Syntax holds its controls in one frameless scroll area, so
// a short dialog scrolls the page while the title and the buttons stay.
TEST_F(OptionsFrame, EveryPageScrollsInsideTheFrame)
{
    Run(0, [&](TFormOptions *d) {
        // Only 330 px high, so tall pages need their scroll area.
        d->resize(d->width(), 330);
        for (int i = 0; i < d->StackOptions->count(); ++i) {
            QWidget *page = d->StackOptions->widget(i);
            SCOPED_TRACE(page->objectName().toStdString());
            // SetPage is followed by event processing, so each page is laid out before it is
            // measured.
            d->SetPage(i);
            QCoreApplication::processEvents();
            auto *layout = qobject_cast<QVBoxLayout *>(page->layout());
            ASSERT_TRUE(layout);
            // Every page, Syntax included, has a vertical layout with zero margins.
            EXPECT_EQ(layout->contentsMargins(), QMargins());
            if (page->objectName() == QLatin1String("PageSyntax"))
                continue;
            // One item only: the scroll area.
            ASSERT_EQ(layout->count(), 1);
            auto *area = qobject_cast<QScrollArea *>(layout->itemAt(0)->widget());
            ASSERT_TRUE(area);
            // The Backups page's area alone has a name of its own.
            EXPECT_EQ(area->objectName(), page->objectName() == QLatin1String("PageBackups")
                                              ? QStringLiteral("ScrollAreaBackup")
                                              : QStringLiteral("ScrollArea") +
                                                    page->objectName().mid(4));
            EXPECT_EQ(area->frameShape(), QFrame::NoFrame);
            EXPECT_TRUE(area->widgetResizable());
            // The buttons stay inside the dialog, under the page.
            const QRect ok(d->ButtonOk->mapTo(d, QPoint()), d->ButtonOk->size());
            EXPECT_TRUE(d->rect().contains(ok));
            // The page's bottom edge ends at or above the top of OK.
            EXPECT_LE(page->mapTo(d, QPoint(0, page->height())).y(), ok.top());
            // A page taller than its room scrolls.
            if (area->widget()->minimumSizeHint().height() > area->viewport()->height())
                EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
        }
        d->ButtonCancel->click();
    });
}

// The detail groups go by their names and titles.
TEST_F(OptionsFrame, DetailGroupsHaveTheirNamesAndTitles)
{
    // Run on page 13, yet the group boxes of other pages are found too, because findChild searches
    // the whole dialog.
    Run(13, [&](TFormOptions *d) {
        const struct
        {
            const char *name, *title;
        } groups[] = {{"GroupProgramOptions", "Program Options"},
                      {"GroupCharSets", "Character Set Options"},
                      {"GroupPermissionsFile", "Template Permissions"}};
        for (const auto &g : groups) {
            auto *box = d->findChild<QGroupBox *>(QLatin1String(g.name));
            ASSERT_TRUE(box) << g.name;
            EXPECT_EQ(box->title(), QLatin1String(g.title));
        }
        d->ButtonCancel->click();
    });
}

// A list of fixed height keeps its group short: the next group follows
// right under the list's buttons, with no empty band.
TEST_F(OptionsFrame, FixedListsLeaveNoBandUnderThem)
{
    Run(5, [&](TFormOptions *d) {
        // 700 px high, so the fixed lists have room and any band would come from the layout.
        d->resize(d->width(), 700);
        const struct
        {
            int page;
            QWidget *list, *lastButton, *next;
        } pages[] = {{5, d->ListInterfaces, d->ButtonInterfaceMoveDown, d->GroupInterfaces},
                     {13, d->ListExternals, d->ButtonExternalMoveDown, d->GroupProgramOptions}};
        for (const auto &p : pages) {
            SCOPED_TRACE(p.page);
            d->SetPage(p.page);
            QCoreApplication::processEvents();
            // Both lists are fixed at 90 px.
            EXPECT_EQ(p.list->height(), 90);
            // below is the lower of the list's bottom edge and the last move button's bottom edge.
            const int below = std::max(p.list->mapTo(d, QPoint(0, p.list->height())).y(),
                                       p.lastButton->mapTo(d, QPoint(0, p.lastButton->height())).y());
            const int nextTop = p.next->mapTo(d, QPoint()).y();
            EXPECT_GE(nextTop, below);
            // The next group starts under both, with less than 50 px between.
            EXPECT_LT(nextTop - below, 50);
        }
        d->ButtonCancel->click();
    });
}

// The move buttons of the list pages are arrows with tool tips.
TEST_F(OptionsFrame, MoveButtonsAreIconsWithToolTips)
{
    Run(5, [&](TFormOptions *d) {
        const QList<QPushButton *> up = {d->ButtonInterfaceMoveUp, d->ButtonExternalMoveUp,
                                         d->ButtonCharSetMoveUp,   d->ButtonHighlightMoveUp,
                                         d->ButtonSyntaxMoveUp,    d->ButtonScriptMoveUp,
                                         d->ButtonTemplateMoveUp};
        const QList<QPushButton *> down = {d->ButtonInterfaceMoveDown, d->ButtonExternalMoveDown,
                                           d->ButtonCharSetMoveDown,   d->ButtonHighlightMoveDown,
                                           d->ButtonSyntaxMoveDown,    d->ButtonScriptMoveDown,
                                           d->ButtonTemplateMoveDown};
        // up[i] and down[i] are the pair on the same list page.
        for (int i = 0; i < up.size(); ++i)
            for (QPushButton *b : {up[i], down[i]}) {
                SCOPED_TRACE(b->objectName().toStdString());
                EXPECT_TRUE(b->text().isEmpty());
                EXPECT_FALSE(b->icon().isNull());
                EXPECT_EQ(b->toolTip(), b == up[i] ? QStringLiteral("Move Up")
                                                   : QStringLiteral("Move Down"));
            }
        // The arrow is drawn: the button's picture is not one flat colour.
        d->ButtonInterfaceMoveUp->resize(d->ButtonInterfaceMoveUp->sizeHint());
        const QImage shot = d->ButtonInterfaceMoveUp->grab().toImage();
        // A 10 x 10 square at the centre of the grabbed image.
        const QRect mid(shot.width() / 2 - 5, shot.height() / 2 - 5, 10, 10);
        QSet<QRgb> colours;
        for (int y = mid.top(); y <= mid.bottom(); ++y)
            for (int x = mid.left(); x <= mid.right(); ++x)
                colours.insert(shot.pixel(x, y));
        // More than two distinct pixel values, so a flat background with a single other colour
        // does not pass.
        EXPECT_GT(colours.size(), 2);
        d->ButtonCancel->click();
    });
}

} // namespace
