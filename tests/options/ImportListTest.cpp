// The Import List dialog run from the Scripts and Templates pages: name
// matching, where files go, what imported scripts may do, its questions
// and errors, and that records wait for the Options dialog's OK.
#include "OptionsTestSupport.h"

#include "config/RTemplateEntry.h"
#include "options/RListFile.h"
#include "options/TFormOptionsImportList.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <functional>

namespace {

using optest::OptionsTest;

// Packs v as its four in-memory bytes, the order this file uses for every count, offset and size;
// Str and PutTemplateList build all their numbers with it.
QByteArray I32(int32_t v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

// Writes the UTF-16 unit count and then two bytes per unit, so "ab" becomes the count 2 followed
// by four bytes, and an empty QString becomes a lone zero count.
QByteArray Str(const QString &s)
{
    return I32(int32_t(s.size())) +
           QByteArray(reinterpret_cast<const char *>(s.utf16()), int(s.size()) * 2);
}

// Runs the Options dialog and, within it, the Import List dialog through the hook set in SetUp, so
// no modal loop ever waits for a user.
class ImportList : public OptionsTest
{
protected:
    // The hook lambda captures nothing, so it reaches the running fixture through this pointer;
    // SetUp sets it before installing the hook and TearDown clears it last.
    static inline ImportList *me = nullptr;
    // Steps to run on the shown Import List dialog; Import sets them for a single call and clears
    // them after it.
    std::function<void(TFormOptionsImportList *)> driveImport;

    void SetUp() override
    {
        OptionsTest::SetUp();
        me = this;
        // Any other sub-dialog is refused at once. An Import List dialog is marked Rejected before
        // it is shown, so its result stays Rejected unless the steps close it another way. If the
        // steps leave it open it is rejected here, which ends every import call.
        TFormOptions::ExecSubDialogHook = [](QDialog *dialog) {
            auto *import = qobject_cast<TFormOptionsImportList *>(dialog);
            if (!import)
                return int(QDialog::Rejected);
            import->setResult(QDialog::Rejected);
            import->show();
            if (me->driveImport)
                me->driveImport(import);
            if (import->isVisible())
                import->reject();
            return import->result();
        };
    }
    void TearDown() override
    {
        // The hook and the steps are dropped and both configuration lists are emptied before the
        // base TearDown, so no record or hook carries into the next test.
        TFormOptions::ExecSubDialogHook = nullptr;
        driveImport = nullptr;
        RConfig::CopyTemplates(config.Templates, RList());
        RConfig::CopyScripts(config.Scripts, RList());
        OptionsTest::TearDown();
        me = nullptr;
    }

    QString Path(const QString &name) const { return dir.filePath(name); }
    // Parent folders are made first, so a name with a folder part such as "tpl/X.bt" can be
    // written; a failed open ends the test at the assertion.
    void Put(const QString &name, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(Path(name)).path());
        QFile f(Path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A template list of (name, stored path, embedded bytes or null: none).
    void PutTemplateList(const QString &name,
                         const QList<std::tuple<QString, QString, QByteArray>> &records)
    {
        // The header is the tag, version 17013 and the record count, 12 bytes in all; each record
        // then carries the same fields as TemplateBytes in the list file tests, with the given
        // name and stored path.
        QByteArray head = QByteArray("%1TL") + I32(17013) + I32(int32_t(records.size()));
        for (const auto &r : records)
            head += Str(std::get<0>(r)) + Str(QString()) + I32(1) + Str(std::get<1>(r)) + I32(1) +
                    I32(0) + I32(0) + Str(QString()) + Str(QString()) + I32(1);
        // Embedded copies start after the head and one 8-byte table entry per record: with a
        // 300-byte head and 3 records, the first copy is at 324.
        int32_t data = int32_t(head.size()) + 8 * int32_t(records.size());
        QByteArray table, files;
        for (const auto &r : records) {
            const QByteArray &bytes = std::get<2>(r);
            // A null array gives offset 0, size 0 and no data, which the dialog shows as "(does
            // not include file)".
            if (bytes.isNull()) {
                table += I32(0) + I32(0);
                continue;
            }
            // A newline follows each copy, so the next offset moves on by size + 1: "xx" placed at
            // 100 puts the next copy at 103.
            table += I32(data) + I32(int32_t(bytes.size()));
            files += bytes + "\n";
            data += int32_t(bytes.size()) + 1;
        }
        Put(name, head + table + files + "%EOF" + I32(1));
    }

    // Adds straight to the stored configuration; the first test shows that the page's working list
    // starts from these entries.
    void AddTemplate(const QString &name, const QString &file = QString(), int runOnLoad = 1)
    {
        auto *t = new RTemplateEntry;
        t->name = name;
        t->fileName = file;
        t->runOnLoad = runOnLoad;
        config.Templates.Append(t);
    }

    // Imports on the page (17 or 18) with the dialog driven by `step`.
    int Import(TFormOptions *d, int page, const QString &list,
               std::function<void(TFormOptionsImportList *)> step)
    {
        driveImport = std::move(step);
        // Returns what ImportListFile returns; the first test expects 1 once records were imported
        // and Close was pressed.
        const int r = TFormOptionsImportList::ImportListFile(d, page, Path(list));
        driveImport = nullptr;
        return r;
    }

    static QStringList Results(TFormOptionsImportList *dialog)
    {
        // Splits the results page into lines and drops blank ones, leaving one reported action per
        // entry.
        return dialog->EditResults->toPlainText().split('\n', Qt::SkipEmptyParts);
    }
    static QStringList Names(const RList &list)
    {
        QStringList names;
        for (int i = 0; i < list.Count; ++i)
            names << list.At<RTemplateEntry>(i)->name;
        return names;
    }
    static void Press(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
};

TEST_F(ImportList, NameMatchingDuplicatesAndRecordsWaitForOk)
{
    // Both "X" records have no file: records only, no file lines.
    PutTemplateList("two.1tl", {{"X", "/nowhere/X.bt", QByteArray()},
                                {"X", "/nowhere/X.bt", QByteArray()},
                                {"Y", "/nowhere/Y.bt", QByteArray()}});
    struct Case
    {
        bool overwrite;
        QStringList lines;
    };
    // Without overwrite, the first X is added because its case differs from "x", the second X then
    // matches that new X, and Y matches "&Y". With overwrite on, those two matches replace the
    // records they hit.
    const Case cases[] = {
        {false,
         {"Added template record 'X'", "Skipped record 'X' (already exists)",
          "Skipped record 'Y' (already exists)"}},
        {true,
         {"Added template record 'X'", "Overwrote template record 'X'",
          "Overwrote template record 'Y'"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.overwrite);
        // Empties the stored templates so that each case starts from "x" and "&Y" alone.
        RConfig::CopyTemplates(config.Templates, RList());
        // Letter case matters; "&" marks do not.
        AddTemplate("x");
        AddTemplate("&Y");
        Run(18, [&](TFormOptions *d) {
            EXPECT_EQ(Import(d, 18, "two.1tl",
                             [&](TFormOptionsImportList *dialog) {
                                 EXPECT_EQ(dialog->windowTitle(), "Import Template List");
                                 EXPECT_EQ(dialog->ListChoose->item(0)->text(),
                                           "X (does not include file)");
                                 dialog->CheckRecordsOverwrite->setChecked(c.overwrite);
                                 // The first press imports and turns the button into Close; the
                                 // second press closes the dialog.
                                 Press(dialog->ButtonImport);
                                 EXPECT_EQ(Results(dialog), c.lines);
                                 EXPECT_EQ(dialog->StackWidget->currentIndex(), 1);
                                 EXPECT_EQ(dialog->ButtonImport->text(), "C&lose");
                                 EXPECT_TRUE(dialog->isVisible());
                                 Press(dialog->ButtonImport);
                                 EXPECT_FALSE(dialog->isVisible());
                             }),
                      1);
            // The overwritten record takes the imported name "Y", while the added X goes after the
            // two entries that were already there.
            EXPECT_EQ(Names(d->WorkTemplates), (QStringList{"x", c.overwrite ? "Y" : "&Y", "X"}));
            EXPECT_EQ(d->ListTemplates->count(), 3);
            // Not stored until OK.
            EXPECT_EQ(Names(config.Templates), (QStringList{"x", "&Y"}));
            // Only the overwrite case accepts the Options dialog, so three names are stored there
            // and the other case keeps two.
            if (c.overwrite)
                d->ButtonOk->click();
        });
        EXPECT_EQ(Names(config.Templates).size(), c.overwrite ? 3 : 2);
    }
}

// After an import, read or not, the page shows its list from the top.
TEST_F(ImportList, ThePageShowsTheFirstRowAfterAnImport)
{
    RConfig::CopyTemplates(config.Templates, RList());
    AddTemplate("a");
    AddTemplate("b");
    AddTemplate("c");
    PutTemplateList("one.1tl", {{"Z", "/nowhere/Z.bt", QByteArray()}});
    Run(18, [&](TFormOptions *d) {
        // missing.1tl is never written, so that import cannot read anything; the page's current
        // row still goes back to the top.
        for (const char *list : {"missing.1tl", "one.1tl"}) {
            SCOPED_TRACE(list);
            // Row 2 is "c"; after the import both the row and the name field must show "a" again.
            d->ListTemplates->setCurrentRow(2);
            ASSERT_EQ(d->EditTemplateName->text(), QStringLiteral("c"));
            Import(d, 18, QString::fromLatin1(list),
                   [&](TFormOptionsImportList *dialog) {
                       Press(dialog->ButtonImport);
                       Press(dialog->ButtonImport);
                   });
            EXPECT_EQ(d->ListTemplates->currentRow(), 0);
            EXPECT_EQ(d->EditTemplateName->text(), QStringLiteral("a"));
        }
        // The three entries a, b and c, plus Z from one.1tl; the failed read adds nothing.
        EXPECT_EQ(d->ListTemplates->count(), 4);
    });
}

TEST_F(ImportList, FilesGoOnlyIntoTheChosenFolderUnderTheirBareName)
{
    const QString tpl = Path("tpl/"), chosen = Path("chosen/");
    QDir().mkpath(tpl);
    QDir().mkpath(chosen);
    // The stored paths are one in another folder, a backslash path climbing two levels, one
    // holding a variable, one ending in "..", and a folder path. Only the first three end in a
    // usable file name.
    PutTemplateList("files.1tl", {{"X", Path("elsewhere/X.bt"), QByteArray("xx")},
                                  {"Up", "..\\..\\up.bt", QByteArray("up")},
                                  {"Var", "$(HOME)/var.bt", QByteArray("var")},
                                  {"Dots", "/a/..", QByteArray("d")},
                                  {"Folder", "sub/", QByteArray("f")}});
    struct Case
    {
        bool useDir;
        QString folder;
    };
    // With the folder box off, files go to the page's template folder; with it on, they go to the
    // folder typed in the dialog.
    for (const Case &c : {Case{false, tpl}, Case{true, chosen}}) {
        SCOPED_TRACE(c.useDir);
        RConfig::CopyTemplates(config.Templates, RList());
        Run(18, [&](TFormOptions *d) {
            d->EditTemplateDir->setText(tpl);
            Import(d, 18, "files.1tl", [&](TFormOptionsImportList *dialog) {
                dialog->CheckDirectory->setChecked(c.useDir);
                dialog->EditDirectory->setText(chosen);
                dialog->UpdateControls();
                Press(dialog->ButtonImport);
                const QStringList lines = Results(dialog);
                EXPECT_EQ(lines.filter("Wrote file"),
                          (QStringList{"Wrote file '" + c.folder + "X.bt'",
                                       "Wrote file '" + c.folder + "up.bt'",
                                       "Wrote file '" + c.folder + "var.bt'"}));
                // Dots and Folder give one error line each and no file.
                EXPECT_EQ(lines.filter("*** ERROR").size(), 2);
                EXPECT_TRUE(lines.contains("*** ERROR: - Record 'Dots' names no usable file "
                                           "('/a/..')"));
            });
            // Each record names the file written for it.
            EXPECT_EQ(d->WorkTemplates.At<RTemplateEntry>(0)->fileName, c.folder + "X.bt");
            EXPECT_EQ(d->WorkTemplates.At<RTemplateEntry>(2)->fileName, c.folder + "var.bt");
            // Dots was not written, so its record keeps the path it was stored with.
            EXPECT_EQ(d->WorkTemplates.At<RTemplateEntry>(3)->fileName, "/a/..");
        });
        EXPECT_EQ(FileBytes(c.folder + "X.bt"), QByteArray("xx"));
        EXPECT_EQ(FileBytes(c.folder + "var.bt"), QByteArray("var"));
    }
    // The stored paths are never used: no file appears in the other folder or two levels above the
    // temporary folder.
    EXPECT_FALSE(QFile::exists(Path("elsewhere/X.bt")));
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).absoluteFilePath("../../up.bt")));

    // Present files are skipped, or replaced with overwrite on.
    Put("tpl/X.bt", "mine");
    for (bool overwrite : {false, true}) {
        Run(18, [&](TFormOptions *d) {
            d->EditTemplateDir->setText(tpl);
            Import(d, 18, "files.1tl", [&](TFormOptionsImportList *dialog) {
                dialog->CheckDirectory->setChecked(false);
                // With records off only file lines are reported, so the first line is the one for
                // X.bt.
                dialog->CheckRecords->setChecked(false);
                dialog->CheckFilesOverwrite->setChecked(overwrite);
                Press(dialog->ButtonImport);
                EXPECT_EQ(Results(dialog).first(),
                          (overwrite ? "Overwrote file '" : "Skipped file '") + tpl +
                              (overwrite ? "X.bt'" : "X.bt' (already exists)"));
            });
        });
        EXPECT_EQ(FileBytes(tpl + "X.bt"), overwrite ? QByteArray("xx") : QByteArray("mine"));
    }
}

TEST_F(ImportList, ImportedScriptsComeInWithoutAutomaticRuns)
{
    // A script set to run on load, on startup and on shutdown. Its file does not exist, so the
    // list holds the record with no embedded copy.
    auto *s = new RScriptRecord;
    s->name = "S";
    s->fileName = Path("none.1sc");
    s->runOnLoad = 1;
    s->runOnStartup = 1;
    s->runOnShutdown = 1;
    RList list;
    list.Append(s);
    QString error;
    QStringList unreadable;
    // WriteListFileTo must return 0 here; error and unreadable receive its message and the paths
    // it could not read.
    ASSERT_EQ(WriteListFileTo(R_LIST_FILE_SCRIPTS, list, Path("s.1sl"), error, unreadable), 0);
    // The list holds only the pointer, so s is freed by hand once the file is written.
    delete s;
    PutTemplateList("t.1tl", {{"T", "/none/t.bt", QByteArray()}});
    Run(17, [&](TFormOptions *d) {
        Import(d, 17, "s.1sl", [&](TFormOptionsImportList *dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Import Script List");
            EXPECT_EQ(dialog->CheckFiles->text(), "Import Script Files");
            Press(dialog->ButtonImport);
            EXPECT_EQ(Results(dialog),
                      QStringList{"Added script record 'S' (automatic run turned off)"});
        });
        const RScriptRecord *r = d->WorkScripts.At<RScriptRecord>(0);
        // All three automatic runs are off after the import, as the "(automatic run turned off)"
        // note says.
        EXPECT_EQ(r->runOnLoad + r->runOnStartup + r->runOnShutdown, 0);
        // Templates run under their permissions and keep Run on Load.
        Import(d, 18, "t.1tl",
               [&](TFormOptionsImportList *dialog) { Press(dialog->ButtonImport); });
        // The imported template keeps Run on Load at 1, unlike the script.
        EXPECT_EQ(d->WorkTemplates.At<RTemplateEntry>(0)->runOnLoad, 1);
    });
}

TEST_F(ImportList, QuestionsErrorsAndControls)
{
    PutTemplateList("one.1tl", {{"A", "a.bt", QByteArray("abc")}});
    const QString missing = Path("new/sub/");
    Run(18, [&](TFormOptions *d) {
        Import(d, 18, "one.1tl", [&](TFormOptionsImportList *dialog) {
            EXPECT_EQ(dialog->grab().size(), QSize(362, 395));
            // Enable rules.
            dialog->CheckDirectory->setChecked(false);
            // Turning files off disables the folder choice and file overwrite; turning records off
            // then disables record overwrite.
            dialog->CheckFiles->click();
            EXPECT_FALSE(dialog->CheckDirectory->isEnabled());
            EXPECT_FALSE(dialog->CheckFilesOverwrite->isEnabled());
            dialog->CheckRecords->click();
            EXPECT_FALSE(dialog->CheckRecordsOverwrite->isEnabled());
            // With both files and records off, this press shows the first "No data selected" box.
            Press(dialog->ButtonImport);
            dialog->CheckRecords->click();
            dialog->CheckFiles->click();
            dialog->CheckDirectory->click();
            EXPECT_TRUE(dialog->EditDirectory->isEnabled());
            dialog->ListChoose->item(0)->setCheckState(Qt::Unchecked);
            // Records and files are back on, but the only list item is unchecked, which gives the
            // second identical box.
            Press(dialog->ButtonImport);
            EXPECT_EQ(boxes, QStringList(2, "Error: No data selected for import."));
            dialog->ListChoose->item(0)->setCheckState(Qt::Checked);
            // A missing folder: Cancel imports nothing, Yes makes it.
            boxes.clear();
            dialog->EditDirectory->setText(missing);
            // With no answer queued, the question ends as Cancel: the choices page stays and no
            // record is added.
            Press(dialog->ButtonImport);
            EXPECT_EQ(boxes, QStringList{"The directory '" + missing +
                                         "' does not exist. Would you like to create it?"});
            EXPECT_EQ(dialog->StackWidget->currentIndex(), 0);
            EXPECT_EQ(d->WorkTemplates.Count, 0);
            // Answer 0 is Yes, so the whole missing folder chain is made and the import runs.
            boxAnswers << 0;
            Press(dialog->ButtonImport);
            EXPECT_EQ(Results(dialog), (QStringList{"Added template record 'A'",
                                                    "Wrote file '" + missing + "a.bt'"}));
            dialog->CheckDirectory->setChecked(false);
        });
    });
    EXPECT_EQ(FileBytes(missing + "a.bt"), QByteArray("abc"));
}

TEST_F(ImportList, AShortEmbeddedCopyIsAnErrorAndWritesNothing)
{
    // The embedded copy is 1000 bytes. The list is cut to 600 bytes after the dialog has read its
    // records, so the copy now runs past the end of the file.
    PutTemplateList("cut.1tl", {{"A", "a.bt", QByteArray(1000, 'a')}});
    const QString tpl = Path("tpl/");
    Run(18, [&](TFormOptions *d) {
        d->EditTemplateDir->setText(tpl);
        Import(d, 18, "cut.1tl", [&](TFormOptionsImportList *dialog) {
            // The list loses its end between loading and importing.
            QFile::resize(Path("cut.1tl"), 600);
            Press(dialog->ButtonImport);
            EXPECT_EQ(Results(dialog).last(),
                      "*** ERROR: - Could not write to file '" + tpl + "a.bt'");
        });
    });
    // Neither the target nor any partial or temporary file, hidden ones included, is left in the
    // folder.
    EXPECT_FALSE(QFile::exists(tpl + "a.bt"));
    EXPECT_TRUE(QDir(tpl).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

} // namespace
