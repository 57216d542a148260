// Input-method edits, the temporary copy of a document and the edit stress
// test of a page.
#include "PageTestSupport.h"

#include "../common/RecordingSink.h"
#include "document/RUndoLog.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace pagetest;

TEST(PageInputMethod, InsertAndRemoveFollowTheDocument)
{
    Environment env;
    orvotest::RecordingSink sink;
    Page p(QByteArray("hello"), true);
    bool cancel = false;
    uchar data[] = {'x', 'y'};
    // Two bytes at offset 5, the end of "hello", append to give "helloxy"; the cancel flag stays
    // false because nothing blocks the edit.
    p.page->EditorInputMethodEditInsert(5, data, 2, 1, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("helloxy"));
    // Removing those same two bytes at offset 5 restores the original five bytes, so the document
    // must read "hello" again.
    p.page->EditorInputMethodEditRemove(5, 2, 1, cancel);
    EXPECT_FALSE(cancel);
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("hello"));
    // At or past the end of the data: ignored, not cancelled.
    p.page->EditorInputMethodEditRemove(5, 2, 1, cancel);
    // A second removal at offset 5 on a 5-byte document starts at the end of the data, so it
    // changes nothing and still leaves the cancel flag false.
    EXPECT_FALSE(cancel);
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("hello"));

    // A long operation on the document cancels the composition.
    p.doc->PushOperation(1);
    // While operation 1 is pushed on the document, any input-method edit is refused: the flag
    // turns true and the status line says why.
    p.page->EditorInputMethodEditInsert(0, data, 2, 1, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(
        sink.status.last().startsWith(QStringLiteral("Could not edit file while operation")));
    // The operation is popped and the flag cleared first, so the read-only check that follows is
    // the only cause left for a cancel.
    p.doc->PopOperation(1);
    cancel = false;
    p.doc->SetReadOnly(true);
    p.page->EditorInputMethodEditRemove(0, 1, 1, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(sink.status.last(), QStringLiteral("File is read only."));
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("hello"));
}

TEST(PageInputMethod, ComposingOnADriveCancels)
{
    Environment env;
    orvotest::RecordingSink sink;
    std::unique_ptr<RFile> drive(NewFileObject(RFile::KindDocument, RFile::DeviceLogicalDrive));
    drive->InsertBytes(0, 6, "abcdef", -1, RFile::UndoNone, true);
    // Without a device that keeps the six bytes in a non-plain document, the drive case cannot be
    // built, so the test is skipped rather than failed.
    if (drive->IsPlainFile() || drive->Size() != 6)
        GTEST_SKIP() << "no fixed-size document without a drive";
    Page p(std::move(drive), MakeInterface(false), CHARSET_ANSI);
    bool cancel = false;
    uchar data[] = {'x'};
    // On this fixed-size device both insert and remove cancel, and the six bytes stay as they
    // were.
    p.page->EditorInputMethodEditInsert(2, data, 1, 1, cancel);
    EXPECT_TRUE(cancel);
    cancel = false;
    p.page->EditorInputMethodEditRemove(2, 1, 1, cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(ReadAll(p.doc.get()), QByteArray("abcdef"));
}

TEST(PageTempCopy, WritesTheBytesOrReportsWhenAsked)
{
    Environment env;
    orvotest::RecordingSink sink;
    QTemporaryDir dir;
    // The copy goes to a fresh temporary folder, so the file name it reports can be opened and
    // checked.
    env.config.TempDirectory = dir.path();
    Page p(QByteArray("temporary bytes"), false);
    QString name;
    ASSERT_EQ(p.page->WriteTempCopy(false, &name), 0);
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("temporary bytes"));
    EXPECT_EQ(p.doc->Name(), QString()); // the document itself is untouched
    EXPECT_FALSE(p.doc->IsModified());

    // An unusable folder: -3, a box only when asked.
    env.config.TempDirectory = dir.filePath(QStringLiteral("missing/deeper/\x01"));
    // A plain file named "missing" sits where the first folder of the path should be, so the
    // folder cannot be created and the copy must fail.
    QFile blocker(dir.filePath(QStringLiteral("missing")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    // With the box not requested, the call returns -3, clears the name and shows nothing; asked
    // again with true, it shows exactly one box.
    EXPECT_EQ(p.page->WriteTempCopy(false, &name), -3);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(sink.boxes.isEmpty());
    EXPECT_EQ(p.page->WriteTempCopy(true, &name), -3);
    ASSERT_EQ(sink.boxes.size(), 1);
    EXPECT_TRUE(sink.boxes[0].contains(QStringLiteral("Could not create a temporary file.")));
}

TEST(PageTempCopy, AFailedWriteGivesMinusFour)
{
    Environment env;
    orvotest::RecordingSink sink;
    QTemporaryDir dir, temp;
    env.config.TempDirectory = temp.path();
    // A document over a file that shrank on disk: its bytes cannot be read.
    Page p(OpenedDoc(dir, QByteArray(100000, 'z')), MakeInterface(false), CHARSET_ANSI);
    // Cutting the backing file to 10 bytes after the 100000-byte document was opened makes its
    // later reads fail, so the write gives -4.
    QFile::resize(dir.filePath(QStringLiteral("page.bin")), 10);
    QString name;
    EXPECT_EQ(p.page->WriteTempCopy(false, &name), -4);
    EXPECT_FALSE(QFile::exists(name));
    // The box count is taken first, so only the box added by the asked-for call is checked.
    const int before = sink.boxes.size();
    EXPECT_EQ(p.page->WriteTempCopy(true, &name), -4);
    ASSERT_GT(sink.boxes.size(), before);
    EXPECT_TRUE(sink.boxes.last().contains(QStringLiteral("Could not write to a temporary file")));
    // The options dialog is named by its menu path here.
    EXPECT_TRUE(sink.boxes.last().contains(
        QStringLiteral("in the 'Directories' page of the 'Tools > Options...' dialog.")));
}

TEST(PageStress, RunsOnTextPagesOnly)
{
    Environment env;
    orvotest::RecordingSink sink;
    Page hex(QByteArray("0123456789"), false);
    // A hex page refuses the stress test with -1, leaving its bytes untouched and showing no box.
    EXPECT_EQ(hex.page->RunStressTest(), -1);
    EXPECT_EQ(ReadAll(hex.doc.get()), QByteArray("0123456789"));
    EXPECT_TRUE(sink.boxes.isEmpty());

    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "line " + QByteArray::number(i) + " of the stress document\n";
    Page t(text, true);
    // The undo log must exist before the run, or the check for more than 1000 undo steps would
    // have nothing to count.
    t.doc->EnsureUndoLog();
    MemoryClipboard clipboard;
    TFormEdit::SetClipboard(&clipboard);
    const int result = t.page->RunStressTest();
    // The clipboard is a local object, so the page's pointer to it is cleared right after the run.
    TFormEdit::SetClipboard(nullptr);
    EXPECT_EQ(result, 0);
    // Its copies went through the page's Copy onto the clipboard.
    ASSERT_NE(clipboard.GetCurrentFile(), nullptr);
    EXPECT_GT(clipboard.GetCurrentFile()->Size(), 0);
    ASSERT_EQ(sink.boxes.size(), 1);
    EXPECT_EQ(sink.boxes[0], QStringLiteral("Passed stress test."));
    EXPECT_GT(t.doc->UndoLog()->UndoCount(), 1000);
    EXPECT_NE(ReadAll(t.doc.get()), text);
}
