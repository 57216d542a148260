// A real-time highlighting loop of a template (50 C keywords, whole words,
// 60 lines of 120 characters) against one compiled regular-expression
// search of the same keyword alternation over the same lines.
#include "Bench.h"
#include "lang/builtins/RBuiltinTable.h"
#include "lang/interp/RCompile.h"
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <oniguruma.h>

// The 50 words feed both the script's keyword list and the regular-expression alternation, so both
// sides search for the same set.
static const char *const HighlightBenchKeywords[] = {
    "auto",       "break",     "case",           "char",
    "const",      "continue",  "default",        "do",
    "double",     "else",      "enum",           "extern",
    "float",      "for",       "goto",           "if",
    "inline",     "int",       "long",           "register",
    "restrict",   "return",    "short",          "signed",
    "sizeof",     "static",    "struct",         "switch",
    "typedef",    "union",     "unsigned",       "void",
    "volatile",   "while",     "_Alignas",       "_Alignof",
    "_Atomic",    "_Bool",     "_Complex",       "_Generic",
    "_Imaginary", "_Noreturn", "_Static_assert", "_Thread_local",
    "alignas",    "alignof",   "bool",           "constexpr",
    "false",      "nullptr"};

// 60 lines of C, each cut or padded to 120 characters.
static QStringList HighlightBenchLines()
{
    static const char *const pieces[] = {
        "static int count_items(const struct list *head, unsigned long limit) { int n = 0; ",
        "while (head != nullptr && n < limit) { if (head->flags & 4) n++; else continue; } ",
        "for (int i = 0; i < 16; i++) { double value = table[i] * 2.5; sum += value; } ",
        "switch (kind) { case 1: return sizeof(struct node); default: break; } return -1; ",
        "typedef union { float f; unsigned int u; } bits_t; static const bool ready = false; ",
    };
    QStringList lines;
    for (int i = 0; i < 60; ++i) {
        QString line;
        for (int k = i; line.size() < 120; ++k)
            line += QString::fromLatin1(pieces[k % 5]);
        lines.append(line.left(120));
    }
    return lines;
}

static int HighlightKeywordBench()
{
    QStringList lines = HighlightBenchLines();
    QString keywordArgs;
    // Each keyword becomes `, "word"`, appended after HIGHLIGHT_WHOLEWORD in the
    // HighlightBuildKeywordList call.
    for (const char *k : HighlightBenchKeywords)
        keywordArgs += QStringLiteral(", \"") + QString::fromLatin1(k) + QLatin1Char('"');
    const int reps = 200;
    // The 60 lines are joined into one 7200-character literal plus its terminator, hence 7201. The
    // pieces contain no quotes or backslashes, so they embed unescaped. At each position a keyword
    // rule either matches or the loop skips to the next token.
    auto script = [&](int repetitions) {
        return QStringLiteral(
                   "TKeywordList kw = HighlightBuildKeywordList(HIGHLIGHT_WHOLEWORD%1);\n"
                   "wchar_t text[7201] = L\"%2\";\n"
                   "int fore[7200], back[7200];\n"
                   "int rep, line, pos, end;\n"
                   "for (rep = 0; rep < %3; rep++)\n"
                   "  for (line = 0; line < 60; line++) {\n"
                   "    pos = line * 120; end = pos + 120;\n"
                   "    while (pos < end)\n"
                   "      if (!HighlightCheckKeywordRule(text, end, kw, pos, fore, back, 1))\n"
                   "        pos = HighlightGetNextToken(text, end, pos);\n"
                   "  }\n")
            .arg(keywordArgs, lines.join(QString()), QString::number(repetitions));
    };
    QTemporaryDir dir;
    InstallLanguageBuiltins();
    int failed = 0;
    auto runScript = [&](const QString &source, const char *name) {
        QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(source.toUtf8());
        file.close();
        return orvobench::Time([&] {
            RCompile compile;
            if (compile.Compile(path, RUN_SCRIPT, path, nullptr, nullptr, 0, 0, 0, {}, 0, 0, false,
                                0) != 0 ||
                compile.Run() != 0)
                failed = 1;
        });
    };
    // The set-up (compile, keyword list, arrays) is timed alone and taken
    // off, leaving the cost of highlighting the 60 lines once.
    double full = runScript(script(reps), "full.1sc");
    // With 0 repetitions the script still compiles and builds the keyword list and arrays, but
    // highlights nothing.
    double setup = runScript(script(0), "setup.1sc");
    // For example, full 2.1 s minus setup 0.1 s, divided by 200, gives 0.01 s per highlighting of
    // the 60 lines.
    double ours = (full - setup) / reps;

    // \b on both sides of the alternation gives the same whole-word matching as
    // HIGHLIGHT_WHOLEWORD.
    QString pattern = QStringLiteral("\\b(?:");
    for (const char *k : HighlightBenchKeywords)
        pattern += QString::fromLatin1(k) + QLatin1Char('|');
    pattern.chop(1);
    pattern += QStringLiteral(")\\b");
    // QString::utf16() exposes UTF-16 code units, which Oniguruma reads as UTF-16LE. Lengths are
    // therefore in bytes, two per unit.
    OnigEncoding encodings[] = {ONIG_ENCODING_UTF16_LE};
    onig_initialize(encodings, 1);
    OnigRegex regex = nullptr;
    OnigErrorInfo error;
    const UChar *p = reinterpret_cast<const UChar *>(pattern.utf16());
    if (onig_new(&regex, p, p + pattern.size() * 2, ONIG_OPTION_NONE, ONIG_ENCODING_UTF16_LE,
                 ONIG_SYNTAX_DEFAULT, &error) != ONIG_NORMAL)
        return 1;
    OnigRegion *region = onig_region_new();
    long matches = 0;
    const int baseReps = 200;
    double base = orvobench::Time([&] {
                      for (int r = 0; r < baseReps; ++r)
                          for (const QString &line : lines) {
                              const UChar *begin = reinterpret_cast<const UChar *>(line.utf16());
                              const UChar *end = begin + line.size() * 2;
                              const UChar *at = begin;
                              while (at < end) {
                                  // onig_search returns the byte offset of the match start, or a
                                  // negative value when nothing more matches in the line.
                                  int found = onig_search(regex, begin, end, at, end, region,
                                                          ONIG_OPTION_NONE);
                                  if (found < 0)
                                      break;
                                  ++matches;
                                  // The search resumes at the match end, a byte offset from
                                  // `begin`. An empty match steps one extra code unit (2 bytes),
                                  // so the loop always advances.
                                  at = begin + region->end[0] + (region->end[0] == found ? 2 : 0);
                              }
                          }
                  }) /
                  baseReps;
    orvobench::Keep(matches);
    onig_region_free(region, 1);
    onig_free(regex);
    // Both times are reported in milliseconds per pass over the 60 lines.
    orvobench::Report("highlight_keywords_60_lines", ours * 1e3, base * 1e3, "ms");
    return failed;
}
ORVO_BENCH(HighlightKeywordBench);
