// Result sets: entries, rows, counting, edit adjustments, texts and import.
#include "SearchTestUtil.h"
#include "HeadlessRecorder.h"

#include "base/threads/RUiHooks.h"
#include "document/RLineIndex.h"

#include <QFile>

#include <thread>

using namespace searchtest;

namespace {
// Adds an entry and hits at 0, step, 2*step and so on, each 4 bytes with background 1. Later hits
// go to the entry just added.
void AddEntry(RFindRanges &set, int index, int hits, Rint64 step = 10)
{
    set.AddFile(index, QStringLiteral("f%1").arg(index), QStringLiteral("x"), 100, 0, QString(), 0,
                1, 0, 0);
    for (int i = 0; i < hits; ++i)
        set.AddHit(i * step, 4, RColor(-1, 1), nullptr);
}

void WriteText(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

TEST(RFindRanges, EntriesRowsAndCounts)
{
    RFindRanges set;
    EXPECT_EQ(set.GetTotalCount(), 0);
    // An empty set builds zero rows.
    EXPECT_EQ(set.UpdateIndex(), 0);
    EXPECT_EQ(set.FindFileRowAbove(3), -1);
    AddEntry(set, 0, 2);
    AddEntry(set, 1, 3);
    // Seven rows: one file row and two hits, then one file row and three hits (rows 3 to 6).
    EXPECT_EQ(set.UpdateIndex(), 7);
    EXPECT_TRUE(set.IsFileRow(3));
    // Row 5 is the second hit of the second entry, so its start is 1*10.
    EXPECT_EQ(set.GetRowHitIndex(5), 1);
    EXPECT_EQ(set.GetRowStart(5), 10);
    EXPECT_EQ(set.FindFileRowAbove(6), 3);
    // A negative row is returned unchanged.
    EXPECT_EQ(set.FindFileRowAbove(-2), -2);
    // Collapsing entry 0 hides its two hit rows: 7-2=5.
    set.SetRowExpanded(0, 0);
    EXPECT_EQ(set.UpdateIndex(), 5);
    set.FileRowsOnly = 1;
    // Only the two file rows remain, yet the total still counts all five hits.
    EXPECT_EQ(set.UpdateIndex(), 2);
    EXPECT_EQ(set.GetTotalCount(), 5);

    // Removing an entry before the current one keeps the current entry.
    EXPECT_EQ(set.CurrentFile, 1);
    // The current entry slides from 1 to 0 and still has its three hits.
    EXPECT_EQ(set.RemoveFile(0), 0);
    EXPECT_EQ(set.CurrentFile, 0);
    EXPECT_EQ(set.GetCurrentFileCount(), 3);
    // An index past the last entry gives -1.
    EXPECT_EQ(set.RemoveFile(5), -1);
    EXPECT_EQ(set.RemoveFile(0), 0);
    // With no entries left there is no current entry, so AddHit has nowhere to go and returns -1.
    EXPECT_EQ(set.CurrentFile, -1);
    EXPECT_EQ(set.AddHit(0, 1, RColor(), nullptr), -1);

    // Counting only stores no entries but still counts files and hits, and RemoveFile(0) still
    // returns 0.
    RFindRanges counting;
    counting.CountOnly = 1;
    AddEntry(counting, 0, 4);
    EXPECT_EQ(counting.GetFileCount(), 0);
    EXPECT_EQ(counting.FileCount, 1);
    EXPECT_EQ(counting.GetTotalCount(), 4);
    EXPECT_EQ(counting.GetCurrentFileCount(), 4);
    EXPECT_EQ(counting.RemoveFile(0), 0);
}

TEST(RFindRanges, TruncatedTextsAndEditAdjustments)
{
    // The hits follow a document: its edits move them.
    auto doc = MakeDoc(QByteArray(100, 'a'));
    RFindRanges set;
    set.FollowDocument(doc.get());
    // The 9000-character find text is cut to 8196 characters plus "...". The 8195-character
    // replace text is kept whole.
    set.AddFile(0, QStringLiteral("f"), QString(9000, QLatin1Char('a')), 0, 0,
                QString(8195, QLatin1Char('b')), 0, 1, 0, 0);
    EXPECT_EQ(set.GetFile(0)->FindText.size(), 8196 + 3);
    EXPECT_TRUE(set.GetFile(0)->FindText.endsWith(QLatin1String("...")));
    EXPECT_EQ(set.GetFile(0)->ReplaceText.size(), 8195);

    // Hit at 10..13.
    set.AddHit(10, 4, RColor(-1, 5), nullptr);
    // A delete before the hit shifts it to 8 and removes nothing.
    doc->DeleteBytes(0, 2, RFile::UndoNone);
    EXPECT_EQ(set.TakeRemovedHits(), 0);
    EXPECT_EQ(set.GetFile(0)->Hits->GetItem(0).start, 8);
    doc->InsertBytes(8, 3, "xyz", -1, RFile::UndoNone);
    EXPECT_EQ(set.TakeRemovedHits(), 0); // at the first byte: moves
    EXPECT_EQ(set.GetFile(0)->Hits->GetItem(0).start, 11);
    // Two bytes inserted at 12, inside 11..14, make the hit 4+2=6 long.
    doc->InsertBytes(12, 2, "xy", -1, RFile::UndoNone); // inside: grows
    EXPECT_EQ(set.GetFile(0)->Hits->GetItem(0).length, 6);
    set.UpdateIndex();
    // Deleting byte 13, inside 11..16, takes the whole hit, leaving only the file row.
    doc->DeleteBytes(13, 1, RFile::UndoNone);
    EXPECT_EQ(set.TakeRemovedHits(), 1); // inside: removed whole
    EXPECT_EQ(set.GetFile(0)->HitCount(), 0);
    EXPECT_EQ(set.GetRowCount(), 1);
}

TEST(RFindRanges, HitsAnEditTakesGoOnTheirOwnAndTheirShowerHears)
{
    auto doc = MakeDoc(QByteArray(100, 'a'));
    RFindRanges set;
    set.FollowDocument(doc.get());
    set.AddFile(0, QStringLiteral("f"), QStringLiteral("aa"), 0, 0, QString(), 0, 1, 0, 0);
    for (Rint64 at : {10, 30, 50})
        set.AddHit(at, 4, RColor(-1, 5), nullptr);
    set.UpdateIndex();
    const int rows = set.GetRowCount();
    int told = 0;
    // Called once for each edit that takes hits.
    set.onHitsRemoved = [&] { ++told; };
    // Nobody asks for the removed hits: the delete drops the hit and the
    // rows follow at once.
    doc->DeleteBytes(11, 1, RFile::UndoNone);
    EXPECT_EQ(set.GetFile(0)->HitCount(), 2);
    EXPECT_EQ(set.GetRowCount(), rows - 1);
    EXPECT_EQ(told, 1);
    // An overwrite of a hit's byte takes it whole; one past every hit and
    // an insert take none.
    doc->OverwriteBytes(31, 1, "x", -1, RFile::UndoNone);
    EXPECT_EQ(set.GetFile(0)->HitCount(), 1);
    EXPECT_EQ(set.GetFile(0)->Hits->GetItem(0).start, 49);
    EXPECT_EQ(told, 2);
    // Bytes 90..91 lie past the last hit, 49..52, so nothing goes. The insert at 0 moves that hit
    // to 50 without calling back.
    doc->OverwriteBytes(90, 2, "xy", -1, RFile::UndoNone);
    doc->InsertBytes(0, 1, "x", -1, RFile::UndoNone);
    EXPECT_EQ(told, 2);
    EXPECT_EQ(set.GetFile(0)->Hits->GetItem(0).start, 50);
    // Whoever polls still learns that hits went since it last looked.
    EXPECT_EQ(set.TakeRemovedHits(), 1);
    // Taking resets it, so a second call returns 0.
    EXPECT_EQ(set.TakeRemovedHits(), 0);
}

TEST(RFindRanges, ColoursFirstEntryWins)
{
    RFindRanges set;
    set.AddFile(0, QStringLiteral("a"), QStringLiteral("x"), 0, 0, QString(), 0, 1, 0, 0);
    set.AddHit(0, 4, RColor(-1, 1), nullptr);
    set.AddFile(1, QStringLiteral("b"), QStringLiteral("x"), 0, 0, QString(), 0, 1, 0, 0);
    set.AddHit(2, 4, RColor(-1, 2), nullptr);
    // Bytes the hits do not cover keep the colour the caller filled in.
    std::vector<RColor> colors(8, RColor(-1, 0));
    set.GetColors(0, 8, colors.data());
    // Byte 3 lies in both hits, 0..3 and 2..5. The first entry's colour wins. Byte 5 has only the
    // second hit, and byte 7 has none.
    EXPECT_EQ(colors[3].back, 1);
    EXPECT_EQ(colors[5].back, 2);
    EXPECT_EQ(colors[7].back, 0);
}

TEST(RFindRanges, PositionPrefix)
{
    // With -1, -1 an existing "(n/m) " prefix is stripped. A bare "(2/5)" with no following text
    // is kept.
    EXPECT_EQ(RFindRanges::ApplyPositionPrefix(QStringLiteral("(2/5) Found"), -1, -1),
              QStringLiteral("Found"));
    EXPECT_EQ(RFindRanges::ApplyPositionPrefix(QStringLiteral("(2/5)"), -1, -1),
              QStringLiteral("(2/5)"));
    // Index 0 of a count of 1 is shown as "(1/1) ".
    EXPECT_EQ(RFindRanges::ApplyPositionPrefix(QString(), 0, 1), QStringLiteral("(1/1) "));
}

TEST(RFindRanges, Markup)
{
    EXPECT_TRUE(MakeMarkup(QString(), MARKUP_PLAIN).isEmpty());
    // 65513 characters fit in one chunk with 2 extra characters. One more splits the text into two
    // chunks, and the second, starting at 65515, holds 1 character.
    EXPECT_EQ(MakeMarkup(QString(65513, QLatin1Char('a')), MARKUP_PLAIN).size(), 65515);
    const QString two = MakeMarkup(QString(65514, QLatin1Char('a')), MARKUP_PLAIN);
    EXPECT_EQ(two.size(), 65514 + 4);
    EXPECT_EQ(GetMarkupChunkLength(two, 65515), 1);
    EXPECT_EQ(StripMarkup(QStringLiteral("plain")), QStringLiteral("plain"));
    const QString marked = MakeMarkup(QStringLiteral("12"), MARKUP_LINE) +
                           MakeMarkup(QStringLiteral("ab"), MARKUP_PLAIN) +
                           MakeMarkup(QStringLiteral("cd"), MARKUP_MATCH);
    // Stripping drops the line-number chunk along with the markers, and GetMarkupLineNumber reads
    // that chunk back.
    EXPECT_EQ(StripMarkup(marked), QStringLiteral("abcd"));
    EXPECT_EQ(GetMarkupLineNumber(marked), QStringLiteral("12"));
}

TEST(RFindRanges, HitTextsAndSummaries)
{
    auto doc = MakeDoc("first line\nabcdXYZefgh\n\x41\x0A");
    RLineIndex lines(doc.get(), 1, 0, -1);
    lines.ScanLinefeeds(0, doc->Size());
    RFindRanges set;
    set.AddFile(0, QStringLiteral("doc"), QStringLiteral("XYZ"), doc->Size(), 1, QString(), 0, 1, 0,
                0);
    set.AddHit(15, 3, RColor(), nullptr); // middle of line 2
    set.AddHit(11, 4, RColor(), nullptr); // start of line 2
    set.AddHit(18, 4, RColor(), nullptr); // up to the line feed
    // With the fifth argument true the text opens with a line-number chunk, then the plain text
    // before the match, the match and the plain text after it.
    const QString t = set.BuildHitText(0, 0, doc.get(), &lines, true, false);
    EXPECT_EQ(t, MakeMarkup(QStringLiteral("2"), MARKUP_LINE) +
                     MakeMarkup(QStringLiteral("abcd"), MARKUP_PLAIN) +
                     MakeMarkup(QStringLiteral("XYZ"), MARKUP_MATCH) +
                     MakeMarkup(QStringLiteral("efgh"), MARKUP_PLAIN));
    EXPECT_TRUE(set.BuildHitText(0, 0, doc.get(), &lines, true, false).isEmpty()); // stored
    // Hit 1 starts at the start of the line, so no plain chunk comes before the match.
    EXPECT_TRUE(
        set.BuildHitText(0, 1, doc.get(), &lines, false, false).startsWith(QChar(MARKUP_MATCH)));
    // Ending at the line feed: no trailing chunk.
    EXPECT_EQ(set.BuildHitText(0, 2, doc.get(), &lines, false, false),
              MakeMarkup(QStringLiteral("abcdXYZ"), MARKUP_PLAIN) +
                  MakeMarkup(QStringLiteral("efgh"), MARKUP_MATCH));
    set.UpdateIndex();
    EXPECT_EQ(set.GetRowLineNumber(1), QStringLiteral("2"));

    RFindRanges hex;
    hex.AddFile(0, QStringLiteral("doc"), QStringLiteral("41 0A"), doc->Size(), 1, QString(), 0, 1,
                0, 1);
    hex.AddHit(23, 2, RColor(), nullptr);
    // With the last AddFile argument set, the hit comes back as the find text in a single plain
    // chunk, with no match chunk.
    EXPECT_EQ(hex.BuildHitText(0, 0, doc.get(), &lines, false, false),
              MakeMarkup(QStringLiteral("41 0A"), MARKUP_PLAIN));

    RFindRanges limited;
    limited.AddFile(0, QStringLiteral("p"), QStringLiteral("v"), 0, 0, QString(), 0, 1, 0, 0);
    for (int i = 0; i < 10; ++i)
        limited.AddHit(i, 1, RColor(), nullptr);
    // The limit turns the count into "10+". Row 10, the last hit row, shows no hit text.
    limited.SetLimitReached(1);
    limited.UpdateIndex();
    EXPECT_EQ(limited.GetResultText(0, true),
              QStringLiteral("Found 10+ occurrences of 'v' in file 'p'."));
    EXPECT_EQ(StripMarkup(limited.GetValueText(10)), QStringLiteral("(Too many to display)"));
    limited.ReplaceMode = 1;
    // In replace mode the wording changes. Passing false leaves out the "in file" part.
    EXPECT_EQ(limited.GetResultText(0, false),
              QStringLiteral("Replaced 10+ occurrences of 'v' with ''."));
    RFindRanges strings;
    // With these arguments and no find text, the summary counts Unicode strings.
    strings.AddFile(0, QStringLiteral("p"), QString(), 0, 1, QString(), 0, 4, 0, 3);
    for (int i = 0; i < 3; ++i)
        strings.AddHit(i, 1, RColor(), nullptr);
    strings.UpdateIndex();
    EXPECT_EQ(strings.GetResultText(0, false), QStringLiteral("Found 3 Unicode strings."));
}

TEST(RFindRanges, ImportCSV)
{
    orvotest::TempDir dir;
    RFindRanges set;
    // Text of the last message box recorded, or empty if none was shown.
    auto lastBox = [] {
        const QList<RRecordedBox> boxes = orvotest::Recorder()->Boxes();
        return boxes.empty() ? QString() : boxes.back().Text;
    };

    const QString bad = dir.file(QStringLiteral("bad.csv"));
    // A header followed only by a summary line imports no data and reports that.
    WriteText(bad, "Address,Size,Value \nFound 1 occurrences of 'x'.\n");
    EXPECT_EQ(set.ImportCSV(bad, nullptr, 0), -1);
    EXPECT_TRUE(lastBox().contains(QStringLiteral("No data found to import in file '")));

    const QString files = dir.file(QStringLiteral("files.csv"));
    const QByteArray longValue(20000, 'v');
    WriteText(files, "File,Address,Size,Value\r\n"
                     "Replaced 2 occurrences of 'ab' with 'cd' in file '/x/y.bin'.\r\n"
                     "/x/y.bin,0x10,2,\"a,\"\"b\"\r\n"
                     "/x/y.bin,Line 12 (40),2,q\r\n"
                     "\r\n"
                     "/x/y.bin,zz,2,bad\r\n"
                     "/x/y.bin,5,2\r\n"
                     "Found 1 occurrences of 'a' with '' in file '/z'.\n"
                     "/z,7,1," +
                         longValue + "\n");
    // With the third argument 0, a file holding output is refused with a box. With 1 it is
    // imported and the call returns 1.
    EXPECT_EQ(set.ImportCSV(files, nullptr, 0), -1);
    EXPECT_TRUE(lastBox().contains(QStringLiteral("The file contains output")));
    EXPECT_EQ(set.ImportCSV(files, nullptr, 1), 1);
    ASSERT_EQ(set.GetFileCount(), 2);
    RFindFileEntry *e = set.GetFile(0);
    EXPECT_EQ(e->FindText, QStringLiteral("ab"));
    EXPECT_EQ(e->ReplaceText, QStringLiteral("cd"));
    EXPECT_EQ(e->FileName, QStringLiteral("/x/y.bin"));
    // The row with "zz" and the row missing its value are dropped, leaving 0x10=16 and 40.
    ASSERT_EQ(e->HitCount(), 2);
    EXPECT_EQ(e->Hits->GetItem(0).start, 16);
    EXPECT_EQ(StripMarkup(*e->Hits->GetItem(0).Text()), QStringLiteral("a,\"b"));
    EXPECT_EQ(e->Hits->GetItem(1).start, 40);
    EXPECT_EQ(GetMarkupLineNumber(*e->Hits->GetItem(1).Text()), QStringLiteral("12"));
    EXPECT_EQ(set.GetFile(1)->ReplaceText, QString());
    // A row longer than any read buffer survives whole.
    EXPECT_EQ(StripMarkup(*set.GetFile(1)->Hits->GetItem(0).Text()), QString(longValue));
    // The import leaves the set in find mode, although the first summary reads "Replaced".
    EXPECT_EQ(set.ReplaceMode, 0);
    const QStringList warnings = orvotest::Recorder()->StatusTexts(RRecordedStatus::Warning);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), QStringLiteral("Invalid data located on line 6 of import file."));

    const QString early = dir.file(QStringLiteral("early.csv"));
    WriteText(early, "Address,Size,Value\n1,2,x\n1,2,3,4\n");
    // Returns 1, yet the status reports that no records were imported.
    EXPECT_EQ(set.ImportCSV(early, nullptr, 0), 1);
    EXPECT_EQ(orvotest::Recorder()->StatusTexts().back(), QStringLiteral("Imported 0 records."));
    EXPECT_EQ(set.ImportCSV(dir.file(QStringLiteral("none.csv")), nullptr, 0), -1);
    EXPECT_TRUE(lastBox().contains(QStringLiteral("Could not read file '")));
}

TEST(RFindRanges, RowsReadWhileAWorkerAdds)
{
    RFindRanges set;
    set.AddFile(0, QStringLiteral("f"), QStringLiteral("x"), 0, 0, QString(), 0, 1, 0, 0);
    // The worker adds 20000 one-byte hits. At i = 0, 5000, 10000 and 15000 it opens a new entry,
    // so later hits go to it.
    std::thread worker([&] {
        for (int i = 0; i < 20000; ++i) {
            set.AddHit(i, 1, RColor(), nullptr);
            if (i % 5000 == 0) {
                set.AddFile(set.GetFileCount(), QStringLiteral("g"), QStringLiteral("x"), 0, 0,
                            QString(), 0, 1, 0, 0);
            }
        }
    });
    Rint64 seen = 0;
    // The main thread rebuilds rows and samples every 97th one while the worker adds. The sum is
    // kept only so the reads are used.
    for (int k = 0; k < 200; ++k) {
        const int rows = set.UpdateIndex();
        for (int r = 0; r < rows; r += 97)
            if (!set.IsFileRow(r))
                seen += set.GetRowStart(r) >= 0;
    }
    worker.join();
    EXPECT_EQ(set.GetTotalCount(), 20000);
    // After the join there is one row per hit plus the file rows of all five entries.
    EXPECT_EQ(set.UpdateIndex(), 20000 + set.GetFileCount());
    (void)seen;
}
