// Undo and redo, cut, copy and paste, bytes at the caret and fill bytes
// of a page, checked on the document's bytes and the status texts.
#include "PageTestSupport.h"
#include "BookmarkStoreSupport.h"
#include "HeadlessRecorder.h"

#include "base/containers/RQuickList.h"
#include "base/threads/RCheckedThread.h"
#include "base/threads/RUiHooks.h"
#include "config/RBookmarksFile.h"
#include "document/RClipboard.h"
#include "document/RFileUnix.h"
#include "document/RUndoLog.h"
#include "io/RImport.h"
#include "lang/interp/RBookmarkCompile.h"
#include "lang/interp/RCompile.h"
#include "lang/interp/RVariable.h"
#include "page/RCopyAsValues.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace pagetest;

namespace {

// Puts a memory clipboard in place for every page and clears the shared recorder. The destructor
// removes both the clipboard and any copy-as-values hook, so one test's settings do not reach the
// next.
struct ClipboardEnvironment : Environment
{
    MemoryClipboard clipboard;
    ClipboardEnvironment()
    {
        TFormEdit::Clipboard(); // installs the io converters
        TFormEdit::SetClipboard(&clipboard);
        // The recorder is shared, so the warnings checked later come only from this test.
        orvotest::Recorder()->ClearRecord();
    }
    ~ClipboardEnvironment()
    {
        TFormEdit::SetClipboard(nullptr);
        gCopyAsValuesHook = nullptr;
    }
    // The bytes per row the Export Hex dialog remembers for every type.
    static void RememberRows(int rows)
    {
        // The hook ignores its argument and gives the same bytes per row for every type.
        gCopyAsValuesHook = [rows](int) {
            RCopyAsValues v;
            v.bytesPerRow = rows;
            return v;
        };
    }
    QByteArray Slot() { return ReadAll(clipboard.GetCurrentFile()); }
    // Puts bytes on the clipboard as a plain copy of a text page would.
    void Put(const QByteArray &bytes, int charSet = CHARSET_ANSI)
    {
        RFile *f = clipboard.GetCurrentFile();
        // The blocks are cleared first, so Put replaces the slot's bytes rather than adding to
        // them.
        f->ClearBlocks();
        f->InsertBytes(0, bytes.size(), bytes.constData(), 0, -1);
        clipboard.SetData(-1, nullptr, charSet, 0, 1, 0, -1);
    }
};

QByteArray Bytes(Page &p)
{
    return ReadAll(p.doc.get());
}

// Gives the document an undo log, so Undo, Redo and CurrentUndoKind have one to work on. It
// returns the same page for chaining.
Page &Ready(Page &p)
{
    p.doc->EnsureUndoLog();
    return p;
}

} // namespace

TEST(PageClipboard, CopyPasteAndUndoNameThePaste)
{
    ClipboardEnvironment env;
    env.host.insertHex = true;
    Page p(edittest::Counting(32), false);
    Ready(p);
    TFormEdit *e = p.page.get();
    // Four bytes at 4 are selected, so the slot holds bytes 4 to 7.
    e->SetSelection(4, 4, 0);
    ASSERT_EQ(e->Copy(-1), 0);
    EXPECT_EQ(env.Slot(), edittest::Counting(8).mid(4));
    EXPECT_EQ(env.host.status, QStringLiteral("Copied: 4 bytes"));
    e->SetSelection(0, 0, 0);
    // With no selection and insert mode on, the paste inserts at the caret: 32 + 4 = 36 bytes, and
    // the caret ends at 20 + 4 = 24.
    e->SetCursorPosition(20, RNavReason::None);
    e->Paste(-1, 1, 0);
    ASSERT_EQ(p.doc->Size(), 36);
    EXPECT_EQ(Bytes(p).mid(20, 4), edittest::Counting(8).mid(4));
    EXPECT_EQ(e->GetCursorPosition(), 24);
    // The paste leaves its own undo kind on top, which the status texts below name 'Paste'.
    EXPECT_EQ(p.doc->UndoLog()->CurrentUndoKind(), 5);
    env.host.calls.clear();
    e->Undo();
    EXPECT_EQ(Bytes(p), edittest::Counting(32));
    // The "Undoing" text must come before the "Undo operation" text.
    const int undoing = env.host.calls.indexOf(QStringLiteral("Status Undoing operation 'Paste..."));
    const int undone = env.host.calls.indexOf(QStringLiteral("Status Undo operation 'Paste'"));
    EXPECT_GE(undoing, 0);
    EXPECT_GT(undone, undoing);
    e->Redo();
    EXPECT_EQ(p.doc->Size(), 36);
    EXPECT_TRUE(env.host.calls.contains(QStringLiteral("Status Redo operation 'Paste'")));
}

TEST(PageClipboard, OverwritePasteNearTheEndAndAScriptPasteThatNeverOverwrites)
{
    ClipboardEnvironment env;
    env.host.insertHex = false;
    env.Put(QByteArray(10, '\x7F'));
    Page p(edittest::Counting(20), false);
    Ready(p);
    TFormEdit *e = p.page.get();
    e->SetCursorPosition(15, RNavReason::None);
    // Overwriting 10 bytes at 15 replaces the last 5 bytes and appends the other 5: the size
    // becomes 15 + 10 = 25. The status counts all 10.
    e->Paste(-1, 1, 0);
    EXPECT_EQ(p.doc->Size(), 25);
    EXPECT_EQ(Bytes(p), edittest::Counting(15) + QByteArray(10, '\x7F'));
    EXPECT_EQ(env.host.status, QStringLiteral("Overwrote: 10 [Ah] bytes"));
    e->Undo();
    EXPECT_EQ(Bytes(p), edittest::Counting(20));

    // The undo selected the bytes it brought back.
    EXPECT_EQ(e->GetSelectionStart(), 15);
    EXPECT_EQ(e->GetSelectionSize(), 5);
    e->SetSelection(0, 0, 0);
    e->SetCursorPosition(5, RNavReason::None);
    // These arguments insert even though the host is in overwrite mode. The 20 bytes become 30,
    // and bytes 5 to 19 move to 15.
    e->Paste(-1, 0, 1);
    EXPECT_EQ(p.doc->Size(), 30);
    EXPECT_EQ(Bytes(p).mid(15), edittest::Counting(20).mid(5));
}

// A page of 64 counting bytes with "ABCD" on the clipboard and a one-byte
// bookmark at position, read from a store as the program reads one.
struct BookmarkedPage
{
    // Member order matters: the environment installs the clipboard before the page is made. The
    // destructor body runs before compile is destroyed, so the page never keeps a freed bookmark
    // compile.
    ClipboardEnvironment env;
    Page p;
    TFormEdit *e;
    RCompile compile;

    explicit BookmarkedPage(Rint64 position) : p(edittest::Counting(64), false), e(p.page.get())
    {
        env.Put(QByteArray("ABCD"));
        Ready(p);
        RBookmarkStore store;
        RBookmarkStore::Variable v;
        v.name = QStringLiteral("inside");
        v.position = position;
        v.size = 1;
        store.variables.push_back(v);
        // The store is read into compile, which is bound to the document. Following bookmark edits
        // lets insertions and deletions move the bookmark.
        ReadBookmarkStore(compile, store);
        e->bookmarkCompile = &compile;
        RBookmarkCompile::Bind(&compile, p.doc.get());
        e->FollowBookmarkEdits();
    }
    ~BookmarkedPage() { e->bookmarkCompile = nullptr; }
};

TEST(PageClipboard, UndoOfAPasteOverASelectionKeepsBookmarks)
{
    BookmarkedPage b(11);
    Page &p = b.p;
    TFormEdit *e = b.e;
    RCompile &compile = b.compile;

    // The selection covers bytes 10 to 13, so the bookmark at 11 lies inside the replaced bytes.
    // Both paste and undo must keep it, at 11.
    e->SetSelection(10, 4, 0);
    e->Paste(-1, 1, 0);
    EXPECT_EQ(Bytes(p).mid(10, 4), QByteArray("ABCD"));
    ASSERT_EQ(RBookmarkCompile::GetVariableCount(&compile), 1);
    e->Undo();
    EXPECT_EQ(Bytes(p), edittest::Counting(64));
    ASSERT_EQ(RBookmarkCompile::GetVariableCount(&compile), 1);
    EXPECT_EQ(compile.Variables->At<RVariable>(0)->Start, 11);
}

TEST(PageClipboard, PasteOverABookmarkAnEarlierEditMovedKeepsItThere)
{
    BookmarkedPage b(11);
    Page &p = b.p;
    TFormEdit *e = b.e;
    RCompile &compile = b.compile;
    // An edit from a worker: the page hears of it on its own thread later,
    // so nothing has read the bookmark's new place when the paste begins.
    struct Inserter : RCheckedThread
    {
        RFile *doc = nullptr;
        // Inserting 3 bytes at 0 moves the bookmark from 11 to 14.
        void run() override { doc->InsertBytes(0, 3, "xyz", 0, -1); }
    } worker;
    worker.doc = p.doc.get();
    worker.start();
    // Waiting makes sure the insertion is done, though the page has not yet handled the notice of
    // it.
    worker.wait();

    // The selection covers bytes 12 to 15 and so covers the moved bookmark at 14.
    e->SetSelection(12, 4, 0);
    e->Paste(-1, 1, 0);
    EXPECT_EQ(Bytes(p).mid(12, 4), QByteArray("ABCD"));
    ASSERT_EQ(RBookmarkCompile::GetVariableCount(&compile), 1);
    EXPECT_EQ(RBookmarkCompile::GetVariable(&compile, 0)->Start, 14);
    e->Undo();
    ASSERT_EQ(RBookmarkCompile::GetVariableCount(&compile), 1);
    EXPECT_EQ(RBookmarkCompile::GetVariable(&compile, 0)->Start, 14);
    // Delivering the late notice must not move the bookmark a second time.
    QApplication::processEvents();
    EXPECT_EQ(RBookmarkCompile::GetVariable(&compile, 0)->Start, 14);
}

TEST(PageClipboard, CopyAsBase64UsesRowsOfWholeTriples)
{
    ClipboardEnvironment env;
    Page p(edittest::Counting(200), false);
    TFormEdit *e = p.page.get();
    // The row becomes 66 bytes, the next multiple of three above 64, which encodes to 88
    // characters. The 132 selected bytes fill two such rows.
    env.RememberRows(64);
    e->SetSelection(0, 132, 0);
    ASSERT_EQ(e->Copy(15), 0);
    const QList<QByteArray> rows = env.Slot().split('\n');
    ASSERT_GE(rows.size(), 2);
    EXPECT_EQ(rows[0].trimmed().size(), 88);
    EXPECT_EQ(QByteArray::fromBase64(rows[0].trimmed()), edittest::Counting(66));
    EXPECT_EQ(env.clipboard.Slot(0).copyFormat, 15);
    EXPECT_EQ(env.clipboard.Slot(0).charSet, CHARSET_UTF8);

    // Hex text of one row has no line feed after it.
    env.RememberRows(16);
    e->SetSelection(0, 8, 0);
    // Eight bytes fit in one row of 16, so the hex text has no trailing line feed.
    ASSERT_EQ(e->Copy(0), 0);
    EXPECT_FALSE(env.Slot().endsWith('\n'));
    EXPECT_TRUE(env.Slot().startsWith("00 01 02")) << env.Slot().toStdString();
}

TEST(PageClipboard, PastedHexTextOfAnImportFormatAndACorruptOne)
{
    ClipboardEnvironment env;
    env.host.insertHex = true;
    Page p(edittest::Counting(16), false);
    Ready(p);
    TFormEdit *e = p.page.get();
    env.Put(QByteArray("41 42 43"));
    e->SetCursorPosition(16, RNavReason::None);
    // The hex text "41 42 43" is parsed to three bytes and inserted at the end, at 16.
    e->Paste(IMPORT_HEXTEXT, 1, 0);
    EXPECT_EQ(Bytes(p), edittest::Counting(16) + QByteArray("ABC"));
    // Intel Hex text without one valid record changes nothing.
    env.Put(QByteArray("no records here\n"));
    const QByteArray before = Bytes(p);
    e->Paste(IMPORT_INTEL, 1, 0);
    EXPECT_EQ(Bytes(p), before);
}

TEST(PageClipboard, CutDeletesOnlyWhatReachedTheClipboard)
{
    ClipboardEnvironment env;
    Page p(QByteArray("abcdefgh\nijkl\n"), true);
    Ready(p);
    TFormEdit *e = p.page.get();
    e->SetSelection(2, 3, 0);
    // Cutting 3 bytes at 2 removes "cde".
    e->Cut(1);
    EXPECT_EQ(Bytes(p), QByteArray("abfgh\nijkl\n"));
    EXPECT_EQ(env.Slot(), QByteArray("cde"));
    EXPECT_EQ(env.host.status, QStringLiteral("Cut: 3 bytes"));
    // A column band: its columns reach the clipboard, then leave every row.
    p.Show();
    // The band covers the first column of both rows. That column reaches the slot as "a\ni" and is
    // removed from each row.
    p.View()->SetSelection(0, 8, 0, RSelectionShape::Column, 0, 16);
    ASSERT_TRUE(e->IsColumnSelection());
    e->Cut(1);
    EXPECT_EQ(env.Slot(), QByteArray("a\ni"));
    EXPECT_EQ(Bytes(p), QByteArray("bfgh\njkl\n"));
    // Without a selection.
    p.View()->SetSelection(0, 0, 0, RSelectionShape::StickyColumn);
    e->Cut(1);
    EXPECT_EQ(env.host.status, QStringLiteral("No bytes selected."));
}

TEST(PageClipboard, WriteBytesAtTheCaretAndFillBytes)
{
    ClipboardEnvironment env;
    Page p(edittest::Counting(16), false);
    Ready(p);
    TFormEdit *e = p.page.get();
    e->SetCursorPosition(4, RNavReason::None);
    // A disk file without a selection: inserted.
    EXPECT_EQ(e->WriteBytesAtCursor(reinterpret_cast<const uchar *>("xy"), 2, 25, 26), 2);
    EXPECT_EQ(Bytes(p).mid(4, 3), QByteArray("xy\x04"));
    EXPECT_EQ(p.doc->UndoLog()->CurrentUndoKind(), 25);
    EXPECT_EQ(e->GetCursorPosition(), 6);
    // Over a selection of the same length: overwritten.
    e->SetSelection(0, 2, 0);
    EXPECT_EQ(e->WriteBytesAtCursor(reinterpret_cast<const uchar *>("QR"), 2, 25, 26), 2);
    EXPECT_EQ(Bytes(p).left(3), QByteArray("QR\x02"));
    EXPECT_EQ(p.doc->UndoLog()->CurrentUndoKind(), 26);
    EXPECT_EQ(env.host.status, QStringLiteral("Overwrote: 2 bytes"));

    // Three 0xEE bytes are inserted at 1, and the page selects them.
    e->InsertFillBytes(1, 3, 0xEE);
    EXPECT_EQ(Bytes(p).mid(1, 3), QByteArray("\xEE\xEE\xEE"));
    EXPECT_EQ(p.doc->UndoLog()->CurrentUndoKind(), 7);
    EXPECT_EQ(e->GetSelectionStart(), 1);
    EXPECT_EQ(e->GetSelectionSize(), 3);
}

TEST(PageClipboard, ScriptEditsAreNamedAndReported)
{
    ClipboardEnvironment env;
    Page p(edittest::Counting(16), false);
    Ready(p);
    TFormEdit *e = p.page.get();
    // Remembers the current undo state; only edits made after it are reported. With none, no
    // message appears.
    e->RememberUndoState();
    e->ReportScriptModifications(-1);
    EXPECT_NE(env.host.status, QStringLiteral("File was modified by script."));
    p.doc->OverwriteBytes(0, 2, "zz", 0, 1);
    e->ReportScriptModifications(-1);
    EXPECT_EQ(env.host.status, QStringLiteral("File was modified by script."));
    EXPECT_EQ(p.doc->UndoLog()->CurrentUndoKind(), 21);
    EXPECT_TRUE(p.doc->IsModified());
    p.doc->InsertBytes(0, 2, "zz", 0, 1);
    e->ReportScriptModifications(-1);
    EXPECT_EQ(p.doc->UndoLog()->CurrentUndoKind(), 20);
}

TEST(PageClipboard, RefusalsComeFromTheDocument)
{
    ClipboardEnvironment env;
    env.Put(QByteArray("abc"));
    Page p(edittest::Counting(16), false);
    Ready(p);
    TFormEdit *e = p.page.get();
    // On a read-only document the paste is refused and a warning is recorded. The undo after it
    // leaves the bytes as they were.
    p.doc->SetReadOnly(true);
    e->Paste(-1, 1, 0);
    e->Undo();
    EXPECT_EQ(Bytes(p), edittest::Counting(16));
    const QStringList warnings = orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning);
    EXPECT_TRUE(warnings.contains(QStringLiteral("File is read only."))) << warnings.join('|').toStdString();
    p.doc->SetReadOnly(false);
    // While an operation is pushed, the paste is refused with a message. The pop afterwards brings
    // the document back to its earlier state.
    p.doc->PushOperation(1);
    orvotest::Recorder()->ClearRecord();
    e->Paste(-1, 1, 0);
    EXPECT_EQ(Bytes(p), edittest::Counting(16));
    const QStringList again = orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning) +
                              orvotest::Recorder()->StatusTexts(RRecordedStatus::Message);
    EXPECT_TRUE(again.join('|').contains(QStringLiteral("Could not edit file while operation")))
        << again.join('|').toStdString();
    p.doc->PopOperation(1);
}

TEST(PageClipboard, LargeExportCopiesGoOnceTheSlotHoldsOtherData)
{
    ClipboardEnvironment env;
    Page p(edittest::Counting(256).repeated(40), false);
    TFormEdit *e = p.page.get();
    env.RememberRows(16);
    // Hex text of 10240 bytes, with at least two digits and a space per byte, is larger than 16383
    // bytes. Such a copy goes through a temporary document.
    e->SetSelection(0, 10240, 0);
    ASSERT_EQ(e->Copy(0), 0);
    RFile *slot = env.clipboard.GetCurrentFile();
    ASSERT_GT(slot->Size(), 16383);
    // The slot shares the blocks of the export's temporary document.
    RFile *exported = RFile::FromId(slot->HeadBlock()->sourceId);
    ASSERT_NE(exported, nullptr);
    ASSERT_NE(exported, p.doc.get());
    const QString path = exported->Name();
    const int32_t id = exported->FileId();
    EXPECT_TRUE(QFile::exists(path));
    const QByteArray text = env.Slot();
    EXPECT_TRUE(text.startsWith("00 01 02"));
    // A plain copy replaces the slot's data: the export copy goes.
    e->SetSelection(0, 4, 0);
    ASSERT_EQ(e->Copy(-1), 0);
    // Once a plain copy replaces the slot's data, the temporary document can no longer be found by
    // id, and its file is removed.
    EXPECT_EQ(RFile::FromId(id), nullptr);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(env.Slot(), edittest::Counting(4));
}

TEST(PageClipboard, Utf16TextOfTheOtherEndianIsConvertedOnPaste)
{
    ClipboardEnvironment env;
    Page p(QByteArray("\0x", 2), true, CHARSET_UNICODE);
    Ready(p);
    TFormEdit *e = p.page.get();
    e->SetEndian(REndian::Big);
    RFile *slot = env.clipboard.GetCurrentFile();
    slot->ClearBlocks();
    // Little-endian UTF-16 "ab" is pasted into a big-endian page. It is converted to "\0a\0b" and
    // inserted at 2.
    slot->InsertBytes(0, 4, "a\0b\0", 0, -1);
    env.clipboard.SetData(-1, nullptr, CHARSET_UNICODE, 0, 1, 0, -1);
    e->SetCursorPosition(2, RNavReason::None);
    e->Paste(-1, 1, 0);
    EXPECT_EQ(Bytes(p), QByteArray("\0x\0a\0b", 6));
}

TEST(PageClipboard, CopiedHexBytesOfferTheTextOfTheCaretsArea)
{
    ClipboardEnvironment env;
    env.config.AutoCopyAsHexText = 1;
    Page p(edittest::Counting(32), false);
    TFormEdit *e = p.page.get();
    struct Case
    {
        int format;
        int text;
    } cases[] = {{0, 0}, {4, 1}, {3, 2}, {2, -1}};
    for (const Case &c : cases) {
        p.View()->SetLeftAreaFormat(c.format);
        e->SetSelection(0, 4, 0);
        ASSERT_EQ(e->Copy(-1), 0);
        EXPECT_EQ(env.clipboard.Slot(0).textExportFormat, c.text) << c.format;
    }
    // With automatic hex text off, no text format is offered, whatever the area format.
    env.config.AutoCopyAsHexText = 0;
    ASSERT_EQ(e->Copy(-1), 0);
    EXPECT_EQ(env.clipboard.Slot(0).textExportFormat, -1);
}

TEST(PageClipboard, BytesAtTheCaretOfADriveOverwrite)
{
    ClipboardEnvironment env;
    class Drive : public RFileUnix
    {
    public:
        Drive() : RFileUnix(RFile::KindDocument)
        {
            SetDeviceType(RFile::DeviceLogicalDrive);
            InsertBytes(0, 8, "01234567", 0, -1, true);
        }
    };
    Page p(std::make_unique<Drive>(), MakeInterface(false), CHARSET_ANSI);
    TFormEdit *e = p.page.get();
    e->SetCursorPosition(2, RNavReason::None);
    // On a logical drive, writing without a selection overwrites in place and keeps the size at 8.
    EXPECT_EQ(e->WriteBytesAtCursor(reinterpret_cast<const uchar *>("ab"), 2, 25, 26), 2);
    EXPECT_EQ(Bytes(p), QByteArray("01ab4567"));
    // Past the end it would have to grow: refused.
    e->SetCursorPosition(7, RNavReason::None);
    // Three bytes at 7 would need 10 bytes, more than the drive's 8, so the call returns -1 and
    // nothing changes.
    EXPECT_EQ(e->WriteBytesAtCursor(reinterpret_cast<const uchar *>("xyz"), 3, 25, 26), -1);
    EXPECT_EQ(Bytes(p), QByteArray("01ab4567"));
}
