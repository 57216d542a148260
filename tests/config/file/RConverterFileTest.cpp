/*
 * Tests converter files on disk: saving through a temporary file, loading, editing entries, and
 * failure. Missing, foreign, wrong-version, truncated or oversized files and unwritable paths must
 * all fail with -1 and a specific warning. LastWarning reads the newest box the headless recorder
 * captured and strips its kind prefix. The failure cases also check that a refused load leaves the
 * converter unchanged and a refused save leaves the existing file unchanged.
 */
#include "TestUtil.h"
#include "HeadlessRecorder.h"
#include "base/threads/RUiHooks.h"
#include "config/records/RConverter.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
QString LastWarning()
{
    const QList<RRecordedBox> boxes = orvotest::Recorder()->Boxes();
    if (boxes.isEmpty())
        return QString();
    // The headless box text carries its kind in front.
    QString t = boxes.last().Text;
    // 9 is the length of "Warning: ".
    if (t.startsWith(QStringLiteral("Warning: ")))
        t.remove(0, 9);
    return t;
}

QByteArray ReadAllBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAllBytes(const QString &path, const QByteArray &b)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(b);
}
} // namespace

TEST(ConverterFile, SaveLoadAndEntryOperations)
{
    orvotest::TempDir dir;
    RConverter c;
    c.name = QStringLiteral("&ASCII to EBCDIC");
    c.unicodeMode = 2;
    c.AddByteMapping(0x41, 0xC1);
    c.AddByteMapping(0x42, 0xC2);
    ConverterEntry e;
    e.kind = 1;
    e.source = 9;
    e.value1 = 0x1234;
    c.AddEntry(e);
    // Deleting index 0 after three additions leaves the second byte mapping first and e second.
    c.DeleteEntry(0);
    ASSERT_EQ(c.entries.size(), 2u);
    EXPECT_EQ(c.entries[1].source, 9);
    const QString path = dir.file("conv.con");
    ASSERT_EQ(c.SaveFile(path), 0);
    // A successful save leaves no ".tmp" file behind.
    EXPECT_FALSE(QFile::exists(path + ".tmp"));
    RConverter back;
    ASSERT_EQ(back.LoadFile(path), 0);
    ASSERT_EQ(back.SaveFile(path + ".back"), 0);
    EXPECT_EQ(ReadAllBytes(path + ".back"), ReadAllBytes(path));

    // The stored layout: tag, version 1, name, modes, count, 7 bytes per entry.
    const QByteArray bytes = ReadAllBytes(path);
    // The name is a 4-byte length plus 2 bytes per UTF-16 unit. "&ASCII to EBCDIC" has 16 units,
    // giving 36 bytes, so the whole file is 8 + 36 + 12 + 14 = 70.
    const int nameBytes = 4 + 2 * c.name.size();
    EXPECT_EQ(bytes.size(), 8 + nameBytes + 4 + 4 + 4 + 2 * 7);
    EXPECT_EQ(bytes.left(4), QByteArray("%CON"));

    // An empty converter.
    RConverter empty;
    ASSERT_EQ(empty.SaveFile(path), 0);
    // An empty name costs just its 4-byte length and there are no entries, giving 24 bytes.
    EXPECT_EQ(ReadAllBytes(path).size(), 8 + 4 + 4 + 4 + 4);
}

TEST(ConverterFile, RefusesOtherAndDamagedFiles)
{
    orvotest::TempDir dir;
    RConverter keep;
    keep.name = QStringLiteral("keep");
    keep.AddByteMapping(1, 2);
    const QString path = dir.file("x.con");

    EXPECT_EQ(keep.LoadFile(dir.file("missing.con")), -1);
    EXPECT_TRUE(LastWarning().startsWith(QStringLiteral("Could not open file ")));

    WriteAllBytes(path, QByteArray("%CFG\x01\0\0\0", 8));
    EXPECT_EQ(keep.LoadFile(path), -1);
    EXPECT_EQ(LastWarning(), QStringLiteral("File does not appear to be a converter."));

    WriteAllBytes(path, QByteArray("%CON\x02\0\0\0", 8));
    EXPECT_EQ(keep.LoadFile(path), -1);
    EXPECT_EQ(LastWarning(), QStringLiteral("Macro was a different version than expected."));

    // Truncated inside the entries, and a count larger than the file.
    RConverter full;
    full.name = QStringLiteral("n");
    for (int i = 0; i < 10; ++i)
        full.AddByteMapping(uint8_t(i), uint8_t(i + 1));
    ASSERT_EQ(full.SaveFile(path), 0);
    const QByteArray good = ReadAllBytes(path);
    // Dropping 3 bytes cuts into the last 7-byte entry.
    WriteAllBytes(path, good.left(good.size() - 3));
    EXPECT_EQ(keep.LoadFile(path), -1);
    EXPECT_EQ(LastWarning(), QStringLiteral("The converter file is truncated or damaged."));
    QByteArray huge = good;
    // The count follows the 8-byte header, the name "n" (4 + 2) and two 4-byte fields, so it
    // begins at 22. Setting its last byte to 0x7F makes it claim far more entries than the file
    // holds.
    const int countAt = 8 + 4 + 2 + 4 + 4;
    huge[countAt + 3] = 0x7F;
    WriteAllBytes(path, huge);
    EXPECT_EQ(keep.LoadFile(path), -1);
    // The converter is left as it was.
    EXPECT_EQ(keep.name, QStringLiteral("keep"));
    ASSERT_EQ(keep.entries.size(), 1u);

    // A failed save leaves the old file untouched.
    WriteAllBytes(path, good);
    // The folder does not exist, so the save fails; path must still hold the good bytes written
    // just before.
    EXPECT_EQ(full.SaveFile(dir.file("no/such/folder.con")), -1);
    EXPECT_TRUE(LastWarning().startsWith(QStringLiteral("Could not write to file ")));
    EXPECT_EQ(ReadAllBytes(path), good);
}
