// The engines over real documents.
#include "TestUtil.h"
#include "analysis/RChecksum.h"
#include "analysis/RCompare.h"
#include "analysis/RFileByteSource.h"
#include "document/RFile.h"

#include <QFile>
#include <gtest/gtest.h>

#include <memory>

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
    ASSERT_EQ(merge.Merge(&base, &x, &base, &outSrc, &conflicts, 10000, 4, 512, 0), 0);
    QByteArray bytes(int(outSrc.GetSize()), 0);
    ASSERT_EQ(outSrc.ReadBytes(0, bytes.size(), bytes.data(), false), bytes.size());
    EXPECT_EQ(bytes, QByteArray("0123456789ABCDEF"));
    EXPECT_EQ(conflicts, 0);
}
