/*
 * Runs script source through RunSource and checks the search built-ins by Result and ReturnText.
 * FindInFiles searches files written into a temporary folder, while FindStrings, FindAll and
 * FindFirst search in-memory documents. One case shifts addresses by a start offset. Another
 * watches the thread's RProgress from a second thread and cancels a costly expression search. The
 * last installs an RStateAccess whose page view reports EBCDIC, so text searches follow that
 * character set.
 */
#include "DataBuiltinTestUtil.h"
#include "../printf/ScriptRunner.h"
#include "base/text/RCharSetIds.h"
#include "base/threads/RProgress.h"
#include "lang/builtins/RStateAccess.h"
#include <QDir>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using databuiltintest::RunSource;

namespace {

QString Quoted(const QString &path)
{
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Writes bytes to a new file. ASSERT_TRUE in this void helper returns only from the helper, so a
// failed open does not stop the calling test.
void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(FindBuiltins, FindInFilesListsFilesWithHits)
{
    orvotest::TempDir dir;
    // Hits start at 2 and 10, so the script checks count 2 and start[1] == 10. b.bin has no hit
    // and must not be listed, which leaves r.count at 1.
    WriteFile(dir.file(QStringLiteral("a.bin")), QByteArray("..needle..needle"));
    WriteFile(dir.file(QStringLiteral("b.bin")), QByteArray("nothing here"));
    auto run = RunSource(
        QStringLiteral("TFindInFilesResults r = FindInFiles(\"needle\", %1, \"*.bin\");\n"
                       "if (r.count != 1) return \"count\";\n"
                       "if (r.file[0].count != 2 || r.file[0].start[1] != 10) return \"hits\";\n"
                       "return r.file[0].filename;\n")
            .arg(Quoted(dir.path())),
        nullptr);
    ASSERT_EQ(run->Result, 0) << run->Text().toStdString();
    // Only the end of the name is compared, so a filename that carries the folder path also
    // passes.
    EXPECT_TRUE(run->ReturnText.endsWith(QLatin1String("a.bin"))) << run->ReturnText.toStdString();
}

TEST(FindBuiltins, FindInFilesWithoutMatchesIsEmpty)
{
    orvotest::TempDir dir;
    WriteFile(dir.file(QStringLiteral("b.bin")), QByteArray("nothing here"));
    auto run =
        RunSource(QStringLiteral("TFindInFilesResults r = FindInFiles(\"needle\", %1, \"*\");\n"
                                 "return r.count;\n")
                      .arg(Quoted(dir.path())),
                  nullptr);
    ASSERT_EQ(run->Result, 0) << run->Text().toStdString();
    EXPECT_EQ(run->ReturnText.toStdString(), "0");
}

TEST(FindBuiltins, FindStringsOfBothKindsComeInOrder)
{
    QByteArray bytes;
    // The explicit length keeps the embedded zero bytes: four letters, each followed by a zero,
    // then three control bytes, five ASCII letters and one more control byte. The script packs
    // count * 1000 + type[0] * 100 + type[1] * 10 + start[0] into one number.
    bytes.append(QByteArray("W\0X\0Y\0Z\0", 8));
    bytes.append("\x01\x02\x03");
    bytes.append("ABCDE");
    bytes.append('\x01');
    auto run = RunSource(
        QStringLiteral("TFindStringsResults r = FindStrings(4, 2, 1);\n"
                       "return r.count * 1000 + r.type[0] * 100 + r.type[1] * 10 + r.start[0];\n"),
        &bytes);
    ASSERT_EQ(run->Result, 0) << run->Text().toStdString();
    EXPECT_EQ(run->ReturnText.toStdString(), "2021");
}

TEST(FindBuiltins, TemplatesNeedPermissionToSearchFolders)
{
    orvotest::TempDir dir;
    QByteArray bytes("ab");
    auto run =
        RunSource(QStringLiteral("local TFindInFilesResults r = FindInFiles(\"a\", %1, \"*\");\n")
                      .arg(Quoted(dir.path())),
                  &bytes, true, 0x2);
    EXPECT_EQ(run->Result, R_RUN_ERROR);
}

TEST(FindBuiltins, PositionsAreRelativeToTheStartOffset)
{
    // With start offset 100, the match at document byte 150 is reported at 50 by both FindFirst
    // and FindAll, giving 50 * 1000 + 50 = 50050.
    QByteArray bytes(200, '.');
    bytes.replace(150, 3, "abc");
    auto run = RunSource(QStringLiteral("TFindResults r = FindAll(\"abc\");\n"
                                        "return FindFirst(\"abc\") * 1000 + r.start[0];\n"),
                         &bytes, false, 0, 100);
    ASSERT_EQ(run->Result, 0) << run->Text().toStdString();
    EXPECT_EQ(run->ReturnText.toStdString(), "50050");
}

// "a+b" over a long run of a's costs the square of the search window. The
// find still moves the run's progress while it matches, and a cancel made
// once it has moved ends the find with the cancel result instead of a miss.
TEST(FindBuiltins, ALongExpressionFindMovesTheProgressAndStopsOnCancel)
{
    // The document is 64 KiB of 'a' with no 'b', so "a+b" never matches and each start position
    // scans on to the end before it fails.
    const QByteArray bytes(64 * 1024, 'a');
    // Taken on the test thread, where RunSource runs the script; the canceller thread reads and
    // cancels this same object.
    RProgress *progress = RProgress::GetForThread();
    const struct
    {
        const char *source;
        const char *expected;
    } cases[] = {
        {"return FindFirst(\"a+b\", 1, 0, 2);\n", "-90"},
        {"return FindFirst(\"a+b\", 1, 0, 2, 0.0, 0);\n", "-90"},
        {"return ReplaceAll(\"a+b\", \"c\", 1, 0, 2);\n", "-90"},
    };
    for (const auto &one : cases) {
        // Set once the run returns, so the canceller stops waiting even if the find never nests or
        // never moves the position.
        std::atomic<bool> done{false};
        std::thread canceller([&] {
            // The find is the operation nested in the run's own.
            while (!done && progress->NestingCount.load() < 2)
                std::this_thread::yield();
            // The position is read once the nested operation has begun. Cancel is therefore called
            // only after the find itself has advanced the progress.
            const Rint64 before = progress->GetPosition();
            while (!done && progress->NestingCount.load() >= 2) {
                if (progress->GetPosition() > before) {
                    progress->Cancel();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        auto run = RunSource(QString::fromLatin1(one.source), &bytes);
        done = true;
        canceller.join();
        // Clears the cancel so the next case, and any later test on this thread, does not start
        // already cancelled.
        progress->CancelReason.store(0);
        ASSERT_EQ(run->Result, 0) << one.source << run->Text().toStdString();
        EXPECT_EQ(run->ReturnText.toStdString(), one.expected) << one.source;
        // The document must come back unchanged; for the ReplaceAll case, this means the cancelled
        // replace wrote nothing.
        EXPECT_EQ(run->Bytes(), bytes) << one.source;
    }
}

// Text is found as the page shows it: in its character set, not in ANSI.
using FindInPageCharSet = PfCharSetFixture;

TEST_F(FindInPageCharSet, TextAndStringsUseThePageCharacterSet)
{
    // Reports CHARSET_EBCDIC for every edit and ignores its TFormEdit argument.
    struct EbcdicPage : RStateAccess
    {
        RPageViewState ViewState(TFormEdit *) override
        {
            RPageViewState state;
            state.CharSet = CHARSET_EBCDIC;
            return state;
        }
    } access;
    // Installed for this run only and removed before the asserts. A failed ASSERT returns early
    // and would otherwise leave it installed.
    RStateAccess::Install(&access);
    // "ABC" in EBCDIC, then the same letters as ANSI bytes.
    QByteArray bytes("..\xC1\xC2\xC3..ABC");
    // The document holds two dots, three EBCDIC letter bytes at 2 to 4, two dots and the ANSI
    // bytes "ABC" at 7 to 9. The pointer passed as TFormEdit is never read by EbcdicPage.
    auto run = RunSource(QStringLiteral("TFindResults r = FindAll(\"ABC\");\n"
                                        "TFindStringsResults s = FindStrings(3, FINDSTRING_ASCII, 1);\n"
                                        "return Str(\"%d %d %d %d %d\", r.count, r.start[0],\n"
                                        "    FindFirst(\"abc\", 0), s.count, s.start[0]);\n"),
                         &bytes, false, 0, 0, reinterpret_cast<TFormEdit *>(quintptr(0x1000)));
    RStateAccess::Install(nullptr);
    ASSERT_EQ(run->Result, 0) << run->Text().toStdString();
    // Every search lands on offset 2. FindAll counts one hit there and skips the ANSI bytes at 7,
    // FindFirst finds the small-letter "abc" there, and FindStrings reports one string starting
    // there.
    EXPECT_EQ(run->ReturnText.toStdString(), "1 2 2 1 2");
}

} // namespace
