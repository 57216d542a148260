// Recovery files: layout, continuing, replay, damaged and cut files.
#include "RecoveryTestUtil.h"
#include "HeadlessRecorder.h"

#include "base/RResult.h"
#include "base/files/RFolders.h"
#include "base/threads/RUiHooks.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace rectest;

namespace {

class RecoveryFile : public RecoveryTest
{
};

// Builds n bytes where byte i is start + 7*i, wrapped to 8 bits, so nearby bytes differ and a
// misplaced edit shows; Seq(3, 100) gives 100, 107, 114.
Bytes Seq(size_t n, uint8_t start = 0)
{
    Bytes v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = uint8_t(start + i * 7);
    return v;
}

// Five single-step edits on a 64-byte document, then one keep: the test checks the file's name,
// its permissions, every header field and each record as the Stored() parse reads them back.
TEST_F(RecoveryFile, HeaderAndRecordsAsStored)
{
    Bytes model = Seq(64);
    RFile *doc = Open(model, QStringLiteral("report.bin"));
    Overwrite(doc, model, 3, {0xAA});
    Fill(doc, model, 20, 10, 0x55);
    Insert(doc, model, 0, {1, 2, 3, 4, 5});
    Delete(doc, model, 30, 4);
    Overwrite(doc, model, 40, {9, 8, 7});

    // A return of 0 means the file was written; later tests see NothingToWrite, R_CANCELLED or
    // R_SHORT_WRITE here instead.
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    const QString path = OnlyFile();
    // The name is twelve upper-case hex digits, a '0', an underscore, the document name and
    // ".recovery"; the check on the written field below ties the twelve digits to that header
    // field printed as %012llX.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{12}0_report\\.bin\\.recovery$"))
                    .match(QFileInfo(path).fileName())
                    .hasMatch())
        << path.toStdString();
    // The file is readable by its owner only (0600), and so is the folder (0700).
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const StoredFile f = Stored();
    ASSERT_TRUE(f.ok);
    EXPECT_EQ(f.tag, QByteArray("%1RC"));
    EXPECT_EQ(f.version, 17000);
    EXPECT_EQ(f.name, doc->GetNameWithUuid());
    EXPECT_EQ(f.type, 1);
    // Five edits give five records, while disk stays 64: the size the document had when opened,
    // not the 65 bytes it has after inserting five and deleting four.
    EXPECT_EQ(f.edits, 5);
    EXPECT_EQ(f.disk, 64);
    EXPECT_EQ(f.modified, doc->GetModifiedTimeMs());
    EXPECT_EQ(QString::asprintf("%012llX", static_cast<unsigned long long>(f.written)),
              QFileInfo(path).fileName().left(12));
    // Records follow edit order: the overwrite at 3, the fill, the insertion, the deletion and the
    // overwrite at 40.
    ASSERT_EQ(f.records.size(), 5u);
    // A one-byte record keeps one data byte; a fill keeps its value.
    EXPECT_EQ(f.records[0].length, 1);
    EXPECT_EQ(f.records[0].fill, 0);
    EXPECT_EQ(f.records[0].data, QByteArray("\xAA", 1));
    EXPECT_EQ(f.records[1].fill, 1);
    EXPECT_EQ(f.records[1].length, 10);
    EXPECT_EQ(f.records[1].data, QByteArray("\x55", 1));
    EXPECT_EQ(f.records[2].data, QByteArray("\1\2\3\4\5", 5));
    // The deletion's kind maps to action 2 and it stores no data bytes, only its place and length.
    EXPECT_EQ(RUndoLog::GetAction(f.records[3].kind, false), 2);
    EXPECT_TRUE(f.records[3].data.isEmpty());
    // The address is taken in the edited document, after the insertion at 0 and the deletion, not
    // in the bytes on disk.
    EXPECT_EQ(f.records[4].address, 40);
    EXPECT_TRUE(f.ended);
    // Every record opens its own step, the first one on an unmodified file.
    EXPECT_EQ(f.records[0].state, 0);
    EXPECT_EQ(f.records[4].state, 1);
    EXPECT_EQ(manager->GetState(doc), 3);
}

// A 20000-byte overwrite and a one-byte one are kept, the document is closed and opened again by
// path, and the replay must give the edited bytes, set the modified and restored flags and rebuild
// an undo history that leads back to the original.
TEST_F(RecoveryFile, KeptChangesReplayOnReopeningWithTheirUndoHistory)
{
    const Bytes original = doctest::RandomBytes(30000, 5);
    Bytes model = original;
    RFile *doc = Open(model, QStringLiteral("kept.bin"));
    const QString path = doc->Name();
    Overwrite(doc, model, 100, doctest::RandomBytes(20000, 6));
    Overwrite(doc, model, 7, {0x11});
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    Close(doc);
    // The entry stays, detached, and joins the document opened again.
    ASSERT_EQ(manager->GetEntryCount(), 1);

    // OpenPath gives a new document object; LoadRecovery returns 1 once it has found and applied
    // the detached entry.
    doc = OpenPath(path);
    ASSERT_EQ(manager->LoadRecovery(doc, false), 1);
    EXPECT_EQ(doctest::ReadAll(doc), model);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->IsRestoredFromRecovery());
    EXPECT_EQ(manager->GetState(doc), 3);
    // The long overwrite came back as a deletion and an insertion, one step.
    EXPECT_EQ(doc->UndoLog()->UndoCount(), 3);
    // Two Undo calls take a count of three down to 0, so one of them takes back the deletion and
    // the insertion together.
    doc->UndoLog()->Undo();
    doc->UndoLog()->Undo();
    EXPECT_EQ(doctest::ReadAll(doc), original);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(doc->UndoLog()->UndoCount(), 0);
    // Replaying never removes the file.
    EXPECT_EQ(Files().size(), 1);
}

// Bytes the process has handed to write calls so far, as the kernel counts
// them; -1 where the count cannot be read.
static qint64 WrittenByProcess()
{
    // Linux only; where /proc is missing the caller skips its byte count.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar: "))
            return line.mid(7).trimmed().toLongLong();
    return -1;
}

// Ten thousand one-byte records are kept, then one more edit is kept; the second write must patch
// the header fields in place and append, not write the ten thousand records again.
TEST_F(RecoveryFile, ContinuingWritesOnlyTheHeaderFieldsTheNewRecordAndTheEnd)
{
    Bytes model = Seq(4096);
    RFile *doc = Open(model);
    for (int i = 0; i < 10000; ++i)
        Overwrite(doc, model, i % 4096, {uint8_t(i)});
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    const QByteArray before = orvotest::ReadBytes(OnlyFile());
    const StoredFile a = ParseRecoveryFile(before);
    ASSERT_EQ(a.records.size(), 10000u);

    Overwrite(doc, model, 5, {0xEE});
    // Sampled just before the keep, so only that keep's write calls are counted: 32 + 1 + 24 + 4 =
    // 61 bytes.
    const qint64 written = WrittenByProcess();
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    // Four 64-bit fields and the type, one record of one byte, the end mark.
    if (written >= 0)
        EXPECT_EQ(WrittenByProcess() - written, 4 * 8 + 1 + 24 + 4);
    const QByteArray after = orvotest::ReadBytes(OnlyFile());
    // The new 24-byte record (4-byte tag, three flag bytes, two 8-byte fields, one data byte)
    // starts where the old 4-byte end mark was, and a new end mark follows it: before - 4 + 24 + 4
    // = before + 24.
    ASSERT_EQ(after.size(), before.size() + 24);
    // The header ends with four 8-byte fields and the type byte, 33 bytes, so everything before
    // headerEnd - 33 must be untouched.
    const qint64 fieldsAt = a.headerEnd - 33;
    EXPECT_EQ(after.left(fieldsAt), before.left(fieldsAt));
    // The old records, from the header's end up to the old end mark, must be byte for byte as they
    // were.
    EXPECT_EQ(after.mid(a.headerEnd, before.size() - 4 - a.headerEnd),
              before.mid(a.headerEnd, before.size() - 4 - a.headerEnd));
    const StoredFile b = ParseRecoveryFile(after);
    ASSERT_EQ(b.records.size(), 10001u);
    EXPECT_EQ(b.edits, 10001);
    EXPECT_TRUE(b.ended);
}

// Three records are kept, then undone one by one: the file must shrink by exactly the undone
// record, and once no record is left the keep writes nothing and the file is gone.
TEST_F(RecoveryFile, UndoneRecordIsCutAndAnEmptiedListRemovesTheFile)
{
    Bytes model = Seq(100);
    RFile *doc = Open(model);
    Overwrite(doc, model, 1, {1, 2});
    Insert(doc, model, 5, {3, 4, 5});
    Overwrite(doc, model, 9, {6, 7, 8, 9});
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    const qint64 full = QFileInfo(OnlyFile()).size();

    doc->UndoLog()->Undo();
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    StoredFile f = Stored();
    ASSERT_EQ(f.records.size(), 2u);
    EXPECT_TRUE(f.ended);
    // The undone overwrite of four bytes took 23 fixed bytes plus its 4 data bytes; the end mark
    // moves back over them, so the file shrinks by 27.
    EXPECT_EQ(QFileInfo(OnlyFile()).size(), full - (23 + 4));

    doc->UndoLog()->Undo();
    doc->UndoLog()->Undo();
    // With every edit undone there is nothing to keep: the file is removed, the state drops to 0
    // and no cached bytes of kept changes remain.
    EXPECT_EQ(manager->KeepChangesForLater(doc), RRecoveryManager::NothingToWrite);
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_EQ(manager->GetState(doc), 0);
    EXPECT_EQ(CacheBytes(RRecoveryEntry::TypeKeep), 0);
}

// A file whose header is not this document's current one is written again
// from its start.
TEST_F(RecoveryFile, ForeignHeaderRewritesTheWholeFile)
{
    struct Case
    {
        const char *what;
        qint64 at; // offset of the patched byte
        char value;
    };
    // Offset 4 is the low byte of the little-endian version, so 0x69 turns 17000 into 17001;
    // offset 12 is the first byte of the name, after the tag, the version and the name's length.
    const Case cases[] = {{"version 17001", 4, char(0x69)}, {"another name", 12, 'Q'}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes model = Seq(50);
        RFile *doc = Open(model);
        Overwrite(doc, model, 1, {1, 2});
        Overwrite(doc, model, 3, {3});
        ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
        QFile file(OnlyFile());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The file is patched behind the manager's back, so its record of what the file holds no
        // longer matches the disk.
        file.seek(c.at);
        file.write(&c.value, 1);
        file.close();

        Overwrite(doc, model, 4, {4});
        // After a whole rewrite the header is this document's again and holds all three records.
        ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
        const StoredFile f = Stored();
        EXPECT_EQ(f.version, 17000);
        EXPECT_EQ(f.name, doc->GetNameWithUuid());
        EXPECT_EQ(f.records.size(), 3u);
        EXPECT_TRUE(f.ended);
        ASSERT_EQ(manager->RemoveRecovery(doc), 0);
        Close(doc);
    }
}

// The scan must list the valid file and the junk one, but not the file of a newer version, the
// file without the .recovery suffix or the symbolic link.
TEST_F(RecoveryFile, ScanListsOnlyTheUsersOwnFilesOfThisVersionOrOlder)
{
    Bytes model = Seq(40);
    RFile *doc = Open(model);
    Overwrite(doc, model, 1, {1});
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    const QString valid = OnlyFile();
    Close(doc);

    QByteArray newer = orvotest::ReadBytes(valid);
    const int32_t v = 17001;
    // The copy differs from the valid file only in its version, 17001, so only the version check
    // can keep it out.
    std::memcpy(newer.data() + 4, &v, 4);
    ASSERT_TRUE(orvotest::WriteBytes(folder + QStringLiteral("newer.recovery"), newer));
    ASSERT_TRUE(
        orvotest::WriteBytes(folder + QStringLiteral("junk.recovery"), "not a recovery file"));
    ASSERT_TRUE(orvotest::WriteBytes(folder + QStringLiteral("other.txt"), newer));
    // A link planted under a recovery name is never read.
    ASSERT_TRUE(QFile::link(valid, folder + QStringLiteral("planted.recovery")));

    // A new manager reads the folder from scratch when it is given it, with no entries carried
    // over from the fixture's manager.
    RRecoveryManager scan;
    scan.SetRecoveryDir(folder);
    ASSERT_EQ(scan.GetEntryCount(), 2);
    int valids = 0;
    for (int i = 0; i < scan.GetEntryCount(); ++i) {
        const RRecoveryEntry *e = scan.GetEntry(i);
        EXPECT_FALSE(e->recoveryPath.endsWith(QStringLiteral("planted.recovery")));
        if (e->headerValid) {
            ++valids;
            EXPECT_EQ(e->recoveryPath, valid);
            EXPECT_EQ(e->type, 1);
        } else {
            EXPECT_EQ(e->type, 0);
            EXPECT_TRUE(e->name.isEmpty());
        }
    }
    EXPECT_EQ(valids, 1);
}

// 120 characters of two UTF-8 bytes each plus ".bin" and the hex prefix go past 255 bytes, so the
// file name must be shortened while the header keeps the whole name.
TEST_F(RecoveryFile, LongNameIsCutToFitTheFileSystemButKeptWholeInTheHeader)
{
    const QString longName = QString(120, QChar(0xE9)) + QStringLiteral(".bin");
    Bytes model = Seq(16);
    RFile *doc = Open(model, longName);
    Overwrite(doc, model, 2, {2});
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    const QString name = QFileInfo(OnlyFile()).fileName();
    // 255 bytes is the usual name limit of Linux file systems.
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.endsWith(QStringLiteral(".recovery")));
    EXPECT_EQ(Stored().name, doc->Name());
    // Written again (renamed) under the same rule.
    Overwrite(doc, model, 3, {3});
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    EXPECT_EQ(Stored().records.size(), 2u);
}

// Replays of a file cut at every byte after its header apply exactly the
// records before the cut.
TEST_F(RecoveryFile, FileCutAnywhereAppliesTheRecordsBeforeTheCut)
{
    const Bytes original = Seq(200);
    Bytes model = original;
    RFile *doc = Open(model, QStringLiteral("cut.bin"));
    const QString docPath = doc->Name();
    std::vector<Bytes> models{model};
    Overwrite(doc, model, 3, {0xA1});
    models.push_back(model);
    Fill(doc, model, 10, 30, 0x5C);
    models.push_back(model);
    Insert(doc, model, 50, Seq(12, 100));
    models.push_back(model);
    Delete(doc, model, 5, 9);
    models.push_back(model);
    Overwrite(doc, model, 100, Seq(20, 3));
    models.push_back(model);
    Insert(doc, model, 0, {0x42});
    models.push_back(model);
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    const QString path = OnlyFile();
    const QByteArray whole = orvotest::ReadBytes(path);
    const StoredFile f = ParseRecoveryFile(whole);
    ASSERT_EQ(f.records.size(), 6u);
    Close(doc);
    // Pointing the fixture's manager elsewhere leaves the cut copies as the only files any manager
    // reads.
    manager->SetRecoveryDir(tmp.file(QStringLiteral("elsewhere")));

    const QString cutFolder = tmp.file(QStringLiteral("cut")) + QLatin1Char('/');
    for (qint64 cut = f.headerEnd; cut <= whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        QDir(cutFolder).removeRecursively();
        QDir().mkpath(cutFolder);
        // The folder is made owner-only, like the folder the manager creates.
        QFile::setPermissions(cutFolder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
        const QString cutPath = cutFolder + QFileInfo(path).fileName();
        ASSERT_TRUE(orvotest::WriteBytes(cutPath, whole.left(cut)));
        // A fresh manager for each cut scans the folder anew; Install makes it the one that the
        // document opened next reports to.
        RRecoveryManager m;
        RRecoveryService::Install(&m);
        m.SetRecoveryDir(cutFolder);
        {
            std::unique_ptr<RFile> d(NewFileObject(RFile::KindDocument, 0));
            ASSERT_EQ(d->Open(docPath, false), 0);
            // Record k is complete once the next record's offset, or for the last record the start
            // of the 4-byte end mark, lies within the cut. A cut at exactly records[2].offset
            // gives complete = 2 and models[2].
            size_t complete = 0;
            while (complete < f.records.size() &&
                   (complete + 1 < f.records.size() ? f.records[complete + 1].offset
                                                    : whole.size() - 4) <= cut)
                ++complete;
            const int rc = m.LoadRecovery(d.get(), true);
            // Only the whole file, end mark included, replays with 1; any shorter file still
            // applies its complete records and returns R_SHORT_READ.
            EXPECT_EQ(rc, cut == whole.size() ? 1 : R_SHORT_READ);
            EXPECT_EQ(doctest::ReadAll(d.get()), models[complete]);
            EXPECT_TRUE(QFile::exists(cutPath));
        }
        // The fixture's manager is put back before m is destroyed at the end of the iteration; the
        // document was already closed at the end of the inner block.
        RRecoveryService::Install(manager.get());
    }
}

// Each case is a file built by hand: one good one-byte record at address 4, then one damaged
// record; the replay must stop with R_SHORT_READ, keep the good record applied and leave the file
// in place.
TEST_F(RecoveryFile, DamagedValuesStopTheReplayBeforeAnythingIsAllocated)
{
    const Bytes original = Seq(100);
    RFile *probe = Open(original, QStringLiteral("damaged.bin"));
    const QString docPath = probe->Name();
    const qint64 modified = probe->GetModifiedTimeMs();
    Close(probe);
    struct Case
    {
        const char *what;
        uint8_t kind, fill;
        qint64 address, length;
    };
    // The document has 100 bytes: address 100 with a fill of 1 starts at its end, and deleting 11
    // bytes from 90 reaches 101.
    const Case cases[] = {
        {"length beyond the file", 3, 0, 0, qint64(1) << 40},
        {"length beyond the file, insert", 2, 0, 0, qint64(1) << 40},
        {"address past the end", 3, 1, 100, 1},
        {"delete past the end", 1, 0, 90, 11},
        {"negative length", 1, 0, 0, -5},
        {"unknown kind", 0, 1, 0, 1},
        {"bad fill flag", 3, 7, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray b("%1RC");
        auto put = [&](const void *p, int n) { b.append(static_cast<const char *>(p), n); };
        // The name is stored as its count of UTF-16 units followed by those units.
        const int32_t version = 17000, count = int32_t(docPath.size());
        put(&version, 4);
        put(&count, 4);
        put(docPath.utf16(), count * 2);
        // The header carries the document's real modification time and its size of 100, so only
        // the damaged record can stop the replay.
        const qint64 disk = 100, written = 1, edits = 2;
        put(&modified, 8);
        put(&disk, 8);
        put(&written, 8);
        put(&edits, 8);
        b.append(char(1));
        // A good record first: it stays applied.
        const qint64 one = 1, at = 4;
        b.append("%REC");
        b.append(char(3)).append(char(0)).append(char(0));
        put(&at, 8);
        put(&one, 8);
        b.append(char(0x77));
        b.append("%REC");
        // Kind, a step byte and the fill flag, then the 8-byte address and length; 16 spare bytes
        // follow so that too few bytes is not what stops the replay.
        b.append(char(c.kind)).append(char(1)).append(char(c.fill));
        put(&c.address, 8);
        put(&c.length, 8);
        b.append(QByteArray(16, 'x'));
        b.append("%EOF");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        ASSERT_TRUE(orvotest::WriteBytes(folder + QStringLiteral("x.recovery"), b));
        RRecoveryManager m;
        RRecoveryService::Install(&m);
        m.SetRecoveryDir(folder);
        {
            std::unique_ptr<RFile> d(NewFileObject(RFile::KindDocument, 0));
            ASSERT_EQ(d->Open(docPath, false), 0);
            EXPECT_EQ(m.LoadRecovery(d.get(), false), R_SHORT_READ);
            Bytes expect = original;
            expect[4] = 0x77;
            EXPECT_EQ(doctest::ReadAll(d.get()), expect);
            EXPECT_TRUE(QFile::exists(folder + QStringLiteral("x.recovery")));
        }
        RRecoveryService::Install(manager.get());
    }
}

// A document opened read-only refuses the first replayed edit: the replay returns R_READ_ONLY,
// nothing is changed, the file stays and a message box names the document.
TEST_F(RecoveryFile, RefusedEditStopsTheReplayAndKeepsTheFile)
{
    Bytes model = Seq(80);
    RFile *doc = Open(model, QStringLiteral("ro.bin"));
    const QString path = doc->Name();
    Overwrite(doc, model, 1, {1});
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    Close(doc);
    orvotest::Recorder()->ClearRecord();
    // The recorder was cleared first, so any box it now holds comes from this replay.
    doc = OpenPath(path, true);
    EXPECT_EQ(manager->LoadRecovery(doc, false), R_READ_ONLY);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Files().size(), 1);
    ASSERT_FALSE(orvotest::Recorder()->Boxes().isEmpty());
    EXPECT_TRUE(orvotest::Recorder()->Boxes().last().Text.contains(QStringLiteral("ro.bin")));
}

// A replace-all of 1000 four-byte runs, 60 bytes apart from offset 10, is one undo step but
// becomes 1000 records; after one more edit it must replay and undo as the same two steps.
TEST_F(RecoveryFile, ReplaceAllRunsBecomeOneRecordEachAndUndoInOneStep)
{
    const Bytes original = doctest::RandomBytes(64 * 1024, 9);
    Bytes model = original;
    RFile *doc = Open(model, QStringLiteral("runs.bin"));
    const QString path = doc->Name();
    std::vector<Rint64> positions;
    for (Rint64 p = 10; positions.size() < 1000; p += 60)
        positions.push_back(p);
    const Bytes with = {0xDE, 0xAD, 0xBE, 0xEF};
    // OverwriteRuns returns the number of runs written, one for each position.
    ASSERT_EQ(doc->OverwriteRuns(positions, 4, with.data(), 0, RFile::UndoSingle), 1000);
    for (Rint64 p : positions)
        std::copy(with.begin(), with.end(), model.begin() + p);
    Overwrite(doc, model, 0, {0x01});
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    const StoredFile f = Stored();
    ASSERT_EQ(f.records.size(), 1001u);
    // The first 999 runs carry step byte 255; the last run carries 0, and the overwrite at 0 makes
    // record 1001.
    for (size_t i = 0; i < 999; ++i)
        ASSERT_EQ(f.records[i].state, 255) << i;
    EXPECT_EQ(f.records[999].state, 0);
    EXPECT_EQ(f.records[999].address, positions.back());
    EXPECT_EQ(f.records[999].data, ToByteArray(with));
    // After a keep there is nothing left to write for this entry.
    EXPECT_EQ(manager->EstimateWrite(doc->RecoveryRecord()
                                         ? static_cast<RRecoveryEntry *>(doc->RecoveryRecord())
                                         : nullptr),
              0);
    Close(doc);

    doc = OpenPath(path);
    ASSERT_EQ(manager->LoadRecovery(doc, false), 1);
    EXPECT_EQ(doctest::ReadAll(doc), model);
    doc->UndoLog()->Undo();
    doc->UndoLog()->Undo();
    EXPECT_EQ(doctest::ReadAll(doc), original);
    EXPECT_EQ(doc->UndoLog()->UndoCount(), 0);
    // The replayed records carry their places: the next write only adds.
    doc->UndoLog()->Redo();
    doc->UndoLog()->Redo();
    EXPECT_EQ(doctest::ReadAll(doc), model);
}

// A document of fixed size takes long overwrites in place.
class FixedSizeDoc : public RFileUnix
{
public:
    FixedSizeDoc() : RFileUnix(RFile::KindDocument) {}
    // Called after Open; the assertion that follows checks that the size can no longer change.
    void MakeFixed() { SetDeviceType(DeviceLogicalDrive); }
};

// Elsewhere a long overwrite comes back as a deletion and an insertion; a document whose size
// cannot change must take it as one overwrite in place, undone in a single step.
TEST_F(RecoveryFile, FixedSizeDocumentReplaysLongOverwritesInPlace)
{
    const Bytes original = doctest::RandomBytes(100000, 2);
    Bytes model = original;
    RFile *doc = Open(model, QStringLiteral("fixed.bin"));
    const QString path = doc->Name();
    Overwrite(doc, model, 1000, doctest::RandomBytes(40000, 3));
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    Close(doc);

    auto fixed = std::make_unique<FixedSizeDoc>();
    ASSERT_EQ(fixed->Open(path, false), 0);
    fixed->MakeFixed();
    ASSERT_FALSE(fixed->CanModifySize(true, -1));
    ASSERT_EQ(manager->LoadRecovery(fixed.get(), false), 1);
    EXPECT_EQ(doctest::ReadAll(fixed.get()), model);
    fixed->UndoLog()->Undo();
    EXPECT_EQ(doctest::ReadAll(fixed.get()), original);
}

// A file-size limit makes one auto-recovery write fail part way: the call must report a short
// write, cut the file back to the last good record, leave the document alone and let the next
// write succeed.
TEST_F(RecoveryFile, FullDriveGivesShortWriteAndTheFileEndsAtTheFailedRecord)
{
    Bytes model = Seq(300000);
    RFile *doc = Open(model);
    Overwrite(doc, model, 1, {1});
    Overwrite(doc, model, 2, {2, 3});
    // Creates the entry so that WriteAutoRecovery has a file to write to.
    manager->GetEntryForFile(doc, true);
    ASSERT_EQ(manager->WriteAutoRecovery(doc), 0);
    EXPECT_EQ(manager->GetState(doc), 2);
    const QString path = OnlyFile();
    // The good records end where the 4-byte end mark begins.
    const qint64 good = QFileInfo(path).size() - 4;

    Overwrite(doc, model, 1000, doctest::RandomBytes(200000, 4));
    const Bytes edited = model;
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored so that passing the limit makes the write call fail instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 5000 bytes past the good records leaves room for the header and small records but not for
    // the 200000-byte overwrite.
    small.rlim_cur = rlim_t(good + 5000);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int rc = manager->WriteAutoRecovery(doc);
    // The limit and the handler are restored at once, before any assertion can return early.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(rc, R_SHORT_WRITE);
    EXPECT_EQ(manager->GetState(doc), 4);
    EXPECT_EQ(
        manager->GetStatusText(doc),
        QStringLiteral("Auto-Recovery: Error\nCould not write recovery file. Drive may be full."));
    // The file ends where the failed record began, with no end mark.
    EXPECT_EQ(QFileInfo(OnlyFile()).size(), good);
    EXPECT_EQ(doctest::ReadAll(doc), edited);

    // With the limit lifted the next write succeeds and holds all three records.
    ASSERT_EQ(manager->WriteAutoRecovery(doc), 0);
    const StoredFile f = Stored();
    EXPECT_EQ(f.records.size(), 3u);
    EXPECT_TRUE(f.ended);
    EXPECT_EQ(manager->GetState(doc), 2);
}

// A write that is killed leaves a short file, never new records followed by
// stale bytes of the file's earlier contents.
TEST_F(RecoveryFile, KilledWriteLeavesNoStaleBytesAfterTheNewRecords)
{
    Bytes model = Seq(1000);
    RFile *doc = Open(model, QStringLiteral("killed.bin"));
    const QString path = doc->Name();
    Overwrite(doc, model, 1, {1, 1});
    Overwrite(doc, model, 2, Seq(300, 1));
    Overwrite(doc, model, 3, Seq(300, 2));
    ASSERT_EQ(manager->KeepChangesForLater(doc), 0);
    doc->UndoLog()->Undo();
    doc->UndoLog()->Undo();
    Overwrite(doc, model, 700, {7});
    model[700] = 7;

    int records = 0;
    // The hook's first call returns false, which stops the write with R_CANCELLED.
    manager->SetRecordHook([&]() { return ++records < 1; });
    EXPECT_EQ(manager->KeepChangesForLater(doc), R_CANCELLED);
    manager->SetRecordHook(nullptr);
    const QByteArray b = orvotest::ReadBytes(OnlyFile());
    const StoredFile f = ParseRecoveryFile(b);
    ASSERT_EQ(f.records.size(), 2u);
    EXPECT_FALSE(f.ended);
    // The new one-byte record is whole (24 bytes) with nothing after it: no end mark and no bytes
    // left from the 300-byte records it replaced.
    EXPECT_EQ(b.size(), f.records[1].offset + 24);

    // What a crash left replays up to its end, with a warning.
    Close(doc);
    doc = OpenPath(path);
    EXPECT_EQ(manager->LoadRecovery(doc, true), R_SHORT_READ);
    // The replay brings back the first kept record, {1, 1} at 1, and the new byte at 700.
    Bytes expect = Seq(1000);
    expect[1] = 1;
    expect[2] = 1;
    expect[700] = 7;
    EXPECT_EQ(doctest::ReadAll(doc), expect);
}

} // namespace

namespace {

// A setting under a temporary Recovery folder moves to the standard folder, and the files are
// copied there; a folder the user chose is left as set.
TEST(RecoveryFolder, TemporaryFolderSettingMovesToTheStandardFolderWithItsFiles)
{
    orvotest::TempDir tmp;
    const QString old = tmp.file(QStringLiteral("tmp/Recovery/"));
    QDir().mkpath(old);
    ASSERT_TRUE(orvotest::WriteBytes(old + QStringLiteral("a.recovery"), "abc"));
    QString setting = old;
    // UpgradeRecoveryDir returns true when it changed the setting, and rewrites the string it was
    // given.
    ASSERT_TRUE(UpgradeRecoveryDir(setting));
    const QString standard = GetRecoveryDir(true, false);
    EXPECT_EQ(setting, standard);
    EXPECT_EQ(orvotest::ReadBytes(standard + QStringLiteral("a.recovery")), QByteArray("abc"));
    // The old copy stays in place.
    EXPECT_TRUE(QFile::exists(old + QStringLiteral("a.recovery")));
    // The test writes into the real standard folder, so it removes its file again.
    QFile::remove(standard + QStringLiteral("a.recovery"));

    QString chosen = QStringLiteral("/srv/orvo/Recovery/");
    const QString kept = chosen;
    // For a folder outside the temporary one it returns false and leaves the string as it was.
    EXPECT_FALSE(UpgradeRecoveryDir(chosen));
    EXPECT_EQ(chosen, kept);
}

} // namespace
