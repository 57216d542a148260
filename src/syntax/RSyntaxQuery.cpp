/*
 * Compiles a syntax's tree-sitter query, records the regex and injection-language predicates each
 * pattern carries, maps capture names to style indexes and tests regex predicates against document
 * bytes in the page's encoding. Compile fills Query, Predicates and PatternPredicates.
 * BuildCaptureStyles needs the compiled Query, and EvaluatePredicates and GetInjectionSyntaxId
 * read what Compile stored. Regexes are compiled only when first tested, and again when the
 * encoding changes. Query texts come from files or an open-file hook, and ExtractQuerySection cuts
 * one "#section" part out of them.
 */
#include "syntax/RSyntaxQuery.h"

#include "config/RConfig.h"
#include "config/records/RSyntax.h"
#include "syntax/RTheme.h"

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <oniguruma.h>

// Both hooks start unset; ReadQueryFile calls ReadOpenFile only when it has been set and otherwise
// reads the disk.
bool (*RSyntaxHooks::ReadOpenFile)(const QString &, QByteArray *) = nullptr;
bool (*RSyntaxHooks::LocateInOpenFile)(const QString &, Rint64, Rint64 *, Rint64 *) = nullptr;

namespace {

// Handed to RSyntaxRunState by the constructor as the way to free a query.
void FreeSyntaxQuery(RSyntaxQuery *q)
{
    delete q;
}

// Codes as in SetEncoding: 1 is UTF-16LE, 2 is UTF-16BE, and any other code falls back to UTF-8.
OnigEncoding QueryRegexEncoding(int encoding)
{
    switch (encoding) {
    case 1:
        return ONIG_ENCODING_UTF16_LE;
    case 2:
        return ONIG_ENCODING_UTF16_BE;
    default:
        return ONIG_ENCODING_UTF8;
    }
}

// Re-encodes a UTF-8 pattern into the document's encoding so the regex compiles in the same
// encoding as the bytes it scans; for example "a" (0x61) becomes 61 00 for code 1 and 00 61 for
// code 2. Each QChar is one UTF-16 unit, so a surrogate pair is written as two units.
QByteArray QueryRegexBytes(const QByteArray &utf8, int encoding)
{
    if (encoding == 0)
        return utf8;
    const QString text = QString::fromUtf8(utf8);
    QByteArray out;
    // Two bytes for each UTF-16 unit.
    out.reserve(text.size() * 2);
    for (QChar c : text) {
        const uint16_t u = c.unicode();
        if (encoding == 1) {
            out.append(char(u & 0xFF));
            out.append(char(u >> 8));
        } else {
            out.append(char(u >> 8));
            out.append(char(u & 0xFF));
        }
    }
    return out;
}

} // namespace

RSyntaxPredicate::~RSyntaxPredicate()
{
    if (Regex)
        onig_free(Regex);
}

RSyntaxQuery::RSyntaxQuery(int kind, RSyntax *syntax) : Kind(kind), Syntax(syntax)
{
    RSyntaxRunState::FreeQuery = FreeSyntaxQuery;
}

RSyntaxQuery::~RSyntaxQuery()
{
    Clear();
}

// Frees the compiled query and every predicate under Mutex, leaving the object as it was before
// Compile.
void RSyntaxQuery::Clear()
{
    QMutexLocker guard(&Mutex);
    if (Query)
        ts_query_delete(Query);
    Query = nullptr;
    PatternPredicates.clear();
    PatternCount = 0;
    for (RSyntaxPredicate *p : Predicates)
        delete p;
    Predicates.clear();
    CaptureStyles.clear();
}

// Returns -1 when there is no language or tree-sitter rejects the text (then the outputs get its
// offset and error kind), else 0.
int RSyntaxQuery::Compile(const char *text, uint32_t length, uint32_t *errorOffset, int *errorKind)
{
    const TSLanguage *language = Syntax ? Syntax->GetLanguage() : nullptr;
    if (!language)
        return -1;
    uint32_t offset = 0;
    TSQueryError error = TSQueryErrorNone;
    Query = ts_query_new(language, text, length, &offset, &error);
    if (!Query) {
        if (errorOffset)
            *errorOffset = offset;
        if (errorKind)
            *errorKind = int(error);
        return -1;
    }
    PatternCount = int32_t(ts_query_pattern_count(Query));
    if (PatternCount <= 0)
        return 0;
    PatternPredicates.assign(size_t(PatternCount), 0);
    // A string step that follows "match?" or "lua-match?" is taken as the regex, and one that
    // follows "set!" and "injection.language" is taken as the language name. Capture steps do not
    // move before1, so for (#match? @name "^x") the pattern string arrives with before1 "match?"
    // and capture set to @name's id.
    for (int pattern = 0; pattern < PatternCount; ++pattern) {
        uint32_t stepCount = 0;
        const TSQueryPredicateStep *steps =
            ts_query_predicates_for_pattern(Query, uint32_t(pattern), &stepCount);
        int capture = -1;
        // Index in Predicates of this pattern's first predicate; it stays 0 when the pattern has
        // none.
        int first = 0;
        QByteArray before1; // the string step before this one
        QByteArray before2; // and the one before that
        for (uint32_t i = 0; i < stepCount; ++i) {
            const TSQueryPredicateStep &step = steps[i];
            if (step.type == TSQueryPredicateStepTypeDone) {
                before1.clear();
                before2.clear();
                capture = -1;
                continue;
            }
            if (step.type == TSQueryPredicateStepTypeCapture) {
                capture = int(step.value_id);
                continue;
            }
            uint32_t len = 0;
            const char *value = ts_query_string_value_for_id(Query, step.value_id, &len);
            const QByteArray str(value, int(len));
            if (before1 == "match?" || before1 == "lua-match?")
                first = AddPredicate(pattern, capture, &str, nullptr, first);
            else if (before1 == "injection.language" && before2 == "set!")
                first = AddPredicate(pattern, capture, nullptr, &str, first);
            before2 = before1;
            before1 = str;
        }
        PatternPredicates[size_t(pattern)] = uint32_t(first);
    }
    return 0;
}

int RSyntaxQuery::AddPredicate(int pattern, int capture, const QByteArray *regexText,
                               const QByteArray *languageName, int firstIndex)
{
    // Slot 0 is a null placeholder, so a 0 in PatternPredicates means "no predicates" and the scan
    // in EvaluatePredicates stops on a null entry.
    if (Predicates.empty())
        Predicates.push_back(nullptr);
    auto *p = new RSyntaxPredicate;
    p->Pattern = pattern;
    p->Capture = capture;
    if (regexText) {
        p->RegexText = *regexText;
        p->IsRegex = true;
    }
    // Without gConfig the predicate keeps its default SyntaxId.
    if (languageName && gConfig)
        p->SyntaxId = gConfig->GetSyntaxIdByLanguage(QString::fromUtf8(*languageName));
    Predicates.push_back(p);
    // Keeps the first index once set; because patterns are handled in order, each pattern's
    // predicates sit next to each other starting there.
    return firstIndex ? firstIndex : int(Predicates.size() - 1);
}

// Tries the full name in the current theme, then drops the last dotted part each round:
// "keyword.control.import", then "keyword.control", then "keyword"; -1 when no part matches.
int FindHighlightStyle(const QString &captureName)
{
    QString name = captureName;
    const RTheme &theme = RTheme::Current();
    for (;;) {
        const int index = theme.FindStyleIndex(name);
        if (index >= 0)
            return index;
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            return -1;
        name.truncate(dot);
    }
}

// One entry per capture id, with -1 for names this query kind does not use; Highlights styles come
// from the theme current at build time.
void RSyntaxQuery::BuildCaptureStyles()
{
    CaptureStyles.clear();
    if (!Query)
        return;
    const uint32_t count = ts_query_capture_count(Query);
    CaptureStyles.resize(count, -1);
    for (uint32_t id = 0; id < count; ++id) {
        uint32_t len = 0;
        const char *raw = ts_query_capture_name_for_id(Query, id, &len);
        const QByteArray name(raw, int(len));
        int style = -1;
        switch (Kind) {
        case RSyntax::Highlights:
            style = FindHighlightStyle(QString::fromUtf8(name));
            break;
        case RSyntax::Match:
            style = name == "match" ? SyntaxStyleMatch
                                    : (name == "match.brace" ? SyntaxStyleMatchBrace : -1);
            break;
        case RSyntax::Fold:
            style = name == "fold" ? SyntaxStyleFold
                                   : (name == "fold.close" ? SyntaxStyleFoldClose : -1);
            break;
        case RSyntax::Symbols:
            if (name == "name")
                style = SyntaxStyleName;
            else if (name == "definition.function")
                style = SyntaxStyleDefinitionFunction;
            else if (name == "reference.call")
                style = SyntaxStyleReferenceCall;
            break;
        case RSyntax::Injection:
            style = name == "injection.content" ? SyntaxStyleInjectionContent : -1;
            break;
        }
        CaptureStyles[id] = style;
    }
}

int RSyntaxQuery::GetCaptureStyle(int captureId) const
{
    if (captureId < 0 || size_t(captureId) >= CaptureStyles.size())
        return -1;
    return CaptureStyles[size_t(captureId)];
}

bool RSyntaxQuery::HasPredicates(int pattern) const
{
    return pattern >= 0 && size_t(pattern) < PatternPredicates.size() &&
           PatternPredicates[size_t(pattern)] != 0;
}

// The match must cover the capture's whole span: onig_match returns the matched length, which is
// compared with the span. The bytes cover [bytesStart, bytesEnd) and the capture is clipped to
// them; a capture at 100–110 with bytes 95–105 is tested over offsets 5 to 10.
bool RSyntaxQuery::TestRecord(RSyntaxPredicate *p, const uint8_t *bytes, Rint64 captureStart,
                              Rint64 captureEnd, Rint64 bytesStart, Rint64 bytesEnd, int encoding)
{
    if (p->Regex && p->RegexEncoding != encoding) {
        onig_free(p->Regex);
        p->Regex = nullptr;
    }
    if (!p->Regex) {
        // Oniguruma is initialised once per process, before the first regex is built.
        static std::once_flag once;
        std::call_once(once, [] { onig_initialize(nullptr, 0); });
        const QByteArray pattern = QueryRegexBytes(p->RegexText, encoding);
        const auto *pat = reinterpret_cast<const OnigUChar *>(pattern.constData());
        OnigErrorInfo info;
        if (onig_new(&p->Regex, pat, pat + pattern.size(), ONIG_OPTION_NONE,
                     QueryRegexEncoding(encoding), ONIG_SYNTAX_ONIGURUMA, &info) != ONIG_NORMAL) {
            p->Regex = nullptr;
            return true; // a bad pattern does not hide the capture
        }
        p->RegexEncoding = int16_t(encoding);
    }
    const Rint64 start = std::max<Rint64>(captureStart - bytesStart, 0);
    const Rint64 end = std::min(captureEnd, bytesEnd) - bytesStart;
    if (end < start)
        return true; // nothing of the capture is at hand
    const auto *s = reinterpret_cast<const OnigUChar *>(bytes);
    // Anchored at the span's start; a negative result means no match and so fails the test.
    const int r = onig_match(p->Regex, s, s + end, s + start, nullptr, ONIG_OPTION_NONE);
    return r == end - start;
}

// True when there are no bytes or the pattern has no predicates. Otherwise every regex predicate
// of the pattern must hold for every capture with its capture id, and any failure rejects the
// match. Node offsets are relative to the block, hence blockStart is added. Injection-language
// entries are skipped.
bool RSyntaxQuery::EvaluatePredicates(int pattern, const TSQueryMatch &match,
                                      const uint8_t *bytes, Rint64 bytesStart, Rint64 bytesEnd,
                                      Rint64 blockStart, int encoding)
{
    if (!bytes || Predicates.empty() || !HasPredicates(pattern))
        return true;
    for (size_t i = PatternPredicates[size_t(pattern)];
         i < Predicates.size() && Predicates[i] && Predicates[i]->Pattern == pattern; ++i) {
        RSyntaxPredicate *p = Predicates[i];
        if (!p->IsRegex)
            continue;
        for (uint16_t c = 0; c < match.capture_count; ++c) {
            if (int(match.captures[c].index) != p->Capture)
                continue;
            const TSNode node = match.captures[c].node;
            const Rint64 s = blockStart + ts_node_start_byte(node);
            const Rint64 e = blockStart + ts_node_end_byte(node);
            if (!TestRecord(p, bytes, s, e, bytesStart, bytesEnd, encoding))
                return false;
        }
    }
    return true;
}

// -1 when there are no predicates at all or the pattern is out of range, 0 when the pattern has
// none of its own, otherwise the SyntaxId of its first predicate.
int RSyntaxQuery::GetInjectionSyntaxId(int pattern) const
{
    if (Predicates.empty() || pattern < 0 || size_t(pattern) >= PatternPredicates.size())
        return -1;
    const size_t index = PatternPredicates[size_t(pattern)];
    if (index == 0 || index >= Predicates.size() || Predicates[index]->Pattern != pattern)
        return 0;
    return Predicates[index]->SyntaxId;
}

// ---- syntax files

int ReadQueryFile(const QString &path, std::vector<QByteArray> &texts)
{
    // The hook is tried first so an open file's text is used in place of the disk copy; -1 only
    // when the disk file cannot be opened.
    const QString expanded = RSyntax::ExpandPath(path);
    QByteArray bytes;
    if (RSyntaxHooks::ReadOpenFile && RSyntaxHooks::ReadOpenFile(expanded, &bytes)) {
        texts.push_back(bytes);
        return 0;
    }
    QFile file(expanded);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    texts.push_back(file.readAll());
    return 0;
}

// Looks only at the first text. A null name gives the text before the first "\n#section " header;
// a name gives what follows "\n#section name" up to the next header or the end. For "A\n#section
// fold\nB" and "fold", the header ends at 15, so "\nB" is returned and the piece {15, 2} is
// recorded.
QByteArray ExtractQuerySection(const char *name, const std::vector<QByteArray> &texts,
                               int *length, std::vector<RSyntaxSectionPiece> &pieces)
{
    if (length)
        *length = 0;
    if (texts.empty())
        return QByteArray();
    const QByteArray &text = texts.front();
    const QByteArray header("\n#section ");
    int begin = 0;
    int end = 0;
    if (!name) {
        end = text.indexOf(header);
        if (end < 0)
            end = text.size();
    } else {
        const QByteArray wanted = header + name;
        int at = 0;
        for (;;) {
            at = text.indexOf(wanted, at);
            if (at < 0)
                return QByteArray();
            const int after = at + wanted.size();
            // The name must end there: "fold" is not "folded".
            if (after >= text.size() || text[after] == ' ' || text[after] == '\t' ||
                text[after] == '\n' || text[after] == '\r')
                break;
            // Skips past a longer name that only starts with the wanted one.
            at = after;
        }
        begin = at + wanted.size();
        end = text.indexOf(header, begin);
        if (end < 0)
            end = text.size();
    }
    // An empty or missing section returns nothing, adds no piece and leaves length at 0.
    if (end <= begin)
        return QByteArray();
    pieces.push_back({begin, end - begin});
    if (length)
        *length = end - begin;
    return text.mid(begin, end - begin);
}
