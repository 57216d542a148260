// Data-file dialogs and inserting or overwriting with a file, through the
// Edit menu's actions where a user would go.
#include "FileDialogAnswers.h"
#include "FileTestSupport.h"

#include "document/RUndoLog.h"
#include "mainwindow/RMainWindowServices.h"
#include "widgets/RTableView.h"

#include <QDir>
#include <QStandardItemModel>

#include <sys/stat.h>

using mwtest::MainWindowTest;

namespace {

QByteArray Counting(int n, int seed = 0)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(seed + i * 3 + i / 7);
    return b;
}

class DataFilesTest : public MainWindowTest
{
protected:
    orvotest::FileDialogAnswers fileDialogs;
    QList<orvotest::ShownFileDialog> &calls = fileDialogs.shown;
    QString answer;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        fileDialogs.Always(QString());
        config.DataFolder.clear();
    }

    void TearDown() override
    {
        delete frame;
        frame = nullptr;
        DeleteLiveFiles(RFile::KindDocument);
        MainWindowTest::TearDown();
        // Sources of insertions that documents were still reading.
        DeleteLiveFiles(RFile::KindTemporary);
    }

    TFormEdit *OpenBytes(const QByteArray &bytes, const QString &name = QStringLiteral("doc.bin"))
    {
        TFormEdit *page = Open(MakeFile(name, bytes));
        EXPECT_TRUE(page);
        return page;
    }

    static int SourceCount(const QString &path)
    {
        int n = 0;
        for (RFile *f : RFile::LiveFiles())
            if (f->Kind() == RFile::KindTemporary && f->Name() == path)
                ++n;
        return n;
    }
};

} // namespace

// Overwriting runs past the end where the file is longer than what is left,
// and keeps the size inside; either is one undo step named "Overwrite File".
TEST_F(DataFilesTest, OverwriteFileReplacesAndGrowsAsOneUndoStep)
{
    const QByteArray original = Counting(100);
    const QByteArray data = Counting(20, 0x40);
    answer = MakeFile(QStringLiteral("twenty.bin"), data);
    fileDialogs.Always(answer);
    struct Case
    {
        Rint64 position;
        int size;
    } cases[] = {{90, 110}, {10, 100}, {100, 120}, {0, 100}};
    for (const Case &c : cases) {
        TFormEdit *page = OpenBytes(original, QStringLiteral("doc%1.bin").arg(c.position));
        ASSERT_TRUE(page);
        RFile *doc = page->GetFile();
        page->SetCursorPosition(c.position, RNavReason::None);
        w->ActionEditOverwriteFile->trigger();

        QByteArray model = original;
        model.replace(int(c.position), std::min<int>(20, 100 - int(c.position)), data);
        EXPECT_EQ(doc->Size(), c.size) << c.position;
        EXPECT_EQ(Bytes(doc), model) << c.position;
        EXPECT_EQ(page->GetSelectionStart(), c.position);
        EXPECT_EQ(page->GetSelectionSize(), 20);
        EXPECT_EQ(page->GetCursorPosition(), c.position + 20);
        EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Overwrote: 20 [14h] bytes"));
        EXPECT_EQ(calls.last().title, QStringLiteral("Overwrite File"));
        EXPECT_EQ(calls.last().nameFilters, QStringLiteral("All Files (*)"));
        EXPECT_EQ(doc->UndoLog()->CurrentUndoKind(), 36);

        w->ActionEditUndo->trigger();
        EXPECT_EQ(Bytes(doc), original) << c.position;
        EXPECT_FALSE(doc->IsModified());
        w->ActionEditRedo->trigger();
        EXPECT_EQ(Bytes(doc), model) << c.position;
        doc->SetModified(false);
        EXPECT_EQ(w->CloseFile(page, true, false, 1), 1);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Insert File puts the file's bytes at the caret, selects them and remembers
// the folder for the next data-file dialog; a large file's source document
// is kept and found again, a small one is not kept.
TEST_F(DataFilesTest, InsertFileAtCaretAndReuseOfItsSource)
{
    const QByteArray original = Counting(64);
    TFormEdit *page = OpenBytes(original);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QByteArray large = Counting(200000, 5);
    answer = MakeFile(QStringLiteral("sub/large.bin"), large);
    fileDialogs.Always(answer);

    page->SetCursorPosition(8, RNavReason::None);
    w->ActionEditInsertFile->trigger();
    QByteArray model = original;
    model.insert(8, large);
    EXPECT_EQ(Bytes(doc), model);
    EXPECT_EQ(page->GetSelectionStart(), 8);
    EXPECT_EQ(page->GetSelectionSize(), large.size());
    EXPECT_EQ(doc->UndoLog()->CurrentUndoKind(), 8);
    EXPECT_TRUE(w->GetStatusMessage().startsWith(QStringLiteral("Inserted: 200000 ")));
    EXPECT_EQ(calls.last().title, QStringLiteral("Insert File"));
    EXPECT_EQ(config.DataFolder, dir.path() + QStringLiteral("/sub/"));

    page->SetCursorPosition(0, RNavReason::None);
    w->ActionEditInsertFile->trigger();
    EXPECT_EQ(calls.last().directory + QLatin1Char('/'), dir.path() + QStringLiteral("/sub/"));
    model.insert(0, large);
    EXPECT_EQ(Bytes(doc), model);
    EXPECT_EQ(SourceCount(answer), 1) << "the second insertion reuses the source";

    answer = MakeFile(QStringLiteral("small.bin"), QByteArray("xyz"));

    fileDialogs.Always(answer);
    page->SetCursorPosition(0, RNavReason::None);
    w->ActionEditInsertFile->trigger();
    model.insert(0, "xyz");
    EXPECT_EQ(Bytes(doc), model);
    EXPECT_EQ(SourceCount(answer), 0) << "copied bytes leave no source open";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// An empty file is refused with the operation's own words; once it has
// bytes, the next insertion sees them (no stale copy of the empty file).
TEST_F(DataFilesTest, EmptyFileIsRefusedAndLaterContentIsSeen)
{
    const QByteArray original = Counting(100);
    TFormEdit *page = OpenBytes(original);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    answer = MakeFile(QStringLiteral("empty.bin"), QByteArray());
    fileDialogs.Always(answer);

    w->ActionEditInsertFile->trigger();
    w->ActionEditOverwriteFile->trigger();
    EXPECT_EQ(errors, QStringList({QStringLiteral("Cannot insert an empty file."),
                                   QStringLiteral("Cannot overwrite an empty file.")}));
    EXPECT_EQ(Bytes(doc), original);
    EXPECT_FALSE(doc->IsModified());

    MakeFile(QStringLiteral("empty.bin"), QByteArray("now"));
    EXPECT_EQ(w->InsertFileData(page, answer, 0, false), 0);
    EXPECT_EQ(Bytes(doc), QByteArray("now") + original);
}

// Names that cannot be read as a file get the loading error and change
// nothing; a pipe is refused at once instead of waiting for a writer.
TEST_F(DataFilesTest, UnreadableSourcesAreReported)
{
    const QByteArray original = Counting(32);
    TFormEdit *page = OpenBytes(original);
    ASSERT_TRUE(page);
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    for (const QString &name : {missing, pipe, dir.path()}) {
        errors.clear();
        EXPECT_EQ(w->InsertFileData(page, name, 4, true), -1);
        EXPECT_EQ(errors, QStringList(QStringLiteral("A problem occurred loading file '") + name +
                                      QStringLiteral("':\n")));
    }
    EXPECT_EQ(Bytes(page->GetFile()), original);
    EXPECT_EQ(w->InsertFileData(nullptr, missing, 0, false), -1);
}

// An overwrite whose insertion fails after the deletion takes the deletion
// back: same bytes, still unmodified, no undo or redo step left behind.
TEST_F(DataFilesTest, OverwriteWhoseInsertFailsRestoresTheDeletedBytes)
{
    const QByteArray original = Counting(100);
    TFormEdit *page = OpenBytes(original);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    ASSERT_EQ(doc->OverwriteBytes(0, 1, "Q", -1, RFile::UndoSingle), 1);
    doc->SetModified(false);
    QByteArray model = original;
    model[0] = 'Q';
    const int undoSteps = doc->UndoLog()->UndoCount();

    // The source was opened for an earlier insertion and its file has since
    // been cut short: reading its bytes now fails.
    const QString path = MakeFile(QStringLiteral("shrunk.bin"), Counting(20, 9));
    RFile *source = NewFileObject(RFile::KindTemporary, RFile::DeviceFile);
    ASSERT_EQ(source->Open(path, true), 0);
    ASSERT_EQ(source->Size(), 20);
    ASSERT_TRUE(QFile::resize(path, 0));

    EXPECT_EQ(w->InsertFileData(page, path, 40, true), -1);
    EXPECT_EQ(Bytes(doc), model);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->UndoLog()->UndoCount(), undoSteps);
    EXPECT_EQ(doc->UndoLog()->RedoCount(), 0);
    w->ActionEditUndo->trigger();
    EXPECT_EQ(Bytes(doc), original) << "the earlier edit is the one undone";
}

// The data-file wrappers: captions, filters, start folder and the folder
// remembered; a cancelled dialog leaves it; CSV export through a table.
TEST_F(DataFilesTest, DataFileDialogsAndTableExport)
{
    config.LastDirectory = dir.path();
    struct Wrapper
    {
        int which;
        int kind;
        const char *caption, *filter;
    } wrappers[] = {
        {0, 2, "Export CSV File", "CSV Files (*.csv);;Text Files (*.txt);;All Files (*)"},
        {1, 0, "Import CSV File", "CSV Files (*.csv);;Text Files (*.txt);;All Files (*)"},
        {2, 2, "Export XML File", "XML Files (*.xml);;All Files (*)"},
        {3, 0, "Import XML File", "XML Files (*.xml);;All Files (*)"},
        {4, 2, "Export Text File", "Text Files (*.txt);;All Files (*)"},
    };
    const auto ask = [this](int which, const QString &name) {
        switch (which) {
        case 0:
            return w->GetExportCSVFileName(name);
        case 1:
            return w->GetImportCSVFileName(name);
        case 2:
            return w->GetExportXMLFileName(name);
        case 3:
            return w->GetImportXMLFileName(name);
        default:
            return w->GetExportTextFileName(name);
        }
    };
    for (const Wrapper &x : wrappers) {
        calls.clear();
        EXPECT_TRUE(ask(x.which, QStringLiteral("name.dat")).isEmpty());
        ASSERT_EQ(calls.size(), 1);
        EXPECT_EQ(int(calls[0].kind), x.kind);
        EXPECT_EQ(calls[0].title, QLatin1String(x.caption));
        EXPECT_EQ(calls[0].nameFilters, QLatin1String(x.filter));
        EXPECT_EQ(calls[0].preselected.value(0), dir.path() + QStringLiteral("/name.dat"));
        EXPECT_TRUE(config.DataFolder.isEmpty());
    }

    QStandardItemModel model(2, 2);
    model.setItem(0, 0, new QStandardItem(QStringLiteral("a")));
    model.setItem(0, 1, new QStandardItem(QStringLiteral("b,c")));
    model.setItem(1, 0, new QStandardItem(QStringLiteral("1")));
    model.setItem(1, 1, new QStandardItem(QStringLiteral("2")));
    RTableView view;
    view.setModel(&model);
    calls.clear();
    EXPECT_EQ(w->ExportViewCSV(QStringLiteral("Results"), &view), -90);
    EXPECT_EQ(calls.last().preselected.value(0), dir.path() + QStringLiteral("/Results.csv"));

    QDir(dir.path()).mkdir(QStringLiteral("out"));
    answer = dir.filePath(QStringLiteral("out/table.csv"));
    fileDialogs.Always(answer);
    EXPECT_EQ(w->ExportViewCSV(QStringLiteral("Results"), &view), 0);
    QFile written(answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray text = written.readAll();
    EXPECT_TRUE(text.contains("b,c")) << text.constData();
    EXPECT_EQ(config.DataFolder, dir.path() + QStringLiteral("/out/"));
}

// A read-only document refuses both, keeps its bytes and its undo list,
// and no source document is left open for the refused file.
TEST_F(DataFilesTest, ReadOnlyDocumentRefusesInsertAndOverwrite)
{
    const QByteArray original = Counting(50);
    TFormEdit *page = OpenBytes(original);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    doc->SetReadOnly(true);
    const QString path = MakeFile(QStringLiteral("big.bin"), Counting(5000, 1));
    EXPECT_EQ(w->InsertFileData(page, path, 10, false), -1);
    EXPECT_EQ(w->InsertFileData(page, path, 10, true), -1);
    EXPECT_EQ(w->InsertFileData(page, path, 45, true), -1);
    EXPECT_EQ(Bytes(doc), original);
    EXPECT_EQ(doc->UndoLog()->UndoCount(), 0);
    EXPECT_EQ(SourceCount(path), 0);
}
