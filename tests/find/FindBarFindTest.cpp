// Finds, replaces and finds in files started from the bar in the real main
// window, with the hits, selections and messages a user sees.
#include "FindBarTestSupport.h"

#include "document/RFileUnix.h"
#include "editor/REditOrvo.h"
#include "find/TFormOutputFind.h"
#include "syntax/RTheme.h"

#include <QDir>
#include <unistd.h>
#include <QFile>
#include <QTableView>

using findbartest::FindBarTest;

namespace {

class FindBarFindTest : public FindBarTest
{
protected:
    TFormEdit *OpenAbc(int copies = 5, const QByteArray &gap = QByteArray("--"))
    {
        QByteArray bytes;
        for (int i = 0; i < copies; ++i)
            bytes += "abc" + gap;
        return Open(MakeFile(QStringLiteral("abc.txt"), bytes));
    }
    // "xxabcxxabd" with the caret at 3 and the bar shown empty; find as you
    // type has found "ab" at 7.
    TFormEdit *TypeAbFromThree()
    {
        TFormEdit *page = Open(MakeFile(QStringLiteral("t.txt"), QByteArray("xxabcxxabd")));
        if (!page)
            return nullptr;
        page->SetSelection(3, 0, 1);
        page->SetCursorPosition(3, 0, 0, RCaretScroll::Centre, RNavReason::Find);
        bar->ShowBar(0);
        bar->EditFindValue->clear();
        ClearStatusMessage();
        QTest::keyClicks(bar->EditFindValue, QStringLiteral("ab"));
        WaitForFind(page);
        return page;
    }
    void FindWithReturn(TFormEdit *page, const QString &value)
    {
        bar->ShowBar(0);
        TypeFind(value);
        WaitForFind(page); // find as you type
        QTest::keyClick(bar->EditFindValue, Qt::Key_Return);
        WaitForFind(page);
    }
};

TEST_F(FindBarFindTest, FindAllListsEveryHitAndSaysHowMany)
{
    TFormEdit *page = OpenAbc();
    ASSERT_TRUE(page);
    FindWithReturn(page, QStringLiteral("abc"));
    EXPECT_EQ(Status(),
              QStringLiteral("Found 5 occurrences of 'abc'. (press Esc to hide results)"));
    RFindRanges *hits = page->GetFindRanges();
    ASSERT_EQ(hits->GetTotalCount(), 5);
    EXPECT_EQ(hits->GetRowStart(hits->GetRowCount() - 1), 20);
    // Hits are coloured in the page, the bytes between them are not.
    const QByteArray bytes = Bytes(page->GetFile());
    RColor colours[10];
    page->ApplyColorLayers(0, 10, reinterpret_cast<const uchar *>(bytes.constData()), colours);
    EXPECT_EQ(colours[5].back, colours[0].back);
    EXPECT_NE(colours[5].back, colours[3].back);
    // The bar hides after a find all by default.
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(bar->HasLastFind());
}

TEST_F(FindBarFindTest, TheOccurrenceLimitStopsAFindAllWithItsBox)
{
    TFormEdit *page = OpenAbc();
    ASSERT_TRUE(page);
    Settings().OccurrenceLimit = 3;
    FindWithReturn(page, QStringLiteral("abc"));
    ASSERT_EQ(infos.size(), 1);
    EXPECT_TRUE(infos[0].startsWith(QStringLiteral("Too many occurrences of 'abc' were found. Orvo "
                                                   "Editor puts a limit")));
    EXPECT_EQ(page->GetFindRanges()->GetTotalCount(), 3);
    EXPECT_TRUE(page->GetFindRanges()->IsAnyLimitReached());
}

TEST_F(FindBarFindTest, FindNextWrapsAndSelectsTheHit)
{
    TFormEdit *page = OpenAbc(2);
    ASSERT_TRUE(page);
    Settings().FindAllOccurrences = 0;
    bar->ShowBar(0);
    bar->EditFindValue->setText(QStringLiteral("abc"));
    page->SetSelection(9, 0, 1);
    page->SetCursorPosition(9, 0, 0, RCaretScroll::Centre, RNavReason::Find);
    bar->ButtonFindNext->click();
    WaitForFind(page);
    EXPECT_EQ(Status(), QStringLiteral("Search wrapped."));
    EXPECT_EQ(page->GetSelectionStart(), 0);
    EXPECT_EQ(page->GetSelectionSize(), 3);
    bar->ButtonFindNext->click();
    WaitForFind(page);
    EXPECT_EQ(page->GetSelectionStart(), 5);
}

TEST_F(FindBarFindTest, AHitNearTheRowStartScrollsTheViewBackToTheLeft)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("wide.txt"),
                                    QByteArray("\n") + QByteArray(40, ' ') + "target here\n"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->IsTextMode());
    page->SetWordWrap(0);
    REditOrvo *view = page->CurrentView();
    ASSERT_EQ(view->minimizeHorizontalScrolling, 1);
    // A first line some 25 characters wider than the view: at its end the
    // view is scrolled, and the hit below still shows.
    const int wide = int(view->width() / view->charWidth) + 25;
    ASSERT_EQ(page->GetFile()->InsertBytes(0, wide, QByteArray(wide, 'L').constData(), 0, 1),
              wide);
    page->SetSelection(wide, 0, 1);
    page->SetCursorPosition(wide, 0, 0, RCaretScroll::JumpNearest, RNavReason::Plain);
    ASSERT_GT(view->horizontalOffset, 0);
    Settings().FindAllOccurrences = 0;
    bar->ShowBar(0);
    bar->EditFindValue->setText(QStringLiteral("target"));
    bar->ButtonFindNext->click();
    WaitForFind(page);
    ASSERT_EQ(page->GetSelectionStart(), wide + 41);
    EXPECT_LT(view->caretX - view->horizontalOffset, view->width());
    EXPECT_EQ(view->horizontalOffset, 0);
}

TEST_F(FindBarFindTest, NothingFoundColoursTheValueBox)
{
    TFormEdit *page = OpenAbc();
    ASSERT_TRUE(page);
    Settings().IncrementalSearch = 0;
    FindWithReturn(page, QStringLiteral("zzz"));
    EXPECT_EQ(Status(), QStringLiteral("No occurrences of 'zzz' found."));
    EXPECT_TRUE(ValueBoxColoured());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->EditFindValue->hasFocus());
    // Typing again clears the colouring.
    QTest::keyClick(bar->EditFindValue, Qt::Key_A);
    EXPECT_FALSE(ValueBoxColoured());
}

TEST_F(FindBarFindTest, FindAsYouTypeSearchesFromTheAnchor)
{
    TFormEdit *page = TypeAbFromThree();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->GetSelectionStart(), 7);
    EXPECT_EQ(page->GetSelectionSize(), 2);
    // Each character searches from the same place.
    QTest::keyClick(bar->EditFindValue, Qt::Key_D);
    WaitForFind(page);
    EXPECT_EQ(page->GetSelectionStart(), 7);
    EXPECT_EQ(page->GetSelectionSize(), 3);
    // A miss shows nothing.
    QTest::keyClick(bar->EditFindValue, Qt::Key_Q);
    WaitForFind(page);
    EXPECT_FALSE(ValueBoxColoured());
    EXPECT_FALSE(Status().startsWith(QStringLiteral("No "))) << Status().toStdString();
    // Emptied, the caret returns to where the typing started.
    bar->EditFindValue->selectAll();
    QTest::keyClick(bar->EditFindValue, Qt::Key_Backspace);
    WaitForFind(page);
    EXPECT_EQ(page->GetCursorPosition(), 3);
    EXPECT_EQ(page->GetSelectionSize(), 0);
}

// Bytes inserted before the place the typing started (by a script, or in
// another window onto the document) move that place with its byte.
TEST_F(FindBarFindTest, FindAsYouTypeKeepsItsAnchorOnItsByte)
{
    TFormEdit *page = TypeAbFromThree();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->GetSelectionStart(), 7);
    ASSERT_GT(page->GetFile()->InsertBytes(0, 4, "yyyy", -1, RFile::UndoNone), 0);
    // The next character searches from the same byte: past the "ab" there.
    QTest::keyClick(bar->EditFindValue, Qt::Key_D);
    WaitForFind(page);
    EXPECT_EQ(page->GetSelectionStart(), 11);
    // Emptied, the caret returns to the byte where the typing started.
    bar->EditFindValue->selectAll();
    QTest::keyClick(bar->EditFindValue, Qt::Key_Backspace);
    WaitForFind(page);
    EXPECT_EQ(page->GetCursorPosition(), 7);
    EXPECT_EQ(page->GetSelectionSize(), 0);
}

TEST_F(FindBarFindTest, ATypedValueOutlivesTheHitOfItsPrefixWhenTheModeChanges)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("p.txt"), QByteArray("xxabx")));
    ASSERT_TRUE(page);
    bar->ShowBar(0);
    bar->EditFindValue->clear();
    QTest::keyClicks(bar->EditFindValue, QStringLiteral("ab"));
    WaitForFind(page);
    ASSERT_EQ(page->GetSelectionSize(), 2);
    // "abc" finds nothing: "ab" stays selected, and Replace keeps "abc".
    QTest::keyClick(bar->EditFindValue, Qt::Key_C);
    WaitForFind(page);
    bar->ShowBar(1);
    EXPECT_EQ(bar->EditFindValue->text(), QStringLiteral("abc"));
    bar->ShowBar(0);
    EXPECT_EQ(bar->EditFindValue->text(), QStringLiteral("abc"));
    // A selection the user makes is still taken.
    page->SetSelection(3, 2, 1);
    bar->ShowBar(1);
    EXPECT_EQ(bar->EditFindValue->text(), QStringLiteral("bx"));
}

TEST_F(FindBarFindTest, ReplaceNextFindsThenReplacesThenSaysNoMore)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("r.txt"), QByteArray("ab ab ab")));
    ASSERT_TRUE(page);
    bar->ShowBar(1);
    bar->EditFindValue->setText(QStringLiteral("ab"));
    bar->EditReplaceValue->setText(QStringLiteral("XYZ"));
    page->SetSelection(1, 1, 1);
    auto step = [&] {
        bar->ButtonReplaceNext->click();
        WaitForFind(page);
        return Status();
    };
    // Not an occurrence: only the next one is selected.
    EXPECT_EQ(step(), QStringLiteral("Found 'ab'."));
    EXPECT_EQ(page->GetSelectionStart(), 3);
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray("ab ab ab"));
    EXPECT_EQ(step(), QStringLiteral("Replaced 'ab' with 'XYZ'."));
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray("ab XYZ ab"));
    EXPECT_EQ(page->GetSelectionStart(), 7);
    // Wrapping is on: the last one wraps to the first.
    Settings().AllowWrapping = 0;
    QTest::qWait(2100); // past the hold of the last warning
    step();
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray("ab XYZ XYZ"));
    EXPECT_EQ(Status(), QStringLiteral("No more occurrences of 'ab' found."));
    EXPECT_EQ(page->GetSelectionStart(), 7);
    EXPECT_EQ(page->GetSelectionSize(), 3);
    EXPECT_TRUE(bar->LastWasReplace());
}

TEST_F(FindBarFindTest, ReplaceAllInAReadOnlyPageIsRefused)
{
    TFormEdit *page = OpenAbc();
    ASSERT_TRUE(page);
    bar->ShowBar(1);
    bar->EditFindValue->setText(QStringLiteral("abc"));
    bar->EditReplaceValue->setText(QStringLiteral("x"));
    page->GetFile()->SetReadOnly(true);
    bar->On_ButtonReplaceAll_clicked();
    WaitForFind(page);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Replace not allowed. File is read only.")});
    EXPECT_EQ(Bytes(page->GetFile()).count("abc"), 5);
}

TEST_F(FindBarFindTest, ReplaceAllReplacesEveryHit)
{
    TFormEdit *page = OpenAbc(3);
    ASSERT_TRUE(page);
    Settings().HideFindBarAfterSearch = 0;
    bar->ShowBar(1);
    bar->EditFindValue->setText(QStringLiteral("abc"));
    bar->EditReplaceValue->setText(QStringLiteral("Q"));
    bar->On_ButtonReplaceAll_clicked();
    WaitForFind(page);
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray("Q--Q--Q--"));
    EXPECT_EQ(Status(), QStringLiteral("Replaced 3 occurrences of 'abc'."));
    EXPECT_TRUE(bar->isVisible());
}

// The grid that the replace focuses takes its focus-in again when the
// window is activated; under load that activation arrives after the
// message, and must not overwrite it.
TEST_F(FindBarFindTest, ReplaceAllMessageOutlivesALateFocusInOfTheGrid)
{
    TFormEdit *page = OpenAbc(3);
    ASSERT_TRUE(page);
    Settings().HideFindBarAfterSearch = 0;
    Settings().ShowAllReplacements = 1;
    bar->ShowBar(1);
    bar->EditFindValue->setText(QStringLiteral("abc"));
    bar->EditReplaceValue->setText(QStringLiteral("Q"));
    bar->On_ButtonReplaceAll_clicked();
    WaitForFind(page);
    auto *grid = w->OutputFindPanel()->findChild<QTableView *>(QStringLiteral("GridFind"));
    ASSERT_TRUE(grid);
    ASSERT_TRUE(grid->hasFocus());
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    other.hide();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(Status(), QStringLiteral("Replaced 3 occurrences of 'abc'."));
    // Coming back to the grid from the page still selects its hit: the
    // last replacement's, which the Replace All left selected.
    page->SetSelection(4, 0, 1);
    page->FocusEditor();
    ASSERT_FALSE(grid->hasFocus());
    grid->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(page->GetSelectionStart(), 6);
    EXPECT_EQ(page->GetSelectionSize(), 1);
    EXPECT_TRUE(Status().startsWith(QStringLiteral("(3/3) Selected: 1 byte")));
}

// Fails every read that reaches 4096 bytes or beyond.
class BrokenTailFile : public RFileUnix
{
public:
    BrokenTailFile() : RFileUnix(RFile::KindDocument) {}
    int ReadAt(void *buffer, Rint64 offset, Rint64 count, Rint64 *countRead) override
    {
        if (offset + count <= 4096)
            return RFileUnix::ReadAt(buffer, offset, count, countRead);
        if (countRead)
            *countRead = 0;
        return -1;
    }
    void ReportReadError() override {}
};

TEST_F(FindBarFindTest, AReadErrorNamesItsAddress)
{
    const QString path = MakeFile(QStringLiteral("broken.bin"), QByteArray(8192, 'a'));
    auto *doc = new BrokenTailFile;
    ASSERT_EQ(doc->Open(path, false), 0);
    doc->SetStartAddress(0x1000);
    TFormEdit *page = w->CreateFileEditor(doc, true, 0, false, -1, -1, true);
    ASSERT_TRUE(page);
    Settings().IncrementalSearch = 0;
    bar->ShowBar(0);
    ChooseFindType(1);
    bar->EditFindValue->setText(QStringLiteral("00 01"));
    bar->On_ButtonFindAll_clicked();
    WaitForFind(page);
    // The engine names the start of the window it could not read.
    EXPECT_EQ(Status(), QStringLiteral("Read error occurred near address '1000h'. Find stopped."))
        << Status().toStdString();
    // The report carries the failing position, shown as an address.
    bar->On_FindFinished(page, RThreadFind::FindAllKind, -204, 0, 0, QStringLiteral("00 01"), 0,
                         0, 0, 4096);
    EXPECT_EQ(Status(), QStringLiteral("Read error occurred near address '2000h'. Find stopped."));
}

TEST_F(FindBarFindTest, AReportForAClosedPageIsDropped)
{
    TFormEdit *page = OpenAbc();
    TFormEdit *other = Open(MakeFile(QStringLiteral("o.txt"), QByteArray("abc")));
    ASSERT_TRUE(page && other);
    bar->ShowBar(0);
    ClearStatusMessage();
    ASSERT_EQ(w->CloseFile(page, false, false, 0), 1);
    // The closed page's last report arrives late.
    bar->On_FindFinished(page, RThreadFind::FindNextKind, 0, 0, 0, QStringLiteral("abc"), 0, 3, 1,
                         -1);
    bar->On_FindFinished(page, RThreadFind::FindAllKind, -204, 0, 0, QStringLiteral("abc"), 0, 0,
                         0, 4096);
    EXPECT_TRUE(Status().isEmpty()) << Status().toStdString();
    EXPECT_EQ(other->GetSelectionSize(), 0);
}

TEST_F(FindBarFindTest, BadValuesAreRefusedWithTheirMessageAndFocus)
{
    ASSERT_TRUE(OpenAbc());
    struct Case
    {
        int mode, type, method;
        QString value, folder;
        QString message;
        QWidget *focus;
    };
    const QString missing = dir.filePath(QStringLiteral("nope"));
    const Case cases[] = {
        {0, 0, 0, QString(), QString(), QStringLiteral("Please enter a value to find."),
         bar->EditFindValue},
        {0, 0, 1, QStringLiteral("*"), QString(),
         QStringLiteral("Find value must contain some non-wildcards."), bar->EditFindValue},
        {2, 0, 0, QStringLiteral("abc"), QStringLiteral("(enter a directory)"),
         QStringLiteral("Please enter a directory to search."), bar->EditFindIn},
        {2, 0, 0, QStringLiteral("abc"), missing,
         QStringLiteral("Directory '") + missing + QStringLiteral("' does not exist."),
         bar->EditFindIn},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        bar->ShowBar(c.mode);
        ChooseFindType(c.type);
        Settings().Method = c.method;
        bar->EditFindValue->setText(c.value);
        if (!c.folder.isEmpty())
            bar->EditFindIn->setText(c.folder);
        errors.clear();
        bar->EditFindValue->setFocus();
        EXPECT_EQ(bar->ValidateValues(false), -1);
        EXPECT_EQ(errors, QStringList{c.message});
        EXPECT_EQ(c.focus->window()->focusWidget(), c.focus);
    }
    // A bad regular expression names the library's reason.
    bar->ShowBar(0);
    Settings().Method = 2;
    bar->EditFindValue->setText(QStringLiteral("a("));
    errors.clear();
    EXPECT_EQ(bar->ValidateValues(false), -1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Invalid regular expression ("))) <<
        errors[0].toStdString();
    // Quiet: refused without a word.
    errors.clear();
    EXPECT_EQ(bar->ValidateValues(true), -1);
    EXPECT_TRUE(errors.isEmpty());
    Settings().Method = 0;

    // Replacing a variable name, and counting with the bar hidden and
    // nothing selected.
    bar->ShowBar(1);
    ChooseFindType(15);
    bar->EditFindValue->setText(QStringLiteral("x"));
    errors.clear();
    bar->Replace(0, 1);
    EXPECT_EQ(errors, QStringList{QStringLiteral(
                          "Replace currently not supported with variable names or values.")});
    bar->HideBar();
    errors.clear();
    w->on_ActionSearchCount_triggered();
    EXPECT_EQ(errors,
              QStringList{QStringLiteral("Please make a selection before counting occurrences.")});
}

TEST_F(FindBarFindTest, FindNextWithoutAPreviousFindShowsTheBar)
{
    TFormEdit *page = OpenAbc();
    ASSERT_TRUE(page);
    w->on_ActionSearchFindNext_triggered();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->Mode(), 0);
    // Once a find ran, Find Next repeats it with the bar hidden.
    Settings().FindAllOccurrences = 0;
    bar->EditFindValue->setText(QStringLiteral("abc"));
    QTest::keyClick(bar->EditFindValue, Qt::Key_Return);
    WaitForFind(page);
    bar->HideBar();
    const Rint64 first = page->GetSelectionStart();
    w->on_ActionSearchFindNext_triggered();
    WaitForFind(page);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(page->GetSelectionStart(), first + 5);
}

class FindBarInFilesTest : public FindBarFindTest
{
protected:
    QString tree;
    void SetUp() override
    {
        FindBarFindTest::SetUp();
        tree = dir.filePath(QStringLiteral("tree"));
        QDir().mkpath(tree + QStringLiteral("/sub"));
        Write(QStringLiteral("a.txt"), "foo bar foo");
        Write(QStringLiteral("sub/b.txt"), "xx foo");
        Write(QStringLiteral("c.txt"), "nothing");
        Write(QStringLiteral("ro.txt"), "foo foo");
        QFile::setPermissions(tree + QStringLiteral("/ro.txt"), QFile::ReadOwner);
    }
    void TearDown() override
    {
        QFile::setPermissions(tree + QStringLiteral("/ro.txt"),
                              QFile::ReadOwner | QFile::WriteOwner);
        FindBarFindTest::TearDown();
    }
    void Write(const QString &name, const QByteArray &bytes)
    {
        QFile f(tree + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray Read(const QString &name)
    {
        QFile f(tree + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Start(int mode, const QString &value, const QString &in, const QString &types = "*")
    {
        bar->ShowBar(mode);
        bar->EditFindValue->setText(value);
        if (mode == 3)
            bar->EditReplaceValue->setText(QStringLiteral("FOO!"));
        bar->EditFindIn->setText(in);
        bar->EditFileTypes->setText(types);
        QTest::keyClick(bar->EditFindIn, Qt::Key_Return);
        WaitForFind(nullptr);
    }
};

TEST_F(FindBarInFilesTest, FindInFilesCountsFilesAndHits)
{
    Start(2, QStringLiteral("foo"), tree + QLatin1Char('/'));
    RFindRanges *set = TFormFindBar::Host()->FindInFilesResults(false);
    EXPECT_EQ(set->GetTotalCount(), 5);
    EXPECT_EQ(Status(),
              QStringLiteral("Found 5 occurrences of 'foo' in 3 files (searched 4 files)."));
    Start(2, QStringLiteral("foo"), tree + QLatin1Char('/'), QStringLiteral("*.none"));
    EXPECT_EQ(errors.value(0), QStringLiteral("No matching files found."));
    errors.clear();
    Start(2, QStringLiteral("foo"), QStringLiteral("Current Project"));
    EXPECT_EQ(errors.value(0), QStringLiteral("No project is open for searching."));
}

// A search over a large file runs on; Escape stops it wherever the keys
// are, here on the output panel, which would otherwise take the key and hide.
TEST_F(FindBarInFilesTest, EscapeOnAPanelStopsARunningSearch)
{
    {
        QFile big(tree + QStringLiteral("/big.bin"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(qint64(64) << 30)); // sparse: nothing on disk
    }
    bar->ShowBar(2);
    bar->EditFindValue->setText(QStringLiteral("needle"));
    bar->EditFindIn->setText(tree + QLatin1Char('/'));
    bar->EditFileTypes->setText(QStringLiteral("*"));
    QTest::keyClick(bar->EditFindIn, Qt::Key_Return);
    ASSERT_TRUE(bar->GetFilesThread()->isRunning());
    w->ShowOutputDock();
    QWidget *panel = w->DockOutput->widget();
    panel->setFocus();
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->GetFilesThread()->isRunning(); }, 5000));
    EXPECT_TRUE(w->DockOutput->isVisible()) << "the key stopped the search, not the panel";
    WaitForFind(nullptr);
}

TEST_F(FindBarInFilesTest, ReplaceInFilesAsksFirstAndKeepsEveryByte)
{
    // Cancel starts nothing and keeps the warning.
    answers = {{1, 1}};
    Start(3, QStringLiteral("foo"), tree + QLatin1Char('/'));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Undo is not supported on a replace in files "
                                           "operation.\nAre you sure you want to continue?"));
    EXPECT_EQ(Read(QStringLiteral("a.txt")), QByteArray("foo bar foo"));
    EXPECT_EQ(config.ShowMsgReplaceInFilesUndo, 1);

    // Continue with the box ticked: never asked again.
    answers = {{0, 1}};
    Start(3, QStringLiteral("foo"), tree + QLatin1Char('/'));
    EXPECT_EQ(config.ShowMsgReplaceInFilesUndo, 0);
    EXPECT_EQ(Read(QStringLiteral("a.txt")), QByteArray("FOO! bar FOO!"));
    EXPECT_EQ(Read(QStringLiteral("sub/b.txt")), QByteArray("xx FOO!"));
    EXPECT_EQ(Read(QStringLiteral("c.txt")), QByteArray("nothing"));
    // A file the user may not write keeps its bytes (root writes anyway).
    if (geteuid() != 0)
        EXPECT_EQ(Read(QStringLiteral("ro.txt")), QByteArray("foo foo"));
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Replaced "))) << Status().toStdString();
    questions.clear();
    Start(3, QStringLiteral("bar"), tree + QLatin1Char('/'));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Read(QStringLiteral("a.txt")), QByteArray("FOO! FOO! FOO!"));
}

// Reads the result set in the GUI thread while a find all fills it.
TEST_F(FindBarFindTest, FindAllFillsTheSetWhileTheWindowReadsIt)
{
    QByteArray bytes(4 << 20, '.');
    for (int i = 0; i < bytes.size(); i += 97)
        bytes[i] = 'q';
    TFormEdit *page = Open(MakeFile(QStringLiteral("big.bin"), bytes));
    ASSERT_TRUE(page);
    Settings().HideFindBarAfterSearch = 0;
    bar->ShowBar(0);
    ChooseFindType(0);
    bar->EditFindValue->setText(QStringLiteral("q"));
    bar->On_ButtonFindAll_clicked();
    RFindRanges *set = page->GetFindRanges();
    int reads = 0;
    while (page->IsFindRunning()) {
        set->UpdateIndex();
        // The first row is the file's own until a hit follows it.
        const int last = set->GetRowCount() - 1;
        if (last >= 0 && !set->IsFileRow(last))
            (void)set->GetRowStart(last);
        QCoreApplication::processEvents();
        ++reads;
    }
    WaitForFind(page);
    EXPECT_GT(reads, 0);
    EXPECT_EQ(set->GetTotalCount(), (bytes.size() + 96) / 97);
}

} // namespace

namespace {
// Enter in the bar over a small file: the hit is shown in the key's own
// turn, with no waiting for the find thread's report.
TEST_F(FindBarFindTest, EnterOnASmallFileShowsTheHitAtOnce)
{
    QByteArray bytes(256 << 10, '.');
    bytes.replace(200000, 6, "needle");
    TFormEdit *page = Open(MakeFile(QStringLiteral("small.bin"), bytes));
    ASSERT_TRUE(page);
    Settings().IncrementalSearch = 0;
    Settings().HideFindBarAfterSearch = 0;
    const QString value = QStringLiteral("6e 65 65 64 6c 65");
    for (int all : {0, 1}) {
        SCOPED_TRACE(all);
        Settings().FindAllOccurrences = all;
        page->SetSelection(0, 0, 1);
        page->SetCursorPosition(0, 0, 0, RCaretScroll::Centre, RNavReason::Find);
        bar->ShowBar(0);
        TypeFind(value);
        ClearStatusMessage();
        QTest::keyClick(bar->EditFindValue, Qt::Key_Return);
        if (all) {
            EXPECT_EQ(Status(), QStringLiteral("Found 1 occurrences of '") + value +
                                    QStringLiteral("'. (press Esc to hide results)"));
            EXPECT_EQ(page->GetFindRanges()->GetTotalCount(), 1);
        } else {
            EXPECT_EQ(Status(), QStringLiteral("Found '") + value + QStringLiteral("'."));
            EXPECT_EQ(page->GetSelectionStart(), 200000);
            EXPECT_EQ(page->GetSelectionSize(), 6);
        }
        WaitForFind(page);
    }
}
} // namespace

// Text left in the bar from a text file, and a binary file current: the
// bar searches hex bytes there. Return says in the bar why the text is not
// searched and how to search it, with no box over the bar.
TEST_F(FindBarFindTest, TextInTheBarOnABinaryFileIsExplainedInTheBar)
{
    QByteArray bytes(64, '\0');
    bytes.replace(20, 5, "hello");
    TFormEdit *page = Open(MakeFile(QStringLiteral("data.bin"), bytes));
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->IsHexMode());
    bar->ShowBar(0);
    TypeFind(QStringLiteral("hello"));
    WaitForFind(page);
    errors.clear();
    QTest::keyClick(bar->EditFindValue, Qt::Key_Return);
    WaitForFind(page);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Status(), QStringLiteral("'hello' is not a list of hex bytes: choose Text as the "
                                       "find type to find it as text."));
    EXPECT_TRUE(ValueBoxColoured());
    EXPECT_TRUE(bar->isVisible());
}

// A regular expression's replacement with groups: each row of Replace
// Results holds the text that replacement wrote, and the selection after
// Replace All covers the last replacement.
TEST_F(FindBarFindTest, ReplaceResultsListTheTextEachReplacementWrote)
{
    TFormEdit *page = Open(MakeFile(QStringLiteral("names.txt"),
                                    QByteArray("John Smith 1\nAda Lovelace 2\n")));
    ASSERT_TRUE(page);
    Settings().HideFindBarAfterSearch = 0;
    Settings().ShowAllReplacements = 1;
    Settings().Method = 2;
    bar->ShowBar(1);
    bar->EditFindValue->setText(QStringLiteral("(\\w+) (\\w+) (\\d)"));
    bar->EditReplaceValue->setText(QStringLiteral("\\2, \\1 [\\3]"));
    bar->On_ButtonReplaceAll_clicked();
    WaitForFind(page);
    const QByteArray expected("Smith, John [1]\nLovelace, Ada [2]\n");
    ASSERT_EQ(Bytes(page->GetFile()), expected);
    // The last replacement, "Lovelace, Ada [2]", is selected.
    EXPECT_EQ(page->GetSelectionStart(), 16);
    EXPECT_EQ(page->GetSelectionSize(), 17);

    auto *grid = w->OutputFindPanel()->findChild<QTableView *>(QStringLiteral("GridFind"));
    ASSERT_TRUE(grid);
    QStringList shown;
    QAbstractItemModel *model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            shown << model->index(r, c).data().toString();
    const QString all = shown.join(QLatin1Char('|'));
    EXPECT_TRUE(all.contains(QStringLiteral("Smith, John [1]"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Lovelace, Ada [2]"))) << all.toStdString();
    // The pattern only in the summary of the file, not in the hits' rows.
    EXPECT_LE(all.count(QStringLiteral("\\2, \\1")), 1) << all.toStdString();
    Settings().Method = 0;
}
