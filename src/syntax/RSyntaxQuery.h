#pragma once
// One compiled section of a syntax file: the tree-sitter query, what each
// capture means (a theme style, a brace, a fold, a symbol part, an injected
// range) and the regular-expression and injection predicates of its patterns.
#include "base/Types.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <cstdint>
#include <vector>
#include <tree_sitter/api.h>

class RSyntax;
struct re_pattern_buffer;

// Style numbers of the capture names of the non-highlight sections.
enum RSyntaxCaptureStyle : int32_t {
    SyntaxStyleNone = -1,
    SyntaxStyleMatch = 100,
    SyntaxStyleMatchBrace = 101,
    SyntaxStyleFold = 200,
    SyntaxStyleFoldClose = 201,
    SyntaxStyleName = 300,
    SyntaxStyleDefinitionFunction = 301,
    SyntaxStyleReferenceCall = 303,
    SyntaxStyleInjectionContent = 400,
};

struct RSyntaxPredicate
{
    int32_t Pattern = 0;
    int32_t Capture = -1;
    int32_t SyntaxId = 0;
    re_pattern_buffer *Regex = nullptr;
    QByteArray RegexText; // empty for an injection record
    bool IsRegex = false;
    int16_t RegexEncoding = 0;
    ~RSyntaxPredicate();
};

class RSyntaxQuery
{
public:
    RSyntaxQuery(int kind, RSyntax *syntax);
    ~RSyntaxQuery();
    RSyntaxQuery(const RSyntaxQuery &) = delete;
    RSyntaxQuery &operator=(const RSyntaxQuery &) = delete;

    void Clear();
    int Compile(const char *text, uint32_t length, uint32_t *errorOffset, int *errorKind);
    // Returns the pattern's first record index.
    int AddPredicate(int pattern, int capture, const QByteArray *regexText,
                     const QByteArray *languageName, int firstIndex);
    void BuildCaptureStyles();
    int GetCaptureStyle(int captureId) const;
    bool HasPredicates(int pattern) const;
    // Each regular-expression record of the pattern tests the text of the
    // capture it names, found in the match; records naming a capture that
    // the match lacks are skipped. bytes holds the document from bytesStart.
    bool EvaluatePredicates(int pattern, const TSQueryMatch &match, const uint8_t *bytes,
                            Rint64 bytesStart, Rint64 bytesEnd, Rint64 blockStart, int encoding);
    int GetInjectionSyntaxId(int pattern) const;

    int Kind = 0;
    QMutex Mutex;
    RSyntax *Syntax = nullptr;
    TSQuery *Query = nullptr;
    std::vector<int32_t> CaptureStyles;
    // Index of each pattern's first predicate record; 0 for none. 32-bit so
    // that more than 65535 records stay addressable.
    std::vector<uint32_t> PatternPredicates;
    int32_t PatternCount = 0;
    std::vector<RSyntaxPredicate *> Predicates; // entry 0 is a placeholder

private:
    bool TestRecord(RSyntaxPredicate *p, const uint8_t *bytes, Rint64 captureStart,
                    Rint64 captureEnd, Rint64 bytesStart, Rint64 bytesEnd, int encoding);
};

// The syntax file's text: an open page's current bytes (unsaved edits
// included) or the file on disk. Appends one buffer; 0 or -1.
int ReadQueryFile(const QString &path, std::vector<QByteArray> &texts);

struct RSyntaxSectionPiece
{
    int64_t Offset = 0;
    int64_t Length = 0;
};

// The text of a section (null name: the highlights text before the first
// header), or an empty array when it is absent or empty.
QByteArray ExtractQuerySection(const char *name, const std::vector<QByteArray> &texts,
                               int *length, std::vector<RSyntaxSectionPiece> &pieces);

// What the syntax engine asks of the window, installed at start-up.
struct RSyntaxHooks
{
    // The current bytes of a file open in a page; false when none has it.
    static bool (*ReadOpenFile)(const QString &path, QByteArray *bytes);
    // When the file is open in a page with a line index: its 1-based line
    // and column of the offset, the caret moved there; false otherwise.
    static bool (*LocateInOpenFile)(const QString &path, Rint64 offset, Rint64 *line,
                                    Rint64 *column);
};

// The theme style index of a highlight capture name, shortening it at its
// last "." until a style matches; -1 when none.
int FindHighlightStyle(const QString &captureName);
