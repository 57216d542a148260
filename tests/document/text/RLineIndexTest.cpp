// Line index: line feeds of the three families, edits kept current against a
// full rescan, node loading.
#include "document/RLineIndex.h"
#include "document/RFile.h"

#include "TextTestSupport.h"
#include "lang/front/RLangConstants.h"

#include <QByteArray>
#include <memory>
#include <random>
#include <vector>

namespace {

std::unique_ptr<RFile> MakeDoc(const QByteArray &bytes)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    if (!bytes.isEmpty())
        doc->InsertBytes(0, bytes.size(), bytes.constData(), -1, RFile::UndoNone);
    return doc;
}

struct RefLine
{
    Rint64 start;
    int kind;
};

// Plain reference scan of class 0 (single-byte) line feeds.
std::vector<RefLine> ReferenceLines(const QByteArray &b)
{
    std::vector<RefLine> lines;
    Rint64 start = 0;
    for (Rint64 i = 0; i < b.size(); ++i) {
        int kind = 0;
        Rint64 end = i;
        if (b[i] == '\n') {
            kind = 1;
        } else if (b[i] == '\r') {
            if (i + 1 < b.size() && b[i + 1] == '\n') {
                kind = 2;
                end = i + 1;
            } else {
                kind = 3;
            }
        }
        if (kind) {
            lines.push_back({start, kind});
            start = end + 1;
            i = end;
        }
    }
    lines.push_back({start, 0});
    return lines;
}

QByteArray ReadAll(RFile *doc)
{
    QByteArray b(int(doc->Size()), Qt::Uninitialized);
    doc->ReadBytes(0, doc->Size(), b.data());
    return b;
}

// Every line's start, length and kind against the reference.
::testing::AssertionResult MatchesReference(RLineIndex &index, RFile *doc)
{
    QByteArray bytes = ReadAll(doc);
    std::vector<RefLine> ref = ReferenceLines(bytes);
    if (index.GetLineCount() != Rint64(ref.size()))
        return ::testing::AssertionFailure()
               << "line count " << index.GetLineCount() << " != " << ref.size();
    for (size_t l = 0; l < ref.size(); ++l) {
        Rint64 next = l + 1 < ref.size() ? ref[l + 1].start : bytes.size();
        int lf = -1;
        if (index.GetLineStart(Rint64(l)) != ref[l].start ||
            index.GetLinefeedKind(Rint64(l)) != ref[l].kind ||
            index.GetLineLength(Rint64(l), &lf) != next - ref[l].start ||
            lf != GetLinefeedLength(ref[l].kind))
            return ::testing::AssertionFailure()
                   << "line " << l << ": start " << index.GetLineStart(Rint64(l)) << " want "
                   << ref[l].start << ", kind " << index.GetLinefeedKind(Rint64(l)) << " want "
                   << ref[l].kind;
        if (index.GetLineOfAddress(ref[l].start) != Rint64(l))
            return ::testing::AssertionFailure() << "line of address " << ref[l].start;
    }
    return ::testing::AssertionSuccess();
}

class LineIndexTest : public CharSetFixture
{
};

} // namespace

TEST_F(LineIndexTest, LineFeedsOfEachFamily)
{
    struct Case
    {
        QByteArray bytes;
        int charSet;
        int byteOrder;
        std::vector<Rint64> starts;
        std::vector<int> kinds;
    };
    const Case cases[] = {
        {QByteArray(), CHARSET_ANSI, 0, {0}, {0}},
        {QByteArray("a\n"), CHARSET_ANSI, 0, {0, 2}, {1, 0}},
        {QByteArray("a\r\nb"), CHARSET_ANSI, 0, {0, 3}, {2, 0}},
        {QByteArray("a\rb"), CHARSET_ANSI, 0, {0, 2}, {3, 0}},
        {QByteArray("\r\r\n\n"), CHARSET_UTF8, 0, {0, 1, 3, 4}, {3, 2, 1, 0}},
        {QByteArray("\xC1\x0D\x25\xC2\x0D\xC3\x15\x25", 8),
         CHARSET_EBCDIC,
         0,
         {0, 3, 7, 8},
         {6, 4, 5, 0}},
        {QByteArray("a\0\x28\x20"
                    "b\0\r\0\n\0\r\0",
                    12),
         CHARSET_UNICODE,
         0,
         {0, 4, 10, 12},
         {12, 9, 8, 0}},
        {QByteArray("\0a\x20\x28\0\x0c\0\x85", 8),
         CHARSET_UNICODE,
         1,
         {0, 4, 6, 8},
         {12, 11, 10, 0}},
        // An odd address never starts a UTF-16 unit.
        {QByteArray("\x0a\x0a\x00\x41", 4), CHARSET_UNICODE, 0, {0}, {0}},
    };
    for (const Case &c : cases) {
        auto doc = MakeDoc(c.bytes);
        RLineIndex index(doc.get(), c.charSet, c.byteOrder, 0);
        ASSERT_EQ(index.ScanLinefeeds(0, doc->Size()), 1);
        ASSERT_EQ(index.GetLineCount(), Rint64(c.starts.size())) << c.bytes.toHex().constData();
        for (size_t l = 0; l < c.starts.size(); ++l) {
            EXPECT_EQ(index.GetLineStart(Rint64(l)), c.starts[l]) << c.bytes.toHex().constData();
            EXPECT_EQ(index.GetLinefeedKind(Rint64(l)), c.kinds[l]) << c.bytes.toHex().constData();
        }
    }
    auto doc = MakeDoc("a\r\nb");
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    index.ScanLinefeeds(0, doc->Size());
    int lf = 0;
    EXPECT_EQ(index.GetLineLength(0, &lf), 3);
    EXPECT_EQ(lf, 2);
    EXPECT_EQ(index.GetDetectedKind(), 2);
    Rint64 end = 0;
    EXPECT_EQ(index.GetLineEndOfAddress(2, &end, &lf), 1);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(index.GetLineEndOfAddress(4, &end, &lf), 1);
    EXPECT_EQ(index.GetLineOfAddress(100), 1);
    EXPECT_EQ(index.GetLineOfAddress(-1), -1);
    EXPECT_EQ(index.GetLineStart(2), -1);
    QString text;
    EXPECT_EQ(index.GetLineText(0, text, CHARSET_ANSI, 0), 0);
    EXPECT_EQ(text, QStringLiteral("a"));
}

// A pair split across two reads of the scan is still one line feed; so is
// one that a partial rescan reads at its edge.
TEST_F(LineIndexTest, PairsAcrossReadBoundaries)
{
    for (int boundary : {64, 4096, 65536, 262144, 524288}) {
        QByteArray bytes(boundary + 10, 'x');
        bytes[boundary - 1] = '\r';
        bytes[boundary] = '\n';
        auto doc = MakeDoc(bytes);
        RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
        index.ScanLinefeeds(0, doc->Size());
        ASSERT_EQ(index.GetLineCount(), 2) << boundary;
        EXPECT_EQ(index.GetLinefeedKind(0), 2);
        EXPECT_EQ(index.GetLineStart(1), boundary + 1);

        QByteArray wide(boundary + 10, 'y');
        for (int i = 1; i < wide.size(); i += 2)
            wide[i] = 0;
        wide[boundary - 2] = '\r';
        wide[boundary] = '\n';
        auto doc16 = MakeDoc(wide);
        RLineIndex index16(doc16.get(), CHARSET_UNICODE, 0, 0);
        index16.ScanLinefeeds(0, doc16->Size());
        ASSERT_EQ(index16.GetLineCount(), 2) << boundary;
        EXPECT_EQ(index16.GetLinefeedKind(0), 9);
        EXPECT_EQ(index16.GetLineStart(1), boundary + 2);
    }
}

TEST_F(LineIndexTest, LineFeedKindsByName)
{
    int kind = -1;
    EXPECT_EQ(GetLinefeedName(2, 5, &kind), QStringLiteral("LS (U+2028)"));
    EXPECT_EQ(kind, 12);
    EXPECT_EQ(GetLinefeedName(0, 3, &kind), QString());
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(FindLinefeedKindByName(1, QStringLiteral("NEL")), 4);
    EXPECT_EQ(FindLinefeedKindByName(1, QStringLiteral("nel")), -1);
    EXPECT_EQ(FindLinefeedKindByName(3, QStringLiteral("NEL")), -1);
    EXPECT_EQ(GetLinefeedKindCount(2), 7);
    uint8_t b[4];
    int len = 0;
    GetLinefeedBytes(9, 1, b, &len);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(b), len), QByteArray("\0\r\0\n", 4));
    GetLinefeedBytes(0, 0, b, &len);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(b), len), QByteArray("\r\n"));
    len = 7;
    GetLinefeedBytes(14, 0, b, &len);
    EXPECT_EQ(len, 7);
    EXPECT_EQ(IsLinefeedChar(CHARSET_UNICODE, 0x2028, 0), 1);
    EXPECT_EQ(IsLinefeedChar(CHARSET_ANSI, 0x2028, 0), 0);
    EXPECT_EQ(IsLinefeedChar(CHARSET_EBCDIC, 0x0085, 0), 1);
    EXPECT_EQ(IsLinefeedChar(CHARSET_ANSI, '\r', '\n'), 2);

    // New line feeds: detected, else preferred of the class, else the settings'.
    auto doc = MakeDoc("abc");
    RLineIndex index(doc.get(), CHARSET_UNICODE, 1, LF_CR);
    index.ScanLinefeeds(0, doc->Size());
    EXPECT_EQ(index.GetDefaultLinefeedKind(), gConfig->DefaultLinefeedUnicode);
    index.SetPreferredKind(LF_UTF16_PS);
    index.GetNewLineBytes(b, &len);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(b), len), QByteArray("\x20\x29"));
}

TEST_F(LineIndexTest, EditsSplitJoinAndKeepPairs)
{
    auto doc = MakeDoc("hello world\nsecond\r\nthird");
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    RLineIndexObserver observer(&index);
    doc->AddView(&observer);
    index.ScanLinefeeds(0, doc->Size());
    index.SetLineState(1, 0xD, 0xBEEF);

    // A line feed typed in the middle splits the line.
    doc->InsertBytes(5, 1, "\n", -1, RFile::UndoNone);
    EXPECT_TRUE(MatchesReference(index, doc.get()));
    EXPECT_EQ(index.GetLineCount(), 4);
    int flags = 0, value = 0;
    index.GetLineState(2, &flags, &value); // "second" moved down with its state
    EXPECT_EQ(flags & 0xD, 0xD);
    EXPECT_EQ(value, 0xBEEF);

    // Deleting a line feed joins two lines; the joined line keeps the second's kind.
    doc->DeleteBytes(5, 1, RFile::UndoNone);
    EXPECT_TRUE(MatchesReference(index, doc.get()));
    doc->DeleteBytes(11, 1, RFile::UndoNone); // "hello worldsecond\r\n"
    EXPECT_TRUE(MatchesReference(index, doc.get()));
    EXPECT_EQ(index.GetLinefeedKind(0), 2);

    // Overwriting the LF of a CR LF pair leaves a CR line feed.
    Rint64 lf = index.GetLineStart(1) - 1;
    doc->OverwriteBytes(lf, 1, "x", -1, RFile::UndoNone);
    EXPECT_TRUE(MatchesReference(index, doc.get()));
    EXPECT_EQ(index.GetLinefeedKind(0), 3);

    // A LF inserted right after a CR line feed joins it into a pair.
    doc->InsertBytes(lf, 1, "\n", -1, RFile::UndoNone);
    EXPECT_TRUE(MatchesReference(index, doc.get()));
    EXPECT_EQ(index.GetLinefeedKind(0), 2);
    // Deleting what stood between a CR and a LF makes them one pair.
    doc->InsertBytes(lf, 1, "z", -1, RFile::UndoNone);
    EXPECT_TRUE(MatchesReference(index, doc.get()));
    doc->DeleteBytes(lf, 1, RFile::UndoNone);
    EXPECT_TRUE(MatchesReference(index, doc.get()));
    // Everything deleted: one empty line.
    doc->DeleteBytes(0, doc->Size(), RFile::UndoNone);
    EXPECT_TRUE(MatchesReference(index, doc.get()));
    EXPECT_EQ(index.GetLineCount(), 1);
    doc->RemoveView(&observer);
}

// Random edits over a fixture with more nodes than are kept loaded, each
// step checked against a full rescan of the bytes.
TEST_F(LineIndexTest, RandomEditsMatchAFullRescan)
{
    std::mt19937 rng(20261212);
    QByteArray bytes;
    const char *feeds[] = {"\n", "\r\n", "\r"};
    while (bytes.size() < (1 << 20)) {
        bytes.append(QByteArray(int(rng() % 11), char('a' + rng() % 26)));
        bytes.append(feeds[rng() % 3]);
    }
    auto doc = MakeDoc(bytes);
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    RLineIndexObserver observer(&index);
    doc->AddView(&observer);
    ASSERT_EQ(index.ScanLinefeeds(0, doc->Size()), 1);
    ASSERT_GT(index.GetNodeCount(), RLineIndex::kMaxLoadedNodes);
    ASSERT_TRUE(MatchesReference(index, doc.get()));
    EXPECT_LE(index.GetLoadedNodeCount(), RLineIndex::kMaxLoadedNodes);

    const char alphabet[] = "ab\r\n\n\r";
    for (int step = 0; step < 120; ++step) {
        Rint64 size = doc->Size();
        Rint64 pos = Rint64(rng() % uint32_t(size + 1));
        int op = int(rng() % 3);
        QByteArray chunk;
        int len = int(rng() % 4 == 0 ? rng() % 3000 : rng() % 8) + 1;
        for (int i = 0; i < len; ++i)
            chunk.append(alphabet[rng() % 6]);
        if (op == 0) {
            doc->InsertBytes(pos, chunk.size(), chunk.constData(), -1, RFile::UndoNone);
        } else if (op == 1 && pos < size) {
            doc->DeleteBytes(pos, std::min<Rint64>(len * 7, size - pos), RFile::UndoNone);
        } else if (pos < size) {
            doc->OverwriteBytes(pos, std::min<Rint64>(chunk.size(), size - pos), chunk.constData(),
                                -1, RFile::UndoNone);
        }
        ASSERT_TRUE(MatchesReference(index, doc.get())) << "step " << step << " op " << op;
        ASSERT_LE(index.GetLoadedNodeCount(), RLineIndex::kMaxLoadedNodes);
    }
    doc->RemoveView(&observer);
}

TEST_F(LineIndexTest, FarLookupsLoadNodesOnDemand)
{
    QByteArray bytes;
    bytes.reserve(300000 * 3);
    for (int i = 0; i < 300000; ++i)
        bytes.append("ab\n", 3);
    auto doc = MakeDoc(bytes);
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    index.ScanLinefeeds(0, doc->Size());
    EXPECT_EQ(index.GetNodeSize(), 128);
    EXPECT_EQ(index.GetLineCount(), 300001);
    EXPECT_EQ(index.GetLineStart(10), 30);
    EXPECT_EQ(index.GetLineStart(250000), 750000);
    EXPECT_EQ(index.GetLineOfAddress(3 * 123456 + 1), 123456);
    EXPECT_LE(index.GetLoadedNodeCount(), RLineIndex::kMaxLoadedNodes);
    // Drop everything, then read from the far end.
    EXPECT_EQ(index.GetLineStart(300000), 900000);
    EXPECT_EQ(index.GetLineLength(300000), 0);
    EXPECT_TRUE(index.HasManyLines());
}

TEST_F(LineIndexTest, CharacterSetChangeRescans)
{
    auto doc = MakeDoc(QByteArray("a\0\n\0b\0", 6));
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    index.ScanLinefeeds(0, doc->Size());
    EXPECT_EQ(index.GetLineStart(1), 3);
    EXPECT_EQ(index.SetCharSet(CHARSET_UNICODE, 0), 1);
    EXPECT_EQ(index.GetCharWidth(), 2);
    EXPECT_EQ(index.GetLineStart(1), 4);
    EXPECT_EQ(index.SetCharSet(CHARSET_UNICODE, 0), 0);
    EXPECT_EQ(index.SetCharSet(CHARSET_UNICODE, 1), 1);
    EXPECT_EQ(index.GetLineCount(), 1);
    EXPECT_EQ(index.SetCharSet(CHARSET_UTF8, 0), 1);
    EXPECT_EQ(index.SetCharSet(CHARSET_ANSI, 0), 0);
}
