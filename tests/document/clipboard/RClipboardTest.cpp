// User clipboards keep block references: a copy of a large document costs
// blocks, not bytes, and pastes back equal; the import path of pasted text.
#include "../DocTestUtil.h"
#include "HeadlessRecorder.h"

#include "base/text/RCharSetIds.h"
#include "base/threads/RMessages.h"
#include "config/RConfig.h"
#include "document/RClipboardGeneric.h"
#include "document/RDocumentServices.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes a few distinct bytes into a sparse file of the given size.
void MakeSparseFile(const QString &path, Rint64 size, const std::vector<Rint64> &marks)
{
    // O_TRUNC empties any earlier file, so ftruncate then sets the exact size; the bytes between
    // the marks read as zero, which POSIX lets the file system keep as holes, so a gigabyte costs
    // little disk.
    int fd = open(QFile::encodeName(path).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, size), 0);
    for (size_t i = 0; i < marks.size(); ++i) {
        // Mark i gets its own non-zero byte, so a paste that lost or shifted data would not
        // compare equal to the source.
        const uint8_t b = uint8_t(0x41 + i);
        ASSERT_EQ(pwrite(fd, &b, 1, marks[i]), 1);
    }
    close(fd);
}

// Byte-for-byte comparison of two files; a size mismatch or a short read on either side counts as
// unequal.
bool SameBytes(RFile *a, RFile *b)
{
    if (a->Size() != b->Size())
        return false;
    // 32 << 20 is 33554432 bytes; a 1 GiB file takes 32 full chunks, and both buffers live only
    // for this call.
    const Rint64 chunk = Rint64(32) << 20;
    std::vector<uint8_t> x(static_cast<size_t>(chunk)), y(static_cast<size_t>(chunk));
    for (Rint64 p = 0; p < a->Size(); p += chunk) {
        // Clamps the last chunk: a 40 MiB file reads 32 MiB and then 8 MiB.
        const Rint64 n = std::min(chunk, a->Size() - p);
        if (a->ReadBytes(p, n, x.data()) != n || b->ReadBytes(p, n, y.data()) != n)
            return false;
        if (std::memcmp(x.data(), y.data(), size_t(n)) != 0)
            return false;
    }
    return true;
}

// Answers imports with a fixed result and keeps the file it was given.
class FixedImport : public RImportExportService
{
public:
    int result = 0;
    QString seenFile;
    QByteArray seenBytes;
    // Keeps the temporary file's name and bytes before anything else, so the test can check what
    // was handed in and that the file is gone afterwards; a non-negative result inserts "abc" as
    // the imported content.
    int ImportFile(int, const QString &fileName, RFile *target) override
    {
        seenFile = fileName;
        QFile f(fileName);
        if (f.open(QIODevice::ReadOnly))
            seenBytes = f.readAll();
        // A negative result leaves the target empty, matching the cases where no document is
        // expected back.
        if (result >= 0)
            target->InsertBytes(0, 3, "abc", 0, RFile::UndoNone);
        return result;
    }
    // Clipboard export is refused with -1 here; only the import path is tested.
    int ExportRangeForClipboard(RDocumentView *, RFile *, int64_t, int64_t, int, RFile *) override
    {
        return -1;
    }
};

// Builds the global settings for one scope and deletes gConfig when that scope ends.
struct SettingsGuard
{
    SettingsGuard() { CreateSettings(); }
    ~SettingsGuard() { delete gConfig; }
};

} // namespace

TEST(Clipboards, GigabyteCopyIntoUserClipboardCostsBlocksAndPastesBackEqual)
{
    orvotest::TempDir dir;
    const QString path = dir.file(QStringLiteral("big.bin"));
    // 1 << 30 is 1073741824 bytes; the marks sit at 0, 4095, 357913941, 536870919 and the last
    // byte, so both ends and interior block edges are covered.
    const Rint64 size = Rint64(1) << 30;
    MakeSparseFile(path, size, {0, 4095, size / 3, size / 2 + 7, size - 1});
    auto doc = doctest::OpenDoc(path);
    ASSERT_EQ(doc->Size(), size);

    RClipboardGeneric clip;
    clip.SetCurrentSlot(3);
    RFile *slot = clip.GetCurrentFile();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->Kind(), RFile::KindClipboard);
    // Copying into a clipboard slot should only add block references, so the swap file's bytes in
    // memory must be the same afterwards.
    const Rint64 memoryBefore = RSwapFile::Get()->BytesInMemory();
    ASSERT_EQ(doc->CopyRangeTo(0, size, slot), size);
    // With no page and ANSI, the slot's file itself becomes the clipboard content; 0 is success.
    EXPECT_EQ(clip.SetData(-1, nullptr, CHARSET_ANSI, 0, 0, 0, -1), 0);
    // A reference to the file, not a copy of its bytes.
    EXPECT_EQ(slot->Size(), size);
    // The slot shares the document's blocks, so it can never need more of them than the document.
    EXPECT_LE(doctest::BlockCount(slot), doctest::BlockCount(doc.get()));
    EXPECT_EQ(RSwapFile::Get()->BytesInMemory(), memoryBefore);

    // Sentinels: data starts non-null and the ints at -5, so the checks below prove GetData wrote
    // every output; data comes back null because the content is a file, not a buffer.
    uint8_t *data = reinterpret_cast<uint8_t *>(1);
    RFile *got = nullptr;
    Rint64 gotSize = 0;
    int cs = -5, order = -5;
    double column = -1;
    QString type;
    ASSERT_EQ(clip.GetData(&data, &got, &gotSize, &cs, &order, &column, &type), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(got, slot);
    EXPECT_EQ(gotSize, size);
    EXPECT_EQ(cs, CHARSET_ANSI);
    EXPECT_EQ(type, RClipboardGeneric::BinaryMimeType());

    // The paste goes from the slot into a fresh temporary file and is compared over all 1 GiB with
    // the source.
    std::unique_ptr<RFile> pasted(NewFileObject(RFile::KindTemporary, 0));
    ASSERT_EQ(got->CopyRangeTo(0, gotSize, pasted.get()), size);
    EXPECT_TRUE(SameBytes(pasted.get(), doc.get()));

    // The user clipboard is untouched by the other slots and cleared on demand.
    clip.SetCurrentSlot(4);
    // Slot 4 never received data, so GetData reports -1 there.
    EXPECT_EQ(clip.GetData(&data, &got, &gotSize, &cs, &order, &column, &type), -1);
    clip.ClearAll();
    EXPECT_EQ(clip.SlotFile(3), nullptr);
    // After ClearAll the slot's document id no longer resolves to a file, so its block references
    // are gone.
    EXPECT_EQ(RFile::FromId(clip.Slot(3).documentId), nullptr);
}

TEST(Clipboards, ForgetPageAndCurrentSlot)
{
    // The page has no document and an empty selection; only its address is checked.
    struct Page : RClipboardPage
    {
        RFile *GetClipboardDocument() override { return nullptr; }
        Rint64 GetSelectionStart() override { return 0; }
        Rint64 GetSelectionSize() override { return 0; }
    } page;
    RClipboardGeneric clip;
    clip.SetCurrentSlot(2);
    // Byte order 1 and column 2.5 go into slot 2 along with the page pointer.
    clip.SetData(-1, &page, CHARSET_ANSI, 1, 1, 2.5, -1);
    EXPECT_EQ(clip.Slot(2).source, &page);
    EXPECT_EQ(clip.Slot(2).byteOrder, 1);
    EXPECT_DOUBLE_EQ(clip.Slot(2).column, 2.5);
    // ForgetPage clears any slot pointing at that page, so no slot keeps the address of a page
    // that is gone.
    clip.ForgetPage(&page);
    EXPECT_EQ(clip.Slot(2).source, nullptr);
    clip.SetCurrentSlot(11); // out of range: kept
    EXPECT_EQ(clip.CurrentSlot(), 2);
    // Without a GUI application there is no system clipboard to own.
    EXPECT_EQ(clip.OwnsClipboard(0), 0);
    EXPECT_TRUE(clip.GetFormats().isEmpty());
}

TEST(Clipboards, ImportResultsAndTheTemporaryFile)
{
    // Settings exist for the whole test and are deleted when it returns.
    SettingsGuard settings;
    FixedImport import;
    // The fake is installed for the whole test and removed at the end, so no global pointer
    // outlives this stack object.
    RImportExportService::Install(&import);
    struct Case
    {
        int result;
        const char *message; // warning text, or null for the "Imported" status
        bool document;
    };
    const Case cases[] = {
        {0, nullptr, true},
        {12, "Invalid text bytes detected on line 12 of clipboard data.", true},
        {10000007, "Invalid checksum detected on line 7 of clipboard data.", true},
        {20000003,
         "Line length was not divisible for 4 on line 3 of clipboard data. Data may be imported "
         "incorrectly.",
         true},
        {-1, "Clipboard temporary file could not be opened. Error on clipboard operation.", false},
        {-2, "Clipboard did not contain any valid data to import.", false},
        {-3, "Unknown data format for clipboard data.", false},
    };
    const QByteArray text("41 42 43\n");
    for (const Case &c : cases) {
        import.result = c.result;
        orvotest::Recorder()->ClearRecord();
        // The text goes to a temporary file that the service imports; each case checks the
        // document, the bytes the service saw, and that the file was removed.
        std::unique_ptr<RFile> doc(ImportClipboardText(
            nullptr, reinterpret_cast<const uint8_t *>(text.constData()), text.size(), 0));
        EXPECT_EQ(doc != nullptr, c.document) << c.result;
        EXPECT_EQ(import.seenBytes, text);
        // Removed after use.
        EXPECT_FALSE(QFileInfo::exists(import.seenFile)) << qPrintable(import.seenFile);
        if (c.message) {
            EXPECT_EQ(orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning),
                      QStringList{QString::fromLatin1(c.message)});
        } else {
            // Success gives exactly one Message status, beginning with "Imported: ".
            ASSERT_EQ(orvotest::Recorder()->StatusTexts(RRecordedStatus::Message).size(), 1);
            EXPECT_TRUE(orvotest::Recorder()
                            ->StatusTexts(RRecordedStatus::Message)
                            .first()
                            .startsWith(QLatin1String("Imported: ")));
        }
    }

    // The bytes may come from a document too, and pass through the decoder.
    orvotest::TempDir dir;
    doctest::WriteFile(dir.file(QStringLiteral("t.txt")), {'4', '1', ' ', '4', '2'});
    auto src = doctest::OpenDoc(dir.file(QStringLiteral("t.txt")));
    import.result = 0;
    Rint64 n = 0;
    // With a source document and no raw bytes, the document's "41 42" is passed to the import
    // service and its "abc" comes back, n set to 3.
    std::unique_ptr<uint8_t[]> bytes(
        PrepareClipboardBytes(nullptr, -1, src.get(), nullptr, 0, 0, &n, -1, 0, -1, 0, nullptr));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(bytes.get()), int(n)), QByteArray("abc"));
    EXPECT_EQ(import.seenBytes, QByteArray("41 42"));
    // Removing the service before the stack object dies.
    RImportExportService::Install(nullptr);
}

TEST(Clipboards, PrepareBytesRefusesExportsOfBareBytes)
{
    orvotest::Recorder()->ClearRecord();
    const uint8_t raw[] = {1, 2, 3};
    Rint64 n = -1;
    // Operation 5 on bare bytes, with no document, is refused with a warning and a null result.
    EXPECT_EQ(PrepareClipboardBytes(nullptr, 5, nullptr, raw, 3, -1, &n, -1, 0, -1, 0, nullptr),
              nullptr);
    EXPECT_EQ(
        orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning),
        QStringList{QStringLiteral("Unsupported operation on clipboard data. Operation failed.")});
    // Operation -1 only copies the bytes; n becomes 3 and the last byte is kept.
    std::unique_ptr<uint8_t[]> same(
        PrepareClipboardBytes(nullptr, -1, nullptr, raw, 3, -1, &n, -1, 0, -1, 0, nullptr));
    ASSERT_TRUE(same);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(same[2], 3);
    // Zero bytes give no buffer at all.
    EXPECT_EQ(PrepareClipboardBytes(nullptr, -1, nullptr, raw, 0, -1, &n, -1, 0, -1, 0, nullptr),
              nullptr);
}

TEST(Clipboards, ClosingAllFilesKeepsTheClipboardsIntact)
{
    orvotest::TempDir dir;
    const auto bytes = doctest::RandomBytes(300000, 7);
    doctest::WriteFile(dir.file(QStringLiteral("src.bin")), bytes);
    auto doc = doctest::OpenDoc(dir.file(QStringLiteral("src.bin")));
    RClipboardGeneric clip;
    clip.SetCurrentSlot(1);
    RFile *slot = clip.GetCurrentFile();
    // Bytes 1000 to 200999 of the source go into slot 1 as block references.
    ASSERT_EQ(doc->CopyRangeTo(1000, 200000, slot), 200000);
    clip.SetData(-1, nullptr, CHARSET_ANSI, 0, 0, 0, -1);
    // Because the slot shares its blocks, the source reports bytes referenced from elsewhere.
    ASSERT_GT(doc->GetReferencedBytes(), 0);

    orvotest::Recorder()->ClearRecord();
    // Detaching gives the clipboards their own copies, so the source holds no shared bytes and is
    // not left closing.
    EXPECT_EQ(DetachClipboardData(), 0);
    EXPECT_EQ(orvotest::Recorder()->StatusTexts(RRecordedStatus::Message),
              QStringList{QStringLiteral("Closing files...")});
    EXPECT_FALSE(doc->IsClosing());
    EXPECT_EQ(doc->GetReferencedBytes(), 0);
    doc.reset();
    // Even the file itself may go now.
    QFile::remove(dir.file(QStringLiteral("src.bin")));
    const auto kept = doctest::ReadAll(slot);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), bytes.begin() + 1000));
    EXPECT_EQ(kept.size(), 200000u);
}
