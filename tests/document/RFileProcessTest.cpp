// A running process's memory as a document: read through the document,
// written only on save, size fixed, and a process that ends while open.
#include "DocTestUtil.h"
#include "HeadlessRecorder.h"
#include "MemChild.h"

#include "document/RFileProcess.h"
#include "document/RProcess.h"
#include "document/RUndoLog.h"

using namespace doctest;

namespace {

// The child's buffer opened as a document, every readable heap included.
std::unique_ptr<RFileProcess> OpenChild(const MemChild &child, RProcess **process = nullptr)
{
    auto *p = new RProcess(MemChild::Name(), child.pid);
    p->Load();
    EXPECT_TRUE(p->AccessError().isEmpty()) << p->AccessError().toStdString();
    EXPECT_EQ(p->SelectAccess(1), 0);
    std::unique_ptr<RFileProcess> doc(
        static_cast<RFileProcess *>(NewFileObject(RFile::KindDocument, RFile::DeviceProcess)));
    doc->SetProcess(p);
    EXPECT_EQ(doc->Open(QStringLiteral("Process: orvo_memchild (%1)").arg(child.pid), false), 0);
    if (process)
        *process = p;
    return doc;
}

} // namespace

TEST(RFileProcess, TheBufferReadsThroughTheDocument)
{
    SwapGuard swap;
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    RProcess *p = nullptr;
    auto doc = OpenChild(child, &p);
    EXPECT_EQ(doc->Process(), p);
    EXPECT_EQ(doc->DeviceType(), RFile::DeviceProcess);
    EXPECT_EQ(doc->Size(), p->ReadableSize());

    // The heap that holds the buffer: readable, writeable, private.
    const Rint64 local = p->HeapToLocalAddress(Rint64(child.address));
    ASSERT_GE(local, 0);
    const RProcessHeap &heap = p->GetHeap(p->FindHeapByLocalAddress(local));
    EXPECT_EQ(heap.flags, HeapRead | HeapWrite | HeapCommitted | HeapPrivate);
    EXPECT_EQ(RProcess::GetHeapAccessText(heap), QStringLiteral("Read/Write"));
    EXPECT_EQ(RProcess::GetHeapTypeText(heap), QStringLiteral("Private"));

    QByteArray marker(child.marker.size(), '\0');
    ASSERT_EQ(doc->ReadBytes(local + 0x100, marker.size(), marker.data()), marker.size());
    EXPECT_EQ(marker, child.marker);
    // The whole buffer, across the document's pieces.
    std::vector<uint8_t> all(size_t(child.size));
    ASSERT_EQ(doc->ReadBytes(local, child.size, all.data(), true), child.size);
    for (quint64 i : {quint64(0), quint64(0x99), quint64(child.size - 1)})
        EXPECT_EQ(all[size_t(i)], MemChild::Pattern(i)) << i;

    // The size is the process's: nothing is inserted or deleted.
    uint8_t x = 1;
    EXPECT_FALSE(doc->CanInsertBytes(0));
    EXPECT_LT(doc->InsertBytes(local, 1, &x, -1, RFile::UndoSingle), 1);
    EXPECT_LT(doc->DeleteBytes(local, 1, RFile::UndoSingle), 1);
    EXPECT_EQ(doc->Size(), p->ReadableSize());
}

TEST(RFileProcess, AnEditReachesTheProcessOnlyOnSaveAndUndoes)
{
    SwapGuard swap;
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    RProcess *p = nullptr;
    auto doc = OpenChild(child, &p);
    doc->EnsureUndoLog();
    const quint64 at = 0x4321;
    const Rint64 local = p->HeapToLocalAddress(Rint64(child.address + at));
    ASSERT_GE(local, 0);
    const uint8_t x = 0x5A;
    ASSERT_EQ(doc->OverwriteBytes(local, 1, &x, -1, RFile::UndoSingle), 1);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(child.Peek(at), MemChild::Pattern(at)); // not yet
    ASSERT_EQ(doc->SaveInPlace(QString(), nullptr), 0);
    EXPECT_EQ(child.Peek(at), 0x5A);
    EXPECT_EQ(child.Peek(at + 1), MemChild::Pattern(at + 1));

    doc->UndoLog()->Undo();
    uint8_t back = 0;
    ASSERT_EQ(doc->ReadBytes(local, 1, &back), 1);
    EXPECT_EQ(back, MemChild::Pattern(at));
    ASSERT_EQ(doc->SaveInPlace(QString(), nullptr), 0);
    EXPECT_EQ(child.Peek(at), MemChild::Pattern(at));
}

TEST(RFileProcess, AProcessThatEndsWhileOpenSaysSoOnceAndShowsNoZeros)
{
    SwapGuard swap;
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    RProcess *p = nullptr;
    auto doc = OpenChild(child, &p);
    const Rint64 local = p->HeapToLocalAddress(Rint64(child.address));
    orvotest::Recorder()->ClearRecord();
    child.End();
    EXPECT_FALSE(doc->IsOpen());
    std::vector<uint8_t> bytes(4096, 0xEE);
    // Nothing was read: the call fails instead of handing out zeros.
    EXPECT_EQ(doc->ReadBytes(local + 8192, 4096, bytes.data()), 0);
    EXPECT_EQ(doc->ReadBytes(local + 16384, 4096, bytes.data(), true), 0);
    const QString expected = QStringLiteral("Error: Could not read data from process orvo_memchild (") +
                             QString::number(child.pid) +
                             QStringLiteral(").\nThe process has ended.");
    const QList<RRecordedBox> boxes = orvotest::Recorder()->Boxes();
    ASSERT_EQ(boxes.size(), 1); // once, however many reads fail
    EXPECT_EQ(boxes[0].Text, expected);
    // An edit that needs bytes it cannot read is refused.
    const uint8_t x = 1;
    ASSERT_EQ(doc->OverwriteBytes(0, 1, &x, -1, RFile::UndoSingle), -1);
}

TEST(RFileProcess, PagesThatGoAwayAreMarkedAndTheirNeighboursStillRead)
{
    SwapGuard swap;
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    RProcess *p = nullptr;
    auto doc = OpenChild(child, &p);
    const Rint64 local = p->HeapToLocalAddress(Rint64(child.address));
    orvotest::Recorder()->ClearRecord();
    // Two pages in the middle of a document piece go away after the open.
    const quint64 gone = 0x41000, goneSize = 0x2000;
    ASSERT_TRUE(child.Unmap(gone, goneSize));
    const Rint64 from = local + Rint64(gone) - 0x1000, length = Rint64(goneSize) + 0x2000;
    struct Case
    {
        const char *name;
        bool resident;
    };
    for (const Case &c : {Case{"through the source", false}, Case{"made resident", true}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(size_t(length), 0xEE);
        // The read fails as a whole, yet fills the pages it could read.
        EXPECT_EQ(doc->ReadBytes(from, length, bytes.data(), c.resident), 0);
        std::vector<uint8_t> mask(size_t(length), 0xEE);
        ASSERT_TRUE(doc->MarkUnreadable(from, length, mask.data()));
        for (Rint64 i = 0; i < length; ++i) {
            const quint64 offset = gone - 0x1000 + quint64(i);
            const bool lost = offset >= gone && offset < gone + goneSize;
            ASSERT_EQ(mask[size_t(i)], lost ? 1 : 0) << i;
            ASSERT_EQ(bytes[size_t(i)], lost ? 0 : MemChild::Pattern(offset)) << i;
        }
    }
    EXPECT_FALSE(doc->MarkUnreadable(local, 0x1000, nullptr));
    EXPECT_EQ(orvotest::Recorder()->Boxes().size(), 1); // one box, however many reads fail
    // The pages come back (fresh, so zero): read whole, they are marked no
    // longer, and their zeros are real.
    ASSERT_TRUE(child.Map(gone, goneSize));
    std::vector<uint8_t> bytes(size_t(length), 0xEE);
    ASSERT_EQ(doc->ReadBytes(from, length, bytes.data()), length);
    EXPECT_FALSE(doc->MarkUnreadable(from, length, nullptr));
    EXPECT_EQ(bytes[0x1000], 0);
    EXPECT_EQ(bytes[0], MemChild::Pattern(gone - 0x1000));
}

// A process that set aside a terabyte as a sanitizer does for its shadow:
// the document holds what it uses, and the marker is where it was, not a
// terabyte of made-up zeros further on.
TEST(RFileProcess, AddressSpaceSetAsideTakesNoRoomInTheDocument)
{
    SwapGuard swap;
    const Rint64 reserve = Rint64(1) << 40;
    MemChild child({QStringLiteral("--reserve"), QString::number(reserve)});
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    RProcess *p = nullptr;
    auto doc = OpenChild(child, &p);
    ASSERT_LT(doc->Size(), reserve);
    const Rint64 local = p->HeapToLocalAddress(Rint64(child.address) + 0x100);
    ASSERT_GE(local, 0);
    QByteArray bytes(child.marker.size(), '\0');
    ASSERT_EQ(doc->ReadBytes(local, bytes.size(), bytes.data()), bytes.size());
    EXPECT_EQ(bytes, child.marker);
}

TEST(RFileProcess, WithoutAReadableProcessNothingOpens)
{
    RFileProcess bare(RFile::KindDocument);
    EXPECT_NE(bare.Open(QStringLiteral("Process: x (1)"), false), 0);
    auto *p = new RProcess(QStringLiteral("x"), 1);
    p->SetContents({{0x1000, 0x1000, HeapGuarded | HeapCommitted}}, {});
    bare.SetProcess(p);
    EXPECT_NE(bare.Open(QStringLiteral("Process: x (1)"), false), 0);
}

// A byte of a read-only region is edited like any other, but the save that
// would write it into the process fails and says so by its result.
TEST(RFileProcess, ASaveIntoAReadOnlyRegionFails)
{
    SwapGuard swap;
    MemChild child;
    ASSERT_TRUE(child.Ok()) << child.Error().toStdString();
    RProcess *p = nullptr;
    auto doc = OpenChild(child, &p);
    Rint64 local = -1;
    for (int i = 0; i < p->GetHeapCount() && local < 0; ++i)
        if (p->GetHeap(i).flags == (HeapRead | HeapCommitted | HeapMapped))
            local = p->GetHeap(i).localStart;
    ASSERT_GE(local, 0);
    uint8_t old = 0;
    ASSERT_EQ(doc->ReadBytes(local, 1, &old), 1);
    const uint8_t x = uint8_t(old ^ 0xFF);
    ASSERT_EQ(doc->OverwriteBytes(local, 1, &x, -1, RFile::UndoSingle), 1);
    EXPECT_EQ(doc->SaveInPlace(QString(), nullptr), R_SHORT_WRITE);
    EXPECT_TRUE(doc->IsModified());
}
