// Command-line arguments in the running window: file names with wildcards
// and positions, and options reaching the commands that own them.
#include "FileTestSupport.h"

#include "base/files/RFolders.h"
#include "editor/REditOrvo.h"
#include "TestUtil.h"
#include "analysis/RCompare.h"
#include "platform/RDrives.h"
#include "tools/TFormCompare.h"

namespace {

// Texts of the message boxes caught by the silent hook. The hook's int argument is dropped.
QStringList sCmdBoxes;

class CommandLineTest : public mwtest::MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        sCmdBoxes.clear();
        // Boxes are stored, not shown, so a warning cannot block the test waiting for a click.
        SetSilentBoxHook([](int, const QString &text) { sCmdBoxes << text; });
    }
    void TearDown() override
    {
        // Removed before the base teardown so later tests do not write to this list.
        SetSilentBoxHook(nullptr);
        MainWindowTest::TearDown();
    }
    // As these tests use it, the result is 0 when the argument was handled and -1 when it was
    // refused.
    int Arg(const QString &a) { return w->ProcessCommandLineArgument(a); }
};

} // namespace

TEST_F(CommandLineTest, WildcardsOpenEveryMatchInNameOrder)
{
    QDir(dir.path()).mkdir(QStringLiteral("d"));
    // b is written before a, so the order checked below is name order, not creation order.
    const QString b = MakeFile(QStringLiteral("d/b.bin"), "bb");
    const QString a = MakeFile(QStringLiteral("d/a.bin"), "aa");
    // c.txt does not match the pattern and must not open.
    MakeFile(QStringLiteral("d/c.txt"), "cc");
    EXPECT_EQ(Arg(dir.filePath(QStringLiteral("d/*.bin"))), 0);
    ASSERT_EQ(PageCount(), 2);
    EXPECT_EQ(gEditorList->At<TFormEdit>(0)->GetFileName(), a);
    EXPECT_EQ(gEditorList->At<TFormEdit>(1)->GetFileName(), b);

    // Only the name part expands; no match keeps the pattern as written.
    EXPECT_EQ(TFormOrvoEd::ExpandFileWildcards(dir.filePath(QStringLiteral("d/?.bin"))),
              (QStringList{a, b}));
    const QString none = dir.filePath(QStringLiteral("d/*.zip"));
    EXPECT_EQ(TFormOrvoEd::ExpandFileWildcards(none), QStringList{none});
    // The wildcard is in the folder part, which is never expanded, so the text comes back
    // unchanged.
    const QString folder = dir.filePath(QStringLiteral("*/a.bin"));
    EXPECT_EQ(TFormOrvoEd::ExpandFileWildcards(folder), QStringList{folder});
}

TEST_F(CommandLineTest, PositionsMoveTheCaretOrSelectAndExistingNamesWin)
{
    const QString a = MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a'));
    // "@0x10" is read as hex: the caret goes to byte 16.
    ASSERT_EQ(Arg(a + QStringLiteral("@0x10")), 0);
    ASSERT_TRUE(gCurrentEditor);
    EXPECT_EQ(gCurrentEditor->GetFileName(), a);
    EXPECT_EQ(gCurrentEditor->GetCursorPosition(), 16);

    // The file already open is reused (still one page). "@16@4" selects 4 bytes starting at 16.
    ASSERT_EQ(Arg(a + QStringLiteral("@16@4")), 0);
    EXPECT_EQ(PageCount(), 1);
    EXPECT_EQ(gCurrentEditor->GetSelectionStart(), 16);
    EXPECT_EQ(gCurrentEditor->GetSelectionSize(), 4);

    // A file really named "x@16" exists, so the whole argument is taken as its name, and the caret
    // stays at 0.
    const QString at = MakeFile(QStringLiteral("x@16"), "xyz");
    ASSERT_EQ(Arg(at), 0);
    EXPECT_EQ(gCurrentEditor->GetFileName(), at);
    EXPECT_EQ(gCurrentEditor->GetCursorPosition(), 0);
}

// Drive names open as drives, not as files of that name in the start folder.
TEST_F(CommandLineTest, DriveNamesOpenTheDrive)
{
    const QString disk = MakeFile(QStringLiteral("disk.img"), QByteArray(4 * 512, 'd'));
    // Drive 0 is backed by the image file, four 512-byte sectors in all. It is cleared right after
    // the call, before any assertion can leave the test early with the drive still set.
    RDrives::SetFileDisk(0, disk.toStdString(), 512);
    const int result = Arg(QStringLiteral("Physical Drive 0:"));
    RDrives::ClearFileDisks();
    EXPECT_EQ(result, 0);
    ASSERT_EQ(PageCount(), 1);
    EXPECT_EQ(gCurrentFile->Name(), QStringLiteral("Physical Drive 0:"));
    EXPECT_EQ(gCurrentFile->DeviceType(), RFile::DevicePhysicalDrive);
    EXPECT_EQ(gCurrentFile->Size(), 4 * 512);
    // On failure, the message lists any boxes that came up.
    EXPECT_TRUE(sCmdBoxes.isEmpty()) << sCmdBoxes.join('\n').toStdString();
}

TEST_F(CommandLineTest, ReadOnlyOptions)
{
    const QString a = MakeFile(QStringLiteral("a.bin"), "aa");
    const QString b = MakeFile(QStringLiteral("b.bin"), "bb");
    const QString c = MakeFile(QStringLiteral("c.bin"), "cc");
    ASSERT_EQ(Arg(c), 0);
    EXPECT_FALSE(gCurrentFile->IsReadOnly());
    // Applies to the file already current.
    EXPECT_EQ(Arg(QStringLiteral("-readonly")), 0);
    EXPECT_TRUE(gCurrentFile->IsReadOnly());

    // Applies to files opened afterwards, each of the next two.
    EXPECT_EQ(Arg(QStringLiteral("-readonlyall")), 0);
    Arg(a);
    EXPECT_TRUE(gCurrentFile->IsReadOnly());
    Arg(b);
    EXPECT_TRUE(gCurrentFile->IsReadOnly());
}

TEST_F(CommandLineTest, OptionsReachTheirOwners)
{
    // 64 bytes: "xxABxxABxx" followed by 54 zeros, so 0x20 (byte 32) and the range 16..19 both lie
    // inside the file.
    const QString a = MakeFile(QStringLiteral("a.bin"), QByteArray("xxABxxABxx") + QByteArray(54, 0));
    ASSERT_EQ(Arg(a), 0);
    TFormEdit *page = gCurrentEditor;

    EXPECT_EQ(Arg(QStringLiteral("-goto:0x20")), 0);
    EXPECT_EQ(page->GetCursorPosition(), 32);

    EXPECT_EQ(Arg(QStringLiteral("-select:16,4")), 0);
    EXPECT_EQ(page->GetSelectionStart(), 16);
    EXPECT_EQ(page->GetSelectionSize(), 4);

    EXPECT_EQ(Arg(QStringLiteral("-startaddress:0x1000")), 0);
    EXPECT_EQ(page->GetStartingAddress(), 0x1000);

    // Both occurrences of AB are replaced.
    EXPECT_EQ(Arg(QStringLiteral("-replace:(AB,CD)")), 0);
    EXPECT_EQ(Bytes(page->GetFile()).left(10), QByteArray("xxCDxxCDxx"));

    // "-save:" writes the new name and the page takes it.
    const QString out = dir.filePath(QStringLiteral("out.bin"));
    EXPECT_EQ(Arg(QStringLiteral("-save:") + out), 0);
    EXPECT_EQ(orvotest::ReadBytes(out).left(10), QByteArray("xxCDxxCDxx"));
    EXPECT_EQ(gCurrentEditor->GetFileName(), out);
    EXPECT_FALSE(gCurrentFile->IsModified());

    // A process number expected not to exist. The argument is refused with -1 and reports an
    // error.
    EXPECT_EQ(Arg(QStringLiteral("-process:2147483000")), -1);
    EXPECT_TRUE(errors.contains(QStringLiteral("Could not load process 2147483000.")));

    EXPECT_EQ(Arg(QStringLiteral("-close")), 0);
    EXPECT_EQ(PageCount(), 0);
}

// "-select:" brings the selection into view as "-goto:" brings the caret.
TEST_F(CommandLineTest, SelectScrollsTheSelectionIntoViewLikeGoto)
{
    // Shown so the view has a real size and a real visible range.
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // A 1 MiB file, so offset 0x80000 is out of view at first.
    ASSERT_EQ(Arg(MakeFile(QStringLiteral("big.bin"), QByteArray(1 << 20, 'q'))), 0);
    TFormEdit *page = gCurrentEditor;
    ASSERT_TRUE(page);
    const auto visible = [page](Rint64 position) {
        Rint64 start = 0, length = 0;
        page->MainView()->GetVisibleRange(&start, &length);
        return position >= start && position < start + length;
    };
    // The view scrolls smoothly: shown once the scroll has ended.
    const auto shown = [&visible](Rint64 position) {
        // Waits up to 100 times 20 ms, about two seconds, for the smooth scroll to finish.
        for (int i = 0; i < 100 && !visible(position); ++i)
            QTest::qWait(20);
        return visible(position);
    };
    ASSERT_FALSE(visible(0x80000));
    EXPECT_EQ(Arg(QStringLiteral("-goto:0x80000")), 0);
    EXPECT_TRUE(shown(0x80000));
    EXPECT_EQ(Arg(QStringLiteral("-select:0xC0000,16")), 0);
    EXPECT_EQ(page->GetSelectionStart(), 0xC0000);
    EXPECT_EQ(page->GetSelectionSize(), 16);
    EXPECT_TRUE(shown(0xC0000));
}

TEST_F(CommandLineTest, CompareFillsTheComparison)
{
    const QString a = MakeFile(QStringLiteral("a.bin"), QByteArray(32, 'a'));
    // The second half differs from a's, so the comparison must find at least one record.
    const QString b = MakeFile(QStringLiteral("b.bin"), QByteArray(16, 'a') + QByteArray(16, 'b'));
    ASSERT_EQ(Arg(a), 0);
    TFormEdit *pageA = gCurrentEditor;
    EXPECT_EQ(Arg(QStringLiteral("-compare:") + b), 0);
    ASSERT_TRUE(pageA->compare);
    EXPECT_GT(pageA->compare->GetRecordCount(), 0);
}

TEST_F(CommandLineTest, StressTestAndImport)
{
    const QString t = MakeFile(QStringLiteral("t.txt"), "line one\nline two\n");
    ASSERT_EQ(Arg(t), 0);
    // Checked first: the stress test is run on this page, which must be in text mode.
    ASSERT_TRUE(gCurrentEditor->IsTextMode());
    EXPECT_EQ(Arg(QStringLiteral("-stress")), 0);
    EXPECT_TRUE(sCmdBoxes.contains(QStringLiteral("Passed stress test.")))
        << sCmdBoxes.join('|').toStdString();

    // An Intel HEX file with one four-byte data record and the end-of-file record. The import
    // opens a new page holding just those bytes.
    const QString hex = MakeFile(QStringLiteral("x.hex"), ":0400000001020304F2\n:00000001FF\n");
    const int before = PageCount();
    EXPECT_EQ(Arg(QStringLiteral("-import:") + hex), 0);
    EXPECT_EQ(PageCount(), before + 1);
    EXPECT_EQ(Bytes(gCurrentFile), QByteArray("\x01\x02\x03\x04", 4));
}

TEST_F(CommandLineTest, BadValuesWarnAndChangeNothing)
{
    const QString start = GetStartDir(false);
    struct Case
    {
        const char *arg;
        const char *warning;
    } cases[] = {
        {"-frob", "Unrecognized command line argument: '-frob'."},
        {"-select:1", "Unrecognized command line argument: '-select:1'."},
        {"-startaddress:zz", "Unrecognized command line argument: '-startaddress:zz'."},
        {"-line:", "Unrecognized command line argument: '-line:'."},
        {"-cwd:/no/such/folder", "Could not find folder '/no/such/folder'."},
    };
    for (const Case &c : cases) {
        sCmdBoxes.clear();
        // Each bad argument is refused with -1 and exactly one box, its text prefixed with
        // "Warning: ".
        EXPECT_EQ(Arg(QString::fromLatin1(c.arg)), -1) << c.arg;
        EXPECT_EQ(sCmdBoxes, QStringList{QStringLiteral("Warning: ") + QString::fromLatin1(c.warning)})
            << c.arg;
    }
    // The failed "-cwd:" left the start folder unchanged.
    EXPECT_EQ(GetStartDir(false), start);

    // "-cwd:" to a real folder: relative names start from it.
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    const QString r = MakeFile(QStringLiteral("sub/r.bin"), "rr");
    EXPECT_EQ(Arg(QStringLiteral("-cwd:") + dir.filePath(QStringLiteral("sub"))), 0);
    EXPECT_EQ(Arg(QStringLiteral("r.bin")), 0);
    EXPECT_EQ(gCurrentEditor->GetFileName(), r);
    // Restored so later tests resolve relative names from the usual folder.
    SetStartDir(start);
}

TEST_F(CommandLineTest, FilesOnTheCommandLineTakeThePlaceOfTheEmptyPage)
{
    // The first start (welcome pending) and the "new file" start-up action
    // both made an Untitled page beside the file.
    config.ConfigFileName = dir.filePath(QStringLiteral("settings.dat"));
    config.WelcomePending = 1;
    config.StartupAction = 1;
    // Tells start-up that files are coming from the command line, so it makes no empty page of its
    // own.
    w->SetCommandLineOpensFiles(true);
    w->RunStartupActions();
    EXPECT_EQ(PageCount(), 0);
    const QString a = MakeFile(QStringLiteral("a.bin"), "aa");
    ASSERT_EQ(Arg(a), 0);
    EXPECT_EQ(PageCount(), 1);
}
