// The document object: open-file list, flags, views, texts, undo log.
#include "DocTestUtil.h"
#include "HeadlessRecorder.h"
#include "base/containers/RList.h"
#include "base/threads/RUiHooks.h"
#include "document/RChangedRanges.h"
#include "document/RUndoLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace doctest;

namespace {
std::unique_ptr<RFile> NewDoc(int kind = RFile::KindDocument)
{
    return std::unique_ptr<RFile>(NewFileObject(kind, 0));
}
} // namespace

// Slot zero of the open-file list belongs to no document, so the list has at least one entry
// before any document is made, and every real id is 1 or more.
TEST(RFile, OpenFileListReservesSlotZeroAndReusesFreedSlots)
{
    RList *list = RFile::OpenFiles();
    ASSERT_GE(list->Count, 1);
    auto a = NewDoc();
    auto b = NewDoc();
    auto c = NewDoc();
    EXPECT_GE(a->FileId(), 1);
    EXPECT_NE(a->FileId(), 0);
    // FromId maps an id back to its live object; the check at 37 shows it gives null once that
    // object is destroyed.
    EXPECT_EQ(RFile::FromId(b->FileId()), b.get());
    int freed = b->FileId();
    b.reset();
    EXPECT_EQ(RFile::FromId(freed), nullptr);
    auto d = NewDoc();
    // Only "less or equal" can be asserted: a free slot left below the one just freed would be
    // taken first.
    EXPECT_LE(d->FileId(), freed); // the first empty slot is taken again
    EXPECT_EQ(RFile::FromId(d->FileId()), d.get());
    {
        // A process document opens only once it has been given its process.
        std::unique_ptr<RFile> process(NewFileObject(0, RFile::DeviceProcess));
        // The braces destroy the process document here, so its slot is free again before the list
        // length is taken as the baseline below.
        ASSERT_NE(process, nullptr);
        EXPECT_EQ(process->DeviceType(), RFile::DeviceProcess);
        EXPECT_NE(process->Open(QStringLiteral("Process: x (1)"), false), 0);
    }

    // Closing many documents shortens the list again, down to the last live
    // one; ids below it stay put.
    const int before = list->Count;
    // Three hundred new documents fill any free slots and then append past the end, so the list
    // grows by at least that many.
    std::vector<std::unique_ptr<RFile>> many;
    for (int i = 0; i < 300; ++i)
        many.push_back(NewDoc());
    EXPECT_GE(list->Count, before + 300);
    many.clear();
    // With all 300 gone and a, c and d still alive, the length drops back to the baseline exactly,
    // not only to some count above it.
    EXPECT_EQ(list->Count, before);
    EXPECT_EQ(RFile::FromId(d->FileId()), d.get());
    EXPECT_EQ(RFile::FromId(c->FileId()), c.get());
}

// Walks ids 1 to IdLimit()-1 over and over while another thread creates and destroys documents;
// the long-lived document must turn up in every walk.
TEST(RFile, AWalkByIdFindsEveryDocumentWhileAWorkerOpensAndClosesOthers)
{
    auto kept = NewDoc();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i)
            NewDoc();
        done = true;
    });
    int walks = 0;
    // The "walks == 0" term makes at least one walk happen even when the worker has already
    // finished.
    while (!done || walks == 0) {
        bool found = false;
        for (int i = 1; i < RFile::IdLimit(); ++i)
            found = found || RFile::FromId(i) == kept.get();
        ASSERT_TRUE(found) << "walk " << walks;
        ++walks;
    }
    worker.join();
}

TEST(RFile, FormatTexts)
{
    QString a = QStringLiteral("a");
    // With no name the text is the plain byte count, singular for exactly one byte.
    EXPECT_EQ(RFile::FormatSizeText(nullptr, 1, 0), QStringLiteral("1 byte"));
    EXPECT_EQ(RFile::FormatSizeText(nullptr, 9, 0), QStringLiteral("9 bytes"));
    // With a name, the text gives the line count and the byte count; 16 also gets its hex form
    // [10h], while 9 above got none.
    EXPECT_EQ(RFile::FormatSizeText(&a, 16, 2), QStringLiteral("a: 2 lines (16 [10h] bytes)"));
    // A size of zero with a name gives an empty text, whatever the line count; a negative size
    // gives an error text that carries the name.
    EXPECT_EQ(RFile::FormatSizeText(&a, 0, 5), QString());
    EXPECT_EQ(RFile::FormatSizeText(&a, -1, 0), QStringLiteral("Error on a"));
    EXPECT_EQ(RFile::FormatRangeText(QStringLiteral("Selected"), 3, 9),
              QStringLiteral("Selected: 3 to 9"));
    // Once the end (16) gets a hex form, the start gets one too, even 3 as [3h].
    EXPECT_EQ(RFile::FormatRangeText(QStringLiteral("Selected"), 3, 16),
              QStringLiteral("Selected: 3 [3h] to 16 [10h]"));
    EXPECT_EQ(RFile::FormatNumberText(0), QString());
    EXPECT_EQ(RFile::FormatNumberText(7), QStringLiteral("7"));
    auto doc = NewDoc();
    doc->SetName(QStringLiteral("/x/data.bin"));
    // 6656 is 1A00h and 512 is 200h; the stem gets _start_length inserted before the extension, in
    // hex or decimal according to the flag, and a length of 0 leaves the plain file name.
    EXPECT_EQ(doc->MakeRangeFileName(6656, 512, true), QStringLiteral("data_1A00h_200h.bin"));
    EXPECT_EQ(doc->MakeRangeFileName(6656, 512, false), QStringLiteral("data_6656_512.bin"));
    EXPECT_EQ(doc->MakeRangeFileName(6656, 0, true), QStringLiteral("data.bin"));
    EXPECT_EQ(RFile::GetOperationText(0), QStringLiteral("sort"));
    EXPECT_EQ(RFile::GetOperationText(1), QStringLiteral("convert"));
    EXPECT_EQ(RFile::GetOperationText(3), QStringLiteral("checksum"));
    EXPECT_EQ(RFile::GetOperationText(5), QStringLiteral("histogram"));
    // Kinds without a name, such as 9, give "unknown"; the edit-blocked warning in the next test
    // quotes this text.
    EXPECT_EQ(RFile::GetOperationText(9), QStringLiteral("unknown"));
}

TEST(RFile, NamesWithUuid)
{
    QUuid u = QUuid::createUuid();
    // The joined form is the name, a bar, then the uuid in braces.
    QString text = QStringLiteral("Untitled1|") + u.toString(QUuid::WithBraces);
    EXPECT_TRUE(RFile::IsNameWithUuid(text));
    QUuid out;
    EXPECT_EQ(RFile::SplitNameAndUuid(text, &out), QStringLiteral("Untitled1"));
    EXPECT_EQ(out, u);
    // An empty name part is not split off, and neither is a brace group with no closing brace;
    // both come back whole.
    EXPECT_EQ(RFile::SplitNameAndUuid(QStringLiteral("|{x}")), QStringLiteral("|{x}"));
    EXPECT_EQ(RFile::SplitNameAndUuid(QStringLiteral("a|{x")), QStringLiteral("a|{x"));
    // QUuid::toString() gives braces by default, so only the path before the bar keeps this from
    // counting as a name with a uuid.
    EXPECT_FALSE(RFile::IsNameWithUuid(QStringLiteral("/tmp/a|") + u.toString()));
    auto doc = NewDoc();
    // New with a bare name returns 0 but opens no file; the document stays untitled and keeps its
    // own uuid.
    EXPECT_EQ(doc->New(QStringLiteral("Untitled1"), true), 0); // bare name: no file
    EXPECT_FALSE(doc->IsOpen());
    EXPECT_TRUE(doc->IsUntitled());
    EXPECT_EQ(doc->GetNameWithUuid(),
              QStringLiteral("Untitled1|") + doc->Uuid()->toString(QUuid::WithBraces));
}

TEST(RFile, StartAddressAndOperationsStack)
{
    auto doc = NewDoc();
    // The return value tells whether the start address changed: 1 for a new value, 0 for the same
    // one again.
    EXPECT_EQ(doc->SetStartAddress(0x1000), 1);
    EXPECT_EQ(doc->SetStartAddress(0x1000), 0);
    // Local 0x20 plus start 0x1000 gives file address 0x1020, and the reverse map subtracts it
    // again.
    EXPECT_EQ(doc->AddressLocalToFile(0x20), 0x1020);
    EXPECT_EQ(doc->AddressFileToLocal(0x1020), 0x20);
    EXPECT_EQ(doc->SetStartAddress(0), 1);
    // Setting the start back to 0 removes the address map, so local and file addresses match
    // again.
    EXPECT_EQ(doc->AddressMap(), nullptr);
    EXPECT_EQ(doc->AddressLocalToFile(0x20), 0x20);

    EXPECT_FALSE(doc->GetRunningOperation());
    doc->PushOperation(0);
    doc->PushOperation(9);
    int kind = -1;
    // The running operation reported is the most recently pushed one, 9, not the first.
    EXPECT_TRUE(doc->GetRunningOperation(&kind));
    EXPECT_EQ(kind, 9);
    orvotest::Recorder()->ClearRecord();
    // Kind 9 is named "unknown" by GetOperationText, which is why the warning reads "operation
    // unknown".
    EXPECT_TRUE(doc->IsEditBlocked(0));
    EXPECT_EQ(
        orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning),
        QStringList{QStringLiteral("Could not edit file while operation unknown is running.")});
    // Popped in reverse order; edits stay blocked until both entries are gone.
    doc->PopOperation(9);
    doc->PopOperation(0);
    EXPECT_FALSE(doc->IsEditBlocked(0));
}

TEST(RFile, ReadOnlyRefusesEditsAndReportsByMode)
{
    orvotest::TempDir dir;
    WriteFile(dir.file("r.bin"), RandomBytes(100, 1));
    std::unique_ptr<RFile> doc(NewFileObject(0, 0));
    // The second argument of Open asks for read-only access.
    ASSERT_EQ(doc->Open(dir.file("r.bin"), true), 0);
    orvotest::Recorder()->ClearRecord();
    // With mode -1 the refusal is silent: no status text and no message box is posted.
    EXPECT_TRUE(doc->IsEditBlocked(-1));
    EXPECT_TRUE(orvotest::Recorder()->StatusCalls().isEmpty());
    EXPECT_TRUE(orvotest::Recorder()->Boxes().isEmpty());
    uint8_t x = 1;
    // Each of the three refused edits returns -1 and posts the read-only warning once, giving the
    // count of three checked below.
    EXPECT_EQ(doc->OverwriteBytes(0, 1, &x, -1, RFile::UndoSingle), -1);
    EXPECT_EQ(doc->InsertBytes(0, 1, &x, -1, RFile::UndoSingle), -1);
    EXPECT_EQ(doc->DeleteBytes(0, 1, RFile::UndoSingle), -1);
    EXPECT_EQ(orvotest::Recorder()
                  ->StatusTexts(RRecordedStatus::Warning)
                  .count(QStringLiteral("File is read only.")),
              3);
    EXPECT_FALSE(doc->IsModified());
}

TEST(RFile, EditsNotifyThePagesAndSetModified)
{
    SwapGuard swap;
    auto doc = NewDoc();
    RecordingView view;
    doc->AddView(&view);
    uint8_t bytes[4] = {1, 2, 3, 4};
    doc->InsertBytes(0, 4, bytes, -1, RFile::UndoSingle);
    // Inserting 4 bytes at 0 reports the changed range 0 to 4 and invalidates the same span; title
    // and inspector are told as well.
    EXPECT_TRUE(view.calls.contains(QStringLiteral("changed 2 0 4")));
    EXPECT_TRUE(view.calls.contains(QStringLiteral("invalidate 0 4")));
    EXPECT_TRUE(view.calls.contains(QStringLiteral("title")));
    EXPECT_TRUE(view.calls.contains(QStringLiteral("inspector")));
    EXPECT_TRUE(doc->IsModified());
    view.calls.clear();
    doc->OverwriteBytes(1, 2, bytes, -1, RFile::UndoSingle);
    // Overwriting 2 bytes at 1 invalidates 1 to 3, so the end of the range is start plus length.
    EXPECT_TRUE(view.calls.contains(QStringLiteral("invalidate 1 3")));
    // The title is only refreshed when the document first becomes modified.
    EXPECT_FALSE(view.calls.contains(QStringLiteral("title"))); // already modified
    doc->RemoveView(&view);
}

// Undo and redo put the caret in every view with a history entry of a
// mouse jump; a move without history files it as a page move.
TEST(RFile, UndoMovesTheCaretWithAHistoryEntry)
{
    SwapGuard swap;
    auto doc = NewDoc();
    RecordingView view;
    doc->AddView(&view);
    uint8_t bytes[4] = {1, 2, 3, 4};
    doc->InsertBytes(0, 4, bytes, -1, RFile::UndoSingle);
    doc->OverwriteBytes(1, 1, bytes + 3, -1, RFile::UndoSingle);
    view.calls.clear();
    // Undoing the overwrite at offset 1 moves the caret to 1 and gives the move the Mouse reason.
    ASSERT_EQ(doc->UndoLog()->Undo(), 1);
    EXPECT_TRUE(view.calls.contains(QStringLiteral("cursor 1 %1").arg(int(RNavReason::Mouse))))
        << view.calls.join('|').toStdString();
    view.calls.clear();
    doc->MoveCursorInViews(3, false);
    // An exact comparison: moving the caret without history makes exactly one call per view.
    EXPECT_EQ(view.calls, QStringList{QStringLiteral("cursor 3 %1").arg(int(RNavReason::PageDown))});
    doc->RemoveView(&view);
}

TEST(RFile, OverwriteWithoutUndoLogStillMarksModified)
{
    SwapGuard swap;
    auto doc = NewDoc();
    uint8_t b[2] = {7, 8};
    doc->InsertBytes(0, 2, b, -1, RFile::UndoNone);
    // After an insert made with no undo record and the log dropped, the document counts as
    // unmodified.
    doc->DeleteUndoLog();
    EXPECT_FALSE(doc->IsModified());
    // Even with no undo log, an edit asked to make an undo record still sets the modified flag.
    doc->OverwriteBytes(0, 1, b + 1, -1, RFile::UndoSingle);
    EXPECT_TRUE(doc->IsModified());
}

TEST(RFile, FindStringAcrossWindows)
{
    SwapGuard swap;
    auto doc = NewDoc();
    std::vector<uint8_t> bytes(30000, 'a');
    const char *pattern = "needle-in-haystack";
    size_t at = 8096 + 3; // straddles the first window's end
    memcpy(bytes.data() + at, pattern, strlen(pattern));
    doc->InsertBytes(0, bytes.size(), bytes.data(), -1, RFile::UndoNone);
    // The result is the match offset; the bytes around it are all 'a', so only the placed pattern
    // can match.
    EXPECT_EQ(doc->FindString(pattern), Rint64(at));
    EXPECT_EQ(doc->FindString("zzz"), -1);
    std::string longer(40000, 'a');
    // A pattern of 40000 bytes, longer than the 30000-byte document, is not found.
    EXPECT_EQ(doc->FindString(longer.c_str()), -1);
}

TEST(RUndoLog, NamesActionsAndKindChecks)
{
    // Kinds 0 and 60 have no name, while 4 through 59 in these samples do.
    EXPECT_EQ(RUndoLog::GetOperationName(0), QString());
    EXPECT_EQ(RUndoLog::GetOperationName(60), QString());
    EXPECT_EQ(RUndoLog::GetOperationName(4), QStringLiteral("Script"));
    EXPECT_EQ(RUndoLog::GetOperationName(7), QStringLiteral("Insert Bytes"));
    EXPECT_EQ(RUndoLog::GetOperationName(12), QStringLiteral("Replace"));
    EXPECT_EQ(RUndoLog::GetOperationName(59), QStringLiteral("Delete Lines"));
    // The flag changes the action for kind 2 (2 versus 1), but not for kind 1; kind 4, Script,
    // gives 0.
    EXPECT_EQ(RUndoLog::GetAction(2, true), 2);
    EXPECT_EQ(RUndoLog::GetAction(2, false), 1);
    EXPECT_EQ(RUndoLog::GetAction(1, true), 1);
    EXPECT_EQ(RUndoLog::GetAction(13, false), 3);
    EXPECT_EQ(RUndoLog::GetAction(4, true), 0);

    SwapGuard swap;
    auto doc = NewDoc();
    uint8_t x = 'x';
    doc->InsertBytes(0, 1, &x, -1, RFile::UndoSingle);
    orvotest::Recorder()->ClearRecord();
    // The newest step comes from one single insert; relabelling it as kind 13 is refused with 0
    // and an internal-error warning, while kind 7 is taken and becomes the current undo kind.
    EXPECT_EQ(doc->UndoLog()->SetOperationKind(13), 0);
    EXPECT_EQ(orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning),
              QStringList{QStringLiteral("Internal error: undo stack")});
    EXPECT_EQ(doc->UndoLog()->SetOperationKind(7), 1);
    EXPECT_EQ(RUndoLog::GetOperationName(doc->UndoLog()->CurrentUndoKind()),
              QStringLiteral("Insert Bytes"));
}

TEST(RUndoLog, SingleEditsAreStepsAndRestoreTheModifiedFlag)
{
    SwapGuard swap;
    auto doc = NewDoc();
    uint8_t abc[3] = {'a', 'b', 'c'};
    for (int i = 0; i < 3; ++i)
        doc->InsertBytes(i, 1, abc + i, -1, RFile::UndoSingle);
    // Three single inserts give three undo records.
    EXPECT_EQ(doc->UndoLog()->UndoCount(), 3);
    EXPECT_EQ(doc->UndoLog()->Undo(), 1);
    EXPECT_EQ(ReadAll(doc.get()), (std::vector<uint8_t>{'a', 'b'}));
    EXPECT_TRUE(doc->IsModified());
    doc->UndoLog()->Undo();
    doc->UndoLog()->Undo();
    EXPECT_EQ(doc->Size(), 0);
    // Undoing every step returns to the unmodified state, and redoing one sets the flag again.
    EXPECT_FALSE(doc->IsModified());
    // Undo returns 0 once there is nothing left to undo.
    EXPECT_EQ(doc->UndoLog()->Undo(), 0);
    EXPECT_EQ(doc->UndoLog()->Redo(), 1);
    EXPECT_TRUE(doc->IsModified());
}

TEST(RUndoLog, CommittedReplaceIsOneStep)
{
    SwapGuard swap;
    auto doc = NewDoc();
    std::vector<uint8_t> bytes = RandomBytes(100, 3);
    doc->InsertBytes(0, 100, bytes.data(), -1, RFile::UndoNone);
    uint8_t rep[5] = {9, 9, 9, 9, 9};
    doc->DeleteBytes(10, 5, RFile::UndoCompound);
    doc->InsertBytes(10, 5, rep, -1, RFile::UndoCompound);
    // The compound delete and insert leave the flag unset until CommitEdit closes them as one
    // step.
    EXPECT_FALSE(doc->IsModified());
    // The argument 12 is the kind the step is filed under; GetOperationName(12) is "Replace".
    doc->CommitEdit(12);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(RUndoLog::GetOperationName(doc->UndoLog()->CurrentUndoKind()),
              QStringLiteral("Replace"));
    EXPECT_TRUE(doc->UndoLog()->IsUndoReplace());
    // One undo takes back both the delete and the insert and restores all 100 original bytes.
    EXPECT_EQ(doc->UndoLog()->Undo(), 1);
    EXPECT_TRUE(ReadAll(doc.get()) == bytes);
    EXPECT_FALSE(doc->IsModified());
    // The first 100 bytes went in with UndoNone, so nothing is left to undo.
    EXPECT_EQ(doc->UndoLog()->Undo(), 0);
    EXPECT_TRUE(doc->UndoLog()->IsRedoReplace());
    EXPECT_EQ(doc->UndoLog()->Redo(), 1);
    // Offset 12 lies inside the replaced bytes 10 to 14, so after redo it holds 9.
    EXPECT_EQ(ReadAll(doc.get())[12], 9);
}

TEST(RUndoLog, LargeInsertUndoKeepsAStoreForRedo)
{
    SwapGuard swap;
    auto doc = NewDoc();
    std::vector<uint8_t> bytes = RandomBytes(20000, 8);
    doc->InsertBytes(0, 20000, bytes.data(), -1, RFile::UndoSingle);
    const RUndoRecord *r = doc->UndoLog()->UndoList();
    ASSERT_NE(r, nullptr);
    // The undo record of the 20000-byte insert holds neither saved bytes nor a store.
    EXPECT_EQ(r->saved, nullptr);
    EXPECT_EQ(r->store, nullptr);
    doc->UndoLog()->Undo();
    const RUndoRecord *redo = doc->UndoLog()->RedoList();
    ASSERT_NE(redo, nullptr);
    // Undoing it gives the redo record a store of its own, of the undo-store kind and holding all
    // 20000 bytes, which redo puts back.
    ASSERT_NE(redo->store, nullptr);
    EXPECT_EQ(redo->store->Kind(), RFile::KindUndoStore);
    EXPECT_EQ(redo->store->Size(), 20000);
    doc->UndoLog()->Redo();
    EXPECT_TRUE(ReadAll(doc.get()) == bytes);
}

TEST(RUndoLog, TrimmingCutsAtStepBoundaries)
{
    SwapGuard swap;
    auto doc = NewDoc();
    // Set after the document was made: the setting reaches open documents.
    UndoLimitGuard limit(10);
    uint8_t x = 1;
    for (int i = 0; i < 10; ++i)
        doc->InsertBytes(i, 1, &x, -1, RFile::UndoSingle);
    EXPECT_EQ(doc->UndoLog()->UndoCount(), 10);
    doc->InsertBytes(0, 1, &x, -1, RFile::UndoSingle);
    // The eleventh single edit does not just drop the oldest record: the log is cut to nine.
    EXPECT_EQ(doc->UndoLog()->UndoCount(), 9);

    // A compound step straddling the cut is dropped whole: three records of
    // one step, then eight single edits; the cut to nine records would keep
    // only the newest record of that step.
    auto other = NewDoc();
    for (int i = 0; i < 3; ++i)
        other->InsertBytes(0, 1, &x, -1, RFile::UndoCompound);
    // CommitEdit(-1) closes the three compound inserts into one step.
    other->CommitEdit(-1);
    for (int i = 0; i < 8; ++i)
        other->InsertBytes(0, 1, &x, -1, RFile::UndoSingle);
    // Eleven records against a limit of ten; cutting to nine would split the three-record step, so
    // all three go, leaving the eight single edits.
    EXPECT_EQ(other->UndoLog()->UndoCount(), 8);
    int steps = 0;
    while (other->UndoLog()->Undo())
        ++steps;
    EXPECT_EQ(steps, 8);
    // The three compound inserts can no longer be undone, so their 3 bytes remain.
    EXPECT_EQ(other->Size(), 3);
}

TEST(RUndoLog, JournalRecordsChangesAndDropsUndoneOnes)
{
    SwapGuard swap;
    auto doc = NewDoc();
    RUndoLog *log = doc->UndoLog();
    std::vector<uint8_t> big = RandomBytes(100000, 5);
    doc->InsertBytes(0, big.size(), big.data(), -1, RFile::UndoSingle);
    uint8_t x = 'x';
    doc->OverwriteBytes(5, 1, &x, -1, RFile::UndoSingle);
    // The insert and the overwrite each add one journal record.
    EXPECT_EQ(log->JournalCount(), 2);
    RJournalRecord *oldest = log->GetOldestJournalRecord();
    ASSERT_NE(oldest, nullptr);
    // The large insert journals with action 2.
    EXPECT_EQ(RUndoLog::GetAction(oldest->kind, true), 2);
    // More than one piece of new bytes lives in a swappable store.
    ASSERT_NE(oldest->store, nullptr);
    EXPECT_EQ(oldest->store->Kind(), RFile::KindJournalStore);
    EXPECT_EQ(ReadAll(oldest->store), big);
    // The overwrite's record follows the oldest record through its newer link; its single byte is
    // held in the record itself.
    EXPECT_EQ(oldest->newer.load()->byte, 'x');
    // Undoing the overwrite drops its journal record, leaving only the insert's.
    log->Undo();
    EXPECT_EQ(log->JournalCount(), 1);
    doc->ClearEditJournal();
    EXPECT_EQ(log->JournalCount(), 0);
    // Undoing a change made before the last save journals the reverse change.
    log->Undo();
    ASSERT_EQ(log->JournalCount(), 1);
    EXPECT_EQ(RUndoLog::GetAction(log->GetNewestJournalRecord()->kind, true), 1); // a deletion
}
