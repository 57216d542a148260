// Opening files: the already-open questions, missing files, untitled names,
// shell links, processes, special files and the recent-files list.
#include "FileDialogAnswers.h"
#include "FileTestSupport.h"

#include "base/files/RShellLink.h"
#include "../common/ShellLinkBytes.h"
#include "mainwindow/RMainWindowServices.h"
#include "platform/RDrives.h"
#include "results/TFormOutput.h"

#include <QDir>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using mwtest::MainWindowTest;

using namespace shelllinktest;

TEST_F(MainWindowTest, AlreadyOpenFileViewDuplicateAndModified)
{
    const QString path = MakeFile(QStringLiteral("data.bin"), QByteArray(64, 'a'));
    int r = 0;
    TFormEdit *first = Open(path, &r);
    ASSERT_TRUE(first);
    EXPECT_EQ(r, 0);
    // "View File" from the settings: the page is shown, nothing new.
    config.OpenDuplicate = 2;
    EXPECT_EQ(Open(path, &r), first);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("File '") + path +
                                         QStringLiteral("' is already open."));
    EXPECT_EQ(PageCount(), 1);
    // Asked, "&Duplicate" with the box ticked: a second page, the setting kept.
    config.OpenDuplicate = 0;
    answers << qMakePair(6, 1);
    TFormEdit *second = Open(path, &r);
    EXPECT_EQ(r, 0);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(PageCount(), 2);
    EXPECT_EQ(config.OpenDuplicate, 1);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Duplicated file '") + path +
                                         QStringLiteral("'."));
    // Modified, revert mode 0: nothing changes and the result is 0.
    RFile *doc = first->GetFile();
    doc->OverwriteBytes(0, 1, "z", 0, RFile::UndoSingle);
    ASSERT_TRUE(doc->IsModified());
    QString name = path;
    EXPECT_EQ(w->OpenFile(true, name, nullptr, false, 0, true, true, nullptr, -1, -1, -1, 0), 0);
    EXPECT_EQ(PageCount(), 2);
    EXPECT_EQ(Bytes(doc).at(0), 'z');
    EXPECT_TRUE(questions.size() == 1);
}

TEST_F(MainWindowTest, MissingFileCommandLineAndDialog)
{
    const QString path = dir.filePath(QStringLiteral("missing.bin"));
    int r = 0;
    // From the command line: asked; "&Ignore" gives -1 without an error.
    answers << qMakePair(1, 0);
    EXPECT_EQ(Open(path, &r, true), nullptr);
    EXPECT_EQ(r, -1);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("File '") + path +
                                QStringLiteral("' does not exist. Would you like to create the "
                                               "file?"));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    // "&Create" makes an empty file on disk and opens it.
    answers << qMakePair(0, 0);
    TFormEdit *page = Open(path, &r, true);
    ASSERT_TRUE(page);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(page->GetFile()->Size(), 0);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Created file '") + path +
                                         QStringLiteral("'."));
    // From the Open dialog a missing file is an open error, not a question.
    questions.clear();
    EXPECT_EQ(Open(dir.filePath(QStringLiteral("other.bin")), &r, false), nullptr);
    EXPECT_EQ(r, -1);
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(MainWindowTest, UntitledNamesNeverTouchTheDiskAndTemplatesGetTheHeader)
{
    const QString uuid = QUuid::createUuid().toString();
    const QDir cwd = QDir::current();
    int r = 0;
    TFormEdit *page = Open(QStringLiteral("Untitled|") + uuid, &r);
    ASSERT_TRUE(page);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(page->GetFile()->Name(), QStringLiteral("Untitled"));
    ASSERT_TRUE(page->GetFile()->Uuid());
    EXPECT_EQ(page->GetFile()->Uuid()->toString(), uuid);
    EXPECT_EQ(page->GetFile()->Size(), 0);
    EXPECT_FALSE(cwd.exists(QStringLiteral("Untitled")));
    // It goes to the recent list with its identifier.
    EXPECT_EQ(config.RecentFiles.Get(0), QStringLiteral("Untitled|") + uuid);

    TFormEdit *tmpl = Open(QStringLiteral("Template1.bt|") + QUuid::createUuid().toString(), &r);
    ASSERT_TRUE(tmpl);
    EXPECT_EQ(Bytes(tmpl->GetFile()), TFormOrvoEd::NewFileHeader(2));
    EXPECT_FALSE(cwd.exists(QStringLiteral("Template1.bt")));
    // The same untitled name with the same identifier is the open one.
    EXPECT_EQ(w->FindOpenFileIndex(QStringLiteral("Untitled|") + uuid, 0),
              page->GetFile()->FileId());
    EXPECT_EQ(w->FindOpenFileIndex(QStringLiteral("untitled|") + uuid, 0), -1);
}

TEST_F(MainWindowTest, RecentListSkipsNamesWithWildcards)
{
    config.RecentFiles.Clear();
    int r = 0;
    Open(dir.filePath(QStringLiteral("a?b.bin")), &r);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(config.RecentFiles.GetCount(), 0);
    // A name that could not be opened stays out; one that opened goes in.
    Open(dir.filePath(QStringLiteral("gone.bin")), &r);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(config.RecentFiles.GetCount(), 0);
    const QString here = MakeFile(QStringLiteral("here.bin"), QByteArray("x"));
    ASSERT_TRUE(Open(here, &r));
    EXPECT_EQ(config.RecentFiles.GetCount(), 1);
    EXPECT_EQ(config.RecentFiles.Get(0), here);
}

TEST_F(MainWindowTest, ShellLinks)
{
    const QString target = MakeFile(QStringLiteral("target.bin"), QByteArray("TARGET"));
    int r = 0;
    // ".LNK" in capitals and a ".lnk" with other first bytes open as files.
    const QString upper = MakeFile(QStringLiteral("x.LNK"), LinkToPath(target.toUtf8()));
    TFormEdit *page = Open(upper, &r);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetFile()->Name(), upper);
    const QString plain = MakeFile(QStringLiteral("y.lnk"), QByteArray("not a link at all"));
    page = Open(plain, &r);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetFile()->Name(), plain);
    EXPECT_TRUE(questions.isEmpty());
    // A real link, asked "Open &Target".
    const QString link = MakeFile(QStringLiteral("t.lnk"), LinkToPath(target.toUtf8()));
    answers << qMakePair(0, 0);
    page = Open(link, &r);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetFile()->Name(), target);
    EXPECT_EQ(questions.size(), 1);
    // "&Cancel" gives -90.
    const QString link2 = MakeFile(QStringLiteral("t2.lnk"), LinkToPath(target.toUtf8()));
    answers << qMakePair(1, 0);
    EXPECT_EQ(Open(link2, &r), nullptr);
    EXPECT_EQ(r, -90);
    // A link to a folder opens the Open File dialog there and gives -1.
    config.LinkHandling = 1;
    orvotest::FileDialogAnswers fileDialogs;
    fileDialogs.Cancel();
    const QString folderLink = MakeFile(QStringLiteral("f.lnk"), LinkToPath(dir.path().toUtf8()));
    EXPECT_EQ(Open(folderLink, &r), nullptr);
    EXPECT_EQ(r, -1);
    ASSERT_EQ(fileDialogs.shown.size(), 1);
    EXPECT_EQ(fileDialogs.shown[0].directory, QDir(dir.path()).absolutePath());
}

TEST_F(MainWindowTest, TruncatedLinkWarnsAndOpensItself)
{
    config.LinkHandling = 1;
    const QString link = MakeFile(QStringLiteral("cut.lnk"), LinkToPath("/nowhere").left(0x50));
    int r = 0;
    TFormEdit *page = Open(link, &r);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetFile()->Name(), link);
    EXPECT_EQ(w->GetStatusMessage(),
              QStringLiteral("Target could not be extracted from 'cut.lnk'."));
}

TEST_F(MainWindowTest, ProcessesAndSpecialFilesFailWithoutBlocking)
{
    int r = 0;
    // No process of that id or name runs.
    EXPECT_EQ(Open(QStringLiteral("Process: no_such_process_zz (2147483000)"), &r), nullptr);
    EXPECT_EQ(r, -1);
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.last(),
              QStringLiteral("Could not load process no_such_process_zz (2147483000)."));
    EXPECT_EQ(Open(QStringLiteral("Process: "), &r), nullptr);
    EXPECT_EQ(errors.last(), QStringLiteral("Could not open process."));
    // A FIFO, a folder and a socket get the open error at once.
    const QString fifo = dir.filePath(QStringLiteral("pipe.bin"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(Open(fifo, &r), nullptr);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(Open(dir.path(), &r), nullptr);
    EXPECT_EQ(r, -1);
    const QString sock = dir.filePath(QStringLiteral("s.sock"));
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    strncpy(addr.sun_path, QFile::encodeName(sock).constData(), sizeof(addr.sun_path) - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)), 0);
    EXPECT_EQ(Open(sock, &r), nullptr);
    EXPECT_EQ(r, -1);
    ::close(fd);
    EXPECT_EQ(PageCount(), 0);
}

TEST_F(MainWindowTest, OpenDialogOpensEveryChoiceAndMakesTheLastCurrent)
{
    const QStringList chosen = {MakeFile(QStringLiteral("1.bin"), "1"),
                                MakeFile(QStringLiteral("2.bin"), "2"),
                                MakeFile(QStringLiteral("3.bin"), "3")};
    orvotest::FileDialogAnswers fileDialogs;
    fileDialogs.Pick(chosen);
    EXPECT_EQ(w->ShowOpenDialog(0, QString()), 0);
    ASSERT_EQ(fileDialogs.shown.size(), 1);
    EXPECT_EQ(fileDialogs.shown[0].kind, orvotest::ShownFileDialog::OpenSeveral);
    EXPECT_EQ(fileDialogs.shown[0].title, QStringLiteral("Open File"));
    EXPECT_EQ(fileDialogs.shown[0].nameFilters, QStringLiteral("All Files (*)"));
    EXPECT_EQ(PageCount(), 3);
    ASSERT_TRUE(gCurrentFile);
    EXPECT_EQ(gCurrentFile->Name(), chosen[2]);
    fileDialogs.Cancel();
    EXPECT_EQ(w->ShowOpenDialog(2, QString()), -1);
    EXPECT_EQ(PageCount(), 3);
}

// A script's drive opens as a page of the window and becomes the script's
// document; a process that does not run is not opened and the window says so.
TEST_F(MainWindowTest, AScriptOpensDrivesAsPagesAndIsToldProcessesFail)
{
    TFormEdit *first = Open(MakeFile(QStringLiteral("first.bin"), QByteArray("abc")));
    ASSERT_NE(first, nullptr);
    const QString disk = MakeFile(QStringLiteral("disk.img"), QByteArray(4096, 'D'));
    RDrives::SetFileDisk(0, disk.toStdString(), 512);
    const int before = PageCount();
    const QString script =
        MakeFile(QStringLiteral("drive.1sc"),
                 QByteArray("int r = OpenPhysicalDrive(0);\n"
                            "Printf(\"drive %d %d %c\\n\", r, IsPhysicalDrive(), ReadByte(5));\n"
                            "Printf(\"process %d\\n\", OpenProcessByName(\"no_such_zz\"));\n"));
    ASSERT_EQ(w->RunScriptOrTemplate(1, first, script, 0, QString(), 1, nullptr), 0);
    WaitForRuns();
    RDrives::ClearFileDisks();
    EXPECT_EQ(PageCount(), before + 1);
    const QString output = w->OutputPanel()->GetText();
    EXPECT_TRUE(output.contains(QStringLiteral("drive 0 1 D"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("process -1"))) << output.toStdString();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.last(), QStringLiteral("Could not load process no_such_zz."));
}

// UTF-16 text opens in the byte order its contents show, with and without
// a byte-order mark: the text view reads the words and the lines.
TEST_F(MainWindowTest, Utf16TextOpensInTheByteOrderItIsWrittenIn)
{
    const auto utf16 = [](const QString &text, bool big) {
        QByteArray out;
        for (QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            out.append(big ? hi : lo);
            out.append(big ? lo : hi);
        }
        return out;
    };
    const QString plain = QStringLiteral("Hello world\nsecond line\nthird\n");
    const QString marked = QString::fromUtf16(u"ab\u2028cd\r\nef");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        int endian;
        QStringList lines;
    };
    const Case cases[] = {
        {"be.txt", utf16(plain, true), 1, {"Hello world", "second line", "third", ""}},
        {"le.txt", utf16(plain, false), 0, {"Hello world", "second line", "third", ""}},
        {"bombe.txt", QByteArray("\xFE\xFF", 2) + utf16(marked, true), 1, {"ab", "cd", "ef"}},
        {"bomle.txt", QByteArray("\xFF\xFE", 2) + utf16(marked, false), 0, {"ab", "cd", "ef"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFormEdit *page = Open(MakeFile(QString::fromLatin1(c.name), c.bytes));
        ASSERT_TRUE(page);
        ASSERT_TRUE(page->IsTextMode());
        EXPECT_EQ(page->GetEndian(), c.endian);
        ASSERT_EQ(page->GetLineCount(), c.lines.size());
        for (int i = 0; i < c.lines.size(); ++i) {
            QString text;
            page->GetLineText(i, &text, 1000);
            EXPECT_EQ(text, c.lines[i]) << "line " << i;
        }
    }
}
