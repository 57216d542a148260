// Single finds, find all, replacements and replace all over documents.
#include "SearchTestUtil.h"
#include "HeadlessRecorder.h"
#include "base/threads/RUiHooks.h"

#include "base/threads/RProgress.h"
#include "document/RSwapFile.h"

#include <QFile>
#include <cstring>

#include <random>

using namespace searchtest;

TEST(RFind, FindNextForwardBackWrapAndSelection)
{
    // Hits of "abc" lie at 0, 7 and 14.
    auto doc = MakeDoc("abc xx abc yy abc");
    Engine e(doc.get());
    e.Setup(QStringLiteral("abc"), FIND_TEXT);
    // Starting at 1 skips the hit at 0, so the first forward find lands on 7 with length 3.
    Rint64 pos = 1, len = 0;
    EXPECT_EQ(e.find.FindNext(1, pos, len), 0);
    EXPECT_EQ(pos, 7);
    EXPECT_EQ(len, 3);
    // The selection on a hit finds the following hit.
    EXPECT_EQ(e.find.FindNext(1, pos, len), 0);
    EXPECT_EQ(pos, 14);
    // After the last hit: wraps to the first.
    pos = 15;
    // Position 15 is past the start of the last hit, so the forward search reaches the end, wraps
    // and returns 100 with the hit at 0.
    len = 0;
    EXPECT_EQ(e.find.FindNext(1, pos, len), 100);
    EXPECT_EQ(pos, 0);
    // Upward from the middle.
    pos = 13;
    // Searching upward from 13 returns the nearest hit that starts before it, at 7.
    EXPECT_EQ(e.find.FindNext(0, pos, len), 0);
    EXPECT_EQ(pos, 7);

    auto one = MakeDoc("--abc--");
    Engine o(one.get());
    o.settings.AllowWrapping = 0;
    o.Setup(QStringLiteral("abc"), FIND_TEXT);
    pos = 2;
    len = 3;
    // Without wrapping, a selection already on the only hit has nowhere to go: the code is
    // R_NO_OTHER_OCCURRENCE and the selection is left as it was.
    EXPECT_EQ(o.find.FindNext(1, pos, len), R_NO_OTHER_OCCURRENCE);
    EXPECT_EQ(pos, 2);
    EXPECT_EQ(len, 3);
    o.settings.AllowWrapping = 1;
    o.Setup(QStringLiteral("abc"), FIND_TEXT);
    // With wrapping the search comes round to the same hit and returns 100.
    EXPECT_EQ(o.find.FindNext(1, pos, len), 100);
}

TEST(RFind, FindTypesInDocuments)
{
    // "ABC", "aBc" and "abc" lie at 0, 4 and 8, followed by the UTF-16, float, 16-bit and EBCDIC
    // values.
    QByteArray bytes("ABC aBc abc ");
    bytes += QByteArray("\x61\x00\x62\x00", 4); // "ab" UTF-16LE at 12
    bytes += QByteArray("\x00\x00\xC0\x3F", 4); // 1.5f at 16
    bytes += QByteArray("\x01\x02", 2);         // 0x0201 LE / 0x0102 BE at 20
    bytes += QByteArray("\xC1\xC2", 2);         // "AB" in EBCDIC at 22
    auto doc = MakeDoc(bytes);
    struct Case
    {
        const char *value;
        int type;
        int matchCase;
        int endian;
        Hits hits;
    } cases[] = {
        {"abc", FIND_TEXT, 0, 0, {{0, 3}, {4, 3}, {8, 3}}},
        {"abc", FIND_TEXT, 1, 0, {{8, 3}}},
        {"61 62", FIND_HEX, 0, 0, {{8, 2}}},
        {"AB", FIND_UNICODE, 0, 0, {{12, 4}}},
        {"ab", FIND_UNICODE, 1, 1, {}},
        {"1.5", FIND_FLOAT, 0, 0, {{16, 4}}},
        {"513", FIND_UINT16, 0, 0, {{20, 2}}},
        {"258", FIND_UINT16, 0, 1, {{20, 2}}},
        {"ab", FIND_EBCDIC, 0, 0, {{22, 2}}},
        {"AB", FIND_EBCDIC, 1, 0, {{22, 2}}},
    };
    // Each case gets a fresh engine, so MatchCase from one case does not carry into the next; hex
    // values match bytes exactly, so "61 62" hits only at 8 because "aBc" at 4 has 0x42 after
    // 0x61.
    for (const Case &c : cases) {
        Engine e(doc.get());
        e.settings.MatchCase = c.matchCase;
        // Endian 1 reads big-endian, so 258 (0x0102) matches the same bytes 01 02 that 513
        // (0x0201) matches little-endian, and big-endian "ab" finds nothing in the little-endian
        // text at 12.
        e.Setup(QString::fromLatin1(c.value), c.type, c.endian);
        EXPECT_EQ(e.All(), c.hits) << c.value << " type " << c.type;
    }
}

TEST(RFind, WholeWordsAndTolerance)
{
    auto doc = MakeDoc("concat cat5 cat a5b 15");
    Engine e(doc.get());
    e.settings.WholeWord = 1;
    e.Setup(QStringLiteral("cat"), FIND_TEXT);
    // The "cat" at 3 sits inside "concat" and is skipped; the ones at 7 and 12 count as whole
    // words.
    EXPECT_EQ(e.All(), (Hits{{7, 3}, {12, 3}}));
    // A letter before a digit-only value does not break the word; a digit does.
    e.Setup(QStringLiteral("5"), FIND_TEXT);
    // The "5" at 10 follows the letter 't' and the one at 17 lies between letters, while the "5"
    // at 21 follows the digit 1.
    EXPECT_EQ(e.All(), (Hits{{10, 1}, {17, 1}}));

    // Three doubles at 0, 8 and 16: 1.505, 1.51 and 1.5.
    QByteArray dbl(24, '\0');
    const double v[3] = {1.505, 1.51, 1.5};
    std::memcpy(dbl.data(), v, 24);
    auto d = MakeDoc(dbl);
    Engine t(d.get());
    t.Setup(QStringLiteral("1.5"), FIND_DOUBLE);
    // The default tolerance ".01" accepts 1.505, 0.005 away, as well as the exact 1.5, but not
    // 1.51.
    EXPECT_EQ(t.All(), (Hits{{0, 8}, {16, 8}}));
    t.settings.Tolerance = QStringLiteral("x"); // does not convert: exact bytes
    t.Setup(QStringLiteral("1.5"), FIND_DOUBLE);
    EXPECT_EQ(t.All(), (Hits{{16, 8}}));
}

TEST(RFind, Wildcards)
{
    auto hex = MakeDoc(QByteArray("\x41\x00\x7F\x4F\x00\x00\x51\x00\x00", 9));
    Engine h(hex.get());
    h.settings.Method = 1;
    h.Setup(QStringLiteral("4? 00 ??"), FIND_HEX);
    EXPECT_EQ(h.All(), (Hits{{0, 3}, {3, 3}}));

    // "abc" at 0, "ac" at 4, "a" at 7 with 24 x before the "c" at 32, then "a" at 34 with 25 y
    // before the last "c" at 60.
    QByteArray text = "abc|ac|a" + QByteArray(24, 'x') + "c|a" + QByteArray(25, 'y') + "c";
    auto doc = MakeDoc(text);
    Engine e(doc.get());
    e.settings.Method = 1;
    e.Setup(QStringLiteral("a*c"), FIND_TEXT);
    // The third hit spans 7 to 32, 26 bytes: 24 x fit under the star while the 25 y after the "a"
    // at 34 do not, in line with the default MaxWildcardLength of 24.
    EXPECT_EQ(e.All(), (Hits{{0, 3}, {4, 2}, {7, 26}}));
    // Only wildcards: nothing is found.
    e.Setup(QStringLiteral("*?"), FIND_TEXT);
    EXPECT_TRUE(e.All().empty());
    // A match at the document's very end, and "?" at its start.
    e.Setup(QStringLiteral("?bc"), FIND_TEXT);
    EXPECT_EQ(e.All(), (Hits{{0, 3}}));
    e.Setup(QStringLiteral("y*c"), FIND_TEXT);
    // The last hit's start plus length must equal the size, so a match ending on the final byte is
    // found.
    EXPECT_EQ(e.All().back().first + e.All().back().second, text.size());
    // Case is ignored for text literals.
    e.Setup(QStringLiteral("A?C"), FIND_TEXT);
    EXPECT_EQ(e.All(), (Hits{{0, 3}}));
}

TEST(RFind, RegularExpressions)
{
    // "Fox12zz" starts at 4, "fox7zz" at 16 after "two ", and the last line "fox" at 23.
    auto doc = MakeDoc("one Fox12zz\ntwo fox7zz\nfox");
    Engine e(doc.get());
    e.settings.Method = 2;
    e.Setup(QStringLiteral("fox[0-9]+zz"), FIND_TEXT);
    EXPECT_EQ(e.All(), (Hits{{4, 7}, {16, 6}}));
    e.settings.MatchCase = 1;
    e.Setup(QStringLiteral("fox[0-9]+zz"), FIND_TEXT);
    EXPECT_EQ(e.All(), (Hits{{16, 6}}));
    e.Setup(QStringLiteral("^fox"), FIND_TEXT);
    // Lines start at 0, 12 and 23, and only the one at 23 begins with "fox".
    EXPECT_EQ(e.All(), (Hits{{23, 3}}));
    // "^" searched from the middle of a line does not match at the window start.
    Rint64 pos = 16, len = 0;
    // The window starts at 16, where "fox7zz" sits mid-line, so "^" must not match there; the next
    // line start at 23 is found.
    e.find.RangeStart = 16;
    e.find.RangeSize = 10;
    EXPECT_EQ(e.find.FindNext(1, pos, len), 0);
    EXPECT_EQ(pos, 23);

    e.Setup(QStringLiteral("a(b"), FIND_TEXT);
    // A bad expression sets RegexError and its text, and finding with it yields no hits; the next
    // valid Setup clears the flag.
    EXPECT_EQ(e.find.RegexError, 1);
    EXPECT_FALSE(e.find.RegexErrorText.isEmpty());
    EXPECT_TRUE(e.All().empty());
    e.Setup(QStringLiteral("f.x"), FIND_TEXT);
    EXPECT_EQ(e.find.RegexError, 0);

    // UTF-16: the expression in the page's byte order.
    QByteArray wide;
    // Each byte of "a fox9zz" is followed by zero, so "fox" starts at byte 4 and "fox9zz" covers
    // 12 bytes.
    for (char c : QByteArray("a fox9zz"))
        wide += c, wide += '\0';
    auto w = MakeDoc(wide);
    Engine u(w.get());
    u.settings.Method = 2;
    u.Setup(QStringLiteral("fox[0-9]+zz"), FIND_UNICODE);
    EXPECT_EQ(u.All(), (Hits{{4, 12}}));
}

TEST(RFind, RegexReplaceWithCaptures)
{
    auto doc = MakeDoc("john smith; ann lee");
    Engine e(doc.get());
    e.settings.Method = 2;
    // $2 is upper-cased between \U and \E, ${first} is the named group, and ${nope} names no
    // group: it adds nothing and its name is kept in GroupError.
    e.SetupReplace(QStringLiteral("(?<first>\\w+) (\\w+)"), FIND_TEXT,
                   QStringLiteral("\\U$2\\E, ${first}${nope}"));
    Rint64 pos = 0, last = 0;
    int limit = 0;
    EXPECT_EQ(e.find.ReplaceAll(nullptr, pos, &last, false, &limit), 2);
    EXPECT_EQ(Contents(doc.get()), QByteArray("SMITH, john; LEE, ann"));
    EXPECT_EQ(e.find.GroupError, QStringLiteral("nope"));
    // \u: lower-case, then the first character upper-case.
    e.SetupReplace(QStringLiteral("(SMITH)"), FIND_TEXT, QStringLiteral("\\u$1"));
    pos = 0;
    e.find.ReplaceAll(nullptr, pos, &last, false, &limit);
    EXPECT_EQ(Contents(doc.get()), QByteArray("Smith, john; LEE, ann"));
}

TEST(RFind, ReplaceAllEdgeCases)
{
    auto doc = MakeDoc("a-b-c");
    Engine e(doc.get());
    e.SetupReplace(QStringLiteral("-"), FIND_TEXT, QString());
    Rint64 pos = 0, last = 0;
    int limit = 0;
    // Both "-" are removed by the empty replacement, leaving "abc".
    EXPECT_EQ(e.find.ReplaceAll(nullptr, pos, &last, false, &limit), 2);
    EXPECT_EQ(Contents(doc.get()), QByteArray("abc"));

    // An empty expression match replaced by nothing ends without a change.
    e.settings.Method = 2;
    // "x*" matches empty at every position; replacing such matches by nothing must end and leave
    // the document as it was.
    e.SetupReplace(QStringLiteral("x*"), FIND_TEXT, QString());
    pos = 0;
    e.find.ReplaceAll(nullptr, pos, &last, false, &limit);
    EXPECT_EQ(Contents(doc.get()), QByteArray("abc"));

    // "$": each line end once.
    auto lines = MakeDoc("ab\ncd\nef\n");
    Engine l(lines.get());
    l.settings.Method = 2;
    l.SetupReplace(QStringLiteral("$"), FIND_TEXT, QStringLiteral(";"));
    pos = 0;
    // "$" matches before each of the three line feeds, and each match is replaced once, so ";"
    // lands before every "\n".
    EXPECT_EQ(l.find.ReplaceAll(nullptr, pos, &last, false, &limit), 3);
    EXPECT_EQ(Contents(lines.get()), QByteArray("ab;\ncd;\nef;\n"));

    // Pad with zeros.
    auto pad = MakeDoc("xABCDx");
    Engine p(pad.get());
    p.settings.PadWithZeros = 1;
    // "ABCD", 4 bytes, replaced by "12", 2 bytes, gets two zero bytes after it, so the document
    // keeps its six-byte size.
    p.SetupReplace(QStringLiteral("ABCD"), FIND_TEXT, QStringLiteral("12"));
    pos = 0;
    EXPECT_EQ(p.find.ReplaceAll(nullptr, pos, &last, false, &limit), 1);
    EXPECT_EQ(Contents(pad.get()), QByteArray("x12\0\0x", 6));
}

TEST(RFind, ReplaceNextCodes)
{
    auto doc = MakeDoc("ab ab");
    Engine e(doc.get());
    e.SetupReplace(QStringLiteral("ab"), FIND_TEXT, QStringLiteral("xyz"));
    Rint64 pos = 0, len = 0;
    // With pos 0 and len 0 the selection is no hit, so the call only selects the hit at 0 and
    // replaces nothing.
    EXPECT_EQ(e.find.ReplaceNext(1, pos, len), 0); // selection is no hit: found only
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(len, 2);
    // The selection is now a hit: it becomes "xyz", and the next hit, moved from 3 to 4 by the
    // longer text, is selected with code 101.
    EXPECT_EQ(e.find.ReplaceNext(1, pos, len), 101);
    EXPECT_EQ(pos, 4);
    // The last hit is replaced, code 102 is returned and the new "xyz" at 4 stays selected with
    // length 3.
    EXPECT_EQ(e.find.ReplaceNext(1, pos, len), 102);
    EXPECT_EQ(Contents(doc.get()), QByteArray("xyz xyz"));
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(len, 3);
}

TEST(RFind, EqualLengthReplaceAllPastTheLimitReplacesAllAndListsUpToIt)
{
    // A window's replacements are recorded together: up to the limit, the
    // list marked as cut, every hit still replaced; and with no limit all.
    for (const bool limited : {true, false}) {
        // Hits of "xx" lie at 0, 3, 6, 9 and 12; all five are replaced either way.
        auto doc = MakeDoc("xx.xx.xx.xx.xx");
        doc->EnsureUndoLog();
        Engine e(doc.get());
        e.settings.MatchCase = 1;
        e.settings.LimitOccurrences = limited ? 1 : 0;
        e.settings.OccurrenceLimit = 3;
        e.SetupReplace(QStringLiteral("xx"), FIND_TEXT, QStringLiteral("yz"));
        Rint64 pos = 0, last = 0;
        int limit = 0;
        RFindRanges set;
        EXPECT_EQ(e.find.ReplaceAll(&set, pos, &last, false, &limit), 5) << limited;
        EXPECT_EQ(Contents(doc.get()), QByteArray("yz.yz.yz.yz.yz"));
        ASSERT_EQ(set.GetFileCount(), 1);
        // With the limit on, the list stops at 3 hits, LimitReached is set and the out-parameter
        // is 1; the third listed hit starts at 6.
        EXPECT_EQ(set.GetFile(0)->HitCount(), limited ? 3 : 5);
        EXPECT_EQ(set.GetFile(0)->LimitReached, limited ? 1 : 0);
        EXPECT_EQ(limit, limited ? 1 : 0);
        EXPECT_EQ(set.GetFile(0)->Hits->GetItem(2).start, 6);
    }
}

TEST(RFind, FindAllLimitStraddleAndMark)
{
    auto doc = MakeDoc("xx xx xx xx xx");
    Engine e(doc.get());
    e.settings.OccurrenceLimit = 3;
    e.Setup(QStringLiteral("xx"), FIND_TEXT);
    RFindRanges set;
    // Five hits with a limit of 3 end the search with R_OCCURRENCE_LIMIT and three listed hits.
    EXPECT_EQ(e.find.FindAll(&set, 0), R_OCCURRENCE_LIMIT);
    ASSERT_EQ(set.GetFileCount(), 1);
    EXPECT_EQ(set.GetFile(0)->HitCount(), 3);
    EXPECT_EQ(set.GetFile(0)->LimitReached, 1);

    // Tiny windows: hits across window borders are found exactly once.
    QByteArray big;
    // 500 copies of "..needle" make 4000 bytes with a hit every 8 bytes; a 7-byte window is one
    // byte longer than the 6-byte value, so most hits cross a window border.
    for (int i = 0; i < 500; ++i)
        big += "..needle";
    auto b = MakeDoc(big);
    Engine w(b.get());
    w.find.WindowSize = 7;
    w.Setup(QStringLiteral("needle"), FIND_TEXT);
    EXPECT_EQ(w.All().size(), 500u);
    w.find.WindowSize = 7;
    w.settings.Method = 2;
    w.Setup(QStringLiteral("ne+dle"), FIND_TEXT);
    w.find.WindowSize = 7;
    // The expression must also find each of the 500 hits exactly once despite the tiny windows.
    EXPECT_EQ(w.All().size(), 500u);

    // A text page with a byte-order mark never reports a hit inside it.
    auto bom = MakeDoc(QByteArray("\xFF\xFE"
                                  "a\0",
                                  4));
    Engine m(bom.get(), true, 2);
    m.Setup(QStringLiteral("FF FE"), FIND_HEX);
    // FF FE matches bytes 0 and 1, but those bytes are the byte-order mark, so no hit is reported.
    EXPECT_TRUE(m.All().empty());
}

TEST(RFind, BadInputCodes)
{
    auto doc = MakeDoc("abcabc");
    Engine e(doc.get());
    e.Setup(QString(), FIND_TEXT);
    Rint64 pos = 0, len = 0;
    // An empty value gives -1.
    EXPECT_EQ(e.find.FindNext(1, pos, len), -1);
    e.Setup(QStringLiteral("300"), FIND_UINT8);
    // 300 does not fit in an unsigned byte, so no pattern is built and the find fails with -1.
    EXPECT_EQ(e.find.PatternLength, 0);
    EXPECT_EQ(e.find.FindNext(1, pos, len), -1);
    // A range past the end: reading finds no bytes there.
    e.find.SetupFind(&e.page, e.settings, QStringLiteral("abc"), nullptr, 0, FIND_TEXT, 0, 1, 10,
                     5);
    // The document has 6 bytes, so a range starting at 10 holds nothing to read.
    EXPECT_EQ(e.find.FindNext(1, pos, len), -1);
    e.find.ClampRange();
    // Clamping a range that starts beyond the end leaves it empty.
    EXPECT_EQ(e.find.RangeSize, 0);
}

TEST(RFind, CancelKeepsHitsFoundSoFar)
{
    QByteArray bytes;
    // 4000 copies of "hit." make 16000 bytes and 4000 hits, far more than one 100-byte window
    // holds.
    for (int i = 0; i < 4000; ++i)
        bytes += "hit.";
    auto doc = MakeDoc(bytes);
    Engine e(doc.get());
    e.Setup(QStringLiteral("hit"), FIND_TEXT);
    e.find.WindowSize = 100;
    e.Setup(QStringLiteral("hit"), FIND_TEXT);
    // The first range update cancels the current thread's progress, so FindAll returns R_CANCELLED
    // with the hits listed so far.
    QObject::connect(&e.find, &RFind::FindRangesUpdated,
                     [] { RProgress::GetForThread()->Cancel(); });
    RFindRanges set;
    EXPECT_EQ(e.find.FindAll(&set, 0), R_CANCELLED);
    ASSERT_EQ(set.GetFileCount(), 1);
    EXPECT_GT(set.GetFile(0)->HitCount(), 0);
    EXPECT_LT(set.GetFile(0)->HitCount(), 4000);
    // The cancel reason lives on the thread's progress object, so it is reset for tests that run
    // later on this thread.
    RProgress::GetForThread()->CancelReason.store(0);
}

TEST(RFind, RefusedEditsReportCountAndCode)
{
    auto doc = MakeDoc("aXa");
    doc->SetReadOnly(true);
    Engine e(doc.get());
    e.SetupReplace(QStringLiteral("a"), FIND_TEXT, QStringLiteral("bb"));
    Rint64 pos = 0, last = 0;
    int limit = 0;
    RFindRanges set;
    // A read-only document refuses the edit: ReplaceAll returns -1, the refusal code is
    // R_READ_ONLY and nothing changes.
    EXPECT_EQ(e.find.ReplaceAll(&set, pos, &last, false, &limit), -1);
    EXPECT_EQ(set.RefusalCode, R_READ_ONLY);
    EXPECT_EQ(Contents(doc.get()), QByteArray("aXa"));
}

// Replace all with a longer text in a 64 MiB document, against a model,
// then undone in one step.
TEST(RFind, ReplaceAllLargeDocumentAgainstModelAndUndo)
{
    // The random bytes come from a fixed seed, four at a time, so every run sees the same
    // document.
    const int size = 64 << 20;
    QByteArray bytes(size, '\0');
    std::mt19937 rng(7);
    for (int i = 0; i < size; i += 4) {
        const uint32_t x = rng();
        std::memcpy(bytes.data() + i, &x, 4);
    }
    for (int i = 0; i < size; ++i) // no stray hits in the random bytes
        if (bytes[i] == 'Q')
            bytes[i] = 'q';
    // size / 20000 is 3355, so the 20000 copies of "QZQ" start 3355 bytes apart from offset 10 and
    // never overlap.
    for (int k = 0; k < 20000; ++k)
        std::memcpy(bytes.data() + qint64(k) * (size / 20000) + 10, "QZQ", 3);
    auto doc = MakeDoc(bytes);
    const QByteArray original = Contents(doc.get());
    Engine e(doc.get());
    e.settings.MatchCase = 1;
    e.SetupReplace(QStringLiteral("QZQ"), FIND_TEXT, QStringLiteral("<long>"));
    Rint64 pos = 0, last = 0;
    int limit = 0;
    RFindRanges set;
    // Each 3-byte hit grows to 6 bytes, adding 60000 bytes in total.
    EXPECT_EQ(e.find.ReplaceAll(&set, pos, &last, false, &limit), 20000);
    QByteArray model = original;
    model.replace("QZQ", "<long>");
    EXPECT_TRUE(Contents(doc.get()) == model);
    EXPECT_EQ(set.GetTotalCount(), 20000);
    // The whole replace all is one undo step, so a single Undo restores the original.
    EXPECT_EQ(doc->UndoLog()->Undo() >= 0, true);
    EXPECT_TRUE(Contents(doc.get()) == original);
}

TEST(RFind, EqualLengthReplaceAllInAnOpenedFileAgainstModelAndUndo)
{
    // Pieces still backed by the file are filled from the window the hits
    // were found in: hits across piece and window edges, pieces edited
    // before, and a memory limit low enough that edited pieces are evicted.
    RSwapFile *swap = RSwapFile::Get();
    const Rint64 savedLimit = swap->MemoryLimit();
    // 8 MiB of memory against a 24 MiB document forces edited pieces out of memory during the
    // replace.
    swap->SetMemoryLimit(8 << 20);
    const int size = 24 << 20;
    QByteArray bytes(size, '\0');
    std::mt19937 rng(11);
    for (int i = 0; i < size; ++i) {
        bytes[i] = char(rng() & 0xff);
        if (bytes[i] == 'Q')
            bytes[i] = 'q';
    }
    // Copies start at 7 and follow every 1000 to 40999 bytes; with 'Q' removed from the random
    // bytes, every occurrence comes from these writes and the ones below.
    for (Rint64 p = 7; p + 4 < size; p += 1000 + Rint64(rng() % 40000))
        std::memcpy(bytes.data() + p, "QQxQ", 4);
    // These copies start 2 bytes before offsets that are multiples of 16384, so each straddles
    // one.
    for (Rint64 edge = 16384; edge + 4 < size; edge += 16384 * 97)
        std::memcpy(bytes.data() + edge - 2, "QQxQ", 4);
    orvotest::TempDir dir;
    const QString path = dir.file(QStringLiteral("hits.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), size);
    }
    std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
    ASSERT_EQ(doc->Open(path, false), 0);
    doc->EnsureUndoLog();
    // An edit before: its piece no longer matches the file.
    doc->OverwriteBytes(5000000, 4, "QQxQ", -1, RFile::UndoSingle);
    // The same four bytes go into the model so it matches the document after the edit.
    std::memcpy(bytes.data() + 5000000, "QQxQ", 4);
    const QByteArray original = bytes;
    Engine e(doc.get());
    e.settings.MatchCase = 1;
    e.SetupReplace(QStringLiteral("QQxQ"), FIND_TEXT, QStringLiteral("RSTU"));
    Rint64 pos = 0, last = 0;
    int limit = 0;
    // The expected count comes from the model itself, so copies that overwrote one another are
    // counted as they ended up.
    const int want = original.count("QQxQ");
    // Clearing the recorder lets the warning check below see only what this replace reported.
    orvotest::Recorder()->ClearRecord();
    RFindRanges set;
    EXPECT_EQ(e.find.ReplaceAll(&set, pos, &last, false, &limit), want);
    QByteArray model = original;
    model.replace("QQxQ", "RSTU");
    EXPECT_TRUE(Contents(doc.get()) == model);
    EXPECT_EQ(set.GetTotalCount(), want);
    // After the replace, pos points just past the last replacement.
    EXPECT_EQ(pos, model.lastIndexOf("RSTU") + 4);
    // One step, labelled as a replacement.
    RUndoLog *log = doc->UndoLog();
    EXPECT_EQ(log->CurrentUndoKind(), 13);
    EXPECT_TRUE(orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning).isEmpty());
    // An insert after it, then both undone and redone.
    doc->InsertBytes(3, 2, "ab", -1, RFile::UndoSingle);
    // The first Undo removes the insert and the second the replace all as one step; Redo and Undo
    // then move between model and original.
    EXPECT_EQ(log->Undo(), 1);
    EXPECT_TRUE(Contents(doc.get()) == model);
    EXPECT_EQ(log->Undo(), 1);
    EXPECT_TRUE(Contents(doc.get()) == original);
    EXPECT_EQ(log->Redo(), 1);
    EXPECT_TRUE(Contents(doc.get()) == model);
    EXPECT_EQ(log->Undo(), 1);
    EXPECT_TRUE(Contents(doc.get()) == original);
    // The only step left is the OverwriteBytes made before the replace.
    EXPECT_EQ(log->UndoCount(), 1); // the single edit made before
    // The swap object is shared, so its memory limit is set back for the tests that follow.
    swap->SetMemoryLimit(savedLimit);
}

TEST(RFind, SizeChangeRefusedOnFixedSizeDocuments)
{
    std::unique_ptr<RFile> drive(NewFileObject(RFile::KindDocument, RFile::DeviceLogicalDrive));
    drive->InsertBytes(0, 6, "ab--ab", -1, RFile::UndoNone, true);
    // The test runs only if a fixed-size document holding these six bytes could be made.
    if (drive->IsPlainFile() || drive->Size() != 6)
        GTEST_SKIP() << "no fixed-size document without a drive";
    drive->EnsureUndoLog();
    Engine e(drive.get());
    e.SetupReplace(QStringLiteral("ab"), FIND_TEXT, QStringLiteral("abc"));
    Rint64 pos = 0, len = 2;
    // A longer replacement would change the size, so ReplaceNext refuses with R_SIZE_FIXED and
    // leaves the bytes alone.
    EXPECT_EQ(e.find.ReplaceNext(1, pos, len), R_SIZE_FIXED);
    EXPECT_EQ(Contents(drive.get()), QByteArray("ab--ab"));
    e.SetupReplace(QStringLiteral("ab"), FIND_TEXT, QStringLiteral("xy"));
    Rint64 last = 0;
    int limit = 0;
    pos = 0;
    // An equal-length replacement keeps the size, and both hits are replaced.
    EXPECT_EQ(e.find.ReplaceAll(nullptr, pos, &last, false, &limit), 2);
    EXPECT_EQ(Contents(drive.get()), QByteArray("xy--xy"));
}

// Finds over a document that the memory setting could hold whole still keep
// none of the blocks they read: the blocks in memory are the ones edits made.
TEST(RFind, FindsKeepNoBlocksTheyRead)
{
    orvotest::TempDir dir;
    const QString path = dir.file("doc.bin");
    QByteArray bytes(4 << 20, 'a');
    bytes.replace(3 << 20, 6, "needle");
    ASSERT_TRUE(orvotest::WriteBytes(path, bytes));
    RSwapFile *swap = RSwapFile::Get();
    const Rint64 savedLimit = swap->MemoryLimit();
    // A limit of 2^40 bytes could hold the whole 4 MiB document, so any growth in BytesInMemory
    // would come from blocks a find kept.
    swap->SetMemoryLimit(Rint64(1) << 40);
    {
        std::unique_ptr<RFile> doc(NewFileObject(RFile::KindDocument, 0));
        ASSERT_EQ(doc->Open(path, false), 0);
        doc->EnsureUndoLog();
        ASSERT_FALSE(doc->IsLargeFile());
        const Rint64 before = swap->BytesInMemory();
        Engine e(doc.get());
        e.settings.AllowWrapping = 0;
        // Each value is tried forward from 0, as a find all, and backward from the last byte;
        // "absent" makes every search read the whole document.
        for (const char *value : {"needle", "absent"}) {
            SCOPED_TRACE(value);
            e.Setup(QString::fromLatin1(value), FIND_TEXT);
            Rint64 pos = 0, len = 0;
            e.find.FindNext(1, pos, len);
            e.All();
            pos = doc->Size() - 1;
            e.find.FindNext(0, pos, len);
            EXPECT_EQ(swap->BytesInMemory(), before);
        }
        // A replace all keeps what it changed, not what it read.
        e.SetupReplace(QStringLiteral("needle"), FIND_TEXT, QStringLiteral("NEEDLE"));
        Rint64 pos = 0, last = 0;
        int limit = 0;
        ASSERT_EQ(e.find.ReplaceAll(nullptr, pos, &last, false, &limit), 1);
        // Replacing one 6-byte hit may keep the edited block, but the growth must stay under 1
        // MiB, well below the 4 MiB that was read.
        EXPECT_LT(swap->BytesInMemory() - before, 1 << 20);
        EXPECT_EQ(Contents(doc.get()).mid(3 << 20, 6), QByteArray("NEEDLE"));
    }
    swap->SetMemoryLimit(savedLimit);
}
