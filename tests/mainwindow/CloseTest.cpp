// Closing and reverting: the close question and its answers, views of one
// document, documents that still read a closing one's file, the tab made
// current afterwards, temporary documents, Close All and Revert.
#include "FileTestSupport.h"

#include "document/RClipboard.h"
#include "mainwindow/RMainWindowServices.h"
#include "mainwindow/TFormStartup.h"

#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using mwtest::MainWindowTest;

namespace {

QByteArray Pattern(int n, int salt = 0)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 13 + salt + i / 509);
    return b;
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs a call with writes capped at `limit` bytes of file size.
template<typename F> auto WithFileSizeLimit(rlim_t limit, F f)
{
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved = {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &small);
    auto r = f();
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    return r;
}

class CloseTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        config.ShowStartupAllClosed = 0;
    }
    void TearDown() override
    {
        TFormOrvoEd::StopPageRunsHook = nullptr;
        TFormOrvoEd::KeepForLaterWriter = {};
        // Documents go through the window, which frees them in a safe order.
        w->CloseAllFiles(false, false);
        MainWindowTest::TearDown();
    }
    TFormEdit *SecondView(TFormEdit *page)
    {
        return w->CreateFileEditor(page->GetFile(), true, 0, false, -1, -1, true);
    }
    static bool IsLive(RFile *doc)
    {
        for (RFile *f : RFile::LiveFiles())
            if (f == doc)
                return true;
        return false;
    }
};

} // namespace

// The close question comes once, for the last view only; Discard closes
// and the file keeps what was saved; Cancel and a failed save keep the page.
TEST_F(CloseTest, TheQuestionComesOnceForTheLastViewAndItsAnswersHold)
{
    const QString path = MakeFile(QStringLiteral("doc.bin"), Pattern(64));
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    ASSERT_EQ(doc->OverwriteBytes(0, 2, "AB", -1, RFile::UndoSingle), 2);
    w->ActionFileSave->trigger();
    QByteArray saved = Pattern(64);
    saved.replace(0, 2, "AB");
    ASSERT_EQ(ReadFile(path), saved);
    ASSERT_EQ(doc->OverwriteBytes(2, 1, "C", -1, RFile::UndoSingle), 1);

    // One of two views closes without a question.
    TFormEdit *second = SecondView(page);
    ASSERT_EQ(doc->Pages()->GetCount(), 2);
    EXPECT_EQ(w->CloseFile(second, true, true, 1), 1);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(doc->Pages()->GetCount(), 1);
    EXPECT_EQ(PageCount(), 1);

    // Cancel keeps it.
    const QString question = QStringLiteral("Save changes to '") + path + QStringLiteral("'?");
    answers = {{1, 0}};
    w->SetCurrentFile(page, true);
    w->ActionFileClose->trigger();
    EXPECT_EQ(questions, QStringList{question});
    EXPECT_EQ(PageCount(), 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(WindowMenuPages().value(0), page->GetTitle()); // a kept page stays listed

    // Discard closes; the file holds the saved bytes.
    questions.clear();
    answers = {{2, 0}};
    w->ActionFileClose->trigger();
    EXPECT_EQ(questions, QStringList{question});
    EXPECT_EQ(PageCount(), 0);
    EXPECT_EQ(gCurrentEditor, nullptr);
    EXPECT_FALSE(IsLive(doc));
    EXPECT_EQ(ReadFile(path), saved);
}

// "&Save" whose write fails with any negative code (not only -1) keeps the
// page and its edits; a save that works closes it with the bytes written.
TEST_F(CloseTest, AFailedSaveFromTheQuestionKeepsThePage)
{
    const QString path = MakeFile(QStringLiteral("big.bin"), Pattern(200000));
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    ASSERT_EQ(doc->OverwriteBytes(150000, 4, "WXYZ", -1, RFile::UndoSingle), 4);
    QByteArray model = Pattern(200000);
    model.replace(150000, 4, "WXYZ");

    answers = {{5, 0}};
    const int r = WithFileSizeLimit(65536, [&] { return w->CloseFile(page, true, true, 1); });
    EXPECT_EQ(r, -1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("The disk may be full. (102)")))
        << errors[0].toStdString();
    ASSERT_EQ(PageCount(), 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Bytes(doc), model);

    answers = {{5, 0}};
    EXPECT_EQ(w->CloseFile(page, true, true, 1), 1);
    EXPECT_EQ(PageCount(), 0);
    EXPECT_EQ(ReadFile(path), model);
}

// A document whose bytes another still takes (an inserted file) gives that
// one its own copy before it goes, with unlink and without; when the copy
// cannot be made, the page stays.
TEST_F(CloseTest, ClosingGivesReadersTheirOwnCopyOrStaysOpen)
{
    for (const bool unlink : {false, true}) {
        SCOPED_TRACE(unlink ? "unlink" : "no unlink");
        const QByteArray original = Pattern(100000, unlink ? 3 : 0);
        const QString path = MakeFile(unlink ? QStringLiteral("s1.bin") : QStringLiteral("s0.bin"),
                                      original);
        TFormEdit *source = Open(path);
        ASSERT_TRUE(source);
        w->NewFile(0, false);
        RFile *reader = gCurrentFile;
        ASSERT_EQ(reader->InsertFile(0, original.size(), source->GetFile(), RFile::UndoSingle),
                  original.size());
        ASSERT_GT(RFile::GetBytesFrom(reader, source->GetFile()->FileId()), 0);

        EXPECT_EQ(w->CloseFile(source, unlink, true, 1), 1);
        EXPECT_TRUE(questions.isEmpty());
        // The file changes on disk afterwards: the reader keeps its bytes.
        MakeFile(QFileInfo(path).fileName(), Pattern(100000, 99));
        EXPECT_EQ(Bytes(reader), original);
    }

    // A source whose file was cut short cannot be copied from: it stays.
    const QString path = MakeFile(QStringLiteral("cut.bin"), Pattern(100000));
    TFormEdit *source = Open(path);
    ASSERT_TRUE(source);
    w->NewFile(0, false);
    RFile *reader = gCurrentFile;
    ASSERT_EQ(reader->InsertFile(0, 100000, source->GetFile(), RFile::UndoSingle), 100000);
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), 10), 0);
    const int before = PageCount();
    EXPECT_EQ(w->CloseFile(source, false, false, 1), -1);
    EXPECT_EQ(PageCount(), before);
    EXPECT_TRUE(IsLive(source->GetFile()));
    MakeFile(QStringLiteral("cut.bin"), Pattern(100000));
}

// Closing the current tab of the second group makes the first group's
// current tab current, not its neighbour; SelectTabAfterClose with an index
// past the end of a one-tab group searches from the first group too.
TEST_F(CloseTest, TheFirstGroupsCurrentTabFollowsAClose)
{
    for (int i = 0; i < 3; ++i)
        w->NewFile(0, false);
    RTabWidget *first = gFirstTabWidget;
    TFormEdit *a = gEditorList->At<TFormEdit>(0);
    TFormEdit *c = gEditorList->At<TFormEdit>(2);
    w->SetCurrentFile(a, false);
    ASSERT_EQ(first->currentWidget(), a);
    RTabWidget *second = w->CreateTabGroup(first, c);
    ASSERT_TRUE(second);
    w->NewFile(0, false);
    TFormEdit *d = gCurrentEditor;
    ASSERT_EQ(d->GetTabWidget(), second);
    w->SetCurrentFile(c, false);
    ASSERT_EQ(second->count(), 2);
    ASSERT_EQ(first->currentWidget(), a);

    EXPECT_EQ(w->CloseFile(c, true, true, 1), 1);
    EXPECT_EQ(gCurrentEditor, a);

    // One tab left in the second group: index 1 is past its end.
    w->SetCurrentFile(d, false);
    EXPECT_EQ(w->SelectTabAfterClose(nullptr, second, 1), 1);
    EXPECT_EQ(gCurrentEditor, a);
    EXPECT_EQ(w->SelectTabAfterClose(nullptr, second, 0), 1);
    EXPECT_EQ(gCurrentEditor, d);
}

// A closed page stops being the source of the selection slot, which would
// otherwise read the bytes of a page that no longer exists.
TEST_F(CloseTest, AClosedPageIsNoLongerTheSelectionSource)
{
    w->NewFile(0, false);
    TFormEdit *keep = gCurrentEditor;
    w->NewFile(0, false);
    TFormEdit *page = gCurrentEditor;
    RClipboard *clip = w->Clipboard();
    ASSERT_TRUE(clip);
    clip->SetSelectionSource(keep);
    EXPECT_EQ(w->CloseFile(page, true, true, 1), 1);
    EXPECT_EQ(clip->GetSelectionSource(), keep);
    clip->SetSelectionSource(page = keep);
    EXPECT_EQ(w->CloseFile(page, true, true, 1), 1);
    EXPECT_EQ(clip->GetSelectionSource(), nullptr);
}

// The last close shows the start page when the setting asks for it; Close
// on the start page takes it out without deleting it.
TEST_F(CloseTest, TheStartPageComesAndGoes)
{
    config.ShowStartupAllClosed = 1;
    w->NewFile(0, false);
    w->ActionFileClose->trigger();
    EXPECT_EQ(PageCount(), 0);
    TFormStartup *start = StartPageWidget();
    ASSERT_TRUE(start);
    EXPECT_EQ(gCurrentTabPage, start);
    w->ActionFileClose->trigger();
    EXPECT_EQ(gCurrentTabPage, nullptr);
    EXPECT_EQ(StartPageWidget(), start);
    EXPECT_FALSE(w->ActionFileClose->isEnabled());
}

// A run on the page that will not stop keeps the page, with its message.
TEST_F(CloseTest, ARunThatWillNotStopKeepsThePage)
{
    w->NewFile(0, false);
    TFormEdit *page = gCurrentEditor;
    for (const int code : {1, 2}) {
        static int answer;
        answer = code;
        TFormOrvoEd::StopPageRunsHook = [](TFormEdit *) { return answer; };
        errors.clear();
        EXPECT_EQ(w->CloseFile(page, true, true, 1), -1);
        EXPECT_EQ(errors, QStringList{code == 1 ? QStringLiteral("Could not close file because "
                                                                 "template could not be stopped.")
                                                : QStringLiteral("Could not close file because "
                                                                 "script could not be stopped.")});
        EXPECT_EQ(PageCount(), 1);
    }
    TFormOrvoEd::StopPageRunsHook = [](TFormEdit *) { return 0; };
    EXPECT_EQ(w->CloseFile(page, true, true, 1), 1);
}

// Keep for later, once a recovery writer exists: the setting keeps without
// asking; write failures show their messages and keep the page.
TEST_F(CloseTest, KeepForLaterWritesOrKeepsThePage)
{
    static int written, writeResult;
    written = 0;
    TFormOrvoEd::KeepForLaterWriter.CheckSpace = [](RFile *) { return 0; };
    TFormOrvoEd::KeepForLaterWriter.Write = [](RFile *) {
        ++written;
        return writeResult;
    };
    static QString folder;
    folder = dir.path();
    TFormOrvoEd::KeepForLaterWriter.Folder = [] { return folder; };
    w->NewFile(0, false);
    TFormEdit *page = gCurrentEditor;
    ASSERT_EQ(page->GetFile()->InsertBytes(0, 1, "x", -1, RFile::UndoSingle), 1);
    const QString name = page->GetFileName();

    config.KeepForLater = 1;
    writeResult = -99;
    EXPECT_EQ(w->CloseFile(page, true, true, 1), -1);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Could not write recovery file to '") + folder +
                                  QStringLiteral("'. The recovery disk may be full.")});
    writeResult = -102;
    errors.clear();
    EXPECT_EQ(w->CloseFile(page, true, true, 1), -1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Failed writing recovery file for '") + name +
                                     QStringLiteral("'. The recovery disk may be full. (")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral(" available)")));
    EXPECT_EQ(PageCount(), 1);

    // Asked, "&Keep For Later" with the box ticked stores the setting.
    config.KeepForLater = 0;
    writeResult = 0;
    answers = {{0, 1}};
    EXPECT_EQ(w->QueryClose(page, true), 201);
    EXPECT_EQ(config.KeepForLater, 1);
    EXPECT_EQ(written, 3);
    // Without a writer the choice is not offered and the setting asks.
    TFormOrvoEd::KeepForLaterWriter = {};
    answers = {{2, 0}};
    EXPECT_EQ(w->CloseFile(page, true, true, 1), 1);
    EXPECT_EQ(questions.size(), 2);
}

// A temporary document goes when nothing reads it any more, and before a
// save writes a file under its name, after its readers took their copies.
TEST_F(CloseTest, TemporaryDocumentsAreUnlinked)
{
    const QString target = dir.filePath(QStringLiteral("target.bin"));
    RFile *temporary = NewFileObject(RFile::KindTemporary, 0);
    ASSERT_EQ(temporary->New(QString(), false), 0);
    const QByteArray bytes = Pattern(5000, 7);
    ASSERT_EQ(temporary->InsertBytes(0, bytes.size(), bytes.constData(), -1, RFile::UndoNone),
              bytes.size());
    temporary->SetName(target);
    w->NewFile(0, false);
    TFormEdit *page = gCurrentEditor;
    ASSERT_EQ(page->GetFile()->InsertFile(0, bytes.size(), temporary, RFile::UndoSingle),
              bytes.size());
    ASSERT_EQ(w->FindOpenFile(target, RFile::KindTemporary), temporary);

    EXPECT_EQ(w->SaveFile(page, target, 1, 0, 0), 0);
    EXPECT_EQ(w->FindOpenFile(target, RFile::KindTemporary), nullptr);
    EXPECT_EQ(ReadFile(target), bytes);
    EXPECT_EQ(Bytes(page->GetFile()), bytes);
    EXPECT_EQ(w->CloseTemporaryFile(target), -1);

    // Closing a page frees temporary documents that nobody reads.
    RFile *loose = NewFileObject(RFile::KindTemporary, 0);
    ASSERT_EQ(loose->New(QStringLiteral("loose"), false), 0);
    w->NewFile(0, false);
    EXPECT_EQ(w->CloseFile(gCurrentEditor, true, true, 1), 1);
    EXPECT_FALSE(IsLive(loose));
}

// Close All closes every page after its question; cancelling it closes none.
TEST_F(CloseTest, CloseAllAsksThenClosesEverything)
{
    const QString a = MakeFile(QStringLiteral("a.bin"), "aaaa");
    ASSERT_TRUE(Open(a));
    w->NewFile(0, false);
    TFormEdit *modified = gCurrentEditor;
    ASSERT_EQ(modified->GetFile()->InsertBytes(0, 1, "m", -1, RFile::UndoSingle), 1);
    SecondView(modified);
    ASSERT_EQ(PageCount(), 3);

    TFormOrvoEd::AskSaveHook = [](TFormEdit *) { return -1; };
    EXPECT_EQ(w->CloseAllFiles(false, true), -1);
    EXPECT_EQ(PageCount(), 3);
    TFormOrvoEd::AskSaveHook = [](TFormEdit *) { return 1; };
    w->ActionFileCloseAll->trigger();
    TFormOrvoEd::AskSaveHook = nullptr;
    EXPECT_EQ(PageCount(), 0);
    EXPECT_EQ(gCurrentEditor, nullptr);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_FALSE(w->ActionFileCloseAll->isEnabled());
}

// Revert: an untitled document cannot; a modified file asks and reloads
// (the menu says "Reloaded"), an unmodified one refreshes; a file that
// vanished shows the error and its pages close without a save question.
TEST_F(CloseTest, RevertReloadsRefusesOrCloses)
{
    w->NewFile(0, false);
    EXPECT_EQ(w->RevertFile(gCurrentFile, false, false), 0);
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Cannot revert file."));
    w->CloseFile(gCurrentEditor, true, false, 1);

    const QByteArray original = Pattern(3000);
    const QString path = MakeFile(QStringLiteral("r.bin"), original);
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    ASSERT_EQ(doc->InsertBytes(10, 3, "new", -1, RFile::UndoSingle), 3);
    const QString question =
        QStringLiteral("Reloading file '") + path + QStringLiteral("'. Discard changes?");
    answers = {{1, 0}};
    w->ActionFileRevert->trigger();
    EXPECT_EQ(questions, QStringList{question});
    EXPECT_EQ(doc->Size(), original.size() + 3);

    questions.clear();
    answers = {{0, 0}};
    w->ActionFileRevert->trigger();
    EXPECT_EQ(questions, QStringList{question});
    EXPECT_EQ(Bytes(doc), original);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(w->ActionEditUndo->isEnabled());
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Reloaded '") + path + QStringLiteral("'."));
    // Unmodified: no question, "Refreshed".
    questions.clear();
    MakeFile(QStringLiteral("r.bin"), Pattern(2000, 5));
    w->ActionFileRevert->trigger();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Bytes(doc), Pattern(2000, 5));
    EXPECT_EQ(w->GetStatusMessage(), QStringLiteral("Refreshed '") + path + QStringLiteral("'."));

    // The file vanished: error, and both views close without a question.
    SecondView(page);
    ASSERT_EQ(doc->InsertBytes(0, 1, "z", -1, RFile::UndoSingle), 1);
    ASSERT_TRUE(QFile::remove(path));
    questions.clear();
    answers = {{0, 0}};
    EXPECT_EQ(w->RevertFile(doc, false, false), -1);
    EXPECT_EQ(questions, QStringList{question});
    EXPECT_EQ(errors, QStringList{QStringLiteral("An error occurred reverting the file '") + path +
                                  QStringLiteral("'. The file may have been deleted.")});
    EXPECT_EQ(PageCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Opening a modified open file again with revert mode 1 reverts it.
TEST_F(CloseTest, OpeningAgainCanRevert)
{
    const QString path = MakeFile(QStringLiteral("o.bin"), "12345678");
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    ASSERT_EQ(page->GetFile()->OverwriteBytes(0, 1, "X", -1, RFile::UndoSingle), 1);
    QString name = path;
    EXPECT_EQ(w->OpenFile(true, name, nullptr, false, 0, true, true, nullptr, -1, -1, -1, 1), 0);
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray("12345678"));
    EXPECT_FALSE(page->GetFile()->IsModified());
}
