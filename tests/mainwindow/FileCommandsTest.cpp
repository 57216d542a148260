// File menu commands: Save Selection, Rename File, Delete File, E-mail and
// the mailer hand-over, and the stand-ins that stay disabled or cancel.
#include "document/RProcess.h"
#include "FileDialogAnswers.h"
#include "FileTestSupport.h"

#include "config/RStateBlocks.h"
#include "mainwindow/RMainWindowServices.h"
#include "platform/RMail.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <sys/resource.h>

using mwtest::MainWindowTest;

namespace {

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The save dialog, answered with a name (cancelled with an empty one).
struct SaveDialog : orvotest::FileDialogAnswers
{
    explicit SaveDialog(const QString &answer) { Always(answer); }
    QStringList Suggested() const
    {
        QStringList names;
        for (const orvotest::ShownFileDialog &seen : shown)
            if (seen.kind == orvotest::ShownFileDialog::Save)
                names << QFileInfo(seen.preselected.value(0)).fileName();
        return names;
    }
};

struct Mail
{
    static inline QStringList calls;
    static inline int status = 0;
    static int Send(const QString &subject, const QString &path)
    {
        calls << subject << path;
        return status;
    }
};

class FileCommandsTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        config.ShowStartupAllClosed = 0;
        Mail::calls.clear();
        Mail::status = 0;
        TFormOrvoEd::SendMailHook = &Mail::Send;
    }
    void TearDown() override
    {
        TFormOrvoEd::SendMailHook = nullptr;
        w->CloseAllFiles(false, false);
        MainWindowTest::TearDown();
    }
};

} // namespace

// No selection: the error and no dialog. With a starting address the bytes
// come from the file positions selected; only the suggested name shows the
// displayed address, in the select bar's number base.
TEST_F(FileCommandsTest, SaveSelectionWritesTheSelectedBytes)
{
    QByteArray bytes(256, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i);
    const QString path = MakeFile(QStringLiteral("sel.bin"), bytes);
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    {
        SaveDialog dialog{QString()};
        page->SetSelection(16, 0, 0);
        w->ActionFileSaveSelection->trigger();
        EXPECT_EQ(errors, QStringList{QStringLiteral("File could not be saved since no bytes "
                                                     "were selected.")});
        EXPECT_TRUE(dialog.Titles(orvotest::ShownFileDialog::Save).isEmpty());
    }
    ASSERT_TRUE(page->SetStartingAddress(0x1000, true));
    page->SetSelection(16, 8, 0);
    const QString target = dir.filePath(QStringLiteral("part.bin"));
    auto *state = RStateBlocks::BuiltIn<RSelectBarState>(25);
    ASSERT_TRUE(state);
    const RSelectBarState saved = *state;
    struct Case
    {
        int formatHex;
        const char *name;
    } cases[] = {{2, "sel_1010h_8h.bin"}, {1, "sel_4112_8.bin"}};
    for (const Case &c : cases) {
        state->formatHex = c.formatHex;
        QFile::remove(target);
        SaveDialog dialog(target);
        w->ActionFileSaveSelection->trigger();
        EXPECT_EQ(dialog.Titles(orvotest::ShownFileDialog::Save), QStringList{QStringLiteral("Save Selection")});
        EXPECT_EQ(dialog.Suggested(), QStringList{QString::fromLatin1(c.name)});
        EXPECT_EQ(ReadFile(target), bytes.mid(16, 8));
    }
    *state = saved;
    EXPECT_EQ(page->GetFile()->Name(), path);
}

// Delete File: an untitled document closes and touches no file, even one
// with its name in the working folder; a file is removed, and one already
// gone is no error; Cancel keeps everything.
TEST_F(FileCommandsTest, DeleteFileRemovesOnlyWhatItShould)
{
    const QString oldCwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    w->NewFile(0, false);
    const QString untitled = gCurrentFile->Name();
    MakeFile(untitled, "keep me");
    answers = {{0, 0}};
    w->ActionFileDeleteFile->trigger();
    QDir::setCurrent(oldCwd);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.value(0).startsWith(QStringLiteral("Warning: The file '") + untitled));
    EXPECT_EQ(PageCount(), 0);
    EXPECT_EQ(ReadFile(dir.filePath(untitled)), QByteArray("keep me"));
    EXPECT_TRUE(errors.isEmpty());

    const QString path = MakeFile(QStringLiteral("gone.bin"), "data");
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    questions.clear();
    answers = {{1, 0}};
    w->ActionFileDeleteFile->trigger();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Warning: The file '") + path +
                                     QStringLiteral("' will be deleted from disk. Are you sure "
                                                    "you want to delete the file?")});
    EXPECT_EQ(PageCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(path));
    answers = {{0, 0}};
    w->ActionFileDeleteFile->trigger();
    EXPECT_EQ(PageCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(errors.isEmpty());

    // Already removed by someone else: nothing to report.
    const QString other = MakeFile(QStringLiteral("other.bin"), "data");
    ASSERT_TRUE(Open(other));
    ASSERT_TRUE(QFile::remove(other));
    answers = {{0, 0}};
    w->ActionFileDeleteFile->trigger();
    EXPECT_EQ(PageCount(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Rename File: untitled is refused; a modified document must be saved
// first, and Cancel, a cancelled dialog or a failed save stop the rename.
TEST_F(FileCommandsTest, RenameSavesFirstAndStopsOnAnyFailure)
{
    w->NewFile(0, false);
    w->ActionFileRenameFile->trigger();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Cannot rename file because the file has not "
                                                 "been saved on disk.")});
    w->CloseFile(gCurrentEditor, true, false, 1);

    QByteArray big(200000, 'b');
    const QString path = MakeFile(QStringLiteral("old.bin"), big);
    const QString renamed = dir.filePath(QStringLiteral("new.bin"));
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    ASSERT_EQ(doc->OverwriteBytes(150000, 1, "X", -1, RFile::UndoSingle), 1);
    big[150000] = 'X';
    const QString question = QStringLiteral("File must be saved before it can be renamed. Save "
                                            "changes to '") +
                             path + QStringLiteral("'?");
    SaveDialog dialog(renamed);
    // Cancel.
    questions.clear();
    answers = {{1, 0}};
    w->ActionFileRenameFile->trigger();
    EXPECT_EQ(questions, QStringList{question});
    EXPECT_TRUE(dialog.Titles(orvotest::ShownFileDialog::Save).isEmpty());
    EXPECT_EQ(doc->Name(), path);
    // Save fails with -102 (the write is cut by the file-size limit).
    errors.clear();
    answers = {{0, 0}};
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved = {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 65536;
    setrlimit(RLIMIT_FSIZE, &small);
    w->ActionFileRenameFile->trigger();
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(errors.size(), 1);
    EXPECT_TRUE(dialog.Titles(orvotest::ShownFileDialog::Save).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(renamed));
    // Saved, then renamed.
    errors.clear();
    answers = {{0, 0}};
    w->ActionFileRenameFile->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialog.Titles(orvotest::ShownFileDialog::Save), QStringList{QStringLiteral("Rename File")});
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(ReadFile(renamed), big);
    EXPECT_EQ(doc->Name(), renamed);
    EXPECT_FALSE(doc->IsModified());
}

// E-mail: the subject names the file, the attachment is its path; an
// untitled document or a missing file cannot be sent; a mailer status
// shows the error.
TEST_F(FileCommandsTest, EmailHandsTheFileToTheMailer)
{
    const QString path = MakeFile(QStringLiteral("mail me.bin"), "data");
    ASSERT_TRUE(Open(path));
    w->ActionFileEmailFile->trigger();
    EXPECT_EQ(Mail::calls,
              (QStringList{QStringLiteral("See attached file 'mail me.bin'"), path}));
    EXPECT_TRUE(errors.isEmpty());

    Mail::calls.clear();
    Mail::status = 1;
    w->ActionFileEmailFile->trigger();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Could not send email message. Your system may "
                                                 "not be configured correctly to use this "
                                                 "command. (1)")});

    // Modified: the question comes first; Cancel sends nothing.
    ASSERT_EQ(gCurrentFile->OverwriteBytes(0, 1, "D", -1, RFile::UndoSingle), 1);
    Mail::calls.clear();
    answers = {{1, 0}};
    w->ActionFileEmailFile->trigger();
    EXPECT_EQ(questions, QStringList{QStringLiteral("Save changes to '") + path +
                                     QStringLiteral("'?")});
    EXPECT_TRUE(Mail::calls.isEmpty());

    w->NewFile(0, false);
    errors.clear();
    w->ActionFileEmailFile->trigger();
    EXPECT_EQ(errors, QStringList{QStringLiteral("File could not be e-mailed since it does not "
                                                 "exist on disk.")});
    EXPECT_TRUE(Mail::calls.isEmpty());
}

// The desktop mailer gets the subject and the attachment as separate
// arguments, never through a shell; a missing mailer is a status.
TEST_F(FileCommandsTest, TheMailerGetsAnArgumentList)
{
    // The desktop's mailer as the program finds it: first in the search path.
    const QString record = dir.filePath(QStringLiteral("args.txt"));
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString empty = dir.filePath(QStringLiteral("empty"));
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(empty));
    const QString mailer = bin + QStringLiteral("/xdg-email");
    const QByteArray path = qgetenv("PATH");
    struct RestorePath
    {
        QByteArray value;
        ~RestorePath() { qputenv("PATH", value); }
    } restore{path};
    qputenv("PATH", QFile::encodeName(bin) + ':' + path);
    {
        QFile f(mailer);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                "mv \"$0.tmp\" \"" + QFile::encodeName(record) + "\"\n");
    }
    QFile::setPermissions(mailer, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner);
    const QString subject = QStringLiteral("See attached file 'a; $(touch x) b'");
    const QString attachment = dir.filePath(QStringLiteral("a; $(touch x) b"));
    EXPECT_EQ(RPlatform::SendMailWithAttachment(subject, attachment), 0);
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(record) && timer.elapsed() < 10000)
        QThread::msleep(10);
    EXPECT_EQ(ReadFile(record), (QStringList{QStringLiteral("--subject"), subject,
                                             QStringLiteral("--attach"), attachment})
                                        .join(QLatin1Char('\n'))
                                        .toUtf8() +
                                    '\n');
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x"))));

    // No mailer anywhere on the path.
    qputenv("PATH", QFile::encodeName(empty));
    EXPECT_EQ(RPlatform::SendMailWithAttachment(subject, attachment), 1);
}

// Open Process with no process listed says so and changes nothing.
TEST_F(FileCommandsTest, OpenProcessWithNoProcessListedSaysSo)
{
    const QString path = MakeFile(QStringLiteral("p.bin"), "data");
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    SetProcessPlatform(RProcessPlatform());
    w->on_ActionFileOpenProcess_triggered();
    SetProcessPlatform(SystemProcessPlatform());
    EXPECT_EQ(errors, QStringList{QStringLiteral("No processes could be located.")});
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(gCurrentEditor, page);
    EXPECT_EQ(PageCount(), 1);
}

// An in-place save keeps the undo history right: the document's own undo
// records take their copies of the old bytes before the file changes.
TEST_F(FileCommandsTest, UndoAfterAnInPlaceSaveRestoresTheOldBytes)
{
    QByteArray original(300000, '\0');
    for (int i = 0; i < original.size(); ++i)
        original[i] = char(i % 251);
    const QString path = MakeFile(QStringLiteral("undo.bin"), original);
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    ASSERT_EQ(doc->DeleteBytes(100000, 50000, RFile::UndoSingle), 50000);
    ASSERT_EQ(doc->OverwriteBytes(10, 4, "SAVE", -1, RFile::UndoSingle), 4);
    w->ActionFileSave->trigger();
    ASSERT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    page->Undo();
    page->Undo();
    EXPECT_EQ(Bytes(doc), original);
}
