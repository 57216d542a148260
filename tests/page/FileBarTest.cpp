// The file bar above a page's editor, its popups, option bits and the run
// bar overlaid on the editor, driven through the page's own buttons with
// the recording main-window host.
#include "PageTestSupport.h"

#include "base/files/RPathUtils.h"
#include "base/text/RTextUtils.h"
#include "config/RTemplateEntry.h"
#include "editor/TFormFileBarList.h"
#include "syntax/RTheme.h"
#include "widgets/RDockHeader.h"
#include "widgets/RToolButton.h"

#include <QAction>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>

using namespace pagetest;

namespace {

// The file bar's Edit As button shows this name with the ampersand dropped, so "&Text" reads as
// "Text".
std::unique_ptr<RFileInterface> NamedInterface(bool text, int id, const char *name)
{
    auto fi = MakeInterface(text, id);
    fi->name = QLatin1String(name);
    return fi;
}

// A page over a file of the given name in the test's folder.
std::unique_ptr<Page> PageOnFile(const QTemporaryDir &dir, const QString &name, bool text, int id,
                                 const char *interfaceName = "&Text")
{
    // A real file on disk gives the page a path; the tests rely on its name and extension, such as
    // .1sc, .bt or .syntaxorvo.
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc\n");
    f.close();
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    doc->Open(path, false);
    return std::make_unique<Page>(std::move(doc), NamedInterface(text, id, interfaceName),
                                  CHARSET_ANSI);
}

// Top-level rows of the shared popup: title -> member texts (data value
// when the row carries one).
QMap<QString, QStringList> PopupGroups()
{
    // Keyed by group title, so a repeated title keeps only its last group. A child's UserRole
    // string, such as a full file path, is taken in place of its shown text when it has one.
    QMap<QString, QStringList> groups;
    QTreeWidget *tree = TFormFileBarList::Shared()->ListInspector;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *group = tree->topLevelItem(i);
        QStringList members;
        for (int j = 0; j < group->childCount(); ++j) {
            const QString value = group->child(j)->data(0, Qt::UserRole).toString();
            members << (value.isEmpty() ? group->child(j)->text(0) : value);
        }
        groups.insert(group->text(0), members);
    }
    return groups;
}

QTreeWidgetItem *PopupItem(const QString &text)
{
    QTreeWidget *tree = TFormFileBarList::Shared()->ListInspector;
    // Searches every level for an item whose text matches exactly; returns null when none does.
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void ClickPopupItem(QTreeWidgetItem *item)
{
    QTreeWidget *tree = TFormFileBarList::Shared()->ListInspector;
    // Scrolling first puts the item inside the viewport, so the click at the centre of its visual
    // rect lands on it.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

class FileBarTest : public ::testing::Test
{
protected:
    Environment env;
    QTemporaryDir dir;

    // File bars are switched on for both plain and script pages before each test builds its pages.
    void SetUp() override
    {
        env.config.FileBarEnabled = 1;
        env.config.FileBarEnabledScripts = 1;
    }
    // The popup is one shared widget for all pages, so hiding it stops a popup opened in one test
    // from staying visible in the next.
    void TearDown() override { TFormFileBarList::Shared()->hide(); }
};

} // namespace

// "/wrap" appears only on text pages with word wrap on. "/col" appears whenever column mode is on,
// on text and hex pages alike.
TEST_F(FileBarTest, EditAsTextNamesInterfaceAndTextOnlyOptions)
{
    struct Case
    {
        bool text;
        int wrap, column;
        const char *expected;
    } cases[] = {
        {true, 1, 1, "Edit As: Text /wrap /col"},
        {true, 0, 0, "Edit As: Text"},
        {false, 1, 1, "Edit As: Text /col"},
        {false, 1, 0, "Edit As: Text"},
    };
    for (const Case &c : cases) {
        Page p(edittest::MakeDoc("abc"), NamedInterface(c.text, 1, "&Text"), CHARSET_ANSI);
        p.page->SetWordWrap(c.wrap);
        p.page->columnMode = c.column;
        p.page->BuildFileBar();
        EXPECT_EQ(p.page->ScrollArea->ButtonEditAs->text(), QLatin1String(c.expected))
            << c.text << c.wrap << c.column;
        // The button is as wide as its text needs.
        const QFontMetrics fm(p.page->ScrollArea->FileBar->font());
        // The button width is the label's advance in the file bar's font plus 29 pixels, so it
        // grows with the option suffixes.
        EXPECT_EQ(p.page->ScrollArea->ButtonEditAs->width(),
                  fm.horizontalAdvance(QLatin1String(c.expected)) + 29);
    }
}

TEST_F(FileBarTest, TemplateChooserShowsSyntaxOrTemplateAndRunButtonOnlyWithAName)
{
    Page p("abc", true);
    RScrollAreaOrvo *a = p.page->ScrollArea;
    // In FileBarItems[0], bit 8 gives a Syntax chooser, bit 4 a Run Template chooser and bit 2 a
    // Run Script chooser, going by the labels checked below.
    env.config.FileBarItems[0] = 8;
    p.page->BuildFileBar();
    EXPECT_EQ(a->ButtonChooseTemplate->text(), QStringLiteral("Syntax"));
    EXPECT_TRUE(a->ButtonRunTemplate->isHidden());
    EXPECT_TRUE(a->ButtonChooseScript->isHidden());

    // With a template set, the Syntax label shows the base name without extension, the tooltip
    // shows the full path, and the run button appears.
    p.page->SetFileBarTemplate(QStringLiteral("/t/CSS.bt"), true);
    EXPECT_EQ(a->ButtonChooseTemplate->text(), QStringLiteral("Syntax: CSS"));
    EXPECT_EQ(a->ButtonChooseTemplate->toolTip(), QStringLiteral("/t/CSS.bt"));
    EXPECT_FALSE(a->ButtonRunTemplate->isHidden());

    env.config.FileBarItems[0] = 4 | 2;
    p.page->BuildFileBar();
    // The Run Template label shows the file name with its extension; the Run Script chooser shows
    // no name, and its run button stays hidden.
    EXPECT_EQ(a->ButtonChooseTemplate->text(), QStringLiteral("Run Template: CSS.bt"));
    EXPECT_EQ(a->ButtonChooseScript->text(), QStringLiteral("Run Script"));
    EXPECT_TRUE(a->ButtonRunScript->isHidden());
    // Buttons follow each other left to right.
    EXPECT_GT(a->ButtonChooseTemplate->x(), a->ButtonChooseScript->x());
    // Left to right the order is Edit As, Run Script, then the template chooser.
    EXPECT_GT(a->ButtonChooseScript->x(), a->ButtonEditAs->x() + a->ButtonEditAs->width());
}

TEST_F(FileBarTest, RepositoryAndRunOnFileOnlyOnScriptAndTemplatePages)
{
    // Bit 16 gives the repository button and bit 32 Run on File. Both masks carry them, yet the
    // text page shows neither and the script page shows both.
    env.config.FileBarItems[0] = 16 | 32;
    env.config.FileBarItems[2] = 16 | 32;
    Page text("abc", true);
    Page script("abc", true, CHARSET_ANSI, R_INTERFACE_SCRIPT_ID);
    EXPECT_TRUE(text.page->ScrollArea->ButtonRepository->isHidden());
    EXPECT_TRUE(text.page->ScrollArea->ButtonChooseFile->isHidden());
    EXPECT_FALSE(script.page->ScrollArea->ButtonRepository->isHidden());
    EXPECT_EQ(script.page->ScrollArea->ButtonChooseFile->text(), QStringLiteral("Run on File"));
    script.page->SetFileBarRunOnFile(QStringLiteral("/d/a&b.bin"), true, nullptr);
    EXPECT_EQ(script.page->ScrollArea->ButtonChooseFile->text(),
              QStringLiteral("Run on File: a&&b.bin"));
}

TEST_F(FileBarTest, FileBarHiddenByOptionAndMovesToSplitArea)
{
    Page p("abc", true);
    p.Show();
    EXPECT_TRUE(p.page->ScrollArea->FileBar->isVisible());
    EXPECT_FALSE(p.page->ScrollAreaTop->FileBar->isVisible());

    // Split view moves the file bar to the top scroll area, and a second toggle moves it back.
    p.page->ToggleSplitView();
    EXPECT_TRUE(p.page->ScrollAreaTop->FileBar->isVisible());
    EXPECT_FALSE(p.page->ScrollArea->FileBar->isVisible());
    p.page->ToggleSplitView();
    EXPECT_TRUE(p.page->ScrollArea->FileBar->isVisible());
    EXPECT_FALSE(p.page->ScrollAreaTop->FileBar->isVisible());

    // Hide works per page kind and every page applies it.
    QTest::mouseClick(p.page->ScrollArea->ButtonHide, Qt::LeftButton);
    // Hide clears only the setting for this page kind; the script pages' setting stays on, and the
    // host is asked to refresh all editors.
    EXPECT_EQ(env.config.FileBarEnabled, 0);
    EXPECT_EQ(env.config.FileBarEnabledScripts, 1);
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("RefreshEditorsInterface")));
    EXPECT_FALSE(p.page->ScrollArea->FileBar->isVisible());
}

TEST_F(FileBarTest, ContextMenuOffersBitsOfThePageKind)
{
    struct Case
    {
        bool text;
        int id;
        bool syntax, repository, runFile;
    } cases[] = {
        {true, 1, true, false, false},
        {false, 1, false, false, false},
        {true, R_INTERFACE_TEMPLATE_ID, true, true, true},
    };
    for (const Case &c : cases) {
        Page p("abc", c.text, CHARSET_ANSI, c.id);
        p.page->On_FileBar_customContextMenuRequested(QPoint(2, 2));
        ASSERT_TRUE(p.page->fileBarMenu);
        const QList<QAction *> items = p.page->fileBarMenu->actions();
        // The menu always has five actions. The first two show on every page, the syntax item only
        // on text pages, and the repository and run-on-file items only on the template page.
        ASSERT_EQ(items.size(), 5);
        EXPECT_EQ(items[0]->objectName(), QStringLiteral("ActionFileBarRunScript"));
        EXPECT_TRUE(items[0]->isVisible());
        EXPECT_TRUE(items[1]->isVisible());
        EXPECT_EQ(items[2]->isVisible(), c.syntax) << c.text << c.id;
        EXPECT_EQ(items[3]->isVisible(), c.repository) << c.text << c.id;
        EXPECT_EQ(items[4]->isVisible(), c.runFile) << c.text << c.id;
        p.page->fileBarMenu->hide();
    }
}

// The page takes the bar's right-click once, though both its own set-up
// and the binding of its views connect it.
TEST_F(FileBarTest, RightClickOnTheBarOpensItsMenuOnce)
{
    Page p("abc", true);
    p.page->On_FileBar_customContextMenuRequested(QPoint(2, 2));
    ASSERT_TRUE(p.page->fileBarMenu);
    p.page->fileBarMenu->hide();
    // Each scroll area's bar emits the signal once; the spy sees aboutToShow just once, so only
    // one connection opens the menu.
    for (RScrollAreaOrvo *area : {p.page->ScrollArea, p.page->ScrollAreaTop}) {
        QSignalSpy shown(p.page->fileBarMenu, &QMenu::aboutToShow);
        emit area->FileBar->customContextMenuRequested(QPoint(2, 2));
        EXPECT_EQ(shown.count(), 1);
        p.page->fileBarMenu->hide();
    }
}

TEST_F(FileBarTest, RunTemplateAndSyntaxExcludeEachOther)
{
    Page p("abc", true);
    env.config.FileBarItems[0] = 8 | 2;
    p.page->On_FileBar_customContextMenuRequested(QPoint(2, 2));
    const QList<QAction *> items = p.page->fileBarMenu->actions();
    p.page->fileBarMenu->hide();
    // With bit 8 set, the syntax item starts checked.
    EXPECT_TRUE(items[2]->isChecked());
    items[1]->trigger(); // Show Run Template on
    // Turning Run Template on clears the Syntax bit 8, keeping Run Script bit 2.
    EXPECT_EQ(env.config.FileBarItems[0], 4 | 2);
    EXPECT_EQ(p.page->ScrollArea->ButtonChooseTemplate->text(), QStringLiteral("Run Template"));
    // Triggering a checkable action flips its check state, so it is first unchecked for the next
    // trigger to turn Syntax on, which in turn clears bit 4.
    items[2]->setChecked(false);
    items[2]->trigger(); // Show Syntax on
    EXPECT_EQ(env.config.FileBarItems[0], 8 | 2);
    items[2]->trigger(); // and off
    EXPECT_EQ(env.config.FileBarItems[0], 2);
    // With neither bit 4 nor bit 8 set, the template chooser is hidden.
    EXPECT_TRUE(p.page->ScrollArea->ButtonChooseTemplate->isHidden());
    // The hex pages' mask is another setting.
    EXPECT_EQ(env.config.FileBarItems[1], 7);
}

TEST_F(FileBarTest, ScriptPopupLeavesOpenRecentScriptsOut)
{
    auto open = PageOnFile(dir, QStringLiteral("open.1sc"), true, R_INTERFACE_SCRIPT_ID);
    auto data = PageOnFile(dir, QStringLiteral("data.txt"), true, 1);
    const QString closed = dir.filePath(QStringLiteral("closed.1SC"));
    // The recent list holds a non-script, a closed script with an upper-case extension and the
    // open script; only the closed one may appear under Recent Scripts, and the open one appears
    // under Open Scripts.
    env.config.RecentFiles.Add(dir.filePath(QStringLiteral("other.bt")));
    env.config.RecentFiles.Add(closed);
    env.config.RecentFiles.Add(open->page->GetFileName());
    env.config.FileBarItems[0] = 2;
    data->Show();
    data->page->BuildFileBar();
    // Clicking a chooser opens the shared popup and makes its page the host's current page.
    QTest::mouseClick(data->page->ScrollArea->ButtonChooseScript, Qt::LeftButton);
    ASSERT_TRUE(TFormFileBarList::Shared()->isVisible());
    EXPECT_EQ(env.host.current, data->page.get()); // the page became current
    const auto groups = PopupGroups();
    EXPECT_EQ(groups.value(QStringLiteral("Recent Scripts")), QStringList{closed});
    EXPECT_EQ(groups.value(QStringLiteral("Open Scripts")),
              QStringList{open->page->GetFileName()});
}

TEST_F(FileBarTest, RunOnFilePopupOfTemplateAndScriptPages)
{
    auto t1 = PageOnFile(dir, QStringLiteral("a.bt"), true, R_INTERFACE_TEMPLATE_ID);
    auto t2 = PageOnFile(dir, QStringLiteral("b.bt"), true, R_INTERFACE_TEMPLATE_ID);
    auto script = PageOnFile(dir, QStringLiteral("s.1sc"), true, R_INTERFACE_SCRIPT_ID);
    auto data = PageOnFile(dir, QStringLiteral("d.bin"), false, 1);
    env.config.FileBarItems[2] = 32;

    // For a template page the entries list other open pages but not other templates, with no
    // "(none)" entry.
    QStringList entries = TFormEdit::FileBarFileEntries(t1->page.get(), nullptr);
    EXPECT_FALSE(entries.contains(t2->page->GetFileName()));
    EXPECT_TRUE(entries.contains(data->page->GetFileName()));
    EXPECT_FALSE(entries.contains(QStringLiteral("(none)")));

    entries = TFormEdit::FileBarFileEntries(script->page.get(), nullptr);
    ASSERT_GE(entries.size(), 2);
    // For a script page the list ends with "(none)" followed by "!>".
    EXPECT_EQ(entries.at(entries.size() - 2), QStringLiteral("(none)"));
    EXPECT_EQ(entries.last(), QStringLiteral("!>"));

    // Choosing "(none)" clears the target and still runs the script.
    script->Show();
    script->page->SetFileBarRunOnFile(data->page->GetFileName(), true, nullptr);
    QTest::mouseClick(script->page->ScrollArea->ButtonChooseFile, Qt::LeftButton);
    // The pages come sorted, "(none)" after them all.
    const QStringList shown = PopupGroups().value(QStringLiteral("Run on File"));
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.last(), QStringLiteral("(none)"));
    QStringList pages = shown.mid(0, shown.size() - 1);
    // Sorting a copy by file name and comparing it to the shown order checks that the popup lists
    // pages sorted by file name.
    std::sort(pages.begin(), pages.end(), [](const QString &a, const QString &b) {
        return ExtractFileName(a) < ExtractFileName(b);
    });
    EXPECT_EQ(pages, shown.mid(0, shown.size() - 1));
    QTreeWidgetItem *none = PopupItem(QStringLiteral("(none)"));
    ASSERT_TRUE(none);
    env.host.calls.clear();
    ClickPopupItem(none);
    EXPECT_TRUE(script->page->runOnFileName.isEmpty());
    // Choosing "(none)" empties the target, drops the file name from the button label and still
    // records a script run.
    EXPECT_EQ(script->page->ScrollArea->ButtonChooseFile->text(), QStringLiteral("Run on File"));
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("RunScript 1")));
}

TEST_F(FileBarTest, RunOnFileOfAnOpenPageLinksTheSource)
{
    auto t = PageOnFile(dir, QStringLiteral("a.bt"), true, R_INTERFACE_TEMPLATE_ID);
    auto data = PageOnFile(dir, QStringLiteral("d.bin"), false, 1);
    // Choosing an open page as the run target records the template on that page, keeps both the
    // target's name and its page pointer on the template page, and records a template run.
    TFormEdit::SelectFileBarItem(t->page.get(), TFormFileBarList::RunOnFile,
                                 data->page->GetFileName());
    EXPECT_EQ(data->page->templateName, t->page->GetFileName());
    EXPECT_EQ(t->page->runOnFileName, data->page->GetFileName());
    EXPECT_EQ(t->page->runOnFilePage, data->page.get());
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("RunTemplate 1")));
}

TEST_F(FileBarTest, ChosenTemplatesAndSyntaxesReachTheWindow)
{
    Page p("abc", true);
    // The test keeps ownership of the entry: the list is cleared before the entry is deleted.
    auto *entry = new RTemplateEntry;
    entry->name = QStringLiteral("ZIP");
    entry->fileName = dir.filePath(QStringLiteral("ZIP.bt"));
    env.config.Templates.Append(entry);

    struct Case
    {
        int kind;
        QString text;
        QString call;
    } cases[] = {
        {TFormFileBarList::Templates, QStringLiteral("ZIP"),
         QStringLiteral("SetPageTemplate ") + entry->fileName},
        {TFormFileBarList::Templates, QStringLiteral("/x/missing.bt"),
         QStringLiteral("SetPageTemplate /x/missing.bt")},
        {TFormFileBarList::Syntax, QStringLiteral("*syntax:Python"),
         QStringLiteral("SetCurrentFileSyntax Python")},
        {TFormFileBarList::Syntax, QStringLiteral("*syntax:(none - plain)"),
         QStringLiteral("SetCurrentFileSyntax ")},
        {TFormFileBarList::Scripts, QStringLiteral("/x/missing.1sc"),
         QStringLiteral("SetPageScript /x/missing.1sc")},
        {TFormFileBarList::Navigation, QStringLiteral("Nav:3"),
         QStringLiteral("JumpToNavigationItem Nav:3")},
    };
    for (const Case &c : cases) {
        env.host.calls.clear();
        TFormEdit::SelectFileBarItem(p.page.get(), c.kind, c.text);
        EXPECT_TRUE(env.host.calls.contains(c.call)) << c.text.toStdString();
    }
    // A template choice runs it on the page.
    EXPECT_EQ(p.page->templateName, QStringLiteral("/x/missing.bt"));

    // Choosing "(none)" clears the page's template.
    TFormEdit::SelectFileBarItem(p.page.get(), TFormFileBarList::Templates,
                                 QStringLiteral("(none)"));
    EXPECT_TRUE(p.page->templateName.isEmpty());
    env.config.Templates.Clear();
    delete entry;
}

TEST_F(FileBarTest, EditAsPopupSwitchesTheInterface)
{
    // The default interfaces are installed so the popup lists them; the item text is the first
    // interface's name with its ampersands stripped.
    env.config.SetDefaultInterfaces(env.config.FileInterfaces);
    Page p("abc", false);
    p.Show();
    QTest::mouseClick(p.page->ScrollArea->ButtonEditAs, Qt::LeftButton);
    ASSERT_TRUE(TFormFileBarList::Shared()->isVisible());
    auto *first = env.config.FileInterfaces.At<RFileInterface>(0);
    const QString name = StripAmpersands(first->name);
    QTreeWidgetItem *item = PopupItem(name);
    ASSERT_TRUE(item);
    ClickPopupItem(item);
    EXPECT_EQ(p.page->GetInterface(), first);
    EXPECT_TRUE(p.page->ScrollArea->ButtonEditAs->text().endsWith(name));
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("RefreshFileInterface")));
    // Puts the page back on its own interface after the switch to one held by the config.
    p.page->SetInterface(p.fi.get(), false);
}

TEST_F(FileBarTest, OverlaidDebugButtonsFollowTheRunState)
{
    // Without a file bar the overlaid bar starts 4 pixels below the page's top.
    env.config.FileBarEnabledScripts = 0;
    Page p("abc", true, CHARSET_ANSI, R_INTERFACE_SCRIPT_ID);
    p.Show();
    TFormEdit *page = p.page.get();
    // While a paused run is going on, every debug button but index 1 is shown, and the Run button
    // is hidden.
    env.host.runThreadRunning = true;
    env.host.runPaused = true;
    page->LayoutFileBar();
    ASSERT_EQ(page->floatingDebugButtons.size(), 6u);
    auto shown = [&] {
        QList<int> list;
        for (int i = 0; i < 6; ++i)
            if (!page->floatingDebugButtons[size_t(i)]->isHidden())
                list << i;
        return list;
    };
    EXPECT_EQ(shown(), (QList<int>{0, 2, 3, 4, 5}));
    EXPECT_TRUE(page->ButtonFloatingRun->isHidden());
    // Right to left: Step Out, Step Into, Step Over, Stop, Continue.
    QScrollBar *bar = page->ScrollArea->ScrollBarRight;
    // The buttons are laid out right to left, each ending where the next one to its right starts;
    // the rightmost ends at the page width less the right scroll bar, when that is shown.
    int right = page->width() - (bar->isHidden() ? 0 : bar->width());
    for (int i : {5, 4, 3, 2, 0}) {
        RToolButton *b = page->floatingDebugButtons[size_t(i)];
        EXPECT_EQ(b->x() + b->width(), right) << i;
        EXPECT_EQ(b->y(), 4);
        right = b->x();
    }

    // The grab shows the bar's background at the buttons, not the ruler.
    const QImage shot = page->grab().toImage();
    RToolButton *stop = page->floatingDebugButtons[2];
    const QColor background = ColorToQColor(RTheme::Current().GetColorValue(13));
    // The top and bottom pixel rows of the Stop button must have the theme colour read above, not
    // the ruler's.
    EXPECT_EQ(shot.pixelColor(stop->x() + 1, 4).rgb(), background.rgb());
    EXPECT_EQ(shot.pixelColor(stop->x() + 1, stop->y() + stop->height() - 1).rgb(),
              background.rgb());

    // Running but not paused, only Stop (index 2) shows while the debugger is off; with it on,
    // button 1 is added to Stop's left.
    env.host.runPaused = false;
    env.host.debuggerEnabled = false;
    page->LayoutFileBar();
    EXPECT_EQ(shown(), QList<int>{2});
    env.host.debuggerEnabled = true;
    page->LayoutFileBar();
    EXPECT_EQ(shown(), (QList<int>{1, 2}));
    EXPECT_LT(page->floatingDebugButtons[1]->x(), page->floatingDebugButtons[2]->x());

    // After the run the run and repository buttons come back.
    env.host.runThreadRunning = false;
    page->LayoutFileBar();
    // Once the run ends, no debug button shows; Run and Repository return in that order, and the
    // minimap spacer is one button height plus 4 pixels tall.
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(page->ButtonFloatingRun->isHidden());
    EXPECT_FALSE(page->ButtonFloatingRepository->isHidden());
    EXPECT_LT(page->ButtonFloatingRun->x(), page->ButtonFloatingRepository->x());
    EXPECT_EQ(page->ButtonFloatingRun->toolTip(), QStringLiteral("Run Script"));
    EXPECT_EQ(page->ScrollArea->SpacerMiniMapTop->height(),
              page->ButtonFloatingRun->height() + 4);

    // A shown file bar moves the overlaid bar below it.
    env.config.FileBarEnabledScripts = 1;
    page->BuildFileBar();
    // With the file bar shown, the overlaid buttons sit 4 pixels below it instead of 4 pixels
    // below the page's top.
    EXPECT_EQ(page->ButtonFloatingRun->y(), 4 + page->ScrollArea->FileBar->height());

    // The buttons keep to the corner when the page is resized.
    page->resize(page->width() + 50, page->height());
    // After the page widens by 50 pixels, the Repository button still ends at the right edge less
    // the visible scroll bar.
    EXPECT_EQ(page->ButtonFloatingRepository->x() + page->ButtonFloatingRepository->width(),
              page->width() - (bar->isHidden() ? 0 : bar->width()));
}

TEST_F(FileBarTest, OverlaidIconOptionsComeFromItsMenu)
{
    Page p("abc", true, CHARSET_ANSI, R_INTERFACE_TEMPLATE_ID);
    TFormEdit *page = p.page.get();
    page->LayoutFileBar();
    // On a template page, the Run button's tooltip reads "Run Template on File".
    EXPECT_EQ(page->ButtonFloatingRun->toolTip(), QStringLiteral("Run Template on File"));
    page->On_FileBarFloating_customContextMenuRequested(QPoint());
    ASSERT_TRUE(page->floatingBarMenu);
    const QList<QAction *> items = page->floatingBarMenu->actions();
    page->floatingBarMenu->hide();
    // The menu has three actions. The first turns off the Run button, clears FileBarShowRun and
    // asks the host to refresh all file bars; the second hides the repository button.
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[0]->isChecked());
    items[0]->trigger();
    EXPECT_EQ(env.config.FileBarShowRun, 0);
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("RefreshFileBars")));
    EXPECT_TRUE(page->ButtonFloatingRun->isHidden());
    items[1]->trigger();
    EXPECT_TRUE(page->ButtonFloatingRepository->isHidden());
    // With both overlaid buttons hidden, the minimap spacer is held to a maximum height of 1.
    EXPECT_EQ(page->ScrollArea->SpacerMiniMapTop->maximumHeight(), 1);
}

TEST_F(FileBarTest, SyntaxDefinitionPagesGetTheRefreshButton)
{
    auto def = PageOnFile(dir, QStringLiteral("lang.syntaxorvo"), true, 1);
    auto upper = PageOnFile(dir, QStringLiteral("lang.SYNTAXORVO"), true, 1);
    // Only the lower-case .syntaxorvo extension counts; the upper-case file gets no refresh button
    // at all.
    EXPECT_TRUE(def->page->IsSyntaxDefinitionFile());
    EXPECT_FALSE(upper->page->IsSyntaxDefinitionFile());
    EXPECT_FALSE(upper->page->ButtonFloatingRunSyntax);
    def->Show();
    RToolButton *b = def->page->ButtonFloatingRunSyntax;
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->isHidden());
    EXPECT_EQ(b->toolTip(), QStringLiteral("Refresh Syntax"));
    // Clicking the button asks the host to reload the syntax from this page's file path.
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("RefreshSyntaxFromFile ") +
                                        def->page->GetFileName()));
}

TEST_F(FileBarTest, ViewNumberOnlyWhenSeveralPagesShowTheDocument)
{
    Page p("abc", true);
    const QString name = p.page->GetFileName();
    EXPECT_EQ(p.page->GetFileNameWithViewNumber(), name);
    // A second page is attached to the same document as an added view; it must be removed again
    // before it is destroyed.
    TFormEdit second;
    second.SetFile(p.doc.get());
    p.doc->AddView(&second);
    // With two views, each name gets a ":n" suffix numbered in the order the views were added;
    // with one view there is no suffix.
    EXPECT_EQ(p.page->GetFileNameWithViewNumber(), name + QStringLiteral(":1"));
    EXPECT_EQ(second.GetFileNameWithViewNumber(), name + QStringLiteral(":2"));
    p.doc->RemoveView(&second);
}
