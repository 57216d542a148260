// Syntax rows at run time: entry names, loading and its warnings, syntax
// file sections, capture styles and predicates.
#include "SyntaxTestUtil.h"

#include "base/files/RFolders.h"
#include "syntax/RSyntaxLoad.h"

#include <QDir>
#include <QFile>
#include <quazip/JlCompress.h>
#include <thread>

using namespace syntaxtest;

// Each case pairs a library path with the exact ordered list of entry names expected, so order
// matters. The cases show the directory, the ".so" ending and a "libtree-sitter-" prefix dropped,
// even one in another case ("LIBtree-sitter-json.so"). The rest is then offered with one and two
// underscores, with hyphens turned to underscores, capitalised and upper-cased. A name without the
// prefix gives one entry name with hyphens turned to underscores, e.g. "my-lib.so" gives "my_lib".
TEST(SyntaxEngine, GrammarSymbolNames)
{
    const struct
    {
        const char *path;
        QStringList names;
    } cases[] = {
        {"/x/libtree-sitter-c-sharp.so",
         {"tree_sitter_c-sharp", "tree_sitter__c-sharp", "tree_sitter_c_sharp",
          "tree_sitter__c_sharp", "tree_sitter_C_sharp", "tree_sitter_C_SHARP"}},
        {"mygrammar.so", {"mygrammar"}},
        {"LIBtree-sitter-json.so",
         {"tree_sitter_json", "tree_sitter__json", "tree_sitter_Json", "tree_sitter_JSON"}},
        {"/a/my-lib.so", {"my_lib"}},
    };
    // Streaming the path names the failing case in the message.
    for (const auto &c : cases)
        EXPECT_EQ(GetGrammarSymbolNames(QString::fromLatin1(c.path)), c.names) << c.path;
}

TEST(SyntaxEngine, MissingLibraryWarnsOnEveryUseAndNeverTouchesTheSyntaxFile)
{
    SyntaxEnv env;
    orvotest::TempDir dir;
    // Neither the library nor the syntax file exists in the fresh folder.
    RSyntax *row = env.AddRow(11, QStringLiteral("&C#"), dir.file("libtree-sitter-c-sharp.so"),
                              dir.file("c-sharp.syntaxorvo"));
    EXPECT_EQ(row->Load(), -1);
    // A second Load fails and warns again: the failure is not remembered in a way that silences
    // later calls.
    EXPECT_EQ(row->Load(), -1);
    // The warning names the syntax by its menu text without the "&", and the library by its file
    // name, not its full path.
    const QString text = QStringLiteral("Error in syntax 'C#'. DLL 'libtree-sitter-c-sharp.so' not found.");
    EXPECT_EQ(Warnings(), QStringList({text, text}));
    EXPECT_FALSE(QFileInfo::exists(dir.file("c-sharp.syntaxorvo")));
    // NeedsLoad stays 1, so every later use tries the load again.
    EXPECT_EQ(row->NeedsLoad, 1);
}

// A built-in row whose grammar the build does not ship stays on offer and
// says so in one line, without naming a missing library file.
TEST(SyntaxEngine, BuiltInRowWithoutAGrammarSaysSoAndStaysPlain)
{
    SyntaxEnv env;
    // Fills the rows with the defaults; id 6 must be the Ada row, as the next assertion checks.
    env.config.SetDefaultSyntaxes(env.config.Syntaxes);
    RSyntax *ada = env.config.FindSyntax(6);
    ASSERT_NE(ada, nullptr);
    ASSERT_EQ(ada->MenuText, QStringLiteral("&Ada"));
    EXPECT_EQ(ada->Load(), -1);
    // A refused row offers no highlights query, so the document gets no colouring.
    EXPECT_EQ(ada->GetQuery(RSyntax::Highlights), nullptr);
    EXPECT_EQ(Warnings(),
              QStringList(QStringLiteral("No grammar for 'Ada' in this build; the file stays plain.")));
}

TEST(SyntaxEngine, BrokenLibrariesAreRefusedWithTheirReason)
{
    SyntaxEnv env;
    orvotest::TempDir dir;
    // The syntax file is valid, so each refusal below comes from its library alone.
    orvotest::WriteBytes(dir.file("x.syntaxorvo"), "(document) @comment\n");
    RSyntax *noEntry = env.AddRow(100, QStringLiteral("&X"),
                                  FakeGrammarDir() + QStringLiteral("/libtree-sitter-x.so"),
                                  dir.file("x.syntaxorvo"));
    RSyntax *abi15 = env.AddRow(101, QStringLiteral("ABI"),
                                FakeGrammarDir() + QStringLiteral("/libtree-sitter-abi15.so"),
                                dir.file("x.syntaxorvo"));
    // A bare name is a file of the grammar folder, never one the system
    // would find on its library path.
    RSyntax *bare = env.AddRow(102, QStringLiteral("Bare"), QStringLiteral("libtree-sitter.so.0"),
                               dir.file("x.syntaxorvo"));
    EXPECT_EQ(noEntry->Load(), -1);
    EXPECT_EQ(abi15->Load(), -1);
    // A library with an unsupported version gives no language to callers.
    EXPECT_EQ(abi15->GetLanguage(), nullptr);
    EXPECT_EQ(bare->Load(), -1);
    // One warning per failed Load, in call order, each naming its own reason.
    EXPECT_EQ(Warnings(),
              QStringList({
                  QStringLiteral("Error in syntax 'X'. Function 'tree_sitter_x' not found in "
                                 "'libtree-sitter-x.so'."),
                  QStringLiteral("Error in syntax 'ABI'. DLL 'libtree-sitter-abi15.so' has grammar "
                                 "version 15; versions 13 to 14 are supported."),
                  QStringLiteral("Error in syntax 'Bare'. DLL 'libtree-sitter.so.0' not found."),
              }));
}

TEST(SyntaxEngine, SyntaxFileOnlyInTheArchiveIsRestoredSilently)
{
    SKIP_WITHOUT_GRAMMAR("json");
    SyntaxEnv env;
    orvotest::TempDir dir;
    // The archive must sit in the program data folder, which may not exist yet.
    const QString data = GetProgramDataDir(true);
    const QString zip = data + QStringLiteral("tree-sitter.zip");
    // Skips rather than overwrite or later delete an archive that is not the test's own.
    if (QFileInfo::exists(zip))
        GTEST_SKIP() << "an archive already lies beside the test program";
    QDir().mkpath(data);
    orvotest::WriteBytes(dir.file("json.syntaxorvo"), "(number) @number\n");
    ASSERT_TRUE(JlCompress::compressFiles(zip, {dir.file("json.syntaxorvo")}));
    // Only the archive now holds the syntax file, so a successful load must have taken it from
    // there.
    QFile::remove(dir.file("json.syntaxorvo"));
    RSyntax *row = env.AddRow(22, QStringLiteral("&JSON"), GrammarLibrary("json"),
                              dir.file("json.syntaxorvo"));
    const int r = row->Load();
    // Removed before any ASSERT below, so a failing assertion cannot leave the archive behind.
    QFile::remove(zip);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join('\n').toStdString();
    // The restored file equals the packed bytes exactly.
    EXPECT_EQ(orvotest::ReadBytes(dir.file("json.syntaxorvo")), QByteArray("(number) @number\n"));
    ASSERT_NE(row->GetQuery(RSyntax::Highlights), nullptr);
    EXPECT_NE(row->GetQuery(RSyntax::Highlights)->Query, nullptr);
}

// Our own grammar of syntax-definition files, as the default row loads it:
// found by its entry name, with its syntax file packed into the archive.
TEST(SyntaxEngine, SyntaxDefinitionGrammarLoadsByNameWithItsPackedFile)
{
    SKIP_WITHOUT_GRAMMAR("syntaxorvo");
    const QString library = GrammarLibrary("syntaxorvo");
    // The first candidate entry name is the one the library exports.
    EXPECT_EQ(GetGrammarSymbolNames(library).value(0), QStringLiteral("tree_sitter_syntaxorvo"));
    SyntaxEnv env;
    orvotest::TempDir dir;
    // The file the build packed is the one in the sources.
    const QString zip = GrammarDir() + QStringLiteral("/../tree-sitter.zip");
    ASSERT_TRUE(QFileInfo::exists(zip));
    const QString restored = dir.file("syntaxorvo.syntaxorvo");
    // extractFile returns the path it wrote on success, so comparing with the target checks the
    // extraction.
    ASSERT_EQ(JlCompress::extractFile(zip, QStringLiteral("syntaxorvo.syntaxorvo"), restored),
              restored);
    EXPECT_EQ(orvotest::ReadBytes(restored), orvotest::ReadBytes(SyntaxSource("syntaxorvo")));
    RSyntax *row = env.AddRow(45, QStringLiteral("&Syntaxorvo"), library, restored);
    ASSERT_EQ(row->Load(), 0);
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join('\n').toStdString();
    const TSLanguage *language = row->GetLanguage();
    ASSERT_NE(language, nullptr);
    // Version 14 lies inside the range 13 to 14 that the loader accepts.
    EXPECT_EQ(ts_language_version(language), 14u);
    for (int kind : {RSyntax::Highlights, RSyntax::Match, RSyntax::Fold}) {
        ASSERT_NE(row->GetQuery(kind), nullptr) << kind;
        EXPECT_NE(row->GetQuery(kind)->Query, nullptr) << kind;
    }
    // A file without an injection section leaves that query absent, unlike a section that fails to
    // compile.
    EXPECT_EQ(row->GetQuery(RSyntax::Injection), nullptr);
}

TEST(SyntaxEngine, SectionsCompileInOrderAndAnErrorStopsTheRest)
{
    SKIP_WITHOUT_GRAMMAR("json");
    SyntaxEnv env;
    orvotest::TempDir dir;
    // Text before any header forms the highlights section; its capture 0 is "number" and capture 1
    // "keyword.function".
    const QByteArray highlights = "(number) @number\n(string) @keyword.function\n";
    // The leading line break lets the header count; "(object (((" never closes, so the injection
    // section fails to compile.
    const QByteArray bad = "\n#section injection\n(object (((\n";
    orvotest::WriteBytes(dir.file("x.syntaxorvo"),
                         highlights + bad + "#section match\n(object) @match\n#section fold\n(array) @fold\n");
    RSyntax *row =
        env.AddRow(22, QStringLiteral("&JSON"), GrammarLibrary("json"), dir.file("x.syntaxorvo"));
    // A compile error is reported as a warning; Load itself still succeeds.
    EXPECT_EQ(row->Load(), 0);
    ASSERT_EQ(Warnings().size(), 1);
    // The warning names the syntax by its file name, not by the row's menu text.
    EXPECT_TRUE(Warnings()[0].startsWith(QStringLiteral("Error in syntax 'x.syntaxorvo' at byte ")))
        << Warnings()[0].toStdString();
    EXPECT_TRUE(Warnings()[0].endsWith(QStringLiteral(": Syntax error.")));
    // The offset counts bytes of the file, past the highlights.
    const int at = Warnings()[0].mid(QStringLiteral("Error in syntax 'x.syntaxorvo' at byte ").size())
                       .section(':', 0, 0)
                       .toInt();
    EXPECT_GT(at, highlights.size());
    // The highlights are 17 + 27 = 44 bytes and the bad part 32, so the offset must lie in 45 to
    // 76.
    EXPECT_LE(at, highlights.size() + bad.size());
    RSyntaxQuery *h = row->GetQuery(RSyntax::Highlights);
    ASSERT_TRUE(h && h->Query);
    // keyword.function falls back to keyword.
    EXPECT_EQ(h->GetCaptureStyle(1), RTheme::Current().FindStyleIndex(QStringLiteral("keyword")));
    EXPECT_EQ(h->GetCaptureStyle(0), RTheme::Current().FindStyleIndex(QStringLiteral("number")));
    // A capture index past the query's captures gives -1.
    EXPECT_EQ(h->GetCaptureStyle(7), -1);
    ASSERT_NE(row->GetQuery(RSyntax::Injection), nullptr);
    // The failed section keeps an entry with no compiled query.
    EXPECT_EQ(row->GetQuery(RSyntax::Injection)->Query, nullptr);
    // Sections after the failed one are never compiled, though they are valid.
    EXPECT_EQ(row->GetQuery(RSyntax::Match), nullptr);
    EXPECT_EQ(row->GetQuery(RSyntax::Fold), nullptr);
}

TEST(SyntaxEngine, SectionHeadersNeedALineBreakBefore)
{
    std::vector<RSyntaxSectionPiece> pieces;
    int length = 0;
    const std::vector<QByteArray> first = {"#section fold\n(a) @fold\n"};
    // A header at byte 0 has no line break before it, so with no name requested the whole text is
    // returned.
    EXPECT_EQ(ExtractQuerySection(nullptr, first, &length, pieces), first[0]);
    EXPECT_TRUE(ExtractQuerySection("fold", first, &length, pieces).isEmpty());
    const std::vector<QByteArray> two = {"(x) @k\n#section fold\n(a) @fold\n#section fold\n(b)\n"};
    pieces.clear();
    // "(x) @k\n" is 7 bytes and "#section fold" 13 more, so the piece starts at byte 20 with the
    // line break after the name. The second "fold" header adds nothing: one piece.
    EXPECT_EQ(ExtractQuerySection("fold", two, &length, pieces), QByteArray("\n(a) @fold"));
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].Offset, 20);
    // The requested name must match a header whole; "fold" does not answer "folded".
    EXPECT_TRUE(ExtractQuerySection("folded", two, &length, pieces).isEmpty());
}

TEST(SyntaxEngine, PredicatesAndInjectionNames)
{
    SKIP_WITHOUT_GRAMMAR("json");
    SyntaxEnv env;
    orvotest::TempDir dir;
    // Highlight pattern 0 carries a #match? predicate and pattern 1 none; the injection patterns
    // ask for "javascript" and "JavaScript".
    orvotest::WriteBytes(dir.file("j.syntaxorvo"),
                         "((string) @string (#match? @string \"^\\\"a+\\\"$\"))\n"
                         "(number) @number\n"
                         "#section injection\n"
                         "((string) @injection.content (#set! injection.language \"javascript\"))\n"
                         "((number) @injection.content (#set! injection.language \"JavaScript\"))\n");
    // This row only supplies the injection name "javascript"; its syntax file does not exist and
    // it is never loaded.
    RSyntax *js = env.AddRow(21, QStringLiteral("&JavaScript"), GrammarLibrary("json"),
                             dir.file("none"), QStringLiteral("javascript"));
    (void)js;
    RSyntax *row = env.AddRow(22, QStringLiteral("&JSON"), GrammarLibrary("json"),
                              dir.file("j.syntaxorvo"));
    ASSERT_EQ(row->Load(), 0);
    RSyntaxQuery *h = row->GetQuery(RSyntax::Highlights);
    EXPECT_TRUE(h->HasPredicates(0));
    EXPECT_FALSE(h->HasPredicates(1));
    RSyntaxQuery *inj = row->GetQuery(RSyntax::Injection);
    ASSERT_TRUE(inj && inj->Query);
    EXPECT_EQ(inj->GetInjectionSyntaxId(0), 21);
    EXPECT_EQ(inj->GetInjectionSyntaxId(1), 0); // names differ in case
    // An injection.content capture takes the fixed injection style rather than a theme style.
    EXPECT_EQ(inj->GetCaptureStyle(0), SyntaxStyleInjectionContent);
}

TEST(SyntaxEngine, OnlyOneLoadRunsAtATime)
{
    SKIP_WITHOUT_GRAMMAR("json");
    SyntaxEnv env;
    orvotest::TempDir dir;
    orvotest::WriteBytes(dir.file("j.syntaxorvo"), "(number) @number\n");
    RSyntax *row = env.AddRow(22, QStringLiteral("&JSON"), GrammarLibrary("json"),
                              dir.file("j.syntaxorvo"));
    // A load already marked as running makes Load return -1 at once.
    row->Loading = 1;
    EXPECT_EQ(row->Load(), -1);
    row->Loading = 0;
    // Many threads asking at once: one loads, none deadlocks, the row ends
    // loaded with one set of queries.
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 50; ++k) {
                // Every tenth round marks the row for reload, so reloads race with readers.
                if (k % 10 == 0)
                    row->MarkNeedsLoad();
                if (row->Load() == 0) {
                    // The read lock is held while the query is read, since a reload can replace
                    // it.
                    RReadLocker lock(row->GetLock());
                    if (RSyntaxQuery *q = row->GetQuery(RSyntax::Highlights))
                        ok += q->Query != nullptr;
                }
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_GT(ok.load(), 0);
    row->MarkNeedsLoad();
    EXPECT_EQ(row->Load(), 0);
    // After a final reload the flag is cleared.
    EXPECT_EQ(row->NeedsLoad, 0);
}

TEST(SyntaxEngine, IdRegexMatchesAtTheStartOnly)
{
    RSyntax row;
    row.IdRegex = QStringLiteral("<\\?xml");
    EXPECT_TRUE(row.MatchesIdRegex("<?xml version", 13, -1, false));
    // The pattern must match at the first byte; a leading space fails.
    EXPECT_FALSE(row.MatchesIdRegex(" <?xml", 6, -1, false));
    row.IdRegex = QStringLiteral("(");
    // An invalid pattern matches nothing instead of failing.
    EXPECT_FALSE(row.MatchesIdRegex("(", 1, -1, false));
}
