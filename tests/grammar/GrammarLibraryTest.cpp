// The library's boundary and its language record: what the syntax engine
// relies on when it loads the file by path and resolves the entry.
#include "GrammarTestUtil.h"

#include <tree_sitter/parser.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace {

// Path of the built grammar library, fixed at compile time by ORVO_GRAMMAR_LIB.
const QString kLibrary = QStringLiteral(ORVO_GRAMMAR_LIB);

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// True when the compiler defines the address or thread sanitizer macro; it only relaxes the import
// check below.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Symbol names, with their version suffix dropped; the undefined ones are
// prefixed by their nm type letter ("w " for weak).
QStringList DynamicSymbols(const QStringList &options)
{
    // Runs nm -D on the library with the given options.
    QProcess nm;
    nm.start(QStringLiteral("nm"),
             QStringList{QStringLiteral("-D")} + options + QStringList{kLibrary});
    // A failure of nm, or a timeout after 30 s, returns a single marker entry, so the caller's
    // comparison fails and shows the error text.
    if (!nm.waitForFinished(30000) || nm.exitCode() != 0)
        return {QStringLiteral("<nm failed: ") + QString::fromLocal8Bit(nm.readAllStandardError()) +
                ">"};
    QStringList names;
    const bool undefined = options.contains(QStringLiteral("--undefined-only"));
    for (const QString &line :
         QString::fromLocal8Bit(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(' ', Qt::SkipEmptyParts);
        const QString name = fields.last().section('@', 0, 0);
        names << (undefined && fields.size() >= 2 ? fields[fields.size() - 2] + ' ' + name : name);
    }
    return names;
}

TEST(GrammarLibrary, ExportsTheEntryAlone)
{
    // Pins the file name and its folder.
    ASSERT_TRUE(QFileInfo(kLibrary).fileName() == QStringLiteral("libtree-sitter-syntaxorvo.so"));
    ASSERT_TRUE(
        QFileInfo(kLibrary).absolutePath().endsWith(QStringLiteral("/bin/Data/tree-sitter")));
    // The only defined dynamic symbol must be the entry function.
    EXPECT_EQ(DynamicSymbols({QStringLiteral("--defined-only")}),
              QStringList{QStringLiteral("tree_sitter_syntaxorvo")});
}

TEST(GrammarLibrary, ImportsOnlyTheWeakStartUpSymbols)
{
    // Weak undefined start-up symbols, listed in the form DynamicSymbols gives for undefined
    // symbols.
    const QStringList weak = {QStringLiteral("w __cxa_finalize"),
                              QStringLiteral("w __gmon_start__"),
                              QStringLiteral("w _ITM_deregisterTMCloneTable"),
                              QStringLiteral("w _ITM_registerTMCloneTable")};
    for (const QString &symbol : DynamicSymbols({QStringLiteral("--undefined-only")})) {
        if (weak.contains(symbol))
            continue;
        // Drops the type letter, leaving the bare name.
        const QString name = symbol.section(' ', 1);
        // A sanitizer build links its runtime into every shared object.
        if (kSanitized && (name.startsWith(QStringLiteral("__asan")) ||
                           name.startsWith(QStringLiteral("__ubsan")) ||
                           name.startsWith(QStringLiteral("__tsan")) ||
                           name.startsWith(QStringLiteral("__sanitizer"))))
            continue;
        // Every other import, including a marker from a failed nm run, fails the test.
        ADD_FAILURE() << "imports " << symbol.toStdString();
    }
}

TEST(GrammarLibrary, LoadsByPathAndResolvesTheEntry)
{
    QLibrary library(kLibrary);
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    using Entry = const TSLanguage *(*)();
    // The resolved entry must equal the linked tree_sitter_syntaxorvo, so both ways reach one
    // language record.
    auto entry = reinterpret_cast<Entry>(library.resolve("tree_sitter_syntaxorvo"));
    ASSERT_NE(entry, nullptr);
    // The record is the library's own constant, the same on every call.
    EXPECT_EQ(entry(), entry());
    EXPECT_EQ(entry(), tree_sitter_syntaxorvo());
    // Parser internals must not be reachable by name from the loaded library.
    EXPECT_EQ(library.resolve("ts_lex"), nullptr);
    EXPECT_EQ(library.resolve("ts_parse_table"), nullptr);
}

TEST(GrammarLibrary, RecordHasTheShippedFigures)
{
    const TSLanguage *language = tree_sitter_syntaxorvo();
    // The figures of the committed parser; a regenerated grammar that changes them fails here
    // first.
    EXPECT_EQ(ts_language_version(language), 14u);
    EXPECT_EQ(ts_language_symbol_count(language), 48u);
    EXPECT_EQ(language->token_count, 22u);
    EXPECT_EQ(language->alias_count, 0u);
    EXPECT_EQ(language->production_id_count, 14u);
    EXPECT_EQ(language->state_count, 173u);
    EXPECT_EQ(language->large_state_count, 2u);
    EXPECT_EQ(language->external_token_count, 0u);
    EXPECT_EQ(language->external_scanner.scan, nullptr);
    EXPECT_EQ(language->keyword_lex_fn, nullptr);
    EXPECT_EQ(language->keyword_capture_token, 0u);

    ASSERT_EQ(ts_language_field_count(language), 4u);
    const char *const fields[] = {"name", "parameters", "quantifier", "type"};
    // Field ids start at 1, so id maps to fields[id - 1].
    for (TSFieldId id = 1; id <= 4; ++id)
        EXPECT_STREQ(ts_language_field_name_for_id(language, id), fields[id - 1]);
}

TEST(GrammarLibrary, SymbolsHaveTheirNamesAndKinds)
{
    // V visible named, A visible anonymous, H hidden named, X hidden anonymous.
    struct
    {
        // The name that ts_language_symbol_name must return for this symbol.
        const char *name;
        // One of the four letters described above.
        char kind;
    } const symbols[48] = {
        {"end", 'H'},
        {"#section", 'A'},
        {".", 'A'},
        {"\"", 'A'},
        {"_string_token1", 'X'},
        {"escape_sequence", 'V'},
        {"*", 'A'},
        {"+", 'A'},
        {"?", 'A'},
        {"identifier", 'V'},
        {"identifier", 'V'},
        {"_", 'A'},
        {"@", 'A'},
        {"comment", 'V'},
        {"[", 'A'},
        {"]", 'A'},
        {"(", 'A'},
        {")", 'A'},
        {":", 'A'},
        {"!", 'A'},
        {"#", 'A'},
        {"predicate_type", 'V'},
        {"program", 'V'},
        {"_definition", 'H'},
        {"section_definition", 'V'},
        {"_group_expression", 'H'},
        {"_named_node_expression", 'H'},
        {"_string", 'H'},
        {"quantifier", 'V'},
        {"_immediate_identifier", 'H'},
        {"_node_identifier", 'H'},
        {"capture", 'V'},
        {"string", 'V'},
        {"parameters", 'V'},
        {"list", 'V'},
        {"grouping", 'V'},
        {"anonymous_node", 'V'},
        {"named_node", 'V'},
        {"_field_name", 'H'},
        {"field_definition", 'V'},
        {"negated_field", 'V'},
        {"predicate", 'V'},
        {"program_repeat1", 'X'},
        {"_string_repeat1", 'X'},
        {"parameters_repeat1", 'X'},
        {"list_repeat1", 'X'},
        {"grouping_repeat1", 'X'},
        {"named_node_repeat1", 'X'},
    };
    const TSLanguage *language = tree_sitter_syntaxorvo();
    // Covers every symbol, since the count above is 48.
    for (TSSymbol s = 0; s < 48; ++s) {
        SCOPED_TRACE(s);
        EXPECT_STREQ(ts_language_symbol_name(language, s), symbols[s].name);
        const TSSymbolMetadata m = language->symbol_metadata[s];
        // For example, "end" is hidden and named, giving 'H'; "(" is visible and anonymous, giving
        // 'A'.
        const char kind = m.visible ? (m.named ? 'V' : 'A') : (m.named ? 'H' : 'X');
        EXPECT_EQ(kind, symbols[s].kind);
        EXPECT_FALSE(m.supertype);
        // Only the immediate identifier reports another symbol's type.
        EXPECT_EQ(language->public_symbol_map[s], s == 10 ? 9 : s);
    }
    // A lookup of the named "identifier" must give 9, the symbol that both identifier entries
    // report.
    EXPECT_EQ(ts_language_symbol_for_name(language, "identifier", 10, true), 9);
}

// The generator named by TREE_SITTER_GENERATE, or the one beside the
// checkout; empty with the reason when there is none.
QString FindGenerator(std::string &reason)
{
    const QByteArray named = qgetenv("TREE_SITTER_GENERATE");
    // A set variable wins. If it names no executable, the result is empty with a reason, and the
    // checkout is not searched.
    if (!named.isEmpty()) {
        if (QFileInfo(QString::fromLocal8Bit(named)).isExecutable())
            return QString::fromLocal8Bit(named);
        reason = "TREE_SITTER_GENERATE names no executable: " + named.toStdString();
        return QString();
    }
    // Set in advance so that it stands when neither candidate below is found.
    reason = "no tree-sitter generator in ../shared/tools beside the checkout, and "
             "TREE_SITTER_GENERATE is not set";
    const QString source = QString::fromLocal8Bit(qgetenv("ORVO_SOURCE_DIR"));
    // Looks one and then two folders above ORVO_SOURCE_DIR, and the first executable found wins.
    for (const char *relative :
         {"/../shared/tools/tree-sitter-generate", "/../../shared/tools/tree-sitter-generate"}) {
        const QString path = QDir::cleanPath(source + QLatin1String(relative));
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return QString();
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    // A missing file yields a marker holding its own path. Two missing files at different paths
    // then compare unequal, and the output names the path.
    return f.open(QIODevice::ReadOnly) ? f.readAll()
                                       : QByteArray("<missing " + path.toLocal8Bit() + ">");
}

TEST(GrammarLibrary, RegeneratesTheCommittedParserByteForByte)
{
    std::string reason;
    const QString generator = FindGenerator(reason);
    // With no generator the test is skipped, not failed, and the reason is printed.
    if (generator.isEmpty())
        GTEST_SKIP() << reason;
    const QString grammar =
        QString::fromLocal8Bit(qgetenv("ORVO_SOURCE_DIR")) + QStringLiteral("/src/grammar");
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess run;
    // The generator takes grammar.json and writes its output under out.
    run.start(generator, {grammar + QStringLiteral("/grammar.json"), out.path()});
    ASSERT_TRUE(run.waitForFinished(120000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    // The generated parser, its node types and its header must each match the committed copy
    // exactly.
    for (const char *file : {"src/parser.c", "src/node-types.json", "src/tree_sitter/parser.h"}) {
        SCOPED_TRACE(file);
        const QByteArray fresh = ReadAll(out.path() + '/' + QLatin1String(file));
        const QByteArray committed = ReadAll(grammar + '/' + QLatin1String(file));
        EXPECT_TRUE(fresh == committed)
            << "regenerate with src/grammar/regenerate.sh and commit the result";
    }
}

} // namespace
