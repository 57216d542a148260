// Reloading a document right after an in-place save: the document must read
// what is on disk at the reload, whatever happened since the save.
#include "DocTestUtil.h"
#include "document/RUndoLog.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace doctest;

TEST(RFileReload, AfterAnInPlaceSaveReadsWhatIsOnDisk)
{
    // JustSaved: the window's reload straight after its own save.
    enum Between { Nothing, JustSaved, AppendedOnDisk, ReplacedOnDisk, EditedAgain };
    for (Between between : {Nothing, JustSaved, AppendedOnDisk, ReplacedOnDisk, EditedAgain}) {
        SCOPED_TRACE(int(between));
        SwapGuard swap;
        orvotest::TempDir dir;
        const QString path = dir.file("f.bin");
        const std::vector<uint8_t> original = RandomBytes(200000, 31);
        WriteFile(path, original);
        auto doc = OpenDoc(path);
        const uint8_t patch[4] = {1, 2, 3, 4};
        // Two scattered overwrites leave several blocks behind.
        doc->OverwriteBytes(1000, 4, patch, -1, RFile::UndoSingle);
        doc->OverwriteBytes(150000, 4, patch, -1, RFile::UndoSingle);
        const std::vector<uint8_t> saved = ReadAll(doc.get());
        ASSERT_GT(BlockCount(doc.get()), 1);
        // As the window does: the history's bytes of the file go first.
        ASSERT_EQ(doc->DetachReferencingFiles(false), 0);
        ASSERT_EQ(doc->SaveInPlace(QString(), nullptr), 0);
        ASSERT_TRUE(ReadFile(path) == saved);
        doc->SetModified(false);

        std::vector<uint8_t> expected = saved;
        if (between == AppendedOnDisk) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("tail", 4);
            expected.insert(expected.end(), {'t', 'a', 'i', 'l'});
        } else if (between == ReplacedOnDisk) {
            expected = RandomBytes(5000, 32);
            WriteFile(dir.file("new.bin"), expected);
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::rename(dir.file("new.bin"), path));
        } else if (between == EditedAgain) {
            // An edit since the save is dropped: the reload reads the file.
            const uint8_t x = 9;
            doc->InsertBytes(0, 1, &x, -1, RFile::UndoSingle);
        }
        ASSERT_EQ(doc->Reload(false, between == JustSaved), 0);
        EXPECT_TRUE(ReadAll(doc.get()) == expected);
        EXPECT_EQ(doc->OnDiskSize(), Rint64(expected.size()));
        EXPECT_FALSE(doc->IsModified());
        if (between == Nothing || between == JustSaved) {
            EXPECT_EQ(Shape(doc.get()), std::to_string(saved.size()) + "f");
            // The history stays and still reaches the bytes before the save.
            ASSERT_EQ(doc->UndoLog()->UndoCount(), 2);
            doc->UndoLog()->Undo();
            doc->UndoLog()->Undo();
            EXPECT_TRUE(ReadAll(doc.get()) == original);
        }
    }
}
