// The Scripts, Templates and Permissions pages: adding and browsing for
// files with their comment headers, the repository status line, the buttons
// that close the dialog, the permission table, and opening the dialog at a
// named template.
#include "FileDialogAnswers.h"
#include "OptionsTestSupport.h"

#include "base/files/RFolders.h"
#include "config/RDefaultLists.h"
#include "config/RTemplateEntry.h"
#include "document/RFile.h"
#include "mainwindow/RMainWindowServices.h"
#include "options/RPermissionItemDelegate.h"
#include "page/TFormEdit.h"
#include "repository/RRepository.h"

#include <QDir>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <memory>

namespace {

using optest::OptionsTest;

// A complete comment header followed by one line of code. The tests expect ReadCommentHeader to
// return the category "Archive" at index 5, the mask "*.hdr" at index 6 and the ID bytes "48 44
// 52" at index 7. Browsing or adding a file with this text copies those three fields into the
// entry.
const QByteArray kHeaderFixture = "//------------------------------------------------\n"
                                  "//--- Orvo Editor Binary Template\n"
                                  "//\n"
                                  "//      File: Hdr.bt\n"
                                  "//   Authors: Someone\n"
                                  "//   Version: 1.0\n"
                                  "//   Purpose: A fixture.\n"
                                  "//  Category: Archive\n"
                                  "// File Mask: *.hdr\n"
                                  "//  ID Bytes: 48 44 52\n"
                                  "//------------------------------------------------\n"
                                  "struct { char id[3]; } head;\n";

// Builds on OptionsTest in two ways. File dialogs get scripted answers, and a test can swap in its
// own repository through gRepository. TearDown undoes both, so each test sees the globals as they
// were.
class ScriptsPages : public OptionsTest
{
protected:
    // Holds the queued answers given to the dialog's file pickers. Its shown list records each
    // picker that opened, with its kind and title, so tests can check that a dialog opened or that
    // none did.
    orvotest::FileDialogAnswers fileDialogs;

    void SetUp() override
    {
        OptionsTest::SetUp();
        // Sets a standing answer before the test body runs. Tests that need real paths queue them
        // afterwards with Pick.
        fileDialogs.Always(QString());
    }

    void TearDown() override
    {
        // The hook is static, so it outlives the dialog. Clearing it here stops the one set in
        // EditAsksThenOpensAnExistingFileOnly from answering questions in later tests.
        TFormOptions::CloseQuestionHook = nullptr;
        // Only tests that called UseIndex own a repository. The pointer is restored before the
        // repository is freed, so gRepository never points at a deleted object.
        if (ownRepository) {
            gRepository = savedRepository;
            ownRepository.reset();
        }
        OptionsTest::TearDown();
    }

    // Appends a new entry to config.Templates and returns it, so callers can go on to set fields
    // such as repositoryId. The file name stays empty unless one is passed.
    RTemplateEntry *AddTemplate(const QString &name, const QString &file = QString())
    {
        auto *t = new RTemplateEntry;
        t->name = name;
        t->fileName = file;
        config.Templates.Append(t);
        return t;
    }

    // Same as AddTemplate, but for config.Scripts. It sets only the name.
    RScriptRecord *AddScript(const QString &name)
    {
        auto *s = new RScriptRecord;
        s->name = name;
        config.Scripts.Append(s);
        return s;
    }

    // Copies an empty list over both lists. Each test then starts from exactly the entries it
    // adds, whatever the config held before.
    void ClearLists()
    {
        RConfig::CopyTemplates(config.Templates, RList());
        RConfig::CopyScripts(config.Scripts, RList());
    }

    // Returns each row's visible text in order. An entry with a category shows as "Category >
    // name", for example "Archive > Hdr".
    static QStringList Rows(const QListWidget *list)
    {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i)
            rows << list->item(i)->text();
        return rows;
    }

    // Linear scan with an exact QString comparison, so "zip" does not match "ZIP". Returns the
    // first entry with that name, or null when none matches.
    static RTemplateEntry *FindTemplate(RList &list, const QString &name)
    {
        for (int i = 0; i < list.Count; ++i)
            if (list.At<RTemplateEntry>(i)->name == name)
                return list.At<RTemplateEntry>(i);
        return nullptr;
    }

    // A repository of our own over a fake index, in place of the window's.
    void UseIndex(const QByteArray &records)
    {
        // Kept so TearDown can put the window's repository back.
        savedRepository = gRepository;
        ownRepository = std::make_unique<RRepository>();
        // Separate config and data folders under the test's temporary directory keep the fake
        // index away from any real one.
        const QString configDir = dir.filePath(QStringLiteral("repo-config"));
        const QString dataDir = dir.filePath(QStringLiteral("repo-data"));
        QDir().mkpath(configDir);
        QDir().mkpath(dataDir);
        ownRepository->SetFolders(configDir, dataDir);
        const QString index = ownRepository->GetIndexFileName(true);
        // The index file can sit in a subfolder that SetFolders does not create, so its folder is
        // made before the write.
        QDir().mkpath(QFileInfo(index).absolutePath());
        QFile f(index);
        // On failure the ASSERT returns from UseIndex only. gRepository still points at the saved
        // repository, which TearDown restores anyway.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Callers pass bare record elements. Only the XML declaration is added in front of them.
        f.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + records);
        f.close();
        // The index is loaded before the repository becomes global, so the dialog never sees a
        // repository without its entries.
        ownRepository->LoadIndex();
        gRepository = ownRepository.get();
    }

    std::unique_ptr<RRepository> ownRepository;
    RRepository *savedRepository = nullptr;
};

// ---- adding and browsing

TEST_F(ScriptsPages, AddNamesTemplatesFromFileNamesAndHeaders)
{
    // "Kept" is the entry shown when the dialog opens. The mask typed for it below must survive
    // the add.
    ClearLists();
    AddTemplate(QStringLiteral("Kept"));
    // The four plain files test how names come from file names. "ZIPTemplate.bt" becomes ZIP with
    // mask "*.ZIP", while "zipTEMPLATE.bt", "MyLongTemplate.bt" and "Template.bt" become
    // zipTEMPLATE, MyLong and Template with no mask, as the cases below expect.
    const QString zip = MakeFile(QStringLiteral("ZIPTemplate.bt"), "int a;\n");
    const QString lower = MakeFile(QStringLiteral("zipTEMPLATE.bt"), "int a;\n");
    const QString longName = MakeFile(QStringLiteral("MyLongTemplate.bt"), "int a;\n");
    const QString bare = MakeFile(QStringLiteral("Template.bt"), "int a;\n");
    const QString header = MakeFile(QStringLiteral("Hdr.bt"), kHeaderFixture);
    // Last whichever order the dialog hands the names back in.
    const QString binary =
        MakeFile(QStringLiteral("zz.bt"), QByteArray("//  Category: No\n\0\0\x01", 20));
    // Six paths come back from a single pick. The checks after the run expect exactly one dialog,
    // of the several-file kind.
    fileDialogs.Pick({zip, lower, longName, bare, header, binary});
    QStringList rows;
    Run(18, [&](TFormOptions *d) {
        // An edit of the shown entry survives the add.
        Type(d->EditTemplateMask, QStringLiteral("*.kept"));
        d->ButtonTemplateAdd->click();
        rows = Rows(d->ListTemplates);
        // After the add, the shown entry is the last file added, zz.
        EXPECT_EQ(d->EditTemplateName->text(), QStringLiteral("zz"));
        d->ButtonOk->click();
    });
    ASSERT_EQ(fileDialogs.shown.size(), 1);
    EXPECT_EQ(fileDialogs.shown[0].kind, orvotest::ShownFileDialog::OpenSeveral);
    EXPECT_EQ(fileDialogs.shown[0].title, QStringLiteral("Select Template"));
    // Expected fields per entry. Only Hdr gets header fields. zz has a Category line but also NUL
    // bytes, so it gets none. Kept keeps its typed mask.
    struct Case
    {
        const char *name, *mask, *category, *idBytes;
    };
    const Case cases[] = {
        {"ZIP", "*.ZIP", "", ""},
        {"zipTEMPLATE", "", "", ""},
        {"MyLong", "", "", ""},
        {"Template", "", "", ""},
        {"Hdr", "*.hdr", "Archive", "48 44 52"},
        {"zz", "", "", ""},
        {"Kept", "*.kept", "", ""},
    };
    for (const Case &c : cases) {
        const RTemplateEntry *t = FindTemplate(config.Templates, QLatin1String(c.name));
        ASSERT_TRUE(t) << c.name;
        EXPECT_EQ(t->fileMasks, QLatin1String(c.mask)) << c.name;
        EXPECT_EQ(t->category, QLatin1String(c.category)) << c.name;
        EXPECT_EQ(t->idBytes, QLatin1String(c.idBytes)) << c.name;
        // Kept was added with no file, so only the added entries are checked for a path inside the
        // test directory.
        if (QLatin1String(c.name) != QLatin1String("Kept")) {
            EXPECT_TRUE(t->fileName.startsWith(dir.path())) << c.name;
        }
    }
    EXPECT_TRUE(rows.contains(QStringLiteral("Archive > Hdr")));
    // The folder of the picked files is stored with a trailing slash.
    EXPECT_EQ(config.LastTemplateDirectory, dir.path() + QLatin1Char('/'));
}

TEST_F(ScriptsPages, BrowseRenamesOnlyGeneratedNames)
{
    // The script carries the fixture header, so every case also gets the Archive category, the
    // *.hdr mask and the ID bytes, whether or not the name changes.
    const QString script = MakeFile(QStringLiteral("Tidy.1sc"), kHeaderFixture);
    struct Case
    {
        const char *before, *after;
    };
    // Only Script12 is replaced by the file's base name. Script0, a bare Script and MyScript all
    // keep their names.
    const Case cases[] = {{"Script12", "Tidy"},
                          {"Script0", "Script0"},
                          {"Script", "Script"},
                          {"MyScript", "MyScript"}};
    // Each pass starts from one script and queues one answer, so the dialog's pick always lands on
    // row 0.
    for (const Case &c : cases) {
        ClearLists();
        AddScript(QLatin1String(c.before));
        fileDialogs.Pick(script);
        Run(17, [&](TFormOptions *d) {
            d->ButtonBrowseScriptFilename->click();
            EXPECT_EQ(d->ListScripts->item(0)->text(),
                      QStringLiteral("Archive > ") + QLatin1String(c.after));
            d->ButtonOk->click();
        });
        const RScriptRecord *s = config.Scripts.At<RScriptRecord>(0);
        EXPECT_EQ(s->name, QLatin1String(c.after));
        EXPECT_EQ(s->fileName, script);
        EXPECT_EQ(s->fileMasks, QStringLiteral("*.hdr"));
        EXPECT_EQ(s->idBytes, QStringLiteral("48 44 52"));
        EXPECT_EQ(s->category, QStringLiteral("Archive"));
    }
}

TEST_F(ScriptsPages, BrowseTakesTheTemplatePrefixIgnoringCase)
{
    struct Case
    {
        const char *file, *name, *mask;
    };
    // Browsing strips a trailing "Template" in any case: "zipTEMPLATE.bt" gives "zip" and mask
    // "*.zip". "MyLongTemplate.bt" keeps its whole base name and gets no mask. This is unlike Add
    // above, which gave MyLong and zipTEMPLATE.
    const Case cases[] = {
        {"zipTEMPLATE.bt", "zip", "*.zip"},
        {"MyLongTemplate.bt", "MyLongTemplate", ""},
        {"Plain.bt", "Plain", ""},
    };
    for (const Case &c : cases) {
        ClearLists();
        // Template3 is the name being replaced in each pass.
        AddTemplate(QStringLiteral("Template3"));
        fileDialogs.Pick(MakeFile(QLatin1String(c.file), "int a;\n"));
        Run(18, [&](TFormOptions *d) {
            d->ButtonBrowseTemplateFilename->click();
            d->ButtonOk->click();
        });
        const RTemplateEntry *t = config.Templates.At<RTemplateEntry>(0);
        EXPECT_EQ(t->name, QLatin1String(c.name)) << c.file;
        EXPECT_EQ(t->fileMasks, QLatin1String(c.mask)) << c.file;
    }
    // With no entry shown the button does nothing.
    ClearLists();
    // The record is cleared first, so the check below sees only this run's dialogs.
    fileDialogs.shown.clear();
    Run(18, [&](TFormOptions *d) { d->ButtonBrowseTemplateFilename->click(); });
    EXPECT_TRUE(fileDialogs.shown.isEmpty());
}

TEST_F(ScriptsPages, CategoryEditsShowInTheRow)
{
    ClearLists();
    AddTemplate(QStringLiteral("PNG"));
    QString row;
    Run(18, [&](TFormOptions *d) {
        // Typing into the combo's editor changes the row text at once, "Cat > PNG", and the value
        // is saved on OK.
        Type(d->ComboTemplateCategory->lineEdit(), QStringLiteral("Cat"));
        row = d->ListTemplates->item(0)->text();
        d->ButtonOk->click();
    });
    EXPECT_EQ(row, QStringLiteral("Cat > PNG"));
    EXPECT_EQ(config.Templates.At<RTemplateEntry>(0)->category, QStringLiteral("Cat"));
}

// ---- the status line

TEST_F(ScriptsPages, StatusNamesEntriesOfTheIndexOnly)
{
    // Template 5 is installed at v1.2. Id 6 is a script, not a template. Template 7 shares its
    // file name with the delete record 8. Only entry 5 is expected to count as from the
    // repository.
    UseIndex("<template><id>5</id><filename>Installed.bt</filename><version>1.2</version>"
             "<category>Images</category></template>\n"
             "<script><id>6</id><filename>Other.1sc</filename><version>2.0</version></script>\n"
             "<template><id>7</id><filename>Gone.bt</filename><version>1.0</version></template>\n"
             "<delete><id>8</id><filename>Gone.bt</filename><version>All</version></delete>\n");
    ClearLists();
    AddTemplate(QStringLiteral("Installed"))->repositoryId = 5;
    AddTemplate(QStringLiteral("OtherKind"))->repositoryId = 6;
    AddTemplate(QStringLiteral("Deleted"))->repositoryId = 7;
    // Mine has no repository id.
    AddTemplate(QStringLiteral("Mine"));
    QStringList statuses;
    QList<bool> shown;
    QStringList categories;
    Run(18, [&](TFormOptions *d) {
        for (int row = 0; row < 4; ++row) {
            d->ListTemplates->setCurrentRow(row);
            statuses << d->LabelTemplateStatus->text();
            // isVisibleTo checks visibility against the dialog itself, so the info button's state
            // is read independently of whether the dialog window is shown.
            shown << d->ButtonTemplateStatusInfo->isVisibleTo(d);
        }
        for (int i = 0; i < d->ComboTemplateCategory->count(); ++i)
            categories << d->ComboTemplateCategory->itemText(i);
    });
    // Only row 0 reports the repository and its version. The other three, including the script id
    // and the deleted template, read as local files.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Installed from repository (v1.2)"),
                                     QStringLiteral("Local file"), QStringLiteral("Local file"),
                                     QStringLiteral("Local file")}));
    EXPECT_EQ(shown, (QList<bool>{true, false, false, false}));
    // No entry has a category, so the combo's one item, Images, is the category given in the
    // index.
    EXPECT_EQ(categories, QStringList{QStringLiteral("Images")});
}

// ---- Edit... and Show...

TEST_F(ScriptsPages, EditAsksThenOpensAnExistingFileOnly)
{
    const QString question = QStringLiteral(
        "This operation will close the Options dialog and save any changes.\nAre you sure you "
        "want to continue?");
    const QString present = MakeFile(QStringLiteral("Here.bt"), "int here;\n");
    const QString missing = dir.filePath(QStringLiteral("Nowhere.bt"));
    ClearLists();
    AddTemplate(QStringLiteral("Here"), present);
    AddTemplate(QStringLiteral("Nowhere"), missing);

    // Cancel: nothing happens.
    bool visible = false;
    Run(18, [&](TFormOptions *d) {
        d->ButtonTemplateEdit->click();
        visible = d->isVisible();
    });
    // Only the question box appeared, and the dialog stayed open without opening a page.
    EXPECT_EQ(boxes, QStringList{question});
    EXPECT_TRUE(visible);
    EXPECT_EQ(PageCount(), 0);

    // A missing file: the error, and the dialog stays.
    boxes.clear();
    // Two queued answers, one for each box this run shows: the question, then the error.
    boxAnswers = {0, 0};
    Run(18, [&](TFormOptions *d) {
        d->ListTemplates->setCurrentRow(1);
        d->ButtonTemplateEdit->click();
        visible = d->isVisible();
        // Nothing is queued for the window to open after the dialog closes.
        EXPECT_TRUE(d->PendingOpenFile.isEmpty());
    });
    EXPECT_EQ(boxes, (QStringList{question, QStringLiteral("Error: The file '") + missing +
                                                QStringLiteral("' could not be found.")}));
    EXPECT_TRUE(visible);

    // An existing file closes the dialog, and the window opens it; the
    // ticked box stops the question.
    TFormOptions::CloseQuestionHook = [](const QString &, int *checked) {
        *checked = 1;
        return 0;
    };
    // A fresh run shows the first entry, Here, whose file exists.
    Run(18, [&](TFormOptions *d) { d->ButtonTemplateEdit->click(); });
    EXPECT_EQ(config.AskCloseForEdit, 0);
    ASSERT_EQ(PageCount(), 1);
    // The window opens the file only after the dialog closes, as its first editor page.
    EXPECT_EQ(gEditorList->At<TFormEdit>(0)->GetFileName(), present);
}

TEST_F(ScriptsPages, ShowClosesTheDialogWithTheEntrysRequest)
{
    // Script 5 is in the index, so the script's status info button is shown.
    UseIndex("<script><id>5</id><filename>S.1sc</filename><version>1.2</version></script>\n");
    ClearLists();
    AddScript(QStringLiteral("S"))->repositoryId = 5;
    boxAnswers = {0};
    int request = 0, entry = 0;
    bool visible = true;
    Run(17, [&](TFormOptions *d) {
        ASSERT_TRUE(d->ButtonScriptStatusInfo->isVisibleTo(d));
        d->ButtonScriptStatusInfo->click();
        // Read after the click, while the closed dialog still holds the request type and the entry
        // id for the window.
        request = d->RepositoryRequest;
        entry = d->RepositoryEntryId;
        visible = d->isVisible();
    });
    EXPECT_EQ(request, 1);
    EXPECT_EQ(entry, 5);
    EXPECT_FALSE(visible);
    // No hook ticks the box here, so the setting is expected to stay 1 after the question is
    // answered.
    EXPECT_EQ(config.AskCloseForStatusInfo, 1);
}

// ---- the comment header

TEST_F(ScriptsPages, HeaderIsReadFromTheHeadOfTextFilesOnly)
{
    // Filler grows the file past three times 65536 bytes. The header at the front is still
    // expected, so only the head of a large file matters.
    QByteArray big = kHeaderFixture;
    while (big.size() < 3 * 65536)
        big += "int filler_line_of_some_length;\n";
    QByteArray crlf = kHeaderFixture;
    crlf.replace("\n", "\r\n");
    struct Case
    {
        const char *file;
        QByteArray bytes;
        const char *category; // null: no header
    };
    // CRLF endings and a UTF-8 byte order mark still give the header. A ";" line counts only when
    // syntax is true. A NUL byte or a 70000-byte line with no newline gives no header.
    const Case cases[] = {
        {"plain.bt", kHeaderFixture, "Archive"},
        {"crlf.bt", crlf, "Archive"},
        {"bom.bt", "\xEF\xBB\xBF" + kHeaderFixture, "Archive"},
        {"big.bt", big, "Archive"},
        {"semi.syntaxorvo", ";  Category: Syntaxes\n", nullptr},
        {"binary.bt", QByteArray("//  Category: X\n\0", 17), nullptr},
        {"oneline.bt", "//  Category: " + QByteArray(70000, 'a'), nullptr},
    };
    for (const Case &c : cases) {
        const QStringList header =
            TFormOptions::ReadCommentHeader(MakeFile(QLatin1String(c.file), c.bytes), false);
        if (!c.category) {
            // value(5) is empty both for an empty list and for a list with an empty field, so
            // either result passes.
            EXPECT_TRUE(header.value(5).isEmpty()) << c.file;
            continue;
        }
        // A file that has a header gives 18 fields.
        ASSERT_EQ(header.size(), 18) << c.file;
        EXPECT_EQ(header[5], QLatin1String(c.category)) << c.file;
        EXPECT_EQ(header[6], QStringLiteral("*.hdr")) << c.file;
        EXPECT_EQ(header[7], QStringLiteral("48 44 52")) << c.file;
    }
    // Syntax files take ";" lines too.
    const QStringList syntax =
        TFormOptions::ReadCommentHeader(dir.filePath(QStringLiteral("semi.syntaxorvo")), true);
    EXPECT_EQ(syntax.value(5), QStringLiteral("Syntaxes"));
    // A missing file and a directory both give an empty list.
    EXPECT_TRUE(
        TFormOptions::ReadCommentHeader(dir.filePath(QStringLiteral("none.bt")), false).isEmpty());
    EXPECT_TRUE(TFormOptions::ReadCommentHeader(dir.path(), false).isEmpty());
}

TEST_F(ScriptsPages, HeaderOfAnOpenFileIsItsDocuments)
{
    const QString path = MakeFile(QStringLiteral("Open.bt"), kHeaderFixture);
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *file = nullptr;
    // Finds the open document for the path among the live files, so the edit below goes to the
    // copy in memory.
    for (RFile *f : RFile::LiveFiles())
        if (f->Kind() == RFile::KindDocument && f->Name() == path)
            file = f;
    ASSERT_TRUE(file);
    const int at = kHeaderFixture.indexOf("Archive");
    // The seven bytes of "Archive" are replaced by the seven of "Capture", so no other offset
    // moves. The file on disk is not saved, yet the header read returns the document's text.
    file->OverwriteBytes(at, 7, "Capture", 0, RFile::UndoSingle);
    EXPECT_EQ(TFormOptions::ReadCommentHeader(path, false).value(5), QStringLiteral("Capture"));
}

// ---- Permissions

TEST_F(ScriptsPages, PermissionRowsShowAndStoreTheirAnswers)
{
    auto *both = new RPermission;
    both->name = QStringLiteral("/t/a.bt");
    // With no edits, the test expects this word to show Allow, Deny and Ask, and to be saved back
    // as 0x1 | 0x20. The 0x200 row is shown as Ask, Ask, Deny and is saved unchanged.
    both->permissions = 0x3 | 0x20;
    config.TemplatePermissions.Append(both);
    auto *ask = new RPermission;
    ask->name = QStringLiteral("/t/b.bt");
    ask->permissions = 0x200;
    config.TemplatePermissions.Append(ask);
    QStringList cells;
    QStringList header;
    Run(20, [&](TFormOptions *d) {
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 4; ++column)
                cells << d->ListPermissions->topLevelItem(row)->text(column);
        for (int column = 0; column < 4; ++column)
            header << d->ListPermissions->headerItem()->text(column);
        d->ButtonOk->click();
    });
    EXPECT_EQ(header, (QStringList{QStringLiteral("Template"), QStringLiteral("ReadOther"),
                                   QStringLiteral("WriteOther"), QStringLiteral("ExecuteDLL")}));
    EXPECT_EQ(cells,
              (QStringList{QStringLiteral("/t/a.bt"), QStringLiteral("Allow"),
                           QStringLiteral("Deny"), QStringLiteral("Ask"), QStringLiteral("/t/b.bt"),
                           QStringLiteral("Ask"), QStringLiteral("Ask"), QStringLiteral("Deny")}));
    EXPECT_EQ(config.TemplatePermissions.At<RPermission>(0)->permissions, 0x1 | 0x20);
    EXPECT_EQ(config.TemplatePermissions.At<RPermission>(1)->permissions, 0x200);
}

TEST_F(ScriptsPages, DelegateOffersTheThreeAnswers)
{
    // The delegate is tested alone, over a one-cell model, without the dialog.
    RPermissionItemDelegate delegate;
    QStandardItemModel model(1, 1);
    model.setData(model.index(0, 0), QStringLiteral("Deny"));
    QWidget parent;
    // The editor is a child of parent. Locals are destroyed in reverse order, so unique_ptr
    // deletes the editor first and Qt detaches it from parent before parent itself is destroyed.
    std::unique_ptr<QWidget> editor(
        delegate.createEditor(&parent, QStyleOptionViewItem(), model.index(0, 0)));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    ASSERT_TRUE(combo);
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("Ask"), QStringLiteral("Allow"),
                                  QStringLiteral("Deny")}));
    delegate.setEditorData(combo, model.index(0, 0));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Deny"));
    // The match is by exact text, so "deny" selects nothing and the index becomes -1.
    model.setData(model.index(0, 0), QStringLiteral("deny"));
    delegate.setEditorData(combo, model.index(0, 0));
    EXPECT_EQ(combo->currentIndex(), -1);
    combo->setCurrentIndex(1);
    // The chosen text, not its index, is written back to the model.
    delegate.setModelData(combo, &model, model.index(0, 0));
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Allow"));
}

TEST_F(ScriptsPages, NewRowsMeetTheirTemplateThroughALink)
{
    const QString real = MakeFile(QStringLiteral("Real.bt"), "int a;\n");
    const QString link = dir.filePath(QStringLiteral("Link.bt"));
    // A link to the picked file checks that a lookup through the link finds the row for the real
    // path.
    ASSERT_TRUE(QFile::link(real, link));
    auto *earlier = new RPermission;
    earlier->name = QStringLiteral("/t/earlier.bt");
    config.TemplatePermissions.Append(earlier);
    fileDialogs.Pick(real);
    Run(20, [&](TFormOptions *d) {
        // An answer typed before New survives the table's refill.
        d->ListPermissions->topLevelItem(0)->setText(3, QStringLiteral("Allow"));
        // New refills the table. The Allow typed into the earlier row stays, and the new row is
        // added last and made current.
        d->ButtonPermissionNew->click();
        ASSERT_EQ(d->ListPermissions->topLevelItemCount(), 2);
        EXPECT_EQ(d->ListPermissions->topLevelItem(0)->text(3), QStringLiteral("Allow"));
        QTreeWidgetItem *row = d->ListPermissions->topLevelItem(1);
        EXPECT_EQ(d->ListPermissions->currentItem(), row);
        EXPECT_EQ(row->text(1), QStringLiteral("Ask"));
        // Through the cell's own editor, as a user picks the answer.
        d->ListPermissions->setCurrentItem(row, 2);
        d->ListPermissions->editItem(row, 2);
        // findChild returns the first matching descendant. Here that is the editor that editItem
        // just opened.
        auto *combo = d->ListPermissions->findChild<QComboBox *>();
        ASSERT_TRUE(combo);
        combo->setCurrentIndex(combo->findText(QStringLiteral("Deny")));
        // Moving the current cell commits the open editor's data through the delegate, so the cell
        // then reads Deny.
        d->ListPermissions->setCurrentItem(row, 0);
        EXPECT_EQ(row->text(2), QStringLiteral("Deny"));
        d->ButtonOk->click();
    });
    ASSERT_EQ(config.TemplatePermissions.Count, 2);
    // The Allow typed before New is saved in the earlier row's word.
    EXPECT_EQ(config.TemplatePermissions.At<RPermission>(0)->permissions, 0x100);
    EXPECT_EQ(config.TemplatePermissions.At<RPermission>(1)->name, real);
    // Asked through the link, the new row reports the Deny picked for it and no bits in its low
    // pair.
    EXPECT_EQ(config.GetTemplatePermissions(link) & 0x30, 0x20);
    EXPECT_EQ(config.GetTemplatePermissions(link) & 0x3, 0);
}

// Reset puts the repository's default templates in place of the list; a
// repository that holds none of them leaves the user's entries, and says so.
TEST_F(ScriptsPages, ResetKeepsTheListWhenNoDefaultCanBeInstalled)
{
    // The hook is global, so it is saved here and put back at the end.
    const auto saved = RDefaultListHooks::InstallByName;
    ClearLists();
    AddTemplate(QStringLiteral("Mine"), QStringLiteral("/t/mine.bt"));
    // Static so the captureless lambda below can reach it.
    static QStringList offered;
    offered.clear();
    // This hook reports every name as missing.
    RDefaultListHooks::InstallByName = [](int, const QString &name, RList &, QStringList *, int) {
        offered << name;
        return -1; // the repository has no such entry
    };
    QStringList rows;
    Run(18, [&](TFormOptions *d) {
        // One answer confirms the reset, and the other dismisses the message that follows.
        boxAnswers = {0, 0};
        d->ButtonReset->click();
        rows = Rows(d->ListTemplates);
        d->ButtonOk->click();
    });
    // Eight default names are offered. Since none installs, Mine stays and a second box explains
    // why.
    EXPECT_EQ(offered.size(), 8);
    EXPECT_EQ(rows, QStringList{QStringLiteral("Mine")});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1], QStringLiteral("The default templates are not available from the "
                                       "repository. The list of templates was left as it is."));
    ASSERT_EQ(config.Templates.Count, 1);
    EXPECT_EQ(config.Templates.At<RTemplateEntry>(0)->name, QStringLiteral("Mine"));

    // With the defaults at hand they replace the list.
    RDefaultListHooks::InstallByName = [](int kind, const QString &name, RList &list,
                                          QStringList *, int) {
        // Only BMP.bt, for kind 0, installs. The hook returns the new entry's index in the list.
        if (kind != 0 || name != QStringLiteral("BMP.bt"))
            return -1;
        auto *entry = new RTemplateEntry;
        entry->name = QStringLiteral("BMP");
        list.Append(entry);
        return list.Count - 1;
    };
    boxes.clear();
    Run(18, [&](TFormOptions *d) {
        boxAnswers = {0};
        d->ButtonReset->click();
        rows = Rows(d->ListTemplates);
        d->ButtonOk->click();
    });
    // Restored before the checks that follow, so a failed ASSERT below cannot leave the hook set
    // for later tests.
    RDefaultListHooks::InstallByName = saved;
    EXPECT_EQ(rows, QStringList{QStringLiteral("BMP")});
    // A full install needs only the confirmation box.
    EXPECT_EQ(boxes.size(), 1);
    ASSERT_EQ(config.Templates.Count, 1);
    EXPECT_EQ(config.Templates.At<RTemplateEntry>(0)->name, QStringLiteral("BMP"));
}

TEST_F(ScriptsPages, GlobalDenyBeatsARowsAllow)
{
    const QString path = MakeFile(QStringLiteral("W.bt"), "int a;\n");
    auto *row = new RPermission;
    row->name = path;
    // The row has its own bits set before the global deny box is ticked.
    row->permissions = 0x10 | 0x1;
    config.TemplatePermissions.Append(row);
    config.PermissionDeny = 0;
    Run(20, [&](TFormOptions *d) {
        EXPECT_FALSE(d->CheckPermissionDenyWrite->isChecked());
        d->CheckPermissionDenyWrite->click();
        d->ButtonOk->click();
    });
    // Ticking the box stores 0x40 in PermissionDeny. The row lookup then reports 0x20 in place of
    // the row's 0x10, while the 0x1 bit is left as it was.
    EXPECT_EQ(config.PermissionDeny, 0x40);
    const int32_t word = config.GetTemplatePermissions(path);
    EXPECT_EQ(word & 0x30, 0x20);
    EXPECT_EQ(word & 0x3, 0x1);
    // The boxes come back checked, and the page's reset clears them and the rows.
    Run(20, [&](TFormOptions *d) {
        // The box is read back from the saved setting. Reset, confirmed once, clears both the box
        // and every row, and OK saves that.
        EXPECT_TRUE(d->CheckPermissionDenyWrite->isChecked());
        boxAnswers = {0};
        d->ButtonReset->click();
        EXPECT_FALSE(d->CheckPermissionDenyWrite->isChecked());
        EXPECT_EQ(d->ListPermissions->topLevelItemCount(), 0);
        d->ButtonOk->click();
    });
    EXPECT_EQ(config.PermissionDeny, 0);
    EXPECT_EQ(config.TemplatePermissions.Count, 0);
}

TEST_F(ScriptsPages, EmptyPermissionPathBlocksOk)
{
    auto *row = new RPermission;
    row->name = QStringLiteral("/t/a.bt");
    config.TemplatePermissions.Append(row);
    bool visible = false;
    Run(20, [&](TFormOptions *d) {
        // Blanking the path makes OK fail. The dialog stays open on the same page with an error,
        // and the saved row keeps its old name.
        d->ListPermissions->topLevelItem(0)->setText(0, QString());
        d->ButtonOk->click();
        visible = d->isVisible();
        EXPECT_EQ(d->CurrentPage, 20);
    });
    EXPECT_TRUE(visible);
    EXPECT_TRUE(
        boxes.contains(QStringLiteral("Error: A Template permission exists with no name.")));
    EXPECT_EQ(config.TemplatePermissions.At<RPermission>(0)->name, QStringLiteral("/t/a.bt"));
}

// ---- opening at a named template

TEST_F(ScriptsPages, NamedTemplateIsFoundByItsExpandedPath)
{
    // ($TEMPLATEDIR) expands to the test directory, so A's stored path has an expanded form to
    // look for.
    config.SetTemplateDirectory(dir.path());
    ClearLists();
    AddTemplate(QStringLiteral("Z"), QStringLiteral("/elsewhere/z.bt"));
    AddTemplate(QStringLiteral("A"), QStringLiteral("($TEMPLATEDIR)/a.bt"));
    QString expanded;
    ASSERT_GE(ExpandPathVariables(QStringLiteral("($TEMPLATEDIR)/a.bt"), expanded), 0);
    // Guards against the variable staying unexpanded, which would make the first and last cases
    // identical.
    ASSERT_NE(expanded, QStringLiteral("($TEMPLATEDIR)/a.bt"));
    struct Case
    {
        QString name;
        int row;
    };
    const Case cases[] = {
        {expanded, 1}, {expanded.toUpper(), 0}, {QStringLiteral("($TEMPLATEDIR)/a.bt"), 0}};
    for (const Case &c : cases) {
        int row = -1;
        QString shownName;
        // drive runs with the dialog that ShowOptions opens. It is reset afterwards so later calls
        // do not run it.
        drive = [&](TFormOptions *d) {
            row = d->ListTemplates->currentRow();
            shownName = d->EditTemplateName->text();
        };
        w->ShowOptions(18, c.name);
        drive = nullptr;
        EXPECT_EQ(row, c.row) << c.name.toStdString();
        EXPECT_EQ(shownName, c.row == 1 ? QStringLiteral("A") : QStringLiteral("Z"));
    }
}

} // namespace
