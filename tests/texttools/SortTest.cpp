/*
 * Runs RSort over a small document and checks the bytes it leaves behind. SortDoc writes a
 * temporary file, opens it with an undo log, scans its line feeds into a line index that an
 * observer keeps current through edits, and puts an ANSI page over both; RSort needs that page to
 * sort text. Run(0, 0, 0) with rangeMode 0 sorts the whole text. Tests that leave the settings at
 * their defaults sort the page's selection, and rangeMode 2 sorts the range passed to Run. The
 * tests cover each text and binary option, the undo step, status text and finish signal, and
 * cancelling and running on a worker thread, and they compare the result with std::stable_sort and
 * with the system sort.
 */
#include "TestUtil.h"
#include "HeadlessRecorder.h"
#include "base/threads/RProgress.h"
#include "base/threads/RThread.h"
#include "base/threads/RUiHooks.h"
#include "document/RCharSet.h"
#include "document/RDataPage.h"
#include "document/RFile.h"
#include "document/RLineIndex.h"
#include "document/RUndoLog.h"
#include "texttools/RSort.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

// A document over a file, its line index kept current, and a page over both.
struct SortDoc
{
    // Members are destroyed in reverse order, so the observer goes before the file, which is why
    // the destructor unregisters it first.
    orvotest::TempDir dir;
    std::unique_ptr<RFile> file;
    std::unique_ptr<RLineIndex> lines;
    std::unique_ptr<RLineIndexObserver> observer;
    std::unique_ptr<RCharSet> ansi{new RCharSet(1, "ANSI", "Windows-1252", "ANSI", 0, 0, 0)};
    std::unique_ptr<RDocumentPage> page;

    explicit SortDoc(const QByteArray &bytes, int endian = 0)
    {
        const QString path = dir.file("sort.txt");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        file.reset(NewFileObject(RFile::KindDocument, 0));
        EXPECT_EQ(file->Open(path, false), 0);
        file->EnsureUndoLog();
        // The index is filled once over the whole file before the observer is attached; from then
        // on the observer follows edits.
        lines.reset(new RLineIndex(file.get(), 1, 0, 0));
        lines->ScanLinefeeds(0, file->Size());
        observer.reset(new RLineIndexObserver(lines.get()));
        file->AddView(observer.get());
        // Passing the line index is what makes the page sortable; a page without one is refused in
        // RefusalsAndCancel.
        page.reset(new RDocumentPage(file.get(), endian, ansi.get(), lines.get()));
    }
    ~SortDoc() { file->RemoveView(observer.get()); }

    QByteArray Bytes()
    {
        QByteArray a(int(file->Size()), 0);
        if (!a.isEmpty())
            file->ReadBytes(0, a.size(), a.data());
        return a;
    }
};

// Settings that sort the whole document, as opposed to the selection that the default settings
// sort.
RSortSettings Whole()
{
    RSortSettings s;
    s.rangeMode = 0;
    return s;
}

// The newest status text of any kind, or empty if nothing was shown.
QString LastStatus()
{
    const QStringList t = orvotest::Recorder()->StatusTexts();
    return t.isEmpty() ? QString() : t.last();
}

} // namespace

TEST(Sort, LinesByTextAndNumber)
{
    struct Case
    {
        const char *what;
        const char *before;
        const char *after;
        void (*setup)(RSortSettings &);
    };
    // Each case is one document and one settings change.
    const Case cases[] = {
        {"ascending", "b\na\nc\n", "a\nb\nc\n", [](RSortSettings &) {}},
        {"descending", "b\na\nc\n", "c\nb\na\n", [](RSortSettings &s) { s.descending = 1; }},
        {"last line gets a line feed", "b\na", "a\nb\n", [](RSortSettings &) {}},
        {"descending keeps it last", "b\na", "b\na", [](RSortSettings &s) { s.descending = 1; }},
        {"equal keys keep their order", "b1\na\nb2\n", "b1\na\nb2\n",
         [](RSortSettings &s) {
             // Column 10 is past the end of every line, so all keys are empty and the input order
             // stands, which shows the sort is stable.
             s.useColumn = 1;
             s.startColumn = 10;
         }},
        {"unique", "b\na\nb\n", "a\nb\n", [](RSortSettings &s) { s.removeDuplicates = 1; }},
        {"unique without case keeps first", "b\nB\n", "b\n",
         [](RSortSettings &s) {
             s.removeDuplicates = 1;
             s.matchCase = 0;
         }},
        {"case-insensitive before underscore", "_\na\n", "a\n_\n",
         [](RSortSettings &s) { s.matchCase = 0; }},
        {"with case underscore first", "a\n_\n", "_\na\n", [](RSortSettings &) {}},
        {"numbers", "10\n9\n-1\n0x10\n", "-1\n9\n10\n0x10\n",
         [](RSortSettings &s) { s.numericSort = 1; }},
        {"numbers descending stable", "1\n2\n1.0\n", "2\n1\n1.0\n",
         [](RSortSettings &s) {
             // 1 and 1.0 are equal numbers, so descending order keeps them in the order they had.
             s.numericSort = 1;
             s.descending = 1;
         }},
        {"numeric unique keeps first", "1.0\n1\n", "1.0\n",
         [](RSortSettings &s) {
             s.numericSort = 1;
             s.removeDuplicates = 1;
         }},
        {"empty lines removed", "b\n\na\n", "a\nb\n",
         [](RSortSettings &s) { s.removeEmptyLines = 1; }},
        {"leading whitespace", "  b\na\n", "a\n  b\n",
         [](RSortSettings &s) { s.ignoreLeadingWhitespace = 1; }},
        {"field", "x,3\ny,1\nz,2\n", "y,1\nz,2\nx,3\n",
         [](RSortSettings &s) {
             // sortField counts from 0, so field 1 is the value after the comma, which is the
             // delimiter used when useDelimiter is set with the default delimiterKind.
             s.useDelimiter = 1;
             s.sortField = 1;
         }},
        {"crlf lines", "b\r\na\r\n", "a\r\nb\r\n", [](RSortSettings &) {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        SortDoc d(c.before);
        RSortSettings s = Whole();
        c.setup(s);
        RSort sort(d.page.get(), s);
        // 0 is success; the bytes are then compared with the expected text.
        EXPECT_EQ(sort.Run(0, 0, 0), 0);
        EXPECT_EQ(d.Bytes(), QByteArray(c.after));
    }
}

TEST(Sort, UndoStepStatusAndSignal)
{
    SortDoc d("b\na\nb\n");
    RSortSettings s = Whole();
    s.removeDuplicates = 1;
    RSort sort(d.page.get(), s);
    int finished = -100;
    // Packs both signal arguments into one number; 0 means both arrived as 0.
    QObject::connect(&sort, &RSort::onSortFinished,
                     [&](int records, int result) { finished = records * 10 + result; });
    EXPECT_EQ(sort.Run(0, 0, 0), 0);
    EXPECT_EQ(finished, 0);
    // The status counts every line sorted, including the one removed as a duplicate.
    EXPECT_EQ(LastStatus(), QStringLiteral("Sorted 3 lines, deleted 1 lines."));
    ASSERT_NE(d.file->UndoLog(), nullptr);
    // The sort is recorded as undo kind 58, named "Sort", and one Undo brings back the original
    // text.
    EXPECT_EQ(d.file->UndoLog()->CurrentUndoKind(), 58);
    EXPECT_EQ(RUndoLog::GetOperationName(58), QStringLiteral("Sort"));
    d.file->UndoLog()->Undo();
    EXPECT_EQ(d.Bytes(), QByteArray("b\na\nb\n"));
    // No operation is left running on the file after the sort and undo.
    EXPECT_FALSE(d.file->GetRunningOperation());
}

TEST(Sort, SelectionWidensToLines)
{
    SortDoc d("z\nc\nb\na\ny\n");
    // From inside "c" to the start of "a": lines c and b only.
    d.page->SetSelection(3, 3);
    d.page->SetCursor(6);
    RSortSettings s;
    RSort sort(d.page.get(), s);
    EXPECT_EQ(sort.Run(0, 0, 0), 0);
    EXPECT_EQ(d.Bytes(), QByteArray("z\nb\nc\na\ny\n"));
    EXPECT_EQ(d.page->GetSelectionStart(), 2);
    EXPECT_EQ(d.page->GetSelectionSize(), 4);
    EXPECT_EQ(d.page->GetCursorPosition(), 6);
}

TEST(Sort, ScriptRangeAndManyChunks)
{
    // Several chunks merged, equal keys kept in document order.
    QByteArray text;
    std::mt19937 rng(7);
    QList<QByteArray> lines;
    // Each line is a key from 0 to 499, a '#', then its index. All lines are distinct, and many
    // share a key, which makes order among equal keys visible.
    for (int i = 0; i < 3000; ++i) {
        QByteArray l = QByteArray::number(int(rng() % 500)) + "#" + QByteArray::number(i);
        lines.append(l);
        text += l + "\n";
    }
    SortDoc d(text);
    RSortSettings s;
    s.rangeMode = 2;
    s.useDelimiter = 1;
    // Kind 5 takes customDelimiter, here '#', so field 0 is the numeric key.
    s.delimiterKind = 5;
    s.customDelimiter = QStringLiteral("#");
    s.sortField = 0;
    s.numericSort = 1;
    RSort sort(d.page.get(), s);
    // A budget of 1000 splits the 3000 lines into several chunks that are then merged.
    sort.SetChunkBudget(1000);
    EXPECT_EQ(sort.Run(0, d.file->Size(), 1), 0);
    // std::stable_sort on the key alone is the expected order, so the merge must keep equal keys
    // in document order.
    std::stable_sort(lines.begin(), lines.end(), [](const QByteArray &a, const QByteArray &b) {
        return a.split('#')[0].toInt() < b.split('#')[0].toInt();
    });
    QByteArray expect;
    for (const QByteArray &l : lines)
        expect += l + "\n";
    EXPECT_EQ(d.Bytes(), expect);
}

TEST(Sort, BinaryRecordsByKey)
{
    // Two records of 4 bytes with a 2-byte tail; key a big-endian short at 2.
    SortDoc d(QByteArray::fromHex("AAAA0009"
                                  "BBBB0001"
                                  "CCDD"),
              1);
    // The page is big-endian (endian 1), so the keys at offset 2 read 0x0009 and 0x0001. The final
    // 2 bytes, CCDD, make no full record and stay at the end, counted as skipped.
    RSortSettings s = Whole();
    s.binaryRecords = 1;
    s.recordSize = QStringLiteral("4");
    s.keyType = SORTKEY_SHORT;
    s.keyOffset = QStringLiteral("2");
    RSort sort(d.page.get(), s);
    EXPECT_EQ(sort.Run(0, 0, 0), 0);
    EXPECT_EQ(d.Bytes().toHex(), QByteArray("bbbb0001aaaa0009ccdd"));
    EXPECT_EQ(LastStatus(), QStringLiteral("Sorted 2 records, skipped 2 bytes."));

    // Float keys as numbers; strings; refusals.
    float f[3] = {2.0f, -1.5f, 0.5f};
    // The page is host-order here, so the floats sort as -1.5, 0.5, 2.0. The first and last are
    // checked.
    SortDoc fd(QByteArray(reinterpret_cast<char *>(f), 12));
    s.recordSize = QStringLiteral("4");
    s.keyType = SORTKEY_FLOAT;
    s.keyOffset = QStringLiteral("0");
    RSort fs(fd.page.get(), s);
    EXPECT_EQ(fs.Run(0, 0, 0), 0);
    std::memcpy(f, fd.Bytes().constData(), 12);
    EXPECT_EQ(f[0], -1.5f);
    EXPECT_EQ(f[2], 2.0f);

    // Three records of 3 bytes each: "ccc", "b\0\0" and "a\0\0", with zero-terminated keys.
    SortDoc sd(QByteArray("cccb\0\0a\0\0", 9));
    s.recordSize = QStringLiteral("3");
    s.keyType = SORTKEY_ZSTRING;
    RSort ss(sd.page.get(), s);
    EXPECT_EQ(ss.Run(0, 0, 0), 0);
    // "ccc" has no terminator inside its record: an empty key, first.
    EXPECT_EQ(sd.Bytes(), QByteArray("ccca\0\0b\0\0", 9));

    // A negative record size and one that is not a number are both refused with -1.
    s.recordSize = QStringLiteral("-4");
    RSort bad(sd.page.get(), s);
    EXPECT_EQ(bad.Run(0, 0, 0), -1);
    s.recordSize = QStringLiteral("zz");
    RSort bad2(sd.page.get(), s);
    EXPECT_EQ(bad2.Run(0, 0, 0), -1);
}

TEST(Sort, RefusalsAndCancel)
{
    SortDoc d("b\na\n");
    // A page over the file alone, with no character set and no line index, cannot be sorted.
    RDocumentPage hexOnly(d.file.get());
    RSort noIndex(&hexOnly, Whole());
    EXPECT_EQ(noIndex.Run(0, 0, 0), -1);

    // A read-only document: the replacement is refused, and so is the sort.
    d.file->SetReadOnly(true);
    // With the file read-only, writing the sorted text is refused and Run fails; the bytes stay as
    // they were.
    RSort ro(d.page.get(), Whole());
    EXPECT_EQ(ro.Run(0, 0, 0), -1);
    d.file->SetReadOnly(false);
    EXPECT_EQ(d.Bytes(), QByteArray("b\na\n"));
}

TEST(Sort, KeyHelpers)
{
    // Leading spaces are skipped and parsing stops at the first character that does not fit. Hex
    // and exponents are read, and a second '.' ends the number. A dangling exponent like "1e", a
    // lone '-' or no digits at all give 0.
    EXPECT_EQ(RSort::ParseNumber(QStringLiteral("  -12abc")), -12);
    EXPECT_EQ(RSort::ParseNumber(QStringLiteral("0x1F")), 31);
    EXPECT_EQ(RSort::ParseNumber(QStringLiteral("1e3")), 1000);
    EXPECT_EQ(RSort::ParseNumber(QStringLiteral("1.5.2")), 1.5);
    EXPECT_EQ(RSort::ParseNumber(QStringLiteral("1e")), 0);
    EXPECT_EQ(RSort::ParseNumber(QStringLiteral("abc")), 0);
    EXPECT_EQ(RSort::ParseNumber(QStringLiteral("-")), 0);
    // Fields count from 0: field 2 of "a,b,,c" is empty, field 3 is "c", and field 4, past the
    // end, is empty too.
    EXPECT_EQ(RSort::GetField(QStringLiteral("a,b,,c"), 0, QString(), 2, 0, nullptr), QString());
    EXPECT_EQ(RSort::GetField(QStringLiteral("a,b,,c"), 0, QString(), 3, 0, nullptr),
              QStringLiteral("c"));
    EXPECT_EQ(RSort::GetField(QStringLiteral("a,b,,c"), 0, QString(), 4, 0, nullptr), QString());
    // With the quote argument 1, a quoted field keeps its comma and a doubled quote becomes a
    // single one.
    EXPECT_EQ(RSort::GetField(QStringLiteral("\"x,y\",z"), 0, QString(), 0, 1, nullptr),
              QStringLiteral("x,y"));
    EXPECT_EQ(RSort::GetField(QStringLiteral("\"x,y\",z"), 0, QString(), 1, 1, nullptr),
              QStringLiteral("z"));
    EXPECT_EQ(RSort::GetField(QStringLiteral("\"a\"\"b\",z"), 0, QString(), 0, 1, nullptr),
              QStringLiteral("a\"b"));
    // The custom text "\t" as two characters becomes a real tab.
    EXPECT_EQ(RSort::GetDelimiter(5, QStringLiteral("\\t")), QStringLiteral("\t"));
    // With the third argument 4, the text after the tab begins at column 5. A column past the end
    // of the text gives an empty string.
    EXPECT_EQ(RSort::CutAtColumn(QStringLiteral("\tx"), 5, 4), QStringLiteral("x"));
    EXPECT_EQ(RSort::CutAtColumn(QStringLiteral("abcde"), 10, 4), QString());
    EXPECT_EQ(RSort::Unquote(QStringLiteral("\"a\"\"b\" rest")), QStringLiteral("a\"b"));
}

TEST(Sort, SettingsBlock)
{
    orvotest::TempDir dir;
    RSortSettings a;
    a.descending = 1;
    a.customDelimiter = QStringLiteral("::");
    a.recordSize = QStringLiteral("16");
    a.keyType = 9;
    const QString path = dir.file("state.bin");
    FILE *f = std::fopen(path.toLocal8Bit().constData(), "wb");
    ASSERT_NE(f, nullptr);
    // Written once in format 17013, then read back as three older versions. An older reader still
    // succeeds: descending is read only above 17011 and recordSize only from 17003 on, while
    // keyOffset keeps its default "0" in every case.
    a.WriteState(f, 17013);
    std::fclose(f);
    for (int version : {17013, 17011, 17002}) {
        RSortSettings b;
        f = std::fopen(path.toLocal8Bit().constData(), "rb");
        EXPECT_EQ(b.ReadState(f, version), 0);
        std::fclose(f);
        EXPECT_EQ(b.descending, version > 17011 ? 1 : 0);
        EXPECT_EQ(b.recordSize, version >= 17003 ? QStringLiteral("16") : QString());
        EXPECT_EQ(b.keyOffset, QStringLiteral("0"));
    }
}

TEST(Sort, AgreesWithSortOnRandomLines)
{
    // Lines of 0 to 11 characters, taken from the 58 codes starting at 'A', mix cases and
    // punctuation. The output must match the byte-order (LC_ALL=C), stable (-s) output of the
    // system sort.
    ORVO_REQUIRE_TOOL("sort");
    std::mt19937 rng(11);
    QByteArray text;
    for (int i = 0; i < 5000; ++i) {
        QByteArray l;
        const int n = int(rng() % 12);
        for (int k = 0; k < n; ++k)
            l.append(char('A' + rng() % 58));
        text += l + "\n";
    }
    SortDoc d(text);
    RSort sort(d.page.get(), Whole());
    ASSERT_EQ(sort.Run(0, 0, 0), 0);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C");
    p.setProcessEnvironment(env);
    p.start("sort", {"-s"});
    ASSERT_TRUE(p.waitForStarted());
    p.write(text);
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(d.Bytes(), p.readAllStandardOutput());
}

namespace {
// Cancels the GUI progress the first time the sort polls for events.
class CancelSortOnPoll : public RProgressUi
{
public:
    void ProcessEvents() override { RProgress::GetGui()->Cancel(); }
};
} // namespace

TEST(Sort, CancelLeavesDocumentUnchanged)
{
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += QByteArray::number(20000 - i) + "\n";
    SortDoc d(text);
    // Clears earlier statuses so the check below sees only this run.
    orvotest::Recorder()->ClearRecord();
    CancelSortOnPoll ui;
    RUiHooks::Install(nullptr, &ui);
    RSort sort(d.page.get(), Whole());
    const int r = sort.Run(0, 0, 0);
    // The hooks are removed before the checks, so a failed assertion cannot leave them installed
    // for later tests.
    RUiHooks::Uninstall();
    EXPECT_EQ(r, R_CANCELLED);
    // A cancelled sort writes nothing, shows no "Sorted" status and leaves no running operation on
    // the file.
    EXPECT_EQ(d.Bytes(), text);
    for (const QString &t : orvotest::Recorder()->StatusTexts())
        EXPECT_FALSE(t.startsWith(QStringLiteral("Sorted"))) << t.toStdString();
    EXPECT_FALSE(d.file->GetRunningOperation());
}

TEST(Sort, RunsOnAWorkerThread)
{
    SortDoc d("c\nb\na\n");
    QEventLoop loop;
    int result = -100;
    QObject receiver;
    // As the Sort dialog starts it: the worker owns the sort and deletes
    // itself when done.
    auto *worker = new RThreadWorker;
    auto *sort = new RSort(d.page.get(), Whole());
    // The queued connection delivers the finish signal to receiver on this thread, through loop.
    QObject::connect(
        sort, &RSort::onSortFinished, &receiver,
        [&](int, int r) {
            result = r;
            loop.quit();
        },
        Qt::QueuedConnection);
    worker->StartSort(nullptr, sort);
    worker->start();
    QPointer<RThreadWorker> alive(worker);
    // Ends the wait after 20 seconds if the signal never comes.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(d.Bytes(), QByteArray("a\nb\nc\n"));
    // The worker deletes itself once its thread has finished.
    if (alive)
        alive->wait(10000);
    // The worker deletes itself through a deferred delete. Up to 200 rounds post those events
    // until the QPointer turns null.
    for (int i = 0; i < 200 && alive; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(alive.isNull());
}

TEST(Sort, LongLinesAreKeyedByTheirStart)
{
    // Two lines equal in their first 250,000 bytes: the cut key never makes
    // the second a duplicate of the first.
    const QByteArray head(250000, 'k');
    // The first line is 300,000 bytes before its line feed. Compared in full, the "A" line would
    // sort first, and the unchanged output shows the key is cut at no more than 250,000 bytes.
    const QByteArray text = head + "B" + QByteArray(49999, 'z') + "\n" + head + "A\n";
    SortDoc d(text);
    RSortSettings s = Whole();
    s.removeDuplicates = 1;
    RSort sort(d.page.get(), s);
    EXPECT_EQ(sort.Run(0, 0, 0), 0);
    // Equal keys: document order, nothing dropped.
    EXPECT_EQ(d.Bytes(), text);
}
