// Saving in place and under a new name, reloading, detaching, and failures
// that must leave files and documents as they were.
#include "DocTestUtil.h"
#include "HeadlessRecorder.h"
#include "base/files/RParkingFiles.h"
#include "base/threads/RProgress.h"
#include "base/threads/RUiHooks.h"
#include "config/RConfig.h"
#include "document/RUndoLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace doctest;

namespace {

class FailingTruncateFile : public RFileUnix
{
public:
    FailingTruncateFile() : RFileUnix(KindDocument) {}
    int Truncate(Rint64) override { return R_TRUNCATE_FAILED; }
};

// Fails writes to its own file past an offset, while temporary files work.
class FailingWriteFile : public RFileUnix
{
public:
    FailingWriteFile() : RFileUnix(KindDocument) {}
    int WriteAt(const void *data, Rint64 offset, Rint64 count, Rint64 *written) override
    {
        if (failFrom >= 0 && offset + count > failFrom)
            return R_SHORT_WRITE;
        return RFileUnix::WriteAt(data, offset, count, written);
    }
    Rint64 failFrom = -1;
};

QStringList DirEntries(const QString &path)
{
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

} // namespace

TEST(RFileSave, OneByteOverwriteOfALargeFileWritesOnePiece)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    QString path = dir.file("big.bin");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(Rint64(1) << 30)); // sparse, 1 GiB
    }
    // The disk space the file takes shows what a save wrote into the hole.
    const auto allocated = [&] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? Rint64(st.st_blocks) * 512
                                                                     : Rint64(-1);
    };
    if (allocated() < 0 || allocated() > R_PIECE_SIZE)
        GTEST_SKIP() << "the temporary folder's file system keeps no sparse files";
    auto doc = OpenDoc(path);
    uint8_t x = 0x42;
    ASSERT_EQ(doc->OverwriteBytes(Rint64(1) << 29, 1, &x, -1, RFile::UndoSingle), 1);
    EXPECT_EQ(doc->GetMovedDiskBytes(), 0);
    ASSERT_EQ(doc->SaveInPlace(QString(), nullptr), 0);
    EXPECT_GT(allocated(), 0);
    EXPECT_LE(allocated(), 4 * R_PIECE_SIZE);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.size(), Rint64(1) << 30);
    f.seek(Rint64(1) << 29);
    EXPECT_EQ(f.read(1).at(0), 0x42);
}

TEST(RFileSave, InsertAtTheStartMovesTheWholeFile)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    QString path = dir.file("f.bin");
    std::vector<uint8_t> bytes = RandomBytes(3 << 20, 11);
    WriteFile(path, bytes);
    auto doc = OpenDoc(path);
    uint8_t x = 0xEE;
    doc->InsertBytes(0, 1, &x, -1, RFile::UndoSingle);
    // Also a delete further on: blocks move both ways within the file.
    doc->DeleteBytes(2 << 20, 1000, RFile::UndoSingle);
    EXPECT_GT(doc->GetMovedDiskBytes(), Rint64(2) << 20);
    ASSERT_EQ(doc->DetachReferencingFiles(false), 0);
    ASSERT_EQ(doc->SaveInPlace(dir.file("Orvo55.tmp"), nullptr), 0);
    std::vector<uint8_t> expected = bytes;
    expected.insert(expected.begin(), 0xEE);
    expected.erase(expected.begin() + (2 << 20), expected.begin() + (2 << 20) + 1000);
    EXPECT_TRUE(ReadFile(path) == expected);
    EXPECT_TRUE(ReadAll(doc.get()) == expected);
    EXPECT_EQ(DirEntries(dir.path()), QStringList{QStringLiteral("f.bin")});
    EXPECT_EQ(doc->GetMovedDiskBytes(), 0);
    // Undo still works after the save and leaves the document modified.
    doc->SetModified(false);
    doc->UndoLog()->Undo();
    doc->UndoLog()->Undo();
    EXPECT_TRUE(ReadAll(doc.get()) == bytes);
    EXPECT_TRUE(doc->IsModified());
}

TEST(RFileSave, CancelDuringTheMovingPhaseChangesNothing)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    QString path = dir.file("f.bin");
    std::vector<uint8_t> bytes = RandomBytes(4 << 20, 12);
    WriteFile(path, bytes);
    auto doc = OpenDoc(path);
    uint8_t x = 1;
    doc->InsertBytes(0, 1, &x, -1, RFile::UndoSingle);
    std::vector<uint8_t> before = ReadAll(doc.get());
    std::string shape = Shape(doc.get());
    RProgress progress(false);
    progress.Cancel();
    EXPECT_EQ(doc->SaveInPlace(dir.file("Orvo9.tmp"), &progress), R_CANCELLED);
    EXPECT_TRUE(ReadFile(path) == bytes);
    EXPECT_TRUE(ReadAll(doc.get()) == before);
    EXPECT_EQ(Shape(doc.get()), shape);
    EXPECT_EQ(DirEntries(dir.path()), QStringList{QStringLiteral("f.bin")});
    // A save that starts cancelled does not begin writing either.
    EXPECT_EQ(doc->SaveInPlace(QString(), &progress), R_CANCELLED);
    EXPECT_TRUE(ReadFile(path) == bytes);
}

TEST(RFileSave, FailuresLeaveFileAndDocumentIntact)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    QString path = dir.file("f.bin");
    std::vector<uint8_t> bytes = RandomBytes(2 << 20, 13);
    WriteFile(path, bytes);
    auto doc = OpenDoc(path);
    uint8_t x = 7;
    doc->InsertBytes(10, 1, &x, -1, RFile::UndoSingle);
    std::vector<uint8_t> edited = ReadAll(doc.get());

    // -105: the temporary file cannot be created.
    EXPECT_EQ(doc->SaveInPlace(dir.file("missing/Orvo1.tmp"), nullptr), R_TEMP_CREATE_FAILED);
    EXPECT_TRUE(ReadFile(path) == bytes);
    EXPECT_TRUE(ReadAll(doc.get()) == edited);

    // -104: the file cannot be opened for writing (here: its name now holds
    // a folder); the document keeps reading the bytes it had.
    ASSERT_TRUE(QFile::rename(path, dir.file("moved.bin")));
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_EQ(doc->SaveInPlace(dir.file("Orvo2.tmp"), nullptr), R_OPEN_WRITE_FAILED);
    EXPECT_TRUE(ReadAll(doc.get()) == edited);
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(QFile::rename(dir.file("moved.bin"), path));

    // A short write in the moving phase restores every block.
    {
        FileSizeLimit limit(1 << 20);
        EXPECT_EQ(doc->SaveInPlace(dir.file("Orvo3.tmp"), nullptr), R_SHORT_WRITE);
    }
    EXPECT_TRUE(ReadFile(path) == bytes);
    EXPECT_TRUE(ReadAll(doc.get()) == edited);
    EXPECT_FALSE(QFile::exists(dir.file("Orvo3.tmp")));

    // -106: truncation fails after the bytes were written.
    QString other = dir.file("g.bin");
    WriteFile(other, bytes);
    FailingTruncateFile failing;
    ASSERT_EQ(failing.Open(other, false), 0);
    failing.DeleteBytes(0, 100, RFile::UndoSingle);
    std::vector<uint8_t> shorter = ReadAll(&failing);
    EXPECT_EQ(failing.SaveInPlace(dir.file("Orvo4.tmp"), nullptr), R_TRUNCATE_FAILED);
    EXPECT_TRUE(ReadAll(&failing) == shorter);

    // The document still saves once the obstacles are gone.
    EXPECT_EQ(doc->SaveInPlace(dir.file("Orvo5.tmp"), nullptr), 0);
    EXPECT_TRUE(ReadFile(path) == edited);
}

TEST(RFileSave, SaveAsWritesANewFileAndNeverTruncatesTheTarget)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    QString path = dir.file("f.bin");
    QString target = dir.file("target.bin");
    std::vector<uint8_t> bytes = RandomBytes(3 << 20, 14);
    std::vector<uint8_t> old = RandomBytes(1000, 15);
    WriteFile(path, bytes);
    WriteFile(target, old);
    auto doc = OpenDoc(path);
    // Another document reads the target while it is replaced.
    auto reader = OpenDoc(target);
    uint8_t x = 9;
    doc->InsertBytes(5, 1, &x, -1, RFile::UndoSingle);
    std::vector<uint8_t> edited = ReadAll(doc.get());

    // A failing write leaves the old target as it was and no temporary file.
    {
        FileSizeLimit limit(1 << 20);
        EXPECT_EQ(doc->SaveAs(target, nullptr), R_SHORT_WRITE);
    }
    EXPECT_TRUE(ReadFile(target) == old);
    EXPECT_EQ(DirEntries(dir.path()).size(), 2);

    ASSERT_EQ(doc->SaveAs(target, nullptr), 0);
    EXPECT_TRUE(ReadFile(target) == edited);
    EXPECT_TRUE(ReadFile(path) == bytes);
    EXPECT_TRUE(ReadAll(reader.get()) == old); // the reader still has its bytes
    EXPECT_TRUE(ReadAll(doc.get()) == edited);
    EXPECT_EQ(doc->Name(), path); // the document keeps its own file
    EXPECT_EQ(DirEntries(dir.path()).size(), 2);

    // CopyDiskFileTo copies the file as stored, without the edits.
    ASSERT_EQ(doc->CopyDiskFileTo(dir.file("backup.bak"), nullptr), 0);
    EXPECT_TRUE(ReadFile(dir.file("backup.bak")) == bytes);
}

TEST(RFileSave, ATruncatedFileRefusesEditsAndSavesThatNeedItsBytes)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    QString path = dir.file("f.bin");
    std::vector<uint8_t> bytes = RandomBytes(1 << 20, 16);
    WriteFile(path, bytes);
    auto doc = OpenDoc(path);
    uint8_t x = 3;
    doc->OverwriteBytes(10, 1, &x, -1, RFile::UndoSingle);
    ASSERT_EQ(truncate(path.toLocal8Bit().constData(), 1000), 0); // another program
    orvotest::Recorder()->ClearRecord();
    // An edit whose piece lies beyond the new end cannot read its bytes.
    EXPECT_EQ(doc->OverwriteBytes(500000, 1, &x, -1, RFile::UndoSingle), -1);
    EXPECT_EQ(doc->InsertBytes(600000, 1, &x, -1, RFile::UndoSingle), -1);
    EXPECT_FALSE(orvotest::Recorder()->Boxes().isEmpty());
    // The save is refused before anything is written: no zero bytes appear.
    EXPECT_EQ(doc->SaveInPlace(dir.file("Orvo1.tmp"), nullptr), R_SHORT_READ);
    EXPECT_EQ(QFileInfo(path).size(), 1000);
    EXPECT_EQ(doc->SaveAs(dir.file("copy.bin"), nullptr), R_SHORT_READ);
    EXPECT_FALSE(QFile::exists(dir.file("copy.bin")));
    std::vector<uint8_t> out(100);
    EXPECT_EQ(doc->ReadBytes(700000, 100, out.data()), 0);
}

TEST(RFileSave, DetachingKeepsOtherDocumentsBytes)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    QString path = dir.file("f.bin");
    std::vector<uint8_t> bytes = RandomBytes(1 << 20, 17);
    WriteFile(path, bytes);
    auto doc = OpenDoc(path);
    std::unique_ptr<RFile> clip(NewFileObject(RFile::KindClipboard, 0));
    ASSERT_EQ(doc->CopyRangeTo(1000, 100000, clip.get()), 100000);
    EXPECT_TRUE(doc->IsReferencedByOtherFiles());
    EXPECT_GE(doc->GetReferencedBytes(), 100000);
    doc->DeleteBytes(0, 5000, RFile::UndoSingle);
    ASSERT_EQ(doc->DetachReferencingFiles(true), 0);
    EXPECT_FALSE(doc->IsReferencedByOtherFiles());
    ASSERT_EQ(doc->SaveInPlace(dir.file("Orvo1.tmp"), nullptr), 0);
    std::vector<uint8_t> expect(bytes.begin() + 1000, bytes.begin() + 101000);
    EXPECT_TRUE(ReadAll(clip.get()) == expect);
    // Undo reaches behind the save through its detached store.
    doc->UndoLog()->Undo();
    EXPECT_TRUE(ReadAll(doc.get()) == bytes);
}

TEST(RFileSave, AnUndoStoreCountsAsAReferenceUntilItIsFreed)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    QString path = dir.file("f.bin");
    WriteFile(path, RandomBytes(1 << 20, 18));
    auto doc = OpenDoc(path);
    EXPECT_EQ(doc->GetReferencedBytes(), 0);
    // A small overwrite keeps its bytes in memory; a small delete of bytes
    // still unread keeps where they lie in the file, a large delete a store
    // that still reads from the file.
    doc->OverwriteBytes(0, 10, "0123456789", -1, RFile::UndoSingle);
    EXPECT_EQ(doc->GetReferencedBytes(), 0);
    doc->DeleteBytes(500000, 10, RFile::UndoSingle);
    EXPECT_EQ(doc->GetReferencedBytes(), 10);
    doc->DeleteBytes(0, 100000, RFile::UndoSingle);
    EXPECT_GT(doc->GetReferencedBytes(), 50000);
    doc->UndoLog()->Clear();
    EXPECT_EQ(doc->GetReferencedBytes(), 0);
}

TEST(RFileSave, ReloadAndNew)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    QString path = dir.file("f.bin");
    std::vector<uint8_t> bytes = RandomBytes(50000, 18);
    WriteFile(path, bytes);
    auto doc = OpenDoc(path);
    uint8_t x = 1;
    doc->InsertBytes(0, 1, &x, -1, RFile::UndoSingle);
    ASSERT_EQ(doc->Reload(true), 0);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->UndoLog()->UndoCount(), 0);
    EXPECT_TRUE(ReadAll(doc.get()) == bytes);

    // New with a path creates the file (without truncating it in place).
    QString fresh = dir.file("new.bin");
    std::unique_ptr<RFile> n(NewFileObject(0, 0));
    ASSERT_EQ(n->New(fresh, true), 0);
    EXPECT_TRUE(n->IsOpen());
    EXPECT_TRUE(QFile::exists(fresh));
    EXPECT_EQ(QFileInfo(fresh).size(), 0);
    n->InsertBytes(0, bytes.size(), bytes.data(), -1, RFile::UndoSingle);
    ASSERT_EQ(n->SaveInPlace(QString(), nullptr), 0);
    EXPECT_TRUE(ReadFile(fresh) == bytes);
    EXPECT_EQ(n->RenameOnDisk(dir.file("renamed.bin")), 0);
    EXPECT_TRUE(QFile::exists(dir.file("renamed.bin")));
    EXPECT_TRUE(ReadAll(n.get()) == bytes);
}

TEST(RFileSave, AFailedWritingPhaseKeepsTheParkedBytesUntilASaveSucceeds)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    QString path = dir.file("f.bin");
    std::vector<uint8_t> bytes = RandomBytes(1 << 20, 19);
    WriteFile(path, bytes);
    FailingWriteFile doc;
    ASSERT_EQ(doc.Open(path, false), 0);
    uint8_t x = 0x31;
    doc.InsertBytes(0, 1, &x, -1, RFile::UndoSingle);
    std::vector<uint8_t> edited = ReadAll(&doc);
    doc.failFrom = 100000;
    // The parking file's name tells it apart; the save makes the file.
    RConfig config;
    QString temp = config.MakeParkingFileNameNear(path, doc.Size());
    ASSERT_TRUE(RParkingFiles::IsParkingName(temp));
    EXPECT_FALSE(QFile::exists(temp));
    const QString entry = RParkingFiles::RegistryFolder() + QFileInfo(temp).fileName();
    EXPECT_EQ(doc.SaveInPlace(temp, nullptr), R_SHORT_WRITE);
    // The file is partly rewritten; the document reads its bytes from the
    // parked copy, which therefore still exists, registered and in use.
    EXPECT_TRUE(QFile::exists(temp));
    EXPECT_TRUE(ReadAll(&doc) == edited);
    EXPECT_EQ(QFile::symLinkTarget(entry), temp);
    EXPECT_EQ(RParkingFiles::RemoveStale(), 0);
    EXPECT_TRUE(QFile::exists(temp));
    doc.failFrom = -1;
    ASSERT_EQ(doc.SaveInPlace(config.MakeParkingFileNameNear(path, doc.Size()), nullptr), 0);
    EXPECT_TRUE(ReadFile(path) == edited);
    EXPECT_TRUE(ReadAll(&doc) == edited);
    EXPECT_FALSE(QFile::exists(temp));
    EXPECT_FALSE(QFileInfo(entry).isSymLink());
    EXPECT_TRUE(QDir(RParkingFiles::RegistryFolder()).entryList(QDir::System).isEmpty());
    EXPECT_EQ(DirEntries(dir.path()), QStringList{QStringLiteral("f.bin")});
}

TEST(RFileSave, AFileReplacedOnDiskIsNotOverwrittenInPlace)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    QString path = dir.file("f.bin");
    std::vector<uint8_t> bytes = RandomBytes(100000, 20);
    WriteFile(path, bytes);
    auto doc = OpenDoc(path);
    uint8_t x = 1;
    doc->InsertBytes(0, 1, &x, -1, RFile::UndoSingle);
    std::vector<uint8_t> edited = ReadAll(doc.get());
    // Another program replaces the file (a new file renamed over it).
    std::vector<uint8_t> other = RandomBytes(5000, 21);
    WriteFile(dir.file("new.bin"), other);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(dir.file("new.bin"), path));
    // Writing in place would mix the two files: the document, read through
    // the handle on the old file, goes whole to a new file under the name.
    EXPECT_EQ(doc->SaveInPlace(dir.file("Orvo1.tmp"), nullptr), 0);
    EXPECT_TRUE(ReadFile(path) == edited);
    EXPECT_TRUE(ReadAll(doc.get()) == edited);
    EXPECT_EQ(DirEntries(dir.path()), QStringList{QStringLiteral("f.bin")});
}

namespace {

// Whether process pid holds a file of folder open other than the one named
// keep: the file a save writes (an unnamed one shows as "<folder>/#<inode>").
bool WritesInto(pid_t pid, const QString &folder, const QString &keep)
{
    char buffer[4096];
    for (int fd = 3; fd < 256; ++fd) {
        const QByteArray link = QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd).toLocal8Bit();
        const ssize_t n = readlink(link.constData(), buffer, sizeof buffer - 1);
        const QByteArray target(buffer, n > 0 ? int(n) : 0);
        if (target.startsWith(QFile::encodeName(folder) + "/") && target != QFile::encodeName(keep))
            return true;
    }
    return false;
}

} // namespace

TEST(RFileSave, SaveAsKilledWhileWritingLeavesNothingBeside)
{
    SwapGuard swap;
    orvotest::TempDir dir;
    const QString source = dir.file("big.bin");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(Rint64(256) << 20)); // sparse
    }
    const QString target = dir.file("copy.bin");
    const pid_t child = fork();
    if (child == 0) {
        auto doc = OpenDoc(source);
        uint8_t x = 1;
        doc->OverwriteBytes(0, 1, &x, -1, RFile::UndoNone);
        doc->SaveAs(target, nullptr);
        _exit(0);
    }
    bool seen = false;
    for (int i = 0; i < 20000 && !seen; ++i) {
        seen = WritesInto(child, dir.path(), source);
        if (!seen)
            usleep(100);
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!seen)
        GTEST_SKIP() << "the save ended before it could be killed";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(DirEntries(dir.path()), QStringList{QStringLiteral("big.bin")});
}

TEST(RFileSave, InPlaceSaveKilledWhileParkingLeavesNothingAfterTheNextStart)
{
    // Killed at each step of making the parking file: after the entry is
    // made, and after the file is created but before it is locked.
    for (const char *step : {"registered", "created"}) {
        SCOPED_TRACE(step);
        SwapGuard swap;
        orvotest::TempDir dir;
        const QString path = dir.file("f.bin");
        WriteFile(path, RandomBytes(1 << 16, 7));
        static const char *killAt = nullptr;
        killAt = step;
        const pid_t child = fork();
        if (child == 0) {
            RParkingFiles::StepHook = [](const char *at) {
                if (strcmp(at, killAt) == 0)
                    raise(SIGKILL);
            };
            auto doc = OpenDoc(path);
            uint8_t x = 0x31;
            doc->InsertBytes(0, 1, &x, -1, RFile::UndoSingle);
            RConfig config;
            doc->SaveInPlace(config.MakeParkingFileNameNear(path, doc->Size()), nullptr);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        // The entry was made first, so the clean-up finds what was left.
        const QDir registry(RParkingFiles::RegistryFolder());
        EXPECT_EQ(registry.entryList(QDir::Files | QDir::System).size(), 1);
        RParkingFiles::RemoveStale();
        EXPECT_EQ(DirEntries(dir.path()), QStringList{QStringLiteral("f.bin")});
        EXPECT_TRUE(registry.entryList(QDir::Files | QDir::System).isEmpty());
    }
}
