// Import and export on the Theme/Colors, Character Sets, Scripts and
// Templates pages.
#include "FileDialogAnswers.h"
#include "OptionsTestSupport.h"

#include "base/text/RTextUtils.h"
#include "config/RTemplateEntry.h"
#include "config/records/RCharSetRecord.h"
#include "document/RCharSet.h"
#include "mainwindow/RMainWindowServices.h"
#include "options/TFormOptionsImportList.h"
#include "syntax/RTheme.h"
#include "syntax/RThemeFile.h"

namespace {

using optest::OptionsTest;

class PageFiles : public OptionsTest
{
protected:
    // The hook is set by ListPagesGoThroughTheListFileCode; it is cleared before the base teardown
    // so no later test reaches it.
    void TearDown() override
    {
        TFormOptions::ExecSubDialogHook = nullptr;
        OptionsTest::TearDown();
    }
    orvotest::FileDialogAnswers fileDialogs;
    // Declared after fileDialogs so that the member it refers to is already built when this
    // reference is bound.
    QList<orvotest::ShownFileDialog> &asked = fileDialogs.shown;
    void AnswerFileDialogs(const QString &path)
    {
        fileDialogs.Clear();
        fileDialogs.Always(path);
    }
    // Returns the row of the first standard set whose single-byte form (one unit of one byte)
    // matches singleByte, skipping custom sets; -1 if there is none.
    static int FindSet(TFormOptions *d, bool singleByte)
    {
        for (int i = 0; i < d->WorkCharSets.Count; ++i) {
            const auto *set = d->WorkCharSets.At<RCharSetRecord>(i);
            if ((set->fixedWidth == 1 && set->unitSize == 1) == singleByte &&
                set->kind != RCharSetRecord::KindCustom)
                return i;
        }
        return -1;
    }
};

TEST_F(PageFiles, MultiByteSetsAreNotExportedAndImportIntoACopyOfAnsi)
{
    // A 16 by 16 table of code points, one row per line; each cell holds its own byte value r*16+c
    // except row 4, column 1, which is byte 4*16+1 = 0x41 and gets 0x263A instead.
    const QString table = dir.filePath(QStringLiteral("table.csv"));
    {
        QFile f(table);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int r = 0; r < 16; ++r) {
            for (int c = 0; c < 16; ++c)
                f.write(QByteArray::number(r == 4 && c == 1 ? 0x263A : r * 16 + c) + ",");
            f.write("\r\n");
        }
    }
    AnswerFileDialogs(table);
    int before = 0, after = 0;
    QString utf8Before, utf8After;
    const RCharSetRecord *added = nullptr;
    int32_t code = 0;
    QString ansiEncoding;
    Run(8, [&](TFormOptions *d) {
        const int multi = FindSet(d, false);
        ASSERT_GE(multi, 0);
        d->ShowListItem(8, multi);
        // A multi-byte set refuses export with a box and opens no file dialog, so asked stays
        // empty.
        d->ButtonExport->click();
        EXPECT_TRUE(asked.isEmpty());
        before = d->WorkCharSets.Count;
        utf8Before = d->WorkCharSets.At<RCharSetRecord>(multi)->encoding;
        // The import does not overwrite the selected multi-byte set: it appends a custom set,
        // becomes the current set and keeps UTF-8's encoding unchanged.
        d->ButtonImport->click();
        after = d->WorkCharSets.Count;
        utf8After = d->WorkCharSets.At<RCharSetRecord>(multi)->encoding;
        added = d->CurrentCharSet;
        // If the current set is not an RCharSet, code stays 0 and the check below fails.
        if (auto *set = dynamic_cast<RCharSet *>(d->CurrentCharSet))
            code = set->GetCharCode(0x41);
        for (int i = 0; i < d->WorkCharSets.Count; ++i)
            if (d->WorkCharSets.At<RCharSetRecord>(i)->id == 1)
                ansiEncoding = d->WorkCharSets.At<RCharSetRecord>(i)->encoding;
        added = added ? added : nullptr;
        // The added set is the last row, custom, and takes the encoding of the set with id 1.
        EXPECT_EQ(added, d->WorkCharSets.At<RCharSetRecord>(after - 1));
        EXPECT_EQ(added->kind, RCharSetRecord::KindCustom);
        EXPECT_EQ(added->encoding, ansiEncoding);
        d->ButtonCancel->click();
    });
    EXPECT_EQ(boxes, QStringList(QStringLiteral(
                         "Error: This character set cannot be exported. Currently only simple "
                         "character sets can be exported.")));
    EXPECT_EQ(after, before + 1);
    EXPECT_EQ(utf8After, utf8Before);
    // Byte 0x41 maps to the code point the table gave that cell.
    EXPECT_EQ(code, 0x263A);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("Import Character Set"));
    // The folder of the imported table is remembered with a trailing separator.
    EXPECT_EQ(config.LastDirectory, dir.path() + QLatin1Char('/'));
}

TEST_F(PageFiles, SingleByteSetExportsItsTableUnderItsName)
{
    // With LastDirectory set, the save dialog preselects that folder plus the set's name without
    // ampersands plus ".csv".
    config.LastDirectory = dir.path() + QLatin1Char('/');
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    AnswerFileDialogs(out);
    QString name;
    Run(8, [&](TFormOptions *d) {
        const int single = FindSet(d, true);
        ASSERT_GE(single, 0);
        d->ShowListItem(8, single);
        name = StripAmpersands(d->CurrentCharSet->name);
        d->ButtonExport->click();
    });
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, orvotest::ShownFileDialog::Save);
    EXPECT_EQ(asked[0].preselected.value(0), config.LastDirectory + name + QStringLiteral(".csv"));
    const QList<QByteArray> lines = FileBytes(out).split('\n');
    // Splitting on '\n' gives 17 pieces: 16 rows, plus an empty piece after the last line break.
    EXPECT_EQ(lines.size(), 17); // 16 rows and the end after the last
    // Row 4 starts at byte 4*16 = 0x40, written as four-digit hex.
    EXPECT_TRUE(lines[4].startsWith("0x0040,0x0041,"));
}

TEST_F(PageFiles, AnExportedThemeComesBackAsCustom)
{
    const QString file = dir.filePath(QStringLiteral("mine.1tm"));
    AnswerFileDialogs(file);
    Run(6, [](TFormOptions *d) { d->ButtonExport->click(); });
    ASSERT_FALSE(FileBytes(file).isEmpty());
    EXPECT_EQ(asked[0].title, QStringLiteral("Export Theme"));
    {
        // The file is read into a copy of the current theme, so the check leaves the current theme
        // as it was.
        RTheme probe;
        probe.Assign(RTheme::Current());
        EXPECT_EQ(ReadThemeFile(probe, file), 0);
    }
    bool changed = false, custom = false;
    const QString before = RTheme::Current().name;
    // The run ends with the dialog still open, so the hook rejects it; the imported theme must
    // last only until then.
    Run(6, [&](TFormOptions *d) {
        d->ButtonImport->click();
        changed = d->ThemeChanged != 0;
        custom = RTheme::Current().IsCustom();
    });
    EXPECT_TRUE(changed);
    EXPECT_TRUE(custom);
    // Cancel put the theme back.
    EXPECT_EQ(RTheme::Current().name, before);
}

TEST_F(PageFiles, ListPagesGoThroughTheListFileCode)
{
    // Export writes the page's list; import reads it back into the Import
    // List dialog over the same working list.
    static QString shownKind;
    static int shownRecords;
    shownKind.clear();
    shownRecords = -1;
    TFormOptions::ExecSubDialogHook = [](QDialog *dialog) {
        if (auto *import = qobject_cast<TFormOptionsImportList *>(dialog)) {
            shownKind = import->windowTitle();
            shownRecords = import->Reader.Count();
        }
        // Rejecting the Import List dialog leaves the working templates as they were.
        return int(QDialog::Rejected);
    };
    auto *t = new RTemplateEntry;
    t->name = QStringLiteral("X");
    config.Templates.Append(t);
    const QString file = dir.filePath(QStringLiteral("x.1tl"));
    // LastDirectory has no trailing separator here; the preselected name still joins it with '/'.
    config.LastDirectory = dir.path();
    AnswerFileDialogs(file);
    int templates = 0;
    Run(18, [&](TFormOptions *d) {
        templates = d->WorkTemplates.Count;
        d->ButtonExport->click();
        d->ButtonImport->click();
    });
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The exported template list begins with its four-byte marker.
    EXPECT_EQ(written.read(4), QByteArray("%1TL"));
    EXPECT_FALSE(shownKind.isEmpty());
    EXPECT_EQ(shownRecords, templates);
    EXPECT_GT(templates, 0);
    // The template added above is taken out of config again by copying an empty list over
    // config.Templates.
    RConfig::CopyTemplates(config.Templates, RList());
    // The first dialog is the export's save dialog and the second the import's open dialog.
    EXPECT_EQ(asked[0].preselected.value(0), dir.path() + QStringLiteral("/TemplateList"));
    EXPECT_EQ(asked[1].nameFilters, QStringLiteral("Orvo Editor Template List (*.1tl);;All Files (*)"));
}

} // namespace
