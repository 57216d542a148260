// The disk watch with real files: documents deleted while the program was
// inactive, the kept choices of the change question and the watch's tick
// (driven directly instead of waiting for the timer), changes within one
// second and files replaced by a rename, and the project check.
#include "FileTestSupport.h"

#include "widgets/RStatusLabel.h"
#include "workspace/TFormFileList.h"

#include <QApplication>
#include <QTimer>
#include <QTreeWidget>
#include <QPushButton>

#include <fcntl.h>
#include <sys/stat.h>

using mwtest::MainWindowTest;

namespace {

QString DeletedText(const QString &path)
{
    return QStringLiteral("Warning: File '") + path +
           QStringLiteral("' has been deleted on disk.\n\nDo you wish to close the file?");
}

QString ModifiedText(const QString &path)
{
    return QStringLiteral("Warning: File '") + path +
           QStringLiteral("' has been modified on disk.\n\nDo you wish to reload the file?");
}

timespec MtimeOf(const QString &path)
{
    struct stat st {};
    stat(QFile::encodeName(path).constData(), &st);
    return st.st_mtim;
}

void SetMtime(const QString &path, timespec t)
{
    const timespec times[2] = {t, t};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class ChangeWatchTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        config.ShowStartupAllClosed = 0;
    }
    void TearDown() override
    {
        SetNoWarningsMode(true);
        w->CloseAllFiles(false, false);
        MainWindowTest::TearDown();
    }
    // Leaving the program suspends the handles; coming back checks.
    void LeaveAndReturn()
    {
        w->OnApplicationDeactivated();
        w->OnApplicationActivated();
    }
    QStringList DeletionQuestions() const
    {
        QStringList out;
        for (const QString &q : questions)
            if (q.contains(QLatin1String("has been deleted on disk")))
                out << q;
        return out;
    }
    // Another program rewrites the file in place within the same second.
    static void Rewrite(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

// "&Ignore" stops the question until the file comes back; once it is gone
// again it is asked for, and "&Close" closes the page.
TEST_F(ChangeWatchTest, DeletedDocumentIsAskedOnceUntilItComesBack)
{
    const QString path = MakeFile(QStringLiteral("gone.bin"), "12345678");
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    w->OnApplicationDeactivated();
    ASSERT_TRUE(QFile::remove(path));
    w->OnApplicationActivated();
    ASSERT_EQ(DeletionQuestions(), QStringList{DeletedText(path)});
    EXPECT_EQ(PageCount(), 1); // the hook's default answer is "&Ignore"

    LeaveAndReturn();
    EXPECT_EQ(DeletionQuestions().size(), 1);

    MakeFile(QStringLiteral("gone.bin"), "12345678");
    LeaveAndReturn();
    EXPECT_EQ(DeletionQuestions().size(), 1);

    w->OnApplicationDeactivated();
    ASSERT_TRUE(QFile::remove(path));
    answers = {{0, 0}}; // "&Close"
    w->OnApplicationActivated();
    EXPECT_EQ(DeletionQuestions().size(), 2);
    EXPECT_EQ(PageCount(), 0);
}

// New, never saved documents and documents whose handle is open are never
// reported; a document another one reads from gets the note.
TEST_F(ChangeWatchTest, WhatCountsAsDeletedAndTheReferenceNote)
{
    const QString held = MakeFile(QStringLiteral("held.bin"), "held");
    TFormEdit *heldPage = Open(held);
    ASSERT_TRUE(heldPage);
    ASSERT_TRUE(QFile::remove(held)); // the handle is still open
    w->NewFile(0, false);
    EXPECT_EQ(w->CheckDeletedFiles(), 0);
    EXPECT_EQ(w->AskCloseDeletedFile(heldPage->GetFile()), -1);
    EXPECT_EQ(w->AskCloseDeletedFile(nullptr), -1);
    EXPECT_TRUE(DeletionQuestions().isEmpty());
    MakeFile(QStringLiteral("held.bin"), "held");

    // Large enough to be shared by reference, not copied.
    const QByteArray bytes(64 * 1024, 'S');
    const QString source = MakeFile(QStringLiteral("source.bin"), bytes);
    TFormEdit *src = Open(source);
    TFormEdit *target = Open(MakeFile(QStringLiteral("target.bin"), "t"));
    ASSERT_TRUE(src && target);
    ASSERT_EQ(target->GetFile()->InsertFile(0, bytes.size(), src->GetFile(), RFile::UndoSingle),
              bytes.size());
    ASSERT_TRUE(src->GetFile()->IsReferencedByOtherFiles());
    w->OnApplicationDeactivated();
    ASSERT_TRUE(QFile::remove(source));
    w->OnApplicationActivated();
    ASSERT_EQ(DeletionQuestions().size(), 1);
    EXPECT_EQ(DeletionQuestions()[0],
              DeletedText(source) +
                  QStringLiteral(" (Note that deleting files that were copied to other files "
                                 "within Orvo Editor may cause corrupted data)."));
    // Put it back so the target's bytes can be read when it closes.
    MakeFile(QStringLiteral("source.bin"), bytes);
}

// Several deleted documents: the Deleted Files list closes the ticked
// ones and marks the others ignored.
TEST_F(ChangeWatchTest, SeveralDeletedDocumentsUseTheList)
{
    const QString a = MakeFile(QStringLiteral("a.bin"), "a");
    const QString b = MakeFile(QStringLiteral("b.bin"), "b");
    TFormEdit *pa = Open(a);
    TFormEdit *pb = Open(b);
    ASSERT_TRUE(pa && pb);
    RFile *docB = pb->GetFile();
    w->OnApplicationDeactivated();
    ASSERT_TRUE(QFile::remove(a));
    ASSERT_TRUE(QFile::remove(b));
    SetNoWarningsMode(false);
    bool seen = false;
    QTimer::singleShot(50, [&] {
        auto *list = qobject_cast<TFormFileList *>(QApplication::activeModalWidget());
        ASSERT_TRUE(list);
        seen = true;
        EXPECT_EQ(list->windowTitle(), QStringLiteral("Deleted Files"));
        ASSERT_EQ(list->TreeFiles->topLevelItemCount(), 2);
        list->TreeFiles->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        list->ButtonFirst->click();
    });
    w->OnApplicationActivated();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(DeletionQuestions().isEmpty());
    ASSERT_EQ(PageCount(), 1);
    EXPECT_EQ(gEditorList->At<TFormEdit>(0), pb);
    EXPECT_TRUE(docB->AbsenceReported());
    EXPECT_EQ(w->CheckDeletedFiles(), 0);
}

// Focusing a page of a deleted document asks about it; closing it from
// there leaves nothing behind to touch the gone page.
TEST_F(ChangeWatchTest, FocusCheckClosesTheDeletedPageSafely)
{
    const QString path = MakeFile(QStringLiteral("focus.bin"), "f");
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    w->OnApplicationDeactivated();
    ASSERT_TRUE(QFile::remove(path));
    answers = {{0, 0}};
    page->FocusEditor();
    QTest::qWait(20);
    EXPECT_EQ(DeletionQuestions(), QStringList{DeletedText(path)});
    EXPECT_EQ(PageCount(), 0);
}

// Changes within one second are seen by their nanosecond time, size or
// identity, each once.
TEST_F(ChangeWatchTest, ChangesWithinOneSecondAreSeenOnce)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> change;
    };
    const Case cases[] = {
        {"time", [](const QString &p) {
             timespec t = MtimeOf(p);
             Rewrite(p, "AAAA");
             t.tv_nsec = (t.tv_nsec + 1000) % 1000000000;
             SetMtime(p, t);
         }},
        {"size", [](const QString &p) {
             const timespec t = MtimeOf(p);
             Rewrite(p, "aaaaa");
             SetMtime(p, t);
         }},
        {"renamed over", [](const QString &p) {
             const timespec t = MtimeOf(p);
             const QString other = p + QStringLiteral(".new");
             Rewrite(other, "BBBB");
             SetMtime(other, t);
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(),
                                QFile::encodeName(p).constData()),
                       0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = MakeFile(QString::fromLatin1(c.name) + QStringLiteral(".bin"), "aaaa");
        TFormEdit *page = Open(path);
        ASSERT_TRUE(page);
        RFile *doc = page->GetFile();
        EXPECT_FALSE(w->IsFileModifiedOnDisk(doc));
        c.change(path);
        EXPECT_TRUE(w->IsFileModifiedOnDisk(doc));
        EXPECT_FALSE(w->IsFileModifiedOnDisk(doc));
    }
}

// " &Always Reload " reloads at once and then at every tick without a
// question; unsaved edits still get the discard question, and keeping them
// returns the document to asking.
TEST_F(ChangeWatchTest, AlwaysReloadFollowsTheFileAtEveryTick)
{
    const QString path = MakeFile(QStringLiteral("r.bin"), "11111111");
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    Rewrite(path, "22222222");
    SetMtime(path, timespec{MtimeOf(path).tv_sec + 5, 1});
    answers = {{0x1000, 0}};
    EXPECT_EQ(w->CheckModifiedFiles(), 1);
    EXPECT_EQ(questions, QStringList{ModifiedText(path)});
    EXPECT_EQ(Bytes(doc), QByteArray("22222222"));
    EXPECT_EQ(doc->ReloadPolicy(), 1);
    EXPECT_FALSE(w->StatusField(11)->pixmap().isNull()) << "the reload watch runs";

    questions.clear();
    Rewrite(path, "33333333");
    SetMtime(path, timespec{MtimeOf(path).tv_sec + 5, 2});
    w->On_CheckChangeTimer_timeout();
    EXPECT_EQ(Bytes(doc), QByteArray("33333333"));
    EXPECT_TRUE(questions.isEmpty());

    ASSERT_EQ(doc->OverwriteBytes(0, 4, "EDIT", -1, RFile::UndoSingle), 4);
    Rewrite(path, "44444444");
    SetMtime(path, timespec{MtimeOf(path).tv_sec + 5, 3});
    answers = {{1, 0}}; // keep the edits
    w->On_CheckChangeTimer_timeout();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Reloading file '") + path +
                                QStringLiteral("'. Discard changes?"));
    EXPECT_EQ(Bytes(doc), QByteArray("EDIT3333"));
    EXPECT_EQ(doc->ReloadPolicy(), 0);
    // No document keeps a choice now: the next tick stops the watch.
    w->On_CheckChangeTimer_timeout();
    EXPECT_TRUE(w->StatusField(11)->pixmap().isNull()) << "the reload watch stopped";
}

// " A&lways Ignore " keeps the indicator while its document is open; the
// tick after it closes stops the watch.
TEST_F(ChangeWatchTest, AlwaysIgnoreKeepsTheIndicatorUntilItsDocumentCloses)
{
    const QString path = MakeFile(QStringLiteral("i.bin"), "11111111");
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    Rewrite(path, "22222222");
    SetMtime(path, timespec{MtimeOf(path).tv_sec + 5, 1});
    answers = {{6, 0}};
    EXPECT_EQ(w->CheckModifiedFiles(), 0);
    EXPECT_EQ(page->GetFile()->ReloadPolicy(), 2);
    EXPECT_EQ(Bytes(page->GetFile()), QByteArray("11111111"));

    Rewrite(path, "33333333");
    SetMtime(path, timespec{MtimeOf(path).tv_sec + 5, 2});
    w->On_CheckChangeTimer_timeout();
    EXPECT_EQ(w->CheckModifiedFiles(), 0);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(w->StatusField(11)->pixmap().isNull());

    ASSERT_EQ(w->CloseFile(page, true, false, 1), 1);
    EXPECT_FALSE(w->StatusField(11)->pixmap().isNull()) << "the reload watch runs";
    w->On_CheckChangeTimer_timeout();
    EXPECT_TRUE(w->StatusField(11)->pixmap().isNull());
}

// A project changed on disk is asked about after every check but the single
// question; two changed files cancelled in the list reload nothing.
TEST_F(ChangeWatchTest, ProjectCheckFollowsTheFileCheck)
{
    const QString project =
        MakeFile(QStringLiteral("w.1pj"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                          "<_orvoeditor_project version=\"1.0\">\n"
                                          " <include_workspace>false</include_workspace>\n"
                                          "</_orvoeditor_project>\n");
    ASSERT_EQ(w->OpenProjectOrWorkspace(project), 0);
    long later = 5;
    auto touchProject = [&] { SetMtime(project, timespec{MtimeOf(project).tv_sec + later++, 0}); };
    auto projectQuestions = [&] {
        return questions.filter(QStringLiteral("Warning: Project '") + project +
                                QStringLiteral("' has been modified on disk."))
            .size();
    };
    touchProject();
    EXPECT_EQ(w->CheckModifiedFiles(), 0);
    EXPECT_EQ(projectQuestions(), 1);

    const QString a = MakeFile(QStringLiteral("pa.bin"), "aaaa");
    const QString b = MakeFile(QStringLiteral("pb.bin"), "bbbb");
    TFormEdit *pa = Open(a);
    TFormEdit *pb = Open(b);
    ASSERT_TRUE(pa && pb);
    touchProject();
    Rewrite(a, "AAAA");
    SetMtime(a, timespec{MtimeOf(a).tv_sec + 5, 1});
    answers = {{1, 0}};
    EXPECT_EQ(w->CheckModifiedFiles(), 0);
    EXPECT_EQ(projectQuestions(), 1);

    Rewrite(a, "XXXX");
    Rewrite(b, "YYYY");
    SetMtime(a, timespec{MtimeOf(a).tv_sec + 5, 2});
    SetMtime(b, timespec{MtimeOf(b).tv_sec + 5, 2});
    SetNoWarningsMode(false);
    QTimer::singleShot(50, [] {
        if (QWidget *top = QApplication::activeModalWidget())
            qobject_cast<QDialog *>(top)->reject();
    });
    EXPECT_EQ(w->CheckModifiedFiles(), 0);
    EXPECT_EQ(Bytes(pa->GetFile()), QByteArray("aaaa"));
    EXPECT_EQ(Bytes(pb->GetFile()), QByteArray("bbbb"));
    EXPECT_EQ(projectQuestions(), 2);
    EXPECT_TRUE(w->CurrentProject());
    w->CloseProject(false);
}

} // namespace
