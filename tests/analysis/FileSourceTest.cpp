// The engines over real documents.
#include "TestUtil.h"
#include "analysis/RChecksum.h"
#include "analysis/RCompare.h"
#include "analysis/RFileByteSource.h"
#include "analysis/RHistogram.h"
#include "document/RFile.h"
#include "document/RSwapFile.h"

#include <QFile>
#include <gtest/gtest.h>

#include <memory>

// Writes the nine bytes "123456789" to a real file, reads them back through a document and its
// byte source, and expects CBF43926, the usual CRC-32 check value for that input, over offsets 0
// to 9.
TEST(FileSource, ChecksumAndMergeThroughDocuments)
{
    orvotest::TempDir dir;
    const QString path = dir.file("doc.bin");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("123456789");
    }
    std::unique_ptr<RFile> doc(NewFileObject(0, 0));
    ASSERT_EQ(doc->Open(path, true), 0);
    RFileByteSource src(doc.get());
    EXPECT_EQ(src.GetSize(), 9);
    RChecksum c;
    ASSERT_EQ(c.Calculate(CHECKSUM_CRC32, &src, 0, 9, QString(), 0), 0);
    EXPECT_STREQ(c.GetResult(0)->hexText[0], "CBF43926");

    // Merge output appended to an empty document.
    std::unique_ptr<RFile> out(NewFileObject(RFile::KindTemporary, 0));
    RFileByteSource outSrc(out.get());
    RMemoryByteSource base(QByteArray("0123456789abcdef")), x(QByteArray("0123456789ABCDEF"));
    RCompare merge;
    int conflicts = -1;
    // Two of the three inputs are the same base, so only x differs from it, in the case of its
    // last six letters; the merge takes those changes, writes all sixteen bytes into the empty
    // document and counts no conflicts.
    ASSERT_EQ(merge.Merge(&base, &x, &base, &outSrc, &conflicts, 10000, 4, 512, 0), 0);
    QByteArray bytes(int(outSrc.GetSize()), 0);
    ASSERT_EQ(outSrc.ReadBytes(0, bytes.size(), bytes.data(), false), bytes.size());
    EXPECT_EQ(bytes, QByteArray("0123456789ABCDEF"));
    EXPECT_EQ(conflicts, 0);
}

// A checksum, a histogram and a compare over documents that the memory
// setting could hold whole keep none of the blocks they read.
TEST(FileSource, ScansKeepNoBlocksTheyRead)
{
    orvotest::TempDir dir;
    const QString path = dir.file("doc.bin");
    // Each byte is i * 7 + i / 4096, so every 4096-byte stretch differs from the one before it.
    QByteArray bytes(4 << 20, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    ASSERT_TRUE(orvotest::WriteBytes(path, bytes));
    RSwapFile *swap = RSwapFile::Get();
    const Rint64 savedLimit = swap->MemoryLimit();
    // With a limit of 2^40 bytes nothing forces blocks out of memory, so an unchanged
    // BytesInMemory after each scan shows the scan kept none of the 4 MiB it read.
    swap->SetMemoryLimit(Rint64(1) << 40);
    {
        std::unique_ptr<RFile> a(NewFileObject(0, 0)), b(NewFileObject(0, 0));
        ASSERT_EQ(a->Open(path, true), 0);
        ASSERT_EQ(b->Open(path, true), 0);
        ASSERT_FALSE(a->IsLargeFile());
        RFileByteSource sa(a.get()), sb(b.get());
        // The count is taken after both documents are open, so only reads by the engines below
        // could change it.
        const Rint64 before = swap->BytesInMemory();
        RChecksum c;
        ASSERT_EQ(c.Calculate(CHECKSUM_ALL, &sa, 0, sa.GetSize(), QString(), 0), 0);
        EXPECT_EQ(swap->BytesInMemory(), before);
        RHistogram h;
        h.Calculate(&sa, 0, sa.GetSize(), 1, "256", "0", "255", 0, 0, 0, 1, 0, 0, 0);
        EXPECT_EQ(swap->BytesInMemory(), before);
        for (int type : {COMPARE_SIMPLE, COMPARE_SYNCHRONIZE}) {
            RCompare compare;
            EXPECT_EQ(compare.CompareFiles(type, &sa, &sb, 0, sa.GetSize(), 0, sb.GetSize(), 10000,
                                           8, 512, 0, 0),
                      0);
            EXPECT_EQ(compare.GetRecordCount(), 1);
            EXPECT_EQ(swap->BytesInMemory(), before) << type;
        }
    }
    swap->SetMemoryLimit(savedLimit);
}
