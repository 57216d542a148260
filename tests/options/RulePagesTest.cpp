// The Highlights, Syntax and Repository pages as the user drives them:
// rules made from a find text, the colour choices, syntax files added and
// edited, the switch for all syntaxes, the repository settings and terms.
#include "FileDialogAnswers.h"
#include "OptionsTestSupport.h"

#include "RecordingRepositoryAccess.h"
#include "base/files/RFolders.h"
#include "config/RFileInterface.h"
#include "config/records/RHighlight.h"
#include "config/records/RSyntax.h"
#include "mainwindow/RMainWindowServices.h"
#include "repository/RUpdateServices.h"
#include "repository/ui/TFormRepository.h"
#include "syntax/RTheme.h"
#include "widgets/RColorPicker.h"
#include "widgets/RStatusLabel.h"

#include <QDir>
#include <QFile>
#include <QTreeWidget>
#include <quazip/JlCompress.h>

namespace {

using optest::OptionsTest;

// Fixture for the rule pages. Each test starts from the default highlight rules, with scripted
// file dialogs and a recording repository access installed. The inherited `config`, `dir`, `w`,
// `boxes`, `boxAnswers`, `Run` and `Open` come from OptionsTest.
class RulePages : public OptionsTest
{
protected:
    // Scripted answers for the file dialogs. SetUp makes every dialog answer with an empty string;
    // tests call Pick or Cancel before a Run that browses. Its `shown` list keeps every dialog
    // that was opened.
    orvotest::FileDialogAnswers fileDialogs;
    // Each file dialog shown: kind|title|folder|filters.
    QStringList DialogCalls() const
    {
        QStringList calls;
        // The first arg fills %1 with the kind as an integer, for example 1 for the syntax pick
        // that returned two files and 0 for the DLL browse. The three-string arg then fills %2, %3
        // and %4 in order.
        for (const orvotest::ShownFileDialog &shown : fileDialogs.shown)
            calls << QStringLiteral("%1|%2|%3|%4")
                         .arg(int(shown.kind))
                         .arg(shown.title, shown.directory, shown.nameFilters);
        return calls;
    }
    // Put in place by SetUp as the repository access and removed by TearDown. Tests set
    // `termsAgreed` to choose the terms answer and read `calls` to see what was asked.
    RecordingRepositoryAccess repository;

    // The base SetUp runs first, so `config` exists before the highlights are touched. Copying an
    // empty list over the highlights clears them before the defaults are set, so every test sees
    // the same default rules.
    void SetUp() override
    {
        OptionsTest::SetUp();
        fileDialogs.Always(QString());
        RRepositoryAccess::Install(&repository);
        RConfig::CopyHighlights(config.Highlights, RList());
        config.SetDefaultHighlights(config.Highlights);
    }

    // Clicks a check box or radio button on its indicator, where a user would.
    static void Tick(QAbstractButton *box)
    {
        // A plain mouseClick lands in the middle of the widget. Six pixels in from the left edge,
        // at half height, hits the indicator drawn at the box's left instead.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    void TearDown() override
    {
        // The installed pointer refers to this fixture's own member, so it is removed before the
        // base teardown and before the member is destroyed.
        RRepositoryAccess::Install(nullptr);
        OptionsTest::TearDown();
    }

    // Creates any missing parent folders first, so names such as "one/lang.syntaxorvo" work. A
    // failed open is only reported through EXPECT_TRUE, and the path is returned anyway. The QFile
    // closes as it goes out of scope, so the bytes are on disk before the caller uses the path.
    QString WriteFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Linear search of the stored highlights by name; the first match wins, and the result is
    // nullptr when no rule has that name. Callers ASSERT on the result before using it.
    RHighlight *StoredHighlight(const QString &name)
    {
        for (int i = 0; i < config.Highlights.Count; ++i)
            if (config.Highlights.At<RHighlight>(i)->name == name)
                return config.Highlights.At<RHighlight>(i);
        return nullptr;
    }

    // Appends a syntax row with an id of 2000 plus the current row count: the first row gets 2000
    // and the second 2001, so rows in one list differ. The row is handed to Append and is not
    // deleted here.
    static void AddSyntaxRow(RList &list, const QString &name, const QString &file)
    {
        auto *row = new RSyntax;
        row->MenuText = name;
        row->Id = 2000 + list.Count;
        row->SyntaxFile = file;
        list.Append(row);
    }
};

// ---- Highlights

TEST_F(RulePages, RulesFromFindTextsAreNamedAfterTheirPlainCharacters)
{
    // The colour pair the current theme supplies. A rule made from a find text stores it as its
    // custom colour even though custom colour stays off.
    const RColor themePair = RTheme::Current().GetColorPair2(323, 324);
    struct Case
    {
        QString text;
        int flags;
        QString name;
    };
    // The expected names show which characters survive. For "ab(cd)[ef]\gh", the bracketed parts
    // and the backslash with its following g drop out, leaving a, b and h. Spaces drop out, and
    // non-ASCII letters such as é stay. The flags carry match case in bit 0 and whole word in bit
    // 1, so 3 sets both.
    const Case cases[] = {
        {QStringLiteral("ab(cd)[ef]\\gh"), 1, QStringLiteral("Highlight_abh")},
        // The same text again: the proposal is taken.
        {QStringLiteral("ab(cd)[ef]\\gh"), 2, QStringLiteral("Highlight_abh1")},
        // Nothing kept: the generated name stays.
        {QStringLiteral("(.*)[+]?"), 3, QStringLiteral("Highlight1")},
        {QStringLiteral("caf\u00e9 42"), 0, QStringLiteral("Highlight_caf\u00e942")},
    };
    // The cases run in order against the same config. The second case depends on the first having
    // stored "Highlight_abh", which is why it gets the suffix 1.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The callback is run with the dialog once it opens. It captures the loop's `c` by
        // reference, so it is cleared after each show.
        drive = [&](TFormOptions *d) {
            // The new rule is shown, with the expression caption.
            EXPECT_EQ(d->ListHighlights->currentItem()->text(), c.name);
            EXPECT_EQ(d->EditHighlightName->text(), c.name);
            EXPECT_EQ(d->LabelHighlightRanges->text(), QStringLiteral("Expression:"));
            EXPECT_EQ(d->EditHighlightRanges->text(), c.text);
            EXPECT_TRUE(d->RadioHighlightDefault->isChecked());
            d->ButtonOk->click();
        };
        // Opens straight on page 14, the Highlights page, with the find text and flags, as a find
        // panel would.
        w->ShowOptions(14, QString(), c.text, c.flags);
        drive = nullptr;
        const RHighlight *h = StoredHighlight(c.name);
        ASSERT_NE(h, nullptr);
        // Method 2 is the one whose caption reads "Expression:" (see the next test). Scope 0
        // differs from the 1 that the New button gives.
        EXPECT_EQ(h->method, 2);
        EXPECT_EQ(h->scope, 0);
        EXPECT_EQ(h->GetFirstText(), c.text);
        EXPECT_EQ(h->matchCase, c.flags & 1);
        EXPECT_EQ(h->wholeWord, (c.flags >> 1) & 1);
        EXPECT_EQ(h->useCustomColor, 0);
        EXPECT_EQ(h->customColor, themePair);
    }
    // Checked once after the loop: none of the four cases showed a message box.
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(RulePages, AddingFromTextNeedsTheHighlightsPage)
{
    const int before = config.Highlights.Count;
    Run(13, [&](TFormOptions *d) {
        // Called while page 13 is current: the call adds nothing to the working list, the shown
        // list or, after OK, the stored list.
        d->AddHighlightFromText(QStringLiteral("abc"), 0);
        EXPECT_EQ(d->WorkHighlights.Count, before);
        EXPECT_EQ(d->ListHighlights->count(), before);
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.Highlights.Count, before);
}

TEST_F(RulePages, TheExpressionCaptionFollowsTheStoredMethod)
{
    Run(14, [](TFormOptions *d) {
        ASSERT_EQ(d->ListHighlights->currentRow(), 0);
        EXPECT_EQ(d->LabelHighlightRanges->text(), QStringLiteral("Ranges:"));
        EXPECT_FALSE(d->CheckHighlightMatchCase->isEnabled());
        // Changing the method box alone stores nothing. The caption and the enabled state of the
        // check boxes only change once the rule is saved by leaving its row and reloaded by coming
        // back.
        d->ComboHighlightMethod->setCurrentIndex(2);
        // No handler on the box: the caption waits for the rule's store.
        EXPECT_EQ(d->LabelHighlightRanges->text(), QStringLiteral("Ranges:"));
        EXPECT_FALSE(d->CheckHighlightWholeWord->isEnabled());
        // Moving to row 1 stores row 0 with method 2. Returning to row 0 loads it again, and only
        // then does the caption become "Expression:" with both check boxes enabled.
        d->ListHighlights->setCurrentRow(1);
        EXPECT_EQ(d->LabelHighlightRanges->text(), QStringLiteral("Ranges:"));
        d->ListHighlights->setCurrentRow(0);
        EXPECT_EQ(d->LabelHighlightRanges->text(), QStringLiteral("Expression:"));
        EXPECT_TRUE(d->CheckHighlightMatchCase->isEnabled());
        EXPECT_TRUE(d->CheckHighlightWholeWord->isEnabled());
        Tick(d->CheckHighlightMatchCase);
        d->ButtonOk->click();
    });
    const RHighlight *h = config.Highlights.At<RHighlight>(0);
    EXPECT_EQ(h->method, 2);
    EXPECT_EQ(h->matchCase, 1);
}

TEST_F(RulePages, CustomColourRadioEnablesThePickersAndStoresThePair)
{
    Run(14, [](TFormOptions *d) {
        // New names its rule "Highlight1" here because the defaults hold no rule of that name. The
        // rule starts on the default colour, with all four colour widgets disabled.
        d->ButtonHighlightNew->click();
        const QString name = d->EditHighlightName->text();
        EXPECT_EQ(name, QStringLiteral("Highlight1"));
        EXPECT_TRUE(d->RadioHighlightDefault->isChecked());
        for (QWidget *w : std::initializer_list<QWidget *>{
                 d->ColorHighlightCustomFore, d->ColorHighlightCustomBack,
                 d->LabelHighlightColorFore, d->LabelHighlightColorBack})
            EXPECT_FALSE(w->isEnabled());
        Tick(d->RadioHighlightCustom);
        EXPECT_FALSE(d->RadioHighlightDefault->isChecked());
        EXPECT_TRUE(d->ColorHighlightCustomFore->isEnabled());
        EXPECT_TRUE(d->LabelHighlightColorBack->isEnabled());
        // The new rule's foreground, as painted.
        const QImage shot = d->ColorHighlightCustomFore->grab().toImage();
        const QColor mid = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        EXPECT_EQ(mid, QColor(125, 190, 255));
        d->ColorHighlightCustomBack->SetColor(0x00FF00, true, 1, false);
        Tick(d->RadioHighlightDefault);
        EXPECT_FALSE(d->RadioHighlightCustom->isChecked());
        EXPECT_FALSE(d->ColorHighlightCustomFore->isEnabled());
        Tick(d->RadioHighlightCustom);
        d->ButtonOk->click();
    });
    const RHighlight *h = StoredHighlight(QStringLiteral("Highlight1"));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->useCustomColor, 1);
    // The stored foreground keeps red in the low byte: 0xFFBE7D reads as red 0x7D = 125, green
    // 0xBE = 190 and blue 0xFF = 255, matching the painted pixel. The background is the green set
    // above, which survived the switch to default and back.
    EXPECT_EQ(h->customColor, RColor(0xFFBE7D, 0x00FF00));
    EXPECT_EQ(h->scope, 1);
    EXPECT_EQ(h->method, 0);
}

TEST_F(RulePages, NoCurrentRuleLeavesBothColourChoicesOffAndThePickersAsTheyWere)
{
    Run(14, [](TFormOptions *d) {
        d->ListHighlights->setCurrentRow(0);
        // Deletes from the current row until one rule is left. That rule is then given custom
        // colours and deleted as well, so the checks below cover a list with no current rule.
        while (d->ListHighlights->count() > 1)
            d->ButtonHighlightDelete->click();
        d->ListHighlights->setCurrentRow(0);
        Tick(d->RadioHighlightCustom);
        d->ColorHighlightCustomFore->SetColor(0x00FF00, true, 1, false);
        d->ColorHighlightCustomBack->SetColor(0x0000FF, true, 1, false);
        d->ButtonHighlightDelete->click();
        ASSERT_EQ(d->ListHighlights->count(), 0);
        EXPECT_FALSE(d->RadioHighlightDefault->isChecked());
        EXPECT_FALSE(d->RadioHighlightCustom->isChecked());
        // With no rule, the pickers keep the colours last set and are only disabled. Neither radio
        // button is left ticked.
        EXPECT_EQ(d->ColorHighlightCustomFore->colour, 0x00FF00);
        EXPECT_EQ(d->ColorHighlightCustomBack->colour, 0x0000FF);
        EXPECT_FALSE(d->ColorHighlightCustomFore->isEnabled());
        d->ButtonCancel->click();
    });
}

TEST_F(RulePages, DeletedRuleLeavesEveryEditAsOnOk)
{
    // Both rule ids are added to the first Edit As record, so the test can see which reference OK
    // removes.
    RFileInterface *fi = config.FileInterfaces.At<RFileInterface>(0);
    const int32_t gone = config.Highlights.At<RHighlight>(0)->id;
    const int32_t kept = config.Highlights.At<RHighlight>(1)->id;
    fi->AddHighlight(gone);
    fi->AddHighlight(kept);
    Run(14, [](TFormOptions *d) {
        d->ListHighlights->setCurrentRow(0);
        d->ButtonHighlightDelete->click();
        d->ButtonOk->click();
    });
    // OK copied the Edit As records back: look again.
    fi = config.FileInterfaces.At<RFileInterface>(0);
    EXPECT_EQ(fi->IndexOfHighlight(gone), -1);
    EXPECT_GE(fi->IndexOfHighlight(kept), 0);
}

TEST_F(RulePages, DefaultColourEditGoesToItsThemeRow)
{
    Run(14, [](TFormOptions *d) {
        // The button switches the dialog to page 6 and selects the theme row that holds the colour
        // used by default highlights.
        d->ButtonHighlightDefaultColor->click();
        EXPECT_EQ(d->CurrentPage, 6);
        ASSERT_NE(d->TreeColors->currentItem(), nullptr);
        EXPECT_EQ(d->TreeColors->currentItem()->text(0), QStringLiteral("Highlighting (Text)"));
    });
}

// ---- Syntax

TEST_F(RulePages, DisablingAllSyntaxesDisablesTheListButNotItself)
{
    // One syntax row is added, so the list and its buttons have something to act on.
    AddSyntaxRow(config.Syntaxes, QStringLiteral("C"), QStringLiteral("c.syntaxorvo"));
    config.SyntaxHighlightingEnabled = 1;
    Run(15, [](TFormOptions *d) {
        const QList<QWidget *> parts = {d->ListSyntax,           d->ButtonSyntaxNew,
                                        d->ButtonSyntaxDelete,   d->ButtonSyntaxMoveUp,
                                        d->ButtonSyntaxMoveDown, d->GroupSyntaxOptions};
        for (QWidget *w : parts)
            EXPECT_TRUE(w->isEnabled());
        // Ticking turns off every other part of the page, but the box itself stays enabled so it
        // can be unticked. The third tick leaves it ticked for OK to store 0.
        Tick(d->CheckSyntaxDisable);
        for (QWidget *w : parts)
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(d->CheckSyntaxDisable->isEnabled());
        Tick(d->CheckSyntaxDisable);
        for (QWidget *w : parts)
            EXPECT_TRUE(w->isEnabled());
        Tick(d->CheckSyntaxDisable);
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.SyntaxHighlightingEnabled, 0);
    // Loaded back as it was stored; the page's reset turns it on again.
    Run(15, [](TFormOptions *d) {
        EXPECT_TRUE(d->CheckSyntaxDisable->isChecked());
        EXPECT_FALSE(d->ListSyntax->isEnabled());
        // ResetPage(15) unticks the switch and enables the list again, and OK then stores 1.
        d->ResetPage(15);
        EXPECT_FALSE(d->CheckSyntaxDisable->isChecked());
        EXPECT_TRUE(d->ListSyntax->isEnabled());
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.SyntaxHighlightingEnabled, 1);
}

// The switch reaches pages already open, both ways: an open C page goes
// plain and comes back, and a page opened while it was off takes its syntax.
TEST_F(RulePages, DisablingAllSyntaxesReachesOpenPages)
{
    config.SetDefaultSyntaxes(config.Syntaxes);
    config.SyntaxHighlightingEnabled = 1;
    TFormEdit *early = Open(MakeFile(QStringLiteral("early.c"), "int main() { return 0; }\n"));
    ASSERT_TRUE(early);
    ASSERT_TRUE(early->HasSyntax());
    const int cId = early->syntaxId;
    // Status field 6 shows the syntax name of the current page: "C/C++" or "Plain".
    auto statusSyntax = [&] { return w->StatusField(6)->text(); };
    ASSERT_EQ(statusSyntax(), QStringLiteral("C/C++"));
    // Ticks only when the box differs from the wanted state, so calling it twice with the same
    // value does not flip it back.
    auto setDisabled = [&](bool off) {
        Run(15, [off](TFormOptions *d) {
            if (d->CheckSyntaxDisable->isChecked() != off)
                Tick(d->CheckSyntaxDisable);
            d->ButtonOk->click();
        });
    };

    setDisabled(true);
    EXPECT_FALSE(early->HasSyntax());
    EXPECT_EQ(statusSyntax(), QStringLiteral("Plain"));
    // Opened while the switch is off, this page gets no syntax. The checks below show it still
    // receives the C syntax, with the same id, once the switch is turned on.
    TFormEdit *late = Open(MakeFile(QStringLiteral("late.c"), "int f(void);\n"));
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->HasSyntax());

    setDisabled(false);
    EXPECT_TRUE(early->HasSyntax());
    EXPECT_EQ(early->syntaxId, cId);
    EXPECT_TRUE(late->HasSyntax()) << "opened while off";
    EXPECT_EQ(late->syntaxId, cId);
    EXPECT_EQ(statusSyntax(), QStringLiteral("C/C++"));
}

TEST_F(RulePages, AddedSyntaxFilesBringTheirHeaderAndBlockOkOnOneName)
{
    config.LastSyntaxDirectory = dir.path();
    // The first file starts with header comment lines giving the masks, ID regex and Edit As.
    // These fill the new row, and the file's base name gives both the menu text and the injection
    // name.
    const QString a = WriteFile(QStringLiteral("one/lang.syntaxorvo"), "; File Mask: *.lng;*.lang\n"
                                                                       "; ID Regex: ^#!lang\n"
                                                                       "; Edit As: Text\n"
                                                                       "\n(comment) @comment\n");
    // Binary content: no header, only name and path.
    const QString b = WriteFile(QStringLiteral("two/lang.syntaxorvo"), QByteArray("\0\1\2;", 4));
    // One multi-file pick returns both paths, so a single New click adds two rows. That is why
    // DialogCalls holds exactly one entry.
    fileDialogs.Pick({a, b});
    const int32_t idBefore = config.NextSyntaxId;
    Run(15, [&](TFormOptions *d) {
        d->ButtonSyntaxNew->click();
        ASSERT_EQ(d->WorkSyntaxes.Count, 2);
        const RSyntax *first = d->WorkSyntaxes.At<RSyntax>(0);
        const RSyntax *second = d->WorkSyntaxes.At<RSyntax>(1);
        EXPECT_EQ(first->SyntaxFile, a);
        EXPECT_EQ(first->MenuText, QStringLiteral("lang"));
        EXPECT_EQ(first->InjectionName, QStringLiteral("lang"));
        EXPECT_EQ(first->Masks, QStringLiteral("*.lng;*.lang"));
        EXPECT_EQ(first->IdRegex, QStringLiteral("^#!lang"));
        EXPECT_EQ(first->EditAs, QStringLiteral("Text"));
        EXPECT_EQ(second->SyntaxFile, b);
        EXPECT_TRUE(second->Masks.isEmpty());
        EXPECT_TRUE(second->EditAs.isEmpty());
        EXPECT_NE(first->Id, second->Id);
        EXPECT_EQ(d->EditSyntaxName->text(), QStringLiteral("lang"));
        // This first OK is refused because of the clashing names: an error box is shown, and the
        // dialog stays open on the Syntax page.
        d->ButtonOk->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->CurrentPage, 15);
        // Renaming one lets the dialog apply.
        Type(d->EditSyntaxName, QStringLiteral("lang2"));
        d->ButtonOk->click();
        EXPECT_FALSE(d->isVisible());
    });
    ASSERT_EQ(DialogCalls().size(), 1);
    // Kind 1 is the multi-file dialog. It starts in LastSyntaxDirectory, set above to the test
    // folder.
    EXPECT_EQ(DialogCalls()[0], QStringLiteral("1|Select Syntax|%1|Syntax Files (*.syntaxorvo);;"
                                             "All Files (*)")
                                  .arg(dir.path()));
    EXPECT_EQ(boxes,
              QStringList{QStringLiteral("Error: Two syntax exists with the same name 'lang'.")});
    ASSERT_EQ(config.Syntaxes.Count, 2);
    // Applying advanced the next syntax id, and the remembered folder became the folder of the
    // first picked file, "one".
    EXPECT_NE(config.NextSyntaxId, idBefore);
    EXPECT_EQ(config.LastSyntaxDirectory, QFileInfo(a).absolutePath());
}

// A syntax file named through the syntax folder follows a new folder set on
// the Directories page: OK alone makes the syntax load again, and the open
// page that uses it takes it up.
TEST_F(RulePages, ANewSyntaxFolderReloadsTheSyntaxesInUse)
{
    WriteFile(QStringLiteral("one/mine.syntaxorvo"), "#section highlights\n");
    WriteFile(QStringLiteral("two/mine.syntaxorvo"), "#section highlights\n");
    // The trailing slash matters: the path placeholder below is joined to this folder, and the
    // check after OK compares against a path ending in '/'.
    config.SyntaxDirectory = dir.filePath(QStringLiteral("one")) + QLatin1Char('/');
    auto *syntax = new RSyntax;
    syntax->MenuText = QStringLiteral("Mine");
    const int32_t id = config.MakeSyntaxId();
    syntax->Id = id;
    // Named through the syntax-folder placeholder, so changing the folder alone changes which file
    // this row points to.
    syntax->SyntaxFile = QStringLiteral("($SYNTAX_DIR)/mine.syntaxorvo");
    config.Syntaxes.Append(syntax);
    TFormEdit *page = Open(WriteFile(QStringLiteral("f.txt"), "text"));
    ASSERT_TRUE(page);
    page->syntaxId = id;
    // Cleared by hand, so the 1 seen after OK can only come from the folder change.
    syntax->NeedsLoad = 0;
    // Page 10 is the Directories page, where the syntax folder is edited.
    Run(10, [&](TFormOptions *d) {
        Type(d->EditSyntaxDir, dir.filePath(QStringLiteral("two")) + QLatin1Char('/'));
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.GetSyntaxDirectory(true), dir.filePath(QStringLiteral("two")) + QLatin1Char('/'));
    // The stored list may be a fresh copy: the row is found by its id.
    RSyntax *now = config.FindSyntax(id);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->NeedsLoad, 1);
    // The open page now points at the stored row, so it takes up the reloaded syntax.
    EXPECT_EQ(page->syntax, now);
}

TEST_F(RulePages, TheEditAsBoxListsTheWorkingEditAsRecords)
{
    AddSyntaxRow(config.Syntaxes, QStringLiteral("C"), QStringLiteral("c.syntaxorvo"));
    config.Syntaxes.At<RSyntax>(0)->EditAs = QStringLiteral("No Such Edit As");
    boxAnswers = {0};
    Run(15, [&](TFormOptions *d) {
        // The box has one entry for each Edit As record. A stored name that matches none is still
        // shown as text.
        EXPECT_EQ(d->ComboSyntaxEditAs->count(), config.FileInterfaces.Count);
        EXPECT_EQ(d->ComboSyntaxEditAs->currentText(), QStringLiteral("No Such Edit As"));
        d->SetPage(5);
        // Adding an Edit As record on page 5 is visible on page 15 right away, as the last entry,
        // because the box is filled from the working records.
        d->ButtonInterfaceNew->click();
        const QString added = d->EditInterfaceName->text();
        d->SetPage(15);
        EXPECT_EQ(d->ComboSyntaxEditAs->findText(added), d->WorkInterfaces.Count - 1);
        // A text naming no Edit As stays as typed.
        EXPECT_EQ(d->ComboSyntaxEditAs->currentText(), QStringLiteral("No Such Edit As"));
        d->ComboSyntaxEditAs->setCurrentText(added);
        d->ButtonOk->click();
    });
    // The name stored is the one the New button gave the new Edit As record.
    EXPECT_EQ(config.Syntaxes.At<RSyntax>(0)->EditAs, QStringLiteral("Interface"));
}

TEST_F(RulePages, BrowseFillsTheEditAndRemembersTheFolder)
{
    const QString lib = WriteFile(QStringLiteral("libs/libtree-sitter-c.so"), "x");
    config.LastDirectory = dir.path();
    Run(15, [&](TFormOptions *d) {
        // Without a row nothing is asked.
        EXPECT_EQ(d->CurrentSyntax, nullptr);
        // The slot is called directly because there is no current row. It returns without opening
        // a dialog.
        d->on_ButtonBrowseSyntaxDLL_clicked();
        EXPECT_TRUE(DialogCalls().isEmpty());
    });
    AddSyntaxRow(config.Syntaxes, QStringLiteral("C"),
                 dir.filePath(QStringLiteral("syn/c.syntaxorvo")));
    // The syntax file's folder must exist, because a later browse starts from it.
    QDir().mkpath(dir.filePath(QStringLiteral("syn")));
    fileDialogs.Pick(lib);
    Run(15, [&](TFormOptions *d) {
        // A real mouse click, so the picked path reaches the edit box the way a user's choice
        // would.
        QTest::mouseClick(d->ButtonBrowseSyntaxDLL, Qt::LeftButton);
        EXPECT_EQ(d->EditSyntaxDLL->text(), lib);
        d->ButtonOk->click();
    });
    ASSERT_EQ(DialogCalls().size(), 1);
    EXPECT_EQ(
        DialogCalls()[0],
        QStringLiteral("0|Select DLL File|%1|DLL Files (*.so);;All Files (*)").arg(dir.path()));
    EXPECT_EQ(config.Syntaxes.At<RSyntax>(0)->LibraryFile, lib);
    // Kind 0 is the single-file dialog. It started in LastDirectory, and after OK LastDirectory
    // became the folder of the chosen library, "libs".
    EXPECT_EQ(config.LastDirectory, QFileInfo(lib).absolutePath());
    // The next browse starts in the folder of the text already there.
    config.LastDirectory = QDir::tempPath();
    fileDialogs.Cancel();
    Run(15, [&](TFormOptions *d) { d->ButtonBrowseSyntaxHighlight->click(); });
    ASSERT_EQ(DialogCalls().size(), 2);
    EXPECT_TRUE(DialogCalls()[1].startsWith(
        QStringLiteral("0|Select Highlight File|%1|Highlight Files (*.syntaxorvo)")
            .arg(dir.filePath(QStringLiteral("syn")))));
}

TEST_F(RulePages, EditAsksThenOpensAnExistingSyntaxFileOnly)
{
    const QString missing = dir.filePath(QStringLiteral("gone.syntaxorvo"));
    const QString present = WriteFile(QStringLiteral("here.syntaxorvo"), "; Edit As: Text\n");
    AddSyntaxRow(config.Syntaxes, QStringLiteral("Gone"), missing);
    AddSyntaxRow(config.Syntaxes, QStringLiteral("Here"), present);
    const QString question = QStringLiteral(
        "This operation will close the Options dialog and save any changes.\nAre you sure you "
        "want to continue?");
    // Answers are taken in order. 1 refuses the first question; 0 accepts the second; the next 0
    // answers the not-found error; the last 0 accepts the question for the existing file.
    boxAnswers = {1, 0, 0, 0};
    Run(15, [&](TFormOptions *d) {
        d->ButtonSyntaxHighlightEdit->click(); // cancelled
        EXPECT_TRUE(d->isVisible());
        d->ButtonSyntaxHighlightEdit->click(); // missing
        EXPECT_TRUE(d->isVisible());
        // Accepting for a missing file shows the error and leaves the dialog open with nothing
        // queued to open.
        EXPECT_TRUE(d->PendingOpenFile.isEmpty());
        d->ListSyntax->setCurrentRow(1);
        d->ButtonSyntaxHighlightEdit->click();
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(boxes, (QStringList{question, question,
                                  QStringLiteral("Error: The file '") + missing +
                                      QStringLiteral("' could not be found."),
                                  question}));
    ASSERT_NE(gCurrentEditor, nullptr);
    // Canonical paths are compared so that symbolic links in the temporary folder do not cause a
    // mismatch.
    EXPECT_EQ(QFileInfo(gCurrentEditor->GetFileName()).canonicalFilePath(),
              QFileInfo(present).canonicalFilePath());
}

TEST_F(RulePages, EditRestoresAMissingBuiltInSyntaxFileFromTheArchive)
{
    const QString data = GetProgramDataDir(true);
    const QString zip = data + QStringLiteral("tree-sitter.zip");
    // Skips rather than overwrite or later delete an archive the program data folder already
    // holds.
    if (QFileInfo::exists(zip))
        GTEST_SKIP() << "an archive already lies beside the test program";
    QDir().mkpath(data);
    const QString file = WriteFile(QStringLiteral("built.syntaxorvo"), "(number) @number\n");
    // The archive holds the file, and the file is then deleted, so Edit can only succeed by
    // restoring it from the archive.
    ASSERT_TRUE(JlCompress::compressFiles(zip, {file}));
    QFile::remove(file);
    AddSyntaxRow(config.Syntaxes, QStringLiteral("Built"), file);
    // No closing question is asked, so no answers are queued and `boxes` must stay empty.
    config.AskCloseForEdit = 0;
    Run(15, [](TFormOptions *d) {
        d->ButtonSyntaxHighlightEdit->click();
        EXPECT_FALSE(d->isVisible());
    });
    // Removed before the checks, because a failing ASSERT below would return early and leave the
    // archive behind.
    QFile::remove(zip);
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(FileBytes(file), QByteArray("(number) @number\n"));
    ASSERT_NE(gCurrentEditor, nullptr);
    EXPECT_EQ(QFileInfo(gCurrentEditor->GetFileName()).canonicalFilePath(),
              QFileInfo(file).canonicalFilePath());
}

// ---- Repository

TEST_F(RulePages, RepositoryDaysAreCheckedEvenWithUpdatesOff)
{
    const QString message = QStringLiteral(
        "Error: Number of days between updates must be an integer between 1 and 365.");
    struct Case
    {
        const char *days;
        bool updatesOff;
        bool pass;
    };
    // Out-of-range or empty days fail even with updates off: 0, 366 and "" are tried that way, and
    // -5 with updates on. 1 and 365 are the inclusive bounds and pass.
    const Case cases[] = {{"0", true, false},   {"366", true, false}, {"", true, false},
                          {"-5", false, false}, {"1", true, true},    {"365", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.days);
        boxes.clear();
        // Reset before each case, so a failed case can be checked against exactly 3 days with
        // updates on.
        config.RepositoryCheckUpdates = 1;
        config.RepositoryCheckDays = 3;
        // Opens on page 0, so landing on page 19 after a refused OK shows the dialog moved to the
        // Repository page.
        Run(0, [&](TFormOptions *d) {
            if (c.updatesOff) {
                Tick(d->CheckRepositoryUpdates);
                EXPECT_FALSE(d->EditRepositoryDays->isEnabled());
            }
            d->EditRepositoryDays->setText(QString::fromLatin1(c.days));
            d->ButtonOk->click();
            EXPECT_EQ(d->isVisible(), !c.pass);
            if (!c.pass)
                EXPECT_EQ(d->CurrentPage, 19);
            // Focus goes to the days edit only when it is enabled; with updates off it stays
            // disabled.
            if (!c.pass && !c.updatesOff)
                EXPECT_EQ(d->focusWidget(), d->EditRepositoryDays);
        });
        if (c.pass) {
            EXPECT_TRUE(boxes.isEmpty());
            // A passing case stores the text as a number, for example "365" as 365, together with
            // the update switch as ticked.
            EXPECT_EQ(config.RepositoryCheckDays, QByteArray(c.days).toInt());
            EXPECT_EQ(config.RepositoryCheckUpdates, c.updatesOff ? 0 : 1);
        } else {
            EXPECT_EQ(boxes, QStringList{message});
            EXPECT_EQ(config.RepositoryCheckDays, 3);
            EXPECT_EQ(config.RepositoryCheckUpdates, 1);
        }
    }
}

TEST_F(RulePages, AgreeingToTheTermsTicksTheBoxAndStoresOnlyOnOk)
{
    RecordingRepositoryAccess *access = &repository;
    config.RepositoryTermsUseAgreed = 0;
    config.RepositoryTermsUploadAgreed = 0;
    Run(19, [&](TFormOptions *d) {
        access->termsAgreed = false;
        // Each link click asks the recorder. An answer of false leaves the box as it was, and true
        // ticks it, but nothing is stored until OK.
        emit d->LabelRepositoryTermsUse->linkActivated(QStringLiteral("terms"));
        EXPECT_FALSE(d->CheckRepositoryTermsUse->isChecked());
        access->termsAgreed = true;
        emit d->LabelRepositoryTermsUse->linkActivated(QStringLiteral("terms"));
        EXPECT_TRUE(d->CheckRepositoryTermsUse->isChecked());
        EXPECT_EQ(config.RepositoryTermsUseAgreed, 0);
        // Declining never unticks.
        access->termsAgreed = false;
        emit d->LabelRepositoryTermsUse->linkActivated(QStringLiteral("terms"));
        EXPECT_TRUE(d->CheckRepositoryTermsUse->isChecked());
        d->ButtonCancel->click();
    });
    EXPECT_EQ(config.RepositoryTermsUseAgreed, 0);
    // All three clicks were on the use label and were recorded with argument 0. Cancel dropped the
    // tick, so the stored value is still 0.
    EXPECT_EQ(access->calls, QStringList(3, QStringLiteral("AskRepositoryTerms 0")));
    access->calls.clear();
    access->termsAgreed = true;
    Run(19, [&](TFormOptions *d) {
        // The upload label records argument 1. The use box, ticked directly without a terms
        // question, is stored on OK just the same.
        emit d->LabelRepositoryTermsUpload->linkActivated(QStringLiteral("terms"));
        EXPECT_TRUE(d->CheckRepositoryTermsUpload->isChecked());
        // Ticked directly, without reading the terms.
        Tick(d->CheckRepositoryTermsUse);
        d->ButtonOk->click();
    });
    EXPECT_EQ(access->calls, QStringList{QStringLiteral("AskRepositoryTerms 1")});
    EXPECT_EQ(config.RepositoryTermsUploadAgreed, 1);
    EXPECT_EQ(config.RepositoryTermsUseAgreed, 1);
}

TEST_F(RulePages, CheckStatusClosesAndTheWindowShowsTheStatusTab)
{
    config.RepositoryAskToInstall = 1;
    config.AskCloseForRepositoryStatus = 1;
    // The 1 refuses the closing question, so no request is made and no repository window exists.
    boxAnswers = {1};
    Run(19, [](TFormOptions *d) {
        Tick(d->CheckRepositoryAskToInstall);
        d->ButtonRepositoryStatus->click(); // cancelled
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->RepositoryRequest, 0);
        d->ButtonCancel->click();
    });
    EXPECT_EQ(TFormRepository::Instance(), nullptr);
    // The 0 accepts: the dialog applies its changes, including the unticked ask-to-install box,
    // then closes and opens the repository window on tab 2.
    boxAnswers = {0};
    Run(19, [](TFormOptions *d) {
        Tick(d->CheckRepositoryAskToInstall);
        d->ButtonRepositoryStatus->click();
        EXPECT_FALSE(d->isVisible());
    });
    // Only the two closing questions were shown, one for each Run.
    EXPECT_EQ(boxes.size(), 2);
    // Applied with the closing, then the status tab (no entry).
    EXPECT_EQ(config.RepositoryAskToInstall, 0);
    TFormRepository *window = TFormRepository::Instance();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->TabsRepository->currentIndex(), 2);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Repository - Status"));
    window->hide();
    // A failed check keeps the dialog and asks for no window.
    config.AskCloseForRepositoryStatus = 0;
    Run(19, [](TFormOptions *d) {
        d->EditRepositoryDays->setText(QStringLiteral("0"));
        d->ButtonRepositoryStatus->click();
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->RepositoryRequest, 0);
    });
    EXPECT_FALSE(window->isVisible());
}

TEST_F(RulePages, RepositoryPageLoadsAndResets)
{
    config.RepositoryCheckUpdates = 0;
    config.RepositoryCheckDays = 12;
    config.RepositoryAskToInstall = 0;
    config.RepositoryTermsUseAgreed = 1;
    config.RepositoryTermsUploadAgreed = 1;
    Run(19, [](TFormOptions *d) {
        EXPECT_FALSE(d->CheckRepositoryUpdates->isChecked());
        EXPECT_FALSE(d->EditRepositoryDays->isEnabled());
        EXPECT_EQ(d->EditRepositoryDays->text(), QStringLiteral("12"));
        EXPECT_FALSE(d->CheckRepositoryAskToInstall->isChecked());
        EXPECT_TRUE(d->CheckRepositoryTermsUse->isChecked());
        EXPECT_TRUE(d->CheckRepositoryTermsUpload->isChecked());
        // Resetting page 19 sets the defaults seen after OK: updates on, 3 days, ask to install
        // on, and both terms unagreed.
        d->ResetPage(19);
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.RepositoryCheckUpdates, 1);
    EXPECT_EQ(config.RepositoryCheckDays, 3);
    EXPECT_EQ(config.RepositoryAskToInstall, 1);
    EXPECT_EQ(config.RepositoryTermsUseAgreed, 0);
    EXPECT_EQ(config.RepositoryTermsUploadAgreed, 0);
}

} // namespace
