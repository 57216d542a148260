// Saving: in place against a byte model, untitled and Save As renames,
// refusals, write failures that must leave the document intact, Save All.
#include "FileDialogAnswers.h"
#include "FileTestSupport.h"

#include "document/RUndoLog.h"
#include "mainwindow/RMainWindowServices.h"
#include "platform/RDrives.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>

using mwtest::MainWindowTest;

namespace {

QByteArray Counting(int n)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(i * 7 + i / 251);
    return b;
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The save dialog, answered with a name (cancelled with an empty one).
struct SaveDialog : orvotest::FileDialogAnswers
{
    explicit SaveDialog(const QString &answer) { Always(answer); }
};

class SaveTest : public MainWindowTest
{
protected:
    QString TabText(TFormEdit *page) const
    {
        RTabWidget *group = page->GetTabWidget();
        return group ? group->tabText(group->indexOf(page)) : QString();
    }
};

} // namespace

// Overwrites and a middle insert (blocks that move on disk) are written in
// place; the file then holds exactly the model's bytes and the page is clean.
TEST_F(SaveTest, SaveWritesTheModelInPlace)
{
    QByteArray model = Counting(200000);
    const QString path = MakeFile(QStringLiteral("data.bin"), model);
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    ASSERT_EQ(doc->OverwriteBytes(5, 2, "AB", -1, RFile::UndoSingle), 2);
    model.replace(5, 2, "AB");
    ASSERT_EQ(doc->InsertBytes(100000, 1, "Z", -1, RFile::UndoSingle), 1);
    model.insert(100000, 'Z');
    ASSERT_TRUE(doc->IsModified());
    EXPECT_TRUE(TabText(page).contains(QLatin1Char('*')));

    ASSERT_TRUE(doc->UndoLog());
    EXPECT_GT(doc->UndoLog()->JournalCount(), 0);

    w->ActionFileSave->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReadFile(path), model);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Bytes(doc), model);
    // The change journal holds the changes since the last save: none now.
    if (doc->UndoLog())
        EXPECT_EQ(doc->UndoLog()->JournalCount(), 0);
    EXPECT_FALSE(TabText(page).contains(QLatin1Char('*')));
    EXPECT_EQ(config.RecentFiles.IndexOf(path), 0);
    // Nothing to write: 0 and no dialog.
    SaveDialog dialog{QString()};
    EXPECT_EQ(w->SaveFileAs(page, 0, 0, 0), 0);
    EXPECT_TRUE(dialog.Titles(orvotest::ShownFileDialog::Save).isEmpty());
    // A rename onto its own name changes nothing.
    EXPECT_EQ(w->SaveFile(page, path, 3, 0, 0), -2);
    EXPECT_EQ(ReadFile(path), model);
}

// An untitled document asks with the "Save" dialog even when unmodified;
// Save As then moves a saved document to a new name and title.
TEST_F(SaveTest, UntitledAndSaveAsTakeTheNewName)
{
    w->NewFile(0, false);
    TFormEdit *page = gCurrentEditor;
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    ASSERT_TRUE(doc->IsUntitled());
    const QString first = dir.filePath(QStringLiteral("first.bin"));
    {
        SaveDialog dialog(first);
        ASSERT_EQ(doc->InsertBytes(0, 4, "WXYZ", -1, RFile::UndoSingle), 4);
        EXPECT_EQ(w->SaveFileAs(page, 0, 0, 0), 0);
        EXPECT_EQ(dialog.Titles(orvotest::ShownFileDialog::Save), QStringList{QStringLiteral("Save")});
    }
    EXPECT_EQ(ReadFile(first), QByteArray("WXYZ"));
    EXPECT_FALSE(doc->IsUntitled());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->Name(), first);

    ASSERT_EQ(doc->OverwriteBytes(0, 1, "Q", -1, RFile::UndoSingle), 1);
    const QString second = dir.filePath(QStringLiteral("second.bin"));
    {
        SaveDialog dialog(second);
        w->ActionFileSaveAs->trigger();
        EXPECT_EQ(dialog.Titles(orvotest::ShownFileDialog::Save), QStringList{QStringLiteral("Save As")});
    }
    EXPECT_EQ(ReadFile(second), QByteArray("QXYZ"));
    EXPECT_EQ(ReadFile(first), QByteArray("WXYZ"));
    EXPECT_EQ(doc->Name(), second);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(TabText(page).contains(QStringLiteral("second.bin")));
    EXPECT_FALSE(TabText(page).contains(QStringLiteral("first.bin")));
    // Save a Copy writes the bytes but keeps the document where it is.
    ASSERT_EQ(doc->OverwriteBytes(1, 1, "R", -1, RFile::UndoSingle), 1);
    const QString copy = dir.filePath(QStringLiteral("copy.bin"));
    EXPECT_EQ(w->SaveFile(page, copy, 2, 0, 0), 0);
    EXPECT_EQ(ReadFile(copy), QByteArray("QRYZ"));
    EXPECT_EQ(doc->Name(), second);
    EXPECT_TRUE(doc->IsModified());
    // Save Selection writes the range only.
    const QString part = dir.filePath(QStringLiteral("part.bin"));
    EXPECT_EQ(w->SaveFile(page, part, 4, 1, 2), 0);
    EXPECT_EQ(ReadFile(part), QByteArray("RY"));
}

// Undo across a save, whichever way the save went: the state undone to is
// not the file, so the tab marks it and closing asks; redo back to the
// state saved is clean again and closing asks nothing; Save All writes the
// undone state.
TEST_F(SaveTest, UndoAcrossASaveKeepsThePageModified)
{
    enum How { InPlace, SaveAs, Untitled };
    for (const How how : {InPlace, SaveAs, Untitled}) {
        SCOPED_TRACE(how == InPlace ? "in place" : how == SaveAs ? "save as" : "untitled");
        const QByteArray original("hello, world\n");
        const QString path = dir.filePath(QStringLiteral("undo%1.txt").arg(int(how)));
        TFormEdit *page = nullptr;
        if (how == Untitled) {
            w->NewFile(0, false);
            page = gCurrentEditor;
        } else {
            page = Open(MakeFile(QStringLiteral("from%1.txt").arg(int(how)), original));
        }
        ASSERT_TRUE(page);
        RFile *doc = page->GetFile();
        const QByteArray before = Bytes(doc);
        ASSERT_EQ(doc->InsertBytes(0, 1, "X", -1, RFile::UndoSingle), 1);
        {
            SaveDialog dialog(path);
            if (how == InPlace)
                w->ActionFileSave->trigger();
            else if (how == SaveAs)
                w->ActionFileSaveAs->trigger();
            else
                EXPECT_EQ(w->SaveFileAs(page, 0, 0, 0), 0);
        }
        const QString saved = doc->Name();
        ASSERT_EQ(ReadFile(saved), "X" + before);
        ASSERT_FALSE(doc->IsModified());

        w->ActionEditUndo->trigger();
        EXPECT_EQ(Bytes(doc), before);
        EXPECT_TRUE(doc->IsModified());
        EXPECT_TRUE(TabText(page).contains(QLatin1Char('*')));
        questions.clear();
        EXPECT_EQ(w->QueryClose(page, false), -1); // the hook answers Cancel
        EXPECT_EQ(questions.size(), 1);

        w->ActionEditRedo->trigger();
        EXPECT_EQ(Bytes(doc), "X" + before);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_FALSE(TabText(page).contains(QLatin1Char('*')));
        questions.clear();
        EXPECT_EQ(w->QueryClose(page, false), 0);
        EXPECT_TRUE(questions.isEmpty());

        w->ActionEditUndo->trigger();
        EXPECT_TRUE(doc->IsModified());
        EXPECT_EQ(w->on_ActionFileSaveAll_triggered(false), 0);
        EXPECT_EQ(ReadFile(saved), before);
        EXPECT_FALSE(doc->IsModified());
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    }
}

// Refusals leave every file and the document as they were.
TEST_F(SaveTest, RefusalsWriteNothing)
{
    const QString a = MakeFile(QStringLiteral("a.bin"), "aaaa");
    const QString b = MakeFile(QStringLiteral("b.bin"), "bbbb");
    TFormEdit *pa = Open(a);
    ASSERT_TRUE(pa);
    ASSERT_TRUE(Open(b));
    RFile *doc = pa->GetFile();
    ASSERT_EQ(doc->OverwriteBytes(0, 1, "X", -1, RFile::UndoSingle), 1);
    // Onto another open document, by its name and through a symlink to it.
    const QString link = dir.filePath(QStringLiteral("link.bin"));
    ASSERT_TRUE(QFile::link(b, link));
    for (const QString &target : {b, link}) {
        errors.clear();
        EXPECT_EQ(w->SaveFile(pa, target, 1, 0, 0), -1);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_EQ(errors[0], QStringLiteral("Could not write to file '") + target +
                                 QStringLiteral("' because the file is already open in the editor."));
    }
    EXPECT_EQ(ReadFile(b), QByteArray("bbbb"));
    EXPECT_EQ(doc->Name(), a);
    // Read only: Save refuses, Save As may still write elsewhere.
    doc->SetReadOnly(true);
    errors.clear();
    EXPECT_EQ(w->SaveFileAs(pa, 0, 0, 0), -1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("File '") + a +
                                  QStringLiteral("' is marked as read only.")});
    EXPECT_EQ(ReadFile(a), QByteArray("aaaa"));
    EXPECT_TRUE(doc->IsModified());
    // A cancelled dialog is -1.
    SaveDialog dialog{QString()};
    EXPECT_EQ(w->SaveFileAs(pa, 1, 0, 0), -1);
    EXPECT_EQ(dialog.Titles(orvotest::ShownFileDialog::Save), QStringList{QStringLiteral("Save As")});
}

// Failed writes are reported with their code; the document keeps its name,
// its bytes and its modified flag, and no file is replaced.
TEST_F(SaveTest, FailedWriteKeepsTheDocument)
{
    QByteArray model = Counting(300000);
    const QString path = MakeFile(QStringLiteral("big.bin"), model);
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    ASSERT_EQ(doc->OverwriteBytes(10, 3, "abc", -1, RFile::UndoSingle), 3);
    model.replace(10, 3, "abc");

    // A target that cannot be created (its folder is a plain file).
    const QString bad = path + QStringLiteral("/x.bin");
    errors.clear();
    EXPECT_EQ(w->SaveFile(page, bad, 1, 0, 0), -104);
    EXPECT_EQ(errors, QStringList{QStringLiteral("A problem occurred writing the file '") + bad +
                                  QStringLiteral("' to disk. The file may be read-only or the "
                                                 "disk may be full. (104)")});

    // A write cut short by the file-size limit.
    const QString target = dir.filePath(QStringLiteral("cut.bin"));
    struct sigaction ignore = {}, old = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit saved = {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 65536;
    setrlimit(RLIMIT_FSIZE, &small);
    errors.clear();
    const int r = w->SaveFile(page, target, 1, 0, 0);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(r, -102);
    EXPECT_EQ(errors, QStringList{QStringLiteral("A problem occurred writing the file '") + target +
                                  QStringLiteral("' to disk. The disk may be full. (102)")});
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_EQ(doc->Name(), path);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(Bytes(doc), model);
    EXPECT_EQ(ReadFile(path), Counting(300000));
}

// Save All writes every modified writable document, skips read-only ones
// and reports full success as 0.
TEST_F(SaveTest, SaveAllWritesEveryWritableDocument)
{
    const QString a = MakeFile(QStringLiteral("a.bin"), "1111");
    const QString b = MakeFile(QStringLiteral("b.bin"), "2222");
    const QString c = MakeFile(QStringLiteral("c.bin"), "3333");
    TFormEdit *pa = Open(a), *pb = Open(b), *pc = Open(c);
    ASSERT_TRUE(pa && pb && pc);
    pa->GetFile()->OverwriteBytes(0, 1, "A", -1, RFile::UndoSingle);
    pb->GetFile()->OverwriteBytes(3, 1, "B", -1, RFile::UndoSingle);
    pc->GetFile()->OverwriteBytes(1, 1, "C", -1, RFile::UndoSingle);
    pc->GetFile()->SetReadOnly(true);
    EXPECT_EQ(w->on_ActionFileSaveAll_triggered(), 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReadFile(a), QByteArray("A111"));
    EXPECT_EQ(ReadFile(b), QByteArray("222B"));
    EXPECT_EQ(ReadFile(c), QByteArray("3333"));
    EXPECT_FALSE(pa->GetFile()->IsModified());
    EXPECT_TRUE(pc->GetFile()->IsModified());
}

// A file replaced on disk under its name (a new file, as sed -i writes) or
// removed: Save and Save As onto the same name write the document the page
// shows, moved and undo-held bytes included, and undo still works after.
TEST_F(SaveTest, FileReplacedOrRemovedOnDiskIsWrittenWhole)
{
    QByteArray model = Counting(200000);
    const QString path = MakeFile(QStringLiteral("swapped.bin"), model);
    TFormEdit *page = Open(path);
    ASSERT_TRUE(page);
    RFile *doc = page->GetFile();
    auto replace = [&](const QByteArray &bytes) {
        const QString fresh = dir.filePath(QStringLiteral("fresh.tmp"));
        QFile f(fresh);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()),
                  0);
    };

    replace(QByteArray(1000, 'R'));
    ASSERT_EQ(doc->InsertBytes(10, 3, "new", -1, RFile::UndoSingle), 3);
    model.insert(10, "new");
    w->ActionFileSave->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReadFile(path), model);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Bytes(doc), model);

    replace(QByteArray(50, 'S'));
    ASSERT_EQ(doc->OverwriteBytes(150000, 2, "OW", -1, RFile::UndoSingle), 2);
    const QByteArray beforeOverwrite = model;
    model.replace(150000, 2, "OW");
    {
        SaveDialog dialog(path);
        w->ActionFileSaveAs->trigger();
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReadFile(path), model);
    EXPECT_EQ(Bytes(doc), model);

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(doc->OverwriteBytes(0, 1, "Z", -1, RFile::UndoSingle), 1);
    model[0] = 'Z';
    w->ActionFileSave->trigger();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReadFile(path), model);
    w->ActionEditUndo->trigger();
    w->ActionEditUndo->trigger();
    EXPECT_EQ(Bytes(doc), beforeOverwrite);
}

// A volume mounted at "/mnt/x" (fixture system tables, a file as its
// device): Save As suggests a plain file name in the start folder, not a
// path through folders named after the mount point; the tab keeps the name.
TEST_F(SaveTest, SaveAsOfAVolumeSuggestsAFileName)
{
    auto write = [this](const QString &rel, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(dir.filePath(rel)).absolutePath());
        QFile f(dir.filePath(rel));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(QStringLiteral("sys/mountinfo"),
                      "36 25 8:17 / /mnt/x rw,relatime shared:1 - ext4 /dev/vdx rw\n"));
    ASSERT_TRUE(write(QStringLiteral("sys/filesystems"), "nodev\tproc\n\text4\n"));
    ASSERT_TRUE(write(QStringLiteral("sys/sys/block/vdx/queue/logical_block_size"), "512\n"));
    ASSERT_TRUE(write(QStringLiteral("sys/dev/vdx"), QByteArray(64 * 1024, 'V')));
    RDrives::Roots roots;
    roots.mountInfo = dir.filePath(QStringLiteral("sys/mountinfo")).toStdString();
    roots.fileSystems = dir.filePath(QStringLiteral("sys/filesystems")).toStdString();
    roots.sys = dir.filePath(QStringLiteral("sys/sys")).toStdString();
    roots.dev = dir.filePath(QStringLiteral("sys/dev")).toStdString();
    RDrives::SetRoots(roots);
    RDrives::SetSpaceQuery([](const std::string &, RDrives::Space *space) {
        space->blockSize = 4096;
        space->totalBlocks = 16;
        return true;
    });
    struct Restore
    {
        ~Restore()
        {
            RDrives::SetRoots(RDrives::Roots());
            RDrives::SetSpaceQuery(nullptr);
        }
    } restore;

    QString name = QStringLiteral("Drive /mnt/x:");
    ASSERT_GE(w->OpenFile(true, name, nullptr, true), 0) << errors.join(QLatin1Char('\n')).toStdString();
    TFormEdit *page = gCurrentEditor;
    ASSERT_TRUE(page);
    ASSERT_EQ(page->GetFile()->Name(), name);
    EXPECT_EQ(TabText(page), name);

    SaveDialog dialog{QString()};
    w->ActionFileSaveAs->trigger();
    ASSERT_EQ(dialog.shown.size(), 1);
    const orvotest::ShownFileDialog &seen = dialog.shown.first();
    EXPECT_EQ(seen.title, QStringLiteral("Save As"));
    ASSERT_EQ(seen.preselected.size(), 1);
    const QFileInfo suggested(seen.preselected.first());
    EXPECT_EQ(suggested.fileName(), QStringLiteral("Drive_mnt_x"));
    EXPECT_EQ(suggested.absolutePath(), QDir(dir.path()).absolutePath());
    EXPECT_EQ(TabText(page), name);
}
