// Line index: line feeds of the three families, edits kept current against a
// full rescan, node loading.
#include "document/RLineIndex.h"
#include "document/RFile.h"

#include "TextTestSupport.h"
#include "base/text/RCharSetIds.h"

#include <QByteArray>
#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

// An empty input leaves the document empty; bytes go in without undo.
std::unique_ptr<RFile> MakeDoc(const QByteArray &bytes)
{
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    if (!bytes.isEmpty())
        doc->InsertBytes(0, bytes.size(), bytes.constData(), -1, RFile::UndoNone);
    return doc;
}

// One reference line: where it starts and the kind of line feed ending it, 0 for the last line.
struct RefLine
{
    Rint64 start;
    int kind;
};

// Plain reference scan: class 0 (8-bit), 1 (EBCDIC) or 2 (UTF-16 in the
// given byte order).
std::vector<RefLine> ReferenceLines(const QByteArray &b, int lfClass = 0, int byteOrder = 0)
{
    // Worked example: "a\r\nb" in class 0 finds CR LF at 1 and 2, kind 2, so the next line starts
    // at 3; the result is {0,2} then {3,0}.
    std::vector<RefLine> lines;
    Rint64 start = 0;
    const Rint64 n = b.size();
    auto byte = [&](Rint64 i) { return uint8_t(b[int(i)]); };
    // Joins two bytes into one UTF-16 unit, the first byte high when byteOrder is 1 and low when
    // 0.
    auto unit = [&](Rint64 i) {
        return byteOrder ? uint16_t(byte(i) << 8 | byte(i + 1))
                         : uint16_t(byte(i + 1) << 8 | byte(i));
    };
    for (Rint64 i = 0; i < n;) {
        int kind = 0;
        Rint64 end = i;
        // Class 0: LF is kind 1, CR LF kind 2 taking two bytes, a lone CR kind 3.
        if (lfClass == 0) {
            if (byte(i) == 0x0A)
                kind = 1;
            else if (byte(i) == 0x0D && i + 1 < n && byte(i + 1) == 0x0A)
                kind = 2, end = i + 1;
            else if (byte(i) == 0x0D)
                kind = 3;
        } else if (lfClass == 1) {
            // Class 1: 0x25 is kind 5, 0x15 kind 4, 0x0D then 0x25 kind 6; a lone 0x0D ends no
            // line.
            if (byte(i) == 0x25)
                kind = 5;
            else if (byte(i) == 0x15)
                kind = 4;
            else if (byte(i) == 0x0D && i + 1 < n && byte(i + 1) == 0x25)
                kind = 6, end = i + 1;
        } else {
            // Units are read only at even offsets from 0, and a trailing odd byte ends the scan.
            if (i + 1 >= n)
                break;
            end = i + 1;
            switch (unit(i)) {
            case 0x0A:
                kind = 7;
                break;
            case 0x0C:
                kind = 11;
                break;
            case 0x85:
                kind = 10;
                break;
            case 0x2028:
                kind = 12;
                break;
            case 0x2029:
                kind = 13;
                break;
            case 0x0D:
                // A CR unit followed by a LF unit is one kind 9 line feed of four bytes; otherwise
                // CR is kind 8.
                if (i + 3 < n && unit(i + 2) == 0x0A)
                    kind = 9, end = i + 3;
                else
                    kind = 8;
                break;
            default:
                break;
            }
        }
        if (kind) {
            lines.push_back({start, kind});
            start = end + 1;
        }
        // In class 2 a non-match moves on one whole unit of two bytes; otherwise the scan resumes
        // after the line feed's last byte.
        i = lfClass == 2 ? (kind ? end + 1 : i + 2) : end + 1;
    }
    // The last line is always added, so an empty document has one line {0,0}.
    lines.push_back({start, 0});
    return lines;
}

QByteArray ReadAll(RFile *doc)
{
    // Reads the whole document; the int size limits this to documents under 2 GiB.
    QByteArray b(int(doc->Size()), Qt::Uninitialized);
    doc->ReadBytes(0, doc->Size(), b.data());
    return b;
}

// Every line's start, length and kind against the reference, for an index
// made with that character set.
::testing::AssertionResult MatchesReference(RLineIndex &index, RFile *doc,
                                            int charSet = CHARSET_ANSI)
{
    QByteArray bytes = ReadAll(doc);
    // A set the settings lack is scanned as class 0.
    const RCharSet *set = GetCharSet(charSet, true);
    std::vector<RefLine> ref =
        ReferenceLines(bytes, set ? set->lineFeedClass : 0, index.GetByteOrder());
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
        // Each line start must also map back to its own line.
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
    // For "\r\r\n\n" in UTF-8: lone CR at 0 (kind 3), CR LF at 1 and 2 (kind 2), LF at 3 (kind 1),
    // and the last line starts at 4.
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
        // ScanLinefeeds returns 1 once the whole range is scanned.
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
    // Past the end the address maps to the last line; a negative address and a line past the count
    // give -1.
    EXPECT_EQ(index.GetLineOfAddress(100), 1);
    EXPECT_EQ(index.GetLineOfAddress(-1), -1);
    EXPECT_EQ(index.GetLineStart(2), -1);
    QString text;
    // The text omits the line feed.
    EXPECT_EQ(index.GetLineText(0, text, CHARSET_ANSI, 0), 0);
    EXPECT_EQ(text, QStringLiteral("a"));
}

// A pair split across two reads of the scan is still one line feed; so is
// one that a partial rescan reads at its edge.
TEST_F(LineIndexTest, PairsAcrossReadBoundaries)
{
    // Each boundary puts CR at boundary - 1 and LF at boundary, so if a read ends there the pair
    // is split between two reads.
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

        // UTF-16 little endian with zero high bytes: CR unit at boundary - 2 and LF unit at
        // boundary form one kind 9 line feed, and the next line starts 4 bytes later.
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
    // Class 2 index 5 names kind 12; class 0 index 3 has no name and gives kind 0.
    EXPECT_EQ(GetLinefeedName(2, 5, &kind), QStringLiteral("LS (U+2028)"));
    EXPECT_EQ(kind, 12);
    EXPECT_EQ(GetLinefeedName(0, 3, &kind), QString());
    EXPECT_EQ(kind, 0);
    // The name must match exactly and in its class: "NEL" is kind 4 in class 1 only.
    EXPECT_EQ(FindLinefeedKindByName(1, QStringLiteral("NEL")), 4);
    EXPECT_EQ(FindLinefeedKindByName(1, QStringLiteral("nel")), -1);
    EXPECT_EQ(FindLinefeedKindByName(3, QStringLiteral("NEL")), -1);
    // Class 2 has seven kinds, 7 to 13 in the reference scan.
    EXPECT_EQ(GetLinefeedKindCount(2), 7);
    uint8_t b[4];
    int len = 0;
    // Kind 9 in byte order 1 writes the CR and LF units big endian.
    GetLinefeedBytes(9, 1, b, &len);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(b), len), QByteArray("\0\r\0\n", 4));
    GetLinefeedBytes(0, 0, b, &len);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(b), len), QByteArray("\r\n"));
    // Kind 14 writes nothing, and len keeps its value.
    len = 7;
    GetLinefeedBytes(14, 0, b, &len);
    EXPECT_EQ(len, 7);

    // New line feeds: detected, else preferred of the class, else the settings'.
    auto doc = MakeDoc("abc");
    // "abc" has no line feed, so the default comes from the settings' DefaultLinefeedUnicode.
    RLineIndex index(doc.get(), CHARSET_UNICODE, 1, LF_CR);
    index.ScanLinefeeds(0, doc->Size());
    EXPECT_EQ(index.GetDefaultLinefeedKind(), gConfig->DefaultLinefeedUnicode);
    index.SetPreferredKind(LF_UTF16_PS);
    // Once the preferred kind is set, new lines use it, written big endian as this index's byte
    // order is 1.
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

// A CR left right before a new LF joins it, in every family.
TEST_F(LineIndexTest, NewSecondPartJoinsTheFirst)
{
    struct Case
    {
        int charSet, byteOrder;
        QByteArray bytes, second;
        Rint64 at;
        int kind;
    };
    // Each case has a lone first half at at - 1 and writes the second half at at; in ANSI insert
    // gives "a\r\nb" and overwrite "a\r\n", both kind 2.
    const Case cases[] = {
        {CHARSET_ANSI, 0, "a\rb", "\n", 2, 2},
        {CHARSET_EBCDIC, 0, "\xC1\x0D\xC2", "\x25", 2, 6},
        {CHARSET_UNICODE, 0, QByteArray("a\0\r\0b\0", 6), QByteArray("\n\0", 2), 4, 9},
        {CHARSET_UNICODE, 1, QByteArray("\0a\0\r\0b", 6), QByteArray("\0\n", 2), 4, 9},
    };
    for (const Case &c : cases) {
        for (bool overwrite : {false, true}) {
            auto doc = MakeDoc(c.bytes);
            RLineIndex index(doc.get(), c.charSet, c.byteOrder, 0);
            RLineIndexObserver observer(&index);
            doc->AddView(&observer);
            index.ScanLinefeeds(0, doc->Size());
            if (overwrite)
                doc->OverwriteBytes(c.at, c.second.size(), c.second.constData(), -1,
                                    RFile::UndoNone);
            else
                doc->InsertBytes(c.at, c.second.size(), c.second.constData(), -1, RFile::UndoNone);
            EXPECT_EQ(index.GetLinefeedKind(0), c.kind) << c.charSet << " " << overwrite;
            EXPECT_TRUE(MatchesReference(index, doc.get(), c.charSet)) << c.charSet << " " << overwrite;
            doc->RemoveView(&observer);
        }
    }
}

// Random edits over a fixture with more nodes than are kept loaded, each
// step checked against a full rescan of the bytes; long-line rows are kept
// too and must add up to those of a fresh index.
void RandomEdits(int charSet, int byteOrder, const char *alphabet, int unit, uint32_t seed,
                 int steps)
{
    std::mt19937 rng(seed);
    const int letters = int(std::strlen(alphabet));
    // Draws count characters from the alphabet, each one byte or one two-byte unit in the byte
    // order.
    auto piece = [&](int count) {
        QByteArray out;
        for (int i = 0; i < count; ++i) {
            char c = alphabet[rng() % letters];
            if (unit == 2)
                out += byteOrder ? QByteArray(1, '\0') + c : QByteArray(1, c) + '\0';
            else
                out += c;
        }
        return out;
    };
    QByteArray bytes;
    // At least 1 MiB, so the index has more nodes than it may keep loaded, as asserted below.
    while (bytes.size() < (1 << 20))
        bytes += piece(int(rng() % 12) + 1);
    auto doc = MakeDoc(bytes);
    RLineIndex index(doc.get(), charSet, byteOrder, 0);
    RLineIndexObserver observer(&index);
    doc->AddView(&observer);
    ASSERT_EQ(index.ScanLinefeeds(0, doc->Size()), 1);
    // Long lines split into rows at 24, so row counts follow the edits and are compared with a
    // fresh index.
    index.SetLongLineLength(24);
    ASSERT_GT(index.GetNodeCount(), RLineIndex::kMaxLoadedNodes);
    ASSERT_TRUE(MatchesReference(index, doc.get(), charSet));

    for (int step = 0; step < steps; ++step) {
        Rint64 size = doc->Size();
        // Any position from 0 to size; with units three in four are rounded down to even, the rest
        // may split a unit.
        Rint64 pos = Rint64(rng() % uint32_t(size + 1));
        if (unit == 2 && rng() % 4 != 0)
            pos &= ~Rint64(1); // mostly whole units, sometimes not
        int op = int(rng() % 3);
        // A quarter of chunks are 1 to 1500 characters, the rest 1 to 6.
        QByteArray chunk = piece(int(rng() % 4 == 0 ? rng() % 1500 : rng() % 6) + 1);
        if (op == 0) {
            doc->InsertBytes(pos, chunk.size(), chunk.constData(), -1, RFile::UndoNone);
        } else if (op == 1 && pos < size) {
            // Deletes up to five times the chunk length, clipped at the end; with pos at the end
            // delete and overwrite do nothing, and the check still runs.
            doc->DeleteBytes(pos, std::min<Rint64>(chunk.size() * 5, size - pos), RFile::UndoNone);
        } else if (pos < size) {
            doc->OverwriteBytes(pos, std::min<Rint64>(chunk.size(), size - pos), chunk.constData(),
                                -1, RFile::UndoNone);
        }
        ASSERT_TRUE(MatchesReference(index, doc.get(), charSet)) << "step " << step << " op " << op;
        // Edits must not leave more nodes loaded than the limit.
        ASSERT_LE(index.GetLoadedNodeCount(), RLineIndex::kMaxLoadedNodes);
        // Every 25th step, 24, 49 and so on, rows are compared with a fresh full scan.
        if (step % 25 == 24) {
            RLineIndex fresh(doc.get(), charSet, byteOrder, 0);
            fresh.ScanLinefeeds(0, doc->Size());
            fresh.SetLongLineLength(24);
            ASSERT_EQ(index.GetRowCount(false), fresh.GetRowCount(false)) << "step " << step;
        }
    }
    doc->RemoveView(&observer);
}

TEST_F(LineIndexTest, RandomEditsMatchAFullRescan)
{
    // Fixed seeds make any failing step repeat.
    RandomEdits(CHARSET_ANSI, 0, "abcdefghij\r\n\n\r", 1, 20261212, 100);
}

TEST_F(LineIndexTest, RandomEditsMatchAFullRescanEbcdic)
{
    // The alphabet includes the class 1 line feed bytes of the reference scan.
    RandomEdits(CHARSET_EBCDIC, 0, "\xC1\xC2\xC3\xC4\x40\x0D\x25\x15\x0D", 1, 7, 50);
}

TEST_F(LineIndexTest, RandomEditsMatchAFullRescanUtf16)
{
    // Run in both byte orders, with different seeds.
    RandomEdits(CHARSET_UNICODE, 0, "abcdefgh\r\n\n\x0c", 2, 11, 50);
    RandomEdits(CHARSET_UNICODE, 1, "abcdefgh\r\n\n\x0c", 2, 12, 50);
}

TEST_F(LineIndexTest, FarLookupsLoadNodesOnDemand)
{
    // 300000 lines of "ab\n": line n starts at 3n, and the empty line after the last LF makes
    // 300001.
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

// Deleting every tenth line from the end back, as Delete Lines does, reloads
// every dropped node on the way: runs of plain LFs and the odd CR LF in one
// node must both come back right, and a node's last line feed ends it.
TEST_F(LineIndexTest, DeletesWalkingBackRebuildDroppedNodes)
{
    QByteArray bytes;
    // 200000 lines of 11 bytes; every line with i % 37 == 5 ends in CR LF.
    const int lines = 200000;
    bytes.reserve(lines * 11);
    for (int i = 0; i < lines; ++i)
        bytes += i % 37 == 5 ? "crlf line\r\n" : "plain line\n";
    auto doc = MakeDoc(bytes);
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    RLineIndexObserver observer(&index);
    doc->AddView(&observer);
    ASSERT_EQ(index.ScanLinefeeds(0, doc->Size()), 1);
    ASSERT_GT(index.GetNodeCount(), RLineIndex::kMaxLoadedNodes);
    for (Rint64 line = lines - 10; line >= 0; line -= 10)
        ASSERT_EQ(doc->DeleteBytes(line * 11, 11, RFile::UndoNone), 11);
    EXPECT_LE(index.GetLoadedNodeCount(), RLineIndex::kMaxLoadedNodes);
    // 200000 - 20000 lines remain, plus the empty line at the end: 180001.
    EXPECT_EQ(index.GetLineCount(), lines - lines / 10 + 1);
    EXPECT_TRUE(MatchesReference(index, doc.get()));
    doc->RemoveView(&observer);
}

TEST_F(LineIndexTest, CharacterSetChangeRescans)
{
    auto doc = MakeDoc(QByteArray("a\0\n\0b\0", 6));
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    index.ScanLinefeeds(0, doc->Size());
    EXPECT_EQ(index.GetLineStart(1), 3);
    // SetCharSet returns 1 when it rescanned and 0 when the set and order did not change.
    EXPECT_EQ(index.SetCharSet(CHARSET_UNICODE, 0), 1);
    EXPECT_EQ(index.GetCharWidth(), 2);
    EXPECT_EQ(index.GetLineStart(1), 4);
    EXPECT_EQ(index.SetCharSet(CHARSET_UNICODE, 0), 0);
    // Big endian reads units 0x6100, 0x0A00 and 0x6200, none a line feed, so one line remains.
    EXPECT_EQ(index.SetCharSet(CHARSET_UNICODE, 1), 1);
    EXPECT_EQ(index.GetLineCount(), 1);
    EXPECT_EQ(index.SetCharSet(CHARSET_UTF8, 0), 1);
    // Going from UTF-8 to ANSI, both class 0 with one-byte units, the test expects 0.
    EXPECT_EQ(index.SetCharSet(CHARSET_ANSI, 0), 0);
}

// A worker reads the index while the document is edited: both locks, in
// order, keep every answer whole.
TEST_F(LineIndexTest, ReadersDuringEdits)
{
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += "line of text\n";
    auto doc = MakeDoc(bytes);
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    RLineIndexObserver observer(&index);
    doc->AddView(&observer);
    index.ScanLinefeeds(0, doc->Size());
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        std::mt19937 rng(3);
        QString text;
        while (!stop.load()) {
            // The reader holds the file lock for each whole query, so the count, start and line it
            // reads agree with each other.
            RFileLocker lock(doc.get());
            Rint64 count = index.GetLineCount();
            // The count is at least 1, so the modulo never divides by zero.
            Rint64 line = Rint64(rng() % uint32_t(count));
            Rint64 start = index.GetLineStart(line);
            if (start < 0 || index.GetLineOfAddress(start) != line)
                bad.fetch_add(1);
            index.GetLineText(line, text, CHARSET_ANSI, 40);
        }
    });
    std::mt19937 rng(4);
    for (int i = 0; i < 400; ++i) {
        // Positions run from 0 to size - 1; odd steps insert a line feed and even steps delete 5
        // bytes.
        Rint64 pos = Rint64(rng() % uint32_t(doc->Size()));
        if (i & 1)
            doc->InsertBytes(pos, 3, "a\nb", -1, RFile::UndoNone);
        else
            doc->DeleteBytes(pos, 5, RFile::UndoNone);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_TRUE(MatchesReference(index, doc.get()));
    doc->RemoveView(&observer);
}

// Above 20 MiB only the first node keeps entries after the scan; edits in
// nodes never loaded rebuild them from the changed bytes.
TEST_F(LineIndexTest, SparseScanAndEditsInUnloadedNodes)
{
    QByteArray bytes;
    bytes.reserve(22 << 20);
    std::mt19937 rng(5);
    // Just over 21 MiB of short lines, one in five ending in CR LF, to pass the 20 MiB sparse
    // threshold.
    while (bytes.size() < (21 << 20)) {
        bytes.append(QByteArray(int(rng() % 12), 'q'));
        bytes.append(rng() % 5 ? "\n" : "\r\n");
    }
    auto doc = MakeDoc(bytes);
    RLineIndex index(doc.get(), CHARSET_ANSI, 0, 0);
    RLineIndexObserver observer(&index);
    doc->AddView(&observer);
    ASSERT_EQ(index.ScanLinefeeds(0, doc->Size()), 1);
    // Nodes are 1024 lines here and only the first keeps entries after the scan.
    EXPECT_EQ(index.GetNodeSize(), 1024);
    EXPECT_EQ(index.GetLoadedNodeCount(), 1);
    const Rint64 mid = doc->Size() / 2;
    // Edits fall far apart, in nodes never loaded, and include CR LF pairs and lone CRs.
    doc->InsertBytes(mid, 5, "a\r\nb\r", -1, RFile::UndoNone);
    doc->DeleteBytes(mid + 4000000, 3000, RFile::UndoNone);
    doc->OverwriteBytes(mid - 3000000, 4, "\n\n\r\r", -1, RFile::UndoNone);
    EXPECT_TRUE(MatchesReference(index, doc.get()));
    EXPECT_LE(index.GetLoadedNodeCount(), RLineIndex::kMaxLoadedNodes);
    doc->RemoveView(&observer);
}
