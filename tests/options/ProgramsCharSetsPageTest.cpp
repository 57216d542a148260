// The Programs page (placeholders, program and folder choosers, reset) and
// the Character Sets page (details, custom copies from the chart, byte
// tables, renumbering on OK).
#include "FileDialogAnswers.h"
#include "OptionsTestSupport.h"
#include "TestUtil.h"

#include "base/files/RFolders.h"
#include "config/RFileInterface.h"
#include "config/records/RCharSetRecord.h"
#include "config/records/RExternalProgram.h"
#include "document/RCharSet.h"
#include "mainwindow/RMainWindowServices.h"
#include "tools/RCharSetViewer.h"
#include "tools/TFormInsertSymbol.h"

#include <QCheckBox>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

using optest::OptionsTest;

class ProgramsPage : public OptionsTest
{
protected:
    orvotest::FileDialogAnswers fileDialogs;

    // Starts the tool list over with a single program named Tool, so each test reads it back at
    // index 0.
    void SetProgram(const QString &command)
    {
        RConfig::CopyExternalTools(config.ExternalTools, RList());
        auto *p = new RExternalProgram;
        p->name = QStringLiteral("Tool");
        p->command = command;
        config.ExternalTools.Append(p);
    }
};

TEST_F(ProgramsPage, PlaceholdersGoInAtTheCursorAndAreStored)
{
    SetProgram(QStringLiteral("tool"));
    Run(13, [&](TFormOptions *d) {
        EXPECT_EQ(d->ButtonExternalInsert->menu(), d->ArgumentsMenu);
        d->EditExternalArguments->setText(QStringLiteral("-a -b"));
        // Position 3 is after "-a ", so two inserts of %f give "-a %f%f-b".
        d->EditExternalArguments->setCursorPosition(3);
        d->ActionArgumentFileName->trigger();
        d->ActionArgumentFileName->trigger();
        EXPECT_EQ(d->EditExternalArguments->text(), QStringLiteral("-a %f%f-b"));
        // A selection is replaced.
        d->EditExternalArguments->setSelection(0, 2);
        d->ActionArgumentSelectSize->trigger();
        EXPECT_EQ(d->EditExternalArguments->text(), QStringLiteral("%z %f%f-b"));
        // Focus goes back to the arguments edit; the check also passes when the dialog's window is
        // not active, where focus cannot be checked.
        EXPECT_TRUE(d->EditExternalArguments->hasFocus() || !d->isActiveWindow());
        d->CheckExternalVisible->setChecked(false);
        d->CheckExternalHexAddresses->setChecked(true);
        Type(d->EditExternalWorkingDir, QStringLiteral(" /tmp/x "));
        d->ButtonOk->click();
    });
    const RExternalProgram *p = config.ExternalTools.At<RExternalProgram>(0);
    EXPECT_EQ(p->arguments, QStringLiteral("%z %f%f-b"));
    EXPECT_EQ(p->visible, 0);
    EXPECT_EQ(p->hexAddresses, 1);
    // Leading and trailing spaces are kept, not trimmed.
    EXPECT_EQ(p->workingDir, QStringLiteral(" /tmp/x ")); // stored as typed
}

// Without a program the browse and insert buttons can be pressed and do
// nothing; the fields and their labels are greyed.
TEST_F(ProgramsPage, BrowseButtonsDoNothingWithoutAProgram)
{
    RConfig::CopyExternalTools(config.ExternalTools, RList());
    // Every dialog would be answered with a folder, so an empty shown list proves that no dialog
    // was opened.
    fileDialogs.Always(dir.path());
    Run(13, [&](TFormOptions *d) {
        EXPECT_EQ(d->CurrentProgram, nullptr);
        // With no program, the fields and their labels are disabled, while the three buttons stay
        // enabled.
        for (QWidget *off : std::initializer_list<QWidget *>{
                 d->EditExternalName, d->LabelExternalProgram, d->EditExternalProgram,
                 d->EditExternalArguments, d->LabelExternalWorkingDir, d->CheckExternalVisible})
            EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
        for (QWidget *on : std::initializer_list<QWidget *>{d->ButtonBrowseExternalProgram,
                                                           d->ButtonBrowseExternalWorkingDir,
                                                           d->ButtonExternalInsert})
            EXPECT_TRUE(on->isEnabled()) << on->objectName().toStdString();
        // Real mouse clicks on the enabled buttons; they must leave every field empty and open
        // nothing.
        QTest::mouseClick(d->ButtonBrowseExternalProgram, Qt::LeftButton);
        QTest::mouseClick(d->ButtonBrowseExternalWorkingDir, Qt::LeftButton);
        d->ActionArgumentFileName->trigger();
        EXPECT_TRUE(d->EditExternalProgram->text().isEmpty());
        EXPECT_TRUE(d->EditExternalWorkingDir->text().isEmpty());
        EXPECT_TRUE(d->EditExternalArguments->text().isEmpty());
        // A new program takes what the buttons give.
        d->ButtonExternalNew->click();
        EXPECT_TRUE(d->EditExternalProgram->isEnabled());
        EXPECT_TRUE(d->LabelExternalProgram->isEnabled());
        d->ActionArgumentFileName->trigger();
        EXPECT_EQ(d->EditExternalArguments->text(), QStringLiteral("%f"));
    });
    EXPECT_TRUE(fileDialogs.shown.isEmpty());
}

// Where the program chooser starts, and what the chosen file leaves behind.
TEST_F(ProgramsPage, ProgramChooserStartsInTheCommandsFolderOrTheLastOne)
{
    // The last folder ends in a separator, the form LastDirectory keeps; a chosen file sets it to
    // that file's folder, also with a separator.
    const QString last = dir.filePath(QStringLiteral("last")) + QLatin1Char('/');
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(last);
    QDir().mkpath(bin);
    ASSERT_TRUE(orvotest::WriteBytes(bin + QStringLiteral("/tool"), "#!/bin/sh\n"));
    QString progDir;
    // The command folder is worked out the same way the chooser does, so the third case can name
    // where it starts.
    ExpandPathVariables(QStringLiteral("($PROGDIR)/"), progDir);
    struct Case
    {
        QString command;
        QString start;
        QString answer; // empty: cancelled
        QString lastAfter;
    } cases[] = {
        {QString(), last, bin + QStringLiteral("/tool"), bin + QLatin1Char('/')},
        {QString(), last, QString(), last},
        {QStringLiteral("($PROGDIR)/helper"), progDir, QString(), last},
        // A bare name has no folder; the last one is used.
        {QStringLiteral("xdg-open"), last, QString(), last},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.command + QLatin1Char('|') + c.answer));
        SetProgram(c.command);
        // Reset for each case, because the first case moves LastDirectory to bin.
        config.LastDirectory = last;
        fileDialogs.Clear();
        fileDialogs.Pick(c.answer);
        QString shown;
        Run(13, [&](TFormOptions *d) {
            d->ButtonBrowseExternalProgram->click();
            shown = d->EditExternalProgram->text();
        });
        ASSERT_EQ(fileDialogs.shown.size(), 1);
        EXPECT_EQ(fileDialogs.shown[0].kind, orvotest::ShownFileDialog::Open);
        // QDir::absolutePath drops the trailing separator, so the start folder is compared without
        // it.
        EXPECT_EQ(fileDialogs.shown[0].directory, QDir(c.start).absolutePath());
        // Cancelling keeps the command as it was; picking a file puts its full path in the edit.
        EXPECT_EQ(shown, c.answer.isEmpty() ? c.command : c.answer);
        EXPECT_EQ(config.LastDirectory, c.lastAfter);
    }
}

TEST_F(ProgramsPage, WorkingFolderChooserAddsTheSeparator)
{
    SetProgram(QStringLiteral("tool"));
    fileDialogs.Pick(dir.path());
    QString shown;
    Run(13, [&](TFormOptions *d) {
        d->ButtonBrowseExternalWorkingDir->click();
        shown = d->EditExternalWorkingDir->text();
    });
    ASSERT_EQ(fileDialogs.shown.size(), 1);
    EXPECT_EQ(fileDialogs.shown[0].kind, orvotest::ShownFileDialog::Folder);
    // The chosen folder is shown with a separator added at its end.
    EXPECT_EQ(shown, dir.path() + QLatin1Char('/'));
}

TEST_F(ProgramsPage, ResetGivesTheBuiltInPrograms)
{
    // The defaults are the installed ones: PATH holds two of them.
    QTemporaryDir bin;
    // Two empty files with owner execute permission are the only programs on the replaced PATH, so
    // reset finds just these two.
    for (const char *name : {"xdg-open", "gedit"}) {
        QFile f(bin.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toLocal8Bit());
    SetProgram(QStringLiteral("tool"));
    // Index 0 accepts the reset question.
    boxAnswers = {0};
    Run(13, [&](TFormOptions *d) {
        d->ButtonReset->click();
        ASSERT_EQ(d->ListExternals->count(), 2);
        EXPECT_EQ(d->ListExternals->item(0)->text(),
                  QStringLiteral("Open With Default Application..."));
        EXPECT_EQ(d->ListExternals->item(1)->text(), QStringLiteral("Text Editor..."));
        EXPECT_EQ(d->ListExternals->currentRow(), 0);
        EXPECT_EQ(d->EditExternalName->text(), QStringLiteral("Open With Default Application..."));
        EXPECT_TRUE(d->CheckExternalVisible->isChecked());
        EXPECT_FALSE(d->CheckExternalHexAddresses->isChecked());
        d->ListExternals->setCurrentRow(1);
        EXPECT_EQ(d->EditExternalArguments->text(), QStringLiteral("%f"));
    });
    // Run has returned here even if an ASSERT in the step failed, since that returns only from the
    // lambda, so PATH is always put back.
    qputenv("PATH", path);
}

// ---- Character Sets

class CharSetsPage : public OptionsTest
{
protected:
    void TearDown() override
    {
        TFormOptions::ExecSubDialogHook = nullptr;
        OptionsTest::TearDown();
    }

    // Names are compared exactly, ampersands included; -1 when no working set has the name.
    static int RowOf(TFormOptions *d, const QString &name)
    {
        for (int i = 0; i < d->WorkCharSets.Count; ++i)
            if (d->WorkCharSets.At<RCharSetRecord>(i)->name == name)
                return i;
        return -1;
    }

    // Releases the left button over one cell of the page's chart.
    static void ClickCell(TFormOptions *d, int cell)
    {
        // The layout is brought up to date first so CellRect gives the cell's place even before
        // the chart has been painted.
        RCharSetViewer *v = d->CharSetViewer->Viewer;
        v->UpdateLayout();
        const QPoint at = v->CellRect(cell).center();
        // The hover is set to the point first, as a moving mouse would, and then only the release
        // is sent.
        v->UpdateHover(at);
        QTest::mouseRelease(v, Qt::LeftButton, {}, at);
    }

    RCharSetRecord *AddCustom(int32_t id, const QString &name)
    {
        // A custom copy of the set with id 1, given the id and name; it is appended to config so
        // the next Run shows it.
        RCharSetRecord *set = RCharSetRecord::Create();
        set->MakeCustom(config.FindCharSet(1), id);
        set->name = name;
        config.CharSets.Append(set);
        return set;
    }

    // What the chooser is asked and how it answers: a code point, reset, or
    // cancel (-2).
    static inline QString chooserTitle;
    static inline int chooserAnswer = -2;
    static inline int chooserShows = 0;
    void AnswerChooser(int answer)
    {
        chooserAnswer = answer;
        chooserShows = 0;
        chooserTitle.clear();
        TFormOptions::ExecSubDialogHook = [](QDialog *dialog) {
            auto *chooser = qobject_cast<TFormInsertSymbol *>(dialog);
            // Any other sub-dialog here is a failure, and chooser would be null below.
            EXPECT_NE(chooser, nullptr);
            ++chooserShows;
            chooserTitle = dialog->windowTitle();
            if (chooserAnswer == -2)
                return int(QDialog::Rejected);
            if (chooserAnswer == -1) {
                chooser->resetFlag = 1;
            } else {
                chooser->SetSelectedChar(chooserAnswer);
            }
            return int(QDialog::Accepted);
        };
    }
};

TEST_F(CharSetsPage, ChartOnAStandardSetAsksForACopyFirst)
{
    const QString question = QStringLiteral(
        "Would you like to make a copy of the current character set in order to customize it?");
    const int count = config.CharSets.Count;
    AnswerChooser(0x263A);
    // Index 1 declines the copy, so neither a set is added nor the chooser opened.
    boxAnswers = {1};
    Run(8, [&](TFormOptions *d) {
        d->ListCharSets->setCurrentRow(RowOf(d, QStringLiteral("&ASCII")));
        ClickCell(d, 0x41);
        EXPECT_EQ(d->WorkCharSets.Count, count);
        EXPECT_EQ(chooserShows, 0);

        // The answer queue is read when the box appears, so setting it inside the step answers the
        // next question.
        boxAnswers = {0};
        ClickCell(d, 0x41);
        ASSERT_EQ(d->WorkCharSets.Count, count + 1);
        RCharSetRecord *copy = d->CurrentCharSet;
        EXPECT_EQ(copy, d->WorkCharSets.At<RCharSetRecord>(count));
        // The copy is named after the standard set without its ampersand plus "Cust1" and is
        // appended as the last row.
        EXPECT_EQ(copy->name, QStringLiteral("ASCIICust1"));
        EXPECT_EQ(d->EditCharSetName->text(), QStringLiteral("ASCIICust1"));
        EXPECT_EQ(d->ListCharSets->currentItem()->text(), QStringLiteral("ASCIICust1"));
        EXPECT_EQ(copy->kind, int(RCharSetRecord::KindCustom));
        EXPECT_EQ(copy->encoding, QStringLiteral("Windows-1252"));
        EXPECT_EQ(chooserTitle, QStringLiteral("Change Symbol"));
        ASSERT_NE(copy->table, nullptr);
        // Only the clicked byte gets an entry; -1 marks a byte the table leaves as it is.
        EXPECT_EQ(copy->table[0x41], 0x263A);
        EXPECT_EQ(copy->table[0x42], -1);

        // A second byte, then both back: the table goes with the last one.
        AnswerChooser(0x2603);
        // The copy is already custom, so this click and the later ones ask no question; boxes ends
        // with only the two questions.
        ClickCell(d, 0x42);
        EXPECT_EQ(copy->table[0x42], 0x2603);
        AnswerChooser(-1);
        ClickCell(d, 0x41);
        ASSERT_NE(copy->table, nullptr);
        // With byte 0x42 still set, resetting 0x41 only marks it -1 and keeps the table.
        EXPECT_EQ(copy->table[0x41], -1);
        ClickCell(d, 0x42);
        // Resetting the last set byte drops the table altogether.
        EXPECT_EQ(copy->table, nullptr);

        // A cancelled chooser changes nothing.
        AnswerChooser(-2);
        ClickCell(d, 0x43);
        EXPECT_EQ(copy->table, nullptr);
        d->ButtonOk->click();
    });
    // Both questions came from the first two clicks on ASCII.
    EXPECT_EQ(boxes, (QStringList{question, question}));
    ASSERT_EQ(config.CharSets.Count, count + 1);
    EXPECT_EQ(config.CharSets.At<RCharSetRecord>(count)->name, QStringLiteral("ASCIICust1"));
}

TEST_F(CharSetsPage, MultiByteSetsAreRefused)
{
    const QString error = QStringLiteral("Error: Cannot currently customize this character set. "
                                         "Only simple characters may be customized.");
    AnswerChooser(0x41);
    // Each multi-byte set is refused with one error box before the chooser can appear.
    for (const char *name : {"UTF-&8", "&Unicode", "&Japanese (Shift_JIS)"}) {
        SCOPED_TRACE(name);
        boxes.clear();
        const int count = config.CharSets.Count;
        Run(8, [&](TFormOptions *d) {
            d->ListCharSets->setCurrentRow(RowOf(d, QString::fromUtf8(name)));
            ClickCell(d, 0x41);
            EXPECT_EQ(d->WorkCharSets.Count, count);
        });
        EXPECT_EQ(boxes, QStringList{error});
        EXPECT_EQ(chooserShows, 0);
    }
    // A custom copy of UTF-8 keeps its codec and is refused in turn.
    boxes.clear();
    Run(8, [&](TFormOptions *d) {
        d->ListCharSets->setCurrentRow(RowOf(d, QStringLiteral("UTF-&8")));
        // New makes a custom copy of the selected set; it keeps UTF-8 as its encoding and gets the
        // status CUST.
        d->ButtonCharSetNew->click();
        ASSERT_NE(d->CurrentCharSet, nullptr);
        EXPECT_EQ(d->CurrentCharSet->encoding, QStringLiteral("UTF-8"));
        EXPECT_EQ(d->CurrentCharSet->status, QStringLiteral("CUST"));
        ClickCell(d, 0x41);
    });
    EXPECT_EQ(boxes, QStringList{error});
}

TEST_F(CharSetsPage, OnlyCustomSetsEditCodecIdAndHiding)
{
    AddCustom(1000, QStringLiteral("Mine"));
    Run(8, [&](TFormOptions *d) {
        struct Case
        {
            const char *name;
            bool custom;
        } cases[] = {{"&ASCII", false}, {"&Greek (Windows)", false}, {"Mine", true}};
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            d->ListCharSets->setCurrentRow(RowOf(d, QString::fromUtf8(c.name)));
            EXPECT_TRUE(d->EditCharSetName->isEnabled());
            EXPECT_TRUE(d->EditCharSetStatus->isEnabled());
            EXPECT_TRUE(d->CheckCharSetKeepOnTop->isEnabled());
            EXPECT_EQ(d->ComboCharSetEncoding->isEnabled(), c.custom);
            EXPECT_EQ(d->EditCharSetID->isEnabled(), c.custom);
            EXPECT_EQ(d->CheckCharSetLimit128->isEnabled(), c.custom);
            // The codec combo shows the current set's encoding in every case, even where it is
            // disabled.
            EXPECT_EQ(d->ComboCharSetEncoding->currentText(), d->CurrentCharSet->encoding);
        }
        // A new codec is taken at once; the name edit and status are stored.
        const int at = d->ComboCharSetEncoding->findText(QStringLiteral("ISO-8859-7"));
        ASSERT_GE(at, 0);
        // Choosing a codec changes the working set at once, without waiting for OK.
        d->ComboCharSetEncoding->setCurrentIndex(at);
        EXPECT_EQ(d->CurrentCharSet->encoding, QStringLiteral("ISO-8859-7"));
        Type(d->EditCharSetStatus, QStringLiteral("GRK"));
        d->CheckCharSetLimit128->click();
        EXPECT_EQ(d->CurrentCharSet->limit128, 1);
        d->ButtonOk->click();
    });
    const RCharSetRecord *mine = config.FindCharSet(1000);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->encoding, QStringLiteral("ISO-8859-7"));
    EXPECT_EQ(mine->status, QStringLiteral("GRK"));
    EXPECT_EQ(mine->limit128, 1);
}

TEST_F(CharSetsPage, EncodingsLeaveOutByteOrderFormsAndCapitalise)
{
    const QStringList names = TFormOptions::CharSetEncodingNames();
    ASSERT_FALSE(names.isEmpty());
    // Byte-order forms of UTF-16 and UTF-32, and UTF-32 itself, are left out of the list.
    for (const char *gone : {"UTF-16BE", "UTF-16LE", "UTF-32BE", "UTF-32LE", "UTF-32"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(gone))) << gone;
    for (const QString &name : names)
        EXPECT_FALSE(name.startsWith(QLatin1Char('w'))) << qPrintable(name);
    EXPECT_TRUE(names.contains(QStringLiteral("Windows-1252")));
    EXPECT_TRUE(names.contains(QStringLiteral("UTF-8")));
    // Sorted as the codecs name themselves, so the capitalised "Windows-"
    // names stand together at the end, after lower-case names like
    // "macintosh".
    const auto windows = std::find_if(names.begin(), names.end(), [](const QString &n) {
        return n.startsWith(QLatin1String("Windows-"));
    });
    EXPECT_TRUE(std::all_of(windows, names.end(), [](const QString &n) {
        return n.startsWith(QLatin1String("Windows-"));
    }));
    // std::is_sorted uses QString's operator<, which compares UTF-16 code units, so upper case
    // comes before lower case; each half is in that order, though the whole list is not.
    EXPECT_TRUE(std::is_sorted(names.begin(), windows));
    EXPECT_TRUE(std::is_sorted(windows, names.end()));
    ASSERT_NE(windows, names.end());
    EXPECT_TRUE(names.contains(QStringLiteral("macintosh")));
    QStringList unique = names;
    // removeDuplicates returns how many it took out, so 0 means every name is unique.
    EXPECT_EQ(unique.removeDuplicates(), 0);
}

// The id edit: 1000 and more, and not another set's, is taken on OK; the
// users of the old id follow, pages on their interface's set included.
TEST_F(CharSetsPage, NewIdMovesInterfacesAndPagesOnOk)
{
    AddCustom(1000, QStringLiteral("Mine"));
    AddCustom(1001, QStringLiteral("Other"));
    RFileInterface *hex = config.FindInterface(1);
    ASSERT_NE(hex, nullptr);
    // Interface 1 uses the set whose id is about to change.
    hex->charSet = 1000;
    const QString a = MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'A'));
    const QString b = MakeFile(QStringLiteral("b.bin"), QByteArray(64, 'B'));
    const QString c = MakeFile(QStringLiteral("c.bin"), QByteArray(64, 'C'));
    TFormEdit *own = Open(a);
    TFormEdit *follows = Open(b);
    TFormEdit *ansi = Open(c);
    ASSERT_TRUE(own && follows && ansi);
    // Page a is set to 1000 on its own and, as checked below, no longer follows its interface;
    // page c is set to 1.
    own->SetCharSetIndex(1000, false);
    ansi->SetCharSetIndex(1, false);
    // Page b takes its set from its interface, so it must follow the interface to the new id.
    ASSERT_EQ(follows->charSetFollowsInterface, 1);

    struct Case
    {
        const char *typed;
        int32_t id;
    } cases[] = {
        {"999", 1000}, {"abc", 1000}, {"1001", 1000}, {"99999999999", 1000}, {" 1500 ", 1500}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        Run(8, [&](TFormOptions *d) {
            d->ListCharSets->setCurrentRow(RowOf(d, QStringLiteral("Mine")));
            Type(d->EditCharSetID, QString::fromLatin1(k.typed));
            d->ButtonOk->click();
        });
        const int32_t id = k.id;
        EXPECT_NE(config.FindCharSet(id), nullptr);
        EXPECT_EQ(config.FindInterface(1)->charSet, id);
        EXPECT_EQ(own->charSetIndex, id);
        EXPECT_EQ(own->charSetFollowsInterface, 0);
        EXPECT_EQ(follows->charSetIndex, id);
        // Every page points into the applied list, not at a freed copy.
        EXPECT_EQ(own->charSet, GetCharSet(id));
        EXPECT_EQ(ansi->charSetIndex, 1);
        EXPECT_EQ(ansi->charSet, GetCharSet(1));
    }
    // A refused 1001 leaves the set holding it untouched.
    EXPECT_EQ(config.FindCharSet(1001)->name, QStringLiteral("Other"));
}

// Two sets trading ids move each user once.
TEST_F(CharSetsPage, SwappedIdsMoveEachUserOnce)
{
    AddCustom(1000, QStringLiteral("A"));
    AddCustom(1001, QStringLiteral("B"));
    config.FindInterface(0)->charSet = 1000;
    config.FindInterface(1)->charSet = 1001;
    Run(8, [&](TFormOptions *d) {
        // A goes to 2000 first, out of 1000's way, B takes 1000, then A takes 1001; only the
        // values present at OK count, so this is one swap.
        d->ListCharSets->setCurrentRow(RowOf(d, QStringLiteral("A")));
        Type(d->EditCharSetID, QStringLiteral("2000"));
        d->ListCharSets->setCurrentRow(RowOf(d, QStringLiteral("B")));
        Type(d->EditCharSetID, QStringLiteral("1000"));
        d->ListCharSets->setCurrentRow(RowOf(d, QStringLiteral("A")));
        Type(d->EditCharSetID, QStringLiteral("1001"));
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.FindCharSet(1001)->name, QStringLiteral("A"));
    EXPECT_EQ(config.FindCharSet(1000)->name, QStringLiteral("B"));
    // Each interface follows its own set once: interface 0 ends on 1001, not on 2000 or moved on
    // again with B.
    EXPECT_EQ(config.FindInterface(0)->charSet, 1001);
    EXPECT_EQ(config.FindInterface(1)->charSet, 1000);
}

TEST_F(CharSetsPage, ResetDropsCustomSetsAndTicksRecent)
{
    AddCustom(1000, QStringLiteral("Mine"));
    config.CharSetsRecent = 0;
    // Index 0 accepts the reset question.
    boxAnswers = {0};
    Run(8, [&](TFormOptions *d) {
        EXPECT_FALSE(d->CheckCharSetsRecent->isChecked());
        d->ButtonReset->click();
        // Reset leaves only the 30 standard sets; the custom set is gone and the first row, ASCII,
        // is selected and shown in the chart.
        EXPECT_EQ(d->WorkCharSets.Count, 30);
        EXPECT_EQ(RowOf(d, QStringLiteral("Mine")), -1);
        EXPECT_EQ(d->ListCharSets->currentRow(), 0);
        EXPECT_EQ(d->EditCharSetName->text(), QStringLiteral("&ASCII"));
        EXPECT_EQ(d->CharSetViewer->GetCharSet(), d->WorkCharSets.At<RCharSet>(0));
        EXPECT_TRUE(d->CheckCharSetsRecent->isChecked());
        d->ButtonOk->click();
    });
    // The ticked recent-sets box is stored on OK along with the list without the custom set.
    EXPECT_EQ(config.CharSetsRecent, 1);
    EXPECT_EQ(config.FindCharSet(1000), nullptr);
}

} // namespace
