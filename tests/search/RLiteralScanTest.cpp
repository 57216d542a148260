// The vector literal filter and the finds built on it, on every path the
// processor offers, against a plain byte-by-byte search.
#include "search/RLiteralScan.h"
#include "SearchTestUtil.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <random>

using namespace searchtest;

namespace {

std::vector<RLiteralScan::Path> PathsHere()
{
    std::vector<RLiteralScan::Path> paths;
    for (int p = RLiteralScan::Scalar; p <= RLiteralScan::BestPath(); ++p)
        paths.push_back(RLiteralScan::Path(p));
    return paths;
}

struct ForcedPath
{
    explicit ForcedPath(RLiteralScan::Path p) { RLiteralScan::ForcePath(p); }
    ~ForcedPath() { RLiteralScan::ForcePath(RLiteralScan::Auto); }
};

enum Kind { Exact, AsciiNoCase, Utf16NoCase };

// Whether the pattern (ASCII letters for the case-blind kinds) matches at p.
bool NaiveAt(const uint8_t *p, const QByteArray &pat, Kind kind)
{
    for (int i = 0; i < pat.size(); ++i) {
        const uint8_t c = uint8_t(pat[i]);
        switch (kind) {
        case Exact:
            if (p[i] != c)
                return false;
            break;
        case AsciiNoCase:
            if (std::tolower(p[i]) != std::tolower(c))
                return false;
            break;
        case Utf16NoCase:
            if (std::tolower(p[2 * i]) != std::tolower(c) || p[2 * i + 1] != 0)
                return false;
            break;
        }
    }
    return true;
}

// Leftmost hits that do not overlap, as find all reports them.
Hits Naive(const QByteArray &buf, const QByteArray &pat, Kind kind)
{
    const int len = kind == Utf16NoCase ? 2 * pat.size() : pat.size();
    Hits out;
    const auto *b = reinterpret_cast<const uint8_t *>(buf.constData());
    for (int off = 0; off + len <= buf.size();) {
        if (NaiveAt(b + off, pat, kind)) {
            out.push_back({off, len});
            off += len;
        } else {
            ++off;
        }
    }
    return out;
}

} // namespace

TEST(RLiteralScan, NextMatchesAPlainFilterOnEveryPath)
{
    std::mt19937 rng(7);
    for (RLiteralScan::Path path : PathsHere()) {
        ForcedPath forced(path);
        for (int round = 0; round < 400; ++round) {
            const int len = 1 + int(rng() % 64);
            std::vector<uint8_t> pat(static_cast<size_t>(len)), alt(static_cast<size_t>(len));
            for (int i = 0; i < len; ++i) {
                pat[size_t(i)] = uint8_t(rng() % 4);
                alt[size_t(i)] = rng() % 2 ? pat[size_t(i)] : uint8_t(rng() % 4);
            }
            RLiteralScan scan;
            scan.Set(pat.data(), round % 2 ? alt.data() : nullptr, len);
            ASSERT_EQ(scan.ChosenPath(), path);
            // Spans around the vector widths, from unaligned starts.
            const int span = int(rng() % 200);
            const int from = int(rng() % 40);
            std::vector<uint8_t> buf(size_t(from + span + len));
            for (auto &b : buf)
                b = uint8_t(rng() % 4);
            const uint8_t *a = round % 2 ? alt.data() : pat.data();
            Rint64 expect = from + span;
            for (int s = from; s < from + span; ++s) {
                const uint8_t x = buf[size_t(s + scan.firstOffset)];
                const uint8_t y = buf[size_t(s + scan.lastOffset)];
                if ((x == pat[size_t(scan.firstOffset)] || x == a[scan.firstOffset]) &&
                    (y == pat[size_t(scan.lastOffset)] || y == a[scan.lastOffset])) {
                    expect = s;
                    break;
                }
            }
            ASSERT_EQ(scan.Next(buf.data(), from, from + span), expect)
                << "path " << path << " round " << round;
        }
    }
}

TEST(RLiteralScan, FindAllEqualsNaiveSearchOnEveryPath)
{
    std::mt19937 rng(11);
    const char alphabet[] = {'a', 'A', 'b', 'B', '\0', 'c'};
    for (RLiteralScan::Path path : PathsHere()) {
        ForcedPath forced(path);
        for (int round = 0; round < 150; ++round) {
            const Kind kind = Kind(round % 3);
            const int len = 1 + int(rng() % (kind == Utf16NoCase ? 32 : 64));
            QByteArray pat(len, '\0');
            for (char &c : pat)
                c = kind == Exact ? alphabet[rng() % 6] : "abAB"[rng() % 4];
            // The pattern as it may appear in the bytes, case changed.
            auto form = [&] {
                QByteArray f;
                for (char c : pat) {
                    const char k =
                        kind == Exact ? c : char(rng() % 2 ? std::toupper(c) : std::tolower(c));
                    f += k;
                    if (kind == Utf16NoCase)
                        f += '\0';
                }
                return f;
            };
            const int size = 300 + int(rng() % 3000);
            QByteArray buf(size, '\0');
            for (char &c : buf)
                c = alphabet[rng() % 6];
            const int window = 64 + int(rng() % 200);
            const int flen = kind == Utf16NoCase ? 2 * len : len;
            // Hits at both ends, across window edges and overlapping runs.
            std::vector<int> at = {0, size - flen};
            for (int w = window; w < size; w += window)
                at.push_back(w - int(rng() % uint32_t(flen)));
            at.push_back(size / 2);
            at.push_back(size / 2 + 1);
            for (int a : at)
                if (a >= 0 && a + flen <= size) {
                    const QByteArray f = form();
                    std::memcpy(buf.data() + a, f.constData(), size_t(flen));
                }

            auto doc = MakeDoc(buf);
            Engine e(doc.get());
            e.settings.LimitOccurrences = 0;
            e.settings.MatchCase = kind == Exact;
            if (kind == Exact)
                e.Setup(QString::fromLatin1(pat.toHex(' ')), FIND_HEX);
            else
                e.Setup(QString::fromLatin1(pat), kind == Utf16NoCase ? FIND_UNICODE : FIND_TEXT);
            e.find.WindowSize = window;
            ASSERT_EQ(e.All(), Naive(buf, pat, kind))
                << "path " << path << " kind " << kind << " pattern " << pat.toHex().constData();
        }
    }
}

// A document read from a file is searched in its pieces where they lie in
// memory, with copies only across the seams between them, and elsewhere in
// copied windows read ahead: hits on every seam, pieces the search loads
// itself, pieces already in memory beside pieces that are not, and small
// blocks left by edits.
TEST(RLiteralScan, FindsAcrossPieceSeamsEqualNaiveSearch)
{
    constexpr int kPiece = 16384;
    constexpr int kPieces = 10;
    std::mt19937 rng(5);
    orvotest::TempDir dir;
    for (RLiteralScan::Path path : PathsHere()) {
        ForcedPath forced(path);
        for (int len : {1, 2, 7, 16, 33, 64}) {
            for (int mode = 0; mode < 4; ++mode) {
                QByteArray pat(len, '\0');
                for (char &c : pat)
                    c = "ab"[rng() % 2];
                QByteArray bytes(kPieces * kPiece + 777, '\0');
                for (char &c : bytes)
                    c = "abcd"[rng() % 4];
                auto plant = [&](int at) {
                    if (at >= 0 && at + len <= bytes.size())
                        std::memcpy(bytes.data() + at, pat.constData(), size_t(len));
                };
                plant(0);
                plant(bytes.size() - len);
                for (int k = 1; k < kPieces; ++k) {
                    // Ending on the seam, across it, starting on it, and a
                    // run of two that touch.
                    const int d[] = {-len, -len + 1, -len / 2 - 1, -1, 0, 1};
                    plant(k * kPiece + d[rng() % 6]);
                    if (k == 4) {
                        plant(k * kPiece - len);
                        plant(k * kPiece);
                    }
                }
                const QString name = dir.file(QStringLiteral("seams.bin"));
                ASSERT_TRUE(orvotest::WriteBytes(name, bytes));
                std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
                ASSERT_EQ(doc->Open(name, false), 0);
                if (mode == 1) {
                    // Some pieces in memory, the rest read through copies.
                    std::vector<char> sink(kPiece);
                    for (int k : {2, 3, 7})
                        doc->ReadBytes(Rint64(k) * kPiece, kPiece, sink.data(), true);
                }
                if (mode >= 2) {
                    // Small blocks of their own among the pieces.
                    const char ins[] = "bab";
                    doc->InsertBytes(5 * kPiece - 1, 3, ins, -1, RFile::UndoNone);
                    bytes.insert(5 * kPiece - 1, ins, 3);
                    doc->OverwriteBytes(8 * kPiece + 2, 2, "ab", -1, RFile::UndoNone);
                    std::memcpy(bytes.data() + 8 * kPiece + 2, "ab", 2);
                    doc->DeleteBytes(3 * kPiece + 10, 5, RFile::UndoNone);
                    bytes.remove(3 * kPiece + 10, 5);
                }
                Engine e(doc.get());
                e.settings.LimitOccurrences = 0;
                e.settings.AllowWrapping = 0;
                e.Setup(QString::fromLatin1(pat.toHex(' ')), FIND_HEX);
                e.find.ResidentReads = mode == 1 || mode == 3 ? 0 : 1;
                // Copied windows, each read while the one before is matched.
                if (e.find.ResidentReads == 0)
                    e.find.WindowSize = 3000 + int(rng() % 2000);
                // The second pass finds the pieces the first one loaded in
                // memory and matches them in runs.
                for (int pass = 0; pass < 2; ++pass)
                    ASSERT_EQ(e.All(), Naive(bytes, pat, Exact))
                        << "path " << path << " length " << len << " mode " << mode << " pass "
                        << pass;
                // Single finds stop on the first hit at or after the start.
                for (int k = 1; k < kPieces; ++k) {
                    const int from = k * kPiece - len - 1;
                    const int want = bytes.indexOf(pat, from);
                    if (want < 0)
                        continue;
                    Rint64 pos = from, length = 0;
                    ASSERT_EQ(e.find.FindNext(1, pos, length), 0) << "from " << from;
                    EXPECT_EQ(pos, want) << "from " << from << " mode " << mode;
                }
            }
        }
    }
}

// Windows copied from the file are read ahead on another thread and
// matched as they come, a hit that runs past a window's candidates moving
// the next window's start. Runs of the pattern's own bytes make every
// window edge fall inside, at the start or at the end of a hit.
TEST(RLiteralScan, WindowsReadAheadFindWhatANaiveSearchFinds)
{
    std::mt19937 rng(23);
    orvotest::TempDir dir;
    for (RLiteralScan::Path path : PathsHere()) {
        ForcedPath forced(path);
        for (const Kind kind : {Exact, AsciiNoCase}) {
            for (int len : {1, 2, 3, 8, 31, 64}) {
                QByteArray pat(len, 'a');
                pat[len - 1] = len > 2 ? 'b' : 'a';
                QByteArray bytes(60000 + int(rng() % 5000), '\0');
                for (char &c : bytes)
                    c = "aAbB c"[rng() % (kind == Exact ? 2 : 6)];
                for (int at = 0; at + 3 * len < bytes.size(); at += 1000 + int(rng() % 900))
                    for (int k = 0; k < 3; ++k)
                        std::memcpy(bytes.data() + at + k * len, pat.constData(), size_t(len));
                const QString name = dir.file(QStringLiteral("ahead.bin"));
                ASSERT_TRUE(orvotest::WriteBytes(name, bytes));
                std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
                ASSERT_EQ(doc->Open(name, false), 0);
                Engine e(doc.get());
                e.settings.LimitOccurrences = 0;
                e.settings.AllowWrapping = 0;
                e.settings.MatchCase = kind == Exact;
                if (kind == Exact)
                    e.Setup(QString::fromLatin1(pat.toHex(' ')), FIND_HEX);
                else
                    e.Setup(QString::fromLatin1(pat), FIND_TEXT);
                e.find.ResidentReads = 0;
                for (int window : {200, 1021, 4096 + len / 2}) {
                    e.find.WindowSize = window;
                    ASSERT_EQ(e.All(), Naive(bytes, pat, kind))
                        << "path " << path << " kind " << kind << " length " << len << " window "
                        << window;
                }
            }
        }
    }
}

// Whole words are checked on copied windows, which hold the bytes around
// their candidates, and on pieces matched in place, where the bytes around
// a seam come from both pieces.
TEST(RLiteralScan, WholeWordsInWindowsReadAhead)
{
    QByteArray bytes;
    Hits want;
    for (int i = 0; bytes.size() < 120000; ++i) {
        const char *w = i % 3 == 0 ? "cat " : i % 3 == 1 ? "cats " : "xcat ";
        if (i % 3 == 0)
            want.push_back({bytes.size(), 3});
        bytes += w;
    }
    orvotest::TempDir dir;
    const QString name = dir.file(QStringLiteral("words.txt"));
    ASSERT_TRUE(orvotest::WriteBytes(name, bytes));
    for (RLiteralScan::Path path : PathsHere()) {
        ForcedPath forced(path);
        std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
        ASSERT_EQ(doc->Open(name, false), 0);
        Engine e(doc.get());
        e.settings.LimitOccurrences = 0;
        e.settings.AllowWrapping = 0;
        e.settings.WholeWord = 1;
        e.Setup(QStringLiteral("cat"), FIND_TEXT);
        for (int resident : {0, 1}) {
            e.find.ResidentReads = resident;
            for (int window : {97, 1000, 4097}) {
                e.find.WindowSize = window;
                EXPECT_EQ(e.All(), want)
                    << "path " << path << " resident " << resident << " window " << window;
            }
        }
    }
}
