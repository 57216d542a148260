// The editor, opening-files, fonts, backups, folders and file-dialog pages:
// the checks OK runs, what loads and stores, resets and restart questions.
#include "FileDialogAnswers.h"
#include "OptionsTestSupport.h"

#include "base/files/RFolders.h"
#include "config/RConfigFolders.h"
#include "config/RFileInterface.h"
#include "document/RSwapFile.h"
#include "mainwindow/RMainWindowServices.h"
#include "widgets/RFontFamilies.h"
#include "widgets/RSmallWidgets.h"
#include "widgets/TFormInput.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDialog>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>

namespace {

using optest::OptionsTest;

// Fixture for the editor-side pages; it adds one cleanup step to the shared options test base.
class EditorPages : public OptionsTest
{
protected:
    void TearDown() override
    {
        // ExecSubDialogHook is static and outlives a test, so a hook installed by one test would
        // keep answering sub-dialogs in every later test; it is cleared before the base teardown
        // runs.
        TFormOptions::ExecSubDialogHook = nullptr;
        OptionsTest::TearDown();
    }
};

// Each case types one bad (or edge) value, presses OK and expects the
// message on its page with the field focused, or the dialog to close.
TEST_F(EditorPages, ChecksStopOnTheirPageWithTheFieldFocused)
{
    // One check to trip: a trace name, a step that enters the value and returns the widget that
    // should end up focused, the expected message, and the page index the dialog should show
    // afterwards.
    struct Case
    {
        const char *name;
        std::function<QWidget *(TFormOptions *)> enter;
        const char *message; // null: passes
        int page;
    };
    // Builds an enter step from a field accessor: it types the text into that edit and returns the
    // same edit as the widget expected to hold focus. The accessor is a plain function pointer, so
    // only captureless lambdas can be passed.
    auto typed = [](QLineEdit *(*edit)(TFormOptions *), const char *text) {
        return [edit, text](TFormOptions *d) {
            Type(edit(d), QString::fromLatin1(text));
            return static_cast<QWidget *>(edit(d));
        };
    };
    // Used by four cases that test both sides of each bound: 3 and 17 must fail with hexMessage on
    // page 3, while 4 and 16 must pass and let OK close the dialog.
    auto hexDigits = [](TFormOptions *d) { return d->EditMinAddressDigitsHex; };
    const char *hexMessage = "Minimum Address Digits must be an integer between 4 and 16.";
    // Every case presses OK from page 0, yet the failing ones expect pages 1, 2, 3, 9 or 10. A
    // case passes only if OK moved to the page of the failed check.
    const Case cases[] = {
        {"hex digits 3", typed(hexDigits, "3"), hexMessage, 3},
        {"hex digits 17", typed(hexDigits, "17"), hexMessage, 3},
        {"hex digits 4", typed(hexDigits, "4"), nullptr, 0},
        {"hex digits 16", typed(hexDigits, "16"), nullptr, 0},
        {"text digits 0", typed([](TFormOptions *d) { return d->EditMinAddressDigitsText; }, "0"),
         "Minimum Address Digits must be an integer between 1 and 16.", 2},
        {"empty date format",
         typed([](TFormOptions *d) { return d->EditInsertDateFormat; }, ""),
         "Insert date format contained an invalid format.", 2},
        {"date format yyyy", typed([](TFormOptions *d) { return d->EditInsertDateFormat; }, "yyyy"),
         nullptr, 0},
        {"line length 10", typed([](TFormOptions *d) { return d->EditLineLength; }, "10"),
         "Maximum Line Length must be a number greater than 10.", 2},
        {"separator width 257",
         typed([](TFormOptions *d) { return d->EditSeparatorWidth; }, "257"),
         "Separator Width must be an integer between 0 and 256.", 3},
        {"wheel lines 0", typed([](TFormOptions *d) { return d->EditMouseWheelLines; }, "0"),
         "Mouse wheel scroll speed must be an integer greater than 0.", 1},
        {"recovery 0 while switched off",
         [](TFormOptions *d) {
             // Unchecks recovery so the seconds edit is disabled, then sets the text directly
             // because a disabled edit takes no typing. The expected message shows the value is
             // checked even while recovery is off.
             d->SetPage(9);
             if (d->CheckRecovery->isChecked())
                 d->CheckRecovery->click();
             EXPECT_FALSE(d->EditRecoverySeconds->isEnabled());
             d->EditRecoverySeconds->setText(QStringLiteral("0"));
             return d->EditRecoverySeconds;
         },
         "Save Recovery time must be an integer greater than 0.", 9},
        // Taken modulo 2^32 this would be 1.
        {"recovery 4294967297",
         typed([](TFormOptions *d) { return d->EditRecoverySeconds; }, "4294967297"),
         "Save Recovery time must be an integer greater than 0.", 9},
        {"size limit x", typed([](TFormOptions *d) { return d->EditSizeLimit; }, "x"),
         "Backup Size Limit contained an invalid integer.", 9},
        {"no extension change without a folder",
         [](TFormOptions *d) {
             // Backup off, the first extension radio and both fields empty: the message asks for a
             // folder, so the folder field is the one expected to take focus.
             d->CheckBackup->setChecked(false);
             d->RadioExtension1->setChecked(true);
             d->EditBackupDirectory->clear();
             d->EditBackupExtension->clear();
             return d->EditBackupDirectory;
         },
         "If no extension is selected, a backup directory is required.", 9},
        {"append without an extension",
         [](TFormOptions *d) {
             // With the second radio and both fields empty, the check names the extension instead,
             // so the extension edit is expected to take focus.
             d->RadioExtension2->setChecked(true);
             d->EditBackupDirectory->clear();
             d->EditBackupExtension->clear();
             return d->EditBackupExtension;
         },
         "A backup extension is required.", 9},
        {"empty swap folder", typed([](TFormOptions *d) { return d->EditSwapDirectory; }, ""),
         "A swap directory is required.", 10},
        {"empty temp folder", typed([](TFormOptions *d) { return d->EditTempDirectory; }, ""),
         "A temp directory is required.", 10},
    };
    // Each case opens a fresh dialog. Boxes are cleared so the size check counts only this case's
    // messages.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        bool focused = false, visible = false;
        int page = -1;
        Run(0, [&](TFormOptions *d) {
            QWidget *field = c.enter(d);
            // The enter step may have switched pages, so page 0 is restored before OK; the
            // expected page then has to come from OK itself.
            d->SetPage(0);
            d->ButtonOk->click();
            // A disabled field cannot take the focus.
            focused = d->focusWidget() == field || !field->isEnabled();
            // Read inside the callback, while the dialog still exists.
            page = d->CurrentPage;
            visible = d->isVisible();
        });
        // A failing case must show exactly one box, prefixed "Error: ", and the dialog must stay
        // open.
        if (c.message) {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes[0], QStringLiteral("Error: ") + QString::fromLatin1(c.message));
            EXPECT_EQ(page, c.page);
            EXPECT_TRUE(focused);
            EXPECT_TRUE(visible);
        } else {
            // A passing case shows no box and closes the dialog; any boxes that did appear are
            // joined into the failure text.
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('|')).toStdString();
            EXPECT_FALSE(visible);
        }
    }
}

// A stored pair of 0 and 1 loads as the Off radio, so WhitespaceLinefeeds decides the radio. OK
// then also writes 0 to the second flag, so each radio stores both flags, as in 0/0 here and 1/1
// for Different.
TEST_F(EditorPages, WhitespaceRadiosStoreBothFlags)
{
    config.WhitespaceLinefeeds = 0;
    config.WhitespaceLinefeedsDifferent = 1;
    bool offChecked = false;
    Run(2, [&](TFormOptions *d) {
        offChecked = d->RadioWhitespaceLinefeedsOff->isChecked();
        d->ButtonOk->click();
    });
    EXPECT_TRUE(offChecked);
    EXPECT_EQ(config.WhitespaceLinefeeds, 0);
    EXPECT_EQ(config.WhitespaceLinefeedsDifferent, 0);
    Run(2, [&](TFormOptions *d) {
        d->RadioWhitespaceLinefeedsDifferent->click();
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.WhitespaceLinefeeds, 1);
    EXPECT_EQ(config.WhitespaceLinefeedsDifferent, 1);
}

TEST_F(EditorPages, OpeningFilesEditAsChoice)
{
    // Three records are required so that index 1 names a record other than the first, whose id is
    // the reset's result.
    ASSERT_GE(config.FileInterfaces.Count, 3);
    const int32_t secondId = config.FileInterfaces.At<RFileInterface>(1)->id;
    const int32_t firstId = config.FileInterfaces.At<RFileInterface>(0)->id;
    // With auto on, the combo starts disabled. Choosing custom enables it, and going back to auto
    // disables it again but keeps index 1, so OK stores both auto and the second record's id.
    config.OpenInterfaceAuto = 1;
    Run(4, [&](TFormOptions *d) {
        EXPECT_FALSE(d->ComboOpeningFilesInterface->isEnabled());
        d->RadioOpenInterfaceCustom->click();
        EXPECT_TRUE(d->ComboOpeningFilesInterface->isEnabled());
        d->ComboOpeningFilesInterface->setCurrentIndex(1);
        // Auto again: disabled, the choice kept and stored.
        d->RadioOpenInterfaceAuto->click();
        EXPECT_FALSE(d->ComboOpeningFilesInterface->isEnabled());
        EXPECT_EQ(d->ComboOpeningFilesInterface->currentIndex(), 1);
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.OpenInterfaceAuto, 1);
    EXPECT_EQ(config.OpenInterfaceId, secondId);

    // The page's reset: auto on, the first record, combo disabled.
    config.OpenInterfaceAuto = 0;
    // Auto off loads with the combo enabled; ResetPage(4) must turn auto back on, disable the
    // combo and select index 0, and OK then stores the first record's id.
    Run(4, [&](TFormOptions *d) {
        EXPECT_TRUE(d->ComboOpeningFilesInterface->isEnabled());
        d->ResetPage(4);
        EXPECT_TRUE(d->RadioOpenInterfaceAuto->isChecked());
        EXPECT_FALSE(d->ComboOpeningFilesInterface->isEnabled());
        EXPECT_EQ(d->ComboOpeningFilesInterface->currentIndex(), 0);
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.OpenInterfaceId, firstId);

    // An id that names no record stores the first record's.
    config.OpenInterfaceId = 987654;
    Run(4, [&](TFormOptions *d) { d->ButtonOk->click(); });
    EXPECT_EQ(config.OpenInterfaceId, firstId);
}

TEST_F(EditorPages, FileDialogModeWithoutItemShowsNone)
{
    // Mode 3 loads in the import-file combo as index -1, so that combo has no item for 3, while
    // the save-template and open-file combos do have an index 3. After the reset, OK stores 0 for
    // DirectoryModes[2] and the open-file choice stores 3 in DirectoryModes[0].
    config.DirectoryModes[2] = 3;
    int shown = 0;
    Run(11, [&](TFormOptions *d) {
        shown = d->ComboDirImportFile->currentIndex();
        d->ResetPage(11);
        EXPECT_EQ(d->ComboDirSaveTemplate->currentIndex(), 3);
        d->ComboDirOpenFile->setCurrentIndex(3);
        d->ButtonOk->click();
    });
    EXPECT_EQ(shown, -1);
    EXPECT_EQ(config.DirectoryModes[0], 3);
    EXPECT_EQ(config.DirectoryModes[2], 0);
}

TEST_F(EditorPages, TabGroupStyleAsksOnlyAcrossSubWindowAndMainWindow)
{
    const QString question = QStringLiteral(
        "Changing the Floating Tab Group Style requires a restart of Orvo Editor. Would you like "
        "to restart now?");
    struct Case
    {
        int from, to;
        bool asks;
    };
    // Moving from 1 to 2 asks nothing, while 0 to 1 and 2 to 0 ask; the trace shows from*10+to,
    // for example 12. The new style is stored in every case, asked or not.
    for (const Case &c : {Case{1, 2, false}, Case{0, 1, true}, Case{2, 0, true}}) {
        SCOPED_TRACE(c.from * 10 + c.to);
        config.TabGroupStyle = c.from;
        boxes.clear();
        Run(4, [&](TFormOptions *d) {
            d->ComboTabGroupStyle->setCurrentIndex(c.to);
            d->ButtonOk->click();
        });
        EXPECT_EQ(boxes.contains(question), c.asks);
        EXPECT_EQ(config.TabGroupStyle, c.to);
    }
    // "&Restart Now" asks for the restart.
    config.TabGroupStyle = 0;
    // Answer 0, the first button, is taken as restart now, which records restart code 102.
    boxAnswers = {0};
    Run(4, [&](TFormOptions *d) {
        d->ComboTabGroupStyle->setCurrentIndex(2);
        d->ButtonOk->click();
    });
    EXPECT_EQ(restarts, QList<int>{102});
}

// The real dialog, driven as a user would: it opens on the setting's
// family (the installed face of the built-in monospace family), style and
// size, and a new size alone keeps the family and the upright style.
TEST_F(EditorPages, TheFontDialogKeepsTheFamilyWhenOnlyTheSizeChanges)
{
    // The setting names one family, but the dialog is expected to open on an installed face of the
    // built-in monospace family.
    config.FontDefaultHex = QFont(QStringLiteral("Droid Sans Mono"), 13);
    // Static, so the timer's lambda, which captures only the timer, can reach them; both are reset
    // because statics keep values between runs.
    static QFont shown;
    static bool driven = false;
    shown = QFont();
    driven = false;
    // Clicking the font button blocks inside the font dialog, so a heap timer polls every 20 ms
    // for it as the active modal widget. The timer stops and deletes itself once it is found.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll] {
        auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        poll->deleteLater();
        shown = dialog->currentFont();
        // Types 16 into each editable line edit that has a validator, taken here as the size
        // field, then presses OK in every button box that has one.
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>())
            if (!edit->isReadOnly() && edit->validator())
                Type(edit, QStringLiteral("16"));
        for (QDialogButtonBox *box : dialog->findChildren<QDialogButtonBox *>())
            if (QPushButton *ok = box->button(QDialogButtonBox::Ok))
                ok->click();
        driven = true;
    });
    poll->start(20);
    QString button;
    Run(7, [&](TFormOptions *d) {
        // The button text is read after the font dialog has closed and before OK stores the page.
        d->ButtonFontDefaultHex->click();
        button = d->ButtonFontDefaultHex->text();
        d->ButtonOk->click();
    });
    ASSERT_TRUE(driven);
    // What the dialog showed: the installed monospace face at 13 points, upright and of normal
    // weight.
    EXPECT_EQ(shown.family(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(shown.pointSize(), 13);
    EXPECT_EQ(shown.style(), QFont::StyleNormal) << shown.styleName().toStdString();
    EXPECT_EQ(shown.weight(), QFont::Normal);
    EXPECT_EQ(button, QStringLiteral("Droid Sans Mono 16"));
    // The stored family is still the one the setting named, now at 16 points, and it still
    // resolves to an upright, normal-weight fixed-pitch face.
    EXPECT_EQ(config.FontDefaultHex.family(), QStringLiteral("Droid Sans Mono"));
    EXPECT_EQ(config.FontDefaultHex.pointSize(), 16);
    EXPECT_TRUE(QFontInfo(config.FontDefaultHex).fixedPitch());
    EXPECT_FALSE(QFontInfo(config.FontDefaultHex).italic());
    EXPECT_EQ(QFontInfo(config.FontDefaultHex).weight(), QFont::Normal);
}

// A family this system lacks draws as the built-in monospace one.
TEST_F(EditorPages, AMissingMonospaceFamilyStaysMonospace)
{
    const QFont missing(QStringLiteral("No Such Mono Family"), 12);
    // With the monospace flag, an unknown family maps to the built-in monospace family. After
    // substitution, QFontInfo resolves the same name to that face. The last lookup shows an
    // installed family is found case-insensitively and returned with its installed spelling.
    EXPECT_EQ(InstalledFamily(missing.family(), true), QStringLiteral("DejaVu Sans Mono"));
    SubstituteMissingMonospace(missing);
    EXPECT_TRUE(QFontInfo(missing).fixedPitch());
    EXPECT_EQ(QFontInfo(missing).family(), QStringLiteral("DejaVu Sans Mono"));
    // An installed family is its own.
    EXPECT_EQ(InstalledFamily(QStringLiteral("dejavu sans"), true), QStringLiteral("DejaVu Sans"));
}

TEST_F(EditorPages, FontsCancelSpacingAndOldFonts)
{
    // The font dialog is cancelled as a user would, its title noted.
    int fontCalls = 0;
    QString fontTitle;
    // A stack timer, every 10 ms, rejects any modal font dialog, counting how often one appeared
    // and keeping its title.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *dialog = qobject_cast<QFontDialog *>(QApplication::activeModalWidget())) {
            ++fontCalls;
            fontTitle = dialog->windowTitle();
            dialog->reject();
        }
    });
    answer.start(10);
    const QFont hexBefore = config.FontDefaultHex;
    const QFont appBefore = config.FontApplication;
    const QFont workspaceBefore = config.FontWorkspace;
    // Static, so the captureless hook can read the text to enter, which changes between the two
    // clicks, and report whether the input refused it.
    static QString typed;
    static bool refused = false;
    // The hook rejects any sub-dialog that is not a TFormInput. For an input it presets Rejected,
    // types the text and clicks OK; the result is Accepted only if the input took the value, so an
    // unchanged Rejected means refused.
    TFormOptions::ExecSubDialogHook = [](QDialog *dialog) {
        auto *input = qobject_cast<TFormInput *>(dialog);
        if (!input)
            return int(QDialog::Rejected);
        dialog->setResult(QDialog::Rejected);
        input->EditValue->setText(typed);
        input->ButtonOk->click();
        refused = dialog->result() != QDialog::Accepted;
        return dialog->result();
    };
    // Spacing 5 is loaded; 0 is then accepted and shown, while 101 is refused and leaves the
    // button on "Line Spacing: 0".
    config.TextLineSpacing = 5;
    QString buttonBefore, buttonAfter, spacing0, spacingAfter101;
    Run(7, [&](TFormOptions *d) {
        buttonBefore = d->ButtonFontDefaultHex->text();
        d->ButtonFontDefaultHex->click();
        buttonAfter = d->ButtonFontDefaultHex->text();
        typed = QStringLiteral("0");
        d->ButtonLineSpacingText->click();
        spacing0 = d->ButtonLineSpacingText->text();
        typed = QStringLiteral("101");
        d->ButtonLineSpacingText->click();
        EXPECT_TRUE(refused);
        spacingAfter101 = d->ButtonLineSpacingText->text();
        // The old fonts: three slots and both spacings, nothing else.
        boxAnswers = {0};
        d->ButtonMisc->click();
        EXPECT_EQ(d->WorkFonts[1], GetDefaultEditorFont(true));
        EXPECT_EQ(d->WorkFonts[2], GetDefaultMonospaceFont(true));
        EXPECT_EQ(d->WorkFonts[6], GetDefaultOutputFont(true));
        EXPECT_EQ(d->WorkFonts[0], appBefore);
        EXPECT_EQ(d->WorkFonts[3], workspaceBefore);
        EXPECT_EQ(d->WorkTextLineSpacing, 2);
        EXPECT_EQ(d->WorkHexLineSpacing, 2);
        // Cancel: every font setting as it was.
        d->ButtonCancel->click();
    });
    // Exactly one font dialog appeared; its rejection left the button text unchanged.
    EXPECT_EQ(fontCalls, 1);
    EXPECT_EQ(fontTitle, QStringLiteral("Select Default Hex Editor Font"));
    EXPECT_EQ(buttonAfter, buttonBefore);
    EXPECT_EQ(spacing0, QStringLiteral("Line Spacing: 0"));
    EXPECT_EQ(spacingAfter101, QStringLiteral("Line Spacing: 0"));
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last(),
              QStringLiteral("This will reset all editor fonts to the fonts used in older "
                             "versions of Orvo Editor. Are you sure you want to reset?"));
    EXPECT_EQ(config.FontDefaultHex, hexBefore);
    EXPECT_EQ(config.TextLineSpacing, 5);
}

// Every OK tells again whether the application font is the start-up one,
// also when the font itself was not touched.
TEST_F(EditorPages, OkMarksWhetherTheApplicationFontIsTheStartUpOne)
{
    // The start-up font with flag 0 must store 1, and a font 3 points larger with flag 1 must
    // store 0, even though OK leaves the font itself as it was.
    const QFont startUp = GetStoredApplicationFont(false);
    QFont other = startUp;
    other.setPointSize(startUp.pointSize() + 3);
    const struct
    {
        QFont font;
        int32_t before, after;
    } cases[] = {{startUp, 0, 1}, {other, 1, 0}};
    // OK gives the application the font; later tests get theirs back.
    const QFont before = QApplication::font();
    for (const auto &c : cases) {
        config.FontApplication = c.font;
        config.FontApplicationIsDefault = c.before;
        Run(7, [&](TFormOptions *d) { d->ButtonOk->click(); });
        EXPECT_EQ(config.FontApplication, c.font);
        EXPECT_EQ(config.FontApplicationIsDefault, c.after);
    }
    // Puts back the application font that OK replaced.
    QApplication::setFont(before);
}

// The spacing question keeps its caption on two lines beside a short edit.
TEST_F(EditorPages, LineSpacingQuestionIsNotCramped)
{
    // Static, so the captureless hook can hand its measurements back to the test body.
    static int lines = 0;
    static int editWidth = 0;
    TFormOptions::ExecSubDialogHook = [](QDialog *dialog) {
        auto *input = qobject_cast<TFormInput *>(dialog);
        if (!input)
            return int(QDialog::Rejected);
        // The input is shown and events processed so the layout has real sizes. Lines are counted
        // as label height divided by line spacing, then the dialog is hidden and rejected, so
        // nothing is stored.
        input->show();
        QCoreApplication::processEvents();
        lines = input->LabelCaption->height() / input->LabelCaption->fontMetrics().lineSpacing();
        editWidth = input->EditValue->width();
        input->hide();
        return int(QDialog::Rejected);
    };
    Run(7, [&](TFormOptions *d) { d->ButtonLineSpacingHex->click(); });
    // The caption must take one or two lines, with an edit narrower than 160 pixels.
    EXPECT_GE(lines, 1);
    EXPECT_LE(lines, 2);
    EXPECT_LT(editWidth, 160);
}

TEST_F(EditorPages, BackupFieldsLoadAndStore)
{
    // A limit of 0 loads as an empty field and 2 loads as unchecked. OK then stores the limit 0
    // and Backup 0, so the 2 does not survive a round trip.
    config.BackupSizeLimit = 0;
    config.Backup = 2;
    QString limitText;
    bool backupChecked = true;
    Run(9, [&](TFormOptions *d) {
        limitText = d->EditSizeLimit->text();
        backupChecked = d->CheckBackup->isChecked();
        d->ButtonOk->click();
    });
    EXPECT_TRUE(limitText.isEmpty());
    EXPECT_FALSE(backupChecked);
    EXPECT_EQ(config.BackupSizeLimit, 0);
    EXPECT_EQ(config.Backup, 0);
}

TEST_F(EditorPages, ScriptFolderKeepsFollowingTheStandardOne)
{
    // An empty setting shows the standard scripts folder with a trailing slash, yet OK keeps the
    // stored value empty, so the setting keeps following that folder.
    config.ScriptDirectory.clear();
    QString shown;
    Run(10, [&](TFormOptions *d) {
        shown = d->EditScriptDir->text();
        d->ButtonOk->click();
    });
    EXPECT_EQ(shown, GetScriptsDir());
    EXPECT_TRUE(shown.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(config.ScriptDirectory.isEmpty());
}

TEST_F(EditorPages, ChangedSwapFolderWarnsOnceWhileASwapFileIsInUse)
{
    const QString warning = QStringLiteral(
        "Warning: Change to swap directory will not take effect until Orvo Editor is restarted.");
    RSwapFile *swap = RSwapFile::Get();
    // The swap file is opened in the temp folder only if none is open yet. opened records that, so
    // the test closes only a file it opened itself.
    config.SwapDirectory = dir.path();
    const bool opened = swap->SwapFileName().isEmpty();
    if (opened)
        swap->Open();
    ASSERT_FALSE(swap->SwapFileName().isEmpty());
    // Stored a/ and typed b/ differ while a swap file is open, so exactly one warning is expected.
    // A second OK with nothing changed must warn no more.
    config.SwapDirectory = dir.path() + QStringLiteral("/a/");
    Run(10, [&](TFormOptions *d) {
        Type(d->EditSwapDirectory, dir.path() + QStringLiteral("/b/"));
        d->ButtonOk->click();
    });
    EXPECT_EQ(boxes.count(warning), 1);
    boxes.clear();
    Run(10, [&](TFormOptions *d) { d->ButtonOk->click(); });
    EXPECT_TRUE(boxes.isEmpty());
    if (opened)
        swap->Close();
}

TEST_F(EditorPages, BrowseStartsInTheExpandedFolder)
{
    // The fake file dialog answers with an existing folder. The variable's expansion is created so
    // the dialog has a real folder to start in.
    const QString picked = dir.filePath(QStringLiteral("picked"));
    QDir().mkpath(picked);
    orvotest::FileDialogAnswers fileDialogs;
    fileDialogs.Pick(picked);
    QString expanded;
    ExpandPathVariables(QStringLiteral("($TEMPLATE_REPOS_DIR)"), expanded);
    QDir().mkpath(expanded);
    QString filled;
    Run(10, [&](TFormOptions *d) {
        // The field holds the unexpanded variable, yet the folder dialog must start at its
        // expanded absolute path. The picked folder comes back with a trailing slash.
        d->EditTemplateReposDir->setText(QStringLiteral("($TEMPLATE_REPOS_DIR)"));
        d->ButtonBrowseTemplateReposDir->click();
        filled = d->EditTemplateReposDir->text();
    });
    ASSERT_EQ(fileDialogs.shown.size(), 1);
    EXPECT_EQ(fileDialogs.shown[0].kind, orvotest::ShownFileDialog::Folder);
    EXPECT_EQ(fileDialogs.shown[0].directory, QDir(expanded).absolutePath());
    EXPECT_EQ(filled, picked + QLatin1Char('/'));
}

} // namespace
