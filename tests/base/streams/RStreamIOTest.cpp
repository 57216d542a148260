/*
 * Tests RStreamIO, which runs one Serialize method in either direction. Sample writes itself to a
 * temporary file through one RStreamIO, and the same method then reads those bytes back through a
 * second RStreamIO opened on them. The version given to each RStreamIO decides which fields the
 * layout holds, so version 1 and version 2 streams differ. Helpers move bytes between QByteArray
 * and FILE streams. The tests check round trips, what a failed read leaves behind, and how counts
 * are limited.
 */
#include "base/streams/RStreamIO.h"
#include "base/containers/RStringList.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <vector>

namespace {
// A record in two layouts: the texts came with version 2, and older
// readers upgrade the number.
struct Sample
{
    int32_t number = 7;
    int64_t wide = 0;
    QString name;
    QStringList texts;
    std::vector<int16_t> items;
    int32_t kept[3] = {1, 2, 3};

    void Serialize(RStreamIO &io)
    {
        io.Value(number);
        io.Value(wide);
        io.Value(name);
        // Since(2) gates the texts; a version 1 reader adds 100 to number instead, so a written 42
        // reads back as 142.
        if (io.Since(2))
            io.Value(texts);
        else if (io.IsReading())
            number += 100;
        // Reading replaces the vector's contents: a reader whose items held {1, 2, 3} ends with
        // only the two written values.
        io.Items(items, 2, [&io](int16_t &x) { io.Value(x); });
        // When writing, this 3 is the count stored. When reading, Count replaces it with the
        // stream's count, and Prefix then keeps what fits in kept and passes over the rest.
        int32_t stored = 3;
        if (io.Count(stored, 4))
            io.Prefix(kept, 3, stored);
    }
};

QByteArray Bytes(FILE *f)
{
    // Flushing first lets ftell and fread see every buffered write; a short read returns an empty
    // array.
    std::fflush(f);
    const long end = std::ftell(f);
    QByteArray out(int(end), '\0');
    std::rewind(f);
    if (end > 0 && std::fread(out.data(), 1, size_t(end), f) != size_t(end))
        out.clear();
    return out;
}

FILE *StreamOf(const QByteArray &bytes)
{
    FILE *f = std::tmpfile();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    // Rewinding lets the reader start at the first byte.
    std::rewind(f);
    return f;
}

Sample Filled()
{
    Sample s;
    s.number = 42;
    s.wide = 1LL << 40;
    s.name = QStringLiteral("name");
    s.texts = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    s.items = {5, -6};
    s.kept[0] = 9;
    s.kept[2] = 11;
    return s;
}

QByteArray Written(Sample s, int version)
{
    FILE *f = std::tmpfile();
    RStreamIO io(f, RStreamIO::Writing, version);
    s.Serialize(io);
    EXPECT_TRUE(io.Ok());
    const QByteArray bytes = Bytes(f);
    std::fclose(f);
    return bytes;
}
} // namespace

TEST(RStreamIOTest, OneWalkWritesAndReadsEachLayout)
{
    for (int version : {1, 2}) {
        SCOPED_TRACE(version);
        const QByteArray bytes = Written(Filled(), version);
        FILE *f = StreamOf(bytes);
        RStreamIO io(f, RStreamIO::Reading, version);
        Sample back;
        back.items = {1, 2, 3};
        back.Serialize(io);
        EXPECT_TRUE(io.Ok());
        // The reader must stop exactly where the writer stopped.
        EXPECT_EQ(std::ftell(f), bytes.size());
        std::fclose(f);
        EXPECT_EQ(back.number, version == 2 ? 42 : 142);
        EXPECT_EQ(back.wide, 1LL << 40);
        EXPECT_EQ(back.name, QStringLiteral("name"));
        EXPECT_EQ(back.texts.size(), version == 2 ? 2 : 0);
        EXPECT_EQ(back.items, (std::vector<int16_t>{5, -6}));
        EXPECT_EQ(back.kept[0], 9);
        EXPECT_EQ(back.kept[2], 11);
    }
}

TEST(RStreamIOTest, ShortAndDamagedStreamsClearOk)
{
    const QByteArray bytes = Written(Filled(), 2);
    // Cut after the number: the rest keeps what it held.
    {
        // Six bytes hold the 4-byte number and part of wide. number reads as 42, the failed wide
        // read leaves its 3, and Ok turns false.
        FILE *f = StreamOf(bytes.left(6));
        RStreamIO io(f, RStreamIO::Reading, 2);
        Sample s;
        s.wide = 3;
        s.Serialize(io);
        EXPECT_FALSE(io.Ok());
        EXPECT_EQ(s.number, 42);
        EXPECT_EQ(s.wide, 3);
        std::fclose(f);
    }
    // A count the stream cannot hold allocates nothing and ends the stream.
    {
        QByteArray huge;
        // A count of 0x7FFFFFFF with only 16 bytes after it: Items fails and empties the vector,
        // and a later Value also reads nothing, so after keeps its 5.
        const int32_t claim = 0x7FFFFFFF;
        huge.append(reinterpret_cast<const char *>(&claim), 4);
        huge.append(16, '\0');
        FILE *f = StreamOf(huge);
        RStreamIO io(f, RStreamIO::Reading, 2);
        std::vector<int16_t> items{1};
        EXPECT_FALSE(io.Items(items, 2, [&io](int16_t &x) { io.Value(x); }));
        EXPECT_TRUE(items.empty());
        int32_t after = 5;
        io.Value(after);
        EXPECT_EQ(after, 5);
        std::fclose(f);
    }
    // A negative count reads as none, unless counts are strict.
    for (bool strict : {false, true}) {
        QByteArray negative;
        const int32_t minus = -3;
        negative.append(reinterpret_cast<const char *>(&minus), 4);
        FILE *f = StreamOf(negative);
        RStreamIO io(f, RStreamIO::Reading, 2);
        io.SetStrictCounts(strict);
        // n starts at 9, which shows that a negative count is stored as 0 in both modes; only the
        // return value depends on strictness.
        int32_t n = 9;
        EXPECT_EQ(io.Count(n, 4), !strict);
        EXPECT_EQ(n, 0);
        std::fclose(f);
    }
}

TEST(RStreamIOTest, PrefixKeepsWhatFitsAndDropsTheRest)
{
    FILE *f = std::tmpfile();
    // A count of 4 followed by four 4-byte values.
    for (int32_t v : {4, 10, 20, 30, 40})
        std::fwrite(&v, 4, 1, f);
    std::rewind(f);
    RStreamIO io(f, RStreamIO::Reading, 1);
    int32_t kept[2] = {0, 0};
    int32_t stored = 0;
    ASSERT_TRUE(io.Count(stored, 4));
    io.Prefix(kept, 2, stored);
    EXPECT_TRUE(io.Ok());
    EXPECT_EQ(kept[0], 10);
    EXPECT_EQ(kept[1], 20);
    // Two values are kept and two skipped: 4 bytes of count plus 16 of values put the position at
    // 20.
    EXPECT_EQ(std::ftell(f), 20);
    std::fclose(f);
}
