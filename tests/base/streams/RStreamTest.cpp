/*
 * Tests the free read and write functions for FILE streams: the exact bytes of each field kind,
 * round trips, and how reads treat negative, oversized and truncated counts. StreamFile owns a
 * temporary file that a test writes through or fills with Put, then reads from its start;
 * Int32Bytes builds raw counts so damaged input can be made by hand. The oversized-count tests
 * check that reads fail without allocating the claimed size, including in a child process whose
 * data limit is capped, and that the stream is left at its end. Further tests cover caller-owned
 * buffers, bounded zero-terminated texts, text lines, tags and dates.
 */
#include "base/streams/RStream.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// A temporary file stream that is written, then read from the start.
struct StreamFile
{
    FILE *f = std::tmpfile();
    // The destructor closes the file, so a StreamFile must not be copied.
    ~StreamFile() { std::fclose(f); }

    // Flushes pending writes so ftell gives the full length, then reads everything from the start.
    QByteArray Bytes()
    {
        std::fflush(f);
        const long end = std::ftell(f);
        QByteArray out(end, 0);
        std::rewind(f);
        EXPECT_EQ(std::fread(out.data(), 1, size_t(end), f), size_t(end));
        return out;
    }
    void Put(const QByteArray &bytes)
    {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
        // Rewinding makes the following read start at the first byte put.
        std::rewind(f);
    }
};

QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

QByteArray Int32Bytes(int32_t v)
{
    return QByteArray(reinterpret_cast<const char *>(&v), 4);
}

} // namespace

TEST(RStreamTest, GoldenBytesOfEachFieldKind)
{
    struct Case
    {
        const char *name;
        void (*write)(FILE *);
        const char *hex;
    } cases[] = {
        {"string AB", [](FILE *f) { WriteString(QStringLiteral("AB"), f); }, "0200000041004200"},
        {"empty string", [](FILE *f) { WriteString(QString(), f); }, "00000000"},
        {"tag", [](FILE *f) { WriteTag("%THM", f, 17013); }, "255448 4d75420000"},
        {"uint64", [](FILE *f) { WriteUInt64(0x0102030405060708ull, f); }, "0807060504030201"},
        {"double", [](FILE *f) { WriteDouble(1.0, f); }, "000000000000f03f"},
        {"null date", [](FILE *f) { WriteDateTime(QDateTime(), f); }, "0000000000000000"},
        {"string list",
         [](FILE *f) {
             WriteQStringList({"A", ""}, f);
         },
         "02000000010000004100"
         "00000000"},
    };
    // Each case writes one field into its own file. Comparing hex texts makes a mismatch print
    // readably, and fromHex skips the space in the tag's string.
    for (const Case &c : cases) {
        StreamFile s;
        c.write(s.f);
        EXPECT_EQ(s.Bytes().toHex(), Hex(c.hex).toHex()) << c.name;
    }
}

TEST(RStreamTest, ValuesRoundTrip)
{
    StreamFile s;
    WriteInt32(-123456, s.f);
    WriteInt64(-(int64_t(1) << 40), s.f);
    WriteFloat(2.5f, s.f);
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1700000000123);
    WriteDateTime(when, s.f);
    WriteString(QString(QChar(0x263A)) + QChar(0) + QStringLiteral("z"), s.f);
    WriteQStringList({"one", "two"}, s.f);
    std::rewind(s.f);

    int32_t i32 = 0;
    qint64 i64 = 0; // the Qt 64-bit type binds as well
    float fl = 0;
    QDateTime dt;
    QString str;
    QStringList list{"kept"};
    // Each fixed-size read returns how many values it read: 1 here, and 0 at the end of the stream
    // below.
    EXPECT_EQ(ReadInt32(i32, s.f), 1u);
    EXPECT_EQ(ReadInt64(i64, s.f), 1u);
    EXPECT_EQ(ReadFloat(fl, s.f), 1u);
    EXPECT_EQ(ReadDateTime(dt, s.f), 1u);
    EXPECT_TRUE(ReadString(str, s.f));
    // ReadQStringList appends, so the list keeps "kept" before the two strings read.
    EXPECT_TRUE(ReadQStringList(list, s.f));
    EXPECT_EQ(i32, -123456);
    EXPECT_EQ(i64, -(qint64(1) << 40));
    EXPECT_EQ(fl, 2.5f);
    EXPECT_EQ(dt, when);
    EXPECT_EQ(dt.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(str.size(), 3); // zero units survive
    EXPECT_EQ(list, QStringList({"kept", "one", "two"}));
    int32_t more = 0;
    EXPECT_EQ(ReadInt32(more, s.f), 0u);
}

TEST(RStreamTest, StringCountsAroundTheStackBuffer)
{
    // Lengths just under, at and over 1024 units. The last unit is zero to show that a trailing
    // zero is kept, and the int written after the string shows the read consumed exactly the
    // string.
    for (int32_t n : {1023, 1024, 5000}) {
        StreamFile s;
        QString text(n, QChar('q'));
        text[n - 1] = QChar(0);
        WriteString(text, s.f);
        WriteInt32(77, s.f);
        std::rewind(s.f);
        QString back;
        EXPECT_TRUE(ReadString(back, s.f)) << n;
        EXPECT_EQ(back, text) << n;
        int32_t next = 0;
        ReadInt32(next, s.f);
        EXPECT_EQ(next, 77) << n;
    }
}

TEST(RStreamTest, NegativeCountIsEmptyAndConsumesOnlyTheCount)
{
    StreamFile s;
    s.Put(Int32Bytes(-5) + Int32Bytes(42));
    QString str = QStringLiteral("old");
    // A count of -5 reads as an empty string and succeeds; ftell at 4 shows the following 42 stays
    // unread.
    EXPECT_TRUE(ReadString(str, s.f));
    EXPECT_TRUE(str.isEmpty());
    EXPECT_EQ(std::ftell(s.f), 4);
}

TEST(RStreamTest, ShortSmallStringIsZeroFilled)
{
    StreamFile s;
    // The count claims four units but only two follow: the read fails and the missing units are
    // zeros.
    s.Put(Int32Bytes(4) + Hex("41004200"));
    QString str;
    EXPECT_FALSE(ReadString(str, s.f));
    EXPECT_EQ(str, QString::fromUtf16(u"AB\0\0", 4));
}

// Damaged counts: a 12-byte file that claims far more than it holds must fail
// without allocating what it claims, and leave the stream at its end so the
// owner's next tag check fails.
TEST(RStreamTest, OversizedCountsFailWithoutAllocating)
{
    // A count of INT32_MAX followed by 8 bytes, 12 in all.
    const QByteArray huge = Int32Bytes(INT32_MAX) + QByteArray(8, 'x');
    ASSERT_EQ(huge.size(), 12);
    {
        StreamFile s;
        s.Put(huge);
        QString str = QStringLiteral("old");
        EXPECT_FALSE(ReadString(str, s.f));
        EXPECT_TRUE(str.isEmpty());
        // The failed read leaves the stream at its end, so this tag read finds nothing.
        EXPECT_FALSE(ReadTag("%CFE", s.f));
    }
    {
        StreamFile s;
        s.Put(huge);
        char *data = nullptr;
        int32_t len = -1;
        // On failure no block is handed out and the length goes from -1 to 0.
        EXPECT_FALSE(ReadByteBlock(data, len, s.f));
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(len, 0);
    }
    {
        StreamFile s;
        s.Put(huge);
        QStringList list;
        EXPECT_FALSE(ReadQStringList(list, s.f));
        EXPECT_TRUE(list.isEmpty());
    }
    {
        // A memory stream has no descriptor; its end is measured instead.
        QByteArray copy = huge;
        FILE *m = fmemopen(copy.data(), size_t(copy.size()), "rb");
        ASSERT_NE(m, nullptr);
        // From the start, all 12 bytes are reported as left.
        EXPECT_EQ(StreamBytesLeft(m), 12);
        QString str;
        EXPECT_FALSE(ReadString(str, m));
        std::fclose(m);
    }
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// The same reads in a child whose data size is capped well below what the
// counts claim: any attempt to allocate it would fail there.
[[noreturn]] static void ReadHugeCountsUnderDataCap()
{
    // 768 MiB. A string of INT32_MAX UTF-16 units would need about 4 GiB, and a byte block of that
    // count about 2 GiB.
    const rlim_t cap = rlim_t(768) << 20;
    struct rlimit rl = {cap, cap};
    setrlimit(RLIMIT_DATA, &rl);
    const QByteArray huge = Int32Bytes(INT32_MAX) + QByteArray(8, 'x');
    StreamFile s;
    s.Put(huge);
    QString str;
    // ok stays true only when both reads fail; the rewind lets the byte block read the same count.
    bool ok = !ReadString(str, s.f);
    std::rewind(s.f);
    char *data = nullptr;
    int32_t len = 0;
    ok = ok && !ReadByteBlock(data, len, s.f);
    // _Exit ends the child at once with the result as its exit code, skipping destructors and
    // atexit handlers.
    std::_Exit(ok ? 0 : 1);
}

TEST(RStreamDeathTest, OversizedCountsNeedNoLargeAllocation)
{
    // EXPECT_EXIT runs the function in a child process, so the data limit never reaches the test
    // process.
    EXPECT_EXIT(ReadHugeCountsUnderDataCap(), ::testing::ExitedWithCode(0), "");
}
#endif

TEST(RStreamTest, PipeWithUnknownSizeReadsOnlyWhatArrives)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const QByteArray bytes = Int32Bytes(INT32_MAX) + QByteArray(8, 'x');
    // All 12 bytes are written and the write end is closed before reading, so the reader sees the
    // data and then end of file.
    ASSERT_EQ(write(fds[1], bytes.constData(), size_t(bytes.size())), bytes.size());
    close(fds[1]);
    FILE *p = fdopen(fds[0], "rb");
    ASSERT_NE(p, nullptr);
    // A pipe's remaining size is unknown and reported as -1; the string read must still fail and
    // leave the string empty.
    EXPECT_EQ(StreamBytesLeft(p), -1);
    QString str;
    EXPECT_FALSE(ReadString(str, p));
    EXPECT_TRUE(str.isEmpty());
    std::fclose(p);
}

TEST(RStreamTest, ByteBlockIntoCallerBuffer)
{
    StreamFile s;
    // Two blocks, each a count of 6 followed by six bytes.
    s.Put(Int32Bytes(6) + "abcdef" + Int32Bytes(6) + "abcdef");
    std::rewind(s.f);
    char buf[8] = {};
    char *p = buf;
    int32_t len = 0;
    // With a caller buffer, its size bounds the block; 6 bytes fit in 8.
    EXPECT_TRUE(ReadByteBlock(p, len, s.f, sizeof buf));
    EXPECT_EQ(len, 6);
    EXPECT_EQ(QByteArray(buf, 6), QByteArray("abcdef"));

    char small[4] = {'-', '-', '-', '-'};
    p = small;
    EXPECT_FALSE(ReadByteBlock(p, len, s.f, sizeof small)); // never past the buffer
    // The failed read sets len to 0 and leaves every byte of small as it was.
    EXPECT_EQ(len, 0);
    EXPECT_EQ(QByteArray(small, 4), QByteArray("----"));

    std::rewind(s.f);
    // With a null pointer and no size, the function allocates the block, and the caller frees it
    // with delete[].
    char *owned = nullptr;
    EXPECT_TRUE(ReadByteBlock(owned, len, s.f));
    ASSERT_NE(owned, nullptr);
    EXPECT_EQ(QByteArray(owned, len), QByteArray("abcdef"));
    delete[] owned;
}

// Fixed-size text fields: the zero ends the text and is consumed; the
// bytes after it stay for the next read.
TEST(RStreamTest, ZeroTerminatedTextsOfBoundedLength)
{
    StreamFile s;
    // Local texts "ab" and "cd", then UTF-16 units for x, y and z with zero units after them, then
    // "efgh" with no terminator.
    s.Put(QByteArray("ab\0cd", 5) + QByteArray("x\0y\0\0\0z\0\0\0", 10) + "efgh");
    std::rewind(s.f);
    QString text = QStringLiteral("old");
    ReadLocalText(text, s.f, 10);
    EXPECT_EQ(text, QStringLiteral("ab"));
    ReadLocalText(text, s.f, 2); // stops at the bound
    EXPECT_EQ(text, QStringLiteral("cd"));
    // The units "x" and "y" and a zero unit give "xy", and the zero is consumed; the next call
    // reads "z" from the units that follow.
    ReadUtf16Text(text, s.f, 10);
    EXPECT_EQ(text, QStringLiteral("xy"));
    ReadUtf16Text(text, s.f, 10);
    EXPECT_EQ(text, QStringLiteral("z"));
    ReadLocalText(text, s.f, 100); // end of file ends it
    EXPECT_EQ(text, QStringLiteral("efgh"));
    // At end of file the read gives an empty text, replacing "efgh".
    ReadUtf16Text(text, s.f, 10);
    EXPECT_TRUE(text.isEmpty());
}

TEST(RStreamTest, TextLinesLoseTheirLineEnds)
{
    StreamFile s;
    s.Put("abc\r\nde\n\nlong line\nxyz\r");
    std::rewind(s.f);
    // Six bytes hold five characters plus the terminator.
    char buf[6];
    // "long line" is longer than five characters, so it comes back as "long " and "line"; the
    // final CR before end of file is dropped as well.
    const char *want[] = {"abc", "de", "", "long ", "line", "xyz"};
    for (const char *w : want) {
        ASSERT_EQ(ReadTextLine(buf, int(sizeof buf), s.f), buf) << w;
        EXPECT_STREQ(buf, w);
    }
    // Past the last line the result is nullptr and buf is left empty.
    EXPECT_EQ(ReadTextLine(buf, int(sizeof buf), s.f), nullptr);
    EXPECT_STREQ(buf, "");
}

TEST(RStreamTest, TagsConsumeTheVersionWhetherOrNotTheyMatch)
{
    StreamFile s;
    WriteTag("%THM", s.f, 17013);
    WriteTag("%CFG", s.f, 12);
    WriteTag("%CF", s.f, 3); // at the end: the version is missing
    std::rewind(s.f);
    int32_t version = -1;
    // The first tag is "%THM", so the match fails. Its version is still reported, and the tag and
    // version, 8 bytes in all, are consumed.
    EXPECT_FALSE(ReadTag("%CFG", s.f, &version));
    EXPECT_EQ(version, 17013);
    EXPECT_EQ(std::ftell(s.f), 8);
    EXPECT_TRUE(ReadTag("%CFG", s.f, &version));
    EXPECT_EQ(version, 12);
    EXPECT_TRUE(ReadTag("%CF", s.f)); // null version pointer
    // With every tag consumed, this read fails and reports version 0.
    EXPECT_FALSE(ReadTag("%CFE", s.f, &version));
    EXPECT_EQ(version, 0);
}

TEST(RStreamTest, NonPositiveDatesAreNull)
{
    // Zero and negative millisecond values replace a current date with a null one.
    for (int64_t ms : {int64_t(0), int64_t(-1000)}) {
        StreamFile s;
        WriteInt64(ms, s.f);
        std::rewind(s.f);
        QDateTime dt = QDateTime::currentDateTime();
        ReadDateTime(dt, s.f);
        EXPECT_TRUE(dt.isNull()) << ms;
    }
}
