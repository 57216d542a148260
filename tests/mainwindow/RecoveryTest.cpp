// Crash recovery in the window: the manager the window makes and configures,
// keep for later on close, replay on reopening, and recovery dropped on save,
// revert and discard.
#include "FileTestSupport.h"

#include "widgets/RStatusLabel.h"
#include "workspace/RRecoveryManager.h"

#include <QDir>
#include <QFileInfo>

using mwtest::MainWindowTest;

namespace {

class RecoveryTest : public MainWindowTest
{
protected:
    QString recDir;
    RRecoveryManager *m = nullptr;

    void SetUp() override
    {
        MainWindowTest::SetUp();
        config.ShowStartupAllClosed = 0;
        recDir = dir.filePath(QStringLiteral("rec"));
        config.RecoveryDirectory = recDir;
        config.Recovery = 1;
        config.RecoverySeconds = 0; // no background writes unless a test asks
        w->ConfigureRecoveryManager();
        m = w->RecoveryManager();
    }
    void TearDown() override
    {
        w->CloseAllFiles(false, false);
        MainWindowTest::TearDown();
    }
    QStringList RecoveryFiles() const
    {
        return QDir(recDir).entryList({QStringLiteral("*.recovery")}, QDir::Files);
    }
    // Opens a file and types over its first bytes.
    TFormEdit *OpenEdited(const QString &path, const char *text)
    {
        TFormEdit *page = Open(path);
        EXPECT_NE(page, nullptr);
        if (page) {
            EXPECT_EQ(page->GetFile()->OverwriteBytes(0, Rint64(strlen(text)), text, -1,
                                                      RFile::UndoSingle),
                      Rint64(strlen(text)));
        }
        return page;
    }
};

TEST_F(RecoveryTest, WindowInstallsAndConfiguresTheManager)
{
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(RRecoveryService::Get(), static_cast<RRecoveryService *>(m));
    EXPECT_EQ(m->GetRecoveryDir(), recDir + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(recDir).isDir());
    EXPECT_EQ(m->GetInterval(), 0);
    config.RecoverySeconds = 7;
    w->ConfigureRecoveryManager();
    EXPECT_EQ(m->GetInterval(), 7);
    config.Recovery = 0;
    w->ConfigureRecoveryManager();
    EXPECT_EQ(m->GetInterval(), 0);
    ASSERT_NE(TFormOrvoEd::KeepForLaterWriter.Write, nullptr);
    EXPECT_EQ(TFormOrvoEd::KeepForLaterWriter.Folder(), m->GetRecoveryDir());

    // A second window after this one is gone finds nothing of it installed.
    delete frame;
    frame = nullptr;
    EXPECT_NE(RRecoveryService::Get(), static_cast<RRecoveryService *>(m));
    EXPECT_EQ(TFormOrvoEd::KeepForLaterWriter.Write, nullptr);
    frame = new TFormOrvoEdWindow;
    w = frame->MainWindow();
    EXPECT_NE(w->RecoveryManager(), nullptr);
}

// An edit in any page asks the manager for an auto-recovery write; the
// status indicator's tool tip is the manager's text for the current file.
TEST_F(RecoveryTest, EditsTriggerAutoRecoveryAndTheToolTipFollows)
{
    config.RecoverySeconds = 1;
    w->ConfigureRecoveryManager();
    const QString path = MakeFile(QStringLiteral("a.bin"), QByteArray(64, 'a'));
    TFormEdit *page = OpenEdited(path, "xy");
    QCoreApplication::processEvents();
    EXPECT_EQ(m->GetState(page->GetFile()), 1);
    EXPECT_TRUE(m->IsTimerActive());
    // The write lands once the second has passed.
    QDeadlineTimer deadline(10000);
    while (m->GetState(page->GetFile()) != 2 && !deadline.hasExpired())
        QTest::qWait(50);
    EXPECT_EQ(m->GetState(page->GetFile()), 2);
    EXPECT_EQ(RecoveryFiles().size(), 1);
    emit w->StatusField(12)->toolTipAboutToShow();
    EXPECT_TRUE(w->StatusField(12)->toolTip().startsWith(QStringLiteral("Auto-Recovery: ")));

    // Saving drops it: no file, and the text says so.
    EXPECT_EQ(w->SaveFileAs(page, 0, 0, 0), 0);
    EXPECT_TRUE(RecoveryFiles().isEmpty());
    emit w->StatusField(12)->toolTipAboutToShow();
    EXPECT_TRUE(w->StatusField(12)->toolTip().endsWith(QStringLiteral("None Active")))
        << w->StatusField(12)->toolTip().toStdString();
}

// "&Keep For Later" writes a type-1 file; reopening replays it at once
// without a question.
TEST_F(RecoveryTest, KeepForLaterIsReplayedOnReopening)
{
    const QByteArray original(256, 'o');
    const QString path = MakeFile(QStringLiteral("k.bin"), original);
    TFormEdit *page = OpenEdited(path, "KEPT");
    QByteArray edited = original;
    edited.replace(0, 4, "KEPT");
    answers = {{0, 0}};
    EXPECT_EQ(w->CloseFile(page, true, true, 1), 1);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("Save changes to '") + path + QStringLiteral("'?"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(PageCount(), 0);
    ASSERT_EQ(RecoveryFiles().size(), 1);
    ASSERT_EQ(m->GetEntryCount(), 1);
    EXPECT_EQ(m->GetEntry(0)->type, RRecoveryEntry::TypeKeep);
    // The file on disk is untouched.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), original);

    questions.clear();
    page = Open(path);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(Bytes(page->GetFile()), edited);
    EXPECT_TRUE(page->GetFile()->IsModified());
}

// A keep that cannot be written shows why and leaves the page open; the
// edits stay in the document.
TEST_F(RecoveryTest, FailedKeepLeavesThePageOpen)
{
    const QString path = MakeFile(QStringLiteral("f.bin"), QByteArray(32, 'f'));
    TFormEdit *page = OpenEdited(path, "zz");
    // A plain file where the folder should be: nothing can be written.
    const QString blocked = MakeFile(QStringLiteral("blocked"), "x");
    config.RecoveryDirectory = blocked;
    w->ConfigureRecoveryManager();
    answers = {{0, 0}};
    EXPECT_EQ(w->CloseFile(page, true, true, 1), -1);
    EXPECT_EQ(PageCount(), 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("The recovery disk may be full.")))
        << errors[0].toStdString();
    EXPECT_EQ(Bytes(page->GetFile()).left(2), QByteArray("zz"));
    EXPECT_TRUE(page->GetFile()->IsModified());
}

// Discarding on close and reverting drop the document's recovery file.
TEST_F(RecoveryTest, DiscardAndRevertDropRecovery)
{
    const QString a = MakeFile(QStringLiteral("d1.bin"), QByteArray(32, '1'));
    const QString b = MakeFile(QStringLiteral("d2.bin"), QByteArray(32, '2'));
    TFormEdit *pa = OpenEdited(a, "aa");
    TFormEdit *pb = OpenEdited(b, "bb");
    ASSERT_EQ(m->KeepChangesForLater(pa->GetFile()), 0);
    ASSERT_EQ(m->KeepChangesForLater(pb->GetFile()), 0);
    ASSERT_EQ(RecoveryFiles().size(), 2);

    answers = {{2, 0}};
    EXPECT_EQ(w->CloseFile(pa, true, true, 1), 1);
    EXPECT_EQ(RecoveryFiles().size(), 1);
    EXPECT_EQ(w->RevertFile(pb->GetFile(), true, true), 1);
    EXPECT_TRUE(RecoveryFiles().isEmpty());
    EXPECT_EQ(m->GetState(pb->GetFile()), -1);
}

} // namespace
